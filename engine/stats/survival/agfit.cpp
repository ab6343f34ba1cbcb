// Cox fits for counting-process data: each row is an interval (start, stop]
// at risk.  Rows come sorted by stratum, then ascending stop time with event
// rows ahead of censored rows at equal stop times.  The risk set of an event
// time t found at row k0 is every later row of the stratum with start < t.
#include <cmath>
#include <cstdint>
#include <vector>

#include "stats/survival/argcheck.h"
#include "stats/survival/newton.h"
#include "stats/survival/strata.h"
#include "stats/survival/survival.h"

namespace {

using survival::stratum_end;

// Row-pointer view of a caller's block, so that element j of row i reads as m()[i][j]. It owns the
// pointer table but not the numbers, so both the block and the Scratch must outlive the double **
// taken from it. With stride n over covar, x[i][k] is covariate i of data row k.
struct Scratch {
  std::vector<double *> rows;
  explicit Scratch(double *base, long p, long stride) : rows(p) {
    for (long i = 0; i < p; i++) rows[i] = base + i * stride;
  }
  double **m() { return rows.data(); }
};

void zero(double **m, int p) {
  for (int i = 0; i < p; i++)
    for (int j = 0; j < p; j++) m[i][j] = 0;
}

// Enumeration state shared by S_init_doloop and S_doloop. Each thread has one set, so two
// enumerations cannot be interleaved on the same thread. loop_depth is 1 between calls and rises
// only while S_doloop recurses.
thread_local int loop_first = 1, loop_min = 0, loop_max = 0, loop_depth = 1;

}  // namespace

// Must run before each new enumeration. Without it the next S_doloop call would go on from the
// indices left by the previous one.
void S_init_doloop(int min, int max) {
  loop_first = 1;
  loop_min = min;
  loop_max = max;
  loop_depth = 1;
}

// Steps index through the increasing nloops-element subsets of loop_min .. loop_max-1, one per
// call, and returns the last index, or loop_min - 1 when none are left. With min 0, max 4 and two
// loops the calls give (0,1), (0,2), (0,3), (1,2), (1,3), (2,3), then -1. The caller must leave
// index untouched between calls, since it holds the position.
int S_doloop(int nloops, int *index) {
  if (loop_first) {
    for (int i = 0; i < nloops; i++) index[i] = loop_min + i;
    loop_first = 0;
    // If the first subset already needs more values than the range holds, the end value is
    // returned at once, though index has been filled.
    return loop_min + nloops > loop_max ? loop_min - 1 : loop_min + nloops - 1;
  }
  const int q = nloops - 1;
  index[q]++;
  // A position loop_depth places from the right must leave room for the larger indices after it.
  // With max 4 the last index may reach 3, but the one before it only 2.
  if (index[q] <= loop_max - loop_depth) return index[q];
  // The leftmost index is exhausted. Each level on the way back adds 1, so the outermost call
  // returns loop_min - 1 whatever the number of loops.
  if (q == 0) return loop_min - loop_depth;
  loop_depth++;
  // The last index has run out: advance the shorter prefix, then restart this index just above the
  // prefix's new last value. From (0,3) the prefix becomes 1 and the result is (1,2).
  index[q] = S_doloop(q, index) + 1;
  loop_depth--;
  return index[q];
}

