/*
 * loess_stats.cpp — statistics of a loess fit, a linear smoother with
 * operator L: the trace of L and δ1 = tr((I-L)(I-L)ᵀ), δ2 = tr(((I-L)(I-L)ᵀ)²),
 * exactly from an explicit operator (lowesc_) or approximately from the
 * trace through a fitted formula (lowesa_, ehg141_, ehg176_), and the trace
 * itself approximated from the span (ehg196_, ehg197_).  Also the two steps
 * of robust iteration: bisquare weights from residuals (lowesw_) and
 * pseudovalues (lowesp_).
 */
#include <algorithm>
#include <cmath>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/interface/xerror.h"
#include "stats/smoothing/loess.h"

// Works on (L-I)(L-I)ᵀ, which equals (I-L)(I-L)ᵀ because the signs cancel. LL receives that full
// product and is left filled for the caller. For a 2 by 2 L with every entry 0.5, LL has 0.5 on
// the diagonal and -0.5 off it, so trL, delta1 and delta2 all come out as 1.
void lowesc_(const f_int *n_, double *L, double *LL, double *trL, double *delta1,
             double *delta2) {
  {
    const s_arg_check check("lowesc");
    // Held as double so that the lengths n * n below are not formed in integer arithmetic.
    const double n = check.size(n_, "n");
    check(L, n * n, "L");
    check(LL, n * n, "LL");
    check(trL, 1, "trL");
    check(delta1, 1, "delta1");
    check(delta2, 1, "delta2");
  }
  const f_int n = *n_;
  // L is altered in place rather than copied; the diagonal gets its 1 back after the products, and
  // the trace has to be summed after that.
  for (f_int i = 0; i < n; ++i) L[i + i * n] -= 1;
  for (f_int i = 0; i < n; ++i)
    for (f_int j = 0; j <= i; ++j) {
      double t = 0;
      for (f_int r = 0; r < n; ++r) t += L[i + r * n] * L[j + r * n];
      LL[i + j * n] = t;
    }
  // The product is symmetric, so only the lower triangle was computed; the delta2 loop reads whole
  // rows and columns and needs this mirror.
  for (f_int i = 0; i < n; ++i)
    for (f_int j = i + 1; j < n; ++j) LL[i + j * n] = LL[j + i * n];
  for (f_int i = 0; i < n; ++i) L[i + i * n] += 1;
  double tr = 0, d1 = 0, d2 = 0;
  for (f_int i = 0; i < n; ++i) {
    tr += L[i + i * n];
    d1 += LL[i + i * n];
  }
  for (f_int i = 0; i < n; ++i) {
    double t = 0;
    // Row i times column i of LL gives one diagonal entry of LL², so no second product matrix is
    // stored.
    for (f_int r = 0; r < n; ++r) t += LL[i + r * n] * LL[r + i * n];
    d2 += t;
  }
  *trL = tr;
  *delta1 = d1;
  *delta2 = d2;
}

/* The correction of the delta formula: the cubic Hermite interpolant
 * through ten knots with given values and slopes. */
double ehg176_(const double *z) {
  static const double knot[10] = {-0.005, 0.1204, 0.2017, 0.2815, 0.3705,
                                  0.4536, 0.5591, 0.7132, 0.8751, 1.005};
  static const double value[10] = {-0.090572, 0.095807, 0.026152, -0.031926, -0.053718,
                                   -0.06417,  -0.058387, -0.020636, 0.040172, -0.010856};
  static const double slope[10] = {4.4844, -0.7978, -0.7286, -0.4457, -0.3495,
                                   0.032813, 0.1611, 0.335, -0.041032, -0.7736};
  const double t = *z;
  // The index stops at 8, the last interval, so an argument beyond the end knots extends the
  // nearest cubic. For 0.2017 the scan ends at i = 2 with h = 0, and the result is value[2] =
  // 0.026152.
  int i = 0;
  while (i < 8 && t >= knot[i + 1]) ++i;  // a point on a knot takes the interval above
  const double w = knot[i + 1] - knot[i], h = (t - knot[i]) / w;
  const double p0 = (1 - h) * (1 - h) * (1 + 2 * h), p1 = h * h * (3 - 2 * h);
  const double s0 = h * (1 - h) * (1 - h), s1 = h * h * (h - 1);
  return p0 * value[i] + p1 * value[i + 1] + (s0 * slope[i] + s1 * slope[i + 1]) * w;
}

