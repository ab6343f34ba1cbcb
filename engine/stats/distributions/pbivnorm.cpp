/*
 * pbivnorm.cpp — upper-orthant probabilities P(X >= h, Y >= k) of the
 * standard bivariate normal with correlation r, by ACM Algorithm 462
 * (Donnelly 1973) with 15 decimal digits: Owen's T-function series for each
 * limit, exp taken only for arguments below 80, |r| >= 1 answered in closed
 * form.
 */
#include <cmath>

#include "stats/distributions/fortran_dist.h"
#include "stats/distributions/noncentral.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double con = kTwoPi * 1e-15 / 2;
constexpr double explim = 80;

double Phi(double v) {
  double y = v / kSqrt2;
  return (1 + tovanerf_(&y)) / 2;
}

// One pass of the T-function series for the limit pair (wh, wk).
double pass(double b, double wh, double wk, double gw) {
  if (wk == 0) return b;
  double sgn = -1;
  if (std::fabs(wk) == 1) return b + sgn * wk * gw * (1 - gw) / 2;
  if (std::fabs(wk) > 1) {
    sgn = 1;
    wh = wh * wk;
    const double g2 = Phi(wh);
    wk = 1 / wk;
    if (wk < 0) b += 0.5;
    b = b - (gw + g2) / 2 + gw * g2;
  }
  const double h2 = wh * wh / 2;
  const double ex = h2 < explim ? std::exp(-h2) : 0;
  double sn = 1 - ex, w = h2 * ex, ap = 1, sum = sn;
  const double limit = std::fabs(con / wk);
  double term = limit + 1;
  for (int i = 1; std::fabs(term) > limit && i < 100000; i++) {
    sn -= w;
    w = w * h2 / (i + 1);
    ap = -ap * wk * wk;
    term = ap * sn / (2 * i + 1);
    sum += term;
  }
  const double t = (std::atan(wk) - wk * sum) / kTwoPi;
  return b + sgn * t;
}
}  // namespace

double tovanfunpbivnorm_(double *ahp, double *akp, double *rp) {
  const double ah = *ahp, ak = *akp, r = *rp;
  if (std::isnan(ah) || std::isnan(ak) || std::isnan(r)) return ah + ak + r;
  double h = ah, k = ak;
  if (ah == 0) {
    h = ak;
    k = 0;
  }
  const double gh = Phi(-h) / 2, gk = Phi(-k) / 2;
  double b;
  if (r == 0) {
    b = 4 * gh * gk;
  } else if (1 - r * r <= 0) {
    if (r >= 0) b = h < k ? 2 * gk : 2 * gh;
    else b = h + k >= 0 ? 0 : 2 * (gh + gk) - 1;
  } else {
    const double s = std::sqrt(1 - r * r);
    if (h == 0) {
      b = std::atan(r / s) / kTwoPi + 0.25;
    } else {
      const double hk = h * k;
      b = hk > 0 ? gh + gk : (hk == 0 ? gh : gh - 0.5 + gk);
      b = pass(b, -h, (k / h - r) / s, 2 * gh);
      if (k != 0) b = pass(b, -k, (h / k - r) / s, 2 * gk);
    }
  }
  if (b < 0) b = 0;
  if (b > 1) b = 1;
  return b;
}

void tovanpbivnorm_(f_int *n, double *ah, double *ak, double *r, double *out) {
  for (f_int i = 0; i < *n; i++) out[i] = tovanfunpbivnorm_(ah + i, ak + i, r + i);
}
