/*
 * linpack_util.h — small helpers shared by the LINPACK-style routines.
 *
 * Internal to the linear-algebra sources: 1-based column-major addressing,
 * Fortran's SIGN, and complex arithmetic done the way the LINPACK routines
 * spell it out (moduli |Re| + |Im| for zero tests, division scaled by the
 * larger part of the divisor), with std::complex<double> as the element type
 * and a cast to f_dcomplex at each BLAS call.  Nothing here is exported.
 */
#ifndef VOREL_STATS_LINALG_LINPACK_UTIL_H
#define VOREL_STATS_LINALG_LINPACK_UTIL_H

#include <cmath>
#include <complex>

#include "stats/linalg/lapack.h"

namespace linpack {

using zc = std::complex<double>;

/* Address of element (i, j), 1-based, of a column-major array. */
template <class T>
inline T *at(T *a, f_int ld, f_int i, f_int j) {
  return a + (i - 1) + (j - 1) * ld;
}

/* Fortran SIGN(a, b): |a| with the sign of b (b = -0 counts as positive). */
inline double fsign(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }
inline float fsign(float a, float b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

/* The LINPACK modulus used in zero tests: |Re| + |Im|. */
inline double cabs1(zc z) { return std::fabs(z.real()) + std::fabs(z.imag()); }

/* a / b with the divisor scaled by its larger part (Smith's method). */
inline zc cdiv(zc a, zc b) {
  double ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
  if (std::fabs(br) >= std::fabs(bi)) {
    double r = bi / br, d = br + bi * r;
    return zc((ar + ai * r) / d, (ai - ar * r) / d);
  }
  double r = br / bi, d = bi + br * r;
  return zc((ar * r + ai) / d, (ai * r - ar) / d);
}

/* Modulus by the C library's cabs (hypot: no intermediate overflow). */
inline double cmod(zc z) { return std::hypot(z.real(), z.imag()); }

inline f_dcomplex *fz(zc *p) { return reinterpret_cast<f_dcomplex *>(p); }
inline const f_dcomplex *fz(const zc *p) { return reinterpret_cast<const f_dcomplex *>(p); }
inline zc tozc(f_dcomplex v) { return zc(v.r, v.i); }

inline const f_int ONE = 1;

}  // namespace linpack

#endif
