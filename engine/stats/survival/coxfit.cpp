// Cox proportional-hazards fit for right-censored data.
//
// Rows come sorted by stratum and, within a stratum, by ascending time; the
// stratum vector marks the last row of each stratum with 1.  The passes run
// from the last row to the first so that the risk set only grows: when the
// first row of a tie group is reached, every member of the group is in it.
#include <cmath>
#include <vector>

#include "stats/survival/argcheck.h"
#include "stats/survival/newton.h"
#include "stats/survival/strata.h"
#include "stats/survival/survival.h"

#include "core/evaluator/errors.h"

namespace {

using survival::group_end;

// Computes Cox model quantities from stratified, time-sorted survival data, with Breslow or Efron
// handling of ties. S_coxfit2 marks the tie groups, centres the covariates and hands cox_pass to
// survival::newton as a callback. S_coxfit_null starts from ready-made risk scores and returns a
// log likelihood and martingale residuals, while S_coxdetail splits score, information and hazard
// by event time for start-stop data. The entry points work in the caller's arrays: they set the
// last stratum mark to 1, and several inputs are overwritten with results.
struct CoxData {
  int n, p;
  const double *time;
  const s_int *status;
  double **covar;
  const double *offset, *weights;
  const s_int *strata;
  const double *mark, *wtave;
  double method;
};

// One pass at coefficients b: log partial likelihood, score u and the upper
// part of the information matrix imat.
double cox_pass(const CoxData &d, const double *b, double *u, double **imat, double **cmat,
                double **cmat2, double *a, double *a2) {
  const int p = d.p;
  double loglik = 0, denom = 0, efron_wt = 0;
  for (int i = 0; i < p; i++) {
    u[i] = 0;
    for (int j = 0; j < p; j++) imat[i][j] = 0;
  }
  for (int k = d.n - 1; k >= 0; k--) {
    // Going backwards, a stratum's marked last row is met first, so the sums are cleared before
    // that row is added. This is also the only place where a, a2 and the cmat arrays, which live
    // in raw work space, get their first values.
    if (d.strata[k] == 1) {
      denom = efron_wt = 0;
      for (int i = 0; i < p; i++) {
        a[i] = a2[i] = 0;
        for (int j = 0; j < p; j++) cmat[i][j] = cmat2[i][j] = 0;
      }
    }
    double zbeta = d.offset[k];
    for (int i = 0; i < p; i++) zbeta += b[i] * d.covar[i][k];
    double risk = std::exp(zbeta) * d.weights[k];
    denom += risk;
    efron_wt += d.status[k] * risk;
    for (int i = 0; i < p; i++) {
      a[i] += risk * d.covar[i][k];
      // Only the lower triangle (j <= i) is summed here; the information update reads that half
      // and writes it transposed into imat[j][i].
      for (int j = 0; j <= i; j++) cmat[i][j] += risk * d.covar[i][k] * d.covar[j][k];
    }
    if (d.status[k] == 1) {
      loglik += d.weights[k] * zbeta;
      for (int i = 0; i < p; i++) {
        u[i] += d.weights[k] * d.covar[i][k];
        a2[i] += risk * d.covar[i][k];
        for (int j = 0; j <= i; j++) cmat2[i][j] += risk * d.covar[i][k] * d.covar[j][k];
      }
    }
    // mark is positive only on the first row of a tie group that has events, and wtave is set only
    // there, so it must not be read for other rows.
    if (d.mark[k] > 0) {
      double m = d.mark[k], w = d.wtave[k];
      // Events of weight 0 count for nothing; skipping them keeps a risk
      // set of total weight 0 from giving 0 x log(0).
      for (int e = 0; w != 0 && e < m; e++) {
        // Efron removes a growing share of the tied events' risk: with m = 3 and method 1, t runs
        // 0, 1/3, 2/3. With method 0, t stays 0 and each event sees the full denom, which is
        // Breslow.
        double t = e * d.method / m;
        double d2 = denom - t * efron_wt;
        loglik -= w * std::log(d2);
        for (int i = 0; i < p; i++) {
          double t2 = (a[i] - t * a2[i]) / d2;
          u[i] -= w * t2;
          for (int j = 0; j <= i; j++)
            imat[j][i] += w * ((cmat[i][j] - t * cmat2[i][j]) / d2 - t2 * (a[j] - t * a2[j]) / d2);
        }
      }
      // Only the event sums restart for the next tie group; denom, a and cmat carry on because
      // these rows stay at risk at earlier times.
      efron_wt = 0;
      for (int i = 0; i < p; i++) {
        a2[i] = 0;
        for (int j = 0; j < p; j++) cmat2[i][j] = 0;
      }
    }
  }
  return loglik;
}

}  // namespace

