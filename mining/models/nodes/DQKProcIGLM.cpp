/*
 * DQKProcIGLM.cpp — the incremental GLM node.
 */
#include "DQKProcIGLM.h"

#include "DQKPropertyInfo.h"
#include "dqkexception.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

DQK_FACTORY(DQKProcIGLM) { *out = new DQKProcIGLM(); }

namespace {
const double kTiny = 2.220446049250313e-14;  // 100 times the double epsilon
}

DQKProcIGLM::DQKProcIGLM() {}

DQKProcIGLM::~DQKProcIGLM() {}

void DQKProcIGLM::setProperty(DQKPropertyInfo* info) {
  auto text = [&]() {
    const char* s = info->getPropAsString();
    return String(s ? s : "");
  };
  if (info->isPropName("max.iterations")) {
    maxIterations = info->getPropAsINT32();
  } else if (info->isPropName("epsilon")) {
    epsilon = info->getPropAsDouble();
  } else if (info->isPropName("iglm.family")) {
    iglmFamily = text();
  } else if (info->isPropName("iglm.link")) {
    iglmLink = text();
  } else if (info->isPropName("iglm.var")) {
    iglmVar = text();
  } else if (info->isPropName("iglm.mean")) {
    iglmMean = text();
    if (!iglmMean.empty()) meanValue = info->getPropAsDouble();
  } else if (info->isPropName("model.krml")) {
    try {
      GLMModel spec(info->getPropAsString());
      if (!spec.valid(false)) DQK_ThrowException("Invalid model specification");
      spec.setFamily(iglmFamily, iglmLink, iglmVar);
      DQKProcILM::setModel(spec);
    } catch (const DQKException& e) {
      refuseSpecification(e.error ? e.error : "");
    } catch (...) {
      refuseSpecification("failed to set model specification");
    }
  } else {
    DQKProcILM::setProperty(info);
  }
}

void DQKProcIGLM::getProperty(DQKPropertyInfo* info) {
  if (info->isPropName("max.iterations"))
    info->setPropAsINT32(maxIterations);
  else if (info->isPropName("epsilon"))
    info->setPropAsDouble(epsilon);
  else if (info->isPropName("iterations"))
    info->setPropAsINT32(iterations);
  else if (info->isPropName("max.step"))
    info->setPropAsDouble(maxStep);
  else if (info->isPropName("del.deviance"))
    info->setPropAsDouble(delDeviance);
  else if (info->isPropName("data.pass.count"))
    info->setPropAsINT32(iterations + 1);
  else if (info->isPropName("iglm.family"))
    info->setPropAsString(iglmFamily.c_str());
  else if (info->isPropName("iglm.link"))
    info->setPropAsString(iglmLink.c_str());
  else if (info->isPropName("iglm.var"))
    info->setPropAsString(iglmVar.c_str());
  else if (info->isPropName("iglm.mean"))
    info->setPropAsString(iglmMean.c_str());
  else if (info->isPropName("fitted.model.pmml") && failed)
    info->setPropAsString("");  // a fit that failed has no document
  else
    DQKProcILM::getProperty(info);
}

// The document's extra items.  Family, Link and Var name what the fit used
// (the specification's own family when the node's texts were not set, and
// the family set with "model.krml" when a text was changed after it).
String* DQKProcIGLM::getModelExtraInfo() {
  char it[32];
  std::snprintf(it, sizeof it, "%ld", iterations);
  const char *family = iglmFamily.c_str(), *link = iglmLink.c_str(), *variance = iglmVar.c_str();
  if (fit.family && fit.family->link) {
    const int d = (int)fit.family->distType();
    const char* f = GLMModel::familyName(d);
    const char* l = GLMModel::linkName((int)fit.family->link->type());
    const char* v = nullptr;
    if (d == 5) {
      const FamilyQuasi* q = dynamic_cast<const FamilyQuasi*>(fit.family);
      if (q && q->varianceFunction) v = GLMModel::varianceName((int)q->varianceFunction->varType());
    } else if (d >= 0 && d < 5) {
      v = GLMModel::varianceName(d + 1);  // the family's natural variance
    }
    if (f && l && v) family = f, link = l, variance = v;
  }
  const char* pairs[10] = {"Family", family, "Link", link, "Mean", iglmMean.c_str(),
                           "Var",    variance, "Iterations", it};
  for (int i = 0; i < 10; ++i) extraInfo[i] = pairs[i];
  return extraInfo;
}

