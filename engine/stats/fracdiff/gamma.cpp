/*
 * gamma.cpp — the gamma-function family of the fractional-differencing code:
 * Γ(x), 1/Γ(x), ln|Γ(x)| with its sign, the Stirling correction term above
 * 10, the under/overflow limits of Γ and the Chebyshev-series tools.
 *
 * Γ on (0, 1] comes from a Chebyshev series of Γ(1 + y) − 0.9375, shifted to
 * any |x| ≤ 10 by the recurrence; above 10 Stirling's formula with a
 * Chebyshev series for the correction term; negative arguments by the
 * reflection formula.  No routine aborts: each prints its message, records a
 * code in the shared block sfracdiffgammcommon_ (fatal, warning) and returns
 * a fallback value.  Callers reset the block and test it after each call.
 *
 * The two coefficient tables were computed for this file in 60-digit
 * arithmetic by Chebyshev-Gauss quadrature on 160 nodes (mpmath).
 */
#include <cmath>
#include <cstring>

#include "core/interface/fortran_util.h"
#include "core/interface/xerror.h"
#include "stats/fracdiff/fracdiff.h"

S_EXPORT f_int dblepr_(const char *label, const f_int *nchar, const double *data, const f_int *n,
                       f_charlen len);
S_EXPORT f_int realpr_(const char *label, const f_int *nchar, const float *data, const f_int *n,
                       f_charlen len);
S_EXPORT f_int intpr_(const char *label, const f_int *nchar, const f_int *data, const f_int *n,
                      f_charlen len);

extern "C" {
__attribute__((visibility("default"))) fd_codes sfracdiffgammcommon_ = {0, 0};
}

namespace {

// Chebyshev series of Γ(1 + y) − 0.9375 in T_k(2y − 1), 0 ≤ y ≤ 1.
double gamcs[42] = {
    8.5711955909893314e-3,  4.4153813248410068e-3,  5.6850436815993634e-2,
    -4.2198353964185605e-3, 1.3268081812124602e-3,  -1.8930245297988804e-4,
    3.6069253274412453e-5,  -6.0567619044608642e-6, 1.0558295463022833e-6,
    -1.811967365542384e-7,  3.1177249647153223e-8,  -5.3542196390196871e-9,
    9.1932755198595889e-10, -1.5779412802883398e-10, 2.7079806229349545e-11,
    -4.6468186538257301e-12, 7.9733501920074197e-13, -1.368078209830916e-13,
    2.3473194865638007e-14, -4.0274326149490669e-15, 6.9100517473721009e-16,
    -1.1855845002219929e-16, 2.034148542496374e-17, -3.4900543417174058e-18,
    5.9879938564853056e-19, -1.0273780578722281e-19, 1.7627028160605298e-20,
    -3.0243206537353063e-21, 5.1889146602183978e-22, -8.9027708424565767e-23,
    1.5274740684933426e-23, -2.620731256187363e-24,  4.4964640478305358e-25,
    -7.7147127313369087e-26, 1.3236354531260443e-26, -2.2709994129427483e-27,
    3.8964189980016513e-28, -6.6851981151096377e-29, 1.1469986630894358e-29,
    -1.9679385862325896e-30, 3.3764488164843627e-31, -5.7930703167801231e-32};

// Chebyshev series of x·(ln Γ(x) − Stirling) in T_k(2(10/x)² − 1), x ≥ 10.
double algmcs[15] = {
    1.6663894804518632e-1,  -1.3849481760675638e-5, 9.8108256469247294e-9,
    -1.8091294755724942e-11, 6.2210980418926052e-14, -3.3996150054177219e-16,
    2.6831819984826987e-18, -2.8680424353346433e-20, 3.9628370610464349e-22,
    -6.831888753985773e-24, 1.4292273559424001e-25, -3.5475981581006874e-27,
    1.0256800579247236e-28, -3.40110223519101e-30,  1.276642119142403e-31};

const double sq2pil = 0.9189385332046728;   // ln √(2π)
const double sqpi2l = 0.22579135264472744;  // ln √(π/2)
const double pi = 3.141592653589793;

double d1(f_int i) { return d1mach_(&i); }

// Message followed by its value as a one-element (or empty) vector.
void say_d(const char *msg, double v, f_int n = 1) {
  f_int len = (f_int)std::strlen(msg);
  dblepr_(msg, &len, &v, &n, len);
}
void say_i(const char *msg, f_int v) {
  f_int len = (f_int)std::strlen(msg), one = 1;
  intpr_(msg, &len, &v, &one, len);
}
void say_r(const char *msg, float v) {
  f_int len = (f_int)std::strlen(msg), one = 1;
  realpr_(msg, &len, &v, &one, len);
}
void fatal(f_int code) { sfracdiffgammcommon_.fatal = code; }
void warn(f_int code) { sfracdiffgammcommon_.warn = code; }

// State kept from the first call of each routine.
f_int ngam = 0;
double gxmin, gxmax, xsml, gdxrel;
f_int nalgm = 0;
double xbig, lxmax;
double lnxmax = 0, lndxrel;

}  // namespace

