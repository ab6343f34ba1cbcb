/*
 * postfit.h — what S code computes after a Cox fit, from the fitted risk
 * scores exp(linear predictor): residuals (martingale, score, Schoenfeld),
 * sums of residual rows by group, baseline hazards and predicted survival
 * curves.  All are reached through .C with 64-bit integers; addup is the
 * accumulation step of S_agsurv3, for compiled code only.
 */
#ifndef VOREL_STATS_SURVIVAL_POSTFIT_H
#define VOREL_STATS_SURVIVAL_POSTFIT_H

#include "core/s_types.h"

/* ---- residuals (residuals.cpp) ---- */

// Martingale residuals, right-censored data; sets strata[n-1] = 1.
S_EXPORT void S_coxmart(s_int *nused, s_int *method, double *time, s_int *status,
                        s_int *strata, double *score, double *weights, double *resid);

// Martingale residuals, (start, stop] data; sets strata[n-1] = 1.
S_EXPORT void S_agmart(s_int *nused, s_int *method, double *start, double *stop, s_int *event,
                       double *score, double *weights, s_int *strata, double *resid);

// The same in one sweep over two sort indices (strata are cumulative ends).
S_EXPORT void S_agmart2(s_int *nused, s_int *method, double *start, double *stop,
                        s_int *event, s_int *nstrat, s_int *strata, s_int *sort1,
                        s_int *sort2, double *score, double *weights, double *resid,
                        double *work);

// Score residuals, right-censored data (n x p out).
S_EXPORT void S_coxscore(s_int *nused, s_int *nvar, double *y, double *covar, s_int *strata,
                         double *score, double *weights, s_int *method, double *resid,
                         double *work);

// Score residuals, (start, stop] data; adds into resid, which starts at 0.
S_EXPORT void S_agscore(s_int *nused, s_int *nvar, double *y, double *covar, s_int *strata,
                        double *score, double *weights, s_int *method, double *resid,
                        double *work);

// The risk-set-mean part of the score residuals, written over covar.
S_EXPORT void S_coxres12(s_int *nused, s_int *nvar, double *y, double *covar, s_int *strata,
                         double *score, s_int *method, double *work);

// Score residuals of (start, stop] data with one mean per event time.
S_EXPORT void S_agres12(s_int *nused, s_int *nvar, double *y, double *covar, s_int *strata,
                        double *score, s_int *method, double *resid, double *work);

// Schoenfeld residuals, written over the covariates of the event rows.
S_EXPORT void S_coxscho(s_int *nused, s_int *nvar, double *y, double *covar, double *score,
                        s_int *strata, s_int *method, double *work);

// Sums of the rows of x by group, in the order of each group's first row.
S_EXPORT void S_rowsum(s_int *dim, double *na_x, double *x, double *group);

/* ---- baseline hazard and predicted survival (hazard.cpp) ---- */

S_EXPORT void S_coxhaz2(s_int *n, double *score, s_int *mark, s_int *strata, double *hazard,
                        double *cumhaz);

S_EXPORT void S_aghaz2(s_int *n, double *start, double *stop, s_int *event, double *score,
                       s_int *strata, double *hazard, double *cumhaz);

S_EXPORT void S_agsurv1(s_int *sn, s_int *snvar, double *y, double *score, s_int *strata,
                        double *surv, double *varh, s_int *nsurv, double *xmat, double *d,
                        double *varcov, double *yy, s_int *shisn, double *hisy,
                        double *hisxmat, double *hisrisk, s_int *hisstrat);

S_EXPORT void S_agsurv2(s_int *sn, s_int *snvar, double *y, double *score, s_int *strata,
                        double *weights, double *surv, double *varh, double *xmat,
                        double *varcov, s_int *snsurv, double *d, s_int *sncurve,
                        double *newx, double *newrisk);

S_EXPORT void S_agsurv3(s_int *sn, s_int *snvar, s_int *sncurve, s_int *snpt, s_int *sse,
                        double *score, double *sy, double *r, double *coef, double *var,
                        double *xmean, s_int *scn, double *cy, double *cx, double *ssurv,
                        double *varh, double *sused, s_int *smethod);

// One step of S_agsurv3: hazard increment a with variance increment b at
// output row `step`.  Does nothing outside a call of S_agsurv3.
S_EXPORT void addup(int step, double a, double b);

#endif
