/*
 * solvers.cpp — solvers and inverses of the matrix library: general
 * matrices by QR with column pivoting (dsolqr_/zsolqr_) or LU
 * (dsollu_/zsollu_), symmetric and Hermitian matrices by Bunch-Kaufman
 * (dsolsy_/zsolhe_), and triangular matrices (dsoltr_/zsoltr_).
 *
 * Design: info on entry is the mode (>= 0 factor first, < 0 reuse the
 * factorisation left by an earlier call; |mode| <= 1 invert, >= 2 solve).
 * A non-negative rcond asks for the 1-norm reciprocal condition estimate and
 * gates the call (info = -9 when the estimate is at most rcond).  Real and
 * complex members share templates over a small trait that names the LAPACK
 * routines; pivots are undone in place by cycle walks.
 */
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "core/interface/arg_check.h"
#include "stats/linalg/matlib.h"

// The labelled printer of the Fortran layer (defined with the engine's
// Fortran print routines).
S_EXPORT f_int dblepr_(const char *label, const f_int *nchar, const double *data, const f_int *n,
                       f_charlen len);

namespace {

inline bool nonneg(double x) { return x >= 0; }  // NaN counts as negative

// The QR family's refusal message: a label with no values, through dblepr_.
void say(const char *text) {
  const f_int len = static_cast<f_int>(std::strlen(text)), none = 0;
  const double nothing = 0;
  dblepr_(text, &len, &nothing, &none, len);
}

template <class T>
inline T one_of() {
  if constexpr (std::is_same_v<T, double>)
    return 1.0;
  else
    return zc{1.0, 0.0};
}
template <class T>
inline T zero_of() {
  if constexpr (std::is_same_v<T, double>)
    return 0.0;
  else
    return zc{0.0, 0.0};
}
template <class T>
inline T conj_of(T x) {
  if constexpr (std::is_same_v<T, double>)
    return x;
  else
    return zc{x.r, -x.i};
}
template <class T>
inline f_int work_size(const T &w) {
  if constexpr (std::is_same_v<T, double>)
    return static_cast<f_int>(w);
  else
    return static_cast<f_int>(w.r);
}

// The library routines of the inverse from an LU factorisation, real and
// complex.
struct getri_real {
  using T = double;
  static constexpr const char *name = "DGETRI";
  static T num(double x) { return x; }
  static void getri(const f_int *n, T *a, const f_int *lda, const f_int *ipiv, T *work, const f_int *lwork,
                    f_int *info) {
    dgetri_(n, a, lda, ipiv, work, lwork, info);
  }
  static void trtri(const f_int *n, T *a, const f_int *lda, f_int *info) { dtrtri_("U", "N", n, a, lda, info, 1, 1); }
  static void gemm(const f_int *m, const f_int *n, const f_int *k, const T *alpha, const T *a, const f_int *lda,
                   const T *b, const f_int *ldb, const T *beta, T *c, const f_int *ldc) {
    dgemm_("N", "N", m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, 1, 1);
  }
  static void trsm(const f_int *m, const f_int *n, const T *alpha, const T *a, const f_int *lda, T *b,
                   const f_int *ldb) {
    dtrsm_("R", "L", "N", "U", m, n, alpha, a, lda, b, ldb, 1, 1, 1, 1);
  }
  static void swap(const f_int *n, T *x, T *y) {
    const f_int one = 1;
    dswap_(n, x, &one, y, &one);
  }
};

struct getri_complex {
  using T = zc;
  static constexpr const char *name = "ZGETRI";
  static T num(double x) { return T{x, 0.0}; }
  static void getri(const f_int *n, T *a, const f_int *lda, const f_int *ipiv, T *work, const f_int *lwork,
                    f_int *info) {
    zgetri_(n, a, lda, ipiv, work, lwork, info);
  }
  static void trtri(const f_int *n, T *a, const f_int *lda, f_int *info) { ztrtri_("U", "N", n, a, lda, info, 1, 1); }
  static void gemm(const f_int *m, const f_int *n, const f_int *k, const T *alpha, const T *a, const f_int *lda,
                   const T *b, const f_int *ldb, const T *beta, T *c, const f_int *ldc) {
    zgemm_("N", "N", m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, 1, 1);
  }
  static void trsm(const f_int *m, const f_int *n, const T *alpha, const T *a, const f_int *lda, T *b,
                   const f_int *ldb) {
    ztrsm_("R", "L", "N", "U", m, n, alpha, a, lda, b, ldb, 1, 1, 1, 1);
  }
  static void swap(const f_int *n, T *x, T *y) {
    const f_int one = 1;
    zswap_(n, x, &one, y, &one);
  }
};

// The inverse from an LU factorisation, as the library's routine makes it,
// with a look for a pending interrupt between its steps: U is inverted in
// place, then inv(A)·L = inv(U) is solved for inv(A) a block of columns at
// a time from the right, each block's part of L moved to the work array
// first, and the columns are swapped back by the pivots.  The block size
// and the library calls are those of the library's own routine, so the
// result is the same to the bit; whatever that routine would take another
// way (a work array too short for blocks, a matrix of one block) it makes
// itself.
template <class L>
void getri_polled(const f_int *n, typename L::T *a, const f_int *lda, const f_int *ipiv, typename L::T *work,
                  const f_int *lwork, f_int *info) {
  using T = typename L::T;
  const f_int one = 1, none = -1, N = *n, LDA = *lda;
  const f_int nb = N > 0 ? ilaenv_(&one, L::name, " ", n, &none, &none, &none, 6, 1) : 1;
  if (N <= 0 || nb <= 1 || nb >= N || *lwork < N * nb || LDA < N) {
    L::getri(n, a, lda, ipiv, work, lwork, info);
    return;
  }
  *info = 0;
  L::trtri(n, a, lda, info);
  if (*info > 0) {
    work[0] = L::num(static_cast<double>(N * nb));
    return;
  }
  auto A = [a, LDA](f_int i, f_int j) -> T & { return a[(i - 1) + (j - 1) * LDA]; };
  const f_int ldwork = N;
  const T minus = L::num(-1.0), plus = L::num(1.0), zero = L::num(0.0);
  const f_int last = ((N - 1) / nb) * nb + 1;
  for (f_int j = last; j >= 1; j -= nb) {
    if (SignalPending) process_signal();
    const f_int jb = nb < N - j + 1 ? nb : N - j + 1;
    for (f_int jj = j; jj < j + jb; jj++)
      for (f_int i = jj + 1; i <= N; i++) {
        work[(i - 1) + (jj - j) * ldwork] = A(i, jj);
        A(i, jj) = zero;
      }
    if (j + jb <= N) {
      const f_int rest = N - j - jb + 1;
      L::gemm(n, &jb, &rest, &minus, &A(1, j + jb), lda, work + (j + jb - 1), &ldwork, &plus, &A(1, j), lda);
    }
    L::trsm(n, &jb, &plus, work + (j - 1), &ldwork, &A(1, j), lda);
  }
  for (f_int j = N - 1; j >= 1; j--) {
    const f_int jp = ipiv[j - 1];
    if (jp != j) L::swap(n, &A(1, j), &A(1, jp));
  }
  work[0] = L::num(static_cast<double>(N * nb));
}

// Reciprocal condition gate: true when the call must stop here.
bool gate(double *rcond, double estimate, f_int *info) {
  if (estimate <= *rcond) {
    *rcond = estimate;
    *info = -9;
    return true;
  }
  *rcond = estimate;
  return false;
}

// QR with column pivoting: solve, least squares, or (conjugate) transpose of the pseudo-inverse.
template <class T>
void sol_qr(char *trans, double *rcond, f_int *m_, f_int *n_, f_int *k, T *a, f_int *lda_,
            f_int *nrhs_, T *b, f_int *ldb_, f_int *jpvt, T *tau, T *work, f_int *lwork, void *iw,
            f_int *info) {
  constexpr bool real = std::is_same_v<T, double>;
  const f_int mode = *info, m = *m_, n = *n_, lda = *lda_, ldb = *ldb_, nrhs = *nrhs_;
  const f_int kmin = m < n ? m : n;
  *info = 0;
  f_int kk = kmin;
  const char tchar = real ? 'T' : 'C';
  if (mode >= 0) {
    if constexpr (real)
      dgeqpf_(m_, n_, a, lda_, jpvt, tau, work, info);
    else
      zgeqpf_(m_, n_, a, lda_, jpvt, tau, work, static_cast<double *>(iw), info);
    if (*info != 0) return;
  }
  if (nonneg(*rcond)) {
    double est = 0;
    const char one = '1', up = 'U', nu = 'N';
    if constexpr (real)
      dtrcon_(&one, &up, &nu, &kk, a, lda_, &est, work, static_cast<f_int *>(iw), info, 1, 1, 1);
    else
      ztrcon_(&one, &up, &nu, &kk, a, lda_, &est, work, static_cast<double *>(iw), info, 1, 1, 1);
    if (gate(rcond, est, info)) return;
  }
  auto A = [&](f_int i, f_int j) -> T & { return a[(i - 1) + (j - 1) * lda]; };
  auto B = [&](f_int i, f_int j) -> T & { return b[(i - 1) + (j - 1) * ldb]; };
  const T one = one_of<T>();
  const char L = 'L', R = 'R', U = 'U', N = 'N';
  if (mode >= -1 && mode <= 1) {  // (conjugate) transpose of the pseudo-inverse
    if (m < n) {
      say(real ? "dsolqr : no pseudo inverse if m .lt. n" : "zsolqr : no pseudo inverse if m .lt. n");
      *info = 999;
      return;
    }
    for (f_int j = 1; j <= n; ++j)
      for (f_int i = 1; i <= j; ++i) B(i, j) = A(i, j);
    if constexpr (real)
      dorgqr_(m_, n_, k, a, lda_, tau, work, lwork, info);
    else
      zungqr_(m_, n_, k, a, lda_, tau, work, lwork, info);
    if (*info != 0) return;
    if constexpr (real)
      dtrsm_(&R, &U, &tchar, &N, m_, n_, &one, b, ldb_, a, lda_, 1, 1, 1, 1);
    else
      ztrsm_(&R, &U, &tchar, &N, m_, n_, &one, b, ldb_, a, lda_, 1, 1, 1, 1);
    f_int j = 1;
    while (j < n) {  // undo the column pivoting by cycles
      const f_int p = jpvt[j - 1];
      if (p == j || p < 1 || p > n) {
        ++j;
        continue;
      }
      for (f_int i = 1; i <= m; ++i) std::swap(A(i, j), A(i, p));
      jpvt[j - 1] = jpvt[p - 1];
      jpvt[p - 1] = p;
    }
    return;
  }
  if (*trans == 'N') {  // A X = B
    if constexpr (real)
      dormqr_(&L, &tchar, m_, nrhs_, k, a, lda_, tau, b, ldb_, work, lwork, info, 1, 1);
    else
      zunmqr_(&L, &tchar, m_, nrhs_, k, a, lda_, tau, b, ldb_, work, lwork, info, 1, 1);
    if constexpr (real)
      dtrsm_(&L, &U, &N, &N, &kk, nrhs_, &one, a, lda_, b, ldb_, 1, 1, 1, 1);
    else
      ztrsm_(&L, &U, &N, &N, &kk, nrhs_, &one, a, lda_, b, ldb_, 1, 1, 1, 1);
    if (m < n)
      for (f_int c = 1; c <= nrhs; ++c)
        for (f_int i = m + 1; i <= n; ++i) B(i, c) = zero_of<T>();
    f_int j = 1;
    while (j < n) {  // undo the pivoting on the rows of b
      const f_int p = jpvt[j - 1];
      if (p == j || p < 1 || p > n) {
        ++j;
        continue;
      }
      for (f_int c = 1; c <= nrhs; ++c) std::swap(B(j, c), B(p, c));
      jpvt[j - 1] = jpvt[p - 1];
      jpvt[p - 1] = p;
    }
    return;
  }
  // A' X = B (conjugate transpose for complex).
  if (m < n) {
    say(real ? "dsolqr : no solve with transpose if m .lt. n"
             : "zsolqr : no solve with transpose if m .lt. n");
    *info = 999;
    return;
  }
  // Rows of b into pivot order: row j becomes row jpvt(j); the scratch marks
  // which rows have been placed.
  for (f_int c = 1; c <= nrhs; ++c) {
    if constexpr (real) {
      f_int *done = static_cast<f_int *>(iw);
      for (f_int j = 0; j < n; ++j) done[j] = 0;
      for (f_int s = 1; s <= n; ++s) {  // follow each cycle of j -> jpvt(j)
        if (done[s - 1]) continue;
        T first = B(s, c);
        f_int j = s;
        for (;;) {
          done[j - 1] = 1;
          const f_int p = jpvt[j - 1];
          if (p < 1 || p > n || p == s || done[p - 1]) {
            B(j, c) = first;
            break;
          }
          B(j, c) = B(p, c);
          j = p;
        }
      }
    } else {
      double *done = static_cast<double *>(iw);
      for (f_int j = 0; j < n; ++j) done[j] = 0;
      for (f_int s = 1; s <= n; ++s) {
        if (done[s - 1] != 0) continue;
        T first = B(s, c);
        f_int j = s;
        for (;;) {
          done[j - 1] = 1;
          const f_int p = jpvt[j - 1];
          if (p < 1 || p > n || p == s || done[p - 1] != 0) {
            B(j, c) = first;
            break;
          }
          B(j, c) = B(p, c);
          j = p;
        }
      }
    }
  }
  if constexpr (real)
    dtrsm_(&L, &U, &tchar, &N, &kk, nrhs_, &one, a, lda_, b, ldb_, 1, 1, 1, 1);
  else
    ztrsm_(&L, &U, &tchar, &N, &kk, nrhs_, &one, a, lda_, b, ldb_, 1, 1, 1, 1);
  if (m > n)
    for (f_int c = 1; c <= nrhs; ++c)
      for (f_int i = n + 1; i <= m; ++i) B(i, c) = zero_of<T>();
  if constexpr (real)
    dormqr_(&L, &N, m_, nrhs_, k, a, lda_, tau, b, ldb_, work, lwork, info, 1, 1);
  else
    zunmqr_(&L, &N, m_, nrhs_, k, a, lda_, tau, b, ldb_, work, lwork, info, 1, 1);
}

// Symmetric (real) or Hermitian (complex) solve or inverse.
template <class T>
void sol_sym(char *uplo, double *rcond, double *anorm, f_int *n_, T *a, f_int *lda_, f_int *nrhs,
             T *b, f_int *ldb, f_int *ipiv, T *work, f_int *lwork, f_int *iwork, f_int *info) {
  constexpr bool real = std::is_same_v<T, double>;
  const f_int mode = *info, n = *n_, lda = *lda_;
  *info = 0;
  if (mode >= 0) {
    const char inf = 'I';
    if (nonneg(*rcond)) {
      if constexpr (real)
        *anorm = dlansy_(&inf, uplo, n_, a, lda_, work, 1, 1);
      else
        *anorm = zlanhe_(&inf, uplo, n_, a, lda_, reinterpret_cast<double *>(work), 1, 1);
    }
    if constexpr (real)
      dsytrf_(uplo, n_, a, lda_, ipiv, work, lwork, info, 1);
    else
      zhetrf_(uplo, n_, a, lda_, ipiv, work, lwork, info, 1);
    *lwork = work_size(work[0]);
    if (*info != 0) return;
  }
  if (nonneg(*rcond)) {
    double est = 0;
    if constexpr (real)
      dsycon_(uplo, n_, a, lda_, ipiv, anorm, &est, work, iwork, info, 1);
    else
      zhecon_(uplo, n_, a, lda_, ipiv, anorm, &est, work, info, 1);
    if (gate(rcond, est, info)) return;
  }
  if (mode >= -1 && mode <= 1) {
    if constexpr (real)
      dsytri_(uplo, n_, a, lda_, ipiv, work, info, 1);
    else
      zhetri_(uplo, n_, a, lda_, ipiv, work, info, 1);
    if (n == 1) return;
    auto A = [&](f_int i, f_int j) -> T & { return a[(i - 1) + (j - 1) * lda]; };
    for (f_int j = 1; j < n; ++j)
      for (f_int i = j + 1; i <= n; ++i) {
        if (*uplo == 'U')
          A(i, j) = conj_of(A(j, i));
        else
          A(j, i) = conj_of(A(i, j));
      }
    return;
  }
  if constexpr (real)
    dsytrs_(uplo, n_, nrhs, a, lda_, ipiv, b, ldb, info, 1);
  else
    zhetrs_(uplo, n_, nrhs, a, lda_, ipiv, b, ldb, info, 1);
}

}  // namespace

