/*
 * leastsquares.cpp — least squares folded in by chunks and the weighted
 * covariance about a running centre (see aml.h for the conventions).
 *
 * A chunk is folded in by one Householder QR of [R; sqrt(w) X] with Q'
 * applied to [Q'Y; sqrt(w) Y], so the data are read once and the state is
 * the p x p factor.  The first chunk fixes the column pivots.
 */
#include "aml.h"
#include "aml_lapack.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace aml {

namespace {

// The chunk's weights (unit when W has no rows).
std::vector<double> weightsOf(const AbstractDoubleMatrix& W, long n) {
  std::vector<double> w(n, 1.0);
  if (W.getNRow() > 0 && W.getNCol() > 0) {
    if (W.getNRow() * W.getNCol() != n) throw AmlError{"the weights do not match the rows"};
    const double* p = W.readPtr();
    for (long i = 0; i < n; ++i) w[i] = p[i];
  }
  return w;
}

// d[i] = r[i] * (y[i] - m) for i < n, four rows to a vector; answers the sum
// of r[i] * d[i], the weighted sum of the deviations from m.
typedef double V4u __attribute__((vector_size(32), aligned(8), may_alias));
__attribute__((target_clones("avx2", "default"))) double centreColumn(double* __restrict d, const double* __restrict y,
                                                                       const double* __restrict r, double m, long n) {
  long i = 0;
  V4u s = {0.0, 0.0, 0.0, 0.0};
  for (; i + 4 <= n; i += 4) {
    const V4u ri = *reinterpret_cast<const V4u*>(r + i);
    const V4u di = ri * (*reinterpret_cast<const V4u*>(y + i) - m);
    *reinterpret_cast<V4u*>(d + i) = di;
    s += ri * di;
  }
  double t = (s[0] + s[1]) + (s[2] + s[3]);
  for (; i < n; ++i) {
    d[i] = r[i] * (y[i] - m);
    t += r[i] * d[i];
  }
  return t;
}

// Weighted mean and cross-products about it of the n x q block y; merged into
// (mean, scp, wsum) about the running mean.
//
// The block is centred on a first estimate m0 of its mean (a column whose
// values are all equal is centred on that value, so it contributes exactly
// nothing), and the cross-products of the deviations are corrected by the
// deviations' own weighted sums s: C = D'D - s s' / wc.  So the rounding of
// m0 costs nothing, however large the mean is against the spread (a column
// of 1e9 plus noise of 1e-3 in one block keeps its variance to 1e-15, where
// cross-products about the rounded mean lost it to 1e-5).  Across blocks
// what remains is the rounding of the running mean itself.
void mergeMoments(const double* y, long n, long q, const std::vector<double>& w, double* mean,
                  double* scp, long ldscp, double& wsum) {
  double wc = 0.0;
  for (long i = 0; i < n; ++i) wc += w[i];
  if (wc == 0.0 || q == 0) return;
  // The first estimates, four columns at a time: each column's sum runs
  // over the rows in order, the four sums side by side.
  std::vector<double> mc(q, 0.0);
  long j0 = 0;
  for (; j0 + 4 <= q; j0 += 4) {
    const double *y0 = y + j0 * n, *y1 = y0 + n, *y2 = y1 + n, *y3 = y2 + n;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (long i = 0; i < n; ++i) {
      const double wi = w[i];
      s0 += wi * y0[i];
      s1 += wi * y1[i];
      s2 += wi * y2[i];
      s3 += wi * y3[i];
    }
    mc[j0] = s0 / wc, mc[j0 + 1] = s1 / wc, mc[j0 + 2] = s2 / wc, mc[j0 + 3] = s3 / wc;
  }
  for (long j = j0; j < q; ++j) {
    double s = 0.0;
    for (long i = 0; i < n; ++i) s += w[i] * y[i + j * n];
    mc[j] = s / wc;
  }
  for (long j = 0; j < q; ++j) {
    const double* c = y + j * n;
    long i = 1;
    while (i < n && c[i] == c[0]) ++i;
    if (i == n) mc[j] = c[0];
  }
  // The centred rows times the square roots of their weights (each root
  // taken once), and their weighted sums.
  std::unique_ptr<double[]> root(new double[(size_t)n]), d(new double[(size_t)(n * q)]);
  for (long i = 0; i < n; ++i) root[i] = std::sqrt(w[i]);
  std::vector<double> sd(q);
  for (long j = 0; j < q; ++j) sd[j] = centreColumn(d.get() + j * n, y + j * n, root.get(), mc[j], n);
  std::vector<double> c(q * q, 0.0);
  f_int fq = q, fn = n;
  double one = 1.0, zero = 0.0;
  dsyrk_("U", "T", &fq, &fn, &one, d.get(), &fn, &zero, c.data(), &fq, 1, 1);
  double w0 = wsum, f = w0 > 0 ? w0 * wc / (w0 + wc) : 0.0;
  // dm: the block's mean minus the running mean (the block's mean itself
  // before any block).
  std::vector<double> dm(q);
  for (long j = 0; j < q; ++j) dm[j] = w0 > 0 ? (mc[j] + sd[j] / wc) - mean[j] : sd[j] / wc;
  for (long j = 0; j < q; ++j)
    for (long i = 0; i <= j; ++i) {
      double v = c[i + j * q] - sd[i] * (sd[j] / wc);
      if (w0 > 0) v += f * dm[i] * dm[j];
      scp[i + j * ldscp] += v;
      if (i != j) scp[j + i * ldscp] = scp[i + j * ldscp];
    }
  for (long j = 0; j < q; ++j) mean[j] = w0 > 0 ? mean[j] + wc / (w0 + wc) * dm[j] : mc[j] + dm[j];
  wsum = w0 + wc;
}

long rankR(AbstractDoubleLS& ls, double tol) {
  long p = ls.getNRCol();
  if (p <= 0) return 0;
  double r0 = std::fabs(*ls.getRPtr(0, 0));
  if (r0 == 0.0) return 0;
  long r = 0;
  while (r < p && r < ls.getNRow() && std::fabs(*ls.getRPtr(r, r)) > tol * r0) ++r;
  return r;
}

// The inverse of the leading r x r block of R (r x r, column-major).
std::vector<double> leadingInverse(AbstractDoubleLS& ls, long r) {
  std::vector<double> t(r * r, 0.0);
  for (long j = 0; j < r; ++j)
    for (long i = 0; i <= j; ++i) t[i + j * r] = *ls.getRPtr(i, j);
  f_int fr = r, info = 0;
  if (r > 0) dtrtri_("U", "N", &fr, t.data(), &fr, &info, 1, 1);
  return t;
}

// The first chunk fixes the pivots, so a column that turns out to depend on
// the columns before it can sit in front of independent ones (a first chunk
// of fewer rows than columns orders them as they come).  The fit reads the
// rank from the leading diagonal of R, which would then drop every column
// after the dependent one.  Such columns are moved behind the others: R's
// columns are taken in the new order, R is made triangular again by a QR of
// its own p x p block, and Q'Y is rotated with it (an orthogonal change, so
// the residual cross-products stay as they are).  A fit whose diagonal
// already falls in order is not touched.
void moveDependentColumnsLast(AbstractDoubleLS& ls) {
  const double tol = 1e-13;
  long p = ls.getNRCol(), q = ls.getNQTYCol();
  if (p < 2 || ls.getNRow() != p) return;
  double r0 = std::fabs(*ls.getRPtr(0, 0));
  if (r0 == 0.0) return;
  std::vector<long> kept, moved;
  kept.push_back(0);
  bool later = false;
  for (long k = 1; k < p; ++k) {
    if (std::fabs(*ls.getRPtr(k, k)) > tol * r0) {
      kept.push_back(k);
      if (!moved.empty()) later = true;
    } else {
      moved.push_back(k);
    }
  }
  if (!later) return;
  std::vector<long> order(kept);
  order.insert(order.end(), moved.begin(), moved.end());
  f_int fp = p, fq = q, info = 0;
  std::vector<double> S((size_t)(p * p), 0.0), T((size_t)(p * q));
  std::vector<long> piv(p);
  for (long c = 0; c < p; ++c) {
    for (long i = 0; i <= order[c]; ++i) S[i + c * p] = *ls.getRPtr(i, order[c]);
    piv[c] = *ls.getPivotPtr(order[c]);
  }
  for (long j = 0; j < q; ++j)
    for (long i = 0; i < p; ++i) T[i + j * p] = *ls.getQTYPtr(i, j);
  std::vector<double> tau(p);
  double qw = 0;
  f_int lwork = -1;
  dgeqrf_(&fp, &fp, S.data(), &fp, tau.data(), &qw, &lwork, &info);
  lwork = std::max<f_int>(1, (f_int)qw);
  std::vector<double> work(lwork);
  dgeqrf_(&fp, &fp, S.data(), &fp, tau.data(), work.data(), &lwork, &info);
  lwork = -1;
  dormqr_("L", "T", &fp, &fq, &fp, S.data(), &fp, tau.data(), T.data(), &fp, &qw, &lwork, &info, 1, 1);
  lwork = std::max<f_int>(1, (f_int)qw);
  work.assign(lwork, 0.0);
  dormqr_("L", "T", &fp, &fq, &fp, S.data(), &fp, tau.data(), T.data(), &fp, work.data(), &lwork, &info, 1, 1);
  for (long k = 0; k < p; ++k) {
    *ls.getPivotPtr(k) = piv[k];
    for (long i = 0; i < p; ++i) *ls.getRPtr(i, k) = i <= k ? S[i + k * p] : 0.0;
  }
  for (long j = 0; j < q; ++j)
    for (long i = 0; i < p; ++i) *ls.getQTYPtr(i, j) = T[i + j * p];
}

}  // namespace

