/*
 * mean_median.h — means (plain and trimmed) and medians, dropping missing
 * values, new vectors and the numeric and complex converters used as
 * coercion methods.
 */
#ifndef VOREL_CORE_BUILTINS_MEAN_MEDIAN_H
#define VOREL_CORE_BUILTINS_MEAN_MEDIAN_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* mean(x, trim, na.rm): one numeric value (complex for complex x). */
S_EXPORT s_object *S_mean(s_object *call, s_object *args, struct s_evaluator *ev);
/* median(x, na.rm): one numeric value (single for single x). */
S_EXPORT s_object *S_median(s_object *call, s_object *args, struct s_evaluator *ev);
/* x itself when it holds no missing value, else its data without them. */
S_EXPORT s_object *do_na_out(s_object *x, struct s_evaluator *ev);
/* A zero-filled vector: (length) of the operation index's mode, or
 * (mode name, length). */
S_EXPORT s_object *S_new_vector(s_object *call, s_object *args, struct s_evaluator *ev);
/* The object with its data converted, attributes kept. */
S_EXPORT s_object *as_numeric_integer(s_object *x);
S_EXPORT s_object *as_numeric_single(s_object *x);
S_EXPORT s_object *as_numeric_logical(s_object *x);
S_EXPORT s_object *as_complex_numeric(s_object *x);

#ifdef __cplusplus
}
#endif

#endif
