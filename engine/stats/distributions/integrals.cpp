/*
 * integrals.cpp — incomplete gamma, beta and normal integrals.
 *
 * The regularised incomplete gamma function (power series below the mode,
 * Legendre's continued fraction above it, a shift by one for shapes below 1),
 * with lower/upper tail and log forms; a normal approximation with a
 * skewness term for very large shapes; the gamma density; the regularised
 * incomplete beta function by a continued fraction in x/(1-x) with the
 * reflection I_x(a,b) = 1 - I_{1-x}(b,a), taking x and 1 - x as two
 * arguments so neither loses its digits, its kernel from Stirling remainders
 * and deviances once a + b is large, and the uniform normal expansion about
 * the mean once both shapes are huge; the standard normal integral over
 * the C library's erf/erfc and an asymptotic series for the log of its far
 * upper tail; and sums and differences of numbers held as logarithms.
 *
 * Every series and fraction stops on its relative test or after
 * vdist::kMaxTerms terms; NaN arguments return NaN (or NA) before any loop.
 */
#include "stats/distributions/distributions.h"
#include "stats/distributions/quadrature.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr double kEps = 2.220446049250313e-16;       // 2^-52
constexpr double kSqrt2Pi = 2.5066282746310007;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Smallest shape for which the gamma density and distribution function use
// the normal approximation.
double gamma_normal_approx_min_df = 1e12;

// lgamma of the last two arguments, kept: a vector of probabilities usually
// shares one shape, and lgamma costs more than the rest of a short series.
double lgam(double x) {
  static double key[2] = {NAN, NAN}, val[2] = {0, 0};
  static int next = 0;
  if (x == key[0]) return val[0];
  if (x == key[1]) return val[1];
  const double v = std::lgamma(x);
  key[next] = x;
  val[next] = v;
  next ^= 1;
  return v;
}

// log(e^lx - e^ly) for internal callers: a difference that rounding has made
// negative is -Inf rather than an error.
double log_sub_clamped(double lx, double ly) {
  if (!(lx > ly)) return (std::isnan(lx) || std::isnan(ly)) ? NAN : -kInf;
  return S_logspace_subtract(lx, ly);
}

}  // namespace

