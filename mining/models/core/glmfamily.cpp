/*
 * glmfamily.cpp — GLM families, quasi variance functions and the family
 * factory.
 */
#include "glmfamily.h"

#include "dqkexception.h"

#include <cmath>
#include <memory>

namespace {
// Supplies the distribution side of a generalised linear model fit by iteratively reweighted least
// squares. DQK_NewFamily() picks a family, whose constructor checks the link code and takes
// ownership of the link. initialize() then turns responses into starting linear predictors, and
// eval() runs step() on each row, combining the link's mean and derivative with the family's
// variance() and adding up deviance(). These calls work in place, so a caller that needs the
// responses after initialize() must keep its own copy. The quasi family replaces the variance and
// deviance by a separate variance object and borrows start values from an inner family.
const double kEps = 2.220446049250313e-16;  // 2^-52
// The reciprocal of kEps; step() uses it in place of 1/variance when the variance is at or below
// kEps, which keeps the working weight finite.
const double kBig = 4503599627370496.0;     // 2^52
const double kStart = 0.167;
const double kBinomialHigh = 0.9999999999999998;
const double kLogLow = 1.4916681462400413e-154;
const double kLogHigh = 1.3407807929942596e+154;

// Logarithm of its argument clamped into [2^-511, sqrt(largest double)].
inline double clog(double x) {
  // NaN fails both range comparisons, so it is tested by name and joins zero and negative input at
  // the lower bound. The result stays within about -354.2 and 354.9, so deviances built on it do
  // not become infinite through the logarithm.
  if (x <= kLogLow || std::isnan(x)) x = kLogLow;
  else if (x >= kLogHigh) x = kLogHigh;
  return std::log(x);
}

double gammaDeviance(double y, double mu) {
  double t = (y - mu) / mu + clog(mu);
  // For y = 0 the log term is left out. With y = 2 and mu = 1 the sum is 1 + 0 - 0.693 = 0.307,
  // giving a deviance of 0.614.
  if (y > 0) t -= clog(y);
  return 2 * t;
}
double invGaussianDeviance(double y, double mu) { return (y - mu) * (y - mu) / (mu * mu * y); }

// Builds the link of `code` for a family accepting the codes in `ok`.
GLMLink* familyLink(int code, std::initializer_list<int> ok, const char* message) {
  for (int c : ok)
    if (c == code) return newGLMLink(code);
  DQK_ThrowException("%s", message);
}

// Copies `l` and checks its code by building a family of that code.
template <class F> GLMLink* checkedCopy(const GLMLink& l) {
  std::unique_ptr<GLMLink> copy(l.clone());
  // The probe exists only for its constructor, which throws when the family does not accept this
  // code; the unique_ptr then frees the copy. The argument is a code and not a link, so the probe
  // takes the other constructor and does not recurse into this function.
  F probe(l.type());
  return copy.release();
}
}  // namespace

// ---- quasi variances ---------------------------------------------------------
double VarConstant::deviance(double y, double mu) { return (y - mu) * (y - mu); }
double VarConstant::variance(double) { return 1; }
GLMQuasiVariance::VARIANCES VarConstant::varType() { return CONSTANT; }

double VarMu0::deviance(double y, double mu) {
  // y log y tends to 0 at y = 0, so a tiny y is kept as it is rather than sent through the
  // logarithm; the (1 - y) term is likewise skipped near y = 1. For y = 1 and mu = 0.5, a is 0, b
  // is -0.693 and the deviance 1.386.
  double a = y;
  if (y > kEps) a = y * clog(y);
  if (1 - y > kEps) a += (1 - y) * clog(1 - y);
  double m = mu, m1 = 1 - mu;
  // Only a mean at or beyond the edges of (0, 1) gets here; raising m or m1 to kEps bounds the
  // logarithms below.
  if (mu * (1 - mu) < kEps) {
    if (m < kEps) m = kEps;
    if (m1 < kEps) m1 = kEps;
  }
  double b = y * clog(m) + (1 - y) * clog(m1);
  return 2 * (a - b);
}
double VarMu0::variance(double mu) { return mu * (1 - mu); }
GLMQuasiVariance::VARIANCES VarMu0::varType() { return MU0; }

