/*
 * additive.h — basis functions and smoothers of additive-model terms:
 * B-spline values and derivatives (bspline.cpp), B-spline bases and
 * orthogonal polynomials, the distinct-value helpers that collapse a
 * term's observations onto its distinct values (distinct.cpp), and the
 * penalised cubic smoothing spline with its criteria (smspline.cpp).
 *
 * Every routine takes its arguments by reference (the Fortran convention);
 * integers are 64-bit words (f_int / s_int), reals double.
 */
#ifndef VOREL_STATS_ADDITIVE_ADDITIVE_H
#define VOREL_STATS_ADDITIVE_ADDITIVE_H

#include "core/s_types.h"

/* The name is enough here, since spline_value takes the evaluator only by pointer. */
struct s_evaluator;

/* ---- B-splines (bspline.cpp) ---- */
S_EXPORT void interv_(double *xt, f_int *lxt, double *x, f_int *left, f_int *mflag);
/* left is the knot interval that contains x, as found by interv_, so the search has to come before
   this call. */
S_EXPORT void bsplvb_(double *t, f_int *jhigh, f_int *index, double *x, f_int *left,
                      double *biatx);
/* Within one knot interval at most k splines of order k are nonzero, so k values for each
   requested derivative describe the whole basis at x. */
S_EXPORT void bsplvd_(double *t, f_int *k, double *x, f_int *left, double *a, double *dbiatx,
                      f_int *nderiv);
/* A spline of order k is a polynomial of degree k - 1 between knots, so derivatives of order k and
   above vanish there. */
S_EXPORT double bvalue_(double *t, double *bcoef, f_int *n, f_int *k, double *x,
                        f_int *jderiv);
/* The basis matrix is mostly zero: a cubic basis has order 4 and at most four nonzero values for
   each x. offsets therefore locates each group of values among the ncoef coefficients. */
S_EXPORT void spline_basis(double *knots, s_int *ncoef, s_int *order, double *x, s_int *derivs,
                           s_int *nx, double *basis, s_int *offsets);
S_EXPORT void spline_value(double *knots, double *coeff, s_int *ncoef, s_int *order, double *x,
                           s_int *nx, s_int *deriv, double *y, struct s_evaluator *ev);
S_EXPORT void orth_(double *x, double *Z, f_int *n, f_int *degree, double *alpha,
                    double *norm2);

/* ---- distinct-value helpers (distinct.cpp) ---- */
S_EXPORT void pack_(f_int *n, f_int *nef, f_int *match, double *v, double *vbar);
/* As in pack_, the source comes before the destination. Here that puts the short vector of nef
   values first and the full vector of n values last. */
S_EXPORT void unpack_(f_int *n, f_int *nef, f_int *match, double *vbar, double *v);
/* Unlike pack_, this collapses x, y and the weights together, so one call prepares the reduced
   data of length nef for a fit. */
S_EXPORT void suff_(f_int *n, f_int *nef, f_int *match, double *x, double *y, double *w,
                    double *xbar, double *ybar, double *wbar, double *work);
S_EXPORT double wmean_(f_int *n, double *y, double *w);
S_EXPORT double dwrss_(f_int *n, double *y, double *yhat, double *w);

/* ---- smoothing spline (smspline.cpp) ---- */
S_EXPORT void sknotl_(double *x, f_int *n, double *knot, f_int *k);
/* Evaluates one spline at all n points, with order choosing the derivative, where bvalue_ handles
   a single point. */
S_EXPORT void bvalus_(f_int *n, double *knot, double *coef, f_int *nk, double *x, double *s,
                      f_int *order);
/* hs0 to hs3 are the main diagonal and three off-diagonals of the weighted cross-product of the
   basis. Four are enough, since cubic B-splines more than three places apart do not overlap. They
   depend on x and w and have to be rebuilt when either changes. */
S_EXPORT void stxwx_(double *x, double *z, double *w, f_int *k, double *xknot, f_int *n,
                     double *y, double *hs0, double *hs1, double *hs2, double *hs3);
/* The penalty matrix has the same four-diagonal shape but depends on the knots alone, so new
   responses or weights do not invalidate it. */
