# cmake -DNM=nm -DLIBRARY=lib.a -P no_file_io.cmake: fails when the library
# calls any of the C library's ways to files, folders or streams. The rules
# and the ballistics room keep no files: every file of the game is the
# shell's.
execute_process(COMMAND ${NM} -u ${LIBRARY} OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
set(calls
  open open64 openat creat fopen fopen64 freopen fdopen fclose fread fwrite fgets fputs fputc puts putchar
  printf fprintf vprintf vfprintf fflush perror read write pread pwrite lseek lseek64 close
  opendir readdir readdir64 closedir mkstemp mkstemp64 mkdir rename unlink link rmdir chdir
  flock fcntl fsync fdatasync stat stat64 fstat fstat64 lstat lstat64 access)
set(found "")
foreach(call ${calls})
  if(undefined MATCHES "(^|\n) *U ${call}(@[^\n]*)?(\n|$)")
    list(APPEND found ${call})
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${LIBRARY} calls ${found}")
endif()