namespace vdist {

double na_real() {
  const uint64_t bits = 0x7fffffff7fffffffULL;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool is_na_real(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof v);
  return bits == 0x7fffffff7fffffffULL;
}


// log(1 - Phi(z)) for large positive z by the asymptotic series.
double log_upper_pnorm_asymptotic(double z) {
  double t = 1, s = 0;
  const double z2 = z * z;
  for (int i = 1; i <= 14; i++) {
    t = t * (-(2.0 * i - 1) / z2);
    s += t;
  }
  return -z2 / 2 - std::log(z * kSqrt2Pi) + std::log1p(s);
}

// Normal density of the gamma with the first Edgeworth (skewness) term.
double dgamma_normal(double x, double a) {
  const double sa = std::sqrt(a);
  const double z = (x - a) / sa;
  double d = S_dnorm(z);
  double e = std::exp(-z * z / 2);
  if (e > 0) e = e * z * (3 - z * z) / kSqrt2Pi;
  d = d - ((2 / sa) / 6) * e;
  return d < 0 ? 0 : d / sa;
}

double dgamma_normal_log(double x, double a) {
  double d = dgamma_normal(x, a);
  if (std::isnan(d)) return d;
  return d > 0 ? std::log(d) : -kInf;
}

// The exponent (a - 1) log x - x - lgamma(a).  An infinite x or shape has
// density 0.  For a large shape the three terms are each far larger than
// their sum; the sum is then the Poisson log probability of a - 1 events at
// mean x, which S_dpois_log forms from the deviance without that loss.
double dgamma_exact_log(double x, double a) {
  if (!std::isnan(x) && !std::isnan(a) && (std::isinf(x) || std::isinf(a))) return -kInf;
  if (a >= 31) return S_dpois_log(a - 1, x);
  return (a - 1) * std::log(x) - x - std::lgamma(a);
}
double dgamma_exact(double x, double a) { return std::exp(dgamma_exact_log(x, a)); }

double dgamma(double x, double a) {
  if (a == kInf && !std::isnan(x)) return 0;  // the mass has gone to infinity
  return a >= gamma_normal_approx_min_df ? dgamma_normal(x, a) : dgamma_exact(x, a);
}

double dgamma_log(double x, double a) {
  if (a == kInf && !std::isnan(x)) return -kInf;
  return a >= gamma_normal_approx_min_df ? dgamma_normal_log(x, a) : dgamma_exact_log(x, a);
}

// Normal approximation of the gamma distribution function with the matching
// skewness correction F ~ Phi(z) - (g/6)(z^2 - 1) phi(z), g = 2/sqrt(a).
double igamma_normal(int lower, int log_p, double x, double a) {
  const double sa = std::sqrt(a);
  const double P = S_pnorm_ex(lower, log_p, x, a, sa);
  const double z = (x - a) / sa;
  double h = -z * z / 2;
  if (!log_p) {
    double e = std::exp(h);
    if (e > 0) e = (z * z - 1) * e / kSqrt2Pi;
    const double c = ((2 / sa) / 6) * e;
    if (lower) {
      double r = P - c;
      return r < 0 ? 0 : r;
    }
    double r = P + c;
    return r > 1 ? 1 : r;
  }
  int sign;
  if (std::isinf(h)) {
    sign = 1;
  } else if (std::fabs(z) < 1) {
    sign = -1;
    h = h + std::log(1 - z * z) - std::log(kSqrt2Pi);
  } else if (std::fabs(z) > 1) {
    sign = 1;
    h = h + std::log(z * z - 1) - std::log(kSqrt2Pi);
  } else {
    return P;
  }
  const double c = std::log((2 / sa) / 6) + h;
  double r;
  if (lower) {
    if (sign == 1 && c > P) r = -kInf;
    else if (sign == -1) r = S_logspace_add(P, c);
    else r = log_sub_clamped(P, c);
  } else {
    if (sign == -1 && c > P) r = -kInf;
    else if (sign == 1) r = S_logspace_add(P, c);
    else r = log_sub_clamped(P, c);
  }
  return r > 0 ? 0 : r;
}

// x log(x/m) + m - x: with w = d/(x + m), d = x - m, it is
// d^2/(x + m) + 2x (w^3/3 + w^5/5 + ...) (from log(x/m) = 2 atanh w), whose
// terms do not cancel, while |w| < 1/2 (x/m between 1/3 and 3); the direct
// form beyond, where its two terms are of different sizes.
double deviance_of(double x, double m, double d) {
  // 1/(2k + 1) for k = 1..60 (|w| < 1/2 needs at most 27 terms).
  static const struct Odd {
    double r[61];
    Odd() {
      for (int k = 0; k <= 60; k++) r[k] = 1.0 / (2 * k + 1);
    }
  } odd;
  const double w = d / (x + m);
  if (std::fabs(w) < 0.5) {
    const double w2 = w * w;
    double t = w * w2, s = 0;
    for (int k = 1; k <= 60; k++) {
      const double term = t * odd.r[k];
      s += term;
      if (std::fabs(term) <= std::fabs(s) * 1e-17) break;
      t *= w2;
    }
    return d * w + 2 * x * s;
  }
  const double r = x / m;
  const double l = (r > 0 && std::isfinite(r)) ? std::log(r) : std::log(x) - std::log(m);
  return x * l - d;
}

namespace {

double stirling_delta(double z);
double deviance(double x, double m);

// log(x^a e^-x / Gamma(a)).  For large a the terms a log x, x and
// lgamma(a) are each far larger than the result and their rounding errors
// would become its error, so it is formed from the deviance and the
// Stirling remainder: -(x - a - a log(x/a)) + log(a / (2 pi)) / 2 - delta(a).
double gamma_kernel(double x, double a) {
  if (a < 10 || !std::isfinite(x)) return a * std::log(x) - x - lgam(a);
  return -deviance(a, x) + 0.5 * std::log(a / 6.283185307179586) - stirling_delta(a);
}

// Sum of the power series of P(a', x) without its leading 1.
double gamma_series_tail(double x, double ap) {
  double s = 0, term = 1, n = ap;
  for (long it = 0; it < kMaxTerms; it++) {
    n += 1;
    term = term * x / n;
    s += term;
    if (!(term > s * kEps)) break;
  }
  return s;
}

// Legendre's continued fraction for Gamma(a', x) e^x x^-a', by convergents.
double gamma_fraction(double x, double ap) {
  double A0 = 0, B0 = 1, A1 = 1, B1 = x;
  double f = 1 / x;
  long k = 1;
  for (long it = 0; it < kMaxTerms; it++) {
    k++;
    const double old = f;
    double alpha, beta;
    if (k % 2 == 0) {
      alpha = k / 2 - ap;
      beta = 1;
    } else {
      alpha = (k - 1) / 2;
      beta = x;
    }
    const double A = A0 * alpha + A1 * beta;
    const double B = B0 * alpha + B1 * beta;
    f = A / B;
    A0 = A1; B0 = B1; A1 = A; B1 = B;
    if (A1 > 1e30) {  // keep the convergents in range
      A0 /= 1e30; B0 /= 1e30; A1 /= 1e30; B1 /= 1e30;
    }
    if (std::fabs(old - f) <= f * kEps) break;
  }
  return f;
}

double deviance_gap(double x, double d);

// The 16-point Gauss-Legendre rule on [-1, 1], both halves.
struct Legendre16 {
  double x[16], w[16];
  Legendre16() {
    vdist::legendre_half_rule(16, x, w);
    for (int i = 0; i < 8; i++) x[15 - i] = -x[i], w[15 - i] = w[i];
  }
};

// Shapes at least this large, within this many standard deviations of
// the mean (and within a/2 of it): the series and the fraction need some
// sqrt(a) terms there (1e5 at a = 1e10), and the fraction forms its value
// with cancellation, so the tail is integrated instead.
constexpr double kGammaQuadratureMin = 1000;
constexpr double kGammaQuadratureReach = 40;

bool igamma_by_quadrature(double x, double a) {
  if (!(a >= kGammaQuadratureMin) || !std::isfinite(a) || !std::isfinite(x)) return false;
  const double v = std::fabs(x - a);
  return v <= kGammaQuadratureReach * std::sqrt(a) && v <= a / 2;
}

// P(a, x) (lower) or Q(a, x), optionally as a logarithm, as the integral
// of the density over the tail on the far side of x from the mean, in
// v = t - a: exp(C - dev(a, a + v)) / (a + v) with C = log(a / (2 pi))/2 -
// delta(a) (the Stirling form of the kernel, whose terms are all small)
// and the deviance taken from v itself.  16-point Gauss rules on panels
// of four standard deviations (narrower where the density falls steeply),
// stepping away from x until a panel adds nothing.
double igamma_quadrature(int lower, int log_p, double x, double a) {
  static const Legendre16 rule;
  const double v = x - a;  // exact: x lies within a factor 2 of a
  const double dir = v > 0 ? 1 : -1;  // the tail integrated lies on this side
  const double C = 0.5 * std::log(a / 6.283185307179586) - stirling_delta(a);
  // The integrand is taken relative to its exponent at x, E0, so a tail
  // below the smallest double keeps its log (pgamma(88000, 1e5, log.p = T)
  // is -787.9).
  const double E0 = C - deviance_gap(a, -v);
  const auto G = [&](double u) {
    if (!(u > -a)) return 0.0;
    return std::exp(C - deviance_gap(a, -u) - E0) / (a + u);
  };
  const double sd = std::sqrt(a);
  const double slope = std::fabs(1 - a / (a + v));
  double h = 4 * sd;
  if (slope * h > 6) h = 6 / slope;
  double total = 0, from = v;
  for (int panel = 0; panel < 200; panel++) {
    double to = from + dir * h;
    if (to < -a) to = -a;
    const double c = (from + to) / 2, hw = std::fabs(to - from) / 2;
    double sum = 0;
    for (int i = 0; i < 16; i++) sum += rule.w[i] * G(c + hw * rule.x[i]);
    sum *= hw;
    total += sum;
    if (to <= -a || sum <= total * 1e-17) break;
    from = to;
  }
  const bool same = (dir < 0) == (lower != 0);  // the integrated tail is the one asked for
  if (log_p) return same ? E0 + std::log(total) : std::log1p(-std::exp(E0) * total);
  total *= std::exp(E0);
  return same ? total : 1 - total;
}

}  // namespace

// Lower regularised incomplete gamma function P(a, x).
double igamma(double x, double a) {
  if (std::isnan(x) || std::isnan(a)) return x + a;
  if (x <= 0) return 0;
  if (std::isinf(a)) return 0;
  if (x == kInf) return 1;  // the whole mass lies below +Inf
  if (a >= gamma_normal_approx_min_df) return igamma_normal(1, 0, x, a);
  if (igamma_by_quadrature(x, a)) return igamma_quadrature(1, 0, x, a);
  double e = 0, ap = a;
  if (a < 1) {  // P(a, x) = P(a+1, x) + x^a e^-x / Gamma(a+1)
    e = std::exp(a * std::log(x) - x - lgam(a + 1));
    ap = a + 1;
  }
  const double F = std::exp(gamma_kernel(x, ap));
  double r;
  if (x <= 1 || x < ap) {
    r = (1 + gamma_series_tail(x, ap)) * F / ap;
  } else {
    r = 1 - F * gamma_fraction(x, ap);
  }
  return e + r;
}

namespace {

// log Gamma(1 + a) for |a| <= 0.1 by its Taylor series -gamma a +
// sum over k >= 2 of (-1)^k zeta(k) a^k / k: forming 1 + a first would round
// away the digits of a small a.
double lgamma1p_small(double a) {
  static const double zeta[19] = {
      1.6449340668482264, 1.2020569031595942, 1.0823232337111381, 1.03692775514337,
      1.0173430619844492, 1.008349277381923,  1.0040773561979444, 1.0020083928260821,
      1.000994575127818,  1.0004941886041194, 1.000246086553308,  1.0001227133475785,
      1.0000612481350588, 1.000030588236307,  1.0000152822594086, 1.0000076371976379,
      1.000003817293265,  1.0000019082127165, 1.0000009539620338};
  double s = 0, pw = -a;
  for (int k = 2; k <= 20; k++) {
    pw *= -a;  // (-a)^k
    s += zeta[k - 2] * pw / k;
  }
  return -0.5772156649015329 * a + s;
}

// Q(a, x) for a small shape (a <= 0.1) and x where the power series serves:
// P = u (1 + a S) with u = x^a / Gamma(1 + a) and
// S = sum over n >= 1 of (-x)^n / (n! (a + n)), so
// Q = -expm1(a log x - lgamma(1 + a)) - u a S, without the subtraction
// 1 - P, which would keep none of the digits of a Q near a.
double gamma_upper_small_shape(double x, double a) {
  const double lu = a * std::log(x) - lgamma1p_small(a);
  double S = 0, term = 1;
  for (int n = 1; n < 200; n++) {
    term *= -x / n;
    const double t = term / (a + n);
    S += t;
    if (std::fabs(t) <= kEps * std::fabs(S)) break;
  }
  return -std::expm1(lu) - std::exp(lu) * a * S;
}

// igamma_ex with its power series and continued fraction supplied by the
// caller: series(x, a') is the series tail and fraction(x, shape) the
// fraction.  The scalar routine passes the loops themselves; the vector
// routine passes the values it has already computed for the element.
template <class Series, class Fraction>
inline double igamma_ex_with(int lower, int log_p, double x, double a, Series series,
                             Fraction fraction) {
  if (std::isnan(x) || std::isnan(a)) return na_real();
  if (x <= 0 || std::isinf(a)) {
    if (lower) return log_p ? -kInf : 0;
    return log_p ? 0 : 1;
  }
  if (x == kInf) {  // the whole mass lies below +Inf
    if (lower) return log_p ? 0 : 1;
    return log_p ? -kInf : 0;
  }
  if (a >= gamma_normal_approx_min_df) return igamma_normal(lower, log_p, x, a);
  if (igamma_by_quadrature(x, a)) return igamma_quadrature(lower, log_p, x, a);
  double t = 0, e = 0, ap = a;
  if (a < 1) {
    t = a * std::log(x) - x - lgam(a + 1);
    e = std::exp(t);
    ap = a + 1;
  }
  const double L = gamma_kernel(x, ap);
  if (a <= 0.1 && (x <= 1 || x < ap) && (!lower || log_p)) {
    // A small shape puts nearly all the mass below x: the upper tail is
    // small and 1 - P, or log P from a sum near 1, would lose its digits.
    // (Where P is the small one, x near 0, the sums below keep it.)
    const double Q = gamma_upper_small_shape(x, a);
    if (Q <= 0.5) {
      if (lower) return std::log1p(-Q);
      return log_p ? std::log(Q) : Q;
    }
  }
  if (x <= 1 || x < ap) {
    const double s = series(x, ap);
    if (a >= 1) {
      if (!log_p) return lower ? (1 + s) * std::exp(L) / ap : 1 - std::exp(L) * (1 + s) / ap;
      return lower ? std::log1p(s) + L - std::log(ap) : std::log1p(-std::exp(L) * (1 + s) / ap);
    }
    if (!log_p)
      return lower ? (1 + s) * std::exp(L) / ap + e : 1 - std::exp(L) * (1 + s) / ap - e;
    return lower ? S_logspace_add(std::log1p(s) + L - std::log(ap), t)
                 : log_sub_clamped(std::log1p(-std::exp(L) * (1 + s) / ap), t);
  }
  if (a < 1 && (!lower || log_p)) {
    // The continued fraction serves the shape itself here; going through
    // a + 1 would leave Q(a, x) = Q(a + 1, x) - x^a e^-x / Gamma(a + 1), a
    // difference of two nearly equal numbers in the far upper tail (and
    // log P, near 0, the logarithm of that difference's complement).
    const double v = std::log(fraction(x, a)) + gamma_kernel(x, a);
    if (lower) return std::log1p(-std::exp(v));
    return log_p ? v : std::exp(v);
  }
  const double f = fraction(x, ap);
  double v;
  if (a >= 1) {
    v = lower ? std::log1p(-std::exp(L) * f) : std::log(f) + L;
  } else {
    v = lower ? S_logspace_add(std::log1p(-std::exp(L) * f), t)
              : log_sub_clamped(std::log(f) + L, t);
  }
  return log_p ? v : std::exp(v);
}

// Which loop igamma_ex_with runs for (x, a): 0 none, 1 the series with
// *arg = a', 2 the fraction with *arg its shape.  Mirrors its tests.
inline int igamma_loop(int lower, int log_p, double x, double a, double *arg) {
  if (std::isnan(x) || std::isnan(a) || x <= 0 || std::isinf(a) || x == kInf) return 0;
  if (a >= gamma_normal_approx_min_df || igamma_by_quadrature(x, a)) return 0;
  const double ap = a < 1 ? a + 1 : a;
  if (x <= 1 || x < ap) {
    *arg = ap;
    return 1;
  }
  *arg = (a < 1 && (!lower || log_p)) ? a : ap;
  return 2;
}

// The series and the fraction for several elements at once, one element
// per lane of a vector.  Every lane goes through exactly the operations of
// gamma_series_tail and gamma_fraction, in the same order (plain IEEE
// multiplies, adds and divides, no fused multiply-add), and keeps the value
// of the step at which its own stopping test passed; the lanes only share
// the step count, which is the same for all of them.  So each result is the
// scalar loop's to the last bit, while the vector hides the latency of the
// chain of divisions and products that bounds the scalar loop.  Four lanes,
// compiled for AVX2 where the processor has it, else as pairs of SSE2
// operations.
typedef double v4d __attribute__((vector_size(32)));
typedef long v4l __attribute__((vector_size(32)));
constexpr long kLanes = 4;

// Whether any lane of the mask m is set.
#define VDIST_ANY(m) ((((m)[0] | (m)[1]) | ((m)[2] | (m)[3])) != 0)

// x[i], arg[i] for i < cnt (cnt <= kLanes) into xv, av; spare lanes repeat
// the first element.
[[gnu::always_inline]] inline void load_lanes(const double *x, const double *arg, long cnt,
                                              v4d *xv, v4d *av) {
  double bx[kLanes], ba[kLanes];
  for (long j = 0; j < kLanes; j++) {
    bx[j] = x[j < cnt ? j : 0];
    ba[j] = arg[j < cnt ? j : 0];
  }
  std::memcpy(xv, bx, sizeof bx);
  std::memcpy(av, ba, sizeof ba);
}

// gamma_series_tail(x[i], ap[i]) into out[i].
[[gnu::always_inline]] inline void series_lanes(const double *x, const double *ap, double *out,
                                                long cnt) {
  for (long g = 0; g < cnt; g += kLanes) {
    const long c = cnt - g < kLanes ? cnt - g : kLanes;
    v4d xv, n;
    load_lanes(x + g, ap + g, c, &xv, &n);
    v4d s = {0, 0, 0, 0}, term = {1, 1, 1, 1};
    v4l active = {-1, -1, -1, -1};
    for (long it = 0; it < kMaxTerms; it++) {
      n = n + 1.0;
      term = term * xv / n;
      const v4d sn = s + term;
      s = active != 0 ? sn : s;
      active = active & (term > sn * kEps);
      if (!VDIST_ANY(active)) break;
    }
    for (long j = 0; j < c; j++) out[g + j] = s[j];
  }
}

// gamma_fraction(x[i], ap[i]) into out[i].
[[gnu::always_inline]] inline void fraction_lanes(const double *x, const double *ap, double *out,
                                                  long cnt) {
  for (long g = 0; g < cnt; g += kLanes) {
    const long c = cnt - g < kLanes ? cnt - g : kLanes;
    v4d xv, av;
    load_lanes(x + g, ap + g, c, &xv, &av);
    const v4d one = {1, 1, 1, 1};
    v4d A0 = {0, 0, 0, 0}, B0 = one, A1 = one, B1 = xv;
    v4d f = one / xv;
    v4l active = {-1, -1, -1, -1};
    long k = 1;
    for (long it = 0; it < kMaxTerms; it++) {
      k++;
      v4d alpha, beta;
      if (k % 2 == 0) {
        alpha = static_cast<double>(k / 2) - av;
        beta = one;
      } else {
        alpha = one * static_cast<double>((k - 1) / 2);
        beta = xv;
      }
      const v4d A = A0 * alpha + A1 * beta;
      const v4d B = B0 * alpha + B1 * beta;
      const v4d fn = A / B;
      const v4d d = f - fn;  // the change from the step before, for the lanes still going
      A0 = A1; B0 = B1; A1 = A; B1 = B;
      const v4l rescale = A1 > 1e30;
      if (VDIST_ANY(rescale)) {  // keep the convergents in range
        A0 = rescale != 0 ? A0 / 1e30 : A0;
        B0 = rescale != 0 ? B0 / 1e30 : B0;
        A1 = rescale != 0 ? A1 / 1e30 : A1;
        B1 = rescale != 0 ? B1 / 1e30 : B1;
      }
      f = active != 0 ? fn : f;
      const v4d tol = fn * kEps;  // |d| <= tol as d <= tol and -d <= tol
      active = active & ~((d <= tol) & (-d <= tol));
      if (!VDIST_ANY(active)) break;
    }
    for (long j = 0; j < c; j++) out[g + j] = f[j];
  }
}

#undef VDIST_ANY

[[gnu::target("avx2")]] void series_lanes_avx2(const double *x, const double *ap, double *out,
                                               long cnt) {
  series_lanes(x, ap, out, cnt);
}
[[gnu::target("avx2")]] void fraction_lanes_avx2(const double *x, const double *ap, double *out,
                                                 long cnt) {
  fraction_lanes(x, ap, out, cnt);
}
void series_lanes_plain(const double *x, const double *ap, double *out, long cnt) {
  series_lanes(x, ap, out, cnt);
}
void fraction_lanes_plain(const double *x, const double *ap, double *out, long cnt) {
  fraction_lanes(x, ap, out, cnt);
}

}  // namespace

// Incomplete gamma with tail and log flags.
double igamma_ex(int lower, int log_p, double x, double a) {
  return igamma_ex_with(lower, log_p, x, a, gamma_series_tail, gamma_fraction);
}

// igamma_ex(lower, log_p, x[i], a) for i < n, the same values: the elements
// are taken in blocks; the series and fractions of a block run lane-parallel,
// then each element's result is formed from its value as igamma_ex forms it.
void igamma_ex_many(int lower, int log_p, const double *x, double a, double *res, long n) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  constexpr long kBlock = 512;
  double sx[kBlock], sa[kBlock], sv[kBlock], fx[kBlock], fa[kBlock], fv[kBlock];
  int kind[kBlock];
  for (long b = 0; b < n; b += kBlock) {
    const long nb = n - b < kBlock ? n - b : kBlock;
    long ns = 0, nf = 0;
    for (long i = 0; i < nb; i++) {
      double arg = 0;
      kind[i] = igamma_loop(lower, log_p, x[b + i], a, &arg);
      if (kind[i] == 1) sx[ns] = x[b + i], sa[ns++] = arg;
      if (kind[i] == 2) fx[nf] = x[b + i], fa[nf++] = arg;
    }
    if (avx2) {
      series_lanes_avx2(sx, sa, sv, ns);
      fraction_lanes_avx2(fx, fa, fv, nf);
    } else {
      series_lanes_plain(sx, sa, sv, ns);
      fraction_lanes_plain(fx, fa, fv, nf);
    }
    long is = 0, jf = 0;
    for (long i = 0; i < nb; i++) {
      double v = 0;
      if (kind[i] == 1) v = sv[is++];
      if (kind[i] == 2) v = fv[jf++];
      const auto given = [v](double, double) { return v; };
      res[b + i] = igamma_ex_with(lower, log_p, x[b + i], a, given, given);
    }
  }
}

