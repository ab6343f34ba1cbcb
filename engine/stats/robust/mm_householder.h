/*
 * mm_householder.h — Householder least-squares kernels of MM regression:
 * H12, the triangularisation with pseudorank decision, the full-rank solve.
 */
#ifndef VOREL_STATS_ROBUST_MM_HOUSEHOLDER_H
#define VOREL_STATS_ROBUST_MM_HOUSEHOLDER_H

#include "core/s_types.h"

/* Declares the steps of a Householder least-squares solve as six separate routines. Each argument,
   scalars and dimensions included, is passed by pointer, so a caller needs an addressable variable
   even for a constant. They return void, so a pseudorank or a solution can reach the caller only
   through those pointers. */
S_EXPORT void s_h12mm_(f_int *mode, f_int *lp, f_int *l1, f_int *m, double *u, f_int *iue,
                       double *up, double *c, f_int *ice, f_int *icv, f_int *ncv, f_int *unused);
S_EXPORT void s_rmtrmm_(double *a, f_int *m, f_int *k, f_int *mda, f_int *intch, double *tau,
                        f_int *kr, double *sf, double *sg, double *sh, f_int *ip);
S_EXPORT void s_riclmm_(double *a, double *b, f_int *m, f_int *k, f_int *mda, double *x,
                        double *sh, f_int *ip);
S_EXPORT void s_solvmm_(double *a, double *b, f_int *unused1, f_int *k, f_int *mda, f_int *unused2);
S_EXPORT void s_permmm_(double *v, f_int *ip, f_int *k, f_int *unused);
S_EXPORT void s_swapmm_(double *a, double *b, f_int *n, f_int *inca, f_int *incb, f_int *unused);

#endif
