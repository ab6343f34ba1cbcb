/*
 * gram_schmidt.cpp — insertion of one column into a single-precision
 * Gram-Schmidt factorisation A = Q·R (icol_), with the controls block globl_.
 *
 * The method is the stable updating of Daniel, Gragg, Kaufman and Stewart:
 * the new column is orthogonalised against Q by repeated classical
 * Gram-Schmidt passes until the remainder can be trusted (a pass is accepted
 * when the remainder did not shrink by more than the factor theta, or when it
 * is negligible beside the original length); the coefficients and the
 * remainder length form a full column of R, which plane reflections applied
 * from the bottom up fold back into triangular form, the same reflections
 * being applied to the columns of Q.
 *
 * All arithmetic is single precision except the inner products, which are
 * accumulated in double and rounded.  Failure (more than four passes without
 * acceptance) is reported only through globl_.ierr; the factorisation is then
 * left with R shifted and the column not inserted.
 */
#include "stats/linalg/gram_schmidt.h"

#include <algorithm>
#include <cmath>

#include "core/interface/fortran/fortran.h"
#include "stats/linalg/lapack.h"

gs_controls globl_ = {0, 0.0f, 0.0f, 0.0f};

namespace {

const f_int ONE = 1;

/* Euclidean length of x(1..n). */
float norm2(f_int n, const float *x) { return n > 0 ? snrm2_(&n, x, &ONE) : 0.0f; }

/* v = q·s + rho·v' with v' orthogonal to the n columns of q (m rows); v
 * becomes v', of length 1 when normalize is set.  work1 holds m reals,
 * work2 n reals. */
void zzorth_(f_int m, f_int n, const float *q, float *v, float *s, float *rho, bool normalize,
            float *work1, float *work2) {
  (void)work1;  // the pass below needs only the coefficient scratch
  globl_.ierr = 0;
  std::fill(s, s + n, 0.0f);
  const float nu0 = norm2(m, v);
  *rho = nu0;
  float nu_prev = nu0;
  for (int passes = 0;;) {
    float *t = work2;
    for (f_int i = 0; i < n; ++i) {  // t = Qᵀ v, accumulated in double
      const float *qi = q + i * m;
      double acc = 0;
      for (f_int r = 0; r < m; ++r) acc += (double)(qi[r] * v[r]);
      t[i] = (float)acc;
    }
    for (f_int i = 0; i < n; ++i) {  // s += t; v -= Q t
      s[i] += t[i];
      const float ti = t[i];
      const float *qi = q + i * m;
      if (ti != 0.0f)
        for (f_int r = 0; r < m; ++r) v[r] -= qi[r] * ti;
    }
    const float nu = norm2(m, v), tau = norm2(n, t);
    if (n >= m) {  // a square (or wider) Q spans everything: no remainder
      std::fill(v, v + m, 0.0f);
      *rho = 0.0f;
      return;
    }
    if (globl_.theta * nu >= nu_prev + globl_.sigma * tau || nu <= globl_.eps * nu0) {
      if (normalize && nu != 0.0f)  // a zero remainder stays zero
        for (f_int r = 0; r < m; ++r) v[r] /= nu;
      *rho = nu;
      return;
    }
    if (++passes > 4) {
      globl_.ierr = 1;
      return;
    }
    nu_prev = nu;
  }
}

/* The orthogonalisation with its scratch from the work stack. */
void orthog_(f_int m, f_int n, const float *q, float *v, float *s, float *rho, bool normalize,
            f_int ldw) {
  const f_int three = 3, two = 2;
  const f_int nw1 = std::max<f_int>(m, 1), nw2 = std::max<f_int>(std::max(ldw, n), 1);
  float *w1 = fort_real(jstkgt_(&nw1, &three));
  float *w2 = fort_real(jstkgt_(&nw2, &three));
  zzorth_(m, n, q, v, s, rho, normalize, w1, w2);
  jstkrl_(&two);
}

/* Plane reflection mapping (a, b) to (r, 0), cs >= 0. */
void calcrf_(float *a, float *b, float *cs, float *sn) {
  if (*b == 0.0f) {
    *cs = 1.0f;
    *sn = 0.0f;
    return;
  }
  const float mx = std::max(std::fabs(*a), std::fabs(*b));
  const float pa = *a / mx, pb = *b / mx;
  float r = mx * std::sqrt(pa * pa + pb * pb);
  if (*a < 0) r = -r;
  *cs = *a / r;
  *sn = *b / r;
  *a = r;
  *b = 0.0f;
}

/* Applies the reflection to the pairs (x, y) at positions first..last. */
void applrf_(float cs, float sn, f_int first, f_int last, float *x, float *y, f_int incx,
            f_int incy) {
  const float nu = sn / (1.0f + cs);
  for (f_int i = first; i <= last; ++i) {
    float &xi = x[(i - 1) * incx], &yi = y[(i - 1) * incy];
    const float xn = cs * xi + sn * yi;
    yi = nu * (xi + xn) - yi;  // equals sn*x - cs*y
    xi = xn;
  }
}

/* The insertion proper; work holds ldr (>= k) reals. */
void zzicol_(f_int m, f_int k, float *q, float *r, f_int j, float *v, float *work, f_int ldr) {
  auto R = [&](f_int row, f_int col) -> float & { return r[(row - 1) + (col - 1) * ldr]; };
  for (f_int i = k - 1; i >= j; --i)  // shift columns j..k-1 one place right
    for (f_int row = 1; row <= i; ++row) R(row, i + 1) = R(row, i);
  for (f_int i = j + 1; i <= k; ++i) R(i, i) = 0.0f;
  orthog_(m, k - 1, q, v, work, work + (k - 1), true, ldr);
  if (globl_.ierr != 0) return;
  std::copy(v, v + m, q + (k - 1) * m);
  for (f_int c = k - 1; c >= j; --c) {
    float cs, sn;
    calcrf_(&work[c - 1], &work[c], &cs, &sn);
    applrf_(cs, sn, c + 1, k, &R(c, 1), &R(c + 1, 1), ldr, ldr);
    applrf_(cs, sn, 1, m, q + (c - 1) * m, q + c * m, 1, 1);
  }
  for (f_int row = 1; row <= j; ++row) R(row, j) = work[row - 1];
}

}  // namespace

/* Column insertion with an ldr-real scratch block from the work stack. */
void icol_(f_int *m, f_int *k, float *q, float *r, f_int *j, float *v, f_int *ldr) {
  const f_int three = 3, one = 1;
  const f_int nw = std::max<f_int>(std::max(*ldr, *k), 1);
  float *work = fort_real(jstkgt_(&nw, &three));
  zzicol_(*m, *k, q, r, *j, v, work, *ldr);
  jstkrl_(&one);
}
