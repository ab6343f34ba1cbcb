// Block-diagonal sparse matrices: index helpers between the packed block
// storage and matrix positions, the product with a vector or matrix, and the
// product with the (generalised Cholesky) factor L D^(1/2) or its transpose.
//
// Packed order: block after block; within a block of size b, column c holds
// its b - c elements from the diagonal down, so the diagonal of column c sits
// c*b - c(c-1)/2 values after the block start.  Products cost sum b^2 per
// column of y instead of n^2, and never allocate.
#include "stats/survival/bdsmatrix.h"

#include "stats/survival/argcheck.h"

#include <cmath>

#include "core/evaluator/errors.h"
#include "core/interface/arg_lengths.h"
#include "core/memory/alloc.h"

namespace {

// Sum of block sizes, checking each is at least 1 (a .C caller's mistake
// would otherwise index outside its arrays).
long block_rows(const char *who, long nblock, const s_int *bsize) {
  long brow = 0;
  for (long k = 0; k < nblock; k++) {
    if (static_cast<int>(bsize[k]) < 1)
      S_error("%s: block %ld has size %ld, it must be at least 1", who, k + 1,
              static_cast<long>(static_cast<int>(bsize[k])));
    brow += static_cast<int>(bsize[k]);
  }
  return brow;
}

// The number of packed block values, sum b(b+1)/2, after checking that
// bsize holds nblock sizes (each checked by block_rows).
double packed_length(const survival::ArgCheck &check, long nblock, const s_int *bsize) {
  check(bsize, nblock, "bsize");
  double len = 0;
  for (long k = 0; k < nblock; k++) {
    const double b = static_cast<int>(bsize[k]);
    len += b > 0 ? b * (b + 1) / 2 : 0;
  }
  return len;
}

}  // namespace

// 1-based packed positions of each element, as (row, column) of the matrix.
void S_bdsmatrix_index2(s_int *nblock, s_int *bsize, s_int *rows, s_int *cols) {
  const survival::ArgCheck check("S_bdsmatrix_index2");
  check(nblock, 1, "nblock");
  int nb = static_cast<int>(*nblock);
  const double len = packed_length(check, nb, bsize);
  check(rows, len, "rows");
  check(cols, len, "cols");
  block_rows("S_bdsmatrix_index2", nb, bsize);
  long p = 0, s = 0;
  for (int k = 0; k < nb; k++) {
    int b = static_cast<int>(bsize[k]);
    for (int c = 0; c < b; c++)
      for (int j = c; j < b; j++) {
        rows[p] = s + j + 1;
        cols[p] = s + c + 1;
        p++;
      }
    s += b;
  }
}

// Position of each packed element in the blocks stored as full b x b
// matrices one after another.
void S_bdsmatrix_index3(s_int *nblock, s_int *bsize, s_int *index) {
  const survival::ArgCheck check("S_bdsmatrix_index3");
  check(nblock, 1, "nblock");
  int nb = static_cast<int>(*nblock);
  check(index, packed_length(check, nb, bsize), "index");
  block_rows("S_bdsmatrix_index3", nb, bsize);
  long p = 0, q = 0;
  for (int k = 0; k < nb; k++) {
    long b = static_cast<int>(bsize[k]);
    for (long c = 0; c < b; c++)
      for (long j = c; j < b; j++) index[p++] = q + c * b + j + 1;
    q += b * b;
  }
}

// Packed positions of the submatrix of rows `rows` (and the same columns);
// bsize becomes the block sizes of that submatrix.
void S_bdsmatrix_index1(s_int *nblock, s_int *bsize, s_int *flag, s_int *nrow, s_int *rows,
                        s_int *indexa, s_int *indexb, s_int *indexc) {
  const survival::ArgCheck check("S_bdsmatrix_index1");
  check(nblock, 1, "nblock");
  int nb = static_cast<int>(*nblock);
  if (nb < 1) return;
  packed_length(check, nb, bsize);
  check(flag, 3, "flag");
  check(nrow, 1, "nrow");
  const double nrr = static_cast<int>(*nrow) > 0 ? static_cast<int>(*nrow) : 0;
  check(rows, nrr, "rows");
  if (static_cast<int>(flag[0]) == 1) check(indexa, nrr * nrr, "indexa");
  if (static_cast<int>(flag[1]) == 1) check(indexb, nrr, "indexb");
  // indexc takes sum m(m+1)/2 over the selected rows' blocks: checked as it fills.
  const long room_c = static_cast<int>(flag[2]) == 1 ? S_arg_length(indexc) : -1;
  long brow = block_rows("S_bdsmatrix_index1", nb, bsize);
  int nr = static_cast<int>(*nrow);
  if (nr < 1) S_error("S_bdsmatrix_index1: no rows selected");
  for (int i = 0; i < nr; i++) {
    long r = static_cast<int>(rows[i]);
    if (r < 0 || r >= brow || (i > 0 && r <= static_cast<int>(rows[i - 1])))
      S_error("S_bdsmatrix_index1: the selected rows must increase strictly within 0 to %ld",
              brow - 1);
  }
  bool fa = static_cast<int>(flag[0]) == 1, fb = static_cast<int>(flag[1]) == 1,
       fc = static_cast<int>(flag[2]) == 1;
  long g = 0, p = 0;  // global index, 0-based packed position of its diagonal
  int i = 0;
  long nb_out = 0, nc_out = 0;
  for (int k = 0; k < nb; k++) {
    long b = static_cast<int>(bsize[k]);
    long s = g, last = s + b - 1;
    int m = 0;
    for (; g <= last; g++) {
      if (g == static_cast<int>(rows[i])) {
        m++;
        for (int e = i; e < nr && static_cast<int>(rows[e]) <= last; e++) {
          long v = p + (static_cast<int>(rows[e]) - g) + 1;
          if (fa) {
            indexa[static_cast<long>(i) * nr + e] = v;
            indexa[static_cast<long>(e) * nr + i] = v;
          }
          if (fc) {
            if (room_c >= 0 && nc_out >= room_c)
              S_error("S_bdsmatrix_index1: argument indexc has length %ld, too short for the selected blocks", room_c);
            indexc[nc_out++] = v;
          }
        }
        if (fb) indexb[nb_out++] = p + 1;
        if (++i == nr) {
          bsize[k] = m;
          for (int k2 = k + 1; k2 < nb; k2++) bsize[k2] = 0;
          return;
        }
      }
      p += s + b - g;  // the packed column of g holds s+b-g values
    }
    bsize[k] = m;
  }
}

