/* Reading a folder's names on the console's kernel. */
#pragma once
#include <sys/types.h>

struct dirent {
    unsigned long d_ino;
    char d_name[256];
};

typedef struct console_dir DIR;

#ifdef __cplusplus
extern "C" {
#endif

DIR* opendir(const char* path);
struct dirent* readdir(DIR* dir);
int closedir(DIR* dir);

#ifdef __cplusplus
}
#endif
