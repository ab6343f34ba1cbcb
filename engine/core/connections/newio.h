/*
 * newio.h — the engine's buffered streams.
 *
 * Every byte the engine prints and every console line it reads goes through
 * an S_newio_FILE.  A stream wraps a stdio file with a growable buffer of
 * pending output and three replaceable hooks: `write` takes pending bytes,
 * `should_write` decides when they are handed on, `read` fills the console
 * input buffer.  The console hook set talks to the terminal or an embedding
 * client (console.h); the file hook set reads and writes through stdio.
 * Other libraries loaded into the engine print through these routines and
 * may install their own hooks on the standard streams, so the record layout
 * and the names are part of the engine's exported interface.
 */
#ifndef VOREL_CORE_CONNECTIONS_NEWIO_H
#define VOREL_CORE_CONNECTIONS_NEWIO_H

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/types.h>

#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares an exported process-wide variable (a declaration in C and C++). */
#ifndef S_EXPORT_VAR
#define S_EXPORT_VAR extern __attribute__((visibility("default")))
#endif

/* The value of `Type` in every record the layer makes. */
#define S_NEWIO_MAGIC 0xF11EF11Eu

/* Bits of `flags`. */
#define S_NEWIO_HAS_STDIO 0x01   /* a stdio file lies under the stream */
#define S_NEWIO_EOF 0x02         /* end of input seen */
#define S_NEWIO_ERR 0x04         /* error seen */
#define S_NEWIO_ALLOCATED 0x08   /* record is freed when the stream is closed */
#define S_NEWIO_READ 0x10        /* opened for reading / the standard input stream */
#define S_NEWIO_FLUSH_CR 0x40    /* hand output on at a line end */

/* The stream record.  Its structure tag is the type's own name, so other
 * headers may forward-declare it as `struct S_newio_FILE`; the structure
 * name S_newio_FILE_s refers to the same record. */
typedef struct S_newio_FILE S_newio_FILE;
#define S_newio_FILE_s S_newio_FILE

/* Takes n pending bytes; returns the number taken, negative on failure. */
typedef ssize_t (*S_newio_write_t)(S_newio_FILE *stream, const char *bytes, size_t n);
/* Nonzero when the n pending bytes at buf are to be handed on now. */
typedef int (*S_newio_should_write_t)(S_newio_FILE *stream, const char *buf, size_t n);
/* Stores up to n bytes; returns the count, 0 at end of input, negative otherwise. */
typedef ssize_t (*S_newio_read_t)(S_newio_FILE *stream, char *buf, size_t n);
typedef int (*S_newio_open_t)(S_newio_FILE *stream, const char *name, const char *mode);
typedef int (*S_newio_close_t)(S_newio_FILE *stream);
typedef int (*S_newio_seek_t)(S_newio_FILE *stream, long offset, int whence);

struct S_newio_FILE {
  unsigned int Type;              /* S_NEWIO_MAGIC */
  char *buf;                      /* pending output / console input; null when none */
  char *bufp;                     /* end of pending output / next unread input byte */
  size_t nalloc;                  /* bytes allocated for buf; 0 when absent or borrowed */
  S_newio_write_t write;
  S_newio_should_write_t should_write;
  S_newio_read_t read;
  S_newio_open_t open;            /* never set nor called by the layer */
  S_newio_close_t close;
  S_newio_seek_t seek;            /* never set nor called by the layer */
  void *user_data;                /* the stdio file under the stream */
  int flags;
  struct S_newio_FILE *next;      /* unused */
  ssize_t count;                  /* console input: unread bytes after bufp; < 0 refill */
  char static_buf[1024];          /* unused */
  size_t n_bytes;                 /* bytes moved through the stream */
  size_t n_eols;                  /* newlines among them */
  size_t n_bytes_since_eol;
  long not_counted;
};

/* The process-wide streams. */
S_EXPORT_VAR S_newio_FILE *S_newio_stdout;
S_EXPORT_VAR S_newio_FILE *S_newio_stderr;
S_EXPORT_VAR S_newio_FILE *S_newio_stdin;
S_EXPORT_VAR S_newio_FILE *S_newio_audit_file;
S_EXPORT_VAR S_newio_FILE *S_newio_MemCheckFile;
S_EXPORT_VAR S_newio_FILE *S_newio_yyin;
S_EXPORT_VAR S_newio_FILE *S_newio_yyout;

