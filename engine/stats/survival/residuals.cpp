// Residuals of a Cox fit, from the fitted risk scores: martingale residuals
// (observed minus expected events per row), score residuals (each row's
// share of the score vector), Schoenfeld residuals (covariates minus their
// risk-set mean at each event) and sums of residual rows by group.
//
// Right-censored routines need rows sorted by stratum and ascending time;
// counting-process routines by stratum, ascending stop time, event rows
// before censored rows at equal stop times.  The tie group of an event time
// is the run of rows with that time; its risk set is every later row of the
// stratum that is at risk then.  Efron's approximation down-weights the tied
// events' own risk by e/d for the e-th of d tied events.
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/interface/arg_lengths.h"

#include "stats/survival/argcheck.h"
#include "stats/survival/postfit.h"
#include "stats/survival/strata.h"

using survival::columns;
using survival::group_end;
using survival::stratum_end;

// Works in two sweeps. The backward one leaves each tie group's risk-set sum in resid, and the
// forward one picks that sum up, accumulates the hazard and replaces resid with status minus
// hazard times score. Rows must be sorted by stratum and ascending time, with strata equal to 1 on
// the last row of a stratum. The hazard increments are weighted, while the residuals are not
// multiplied by the row's own weight.
void S_coxmart(s_int *nused, s_int *method, double *time, s_int *status, s_int *strata,
               double *score, double *weights, double *resid) {
  const survival::ArgCheck check("S_coxmart");
  const double nn = check.size(nused, "nused");
  check(method, 1, "method");
  check(time, nn, "time");
  check(status, nn, "status");
  check(strata, nn, "strata");
  check(score, nn, "score");
  check(weights, nn, "weights");
  check(resid, nn, "resid");
  const long n = *nused;
  if (n <= 0) return;
  strata[n - 1] = 1;
  // Backwards: the risk-set sum at the first row of each tie group.
  std::vector<char> first(n);
  // Going backwards, denom at row k covers k and every later row of its stratum, which is the risk
  // set once k is the first row of its tie group.
  double denom = 0;
  for (long k = n - 1; k >= 0; k--) {
    if (strata[k] == 1) denom = 0;
    denom += score[k] * weights[k];
    // A 1 in strata[k - 1] closes the previous stratum, so row k opens a new group even if the two
    // times happen to be equal.
    first[k] = k == 0 || strata[k - 1] == 1 || time[k - 1] != time[k];
    // resid serves as scratch space here. Only the first row of a group carries a sum, because the
    // other rows of the group hold a partial one.
    resid[k] = first[k] ? denom : 0;
  }
  double hazard = 0, deaths = 0, wtsum = 0, e_denom = 0;
  long gstart = 0;
  for (long k = 0; k < n; k++) {
    if (first[k]) {
      // The stored sum has to be read before the assignment below overwrites resid[k] with the
      // status.
      denom = resid[k];
      gstart = k;
    }
    resid[k] = static_cast<double>(status[k]);
    deaths += status[k];
    wtsum += status[k] * weights[k];
    e_denom += status[k] * score[k] * weights[k];
    // The hazard is applied only at the last row of a tie group, once all its deaths are counted.
    // The test for n - 1 comes before the one on time[k + 1], so that nothing past the end is
    // read.
    if (strata[k] == 1 || k == n - 1 || time[k + 1] != time[k]) {
      // Events of weight 0 add no hazard (their risk set may weigh 0 too).
      if (deaths < 2 || *method == 0) {
        // With fewer than two deaths both tie methods agree. A group without events adds nothing,
        // but its rows are still charged the hazard built up by earlier times.
        if (wtsum != 0) hazard += wtsum / denom;
        for (long j = gstart; j <= k; j++) resid[j] -= hazard * score[j];
      } else {
        // ehaz starts from the hazard of the earlier times, since the tied events owe all of that
        // and only a reduced share of the present increments. Take two tied events and one
        // censored row, all with score and weight 1: denom is 3 and e_denom 2, so the steps divide
        // by 3 and 2. hazard grows by 1/3 + 1/2 = 5/6 and ehaz by 1/3 + 1/4 = 7/12. The residuals
        // are 5/12, 5/12 and -5/6, which sum to 0.
        double ehaz = hazard;
        for (int e = 0; wtsum != 0 && e < deaths; e++) {
          const double f = e / deaths, d2 = denom - f * e_denom;
          hazard += (wtsum / deaths) / d2;
          ehaz += (1 - f) * (wtsum / deaths) / d2;
        }
        for (long j = gstart; j <= k; j++) {
          if (status[j] == 0)
            resid[j] = -score[j] * hazard;
          else
            resid[j] -= ehaz * score[j];
        }
      }
      deaths = wtsum = e_denom = 0;
    }
    // The end of a stratum also ends a tie group, so the hazard has been applied to the stratum's
    // last rows before it is cleared.
    if (strata[k] == 1) hazard = 0;
  }
}

