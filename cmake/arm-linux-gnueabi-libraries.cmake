# Read right after project() in an ARM cross build (see arm-linux-gnueabi.cmake).

# libpng and zlib are linked into the executables: the console's own system
# carries far older versions than the ones the game is built against, and
# whatever a test runs under qemu then needs nothing but the C library.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .so)
