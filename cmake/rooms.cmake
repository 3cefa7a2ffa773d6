# Each folder of src/ is a room: one library whose headers are reached as "room/name.h".
# A room's folder is put on the include path only of the room itself and of the targets that
# link it, through a link of its own under ${CMAKE_BINARY_DIR}/rooms/ (src/ itself is on no
# include path). So an include that reaches up a floor, into a room not linked, fails to
# compile, and linking decides which way the arrows go.

# Gives `target` the headers of `room`: PUBLIC for the room's own library, so that whatever
# links it sees them too.
function(tavro_room_headers target scope room)
  set(dir ${CMAKE_BINARY_DIR}/rooms/${room})
  if(NOT EXISTS ${dir}/${room})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${room} ${dir}/${room} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${dir})
endfunction()
