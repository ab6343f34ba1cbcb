/*
 * single_qr.cpp — single-precision Gram-Schmidt QR factorisation (qrfact_,
 * zzqrfa_) and back-substitution x = R⁻¹·b for several right-hand sides
 * (backsu_).
 *
 * The factorisation appends the columns of x one at a time through the
 * column-insertion routine icol_, each at the position equal to its index,
 * so q and r grow to the full factorisation.  A column whose
 * orthogonalisation gives up stops the factorisation there, so the failure
 * flag icol_ leaves in globl_ stays set for the caller to see.
 *
 * Each inner product is formed by the engine's dot_ (single-precision
 * products accumulated in double).  A diagonal element that is zero or too
 * small for the division, |r(i,i)| ≤ |t|·1.2e-38, gives ±1.0e38 (the sign
 * of t; +1.0e38 for t = 0) instead of an overflow or a division by zero.
 */
#include "stats/linalg/single_qr.h"

#include <cmath>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "stats/linalg/gram_schmidt.h"

/* Appends column j of x as column j of the factorisation, j = 1..p. */
void zzqrfa_(f_int *n, f_int *p, float *x, float *q, float *r, float *work) {
  const f_int nn = *n;
  for (f_int j = 1; j <= *p; ++j) {
    const float *xj = x + (j - 1) * nn;
    for (f_int i = 0; i < nn; ++i) work[i] = xj[i];
    f_int pos = j;
    icol_(n, &pos, q, r, &pos, work, p);
    if (globl_.ierr != 0) return;  // later columns would build on a wrong basis
  }
}

/* zzqrfa_ with its n-real scratch block from the work stack. */
void qrfact_(f_int *n, f_int *p, float *x, float *q, float *r) {
  const f_int three = 3, one = 1;
  float *work = fort_real(jstkgt_(n, &three));  // refuses n < 1
  zzqrfa_(n, p, x, q, r, work);
  jstkrl_(&one);
}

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
