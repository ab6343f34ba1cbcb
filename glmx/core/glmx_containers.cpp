/*
 * glmx_containers.cpp — the checked vectors and matrices of the adaptive
 * GLM library, their linear algebra (LU inverse, eigen-decomposition
 * generalised inverse and ridge repair), the engine message helpers and the
 * shared print routines.
 *
 * Containers never grow: capacity is fixed at construction and reshape
 * only moves the logical dimensions.  Access is checked against capacity.
 */
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "glmx/core/glmx.h"
#include "core/connections/error_text.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/object.h"
#include "stats/linalg/eispack.h"
#include "stats/linalg/lapack.h"

// ------------------------------------------------------------ vectors
glmxRealVector::glmxRealVector(long n) : length(n), capacity(n) {
  if (n > 0) {
    data = new double[n];
    owned = 1;
  } else {
    length = capacity = n > 0 ? n : 0;
  }
}
// Keeps the caller's pointer without copying, so writes go straight to the caller's array, which
// must outlive the vector.
glmxRealVector::glmxRealVector(double *p, long n) : data(p), length(n), capacity(n) {}
// A deep copy takes only the logical length: a source of capacity 10 reshaped to 3 gives a copy of
// capacity 3, which cannot be reshaped back to 10.
glmxRealVector::glmxRealVector(const glmxRealVector &o) {
  if (o.length > 0) {
    data = new double[o.length];
    owned = 1;
    length = capacity = o.length;
    for (long i = 0; i < o.length; i++) data[i] = o(i);
  }
}
glmxRealVector::~glmxRealVector() {
  if (owned) delete[] data;
  data = nullptr;
}
// Only the length moves; the elements stay where they are. Shrinking and then growing again within
// capacity brings the old values back into view rather than zeros.
void glmxRealVector::reshape(long n) {
  if (n > capacity)
    throw glmxError("Initial real vector allocation not large enough for requested reshape.");
  length = n;
}
void glmxRealVector::print(const char *title) const {
  glmxPrintf("\n%s\n", title);
  for (long i = 0; i < length; i++) glmxPrintf("%f ", (*this)(i));
  glmxPrintf("\n");
}

glmxIntVector::glmxIntVector(long n) : length(n), capacity(n) {
  if (n > 0) {
    data = new long[n];
    owned = 1;
  } else {
    length = capacity = 0;
  }
}
glmxIntVector::glmxIntVector(long *p, long n) : data(p), length(n), capacity(n) {}
glmxIntVector::glmxIntVector(const glmxIntVector &o) {
  if (o.length > 0) {
    data = new long[o.length];
    owned = 1;
    length = capacity = o.length;
    for (long i = 0; i < o.length; i++) data[i] = o(i);
  }
}
glmxIntVector::~glmxIntVector() {
  if (owned) delete[] data;
  data = nullptr;
  owned = 0;
}
void glmxIntVector::reshape(long n) {
  if (n > capacity)
    throw glmxError("Initial integer vector allocation not large enough for requested reshape.");
  length = n;
}
void glmxIntVector::print(const char *title) const {
  glmxPrintf("\n%s\n", title);
  for (long i = 0; i < length; i++) glmxPrintf("%ld ", (*this)(i));
  glmxPrintf("\n");
}

