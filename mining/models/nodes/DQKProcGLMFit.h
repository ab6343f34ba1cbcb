/*
 * DQKProcGLMFit.h — the GLM scoring node: a fitted linear model or GLM
 * read from its document turns each chunk into linear predictors, means,
 * fit weights and derivatives for the outputs of the scoring base.
 */
#ifndef VOREL_MINING_DQKPROCGLMFIT_H
#define VOREL_MINING_DQKPROCGLMFIT_H

#include "DQKProcPredict.h"
#include "glmfit.h"

class DQKProcGLMFit : public DQKProcPredict {
public:
  DQKProcGLMFit() {}
  DQKProcGLMFit(const DQKProcGLMFit& o) : DQKProcPredict(o), fit(o.fit) {}
  ~DQKProcGLMFit() override {}
  void setXML(const char* document) override;
  const ModelTerms& getModel() const override { return fit; }
  void generatePredictCSource() override;
  void processChunk() override;

  GLMFit fit;
};

#endif