double sfracdiffdcsevl_(double *x, double *cs, f_int *n) {
  if (*n < 1) {
    say_i("dcsevl : number of terms le 0", *n);
    fatal(41);
    return d1(2);
  }
  if (*n > 1000) {
    say_i("dcsevl : number of terms gt 1000", *n);
    fatal(42);
    return d1(2);
  }
  if (*x < -1.1 || *x > 1.1) {
    say_d("dcsevl : x outside (-1,+1)", *x);
    fatal(43);
    return d1(2);
  }
  double b0 = 0, b1 = 0, b2 = 0;
  const double twox = 2 * *x;
  for (f_int i = *n; i >= 1; --i) {  // Clenshaw recurrence from the last term down
    b2 = b1;
    b1 = b0;
    b0 = twox * b1 - b2 + cs[i - 1];
  }
  return 0.5 * (b0 - b2);
}

float sfracdiffinitds_(double *os, f_int *nos, float *eta) {
  float err = 0;
  f_int i = 1;
  for (f_int ii = 1; ii <= *nos; ++ii) {
    i = *nos + 1 - ii;
    err += std::fabs((float)os[i - 1]);
    if (err > *eta) break;
  }
  if (*nos >= 1 && i == *nos) {
    say_r("initds : eta may be too small", *eta);
    warn(32);
  }
  return (float)i;
}

void sfracdiffd9gaml_(double *xmin, double *xmax) {
  const double alnsml = std::log(d1(1));
  *xmin = -alnsml;
  bool ok = false;
  for (int i = 0; i < 10; ++i) {  // Newton steps on ln Γ(xmin) = ln(smallest)
    const double xold = *xmin;
    const double xln = std::log(*xmin);
    *xmin -= *xmin * ((*xmin + 0.5) * xln - *xmin - 0.2258 + alnsml) / (*xmin * xln + 0.5);
    if (std::fabs(*xmin - xold) < 0.005) {
      ok = true;
      break;
    }
  }
  if (!ok) {
    say_d("d9gaml : unable to find xmin", 0, 0);
    fatal(21);
    return;
  }
  *xmin = 0.01 - *xmin;
  const double alnbig = std::log(d1(2));
  *xmax = alnbig;
  ok = false;
  for (int i = 0; i < 10; ++i) {  // Newton steps on ln Γ(xmax) = ln(largest)
    const double xold = *xmax;
    const double xln = std::log(*xmax);
    *xmax -= *xmax * ((*xmax - 0.5) * xln - *xmax + 0.9189 - alnbig) / (*xmax * xln - 0.5);
    if (std::fabs(*xmax - xold) < 0.005) {
      ok = true;
      break;
    }
  }
  if (!ok) {
    say_d("d9gaml : unable to find xmax", 0, 0);
    fatal(22);
    return;
  }
  *xmax -= 0.01;
  *xmin = std::fmax(*xmin, 1 - *xmax);
}

double sfracdiffd9lgmc_(double *x) {
  if (nalgm == 0) {
    f_int n15 = 15;
    float eta = (float)d1(3);
    nalgm = (f_int)sfracdiffinitds_(algmcs, &n15, &eta);
    xbig = 1 / std::sqrt(d1(3));
    lxmax = std::exp(std::fmin(std::log(d1(2) / 12), -std::log(12 * d1(1))));
  }
  if (*x < 10) {
    say_d("d9lgmc : x must be ge 10", *x);
    fatal(51);
    return d1(2);
  }
  if (*x >= lxmax) {
    say_d("d9lgmc : x so big d9lgmc underflows", *x);
    warn(51);
    return 0;
  }
  if (*x >= xbig) return 1 / (12 * *x);
  double t = 10 / *x;
  t = 2 * t * t - 1;
  return sfracdiffdcsevl_(&t, algmcs, &nalgm) / *x;
}

