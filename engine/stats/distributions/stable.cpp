/*
 * stable.cpp — stable random numbers by Chambers, Mallows and Stuck (1976).
 *
 * One stable deviate is a closed-form function of the index alpha, the
 * skewness beta', a uniform u and a standard exponential w.  The routines
 * work in single precision as the method's published RSTAB does, with a
 * rational tangent (mytan_), tan(x)/x (tan2_) and (e^z - 1)/z (d2_) that
 * stay finite at their removable singularities.  They draw nothing: the
 * caller supplies u and w.
 */
#include <cmath>

#include "stats/distributions/deviates.h"

namespace {
constexpr float piby2 = 1.5707964f;
constexpr float thr1 = 0.99f;
constexpr float piby4 = 0.7853982f;
constexpr float pi = 3.1415927f;
constexpr float p0 = 129.22104f, p1 = -8.876624f, p2 = 0.052864447f;
constexpr float q0 = 164.52933f, q1 = -45.132057f, q2 = 1.0f;
constexpr double dp1 = 840.0668525364832, dp2 = 20.001114158996458;
constexpr double dq1 = 1680.1337050729664, dq2 = 180.01337040739, dq3 = 1;
}  // namespace

// tan(x) in single precision by reduction to [0, pi/4] and a rational form.
float mytan_(float *x) {
  bool neg = *x < 0;
  float r = std::fabs(*x);
  bool inv = false;
  if (r > piby4) {
    r = r - std::trunc(r / pi) * pi;
    if (r > piby2) {
      neg = !neg;
      r = pi - r;
    }
    if (r > piby4) {
      r = piby2 - r;
      inv = true;
    }
  }
  const float y = r / piby4;
  const float y2 = y * y;
  float t = y * (p0 + y2 * (p1 + y2 * p2)) / (q0 + y2 * (q1 + y2 * q2));
  if (neg) t = -t;
  if (inv) t = 1 / t;
  return t;
}

// tan(x)/x, finite at 0.
float tan2_(float *x) {
  if (std::fabs(*x) > piby4) return mytan_(x) / *x;
  const float y = std::fabs(*x) / piby4;
  const float y2 = y * y;
  return (p0 + y2 * (p1 + y2 * p2)) / (piby4 * (q0 + y2 * (q1 + y2 * q2)));
}

// (e^z - 1)/z, finite at 0.
float d2_(float *z) {
  if (std::fabs(*z) > 0.1f) return (std::exp(*z) - 1.0f) / *z;
  const float s = *z * *z;
  const double v = dp1 + s * dp2;
  return static_cast<float>(2 * v / (dq1 + s * (dq2 + s * dq3) - *z * v));
}

// One stable deviate from alpha, beta', a uniform u and an exponential w.
float srstab_(float *alpha, float *bprime, float *u, float *w) {
  const float eps = 1 - *alpha;
  const float h = (*u - 0.5f) * piby2;
  float hh = h;
  const float a = h * tan2_(&hh);
  float eh = eps * h;
  const float bb = tan2_(&eh);
  const float b = eps * h * bb;
  float tau;
  if (eps > -0.99f) {
    float ep = eps * piby2;
    tau = *bprime / (tan2_(&ep) * piby2);
  } else {
    float ep = (1 - eps) * piby2;
    tau = *bprime * piby2 * eps * (1 - eps) * tan2_(&ep);
  }
  float a2, a2p, b2, b2p;
  if (a > thr1) {
    const double da2 = static_cast<double>(a) * a, db2 = static_cast<double>(b) * b;
    a2 = static_cast<float>(1 - da2);
    a2p = static_cast<float>(1 + da2);
    b2 = static_cast<float>(1 - db2);
    b2p = static_cast<float>(1 + db2);
  } else {
    a2 = 1 - a * a;
    a2p = 1 + a * a;
    b2 = 1 - b * b;
    b2p = 1 + b * b;
  }
  const float z = a2p * (b2 + 2 * h * bb * tau) / (*w * a2 * b2p);
  const float L = std::log(z);
  float arg = eps * L / (1 - eps);
  const float d = d2_(&arg) * (L / (1 - eps));
  const float r = (1 + eps * d) * 2 * ((a - b) * (1 + a * b) - h * tau * bb * (b * a2 - 2 * a)) / (a2 * b2p) +
                  tau * d;
  if (std::isfinite(r)) return r;
  // For an index near 0, d grows beyond the single range and the two terms
  // become Inf - Inf (0 * Inf when tau is 0), or the first overflows while
  // the sum would not.  The deviate is X + d c with c = eps X + tau; it is
  // formed again in double, and when d is beyond even that range the
  // deviate is infinite with the sign of c (X when c vanishes).  Finite
  // deviates keep the published single-precision evaluation.
  const double N = (static_cast<double>(a) - b) * (1 + static_cast<double>(a) * b) -
                   static_cast<double>(h) * tau * bb * (static_cast<double>(b) * a2 - 2.0 * a);
  const double X = 2 * N / (static_cast<double>(a2) * b2p);
  if (std::isnan(X) || std::isnan(L)) return r;
  const double c = eps * X + tau;
  const double one_eps = 1 - eps, argd = eps * static_cast<double>(L) / one_eps;
  const double dd = argd == 0 ? L / one_eps : std::expm1(argd) / argd * (L / one_eps);
  if (std::isinf(dd)) return static_cast<float>(c == 0 ? X : (c > 0 ? dd : -dd));
  return static_cast<float>(X + dd * c);
}

void stable_(double *result, double *alpha, double *bprime, double *u, double *w) {
  float fa = static_cast<float>(*alpha), fb = static_cast<float>(*bprime);
  float fu = static_cast<float>(*u), fw = static_cast<float>(*w);
  *result = srstab_(&fa, &fb, &fu, &fw);
}
