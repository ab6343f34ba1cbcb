/*
 * leastsquares.h — DoubleLLS, a least-squares problem accumulated chunk by
 * chunk in factored form (R, Q'Y, 1-based pivots, response moments, count
 * and weight sum), and DoubleLRLS, the same under linear equality
 * restrictions H'b = G imposed on the stored factor.
 */
#ifndef VOREL_MINING_LEASTSQUARES_H
#define VOREL_MINING_LEASTSQUARES_H

#include "doublematrix.h"

class DoubleLLS : public aml::AbstractDoubleLS {
public:
  DoubleLLS() {}
  DoubleLLS(const DoubleLLS& o);
  DoubleLLS(const DoubleMatrix& X, const DoubleMatrix& Y, long flag);
  ~DoubleLLS() override {}

  void resize(long nRow, long nCoef, long nResp) override;
  long getNRow() const override;
  long getNRCol() const override;
  long getNQTYCol() const override;
  double* getRPtr(long i, long j) override;
  double* getQTYPtr(long i, long j) override;
  long* getPivotPtr(long i) override;
  double* getSCPYPtr(long i, long j) override;
  double* getYbarPtr(long i) override;
  double& getNRef() override { return n; }
  double& getSumWtRef() override { return sumWt; }
  virtual bool isValid() const;
  virtual void validate() const;
  virtual void erase();
  virtual double rcond(bool flag, bool v) const;
  virtual double conditionNumber(bool v) const;
  virtual long rank(double tol, bool v) const;

  /* With v true the getter throws "bad object" while R or QTY is invalid; with v false it returns
     the member unchecked. */
  const DoubleMatrix& getR(bool v) const { if (v) validate(); return R; }
  const DoubleMatrix& getQTY(bool v) const { if (v) validate(); return QTY; }
  const lVector& getPivot(bool v) const { if (v) validate(); return pivot; }
  const DoubleMatrix& getSCPY(bool v) const { if (v) validate(); return SCPY; }
  const dVector& getYbar(bool v) const { if (v) validate(); return ybar; }
  double getN(bool v) const { if (v) validate(); return n; }
  double getSumWt(bool v) const { if (v) validate(); return sumWt; }
  void setR(const DoubleMatrix& m, bool v);
  void setQTY(const DoubleMatrix& m, bool v);
  void setPivot(const lVector& p, bool) { pivot = p; }
  bool rowBind(const DoubleMatrix& X, const DoubleMatrix& Y, const DoubleMatrix& W, long flag);
  void extendR(const lVector& added);
  DoubleMatrix coef(double tol, bool v);
  DoubleMatrix Rinv(double tol, bool v);
  DoubleMatrix XtXinv(double tol, bool v);
  DoubleMatrix SCPE(bool v);

protected:
  DoubleMatrix R;
  DoubleMatrix QTY;
  /* Entry k is the 1-based input position of the coefficient in column k of R, so pivot {2, 1}
     puts the second coefficient first. */
  lVector pivot;
  DoubleMatrix SCPY;
  dVector ybar;
  double n = 0.0;
  double sumWt = 0.0;
};

/* Call beginRestrictions, then addRestriction per restriction, then endRestrictions. The first
   measures the rank before restrictions overwrite rows of R. */
class DoubleLRLS : public DoubleLLS {
public:
  DoubleLRLS() {}
  DoubleLRLS(const DoubleLRLS& o) : DoubleLLS(o), restrictionRows(o.restrictionRows) {}
  DoubleLRLS(const DoubleMatrix& X, const DoubleMatrix& Y) : DoubleLLS(X, Y, 0) {}
  ~DoubleLRLS() override {}
  void resize(long nRow, long nCoef, long nResp) override;
  void erase() override;
  void beginRestrictions();
  long fitRank();
  /* Reorders H by pivot and reduces it by earlier restrictions; false means nothing was left to
     impose, or the problem is empty. With pivot {2, 1} and no earlier restriction, H = {0, 1}
     takes row 0. Short H or G throws. */
  bool addRestriction(dVector H, dVector G);
  /* Clears the entries of R above each restriction row, in the order added, skipping rows of
     restrictions added before it. */
  void endRestrictions();
  /* Puts the columns back in input order and rotates the factor triangular again, so each squared
     entry is a coefficient's contribution after those preceding it. */
  TMatrix<double> getRegSS();
  TMatrix<double> getD();
  Index rIndex() const;
  const Index& getRestrictionRows() const { return restrictionRows; }

private:
  void moveIntoSCPY(const std::vector<double>& before, const std::vector<double>& after);
  /* 0-based rows of R in the order added; rIndex maps them through pivot to input positions. */
  Index restrictionRows;
  /* Zero means not measured yet: fitRank then computes it from the current R. */
  long savedRank = 0;
};

#endif
