/*
 * DQKProcCoxRegPredict.h — scoring with a fitted Cox model: the relative
 * risk exp(eta) of each row at centred covariates, its standard error
 * sqrt(risk x' H^-1 x) through the Cholesky factor of the Hessian, and the
 * survival exp(-H0(t) risk) at a fixed time or at each row's time from the
 * baseline table of the row's stratum.
 */
#ifndef VOREL_MINING_DQKPROCCOXREGPREDICT_H
#define VOREL_MINING_DQKPROCCOXREGPREDICT_H

#include "DQKProcPredict.h"
#include "coxfit.h"

#include <cstdint>

class DQKProcCoxRegPredict : public DQKProcPredict {
public:
  DQKProcCoxRegPredict();
  DQKProcCoxRegPredict(const DQKProcCoxRegPredict& other);
  ~DQKProcCoxRegPredict() override {}
  void init() override;
  void setProperty(DQKPropertyInfo* info) override;
  void setXML(const char* text) override;
  const ModelTerms& getModel() const override { return fit; }
  void generatePredictCSource() override;
  void processChunk() override;
  long getDataChunk() override;
  using DQKProcPredict::getDataChunk;

  CoxRegFit fit;
  DoubleMatrix choleskyFactor;
  double survivalTime;
  String survivalTimeColumn;
  std::int32_t timeColumn;
  std::int32_t strataColumn;
  dVector times;
  dVector strataValues;
  unsigned char survivalMode;
  bool computeRisk;

private:
  // The cumulative baseline hazard of stratum m at time t.
  double hazard(double t, double m) const;
};

#endif
