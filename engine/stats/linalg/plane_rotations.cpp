// dlasr_: a sequence of plane rotations applied to a matrix, from the left
// or from the right.  The engine defines the routine itself so that the
// LAPACK drivers it calls (the symmetric eigen drivers' implicit QL/QR
// sweeps above all) use this one: the library's own is a scalar loop that
// streams a pair of columns through memory for every rotation, and for
// all eigenvectors of a 1000 x 1000 matrix that loop is four fifths of the
// time.
//
// Rotation k (k = 1 .. z-1, z = m from the left, n from the right) has
// cosine c(k) and sine s(k) and acts on a pair of coordinates (p, q):
//     x_q <- c x_q - s x_p,   x_p <- s x_q + c x_p     (old values on the right)
// with (p, q) = (k, k+1) for pivot 'V', (1, k+1) for 'T' and (k, z) for 'B'.
// From the left the coordinates are the rows of each column, from the right
// the columns of each row.  Direct 'F' applies k = 1 .. z-1 in turn, 'B' the
// reverse.  A rotation with c = 1 and s = 0 is skipped (applying it could
// turn a -0 into +0).
//
// Every element goes through the same products and sums in the same order
// as when the rotations are applied one at a time to whole rows or columns
// (two products, one sum, no fused multiply-add), so results are identical
// to the bit; only the order in which different elements are visited
// changes.
#include <cstring>

#include "core/s_types.h"

extern "C" void xerbla_(const char *name, const f_int *info, f_charlen len);

namespace {

inline bool same(const char *a, char b) { return (*a | 0x20) == (b | 0x20); }

inline double &el(double *a, f_int lda, f_int i, f_int j) { return a[(i - 1) + (j - 1) * lda]; }

inline bool identity(double c, double s) { return c == 1.0 && s == 0.0; }

// From the right, pivot 'V': a band of rows is carried through all n-1
// rotations while it stays in registers and cache.  The column a rotation
// has just written is the one the next rotation reads, so it stays in x.
constexpr f_int kBand = 32;

template <typename V, f_int W>
[[gnu::always_inline]] inline void right_variable_band(bool forward, f_int nb, f_int n, const double *c,
                                                      const double *s, double *a, f_int lda) {
  constexpr f_int NV = kBand / W;
  const f_int nv = W == 1 ? nb : NV;
  V x[NV];
  auto load = [&](V &v, f_int j, f_int r) { std::memcpy(&v, a + (j - 1) * lda + r * W, sizeof(V)); };
  auto store = [&](f_int j, f_int r, const V &v) { std::memcpy(a + (j - 1) * lda + r * W, &v, sizeof(V)); };
  if (forward) {
    // x holds column j; rotation j mixes it with column j+1.
    for (f_int r = 0; r < nv; ++r) load(x[r], 1, r);
    for (f_int j = 1; j < n; ++j) {
      const double cj = c[j - 1], sj = s[j - 1];
      if (identity(cj, sj)) {
        for (f_int r = 0; r < nv; ++r) {
          store(j, r, x[r]);
          load(x[r], j + 1, r);
        }
        continue;
      }
      for (f_int r = 0; r < nv; ++r) {
        V t;
        load(t, j + 1, r);
        const V p = sj * t + cj * x[r];
        store(j, r, p);
        x[r] = cj * t - sj * x[r];
      }
    }
    for (f_int r = 0; r < nv; ++r) store(n, r, x[r]);
  } else {
    // x holds column j+1; rotation j mixes column j into it.
    for (f_int r = 0; r < nv; ++r) load(x[r], n, r);
    for (f_int j = n - 1; j >= 1; --j) {
      const double cj = c[j - 1], sj = s[j - 1];
      if (identity(cj, sj)) {
        for (f_int r = 0; r < nv; ++r) {
          store(j + 1, r, x[r]);
          load(x[r], j, r);
        }
        continue;
      }
      for (f_int r = 0; r < nv; ++r) {
        V p;
        load(p, j, r);
        const V q = cj * x[r] - sj * p;
        store(j + 1, r, q);
        x[r] = sj * x[r] + cj * p;
      }
    }
    for (f_int r = 0; r < nv; ++r) store(1, r, x[r]);
  }
}

typedef double v2 __attribute__((vector_size(16)));
typedef double v4 __attribute__((vector_size(32)));

// Only plain multiplies and adds are enabled for the 4-wide form (no fused
// multiply-add), so every result is rounded as in the scalar loop.
[[gnu::target("avx")]] void right_variable_avx(bool forward, f_int m, f_int n, const double *c,
                                               const double *s, double *a, f_int lda) {
  f_int i0 = 0;
  for (; i0 + kBand <= m; i0 += kBand) right_variable_band<v4, 4>(forward, kBand, n, c, s, a + i0, lda);
  if (i0 < m) right_variable_band<double, 1>(forward, m - i0, n, c, s, a + i0, lda);
}

void right_variable_plain(bool forward, f_int m, f_int n, const double *c, const double *s, double *a,
                          f_int lda) {
  f_int i0 = 0;
  for (; i0 + kBand <= m; i0 += kBand) right_variable_band<v2, 2>(forward, kBand, n, c, s, a + i0, lda);
  if (i0 < m) right_variable_band<double, 1>(forward, m - i0, n, c, s, a + i0, lda);
}

// One rotation on the pair (p, q) of every row (from the right) or every
// column (from the left).
inline void rotate_pair(bool left, f_int m, f_int n, f_int p, f_int q, double ck, double sk, double *a,
                        f_int lda) {
  if (left) {
    for (f_int i = 1; i <= n; ++i) {
      const double t = el(a, lda, q, i);
      el(a, lda, q, i) = ck * t - sk * el(a, lda, p, i);
      el(a, lda, p, i) = sk * t + ck * el(a, lda, p, i);
    }
  } else {
    for (f_int i = 1; i <= m; ++i) {
      const double t = el(a, lda, i, q);
      el(a, lda, i, q) = ck * t - sk * el(a, lda, i, p);
      el(a, lda, i, p) = sk * t + ck * el(a, lda, i, p);
    }
  }
}

}  // namespace

