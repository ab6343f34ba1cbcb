/*
 * autoreg.h — vector autoregression: the Whittle recursion on sample
 * autocovariances, the maximum-entropy lattice fit on the data, and their
 * matrix kernels.  Fortran convention: every argument by pointer.
 */
#ifndef VOREL_STATS_TIMESERIES_AUTOREG_H
#define VOREL_STATS_TIMESERIES_AUTOREG_H

#include "core/s_types.h"

/* autoreg.cpp */
S_EXPORT void det8_(double *a, double *work, f_int *n, double *det);
/* Overwrites a with its inverse; ierr returns 0, or 1 on a zero pivot. lda must be at least n. */
S_EXPORT void ar_inv8_(double *a, f_int *n, f_int *lda, f_int *ierr);
/* acf holds maxorder + 1 slices of m×m, lag 0 first, and the coefficient arrays hold maxorder
   slices. aic and fstat need maxorder + 1 entries, indexed by order. */
S_EXPORT void ar8_(f_int *n, f_int *m, f_int *maxorder, double *acf, f_int *order, double *var,
                   double *coef, double *aic, double *fstat, double *bcoef, double *savecoef,
                   double *vf, double *vb, double *df, double *db, double *partialacf,
                   f_int *ierr);
S_EXPORT void transp8_(double *a, f_int *rows, f_int *cols);
/* Expects acf with the lag as last dimension and returns it with the lag first, divided by n; a
   nonzero corflag also scales it to correlations. */
S_EXPORT void mlag18_(f_int *n, f_int *m, f_int *lag, double *acf, f_int *corflag);
/* Centres x in place as well as filling resid, and both share the leading dimension ldx. */
S_EXPORT void arres8_(double *coef, f_int *p, double *x, f_int *m, double *resid, f_int *n,
                      f_int *start, f_int *ldx);

/* maxent.cpp */
S_EXPORT void mrauto8_(f_int *n, f_int *ldx, f_int *m, f_int *maxorder, double *x, f_int *order,
                       double *var, double *coef, double *bcoef, double *pf, double *pb,
                       double *w, double *bvar, double *w1, double *w2, double *w3, double *aic,
                       double *fstat, f_int *aicflag);
S_EXPORT void choles8_(double *a, f_int *k, f_int *lda);
S_EXPORT void forward8_(double *l, f_int *k, f_int *ld, double *b, f_int *ncol);
S_EXPORT void ts_post8_(double *l, f_int *k, f_int *ld, double *b, f_int *nrow, f_int *ldb);
S_EXPORT void arback8_(double *l, f_int *k, f_int *ld, double *b, f_int *nrow, f_int *ldb);

#endif