void S_agfit2(s_int *maxiter, s_int *nused, s_int *nvar, double *start, double *stop,
              s_int *event, double *covar, double *offset, double *weights, s_int *strata,
              double *means, double *beta, double *u, double *imat_, double *loglik,
              s_int *flag, double *work, s_int *end, double *eps, double *tol_chol,
              double *sctest) {
  const survival::ArgCheck check("S_agfit2");
  const double nn = check.size(nused, "nused"), pp = check.size(nvar, "nvar");
  check(maxiter, 1, "maxiter");
  check(start, nn, "start");
  check(stop, nn, "stop");
  check(event, nn, "event");
  check(covar, nn * pp, "covar");
  check(offset, nn, "offset");
  check(weights, nn, "weights");
  check(strata, nn, "strata");
  check(means, pp, "means");
  check(beta, pp, "beta");
  check(u, pp, "u");
  check(imat_, pp * pp, "imat");
  check(loglik, 2, "loglik");
  check(flag, 1, "flag");
  // Two p by p matrices, three vectors of length p and one of length n, carved up in that order
  // below.
  check(work, 2 * pp * pp + 3 * pp + nn, "work");
  check(end, nn, "end");
  check(eps, 1, "eps");
  check(tol_chol, 1, "tol_chol");
  check(sctest, 1, "sctest");
  survival::check_weights("S_agfit2", weights, *nused);
  survival::check_intervals("S_agfit2", start, stop, *nused);
  const long n = *nused;
  const int p = static_cast<int>(*nvar);
  // sctest carries the tie method in, and newton is handed the same pointer for output, so the
  // value is copied before the fit.
  const double method = *sctest;
  Scratch cv(covar, p, n), im(imat_, p, p), c1(work, p, p), c2(work + p * p, p, p);
  double **x = cv.m(), **cmat = c1.m(), **cmat2 = c2.m();
  double *a = work + 2 * p * p, *a2 = a + p, *newbeta = a2 + p, *eta = newbeta + p;
  std::vector<double> step(p);
  // Centres covar in place, so the caller's matrix is changed. Shifting a covariate multiplies
  // each risk by one common factor, which cancels from the partial likelihood, while exp gets
  // smaller arguments.
  for (int i = 0; i < p; i++) {
    double s = 0;
    for (long k = 0; k < n; k++) s += x[i][k];
    s = n > 0 ? s / n : 0;
    for (long k = 0; k < n; k++) x[i][k] -= s;
    means[i] = s;
  }
  bool first_pass = true;
  // Evaluates the fit at coefficients b: returns the log partial likelihood and overwrites uu with
  // its gradient and the upper triangle of imat with the information. It works through cmat,
  // cmat2, a, a2 and eta, so nothing may be kept in those between calls.
  auto pass = [&](const double *b, double *uu, double **imat) {
    double lk = 0;
    for (int i = 0; i < p; i++) uu[i] = 0;
    zero(imat, p);
    for (long k = 0; k < n; k++) {
      double z = offset[k];
      for (int i = 0; i < p; i++) z += b[i] * x[i][k];
      eta[k] = z;
    }
    for (long k0 = 0; k0 < n;) {
      if (event[k0] == 0) {
        k0++;
        continue;
      }
      zero(cmat, p);
      zero(cmat2, p);
      for (int i = 0; i < p; i++) a[i] = a2[i] = 0;
      double denom = 0, efron_wt = 0, wsum = 0, deaths = 0;
      const double t = stop[k0];
      long last;
      // The first pass scans to the stratum's end and notes in end[k0] the last row at risk. Later
      // passes stop there, which is valid because start, stop and strata do not change between
      // passes.
      if (first_pass) {
        last = stratum_end(k0, n, strata) - 1;
        end[k0] = k0;
      } else {
        last = end[k0];
      }
      for (long k = k0; k <= last; k++) {
        // Rows whose interval opens at or after t are not yet at risk. They may lie between rows
        // that are, so the scan skips them instead of stopping.
        if (!(start[k] < t)) continue;
        if (first_pass) end[k0] = k;
        double risk = std::exp(eta[k]) * weights[k];
        denom += risk;
        for (int i = 0; i < p; i++) {
          a[i] += risk * x[i][k];
          for (int j = 0; j <= i; j++) cmat[i][j] += risk * x[i][k] * x[j][k];
        }
        // The tied deaths are also summed on their own, because the tie correction below takes a
        // fraction of these sums out of the full risk set.
        if (stop[k] == t && event[k] == 1) {
          deaths += 1;
          efron_wt += risk;
          wsum += weights[k];
          for (int i = 0; i < p; i++) {
            a2[i] += risk * x[i][k];
            for (int j = 0; j <= i; j++) cmat2[i][j] += risk * x[i][k] * x[j][k];
          }
        }
      }
      const double meanwt = wsum / deaths;
      // Raised before use, so the first counted death gets e = 0 and the full denominator.
      double e = -1;
      const long stop_at = end[k0];
      long k = k0;
      for (; k <= stop_at && stop[k] == t; k++) {
        // Events of weight 0 count for nothing (their risk set may weigh 0).
        if (event[k] != 1 || meanwt == 0) continue;
        e += 1;
        // With method 1, two tied deaths, denom 10 and efron_wt 4, d2 is 10 for the first death
        // and 10 - 0.5 * 4 = 8 for the second. With method 0 it stays 10 for both.
        double f = e * method / deaths, d2 = denom - f * efron_wt;
        lk += weights[k] * eta[k] - meanwt * std::log(d2);
        for (int i = 0; i < p; i++) {
          double t2 = (a[i] - f * a2[i]) / d2;
          uu[i] += weights[k] * x[i][k] - meanwt * t2;
          for (int j = 0; j <= i; j++)
            imat[j][i] += meanwt * ((cmat[i][j] - f * cmat2[i][j]) / d2 - t2 * (a[j] - f * a2[j]) / d2);
        }
      }
      // Goes past the rows tied at t, which were handled together. The k0 + 1 branch guarantees
      // progress even for a NaN stop time, which does not compare equal to itself.
      k0 = k > k0 ? k : k0 + 1;
    }
    first_pass = false;
    return lk;
  };
  survival::newton(pass, p, maxiter, beta, newbeta, step.data(), u, im.m(), loglik, flag, *eps,
                   *tol_chol, sctest);
}

