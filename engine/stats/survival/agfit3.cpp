// Cox fit for counting-process (start, stop] data in linear time per pass.
// The data stay in place and are walked through two sort indices: sort1
// (by stratum, decreasing stop) adds rows to the risk set as event times
// go down, sort2 (by stratum, decreasing start) removes the rows whose
// interval starts at or after the current event time.  The risk set is
// kept as running sums (denominator, weighted covariate sums and cross
// products), so a pass costs O(n p^2) rather than the rescan of S_agfit2.
//
// Newton-Raphson with step halving; the covariate part of every linear
// predictor is kept at or below 20 by pulling the trial coefficients
// toward the last accepted ones (dividing by 2.1).  That pull cannot reach
// below 20 when the accepted coefficients themselves are too far out, so it
// is bounded: after kGuardSteps pulls in one iteration the fit stops at
// the last accepted coefficients and reports flag 1000.
#include <cmath>
#include <vector>

#include "stats/survival/agfit3.h"
#include "stats/survival/argcheck.h"
#include "stats/survival/survival.h"

#include "core/evaluator/errors.h"
#include "core/interface/arg_lengths.h"

namespace {

constexpr int kGuardSteps = 60;  // (1/2.1)^60 is far below double precision

std::vector<double *> rows(double *base, long p, long stride) {
  std::vector<double *> v(p > 0 ? p : 1);
  for (long i = 0; i < p; i++) v[i] = base + i * stride;
  return v;
}

void invert_full(double **imat, int p) {
  S_chinv2(imat, p);
  for (int i = 1; i < p; i++)
    for (int j = 0; j < i; j++) imat[i][j] = imat[j][i];
}

struct Pass {
  long n;
  int p;
  double method;
  const double *start, *stop, *offset, *weights;
  const s_int *event, *strata, *sort1, *sort2;
  double **x, **cmat, **cmat2;
  double *a, *a2, *eta;

  void add(long q, double r, double **cm, double *av) const {
    for (int j = 0; j < p; j++) {
      const double xj = x[j][q];
      av[j] += r * xj;
      for (int l = 0; l <= j; l++) cm[j][l] += r * xj * x[l][q];
    }
  }
  void clear() const {
    for (int j = 0; j < p; j++) {
      a[j] = 0;
      for (int l = 0; l < p; l++) cmat[j][l] = 0;
    }
  }

  // Log partial likelihood, score u and (upper part of) information imat
  // at the linear predictors in eta.
  double run(double *u, double **imat) const {
    double newlk = 0;
    for (int j = 0; j < p; j++) {
      u[j] = 0;
      for (int l = 0; l < p; l++) imat[j][l] = 0;
    }
    clear();
    double denom = 0;
    long s = 0, cursor = 0, person = 0;
    while (person < n) {
      const long send = strata[s];
      while (person < send) {
        const long pp = sort1[person];
        if (event[pp] == 0) {
          const double r = std::exp(eta[pp]) * weights[pp];
          denom += r;
          add(pp, r, cmat, a);
          person++;
          continue;
        }
        const double time = stop[pp];
        for (; cursor < send && start[sort2[cursor]] >= time; cursor++) {
          const long q = sort2[cursor];
          const double r = std::exp(eta[q]) * weights[q];
          denom -= r;
          for (int j = 0; j < p; j++) {
            const double xj = x[j][q];
            a[j] -= r * xj;
            for (int l = 0; l <= j; l++) cmat[j][l] -= r * xj * x[l][q];
          }
        }
        double e_denom = 0, wsum = 0, d = 0;
        for (int j = 0; j < p; j++) {
          a2[j] = 0;
          for (int l = 0; l <= j; l++) cmat2[j][l] = 0;
        }
        long k = person;
        for (; k < send && stop[sort1[k]] >= time; k++) {
          const long q = sort1[k];
          const double r = std::exp(eta[q]) * weights[q];
          denom += r;
          add(q, r, cmat, a);
          if (event[q] == 1) {
            e_denom += r;
            wsum += weights[q];
            d += 1;
            add(q, r, cmat2, a2);
          }
        }
        const double meanwt = wsum / d;
        double i = 0;
        for (long m = person; m < k; m++) {
          const long q = sort1[m];
          if (event[q] != 1) continue;
          const double temp = method * i / d, d2 = denom - temp * e_denom;
          i += 1;
          newlk += weights[q] * eta[q] - meanwt * std::log(d2);
          for (int j = 0; j < p; j++) {
            const double tj = (a[j] - temp * a2[j]) / d2;
            u[j] += weights[q] * x[j][q] - meanwt * tj;
            for (int l = 0; l <= j; l++) {
              const double tl = (a[l] - temp * a2[l]) / d2;
              imat[l][j] += meanwt * ((cmat[j][l] - temp * cmat2[j][l]) / d2 - tl * tj);
            }
          }
        }
        person = k;
      }
      // next stratum: empty risk set, removal cursor at its first row
      s++;
      denom = 0;
      clear();
      cursor = person;
    }
    return newlk;
  }
};

}  // namespace

