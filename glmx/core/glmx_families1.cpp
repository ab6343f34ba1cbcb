/*
 * glmx_families1.cpp — the binomial, Poisson, Gaussian, log-Gaussian and
 * regression families: log-likelihood contributions (exact and censored),
 * their derivatives in (eta, sigma), starting values and the distribution
 * functions offered to S code.
 *
 * Every deriv reads d1 = dmu/deta and d2 = d2mu/deta2 as the link left them
 * in score and negHess before overwriting those cells.
 */
#include <cmath>

#include "glmx/core/glmx.h"
#include "stats/distributions/distributions.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
// A NaN fails the comparison and comes back as glmxEps, so the logarithm of a clamped probability
// is finite and a quotient by one never divides by zero.
inline double clampEps(double p) { return p > glmxEps ? p : glmxEps; }
// Upper tail of the standard normal: Phi(-t) beyond 4, else 1 - Phi(t).
// The upper tail of the standard normal, Phi(-t): taken directly, so a
// small tail keeps its digits instead of being one minus a number near one.
inline double upperTail(double t) { return S_pnorm(-t); }
// The normal hazard phi(t) / Phi(-t), from the logarithms of both: far in
// the tail, where both underflow, it is still their ratio (about t).
inline double normalHazard(double t) { return std::exp(S_dnorm_log(t) - S_pnorm_ex(0, 1, t, 0, 1)); }
// The endpoints 0 and 1 pass. What a quantile returns there is left to the formula of the family
// that called.
void checkProb(double p) {
  if (p < 0 || p > 1) throw glmxError("quantile probability must be between zero and one");
}
}  // namespace

// ------------------------------------------------------------- binomial
binomialFamily::binomialFamily() {
  // No parameter count reaches the base class from this constructor, so nPar is set in the body;
  // the constructor with data hands the count 1 to glmxFamily instead.
  nPar = 1;
  setName("binomial");
}
binomialFamily::binomialFamily(glmxLink &l, long n, long mc, double *g, double *h)
    : glmxFamily(l, n, 1, mc, g, h) {
  setName("binomial");
}
// The copy is allocated with new and returned through the base pointer, so the caller owns it and
// must delete it.
glmxFamily *binomialFamily::clone() const {
  auto *f = new binomialFamily(*this);
  f->setName("binomial");
  return f;
}

// Starts the fit from the responses themselves: the link maps y to eta and the offset is added
// afterwards. A two-column Y means censoring, which the 0/1 formulas of this family cannot
// express, so it is refused before any state changes.
void binomialFamily::getInitialEta(const glmxRealVector &offset, const glmxRealMatrix &Y,
                                   glmxRealVector &) {
  if (Y.ncol == 2) throw glmxError("the binomial family does not allow censoring");
  glmxRealVector y(Y.data, nObs);
  link->link(y, eta);
  for (long i = 0; i < nObs; i++) eta(i) += offset(i);
}

// A response above 0.5 counts as a success and contributes log(mu), any other contributes log(1 -
// mu). With mu = 0.8 a success gives log 0.8 = -0.223 and a failure log 0.2 = -1.609. There is no
// censoring here, so nPrime is the plain sum of the weights.
void binomialFamily::logDensity(const glmxRealMatrix &Y, const glmxRealVector &,
                                const glmxRealVector &w) {
  nPrime = 0;
  for (long i = 0; i < nObs; i++) {
    nPrime += w(i);
    double m = mu(i);
    logDens(i) = Y(i, 0) > 0.5 ? std::log(clampEps(m)) : std::log(clampEps(1 - m));
  }
}

// With r = y - mu and V = mu(1 - mu) the derivative in mu is r/V, and the chain rule through a and
// b carries it to eta. For y = 1, mu = 0.8 and a logit link, a = 0.16 and b = -0.096: the score is
// 1.25 * 0.16 = 0.2 and negHess is 0.25 * 0.16 + 0.12 = 0.16, which is mu(1 - mu) as it must be.
void binomialFamily::deriv(const glmxRealMatrix &Y, const glmxRealVector &) {
  link->deriv(mu, score, negHess);
  for (long i = 0; i < nObs; i++) {
    double a = d1(i), b = d2(i), m = mu(i);
    double r = Y(i, 0) - m;
    // At a fitted mean within glmxEps of 0 or 1 the product mu(1 - mu) would vanish; the
    // replacement keeps both quotients below finite.
    double V = (m > glmxEps && m < 1 - glmxEps) ? m * (1 - m) : glmxEps;
    score(i, 0) = (r / V) * a;
    negHess(0, 0, i) = ((1 - 2 * m) * r / V + 1) * a * a / V - (r / V) * b;
  }
}

