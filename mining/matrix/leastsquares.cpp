/*
 * leastsquares.cpp — chunked least squares and linear restrictions on the
 * stored factor.
 *
 * A restriction takes over one row of R and Q'Y (the first column, in pivot
 * order, where its reduced coefficients are non-zero outside the rows of
 * earlier restrictions); the displaced row is folded into the rows below by
 * plane rotations, so the data are never read again.
 */
#include "leastsquares.h"
#include "platform/libaml/aml_lapack.h"
#include "core/scaled_rotg.h"

#include <algorithm>
#include <cmath>

DoubleLLS::DoubleLLS(const DoubleLLS& o)
    : aml::AbstractDoubleLS(), R(o.R), QTY(o.QTY), pivot(o.pivot), SCPY(o.SCPY), ybar(o.ybar),
      n(o.n), sumWt(o.sumWt) {}

DoubleLLS::DoubleLLS(const DoubleMatrix& X, const DoubleMatrix& Y, long flag) {
  rowBind(X, Y, DoubleMatrix(), flag);
}

void DoubleLLS::resize(long nRow, long nCoef, long nResp) {
  R.resize((unsigned long)nRow, (unsigned long)nCoef);
  QTY.resize((unsigned long)nRow, (unsigned long)nResp);
  pivot.resize((unsigned long)nCoef, 0L);
  SCPY.resize((unsigned long)nResp, (unsigned long)nResp);
  ybar.resize((unsigned long)nResp, 0.0);
}

long DoubleLLS::getNRow() const { return isValid() ? (long)R.nrow() : 0; }
long DoubleLLS::getNRCol() const { return isValid() ? (long)R.ncol() : 0; }
long DoubleLLS::getNQTYCol() const { return isValid() ? (long)QTY.ncol() : 0; }
double* DoubleLLS::getRPtr(long i, long j) { return isValid() ? R.getPtr(i, j) : nullptr; }
double* DoubleLLS::getQTYPtr(long i, long j) { return isValid() ? QTY.getPtr(i, j) : nullptr; }
double* DoubleLLS::getSCPYPtr(long i, long j) { return isValid() ? SCPY.getPtr(i, j) : nullptr; }
long* DoubleLLS::getPivotPtr(long i) { return isValid() ? pivot.data() + i : nullptr; }
double* DoubleLLS::getYbarPtr(long i) { return isValid() ? ybar.data() + i : nullptr; }

bool DoubleLLS::isValid() const { return R.isValid() && QTY.isValid(); }

void DoubleLLS::validate() const {
  if (!isValid()) throw "bad object";
}

void DoubleLLS::erase() { resize(0, 0, 0); }

double DoubleLLS::rcond(bool flag, bool v) const {
  if (v) validate();
  DoubleMatrix r(R);
  return r.rcond(flag, true);
}

double DoubleLLS::conditionNumber(bool v) const { return 1.0 / rcond(true, v); }

long DoubleLLS::rank(double tol, bool v) const {
  if (v) validate();
  DoubleMatrix r(R);
  return r.rank(tol, true);
}

void DoubleLLS::setR(const DoubleMatrix& m, bool v) {
  if (v) validate();
  if (&m != &R) R.TMatrix<double>::attach(m);
}

void DoubleLLS::setQTY(const DoubleMatrix& m, bool v) {
  if (v) validate();
  if (&m != &QTY) QTY.TMatrix<double>::attach(m);
}

bool DoubleLLS::rowBind(const DoubleMatrix& X, const DoubleMatrix& Y, const DoubleMatrix& W,
                        long flag) {
  unsigned long nx = X.isValid() ? X.nrow() : 0;
  if (nx != Y.nrow()) DQK_ThrowException("wrong number of rows");
  try {
    aml::AbstractDoubleLS::rowBind(X, Y, W, flag);
  } catch (const aml::AmlError& e) {
    DQK_ThrowException("%s", e.what);
  }
  return true;
}