void S_agfit3(s_int *maxiter, s_int *nused, s_int *nvar, double *start, double *stop,
              s_int *event, double *covar2, double *offset, double *weights, s_int *,
              s_int *strata, s_int *sort1, s_int *sort2, double *means, double *beta,
              double *u, double *imat2, double *loglik, s_int *flag, double *work, double *eps,
              double *tol_chol, double *sctest) {
  const survival::ArgCheck check("S_agfit3");
  const double nn = check.size(nused, "nused"), pp = check.size(nvar, "nvar");
  check(maxiter, 1, "maxiter");
  check(start, nn, "start");
  check(stop, nn, "stop");
  check(event, nn, "event");
  check(covar2, nn * pp, "covar2");
  check(offset, nn, "offset");
  check(weights, nn, "weights");
  check(sort1, nn, "sort1");
  check(sort2, nn, "sort2");
  check(means, pp, "means");
  check(beta, pp, "beta");
  check(u, pp, "u");
  check(imat2, pp * pp, "imat2");
  check(loglik, 2, "loglik");
  check(flag, 1, "flag");
  check(work, 2 * pp * pp + 3 * pp + nn, "work");
  check(eps, 1, "eps");
  check(tol_chol, 1, "tol_chol");
  check(sctest, 1, "sctest");
  survival::check_weights("S_agfit3", weights, *nused);
  survival::check_intervals("S_agfit3", start, stop, *nused);
  const long n = *nused;
  const int p = static_cast<int>(*nvar);
  // The sort indices address rows, and the stratum ends must rise to n
  // within the strata vector.
  for (long k = 0; k < n; k++)
    if (sort1[k] < 0 || sort1[k] >= n || sort2[k] < 0 || sort2[k] >= n)
      S_error("S_agfit3: the sort indices must be row numbers from 0 to %ld", n - 1);
  const long room = S_arg_length(strata) >= 0 ? S_arg_length(strata) : n;
  for (long c = 0, prev = 0; prev < n; c++) {
    if (c >= room || strata[c] <= prev || strata[c] > n)
      S_error("S_agfit3: the strata ends must increase to %ld", n);
    prev = strata[c];
  }
  auto xv = rows(covar2, p, n), iv = rows(imat2, p, p), c1 = rows(work, p, p),
       c2 = rows(work + p * p, p, p);
  double **x = xv.data(), **imat = iv.data();
  double *a = work + 2 * p * p, *a2 = a + p, *newbeta = a2 + p, *eta = newbeta + p;
  Pass pass{n,      p,       *sctest, start,  stop,      offset,    weights, event, strata,
            sort1,  sort2,   x,       c1.data(), c2.data(), a,       a2,      eta};

  for (int j = 0; j < p; j++) {
    double s = 0;
    for (long k = 0; k < n; k++) s += x[j][k];
    means[j] = n > 0 ? s / n : 0;
    for (long k = 0; k < n; k++) x[j][k] -= means[j];
  }
  auto predict = [&](const double *b) {
    for (long k = 0; k < n; k++) {
      double z = offset[k];
      for (int j = 0; j < p; j++) z += b[j] * x[j][k];
      eta[k] = z;
    }
  };

  predict(beta);
  loglik[0] = loglik[1] = pass.run(u, imat);
  for (int j = 0; j < p; j++) a[j] = u[j];
  *flag = S_cholesky2(imat, p, *tol_chol);
  S_chsolve2(imat, p, a);
  double sc = 0;
  for (int j = 0; j < p; j++) {
    sc += u[j] * a[j];
    newbeta[j] = beta[j] + a[j];
  }
  *sctest = sc;
  if (*maxiter == 0) {
    invert_full(imat, p);
    return;
  }

  bool halving = false;
  double newlk = loglik[1];
  for (s_int iter = 1; iter <= *maxiter; iter++) {
    // linear predictors at newbeta, pulling it back while any covariate
    // part exceeds 20
    int guard = 0;
    for (long k = 0; k < n; k++) {
      double z = 0;
      for (int j = 0; j < p; j++) z += newbeta[j] * x[j][k];
      if (z > 20) {
        if (++guard > kGuardSteps) {
          // cannot be pulled in: end at the last accepted coefficients
          predict(beta);
          loglik[1] = pass.run(u, imat);
          S_cholesky2(imat, p, *tol_chol);
          invert_full(imat, p);
          *flag = 1000;
          return;
        }
        for (int j = 0; j < p; j++) newbeta[j] = (newbeta[j] + beta[j]) / 2.1;
        halving = true;
        k = -1;  // start again at the first observation
        continue;
      }
      eta[k] = z + offset[k];
    }
    newlk = pass.run(u, imat);
    *flag = S_cholesky2(imat, p, *tol_chol);
    if (std::fabs(1 - loglik[1] / newlk) <= *eps) {
      loglik[1] = newlk;
      invert_full(imat, p);
      for (int j = 0; j < p; j++) beta[j] = newbeta[j];
      if (halving) *flag = 1000;
      *maxiter = iter;
      return;
    }
    if (iter == *maxiter) break;
    if (newlk < loglik[1] || newlk > 0) {
      for (int j = 0; j < p; j++) newbeta[j] = (newbeta[j] + beta[j]) / 2;
      halving = true;
    } else {
      halving = false;
      loglik[1] = newlk;
      S_chsolve2(imat, p, u);
      for (int j = 0; j < p; j++) {
        beta[j] = newbeta[j];
        newbeta[j] += u[j];
      }
    }
  }
  loglik[1] = newlk;
  invert_full(imat, p);
  for (int j = 0; j < p; j++) beta[j] = newbeta[j];
  *flag = 1000;
}
