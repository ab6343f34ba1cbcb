/*
 * find_calls.h — the calls of a named function inside a function
 * definition, counted or collected.
 */
#ifndef VOREL_CORE_BUILTINS_FIND_CALLS_H
#define VOREL_CORE_BUILTINS_FIND_CALLS_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Arguments: a function definition, a function name, a collect flag and a
 * replacement flag.  Returns the count (an integer) or the list of calls. */
S_EXPORT s_object *S_find_calls(s_object *call, s_object *args, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
