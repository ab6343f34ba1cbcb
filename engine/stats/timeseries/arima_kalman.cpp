/*
 * arima_kalman.cpp — the Kalman filter of the ARIMA likelihood (method 1)
 * and of the ARIMA filter.
 *
 * The model is written in state-space form with the combined operator
 * phi·delta (coefficients a₁..a_pd) and the moving-average vector theta
 * (θ₀ = 1); the state has r = max(pd, n_theta) elements, its transition
 * moves the state up one place and adds a·(old first element).  The filter
 * conditions on the first pd observations, runs with unit innovation
 * variance, skips missing observations (equal to the caller's code), and
 * carries the regressor columns through the same filter so that the
 * regression on the standardised errors is generalised least squares.  The
 * transition is never formed: a prediction costs O(r·(nreg+1) + r²).
 */
#include <cmath>

#include "core/builtins/encode.h"
#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "stats/timeseries/timeseries.h"

#define M1(a, ld, i, j) (a)[((i)-1) + ((j)-1) * (ld)]

// Initial state from the last pd observations (and regressor rows), and the
// covariance of the moving-average part of the state (first row and column
// zero: the last conditioning observation is known).
void condinit_(f_int *pd_, double *acoef, f_int *q1_, double *theta, f_int *nx_, double *x,
               double *xreg, double *sigma2, f_int *lda_, f_int *ldp_, f_int *nreg_, double *a,
               double *p) {
  const long pd = *pd_, q1 = *q1_, nx = *nx_, lda = *lda_, ldp = *ldp_, nreg = *nreg_;
  const double *ac = acoef - 1;  // a_1..a_pd
  for (long j = 0; j <= nreg; j++) {
    const double *col = j == 0 ? x - 1 : xreg - 1 + (j - 1) * nx;  // col[1..nx]
    double *A = a + j * lda;
    for (long i = 0; i < lda; i++) A[i] = 0;
    if (pd == 0) continue;  // the first element is discarded by the first prediction
    A[0] = col[pd];
    for (long i = 1; i <= pd - 1; i++) {
      double s = 0;
      for (long l = i + 1; l <= pd; l++) s += ac[l] * col[pd + i - l];
      A[i] = s;
    }
  }
  f_int m = ldp;
  dinit0_(&m, &m, p);
  const double *th = theta - 1;  // θ(1) = 1
  for (long i = 2; i <= q1; i++)
    for (long j = i; j <= q1; j++) {
      double s = 0;
      for (long mm = j; mm <= q1; mm++) s += th[mm] * th[mm - (j - i)];
      M1(p, ldp, i, j) = M1(p, ldp, j, i) = *sigma2 * s;
    }
}

void dinit0_(f_int *m, f_int *n, double *p) {
  for (long i = 0; i < *m * *n; i++) p[i] = 0;
}

// One step of the state transition for one column.
void predst_(f_int *r_, double *acol, f_int *pd_, double *acoef) {
  const long r = *r_, pd = *pd_;
  const double b = acol[0];
  for (long i = 0; i < r - 1; i++) acol[i] = acol[i + 1];
  acol[r - 1] = 0;
  for (long i = 0; i < pd; i++) acol[i] += b * acoef[i];
}

// P ← T·P·T' + σ²·R·R' on the upper triangle, then mirrored.
void predcov_(f_int *r_, f_int *ldp_, double *p, f_int *pd_, double *acoef, f_int *q1_,
              double *theta, double *sigma2, f_int *flag, double *w) {
  const long r = *r_, ldp = *ldp_, pd = *pd_, q1 = *q1_;
  const double *a = acoef - 1, *th = theta - 1;
  double *W = w - 1;
  for (long j = 1; j <= r; j++) W[j] = M1(p, ldp, 1, j);
  for (long i = 1; i <= r - 1; i++)
    for (long j = i; j <= r - 1; j++) M1(p, ldp, i, j) = M1(p, ldp, i + 1, j + 1);
  for (long i = 1; i <= r; i++) M1(p, ldp, i, r) = 0;
  if (*flag > 0) {
    const long top = pd < r - 1 ? pd : r - 1;
    for (long i = 1; i <= top; i++) {
      double t = W[i + 1];
      if (a[i] != 0) {
        for (long j = i; j <= r - 1; j++) M1(p, ldp, i, j) += a[i] * W[j + 1];
        t += a[i] * W[1];
      }
      for (long j = i; j <= pd; j++) M1(p, ldp, i, j) += t * a[j];
    }
    if (pd == r) M1(p, ldp, r, r) = a[r] * a[r] * W[1];
  }
  for (long i = 1; i <= q1; i++) {
    if (th[i] == 0) continue;
    for (long j = i; j <= q1; j++) M1(p, ldp, i, j) += *sigma2 * th[i] * th[j];
  }
  for (long i = 1; i <= r; i++)
    for (long j = i + 1; j <= r; j++) M1(p, ldp, j, i) = M1(p, ldp, i, j);
}

