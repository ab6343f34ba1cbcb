/*
 * factor_mle.cpp — maximum-likelihood factor analysis.
 *
 * The criterion is f(psi) = sum of log(theta) + 1/theta over the p - m
 * largest eigenvalues theta of D A D, D = diag(psi), A packed (lower
 * triangle by columns).  With A the inverse correlation matrix and psi^2 the
 * uniquenesses, f - (p - m) is the likelihood discrepancy.  The optimiser
 * works in log(psi^2): Fisher scoring until the steps stall, then Newton,
 * with step halving, a ridge when the scoring matrix is singular and the
 * freeing of variables sitting at their lower bound when the Newton matrix is.
 */
#include "core/interface/arg_check.h"
#include "stats/multivar/factor_mle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "stats/linalg/lapack.h"
#include "stats/linalg/matlib.h"

namespace {

constexpr double Big = 1e150;  // criterion of an inadmissible point, derivative overflow bound

using Vec = std::vector<double>;

[[noreturn]] void factor_fail(const char *msg) { Recover(msg, nullptr, S_evaluator); }

// The problem and its work storage, shared by the worker routines.
struct Factor {
  long p, m;
  const double *a;       // packed A
  const double *bounds;  // (lower, upper) per variable
  double abstol, ridge, reltol, partol;
  Vec dad;               // packed D A D
  Vec work;              // eigen work and solver work
  std::vector<f_int> iwork, ifail;
  Vec w, z;              // eigenvalues and vectors
  long len() const { return p * (p + 1) / 2; }
};

// W = D A D on packed storage.
void mult_am(double *wm, const double *a, const double *d, long p, long len) {
  long i = 0, j = 0;
  for (long k = 0; k < len; ++k) {
    wm[k] = a[k] * d[i] * d[j];
    if (++i == p) i = ++j;
  }
}

// f(psi): the log-plus-reciprocal sum over the p - m largest eigenvalues.
double factor_objective(Factor &F, const double *psi) {
  mult_am(F.dad.data(), F.a, psi, F.p, F.len());
  f_int n = F.p, il = F.m + 1, iu = F.p, found = 0, ldz = F.p, info = 0;
  double vl = 0, vu = 0, abstol = F.abstol;
  eigvni_(&n, F.dad.data(), &vl, &vu, &il, &iu, &abstol, &found, F.w.data(), F.z.data(), &ldz,
          F.work.data(), F.iwork.data(), F.ifail.data(), &info);
  if (info != 0) factor_fail("eigen decomposition in f_o failed, try another start");
  double f = 0;
  for (long l = 0; l < F.p - F.m; ++l) {
    const double th = F.w[l];
    if (!(th > 0)) return Big;
    f += std::log(th) + 1.0 / th;
  }
  return f;
}

// Full eigen decomposition of D A D into F.w (ascending) and F.z.
void factor_eigen(Factor &F, const double *psi, const char *msg) {
  mult_am(F.dad.data(), F.a, psi, F.p, F.len());
  f_int n = F.p, il = 1, iu = F.p, found = 0, ldz = F.p, info = 0;
  double vl = 0, vu = 0, abstol = F.abstol;
  eigvva_(&n, F.dad.data(), &vl, &vu, &il, &iu, &abstol, &found, F.w.data(), F.z.data(), &ldz,
          F.work.data(), F.iwork.data(), F.ifail.data(), &info);
  if (info != 0) factor_fail(msg);
}

// Gradient and packed Hessian (Fisher scoring or Newton) of f in log(psi^2).
void factor_gradient(Factor &F, const double *psi, bool newton, double *g, double *hess) {
  factor_eigen(F, psi, "eigen decomposition in f_g failed, try another start");
  const long p = F.p, m = F.m;
  const double *th = F.w.data();
  auto z = [&](long i, long l) { return F.z[i + l * p]; };
  for (long l = m; l < p; ++l)
    if (!(th[l] > 0)) return;
  Vec gn(p);
  bool gok = true;
  for (long i = 0; i < p; ++i) {
    double s = 0;
    for (long l = m; l < p; ++l) s += z(i, l) * z(i, l) * (1 - 1 / th[l]);
    gn[i] = s;
    if (std::fabs(s) > Big) gok = false;
  }
  if (gok) std::copy(gn.begin(), gn.end(), g);
  // c(l, t) of the Newton matrix, for l over the p - m largest and t over the m smallest.
  Vec c;
  if (newton) {
    c.resize((p - m) * std::max(m, 1L));
    for (long l = m; l < p; ++l)
      for (long t = 0; t < m; ++t) c[(l - m) + t * (p - m)] = (th[l] + th[t] - 2) / (th[l] - th[t]);
  }
  Vec h(F.len());
  long i = 0, j = 0;
  for (long k = 0; k < F.len(); ++k) {
    double v = 0;
    if (!newton) {
      for (long l = m; l < p; ++l) v += z(i, l) * z(j, l);
      v *= v;
    } else if (i == j) {
      for (long l = m; l < p; ++l) {
        double s = 1;
        for (long t = 0; t < m; ++t) s += c[(l - m) + t * (p - m)] * z(i, t) * z(i, t);
        v += s * z(i, l) * z(i, l);
      }
      v -= g[i];
    } else {
      for (long l = m; l < p; ++l) {
        double s = 0;
        for (long t = 0; t < m; ++t) s += c[(l - m) + t * (p - m)] * z(i, t) * z(j, t);
        v += s * z(i, l) * z(j, l);
      }
    }
    if (std::fabs(v) > Big) return;  // overflow: the Hessian output stays as it was
    h[k] = v;
    if (++i == p) i = ++j;
  }
  std::copy(h.begin(), h.end(), hess);
}

// Packed position of (i, j), i >= j, 0-based.
long packed_at(long i, long j, long p) { return j * p - j * (j - 1) / 2 + (i - j); }

// Zeroes the off-diagonal entries of row and column v of the packed matrix.
void zero_row_col(double *h, long v, long p) {
  for (long k = 0; k < p; ++k)
    if (k != v) h[k > v ? packed_at(k, v, p) : packed_at(v, k, p)] = 0;
}

bool at_lower(const Factor &F, const double *psi, long i) { return F.bounds[2 * i] >= psi[i]; }

// Clamps psi_i into its bounds as the trial points do.
double clamp_bounds(const Factor &F, long i, double v) {
  if (!(v > F.bounds[2 * i])) v = F.bounds[2 * i];
  if (!(F.bounds[2 * i + 1] > v)) v = F.bounds[2 * i + 1];
  return v;
}

// Trial point psi' for step x and length lambda; returns f(psi').
double factor_delta(Factor &F, const double *psi, const double *x, double lambda, double *out) {
  for (long i = 0; i < F.p; ++i) {
    double e = 2 * std::log(psi[i]) - lambda * x[i];
    if (e > 700) e = 700;
    out[i] = clamp_bounds(F, i, std::sqrt(std::exp(e)));
  }
  return factor_objective(F, out);
}

// Solves H x = g on packed copies as solpak_ leaves them; true on success.
struct Solver {
  long n;
  Vec afp, scale, ferr, berr, work;
  std::vector<f_int> iwork;
  explicit Solver(long n_)
      : n(n_), afp(n_ * (n_ + 1) / 2), scale(n_), ferr(1), berr(1), work(3 * n_), iwork(n_) {}
  bool solve(double *h, double *g, double *x) {
    f_int nn = n, nrhs = 1, ld = n, info = 0;
    double rcond = 0;
    solpak_(&nn, &nrhs, h, afp.data(), scale.data(), g, &ld, x, &ld, &rcond, ferr.data(),
            berr.data(), work.data(), iwork.data(), &info);
    return info == 0;
  }
};

// Iterates from psi; writes the iteration count (negated at the limit) into ictl[0].
void factor_optim(Factor &F, double *psi, s_int *ictl) {
  const long p = F.p, limit = ictl[0], maxhalf = ictl[1], toswitch = ictl[2];
  Vec g(p, 0.0), h(F.len(), 0.0), x(p, 0.0), trial(p), best(p);
  Solver sol(p);
  bool newton = false;
  long nF = 0, nN = 0;
  double f0 = factor_objective(F, psi);
  for (long it = 0; it < limit; ++it) {
    factor_gradient(F, psi, newton, g.data(), h.data());
    for (long i = 0; i < p; ++i)
      if (at_lower(F, psi, i)) zero_row_col(h.data(), i, p);
    ++(newton ? nN : nF);
    if (!sol.solve(h.data(), g.data(), x.data())) {
      if (!newton) {
        bool ok = false;
        for (int r = 0; r < 100 && !ok; ++r) {
          for (long i = 0; i < p; ++i) h[packed_at(i, i, p)] += F.ridge;
          ok = sol.solve(h.data(), g.data(), x.data());
        }
        if (!ok) factor_fail("problem proceeding with optimization, try another start");
      } else if (nN == 1 && nF == 1) {
        std::vector<char> marked(p, 0);
        for (;;) {
          long pick = -1;
          for (long i = 0; i < p; ++i)
            if (!marked[i] && !at_lower(F, psi, i) && (pick < 0 || psi[i] < psi[pick])) pick = i;
          if (pick < 0) {  // nothing left to free: back to scoring
            newton = false;
            break;
          }
          marked[pick] = 1;
          zero_row_col(h.data(), pick, p);
          if (sol.solve(h.data(), g.data(), x.data())) break;
        }
      } else {
        newton = false;
        nF = 0;
        continue;
      }
    }
    double fbest = factor_delta(F, psi, x.data(), 1.0, best.data());
    double lambda = 0.8;
    long hcount = 0;
    for (; hcount < maxhalf; ++hcount) {
      const double ft = factor_delta(F, psi, x.data(), lambda, trial.data());
      if (ft < fbest) {
        fbest = ft;
        best = trial;
      } else if (fbest < f0) {
        break;
      }
      lambda /= 2;
    }
    bool moved = false;
    for (long i = 0; i < p; ++i)
      if (std::fabs(psi[i] - best[i]) > F.partol) moved = true;
    bool converged = !((f0 - fbest) / f0 > F.reltol && moved);
    if (!newton && (converged || hcount >= toswitch)) {
      newton = true;
      nN = 0;
      converged = false;
    }
    if (fbest < f0) {
      f0 = fbest;
      std::copy(best.begin(), best.end(), psi);
    }
    if (converged) {
      ictl[0] = it + 1;
      return;
    }
  }
  // At the limit the count is written negated, so the caller can tell the
  // fit did not converge.
  ictl[0] = -limit;
}

}  // namespace