// Takes the event times one by one and, for each, scans the rest of the stratum twice: once to sum
// the risk set, once to charge the hazard to its rows. The work therefore grows with event times
// multiplied by stratum size. S_agmart2 gets its risk sets from running sums instead.
void S_agmart(s_int *nused, s_int *method, double *start, double *stop, s_int *event,
              double *score, double *weights, s_int *strata, double *resid) {
  const survival::ArgCheck check("S_agmart");
  const double nn = check.size(nused, "nused");
  check(method, 1, "method");
  check(start, nn, "start");
  check(stop, nn, "stop");
  check(event, nn, "event");
  check(score, nn, "score");
  check(weights, nn, "weights");
  check(strata, nn, "strata");
  check(resid, nn, "resid");
  const long n = *nused;
  if (n <= 0) return;
  strata[n - 1] = 1;
  for (long k = 0; k < n; k++) resid[k] = static_cast<double>(event[k]);
  for (long k0 = 0; k0 < n;) {
    if (event[k0] == 0) {
      k0++;
      continue;
    }
    const double t = stop[k0];
    const long send = stratum_end(k0, n, strata);
    // The scan can begin at k0 because earlier rows of the stratum stopped before t. This relies
    // on events being sorted ahead of censored rows with the same stop time, as a censored row
    // placed before k0 would be left out of the risk set.
    double denom = 0, deaths = 0, wtsum = 0, e_denom = 0;
    for (long k = k0; k < send; k++) {
      // The interval is open on the left, so a row that starts exactly at t is not yet at risk.
      if (!(start[k] < t)) continue;
      const double risk = score[k] * weights[k];
      denom += risk;
      if (stop[k] == t && event[k] == 1) {
        deaths += 1;
        wtsum += weights[k];
        e_denom += risk;
      }
    }
    double hazard = 0, ehaz = 0;
    for (int e = 0; e < deaths; e++) {
      // method acts as a multiplier: 0 makes f zero, so each step uses the full denominator and
      // ehaz equals hazard, while 1 gives Efron's e/d.
      const double f = *method * e / deaths, d2 = denom - f * e_denom;
      hazard += (wtsum / deaths) / d2;
      ehaz += (1 - f) * (wtsum / deaths) / d2;
    }
    // next ends up just past the last row that stops at t. The tied events were all handled
    // together, and visiting one of them again would charge the hazard twice.
    long next = k0;
    for (long k = k0; k < send; k++) {
      if (stop[k] == t) next = k + 1;
      if (!(start[k] < t)) continue;
      if (stop[k] == t && event[k] == 1)
        resid[k] -= ehaz * score[k];
      else
        resid[k] -= hazard * score[k];
    }
    k0 = next > k0 ? next : k0 + 1;
  }
}

