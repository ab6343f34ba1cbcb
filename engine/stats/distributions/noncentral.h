/*
 * noncentral.h — Poisson-mixture sums of the noncentral beta and chi-square
 * distribution functions (.C) and the bivariate normal upper-orthant
 * probability (.Fortran).
 */
#ifndef VOREL_STATS_DISTRIBUTIONS_NONCENTRAL_H
#define VOREL_STATS_DISTRIBUTIONS_NONCENTRAL_H

#include "core/s_types.h"

S_EXPORT void S_ncbeta_prob(s_int *k, double *I, double *G, double *P, double *x, double *lambda,
                            double *eps, double *out, s_int *n, double *a, double *b);
S_EXPORT void S_ncchisq_prob(s_int *k, double *I, double *G, double *P, double *x, double *lambda,
                             double *eps, double *out, s_int *n, double *df);
S_EXPORT void tovanpbivnorm_(f_int *n, double *ah, double *ak, double *r, double *out);
S_EXPORT double tovanfunpbivnorm_(double *ah, double *ak, double *r);

#endif
