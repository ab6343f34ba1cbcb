// Nonparametric survival curves and the choice of curve points at requested
// times.  Rows come grouped by stratum (1 marks a stratum's last row) and in
// ascending time within each.
#include <cmath>

#include "stats/survival/argcheck.h"
#include "stats/survival/survival.h"

#include "core/evaluator/errors.h"
#include "core/interface/arg_lengths.h"

// Turns sorted survival rows into step curves and finds the curve rows that apply at requested
// times. The curve routines S_survfit2 and S_survfit3 read strata as end-of-stratum marks, restart
// their running sums at each stratum, and overwrite strata with positions the caller reads back.
// The lookups S_survindex2 and S_survindex3 instead read strata as labels, where a change of value
// starts a new stratum. S_survfit4 stands apart and averages hazard terms over tied deaths. All
// results return through the argument vectors, several of which are also inputs, so a caller that
// still needs the old contents must keep a copy.
void S_survfit2(s_int *n_, double *y, double *, double *weights, s_int *strata, s_int *method,
                s_int *error, double *mark, double *surv, double *varhaz, double *risksum,
                s_int *npoints) {
  const survival::ArgCheck check("S_survfit2");
  const double nn = check.size(n_, "n");
  check(y, 2 * nn, "y");
  check(weights, nn, "weights");
  check(strata, nn, "strata");
  check(method, 1, "method");
  check(error, 1, "error");
  check(mark, nn, "mark");
  check(surv, nn, "surv");
  check(varhaz, nn, "varhaz");
  check(risksum, nn, "risksum");
  check(npoints, 1, "npoints");
  survival::check_weights("S_survfit2", weights, *n_);
  const long n = *n_;
  // The second column of y holds the status. Only the time column is compacted later, so status
  // keeps its input rows.
  double *time = y, *status = y + n;
  if (n <= 0) {
    *method = 0;
    *npoints = 0;
    return;
  }
  // The last row must close a stratum even if the caller left it unmarked, since the final pass
  // records a stratum's end only at a mark.
  strata[n - 1] = 1;
  // Mark the first row of each point with 1, the others with -1.
  mark[0] = 1;
  // The stratum test keeps two strata apart when one ends at the time the next begins. Times 1, 2,
  // 2, 3 in one stratum give marks 1, 1, -1, 1.
  for (long i = 0; i + 1 < n; i++) mark[i + 1] = (time[i] != time[i + 1] || strata[i] != 0) ? 1 : -1;
  // Weighted events and number at risk, stored on each point's first row.
  double risk = 0, events = 0;
  // Running backwards makes the number at risk a plain running sum, because the rows at risk at a
  // time are those from there to the end of the stratum. With unit weights and status 1, 1, 0, 1,
  // the times 1, 2, 2, 3 give events 1, 1, 1 and risk sums 4, 3, 1.
  for (long i = n - 1; i >= 0; i--) {
    if (strata[i] == 1) risk = 0;
    risk += weights[i];
    events += status[i] * weights[i];
    if (mark[i] == 1) {
      // From here mark holds weighted events instead of a flag. A point with only censored rows
      // gets 0, which still differs from the -1 of rows to be dropped.
      mark[i] = events;
      risksum[i] = risk;
      events = 0;
    }
  }
  double km = 1, var = 0, cumhaz = 0;
  long out = 0, s = 0;
  const bool greenwood = *error == 1;
  for (long i = 0; i < n; i++) {
    if (mark[i] > 0) {
      double d = mark[i], r = risksum[i];
      switch (*method) {
        case 1:
          // With 4 and then 3 at risk and one event each time, the curve goes to 3/4 and then to
          // 3/4 * 2/3 = 1/2.
          km *= (r - d) / r;
          var += greenwood ? d / ((r - d) * r) : d / (r * r);
          break;
        case 2:
          cumhaz += d / r;
          km = std::exp(-cumhaz);
          var += greenwood ? d / ((r - d) * r) : d / (r * r);
          break;
        case 3:
          // Tied events are taken one after another, each leaving one fewer at risk. Two events
          // among 5 add 1/5 + 1/4 = 0.45 to the hazard, where method 2 adds 2/5 = 0.4.
          for (long e = 0; e < d; e++) {
            double rr = r - e;
            cumhaz += 1 / rr;
            var += greenwood ? 1 / ((rr - 1) * rr) : 1 / (rr * rr);
          }
          km = std::exp(-cumhaz);
          break;
        default:
          break;
      }
    }
    // Points without events are kept too and repeat the current curve value. The outputs are
    // compacted in place, which works because out never passes i, so no unread row is overwritten.
    if (mark[i] >= 0) {
      time[out] = time[i];
      mark[out] = mark[i];
      risksum[out] = risksum[i];
      surv[out] = km;
      varhaz[out] = var;
      out++;
    }
    if (strata[i] == 1) {
      // Stores the running total of points, so a stratum's points lie between the previous entry
      // and this one. s never passes i, so the marks still to be read stay intact.
      strata[s++] = out;
      km = 1;
      var = 0;
      cumhaz = 0;
    }
  }
  *method = s;
  *npoints = out;
}