// Pulls out the rows the model already fits almost perfectly and returns their signed covariates
// in Xnew, their row numbers in index and a zero weight in w. It reads logDens, so logDensity must
// have run at the current estimate.
void binomialFamily::setXnew(const glmxRealMatrix &X, glmxRealMatrix &Xnew,
                             const glmxRealMatrix &Y, glmxIntVector &index, glmxRealVector &w,
                             const glmxIntVector &status) {
  long p = X.ncol, added = 0;
  for (long j = 0; j < X.nrow; j++) {
    // A row is taken when its log-likelihood exceeds -0.005, a fitted probability above about
    // 0.995, and it still carries weight. A row with status 0 is taken whatever its weight or fit.
    if (!((logDens(j) > -0.005 && w(j) > 0) || status(j) == 0)) continue;
    w(j) = 0;
    double sign = Y(j, 0) > 0.5 ? -1 : 1;
    // Each taken row fills p consecutive cells, addressed linearly because Xnew gets its final
    // shape after the loop. Xnew and index must therefore arrive with room for as many rows as can
    // be taken, up to X.nrow.
    for (long k = 0; k < p; k++) Xnew(k + added * p) = sign * X(j, k);
    index(added++) = j;
  }
  Xnew.reshape(p, added);
  index.reshape(added);
}

// Relies on the zeros setXnew left in w: the prior weights pw of those rows are summed and taken
// off nPrime. logDensity must have set nPrime first, and a second call without it would subtract
// the same rows again.
void binomialFamily::computeNPrimeDrop(const glmxRealVector &pw, const glmxRealVector &w,
                                       const glmxRealMatrix &) {
  nPrimeDrop = 0;
  for (long i = 0; i < pw.length; i++)
    if (w(i) == 0) nPrimeDrop += pw(i);
  nPrime -= nPrimeDrop;
}

namespace {
// The common argument checks of the binomial distribution functions;
// returns k and clamps a.
double binomialCheck(double x, double &a, double b) {
  // A fractional x is rounded down, so x = 2.7 with b = 5 is treated as k = 2. The parameter a is
  // changed in the caller through the reference: values of exactly 0 or 1 are legal but are moved
  // inside by glmxEps before they reach the distribution routines.
  double k = std::floor(x);
  if (k < 0 || k > b) throw glmxError("binomial variable out of range");
  if (a < 0 || a > 1) throw glmxError("binomial parameter out of range");
  if (a < glmxEps) a = glmxEps;
  if (a > glmxOneMinusEps) a = glmxOneMinusEps;
  if (b < 1) throw glmxError("binomial sample size is too small");
  return k;
}
}  // namespace

// The probability of at most k successes (the distribution function).
double binomialFamily::survProb(double x, double a, double b, double *) {
  double k = binomialCheck(x, a, b);
  return S_pbinom(k, b, a);
}
double binomialFamily::density(double x, double a, double b, double *) {
  double k = binomialCheck(x, a, b);
  return S_dbinom(k, b, a);
}
double binomialFamily::hazard(double x, double a, double b, double *) {
  // The hazard is P(X = k) / P(X > k), with k itself left out of the divisor, so it may exceed
  // one. For b = 2, a = 0.5 and k = 1 the density is 0.5, the upper tail is I_0.5(2, 1) = 0.25 and
  // the hazard is 2.
  double k = binomialCheck(x, a, b);
  // P(X > k) = I_a(k + 1, b - k), the upper tail itself (none when k = b).
  double upper = k < b ? S_pbeta_ex(1, 0, a, k + 1, b - k) : 0;
  return S_dbinom(k, b, a) / upper;
}
// There is no x to check, so binomialCheck is not used, and the treatment of a differs: a
// parameter within glmxEps of 0 or 1 is an error here, where the functions of x clamp it.
double binomialFamily::quantile(double p, double a, double b, double *) {
  checkProb(p);
  if (a < glmxEps || a > glmxOneMinusEps) throw glmxError("binomial parameter out of range");
  if (b < 1) throw glmxError("binomial sample size is too small");
  return S_qbinom(p, b, a);
}

// -------------------------------------------------------------- Poisson
GlmxPoissonFamily::GlmxPoissonFamily() {
  nPar = 1;
  setName("Poisson");
}
GlmxPoissonFamily::GlmxPoissonFamily(glmxLink &l, long n, long mc, double *g, double *h)
    : glmxFamily(l, n, 1, mc, g, h) {
  setName("Poisson");
}
glmxFamily *GlmxPoissonFamily::clone() const {
  auto *f = new GlmxPoissonFamily(*this);
  f->setName("Poisson");
  return f;
}

void GlmxPoissonFamily::getInitialEta(const glmxRealVector &offset, const glmxRealMatrix &Y,
                                      glmxRealVector &) {
  for (long i = 0; i < nObs; i++) {
    double v = Y.ncol == 2 ? getIntervalValue(Y(i, 0), Y(i, 1)) : Y(i, 0);
    mu0(i) = v < 1e-4 ? 1e-4 : v;
  }
  link->link(mu0, eta);
  for (long i = 0; i < nObs; i++) eta(i) += offset(i);
}

