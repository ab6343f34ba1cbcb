/*
 * cov_models.h — equal-correlation (ecm) and proportional (pcm) covariance
 * models of k groups.  Fourteen arguments by address: S, p, k, n, limit,
 * tolerance, Sigma inverse (start in, fit out), scales, log|Sigma|, Sigma,
 * work (P R^-1 out), rank, log-likelihood, status.
 */
#ifndef VOREL_STATS_MULTIVAR_COV_MODELS_H
#define VOREL_STATS_MULTIVAR_COV_MODELS_H

#include "core/s_types.h"

S_EXPORT void ecm(double *S, s_int *p, s_int *k, s_int *n, s_int *limit, double *tol,
                  double *Sinv, double *D, double *logdet, double *Sigma, double *work,
                  s_int *rank, double *loglik, s_int *status);
S_EXPORT void pcm(double *S, s_int *p, s_int *k, s_int *n, s_int *limit, double *tol,
                  double *Sinv, double *rho, double *logdet, double *Sigma, double *work,
                  s_int *rank, double *loglik, s_int *status);

#endif