void S_agexact(s_int *maxiter, s_int *nused, s_int *nvar, double *start, double *stop,
               s_int *event, double *covar, double *offset, s_int *strata, double *means,
               double *beta, double *u, double *imat_, double *loglik, s_int *flag, double *work,
               s_int *, double *eps, double *tol_chol, double *sctest) {
  const survival::ArgCheck check("S_agexact");
  const double nn = check.size(nused, "nused"), pp = check.size(nvar, "nvar");
  check(maxiter, 1, "maxiter");
  check(start, nn, "start");
  check(stop, nn, "stop");
  check(event, nn, "event");
  check(covar, nn * pp, "covar");
  check(offset, nn, "offset");
  check(strata, nn, "strata");
  check(means, pp, "means");
  check(beta, pp, "beta");
  check(u, pp, "u");
  check(imat_, pp * pp, "imat");
  check(loglik, 2, "loglik");
  check(flag, 1, "flag");
  check(work, pp * pp + 3 * pp + nn, "work");
  check(eps, 1, "eps");
  check(tol_chol, 1, "tol_chol");
  check(sctest, 1, "sctest");
  survival::check_intervals("S_agexact", start, stop, *nused);
  const long n = *nused;
  const int p = static_cast<int>(*nvar);
  Scratch cv(covar, p, n), im(imat_, p, p), c1(work, p, p);
  double **x = cv.m(), **cmat = c1.m();
  // The order here differs from S_agfit2: score takes n places in the middle and newvar the last
  // p.
  double *a = work + p * p, *newbeta = a + p, *score = newbeta + p, *newvar = score + n;
  std::vector<double> step(p);
  std::vector<int> subset(n > 0 ? n : 1), atrisk(n > 0 ? n : 1);
  for (int i = 0; i < p; i++) {
    double s = 0;
    for (long k = 0; k < n; k++) s += x[i][k];
    means[i] = n > 0 ? s / n : 0;
  }
  auto pass = [&](const double *b, double *uu, double **imat) {
    double lk = 0;
    for (int i = 0; i < p; i++) uu[i] = 0;
    zero(imat, p);
    for (long k = 0; k < n; k++) {
      double z = offset[k];
      for (int i = 0; i < p; i++) z += b[i] * x[i][k];
      score[k] = std::exp(z);
    }
    for (long k0 = 0; k0 < n;) {
      if (event[k0] == 0) {
        k0++;
        continue;
      }
      const double t = stop[k0];
      zero(cmat, p);
      for (int i = 0; i < p; i++) a[i] = 0;
      double denom = 0;
      int deaths = 0, nrisk = 0;
      const long send = stratum_end(k0, n, strata);
      // deaths counts the events at t and atrisk lists the rows at risk, both within the stratum.
      // Subsets are later drawn from positions in atrisk, not from row numbers.
      for (long k = k0; k < send; k++) {
        if (stop[k] == t) deaths += static_cast<int>(event[k]);
        if (start[k] < t) atrisk[nrisk++] = static_cast<int>(k);
      }
      // With one death the subsets are single rows, so plain sums give what the enumeration would,
      // without its overhead.
      if (deaths == 1) {
        for (int r = 0; r < nrisk; r++) {
          long k = atrisk[r];
          denom += score[k];
          for (int i = 0; i < p; i++) {
            a[i] += score[k] * x[i][k];
            for (int j = 0; j <= i; j++) cmat[i][j] += score[k] * x[i][k] * x[j][k];
          }
        }
      } else {
        // Sums over every way of choosing deaths rows from the nrisk at risk. Two from 4 is 6
        // subsets, but 5 from 30 is already 142506, so heavy ties dominate the running time.
        S_init_doloop(0, nrisk);
        while (S_doloop(deaths, subset.data()) >= 0) {
          // A subset's weight is the product of its scores, and its covariate vector is the sum
          // over its rows.
          double w = 1;
          for (int i = 0; i < p; i++) newvar[i] = 0;
          for (int q = 0; q < deaths; q++) {
            long k = atrisk[subset[q]];
            w *= score[k];
            for (int i = 0; i < p; i++) newvar[i] += x[i][k];
          }
          denom += w;
          for (int i = 0; i < p; i++) {
            a[i] += w * newvar[i];
            for (int j = 0; j <= i; j++) cmat[i][j] += w * newvar[i] * newvar[j];
          }
        }
      }
      // One denominator serves the whole set of tied deaths, so it is subtracted once per death
      // time. The deaths' own terms are added in the loop below.
      lk -= std::log(denom);
      for (int i = 0; i < p; i++) {
        uu[i] -= a[i] / denom;
        for (int j = 0; j <= i; j++) imat[j][i] += (cmat[i][j] - a[i] * a[j] / denom) / denom;
      }
      long k = k0;
      for (; k < n && stop[k] == t; k++) {
        if (event[k] == 1) {
          lk += std::log(score[k]);
          for (int i = 0; i < p; i++) uu[i] += x[i][k];
        }
        // strata is 1 on the last row of a stratum. Stopping there keeps an equal stop time in the
        // next stratum from being merged into this death time.
        if (strata[k] == 1) {
          k++;
          break;
        }
      }
      k0 = k;
    }
    return lk;
  };
  if (!survival::newton(pass, p, maxiter, beta, newbeta, step.data(), u, im.m(), loglik, flag,
                        *eps, *tol_chol, sctest))
    *flag = 0;
}