// Each delta is n minus trl times a correction factor. At z = 0 or z = 1 the power terms vanish,
// the factor is exp(0) = 1 and both deltas equal n - trl.
void ehg141_(const double *trl, const f_int *n_, const f_int *deg, const f_int *k_,
             const f_int *d_, const f_int * /*nsing*/, f_int *dk, double *delta1,
             double *delta2) {
  {
    // the table holds the formula for degrees 1 and 2 and d of 1 or more
    const s_arg_check check("ehg141");
    check(trl, 1, "trl");
    check(n_, 1, "n");
    check(k_, 1, "k");
    check(dk, 1, "dk");
    check(delta1, 1, "delta1");
    check(delta2, 1, "delta2");
    const long g = check.size(deg, "deg");
    if (g < 1 || g > 2) S_error("ehg141: argument deg is %ld, it must be 1 or 2", g);
    check.size(d_, 1, "d");
  }
  static const double c[48] = {
      0.2971620, 0.3802660, 0.5886043, 0.4263766, 0.3346498, 0.6271053, 0.5241198, 0.3484836,
      0.6687687, 0.6338795, 0.4076457, 0.7207693, 0.1611761, 0.3091323, 0.4401023, 0.2939609,
      0.3580278, 0.5555741, 0.3972390, 0.4171278, 0.6293196, 0.4675173, 0.4699070, 0.6674802,
      0.2848308, 0.2254512, 0.2914126, 0.5393624, 0.2517230, 0.3898970, 0.7603231, 0.2969113,
      0.4740130, 0.9664956, 0.3629838, 0.5348889, 0.2075670, 0.2822574, 0.2369957, 0.3911566,
      0.2981154, 0.3623232, 0.5508869, 0.3501989, 0.4371032, 0.7002667, 0.4291632, 0.4930370};
  const f_int d = *d_, g = *deg;
  const double n = (double)*n_, k = (double)*k_;
  *dk = g == 0 ? 1 : g == 1 ? d + 1 : (f_int)((double)((d + 2) * (d + 1)) * 0.5);
  const double corx = std::sqrt(k / n);
  // z places the trace between its two extremes: trl = n gives 0 and trl = k gives 1. With n =
  // 100, k = 4 and trl = 16, corx is 0.2 and z = (0.5 - 0.2) / 0.8 = 0.375.
  double z = (std::sqrt(k / *trl) - corx) / (1 - corx);
  // The clamp keeps z inside the knots of ehg176_ and the bases of both powers nonnegative. A NaN,
  // as from 0/0 when k and trl both equal n, ends as 0.
  z = std::min(1.0, std::max(0.0, z));
  if (std::isnan(z)) z = 0;
  const double c4 = std::exp(ehg176_(&z));
  auto coef = [&](int offset, int which) {  // offset 0 for δ1, 24 for δ2
    // Coefficients lie in triples, d = 1 to 4 for degree 1 and then for degree 2. Degree 1 with d
    // = 1 starts at 3 * 5 - 15 = 0, degree 2 with d = 1 at 3 * 9 - 15 = 12.
    auto at = [&](f_int dd) { return c[offset + 3 * (dd + 4 * g) - 14 - 1 + which]; };
    if (d <= 4) return at(d);
    // Beyond four coordinates the table is continued linearly from d = 3 and 4; d = 6 adds twice
    // their difference to the entry for 4.
    return at(4) + (double)(d - 4) * (at(4) - at(3));
  };
  auto delta = [&](int offset) {
    const double c1 = coef(offset, 0), c2 = coef(offset, 1), c3 = coef(offset, 2);
    return n - *trl * std::exp(c1 * std::pow(z, c2) * std::pow(1 - z, c3) * c4);
  };
  *delta1 = delta(0);
  *delta2 = delta(24);
}

void lowesa_(const double *trl, const f_int *n, const f_int *d, const f_int *tau,
             const f_int *nsing, double *delta1, double *delta2) {
  f_int dka, dkb;
  double d1a, d1b, d2a, d2b;
  const f_int one = 1, two = 2;
  ehg141_(trl, n, &one, tau, d, nsing, &dka, &d1a, &d2a);
  ehg141_(trl, n, &two, tau, d, nsing, &dkb, &d1b, &d2b);
  // tau chooses the mix of the two degrees by parameter count. For d = 2 the counts are 3 and 6,
  // so tau = 3 gives the pure degree 1 result, and tau = 5 gives alpha = 2/3.
  const double alpha = (double)(*tau - dka) / (double)(dkb - dka);
  *delta1 = (1 - alpha) * d1a + alpha * d1b;
  *delta2 = (1 - alpha) * d2a + alpha * d2b;
}

void ehg197_(const f_int *deg, const f_int * /*tau*/, const f_int *d_, const double *f,
             f_int *dk, double *trl) {
  const f_int d = *d_;
  *dk = *deg == 1 ? d + 1 : *deg == 2 ? (f_int)((double)((d + 2) * (d + 1)) * 0.5) : 0;
  // Once the span f reaches g1 the trace is just dk; below that it grows as dk * g1 / f. For d =
  // 2, g1 is about 0.985, so degree 1 with f = 0.5 gives about 3 * 1.97 = 5.91. The cast rounds g1
  // to single precision, which affects the last digits.
  const double g1 = (double)(float)((-0.08125 * (double)d + 0.13) * (double)d + 1.05);
  *trl = (double)*dk * (1 + std::max(0.0, (g1 - *f) / *f));
}