double VarMu1::deviance(double y, double mu) {
  // For y = 2 and mu = 1 this is 2 * (1.386 - 1) = 0.773; at y = 0 the log term vanishes, which
  // leaves the return below.
  if (y > 0) return 2 * (y * clog(y / mu) + (mu - y));
  return 2 * (mu - y);
}
double VarMu1::variance(double mu) { return mu; }
GLMQuasiVariance::VARIANCES VarMu1::varType() { return MU1; }

double VarMu2::deviance(double y, double mu) { return gammaDeviance(y, mu); }
double VarMu2::variance(double mu) { return mu * mu; }
GLMQuasiVariance::VARIANCES VarMu2::varType() { return MU2; }

double VarMu3::deviance(double y, double mu) { return invGaussianDeviance(y, mu); }
double VarMu3::variance(double mu) { return mu * mu * mu; }
GLMQuasiVariance::VARIANCES VarMu3::varType() { return MU3; }

GLMQuasiVariance* var_mu3_new(unsigned code) {
  switch (code) {
    case GLMQuasiVariance::CONSTANT: return new VarConstant;
    case GLMQuasiVariance::MU0: return new VarMu0;
    case GLMQuasiVariance::MU1: return new VarMu1;
    case GLMQuasiVariance::MU2: return new VarMu2;
    case GLMQuasiVariance::MU3: return new VarMu3;
    default: DQK_ThrowException("Undefined variance code");
  }
}

// ---- the base family -----------------------------------------------------------
GLMFamily::~GLMFamily() { delete link; }

double GLMFamily::variance(double mu) { return mu; }

bool GLMFamily::valid() const { return link != nullptr; }

void GLMFamily::validate() const {
  if (!valid()) DQK_ThrowException("Invalid Family");
}

void GLMFamily::checkStep(long n, const double* y, const double* eta) const {
  // The link must be tested first because the next message calls link->name(). Zero rows count as
  // an error here, whereas the matrix eval() returns quietly for them.
  if (!link) DQK_ThrowException("link function is undefined");
  if (n <= 0 || !eta || !y) DQK_ThrowException("cannot evaluate %s(%s)", distName(), link->name());
}

void GLMFamily::step(double y, double eta, double& z, double& w, double& mu) {
  double d;
  // Fills mu and the derivative d before variance(mu) can be taken. For a logit link at eta = 0,
  // mu is 0.5 and both d and the variance are 0.25, so y = 1 gives z = 0.5 / 0.25 + 0 = 2 and w =
  // 0.0625 / 0.25 = 0.25.
  link->compute(eta, mu, d);
  double v = variance(mu);
  // A flat link would make the division blow up, so the row keeps its current eta as working
  // response.
  z = std::fabs(d) > kEps ? (y - mu) / d + eta : eta;
  w = v > kEps ? d * d / v : d * d * kBig;
}

void GLMFamily::eval(long n, double* y, double* eta, double* z, double& dev, double* wt) {
  checkStep(n, y, eta);
  for (long i = 0; i < n; ++i) {
    double mu, w;
    // y[i] is read again for the deviance after z[i] is written, so z must not share storage with
    // y. eta[i] is passed by value and can be overwritten with the weight afterwards. dev is added
    // to, never reset, so the caller sets its starting value.
    step(y[i], eta[i], z[i], w, mu);
    if (wt) {
      dev += deviance(y[i], mu) * wt[i];
      eta[i] = w * wt[i];
    } else {
      dev += deviance(y[i], mu);
      eta[i] = w;
    }
  }
}

void GLMFamily::eval(TMatrix<double>& y, TMatrix<double>& w, double& dev, const TMatrix<double>& eta) {
  if (!link) DQK_ThrowException("link function is undefined");
  unsigned long n = y.nrow();
  if (n == 0) return;
  // When both matrices share storage, w holds linear predictors on entry and not prior weights, so
  // the loop must not multiply by them and each row counts with weight 1.
  const bool shared = w.ptr() == eta.ptr();
  if (eta.nrow() < n || w.nrow() < n) DQK_ThrowException("cannot evaluate %s(%s)", distName(), link->name());
  for (unsigned long i = 0; i < n; ++i) {
    // Both inputs are copied out first, since y(i) is about to be replaced and w(i) may be the
    // same element as eta's.
    double yi = y.get(i), e = eta.get(i), mu, z, ww;
    step(yi, e, z, ww, mu);
    y(i) = z;
    if (shared) {
      dev += deviance(yi, mu);
      w(i) = ww;
    } else {
      double prior = w.get(i);
      dev += deviance(yi, mu) * prior;
      w(i) = ww * prior;
    }
  }
}

