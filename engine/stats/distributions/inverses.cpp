/*
 * inverses.cpp — inverse incomplete gamma, beta and normal integrals.
 *
 * Each inverse starts from a closed-form approximation and refines it
 * against the forward function of integrals.cpp: for the normal and the
 * beta by bracketing with fixed steps, then bisection and regula falsi; for
 * the gamma by damped Newton steps from a polynomial start value (which is
 * accurate enough on its own for large shapes in the middle of the range).
 * The beta search has three settable step counts.
 *
 * p = 0 and p = 1 give the end points, NaN gives NaN, and every bracketing
 * walk is bounded by the number of steps that can cover its range.
 */
#include "stats/distributions/distributions.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kEps = 2.220446049250313e-16;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Abramowitz and Stegun 26.2.23.
constexpr double num[3] = {2.515517, 0.802853, 0.010328};
constexpr double den[4] = {1, 1.432788, 0.189269, 0.001308};

// Coefficients c0..c18 of the gamma start value.
constexpr double a_coef[19] = {
    0.01264616,   -0.01425296,   0.01400483,   -0.00588609,   -0.01091214,
    -0.02304527,  0.003135411,   -0.0002728484, -0.009699681, 0.01316872,
    0.02618914,   -0.2222222,    5.406674e-05,  3.483789e-05,  -0.0007274761,
    0.003292181,  -0.008729713,  0.4714045,     1};

s_int invibeta_nbisect = 10;
s_int invibeta_nsecant = 40;
s_int invibeta_noverall = 5;

// Fixed-step walks never need more steps than this to cross their range.
constexpr long kMaxWalk = 100000000L;

}  // namespace