// glmxRowCase sorts each row and fills lo and hi. An exact row adds its log density and its full
// weight to nPrime. A censored row adds log P, with P = P(Y <= hi), P(Y > lo) or P(lo < Y <= hi),
// and only the fraction 1 - P of its weight: P = 0.3 with weight 2 adds 1.4.
void GlmxPoissonFamily::logDensity(const glmxRealMatrix &Y, const glmxRealVector &,
                                   const glmxRealVector &w) {
  nPrime = 0;
  for (long i = 0; i < nObs; i++) {
    double lo, hi, m = mu(i), P;
    switch (glmxRowCase(Y, i, lo, hi)) {
      case glmxExact:
        // A zero count takes the form without lo * log(m), because 0 * log(0) is NaN when the mean
        // has reached 0.
        logDens(i) = lo <= 0 ? -m - std::lgamma(lo + 1) : lo * std::log(m) - m - std::lgamma(lo + 1);
        nPrime += w(i);
        // This continue leaves the switch and goes to the next row, past the shared censored code
        // below, where P would be uninitialised.
        continue;
      case glmxLeft: P = S_ppois(hi, m); break;
      case glmxRight: P = 1 - S_ppois(lo, m); break;
      default: P = S_ppois(hi, m) - S_ppois(lo, m); break;
    }
    P = clampEps(P);
    logDens(i) = std::log(P);
    nPrime += (1 - P) * w(i);
  }
}

// An exact row has the derivative y/mu - 1 in the mean. With y = 3, mu = 2 and a log link (a = b =
// 2) the score is 0.5 * 2 = 1, which is y - mu, and negHess is 0.75 * 4 - 0.5 * 2 = 2, which is
// mu. Censored rows use -(log P)'' = (P'/P)^2 - P''/P, with the extra term in b for the curvature
// of the link.
void GlmxPoissonFamily::deriv(const glmxRealMatrix &Y, const glmxRealVector &) {
  link->deriv(mu, score, negHess);
  for (long i = 0; i < nObs; i++) {
    double a = d1(i), b = d2(i), m = mu(i), lo, hi;
    glmxCase c = glmxRowCase(Y, i, lo, hi);
    if (c == glmxExact) {
      score(i, 0) = (lo / m - 1) * a;
      negHess(0, 0, i) = (lo / (m * m)) * a * a - (lo / m - 1) * b;
      continue;
    }
    // F = P(Y <= q) and its first two derivatives in the mean, in closed
    // form: dF/dmu = -p(k) and d2F/dmu2 = p(k) - p(k - 1), k = floor(q).
    // (A second difference with a step of 1e-7 mu keeps no digits when the
    // mean is small.)
    auto diffs = [&](double q, double &F, double &D, double &E) {
      F = S_ppois(q, m);
      double k = std::floor(q);
      // Below zero there is no mass: p(k) drops out for k < 0 and p(k - 1) already for k = 0,
      // which also keeps negative counts away from S_dpois.
      double pk = k >= 0 ? S_dpois(k, m) : 0, pk1 = k >= 1 ? S_dpois(k - 1, m) : 0;
      D = -pk;
      E = pk - pk1;
    };
    double F, D, E;
    if (c == glmxLeft) {
      // P is F itself. With hi = 0, F = exp(-mu), D = -F and E = F, so the score is -a and negHess
      // is a^2 - a^2 + b = b, the same as for an exact zero count.
      diffs(hi, F, D, E);
      double Pc = clampEps(F);
      score(i, 0) = D * a / Pc;
      negHess(0, 0, i) = score(i, 0) * score(i, 0) - (E / Pc) * a * a - D * b / Pc;
    } else if (c == glmxRight) {
      // P is 1 - F here, so both derivatives change sign against the left-censored case while the
      // squared score keeps its sign.
      diffs(lo, F, D, E);
      double Pc = clampEps(1 - F);
      score(i, 0) = -D * a / Pc;
      negHess(0, 0, i) = score(i, 0) * score(i, 0) + (E / Pc) * a * a + D * b / Pc;
    } else {
      // P is F(hi) - F(lo), and its derivatives are the differences of those at the two bounds.
      // The clamp touches the divisor alone; D and E keep their values.
      double Fu, Du, Eu, Fl, Dl, El;
      diffs(hi, Fu, Du, Eu);
      diffs(lo, Fl, Dl, El);
      D = Du - Dl;
      E = Eu - El;
      double Pc = clampEps(Fu - Fl);
      score(i, 0) = D * a / Pc;
      negHess(0, 0, i) = score(i, 0) * score(i, 0) - (E / Pc) * a * a - D * b / Pc;
    }
  }
}

