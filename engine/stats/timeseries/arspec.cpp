/*
 * arspec.cpp — the spectral density matrix of a fitted vector autoregression
 * at equally spaced frequencies, written into the spectrum array of the
 * periodogram: S(f) = Δt·H·V·Hᴴ with H = (I − Σ A_j e^{ijω})⁻¹.
 */
#include <cmath>
#include <complex>
#include <vector>

#include "stats/timeseries/spectrum.h"
#include "stats/timeseries/ts_args.h"

namespace {

using cd = std::complex<double>;

// 1/z by Smith's method.
cd recip(cd z) {
  const double a = z.real(), b = z.imag();
  // Dividing by the larger part first avoids forming a² + b², which could overflow. For 3 + 4i, r
  // = 0.75 and d = 6.25, giving 0.12 − 0.16i. Zero must be excluded by the caller, as the pivot
  // test in cvert16_ does.
  if (std::fabs(a) >= std::fabs(b)) {
    const double r = b / a, d = a + r * b;
    return {1 / d, -r / d};
  }
  const double r = a / b, d = a * r + b;
  return {r / d, -1 / d};
}

}  // namespace

// In-place Gauss-Jordan inverse of the complex N×N matrix (pairs of doubles),
// no pivoting; IERR = 1 on a zero pivot (never cleared here).
void cvert16_(double *a_, f_int *n_, f_int *ierr) {
  if (*n_ > 0) ts_args::need("cvert16", a_, 2.0 * *n_ * *n_, "a");
  const long n = *n_;
  cd *a = reinterpret_cast<cd *>(a_);
  auto A = [&](long i, long j) -> cd & { return a[i + j * n]; };
  for (long i = 0; i < n; i++) {
    // Written as a negated comparison so that a NaN pivot is caught as well as zero. The matrix is
    // left partly reduced on return.
    if (!(std::abs(A(i, i)) > 0)) {
      *ierr = 1;
      return;
    }
    const cd p = recip(A(i, i));
    // Storing 1 before the row is scaled leaves the reciprocal of the pivot in this slot, so the
    // inverse builds up in place.
    A(i, i) = 1;
    for (long j = 0; j < n; j++) A(i, j) *= p;
    for (long r = 0; r < n; r++) {
      if (r == i) continue;
      // The multiplier is saved before its slot is cleared; the slot then collects the matching
      // element of the inverse.
      const cd f = A(r, i);
      A(r, i) = 0;
      for (long j = 0; j < n; j++) A(r, j) -= f * A(i, j);
    }
  }
}

void arspec8_(f_int *nser_, f_int *order_, double *var, double *coef, f_int *nf_, double *deltat,
              double *spec, double *wa_, double *wb_, f_int *ierr) {
  {
    static const char r[] = "arspec8";
    // Held as double so the size products below cannot overflow an integer.
    const double ns = *nser_;
    if (*nser_ < 1) ts_args::bad(r, "the number of series nser", *nser_, "must be at least 1");
    if (*order_ < 0) ts_args::bad(r, "the order", *order_, "must not be negative");
    // the frequency step divides by nf - 2
    if (*nf_ < 3) ts_args::bad(r, "nf", *nf_, "must be at least 3 (two frequencies and the integrated coherency)");
    ts_args::need(r, var, ns * ns, "var");
    ts_args::need(r, coef, ns * ns * *order_, "coef");
    ts_args::need(r, spec, ns * ns * *nf_, "spec");
    ts_args::need(r, wa_, 2 * ns * ns, "wa");
    ts_args::need(r, wb_, 2 * ns * ns, "wb");
  }
  const long ns = *nser_, order = *order_, nf = *nf_;
  const double dt = *deltat;
  cd *wa = reinterpret_cast<cd *>(wa_), *wb = reinterpret_cast<cd *>(wb_);
  auto S = [&](long f, long i, long j) -> double & {
    return spec[(f - 1) + (i - 1) * nf + (j - 1) * nf * ns];
  };
  // The last row accumulates over all frequencies, so it must start at zero.
  for (long w = 1; w <= ns; w++)
    for (long j = w + 1; j <= ns; j++) S(nf, w, j) = 0;
  // Rows 1 to nf − 1 run from zero to 1/(2Δt). With nf = 5 and Δt = 1 the step is 1/6, giving 0,
  // 1/6, 1/3 and 1/2.
  const double dfreq = 1 / (2 * dt * static_cast<double>(nf - 2));
  std::vector<cd> tmp(ns * ns);
  for (long k = 1; k <= nf - 1; k++) {
    const double fk = static_cast<double>(k - 1) * dfreq;
    for (long i = 0; i < ns * ns; i++) wa[i] = 0;
    for (long i = 0; i < ns; i++) wa[i + i * ns] = 1;
    if (order > 0) {
      const double om = 6.2831854820251465 * dt * fk;
      // Both values are rounded to single precision before the recursion, so removing the casts
      // would change the results slightly.
      const double co = static_cast<float>(std::cos(om)), si = static_cast<float>(std::sin(om));
      double c = 1, s = 0;
      for (long j = 1; j <= order; j++) {
        // Angle addition advances (c, s) to the cosine and sine of j·om. Both new values are
        // needed before either old one is replaced.
        const double cn = co * c - si * s, sn = co * s + si * c;
        c = cn;
        s = sn;
        const double *A = coef + (j - 1) * ns * ns;
        for (long i = 0; i < ns * ns; i++) wa[i] -= A[i] * cd(c, s);
      }
    }
    f_int N = ns;
    cvert16_(wa_, &N, ierr);
    // WB = WA·VAR·WAᴴ
    for (long r = 0; r < ns; r++)
      for (long m = 0; m < ns; m++) {
        cd t = 0;
        for (long l = 0; l < ns; l++) t += wa[r + l * ns] * var[l + m * ns];
        tmp[r + m * ns] = t;
      }
    for (long r = 0; r < ns; r++)
      for (long j = 0; j < ns; j++) {
        cd t = 0;
        for (long m = 0; m < ns; m++) t += tmp[r + m * ns] * std::conj(wa[j + m * ns]);
        wb[r + j * ns] = t;
      }
    // The diagonal holds power in decibels: a scaled power of 100 is stored as 20.
    for (long i = 1; i <= ns; i++) S(k, i, i) = 10 * std::log10(dt * wb[(i - 1) * (ns + 1)].real());
    for (long w = 1; w <= ns; w++)
      for (long j = w + 1; j <= ns; j++) {
        const cd x = wb[(w - 1) + (j - 1) * ns];
        // Squared coherency; Δt would cancel, so it is left out. A value of 0.75 adds −ln(0.25) ≈
        // 1.386 to the last row.
        const double coh = std::norm(x) / (wb[(w - 1) * (ns + 1)].real() * wb[(j - 1) * (ns + 1)].real());
        S(k, w, j) = coh;
        S(nf, w, j) -= std::log(1 - coh);
        // The lower triangle holds the phase in radians, with the sign of the imaginary part
        // reversed.
        S(k, j, w) = std::atan2(-x.imag(), x.real());
      }
  }
  // The step turns the finished sum into an integral, with both end frequencies at full weight.
  for (long w = 1; w <= ns; w++)
    for (long j = w + 1; j <= ns; j++) S(nf, w, j) *= 2 * dfreq;
}
