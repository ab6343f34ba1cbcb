/*
 * gr_pipe.h — the pipe device: device programs driven over the device pipe.
 */
#ifndef VOREL_GRAPHICS_DRIVERS_GR_PIPE_H
#define VOREL_GRAPHICS_DRIVERS_GR_PIPE_H

#include <sys/types.h>

#include "core/s_types.h"
#include "graphics/device/device.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The template of the pipe device. */
extern __attribute__((visibility("default"))) const gr_device d_graphicspipe;

/* Opens a pipe device: the program's path, the start parameters and their count. */
S_EXPORT void graphicspipe(char **path, float *parameters, s_int *n);

/* PostScript option settings for the current device program. */
S_EXPORT void S_send_ps_opcode(char **key);
S_EXPORT void S_send_ps_strings(char **strings, s_int *n, char **key);
S_EXPORT void S_send_ps_string(char **string, char **key);
S_EXPORT void S_send_ps_colors(float *values, s_int *rows, s_int *columns, char **key);
S_EXPORT void S_send_ps_floats(float *values, s_int *n, char **key);
S_EXPORT void S_send_ps_int(s_int *value, char **key);

/* A hatched fill begins (1) or ends (0: its held segments are sent; -1:
 * it was cut short, they go with the next command or at the prompt). */
S_EXPORT void gr_hold_lines(int how);
/* Sends every pipe device's held segments to its program. */
void gr_pipe_send_held(void);

/* Reads n bytes in pieces of at most 4096; returns n, or what the failing
 * read() returned (0 or -1). */
S_EXPORT ssize_t local_pread(int fd, void *buffer, size_t n);

#ifdef __cplusplus
}
#endif

#endif
