/*
 * tapers.cpp — small series transforms: the split cosine-bell taper with the
 * moments of its weights, mean and trend removal, complex demodulation with
 * a symmetric low-pass filter, rectangular-to-polar conversion, and a
 * recursive (autoregressive) filter started from given values.
 */
#include <algorithm>
#include <cmath>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "stats/timeseries/spectrum.h"
#include "stats/timeseries/ts_args.h"

// Transforms series in place or into arrays the caller supplies, after asking ts_args whether the
// data vectors are long enough. The demodulation driver chains four of the routines: the mean is
// removed, the series is shifted in frequency into a real and an imaginary part, both parts are
// smoothed, and the pair becomes amplitude and phase. The taper and the recursive filter stand
// apart from that chain.
void taper8_(double *x, f_int *n_, double *p_, double *u1, double *u2, double *u4) {
  ts_args::need("taper8", x, *n_, "x");
  const long n = *n_;
  const double p = *p_;
  *u1 = *u2 = *u4 = 1;
  if (p <= 0 || p > 1) return;
  // Rounding comes before the halving, so mtap counts points per end: n = 10 and p = 0.5 give 5,
  // then 2.
  const long mtap = static_cast<long>(p * static_cast<double>(n) + 0.5) / 2;
  const double pi = 3.1415929794311523;  // 3.141593 in single precision
  // The untapered middle points enter each sum with weight 1. With n = 10 and mtap = 2 the end
  // weights are about 0.146 and 0.854, so u1 is 0.8 and u2 is 0.75.
  double s1 = static_cast<double>(n - 2 * mtap), s2 = s1, s4 = s1;
  for (long i = 1; i <= mtap; i++) {
    const double h = static_cast<double>(static_cast<float>(i) - 0.5f);
    const double w = 0.5 - 0.5 * std::cos(pi * h / static_cast<double>(mtap));
    x[i - 1] *= w;
    x[n - i] *= w;
    s1 += 2 * w;
    s2 += 2 * w * w;
    s4 += 2 * w * w * w * w;
  }
  *u1 = s1 / static_cast<double>(n);
  *u2 = s2 / static_cast<double>(n);
  *u4 = s4 / static_cast<double>(n);
}

void detrnd8_(double *x, f_int *n_, f_int *flag) {
  ts_args::need("detrnd8", x, *n_, "x");
  const long n = *n_;
  double s = 0;
  for (long t = 0; t < n; t++) s += x[t];
  const double mean = s / static_cast<double>(n);
  for (long t = 0; t < n; t++) x[t] -= mean;
  if (*flag <= 0) return;
  // Time is centred on c, so removing the slope keeps the mean at zero. sxx is the closed-form sum
  // of squared distances: n = 5 gives c = 3 and sxx = 10.
  const double dn = static_cast<double>(n), c = (dn + 1) / 2, sxx = dn * (dn * dn - 1) / 12;
  double sxy = 0;
  for (long t = 1; t <= n; t++) sxy += (static_cast<double>(t) - c) * x[t - 1];
  const double slope = sxx == 0 ? 0 : sxy / sxx;
  for (long t = 1; t <= n; t++) x[t - 1] -= slope * (static_cast<double>(t) - c);
}

void demod8_(double *x, f_int *n, double *freq, double *re, double *im) {
  ts_args::need("demod8", x, *n, "x");
  ts_args::need("demod8", re, *n, "re");
  ts_args::need("demod8", im, *n, "im");
  for (long t = 0; t < *n; t++) {
    const double a = *freq * static_cast<double>(t);
    // The factor 2 makes a cosine of amplitude A at this frequency come out with modulus A, once
    // the term at twice the frequency is smoothed away.
    re[t] = 2 * std::cos(a) * x[t];
    im[t] = -2 * std::sin(a) * x[t];
  }
}

