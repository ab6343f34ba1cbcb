// DQKProcLm: the streaming least-squares fit.  R and z start at zero at
// init and every chunk is folded under them, so a first chunk of fewer
// rows than coefficients, or a predictor constant in an early chunk, is
// caught up by the chunks that follow.  A fit whose factor keeps a zero
// pivot is rank deficient: its coefficients are NaN.
#include "DQKProcLm.h"

#include <algorithm>
#include <cmath>

void fe_srif(double *A, const long *mp, const long *pp, const double *tolp, double *b, long *flag) {
  const long m = *mp, p = *pp;
  const double tol = *tolp;
  for (long k = 0; k < p; k++) {
    double *ak = A + k * m;
    double s = 0.0;
    for (long i = k; i < m; i++) {
      double a = std::fabs(ak[i]);
      if (a > s || a != a)
        s = a;
      if (s != s)
        break;                                       // a NaN spreads through the fit
    }
    if (tol >= s) {
      // Nothing left in this column: it contributes nothing to the rows
      // below, and its pivot stays zero until later rows fill it.
      *flag = 1;
      for (long i = k; i < m; i++)
        ak[i] = 0.0;
      continue;
    }
    // The reflection is worked with the column divided by s: the same
    // reflection, whose products neither overflow nor underflow however
    // large the predictor (beyond about 1e154, alpha * v overflowed, the
    // reflection was never applied and the predictor's coefficient came out
    // 0).  u = A(i, k) / s below row k, vs = v / s, alphas = alpha / s.
    double sum = 0.0;
    for (long i = k; i < m; i++) {
      double a = ak[i] / s;
      sum += a * a;
    }
    double alphas = ak[k] > 0 ? -std::sqrt(sum) : std::sqrt(sum);
    double alpha = s * alphas;
    double vs = ak[k] / s - alphas;
    for (long i = k + 1; i < m; i++)
      ak[i] /= s;
    double den = alphas * vs;
    for (long j = k + 1; j < p; j++) {
      double *aj = A + j * m;
      double t = vs * aj[k];
      for (long i = k + 1; i < m; i++)
        t += ak[i] * aj[i];
      t /= den;
      if (t != 0.0) {
        aj[k] += t * vs;
        for (long i = k + 1; i < m; i++)
          aj[i] += t * ak[i];
      }
    }
    double t = vs * b[k];
    for (long i = k + 1; i < m; i++)
      t += ak[i] * b[i];
    t /= den;
    if (t != 0.0) {
      b[k] += t * vs;
      for (long i = k + 1; i < m; i++)
        b[i] += t * ak[i];
    }
    ak[k] = alpha;
    for (long i = k + 1; i < p && i < m; i++)
      ak[i] = 0.0;
  }
}

// A pivot is taken as zero when it is below 1e-10 of its column's length:
// the reflections keep the length of every column, so that length is the
// length of the predictor over all rows folded in, and a pivot that small is
// what rounding leaves of a predictor the columns before it already hold
// (x and 2x at 1e8 left pivots of about 1e-7, above any absolute bound, and
// gave coefficients of -2.3e5 and 1.1e5 for the fit of x alone).
void fe_solve(const double *R, const long *pp, const double *z, double *x, long *flag) {
  const long p = *pp;
  for (long i = p - 1; i >= 0; i--) {
    double d = R[i + i * p], scale = 0.0, sum = 1.0;
    for (long j = 0; j <= i; j++) {                  // the column's length, scaled
      double a = std::fabs(R[j + i * p]);
      if (a > scale) {
        sum = 1.0 + sum * (scale / a) * (scale / a);
        scale = a;
      } else if (a > 0.0) {
        sum += (a / scale) * (a / scale);
      }
    }
    if (d == 0.0 || std::fabs(d) <= 1e-10 * scale * std::sqrt(sum)) {
      *flag = 1;
      for (long j = 0; j < p; j++)
        x[j] = DQKObj::getDoubleNaN();
      return;
    }
    double t = z[i];
    for (long j = i + 1; j < p; j++)
      t -= R[i + j * p] * x[j];
    x[i] = t / d;
  }
}

