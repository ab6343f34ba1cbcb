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
#ifdef __cplusplus
/* Whether fftmix8_ may use its AVX passes where the processor has them (the
 * default); false keeps it to the SSE2 ones, whose results are the same, so
 * that tests can compare the two. */
void fft_allow_wide(bool allow);
#endif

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

/* arspec.cpp */
S_EXPORT void arspec8_(f_int *nser, f_int *order, double *var, double *coef, f_int *nf,
                       double *deltat, double *spec, double *wa, double *wb, f_int *ierr);
S_EXPORT void cvert16_(double *a, f_int *n, f_int *ierr);

/* spec_util.cpp */
S_EXPORT void spcout8_(double *spec, f_int *nf, f_int *nser, double *specout, double *coh,
                       double *phase, double *icoh);
S_EXPORT void phscont8_(double *phase, f_int *n);
S_EXPORT double dfloor_(double *x);
S_EXPORT void peaks_(double *x, f_int *span, f_int *strict, f_int *n, f_int *nser, double *peak);
S_EXPORT void mlag8_(f_int *n, f_int *ldx, f_int *nser, f_int *maxlag, double *x, double *xmean,
                     double *acv);
S_EXPORT void tsmiss8_(double *x, f_int *ldx, f_int *nser, f_int *istart, f_int *nlen,
                       f_int *ierr);

/* tapers.cpp */
S_EXPORT void taper8_(double *x, f_int *n, double *p, double *u1, double *u2, double *u4);
S_EXPORT void detrnd8_(double *x, f_int *n, f_int *flag);
S_EXPORT void demod8_(double *x, f_int *n, double *freq, double *re, double *im);
S_EXPORT void lopass8_(double *x, f_int *n, double *freq, f_int *k, double *w);
S_EXPORT void polar8_(double *re, double *im, f_int *n);
S_EXPORT void demod18_(double *x, f_int *n, double *freq, double *cutoff, f_int *nfilt,
                       double *w, double *amp, double *phase);
S_EXPORT double filterval8_(f_int *i, double *y, double *init);
S_EXPORT void recfil8_(double *x, double *coef, double *init, f_int *n, f_int *p, double *y);

#endif
