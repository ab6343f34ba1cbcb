/*
 * lsd_rem.cpp — knot deletion: the knot whose cubic coefficient has the
 * smallest Wald statistic goes, and the fitted coefficients are projected,
 * in the metric of the fit's covariance matrix, onto the model without it
 * (tail coefficients held when the plain projection would make them
 * non-negative).
 */
#include <algorithm>
#include <cmath>

#include "glmx/logspline/lsd.h"

namespace lsd {

namespace {
// r := theta - V M' (M V M')^-1 M theta for the q x D rows M.
bool solver(const LsdMatrix &M, long D, long q, std::vector<double> &r, const LsdSpace &s,
            const std::vector<double> &theta) {
  // A is V M' and B is M V M'. The result satisfies M r = 0, since M A times the inverse of B is
  // the identity. V is read from s.info, so the caller must have put the covariance there.
  LsdMatrix A(D, q), B(q, q);
  for (long i = 0; i < D; ++i)
    for (long j = 0; j < q; ++j) {
      double v = 0;
      for (long l = 0; l < D; ++l) v += s.info[i][l] * M[j][l];
      A[i][j] = v;
    }
  for (long i = 0; i < q; ++i)
    for (long j = 0; j < q; ++j) {
      double v = 0;
      for (long l = 0; l < D; ++l) v += M[i][l] * A[l][j];
      B[i][j] = v;
    }
  if (!luinverse(B, q)) return false;
  std::vector<double> Mt(static_cast<size_t>(q), 0.0), e(static_cast<size_t>(q), 0.0);
  for (long i = 0; i < q; ++i)
    for (long l = 0; l < D; ++l) Mt[i] += M[i][l] * theta[l];
  for (long i = 0; i < q; ++i)
    for (long j = 0; j < q; ++j) e[i] += B[i][j] * Mt[j];
  r.assign(static_cast<size_t>(D), 0.0);
  for (long i = 0; i < D; ++i) {
    double v = 0;
    for (long j = 0; j < q; ++j) v += A[i][j] * e[j];
    r[i] = theta[i] - v;
  }
  return true;
}

// Rebuilds the first basis function on knots 0 to 3 without knot a. The three cubic coefficients
// sum to zero, and so do their products with the knots; c[1] and c[0] then cancel the rest, which
// leaves the function linear to the left and zero beyond knot 3.
void redo1(LsdSpace &w, long a) {
  std::vector<double> &c = w.basis[0].tpc;
  const double *t = w.knots;
  std::fill(c.begin(), c.begin() + w.nknots + 2, 0.0);
  long u = a == 0 ? 1 : 0, ww = a == 2 ? 1 : 2;
  double d9 = t[3] - t[u], d8 = t[3] - t[ww];
  c[u + 2] = 1;
  c[ww + 2] = -d9 / d8;
  c[5] = -1 + d9 / d8;
  c[1] = -3 * (t[u] * t[u] + c[ww + 2] * t[ww] * t[ww] + c[5] * t[3] * t[3]);
  c[0] = -t[3] * c[1] - d9 * d9 * d9 * c[u + 2] - d8 * d8 * d8 * c[ww + 2];
}

// Mirror case for the right tail: zero up to knot K - 4 and linear beyond the last knot used. The
// two conditions on the cubic coefficients cancel the cubic and quadratic terms there, and knot a
// keeps coefficient zero.
void redo2(LsdSpace &w, long a) {
  long K = w.nknots;
  std::vector<double> &c = w.basis[1].tpc;
  const double *t = w.knots;
  std::fill(c.begin(), c.begin() + K + 2, 0.0);
  long i5 = a == K - 3 ? K - 2 : K - 3, i6 = a == K - 1 ? K - 2 : K - 1;
  c[K - 2] = 1;
  c[i5 + 2] = (t[K - 4] - t[i6]) / (t[i6] - t[i5]);
  c[i6 + 2] = -1 - c[i5 + 2];
}

// Coefficients on the truncated-power vector v through the (n x n) system
// of the basis rows, the constant and the last two cubic terms.
bool reexpress(const LsdSpace &s, long nb, long n, const std::vector<double> &v, std::vector<double> &th) {
  LsdMatrix M(n, n);
  for (long k = 0; k < nb; ++k)
    for (long j = 0; j < n; ++j) M[k][j] = s.basis[k].tpc[j];
  M[nb][0] = 1;
  M[nb + 1][nb + 1] = 1;
  M[nb + 2][nb + 2] = 1;
  if (!luinverse(M, n)) return false;
  th.assign(static_cast<size_t>(nb), 0.0);
  // Solves for the row combination that equals v. The multipliers of the three extra rows are
  // dropped, so only the basis coefficients come back.
  for (long k = 0; k < nb; ++k)
    for (long l = 0; l < n; ++l) th[k] += M[l][k] * v[l];
  return true;
}

// Slot 0 is the constant, slot 1 the linear term and slot k + 2 the cubic term of knot k.
std::vector<double> tpform(const LsdSpace &s) {
  std::vector<double> v(static_cast<size_t>(s.nknots + 2), 0.0);
  for (long j = 0; j < s.nknots + 2; ++j)
    for (long k = 0; k < s.ndim; ++k) v[j] += s.basis[k].theta * s.basis[k].tpc[j];
  return v;
}

bool betarem(LsdSpace &work, LsdSpace &p, long a) {
  long D = work.ndim;
  std::vector<double> theta(static_cast<size_t>(D));
  for (long i = 0; i < D; ++i) theta[i] = work.basis[i].theta;
  LsdMatrix M(3, D);
  // The single constraint: the fitted cubic coefficient at knot a must become zero.
  for (long i = 0; i < D; ++i) M[0][i] = work.basis[i].tpc[a + 2];
  std::vector<double> r;
  if (!solver(M, D, 1, r, work, theta)) return false;
  bool lt = work.ltail == 1, rt = work.rtail == 1;
  // A fitted tail needs a negative coefficient, so a projection that loses the sign is done again
  // with the tail coefficients held.
  if ((lt && r[0] >= 0) || (rt && r[1] >= 0)) {
    bool rebuilt = false;
    // Taken before redo1 or redo2 changes the basis, since it records the fitted function that the
    // new basis must reproduce.
    std::vector<double> v = tpform(work);
    if (lt && a < 3) redo1(work, a), rebuilt = true;
    if (rt && a >= D - 2) redo2(work, a), rebuilt = true;
    if (rebuilt) {
      if (!reexpress(work, D, D + 3, v, theta)) return false;
      for (long i = 0; i < D; ++i) work.basis[i].theta = theta[i];
    }
    long q = 1;
    for (long i = 0; i < D; ++i) M[0][i] = work.basis[i].tpc[a + 2];
    double k0 = 0, k1 = 0;
    if (lt) {
      for (long i = 0; i < D; ++i) M[q][i] = i == 0;
      ++q;
      k0 = theta[0];
      // Held by projecting with the coefficient at zero and a row that keeps it there, then adding
      // the old value back. This does not disturb the constraint at knot a, where this basis
      // function has no cubic term.
      theta[0] = 0;
    }
    if (rt) {
      for (long i = 0; i < D; ++i) M[q][i] = i == 1;
      ++q;
      k1 = theta[1];
      theta[1] = 0;
    }
    if (!solver(M, D, q, r, work, theta)) return false;
    if (lt) r[0] += k0;
    if (rt) r[1] += k1;
  }
  for (long i = 0; i < D; ++i) work.basis[i].theta = r[i];
  std::vector<double> v = tpform(work);
  // The coefficient at knot a is now zero, so dropping its slot leaves the same function in the
  // layout of p, which already has one knot less.
  v.erase(v.begin() + a + 2);
  std::vector<double> th;
  if (!reexpress(p, D - 1, D + 2, v, th)) return false;
  for (long k = 0; k < D - 1; ++k) p.basis[k].theta = th[k];
  return true;
}
}  // namespace

// Removes the weakest knot of the fitted space p; 0 when the covariance or
// a projection system cannot be inverted (p is then unchanged).
int remdim(LsdSpace &p, LsdData &d, LsdSpace &work, long verbose) {
  long K = p.nknots, D = p.ndim;
  LsdMatrix V = p.info;
  if (!luinverse(V, D)) return 0;
  std::vector<double> knots(p.knots, p.knots + K), theta(static_cast<size_t>(D));
  std::vector<long> iknots(p.iknots, p.iknots + K);
  for (long i = 0; i < D; ++i) theta[i] = p.basis[i].theta;
  // Despite its name this copies. It must run before the knots of p are shifted, because betarem
  // needs the old basis.
  swapspace(work, p);
  for (long i = 0; i < D; ++i)
    for (long j = 0; j < D; ++j) work.info[i][j] = V[i][j];
  double ratio = 0;
  long a = 1;
  for (long k = 0; k < K; ++k) {
    double c = 0, se = 0;
    for (long i = 0; i < D; ++i) {
      c += p.basis[i].theta * p.basis[i].tpc[k + 2];
      for (long j = 0; j < D; ++j) se += p.basis[i].tpc[k + 2] * p.basis[j].tpc[k + 2] * V[i][j];
    }
    c = std::fabs(c);
    se = std::sqrt(std::fabs(se));
    // Keeps the largest se / |c|, which is the smallest Wald statistic, without dividing by a zero
    // c. A knot with c = 0.2 and se = 0.4 (ratio 2) beats one with c = 0.5 and se = 0.25 (ratio
    // 0.5).
    if (se > ratio * c) {
      ratio = c > 0 ? se / c : HUGE_VAL;
      a = k;
    }
  }
  if (verbose > 0) lsdprint("rem(%12.6g), wald=%12.6g ", p.knots[a], 1 / (ratio * ratio));
  for (long k = a; k + 1 < K; ++k) {
    p.knots[k] = p.knots[k + 1];
    p.iknots[k] = p.iknots[k + 1];
  }
  p.nknots = K - 1;
  p.ndim = D - 1;
  // Rebuilds the basis on the remaining knots; betarem needs it to express the projected function.
  setupspace(p, d);
  if (!betarem(work, p, a)) {
    p.nknots = K;
    p.ndim = D;
    std::copy(knots.begin(), knots.end(), p.knots);
    std::copy(iknots.begin(), iknots.end(), p.iknots);
    // The basis and the interval indices in d were already rebuilt for fewer knots, so restoring
    // the knots alone would leave them out of step.
    setupspace(p, d);
    for (long i = 0; i < D; ++i) p.basis[i].theta = theta[i];
    return 0;
  }
  return 1;
}

}  // namespace lsd
