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
#include <new>

#include "glmx/core/glmx.h"
#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/interface/arg_lengths.h"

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

namespace {
// Every vector of the fit must hold what the counts say before the family
// and the model are built over them: the family writes the gradient and
// the information, the model wraps the coefficients and the trace and
// reads a column of covariates per term.  A negative capacity (no limit)
// leaves its vector to the model's own checks.
void checkFitArguments(long *n, long *ncolY, double *Y, long *ncoef, long *maxDim, long *d,
                       double *covariates, double *weights, double *offset, long *familyCode,
                       long *linkCode, double *coef, double *logLik, double *grad, double *info,
                       long *status, long *termSize, long *nTerms, long *termKind,
                       long *descCapacity, long *termDesc, long *knotCapacity, double *knots,
                       double *aicPenalty, long *knotListLen, double *knotLists, long *method,
                       double *fValues, double *minSpan, long *control, double *trace,
                       double *caseStats, long *useBic, double *nPrimeOut, long *obsStatus) {
  const s_arg_check check("glmxFitModel");
  const double rows = static_cast<double>(check.size(n, "n"));
  const double cols = static_cast<double>(check.size(ncolY, "ncolY"));
  const double dim = static_cast<double>(check.size(maxDim, "maxDim"));
  check.size(d, "d");
  const double T = static_cast<double>(check.size(nTerms, "nTerms"));
  check(familyCode, 1, "familyCode");
  check(linkCode, 1, "linkCode");
  check(method, 1, "method");
  check(useBic, 1, "useBic");
  check(descCapacity, 1, "descCapacity");
  check(knotCapacity, 1, "knotCapacity");
  // The regression family keeps a row and a column more for sigma.
  const double c = *familyCode == 19 ? dim + 1 : dim;
  check(Y, rows * cols, "Y");
  check(ncoef, 1, "ncoef");
  check(covariates, rows * T, "covariates");
  check(weights, rows, "weights");
  check(offset, rows, "offset");
  check(coef, c, "coef");
  check(logLik, 1, "logLik");
  check(grad, c, "grad");
  check(info, c * c, "info");
  check(status, 1, "status");
  check(termSize, T, "termSize");
  check(termKind, T, "termKind");
  if (*descCapacity == S_INT_NA) check.size(descCapacity, "descCapacity");
  if (*knotCapacity == S_INT_NA) check.size(knotCapacity, "knotCapacity");
  check(termDesc, static_cast<double>(*descCapacity), "termDesc");
  check(knots, static_cast<double>(*knotCapacity), "knots");
  check(aicPenalty, 1, "aicPenalty");
  check(knotListLen, T, "knotListLen");
  double lists = 0;
  for (long i = 0; i < static_cast<long>(T); i++)
    if (knotListLen[i] > 0 && knotListLen[i] != S_INT_NA) lists += static_cast<double>(knotListLen[i]);
  check(knotLists, lists, "knotLists");
  check(fValues, 2, "fValues");
  check(minSpan, 1, "minSpan");
  check(control, 8, "control");
  check(trace, 2 * c * 15, "trace");
  check(caseStats, rows * 6, "caseStats");
  check(nPrimeOut, 1, "nPrime");
  check(obsStatus, rows, "obsStatus");
}

// The observations the fit cannot use: a missing exact response (a missing
// bound of a censored one is NaN, both missing say nothing), a covariate,
// offset or weight that is not a finite number, a negative weight.  Each
// reached the optimiser, which ended in a failed eigenvalue decomposition
// or fitted a negative weight.  Returns the message, or null.
const char *badObservation(long n, long ncolY, const double *Y, long nTerms,
                           const long *termKind, const double *covariates, const double *weights,
                           const double *offset) {
  static char text[160];
  for (long i = 0; i < n; i++) {
    bool missing = ncolY == 1 ? std::isnan(Y[i]) : std::isnan(Y[i]) && std::isnan(Y[i + n]);
    if (missing) {
      std::snprintf(text, sizeof text, "the response is missing for observation %ld", i + 1);
      return text;
    }
    for (long t = 0; t < nTerms; t++)
      if (termKind[t] != -2 && !std::isfinite(covariates[i + t * n])) {  // a product has no column
        std::snprintf(text, sizeof text,
                      "covariate %ld is not a finite number for observation %ld", t + 1, i + 1);
        return text;
      }
    if (!(weights[i] >= 0) || !std::isfinite(weights[i])) {
      std::snprintf(text, sizeof text,
                    "the weight of observation %ld is not a nonnegative finite number", i + 1);
      return text;
    }
    if (!std::isfinite(offset[i])) {
      std::snprintf(text, sizeof text, "the offset of observation %ld is not a finite number",
                    i + 1);
      return text;
    }
  }
  return nullptr;
}
}  // namespace

