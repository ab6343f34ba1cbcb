/*
 * eispack_symmetric.cpp — real symmetric and complex Hermitian eigen routines
 * of the EISPACK family, in double precision, plus the scalar helpers
 * pythag_, epslon_ and cdiv_.
 *
 * Design: the Householder reductions bring the matrix to symmetric
 * tridiagonal form (d diagonal, e sub-diagonal in e(2..n), e2 its squares);
 * the implicit QL method (tql1_, tql2_) or its rational, square-root-free
 * variant (tqlrat_) finds the eigenvalues; tql2_ carries the rotations into
 * the eigenvector matrix.  An element is negligible when adding it to a
 * reference sum leaves the sum unchanged.  Loops that could run for ever on
 * NaN or infinite input are bounded so that every routine returns.
 *
 * tred2_ works on the upper triangle of z (the transposed lower triangle of
 * a) so that its inner loops run down contiguous columns; the Householder
 * vectors are kept in the columns of z above the diagonal until the
 * transformations are accumulated.
 */
#include "stats/linalg/eispack.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/evaluator/hooks.h"

namespace {

// 1-based column-major access.
inline double &at(double *a, f_int nm, f_int i, f_int j) { return a[(i - 1) + (j - 1) * nm]; }

inline double sign_of(double a, double b) { return std::copysign(std::fabs(a), b); }

}  // namespace

// sqrt(a^2 + b^2) without destructive overflow or underflow (Moler-Morrison).
S_EXPORT double pythag_(double *a, double *b) {
  double fa = std::fabs(*a), fb = std::fabs(*b);
  if (std::isinf(fa) || std::isinf(fb)) return HUGE_VAL;
  if (std::isnan(fa) || std::isnan(fb)) return NAN;  // the iteration below would never end
  double p = fa > fb ? fa : fb;
  if (p == 0.0) return 0.0;
  double q = (fa > fb ? fb : fa) / p;
  double r = q * q;
  for (int it = 0; it < 64; ++it) {  // converges cubically: a few passes suffice
    double t = 4.0 + r;
    if (t == 4.0) break;
    double s = r / t;
    double u = 1.0 + 2.0 * s;
    p = u * p;
    double v = s / u;
    r = v * v * r;
  }
  return p;
}

// |x| times the unit roundoff 2^-52.
S_EXPORT double epslon_(double *x) { return std::fabs(*x) * 0x1p-52; }

// Complex division (cr + i ci) = (ar + i ai)/(br + i bi); outputs may alias inputs.
S_EXPORT void cdiv_(double *ar, double *ai, double *br, double *bi, double *cr, double *ci) {
  double s = std::fabs(*br) + std::fabs(*bi);
  double ars = *ar / s, ais = *ai / s, brs = *br / s, bis = *bi / s;
  s = brs * brs + bis * bis;
  double re = (ars * brs + ais * bis) / s;
  double im = (ais * brs - ars * bis) / s;
  *cr = re;
  *ci = im;
}

// c[k] -= g u[k] and c[k] -= (u[k] q + e[k] v) for k < n, 4 or 2 at a time:
// each element takes the same products and sums as one at a time (plain
// multiplies and adds, no fused multiply-add).
typedef double t2_v2 __attribute__((vector_size(16)));
typedef double t2_v4 __attribute__((vector_size(32)));

template <typename V>
[[gnu::always_inline]] static inline void sub_scaled_body(double *c, double g, const double *u, f_int n) {
  constexpr f_int W = sizeof(V) / sizeof(double);
  f_int k = 0;
  for (; k + W <= n; k += W) {
    V a, b;
    std::memcpy(&a, c + k, sizeof(V));
    std::memcpy(&b, u + k, sizeof(V));
    a -= g * b;
    std::memcpy(c + k, &a, sizeof(V));
  }
  for (; k < n; ++k) c[k] -= g * u[k];
}

template <typename V>
[[gnu::always_inline]] static inline void sub_rank2_body(double *c, const double *u, double q, const double *e,
                                                         double v, f_int n) {
  constexpr f_int W = sizeof(V) / sizeof(double);
  f_int k = 0;
  for (; k + W <= n; k += W) {
    V a, x, y;
    std::memcpy(&a, c + k, sizeof(V));
    std::memcpy(&x, u + k, sizeof(V));
    std::memcpy(&y, e + k, sizeof(V));
    a -= x * q + y * v;
    std::memcpy(c + k, &a, sizeof(V));
  }
  for (; k < n; ++k) c[k] -= u[k] * q + e[k] * v;
}