S_EXPORT void sgram_(double *sg0, double *sg1, double *sg2, double *sg3, double *tb,
                     f_int *nb);
/* Leverages need only those elements of the inverse that lie within the band, because at most four
   basis functions are nonzero at any point. p1ip holds that band, with ld4 as its leading
   dimension. */
S_EXPORT void sinerp_(double *abd, f_int *ld4, f_int *nk, double *p1ip, double *p2ip,
                      f_int *ldnk, f_int *flag);
/* Works at one given lambda: the hs and sg diagonals are inputs that must be ready, and
   coefficients, fitted values, leverages and the criterion come out. */
S_EXPORT void sslvrg_(double *penalt, double *dofoff, double *x, double *y, double *w,
                      f_int *n, double *knot, f_int *nk, double *coef, double *sz,
                      double *lev, double *crit, f_int *icrit, double *lambda, double *xwy,
                      double *hs0, double *hs1, double *hs2, double *hs3, double *sg0,
                      double *sg1, double *sg2, double *sg3, double *abd, double *p1ip,
                      double *p2ip, f_int *ld4, f_int *ldnk, f_int *info);
/* Where sslvrg_ takes a fixed lambda, this also receives the limits lspar and uspar and the
   tolerance tol for a search over the smoothing parameter. */
S_EXPORT void sbart_(double *penalt, double *dofoff, double *xs, double *ys, double *ws,
                     f_int *n, double *knot, f_int *nk, double *coef, double *sz, double *lev,
                     double *crit, f_int *icrit, double *spar, f_int *ispar, double *lspar,
                     double *uspar, double *tol, f_int *isetup, double *xwy, double *hs0,
                     double *hs1, double *hs2, double *hs3, double *sg0, double *sg1,
                     double *sg2, double *sg3, double *abd, double *p1ip, double *p2ip,
                     f_int *ld4, f_int *ldnk, f_int *ier);
/* Same fit as sbart_ with a shorter argument list: the integer settings travel in iparms, the
   limits and tolerance in parms, and the work arrays in scrtch. */
S_EXPORT void qsbart_(double *penalt, double *dofoff, double *xs, double *ys, double *ws,
                      f_int *n, double *knot, f_int *nk, double *coef, double *sz, double *lev,
                      double *crit, f_int *iparms, double *spar, double *parms,
                      f_int *isetup, double *scrtch, f_int *ld4, f_int *ldnk, f_int *ier);
/* The three splsm routines take the same leading arguments and differ in how finely the workspace
   is divided. Here it is one block, work; splsm1_ names the reduced data and knots, and splsm2_
   names each array of the fit. */
S_EXPORT void splsm_(double *x, double *y, double *w, f_int *n, f_int *match, f_int *nef,
                     double *spar, double *dof, double *smo, double *s0, double *var,
                     f_int *ifvar, double *work);
S_EXPORT void splsm1_(double *x, double *y, double *w, f_int *n, f_int *match, f_int *nef,
                      double *spar, double *dof, double *smo, double *s0, double *var,
                      f_int *ifvar, double *xin, double *yin, double *win, double *knot,
                      double *work);
S_EXPORT void splsm2_(double *x, double *y, double *w, f_int *n, f_int *match, f_int *nef,
                      double *spar, double *dof, double *smo, double *s0, double *var,
                      f_int *ifvar, double *xin, double *yin, double *win, double *knot,
                      f_int *nk, double *coef, double *sz, double *lev, double *xwy,
                      double *hs0, double *hs1, double *hs2, double *hs3, double *sg0,
                      double *sg1, double *sg2, double *sg3, double *abd, double *p1ip,
                      double *p2ip, f_int *ld4, f_int *ldnk);

/* ---- super smoother (supsmu.cpp) ---- */
S_EXPORT double supspans8_[3];
S_EXPORT double supconsts8_[3];
S_EXPORT void supsmooth8_(f_int *n, double *x, double *y, double *w, double *span, f_int *iper,
                          double *vsmlsq, double *smo, double *acvr);
S_EXPORT void supsupsmu8_(f_int *n, double *x, double *y, double *w, f_int *iper, double *span,
                          double *alpha, double *smo, double *sc);

#endif
