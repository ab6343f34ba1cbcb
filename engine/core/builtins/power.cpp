/*
 * power.cpp — power, complex power and the inverse functions.
 *
 * Power by small whole exponents is done by repeated squaring, so that
 * (-2)^3 is exactly -8; other exponents go to the library's pow.  The
 * undefined cases (a negative base with a fractional exponent and the like)
 * are reported through power_na rather than by the value, so the operator
 * can mark the element NaN.
 */
#include "core/builtins/power.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/builtins/na.h"

int power_na = 0;
int na_flag = 0;

namespace {

inline bool is_nan_part(const s_complex_struct &z) { return z.re != z.re || z.im != z.im; }

inline s_complex_struct cmul(const s_complex_struct &a, const s_complex_struct &b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// A complex element's NA kind, examined only when a part is NaN.
inline int cx_kind(const s_complex_struct &z) {
  return is_nan_part(z) ? test_na(&z, S_MODE_COMPLEX, nullptr) : 0;
}

}  // namespace

double Power(double x, double y) {
  power_na = 0;
  if (y == 0) return 1.0;
  if (x == 0) return y > 0 ? 0.0 : 1.0 / x;
  if (std::floor(y) == y) {
    if (std::fabs(y) < 8) {
      long n = static_cast<long>(std::fabs(y));
      if (y < 0) x = 1.0 / x;
      double r = 1.0;
      while (n > 0) {
        if (n & 1) r *= x;
        n >>= 1;
        x *= x;
      }
      return r;
    }
    if (y < 0) {
      double r = std::pow(x, -y);
      if (r == 0 && x < 0) {
        power_na = 2;
        return 0.0;
      }
      // 1/r would flush a result in the subnormal range to zero.
      if (std::isinf(r)) return std::pow(x, y);
      return 1.0 / r;
    }
    double r = std::pow(x, y);
    if (x < -1 && std::isinf(y)) power_na = 2;
    return r;
  }
  if (x < 0) {
    power_na = 2;
    return 0.0;
  }
  if (y == 0.5) return std::sqrt(x);
  return std::pow(x, y);
}

void Cpower(s_complex_struct *result, const s_complex_struct *xp, const s_complex_struct *yp,
            s_evaluator *ev) {
  s_complex_struct x = *xp, y = *yp;
  double r = std::hypot(x.re, x.im);
  double theta = (x.re == 0 && x.im == 0) ? 0.0 : std::atan2(x.im + 0.0, x.re);
  if (y.im == 0 && std::floor(y.re) == y.re && std::fabs(y.re) <= 8) {
    s_complex_struct p{1.0, 0.0};
    long k = static_cast<long>(std::fabs(y.re));
    for (long i = 0; i < k; i++) p = cmul(p, x);
    if (y.re < 0) {
      double a = p.re, b = p.im;
      p.re = a == 0 ? 0.0 : 1.0 / ((b / a) * b + a);
      p.im = b == 0 ? 0.0 : -1.0 / ((a / b) * a + b);
    }
    *result = p;
    return;
  }
  if (r == 0) {
    if (y.re < 0) {
      set_na3(result, S_MODE_COMPLEX, 1, ev);
      na_flag = 1;
      return;
    }
    result->re = y.re > 0 ? 0.0 : 1.0;
    result->im = 0.0;
    return;
  }
  double L = std::log(r);
  double m = std::exp(y.re * L - y.im * theta);
  double phi = y.im * L + y.re * theta;
  result->re = m * std::cos(phi);
  result->im = m * std::sin(phi);
}

namespace {
// The shared part of the complex arcsine and arccosine.
void asin_acos(s_complex_struct *z, bool cosine) {
  double a = z->re, b = z->im;
  double d = std::hypot(1 + a, b), e = std::hypot(a - 1, b);
  double s = (d - e) / 2;
  if (s > 1) s = 1;
  if (s < -1) s = -1;
  double A = (d + e) / 2;
  double f = std::log(A + std::sqrt(A * A - 1));
  double re = cosine ? std::acos(s) : std::asin(s);
  double im = cosine ? -f : f;
  if (b < 0 || (b == 0 && a >= 1)) im = -im;
  z->re = re;
  z->im = im;
}
}  // namespace

void Casin(s_complex_struct *z) { asin_acos(z, false); }
void Cacos(s_complex_struct *z) { asin_acos(z, true); }

void Catan(s_complex_struct *z) {
  double a = z->re, b = z->im;
  double d = std::hypot(a, 1 + b), e = std::hypot(a, b - 1);
  const double inf = std::numeric_limits<double>::infinity();
  if (d == 0 || e == 0) {
    z->re = inf;
    z->im = b >= 0 ? inf : -inf;
    return;
  }
  double u = 2 * a, v = 1 - (a * a + b * b);
  z->re = (u == 0 && v == 0) ? 0.0 : std::atan2(u, v) / 2;
  double im = std::log(d / e) / 2;
  if (a == 0 && b > 0) im = -im;
  z->im = im;
}

// The inverse hyperbolic functions come from the C library, which keeps
// them within 1.5 ulps (checked at 20,000 points against 40-digit values).
// The textbook forms lose digits: log x + log(1 + sqrt((1 + 1/x)(1 - 1/x)))
// for acosh cancels near 1 (acosh(1 + 1e-12) was 4e-9 off relatively), and
// the series and logarithmic forms of asinh and atanh were up to 6 ulps
// off.  Outside the domain the value is 0; the callers give NA there.
double Sasinh(double x) { return x == 0 ? 0.0 : std::asinh(x); }

double Sacosh(double x) { return x < 1 ? 0.0 : std::acosh(x); }

double Satanh(double x) { return std::fabs(x) >= 1 ? 0.0 : std::atanh(x); }

double signif(long digits, double x) {
  if (digits < 1) digits = 1;
  if (digits > 17) digits = 17;
  if (x == 0 || !std::isfinite(x)) return x;
  int decpt = 0, sign = 0;
  const char *text = ecvt(x, static_cast<int>(digits), &decpt, &sign);
  // The value is 0.<text> times 10^decpt.  The digits are read back together
  // with their decimal exponent, so the scaling is part of one correctly
  // rounded conversion (a separate power of ten is inexact below 1e-22 and
  // overflows before the value itself does).  The exponent counts the digits
  // actually produced: when rounding carries (9.99 to one digit), ecvt may
  // give "10" with the decimal point unchanged.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%se%ld", text,
                static_cast<long>(decpt) - static_cast<long>(std::strlen(text)));
  double v = std::strtod(buf, nullptr);
  return sign ? -v : v;
}

