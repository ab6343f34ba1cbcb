/*
 * vc_design.cpp — the random-effect design in compressed sparse columns and
 * the dense cross-products the variance-components fitters work from.
 *
 * Z is never formed as a whole: a column is scattered into a work vector of
 * n zeros when it is needed (a later entry for the same row overwrites an
 * earlier one), and inner products with it run over that column's distinct
 * rows only, so each product costs the column's nonzeros, not n.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/interface/arg_lengths.h"
#include "core/memory/object.h"
#include "stats/linalg/lapack.h"
#include "stats/linalg/linpack_qr.h"
#include "stats/varcomp/varcomp.h"

// Hands the message to Recover. The code calling it puts no return after the call, so it counts on
// control not coming back.
void vvc::fail(const char *msg) { Recover(msg, nullptr, S_evaluator); }

// Walks the sizes once, opening a new term each time the running total falls short of column i.
// Terms of size 0 are passed over: sizes 2, 0, 3 with q = 5 give 0, 0, 2, 2, 2. The index t has no
// bound of its own, so the sizes must add up to at least q.
void vvc::term_map(long q, const f_int *sizes, long *term) {
  long t = 0, cum = 0;
  for (long i = 1; i <= q; ++i) {
    while (cum < i) {
      if (sizes[t] < 0) fail("term sizes must not be negative");
      cum += sizes[t++];
    }
    term[i - 1] = t - 1;
  }
}

// Confirms that the sizes cover q columns and returns how many were read, or -1 when the length of
// the array is not known. With a negative most it stops once q is reached: sizes 2, 3, 4 and q = 5
// return 2. With most = 3 all three are read, and their sum of 9 is an error because the fit must
// be exact.
long vvc::check_terms(const char *routine, long q, const f_int *sizes, long most) {
  long have = S_arg_length(sizes);
  if (have < 0) return -1;
  // An array longer than most is accepted, but the entries past it are not looked at.
  if (most >= 0 && most < have) have = most;
  long t = 0;
  double cum = 0;
  while (cum < q || (most >= 0 && t < have)) {
    if (t >= have)
      S_error("%s: argument sizes adds up to %.0f, needs at least %ld", routine, cum, q);
    // NA is tested ahead of the sign so that a missing size gets its own message.
    if (sizes[t] == S_INT_NA) S_error("%s: argument sizes is NA, it must be a size", routine);
    if (sizes[t] < 0) S_error("%s: argument sizes is %ld, it must not be negative", routine, (long)sizes[t]);
    cum += sizes[t++];
  }
  if (most >= 0 && cum != q) S_error("%s: argument sizes adds up to %.0f, it must add up to q (%ld)", routine, cum, q);
  return t;
}

// Gives the length that rows and vals must have, as a double so that a large total cannot wrap.
// Negative counts are skipped here because the SparseZ constructor rejects them.
double vvc::design_entries(long q, const f_int *count) {
  double s = 0;
  for (long j = 0; j < q; ++j)
    if (count[j] > 0) s += count[j];
  return s;
}

// The length x needs depends on the highest column listed, not on how many are listed: n = 10 with
// columns 1 and 4 needs 40 values. An empty list needs none.
double vvc::listed_columns(long n, long p, const f_int *cols) {
  double m = 0;
  for (long i = 0; i < p; ++i)
    if (cols[i] > m) m = cols[i];
  return double(n) * m;
}

// Job 11 makes dtrsl_ solve with the transpose of an upper triangle, and the solution replaces b.
// A nonzero result is the index of a zero diagonal element of R; q = 0 returns 0 and leaves b
// alone.
f_int vvc::solve_rt(long q, double *r, double *b) {
  f_int n = q, job = 11, info = 0;
  if (n > 0) dtrsl_(r, &n, &n, b, &job, &info);
  return info;
}

namespace {

/* One column of Z at a time: its values scattered into a dense vector and
 * the list of its distinct rows (0-based). */
