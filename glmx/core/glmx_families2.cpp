/*
 * glmx_families2.cpp — the response families of codes 4 to 17: exponential,
 * logistic, Gamma, inverse Gaussian, smallest and largest extreme value,
 * Rayleigh and Weibull, and their log-scale forms, which fit the
 * natural-scale family on the logarithm of the response and refer their
 * survival probabilities and quantiles to the untransformed response.
 *
 * Censored contributions are log P with P built from the survival function
 * S at the bounds; their derivatives come from those of S (exact forms,
 * or differences in the Gamma shape and for the inverse Gaussian).
 */
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "glmx/core/glmx.h"
#include "stats/distributions/distributions.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A NaN also comes back as glmxEps, since the comparison is false for it.
inline double clampEps(double p) { return p > glmxEps ? p : glmxEps; }
void checkProb(double p) {
  if (p < 0 || p > 1) throw glmxError("quantile probability must be between zero and one");
}
// One starting value for a row: the response itself, or what getIntervalValue makes of the two
// bounds.
inline double startValue(const glmxRealMatrix &Y, long i) {
  return Y.ncol == 2 ? getIntervalValue(Y(i, 0), Y(i, 1)) : Y(i, 0);
}
// Replaces every non-NaN value by its logarithm after checking it exceeds
// `floor`; the values before a failing one stay replaced.
void logValues(long count, double *v, double floor, const char *message) {
  // The callers pass floor 0 where the natural-scale family lives on the whole line, and 1 where
  // it needs a positive argument, since log 1 = 0. The comparison is strict: with floor 1 a
  // response of exactly 1 is refused. The caller's array is changed in place.
  for (long i = 0; i < count; i++) {
    if (std::isnan(v[i])) continue;
    if (!(v[i] > floor)) throw glmxError(message);
    v[i] = std::log(v[i]);
  }
}

// The survival function and its derivatives in (m, t) at one value.
struct SDeriv {
  // m is the parameter the link produces and t the second one, a scale or a shape according to the
  // family; double letters are second derivatives. One-parameter families leave the t fields at 0.
  double S, m, t, mm, mt, tt;
};
// Censoring probability P and its derivatives from the bounds' S values.
SDeriv censoredP(glmxCase c, const SDeriv &l, const SDeriv &u) {
  // Left-censored rows use P = 1 - S(hi), right-censored rows P = S(lo) and intervals P = S(lo) -
  // S(hi): 0.7 and 0.4 give 0.3. The derivatives follow the same signs. The bound a case lacks is
  // not read, so callers pass an empty SDeriv for it.
  SDeriv P{};
  if (c == glmxLeft) {
    P = SDeriv{1 - u.S, -u.m, -u.t, -u.mm, -u.mt, -u.tt};
  } else if (c == glmxRight) {
    P = l;
  } else {
    P = SDeriv{l.S - u.S, l.m - u.m, l.t - u.t, l.mm - u.mm, l.mt - u.mt, l.tt - u.tt};
  }
  return P;
}
// Writes the derivatives of log P into observation i.
void setFromP(glmxFamily &f, long i, const SDeriv &P, double Pc) {
  // The first derivatives of log P are P'/P; the negated second ones are (P'/P)^2 - P''/P. The
  // divisor Pc is separate from P.S so that a caller can pass a clamped value.
  double lm = P.m / Pc, lt = P.t / Pc;
  glmxSetDerivs(f, i, lm, lt, lm * lm - P.mm / Pc, lm * lt - P.mt / Pc, lt * lt - P.tt / Pc);
}
}  // namespace

void glmxSetDerivs(glmxFamily &f, long i, double lm, double lt, double Lmm, double Lmt,
                   double Ltt) {
  // Carries derivatives in the mean over to eta. lm and lt are plain first derivatives, while Lmm,
  // Lmt and Ltt are already negated second ones. d1 and d2 live in cells written below and must be
  // read first. For an exponential row with rate 2, y = 1 and a log link, a = b = 2, lm = -0.5 and
  // Lmm = 0.25: the score is -1 and negHess is 1 + 1 = 2.
  double a = f.d1(i), b = f.d2(i);
  f.score(i, 0) = lm * a;
  f.negHess(0, 0, i) = Lmm * a * a - lm * b;
  // With one parameter lt, Lmt and Ltt are ignored, so such families may pass zeros.
  if (f.nPar == 2) {
    f.score(i, 1) = lt;
    f.negHess(0, 1, i) = f.negHess(1, 0, i) = Lmt * a;
    f.negHess(1, 1, i) = Ltt;
  }
}

// Defines clone outside the class. The names are applied in the order given, the natural-scale
// name before the log-scale one, and the caller owns the new object.
#define GLMX_CLONE(cls, ...)                  \
  glmxFamily *cls::clone() const {            \
    auto *f = new cls(*this);                 \
    for (const char *n : {__VA_ARGS__}) f->setName(n); \
    return f;                                 \
  }

// ===================================================== exponential (4, 5)
class exponentialFamily : public virtual glmxFamily {
 public:
  exponentialFamily() { setName("exponential"); }
  exponentialFamily(glmxLink &l, long n, long mc, double *g, double *h)
      : glmxFamily(l, n, 1, mc, g, h) {
    setName("exponential");
  }
  // The macro has to declare each member defined out of class below: the three fitting steps,
  // clone and the four distribution functions.
  GLMX_FAMILY_BODY(exponentialFamily)
};
GLMX_CLONE(exponentialFamily, "exponential")

void exponentialFamily::getInitialEta(const glmxRealVector &offset, const glmxRealMatrix &Y,
                                      glmxRealVector &) {
  // mu is a rate here, so the start is the reciprocal of the response: 0.5 gives 2, and values up
  // to 1e-4 give 10000 at most. NaN is tested first because the comparison would otherwise turn it
  // into 1e-4.
  for (long i = 0; i < nObs; i++) {
    double v = startValue(Y, i);
    mu0(i) = std::isnan(v) ? v : 1 / (v > 1e-4 ? v : 1e-4);
  }
  link->link(mu0, eta);
  for (long i = 0; i < nObs; i++) eta(i) += offset(i);
}
// With rate L the survival function is exp(-L y). Exact rows count in nPrime with their full
// weight, censored ones with the fraction 1 - P.
void exponentialFamily::logDensity(const glmxRealMatrix &Y, const glmxRealVector &,
                                   const glmxRealVector &w) {
  nPrime = 0;
  for (long i = 0; i < nObs; i++) {
    double lo, hi, L = mu(i);
    switch (glmxRowCase(Y, i, lo, hi)) {
      case glmxExact: logDens(i) = std::log(L) - L * lo; nPrime += w(i); break;
      case glmxLeft: {
        double P = 1 - std::exp(-L * hi);
        nPrime += (1 - P) * w(i);
        logDens(i) = std::log(clampEps(P));
        break;
      }
      // The logarithm of exp(-L lo) is written out, so it stays finite where the exponential
      // itself underflows.
      case glmxRight: logDens(i) = -L * lo; nPrime += (1 - std::exp(-L * lo)) * w(i); break;
      default: {
        double P = std::exp(-L * lo) - std::exp(-L * hi);
        nPrime += (1 - P) * w(i);
        logDens(i) = std::log(P);
      }
    }
  }
}
// Censored rows use -(log P)'' = (P'/P)^2 - P''/P in the rate, carried to eta by a and b. In each
// case score(i, 0) is stored before negHess, which reads it back for the squared term.
void exponentialFamily::deriv(const glmxRealMatrix &Y, const glmxRealVector &) {
  link->deriv(mu, score, negHess);
  for (long i = 0; i < nObs; i++) {
    double a = d1(i), b = d2(i), L = mu(i), lo, hi;
    switch (glmxRowCase(Y, i, lo, hi)) {
      case glmxExact:
        score(i, 0) = (1 / L - lo) * a;
        negHess(0, 0, i) = a * a / (L * L) - (1 / L - lo) * b;
        break;
      case glmxLeft: {
        // Here P = 1 - E, P' = hi E and P'' = -hi^2 E, so the middle term of negHess is hi times
        // the score just stored.
        double E = std::exp(-L * hi), Pc = clampEps(1 - E);
        score(i, 0) = E * hi * a / Pc;
        negHess(0, 0, i) = score(i, 0) * score(i, 0) + hi * score(i, 0) * a - (E * hi / Pc) * b;
        break;
      }
      // log S = -L lo is linear in the rate, so what remains of the second derivative comes from
      // the curvature of the link.
      case glmxRight: score(i, 0) = -lo * a; negHess(0, 0, i) = lo * b; break;
      default: {
        double El = std::exp(-L * lo), Eu = std::exp(-L * hi), Pc = clampEps(El - Eu);
        score(i, 0) = (Eu * hi - El * lo) * a / Pc;
        negHess(0, 0, i) = score(i, 0) * score(i, 0) + (hi * hi * Eu - lo * lo * El) * a * a / Pc -
                           (Eu * hi - El * lo) * b / Pc;
      }
    }
  }
}
namespace {
// x = 0 is allowed, while the rate must be strictly positive.
void expCheck(double x, double a) {
  if (x < 0) throw glmxError("argument to exponential distribution must be nonnegative");
  if (a <= 0) throw glmxError("exponential distribution parameter must be positive");
}
}  // namespace
double exponentialFamily::survProb(double x, double a, double, double *) {
  expCheck(x, a);
  return std::exp(-a * x);
}
double exponentialFamily::density(double x, double a, double, double *) {
  expCheck(x, a);
  return a * std::exp(-a * x);
}
double exponentialFamily::hazard(double x, double a, double, double *) {
  expCheck(x, a);
  // The ratio of density to survival probability is the rate at any x, so the arguments are
  // checked and nothing is computed.
  return a;
}
double exponentialFamily::quantile(double p, double a, double, double *) {
  if (a <= 0) throw glmxError("exponential distribution parameter must be positive");
  checkProb(p);
  // p is capped just below one, so p = 1 gives a large finite value instead of infinity. log1p
  // keeps the digits of a small p. With p = 0.5 and a = 2 the result is 0.693 / 2 = 0.347.
  return -std::log1p(-(p < glmxOneMinusEps ? p : glmxOneMinusEps)) / a;
}

