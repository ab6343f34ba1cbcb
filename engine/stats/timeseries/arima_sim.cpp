/*
 * arima_sim.cpp — simulation of ARIMA series from caller-supplied
 * innovations, and the stationary covariance of the ARMA state.
 *
 * The series follows the state recursion of the Kalman filter.  Without
 * differencing the initial state is drawn from its stationary distribution:
 * its covariance Σ = C·M·C' is computed exactly from the ARMA
 * autocovariances (M the covariance of past values and innovations, C the
 * state as a combination of them) and factored by Cholesky; with
 * differencing the recursion starts at zero and runs through a burn-in.
 */
#include <cmath>

#include "core/builtins/encode.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/linalg/linpack_chol.h"
#include "stats/linalg/linpack_lu.h"
#include "stats/timeseries/timeseries.h"
#include "stats/timeseries/ts_args.h"

// One step of the state recursion (the same as predst_).
void muvphi_(f_int *pd, double *a, f_int *r, double *s) { predst_(r, s, pd, a); }

namespace ts {

namespace {

// ψ₀..ψ_(q₁−1): cross-covariances of the series with the innovations.
double *cross_cov_arma(const arimamod *m) {
  const long q1 = m->n_theta, p = m->n_phi - 1;
  double *psi = dalloc(q1);
  psi[0] = 1;
  for (long j = 1; j < q1; j++) {
    double s = m->theta[j];
    for (long k = 1; k <= min0(j, p); k++) s -= m->phi[k] * psi[j - k];
    psi[j] = s;
  }
  return psi;
}

// γ₀..γ_p for unit innovation variance.
double *cov_arma(const arimamod *m, const double *psi) {
  const long p = m->n_phi - 1, q1 = m->n_theta, n = p + 1;
  double *B = dalloc(n * n), *g = dalloc(n), *z = dalloc(n);
  for (long i = 0; i <= p; i++) {
    B[i + i * n] = 1;
    for (long k = 1; k <= p; k++) {
      const long c = i - k >= 0 ? i - k : k - i;
      B[i + c * n] += m->phi[k];
    }
  }
  for (long i = 0; i < q1 && i <= p; i++) {
    double s = 0;
    for (long k = 0; k <= q1 - 1 - i; k++) s += psi[k] * m->theta[i + k];
    g[i] = s;
  }
  f_int N = n, *ipvt = static_cast<f_int *>(S_alloc(n, sizeof(f_int), S_evaluator));
  double rcond = 0;
  dgeco_(B, &N, &N, ipvt, &rcond, z);
  if (rcond + 1 == 1)
    Recover(encd1("Condition number %lg too small", rcond, S_evaluator), nullptr, S_evaluator);
  f_int job = 0;
  dgesl_(B, &N, &N, ipvt, g, &job);
  return g;
}

// M, the N x N covariance of (x(t-1..t-p), e(t..t-q)) with N = p + q + 1:
// the autocovariances among the lagged values, the identity among the
// innovations and the cross-covariances psi between the two.
double *arma_cov_mat(const arimamod *m, const double *psi, const double *gam) {
  const long p = m->n_phi - 1, q1 = m->n_theta, N = p + q1;
  double *M = dalloc(N * N);
  for (long i = 0; i < p; i++)
    for (long j = 0; j < p; j++) M[i + j * N] = gam[i > j ? i - j : j - i];
  for (long k = 0; k < q1; k++) {
    M[(p + k) + (p + k) * N] = 1;
    for (long i = 0; i < p; i++) {
      const double v = k - 1 - i >= 0 ? psi[k - 1 - i] : 0;
      M[i + (p + k) * N] = M[(p + k) + i * N] = v;
    }
  }
  return M;
}

// C, the r x N coefficients that make the r state components from those
// lagged values and innovations.
double *arma_coef_mat(const arimamod *m, long r) {
  const long p = m->n_phi - 1, q1 = m->n_theta, N = p + q1;
  double *C = dalloc(r * N);
  for (long i = 0; i < r; i++) {
    for (long j = i; j <= p - 1; j++) C[i + (j - i) * r] = -m->phi[j + 1];
    for (long j = i; j <= q1 - 1; j++) C[i + (p + j - i) * r] = m->theta[j];
  }
  return C;
}

double *cov_arma_state(const arimamod *m, long r) {
  const long p = m->n_phi - 1, q1 = m->n_theta, N = p + q1;
  const double *psi = cross_cov_arma(m);
  const double *gam = cov_arma(m, psi);
  double *M = arma_cov_mat(m, psi, gam), *C = arma_coef_mat(m, r);
  double *CM = dalloc(r * N), *S = dalloc(r * r);
  f_int R = r, NN = N;
  dmatmul_(&R, &R, &NN, C, &NN, &NN, M, &R, CM);
  dmatout_(&R, &R, &NN, CM, &R, &R, C, &R, S);
  return S;
}

void arimasim(long nstart, const double *start, long n, const double *innov, const arimamod *m,
              double *x) {
  const long pd = (m->n_phi - 1) + (m->n_delta - 1), q1 = m->n_theta, r = max0(pd, q1);
  const double *f = m2poly(m->phi, m->n_phi, m->delta, m->n_delta);
  double *a = dalloc(pd), *s = dalloc(r);
  for (long i = 0; i < pd; i++) a[i] = -f[i + 1];
  f_int PD = pd, R = r;
  if (m->n_delta <= 1) {
    double *S = cov_arma_state(m, r);
    f_int info = 0;
    dpofa_(S, &R, &R, &info);
    if (info != 0) Recover(enci1("Could not invert cov: %ld", info, S_evaluator), nullptr, S_evaluator);
    for (long i = 0; i < r; i++) {
      double v = 0;
      for (long j = 0; j <= i; j++) v += start[j] * S[j + i * r];
      s[i] = v;
    }
  } else {
    for (long i = 0; i < nstart; i++) {
      muvphi_(&PD, a, &R, s);
      for (long j = 0; j < q1; j++) s[j] += start[i] * m->theta[j];
    }
  }
  for (long t = 0; t < n; t++) {
    muvphi_(&PD, a, &R, s);
    for (long j = 0; j < q1; j++) s[j] += innov[t] * m->theta[j];
    x[t] = s[0];
  }
}

}  // namespace

}  // namespace ts

void S_arimasim(double *start, s_int *nstart, double *innov, s_int *n, s_int *orders,
                s_int *ncomp, s_int *periods, double *coef, double *x) {
  static const char routine[] = "S_arimasim";
  const long len = ts_args::count(routine, n, "N"), ns = ts_args::count(routine, nstart, "NSTART");
  if (len < 0) ts_args::bad(routine, "the length of the output N", len, "must not be negative");
  ts_args::need(routine, innov, len, "INNOV");
  ts_args::need(routine, x, len, "X");
  ts::arima_check_model(routine, orders, ncomp, periods, coef);
  ts::arimamod m;
  ts::arimamod_bld(&m, orders, *ncomp, periods, coef);
  // The start values: burn-in innovations with differencing, else one
  // standardised draw per element of the initial state.
  if (m.n_delta > 1) {
    if (ns < 0) ts_args::bad(routine, "the number of burn-in innovations NSTART", ns, "must not be negative");
    ts_args::need(routine, start, ns, "START");
  } else {
    const long pd = m.n_phi - 1;
    ts_args::need(routine, start, ts::max0(pd, m.n_theta), "START");
  }
  double *out = ts::dalloc(*n);
  ts::arimasim(*nstart, start, *n, innov, &m, out);  // X untouched when it fails
  ts::vec_vec(out, x, *n);
}
