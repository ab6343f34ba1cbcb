/*
 * maxent.cpp — vector autoregression by the normalised lattice (multivariate
 * Burg, maximum-entropy) recursion on the data, with its triangular kernels.
 *
 * Each order estimates one normalised partial correlation matrix ρ from the
 * forward and backward prediction errors, turns it into forward and backward
 * reflection matrices, updates the errors and their covariances, and is
 * scored by AIC; the reflection matrices of the chosen order are stepped up
 * to autoregressive coefficients at the end.  A covariance that is not
 * positive definite ends the recursion at the last good order.
 */
#include <cmath>
#include <vector>

#include "stats/timeseries/autoreg.h"
#include "stats/timeseries/ts_args.h"
#include "stats/timeseries/square.h"

// Fits the autoregression in mrauto8_, which drives the small triangular routines above it. The
// chol function makes lower factors, and forward8_, ts_post8_ and arback8_ then solve against such
// a factor in place, so a matrix has to be factored before it is passed to them. All matrices are
// stored by column, and order p has its own m×m block in coef, bcoef, pf and pb. The data array x
// is used up: it ends as forward errors, while w holds the backward ones.
extern "C" f_int intpr_(const char *label, const f_int *nchar, const f_int *data, const f_int *n,
                        f_charlen len);

namespace {

using mat = std::vector<double>;
using ts_square::det_of;
using ts_square::mm;

// Lower Cholesky factor in place; the failing row (from 1) or 0.
long chol(double *a, long k, long lda) {
  // Indices run from 1. Only the lower triangle is read or written, so whatever stands above the
  // diagonal survives.
  auto A = [&](long i, long j) -> double & { return a[(i - 1) + (j - 1) * lda]; };
  for (long j = 1; j <= k; j++) {
    for (long s = 1; s < j; s++) {
      // Row j needs the finished rows before it. For [4 2; 2 5], row 1 gives 2, row 2 gives 2/2 =
      // 1 and then √(5 − 1) = 2.
      double v = A(j, s);
      for (long t = 1; t < s; t++) v -= A(j, t) * A(s, t);
      A(j, s) = v / A(s, s);
    }
    double d = A(j, j);
    for (long s = 1; s < j; s++) d -= A(j, s) * A(j, s);
    // Tested before the root is taken. On this exit rows 1..j−1 are factored and row j is partly
    // overwritten, so the array is no longer the input.
    if (d <= 0) return j;
    A(j, j) = std::sqrt(d);
  }
  return 0;
}

void report_not_pd(long row) {
  static const char label[] = "Error in maxent : Matrix not positive definite";
  // The routine takes its arguments by address, hence the local copies; the label's length goes
  // last, without the terminating zero.
  f_int nchar = -1, one = 1, r = row;
  intpr_(label, &nchar, &r, &one, sizeof label - 1);
}

// Cholesky of a copy of the symmetric a; the factor with zeros above.
bool chol_copy(const double *a, long m, mat &L) {
  L.assign(a, a + m * m);
  const long bad = chol(L.data(), m, m);
  if (bad != 0) {
    report_not_pd(bad);
    return false;
  }
  // The full matrix product mm reads the whole square, so the symmetric input's upper half must
  // not remain in the factor.
  for (long j = 1; j < m; j++)
    for (long i = 0; i < j; i++) L[i + j * m] = 0;
  return true;
}
}  // namespace

void choles8_(double *a, f_int *k, f_int *lda) {
  const long bad = chol(a, *k, *lda);
  if (bad != 0) report_not_pd(bad);
}

// B ← L⁻¹B, columns 1..ncol.
void forward8_(double *l, f_int *k_, f_int *ld_, double *b, f_int *ncol) {
  const long k = *k_, ld = *ld_;
  for (long c = 0; c < *ncol; c++)
    for (long i = 0; i < k; i++) {
      double s = b[i + c * ld];
      for (long j = 0; j < i; j++) s -= l[i + j * ld] * b[j + c * ld];
      b[i + c * ld] = s / l[i + i * ld];
    }
}

// B ← B·L⁻ᵀ, rows 1..nrow.
void ts_post8_(double *l, f_int *k_, f_int *ld_, double *b, f_int *nrow, f_int *ldb_) {
  const long k = *k_, ld = *ld_, ldb = *ldb_;
  for (long r = 0; r < *nrow; r++)
    for (long i = 0; i < k; i++) {
      double s = b[r + i * ldb];
      for (long j = 0; j < i; j++) s -= l[i + j * ld] * b[r + j * ldb];
      b[r + i * ldb] = s / l[i + i * ld];
    }
}