namespace vdist {

double invigauss_quick(double p) {
  if (p == 0.5) return 0;
  const double q = p < 0.5 ? p : 1 - p;
  const double t = std::sqrt(-2 * std::log(q));
  const double r =
      ((num[2] * t + num[1]) * t + num[0]) / (((den[3] * t + den[2]) * t + den[1]) * t + den[0]);
  return p >= 0.5 ? t - r : r - t;
}

// Standard normal quantile.
double invigauss(double p) {
  if (std::isnan(p)) return p;
  if (p <= 0) return p == 0 ? -kInf : NAN;
  if (p >= 1) return p == 1 ? kInf : NAN;
  if (p == 0.5) return 0;
  const double x0 = invigauss_quick(p);
  const double P0 = igauss(x0);
  if (P0 == p) return x0;
  double lo, hi, plo, phi;
  if (P0 < p) {
    lo = x0; plo = P0;
    hi = x0; phi = P0;
    for (long i = 1; i < kMaxWalk; i++) {
      hi = x0 + 0.001 * i;
      phi = igauss(hi);
      if (phi == p) return hi;
      if (phi > p) break;
    }
  } else {
    hi = x0; phi = P0;
    lo = x0; plo = P0;
    for (long i = 1; i < kMaxWalk; i++) {
      lo = x0 - 0.001 * i;
      plo = igauss(lo);
      if (plo == p) return lo;
      if (plo < p) break;
    }
  }
  double mid = (lo + hi) / 2;
  for (int i = 0; i < 5; i++) {
    const double width = std::fabs(hi - lo);
    mid = (lo + hi) / 2;
    const double pm = igauss(mid);
    if (kEps * mid > width || std::fabs(pm - p) < kEps) return mid;
    if (pm - p < 0) { lo = mid; plo = pm; } else { hi = mid; phi = pm; }
  }
  for (int i = 0; i < 20; i++) {
    const double width = std::fabs(hi - lo);
    mid = (p - plo) * (hi - lo) / (phi - plo) + lo;
    const double pm = igauss(mid);
    if (kEps * mid > width || std::fabs(pm - p) < kEps) return mid;
    if (pm - p < 0) { lo = mid; plo = pm; } else { hi = mid; phi = pm; }
  }
  return mid;
}

double invibeta_quick(double p, double a, double b) {
  const double s = a + b;
  const double sd = std::sqrt(a * b / ((s + 1) * s * s));
  return fmax(fmin(invigauss_quick(p) * sd + a / s, 1), 0);
}

// Inverse of the regularised incomplete beta function.
double invibeta(double p, double a, double b) {
  if (std::isnan(p) || std::isnan(a) || std::isnan(b)) return p + a + b;
  if (p == 0 || p == 1) return p;
  if (p < 0 || p > 1) return NAN;
  const double x0 = invibeta_quick(p, a, b);
  const double P0 = ibeta(x0, a, b);
  if (P0 == p) return x0;
  double lo = x0, hi = x0, plo = P0, phi = P0;
  if (P0 < p) {
    for (long i = 1; i < kMaxWalk; i++) {
      hi = x0 + 0.05 * i;
      if (hi >= 1) { hi = 1; phi = 1; break; }
      phi = ibeta(hi, a, b);
      if (phi == p) return hi;
      if (!(phi <= p)) break;
    }
  } else {
    for (long i = 1; i < kMaxWalk; i++) {
      lo = x0 - 0.05 * i;
      if (lo <= 0) { lo = 0; plo = 0; break; }
      plo = ibeta(lo, a, b);
      if (plo == p) return lo;
      if (!(plo >= p)) break;
    }
  }
  for (s_int pass = 0; pass < invibeta_noverall; pass++) {
    for (s_int i = 0; i < invibeta_nbisect; i++) {
      const double width = std::fabs(hi - lo);
      const double mid = (lo + hi) / 2;
      const double pm = ibeta(mid, a, b);
      if (kEps * mid > width || std::fabs(pm - p) < kEps) return mid;
      if (pm - p < 0) { lo = mid; plo = pm; } else { hi = mid; phi = pm; }
    }
    for (s_int i = 0; i < invibeta_nsecant; i++) {
      const double width = std::fabs(hi - lo);
      const double mid = (p - plo) * (hi - lo) / (phi - plo) + lo;
      const double pm = ibeta(mid, a, b);
      if (2 * kEps * mid > width || std::fabs(pm - p) < 2 * kEps) return mid;
      if (pm - p < 0) { lo = mid; plo = pm; } else { hi = mid; phi = pm; }
    }
  }
  S_warning("Nonconvergence in invibeta (p=%g,df1=%g,df2=%g)", p, a, b);
  return NAN;
}

// Inverse of the regularised lower incomplete gamma function (scale 1).
double invigamma(double p, double shape) {
  if (std::isnan(p) || std::isnan(shape)) return p + shape;
  if (p == 0) return 0;
  if (p == 1) return kInf;
  if (p < 0 || p > 1) return NAN;
  double x;
  if (shape < 0.5) {
    x = std::exp((std::lgamma(shape) + std::log(p * shape)) / shape);
  } else if (shape == 0.5) {
    const double z = invigauss((1 - p) / 2);
    return z * z / 2;
  } else if (shape == 1) {
    return -std::log(1 - p);
  } else {
    const double *c = a_coef;
    const double w = 0.5 / shape;
    const double z = invigauss(p) * std::sqrt(w);
    const double y =
        c[18] + z * (c[17] + z * z * (c[16] + z * (c[15] + z * (c[14] + z * (c[13] + z * c[12]))))) +
        w * (c[11] + z * (c[10] + z * (c[9] + z * (c[8] + z * (c[6] + z * c[7])))) +
             w * (c[5] + z * (c[4] + z * (c[2] + z * c[3])) + w * (c[0] + z * c[1])));
    x = shape * y * y * y;
    if (shape >= 30 || (shape >= 15 && p > 0.49 && p <= 0.99) ||
        (p >= 0.01 && p <= 0.99 && shape > 25.2 - 20.8 * p))
      return x;
  }
  double r = 0, last_abs_r = 0, step = 0;
  int steps = 0;
  for (; steps < 50; steps++) {
    r = p - igamma(x, shape);
    if (std::fabs(r) <= kEps) break;
    if (steps == 0 || std::fabs(r) < last_abs_r) {
      const double s = r >= 0 ? 1 : -1;
      step = s * std::exp(std::lgamma(shape) + std::log(std::fabs(r)) - (shape - 1) * std::log(x) + x);
      if (-step > x) step = -0.9 * x;
    } else {
      step = -0.5 * step;
    }
    last_abs_r = std::fabs(r);
    x = fmax(x + step, 2.2250738585072014e-308);
    if (std::fabs(step) <= x * kEps) break;
  }
  if (steps == 50 && std::fabs(r) > 7.105427357601002e-15) {
    S_warning("Nonconvergence in invigamma (p=%g,df=%g)", p, shape);
    return NAN;
  }
  return x;
}

}  // namespace vdist

// Exchanges the three step counts of the beta quantile search.
void s_set_invibeta_params(s_int *nbisect, s_int *nsecant, s_int *noverall) {
  const s_int in[3] = {*nbisect, *nsecant, *noverall};
  *nbisect = invibeta_nbisect;
  *nsecant = invibeta_nsecant;
  *noverall = invibeta_noverall;
  if (in[0] >= 0) invibeta_nbisect = in[0];
  if (in[1] >= 0) invibeta_nsecant = in[1];
  if (in[2] >= 0) invibeta_noverall = in[2];
}