/* Largest single stdio write of the file write hook (0: no limit). */
S_EXPORT_VAR long S_NEWIO_FWRITE_BUF_SIZE;
/* Largest single stdio read of a large S_newio_fread (0 or less: no limit). */
S_EXPORT_VAR int S_NEWIO_FREAD_BUF_SIZE;
/* Pause before the output-written client message: -1 undecided, 0 no, 1 yes. */
S_EXPORT_VAR int need_usleep;
/* Console highlighting, recomputed by every S_newio_initialize. */
S_EXPORT_VAR int xterm_highlight;

/* Creation and set-up. */
S_EXPORT S_newio_FILE *S_newio_open_from_stdio(FILE *file, S_newio_write_t w,
                                               S_newio_should_write_t sw, S_newio_read_t r);
S_EXPORT S_newio_FILE *S_newio_assoc_with_stdfile(FILE *file);
S_EXPORT S_newio_FILE *S_newio_fopen(const char *path, const char *mode);
S_EXPORT S_newio_FILE *S_newio_Binopen(const char *path, const char *mode);
S_EXPORT S_newio_FILE *S_newio_fdopen(int fd, const char *mode);
S_EXPORT S_newio_FILE *S_newio_popen(const char *command, const char *mode);
S_EXPORT S_newio_FILE *S_newio_tmpfile(void);
S_EXPORT void S_newio_set_funs(S_newio_FILE *stream, S_newio_write_t w,
                               S_newio_should_write_t sw, S_newio_read_t r);
S_EXPORT void S_newio_initialize(void);
S_EXPORT S_newio_FILE *S_newio_map_from_possible_stdio(void *file_or_stream);
S_EXPORT S_newio_FILE *S_newio_fd_to_newio_FILE(int fd);

