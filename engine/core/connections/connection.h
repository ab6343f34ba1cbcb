/*
 * connection.h — connection records, the connection table and the
 * routines that open, close, read and write connections.
 *
 * A connection is described by one fixed-size record, `s_connection`.  S
 * code holds connection objects: lists of the description, a raw byte copy
 * of the record and the mode text, whose class is the connection's class.
 * The engine keeps the authoritative copy of every open connection (the
 * saved record) in the connection table, keyed by connection tags that
 * also stamp the descriptors the connection opened; an operation takes a
 * working copy from the object, finds the saved record through the tags,
 * acts on it and writes changes back.
 *
 * The files behind this header:
 *   conn_table.cpp   records, mode words, classes, tags, the inode table,
 *                    objects from records and back, the open test, start-up
 *   conn_open.cpp    opening each class, sharing an open file, closing,
 *                    reporting failed transfers
 *   conn_io.cpp      direction checks, the guarded stream primitives,
 *                    push-back text, character reading, seeking
 *   conn_ops.cpp     the language's operations (S_pipe) and unique names
 *   line_reader.cpp  reading lines from connections
 *   conn_dump.cpp    descriptions; connections and sinks in a session dump
 *   conn_raw.cpp     raw data in and out; moving back by lines
 *   conn_fd.cpp      descriptor connections; the flush-at-newline flag
 *   conn_sinks.cpp   sinks: the stacks of the standard connections
 *   conn_echo.cpp    echo: transcripts of input, output and messages
 */
#ifndef VOREL_CORE_CONNECTIONS_CONNECTION_H
#define VOREL_CORE_CONNECTIONS_CONNECTION_H

#include <stdio.h>
#include <sys/stat.h>

#include "core/connections/newio.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_evaluator;
struct s_class;

typedef long CONNECTION_PARAMETER;
typedef long CONNECTION_MODE;

/* Bits of the mode word. */
#define CON_READ 0x1
#define CON_WRITE 0x2
#define CON_BOTH 0x3
#define CON_CREAT 0x40
#define CON_TRUNC 0x200
#define CON_APPEND 0x400
#define CON_NONBLOCK 0x800
#define CON_CLIP_FRESH 0x40000000

/* The clipboard connection's pseudo streams and descriptors. */
#define CLIPBOARD_RFILE (-16)
#define CLIPBOARD_WFILE (-17)

typedef enum connect_error { CONNECTION_CLOSE = 0, CONNECTION_IGNORE = 1 } connect_error;
typedef enum prompt_state { READY_FOR_PROMPT = 0, PROMPTED = 1, NEVER_PROMPT = 2 } prompt_state;

typedef struct s_connection {
  char *description;
  CONNECTION_PARAMETER rfd;
  CONNECTION_PARAMETER wfd;
  S_newio_FILE *rfile;
  S_newio_FILE *wfile;
  CONNECTION_PARAMETER mode;
  CONNECTION_PARAMETER pid;
  struct s_class *type;
  connect_error error_action;
  char *posix_mode;
  int rtag;
  int wtag;
  int cur_mode;
  fpos_t rpos;
  fpos_t wpos;
  char *put_back;
  char *put_back_ptr;
  int put_back_len;
  int put_back_max;
  prompt_state prompt;
  struct stat *sbuf;
  unsigned char wait_on_input;
  int incomplete;
} s_connection;

/* A cell of a standard stream's sink stack. */
typedef struct connection_save {
  s_connection *con;
  int opened_here;
  struct connection_save *next;
} connection_save;

/* The eight connection classes. */
extern struct s_class *s_connection_class, *s_pipe_class, *s_file_class, *s_fifo_class,
    *s_terminal_class, *s_textConnection_class, *s_clipboard_class, *s_fdConnection_class;
/* Interned mode names. */
extern char *r_mode, *w_mode, *a_mode, *rw_mode, *std_mode, *rp_mode, *ra_mode, *no_mode;
extern int connection_tag;
extern int *fd_tags;
extern long max_tag_fd;
extern s_connection *io_con;
extern s_connection *last_connection;
extern s_connection *last_con_ptr;
extern s_connection *clipboard_connection;
extern char *cterm_path;