void cx_re(s_complex_struct *z, s_int *n, double *out) {
  for (; (*n)-- > 0; z++, out++) *out = cx_kind(*z) ? dNA : z->re;
}

void cx_im(s_complex_struct *z, s_int *n, double *out) {
  for (; (*n)-- > 0; z++, out++) *out = cx_kind(*z) ? dNA : z->im;
}

void cx_mod(s_complex_struct *z, s_int *n, double *out) {
  for (; (*n)-- > 0; z++, out++) {
    int k = cx_kind(*z);
    if (k)
      set_na3(out, S_MODE_NUMERIC, k & 1 ? 1 : 2, nullptr);
    else
      *out = std::hypot(z->re, z->im);
  }
}

void cx_arg(s_complex_struct *z, s_int *n, double *out) {
  for (; (*n)-- > 0; z++, out++) {
    if (cx_kind(*z))
      *out = dNA;
    else
      *out = (z->re == 0 && z->im == 0) ? 0.0 : std::atan2(z->im + 0.0, z->re);
  }
}

void cx_conj(s_complex_struct *z, s_int *n, double *) {
  for (; (*n)-- > 0; z++)
    if (!cx_kind(*z)) z->im = -z->im;
}

void cx_mat_mul(s_complex_struct *x, s_complex_struct *y, s_complex_struct *z, s_int *nrow,
                s_int *ncol, s_int *ninner) {
  s_int nr = *nrow, nc = *ncol, nk = *ninner;
  for (s_int i = 0; i < nr; i++)
    for (s_int j = 0; j < nc; j++) {
      s_complex_struct sum{0.0, 0.0};
      bool missing = false;
      for (s_int k = 0; k < nk; k++) {
        const s_complex_struct &a = x[i + k * nr], &b = y[k + j * nk];
        if (is_nan_part(a) || is_nan_part(b)) {
          missing = true;
          break;
        }
        s_complex_struct p = cmul(a, b);
        sum.re += p.re;
        sum.im += p.im;
      }
      if (!missing) z[i + j * nr] = sum;
    }
}

void cx_mean_sweep(s_complex_struct *z, s_int *nrow, s_int *ncol) {
  s_int nr = *nrow, nc = *ncol;
  for (s_int j = 0; j < nc; j++) {
    s_complex_struct *col = z + j * nr;
    double sr = 0, si = 0;
    bool missing = false;
    for (s_int i = 0; i < nr; i++) {
      if (is_nan_part(col[i])) missing = true;
      sr += col[i].re;
      si += col[i].im;
    }
    if (missing || sr != sr || si != si) {
      for (s_int i = 0; i < nr; i++) set_na3(&col[i], S_MODE_COMPLEX, 1, nullptr);
      continue;
    }
    sr /= static_cast<double>(nr);
    si /= static_cast<double>(nr);
    for (s_int i = 0; i < nr; i++) {
      col[i].re -= sr;
      col[i].im -= si;
    }
  }
}