namespace {

// The arguments of the QR solvers: a m by n with lda (at least m) rows, k no
// more than the smaller of m and n; b with ldb (at least m and n) rows and a
// column per right-hand side (n columns when the pseudo-inverse of a matrix
// with no fewer rows than columns is asked for); the pivots, k reflector scales, at least lwork work values and wfactor
// per column (what the factorisation and the condition estimate need), n integers or 2n reals (iw).
void solqr_check_args(const char *who, double *rcond, f_int *m_, f_int *n_, f_int *k_, const void *a,
                      f_int *lda, f_int *nrhs_, const void *b, f_int *ldb, const void *jpvt,
                      const void *tau, const void *work, f_int *lwork, const void *iw, double iwn,
                      double wfactor, f_int *info) {
  const s_arg_check check(who);
  check(rcond, 1, "rcond");
  check(info, 1, "info");
  const long m = check.size(m_, "m"), n = check.size(n_, "n"), k = check.size(k_, "k");
  const long nrhs = check.size(nrhs_, "nrhs"), kmin = m < n ? m : n;
  if (k > kmin) S_error("%s: argument k is %ld, it must not exceed the smaller of m and n (%ld)", who, k, kmin);
  check(a, double(check.size(lda, m > 1 ? m : 1, "lda")) * n, "a");
  const long big = m > n ? m : n;
  // the pseudo-inverse is refused when m < n, before b is used
  const bool invert = *info >= -1 && *info <= 1;
  const double ldbv = check.size(ldb, big > 1 ? big : 1, "ldb");
  if (!invert || m >= n) check(b, ldbv * (invert ? n : nrhs), "b");
  check(jpvt, n, "jpvt");
  check(tau, kmin, "tau");
  const double lw = check.size(lwork, "lwork");
  check(work, lw > wfactor * n ? lw : wfactor * n, "work");
  check(iw, iwn * n, "iwork");
}

// The arguments of the triangular solvers: the triangle a, n by n with lda
// rows, b mb by nb with ldb rows (when solving: the triangle then has the
// order of b's rows or columns, by side), 3n (real) or 2n (complex) work
// values and n values in iw.
void soltr_check_args(const char *who, const char *side, double *rcond, f_int *n_, const void *a,
                      f_int *lda, f_int *mb_, f_int *nb_, const void *b, f_int *ldb, const void *alpha,
                      const void *work, double wn, const void *iw, f_int *info) {
  const s_arg_check check(who);
  check(rcond, 1, "rcond");
  check(info, 1, "info");
  check(alpha, 1, "alpha");
  const long n = check.size(n_, "n"), mb = check.size(mb_, "mb"), nb = check.size(nb_, "nb");
  const bool invert = *info >= -1 && *info <= 1;
  const long ka = invert ? n : (*side == 'L' || *side == 'l') ? mb : nb;
  const long order = ka > n ? ka : n;
  check(a, double(check.size(lda, order > 1 ? order : 1, "lda")) * order, "a");
  if (!invert) check(b, double(check.size(ldb, mb > 1 ? mb : 1, "ldb")) * nb, "b");
  check(work, wn * n, "work");
  check(iw, n, "iwork");
}

}  // namespace

