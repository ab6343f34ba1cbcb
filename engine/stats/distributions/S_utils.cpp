/*
 * S_utils.cpp — the scalar distribution functions.
 *
 * One-value distribution functions, quantiles, densities and log densities
 * of the seventeen distributions, each on the standard form of its
 * distribution (location 0, scale 1, rate 1).  They rest on the integrals
 * and inverses of integrals.cpp and inverses.cpp.  Parameter checks are the
 * dispatch's; what these functions add is that every search returns: the
 * discrete quantiles give +Inf for p >= 1 and NaN for NaN arguments, and
 * their bisections are bounded.
 */
#include "stats/distributions/distributions.h"

#include <cfloat>
#include <cmath>
#include <limits>

using namespace vdist;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSqrt2Pi = 2.5066282746310007;
constexpr double kInf = std::numeric_limits<double>::infinity();

// A bisection over whole numbers halves its interval every step; 2100 steps
// cover any range of doubles.
constexpr int kMaxBisect = 2100;

// Smallest whole q in [lo, hi] with cdf(q) >= p, given cdf(lo) < p <= cdf(hi),
// by bisection with the midpoint floor((lo + hi) / 2).
template <class F>
double bisect_whole(double p, double lo, double hi, F cdf) {
  for (int i = 0; i < kMaxBisect; i++) {
    if (hi - lo <= 1) return hi;
    const double mid = std::floor((lo + hi) / 2);
    const double P = cdf(mid);
    if (P == p) return mid;
    if (P > p) hi = mid; else lo = mid;
  }
  return NAN;
}

// Smallest whole q in [lo, hi] with cdf(q) >= p, given cdf(lo) < p (or lo
// below the support) and p <= cdf(hi), searched from a guess q0 inside:
// steps of 1, 2, 4, ... away from q0 find a bracket around the answer, which
// bisection then narrows.  Where the guess is good (the normal approximation
// with its skewness term for the counting distributions) this takes a few
// evaluations of cdf instead of the whole range's logarithm, and since cdf
// is nondecreasing the answer is the same as a search over all of [lo, hi].
template <class F>
double search_whole_from(double p, double q0, double lo, double hi, F cdf) {
  q0 = std::floor(q0);
  if (!(q0 > lo)) q0 = lo + 1;
  if (!(q0 < hi)) q0 = hi;
  double step = 1;
  if (cdf(q0) >= p) {
    double top = q0;
    for (int i = 0; i < kMaxBisect; i++) {
      const double below = top - step;
      if (below <= lo) break;
      if (cdf(below) < p) { lo = below; break; }
      top = below;
      step *= 2;
    }
    return bisect_whole(p, lo, top, cdf);
  }
  double bottom = q0;
  for (int i = 0; i < kMaxBisect; i++) {
    const double above = bottom + step;
    if (above >= hi) break;
    if (cdf(above) >= p) { hi = above; break; }
    bottom = above;
    step *= 2;
  }
  return bisect_whole(p, bottom, hi, cdf);
}

// The Cornish-Fisher start mean + sd (z + skew (z^2 - 1) / 6) of a discrete
// quantile, z the normal quantile of p.
double cornish_fisher(double p, double mean, double sd, double skew) {
  const double z = invigauss(p);
  return mean + sd * (z + skew * (z * z - 1) / 6);
}

}  // namespace

/* ---- distribution functions ------------------------------------------ */

double S_pbeta(double x, double a, double b) { return ibeta(x, a, b); }

double S_pbeta_ex(int lower, int log_p, double x, double a, double b) {
  if (log_p) {
    if (x <= 0) return lower ? -kInf : 0;
    if (x >= 1) return lower ? 0 : -kInf;
    return ibeta_log2(lower, x, 1 - x, a, b);
  }
  return ibeta2(lower, x, 1 - x, a, b);
}

// Below -1 the lower tail is atan(-1/z) / pi, which keeps its digits where
// atan(z) / pi + 1/2 would be a difference of nearly equal numbers.
double S_pcauchy(double z) { return z < -1 ? std::atan(-1 / z) / kPi : std::atan(z) / kPi + 0.5; }
// Below twice the smallest normal double q / 2 is rounded (and 5e-324 / 2
// is 0): there P(a, x) is its leading term x^a / Gamma(a + 1), formed from
// logs (the next term is x times smaller).
double S_pchisq(double q, double df) {
  if (q > 0 && q < 2 * DBL_MIN && std::isfinite(df))
    return std::exp(df / 2 * (std::log(q) - M_LN2) - std::lgamma(df / 2 + 1));
  return igamma(q / 2, df / 2);
}
double S_pexp(double y) { return y < 0.5 ? -std::expm1(-y) : 1 - std::exp(-y); }
namespace {
double lgamma_diff(double a, double d);
}