// ----------------------------------------------------------- matrices
glmxRealMatrix::glmxRealMatrix(long nr, long nc) : glmxRealMatrix(nr, nc, 1) {}
// The elements start uninitialised. A matrix with a zero dimension gets no storage but keeps the
// dimensions it was given, so a 5 by 0 matrix still reports 5 rows.
glmxRealMatrix::glmxRealMatrix(long nr, long nc, long ns)
    : nrow(nr), ncol(nc), nslab(ns), capacity(nr * nc * ns) {
  if (capacity > 0) {
    data = new double[capacity];
    owned = 1;
  } else {
    capacity = 0;
  }
}
glmxRealMatrix::glmxRealMatrix(double *p, long nr, long nc)
    : data(p), nrow(nr), ncol(nc), nslab(1), capacity(nr * nc) {
  // A null pointer yields a fully empty matrix, dimensions included, so loops over nrow or ncol do
  // nothing.
  if (p == nullptr) nrow = ncol = nslab = capacity = 0;
}
// Copies the logical elements by linear index together with the singular flag. Spare capacity in
// the source is not carried over, so the copy can only be reshaped to its own size or less.
glmxRealMatrix::glmxRealMatrix(const glmxRealMatrix &o)
    : nrow(o.nrow), ncol(o.ncol), nslab(o.nslab), singular(o.singular) {
  long size = o.nrow * o.ncol * o.nslab;
  if (size > 0) {
    data = new double[size];
    owned = 1;
    capacity = size;
    for (long k = 0; k < size; k++) data[k] = o(k);
  }
}
glmxRealMatrix::~glmxRealMatrix() {
  if (owned) delete[] data;
  data = nullptr;
}
// No element is moved. As storage is column-major, changing only the column count leaves the
// existing columns intact, which glmxDsBasis::getBasis relies on to append columns; changing the
// row count reassigns the values to other positions.
void glmxRealMatrix::reshape(long nr, long nc, long ns) {
  if (nr * nc * ns > capacity)
    throw glmxError("initial real matrix allocation not large enough for requested reshape.");
  nrow = nr;
  ncol = nc;
  nslab = ns;
}
void glmxRealMatrix::print(const char *title) const {
  glmxPrintf("\n%s\n", title);
  for (long i = 0; i < nrow; i++) {
    // The column index runs on through the slabs, so a matrix with 2 columns and 3 slabs prints 6
    // values on each row, slab after slab.
    for (long j = 0; j < ncol * nslab; j++) glmxPrintf("%f ", (*this)(i, j));
    glmxPrintf("\n");
  }
}

// Replaces the matrix by its inverse and, when b has data, sets x to the inverse times b. The
// matrix must be square, pivots must hold n entries, and x must not share storage with b, as each
// x(i) is written while later rows still read all of b.
void glmxRealMatrix::solve(const glmxRealVector &b, glmxRealVector &x, glmxIntVector &pivots,
                           glmxRealVector &work) {
  singular = 0;
  f_int n = nrow, info = 0;
  // The LU factors overwrite the matrix. If a pivot is exactly zero the method returns here,
  // leaving the factors in place of the original values and x untouched, so callers must test
  // singular before using either.
  dgetrf_(&n, &n, data, &n, pivots.data, &info);
  if (info != 0) {
    singular = 1;
    return;
  }
  // The full capacity is offered as workspace, whatever the current length. LAPACK needs at least
  // n entries; any nonzero info from the inversion is also reported through singular.
  f_int lwork = work.capacity;
  dgetri_(&n, data, &n, pivots.data, work.data, &lwork, &info);
  if (info != 0) {
    singular = 1;
    return;
  }
  if (b.data != nullptr)
    for (long i = 0; i < n; i++) {
      double s = 0;
      for (long j = 0; j < n; j++) s += (*this)(i, j) * b(j);
      x(i) = s;
    }
}

namespace {
// Eigen-decomposition of the n x n symmetric matrix held in a (column-major):
// eigenvalues ascending into lam, eigenvectors into vec.
void glmxEigen(const glmxRealMatrix &a, long n, std::vector<double> &lam,
               std::vector<double> &vec, double *work1) {
  // The EISPACK routine destroys its input, so it works on a packed n by n copy and the const
  // matrix stays intact.
  std::vector<double> copy(static_cast<size_t>(n * n)), fv2(static_cast<size_t>(n));
  for (long j = 0; j < n; j++)
    for (long i = 0; i < n; i++) copy[i + j * n] = a(i, j);
  lam.assign(static_cast<size_t>(n), 0.0);
  vec.assign(static_cast<size_t>(n * n), 0.0);
  // Declared outside the branch because work1 may point into it until the routine returns. A
  // caller that passes its own work1 must supply at least n doubles.
  std::vector<double> fv1;
  if (work1 == nullptr) {
    fv1.resize(static_cast<size_t>(n));
    work1 = fv1.data();
  }
  // A nonzero matz asks for the eigenvectors as well as the eigenvalues.
  f_int nm = n, nn = n, matz = 1, ierr = 0;
  rs_(&nm, &nn, copy.data(), lam.data(), &matz, vec.data(), work1, fv2.data(), &ierr);
  if (ierr != 0) throw glmxError("Error in eigenvalue decomposition computations");
}
}  // namespace

