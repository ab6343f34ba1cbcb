/*
 * survreg.h — parametric survival regression, the sparse-block Cholesky kit
 * and the callbacks through which S code supplies penalties and error
 * distributions.  Everything here is reached by name: the .C entry points
 * from S code, the rest from compiled code.
 */
#ifndef VOREL_STATS_SURVIVAL_SURVREG_H
#define VOREL_STATS_SURVIVAL_SURVREG_H

#include "core/memory/object.h"
#include "core/s_types.h"

/* ---- censored likelihood terms and the Newton fit (survreg.cpp) ---- */

// Per-observation log-likelihood terms and derivatives at given eta, log sigma.
S_EXPORT void S_survreg_g(s_int *n, double *y, s_int *ny, double *eta, double *logsigma,
                          double *deriv, s_int *nderiv, s_int *dist);

// Location-scale regression of censored data by S_rnewton.
S_EXPORT void S_survreg(s_int *maxiter, s_int *n, s_int *nvar, double *y, s_int *ny,
                        double *covar, double *offset, double *beta, s_int *nparms,
                        double *parms, double *u, double *imat, double *loglik, s_int *flag,
                        double *eps, double *deriv, s_int *dist);

typedef void (*S_rnewton_lik)(int n, int nvar, double *beta, double *loglik);
typedef void (*S_rnewton_deriv)(int n, int nvar, double *beta, double *u, double **imat);

// Newton-Raphson with step halving and an adaptive ridge.
S_EXPORT int S_rnewton(int *maxiter, int n, int nvar, double *beta, double *u, double **imat,
                       double eps, double *loglik, S_rnewton_lik loglikf,
                       S_rnewton_deriv derivf, double *newbeta, double *savediag, int trace);

/* ---- weighted regression with per-stratum scales (survreg2.cpp) ---- */

S_EXPORT void S_survreg2(s_int *maxiter, s_int *n, s_int *nvar, double *y, s_int *ny,
                         double *covar, double *wt, double *offset, double *beta,
                         s_int *nstrat, s_int *strat, double *u, double *imat, double *loglik,
                         s_int *flag, double *eps, double *tol_chol, s_int *dist,
                         s_int *debug);
S_EXPORT void S_survreg3(s_int *maxiter, s_int *n, s_int *nvar, double *y, s_int *ny,
                         double *covar, double *wt, double *offset, double *beta,
                         s_int *nstrat, s_int *strat, double *u, double *imat, double *loglik,
                         s_int *flag, double *eps, double *tol_chol, s_int *dist,
                         s_int *debug);

/* ---- penalised regression with frailty terms (survreg4.cpp) ---- */

S_EXPORT void S_survreg4(s_int *maxiter, s_int *n, s_int *nvar0, double *y, s_int *ny,
                         double *covar, double *wt, double *offset, double *beta,
                         s_int *nstrat, s_int *strat, double *u, double *imat, double *jmat,
                         double *loglik, s_int *flag, double *eps, double *tol_chol,
                         s_int *dist, s_int *debug, s_int *ptype, s_int *pdiag, s_int *nfrail,
                         s_int *frail, double *fdiag);
S_EXPORT void S_survreg5(s_int *maxiter, s_int *n, s_int *nvar0, double *y, s_int *ny,
                         double *covar, double *wt, double *offset, double *beta,
                         s_int *nstrat, s_int *strat, double *u, double *imat, double *jmat,
                         double *loglik, s_int *flag, double *eps, double *tol_chol,
                         s_int *dist, s_int *debug, s_int *ptype, s_int *pdiag, s_int *nfrail,
                         s_int *frail, double *fdiag);

/* ---- Cholesky with a sparse diagonal block (cholesky3.cpp) ---- */

S_EXPORT int S_cholesky3(double **matrix, int n, int m, double *diag, double toler);
S_EXPORT void S_chsolve3(double **matrix, int n, int m, double *diag, double *y);
S_EXPORT void S_chinv3(double **matrix, int n, int m, double *fdiag);
S_EXPORT void S_chprod3(double **matrix, int n, int m);

