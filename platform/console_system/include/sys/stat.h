/* The C library's sys/stat.h, with the call the console's system layer adds
 * (files.cpp) that picolibc declares only for systems it knows to have it. */
#pragma once
#include_next <sys/stat.h>

#ifdef __cplusplus
extern "C" {
#endif

int lstat(const char* path, struct stat* st);

#ifdef __cplusplus
}
#endif
