/*
 * masked_products.cpp — matrix products, cross products and small
 * conveniences reached from S code by name.
 *
 * Masked products compute only the result elements whose row of the left
 * operand and column of the right operand carry no missing mark, one level-1
 * dot product each, and leave every other element as the caller preset it.
 * The unmasked products and cross products make one level-3 BLAS call each
 * (the symmetric cross product computes the lower triangle and mirrors it);
 * a long real product x·y or xᵀ·y is made a block of result columns at a
 * time, with a look for a pending interrupt between the blocks.
 * Complex products never conjugate.  Every routine checks that the
 * dimensions it is given agree before touching an array.
 */
#include "core/interface/arg_check.h"
#include "stats/linalg/masked_products.h"

#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "core/interface/fortran_util.h"
#include "stats/linalg/eispack.h"
#include "stats/linalg/linpack_util.h"

using namespace linpack;

// Multiply-adds a product may make in one library call before it is split
// into column blocks: about a second of work (a variable so that tests can
// split small products too).
double matprod_block_work = 17179869184.0;  // 2^34

namespace {

void check(bool ok, const char *who) {
  if (!ok) S_error("non-conformable arguments in %s", who);
}

bool nonneg(const f_int *d) { return d[0] >= 0 && d[1] >= 0; }

// A pair of dimensions handed through .Fortran: two sizes; their product.
double dims_size(const s_arg_check &check, f_int *d, const char *what) {
  check(d, 2, what);
  return static_cast<double>(check.size(&d[0], what)) * static_cast<double>(check.size(&d[1], what));
}

// The arguments of a cross product x'x: x of nr rows and nc columns, z nc by nc.
void crossp1_check_args(const char *who, const void *x, f_int *nr, const void *z, f_int *nc) {
  const s_arg_check check(who);
  const double r = check.size(nr, "nr"), c = check.size(nc, "nc");
  check(x, r * c, "x");
  check(z, c * c, "z");
}

// The arguments of a product x y: x and y as their dimensions say, z of the
// rows of x and the columns of y.
void matmult_check_args(const char *who, const void *x, f_int *xdims, const void *y, f_int *ydims,
                        const void *z) {
  const s_arg_check check(who);
  check(x, dims_size(check, xdims, "xdims"), "x");
  check(y, dims_size(check, ydims, "ydims"), "y");
  check(z, static_cast<double>(xdims[0]) * static_cast<double>(ydims[1]), "z");
}

f_dcomplex zdotu(f_int n, const f_dcomplex *x, f_int incx, const f_dcomplex *y) {
  return zdotu_(&n, x, &incx, y, &ONE);
}

// The narrowest column block of a long product.
constexpr f_int kMinBlock = 256;

// The columns of the result a long real product computes at a time, so that
// an interrupt can be taken between the calls: n when the product is one
// call's work.  Blocks are multiples of 64 columns, so the library takes
// every column of a block the way it takes it in a single call for the
// whole product (the results are the same to the bit).
f_int column_block(f_int m, f_int k, f_int n) {
  const double per_column = static_cast<double>(m) * static_cast<double>(k);
  if (per_column * static_cast<double>(n) <= 2 * matprod_block_work) return n;
  double cols = matprod_block_work / per_column;
  f_int nb = cols >= static_cast<double>(n) ? n : static_cast<f_int>(cols) / 64 * 64;
  if (nb < kMinBlock) nb = kMinBlock;
  return nb < n ? nb : n;
}

// z = op(x)·y by column blocks of z (and of y), taking a pending interrupt
// before each block; op is "N" or "T".
void dgemm_blocks(const char *op, f_int m, f_int n, f_int k, const double *x, f_int ldx, const double *y,
                  f_int ldy, double *z, f_int ldz) {
  const double one = 1.0, zero = 0.0;
  const f_int nb = column_block(m, k, n);
  for (f_int j0 = 0; j0 < n; j0 += nb) {
    if (j0 > 0 && SignalPending) process_signal();
    const f_int w = n - j0 < nb ? n - j0 : nb;
    dgemm_(op, "N", &m, &w, &k, &one, x, &ldx, y + j0 * ldy, &ldy, &zero, z + j0 * ldz, &ldz, 1, 1);
  }
}

}  // namespace

/* z(i, j) = x(, i)·y(, j) where column i of x and column j of y are unmasked. */
void matptm_(double *x, f_int *xdims, f_int *xmask, f_int *xflag, double *y, f_int *ydims,
             f_int *ymask, f_int *yflag, double *z) {
  check(nonneg(xdims) && nonneg(ydims) && ydims[0] == xdims[0], "matptm");
  const f_int n = xdims[0], p = xdims[1], q = ydims[1];
  colmis_(xmask, &n, &p, xflag);
  colmis_(ymask, &ydims[0], &q, yflag);
  for (f_int i = 1; i <= p; ++i)
    for (f_int j = 1; j <= q; ++j)
      if (xflag[i - 1] == 0 && yflag[j - 1] == 0)
        *at(z, p, i, j) = ddot_(&n, at(x, n, 1, i), &ONE, at(y, n, 1, j), &ONE);
}

