/*
 * varcomp.h — variance components from sparse random-effect designs.
 *
 * The model is y = Xβ + Σ_k Z_k u_k + e with var(u_k) = σ_k² I and
 * var(e) = σ² I.  Every routine works on dense cross-products (y'y, Z'y,
 * Z'Z, X'y, X'X, X'Z) built once from the data, with Z held in compressed
 * sparse columns; the n × n covariance is reduced to the q × q matrix
 * G = I + ΘZ'ZΘ (θ_k = σ_k/σ) by the Woodbury identity.  All entry routines
 * take every argument by reference; integers are 64-bit; matrices are
 * column-major.  Failures of the triangular algebra come back through an
 * `info` argument; inputs that would make the routines read or write out of
 * bounds raise an error.
 */
#ifndef VOREL_STATS_VARCOMP_VARCOMP_H
#define VOREL_STATS_VARCOMP_VARCOMP_H

#include "core/s_types.h"

/* Sparse design and cross-products. */
S_EXPORT void S_Zcol(s_int *nrow, s_int *ncol, s_int *nnz, s_int *count, s_int *rows, double *vals_out,
                     s_int *cols, double *vals, s_int *end);
S_EXPORT void S_Zrow(s_int *k, s_int *unused, s_int *n, void *out1, void *out2, void *in1, void *in2,
                     s_int *pos);
S_EXPORT void wzz_(f_int *n, f_int *q, f_int *count, f_int *u1, f_int *u2, f_int *rows, double *vals,
                   double *work, double *work2, double *ztz);
S_EXPORT void wzy_(f_int *n, double *y, f_int *q, f_int *count, f_int *u1, f_int *u2, f_int *rows,
                   double *vals, double *work, double *zty);
S_EXPORT void wyy_(f_int *n, double *y, double *yty);
S_EXPORT void wxz_(f_int *n, double *x, f_int *p, f_int *cols, f_int *q, f_int *count, f_int *u1, f_int *u2,
                   f_int *rows, double *vals, double *work, double *xtz);
S_EXPORT void wxy_(f_int *n, double *x, f_int *p, f_int *cols, double *y, double *xty);
S_EXPORT void wxx_(f_int *n, double *x, f_int *p, f_int *cols, double *xtx);
S_EXPORT void resa_(f_int *n, double *x, f_int *p, f_int *cols, double *r, double *coef);
S_EXPORT void resb_(f_int *n, double *r, f_int *q, f_int *count, f_int *u1, f_int *u2, f_int *rows,
                    double *vals, double *coef, double *work);

/* Factorisation core and sweeps. */
S_EXPORT void getsmw_(f_int *q, f_int *unused, f_int *sizes, double *ztz, double *theta, double *work,
                      double *g, double *rcond, f_int *info);
S_EXPORT double detlog_(f_int *q, double *r);
S_EXPORT void upxz_(f_int *p, f_int *q, f_int *K, f_int *sizes, f_int *u1, f_int *u2, double *xtz, double *zty,
                    double *theta, double *r, double *W, double *w, f_int *info);
S_EXPORT void hyz_(f_int *flag, f_int *q, f_int *K, f_int *sizes, double *yty, double *zty, double *ztz,
                   double *theta, double *r, double *w, double *A, f_int *info);
S_EXPORT void hx_(f_int *flag, f_int *p, f_int *q, f_int *K, f_int *sizes, double *xtx, double *xty,
                  double *xtz, double *theta, double *r, double *w, double *A, double *W, f_int *info);
S_EXPORT void getalf_(f_int *m, double *S, double *b, double *x, f_int *info);
S_EXPORT void qrx_(f_int *flag, f_int *n, f_int *p, double *x, double *tol, double *qraux, double *work,
                   f_int *pivot, f_int *rank, double *rcond);
S_EXPORT void nulchk_(f_int *n, f_int *m, f_int *k, double *y, f_int *ldy, double *qr, f_int *ldx,
                      double *qraux, double *out, f_int *info);

/* Likelihood gradients and Hessians. */
S_EXPORT void gradz_(f_int *q, f_int *K, f_int *sizes, double *zty, double *ztz, double *theta, double *sigma2,
                     double *r, double *w, double *work, double *g, f_int *info);
S_EXPORT void gmlxz_(f_int *p, f_int *q, f_int *K, f_int *sizes, double *xtz, double *zty, double *ztz,
                     double *theta, double *sigma2, double *beta, double *r, double *W, double *w,
                     double *work, double *g, f_int *info);
S_EXPORT void hessz_(f_int *q, f_int *K, f_int *npar, f_int *sizes, double *zty, double *ztz, double *theta,
                     double *unused, double *sigma2, double *r, double *w, double *A, double *B, double *c,
                     double *g, double *H, f_int *info);
S_EXPORT void hmlxz_(f_int *p, f_int *q, f_int *K, f_int *npar, f_int *sizes, double *xtz, double *zty,
                     double *ztz, double *theta, double *unused, double *sigma2, double *beta, double *r,
                     double *W, double *w, double *A, double *D, double *B, double *c, double *g,
                     double *H, f_int *info);
