/*
 * gamma.cpp — log-gamma of real and complex arguments.
 *
 * Real arguments: a rational approximation of gamma on [2, 3], reached by
 * the recurrence gamma(x + 1) = x gamma(x) for 0 < x <= 8; Stirling's
 * asymptotic series above 8; reflection, gamma(x) gamma(-x) = -pi / (x
 * sin(pi x)), for x <= 0.  Complex arguments: a fixed sixteen-term series
 * for moderate |z| and Stirling's series for |z| > 10, with reflection for
 * real parts below 1.
 *
 * At a non-positive whole number gamma has a pole; the reflection formula
 * evaluated in floating point sees sin(pi x) not quite 0 there and would
 * give a large finite value, so every non-positive integer gets the pole
 * value (the largest double) directly.
 */
#include "core/builtins/gamma.h"

#include <cfloat>
#include <cmath>

int SignGam = 1;

namespace {

const double goobie = 0.9189385332046728;  // log sqrt(2 pi)
const double log_pi = 1.1447298858494002;
const double two_pi = 6.283185307179586;

const double p1[6] = {0.0833333333333331, -0.00277777777735865, 0.000793650576493454,
                      -0.0005951896861197, 0.00083645878922,     -0.001633436431};
const double p2[8] = {-42353.68950974409, -20886.861789269886, -8762.710297852149,
                      -2008.5274013072792, -439.3304440600257, -50.10869375297095,
                      -6.744950724592529, 0};
const double q2[8] = {-42353.68950974409, -2980.385330925665, 9940.30741508277,
                      -1528.607273779522, -499.028526621439,  189.498234157028,
                      -23.081551524580124, 1};
const double ber[8] = {0.08333333333333333,     -0.002777777777777778, 0.0007936507936507937,
                       -0.0005952380952380953,  0.0008417508417508417, -0.0019175269175269176,
                       0.00641025641025641,     -0.029550653594771242};
const double cser[16] = {41.624436916439066,     -51.22424102237478,     11.338755813488977,
                         -0.7477326877723884,    0.0087828774930613,     -1.8990302637668305e-06,
                         1.9463345544563955e-09, -1.9934523088635118e-10, 8.433184281450492e-12,
                         1.4861113954815714e-12, -8.060560502839788e-13, 2.92594972165911e-13,
                         -1.021829785106229e-13, 3.6652539317433764e-14, -1.3732900272275489e-14,
                         5.391489815839846e-15};

// gamma(x) for x > 0, by recurrence onto [2, 3].
double gamma_pos(double x) {
  double scale = 1.0;
  while (x < 2) {  // gamma(x) = gamma(x + 1) / x
    scale /= x;
    x += 1;
  }
  while (x > 3) {  // gamma(x) = (x - 1) gamma(x - 1)
    x -= 1;
    scale *= x;
  }
  double t = x - 2, p = 0, q = 0;
  for (int i = 7; i >= 0; i--) {
    p = p * t + p2[i];
    q = q * t + q2[i];
  }
  return scale * (p / q);  // p alone is ~4e4: scale * p would overflow for x near 1e-305
}

// log gamma(x) for large x: Stirling's series.
double gamma_asym(double x) {
  if (std::isinf(x)) return x;  // (x - 0.5) log x - x would be Inf - Inf
  double w = 1 / (x * x);
  double s = p1[0] + w * (p1[1] + w * (p1[2] + w * (p1[3] + w * (p1[4] + w * p1[5]))));
  return (x - 0.5) * std::log(x) - x + goobie + s / x;
}

// log |gamma(x)| for x <= 0, by reflection.
double gamma_neg(double x) {
  if (std::floor(x) == x) return DBL_MAX;  // a pole at every non-positive integer
  double a = x * std::sin(-M_PI * x);
  if (a == 0) return DBL_MAX;
  if (a < 0) {
    SignGam = -1;
    a = -a;
  }
  if (x < -8) return log_pi - std::log(a) - gamma_asym(-x);
  return log_pi - std::log(a) - std::log(gamma_pos(-x));
}

// log gamma(x + iy) by the series for moderate arguments (x >= 1).
void clgamma1(double x, double y, double *re, double *im) {
  double a = x - 1, b = a + 0.5, t = b + 5;
  double c = std::log(y * y + t * t), theta = std::atan2(y, t);
  double D = y * y + a * a, H = -y, L = D + a;
  double P = 1, Q = 0, S = cser[0], T = 0, m = 1;
  for (int k = 1; k <= 15; k++) {
    L = L + 1 - m;
    H = H + 2 * y;
    D = D + m + 2 * a;
    double Pn = (L * P - H * Q) / D;
    Q = (H * P + L * Q) / D;
    P = Pn;
    S += cser[k] * P;
    T += cser[k] * Q;
    m += 2;
  }
  *re = b * c / 2 - y * theta - t + goobie + std::log(S * S + T * T) / 2;
  *im = y * c / 2 + b * theta - y + std::atan2(T, S);
}

// log gamma(x + iy) by Stirling's series (|z| > 10).
// The terms 1/z, 1/z^3, ... are formed from 1/z = conj(z) / |z|^2 with |z|
// from hypot, so that no square of a part (nor |z|^4) overflows for large z.
void clgamma2(double x, double y, double *re, double *im) {
  double r = std::hypot(x, y);
  double c = 2 * std::log(r), theta = std::atan2(y, x);
  double ir = 1 / r;
  double u = x * ir * ir, v = -y * ir * ir;  // 1/z
  double f = u * u - v * v, g = 2 * u * v;    // 1/z^2
  double S = 0, T = 0;
  for (int k = 0; k < 8; k++) {
    S += ber[k] * u;
    T += ber[k] * v;
    double un = f * u - g * v;
    v = g * u + f * v;
    u = un;
  }
  *re = (x - 0.5) * c / 2 - y * theta - x + goobie + S;
  *im = y * c / 2 + (x - 0.5) * theta - y + T;
}

void clgamma_right(double x, double y, double *re, double *im) {
  if (x * x + y * y <= 100)
    clgamma1(x, y, re, im);
  else
    clgamma2(x, y, re, im);
}

}  // namespace