void DoubleLLS::extendR(const lVector& added) {
  lVector before(pivot);
  for (long v : added) {
    for (size_t k = 0; k < before.size(); ++k)
      if (before[k] >= v) ++pivot[k];
    pivot.push_back(v);
  }
  unsigned long m = R.ncol() + added.size();
  R.resize(m, m);
  QTY.resize(m, QTY.ncol());
}

DoubleMatrix DoubleLLS::coef(double tol, bool v) {
  if (v) validate();
  DoubleMatrix r(QTY);
  aml::AbstractDoubleLS::coef(r, tol);
  return r;
}

DoubleMatrix DoubleLLS::Rinv(double tol, bool v) {
  if (v) validate();
  DoubleMatrix r((long)R.nrow(), (long)R.ncol());
  aml::AbstractDoubleLS::Rinv(r, tol);
  return r;
}

DoubleMatrix DoubleLLS::XtXinv(double tol, bool v) {
  if (v) validate();
  DoubleMatrix r((long)R.nrow(), (long)R.ncol());
  aml::AbstractDoubleLS::XtXinv(r, tol);
  return r;
}

DoubleMatrix DoubleLLS::SCPE(bool v) {
  if (v) validate();
  DoubleMatrix r((long)QTY.ncol(), (long)QTY.ncol());
  aml::AbstractDoubleLS::SCPE(r);
  return r;
}

// ---- restrictions -------------------------------------------------------------

namespace {
// y[0..n) += a * x[0..n) with strides.
void axpy(long n, double a, const double* x, long incx, double* y, long incy) {
  f_int fn = n, ix = incx, iy = incy;
  if (n > 0) daxpy_(&fn, &a, x, &ix, y, &iy);
}
void swap(long n, double* x, long incx, double* y, long incy) {
  f_int fn = n, ix = incx, iy = incy;
  if (n > 0) dswap_(&fn, x, &ix, y, &iy);
}
void rot(long n, double* x, long incx, double* y, long incy, double c, double s) {
  f_int fn = n, ix = incx, iy = incy;
  if (n > 0) drot_(&fn, x, &ix, y, &iy, &c, &s);
}
// Pairs of any size: see core/scaled_rotg.h.
void rotg(double& a, double& b, double& c, double& s) { vorel::scaled_drotg(a, b, c, s); }
bool contains(const Index& idx, unsigned long k) {
  return std::find(idx.begin(), idx.end(), k) != idx.end();
}
// The q x q cross-products of rows [from, to) of Q'Y (leading dimension ldq).
std::vector<double> rowProducts(const double* t, long ldq, long from, long to, long q) {
  std::vector<double> g((size_t)(q * q), 0.0);
  for (long j = 0; j < q; ++j)
    for (long i = 0; i < q; ++i)
      for (long r = from; r < to; ++r) g[i + j * q] += t[r + i * ldq] * t[r + j * ldq];
  return g;
}
}  // namespace

// SCPY holds the cross-products of the residual parts that no coefficient
// can take away (see aml.h): a restriction adds those of the row it
// displaces, what the rotations leave of it, so that the error
// cross-products are the restricted fit's.
void DoubleLRLS::moveIntoSCPY(const std::vector<double>& before, const std::vector<double>& after) {
  long q = (long)QTY.ncol();
  if ((long)SCPY.nrow() != q || (long)SCPY.ncol() != q) return;
  double* s = SCPY.getPtr(0, 0);
  for (long k = 0; k < q * q; ++k) s[k] += before[(size_t)k] - after[(size_t)k];
}

void DoubleLRLS::resize(long nRow, long nCoef, long nResp) {
  if (nRow == 0 || nCoef == 0 || nResp == 0) {
    restrictionRows.clear();
    savedRank = 0;
    n = sumWt = 0.0;
  } else {
    Index kept;
    for (unsigned long r : restrictionRows)
      if (r < (unsigned long)nCoef) kept.push_back(r);
    restrictionRows = kept;
  }
  DoubleLLS::resize(nRow, nCoef, nResp);
}