/* ---- callbacks into S code (coxcall.cpp, survcall.cpp) ---- */

S_EXPORT s_object *S_init_coxcall1(s_object *frame, s_object *length, s_object *expr);
S_EXPORT s_object *S_init_coxcall2(s_object *frame, s_object *length, s_object *expr);
S_EXPORT s_object *S_init_survcall(s_object *frame, s_object *n, s_object *expr);
S_EXPORT void S_cox_callback(int which, double *coef, double *first, double *second,
                             double *penalty, s_int *flag);
S_EXPORT void S_surv_callback(double *z, double *result);

/* The room of the caller's second-derivative array for a set: its length
 * for a diagonal penalty (the default), its square for a full one.  The fits
 * say which before they call back; a longer component is an error. */
S_EXPORT void S_cox_callback_room(int which, int full);

/* ---- penalised Cox fits with frailty terms (coxpen.cpp) ---- */

S_EXPORT void S_coxfit4_a(s_int *nused, s_int *nvar, double *yy, double *covar2, double *offset,
                          double *weights, s_int *strata, double *means, double *beta,
                          double *u, double *loglik, s_int *method, s_int *ptype, s_int *pdiag,
                          s_int *nfrail, s_int *frail);
S_EXPORT void S_coxfit4_b(s_int *maxiter, s_int *nused, s_int *nvar, double *beta, double *u,
                          double *imat, double *jmat, double *loglik, s_int *flag, double *eps,
                          double *tolerch, s_int *method, s_int *nfrail, double *fbeta,
                          double *fdiag);
S_EXPORT void S_coxfit4_c(s_int *nused, s_int *nvar, s_int *method, double *expect);
S_EXPORT void S_agfit4_a(s_int *nused, s_int *nvar, double *yy, double *covar2, double *offset,
                         double *weights, s_int *strata, double *means, double *beta, double *u,
                         double *loglik, s_int *method, s_int *ptype, s_int *pdiag,
                         s_int *nfrail, s_int *frail);
S_EXPORT void S_agfit4_b(s_int *maxiter, s_int *nused, s_int *nvar, double *beta, double *u,
                         double *imat, double *jmat, double *loglik, s_int *flag, double *eps,
                         double *tolerch, s_int *method, s_int *nfrail, double *fbeta,
                         double *fdiag);
S_EXPORT void S_agfit4_c(s_int *nused, s_int *nvar, s_int *method, double *expect);
S_EXPORT void S_coxfit5_a(s_int *nused, s_int *nvar, double *yy, double *covar2, double *offset,
                          double *weights, s_int *strata, s_int *sort, double *means,
                          double *beta, double *u, double *loglik, s_int *method, s_int *ptype,
                          s_int *pdiag, s_int *nfrail, s_int *frail);
S_EXPORT void S_coxfit5_b(s_int *maxiter, s_int *nused, s_int *nvar, s_int *strata,
                          double *beta, double *u, double *imat, double *jmat, double *loglik,
                          s_int *flag, double *eps, double *tolerch, s_int *method,
                          s_int *nfrail, double *fbeta, double *fdiag);
S_EXPORT void S_coxfit5_c(s_int *nused, s_int *nvar, s_int *strata, s_int *method,
                          double *expect);
S_EXPORT void S_agfit5_a(s_int *nused, s_int *nvar, double *yy, double *covar2, double *offset,
                         double *weights, s_int *strata, s_int *sort, double *means,
                         double *beta, double *u, double *loglik, s_int *method, s_int *ptype,
                         s_int *pdiag, s_int *nfrail, s_int *frail);
S_EXPORT void S_agfit5_b(s_int *maxiter, s_int *nused, s_int *nvar, s_int *strata,
                         double *beta, double *u, double *imat, double *jmat, double *loglik,
                         s_int *flag, double *eps, double *tolerch, s_int *method,
                         s_int *nfrail, double *fbeta, double *fdiag);
S_EXPORT void S_agfit5_c(s_int *nused, s_int *nvar, s_int *strata, s_int *method,
                         double *expect);

/* The number of coefficients a penalty set was registered for (-1: none). */
long vorel_coxcall_length(int which);

#endif