[[gnu::target("avx")]] static void sub_scaled_avx(double *c, double g, const double *u, f_int n) {
  sub_scaled_body<t2_v4>(c, g, u, n);
}
[[gnu::target("avx")]] static void sub_rank2_avx(double *c, const double *u, double q, const double *e, double v,
                                                 f_int n) {
  sub_rank2_body<t2_v4>(c, u, q, e, v, n);
}
static const bool t2_avx = __builtin_cpu_supports("avx");

static inline void sub_scaled(double *c, double g, const double *u, f_int n) {
  if (t2_avx)
    sub_scaled_avx(c, g, u, n);
  else
    sub_scaled_body<t2_v2>(c, g, u, n);
}
static inline void sub_rank2(double *c, const double *u, double q, const double *e, double v, f_int n) {
  if (t2_avx)
    sub_rank2_avx(c, u, q, e, v, n);
  else
    sub_rank2_body<t2_v2>(c, u, q, e, v, n);
}

constexpr f_int kCols = 8;

// Rows k0 <= k < k1 of nb (at most kCols) columns: sums[b] += col[b][k] x[k]
// for each column, a chain of its own in row order, and
// e[k] += col[b][k] coef[b] over the columns in column order.  A full set of
// columns keeps its eight chains in registers.
template <class T>
static void column_chains(const T *const *col, f_int nb, const T *x, const T *coef, T *sums, T *e, f_int k0,
                          f_int k1) {
  if (nb == kCols) {
    const T *c0 = col[0], *c1 = col[1], *c2 = col[2], *c3 = col[3], *c4 = col[4], *c5 = col[5],
            *c6 = col[6], *c7 = col[7];
    const T f0 = coef[0], f1 = coef[1], f2 = coef[2], f3 = coef[3], f4 = coef[4], f5 = coef[5],
            f6 = coef[6], f7 = coef[7];
    T g0 = sums[0], g1 = sums[1], g2 = sums[2], g3 = sums[3], g4 = sums[4], g5 = sums[5],
      g6 = sums[6], g7 = sums[7];
    for (f_int k = k0; k < k1; ++k) {
      const T xk = x[k];
      const T a0 = c0[k], a1 = c1[k], a2 = c2[k], a3 = c3[k], a4 = c4[k], a5 = c5[k], a6 = c6[k],
              a7 = c7[k];
      g0 += a0 * xk;
      g1 += a1 * xk;
      g2 += a2 * xk;
      g3 += a3 * xk;
      g4 += a4 * xk;
      g5 += a5 * xk;
      g6 += a6 * xk;
      g7 += a7 * xk;
      T ek = e[k];
      ek += a0 * f0;
      ek += a1 * f1;
      ek += a2 * f2;
      ek += a3 * f3;
      ek += a4 * f4;
      ek += a5 * f5;
      ek += a6 * f6;
      ek += a7 * f7;
      e[k] = ek;
    }
    sums[0] = g0, sums[1] = g1, sums[2] = g2, sums[3] = g3, sums[4] = g4, sums[5] = g5,
    sums[6] = g6, sums[7] = g7;
  } else {
    for (f_int k = k0; k < k1; ++k) {
      const T xk = x[k];
      T ek = e[k];
      for (f_int b = 0; b < nb; ++b) {
        sums[b] += col[b][k] * xk;
        ek += col[b][k] * coef[b];
      }
      e[k] = ek;
    }
  }
}

// tred1's product p = A u over the lower triangle held in columns 1..l of a
// (leading dimension nm), into e, kCols columns at a time: per column j
//   g = e[j-1] + col_j[j-1] d[j-1];  for k > j: g += col_j[k-1] d[k-1], e[k-1] += col_j[k-1] d[j-1];
//   e[j-1] = g.
// The block's triangle is taken first, column by column; then the rows below
// it, where each column's sum goes on in row order and each e[k] takes the
// columns' terms in column order, as one column at a time would.
template <class T>
static void tred1_product(f_int nm, f_int l, const T *a, const T *d, T *e) {
  for (f_int j0 = 1; j0 <= l; j0 += kCols) {
    const f_int nb = l - j0 + 1 < kCols ? l - j0 + 1 : kCols;
    const f_int last = j0 + nb - 1;  // the block's last column
    const T *col[kCols];
    T f[kCols], g[kCols];
    for (f_int t = 0; t < nb; ++t) {
      const f_int j = j0 + t;
      col[t] = a + (j - 1) * nm;
      f[t] = d[j - 1];
      g[t] = e[j - 1] + col[t][j - 1] * f[t];
      for (f_int k = j + 1; k <= last; ++k) {
        g[t] += col[t][k - 1] * d[k - 1];
        e[k - 1] += col[t][k - 1] * f[t];
      }
    }
    column_chains<T>(col, nb, d, f, g, e, last, l);  // the rows below the block
    for (f_int t = 0; t < nb; ++t) e[j0 + t - 1] = g[t];
  }
}

