// DQKProcLm: a least-squares linear model with an intercept, fitted while
// streaming over the input one chunk at a time.  Column 0 is the response,
// columns 1 to p-1 the predictors.  The node keeps the upper-triangular
// factor R and the transformed response z of the rows seen so far; each
// chunk is stacked under them and reduced again by Householder
// reflections, and the coefficients come from back substitution.
#pragma once

#include <vector>

#include "DQKProc.h"

// Reduces the m x p column-major stack A (leading dimension m) and the
// right-hand side b in place to upper-triangular form.  A column whose
// remaining part has no element above tol is set to zero there and passed
// over (flag becomes 1); the reduction goes on with the next column.
void fe_srif(double *A, const long *m, const long *p, const double *tol, double *b, long *flag);
// Back substitution R x = z for the p x p upper-triangular R (leading
// dimension p).  A zero pivot, or one below 1e-10 of its column's length,
// makes every x NaN and flag 1.
void fe_solve(const double *R, const long *p, const double *z, double *x, long *flag);

class DQK_API DQKProcLm : public DQKProc {
public:
  DQKProcLm();
  ~DQKProcLm() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  void execute() override;

  void processChunk(long n);
  void calcResults();
  long getNumResults();
  double getResult(long i) const;

private:
  void resize(long rows);

  std::vector<double> m_stack;
  std::vector<double> m_rhs;
  std::vector<double> m_factor;
  std::vector<double> m_coefficients;
  long m_sized_rows = -1;
  long m_sized_columns = -1;
};

DQK_FACTORY(DQKProcLm);
