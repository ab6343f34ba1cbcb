/*
 * glmx_entry.cpp — the entry points S code calls through .C: the adaptive
 * fit (glmxFitModel) and the distribution functions (glmxDistStats).
 *
 * .C passes every S integer as a 64-bit word, so all integer arguments are
 * read as long, the selection method and the BIC switch included.  The
 * link, family and models are owned by unique_ptr so that every path frees
 * them: a glmxError becomes an engine error after the cleanup, and the
 * engine's own unwind (an error raised by a warning when warnings are
 * errors, an interrupt) passes through unchanged.
 */
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

#include "glmx/core/glmx.h"
#include "core/evaluator/errors.h"

namespace {
const char kInternal[] =
    "an error that should not occur has been caught in the C++ code.  Notify technical support "
    "and provide problem example";
}

glmxFamily *glmxMakeFamily(long code, glmxLink *link, long ncolY, long n, long maxCoef,
                           double *grad, double *info, double *Y) {
  glmxLink &l = *link;
  switch (code) {
    case 0:
      if (ncolY > 1) throw glmxError("censoring not available for binomial distribution models");
      return new binomialFamily(l, n, maxCoef, grad, info);
    case 1: return new GlmxPoissonFamily(l, n, maxCoef, grad, info);
    case 2: return new gaussianFamily(l, ncolY, n, maxCoef, grad, info);
    case 3: return new logGaussianFamily(l, ncolY, n, maxCoef, grad, info, n * ncolY, Y);
    case 19:
      if (ncolY > 1) throw glmxError("censoring not available for regression models");
      return new regressFamily(l, ncolY, n, maxCoef, grad, info);
    default: break;
  }
  glmxFamily *f = glmxMakeFamily2(code, link, ncolY, n, maxCoef, grad, info, Y);
  if (f == nullptr)
    throw glmxError("the character string specified in argument family is not valid or has not "
                    "yet been implemented");
  return f;
}

glmxFamily *glmxMakeDistFamily(long code) {
  switch (code) {
    case 0: return new binomialFamily();
    case 1: return new GlmxPoissonFamily();
    case 2: return new gaussianFamily();
    case 3: return new logGaussianFamily();
    case 19: return new regressFamily();
    default: break;
  }
  glmxFamily *f = glmxMakeDistFamily2(code);
  if (f == nullptr)
    throw glmxError("the character string specified in argument family is not valid or has not "
                    "yet been implemented");
  return f;
}