S_EXPORT void dlasr_(const char *side, const char *pivot, const char *direct, const f_int *m_,
                     const f_int *n_, const double *c, const double *s, double *a, const f_int *lda_,
                     f_charlen, f_charlen, f_charlen) {
  const f_int m = *m_, n = *n_, lda = *lda_;
  f_int info = 0;
  if (!same(side, 'L') && !same(side, 'R'))
    info = 1;
  else if (!same(pivot, 'V') && !same(pivot, 'T') && !same(pivot, 'B'))
    info = 2;
  else if (!same(direct, 'F') && !same(direct, 'B'))
    info = 3;
  else if (m < 0)
    info = 4;
  else if (n < 0)
    info = 5;
  else if (lda < (m > 1 ? m : 1))
    info = 9;
  if (info != 0) {
    xerbla_("DLASR ", &info, 6);
    return;
  }
  if (m == 0 || n == 0) return;
  const bool left = same(side, 'L'), forward = same(direct, 'F');
  const f_int z = left ? m : n;
  if (!left && same(pivot, 'V')) {
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
      right_variable_avx(forward, m, n, c, s, a, lda);
    else
      right_variable_plain(forward, m, n, c, s, a, lda);
    return;
  }
  for (f_int step = 1; step < z; ++step) {
    const f_int k = forward ? step : z - step;
    const double ck = c[k - 1], sk = s[k - 1];
    if (identity(ck, sk)) continue;
    if (same(pivot, 'V'))
      rotate_pair(left, m, n, k, k + 1, ck, sk, a, lda);
    else if (same(pivot, 'T'))
      rotate_pair(left, m, n, 1, k + 1, ck, sk, a, lda);
    else
      rotate_pair(left, m, n, k, z, ck, sk, a, lda);
  }
}
