/*
 * doublematrix.h — DoubleMatrix, the numeric matrix of the model library:
 * a TMatrix<double> that is also an aml::AbstractDoubleMatrix, so the matrix
 * library works on its own block; and DoubleQR, a matrix holding its QR
 * factorisation with the Householder factors and the 1-based pivots.
 *
 * This class checks validity and shapes (with their messages) and shapes
 * every result; the arithmetic is the library's.
 */
#ifndef VOREL_MINING_DOUBLEMATRIX_H
#define VOREL_MINING_DOUBLEMATRIX_H

#include "tmatrix.h"
#include "platform/libaml/aml.h"

class DoubleQR;

class DoubleMatrix : public TMatrix<double>, public aml::AbstractDoubleMatrix {
public:
  typedef aml::AbstractDoubleMatrix::TransOp TransOp;
  DoubleMatrix() {}
  DoubleMatrix(const DoubleMatrix& m) : TMatrix<double>(m), aml::AbstractDoubleMatrix() {}
  DoubleMatrix(const TMatrix<double>& m) : TMatrix<double>(m) {}
  explicit DoubleMatrix(long n) : TMatrix<double>((unsigned long)n) {}
  DoubleMatrix(long nrow, long ncol) : TMatrix<double>((unsigned long)nrow, (unsigned long)ncol) {}
  DoubleMatrix(long n, const strVector& rn) : TMatrix<double>((unsigned long)n, rn) {}
  DoubleMatrix(long nrow, long ncol, const strVector& rn, const strVector& cn)
      : TMatrix<double>((unsigned long)nrow, (unsigned long)ncol, rn, cn) {}
  DoubleMatrix(const double* data, long nrow, long ncol)
      : TMatrix<double>(data, (unsigned long)nrow, (unsigned long)ncol) {}
  DoubleMatrix(const double* data, long n, const strVector& rn)
      : TMatrix<double>(data, (unsigned long)n, rn) {}
  DoubleMatrix(const double* data, long nrow, long ncol, const strVector& rn, const strVector& cn)
      : TMatrix<double>(data, (unsigned long)nrow, (unsigned long)ncol, rn, cn) {}
  DoubleMatrix(long n, const std::vector<std::string>& rn) : TMatrix<double>((unsigned long)n, rn) {}
  DoubleMatrix(long nrow, long ncol, const std::vector<std::string>& rn,
               const std::vector<std::string>& cn)
      : TMatrix<double>((unsigned long)nrow, (unsigned long)ncol, rn, cn) {}
  DoubleMatrix(const double* data, long n, const std::vector<std::string>& rn)
      : TMatrix<double>(data, (unsigned long)n, rn) {}
  DoubleMatrix(const double* data, long nrow, long ncol, const std::vector<std::string>& rn,
               const std::vector<std::string>& cn)
      : TMatrix<double>(data, (unsigned long)nrow, (unsigned long)ncol, rn, cn) {}
  ~DoubleMatrix() override {}
  DoubleMatrix& operator=(const DoubleMatrix& m) {
    TMatrix<double>::operator=(m);
    return *this;
  }
  DoubleMatrix& operator=(const TMatrix<double>& m) {
    TMatrix<double>::operator=(m);
    return *this;
  }
  DoubleMatrix& operator=(const TMatrix<double>::MProxy& p) {
    TMatrix<double>::operator=(p);
    return *this;
  }

  virtual bool isValid() const;
  virtual void validate() const;
  virtual void attach(DoubleMatrix& m);
  long getNRow() const override { return (long)nrow(); }
  long getNCol() const override { return (long)ncol(); }
  double* getPtr(long i, long j) override;
  const double* readPtr() const override { return ptr(); }
  void resize(long r, long c) override;
  virtual void resize(unsigned long r, unsigned long c);
  using TMatrix<double>::resize;
  aml::AbstractDoubleMatrix* create(long r, long c) const override;
  aml::AbstractDoubleMatrix* createQR(long r, long c) const override;
  virtual void rowBind(const DoubleMatrix& b, bool flag);
  virtual void colBind(const DoubleMatrix& b, bool flag);
  virtual void zeros();
  virtual void identity();
  virtual DoubleMatrix binaryOp(double x, char op, bool v) const;
  virtual DoubleMatrix binaryOp(const DoubleMatrix& b, char op, bool v) const;
  virtual DoubleMatrix multiply(const DoubleMatrix& b, TransOp op, bool v) const;
  virtual DoubleMatrix crossprod(bool v);
  virtual DoubleMatrix crossprod(const DoubleMatrix& b, bool v);
  virtual DoubleMatrix scale(const DoubleMatrix& center, const DoubleMatrix& scale, bool v);
  virtual DoubleMatrix scale(const TMatrix<double>& center, const TMatrix<double>& scale, bool v);
  virtual long rank(double tol, bool v) const;
  virtual DoubleQR qr(bool v) const;
  virtual DoubleQR qr(long piv, bool v, bool unused);
  virtual DoubleMatrix solve(const DoubleMatrix& b, double tol, bool v) const;
  virtual DoubleMatrix inverse(double tol, bool v) const;
  virtual double rcond(bool flag, bool v) const;
  virtual DoubleMatrix choleski(bool v) const;
  virtual DoubleMatrix backsolve(const DoubleMatrix& b, TransOp op, bool v) const;

  void init(long nrow, long ncol);
  void init(const DoubleMatrix& m);
  DoubleMatrix operator*(const TMatrix<double>& b) const;
};

DoubleMatrix operator+(double x, const DoubleMatrix& m);
DoubleMatrix operator-(double x, const DoubleMatrix& m);

class DoubleQR : public DoubleMatrix {
public:
  DoubleQR() {}
  DoubleQR(const DoubleQR& q) : DoubleMatrix(q), tau(q.tau), pivots(q.pivots) {}
  explicit DoubleQR(const DoubleMatrix& m) : DoubleMatrix(m), tau(m.ncol()), pivots(m.ncol()) {}
  DoubleQR(long nrow, long ncol)
      : DoubleMatrix(nrow, ncol), tau((unsigned long)ncol), pivots((unsigned long)ncol) {}
  DoubleQR(const double* data, long nrow, long ncol)
      : DoubleMatrix(data, nrow, ncol), tau((unsigned long)ncol), pivots((unsigned long)ncol) {}
  ~DoubleQR() override {}
  DoubleQR& operator=(const DoubleQR& q) {
    TMatrix<double>::operator=(q);
    tau = q.tau;
    pivots = q.pivots;
    return *this;
  }

  bool isValid() const override;
  void validate() const override;
  void resize(long r, long c) override;
  void resize(unsigned long r, unsigned long c) override;
  aml::AbstractDoubleMatrix* create(long r, long c) const override;
  long rank(double tol, bool v) const override;
  DoubleMatrix solve(const DoubleMatrix& b, double tol, bool v) const override;
  double rcond(bool flag, bool v) const override;
  bool isQR() const override { return true; }
  double* getTauPtr(long i) override { return tau.data() + i; }
  long* getPivotPtr(long i) override { return pivots.data() + i; }
  virtual double conditionNumber(bool v) const;

  DoubleMatrix Q(bool v) const;
  DoubleMatrix R(bool v) const;
  DoubleMatrix qty(const DoubleMatrix& b, bool v) const;
  DoubleMatrix Rinv(double tol, bool v) const;
  const dVector& getTau() const { return tau; }
  const lVector& getPivots() const { return pivots; }

private:
  dVector tau;
  lVector pivots;
};

#endif