namespace {

constexpr double kLog2Pi = 1.8378770664093453;  // log(2 pi)

// Both parameters at least this large: the beta distribution function is
// taken from its uniform normal expansion.  Below it the continued fraction
// converges in at most some 1e5 terms.
constexpr double kBetaNormalMin = 1e12;
// Shapes below this take the continued fraction's forms for tiny shapes.
constexpr double kTinyShape = 1.0 / 1048576;
// A shape below this, near its own end, takes the power series.
constexpr double kSeriesShape = 0.01;

// lgamma(z) minus Stirling's approximation (z - 1/2) log z - z + log(2 pi)/2:
// its asymptotic series sum B_2k / (2k (2k - 1) z^(2k - 1)) from z = 10 on
// (eight terms leave less than 2e-18 of it there), the difference itself
// below, where both terms are small.
double stirling_delta(double z) {
  if (z >= 10) {
    const double r = 1 / (z * z);
    return (1.0 / 12 +
            r * (-1.0 / 360 +
                 r * (1.0 / 1260 +
                      r * (-1.0 / 1680 +
                           r * (1.0 / 1188 +
                                r * (-691.0 / 360360 + r * (1.0 / 156 + r * (-3617.0 / 122400)))))))) /
           z;
  }
  return std::lgamma(z) - ((z - 0.5) * std::log(z) - z + 0.5 * kLog2Pi);
}

double deviance(double x, double m) { return deviance_of(x, m, x - m); }

// log of x^a y^b Gamma(a + b) / (Gamma(a) Gamma(b)), y = 1 - x given with x.
// For large a + b the log-gamma terms are each far larger than the sum, so
// it is formed from Stirling remainders and deviances instead.
// deviance(a, n x) for a point x of (0, 1): where n x falls below the
// normal doubles its rounding would cost up to a whole unit of the log, so
// the log is taken in parts.
double deviance_nx(double a, double n, double x) {
  const double m = n * x;
  if (m >= DBL_MIN) return deviance(a, m);
  return a * (std::log(a / n) - std::log(x)) - a + m;
}

double log_beta_kernel(double x, double y, double a, double b) {
  const double n = a + b;
  if (n < 20 || !std::isfinite(n)) {
    const double lx = x < 0.5 ? std::log(x) : std::log1p(-y);
    const double ly = y < 0.5 ? std::log(y) : std::log1p(-x);
    return a * lx + b * ly + std::lgamma(n) - std::lgamma(a) - std::lgamma(b);
  }
  return 0.5 * (std::log(a) + std::log(b) - std::log(n) - kLog2Pi) + stirling_delta(n) -
         stirling_delta(a) - stirling_delta(b) - deviance_nx(a, n, x) - deviance_nx(b, n, y);
}

// (1 - Phi(z)) / phi(z) for z >= 0, and the same less 1/z; the asymptotic
// series from z = 25 on.
void mills(double z, double *ratio, double *less_inverse) {
  if (z >= 25) {
    double t = 1, s = 0;
    const double z2 = z * z;
    for (int i = 1; i <= 14; i++) {
      t = t * (-(2.0 * i - 1) / z2);
      s += t;
    }
    *ratio = (1 + s) / z;
    *less_inverse = s / z;
    return;
  }
  *ratio = std::erfc(z / kSqrt2) / 2 / (std::exp(-z * z / 2) / kSqrt2Pi);
  *less_inverse = z > 0 ? *ratio - 1 / z : -kInf;
}

// I_x(a, b) (lower) or 1 - I_x(a, b), optionally as a logarithm, for large
// a and b, by the leading terms of the uniform expansion about the mean
// p = a/(a + b):  I = Phi(w) + phi(w) (1/eta - sqrt(pq)/(x - p)) / sqrt(n),
// n = a + b, eta^2 n / 2 = a log(a/(nx)) + b log(b/(ny)) (the deviance),
// w = eta sqrt(n) with the sign of x - p.  The tail that is small is formed
// as phi(w) times a bracket (so it keeps its digits far out), the other as
// its complement.
double ibeta_normal(int lower, int log_p, double x, double y, double a, double b) {
  const double n = a + b, p = a / n, q = b / n, s = std::sqrt(p * q), rn = std::sqrt(n);
  const double e = x - p;
  const double dev = deviance_nx(a, n, x) + deviance_nx(b, n, y);
  const double z = std::sqrt(2 * dev);
  const bool below = e < 0;  // the lower tail is the small one
  double ratio, less_inverse;
  mills(z, &ratio, &less_inverse);
  double bracket;
  if (std::fabs(e) <= 1e-5 * (p < q ? p : q) || z < 1) {
    // Near the mean 1/eta - sqrt(pq)/(x - p) is its limit (q - p)/(3 sqrt(pq)).
    const double B = (q - p) / (3 * s);
    bracket = ratio + (below ? B : -B) / rn;
  } else {
    bracket = less_inverse + s / (std::fabs(e) * rn);
  }
  const double log_small = -dev - 0.5 * kLog2Pi + std::log(bracket);
  if ((lower != 0) == below) return log_p ? log_small : std::exp(log_small);
  return log_p ? std::log1p(-std::exp(log_small)) : -std::expm1(log_small);
}

// The deviance of x about m = x - d, from the difference d itself: a
// difference formed from m would carry m's rounding, which near the mean
// of a large count is far larger than the deviance's own.
double deviance_gap(double x, double d) { return deviance_of(x, x - d, d); }

// v^2 / (2c + v) as hi + *lo, to about one part in 2^100: the square and
// the denominator split exactly into a double and its rounding error, and
// the quotient corrected by its remainder.
double square_over(double v, double c2, double *lo) {
  const double sq = v * v, sq_lo = std::fma(v, v, -sq);
  const double den = c2 + v, den_lo = (c2 - (den - (den - c2))) + (v - (den - c2));
  const double q = sq / den;
  *lo = (std::fma(-q, den, sq) + sq_lo - q * den_lo) / den;
  return q;
}

// dev(a, a + v) + dev(b, b - v) as hi + *lo, by the atanh series of
// deviance_of while both ratios w are below 1/2: the leading terms
// v^2 / (2a + v) and v^2 / (2b - v) in two parts, the series' remaining
// sums (a fraction w^2 of them) side by side by Horner's rule, their number
// of terms K from the larger ratio (w^2K below 1e-17), or given.  Far out
// the deviance is some hundreds; kept in two parts, the differences taken
// between nodes, and the exponential of it, keep their last digits.
struct SeriesTables {
  // 1/(2k + 1); the largest w^2 that k terms serve to 1e-17 of the sum,
  // and to 1e-11 (for nodes whose weight is below 1e-7 of the total).
  double r[41], w2[41], w2_loose[41];
  SeriesTables() {
    for (int k = 0; k <= 40; k++) r[k] = 1.0 / (2 * k + 1);
    w2[0] = w2_loose[0] = 0;
    for (int k = 1; k <= 40; k++) {
      w2[k] = std::pow(10.0, -17.0 / k);
      w2_loose[k] = std::pow(10.0, -11.0 / k);
    }
  }
};
const SeriesTables series_tables;

// The number of terms deviance_pair takes at v (and at any v between it
// and 0: the ratios grow with |v|).
int deviance_terms(double a, double b, double v, bool loose) {
  const double wa = -v / (2 * a + v), wb = v / (2 * b - v);
  double m = wa * wa > wb * wb ? wa * wa : wb * wb;
  if (!(m < 0.25)) m = 0.25;
  const double *w2 = loose ? series_tables.w2_loose : series_tables.w2;
  int K = 1;
  while (K < 40 && w2[K] < m) K++;  // at most 28 for w^2 < 1/4
  return K;
}

double deviance_pair(double a, double b, double v, double *lo, int K) {
  // (lo null: the deviance in one part, its leading terms formed directly;
  // K the number of terms, 0 (-1) to choose them for v, to 1e-17 (1e-11))
  const SeriesTables &t = series_tables;
  const double wa = -v / (2 * a + v), wb = v / (2 * b - v);
  const double wa2 = wa * wa, wb2 = wb * wb, m = wa2 > wb2 ? wa2 : wb2;
  if (!(m < 0.25)) {  // far out in the tail (quadrature nodes only)
    if (lo) *lo = 0;
    return deviance_gap(a, -v) + deviance_gap(b, v);
  }
  if (K <= 0) K = deviance_terms(a, b, v, K < 0);
  double pa = t.r[K], pb = t.r[K];
  for (int k = K - 1; k >= 1; k--) {
    pa = pa * wa2 + t.r[k];
    pb = pb * wb2 + t.r[k];
  }
  const double rest_a = 2 * a * (wa * wa2 * pa), rest_b = 2 * b * (wb * wb2 * pb);
  if (!lo) return (-v * wa + rest_a) + (v * wb + rest_b);
  double la, lb;
  const double qa = square_over(v, 2 * a, &la), qb = square_over(-v, 2 * b, &lb);
  const double hi = qa + qb, e = (qa - (hi - (hi - qa))) + (qb - (hi - qa));
  const double rest = e + la + lb + (rest_a + rest_b);
  const double h = hi + rest;
  *lo = rest - (h - hi);
  return h;
}

// Both shapes at least this large: near the mean the continued fraction
// is close to its limit of convergence, forms its value by cancellation
// and loses digits in proportion to sqrt(a + b) (2e-13 at a = b = 1e6),
// and further out its kernel carries the rounding of n x (1e-10 of a tail
// 45 standard deviations out at a = b = 1e9), so the tail is integrated
// instead.
constexpr double kBetaQuadratureMin = 100;

// Whether ibeta_quadrature takes I_x(a, b): both shapes large, and x not
// within a quarter of the shape of an end, where v = n x - a keeps too few
// digits of n x itself and the fraction converges in few terms.
bool ibeta_by_quadrature(double x, double y, double a, double b) {
  if (!(a >= kBetaQuadratureMin && b >= kBetaQuadratureMin)) return false;
  const double n = a + b;
  const double v = x <= y ? std::fma(n, x, -a) : std::fma(-n, y, b);
  return v >= -0.75 * a && v <= 0.75 * b;
}

// The Gauss rules of the beta tail: Legendre rules of 12 to 24 points for
// the bell near x, Laguerre rules of 8 to 16 points for the tail beyond.
struct BetaTailRules {
  static constexpr int kLegendre[4] = {12, 16, 20, 24};
  static constexpr int kLaguerre[3] = {8, 12, 16};
  double gx[4][24], gw[4][24], lx[3][16], lw[3][16];
  BetaTailRules() {
    for (int r = 0; r < 4; r++) {
      const int m = kLegendre[r];
      vdist::legendre_half_rule(m, gx[r], gw[r]);
      for (int i = 0; i < m / 2; i++) gx[r][m - 1 - i] = -gx[r][i], gw[r][m - 1 - i] = gw[r][i];
    }
    for (int r = 0; r < 3; r++) vdist::laguerre_rule(kLaguerre[r], lx[r], lw[r]);
  }
};

// The tail of I_x(a, b) on the far side of x from the mean, as the integral
// of the density in the count v = n t - a (n = a + b):
//   I = integral over v up to v0 = n x - a of F(v) = r(v) exp(C - D(v)),
// r(v) = n / ((a + v)(b - v)), D(v) = dev(a, a + v) + dev(b, b - v) and C
// the Stirling form of log(Gamma(n) / (Gamma(a) Gamma(b))) + a log a +
// b log b - n log n, whose terms are all small.  log F is concave, with
// slope lambda(v) = -v n / ((a + v)(b - v)) - 1/(a + v) + 1/(b - v) and
// curvature kappa(v) = (a - 1)/(a + v)^2 + (b - 1)/(b - v)^2; zeta =
// lambda / sqrt(kappa) is how many standard deviations of the local bell
// v0 lies beyond its peak.  Where zeta < 7 the bell is integrated by one
// Gauss-Legendre panel out to zeta = 6, or two deviations on from zeta = 4
// (12 to 24 points by its width in those deviations), and the rest, where
// F falls at least like exp(-lambda (v1 - v)), by a Gauss-Laguerre rule in
// lambda (v1 - v) (8 to 16 points: fewer the further out it starts).  The
// sums are taken relative to F at v0 so a tail below the smallest double
// keeps its log.  Returns the log of the tail; *complement says whether that
// tail is the upper one of the lower-tail value asked for (lower set), and
// *value is the tail itself, formed as exp(-D0) exp(C) sum so that far out
// it does not carry the rounding of a log of several hundred.
double ibeta_quadrature(int lower, double x, double y, double a, double b, bool *complement,
                        double *value) {
  static const BetaTailRules rules;
  const double n = a + b;
  // v0 = n x - a (or b - n y) as v0 + v0lo, n = a + b taken exactly as
  // n + e: far out I changes by many of its last digits with v0's rounding.
  const double e = (a - (n - (n - a))) + (b - (n - a));
  const double t = x <= y ? x : y, c = x <= y ? -a : b, sign = x <= y ? 1 : -1;
  const double ph = n * t, pl = std::fma(n, t, -ph);
  const double sv = sign * ph + c, bv = sv - sign * ph;
  const double vl = ((sign * ph - (sv - bv)) + (c - bv)) + sign * (pl + e * t);
  double v0 = sv + vl, v0lo = vl - (v0 - sv);
  bool upper = false;  // integrating the upper tail
  if (v0 > 0) {
    std::swap(a, b);
    v0 = -v0;
    v0lo = -v0lo;
    upper = true;
  }
  *complement = upper == (lower != 0);
  if (!(v0 > -a)) {  // x rounds onto the end: no mass beyond it
    *value = 0;
    return -kInf;
  }
  const double ab = a * b;  // beyond the doubles for shapes near 1e300: a / n first
  const double C = 0.5 * std::log((std::isinf(ab) ? a / n * b : ab / n) / 6.283185307179586) + stirling_delta(n) -
                   stirling_delta(a) - stirling_delta(b);
  double D0lo;
  const double D0 = deviance_pair(a, b, v0, &D0lo, 0);
  // n / ((a + v)(b - v)) and v times it; with a shape near the largest
  // doubles the products overflow (pf(2, 1e300, 1e10) was NaN), and the
  // quotients are then taken one factor at a time.
  const auto n_over = [&](double v) {
    const double p = (a + v) * (b - v);
    return std::isinf(p) ? (n / (a + v)) / (b - v) : n / p;
  };
  const auto vn_over = [&](double v) {
    const double p = (a + v) * (b - v), q = v * n;
    return std::isinf(p) || std::isinf(q) ? v * ((n / (a + v)) / (b - v)) : q / p;
  };
  D0lo += vn_over(v0) * v0lo;  // D'(v0) v0lo
  // F(v) exp(shift) / exp(C - D0), D(v) in two parts where the tail
  // starts far out (two_part), where D at the nodes is large.
  bool two_part = false;
  int K = 0;  // the series' terms at the nodes of the rule in hand
  const auto term = [&](double v, double shift) {
    if (!(v > -a)) return 0.0;
    double lo = 0;
    const double d = deviance_pair(a, b, v, two_part ? &lo : nullptr, K);
    return n_over(v) * std::exp(((D0 - d) + (D0lo - lo)) + shift);
  };
  const auto slope = [&](double v) { return -vn_over(v) - 1 / (a + v) + 1 / (b - v); };
  const auto curvature = [&](double v) {
    const double p = a + v, q = b - v;
    return (a - 1) / (p * p) + (b - 1) / (q * q);
  };
  double start = v0, lambda = slope(v0), zeta = lambda / std::sqrt(curvature(v0)), sum = 0;
  int lag;  // the Laguerre rule
  if (zeta < 7) {
    // The panel's width in the bell's standard deviations at v0, and its
    // rule: a steeper fall (zeta from 4) needs more points for its width.
    const double width = zeta < 4 ? 6 - zeta : 2;
    const int r = zeta >= 4 ? 1 : width <= 2 ? 0 : width <= 3 ? 1 : width <= 5 ? 2 : 3;
    double lo = v0 - width / std::sqrt(curvature(v0));
    if (lo < -a) lo = -a;
    const double c = (v0 + lo) / 2, hw = (v0 - lo) / 2;
    // The series' terms for the half of the nodes nearer v0, then the rest.
    const int m = BetaTailRules::kLegendre[r];
    double s = 0;
    K = deviance_terms(a, b, c, false);
    for (int i = 0; i < m / 2; i++) s += rules.gw[r][i] * term(c + hw * rules.gx[r][i], 0);
    K = deviance_terms(a, b, lo, false);
    for (int i = m / 2; i < m; i++) s += rules.gw[r][i] * term(c + hw * rules.gx[r][i], 0);
    sum = s * hw;
    if (lo <= -a) {
      *value = std::exp(-D0) * (1 - D0lo) * (std::exp(C) * sum);
      return C - D0 - D0lo + std::log(sum);
    }
    start = lo;
    lambda = slope(lo);
    zeta = lambda / std::sqrt(curvature(lo));
    lag = zeta >= 5.5 ? 0 : 2;  // the rest is then below 1e-7 of the bell
    if (!(lambda > 0)) {  // not reached while log F is concave; one local deviation as the scale
      lambda = std::sqrt(curvature(lo));
      lag = 2;
    }
  } else {
    lag = zeta >= 16 ? 0 : zeta >= 8 ? 1 : 2;
    two_part = true;
  }
  K = two_part ? 0 : -1;  // node by node: the rule's nodes spread far
  double s = 0;
  const int nl = BetaTailRules::kLaguerre[lag];
  if (rules.lx[lag][nl - 1] / lambda < std::fabs(start) * 1e-12) {
    // The nodes lie within a few thousand units in the last place of the
    // start (a shape near 1e20, a tail of deviance beyond 1e12): v cannot
    // hold them, and D between them is lost (pbeta(0.5, 5e19, 5e9) was
    // NaN).  F falls there as exp(-lambda (start - v)), whose integral is
    // F(start) / lambda; the value underflows and its log keeps its digits.
    s = n_over(start);
  } else {
    for (int i = 0; i < nl; i++) {
      const double u = rules.lx[lag][i];
      s += rules.lw[lag][i] * term(start - u / lambda, u);
    }
  }
  sum += s / lambda;
  *value = std::exp(-D0) * (1 - D0lo) * (std::exp(C) * sum);
  return C - D0 - D0lo + std::log(sum);
}

// The digamma function and its first two derivatives at x > 0: the
// recurrence up to x >= 20, then the asymptotic series in the Bernoulli
// numbers (its first term left out is below 1e-17 there).
void polygamma012(double x, double *p0, double *p1, double *p2) {
  double s0 = 0, s1 = 0, s2 = 0;
  for (; x < 20; x += 1) {
    const double r = 1 / x;
    s0 -= r;
    s1 += r * r;
    s2 -= 2 * r * r * r;
  }
  const double r = 1 / x, r2 = r * r;
  *p0 = s0 + std::log(x) - r / 2 - r2 * (1. / 12 - r2 * (1. / 120 - r2 * (1. / 252 - r2 * (1. / 240 - r2 / 132))));
  *p1 = s1 + r + r2 / 2 + r * r2 * (1. / 6 - r2 * (1. / 30 - r2 * (1. / 42 - r2 * (1. / 30 - r2 * 5 / 66))));
  *p2 = s2 - r2 - r * r2 -
        r2 * r2 * (3. / 6 - r2 * (5. / 30 - r2 * (7. / 42 - r2 * (9. / 30 - r2 * 55 / 66))));
}

// lgamma(b + a) - lgamma(b) for a tiny a: as a difference it keeps only
// the digits that the size of lgamma(b) leaves (about 1e-15 absolute); the
// Taylor series a psi(b) + a^2 psi'(b) / 2 + a^3 psi''(b) / 6 keeps them all
// while a / b is small enough that the next term is below the last digit.
// Below b = 1 it is taken at 1 + b, as lgamma(z) = lgamma(1 + z) - log z
// gives: -log1p(a / b) plus the series at 1 + b (the digamma functions of
// b itself overflow below 1e-154, and a + b may round to b).
double lgamma_step(double b, double a) {
  if (b < 1 && a <= 1e-6) {
    double p0, p1, p2;
    polygamma012(1 + b, &p0, &p1, &p2);
    return a * (p0 + a * (p1 / 2 + a * p2 / 6)) - std::log1p(a / b);
  }
  if (!(a <= 1e-6 * b)) {
    if (!(a <= 0.1)) return std::lgamma(a + b) - std::lgamma(b);
    // a up to 0.1: b raised to 10 or more by the recurrence, whose logs
    // are log1p(a / (b + j)), then Stirling's form, whose terms are of the
    // size of a (the difference of the two lgamma keeps only the digits
    // the size of lgamma(b) leaves).
    double sum = 0;
    for (; b < 10; b += 1) {
      const double r = a / b;
      sum += std::isinf(r) ? std::log(a) - std::log(b) : std::log1p(r);
    }
    return a * std::log(b) + (b + a - 0.5) * std::log1p(a / b) - a + stirling_delta(b + a) -
           stirling_delta(b) - sum;
  }
  double p0, p1, p2;
  polygamma012(b, &p0, &p1, &p2);
  return a * (p0 + a * (p1 / 2 + a * p2 / 6));
}

// I_x(a, b) and 1 - I_x(a, b) for a small a (below kSeriesShape) and x not
// far from 0, by the power series I = e^L (1 + a S), L = a log x +
// log(Gamma(a + b) / (Gamma(a + 1) Gamma(b))), S = sum over n >= 1 of
// (1 - b)_n x^n / (n! (a + n)): the upper tail is then -expm1(L) - e^L a S,
// a sum of two small terms, where 1 - I (or the fraction's log of I, near
// 0, whose terms cancel when b x is not small) would lose the digits of a
// tail of the size of a.  The series serves while its terms do not cancel
// much: b <= 1 (they are all of one sign) with x <= 1/2, or (b - 1) x <=
// 1/2.  Returns false where it does not serve.
bool ibeta_tiny_series(double x, double a, double b, double *lower, double *upper, double *log_lower) {
  if (!(a < kSeriesShape) || !(x <= 0.5) || !(b <= 1 || (b - 1) * x <= 0.5) || !(x > 0)) return false;
  const double L = a * std::log(x) + lgamma_step(b, a) - lgamma1p_small(a);
  double S = 0, term = 1;
  for (int n = 1; n < 2000; n++) {
    term *= (n - b) * x / n;  // (1 - b)_n x^n / n!
    const double t = term / (a + n);
    S += t;
    if (std::fabs(t) <= 1e-17 * std::fabs(S)) break;
  }
  const double e = std::exp(L);
  *lower = e * (1 + a * S);
  *upper = -std::expm1(L) - e * a * S;
  *log_lower = L + std::log1p(a * S);
  return true;
}

// The series for whichever shape is tiny, near its own end: true with the
// value asked for (lower tail or not, log or not) in *v.
bool ibeta_tiny_ends(int lower, int log_p, double x, double y, double a, double b, double *v) {
  double lo, up, llo;
  bool flip = false;
  if (ibeta_tiny_series(x, a, b, &lo, &up, &llo)) {
  } else if (ibeta_tiny_series(y, b, a, &lo, &up, &llo)) {
    flip = true;
  } else {
    return false;
  }
  const bool want_lo = (lower != 0) != flip;  // the series' lower tail is the one asked for
  if (!log_p) *v = want_lo ? lo : up;
  else *v = want_lo ? llo : lo < 0.5 ? std::log1p(-lo) : std::log(up);
  return true;
}

// log of I_x(a, b) or of 1 - I_x(a, b), for 0 < x < 1 with y = 1 - x and
// finite a, b, by the continued fraction in x / (1 - x): the fraction gives
// the tail on the side it converges for, *complement says whether the
// result is the log of the wanted value (false) or of one minus it (true).
double ibeta_fraction_side(bool reflected, double x, double y, double a, double b, bool *complement);

double ibeta_fraction(int lower, double x, double y, double a, double b, bool *complement) {
  bool reflected = !lower;
  // x > (a + 1) / (a + b + 1), or y < b / (a + b + 1), the same test: for
  // a tiny b the point lies within the last digits of 1 and only y holds
  // it (I_x(5e9, 5e-11) at y = 1e-25, where x is 1, took the fraction at
  // x / y = 1e25).
  const bool swap = b < kTinyShape && y < 0.5 ? (a + b + 1) * y < b : (a + b + 1) * x > a + 1;
  if (swap) {
    std::swap(x, y);
    std::swap(a, b);
    reflected = !reflected;
  }
  const double r = ibeta_fraction_side(reflected, x, y, a, b, complement);
  // The fraction converges on both sides of the point when one shape is
  // small (I_x(1e-10, 5) is 1 - 6e-11 at x = 0.1): when the side taken is
  // the large tail and its complement is wanted, the other side keeps the
  // digits that 1 - I would lose.
  if (*complement && r > -0.6931471805599453 && !swap && (a + b + 1) * y <= b + 1)
    return ibeta_fraction_side(!reflected, y, x, b, a, complement);
  return r;
}

double ibeta_fraction_side(bool reflected, double x, double y, double a, double b, bool *complement) {
  const double t = x / y;
  double A0 = 0, B0 = 1, A1 = 1, B1 = 1;
  // A - B by the same recurrence: f - 1 itself, for a tiny shape, where f is
  // 1 plus a little and the little is the whole answer's difference from 1.
  double D0 = -1, D1 = 0;
  double f = 1;
  long k = 1;
  for (long it = 0; it < kMaxTerms; it++) {
    k++;
    const double m = static_cast<double>(k / 2);
    const double old = f;
    double d;
    // Each factor is formed as a ratio first, so huge shapes and a huge t
    // do not overflow the products.
    if (k == 2)
      // a + m - 1 and 2m + a - 2 are both a at the first step: formed
      // as sums with 1 and 2 first, a small shape (below about 1e-16) would
      // cancel to 0 and the fraction to 0/0.  Below the normal doubles t / a
      // overflows, and the ratio a / a, which is 1, is left out.
      d = a >= 1e-290 ? -(b - m) * (a / (2 * m + a - 1)) * (t / a) : -(b - m) * (t / (2 * m + a - 1));
    else if (k % 2 == 0)
      d = -(b - m) * ((a + m - 1) / (2 * m + a - 1)) * (t / (2 * m + a - 2));
    else
      d = m * ((a + b + m - 1) / (2 * m + a - 1)) * (t / (2 * m + a));
    const double A = A0 * d + A1;
    const double B = B0 * d + B1;
    const double D = D0 * d + D1;
    f = A / B;
    A0 = A1; B0 = B1; A1 = A; B1 = B;
    D0 = D1; D1 = D;
    if (std::fabs(A1) >= 1e30) {
      A0 /= 1e30; B0 /= 1e30; A1 /= 1e30; B1 /= 1e30; D0 /= 1e30; D1 /= 1e30;
    } else if (std::fabs(A1) <= 1e-30) {
      A0 /= 1e-30; B0 /= 1e-30; A1 /= 1e-30; B1 /= 1e-30; D0 /= 1e-30; D1 /= 1e-30;
    }
    if (std::fabs(f - old) <= old * kEps || std::isnan(f)) break;
  }
  // x^a y^(b-1) / (a B(a, b)) = kernel / (a y).
  const double ly = y < 0.5 ? std::log(y) : std::log1p(-x);
  *complement = reflected;
  if (a < kTinyShape) {
    // For a tiny shape log(a) and lgamma(a) are both about -log(a) and
    // cancel: their error, |log a| units in the last place, would show in a
    // probability near 1 (I_x(1e-300, 1) came out above 1).  a Gamma(a) is
    // Gamma(a + 1), which keeps its digits.  The sum is then often a small
    // number (the log of a side near 1), and each term is formed from its
    // small part: log f from f - 1, lgamma(1 + a) from a itself.
    const double lx = x < 0.5 ? std::log(x) : std::log1p(-y);
    return std::log1p(D1 / B1) + a * lx + (b - 1) * ly + lgamma_step(b, a) - lgamma1p_small(a);
  }
  return std::log(f) + log_beta_kernel(x, y, a, b) - std::log(a) - ly;
}

// The end cases of both forms: NaN, x at or beyond 0 or 1, an infinite
// shape (which puts all the mass at one end).  True when *v is the answer,
// as a probability.
bool ibeta_settled(int lower, double x, double y, double a, double b, double *v) {
  if (std::isnan(x) || std::isnan(y) || std::isnan(a) || std::isnan(b)) {
    *v = x + y + a + b;
    return true;
  }
  bool below;  // all the mass lies below the point
  if (x <= 0) below = false;
  else if (y <= 0) below = true;
  else if (std::isinf(a) && std::isinf(b)) {
    *v = NAN;
    return true;
  } else if (std::isinf(a) || std::isinf(b)) below = std::isinf(b);
  else if (a == b && x == y) {
    *v = 0.5;  // the symmetric law at its centre: exactly one half
    return true;
  } else return false;
  *v = (below == (lower != 0)) ? 1 : 0;
  return true;
}

}  // namespace