/* ---- records and the table (conn_table.cpp) ---- */
S_EXPORT s_connection *new_s_connection(struct s_evaluator *ev);
S_EXPORT void connection_init(struct s_evaluator *ev);
/* Runs connection_init once, on first use. */
S_EXPORT void connections_ready(struct s_evaluator *ev);
S_EXPORT s_connection *do_lookup_con(s_connection *con, long *slot);
S_EXPORT s_connection *lookup_connection(s_connection *con);
S_EXPORT void store_connection(s_connection *con, long slot, struct s_evaluator *ev);
S_EXPORT int next_fd_tag(long fd, struct s_evaluator *ev);
S_EXPORT void set_open(s_connection *con, long which, struct s_evaluator *ev);
S_EXPORT s_connection *update_connection(s_connection *con, long which, struct s_evaluator *ev);
S_EXPORT void save_connection(s_connection *con, struct s_evaluator *ev);
S_EXPORT int is_open_con(s_connection *con, long which, int complain, struct s_evaluator *ev);
S_EXPORT long connection_mode(const char *text, int blocking, struct s_evaluator *ev);
S_EXPORT int is_connection(s_object *obj, struct s_evaluator *ev);
S_EXPORT void as_s_connection(s_connection *con, s_object *obj, struct s_evaluator *ev);
S_EXPORT s_object *do_new_connection(struct s_class *cls, struct s_evaluator *ev);
S_EXPORT s_object *connection_to_object(s_connection *con);
S_EXPORT s_object *do_connection_to_object(s_object *obj, s_connection *con, struct s_evaluator *ev);
S_EXPORT s_object *make_basic_connection(struct s_class *cls, const char *mode, struct s_evaluator *ev);
S_EXPORT s_connection *inode_lookup(long inode, long *slot, struct s_evaluator *ev);
/* The open connection on the file that `st` describes (same device and file
 * number, and its own path still names that file), or null. */
S_EXPORT s_connection *inode_lookup_file(const struct stat *st, struct s_evaluator *ev);
/* Drops every entry of the open-file table that names this record (a record
 * about to be freed must leave none behind). */
S_EXPORT void inode_forget(s_connection *con);
S_EXPORT void inode_enter(s_connection *con, long slot, struct s_evaluator *ev);
S_EXPORT void inode_unhash(long inode, struct s_evaluator *ev);
S_EXPORT [[noreturn]] void con_err(s_connection *con, const char *message);
S_EXPORT void con_warn(s_connection *con, const char *message);
S_EXPORT const char *rw_string(long which);
S_EXPORT const char *read_write_string(long which);
S_EXPORT int set_close_on_exec(long fd);
S_EXPORT void DS(struct s_evaluator *ev);
/* The class name of a record ("connection" when it has none). */
const char *con_class_name(const s_connection *con);
/* True when the record's class is cls (exactly). */
int con_is_class(const s_connection *con, const struct s_class *cls);
/* True for the clipboard connection's record (by its description). */
int is_clipboard(const s_connection *con);

/* ---- opening and closing (conn_open.cpp) ---- */
S_EXPORT s_connection *open_connection(s_connection *r, s_object *obj, long which, int *opened,
                                       s_connection *def, struct s_evaluator *ev);
S_EXPORT s_connection *object_to_connection(s_object *obj, long which, int *opened, struct s_evaluator *ev);
S_EXPORT s_object *string_to_obj(s_object *text, struct s_class *cls, struct s_evaluator *ev);
S_EXPORT s_object *make_connection(s_object *desc, long mode, const char *text, struct s_class *cls,
                                   struct s_evaluator *ev);
