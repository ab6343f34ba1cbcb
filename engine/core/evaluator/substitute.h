/*
 * substitute.h — services over expressions and calls: substitution, the
 * quick call of closures whose body is a single .Internal, the no-quick
 * list, internal-symbol objects, and the name and call of the function
 * running in a frame.
 */
#ifndef VOREL_CORE_EVALUATOR_SUBSTITUTE_H
#define VOREL_CORE_EVALUATOR_SUBSTITUTE_H

#include "core/evaluator/evaluator.h"
#include "core/memory/names.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *substitute(s_object *expr, s_object *list, s_name **guard, s_object *extra,
                              long frame, s_name_table *table, s_evaluator *ev);
S_EXPORT s_object *sub_call(s_object *call, s_object *list, s_name **guard, s_object *extra,
                            long frame, s_name_table *table, s_evaluator *ev);
S_EXPORT s_object *replace_dots(s_object *call, long *position, s_object *dots, s_evaluator *ev);
S_EXPORT s_object *S_substitute(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_c_inline_frame(s_object *expr, s_object *frame);
S_EXPORT s_object *s_internal_symbol(s_object *obj, long type, s_evaluator *ev);
S_EXPORT const char *cur_fun_name(long frame, int deparse, s_evaluator *ev);
S_EXPORT const char *cur_fun_deparse(long frame, s_evaluator *ev);
S_EXPORT s_object *cur_call(long frame, s_evaluator *ev);
S_EXPORT s_object *parent_data(long generations, s_evaluator *ev);
S_EXPORT s_object *quick_call(s_object *call, s_object *function, s_object *internal,
                              const char *name, s_evaluator *ev);
#ifdef __cplusplus
/* quick_call for a call of the name nm (nm->text the name). */
s_object *quick_call_of(s_object *call, s_object *function, s_object *internal, s_name *nm, s_evaluator *ev);
/* quick_call_of for a function a frame's slot holds (found there by the
 * look-up): the facts kept for functions held past the frames are not
 * looked for, the checks are made. */
s_object *quick_call_in_frame(s_object *call, s_object *function, s_object *internal, s_name *nm,
                              s_evaluator *ev);
/* x op y of the library's quick operators evaluated in frame cur as Eval
 * would, or null for Eval to take. */
s_object *direct_operator_value(s_object *e, long cur, s_evaluator *ev);
#endif
S_EXPORT void s_set_noquick(char **name, s_int *value, s_evaluator *ev);
/* Counts the changes made to the no-quick list since start-up. */
extern long no_quick_changes;
S_EXPORT void quick_close(s_evaluator *ev);
S_EXPORT long found_in(s_object *container, s_object *obj, int first_only);
S_EXPORT void rest_err_opt(s_evaluator *ev);
S_EXPORT s_object *S_do_options_expression(const char *name, s_evaluator *ev);

/* The class of internal-symbol objects. */
/* (hidden: read directly on the evaluator's hot paths; nothing outside
 * the engine library reads it) */
extern __attribute__((visibility("hidden"))) struct s_class *s_internal_symbol_class;

#ifdef __cplusplus
}

/* Runs the method of an internal routine when an argument's class is
 * virtual without prototype; null when none applies. */
s_object *internal_method_dispatch(s_object *call, s_object *args, void *routine,
                                   s_object *function, const char *name, s_evaluator *ev);
#endif

#endif
