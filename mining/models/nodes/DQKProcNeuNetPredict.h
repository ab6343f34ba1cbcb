/*
 * DQKProcNeuNetPredict.h — scoring with a trained neural network: each
 * row of the chunk's model matrix goes through the network; a
 * classification network's K - 1 outputs are the probabilities of the
 * first levels and the last level takes the rest.
 */
#ifndef VOREL_MINING_DQKPROCNEUNETPREDICT_H
#define VOREL_MINING_DQKPROCNEUNETPREDICT_H

#include "DQKProcPredict.h"
#include "neunetfit.h"

class DQKProcNeuNetPredict : public DQKProcPredict {
public:
  DQKProcNeuNetPredict() {}
  DQKProcNeuNetPredict(const DQKProcNeuNetPredict& o) : DQKProcPredict(o), model(o.model) {}
  ~DQKProcNeuNetPredict() override {}
  void setXML(const char* text) override;
  const ModelTerms& getModel() const override { return model; }
  void generatePredictCSource() override;
  void processChunk() override;

  NeuNetFit model;
};

#endif
