/*
 * lsd_integrals.cpp — integrals of exp of linear and cubic pieces: closed
 * forms for linear exponents (tails and linear intervals), Gauss-Legendre
 * quadrature for cubic exponents, the inverse tail integral and the guarded
 * logarithm and exponential every log-spline routine uses.
 */
#include <algorithm>
#include <cmath>

#include "glmx/logspline/lsd.h"

namespace lsd {

namespace {
// Positive nodes and weights of the 6- and 64-point Gauss-Legendre rules;
// index 0 unused.  6-point nodes ascend, 64-point nodes descend.
double yy6[4], ww6[4], yy7[33], ww7[33];
// Set once both rules are filled; m1int builds the tables on first use if no caller has run
// quadalloc.
bool tablesReady = false;

// Roots of the Legendre polynomial of degree n by Newton's method, largest
// first, with their weights.
void legendre(int n, double *y, double *w) {
  int h = n / 2;
  for (int i = 1; i <= h; ++i) {
    double z = std::cos(M_PI * (i - 0.25) / (n + 0.5));
    double dp = 0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1, p1 = 0;
      for (int j = 1; j <= n; ++j) {
        // Three-term recurrence: after step j, p0 is the Legendre polynomial of degree j at z and
        // p1 the one of degree j - 1, which together give the derivative below.
        double p2 = p1;
        p1 = p0;
        p0 = ((2.0 * j - 1) * z * p1 - (j - 1.0) * p2) / j;
      }
      dp = n * (z * p0 - p1) / (z * z - 1);
      double z1 = z;
      z = z1 - p0 / dp;
      if (std::fabs(z - z1) < 1e-16) break;
    }
    // Evaluated again at the final z, since the weight needs the derivative at the root itself and
    // not at the previous iterate.
    double p0 = 1, p1 = 0;
    for (int j = 1; j <= n; ++j) {
      double p2 = p1;
      p1 = p0;
      p0 = ((2.0 * j - 1) * z * p1 - (j - 1.0) * p2) / j;
    }
    dp = n * (z * p0 - p1) / (z * z - 1);
    y[i] = z;
    w[i] = 2 / ((1 - z * z) * dp * dp);
  }
}

inline double sgn(double e) { return e < 0 ? -1.0 : 1.0; }

// e_m(t): the antiderivative of t^m exp(c0 + c1 t) divided by exp(c0 + c1 t).
double em(double d, double t, int m) {
  // sum_k (-1)^k m!/(m-k)! t^(m-k) d^(k+1), by Horner in t
  double coef[8];
  double f = 1;
  for (int k = 0; k <= m; ++k) {
    // For m = 1 the coefficients are d and -d*d, giving d*t - d*d. The array has room for m up to
    // 7; callers go up to 6.
    coef[k] = ((k % 2) ? -f : f) * std::pow(d, k + 1);
    f *= (m - k);
  }
  double r = 0;
  for (int k = 0; k <= m; ++k) r = r * t + coef[k];
  return r;
}

// Multiplies e by the exponential through logarithms, so that the size can be capped before exp is
// taken; the sign of e is put back outside.
double fctf1(int s, double c0, double c1, double x, double e) {
  return s * sgn(e) * myexp(std::min(mylog(std::fabs(e)) + c1 * x + c0, 600.0));
}

double fctf2(double c0, double c1, double a, double b, double ea, double eb) {
  return sgn(eb) * myexp(std::min(mylog(std::fabs(eb)) + c1 * b + c0, 600.0)) -
         sgn(ea) * myexp(std::min(mylog(std::fabs(ea)) + c1 * a + c0, 600.0));
}
}  // namespace

// Zero, negative and tiny arguments get a finite floor, so a vanishing factor becomes a negligible
// term instead of minus infinity.
double mylog(double x) { return x < 1e-249 ? -575.64627 : std::log(x); }
// The cap is exp(576), about 1.4e250, so the limit of 600 that callers apply to the exponent is
// cut further here.
double myexp(double x) { return x > 576 ? std::exp(576.0) : std::exp(x); }
double getf(const LsdPiece &c, double x) { return std::exp(pol3(c, x)); }
double pol3(const LsdPiece &c, double x) { return ((c.c[3] * x + c.c[2]) * x + c.c[1]) * x + c.c[0]; }

double inp3(const LsdMoments &k, const LsdPiece &c) {
  return k.m[0] * c.c[0] + k.m[1] * c.c[1] + k.m[2] * c.c[2] + k.m[3] * c.c[3];
}

// Integral of the product of two cubics against the density. It reads moments up to 6, so k must
// have been filled with all set.
double mat3(const LsdMoments &k, const LsdPiece &u, const LsdPiece &v) {
  double r = 0;
  for (int i = 0; i < 4; ++i) {
    if (u.c[i] == 0) continue;
    double s = 0;
    for (int j = 0; j < 4; ++j) s += k.m[i + j] * v.c[j];
    r += u.c[i] * s;
  }
  return r;
}