struct SparseZ {
  long n, q;
  // The design arrays are borrowed from the caller and must outlive this object.
  const f_int *count, *rows;
  const double *vals;
  // Has q + 1 elements, so column j ends where column j + 1 begins, even for an empty column:
  // counts 2, 0, 3 give 0, 2, 2, 5.
  std::vector<long> start;  // first entry of each column
  // What is stored is the tag given to scatter, which need not be a column number. The initial -1
  // matches no tag, since callers number theirs from 0.
  std::vector<long> stamp;  // last column that touched each row
  SparseZ(long n_, long q_, const f_int *count_, const f_int *rows_, const double *vals_)
      : n(n_), q(q_), count(count_), rows(rows_), vals(vals_), start(q_ + 1, 0), stamp(n_, -1) {
    for (long j = 0; j < q; ++j) {
      if (count[j] < 0) vvc::fail("column counts of the random-effect design must not be negative");
      start[j + 1] = start[j] + count[j];
    }
    // Row numbers count from 1. Checking them once here lets scatter index dense and stamp without
    // a test per entry.
    for (long e = 0; e < start[q]; ++e)
      if (rows[e] < 1 || rows[e] > n) vvc::fail("row number of the random-effect design out of range");
  }
  /* Scatter column j into dense (assumed zero) and list its distinct rows. */
  void scatter(long j, double *dense, std::vector<long> &rws, long tag) {
    rws.clear();
    for (long e = start[j]; e < start[j + 1]; ++e) {
      long r = rows[e] - 1;
      dense[r] = vals[e];
      // A row that occurs twice in the column must be listed once, or dot_rows would add its
      // product twice. This works only if each scatter gets a tag not used before on this object;
      // with a repeated tag, rows still carrying it would be left out of the list.
      if (stamp[r] != tag) {
        stamp[r] = tag;
        rws.push_back(r);
      }
    }
  }
  // Undoes a scatter by touching the listed rows only, so rws must still be the list which that
  // scatter filled.
  static void clear(double *dense, const std::vector<long> &rws) {
    for (long r : rws) dense[r] = 0;
  }
};

// Equals the full inner product as long as one of the two vectors is zero outside the listed rows.
double dot_rows(const std::vector<long> &rws, const double *a, const double *b) {
  double s = 0;
  for (long r : rws) s += a[r] * b[r];
  return s;
}

// Checks the lower bound only; the highest column enters through listed_columns, which sets the
// length x must have.
void check_cols(long p, const f_int *cols) {
  for (long i = 0; i < p; ++i)
    if (cols[i] < 1) vvc::fail("column number of the fixed-effect matrix out of range");
}

}  // namespace

/* Compressed columns of Z from the (row, column, value) description; the
 * entries of one column keep their input order. */
void S_Zcol(s_int *nrow, s_int *ncol, s_int *nnz, s_int *count, s_int *rows, double *vals_out, s_int *cols,
            double *vals, s_int *end) {
  {
    const s_arg_check check("S_Zcol");
    check.size(nrow, "nrow");
    const double nc = check.size(ncol, "ncol"), nz = check.size(nnz, "nnz");
    check(count, nc, "count");
    check(rows, nz, "rows");
    check(vals_out, nz, "vals");
    check(cols, nz, "cols");
    check(vals, nz, "values");
    check(end, nc, "end");
  }
  const long nz = *nnz, nc = *ncol, nr = *nrow;
  // With no entries the output arrays keep what the caller put there.
  if (nz <= 0) return;
  if (nr < 1 || nc < 1) vvc::fail("the random-effect design needs at least one row and one column");
  for (long i = 0; i < nz; ++i)
    if (cols[i] < 1 || cols[i] > nc) vvc::fail("column number of the random-effect design out of range");
  for (long j = 0; j < nc; ++j) count[j] = 0;
  for (long i = 0; i < nz; ++i) ++count[cols[i] - 1];
  // A counting sort: end[j] begins as the first free slot of column j and moves up by one per
  // entry stored, so it finishes as the column's end. For cols 2, 1, 2 and three rows, end starts
  // as 0, 1, rows becomes 2, 1, 3 and end finishes as 1, 3.
  end[0] = 0;
  for (long j = 1; j < nc; ++j) end[j] = end[j - 1] + count[j - 1];
  for (long i = 0; i < nz; ++i) {
    long j = cols[i] - 1;
    // The row is not passed in but follows from the position, since the entries come in runs of
    // nrow: with nr = 3, entry i = 4 is row 2.
    rows[end[j]] = i % nr + 1;
    // Copying the bytes keeps the exact bit pattern, including that of a NaN.
    std::memcpy(&vals_out[end[j]], &vals[i], sizeof(double));
    ++end[j];
  }
}

/* Two parallel arrays of k interleaved groups regrouped group by group
 * (a k × a matrix stored by column turned into row-by-row order). */
