/*
 * pgram.cpp — periodogram and smoothed cross-spectra of one or several
 * series, with the convolution filter that smooths them, the modified
 * Daniell kernels, the split cosine bell taper and two array helpers.
 *
 * The spectrum array has dimensions (NF+1, NSER, NSER): spectra in decibels
 * on the diagonal, squared coherencies above it, phases below it, and the
 * integrated coherency of each pair in the extra last row.
 */
#include <algorithm>
#include <cmath>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "stats/timeseries/spectrum.h"
#include "stats/timeseries/ts_args.h"

namespace {

// Estimates spectra in pgram8_: each series is tapered, transformed, turned into squared
// magnitudes and smoothed by cvm8_, and pairs of series then give coherency and phase. The order
// matters, because the diagonal of the spectrum array stays linear until the coherencies have been
// formed and is turned into decibels only afterwards. The arrays work and freq serve as scratch
// throughout, and freq receives the frequencies near the end. The routine daniell8_ builds a
// kernel by applying the same filter repeatedly to a unit impulse.
constexpr double kPi = 3.141592653589793;

void set_na(double *x) {
  f_int mode = 4;
  setna2_(x, &mode);
}

bool is_na(const double *x) {
  f_int mode = 4;
  return nnatst_(x, &mode) != 0;
}

}  // namespace

// Y(t) = Σ K(m)·X(t + c − m), c = 1 one-sided, M/2 + 1 centred; the ends are
// left alone (ENDS 0), wrapped around (1) or filled with zeros (other).
void cvm8_(double *x_, double *k_, f_int *n_, f_int *m_, f_int *sides, f_int *ends, double *y_) {
  // Input and output must be separate arrays, since later sums read input values at positions
  // already written in the output.
  ts_args::need("cvm8", x_, *n_, "x");
  ts_args::need("cvm8", y_, *n_, "y");
  ts_args::need("cvm8", k_, *m_, "k");
  const long n = *n_, M = *m_;
  // For M = 3 centred, c = 2 and the sum is K(1)·X(t+1) + K(2)·X(t) + K(3)·X(t−1); one-sided, it
  // uses X(t) and earlier values.
  const long c = *sides == 1 ? 1 : M / 2 + 1;
  const double *x = x_ - 1, *K = k_ - 1;
  double *y = y_ - 1;
  // These t keep every index within 1..n, so no end test is needed: M = 3, c = 2 and n = 10 give t
  // = 2..9.
  for (long t = M - c + 1; t <= n - c + 1; t++) {
    if (t < 1) continue;
    double s = 0;
    for (long m = 1; m <= M; m++) s += K[m] * x[t + c - m];
    y[t] = s;
  }
  if (*ends == 0) return;
  auto edge = [&](long t) {
    double s = 0;
    for (long m = 1; m <= M; m++) {
      long p = t + c - m;
      if (p < 1 || p > n) {
        if (*ends != 1) continue;
        // One turn round the series: with n = 10, position 0 reads 10 and position 11 reads 1.
        p = p < 1 ? p + n : p - n;
        if (p < 1 || p > n) continue;  // shorter than the kernel: left out
      }
      s += K[m] * x[p];
    }
    y[t] = s;
  };
  for (long t = 1; t <= M - c && t <= n; t++) edge(t);
  // Starting at the later of the two bounds keeps a kernel longer than the series from computing a
  // point twice: M = 5, c = 3, n = 3 leaves t = 1, 2 to the loop above and 3 to this one.
  for (long t = n - c + 2 > M - c + 1 ? n - c + 2 : M - c + 1; t <= n; t++) edge(t);
}

// Combined modified Daniell kernel of the spans, centred at (LEN+1)/2.
void daniell8_(f_int *spans, f_int *nspans, double *kernel, f_int *len_, double *work,
               double *work2) {
  {
    static const char r[] = "daniell8";
    if (*len_ < 1) ts_args::bad(r, "the kernel length", *len_, "must be at least 1");
    ts_args::need(r, spans, *nspans, "spans");
    ts_args::need(r, kernel, *len_, "kernel");
    ts_args::need(r, work2, *len_, "work2");
    long widest = 0;
    for (long s = 0; s < *nspans; s++) widest = std::max<long>(widest, spans[s]);
    ts_args::need(r, work, widest, "work");
  }
  const long len = *len_;
  for (long i = 0; i < len; i++) kernel[i] = 0;
  // A unit impulse at the centre: filtering it with one span's weights reproduces them there, and
  // further spans are convolved on top.
  kernel[(len + 1) / 2 - 1] = 1;
  for (long s = 0; s < *nspans; s++) {
    long m = spans[s];
    // Even spans drop to the odd number below, so that the weights have a middle; a span that ends
    // as 1 would change nothing and is skipped.
    if (m % 2 == 0) m--;
    if (m <= 2) continue;
    // The quotient is rounded to single precision before widening; dividing in double would alter
    // the weights' last digits.
    const double w = static_cast<double>(1.0f / static_cast<float>(m - 1));
    for (long i = 1; i < m - 1; i++) work[i] = w;
    // Half weights at both ends make the sum 1 up to rounding: m = 5 gives 0.125, 0.25, 0.25,
    // 0.25, 0.125.
    work[0] = work[m - 1] = w / 2;
    // Ends wrap, so a kernel array too short for the combined spans folds the tails round. Spans 3
    // and 5 need 2 + 4 + 1 = 7 places.
    f_int M = m, sides = 2, ends = 1;
    cvm8_(kernel, work, len_, &M, &sides, &ends, work2);
    for (long i = 0; i < len; i++) kernel[i] = work2[i];
  }
}

