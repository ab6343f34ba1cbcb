/*
 * mm_householder.cpp — Householder least squares for MM regression in the
 * form of Lawson and Hanson's HFTI: a triangularisation with optional
 * column interchanges and a pseudorank decision, followed (for a deficient
 * pseudorank) by transformations from the right that reduce the trapezoid
 * to a triangle.  The factors stay in place so that the reweighting step
 * and the covariance routines can reuse them.
 */
#include "stats/robust/mm_householder.h"

#include <cmath>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/interface/xerror.h"

namespace {

inline double &at(double *a, f_int mda, f_int i, f_int j) { return a[(i - 1) + (j - 1) * mda]; }

void report(const char *msg, f_int len, f_int level) {
  f_int nerr = 10;
  xerror_(msg, &len, &nerr, &level, len);
}

// Takes its settings by value so that callers can pass expressions where s_h12mm_ wants addresses.
void h12(f_int mode, f_int lp, f_int l1, f_int m, double *u, f_int iue, double *up, double *c,
         f_int ice, f_int icv, f_int ncv) {
  s_h12mm_(&mode, &lp, &l1, &m, u, &iue, up, c, &ice, &icv, &ncv, nullptr);
}

}  // namespace

// Construct (mode 1) and/or apply (mode 2) one Householder transformation.
void s_h12mm_(f_int *mode, f_int *lp, f_int *l1, f_int *m, double *u, f_int *iue, double *up,
              double *c, f_int *ice, f_int *icv, f_int *ncv, f_int *) {
  const f_int LP = *lp, L1 = *l1, M = *m, IUE = *iue;
  // With no elements beyond the pivot there is nothing to eliminate, and up is left as it was.
  // This happens at the last column of a square matrix.
  if (!(0 < LP && LP < L1 && L1 <= M)) return;
  auto U = [&](f_int i) -> double & { return u[(i - 1) * IUE]; };
  // Starts the search for the largest magnitude. Dividing by it before squaring keeps the sum from
  // overflowing or vanishing.
  double cl = std::fabs(U(LP));
  if (*mode == 1) {
    for (f_int j = L1; j <= M; ++j) {
      const double a = std::fabs(U(j));
      if (a > cl) cl = a;
    }
    if (cl <= 0) return;
    const double ci = 1.0 / cl;
    double s = (U(LP) * ci) * (U(LP) * ci);
    for (f_int j = L1; j <= M; ++j) s += (U(j) * ci) * (U(j) * ci);
    cl = cl * std::sqrt(s);
    // The new pivot takes the sign opposite to the old one, so the subtraction for up adds
    // magnitudes and cancels nothing. For the vector 3, 4 the pivot becomes -5 and up is 8.
    if (U(LP) > 0 || std::isnan(U(LP))) cl = -cl;
    *up = U(LP) - cl;
    U(LP) = cl;
  } else if (cl <= 0) {
    return;
  }
  if (*ncv <= 0) return;
  const double b = *up * U(LP);
  // The product is negative for a usable reflection; otherwise the vectors in c are left
  // unchanged.
  if (!(b < 0)) return;
  for (f_int v = 0; v < *ncv; ++v) {
    double *cv = c + v * *icv;
    auto C = [&](f_int i) -> double & { return cv[(i - 1) * *ice]; };
    // Continuing with pivot -5, up 8 and b = -40, the vector 3, 4 gives s = 40 / -40 = -1 and
    // turns into -5, 0.
    double s = C(LP) * *up;
    for (f_int i = L1; i <= M; ++i) s += C(i) * U(i);
    if (s != 0) {
      s /= b;
      C(LP) += s * *up;
      for (f_int i = L1; i <= M; ++i) C(i) += s * U(i);
    }
  }
}

