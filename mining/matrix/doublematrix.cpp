/*
 * doublematrix.cpp — the numeric matrix and its QR factorisation: checks,
 * result shapes and the calls into the matrix library.
 */
#include "doublematrix.h"

namespace {
// A request the matrix library refuses becomes a model-library error.
template <class F> void library(F f) {
  try {
    f();
  } catch (const aml::AmlError& e) {
    DQK_ThrowException("%s", e.what);
  }
}
}  // namespace

bool DoubleMatrix::isValid() const { return ptr() && nrow() && ncol(); }

void DoubleMatrix::validate() const {
  if (!isValid()) DQK_ThrowException("bad DoubleMatrix");
}

void DoubleMatrix::attach(DoubleMatrix& m) { TMatrix<double>::attach(m); }

double* DoubleMatrix::getPtr(long i, long j) {
  if ((unsigned long)i >= nrow())
    DQK_ThrowException("Zero based row index %ld exceeds the number of rows %lu", i, nrow());
  if ((unsigned long)j >= ncol())
    DQK_ThrowException("Zero based column index %ld exceeds the number of columns %lu", j, ncol());
  copyIfNeeded();
  return x + i + j * nrow();
}

void DoubleMatrix::resize(long r, long c) { resize((unsigned long)r, (unsigned long)c); }
void DoubleMatrix::resize(unsigned long r, unsigned long c) { TMatrix<double>::resize(r, c); }

aml::AbstractDoubleMatrix* DoubleMatrix::create(long r, long c) const {
  return new DoubleMatrix(r, c);
}
aml::AbstractDoubleMatrix* DoubleMatrix::createQR(long r, long c) const {
  return new DoubleQR(r, c);
}

void DoubleMatrix::rowBind(const DoubleMatrix& b, bool flag) {
  if (flag) {
    validate();
    b.validate();
  } else if (!isValid()) {
    TMatrix<double>::attach(b);
    return;
  }
  library([&] { aml::AbstractDoubleMatrix::rowBind(b); });
}

void DoubleMatrix::colBind(const DoubleMatrix& b, bool flag) {
  if (flag) {
    validate();
    b.validate();
  } else if (!isValid()) {
    TMatrix<double>::attach(b);
    return;
  }
  library([&] { aml::AbstractDoubleMatrix::colBind(b); });
}

void DoubleMatrix::zeros() { if (isValid()) aml::AbstractDoubleMatrix::zeros(); }
void DoubleMatrix::identity() { if (isValid()) aml::AbstractDoubleMatrix::identity(); }

DoubleMatrix DoubleMatrix::binaryOp(double v, char op, bool flag) const {
  if (flag) validate();
  DoubleMatrix r((long)nrow(), (long)ncol());
  aml::AbstractDoubleMatrix::binaryOp(r, v, op);
  return r;
}

DoubleMatrix DoubleMatrix::binaryOp(const DoubleMatrix& b, char op, bool flag) const {
  if (flag) validate();
  if (!b.isValid()) DQK_ThrowException("invalid object");
  if (b.getNRow() != getNRow() || b.getNCol() != getNCol())
    DQK_ThrowException("invalid dimensions for binary operation %c", op);
  DoubleMatrix r((long)nrow(), (long)ncol());
  aml::AbstractDoubleMatrix::binaryOp(r, b, op);
  return r;
}

DoubleMatrix DoubleMatrix::multiply(const DoubleMatrix& b, TransOp op, bool flag) const {
  if (flag) validate();
  if (!b.isValid()) DQK_ThrowException("invalid object");
  unsigned long inner = (op & 1) ? nrow() : ncol();
  unsigned long binner = (op & 2) ? b.ncol() : b.nrow();
  if (inner != binner)
    DQK_ThrowException("non-conformable matrices for multiplication: A(%lu,%lu) and B(%lu,%lu), "
                       "operation %ld", nrow(), ncol(), b.nrow(), b.ncol(), op);
  DoubleMatrix r((long)((op & 1) ? ncol() : nrow()), (long)((op & 2) ? b.nrow() : b.ncol()));
  aml::AbstractDoubleMatrix::multiply(r, *this, b, op);
  return r;
}

