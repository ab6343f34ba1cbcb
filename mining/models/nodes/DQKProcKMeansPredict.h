/*
 * DQKProcKMeansPredict.h — scoring with a fitted k-means model: every row
 * of every chunk gets the number (1 to k) of its nearest centre and the
 * distance to it, written by the scoring base to the outputs defined.
 */
#ifndef VOREL_MINING_DQKPROCKMEANSPREDICT_H
#define VOREL_MINING_DQKPROCKMEANSPREDICT_H

#include "DQKProcPredict.h"
#include "kmeansfit.h"

class DQKProcKMeansPredict : public DQKProcPredict {
public:
  DQKProcKMeansPredict() {}
  ~DQKProcKMeansPredict() override {}
  void getProperty(DQKPropertyInfo* info) override;
  void setXML(const char* document) override;
  const ModelTerms& getModel() const override { return fit; }
  void generatePredictCSource() override;
  void processChunk() override;
  long clusterCount() const override { return (long)fit.centers.nrow(); }

  KMeansFit fit;
};

#endif
