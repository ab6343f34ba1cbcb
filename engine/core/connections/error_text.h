/*
 * error_text.h — capturing the text of an error or warning.
 *
 * Engine code raises an error by printing the message into the evaluator's
 * error file (a scratch stream) with the S_newio printf family, then calling
 * set_error_buf, which copies what was printed since the previous capture
 * into the evaluator's error buffer and rewinds the file; the buffer then
 * goes to Recover or Warning.
 */
#ifndef VOREL_CORE_CONNECTIONS_ERROR_TEXT_H
#define VOREL_CORE_CONNECTIONS_ERROR_TEXT_H

#include "core/connections/newio.h"
#include "core/s_types.h"

#ifdef __cplusplus
struct s_evaluator;
extern "C" {
#else
typedef struct s_evaluator s_evaluator;
#endif

/* Copies the error file's latest text into _error_buf and rewinds the file;
 * returns the result of the last rewind (0 on success). */
S_EXPORT int set_error_buf(s_evaluator *ev);
/* The error file's latest text as a new string of the current storage frame. */
S_EXPORT char *s_get_message(s_evaluator *ev);
/* A scratch stream for an evaluator's error file: prefilled and rewound. */
S_EXPORT S_newio_FILE *s_make_temp_file(s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