double S_pf(double q, double m, double n) {
  if (q == kInf) return std::isnan(m + n) ? m + n : 1;
  if (std::isnan(q) || std::isnan(m) || std::isnan(n)) return q + m + n;
  // An infinite degree of freedom is the limit: m F -> chi-square(m) as
  // n -> Inf, n / F -> chi-square(n) as m -> Inf, F -> 1 when both are.
  if (std::isinf(m) && std::isinf(n)) return q >= 1 ? 1 : 0;
  if (std::isinf(n)) return igamma(m * q / 2, m / 2);
  if (std::isinf(m)) return igamma_ex(0, 0, n / (2 * q), n / 2);
  // A degree of freedom whose half is below the doubles (5e-324 / 2 is 0):
  // the limit, all of m F's mass at 0 as m -> 0, all of F's beyond every q
  // as n -> 0.
  if (q > 0 && (m / 2 == 0) != (n / 2 == 0)) return m / 2 == 0 ? 1 : 0;
  // x = mq/(mq + n) and its complement n/(mq + n), each without a subtraction.
  const double mq = m * q;
  if (std::isinf(mq)) return 1;
  if (q > 0 && mq / n < DBL_MIN) {
    // m q / n below the normal doubles would be rounded (or 0): the leading
    // term x^a / (a B(a, b)) from logs, the next being x times smaller;
    // log(a B(a, b)) as lgamma(a + 1) less lgamma(b + a) - lgamma(b) in
    // one difference (with b large the two lgamma lost some 1e-5 of it,
    // and for a tiny a log(a) and lgamma(a) cancel: pf(1e-300, 1e-10,
    // 1e10) came out above 1)
    const double a = m / 2, b = n / 2;
    return std::exp(a * (std::log(m) + std::log(q) - std::log(n)) - std::lgamma(a + 1) + lgamma_diff(b, a));
  }
  return ibeta2(1, mq / (mq + n), n / (mq + n), m / 2, n / 2);
}
double S_pgamma(double x, double shape) { return igamma(x, shape); }
// Either tail of the gamma distribution function, or its logarithm: the
// upper tail is the upper integral itself, not one minus the lower one.
double S_pgamma_ex(int lower, int log_p, double x, double shape) { return igamma_ex(lower, log_p, x, shape); }
double S_plnorm(double x, double meanlog, double sdlog) {
  return igauss((std::log(x) - meanlog) / sdlog);
}
double S_plogis(double z) { return 1 / (std::exp(-z) + 1); }

// The tail beyond |q| is I_x(df/2, 1/2) / 2 with x = df / (df + q^2); x and
// 1 - x = q^2 / (df + q^2) are formed from r = df / q^2 without a
// subtraction (and without squaring a huge q), so the small tail keeps its
// relative accuracy at every df; the other side is one minus it.
double S_pt(double q, double df) {
  if (std::isnan(q) || std::isnan(df)) return q + df;
  if (q == kInf) return 1;
  if (q == -kInf) return 0;
  // From 1e25 on the law is the normal to the last digit wherever the
  // normal integral is not 0 or 1 (the tails differ by a factor of about
  // exp(q^4 / (4 df))), and the beta integral's x = df / (df + q^2) is 1.
  if (std::isinf(df) || df >= 1e25) return S_pnorm(q);
  if (q == 0) return 0.5;
  // Half a degree of freedom below the doubles (5e-324 / 2 is 0): the limit
  // as df -> 0, half the mass beyond either side of every finite q.
  if (df / 2 == 0) return 0.5;
  const double aq = std::fabs(q);
  const double r = (df / aq) / aq;  // df / q^2
  if (r < 1e-300) {
    // So far out that x = r/(1 + r) is below the normal doubles: the tail
    // is the leading term of I_x(df/2, 1/2) / 2, x^(df/2) / (df/2 B(df/2, 1/2)) / 2,
    // formed from logarithms (the next term is smaller by a factor of x).
    const double a = df / 2;
    const double lt = a * (std::log(df) - 2 * std::log(aq)) - std::log(a) -
                      (std::lgamma(a) + std::lgamma(0.5) - std::lgamma(a + 0.5)) - M_LN2;
    const double tail = std::exp(lt);
    return q < 0 ? tail : 1 - tail;
  }
  double x, y;
  if (r < 1) {
    x = r / (1 + r);
    y = 1 / (1 + r);
  } else {
    const double s = 1 / r;  // q^2 / df
    x = 1 / (1 + s);
    y = s / (1 + s);
  }
  const double tail = ibeta2(1, x, y, df / 2, 0.5) / 2;
  return q < 0 ? tail : 1 - tail;
}

