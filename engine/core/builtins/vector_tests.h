/*
 * vector_tests.h — mode conversion and the tests of mode and data type
 * behind as.vector, is.vector and is.atomic / is.language / is.recursive,
 * the list view of an object and taking an object out of the local data.
 */
#ifndef VOREL_CORE_BUILTINS_VECTOR_TESTS_H
#define VOREL_CORE_BUILTINS_VECTOR_TESTS_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* x, and optionally a mode name (else the operation index is the mode). */
S_EXPORT s_object *As_vector(s_object *call, s_object *args, struct s_evaluator *ev);
S_EXPORT s_object *s_old_coerce(s_object *x, long mode, struct s_evaluator *ev);
S_EXPORT s_object *Is_vector(s_object *call, s_object *args, struct s_evaluator *ev);
/* Operation index 0 atomic, 1 language, 2 recursive. */
S_EXPORT s_object *S_dtype(s_object *call, s_object *args, struct s_evaluator *ev);
/* Any object viewed as a list (components of a slotted class named after its slots). */
S_EXPORT s_object *ASlist(s_object *x);
/* The object named by the (unevaluated) argument, removed from the local data. */
S_EXPORT s_object *S_unprotect(s_object *call, s_object *args, struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
