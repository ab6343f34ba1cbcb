/*
 * DQKProcCoxReg.h — Cox proportional-hazards regression over chunked data,
 * one pass of the input per Newton iteration.  Input 0 is grouped by
 * stratum and, within a stratum, ordered by decreasing stop time (censored
 * rows of a time before its events), so a row joins the risk set when it is
 * read; tied event times are handled by Efron's approximation, a tie group
 * that runs over a chunk boundary being kept open until a row of another
 * time arrives.  For counting-process (start, stop] data input 1 carries
 * the same rows grouped the same way and ordered by decreasing start time
 * within a stratum; a row leaves the risk set at the first event time not
 * above its start.  Both orders are checked as the rows arrive.  After the fit
 * one more pass gathers the per-time sums of the baseline survival table.
 */
#ifndef VOREL_MINING_DQKPROCCOXREG_H
#define VOREL_MINING_DQKPROCCOXREG_H

#include "DQKProcModel.h"
#include "coxfit.h"

#include <cstdint>
#include <set>
#include <vector>

class DQKProcCoxReg : public DQKProcModel {
public:
  DQKProcCoxReg();
  ~DQKProcCoxReg() override {}
  void init() override;
  void setProperty(DQKPropertyInfo* info) override;
  void getProperty(DQKPropertyInfo* info) override;
  void execute() override;
  const ModelTerms& getModel() const override { return fit; }
  long getDataChunk() override;
  using DQKProcModel::getDataChunk;
  virtual long processChunk();

  void setModel(const SurvivalModel& model);

  CoxRegFit fit;
  DoubleMatrix hessian;
  TMatrix<double> gradient, dataCenter, beta, step;
  dVector strataValues;
  std::set<double> passStrata;  // strata met so far in the pass
  double logLik, prevLogLik, nullLogLik;
  double epsilon;
  std::int64_t maxIterations, iteration;
  std::int32_t passCountOffset;
  bool hasStrata, halving, finalPass, computeSurvival;
  TMatrix<double> survivalTable;

private:
  struct Event {
    double w, eta;
    std::vector<double> x;
  };
  void resetPass();
  void closeGroup();
  void endOfPass();
  void buildSurvival();
  void computeCenter(unsigned long rows);
  long requestRows(int i);
  unsigned long getDataStartChunk();
  void rewindStart();
  void checkStartOrder();
  void removeStarted(double t);
  void skipToStratum(double s);

  unsigned long p = 0;
  std::vector<double> center;      // the centre of the current pass
  std::vector<double> columnSums;  // first pass: raw sums of the design columns
  double riskSum = 0;               // risk-set sum of r
  std::vector<double> S1, S2;      // risk-set sums of r x and r x x' (S2 full p x p)
  double stratum = 0, lastTime = 0;
  bool haveStratum = false, haveTime = false;
  // The open tie group.
  bool groupOpen = false;
  double groupTime = 0, D = 0, W = 0;
  std::vector<double> A, M;
  std::vector<Event> events;
  // Survival pass: one row per event time (time, E, n, riskSum, D, stratum)
  // with the risk set's and the events' sums of r x.
  std::vector<double> eventRows, eventS1, eventA;
  double riskCount = 0;
  bool weighted = false;
  // Input 1 (start times): the current chunk, raw design rows row-major.
  bool hasStart = false;
  unsigned long startCursor = ~0UL;  // all ones: no chunk of input 1 loaded
  long startChunkRows = 0;           // buffer rows of that chunk, to release
  unsigned long startRows = 0;       // its design rows
  ModelMatrix startMatrix;
  std::vector<double> startX;
  dVector startTimes, startWeights, startStatus, startStrata;
  bool havePrevStart = false;        // order check of input 1
  double prevStart = 0, prevStartStratum = 0;
};

#endif