// Fits the exponential family to log y: getInitialEta, logDensity and deriv are inherited and see
// the already transformed response. The overridden distribution functions take x on the original
// scale and do the transformation themselves.
class logExponentialFamily : public virtual exponentialFamily {
 public:
  logExponentialFamily() {
    setName("logExponential");
    logResponse = 1;
  }
  // glmxFamily is a virtual base, so it is initialised here and not through exponentialFamily.
  // logValues then rewrites the caller's array; responses must exceed 1, so that their logarithms
  // are positive.
  logExponentialFamily(glmxLink &l, long n, long mc, double *g, double *h, long count,
                       double *values)
      : glmxFamily(l, n, 1, mc, g, h), exponentialFamily(l, n, mc, g, h) {
    logResponse = 1;
    logValues(count, values, 1,
              "logExponenital family is requested, but a value for the dependent variable is "
              "less than or equal to one");
    setName("logExponential");
  }
  glmxFamily *clone() const override;
  double survProb(double x, double a, double b, double *c) override;
  double density(double x, double a, double b, double *c) override;
  double hazard(double x, double a, double b, double *c) override;
  double quantile(double p, double a, double b, double *c) override;
};
GLMX_CLONE(logExponentialFamily, "exponential", "logExponential")
namespace {
// Returns log x, raised with a warning to a tiny positive value when it falls below glmxEps / a.
// For x = 0.5 and a = 1 the survival probability is then 1 to rounding. The comparison divides by
// a before a is checked, but a value of a that is not positive still ends in the error.
double logExpArg(double x, double a) {
  double l = std::log(x);
  if (glmxEps / a > l) {
    glmxWarning("argument to log exponential distribution must be greater than one");
    l = 2.220446049250313e-16 / a;
  }
  if (a <= 0) throw glmxError("log exponential distribution parameter must be positive");
  return l;
}
}  // namespace
double logExponentialFamily::survProb(double x, double a, double, double *) {
  if (x < 0) throw glmxError("log exponential distribution argument must be positive");
  return std::exp(-a * logExpArg(x, a));
}
double logExponentialFamily::density(double x, double a, double, double *) {
  if (x < 0) throw glmxError("argument to log exponential distribution must be greater than one");
  // The exponential density at log x, per unit of log x; no factor 1/x is applied.
  return a * std::exp(-a * logExpArg(x, a));
}
double logExponentialFamily::hazard(double x, double a, double, double *) {
  if (x < 1) throw glmxError("argument to log exponential distribution must be greater than 1.0");
  // Called for its checks and its warning; the returned logarithm is not needed because the hazard
  // is constant in log x.
  logExpArg(x, a);
  return a;
}
double logExponentialFamily::quantile(double p, double a, double, double *) {
  if (a <= 0) throw glmxError("log exponential distribution parameter must be positive");
  checkProb(p);
  // This is the exponential quantile raised to the response scale: p = 0.5 and a = 1 give
  // exp(0.693) = 2. p is held at 1e-15 or more, where exponentialFamily limits it from above, so p
  // = 1 gives infinity here.
  return std::exp(-std::log1p(-(p > 1e-15 ? p : 1e-15)) / a);
}

// ======================================================== logistic (6, 7)
class logisticFamily : public virtual glmxFamily {
 public:
  logisticFamily() {
    nPar = 2;
    setName("logistic");
  }
  logisticFamily(glmxLink &l, long n, long mc, double *g, double *h)
      : glmxFamily(l, n, 2, mc, g, h) {
    setName("logistic");
  }
  GLMX_FAMILY_BODY(logisticFamily)
};
GLMX_CLONE(logisticFamily, "logistic")

void logisticFamily::getInitialEta(const glmxRealVector &offset, const glmxRealMatrix &Y,
                                   glmxRealVector &beta) {
  // The second parameter starts at the sample standard deviation of the starting values, before
  // the offset is added. The divisor is nObs - 1, so at least two observations are needed.
  double m = 0, s = 0;
  for (long i = 0; i < nObs; i++) {
    mu0(i) = startValue(Y, i);
    m += mu0(i);
  }
  link->link(mu0, eta);
  for (long i = 0; i < nObs; i++) eta(i) += offset(i);
  m /= nObs;
  for (long i = 0; i < nObs; i++) s += (mu0(i) - m) * (mu0(i) - m);
  beta(beta.length - 1) = std::sqrt(s / (nObs - 1));
}
namespace {
// The logistic distribution function and its derivatives in (mu, sigma).
SDeriv logisticS(double q, double m, double s) {
  // F is the distribution function, f and fp its first and second derivatives in z. Since dz/dm =
  // -1/s and dz/ds = -z/s, the mixed term becomes (fp z + f) / s^2. At z = 0 they are F = 0.5, f =
  // 0.25 and fp = 0.
  double z = (q - m) / s, e = std::exp(z), E = 1 + e;
  double F = e / E, f = e / (E * E), fp = f * (1 - e) / E;
  SDeriv d{F, -f / s, -f * z / s, fp / (s * s), (fp * z + f) / (s * s),
           (fp * z * z + 2 * f * z) / (s * s)};
  // When exp(z) overflows, the quotients above are infinity over infinity, NaN; the limit is F = 1
  // with all derivatives 0.
  if (std::isinf(e)) d = SDeriv{1, 0, 0, 0, 0, 0};
  // Survival = 1 - F.
  return SDeriv{1 - d.S, -d.m, -d.t, -d.mm, -d.mt, -d.tt};
}
}  // namespace
void logisticFamily::logDensity(const glmxRealMatrix &Y, const glmxRealVector &beta,
                                const glmxRealVector &w) {
  double s = beta(beta.length - 1);
  nPrime = 0;
  for (long i = 0; i < nObs; i++) {
    double lo, hi, m = mu(i);
    // The guard returns the limit 1 where exp overflows, since infinity over infinity would be
    // NaN.
    auto F = [&](double q) {
      double e = std::exp((q - m) / s);
      return std::isinf(e) ? 1.0 : e / (1 + e);
    };
    switch (glmxRowCase(Y, i, lo, hi)) {
      case glmxExact: {
        double z = (lo - m) / s;
        // The log density z - 2 log(1 + exp(z)) - log s; at z = 0 and s = 1 it is -2 log 2 =
        // -1.386.
        logDens(i) = z - 2 * std::log1p(std::exp(z)) - std::log(s);
        nPrime += w(i);
        break;
      }
      case glmxLeft: {
        double P = F(hi);
        nPrime += (1 - P) * w(i);
        logDens(i) = std::log(clampEps(P));
        break;
      }
      case glmxRight: {
        double S = clampEps(1 - F(lo));
        nPrime += (1 - S) * w(i);
        logDens(i) = std::log(S);
        break;
      }
      default: {
        double P = F(hi) - F(lo);
        nPrime += (1 - P) * w(i);
        logDens(i) = std::log(P);
      }
    }
  }
}
void logisticFamily::deriv(const glmxRealMatrix &Y, const glmxRealVector &beta) {
  link->deriv(mu, score, negHess);
  double s = beta(beta.length - 1);
  for (long i = 0; i < nObs; i++) {
    double lo, hi, m = mu(i);
    glmxCase c = glmxRowCase(Y, i, lo, hi);
    if (c == glmxExact) {
      // A is the derivative of 2 log(1 + exp(z)) - z, so lm = A / s and lt = (z A - 1) / s. The
      // second derivatives use dA/dz = 2e / E^2, and each term lm / s or lt / s comes from
      // differentiating the outer factor 1/s.
      double z = (lo - m) / s, e = std::exp(z), E = 1 + e, A = (e - 1) / E;
      double lm = A / s, lt = (z * A - 1) / s;
      double Lmm = 2 * e / (E * E * s * s);
      double Lmt = lm / s + 2 * e * z / (E * E * s * s);
      double Ltt = lt / s + (2 * z * e + e * e - 1) * z / (E * E * s * s);
      glmxSetDerivs(*this, i, lm, lt, Lmm, Lmt, Ltt);
      continue;
    }
    // The bound that a one-sided row lacks is not evaluated; censoredP does not read the empty
    // value put in its place.
    SDeriv l = c == glmxLeft ? SDeriv{} : logisticS(lo, m, s);
    SDeriv u = c == glmxRight ? SDeriv{} : logisticS(hi, m, s);
    SDeriv P = censoredP(c, l, u);
    // Clamped for one-sided rows and left as it is for intervals, the same treatment logDensity
    // gives the three cases, so the derivatives belong to the value reported.
    double Pc = c == glmxInterval ? P.S : clampEps(P.S);
    setFromP(*this, i, P, Pc);
  }
}
namespace {
void logisCheck(double b) {
  if (b <= 0) throw glmxError("logistic distribution scale parameter must be greater than zero");
}
}  // namespace
namespace {
// The logistic survival probability, density and hazard at z = (x - a)/b
// (times b for the density and hazard), each written with exp of a
// nonpositive number or with exp(-z) where exp(z) would overflow.
double logisS(double z) {
  // For z = 40 this returns about 4.2e-18, where one minus the distribution function would round
  // to 0.
  if (z > 0) {
    double e = std::exp(-z);
    return e / (1 + e);
  }
  return 1 / (1 + std::exp(z));
}
double logisD(double z) {
  // The density is symmetric in z, so the absolute value changes nothing but keeps the exponent
  // from being positive.
  double e = std::exp(-std::fabs(z));
  return e / ((1 + e) * (1 + e));
}
// Density over survival simplifies to the distribution function itself, so the hazard rises from 0
// to 1 (1/b after the caller's division).
double logisH(double z) { return 1 / (1 + std::exp(-z)); }
}  // namespace
double logisticFamily::survProb(double x, double a, double b, double *) {
  logisCheck(b);
  return logisS((x - a) / b);
}
double logisticFamily::density(double x, double a, double b, double *) {
  logisCheck(b);
  return logisD((x - a) / b) / b;
}
double logisticFamily::hazard(double x, double a, double b, double *) {
  logisCheck(b);
  return logisH((x - a) / b) / b;
}
double logisticFamily::quantile(double p, double a, double b, double *) {
  logisCheck(b);
  checkProb(p);
  // The inverse of the distribution function is the logit of p; p = 0 and p = 1 give minus and
  // plus infinity, and p = 0.5 gives a.
  return a + b * std::log(p / (1 - p));
}