// Householder reduction of a real symmetric matrix to tridiagonal form.
// Shared with the single-precision stred1_ through this template.  The
// active matrix is the lower triangle, worked on down its columns; the row
// being reduced is copied into d, and the original diagonal waits in e2
// until its step restores it (e2(i) is written only at step i).
template <class T>
static void tred1_impl(f_int nm, f_int n, T *a, T *d, T *e, T *e2) {
  auto A = [&](f_int i, f_int j) -> T & { return a[(i - 1) + (j - 1) * nm]; };
  for (f_int i = 1; i <= n; ++i) e2[i - 1] = A(i, i);
  for (f_int i = n; i >= 1; --i) {
    const f_int l = i - 1;
    const T orig = e2[i - 1];
    T scale = 0;
    for (f_int k = 1; k <= l; ++k) {
      d[k - 1] = A(i, k);
      scale += std::fabs(d[k - 1]);
    }
    if (l < 1 || scale == 0) {
      e[i - 1] = 0;
      e2[i - 1] = 0;
    } else {
      T h = 0;
      for (f_int k = 0; k < l; ++k) {
        d[k] /= scale;
        h += d[k] * d[k];
      }
      e2[i - 1] = scale * scale * h;
      T f = d[l - 1];
      T g = -std::copysign(std::sqrt(h), f);
      e[i - 1] = scale * g;
      h -= f * g;
      d[l - 1] = f - g;
      if (l > 1) {
        for (f_int j = 0; j < l; ++j) e[j] = 0;
        tred1_product<T>(nm, l, a, d, e);  // p = A u over the lower triangle, by columns
        f = 0;
        for (f_int j = 0; j < l; ++j) {
          e[j] /= h;
          f += e[j] * d[j];
        }
        const T hh = f / (h + h);
        for (f_int j = 0; j < l; ++j) e[j] -= hh * d[j];
        for (f_int j = 1; j <= l; ++j) {  // A := A - u q' - q u'
          T *col = &A(1, j);
          f = d[j - 1];
          g = e[j - 1];
          if constexpr (std::is_same_v<T, double>)
            sub_rank2(col + (j - 1), e + (j - 1), f, d + (j - 1), g, l - j + 1);
          else
            for (f_int k = j; k <= l; ++k) col[k - 1] -= f * e[k - 1] + g * d[k - 1];
        }
      }
      for (f_int k = 1; k <= l; ++k) A(i, k) = d[k - 1] * scale;  // the transformation
    }
    d[i - 1] = A(i, i);  // the reduced diagonal; a gets its own back
    A(i, i) = orig;
  }
}

S_EXPORT void tred1_(f_int *nm, f_int *n, double *a, double *d, double *e, double *e2) {
  if (*n < 1) return;
  tred1_impl<double>(*nm, *n, a, d, e, e2);
}

S_EXPORT void stred1_(f_int *nm, f_int *n, float *a, float *d, float *e, float *e2) {
  if (*n < 1) return;
  tred1_impl<float>(*nm, *n, a, d, e, e2);
}

// tred2's two long sweeps, several columns at a time.  Each column's dot
// product is a chain of dependent additions; taking kCols columns together
// lets their chains run side by side, while every sum still adds its terms
// in the order of the one-column loop, and every element of e receives its
// terms in the order of the columns.

// e(k) += sum over j of a(k, j) u(j) over the upper triangle held in the
// columns 1..l of z (a(k, j) for k <= j), with the product
//   for j: s = sum_{k < j-1} col_j[k] u[k], e[k] += col_j[k] u_j (k < j-1),
//          e[j-1] += s + col_j[j-1] u_j.
static void tred2_product(f_int nm, f_int l, double *z, const double *u, double *e) {
  for (f_int j0 = 1; j0 <= l; j0 += kCols) {
    const f_int nb = l - j0 + 1 < kCols ? l - j0 + 1 : kCols;
    const double *col[kCols];
    double uj[kCols], s[kCols];
    for (f_int b = 0; b < nb; ++b) {
      col[b] = &at(z, nm, 1, j0 + b);
      uj[b] = u[j0 + b - 1];
      s[b] = 0;
    }
    column_chains<double>(col, nb, u, uj, s, e, 0, j0 - 1);  // rows every column of the block reaches
    // the block's own triangle: row k = j0-1+t ends column t's sum (its
    // diagonal term comes first), then the later columns take row k
    for (f_int t = 0; t < nb; ++t) {
      const f_int k = j0 - 1 + t;
      e[k] += s[t] + col[t][k] * uj[t];
      const double uk = u[k];
      for (f_int b = t + 1; b < nb; ++b) {
        s[b] += col[b][k] * uk;
        e[k] += col[b][k] * uj[b];
      }
    }
  }
}

