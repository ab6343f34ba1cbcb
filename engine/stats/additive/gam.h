/*
 * gam.h — additive-model fitting: the local-regression term smoother
 * (lo.cpp), the backfitting and local-scoring loops with the weighted
 * least-squares fit of the parametric part (backfit.cpp), and the S
 * reweighting call-back through the list "c.list" (gam_callback.cpp).
 *
 * Fortran-convention routines take every argument by reference; integers
 * are 64-bit words, reals double.
 */
#ifndef VOREL_STATS_ADDITIVE_GAM_H
#define VOREL_STATS_ADDITIVE_GAM_H

#include "core/s_types.h"

/* Offers the term smoother at three depths: lo0_ lays out one work array and calls lo1_, which
   cuts the last scratch and calls lo2_, where the fitting happens. The reweighting step has an
   order of its own: init_call must have stored an expression and a frame before tovannscall_ or
   gam_exchange runs, or they stop with an S error. Objects cross this interface only as pointers,
   so a forward declaration is enough. */
struct s_object;

/* ---- local-regression term smoother (lo.cpp) ---- */
S_EXPORT void lo2_(double *x, double *y, double *w, f_int *n, f_int *d, f_int *p, f_int *nvmax,
                   double *span, f_int *degree, f_int *match, f_int *nef, f_int *iter,
                   double *dof, double *s, double *var, double *beta, double *xin, double *wbar,
                   double *sqwbar, double *isqwbar, double *qr, f_int *rank, f_int *pivot,
                   double *qraux, f_int *iv, f_int *liv, f_int *lv, double *v, double *diagl,
                   double *sbar, double *ybar, double *work);
/* work holds three vectors of nef+1 values and then the scratch of lo2_; with nef = 10 they start
   at 0, 11 and 22 and the scratch at 33. The extra slot is the sink for left-out observations.
   Start at iter = 1 when refits will follow, because only that value makes loess keep the operator
   lowesr_ needs. Refits read the set-up arrays, iv and v again, so keep them unchanged; dof, var
   and beta are written only at set-up. */
S_EXPORT void lo1_(double *x, double *y, double *w, f_int *n, f_int *d, f_int *p, f_int *nvmax,
                   double *span, f_int *degree, f_int *match, f_int *nef, f_int *iter,
                   double *dof, double *s, double *var, double *beta, double *xin, double *wbar,
                   double *sqwbar, double *isqwbar, double *qr, f_int *rank, f_int *pivot,
                   double *qraux, f_int *iv, f_int *liv, f_int *lv, double *v, double *work);
/* Passes iter = 0, so each call does the whole set-up and keeps no operator for refits. work needs
   (d+p+4)*nef + 2p+3 + 3(nef+1) + max(n, p+1) doubles: with d = 1, p = 2, nef = 10 and n = 20 that
   is 70+7+33+20 = 130. */
S_EXPORT void lo0_(double *x, double *y, double *w, f_int *n, f_int *d, f_int *p, f_int *nvmax,
                   double *span, f_int *degree, f_int *match, f_int *nef, double *dof,
                   double *s, double *var, double *beta, f_int *iv, f_int *liv, f_int *lv,
                   double *v, double *work);

/* ---- backfitting and local scoring (backfit.cpp) ---- */
S_EXPORT void bakfit_(f_int *callback, double *x, f_int *control, double *y, double *w,
                      f_int *which, double *spar, double *dof, f_int *match, f_int *nef,
                      double *etal, double *s, double *eta, double *beta, double *var,
                      double *tol, double *qr, double *qraux, f_int *qpivot, double *work);
S_EXPORT void backf1_(double *x, f_int *n, f_int *p, double *y, double *w, f_int *q,
                      f_int *which, double *spar, double *dof, f_int *match, f_int *nef,
                      double *etal, double *s, double *eta, double *beta, double *var,
                      f_int *ifvar, double *tol, f_int *nit, f_int *maxit, double *qr,
                      double *qraux, f_int *qrank, f_int *qpivot, double *z, double *old,
                      double *sqwt, double *sqwti, double *work);
S_EXPORT void baklo_(f_int *callback, double *x, double *y, double *w, f_int *control,
                     f_int *iterm, double *dterm, f_int *match, double *etal, double *s,
                     double *eta, double *beta, double *var, double *dof, double *qr,
                     double *qraux, f_int *qpivot, f_int *iv, double *v, double *work);
S_EXPORT void baklo0_(double *x, f_int *n, f_int *p, double *y, double *w, f_int *q,
                      f_int *which, f_int *dwhich, f_int *pwhich, f_int *degree, f_int *nef,
                      f_int *liv, f_int *lv, f_int *nvmax, double *span, double *tol,
                      f_int *match, double *etal, double *s, double *eta, double *beta,
                      double *var, double *dof, f_int *nit, f_int *maxit, double *qr,
                      double *qraux, f_int *qrank, f_int *qpivot, f_int *iv, double *v,
                      double *z, double *old, double *sqwt, double *sqwti, double *work);
S_EXPORT void glmfit_(double *x, f_int *n, f_int *p, f_int *callback, double *y, double *w,
                      double *beta, double *eta, double *effects, double *qr, double *qraux,
                      f_int *qrank, f_int *qpivot, double *work);
S_EXPORT void wlsfit_(double *x, f_int *n, f_int *p, double *y, double *w, double *beta,
                      double *fitted, double *effects, double *qr, double *qraux, f_int *qrank,
                      f_int *qpivot, double *sqwt, double *sqwti, double *work);

/* ---- the S reweighting step (gam_callback.cpp) ---- */
S_EXPORT void init_call(s_int *frame, struct s_object **expression);
/* Passes n = -1, so the length of c.list's "fit" decides how many doubles are read from fit and
   written to wz and z. If it holds 50 values, all three arrays must have room for 50. */
S_EXPORT void tovannscall_(f_int *one_more, double *wz, double *z, double *fit);
/* Gives null for a null pointer or an object of mode NULL, which lets gam_exchange name the
   missing component in its error. */
S_EXPORT struct s_object *coe_or_null(struct s_object *object, long mode);
/* tovannscall_ for a fit of n observations: "fit", "wz" and "z" must have
 * exactly n values (n < 0 takes the length of "fit"). */
void gam_exchange(f_int n, f_int *one_more, double *wz, double *z, double *fit);

#endif