// Overwrites a symmetric matrix with its generalised inverse, built from the eigenvectors and the
// reciprocals of the eigenvalues that are large enough. The pivot argument is unused; x is written
// only when b has data, and must not overlap it.
void glmxRealMatrix::genInv(const glmxRealVector *b, glmxRealVector &x, glmxIntVector &,
                            glmxRealVector &work, glmxBoolean fix) {
  long n = nrow;
  if (n <= 0) return;
  std::vector<double> lam, V;
  // The caller's workspace is lent to the decomposition only if it is long enough; otherwise
  // glmxEigen allocates its own.
  glmxEigen(*this, n, lam, V, work.capacity >= n ? work.data : nullptr);
  // Eigenvalues come in ascending order, so the last is the largest and the first the smallest.
  double lmax = lam[static_cast<size_t>(n - 1)];
  bool now = false;
  // The test is relative to the largest eigenvalue: 1e-9 against 1e4 gives 1e-13 and counts as
  // singular, while 1e-9 against 1 does not. A negative smallest eigenvalue beside a positive
  // largest one also counts.
  if (lam[0] / lmax < 1e-12) {
    singular = 1;
    // Remembers the finding of this call alone, since the singular member may still be set from an
    // earlier one.
    now = true;
  }
  if (now && fix)
    for (auto &l : lam) l += lmax * 1e-12;
  // Read again because the ridge above also shifts the largest eigenvalue, and the cut-off below
  // is relative to it.
  lmax = lam[static_cast<size_t>(n - 1)];
  for (long i = 0; i < n; i++)
    for (long j = 0; j < n; j++) {
      double s = 0;
      // Directions whose relative eigenvalue is 1e-10 or less are left out, which avoids dividing
      // by almost nothing. For the 2 by 2 matrix of all 2s without fix, the eigenvalues are 0 and
      // 4; only 4 contributes, and every entry becomes 0.5 / 4 = 0.125.
      for (long k = 0; k < n; k++)
        if (lam[k] / lmax > 1e-10) s += V[i + k * n] * V[j + k * n] / lam[k];
      (*this)(i, j) = s;
    }
  if (b != nullptr && b->data != nullptr)
    for (long i = 0; i < n; i++) {
      double s = 0;
      for (long j = 0; j < n; j++) s += (*this)(i, j) * (*b)(j);
      x(i) = s;
    }
}

// Adds a small ridge in place, without testing first whether it is needed. Raising every
// eigenvalue by the same amount and rebuilding the matrix equals adding that amount to the
// diagonal: a largest eigenvalue of 100 adds 1e-10.
void glmxRealMatrix::fixUp() {
  long n = nrow;
  if (n <= 0) return;
  std::vector<double> lam, V;
  glmxEigen(*this, n, lam, V, nullptr);
  double lmax = lam[static_cast<size_t>(n - 1)];
  for (auto &l : lam) l += lmax * 1e-12;
  for (long i = 0; i < n; i++)
    for (long j = 0; j < n; j++) {
      double s = 0;
      for (long k = 0; k < n; k++) s += V[i + k * n] * lam[k] * V[j + k * n];
      (*this)(i, j) = s;
    }
}

glmxIntMatrix::glmxIntMatrix(long nr, long nc) : nrow(nr), ncol(nc), capacity(nr * nc) {
  if (capacity > 0) {
    data = new long[capacity];
    owned = 1;
  } else {
    capacity = 0;
  }
}
glmxIntMatrix::glmxIntMatrix(long *p, long nr, long nc)
    : data(p), nrow(nr), ncol(nc), capacity(nr * nc) {}