// Split cosine bell over the proportion P at each end.
void spectaper8_(double *x, f_int *n_, f_int *, double *p_) {
  ts_args::need("spectaper8", x, *n_, "x");
  const long n = *n_;
  double p = *p_;
  if (std::isnan(p)) p = 0.5;
  if (p < 0) p = 0;
  if (p > 0.5) p = 0.5;
  // Rounds to the nearest count; the limits on p keep m between 0 and (n + 1)/2, so both indices
  // below stay in the array. At m = 0 the loop does not run and nothing is divided by m.
  const long m = static_cast<long>(static_cast<double>(n) * p + 0.5);
  for (long i = 1; i <= m; i++) {
    // For m = 2 the factors are about 0.146 and 0.854, applied inwards from each end.
    const double f = 0.5 * (1 - std::cos(kPi * (static_cast<double>(i) - 0.5) / static_cast<double>(m)));
    x[i - 1] *= f;
    x[n - i] *= f;
  }
}

void movew8_(double *src, double *dst, f_int *n) {
  ts_args::need("movew8", src, *n, "src");
  ts_args::need("movew8", dst, *n, "dst");
  // Copies upwards, which matters if the two ranges overlap.
  for (long i = 0; i < *n; i++) dst[i] = src[i];
}

void fillw8_(double *dst, double *value, f_int *n) {
  ts_args::need("fillw8", dst, *n, "dst");
  for (long i = 0; i < *n; i++) dst[i] = *value;
}