void ehg196_(const f_int *tau, const f_int *d, const double *f, double *trl) {
  f_int dka, dkb;
  double trla, trlb;
  const f_int one = 1, two = 2;
  ehg197_(&one, tau, d, f, &dka, &trla);
  ehg197_(&two, tau, d, f, &dkb, &trlb);
  // Same blend as in lowesa_, so the trace and the deltas treat an intermediate tau alike.
  const double alpha = (double)(*tau - dka) / (double)(dkb - dka);
  *trl = (1 - alpha) * trla + alpha * trlb;
}

namespace {
/* The median of p(pi(1..n)) by one or two selections. */
double median_by_selection(const f_int *n, const double *p, f_int *pi, bool sum_form) {
  const f_int one = 1;
  const double half = (double)*n / 2;
  const f_int nh = ifloor_(&half) + 1;
  ehg106_(&one, n, &nh, &one, p, pi, n);
  // True only for even n. For n = 4, nh is 3 and the second selection finds position 2; it can
  // search 1..nh-1 alone because the first left no larger value before nh. For n = 5 the single
  // selection at 3 suffices.
  if (*n - nh + 1 < nh) {
    const f_int nh1 = nh - 1;
    ehg106_(&one, &nh1, &nh1, &one, p, pi, n);
    const double a = p[pi[nh - 1] - 1], b = p[pi[nh - 2] - 1];
    return sum_form ? a + b : (a + b) * 0.5;
  }
  return sum_form ? 2 * p[pi[nh - 1] - 1] : p[pi[nh - 1] - 1];
}
}  // namespace

void lowesw_(const double *res, const f_int *n_, double *rw, f_int *pi) {
  {
    const s_arg_check check("lowesw");
    const double n = check.size(n_, "n");
    check(res, n, "residuals");
    check(rw, n, "w");
    check(pi, n, "pi");
  }
  const f_int n = *n_;
  for (f_int i = 0; i < n; ++i) {
    rw[i] = std::fabs(res[i]);
    pi[i] = i + 1;
  }
  if (n < 1) return;
  // Three times the doubled median is six times the median absolute residual. rw serves as scratch
  // for the absolute residuals here and is overwritten with weights below.
  const double cmad = 3 * median_by_selection(n_, rw, pi, true);
  const f_int one = 1;
  // A median of practically zero would make r / cmad meaningless, so every point keeps full
  // weight.
  if (cmad < d1mach_(&one)) {
    for (f_int i = 0; i < n; ++i) rw[i] = 1;
    return;
  }
  // The cutoffs settle the ends without evaluating the bisquare. With cmad = 6, a residual of 3
  // gets (1 - 0.25)² = 0.5625, one above 5.994 gets 0 and one up to 0.006 gets 1.
  const double c9 = 0.999 * cmad, c1 = 0.001 * cmad;
  for (f_int i = 0; i < n; ++i) {
    const double r = std::fabs(res[i]);
    if (r > c9) rw[i] = 0;
    else if (r > c1) rw[i] = (1 - (r / cmad) * (r / cmad)) * (1 - (r / cmad) * (r / cmad));
    else rw[i] = 1;
  }
}

void lowesp_(const f_int *n_, const double *y, const double *yhat, const double *pwgts,
             const double *rwgts, f_int *pi, double *ytilde) {
  {
    const s_arg_check check("lowesp");
    const double n = check.size(n_, "n");
    check(y, n, "y");
    check(yhat, n, "fitted");
    check(pwgts, n, "weights");
    check(rwgts, n, "robustness");
    check(pi, n, "pi");
    check(ytilde, n, "ytilde");
  }
  const f_int n = *n_;
  if (n <= 0) return;
  for (f_int i = 0; i < n; ++i) {
    // ytilde is scratch until the last loop: first scaled absolute residuals for the median, then
    // the terms of the sum.
    ytilde[i] = std::fabs(y[i] - yhat[i]) * std::sqrt(pwgts[i]);
    pi[i] = i + 1;
  }
  const double mad = median_by_selection(n_, ytilde, pi, false);
  // Dividing by 5 makes r² * pwgts / c equal 5u², where u is the scaled residual over 6 mad. If
  // rwgts holds the bisquare weights (1 - u²)², each term below is (1 - 5u²)(1 - u²), the
  // derivative of u(1 - u²)². With mad = 1, r = 3 and unit prior weight, c is 7.2 and the first
  // factor is 1 - 9 / 7.2 = -0.25.
  double c = (6 * mad) * (6 * mad) / 5;
  for (f_int i = 0; i < n; ++i) {
    const double r = y[i] - yhat[i];
    ytilde[i] = (1 - r * r * pwgts[i] / c) * std::sqrt(rwgts[i]);
  }
  double sum = 0;
  // Summing from the last element down fixes the rounding of the total; another order could change
  // the last bits.
  for (f_int i = n - 1; i >= 0; --i) sum += ytilde[i];
  c = (double)n / sum;
  // A point with robustness weight 0 gets its fitted value as pseudovalue; the others move from
  // the fit by their residual times c * rwgts.
  for (f_int i = 0; i < n; ++i) ytilde[i] = yhat[i] + c * rwgts[i] * (y[i] - yhat[i]);
}