// B ← B·L⁻¹, rows 1..nrow (back-substitution).
void arback8_(double *l, f_int *k_, f_int *ld_, double *b, f_int *nrow, f_int *ldb_) {
  const long k = *k_, ld = *ld_, ldb = *ldb_;
  for (long r = 0; r < *nrow; r++)
    for (long i = k - 1; i >= 0; i--) {
      double s = b[r + i * ldb];
      for (long j = i + 1; j < k; j++) s -= b[r + j * ldb] * l[j + i * ld];
      b[r + i * ldb] = s / l[i + i * ld];
    }
}

void mrauto8_(f_int *n_, f_int *ldx_, f_int *m_, f_int *maxorder, double *x, f_int *order,
              double *var, double *coef, double *bcoef, double *pf, double *pb, double *w,
              double *bvar, double *, double *, double *, double *aic, double *fstat,
              f_int *aicflag) {
  {
    static const char r[] = "mrauto8";
    if (*m_ < 1) ts_args::bad(r, "the number of series m", *m_, "must be at least 1");
    if (*n_ < 1) ts_args::bad(r, "the number of observations n", *n_, "must be at least 1");
    if (*ldx_ < *n_) ts_args::bad(r, "the leading dimension ldx", *ldx_, "must be at least n");
    if (*maxorder < 0) ts_args::bad(r, "the highest order maxorder", *maxorder, "must not be negative");
    // The same limit as is applied to maxorder below, since blocks beyond it are not touched: n =
    // 100 and m = 2 allow order 25 at most.
    const double m = *m_, mp = std::min<long>(*maxorder, *n_ / (2 * *m_));
    const double rows = static_cast<double>(*ldx_) * (m - 1) + *n_;
    ts_args::need(r, x, rows, "x");
    ts_args::need(r, w, rows, "w");
    ts_args::need(r, var, m * m, "var");
    ts_args::need(r, bvar, m * m, "bvar");
    ts_args::need(r, coef, m * m * mp, "coef");
    ts_args::need(r, bcoef, m * m * mp, "bcoef");
    ts_args::need(r, pf, m * m * (mp + 1), "pf");
    ts_args::need(r, pb, m * m * (mp + 1), "pb");
    ts_args::need(r, aic, *maxorder + 1.0, "aic");  // the minimum runs over all of them
    ts_args::need(r, fstat, mp + 1, "fstat");
  }
  const long n = *n_, ldx = *ldx_, m = *m_, mm2 = m * m;
  // The caller's maxorder is overwritten with the limited value.
  if (*maxorder > n / (2 * m)) *maxorder = n / (2 * m);
  const long maxp = *maxorder;
  auto F = [&](long t, long j) -> double & { return x[(t - 1) + j * ldx]; };
  auto Bk = [&](long t, long j) -> double & { return w[(t - 1) + j * ldx]; };
  for (long j = 0; j < m; j++)
    for (long t = 1; t <= n; t++) Bk(t, j) = F(t, j);
  for (long i = 0; i < m; i++)
    for (long j = 0; j < m; j++) {
      // No mean is subtracted here, so the series count as already centred. At order 0 both errors
      // are the data itself, so both covariances start equal.
      double s = 0;
      for (long t = 1; t <= n; t++) s += F(t, i) * F(t, j);
      pf[i + j * m] = pb[i + j * m] = s / static_cast<double>(n);
    }
  double detprev = det_of(pf, m);
  aic[0] = static_cast<double>(n) * std::log(detprev);
  double best = aic[0];
  *order = 0;
  mat D(mm2), Sf(mm2), Sb(mm2), Lf, Lb, Cf, Cb, CfR(mm2), CbRt(mm2), u(m), v(m);
  f_int M = m;
  for (long p = 1; p <= maxp; p++) {
    for (long i = 0; i < m; i++)
      for (long j = 0; j < m; j++) {
        double d = 0, sf = 0, sb = 0;
        // Bk(t) is the error at the early end of a window and F(t + p) the one at its late end, so
        // the pairing moves on by one each order without shifting storage, and one pair fewer
        // remains.
        for (long t = 1; t <= n - p; t++) {
          d += F(t + p, i) * Bk(t, j);
          sf += F(t + p, i) * F(t + p, j);
          sb += Bk(t, i) * Bk(t, j);
        }
        // The sums are left undivided: a common factor in D, Sf and Sb cancels in ρ.
        D[i + j * m] = d;
        Sf[i + j * m] = sf;
        Sb[i + j * m] = sb;
      }
    const double *pf0 = pf + (p - 1) * mm2, *pb0 = pb + (p - 1) * mm2;
    // A factorisation that fails stops the recursion at order p − 1.
    if (!chol_copy(Sf.data(), m, Lf) || !chol_copy(Sb.data(), m, Lb) ||
        !chol_copy(pf0, m, Cf) || !chol_copy(pb0, m, Cb))
      break;
    // ρ = Lf⁻¹·D·Lb⁻ᵀ. With one series, D = 3, Sf = 9 and Sb = 4 give 3/(3·2) = 0.5.
    forward8_(Lf.data(), &M, &M, D.data(), &M);
    ts_post8_(Lb.data(), &M, &M, D.data(), &M, &M);  // D is now ρ
    mat rt(mm2);
    for (long i = 0; i < m; i++)
      for (long j = 0; j < m; j++) rt[i + j * m] = D[j + i * m];
    mm(Cf.data(), D.data(), CfR.data(), m);
    mm(Cb.data(), rt.data(), CbRt.data(), m);
    double *Ap = coef + (p - 1) * mm2, *Bp = bcoef + (p - 1) * mm2;
    // Copied because arback8_ works in place, while the covariance update below still needs the
    // products CfR and CbRt.
    for (long i = 0; i < mm2; i++) {
      Ap[i] = CfR[i];
      Bp[i] = CbRt[i];
    }
    // Ap = Cf·ρ·Cb⁻¹ and Bp = Cb·ρᵀ·Cf⁻¹. With one series, both variances 4 and ρ = 0.5, each is
    // 2·0.5/2 = 0.5.
    arback8_(Cb.data(), &M, &M, Ap, &M, &M);
    arback8_(Cf.data(), &M, &M, Bp, &M, &M);
    double *pf1 = pf + p * mm2, *pb1 = pb + p * mm2;
    for (long i = 0; i < m; i++)
      for (long j = 0; j < m; j++) {
        double sf = 0, sb = 0;
        for (long k = 0; k < m; k++) {
          sf += CfR[i + k * m] * CfR[j + k * m];
          sb += CbRt[i + k * m] * CbRt[j + k * m];
        }
        // Subtracts Cf·ρ·ρᵀ·Cfᵀ, and the matching backward term; the same numbers give 4 − 1 = 3.
        pf1[i + j * m] = pf0[i + j * m] - sf;
        pb1[i + j * m] = pb0[i + j * m] - sb;
      }
    for (long t = 1; t <= n - p; t++) {
      for (long i = 0; i < m; i++) {
        // Both corrections are completed for all series before either error is changed, as each is
        // built from the other's old values.
        double a = 0, b = 0;
        for (long k = 0; k < m; k++) {
          a += Ap[i + k * m] * Bk(t, k);
          b += Bp[i + k * m] * F(t + p, k);
        }
        u[i] = a;
        v[i] = b;
      }
      for (long i = 0; i < m; i++) {
        Bk(t, i) -= v[i];
        F(t + p, i) -= u[i];
      }
    }
    const double detp = det_of(pf1, m);
    fstat[p] = (detprev - detp) * static_cast<double>(n - (p + 1) * m) /
               (static_cast<double>(m) * detp);
    // Leaves before the logarithm below, so order p cannot be selected.
    if (detp <= 0) break;
    // The penalty is twice the number of coefficients: m = 2 and p = 3 add 24.
    aic[p] = static_cast<double>(n) * std::log(detp) + 2.0 * static_cast<double>(mm2 * p);
    // A tie keeps the lower order. With aicflag 0 the highest order completed wins, whatever its
    // score.
    if (aic[p] < best || *aicflag == 0) {
      *order = p;
      best = aic[p];
    }
    detprev = detp;
  }
  const long ord = *order;
  for (long i = 0; i < mm2; i++) var[i] = pf[ord * mm2 + i];
  mat a1(mm2), a2(mm2), b1(mm2), b2(mm2);
  auto A = [&](long l) { return coef + (l - 1) * mm2; };
  auto B = [&](long l) { return bcoef + (l - 1) * mm2; };
  // Block q still holds its reflection matrix when its turn comes, and blocks 1..q−1 the
  // coefficients of order q − 1. Blocks above the chosen order are not stepped up.
  for (long q = 2; q <= ord; q++)
    for (long l = 1; l <= q / 2; l++) {
      const long h = q - l;
      // Lags l and h update each other, so all products are taken before any block changes. With
      // one series, A(1) = B(1) = 0.5 and A(2) = 0.2 give A(1) = 0.5 − 0.2·0.5 = 0.4.
      mm(A(q), B(h), a1.data(), m);
      mm(B(q), A(h), b1.data(), m);
      // For even q the middle lag is its own partner and must be updated once only: q = 4 treats 1
      // with 3, then 2 alone.
      if (l != h) {
        mm(A(q), B(l), a2.data(), m);
        mm(B(q), A(l), b2.data(), m);
      }
      for (long i = 0; i < mm2; i++) {
        A(l)[i] -= a1[i];
        B(l)[i] -= b1[i];
        if (l != h) {
          A(h)[i] -= a2[i];
          B(h)[i] -= b2[i];
        }
      }
    }
  for (long i = 0; i < mm2; i++) bvar[i] = pb[ord * mm2 + i];
  // Scores are returned relative to the smallest, which becomes 0.
  double lo = aic[0];
  for (long k = 1; k <= maxp; k++)
    if (aic[k] < lo) lo = aic[k];
  for (long k = 0; k <= maxp; k++) aic[k] -= lo;
}