void glmxFitModel(long *n, long *ncolY, double *Y, long *ncoef, long *maxDim, long *d,
                  double *covariates, double *weights, double *offset, long *familyCode,
                  long *linkCode, double *coef, double *logLik, double *grad, double *info,
                  long *status, long *termSize, long *nTerms, long *termKind, long *descCapacity,
                  long *termDesc, long *knotCapacity, double *knots, double *aicPenalty,
                  long *knotListLen, double *knotLists, long *method, double *fValues,
                  double *minSpan, long *control, double *trace, double *caseStats,
                  long *useBic, double *nPrimeOut, long *obsStatus) {
  checkFitArguments(n, ncolY, Y, ncoef, maxDim, d, covariates, weights, offset, familyCode,
                    linkCode, coef, logLik, grad, info, status, termSize, nTerms, termKind,
                    descCapacity, termDesc, knotCapacity, knots, aicPenalty, knotListLen,
                    knotLists, method, fValues, minSpan, control, trace, caseStats, useBic,
                    nPrimeOut, obsStatus);
  std::unique_ptr<glmxLink> link;
  std::unique_ptr<glmxFamily> family;
  std::unique_ptr<glmxModel> model;
  const char *failure = nullptr;
  try {
    glmxRealMatrix cases(caseStats, *n, 6);
    if (*familyCode == 19) *linkCode = 3;
    if (*n < 1 || *ncolY < 1 || *ncolY > 2 || *maxDim < 1 || *d < 0 || *nTerms < 0)
      throw glmxError("the counts given to the fit are not valid");
    if (const char *bad = badObservation(*n, *ncolY, Y, *nTerms, termKind, covariates, weights, offset))
      throw glmxError(bad);
    link.reset(glmxMakeLink(*linkCode));
    bool regression = *familyCode == 19;
    long c = *maxDim;
    family.reset(glmxMakeFamily(*familyCode, link.get(), *ncolY, *n, regression ? c + 1 : c,
                                grad, info, Y));
    long nExtra = regression ? 1 : family->nPar - 1;
    if (regression) c = *maxDim + 1;
    glmxBoolean bic = *useBic != 0 ? glmxTrue : glmxFalse;
    // No limit given: the descriptors and knots S handed over are the limit.
    long descRoom = *descCapacity, knotRoom = *knotCapacity;
    if (descRoom < 0) descRoom = S_arg_length(termDesc);
    if (knotRoom < 0) knotRoom = S_arg_length(knots);
    auto build = [&](double *tr) {
      return std::make_unique<glmxModel>(
          family.get(), *n, *ncolY, Y, *ncoef, c, *d, covariates, weights, offset, coef, logLik,
          grad, info, termSize, *nTerms, termKind, termDesc, knots, *aicPenalty, knotListLen,
          knotLists, nExtra, control, tr, bic, obsStatus, descRoom, knotRoom);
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
    model->saveModel(ncoef, coef, logLik, grad, info, status, termSize, descRoom, termDesc,
                     knotRoom, knots, obsStatus);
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
  } catch (std::bad_alloc &) {
    // Storage the machine cannot give: the engine's memory error, after
    // the owners above have freed what was built.
    throw;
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
  const s_arg_check check("glmxDistStats");
  check(familyCode, 1, "family");
  check(function, 1, "function");
  const long count = check.size(m, "m");
  check(x, count, "x");
  check(a, 1, "a");
  check(b, 1, "b");
  check(c, 1, "c");
  const char *failure = nullptr;
  try {
    if (*familyCode > 19 || *familyCode == 18 || *familyCode < 0)
      throw glmxError("the character string specified in argument family is not valid or has "
                      "not yet been implemented");
    family.reset(glmxMakeDistFamily(*familyCode));
    long fn = *function;
    if (fn < 0 || fn > 3) throw glmxError("requested distribution function is not available");
    for (long i = 0; i < count; i++) {
      // A missing point or probability gives a missing result.
      if (std::isnan(x[i])) continue;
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
