# The console's own build: programs that need nothing of the console but its
# kernel (Linux 2.4, old ARM ABI), its devices and its menu.
#
#   cmake -S . -B build/console -DCMAKE_TOOLCHAIN_FILE=cmake/console.cmake \
#         -DZLIB_LIBRARY=... -DZLIB_INCLUDE_DIR=... -DPNG_LIBRARY=... -DPNG_PNG_INCLUDE_DIR=...
#
# (scripts/console does all of it.) Debian's arm-none-eabi-gcc makes ARMv4T
# ARM code with soft float, for the ARM920T; picolibc is the C library and
# its libstdc++ the C++ one, both linked statically, on the project's own
# system layer (platform/console_system): start-up code, old-ABI system
# calls, errno and a heap from brk. zlib and libpng are built with the same
# compiler from Debian's sources. Programs built here run on this machine
# under qemu-arm as an ARM920T-class processor (the picture painter and the
# sound synthesiser during the build).

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
# Nothing links without the system layer, which the project builds itself.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(TENNIS_CONSOLE_SYSTEM ON CACHE BOOL "Programs for the console's own kernel, on the project's system layer" FORCE)

# The system layer's headers for what picolibc, a C library for machines
# without an operating system, lacks (mmap, ioctl, folders, the devices').
get_filename_component(tennis_console_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
# _GNU_SOURCE: the POSIX and BSD names the game uses, which g++ declares by
# default on a GNU system and picolibc only when asked.
set(tennis_console_flags
    "-D_GNU_SOURCE -march=armv4t -marm -mtune=arm920t -mfloat-abi=soft -isystem ${tennis_console_root}/platform/console_system/include")
# picolibc's release build: its default one is made for size, with memcpy
# and memset a byte at a time.
set(CMAKE_C_FLAGS_INIT "--specs=picolibc.specs --picolibc-buildtype=release ${tennis_console_flags}")
# GCC notes on every std::pair of 64-bit values passed by value that 7.1
# changed how ARM passes them; nothing here links code from an older GCC.
set(CMAKE_CXX_FLAGS_INIT "--specs=picolibcpp.specs --picolibc-buildtype=release ${tennis_console_flags} -Wno-psabi")
# (The toolchain file is read more than once: flags are set, not appended.)
# The system layer's start-up and its linker script instead of picolibc's
# bare-metal ones.
# Its stdio.c keeps the list of open streams that fflush(NULL) needs.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-nostartfiles -T ${tennis_console_root}/platform/console_system/console.ld -static -Wl,--wrap=fopen,--wrap=fdopen,--wrap=fclose,--wrap=fflush")

# Only the libraries named on the command line; nothing of this machine's.
set(CMAKE_FIND_ROOT_PATH /usr/lib/picolibc/arm-none-eabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TENNIS_QEMU_ARM qemu-arm)
if(TENNIS_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TENNIS_QEMU_ARM};-cpu;ti925t")
endif()