// Follows binomialFamily::setXnew, with one more condition: a well fitted row is moved to Xnew
// only if its response has a bound that lets the mean run off. Other rows are skipped before w is
// changed and so keep their weight.
void GlmxPoissonFamily::setXnew(const glmxRealMatrix &X, glmxRealMatrix &Xnew,
                                const glmxRealMatrix &Y, glmxIntVector &index, glmxRealVector &w,
                                const glmxIntVector &status) {
  long p = X.ncol, added = 0;
  for (long j = 0; j < X.nrow; j++) {
    if (!((logDens(j) > -0.005 && w(j) > 0) || status(j) == 0)) continue;
    double sign;
    // A NaN lower bound (the response is below something) gets sign 1 and a NaN upper bound (it is
    // above something) gets -1, in line with the -1 the binomial family gives a success. The NaN
    // tests come first because comparing a NaN with 0 would be false and drop the row.
    if (Y.ncol == 2) {
      if (std::isnan(Y(j, 0)))
        sign = 1;
      else if (std::isnan(Y(j, 1)))
        sign = -1;
      else if (Y(j, 0) == 0)
        sign = 1;
      else
        continue;
    } else {
      if (Y(j, 0) != 0) continue;
      sign = 1;
    }
    for (long k = 0; k < p; k++) Xnew(k + added * p) = sign * X(j, k);
    index(added++) = j;
    w(j) = 0;
  }
  Xnew.reshape(p, added);
  index.reshape(added);
}

// Subtracts the prior weights of rows that have lost their weight, but just those observed as
// exactly zero, which logDensity had counted in full.
void GlmxPoissonFamily::computeNPrimeDrop(const glmxRealVector &pw, const glmxRealVector &w,
                                          const glmxRealMatrix &Y) {
  nPrimeDrop = 0;
  for (long i = 0; i < pw.length; i++) {
    if (w(i) > 0) continue;
    // In a two-column row both bounds must be 0. A row with a NaN bound fails the comparison and
    // leaves nPrime as it was.
    bool zero = Y.ncol == 2 ? (Y(i, 0) == 0 && Y(i, 1) == 0) : Y(i, 0) == 0;
    if (zero) nPrimeDrop += pw(i);
  }
  nPrime -= nPrimeDrop;
}

namespace {
// x = 0 is a valid count, while a zero mean is refused.
void poissonCheck(double x, double a) {
  if (x < 0) throw glmxError("argument to Poisson distribution must be nonnegative");
  if (a <= 0) throw glmxError("Poisson parametewr must be positive");
}
}  // namespace
double GlmxPoissonFamily::survProb(double x, double a, double, double *) {
  poissonCheck(x, a);
  // P(X > floor(x)) = P(floor(x) + 1, a), the lower gamma integral: the
  // upper tail itself, not one minus the distribution function.
  return S_pgamma_ex(1, 0, a, std::floor(x) + 1);
}
double GlmxPoissonFamily::density(double x, double a, double, double *) {
  if (x < 0) throw glmxError("argument to Poisson distribution must be nonnegative");
  if (a <= 0) throw glmxError("Poisson parametewr must be positive");
  return S_dpois(x, a);
}
// The density over the upper tail, from their logarithms (the ratio stays
// finite where both underflow).
double GlmxPoissonFamily::hazard(double x, double a, double, double *) {
  // The numerator is P(X = x) and the divisor P(X > x). At x = 0 and a = 1 this is exp(-1) / (1 -
  // exp(-1)) = 0.582.
  poissonCheck(x, a);
  return std::exp(S_dpois_log(x, a) - S_pgamma_ex(1, 1, a, std::floor(x) + 1));
}
double GlmxPoissonFamily::quantile(double p, double a, double, double *) {
  checkProb(p);
  if (a <= 0) throw glmxError("Poisson parametewr must be positive");
  return S_qpois(p, a);
}

// ------------------------------------------------------------- Gaussian
gaussianFamily::gaussianFamily() {
  nPar = 2;
  setName("Gaussian");
}
// The unnamed second argument is accepted and ignored; logGaussianFamily passes its ncolY there.
gaussianFamily::gaussianFamily(glmxLink &l, long, long n, long mc, double *g, double *h)
    : glmxFamily(l, n, 2, mc, g, h) {
  setName("Gaussian");
}
glmxFamily *gaussianFamily::clone() const {
  auto *f = new gaussianFamily(*this);
  f->setName("Gaussian");
  return f;
}

// Fills eta from the responses and puts the starting standard deviation in the last cell of beta,
// the place where logDensity and deriv look for sigma.
void gaussianFamily::getInitialEta(const glmxRealVector &offset, const glmxRealMatrix &Y,
                                   glmxRealVector &beta) {
  for (long i = 0; i < nObs; i++)
    mu0(i) = Y.ncol == 2 ? getIntervalValue(Y(i, 0), Y(i, 1)) : Y(i, 0);
  link->link(mu0, eta);
  for (long i = 0; i < nObs; i++) eta(i) += offset(i);
  // Spread of the responses about their mean after the offset is removed, with divisor n.
  // Responses 1, 2, 3 without offset give a mean of 2, a sum of squares of 2 and a start of
  // sqrt(2/3) = 0.816.
  double m = 0, s = 0;
  for (long i = 0; i < nObs; i++) m += mu0(i) - offset(i);
  m /= nObs;
  for (long i = 0; i < nObs; i++) {
    double r = mu0(i) - offset(i) - m;
    s += r * r;
  }
  beta(beta.length - 1) = std::sqrt(s / nObs);
}

