/*
 * fdcov.cpp — Hessian and covariance of a fractional ARIMA fit.
 *
 * fdhpq_ fills the AR/MA block of the log-likelihood's Hessian analytically
 * from the residuals and Jacobian that fracdf_ left in the workspace;
 * fdcov_ adds the row for d by finite differences (hesdpq_), symmetrises the
 * matrix and returns the covariance as the negated pseudo-inverse of the
 * Hessian through a singular value decomposition.  fdcom_ refills the shared
 * blocks from arguments so that both can run in a later call.
 *
 * Row and column 1 belong to d, then the AR coefficients, then the MA ones
 * (the parameter vector in the workspace holds MA before AR).
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/fracdiff/fracdiff.h"
#include "stats/timeseries/ts_args.h"
#include "stats/linalg/linpack_svd.h"

S_EXPORT void fdcom_(f_int *n, f_int *M, f_int *p, f_int *q, double *hood, double *epmax,
                     double *flmin, double *flmax, f_int *epdiv);
S_EXPORT void fdhpq_(double *cov, f_int *lcov, double *w);
S_EXPORT void hesspq_(double *qp, double *a, double *ajac, f_int *lajac, double *H, f_int *lH,
                      double *aij, double *g);
S_EXPORT void fdcov_(float *x, double *d, double *delta, double *hd, double *cov, f_int *lcov,
                     double *w, f_int *info);
S_EXPORT void hesdpq_(float *x, double *d, double *delta, double *hd, double *w);
S_EXPORT void gradpq_(double *g, double *a, double *ajac, f_int *lajac);
S_EXPORT void invsvd_(double *s, double *u, f_int *ldu, double *v, f_int *ldv, double *cov,
                      f_int *lcov);

void fdcom_(f_int *n, f_int *M, f_int *p, f_int *q, double *hood, double *epmax, double *flmin,
            double *flmax, f_int *epdiv) {
  filtfd_.hood = *hood;
  fd_set_machine(*epmax, *flmin, *flmax, *epdiv);
  const f_int P = *p, Q = *q, mx = std::max(P, Q);
  dimsfd_ = {*n, *M, P, Q, P + Q, P + Q + 1, mx, mx + 1, *n - mx};
  fd_set_offsets();
}

void gradpq_(double *g, double *a, double *ajac, f_int *lajac) {
  const f_int p = dimsfd_.np, q = dimsfd_.nq, nm = dimsfd_.nm, L = *lajac;
  for (f_int j = 1; j <= p; ++j) {  // AR coefficients first
    double s = 0;
    for (f_int t = 0; t < nm; ++t) s += a[t] * ajac[t + (q + j - 1) * L];
    g[j - 1] = s;
  }
  for (f_int j = 1; j <= q; ++j) {
    double s = 0;
    for (f_int t = 0; t < nm; ++t) s += a[t] * ajac[t + (j - 1) * L];
    g[p + j - 1] = s;
  }
}

void hesspq_(double *qp, double *a, double *ajac, f_int *lajac, double *H, f_int *lH, double *aij,
             double *g) {
  const f_int p = dimsfd_.np, q = dimsfd_.nq, pq = dimsfd_.npq, nm = dimsfd_.nm;
  const f_int L = *lajac, LH = *lH;
  const double n = (double)dimsfd_.n;
  const double c = 1 / ((double)(nm - 1) * filtfd_.wnv);  // 1 / residual sum of squares
  const double *theta = qp;
  auto Jc = [&](f_int col) { return ajac + (col - 1) * L; };  // column in qp order (MA, AR)
  auto Hr = [&](f_int i, f_int j) -> double & { return H[(i - 1) + (j - 1) * LH]; };
  for (f_int i = 1; i <= pq; ++i) {
    double s = 0;
    for (f_int t = 0; t < nm; ++t) s += a[t] * Jc(i)[t];
    g[i - 1] = s;
  }
  auto dot = [&](const double *u, const double *v) {
    double s = 0;
    for (f_int t = 0; t < nm; ++t) s += u[t] * v[t];
    return s;
  };
  // Second derivatives of the residuals for one pair, by the residual recursion.
  auto second = [&](auto extra) {
    for (f_int km = 1; km <= nm; ++km) {
      double s = 0;
      for (f_int l = 1; l <= std::min(q, km - 1); ++l) s += theta[l - 1] * aij[km - l - 1];
      aij[km - 1] = s + extra(km);
    }
  };
  for (f_int i = 1; i <= p; ++i)  // AR i with MA j
    for (f_int j = 1; j <= q; ++j) {
      const double *Ja = Jc(q + i);
      second([&](f_int km) { return j < km ? Ja[km - j - 1] : 0.0; });
      Hr(1 + i, 1 + p + j) =
          -c * n * (dot(Ja, Jc(j)) + dot(a, aij) - 2 * c * g[q + i - 1] * g[j - 1]);
    }
  for (f_int i = 1; i <= q; ++i)  // MA i <= j
    for (f_int j = i; j <= q; ++j) {
      const double *Ji = Jc(i), *Jj = Jc(j);
      second([&](f_int km) {
        double s = 0;
        if (i < km) s += Jj[km - i - 1];
        if (j < km) s += Ji[km - j - 1];
        return s;
      });
      Hr(1 + p + i, 1 + p + j) =
          -c * n * (dot(Ji, Jj) + dot(a, aij) - 2 * c * g[i - 1] * g[j - 1]);
    }
  for (f_int i = 1; i <= p; ++i)  // AR i <= j: the residuals are linear in φ
    for (f_int j = i; j <= p; ++j)
      Hr(1 + i, 1 + j) =
          -c * n * (dot(Jc(q + i), Jc(q + j)) - 2 * c * g[q + i - 1] * g[q + j - 1]);
}

void fdhpq_(double *cov, f_int *lcov, double *w) {
  double *W = w - 1;
  f_int nm = dimsfd_.nm, one = 1, two = 2;
  if (dimsfd_.npq == 0) return;
  static const char routine[] = "fdhpq";
  const f_int k = dimsfd_.npq1;
  if (dimsfd_.n < 2) S_error("fdhpq: no fractional ARIMA fit to work from (call fracdf first)");
  if (*lcov < k) ts_args::bad(routine, "the leading dimension lcov", *lcov, "must be at least the number of parameters");
  ts_args::need(routine, cov, static_cast<double>(*lcov) * (k - 1) + k, "cov");
  ts_args::need(routine, w, fd_set_offsets() - 1.0, "w");  // the offsets are those of the fit
  // The kernel leaves its QR factors, not the Jacobian, in the ajac area:
  // recompute the residuals and the Jacobian at the stored coefficients.
  ajqp_(W + woptfd_.lqp, W + woptfd_.la, W + woptfd_.lajac, &nm, &one, W + wfilfd_.ly);
  ajqp_(W + woptfd_.lqp, W + woptfd_.la, W + woptfd_.lajac, &nm, &two, W + wfilfd_.ly);
  hesspq_(W + woptfd_.lqp, W + woptfd_.la, W + woptfd_.lajac, &nm, cov, lcov, W + woptfd_.lwa4,
          W + woptfd_.lwa1);
}

namespace {

// Log-likelihood at d' with the stored ARMA coefficients; g (AR, MA) / S into gout.
double loglik_at(float *x, double dd, double *w, double *gout) {
  double *W = w - 1;
  double slogvk = 0;
  fdfilt_(x, &dd, W + wfilfd_.ly, &slogvk, W + wfilfd_.lamk, W + wfilfd_.lak, W + wfilfd_.lvk,
          W + wfilfd_.lphi, W + wfilfd_.lpi);
  if (sfracdiffgammcommon_.fatal != 0) return 0;
  const f_int n = dimsfd_.n, nm = dimsfd_.nm;
  double wnv;
  if (dimsfd_.npq == 0) {
    double s = 0;
    for (f_int t = 0; t < n; ++t) s += W[wfilfd_.ly + t] * W[wfilfd_.ly + t];
    wnv = s / (double)n;
  } else {
    f_int L = nm, one = 1, two = 2;
    ajqp_(W + woptfd_.lqp, W + woptfd_.la, W + woptfd_.lajac, &L, &one, W + wfilfd_.ly);
    ajqp_(W + woptfd_.lqp, W + woptfd_.la, W + woptfd_.lajac, &L, &two, W + wfilfd_.ly);
    gradpq_(gout, W + woptfd_.la, W + woptfd_.lajac, &L);
    double S = 0;
    for (f_int t = 0; t < nm; ++t) S += W[woptfd_.la + t] * W[woptfd_.la + t];
    for (f_int j = 0; j < dimsfd_.npq; ++j) gout[j] /= S;
    wnv = S / (double)(nm - 1);
  }
  return -((std::log(wnv) + 2.8378) * (double)n + slogvk) / 2;
}

}  // namespace

void hesdpq_(float *x, double *d, double *delta, double *hd, double *w) {
  double *W = w - 1;
  if (*delta <= 0) *delta = (std::fabs(filtfd_.hood) + 1) * mauxfd_.epspt5;
  *delta = std::min(*delta, 0.1);
  const double h = *delta, D = *d, n = (double)dimsfd_.n;
  const f_int pq = dimsfd_.npq;
  // The gradients are kept apart from the workspace: with M large the
  // kernel's arrays share words with the prediction variances, which every
  // evaluation rewrites.  They are copied to wa1 and wa2 at the end.
  std::vector<double> g1v(pq + 1), g2v(pq + 1), g0v(pq + 1);
  double *g1 = g1v.data(), *g2 = g2v.data();
  // l(d) at the same stored coefficients as the other points: the word of
  // the fit belongs to other coefficients, and a mismatch of 1e-8 in l over
  // a step of 1e-5 would swamp the second difference.
  const double l0 = loglik_at(x, D, w, g0v.data());
  if (sfracdiffgammcommon_.fatal != 0) return;
  auto keep = [&]() {
    for (f_int i = 0; i < pq; ++i) {
      W[woptfd_.lwa1 + i] = g1[i];
      W[woptfd_.lwa2 + i] = g2[i];
    }
  };
  if (D - h > 0 && D + h < 0.5) {  // central differences
    const double l1 = loglik_at(x, D - h, w, g1);
    if (sfracdiffgammcommon_.fatal != 0) return;
    const double l2 = loglik_at(x, D + h, w, g2);
    if (sfracdiffgammcommon_.fatal != 0) return;
    hd[0] = (l1 + l2 - 2 * l0) / (h * h);
    for (f_int i = 0; i < pq; ++i) hd[1 + i] = (n / (2 * h)) * (g1[i] - g2[i]);
    keep();
    return;
  }
  // One-sided: points d ± h and d ± 2h on the side away from the boundary.  The
  // second difference (l0 - 2 l1 + l2)/h² estimates ∂²l/∂d²; the cross
  // derivative is -n ∂g/∂d, with ∂g/∂d the difference of g over the two points.
  const double s = D - h <= 0 ? 1 : -1;
  const double l1 = loglik_at(x, D + s * h, w, g1);
  if (sfracdiffgammcommon_.fatal != 0) return;
  const double l2 = loglik_at(x, D + 2 * s * h, w, g2);
  if (sfracdiffgammcommon_.fatal != 0) return;
  hd[0] = (l0 - 2 * l1 + l2) / (h * h);
  for (f_int i = 0; i < pq; ++i) hd[1 + i] = -n * (g2[i] - g1[i]) / (s * h);
  keep();
}

void invsvd_(double *s, double *u, f_int *ldu, double *v, f_int *ldv, double *cov, f_int *lcov) {
  const f_int k = dimsfd_.npq1, LU = *ldu, LV = *ldv, LC = *lcov;
  const double flmax = machfd_.flmax;
  f_int krank = k;
  for (f_int i = 1; i <= k && krank == k; ++i) {  // stop before a division that would overflow
    if (s[i - 1] >= 1) continue;
    for (f_int j = 1; j <= k; ++j)
      if (s[i - 1] * flmax < std::fabs(u[(j - 1) + (i - 1) * LU])) {
        hessfd_.kcov = 1;
        krank = i - 1;
        break;
      }
  }
  for (f_int j = 1; j <= k; ++j)
    for (f_int r = 1; r <= j; ++r) cov[(r - 1) + (j - 1) * LC] = 0;
  for (f_int j = 1; j <= k; ++j)
    for (f_int r = 1; r <= j; ++r) {
      double sum = 0;
      for (f_int t = 1; t <= krank; ++t)
        sum += v[(r - 1) + (t - 1) * LV] * u[(j - 1) + (t - 1) * LU] / s[t - 1];
      cov[(r - 1) + (j - 1) * LC] = -sum;
    }
  for (f_int j = 1; j <= k; ++j)
    for (f_int r = j + 1; r <= k; ++r) cov[(r - 1) + (j - 1) * LC] = cov[(j - 1) + (r - 1) * LC];
}

void fdcov_(float *x, double *d, double *delta, double *hd, double *cov, f_int *lcov, double *w,
            f_int *info) {
  static const char routine[] = "fdcov";
  const f_int k = dimsfd_.npq1, LC = *lcov;
  // The shared blocks and w must describe a fit (fracdf or fdcom first).
  if (dimsfd_.n < 2 || k < 1) S_error("fdcov: no fractional ARIMA fit to work from (call fracdf first)");
  if (LC < k) ts_args::bad(routine, "the leading dimension lcov", LC, "must be at least the number of parameters");
  ts_args::need(routine, x, dimsfd_.n, "x");
  ts_args::need(routine, hd, k, "hd");
  ts_args::need(routine, cov, static_cast<double>(LC) * (k - 1) + k, "cov");
  // the fit's areas, and the decomposition's arrays from the offset of y on
  ts_args::need(routine, w, std::max<double>(fd_set_offsets() - 1.0, wfilfd_.ly + 3.0 * k + 2.0 * k * k), "w");
  sfracdiffgammcommon_.fatal = sfracdiffgammcommon_.warn = 0;
  hessfd_.ksvd = hessfd_.kcov = 0;
  *info = 0;
  hesdpq_(x, d, delta, hd, w);
  if (sfracdiffgammcommon_.fatal == 0) {
    for (f_int j = 0; j < k; ++j) cov[j * LC] = hd[j];
    for (f_int i = 1; i <= k; ++i)
      for (f_int j = i + 1; j <= k; ++j) cov[(j - 1) + (i - 1) * LC] = cov[(i - 1) + (j - 1) * LC];
    double *W = w - 1;
    const f_int f = wfilfd_.ly;
    double *s = W + f, *u = W + f + k + 1, *v = u + k * k, *e = v + k * k, *work = e + k;
    f_int kk = k, job = 11, sinfo = 0;
    dsvdc_(cov, lcov, &kk, &kk, s, e, u, &kk, v, &kk, work, &job, &sinfo);
    if (sinfo != 0) {
      for (f_int j = 0; j < k; ++j)
        for (f_int i = 0; i < k; ++i) cov[i + j * LC] = 0;
      hessfd_.ksvd = 1;
    } else {
      invsvd_(s, u, &kk, v, &kk, cov, lcov);
    }
  }
  if (hessfd_.ksvd != 0) *info = 3;
  if (hessfd_.kcov != 0) *info = 2;
  if (sfracdiffgammcommon_.fatal != 0) *info = 4;
  if (sfracdiffgammcommon_.warn != 0) *info = 1;
}
