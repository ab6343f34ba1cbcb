/*
 * loess.h — local regression on a k-d tree with vertex interpolation.
 *
 * All routines keep their state in caller-owned arrays: an integer work
 * array iv and a double work array v, laid out by lowesd_ (header in
 * positions 1..49, segments after it; positions 1-based as in the layout
 * comment of loess_driver.cpp).  Matrices are stored by columns.  Errors go
 * through ehg182_, which does not return.
 *
 * Files: loess_util.cpp (messages, selection, floor), loess_kdtree.cpp
 * (bounding box, cutting, leaf search, rebuild), loess_interp.cpp (vertex
 * interpolation, explicit operator, refit), loess_fit.cpp (local fits),
 * loess_driver.cpp (work arrays and drivers), loess_stats.cpp (trace and
 * delta statistics, robustness), loess_entry.cpp (routines S calls).
 */
#ifndef VOREL_STATS_SMOOTHING_LOESS_H
#define VOREL_STATS_SMOOTHING_LOESS_H

#include "core/s_types.h"

/* ---- messages and helpers (loess_util.cpp) ---- */
S_EXPORT [[noreturn]] void ehg182_(const f_int *code);
/* The length of msg travels by value in the trailing len, the Fortran convention for character
   arguments, while everything else goes by pointer. ehg184_ differs only in taking double values. */
S_EXPORT void ehg183_(const char *msg, const f_int *x, const f_int *n, const f_int *inc,
                      f_charlen len);
S_EXPORT void ehg184_(const char *msg, const double *x, const f_int *n, const f_int *inc,
                      f_charlen len);
/* p is const and pi is not: a selection shows in the order of the indices, and the data stay where
   they are. */
S_EXPORT void ehg106_(const f_int *il, const f_int *ir, const f_int *k, const f_int *nk,
                      const double *p, f_int *pi, const f_int *n);
/* The argument is a pointer, so callers first store the product in a named double. lowesd_ uses
   the result for the neighbour count: n = 50 with span 0.75 gives 37.5 and so 37, and a span above
   1 is capped at n. */
S_EXPORT f_int ifloor_(const double *x);
S_EXPORT void tmach_(const f_int *i, double *x);

/* ---- k-d tree (loess_kdtree.cpp) ---- */
S_EXPORT void ehg126_(const f_int *d, const f_int *n, const f_int *vc, const double *x, double *v,
                      const f_int *nvmax);
S_EXPORT void ehg129_(const f_int *l, const f_int *u, const f_int *dd, const double *x,
                      const f_int *pi, const f_int *n, double *sigma);
/* nv and nc are counts that grow within the fixed capacities nvmax and ncmax, which lowesd_ makes
   equal. It reserves ncmax entries each for a, xi, lo and hi, and vc * ncmax for c. With d = 2 and
   nvmax = 200, a starts at iv(50), c at iv(250), hi at iv(1050) and lo at iv(1250). */
S_EXPORT void ehg124_(const f_int *ll, const f_int *uu, const f_int *d, const f_int *n, f_int *nv,
                      f_int *nc, const f_int *ncmax, const f_int *vc, const double *x, f_int *pi,
                      f_int *a, double *xi, f_int *lo, f_int *hi, f_int *c, double *v,
                      f_int *vhit, const f_int *nvmax, const f_int *fc, const double *fd,
                      const f_int *dd);
S_EXPORT void ehg125_(const f_int *p, f_int *nv, double *v, f_int *vhit, const f_int *nvmax,
                      const f_int *d, const f_int *k, const double *t, const f_int *r,
                      const f_int *s, const f_int *f, f_int *l, f_int *u);
S_EXPORT void ehg137_(const double *z, const f_int *kappa, f_int *leaf, f_int *nleaf,
                      const f_int *d, const f_int *nv, const f_int *nvmax, const f_int *ncmax,
                      const f_int *vc, const f_int *a, const double *xi, const f_int *lo,
                      const f_int *hi);
S_EXPORT f_int ehg138_(const f_int *i, const double *z, const f_int *a, const double *xi,
                       const f_int *lo, const f_int *hi, const f_int *ncmax);
S_EXPORT void ehg169_(const f_int *d, const f_int *vc, const f_int *nc, const f_int *ncmax,
                      const f_int *nv, const f_int *nvmax, double *v, const f_int *a,
                      const double *xi, f_int *c, f_int *hi, f_int *lo);

/* ---- interpolation (loess_interp.cpp) ---- */
S_EXPORT double ehg128_(const double *z, const f_int *d, const f_int *ncmax, const f_int *vc,
                        const f_int *a, const double *xi, const f_int *lo, const f_int *hi,
                        const f_int *c, const double *v, const f_int *nvmax,
                        const double *vval);
/* Here hi comes before lo, while ehg128_, ehg137_ and ehg191_ take lo first. All are f_int
   pointers, so a swapped pair compiles without a word. vval holds d + 1 numbers per vertex, which
   is why its segment is (d + 1) * nvmax long. */