void S_coxfit2(s_int *maxiter, s_int *nused, s_int *nvar, double *time, s_int *status,
               double *covar, double *offset, double *weights, s_int *strata, double *means,
               double *beta, double *u, double *imat_, double *loglik, s_int *flag, double *work,
               double *eps, double *tol_chol, double *sctest) {
  const survival::ArgCheck check("S_coxfit2");
  // The sizes are kept as doubles so that products such as nn * pp cannot wrap around as integers.
  const double nn = check.size(nused, "nused"), pp = check.size(nvar, "nvar");
  check(maxiter, 1, "maxiter");
  check(time, nn, "time");
  check(status, nn, "status");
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
  check(work, 2 * pp * pp + 3 * pp + 2 * nn, "work");
  check(eps, 1, "eps");
  check(tol_chol, 1, "tol_chol");
  check(sctest, 1, "sctest");
  survival::check_weights("S_coxfit2", weights, *nused);
  const int n = static_cast<int>(*nused), p = static_cast<int>(*nvar);
  // sctest carries the tie method in and is later passed to newton as an output, so the method is
  // copied first.
  const double method = *sctest;
  std::vector<double *> cov_rows(p), imat_rows(p), c_rows(p), c2_rows(p);
  for (int i = 0; i < p; i++) {
    cov_rows[i] = covar + static_cast<long>(i) * n;
    imat_rows[i] = imat_ + static_cast<long>(i) * p;
    c_rows[i] = work + static_cast<long>(i) * p;
    c2_rows[i] = work + static_cast<long>(p) * p + static_cast<long>(i) * p;
  }
  double **cv = cov_rows.data(), **imat = imat_rows.data();
  // The layout of work is two p x p matrices, three vectors of length p and two of length n, which
  // adds up to the length given in the check above. Change both together.
  double *a = work + 2L * p * p, *newbeta = a + p, *a2 = newbeta + p;
  double *mark = a2 + p, *wtave = mark + n;

  // Tie groups: the count and mean weight of each group's events go on the
  // group's first row.
  double dsum = 0, wsum = 0;
  // For three rows tied in time with status 1, 0, 1 and weights 2, 1, 4, the sums reach dsum = 1
  // and wsum = 4, and the first row then gets mark = 2 and wtave = (2 + 4) / 2 = 3.
  for (int i = n - 1; i >= 0; i--) {
    bool closes = i == 0 || strata[i - 1] == 1 || time[i] != time[i - 1];
    if (!closes) {
      dsum += status[i];
      wsum += status[i] * weights[i];
      mark[i] = 0;
    } else {
      mark[i] = status[i] + dsum;
      if (mark[i] > 0) wtave[i] = (status[i] * weights[i] + wsum) / mark[i];
      dsum = wsum = 0;
    }
  }
  // Subtracting a column's mean shifts every zbeta by the same amount, which cancels in the
  // partial likelihood, and keeps the argument of exp smaller. The caller's covar stays centred;
  // means holds what was subtracted.
  for (int i = 0; i < p; i++) {
    double s = 0;
    for (int k = 0; k < n; k++) s += cv[i][k];
    s = n > 0 ? s / n : 0;
    for (int k = 0; k < n; k++) cv[i][k] -= s;
    means[i] = s;
  }
  // cox_pass needs this mark to clear its sums on the very first row it visits.
  if (n > 0) strata[n - 1] = 1;

  CoxData d{n, p, time, status, cv, offset, weights, strata, mark, wtave, method};
  double **cmat = c_rows.data(), **cmat2 = c2_rows.data();

  std::vector<double> step(p);
  auto pass = [&](const double *b, double *uu, double **im) {
    return cox_pass(d, b, uu, im, cmat, cmat2, a, a2);
  };
  survival::newton(pass, p, maxiter, beta, newbeta, step.data(), u, imat, loglik, flag, *eps,
                   *tol_chol, sctest);
}