// The logistic fit runs on log y; the overrides map x to log x and reuse the same helpers. The
// logistic distribution covers the whole line, so any positive response is accepted and logValues
// gets the floor 0.
class logLogisticFamily : public virtual logisticFamily {
 public:
  logLogisticFamily() {
    setName("logLogistic");
    logResponse = 1;
  }
  logLogisticFamily(glmxLink &l, long n, long mc, double *g, double *h, long count,
                    double *values)
      : glmxFamily(l, n, 2, mc, g, h), logisticFamily(l, n, mc, g, h) {
    logResponse = 1;
    logValues(count, values, 0,
              "logLogistic family is requested, but a value for the dependent variable is less "
              "than or equal to zero");
    setName("logLogistic");
  }
  glmxFamily *clone() const override;
  double survProb(double x, double a, double b, double *c) override;
  double density(double x, double a, double b, double *c) override;
  double hazard(double x, double a, double b, double *c) override;
  double quantile(double p, double a, double b, double *c) override;
};
GLMX_CLONE(logLogisticFamily, "logistic", "logLogistic")
namespace {
// z = (log x - a)/b of the log-logistic family, after its checks.
double logLogisZ(double x, double a, double b) {
  if (x <= 0) throw glmxError("argument to log logistic distribution must be greater than zero");
  if (b <= 0)
    throw glmxError("log logistic distribution scale parameter must be greater than zero");
  return (std::log(x) - a) / b;
}
}  // namespace
double logLogisticFamily::survProb(double x, double a, double b, double *) {
  return logisS(logLogisZ(x, a, b));
}
double logLogisticFamily::density(double x, double a, double b, double *) {
  // logisD / b is the density per unit of log x, without a factor 1/x; the hazard is on the same
  // scale.
  return logisD(logLogisZ(x, a, b)) / b;
}
double logLogisticFamily::hazard(double x, double a, double b, double *) {
  return logisH(logLogisZ(x, a, b)) / b;
}
double logLogisticFamily::quantile(double p, double a, double b, double *) {
  if (b <= 0)
    throw glmxError("log logistic distribution scale parameter must be greater than zero");
  checkProb(p);
  // The logistic quantile put through exp: p = 0.5 gives exp(a), p = 0 gives 0 and p = 1 gives
  // infinity.
  return std::exp(a + b * std::log(p / (1 - p)));
}

// =========================================================== Gamma (8, 9)
class GammaFamily : public virtual glmxFamily {
 public:
  GammaFamily() {
    nPar = 2;
    setName("gamma");
  }
  GammaFamily(glmxLink &l, long n, long mc, double *g, double *h)
      : glmxFamily(l, n, 2, mc, g, h) {
    setName("gamma");
  }
  GLMX_FAMILY_BODY(GammaFamily)
};
GLMX_CLONE(GammaFamily, "gamma")