// sigma may be negative during the iterations. Exact rows see sigma squared and censored rows
// |sigma|, so both signs give the same likelihood; dividing by sigma itself in the censored rows
// would swap the two tails.
void gaussianFamily::logDensity(const glmxRealMatrix &Y, const glmxRealVector &beta,
                                const glmxRealVector &w) {
  double sigma = beta(beta.length - 1), s = std::fabs(sigma);
  nPrime = 0;
  for (long i = 0; i < nObs; i++) {
    double lo, hi, m = mu(i), P;
    switch (glmxRowCase(Y, i, lo, hi)) {
      case glmxExact: {
        double r = lo - m;
        logDens(i) = -0.5 * (r * r / (sigma * sigma) + std::log(kTwoPi * sigma * sigma));
        nPrime += w(i);
        continue;
      }
      case glmxLeft: P = S_pnorm((hi - m) / s); break;
      case glmxRight: P = 1 - S_pnorm((lo - m) / s); break;
      default: P = S_pnorm((hi - m) / s) - S_pnorm((lo - m) / s); break;
    }
    P = clampEps(P);
    logDens(i) = std::log(P);
    nPrime += (1 - P) * w(i);
  }
}

// Collects for each row the two scores sc0 (eta) and sc1 (sigma) and the three negated second
// derivatives, then stores them together at the end of the loop. d1 and d2 share cells with score
// and negHess, so a and b must be read before that store.
void gaussianFamily::deriv(const glmxRealMatrix &Y, const glmxRealVector &beta) {
  link->deriv(mu, score, negHess);
  double sigma = beta(beta.length - 1), s = std::fabs(sigma), s2 = sigma * sigma;
  for (long i = 0; i < nObs; i++) {
    double a = d1(i), b = d2(i), m = mu(i), lo, hi;
    glmxCase c = glmxRowCase(Y, i, lo, hi);
    double sc0, sc1, h00, h01, h11;
    if (c == glmxExact) {
      double r = lo - m;
      // The exact formulas use the signed sigma and so hold on either side of zero. At r = |sigma|
      // the sigma score vanishes and h11 is 2 / sigma^2.
      sc0 = r * a / s2;
      sc1 = (r * r / s2 - 1) / sigma;
      h00 = a * a / s2 - r * b / s2;
      h01 = 2 * r * a / (s2 * sigma);
      h11 = (3 * r * r / s2 - 1) / s2;
    } else if (c == glmxLeft || c == glmxRight) {
      double z = ((c == glmxLeft ? hi : lo) - m) / s;
      double ph = S_dnorm(z);
      double P = clampEps(c == glmxLeft ? S_pnorm(z) : 1 - S_pnorm(z));
      // B / s is the derivative of phi(z) / s with respect to s, because z = (q - m) / s gives
      // dz/ds = -z / s. It supplies the mixed and the second sigma derivative of P below.
      double B = (z * z - 1) * ph / s;
      // P falls with the mean in a left-censored row and rises in a right-censored one; sg carries
      // that sign through all five formulas, so that one set serves both cases.
      double sg = c == glmxLeft ? -1 : 1;
      sc0 = sg * (ph / P) * a / s;
      sc1 = sg * (ph / P) * z / s;
      h00 = sc0 * sc0 - sg * ((ph / (P * s)) * b + ph * z * a * a / (s * s * P));
      h01 = sc0 * sc1 - sg * (B / P) * a / s;
      h11 = sc1 * sc1 + sg * ((ph / P) * z / s2 - (B / P) * z / s);
    } else {
      // The same formulas for P = Phi(zu) - Phi(zl): each single term becomes the upper bound's
      // value minus the lower bound's, over the common P.
      double zu = (hi - m) / s, zl = (lo - m) / s;
      double pu = S_dnorm(zu), pl = S_dnorm(zl);
      double P = clampEps(S_pnorm(zu) - S_pnorm(zl));
      double Bu = (zu * zu - 1) * pu / s, Bl = (zl * zl - 1) * pl / s;
      double D = (pu - pl) / P;
      sc0 = -D * a / s;
      sc1 = -(pu * zu - pl * zl) / (s * P);
      h00 = sc0 * sc0 + (D / s) * b + (pu * zu - pl * zl) * a * a / (s * s * P);
      h01 = sc0 * sc1 + ((Bu - Bl) / P) * a / s;
      h11 = sc1 * sc1 - (pu * zu - pl * zl) / (P * s2) + (Bu * zu - Bl * zl) / (P * s);
    }
    if (c != glmxExact && sigma < 0) {
      // Censored rows depend on |sigma| (their formulas above are written at
      // |sigma|): the first derivatives in sigma change sign.
      sc1 = -sc1;
      h01 = -h01;
    }
    // h00 and h11 need no change for a negative sigma: h00 has no derivative in sigma, and in h11
    // the sign enters twice and cancels.
    score(i, 0) = sc0;
    score(i, 1) = sc1;
    negHess(0, 0, i) = h00;
    negHess(0, 1, i) = negHess(1, 0, i) = h01;
    negHess(1, 1, i) = h11;
  }
}

