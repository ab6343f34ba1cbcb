/*
 * source_debug.h — the source debugger that a graphical front end drives.
 *
 * While debug mode is on, Eval asks s_do_debug_pause before every
 * expression whether to stop.  It stops on breakpoints (expressions set by
 * source line while a file is parsed, by marking, or by an address into a
 * function's body) and after stepping commands, and then runs commands from
 * the front end (or from the command line) until one resumes evaluation.
 */
#ifndef VOREL_CORE_EVALUATOR_DEBUG_SOURCE_DEBUG_H
#define VOREL_CORE_EVALUATOR_DEBUG_SOURCE_DEBUG_H

#include "core/evaluator/evaluator.h"

#ifndef S_EXPORT_VAR
#define S_EXPORT_VAR extern __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Command codes. */
enum s_debug_command_code {
  S_DEBUG_NONE = -1, S_DEBUG_STEP = 0, S_DEBUG_STEP_IN = 1, S_DEBUG_STEP_OUT = 2, S_DEBUG_CONTINUE = 3,
  S_DEBUG_QUIT = 4, S_DEBUG_OBJECTS = 5, S_DEBUG_WHERE = 6, S_DEBUG_EVAL = 7, S_DEBUG_HELP = 8,
  S_DEBUG_UP = 9, S_DEBUG_DOWN = 10, S_DEBUG_MARK = 11, S_DEBUG_UNMARK = 12
};

typedef void (*s_debug_output_handler)(long frame, long code, s_object *obj, s_object *expr);

S_EXPORT_VAR int s_do_debugging_work;
S_EXPORT_VAR int s_is_evaluating_args;

S_EXPORT void s_debug_step(void);
S_EXPORT void s_debug_step_in(void);
S_EXPORT void s_debug_step_out(void);
S_EXPORT void s_debug_continue(void);
S_EXPORT void s_debug_quit(void);
S_EXPORT void s_debug_objects(void);
S_EXPORT void s_debug_where(void);
S_EXPORT void s_debug_eval(char **text);
S_EXPORT void s_debug_pause(void);
S_EXPORT void s_set_debug_mode(void);
S_EXPORT void s_debug_start(void);
S_EXPORT void s_reset_debug_mode(void);
S_EXPORT void s_debug_end(void);
S_EXPORT void s_is_debug_mode(s_int *out);
S_EXPORT void s_set_frame_to_stop(s_int *frame);
S_EXPORT void s_reset_frame_to_stop(void);
S_EXPORT void s_reset_breakpoints(void);
S_EXPORT void s_use_event_control(void *flag);
S_EXPORT void s_set_debug_from_command_line(void);
S_EXPORT int s_set_output_handler_by_ptr(s_debug_output_handler fn);
S_EXPORT int s_set_output_handler_by_name(char **name);
S_EXPORT int s_add_remove_error_warning_breakpoint(void *p, s_int *flag);
S_EXPORT void s_set_breakpoint_from_file(char **file, s_int *lines, s_int *n);
S_EXPORT void s_set_breakpoint_from_text(char **text, s_int *lines, s_int *n);
S_EXPORT void *s_add_breakpoint(char **fname, char **outer, s_int *address, s_int *n);
S_EXPORT void s_remove_breakpoint(char **fname, s_int *address, s_int *n);
S_EXPORT void s_clear_breakpoints(char **fname);
S_EXPORT s_object *s_get_current_address(s_object *frame, s_object *expr);
S_EXPORT char *s_get_outer_function(s_int *frame);
S_EXPORT void s_debug_wait_for(s_int *code);
S_EXPORT void s_debug_wait_while(s_int *code);

/* Calls from the rest of the engine. */
S_EXPORT void s_do_debug_pause(long frame, s_object *expr);
S_EXPORT void s_do_debug_error_warning_pause(s_object *expr, const char *error, s_evaluator *ev);
S_EXPORT void s_handle_check_breakpoint(long line, s_object *expr);

/* Evaluates an argument (an actual in the caller's frame f, or a default)
 * with s_is_evaluating_args raised; Eval calls it instead of Eval only while
 * s_eval_watch is set, so arguments cost nothing more otherwise. */
s_object *s_eval_argument(s_object *e, long f, s_evaluator *ev);

/* The command-line output handler. */
S_EXPORT void s_debug_command_line_output(long frame, long code, s_object *obj, s_object *expr);

#ifdef __cplusplus
}
#endif

#endif