void S_survfit3(s_int *n_, double *y, double *weights, s_int *strata, s_int *method,
                s_int *error, s_int *nstrat, double *ntime, double *times, double *nevent,
                double *surv, double *varhaz, double *nrisk, double *nenter, double *ncensor) {
  const survival::ArgCheck check("S_survfit3");
  const double nn = check.size(n_, "n"), ns = check.size(nstrat, "nstrat");
  check(y, 3 * nn, "y");
  check(weights, nn, "weights");
  check(strata, nn, "strata");
  check(method, 1, "method");
  check(error, 1, "error");
  check(ntime, ns, "ntime");
  double npts = 0;
  for (long j = 0; j < *nstrat; j++) {
    // Written as a negated test so that a NaN count is refused as well.
    if (!(ntime[j] >= 0)) S_error("S_survfit3: ntime %ld is %g, not a count", j + 1, ntime[j]);
    // Truncates just as the main loop does, so the lengths checked below match the number of rows
    // written.
    npts += static_cast<long>(ntime[j]);
  }
  check(times, npts, "times");
  check(nevent, npts, "nevent");
  check(surv, npts, "surv");
  check(varhaz, npts, "varhaz");
  check(nrisk, npts, "nrisk");
  check(nenter, npts, "nenter");
  check(ncensor, npts, "ncensor");
  survival::check_weights("S_survfit3", weights, *n_);
  const long n = *n_;
  if (n <= 0) return;
  const double *start = y, *stop = y + n, *event = y + 2 * n;
  strata[n - 1] = 1;
  const bool greenwood = *error == 1;
  long o = 0, tpos = 0, row = 0, last_row = -1;
  for (long j = 0; j < *nstrat && row < n; j++) {
    // The rows of this stratum: [row, end).
    long end = row;
    while (end < n && strata[end] != 1) end++;
    end = end < n ? end + 1 : n;
    double km = 1, var = 0, cumhaz = 0;
    long pos = row;
    const long npt = static_cast<long>(ntime[j]);
    for (long q = 0; q < npt; q++, o++) {
      const double t = times[tpos++];
      double risk = 0, enter = 0, censor = 0, deaths = 0, nev = 0;
      // Rows before pos stopped at or before an earlier requested time and can no longer count.
      // This relies on both the stop times and the requested times ascending within the stratum.
      for (long k = pos; k < end; k++) {
        // A row is at risk on (start, stop], so one that enters exactly at t counts in enter but
        // not yet in risk.
        if (start[k] < t && t <= stop[k]) risk += weights[k];
        if (start[k] == t) enter += 1;
        if (stop[k] == t) {
          if (event[k] != 0) {
            // deaths counts rows while nev sums their weights; method 3 needs both to get the mean
            // weight of a death.
            deaths += 1;
            nev += event[k] * weights[k];
          } else {
            censor += 1;
          }
        }
      }
      while (pos < end && stop[pos] <= t) pos++;
      if (nev > 0) {
        // Both candidates start from the variance so far and serve methods 1 and 2. Method 3
        // builds its variance term by term instead.
        double aalen = var + nev / (risk * risk);
        double green = var + nev / ((risk - nev) * risk);
        switch (*method) {
          case 1:
            km *= (risk - nev) / risk;
            var = greenwood ? green : aalen;
            break;
          case 2:
            cumhaz += nev / risk;
            km = std::exp(-cumhaz);
            var = greenwood ? green : aalen;
            break;
          case 3:
            for (long e = 0; e < nev; e++) {
              double g = risk - (nev / deaths) * e;
              var += greenwood ? 1 / ((risk - (nev / deaths) * (e + 1)) * g) : 1 / (g * g);
              cumhaz += 1 / g;
            }
            km = std::exp(-cumhaz);
            break;
          default:
            break;
        }
        nevent[o] = nev;
        nrisk[o] = risk;
        surv[o] = km;
        varhaz[o] = var;
      } else {
        nevent[o] = 0;
        // The first requested time of a stratum reports 0 at risk when it has no event; later
        // times without events report the real sum.
        nrisk[o] = q == 0 ? 0 : risk;
        surv[o] = km;
        varhaz[o] = var;
      }
      nenter[o] = enter;
      ncensor[o] = censor;
    }
    last_row = end - 1;
    // Replaces the marks with the zero-based last row of each stratum. j is never beyond last_row,
    // so only marks already read are lost.
    strata[j] = last_row;
    row = end;
  }
}