// The likelihood depends on sigma only through sigma^2 and |sigma|, so a
// Newton step may carry the estimate across 0 to its mirror image; the
// estimate is reported with the standard deviation positive and the
// derivatives are taken there.
void gaussianFamily::fitGlmModel(const glmxRealMatrix &Y, glmxRealMatrix &X,
                                 const glmxRealVector &w, const glmxRealVector &offset,
                                 glmxRealVector &beta, double &logLik, const long *control,
                                 glmxBoolean b) {
  glmxFamily::fitGlmModel(Y, X, w, offset, beta, logLik, control, b);
  long last = beta.length - 1;
  if (beta(last) < 0) {
    beta(last) = -beta(last);
    // Mirroring sigma leaves the likelihood value alone but turns the sign of its sigma
    // derivative, so the stored gradient and hessian belong to the old point. The new parameters
    // are set first, and then the likelihood, gradient and hessian are evaluated at them.
    setPar(offset, X, beta);
    logLik = logLikelihood(Y, w, beta);
    gradient(Y, X, w, beta);
    hessian(Y, X, w, beta);
  }
}

namespace {
// Shared with regressFamily further down, whose distribution functions are the same normal ones.
void gaussSdCheck(double b) {
  if (b <= 0) throw glmxError("gaussian distribution standard deviation must be greater than zero");
}
}  // namespace
double gaussianFamily::survProb(double x, double a, double b, double *) {
  gaussSdCheck(b);
  return upperTail((x - a) / b);
}
double gaussianFamily::density(double x, double a, double b, double *) {
  gaussSdCheck(b);
  return S_dnorm((x - a) / b) / b;
}
double gaussianFamily::hazard(double x, double a, double b, double *) {
  gaussSdCheck(b);
  return normalHazard((x - a) / b) / b;
}
double gaussianFamily::quantile(double p, double a, double b, double *) {
  gaussSdCheck(b);
  checkProb(p);
  return a + b * S_qnorm(p);
}

// --------------------------------------------------------- log-Gaussian
logGaussianFamily::logGaussianFamily() {
  nPar = 2;
  setName("Gaussian");
  setName("logGaussian");
  logResponse = 1;
}
// glmxFamily is a virtual base, so this most derived constructor initialises it itself. The
// response array is overwritten by its logarithms, which lets the inherited Gaussian fit run
// unchanged; building two such families on one array would take the logarithm twice.
logGaussianFamily::logGaussianFamily(glmxLink &l, long ncolY, long n, long mc, double *g,
                                     double *h, long count, double *response)
    : glmxFamily(l, n, 2, mc, g, h), gaussianFamily(l, ncolY, n, mc, g, h) {
  nPar = 2;
  leastSquares = 0;
  logResponse = 1;
  for (long i = 0; i < count; i++) {
    // NaN entries stay as they are. If a later value is not positive, the ones before it have
    // already been replaced when the error is thrown.
    if (std::isnan(response[i])) continue;
    if (!(response[i] > 0))
      throw glmxError("logGaussian family is requested, but a value for the dependent variable "
                      "is less than or equal to zero");
    response[i] = std::log(response[i]);
  }
  setName("logGaussian");
}
glmxFamily *logGaussianFamily::clone() const {
  auto *f = new logGaussianFamily(*this);
  f->setName("logGaussian");
  return f;
}
double logGaussianFamily::survProb(double x, double a, double b, double *) {
  if (x <= 0) throw glmxError("argument to log gaussian distribution must be greater than zero");
  if (b <= 0)
    throw glmxError("log gaussian distribution standard deviation must be greater than zero");
  return upperTail((std::log(x) - a) / b);
}
double logGaussianFamily::density(double x, double a, double b, double *) {
  if (x <= 0) throw glmxError("argument to log gaussian distribution must be greater than zero");
  if (b <= 0)
    throw glmxError("log gaussian distribution standard deviation must be greater than zero");
  // This is the density of log x, evaluated at log x: no factor 1/x enters, and the hazard below
  // is on the same scale.
  return S_dnorm((std::log(x) - a) / b) / b;
}
double logGaussianFamily::hazard(double x, double a, double b, double *) {
  if (x <= 0) throw glmxError("argument to log gaussian distribution must be greater than zero");
  if (b <= 0)
    throw glmxError("log gaussdian distribution standard deviation must be greater than zero");
  return normalHazard((std::log(x) - a) / b) / b;
}
double logGaussianFamily::quantile(double p, double a, double b, double *) {
  if (b <= 0)
    throw glmxError("log gaussian distribution standard deviation must be greater than zero");
  checkProb(p);
  // The exponential is increasing, so it carries normal quantiles over directly: p = 0.5 gives
  // exp(a), the median.
  return std::exp(a + b * S_qnorm(p));
}

