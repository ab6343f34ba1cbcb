/*
 * smoothing.h — interpolation and smoothing routines that S code reaches by
 * name: interpolating and monotone cubic splines, linear and step
 * interpolation, kernel regression and density, binned bandwidth criteria,
 * hexagonal binning and two-way histograms, and the loess family (local
 * regression on a k-d tree with vertex interpolation, loess_*.cpp).
 *
 * Every routine takes its arguments by reference; counts, codes and flags
 * are 64-bit words (s_int / f_int), reals double unless a routine works on
 * single-precision coordinates (hexagon binning, two-way histograms).
 */
#ifndef VOREL_STATS_SMOOTHING_SMOOTHING_H
#define VOREL_STATS_SMOOTHING_SMOOTHING_H

#include <cstdint>
#include <cstring>

#include "core/s_types.h"

/* ---- interpolating cubic splines (cubic_spline.cpp) ---- */
S_EXPORT void S_cubic_spline(s_int *n, double *x, double *y, s_int *codes, double *values,
                             s_int *nout, double *xout, double *out, s_int *deriv,
                             s_int *extrap);
S_EXPORT void cubic_spline_new_y(s_int *codes, double *values, s_int n, const double *x,
                                 const double *y, const double *M, s_int nout,
                                 const double *xout, double *out, s_int deriv,
                                 const s_int *extrap);
S_EXPORT void linear_tridiagonal_band(s_int n, const double *diag, const double *below,
                                      const double *above, double *u, const double *rhs,
                                      double *scratch);
S_EXPORT void linear_tridiagonal_periodic(s_int n, const double *diag, const double *below,
                                          const double *above, double corner_below,
                                          double corner_above, double *u, const double *rhs,
                                          double *scratch, double *mdiag, double *cvec,
                                          double *corr);
S_EXPORT void S_cubic_spline_newx(double *x, double *from, double *to, s_int *n, s_int *nout,
                                  s_int *len, double *out);

/* ---- monotone cubic splines (mono_spline.cpp) ---- */
S_EXPORT void S_mono_cubic_spline(s_int *n, double *x, double *y, double *boundary,
                                  s_int *nout, double *xout, double *out);

/* ---- linear and step interpolation (approx.cpp) ---- */
S_EXPORT void approx8_(double *x, double *y, f_int *n, double *xout, f_int *m, f_int *rule,
                       double *f, double *yout, f_int *order);

/* ---- kernel regression and density (kernels.cpp) ---- */
S_EXPORT double ksbox8_(double *u, double *h);
S_EXPORT double kstriangle8_(double *u, double *h);
S_EXPORT double ksparzen8_(double *u, double *h);
S_EXPORT double ksnormal8_(double *u, double *h);
S_EXPORT void ksmoreg8_(double *x, double *y, f_int *n, double *xp, double *yp, f_int *m,
                        f_int *kernel, double *h);
S_EXPORT void ksmoden8_(double *x, f_int *n, double *xp, double *dens, f_int *m, f_int *kernel,
                        double *h);

/* ---- binned bandwidth criteria (bandwidth.cpp) ---- */
S_EXPORT void S_bw_den_bin8(s_int *n, s_int *nb, double *d, double *x, s_int *cnt);
S_EXPORT void S_bw_ucv_bin8(s_int *n, s_int *nb, double *d, s_int *cnt, double *h, double *u);
S_EXPORT void S_bw_bcv_bin8(s_int *n, s_int *nb, double *d, s_int *cnt, double *h, double *u);
S_EXPORT void S_bw_phi4_bin8(s_int *n, s_int *nb, double *d, s_int *cnt, double *h, double *u);
S_EXPORT void S_bw_phi6_bin8(s_int *n, s_int *nb, double *d, s_int *cnt, double *h, double *u);

/* ---- hexagonal binning and two-way histograms (hexbin.cpp) ---- */
S_EXPORT void sshexbin_(float *x, float *y, f_int *cell, f_int *cnt, float *xcm, float *ycm,
                        float *size, float *shape, float *rx, float *ry, f_int *bnd, f_int *n);
S_EXPORT void sshexcel_(float *x, float *y, f_int *cell, float *size, float *shape, float *rx,
                        float *ry, f_int *bnd, f_int *n);
S_EXPORT void sshexsmo_(f_int *cell, f_int *cnt, f_int *n, f_int *nmax, f_int *sm, f_int *ncol,
                        f_int *wts);
S_EXPORT void ssherode_(f_int *cell, f_int *cnt, f_int *n, f_int *bnd, f_int *erode,
                        f_int *wcnt, f_int *list, f_int *sides, f_int *nbor, f_int *exist);
S_EXPORT void hist2d_(float *x, float *y, f_int *n, float *xb, f_int *nxb, float *yb,
                     f_int *nyb, f_int *density, float *z);

namespace vsmooth {
/* Formats a message and ends the call with the engine error. */
[[noreturn]] void fail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* The engine's double NA, written directly. */
inline void set_na(double *x) {
  const uint64_t b = 0x7fffffff7fffffffULL;
  std::memcpy(x, &b, sizeof b);
}
}  // namespace vsmooth

#endif