// Columns 1..l of z less (u'col / h) u, for the accumulation of the
// transformations: g = sum_k u[k] col[k] in order, then col -= g u.
static void tred2_accumulate(f_int nm, f_int l, double *z, const double *u, double h) {
  for (f_int j0 = 1; j0 <= l; j0 += kCols) {
    const f_int nb = l - j0 + 1 < kCols ? l - j0 + 1 : kCols;
    double *col[kCols];
    double g[kCols];
    for (f_int b = 0; b < nb; ++b) {
      col[b] = &at(z, nm, 1, j0 + b);
      g[b] = 0;
    }
    if (nb == kCols) {
      // eight chains in registers
      const double *c0 = col[0], *c1 = col[1], *c2 = col[2], *c3 = col[3], *c4 = col[4],
                   *c5 = col[5], *c6 = col[6], *c7 = col[7];
      double g0 = 0, g1 = 0, g2 = 0, g3 = 0, g4 = 0, g5 = 0, g6 = 0, g7 = 0;
      for (f_int k = 0; k < l; ++k) {
        const double uk = u[k];
        g0 += uk * c0[k];
        g1 += uk * c1[k];
        g2 += uk * c2[k];
        g3 += uk * c3[k];
        g4 += uk * c4[k];
        g5 += uk * c5[k];
        g6 += uk * c6[k];
        g7 += uk * c7[k];
      }
      g[0] = g0, g[1] = g1, g[2] = g2, g[3] = g3, g[4] = g4, g[5] = g5, g[6] = g6, g[7] = g7;
    } else {
      for (f_int k = 0; k < l; ++k) {
        const double uk = u[k];
        for (f_int b = 0; b < nb; ++b) g[b] += uk * col[b][k];
      }
    }
    for (f_int b = 0; b < nb; ++b) sub_scaled(col[b], g[b] / h, u, l);
  }
}

// Householder reduction with the orthogonal transformation accumulated in z.
S_EXPORT void tred2_(f_int *nm_, f_int *n_, double *a, double *d, double *e, double *z) {
  const f_int nm = *nm_, n = *n_;
  if (n < 1) return;
  // Working matrix: upper triangle of z holds the transposed lower triangle of a.
  for (f_int j = 1; j <= n; ++j)
    for (f_int k = 1; k <= j; ++k) at(z, nm, k, j) = at(a, nm, j, k);
  for (f_int i = n; i >= 2; --i) {
    if (SignalPending) process_signal();  // a large matrix takes long: an interrupt is taken here
    const f_int l = i - 1;
    double *u = &at(z, nm, 1, i);  // row i of the active matrix, contiguous
    double scale = 0;
    for (f_int k = 0; k < l; ++k) scale += std::fabs(u[k]);
    if (l < 2 || scale == 0) {
      e[i - 1] = u[l - 1];
      d[i - 1] = 0;  // no transformation at this step
      continue;
    }
    double h = 0;
    for (f_int k = 0; k < l; ++k) {
      u[k] /= scale;
      h += u[k] * u[k];
    }
    double f = u[l - 1];
    double g = -sign_of(std::sqrt(h), f);
    e[i - 1] = scale * g;
    h -= f * g;
    u[l - 1] = f - g;
    // p = A u / h into e(1..l), symmetric product over the upper triangle.
    for (f_int j = 0; j < l; ++j) e[j] = 0;
    tred2_product(nm, l, z, u, e);
    f = 0;
    for (f_int j = 0; j < l; ++j) {
      e[j] /= h;
      f += e[j] * u[j];
    }
    const double hh = f / (h + h);
    for (f_int j = 0; j < l; ++j) e[j] -= hh * u[j];
    for (f_int j = 1; j <= l; ++j)  // A := A - u q' - q u'
      sub_rank2(&at(z, nm, 1, j), u, e[j - 1], e, u[j - 1], j);
    d[i - 1] = h;  // u (scaled) stays in column i, h in d(i)
  }
  d[0] = 0;
  e[0] = 0;
  // Accumulate Q = P(n) ... P(2) into z, leading blocks first.
  for (f_int i = 1; i <= n; ++i) {
    if (SignalPending) process_signal();
    const f_int l = i - 1;
    const double h = d[i - 1];
    if (h != 0) tred2_accumulate(nm, l, z, &at(z, nm, 1, i), h);
    d[i - 1] = at(z, nm, i, i);
    at(z, nm, i, i) = 1;
    for (f_int j = 1; j <= l; ++j) {
      at(z, nm, i, j) = 0;
      at(z, nm, j, i) = 0;
    }
  }
}

