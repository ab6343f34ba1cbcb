/*
 * trimmed.cpp — resistant location and scale: trimmed means of sorted data
 * (trmean_, trmean8_), of unsorted data by partial sorting (trmnu8_), the
 * trimmed variance with its normal-consistency factor (trvar_) and the
 * median of unsorted data (xmedu_).
 *
 * With c = ALPHA*N, k = floor(c) + 1 and m = N - k + 1, the trimmed mean
 * counts X(k+1..m-1) fully and X(k), X(m) with the fractional weight k - c,
 * over N - 2c.  The trimmed variance divides the trimmed sum of squares by
 * the variance of the normal distribution truncated at its ALPHA quantiles,
 * so it estimates the variance of normal data.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "core/interface/fortran_util.h"
#include "stats/classic/classic.h"

namespace {

/* The trimmed mean of sorted x(1..n), accumulated in double. */
template <class T> double trimmed_mean(const T *x, f_int n, double alpha) {
  if (alpha == 0.5) return ((double)x[(n + 1) / 2 - 1] + (double)x[(n + 2) / 2 - 1]) / 2;
  const double c = alpha * (double)n;
  const f_int k = (f_int)c + 1, m = n - k + 1;
  if (k >= m) return (double)x[k - 1];
  double s = 0;
  for (f_int i = k + 1; i <= m - 1; ++i) s += (double)x[i - 1];
  s += ((double)k - c) * ((double)x[k - 1] + (double)x[m - 1]);
  return s / ((double)n - 2 * c);
}

}  // namespace

float trmean_(float *x, f_int *n, float *alpha) {
  if (*alpha > 0.5f || *alpha < 0.0f)
    vclassic::fail("Error: trmean: Trimming parameter must be between 0 and .5 inclusive");
  if (*n < 1) vclassic::fail("Error: trmean: Number of points not positive");
  return (float)trimmed_mean(x, *n, (double)*alpha);
}

double trmean8_(double *x, f_int *n, double *alpha) {
  if (*alpha > 0.5 || *alpha < 0.0)
    vclassic::fail("Error: trmean: Trimming parameter must be between 0 and .5 inclusive");
  if (*n < 1) vclassic::fail("Error: trmean: Number of points not positive");
  return trimmed_mean(x, *n, *alpha);
}

double trmnu8_(double *x, f_int *n_, double *alpha) {
  const f_int n = *n_;
  if (*alpha < 0.0 || *alpha > 0.5) vclassic::fail("Error: trmnu: TRIM out of range");
  if (n < 1) vclassic::fail("Error: trmnu: Number of points not positive");
  if (*alpha > 0 && n > 1) {
    f_int d = (f_int)((double)n * *alpha);
    if (d + 1 <= n / 2) d += 1;
    if (d < 1) d = 1;
    f_int positions[2] = {d, n - d + 1};
    const f_int npos = positions[0] == positions[1] ? 1 : 2;
    psort8_(x, n_, positions, &npos);
  }
  return trmean8_(x, n_, alpha);
}

float trvar_(float *x, f_int *n_, float *alpha_) {
  const f_int n = *n_;
  const float alpha = *alpha_;
  if (alpha < 0.0f || alpha >= 0.5f)
    vclassic::fail("Error: trvar: alpha must be positive and less than .5");
  if (n < 1) vclassic::fail("Error: trvar: must be at least 1 point");
  if (n == 1) return 0.0f;
  float K = 1.0f;
  if (alpha != 0.0f) {
    float p = 1.0f - alpha;
    const float z = qnorms_(&p);
    K = 1.0f - 0.7978845f * z * std::exp(-z * z / 2.0f) / (1.0f - 2.0f * alpha);
  }
  const float T = trmean_(x, n_, alpha_);
  const float e = (float)n * alpha;
  const float F = (float)n - 2.0f * e - 1.0f;
  const f_int L = (f_int)((float)n - e + 0.000001f);
  if (!(F > 0.0f)) return 0.0f;
  double S = 0;
  for (f_int j = n - L + 1; j <= L; ++j) {
    const double d = (double)x[j - 1] - T;
    S += d * d;
  }
  const float r = (float)n - (float)L - e;
  if (r > 0.000001f && n - L >= 1 && L + 1 <= n) {
    const double a = (double)x[n - L - 1] - T, b = (double)x[L] - T;
    S += r * (a * a + b * b);
  }
  return (float)(S / F / K);
}

float xmedu_(float *x, f_int *n_) {
  {
    // A count below 1 gets the routine's own error.
    const s_arg_check check("xmedu");
    check(x, double(check.count(n_, "n")), "x");
  }
  const f_int n = *n_;
  if (n < 1) vclassic::fail("Error: xmedu: too few points");
  if (n == 1) return x[0];
  const f_int k = (n + 1) / 2;
  if (n % 2 == 1) {
    const f_int one = 1;
    psort_(x, n_, &k, &one);
    return x[k - 1];
  }
  const f_int positions[2] = {k, k + 1}, two = 2;
  psort_(x, n_, positions, &two);
  return (x[k - 1] + x[k]) / 2.0f;
}
