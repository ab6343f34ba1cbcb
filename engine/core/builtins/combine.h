/*
 * combine.h — building lists and calls (S_list) and combining values into
 * one vector (S_unlist behind c and unlist), with the large-data reroute.
 *
 * S_list indices: 0 a "named" object, 1 a list, 2 a call.  S_unlist
 * indices: 1 c (values, then the recursive flag), 2 unlist (object,
 * recursive, use.names), 3 one level of a list's components without names.
 */
#ifndef VOREL_CORE_BUILTINS_COMBINE_H
#define VOREL_CORE_BUILTINS_COMBINE_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *S_list(s_object *call, s_object *arglist, struct s_evaluator *ev);
S_EXPORT s_object *S_unlist(s_object *call, s_object *arglist, struct s_evaluator *ev);
/* Combines the components of x; names are the tags of x's components (or null). */
S_EXPORT s_object *combine(s_object *x, int recursive, s_object *names, struct s_evaluator *ev);
/* Writes the decimal digits of n >= 0 and a terminating zero byte. */
S_EXPORT void i_to_a(char *buffer, long n);
/* The names of x, or a character vector of empty strings of x's length. */
S_EXPORT s_object *get_names_but_not_null(s_object *x, struct s_evaluator *ev);
S_EXPORT s_object *BDL_check_arglist_for_bdObject(const char *routine, s_object *arglist,
                                                  long skip, struct s_evaluator *ev);
S_EXPORT int BDL_contains_bdObject(s_object *x, long skip, int recursive, struct s_evaluator *ev);
S_EXPORT void S_set_check_arglist_for_bdObject_enabled(s_int *value);

#ifdef __cplusplus
}
#endif

#endif
