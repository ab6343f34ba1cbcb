/*
 * linpack_chol.cpp — Cholesky factorisations (dchdc_, zchdc_, dpofa_,
 * dpoco_), determinant and inverse from a factor (dpodi_) and the positive
 * definite band pair (dpbfa_, dpbsl_).
 *
 * A = Rᵀ·R (Rᴴ·R for the complex twin) with R upper triangular, written
 * over the upper triangle; the strict lower triangle is never touched.
 * dchdc_ pivots on the diagonal: elements may be marked initial (moved to
 * the front and frozen), free, or final (moved to the end and frozen); the
 * largest free diagonal element becomes the next pivot and the
 * decomposition stops at the first pivot that is not positive, so info is
 * the numerical rank.  Symmetric interchanges work on the upper triangle
 * only (and conjugate what crosses the diagonal in the complex case).
 */
#include "stats/linalg/linpack_chol.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/evaluator/hooks.h"
#include "stats/linalg/chol_estimate.h"
#include "stats/linalg/linpack_util.h"

using namespace linpack;

namespace {

/* Symmetric interchange of positions i < j of a matrix held by its upper
 * triangle (real). */
void sym_swap(double *a, f_int lda, f_int p, f_int i, f_int j) {
  f_int im1 = i - 1;
  dswap_(&im1, at(a, lda, 1, i), &ONE, at(a, lda, 1, j), &ONE);
  std::swap(*at(a, lda, i, i), *at(a, lda, j, j));
  for (f_int c = i + 1; c <= p; ++c) {
    if (c < j)
      std::swap(*at(a, lda, i, c), *at(a, lda, c, j));
    else if (c > j)
      std::swap(*at(a, lda, i, c), *at(a, lda, j, c));
  }
}

/* The Hermitian counterpart: what crosses the diagonal is conjugated. */
void herm_swap(zc *a, f_int lda, f_int p, f_int i, f_int j) {
  f_int im1 = i - 1;
  zswap_(&im1, fz(at(a, lda, 1, i)), &ONE, fz(at(a, lda, 1, j)), &ONE);
  std::swap(*at(a, lda, i, i), *at(a, lda, j, j));
  for (f_int c = i + 1; c <= p; ++c) {
    if (c < j) {
      zc t = std::conj(*at(a, lda, i, c));
      *at(a, lda, i, c) = std::conj(*at(a, lda, c, j));
      *at(a, lda, c, j) = t;
    } else if (c == j) {
      *at(a, lda, i, c) = std::conj(*at(a, lda, i, c));
    } else {
      std::swap(*at(a, lda, i, c), *at(a, lda, j, c));
    }
  }
}

/* Classifies the pivot entries and moves initial elements to the front and
 * final ones to the back; returns the free range [pl, pu]. */
template <class Swap>
void classify(f_int *jpvt, f_int p, f_int &pl, f_int &pu, Swap swap) {
  pl = 1;
  for (f_int k = 1; k <= p; ++k) {
    bool swapk = jpvt[k - 1] > 0, negk = jpvt[k - 1] < 0;
    jpvt[k - 1] = negk ? -k : k;
    if (swapk) {
      if (k != pl) {
        swap(pl, k);
        jpvt[k - 1] = jpvt[pl - 1];
        jpvt[pl - 1] = k;
      }
      ++pl;
    }
  }
  pu = p;
  for (f_int k = p; k >= pl; --k) {
    if (jpvt[k - 1] < 0) {
      jpvt[k - 1] = -jpvt[k - 1];
      if (pu != k) {
        swap(k, pu);
        std::swap(jpvt[k - 1], jpvt[pu - 1]);
      }
      --pu;
    }
  }
}

}  // namespace

