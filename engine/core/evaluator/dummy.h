/*
 * dummy.h — S_dummy, the internal routine behind the language functions
 * that need the evaluator's own records: missing, nargs, on.exit, Recall,
 * substitute, eval with a local, &&, ||, restart, stop, warning and the
 * frame utilities.  The operation is the absolute value of _sys_index.
 */
#ifndef VOREL_CORE_EVALUATOR_DUMMY_H
#define VOREL_CORE_EVALUATOR_DUMMY_H

#include "core/evaluator/evaluator.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT s_object *S_dummy(s_object *call, s_object *args, s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
