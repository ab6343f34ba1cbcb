/*
 * classic2.h — the second group of classic statistical routines reached by
 * name through .Fortran: robust locally weighted smoothing, resistant
 * smoothers of a sequence, the resistant two-way fit, the biweight line,
 * kernel densities on a grid, nearest subset sums, least absolute deviation
 * regression and log-linear models by iterative proportional fitting.
 *
 * Arguments are by reference; counts and flags are 64-bit words (f_int).
 * Failures write one "Error: ..." line on the error unit and abort the call
 * through vclassic::fail (classic.h).
 */
#ifndef VOREL_STATS_CLASSIC_CLASSIC2_H
#define VOREL_STATS_CLASSIC_CLASSIC2_H

#include "core/s_types.h"

/* ---- robust locally weighted smoothing (lowess.cpp) ---- */
S_EXPORT void lowess8_(double *x, double *y, f_int *n, double *f, f_int *nsteps, double *delta,
                       double *ys, double *rw, double *res);

/* ---- resistant smoothers of a sequence (smooth43.cpp) ---- */
typedef void (*smooth8_fn)(double *x, double *y, f_int *n);
/* The shape is that of smooth8_fn, so a pointer to this routine can be handed to twice8_ without a
   cast. Changing a parameter type here would break such a use at compile time. */
S_EXPORT void x43s2h8_(double *x, double *y, f_int *n);
S_EXPORT void x43tw8_(double *x, double *y, f_int *n);
/* The smoother s is itself the function pointer, not the address of a variable holding one, unlike
   the data arguments around it. It is handed x, y and n by address, so a smoother that needs
   further arguments has to be wrapped first. */
S_EXPORT void twice8_(double *x, double *y, f_int *n, smooth8_fn s);
S_EXPORT void x48_(double *x, double *y, f_int *n);
/* The types also match smooth8_fn, although the second array is called w here and not y. The
   compiler would therefore accept this routine as the s of twice8_; whether the second array holds
   the result has to be checked by hand. */
S_EXPORT void x3r8_(double *y, double *w, f_int *n);
S_EXPORT void splitr8_(double *y, double *w, double *p, f_int *q, f_int *n);
/* Takes the arguments of splitr8_ in the same order but without w, so a caller of this form has no
   such array to provide. */
S_EXPORT void split8_(double *y, double *p, f_int *q, f_int *n);
S_EXPORT void x28_(double *x, double *y, f_int *n);
S_EXPORT void han8_(double *y, double *w, f_int *n);
S_EXPORT double xmed38_(double *a1, double *a2, double *a3);
/* No count accompanies v, so its length is a fixed agreement between caller and routine; xmed38_
   instead takes its values through separate pointers. */
S_EXPORT double xmed48_(double *v);

/* ---- resistant two-way fit (twoway.cpp) ---- */
S_EXPORT void twoway8_(double *x, f_int *nr, f_int *nc, double *re, double *ce, double *a,
                       double *trim, double *tol, f_int *maxit, f_int *iter, double *delta,
                       double *work);

/* ---- biweight line (biweight.cpp) ---- */
S_EXPORT void rbiwt_(float *x, float *y, f_int *n, float *a, float *b, float *scale, float *w,
                     float *a0, float *b0, float *ct, f_int *maxit, float *tol);

/* ---- kernel densities (kernden.cpp) ---- */
S_EXPORT void rsmplfitdenw_(double *x, f_int *n, double *wt, f_int *kernel, double *width,
                            double *from, double *to, f_int *ngrid, double *y);
/* The list is that of rsmplfitdenw_ with wt removed from third place. The grid is described by
   from, to and ngrid alone and its points are not handed back, so a caller that needs them must
   form them itself. */
S_EXPORT void rsmplfitden_(double *x, f_int *n, f_int *kernel, double *width, double *from,
                           double *to, f_int *ngrid, double *y);
S_EXPORT void fitden8_(double *x, f_int *n, f_int *kernel, double *width, double *from,
                       double *to, f_int *ngrid, double *y);

/* ---- least absolute deviation regression (l1fit.cpp) ---- */
S_EXPORT void l1fit_(float *x, f_int *m, f_int *ldx, f_int *p, float *y, float *coef, float *resid,
                     f_int *intcpt, float *sad, f_int *rank, f_int *code);

/* ---- subsets nearest a target (napsak.cpp) ---- */
S_EXPORT void napsak_(float *x, f_int *n, float *target, f_int *k, float *best, f_int *codes,
                      f_int *nfound, f_int *member);

/* ---- vector library of seasonal adjustment (sablvec.cpp) ---- */
S_EXPORT void absv_(float *x, f_int *n, float *y);
S_EXPORT void add_(float *a, float *b, f_int *n, float *z);
S_EXPORT void subt_(float *a, float *b, f_int *n, float *z);
S_EXPORT void tovanpslmult_(float *a, float *b, f_int *n, float *z);
S_EXPORT void div_(float *a, float *b, f_int *n, float *z);
/* Here s precedes the vector and the count, whereas add_ takes two operands first. Both s and x
   are float pointers, so exchanging them still compiles. */
S_EXPORT void radd_(float *s, float *x, f_int *n, float *y);
S_EXPORT void rmult_(float *s, float *x, f_int *n, float *y);
S_EXPORT void rdiv_(float *s, float *x, f_int *n, float *y);
S_EXPORT void rmovf_(float *x, f_int *n, float *y);
/* The count comes last, unlike rmovf_, where it stands between the two arrays. */
S_EXPORT void brput_(float *v, float *y, f_int *n);
S_EXPORT void ivec_(f_int *n, f_int *iy);
/* No element count is passed, so the routine cannot be told how much room y has; the caller must
   size it beforehand. */
