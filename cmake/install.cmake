# Installation and the Debian package.
#   cmake --install build [--prefix P]    P/bin/tavro, the demo title, launcher, icons, manual, AppStream data
#   cpack -G DEB (scripts/tavro package)  build/tavro_<version>_amd64.deb
# The version is project(VERSION); the release date below goes with it into the manual page,
# the AppStream release and the package's changelog.
set(TAVRO_RELEASE_DATE 2026-12-18)
set(TAVRO_RELEASE_DATE_RFC2822 "Fri, 18 Dec 2026 12:00:00 +0000")
set(TAVRO_MAINTAINER "tavro developers <dev@tavro.example>")

set(TAVRO_DATA_IN ${CMAKE_CURRENT_LIST_DIR}/../data)
set(TAVRO_GENERATED ${CMAKE_BINARY_DIR}/install-data)
configure_file(${TAVRO_DATA_IN}/tavro.metainfo.xml.in ${TAVRO_GENERATED}/tavro.metainfo.xml @ONLY)
configure_file(${TAVRO_DATA_IN}/changelog.in ${TAVRO_GENERATED}/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../doc/tavro.6.in ${TAVRO_GENERATED}/tavro.6 @ONLY)

# The program finds the demo title as ../share/tavro/demo-title from its own folder, so the
# folders are bin/ and share/ of the prefix, not whatever a cache variable says.
install(TARGETS tavro RUNTIME DESTINATION bin)
# The video library module, which the program loads from ../lib/tavro/video when it is not
# beside it (a folder of its own: directly in lib/tavro, the package would run ldconfig).
install(TARGETS tavro_ffmpeg_module LIBRARY DESTINATION lib/tavro/video
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY ${TAVRO_DEMO_DIR}/ DESTINATION share/tavro/demo-title
        PATTERN demo.stamp EXCLUDE)
install(FILES ${TAVRO_DATA_IN}/tavro.desktop DESTINATION share/applications)
foreach(size 48 128 256)
  install(FILES ${TAVRO_ICON_DIR}/tavro-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME tavro.png)
endforeach()
install(FILES ${TAVRO_ICON_DIR}/tavro.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${TAVRO_GENERATED}/tavro.6 DESTINATION share/man/man6)
install(FILES ${TAVRO_GENERATED}/tavro.metainfo.xml DESTINATION share/metainfo)
install(FILES ${TAVRO_DATA_IN}/copyright ${TAVRO_GENERATED}/changelog DESTINATION share/doc/tavro)

# The package: everything above under /usr, with the dependencies dpkg-shlibdeps finds in the
# binary's libraries plus the font the text panels are drawn with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAVRO_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "front-end of a 1990s CD-ROM multimedia title")
set(CPACK_PACKAGE_DESCRIPTION
    "tavro runs the front-end of a 1990s CD-ROM multimedia title on a modern Linux
desktop: one black 640x480 window, full-window pictures whose buttons light up
and click, scrolling text panels, the segments of the title's video steered by
the keys Q, M, I and N, and the closing screen.

It reads a copy of the title and its disc, or a disc image, and checks a copy
for missing or damaged files. A generated demo title is included, so that the
program can be tried without the disc.")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE TAVRO_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(NOT TAVRO_DEB_ARCH)
  set(TAVRO_DEB_ARCH amd64)
endif()
set(CPACK_DEBIAN_FILE_NAME tavro_${PROJECT_VERSION}_${TAVRO_DEB_ARCH}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TAVRO_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAVRO_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL_ttf is opened at the first text, out of the dependency scan's sight.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libsdl2-ttf-2.0-0")
# Debian keeps manual pages and changelogs compressed; see package_stage.cmake.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_stage.cmake)
include(CPack)
