/*
 * numeric_util.h — log(1 + x) and exp(x) - 1, which.min and which.max, and
 * small numeric helpers reached by name.
 */
#ifndef VOREL_CORE_BUILTINS_NUMERIC_UTIL_H
#define VOREL_CORE_BUILTINS_NUMERIC_UTIL_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT double S_log1p(double x);
S_EXPORT double S_expm1(double x);
S_EXPORT s_int S_imin2(s_int a, s_int b);
S_EXPORT s_int S_imax2(s_int a, s_int b);
/* a when a < b (a > b), else b: a NaN on either side gives b. */
S_EXPORT double S_fmin2(double a, double b);
S_EXPORT double S_fmax2(double a, double b);
/* which.min (any index but 138) and which.max (index 138). */
S_EXPORT s_object *S_which_minmax(s_object *call, s_object *arglist);
/* The descriptors of the current evaluator's standard streams. */
S_EXPORT void S_get_std_filenos(s_int *descriptors);
/* Per string: *empty_value when empty, 1 when only blanks and tabs, else 0. */
S_EXPORT void S_white_strings(char **strings, s_int *count, s_int *empty_value, s_int *result);

#ifdef __cplusplus
}
#endif

#endif
