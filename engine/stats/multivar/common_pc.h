/*
 * common_pc.h — simultaneous diagonalisation of several symmetric matrices
 * by one orthogonal matrix (common principal components).
 */
#ifndef VOREL_STATS_MULTIVAR_COMMON_PC_H
#define VOREL_STATS_MULTIVAR_COMMON_PC_H

#include "core/s_types.h"

/* A: k p by p matrices (replaced by B' A_l B); n: k weights; B: start and
 * result; epsF in, largest change of B out; useG nonzero for the G iteration;
 * limit: sweeps beyond the first, count out; ierr 0, 1 or 2. */
S_EXPORT void falg(double *A, double *n, double *B, double *epsF, double *epsG, s_int *useG,
                   s_int *p, s_int *k, s_int *limit, s_int *ierr);

#endif
