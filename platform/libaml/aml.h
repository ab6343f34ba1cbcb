/*
 * aml.h — the abstract matrix library: numerical work on storage that the
 * model library owns, reached only through the virtual accessors of the
 * derived classes.  Built over Debian's 64-bit-index LAPACK and BLAS.
 *
 * Storage: every operand is one column-major block of getNRow() x getNCol()
 * doubles with leading dimension getNRow(), whose element 0 is getPtr(0, 0)
 * (writable, may unshare) or readPtr() (read-only, never unshares).
 * Operations on an operand with a zero dimension do nothing.
 *
 * Meanings the callers leave open:
 *  - TransOp: bit 0 transposes the left operand, bit 1 the right one.
 *  - qr(piv): a column-pivoted Householder QR in place (LAPACK's layout: R on
 *    and above the diagonal, the reflectors below, tau beside); piv = 0 lets
 *    every column move, piv = k > 0 keeps the first k columns in front in
 *    their order.  Pivots are 1-based input columns.
 *  - rank(tol): the number of leading diagonal entries of R with
 *    |R(i,i)| > tol * |R(0,0)| (0 for R(0,0) = 0).
 *  - rcond(flag): the reciprocal condition number of R from LAPACK's
 *    estimate, in the 1-norm when flag is true, the infinity norm otherwise.
 *  - solve/coef/Rinv/XtXinv: the leading r x r block of R (r = rank at tol)
 *    is used; coefficients of the other (aliased) columns are 0, as are their
 *    rows and columns of the inverses.  Results are in input column order,
 *    except Rinv, which is in the factor's (pivot) order.
 *  - choleski(result): the upper triangular R with R'R = the leading k x k
 *    block (k = min(nrow, ncol)); false when that block is not positive
 *    definite.  backsolve(result, B, op): solves R x = B (R the upper
 *    triangle of the leading k x k block; bit 0 of op: R' x = B; bit 1: B is
 *    given transposed); false when R has a zero diagonal entry.
 *  - AbstractDoubleLS::rowBind(X, Y, W, flag): folds sqrt(w) * rows into R
 *    and Q'Y by Householder QR of [R; sqrt(W) X]; the first chunk fixes the
 *    column pivots (flag = 1: the first column, the intercept, stays first);
 *    a column whose diagonal entry of R falls to rank(1e-13)'s tolerance in
 *    front of one that does not is moved behind the others after a fold.
 *    SCPY holds the cross-products of the residual components of every
 *    fold (Y'WY - (Q'Y)'(Q'Y) over all rows of Q'Y, never formed as that
 *    difference), ybar the weighted mean of Y; SCPE = SCPY + (Q'Y)'(Q'Y)
 *    over the rows from rank(1e-13) on, which is Y'WY - (Q'Y)'(Q'Y) over
 *    the first rank(1e-13) rows.  Whoever changes rows of Q'Y in place
 *    (the restrictions) keeps SCPE the error cross-products of the fit it
 *    makes: a restriction's row, met exactly, adds what it displaces and
 *    cannot be fitted to SCPY.
 *  - AbstractCovariance::rowBind: the weighted cross-products about the
 *    running weighted mean (centre), merged chunk by chunk.
 *  - eigen(values, vectors): LAPACK's symmetric eigen solver, ascending.
 *  - AbstractKMeans (kmeans.cpp): weighted Lloyd passes over the retained
 *    rows and each new chunk, the chunk divided by the input scaling; see
 *    that file for the retained sample and the result codes.
 */
#ifndef VOREL_AML_H
#define VOREL_AML_H

#include <vector>

namespace aml {

class AbstractDoubleMatrix {
public:
  typedef long TransOp;
  virtual ~AbstractDoubleMatrix() {}
  virtual long getNRow() const = 0;
  virtual long getNCol() const = 0;
  virtual double* getPtr(long i, long j) = 0;
  virtual void resize(long r, long c) = 0;
  virtual AbstractDoubleMatrix* create(long r, long c) const = 0;
  virtual AbstractDoubleMatrix* createQR(long r, long c) const = 0;
  virtual bool isQR() const { return false; }
  virtual double* getTauPtr(long) { return nullptr; }
  virtual long* getPivotPtr(long) { return nullptr; }
  virtual bool isEigen() const { return false; }
  virtual double* getEigenValueRealPtr(long) { return nullptr; }
  virtual double* getEigenValueImaginaryPtr(long) { return nullptr; }
  // Element 0 for reading; the default goes through getPtr.
  virtual const double* readPtr() const;