// Walks each stratum from its latest stop time to its earliest, adding rows to denom as they come
// under observation and removing them when t falls to their start. sort1 must list each stratum's
// rows by descending stop and sort2 by descending start, both holding 0-based row numbers. The
// hazard at a row's own stop time is charged during the walk, and that of earlier event times in a
// second pass over the stratum.
void S_agmart2(s_int *nused, s_int *method, double *start, double *stop, s_int *event,
               s_int *, s_int *strata, s_int *sort1, s_int *sort2, double *score,
               double *weights, double *resid, double *work) {
  const survival::ArgCheck check("S_agmart2");
  const double nn = check.size(nused, "nused");
  check(method, 1, "method");
  check(start, nn, "start");
  check(stop, nn, "stop");
  check(event, nn, "event");
  check(sort1, nn, "sort1");
  check(sort2, nn, "sort2");
  check(score, nn, "score");
  check(weights, nn, "weights");
  check(resid, nn, "resid");
  const long n = *nused;
  // The sort indices address rows, and the stratum ends must rise to n
  // within the strata vector.
  for (long k = 0; k < n; k++)
    if (sort1[k] < 0 || sort1[k] >= n || sort2[k] < 0 || sort2[k] >= n)
      S_error("S_agmart2: the sort indices must be row numbers from 0 to %ld", n - 1);
  // If no length is known for strata, n is taken as the limit, which is enough because strictly
  // increasing ends that finish at n number at most n.
  const long nstrata_room = S_arg_length(strata) >= 0 ? S_arg_length(strata) : n;
  for (long c = 0, prev = 0; prev < n; c++) {
    if (c >= nstrata_room || strata[c] <= prev || strata[c] > n)
      S_error("S_agmart2: the strata ends must increase to %ld", n);
    prev = strata[c];
  }
  // work keeps a hazard and a time for each distinct event time. The number of event rows bounds
  // that count, so twice that number is room enough.
  double events = 0;
  for (long k = 0; k < n; k++) events += static_cast<double>(event[k]);
  check(work, 2 * events, "work");
  long nevent = 0;
  for (long k = 0; k < n; k++) {
    resid[k] = static_cast<double>(event[k]);
    nevent += event[k];
  }
  double *haz = work, *dtime = work + nevent;
  long j = 0, l = 0, c = 0, k = 0, sstart = 0;
  double denom = 0;
  while (j < n) {
    const long send = strata[c];
    while (j < send) {
      const long r = sort1[j];
      if (event[r] == 0) {
        denom += score[r] * weights[r];
        j++;
        continue;
      }
      const double t = stop[r];
      double deaths = 0, e_denom = 0, wtsum = 0;
      long f = j;
      // In descending order, the rows from j on with stop at or above t are those tied at t. All
      // of them must be in denom before the hazard is formed.
      for (; f < send && stop[sort1[f]] >= t; f++) {
        const long q = sort1[f];
        const double risk = score[q] * weights[q];
        denom += risk;
        if (event[q] == 1) {
          deaths += 1;
          e_denom += risk;
          wtsum += weights[q];
        }
      }
      // Rows that start at or after t are not at risk at t. Having start below stop, they stop
      // after t and are already in denom, so subtracting them is valid. l only moves forward
      // because t keeps falling.
      for (; l < send && start[sort2[l]] >= t; l++) denom -= score[sort2[l]] * weights[sort2[l]];
      double hazard = 0, ehaz = 0;
      for (int e = 0; e < deaths; e++) {
        const double fr = *method * e / deaths, d2 = denom - fr * e_denom;
        hazard += (wtsum / deaths) / d2;
        ehaz += (1 - fr) * (wtsum / deaths) / d2;
      }
      dtime[k] = t;
      haz[k] = hazard;
      k++;
      // censored rows tied at t, wherever sort1 put them, take the full hazard
      for (long m = j - 1; m >= sstart && stop[sort1[m]] == t; m--)
        resid[sort1[m]] -= hazard * score[sort1[m]];
      for (long m = j; m < f; m++) {
        const long q = sort1[m];
        resid[q] -= (event[q] == 1 ? ehaz : hazard) * score[q];
      }
      j = f;
    }
    // the earlier event times (< stop) of every row of the stratum
    long q = 0;
    // dtime is in descending order and so are the stops of the rows, so q never has to move back.
    // It skips event times at or after the row's stop, and its own stop time was charged above.
    // For a row on (2, 7] with event times 9, 7, 5 and 2, q passes 9 and 7, 5 is charged, and 2 is
    // not because the start is not below it.
    for (long m = sstart; m < send; m++) {
      const long r = sort1[m];
      while (q < k && stop[r] <= dtime[q]) q++;
      for (long h = q; h < k; h++)
        if (start[r] < dtime[h]) resid[r] -= score[r] * haz[h];
    }
    k = 0;
    denom = 0;
    // Rows of this stratum whose start was never reached are still pending in sort2. Since denom
    // restarts at 0, they are skipped rather than subtracted.
    l = j;
    sstart = j;
    c++;
  }
}