DQKProcLm::DQKProcLm() = default;

DQKProcLm::~DQKProcLm() = default;

// Makes room for chunks of `rows` rows, keeping R and z.
void DQKProcLm::resize(long rows) {
  long p = m_sized_columns < 0 ? 0 : m_sized_columns;
  std::vector<double> z(m_rhs.begin(), m_rhs.begin() + std::min<size_t>(m_rhs.size(), (size_t)p));
  z.resize(p, 0.0);
  m_stack.assign((size_t)(rows + p) * p, 0.0);
  m_rhs.assign((size_t)(rows + p), 0.0);
  std::copy(z.begin(), z.end(), m_rhs.begin());
  m_sized_rows = rows;
}

void DQKProcLm::init() {
  DQKProc::init();
  checkBufs(1, 0);
  if (hasError())
    return;
  DQKBuf *b = getInputBuf(0);
  long p = b ? b->getNumColumns() : 0, n = getNumRows() < 0 ? 0 : getNumRows();
  if (p != m_sized_columns || n != m_sized_rows) {
    m_sized_columns = p;
    m_stack.assign((size_t)(n + p) * p, 0.0);
    m_rhs.assign((size_t)(n + p), 0.0);
    m_factor.assign((size_t)p * p, 0.0);
    m_coefficients.assign((size_t)p, 0.0);
    m_sized_rows = n;
  }
  std::fill(m_factor.begin(), m_factor.end(), 0.0);  // a new fit: R and z empty
  std::fill(m_rhs.begin(), m_rhs.begin() + p, 0.0);
  std::fill(m_coefficients.begin(), m_coefficients.end(), 0.0);
}

void DQKProcLm::execute() {
  long n = executeRequestRows();
  if (n < 0)
    return;
  if (n > 0)
    processChunk(n);
  executeReleaseRows(n);
}

void DQKProcLm::processChunk(long n) {
  DQKBufReader *r = getInputBufReader(0);
  const long p = m_sized_columns;
  if (!r || n < 1 || p < 1)
    return;
  if (n > m_sized_rows)
    resize(n);                                       // num rows raised since init
  const long m = n + p;
  double *A = m_stack.data(), *b = m_rhs.data();
  for (long j = 0; j < p; j++)
    for (long i = 0; i < p; i++)
      A[i + j * m] = m_factor[i + j * p];
  r->getDoubleArray(0, 0, n, b + p);
  for (long i = 0; i < n; i++)
    A[p + i] = 1.0;
  for (long j = 1; j < p; j++)
    r->getDoubleArray(0, j, n, A + p + j * m);
  long flag = 0;
  const double tol = 1e-10;
  fe_srif(A, &m, &p, &tol, b, &flag);
  for (long j = 0; j < p; j++)
    for (long i = 0; i < p; i++)
      m_factor[i + j * p] = A[i + j * m];
}

void DQKProcLm::calcResults() {
  std::fill(m_coefficients.begin(), m_coefficients.end(), 0.0);
  long p = m_sized_columns;
  if (getRowsDone() > 0 && p > 0) {
    long flag = 0;
    fe_solve(m_factor.data(), &p, m_rhs.data(), m_coefficients.data(), &flag);
    if (flag)
      setError("rank deficient");
  }
}

long DQKProcLm::getNumResults() {
  if (getRowsDone() < 1)
    return 0;
  return m_sized_columns < 0 ? 0 : m_sized_columns;
}

double DQKProcLm::getResult(long i) const {
  return (i >= 0 && i < (long)m_coefficients.size()) ? m_coefficients[i] : 0.0;
}

void DQKProcLm::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("calculate.results"))
    calcResults();
  else
    DQKProc::setProperty(info);
}

void DQKProcLm::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("num.results"))
    info->setPropAsINT32(getNumResults());
  else if (info->isPropName("result"))
    info->setPropAsDouble(getResult(info->getPropAsINT32()));
  else
    DQKProc::getProperty(info);
}

DQK_FACTORY(DQKProcLm) { *out = new DQKProcLm(); }
