/*
 * quadcov.h — DQKQuadCov, a robust location and covariance from rows in
 * chunks over three passes: column medians and robust scales; quadrant
 * counts around the medians turned into correlations whose eigenvectors
 * give orthogonal directions; robust scales along those directions, from
 * which the covariance matrix is rebuilt.  Missing values are NaN.
 */
#ifndef VOREL_MINING_QUADCOV_H
#define VOREL_MINING_QUADCOV_H

#include "probquantile.h"

class DQKQuadCov {
public:
  DQKQuadCov(long chunkRows, int p);
  // The bytes an estimator of these sizes allocates (it touches them all).
  static double bytesFor(long chunkRows, int p);
  virtual ~DQKQuadCov();
  DQKQuadCov(const DQKQuadCov&) = delete;
  DQKQuadCov& operator=(const DQKQuadCov&) = delete;
  void addRow(double* row);
  void process();
  void nextStage();
  bool sufficientData() const { return completeRows > 2L * dimension; }
  int* getUsableColumns() { return usableColumns; }
  void decreaseDimension(int* flags);
  double* getCovMatrix() { return covMatrix; }
  double* getLocVector() { return location; }
  const double* getScales() const { return scales; }
  int getDimension() const { return dimension; }
  static int compare2(const double* x, const double* y);
  static void multiplyMatrices(const double* X, long m, const double* Y, const long* kn, double* Z);

private:
  double* chunk;
  double* projected;
  double* covMatrix;
  long* quadrantCounts;
  double* location;
  double* scales;
  double* eigenvectors;
  double* eigenvectorsT;
  double* eigenvalues;
  double* work;
  double* product;
  int* usableColumns;
  DQKProbQuantile** quantiles;
  int stage;
  long completeRows;
  int dimension;
  int originalDimension;
  long chunkRows;
  long rowsInChunk;
};

#endif