// Log partial likelihood with no covariates: the linear predictor is the offset alone, so one pass
// gives the answer without iteration.
void S_agfit_null(s_int *nused, s_int *method, double *start, double *stop, s_int *event,
                  double *offset, double *weights, s_int *strata, double *loglik) {
  const survival::ArgCheck check("S_agfit_null");
  const double nn = check.size(nused, "nused");
  check(method, 1, "method");
  check(start, nn, "start");
  check(stop, nn, "stop");
  check(event, nn, "event");
  check(offset, nn, "offset");
  check(weights, nn, "weights");
  check(strata, nn, "strata");
  check(loglik, 1, "loglik");
  survival::check_weights("S_agfit_null", weights, *nused);
  survival::check_intervals("S_agfit_null", start, stop, *nused);
  const long n = *nused;
  double lk = 0;
  for (long k0 = 0; k0 < n;) {
    if (event[k0] == 0) {
      k0++;
      continue;
    }
    const double t = stop[k0];
    double denom = 0, e_denom = 0, wsum = 0, deaths = 0;
    const long send = stratum_end(k0, n, strata);
    for (long k = k0; k < send; k++) {
      if (start[k] < t) denom += std::exp(offset[k]) * weights[k];
      if (stop[k] == t && event[k] == 1) {
        deaths += 1;
        e_denom += std::exp(offset[k]) * weights[k];
        lk += offset[k] * weights[k];
        wsum += weights[k];
      }
    }
    double e = 0;
    long k = k0;
    for (; k < n && stop[k] == t; k++) {
      // When the deaths at t weigh 0 in total they are passed over, since the risk set may then
      // weigh 0 too and its logarithm would spoil the sum.
      if (event[k] == 1 && wsum != 0) {
        // e is a double, so the fraction is not cut to an integer although method is one. With two
        // tied deaths, denom 6 and e_denom 2, method 1 uses 6 and then 5, and method 0 uses 6
        // twice.
        lk -= (wsum / deaths) * std::log(denom - (*method * e / deaths) * e_denom);
        e += 1;
      }
      if (strata[k] == 1) {
        k++;
        break;
      }
    }
    k0 = k;
  }
  *loglik = lk;
}