void S_Zrow(s_int *k, s_int *unused, s_int *n, void *out1, void *out2, void *in1, void *in2, s_int *pos) {
  (void)*unused;
  const long nn = *n, kk = *k;
  if (nn <= 0) return;
  if (kk < 1 || nn % kk != 0) vvc::fail("the number of entries must be a multiple of the number of groups");
  const long a = nn / kk;
  // Each group owns a stretch of a slots, and pos[g] is its next free one. For k = 2 and six
  // entries pos starts at 0, 3 and the input positions come out in the order 0, 2, 4, 1, 3, 5.
  for (long g = 0; g < kk; ++g) pos[g] = a * g;
  // Elements are moved as 64-bit units whatever their type, so both arrays must hold 8-byte
  // elements.
  auto *o1 = static_cast<std::uint64_t *>(out1), *o2 = static_cast<std::uint64_t *>(out2);
  auto *i1 = static_cast<const std::uint64_t *>(in1), *i2 = static_cast<const std::uint64_t *>(in2);
  for (long j = 0; j < nn; ++j) {
    long g = j % kk;
    o1[pos[g]] = i1[j];
    o2[pos[g]] = i2[j];
    ++pos[g];
  }
}

/* Z'Z, full and symmetric. */
void wzz_(f_int *n, f_int *q, f_int *count, f_int *, f_int *, f_int *rows, double *vals, double *work,
          double *work2, double *ztz) {
  {
    const s_arg_check check("wzz_");
    const double nd = check.size(n, "n"), qd = check.size(q, "q");
    check(count, qd, "count");
    // The length of count is checked before this call, which reads all q counts.
    const double e = vvc::design_entries(*q, count);
    check(rows, e, "rows");
    check(vals, e, "vals");
    check(work, nd, "work");
    check(work2, nd, "work2");
    check(ztz, qd * qd, "ztz");
  }
  const long nn = *n, qq = *q;
  if (qq <= 0) return;
  SparseZ z(nn, qq, count, rows, vals);
  // The work vectors arrive with arbitrary contents, and the products below rely on zeros in the
  // rows a column does not touch.
  for (long r = 0; r < nn; ++r) work[r] = work2[r] = 0;
  std::vector<long> rj, ri;
  // Column i is scattered again for every later j, so its own number would not do as a tag: rows
  // untouched since the previous time would look already listed. A running number makes every
  // scatter distinct.
  long tag = 0;
  for (long j = 0; j < qq; ++j) {
    z.scatter(j, work, rj, tag++);
    ztz[j + qq * j] = dot_rows(rj, work, work);
    for (long i = 0; i < j; ++i) {
      z.scatter(i, work2, ri, tag++);
      // Runs over the rows of column i; rows where column j has no entry contribute zero because
      // work is clear there.
      double s = dot_rows(ri, work2, work);
      SparseZ::clear(work2, ri);
      ztz[i + qq * j] = ztz[j + qq * i] = s;
    }
    SparseZ::clear(work, rj);
  }
}

/* Z'y. */
void wzy_(f_int *n, double *y, f_int *q, f_int *count, f_int *, f_int *, f_int *rows, double *vals,
          double *work, double *zty) {
  {
    const s_arg_check check("wzy_");
    const double nd = check.size(n, "n"), qd = check.size(q, "q");
    check(y, nd, "y");
    check(count, qd, "count");
    const double e = vvc::design_entries(*q, count);
    check(rows, e, "rows");
    check(vals, e, "vals");
    check(work, nd, "work");
    check(zty, qd, "zty");
  }
  const long nn = *n, qq = *q;
  if (qq <= 0) return;
  SparseZ z(nn, qq, count, rows, vals);
  for (long r = 0; r < nn; ++r) work[r] = 0;
  std::vector<long> rj;
  for (long j = 0; j < qq; ++j) {
    // Each column is scattered just once in this routine, so its number serves as the tag.
    z.scatter(j, work, rj, j);
    zty[j] = dot_rows(rj, work, y);
    SparseZ::clear(work, rj);
  }
}

/* y'y. */
void wyy_(f_int *n, double *y, double *yty) {
  {
    const s_arg_check check("wyy_");
    check(y, check.size(n, "n"), "y");
    check(yty, 1, "yty");
  }
  f_int one = 1;
  *yty = *n > 0 ? ddot_(n, y, &one, y, &one) : 0.0;
}