// First index m >= l whose sub-diagonal e(m) is negligible against tst1 (n at most).
static f_int ql_split(f_int l, f_int n, const double *e, double tst1) {
  f_int m = l;
  for (; m < n; ++m)
    if (tst1 + std::fabs(e[m - 1]) == tst1) break;
  return m;
}

// The rotations of the QL steps depend only on d and e, never on z, and each acts on every
// row of z alone. So they are recorded, step after step, and applied to z later: a band of
// rows is carried through all the recorded steps while it stays in cache, instead of every
// step streaming the whole of z through memory. Each element still goes through the same
// operations in the same order as rotating whole column pairs one at a time.
struct QlRotations {
  std::vector<double> cs;     // per step, (cosine, sine) of rotations i = m-1 down to l
  std::vector<f_int> bounds;  // per step, l and m
};

constexpr f_int kQlBand = 32;

// Carries rows k0+1 .. k0+nb (nb at most kQlBand) through every recorded step. A full band
// is held in W-wide vectors of type V (W = 1 is the scalar tail).
template <typename V, f_int W>
[[gnu::always_inline]] static inline void ql_apply_body(f_int nm, f_int k0, f_int nb,
                                                        const QlRotations &q, double *z) {
  constexpr f_int NV = kQlBand / W;
  const f_int nv = W == 1 ? nb : NV;
  V x[NV];
  const double *cs = q.cs.data();
  for (size_t st = 0; st < q.bounds.size(); st += 2) {
    const f_int l = q.bounds[st], m = q.bounds[st + 1];
    const double *zm = &at(z, nm, 1, m) + k0;
    for (f_int r = 0; r < nv; ++r) std::memcpy(&x[r], zm + r * W, sizeof(V));
    for (f_int i = m - 1; i >= l; --i, cs += 2) {
      const double c = cs[0], s = cs[1];
      double *zi = &at(z, nm, 1, i) + k0, *zi1 = &at(z, nm, 1, i + 1) + k0;
      for (f_int r = 0; r < nv; ++r) {
        V a;
        std::memcpy(&a, zi + r * W, sizeof(V));
        const V t = x[r];
        const V y = s * a + c * t;
        std::memcpy(zi1 + r * W, &y, sizeof(V));
        x[r] = c * a - s * t;
      }
    }
    double *zl = &at(z, nm, 1, l) + k0;
    for (f_int r = 0; r < nv; ++r) std::memcpy(zl + r * W, &x[r], sizeof(V));
  }
}

typedef double ql_v2 __attribute__((vector_size(16)));
typedef double ql_v4 __attribute__((vector_size(32)));

// The 4-wide form where the processor has it. Only plain multiplies and adds are enabled
// (no fused multiply-add), so every result is rounded exactly as in the scalar loop.
[[gnu::target("avx")]] static void ql_apply_avx(f_int nm, f_int k0, f_int nb,
                                                const QlRotations &q, double *z) {
  if (nb == kQlBand)
    ql_apply_body<ql_v4, 4>(nm, k0, nb, q, z);
  else
    ql_apply_body<double, 1>(nm, k0, nb, q, z);
}

static void ql_apply_plain(f_int nm, f_int k0, f_int nb, const QlRotations &q, double *z) {
  if (nb == kQlBand)
    ql_apply_body<ql_v2, 2>(nm, k0, nb, q, z);
  else
    ql_apply_body<double, 1>(nm, k0, nb, q, z);
}

// Applies the recorded rotations to all n rows of z and empties the record.
static void ql_flush(f_int nm, f_int n, QlRotations &q, double *z) {
  static const bool avx = __builtin_cpu_supports("avx");
  if (!q.bounds.empty())
    for (f_int k0 = 0; k0 < n; k0 += kQlBand) {
      const f_int nb = n - k0 < kQlBand ? n - k0 : kQlBand;
      if (avx)
        ql_apply_avx(nm, k0, nb, q, z);
      else
        ql_apply_plain(nm, k0, nb, q, z);
    }
  q.cs.clear();
  q.bounds.clear();
}

