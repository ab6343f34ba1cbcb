/*
 * mm_cov.cpp — covariance matrices of MM regression estimates.  S code
 * multiplies a residual factor (s_kffamm_) into the inverse of X'X taken
 * from the triangular factor of the Householder kernels (s_kiasmm_), then
 * undoes the rank-deficiency transformations and the column interchanges
 * of that factor (s_kfasmm_); s_ktasmm_ inverts X'X directly by Cholesky.
 * Symmetric matrices are packed: the upper triangle by columns, element
 * (i, j), i <= j, at position i + j(j-1)/2.
 */
#include <cmath>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/interface/arg_lengths.h"
#include "stats/robust/lmrobmm.h"
#include "stats/robust/mm_weights.h"

namespace {

// The result counts from 1, so array accesses subtract 1. Both (2, 4) and (4, 2) map to 2 + 6 = 8.
inline f_int pk(f_int i, f_int j) {  // packed position (1-based) of (i, j), any order
  if (i > j) {
    const f_int t = i;
    i = j;
    j = t;
  }
  return i + j * (j - 1) / 2;
}

// In place: T = R^-1 of the k-by-k upper triangle held through `at`.
template <class At> void invert_triangle(At at, f_int k) {
  // Diagonals go first because each off-diagonal element needs the inverted one of its own column.
  // There is no zero test here, so callers must supply a nonsingular triangle.
  for (f_int i = 1; i <= k; ++i) at(i, i) = 1.0 / at(i, i);
  for (f_int j = 1; j < k; ++j)
    for (f_int m = j + 1; m <= k; ++m) {
      // Within row j the elements left of m are already inverse while rows below still hold R, so
      // the loops cannot be reordered. For R with diagonal 2, 4 and corner 1, the corner becomes
      // -(0.5 * 1) * 0.25 = -0.125.
      double s = 0;
      for (f_int l = j; l < m; ++l) s += at(j, l) * at(l, m);
      at(j, m) = -s * at(m, m);
    }
}

// A factor of zero or less means no scaling, not a zero matrix.
void scale(double *cov, f_int ncov, double fu) {
  if (fu > 0)
    for (f_int i = 0; i < ncov; ++i) cov[i] *= fu;
}

}  // namespace

void s_facsmm_(double *rs, f_int *n, f_int *np, double *sigma, double *thr, double *kappa,
               double *s2, f_int *ipsi, double *xk) {
  const f_int N = *n;
  double a = 0, d = 0;
  for (f_int i = 0; i < N; ++i) {
    double t = rs[i] / *sigma;
    const double p = s_psimm_(&t, ipsi, xk);
    a += p * p;
    d += s_pspmm_(&t, ipsi, xk);
  }
  // The mean derivative must be complete before its variance can be taken, hence the second pass
  // over the residuals.
  d /= static_cast<double>(N);
  double v = 0;
  for (f_int i = 0; i < N; ++i) {
    double t = rs[i] / *sigma;
    const double e = s_pspmm_(&t, ipsi, xk) - d;
    v += e * e;
  }
  *s2 = a;
  *kappa = 0;
  if (d <= *thr) return;
  // kappa grows with the relative variance of the derivative. For n = 20, np = 2, mean 0.9 and
  // variance 0.09 it is 1 + 2 * 0.09 / 20 / 0.81, about 1.011. Both results rest on residuals
  // already divided by sigma, so sigma squared is not part of them.
  const double nn = static_cast<double>(N);
  *kappa = (((v / nn) * static_cast<double>(*np)) / nn) / (d * d) + 1.0;
  *s2 = (a / (d * d)) / static_cast<double>(N - *np);
}

void s_kffamm_(double *rs, f_int *n, f_int *np, double *sigma, double *fh, f_int *ipsi,
               double *xk) {
  {
    const s_arg_check check("s_kffamm");
    check(rs, check.size(n, "n"), "rs");
    check.size(np, "np");
    check(sigma, 1, "sigma");
    check(fh, 1, "fh");
    check(ipsi, 1, "ipsi");
    check(xk, 1, "xk");
  }
  *fh = 1.0;
  // Leaves before the division by n - np, which would be zero.
  if (*n == *np) return;
  double thr = 1e-10, kappa = 0, s2 = 0;
  s_facsmm_(rs, n, np, sigma, &thr, &kappa, &s2, ipsi, xk);
  if (kappa != 0) *fh = kappa * kappa * s2;
}

