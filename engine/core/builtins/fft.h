/*
 * fft.h — the discrete Fourier transform of complex data in place, along
 * one dimension of an array, for any length (mixed radix).
 */
#ifndef VOREL_CORE_BUILTINS_FFT_H
#define VOREL_CORE_BUILTINS_FFT_H

#include "core/memory/object.h"
#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Compiled routine, every argument by reference: transforms along the
 * dimension of length n (nspan = n times the faster dimensions) of the ntot
 * complex values z, with the exponent's sign opposite to that of d. */
S_EXPORT void fft(s_complex_struct *z, s_int *ntot, s_int *n, s_int *nspan, s_int *d);
/* The worker: isn's sign is the exponent's sign, its size the spacing of
 * consecutive complex values. */
S_EXPORT void fft2(s_complex_struct *z, long ntot, long n, long nspan, long isn,
                   struct s_evaluator *ev);

#ifdef __cplusplus
}
#endif

#endif