S_EXPORT int reopen_file(s_connection *con, long mode, int skip_test, struct s_evaluator *ev);
S_EXPORT int open_file(s_connection *con, long which, struct s_evaluator *ev);
S_EXPORT S_newio_FILE *ok_open(const char *path, const char *text, long which, const char *purpose,
                               s_connection *con, struct s_evaluator *ev);
S_EXPORT int open_fifo(s_connection *con, long which, struct s_evaluator *ev);
S_EXPORT void open_pipe(s_connection *con, long which, struct s_evaluator *ev);
S_EXPORT s_object *create_textConnection(s_object *text);
S_EXPORT void set_open_file(S_newio_FILE *stream);
S_EXPORT int close_connection(s_connection *con, struct s_evaluator *ev);
S_EXPORT int do_close_con(s_connection *con, long which, struct s_evaluator *ev);
/* Flushes and closes a stream; the system's error number when output held
 * there could not be written (0 when none was lost). */
S_EXPORT int ok_close(S_newio_FILE *stream, int quiet, struct s_evaluator *ev);
S_EXPORT int close_last_connection(struct s_evaluator *ev);
/* The transfer error "flushing buffer on %s connection ..." when the last
 * do_close_con (or close_connection) lost output it held; nothing else. */
S_EXPORT void report_lost_output(struct s_evaluator *ev);
/* close_last_connection for a call that ends normally, then
 * report_lost_output. */
S_EXPORT int finish_last_connection(struct s_evaluator *ev);
/* close_last_connection for the exit action of a failed call: a pipe's
 * command is not waited for (it is reaped once it ends). */
S_EXPORT int close_last_connection_after_failure(struct s_evaluator *ev);
S_EXPORT void clear_con_files(s_connection *con, long which, int full);
S_EXPORT int io_err(const char *what, S_newio_FILE *stream, struct s_evaluator *ev);

/* ---- transfers and push-back (conn_io.cpp) ---- */
S_EXPORT int ok_for_read(s_connection *con, int complain, long mode, struct s_evaluator *ev);
S_EXPORT int ok_for_write(s_connection *con, int complain, long mode, struct s_evaluator *ev);
S_EXPORT void clear_fd_tag(long fd, struct s_evaluator *ev);
S_EXPORT int ok_seek(S_newio_FILE *stream, long offset, int whence, const char *name, struct s_evaluator *ev);
S_EXPORT fpos_t con_seek(s_connection *con, long position, int origin, int direction, struct s_evaluator *ev);
S_EXPORT int ok_getpos(S_newio_FILE *stream, fpos_t *pos, struct s_evaluator *ev);
S_EXPORT int ok_setpos(S_newio_FILE *stream, fpos_t *pos, struct s_evaluator *ev);
S_EXPORT size_t ok_read(void *buf, size_t size, size_t count, S_newio_FILE *stream, struct s_evaluator *ev);
S_EXPORT size_t ok_write(const void *buf, size_t size, size_t count, S_newio_FILE *stream,
                         struct s_evaluator *ev);
S_EXPORT int ok_getc(S_newio_FILE *stream, struct s_evaluator *ev);
S_EXPORT int ok_putc(int c, S_newio_FILE *stream, struct s_evaluator *ev);
S_EXPORT int ok_puts(const char *text, S_newio_FILE *stream, struct s_evaluator *ev);
S_EXPORT void ok_flush(S_newio_FILE *stream, struct s_evaluator *ev);
S_EXPORT int ok_eof(S_newio_FILE *stream);
S_EXPORT void push_back_text(const char *text, s_connection *con, int newline, int at_front,
                             struct s_evaluator *ev);
S_EXPORT void push_back_object(s_object *obj, s_connection *con, int newline, struct s_evaluator *ev);
S_EXPORT s_object *s_c_push_back(s_object *obj, s_object *con, s_object *newline);
S_EXPORT char *get_back_text(s_connection *con, struct s_evaluator *ev);
S_EXPORT void pop_back_text(s_connection *con, long n, struct s_evaluator *ev);
S_EXPORT void clean_back_text(s_connection *con);
S_EXPORT void init_back_text(s_connection *con, int free_it);
S_EXPORT int S_get_char(s_connection *con, struct s_evaluator *ev);
S_EXPORT void S_unget_char(int c, s_connection *con, struct s_evaluator *ev);