S_EXPORT void dsolqr_(char *trans, double *rcond, f_int *m, f_int *n, f_int *k, double *a,
                      f_int *lda, f_int *nrhs, double *b, f_int *ldb, f_int *jpvt, double *tau,
                      double *work, f_int *lwork, f_int *iwork, f_int *info, f_charlen) {
  solqr_check_args("dsolqr", rcond, m, n, k, a, lda, nrhs, b, ldb, jpvt, tau, work, lwork, iwork, 1, 3, info);
  sol_qr(trans, rcond, m, n, k, a, lda, nrhs, b, ldb, jpvt, tau, work, lwork, iwork, info);
}

S_EXPORT void zsolqr_(char *trans, double *rcond, f_int *m, f_int *n, f_int *k, zc *a, f_int *lda,
                      f_int *nrhs, zc *b, f_int *ldb, f_int *jpvt, zc *tau, zc *work,
                      f_int *lwork, double *rwork, f_int *info, f_charlen) {
  solqr_check_args("zsolqr", rcond, m, n, k, a, lda, nrhs, b, ldb, jpvt, tau, work, lwork, rwork, 2, 2, info);
  sol_qr(trans, rcond, m, n, k, a, lda, nrhs, b, ldb, jpvt, tau, work, lwork, rwork, info);
}

