# Cross build for 32-bit ARM (EABI): the console's processor.
#
#   cmake -S . -B build/arm -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake \
#         -DTENNIS_ARM_SYSROOT=<folder with the ARM libraries' headers and lib/>
#
# By default the compilers are Debian's arm-linux-gnueabi-gcc/g++ (soft float).
# Any other ARM toolchain works the same way: give the start of its tool names,
# e.g. -DTENNIS_ARM_PREFIX=/opt/console/bin/arm-open2x-linux- , and leave
# TENNIS_ARM_SYSROOT empty when that toolchain's own sysroot has libpng and
# zlib. TENNIS_ARM_FLAGS adds flags for the exact processor, e.g.
# "-march=armv4t -mtune=arm920t" (with a C library built for it).
#
# Programs built here run on the build machine through qemu-arm (tests, and the
# picture painter during the build) when qemu-arm can be found.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(TENNIS_ARM_PREFIX "arm-linux-gnueabi-" CACHE STRING
    "Start of the ARM toolchain's program names (may include a folder)")
set(TENNIS_ARM_SYSROOT "" CACHE PATH
    "Folder holding the ARM libraries (usr/include, usr/lib/<triplet>), e.g. unpacked Debian packages")
set(TENNIS_ARM_FLAGS "" CACHE STRING "Compiler flags for the target processor")
# The cache is not yet filled when try_compile reads this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TENNIS_ARM_PREFIX TENNIS_ARM_SYSROOT TENNIS_ARM_FLAGS)

set(CMAKE_C_COMPILER "${TENNIS_ARM_PREFIX}gcc")
set(CMAKE_CXX_COMPILER "${TENNIS_ARM_PREFIX}g++")

# The target triplet names the multiarch folders of Debian's packages.
execute_process(COMMAND "${CMAKE_C_COMPILER}" -dumpmachine
                OUTPUT_VARIABLE tennis_arm_triplet OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(tennis_arm_triplet)
  set(CMAKE_LIBRARY_ARCHITECTURE "${tennis_arm_triplet}")
endif()

# Where the toolchain keeps the C library: the root qemu-arm loads the dynamic
# linker and the shared libraries from.
execute_process(COMMAND "${CMAKE_C_COMPILER}" -print-file-name=libc.so.6
                OUTPUT_VARIABLE tennis_arm_libc OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
set(tennis_arm_libc_root "")
if(IS_ABSOLUTE "${tennis_arm_libc}" AND EXISTS "${tennis_arm_libc}")
  file(REAL_PATH "${tennis_arm_libc}" tennis_arm_libc)
  get_filename_component(tennis_arm_libc_root "${tennis_arm_libc}" DIRECTORY)
  get_filename_component(tennis_arm_libc_root "${tennis_arm_libc_root}" DIRECTORY)
  # Multiarch layouts keep libc one level deeper (lib/<triplet>/libc.so.6).
  if(NOT EXISTS "${tennis_arm_libc_root}/lib" AND tennis_arm_triplet)
    get_filename_component(tennis_arm_libc_root "${tennis_arm_libc_root}" DIRECTORY)
  endif()
endif()

# GCC notes on every std::pair of 64-bit values passed by value that 7.1
# changed how ARM passes them; nothing here links code from an older GCC.
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi")
if(TENNIS_ARM_FLAGS)
  string(APPEND CMAKE_C_FLAGS_INIT " ${TENNIS_ARM_FLAGS}")
  string(APPEND CMAKE_CXX_FLAGS_INIT " ${TENNIS_ARM_FLAGS}")
endif()

set(CMAKE_FIND_ROOT_PATH "")
if(TENNIS_ARM_SYSROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH "${TENNIS_ARM_SYSROOT}")
  # Debian keeps a few target-specific headers in a multiarch include folder.
  foreach(dir "${TENNIS_ARM_SYSROOT}/usr/include" "${TENNIS_ARM_SYSROOT}/usr/include/${tennis_arm_triplet}")
    if(IS_DIRECTORY "${dir}")
      string(APPEND CMAKE_C_FLAGS_INIT " -isystem ${dir}")
      string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${dir}")
    endif()
  endforeach()
endif()
if(tennis_arm_libc_root)
  list(APPEND CMAKE_FIND_ROOT_PATH "${tennis_arm_libc_root}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TENNIS_QEMU_ARM qemu-arm)
set(TENNIS_ARM_LIBC_ROOT "${tennis_arm_libc_root}" CACHE PATH
    "Root of the ARM C library for qemu-arm -L")
if(TENNIS_QEMU_ARM AND TENNIS_ARM_LIBC_ROOT)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TENNIS_QEMU_ARM};-L;${TENNIS_ARM_LIBC_ROOT}")
endif()

# After project(): prefer the static libraries (see that file for why).
set(CMAKE_PROJECT_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/arm-linux-gnueabi-libraries.cmake")
