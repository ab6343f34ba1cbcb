// GLM families: construction rules, variances and deviances against
// statsmodels' families, start values and IRLS steps against NumPy.
#include "glmfamily.h"

#include "../dqk_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Families are followed from construction through pointwise variance and deviance to start values
// and one full IRLS step. Expected numbers come from reference tables or from formulas written out
// in the tests. The calls work in place: initialize overwrites the responses with start values on
// the link scale, and the array form of eval leaves the working weights in eta and the working
// response in z. The matrix form returns the working response in the response matrix and the
// weights in the weight matrix, so inputs needed later are copied first.
typedef std::unique_ptr<GLMFamily> Fam;

TEST(GLMFamily, Factory) {
  struct Case {
    unsigned family;
    int link, variance;
    const char* name;
    int type, linkType;
  } cases[] = {
      {9, 0, 0, "Gaussian", 0, 0}, {1, 4, 0, "Binomial", 1, 4}, {2, 6, 0, "Poisson", 2, 6},
      {3, 5, 0, "GAMMA", 3, 5},    {4, 7, 0, "INVGAUSSIAN", 4, 7}, {5, 7, 5, "QUASI", 5, 7},
  };
  for (const Case& c : cases) {
    // Family code 9 yields the Gaussian, whose type is 0; the other five codes equal the type they
    // produce.
    Fam f(DQK_NewFamily(c.family, c.link, c.variance));
    EXPECT_STREQ(f->distName(), c.name);
    EXPECT_EQ(f->distType(), c.type);
    EXPECT_EQ(f->link->type(), c.linkType);
    EXPECT_TRUE(f->valid());
    // The copy must carry the link as well as the family, and it is owned and freed separately
    // from f.
    Fam k(f->clone());
    EXPECT_EQ(k->distType(), c.type);
    EXPECT_EQ(k->link->type(), c.linkType);
  }
  // Every construction failure surfaces as the fatal exception.
  for (auto args : {std::vector<int>{0, 1, 0}, {1, 2, 0}, {5, 6, 1}, {5, 0, 9}, {4, 0, 0}}) {
    try {
      // The delete matters only if construction wrongly succeeds: the object is then freed before
      // the failure is recorded.
      delete DQK_NewFamily(args[0], args[1], args[2]);
      ADD_FAILURE() << "no exception";
    } catch (const DQKFatalException& e) {
      // The factory gives this one text for all five bad combinations, whereas the constructors
      // called directly name the incompatible link.
      EXPECT_STREQ(e.error, "Internal Error");
    }
  }
}

TEST(GLMFamily, Refusals) {
  EXPECT_DQK(BinomialFamily(GLMLink::LOG), "link function is incompatible with Binomial Family");
  EXPECT_DQK(GaussianFamily(GLMLink::LOGIT), "link function is incompatible with Gaussian Family");
  EXPECT_DQK(PoissonFamily(GLMLink::PROBIT), "link function is incompatible with Poisson Family");
  EXPECT_DQK(FamilyGamma(GLMLink::SQRT), "link function is incompatible with Gamma Family");
  EXPECT_DQK(FamilyInvGaussian(GLMLink::IDENTITY), "link function is incompatible with Inverse Gaussian Family");
  // The link rule also holds when the link is passed as an object instead of a code.
  EXPECT_DQK(FamilyInvGaussian{IdentityLink{}}, "link function is incompatible with Inverse Gaussian Family");
  EXPECT_DQK(FamilyQuasi(GLMLink::SQRT, GLMQuasiVariance::CONSTANT),
             "Unreconigzed link type in Quasi family initialize");
  EXPECT_DQK(FamilyQuasi{LinkLog{}}, "Unreconigzed link type in Quasi family initialize");
  EXPECT_DQK(delete var_mu3_new(0), "Undefined variance code");
  // The link and variance together select the inner family: MU2INV with MU3 is the inverse
  // Gaussian.
  FamilyQuasi q(GLMLink::MU2INV, GLMQuasiVariance::MU3);
  EXPECT_EQ(q.innerFamily->distType(), GLMFamily::INVGAUSSIAN);
  // Default construction succeeds but leaves the family unusable, so validate, clone and
  // initialize each refuse it.
  FamilyQuasi bare;
  EXPECT_FALSE(bare.valid());
  EXPECT_DQK(bare.validate(), "Invalid Family");
  EXPECT_DQK(delete bare.clone(), "Invalid Family");
  double y[1] = {1};
  EXPECT_DQK(bare.initialize(1, y, 0, nullptr), "Invalid Family");
}

