/*
 * quantiles.cpp — sample quantiles of a sorted single-precision sample
 * (qantle_) and an approximate standard normal quantile (qnorms_).
 *
 * qantle_ takes the order statistic at ceiling(p*N), and the mean of it and
 * its neighbour when p*N is a whole number (within 1e-5), so the median of
 * an even sample is the mean of the two middle values.  Indices that would
 * fall outside the sample (p = 0, p = 1, or p outside [0, 1]) are clamped to
 * X(1) and X(N).
 *
 * qnorms_ is the rational approximation of Abramowitz and Stegun 26.2.23,
 * whose absolute error is below 4.5e-4 on (0, 1).
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "stats/classic/classic.h"

void qantle_(float *x, f_int *n_, float *q, float *p, f_int *np) {
  {
    // Counts below 0 get the routine's own error.
    const s_arg_check check("qantle");
    const double n = double(check.count(n_, "n")), m = double(check.count(np, "np"));
    check(x, n, "x");
    check(q, m, "q");
    check(p, m, "p");
  }
  const f_int n = *n_;
  if (n < 0 || *np < 0) vclassic::fail("Error: qantle: number of items < 0");
  if (n == 0) return;
  auto at = [&](f_int i) { return x[(i < 1 ? 1 : i > n ? n : i) - 1]; };
  for (f_int i = 0; i < *np; ++i) {
    const float pi = p[i];
    if (std::isnan(pi)) {
      q[i] = pi;
      continue;
    }
    const bool upper = pi > 0.5f;
    const float b = (upper ? 1.0f - pi : pi) * (float)n;
    const float c = std::floor(b + 1.0e-5f);
    f_int index = upper ? n - (f_int)c : (f_int)c + 1;
    if (index < 1) index = 1;
    if (index > n) index = n;
    if (std::fabs(b - c) > 1.0e-5f)
      q[i] = at(index);
    else
      q[i] = (at(index) + at(upper ? index + 1 : index - 1)) / 2.0f;
  }
}

float qnorms_(float *p_) {
  const float p = *p_;
  if (p <= 0.0f || p >= 1.0f) vclassic::fail("Error: qnorms: Probability out of range (0,1)");
  const float q = p <= 0.5f ? p : 1.0f - p;
  const float t = std::sqrt(-2.0f * std::log(q));
  const float x = t - (2.515517f + 0.802853f * t + 0.010328f * t * t) /
                          (1.0f + 1.432788f * t + 0.189269f * t * t + 0.001308f * t * t * t);
  return p > 0.5f ? x : -x;
}
