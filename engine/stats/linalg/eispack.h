/*
 * eispack.h — the EISPACK-style eigen routines in double precision, the
 * single-precision SVD and symmetric eigen routines, and the eigen drivers.
 *
 * Every routine follows the Fortran convention: lower-case name with a
 * trailing underscore, every argument by pointer, f_int for INTEGER, arrays
 * column-major with a leading dimension nm.  Complex data is held as two
 * real arrays (real parts, imaginary parts).
 */
#ifndef VOREL_STATS_LINALG_EISPACK_H
#define VOREL_STATS_LINALG_EISPACK_H

#include "core/s_types.h"

/* Scalar helpers. */
S_EXPORT double pythag_(double *a, double *b);
S_EXPORT double epslon_(double *x);
S_EXPORT void cdiv_(double *ar, double *ai, double *br, double *bi, double *cr, double *ci);

/* Real symmetric: reduction, QL iterations. */
S_EXPORT void tred1_(f_int *nm, f_int *n, double *a, double *d, double *e, double *e2);
S_EXPORT void tred2_(f_int *nm, f_int *n, double *a, double *d, double *e, double *z);
S_EXPORT void tql1_(f_int *n, double *d, double *e, f_int *ierr);
S_EXPORT void tql2_(f_int *nm, f_int *n, double *d, double *e, double *z, f_int *ierr);
S_EXPORT void tqlrat_(f_int *n, double *d, double *e2, f_int *ierr);

/* Complex Hermitian: reduction to real tridiagonal form and back. */
S_EXPORT void htridi_(f_int *nm, f_int *n, double *ar, double *ai, double *d, double *e,
                      double *e2, double *tau);
S_EXPORT void htribk_(f_int *nm, f_int *n, double *ar, double *ai, double *tau, f_int *m,
                      double *zr, double *zi);

/* Real general: balancing, Hessenberg reduction, QR iterations. */
S_EXPORT void balanc_(f_int *nm, f_int *n, double *a, f_int *low, f_int *igh, double *scale);
S_EXPORT void balbak_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *scale, f_int *m,
                      double *z);
S_EXPORT void elmhes_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *a, f_int *perm);
S_EXPORT void eltran_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *a, f_int *perm,
                      double *z);
S_EXPORT void hqr_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *h, double *wr,
                   double *wi, f_int *ierr);
S_EXPORT void hqr2_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *h, double *wr,
                    double *wi, double *z, f_int *ierr);

/* Complex general. */
S_EXPORT void cbal_(f_int *nm, f_int *n, double *ar, double *ai, f_int *low, f_int *igh,
                    double *scale);
S_EXPORT void cbabk2_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *scale, f_int *m,
                      double *zr, double *zi);
S_EXPORT void corth_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *ar, double *ai,
                     double *ortr, double *orti);
S_EXPORT void comqr_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *hr, double *hi,
                     double *wr, double *wi, f_int *ierr);
S_EXPORT void comqr2_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *ortr, double *orti,
                      double *hr, double *hi, double *wr, double *wi, double *zr, double *zi,
                      f_int *ierr);

/* Drivers. */
S_EXPORT void rs_(f_int *nm, f_int *n, double *a, double *w, f_int *matz, double *z, double *fv1,
                  double *fv2, f_int *ierr);
S_EXPORT void rg_(f_int *nm, f_int *n, double *a, double *wr, double *wi, f_int *matz, double *z,
                  f_int *iv1, double *fv1, f_int *ierr);
S_EXPORT void ch_(f_int *nm, f_int *n, double *ar, double *ai, double *w, f_int *matz, double *zr,
                  double *zi, double *fv1, double *fv2, double *fm1, f_int *ierr);
S_EXPORT void cg_(f_int *nm, f_int *n, double *ar, double *ai, double *wr, double *wi, f_int *matz,
                  double *zr, double *zi, double *fv1, double *fv2, double *fv3, f_int *ierr);
S_EXPORT void eigen1_(float *a, f_int *n, f_int *m, float *w, float *z, f_int *largest);

/* Single precision: SVD and the routines eigen1_ chains. */
S_EXPORT void svd_(float *x, f_int *n, f_int *p, float *u, f_int *nu, float *s, float *v,
                   f_int *nv);
S_EXPORT void svd2_(float *a, f_int *m, f_int *n, float *u, f_int *nu, float *s, float *v,
                    f_int *nv, float *b, float *c, float *t);
S_EXPORT void stred1_(f_int *nm, f_int *n, float *a, float *d, float *e, float *e2);
S_EXPORT void tridib_(f_int *n, float *eps1, float *d, float *e, float *e2, float *lb, float *ub,
                      f_int *m11, f_int *m, float *w, f_int *tags, f_int *ierr, float *rv4,
                      float *rv5);
S_EXPORT void tinvit_(f_int *nm, f_int *n, float *d, float *e, float *e2, f_int *m, float *w,
                      f_int *tags, float *z, f_int *ierr, float *rv1, float *rv2, float *rv3,
                      float *rv4, float *rv6);
S_EXPORT void trbak1_(f_int *nm, f_int *n, float *a, float *e, f_int *m, float *z);

#endif
