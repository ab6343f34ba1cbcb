/*
 * matrix.cpp — element operations, products, binding, centring, the QR
 * factorisation and what follows from it, Cholesky factors and triangular
 * solves of the abstract matrix library (see aml.h for the conventions).
 */
#include "aml.h"
#include "aml_lapack.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace aml {

// getPtr is not a const method, so the const is cast away here. The pointer is for reading only:
// element (i, j) lies at i + j * getNRow().
const double* AbstractDoubleMatrix::readPtr() const {
  return const_cast<AbstractDoubleMatrix*>(this)->getPtr(0, 0);
}

namespace {

bool empty(const AbstractDoubleMatrix& m) { return m.getNRow() <= 0 || m.getNCol() <= 0; }

// Copies m's elements out (column-major).
std::vector<double> elements(const AbstractDoubleMatrix& m) {
  // An empty matrix gives an empty vector, and no element pointer is asked for.
  if (empty(m)) return {};
  const double* p = m.readPtr();
  return std::vector<double>(p, p + m.getNRow() * m.getNCol());
}

double apply(double a, double b, char op) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    case '^': return std::pow(a, b);
    // An operator outside the five above is not an error: it gives 0.0 for each element.
    default: return 0.0;
  }
}

// The order of the leading block of R that the rank at tol keeps.
long rankOf(const double* a, long lda, long k, double tol) {
  // The test below is relative to the first diagonal element, so a zero there means rank 0.
  if (k <= 0 || a[0] == 0.0) return 0;
  double r0 = std::fabs(a[0]);
  // The count stops at the first small diagonal element and does not look past it. With diagonal
  // 10, 4, 1e-12, 3 and tol 1e-7 the limit is 1e-6, so the rank is 2 although the last element is
  // large.
  long r = 0;
  while (r < k && std::fabs(a[r + r * lda]) > tol * r0) ++r;
  return r;
}

}  // namespace

// The result is not resized, so it must already hold as many elements as this matrix.
void AbstractDoubleMatrix::binaryOp(AbstractDoubleMatrix& result, double x, char op) const {
  if (empty(*this)) return;
  long n = getNRow() * getNCol();
  const double* a = readPtr();
  double* r = result.getPtr(0, 0);
  for (long k = 0; k < n; ++k) r[k] = apply(a[k], x, op);
}

// Elements are paired by their position in storage, so b needs the same layout as this matrix, and
// the result must already have room for every element.
void AbstractDoubleMatrix::binaryOp(AbstractDoubleMatrix& result, const AbstractDoubleMatrix& b,
                                    char op) const {
  if (empty(*this)) return;
  long n = getNRow() * getNCol();
  const double* a = readPtr();
  const double* bb = b.readPtr();
  double* r = result.getPtr(0, 0);
  for (long k = 0; k < n; ++k) r[k] = apply(a[k], bb[k], op);
}

void AbstractDoubleMatrix::multiply(AbstractDoubleMatrix& result, const AbstractDoubleMatrix& a,
                                    const AbstractDoubleMatrix& b, TransOp op) const {
  if (empty(a) || empty(b)) return;
  // Bit 1 of op transposes a and bit 2 transposes b, so 3 transposes both. With a 5 x 3, b 5 x 2
  // and op 1, m is 3, k is 5 and n is 2. The inner size k is taken from a, and b must agree with
  // it.
  f_int m = (op & 1) ? a.getNCol() : a.getNRow();
  f_int k = (op & 1) ? a.getNRow() : a.getNCol();
  f_int n = (op & 2) ? b.getNRow() : b.getNCol();
  f_int lda = a.getNRow(), ldb = b.getNRow();
  double one = 1.0, zero = 0.0;
  if (result.getNRow() != m || result.getNCol() != n) result.resize(m, n);
  // With a beta of zero dgemm overwrites the result without reading its old elements. It writes
  // while it still reads a and b, so the result must not share storage with either.
  dgemm_((op & 1) ? "T" : "N", (op & 2) ? "T" : "N", &m, &n, &k, &one, a.readPtr(), &lda,
         b.readPtr(), &ldb, &zero, result.getPtr(0, 0), &m, 1, 1);
}

void AbstractDoubleMatrix::crossprod(AbstractDoubleMatrix& result, const AbstractDoubleMatrix& a,
                                     const AbstractDoubleMatrix& b) const {
  multiply(result, a, b, 1);
}