// One implicit QL shift step on the block l..m; rotations go into z when given.
static void ql_step(f_int nm, f_int n, f_int l, f_int m, double *d, double *e, double *z,
                    double &f, QlRotations *q) {
  const f_int l1 = l + 1;
  double g = d[l - 1];
  double one = 1.0;
  double p = (d[l1 - 1] - g) / (2.0 * e[l - 1]);
  double r = pythag_(&p, &one);
  d[l - 1] = e[l - 1] / (p + sign_of(r, p));
  d[l1 - 1] = e[l - 1] * (p + sign_of(r, p));
  const double dl1 = d[l1 - 1];
  double h = g - d[l - 1];
  for (f_int i = l1 + 1; i <= n; ++i) d[i - 1] -= h;
  f += h;
  p = d[m - 1];
  double c = 1, c2 = 1, c3 = 1, s = 0, s2 = 0;
  const double el1 = e[l1 - 1];
  for (f_int i = m - 1; i >= l; --i) {
    c3 = c2;
    c2 = c;
    s2 = s;
    g = c * e[i - 1];
    h = c * p;
    r = pythag_(&p, &e[i - 1]);
    e[i] = s * r;
    s = e[i - 1] / r;
    c = p / r;
    p = c * d[i - 1] - s * g;
    d[i] = h + s * (c * g + s * d[i - 1]);
    if (q) {
      q->cs.push_back(c);
      q->cs.push_back(s);
    }
  }
  if (q) {
    q->bounds.push_back(l);
    q->bounds.push_back(m);
    if (q->cs.size() >= (size_t{1} << 17)) ql_flush(nm, n, *q, z);
  }
  p = -s * s2 * c3 * el1 * e[l - 1] / dl1;
  e[l - 1] = s * p;
  d[l - 1] = c * p;
}

// Implicit QL on the tridiagonal matrix; z accumulates when non-null.
static void tql_common(f_int nm, f_int n, double *d, double *e, double *z, f_int *ierr) {
  *ierr = 0;
  if (n <= 1) return;
  for (f_int i = 2; i <= n; ++i) e[i - 2] = e[i - 1];
  double f = 0, tst1 = 0;
  e[n - 1] = 0;
  QlRotations rot;
  QlRotations *q = z ? &rot : nullptr;
  for (f_int l = 1; l <= n; ++l) {
    if (SignalPending) process_signal();
    int j = 0;
    const double h = std::fabs(d[l - 1]) + std::fabs(e[l - 1]);
    if (tst1 < h) tst1 = h;
    for (;;) {
      const f_int m = ql_split(l, n, e, tst1);
      if (m == l) break;
      if (j == 30) {
        *ierr = l;
        if (q) ql_flush(nm, n, *q, z);
        return;
      }
      ++j;
      ql_step(nm, n, l, m, d, e, z, f, q);
    }
    const double p = d[l - 1] + f;
    if (z) {
      d[l - 1] = p;
    } else {  // insert into the ascending prefix
      f_int i = l;
      for (; i >= 2 && p < d[i - 2]; --i) d[i - 1] = d[i - 2];
      d[i - 1] = p;
    }
  }
  if (!z) return;
  ql_flush(nm, n, rot, z);
  for (f_int ii = 2; ii <= n; ++ii) {  // selection sort, vectors follow
    const f_int i = ii - 1;
    f_int k = i;
    double p = d[i - 1];
    for (f_int j = ii; j <= n; ++j)
      if (d[j - 1] < p) {
        k = j;
        p = d[j - 1];
      }
    if (k != i) {
      d[k - 1] = d[i - 1];
      d[i - 1] = p;
      for (f_int r = 1; r <= n; ++r) std::swap(at(z, nm, r, i), at(z, nm, r, k));
    }
  }
}

S_EXPORT void tql1_(f_int *n, double *d, double *e, f_int *ierr) {
  tql_common(*n, *n, d, e, nullptr, ierr);
}

S_EXPORT void tql2_(f_int *nm, f_int *n, double *d, double *e, double *z, f_int *ierr) {
  tql_common(*nm, *n, d, e, z, ierr);
}