// Triangularise the m-by-k matrix a; kr receives the pseudorank.
void s_rmtrmm_(double *a, f_int *m, f_int *k, f_int *mda, f_int *intch, double *tau, f_int *kr,
               double *sf, double *sg, double *sh, f_int *ip) {
  {
    const s_arg_check check("s_rmtrmm");
    const double mm = check.size(m, "m"), kk = check.size(k, "k"), md = check.size(mda, "mda");
    if (*m > *mda) S_error("s_rmtrmm: argument m is %ld, it must be at most mda (%ld)", (long)*m, (long)*mda);
    if (kk > 0) check(a, (kk - 1) * md + mm, "a");
    check(intch, 1, "intch");
    check(tau, 1, "tau");
    check(kr, 1, "kr");
    check(sf, kk, "sf");
    check(sg, kk, "sg");
    check(sh, kk, "sh");
    check(ip, kk, "ip");
  }
  const f_int M = *m, K = *k, LD = *mda;
  const f_int d = M < K ? M : K;
  long hmax = 0;  // held as a whole number on purpose
  for (f_int j = 1; j <= d; ++j) {
    if (*intch == 0) {
      ip[j - 1] = j;
    } else {
      f_int lmax = j;
      bool fresh = true;
      if (j > 1) {
        for (f_int l = j; l <= K; ++l) {
          // Squared column lengths are updated cheaply by dropping the row finished in the
          // previous step, instead of being summed again.
          const double v = at(a, LD, j - 1, l);
          sh[l - 1] -= v * v;
        }
        for (f_int l = j; l <= K; ++l)
          if (sh[l - 1] > sh[lmax - 1]) lmax = l;
        const double h = static_cast<double>(hmax);
        // Asks whether a thousandth of the largest remaining length still registers beside hmax.
        // If not, repeated subtraction has eaten its precision and the lengths are summed afresh.
        const double test = (h + 0.001 * sh[lmax - 1]) - h;
        if (test > 0 || std::isnan(test)) fresh = false;
      }
      if (fresh) {
        for (f_int l = j; l <= K; ++l) {
          double s = 0;
          for (f_int i = j; i <= M; ++i) s += at(a, LD, i, l) * at(a, LD, i, l);
          sh[l - 1] = s;
        }
        lmax = j;
        for (f_int l = j; l <= K; ++l)
          if (sh[l - 1] > sh[lmax - 1]) lmax = l;
        hmax = static_cast<long>(sh[lmax - 1]);
      }
      ip[j - 1] = lmax;
      if (lmax != j) {
        for (f_int i = 1; i <= M; ++i) {
          const double w = at(a, LD, i, j);
          at(a, LD, i, j) = at(a, LD, i, lmax);
          at(a, LD, i, lmax) = w;
        }
        // Column j now sits at lmax, so its length must follow. Slot j is free because the
        // reflection is about to store its up value there.
        sh[lmax - 1] = sh[j - 1];
      }
    }
    if (j < K)
      h12(1, j, j + 1, M, &at(a, LD, 1, j), 1, &sh[j - 1], &at(a, LD, 1, j + 1), 1, LD, K - j);
    else
      h12(1, j, j + 1, M, &at(a, LD, 1, j), 1, &sh[j - 1], &at(a, LD, 1, j), 1, LD, 0);
  }
  f_int r = d;
  // The pseudorank stops at the first diagonal within tau: 5, 2, 1e-12 with tau = 1e-6 gives 2.
  // Later diagonals are not looked at.
  for (f_int j = 1; j <= d; ++j)
    if (std::fabs(at(a, LD, j, j)) <= *tau) {
      r = j - 1;
      break;
    }
  *kr = r;
  // Saves the diagonal before the transformations from the right overwrite it.
  if (r != K && r > 0)
    for (f_int i = 1; i <= r; ++i) sf[i - 1] = at(a, LD, i, i);
  if (r < 1) report("Pseudorank is zero", 18, 2);
  // Works from row r upward, so rows already cleared beyond column r are not disturbed. The stride
  // LD makes a row act as the vector, and sg keeps the part that s_kfasmm_ needs to undo it.
  if (r < K)
    for (f_int i = r; i >= 1; --i)
      h12(1, i, r + 1, K, &at(a, LD, i, 1), LD, &sg[i - 1], a, LD, 1, i - 1);
}

// Solve the full-rank least-squares problem from the factors of s_rmtrmm_.
void s_riclmm_(double *a, double *b, f_int *m, f_int *k, f_int *mda, double *x, double *sh,
               f_int *ip) {
  const f_int M = *m, K = *k, LD = *mda;
  // Applies the stored reflections to b in the order they were built; b is overwritten.
  for (f_int j = 1; j <= K; ++j) h12(2, j, j + 1, M, &at(a, LD, 1, j), 1, &sh[j - 1], b, 1, 1, 1);
  // Copies m values, so x needs room for m and not just for the k coefficients.
  for (f_int i = 0; i < M; ++i) x[i] = b[i];
  s_solvmm_(a, x, nullptr, k, mda, nullptr);
  s_permmm_(x, ip, k, nullptr);
}

// Back substitution with the k-by-k upper triangle of a.
void s_solvmm_(double *a, double *b, f_int *, f_int *k, f_int *mda, f_int *) {
  const f_int K = *k, LD = *mda;
  bool warned = false;
  for (f_int i = K; i >= 1; --i) {
    double s = b[i - 1];
    for (f_int j = i + 1; j <= K; ++j) s -= at(a, LD, i, j) * b[j - 1];
    // A zero diagonal is reported but still divided by, so the solution then holds infinities or
    // NaN.
    const double d = at(a, LD, i, i);
    if (d == 0 && !warned) {  // one warning however many zero diagonals
      report("Singular matrix", 15, -1);
      warned = true;
    }
    b[i - 1] = s / d;
  }
}

// Undo the column interchanges on a vector.
void s_permmm_(double *v, f_int *ip, f_int *k, f_int *) {
  // Runs backwards because the interchanges were made from 1 up. With ip = 3, 3, 3 it swaps 2 and
  // 3 first, then 1 and 3.
  for (f_int j = *k; j >= 1; --j) {
    const f_int q = ip[j - 1];
    if (q != j) {
      const double w = v[j - 1];
      v[j - 1] = v[q - 1];
      v[q - 1] = w;
    }
  }
}

void s_swapmm_(double *a, double *b, f_int *n, f_int *inca, f_int *incb, f_int *) {
  const f_int N = *n, ia = *inca, ib = *incb;
  if (N <= 0) return;
  // For a negative stride the start moves to the far end, so elements pair up as if that vector
  // were reversed.
  f_int pa = ia < 0 ? (1 - N) * ia : 0;
  f_int pb = ib < 0 ? (1 - N) * ib : 0;
  for (f_int i = 0; i < N; ++i, pa += ia, pb += ib) {
    const double w = a[pa];
    a[pa] = b[pb];
    b[pb] = w;
  }
}