void AbstractDoubleMatrix::rowBind(const AbstractDoubleMatrix& b) {
  if (empty(b)) return;
  long r1 = getNRow(), r2 = b.getNRow(), c = getNCol();
  if (b.getNCol() != c) throw AmlError{"number of columns of matrices must match"};
  // Both operands are copied before the resize because every column after the first starts
  // elsewhere afterwards: with r1 = 2 and r2 = 1, column 1 moves from offset 2 to offset 3. The
  // copy of b also allows a matrix to be bound to itself.
  std::vector<double> a = elements(*this), bb = elements(b);
  resize(r1 + r2, c);
  double* p = getPtr(0, 0);
  for (long j = 0; j < c; ++j) {
    std::memcpy(p + j * (r1 + r2), a.data() + j * r1, r1 * sizeof(double));
    std::memcpy(p + j * (r1 + r2) + r1, bb.data() + j * r2, r2 * sizeof(double));
  }
}

void AbstractDoubleMatrix::colBind(const AbstractDoubleMatrix& b) {
  if (empty(b)) return;
  long r = getNRow(), c1 = getNCol(), c2 = b.getNCol();
  if (b.getNRow() != r) throw AmlError{"number of rows of matrices must match"};
  // Copied before the resize, which would change b as well if b is this matrix.
  std::vector<double> bb = elements(b);
  resize(r, c1 + c2);  // keeps the existing columns in place
  // Columns are contiguous, so the new ones go in as one block: with 4 rows and 3 old columns it
  // starts at offset 12.
  std::memcpy(getPtr(0, 0) + r * c1, bb.data(), r * c2 * sizeof(double));
}

void AbstractDoubleMatrix::zeros() {
  if (empty(*this)) return;
  std::memset(getPtr(0, 0), 0, sizeof(double) * getNRow() * getNCol());
}

void AbstractDoubleMatrix::identity() {
  if (empty(*this)) return;
  zeros();
  double* p = getPtr(0, 0);
  long r = getNRow(), k = std::min(r, getNCol());
  // A matrix that is not square gets ones only on its leading diagonal, min(rows, columns) of
  // them.
  for (long i = 0; i < k; ++i) p[i + i * r] = 1.0;
}

// Takes cc[j] from every element of column j, so c must hold one value per column, as a row or as
// a column. The result must already have this matrix's size.
void AbstractDoubleMatrix::center(AbstractDoubleMatrix& result, const AbstractDoubleMatrix& c,
                                  int) const {
  if (empty(*this)) return;
  long n = getNRow(), p = getNCol();
  const double* a = readPtr();
  const double* cc = c.readPtr();
  double* r = result.getPtr(0, 0);
  for (long j = 0; j < p; ++j)
    for (long i = 0; i < n; ++i) r[i + j * n] = a[i + j * n] - cc[j];
}

// Multiplies column j by ss[j]; to divide by standard deviations the caller passes their
// reciprocals. The factors are copied first, so writing the result cannot change them midway.
void AbstractDoubleMatrix::scale(AbstractDoubleMatrix& result, const AbstractDoubleMatrix& s,
                                 int) const {
  if (empty(*this)) return;
  long n = getNRow(), p = getNCol();
  std::vector<double> ss = elements(s);
  const double* a = readPtr();
  double* r = result.getPtr(0, 0);
  for (long j = 0; j < p; ++j)
    for (long i = 0; i < n; ++i) r[i + j * n] = a[i + j * n] * ss[j];
}