// Sweeps backwards, keeping the risk-set sums of weight times score and of the covariates, and at
// the first row of each tie group with events updates every row from there to the end of the
// stratum. Weights enter through the means and the hazard, but a row's residual is not multiplied
// by its own weight. covar is left unchanged.
void S_coxscore(s_int *nused, s_int *nvar, double *y, double *covar, s_int *strata,
                double *score, double *weights, s_int *method, double *resid, double *work) {
  const survival::ArgCheck check("S_coxscore");
  const double nn = check.size(nused, "nused"), pp = check.size(nvar, "nvar");
  check(y, 2 * nn, "y");
  check(covar, nn * pp, "covar");
  check(strata, nn, "strata");
  check(score, nn, "score");
  check(weights, nn, "weights");
  check(method, 1, "method");
  check(resid, nn * pp, "resid");
  check(work, 2 * pp, "work");
  const long n = *nused;
  const int p = static_cast<int>(*nvar);
  if (n <= 0) return;
  const double *time = y, *status = y + n;
  auto xv = columns(covar, p, n), rv = columns(resid, p, n);
  double **x = xv.data(), **res = rv.data();
  double *a = work, *a2 = work + p;
  strata[n - 1] = 1;
  for (int i = 0; i < p; i++) a[i] = a2[i] = 0;
  double denom = 0, deaths = 0, e_denom = 0, wdeaths = 0;
  long send = n;
  for (long k = n - 1; k >= 0; k--) {
    // Only the risk-set sums need clearing here. The tied-event sums were cleared when the first
    // row of the following stratum was processed, or are still at their initial zeros.
    if (strata[k] == 1) {
      denom = 0;
      for (int i = 0; i < p; i++) a[i] = 0;
      send = k + 1;
    }
    const double risk = score[k] * weights[k];
    denom += risk;
    if (status[k] == 1) {
      deaths += 1;
      e_denom += risk;
      wdeaths += weights[k];
      for (int i = 0; i < p; i++) a2[i] += risk * x[i][k];
    }
    // The row is cleared when the sweep reaches it, before its own tie group can add to it. Later
    // steps of the sweep, at earlier times, then accumulate into it.
    for (int i = 0; i < p; i++) {
      a[i] += risk * x[i][k];
      res[i][k] = 0;
    }
    if (deaths > 0 && (k == 0 || strata[k - 1] == 1 || time[k] != time[k - 1])) {
      for (int i = 0; i < p; i++) {
        for (long m = k; m < send; m++) {
          const bool tied_event = time[m] == time[k] && status[m] == 1;
          if (deaths < 2 || *method == 0) {
            // With one event at time 1 and x = 0, one censored row at time 2 and x = 2, and unit
            // scores and weights, the mean is 1. The event row gets -1 + 1/2 = -0.5 and the other
            // -0.5. Their sum, -1, is the event's covariate minus the mean.
            const double diff = x[i][m] - a[i] / denom;
            if (tied_event) res[i][m] += diff;
            res[i][m] -= diff * score[m] * wdeaths / denom;
          } else {
            // Each of the d steps has its own mean and hazard. A tied event takes 1/d of its
            // deviation from each mean and is charged only 1 - f of the hazard, while other rows
            // at risk are charged in full.
            for (int e = 0; e < deaths; e++) {
              const double f = e / deaths, d2 = denom - f * e_denom;
              const double h = (wdeaths / deaths) / d2;
              const double diff = x[i][m] - (a[i] - f * a2[i]) / d2;
              if (tied_event) {
                res[i][m] += diff / deaths;
                res[i][m] -= diff * score[m] * h * (1 - f);
              } else {
                res[i][m] -= diff * score[m] * h;
              }
            }
          }
        }
      }
      deaths = e_denom = wdeaths = 0;
      for (int i = 0; i < p; i++) a2[i] = 0;
    }
  }
}