double S_punif(double u) { return u; }
// P(X <= q) = Q(floor(q) + 1, lambda), the upper gamma integral itself, so
// a small lower tail is not one minus a number near one.
double S_ppois(double q, double lambda) { return igamma_ex(0, 0, lambda, std::floor(q) + 1); }

double S_pbinom(double q, double n, double p) {
  if (std::isnan(q) || std::isnan(n) || std::isnan(p)) return q + n + p;
  if (p <= 0) return 1;
  if (p >= 1) return q >= n ? 1 : 0;
  q = std::floor(q);
  if (q >= n) return 1;
  // 1 - p and p both go in as they are, so a tiny p keeps its digits.
  if (n * p > q) return ibeta2(1, 1 - p, p, n - q, q + 1);
  return ibeta2(0, p, 1 - p, q + 1, n - q);
}

double S_pgeom(double q, double p) {
  const double t = (std::floor(q) + 1) * std::log1p(-p);  // log of the upper tail
  return t > -0.5 ? -std::expm1(t) : 1 - std::pow(1 - p, std::floor(q) + 1);
}
double S_pnbinom(double q, double size, double p) {
  if (q == kInf) return std::isnan(size + p) ? size + p : 1;
  return ibeta(p, size, std::floor(q) + 1);
}
double S_pweibull(double y, double shape) {
  const double t = std::pow(y, shape);
  return t < 0.5 ? -std::expm1(-t) : 1 - std::exp(-t);
}

double S_pstab(double, double, double, s_evaluator *ev) {
  S_error_ev(ev, "No stable distribution function");
}

/* ---- quantile functions ---------------------------------------------- */

double S_qbeta(double p, double a, double b) { return invibeta(p, a, b); }
// tan(pi (p - 1/2)) = -1 / tan(pi p): the difference p - 1/2 would round
// away the digits of a small p (and at p below 1e-17 leave tan(-pi/2) of
// a rounded pi, some -1.6e16, for a quantile far beyond it).
double S_qcauchy(double p) {
  if (p == 0.5) return 0;
  return p < 0.5 ? -1 / std::tan(kPi * p) : 1 / std::tan(kPi * (1 - p));
}
double S_qchisq(double p, double df) { return df == kInf ? kInf : 2 * invigamma(p, df / 2); }
// -log(1 - p) as -log1p(-p): for small p, 1 - p would keep only the first
// digits of p (and round to 1 below 1e-16, giving 0).
double S_qexp(double p) { return -std::log1p(-p); }
double S_qf(double p, double m, double n) {
  if (std::isnan(p) || std::isnan(m) || std::isnan(n)) return p + m + n;
  // Infinite degrees of freedom: the limits of S_pf.
  if (std::isinf(m) && std::isinf(n)) return 1;
  if (std::isinf(n)) return S_qchisq(p, m) / m;
  if (std::isinf(m)) return n / S_qchisq(1 - p, n);
  if (p > 0.5 && p < 1) {
    // Upper half: y lies near 1 and 1 - y would lose its digits; invert the
    // complement 1 - y = I^-1(1 - p; n/2, m/2) instead.
    const double yc = invibeta(1 - p, n / 2, m / 2);
    if (yc <= 0.5) return (1 - yc) * n / (yc * m);
    // ... unless 1 - y is the small one: then y itself is solved for.
    const double y = invibeta_upper(1 - p, m / 2, n / 2);
    return y * n / ((1 - y) * m);
  }
  const double y = invibeta(p, m / 2, n / 2);
  return y * n / ((1 - y) * m);
}
double S_qgamma(double p, double shape) { return shape == kInf ? kInf : invigamma(p, shape); }
double S_qlnorm(double p, double meanlog, double sdlog) {
  return std::exp(invigauss(p) * sdlog + meanlog);
}
// log(p / (1 - p)) as log p - log1p(-p): 1/p - 1 loses the digits of 1 - p
// near 1 (qlogis(1 - 2^-53) was 1.4 % off) and overflows at 5e-324.
double S_qlogis(double p) { return std::log(p) - std::log1p(-p); }
double S_qnorm(double p) { return invigauss(p); }