void DQKProcIGLM::init() {
  DQKProcILM::init();
  if (!hasError()) requireMultiPassInput(0);  // every fit makes two passes at least
  iterations = 0;
  nullDeviance = 0;
  deviance = 0;
  prevDeviance = DQKObj::getDoubleNaN();
  pearson.clear();
  failed = false;
  nullSumW = nullSumWY = 0;
  try {
    const long q = fit.coefficients.ncol() ? (long)fit.coefficients.ncol() : (long)fit.responses.size();
    if (q > 1 && fit.family && (int)fit.family->distType() != 0)
      DQK_ThrowException(
          "%d dependent variables specified, but only one dependent variable is allowed for the GLM model using the %s "
          "distribution",
          (int)q, fit.family->distName());
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
  } catch (...) {
    addError("internal Error");
  }
}

// The null deviance is that of the model of a constant mean, the prior-
// weighted mean of the first response (the fit of the intercept alone): the
// first pass sums the response, the second measures the deviance from the
// mean.  Every fit makes at least two passes.  A constant such as the
// default "iglm.mean" of 1 would give the deviance of a model nobody
// fitted (for a 0/1 response, one that says every row is 1).
void DQKProcIGLM::addNullDeviance() {
  const unsigned long n = responseMatrix.nrow();
  if (n == 0 || responseMatrix.ncol() == 0 || weightMatrix.nrow() < n) return;
  TMatrix<double> y(n, 1UL);
  for (unsigned long i = 0; i < n; ++i) y(i, 0) = responseMatrix(i, 0);
  if (iterations == 0) {
    for (unsigned long i = 0; i < n; ++i) {
      nullSumW += weightMatrix(i, 0);
      nullSumWY += weightMatrix(i, 0) * y(i, 0);
    }
  } else if (iterations == 1) {
    const double mean = nullSumW > 0 ? nullSumWY / nullSumW : meanValue;
    nullDeviance += fit.computeNullDev(y, weightMatrix, mean);
  }
}

long DQKProcIGLM::getDataChunk() {
  const long rows = DQKProcModel::getDataChunk();
  if (rows == 0) return 0;
  const bool weighted = !fit.weights.empty();
  if (!weighted) {  // the prior weights: ones
    weightMatrix = DoubleMatrix(rows, 1L);
    weightMatrix.set(1.0);
  }
  // The Gamma and inverse Gaussian deviances are infinite at a response of
  // 0 and undefined below it: such a response would steer the fit to
  // coefficients that solve nothing, so it is refused on the first pass.
  if (iterations == 0 && fit.family && responseMatrix.ncol() > 0) {
    const int type = (int)fit.family->distType();
    if (type == 3 || type == 4)
      for (unsigned long i = 0; i < responseMatrix.nrow(); ++i)
        if (!(responseMatrix(i, 0) > 0))
          DQK_ThrowException("the %s family needs a positive response, not %g", type == 3 ? "Gamma" : "inverse Gaussian",
                             responseMatrix(i, 0));
    // A binomial response is a proportion and a Poisson one a count: outside
    // that range the working response pulls the coefficients off to 1e10
    // and more, and the fit would still be reported.
    if (type == 1 || type == 2)
      for (unsigned long k = 0; k < responseMatrix.ncol(); ++k)
        for (unsigned long i = 0; i < responseMatrix.nrow(); ++i) {
          const double y = responseMatrix(i, k);
          if (type == 1 && !(y >= 0 && y <= 1))
            DQK_ThrowException("the binomial family needs a response between 0 and 1, not %g", y);
          if (type == 2 && !(y >= 0))
            DQK_ThrowException("the Poisson family needs a response of 0 or more, not %g", y);
        }
  }
  addNullDeviance();
  if (iterations == 0 && fit.coefficients.nrow() == 0) {
    TMatrix<double> eta = responseMatrix;
    eta(0) = eta(0);  // a block of its own
    fit.initialize(eta, meanValue);
    fit.getWorkResp(responseMatrix, weightMatrix, deviance, eta);
    addPearson(eta);
  } else {
    // eta = X b with the coefficients of the previous pass.
    TMatrix<double> eta = fit.linearPredictor(modelMatrix);
    if (weighted) {
      fit.getWorkResp(responseMatrix, weightMatrix, deviance, eta);
    } else {
      weightMatrix = eta;
      fit.getWorkResp(responseMatrix, weightMatrix, deviance, weightMatrix);
    }
    addPearson(eta);
  }
  return rows;
}

