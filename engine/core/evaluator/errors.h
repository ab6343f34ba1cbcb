/*
 * errors.h — how the engine raises errors and warnings.
 *
 * Every error ends in Recover, which reports it and unwinds.  Where the
 * original design jumped with longjmp, the engine throws an s_unwind
 * exception and catches it exactly where the jump target was set (the
 * innermost restart or the task's top level), so destructors run on the way.
 * Code without an evaluator at hand uses the printf-style S_error and
 * S_warning.
 */
#ifndef VOREL_CORE_EVALUATOR_ERRORS_H
#define VOREL_CORE_EVALUATOR_ERRORS_H

#include "core/s_types.h"

#ifdef __cplusplus
struct s_object;
struct s_evaluator;

/* The exception that carries an unwind to its catcher.  `status` is the
 * signal or error status (1000 for an error), `frame` the evaluation frame
 * whose restart should catch it (0 for the task's top level). */
struct s_unwind {
  long status;
  long frame;
};
#else
typedef struct s_object s_object;
typedef struct s_evaluator s_evaluator;
#endif

/* Reports an error and unwinds; never returns. */
S_EXPORT [[noreturn]] void Recover(const char *message, s_object *expr, s_evaluator *ev);
/* Reports a warning and returns. */
S_EXPORT void Warning(const char *message, s_object *expr, s_evaluator *ev);

/* printf-style forms for code that has no evaluator at hand. */
S_EXPORT [[noreturn]] void S_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
S_EXPORT void S_warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
S_EXPORT [[noreturn]] void S_error_ev(s_evaluator *ev, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
S_EXPORT void S_warning_ev(s_evaluator *ev, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* Formats like S_error and prints on standard error; nothing unwinds. */
S_EXPORT void S_show_message(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* A copy of the last error message, stored through `out` (caller frees). */
S_EXPORT char *get_last_message(char **out);

/* Ends the session with a message (none when null). */
S_EXPORT [[noreturn]] void S_terminate(const char *message);

#endif