// log of the smallest normal double, 2.2250738585072014e-308.
constexpr double kLogMinNormal = -708.39641853226408;

double S_qt(double p, double df) {
  if (std::isnan(p) || std::isnan(df)) return p + df;
  if (std::isinf(df)) return S_qnorm(p);
  if (df >= 1e6 && p > 0 && p < 1) {
    // For large df y lies within 1/df of 1 and 1 - y loses its digits; the
    // expansion of t about the normal quantile in powers of 1/df
    // (Abramowitz and Stegun 26.7.5) is exact to rounding there.
    const double z = S_qnorm(p), z2 = z * z;
    const double g1 = (z2 + 1) * z / 4;
    const double g2 = ((5 * z2 + 16) * z2 + 3) * z / 96;
    const double g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384;
    const double g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
    return z + (g1 + (g2 + (g3 + g4 / df) / df) / df) / df;
  }
  const double c = std::fabs(2 * p - 1);
  // Below one degree of freedom y = I^-1(c) can lie above 1/2 even for
  // c <= 1/2 (above I_(1/2)(1/2, df/2)), and there 1 - y loses its digits:
  // qt(0.3, 1e-10) was -949 (the largest y below 1) for -Inf, and smaller
  // df took ten seconds a value.  Those go the complement's way.
  const bool near_one = df < 1 && c > ibeta2(1, 0.5, 0.5, 0.5, df / 2);
  double t;
  if (c <= 0.5 && !near_one) {
    const double y = invibeta(c, 0.5, df / 2);
    t = std::sqrt(y * df / (1 - y));
  } else {
    // In the tails y = I^-1(|2p - 1|) lies so close to 1 that 1 - y loses
    // its digits (or y rounds to 1 and t to Inf); its complement
    // 1 - y = I^-1(2 min(p, 1 - p); df/2, 1/2) keeps them.
    const double q = p < 0.5 ? p : 1 - p;
    const double a = df / 2;
    // log of the leading term's root, 2q = yc^a / (a B(a, 1/2)): where yc
    // lies below the normal doubles (only for df near 2 or less) it cannot
    // be held, but the next term is smaller by a factor of yc, so t is
    // formed from the logarithm, as the distribution function's far tail is.
    const double lyc =
        (std::log(2 * q) + std::log(a) + std::lgamma(a) + std::lgamma(0.5) - std::lgamma(a + 0.5)) / a;
    if (df != 1 && lyc < kLogMinNormal) return (p > 0.5 ? 1 : -1) * std::exp((std::log(df) - lyc) / 2);
    const double yc = invibeta(2 * q, a, 0.5);
    t = std::sqrt(df * (1 - yc) / yc);
    // One degree of freedom is the Cauchy law, whose quantile has a closed
    // form: used where yc has fallen below the normal doubles and lost its
    // digits (or to 0, making t infinite) while t is still finite.
    if (df == 1 && yc < 2.2250738585072014e-308) t = 1 / std::tan(kPi * q);
  }
  return p > 0.5 ? t : -t;
}

double S_qunif(double p) { return p; }

// Smallest q with ppois(q) >= p: doubling search for the upper bound, then
// bisection.  p >= 1 has no finite answer.
double S_qpois(double p, double lambda) {
  if (std::isnan(p) || std::isnan(lambda)) return p + lambda;
  if (p >= 1) return kInf;
  const double P0 = std::exp(-lambda);
  if (p <= P0) return 0;
  if (lambda >= 100 && std::isfinite(lambda)) {
    // A large mean: start from the normal approximation; the doubling from
    // 10 and the bisection over [0, hi] would take some 60 evaluations of
    // the distribution function, each costly near the mean.
    const double sd = std::sqrt(lambda);
    const double q0 = cornish_fisher(p, lambda, sd, 1 / sd);
    return search_whole_from(p, q0, 0, kInf, [&](double q) { return S_ppois(q, lambda); });
  }
  double hi = 5, phi = 0;
  for (int i = 0; i < kMaxBisect; i++) {
    hi *= 2;
    phi = S_ppois(hi, lambda);
    if (!(p >= phi)) break;
  }
  if (!(p < phi)) return NAN;
  double lo = 0;
  for (int i = 0; i < kMaxBisect; i++) {
    if (hi - lo == 1) return hi;
    const double mid = std::floor((lo + hi + 1) / 2);
    if (mid == lo) return lo;
    if (mid == hi) return hi;
    const double P = S_ppois(mid, lambda);
    if (P == p) return mid;
    if (P > p) hi = mid; else lo = mid;
  }
  return NAN;
}