// log I_x(a, b) (or log(1 - I_x(a, b)) with lower clear) from x and its
// complement y = 1 - x.
double ibeta_log2(int lower, double x, double y, double a, double b) {
  double v;
  if (ibeta_settled(lower, x, y, a, b, &v)) return std::isnan(v) ? v : std::log(v);
  if (a >= kBetaNormalMin && b >= kBetaNormalMin) return ibeta_normal(lower, 1, x, y, a, b);
  if (ibeta_tiny_ends(lower, 1, x, y, a, b, &v)) return v;
  bool complement;
  double value = 0, r;
  if (ibeta_by_quadrature(x, y, a, b)) r = ibeta_quadrature(lower, x, y, a, b, &complement, &value);
  else value = std::exp(r = ibeta_fraction(lower, x, y, a, b, &complement));
  // With a tiny shape the side the fraction gives can be near 1: the log
  // of one minus it from r itself, as in ibeta2.
  if (complement && r > -0.6931471805599453 && (a < kTinyShape || b < kTinyShape))
    return std::log(-std::expm1(r));
  return complement ? std::log1p(-value) : r;
}

// log I_x(a, b).
double ibeta_log(double x, double a, double b) { return ibeta_log2(1, x, 1 - x, a, b); }

// The log of the beta density at 0 < x < 1 from the kernel x^a y^b / B(a, b)
// (y = 1 - x), whose Stirling form keeps large shapes' digits.
double beta_log_kernel(double x, double y, double a, double b) { return log_beta_kernel(x, y, a, b); }