void GammaFamily::getInitialEta(const glmxRealVector &offset, const glmxRealMatrix &Y,
                                glmxRealVector &beta) {
  // mu is the scale s, and the shape k sits in the last cell of beta. Starting at k = 1, where the
  // mean k s equals the scale, lets the response itself serve as the start for mu. NaN is passed
  // through, and values up to 1e-4 are raised to it.
  for (long i = 0; i < nObs; i++) {
    double v = startValue(Y, i);
    mu0(i) = std::isnan(v) ? v : (v > 1e-4 ? v : 1e-4);
  }
  link->link(mu0, eta);
  for (long i = 0; i < nObs; i++) eta(i) += offset(i);
  beta(beta.length - 1) = 1;
}
// With x = y / s the distribution function is the incomplete gamma integral of x with shape k. The
// exact term is the log density (k - 1) log y - k log s - lgamma(k) - y/s, and a censored row
// again counts with the fraction 1 - P of its weight in nPrime.
void GammaFamily::logDensity(const glmxRealMatrix &Y, const glmxRealVector &beta,
                             const glmxRealVector &w) {
  double k = beta(beta.length - 1);
  nPrime = 0;
  for (long i = 0; i < nObs; i++) {
    double lo, hi, s = mu(i);
    switch (glmxRowCase(Y, i, lo, hi)) {
      case glmxExact:
        logDens(i) = (k - 1) * std::log(lo) - k * std::log(s) - std::lgamma(k) - lo / s;
        nPrime += w(i);
        break;
      case glmxLeft: {
        double P = S_pgamma(hi / s, k);
        nPrime += (1 - P) * w(i);
        logDens(i) = std::log(clampEps(P));
        break;
      }
      case glmxRight: {
        double P = clampEps(1 - S_pgamma(lo / s, k));
        nPrime += (1 - P) * w(i);
        logDens(i) = std::log(P);
        break;
      }
      default: {
        double P = S_pgamma(hi / s, k) - S_pgamma(lo / s, k);
        nPrime += (1 - P) * w(i);
        logDens(i) = std::log(P);
      }
    }
  }
}
// Derivatives in the scale are exact, those in the shape are difference quotients. Both kinds go
// through glmxSetDerivs, exact rows directly and censored rows by way of setFromP.
void GammaFamily::deriv(const glmxRealMatrix &Y, const glmxRealVector &beta) {
  link->deriv(mu, score, negHess);
  // The step is proportional to k, so k - h stays positive for a positive shape. psi is the
  // forward difference of lgamma and psi1 the difference between the forward and the backward
  // quotient over h. They do not depend on the row and are computed once, before the loop.
  double k = beta(beta.length - 1), h = 1e-6 * k;
  double psi = (std::lgamma(k + h) - std::lgamma(k)) / h;
  double psi1 = (psi - (std::lgamma(k) - std::lgamma(k - h)) / h) / h;
  for (long i = 0; i < nObs; i++) {
    double lo, hi, s = mu(i);
    glmxCase c = glmxRowCase(Y, i, lo, hi);
    if (c == glmxExact) {
      double y = lo;
      glmxSetDerivs(*this, i, y / (s * s) - k / s, std::log(y) - std::log(s) - psi,
                    2 * y / (s * s * s) - k / (s * s), 1 / s, psi1);
    } else {
      // A lower bound of 0 would make the mixed derivative 0 times log 0, which is NaN, so x = lo
      // / s is held at glmxEps or more.
      if (c == glmxRight && lo < s * glmxEps) lo = s * glmxEps;
      // The distribution function G at q/s and its derivatives in (s, k).
      auto G = [&](double q) {
        // f is the density at x and g the distribution function. As dx/ds = -x/s, the first scale
        // derivative is -x f / s and the second x f (k + 1 - x) / s^2. gk and gkk difference the
        // incomplete gamma integral in the shape at k - h, k and k + h.
        double x = q / s, f = S_dgamma(x, k), g = S_pgamma(x, k);
        double gk = (S_pgamma(x, k + h) - g) / h;
        double gkk = (gk - (g - S_pgamma(x, k - h)) / h) / h;
        return SDeriv{g, -x * f / s, gk, x * f * (k + 1 - x) / (s * s),
                      -x * f * (std::log(x) - psi) / s, gkk};
      };
      // S = 1 - G, so the value is complemented and each derivative changes sign, which gives the
      // form censoredP expects.
      auto toS = [](SDeriv g) { return SDeriv{1 - g.S, -g.m, -g.t, -g.mm, -g.mt, -g.tt}; };
      SDeriv l = c == glmxLeft ? SDeriv{} : toS(G(lo));
      SDeriv u = c == glmxRight ? SDeriv{} : toS(G(hi));
      SDeriv P = censoredP(c, l, u);
      double Pc = P.S;
      // Where P has practically vanished its shape differences are mostly rounding, and dividing
      // them by glmxEps would magnify that; they are set to 0, while the exact scale derivatives
      // are kept.
      if (Pc < glmxEps) {
        Pc = glmxEps;
        P.t = P.mt = P.tt = 0;
      }
      setFromP(*this, i, P, Pc);
    }
    // One NaN would spoil the whole gradient sum, so the eta score of such a row is dropped to 0.
    // The other cells of the row are not touched.
    if (std::isnan(score(i, 0))) score(i, 0) = 0;
  }
}
namespace {
// x is taken by reference so that a value below a * glmxEps can be raised, with a warning, when
// clamp is set. survProb and density set clamp by whether their last argument is non-null and use
// that pointer for nothing else; hazard always clamps.
void gammaCheck(double &x, double a, double b, bool clamp) {
  if (a <= 0) throw glmxError("Gamma distribution scale parameter must be greater than zero");
  if (b <= 0) throw glmxError("Gamma distribution shape parameter must be greater than zero");
  if (clamp && x < a * glmxEps) {
    glmxWarning("argument to Gamma distribution must be nonnegative");
    x = a * glmxEps;
  }
}
}  // namespace
// The upper gamma integral itself: a small tail keeps its digits.
double GammaFamily::survProb(double x, double a, double b, double *c) {
  gammaCheck(x, a, b, c != nullptr);
  return S_pgamma_ex(0, 0, x / a, b);
}
double GammaFamily::density(double x, double a, double b, double *c) {
  gammaCheck(x, a, b, c != nullptr);
  return S_dgamma(x / a, b) / a;
}
// The density over the survival probability, from their logarithms: far
// in the tail, where both underflow, the ratio tends to 1/a.
double GammaFamily::hazard(double x, double a, double b, double *) {
  gammaCheck(x, a, b, true);
  // With shape b = 1 the two logarithms are equal and the result is 1/a at any x, the exponential
  // case.
  return std::exp(S_dgamma_log(x / a, b) - S_pgamma_ex(0, 1, x / a, b)) / a;
}
double GammaFamily::quantile(double p, double a, double b, double *) {
  // A dummy argument: with clamp false gammaCheck tests a and b and leaves x alone.
  double x = 0;
  gammaCheck(x, a, b, false);
  checkProb(p);
  // S_qgamma works at scale one, so the result is multiplied by the scale a.
  return a * S_qgamma(p, b);
}

// The Gamma fit on log y. Responses must exceed 1, because the Gamma family needs positive values
// after the logarithm.
class logGammaFamily : public virtual GammaFamily {
 public:
  logGammaFamily() {
    setName("logGamma");
    logResponse = 1;
  }
  logGammaFamily(glmxLink &l, long n, long mc, double *g, double *h, long count, double *values)
      : glmxFamily(l, n, 2, mc, g, h), GammaFamily(l, n, mc, g, h) {
    logResponse = 1;
    logValues(count, values, 1,
              "logGamma family is requested, but a value for the dependent variable is less "
              "than or equal to one");
    setName("logGamma");
  }
  glmxFamily *clone() const override;
  double survProb(double x, double a, double b, double *c) override;
  double density(double x, double a, double b, double *c) override;
  double hazard(double x, double a, double b, double *c) override;
  double quantile(double p, double a, double b, double *c) override;
};
GLMX_CLONE(logGammaFamily, "gamma", "logGamma")
namespace {
// Returns log x for the functions below. At x = 1 the logarithm is 0 and is raised, with a
// warning, to a * glmxEps, so that the scaled argument l / a is not below glmxEps. The checks of a
// and b come first because that bound depends on a.
double logGammaArg(double x, double a, double b) {
  if (x < 1) throw glmxError("argument to log Gamma distribution must be greater one");
  if (a <= 0) throw glmxError("log Gamma distribution scale parameter must be greater than zero");
  if (b <= 0) throw glmxError("log Gamma distribution shape parameter must be greater than zero");
  double l = std::log(x);
  if (l < a * glmxEps) {
    glmxWarning("argument to log Gamma distribution must be greater than one");
    l = a * glmxEps;
  }
  return l;
}
}  // namespace
double logGammaFamily::survProb(double x, double a, double b, double *) {
  return S_pgamma_ex(0, 0, logGammaArg(x, a, b) / a, b);
}
double logGammaFamily::density(double x, double a, double b, double *) {
  // The Gamma density at log x, per unit of log x.
  return S_dgamma(logGammaArg(x, a, b) / a, b) / a;
}
double logGammaFamily::hazard(double x, double a, double b, double *) {
  double l = logGammaArg(x, a, b);
  return std::exp(S_dgamma_log(l / a, b) - S_pgamma_ex(0, 1, l / a, b)) / a;
}
double logGammaFamily::quantile(double p, double a, double b, double *) {
  if (a <= 0) throw glmxError("log Gamma distribution scale parameter must be greater than zero");
  if (b <= 0) throw glmxError("log Gamma distribution shape parameter must be greater than zero");
  checkProb(p);
  // The exponential of a Gamma quantile, which is not negative, so the result is 1 or more.
  return std::exp(a * S_qgamma(p, b));
}

// ================================================= inverse Gaussian (10)
class inverseGaussianFamily : public virtual glmxFamily {
 public:
  inverseGaussianFamily() {
    nPar = 2;
    setName("inverseGaussian");
  }
  inverseGaussianFamily(glmxLink &l, long n, long mc, double *g, double *h)
      : glmxFamily(l, n, 2, mc, g, h) {
    setName("inverseGaussian");
  }
  GLMX_FAMILY_BODY(inverseGaussianFamily)
  // The censoring probability of row i's case at (m, lambda).
  double censP(glmxCase c, double lo, double hi, double m, double lam) {
    // Both logDensity and the differences in deriv go through this function, so the derivatives
    // belong to the same probability that is fitted.
    if (c == glmxLeft) return 1 - survProb(hi, m, lam, nullptr);
    if (c == glmxRight) return survProb(lo, m, lam, nullptr);
    return survProb(lo, m, lam, nullptr) - survProb(hi, m, lam, nullptr);
  }
};
GLMX_CLONE(inverseGaussianFamily, "inverseGaussian")