double S_qbinom(double p, double n, double prob) {
  if (std::isnan(p) || std::isnan(n) || std::isnan(prob)) return p + n + prob;
  if (!std::isfinite(n)) return NAN;
  if (p == 1) return n;
  if (S_pbinom(0, n, prob) >= p) return 0;
  auto cdf = [&](double q) { return S_pbinom(q, n, prob); };
  const double sd = std::sqrt(n * prob * (1 - prob));
  if (sd >= 10) return search_whole_from(p, cornish_fisher(p, n * prob, sd, (1 - 2 * prob) / sd), 0, n, cdf);
  return bisect_whole(p, 0, n, cdf);
}

// Both logarithms through log1p, so a small p or prob keeps its digits.
// The smallest q with 1 - (1 - prob)^(q + 1) >= p; the quotient of logs
// can underflow to 0 for a tiny p (5e-324), whose quantile is 0, not -1.
double S_qgeom(double p, double prob) {
  const double q = std::ceil(std::log1p(-p) / std::log1p(-prob)) - 1;
  return q < 0 ? 0 : q;
}

double S_qnbinom(double p, double size, double prob) {
  if (std::isnan(p) || std::isnan(size) || std::isnan(prob)) return p + size + prob;
  if (p >= 1) return kInf;
  if (S_pnbinom(0, size, prob) >= p) return 0;
  const double mean = size * (1 - prob) / prob, sd = std::sqrt(mean / prob);
  if (sd >= 10 && std::isfinite(sd))
    return search_whole_from(p, cornish_fisher(p, mean, sd, (2 - prob) / std::sqrt(size * (1 - prob))), 0,
                             kInf, [&](double q) { return S_pnbinom(q, size, prob); });
  double hi = 5;
  bool bounded = false;
  for (int i = 0; i < kMaxBisect; i++) {
    if (!(p >= S_pnbinom(hi, size, prob))) { bounded = true; break; }
    hi *= 2;
  }
  if (!bounded) return NAN;
  return bisect_whole(p, 0, hi, [&](double q) { return S_pnbinom(q, size, prob); });
}

double S_qweibull(double p, double shape) { return std::pow(-std::log1p(-p), 1 / shape); }

double S_qstab(double, double, double, s_evaluator *ev) {
  S_error_ev(ev, "No stable quantile function");
}

/* ---- densities ------------------------------------------------------- */

double S_dbeta_log(double x, double a, double b) {
  // From a + b = 20 on the log-gamma terms are each far larger than their
  // sum (at shapes of 1e300 the density at 1/2 came out 0 for 1e150): the
  // kernel's Stirling form instead.
  if (a + b >= 20 && std::isfinite(a + b) && x > 0 && x < 1) return beta_log_density(x, a, b);
  return std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + (a - 1) * std::log(x) +
         (b - 1) * std::log(1 - x);
}
double S_dbeta(double x, double a, double b) { return std::exp(S_dbeta_log(x, a, b)); }

double S_dcauchy(double z) { return 1 / ((z * z + 1) * kPi); }
double S_dcauchy_log(double z) {
  const double z2 = z * z;
  // beyond 1e154 z^2 overflows, though the log density is finite
  if (std::isinf(z2) && !std::isinf(z)) return -std::log(kPi) - 2 * std::log(std::fabs(z));
  return -std::log(kPi * (z2 + 1));
}

// The density at x below twice the smallest normal double, where x / 2
// is rounded, from logs.
static double dchisq_tiny_log(double x, double df) {
  const double a = df / 2;
  return (a - 1) * (std::log(x) - M_LN2) - x / 2 - std::lgamma(a) - M_LN2;
}
double S_dchisq(double x, double df) {
  if (x > 0 && x < 2 * DBL_MIN && std::isfinite(df)) return std::exp(dchisq_tiny_log(x, df));
  return dgamma(x / 2, df / 2) / 2;
}
double S_dchisq_log(double x, double df) {
  if (x > 0 && x < 2 * DBL_MIN && std::isfinite(df)) return dchisq_tiny_log(x, df);
  return dgamma_log(x / 2, df / 2) - std::log(2.0);
}