double beta_log_density(double x, double a, double b) {
  const double y = 1 - x;
  return log_beta_kernel(x, y, a, b) - std::log(x) - (x < 0.5 ? std::log1p(-x) : std::log(y));
}

double ibeta2(int lower, double x, double y, double a, double b) {
  double v;
  if (ibeta_settled(lower, x, y, a, b, &v)) return v;
  if (a >= kBetaNormalMin && b >= kBetaNormalMin) return ibeta_normal(lower, 0, x, y, a, b);
  if (ibeta_tiny_ends(lower, 0, x, y, a, b, &v)) return v;
  bool complement;
  double r;
  if (ibeta_by_quadrature(x, y, a, b)) ibeta_quadrature(lower, x, y, a, b, &complement, &r);
  else {
    const double lr = ibeta_fraction(lower, x, y, a, b, &complement);
    // With a tiny shape the side the fraction gives can be 1 less a few
    // times the shape: one minus it from its logarithm keeps the digits
    // that 1 - exp would lose (I_x(1.5, 1e-10) near x = 1 was wrong from
    // the seventh digit on).
    if (complement && (a < kTinyShape || b < kTinyShape)) return -std::expm1(lr);
    r = std::exp(lr);
  }
  return complement ? 1 - r : r;
}

double ibeta(double x, double a, double b) { return ibeta2(1, x, 1 - x, a, b); }

}  // namespace vdist

