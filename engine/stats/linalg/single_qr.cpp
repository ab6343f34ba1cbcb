/*
 * single_qr.cpp — single-precision back-substitution x = R⁻¹·b for several
 * right-hand sides (backsu_).
 *
 * Each inner product is formed by the engine's dot_ (single-precision
 * products accumulated in double).  A diagonal element that is zero or too
 * small for the division, |r(i,i)| ≤ |t|·1.2e-38, gives ±1.0e38 (the sign
 * of t; +1.0e38 for t = 0) instead of an overflow or a division by zero.
 */
#include "stats/linalg/single_qr.h"

#include <cmath>

#include "core/interface/fortran_util.h"

/* x = R⁻¹·b, R upper triangular p by p (leading dimension ld). */
void backsu_(float *r, f_int *p_, f_int *ld_, float *b, f_int *nb_, float *x) {
  const f_int p = *p_, ld = *ld_, nb = *nb_;
  const f_int one = 1;
  for (f_int i = p; i >= 1; --i) {
    const float rii = r[(i - 1) + (i - 1) * ld];
    for (f_int c = 1; c <= nb; ++c) {
      float *bc = b + (c - 1) * ld, *xc = x + (c - 1) * ld;
      float t = bc[i - 1];
      if (i < p) {
        float start = -bc[i - 1];
        f_int len = p - i;
        t = -dot_(&start, xc + i, &one, &len, r + (i - 1) + i * ld, ld_);
      }
      if (std::fabs(rii) > std::fabs(t) * 1.2e-38f)
        xc[i - 1] = t / rii;
      else
        xc[i - 1] = t >= 0 ? 1.0e38f : -1.0e38f;
    }
  }
}