// Treats each distinct event time separately: one scan of the stratum gathers the risk-set sums, a
// second adds the contributions of that time to the rows at risk. Contributions of different event
// times add up in resid, which is never cleared here. Rows need the same order as for S_agmart,
// with events first among equal stop times.
void S_agscore(s_int *nused, s_int *nvar, double *y, double *covar, s_int *strata,
               double *score, double *weights, s_int *method, double *resid, double *work) {
  const survival::ArgCheck check("S_agscore");
  const double nn = check.size(nused, "nused"), pp = check.size(nvar, "nvar");
  check(y, 3 * nn, "y");
  check(covar, nn * pp, "covar");
  check(strata, nn, "strata");
  check(score, nn, "score");
  check(weights, nn, "weights");
  check(method, 1, "method");
  check(resid, nn * pp, "resid");
  check(work, 6 * pp, "work");
  const long n = *nused;
  const int p = static_cast<int>(*nvar);
  const double *start = y, *stop = y + n, *event = y + 2 * n;
  auto xv = columns(covar, p, n), rv = columns(resid, p, n);
  double **x = xv.data(), **res = rv.data();
  double *a = work, *a2 = a + p, *mean = a2 + p, *mh1 = mean + p, *mh2 = mh1 + p,
         *mh3 = mh2 + p;
  for (long k0 = 0; k0 < n;) {
    if (event[k0] != 1) {
      k0++;
      continue;
    }
    const double t = stop[k0];
    const long send = stratum_end(k0, n, strata);
    double denom = 0, deaths = 0, e_denom = 0, wdeaths = 0;
    for (int i = 0; i < p; i++) a[i] = a2[i] = 0;
    for (long k = k0; k < send; k++) {
      if (!(start[k] < t)) continue;
      const double risk = score[k] * weights[k];
      denom += risk;
      for (int i = 0; i < p; i++) a[i] += risk * x[i][k];
      if (stop[k] == t && event[k] == 1) {
        deaths += 1;
        e_denom += risk;
        wdeaths += weights[k];
        for (int i = 0; i < p; i++) a2[i] += risk * x[i][k];
      }
    }
    if (deaths < 2 || *method == 0) {
      for (int i = 0; i < p; i++) mean[i] = a[i] / denom;
      for (long k = k0; k < send; k++) {
        if (!(start[k] < t)) continue;
        for (int i = 0; i < p; i++) {
          const double diff = x[i][k] - mean[i];
          res[i][k] -= diff * score[k] * wdeaths / denom;
          if (stop[k] == t && event[k] == 1) res[i][k] += diff;
        }
      }
    } else {
      double hazard = 0, ehaz = 0;
      // These sums let the second scan handle each row without a loop over the tied events. mh1 is
      // the sum of hazard times mean, mh2 the same with the factor 1 - f, and mh3 the plain
      // average of the means. Multiplying out the per-event terms of S_coxscore gives the two
      // expressions below.
      for (int i = 0; i < p; i++) mh1[i] = mh2[i] = mh3[i] = 0;
      for (int e = 0; e < deaths; e++) {
        const double f = e / deaths, d2 = denom - f * e_denom;
        const double h = (wdeaths / deaths) / d2;
        hazard += h;
        ehaz += (1 - f) * h;
        for (int i = 0; i < p; i++) {
          mean[i] = (a[i] - f * a2[i]) / d2;
          mh1[i] += h * mean[i];
          mh2[i] += (1 - f) * h * mean[i];
          mh3[i] += mean[i] / deaths;
        }
      }
      for (long k = k0; k < send; k++) {
        if (!(start[k] < t)) continue;
        const bool ev = stop[k] == t && event[k] == 1;
        for (int i = 0; i < p; i++) {
          if (ev)
            res[i][k] += x[i][k] - mh3[i] - score[k] * x[i][k] * ehaz + score[k] * mh2[i];
          else
            res[i][k] -= (hazard * x[i][k] - mh1[i]) * score[k];
        }
      }
    }
    // Moves on to the row after the tie group, whose events have all been counted together.
    k0 = group_end(k0, n, stop, strata);
  }
}