double sfracdiffdgamma_(double *xp) {
  const double x = *xp;
  if (ngam == 0) {
    f_int n42 = 42;
    float eta = 0.1f * (float)d1(3);
    ngam = (f_int)sfracdiffinitds_(gamcs, &n42, &eta);
    sfracdiffd9gaml_(&gxmin, &gxmax);
    if (sfracdiffgammcommon_.fatal != 0) return d1(2);
    xsml = std::exp(std::fmax(std::log(d1(1)), -std::log(d1(2))) + 0.01);
    gdxrel = std::sqrt(d1(4));
  }
  double y = std::fabs(x);
  if (y <= 10) {
    f_int n = (f_int)x;
    if (x < 0) --n;
    y = x - (double)n;  // fractional part in [0, 1)
    --n;
    double t = 2 * y - 1;
    double g = 0.9375 + sfracdiffdcsevl_(&t, gamcs, &ngam);
    if (n == 0) return g;
    if (n > 0) {  // upward recurrence Γ(y + i + 1) = (y + i)·Γ(y + i)
      for (f_int i = 1; i <= n; ++i) g *= y + (double)i;
      return g;
    }
    const f_int k = -n;
    if (x == 0) {
      say_d("dgamma : x is 0", x);
      fatal(11);
      return d1(2);
    }
    if (x < 0 && x + (double)k - 2 == 0) {
      say_d("dgamma : x is a negative integer", x);
      fatal(12);
      return d1(2);
    }
    if (x < -0.5 && std::fabs((x - std::trunc(x - 0.5)) / x) < gdxrel) warn(11);
    if (y < xsml) {
      say_d("dgamma : x is too close to 0", x);
      fatal(13);
      return d1(2);
    }
    for (f_int i = 1; i <= k; ++i) g /= x + (double)i - 1;  // downward recurrence
    return g;
  }
  if (x > gxmax) {
    say_d("dgamma : x so big gamma overflows", x);
    fatal(14);
    return d1(2);
  }
  if (x < gxmin) {
    say_d("dgamma : x so small gamma underflows", x);
    warn(12);
    return 0;
  }
  const f_int before = sfracdiffgammcommon_.fatal;
  const double corr = sfracdiffd9lgmc_(&y);
  if (sfracdiffgammcommon_.fatal != 0 && before == 0) return 0;
  double g = std::exp((y - 0.5) * std::log(y) - y + sq2pil + corr);
  if (x > 0) return g;
  if (std::fabs((x - std::trunc(x - 0.5)) / x) < gdxrel) {
    say_d("dgamma : x too near a negative integer", x);
    warn(11);
  }
  // sin(πy) of an integral y is not exactly 0 in floating point, so test
  // integrality itself: Γ has a pole there, not a huge value.
  const double s = std::sin(pi * y);
  if (s == 0 || std::trunc(x) == x) {
    say_d("dgamma : x is a negative integer", x);
    fatal(12);
    return d1(2);
  }
  return -pi / (y * s * g);  // reflection formula
}

double sfracdiffdlngam_(double *xp) {
  const double x = *xp;
  if (lnxmax == 0) {
    lnxmax = d1(2) / std::log(d1(2));
    lndxrel = std::sqrt(d1(4));
  }
  double y = std::fabs(x);
  if (y <= 10) {
    const f_int before = sfracdiffgammcommon_.fatal;
    const double g = sfracdiffdgamma_(xp);
    if (sfracdiffgammcommon_.fatal != 0 && before == 0) return d1(2);
    return std::log(std::fabs(g));
  }
  if (y > lnxmax) {
    say_d("dlngam : abs(x) so big dlngam overflows", x);
    fatal(61);
    return d1(2);
  }
  if (x > 0) return sq2pil + (x - 0.5) * std::log(x) - x + sfracdiffd9lgmc_(&y);
  const double s = std::fabs(std::sin(pi * y));
  if (s == 0 || std::trunc(x) == x) {  // a pole, whatever sin(πy) rounds to
    say_d("dlngam : x is a negative integer", x);
    fatal(62);
    return d1(2);
  }
  const double r = sqpi2l + (x - 0.5) * std::log(y) - x - std::log(s) - sfracdiffd9lgmc_(&y);
  if (std::fabs((x - std::trunc(x - 0.5)) * r / x) < lndxrel) {
    say_d("dlngam : x too near a negative integer", x);
    warn(61);
  }
  return r;
}

void sfracdiffdlgams_(double *x, double *dlgam, double *sgngam) {
  const f_int before = sfracdiffgammcommon_.fatal;
  *dlgam = sfracdiffdlngam_(x);
  if (sfracdiffgammcommon_.fatal != 0 && before == 0) return;
  *sgngam = 1;
  if (*x > 0) return;
  const f_int k = (f_int)(std::fmod(-std::trunc(*x), 2.0) + 0.1);
  if (k == 0) *sgngam = -1;
}

double sfracdiffdgamr_(double *x) {
  if (*x <= 0 && std::trunc(*x) == *x) return 0;  // poles of Γ: 1/Γ is 0
  const f_int before = sfracdiffgammcommon_.fatal;
  if (std::fabs(*x) <= 10) {
    const double g = sfracdiffdgamma_(x);
    if (sfracdiffgammcommon_.fatal != 0 && before == 0) return d1(2);
    return 1 / g;
  }
  double alngx = 0, sgngx = 1;
  sfracdiffdlgams_(x, &alngx, &sgngx);
  if (sfracdiffgammcommon_.fatal != 0 && before == 0) return 0;
  return sgngx * std::exp(-alngx);
}