/* z(i, j) = x(i, )·y(, j) where row i of x and column j of y are unmasked. */
void matpm_(double *x, f_int *xdims, f_int *xmask, f_int *xflag, double *y, f_int *ydims,
            f_int *ymask, f_int *yflag, double *z) {
  check(nonneg(xdims) && nonneg(ydims) && ydims[0] == xdims[1], "matpm");
  const f_int n = xdims[0], p = xdims[1], q = ydims[1];
  rowmis_(xmask, &n, &p, xflag);
  colmis_(ymask, &ydims[0], &q, yflag);
  for (f_int i = 1; i <= n; ++i)
    for (f_int j = 1; j <= q; ++j)
      if (xflag[i - 1] == 0 && yflag[j - 1] == 0)
        *at(z, n, i, j) = ddot_(&p, x + (i - 1), &xdims[0], at(y, p, 1, j), &ONE);
}

/* z = xᵀ·y by dot products. */
void dmatpt_(double *x, f_int *xdims, double *y, f_int *ydims, double *z) {
  check(nonneg(xdims) && nonneg(ydims) && ydims[0] == xdims[0], "dmatpt");
  const f_int n = xdims[0], p = xdims[1], q = ydims[1];
  for (f_int i = 1; i <= p; ++i)
    for (f_int j = 1; j <= q; ++j)
      *at(z, p, i, j) = ddot_(&n, at(x, n, 1, i), &ONE, at(y, n, 1, j), &ONE);
}

/* z = x·y by dot products. */
void dmatp_(double *x, f_int *xdims, double *y, f_int *ydims, double *z) {
  check(nonneg(xdims) && nonneg(ydims) && ydims[0] == xdims[1], "dmatp");
  const f_int n = xdims[0], p = xdims[1], q = ydims[1];
  for (f_int i = 1; i <= n; ++i)
    for (f_int j = 1; j <= q; ++j)
      *at(z, n, i, j) = ddot_(&p, x + (i - 1), &xdims[0], at(y, p, 1, j), &ONE);
}

void zmatptm_(f_dcomplex *x, f_int *xdims, f_int *xmask, f_int *xflag, f_dcomplex *y,
              f_int *ydims, f_int *ymask, f_int *yflag, f_dcomplex *z) {
  check(nonneg(xdims) && nonneg(ydims) && ydims[0] == xdims[0], "zmatptm");
  const f_int n = xdims[0], p = xdims[1], q = ydims[1];
  colmis_(xmask, &n, &p, xflag);
  colmis_(ymask, &ydims[0], &q, yflag);
  for (f_int i = 1; i <= p; ++i)
    for (f_int j = 1; j <= q; ++j)
      if (xflag[i - 1] == 0 && yflag[j - 1] == 0)
        *at(z, p, i, j) = zdotu(n, at(x, n, 1, i), 1, at(y, n, 1, j));
}

void zmatpm_(f_dcomplex *x, f_int *xdims, f_int *xmask, f_int *xflag, f_dcomplex *y,
             f_int *ydims, f_int *ymask, f_int *yflag, f_dcomplex *z) {
  check(nonneg(xdims) && nonneg(ydims) && ydims[0] == xdims[1], "zmatpm");
  const f_int n = xdims[0], p = xdims[1], q = ydims[1];
  rowmis_(xmask, &n, &p, xflag);
  colmis_(ymask, &ydims[0], &q, yflag);
  for (f_int i = 1; i <= n; ++i)
    for (f_int j = 1; j <= q; ++j)
      if (xflag[i - 1] == 0 && yflag[j - 1] == 0)
        *at(z, n, i, j) = zdotu(p, x + (i - 1), n, at(y, p, 1, j));
}

void zmatpt_(f_dcomplex *x, f_int *xdims, f_dcomplex *y, f_int *ydims, f_dcomplex *z) {
  check(nonneg(xdims) && nonneg(ydims) && ydims[0] == xdims[0], "zmatpt");
  const f_int n = xdims[0], p = xdims[1], q = ydims[1];
  for (f_int i = 1; i <= p; ++i)
    for (f_int j = 1; j <= q; ++j) *at(z, p, i, j) = zdotu(n, at(x, n, 1, i), 1, at(y, n, 1, j));
}

void zmatp_(f_dcomplex *x, f_int *xdims, f_dcomplex *y, f_int *ydims, f_dcomplex *z) {
  check(nonneg(xdims) && nonneg(ydims) && ydims[0] == xdims[1], "zmatp");
  const f_int n = xdims[0], p = xdims[1], q = ydims[1];
  for (f_int i = 1; i <= n; ++i)
    for (f_int j = 1; j <= q; ++j) *at(z, n, i, j) = zdotu(p, x + (i - 1), n, at(y, p, 1, j));
}