S_EXPORT void ehg133_(const f_int *n, const f_int *d, const f_int *vc, const f_int *nvmax,
                      const f_int *nc, const f_int *ncmax, const f_int *a, const f_int *c,
                      const f_int *hi, const f_int *lo, const double *v, const double *vval,
                      const double *xi, const f_int *m, const double *z, double *s);
/* lowesl_ passes the influences lf and their indices lq as input and the scratch segment at iv(24)
   as vval2, so the vertex values of the fit itself are left alone. L must hold m * n values. */
S_EXPORT void ehg191_(const f_int *m, const double *z, double *L, const f_int *d, const f_int *n,
                      const f_int *nf, const f_int *nv, const f_int *ncmax, const f_int *vc,
                      const f_int *a, const double *xi, const f_int *lo, const f_int *hi,
                      const f_int *c, const double *v, const f_int *nvmax, double *vval2,
                      const double *lf, f_int *lq);
/* lowesr_ hands over the live vertex values as vval, so they are replaced and later calls of
   lowese_ evaluate the new responses on the old tree. */
S_EXPORT void ehg192_(const double *y, const f_int *d, const f_int *n, const f_int *nf,
                      const f_int *nv, const f_int *nvmax, double *vval, const double *lf,
                      const f_int *lq);

/* ---- local fits (loess_fit.cpp) ---- */
S_EXPORT void ehg127_(const double *q, const f_int *n, const f_int *d, const f_int *nf,
                      const double *f, const double *x, f_int *psi, const double *y,
                      const double *rw, const f_int *kernel, f_int *k, double *dist,
                      double *eta, double *b, const f_int *od, double *w, double *rcond,
                      f_int *sing, double *sigma, double *u, double *e, double *dgamma,
                      double *qraux, double *work, double *tol, const f_int *ndist,
                      const f_int *tdeg, const f_int *coord_deg, double *s);
/* lf and lq are the large segments of the layout: with d = 2, nvmax = 200 and nf = 37 they take 3
   * 200 * 37 = 22200 doubles and 37 * 200 = 7400 integers, reserved only when lowesd_ was given a
   nonzero setlf. */
S_EXPORT void ehg139_(const double *v, const f_int *nvmax, const f_int *nv, const f_int *n,
                      const f_int *d, const f_int *nf, const double *f, const double *x,
                      const f_int *pi, f_int *psi, const double *y, const double *rw,
                      double *trl, const f_int *kernel, f_int *k, double *dist, f_int *phi,
                      double *eta, double *b, const f_int *od, double *w, double *diagl,
                      double *vval2, const f_int *ncmax, const f_int *vc, const f_int *a,
                      const double *xi, const f_int *lo, const f_int *hi, const f_int *c,
                      const f_int *vhit, double *rcond, f_int *sing, const f_int *ndist,
                      const f_int *tdeg, const f_int *coord_deg, f_int *lq, double *lf,
                      const f_int *setlf, double *vval);
/* lowesf_ passes m for both lm and m, and its L as o, whose required size follows ihat: m values
   for 1, m * n for 2. As psi it lends the index segment at iv(22), which lowesd_ filled with 1 to
   n; ehg131_ receives that segment as pi and has a separate one for psi. */
S_EXPORT void ehg136_(const double *u, const f_int *lm, const f_int *m, const f_int *n,
                      const f_int *d, const f_int *nf, const double *f, const double *x,
                      f_int *psi, const double *y, const double *rw, const f_int *kernel,
                      f_int *k, double *dist, double *eta, double *b, const f_int *od,
                      double *o, const f_int *ihat, double *w, double *rcond, f_int *sing,
                      const f_int *ndist, const f_int *tdeg, const f_int *coord_deg, double *s);
/* When setlf is 0 the segments for lq and lf have length zero, and their starts coincide with
   those of psi and w. Writing through them in that case would overwrite working storage. ntol is
   the cell fraction of n rounded down: 210 points at 0.05 give 10.5 and so 10. */
S_EXPORT void ehg131_(const double *x, const double *y, const double *rw, double *trl,
                      double *diagl, const f_int *kernel, f_int *k, const f_int *n,
                      const f_int *d, f_int *nc, const f_int *ncmax, const f_int *vc,
                      f_int *nv, const f_int *nvmax, const f_int *nf, const double *f, f_int *a,
                      f_int *c, f_int *hi, f_int *lo, f_int *pi, f_int *psi, double *v,
                      f_int *vhit, double *vval, double *xi, double *dist, double *eta,
                      double *b, const f_int *ntol, double *leaf_diam, double *w, double *vval2,
                      double *rcond, f_int *sing, const f_int *ndist, const f_int *tdeg,
                      const f_int *coord_deg, f_int *lq, double *lf, const f_int *setlf);

/* ---- drivers (loess_driver.cpp) ---- */
S_EXPORT void lowesd_(const f_int *version, f_int *iv, const f_int *liv, const f_int *lv,
                      double *v, const f_int *d, const f_int *n, const double *f,
                      const f_int *ideg, const f_int *nvmax, const f_int *setlf);
