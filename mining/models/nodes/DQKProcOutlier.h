/*
 * DQKProcOutlier.h — multivariate outliers by robust Mahalanobis
 * distance: per level of an optional factor column a quadrant-correlation
 * estimate of location and covariance over three passes of the input, then
 * a scoring pass that writes the chosen rows with their squared distance,
 * row index and outlier flag.
 */
#ifndef VOREL_MINING_DQKPROCOUTLIER_H
#define VOREL_MINING_DQKPROCOUTLIER_H

#include "DQKProc.h"
#include "quadcov.h"

#include <cstdint>
#include <string>
#include <vector>

class DQKProcOutlier : public DQKProc {
public:
  DQKProcOutlier();
  ~DQKProcOutlier() override;
  void init() override;
  void execute() override;
  void setProperty(DQKPropertyInfo* info) override;
  void getProperty(DQKPropertyInfo* info) override;

  std::vector<DQKQuadCov*> levelEstimators;
  std::vector<double> centred;
  std::vector<int> calcColumns;
  int phase = 0;
  int numColumns = 0;
  int numLevels = 0;
  int levelsAllocated = 0;
  bool hasFactor = false;
  std::vector<int> columnUsable;
  int factorColumn = -1;
  double distanceThreshold = 0;
  double userThreshold = 0.95;
  int outputDistance = 1, outputIndex = 1, outputFlag = 1, copyInputs = 1;
  int outputWhichRows = 0;
  std::vector<int> definedColumns;
  std::int64_t outlierRows = 0, nonOutlierRows = 0, naRows = 0;

private:
  void freeEstimators();
  int levelOf(DQKBufReader* r, long row) const;
  std::string levelName(int level) const;
  void endOfPass();
  double distance(DQKBufReader* r, long row);
};

#endif