DoubleMatrix DoubleMatrix::crossprod(bool flag) { return crossprod(*this, flag); }

DoubleMatrix DoubleMatrix::crossprod(const DoubleMatrix& b, bool flag) {
  if (flag) validate();
  if (!b.isValid()) DQK_ThrowException("invalid object");
  if (b.nrow() != nrow())
    DQK_ThrowException("non-conformable matrices for multiplication: A(%lu,%lu) and B(%lu,%lu), "
                       "operation %ld", nrow(), ncol(), b.nrow(), b.ncol(), 1L);
  DoubleMatrix r((long)ncol(), (long)b.ncol());
  aml::AbstractDoubleMatrix::crossprod(r, *this, b);
  return r;
}

DoubleMatrix DoubleMatrix::scale(const DoubleMatrix& center, const DoubleMatrix& s, bool flag) {
  if (flag) validate();
  long n = getNRow(), p = getNCol();
  if ((long)center.length() != p)
    DQK_ThrowException("Cannot scale a %ld x %ld matrix with a center vector of length %lu", n, p,
                       center.length());
  if ((long)s.length() != p)
    DQK_ThrowException("Cannot scale a %ld x %ld matrix with a scale vector of length %lu", n, p,
                       s.length());
  DoubleMatrix result(n, p);
  DoubleMatrix w(p);
  for (long i = 0; i < p; ++i) {
    double v = s.get((unsigned long)i);
    w((unsigned long)i) = v == 0.0 ? 1.0 : 1.0 / v;
  }
  aml::AbstractDoubleMatrix::center(result, center, 1);
  result.aml::AbstractDoubleMatrix::scale(result, w, 1);
  return result;
}

DoubleMatrix DoubleMatrix::scale(const TMatrix<double>& center, const TMatrix<double>& s, bool) {
  DoubleMatrix c(center), sc(s);
  return scale(c, sc, true);
}

DoubleQR DoubleMatrix::qr(bool flag) const { return const_cast<DoubleMatrix*>(this)->qr(0, flag, false); }

DoubleQR DoubleMatrix::qr(long piv, bool flag, bool) {
  if (flag) validate();
  DoubleQR q(*this);
  library([&] { q.aml::AbstractDoubleMatrix::qr(piv); });
  return q;
}

DoubleMatrix DoubleMatrix::solve(const DoubleMatrix& b, double tol, bool flag) const {
  return qr(flag).solve(b, tol, true);
}

long DoubleMatrix::rank(double tol, bool flag) const { return qr(flag).rank(tol, true); }

double DoubleMatrix::rcond(bool f, bool flag) const { return qr(flag).rcond(f, true); }

DoubleMatrix DoubleMatrix::inverse(double tol, bool flag) const {
  if (flag) validate();
  if (nrow() != ncol())
    DQK_ThrowException("the matrix is not square: dim=(%lu,%lu)", nrow(), ncol());
  DoubleQR q = qr(true);
  long r = q.rank(1e-13, true);
  if (r < (long)ncol()) DQK_ThrowException("the matrix is apperantly singular: rank = %ld", r);
  DoubleMatrix I((long)ncol(), (long)ncol());
  I.identity();
  return q.solve(I, tol, true);
}

DoubleMatrix DoubleMatrix::choleski(bool flag) const {
  if (flag) validate();
  long k = (long)std::min(nrow(), ncol());
  DoubleMatrix r(k, k);
  if (!aml::AbstractDoubleMatrix::choleski(r))
    DQK_ThrowException("choleski factorization failed: the matrix is not positive definite");
  return r;
}

