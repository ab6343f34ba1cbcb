/*
 * profile.h — the function and allocation profiler.
 *
 * While profiling is on, Eval reports every expression and the allocators
 * report every vector and heap allocation to two replaceable handlers.  The
 * built-in handlers write an indented call tree of function names and one
 * line per allocation to the profile output (the evaluator's standard output
 * unless a file is chosen).  A front end installs its own handlers by
 * pointer or by routine name.
 */
#ifndef VOREL_CORE_EVALUATOR_DEBUG_PROFILE_H
#define VOREL_CORE_EVALUATOR_DEBUG_PROFILE_H

#include "core/evaluator/evaluator.h"

#ifndef S_EXPORT_VAR
#define S_EXPORT_VAR extern __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*s_profile_function_handler)(long frames, const char *name, s_object *expr);
typedef void (*s_profile_allocation_handler)(long frames, long size, long mode);

/* 1 while profiling is on. */
S_EXPORT_VAR int s_do_profiling_work;
/* Non-zero while Eval must report expressions (the profiler or the source
 * debugger is on); the one word Eval tests, so that it costs a single load
 * when both are off (hidden: read directly; nothing outside the engine
 * library reads it). */
extern __attribute__((visibility("hidden"))) int s_eval_watch;

S_EXPORT void s_set_profile_mode(void);
S_EXPORT void s_reset_profile_mode(void);
S_EXPORT int s_set_profile_function_handler_by_ptr(s_profile_function_handler fn);
S_EXPORT int s_set_profile_allocation_handler_by_ptr(s_profile_allocation_handler fn);
S_EXPORT int s_set_profile_function_handler_by_name(char **name);
S_EXPORT int s_set_profile_allocation_handler_by_name(char **name);
S_EXPORT int s_set_profile_function_handler_command_line(void);
S_EXPORT int s_set_profile_allocation_handler_command_line(void);
S_EXPORT void s_set_profile_output(char **name);
S_EXPORT void s_reset_profile_output(void);
S_EXPORT void s_set_last_profiled_function(void *p);
S_EXPORT void *s_get_last_profiled_function(void);
S_EXPORT void s_do_profiling_work_for_functions(s_object *expr);
S_EXPORT void s_do_profiling_work_for_allocations(long size, long mode);
S_EXPORT void s_handle_function_profiling(long count, const char *name, s_object *expr);
S_EXPORT void s_handle_allocation_profiling(long frames, long size, long mode);

/* The frames compiled evaluation would have opened: a report of the call
 * stack whose function names are names[0..count), given to the built-in
 * call tree.  Compiled evaluation runs closures without frames or Eval and
 * stays on while profiling only when the built-in function handler is in
 * use (any other handler sees every expression, so it is kept off then). */
void s_profile_frames(long count, const char *const *names);

/* Recomputes s_eval_watch after the profiler or debugger switched. */
void s_eval_watch_refresh(void);
/* What Eval calls while s_eval_watch is set. */
void s_eval_watch_report(s_object *e, s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