  void binaryOp(AbstractDoubleMatrix& result, double x, char op) const;
  void binaryOp(AbstractDoubleMatrix& result, const AbstractDoubleMatrix& b, char op) const;
  void multiply(AbstractDoubleMatrix& result, const AbstractDoubleMatrix& a,
                const AbstractDoubleMatrix& b, TransOp op) const;
  void crossprod(AbstractDoubleMatrix& result, const AbstractDoubleMatrix& a,
                 const AbstractDoubleMatrix& b) const;
  void rowBind(const AbstractDoubleMatrix& b);
  void colBind(const AbstractDoubleMatrix& b);
  void zeros();
  void identity();
  void center(AbstractDoubleMatrix& result, const AbstractDoubleMatrix& c, int byColumn) const;
  void scale(AbstractDoubleMatrix& result, const AbstractDoubleMatrix& s, int byColumn) const;
  void hclustCenters(AbstractDoubleMatrix& result, long k, int method) const;

  void qr(long piv);
  long rank(double tol) const;
  double rcond(bool flag) const;
  void solve(AbstractDoubleMatrix& result, double tol) const;
  void qty(AbstractDoubleMatrix& result) const;
  void ExtractQ(AbstractDoubleMatrix& result) const;
  void ExtractR(AbstractDoubleMatrix& result) const;
  void Rinv(AbstractDoubleMatrix& result, double tol) const;
  bool choleski(AbstractDoubleMatrix& result) const;
  bool backsolve(AbstractDoubleMatrix& result, const AbstractDoubleMatrix& b, TransOp op) const;
};

class AbstractDoubleLS {
public:
  virtual ~AbstractDoubleLS() {}
  virtual void resize(long nRow, long nCoef, long nResp) = 0;
  virtual long getNRow() const = 0;
  virtual long getNRCol() const = 0;
  virtual long getNQTYCol() const = 0;
  virtual double* getRPtr(long i, long j) = 0;
  virtual double* getQTYPtr(long i, long j) = 0;
  virtual long* getPivotPtr(long i) = 0;
  virtual double* getSCPYPtr(long i, long j) = 0;
  virtual double* getYbarPtr(long i) = 0;
  virtual double& getNRef() = 0;
  virtual double& getSumWtRef() = 0;

  void rowBind(const AbstractDoubleMatrix& X, const AbstractDoubleMatrix& Y,
               const AbstractDoubleMatrix& W, long flag);
  void coef(AbstractDoubleMatrix& result, double tol);
  void Rinv(AbstractDoubleMatrix& result, double tol);
  void XtXinv(AbstractDoubleMatrix& result, double tol);
  void SCPE(AbstractDoubleMatrix& result);
};

class AbstractCovariance : public AbstractDoubleMatrix {
public:
  virtual double& getSumWtRef() = 0;
  virtual double& getNRef() = 0;
  virtual double* getCenterPtr(long i) = 0;

  void rowBind(const AbstractDoubleMatrix& X);
  void rowBind(const AbstractDoubleMatrix& X, const AbstractDoubleMatrix& W);
  void scale(double d);
  void scale(const AbstractDoubleMatrix& s);
  int eigen(AbstractDoubleMatrix& values, AbstractDoubleMatrix& vectors);
};

class AbstractKMeans {
public:
  virtual ~AbstractKMeans() {}
  virtual long getK() const = 0;
  virtual long getNRowOfRetainedSet() const = 0;
  virtual long getNCol() const = 0;
  virtual long getMaxIterations() const = 0;
  virtual long getMaxTimeToRetainPoints() const = 0;
  virtual long getCenterInitializedScheme() const = 0;
  virtual double* getInputScalingPtr(long i) const = 0;
  virtual void resize(long nRetained, long ncol, long k) = 0;
  virtual double* getCentersPtr(long i, long j) = 0;
  virtual double* getWithinSSPtr(long i) = 0;
  virtual double* getClusterSizePtr(long i) = 0;
  virtual double* getRetainedSetPtr(long i, long j) = 0;
  virtual double* getRetainedSetWeightPtr(long i) = 0;
  virtual double& getComputedNRow() = 0;

  // Starting centres: the given k x ncol centres (in scaled units), or k
  // distinct rows of a chunk (scaled), chosen by the scheme and the seed.
  bool initCenters(const AbstractDoubleMatrix& centres);
  bool initCenters(const AbstractDoubleMatrix& chunk, unsigned long seed);
  void rowBind(const AbstractDoubleMatrix& X);
  int wrapup(double* centres, double* sizes, double* withinSS);

private:
  std::vector<long> retainedTimes_;  // how often each retained row was kept
  bool moving_ = false;              // the last chunk's passes did not settle
  std::vector<double> packWeight_;   // per cluster: weight of the rows summarised
  std::vector<double> packMean_;     // their mean (k x ncol, row-major)
  std::vector<double> packSS_;       // their sum of squares about that mean
};
// Raised by the library for a request it cannot serve (a message text).
struct AmlError { const char* what; };

}  // namespace aml

#endif