void AbstractDoubleLS::rowBind(const AbstractDoubleMatrix& X, const AbstractDoubleMatrix& Y,
                               const AbstractDoubleMatrix& W, long flag) {
  long nx = X.getNRow() > 0 && X.getNCol() > 0 ? X.getNRow() : 0;
  if (nx == 0 || Y.getNCol() <= 0) return;
  long p = X.getNCol(), q = Y.getNCol();
  bool first = getNRow() == 0;
  if (first) {
    resize(p, p, q);
    for (long j = 0; j < p; ++j) *getPivotPtr(j) = j + 1;
  } else if (getNRCol() != p || getNQTYCol() != q) {
    throw AmlError{"chunk does not match the number of coefficients or responses"};
  }
  std::vector<double> w = weightsOf(W, nx);
  const double* x = X.readPtr();
  const double* y = Y.readPtr();
  f_int m = p + nx, fp = p, fq = q, info = 0;
  // S = [R; sqrt(w) X in factor column order], T = [Q'Y; sqrt(w) Y].
  std::vector<double> S(m * p, 0.0), T(m * q, 0.0);
  std::vector<f_int> jp(p);
  for (long k = 0; k < p; ++k) jp[k] = first ? ((flag && k == 0) ? 1 : 0) : *getPivotPtr(k);
  for (long k = 0; k < p; ++k) {
    long src = first ? k : jp[k] - 1;
    if (!first)
      for (long i = 0; i <= k; ++i) S[i + k * m] = *getRPtr(i, k);
    for (long i = 0; i < nx; ++i) S[p + i + k * m] = std::sqrt(w[i]) * x[i + src * nx];
  }
  for (long j = 0; j < q; ++j) {
    if (!first)
      for (long i = 0; i < p; ++i) T[i + j * m] = *getQTYPtr(i, j);
    for (long i = 0; i < nx; ++i) T[p + i + j * m] = std::sqrt(w[i]) * y[i + j * nx];
  }
  long kk = std::min<long>(m, p);
  std::vector<double> tau(kk);
  double qw = 0;
  f_int lwork = -1;
  if (first) dgeqp3_(&m, &fp, S.data(), &m, jp.data(), tau.data(), &qw, &lwork, &info);
  else dgeqrf_(&m, &fp, S.data(), &m, tau.data(), &qw, &lwork, &info);
  lwork = std::max<f_int>(1, (f_int)qw);
  std::vector<double> work(lwork);
  if (first) dgeqp3_(&m, &fp, S.data(), &m, jp.data(), tau.data(), work.data(), &lwork, &info);
  else dgeqrf_(&m, &fp, S.data(), &m, tau.data(), work.data(), &lwork, &info);
  f_int fk = kk;
  lwork = -1;
  dormqr_("L", "T", &m, &fq, &fk, S.data(), &m, tau.data(), T.data(), &m, &qw, &lwork, &info, 1, 1);
  lwork = std::max<f_int>(1, (f_int)qw);
  work.assign(lwork, 0.0);
  dormqr_("L", "T", &m, &fq, &fk, S.data(), &m, tau.data(), T.data(), &m, work.data(), &lwork,
          &info, 1, 1);
  for (long k = 0; k < p; ++k) {
    *getPivotPtr(k) = jp[k];
    for (long i = 0; i < p; ++i) *getRPtr(i, k) = i <= k ? S[i + k * m] : 0.0;
  }
  for (long j = 0; j < q; ++j)
    for (long i = 0; i < p; ++i) *getQTYPtr(i, j) = T[i + j * m];
  // The rows of Q'[Q'Y; sqrt(w) Y] below the factor are the chunk's residual
  // components: their cross-products add up to the error cross-products of
  // the full fit, kept in SCPY without ever forming Y'WY (which, for a
  // response far from 0, cancels against (Q'Y)'(Q'Y) to nothing).
  for (long j = 0; j < q; ++j)
    for (long i = 0; i <= j; ++i) {
      double v = 0.0;
      for (long r = p; r < m; ++r) v += T[r + i * m] * T[r + j * m];
      *getSCPYPtr(i, j) += v;
      if (i != j) *getSCPYPtr(j, i) = *getSCPYPtr(i, j);
    }
  std::vector<double> unused((size_t)(q * q), 0.0);
  mergeMoments(y, nx, q, w, getYbarPtr(0), unused.data(), q, getSumWtRef());
  getNRef() += nx;
  moveDependentColumnsLast(*this);
}