// Moments of a tail: s = 1 integrates from minus infinity to x, s = -1 from x to infinity. The
// slope must be nonzero, and without all only m[0] is written.
void l1int(LsdMoments &out, const LsdPiece &c, int s, int all, double x) {
  double d = 1 / c.c[1];
  int top = all ? 6 : 0;
  for (int m = 0; m <= top; ++m) out.m[m] = fctf1(s, c.c[0], c.c[1], x, em(d, x, m));
}

void l2int(LsdMoments &out, const LsdPiece &c, int all, double a, double b) {
  int top = all ? 6 : 0;
  if (!(c.c[1] == 0)) {
    double d = 1 / c.c[1];
    for (int m = 0; m <= top; ++m) out.m[m] = fctf2(c.c[0], c.c[1], a, b, em(d, a, m), em(d, b, m));
  } else {
    // A zero slope leaves a constant times a power of t, whose integral is (b^(m+1) - a^(m+1)) /
    // (m + 1); pa and pb gain one power per round.
    double e = myexp(c.c[0]);
    double pa = a, pb = b;
    for (int m = 0; m <= top; ++m) {
      out.m[m] = (pb - pa) * e / (m + 1);
      pa *= a;
      pb *= b;
    }
  }
}

void m1int(LsdMoments &out, int all, const LsdPiece &c, int rule, double a, double b) {
  for (double &v : out.m) v = 0;
  if (a == b) return;
  if (!tablesReady) quadalloc();
  double mid = (a + b) / 2, h = (b - a) / 2;
  const double *y = rule == 1 ? yy6 : yy7;
  const double *w = rule == 1 ? ww6 : ww7;
  int nn = rule == 1 ? 3 : 32;
  int top = all ? 6 : 0;
  for (int i = 1; i <= nn; ++i) {
    for (int sgnk = -1; sgnk <= 1; sgnk += 2) {
      double t = mid + sgnk * h * y[i];
      double f = h * w[i] * myexp(pol3(c, t));
      for (int m = 0; m <= top; ++m) {
        out.m[m] += f;
        // f picks up one more factor t each time, so a single exp per node serves all the moments.
        f *= t;
      }
    }
  }
}

double z1int(const LsdPiece &c, int s, double x) {
  // The result is positive when s and the slope agree in sign, as they do for a tail that decays:
  // s = -1 with slope -2 gives sg = 1.
  double sg = c.c[1] < 0 ? -s : s;
  return sg * myexp(std::min(mylog(std::fabs(1 / c.c[1])) + c.c[1] * x + c.c[0], 600.0));
}

double z2int(const LsdPiece &c, double a, double b) {
  if (a == b) return 0;
  if (c.c[1] != 0) {
    double e = mylog(std::fabs(1 / c.c[1])) + c.c[1] * a + c.c[0];
    // e and f are the logarithms of the antiderivative's size at a and b; a negative slope makes
    // the antiderivative negative, hence the flip on return.
    double f = e + (b - a) * c.c[1];
    double r = myexp(std::min(f, 600.0)) - myexp(std::min(e, 600.0));
    return c.c[1] < 0 ? -r : r;
  }
  return myexp(c.c[0]) * (b - a);
}

double z3int(const LsdPiece &c, int rule, double a, double b) {
  LsdMoments k;
  m1int(k, 0, c, rule, a, b);
  return k.m[0];
}

double pqexpi(int type, const LsdPiece &c, double s, double y) {
  double a = c.c[0], b = c.c[1];
  // A large finite number, exp(576), because myexp caps its argument; it stands for a mass that
  // the piece cannot reach.
  double inf = myexp(600);
  switch (type) {
    case 1:
      if (y * b < 0) return inf;
      // Solves exp(a + b*x) / b = y: with a = 0, b = 2 and y = 0.5 the logarithm is of 1 and x is
      // 0.
      return (mylog(y * b) - a) / b;
    case 2: {
      if (b == 0) return s + y / std::exp(a);
      double E = myexp(a + b * s);
      if (E + y * b < 0) return inf;
      return (mylog(E + y * b) - a) / b;
    }
    case 3:
      if (y * b > 0) return -inf;
      return (mylog(-y * b) - a) / b;
    default: {
      if (b == 0) return s - y / std::exp(a);
      double E = myexp(a + b * s);
      if (E - y * b < 0) return -inf;
      return (mylog(E - y * b) - a) / b;
    }
  }
}

void quadalloc() {
  double y[33], w[33];
  legendre(6, y, w);  // descending
  for (int i = 1; i <= 3; ++i) {
    // legendre returns the nodes descending; reading them backwards makes the 6-point nodes ascend
    // along with their weights.
    yy6[i] = y[4 - i];
    ww6[i] = w[4 - i];
  }
  legendre(64, yy7, ww7);
  tablesReady = true;
}

}  // namespace lsd
