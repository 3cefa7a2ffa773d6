# Run by CPack on the staged /usr tree before it is packed, to make of the install tree a
# Debian package as the policy wants one:
# - a game's program lives in /usr/games (still ../share/tavro/demo-title from the program's
#   folder, so the demo title is found as from bin/);
# - manual pages and the changelog are gzip-compressed, without a time stamp in the header
#   (gzip -n) so that the same sources give the same package.
set(usr ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(MAKE_DIRECTORY ${usr}/games)
file(RENAME ${usr}/bin/tavro ${usr}/games/tavro)
file(GLOB left ${usr}/bin/*)
if(NOT left)
  file(REMOVE_RECURSE ${usr}/bin)
endif()

file(GLOB pages ${usr}/share/man/man*/*)
foreach(file ${pages} ${usr}/share/doc/tavro/changelog)
  if(NOT file MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip ${file} failed")
    endif()
  endif()
endforeach()