// With z the working response and W the working weights at eta, W (z - eta)^2
// is the row's prior weight times (y - mu)^2 / V(mu): its sum over a pass is
// Pearson's chi-square at that pass's linear predictor.
void DQKProcIGLM::addPearson(const TMatrix<double>& eta) {
  const unsigned long n = responseMatrix.nrow(), q = responseMatrix.ncol();
  if (pearson.size() < q) pearson.resize(q, 0.0);
  if (n == 0 || eta.nrow() < n || weightMatrix.nrow() < n || weightMatrix.ncol() == 0) return;
  for (unsigned long k = 0; k < q; ++k) {
    const unsigned long ek = std::min(k, eta.ncol() - 1), wk = std::min(k, weightMatrix.ncol() - 1);
    double s = 0;
    for (unsigned long i = 0; i < n; ++i) {
      const double r = responseMatrix(i, k) - eta(i, ek);
      s += weightMatrix(i, wk) * r * r;
    }
    pearson[k] += s;
  }
}

// The dispersion of a response: 1 for the binomial and Poisson families,
// otherwise Pearson's chi-square over the residual degrees of freedom (NaN
// without any).
double DQKProcIGLM::dispersion(unsigned long response, long dfError) const {
  const int type = fit.family ? (int)fit.family->distType() : 0;
  if (type == 1 || type == 2) return 1.0;
  if (dfError <= 0 || response >= pearson.size()) return DQKObj::getDoubleNaN();
  return pearson[response] / (double)dfError;
}

