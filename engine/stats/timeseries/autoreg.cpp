/*
 * autoreg.cpp — vector autoregression from sample autocovariances by the
 * Whittle (multivariate Levinson–Durbin) recursion with order choice by AIC,
 * residuals of a fitted model, the lag-first rearrangement of covariances,
 * and the determinant and inversion kernels (no pivoting) shared with the
 * maximum-entropy fit.  Column-ordered arrays; slice k of an m×m×K array
 * starts at k·m².
 */
#include <cmath>
#include <vector>

#include "core/interface/fortran_util.h"
#include "stats/timeseries/autoreg.h"
#include "stats/timeseries/ts_args.h"
#include "stats/timeseries/square.h"

namespace {

using mat = std::vector<double>;
using ts_square::det_of;
using ts_square::mm;

// C = A·B' (m×m).
void mmt(const double *A, const double *B, double *C, long m) {
  // The second factor is read as B[j, k], so no transposed copy is formed. C is filled while A and
  // B are still being read, so it must be a separate array.
  for (long i = 0; i < m; i++)
    for (long j = 0; j < m; j++) {
      double s = 0;
      for (long k = 0; k < m; k++) s += A[i + k * m] * B[j + k * m];
      C[i + j * m] = s;
    }
}
}  // namespace

// Factors a copy of a into L·U inside work, leaving a unchanged. L has an implied unit diagonal,
// so the determinant is the product of the diagonal left in work. For rows (4, 2) and (2, 3) the
// multiplier is 0.5, the second pivot is 3 − 0.5·2 = 2, and the result is 4·2 = 8.
void det8_(double *a, double *work, f_int *n_, double *det) {
  ts_args::in_range("det8", *n_, 1, 1L << 31, "the order n", "must be at least 1");
  ts_args::need("det8", a, static_cast<double>(*n_) * *n_, "a");
  ts_args::need("det8", work, static_cast<double>(*n_) * *n_, "work");
  const long n = *n_;
  if (n < 2) {
    *det = a[0];
    return;
  }
  auto W = [&](long i, long j) -> double & { return work[(i - 1) + (j - 1) * n]; };
  for (long i = 0; i < n * n; i++) work[i] = a[i];
  for (long k = 2; k <= n; k++) {
    for (long i = k; i <= n; i++) W(i, k - 1) /= W(k - 1, k - 1);
    // Completes row k − 1 of U. At k = 2 that row is the first row of a and needs no correction.
    // This has to come before the update of column k, which reads W(k − 1, k).
    if (k >= 3)
      for (long j = k; j <= n; j++) {
        double s = 0;
        for (long q = 1; q <= k - 2; q++) s += W(k - 1, q) * W(q, j);
        W(k - 1, j) -= s;
      }
    for (long i = k; i <= n; i++) {
      double s = 0;
      for (long q = 1; q <= k - 1; q++) s += W(i, q) * W(q, k);
      W(i, k) -= s;
    }
  }
  double d = 1;
  for (long i = 1; i <= n; i++) d *= W(i, i);
  *det = d;
}

// Gauss–Jordan inversion in place, with the diagonal taken as pivot in its given order. A zero
// pivot sets ierr to 1 and leaves a partly reduced, so callers that still need the matrix pass a
// copy, as ar8_ does.
void ar_inv8_(double *a, f_int *n_, f_int *lda_, f_int *ierr) {
  if (*lda_ < *n_) ts_args::bad("ar_inv8", "the leading dimension lda", *lda_, "must be at least n");
  if (*n_ > 0) ts_args::need("ar_inv8", a, static_cast<double>(*lda_) * (*n_ - 1) + *n_, "a");
  const long n = *n_, lda = *lda_;
  auto A = [&](long i, long j) -> double & { return a[(i - 1) + (j - 1) * lda]; };
  for (long i = 1; i <= n; i++) {
    const double piv = A(i, i);
    if (piv == 0) {
      *ierr = 1;
      return;
    }
    // The pivot's slot starts as the identity's 1 and becomes 1/piv in the division, which is how
    // the inverse takes over the storage of a. For n = 1 and a = 4 this leaves 0.25.
    A(i, i) = 1;
    for (long j = 1; j <= n; j++) A(i, j) /= piv;
    for (long r = 1; r <= n; r++) {
      if (r == i) continue;
      const double f = A(r, i);
      // The multiplier is saved in f and its slot cleared first, so the subtraction leaves −f/piv
      // there, the entry of the inverse, rather than a plain zero.
      A(r, i) = 0;
      for (long j = 1; j <= n; j++) A(r, j) -= f * A(i, j);
    }
  }
  *ierr = 0;
}