S_EXPORT void solpak_(f_int *n, f_int *nrhs, double *ap, double *afp, double *s, double *b,
                      f_int *ldb, double *x, f_int *ldx, double *rcond, double *ferr,
                      double *berr, double *work, f_int *iwork, f_int *info) {
  const char fact = 'E', uplo = 'L';
  char equed = 'N';
  dppsvx_(&fact, &uplo, n, nrhs, ap, afp, &equed, s, b, ldb, x, ldx, rcond, ferr, berr, work,
          iwork, info, 1, 1, 1);
}

S_EXPORT void S_factor_mle(double *a, s_int *p, s_int *m, double *psi, double *evals,
                           double *evecs, s_int *ifail, double *start, double *disc,
                           double *bounds, s_int *nstart, s_int *ictl, double *rctl) {
  {
    const s_arg_check check("S_factor_mle");
    const double pp = check.size(p, "p"), ns = check.size(nstart, "nstart");
    check(m, 1, "m");
    check(a, pp * (pp + 1) / 2, "a");
    check(psi, pp, "psi");
    check(evals, pp, "evals");
    check(evecs, pp * pp, "evecs");
    check(ifail, pp, "ifail");
    check(start, pp * ns > 3 * pp ? pp * ns : 3 * pp, "start");
    check(disc, 1, "disc");
    check(bounds, 2 * pp, "bounds");
    check(ictl, 3, "ictl");
    check(rctl, 4, "rctl");
  }
  if (*p < 1) factor_fail("the number of variables must be positive");
  if (*m < 0 || *m >= *p) factor_fail("the number of factors must be at least 0 and less than the number of variables");
  if (*nstart < 1) factor_fail("at least one starting vector is needed");
  Factor F;
  F.p = *p;
  F.m = *m;
  F.a = a;
  F.bounds = bounds;
  F.abstol = rctl[0];
  F.ridge = rctl[1];
  F.reltol = rctl[2];
  F.partol = std::sqrt(rctl[3]);
  F.dad.resize(F.len());
  F.work.resize(std::max(8 * F.p, F.len()));
  F.iwork.resize(5 * F.p);
  F.ifail.resize(F.p);
  F.w.resize(F.p);
  F.z.resize(F.p * F.p);
  // Best starting column: evaluated clamped, kept as supplied.
  Vec trial(F.p);
  long bestc = 0;
  double fbest = 0;
  for (long c = 0; c < *nstart; ++c) {
    const double *col = start + c * F.p;
    for (long i = 0; i < F.p; ++i) trial[i] = clamp_bounds(F, i, col[i]);
    const double f = factor_objective(F, trial.data());
    if (c == 0 || f < fbest) {
      fbest = f;
      bestc = c;
    }
  }
  std::copy(start + bestc * F.p, start + (bestc + 1) * F.p, psi);
  factor_optim(F, psi, ictl);
  *disc = factor_objective(F, psi) - (double)(F.p - F.m);
  factor_eigen(F, psi, "eigen decomposition in f_g failed, try another start");
  std::copy(F.w.begin(), F.w.end(), evals);
  std::copy(F.z.begin(), F.z.end(), evecs);
  for (long i = 0; i < F.p; ++i) ifail[i] = F.ifail[i];
}