// As with the real matrix, the copy is deep and its capacity is exactly rows times columns.
glmxIntMatrix::glmxIntMatrix(const glmxIntMatrix &o) : nrow(o.nrow), ncol(o.ncol) {
  long size = o.nrow * o.ncol;
  if (size > 0) {
    data = new long[size];
    owned = 1;
    capacity = size;
    for (long k = 0; k < size; k++) data[k] = o(k);
  }
}
glmxIntMatrix::~glmxIntMatrix() {
  if (owned) delete[] data;
  data = nullptr;
}
void glmxIntMatrix::reshape(long nr, long nc) {
  if (nr * nc > capacity)
    throw glmxError("Initial integer matrix allocation not large enough for requested reshape.");
  nrow = nr;
  ncol = nc;
}
void glmxIntMatrix::print(const char *title) const {
  glmxPrintf("\n%s\n", title);
  for (long i = 0; i < nrow; i++) {
    for (long j = 0; j < ncol; j++) glmxPrintf("%ld ", (*this)(i, j));
    glmxPrintf("\n");
  }
}

// ------------------------------------------------------------- helpers
double getIntervalValue(double lower, double upper) {
  // Gives one representative value for a censored response, where NaN marks an absent bound: (NaN,
  // 6) gives 3, (2, NaN) gives 2 and (2, 6) gives 4. With both bounds NaN the result is NaN.
  if (std::isnan(lower)) return upper * 0.5;
  if (std::isnan(upper)) return lower;
  return (lower + upper) * 0.5;
}

void glmxPrintf(const char *fmt, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, fmt);
  // Text beyond 4095 characters is cut off, so long output has to be printed in pieces, as the
  // vector printers do.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // Passed as an argument rather than as the format, so percent signs in the finished text are not
  // interpreted a second time.
  S_newio_printf("%s", buf);
}

namespace {
// Puts the text into the evaluator's error stream and error buffer; returns
// the buffer to hand to Recover or Warning.
const char *glmxErrorText(s_evaluator *ev, const char *text, std::vector<char> &local) {
  if (ev != nullptr && ev->_error_file != nullptr && ev->_error_file != S_newio_stderr) {
    S_newio_fprintf(ev->_error_file, "%s", text);
    set_error_buf(ev);
    return ev->_error_buf;
  }
  // The copy includes the terminating zero. The returned pointer refers to the caller's vector,
  // which must stay alive and unchanged while the message is in use.
  local.assign(text, text + std::strlen(text) + 1);
  return local.data();
}
}  // namespace

void glmxWarning(const char *fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  s_evaluator *ev = S_evaluator;
  std::vector<char> local;
  Warning(glmxErrorText(ev, buf, local), nullptr, ev);
}

void glmxRaise(const char *text) {
  s_evaluator *ev = S_evaluator;
  std::vector<char> local;
  const char *msg = glmxErrorText(ev, text, local);
  // The pointer comparison tells which path glmxErrorText took; only text held in the local vector
  // needs the static copy, and that copy is cut at 1023 characters.
  if (msg == local.data()) {
    // Recover copies the message before it unwinds; keep a static copy so
    // the text outlives this frame.
    static char keep[1024];
    std::snprintf(keep, sizeof keep, "%s", text);
    msg = keep;
  }
  Recover(msg, nullptr, ev);
}

// --------------------------------------------------- exported routines
void dgetrs2_(long *trans, long *n, long *nrhs, double *a, long *lda, long *ipiv, double *b,
              long *ldb, long *info) {
  // Callers pass the choice as an integer: 1 solves with the matrix itself, any other value with
  // its transpose. The final 1 in the call is the hidden Fortran length of the character argument.
  char t = *trans == 1 ? 'N' : 'T';
  dgetrs_(&t, n, nrhs, a, lda, ipiv, b, ldb, info, 1);
}

