/*
 * console.h — the services under the stream layer: the console byte
 * exchange with the terminal or an embedding client, the print-length
 * measure used to size a stream's buffer before formatting, and the
 * session log named by S_LOGFILE.
 */
#ifndef VOREL_CORE_CONNECTIONS_CONSOLE_H
#define VOREL_CORE_CONNECTIONS_CONSOLE_H

#include <stdarg.h>

#include "core/connections/newio.h"
#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One line of console input into buffer (capacity + 1 bytes); the count
 * stored, 0 at end of input, negative on a read error or (from a GUI
 * client) minus the number of further bytes the waiting line needs. */
S_EXPORT long GetInputBytes(char *buffer, long capacity, const char *name);
/* Whether console input was read from the terminal and not handed out yet
 * (the rest of a line longer than the caller's buffer). */
bool console_input_waiting(void);
/* The prompt just shown on the console (written again when the engine is
 * continued while it waits for the line). */
void console_prompt_shown(const char *text);
/* Ends the line of the prompt at which the end of input was typed at a
 * terminal (Ctrl-D is not echoed). */
void console_end_input_line(void);
/* .C form: reads a line into the text's own storage. */
S_EXPORT void S_GetInputBytes(char **text);
/* Console output to standard output or error ("error", "stderr", "warning"). */
S_EXPORT long SendOutBytes(const char *bytes, long n, const char *name);
/* .C form over vectors of texts, lengths and target names (recycled). */
S_EXPORT void S_SendOutBytes(char **texts, long *ntexts, long *lengths, long *nlengths,
                             char **names, long *nnames);

/* Upper estimate of the characters a printf-style format produces. */
S_EXPORT long S_vprintflen(const char *format, va_list ap);
S_EXPORT long S_printflen(const char *format, ...);

/* The session log. */
S_EXPORT S_newio_FILE *S_open_logfile(void);
S_EXPORT void S_close_logfile(void);
S_EXPORT void S_write_log_line(const char *tag, const char *text);
S_EXPORT void S_log_cat(char **tag, char **text);
S_EXPORT void S_log_output_file(const char *kind, const char *path);

#ifdef __cplusplus
}
#endif

#endif
