/* ioctl() on the console's kernel, and the request numbers' layout. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int ioctl(int fd, unsigned long request, ...);

#ifdef __cplusplus
}
#endif

/* A request number: direction, argument size, driver letter, number. */
#define _IOC(dir, type, nr, size) \
    (((unsigned long)(dir) << 30) | ((unsigned long)(size) << 16) | ((unsigned long)(type) << 8) | (unsigned long)(nr))
#define _IO(type, nr) _IOC(0, (type), (nr), 0)
#define _IOW(type, nr, t) _IOC(1, (type), (nr), sizeof(t))
#define _IOR(type, nr, t) _IOC(2, (type), (nr), sizeof(t))
#define _IOWR(type, nr, t) _IOC(3, (type), (nr), sizeof(t))