void printMessage(long code) {
  static const char *const texts[] = {"X convergence",
                                      "Relative function convergence",
                                      "Both x and relative function convergence",
                                      "Absolute function convergence",
                                      "Singular convergence",
                                      "False convergence",
                                      "Function evaluation limit reached",
                                      "Iteration limit reached",
                                      "ERROR : invalid output code 11",
                                      "ERROR : invalid output code 12",
                                      "ERROR : invalid output code 13",
                                      "ERROR : invalid output code 14",
                                      "LIV is too small",
                                      "LV is too small",
                                      "ERROR : invalid output code 17",
                                      "negative component in scale vector"};
  // Codes are one-based, so 7 picks texts[6], the function evaluation limit. Codes outside 1 to
  // 16, such as 0 or 17, get the general message instead of reading past the table.
  const char *t = code >= 1 && code <= 16 ? texts[code - 1] : "cannot complete optimization";
  glmxPrintf("\n\n%s\n\n", t);
}

void printIntVector(const char *name, long n, const long *values) {
  glmxPrintf("%s ", name);
  if (values != nullptr)
    for (long i = 0; i < n; i++) glmxPrintf("%ld  ", values[i]);
  glmxPrintf("\n");
}

void printDoubleVector(const char *name, long n, const double *values) {
  glmxPrintf("%s ", name);
  // Sixteen decimals in exponent form give 17 significant digits, enough to recover a double
  // exactly. A null array prints just the name.
  if (values != nullptr)
    for (long i = 0; i < n; i++) glmxPrintf("%.16e  ", values[i]);
  glmxPrintf("\n");
}

// A titled matrix, one numbered row a line.
void printDoubleMatrix(const char *title, const hareMatrix *m) {
  glmxPrintf("%s\n", title);
  if (m != nullptr)
    for (long i = 0; i < m->nrow; i++) {
      glmxPrintf("%ld  ", i);
      // Values are stored by column, so stepping along a row jumps nrow entries. The row labels
      // start at 0.
      for (long j = 0; j < m->ncol; j++) glmxPrintf("%.16e  ", m->values[i + j * m->nrow]);
      glmxPrintf("\n");
    }
  glmxPrintf("\n");
}

// Recursive dump of an engine value: name, header kind, length and mode,
// then its values by mode, and the components of lists and structures.
void printTree(s_object *obj) {
  // Holds the nesting level across recursive calls. Each call must reach the decrement at the end,
  // so an early return added here would leave later dumps indented too far.
  static int depth = 0;
  depth++;
  glmxPrintf("\n%d", depth);
  for (int i = 0; i < depth - 1; i++) glmxPrintf("---");
  glmxPrintf("NAME=%s, TYPE=%d, LENGTH=%ld, MODE=%d\n                   VALUE=",
             obj->name != nullptr ? obj->name : "", obj->Type, obj->length, obj->mode);
  if (obj->length == 0) {
    glmxPrintf("NULL");
  } else {
    int mode = obj->mode;
    bool known = mode == 1 || mode == 2 || mode == 3 || mode == 4 || mode == 5 || mode == 6 ||
                 mode == 21;
    if (!known) {
      glmxPrintf("for mode not recognized.");
    } else {
      for (long i = 0; i < obj->length; i++) {
        // Starts a new line after every fifth value. Both formats take the empty string and pad it
        // to the indent width, narrower for mode 4.
        if (i > 0 && i % 5 == 0) glmxPrintf(mode == 4 ? "\n%21s" : "\n%24s", "");
        switch (mode) {
          case 4: glmxPrintf("%f, ", obj->value.Double[i]); break;
          case 3: glmxPrintf("%f, ", static_cast<double>(obj->value.Float[i])); break;
          case 1:
          case 2: glmxPrintf("%ld, ", obj->value.Long[i]); break;
          case 5: glmxPrintf("\"%s\", ", obj->value.Char[i]); break;
          // Only modes 6 and 21 get here, as others were filtered out by known; their component
          // addresses are listed before the components themselves are dumped below.
          default: glmxPrintf("%p, ", static_cast<void *>(obj->value.tree[i])); break;
        }
      }
    }
    if (mode == 6 || mode == 21)
      for (long i = 0; i < obj->length; i++) printTree(obj->value.tree[i]);
  }
  depth--;
}
