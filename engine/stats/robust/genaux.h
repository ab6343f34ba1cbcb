/*
 * genaux.h — subsample drawing shared by the resampling estimators: a random
 * subsample of random size, a child bred from two population members, and
 * the lexicographic successor of a fixed-size subset.
 */
#ifndef VOREL_STATS_ROBUST_GENAUX_H
#define VOREL_STATS_ROBUST_GENAUX_H

#include "core/s_types.h"

S_EXPORT void getrandind_(f_int *n, f_int *np, f_int *mdx, f_int *itw, f_int *nsw);
S_EXPORT void marriage_(f_int *its, f_int *mdx, f_int *npop, double *prob, f_int *nsub,
                        double *gpar, f_int *itw, f_int *nsw, f_int *n, f_int *np, f_int *ipar,
                        f_int *iwork);
S_EXPORT void tovangenpn_(f_int *n, f_int *k, f_int *ind);

#endif