double S_lgamma(double x) {
  SignGam = 1;
  if (x <= 0) return gamma_neg(x);
  if (x > 8) return gamma_asym(x);
  // Below 1e-300 gamma(x) = 1/x - 0.5772... to far more than double
  // precision, and 1/x itself may overflow.
  if (x < 1e-300) return -std::log(x);
  return std::log(gamma_pos(x));
}

double S_lgamma_sign(double x, s_int *sign) {
  double r = S_lgamma(x);
  if (sign) *sign = SignGam;
  return r;
}

double tovanlgamma_(double *x) { return S_lgamma(*x); }

void Clgamma(s_complex_struct *z) {
  double x = z->re, y = z->im, re, im;
  if (x >= 1) {
    clgamma_right(x, y, &re, &im);
  } else {
    double s = std::sin(M_PI * x), c = std::cos(M_PI * x);
    double ch = std::cosh(M_PI * y), sh = std::sinh(M_PI * y);
    double lre, lim;
    clgamma_right(1 - x, -y, &lre, &lim);
    re = log_pi - (std::log(std::hypot(ch * s, sh * c)) + lre);
    im = -(std::atan2(sh * c, ch * s) + lim);
  }
  // The remainder is exact, so the part stays within (-pi, pi] also where
  // im is too large for floor(im / 2pi) * 2pi to come near it.
  im = std::fmod(im, two_pi);
  if (im < 0) im += two_pi;
  if (im > M_PI) im -= two_pi;
  z->re = re;
  z->im = im;
}

void Cgamma(s_complex_struct *z) {
  Clgamma(z);
  double m = std::exp(z->re);
  double im = z->im;
  z->re = m * std::cos(im);
  z->im = m * std::sin(im);
}