S_EXPORT void dsollu_(char *trans, double *rcond, double *anorm, f_int *n, double *a, f_int *lda,
                      f_int *nrhs, double *b, f_int *ldb, f_int *ipiv, double *work,
                      f_int *lwork, f_int *iwork, f_int *info, f_charlen) {
  {
    const s_arg_check check("dsollu");
    const long nn = check.size(n, "n"), nr = check.size(nrhs, "nrhs");
    const long big = nn > 1 ? nn : 1;
    check(info, 1, "info");
    check(trans, 1, "trans");
    check(rcond, 1, "rcond");
    check(anorm, 1, "anorm");
    check(a, double(check.size(lda, big, "lda")) * nn, "a");
    if (*info != 0) check(b, double(check.size(ldb, big, "ldb")) * nr, "b");
    check(ipiv, nn, "ipiv");
    check(work, check.size(lwork, "lwork"), "work");
    check(iwork, nn, "iwork");
    check(info, 1, "info");
  }
  const f_int mode = *info;
  *info = 0;
  if (mode >= 0) {
    const char one = '1';
    if (nonneg(*rcond)) *anorm = dlange_(&one, n, n, a, lda, work, 1);
    dgetrf_(n, n, a, lda, ipiv, info);
    if (*info != 0) return;
    // each library call of a large system takes seconds: an interrupt is
    // taken between them
    if (SignalPending) process_signal();
  }
  if (nonneg(*rcond)) {
    double est = 0;
    const char one = '1';
    dgecon_(&one, n, a, lda, anorm, &est, work, iwork, info, 1);
    if (gate(rcond, est, info)) return;
    if (SignalPending) process_signal();
  }
  if (mode >= -1 && mode <= 1) {
    getri_polled<getri_real>(n, a, lda, ipiv, work, lwork, info);
    *lwork = static_cast<f_int>(work[0]);
    return;
  }
  dgetrs_(trans, n, nrhs, a, lda, ipiv, b, ldb, info, 1);
}