using namespace vdist;

double S_pnorm(double z) { return igauss(z); }

// Normal distribution function with tail and log flags; sd = 0 is a point mass.
double S_pnorm_ex(int lower, int log_p, double x, double mean, double sd) {
  if (std::isnan(x) || std::isnan(mean) || std::isnan(sd)) return x + mean + sd;
  if (sd == 0) {
    const bool hit = lower ? (x >= mean) : !(x >= mean);
    if (!log_p) return hit ? 1 : 0;
    return hit ? 0 : -kInf;
  }
  double z = (x - mean) / sd;
  if (!lower) z = -z;
  if (!log_p) return S_pnorm(z);
  if (z <= -25) return log_upper_pnorm_asymptotic(-z);
  if (z <= 0) return std::log(S_pnorm(z));
  return std::log1p(-S_pnorm(-z));
}

void S_pnorm_ex_ptr(double *x, double *mean, double *sd, s_int *lower, s_int *log_p,
                    double *result) {
  *result = S_pnorm_ex(static_cast<int>(*lower), static_cast<int>(*log_p), *x, *mean, *sd);
}

double S_dnorm(double z) { return std::exp(-z * z / 2) / kSqrt2Pi; }
double S_dnorm_log(double z) { return -z * z / 2 - std::log(kSqrt2Pi); }