S_EXPORT void coz_(f_int *u1, f_int *n, f_int *q, f_int *K, f_int *npar, f_int *sizes, double *zty,
                   double *ztz, double *w, double *A, double *B, double *u2, double *u3, double *rho,
                   double *theta, double *u4, double *sigma2, double *c, double *r, double *g, double *H,
                   f_int *info);
S_EXPORT void coxz_(f_int *flag, f_int *n, f_int *p, f_int *q, f_int *K, f_int *npar, f_int *sizes,
                    double *xtx, double *xty, double *xtz, double *zty, double *ztz, double *W, double *w,
                    double *A, double *D, double *B, double *S, double *u1, double *u2, double *u3,
                    double *rho, double *theta, double *u4, double *sigma2, double *beta, double *c,
                    double *r, double *g, double *H, f_int *info);

/* Maximum-likelihood fitting. */
S_EXPORT void zonly_(f_int *mode, f_int *n, f_int *q, f_int *K, f_int *npar, f_int *sizes, double *yty,
                     double *zty, double *ztz, double *x, double *xsave, double *d, double *g, double *h,
                     f_int *liv, f_int *iv, f_int *lv, double *v, double *w, double *graw, double *hraw,
                     double *c, double *r, double *tol, double *xtol, double *f, double *rcond,
                     double *v1, f_int *niter, f_int *nfact, f_int *nfeval, f_int *ngeval, f_int *code,
                     f_int *info);
S_EXPORT void mlxz_(f_int *mode, f_int *n, f_int *p, f_int *q, f_int *K, f_int *npar, f_int *sizes,
                    double *xtx, double *xty, double *xtz, double *yty, double *zty, double *ztz, double *x,
                    double *xsave, double *d, double *g, double *h, f_int *liv, f_int *iv, f_int *lv,
                    double *v, double *W, double *w, double *graw, double *D, double *hraw, double *c,
                    double *r, double *S, double *cx, double *dx, double *tol, double *xtol, double *f,
                    double *rcond, double *v1, f_int *niter, f_int *nfact, f_int *nfeval, f_int *ngeval,
                    f_int *code, f_int *info);

/* MINQUE. */
S_EXPORT void projzy_(f_int *p, f_int *q, double *xtx, double *xty, double *xtz, double *yty, double *zty,
                      double *ztz, double *work, double *rcond, f_int *info);
S_EXPORT void kmatz_(f_int *t, f_int *q, f_int *K, f_int *m, f_int *sizes, double *ztz, double *M);
S_EXPORT void minqz_(f_int *unused, f_int *K, f_int *m, f_int *sizes, double *tol, double *yty, double *zty,
                     double *M, double *V, double *s, double *r, double *est, f_int *info);

/* Predictions and finite-difference derivatives. */
S_EXPORT void getb_(f_int *n, f_int *q, f_int *K, f_int *unused, f_int *sizes, double *yty, double *zty,
                    double *ztz, double *var, double *sigma2, double *w, double *work, double *r, double *f,
                    double *rcond, double *gnorm, f_int *info);
S_EXPORT void fdz_(f_int *n, f_int *q, f_int *K, f_int *unused, f_int *sizes, double *yty, double *zty,
                   double *ztz, double *w, double *work, double *var, double *sigma2, double *b, double *r,
                   double *theta, double *d2, double *g, double *f0, double *eps, f_int *info);
S_EXPORT void fdxz_(f_int *n, f_int *p, f_int *q, f_int *K, f_int *npar, f_int *sizes, double *xtx,
                    double *xty, double *xtz, double *yty, double *zty, double *ztz, double *W, double *w,
                    double *work, double *h, double *e, double *var, double *sigma2, double *beta,
                    double *b, double *r, double *theta, double *d2, double *g, double *gbeta, double *f0,
                    double *eps, f_int *info);

namespace vvc {
[[noreturn]] void fail(const char *msg);
/* The term sizes a .C caller gave a routine of q random effects: each not
 * negative and, taken in order, covering all q; when the number of terms
 * `most` is given (not negative), its first `most` sizes must add up to q
 * exactly (the terms' columns partition Z).  Returns the number of terms the
 * q effects span (the least length of the per-term vectors such as θ), or
 * -1 when sizes did not come from .C (a compiled caller's own array). */
long check_terms(const char *routine, long q, const f_int *sizes, long most = -1);
/* The number of entries the column counts of a sparse design of q columns
 * describe (negative counts are refused later, by the routine itself). */
double design_entries(long q, const f_int *count);
/* The least length of a matrix of n rows whose columns cols[0..p-1] are read. */
double listed_columns(long n, long p, const f_int *cols);
/* term[i] = 0-based term of column i, from the term sizes (they must cover q columns). */
void term_map(long q, const f_int *sizes, long *term);
/* Solve R' x = b in place (R upper triangular, q × q); LINPACK info. */
f_int solve_rt(long q, double *r, double *b);
}  // namespace vvc

#endif