// The default inverse Gaussian family takes the only link it accepts, so
// that its copy can be built.
TEST(GLMFamily, DefaultInverseGaussianClones) {
  FamilyInvGaussian f;
  EXPECT_EQ(f.link->type(), GLMLink::MU2INV);
  Fam k(f.clone());
  EXPECT_EQ(k->link->type(), GLMLink::MU2INV);
}

// Variances and unit deviances against statsmodels' families.
TEST(GLMFamily, AgreesWithStatsmodels) {
  struct Case {
    GLMFamily* f;
    std::vector<double> y, mu, var, dev;
  } cases[] = {
      {new BinomialFamily, {0.0, 0.3, 1.0}, {0.25, 0.4, 0.8}, {0.1875, 0.24, 0.16}, {0.5753641449035617, 0.04320170828709308, 0.4462871026284196}},
      {new PoissonFamily, {0.0, 2.0, 5.0}, {0.5, 1.5, 4.0}, {0.5, 1.5, 4.0}, {1.0, 0.1507282898071234, 0.23143551314209757}},
      {new GaussianFamily, {0.0, 2.0, 5.0}, {0.5, 1.5, 4.0}, {1, 1, 1}, {0.25, 0.25, 1.0}},
      {new FamilyGamma, {2.0, 5.0}, {1.5, 4.0}, {2.25, 16.0}, {0.09130252176310494, 0.05371289737158047}},
      {new FamilyInvGaussian, {2.0, 5.0}, {1.5, 4.0}, {3.375, 64.0}, {0.05555555555555555, 0.0125}},
      // quasi families with the matching variance functions
      {new FamilyQuasi(GLMLink::LOGIT, GLMQuasiVariance::MU0), {0.0, 0.3, 1.0}, {0.25, 0.4, 0.8}, {0.1875, 0.24, 0.16}, {0.5753641449035617, 0.04320170828709308, 0.4462871026284196}},
      {new FamilyQuasi(GLMLink::LOG, GLMQuasiVariance::MU1), {0.0, 2.0, 5.0}, {0.5, 1.5, 4.0}, {0.5, 1.5, 4.0}, {1.0, 0.1507282898071234, 0.23143551314209757}},
      {new FamilyQuasi(GLMLink::IDENTITY, GLMQuasiVariance::CONSTANT), {0.0, 2.0, 5.0}, {0.5, 1.5, 4.0}, {1, 1, 1}, {0.25, 0.25, 1.0}},
      {new FamilyQuasi(GLMLink::LOG, GLMQuasiVariance::MU2), {2.0, 5.0}, {1.5, 4.0}, {2.25, 16.0}, {0.09130252176310494, 0.05371289737158047}},
      {new FamilyQuasi(GLMLink::MU2INV, GLMQuasiVariance::MU3), {2.0, 5.0}, {1.5, 4.0}, {3.375, 64.0}, {0.05555555555555555, 0.0125}},
  };
  for (Case& c : cases) {
    // Takes ownership of the family allocated in the table, so each entry can be used only once
    // and is freed at the end of its turn.
    Fam f(c.f);
    for (size_t i = 0; i < c.y.size(); ++i) {
      // For example, the binomial gives 0.25 * 0.75 = 0.1875, the gamma 1.5^2 = 2.25 and the
      // inverse Gaussian 1.5^3 = 3.375.
      EXPECT_NEAR(f->variance(c.mu[i]), c.var[i], 1e-15) << f->distName();
      EXPECT_NEAR(f->deviance(c.y[i], c.mu[i]), c.dev[i], 1e-14) << f->distName() << " " << i;
    }
    // The null deviance uses one mean, here mu[0], for all responses; null weights make it the
    // plain sum of the unit deviances.
    EXPECT_NEAR(f->nullDeviance((long)c.y.size(), c.y.data(), c.mu[0], nullptr),
                [&] { double s = 0; for (double y : c.y) s += f->deviance(y, c.mu[0]); return s; }(), 1e-14);
  }
}

TEST(GLMFamily, DevianceGuards) {
  BinomialFamily b;
  // At y = 0 the term y log(y / mu) must drop out, since 0 * log(0) is NaN in floating point; only
  // the failure term remains.
  EXPECT_DOUBLE_EQ(b.deviance(0, 0.3), -2 * std::log(0.7));
  EXPECT_DOUBLE_EQ(b.deviance(1, 0.3), -2 * std::log(0.3));
  PoissonFamily p;
  VarMu1 v;
  EXPECT_DOUBLE_EQ(p.deviance(0, 0.4), 0.8);
  EXPECT_DOUBLE_EQ(v.deviance(0, 0.4), 0.8);
  // The family treats so small a response as zero and returns exactly 2 mu. The variance function
  // keeps the logarithm, which shifts the result by about seven units in the last place, more than
  // the four EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(p.deviance(1e-17, 0.4), 0.8);
  EXPECT_DOUBLE_EQ(v.deviance(1e-17, 0.4), 2 * (1e-17 * std::log(1e-17 / 0.4) + 0.4 - 1e-17));
  VarMu0 m0;
  // With y = mu = 1 the failure term would contain 0 / 0, so a finite result shows that it is
  // guarded.
  EXPECT_TRUE(std::isfinite(m0.deviance(1, 1)));
  double y[1] = {1};
  EXPECT_DQK(p.nullDeviance(1, nullptr, 1, nullptr), "Internal Error");
  EXPECT_DQK(p.initialize(1, nullptr, 0, nullptr), "internal error");
  (void)y;
}