namespace {

// result[0..brow) = (block part) y, blocks packed in bmat.
void block_product(int nblock, const int *bsize, const double *bmat, const double *y,
                   double *result) {
  long p = 0, s = 0;
  for (int k = 0; k < nblock; k++) {
    int b = bsize[k];
    for (int t = 0; t < b; t++) result[s + t] = 0;
    for (int c = 0; c < b; c++) {
      result[s + c] += bmat[p] * y[s + c];
      for (int r = c + 1; r < b; r++) {
        result[s + r] += bmat[p + r - c] * y[s + c];
        result[s + c] += bmat[p + r - c] * y[s + r];
      }
      p += b - c;
    }
    s += b;
  }
}

// Adds the border coupling to result[0..brow) and writes result[brow..n).
void border_product(long n, long brow, const double *rmat, long ldr, const double *y,
                    double *result) {
  long nr = n - brow;
  for (long c = 0; c < nr; c++) {
    const double *col = rmat + c * ldr;
    double yc = y[brow + c];
    for (long r = 0; r < brow; r++) result[r] += col[r] * yc;
  }
  for (long c = 0; c < nr; c++) {
    const double *col = rmat + c * ldr;
    double sum = 0;
    for (long r = 0; r < n; r++) sum += col[r] * y[r];
    result[brow + c] = sum;
  }
}

}  // namespace

// y = A y for each column of y, A with off-block value offdiag; bmat comes
// back with offdiag subtracted when offdiag is not 0.
void S_bdsmatrix_prod(s_int *nblock, s_int *bsize, s_int *ydim, double *bmat, double *rmat,
                      double *offdiag, double *temp, s_int * /*itemp*/, double *y) {
  const survival::ArgCheck check("S_bdsmatrix_prod");
  check(nblock, 1, "nblock");
  int nb = static_cast<int>(*nblock);
  const double len = packed_length(check, nb, bsize);
  long brow = block_rows("S_bdsmatrix_prod", nb, bsize);
  check(ydim, 2, "ydim");
  long n = static_cast<int>(ydim[0]), ncol = static_cast<int>(ydim[1]);
  if (brow > n) S_error("S_bdsmatrix_prod: the blocks cover %ld rows, more than the %ld of y", brow, n);
  if (ncol < 0) S_error("S_bdsmatrix_prod: y has %ld columns", ncol);
  check(bmat, len, "bmat");
  check(rmat, static_cast<double>(n) * (n - brow), "rmat");
  check(offdiag, 1, "offdiag");
  check(temp, n, "temp");
  check(y, static_cast<double>(n) * ncol, "y");
  int small[64];
  int *bs = nb <= 64 ? small : static_cast<int *>(S_alloc_no_s_evaluator(nb, sizeof(int)));
  long bdsize = 0;
  for (int k = 0; k < nb; k++) {
    bs[k] = static_cast<int>(bsize[k]);
    bdsize += static_cast<long>(bs[k]) * (bs[k] + 1) / 2;
  }
  double off = *offdiag;
  bool has_off = !(off == 0);  // a NaN counts as non-zero
  if (has_off)
    for (long p = 0; p < bdsize; p++) bmat[p] -= off;
  for (long j = 0; j < ncol; j++) {
    double *yj = y + j * n;
    double total = 0;
    if (has_off) {
      for (long r = 0; r < brow; r++) total += yj[r];
      total *= off;
    }
    block_product(nb, bs, bmat, yj, temp);
    if (n > brow) border_product(n, brow, rmat, n, yj, temp);
    for (long r = 0; r < brow; r++) yj[r] = total + temp[r];
    for (long r = brow; r < n; r++) yj[r] = temp[r];
  }
}

