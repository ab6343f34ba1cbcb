/*
 * spec_util.cpp — routines around the spectrum estimators: splitting the
 * spectrum array with continuous phases, phase unwrapping, floor, peaks of
 * series, lagged cross-products, and the common span of several series free
 * of missing values.
 */
#include <cmath>
#include <cstring>

#include "core/interface/fortran/fortran.h"
#include "stats/timeseries/spectrum.h"
#include "stats/timeseries/ts_args.h"

namespace {

bool is_na(const double *x) {
  f_int mode = 4;
  return nnatst_(x, &mode) != 0;
}

void say(const char *text) {
  // The length is passed twice: by pointer as an ordinary argument, and by value at the end as the
  // length Fortran expects for a character argument.
  f_int unit = 1, n = static_cast<f_int>(std::strlen(text));
  ptline_(&unit, text, &n, n);
}

}  // namespace

void spcout8_(double *spec, f_int *nf_, f_int *nser_, double *specout, double *coh, double *phase,
              double *icoh) {
  {
    static const char r[] = "spcout8";
    const double nf = *nf_, ns = *nser_, npair = ns * (ns - 1) / 2;
    if (*nf_ < 0 || *nser_ < 0) ts_args::bad(r, "nf or nser", std::min(*nf_, *nser_), "must not be negative");
    ts_args::need(r, spec, (nf + 1) * ns * ns, "spec");
    ts_args::need(r, specout, nf * ns, "specout");
    ts_args::need(r, coh, nf * npair, "coh");
    ts_args::need(r, phase, nf * npair, "phase");
    ts_args::need(r, icoh, npair, "icoh");
  }
  const long nf = *nf_, ns = *nser_, ld = nf + 1;
  // Indices are 1-based. The diagonal holds the spectra, the part with i < j the coherences and
  // the part with i > j the phases; the extra row nf + 1 carries one value per pair.
  auto S = [&](long f, long i, long j) { return spec[(f - 1) + (i - 1) * ld + (j - 1) * ld * ns]; };
  for (long i = 1; i <= ns; i++)
    for (long f = 1; f <= nf; f++) specout[(f - 1) + (i - 1) * nf] = S(f, i, i);
  if (ns <= 1) return;
  long p = 0;
  // Pairs are numbered column by column of the upper triangle: (1,2), (1,3), (2,3) fill output
  // columns 0, 1 and 2.
  for (long j = 2; j <= ns; j++)
    for (long w = 1; w < j; w++, p++) {
      for (long f = 1; f <= nf; f++) {
        coh[(f - 1) + p * nf] = S(f, w, j);
        phase[(f - 1) + p * nf] = S(f, j, w);
      }
      // Phases are made continuous in the output column, so spec itself is not changed.
      phscont8_(phase + p * nf, nf_);
      icoh[p] = S(nf + 1, w, j);
    }
}

void phscont8_(double *phase, f_int *n) {
  ts_args::need("phscont8", phase, *n, "phase");
  const double T = 6.2831854820251465;
  for (long i = 1; i < *n; i++) {
    // Nothing is carried across a missing value: the first phase after a gap stays as it is and
    // starts a new run.
    if (is_na(&phase[i - 1]) || is_na(&phase[i])) continue;
    // The floor of x is the number of whole turns to add so that the jump is at most about half a
    // turn. From 3.0 to -3.0, x is about 1.45, one turn is added and the phase becomes about 3.28.
    // Each step builds on the already corrected value before it.
    double x = (phase[i - 1] - phase[i]) / T + 0.5;
    phase[i] += T * dfloor_(&x);
  }
}

double dfloor_(double *x) {
  const double t = std::trunc(std::fabs(*x));
  if (*x >= 0) return std::trunc(*x);
  // Truncation moves negative numbers towards zero, so one more is taken off unless the value is
  // whole: -2.3 gives -3, -2 stays -2.
  return -t == *x ? -t : -1 - t;
}