// Rational QL (no square roots in the inner loop), on the squared sub-diagonal.
S_EXPORT void tqlrat_(f_int *n_, double *d, double *e2, f_int *ierr) {
  const f_int n = *n_;
  *ierr = 0;
  if (n <= 1) return;
  for (f_int i = 2; i <= n; ++i) e2[i - 2] = e2[i - 1];
  double f = 0, t = 0, b = 0, c = 0;
  e2[n - 1] = 0;
  double one = 1.0;
  for (f_int l = 1; l <= n; ++l) {
    int j = 0;
    double h = std::fabs(d[l - 1]) + std::sqrt(e2[l - 1]);
    if (t <= h) {
      t = h;
      b = epslon_(&t);
      c = b * b;
    }
    for (;;) {
      f_int m = l;
      for (; m < n; ++m)
        if (e2[m - 1] <= c) break;
      if (m == l) break;
      if (j == 30) {
        *ierr = l;
        return;
      }
      ++j;
      const f_int l1 = l + 1;
      double s = std::sqrt(e2[l - 1]);
      double g = d[l - 1];
      double p = (d[l1 - 1] - g) / (2.0 * s);
      double r = pythag_(&p, &one);
      d[l - 1] = s / (p + sign_of(r, p));
      h = g - d[l - 1];
      for (f_int i = l1; i <= n; ++i) d[i - 1] -= h;
      f += h;
      g = d[m - 1];
      if (g == 0) g = b;
      h = g;
      s = 0;
      for (f_int i = m - 1; i >= l; --i) {
        p = g * h;
        r = p + e2[i - 1];
        e2[i] = s * r;
        s = e2[i - 1] / r;
        d[i] = h + s * (h + d[i - 1]);
        g = d[i - 1] - e2[i - 1] / g;
        if (g == 0) g = b;
        h = g * p / r;
      }
      e2[l - 1] = s * g;
      d[l - 1] = h;
      if (h == 0) break;
      if (std::fabs(e2[l - 1]) <= std::fabs(c / h)) break;
      e2[l - 1] = h * e2[l - 1];
      if (e2[l - 1] == 0) break;
    }
    const double p = d[l - 1] + f;
    f_int i = l;
    for (; i >= 2 && p < d[i - 2]; --i) d[i - 1] = d[i - 2];
    d[i - 1] = p;
  }
}

