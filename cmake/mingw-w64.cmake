# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix thread model, whose
# libstdc++ has std::thread): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# -DTAVRO_WIN_PREFIX=<the libraries' prefix> (scripts/windows-libs makes it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAVRO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVRO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVRO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVRO_MINGW}-windres)
set(CMAKE_AR ${TAVRO_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TAVRO_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers from the mingw sysroot and the prefix only, never the build machine's.
set(TAVRO_WIN_PREFIX "" CACHE PATH "Where the cross-built libraries are")
set(CMAKE_FIND_ROOT_PATH ${TAVRO_WIN_PREFIX} /usr/${TAVRO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(TAVRO_WIN_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${TAVRO_WIN_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  list(APPEND CMAKE_PREFIX_PATH ${TAVRO_WIN_PREFIX})
endif()

# Tests and tools run under Wine.
find_program(TAVRO_WINE NAMES wine wine64 NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVRO_WINE})
