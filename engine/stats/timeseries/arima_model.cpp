/*
 * arima_model.cpp — the ARIMA model record and the coefficient transforms.
 *
 * A model is a list of components (p, d, q) at period s; each contributes the
 * factors 1 − c₁B^s − … − c_pB^(ps) (autoregressive), 1 − c₁B^s − … (moving
 * average) and d factors 1 − B^s.  The record holds the products of all
 * factors of each kind, in increasing powers of B, with their signs.  The
 * transforms map the coefficients of one polynomial to and from 2·artanh of
 * its partial autocorrelations (an unconstrained parametrisation of the
 * stationary region).
 */
#include <cmath>
#include <cstdio>

#include "core/evaluator/errors.h"
#include "stats/timeseries/timeseries.h"
#include "stats/timeseries/ts_args.h"

namespace ts {

namespace {

// Multiplies *poly (length *len) by the factor of order k at lag s whose
// coefficients are c (w is the zero-filled work polynomial, w[0] = 1).
void mult_factor(double **poly, long *len, double *w, const double *c, long k, long s) {
  for (long i = 1; i <= k * s; i++) w[i] = 0;
  for (long i = 1; i <= k; i++) w[i * s] = -c[i - 1];
  *poly = m2poly(*poly, *len, w, k * s + 1);
  *len += k * s;
}

}  // namespace

long arima_check_model(const char *routine, const s_int *orders, const s_int *ncomp_,
                       const s_int *periods, const double *coef) {
  const long ncomp = ts_args::count(routine, ncomp_, "NCOMP");
  if (ncomp < 0) ts_args::bad(routine, "the number of components", ncomp, "must not be negative");
  ts_args::need(routine, orders, 3.0 * ncomp, "ORDERS");
  if (periods) ts_args::need(routine, periods, ncomp, "PERIODS");
  static const char *const kind[3] = {"autoregressive order", "number of differences",
                                      "moving-average order"};
  double ncoef = 0, span = 0;
  for (long c = 0; c < ncomp; c++) {
    char what[80];
    for (int k = 0; k < 3; k++) {
      std::snprintf(what, sizeof what, "the %s of component %ld", kind[k], c + 1);
      if (orders[3 * c + k] < 0) ts_args::bad(routine, what, orders[3 * c + k], "must not be negative");
    }
    ncoef += static_cast<double>(orders[3 * c]) + static_cast<double>(orders[3 * c + 2]);
    if (!periods) continue;  // the transforms have no lags
    std::snprintf(what, sizeof what, "the period of component %ld", c + 1);
    if (periods[c] < 1) ts_args::bad(routine, what, periods[c], "must be at least 1");
    // the lags of the combined polynomials: their lengths must stay countable
    span += (static_cast<double>(orders[3 * c]) + orders[3 * c + 1] + orders[3 * c + 2]) *
            static_cast<double>(periods[c]);
  }
  if (span > 1e9)
    S_error("%s: the model's polynomials would have %.0f lags (more than 1e9)", routine, span);
  if (coef) ts_args::need(routine, coef, ncoef, "COEF");
  return static_cast<long>(ncoef);
}

void arimamod_bld(arimamod *model, const s_int *orders, long ncomp, const s_int *periods,
                  const double *coef) {
  long L = 0;
  for (long c = 0; c < ncomp; c++) {
    const long p = orders[3 * c], q = orders[3 * c + 2], s = periods[c];
    L = max0(L, (max0(p, q) + 1) * s + 1);
  }
  double *w = dalloc(L);
  w[0] = 1;
  model->phi = dalloc(1);
  model->theta = dalloc(1);
  model->delta = dalloc(1);
  model->phi[0] = model->theta[0] = model->delta[0] = 1;
  model->n_phi = model->n_theta = model->n_delta = 1;
  const double one = 1;
  for (long c = 0; c < ncomp; c++) {
    const long p = orders[3 * c], d = orders[3 * c + 1], q = orders[3 * c + 2], s = periods[c];
    if (p > 0) {
      mult_factor(&model->phi, &model->n_phi, w, coef, p, s);
      coef += p;
    }
    if (q > 0) {
      mult_factor(&model->theta, &model->n_theta, w, coef, q, s);
      coef += q;
    }
    for (long i = 0; i < d; i++) mult_factor(&model->delta, &model->n_delta, w, &one, 1, s);
  }
}

void arima_bld(arima_spec *spec, double *x, long nx, double *xreg, long nreg,
               const s_int *orders, double na_code, long ncomp, const s_int *periods,
               const double *coef, long method) {
  arimamod_bld(&spec->model, orders, ncomp, periods, coef);
  spec->xreg.nreg = nreg;
  spec->xreg.n_obs = nx;
  spec->xreg.xreg = nreg > 0 ? xreg : nullptr;
  spec->series.x = x;
  spec->series.nx = nx;
  spec->series.na_code = na_code;
  spec->method = (method == 0 || method == 1) ? method : -1;
}

long arima_trans(const s_int *orders, long ncomp, const s_int *trans, const double *in,
                 double *out) {
  long fail = 0;
  for (long c = 0; c < ncomp; c++) {
    const long len[2] = {orders[3 * c], orders[3 * c + 2]};
    for (int part = 0; part < 2; part++) {
      f_int n = len[part];
      if (n <= 0) continue;
      const long code = trans[2 * c + part];
      if (code == -1) {
        f_int f = 0;
        trpc_(&n, const_cast<double *>(in), out, &f);
        fail = f;
      } else if (code == 1) {
        // the work area is sized for this block, whatever its order
        untrpc_(&n, const_cast<double *>(in), out, dalloc(n));
      } else {
        for (long i = 0; i < n; i++) out[i] = in[i];
      }
      in += n;
      out += n;
    }
  }
  return fail;
}

}  // namespace ts

