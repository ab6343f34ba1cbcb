/*
 * arima_lik.cpp — the ARIMA likelihood entry points and the conditional
 * likelihood.
 *
 * Method 0 filters the series (and every regressor) by phi·delta and
 * whitens the result exactly for the moving-average part by a banded
 * Cholesky factor of its covariance; method 1 runs the Kalman filter of
 * arima_kalman.cpp, which also allows missing observations.  Either gives
 * standardised residuals and a log-determinant; regressors are then fitted
 * by least squares on the whitened columns, and the criterion is
 * NUSED·ln(SIGMA2) + log-determinant.
 */
#include <cmath>

#include "core/builtins/encode.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/linalg/linpack_qr.h"
#include "stats/timeseries/timeseries.h"
#include "stats/timeseries/ts_args.h"

namespace ts {

namespace {

// out[t] += Σ_j f[j]·x[t + L − 1 − j] for t = 0..n−L (out starts at zero).
void lin_filt(const double *x, long n, const double *f, long L, double *out) {
  // The first output needs L − 1 earlier values, so n values give n − L + 1 outputs. With n = 5
  // and L = 3 there are three, and out[0] = f[0]·x[2] + f[1]·x[1] + f[2]·x[0]. A series shorter
  // than L writes nothing.
  for (long t = 0; t <= n - L; t++) {
    double s = 0;
    for (long j = 0; j < L; j++) s += f[j] * x[t + L - 1 - j];
    out[t] += s;
  }
}

[[maybe_unused]] void ar_filt(const double *x, long n, const arimamod *m, double *out) {
  lin_filt(x, n, m->phi, m->n_phi, out);
}

[[maybe_unused]] void diff_filt(const double *x, long n, const arimamod *m, double *out) {
  lin_filt(x, n, m->delta, m->n_delta, out);
}

// Banded Cholesky of the m×m band V (row t holds (t, t−k) at b−1−k) with
// forward substitution on the ncol columns of y (column order, m rows).
// Returns the log-determinant over rows at or after `extra`.
double band_choleski(double *V, long m, long b, double *y, long ncol, long extra) {
  double logdet = 0;
  // Valid only for j from i − b + 1 to i. With b = 3, row 5 keeps (5,3), (5,4) and (5,5) at
  // offsets 15, 16 and 17, the diagonal last.
  auto L = [&](long i, long j) -> double & { return V[i * b + (b - 1 - (i - j))]; };
  for (long i = 0; i < m; i++) {
    const long lo = i - b + 1 > 0 ? i - b + 1 : 0;
    double ss = 0;
    for (long j = lo; j < i; j++) {
      double s = L(i, j);
      for (long k = lo; k < j; k++) s -= L(i, k) * L(j, k);
      s /= L(j, j);
      L(i, j) = s;
      // Row j of y is already whitened here because rows finish in increasing order, so the
      // substitution needs no second pass over V.
      for (long c = 0; c < ncol; c++) y[i + c * m] -= s * y[j + c * m];
      ss += s * s;
    }
    const double d = std::sqrt(L(i, i) - ss);
    L(i, i) = d;
    for (long c = 0; c < ncol; c++) y[i + c * m] /= d;
    // The determinant is the product of the squared pivots, hence 2·ln(d) per row. Rows before
    // `extra` still shape the later rows but add nothing, which makes the result conditional on
    // them.
    if (i >= extra) logdet += 2 * std::log(d);
  }
  return logdet;
}

// Method 0: conditional likelihood, every observation taken as present.
void arima_cond_no_miss(const arima_spec *spec, arima_fit *fit, long *ncond) {
  const arimamod &mod = spec->model;
  const long nreg = spec->xreg.nreg, nx = spec->series.nx;
  if (nreg > 0 && nx != spec->xreg.n_obs)
    Recover(enci2("nx = %ld should equal n_obs = %ld", nx, spec->xreg.n_obs, S_evaluator),
            nullptr, S_evaluator);
  // n_phi and n_delta count the leading 1, so pd is the number of lags in phi·delta. With nx =
  // 100, pd = 13 and an incoming ncond of 20, m is 87, extra is 7 and nused is 80; an incoming
  // ncond of 5 would be raised to 13.
  const long pd = (mod.n_phi - 1) + (mod.n_delta - 1);
  const long m = nx - pd, extra = max0(*ncond - pd, 0);
  *ncond = max0(*ncond, pd);
  fit->nused = m - extra;
  fit->nreg = nreg;
  fit->logdet = 0;
  // resid and xmat are not set on this path; arima_criterion tests nused before it touches either.
  if (fit->nused <= 0) return;
  const double *f = m2poly(mod.phi, mod.n_phi, mod.delta, mod.n_delta);
  // Column 0 is the series and column j + 1 is regressor j, so a single band_choleski call applies
  // the same whitening to all of them, as the later least-squares fit requires.
  double *y = dalloc(m * (nreg + 1));
  lin_filt(spec->series.x, nx, f, pd + 1, y);
  for (long j = 0; j < nreg; j++) lin_filt(spec->xreg.xreg + j * nx, nx, f, pd + 1, y + (j + 1) * m);
  const long b = mod.n_theta;
  if (b > 1) {
    double *V = dalloc(m * b);
    for (long k = 0; k < b; k++) {
      double g = 0;
      // Autocovariance of the moving-average part at lag k for unit innovation variance. For theta
      // = (1, −0.5) it is 1.25 at lag 0 and −0.5 at lag 1, so the first pivot is √1.25 ≈ 1.118 and
      // the second √(1.25 − 0.2) ≈ 1.025.
      for (long i = 0; i <= b - 1 - k; i++) g += mod.theta[i] * mod.theta[i + k];
      if (g == 0) continue;
      for (long t = k; t < m; t++) V[t * b + (b - 1 - k)] = g;
    }
    fit->logdet = band_choleski(V, m, b, y, nreg + 1, extra);
  }
  const long nused = fit->nused;
  // This points into y instead of copying, so the residuals that arima_criterion stores later
  // overwrite the whitened series.
  fit->resid = y + extra;
  // The regressors are copied without the skipped rows because arima_criterion passes nused as the
  // leading dimension.
  fit->xmat = dalloc(nused * (nreg > 0 ? nreg : 1));
  for (long j = 0; j < nreg; j++)
    for (long i = 0; i < nused; i++) fit->xmat[i + j * nused] = y[extra + i + (j + 1) * m];
}

// Regression on the whitened columns and the criterion.
void arima_criterion(arima_fit *fit, double *regcoef, long *nsing, double *sigma2, double *lik) {
  const long nused = fit->nused, nreg = fit->nreg;
  if (nused <= 0)
    Recover(enci1("No residuals to fit: the model leaves %ld usable observations", nused,
                  S_evaluator),
            nullptr, S_evaluator);
  if (nreg > 0) {
    double *qraux = dalloc(nreg), *rsd = dalloc(nused), *qty = dalloc(nused);
    double *qwork = dalloc(nreg), *qy = dalloc(nused), *xb = dalloc(nused);
    f_int *jpvt = static_cast<f_int *>(S_alloc(nreg, sizeof(f_int), S_evaluator));
    // A job of 0 turns column pivoting off, so the coefficients come back in the caller's
    // regressor order.
    f_int ldx = nused, n = nused, p = nreg, job = 0, info = 0;
    dqrdc_(fit->xmat, &ldx, &n, &p, qraux, jpvt, qwork, &job);
    // The digits of 110 ask dqrsl_ for the coefficients and the residuals; qy and xb are not
    // computed.
    f_int job2 = 110;
    dqrsl_(fit->xmat, &ldx, &n, &p, qraux, fit->resid, qy, qty, regcoef, rsd, xb, &job2, &info);
    if (info != 0) (*nsing)++;
    vec_vec(rsd, fit->resid, nused);
  }
  // SIGMA2 divides this sum by nused, with no reduction for the fitted regressors.
  double ss = 0;
  for (long i = 0; i < nused; i++) ss += fit->resid[i] * fit->resid[i];
  *sigma2 = ss / nused;
  *lik = nused * std::log(*sigma2) + fit->logdet;
}

}  // namespace

}  // namespace ts

