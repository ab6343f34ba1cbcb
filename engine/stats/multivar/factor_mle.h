/*
 * factor_mle.h — maximum-likelihood factor analysis over the uniquenesses,
 * and the packed positive-definite solver it uses.
 */
#ifndef VOREL_STATS_MULTIVAR_FACTOR_MLE_H
#define VOREL_STATS_MULTIVAR_FACTOR_MLE_H

#include "core/s_types.h"

/* Fits the m-factor model to the packed p by p matrix A (see factor_mle.cpp). */
S_EXPORT void S_factor_mle(double *a, s_int *p, s_int *m, double *psi, double *evals,
                           double *evecs, s_int *ifail, double *start, double *disc,
                           double *bounds, s_int *nstart, s_int *ictl, double *rctl);

/* Solves a packed symmetric positive-definite system with equilibration when needed. */
S_EXPORT void solpak_(f_int *n, f_int *nrhs, double *ap, double *afp, double *s, double *b,
                      f_int *ldb, double *x, f_int *ldx, double *rcond, double *ferr,
                      double *berr, double *work, f_int *iwork, f_int *info);

#endif