// Packed (R'R)^-1 from the triangle of a, scaled by fu and padded with fb.
void s_kiasmm_(double *a, f_int *k, f_int *np, f_int *mdx, f_int *ncov, double *fu, double *fb,
               double *cov) {
  {
    const s_arg_check check("s_kiasmm");
    const double kk = check.size(k, "k"), pp = check.size(np, "np"), md = check.size(mdx, "mdx");
    const double nc = check.size(ncov, "ncov");
    if (*k > *np) S_error("s_kiasmm: argument k is %ld, it must be at most np (%ld)", (long)*k, (long)*np);
    if (*k > *mdx) S_error("s_kiasmm: argument k is %ld, it must be at most mdx (%ld)", (long)*k, (long)*mdx);
    // The last column needs just its first k rows, so the required length is less than k full
    // columns.
    if (kk > 0) check(a, (kk - 1) * md + kk, "a");
    check(fu, 1, "fu");
    check(fb, 1, "fb");
    check(cov, nc > kk * (kk + 1) / 2 ? nc : kk * (kk + 1) / 2, "cov");
    (void)pp;
  }
  const f_int K = *k, LD = *mdx;
  if (K < 1) return;
  auto A = [&](f_int i, f_int j) -> double & { return a[(i - 1) + (j - 1) * LD]; };
  // cov serves as a backup of R while a is used for the inversion.
  for (f_int j = 1; j <= K; ++j)
    for (f_int i = 1; i <= j; ++i) cov[pk(i, j) - 1] = A(i, j);
  invert_triangle(A, K);
  // The product of the inverse with its transpose can overwrite the triangle because element (j,
  // m) uses columns from m on, and those to its left are finished.
  for (f_int j = 1; j <= K; ++j)
    for (f_int m = j; m <= K; ++m) {
      double s = 0;
      for (f_int l = m; l <= K; ++l) s += A(j, l) * A(m, l);
      A(j, m) = s;
    }
  // Swaps the result into cov and R back into a, so the factor remains usable for later steps.
  for (f_int j = 1; j <= K; ++j)
    for (f_int i = 1; i <= j; ++i) {
      double &c = cov[pk(i, j) - 1];
      const double w = c;
      c = A(i, j);
      A(i, j) = w;
    }
  // Scaling comes before the padding, so fb lands on the diagonal unscaled.
  scale(cov, *ncov, *fu);
  if (K != *np) {
    // With k = 2 and ncov = 6, positions 4 to 6 are cleared and position 6, the third diagonal,
    // receives fb.
    for (f_int q = K * (K + 1) / 2 + 1; q <= *ncov; ++q) cov[q - 1] = 0;
    for (f_int j = K + 1; j * (j + 1) / 2 <= *ncov; ++j) cov[j * (j + 1) / 2 - 1] = *fb;
  }
}