// For each row, sums over the event times mean * (event at that time - hazard * score), where the
// mean is that of the risk set. The sweep is backwards as in S_coxscore, but without case weights
// and with one mean per event time. The covariates are destroyed on the way.
void S_coxres12(s_int *nused, s_int *nvar, double *y, double *covar, s_int *strata,
                double *score, s_int *method, double *work) {
  const survival::ArgCheck check("S_coxres12");
  const double nn = check.size(nused, "nused"), pp = check.size(nvar, "nvar");
  check(y, 2 * nn, "y");
  check(covar, nn * pp, "covar");
  check(strata, nn, "strata");
  check(score, nn, "score");
  check(method, 1, "method");
  check(work, 2 * pp, "work");
  const long n = *nused;
  const int p = static_cast<int>(*nvar);
  if (n <= 0) return;
  const double *time = y, *status = y + n;
  auto xv = columns(covar, p, n);
  double **x = xv.data();
  double *a = work, *a2 = work + p;  // a2 holds the mean once a group is done
  strata[n - 1] = 1;
  for (int i = 0; i < p; i++) a[i] = a2[i] = 0;
  double denom = 0, deaths = 0, e_denom = 0;
  long send = n;
  for (long k = n - 1; k >= 0; k--) {
    if (strata[k] == 1) {
      denom = 0;
      for (int i = 0; i < p; i++) a[i] = 0;
      send = k + 1;
    }
    denom += score[k];
    if (status[k] == 1) {
      deaths += 1;
      e_denom += score[k];
      for (int i = 0; i < p; i++) a2[i] += score[k] * x[i][k];
    }
    for (int i = 0; i < p; i++) {
      a[i] += score[k] * x[i][k];
      // The covariate has just entered the sums and is not needed again, so its cell can start
      // collecting the result. The order matters: clearing it earlier would lose the value.
      x[i][k] = 0;
    }
    if (deaths > 0 && (k == 0 || strata[k - 1] == 1 || time[k] != time[k - 1])) {
      const double f = (deaths - 1) * *method * 0.5;
      for (int i = 0; i < p; i++) a2[i] = (a[i] - f * a2[i]) / (denom - f * e_denom);
      const double h = deaths / denom;
      // Rows tied at this time still hold 0 and are assigned, whereas later rows already carry
      // terms from later event times and have to be adjusted. With scores 1, an event at time 1
      // with x = 0 and a censored row at time 2 with x = 2, the mean is 1 and h is 1/2, giving 0.5
      // and -0.5.
      for (long m = k; m < send; m++) {
        for (int i = 0; i < p; i++) {
          if (time[m] == time[k])
            x[i][m] = (status[m] - h * score[m]) * a2[i];
          else
            x[i][m] -= a2[i] * score[m] * h;
        }
      }
      deaths = e_denom = 0;
      for (int i = 0; i < p; i++) a2[i] = 0;
    }
  }
}

