/*
 * gmest.cpp — GM (Mallows) estimation of autoregressions of orders 1..p.
 *
 * Each order i is fitted by least squares on the lag design, then
 * reweighted: every lag vector has a leverage weight psi(d)/d from its
 * Mahalanobis distance d under the inverse covariance that the fits of
 * orders 0..i-1 imply (intcpi_), and every residual a Huber weight for
 * iterh iterations, then a bisquare weight for iterb more.  The robust
 * innovation scale of order i feeds the leverage weights of order i+1.
 * Single-precision data; products are summed in double precision where the
 * routines say so.  All storage is the caller's.
 */
#include <cmath>

#include "core/interface/fortran_util.h"
#include "stats/classic/classic.h"
#include "stats/robustts/robustts.h"

namespace {
const float kTiny = 1.2e-38f;
}

// Strided copy of n single-precision words; the increments may be negative.
void grcopy_(float *src, f_int *incs, float *dst, f_int *incd, f_int *n) {
  for (f_int k = 0; k < *n; k++) dst[k * *incd] = src[k * *incs];
}

// Median absolute deviation about centre, over 0.6745.
void mad_(float *x, f_int *n, float *centre, float *work, float *out) {
  for (f_int i = 0; i < *n; i++) work[i] = std::fabs(x[i] - *centre);
  *out = xmedu_(work, n) / 0.6745f;
}

// Inverse covariance K = L L' of an autoregressive lag vector of length k.
void intcpi_(float *s, float *phi, f_int *k, f_int *ldphi, float *K, float *L) {
  const f_int n = *k, ld = *ldphi;
  auto Lm = [&](f_int i, f_int j) -> float & { return L[(i - 1) + (j - 1) * n]; };
  Lm(n, n) = 1 / s[0];
  for (f_int a = 1; a <= n - 1; a++) {
    const f_int o = n - a;
    Lm(a, a) = 1 / s[o];
    for (f_int g = 1; g <= o; g++) {
      Lm(a, a + g) = 0;
      Lm(a + g, a) = -phi[(o - 1) + (g - 1) * ld] / s[o];
    }
  }
  axbt_(K, L, L, k, k, k);
}

// Inverse of a lower-triangular matrix, by forward substitution in single precision.
void ltinv_(float *L, float *T, f_int *n_) {
  const f_int n = *n_;
  for (f_int j = 0; j < n; j++)
    for (f_int i = 0; i < n; i++) T[i + j * n] = i == j ? 1 / L[i + i * n] : 0.0f;
  for (f_int i = 1; i < n; i++)
    for (f_int j = 0; j < i; j++) {
      float s = 0;
      for (f_int l = j; l < i; l++) s += L[i + l * n] * T[l + j * n];
      T[i + j * n] = -s / L[i + i * n];
    }
}

// Z = A'B: single-precision products summed in double.
void atxb_(float *Z, float *A, float *B, f_int *m, f_int *n, f_int *p) {
  const f_int M = *m, N = *n, P = *p;
  for (f_int i = 0; i < M; i++)
    for (f_int j = 0; j < P; j++) {
      double s = 0;
      for (f_int l = 0; l < N; l++) s += (double)(A[l + i * N] * B[l + j * N]);
      Z[i + j * M] = (float)s;
    }
}