S_EXPORT void zsollu_(char *trans, double *rcond, double *anorm, f_int *n, zc *a, f_int *lda,
                      f_int *nrhs, zc *b, f_int *ldb, f_int *ipiv, zc *work, f_int *lwork,
                      double *rwork, f_int *info, f_charlen) {
  {
    const s_arg_check check("zsollu");
    const long nn = check.size(n, "n"), nr = check.size(nrhs, "nrhs");
    const long big = nn > 1 ? nn : 1;
    check(info, 1, "info");
    check(trans, 1, "trans");
    check(rcond, 1, "rcond");
    check(anorm, 1, "anorm");
    check(a, double(check.size(lda, big, "lda")) * nn, "a");
    if (*info != 0) check(b, double(check.size(ldb, big, "ldb")) * nr, "b");
    check(ipiv, nn, "ipiv");
    check(work, check.size(lwork, "lwork"), "work");
    check(rwork, 2 * nn, "rwork");
    check(info, 1, "info");
  }
  const f_int mode = *info;
  *info = 0;
  if (mode >= 0) {
    const char one = '1';
    if (nonneg(*rcond)) *anorm = zlange_(&one, n, n, a, lda, rwork, 1);
    zgetrf_(n, n, a, lda, ipiv, info);
    if (*info != 0) return;
    if (SignalPending) process_signal();
  }
  if (nonneg(*rcond)) {
    double est = 0;
    const char one = '1';
    zgecon_(&one, n, a, lda, anorm, &est, work, rwork, info, 1);
    if (gate(rcond, est, info)) return;
    if (SignalPending) process_signal();
  }
  if (mode >= -1 && mode <= 1) {
    getri_polled<getri_complex>(n, a, lda, ipiv, work, lwork, info);
    *lwork = static_cast<f_int>(work[0].r);
    return;
  }
  zgetrs_(trans, n, nrhs, a, lda, ipiv, b, ldb, info, 1);
}