double S_dexp(double y) { return std::exp(-y); }
double S_dexp_log(double y) { return -y; }

namespace {
// log Gamma(a) + 1/2 log(2 pi) - (a - 1/2) log a + a: Stirling's series for
// large a.
double stirling_lgamma_rest(double a) {
  const double a2 = a * a;
  return (1.0 / 12 - (1.0 / 360 - 1.0 / (1260 * a2)) / a2) / a;
}
// lgamma(a + d) - lgamma(a) for d >= 0.  When a is large the two terms are
// each far larger than their difference, so the difference is taken from
// Stirling's series term by term.
double lgamma_diff(double a, double d) {
  if (a < 1000) return std::lgamma(a + d) - std::lgamma(a);
  return (a + d - 0.5) * std::log1p(d / a) + d * std::log(a) - d +
         stirling_lgamma_rest(a + d) - stirling_lgamma_rest(a);
}
}  // namespace

// log(1 + n / (x m)), also where x m is below the normal doubles or the
// quotient overflows (the F density at x = 1e-310 is not 0).
static double log1p_quot(double n, double x, double m) {
  const double xm = x * m;
  if (xm >= DBL_MIN) {
    const double t = n / xm;
    if (std::isfinite(t)) return std::log1p(t);
  }
  const double lr = std::log(n) - std::log(x) - std::log(m);
  return lr > 0 ? lr + std::log1p(std::exp(-lr)) : std::log1p(std::exp(lr));
}

// log(1 + x m / n) where x m / n overflows (a tiny n): from the logs, so
// the density's log is finite (df(2, 1e10, 1e-300, log = T) was -Inf).
static double log1p_prod_far(double x, double m, double n) {
  const double lr = std::log(x) + std::log(m) - std::log(n);
  return lr + std::log1p(std::exp(-lr));
}

double S_df_log(double x, double m, double n) {
  if (std::isnan(x) || std::isnan(m) || std::isnan(n)) return x + m + n;
  if (std::isinf(m) && std::isinf(n)) return x == 1 ? kInf : -kInf;
  if (std::isinf(n)) return std::log(m) + S_dchisq_log(m * x, m);
  if (std::isinf(m)) return std::log(n) - 2 * std::log(x) + S_dchisq_log(n / x, n);
  if (x == kInf) return -kInf;
  if (std::fmax(m, n) >= 2000 && std::fmin(m, n) < 40) {
    // One large degree of freedom: lgamma((m + n)/2) less the larger one's
    // lgamma in one difference (the smaller one's lgamma, taken alone, is
    // small; with both large it is not, and the beta kernel's Stirling
    // form below keeps the digits: df(1, 1e8, 1e8) lost eight), and the
    // power terms regrouped as
    // (m/2) log(m/n) + (m/2 - 1) log x - ((m + n)/2) log(1 + x m/n)
    //   = -(m/2) log1p(n/(x m)) - log x - (n/2) log1p(x m/n),
    // whose terms do not cancel whichever of m and n is large.
    const double big = std::fmax(m, n) / 2, small = std::fmin(m, n) / 2;
    const double t = x * m / n;
    return lgamma_diff(big, small) - std::lgamma(small) - (m / 2) * log1p_quot(n, x, m) -
           std::log(x) - (n / 2) * (std::isinf(t) ? log1p_prod_far(x, m, n) : std::log1p(t));
  }
  if (m + n >= 40) {
    // The log-gamma terms cancel to a small remainder from m + n = 40 on
    // (df(40, 100, 0.5) lost 1e-13): the density is that of the beta law
    // of y = m x / (m x + n) times dy/dx, whose log is the beta kernel at
    // (y, 1 - y) less log x; y and 1 - y are each formed by one division.
    const double s = m * x + n;
    if (std::isfinite(s) && x > 0) {
      const double y = m * x / s, yc = n / s;
      if (y > 0 && yc > 0) return beta_log_kernel(y, yc, m / 2, n / 2) - std::log(x);
    }
  }
  const double t = x * m / n;
  if (std::isinf(t) && x > 0)  // the same with the logs of m / n and of 1 + t taken apart
    return std::lgamma((m + n) / 2) + (m / 2) * (std::log(m) - std::log(n)) + (m / 2 - 1) * std::log(x) -
           std::lgamma(m / 2) - std::lgamma(n / 2) - ((m + n) / 2) * log1p_prod_far(x, m, n);
  return std::lgamma((m + n) / 2) + (m / 2) * std::log(m / n) + (m / 2 - 1) * std::log(x) -
         std::lgamma(m / 2) - std::lgamma(n / 2) - ((m + n) / 2) * std::log(1 + t);
}
double S_df(double x, double m, double n) { return std::exp(S_df_log(x, m, n)); }