/* Needs state 171 or 172 and leaves 173. A second call on a built surface stops with code 174, so
   lowesd_ must lay the arrays out again first. diagl is checked only when infl is nonzero. Whether
   influences are kept is read from the layout, not passed in. */
S_EXPORT void lowesb_(const double *xx, const double *yy, const double *ww, double *diagl,
                      const f_int *infl, f_int *iv, const f_int *liv, const f_int *lv,
                      double *wv);
/* Evaluates the built surface at the m rows of z and leaves the state code as it is, so it can be
   called repeatedly. After a direct fit it stops with code 172, and without any surface with 173. */
S_EXPORT void lowese_(f_int *iv, const f_int *liv, const f_int *lv, double *wv, const f_int *m,
                      const double *z, double *s);
/* Fits directly at the points of z without using the tree. It sets the state to 172 even if a
   surface had been built, so lowese_, lowesl_ and lowesr_ then refuse until lowesb_ has run again.
   nvmax must be at least the neighbour count, or it stops with code 186. */
S_EXPORT void lowesf_(const double *xx, const double *yy, const double *ww, f_int *iv,
                      const f_int *liv, const f_int *lv, double *wv, const f_int *m,
                      const double *z, double *L, const f_int *ihat, double *s);
/* Needs a built surface and a layout made with setlf nonzero; otherwise it stops with code 175.
   For 10 points and 200 observations L takes 2000 values. */
S_EXPORT void lowesl_(f_int *iv, const f_int *liv, const f_int *lv, double *wv, const f_int *m,
                      const double *z, double *L);
/* Takes new responses only: predictors, weights and tree stay as lowesb_ left them, so those must
   not have changed. It has the same preconditions as lowesl_. */
S_EXPORT void lowesr_(const double *yy, f_int *iv, const f_int *liv, const f_int *lv, double *wv);
/* Stores a value at the 1-based position i of iv without any check. It must follow lowesd_, which
   rewrites the header: position 20, the kernel, is reset to 1 there. Changing a segment start or
   the state code at 28 misleads every later driver. */
S_EXPORT void ehg140_(f_int *iv, const f_int *i, const f_int *value);

/* ---- statistics and robustness (loess_stats.cpp) ---- */
S_EXPORT void lowesc_(const f_int *n, double *L, double *LL, double *trL, double *delta1,
                      double *delta2);
S_EXPORT void lowesa_(const double *trl, const f_int *n, const f_int *d, const f_int *tau,
                      const f_int *nsing, double *delta1, double *delta2);
S_EXPORT void ehg141_(const double *trl, const f_int *n, const f_int *deg, const f_int *k,
                      const f_int *d, const f_int *nsing, f_int *dk, double *delta1,
                      double *delta2);
S_EXPORT double ehg176_(const double *z);
S_EXPORT void ehg196_(const f_int *tau, const f_int *d, const double *f, double *trl);
S_EXPORT void ehg197_(const f_int *deg, const f_int *tau, const f_int *d, const double *f,
                      f_int *dk, double *trl);
S_EXPORT void lowesw_(const double *res, const f_int *n, double *rw, f_int *pi);
S_EXPORT void lowesp_(const f_int *n, const double *y, const double *yhat, const double *pwgts,
                      const double *rwgts, f_int *pi, double *ytilde);

/* ---- entry routines (loess_entry.cpp) ---- */
S_EXPORT void loess_raw(double *y, double *x, double *weights, double *robust, s_int *d,
                        s_int *n, double *span, s_int *degree, s_int *nonparametric,
                        s_int *drop_square, s_int *sum_drop_sqr, double *cell,
                        char **surf_stat, double *surface, s_int *parameter, s_int *a,
                        double *xi, double *vert, double *vval, double *diagonal,
                        double *trL, double *one_delta, double *two_delta, s_int *setLf);
/* The direct routines take no cell argument, because a direct fit uses no tree and so has no cell
   size to choose. */
S_EXPORT void loess_dfit(double *y, double *x, double *x_evaluate, double *weights, double *span,
                         s_int *degree, s_int *nonparametric, s_int *drop_square,
                         s_int *sum_drop_sqr, s_int *d, s_int *n, s_int *m, double *fit);
S_EXPORT void loess_dfitse(double *y, double *x, double *x_evaluate, double *weights,
                           double *robust, s_int *family, double *span, s_int *degree,
                           s_int *nonparametric, s_int *drop_square, s_int *sum_drop_sqr,
                           s_int *d, s_int *n, s_int *m, double *fit, double *L);
/* Neither the data nor the weights are arguments: the surface is evaluated from the saved cuts,
   vertices and vertex values alone. */
S_EXPORT void loess_ifit(s_int *parameter, s_int *a, double *xi, double *vert, double *vval,
                         s_int *m, double *x_evaluate, double *fit);
S_EXPORT void loess_ise(double *y, double *x, double *x_evaluate, double *weights, double *span,
                        s_int *degree, s_int *nonparametric, s_int *drop_square,
                        s_int *sum_drop_sqr, double *cell, s_int *d, s_int *n, s_int *m,
                        double *fit, double *L);

#endif