void AbstractDoubleLS::coef(AbstractDoubleMatrix& result, double tol) {
  long p = getNRCol(), q = getNQTYCol();
  if (p <= 0 || q <= 0) return;
  long r = rankR(*this, tol);
  std::vector<double> b(p * q, 0.0);
  for (long c = 0; c < q; ++c) {
    std::vector<double> z(r);
    for (long i = r - 1; i >= 0; --i) {
      double s = *getQTYPtr(i, c);
      for (long j = i + 1; j < r; ++j) s -= *getRPtr(i, j) * z[j];
      z[i] = s / *getRPtr(i, i);
    }
    for (long i = 0; i < r; ++i) b[(*getPivotPtr(i) - 1) + c * p] = z[i];
  }
  result.resize(p, q);
  std::memcpy(result.getPtr(0, 0), b.data(), sizeof(double) * p * q);
}

void AbstractDoubleLS::Rinv(AbstractDoubleMatrix& result, double tol) {
  long p = getNRCol();
  if (p <= 0) return;
  long r = rankR(*this, tol);
  std::vector<double> t = leadingInverse(*this, r);
  result.resize(p, p);
  result.zeros();
  double* o = result.getPtr(0, 0);
  for (long j = 0; j < r; ++j)
    for (long i = 0; i <= j; ++i) o[i + j * p] = t[i + j * r];
}

