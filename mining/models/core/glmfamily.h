/*
 * glmfamily.h — the error distributions of generalised linear models:
 * variance functions, unit deviances, start values and one step of
 * iteratively reweighted least squares, each family owning its link.
 */
#ifndef VOREL_MINING_GLMFAMILY_H
#define VOREL_MINING_GLMFAMILY_H

#include "glmlink.h"
#include "tmatrix.h"

// Variance functions of the quasi-likelihood family.
class GLMQuasiVariance {
public:
  enum VARIANCES { CONSTANT = 1, MU0 = 2, MU1 = 3, MU2 = 4, MU3 = 5 };
  virtual double deviance(double y, double mu) = 0;
  virtual double variance(double mu) = 0;
  virtual VARIANCES varType() = 0;
  virtual ~GLMQuasiVariance() {}
};

#define VOREL_QUASI_VARIANCE(Class)                   \
  class Class : public GLMQuasiVariance {             \
  public:                                             \
    double deviance(double y, double mu) override;    \
    double variance(double mu) override;              \
    VARIANCES varType() override;                     \
  };
VOREL_QUASI_VARIANCE(VarConstant)
VOREL_QUASI_VARIANCE(VarMu0)
VOREL_QUASI_VARIANCE(VarMu1)
VOREL_QUASI_VARIANCE(VarMu2)
VOREL_QUASI_VARIANCE(VarMu3)
#undef VOREL_QUASI_VARIANCE

// A new variance object of code 1 to 5 (the caller owns it).
GLMQuasiVariance* var_mu3_new(unsigned code);

class GLMFamily {
public:
  enum Distribution { GAUSSIAN = 0, BINOMIAL = 1, POISSON = 2, GAMMA = 3, INVGAUSSIAN = 4, QUASI = 5 };
  GLMFamily() : link(nullptr) {}
  GLMFamily(const GLMFamily&) = delete;
  GLMFamily& operator=(const GLMFamily&) = delete;
  virtual ~GLMFamily();
  // One IRLS step over n rows: z gets the working response, eta the
  // working weight (times the prior weight); dev accumulates the deviance.
  virtual void eval(long n, double* y, double* eta, double* z, double& dev, double* wt);
  // One IRLS step on matrices: y becomes the working response, w the
  // working weight (times the prior weight w held unless w shares eta's
  // elements); dev accumulates the deviance.
  virtual void eval(TMatrix<double>& y, TMatrix<double>& w, double& dev, const TMatrix<double>& eta);
  virtual const char* distName() const = 0;
  virtual Distribution distType() const = 0;
  virtual double deviance(double y, double mu) = 0;
  virtual double variance(double mu);
  // Overwrites y with the starting linear predictor; x is unused.
  virtual void initialize(long n, double* y, double x, double* wt);
  virtual bool valid() const;
  virtual GLMFamily* clone() const = 0;

  double nullDeviance(long n, double* y, double mu, double* wt);
  void validate() const;

  GLMLink* link;

protected:
  void checkStep(long n, const double* y, const double* eta) const;
  // The working response and weight of one row, guarded against a zero
  // derivative and a zero variance.
  void step(double y, double eta, double& z, double& w, double& mu);
};

class GaussianFamily : public GLMFamily {
public:
  GaussianFamily();
  explicit GaussianFamily(const GLMLink& l);
  explicit GaussianFamily(GLMLink::Link code);
  const char* distName() const override;
  Distribution distType() const override;
  double deviance(double y, double mu) override;
  double variance(double mu) override;
  void initialize(long n, double* y, double x, double* wt) override;
  GLMFamily* clone() const override;
};

class BinomialFamily : public GLMFamily {
public:
  BinomialFamily();
  explicit BinomialFamily(const GLMLink& l);
  explicit BinomialFamily(GLMLink::Link code);
  using GLMFamily::eval;
  void eval(long n, double* y, double* eta, double* z, double& dev, double* wt) override;
  const char* distName() const override;
  Distribution distType() const override;
  double deviance(double y, double mu) override;
  double variance(double mu) override;
  void initialize(long n, double* y, double x, double* wt) override;
  GLMFamily* clone() const override;
};

class PoissonFamily : public GLMFamily {
public:
  PoissonFamily();
  explicit PoissonFamily(const GLMLink& l);
  explicit PoissonFamily(GLMLink::Link code);
  const char* distName() const override;
  Distribution distType() const override;
  double deviance(double y, double mu) override;
  GLMFamily* clone() const override;
};

class FamilyGamma : public GLMFamily {
public:
  FamilyGamma();
  explicit FamilyGamma(const GLMLink& l);
  explicit FamilyGamma(GLMLink::Link code);
  const char* distName() const override;
  Distribution distType() const override;
  double deviance(double y, double mu) override;
  double variance(double mu) override;
  GLMFamily* clone() const override;
};

class FamilyInvGaussian : public GLMFamily {
public:
  // The default link is the inverse square, the only one accepted.
  FamilyInvGaussian();
  explicit FamilyInvGaussian(const GLMLink& l);
  explicit FamilyInvGaussian(GLMLink::Link code);
  const char* distName() const override;
  Distribution distType() const override;
  double deviance(double y, double mu) override;
  double variance(double mu) override;
  GLMFamily* clone() const override;
};

class FamilyQuasi : public GLMFamily {
public:
  // Identity link, constant variance, no inner family (not valid).
  FamilyQuasi();
  explicit FamilyQuasi(const GLMLink& l);
  FamilyQuasi(GLMLink::Link code, GLMQuasiVariance::VARIANCES var);
  ~FamilyQuasi() override;
  const char* distName() const override;
  Distribution distType() const override;
  double deviance(double y, double mu) override;
  double variance(double mu) override;
  void initialize(long n, double* y, double x, double* wt) override;
  bool valid() const override;
  GLMFamily* clone() const override;

  GLMQuasiVariance* varianceFunction;
  GLMFamily* innerFamily;
};

// The family of code `family` with link code `link` (the variance code
// serves the quasi family only); any construction failure is reported as
// the fatal "Internal Error".
extern "C" __attribute__((visibility("default"))) GLMFamily* DQK_NewFamily(unsigned family, int link,
                                                                           int variance);

#endif
