/*
 * DQKProcIGLM.h — the incremental GLM node: iteratively reweighted least
 * squares, one pass over the whole (multi-pass) input per iteration, each
 * chunk's working response and weights folded into the linear node's
 * restricted least squares.
 */
#ifndef VOREL_MINING_DQKPROCIGLM_H
#define VOREL_MINING_DQKPROCIGLM_H

#include "DQKProcILM.h"

#include <vector>

class DQKProcIGLM : public DQKProcILM {
public:
  DQKProcIGLM();
  ~DQKProcIGLM() override;
  void init() override;
  void setProperty(DQKPropertyInfo* info) override;
  void getProperty(DQKPropertyInfo* info) override;
  void execute() override;
  long getDataChunk() override;
  String* getModelExtraInfo() override;
  int getNumModelExtras() override { return 5; }
  void computeModelStats() override;

  double maxStep = 0;
  double nullDeviance = 0;
  double deviance = 0;
  double prevDeviance = 0;
  double delDeviance = 0;
  long iterations = 0;
  long maxIterations = 10;
  double epsilon = 0.0001;
  double meanValue = 1.0;
  String iglmFamily, iglmLink, iglmVar, iglmMean;
  String extraInfo[10];
  // Pearson's chi-square of each response over the current pass, for the
  // dispersion of families that estimate it.
  std::vector<double> pearson;
  bool failed = false;  // the estimation stopped with an error: no document
  // The prior-weighted sums of the first response over the first pass, whose
  // mean the null deviance of the second pass is measured against.
  double nullSumW = 0, nullSumWY = 0;

private:
  void addPearson(const TMatrix<double>& eta);
  void addNullDeviance();
  double dispersion(unsigned long response, long dfError) const;
};

#endif