void AbstractDoubleLS::XtXinv(AbstractDoubleMatrix& result, double tol) {
  long p = getNRCol();
  if (p <= 0) return;
  long r = rankR(*this, tol);
  std::vector<double> t = leadingInverse(*this, r);
  result.resize(p, p);
  result.zeros();
  double* o = result.getPtr(0, 0);
  for (long a = 0; a < r; ++a)
    for (long b = 0; b < r; ++b) {
      double s = 0.0;  // (R^-1 R^-T)(a, b)
      for (long k = std::max(a, b); k < r; ++k) s += t[a + k * r] * t[b + k * r];
      o[(*getPivotPtr(a) - 1) + (*getPivotPtr(b) - 1) * p] = s;
    }
}

void AbstractDoubleLS::SCPE(AbstractDoubleMatrix& result) {
  long q = getNQTYCol();
  if (q <= 0) return;
  long r = rankR(*this, 1e-13), p = getNRow();
  result.resize(q, q);
  double* o = result.getPtr(0, 0);
  for (long j = 0; j < q; ++j)
    for (long i = 0; i < q; ++i) {
      double s = *getSCPYPtr(i, j);
      for (long k = r; k < p; ++k) s += *getQTYPtr(k, i) * *getQTYPtr(k, j);
      o[i + j * q] = s;
    }
}

