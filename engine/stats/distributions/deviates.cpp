/*
 * deviates.cpp — random deviates of the continuous distributions and the
 * geometric, from the uniform generator of random.cpp.
 *
 * Each generator is a function of its shape parameters only (location and
 * scale are the caller's) and consumes uniforms in a fixed order, which is
 * part of its definition: a seed gives the same stream every time.  None of
 * them loads or stores the generator state; the caller brackets the draws.
 * Shapes the algorithms cannot serve (NaN, negative, and so on) give NaN
 * instead of an endless loop.
 */
#include "stats/distributions/deviates.h"

#include <cmath>

#include "stats/distributions/distributions.h"
#include "stats/distributions/random.h"
#include "stats/distributions/random_core.h"

namespace {
// Rejection loops accept with probability well above 1/2 per round; a
// million rejections in a row means the arguments cannot be served.
constexpr long kMaxRounds = 1000000L;
}  // namespace

// Standard normal by the ratio of uniforms (the inline draw of
// random_core.h).
double S_rnorm(void) { return vdist::norm(kMaxRounds); }

double S_rexp(void) { return -std::log(vdist::unif()); }

// Gamma with shape a, scale 1.
double S_rgamma(double a) {
  if (std::isnan(a) || a < 0) return NAN;
  if (std::isinf(a)) return a;
  const double nf = std::floor(a);
  const double f = a - nf;
  if (f == 0 && nf <= 10) {  // Erlang: one uniform per unit of shape
    double prod = 1;
    for (int i = 0; i < static_cast<int>(nf); i++) prod *= vdist::unif();
    return -std::log(prod);
  }
  if (f == 0.5 && nf <= 5) {  // half-integer: a normal and nf uniforms
    const double N = S_rnorm();
    double prod = 1;
    for (int i = 0; i < static_cast<int>(nf); i++) prod *= vdist::unif();
    return N * N / 2 - std::log(prod);
  }
  if (a > 1) {  // Best's rejection algorithm XG
    const double b = a - 1, c = 3 * a - 0.75;
    for (long i = 0; i < kMaxRounds; i++) {
      const double U = vdist::unif();
      const double w = U * (1 - U);
      const double y = std::sqrt(c / w) * (U - 0.5);
      const double X = b + y;
      if (X < 0) continue;
      const double V = vdist::unif();
      const double z = 64 * w * w * w * V * V;
      if (1 - 2 * y * y / X >= z) return X;
      if (2 * (b * std::log(X / b) - y) >= std::log(z)) return X;
    }
    return NAN;
  }
  // 0 < a < 1: Johnk's algorithm.
  for (long i = 0; i < kMaxRounds; i++) {
    const double X = std::exp(std::log(vdist::unif()) / a);
    const double Y = std::exp(std::log(vdist::unif()) / (1 - a));
    if (X + Y <= 1) return -std::log(vdist::unif()) * X / (X + Y);
  }
  return NAN;
}

double S_rchisq(double df) { return 2 * S_rgamma(df / 2); }

double S_rbeta(double a, double b) {
  const double g1 = S_rgamma(a);
  const double g2 = S_rgamma(b);
  return g1 / (g2 + g1);
}

// Each side is gamma(df/2)/df, half a chi-square over its df; for an
// infinite df that is exactly its limit 1/2, taken without a deviate.
double S_rf(double df1, double df2) {
  const double num = std::isinf(df1) ? 0.5 : S_rgamma(df1 / 2) / df1;
  return num / (std::isinf(df2) ? 0.5 : S_rgamma(df2 / 2) / df2);
}

double S_rt(double df) {
  if (std::isinf(df)) return S_rnorm();  // the limit: the normal
  const double B = S_rbeta(0.5, df / 2);
  const double U = vdist::unif();
  const double t = std::sqrt(B * df / (1 - B));
  return U > 0.5 ? t : -t;
}

double S_rlnorm(double meanlog, double sdlog) { return std::exp(S_rnorm() * sdlog + meanlog); }
double S_rcauchy(void) { return S_qcauchy(vdist::unif()); }
double S_rlogis(void) { return S_qlogis(vdist::unif()); }

double S_rstab(double alpha, double beta) {
  double U = vdist::unif();
  double E = S_rexp();
  double r;
  stable_(&r, &alpha, &beta, &U, &E);
  return r;
}

// For p below 1e-6, log(1 - p) loses digits (it is 0 from about 1e-16 on,
// which made every deviate -Inf): log1p there, the plain form above it, so
// the deviates of every seed stay as they were.
double S_rgeom(double p) {
  const double l = p < 1e-6 ? std::log1p(-p) : std::log(1 - p);
  return std::ceil(std::log(vdist::unif()) / l) - 1;
}
double S_rweibull(double shape) { return std::pow(-std::log(vdist::unif()), 1 / shape); }

// Guarded draws for other subsystems: refuse before the state is loaded.
double norm_rand(s_evaluator *ev) {
  if (!vdist::rng_state().seed_read) S_error_ev(ev, "Attempt to use S_rnorm() before reading seed");
  return S_rnorm();
}

double gamma_rand(double shape) {
  if (!vdist::rng_state().seed_read) S_error("Attempt to use S_rgamma() before reading seed");
  return S_rgamma(shape);
}

namespace vdist {
// One index 0..k-1 by bisection over the cumulative sums c (k = 1: c[0] is a
// population size and the index is uniform on 0..floor(c[0]) - 1).
s_int rdiscrete(const double *c, s_int k) {
  const double U = vdist::unif();
  if (k == 1) return static_cast<s_int>(std::floor(c[0] * U));
  s_int lo = -1, hi = k - 1;
  while (hi - lo > 1) {
    const s_int mid = lo + (hi - lo) / 2;  // floor((lo + hi) / 2) for lo >= -1
    if (U > c[mid]) lo = mid; else hi = mid;
  }
  return hi;
}
}  // namespace vdist
