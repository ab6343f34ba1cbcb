/*
 * shapiro.cpp — the Shapiro-Wilk W statistic of a sorted sample, its
 * coefficients and its significance level, by Royston's Applied Statistics
 * algorithm AS R94 (1995) for a complete sample, in double precision.  The
 * coefficients come from normal scores corrected by Royston's polynomials
 * in 1/sqrt(n); the significance level from a normalising transformation of
 * log(1 - W) whose mean and spread are polynomials in n (n <= 11) or log n.
 * The polynomial coefficients are the published ones.
 */
#include <cmath>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/distributions/fortran_dist.h"
#include "stats/distributions/shapiro.h"

namespace {
double c1[6] = {0.0, 0.221157, -0.147981, -2.071190, 4.434685, -2.706056};
double c2[6] = {0.0, 0.042981, -0.293762, -1.752461, 5.682633, -3.582633};
double c3[4] = {0.5440, -0.39978, 0.025054, -6.714e-4};
double c4[4] = {1.3822, -0.77857, 0.062767, -0.0020322};
double c5[4] = {-1.5861, -0.31082, -0.083751, 0.0038915};
double c6[3] = {-0.4803, -0.082676, 0.0030302};
double g[2] = {-2.273, 0.459};
constexpr double kSmall = 1e-19;
constexpr double kPi6 = 1.909859, kStqr = 1.047198;

double poly(double *c, f_int n, double x) { return tovanhorner_(c, &n, &x); }
}  // namespace

void tovanshapiro_(double *x, f_int *np, double *a, f_int *n2p, double *w, double *pw,
                   f_int *ifault) {
  {
    const s_arg_check check("tovanshapiro");
    const double nn = check.size(np, "n"), half = check.size(n2p, "n2");
    check(x, nn, "x");
    check(a, half, "a");
    check(w, 1, "w");
    check(pw, 1, "pw");
    check(ifault, 1, "ifault");
  }
  const f_int n = *np, n2 = *n2p, half = n / 2;
  *pw = 1;
  if (!(*w < 0)) *w = 1;
  if (n2 < half) {
    *ifault = 3;
    return;
  }
  if (n < 3) {
    *ifault = 1;
    return;
  }
  const double an = static_cast<double>(n);
  // Coefficients.
  if (n == 3) {
    a[0] = 0.70711;
  } else {
    double summ2 = 0;
    for (f_int i = 1; i <= n2; i++) {
      double q = (i - 0.375) / (an + 0.25);
      double m;
      tovanqnorm_(&q, &m);
      a[i - 1] = m;
      summ2 += m * m;
    }
    summ2 *= 2;
    const double ssumm2 = std::sqrt(summ2), rsn = 1 / std::sqrt(an);
    const double m1 = a[0];
    const double a1 = poly(c1, 6, rsn) - m1 / ssumm2;
    f_int i1;
    double fac;
    if (n > 5) {
      const double m2 = a[1];
      const double a2 = poly(c2, 6, rsn) - m2 / ssumm2;
      fac = std::sqrt((summ2 - 2 * m1 * m1 - 2 * m2 * m2) / (1 - 2 * a1 * a1 - 2 * a2 * a2));
      a[0] = a1;
      a[1] = a2;
      i1 = 3;
    } else {
      fac = std::sqrt((summ2 - 2 * m1 * m1) / (1 - 2 * a1 * a1));
      a[0] = a1;
      i1 = 2;
    }
    for (f_int i = i1; i <= half; i++) a[i - 1] = -a[i - 1] / fac;
  }
  double w1;
  if (*w < 0) {  // the significance level of -w alone
    w1 = 1 + *w;
    *ifault = 0;
  } else {
    const double range = x[n - 1] - x[0];
    if (!(range >= kSmall)) {
      *ifault = 6;
      return;
    }
    // Centred sums of the full antisymmetric coefficient vector and of the
    // scaled sample.
    std::vector<double> coef(n, 0.0);
    for (f_int i = 0; i < half; i++) {
      coef[i] = -a[i];
      coef[n - 1 - i] = a[i];
    }
    double sa = 0, sx = 0;
    for (f_int i = 0; i < n; i++) {
      sa += coef[i];
      sx += x[i] / range;
    }
    sa /= an;
    sx /= an;
    double ssa = 0, ssx = 0, sax = 0;
    for (f_int i = 0; i < n; i++) {
      const double da = coef[i] - sa, dx = x[i] / range - sx;
      ssa += da * da;
      ssx += dx * dx;
      sax += da * dx;
    }
    const double ssassx = std::sqrt(ssa * ssx);
    w1 = (ssassx - sax) * (ssassx + sax) / (ssa * ssx);
    *ifault = n > 5000 ? 2 : 0;
  }
  *w = 1 - w1;
  // Significance level.
  if (n == 3) {
    const double p = kPi6 * (std::asin(std::sqrt(*w)) - kStqr);
    *pw = p < 0 ? 0 : p;  // the rounded constants would give -8.6e-7 at W = 3/4
    return;
  }
  double y = std::log(w1), m, s;
  if (n <= 11) {
    const double gamma = poly(g, 2, an);
    if (y >= gamma) {
      *pw = kSmall;
      return;
    }
    y = -std::log(gamma - y);
    m = poly(c3, 4, an);
    s = std::exp(poly(c4, 4, an));
  } else {
    const double xx = std::log(an);
    m = poly(c5, 4, xx);
    s = std::exp(poly(c6, 3, xx));
  }
  double z = -(y - m) / s;
  double out;
  tovanpnorm_(&z, &out);
  *pw = out;
}
