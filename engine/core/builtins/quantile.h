/*
 * quantile.h — weighted quantiles and the weighted median of sorted data,
 * the join index of two keyed tables, and the conversion of an older
 * format's missing-value code to NA.
 */
#ifndef VOREL_CORE_BUILTINS_QUANTILE_H
#define VOREL_CORE_BUILTINS_QUANTILE_H

#include "core/memory/object.h"
#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Weighted quantiles of the sorted x at the increasing probs; w (summing
 * to 1) is replaced by tie-averaged weights.  rule: 1 NA, 2 the end value,
 * 3 linear extrapolation, outside the plotting positions. */
S_EXPORT void S_quantile(s_int *n, double *x, double *w, double *a, s_int *nprobs, double *probs,
                         s_int *rule, double *result);
/* Weighted median position(s) of sorted data; w becomes its running sums. */
S_EXPORT void S_medianW(s_int *n, double *w, s_int *how, s_int *where);
/* Pairs of positions joining two sorted integer key vectors. */
S_EXPORT s_object *S_join_index(s_object *X, s_object *Y, s_object *augmentX, s_object *augmentY);
/* Elements equal to the old missing code (decimal text) become NA. */
S_EXPORT void oldNA_newNA(void *data, s_int *count, char **mode, char **old_na);

#ifdef __cplusplus
}
#endif

#endif