// Update of every state column by its standardised error and downdate of P.
void kalup_(f_int *r_, f_int *nreg_, double *a, double *p, double *v, double *sd, f_int *flag,
            double *g) {
  const long r = *r_, nreg = *nreg_;
  for (long i = 0; i < r; i++) g[i] = p[i] / *sd;
  for (long j = 0; j <= nreg; j++)
    for (long i = 0; i < r; i++) a[i + j * r] += g[i] * v[j];
  long from = 1;
  if (*flag == 0) {
    for (long i = 1; i <= r; i++) M1(p, r, 1, i) = M1(p, r, i, 1) = 0;
    from = 2;
  }
  for (long i = from; i <= r; i++)
    for (long j = i; j <= r; j++)
      M1(p, r, i, j) = M1(p, r, j, i) = M1(p, r, i, j) - g[i - 1] * g[j - 1];
}

namespace ts {

namespace {

// Prediction step for all columns and the covariance; F through its pointer.
void kalpr(long r, long nreg, long pd, double *a, long q1, double *theta, double H, double sigma2,
           double *A, double *P, long flag, double *pred, double *F, double *w) {
  f_int R = r, PD = pd, Q1 = q1, FLAG = flag;
  for (long j = 0; j <= nreg; j++) {
    predst_(&R, A + j * r, &PD, a);
    pred[j] = A[j * r];
  }
  predcov_(&R, &R, P, &PD, a, &Q1, theta, &sigma2, &FLAG, w);
  *F = P[0];
  if (H > 0) *F += H;
}

double arima_kal(long r, long pd, double *a, long q1, double *theta, double *A, double H,
                 double nacode, double *P, long nx, const double *x, long nreg,
                 const double *xreg, long nused, double *work, double **outputs, long mode,
                 long ncond) {
  double *pred = dalloc(nreg + 1), *v = dalloc(nreg + 1), *g = dalloc(r), *w = dalloc(r);
  double logdet = 0;
  long flag = 1, i = 0;
  if (mode == 1)
    for (long t = 0; t < pd && t < nx; t++)
      for (int o = 0; o < 4; o++) outputs[o][t] = nacode;
  for (long t = pd; t < nx; t++) {
    double F;
    kalpr(r, nreg, pd, a, q1, theta, H, 1.0, A, P, flag, pred, &F, w);
    double sd = std::sqrt(F);
    const bool missing = x[t] == nacode;
    if (missing) {
      flag = 1;
    } else {
      flag = H > 0 ? 1 : 0;
      v[0] = (x[t] - pred[0]) / sd;
      for (long j = 1; j <= nreg; j++) v[j] = (xreg[t + nx * (j - 1)] - pred[j]) / sd;
      if (t >= ncond) {
        work[i] = v[0];
        for (long j = 1; j <= nreg; j++) work[nused + i + nused * (j - 1)] = v[j];
        logdet += std::log(F);
        i++;
      }
      f_int R = r, NREG = nreg, FLAG = flag;
      kalup_(&R, &NREG, A, P, v, &sd, &FLAG, g);
    }
    if (mode == 1) {
      outputs[0][t] = pred[0];
      outputs[1][t] = F;
      outputs[2][t] = missing ? pred[0] : A[0];
      outputs[3][t] = missing ? F : P[0];
    }
  }
  return logdet;
}

}  // namespace

double *arima_c_miss_alloc(const arima_spec *spec) {
  return dalloc((spec->model.n_theta + spec->xreg.nreg + 1) * spec->series.nx);
}

void arima_cond_miss(const arima_spec *spec, arima_fit *fit, double **outputs, long mode,
                     double *work, long *ncond) {
  const long nreg = spec->xreg.nreg, nx = spec->series.nx;
  if (nreg > 0 && nx != spec->xreg.n_obs)
    Recover(enci2("nx = %ld should equal n_obs = %ld", nx, spec->xreg.n_obs, S_evaluator),
            nullptr, S_evaluator);
  const arimamod &mod = spec->model;
  const double *f = m2poly(mod.phi, mod.n_phi, mod.delta, mod.n_delta);
  const long pd = (mod.n_phi - 1) + (mod.n_delta - 1);
  const double *x = spec->series.x, nacode = spec->series.na_code;
  // The filter starts from the first pd observations as known values.
  for (long t = 0; t < pd && t < nx; t++)
    if (x[t] == nacode)
      Recover(enci2("Observation %ld of the first %ld (those the filter starts from) is missing",
                    t + 1, pd, S_evaluator),
              nullptr, S_evaluator);
  *ncond = max0(pd, *ncond);
  long nmiss = 0;
  for (long t = *ncond; t < nx; t++)
    if (x[t] == nacode) nmiss++;
  const long nused = nx - *ncond - nmiss;
  const long q1 = mod.n_theta, r = max0(pd, q1);
  double *a = dalloc(pd);
  for (long i = 0; i < pd; i++) a[i] = -f[i + 1];
  double *A = dalloc(r * (nreg + 1)), *P = dalloc(r * r);
  if (nx >= pd) {
    f_int PD = pd, Q1 = q1, NX = nx, LDA = r, LDP = r, NREG = nreg;
    double one = 1;
    condinit_(&PD, a, &Q1, mod.theta, &NX, const_cast<double *>(x), spec->xreg.xreg, &one, &LDA,
              &LDP, &NREG, A, P);
  }
  fit->resid = work;
  fit->nused = nused;
  fit->xmat = work + (nused > 0 ? nused : 0);
  fit->nreg = nreg;
  fit->logdet = nused > 0 ? arima_kal(r, pd, a, q1, mod.theta, A, 0.0, nacode, P, nx, x, nreg,
                                      spec->xreg.xreg, nused, work, outputs, mode, *ncond)
                          : 0;
}

}  // namespace ts