void S_log_upper_pnorm_asymptotic(double *z, s_int *n) {
  for (s_int i = 0; i < *n; i++) z[i] = log_upper_pnorm_asymptotic(z[i]);
}

// log(e^lx + e^ly).
double S_logspace_add(double lx, double ly) {
  if (std::isnan(lx) || std::isnan(ly)) return lx + ly;
  if (lx == -kInf) return ly;
  if (ly == -kInf) return lx;
  if (lx == kInf || ly == kInf) return kInf;
  const double M = lx > ly ? lx : ly, m = lx > ly ? ly : lx;
  return M + std::log1p(std::exp(m - M));
}

// log(e^lx - e^ly); lx must not be below ly.
double S_logspace_subtract(double lx, double ly) {
  if (std::isnan(lx) || std::isnan(ly)) return lx + ly;
  if (!(lx >= ly)) S_error("logx<logy in S_logspace_subtract");
  const int infx = lx == kInf ? 1 : (lx == -kInf ? -1 : 0);
  const int infy = ly == kInf ? 1 : (ly == -kInf ? -1 : 0);
  if (infx == -1 || infy == -1) return lx;
  if (infx == 1 && infy == 1) return NAN;
  if (infx != 0 || infy != 0)
    S_error("internal error in S_logspace_subtract: infx=%d, infy=%d", infx, infy);
  if (lx == ly) return -kInf;
  return lx + std::log1p(-std::exp(ly - lx));
}

// Exchanges the smallest shape of the gamma normal approximation.
void s_set_gamma_normal_approx_min_df(double *v) {
  const double in = *v;
  *v = gamma_normal_approx_min_df;
  if (in > 0) gamma_normal_approx_min_df = in;
}
