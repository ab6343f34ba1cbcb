/*
 * call_s.h — calling an S function from compiled code with plain data.
 */
#ifndef VOREL_CORE_INTERFACE_CALL_S_H
#define VOREL_CORE_INTERFACE_CALL_S_H

#include "core/s_types.h"

struct s_object;
struct s_evaluator;

S_EXPORT s_object *call_S(s_object *function, s_int nargs, void **data, char **modes, s_int *lengths,
                          char **names, s_int nres, void **results);
S_EXPORT void cleanup_call_S(s_object *value);

/* How call_S evaluates the call object it builds: the evaluator's eval
 * unless replaced (tests replace it while the evaluator is absent). */
typedef s_object *(*call_S_evaluator)(s_object *call, s_evaluator *ev);
call_S_evaluator call_S_set_evaluator(call_S_evaluator f);

#endif
