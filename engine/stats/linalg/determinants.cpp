/*
 * determinants.cpp — taking LAPACK's compact factorisations apart: pivot
 * vectors to permutations (lupgen_, lupsym_), permutation parity
 * (S_detperm), the block-diagonal factor D and the unit triangular factor T
 * of a Bunch-Kaufman factorisation in full (dlubsy_/zlubhe_,
 * dlutsy_/zluthe_), products with D and op(T) (dlubsm_/zlubhm_,
 * dlutsm_/zluthm_), and determinants of symmetric and Hermitian matrices
 * (ddetsy_/zdethe_).
 *
 * Design: real and complex members share templates over a small element
 * trait (conjugation is the identity for doubles).  Character arguments are
 * compared exactly with 'L'.  S_detperm checks that its input is a
 * permutation before walking its cycles.
 */
#include <cfloat>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "stats/linalg/matlib.h"

namespace {

inline double conj_of(double x) { return x; }
inline zc conj_of(zc z) { return zc{z.r, -z.i}; }
inline double zero_of(double) { return 0.0; }
inline zc zero_of(zc) { return zc{0.0, 0.0}; }
inline double one_of(double) { return 1.0; }
inline zc one_of(zc) { return zc{1.0, 0.0}; }
inline double mul(double a, double b) { return a * b; }
inline zc mul(zc a, zc b) { return zc{a.r * b.r - a.i * b.i, a.r * b.i + a.i * b.r}; }
inline double add(double a, double b) { return a + b; }
inline zc add(zc a, zc b) { return zc{a.r + b.r, a.i + b.i}; }

template <class T>
inline T &el(T *a, f_int ld, f_int i, f_int j) {
  return a[(i - 1) + (j - 1) * ld];
}

// D expanded in place.
template <class T>
void expand_d(bool lower, f_int n, const f_int *ipiv, T *a) {
  if (n <= 1) return;
  const T z = zero_of(T{});
  for (f_int j = 1; j <= n - 2; ++j) {
    for (f_int i = 1; i <= j; ++i) el(a, n, i, j + 2) = z;
    for (f_int i = j + 2; i <= n; ++i) el(a, n, i, j) = z;
  }
  f_int j = 1;
  while (j < n) {
    if (ipiv[j - 1] <= 0) {
      if (lower)
        el(a, n, j, j + 1) = conj_of(el(a, n, j + 1, j));
      else
        el(a, n, j + 1, j) = conj_of(el(a, n, j, j + 1));
      if (j + 2 <= n) {
        el(a, n, j + 1, j + 2) = z;
        el(a, n, j + 2, j + 1) = z;
      }
      j += 2;
    } else {
      el(a, n, j, j + 1) = z;
      el(a, n, j + 1, j) = z;
      j += 1;
    }
  }
}

// T expanded in place (unit triangular, later interchanges carried into earlier columns).
template <class T>
void expand_t(bool lower, f_int n, const f_int *ipiv, T *a) {
  if (n <= 1) return;
  const T z = zero_of(T{});
  for (f_int i = 1; i <= n; ++i) el(a, n, i, i) = one_of(T{});
  auto swap_rows = [&](f_int r1, f_int r2, f_int c1, f_int c2) {
    if (r1 < 1 || r1 > n || r2 < 1 || r2 > n) return;  // untrusted pivots: stay inside a
    for (f_int c = c1; c <= c2; ++c) std::swap(el(a, n, r1, c), el(a, n, r2, c));
  };
  if (lower) {
    for (f_int j = 2; j <= n; ++j)
      for (f_int i = 1; i < j; ++i) el(a, n, i, j) = z;
    f_int k = 1;
    while (k < n) {
      const f_int p = ipiv[k - 1];
      if (p < 0) {
        el(a, n, k + 1, k) = z;
        if (k + 1 < -p && k > 1) swap_rows(k + 1, -p, 1, k - 1);
        k += 2;
      } else {
        if (k < p && k > 1) swap_rows(k, p, 1, k - 1);
        k += 1;
      }
    }
  } else {
    for (f_int j = 1; j < n; ++j)
      for (f_int i = j + 1; i <= n; ++i) el(a, n, i, j) = z;
    f_int k = n;
    while (k > 1) {
      const f_int p = ipiv[k - 1];
      if (p < 0) {
        el(a, n, k - 1, k) = z;
        if (-p <= k - 1 && k < n) swap_rows(k - 1, -p, k + 1, n);
        k -= 2;
      } else {
        if (p < k && k < n) swap_rows(k, p, k + 1, n);
        k -= 1;
      }
    }
  }
}

// b := D·b (left) or b·D, D read from a.
template <class T>
void times_d(bool left, bool lower, f_int n, const f_int *ipiv, const T *a, T *work, f_int m,
             f_int k, T *b) {
  auto A = [&](f_int i, f_int j) { return a[(i - 1) + (j - 1) * n]; };
  // Element (r, c) of b through the row/column view of the side.
  auto B = [&](f_int line, f_int t) -> T & {
    return left ? b[(line - 1) + (t - 1) * m] : b[(t - 1) + (line - 1) * m];
  };
  const f_int len = left ? k : m;
  f_int i = 1;
  while (i <= n) {
    if (ipiv[i - 1] > 0) {
      const T d = A(i, i);
      for (f_int t = 1; t <= len; ++t) B(i, t) = mul(d, B(i, t));
      i += 1;
      continue;
    }
    if (i + 1 > n) break;
    const T alpha = A(i, i), beta = A(i + 1, i + 1);
    const T lowel = lower ? A(i + 1, i) : conj_of(A(i, i + 1));  // D(i+1, i)
    const T upel = conj_of(lowel);                                // D(i, i+1)
    for (f_int t = 1; t <= len; ++t) work[t - 1] = B(i, t);
    if (left) {
      for (f_int t = 1; t <= len; ++t) {
        B(i, t) = add(mul(alpha, work[t - 1]), mul(upel, B(i + 1, t)));
        B(i + 1, t) = add(mul(lowel, work[t - 1]), mul(beta, B(i + 1, t)));
      }
    } else {
      for (f_int t = 1; t <= len; ++t) {
        B(i, t) = add(mul(alpha, work[t - 1]), mul(lowel, B(i + 1, t)));
        B(i + 1, t) = add(mul(upel, work[t - 1]), mul(beta, B(i + 1, t)));
      }
    }
    i += 2;
  }
}

inline bool is_l(const char *c) { return *c == 'L'; }

}  // namespace

