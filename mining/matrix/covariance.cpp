/*
 * covariance.cpp — the covariance accumulator: sizing and naming from the
 * first block, argument checks, the divisor, the standard deviations and the
 * descending order of the eigen results; the arithmetic is the library's.
 */
#include "covariance.h"

#include <cmath>

Covariance::Covariance(const Covariance& o)
    : TMatrix<double>(o), aml::AbstractCovariance(), center(o.center), scaling(o.scaling), n(o.n),
      sumWt(o.sumWt), isCorrelation(o.isCorrelation) {}

bool Covariance::isValid() const {
  return nrow() == ncol() && nrow() && ptr() && center.length() == ncol();
}

void Covariance::validate() const {
  if (!isValid()) DQK_ThrowException("bad DoubleMatrix");
}

void Covariance::resize(long r, long c) { resize((unsigned long)r, (unsigned long)c); }

void Covariance::resize(unsigned long r, unsigned long c) {
  if (r != c)
    DQK_ThrowException("number of rows %lu must equal the number of columns %lu for a covariance "
                       "matrix", r, c);
  TMatrix<double>::resize(0, 0);
  TMatrix<double>::resize(r, c);
  center.TMatrix<double>::resize(0, 0);
  center.TMatrix<double>::resize(c);
  scaling = DoubleMatrix();
  n = sumWt = 0.0;
}

void Covariance::resize(unsigned long p) { resize(p, p); }

double* Covariance::getPtr(long i, long j) {
  if ((unsigned long)i >= nrow())
    DQK_ThrowException("Zero based row index %ld exceeds the number of rows %lu", i, nrow());
  if ((unsigned long)j >= ncol())
    DQK_ThrowException("Zero based column index %ld exceeds the number of columns %lu", j, ncol());
  copyIfNeeded();
  return x + i + j * nrow();
}

double* Covariance::getCenterPtr(long i) {
  if (!isValid()) return nullptr;
  return &center((unsigned long)i);
}

void Covariance::rowBind(const DoubleMatrix& X, bool v) {
  if (v) {
    validate();
    X.validate();
  }
  try {
    aml::AbstractCovariance::rowBind(X);
  } catch (const aml::AmlError& e) {
    DQK_ThrowException("%s", e.what);
  }
}

void Covariance::rowBind(const DoubleMatrix& X, const DoubleMatrix& W, bool v) {
  if (v) X.validate();
  if (!ptr()) {
    resize(X.ncol());
    if (!X.colNames().empty()) {
      center.setRowNames(X.colNames());
      setRowNames(X.colNames());
      setColNames(X.colNames());
    }
  }
  if (v) {
    validate();
    if (ncol() != X.ncol())
      DQK_ThrowException("incompatable dimensions: covariance has %lu columns and data matrix has "
                         "%lu columns", ncol(), X.ncol());
    if (W.nrow() > 0) {
      if (W.ncol() > 1) DQK_ThrowException("weights should be a column vector of nonnegative values");
      if (W.nrow() != X.nrow())
        DQK_ThrowException("weights have length of %lu, but the data has length of %lu", W.nrow(),
                           X.nrow());
    }
    if (scaling.length() != 0)
      DQK_ThrowException("sums of crossproducts matrix has already been scaled. More data cannot be added.");
  }
  try {
    if (W.nrow() > 0) aml::AbstractCovariance::rowBind(X, W);
    else aml::AbstractCovariance::rowBind(X);
  } catch (const aml::AmlError& e) {
    DQK_ThrowException("%s", e.what);
  }
}

void Covariance::colBind(const DoubleMatrix&, bool) {
  DQK_ThrowException("column binding is not allowed for covariance matrices");
}

void Covariance::scale(bool correlation, bool v) {
  if (v) validate();
  unsigned long p = ncol();
  if (scaling.length() != 0) {
    if (scaling.length() != p) DQK_ThrowException("invalid covariance object");
    if (correlation != isCorrelation)
      DQK_ThrowException("need to update scaling to do/undo correlations");
    return;
  }
  double divisor = sumWt != n ? sumWt : n - 1.0;
  aml::AbstractCovariance::scale(divisor);
  DoubleMatrix s((long)p);
  for (unsigned long i = 0; i < p; ++i) s(i) = std::sqrt(get(i * (p + 1)));
  if (!center.rowNames().empty()) s.setRowNames(center.rowNames());
  scaling = s;
  if (correlation) aml::AbstractCovariance::scale(scaling);
  isCorrelation = correlation;
}

DoubleMatrix Covariance::eigen(DoubleMatrix& vectors, bool v) {
  if (v) validate();
  long p = (long)ncol();
  DoubleMatrix values(p);
  vectors.TMatrix<double>::resize((unsigned long)p, (unsigned long)p);
  vectors.set(0.0);
  if (aml::AbstractCovariance::eigen(values, vectors) != 0)
    DQK_ThrowException("computations for covariance/correlation eigenvalues failed");
  long len = (long)values.length();
  for (long i = 0; i < len / 2; ++i) {
    std::swap(values(i), values(len - 1 - i));
    for (long r = 0; r < p; ++r) std::swap(vectors(r, i), vectors(r, len - 1 - i));
  }
  return values;
}
