/*
 * line_state.h — the line-reader state that the line reader shares with
 * the field reader of scan: the line buffer, the read position in it and
 * the field reader's settings.  Process-wide; single-threaded.
 */
#ifndef VOREL_CORE_CONNECTIONS_LINE_STATE_H
#define VOREL_CORE_CONNECTIONS_LINE_STATE_H

#include "core/connections/connection.h"

namespace line_state {

extern S_newio_FILE *cur_stream;  // the current input stream
extern char *buf;                 // line_len characters, then room for the newline and NUL
extern long line_len;
extern char *ptr;                 // the field reader's position in buf
extern int opened_here;           // the reader opened cur_con itself
extern int file_eof;
extern long iline, iitem;         // lines read; the item prompt's number
extern int exit_on_empty;         // an empty line ends the input (scan at the terminal)
extern int sep;                   // field separator, 0 for white space
extern int multi_line, flush_record, scan_prompt;

}  // namespace line_state

/* The reader buffer (buf, ptr and line_len) saved on a stack around a
 * nested read, and put back after it: push_buf_stack saves it,
 * pop_buf_stack restores the one saved last and drops it (an empty stack
 * clears the three). */
S_EXPORT void push_buf_stack(s_evaluator *ev);
S_EXPORT void pop_buf_stack(s_evaluator *ev);

/* Rewrites the line in the buffer for scan's fixed-width fields (on while
 * a scan with widths runs); n is the line's length before its newline.
 * Returns the new length. */
long scan_widths_line(long n, s_evaluator *ev);
/* True while scan's fixed-width mode is on. */
extern bool scan_widths_do;

#endif
