/*
 * series.cpp — combining time series on a common time axis: intersection
 * and union of the time points of several series (irregular with a
 * tolerance, regular from start/step/frequency triples, integer stamps
 * matched exactly), the regularity test, the times of a regular series, the
 * index range of a window, and lagged copies of matrix columns.
 *
 * Every merge walks the series in step, one current position per series.
 * Results are gathered in work storage before they overwrite the inputs.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/builtins/encode.h"
#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "stats/timeseries/series.h"
#include "stats/timeseries/ts_args.h"

namespace {

// STEP and FREQ of n times from their differences (0, 0 when not regular).
void regularity(const double *d, long n, double tol, double *step, double *freq) {
  *step = *freq = 0;
  // With fewer than two times there is no difference to judge, so both results stay 0. d[0] is
  // never read: the n - 1 differences stand in d[1] to d[n - 1].
  if (n <= 1) return;
  double m = 0;
  for (long i = 1; i < n; i++) m += d[i];
  m /= static_cast<double>(n - 1);
  // Each difference is held against the mean, not against its neighbour, so a slow drift in the
  // spacing also counts as irregular. The return leaves both zeros in place.
  for (long i = 1; i < n; i++)
    if (std::fabs(d[i] - m) > tol) return;
  const double r = std::floor(m + 0.5);
  // A mean close to a whole number is rounded to it: 1.9999 with tol 0.001 gives step 2 and freq
  // 0.5. The comparison is strict, so tol 0 rounds nothing and the plain mean and its inverse come
  // out.
  if (r >= 1 && std::fabs(m - r) < tol) {
    *step = r;
    *freq = 1 / r;
    return;
  }
  *step = m;
  // Otherwise the frequency is tried for a whole number, and tol now applies to 1 / m. A mean of
  // 0.08333 gives 12.0005, so with tol 0.001 freq becomes 12 and step is reset to 1 / 12.
  const double q = std::floor(1 / m + 0.5);
  if (q >= 1 && std::fabs(1 / m - q) < tol) {
    *freq = q;
    *step = 1 / q;
  } else {
    *freq = 1 / m;
  }
}

// The differences go to a separate vector because t is an output of the callers and must survive.
// For n = 0 the vector still has one element and both results are 0.
void regular_times(const double *t, long n, double tol, double *step, double *freq) {
  std::vector<double> d(n > 0 ? n : 1);
  for (long i = 1; i < n; i++) d[i] = t[i] - t[i - 1];
  regularity(d.data(), n, tol, step, freq);
}

bool whole(double x) { return std::floor(x) == x; }

// Times of a regular series; calendar stepping with whole frequency K.
void gen_times(const double *tpar, long n, bool calendar, double *out) {
  const double start = tpar[0], step = tpar[1];
  if (calendar) {
    // tpar[1] is not used in this branch: the spacing comes from the frequency alone, so the
    // caller must choose it only where the two agree.
    const long K = static_cast<long>(tpar[2]);
    double base = start;
    long pos = 0;
    for (long i = 0; i < n; i++) {
      // Each time is a fraction added to a base that grows by whole units, so rounding does not
      // build up. Start 1980.25 with K = 4 gives 1980.25, 1980.5, 1980.75, 1981, then 1981.25 from
      // the raised base.
      out[i] = base + static_cast<double>(pos) / static_cast<double>(K);
      if (++pos == K) {
        pos = 0;
        base += 1;
      }
    }
  } else {
    double t = start;
    for (long i = 0; i < n; i++) {
      out[i] = t;
      // Repeated addition lets rounding errors grow along the series, which the tolerance of the
      // merges has to absorb.
      t += step;
    }
  }
}

// k is the 1-based number of the series, as the message shows it.
[[noreturn]] void empty_series(long k) {
  Recover(enci1("Time series %ld has no values: nothing to intersect", k, S_evaluator), nullptr,
          S_evaluator);
}

// Intersection with tolerance over concatenated times; index gets global
// 0-based positions, column by column; returns the number of points.
long intersect(long nser, const long *ends, const double *t, double tol, std::vector<long> &index,
               std::vector<double> &mid) {
  // Positions are global, so series k runs from ends[k - 1] up to but not including ends[k]. Every
  // series must hold a value, since the loop reads t[pos[k]] before it tests any end; the callers
  // reject empty series first.
  std::vector<long> pos(nser);
  for (long k = 0; k < nser; k++) pos[k] = k == 0 ? 0 : ends[k - 1];
  long np = 0;
  for (;;) {
    // The latest of the current times is the earliest place where all series can still meet, so
    // the others are brought up to it.
    long kc = 0;
    for (long k = 1; k < nser; k++)
      if (t[pos[k]] > t[pos[kc]]) kc = k;
    const double c = t[pos[kc]];
    for (long k = 0; k < nser; k++) {
      if (k == kc) continue;
      // Bands of half-width tol around two times touch when the times are at most 2 * tol apart;
      // anything earlier cannot match c or a later value. Once a series runs out, no common point
      // can follow.
      while (t[pos[k]] < c - 2 * tol)
        if (++pos[k] >= ends[k]) return np;
    }
    // lower and upper close in on the part shared by all bands. Times 1.0 and 1.1 with tol 0.1
    // share 1.0 to 1.1, so the point is reported at 1.05.
    double lower = c - tol, upper = c + tol;
    bool match = true;
    for (long k = 0; k < nser && match; k++) {
      if (k == kc) continue;
      const double v = t[pos[k]];
      if (v - tol > upper) match = false;
      else {
        lower = std::max(lower, v - tol);
        upper = std::min(upper, v + tol);
      }
    }
    // A series may have jumped beyond the band: currents 1 and 3 with tol 0.1 can become 5 and 3.
    // The lowest one, 3, can no longer meet the value ahead of it, so only that series moves on.
    if (!match) {
      // cannot happen for finite times; step the lowest series to stay finite
      long kl = 0;
      for (long k = 1; k < nser; k++)
        if (t[pos[k]] < t[pos[kl]]) kl = k;
      if (++pos[kl] >= ends[kl]) return np;
      continue;
    }
    // One position per series is appended for each point, which makes index a matrix with nser
    // rows and a column per point.
    for (long k = 0; k < nser; k++) index.push_back(pos[k]);
    mid.push_back((lower + upper) / 2);
    np++;
    bool done = false;
    // A matched value is used once, so all series advance before the end test takes effect.
    for (long k = 0; k < nser; k++)
      if (++pos[k] >= ends[k]) done = true;
    if (done) return np;
  }
}

// Union with tolerance; index[i] = 1-based point of value i (values not
// taken keep what was there); returns the number of points.
long unite(long nser, const long *ends, const double *t, double tol, s_int *index,
           std::vector<double> &mid) {
  std::vector<long> pos(nser);
  for (long k = 0; k < nser; k++) pos[k] = k == 0 ? 0 : ends[k - 1];
  // A NaN ends its series here: the values behind it are not merged and their index entries stay
  // untouched.
  auto live = [&](long k) { return pos[k] < ends[k] && !std::isnan(t[pos[k]]); };
  long np = 0;
  for (;;) {
    long kb = -1;
    for (long k = 0; k < nser; k++)
      if (live(k) && (kb < 0 || t[pos[k]] < t[pos[kb]])) kb = k;
    if (kb < 0) return np;
    const double b = t[pos[kb]];
    // b is the smallest current time, so the shared band can only end at b + tol; just its lower
    // edge has to be tracked.
    double lower = b - tol;
    np++;
    // Each series gives at most one value to a point. Two close times within one series therefore
    // become two points, even when they lie inside the tolerance.
    for (long k = 0; k < nser; k++)
      if (live(k) && t[pos[k]] <= b + 2 * tol) {
        lower = std::max(lower, t[pos[k]] - tol);
        index[pos[k]] = np;
        pos[k]++;
      }
    mid.push_back((lower + b + tol) / 2);
  }
}

// The concatenated series of an intersection: at least one, every length
// recorded; returns the total length and the shortest.
double lens_total(const char *r, const s_int *nser, const s_int *lens, double *shortest) {
  const long ns = ts_args::count(r, nser, "NSER");
  if (ns < 1) ts_args::bad(r, "the number of series", ns, "must be at least 1");
  ts_args::need(r, lens, ns, "LENS");
  // Totals are kept as double so that large lengths cannot overflow an integer before the storage
  // is checked. An intersection has at most as many points as the shortest series, which bounds
  // the room needed for index.
  double total = 0;
  *shortest = 0;
  for (long k = 0; k < ns; k++) {
    if (lens[k] <= 0) empty_series(k + 1);
    total += static_cast<double>(lens[k]);
    *shortest = k == 0 ? lens[k] : std::min<double>(*shortest, lens[k]);
  }
  return total;
}

// The cumulative end positions of a union: they must not decrease; returns
// the last one (the total length).
double ends_total(const char *r, const s_int *nser, const s_int *ends) {
  const long ns = ts_args::count(r, nser, "NSER");
  if (ns < 0) ts_args::bad(r, "the number of series", ns, "must not be negative");
  ts_args::need(r, ends, ns, "ENDS");
  // Equal neighbouring ends are allowed and mean an empty series, which a union simply passes
  // over.
  for (long k = 0; k < ns; k++)
    if (ends[k] < (k ? ends[k - 1] : 0))
      ts_args::bad(r, "an end position in ENDS", ends[k], "must not be below the one before it (or 0)");
  return ns > 0 ? static_cast<double>(ends[ns - 1]) : 0;
}

}  // namespace

void S_is_rts(s_int *n, double *times, double *step, double *freq, double *tol) {
  ts_args::need("S_is_rts", times, ts_args::count("S_is_rts", n, "N"), "TIMES");
  // Differences are taken in place from the back, because each one needs the time before it still
  // unchanged. times[0] keeps its value, and regularity does not read it.
  for (long i = *n - 1; i >= 1; i--) times[i] -= times[i - 1];
  regularity(times, *n, *tol, step, freq);
}

void S_time_rts(s_int *n, double *tpar, double *times) {
  ts_args::need("S_time_rts", tpar, 3, "TPAR");
  ts_args::need("S_time_rts", times, ts_args::count("S_time_rts", n, "N"), "TIMES");
  // Calendar stepping is used for a fractional step with a whole frequency, such as 1/12 and 12; a
  // step of 2 with frequency 0.5 is added up instead.
  gen_times(tpar, *n, !whole(tpar[1]) && whole(tpar[2]), times);
}

void S_window_rts(s_int *n_, double *from, double *to, double *tpar, double *tol) {
  ts_args::count("S_window_rts", n_, "N");
  ts_args::need("S_window_rts", tpar, 3, "TPAR");
  const long n = *n_;
  if (n < 1) {
    // A first index of 0 tells the caller that the window holds nothing; the other two entries
    // keep their input values. The same mark is set when from lies after the last time.
    tpar[1] = 0;
    return;
  }
  std::vector<double> t(n);
  gen_times(tpar, n, !whole(tpar[1]) && whole(tpar[2]), t.data());
  long i = 0;
  while (i < n && t[i] < *from - *tol) i++;
  if (i >= n) {
    tpar[1] = 0;
    return;
  }
  // The triple changes its meaning on output: start time, first index, last index, both 1-based.
  // For times 1 to 5, from 2 and to 4, it becomes 2, 2, 4. The second scan goes on from the first
  // index, so the last is never below it.
  tpar[0] = t[i];
  tpar[1] = static_cast<double>(i + 1);
  while (i < n && t[i] < *to - *tol) i++;
  tpar[2] = static_cast<double>(i + 1 < n ? i + 1 : n);
}

void S_ts_intersect(s_int *nser, s_int *lens, s_int *index, double *times, double *step,
                    double *freq, double *tol) {
  {
    static const char r[] = "S_ts_intersect";
    double shortest;
    ts_args::need(r, times, lens_total(r, nser, lens, &shortest), "TIMES");
    ts_args::need(r, index, shortest * *nser, "INDEX");
  }
  // *nser is overwritten with the number of points further down, so the series count is saved
  // first.
  const long ns = *nser;
  for (long k = 0; k < ns; k++)
    if (lens[k] <= 0) empty_series(k + 1);
  // lens is turned into cumulative ends in place, as intersect expects, and stays so for the
  // caller.
  for (long k = 1; k < ns; k++) lens[k] += lens[k - 1];
  std::vector<long> idx;
  std::vector<double> mid;
  const long np = intersect(ns, lens, times, *tol, idx, mid);
  *nser = np;
  // Without common points times, step and freq are left as they came in.
  if (np == 0) return;
  // Global positions become 1-based positions within each series. With lengths 3 and 4, global
  // position 5 in the second series becomes 5 - 3 + 1 = 3.
  for (long p = 0; p < np; p++)
    for (long k = 0; k < ns; k++) index[k + p * ns] = idx[k + p * ns] - (k == 0 ? 0 : lens[k - 1]) + 1;
  for (long p = 0; p < np; p++) times[p] = mid[p];
  regular_times(times, np, *tol, step, freq);
}

void S_ts_union(s_int *nser, s_int *ends, s_int *index, double *times, double *step, double *freq,
                double *tol) {
  {
    static const char r[] = "S_ts_union";
    const double total = ends_total(r, nser, ends);
    ts_args::need(r, times, total, "TIMES");
    ts_args::need(r, index, total, "INDEX");
  }
  std::vector<double> mid;
  const long np = unite(*nser, ends, times, *tol, index, mid);
  *nser = np;
  for (long p = 0; p < np; p++) times[p] = mid[p];
  regular_times(times, np, *tol, step, freq);
}

namespace {

// Concatenated times of regular series given by their triples.
std::vector<double> rts_times(long ns, const s_int *ends, const double *tpar) {
  std::vector<double> t(ns > 0 ? ends[ns - 1] : 0);
  for (long k = 0; k < ns; k++) {
    const long from = k == 0 ? 0 : ends[k - 1];
    // A whole frequency alone selects calendar stepping here, whatever the step is.
    gen_times(tpar + 3 * k, ends[k] - from, whole(tpar[3 * k + 2]), t.data() + from);
  }
  return t;
}

}  // namespace

void S_rts_intersect(s_int *nser, s_int *lens, s_int *index, double *tpar, double *times,
                     double *tol) {
  {
    static const char r[] = "S_rts_intersect";
    double shortest;
    lens_total(r, nser, lens, &shortest);
    ts_args::need(r, tpar, 3.0 * *nser, "TPAR");
    ts_args::need(r, index, shortest * *nser, "INDEX");
    ts_args::need(r, times, shortest, "TIMES");
  }
  const long ns = *nser;
  for (long k = 0; k < ns; k++)
    if (lens[k] <= 0) empty_series(k + 1);
  // The ends go into a vector of their own, so lens comes back unchanged.
  std::vector<s_int> ends(ns);
  for (long k = 0; k < ns; k++) ends[k] = lens[k] + (k ? ends[k - 1] : 0);
  const std::vector<double> t = rts_times(ns, ends.data(), tpar);
  std::vector<long> idx;
  std::vector<double> mid;
  const long np = intersect(ns, ends.data(), t.data(), *tol, idx, mid);
  *nser = np;
  if (np == 0) return;
  for (long p = 0; p < np; p++)
    for (long k = 0; k < ns; k++) index[k + p * ns] = idx[k + p * ns] - (k ? ends[k - 1] : 0) + 1;
  for (long p = 0; p < np; p++) times[p] = mid[p];
  // The first triple now describes the result, which is possible only because all input triples
  // were expanded into t beforehand.
  tpar[0] = times[0];
  regular_times(times, np, *tol, &tpar[1], &tpar[2]);
}

void S_rts_union(s_int *nser, s_int *ends, s_int *index, double *times, double *tpar, double *tol) {
  {
    static const char r[] = "S_rts_union";
    const double total = ends_total(r, nser, ends);
    ts_args::need(r, tpar, 3.0 * *nser, "TPAR");
    ts_args::need(r, index, total, "INDEX");
    ts_args::need(r, times, total, "TIMES");
  }
  const long ns = *nser;
  const std::vector<double> t = rts_times(ns, ends, tpar);
  std::vector<double> mid;
  const long np = unite(ns, ends, t.data(), *tol, index, mid);
  *nser = np;
  for (long p = 0; p < np; p++) times[p] = mid[p];
  // An empty union keeps the old start, while step and freq become 0.
  if (np > 0) tpar[0] = times[0];
  regular_times(times, np, *tol, &tpar[1], &tpar[2]);
}

void S_cts_intersect(s_int *nser, s_int *lens, s_int *index, s_int *times) {
  {
    static const char r[] = "S_cts_intersect";
    double shortest;
    ts_args::need(r, times, lens_total(r, nser, lens, &shortest), "TIMES");
    ts_args::need(r, index, shortest * *nser, "INDEX");
  }
  const long ns = *nser;
  for (long k = 0; k < ns; k++)
    if (lens[k] <= 0) empty_series(k + 1);
  for (long k = 1; k < ns; k++) lens[k] += lens[k - 1];
  std::vector<long> pos(ns);
  for (long k = 0; k < ns; k++) pos[k] = k == 0 ? 0 : lens[k - 1];
  std::vector<s_int> common;
  long np = 0;
  for (bool done = false; !done;) {
    long kc = 0;
    for (long k = 1; k < ns; k++)
      if (times[pos[k]] > times[pos[kc]]) kc = k;
    const s_int c = times[pos[kc]];
    bool match = true;
    for (long k = 0; k < ns && !done; k++) {
      // The break leaves only this while loop; done then stops the loop over the series and the
      // merge. Stamps 1, 3, 5 and 3, 4, 5 meet at 3 and 5, with index columns (2, 1) and (3, 3).
      while (times[pos[k]] < c)
        if (++pos[k] >= lens[k]) {
          done = true;
          break;
        }
      if (!done && times[pos[k]] != c) match = false;
    }
    if (done) break;
    if (!match) continue;  // a series passed c: the largest value grew
    for (long k = 0; k < ns; k++) index[k + np * ns] = pos[k] - (k ? lens[k - 1] : 0) + 1;
    common.push_back(c);
    np++;
    for (long k = 0; k < ns; k++)
      if (++pos[k] >= lens[k]) done = true;
  }
  for (long p = 0; p < np; p++) times[p] = common[p];
  *nser = np;
}

void S_cts_union(s_int *nser, s_int *ends, s_int *index, s_int *times) {
  {
    static const char r[] = "S_cts_union";
    const double total = ends_total(r, nser, ends);
    ts_args::need(r, times, total, "TIMES");
    ts_args::need(r, index, total, "INDEX");
  }
  const long ns = *nser;
  std::vector<long> pos(ns);
  for (long k = 0; k < ns; k++) pos[k] = k == 0 ? 0 : ends[k - 1];
  // A missing stamp ends its series, as NaN does in unite.
  auto live = [&](long k) { return pos[k] < ends[k] && times[pos[k]] != S_INT_NA; };
  std::vector<s_int> vals;
  for (;;) {
    long kb = -1;
    for (long k = 0; k < ns; k++)
      if (live(k) && (kb < 0 || times[pos[k]] < times[pos[kb]])) kb = k;
    if (kb < 0) break;
    const s_int b = times[pos[kb]];
    vals.push_back(b);
    // One stamp per series is used in each round, so a stamp repeated within a series yields a
    // further point of equal value.
    for (long k = 0; k < ns; k++)
      if (live(k) && times[pos[k]] == b) index[pos[k]++] = static_cast<s_int>(vals.size());
  }
  for (size_t p = 0; p < vals.size(); p++) times[p] = vals[p];
  *nser = static_cast<s_int>(vals.size());
}

void S_timeser_lag(void *x, s_int *n_, s_int *ncol, s_int *lags, s_int *nlags, void *out) {
  {
    static const char r[] = "S_timeser_lag";
    const double n = ts_args::count(r, n_, "N"), nc = ts_args::count(r, ncol, "NCOL");
    const double nl = ts_args::count(r, nlags, "NLAGS");
    ts_args::need(r, x, n * nc, "X");
    ts_args::need(r, lags, nl, "LAGS");
    ts_args::need(r, out, n * nc * nl, "OUT");
  }
  const long n = *n_;
  const char *X = static_cast<const char *>(x);
  char *O = static_cast<char *>(out);
  for (long i = 0; i < *nlags; i++) {
    const long v = lags[i];
    for (long j = 0; j < *ncol; j++)
      for (long k = 1; k <= n; k++) {
        const long src = k - v;
        // Rows without a source are skipped, so out keeps what the caller put there. With n = 4,
        // lag 1 copies rows 1 to 3 into rows 2 to 4, and lag -1 copies rows 2 to 4 into rows 1 to
        // 3.
        if (src < 1 || src > n) continue;
        // Elements are moved as 8 raw bytes, so the type of x does not matter as long as it has
        // that size. Results are laid out row, column, then lag.
        std::memcpy(O + 8 * ((k - 1) + j * n + i * n * *ncol), X + 8 * ((src - 1) + j * n), 8);
      }
  }
}