void s_kfasmm_(double *a, double *cov, f_int *k, f_int *np, f_int *mdx, f_int *ncov, double *fu,
               double *work, double *sg, f_int *ip) {
  {
    const s_arg_check check("s_kfasmm");
    const double kk = check.size(k, "k"), pp = check.size(np, "np"), md = check.size(mdx, "mdx");
    const double nc = check.size(ncov, "ncov");
    if (*k > *np) S_error("s_kfasmm: argument k is %ld, it must be at most np (%ld)", (long)*k, (long)*np);
    if (*k > *mdx) S_error("s_kfasmm: argument k is %ld, it must be at most mdx (%ld)", (long)*k, (long)*mdx);
    if (kk > 0 && pp > 0) check(a, (pp - 1) * md + kk, "a");
    check(cov, nc > pp * (pp + 1) / 2 ? nc : pp * (pp + 1) / 2, "cov");
    check(fu, 1, "fu");
    check(work, pp, "work");
    check(sg, kk, "sg");
    const long nip = *np < *mdx ? *np : *mdx;
    check(ip, double(nip), "ip");
    if (S_arg_length(ip) >= 0)
      for (long j = 0; j < nip; ++j)
        if (ip[j] < 1 || ip[j] > *np)
          S_error("s_kfasmm: argument ip holds %ld at %ld, outside 1 to np (%ld)", (long)ip[j], j + 1, (long)*np);
  }
  const f_int K = *k, P = *np, LD = *mdx;
  // Needed just for a deficient pseudorank. The reflection vectors lie along the rows of a, hence
  // the stride mdx. They were built from row k up to row 1, so undoing them runs from 1 to k.
  if (0 < K && K < P)
    for (f_int i = 1; i <= K; ++i) {
      f_int l1 = K + 1;
      s_vsvmm_(&i, &l1, np, a + (i - 1), mdx, &sg[i - 1], cov, ncov, work);
    }
  // Interchanges are undone last to first; any other order would mix up columns that moved more
  // than once.
  for (f_int j = (P < LD ? P : LD); j >= 1; --j)
    if (ip[j - 1] != j) {
      f_int lo = j < ip[j - 1] ? j : ip[j - 1], hi = j < ip[j - 1] ? ip[j - 1] : j;
      s_exchmm_(cov, np, ncov, &lo, &hi);
    }
  // s_kiasmm_ applies its own fu as well, so a positive factor given to both is multiplied in
  // twice.
  scale(cov, *ncov, *fu);
}

// Q·S·Q for the Householder reflection Q = I + u u'/b, S packed.
void s_vsvmm_(f_int *lp, f_int *l1, f_int *m, double *u, f_int *iue, double *up, double *s,
              f_int *, double *work) {
  const f_int LP = *lp, L1 = *l1, M = *m;
  double &piv = u[(LP - 1) * *iue];
  const double b = *up * piv;
  // A proper reflection has a negative b. Zero or NaN leaves S as it is.
  if (!(b < 0)) return;
  // The pivot slot holds an element of the factor, while the reflection vector needs up there. It
  // is lent for the computation and restored at the end.
  const double saved = piv;
  piv = *up;
  auto U = [&](f_int i) -> double {
    if (i == LP) return u[(LP - 1) * *iue];
    if (i >= L1 && i <= M) return u[(i - 1) * *iue];
    return 0.0;
  };
  // work becomes S u / b and must be complete before S changes, since the update below reads it
  // for both rows and columns.
  for (f_int i = 1; i <= M; ++i) {
    double w = 0;
    for (f_int j = 1; j <= M; ++j) w += s[pk(i, j) - 1] * U(j);
    work[i - 1] = w / b;
  }
  double g = 0;
  for (f_int i = 1; i <= M; ++i) g += U(i) * work[i - 1];
  for (f_int j = 1; j <= M; ++j)
    for (f_int i = 1; i <= j; ++i)
      s[pk(i, j) - 1] += U(i) * work[j - 1] + work[i - 1] * U(j) + (g / b) * U(i) * U(j);
  piv = saved;
}

// Exchange rows and columns i and j of a packed symmetric matrix.
void s_exchmm_(double *s, f_int *p, f_int *, f_int *i, f_int *j) {
  const f_int I = *i, J = *j;
  auto sw = [&](f_int a, f_int b) {
    const double t = s[a - 1];
    s[a - 1] = s[b - 1];
    s[b - 1] = t;
  };
  sw(pk(I, I), pk(J, J));
  // Element (i, j) is its own mirror image and stays in place, so both indices are skipped.
  for (f_int l = 1; l <= *p; ++l)
    if (l != I && l != J) sw(pk(l, I), pk(l, J));
}

void s_scalmm_(double *v, double *f, f_int *n, f_int *inc, f_int *) {
  for (f_int i = 0; i < *n; ++i) v[i * *inc] *= *f;
}