S_EXPORT void lupgen_(f_int *npiv, f_int *ipiv, f_int *n, f_int *perm) {
  const s_arg_check check("lupgen");
  const double np = check.size(npiv, "npiv"), nn = check.size(n, "n");
  check(ipiv, np < nn ? np : nn, "ipiv");
  check(perm, nn, "perm");
  for (f_int i = 1; i <= *n; ++i) perm[i - 1] = i;
  for (f_int i = 1; i <= *npiv && i <= *n; ++i) {
    const f_int p = ipiv[i - 1];
    if (i < p && p <= *n) std::swap(perm[i - 1], perm[p - 1]);
  }
}

S_EXPORT void lupsym_(char *uplo, f_int *n_, f_int *ipiv, f_int *perm, f_charlen) {
  const s_arg_check check("lupsym");
  const f_int n = check.size(n_, "n");
  check(uplo, 1, "uplo");
  check(ipiv, n, "ipiv");
  check(perm, n, "perm");
  for (f_int i = 1; i <= n; ++i) perm[i - 1] = i;
  if (n <= 1) return;
  auto sw = [&](f_int a, f_int b) {
    if (a >= 1 && a <= n && b >= 1 && b <= n) std::swap(perm[a - 1], perm[b - 1]);
  };
  if (is_l(uplo)) {
    f_int k = 1;
    while (k < n) {
      const f_int p = ipiv[k - 1];
      if (p < 0) {
        if (k + 1 <= -p) sw(k + 1, -p);
        k += 2;
      } else {
        if (k < p) sw(k, p);
        k += 1;
      }
    }
  } else {
    f_int k = n;
    while (k > 1) {
      const f_int p = ipiv[k - 1];
      if (p < 0) {
        if (-p <= k - 1) sw(k - 1, -p);
        k -= 2;
      } else {
        if (p < k) sw(k, p);
        k -= 1;
      }
    }
  }
}