void inverseGaussianFamily::getInitialEta(const glmxRealVector &offset, const glmxRealMatrix &Y,
                                          glmxRealVector &beta) {
  // mu is the mean, and the shape lambda, in the last cell of beta, starts at 1. Values that are
  // not above 1e-4, NaN among them, start at 1e-4.
  for (long i = 0; i < nObs; i++) {
    double v = startValue(Y, i);
    mu0(i) = v > 1e-4 ? v : 1e-4;
  }
  link->link(mu0, eta);
  for (long i = 0; i < nObs; i++) eta(i) += offset(i);
  beta(beta.length - 1) = 1;
}
void inverseGaussianFamily::logDensity(const glmxRealMatrix &Y, const glmxRealVector &beta,
                                       const glmxRealVector &w) {
  double lam = beta(beta.length - 1);
  nPrime = 0;
  for (long i = 0; i < nObs; i++) {
    double lo, hi, m = mu(i);
    glmxCase c = glmxRowCase(Y, i, lo, hi);
    if (c == glmxExact) {
      double y = lo;
      // The log density; the last term vanishes at y = m and grows with the squared distance,
      // scaled by lambda / (2 m^2 y).
      logDens(i) = 0.5 * std::log(lam / kTwoPi) - 1.5 * std::log(y) -
                   lam * (y - m) * (y - m) / (2 * m * m * y);
      nPrime += w(i);
      continue;
    }
    double P = censP(c, lo, hi, m, lam);
    if (c == glmxInterval) {
      logDens(i) = std::log(P);
      nPrime += (1 - P) * w(i);
    } else {
      double Pc = clampEps(P);
      logDens(i) = std::log(Pc);
      nPrime += (1 - (c == glmxRight ? Pc : P)) * w(i);
    }
  }
}
// Exact rows have closed derivatives. Censored rows difference the probability from censP, seven
// evaluations a row, and write their cells directly, because the quotients are formed around P0
// and not from an SDeriv.
void inverseGaussianFamily::deriv(const glmxRealMatrix &Y, const glmxRealVector &beta) {
  link->deriv(mu, score, negHess);
  double lam = beta(beta.length - 1);
  for (long i = 0; i < nObs; i++) {
    double lo, hi, m = mu(i);
    glmxCase c = glmxRowCase(Y, i, lo, hi);
    if (c == glmxExact) {
      double y = lo, r = y - m, m3 = m * m * m;
      glmxSetDerivs(*this, i, lam * r / m3, 1 / (2 * lam) - r * r / (2 * m * m * y),
                    lam * (3 * y - 2 * m) / (m3 * m), -r / m3, 1 / (2 * lam * lam));
      continue;
    }
    double a = d1(i), b = d2(i);
    // Steps are relative to each parameter. mp and mm are the forward and backward difference
    // quotients in the mean, already divided by P0: their average is the first derivative of log
    // P, and their difference over hm is P''/P. lp and lmn do the same for lambda.
    double hm = 1e-6 * m, hl = 1e-6 * lam;
    double P0 = clampEps(censP(c, lo, hi, m, lam));
    double mp = (censP(c, lo, hi, m + hm, lam) - P0) / (hm * P0);
    double mm = (P0 - censP(c, lo, hi, m - hm, lam)) / (hm * P0);
    double lp = (censP(c, lo, hi, m, lam + hl) - P0) / (hl * P0);
    double lmn = (P0 - censP(c, lo, hi, m, lam - hl)) / (hl * P0);
    // The forward difference in the mean taken at lam + hl. Subtracting mp, the same difference at
    // lam, and dividing by hl gives the mixed derivative over P0.
    double cc = (censP(c, lo, hi, m + hm, lam + hl) - censP(c, lo, hi, m, lam + hl)) / (hm * P0);
    // Both scores are stored before negHess, which reads them back for its squared and product
    // terms.
    score(i, 0) = (mp + mm) / 2 * a;
    score(i, 1) = (lp + lmn) / 2;
    negHess(0, 0, i) = score(i, 0) * score(i, 0) - (mp + mm) / 2 * b - a * a * (mp - mm) / hm;
    negHess(0, 1, i) = negHess(1, 0, i) = score(i, 0) * score(i, 1) - (cc - mp) * a / hl;
    negHess(1, 1, i) = score(i, 1) * score(i, 1) - (lp - lmn) / hl;
  }
}
namespace {
// The logarithm of the inverse Gaussian survival probability at x (mean a,
// shape b): S = Phi(-z1) - exp(2b/a) Phi(-z2) with r = sqrt(b/x),
// z1 = r (x/a - 1) and z2 = r (x/a + 1).  The upper tails are taken directly
// and in logarithms, so nothing is one minus a number near one and
// exp(2b/a) never overflows; the second term is below the first by the
// factor exp(t), t < 0.
double igLogSurv(double x, double a, double b) {
  double r = std::sqrt(b / x);
  double l1 = S_pnorm_ex(0, 1, r * (x / a - 1), 0, 1), l2 = S_pnorm_ex(0, 1, r * (x / a + 1), 0, 1);
  // The logarithm of the ratio of the second term to the first; factoring the first out leaves
  // log(1 - exp(t)) to add.
  double t = 2 * b / a + l2 - l1;
  return l1 + std::log1p(-std::exp(t));
}
// The logarithm of the distribution function Phi(z1) + exp(2b/a) Phi(-z2),
// each term in logarithms and added as the larger times 1 + exp(difference).
double igLogCdf(double x, double a, double b) {
  double r = std::sqrt(b / x);
  double l1 = S_pnorm_ex(1, 1, r * (x / a - 1), 0, 1);
  double l2 = 2 * b / a + S_pnorm_ex(0, 1, r * (x / a + 1), 0, 1);
  double hi = std::max(l1, l2), lo = std::min(l1, l2);
  // If both terms are zero, the difference lo - hi below would be infinity minus infinity, NaN;
  // the logarithm of zero is returned instead.
  if (hi == -std::numeric_limits<double>::infinity()) return hi;
  return hi + std::log1p(std::exp(lo - hi));
}
double igLogDens(double x, double a, double b) {
  return 0.5 * std::log(b / (kTwoPi * x * x * x)) - b * (x - a) * (x - a) / (2 * a * a * x);
}
}  // namespace
double inverseGaussianFamily::survProb(double x, double a, double b, double *) {
  // x, a and b are not checked here: all three must be positive for the root and the quotients in
  // igLogSurv to make sense.
  return std::exp(igLogSurv(x, a, b));
}
double inverseGaussianFamily::density(double x, double a, double b, double *) {
  return std::sqrt(b / (kTwoPi * x * x * x)) * std::exp(-b * (x - a) * (x - a) / (2 * a * a * x));
}
// The density over the survival probability, from their logarithms (both
// underflow far in the tail, where the ratio tends to b / (2 a^2)).
double inverseGaussianFamily::hazard(double x, double a, double b, double *) {
  return std::exp(igLogDens(x, a, b) - igLogSurv(x, a, b));
}
// The quantile inverts the family's distribution function by bisection on
// a bracket grown from the mean, to full precision.  Below the median it
// compares the logarithm of the distribution function with log p, above it
// the logarithm of the survival probability with log(1 - p): neither is
// one minus a number near one, so the far tails keep their digits.
double inverseGaussianFamily::quantile(double p, double a, double b, double *) {
  checkProb(p);
  // Parameters that are not positive, and NaN ones, give NaN here instead of an error. The two
  // endpoints are answered next, since their logarithmic target would be minus infinity.
  if (!(a > 0) || !(b > 0)) return kNaN;
  if (p == 0) return 0;
  if (p == 1) return std::numeric_limits<double>::infinity();
  const bool lower = p <= 0.5;
  const double target = lower ? std::log(p) : std::log1p(-p);
  // The sign of F(x) - p.
  auto side = [&](double x) {
    if (lower) {
      double l = igLogCdf(x, a, b);
      return l < target ? -1 : l > target ? 1 : 0;
    }
    double l = igLogSurv(x, a, b);
    return l > target ? -1 : l < target ? 1 : 0;
  };
  // Both ends start at the mean. lo is halved while F(lo) is above p and hi doubled while F(hi) is
  // below it, so the root lies between them unless the limits 1e-300 or 1e300 stop the search. For
  // p below F(a), for instance, hi stays at a and just lo moves.
  double lo = a, hi = a;
  while (side(lo) > 0 && lo > 1e-300) lo /= 2;
  while (side(hi) < 0 && hi < 1e300) hi *= 2;
  for (int it = 0; it < 2000 && hi - lo > 0; it++) {
    double mid = 0.5 * (lo + hi);
    // When the midpoint rounds to one of the ends, no double lies between them, and the answer
    // cannot be refined.
    if (mid <= lo || mid >= hi) break;
    if (side(mid) < 0)
      lo = mid;
    else
      hi = mid;
  }
  return 0.5 * (lo + hi);
}

// ================================================ extreme value (11-14)
namespace {
// Smallest extreme value: S = exp(-u), u = exp((y - m)/s).
SDeriv minExtS(double y, double m, double s) {
  // log S = -u and du/dm = -u/s, so S_m = S u / s; dz/ds = -z/s adds a factor z for each
  // derivative in the scale. At z = 0, u = 1 and S = 0.368: S_m is 0.368 / s and the second
  // derivative in m is 0.
  double z = (y - m) / s, u = std::exp(z), S = std::exp(-u), s2 = s * s;
  return SDeriv{S, S * u / s, S * u * z / s, S * u * (u - 1) / s2, S * u * (u * z - z - 1) / s2,
                S * u * z * (u * z - z - 2) / s2};
}
// Largest extreme value: S = 1 - F, F = exp(-v), v = exp(-(y - m)/s).
SDeriv maxExtS(double y, double m, double s) {
  // The derivatives of F = exp(-v) with dv/dm = v/s, each with its sign turned because S = 1 - F.
  double z = (y - m) / s, v = std::exp(-z), F = std::exp(-v), s2 = s * s;
  return SDeriv{1 - F, F * v / s, F * v * z / s, -F * v * (v - 1) / s2,
                -F * v * (v * z - z + 1) / s2, -F * v * z * (v * z - z + 2) / s2};
}
// Weibull: S = exp(-u), u = exp(alpha (log y - m)).
SDeriv weibullS(double y, double m, double al) {
  // m is the logarithm of the Weibull scale and al the shape, so y enters through log y and must
  // be positive. d = log y - m is the derivative of log u in al, and -al is its derivative in m.
  double d = std::log(y) - m, u = std::exp(al * d), S = std::exp(-u);
  return SDeriv{S, S * u * al, -S * u * d, S * u * al * al * (u - 1),
                S * u * (1 + al * d * (1 - u)), S * u * d * d * (u - 1)};
}
}  // namespace