/* Cholesky decomposition with optional diagonal pivoting. */
void dchdc_(double *a, f_int *lda_, f_int *p_, double *work, f_int *jpvt, f_int *job,
            f_int *info) {
  const f_int lda = *lda_, p = *p_;
  auto A = [&](f_int i, f_int j) -> double & { return *at(a, lda, i, j); };
  f_int pl = 1, pu = 0;
  *info = p;
  if (*job != 0) classify(jpvt, p, pl, pu, [&](f_int i, f_int j) { sym_swap(a, lda, p, i, j); });
  for (f_int k = 1; k <= p; ++k) {
    // each step updates the rest of the matrix: a large one takes an
    // interrupt between steps
    if (SignalPending) process_signal();
    double maxdia = A(k, k);
    f_int maxl = k;
    if (pl <= k && k < pu)
      for (f_int l = k + 1; l <= pu; ++l)
        if (A(l, l) > maxdia) {
          maxdia = A(l, l);
          maxl = l;
        }
    if (!(maxdia > 0)) {
      *info = k - 1;
      return;
    }
    if (k != maxl) {
      f_int km1 = k - 1;
      dswap_(&km1, at(a, lda, 1, k), &ONE, at(a, lda, 1, maxl), &ONE);
      A(maxl, maxl) = A(k, k);
      A(k, k) = maxdia;
      std::swap(jpvt[maxl - 1], jpvt[k - 1]);
    }
    work[k - 1] = std::sqrt(A(k, k));
    A(k, k) = work[k - 1];
    for (f_int j = k + 1; j <= p; ++j) {
      if (k != maxl) {
        if (j < maxl)
          std::swap(A(k, j), A(j, maxl));
        else if (j != maxl)
          std::swap(A(k, j), A(maxl, j));
      }
      A(k, j) /= work[k - 1];
      work[j - 1] = A(k, j);
      double t = -A(k, j);
      f_int len = j - k;
      daxpy_(&len, &t, work + k, &ONE, at(a, lda, k + 1, j), &ONE);
    }
  }
}

/* The Hermitian twin of dchdc_. */
void zchdc_(f_dcomplex *af, f_int *lda_, f_int *p_, f_dcomplex *workf, f_int *jpvt, f_int *job,
            f_int *info) {
  zc *a = reinterpret_cast<zc *>(af), *work = reinterpret_cast<zc *>(workf);
  const f_int lda = *lda_, p = *p_;
  auto A = [&](f_int i, f_int j) -> zc & { return *at(a, lda, i, j); };
  f_int pl = 1, pu = 0;
  *info = p;
  if (*job != 0)
    classify(jpvt, p, pl, pu, [&](f_int i, f_int j) { herm_swap(a, lda, p, i, j); });
  for (f_int k = 1; k <= p; ++k) {
    if (SignalPending) process_signal();
    double maxdia = A(k, k).real();
    f_int maxl = k;
    if (pl <= k && k < pu)
      for (f_int l = k + 1; l <= pu; ++l)
        if (A(l, l).real() > maxdia) {
          maxdia = A(l, l).real();
          maxl = l;
        }
    if (!(maxdia > 0)) {
      *info = k - 1;
      return;
    }
    if (k != maxl) {
      f_int km1 = k - 1;
      zswap_(&km1, fz(at(a, lda, 1, k)), &ONE, fz(at(a, lda, 1, maxl)), &ONE);
      A(maxl, maxl) = A(k, k);
      A(k, k) = zc(maxdia, 0.0);
      std::swap(jpvt[maxl - 1], jpvt[k - 1]);
    }
    work[k - 1] = zc(std::sqrt(A(k, k).real()), 0.0);
    A(k, k) = work[k - 1];
    for (f_int j = k + 1; j <= p; ++j) {
      if (k != maxl) {
        if (j < maxl) {
          zc t = std::conj(A(k, j));
          A(k, j) = std::conj(A(j, maxl));
          A(j, maxl) = t;
        } else if (j != maxl) {
          std::swap(A(k, j), A(maxl, j));
        } else {
          A(k, j) = std::conj(A(k, j));
        }
      }
      A(k, j) = cdiv(A(k, j), work[k - 1]);
      work[j - 1] = std::conj(A(k, j));
      zc t = -A(k, j);
      f_int len = j - k;
      zaxpy_(&len, fz(&t), fz(work + k), &ONE, fz(at(a, lda, k + 1, j)), &ONE);
    }
  }
}

/* Cholesky factorisation; info = order of the first non-positive minor.
 *
 * Column j of R: for k < j, r(k, j) = (a(k, j) - r(1..k-1, k)·r(1..k-1, j))
 * / r(k, k), each dot product summed from its first term to its last, and
 * r(j, j) = sqrt(a(j, j) - s) with s the sum of the r(k, j)^2 in order of k.
 * The columns are taken sixteen at a time: the block's rows are gathered
 * into a row-major buffer so that the sixteen dot products against one earlier
 * column advance together, lane by lane, in the same order of additions as
 * one column at a time (results are identical to the last bit).  A column
 * that fails leaves the columns after it untouched, as column order does. */