// Parity of a permutation of 1..n: n becomes +1 or -1 and perm 1..n.  Input
// that is not a permutation (repeated or out-of-range entries) gives n = 0
// and leaves perm as it was.
S_EXPORT void S_detperm(s_int *n_, s_int *perm) {
  const s_arg_check check("S_detperm");
  check(n_, 1, "n");
  const s_int n = *n_;
  if (n > 0) check(perm, n, "perm");
  if (n < 0) {
    *n_ = 0;
    return;
  }
  std::vector<char> seen(static_cast<size_t>(n) + 1, 0);
  for (s_int i = 0; i < n; ++i) {
    const s_int p = perm[i];
    if (p < 1 || p > n || seen[p]) {
      *n_ = 0;
      return;
    }
    seen[p] = 1;
  }
  s_int swaps = 0;
  for (s_int i = 1; i <= n; ++i)
    while (perm[i - 1] != i) {
      const s_int j = perm[i - 1];
      perm[i - 1] = perm[j - 1];
      perm[j - 1] = j;
      ++swaps;
    }
  *n_ = swaps % 2 ? -1 : 1;
}

// The arguments of the factor expansions: an n by n factor and its n pivots.
static void lu_expand_check_args(const char *who, const char *uplo, f_int *n_, const f_int *ipiv, const void *a) {
  const s_arg_check check(who);
  const double n = check.size(n_, "n");
  check(uplo, 1, "uplo");
  check(ipiv, n, "ipiv");
  check(a, n * n, "a");
}

S_EXPORT void dlubsy_(char *uplo, f_int *n, f_int *ipiv, double *a, f_charlen) {
  lu_expand_check_args("dlubsy", uplo, n, ipiv, a);
  expand_d(is_l(uplo), *n, ipiv, a);
}
S_EXPORT void zlubhe_(char *uplo, f_int *n, f_int *ipiv, zc *a, f_charlen) {
  lu_expand_check_args("zlubhe", uplo, n, ipiv, a);
  expand_d(is_l(uplo), *n, ipiv, a);
}
S_EXPORT void dlutsy_(char *uplo, f_int *n, f_int *ipiv, double *a, f_charlen) {
  lu_expand_check_args("dlutsy", uplo, n, ipiv, a);
  expand_t(is_l(uplo), *n, ipiv, a);
}
S_EXPORT void zluthe_(char *uplo, f_int *n, f_int *ipiv, zc *a, f_charlen) {
  lu_expand_check_args("zluthe", uplo, n, ipiv, a);
  expand_t(is_l(uplo), *n, ipiv, a);
}

// The arguments of the products with a factor: the n by n factor a and its n
// pivots, b m by k.  The block diagonal (work given, for the other dimension
// of b) reaches n rows (side L) or columns (side R) of b; the triangle is
// applied as a triangle of the order of those rows or columns, no more than n.
static void lu_times_check_args(const char *who, const char *side, f_int *n_, const f_int *ipiv, const void *a,
                                const void *work, f_int *m_, f_int *k_, const void *b) {
  const s_arg_check check(who);
  check(side, 1, "side");
  const long n = check.size(n_, "n"), m = check.size(m_, "m"), k = check.size(k_, "k");
  check(ipiv, n, "ipiv");
  check(a, double(n) * n, "a");
  check(b, double(m) * k, "b");
  const bool left = *side == 'L';
  const long line = left ? m : k;
  if (work && line < n && double(m) * k > 0)
    S_error("%s: argument %s is %ld, it must be at least n (%ld)", who, left ? "m" : "k", line, n);
  if (!work && line > n)
    S_error("%s: argument %s is %ld, it must not exceed n (%ld)", who, left ? "m" : "k", line, n);
  if (work) check(work, left ? k : m, "work");
}

S_EXPORT void dlubsm_(char *side, char *uplo, f_int *n, f_int *ipiv, double *a, double *work,
                      f_int *m, f_int *k, double *b, f_charlen, f_charlen) {
  lu_times_check_args("dlubsm", side, n, ipiv, a, work, m, k, b);
  times_d(is_l(side), is_l(uplo), *n, ipiv, a, work, *m, *k, b);
}
S_EXPORT void zlubhm_(char *side, char *uplo, f_int *n, f_int *ipiv, zc *a, zc *work, f_int *m,
                      f_int *k, zc *b, f_charlen, f_charlen) {
  lu_times_check_args("zlubhm", side, n, ipiv, a, work, m, k, b);
  times_d(is_l(side), is_l(uplo), *n, ipiv, a, work, *m, *k, b);
}