void GLMFamily::initialize(long n, double* y, double, double*) {
  if (!y) DQK_ThrowException("internal error");
  validate();
  // Responses below kEps, negative ones included, are replaced by kStart before the link is
  // applied; a log link would otherwise start at minus infinity for y = 0.
  for (long i = 0; i < n; ++i) y[i] = link->eval(y[i] < kEps ? kStart : y[i]);
}

double GLMFamily::nullDeviance(long n, double* y, double mu, double* wt) {
  if (!y) DQK_ThrowException("Internal Error");
  double s = 0;
  // Passes y straight to deviance() with one common mean and does not touch the link. Binomial
  // responses must therefore already be proportions here; a null wt counts each row once.
  for (long i = 0; i < n; ++i) s += (wt ? wt[i] : 1.0) * deviance(y[i], mu);
  return s;
}

// ---- Gaussian ---------------------------------------------------------------------
static const char kGaussianMsg[] = "link function is incompatible with Gaussian Family";
GaussianFamily::GaussianFamily() { link = new IdentityLink; }
// If the check throws, link is still null from the base constructor, so the base destructor has
// nothing to free. The other families rely on this too.
GaussianFamily::GaussianFamily(const GLMLink& l) { link = checkedCopy<GaussianFamily>(l); }
GaussianFamily::GaussianFamily(GLMLink::Link code) { link = familyLink(code, {0}, kGaussianMsg); }
const char* GaussianFamily::distName() const { return "Gaussian"; }
GLMFamily::Distribution GaussianFamily::distType() const { return GAUSSIAN; }
double GaussianFamily::deviance(double y, double mu) { return (y - mu) * (y - mu); }
double GaussianFamily::variance(double) { return 1; }
// Leaves y as it is, because under the identity link the responses already are linear predictors.
void GaussianFamily::initialize(long, double* y, double, double*) {
  if (!y) DQK_ThrowException("internal error");
}
GLMFamily* GaussianFamily::clone() const {
  // Must come before *link is dereferenced; the constructor then clones the link, so the two
  // families never delete the same object.
  validate();
  return new GaussianFamily(*link);
}

// ---- binomial ---------------------------------------------------------------------
static const char kBinomialMsg[] = "link function is incompatible with Binomial Family";
BinomialFamily::BinomialFamily() { link = new LinkLogit; }
BinomialFamily::BinomialFamily(const GLMLink& l) { link = checkedCopy<BinomialFamily>(l); }
BinomialFamily::BinomialFamily(GLMLink::Link code) { link = familyLink(code, {1, 3, 4}, kBinomialMsg); }
const char* BinomialFamily::distName() const { return "Binomial"; }
GLMFamily::Distribution BinomialFamily::distType() const { return BINOMIAL; }
double BinomialFamily::deviance(double y, double mu) {
  // The two ends are handled apart because one term of the general formula would take 0 * log(0).
  // Even the worst misfit, y = 0 with mu = 1, stays finite at about 708.4 through the clamp in
  // clog().
  if (y < kEps) return -2 * clog(1 - mu);
  if (y > kBinomialHigh) return -2 * clog(mu);
  return 2 * (y * clog(y / mu) + (1 - y) * clog((1 - y) / (1 - mu)));
}
double BinomialFamily::variance(double mu) { return mu * (1 - mu); }

// The prior weights are the trial counts; the responses become proportions.
void BinomialFamily::eval(long n, double* y, double* eta, double* z, double& dev, double* wt) {
  checkStep(n, y, eta);
  for (long i = 0; i < n; ++i) {
    if (wt) {
      if (wt[i] < kEps) DQK_ThrowException("invalid Binomial parameter n = %f", wt[i]);
      if (y[i] > wt[i])
        DQK_ThrowException("binomial parameter n = %f cannot be less than the observed successes = %f", wt[i],
                           y[i]);
      // Changes the caller's array, 3 successes in 4 trials becoming 0.75, so y must hold counts
      // on entry whenever wt is given, and proportions when it is null. The checks above run row
      // by row: a throw leaves earlier rows already converted.
      y[i] /= wt[i];
    }
    double mu, w;
    step(y[i], eta[i], z[i], w, mu);
    if (wt) {
      dev += deviance(y[i], mu) * wt[i];
      eta[i] = w * wt[i];
    } else {
      dev += deviance(y[i], mu);
      eta[i] = w;
    }
  }
}