// result = A y for compiled callers (no off-block value).
void S_bdsmatrix_prod2(int nblock, int *bsize, int n, double *bmat, double *rmat, double *y,
                       double *result, int * /*itemp*/) {
  long brow = 0;
  for (int k = 0; k < nblock; k++) brow += bsize[k];
  block_product(nblock, bsize, bmat, y, result);
  if (n > brow) border_product(n, brow, rmat, n, y, result);
}

namespace {

// y = D^(1/2) L' y for one vector read with stride `inc` (the transposed
// factor product); rmat's border columns are ldr apart.
void factor_transpose_product(long ldr, int nblock, const int *bsize, const double *bmat,
                              const double *rmat, long n, double *y, long inc) {
  long brow = 0;
  for (int k = 0; k < nblock; k++) brow += bsize[k];
  long nr = n - brow;
  long p = 0, s = 0;
  for (int k = 0; k < nblock; k++) {
    int b = bsize[k];
    for (int c = 0; c < b; c++) {
      long g = s + c;
      double sum = y[g * inc];
      for (int r = c + 1; r < b; r++) sum += bmat[p + r - c] * y[(s + r) * inc];
      for (long q = 0; q < nr; q++) sum += rmat[q * ldr + g] * y[(brow + q) * inc];
      y[g * inc] = std::sqrt(bmat[p]) * sum;
      p += b - c;
    }
    s += b;
  }
  for (long c = 0; c < nr; c++) {
    long g = brow + c;
    double sum = y[g * inc];
    for (long q = c + 1; q < nr; q++) sum += rmat[q * ldr + g] * y[(brow + q) * inc];
    y[g * inc] = std::sqrt(rmat[c * ldr + g]) * sum;
  }
}

}  // namespace

// Product with the factor of a decomposed bdsmatrix: flag 1 gives
// y = L D^(1/2) y (n x ncol), any other flag y = y L D^(1/2) (ncol x n).
void S_bdsmatrix_prod3(s_int *nrow, s_int *nblock, s_int *bsize, double *bmat, double *rmat,
                       s_int *flag, s_int *ncol, double *y, double *temp) {
  const survival::ArgCheck check("S_bdsmatrix_prod3");
  check(nrow, 1, "nrow");
  check(nblock, 1, "nblock");
  long n = static_cast<int>(*nrow);
  int nb = static_cast<int>(*nblock);
  const double len = packed_length(check, nb, bsize);
  long brow = block_rows("S_bdsmatrix_prod3", nb, bsize);
  if (brow > n) S_error("S_bdsmatrix_prod3: the blocks cover %ld rows, more than the order %ld", brow, n);
  check(flag, 1, "flag");
  check(ncol, 1, "ncol");
  long nc = static_cast<int>(*ncol);
  if (nc < 0) S_error("S_bdsmatrix_prod3: ncol is %ld", nc);
  check(bmat, len, "bmat");
  check(rmat, static_cast<double>(n) * (n - brow), "rmat");
  check(y, static_cast<double>(n) * nc, "y");
  if (static_cast<int>(*flag) == 1) check(temp, n, "temp");
  int small[64];
  int *bs = nb <= 64 ? small : static_cast<int *>(S_alloc_no_s_evaluator(nb, sizeof(int)));
  for (int k = 0; k < nb; k++) bs[k] = static_cast<int>(bsize[k]);
  long nr = n - brow;
  if (static_cast<int>(*flag) != 1) {
    for (long j = 0; j < nc; j++) factor_transpose_product(n, nb, bs, bmat, rmat, n, y + j, nc);
    return;
  }
  for (long j = 0; j < nc; j++) {
    double *yj = y + j * n;
    for (long g = 0; g < n; g++) temp[g] = 0;
    long p = 0, s = 0;
    for (int k = 0; k < nb; k++) {  // block rows: the scaled column pushed down
      int b = bs[k];
      for (int c = 0; c < b; c++) {
        long g = s + c;
        yj[g] *= std::sqrt(bmat[p]);
        temp[g] += yj[g];
        for (int r = c + 1; r < b; r++) temp[s + r] += bmat[p + r - c] * yj[g];
        p += b - c;
      }
      s += b;
    }
    for (long c = 0; c < nr; c++) {  // border rows: all earlier indices
      long g = brow + c;
      const double *row = rmat + c * n;
      yj[g] *= std::sqrt(row[g]);
      double sum = yj[g];
      for (long h = 0; h < g; h++) sum += row[h] * yj[h];
      temp[g] = sum;
    }
    for (long g = 0; g < n; g++) yj[g] = temp[g];
  }
}

// y = D^(1/2) L' y for compiled callers, border columns ldr apart.
void S_bdsmatrix_prod4(int ldr, int nblock, int *bsize, double *bmat, double *rmat, int n,
                       double *y) {
  factor_transpose_product(ldr, nblock, bsize, bmat, rmat, n, y, 1);
}