void DQKProcIGLM::execute() {
  long n = executeRequestRows();
  if (n < 0) return;
  DQKBufReader* r = getInputBufReader(0);
  try {
    processChunk();
    r->releaseRows(n);
    incrementRowsDone(n);
    if (r->getEOF() && r->getRowsReady() == 0) {
      if (rowsUsed <= 0 || rowsWeighted <= 0) {  // rows of weight 0 only are no data either
        if (modelMatrix.nMissing() != 0) {
          char msg[120];
          std::snprintf(msg, sizeof msg, "Data set has %d rows with one or more missing values", (int)modelMatrix.nMissing());
          addInformation(msg);
        }
        DQK_ThrowException("there is no valid data to fit the model");
      }
      TMatrix<double> old = fit.coefficients;
      backSolve();
      maxStep = 0;
      ++iterations;
      // A diverging fit (a linear predictor outside the link's range, say)
      // leaves no usable model: it is an error, not a document.
      bool finite = std::isfinite(deviance);
      for (unsigned long i = 0; finite && i < fit.coefficients.length(); ++i)
        finite = std::isfinite(fit.coefficients(i));
      if (!finite) DQK_ThrowException("the GLM fit diverged: the deviance or the coefficients of iteration %d are not finite", (int)iterations);
      if (iterations == 1) {
        delDeviance = deviance;
        maxStep = 1.0;
      } else {
        for (unsigned long i = 0; i < old.nrow() && i < fit.coefficients.nrow(); ++i) {
          const double o = old(i, 0), d = std::fabs(o - fit.coefficients(i, 0));
          const double step = std::fabs(o) > kTiny ? d / std::fabs(o) : d;
          if (step > maxStep) maxStep = step;
        }
        delDeviance = std::fabs(deviance - prevDeviance) / (kTiny + prevDeviance);
        if (iterations >= maxIterations || delDeviance < epsilon) setDone(1);
      }
      fit.setDeviance(nullDeviance, deviance);
      if (isDone()) {
        computeModelStats();
      } else {
        rowsUsed = rowsWeighted = 0;
        char msg[200];
        std::snprintf(msg, sizeof msg,
                      "completed %d iterations with maximum relative step size of %10.3e and relative change in "
                      "deviance of %10.3e",
                      (int)iterations, maxStep, delDeviance);
        addInformation(msg);
        prevDeviance = deviance;
        deviance = 0;
        pearson.assign(pearson.size(), 0.0);
        leastSquares.erase();
        rewindInput(0);
        setRowsDone(0);
        r->setRequestRows(getNumRows());
        if (hasError()) setDone(1);
      }
    }
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
    setDone(1);
    failed = true;
  } catch (...) {
    setDone(1);
    addError("internal error in proceedure during estimation");
    failed = true;
  }
  if (isDone()) {
    r->releaseAll();
    if (getNumOutputs() > 0)
      if (DQKBufWriter* w = getOutputBufWriter(0)) w->setEOF();
    if (!hasError() && getNumMessagesAtLevel(4) == 0) {
      char msg[240];
      if (epsilon > maxStep)
        std::snprintf(msg, sizeof msg, "converged in %d iterations with maximum relative step size of %10.3e",
                      (int)iterations, maxStep);
      else if (epsilon > delDeviance)
        std::snprintf(msg, sizeof msg,
                      "relative function convergence in %d iterations with relative deviance change of %10.3e and "
                      "maximum relative step size of %10.3e",
                      (int)iterations, delDeviance, maxStep);
      else
        std::snprintf(msg, sizeof msg, "exceeded maximum number of iterations %d with maximum relative step size of %10.3e",
                      (int)iterations, maxStep);
      if (epsilon > maxStep || epsilon > delDeviance)
        addInformation(msg);
      else
        addWarning(msg);
    }
    modelMatrix.erase(false);
    modelMatrix.TMatrix<double>::resize(0UL, 0UL);
    responseMatrix = DoubleMatrix();
    weightMatrix = DoubleMatrix();
  }
}

void DQKProcIGLM::computeModelStats() {
  const strVector responseNames = fit.responses.names();
  const unsigned long p = fit.coefficients.nrow(), q = responseNames.size();
  TMatrix<double> D = leastSquares.getD();
  TMatrix<double> SE(p, q, fit.coefficients.rowNames(), responseNames);
  // The standard errors carry the dispersion of the family (estimated for
  // all but the binomial and Poisson families).
  const long dfError = (long)leastSquares.getN(true) - leastSquares.fitRank();
  for (unsigned long k = 0; k < q; ++k) {
    const double phi = dispersion(k, dfError);
    for (unsigned long i = 0; i < p; ++i) SE(i, k) = std::sqrt(D(i) * phi);
  }
  long flag = fit.intercept ? 1 : 0;
  const long rank = leastSquares.rank(1e-13, true);
  const lVector& pivot = leastSquares.getPivot(true);
  for (long i = rank; i < (long)p && (size_t)i < pivot.size(); ++i) {
    const long a = pivot[(size_t)i] - 1;
    if (a < 0 || (unsigned long)a >= p) continue;
    for (unsigned long k = 0; k < q; ++k) SE((unsigned long)a, k) = DQKObj::getDoubleNaN();
    if (a == 0) flag = 0;
  }
  const long N = (long)leastSquares.getN(true);
  const long fitRank = leastSquares.fitRank();
  fit.setDf(N - 1, N - 1 - (fitRank - flag));
  if (SE.length()) fit.standardErrors = SE;
  computeCoefTable();
  computeCorrelations();
  computeImportance();
}