TEST(GLMFamily, StartValues) {
  LinkLogit logit;
  BinomialFamily b;
  std::vector<double> y = {0, 1, 0};
  b.initialize(3, y.data(), 0, nullptr);
  // Without counts the start is the link of (y + 0.5) / 2, which moves 0 and 1 inside the interval
  // where the logit is finite.
  EXPECT_DOUBLE_EQ(y[0], logit.eval(0.25));
  EXPECT_DOUBLE_EQ(y[1], logit.eval(0.75));
  EXPECT_DOUBLE_EQ(y[2], logit.eval(0.25));
  std::vector<double> s = {1, 3}, n = {2, 4};
  b.initialize(2, s.data(), 0, n.data());
  // With counts it is the link of (s + 0.5) / (n + 1); n = 1 gives the rule used without counts.
  EXPECT_DOUBLE_EQ(s[0], logit.eval(1.5 / 3));
  EXPECT_DOUBLE_EQ(s[1], logit.eval(3.5 / 5));
  std::vector<double> bad = {5}, one = {4};
  EXPECT_DQK(b.initialize(1, bad.data(), 0, one.data()), "binomial n=4.000000 > number of successes 5.000000");
  std::vector<double> zero = {0};
  // Five successes also exceed n = 0, yet the message is about n itself, so n is validated before
  // the comparison.
  EXPECT_DQK(b.initialize(1, bad.data(), 0, zero.data()), "invalid Binomial parameter n = 0.000000");
  PoissonFamily p;
  std::vector<double> c = {0, 2};
  p.initialize(2, c.data(), 0, nullptr);
  // A zero count is replaced by 0.167 because log(0) is infinite; the positive count 2 is used
  // unchanged.
  EXPECT_DOUBLE_EQ(c[0], std::log(0.167));
  EXPECT_DOUBLE_EQ(c[1], std::log(2.0));
  GaussianFamily g;
  std::vector<double> u = {3.5};
  g.initialize(1, u.data(), 0, nullptr);
  EXPECT_EQ(u[0], 3.5);
}

// One IRLS step, z = eta + (y - mu)/mu', w = mu'^2/V(mu) times the prior
// weight, and the weighted deviance, as computed in NumPy with
// statsmodels' family objects.
TEST(GLMFamily, IRLSStepAgreesWithNumPy) {
  struct Case {
    GLMFamily* f;
    std::vector<double> y, eta, wt, z, w;
    double dev;
  } cases[] = {
      {new BinomialFamily, {0, 1, 1, 0}, {-0.5, 0.3, 1.2, 2.0}, {},
       {-2.106530659712633, 2.0408182206817176, 2.5011942119122024, -6.389056098930649},
       {0.2350037122015945, 0.24445831169074586, 0.17789444064680566, 0.10499358540350642}, 6.837285414059273},
      {new PoissonFamily, {0, 2, 5, 1}, {0.1, 0.5, 1.2, -0.3}, {1, 1, 2, 3},
       {-0.9, 0.7130613194252668, 1.7059710595610107, 0.049858807576003084},
       {1.1051709180756477, 1.6487212707001282, 6.6402338454730945, 2.2224546620451537}, 3.994508363509838},
      {new FamilyGamma(GLMLink::LOG), {1.5, 2, 5, 0.7}, {0.1, 0.5, 1.2, -0.3}, {},
       {0.45725612705393925, 0.7130613194252668, 1.7059710595610107, -0.35509883469679787}, {1, 1, 1, 1},
       0.3396288283598826},
  };
  for (Case& c : cases) {
    Fam f(c.f);
    const size_t n = c.y.size();
    // array form
    std::vector<double> y = c.y, eta = c.eta, z(n);
    double dev = 0;
    f->eval((long)n, y.data(), eta.data(), z.data(), dev, c.wt.empty() ? nullptr : c.wt.data());
    // matrix form
    TMatrix<double> my(n), mw(n), me(n);
    for (size_t i = 0; i < n; ++i) {
      my(i) = c.y[i];
      // The matrix form is given explicit ones where the array form gets a null pointer, so both
      // describe the same unweighted step.
      mw(i) = c.wt.empty() ? 1 : c.wt[i];
      me(i) = c.eta[i];
    }
    double mdev = 0;
    // For the first Poisson row, mu = mu' = exp(0.1), so z = 0.1 - 1 = -0.9 and w = 1.105; in the
    // third row the prior weight 2 doubles exp(1.2) to 6.640.
    f->eval(my, mw, mdev, me);
    for (size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(z[i], c.z[i], 1e-13 * (1 + std::fabs(c.z[i]))) << f->distName() << i;
      EXPECT_NEAR(eta[i], c.w[i], 1e-13 * c.w[i]) << f->distName() << i;
      EXPECT_NEAR(my(i), c.z[i], 1e-13 * (1 + std::fabs(c.z[i]))) << f->distName() << i;
      EXPECT_NEAR(mw(i), c.w[i], 1e-13 * c.w[i]) << f->distName() << i;
    }
    if (c.dev) {
      EXPECT_NEAR(dev, c.dev, 1e-13 * c.dev) << f->distName();
      EXPECT_NEAR(mdev, c.dev, 1e-13 * c.dev) << f->distName();
    }
  }
}

