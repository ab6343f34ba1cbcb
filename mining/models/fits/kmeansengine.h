/*
 * kmeansengine.h — DoubleKMeans, the data side of the chunked k-means
 * clustering: the retained rows (the engine's own matrix) with their
 * weights, the centres, sizes, within-cluster sums of squares and input
 * scaling, and the settings of the iterations, which libaml's
 * aml::AbstractKMeans runs through the accessors below.
 *
 * Copies share element blocks; every accessor that hands out a writable
 * pointer first gives its matrix a private block, so writes through it
 * never reach a copy.  rowBind checks a chunk before anything changes.
 */
#ifndef VOREL_MINING_KMEANSENGINE_H
#define VOREL_MINING_KMEANSENGINE_H

#include "doublematrix.h"
#include "platform/libaml/aml.h"
#include "tmatrix.h"

class DoubleKMeans : public TMatrix<double>, public aml::AbstractKMeans {
public:
  DoubleKMeans();
  DoubleKMeans(const DoubleKMeans& other);
  DoubleKMeans(const DoubleMatrix& data, const TMatrix<double>& centers, long k);
  DoubleKMeans& operator=(const DoubleKMeans& other);
  ~DoubleKMeans() override;

  virtual bool valid() const;
  virtual void validate() const;
  virtual void setNRowOfRetainedSet(long n);
  virtual void setMaxInterations(long n);
  virtual void setCenterInitializedScheme(long n);
  virtual void setMaxTimeToRetainPoints(long n);
  long getK() const override;
  long getNRowOfRetainedSet() const override;
  long getNCol() const override;
  long getMaxIterations() const override;
  long getCenterInitializedScheme() const override;
  long getMaxTimeToRetainPoints() const override;
  double* getInputScalingPtr(long i) const override;
  void resize(long nRetained, long ncol, long k) override;
  double& getComputedNRow() override;
  double* getCentersPtr(long i, long j) override;
  double* getWithinSSPtr(long i) override;
  double* getClusterSizePtr(long i) override;
  double* getRetainedSetPtr(long i, long j) override;
  double* getRetainedSetWeightPtr(long i) override;
  using TMatrix<double>::resize;

  bool rowBind(const DoubleMatrix& chunk);
  int wrapup(TMatrix<double>& centres, TMatrix<double>& sizes, TMatrix<double>& sumsOfSquares);

  const TMatrix<double>& inputScalingMatrix() const { return inputScaling; }
  const TMatrix<double>& centersMatrix() const { return centers; }

private:
  long maxIterations = 10;
  long centerInitializedScheme = 0;
  long maxTimeToRetainPoints = 5;
  double computedNRow = 0;
  mutable TMatrix<double> inputScaling;
  TMatrix<double> centers;
  TMatrix<double> withinSS;
  TMatrix<double> clusterSize;
  TMatrix<double> retainedSetWeight;
};

#endif