// k starting centres from an agglomerative clustering of the rows: Ward's
// criterion (merge the two clusters whose union raises the within-cluster
// sum of squares least), each cluster's nearest partner cached; the centres
// are the k clusters' means, in order of their first row.  Every method
// number gives this clustering.
void AbstractDoubleMatrix::hclustCenters(AbstractDoubleMatrix& result, long k, int) const {
  const long n = getNRow(), p = getNCol();
  if (k < 1 || n < k) throw AmlError{"fewer sample rows than centres"};
  if (result.getNRow() != k || result.getNCol() != p) throw AmlError{"centre matrix of the wrong size"};
  const double* a = readPtr();
  // The means are held row by row, so that cost() reads neighbouring values; the matrix itself
  // stays unchanged.
  std::vector<double> mean((size_t)(n * p));
  std::vector<double> size((size_t)n, 1.0);
  std::vector<char> alive((size_t)n, 1);
  for (long i = 0; i < n; ++i)
    for (long j = 0; j < p; ++j) mean[(size_t)(i * p + j)] = a[i + j * n];
  // The rise in the within-cluster sum of squares if x and y merge: sx * sy / (sx + sy) times the
  // squared distance of their means. Sizes 1 and 3 at squared distance 4 cost 3 / 4 * 4 = 3.
  auto cost = [&](long x, long y) {
    double d = 0;
    for (long j = 0; j < p; ++j) {
      const double t = mean[(size_t)(x * p + j)] - mean[(size_t)(y * p + j)];
      d += t * t;
    }
    return size[(size_t)x] * size[(size_t)y] / (size[(size_t)x] + size[(size_t)y]) * d;
  };
  std::vector<long> near((size_t)n, -1);
  std::vector<double> nearCost((size_t)n, 0);
  // Searches all living clusters for the cheapest partner of x. Only a strictly lower cost
  // replaces the one found, so ties go to the lower row; -1 remains when no other cluster is left.
  auto refresh = [&](long x) {
    near[(size_t)x] = -1;
    for (long y = 0; y < n; ++y)
      if (y != x && alive[(size_t)y]) {
        const double c = cost(x, y);
        if (near[(size_t)x] < 0 || c < nearCost[(size_t)x]) near[(size_t)x] = y, nearCost[(size_t)x] = c;
      }
  };
  for (long i = 0; i < n; ++i) refresh(i);
  // Each turn removes one cluster. Since k is at least 1, two or more are alive here and near[x]
  // names a partner. With k equal to n nothing merges and the centres are the rows themselves.
  for (long clusters = n; clusters > k; --clusters) {
    long x = -1;
    for (long i = 0; i < n; ++i)
      if (alive[(size_t)i] && (x < 0 || nearCost[(size_t)i] < nearCost[(size_t)x])) x = i;
    long y = near[(size_t)x];
    if (y < x) std::swap(x, y);  // the merged cluster keeps the lower row
    // The old sizes weight the two means, so size[x] may change only after the loop. Sizes 1 and 3
    // with values 8 and 4 give (8 + 12) / 4 = 5.
    const double sx = size[(size_t)x], sy = size[(size_t)y];
    for (long j = 0; j < p; ++j)
      mean[(size_t)(x * p + j)] = (sx * mean[(size_t)(x * p + j)] + sy * mean[(size_t)(y * p + j)]) / (sx + sy);
    size[(size_t)x] = sx + sy;
    // Row y keeps its old mean and size, and this flag alone takes it out of every later search.
    alive[(size_t)y] = 0;
    // Merging only raises Ward costs to the merged cluster, so only those
    // whose partner was x or y need a new search.
    for (long i = 0; i < n; ++i)
      if (alive[(size_t)i] && (i == x || near[(size_t)i] == x || near[(size_t)i] == y)) {
        refresh(i);
      } else if (alive[(size_t)i]) {
        // The cached partner of i was not touched, so its cost still holds; only the cost to the
        // merged cluster is new and has to be compared.
        const double c = cost(i, x);
        if (c < nearCost[(size_t)i]) near[(size_t)i] = x, nearCost[(size_t)i] = c;
      }
  }
  double* r = result.getPtr(0, 0);
  long c = 0;
  // Exactly k clusters are alive, each stored at its lowest row, so c runs from 0 to k - 1 and
  // fills the rows of the result.
  for (long i = 0; i < n; ++i)
    if (alive[(size_t)i]) {
      for (long j = 0; j < p; ++j) r[c + j * k] = mean[(size_t)(i * p + j)];
      ++c;
    }
}

// Factors the matrix in place: R ends up on and above the diagonal, the Householder vectors of Q
// below it, their scalars in tau. The methods from rank() to Rinv() read this layout, so qr() has
// to run before them.
void AbstractDoubleMatrix::qr(long piv) {
  if (empty(*this)) return;
  f_int m = getNRow(), n = getNCol(), info = 0, lwork = -1;
  double* a = getPtr(0, 0);
  long* jp = getPivotPtr(0);
  double* tau = getTauPtr(0);
  if (!jp || !tau) throw AmlError{"QR factorisation needs a QR object"};
  // On entry a nonzero mark moves a column to the front and exempts it from pivoting; piv = 2 with
  // four columns gives 1, 1, 0, 0. On return jp[j] is the 1-based number of the original column
  // now at position j.
  for (long j = 0; j < n; ++j) jp[j] = (piv > 0 && j < piv) ? 1 : 0;
  std::vector<double> tauw(std::min(m, n));
  double q = 0;
  // With lwork = -1 this call only reports the best workspace size in q; the factorisation is done
  // by the second call.
  dgeqp3_(&m, &n, a, &m, jp, tauw.data(), &q, &lwork, &info);
  lwork = (f_int)q;
  std::vector<double> work(std::max<f_int>(1, lwork));
  dgeqp3_(&m, &n, a, &m, jp, tauw.data(), work.data(), &lwork, &info);
  // There are only min(m, n) reflectors, so a 3 x 5 matrix gets three scalars and two zeros.
  for (long j = 0; j < n; ++j) tau[j] = j < (long)tauw.size() ? tauw[j] : 0.0;
}

