/*
 * rank_stats.h — exact null distributions of the two Wilcoxon statistics
 * (fwilcox.cpp, mw.cpp, psignrank.cpp) and the Kolmogorov-Smirnov
 * distributions (birnting.cpp, conover.cpp, ks2exact.cpp, pomeranz.cpp,
 * smirnov.cpp).  S code reaches them by name through .C and .Fortran.
 */
#ifndef VOREL_STATS_DISTRIBUTIONS_RANK_STATS_H
#define VOREL_STATS_DISTRIBUTIONS_RANK_STATS_H

#include "core/s_types.h"

S_EXPORT void fwilcox(s_int *k, s_int *len, s_int *m, s_int *n, double *out);
S_EXPORT void mw(s_int *m, s_int *n, double *out, s_int *k1, s_int *k2);
S_EXPORT double compute(int m, int n, int k);
S_EXPORT void psignrank(s_int *n, double *w);
/* The check psignrank makes of a .C caller's n and w before it writes the
 * counts: the engine installs it (psignrank_args.cpp); the counting code is
 * also built into a library without the engine, which leaves it empty. */
extern void (*psignrank_arg_check)(const s_int *n, const double *w);

S_EXPORT void S_birnTing(s_int *n, double *d, double *p);
S_EXPORT void S_conover(s_int *n, double *f, s_int *K, double *p);
S_EXPORT void ks2exact_(f_int *m, f_int *n, double *d, double *u, double *p);
S_EXPORT double pks2_(f_int *n, double *d);
S_EXPORT void spomeranz_(f_int *n, double *d, double *p);
S_EXPORT void S_smirnov(double *x, double *p);

#endif