/* Output. */
S_EXPORT int S_newio_fprintf(S_newio_FILE *stream, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
S_EXPORT int S_newio_vfprintf(S_newio_FILE *stream, const char *format, va_list ap);
S_EXPORT int S_newio_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
S_EXPORT int S_newio_eprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
S_EXPORT int S_newio_fputc(int c, S_newio_FILE *stream);
S_EXPORT int S_newio_fputs(const char *text, S_newio_FILE *stream);
S_EXPORT int S_newio_puts(const char *text);
S_EXPORT size_t S_newio_fwrite(const void *data, size_t size, size_t count, S_newio_FILE *stream);
S_EXPORT size_t S_newio_write(int fd, const void *data, size_t n);
S_EXPORT int S_newio_fflush(S_newio_FILE *stream);
S_EXPORT int S_newio_addspace(S_newio_FILE *stream, size_t n);
S_EXPORT int S_newio_commandprompt(const char *prompt, S_newio_FILE *stream);
S_EXPORT int S_newio_perror(const char *text);

/* Input, position and state. */
S_EXPORT int S_newio_getc(S_newio_FILE *stream);
S_EXPORT int S_newio_ungetc(int c, S_newio_FILE *stream);
S_EXPORT char *S_newio_fgets(char *buffer, int n, S_newio_FILE *stream);
S_EXPORT size_t S_newio_fread(void *buffer, size_t size, size_t count, S_newio_FILE *stream);
S_EXPORT int S_newio_filbuf(S_newio_FILE *stream);
S_EXPORT int S_newio_fseek(S_newio_FILE *stream, long offset, int whence);
S_EXPORT long S_newio_ftell(S_newio_FILE *stream);
S_EXPORT int S_newio_fgetpos(S_newio_FILE *stream, fpos_t *pos);
S_EXPORT int S_newio_fsetpos(S_newio_FILE *stream, const fpos_t *pos);
S_EXPORT int S_newio_fileno(S_newio_FILE *stream);
S_EXPORT void S_newio_clearerr(S_newio_FILE *stream);
/* The system's error number of the first write to the stream that failed
 * since the last call (bytes lost, whatever was written after them), 0
 * when none did; the failure is forgotten. */
S_EXPORT int S_newio_take_write_failure(S_newio_FILE *stream);
/* Output bytes not yet handed to the system: those pending in the stream
 * and those left in its stdio file's buffer. */
S_EXPORT size_t S_newio_pending_output(S_newio_FILE *stream);
S_EXPORT int S_newio_fclose(S_newio_FILE *stream);
S_EXPORT void S_newio_set_flush_cr_flag(S_newio_FILE *stream, int on);
S_EXPORT int S_newio_get_flush_cr_flag(S_newio_FILE *stream);
S_EXPORT void s_set_newio_fwrite_buf_size(long *size);
S_EXPORT void s_set_newio_fread_buf_size(long *size);

/* Hooks and helpers. */
S_EXPORT void S_newio_seteflags(S_newio_FILE *stream, int complete);
S_EXPORT void S_newio_count_bytes_and_eols(S_newio_FILE *stream, const char *bytes, size_t n);
S_EXPORT void S_newio_update_bytes_and_eols(S_newio_FILE *stream, int byte);
S_EXPORT ssize_t S_newio_write_console(S_newio_FILE *stream, const char *data, size_t n);
S_EXPORT ssize_t S_newio_write_file(S_newio_FILE *stream, const char *data, size_t n);
S_EXPORT int S_newio_should_write_console(S_newio_FILE *stream, const char *buf, size_t n);
S_EXPORT int S_newio_should_write_file(S_newio_FILE *stream, const char *buf, size_t n);
S_EXPORT ssize_t S_newio_read_console(S_newio_FILE *stream, char *buf, size_t n);
S_EXPORT ssize_t S_newio_read_file(S_newio_FILE *stream, char *buf, size_t n);
S_EXPORT int S_newio_close_stdio(S_newio_FILE *stream);
S_EXPORT int S_newio_close_popen(S_newio_FILE *stream);

/* Reads the bytes of one line into buf from position n on (the newline
 * stored when one ends the line), growing buf through grow (which makes
 * room for at least the given position and returns the new buffer); the
 * new position.  *newline tells whether a newline ended the line.  Reads
 * the stdio file under the stream without a call per byte; on the console
 * stream it reads byte by byte as S_newio_getc. */
S_EXPORT long S_newio_read_line(S_newio_FILE *stream, char **buf, long n, long *cap,
                                char *(*grow)(long position, void *data), void *data, int *newline);

/* The stdio file under a stream that may be read with stdio calls
 * directly: not the console or standard input, nothing pushed back; null
 * otherwise. */
S_EXPORT FILE *S_newio_plain_file(S_newio_FILE *stream);

/* Writes n bytes through to the stdio file under the stream, buffered by
 * stdio and without the stream's flush at each newline, for a writer of
 * many lines that flushes the stream once at its end.  The standard
 * streams, and streams without a stdio file, take the ordinary path
 * (S_newio_fwrite).  The bytes written, n on success. */
S_EXPORT size_t S_newio_write_through(S_newio_FILE *stream, const char *data, size_t n);

/* Writes each of the n strings (a null pointer as an empty string)
 * followed by sep, gathered into chunks of about a megabyte each written
 * by S_newio_write_through (a string too long for a chunk goes straight
 * from its own storage, then its separator).  Where S_newio_write_through
 * would write to a stdio file with a descriptor and no input read ahead,
 * each chunk goes to the descriptor in one write that ends at a multiple
 * of a megabyte in the file (after what is pending, and through stdio
 * again for the rest of a write that falls short), and stdio's offset is
 * brought up to date at the end.  The bytes and newlines are
 * counted as S_newio_write_through counts them; each string's bytes are
 * read once, for their length, their copy and their newlines together.
 * After each write that is not whole, failed (when not null) is called
 * with data, errno the write's (0 before each write); when it returns,
 * the writing goes on with the next string.  The number of such writes. */
S_EXPORT long S_newio_write_lines(S_newio_FILE *stream, char *const *strings, long n, const char *sep,
                                  void (*failed)(void *data), void *data);

/* S_newio_fread for a large block read into the place it is to stay (a
 * result's data): the same items, counts and flags, read in single stdio
 * reads of 256 KB, or of S_NEWIO_FREAD_BUF_SIZE when that is larger (no
 * limit when it is 0 or less).  A quarter of a megabyte at a time is a
 * sixteenth of the system calls of 64 KB reads, and each piece is still in
 * the cache when its newlines are counted. */
S_EXPORT size_t S_newio_fread_block(void *buffer, size_t size, size_t count, S_newio_FILE *stream);

#ifdef __cplusplus
}
#endif

#endif