// GM fits of orders 1..p to the centred series x.
void ngmest_(float *x, f_int *n_, f_int *p_, f_int *kind, float *c, float *chr, float *bh, float *cbr, float *bb,
             f_int *iterh, f_int *iterb, float *sd, float *r, float *phim, float *cinv, float *xmat, float *xqr,
             f_int *pivot, float *sum, float *alpha, float *yy, f_int *ier, float *wbig, float *wsmall,
             float *sinnov, float *phiv, float *chat) {
  *ier = 2;
  const f_int n = *n_, p = *p_;
  if (!(p > 0 && p < n) || (*kind != 2 && *kind != 3) || !(*c > kTiny) || !(*chr > kTiny) || !(*bh > kTiny) ||
      !(*cbr > kTiny) || !(*bb > kTiny) || !(*sd > kTiny) || *iterh < 0 || *iterb < 0)
    return;
  const f_int niter = *iterh + *iterb;
  sinnov[0] = *sd;
  for (f_int t = 0; t < n; t++) wsmall[t] = 1;
  float s = 0;
  double *xd = reinterpret_cast<double *>(xqr), *sumd = reinterpret_cast<double *>(sum),
         *alphad = reinterpret_cast<double *>(alpha), *yyd = reinterpret_cast<double *>(yy);
  for (f_int i = 1; i <= p; i++) {
    *ier = 3;
    if (sinnov[i - 1] <= kTiny) return;
    f_int order = i;
    intcpi_(sinnov, phim, &order, p_, cinv, xmat);
    if (i == p) {
      ltinv_(xmat, xqr, p_);
      atxb_(chat, xqr, xqr, p_, p_, p_);
    }
    f_int m = n - i;
    r[i - 1] = wsmall[i - 1] = wbig[i - 1] = 0;
    // Lag design, leverage weights from the quadratic form row K row' / i.
    double W = 0;
    f_int minus = -1;
    for (f_int j = 1; j <= m; j++) {
      const f_int t = i + j;  // 1-based time of the response
      grcopy_(&x[t - 2], &minus, &xmat[j - 1], &m, &order);
      for (f_int col = 0; col < i; col++) {
        double acc = 0;
        for (f_int l = 0; l < i; l++) acc += (double)(xmat[(j - 1) + l * m] * cinv[l + col * i]);
        yy[col] = (float)acc;
      }
      double acc = 0;
      for (f_int l = 0; l < i; l++) acc += (double)(yy[l] * xmat[(j - 1) + l * m]);
      const float q = (float)acc / (float)i;
      if (q <= kTiny || niter == 0) {
        wbig[t - 1] = 1;
      } else {
        float d = std::sqrt(q), one = 1;
        wbig[t - 1] = psi_(&d, c, &one, kind) / d;
      }
      W += wbig[t - 1];
    }
    f_int zero = 0, oneflag = 1;
    wls_(&m, &order, xmat, x + i, &zero, r + i, xd, pivot, sumd, alphad, yyd, ier, phiv, r + i);
    if (*ier != 0) return;
    float centre = 0;
    mad_(r + i, &m, &centre, yy, &s);
    if (s <= kTiny || niter == 0) {
      const float v = dotv_(r + i, &m, r + i) / (float)m;
      if (v > kTiny) s = std::sqrt(v);
    }
    if (niter > 0) {
      f_int k2 = 2;
      float *constant = chr, *consistency = bh;
      for (f_int k = 1; k <= niter; k++) {
        if (s <= kTiny) {
          *ier = 3;
          return;
        }
        if (k > *iterh) {
          k2 = 3;
          constant = cbr;
          consistency = bb;
        }
        for (f_int t = i; t < n; t++) {
          if (r[t] >= -kTiny && r[t] <= kTiny) wsmall[t] = 1;
          else wsmall[t] = psi_(&r[t], constant, &s, &k2) / r[t];
          r[t] = wbig[t] * wsmall[t];
        }
        wls_(&m, &order, xmat, x + i, &oneflag, r + i, xd, pivot, sumd, alphad, yyd, ier, phiv, r + i);
        if (*ier != 0) return;
        double S = 0;
        for (f_int t = i; t < n; t++) {
          const float e = wsmall[t] * r[t];
          float term = e * e * wbig[t];
          // A residual of a rejected lag vector (leverage weight 0 or tiny)
          // can square beyond single range: Inf * 0 would make the scale
          // NaN, so such a term is formed in double instead.
          if (!std::isfinite(term) && std::isfinite(e)) term = (float)((double)e * e * wbig[t]);
          S += (double)term;
        }
        const float v = (float)(S / ((double)*consistency * W));
        s = v > kTiny ? std::sqrt(v) : v;
      }
    }
    if (i < p) {
      sinnov[i] = s;
      for (f_int g = 0; g < i; g++) phim[(i - 1) + g * p] = phiv[g];
    }
  }
  for (f_int k = 1; k < p; k++) sinnov[k - 1] = sinnov[k];
  sinnov[p - 1] = s;
}