/* z = xᵀ·x (nc by nc), the full symmetric matrix. */
void dcrossp1_(double *x, f_int *nr, double *z, f_int *nc) {
  crossp1_check_args("dcrossp1", x, nr, z, nc);
  check(*nr >= 0 && *nc >= 0, "dcrossp1");
  const double one = 1.0, zero = 0.0;
  const f_int ldx = *nr > 0 ? *nr : 1, ldz = *nc > 0 ? *nc : 1;
  dsyrk_("L", "T", nc, nr, &one, x, &ldx, &zero, z, &ldz, 1, 1);
  for (f_int i = 1; i <= *nc - 1; ++i) {
    f_int len = *nc - i;
    dcopy_(&len, at(z, *nc, i + 1, i), &ONE, at(z, *nc, i, i + 1), nc);
  }
}

/* z = xᵀ·y. */
void dcrossp2_(double *x, f_int *xdims, double *y, f_int *ydims, double *z) {
  check(nonneg(xdims) && nonneg(ydims) && ydims[0] == xdims[0], "dcrossp2");
  f_int nr = xdims[0], p = xdims[1], q = ydims[1];
  f_int ldx = nr > 0 ? nr : 1, ldz = p > 0 ? p : 1;
  dgemm_blocks("T", p, q, nr, x, ldx, y, ldx, z, ldz);
}

/* z = x·y. */
void dmatmult_(double *x, f_int *xdims, double *y, f_int *ydims, double *z) {
  matmult_check_args("dmatmult", x, xdims, y, ydims, z);
  check(nonneg(xdims) && nonneg(ydims) && ydims[0] == xdims[1], "dmatmult");
  f_int m = xdims[0], k = ydims[0], n = ydims[1];
  f_int ldx = m > 0 ? m : 1, ldy = k > 0 ? k : 1;
  dgemm_blocks("N", m, n, k, x, ldx, y, ldy, z, ldx);
}

/* z = xᵀ·x without conjugation (symmetric, not Hermitian). */
void zcrossp1_(f_dcomplex *x, f_int *nr, f_dcomplex *z, f_int *nc) {
  crossp1_check_args("zcrossp1", x, nr, z, nc);
  check(*nr >= 0 && *nc >= 0, "zcrossp1");
  const f_dcomplex one{1.0, 0.0}, zero{0.0, 0.0};
  const f_int ldx = *nr > 0 ? *nr : 1, ldz = *nc > 0 ? *nc : 1;
  zsyrk_("L", "T", nc, nr, &one, x, &ldx, &zero, z, &ldz, 1, 1);
  for (f_int i = 1; i <= *nc - 1; ++i) {
    f_int len = *nc - i;
    zcopy_(&len, at(z, *nc, i + 1, i), &ONE, at(z, *nc, i, i + 1), nc);
  }
}

/* z = xᵀ·y without conjugation. */
void zcrossp2_(f_dcomplex *x, f_int *xdims, f_dcomplex *y, f_int *ydims, f_dcomplex *z) {
  check(nonneg(xdims) && nonneg(ydims) && ydims[0] == xdims[0], "zcrossp2");
  const f_dcomplex one{1.0, 0.0}, zero{0.0, 0.0};
  f_int k = ydims[0], p = xdims[1], q = ydims[1];
  f_int ld = k > 0 ? k : 1, ldz = p > 0 ? p : 1;
  zgemm_("T", "N", &p, &q, &k, &one, x, &ld, y, &ld, &zero, z, &ldz, 1, 1);
}

/* z = x·y, complex. */
void zmatmult_(f_dcomplex *x, f_int *xdims, f_dcomplex *y, f_int *ydims, f_dcomplex *z) {
  matmult_check_args("zmatmult", x, xdims, y, ydims, z);
  check(nonneg(xdims) && nonneg(ydims) && ydims[0] == xdims[1], "zmatmult");
  const f_dcomplex one{1.0, 0.0}, zero{0.0, 0.0};
  f_int m = xdims[0], k = ydims[0], n = ydims[1];
  f_int ldx = m > 0 ? m : 1, ldy = k > 0 ? k : 1;
  zgemm_("N", "N", &m, &n, &k, &one, x, &ldx, y, &ldy, &zero, z, &ldx, 1, 1);
}

/* The positions, in a column-major n by p matrix, of its elements read
 * row by row: subscripting by them transposes the matrix. */
void S_transpose(s_int *index, s_int *n_, s_int *p_) {
  const s_arg_check check("S_transpose");
  const s_int n = check.size(n_, "n"), p = check.size(p_, "p");
  check(index, double(n) * p, "index");
  for (s_int j = 1; j <= n; ++j)
    for (s_int m = 1; m <= p; ++m) index[(j - 1) * p + (m - 1)] = j + (m - 1) * n;
}

/* rs_ with the dimensions (nm, n) as a pair. */
void crs_(double *a, f_int *dims, f_int *matz, double *w, double *z, double *fv1, double *fv2,
          f_int *ierr) {
  rs_(&dims[0], &dims[1], a, w, matz, z, fv1, fv2, ierr);
}

void rtod_(float *r, double *d, f_int *n) {
  for (f_int i = 0; i < *n; ++i) d[i] = r[i];
}

void dtor_(double *d, float *r, f_int *n) {
  for (f_int i = 0; i < *n; ++i) r[i] = static_cast<float>(d[i]);
}
