/*
 * agfit3.h — the Cox fit for (start, stop] data over two sort indices,
 * reached through .C with 64-bit integers.
 */
#ifndef VOREL_STATS_SURVIVAL_AGFIT3_H
#define VOREL_STATS_SURVIVAL_AGFIT3_H

#include "core/s_types.h"

// Newton-Raphson fit with Breslow (sctest 0 on entry) or Efron (1) ties,
// strata as cumulative stratum ends, sort1 by stratum and decreasing stop,
// sort2 by stratum and decreasing start (row numbers from 0).  covar2 comes
// back centred; sctest returns the score test at the starting values.
S_EXPORT void S_agfit3(s_int *maxiter, s_int *nused, s_int *nvar, double *start, double *stop,
                       s_int *event, double *covar2, double *offset, double *weights,
                       s_int *nstrat, s_int *strata, s_int *sort1, s_int *sort2,
                       double *means, double *beta, double *u, double *imat2,
                       double *loglik, s_int *flag, double *work, double *eps,
                       double *tol_chol, double *sctest);

#endif