long AbstractDoubleMatrix::rank(double tol) const {
  if (empty(*this)) return 0;
  return rankOf(readPtr(), getNRow(), std::min(getNRow(), getNCol()), tol);
}

// Estimates the reciprocal condition number of the leading upper triangle, in the 1-norm when flag
// is set and else in the infinity norm. Values near 0 mean nearly singular; what lies below the
// diagonal is not read.
double AbstractDoubleMatrix::rcond(bool flag) const {
  if (empty(*this)) return 0.0;
  f_int lda = getNRow(), n = std::min(getNRow(), getNCol()), info = 0;
  std::vector<double> work(3 * n);
  std::vector<f_int> iwork(n);
  double rc = 0.0;
  dtrcon_(flag ? "1" : "I", "U", "N", &n, readPtr(), &lda, &rc, work.data(), iwork.data(), &info,
          1, 1, 1);
  return rc;
}

// Replaces result by Q' times result, applying the stored reflectors one after another without
// forming Q.
void AbstractDoubleMatrix::qty(AbstractDoubleMatrix& result) const {
  if (empty(*this) || empty(result)) return;
  f_int m = getNRow(), k = std::min(getNRow(), getNCol()), nb = result.getNCol(), info = 0;
  if (result.getNRow() != m) throw AmlError{"right-hand side has the wrong number of rows"};
  const double* tau = const_cast<AbstractDoubleMatrix*>(this)->getTauPtr(0);
  f_int lwork = -1;
  double q = 0;
  double* c = result.getPtr(0, 0);
  dormqr_("L", "T", &m, &nb, &k, readPtr(), &m, tau, c, &m, &q, &lwork, &info, 1, 1);
  lwork = std::max<f_int>(1, (f_int)q);
  std::vector<double> work(lwork);
  dormqr_("L", "T", &m, &nb, &k, readPtr(), &m, tau, c, &m, work.data(), &lwork, &info, 1, 1);
}

// Least squares through the factor: result holds B on entry and the coefficients, one row per
// column of this matrix, on return.
void AbstractDoubleMatrix::solve(AbstractDoubleMatrix& result, double tol) const {
  if (empty(*this) || empty(result)) return;
  qty(result);
  long m = getNRow(), n = getNCol(), nb = result.getNCol();
  long r = rank(tol);
  // Copied out because result changes from m to n rows before the coefficients are stored.
  std::vector<double> z = elements(result);  // Q'B, m x nb
  const double* a = readPtr();
  std::vector<double> x(n * nb, 0.0);
  const long* jp = const_cast<AbstractDoubleMatrix*>(this)->getPivotPtr(0);
  for (long c = 0; c < nb; ++c) {
    std::vector<double> y(r);
    // Back substitution from the last kept row up. For R with rows (2, 1) and (0, 4) and
    // right-hand side (8, 8), y[1] = 8 / 4 = 2 and then y[0] = (8 - 2) / 2 = 3.
    for (long i = r - 1; i >= 0; --i) {
      double s = z[i + c * m];
      for (long j = i + 1; j < r; ++j) s -= a[i + j * m] * y[j];
      y[i] = s / a[i + i * m];
    }
    // Undoes the pivoting. With jp = 3, 1, 2 and rank 2, y[0] goes to coefficient 2 and y[1] to
    // coefficient 0 (counted from 0); coefficient 1, beyond the rank, stays 0.
    for (long i = 0; i < r; ++i) x[(jp[i] - 1) + c * n] = y[i];
  }
  result.resize(n, nb);
  std::memcpy(result.getPtr(0, 0), x.data(), sizeof(double) * n * nb);
}

void AbstractDoubleMatrix::ExtractQ(AbstractDoubleMatrix& result) const {
  if (empty(*this)) return;
  f_int m = getNRow(), k = std::min(getNRow(), getNCol()), info = 0, lwork = -1;
  // dorgqr_ overwrites the reflectors with the columns of Q, so it works on a copy and the
  // factorisation stays usable.
  std::vector<double> q(readPtr(), readPtr() + m * k);
  const double* tau = const_cast<AbstractDoubleMatrix*>(this)->getTauPtr(0);
  double w = 0;
  dorgqr_(&m, &k, &k, q.data(), &m, tau, &w, &lwork, &info);
  lwork = std::max<f_int>(1, (f_int)w);
  std::vector<double> work(lwork);
  dorgqr_(&m, &k, &k, q.data(), &m, tau, work.data(), &lwork, &info);
  result.resize(m, k);
  std::memcpy(result.getPtr(0, 0), q.data(), sizeof(double) * m * k);
}