double S_dgamma(double x, double shape) { return dgamma(x, shape); }
double S_dgamma_log(double x, double shape) { return dgamma_log(x, shape); }

// Where x sdlog sqrt(2 pi) falls below the normal doubles the product is
// rounded or 0 (dlnorm(5e-324, 1, 0.5) was NaN): there the log of the
// denominator is taken as a sum of logs.
static double dlnorm_log_denominator(double x, double sdlog) {
  const double d = x * sdlog * kSqrt2Pi;
  if (d >= DBL_MIN && std::isfinite(d)) return std::log(d);
  return std::log(x) + std::log(sdlog) + 0.5 * std::log(2 * kPi);
}
double S_dlnorm(double x, double meanlog, double sdlog) {
  const double z = (std::log(x) - meanlog) / sdlog;
  const double d = x * sdlog * kSqrt2Pi;
  if (d >= DBL_MIN && std::isfinite(d)) return std::exp(-z * z / 2) / d;
  return std::exp(-z * z / 2 - dlnorm_log_denominator(x, sdlog));
}
double S_dlnorm_log(double x, double meanlog, double sdlog) {
  const double z = (std::log(x) - meanlog) / sdlog;
  return -z * z / 2 - dlnorm_log_denominator(x, sdlog);
}

// The density is symmetric in z; it is formed from exp(-|z|), which cannot
// overflow, so far tails give their tiny values instead of Inf / Inf.
double S_dlogis(double z) {
  const double e = std::exp(-std::fabs(z));
  return e / ((1 + e) * (1 + e));
}
double S_dlogis_log(double z) {
  const double e = std::exp(-std::fabs(z));
  return -std::fabs(z) - 2 * std::log1p(e);
}

// log(1 + x^2 / df), also where x^2 / df leaves the range of doubles (the
// log density of t at x = 1e300 is finite).
static double log1p_sq_ratio(double x, double df) {
  const double t = x * x / df;
  if (!std::isinf(t) || std::isinf(x)) return std::log1p(t);
  const double ax = std::fabs(x);
  return 2 * std::log(ax) - std::log(df) + std::log1p(df / ax / ax);
}

double S_dt_log(double x, double df) {
  if (std::isinf(df) && !std::isnan(x)) return S_dnorm_log(x);  // the limit: the normal
  if (df >= 2000) {
    // lgamma(a + 1/2) - lgamma(a) - log(pi df)/2 with a = df/2, its two
    // logs of df cancelled by hand (at df = 1e300 each is 345, and their
    // rounding was 4e-14 of the density): a log1p(1/(2a)) - 1/2 plus the
    // Stirling remainders, less log(2 pi)/2.
    const double a = df / 2;
    const double c = (a * std::log1p(0.5 / a) - 0.5) + stirling_lgamma_rest(a + 0.5) -
                     stirling_lgamma_rest(a) - 0.5 * std::log(2 * kPi);
    return c - ((df + 1) / 2) * log1p_sq_ratio(x, df);
  }
  return std::lgamma((df + 1) / 2) - ((df + 1) / 2) * log1p_sq_ratio(x, df) - std::lgamma(df / 2) -
         std::log(kPi * df) / 2;
}
double S_dt(double x, double df) { return std::exp(S_dt_log(x, df)); }

double S_dunif(double) { return 1; }
double S_dunif_log(double) { return 0; }

namespace {
// lgamma(y + 1) minus its Stirling approximation y log y - y + log(2 pi y)/2:
// the asymptotic series for large y, the difference itself below.
// From 15 on the series to its y^-11 term is exact to rounding; below that
// the difference loses little (its terms are small).
double stirling_error(double y) {
  if (y >= 1000) {
    const double y2 = y * y;
    return (1.0 / 12 - (1.0 / 360 - 1.0 / (1260 * y2)) / y2) / y;
  }
  if (y >= 15) {
    const double y2 = y * y;
    return (1.0 / 12 -
            (1.0 / 360 - (1.0 / 1260 - (1.0 / 1680 - (1.0 / 1188 - 691.0 / (360360 * y2)) / y2) / y2) / y2) /
                y2) /
           y;
  }
  return std::lgamma(y + 1) - (y * std::log(y) - y + 0.5 * std::log(2 * kPi * y));
}
// x log(x/m) + m - x for x > 0, m > 0, without the cancellation of its terms.
double deviance_term(double x, double m) { return deviance_of(x, m, x - m); }
}  // namespace

