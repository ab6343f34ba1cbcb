/*
 * fastmcd.h — the minimum covariance determinant estimator by the FAST-MCD
 * scheme: the entry points, and the small kernels (private generator and
 * draws, sorting and selection, moments, distances, counts, the exact
 * univariate estimator, the solution lists) that its stages share.
 */
#ifndef VOREL_STATS_ROBUST_FASTMCD_H
#define VOREL_STATS_ROBUST_FASTMCD_H

#include "core/s_types.h"

S_EXPORT float tovanuniran_(f_int *seed);
S_EXPORT void tovanrangen_(f_int *n, f_int *k, f_int *idx, f_int *seed);
S_EXPORT void tovanrdraw_(f_int *a, f_int *n, f_int *seed, f_int *total, f_int *sizes,
                          f_int *groups, f_int *kmax);
S_EXPORT void prdraw_(f_int *a, f_int *k, f_int *seed, f_int *n);
S_EXPORT void tovanshsort_(double *a, f_int *n);
S_EXPORT void tovanishsort_(f_int *a, f_int *n);
S_EXPORT double tovanfindq_(double *a, f_int *n, f_int *k, f_int *index);
S_EXPORT void tovanadmit_(double *rec, f_int *p, f_int *ld, double *m);
S_EXPORT void tovancovar_(f_int *count, f_int *p, f_int *ld, double *m, double *cov, double *mean,
                          double *sd);
S_EXPORT void tovancorrel_(f_int *p, double *cov, double *corr, double *sd);
S_EXPORT double tovanmahad_(double *rec, f_int *p, double *mean, double *inv);
S_EXPORT void tovandis_(double *x, double *a, double *d, f_int *ld, f_int *nv, f_int *nn,
                        f_int *p, double *mean);
S_EXPORT void tovancovmult_(double *a, f_int *n, f_int *p, double *f);
S_EXPORT void transfo_(double *cov, double *mean, double *x, double *med, double *mad, f_int *p,
                       f_int *n);
S_EXPORT f_int tovanncomb_(f_int *k, f_int *n);
S_EXPORT f_int tovanodd_(f_int *n);
S_EXPORT f_int tovannbreak_(f_int *h, f_int *n, f_int *p);
S_EXPORT void tovanmcduni_(double *y, f_int *n, f_int *h, double *loc, double *scale,
                           double *sums, double *sq, double *factor, f_int *len);
S_EXPORT void tovanexact_(f_int *count, f_int *n, double *dist, double *a, f_int *u5, f_int *u6,
                          f_int *p, double *m, double *rec, double *x, f_int *nmax, double *cov,
                          double *mean, double *sd, f_int *u15, f_int *wt);
S_EXPORT void tovanstore1_(f_int *p, double *c1stock, double *m1stock, f_int *u4, f_int *u5,
                           f_int *u6, double *cov, double *mean, f_int *trial, f_int *ld,
                           f_int *g, double *mcdndex, f_int *count);
S_EXPORT void tovanstore2_(f_int *p, double *cstock, double *mstock, f_int *u4, f_int *u5,
                           f_int *u6, double *cov, double *mean, f_int *trial, double *mcdndex,
                           f_int *count);

S_EXPORT void tovanfastmcd_(double *x, f_int *n, f_int *p, f_int *h, f_int *ntrial,
                            double *mcdcov, double *center, f_int *best, double *det, f_int *wt,
                            f_int *code, double *plane, f_int *count, double *adjcov,
                            f_int *nmax, f_int *sorted, f_int *isub1, f_int *isub2,
                            double *dclass, double *dwork, double *work1, double *work2,
                            double *work3);
S_EXPORT void S_fastmcd(double *x, f_int *n, f_int *p, f_int *h, f_int *ntrial, double *mcdcov,
                        double *center, f_int *best, double *det, f_int *wt, f_int *code,
                        double *plane, f_int *count, double *adjcov, f_int *nmax);

#endif

#ifdef __cplusplus
/* The plan the last call of tovanfastmcd_ made for its first stage: trials
 * per group, whether every (p+1)-subset was enumerated, the number of groups
 * and their sizes (five entries), the final stage's concentration steps. */
void fastmcd_last_plan(f_int *nrep, f_int *all, f_int *ngroup, f_int *mini, f_int *kstep);
/* The constant tables: 0.975 quantile and median of chi-square with p
 * degrees of freedom, and the univariate consistency factor number k. */
double fastmcd_chi2(f_int p);
double fastmcd_chimed(f_int p);
double fastmcd_faclts(f_int k);
#endif