void dpofa_(double *a, f_int *lda_, f_int *n_, f_int *info) {
  constexpr f_int B = 16, V = B / 2;  // columns per block, pairs of lanes per row
  typedef double v2 __attribute__((vector_size(2 * sizeof(double))));
  const f_int lda = *lda_, n = *n_;
  std::vector<v2> buf;  // row i at buf[i V]: lane c = element i (0-based) of column j0 + c
  if (n > 0) buf.resize(static_cast<size_t>(n * V));
  auto lane = [&](f_int i, f_int c) -> double & { return reinterpret_cast<double *>(&buf[i * V])[c]; };
  for (f_int j0 = 0; j0 < n; j0 += B) {
    const f_int nb = std::min(B, n - j0);
    for (f_int i = 0; i < j0 + nb; ++i)
      for (f_int c = 0; c < B; ++c) lane(i, c) = c < nb && i <= j0 + c ? a[i + (j0 + c) * lda] : 0.0;
    // The rows above the block, all the block's columns at once: eight
    // independent pairs of sums, each adding its terms in order of i.
    v2 s0 = {}, s1 = {}, s2 = {}, s3 = {}, s4 = {}, s5 = {}, s6 = {}, s7 = {};
    for (f_int k = 0; k < j0; ++k) {
      const double *ak = a + k * lda;
      v2 c0 = {}, c1 = {}, c2 = {}, c3 = {}, c4 = {}, c5 = {}, c6 = {}, c7 = {};
      for (f_int i = 0; i < k; ++i) {
        const v2 x = {ak[i], ak[i]};
        const v2 *r = &buf[i * V];
        c0 = c0 + x * r[0], c1 = c1 + x * r[1], c2 = c2 + x * r[2], c3 = c3 + x * r[3];
        c4 = c4 + x * r[4], c5 = c5 + x * r[5], c6 = c6 + x * r[6], c7 = c7 + x * r[7];
      }
      v2 *r = &buf[k * V];
      const v2 d = {ak[k], ak[k]};
      r[0] = (r[0] - c0) / d, r[1] = (r[1] - c1) / d, r[2] = (r[2] - c2) / d, r[3] = (r[3] - c3) / d;
      r[4] = (r[4] - c4) / d, r[5] = (r[5] - c5) / d, r[6] = (r[6] - c6) / d, r[7] = (r[7] - c7) / d;
      s0 = s0 + r[0] * r[0], s1 = s1 + r[1] * r[1], s2 = s2 + r[2] * r[2], s3 = s3 + r[3] * r[3];
      s4 = s4 + r[4] * r[4], s5 = s5 + r[5] * r[5], s6 = s6 + r[6] * r[6], s7 = s7 + r[7] * r[7];
    }
    const v2 sums[V] = {s0, s1, s2, s3, s4, s5, s6, s7};
    // The block's own triangle, column by column.
    for (f_int c = 0; c < nb; ++c) {
      const f_int j = j0 + c;
      *info = j + 1;
      double sj = sums[c / 2][c % 2];
      for (f_int k = j0; k < j; ++k) {
        const f_int ck = k - j0;
        double dot = 0;
        for (f_int i = 0; i < k; ++i) dot += lane(i, ck) * lane(i, c);
        double t = (lane(k, c) - dot) / lane(k, ck);
        lane(k, c) = t;
        sj += t * t;
      }
      sj = lane(j, c) - sj;
      const bool fails = sj <= 0;  // a NaN goes on, as in column order
      if (!fails) lane(j, c) = std::sqrt(sj);
      if (fails || c == nb - 1) {  // store the columns done (the failing one but for its diagonal)
        for (f_int cc = 0; cc <= c; ++cc) {
          const f_int jj = j0 + cc, rows = (fails && cc == c) ? jj : jj + 1;
          for (f_int i = 0; i < rows; ++i) a[i + jj * lda] = lane(i, cc);
        }
        if (fails) return;
      }
    }
  }
  *info = 0;
}

/* Cholesky factorisation with the reciprocal condition estimate. */
void dpoco_(double *a, f_int *lda_, f_int *n_, double *rcond, double *z, f_int *info) {
  const f_int lda = *lda_, n = *n_;
  for (f_int j = 1; j <= n; ++j) {  // 1-norm of the symmetric matrix
    z[j - 1] = dasum_(&j, at(a, lda, 1, j), &ONE);
    for (f_int i = 1; i <= j - 1; ++i) z[i - 1] += std::fabs(*at(a, lda, i, j));
  }
  double anorm = 0;
  for (f_int j = 0; j < n; ++j)
    if (z[j] > anorm) anorm = z[j];
  dpofa_(a, lda_, n_, info);
  if (*info != 0) return;
  *rcond = chol_rcond_estimate(a, lda, n, anorm, z);
}

namespace {

/* Brings d1 into [1, 10), moving powers of ten into d2. */
void normalise10(double &d1, double &d2) {
  while (d1 < 1.0) {
    d1 *= 10.0;
    d2 -= 1.0;
  }
  while (d1 >= 10.0) {
    d1 /= 10.0;
    d2 += 1.0;
  }
}

}  // namespace

