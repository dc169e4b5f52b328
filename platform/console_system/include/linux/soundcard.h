/* The console's OSS sound device (/dev/dsp): the few requests the game makes. */
#pragma once
#include <sys/ioctl.h>

typedef struct audio_buf_info {
    int fragments;      /* whole fragments free */
    int fragstotal;
    int fragsize;
    int bytes;          /* bytes that can be written without blocking */
} audio_buf_info;

#define AFMT_S16_LE 0x00000010
#define SNDCTL_DSP_RESET _IO('P', 0)
#define SNDCTL_DSP_SPEED _IOWR('P', 2, int)
#define SNDCTL_DSP_SETFMT _IOWR('P', 5, int)
#define SNDCTL_DSP_CHANNELS _IOWR('P', 6, int)
#define SNDCTL_DSP_SETFRAGMENT _IOWR('P', 10, int)
#define SNDCTL_DSP_GETOSPACE _IOR('P', 12, audio_buf_info)
