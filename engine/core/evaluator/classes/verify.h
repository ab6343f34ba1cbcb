/*
 * verify.h — checking objects against their classes (slot counts, slot
 * classes, validity functions), bringing old forms up to date, and making
 * valid array and matrix objects.
 */
#ifndef VOREL_CORE_EVALUATOR_CLASSES_VERIFY_H
#define VOREL_CORE_EVALUATOR_CLASSES_VERIFY_H

#include "core/evaluator/classes/class.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Null when x is valid (or verification is off), else the message; without
 * `message` a failure is an error. */
S_EXPORT const char *verify_object(s_object *x, const char **message);
S_EXPORT void verify_object_or_unclass(s_object *x, int level);
S_EXPORT const char *do_class_verify(s_object *x, const char *prefix, struct s_evaluator *ev);
S_EXPORT const char *do_verify(s_object *x, const char *prefix, int fix, struct s_evaluator *ev);
S_EXPORT s_object *S_c_validObject(s_object *x, s_object *test_only);
S_EXPORT s_object *comment_out(s_object *x);
S_EXPORT s_class *make_valid_array(s_object *x, int change, s_object *dim, s_object *dimnames,
                                   struct s_evaluator *ev);
S_EXPORT void array_set_length(s_object *data, long n, struct s_evaluator *ev);
S_EXPORT void make_valid_ts(s_object *x);
S_EXPORT void make_valid_category(s_object *x);

#ifdef __cplusplus
}
#endif

#endif
