// Interpolants of time-dependent covariates, polynomial products and
// compositions, and knot crossings of a linearly moving covariate.
#include "glmx/hare_time.h"

#include <cmath>
#include <vector>

namespace {

// Thrown when the series has no points at all, while the next message also covers points whose
// values are all NaN.
const char kNoData[] = "an observation on a time dependent predictor contains no data";
const char kAllMissing[] =
    "all observed data on a time dependent predictor is missing for at least one subject";

// Last index whose time lies strictly before t; count - 1 from the last
// time point on.
long lastBefore(long count, const double *time, double t) {
  // Needs count of at least 1. With times 0, 2, 5, t = 2 gives 0, t = 0 gives -1, and t = 5 gives
  // 2 through this shortcut, although time[2] is not strictly before it.
  if (t >= time[count - 1]) return count - 1;
  long r = -1;
  while (r + 1 < count && time[r + 1] < t) r++;
  return r;
}

}  // namespace

double getLinearInterpolant(const HareSeries *series, const HareSeries *times, const double *t,
                            double *piece) {
  // piece receives slope then intercept, so the value is piece[0] * t + piece[1]; the constant
  // cases leave the slope at 0.
  piece[0] = piece[1] = 0;
  const long count = series->count;
  if (count == 0) throw glmxError(kNoData);
  const double *v = series->values, *tm = times->values;
  long r = lastBefore(count, tm, *t);
  long b = r;
  while (b >= 0 && std::isnan(v[b])) b--;
  if (r == count - 1) {
    if (b < 0) throw glmxError(kAllMissing);
    piece[1] = v[b];
    return v[b];
  }
  long f = r + 1;
  while (f < count && std::isnan(v[f])) f++;
  // With value 2 at time 1 and 6 at time 3, the slope is 2 and the intercept 0, so t = 2 gives 4.
  // NaN points between the two neighbours are bridged.
  if (b >= 0 && f < count) {
    double slope = (v[f] - v[b]) / (tm[f] - tm[b]);
    piece[0] = slope;
    piece[1] = v[b] - slope * tm[b];
    return slope * *t + piece[1];
  }
  if (b >= 0) {
    piece[1] = v[b];
    return v[b];
  }
  // Nothing usable lies before t, so the first later value is carried backwards as a constant.
  if (f < count) {
    piece[1] = v[f];
    return v[f];
  }
  throw glmxError(kAllMissing);
}

double getConstInterpolant(const HareSeries *series, const HareSeries *times, const double *t) {
  const long count = series->count;
  if (count == 0) throw glmxError(kAllMissing);
  // Steps back over NaN values and never looks ahead, so a t with no usable earlier value throws,
  // unlike in getLinearInterpolant.
  long r = lastBefore(count, times->values, *t);
  while (r >= 0 && std::isnan(series->values[r])) r--;
  if (r < 0) throw glmxError(kAllMissing);
  return series->values[r];
}

void multiplyPoly(const long *na, const double *a, const long *nb, const double *b, long *nc,
                  double *c) {
  *nc = *na + *nb - 1;
  for (long k = 0; k < *nc; k++) c[k] = 0;
  // c is cleared first, so it must not overlap a or b. Coefficients {1, 2} times {1, -1} give {1,
  // 1, -2}.
  for (long i = 0; i < *na; i++) {
    if (a[i] == 0) continue;  // a missing coefficient is not 0 and is kept
    for (long j = 0; j < *nb; j++) c[i + j] += a[i] * b[j];
  }
}

void compoundPoly(const long *n, const double *p, const long *len, const double *lin,
                  long *outLen, double *out) {
  const long np = *n;
  *outLen = (np - 1) * (*len - 1) + 1;
  for (long k = 0; k < *outLen; k++) out[k] = 0;
  if (np < 1) return;
  // power holds (s t + c)^(k-1), right-aligned in np entries.
  std::vector<double> power(static_cast<size_t>(np), 0.0), next(power.size());
  power[np - 1] = 1;
  const double s = lin[0], c = lin[1];
  double *tail = out + (*outLen - np);
  // Coefficients run from the highest power down, so p[np - k] belongs to power k - 1. For p = {1,
  // 0, 0} and lin = {2, 3}, power goes {0, 0, 1}, {0, 2, 3}, {4, 12, 9}, and the last one is the
  // result.
  for (long k = 1; k <= np; k++) {
    double coef = p[np - k];
    for (long d = np - k; d < np; d++) tail[d] += coef * power[d];
    if (k == np) break;
    // multiply by (s t + c): every power shifts one place up
    for (long d = 0; d < np; d++) next[d] = c * power[d] + (d + 1 < np ? s * power[d + 1] : 0);
    power.swap(next);
  }
}

long getLinearTime(const double *lin, long nKnots, const double *knots, double t,
                   double *crossing) {
  const double s = lin[0], c = lin[1];
  long r = findRegion(nKnots, knots, s * t + c);
  *crossing = 0;
  if (s > 0) {
    if (r < nKnots - 1) {
      *crossing = (knots[r + 1] - c) / s;
      // A crossing that coincides with t counts as already made, so the region moves on one and
      // the next knot is used; otherwise the caller would get a step of almost no length. A
      // crossing of 0 means no knot lies ahead.
      if (std::fabs(*crossing - t) < 1e-6 * std::fabs(t)) {
        r += 1;
        *crossing = r + 1 < nKnots ? (knots[r + 1] - c) / s : 0;
      }
    }
  } else if (s < 0) {
    if (r >= 0) {
      *crossing = (knots[r] - c) / s;
      if (std::fabs(*crossing - t) < 1e-6 * std::fabs(t)) {
        r -= 1;
        *crossing = r >= 0 ? (knots[r] - c) / s : 0;
      }
    }
  }
  return r;
}