DoubleMatrix DoubleMatrix::backsolve(const DoubleMatrix& b, TransOp op, bool flag) const {
  if (flag) validate();
  unsigned long k = std::min(nrow(), ncol());
  if (((op & 2) ? b.ncol() : b.nrow()) < k)
    DQK_ThrowException("Invalid right hand size for computing back solve");
  DoubleMatrix r((long)k, (long)((op & 2) ? b.nrow() : b.ncol()));
  if (!aml::AbstractDoubleMatrix::backsolve(r, b, op))
    DQK_ThrowException("backsolve failed: invalid choleski matrix or right hand size");
  return r;
}

// Memory exhaustion leaves the matrix empty and passes on.
void DoubleMatrix::init(long nr, long nc) {
  if (nr <= 0 || nc <= 0) DQK_ThrowException("Number of rows/columns of a matrix cannot be zero");
  detach();
  TMatrix<double>::resize((unsigned long)nr, (unsigned long)nc);
}

void DoubleMatrix::init(const DoubleMatrix& m) { TMatrix<double>::attach(m); }

DoubleMatrix DoubleMatrix::operator*(const TMatrix<double>& b) const {
  DoubleMatrix bb(b);
  return multiply(bb, 0, true);
}

DoubleMatrix operator+(double x, const DoubleMatrix& m) { return m.binaryOp(x, '+', true); }

DoubleMatrix operator-(double x, const DoubleMatrix& m) {
  return m.binaryOp(-1.0, '*', true).binaryOp(x, '+', true);
}

// ---- DoubleQR -----------------------------------------------------------------

bool DoubleQR::isValid() const { return DoubleMatrix::isValid() && isQR(); }

void DoubleQR::validate() const {
  if (!isValid()) DQK_ThrowException("bad DoubleQR");
}

void DoubleQR::resize(long r, long c) { resize((unsigned long)r, (unsigned long)c); }

void DoubleQR::resize(unsigned long r, unsigned long c) {
  TMatrix<double>::resize(r, c);
  tau.resize(c, 0.0);
  pivots.resize(c, 0L);
}

aml::AbstractDoubleMatrix* DoubleQR::create(long r, long c) const { return new DoubleQR(r, c); }

long DoubleQR::rank(double tol, bool flag) const {
  if (flag) validate();
  return aml::AbstractDoubleMatrix::rank(tol);
}

double DoubleQR::rcond(bool f, bool flag) const {
  if (flag) validate();
  return aml::AbstractDoubleMatrix::rcond(f);
}

double DoubleQR::conditionNumber(bool v) const { return 1.0 / rcond(true, v); }

DoubleMatrix DoubleQR::Q(bool flag) const {
  if (flag) validate();
  DoubleMatrix r((long)ncol(), (long)ncol());
  aml::AbstractDoubleMatrix::ExtractQ(r);
  return r;
}

DoubleMatrix DoubleQR::R(bool flag) const {
  if (flag) validate();
  DoubleMatrix r((long)ncol(), (long)ncol());
  aml::AbstractDoubleMatrix::ExtractR(r);
  return r;
}

DoubleMatrix DoubleQR::qty(const DoubleMatrix& b, bool flag) const {
  if (flag) validate();
  DoubleMatrix r(b);
  library([&] { aml::AbstractDoubleMatrix::qty(r); });
  r.resize(ncol(), r.ncol());
  return r;
}

DoubleMatrix DoubleQR::solve(const DoubleMatrix& b, double tol, bool flag) const {
  if (flag) validate();
  DoubleMatrix r(b);
  library([&] { aml::AbstractDoubleMatrix::solve(r, tol); });
  r.resize(ncol(), r.ncol());
  return r;
}

DoubleMatrix DoubleQR::Rinv(double tol, bool flag) const {
  if (flag) validate();
  DoubleMatrix r((long)nrow(), (long)ncol());
  aml::AbstractDoubleMatrix::Rinv(r, tol);
  return r;
}