void S_survfit4(s_int *n, s_int *ndeath, double *x1, double *x2) {
  const survival::ArgCheck check("S_survfit4");
  const double nn = check.size(n, "n");
  check(ndeath, nn, "ndeath");
  check(x1, nn, "x1");
  check(x2, nn, "x2");
  for (long i = 0; i < *n; i++) {
    const double d = static_cast<double>(ndeath[i]);
    // Without deaths both results are 1, whatever the inputs were.
    if (d == 0) {
      x1[i] = 1;
      x2[i] = 1;
    } else if (d == 1) {
      x1[i] = 1 / x1[i];
      // Uses the reciprocal just stored in x1, so the two assignments cannot be swapped.
      x2[i] = x1[i] * x1[i];
    } else {
      double s1 = 1 / x1[i], s2 = s1 * s1;
      // The j-th tied death sees the risk sum x1 reduced by j/d of the deaths' weight x2. With x1
      // = 5, x2 = 2 and d = 2 the terms are 1/5 and 1/4, giving means 0.225 and 0.05125. Both
      // inputs are read on each pass, so they are overwritten only after the loop.
      for (long j = 1; j < d; j++) {
        double e = 1 / (x1[i] - j * x2[i] / d);
        s1 += e;
        s2 += e * e;
      }
      x1[i] = s1 / d;
      x2[i] = s2 / d;
    }
  }
}

void S_survindex2(s_int *n, double *stime, s_int *strata, s_int *ntime_, double *time,
                  s_int *nstrat, s_int *indx, s_int *indx2) {
  const survival::ArgCheck check("S_survindex2");
  const double nn = check.size(n, "n"), nt = check.size(ntime_, "ntime");
  const double ns = check.size(nstrat, "nstrat");
  check(stime, nn, "stime");
  check(strata, nn, "strata");
  check(time, nt, "time");
  check(indx, ns * nt, "indx");
  check(indx2, ns * nt, "indx2");
  const long ntime = *ntime_, room = *nstrat * ntime;
  // Requested times after a stratum's last point are never reached below and keep this -1.
  for (long k = 0; k < room; k++) indx[k] = -1;
  if (*n <= 0) return;
  s_int current = strata[0];
  long b = 0, i = 0;
  double c = -1;
  for (long j = 0; j < *n; j++) {
    if (strata[j] != current) {
      current = strata[j];
      // Skips the slots of times the finished stratum never reached, so each stratum's block of
      // ntime slots starts at its own offset.
      b += ntime - i;
      i = 0;
      c = -1;
    }
    // More stratum labels than nstrat: nothing is written past the outputs.
    while (i < ntime && time[i] <= stime[j]) {
      if (c < time[i] && b < room) {
        // Together with the loop condition this means an exact match. For points 5, 8 and times 3,
        // 5, 6, 8, 9, indx becomes 1, 1, 1, 2, -1 in one-based rows, and indx2 is set to 1 for
        // time 3 and to 2 for times 5 and 8.
        if (stime[j] <= time[i]) {
          indx[b] = j + 1;
          indx2[b] = 2;
        } else if (c <= 0) {
          indx[b] = j + 1;
          indx2[b] = 1;
        } else {
          // The time falls between two points, so the earlier one applies: zero-based row j - 1 is
          // j when counted from one. indx2 is left as the caller set it.
          indx[b] = j;
        }
        b++;
      }
      i++;
    }
    c = stime[j];
  }
}

