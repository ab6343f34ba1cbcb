/*
 * DQKProcGLMFit.cpp — the GLM scoring node.
 */
#include "DQKProcGLMFit.h"

#include "dqkexception.h"

DQK_FACTORY(DQKProcGLMFit) { *out = new DQKProcGLMFit(); }

void DQKProcGLMFit::setXML(const char* document) {
  try {
    GLMFitHandler handler(fit);
    ModelParseXMLString(handler, document);
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
  }
}

void DQKProcGLMFit::generatePredictCSource() {
  if (distributionDirectory.empty() || sourceDirectory.empty()) DQK_ThrowException("Missing directory names");
  fit.generatePredictCSource(distributionDirectory, sourceDirectory, modelMatrix);
}

void DQKProcGLMFit::processChunk() {
  const long b = getDataChunk();
  if (b < 1) {
    writeMissingChunk();
    return;
  }
  const unsigned long n = (unsigned long)b;
  TMatrix<double> eta = fit.linearPredictor(modelMatrix);
  TMatrix<double> mu = fit.invLink(eta);
  TMatrix<double> predicted;
  const FactorInfo* resp = fit.responses.empty() ? nullptr : &fit.responses[0];
  // A binomial model of a categorical response predicts the probability of
  // each of its two levels; one of a 0/1 (numeric) response predicts, like
  // every other model, its mean, the probability of a 1, in a column named
  // after the response ("fitted.value" or "probability" of the response).
  if (fit.family && (int)fit.family->distType() == 1 && resp && !resp->levels.empty()) {
    predicted = TMatrix<double>(n, 2);
    for (unsigned long i = 0; i < n; ++i) {
      predicted(i, 0) = mu(i);
      predicted(i, 1) = 1 - mu(i);
    }
    if (resp->levels.size() != 2)
      DQK_ThrowException("Length of column names %d does not match the matrix dimension %d", (int)resp->levels.size(), 2);
    predicted.setColNames(resp->levels);
  } else {
    predicted = TMatrix<double>(n, 1);
    for (unsigned long i = 0; i < n; ++i) predicted(i, 0) = mu(i);
    if (resp) predicted.setColNames(strVector{resp->name});
  }
  TMatrix<double> W, D;
  if (fit.family) {
    fit.FitWeightsDMuDEta(eta, W, D);
  } else {
    // No family: the identity link, unit weights and derivatives.
    W = TMatrix<double>(n, 1);
    W.set(1.0);
    D = TMatrix<double>(n, 1);
    D.set(1.0);
  }
  writeOutputData(predicted, &W, &eta, &D, !fit.familyText.empty());
  emptyChunk();
}