// Weights sharing eta's elements count as 1; the binomial's counts turn
// successes into proportions (in place).
TEST(GLMFamily, IRLSStepForms) {
  BinomialFamily b;
  std::vector<double> y = {0, 2, 0.5, 0}, n = {1, 2, 0.5, 1}, eta = {-0.5, 0.3, 1.2, 2.0}, z(4);
  double dev = 0;
  b.eval(4, y.data(), eta.data(), z.data(), dev, n.data());
  EXPECT_NEAR(dev, 7.682713435658295, 1e-13);
  // This is twice the weight 0.24445831 found for the same eta in the unweighted step, because n =
  // 2 acts as the prior weight.
  EXPECT_NEAR(eta[1], 0.4889166233814917, 1e-15);
  EXPECT_EQ(y[1], 1.0);
  std::vector<double> big = {3}, one = {2}, e1 = {0}, z1(1);
  EXPECT_DQK(b.eval(1, big.data(), e1.data(), z1.data(), dev, one.data()),
             "binomial parameter n = 2.000000 cannot be less than the observed successes = 3.000000");
  EXPECT_DQK(b.eval(0, big.data(), e1.data(), z1.data(), dev, nullptr), "cannot evaluate Binomial(logit)");

  PoissonFamily p;
  TMatrix<double> my(2), me(2);
  my(0) = 2;
  my(1) = 3;
  me(0) = 0.5;
  me(1) = 1.0;
  TMatrix<double> mw(me);  // shares eta's elements
  double mdev = 0;
  p.eval(my, mw, mdev, me);
  // Had the shared values been taken as prior weights, this would be 0.5 * exp(0.5).
  EXPECT_NEAR(mw(0), std::exp(0.5), 1e-15);
  // Writing the weights into mw separates it from me, so eta must come out unchanged.
  EXPECT_NEAR(me(0), 0.5, 0);
  EXPECT_NEAR(mdev, p.deviance(2, std::exp(0.5)) + p.deviance(3, std::exp(1.0)), 1e-14);
  TMatrix<double> shortEta(1);
  EXPECT_DQK(p.eval(my, mw, mdev, shortEta), "cannot evaluate Poisson(log)");
}

// A zero derivative gives the working response eta, a zero variance the
// weight d^2 2^52, in both forms.
TEST(GLMFamily, IRLSStepGuards) {
  const double eps = 2.220446049250313e-16;
  LinkLogit logit;
  double mu, d;
  // exp(-40) is about 4e-18, too small to change 1 in a double, so mu rounds to 1 and mu (1 - mu)
  // is exactly 0.
  logit.compute(40, mu, d);  // mu = 1, d below eps, variance 0
  BinomialFamily b;
  std::vector<double> y = {1}, eta = {40}, z(1);
  double dev = 0;
  b.eval(1, y.data(), eta.data(), z.data(), dev, nullptr);
  EXPECT_EQ(z[0], 40);
  // Dividing by the zero variance would not give a finite weight; the result is as if the variance
  // were 2^-52.
  EXPECT_EQ(eta[0], d * d * 4503599627370496.0);
  TMatrix<double> my(1), mw(1), me(1);
  my(0) = 1;
  mw(0) = 1;
  me(0) = 40;
  b.eval(my, mw, dev, me);
  EXPECT_EQ(my(0), 40);
  EXPECT_EQ(mw(0), d * d * 4503599627370496.0);
  EXPECT_LE(std::fabs(d), eps);
}