void pgram8_(double *x, f_int *ldx_, f_int *n_, f_int *npad_, f_int *nser_, double *kernel,
             f_int *m_, double *taper, double *spec, double *deltat, double *xr, double *xi,
             double *freq, double *work, double *df, double *bw, f_int *ierr) {
  const long ldx = *ldx_, n = *n_, npad = *npad_, nser = *nser_, M = *m_;
  // For npad = 8 there are 5 frequencies, 0 to the highest, and 6 rows with the extra one.
  const long nf = npad / 2 + 1, ld = nf + 1;
  *ierr = 0;
  f_int mf, kt, nfac[11], e;
  fftfac_(npad_, &mf, &kt, nfac, &e);
  // Checked first because fftmix8_ returns without a message when the factors do not fit the
  // length; the output arrays are untouched here.
  if (e != 0 || npad < 1) {
    *ierr = 1;
    return;
  }
  {
    static const char r[] = "pgram8";
    if (nser < 1) ts_args::bad(r, "the number of series nser", nser, "must be at least 1");
    if (n < 1 || n > npad) ts_args::bad(r, "the number of observations n", n, "must be between 1 and the transform length");
    if (ldx < npad) ts_args::bad(r, "the leading dimension ldx", ldx, "must be at least the transform length");
    if (M < 1) ts_args::bad(r, "the number of kernel weights m", M, "must be at least 1");
    ts_args::need(r, x, static_cast<double>(ldx) * (nser - 1) + npad, "x");
    ts_args::need(r, kernel, M, "kernel");
    ts_args::need(r, spec, static_cast<double>(ld) * nser * nser, "spec");
    ts_args::need(r, xr, static_cast<double>(npad) * nser, "xr");
    ts_args::need(r, xi, static_cast<double>(npad) * nser, "xi");
    ts_args::need(r, freq, npad, "freq");
    ts_args::need(r, work, npad, "work");
  }
  // Indices run from 1: frequency, then the two series.
  auto S = [&](long f, long i, long j) -> double & {
    return spec[(f - 1) + (i - 1) * ld + (j - 1) * ld * nser];
  };
  f_int sides = 2, ends = 1;
  const double root = std::sqrt(static_cast<double>(npad));
  for (long i = 1; i <= nser; i++) {
    double *r = xr + (i - 1) * npad, *im = xi + (i - 1) * npad;
    for (long k = 0; k < npad; k++) {
      // All npad rows are read, so the caller supplies the padding after row n.
      r[k] = x[k + (i - 1) * ldx];
      im[k] = 0;
    }
    // Given n rather than npad, so the bell falls on the observations and not on the padding. It
    // works on the copy, leaving x as it was.
    if (*taper > 0) spectaper8_(r, n_, ldx_, taper);
    fftfac_(npad_, &mf, &kt, nfac, &e);
    f_int isn = -1;
    fftmix8_(r, im, npad_, npad_, npad_, &isn, &mf, &kt, nfac);
    for (long k = 0; k < npad; k++) {
      // Dividing by √npad makes the squared magnitude below the periodogram scaled by 1/npad.
      r[k] /= root;
      im[k] /= root;
      work[k] = r[k] * r[k] + im[k] * im[k];
    }
    // The whole circle of npad ordinates is smoothed with wrapped ends, as the transform is
    // periodic; only the first nf are kept. This is why freq needs npad places.
    cvm8_(work, kernel, npad_, m_, &sides, &ends, freq);
    for (long f = 1; f <= nf; f++) S(f, i, i) = freq[f - 1];
  }
  if (nser >= 2) {
    for (long w = 1; w <= nser; w++)
      for (long j = w + 1; j <= nser; j++) {
        const double *rw = xr + (w - 1) * npad, *iw = xi + (w - 1) * npad;
        const double *rj = xr + (j - 1) * npad, *ij = xi + (j - 1) * npad;
        // Real part of conj(Xw)·Xj; the imaginary part follows. Their smoothed values sit in the
        // two off-diagonal cells until coherency and phase replace them.
        for (long k = 0; k < npad; k++) work[k] = rw[k] * rj[k] + iw[k] * ij[k];
        cvm8_(work, kernel, npad_, m_, &sides, &ends, freq);
        for (long f = 1; f <= nf; f++) S(f, w, j) = freq[f - 1];
        for (long k = 0; k < npad; k++) work[k] = rw[k] * ij[k] - iw[k] * rj[k];
        cvm8_(work, kernel, npad_, m_, &sides, &ends, freq);
        for (long f = 1; f <= nf; f++) S(f, j, w) = freq[f - 1];
        for (long f = 1; f <= nf; f++) {
          const double sw = S(f, w, w), sj = S(f, j, j), co = S(f, w, j), qu = S(f, j, w);
          // Where either smoothed spectrum is 0 the ratio has no value, so coherency and phase are
          // set to 0.
          if (sw * sj != 0) {
            S(f, w, j) = (co * co + qu * qu) / (sw * sj);
            // The sign gives the angle of Xw·conj(Xj): Xw = 1 and Xj = i yield −π/2.
            S(f, j, w) = std::atan2(-qu, co);
          } else {
            S(f, w, j) = S(f, j, w) = 0;
          }
        }
      }
  }
  const double dfreq = 0.5 / (static_cast<double>(nf - 1) * *deltat);
  if (nser >= 2)
    for (long w = 1; w <= nser; w++)
      for (long j = w + 1; j <= nser; j++) {
        double s = 0;
        bool na = false;
        for (long f = 1; f <= nf; f++) {
          const double c = S(f, w, j);
          // Written as a negation so that NaN is caught too. At 1 the logarithm diverges; a
          // one-weight kernel gives 1 up to rounding everywhere, as nothing is averaged.
          if (!(c < 1)) {
            na = true;
            break;
          }
          s += -2 * std::log(1 - c) * dfreq;
        }
        if (na) set_na(&S(nf + 1, w, j));
        else S(nf + 1, w, j) = s;
      }
  // Makes up for dividing by npad when only n values carry data: n = 100 and npad = 128 add about
  // 1.07 dB.
  const double level = 10 * std::log10(static_cast<double>(npad) / static_cast<double>(n));
  for (long i = 1; i <= nser; i++)
    for (long f = 1; f <= nf; f++) {
      double &v = S(f, i, i);
      // Zero has no logarithm and becomes a missing value.
      if (v == 0 || is_na(&v)) set_na(&v);
      else v = 10 * std::log10(*deltat * v) + level;
    }
  for (long k = 1; k <= nf; k++) freq[k - 1] = static_cast<double>(k - 1) * dfreq;
  // The degrees of freedom shrink with the taper, with the sum of squared weights and with the
  // share of padding. No taper, no padding and a single weight of 1 give 2.
  const double u = *taper;
  double sk2 = 0, sb = 0;
  const long c = (M + 1) / 2;
  for (long j = 1; j <= M; j++) {
    sk2 += kernel[j - 1] * kernel[j - 1];
    const double d = static_cast<double>(j - c);
    // Adds 1/12, the variance of a uniform band one frequency step wide, so a single weight of 1
    // still has bandwidth dfreq·√(1/12).
    sb += (d * d + 1.0 / 12.0) * kernel[j - 1];
  }
  *df = 2 * (1 - 1.25 * u) * (1 - 1.25 * u) / ((1 - 1.453125 * u) * sk2) *
        static_cast<double>(n) / static_cast<double>(npad);
  *bw = dfreq * std::sqrt(sb);
}