S_EXPORT void dlutsm_(char *side, char *uplo, char *transa, f_int *n, f_int *ipiv, double *a,
                      f_int *m, f_int *k, double *b, f_charlen, f_charlen, f_charlen) {
  lu_times_check_args("dlutsm", side, n, ipiv, a, nullptr, m, k, b);
  expand_t(is_l(uplo), *n, ipiv, a);
  const double one = 1.0;
  const char unit = 'U';
  dtrmm_(side, uplo, transa, &unit, m, k, &one, a, n, b, m, 1, 1, 1, 1);
}
S_EXPORT void zluthm_(char *side, char *uplo, char *transa, f_int *n, f_int *ipiv, zc *a, f_int *m,
                      f_int *k, zc *b, f_charlen, f_charlen, f_charlen) {
  lu_times_check_args("zluthm", side, n, ipiv, a, nullptr, m, k, b);
  expand_t(is_l(uplo), *n, ipiv, a);
  const zc one{1.0, 0.0};
  const char unit = 'U';
  ztrmm_(side, uplo, transa, &unit, m, k, &one, a, n, b, m, 1, 1, 1, 1);
}

namespace {

// Determinant from a Bunch-Kaufman factorisation (factored unless |mode| = 1).
template <class T>
void det_sym(char *uplo, f_int *n_, T *a, f_int *lda_, f_int *ipiv, T *work, f_int *lwork,
             double *det, double *sign, f_int *info) {
  const f_int mode = *info;
  *info = 0;
  const f_int n = *n_, lda = *lda_;
  const bool lower = is_l(uplo);
  if (mode != 1 && mode != -1) {
    if constexpr (std::is_same_v<T, double>) {
      dsytrf_(uplo, n_, a, lda_, ipiv, work, lwork, info, 1);
      *lwork = static_cast<f_int>(work[0]);
    } else {
      zhetrf_(uplo, n_, a, lda_, ipiv, work, lwork, info, 1);
      *lwork = static_cast<f_int>(work[0].r);
    }
    if (*info != 0) return;
  }
  auto re = [](const T &x) {
    if constexpr (std::is_same_v<T, double>)
      return x;
    else
      return x.r;
  };
  auto sq = [](const T &x) {
    if constexpr (std::is_same_v<T, double>)
      return x * x;
    else
      return x.r * x.r + x.i * x.i;
  };
  const bool logs = mode < 0;
  double value = logs ? 0.0 : 1.0, sg = 1.0;
  f_int i = 1;
  while (i <= n) {
    double d;
    if (ipiv[i - 1] > 0 || i == n) {
      d = re(el(a, lda, i, i));
      i += 1;
    } else {
      const T e = lower ? el(a, lda, i + 1, i) : el(a, lda, i, i + 1);
      d = re(el(a, lda, i, i)) * re(el(a, lda, i + 1, i + 1)) - sq(e);
      i += 2;
    }
    if (d == 0) {
      sg = 0;
      value = logs ? -DBL_MAX : 0.0;
      break;
    }
    if (logs)
      value += std::log(std::fabs(d));
    else
      value *= std::fabs(d);
    if (std::signbit(d)) sg = -sg;
  }
  *det = value;
  *sign = sg;
}

}  // namespace

// The arguments of the symmetric determinants: a with lda (at least n) rows
// and n columns, n pivots, lwork work values, one value each of the rest.
static void det_sym_check_args(const char *who, const char *uplo, f_int *n_, const void *a, f_int *lda_,
                               const void *ipiv, const void *work, f_int *lwork, const void *det,
                               const void *sign, const void *info) {
  const s_arg_check check(who);
  const long n = check.size(n_, "n");
  const double lda = check.size(lda_, n > 1 ? n : 1, "lda");
  check(uplo, 1, "uplo");
  check(a, lda * n, "a");
  check(ipiv, n, "ipiv");
  check(lwork, 1, "lwork");
  check(work, *lwork > 1 ? *lwork : 1, "work");
  check(det, 1, "det");
  check(sign, 1, "sign");
  check(info, 1, "info");
}

S_EXPORT void ddetsy_(char *uplo, f_int *n, double *a, f_int *lda, f_int *ipiv, double *work,
                      f_int *lwork, double *det, double *sign, f_int *info, f_charlen) {
  det_sym_check_args("ddetsy", uplo, n, a, lda, ipiv, work, lwork, det, sign, info);
  det_sym(uplo, n, a, lda, ipiv, work, lwork, det, sign, info);
}

S_EXPORT void zdethe_(char *uplo, f_int *n, zc *a, f_int *lda, f_int *ipiv, zc *work, f_int *lwork,
                      double *det, double *sign, f_int *info, f_charlen) {
  det_sym_check_args("zdethe", uplo, n, a, lda, ipiv, work, lwork, det, sign, info);
  det_sym(uplo, n, a, lda, ipiv, work, lwork, det, sign, info);
}