S_EXPORT void rvec_(float *a, float *b, float *step, float *y);
/* The sum comes back as a float, which has 24 significant bits: 16777217 cannot be represented and
   becomes 16777216. */
S_EXPORT float sumx_(float *x, f_int *n);
S_EXPORT float sxy_(float *x, float *y, f_int *n);
S_EXPORT float zrol_(float *t);
S_EXPORT void rangv_(float *x, f_int *n, float *xmin, float *xmax);
S_EXPORT void rangc_(float *x, f_int *n, float *xmin, float *xmax);
S_EXPORT void seaot_(float *x, f_int *n, f_int *k, f_int *np, float *y, f_int *m);
/* The array and count that end the list of seaot_ come first here, and x comes last without its n. */
S_EXPORT void seain_(float *y, f_int *m, f_int *k, f_int *np, float *x);
S_EXPORT void twrt_(void);
S_EXPORT float xmed_(float *x, f_int *n);
S_EXPORT float trmn_(float *x, f_int *n, float *alpha);
/* With no output array and no return value, a sorted sequence can reach the caller only through x
   itself, so keep a copy if the original order matters. */
S_EXPORT void sort0_(float *x, f_int *n);
S_EXPORT void bsorti_(float *x, f_int *n, f_int *idx);
/* The argument order is that of psort_ as called in correlation.cpp, where positions count from
   one: 8 values trimmed by 0.25 ask for positions 3 and 6. There pos and npos are const, which
   these parameters would not accept. */
S_EXPORT void sortx_(float *x, f_int *n, f_int *pos, f_int *npos);
S_EXPORT float bpnorm_(float *x);
S_EXPORT float bqnorm_(float *p);

/* ---- log-linear models (loglin.cpp) ---- */
S_EXPORT void loglin8_(double *table, f_int *nvar, f_int *dim, f_int *margins, double *fit,
                       double *maxdev, f_int *maxit, double *devlast, f_int *nlast);
/* Unlike loglin8_, this form has the caller supply marg and u, each with a length word (nmar, nu). */
S_EXPORT void logli18_(f_int *nvar, f_int *dim, f_int *ncon, f_int *config, f_int *ntab,
                       double *table, double *fit, f_int *locmar, f_int *nmar, double *marg,
                       f_int *nu, double *u, double *maxdev, f_int *maxit, double *dev,
                       f_int *nlast);
S_EXPORT void collap8_(f_int *nvar, double *x, double *y, f_int *locx, f_int *locy, f_int *nx,
                       f_int *ny, f_int *dim, f_int *config, f_int *add);
S_EXPORT void adjust8_(f_int *nvar, double *x, double *y, double *z, f_int *locx, f_int *locy,
                       f_int *locz, f_int *nx, f_int *ny, f_int *nz, f_int *dim, f_int *config,
                       double *d);

/* ---- stem-and-leaf display (stems.cpp) ---- */
S_EXPORT void stems_(float *x, f_int *n, f_int *unit, f_int *nl, f_int *width, f_int *lps,
                     float *factor, f_int *keep, f_int *twodig, f_int *nohead, f_int *scale,
                     float *fence, f_int *intdat, f_int *depth);
S_EXPORT void stemw_(float *x, f_int *n, f_int *unit, f_int *lo, f_int *hi, f_int *g, f_int *h,
                     f_int *width, f_int *twodig, f_int *depth);

/* ---- seasonal adjustment: window weights and Easter (sablwin.cpp) ---- */
S_EXPORT void biswt_(f_int *m, float *w);
S_EXPORT void meast_(f_int *year, f_int *month, f_int *day);

/* ---- stepwise and all-subsets regression (stepwise.cpp, leaps.cpp) ---- */
S_EXPORT void swstart_(double *data, double *weights, f_int *nobs, f_int *np, f_int *nvmax,
                       f_int *nbest, f_int *intercept, double *eps, double *fenter, double *fout,
                       f_int *method, f_int *nforced, double *rss_out, f_int *which,
                       f_int *code_out, double *f_out, double *rbar, double *d, double *thetab,
                       double *row, double *rss, double *tol, double *bound, double *ress,
                       double *wk, double *steps, f_int *lopt, f_int *scratch, f_int *vorder,
                       f_int *limit, f_int *ier);
/* The first twelve arguments agree with swstart_, then the order parts: dwork and iwork come
   before the result arrays, in place of the separate work arrays that swstart_ takes after them. */
S_EXPORT void swallocate_(double *data, double *weights, f_int *nobs, f_int *np, f_int *nvmax,
                          f_int *nbest, f_int *intercept, double *eps, double *fenter,
                          double *fout, f_int *method, f_int *nforced, double *dwork,
                          f_int *iwork, double *rss_out, f_int *which, f_int *code_out,
                          double *f_out, f_int *ier);

S_EXPORT void leaps_(float *a, f_int *nv, f_int *lda, f_int *n, f_int *ib, f_int *nbest, float *tol,
                     f_int *codes, float *crit, f_int *sizes, f_int *nout, float *rwork,
                     f_int *iwork);
/* Takes the first eleven arguments of leaps_ in the same order, without the caller's rwork and
   iwork. */
S_EXPORT void leaps2_(float *a, f_int *nv, f_int *lda, f_int *n, f_int *ib, f_int *nbest,
                      float *tol, f_int *codes, float *crit, f_int *sizes, f_int *nout);
S_EXPORT void tovanleapsstore_(float *value, f_int *code, f_int *nbest, f_int *codes,
                               float *values, f_int *size, f_int *ld);

#endif