/* ---- operations of the language (conn_ops.cpp) ---- */
S_EXPORT s_object *S_pipe(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT int con_input_waiting(s_connection *con, struct s_evaluator *ev);
S_EXPORT void init_temp_file(struct s_evaluator *ev);
S_EXPORT s_object *make_unique_string(s_object *prefix, s_object *directory);

/* ---- description, raw transfers, session dump and reload (conn_dump.cpp, conn_raw.cpp) ---- */
S_EXPORT s_object *con_describe(s_connection *con);
S_EXPORT void DCON(s_connection *con);
S_EXPORT s_object *connections_for_dump(void);
S_EXPORT s_object *sinks_for_dump(struct s_evaluator *ev);
/* tags: the dumped tag counter and tag-table size. */
S_EXPORT void reload_connections(s_object *list, s_object *tags, struct s_evaluator *ev);
S_EXPORT void reload_sinks(void);
/* Drops the sinks that divert to con (directions dirs being closed). */
S_EXPORT void sink_forget_connection(s_connection *con, long dirs, struct s_evaluator *ev);
S_EXPORT void reload_sinks_from(s_object *list, struct s_evaluator *ev);

/* ---- sinks and echo (conn_sinks.cpp, conn_echo.cpp) ---- */
/* Pass what the echo fifo of the output (message) stream holds on to its
 * destinations, then flush the evaluator's output (message) stream. */
S_EXPORT void stdout_flush(struct s_evaluator *ev);
S_EXPORT void stderr_flush(struct s_evaluator *ev);
/* Starts, changes or stops echoing (a null object: follow the option). */
S_EXPORT s_object *make_echo_connection(s_object *obj, s_object *separator);
/* The echo state: the echo connection's record (a heap copy) or null; the
 * streams that receive copies of output and of messages and input lines;
 * the text written before each echoed input line; the two fifos' write
 * streams and heap copies of their records, made once. */
extern s_connection *echo_con;
extern S_newio_FILE *echo_stdout;
extern S_newio_FILE *echo_stderr;
extern char *echo_separator;
extern S_newio_FILE *stdout_fifo;
extern S_newio_FILE *stderr_fifo;
extern s_connection *out_fifo_con;
extern s_connection *err_fifo_con;
/* What the session dump's reader keeps for start-up: the dumped connection
 * list, the sink list and the pair (tag counter, tag table size) as an
 * integer vector of 2.  reload_dumped_connections rebuilds both from them. */
S_EXPORT_VAR s_object *reload_sinks_list;
S_EXPORT_VAR s_object *reload_con_objects;
S_EXPORT_VAR s_object *reload_con_pars;
S_EXPORT void reload_dumped_connections(struct s_evaluator *ev);

/* ---- line reading (line_reader.cpp) ---- */
S_EXPORT char *con_get_line(s_connection *con, long size, struct s_evaluator *ev);
S_EXPORT void con_get_all(s_connection *con, long size, struct s_evaluator *ev);
S_EXPORT s_connection *con_setup_input(s_object *obj, int *opened, struct s_evaluator *ev);
S_EXPORT char *s_get_line(struct s_evaluator *ev);
S_EXPORT int igets(int keep_blank, struct s_evaluator *ev);
S_EXPORT int skip_lines(long count, struct s_evaluator *ev);
S_EXPORT void flex_buf(long position, struct s_evaluator *ev);
S_EXPORT void command_prompt(const char *text, S_newio_FILE *stream);
S_EXPORT void echo_to_input(struct s_evaluator *ev);
S_EXPORT void S_readline(char **line, s_int *status, char **prompt);
S_EXPORT void S_dos_string_to_unix(char *text);
S_EXPORT void S_set_s_warn_about_incomplete_last_line(s_int *value);
extern s_int s_warn_about_incomplete_last_line;
extern s_connection *cur_con;

#ifdef __cplusplus
}