// The three natural-scale families share everything but the formulas.
class glmxGumbelFamily : public virtual glmxFamily {
 public:
  int kind = 0;  // 0 smallest, 1 largest extreme value, 2 Weibull
  glmxGumbelFamily() = default;
  // Gathers the sum and the sum of squares of the starting values in one pass, which also fills
  // mu0 for the link.
  void getInitialEta(const glmxRealVector &offset, const glmxRealMatrix &Y,
                     glmxRealVector &beta) override {
    double s1 = 0, s2 = 0;
    for (long i = 0; i < nObs; i++) {
      double v = startValue(Y, i);
      mu0(i) = v;
      s1 += v;
      s2 += v * v;
    }
    link->link(mu0, eta);
    for (long i = 0; i < nObs; i++) eta(i) += offset(i);
    double n = static_cast<double>(Y.nrow), Q = (s2 - s1 * s1 / n) / 1.6449;
    // The second parameter is a scale for the extreme value families but a shape for the Weibull,
    // which falls as the spread grows; hence the reciprocal for kind 2.
    beta(beta.length - 1) = kind == 2 ? 1 / std::sqrt(Q) : std::sqrt(Q);
  }
  // logDensity and deriv take S from here and not from the virtual survProb, because the log-scale
  // subclasses override that one to expect the untransformed response, while the fit already works
  // on its logarithm.
  SDeriv surv(double y, double m, double t) const {
    return kind == 0 ? minExtS(y, m, t) : kind == 1 ? maxExtS(y, m, t) : weibullS(y, m, t);
  }
  // The log density at an exact response. With z standardised it is z - exp(z) for the smallest
  // extreme value and -z - exp(-z) for the largest, less log t. The Weibull form has + log t for
  // the shape and - log y, since its z is built from log y.
  double exactLog(double y, double m, double t) const {
    if (kind == 0) {
      double z = (y - m) / t;
      return z - std::log(t) - std::exp(z);
    }
    if (kind == 1) {
      double z = (y - m) / t;
      return -std::log(t) - z - std::exp(-z);
    }
    double z = t * (std::log(y) - m);
    return std::log(t) - std::log(y) + z - std::exp(z);
  }
  void logDensity(const glmxRealMatrix &Y, const glmxRealVector &beta,
                  const glmxRealVector &w) override {
    double t = beta(beta.length - 1);
    nPrime = 0;
    for (long i = 0; i < nObs; i++) {
      double lo, hi, m = mu(i);
      glmxCase c = glmxRowCase(Y, i, lo, hi);
      if (c == glmxExact) {
        logDens(i) = exactLog(lo, m, t);
        nPrime += w(i);
        continue;
      }
      double P;
      if (c == glmxLeft) P = 1 - surv(hi, m, t).S;
      else if (c == glmxRight) P = surv(lo, m, t).S;
      else P = surv(lo, m, t).S - surv(hi, m, t).S;
      double L;
      // In these cases the logarithm of P is known in closed form: log S = -u for the smallest
      // extreme value and the Weibull, log F = -v for the largest. At z = 7, u is 1096.6, so S
      // underflows to 0 and its logarithm would be minus infinity, while -u is exact.
      if (kind != 1 && c == glmxRight) {
        L = kind == 0 ? -std::exp((lo - m) / t) : -std::exp(t * (std::log(lo) - m));
      } else if (kind == 1 && c == glmxLeft) {
        L = -std::exp(-(hi - m) / t);
      } else {
        L = std::log(P);
      }
      logDens(i) = L;
      nPrime += (1 - P) * w(i);
    }
  }
  // Exact rows use closed formulas per kind, written with u = exp(z) or v = exp(-z). Censored rows
  // share one path: surv at the bounds, censoredP for P and setFromP for the derivatives of log P.
  void deriv(const glmxRealMatrix &Y, const glmxRealVector &beta) override {
    link->deriv(mu, score, negHess);
    double t = beta(beta.length - 1);
    for (long i = 0; i < nObs; i++) {
      double lo, hi, m = mu(i);
      glmxCase c = glmxRowCase(Y, i, lo, hi);
      if (c == glmxExact) {
        double y = lo;
        if (kind == 0) {
          double z = (y - m) / t, u = std::exp(z), t2 = t * t;
          glmxSetDerivs(*this, i, (u - 1) / t, (z * u - z - 1) / t, u / t2,
                        (u * (1 + z) - 1) / t2, (z * z * u + 2 * z * u - 2 * z - 1) / t2);
        } else if (kind == 1) {
          double z = (y - m) / t, v = std::exp(-z), t2 = t * t;
          glmxSetDerivs(*this, i, (1 - v) / t, (z - 1 - z * v) / t, v / t2,
                        (1 - v + z * v) / t2, (z * z * v + 2 * z * (1 - v) - 1) / t2);
        } else {
          // z = t d, so the derivative in the shape t brings down d = log y - m and the one in m
          // brings down -t; the term 1/t comes from log t in the density.
          double d = std::log(y) - m, z = t * d, u = std::exp(z);
          glmxSetDerivs(*this, i, t * (u - 1), 1 / t + d - d * u, t * t * u, 1 - u - z * u,
                        1 / (t * t) + d * d * u);
        }
        continue;
      }
      SDeriv l = c == glmxLeft ? SDeriv{} : surv(lo, m, t);
      SDeriv u = c == glmxRight ? SDeriv{} : surv(hi, m, t);
      SDeriv P = censoredP(c, l, u);
      setFromP(*this, i, P, P.S);
      // Stores the same log P that logDensity computes for an interval row of this kind.
      if (kind == 1 && c == glmxInterval) logDens(i) = std::log(P.S);
    }
  }
};

// Builds a concrete family on glmxGumbelFamily: the macro supplies constructors and clone, while
// the four distribution functions are declared here and defined further down. glmxGumbelFamily is
// default constructed, so kind is set in the constructor body; the two-parameter count comes from
// the glmxFamily initialiser or, without data, from nPar = 2.
#define GLMX_GUMBEL(cls, nm, k)                                         \
  class cls : public virtual glmxGumbelFamily {                         \
   public:                                                              \
    cls() {                                                             \
      nPar = 2;                                                         \
      kind = k;                                                         \
      setName(nm);                                                      \
    }                                                                   \
    cls(glmxLink &l, long n, long mc, double *g, double *h)             \
        : glmxFamily(l, n, 2, mc, g, h) {                               \
      kind = k;                                                         \
      setName(nm);                                                      \
    }                                                                   \
    glmxFamily *clone() const override {                                \
      auto *f = new cls(*this);                                         \
      f->setName(nm);                                                   \
      return f;                                                         \
    }                                                                   \
    double survProb(double x, double a, double b, double *c) override;  \
    double density(double x, double a, double b, double *c) override;   \
    double hazard(double x, double a, double b, double *c) override;    \
    double quantile(double p, double a, double b, double *c) override;  \
  };
GLMX_GUMBEL(minExtremeFamily, "minExtreme", 0)
GLMX_GUMBEL(extremeFamily, "extreme", 1)
GLMX_GUMBEL(WeibullFamily, "Weibull", 2)