void DoubleLRLS::erase() {
  restrictionRows.clear();
  DoubleLLS::resize(0, 0, 0);
  savedRank = 0;
  n = sumWt = 0.0;
}

void DoubleLRLS::beginRestrictions() {
  savedRank = DoubleLLS::rank(1e-13, true);
  restrictionRows.clear();
}

long DoubleLRLS::fitRank() {
  if (savedRank <= 0) savedRank = rank(1e-13, true);
  return savedRank;
}

bool DoubleLRLS::addRestriction(dVector H, dVector G) {
  long p = (long)R.nrow(), q = (long)QTY.ncol();
  if (p <= 0 || q <= 0) return false;
  if ((long)H.size() < p) DQK_ThrowException("length of H is %lu. It must be at least %ld", H.size(), p);
  if ((long)G.size() < q) DQK_ThrowException("length of G is %lu. It must be at least %ld", G.size(), q);
  std::vector<double> h(p);
  for (long k = 0; k < p; ++k) h[k] = H[pivot[k] - 1];
  double* r = R.getPtr(0, 0);   // unshared once; rows have stride p
  double* t = QTY.getPtr(0, 0);
  long ld = (long)R.nrow(), ldq = (long)QTY.nrow();
  Index earlier(restrictionRows);
  long k = 0;
  for (; k < p; ++k) {
    if (h[k] == 0.0) continue;
    if (contains(earlier, k)) {
      double a = -h[k] / r[k + k * ld];
      axpy(p - k, a, r + k + k * ld, ld, h.data() + k, 1);
      axpy(q, a, t + k, ldq, G.data(), 1);
      continue;
    }
    break;
  }
  if (k == p) return false;
  restrictionRows.push_back(k);
  // Row k becomes the restriction, which the restricted fit meets exactly;
  // the row it displaces (row k less a times the restriction: the same
  // residual wherever the restriction holds) is rotated into the rows
  // below.  What is left of the displaced row's right-hand side after that
  // is a residual no coefficient can take away: the change of the
  // cross-products of the displaced row and the rows below, which the
  // rotations only move between them.
  double a = -r[k + k * ld] / h[k];
  axpy(p - k, a, h.data() + k, 1, r + k + k * ld, ld);
  swap(p - k, h.data() + k, 1, r + k + k * ld, ld);
  axpy(q, a, G.data(), 1, t + k, ldq);
  const std::vector<double> before = rowProducts(t, ldq, k, p, q);
  swap(q, G.data(), 1, t + k, ldq);
  // An earlier restriction's row below k is taken out of the displaced
  // row by subtraction, not by a rotation: the change of the displaced
  // row's cross-products (G becomes u + b v, u its old value, v that row's
  // right-hand side) is kept as that change, b (u v' + v u') + b^2 v v',
  // so that a large row loses nothing to cancellation.
  std::vector<double> change((size_t)(q * q), 0.0);
  for (long i = k + 1; i < p; ++i) {
    if (contains(earlier, i)) {
      if (h[i] != 0.0) {
        double b = -h[i] / r[i + i * ld];
        axpy(p - i, b, r + i + i * ld, ld, h.data() + i, 1);
        for (long cj = 0; cj < q; ++cj)
          for (long ci = 0; ci < q; ++ci) {
            const double ui = G[ci], uj = G[cj], vi = t[i + ci * ldq], vj = t[i + cj * ldq];
            change[(size_t)(ci + cj * q)] += b * (ui * vj + vi * uj) + b * b * vi * vj;
          }
        axpy(q, b, t + i, ldq, G.data(), 1);
      }
    } else {
      double c, s, ra = r[i + i * ld], hb = h[i];
      rotg(ra, hb, c, s);
      rot(p - i, r + i + i * ld, ld, h.data() + i, 1, c, s);
      rot(q, t + i, ldq, G.data(), 1, c, s);
    }
  }
  std::vector<double> after = rowProducts(t, ldq, k + 1, p, q);
  for (size_t e = 0; e < after.size(); ++e) after[e] -= change[e];
  moveIntoSCPY(before, after);
  return true;
}