void peaks_(double *x, f_int *span_, f_int *strict, f_int *n_, f_int *nser_, double *peak) {
  ts_args::need("peaks", x, static_cast<double>(*n_) * *nser_, "x");
  ts_args::need("peaks", peak, static_cast<double>(*n_) * *nser_, "peak");
  const long span = *span_, n = *n_;
  for (long s = 0; s < *nser_; s++) {
    const double *X = x + s * n;
    double *P = peak + s * n;
    for (long t = 0; t < n; t++) {
      if (span < 0) {
        P[t] = 1;
        continue;
      }
      // Only ones are ever written. Points too near an end for a full window, and points that are
      // no peak, keep the caller's value, so peak must be filled beforehand.
      if (t - span < 0 || t + span > n - 1) continue;
      bool ok = true;
      for (long k = t - span; k <= t + span && ok; k++) {
        if (k == t) continue;
        // With strict set, a tie spoils the peak. For 1, 3, 3, 1 and span 1 there is then no peak;
        // without it both middle points are peaks.
        if (*strict != 0 ? X[k] >= X[t] : X[k] > X[t]) ok = false;
      }
      if (ok) P[t] = 1;
    }
  }
}

void mlag8_(f_int *n_, f_int *ldx_, f_int *nser_, f_int *maxlag_, double *x, double *xmean,
            double *acv) {
  {
    static const char r[] = "mlag8";
    if (*ldx_ < *n_) ts_args::bad(r, "the leading dimension ldx", *ldx_, "must be at least n");
    if (*maxlag_ < 0) ts_args::bad(r, "the highest lag", *maxlag_, "must not be negative");
    const double ns = *nser_;
    if (*nser_ > 0) ts_args::need(r, x, static_cast<double>(*ldx_) * (ns - 1) + std::max<long>(*n_, 0), "x");
    ts_args::need(r, xmean, ns, "xmean");
    ts_args::need(r, acv, ns * ns * (*maxlag_ + 1.0), "acv");
  }
  const long n = *n_, ldx = *ldx_, ns = *nser_, L = *maxlag_;
  for (long i = 0; i < ns; i++) {
    double s = 0;
    for (long t = 0; t < n; t++) s += x[t + i * ldx];
    xmean[i] = s / static_cast<double>(n);
    // x is centred in place, so the caller's data are changed; the products below rely on it.
    for (long t = 0; t < n; t++) x[t + i * ldx] -= xmean[i];
  }
  for (long h = 0; h <= L; h++)
    for (long i = 0; i < ns; i++)
      for (long j = 0; j < ns; j++) {
        double s = 0;
        // The sum pairs series i at t + h with series j at t and is not divided by n. For h >= n
        // the loop is empty and the entry is 0.
        for (long t = 0; t < n - h; t++) s += x[t + h + i * ldx] * x[t + j * ldx];
        acv[i + j * ns + h * ns * ns] = s;
      }
}

void tsmiss8_(double *x, f_int *ldx_, f_int *nser_, f_int *istart, f_int *nlen, f_int *ierr) {
  ts_args::need("tsmiss8", x, static_cast<double>(*ldx_) * *nser_, "x");
  const long ldx = *ldx_, ns = *nser_;
  long start = 1, len = ldx, e = ldx;
  *ierr = 0;
  // start and e close in on the span shared by the series. With ldx 6, one series missing its
  // first value and another its last, the span becomes 2 to 5 and len 4.
  for (long s = 0; s < ns; s++) {
    const double *X = x + s * ldx - 1;  // X[1..ldx]
    for (long t = start; t <= e; t++)
      if (!is_na(&X[t])) {
        start = t;
        break;
      }
    for (long t = e; t >= e - len + 1 && t >= 1; t--)
      if (!is_na(&X[t])) {
        e = t;
        break;
      }
    len = e - start + 1;
    if (len <= 0) {
      *istart = start;
      *nlen = len < 0 ? 0 : len;
      *ierr = 1;
      say("no nonmissing values in time series");
      return;
    }
  }
  // Gaps can be judged only now, since a later series may have narrowed the span past an earlier
  // one's missing values.
  for (long s = 0; s < ns; s++) {
    const double *X = x + s * ldx - 1;
    for (long t = start; t < start + len; t++)
      if (is_na(&X[t])) {
        *istart = start;
        *nlen = 0;
        *ierr = 2;
        say("missing values in midst of time series");
        return;
      }
  }
  *istart = start;
  *nlen = len;
}