double S_dpois_log(double x, double lambda) {
  // An infinite count or mean has probability 0 (Inf - Inf in the sum).
  if (!std::isnan(x) && !std::isnan(lambda) && (std::isinf(x) || std::isinf(lambda))) return -kInf;
  // For large counts x log(lambda), lambda and lgamma(x + 1) are each far
  // larger than their sum, so the sum is formed from the deviance instead.
  // (Far from lambda, where x / lambda overflows, the terms do not cancel.)
  if (x >= 30 && lambda > 0 && std::isfinite(lambda) && std::isfinite(x / lambda))
    return -deviance_term(x, lambda) - 0.5 * std::log(2 * kPi * x) - stirling_error(x);
  return x * std::log(lambda) - lambda - std::lgamma(x + 1);
}
double S_dpois(double x, double lambda) { return std::exp(S_dpois_log(x, lambda)); }

double S_dbinom_log(double x, double n, double p) {
  if (p == 1) return x == n ? 0 : -kInf;
  if (p == 0) return x == 0 ? 0 : -kInf;
  if (n >= 30 && p > 0 && p < 1) {
    // Large n: the log-gamma terms cancel to a small remainder, so the
    // logarithm is assembled from Stirling remainders and deviances.
    if (x == 0) return n * std::log1p(-p);
    if (x == n) return n * std::log(p);
    return stirling_error(n) - stirling_error(x) - stirling_error(n - x) -
           deviance_term(x, n * p) - deviance_term(n - x, n * (1 - p)) -
           0.5 * (x * (n - x) < kInf ? std::log(2 * kPi * x * (n - x) / n)
                                     : std::log(2 * kPi * x) + std::log((n - x) / n));  // x (n - x) overflows
  }
  return std::lgamma(n + 1) - std::lgamma(x + 1) - std::lgamma(n - x + 1) + x * std::log(p) +
         (n - x) * std::log1p(-p);
}
double S_dbinom(double x, double n, double p) {
  if (p == 1) return x == n ? 1 : 0;
  if (p == 0) return x == 0 ? 1 : 0;
  return std::exp(S_dbinom_log(x, n, p));
}

// (1 - p)^x p with the power taken through log1p: 1 - p rounds, and at
// p = 1e-10 the rounding raised to x = 1e9 costs seven digits.
double S_dgeom(double x, double p) { return std::exp(x * std::log1p(-p)) * p; }
double S_dgeom_log(double x, double p) { return std::log(p) + x * std::log1p(-p); }

double S_dnbinom_log(double x, double size, double p) {
  if (x == kInf) return -kInf;
  // Many trials: the log-gamma terms cancel to a small remainder.  The
  // probability is size/(size + x) times the binomial probability of size
  // successes in size + x trials, whose logarithm is assembled from
  // Stirling remainders and deviances.
  if (x > 0 && size + x >= 30 && p > 0 && p < 1 && std::isfinite(size + x))
    return std::log(size / (size + x)) + S_dbinom_log(size, size + x, p);
  return std::lgamma(size + x) - std::lgamma(x + 1) - std::lgamma(size) + size * std::log(p) +
         x * std::log1p(-p);
}
double S_dnbinom(double x, double size, double p) { return std::exp(S_dnbinom_log(x, size, p)); }

double S_dweibull(double y, double shape) {
  const double ys = std::pow(y, shape);
  const double e = std::exp(-ys);
  if (e == 0) return 0;  // far tail: y^shape may be Inf, and Inf * 0 is no density
  return shape * ys * e / y;
}
double S_dweibull_log(double y, double shape) {
  return std::log(shape) + (shape - 1) * std::log(y) - std::pow(y, shape);
}

double S_dstab(double, double, double, s_evaluator *ev) {
  S_error_ev(ev, "No stable density function");
}
double S_dstab_log(double, double, double, s_evaluator *ev) {
  S_error_ev(ev, "No stable density function");
}
