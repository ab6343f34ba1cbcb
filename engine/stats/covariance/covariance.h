/*
 * covariance.h — centred cross-products under the missing-value codes (with
 * and without observation weights), trimmed means, variances and
 * correlations, and Mahalanobis distances of data rows.
 *
 * Every routine takes its arguments by reference; integers are 64-bit.  The
 * cross-product routines fail through Recover; the trimmed routines print
 * one "Error: ..." line on the error unit and abort with zzabt_.
 */
#ifndef VOREL_STATS_COVARIANCE_COVARIANCE_H
#define VOREL_STATS_COVARIANCE_COVARIANCE_H

#include "core/s_types.h"

/* ---- cor.cpp ---- */
S_EXPORT void S_Var1_NA(s_int *n, s_int *p, double *x, s_int *nacode, s_int *counts,
                        s_int *pcounts, double *result);
/* Both matrices are overwritten: each is centred and, when n > 0, its leading elements then
   receive column sums. A nonzero nacode is reset to 0 when nothing is missing; pcounts is filled
   only under code 3. */
S_EXPORT void S_Var2_NA(s_int *n, s_int *px, double *x, s_int *py, double *y, s_int *nacode,
                        s_int *xcounts, s_int *ycounts, s_int *pcounts, double *result);
/* With *weighted equal to 0, w and pweights are neither checked nor used. */
S_EXPORT void S_Var1_NA_weights(s_int *n, s_int *p, double *x, s_int *weighted, double *w,
                                s_int *nacode, s_int *counts, s_int *pcounts, double *pweights,
                                double *result);
/* The arithmetic relies on weights summing to 1: four rows of weight 0.25 with one missing give a
   pair weight of 0.75. */
S_EXPORT void S_Var2_NA_weights(s_int *n, s_int *px, double *x, s_int *py, double *y,
                                s_int *weighted, double *w, s_int *nacode, s_int *xcounts,
                                s_int *ycounts, s_int *pcounts, double *pweights, double *result);
S_EXPORT void S_SweepMeans(s_int *n, s_int *p, double *x);
/* Missing entries become 0 after centring, so they add nothing to cross-products: 1, NaN, 3 has
   count 2 and mean 2, and becomes -1, 0, 1. */
S_EXPORT void S_SweepMeans_NA(s_int *n, s_int *p, double *x, s_int *counts);
S_EXPORT void S_SweepMeans_weights(s_int *n, s_int *p, double *x, double *w);
S_EXPORT void S_SweepMeans_NA_weights(s_int *n, s_int *p, double *x, double *w, s_int *counts);
/* Call this before a sweep that zeroes missing entries, or they will be counted as present. */
S_EXPORT void S_PairwiseNotmissing1_NA(s_int *n, s_int *p, double *x, s_int *counts,
                                       s_int *pcounts);
S_EXPORT void S_PairwiseNotmissing2_NA(s_int *n, s_int *px, double *x, s_int *py, double *y,
                                       s_int *xcounts, s_int *ycounts, s_int *pcounts);
S_EXPORT void S_PairwiseNotmissing1_NA_weights(s_int *n, s_int *p, double *x, double *w,
                                               s_int *counts, s_int *pcounts, double *pweights);
S_EXPORT void S_PairwiseNotmissing2_NA_weights(s_int *n, s_int *px, double *x, s_int *py,
                                               double *y, double *w, s_int *xcounts,
                                               s_int *ycounts, s_int *pcounts, double *pweights);
/* Columns are not centred here, and the sums are not blocked. */
S_EXPORT void S_cov_inner_prod(double *x, s_int *n, s_int *p, double *result);
S_EXPORT double dot_prod_simp(double *a, double *b, long n);

/* ---- mahala.cpp ---- */
S_EXPORT void mahala_(double *xmat, double *centre, double *icov, f_int *n, f_int *p,
                      f_int *skip, double *dev, double *dist);

/* ---- dcorssd.cpp ---- */
S_EXPORT double dtrmean_(double *x, f_int *n, double *alpha);
/* Needs x already partially sorted at the trim positions. For n = 10 and alpha = 0.1, it sums
   squares over positions 2 to 9 and divides by 7, then by the consistency factor. */
S_EXPORT double dtrvar_(double *x, f_int *n, double *alpha);
S_EXPORT double dcorssd_(double *x, double *y, f_int *n, double *alpha, double *work);
/* The diagonal is set to 1 without computing anything. */
S_EXPORT void dcormts1_(double *x, f_int *n, f_int *p, double *alpha, double *r, double *work);
S_EXPORT void dcormts2_(double *x, f_int *n, f_int *px, double *y, f_int *py, double *alpha,
                        double *r, double *work);
/* Continuing with the smaller part keeps the stack depth logarithmic in n, within its 64 entries. */
S_EXPORT void dpsort_(double *a, f_int *n, f_int *ind, f_int *ni);

#endif