// ----------------------------------------------------------- regression
regressFamily::regressFamily() {
  nPar = 1;
  leastSquares = 1;
  setName("regression");
}
// The base is built for two parameters, so that score and negHess have room for the sigma entries
// deriv writes, and nPar is then set to 1 because the variance is kept in its own member and not
// in beta.
regressFamily::regressFamily(glmxLink &l, long, long n, long mc, double *g, double *h)
    : glmxFamily(l, n, 2, mc, g, h) {
  leastSquares = 1;
  setName("regression");
  nPar = 1;
  for (long i = 0; i < grad.capacity; i++) grad(i) = 0;
  for (long i = 0; i < info.capacity; i++) info(i) = 0;
}
glmxFamily *regressFamily::clone() const {
  auto *f = new regressFamily(*this);
  f->setName("regression");
  return f;
}

// Sets the member variance, with divisor n, besides eta. logDensity and deriv divide by variance,
// so this or a fit has to come before them.
void regressFamily::getInitialEta(const glmxRealVector &offset, const glmxRealMatrix &Y,
                                  glmxRealVector &) {
  double m = 0, s = 0;
  for (long i = 0; i < nObs; i++) {
    eta(i) = Y(i, 0) + offset(i);
    m += Y(i, 0) - offset(i);
  }
  m /= nObs;
  for (long i = 0; i < nObs; i++) {
    double r = Y(i, 0) - offset(i) - m;
    s += r * r;
  }
  variance = s / nObs;
}

void regressFamily::logDensity(const glmxRealMatrix &Y, const glmxRealVector &,
                               const glmxRealVector &w) {
  nPrime = 0;
  for (long i = 0; i < nObs; i++) {
    nPrime += w(i);
    double r = Y(i, 0) - mu(i);
    logDens(i) = -0.5 * (r * r / variance + std::log(kTwoPi * variance));
  }
}

// The link is not consulted: the derivatives are taken in the mean itself, as for an identity
// link. The second score and the cells below refer to s = sqrt(variance).
void regressFamily::deriv(const glmxRealMatrix &Y, const glmxRealVector &) {
  double s = std::sqrt(variance);
  for (long i = 0; i < nObs; i++) {
    double r = Y(i, 0) - mu(i);
    score(i, 0) = r / variance;
    score(i, 1) = (r * r / variance - 1) / s;
    negHess(0, 0, i) = 1 / variance;
    // Flat indices address the 2 by 2 block of observation i, which starts at 4i: offsets 1 and 2
    // are the mixed derivative and offset 3 the second derivative in s.
    negHess.at(1 + 4 * i) = negHess.at(2 + 4 * i) = 2 * r / (s * variance);
    negHess.at(3 + 4 * i) = (3 * r * r / variance - 1) / variance;
  }
}

// Solves R x = v in place from the last unknown up, reading the upper triangle alone. For R = (2,
// 1; 0, 4) and v = (4, 8) the last step gives x1 = 2, then v0 becomes 4 - 2 = 2 and x0 = 1. A zero
// on the diagonal leads to a division by zero.
void regressFamily::backSolve(const glmxRealMatrix &R, glmxRealVector &v) {
  for (long i = v.length - 1; i >= 0; i--) {
    v(i) = v(i) / R(i, i);
    for (long j = 0; j < i; j++) v(j) -= R(j, i) * v(i);
  }
}