S_EXPORT void dsolsy_(char *uplo, double *rcond, double *anorm, f_int *n, double *a, f_int *lda,
                      f_int *nrhs, double *b, f_int *ldb, f_int *ipiv, double *work,
                      f_int *lwork, f_int *iwork, f_int *info, f_charlen) {
  {
    const s_arg_check check("dsolsy");
    const long nn = check.size(n, "n"), nr = check.size(nrhs, "nrhs");
    const long big = nn > 1 ? nn : 1;
    check(info, 1, "info");
    check(uplo, 1, "uplo");
    check(rcond, 1, "rcond");
    check(anorm, 1, "anorm");
    check(a, double(check.size(lda, big, "lda")) * nn, "a");
    if (*info != 0) check(b, double(check.size(ldb, big, "ldb")) * nr, "b");
    check(ipiv, nn, "ipiv");
    check(work, check.size(lwork, "lwork"), "work");
    check(iwork, nn, "iwork");
    check(info, 1, "info");
  }
  sol_sym(uplo, rcond, anorm, n, a, lda, nrhs, b, ldb, ipiv, work, lwork, iwork, info);
}

S_EXPORT void zsolhe_(char *uplo, double *rcond, double *anorm, f_int *n, zc *a, f_int *lda,
                      f_int *nrhs, zc *b, f_int *ldb, f_int *ipiv, zc *work, f_int *lwork,
                      f_int *info, f_charlen) {
  {
    const s_arg_check check("zsolhe");
    const long nn = check.size(n, "n"), nr = check.size(nrhs, "nrhs");
    const long big = nn > 1 ? nn : 1;
    check(info, 1, "info");
    check(uplo, 1, "uplo");
    check(rcond, 1, "rcond");
    check(anorm, 1, "anorm");
    check(a, double(check.size(lda, big, "lda")) * nn, "a");
    if (*info != 0) check(b, double(check.size(ldb, big, "ldb")) * nr, "b");
    check(ipiv, nn, "ipiv");
    check(work, check.size(lwork, "lwork"), "work");
    check(info, 1, "info");
  }
  sol_sym(uplo, rcond, anorm, n, a, lda, nrhs, b, ldb, ipiv, work, lwork, nullptr, info);
}