void BinomialFamily::initialize(long n, double* y, double, double* wt) {
  if (!y) DQK_ThrowException("internal error");
  validate();
  if (wt) {
    for (long i = 0; i < n; ++i) {
      if (wt[i] < kEps) DQK_ThrowException("invalid Binomial parameter n = %f", wt[i]);
      if (y[i] > wt[i]) DQK_ThrowException("binomial n=%f > number of successes %f", wt[i], y[i]);
      // The added half success and extra trial keep the start inside (0, 1), where the link is
      // finite: with 4 trials, 0 successes give 0.1 and 4 give 0.9.
      y[i] = link->eval((y[i] + 0.5) / (wt[i] + 1));
    }
    return;
  }
  // Without trial counts only two starting values occur, so the link is evaluated just twice.
  const double lo = link->eval(0.25), hi = link->eval(0.75);
  for (long i = 0; i < n; ++i) y[i] = y[i] < 0.5 ? lo : hi;
}
GLMFamily* BinomialFamily::clone() const {
  validate();
  return new BinomialFamily(*link);
}

// ---- Poisson ----------------------------------------------------------------------
static const char kPoissonMsg[] = "link function is incompatible with Poisson Family";
PoissonFamily::PoissonFamily() { link = new LinkLog; }
PoissonFamily::PoissonFamily(const GLMLink& l) { link = checkedCopy<PoissonFamily>(l); }
PoissonFamily::PoissonFamily(GLMLink::Link code) { link = familyLink(code, {0, 2, 6}, kPoissonMsg); }
const char* PoissonFamily::distName() const { return "Poisson"; }
GLMFamily::Distribution PoissonFamily::distType() const { return POISSON; }
double PoissonFamily::deviance(double y, double mu) {
  // The limit of the formula below as y goes to 0. The variance is the inherited one, equal to mu.
  if (y < kEps) return 2 * mu;
  return 2 * (y * clog(y / mu) - (y - mu));
}
GLMFamily* PoissonFamily::clone() const {
  validate();
  return new PoissonFamily(*link);
}

// ---- gamma ------------------------------------------------------------------------
static const char kGammaMsg[] = "link function is incompatible with Gamma Family";
FamilyGamma::FamilyGamma() { link = new IdentityLink; }
FamilyGamma::FamilyGamma(const GLMLink& l) { link = checkedCopy<FamilyGamma>(l); }
FamilyGamma::FamilyGamma(GLMLink::Link code) { link = familyLink(code, {0, 2, 5}, kGammaMsg); }
const char* FamilyGamma::distName() const { return "GAMMA"; }
GLMFamily::Distribution FamilyGamma::distType() const { return GAMMA; }
double FamilyGamma::deviance(double y, double mu) { return gammaDeviance(y, mu); }
double FamilyGamma::variance(double mu) { return mu * mu; }
GLMFamily* FamilyGamma::clone() const {
  validate();
  return new FamilyGamma(*link);
}

// ---- inverse Gaussian -------------------------------------------------------------
static const char kInvGaussianMsg[] = "link function is incompatible with Inverse Gaussian Family";
FamilyInvGaussian::FamilyInvGaussian() { link = new LinkMu2Inv; }
FamilyInvGaussian::FamilyInvGaussian(const GLMLink& l) { link = checkedCopy<FamilyInvGaussian>(l); }
FamilyInvGaussian::FamilyInvGaussian(GLMLink::Link code) { link = familyLink(code, {7}, kInvGaussianMsg); }
const char* FamilyInvGaussian::distName() const { return "INVGAUSSIAN"; }
GLMFamily::Distribution FamilyInvGaussian::distType() const { return INVGAUSSIAN; }
double FamilyInvGaussian::deviance(double y, double mu) { return invGaussianDeviance(y, mu); }
double FamilyInvGaussian::variance(double mu) { return mu * mu * mu; }
GLMFamily* FamilyInvGaussian::clone() const {
  validate();
  return new FamilyInvGaussian(*link);
}