// Raises the order p from 1 to maxorder, deriving the forward coefficients (coef) and backward
// coefficients (bcoef) of order p from those of order p − 1. The order with the lowest AIC is
// remembered in var and savecoef while coef and bcoef go on changing. A singular forward or
// backward variance ends the run with ierr = 1.
void ar8_(f_int *N_, f_int *m_, f_int *maxorder_, double *acf, f_int *order, double *var,
          double *coef, double *aic, double *fstat, double *bcoef, double *savecoef, double *vf,
          double *vb, double *df, double *db, double *partialacf, f_int *ierr) {
  {
    static const char r[] = "ar8";
    const double m = *m_, mp = *maxorder_;
    if (*m_ < 1) ts_args::bad(r, "the number of series m", *m_, "must be at least 1");
    if (*maxorder_ < 0) ts_args::bad(r, "the highest order maxorder", *maxorder_, "must not be negative");
    ts_args::need(r, acf, m * m * (mp + 1), "acf");
    for (const double *v : {var, vf, vb, df, db}) ts_args::need(r, v, m * m, v == var ? "var" : v == vf ? "vf" : "work");
    ts_args::need(r, coef, m * m * mp, "coef");
    ts_args::need(r, bcoef, m * m * mp, "bcoef");
    ts_args::need(r, savecoef, m * m * mp, "savecoef");
    ts_args::need(r, partialacf, m * m * mp, "partialacf");
    ts_args::need(r, aic, mp + 1, "aic");
    ts_args::need(r, fstat, mp + 1, "fstat");
  }
  const long N = *N_, m = *m_, maxp = *maxorder_, mm2 = m * m;
  const double *G = acf;  // slice k at G + k·m²
  auto Phi = [&](long l) { return coef + (l - 1) * mm2; };
  auto Psi = [&](long l) { return bcoef + (l - 1) * mm2; };
  // At order 0 nothing is predicted, so both prediction variances equal the lag-0 covariance.
  for (long i = 0; i < mm2; i++) vf[i] = vb[i] = var[i] = G[i];
  double detprev = det_of(G, m);
  aic[0] = static_cast<double>(N) * std::log(detprev);
  double best = aic[0];
  *order = 0;
  mat vfi(mm2), vbi(mm2), t1(mm2), t2(mm2), a1(mm2), a2(mm2), b1(mm2), b2(mm2);
  for (long p = 1; p <= maxp; p++) {
    // differences from the coefficients of order p − 1
    const double *Gp = G + p * mm2;
    // df becomes Γp − Σ Φl Γ(p−l) and db becomes Γp' − Σ Ψl Γ(p−l)', summed over l below p. The
    // transpose for db comes from reading Gp with its indices exchanged.
    for (long i = 0; i < m; i++)
      for (long j = 0; j < m; j++) {
        df[i + j * m] = Gp[i + j * m];
        db[i + j * m] = Gp[j + i * m];
      }
    for (long l = 1; l <= p - 1; l++) {
      const double *Gl = G + (p - l) * mm2;
      mm(Phi(l), Gl, t1.data(), m);
      mmt(Psi(l), Gl, t2.data(), m);
      for (long i = 0; i < mm2; i++) {
        df[i] -= t1[i];
        db[i] -= t2[i];
      }
    }
    f_int M = m, e = 0;
    // The inversion overwrites its argument, so it works on a copy and vf stays intact.
    vfi.assign(vf, vf + mm2);
    ar_inv8_(vfi.data(), &M, &M, &e);
    if (e != 0) {
      *ierr = 1;
      return;
    }
    // vf and vb both still hold the lag-0 covariance at order 1, so one inverse serves for both.
    if (p == 1) {
      vbi = vfi;
    } else {
      vbi.assign(vb, vb + mm2);
      ar_inv8_(vbi.data(), &M, &M, &e);
      if (e != 0) {
        *ierr = 1;
        return;
      }
    }
    *ierr = 0;
    // The new last coefficients are Φp = df·vb⁻¹ and Ψp = db·vf⁻¹; each direction is divided by
    // the variance of the other.
    mm(df, vbi.data(), Phi(p), m);
    mm(db, vfi.data(), Psi(p), m);
    // Lags l and p − l are corrected as a pair because each needs the other's value from order p −
    // 1. The products are therefore formed before anything is overwritten. For p = 4 the pairs are
    // (1, 3) and (2, 2); the middle lag pairs with itself and must be corrected just once.
    for (long l = 1; l <= p / 2; l++) {
      const long h = p - l;
      mm(Phi(p), Psi(h), a1.data(), m);  // Φpp Ψ(p−l)
      mm(Psi(p), Phi(h), b1.data(), m);  // Ψpp Φ(p−l)
      if (l != h) {
        mm(Phi(p), Psi(l), a2.data(), m);  // Φpp Ψl
        mm(Psi(p), Phi(l), b2.data(), m);  // Ψpp Φl
      }
      for (long i = 0; i < mm2; i++) {
        Phi(l)[i] -= a1[i];
        Psi(l)[i] -= b1[i];
        if (l != h) {
          Phi(h)[i] -= a2[i];
          Psi(h)[i] -= b2[i];
        }
      }
    }
    // Both variances are rebuilt from the covariances and the new coefficients instead of being
    // updated from order p − 1.
    for (long i = 0; i < mm2; i++) vf[i] = vb[i] = G[i];
    for (long l = 1; l <= p; l++) {
      mmt(Phi(l), G + l * mm2, t1.data(), m);
      mm(Psi(l), G + l * mm2, t2.data(), m);
      for (long i = 0; i < mm2; i++) {
        vf[i] -= t1[i];
        vb[i] -= t2[i];
      }
    }
    const double detp = det_of(vf, m);
    fstat[p] = (detprev - detp) * static_cast<double>(N - (p + 1) * m) /
               (static_cast<double>(m) * detp);
    // The penalty is twice the number of coefficients: for m = 2 and p = 3 it is 2·4·3 = 24.
    aic[p] = static_cast<double>(N) * std::log(detp) + 2.0 * static_cast<double>(mm2 * p);
    for (long i = 0; i < mm2; i++) partialacf[(p - 1) * mm2 + i] = Phi(p)[i];
    // The strict comparison keeps the lower order on a tie.
    if (aic[p] < best) {
      *order = p;
      best = aic[p];
      for (long i = 0; i < mm2; i++) var[i] = vf[i];
      for (long i = 0; i < p * mm2; i++) savecoef[i] = coef[i];
    }
    detprev = detp;
  }
  // AIC is reported relative to the minimum, so the chosen order shows 0.
  for (long k = 0; k <= maxp; k++) aic[k] -= best;
  // The divisor is applied after the search, so the determinants compared above come from
  // undivided variances. With N = 100, m = 2 and order 3 it is 100 − 4·2 = 92.
  const double dv = static_cast<double>(N - (*order + 1) * m);
  for (long i = 0; i < mm2; i++) var[i] /= dv;
  const double dvf = static_cast<double>(N - (maxp + 1) * m);
  for (long i = 0; i < mm2; i++) vf[i] /= dvf;
  for (long i = 0; i < *order * mm2; i++) {
    bcoef[i] = coef[i];
    coef[i] = savecoef[i];
  }
}