namespace {
void minCheck(double b) {
  if (b <= 0)
    throw glmxError("minimum extreme value distribution scale parameter must be greater than zero");
}
void maxCheck(double b) {
  if (b <= 0)
    throw glmxError("extreme value distribution scale parameter must be greater than zero");
}
// Smallest extreme value with z = (x - a)/b, u = exp(z): survival exp(-u),
// density u exp(-u)/b (as exp(z - u), which stays 0 where u overflows),
// hazard u/b.
double minExtF(int fn, double x, double a, double b) {
  // fn selects the result: 0 the survival probability, 1 the density, 2 the hazard. The callers
  // check b first.
  double z = (x - a) / b, u = std::exp(z);
  return fn == 0 ? std::exp(-u) : fn == 1 ? std::exp(z - u) / b : u / b;
}
// Largest extreme value with z = (x - a)/b, v = exp(-z): survival
// 1 - exp(-v), density v exp(-v)/b and hazard (v/b)/(exp(v) - 1), through
// expm1 so that the upper tail (small v) keeps its digits, and with the
// factors combined where one of them overflows or underflows (the hazard
// tends to 1/b as v goes to 0).
double maxExtF(int fn, double x, double a, double b) {
  // fn has the same meaning as in minExtF.
  double z = (x - a) / b, v = std::exp(-z);
  if (fn == 0) return -std::expm1(-v);
  if (fn == 1) return std::exp(-z - v) / b;
  // For small v the hazard is v / expm1(v) over b. At v = 0 that would be 0/0, so its limit 1 is
  // put in.
  if (v < 1) return (v == 0 ? 1 : v / std::expm1(v)) / b;
  // The same ratio multiplied through by exp(-v), so that exp(v) is not formed where v is large.
  // Both forms agree at the switch: v = 1 gives 1 / 1.718 = 0.368 / 0.632 = 0.582.
  return std::exp(-z - v) / (b * -std::expm1(-v));
}
}  // namespace
double minExtremeFamily::survProb(double x, double a, double b, double *) { minCheck(b); return minExtF(0, x, a, b); }
double minExtremeFamily::density(double x, double a, double b, double *) { minCheck(b); return minExtF(1, x, a, b); }
double minExtremeFamily::hazard(double x, double a, double b, double *) { minCheck(b); return minExtF(2, x, a, b); }
double minExtremeFamily::quantile(double p, double a, double b, double *) {
  minCheck(b);
  checkProb(p);
  // Solves exp(-u) = 1 - p for u and takes its logarithm. The median is a + b log(0.693) = a -
  // 0.367 b.
  return a + b * std::log(-std::log1p(-p));
}
double extremeFamily::survProb(double x, double a, double b, double *) { maxCheck(b); return maxExtF(0, x, a, b); }
double extremeFamily::density(double x, double a, double b, double *) { maxCheck(b); return maxExtF(1, x, a, b); }
double extremeFamily::hazard(double x, double a, double b, double *) { maxCheck(b); return maxExtF(2, x, a, b); }
double extremeFamily::quantile(double p, double a, double b, double *) {
  maxCheck(b);
  checkProb(p);
  // Solves exp(-v) = p for v = exp(-z), hence the minus sign before b. The median is a + 0.367 b,
  // the mirror image of the smallest extreme value.
  return a - b * std::log(-std::log(p));
}
namespace {
// log u = b (log x - a) of the Weibull family, after its checks.
double weibullLogU(double x, double a, double b) {
  // Returns the logarithm and not u, so that density can combine it with -u before taking the
  // exponential.
  if (b <= 0) throw glmxError("Weibull distribution scale parameter must be greater than zero");
  if (x <= 0) throw glmxError("argument to Weibull distribution must be positive");
  return b * (std::log(x) - a);
}
double weibullU(double x, double a, double b) { return std::exp(weibullLogU(x, a, b)); }
}  // namespace
double WeibullFamily::survProb(double x, double a, double b, double *) { return std::exp(-weibullU(x, a, b)); }
// u exp(-u) b/x as exp(log u - u) b/x: 0, not 0 times infinity, where u overflows.
double WeibullFamily::density(double x, double a, double b, double *) {
  double lu = weibullLogU(x, a, b);
  return std::exp(lu - std::exp(lu)) * (b / x);
}
// The derivative of u in x, u b / x. With b = 1, u is x exp(-a) and the hazard is the constant
// exp(-a).
double WeibullFamily::hazard(double x, double a, double b, double *) { return weibullU(x, a, b) * b / x; }
double WeibullFamily::quantile(double p, double a, double b, double *) {
  if (b <= 0) throw glmxError("Weibull distribution scale parameter must be greater than zero");
  checkProb(p);
  // Inverts u = -log(1 - p) through log x = a + log(u) / b. At p = 0.632, u = 1 and the result is
  // exp(a), whatever the shape.
  return std::exp(a + std::log(-std::log1p(-p)) / b);
}

// Derives the log-scale form from a class made by GLMX_GUMBEL. The virtual bases glmxFamily and
// glmxGumbelFamily are initialised here, and base then sets kind in its constructor body. The
// floor 0 accepts any positive response, because these distributions cover the whole line.
#define GLMX_LOGGUMBEL(cls, base, natural, nm, msg)                                  \
  class cls : public virtual base {                                                  \
   public:                                                                           \
    cls() {                                                                          \
      setName(nm);                                                                   \
      logResponse = 1;                                                               \
    }                                                                                \
    cls(glmxLink &l, long n, long mc, double *g, double *h, long count, double *v)   \
        : glmxFamily(l, n, 2, mc, g, h), glmxGumbelFamily(), base(l, n, mc, g, h) {  \
      logResponse = 1;                                                               \
      logValues(count, v, 0, msg);                                                   \
      setName(nm);                                                                   \
    }                                                                                \
    glmxFamily *clone() const override {                                             \
      auto *f = new cls(*this);                                                      \
      f->setName(natural);                                                           \
      f->setName(nm);                                                                \
      return f;                                                                      \
    }                                                                                \
    double survProb(double x, double a, double b, double *c) override;               \
    double density(double x, double a, double b, double *c) override;                \
    double hazard(double x, double a, double b, double *c) override;                 \
    double quantile(double p, double a, double b, double *c) override;               \
  };
GLMX_LOGGUMBEL(logMinExtremeFamily, minExtremeFamily, "minExtreme", "logMinExtreme",
               "logMinExtreme family is requested, but a value for the dependent variable is "
               "less than or equal to zero")
GLMX_LOGGUMBEL(logExtremeFamily, extremeFamily, "extreme", "logExtreme",
               "logExtreme family is requested, but a value for the dependent variable is less "
               "than or equal to zero")

namespace {
// Returns log x for the functions below. x = 1 with a positive a gives a logarithm of 0, which is
// raised to a * glmxEps with a warning; for a negative a the bound lies below 0 and log x is used
// as it is.
double logMinArg(double x, double a, double b) {
  if (x < 1) throw glmxError("argument to log minimum extreme distribution must be greater one");
  if (b <= 0)
    throw glmxError("log minimum extreme value distribution scale parameter must be greater than zero");
  double l = std::log(x);
  if (l <= a * glmxEps) {
    glmxWarning("argument to log minimum extreme value distribution must be greater than one");
    l = a * glmxEps;
  }
  return l;
}
double logMaxArg(double x, double a, double b) {
  if (x < 1) throw glmxError("argument to log extreme distribution must be greater one");
  if (b <= 0)
    throw glmxError("log extreme value distribution scale parameter must be greater than zero");
  double l = std::log(x);
  if (l <= a * glmxEps) {
    glmxWarning("argument to log extreme value distribution must be greater than one");
    l = a * glmxEps;
  }
  return l;
}
}  // namespace
// This and the next two evaluate the natural-scale function at log x, so the density and the
// hazard are per unit of log x.
double logMinExtremeFamily::survProb(double x, double a, double b, double *) { return minExtF(0, logMinArg(x, a, b), a, b); }
double logMinExtremeFamily::density(double x, double a, double b, double *) { return minExtF(1, logMinArg(x, a, b), a, b); }
double logMinExtremeFamily::hazard(double x, double a, double b, double *) { return minExtF(2, logMinArg(x, a, b), a, b); }
double logMinExtremeFamily::quantile(double p, double a, double b, double *) {
  if (b <= 0)
    throw glmxError("log minimum extreme value distribution scale parameter must be greater than zero");
  checkProb(p);
  // The natural-scale quantile put through exp, which brings it back to the untransformed
  // response.
  return std::exp(a + b * std::log(-std::log1p(-p)));
}
double logExtremeFamily::survProb(double x, double a, double b, double *) { return maxExtF(0, logMaxArg(x, a, b), a, b); }
double logExtremeFamily::density(double x, double a, double b, double *) { return maxExtF(1, logMaxArg(x, a, b), a, b); }
double logExtremeFamily::hazard(double x, double a, double b, double *) { return maxExtF(2, logMaxArg(x, a, b), a, b); }
double logExtremeFamily::quantile(double p, double a, double b, double *) {
  if (b <= 0)
    throw glmxError("log extreme value distribution scale parameter must be greater than zero");
  checkProb(p);
  // As for the smallest extreme value, the natural-scale quantile is formed first and its
  // exponential returned.
  return std::exp(a - b * std::log(-std::log(p)));
}

// ======================================================= Rayleigh (15, 16)
class RayleighFamily : public virtual glmxFamily {
 public:
  RayleighFamily() { setName("Rayleigh"); }
  RayleighFamily(glmxLink &l, long n, long mc, double *g, double *h)
      : glmxFamily(l, n, 1, mc, g, h) {
    setName("Rayleigh");
  }
  GLMX_FAMILY_BODY(RayleighFamily)
};
GLMX_CLONE(RayleighFamily, "Rayleigh")

