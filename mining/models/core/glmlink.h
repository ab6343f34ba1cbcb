/*
 * glmlink.h — the link functions of generalised linear models: eta = g(mu),
 * its inverse and the derivative dmu/deta, guarded against overflow.
 */
#ifndef VOREL_MINING_GLMLINK_H
#define VOREL_MINING_GLMLINK_H

#include "tmatrix.h"

class GLMLink {
public:
  enum Link {
    IDENTITY = 0,
    LOGIT = 1,
    LOG = 2,
    PROBIT = 3,
    CLOGLOG = 4,
    INVERSE = 5,
    SQRT = 6,
    MU2INV = 7
  };
  virtual ~GLMLink() {}
  // mu = g^-1(eta) and dmu = dmu/deta.
  virtual void compute(double eta, double& mu, double& dmu) = 0;
  virtual double eval(double mu) const = 0;
  virtual TMatrix<double> eval(const TMatrix<double>& m) const;
  virtual double evalInv(double eta) const = 0;
  virtual TMatrix<double> evalInv(const TMatrix<double>& m) const;
  virtual GLMLink* clone() const = 0;
  virtual const char* name() const = 0;
  virtual Link type() const = 0;
};

#define VOREL_GLM_LINK(Class)                                 \
  class Class : public GLMLink {                              \
  public:                                                     \
    using GLMLink::eval;                                      \
    using GLMLink::evalInv;                                   \
    void compute(double eta, double& mu, double& dmu) override; \
    double eval(double mu) const override;                    \
    double evalInv(double eta) const override;                \
    GLMLink* clone() const override { return new Class; }     \
    const char* name() const override;                        \
    Link type() const override;                               \
  };
VOREL_GLM_LINK(IdentityLink)
VOREL_GLM_LINK(LinkLogit)
VOREL_GLM_LINK(LinkLog)
VOREL_GLM_LINK(LinkProbit)
VOREL_GLM_LINK(LinkCloglog)
VOREL_GLM_LINK(LinkInverse)
VOREL_GLM_LINK(LinkSqrt)
VOREL_GLM_LINK(LinkMu2Inv)
#undef VOREL_GLM_LINK

// A new link object of the given code (the caller owns it), or null for an
// unknown code.
GLMLink* newGLMLink(int code);

#endif
