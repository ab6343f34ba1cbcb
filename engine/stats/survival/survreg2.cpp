// Weighted location-scale regression of censored data with one log scale
// per stratum (or a fixed scale): S_survreg2 with a built-in error law,
// S_survreg3 with the law supplied by S code through S_surv_callback.
// Newton-Raphson with at most five halvings per iteration; when the
// information is not non-negative definite the step is taken with the
// outer product of the per-observation gradients (JJ) instead.
#include "stats/survival/argcheck.h"
#include "stats/survival/survreg.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/survival/survival.h"
#include "stats/survival/survreg_dist.h"
#include "stats/survival/survreg_obs.h"
#include "stats/survival/survreg_trace.h"

using namespace vorel_survreg;

void vorel_survreg_check(long n, const double *status, long dist);
long vorel_survcall_length();

namespace {

struct Fit2 {
  int n, nvar, nvar2, nstrat, dist;
  bool user;  // the law comes from S_surv_callback
  int debug;
  double **covar;
  const s_int *strat;
  const double *time1, *time2, *status, *offset, *wt;
  double **imat, **JJ, *u;
  double scale;
  std::vector<double> z, funs;  // callback buffers
  // Row views of covar, imat and JJ; the scale of each stratum (one when
  // there is a single or fixed scale), its log and reciprocal.
  std::vector<double *> covar_rows, imat_rows, jj_rows;
  std::vector<double> sig, lsig, isig;
};

// The scales at b, once per pass: sig[s] is the scale of stratum s + 1.
void set_scales(Fit2 &S, const double *b) {
  int ns = S.nstrat > 1 ? S.nstrat : 1;
  S.sig.resize(ns);
  S.lsig.resize(ns);
  S.isig.resize(ns);
  for (int s = 0; s < ns; s++) {
    S.sig[s] = S.nstrat == 0 ? S.scale : std::exp(b[S.nvar + s]);
    S.lsig[s] = std::log(S.sig[s]);
    S.isig[s] = 1 / S.sig[s];
  }
}

int stratum_of(const Fit2 &S, long i) {
  return S.nstrat > 1 ? static_cast<int>(S.strat[i]) - 1 : 0;
}

// The extreme-value law's terms of an exact or right-censored observation
// with exp(z) well inside the range where f and 1 - F are positive: there
// log f = z - exp(z) - log sigma and log(1 - F) = -exp(z), so no logarithm
// is taken and exp(-exp(z)) is not needed.  Returns false elsewhere (the
// general form then applies, with its failure branches).
inline bool extreme_value_terms(int st, double r, double z, double lsig, double isig, Terms &t) {
  if (st > 1) return false;
  double w = std::exp(z);
  if (!(w >= 1e-280 && w <= 700)) return false;
  if (st == 1) {
    t.g = z - w - lsig;
    t.dg = -(1 - w) * isig;
    t.ddg = ((w - 3) * w + 1) * isig * isig - t.dg * t.dg;
    t.dsig = r * t.dg - 1;
  } else {
    t.g = -w;
    t.dg = w * isig;
    t.ddg = -w * isig * isig;
    t.dsig = r * t.dg;
  }
  t.dsg = r * t.ddg - t.dg;
  t.ddsig = r * t.dsg;
  return true;
}

double eta_of(const Fit2 &S, const double *b, long i) {
  double eta = S.offset[i];
  for (int k = 0; k < S.nvar; k++) eta += b[k] * S.covar[k][i];
  return eta;
}

// The terms of observation i at linear predictor e in stratum s: the
// extreme-value law's short form where it applies, else the general one.
inline Terms terms_at(const Fit2 &S, bool ev, long i, double e, int s, long *k2) {
  Terms t;
  double r = S.time1[i] - e;
  if (!ev || !extreme_value_terms(static_cast<int>(S.status[i]), r, r * S.isig[s], S.lsig[s],
                                  S.isig[s], t))
    t = obs_at(S, i, e, S.sig[s], k2);
  return t;
}

// The pass below works on four observations at a time with GCC vector
// types; its helpers are always inlined, so their vector arguments never
// cross a call and the ABI note about AVX vectors does not apply (the note
// comes when the templates are instantiated, so it is off for the rest of
// the file).
#pragma GCC diagnostic ignored "-Wpsabi"

typedef double v4 __attribute__((vector_size(32)));
typedef long long v4i __attribute__((vector_size(32)));

[[gnu::always_inline]] inline v4 load4(const double *p) {
  v4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline double lanes(v4 v) { return ((v[0] + v[1]) + v[2]) + v[3]; }

// exp of four values, those outside [-700, 700] clamped to it: z = k ln 2
// + r with |r| <= ln 2 / 2 (ln 2 split in two so that k ln 2 is exact in
// the first part), exp(r) from its Taylor series to r^13 (the remainder is
// below 1e-17 relative), then scaled by 2^k through the exponent bits.
// Within a few units in the last place.
[[gnu::always_inline]] inline v4 exp4(v4 z) {
  const v4 lo = v4{} - 700, hi = v4{} + 700;
  z = z < lo ? lo : z;
  z = z > hi ? hi : z;
  // Adding 1.5 * 2^52 rounds z / ln 2 to the integer k, which then sits in
  // the low bits of t.
  const double shift = 0x1.8p52;
  v4 t = z * 0x1.71547652b82fep0 + shift;
  v4 k = t - shift;
  v4 r = (z - k * 0x1.62e42fee00000p-1) - k * 0x1.a39ef35793c76p-33;
  const double c[14] = {1.0 / 6227020800.0, 1.0 / 479001600.0, 1.0 / 39916800.0,
                        1.0 / 3628800.0,    1.0 / 362880.0,    1.0 / 40320.0,
                        1.0 / 5040.0,       1.0 / 720.0,       1.0 / 120.0,
                        1.0 / 24.0,         1.0 / 6.0,         0.5,
                        1.0,                1.0};
  v4 p = v4{} + c[0];
  for (int j = 1; j < 14; j++) p = p * r + c[j];
  v4i tb, sb;
  std::memcpy(&tb, &t, sizeof tb);
  v4 sv = v4{} + shift;
  std::memcpy(&sb, &sv, sizeof sb);
  v4i bits = (tb - sb + 1023) << 52;
  v4 scale;
  std::memcpy(&scale, &bits, sizeof scale);
  return p * scale;
}

// The sums of one pass, each held as four partial sums (one per lane).
template <int P>
struct Sums4 {
  v4 u[P] = {}, im[P][P] = {}, jj[P][P] = {};
  v4 us = {}, ims[P] = {}, jjs[P] = {}, imss = {}, jjss = {}, ll = {};
};

template <int P>
[[gnu::always_inline]] inline void accumulate4(Sums4<P> &A, const v4 (&xv)[P], v4 w, v4 dg, v4 ddg,
                                               v4 dsig, v4 dsg, v4 ddsig, bool scale) {
  v4 wdg = w * dg, wddg = w * ddg, wdg2 = wdg * dg;
  for (int a = 0; a < P; a++) {
    v4 xa = xv[a];
    A.u[a] += xa * wdg;
    for (int c = 0; c <= a; c++) {
      v4 xac = xa * xv[c];
      A.im[c][a] -= xac * wddg;
      A.jj[c][a] += xac * wdg2;
    }
  }
  if (scale) {
    v4 wdsig = w * dsig, wdsg = w * dsg;
    A.us += wdsig;
    for (int a = 0; a < P; a++) {
      A.ims[a] -= xv[a] * wdsg;
      A.jjs[a] += xv[a] * (dg * wdsig);
    }
    A.imss -= w * ddsig;
    A.jjss += wdsig * dsig;
  }
}

// One pass over the observations with P covariates and at most one scale
// (the usual case), four observations at a time.  With the extreme-value
// law, exact and right-censored observations whose exp(z) lies well inside
// the range (as in extreme_value_terms) take the vector form; any group of
// four with another observation, and every group with another law, takes
// the terms one observation at a time.  The sums are kept in four lanes
// added at the end, so they differ from a plain running sum in the last
// bits only; the order is fixed, so the results do not depend on the
// instruction set used.
template <int P>
[[gnu::always_inline]] inline double pass_fixed_body(Fit2 &S, const double *b, int whichpart) {
  const double *x[P];
  double bb[P];
  for (int k = 0; k < P; k++) {
    x[k] = S.covar[k];
    bb[k] = b[k];
  }
  Sums4<P> A;
  const bool scale = S.nstrat != 0, derivs = whichpart == 0;
  const bool ev = !S.user && S.dist == 1;
  const double *off = S.offset, *wt = S.wt, *y = S.time1, *status = S.status;
  const double isig = S.isig[0], lsig = S.lsig[0];
  long k2 = S.n;
  const long n = S.n;
  for (long i = 0; i < n; i += 4) {
    int m = n - i < 4 ? static_cast<int>(n - i) : 4;
    v4 g, dg, ddg, dsig, dsg, ddsig, w, xv[P];
    bool done = false;
    if (ev && m == 4) {
      v4 e = load4(off + i);
      for (int k = 0; k < P; k++) {
        xv[k] = load4(x[k] + i);
        e += bb[k] * xv[k];
      }
      v4 r = load4(y + i) - e;
      v4 z = r * isig;
      v4 ew = exp4(z);
      v4 st = load4(status + i);
      v4i ok = ((st == 0) | (st == 1)) & (ew >= 1e-280) & (ew <= 700);
      if (ok[0] && ok[1] && ok[2] && ok[3]) {
        v4i event = st == 1;
        v4 dg1 = -(1 - ew) * isig, dg0 = ew * isig;
        v4 ddg1 = ((ew - 3) * ew + 1) * isig * isig - dg1 * dg1, ddg0 = -ew * isig * isig;
        g = event ? z - ew - lsig : -ew;
        dg = event ? dg1 : dg0;
        ddg = event ? ddg1 : ddg0;
        dsig = event ? r * dg1 - 1 : r * dg0;
        dsg = r * ddg - dg;
        ddsig = r * dsg;
        w = load4(wt + i);
        done = true;
      }
    }
    if (!done) {
      g = dg = ddg = dsig = dsg = ddsig = w = v4{};
      for (int k = 0; k < P; k++) xv[k] = v4{};
      for (int l = 0; l < m; l++) {
        double e = off[i + l];
        for (int k = 0; k < P; k++) e += bb[k] * x[k][i + l];
        Terms t = terms_at(S, ev, i + l, e, 0, &k2);
        g[l] = t.g;
        dg[l] = t.dg;
        ddg[l] = t.ddg;
        dsig[l] = t.dsig;
        dsg[l] = t.dsg;
        ddsig[l] = t.ddsig;
        w[l] = wt[i + l];
        for (int k = 0; k < P; k++) xv[k][l] = x[k][i + l];
      }
    }
    A.ll += w * g;
    if (derivs) accumulate4<P>(A, xv, w, dg, ddg, dsig, dsg, ddsig, scale);
  }
  if (derivs) {
    for (int a = 0; a < P; a++) {
      S.u[a] = lanes(A.u[a]);
      for (int c = 0; c <= a; c++) {
        S.imat[c][a] = lanes(A.im[c][a]);
        S.JJ[c][a] = lanes(A.jj[c][a]);
      }
    }
    if (scale) {
      S.u[P] = lanes(A.us);
      for (int a = 0; a < P; a++) {
        S.imat[a][P] = lanes(A.ims[a]);
        S.JJ[a][P] = lanes(A.jjs[a]);
      }
      S.imat[P][P] = lanes(A.imss);
      S.JJ[P][P] = lanes(A.jjss);
    }
  }
  return lanes(A.ll);
}

// The same pass compiled twice: with AVX2 the four lanes are one register
// (about twice as fast), without it two.  No fused multiply-add is used,
// so both give the same bits.
template <int P>
[[gnu::target("avx2")]] double pass_fixed_avx2(Fit2 &S, const double *b, int whichpart) {
  return pass_fixed_body<P>(S, b, whichpart);
}

template <int P>
double pass_fixed_base(Fit2 &S, const double *b, int whichpart) {
  return pass_fixed_body<P>(S, b, whichpart);
}

template <int P>
double pass_fixed(Fit2 &S, const double *b, int whichpart) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? pass_fixed_avx2<P>(S, b, whichpart) : pass_fixed_base<P>(S, b, whichpart);
}

// The general pass: any number of covariates and strata.
double pass_general(Fit2 &S, const double *b, int whichpart) {
  int p = S.nvar;
  double loglik = 0;
  long k2 = S.n;
  bool ev = !S.user && S.dist == 1;
  for (long i = 0; i < S.n; i++) {
    double e = eta_of(S, b, i);
    int s = stratum_of(S, i);
    Terms t = terms_at(S, ev, i, e, s, &k2);
    double w = S.wt[i];
    loglik += w * t.g;
    if (whichpart != 0) continue;
    for (int a = 0; a < p; a++) {
      double xa = S.covar[a][i];
      S.u[a] += w * xa * t.dg;
      for (int c = 0; c <= a; c++) {
        double xc = S.covar[c][i];
        S.imat[c][a] -= w * xa * xc * t.ddg;
        S.JJ[c][a] += w * xa * xc * t.dg * t.dg;
      }
    }
    if (S.nstrat != 0) {
      int c = p + (S.nstrat > 1 ? static_cast<int>(S.strat[i]) - 1 : 0);
      S.u[c] += w * t.dsig;
      for (int a = 0; a < p; a++) {
        double xa = S.covar[a][i];
        S.imat[a][c] -= w * xa * t.dsg;
        S.JJ[a][c] += w * xa * t.dg * t.dsig;
      }
      S.imat[c][c] -= w * t.ddsig;
      S.JJ[c][c] += w * t.dsig * t.dsig;
    }
  }
  return loglik;
}

// Log-likelihood at b; with whichpart 0 also the score u, the information
// (upper part of imat) and JJ.
double likelihood(Fit2 &S, const double *b, int whichpart) {
  int n2 = S.nvar2;
  for (int i = 0; i < n2; i++) {
    S.u[i] = 0;
    for (int j = 0; j < n2; j++) S.imat[i][j] = S.JJ[i][j] = 0;
  }
  set_scales(S, b);
  if (S.user) {
    auto eta = [&](long i) { return eta_of(S, b, i); };
    auto sigma = [&](long i) { return S.sig[stratum_of(S, i)]; };
    call_user_law(S, eta, sigma);
  }
  double loglik;
  switch (S.nstrat <= 1 ? S.nvar : 0) {
    case 1: loglik = pass_fixed<1>(S, b, whichpart); break;
    case 2: loglik = pass_fixed<2>(S, b, whichpart); break;
    case 3: loglik = pass_fixed<3>(S, b, whichpart); break;
    case 4: loglik = pass_fixed<4>(S, b, whichpart); break;
    case 5: loglik = pass_fixed<5>(S, b, whichpart); break;
    case 6: loglik = pass_fixed<6>(S, b, whichpart); break;
    default: loglik = pass_general(S, b, whichpart); break;
  }
  if (S.debug > 0) {
    // With one coefficient the fixed log scale is shown as well.
    int shown = n2 == 1 && S.nstrat == 0 ? 2 : n2;
    trace_values("coef", b, shown, " %f");
    if (whichpart == 0) trace_values("\nU   ", S.u, n2, " %f");
    S_newio_fprintf(S_newio_stderr, "\n");
    if (S.debug > 1 && whichpart == 0) trace_rows("Imat\n", S.imat, n2, n2);
  }
  return loglik;
}

void invert_full(double **m, int n) {
  S_chinv2(m, n);
  for (int i = 1; i < n; i++)
    for (int j = 0; j < i; j++) m[i][j] = m[j][i];
}

// The Newton step into u: from imat, or from JJ when imat is not
// non-negative definite.  Returns the rank of imat.
int take_step(Fit2 &S, double tol) {
  int flag = S_cholesky2(S.imat, S.nvar2, tol);
  if (S.debug > 2) trace_rows("Imat after inverse\n", S.imat, S.nvar2, S.nvar2);
  if (flag < 0) {
    int jflag = S_cholesky2(S.JJ, S.nvar2, tol);
    if (S.debug > 0) S_newio_fprintf(S_newio_stderr, " Alternate step, flag=%d\n", jflag);
    S_chsolve2(S.JJ, S.nvar2, S.u);
  } else {
    S_chsolve2(S.imat, S.nvar2, S.u);
  }
  return flag;
}

void survreg_fit(bool user, s_int *maxiter, s_int *n, s_int *nvar, double *y, s_int *ny,
                 double *covar, double *wt, double *offset, double *beta, s_int *nstrat,
                 s_int *strat, double *u, double *imat, double *loglik, s_int *flag, double *eps,
                 double *tol_chol, s_int *dist, s_int *debug) {
  const survival::ArgCheck check(user ? "S_survreg3" : "S_survreg2");
  const double n_ = check.size(n, "n"), pp = check.size(nvar, "nvar");
  const double ns = check.size(nstrat, "nstrat"), nv2 = pp + ns;
  check(maxiter, 1, "maxiter");
  check(ny, 1, "ny");
  check(y, (*ny == 2 ? 2 : 3) * n_, "y");
  check(covar, n_ * pp, "covar");
  check(wt, n_, "wt");
  check(offset, n_, "offset");
  check(beta, ns == 0 ? nv2 + 1 : nv2, "beta");
  if (ns > 1) check(strat, n_, "strat");
  check(u, 3 * nv2 + nv2 * nv2, "u");
  check(imat, nv2 * nv2, "imat");
  check(loglik, 1, "loglik");
  check(flag, 1, "flag");
  check(eps, 1, "eps");
  check(tol_chol, 1, "tol_chol");
  if (!user) check(dist, 1, "dist");
  check(debug, 1, "debug");
  Fit2 S;
  S.n = static_cast<int>(*n);
  S.nvar = static_cast<int>(*nvar);
  S.nstrat = static_cast<int>(*nstrat);
  S.nvar2 = S.nvar + S.nstrat;
  S.user = user;
  S.debug = static_cast<int>(*debug);
  S.time1 = y;
  S.time2 = *ny == 2 ? nullptr : y + S.n;
  S.status = *ny == 2 ? y + S.n : y + 2L * S.n;
  vorel_survreg_check(S.n, S.status, user ? 1 : *dist);
  if (S.nstrat < 0) S_error("Invalid number of strata %d", S.nstrat);
  if (S.nstrat > 1)
    for (long i = 0; i < S.n; i++)
      if (strat[i] < 1 || strat[i] > S.nstrat)
        S_error("Invalid stratum %ld for observation %ld: it must be 1 to %d", (long)strat[i],
                i + 1, S.nstrat);
  S.dist = user ? 0 : static_cast<int>(*dist);
  auto rows = [](std::vector<double *> &v, double *base, int nrow, long ncol) {
    v.resize(nrow > 0 ? nrow : 1);
    for (int i = 0; i < nrow; i++) v[i] = base + i * ncol;
    return v.data();
  };
  S.covar = rows(S.covar_rows, covar, S.nvar, S.n);
  S.strat = strat;
  S.offset = offset;
  S.wt = wt;
  int n2 = S.nvar2;
  S.u = u;
  S.imat = rows(S.imat_rows, imat, n2, n2);
  S.JJ = rows(S.jj_rows, u + 3L * n2, n2, n2);
  double *newbeta = u + n2;
  S.scale = S.nstrat == 0 ? std::exp(beta[S.nvar]) : 1;
  if (user) {
    long nint = 0;
    for (long i = 0; i < S.n; i++)
      if (static_cast<int>(S.status[i]) == 3) nint++;
    long m = S.n + nint;
    if (vorel_survcall_length() < 0) S_error("No distribution expression was registered");
    if (vorel_survcall_length() != m)
      S_error("The distribution callback was registered for %ld values, the fit needs %ld",
              vorel_survcall_length(), m);
    S.z.assign(m, 0.0);
    S.funs.assign(5 * m, 0.0);
  }
  double tol = *tol_chol;
  if (S.debug > 0)
    S_newio_fprintf(S_newio_stderr, "nvar=%d, nvar2=%d, nstrat=%d\n", S.nvar, n2, S.nstrat);
  double lk = likelihood(S, beta, 0);
  if (S.debug > 0) S_newio_fprintf(S_newio_stderr, "iter=0, loglik=%f\n", lk);
  *flag = take_step(S, tol);
  if (S.debug > 0) trace_step(*flag, u, n2);
  for (int i = 0; i < n2; i++) newbeta[i] = beta[i] + u[i];
  if (*maxiter == 0) {
    invert_full(S.imat, n2);
    *loglik = lk;
    return;
  }
  int halving = 0;
  double newlk = likelihood(S, newbeta, 0);
  for (long iter = 1; iter <= *maxiter; iter++) {
    if (S.debug > 0) S_newio_fprintf(S_newio_stderr, "---\niter=%ld, loglik=%f\n\n", iter, newlk);
    if (std::fabs(1 - lk / newlk) <= *eps) {
      *loglik = newlk;
      *flag = S_cholesky2(S.imat, n2, tol);
      if (S.debug > 2) trace_rows("Imat after inverse\n", S.imat, n2, n2);
      if (*debug == 0) invert_full(S.imat, n2);
      for (int i = 0; i < n2; i++) beta[i] = newbeta[i];
      if (halving == 1) *flag = 1000;
      *maxiter = iter;
      return;
    }
    if (lk > newlk || std::isnan(newlk)) {
      // Halve towards the last accepted point; at the first halving no log
      // scale may fall by more than 1.1.
      for (int h = 0; h < 5 && (lk > newlk || std::isnan(newlk)); h++) {
        halving++;
        for (int i = 0; i < n2; i++) newbeta[i] = (newbeta[i] + beta[i]) / 2;
        if (halving == 1)
          for (int j = 0; j < S.nstrat; j++) {
            int c = S.nvar + j;
            if (beta[c] - newbeta[c] > 1.1) newbeta[c] = beta[c] - 1.1;
          }
        newlk = likelihood(S, newbeta, 1);
      }
      if (S.debug > 0) {
        S_newio_fprintf(S_newio_stderr, "   Step half -- %d steps, newlik=%f\n", halving, newlk);
        S_newio_fflush(S_newio_stderr);
      }
    } else {
      halving = 0;
      lk = newlk;
      *flag = take_step(S, tol);
      if (S.debug > 1) trace_step(*flag, u, n2);
      for (int i = 0; i < n2; i++) {
        beta[i] = newbeta[i];
        newbeta[i] += u[i];
      }
    }
    newlk = likelihood(S, newbeta, 0);
  }
  *loglik = newlk;
  if (*debug == 0) {
    S_cholesky2(S.imat, n2, tol);
    invert_full(S.imat, n2);
  }
  for (int i = 0; i < n2; i++) beta[i] = newbeta[i];
  *flag = 1000;
}

}  // namespace

void S_survreg2(s_int *maxiter, s_int *n, s_int *nvar, double *y, s_int *ny, double *covar,
                double *wt, double *offset, double *beta, s_int *nstrat, s_int *strat,
                double *u, double *imat, double *loglik, s_int *flag, double *eps,
                double *tol_chol, s_int *dist, s_int *debug) {
  survreg_fit(false, maxiter, n, nvar, y, ny, covar, wt, offset, beta, nstrat, strat, u, imat,
              loglik, flag, eps, tol_chol, dist, debug);
}

void S_survreg3(s_int *maxiter, s_int *n, s_int *nvar, double *y, s_int *ny, double *covar,
                double *wt, double *offset, double *beta, s_int *nstrat, s_int *strat,
                double *u, double *imat, double *loglik, s_int *flag, double *eps,
                double *tol_chol, s_int *dist, s_int *debug) {
  survreg_fit(true, maxiter, n, nvar, y, ny, covar, wt, offset, beta, nstrat, strat, u, imat,
              loglik, flag, eps, tol_chol, dist, debug);
}