// Works in two sweeps: a backward one parks the risk-set totals in resid, and a forward one uses
// them to accumulate the hazard and turn resid into residuals. An event row needs a positive
// score, since its log is taken.
void S_coxfit_null(s_int *nused, s_int *method, double *time, s_int *status, double *score,
                   double *weights, s_int *strata, double *loglik, double *resid) {
  const survival::ArgCheck check("S_coxfit_null");
  const double nn = check.size(nused, "nused");
  check(method, 1, "method");
  check(time, nn, "time");
  check(status, nn, "status");
  check(score, nn, "score");
  check(weights, nn, "weights");
  check(strata, nn, "strata");
  check(loglik, 1, "loglik");
  check(resid, nn, "resid");
  survival::check_weights("S_coxfit_null", weights, *nused);
  const long n = *nused;
  if (n <= 0) {
    *loglik = 0;
    return;
  }
  strata[n - 1] = 1;
  double denom = 0;
  for (long k = n - 1; k >= 0; k--) {
    if (strata[k] == 1) denom = 0;
    denom += score[k] * weights[k];
    bool first = k == 0 || strata[k - 1] == 1 || time[k - 1] != time[k];
    // The total is complete only at the first row of a tie group; the zeros elsewhere tell the
    // forward sweep to keep its current denom.
    resid[k] = first ? denom : 0;
  }
  double lk = 0, hazard = 0, deaths = 0, e_denom = 0, wtsum = 0;
  long group_start = 0;
  denom = 0;
  for (long k = 0; k < n; k++) {
    // The parked total has to be read before the next line overwrites it with the status.
    if (resid[k] != 0) denom = resid[k];
    resid[k] = status[k];
    if (status[k] == 1) {
      deaths += 1;
      e_denom += score[k] * weights[k];
      wtsum += weights[k];
      lk += weights[k] * std::log(score[k]);
    }
    // The stratum test comes first, so time[k + 1] is not read at the last row, whose mark was set
    // to 1 above.
    bool ends = strata[k] == 1 || time[k + 1] != time[k];
    if (!ends) continue;
    // Events of weight 0 add no hazard (their risk set may weigh 0 too).
    if (deaths < 2 || *method == 0) {
      if (wtsum != 0) {
        hazard += wtsum / denom;
        lk -= wtsum * std::log(denom);
      }
      // hazard is cumulative over the stratum so far, so a residual is status minus score times
      // the hazard up to the row's own time.
      for (long j = group_start; j <= k; j++) resid[j] -= hazard * score[j];
    } else {
      // Tied events bear only part of the later Efron steps. With two events of weight 1, denom =
      // 10 and e_denom = 4, hazard grows by 1/10 + 1/8 = 0.225 but ehaz by 1/10 + 0.5/8 = 0.1625.
      // Censored rows in the group take the full hazard.
      double m = wtsum / deaths, ehaz = hazard;
      for (int e = 0; m != 0 && e < deaths; e++) {
        double f = e / deaths, d2 = denom - f * e_denom;
        hazard += m / d2;
        ehaz += (1 - f) * m / d2;
        lk -= m * std::log(d2);
      }
      for (long j = group_start; j <= k; j++) {
        if (status[j] == 0)
          resid[j] = -score[j] * hazard;
        else
          resid[j] -= ehaz * score[j];
      }
    }
    deaths = e_denom = wtsum = 0;
    if (strata[k] == 1) hazard = 0;
    group_start = k + 1;
  }
  *loglik = lk;
}