// Transposes a rows×cols array in place by following the permutation, without a second array. The
// element for position t comes from position t·rows modulo N − 1; the first and last elements stay
// put.
void transp8_(double *a, f_int *rows_, f_int *cols_) {
  ts_args::need("transp8", a, static_cast<double>(*rows_) * *cols_, "a");
  const long rows = *rows_, cols = *cols_, N = rows * cols;
  // With at most three elements one dimension is 1, so the storage order does not change.
  if (N <= 3) return;
  long s = 0;
  for (long t = 1; t <= N - 3; t++) {
    const long old = s;
    s += rows;
    // Keeps s equal to t·rows modulo N − 1 by addition alone. For 2×3, t = 1, 2, 3 give s = 2, 4,
    // 1.
    if (old > N - 1 - rows) s -= N - 1;
    // A source below t has already been swapped away, so the map is applied again until it reaches
    // a position not yet settled. In the 2×3 case t = 3 starts at 1 and goes through 2 to 4.
    long u = s;
    while (u < t) u = u * rows - (N - 1) * (u / cols);
    const double tmp = a[t];
    a[t] = a[u];
    a[u] = tmp;
  }
}

void mlag18_(f_int *n, f_int *m_, f_int *lag_, double *acf, f_int *corflag) {
  if (*m_ < 1) ts_args::bad("mlag18", "the number of series m", *m_, "must be at least 1");
  if (*lag_ < 0) ts_args::bad("mlag18", "the highest lag", *lag_, "must not be negative");
  ts_args::need("mlag18", acf, static_cast<double>(*m_) * *m_ * (*lag_ + 1.0), "acf");
  const long m = *m_, L = *lag_ + 1;
  f_int rows = m * m, cols = L;
  transp8_(acf, &rows, &cols);
  for (long i = 0; i < m * m * L; i++) acf[i] /= static_cast<double>(*n);
  auto A = [&](long k, long i, long j) -> double & { return acf[(k - 1) + (i - 1) * L + (j - 1) * L * m]; };
  if (*corflag == 0) return;
  // Off-diagonal series are scaled first because they need the lag-0 variances, which the diagonal
  // loop below turns into 1.
  for (long i = 1; i <= m; i++)
    for (long j = i + 1; j <= m; j++) {
      const double v = A(1, i, i) * A(1, j, j);
      if (v == 0) continue;
      const double r = std::sqrt(v);
      for (long k = 1; k <= L; k++) {
        A(k, i, j) /= r;
        A(k, j, i) /= r;
      }
    }
  for (long i = 1; i <= m; i++) {
    // d is copied out because the first pass, k = 1, overwrites the element it came from.
    const double d = A(1, i, i);
    for (long k = 1; k <= L; k++) A(k, i, i) /= d;
  }
}