// Unitary reduction of a complex Hermitian matrix (lower triangle) to a real
// symmetric tridiagonal matrix.  Row i of (ar, ai) left of the diagonal keeps
// the Householder vector u of step i, ai(i,i) the square root of its
// normalising constant, and tau the phases that make the sub-diagonal real.
S_EXPORT void htridi_(f_int *nm_, f_int *n_, double *ar, double *ai, double *d, double *e,
                      double *e2, double *tau) {
  const f_int nm = *nm_, n = *n_;
  if (n < 1) return;
  auto R = [&](f_int i, f_int j) -> double & { return at(ar, nm, i, j); };
  auto I = [&](f_int i, f_int j) -> double & { return at(ai, nm, i, j); };
  auto TR = [&](f_int j) -> double & { return tau[2 * (j - 1)]; };
  auto TI = [&](f_int j) -> double & { return tau[2 * (j - 1) + 1]; };
  TR(n) = 1;
  TI(n) = 0;
  for (f_int i = 1; i <= n; ++i) d[i - 1] = R(i, i);
  // p (complex) kept in e (real parts) and a scratch split over tau's
  // imaginary slots would clash with the phases, so use e and e2 as the two parts.
  for (f_int i = n; i >= 1; --i) {
    const f_int l = i - 1;
    double scale = 0;
    for (f_int k = 1; k <= l; ++k) scale += std::fabs(R(i, k)) + std::fabs(I(i, k));
    double root = 0;
    if (l < 1 || scale == 0) {
      if (l >= 1) {
        TR(l) = TR(i);
        TI(l) = TI(i);
      }
      e[i - 1] = 0;
      e2[i - 1] = 0;
    } else {
      // Column vector c = conj(row i), scaled; store c in row i for now.
      double h = 0;
      for (f_int k = 1; k <= l; ++k) {
        R(i, k) /= scale;
        I(i, k) = -I(i, k) / scale;
        h += R(i, k) * R(i, k) + I(i, k) * I(i, k);
      }
      const double sigma = std::sqrt(h);
      e2[i - 1] = scale * scale * h;
      e[i - 1] = scale * sigma;
      double f = pythag_(&R(i, l), &I(i, l));
      double phr = 1, phi = 0;  // phase of c(l)
      if (f != 0) {
        phr = R(i, l) / f;
        phi = I(i, l) / f;
      }
      // u = c + phase*sigma*e_l;  H = sigma^2 + sigma*f
      R(i, l) += phr * sigma;
      I(i, l) += phi * sigma;
      const double H = h + sigma * f;
      // New phase: d(l) = -phase * d(i).
      const double tr = TR(i), ti = TI(i);
      TR(l) = -(phr * tr - phi * ti);
      TI(l) = -(phr * ti + phi * tr);
      if (l > 1) {
        // p = B u / H, B Hermitian held in the lower triangle; pr in e, pi in e2.
        for (f_int j = 1; j <= l; ++j) {
          e[j - 1] = 0;
          e2[j - 1] = 0;
        }
        for (f_int j = 1; j <= l; ++j) {
          double gr = R(j, j) * R(i, j), gi = R(j, j) * I(i, j);
          for (f_int k = 1; k < j; ++k) {  // B(j,k) u(k)
            gr += R(j, k) * R(i, k) - I(j, k) * I(i, k);
            gi += R(j, k) * I(i, k) + I(j, k) * R(i, k);
          }
          for (f_int k = j + 1; k <= l; ++k) {  // conj(B(k,j)) u(k)
            gr += R(k, j) * R(i, k) + I(k, j) * I(i, k);
            gi += R(k, j) * I(i, k) - I(k, j) * R(i, k);
          }
          e[j - 1] = gr / H;
          e2[j - 1] = gi / H;
        }
        // K = u^H p / (2H) (real); q = p - K u
        double kk = 0;
        for (f_int j = 1; j <= l; ++j) kk += R(i, j) * e[j - 1] + I(i, j) * e2[j - 1];
        kk /= (H + H);
        for (f_int j = 1; j <= l; ++j) {
          e[j - 1] -= kk * R(i, j);
          e2[j - 1] -= kk * I(i, j);
        }
        // B := B - u q^H - q u^H on the lower triangle.
        for (f_int j = 1; j <= l; ++j) {
          const double ujr = R(i, j), uji = I(i, j), qjr = e[j - 1], qji = e2[j - 1];
          for (f_int k = 1; k < j; ++k) {
            const double ukr = R(i, k), uki = I(i, k), qkr = e[k - 1], qki = e2[k - 1];
            R(j, k) -= ujr * qkr + uji * qki + qjr * ukr + qji * uki;
            I(j, k) -= uji * qkr - ujr * qki + qji * ukr - qjr * uki;
          }
          R(j, j) -= 2.0 * (ujr * qjr + uji * qji);
        }
      }
      // Keep u unscaled in row i; sqrt of the constant on the diagonal of ai.
      for (f_int k = 1; k <= l; ++k) {
        R(i, k) *= scale;
        I(i, k) *= scale;
      }
      root = scale * std::sqrt(H);
      e[i - 1] = scale * sigma;
      e2[i - 1] = scale * scale * h;
    }
    const double hh = d[i - 1];
    d[i - 1] = R(i, i);
    R(i, i) = hh;
    I(i, i) = root;
  }
  // e(j), e2(j) for j < i were used as scratch above and rewritten at step j.
}

// Eigenvectors of the tridiagonal matrix (in zr) back to the Hermitian matrix.
S_EXPORT void htribk_(f_int *nm_, f_int *n_, double *ar, double *ai, double *tau, f_int *m_,
                      double *zr, double *zi) {
  const f_int nm = *nm_, n = *n_, m = *m_;
  if (m < 1 || n < 1) return;
  for (f_int k = 1; k <= n; ++k) {  // z := D z
    const double tr = tau[2 * (k - 1)], ti = tau[2 * (k - 1) + 1];
    for (f_int j = 1; j <= m; ++j) {
      at(zi, nm, k, j) = ti * at(zr, nm, k, j);
      at(zr, nm, k, j) = tr * at(zr, nm, k, j);
    }
  }
  for (f_int i = 2; i <= n; ++i) {  // z := P(i) z, P(2) first
    const f_int l = i - 1;
    const double r = at(ai, nm, i, i);
    if (r == 0) continue;
    for (f_int j = 1; j <= m; ++j) {
      double sr = 0, si = 0;  // u^H z
      for (f_int k = 1; k <= l; ++k) {
        const double ur = at(ar, nm, i, k), ui = at(ai, nm, i, k);
        const double vr = at(zr, nm, k, j), vi = at(zi, nm, k, j);
        sr += ur * vr + ui * vi;
        si += ur * vi - ui * vr;
      }
      sr = (sr / r) / r;
      si = (si / r) / r;
      for (f_int k = 1; k <= l; ++k) {
        const double ur = at(ar, nm, i, k), ui = at(ai, nm, i, k);
        at(zr, nm, k, j) -= sr * ur - si * ui;
        at(zi, nm, k, j) -= sr * ui + si * ur;
      }
    }
  }
}
