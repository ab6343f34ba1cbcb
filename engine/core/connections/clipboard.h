/*
 * clipboard.h — the clipboard connection's operations, its counters and
 * fresh-text bit, and the audit file's name.
 */
#ifndef VOREL_CORE_CONNECTIONS_CLIPBOARD_H
#define VOREL_CORE_CONNECTIONS_CLIPBOARD_H

#include "core/connections/connection.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Mode word and mode name of the clipboard: 1 "r", 2 "w", else 3 "rw". */
S_EXPORT void set_clipboard_modes(s_connection *con, long d);
/* Moves the read (d 1) or write (d 2) count by n away from zero. */
S_EXPORT void set_clipboard_pos(s_connection *con, long d, long n);
/* Makes the cache ready for reading (fetching fails when there is none). */
S_EXPORT void setup_clipboard_input(s_connection *con, struct s_evaluator *ev);
/* Evaluation nesting: the fresh-text bit is set as the outermost begins. */
S_EXPORT void eval_init_clipboard(int entering);
/* The fresh-text bit (0 or 0x40000000), cleared when clear is set. */
S_EXPORT long eval_used_clipboard(int clear, struct s_evaluator *ev);
S_EXPORT int open_clipboard(s_connection *con, long dirs, struct s_evaluator *ev);
S_EXPORT int seek_clipboard(s_connection *con, long direction, long offset, long whence);
/* Appends text to the cache (direction 2 for writing). */
S_EXPORT int cache_clipboard(s_connection *con, long direction, const char *text, struct s_evaluator *ev);
S_EXPORT [[noreturn]] int read_clipboard(s_connection *con, struct s_evaluator *ev);
S_EXPORT [[noreturn]] int write_clipboard(s_connection *con, struct s_evaluator *ev);
S_EXPORT int close_clipboard(s_connection *con, long direction, struct s_evaluator *ev);
/* Makes the clipboard connection at start-up. */
void clipcon_init(struct s_evaluator *ev);
/* The audit file's name when the audit stream is open, else "" (.C). */
S_EXPORT void get_audit_file(char **name);
S_EXPORT_VAR char *audit_filename;
/* Frees the connection table and everything it holds (at shutdown). */
S_EXPORT void connection_initCleanup(void);

#ifdef __cplusplus
}
#endif

#endif
