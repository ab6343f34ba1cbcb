/*
 * lmrobmm.h — MM regression: the S-estimate by genetic resampling and over
 * subsets of fixed size, the final M-step by reweighted least squares, and
 * the covariance matrices of the estimates.
 */
#ifndef VOREL_STATS_ROBUST_LMROBMM_H
#define VOREL_STATS_ROBUST_LMROBMM_H

#include "core/s_types.h"

/* Declares the building blocks of MM regression as free functions that take sizes, flags and data
   alike by pointer and leave their results in arrays owned by the caller. For the covariance,
   s_kffamm_ condenses the residuals into one factor through s_facsmm_. Then s_kiasmm_ forms a
   packed inverse from a triangular factor, and s_kfasmm_ carries that inverse back to the original
   columns, so these two run in that order on the same factor. The other route, s_ktasmm_, starts
   from the design matrix and chains s_mchlmm_, s_minvmm_ and s_mtt1mm_. Scratch arrays such as
   work must be sized by the caller. */
S_EXPORT void s_genemm_(double *x, double *y, f_int *n, f_int *np, f_int *npop, double *gpar,
                        f_int *nrand, f_int *nmar, f_int *its, f_int *mdx, double *obj,
                        f_int *iwork, f_int *nsub, f_int *ngiven, double *prob, f_int *intch,
                        double *tol, double *tau, f_int *maxis, double *smin, double *theta,
                        double *rs, double *sc, f_int *ip, double *sg, double *sf, double *thw,
                        double *yy, double *sh, double *xx, f_int *itw, f_int *ipsi, double *xk,
                        double *beta, double *bet0);
S_EXPORT void s_gen2mm_(double *x, double *y, f_int *it, f_int *ns, f_int *n, f_int *np,
                        f_int *mdx, double *xx, double *yy, double *thw, double *rs, double *smin,
                        double *sf, double *sg, double *sh, f_int *ip, double *sc, f_int *intch,
                        double *tol, double *tau, f_int *maxis, f_int *kind, f_int *ipsi,
                        double *xk, double *beta, double *bet0);
S_EXPORT void s_gmaxmm_(double *value, f_int *pos, f_int *n, double *v);

S_EXPORT void s_rwagmm_(double *x, double *y, double *theta, double *wgt, double *cov,
                        double *psp0, double *sigmai, f_int *n, f_int *np, f_int *mdx,
                        f_int *unused, f_int *ncov, double *tol, double *gam, double *tau,
                        f_int *itype, f_int *isigma, f_int *icnv, f_int *maxit, f_int *maxis,
                        f_int *nit, double *sigmaf, double *rs, double *delta, double *sc,
                        double *sf, double *sg, double *sh, f_int *ip, double *sw, double *sx,
                        f_int *ipsi, double *xk, double *beta, double *bet0);
S_EXPORT void s_resdmm_(double *x, double *y, double *theta, f_int *n, f_int *np, f_int *mdx,
                        double *rs);
S_EXPORT f_int s_icthmm_(f_int *np, f_int *ncov, double *delta, double *sigma, double *cov,
                         double *tol, f_int *icnv);
S_EXPORT void s_xsymm_(double *a, double *b, double *c, f_int *m, f_int *unused, double *result);

/* Leaves fh at 1 when n equals np or when the mean psi derivative is 1e-10 or less, so multiplying
   by it then changes nothing. */
S_EXPORT void s_kffamm_(double *rs, f_int *n, f_int *np, double *sigma, double *fh, f_int *ipsi,
                        double *xk);
/* A kappa of 0 signals that the mean derivative did not exceed thr; s2 is then a bare sum of
   squares and must not be read as a variance. */
S_EXPORT void s_facsmm_(double *rs, f_int *n, f_int *np, double *sigma, double *thr,
                        double *kappa, double *s2, f_int *ipsi, double *xk);
/* The triangle in a is overwritten during the work but put back before return; its diagonal must
   be free of zeros. */
S_EXPORT void s_kiasmm_(double *a, f_int *k, f_int *np, f_int *mdx, f_int *ncov, double *fu,
                        double *fb, double *cov);
/* Expects cov to span all np columns, not just the first k, because the transformations mix both
   groups. */
S_EXPORT void s_kfasmm_(double *a, double *cov, f_int *k, f_int *np, f_int *mdx, f_int *ncov,
                        double *fu, double *work, double *sg, f_int *ip);
S_EXPORT void s_ktasmm_(double *x, f_int *n, f_int *np, f_int *mdx, f_int *ncov, double *tau,
                        double *fu, double *work, double *cov);
/* On failure the columns before info are already factored, so the input matrix is lost. */
S_EXPORT void s_mchlmm_(double *a, f_int *p, f_int *len, f_int *info);
/* A flag of 1 leaves the array half converted, with the diagonals before the failing one already
   inverted. */
S_EXPORT void s_minvmm_(double *a, f_int *p, f_int *len, double *tau, f_int *flag);
S_EXPORT void s_mtt1mm_(double *t, double *r, f_int *p, f_int *len);
S_EXPORT void s_vsvmm_(f_int *lp, f_int *l1, f_int *m, double *u, f_int *iue, double *up,
                       double *s, f_int *len, double *work);
/* i and j may come in either order. */
S_EXPORT void s_exchmm_(double *s, f_int *p, f_int *len, f_int *i, f_int *j);
S_EXPORT void s_scalmm_(double *v, double *f, f_int *n, f_int *inc, f_int *unused);
S_EXPORT void s_dotpmm_(double *a, double *b, f_int *n, f_int *inca, f_int *incb, f_int *u1,
                        f_int *u2, double *result);

S_EXPORT void s_hsesmm_(double *x, double *y, f_int *n, f_int *np, f_int *nq, f_int *mdx,
                        f_int *u7, f_int *u8, f_int *iopt, f_int *intch, f_int *nrep,
                        double *sigmin, double *tol, double *tau, f_int *maxis, f_int *iseed,
                        f_int *ierr, double *smin, double *theta, double *rs, f_int *it,
                        double *work, f_int *iwork, f_int *ipsi, double *xk, double *beta,
                        double *bet0);
S_EXPORT void s_hse2mm_(double *x, double *y, f_int *n, f_int *np, f_int *nq, f_int *mdx,
                        f_int *iopt, f_int *intch, f_int *nrep, double *sigmin, double *tol,
                        double *tau, f_int *maxis, f_int *iseed, f_int *ierr, double *smin,
                        double *theta, double *rs, f_int *it, double *xx, double *yy,
                        double *thw, double *sf, double *sg, double *sh, double *sc, f_int *ip,
                        f_int *itw, f_int *ipsi, double *xk, double *beta, double *bet0);
S_EXPORT void s_rndmm_(f_int *iseed, double *u);
S_EXPORT void s_ncommm_(f_int *n, f_int *k, f_int *ind);

#endif