/* Determinant (job / 10 ≠ 0) and inverse (job mod 10 ≠ 0) of A = Rᵀ·R. */
void dpodi_(double *a, f_int *lda_, f_int *n_, double *det, f_int *job) {
  const f_int lda = *lda_, n = *n_;
  auto A = [&](f_int i, f_int j) -> double & { return *at(a, lda, i, j); };
  if (*job / 10 != 0) {
    double d1 = 1.0, d2 = 0.0;
    for (f_int i = 1; i <= n; ++i) {
      double r = A(i, i);
      double next = r * r * d1;
      if (next == 0) {
        d1 = 0;
        break;
      }
      if (!std::isfinite(next)) {
        if (!std::isfinite(r)) {  // an infinite or NaN factor: nothing to scale
          d1 = next;
          break;
        }
        // A finite element whose square overflows: take its decimal
        // exponent out first.
        double t = std::fabs(r), e = std::floor(std::log10(t));
        double m = t / std::pow(10.0, e);
        d1 *= m;
        normalise10(d1, d2);
        d1 *= m;
        d2 += 2 * e;
        normalise10(d1, d2);
        continue;
      }
      d1 = next;
      normalise10(d1, d2);
    }
    det[0] = d1;
    det[1] = d2;
  }
  if (*job % 10 != 0) {
    for (f_int k = 1; k <= n; ++k) {  // R⁻¹ in place
      A(k, k) = 1.0 / A(k, k);
      double t = -A(k, k);
      f_int km1 = k - 1;
      dscal_(&km1, &t, at(a, lda, 1, k), &ONE);
      for (f_int j = k + 1; j <= n; ++j) {
        t = A(k, j);
        A(k, j) = 0;
        daxpy_(&k, &t, at(a, lda, 1, k), &ONE, at(a, lda, 1, j), &ONE);
      }
    }
    for (f_int j = 1; j <= n; ++j) {  // R⁻¹·R⁻ᵀ in place
      for (f_int k = 1; k <= j - 1; ++k) {
        double t = A(k, j);
        daxpy_(&k, &t, at(a, lda, 1, j), &ONE, at(a, lda, 1, k), &ONE);
      }
      double t = A(j, j);
      dscal_(&j, &t, at(a, lda, 1, j), &ONE);
    }
  }
}

/* Cholesky factorisation of a positive definite band matrix (m
 * superdiagonals, diagonal in row m+1 of the band array). */
void dpbfa_(double *abd, f_int *lda_, f_int *n_, f_int *m_, f_int *info) {
  const f_int lda = *lda_, n = *n_, m = *m_;
  auto B = [&](f_int i, f_int j) -> double * { return at(abd, lda, i, j); };
  for (f_int j = 1; j <= n; ++j) {
    *info = j;
    double s = 0;
    f_int ik = m + 1, jk = std::max<f_int>(j - m, 1), mu = std::max<f_int>(m + 2 - j, 1);
    for (f_int k = mu; k <= m; ++k) {
      f_int len = k - mu;
      double t = *B(k, j) - ddot_(&len, B(ik, jk), &ONE, B(mu, j), &ONE);
      t /= *B(m + 1, jk);
      *B(k, j) = t;
      s += t * t;
      --ik;
      ++jk;
    }
    s = *B(m + 1, j) - s;
    if (s <= 0) return;
    *B(m + 1, j) = std::sqrt(s);
  }
  *info = 0;
}

/* Solves A·x = b with the band factor of dpbfa_. */
void dpbsl_(double *abd, f_int *lda_, f_int *n_, f_int *m_, double *b) {
  const f_int lda = *lda_, n = *n_, m = *m_;
  auto B = [&](f_int i, f_int j) -> double * { return at(abd, lda, i, j); };
  for (f_int k = 1; k <= n; ++k) {  // Rᵀ·y = b
    f_int lm = std::min(k - 1, m), la = m + 1 - lm, lb = k - lm;
    double t = ddot_(&lm, B(la, k), &ONE, b + (lb - 1), &ONE);
    b[k - 1] = (b[k - 1] - t) / *B(m + 1, k);
  }
  for (f_int k = n; k >= 1; --k) {  // R·x = y
    f_int lm = std::min(k - 1, m), la = m + 1 - lm, lb = k - lm;
    b[k - 1] /= *B(m + 1, k);
    double t = -b[k - 1];
    daxpy_(&lm, &t, B(la, k), &ONE, b + (lb - 1), &ONE);
  }
}
