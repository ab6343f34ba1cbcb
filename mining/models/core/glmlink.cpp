/*
 * glmlink.cpp — the eight GLM links.
 */
#include "glmlink.h"

#include "stats/distributions/distributions.h"

#include <cmath>

namespace {
// Converts between a mean mu and a linear predictor eta for eight link functions, and gives the
// slope dmu/deta. A caller gets a link from newGLMLink and works through the base class; the
// matrix overloads apply the scalar ones element by element through virtual calls. The link
// objects hold no data, so their calls can come in any order. The logit, log and complementary
// log-log links clamp their arguments before log and exp, while the others compute directly.
const double kMuLow = 1.4916681462400413e-154;   // 2^-511
const double kMuHigh = 1.3407807929942596e+154;  // sqrt of the largest double
const double kEps = 2.220446049250313e-16;       // 2^-52
const double kOneMinusEps = 0.9999999999999998;
// Computed once at load time from the bounds above.
const double kEtaLow = std::log(kMuLow);
// About 354.89, with kEtaLow about -354.20, so exp of a clamped eta stays finite and above zero.
const double kEtaHigh = std::log(kMuHigh);
const double kLogEps = std::log(kEps);

// NaN fails both comparisons, so it needs its own test; it becomes the lower bound.
inline double clamp(double x, double lo, double hi) {
  if (x <= lo || std::isnan(x)) return lo;
  if (x >= hi) return hi;
  return x;
}
inline double muClamp(double x) { return clamp(x, kMuLow, kMuHigh); }
inline double etaClamp(double x) { return clamp(x, kEtaLow, kEtaHigh); }
}  // namespace

TMatrix<double> GLMLink::eval(const TMatrix<double>& m) const {
  TMatrix<double> r(m.nrow(), m.ncol());
  for (unsigned long k = 0; k < m.length(); ++k) r.ptr()[k] = eval(m.ptr()[k]);
  // Row names are carried over only when there is one per row; otherwise the result stays unnamed.
  if (m.rowNames().size() == m.nrow() && m.nrow()) r.setRowNames(m.rowNames());
  if (m.colNames().size() == m.ncol() && m.ncol()) r.setColNames(m.colNames());
  return r;
}

TMatrix<double> GLMLink::evalInv(const TMatrix<double>& m) const {
  TMatrix<double> r(m.nrow(), m.ncol());
  for (unsigned long k = 0; k < m.length(); ++k) r.ptr()[k] = evalInv(m.ptr()[k]);
  if (m.rowNames().size() == m.nrow() && m.nrow()) r.setRowNames(m.rowNames());
  if (m.colNames().size() == m.ncol() && m.ncol()) r.setColNames(m.colNames());
  return r;
}

GLMLink* newGLMLink(int code) {
  switch (code) {
    case GLMLink::IDENTITY: return new IdentityLink;
    case GLMLink::LOGIT: return new LinkLogit;
    case GLMLink::LOG: return new LinkLog;
    case GLMLink::PROBIT: return new LinkProbit;
    case GLMLink::CLOGLOG: return new LinkCloglog;
    case GLMLink::INVERSE: return new LinkInverse;
    case GLMLink::SQRT: return new LinkSqrt;
    case GLMLink::MU2INV: return new LinkMu2Inv;
    default: return nullptr;
  }
}

// identity
void IdentityLink::compute(double eta, double& mu, double& dmu) { mu = eta; dmu = 1.0; }
double IdentityLink::eval(double mu) const { return mu; }
double IdentityLink::evalInv(double eta) const { return eta; }
const char* IdentityLink::name() const { return "identity"; }
GLMLink::Link IdentityLink::type() const { return IDENTITY; }