void S_arimalik(double *x, s_int *nx, double *xreg, s_int *nreg, s_int *orders, s_int *ncomp,
                s_int *periods, double *coef, s_int *method, double *nacode, s_int *wantres,
                double *lik, double *regcoef, double *resid, double *sigma2, s_int *nused,
                s_int *ncond, s_int *nsing) {
  using namespace ts;
  static const char routine[] = "S_arimalik";
  const long n = ts_args::count(routine, nx, "NX"), nr = ts_args::count(routine, nreg, "NREG");
  if (n < 0) ts_args::bad(routine, "the length of the series NX", n, "must not be negative");
  if (nr < 0) ts_args::bad(routine, "the number of regressors NREG", nr, "must not be negative");
  ts_args::need(routine, x, n, "X");
  // The product is formed in double so that a large NX times NREG cannot overflow an integer
  // before it is checked.
  ts_args::need(routine, xreg, static_cast<double>(n) * nr, "XREG");
  // This must precede arima_bld, which sizes and indexes its polynomials from the orders and
  // periods without checking them.
  arima_check_model(routine, orders, ncomp, periods, coef);
  ts_args::count(routine, method, "METHOD");
  ts_args::count(routine, wantres, "WANTRES");
  ts_args::count(routine, nused, "NUSED");
  ts_args::count(routine, ncond, "NCOND");
  ts_args::count(routine, nsing, "NSING");
  ts_args::need(routine, nacode, 1, "NACODE");
  ts_args::need(routine, lik, 1, "LIK");
  ts_args::need(routine, sigma2, 1, "SIGMA2");
  ts_args::need(routine, regcoef, nr, "REGCOEF");
  arima_spec spec;
  arima_bld(&spec, x, *nx, xreg, *nreg, orders, *nacode, *ncomp, periods, coef, *method);
  arima_fit fit{};
  long nc = *ncond;
  if (spec.method == 0) {
    arima_cond_no_miss(&spec, &fit, &nc);
  } else if (spec.method == 1) {
    arima_cond_miss(&spec, &fit, nullptr, 0, arima_c_miss_alloc(&spec), &nc);
  } else {
    // arima_bld has folded an unknown method to −1, so the message reports the caller's own value.
    Recover(enci1("Unknown fitting method %ld", *method, S_evaluator), nullptr, S_evaluator);
  }
  *nsing = 0;
  // arima_criterion only increments this count, and only when there are regressors, so it has to
  // start at zero.
  long ns = 0;
  double *coefs = dalloc(*nreg);
  arima_criterion(&fit, coefs, &ns, sigma2, lik);
  *nsing = ns;
  for (long j = 0; j < *nreg; j++) regcoef[j] = coefs[j];
  if (*wantres == 1) {
    // RESID can be checked only now, since its length is the nused found by the fit, and only a
    // caller that asked for residuals must supply it.
    ts_args::need(routine, resid, fit.nused, "RESID");
    vec_vec(fit.resid, resid, fit.nused);
  }
  *nused = fit.nused;
  *ncond = nc;
}

