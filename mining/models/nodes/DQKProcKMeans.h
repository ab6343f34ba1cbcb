/*
 * DQKProcKMeans.h — k-means clustering of chunked data: every chunk's
 * model matrix goes once to the chunked engine DoubleKMeans, which keeps a
 * bounded retained set between chunks; at the end of the input its centres,
 * sizes and within-cluster sums of squares become the fitted KMeansFit.
 * With "initializingCenter" 3 a first run gathers a random sample of the
 * input rows (drawn without replacement from "max.rows" row numbers) whose
 * hierarchical clustering gives the first centres of the next run.
 */
#ifndef VOREL_MINING_DQKPROCKMEANS_H
#define VOREL_MINING_DQKPROCKMEANS_H

#include "DQKProc.h"
#include "doublematrix.h"
#include "kmeansengine.h"
#include "kmeansfit.h"
#include "modelmatrix.h"

#include <vector>

class DQKProcKMeans : public DQKProc {
public:
  DQKProcKMeans();
  ~DQKProcKMeans() override;
  void init() override;
  void setProperty(DQKPropertyInfo* info) override;
  void getProperty(DQKPropertyInfo* info) override;
  void execute() override;
  virtual long processChunk();
  virtual long getDataChunk();

  void createSamplingIndex(long n);
  void wrapup();
  void setModel(const MiningModel& spec);

  KMeansFit fit;
  DoubleKMeans engine;
  long numClusters;
  ModelMatrix modelMatrix;
  long rowsMissing;
  long rowsRetainedSet;
  long scaleMode;
  int initPhase;
  std::vector<long> sampleIndex;
  long maxRows;
  DoubleMatrix sample;
  long sampleFilled;
  long randomSeed;

  // Free memory in doubles, probed from the available pages: starting at
  // `start`, halved while it exceeds what is free and `floor` is below it.
  static long probeMemory(long start, long floor);

private:
  void initNode();
  size_t samplePos = 0;         // next sample entry to look for
  std::vector<long> chunkRows;  // input row (within the chunk) of each model-matrix row
};

#endif
