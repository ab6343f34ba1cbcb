/*
 * spectrum.h — the fast Fourier transform and the spectrum routines:
 * periodogram and cross-spectra, the autoregressive spectrum, kernels,
 * tapers, filters and the output helpers of the spectrum array.
 * Fortran convention throughout: every argument by pointer, 64-bit integers.
 */
#ifndef VOREL_STATS_TIMESERIES_SPECTRUM_H
#define VOREL_STATS_TIMESERIES_SPECTRUM_H

#include "core/s_types.h"

/* fft.cpp */
S_EXPORT void fftfac_(f_int *n, f_int *m, f_int *kt, f_int *nfac, f_int *ierr);
S_EXPORT void fftmix8_(double *a, double *b, f_int *ntot, f_int *n, f_int *nspan, f_int *isn,
                       f_int *m, f_int *kt, f_int *nfac);
S_EXPORT void fftchk_(f_int *n, f_int *nlow, f_int *nhigh);

/* pgram.cpp */
S_EXPORT void pgram8_(double *x, f_int *ldx, f_int *n, f_int *npad, f_int *nser, double *kernel,
                      f_int *m, double *taper, double *spec, double *deltat, double *xr,
                      double *xi, double *freq, double *work, double *df, double *bw,
                      f_int *ierr);
S_EXPORT void cvm8_(double *x, double *k, f_int *n, f_int *m, f_int *sides, f_int *ends,
                    double *y);
S_EXPORT void daniell8_(f_int *spans, f_int *nspans, double *kernel, f_int *len, double *work,
                        double *work2);
S_EXPORT void spectaper8_(double *x, f_int *n, f_int *nunused, double *p);
S_EXPORT void movew8_(double *src, double *dst, f_int *n);
S_EXPORT void fillw8_(double *dst, double *value, f_int *n);

#endif
