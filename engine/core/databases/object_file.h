/*
 * object_file.h — the binary object file: one object per file (or one
 * image inside a larger file), its header, the reader and the writer.
 *
 * The reader works on a stack of open files (reading may nest: an object
 * read while another file is open).  Every count, offset and length read
 * from a file is checked against the bytes the file holds before it is
 * used, recursion is bounded, and a damaged file fails with the read-error
 * message instead of reading past what is there.
 */
#ifndef VOREL_CORE_DATABASES_OBJECT_FILE_H
#define VOREL_CORE_DATABASES_OBJECT_FILE_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_evaluator;

/* The three 8-byte header patterns (set once by first_init_data). */
extern unsigned char data_header[8];
extern unsigned char odata_header[8];
extern unsigned char deleted_header[8];
extern const char *deleted_message;
extern const char mappable_modes[10];

/* Deepest nesting of components the reader accepts. */
#define S_READ_MAX_DEPTH 2000

/* Sets up the header patterns; a second call does nothing. */
S_EXPORT void init_object_headers(void);
/* The format version of an 8-byte header (-1 old header, 0 not an object
 * file); *width receives the long width (4 or 8). */
S_EXPORT int header_eq(const unsigned char *bytes, int *width);
/* Reverses the bytes of each of count items of size bytes (16: two 8s). */
S_EXPORT void swap_bytes(void *p, long size, long count);
/* Opens an object file for reading and pushes it; -1 when it cannot be opened. */
S_EXPORT int open_db_file(const char *path, const char *mode);
/* Closes the current object file (the stream of its maps unless a map
 * keeps it) and pops the stack; nothing when no file is open. */
S_EXPORT void close_db_file(void);
/* Pops the stack: the state of the file below comes back, the file's
 * descriptor is closed and its record freed. */
S_EXPORT void pop_file_stack(void);
/* True when the file opened last has been read to its end (or none is open). */
S_EXPORT int db_file_at_end(void);
/* Moves the read position of the current file (an image inside a larger file). */
S_EXPORT void set_db_file_position(long pos);
/* The swap test of a 4-byte count read from the current file. */
S_EXPORT unsigned TovSetCurrFileSwapFlag(unsigned v);
/* Reads the header of the current file into obj; null or a message. */
S_EXPORT const char *read_header(s_object *obj, struct s_evaluator *ev);
/* Reads the values of obj (header already read) at the given depth. */
S_EXPORT void read_values(s_object *obj, long depth, struct s_evaluator *ev);
/* A new object read in full from the current file. */
S_EXPORT s_object *read_from_file(struct s_evaluator *ev);
/* Writes obj as a whole object file at path. */
S_EXPORT void put_to_file(s_object *obj, const char *path, struct s_evaluator *ev);
/* The default long width of files (S_SIZEOFLONGINFILE); see the .cpp. */
S_EXPORT s_int s_default_sizeofLongInFile(s_int *value);

/* Reads the object file at path at the given depth into the current
 * storage frame; `name` is used in messages.  Returns null and sets *msg
 * when the file is not an object file (missing, empty, deleted marker). */
S_EXPORT s_object *read_object_path(const char *path, const char *name, long depth,
                                    const char **msg, struct s_evaluator *ev);
/* Writes obj to an already open descriptor from its current position
 * (objects may follow each other in one file). */
S_EXPORT void put_to_fd(s_object *obj, int fd, const char *name, struct s_evaluator *ev);

#ifdef __cplusplus
}

#include <string>

/* A file whose bytes are not a whole object (cut short, damaged): while
 * read_failures_soft is above 0 the reader throws this, with its message,
 * instead of stopping, so that a function look-up can pass over the file
 * and go on along the search list.  No S code runs while it is set: the
 * reader sets it to 0 around anything that evaluates. */
struct s_read_failure {
  std::string message;
};
extern int read_failures_soft;
[[noreturn]] void read_failed(s_evaluator *ev, const char *format, ...) __attribute__((format(printf, 2, 3)));
#endif

#endif