void S_arimaflt(double *x, s_int *nx, s_int *orders, s_int *ncomp, s_int *periods, double *coef,
                double *nacode, double *lik, double *sigma2, s_int *nused, s_int *ncond,
                double *pred, double *predvar, double *filt, double *filtvar) {
  using namespace ts;
  static const char routine[] = "S_arimaflt";
  const long n = ts_args::count(routine, nx, "NX");
  if (n < 0) ts_args::bad(routine, "the length of the series NX", n, "must not be negative");
  ts_args::need(routine, x, n, "X");
  arima_check_model(routine, orders, ncomp, periods, coef);
  ts_args::count(routine, nused, "NUSED");
  ts_args::count(routine, ncond, "NCOND");
  ts_args::need(routine, nacode, 1, "NACODE");
  ts_args::need(routine, lik, 1, "LIK");
  ts_args::need(routine, sigma2, 1, "SIGMA2");
  ts_args::need(routine, pred, n, "PRED");
  ts_args::need(routine, predvar, n, "PREDVAR");
  ts_args::need(routine, filt, n, "FILT");
  ts_args::need(routine, filtvar, n, "FILTVAR");
  arima_spec spec;
  // Method 1 and no regressors are fixed here. With nreg = 0 the criterion skips its regression,
  // which is why a null regcoef is acceptable below.
  arima_bld(&spec, x, *nx, nullptr, 0, orders, *nacode, *ncomp, periods, coef, 1);
  arima_fit fit{};
  long nc = *ncond;
  double *outputs[4] = {pred, predvar, filt, filtvar};
  arima_cond_miss(&spec, &fit, outputs, 1, arima_c_miss_alloc(&spec), &nc);
  long ns = 0;
  arima_criterion(&fit, nullptr, &ns, sigma2, lik);
  *nused = fit.nused;
  *ncond = nc;
}