void S_arima_trans(s_int *orders, s_int *ncomp, s_int *, s_int *trans, double *in, double *out,
                   s_int *fail) {
  static const char routine[] = "S_arima_trans";
  const long ncoef = ts::arima_check_model(routine, orders, ncomp, nullptr, nullptr);
  ts_args::need(routine, trans, 2.0 * *ncomp, "TRANS");
  ts_args::need(routine, in, ncoef, "IN");
  ts_args::need(routine, out, ncoef, "OUT");
  ts_args::need(routine, fail, 1, "FAIL");
  *fail = ts::arima_trans(orders, *ncomp, trans, in, out);
}

// Coefficients to 2·artanh of the partial autocorrelations, stepping the
// order down one at a time; FAIL = 1 when one of them is not inside (−1, 1).
void trpc_(f_int *p_, double *in, double *out, f_int *fail) {
  const long P = *p_;
  *fail = 0;
  if (P <= 0) return;
  for (long i = 0; i < P; i++) out[i] = in[i];
  double *o = out - 1;  // o[1..P]
  for (long m = P; m >= 1; m--) {
    const double a = o[m];
    if (a * a >= 1) {
      *fail = 1;
      return;
    }
    if (m > 1) {
      const double den = 1 - a * a;
      for (long i = 1; i <= m / 2; i++) {
        const long j = m - i;
        if (i < j) {
          const double oi = o[i], oj = o[j];
          o[i] = (oi + a * oj) / den;
          o[j] = (oj + a * oi) / den;
        } else {
          o[i] = o[i] / (1 - a);
        }
      }
    }
    o[m] = std::log((1 + a) / (1 - a));
  }
}

// Unconstrained values back to coefficients by the Durbin–Levinson recursion
// from the partial autocorrelations tanh(u/2).
void untrpc_(f_int *p_, double *in, double *out, double *work) {
  const long P = *p_;
  if (P <= 0) return;
  double *o = out - 1, *w = work - 1;
  const double *u = in - 1;
  o[1] = w[1] = (1 - std::exp(-u[1])) / (1 + std::exp(-u[1]));
  for (long k = 2; k <= P; k++) {
    const double r = (1 - std::exp(-u[k])) / (1 + std::exp(-u[k]));
    o[k] = w[k] = r;
    for (long i = 1; i <= k - 1; i++) o[i] = w[i] - r * w[k - i];
    for (long i = 1; i <= k - 1; i++) w[i] = o[i];
  }
}