void arres8_(double *coef, f_int *p_, double *x, f_int *m_, double *resid, f_int *n_,
             f_int *start_, f_int *ldx_) {
  {
    static const char r[] = "arres8";
    if (*m_ < 1) ts_args::bad(r, "the number of series m", *m_, "must be at least 1");
    if (*p_ < 0) ts_args::bad(r, "the order p", *p_, "must not be negative");
    if (*n_ < 0) ts_args::bad(r, "the number of observations n", *n_, "must not be negative");
    if (*start_ < 1) ts_args::bad(r, "the first row start", *start_, "must be at least 1");
    if (*start_ + *n_ - 1 > *ldx_) ts_args::bad(r, "the leading dimension ldx", *ldx_, "must hold rows start to start + n - 1");
    // Extent up to the last element touched, not ldx·m: with ldx = 10, m = 2, start = 3 and n = 5
    // it is 10 + 7 = 17.
    const double rows = static_cast<double>(*ldx_) * (*m_ - 1) + *start_ + *n_ - 1;
    ts_args::need(r, x, rows, "x");
    ts_args::need(r, resid, rows, "resid");
    ts_args::need(r, coef, static_cast<double>(*m_) * *m_ * *p_, "coef");
  }
  const long p = *p_, m = *m_, n = *n_, start = *start_, ldx = *ldx_;
  auto X = [&](long t, long j) -> double & { return x[(t - 1) + (j - 1) * ldx]; };
  auto R = [&](long t, long j) -> double & { return resid[(t - 1) + (j - 1) * ldx]; };
  for (long j = 1; j <= m; j++) {
    double s = 0;
    for (long t = start; t < start + n; t++) s += X(t, j);
    const double mean = s / static_cast<double>(n);
    // The column means are removed from x itself, so the caller's data come back centred over the
    // rows used.
    for (long t = start; t < start + n; t++) R(t, j) = X(t, j) = X(t, j) - mean;
  }
  // Rows before start and the first p rows used have no full set of lagged values, so they are
  // marked missing. The minimum with n keeps the marking inside the rows in use when p exceeds n.
  const long top = start + (p < n ? p : n) - 1;
  f_int mode = 4;
  for (long j = 1; j <= m; j++)
    for (long t = 1; t <= top; t++) setna2_(&R(t, j), &mode);
  for (long t = start + p; t <= start + n - 1; t++)
    for (long i = 1; i <= m; i++) {
      double s = 0;
      for (long l = 1; l <= p; l++)
        for (long k = 1; k <= m; k++) s += coef[(i - 1) + (k - 1) * m + (l - 1) * m * m] * X(t - l, k);
      R(t, i) = X(t, i) - s;
    }
}
