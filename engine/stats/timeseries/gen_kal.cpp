/*
 * gen_kal.cpp — Kalman filter of a general linear state-space model with a
 * scalar observation: state x' = T·x + noise(Q), observation Z'·x + noise(H).
 * Extra columns (regressors) pass through the same filter, so a regression
 * on the standardised errors is generalised least squares.  Observations
 * equal to the missing-value code advance the state without an update.
 */
#include <cmath>

#include "core/builtins/encode.h"
#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "stats/timeseries/timeseries.h"
#include "stats/timeseries/ts_args.h"

namespace ts {

namespace {

// A = T·A (all columns), P = T·P·T' + Q; TA holds m·(k+1) doubles, TP m².
void gen_kalpr_st(long m, double *T, double *Q, double *A, double *P, long k, double *TA,
                  double *TP) {
  f_int M = m, K1 = k + 1;
  dmatmul_(&M, &M, &M, T, &M, &K1, A, &M, TA);
  vec_vec(TA, A, m * (k + 1));
  dmatmul_(&M, &M, &M, T, &M, &M, P, &M, TP);
  dmatout_(&M, &M, &M, TP, &M, &M, T, &M, P);
  vecPvec(Q, P, m * m);
}

// Predictions of every column and the prediction variance.
double gen_kalpr_obs(long m, const double *Z, const double *A, const double *P, double H, long k,
                     double *f) {
  for (long j = 0; j <= k; j++) f[j] = in_prod(Z, A + j * m, m);
  return quad_norm_sym(P, Z, m) + H;
}

void gen_kalup(long m, const double *Z, double *A, double *P, long k, const double *v, double sd,
               double *w) {
  double *g = w, *gg = w + m;
  for (long i = 0; i < m; i++) {
    double s = 0;
    for (long l = 0; l < m; l++) s += P[i + l * m] * Z[l];
    g[i] = s / sd;
  }
  out_prod(g, m, g, m, gg);
  vecMvec(gg, P, m * m);
  for (long j = 0; j <= k; j++)
    for (long i = 0; i < m; i++) A[i + j * m] += g[i] * v[j];
}

void gen_kal(long m, double *T, double *Q, double *Z, double *A, double *P, double H,
             double nacode, long n, const double *y, long k, const double *X, long start, long ldv,
             double *V, double *sumlog, long *nused) {
  double *w = dalloc(m * m + m), *TA = dalloc(m * (k + 1)), *TP = dalloc(m * m);
  double *f = dalloc(k + 1), *v = dalloc(k + 1);
  double sum = 0;
  long i = 0;
  for (long t = start; t < n; t++) {
    gen_kalpr_st(m, T, Q, A, P, k, TA, TP);
    const double F = gen_kalpr_obs(m, Z, A, P, H, k, f);
    const double sd = std::sqrt(F);
    if (y[t] == nacode) continue;
    v[0] = (y[t] - f[0]) / sd;
    for (long j = 1; j <= k; j++) v[j] = (X[t + n * (j - 1)] - f[j]) / sd;
    for (long j = 0; j <= k; j++) V[i + ldv * j] = v[j];
    sum += std::log(F);
    gen_kalup(m, Z, A, P, k, v, sd, w);
    i++;
  }
  *sumlog = sum;
  *nused = i;
}

}  // namespace

}  // namespace ts

void S_gen_kal(s_int *m, double *T, double *Q, double *Z, double *H, double *A, double *P,
               s_int *n, double *y, s_int *k, double *X, s_int *start, s_int *ldv, double *V,
               double *nacode, double *sumlog, s_int *nused) {
  static const char routine[] = "S_gen_kal";
  const long M = ts_args::count(routine, m, "M"), N = ts_args::count(routine, n, "N");
  const long K = ts_args::count(routine, k, "K");
  ts_args::count(routine, start, "START");
  const long L = ts_args::count(routine, ldv, "LDV");
  ts_args::count(routine, nused, "NUSED");
  if (M < 1) ts_args::bad(routine, "the state dimension M", M, "must be at least 1");
  if (N < 0) ts_args::bad(routine, "the number of times N", N, "must not be negative");
  if (K < 0) ts_args::bad(routine, "the number of regressors K", K, "must not be negative");
  const double mm = static_cast<double>(M) * M;
  ts_args::need(routine, T, mm, "T");
  ts_args::need(routine, Q, mm, "Q");
  ts_args::need(routine, Z, M, "Z");
  ts_args::need(routine, H, 1, "H");
  ts_args::need(routine, A, static_cast<double>(M) * (K + 1), "A");
  ts_args::need(routine, P, mm, "P");
  ts_args::need(routine, y, N, "Y");
  ts_args::need(routine, X, static_cast<double>(N) * K, "X");
  ts_args::need(routine, nacode, 1, "NACODE");
  ts_args::need(routine, sumlog, 1, "SUMLOG");
  // V must hold a row for every observation used: count them before writing.
  long used = 0;
  for (long t = *start < 0 ? 0 : *start; t < *n; t++)
    if (y[t] != *nacode) used++;
  if (used > *ldv)
    Recover(enci2("V has room for %ld rows (LDV) but %ld observations are used", *ldv, used,
                  S_evaluator),
            nullptr, S_evaluator);
  if (*start < 0)
    Recover(enci1("Invalid start index %ld", *start, S_evaluator), nullptr, S_evaluator);
  if (used > 0) ts_args::need(routine, V, used + static_cast<double>(L) * K, "V");
  long nu = 0;
  ts::gen_kal(*m, T, Q, Z, A, P, *H, *nacode, *n, y, *k, X, *start, *ldv, V, sumlog, &nu);
  *nused = nu;
}