void glmxFitModel(long *n, long *ncolY, double *Y, long *ncoef, long *maxDim, long *d,
                  double *covariates, double *weights, double *offset, long *familyCode,
                  long *linkCode, double *coef, double *logLik, double *grad, double *info,
                  long *status, long *termSize, long *nTerms, long *termKind, long *descCapacity,
                  long *termDesc, long *knotCapacity, double *knots, double *aicPenalty,
                  long *knotListLen, double *knotLists, long *method, double *fValues,
                  double *minSpan, long *control, double *trace, double *caseStats,
                  long *useBic, double *nPrimeOut, long *obsStatus) {
  std::unique_ptr<glmxLink> link;
  std::unique_ptr<glmxFamily> family;
  std::unique_ptr<glmxModel> model;
  const char *failure = nullptr;
  try {
    glmxRealMatrix cases(caseStats, *n, 6);
    if (*familyCode == 19) *linkCode = 3;
    if (*n < 1 || *ncolY < 1 || *ncolY > 2 || *maxDim < 1 || *d < 0 || *nTerms < 0)
      throw glmxError("the counts given to the fit are not valid");
    link.reset(glmxMakeLink(*linkCode));
    bool regression = *familyCode == 19;
    long c = *maxDim;
    family.reset(glmxMakeFamily(*familyCode, link.get(), *ncolY, *n, regression ? c + 1 : c,
                                grad, info, Y));
    long nExtra = regression ? 1 : family->nPar - 1;
    if (regression) c = *maxDim + 1;
    glmxBoolean bic = *useBic != 0 ? glmxTrue : glmxFalse;
    auto build = [&](double *tr) {
      return std::make_unique<glmxModel>(
          family.get(), *n, *ncolY, Y, *ncoef, c, *d, covariates, weights, offset, coef, logLik,
          grad, info, termSize, *nTerms, termKind, termDesc, knots, *aicPenalty, knotListLen,
          knotLists, nExtra, control, tr, bic, obsStatus, *descCapacity, *knotCapacity);
    };
    model = build(trace);
    if (regression) model->maxDim = *maxDim;
    model->fEnter = fValues[0];
    model->fRemove = fValues[1];
    model->minSpan = *minSpan;
    if (coef[0] == 0) model->getInitialEta();
    model->getModelVector();
    model->fitGlmModel();
    long m = *method;
    double s, u;
    switch (m) {
      case 1:
        while (model->dim < model->maxDim) {
          s = model->doStepUp();
          if (!(s > fValues[0])) break;
        }
        break;
      case 2:
        do s = model->doStepDown();
        while (s < fValues[1]);
        break;
      case 3:
        while (model->dim < model->maxDim) {
          s = model->doStepUp();
          if (!(s > fValues[0])) break;
        }
        do s = model->doStepDown();
        while (s < fValues[1] && model->dim > 1);
        break;
      case 4:
        do {
          u = model->dim < model->maxDim ? model->doStepUp() : 0;
          s = model->doStepDown();
        } while (u > fValues[0] || s < fValues[1]);
        break;
      case 5:
        model->fEnter = 0;
        if (model->dim < model->maxDim) model->doStepUp();
        break;
      case 6:
        model->fRemove = 1e22;
        model->doStepDown();
        break;
      default: m = 0; break;
    }
    model->saveModel(ncoef, coef, logLik, grad, info, status, termSize, *descCapacity, termDesc,
                     *knotCapacity, knots, obsStatus);
    if (*status > 7)
      glmxWarning("for returned fitted model with %ld coefficients, optimization algorithm "
                  "indicates convergence problems.  Status is %ld,",
                  *ncoef, *status);
    if (m != 0) {
      model.reset();
      double scratch[15];
      model = build(scratch);
      model->trace.reshape(1, 15);
      model->trace.capacity = 15;
      model->getModelVector();
      model->fitGlmModel();
    }
    *nPrimeOut = family->nPrime + family->nPrimeDrop;
    model->caseStat(cases);
    if (regression) {
      auto *rf = dynamic_cast<regressFamily *>(family.get());
      double sigma = std::sqrt(rf->variance);
      coef[*ncoef] = sigma;
      for (long i = 0; i < *ncoef * *ncoef; i++) info[i] /= sigma;
      *ncoef += 1;
    }
  } catch (glmxError &e) {
    failure = e.message;
  } catch (s_unwind &) {
    throw;  // the engine's own unwind: the owners above free everything
  } catch (...) {
    failure = kInternal;
  }
  model.reset();
  family.reset();
  link.reset();
  if (failure != nullptr) glmxRaise(failure);
}

void glmxDistStats(long *familyCode, long *function, long *m, double *x, double *a, double *b,
                   double *c) {
  std::unique_ptr<glmxFamily> family;
  const char *failure = nullptr;
  try {
    if (*familyCode > 19 || *familyCode == 18 || *familyCode < 0)
      throw glmxError("the character string specified in argument family is not valid or has "
                      "not yet been implemented");
    family.reset(glmxMakeDistFamily(*familyCode));
    long fn = *function;
    if (fn < 0 || fn > 3) throw glmxError("requested distribution function is not available");
    for (long i = 0; i < *m; i++) {
      switch (fn) {
        case 0: x[i] = family->survProb(x[i], *a, *b, c); break;
        case 1: x[i] = family->density(x[i], *a, *b, c); break;
        case 2: x[i] = family->hazard(x[i], *a, *b, c); break;
        default: x[i] = family->quantile(x[i], *a, *b, c); break;
      }
    }
  } catch (glmxError &e) {
    failure = e.message;
  } catch (s_unwind &) {
    throw;  // the engine's own unwind: the owners above free everything
  } catch (...) {
    failure = kInternal;
  }
  family.reset();
  if (failure != nullptr) glmxRaise(failure);
}