void AbstractCovariance::rowBind(const AbstractDoubleMatrix& X) {
  rowBind(X, X);  // X as its own weights stands for unit weights
}

void AbstractCovariance::rowBind(const AbstractDoubleMatrix& X, const AbstractDoubleMatrix& W) {
  long n = X.getNRow(), p = X.getNCol();
  if (n <= 0 || p <= 0) return;
  if (p != getNCol()) throw AmlError{"data do not match the covariance matrix"};
  std::vector<double> w = (&W == &X) ? std::vector<double>(n, 1.0) : weightsOf(W, n);
  mergeMoments(X.readPtr(), n, p, w, getCenterPtr(0), getPtr(0, 0), getNRow(), getSumWtRef());
  getNRef() += n;
}

void AbstractCovariance::scale(double d) {
  long p = getNCol();
  if (p <= 0) return;
  double* a = getPtr(0, 0);
  for (long k = 0; k < p * getNRow(); ++k) a[k] /= d;
}

void AbstractCovariance::scale(const AbstractDoubleMatrix& s) {
  long p = getNCol(), r = getNRow();
  if (p <= 0) return;
  const double* sp = s.readPtr();
  std::vector<double> sv(sp, sp + p);
  double* a = getPtr(0, 0);
  for (long j = 0; j < p; ++j)
    for (long i = 0; i < r; ++i) a[i + j * r] /= sv[i] * sv[j];
}

int AbstractCovariance::eigen(AbstractDoubleMatrix& values, AbstractDoubleMatrix& vectors) {
  f_int p = getNCol(), info = 0, lwork = -1;
  if (p <= 0 || getNRow() != p) return -1;
  std::vector<double> a(readPtr(), readPtr() + p * p), w(p);
  double q = 0;
  dsyev_("V", "U", &p, a.data(), &p, w.data(), &q, &lwork, &info, 1, 1);
  lwork = std::max<f_int>(1, (f_int)q);
  std::vector<double> work(lwork);
  dsyev_("V", "U", &p, a.data(), &p, w.data(), work.data(), &lwork, &info, 1, 1);
  if (info != 0) return (int)info;
  if (values.getNRow() * values.getNCol() != p) values.resize(p, 1);
  if (vectors.getNRow() != p || vectors.getNCol() != p) vectors.resize(p, p);
  std::memcpy(values.getPtr(0, 0), w.data(), sizeof(double) * p);
  std::memcpy(vectors.getPtr(0, 0), a.data(), sizeof(double) * p * p);
  return 0;
}

}  // namespace aml