// ---- quasi-likelihood -------------------------------------------------------------
static const char kQuasiMsg[] = "Unreconigzed link type in Quasi family initialize";
// With no inner family valid() is false, so initialize() and clone() throw; eval() needs only the
// link and the variance object and still runs.
FamilyQuasi::FamilyQuasi() : varianceFunction(new VarConstant), innerFamily(nullptr) {
  link = new IdentityLink;
}
FamilyQuasi::FamilyQuasi(const GLMLink&) : varianceFunction(nullptr), innerFamily(nullptr) {
  DQK_ThrowException("%s", kQuasiMsg);
}
FamilyQuasi::FamilyQuasi(GLMLink::Link code, GLMQuasiVariance::VARIANCES var)
    : varianceFunction(nullptr), innerFamily(nullptr) {
  // The parts stay in unique_ptrs until all are built, since this class's destructor does not run
  // when its constructor throws. An unknown variance code is rejected here, before the link is
  // looked at.
  std::unique_ptr<GLMQuasiVariance> v(var_mu3_new((unsigned)var));
  std::unique_ptr<GLMLink> l;
  std::unique_ptr<GLMFamily> inner;
  switch (code) {
    case GLMLink::IDENTITY: l.reset(newGLMLink(code)); inner.reset(new GaussianFamily(code)); break;
    case GLMLink::LOGIT:
    case GLMLink::PROBIT:
    case GLMLink::CLOGLOG: l.reset(newGLMLink(code)); inner.reset(new BinomialFamily(code)); break;
    case GLMLink::LOG:
    // The inner family builds a second link of the same code. initialize() uses that one and
    // step() uses the outer one, so both must keep the same code, and each is freed by its own
    // family.
    case GLMLink::INVERSE: l.reset(newGLMLink(code)); inner.reset(new FamilyGamma(code)); break;
    case GLMLink::MU2INV: l.reset(newGLMLink(code)); inner.reset(new FamilyInvGaussian(code)); break;
    default: DQK_ThrowException("%s", kQuasiMsg);
  }
  varianceFunction = v.release();
  link = l.release();
  innerFamily = inner.release();
}
FamilyQuasi::~FamilyQuasi() {
  // The link is left to the base destructor, which runs after this one.
  delete varianceFunction;
  delete innerFamily;
}
const char* FamilyQuasi::distName() const { return "QUASI"; }
GLMFamily::Distribution FamilyQuasi::distType() const { return QUASI; }
double FamilyQuasi::deviance(double y, double mu) {
  if (!varianceFunction) DQK_ThrowException("Invalid Family");
  return varianceFunction->deviance(y, mu);
}
double FamilyQuasi::variance(double mu) {
  if (!varianceFunction) DQK_ThrowException("Invalid Family");
  return varianceFunction->variance(mu);
}
void FamilyQuasi::initialize(long n, double* y, double x, double* wt) {
  if (!y) DQK_ThrowException("internal error");
  // Uses the overridden valid(), which guarantees that innerFamily can be dereferenced on the next
  // line.
  validate();
  innerFamily->initialize(n, y, x, wt);
}
bool FamilyQuasi::valid() const { return link && varianceFunction && innerFamily; }
GLMFamily* FamilyQuasi::clone() const {
  if (!innerFamily || !innerFamily->valid() || !valid()) DQK_ThrowException("Invalid Family");
  // Rebuilds everything from the two codes, so the clone shares no objects with this family.
  return new FamilyQuasi(innerFamily->link->type(), varianceFunction->varType());
}

// ---- factory ----------------------------------------------------------------------
GLMFamily* DQK_NewFamily(unsigned family, int link, int variance) {
  try {
    GLMLink::Link l = (GLMLink::Link)link;
    switch (family) {
      case 1: return new BinomialFamily(l);
      case 2: return new PoissonFamily(l);
      case 3: return new FamilyGamma(l);
      case 4: return new FamilyInvGaussian(l);
      case 5: return new FamilyQuasi(l, (GLMQuasiVariance::VARIANCES)variance);
      // Code 0 and every code above 5 end up here, so an unknown family is not an error in itself;
      // the link code still has to be one the Gaussian family accepts.
      default: return new GaussianFamily(l);
    }
  } catch (...) {
    // Replaces whatever was thrown, so the specific message about the link or variance code does
    // not reach the caller.
    throw DQKFatalException();
  }
}