void s_dotpmm_(double *a, double *b, f_int *n, f_int *inca, f_int *incb, f_int *, f_int *,
               double *result) {
  const f_int N = *n, ia = *inca, ib = *incb;
  double s = 0;
  if (N > 0) {
    // A negative stride starts at the far end: three elements with stride -2 are read at offsets
    // 4, 2, 0.
    f_int pa = ia < 0 ? (1 - N) * ia : 0, pb = ib < 0 ? (1 - N) * ib : 0;
    for (f_int i = 0; i < N; ++i, pa += ia, pb += ib) s += a[pa] * b[pb];
  }
  *result = s;
}

// Packed upper Cholesky factorisation in place; info = failing column or 0.
void s_mchlmm_(double *a, f_int *p, f_int *, f_int *info) {
  for (f_int j = 1; j <= *p; ++j) {
    *info = j;
    double s = 0;
    // Solves for column j above the diagonal from the finished columns, gathering its squares for
    // the pivot. Packed 4, 2, 5 becomes 2, 1, 2.
    for (f_int k = 1; k < j; ++k) {
      double t = a[pk(k, j) - 1];
      for (f_int l = 1; l < k; ++l) t -= a[pk(l, k) - 1] * a[pk(l, j) - 1];
      t /= a[pk(k, k) - 1];
      a[pk(k, j) - 1] = t;
      s += t * t;
    }
    const double d = a[pk(j, j) - 1] - s;
    if (d <= 0) return;
    a[pk(j, j) - 1] = std::sqrt(d);
  }
  *info = 0;
}

// Inverse of a packed upper triangle in place; flag 1 at a diagonal <= tau.
void s_minvmm_(double *a, f_int *p, f_int *, double *tau, f_int *flag) {
  *flag = 0;
  for (f_int i = 1; i <= *p; ++i) {
    double &d = a[pk(i, i) - 1];
    if (std::fabs(d) <= *tau) {
      *flag = 1;
      return;
    }
    d = 1.0 / d;
  }
  const f_int K = *p;
  // Same element order as invert_triangle, on packed storage.
  for (f_int j = 1; j < K; ++j)
    for (f_int m = j + 1; m <= K; ++m) {
      double s = 0;
      for (f_int l = j; l < m; ++l) s += a[pk(j, l) - 1] * a[pk(l, m) - 1];
      a[pk(j, m) - 1] = -s * a[pk(m, m) - 1];
    }
}

void s_mtt1mm_(double *t, double *r, f_int *p, f_int *) {
  const f_int P = *p;
  // Each element reads columns from j on, which earlier steps have not yet written, so t and r may
  // be the same array.
  for (f_int j = 1; j <= P; ++j)
    for (f_int i = 1; i <= j; ++i) {
      double s = 0;
      for (f_int l = j; l <= P; ++l) s += t[pk(i, l) - 1] * t[pk(j, l) - 1];
      r[pk(i, j) - 1] = s;
    }
}

// Packed inverse of X'X by Cholesky; NA throughout when X'X is not invertible.
void s_ktasmm_(double *x, f_int *n, f_int *np, f_int *mdx, f_int *ncov, double *tau, double *fu,
               double *work, double *cov) {
  const f_int N = *n, P = *np, LD = *mdx;
  for (f_int j = 1; j <= P; ++j)
    for (f_int i = 1; i <= j; ++i) {
      double s = 0;
      for (f_int r = 0; r < N; ++r) s += x[r + (i - 1) * LD] * x[r + (j - 1) * LD];
      cov[pk(i, j) - 1] = s;
    }
  f_int info = 0, flag = 0;
  const f_int len = P * (P + 1) / 2;
  // Overwrites all ncov elements, so no half-factored values reach the caller.
  auto fail = [&] {
    for (f_int q = 0; q < *ncov; ++q) cov[q] = robust_na();
  };
  s_mchlmm_(cov, np, ncov, &info);
  if (info != 0) return fail();
  // The inversion runs in work, which therefore needs room for np(np+1)/2 values.
  for (f_int q = 0; q < len; ++q) work[q] = cov[q];
  s_minvmm_(work, np, ncov, tau, &flag);
  if (flag != 0) return fail();
  s_mtt1mm_(work, cov, np, ncov);
  scale(cov, *ncov, *fu);
}
