# Each folder of src/ is a room: one library whose headers are reached as "room/name.h".
# A room's folder is put on the include path only of the room itself and of the targets that
# link it, through a link of its own, cmake/rooms/ROOM/ROOM -> src/ROOM (src/ itself is on no
# include path). So an include that reaches up a floor, into a room not linked, fails to
# compile, and linking decides which way the arrows go. The links live in the sources, not in
# the build folder, so that the file names compiled into the program (the sanitizers keep
# them) name no build folder.

# Gives `target` the headers of `room`: PUBLIC for the room's own library, so that whatever
# links it sees them too.
function(tavro_room_headers target scope room)
  set(dir ${CMAKE_SOURCE_DIR}/cmake/rooms/${room})
  if(NOT IS_DIRECTORY ${dir}/${room})
    message(FATAL_ERROR "${dir}/${room} should be a link to src/${room}")
  endif()
  target_include_directories(${target} ${scope} ${dir})
endfunction()
