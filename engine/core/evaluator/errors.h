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
#include <cstdarg>
#include <string>

struct s_object;
struct s_evaluator;

/* The exception that carries an unwind to its catcher.  `status` is the
 * signal or error status (1000 for an error), `frame` the evaluation frame
 * whose restart should catch it (0 for the task's top level). */
struct s_unwind {
  long status;
  long frame;
};

/* A printf-style text made whole, however long. */
std::string s_vformat(const char *format, va_list ap);
#else
typedef struct s_object s_object;
typedef struct s_evaluator s_evaluator;
#endif

/* Reports an error and unwinds; never returns. */
S_EXPORT [[noreturn]] void Recover(const char *message, s_object *expr, s_evaluator *ev);
/* Recover as for an error whose text is the user's own: an empty text is
 * reported like any other (stop("")), where Recover leaves an error without
 * text unreported (its routine has printed its message already). */
[[noreturn]] void Recover_user_text(const char *message, s_object *expr, s_evaluator *ev);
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

/* ---- The rest of the error machinery ------------------------------------ */
S_EXPORT void S_show_message_ev(s_evaluator *ev, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* Formats "kind in call: text: expr" into the error file, or onto `stream`
 * (a stdio stream) when given. */
S_EXPORT void do_error_message(const char *kind, const char *text, s_object *expr,
                               const char *caller_name, void *stream, s_evaluator *ev);
/* Runs the error action and unwinds; never returns. */
S_EXPORT [[noreturn]] void do_stop(long status, s_evaluator *ev);
S_EXPORT s_object *make_error_code(long status, s_evaluator *ev);
S_EXPORT void warn_message(s_evaluator *ev);
S_EXPORT const char *warn_title(long count, s_evaluator *ev);
S_EXPORT s_object *warn_format(s_object *list, void *stream, s_evaluator *ev);
S_EXPORT void reset_warning(s_evaluator *ev);
/* Exit actions registered by compiled code. */
typedef void (*s_exit_action)(s_evaluator *ev);
S_EXPORT void add_exit(s_exit_action fn, long frame, s_evaluator *ev);
S_EXPORT void add_error(s_exit_action fn, s_evaluator *ev);
S_EXPORT int has_error(s_exit_action fn, s_evaluator *ev);
S_EXPORT void del_error(s_exit_action fn, s_evaluator *ev);
S_EXPORT void do_C_stop(long frame, s_evaluator *ev);
S_EXPORT void end_of_session_actions(void);
S_EXPORT void fabort_(void);
S_EXPORT void s_do_terminate(s_object *value);
S_EXPORT char *get_last_message2(char **out, int used);
S_EXPORT s_object *s_get_last_message(s_object *replacement, s_object *strip);
S_EXPORT s_object *s_get_last_message2(s_object *replacement, s_object *strip, s_object *keep);
S_EXPORT void set_error_buf_length(long n, s_evaluator *ev);
S_EXPORT void audit_print_buf(void);
S_EXPORT void S_n_problems(long *errors, long *warnings);
S_EXPORT long S_incr_n_session_errors(void);
S_EXPORT void S_report_problem_summary(void *stream);
S_EXPORT int set_doing_error_message(void);
S_EXPORT int unset_doing_error_message(void);
S_EXPORT void stop_doing_error_message(void);
S_EXPORT int doing_error_message(void);
S_EXPORT char *one_line(const char *text, s_evaluator *ev);
S_EXPORT void s_set_unfix_bug_31514(s_int *value);
S_EXPORT void s_set_undo_fix_49721(s_int *value);
S_EXPORT void S_set_do_stop_clear_frame_one_flag(s_int *value);
S_EXPORT const char *Sanity(s_object *value, const char *what, s_evaluator *ev);
S_EXPORT char *bad_ref_count(s_object *value, const char *what, s_evaluator *ev);
S_EXPORT void check_globals(s_evaluator *ev);

extern "C" long db_level;
extern long n_session_errors, n_session_warnings;
extern int Warn_max;
extern int in_warning;
extern int check_reset;
extern "C" int last_signal;
extern int S_terminating;
/* Gives /dev/null to the standard descriptors whose terminal has hung up
 * (before the session's wrap-up, whose output then goes nowhere). */
S_EXPORT void s_leave_hung_up_terminal(void);
/* Whether descriptor fd is a terminal that has hung up. */
S_EXPORT int s_hung_up_terminal(int fd);
extern int in_error_message;
extern "C" char *last_sub_name;
extern int do_stop_clear_frame_one_flag;
extern int unfix_bug_31514;
extern int undo_fix_49721;

#ifdef __cplusplus
/* The first line of the deparsed text of an object (for messages). */
const char *deparse_first_line(s_object *x, s_evaluator *ev);
#endif

#endif