void S_survindex3(s_int *n_, double *stime, s_int *strata, s_int *ntime_, double *time,
                  double *, double *nrisk, s_int *cnt1, s_int *cnt2, s_int *cnt3, double *val1,
                  double *val2, double *val3, double *val4, double *onrisk, s_int *ocnt1,
                  s_int *ocnt2, s_int *ocnt3, double *oval1, double *oval2, double *oval3,
                  double *oval4, double *start_time, s_int *extend, s_int *scount,
                  double *newtime) {
  const survival::ArgCheck check("S_survindex3");
  const double nn = check.size(n_, "n"), ntt = check.size(ntime_, "ntime");
  check(stime, nn, "stime");
  check(strata, nn, "strata");
  check(time, ntt, "time");
  check(nrisk, nn, "nrisk");
  check(cnt1, nn, "cnt1");
  check(cnt2, nn, "cnt2");
  check(cnt3, nn, "cnt3");
  check(val1, nn, "val1");
  check(val2, nn, "val2");
  check(val3, nn, "val3");
  check(val4, nn, "val4");
  check(start_time, 1, "start_time");
  check(extend, 1, "extend");
  check(scount, 1, "scount");
  // The number of output rows depends on the data: each row is checked
  // against the room the output vectors give before it is written.
  long rows = -1;
  for (const void *p : {(const void *)onrisk, (const void *)ocnt1, (const void *)ocnt2,
                        (const void *)ocnt3, (const void *)oval1, (const void *)oval2,
                        (const void *)oval3, (const void *)oval4}) {
    long have = S_arg_length(p);
    // The shortest output vector sets the limit; a negative length sets none.
    if (have >= 0 && (rows < 0 || have < rows)) rows = have;
  }
  const long times_room = S_arg_length(newtime), strata_room = S_arg_length(scount);
  auto room_for = [&](long o, long nt_used, long s) {
    if (rows >= 0 && o >= rows)
      S_error("S_survindex3: the output vectors have room for only %ld rows", rows);
    if (times_room >= 0 && nt_used >= times_room)
      S_error("S_survindex3: argument newtime has room for only %ld times", times_room);
    if (strata_room >= 0 && s >= strata_room)
      S_error("S_survindex3: argument scount has room for only %ld strata", strata_room);
  };
  const long n = *n_, ntime = *ntime_;
  if (n <= 0) {
    scount[0] = 0;
    return;
  }
  // While prev equals first, no point of the stratum has been passed yet. Subtracting 1 puts this
  // marker before the first point.
  double prev = stime[0] - 1, first = prev;
  s_int c1 = 0, c2 = 0, c3 = 0, current = strata[0];
  long o = 0, k = 0, s = 0, ri = 0, nt = 0;
  auto initial_row = [&](long row) {
    onrisk[row] = 0;
    ocnt1[row] = ocnt2[row] = ocnt3[row] = 0;
    oval1[row] = 1;
    oval2[row] = 0;
    oval3[row] = 1;
    oval4[row] = 1;
  };
  auto point_values = [&](long row, long j) {
    oval1[row] = val1[j];
    oval2[row] = val2[j];
    oval3[row] = val3[j];
    oval4[row] = val4[j];
  };
  for (long j = 0; j < n; j++) {
    if (strata[j] != current) {
      current = strata[j];
      prev = first = stime[j] - 1;
      room_for(0, 0, s + 1);
      scount[s++] = k;
      c1 = c2 = c3 = 0;
      k = 0;
      ri = 0;
    }
    // Skipped rows add nothing to the counts and leave prev alone, so the first row kept acts as
    // the start of the curve.
    if (stime[j] < *start_time) continue;
    c1 += cnt1[j];
    c2 += cnt2[j];
    c3 += cnt3[j];
    for (; ri < ntime && time[ri] <= stime[j]; ri++, o++) {
      const double t = time[ri];
      room_for(o, nt, s);
      newtime[nt++] = t;
      k++;
      if (t <= prev) {
        // Only reached before any point of the stratum has been passed:
        // every such time gets the curve's starting row.
        initial_row(o);
      } else if (t == stime[j]) {
        onrisk[o] = nrisk[j];
        ocnt1[o] = c1;
        ocnt2[o] = c2;
        ocnt3[o] = c3;
        point_values(o, j);
      } else if (prev == first) {
        initial_row(o);
        // Between the start and the first point the curve still has its starting values, but the
        // number at risk is already that of the coming point.
        onrisk[o] = nrisk[j];
      } else {
        // Between two points, those at risk are the ones facing the next point, while counts and
        // curve values stay at the previous one. With points 5 and 8 and cnt1 of 1 and 2, time 6
        // gets a count of 3 - 2 = 1 and the values of point 5.
        onrisk[o] = nrisk[j];
        ocnt1[o] = c1 - cnt1[j];
        ocnt2[o] = c2 - cnt2[j];
        ocnt3[o] = c3 - cnt3[j];
        point_values(o, j - 1);
      }
    }
    const bool last = j == n - 1 || strata[j + 1] != strata[j];
    if (last && *extend == 1) {
      // Times past the stratum's last point carry its totals and curve values forward with nobody
      // at risk.
      for (; ri < ntime; ri++, o++) {
        room_for(o, 0, s);
        onrisk[o] = 0;
        ocnt1[o] = c1;
        ocnt2[o] = c2;
        ocnt3[o] = c3;
        point_values(o, j);
      }
    }
    prev = stime[j];
  }
  // The loop stores a stratum's count only when the label changes, so the last one is stored here.
  scount[s] = k;
}