// Follows the two scans per event time of S_agscore, but takes no case weights and compares every
// row with a single mean. It adds into resid without clearing it, so whatever resid holds on entry
// stays in the result.
void S_agres12(s_int *nused, s_int *nvar, double *y, double *covar, s_int *strata,
               double *score, s_int *method, double *resid, double *work) {
  const survival::ArgCheck check("S_agres12");
  const double nn = check.size(nused, "nused"), pp = check.size(nvar, "nvar");
  check(y, 3 * nn, "y");
  check(covar, nn * pp, "covar");
  check(strata, nn, "strata");
  check(score, nn, "score");
  check(method, 1, "method");
  check(resid, nn * pp, "resid");
  check(work, 3 * pp, "work");
  const long n = *nused;
  const int p = static_cast<int>(*nvar);
  const double *start = y, *stop = y + n, *event = y + 2 * n;
  auto xv = columns(covar, p, n), rv = columns(resid, p, n);
  double **x = xv.data(), **res = rv.data();
  double *a = work, *a2 = a + p, *mean = a2 + p;
  for (long k0 = 0; k0 < n;) {
    if (event[k0] != 1) {
      k0++;
      continue;
    }
    const double t = stop[k0];
    const long send = stratum_end(k0, n, strata);
    double denom = 0, deaths = 0, e_denom = 0;
    for (int i = 0; i < p; i++) a[i] = a2[i] = 0;
    for (long k = k0; k < send; k++) {
      if (!(start[k] < t)) continue;
      denom += score[k];
      for (int i = 0; i < p; i++) a[i] += score[k] * x[i][k];
      if (stop[k] == t && event[k] == 1) {
        deaths += 1;
        e_denom += score[k];
        for (int i = 0; i < p; i++) a2[i] += score[k] * x[i][k];
      }
    }
    const double f = (deaths - 1) * *method * 0.5;
    for (int i = 0; i < p; i++) mean[i] = (a[i] - f * a2[i]) / (denom - f * e_denom);
    for (long k = k0; k < send; k++) {
      if (!(start[k] < t)) continue;
      const bool ev = stop[k] == t && event[k] == 1;
      for (int i = 0; i < p; i++) {
        const double diff = x[i][k] - mean[i];
        // Every row at risk, tied events included, is charged the full hazard deaths / denom.
        // There is no 1 - f reduction for the events here.
        res[i][k] -= diff * score[k] * deaths / denom;
        if (ev) res[i][k] += diff;
      }
    }
    k0 = group_end(k0, n, stop, strata);
  }
}

// Averages the risk-set mean over the tied events of each event time and subtracts it from the
// covariates of those events. Rows without an event keep their covariates, so the caller has to
// pick out the event rows. Case weights play no part.
void S_coxscho(s_int *nused, s_int *nvar, double *y, double *covar, double *score,
               s_int *strata, s_int *method, double *work) {
  const survival::ArgCheck check("S_coxscho");
  const double nn = check.size(nused, "nused"), pp = check.size(nvar, "nvar");
  check(y, 3 * nn, "y");
  check(covar, nn * pp, "covar");
  check(score, nn, "score");
  check(strata, nn, "strata");
  check(method, 1, "method");
  check(work, 3 * pp, "work");
  const long n = *nused;
  const int p = static_cast<int>(*nvar);
  const double *start = y, *stop = y + n, *event = y + 2 * n;
  auto xv = columns(covar, p, n);
  double **x = xv.data();
  double *a = work, *a2 = a + p, *mean = a2 + p;
  for (long k0 = 0; k0 < n;) {
    if (event[k0] == 0) {
      k0++;
      continue;
    }
    const double t = stop[k0];
    const long send = stratum_end(k0, n, strata);
    double denom = 0, deaths = 0, e_denom = 0;
    for (int i = 0; i < p; i++) a[i] = a2[i] = mean[i] = 0;
    for (long k = k0; k < send; k++) {
      if (!(start[k] < t)) continue;
      denom += score[k];
      for (int i = 0; i < p; i++) a[i] += score[k] * x[i][k];
      if (stop[k] == t && event[k] == 1) {
        deaths += 1;
        e_denom += score[k] * event[k];
        for (int i = 0; i < p; i++) a2[i] += score[k] * x[i][k];
      }
    }
    // Dividing by deaths inside the loop makes mean an average over the d steps. For tied events
    // with x = 0 and 3 and a third row with x = 6, all with score 1, the Efron steps give 9/3 = 3
    // and (9 - 1.5)/(3 - 1) = 3.75, so mean is 3.375. With method 0 both steps give 3.
    for (int e = 0; e < deaths; e++) {
      const double f = e * *method / deaths;
      for (int i = 0; i < p; i++) mean[i] += (a[i] - f * a2[i]) / ((denom - f * e_denom) * deaths);
    }
    // Overwriting covar in place does not disturb later risk sets, because their scans start at or
    // after gend.
    const long gend = group_end(k0, n, stop, strata);
    for (long k = k0; k < gend; k++)
      if (event[k] == 1)
        for (int i = 0; i < p; i++) x[i][k] -= mean[i];
    k0 = gend;
  }
}

