# Read right after project() in an ARM cross build (see arm-linux-gnueabi.cmake).

# libpng and zlib are linked into the executables: the console's own system
# carries far older versions than the ones the game is built against, and
# whatever a test runs under qemu then needs nothing but the C library.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .so)

# SDL stays shared: the console brings its own, built for its hardware, and
# the static one would pull every video and sound driver in with it.
if(NOT SDL_LIBRARY_TEMP)
  find_library(SDL_LIBRARY_TEMP NAMES libSDL.so libSDL-1.2.so.0)
endif()
# SDL_mixer too, as the console's SDL brings it; the static one would pull
# in every music format's decoder.
find_library(SDL_MIXER_LIBRARY NAMES libSDL_mixer.so libSDL_mixer-1.2.so.0)
# Those drivers' libraries need not be on the build machine: they are the
# console's business when the game starts there.
if(SDL_LIBRARY_TEMP)
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,--allow-shlib-undefined")
endif()
