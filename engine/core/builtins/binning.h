/*
 * binning.h — placing values among sorted breaks, counting and summing by
 * integer codes, building raw vectors from text, and changing case.
 */
#ifndef VOREL_CORE_BUILTINS_BINNING_H
#define VOREL_CORE_BUILTINS_BINNING_H

#include "core/memory/object.h"
#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* By-reference routines (results written into the arguments). */
S_EXPORT void binning(double *x, s_int *n, double *breaks, s_int *nbreaks);
S_EXPORT void S_binning3(double *x, s_int *n, double *breaks, s_int *nbreaks,
                         s_int *include_extreme, s_int *left_closed);
S_EXPORT void tabulate(s_int *counts, s_int *codes, s_int *n);
S_EXPORT void S_tabulate(s_int *n, s_int *codes, s_int *counts);
S_EXPORT void S_tabulate_weights(s_int *n, s_int *codes, double *weights, double *sums);
S_EXPORT void S_tabulate_sum(double *x, s_int *na_rm, s_int *n, s_int *groups, s_int *ngroups,
                             double *sums, s_int *counts);
/* The binning position of one value, by bisection. */
S_EXPORT double binary_search(const double *breaks, long nbreaks, double x);

/* Object routines. */
S_EXPORT s_object *s_tabulate(s_object *codes, s_object *nbins);
S_EXPORT s_object *s_to_raw(s_object *strings, s_object *code);
S_EXPORT s_object *s_case_convert(s_object *strings, s_object *code);

#ifdef __cplusplus
}
#endif

#endif