void lopass8_(double *x, f_int *n_, double *freq_, f_int *k_, double *w) {
  ts_args::need("lopass8", x, *n_, "x");
  ts_args::need("lopass8", w, 2.0 * std::max<long>(*k_, 0) + 1, "w");
  const long n = *n_, k = *k_ > 0 ? *k_ : 0, nout = n - 2 * k;
  const double pi = 3.1415927410125732, freq = *freq_;  // π in single precision
  const double c = freq / pi;
  double sum = c;
  // w(1..k) first hold the half weights; w(k+1..) is written at the end
  double *h = w + k + 1;  // scratch: the upper half of w
  for (long j = 1; j <= k; j++) {
    const double fj = freq * static_cast<double>(j);
    const double b = static_cast<double>(j) * 2 * pi / static_cast<double>(2 * k + 1);
    h[j - 1] = c * (std::sin(fj) / fj) * (std::sin(b) / b);
    sum += 2 * h[j - 1];
  }
  // Dividing by the full sum, where each h counts twice, makes the weights add to 1, so a constant
  // series keeps its level.
  const double w0 = c / sum;
  for (long j = 1; j <= k; j++) h[j - 1] /= sum;
  for (long i = 1; i <= nout; i++) {
    double s = w0 * x[i + k - 1];
    for (long j = 1; j <= k; j++) s += h[j - 1] * (x[i + k + j - 1] + x[i + k - j - 1]);
    // Writing at the front is possible because x[i - 1] is the oldest value in this window and no
    // later window reads it.
    x[i - 1] = s;
  }
  if (k > 0) {
    // Results move k places right to their centres, last one first, since the ranges may overlap.
    // With n = 7 and k = 2, x[0..2] goes to x[2..4]; ascending order would overwrite x[2] before
    // it moved.
    for (long i = nout; i >= 1; i--) x[i + k - 1] = x[i - 1];
    f_int mode = 4;
    for (long i = 1; i <= k && i <= n; i++) setna2_(&x[i - 1], &mode);
    for (long i = nout + k + 1; i <= n; i++) setna2_(&x[i - 1], &mode);
  }
  for (long j = 1; j <= k; j++) w[k - j] = h[j - 1];  // lower half, mirrored
  w[k] = w0;
  for (long j = 1; j <= k; j++) w[k + j] = w[k - j];
}

void polar8_(double *re, double *im, f_int *n) {
  ts_args::need("polar8", re, *n, "re");
  ts_args::need("polar8", im, *n, "im");
  f_int mode = 4;
  for (long i = 0; i < *n; i++) {
    if (nnatst_(&re[i], &mode) || nnatst_(&im[i], &mode)) {
      setna2_(&re[i], &mode);
      setna2_(&im[i], &mode);
      continue;
    }
    if (re[i] == 0 && im[i] == 0) continue;
    const double m = std::sqrt(re[i] * re[i] + im[i] * im[i]);
    // The modulus is already held in m, because the angle still needs the old re[i].
    im[i] = std::atan2(im[i], re[i]);
    re[i] = m;
  }
}

void demod18_(double *x, f_int *n, double *freq, double *cutoff, f_int *nfilt, double *w,
              double *amp, double *phase) {
  ts_args::need("demod18", x, *n, "x");
  ts_args::need("demod18", amp, *n, "amp");
  ts_args::need("demod18", phase, *n, "phase");
  ts_args::need("demod18", w, 2.0 * std::max<long>((*nfilt - 1) / 2, 0) + 1, "w");
  f_int k = (*nfilt - 1) / 2, zero = 0;
  // This changes the caller's x, which comes back with its mean removed.
  detrnd8_(x, n, &zero);
  demod8_(x, n, freq, amp, phase);
  lopass8_(amp, n, cutoff, &k, w);
  lopass8_(phase, n, cutoff, &k, w);
  polar8_(amp, phase, n);
}

double filterval8_(f_int *i, double *y, double *init) {
  if (*i >= 1) ts_args::need("filterval8", y, *i, "y");
  else ts_args::need("filterval8", init, 1.0 - *i, "init");
  // Indexes from 0 downwards run back in time through init: 0 reads init[0] and -1 reads init[1],
  // so init holds the most recent value first.
  return *i >= 1 ? y[*i - 1] : init[-*i];
}

void recfil8_(double *x, double *coef, double *init, f_int *n, f_int *p, double *y) {
  ts_args::need("recfil8", x, *n, "x");
  ts_args::need("recfil8", y, *n, "y");
  ts_args::need("recfil8", coef, *p, "coef");
  ts_args::need("recfil8", init, *p, "init");
  // Time must run forwards, as each y is built from earlier ones.
  for (f_int t = 1; t <= *n; t++) {
    double s = x[t - 1];
    for (f_int j = 1; j <= *p; j++) {
      f_int idx = t - j;
      s += coef[j - 1] * filterval8_(&idx, y, init);
    }
    y[t - 1] = s;
  }
}
