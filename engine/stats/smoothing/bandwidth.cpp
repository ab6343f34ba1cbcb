/*
 * bandwidth.cpp — criteria for choosing the bandwidth of a Gaussian kernel
 * density estimate from binned pairwise distances: the sample is reduced
 * once to counts of pairs by bin lag, and each criterion (unbiased and
 * biased cross-validation, the φ4 and φ6 functional estimates) is then a
 * short sum over lags for each trial bandwidth.  Sums stop at the first lag
 * whose scaled squared distance reaches 1000, where the terms vanish.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "stats/smoothing/smoothing.h"

namespace {
const double kSqrtPi = 1.7724538509055159, kSqrt2Pi = 2.5066282746310002;

/* Bin number of a value: truncated towards zero, as a 64-bit integer. */
s_int bin_of(double v, double d) {
  const double b = std::trunc(v / d);
  if (!(std::fabs(b) < 9.0e18)) return 0;
  return (s_int)b;
}

template <class Term>
double lag_sum(s_int nb, double d, const s_int *cnt, double scale, Term term) {
  double sum = 0;
  for (s_int k = 0; k < nb; ++k) {
    const double r = (double)k * d / scale, delta = r * r;
    if (delta >= 1000) break;
    sum += (double)cnt[k] * term(delta);
  }
  return sum;
}

/* The arguments of a bandwidth criterion: the data count, nb bin counts, the
 * bin width, the trial bandwidth and the result. */
void check_criterion(const char *routine, s_int *n, s_int *nb, const double *d, const s_int *cnt,
                     const double *h, const double *u) {
  const s_arg_check check(routine);
  check.size(n, "n");
  check(cnt, check.size(nb, "nb"), "cnt");
  check(d, 1, "d");
  check(h, 1, "h");
  check(u, 1, "u");
}
}  // namespace

/* Counts of pairs by bin lag.  The largest lag can reach nb for small nb;
 * such pairs go to the last cell rather than past the end.  A sample of
 * equal values has bin width 0 and every pair at lag 0. */
void S_bw_den_bin8(s_int *n_, s_int *nb_, double *d, double *x, s_int *cnt) {
  {
    const s_arg_check check("S_bw_den_bin8");
    check(x, check.size(n_, "n"), "x");
    check(cnt, check.size(nb_, "nb"), "cnt");
    check(d, 1, "d");
  }
  const s_int n = *n_, nb = *nb_;
  for (s_int k = 0; k < nb; ++k) cnt[k] = 0;
  if (n < 1 || nb < 1) {
    *d = 0;
    return;
  }
  double xmin = x[0], xmax = x[0];
  for (s_int i = 1; i < n; ++i) {
    if (x[i] < xmin) xmin = x[i];
    if (x[i] > xmax) xmax = x[i];
  }
  *d = 1.01 * (xmax - xmin) / (double)nb;
  if (!(*d > 0)) {
    cnt[0] += n * (n - 1) / 2;
    return;
  }
  for (s_int i = 1; i < n; ++i) {
    const s_int bi = bin_of(x[i], *d);
    for (s_int j = 0; j < i; ++j) {
      s_int lag = bi - bin_of(x[j], *d);
      if (lag < 0) lag = -lag;
      if (lag >= nb) lag = nb - 1;
      ++cnt[lag];
    }
  }
}

void S_bw_ucv_bin8(s_int *n, s_int *nb, double *d, s_int *cnt, double *h, double *u) {
  check_criterion("S_bw_ucv_bin8", n, nb, d, cnt, h, u);
  const double g = *h / 4, nn = (double)(*n * *n);
  const double sum = lag_sum(*nb, *d, cnt, g, [](double delta) {
    return std::exp(-delta / 4) - 2.8284271247461903 * std::exp(-delta / 2);
  });
  *u = 1 / (2 * (double)*n * g * kSqrtPi) + sum / (nn * g * kSqrtPi);
}

void S_bw_bcv_bin8(s_int *n, s_int *nb, double *d, s_int *cnt, double *h, double *u) {
  check_criterion("S_bw_bcv_bin8", n, nb, d, cnt, h, u);
  const double g = *h / 4, nn = (double)(64 * *n * *n);
  const double sum = lag_sum(*nb, *d, cnt, g, [](double delta) {
    return std::exp(-delta / 4) * (delta * delta - 12 * delta + 12);
  });
  *u = 1 / (2 * (double)*n * g * kSqrtPi) + sum / (nn * g * kSqrtPi);
}

void S_bw_phi4_bin8(s_int *n, s_int *nb, double *d, s_int *cnt, double *h, double *u) {
  check_criterion("S_bw_phi4_bin8", n, nb, d, cnt, h, u);
  const double sum = lag_sum(*nb, *d, cnt, *h, [](double delta) {
    return std::exp(-delta / 2) * (delta * delta - 6 * delta + 3);
  });
  const double nn1 = (double)(*n * (*n - 1));
  *u = (2 * sum + 3 * (double)*n) / (nn1 * std::pow(*h, 5) * kSqrt2Pi);
}

void S_bw_phi6_bin8(s_int *n, s_int *nb, double *d, s_int *cnt, double *h, double *u) {
  check_criterion("S_bw_phi6_bin8", n, nb, d, cnt, h, u);
  const double sum = lag_sum(*nb, *d, cnt, *h, [](double delta) {
    return std::exp(-delta / 2) * (delta * delta * delta - 15 * delta * delta + 45 * delta - 15);
  });
  const double nn1 = (double)(*n * (*n - 1));
  *u = (2 * sum - 15 * (double)*n) / (nn1 * std::pow(*h, 7) * kSqrt2Pi);
}
