/*
 * devfile.h — what the file devices share about their output: whether all
 * of it reached the file, the close that says so, the refusal of a file
 * another device is writing, and the removal of a device whose opening
 * failed after it was made.
 *
 * A device writes through the engine's stream layer, which may hold bytes
 * in its own buffer and in the stdio file under it; a full disk shows only
 * when those are passed on.  So a device flushes both at the end of each
 * page and at the close and asks the stdio file whether any write failed.
 */
#ifndef VOREL_GRAPHICS_DRIVERS_DEVFILE_H
#define VOREL_GRAPHICS_DRIVERS_DEVFILE_H

#include <cstdarg>
#include <string>

#include "graphics/device/device.h"

struct S_newio_FILE;

/* Bytes a file or command device has written and not yet handed to its
 * stream: a device that flushes after every polyline (the software
 * primitives do) would otherwise make a system call for each one.  They go
 * on once 64 KiB gather, at gr_file_flush and gr_file_close (the end of a
 * page, the close), at gr_file_pass (a locator) and before the engine
 * waits for what the user types (gr_file_show_held), so the file is whole
 * whenever the user can look at it. */
void gr_file_put(S_newio_FILE *s, const char *bytes, size_t n);
__attribute__((format(printf, 2, 0))) void gr_file_vputf(S_newio_FILE *s, const char *fmt, va_list ap);
/* Hands the held bytes of s to its stream and flushes it. */
void gr_file_pass(S_newio_FILE *s);
/* Makes the stream of a file or command device remember why its first
 * write failed. */
void gr_file_track(S_newio_FILE *s);
/* Passes every pending byte on to the file; 0, or the error number of the
 * first failed write of the stream's life. */
int gr_file_flush(S_newio_FILE *s);
/* Flushes and closes the stream; 0, or the error number of a failed write
 * or (with check_close, for files) of the close itself. */
int gr_file_close(S_newio_FILE *s, bool check_close);
/* The error of a file that could not be written whole. */
[[noreturn]] void gr_file_failed(const char *kind, const char *name, int err);
/* The same as a warning, for a write failure met at the end of a page. */
void gr_file_warn(const char *kind, const char *name, int err);
/* Refuses an opening that would take `need` descriptors while fewer than
 * the session keeps for its own files would stay free: `what` is the
 * device's own refusal ("Cannot open x.ps for postscript output"), to which
 * the reason and the way out are added. */
void gr_file_room(const std::string &what, int need);
/* Refuses to open `name` for a device while another device of the session
 * is writing that same file (two writers would interleave their bytes into
 * a file no reader takes): `what` is the device's own refusal. */
void gr_file_busy(const std::string &what, const char *name);
/* Notes that descriptor fd writes a page file for key (a device's own
 * handle), until gr_file_release(key), so that gr_file_busy knows it. */
void gr_file_claim(const void *key, int fd);
void gr_file_release(const void *key);
/* Removes the device just made by an opener that failed afterwards. */
void gr_open_failed(gr_device *d);

#endif
