/*
 * covariance.h — Covariance, weighted sums of cross-products accumulated
 * over row blocks, scaled once into a covariance or correlation matrix and
 * decomposed into eigenvalues (descending) and eigenvectors.
 */
#ifndef VOREL_MINING_COVARIANCE_H
#define VOREL_MINING_COVARIANCE_H

#include "doublematrix.h"

class Covariance : public TMatrix<double>, public aml::AbstractCovariance {
public:
  Covariance() {}
  Covariance(const Covariance& o);
  ~Covariance() override {}
  virtual bool isValid() const;
  virtual void validate() const;
  virtual void rowBind(const DoubleMatrix& X, bool validate);
  virtual void rowBind(const DoubleMatrix& X, const DoubleMatrix& W, bool validate);
  virtual void colBind(const DoubleMatrix& X, bool validate);
  long getNRow() const override { return (long)nrow(); }
  long getNCol() const override { return (long)ncol(); }
  void resize(long r, long c) override;
  virtual void resize(unsigned long r, unsigned long c);
  virtual void resize(unsigned long p);
  double* getPtr(long i, long j) override;
  const double* readPtr() const override { return ptr(); }
  double& getSumWtRef() override { return sumWt; }
  double& getNRef() override { return n; }
  double* getCenterPtr(long i) override;
  aml::AbstractDoubleMatrix* create(long r, long c) const override { return new DoubleMatrix(r, c); }
  aml::AbstractDoubleMatrix* createQR(long r, long c) const override { return new DoubleQR(r, c); }
  void scale(bool correlation, bool validate);
  DoubleMatrix eigen(DoubleMatrix& vectors, bool validate);
  const DoubleMatrix& getCenter() const { return center; }
  const DoubleMatrix& getScaling() const { return scaling; }
  double getN() const { return n; }
  double getSumWt() const { return sumWt; }

private:
  DoubleMatrix center;
  DoubleMatrix scaling;
  double n = 0.0;
  double sumWt = 0.0;
  bool isCorrelation = false;
};

#endif
