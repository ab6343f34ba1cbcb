/*
 * match.h — argument matching: binding the actual arguments of a call to
 * the formals of a closure in the frame opened for it, the expansion of
 * "..." in calls, the dot names and the calls of NextMethod.
 */
#ifndef VOREL_CORE_EVALUATOR_MATCH_H
#define VOREL_CORE_EVALUATOR_MATCH_H

#include "core/evaluator/evaluator.h"
#include "core/memory/names.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT void fun_args(s_object *function, s_object *call, int keep_names, s_name_table *table,
                       s_evaluator *ev);
S_EXPORT s_object *quick_match(s_object *function, s_object *call, s_evaluator *ev);
S_EXPORT s_object *initial_list(long count, s_object *fill, s_evaluator *ev);
S_EXPORT s_object *make_ready_to_set(s_object *value, s_evaluator *ev);
S_EXPORT s_object *cons_value(s_object *expr);
S_EXPORT s_object *cons_object(const char *text);
S_EXPORT s_object *expand_dots(s_object *call, s_evaluator *ev);
S_EXPORT void init_dots(s_evaluator *ev);
S_EXPORT s_object *make_next_call(s_object *method, s_object *call, s_name_table *table,
                                  const char *fname, s_evaluator *ev);
S_EXPORT s_object *S_amatch(s_object *call, s_object *args, s_evaluator *ev);

/* The built-in constants that constant names stand for. */
extern s_object *blt_in_TRUE, *blt_in_FALSE, *blt_in_NA, *blt_in_NaN, *blt_in_Inf;
/* The permanent name objects of "..1" to "..16". */
extern s_object *dot_ptrs[16];

#ifdef __cplusplus
}
#endif

#endif