S_EXPORT void dsoltr_(char *side, char *uplo, char *transa, char *diag, double *rcond, f_int *n,
                      double *a, f_int *lda, f_int *mb, f_int *nb, double *b, f_int *ldb,
                      double *alpha, double *work, f_int *iwork, f_int *info, f_charlen,
                      f_charlen, f_charlen, f_charlen) {
  soltr_check_args("dsoltr", side, rcond, n, a, lda, mb, nb, b, ldb, alpha, work, 3, iwork, info);
  const f_int mode = *info;
  if (nonneg(*rcond)) {
    double est = 0;
    const char one = '1';
    dtrcon_(&one, uplo, diag, n, a, lda, &est, work, iwork, info, 1, 1, 1);
    if (gate(rcond, est, info)) return;
  }
  if (mode >= -1 && mode <= 1) {
    dtrtri_(uplo, diag, n, a, lda, info, 1, 1);
    return;
  }
  dtrsm_(side, uplo, transa, diag, mb, nb, alpha, a, lda, b, ldb, 1, 1, 1, 1);
}

S_EXPORT void zsoltr_(char *side, char *uplo, char *transa, char *diag, double *rcond, f_int *n,
                      zc *a, f_int *lda, f_int *mb, f_int *nb, zc *b, f_int *ldb, zc *alpha,
                      zc *work, double *rwork, f_int *info, f_charlen, f_charlen, f_charlen,
                      f_charlen) {
  soltr_check_args("zsoltr", side, rcond, n, a, lda, mb, nb, b, ldb, alpha, work, 2, rwork, info);
  const f_int mode = *info;
  if (nonneg(*rcond)) {
    double est = 0;
    const char one = '1';
    ztrcon_(&one, uplo, diag, n, a, lda, &est, work, rwork, info, 1, 1, 1);
    if (gate(rcond, est, info)) return;
  }
  if (mode >= -1 && mode <= 1) {
    ztrtri_(uplo, diag, n, a, lda, info, 1, 1);
    return;
  }
  ztrsm_(side, uplo, transa, diag, mb, nb, alpha, a, lda, b, ldb, 1, 1, 1, 1);
}
