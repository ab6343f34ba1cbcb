/*
 * lifedata.h — routines of the censored-data distribution code: the
 * location-scale likelihood of censored and truncated observations and its
 * derivatives, the standardised distribution functions, and the shared
 * deviate-limit mode and trace level.
 */
#ifndef VOREL_STATS_LIFEDATA_LIFEDATA_H
#define VOREL_STATS_LIFEDATA_LIFEDATA_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/s_types.h"

extern "C" {
extern f_int lstd_;    // 1: soft deviate limits, 0: hard limits
extern f_int cendum_;  // trace level of the current fit
}

S_EXPORT void phiall_(double *F, double *S, double *f, double *fp, double *z, f_int *kdist);
S_EXPORT double phibf_(double *z, f_int *kdist);
S_EXPORT double phibl_(double *z, f_int *kdist);
S_EXPORT double fcdfml_(double *z, f_int *kdist);
S_EXPORT double fpdfl_(double *z, double *logsig, f_int *kdist);
S_EXPORT double fcdfn_(double *z);
S_EXPORT double phin_(double *z);
S_EXPORT double ztran_(double *z, f_int *kdist);
S_EXPORT double flikei_(f_int *code, double *z1, double *z2, double *logsig, f_int *kdist);
S_EXPORT double fliket_(f_int *code, double *z1, double *z2, double *logsig, f_int *nty,
                        f_int *tcode, double *t1, double *t2, f_int *kdist);
S_EXPORT void deriv_(double *rec, f_int *code, double *z1, double *z2, f_int *kdist);
S_EXPORT void derivt_(double *rec, f_int *code, double *z1, double *z2, f_int *nty, f_int *tcode,
                      double *t1, double *t2, f_int *kdist);
S_EXPORT void calerf_(double *x, double *result, f_int *jint);
S_EXPORT double dxerc_(double *x);
S_EXPORT double quant_(double *p, f_int *kdist);
S_EXPORT double pinv_(double *q);
S_EXPORT double upck_(double *v, f_int *kdist);
S_EXPORT double fpfail_(float *codes, float *weights, f_int *n);
S_EXPORT double dfxmu_(f_int *i, double *x, f_int *nrow, f_int *nter, double *theta,
                       f_int *nparm, double *cq, double *sigma);
S_EXPORT double flike_(float *y, double *x, float *codes, float *weights, f_int *nty, float *ty,
                       float *tcodes, f_int *nrow, f_int *nter, f_int *ny, double *diag,
                       double *tmat, double *beta, f_int *kdist, double *theta, f_int *nparm,
                       double *cq);

/* Index sort of the 2n ends, also giving the sorted values (sort.cpp);
   work holds 2n 8-byte words. */
void lifedata_sort_ends(const float *values, f_int n, f_int *index, float *sorted,
                        uint64_t *work);

/* Scratch of the given number of 8-byte words (sort.cpp): a block kept
   from call to call (fresh pages cost more than the sort itself), or, for
   very large requests, one owned by `own` for the caller's call only. */
uint64_t *lifedata_scratch(size_t words, std::unique_ptr<uint64_t[]> &own);

/* A code stored as a real, read as the integer part of code + 0.01. */
inline f_int ld_code(float c) { return (f_int)(c + 0.01f); }

#endif