/* When set, s_get_line removes only the carriage return of a final
 * carriage-return/newline pair and keeps any other: the parser reads a
 * carriage return inside a line as the character it is (dropped, it would
 * join the text on either side: "1+1\r2+2" read as 1+12+2). */
extern bool s_get_line_keeps_lone_cr;
/* When set (by scan and count.fields, with s_get_line_keeps_lone_cr), a
 * carriage return that is not part of a carriage-return/newline pair ends
 * the line: what follows it is pushed back on the connection for the next
 * read, so lines ended by carriage returns alone read as lines rather than
 * one line with their texts joined ("1\r2\r" as 1 and 2, not 12). */
extern bool s_get_line_cr_ends_line;
/* Whether the last line s_get_line handed out was cut at a NUL byte. */
extern bool s_get_line_cut_at_nul;
/* When set, the next line s_get_line reads from the stream is a script's
 * first: a UTF-8 byte-order mark at its start is dropped, and a UTF-16 or
 * UTF-32 one sets s_get_line_utf16_mark (the line's NUL bytes then give no
 * warning: the reader refuses the text).  Cleared by that read. */
extern bool s_get_line_script_start;
extern bool s_get_line_utf16_mark;

/* Reads up to count lines (all when count < 0) of a connection with one
 * line buffer, handing each line (with its newline) to take; the number
 * read.  For readers that copy every line, where a buffer per line as
 * con_get_line makes would pile up in the storage frame. */
/* Every line left on a connection read from a plain file or pipe in one
 * pass, as a character vector (newlines and carriage returns removed) whose
 * strings lie in one block; null, with nothing read, when the connection
 * has push-back text, is the console, standard input, the clipboard or
 * non-blocking (con_read_lines serves those). */
s_object *con_read_all_lines(s_connection *con, s_evaluator *ev);
long con_read_lines(s_connection *con, long count, void (*take)(void *data, char *line), void *data,
                    s_evaluator *ev);

/* Sinks and echo between their two files.  While echoing through a
 * connection the fifos serve the output and message streams: the fifo
 * record and stream of stream index which (1, 2), else null. */
s_connection *echo_fifo_record(long which);
S_newio_FILE *echo_fifo_stream(long which);
/* True for the record of one of the echo fifos. */
int is_echo_fifo(const s_connection *con);
/* stdout_flush (which 1) or stderr_flush (2); the flush's result. */
int echo_stream_flush(long which, s_evaluator *ev);
/* Echoes a line read from `from` when echo is on and the stream reads the
 * evaluator's standard input: the separator, then the line. */
void echo_input_line(const char *line, S_newio_FILE *from, s_evaluator *ev);
/* When a write to the echo connection failed (echoing through it stopped
 * then), ends the echoing through it and raises the error, once. */
void echo_report_failure(s_evaluator *ev);
/* A connection being closed (directions dirs) stops being the echo
 * connection; closing an echo fifo is refused. */
void echo_forget_connection(s_connection *con, long dirs, s_evaluator *ev);
/* At the end of the session: the streams back to the sinks, the echo
 * connection forgotten and the fifos closed. */
void echo_cleanup(s_evaluator *ev);
/* The write stream where output (which 1) or messages (2) go in the end:
 * that of the topmost entry of the sink stack that is not an echo fifo. */
S_newio_FILE *sink_destination(long which, s_evaluator *ev);
/* Makes standard connection which served by the top of its sink stack (or
 * by its echo fifo while echoing through a connection). */
void point_standard_connection(long which, s_evaluator *ev);
/* The same, with the output stream that was in effect before. */
void point_standard_after(long which, S_newio_FILE *was, s_evaluator *ev);

/* The table itself, for the routines of this subsystem and its tests. */
s_connection *connection_table_entry(long tag);
void connection_table_remove(long key);
void connection_table_put(long key, s_connection *s);
#endif

#endif