void RayleighFamily::getInitialEta(const glmxRealVector &offset, const glmxRealMatrix &Y,
                                   glmxRealVector &) {
  for (long i = 0; i < nObs; i++) mu0(i) = 0.3989422804014327 / std::sqrt(startValue(Y, i));
  link->link(mu0, eta);
  for (long i = 0; i < nObs; i++) eta(i) += offset(i);
}
// With parameter m the survival function is S(y) = exp(-m y^2 / 2). Right-censored rows take its
// exponent directly, so the logarithm is finite even if S underflows. For a left-censored row 1 -
// P is S(hi), which is what nPrime receives.
void RayleighFamily::logDensity(const glmxRealMatrix &Y, const glmxRealVector &,
                                const glmxRealVector &w) {
  nPrime = 0;
  for (long i = 0; i < nObs; i++) {
    double lo, hi, m = mu(i);
    auto S = [&](double y) { return std::exp(-m * y * y / 2); };
    switch (glmxRowCase(Y, i, lo, hi)) {
      case glmxExact: logDens(i) = std::log(lo * m) - m * lo * lo / 2; nPrime += w(i); break;
      case glmxRight: logDens(i) = -m * lo * lo / 2; nPrime += (1 - S(lo)) * w(i); break;
      case glmxLeft: logDens(i) = std::log(1 - S(hi)); nPrime += S(hi) * w(i); break;
      default: {
        double P = S(lo) - S(hi);
        logDens(i) = std::log(P);
        nPrime += (1 - P) * w(i);
      }
    }
  }
}
void RayleighFamily::deriv(const glmxRealMatrix &Y, const glmxRealVector &) {
  link->deriv(mu, score, negHess);
  for (long i = 0; i < nObs; i++) {
    double lo, hi, m = mu(i);
    glmxCase c = glmxRowCase(Y, i, lo, hi);
    if (c == glmxExact) {
      // The log density log(m y) - m y^2 / 2 has the derivative 1/m - y^2/2 and the negated second
      // derivative 1/m^2. The zeros stand for the second parameter, which this family does not
      // have.
      glmxSetDerivs(*this, i, 1 / m - lo * lo / 2, 0, 1 / (m * m), 0, 0);
      continue;
    }
    auto S = [&](double y) {
      double s = std::exp(-m * y * y / 2);
      // Each derivative in m brings down a factor -y^2/2, so the second one carries y^4/4. The t
      // fields are 0.
      return SDeriv{s, -(y * y / 2) * s, 0, (y * y * y * y / 4) * s, 0, 0};
    };
    SDeriv l = c == glmxLeft ? SDeriv{} : S(lo);
    SDeriv u = c == glmxRight ? SDeriv{} : S(hi);
    SDeriv P = censoredP(c, l, u);
    setFromP(*this, i, P, P.S);
  }
}
double RayleighFamily::survProb(double x, double a, double, double *) {
  if (a <= 0) throw glmxError("Rayleigh distribution parameter must be greater than zero");
  if (x <= 0) throw glmxError("argument to Rayleigh distribution must be positive");
  return std::exp(-a * x * x / 2);
}
double RayleighFamily::density(double x, double a, double b, double *c) {
  // The class name in front of survProb switches off virtual dispatch: logRayleighFamily overrides
  // survProb to take an untransformed argument, and a plain call on such an object would reach
  // that version.
  return a * x * RayleighFamily::survProb(x, a, b, c);
}
double RayleighFamily::hazard(double x, double a, double b, double *c) {
  // Called for its argument checks; the probability is not needed because the ratio reduces to a
  // x.
  RayleighFamily::survProb(x, a, b, c);
  return a * x;
}
double RayleighFamily::quantile(double p, double a, double, double *) {
  if (a <= 0) throw glmxError("Rayleigh distribution parameter must be greater than zero");
  checkProb(p);
  // Solves exp(-a x^2 / 2) = 1 - p. With a = 1 and p = 0.5 this is sqrt(1.386) = 1.177.
  return std::sqrt(-2 * std::log1p(-p) / a);
}

// The Rayleigh fit on log y. Responses must exceed 1, so that log(lo * m) in the inherited
// logDensity has a positive argument.
class logRayleighFamily : public virtual RayleighFamily {
 public:
  logRayleighFamily() {
    setName("logRayleigh");
    logResponse = 1;
  }
  logRayleighFamily(glmxLink &l, long n, long mc, double *g, double *h, long count,
                    double *values)
      : glmxFamily(l, n, 1, mc, g, h), RayleighFamily(l, n, mc, g, h) {
    logResponse = 1;
    logValues(count, values, 1,
              "log Rayleigh family is requested, but a value for the dependent variable is less "
              "than or equal to one");
    setName("logRayleigh");
  }
  glmxFamily *clone() const override;
  double survProb(double x, double a, double b, double *c) override;
  double density(double x, double a, double b, double *c) override;
  double hazard(double x, double a, double b, double *c) override;
  double quantile(double p, double a, double b, double *c) override;
};
GLMX_CLONE(logRayleighFamily, "Rayleigh", "logRayleigh")
namespace {
// Returns log x after the checks. At x = 1 the logarithm is 0 and is raised to a * glmxEps with a
// warning, which keeps the density and the hazard above 0.
double logRayArg(double x, double a) {
  if (x < 1) throw glmxError("argument to log Rayleigh distribution must be greater than one");
  if (a <= 0) throw glmxError("log Rayleigh distribution parameter must be greater than zero");
  double l = std::log(x);
  if (l <= a * glmxEps) {
    glmxWarning("argument to log Rayleigh distribution must be greater than one");
    l = a * glmxEps;
  }
  return l;
}
}  // namespace
double logRayleighFamily::survProb(double x, double a, double, double *) {
  double l = logRayArg(x, a);
  return std::exp(-a * l * l / 2);
}
double logRayleighFamily::density(double x, double a, double, double *) {
  double l = logRayArg(x, a);
  // The Rayleigh density at log x, per unit of log x; the hazard a log x below is on the same
  // scale.
  return a * l * std::exp(-a * l * l / 2);
}
double logRayleighFamily::hazard(double x, double a, double, double *) {
  return a * logRayArg(x, a);
}
double logRayleighFamily::quantile(double p, double a, double, double *) {
  if (a <= 0) throw glmxError("log Rayleigh distribution parameter must be greater than zero");
  checkProb(p);
  return std::exp(std::sqrt(-2 * std::log1p(-p) / a));
}

// ================================================================ factories
glmxFamily *glmxMakeFamily2(long code, glmxLink *link, long ncolY, long n, long mc, double *g,
                            double *h, double *Y) {
  glmxLink &l = *link;
  // Counts the cells of Y, both columns when there are bounds, since the log-scale constructors
  // transform them all.
  long count = n * ncolY;
  // The log-scale codes receive Y and replace its values by logarithms while the object is being
  // built; they throw if a value is too small. The other codes do not touch Y. The caller owns the
  // object returned.
  switch (code) {
    case 4: return new exponentialFamily(l, n, mc, g, h);
    case 5: return new logExponentialFamily(l, n, mc, g, h, count, Y);
    case 6: return new logisticFamily(l, n, mc, g, h);
    case 7: return new logLogisticFamily(l, n, mc, g, h, count, Y);
    case 8: return new GammaFamily(l, n, mc, g, h);
    case 9: return new logGammaFamily(l, n, mc, g, h, count, Y);
    case 10: return new inverseGaussianFamily(l, n, mc, g, h);
    case 11: return new minExtremeFamily(l, n, mc, g, h);
    case 12: return new logMinExtremeFamily(l, n, mc, g, h, count, Y);
    case 13: return new extremeFamily(l, n, mc, g, h);
    case 14: return new logExtremeFamily(l, n, mc, g, h, count, Y);
    case 15: return new RayleighFamily(l, n, mc, g, h);
    case 16: return new logRayleighFamily(l, n, mc, g, h, count, Y);
    case 17: return new WeibullFamily(l, n, mc, g, h);
    // A code outside 4 to 17 gives a null pointer and not an error, so the caller has to test the
    // result.
    default: return nullptr;
  }
}

// The same codes as glmxMakeFamily2, and the two lists must stay in step. These objects are
// default constructed, without link, observations or working arrays, which is enough for survProb,
// density, hazard and quantile. An unknown code again gives a null pointer, and the caller owns
// the object.
glmxFamily *glmxMakeDistFamily2(long code) {
  switch (code) {
    case 4: return new exponentialFamily();
    case 5: return new logExponentialFamily();
    case 6: return new logisticFamily();
    case 7: return new logLogisticFamily();
    case 8: return new GammaFamily();
    case 9: return new logGammaFamily();
    case 10: return new inverseGaussianFamily();
    case 11: return new minExtremeFamily();
    case 12: return new logMinExtremeFamily();
    case 13: return new extremeFamily();
    case 14: return new logExtremeFamily();
    case 15: return new RayleighFamily();
    case 16: return new logRayleighFamily();
    case 17: return new WeibullFamily();
    default: return nullptr;
  }
}
