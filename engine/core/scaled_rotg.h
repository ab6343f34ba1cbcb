/*
 * scaled_rotg.h — the BLAS rotation generator for pairs of any size.
 *
 * The library's generator squares its arguments, so a pair beyond about
 * 2^+-512 overflows to Inf (c = s = 0) or underflows to 0.  Such a pair is
 * first brought near 1 by a power of two (exact) and r scaled back; c, s
 * and z do not depend on the scale.  Every other pair goes to the library
 * unchanged, so its results keep their bits.  Used by the engine's singular
 * value decomposition and the mining library's least squares.
 */
#pragma once

#include <cmath>

extern "C" void drotg_(double *a, double *b, double *c, double *s);

namespace vorel {

inline void scaled_drotg(double &a, double &b, double &c, double &s) {
  const double big = std::fmax(std::fabs(a), std::fabs(b));
  if (big > 0 && std::isfinite(big) && !(big > 0x1p-500 && big < 0x1p500)) {
    int k;
    std::frexp(big, &k);
    a = std::ldexp(a, -k);
    b = std::ldexp(b, -k);
    drotg_(&a, &b, &c, &s);
    a = std::ldexp(a, k);
    return;
  }
  drotg_(&a, &b, &c, &s);
}

}  // namespace vorel