void DoubleLRLS::endRestrictions() {
  long p = (long)R.ncol(), q = (long)QTY.ncol();
  if (p < 1 || q < 1 || restrictionRows.empty()) return;
  double* r = R.getPtr(0, 0);
  double* t = QTY.getPtr(0, 0);
  long ld = (long)R.nrow(), ldq = (long)QTY.nrow();
  size_t nr = restrictionRows.size();
  for (size_t e = 0; e < nr; ++e) {
    long k = (long)restrictionRows[e];
    for (long i = k - 1; i >= 0; --i) {
      size_t j = std::find(restrictionRows.begin(), restrictionRows.end(), (unsigned long)i) -
                 restrictionRows.begin();
      if (j < e) continue;
      // Row i takes a multiple of restriction row k: wherever the
      // restrictions hold its residual is what it was, so the error
      // cross-products stay as they are.
      double a = -r[i + k * ld] / r[k + k * ld];
      axpy(p - k, a, r + k + k * ld, ld, r + i + k * ld, ld);
      axpy(q, a, t + k, ldq, t + i, ldq);
    }
  }
}

namespace {
// The permutation that puts the factor's columns back into input order.
Index inputOrder(const lVector& pivot, Index& idx) {
  idx.clear();
  for (long v : pivot) idx.push_back(v != 0 ? (unsigned long)(v - 1) : 0UL);
  Index ord(idx);
  ord.order();
  return ord;
}
}  // namespace

TMatrix<double> DoubleLRLS::getRegSS() {
  validate();
  Index idx;
  Index ord = inputOrder(pivot, idx);
  long p = (long)R.ncol(), q = (long)QTY.ncol();
  // Rows of M and T follow the same order, so each row of T stays with its row of M.
  TMatrix<double> M((unsigned long)p, (unsigned long)p), T((unsigned long)p, (unsigned long)q);
  for (long a = 0; a < p; ++a) {
    for (long b = 0; b < p; ++b) M(a, b) = R.get(ord[a], ord[b]);
    for (long c = 0; c < q; ++c) T(a, c) = QTY.get(ord[a], c);
  }
  double* m = M.ptr(0, 0);
  double* t = T.ptr(0, 0);
  for (long i = 0; i < p; ++i)
    for (long j = i + 1; j < p; ++j) {
      double c, s, ma = m[i + i * p], mb = m[j + i * p];
      rotg(ma, mb, c, s);
      rot(p - i, m + i + i * p, p, m + j + i * p, p, c, s);
      rot(q, t + i, p, t + j, p, c, s);
    }
  return T.pow(2.0);
}

TMatrix<double> DoubleLRLS::getD() {
  validate();
  DoubleMatrix V = XtXinv(1e-13, true);
  long p = (long)V.nrow();
  Index idx;
  Index ord = inputOrder(pivot, idx);
  TMatrix<double> result((unsigned long)p);
  for (long i = 0; i < p; ++i) result(i) = V.get(i, i);
  for (unsigned long k : restrictionRows) {
    DoubleMatrix row(1L, p);
    for (long j = 0; j < p; ++j) row(0, j) = R.get(k, j);
    double hk = row(0, k);
    row(0, k) = 0.0;
    DoubleMatrix d(1L, p);
    for (long j = 0; j < p; ++j) d(0, j) = row.get(0, ord[j]);
    double v = d.multiply(V, 0, true).multiply(d, 2, true).get(0);
    if (hk != 1.0 && std::fabs(hk) > 0.0) v /= hk * hk;
    result(idx[k]) = v;
  }
  return result;
}

Index DoubleLRLS::rIndex() const {
  Index r;
  for (unsigned long e : restrictionRows) r.push_back((unsigned long)(pivot[e] - 1));
  return r;
}
