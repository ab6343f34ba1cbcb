/*
 * fishexact.h — Fisher's exact test for r x c tables by the network
 * algorithm of Mehta and Patel (fishexact.cpp) and the path-length bounds
 * it needs (fexbounds.cpp).  Fortran calling convention throughout.
 *
 * The log-factorial table is shared: fishexact rebuilds it on every call
 * (for totals up to at least 200, more when the table is larger), and the
 * bound routines read it.
 */
#ifndef VOREL_STATS_DISTRIBUTIONS_FISHEXACT_H
#define VOREL_STATS_DISTRIBUTIONS_FISHEXACT_H

#include "core/s_types.h"

S_EXPORT void dfishexact_(f_int *table, f_int *nrow, f_int *ncol, double *pre, f_int *M,
                          f_int *ldkey, f_int *ldstp, f_int *hybrid, f_int *key, f_int *ipoin,
                          f_int *link, f_int *ifrq, double *stp, f_int *ierr);
S_EXPORT void dfexsort_(f_int *src, f_int *dst, f_int *n, f_int *nz);
S_EXPORT void dfexgenr_(f_int *x, f_int *rho, f_int *n, f_int *q, f_int *first, f_int *done,
                        double *s);
S_EXPORT void dfexhybrid_(f_int *rho, f_int *c, f_int *q, f_int *m, f_int *N, double *delta,
                          double *prob, f_int *flag);

S_EXPORT void dfexminil_(f_int *a, f_int *b, f_int *na, f_int *nb, f_int *T, double *val);
S_EXPORT void dfexmini_(f_int *a, f_int *b, f_int *na, f_int *nb, f_int *T, double *val);
S_EXPORT void dfexmaxi_(f_int *a, f_int *b, f_int *na, f_int *nb, double *val);
S_EXPORT void dfexminmal_(f_int *a, f_int *b, f_int *na, f_int *nb, double *v, f_int *ok);
S_EXPORT void dfexchange_(f_int *a, f_int *b, f_int *na, f_int *nb);
S_EXPORT void dfexlastr_(f_int *A, f_int *b, f_int *na, f_int *nb, f_int *e, f_int *T);
S_EXPORT void dfexllastr_(f_int *A, f_int *b, f_int *na, f_int *nb, f_int *T, f_int *lo, f_int *hi,
                          f_int *cand);
S_EXPORT void dfexreduce_(f_int *M, f_int *i, f_int *n, f_int *l);
S_EXPORT void dfexrevise_(f_int *M, f_int *v, f_int *i, f_int *n, f_int *l);

#ifdef __cplusplus
namespace vdist {
/* log i! and log i from the shared table; out-of-range indices are an
 * internal error, never a read outside the table. */
double fex_lfact(long i);
double fex_log(long i);
/* Makes the table cover totals up to n (at least 200). */
void fex_build_table(long n);
}  // namespace vdist
#endif

#endif