// logit
void LinkLogit::compute(double eta, double& mu, double& dmu) {
  mu = evalInv(eta);
  // At eta = 0 mu is 0.5 and the slope 0.25; once mu rounds to 1 the slope is exactly 0.
  dmu = (1 - mu) * mu;
}
double LinkLogit::eval(double mu) const {
  // Means within 2^-52 of 0 or 1 give about -36.04 or 36.04 instead of an infinity.
  if (mu < kEps) return kLogEps;
  if (mu > kOneMinusEps) return -kLogEps;
  // The ratio already lies between about 2^-52 and 2^52 here, so the clamp only acts on a NaN
  // mean, which gives about -354.2.
  return std::log(muClamp(mu / (1 - mu)));
}
double LinkLogit::evalInv(double eta) const {
  // Without the clamp a large eta would make e infinite and the quotient NaN; with it, eta = 1000
  // gives mu = 1.
  double e = std::exp(etaClamp(eta));
  return e / (e + 1);
}
const char* LinkLogit::name() const { return "logit"; }
GLMLink::Link LinkLogit::type() const { return LOGIT; }

// log
void LinkLog::compute(double eta, double& mu, double& dmu) { mu = dmu = std::exp(etaClamp(eta)); }
double LinkLog::eval(double mu) const { return std::log(muClamp(mu)); }
double LinkLog::evalInv(double eta) const { return std::exp(etaClamp(eta)); }
const char* LinkLog::name() const { return "log"; }
GLMLink::Link LinkLog::type() const { return LOG; }

// probit: the density is taken at the quantile of the computed mean.
void LinkProbit::compute(double eta, double& mu, double& dmu) {
  mu = S_pnorm(eta);
  double q = S_qnorm(mu);
  dmu = std::exp(-q * q * 0.5) / 2.5066282746310002;
}
double LinkProbit::eval(double mu) const { return S_qnorm(mu); }
double LinkProbit::evalInv(double eta) const { return S_pnorm(eta); }
const char* LinkProbit::name() const { return "LINKPROBIT"; }
GLMLink::Link LinkProbit::type() const { return PROBIT; }

// complementary log-log
void LinkCloglog::compute(double eta, double& mu, double& dmu) {
  mu = evalInv(eta);
  double s = 1 - mu;
  // The slope exp(eta) * exp(-exp(eta)) written in terms of s = exp(-exp(eta)). At eta = 0 s is
  // 0.368, its log -1 and p 0.368. At eta = 5 s rounds to 0, p is 0 and the floor below applies.
  double p = -s * std::log(muClamp(s));
  dmu = (p > kEps) ? p : kEps;  // a NaN product gives eps
}
double LinkCloglog::eval(double mu) const {
  // The two clamps bound the result: mu = 0 gives about -354.2, and mu = 1 gives log(354.2), about
  // 5.87.
  double a = std::log(muClamp(1 - mu));
  return std::log(muClamp(-a));
}
double LinkCloglog::evalInv(double eta) const {
  return 1 - std::exp(etaClamp(-std::exp(etaClamp(eta))));
}
const char* LinkCloglog::name() const { return "LINKCLOGLOG"; }
GLMLink::Link LinkCloglog::type() const { return CLOGLOG; }

// inverse, unguarded
void LinkInverse::compute(double eta, double& mu, double& dmu) { mu = 1 / eta; dmu = -mu * mu; }
double LinkInverse::eval(double mu) const { return 1 / mu; }
double LinkInverse::evalInv(double eta) const { return 1 / eta; }
const char* LinkInverse::name() const { return "LINKINVERSE"; }
GLMLink::Link LinkInverse::type() const { return INVERSE; }

// square root
void LinkSqrt::compute(double eta, double& mu, double& dmu) { mu = eta * eta; dmu = 2 * std::sqrt(mu); }
double LinkSqrt::eval(double mu) const { return std::sqrt(mu); }
double LinkSqrt::evalInv(double eta) const { return eta * eta; }
const char* LinkSqrt::name() const { return "LINKSQRT"; }
GLMLink::Link LinkSqrt::type() const { return SQRT; }

// inverse square, unguarded
void LinkMu2Inv::compute(double eta, double& mu, double& dmu) {
  mu = std::sqrt(1 / eta);
  // This is the derivative of eta^(-1/2) in terms of mu: eta = 4 gives mu = 0.5 and dmu = -0.0625.
  dmu = -mu * mu * mu * 0.5;
}
double LinkMu2Inv::eval(double mu) const { return 1 / (mu * mu); }
double LinkMu2Inv::evalInv(double eta) const { return std::sqrt(1 / eta); }
const char* LinkMu2Inv::name() const { return "LINKMU2INV"; }
GLMLink::Link LinkMu2Inv::type() const { return MU2INV; }