void AbstractDoubleMatrix::ExtractR(AbstractDoubleMatrix& result) const {
  if (empty(*this)) return;
  long m = getNRow(), n = getNCol(), k = std::min(m, n);
  const double* a = readPtr();
  result.resize(k, n);
  result.zeros();
  double* r = result.getPtr(0, 0);
  // Below the diagonal lie the reflectors, not zeros, so only the upper part is copied. The
  // columns stay in pivoted order.
  for (long j = 0; j < n; ++j)
    for (long i = 0; i <= std::min(j, k - 1); ++i) r[i + j * k] = a[i + j * m];
}

// Inverts only the leading r x r block that the rank keeps and leaves the rest of the n x n result
// zero. Rows and columns stay in factor order; the pivots are not undone.
void AbstractDoubleMatrix::Rinv(AbstractDoubleMatrix& result, double tol) const {
  if (empty(*this)) return;
  long m = getNRow(), n = getNCol();
  f_int r = rank(tol), info = 0;
  const double* a = readPtr();
  std::vector<double> t(r * r, 0.0);
  for (long j = 0; j < r; ++j)
    for (long i = 0; i <= j; ++i) t[i + j * r] = a[i + j * m];
  if (r > 0) dtrtri_("U", "N", &r, t.data(), &r, &info, 1, 1);
  result.resize(n, n);
  result.zeros();
  double* p = result.getPtr(0, 0);
  for (long j = 0; j < r; ++j)
    for (long i = 0; i <= j; ++i) p[i + j * n] = t[i + j * r];
}

bool AbstractDoubleMatrix::choleski(AbstractDoubleMatrix& result) const {
  if (empty(*this)) return false;
  long m = getNRow();
  f_int k = std::min(m, getNCol()), info = 0;
  const double* a = readPtr();
  // Only the upper triangle is read, so the input counts as symmetric. The zeros below the
  // diagonal remain, and the result is a clean upper factor U with U'U equal to the input.
  std::vector<double> c(k * k, 0.0);
  for (long j = 0; j < k; ++j)
    for (long i = 0; i <= j; ++i) c[i + j * k] = a[i + j * m];
  dpotrf_("U", &k, c.data(), &k, &info, 1);
  // A nonzero info means that the block is not positive definite; result is then left as it was.
  if (info != 0) return false;
  if (result.getNRow() != k || result.getNCol() != k) result.resize(k, k);
  std::memcpy(result.getPtr(0, 0), c.data(), sizeof(double) * k * k);
  return true;
}

bool AbstractDoubleMatrix::backsolve(AbstractDoubleMatrix& result, const AbstractDoubleMatrix& b,
                                     TransOp op) const {
  if (empty(*this) || empty(b)) return false;
  long m = getNRow();
  f_int k = std::min(m, getNCol());
  const double* a = readPtr();
  // dtrsm_ does not test for singularity, so a zero or NaN on the diagonal is caught here, before
  // result is touched.
  for (long i = 0; i < k; ++i)
    if (a[i + i * m] == 0.0 || std::isnan(a[i + i * m])) return false;
  long br = b.getNRow(), bc = b.getNCol();
  // Bit 2 of op makes the rows of b the right-hand sides: a 4 x 2 b then gives four systems of
  // order 2. Only the first k entries of each are used.
  f_int nb = (op & 2) ? br : bc;
  const double* bp = b.readPtr();
  std::vector<double> x(k * nb);
  for (long c = 0; c < nb; ++c)
    for (long i = 0; i < k; ++i) x[i + c * k] = (op & 2) ? bp[c + i * br] : bp[i + c * br];
  f_int lda = m;
  double one = 1.0;
  // Solves in place in x, with the transposed triangle when bit 1 of op is set. The leading
  // dimension is the full row count m, so the triangle may be the top of a taller matrix, such as
  // a QR factor.
  dtrsm_("L", "U", (op & 1) ? "T" : "N", "N", &k, &nb, &one, a, &lda, x.data(), &k, 1, 1, 1, 1);
  if (result.getNRow() != k || result.getNCol() != nb) result.resize(k, nb);
  std::memcpy(result.getPtr(0, 0), x.data(), sizeof(double) * k * nb);
  return true;
}

}  // namespace aml
