/*
 * DQKProcCov.h — covariances and correlations between target columns and
 * correlation columns in one pass over chunked data: per chunk sums, sums
 * of squared deviations and cross-products of deviations (about the block
 * means, taken as sum / rows so a constant column stays exactly zero),
 * merged pairwise
 * like a binary counter with the exact two-sample update.
 */
#ifndef VOREL_MINING_DQKPROCCOV_H
#define VOREL_MINING_DQKPROCCOV_H

#include "DQKProc.h"

#include <cstdint>
#include <vector>

class DQKProcCov : public DQKProc {
public:
  struct covNode {
    std::vector<double> targetSums, correlationSums, targetSS, correlationSS, crossProducts;
    std::int64_t level = 0, rows = 0;
    covNode* next = nullptr;
  };

  DQKProcCov();
  ~DQKProcCov() override;
  void init() override;
  void execute() override;
  void setProperty(DQKPropertyInfo* info) override;
  void getProperty(DQKPropertyInfo* info) override;

  double covariance(long i, long j) const;
  double correlation(long i, long j) const;
  double crossProduct(long i, long j) const;
  void printMatrix() const;

  std::int64_t numTargets = 0, numCorrelations = 0, allocatedNodes = 0;
  std::vector<std::int64_t> targetColumns, correlationColumns, rowIndex;
  std::vector<std::int64_t> definedTargets, definedCorrelations;
  covNode* partials = nullptr;
  covNode* freeNodes = nullptr;

private:
  void collapse(bool force);
  void freeList(covNode*& list);
};

#endif
