/*
 * cpoly.h — zeros of a complex polynomial (Jenkins–Traub) and their helpers.
 * Fortran convention: every argument by pointer, 64-bit integers.
 */
#ifndef VOREL_STATS_TIMESERIES_CPOLY_H
#define VOREL_STATS_TIMESERIES_CPOLY_H

#include "core/s_types.h"

// The scalar state of the zero finder, shared by its steps.
struct cpoly_state {
  double shift_re, shift_im;  // the current shift s
  double step_re, step_im;    // the current correction t
  double pval_re, pval_im;    // P(s)
  double add_err, mul_err;    // error bounds of complex addition and multiplication
  double eta, big;            // relative precision and overflow bound
  f_int ncoef;                // coefficients of the current polynomial
};
extern "C" __attribute__((visibility("default"))) cpoly_state cpolycom_;

S_EXPORT void cpoly_(double *opr, double *opi, f_int *degree, double *zeror, double *zeroi,
                     f_int *fail);
S_EXPORT void cpolyscr_(double *opr, double *opi, f_int *degree, double *zeror, double *zeroi,
                        f_int *fail, double *pr, double *pi, double *hr, double *hi, double *qpr,
                        double *qpi, double *qhr, double *qhi, double *shr, double *shi);
S_EXPORT void mcon_(double *eta, double *big, double *smallest, double *base);
S_EXPORT double polycmod_(double *re, double *im);
S_EXPORT void cdivid_(double *ar, double *ai, double *br, double *bi, double *cr, double *ci);
S_EXPORT void polyev_(f_int *nn, double *sr, double *si, double *pr, double *pi, double *qr,
                      double *qi, double *pvr, double *pvi);
S_EXPORT double errev_(f_int *nn, double *qr, double *qi, double *ms, double *mp, double *are,
                       double *mre);
S_EXPORT double polyscale_(f_int *nn, double *pt, double *eta, double *big, double *smallest,
                           double *base);
S_EXPORT double cauchy_(f_int *nn, double *pt, double *q);

#endif