// Returns its results in place: the sums go to the top rows of x, dim[0] becomes the number of
// groups, and the group values of the summed rows are replaced by a marker. The columns of x stay
// n apart with the old n, so the caller must not index the result with the new dim[0]. Cells below
// the sums keep their old contents.
void S_rowsum(s_int *dim, double *na_x, double *x, double *group) {
  const survival::ArgCheck check("S_rowsum");
  check(dim, 2, "dim");
  // Tested before the size of x is computed, since two negative dimensions would multiply to a
  // plausible positive size.
  if (dim[0] < 0 || dim[1] < 0)
    S_error("S_rowsum: the dimensions %ld by %ld are not counts", (long)dim[0], (long)dim[1]);
  check(na_x, 1, "na_x");
  check(x, static_cast<double>(dim[0]) * dim[1], "x");
  check(group, static_cast<double>(dim[0]), "group");
  const long n = dim[0], ncol = dim[1];
  // Rows already summed get a group value below every real one.
  double smallest = 0;
  for (long k = 0; k < n; k++)
    if (group[k] < smallest) smallest = group[k];
  // A smallest value of -3 gives -7. Without negative groups the marker is -1.
  const double marker = smallest < 0 ? 2 * smallest - 1 : -1;
  // Groups in the order of their first row (a NaN group belongs to none);
  // each group's rows are summed in row order.
  std::unordered_map<double, long> slot;
  std::vector<long> of(n > 0 ? n : 1, -1);
  long g = 0;
  // Numbers are handed out as new keys appear, so the result does not depend on the iteration
  // order of the map. Rows with a NaN group keep -1 in of, stay out of the sums and keep their
  // group value.
  for (long k = 0; k < n; k++) {
    if (std::isnan(group[k])) continue;
    const double key = group[k] + 0.0;  // -0 and 0 are one group
    auto it = slot.find(key);
    if (it == slot.end()) it = slot.emplace(key, g++).first;
    of[k] = it->second;
  }
  std::vector<double> sum(g * ncol, 0.0);
  std::vector<char> na(g * ncol, 0);
  for (long l = 0; l < ncol; l++)
    for (long k = 0; k < n; k++) {
      if (of[k] < 0) continue;
      const double v = x[l * n + k];
      // One missing cell makes that group's sum missing in this column only. If na_x is itself
      // NaN, nothing compares equal to it, and NaN cells pass through the addition instead.
      if (v == *na_x)
        na[l * g + of[k]] = 1;
      else
        sum[l * g + of[k]] += v;
    }
  // Written only after all cells have been read, because the output rows lie on top of input rows.
  for (long l = 0; l < ncol; l++)
    for (long q = 0; q < g; q++) x[l * n + q] = na[l * g + q] ? *na_x : sum[l * g + q];
  for (long k = 0; k < n; k++)
    if (of[k] >= 0) group[k] = marker;
  dim[0] = g;
}
