/* The C library's three standard streams on the process's descriptors 0, 1
 * and 2: standard output buffered (a line at a time on a terminal, as other
 * systems do), standard error a line at a time, both pushed out at exit. */
#include <stdio-bufio.h>
#include <stdlib.h>
#include <unistd.h>

static char in_buf[512], out_buf[4096], err_buf[512];
static struct __file_bufio in_file = FDEV_SETUP_BUFIO(0, in_buf, sizeof in_buf, read, write, lseek, close, __SRD, 0);
static struct __file_bufio out_file =
    FDEV_SETUP_BUFIO(1, out_buf, sizeof out_buf, read, write, lseek, close, __SWR, 0);
static struct __file_bufio err_file =
    FDEV_SETUP_BUFIO(2, err_buf, sizeof err_buf, read, write, lseek, close, __SWR, __BLBF);

FILE* const stdin = &in_file.xfile.cfile.file;
FILE* const stdout = &out_file.xfile.cfile.file;
FILE* const stderr = &err_file.xfile.cfile.file;

static void flush_streams(void) {
    fflush(stdout);
    fflush(stderr);
}

void console_stdio_start(void) {
    if (isatty(1)) out_file.bflags |= __BLBF;
    atexit(flush_streams);
}

/* fflush(NULL) pushes out every stream, as on other systems; picolibc's own
 * keeps no list of them, so the streams opened are kept here (the linker
 * sends fopen, fdopen, fclose and fflush through these). */
#define MOST_STREAMS 64
static FILE* open_streams[MOST_STREAMS];

FILE* __real_fopen(const char* path, const char* mode);
FILE* __real_fdopen(int fd, const char* mode);
int __real_fclose(FILE* f);
int __real_fflush(FILE* f);

static FILE* kept(FILE* f) {
    if (!f) return f;
    for (int i = 0; i < MOST_STREAMS; ++i) {
        if (!open_streams[i]) {
            open_streams[i] = f;
            break;
        }
    }
    return f;
}

FILE* __wrap_fopen(const char* path, const char* mode) { return kept(__real_fopen(path, mode)); }

FILE* __wrap_fdopen(int fd, const char* mode) { return kept(__real_fdopen(fd, mode)); }

int __wrap_fclose(FILE* f) {
    for (int i = 0; i < MOST_STREAMS; ++i)
        if (open_streams[i] == f) open_streams[i] = NULL;
    return __real_fclose(f);
}

int __wrap_fflush(FILE* f) {
    if (f) return __real_fflush(f);
    int status = 0;
    for (int i = 0; i < MOST_STREAMS; ++i)
        if (open_streams[i] && __real_fflush(open_streams[i]) != 0) status = EOF;
    if (__real_fflush(stdout) != 0) status = EOF;
    if (__real_fflush(stderr) != 0) status = EOF;
    return status;
}
