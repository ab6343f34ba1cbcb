/*
 * survival.h — the compiled core of survival analysis.
 *
 * The shared matrix kit: row views over column-stored S matrices, and an
 * in-place LDL' decomposition of a symmetric, possibly singular matrix with
 * its generalised inverse and solve.  The fitting routines call these from
 * compiled code; they report no errors (singularity shows in the rank and in
 * zero diagonal entries).
 */
#ifndef VOREL_STATS_SURVIVAL_SURVIVAL_H
#define VOREL_STATS_SURVIVAL_SURVIVAL_H

#include "core/s_types.h"

/* ---- row views and the Cholesky kit (cholesky.cpp) ---- */

// nrow pointers into `array`, pointer i at array + i * ncol.  The pointer
// array lives in the current storage frame and goes with it.
S_EXPORT double **S_dmatrix(double *array, int ncol, int nrow);

// In-place LDL' decomposition of the n x n matrix seen through m (only the
// upper part is read).  Returns the rank, negated when some pivot fell below
// -8 * eps (the matrix is not non-negative definite).
S_EXPORT int S_cholesky2(double **m, int n, double toler);

// Replaces the decomposition by the inverse (upper part; the strict lower
// part ends up holding the inverse of L).
S_EXPORT void S_chinv2(double **m, int n);

// Solves A x = y with the decomposition, overwriting y; components of
// singular pivots come out 0.
S_EXPORT void S_chsolve2(double **m, int n, double *y);

/* ---- Cox fit for right-censored data (coxfit.cpp), reached through .C ---- */

// Newton-Raphson fit of the Cox model with Breslow (0) or Efron (1) ties,
// strata, offsets and weights.  sctest carries the tie method in and the
// score test out.
S_EXPORT void S_coxfit2(s_int *maxiter, s_int *nused, s_int *nvar, double *time, s_int *status,
                        double *covar, double *offset, double *weights, s_int *strata,
                        double *means, double *beta, double *u, double *imat, double *loglik,
                        s_int *flag, double *work, double *eps, double *tol_chol,
                        double *sctest);

// Log partial likelihood and martingale residuals of the model without
// covariates.
S_EXPORT void S_coxfit_null(s_int *nused, s_int *method, double *time, s_int *status,
                            double *score, double *weights, s_int *strata, double *loglik,
                            double *resid);

// Per-event-time details of a fitted model: risk-set means, score and
// information contributions, hazard increments and their variances.
// Raises an error, writing nothing, when the data hold more event times
// than ndead says the outputs have room for.
S_EXPORT void S_coxdetail(s_int *nused, s_int *nvar, s_int *ndead, double *y, double *covar,
                          s_int *strata, double *score, double *weights, double *means,
                          double *u, double *var, s_int *rmat, double *nrisk, double *work);

/* ---- Cox fit for counting-process data (agfit.cpp), reached through .C ---- */

S_EXPORT void S_agfit2(s_int *maxiter, s_int *nused, s_int *nvar, double *start, double *stop,
                       s_int *event, double *covar, double *offset, double *weights,
                       s_int *strata, double *means, double *beta, double *u, double *imat,
                       double *loglik, s_int *flag, double *work, s_int *end, double *eps,
                       double *tol_chol, double *sctest);

// The exact partial likelihood for tied event times (no weights).
S_EXPORT void S_agexact(s_int *maxiter, s_int *nused, s_int *nvar, double *start, double *stop,
                        s_int *event, double *covar, double *offset, s_int *strata,
                        double *means, double *beta, double *u, double *imat, double *loglik,
                        s_int *flag, double *work, s_int *work2, double *eps, double *tol_chol,
                        double *sctest);

S_EXPORT void S_agfit_null(s_int *nused, s_int *method, double *start, double *stop,
                           s_int *event, double *offset, double *weights, s_int *strata,
                           double *loglik);

// Enumeration of the subsets of size nloops of min .. max-1, in
// lexicographic order; the caller stops at the first result below min.
S_EXPORT void S_init_doloop(int min, int max);
S_EXPORT int S_doloop(int nloops, int *index);

/* ---- Wald tests and concordance counts (concordance.cpp), through .C ---- */

// Wald statistics b' V^- b for ntest vectors; nvar comes back as rank(V).
S_EXPORT void S_coxph_wtest(s_int *nvar, s_int *ntest, double *var, double *b, double *solve,
                            double *tolerch);

// Pair counts of a prediction against survival times: concordant, discordant,
// tied on time, tied on prediction, and pairs ending in a censored row.
S_EXPORT void S_survConcordance(s_int *n, double *time, s_int *status, double *x, s_int *ntree,
                                double *xsort, s_int *twork, s_int *count);

/* ---- G-rho tests (survdiff.cpp), through .C ---- */

// Observed and expected events per group and stratum, and the variance
// matrix of their differences, for the G-rho family of k-sample tests.
S_EXPORT void S_survdiff2(s_int *n, s_int *ngroup, s_int *nstrat, double *rho, double *time,
                          s_int *status, s_int *group, s_int *strata, double *obs, double *exp,
                          double *var, double *risk, double *kaplan);

/* ---- survival curves (survfit.cpp), reached through .C ---- */

// Kaplan-Meier (method 1) or Fleming-Harrington (2, or 3 with tied events
// spread) curves with Greenwood (error 1) or Aalen variances, right-censored.
S_EXPORT void S_survfit2(s_int *n, double *y, double *unused, double *weights, s_int *strata,
                         s_int *method, s_int *error, double *mark, double *surv,
                         double *varhaz, double *risksum, s_int *npoints);

// The same for (start, stop] data, evaluated at given times per stratum.
S_EXPORT void S_survfit3(s_int *n, double *y, double *weights, s_int *strata, s_int *method,
                         s_int *error, s_int *nstrat, double *ntime, double *times,
                         double *nevent, double *surv, double *varhaz, double *nrisk,
                         double *nenter, double *ncensor);

// Averaged hazard increment and its square over tied events.
S_EXPORT void S_survfit4(s_int *n, s_int *ndeath, double *x1, double *x2);

// Curve points at requested times, per stratum.
S_EXPORT void S_survindex2(s_int *n, double *stime, s_int *strata, s_int *ntime, double *time,
                           s_int *nstrat, s_int *indx, s_int *indx2);

// Rows of a printed curve summary at requested times: number at risk,
// cumulative counts and the curve values in force at each time.
S_EXPORT void S_survindex3(s_int *n, double *stime, s_int *strata, s_int *ntime, double *time,
                           double *unused, double *nrisk, s_int *cnt1, s_int *cnt2,
                           s_int *cnt3, double *val1, double *val2, double *val3, double *val4,
                           double *onrisk, s_int *ocnt1, s_int *ocnt2, s_int *ocnt3,
                           double *oval1, double *oval2, double *oval3, double *oval4,
                           double *start_time, s_int *extend, s_int *scount, double *newtime);

#endif