// Replaces the iterative fit by a direct weighted least squares solution, a modified Gram-Schmidt
// factorisation X = QR. X is overwritten by Q, info receives R and grad receives Q'Wz for z = Y -
// offset. beta is reshaped to the p coefficients, without a scale entry.
void regressFamily::fitGlmModel(const glmxRealMatrix &Y, glmxRealMatrix &X,
                                const glmxRealVector &w, const glmxRealVector &offset,
                                glmxRealVector &beta, double &logLik, const long *control,
                                glmxBoolean) {
  long p = X.ncol;
  nCoef = p;
  grad.reshape(p);
  info.reshape(p, p);
  for (long k = 0; k < p * p; k++) info(k) = 0;
  beta.reshape(p);
  nPrime = 0;
  for (long i = 0; i < nObs; i++) {
    nPrime += w(i);
    // eta serves as the working residual from here on: it starts as the response less the offset,
    // loses its projection on each column in turn, and still holds the residuals on return.
    eta(i) = Y(i, 0) - offset(i);
  }
  // Column j is scaled to weighted length one and then removed from the later columns at once, so
  // each of those is already reduced when its own turn comes. For a column of ones and Y = 1, 2, 3
  // with unit weights, rjj = 1.732 and g = 3.464, which back substitution turns into the mean, 2.
  for (long j = 0; j < p; j++) {
    double s = 0;
    for (long i = 0; i < nObs; i++) s += w(i) * X(i, j) * X(i, j);
    double rjj = std::sqrt(s);
    info(j, j) = rjj;
    for (long i = 0; i < nObs; i++) X(i, j) /= rjj;
    for (long k = j + 1; k < p; k++) {
      double t = 0;
      for (long i = 0; i < nObs; i++) t += w(i) * X(i, j) * X(i, k);
      info(j, k) = t;
      for (long i = 0; i < nObs; i++) X(i, k) -= t * X(i, j);
    }
    double g = 0;
    for (long i = 0; i < nObs; i++) g += w(i) * X(i, j) * eta(i);
    grad(j) = g;
    for (long i = 0; i < nObs; i++) eta(i) -= g * X(i, j);
  }
  // The weighted residual sum of squares over the sum of weights. mu is recovered as the response
  // less the residual, so it includes the offset.
  variance = 0;
  for (long i = 0; i < nObs; i++) {
    variance += w(i) * eta(i) * eta(i);
    mu(i) = Y(i, 0) - eta(i);
  }
  variance /= nPrime;
  for (long i = 0; i < nObs; i++) {
    double r = Y(i, 0) - mu(i);
    logDens(i) = -0.5 * (r * r / variance + std::log(kTwoPi * variance));
    score(i, 0) = eta(i) / variance;
    negHess(0, 0, i) = 1 / variance;
  }
  // The closed form of the weighted sum of logDens: the weighted squares divided by variance add
  // up to exactly nPrime.
  logLik = -0.5 * nPrime * (std::log(kTwoPi * variance) + 1);
  // A column that is zero or fully explained by earlier ones gives rjj = 0; dividing by it makes
  // the column NaN, and this spreads through eta and variance to logLik, where it is noticed.
  if (std::isnan(logLik)) {
    info.singular = 1;
    glmxWarning("singularity problems, algorithm is reverting to previous model");
  }
  // grad keeps Q'Wz, while beta is a copy that backSolve turns into the coefficients.
  for (long j = 0; j < p; j++) beta(j) = grad(j);
  backSolve(info, beta);
  if (control != nullptr && control[2] == 1) {
    glmxPrintf("\nEstimated coefficients\n");
    for (long j = 0; j < p; j++) glmxPrintf("%8.4g ", beta(j));
    glmxPrintf("\n");
  }
  iv(0) = -1;
}

// The factorisation of fitGlmModel again, but with R and the residuals in local storage, so eta,
// mu, grad and info are left alone. There is no offset, and X is still overwritten.
void regressFamily::regress(const glmxRealMatrix &Y, glmxRealMatrix &X, const glmxRealVector &w,
                            glmxRealVector &beta) {
  long p = X.ncol;
  glmxRealMatrix R(p, p);
  for (long k = 0; k < p * p; k++) R(k) = 0;
  glmxRealVector r(nObs);
  for (long i = 0; i < nObs; i++) r(i) = Y(i, 0);
  for (long j = 0; j < p; j++) {
    double s = 0;
    for (long i = 0; i < nObs; i++) s += w(i) * X(i, j) * X(i, j);
    R(j, j) = std::sqrt(s);
    for (long i = 0; i < nObs; i++) X(i, j) /= R(j, j);
    for (long k = j + 1; k < p; k++) {
      double t = 0;
      for (long i = 0; i < nObs; i++) t += w(i) * X(i, j) * X(i, k);
      R(j, k) = t;
      for (long i = 0; i < nObs; i++) X(i, k) -= t * X(i, j);
    }
    double g = 0;
    for (long i = 0; i < nObs; i++) g += w(i) * X(i, j) * r(i);
    // Written before the reshape further down, so beta must come in with at least p cells.
    beta(j) = g;
    for (long i = 0; i < nObs; i++) r(i) -= g * X(i, j);
  }
  // Here variance is left as the weighted residual sum of squares, not divided by the weights as
  // fitGlmModel does.
  variance = 0;
  for (long i = 0; i < nObs; i++) variance += w(i) * r(i) * r(i);
  beta.reshape(p);
  backSolve(R, beta);
}

double regressFamily::survProb(double x, double a, double b, double *) {
  gaussSdCheck(b);
  return upperTail((x - a) / b);
}
double regressFamily::density(double x, double a, double b, double *) {
  gaussSdCheck(b);
  return S_dnorm((x - a) / b) / b;
}
double regressFamily::hazard(double x, double a, double b, double *) {
  gaussSdCheck(b);
  return normalHazard((x - a) / b) / b;
}
double regressFamily::quantile(double p, double a, double b, double *) {
  gaussSdCheck(b);
  checkProb(p);
  return a + b * S_qnorm(p);
}
