/*
 * bessel_lib.h — Bessel functions of complex argument and real order
 * (I, J, K, Y, the Hankel functions H(1), H(2)) and the Airy function Ai
 * with its derivative, with the calling convention, scaling codes,
 * underflow counts and return codes of the classic complex Bessel package.
 * Every argument is passed by pointer; integers are f_int.
 */
#ifndef VOREL_STATS_LINALG_BESSEL_LIB_H
#define VOREL_STATS_LINALG_BESSEL_LIB_H

#include "core/s_types.h"

S_EXPORT void tovanamoszbesi_(double *zr, double *zi, double *fnu, f_int *kode, f_int *n,
                              double *cyr, double *cyi, f_int *nz, f_int *ierr);
S_EXPORT void tovanamoszbesj_(double *zr, double *zi, double *fnu, f_int *kode, f_int *n,
                              double *cyr, double *cyi, f_int *nz, f_int *ierr);
S_EXPORT void tovanamoszbesk_(double *zr, double *zi, double *fnu, f_int *kode, f_int *n,
                              double *cyr, double *cyi, f_int *nz, f_int *ierr);
S_EXPORT void tovanamoszbesy_(double *zr, double *zi, double *fnu, f_int *kode, f_int *n,
                              double *cyr, double *cyi, f_int *nz, double *cwrkr, double *cwrki,
                              f_int *ierr);
S_EXPORT void tovanamoszbesh_(double *zr, double *zi, double *fnu, f_int *kode, f_int *m,
                              f_int *n, double *cyr, double *cyi, f_int *nz, f_int *ierr);
S_EXPORT void tovanamoszairy_(double *zr, double *zi, f_int *id, f_int *kode, double *air,
                              double *aii, f_int *nz, f_int *ierr);

/* Small complex helpers of the package. */
S_EXPORT double tovanamoszabs_(double *zr, double *zi);
S_EXPORT void tovanamoszdiv_(double *ar, double *ai, double *br, double *bi, double *cr,
                             double *ci);
S_EXPORT void tovanamoszmlt_(double *ar, double *ai, double *br, double *bi, double *cr,
                             double *ci);
S_EXPORT void tovanamoszexp_(double *ar, double *ai, double *br, double *bi);
S_EXPORT void tovanamoszlog_(double *ar, double *ai, double *br, double *bi, f_int *ierr);
S_EXPORT void tovanamoszsqrt_(double *ar, double *ai, double *br, double *bi);
S_EXPORT void tovanamoszshch_(double *zr, double *zi, double *cshr, double *cshi, double *cchr,
                              double *cchi);
S_EXPORT double tovanamosdgamln_(double *z, f_int *ierr);

#endif