/* X'Z for the listed columns of X: element (i, j) at i + p·j. */
void wxz_(f_int *n, double *x, f_int *p, f_int *cols, f_int *q, f_int *count, f_int *, f_int *, f_int *rows,
          double *vals, double *work, double *xtz) {
  {
    const s_arg_check check("wxz_");
    const double nd = check.size(n, "n"), pd = check.size(p, "p"), qd = check.size(q, "q");
    check(cols, pd, "cols");
    check_cols(*p, cols);
    check(x, vvc::listed_columns(*n, *p, cols), "x");
    check(count, qd, "count");
    const double e = vvc::design_entries(*q, count);
    check(rows, e, "rows");
    check(vals, e, "vals");
    check(work, nd, "work");
    check(xtz, pd * qd, "xtz");
  }
  const long nn = *n, pp = *p, qq = *q;
  if (qq <= 0 || pp <= 0) return;
  check_cols(pp, cols);
  SparseZ z(nn, qq, count, rows, vals);
  for (long r = 0; r < nn; ++r) work[r] = 0;
  std::vector<long> rj;
  for (long j = 0; j < qq; ++j) {
    z.scatter(j, work, rj, j);
    // X is stored by column with n rows, and cols counts from 1, so listed column c starts at n·(c
    // - 1).
    for (long i = 0; i < pp; ++i) xtz[i + pp * j] = dot_rows(rj, work, x + nn * (cols[i] - 1));
    SparseZ::clear(work, rj);
  }
}

/* X'y for the listed columns. */
void wxy_(f_int *n, double *x, f_int *p, f_int *cols, double *y, double *xty) {
  {
    const s_arg_check check("wxy_");
    const double nd = check.size(n, "n"), pd = check.size(p, "p");
    check(cols, pd, "cols");
    check_cols(*p, cols);
    check(x, vvc::listed_columns(*n, *p, cols), "x");
    check(y, nd, "y");
    check(xty, pd, "xty");
  }
  f_int one = 1;
  check_cols(*p, cols);
  for (long i = 0; i < *p; ++i) xty[i] = ddot_(n, x + *n * (cols[i] - 1), &one, y, &one);
}

/* X'X for the listed columns, full and symmetric. */
void wxx_(f_int *n, double *x, f_int *p, f_int *cols, double *xtx) {
  {
    const s_arg_check check("wxx_");
    check.size(n, "n");
    const double pd = check.size(p, "p");
    check(cols, pd, "cols");
    check_cols(*p, cols);
    check(x, vvc::listed_columns(*n, *p, cols), "x");
    check(xtx, pd * pd, "xtx");
  }
  f_int one = 1;
  const long pp = *p, nn = *n;
  check_cols(pp, cols);
  for (long i = 0; i < pp; ++i) {
    double *xi = x + nn * (cols[i] - 1);
    xtx[i + pp * i] = ddot_(n, xi, &one, xi, &one);
    for (long j = i + 1; j < pp; ++j) xtx[i + pp * j] = xtx[j + pp * i] = ddot_(n, xi, &one, x + nn * (cols[j] - 1), &one);
  }
}

/* r − Σ coef[k]·x_cols[k]. */
void resa_(f_int *n, double *x, f_int *p, f_int *cols, double *r, double *coef) {
  f_int one = 1;
  check_cols(*p, cols);
  for (long k = 0; k < *p; ++k) {
    // daxpy_ adds a multiple of the column, hence the negated coefficient. The residual is updated
    // in place.
    double a = -coef[k];
    daxpy_(n, &a, x + *n * (cols[k] - 1), &one, r, &one);
  }
}

/* r − Σ coef[j]·z_j. */
void resb_(f_int *n, double *r, f_int *q, f_int *count, f_int *, f_int *, f_int *rows, double *vals,
           double *coef, double *work) {
  const long nn = *n, qq = *q;
  if (qq <= 0) return;
  SparseZ z(nn, qq, count, rows, vals);
  for (long i = 0; i < nn; ++i) work[i] = 0;
  std::vector<long> rj;
  for (long j = 0; j < qq; ++j) {
    z.scatter(j, work, rj, j);
    // Goes over distinct rows, so a row repeated within a column is subtracted once with its last
    // value, matching how wzz_ and wzy_ treat it.
    for (long i : rj) r[i] -= coef[j] * work[i];
    SparseZ::clear(work, rj);
  }
}
