/*
 * gram_schmidt.h — single-precision Gram-Schmidt QR column insertion
 * (icol_) and the COMMON block of its orthogonalisation controls (globl_).
 *
 * These belong with the classic statistical routines; they are the part of
 * that code the single-precision QR factorisation (qrfact_) needs.
 */
#ifndef VOREL_STATS_LINALG_GRAM_SCHMIDT_H
#define VOREL_STATS_LINALG_GRAM_SCHMIDT_H

#include "core/s_types.h"

/* COMMON /globl/: failure flag of the last orthogonalisation, then the
 * controls sigma, theta and eps that the caller of the factorisation sets. */
struct gs_controls {
  f_int ierr;   // 1 when the last orthogonalisation gave up, else 0
  float sigma;  // weight of the coefficient norm in the acceptance test
  float theta;  // reorthogonalisation factor (accept when theta*nu >= nu_prev + sigma*tau)
  float eps;    // relative size under which a remainder is accepted outright
};
extern "C" __attribute__((visibility("default"))) gs_controls globl_;

/* Inserts the m-vector v as column j of the m by k factorisation q·r whose
 * first k-1 columns are held on entry; r has leading dimension ldr. */
S_EXPORT void icol_(f_int *m, f_int *k, float *q, float *r, f_int *j, float *v, f_int *ldr);

#endif
