/*
 * resample.h — resampling estimators: least trimmed squares by genetic
 * search, least median of squares over elemental subsets, and the minimum
 * volume ellipsoid by genetic search.
 */
#ifndef VOREL_STATS_ROBUST_RESAMPLE_H
#define VOREL_STATS_ROBUST_RESAMPLE_H

#include "core/s_types.h"

/* Declares estimators that fit many small subsets of the data and keep those with the best
   objective. In the ellipsoid search, mvegen_ holds a population of subsets, one per column of
   1-based observation numbers, and has gtobjmve_ score each one, lower being better. Work arrays
   come from the caller and are overwritten from one candidate to the next. */
S_EXPORT double gtobjlts_(double *x, double *y, f_int *it, f_int *ns, double *q, f_int *n,
                          f_int *np, f_int *h, double *xs, double *ys, f_int *mdx, f_int *jpvt,
                          double *qraux, double *qty, double *coef, double *r2, double *qrwork,
                          f_int *u14, f_int *u25);
S_EXPORT void ltsreg_(double *x, double *y, f_int *n, f_int *np, f_int *npop, double *gpar,
                      f_int *nrand, f_int *nmar, f_int *its, f_int *mdx, double *obj, f_int *nsub,
                      f_int *ngiven, f_int *u14, f_int *itw, double *r2, double *prob,
                      double *xs, double *qty, f_int *jpvt, double *qraux, double *ys,
                      double *coef, double *qrwork, f_int *u25, f_int *iwork, f_int *h);
S_EXPORT void dqrlsg_(double *x, f_int *ld, f_int *n, f_int *p, f_int *jpvt, double *qraux,
                      double *y, double *coef, double *rsd, double *qty, double *tol,
                      double *work, f_int *rank);

S_EXPORT void sublms_(f_int *ny, f_int *np, f_int *n, f_int *iint, f_int *ldc, double *tol,
                      double *x, double *y, double *cen, double *scl, f_int *iwt, char *meth,
                      f_int *h, f_int *nsamp, double *coef, f_int *ibest, double *res,
                      double *rmax, double *rsq, f_int *iflag, f_int *nsing, f_int *ntry,
                      double *a, double *b, double *cf, f_int *ind, double *t, double *u,
                      f_int *jpvt, double *qraux, double *qrwork, double *sraw, double *slms,
                      double *f, f_charlen methlen);
S_EXPORT void ranpn_(f_int *n, f_int *np, f_int *ind, f_int *unused, f_int *seed, f_int *counter,
                     f_int *limit);
S_EXPORT void rangs_(double *a, f_int *n);
S_EXPORT double pull_(double *target, double *source, f_int *n, f_int *k);
S_EXPORT void lmsloc_(double *a, f_int *m, f_int *h, double *loc, double *scale, double *tol,
                      double *work, double *f);

/* xt holds one observation per column, p values each. Sweeping cinv in place yields the inverse
   while its pivots multiply up to the determinant; a pivot below tol returns singval at once,
   before dist is filled. With p = 2, q = 3 and determinant 4 the score is 9 * 4 = 36. */
S_EXPORT double gtobjmve_(double *xt, f_int *subset, f_int *m, f_int *n, f_int *p, f_int *quan,
                          double *singval, double *cov, double *mean, double *cinv, double *tol,
                          double *xwork, double *dist, double *sdata);
/* The first nstart columns of pop and their sizes must be set on entry; they are scored but not
   counted in neval. An immigrant replaces the worst member, a birth the worse of its two parents
   (the first on a tie), and only with a strictly lower objective. The population is left unsorted,
   so the best member is found by searching obj. */
S_EXPORT void mvegen_(double *xt, f_int *n, f_int *p, f_int *npop, double *pbirth, f_int *nimm,
                      f_int *nbirth, f_int *pop, f_int *maxsub, double *obj, f_int *size,
                      f_int *nstart, f_int *isub, double *cumprob, f_int *quan, double *cov,
                      double *mean, double *cinv, double *tol, double *xwork, double *dist,
                      double *sdata, f_int *bwork, f_int *neval, f_int *nsing);

#endif