void S_coxdetail(s_int *nused, s_int *nvar, s_int *ndead, double *y, double *covar,
                 s_int *strata, double *score, double *weights, double *means, double *u,
                 double *var, s_int *rmat, double *nrisk, double *work) {
  const survival::ArgCheck check("S_coxdetail");
  const double nn = check.size(nused, "nused"), pp = check.size(nvar, "nvar");
  const double DD = check.size(ndead, "ndead");
  check(y, 3 * nn, "y");
  check(covar, nn * pp, "covar");
  check(strata, nn, "strata");
  check(score, nn, "score");
  check(weights, nn, "weights");
  // At least one element is required even when D * p is 0, because means[0] carries the tie method
  // in.
  check(means, DD * pp > 1 ? DD * pp : 1, "means");
  check(u, DD * pp, "u");
  check(var, DD * pp * pp, "var");
  check(rmat, 1, "rmat");
  // A first element of 1 means that no at-risk matrix is wanted, and rmat may then have length 1.
  if (rmat[0] != 1) check(rmat, nn * DD, "rmat");
  check(nrisk, DD, "nrisk");
  check(work, 2 * pp * pp + 3 * pp, "work");
  const long n = *nused, p = *nvar, D = *ndead;
  double *start = y, *stop = y + n, *event = y + 2 * n;
  if (n > 0) strata[n - 1] = 1;

  // Count the event times before writing anything: the outputs hold D.
  long found = 0;
  for (long k0 = 0; k0 < n;) {
    if (event[k0] == 0) {
      k0++;
      continue;
    }
    found++;
    k0 = group_end(k0, n, stop, strata);
  }
  if (found > D)
    S_error("Found %ld distinct event times but room was given for only %ld", found, D);

  // Both input flags must be picked up before the zeroing below wipes means and rmat.
  const double method = means[0];
  const bool want_rmat = rmat[0] != 1;
  std::vector<double *> cov_rows(p), c_rows(p), c2_rows(p);
  for (long i = 0; i < p; i++) {
    cov_rows[i] = covar + i * n;
    c_rows[i] = work + i * p;
    c2_rows[i] = work + p * p + i * p;
  }
  double **cv = cov_rows.data(), **cmat = c_rows.data(), **cmat2 = c2_rows.data();
  double *a = work + 2 * p * p, *a2 = a + p, *overall = a2 + p;
  for (long i = 0; i < p; i++) {
    double s = 0;
    for (long k = 0; k < n; k++) s += cv[i][k];
    s = n > 0 ? s / n : 0;
    for (long k = 0; k < n; k++) cv[i][k] -= s;
    overall[i] = s;
  }
  for (long i = 0; i < D * p; i++) means[i] = u[i] = 0;
  for (long i = 0; i < D * p * p; i++) var[i] = 0;
  if (want_rmat)
    for (long i = 0; i < n * D; i++) rmat[i] = 0;

  long d = 0;
  for (long k0 = 0; k0 < n;) {
    // The risk set is gathered from k0 onwards, so a censored row tied with an event counts as at
    // risk only if it sorts after the group's first event.
    if (event[k0] == 0) {
      k0++;
      continue;
    }
    const double time = stop[k0];
    double denom = 0, efron_wt = 0, deaths = 0, wdeaths = 0;
    long nrisk_count = 0;
    for (long i = 0; i < p; i++) {
      a[i] = a2[i] = 0;
      for (long j = 0; j < p; j++) cmat[i][j] = cmat2[i][j] = 0;
    }
    for (long k = k0; k < n; k++) {
      // Ascending stop times already give stop[k] >= time, so only the start needs testing; a row
      // that starts exactly at the event time is not yet at risk.
      if (start[k] < time) {
        nrisk_count++;
        if (want_rmat) rmat[k + d * n] = 1;
        double risk = score[k] * weights[k];
        denom += risk;
        for (long i = 0; i < p; i++) {
          a[i] += risk * cv[i][k];
          for (long j = 0; j <= i; j++) cmat[i][j] += risk * cv[i][k] * cv[j][k];
        }
        if (stop[k] == time && event[k] == 1) {
          deaths += 1;
          wdeaths += weights[k];
          efron_wt += risk * event[k];
          for (long i = 0; i < p; i++) {
            a2[i] += risk * cv[i][k];
            for (long j = 0; j <= i; j++) cmat2[i][j] += risk * cv[i][k] * cv[j][k];
          }
        }
      }
      // The break follows the additions so that the stratum's last row is itself counted.
      if (strata[k] == 1) break;
    }

    const double meanwt = wdeaths / deaths;
    double hazard = 0, varhaz = 0;
    double e = -1;
    const long end = group_end(k0, n, stop, strata);
    for (long k = k0; k < end; k++) {
      if (event[k] != 1) continue;
      e += 1;
      double t = e * method / deaths;
      double d2 = denom - t * efron_wt;
      hazard += meanwt / d2;
      varhaz += meanwt * meanwt / (d2 * d2);
      for (long i = 0; i < p; i++) {
        double t2 = (a[i] - t * a2[i]) / d2;
        // Averages the step means over the tied events and adds overall back to undo the centring.
        // The stride is D, the room given on entry, even if fewer event times are found.
        means[d + i * D] += (t2 + overall[i]) / deaths;
        u[d + i * D] += weights[k] * cv[i][k] - meanwt * t2;
        for (long j = 0; j <= i; j++) {
          double v = ((cmat[i][j] - t * cmat2[i][j]) - t2 * (a[j] - t * a2[j])) / d2 * meanwt;
          var[i + j * p + d * p * p] += v;
          // Mirrors the off-diagonal term so that each p x p slice of var is a full symmetric
          // matrix.
          if (j < i) var[j + i * p + d * p * p] += v;
        }
      }
    }
    // Results go into the front of the input arrays. Each event time uses up at least one row, so
    // d is below end, and this loop later reads rows only from end onwards. The stored end equals
    // the 1-based number of the group's last row.
    strata[d] = end;
    score[d] = wdeaths;
    start[d] = deaths;
    stop[d] = static_cast<double>(nrisk_count);
    event[d] = hazard;
    weights[d] = varhaz;
    nrisk[d] = denom;
    d++;
    k0 = end;
  }
  *ndead = d;
}
