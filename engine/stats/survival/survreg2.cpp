// Weighted location-scale regression of censored data with one log scale
// per stratum (or a fixed scale): S_survreg2 with a built-in error law,
// S_survreg3 with the law supplied by S code through S_surv_callback.
// Newton-Raphson with at most five halvings per iteration; when the
// information is not non-negative definite the step is taken with the
// outer product of the per-observation gradients (JJ) instead.
#include "stats/survival/survreg.h"

#include <cmath>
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

// Log-likelihood at b; with whichpart 0 also the score u, the information
// (upper part of imat) and JJ.
double likelihood(Fit2 &S, const double *b, int whichpart) {
  int p = S.nvar, n2 = S.nvar2;
  for (int i = 0; i < n2; i++) {
    S.u[i] = 0;
    for (int j = 0; j < n2; j++) S.imat[i][j] = S.JJ[i][j] = 0;
  }
  set_scales(S, b);
  auto eta = [&](long i) { return eta_of(S, b, i); };
  auto sigma = [&](long i) { return S.sig[stratum_of(S, i)]; };
  if (S.user) call_user_law(S, eta, sigma);
  double loglik = 0;
  long k2 = S.n;
  bool ev = !S.user && S.dist == 1;
  for (long i = 0; i < S.n; i++) {
    Terms t;
    double e = eta(i);
    int s = stratum_of(S, i);
    double r = S.time1[i] - e;
    if (!ev || !extreme_value_terms(static_cast<int>(S.status[i]), r, r * S.isig[s], S.lsig[s],
                                    S.isig[s], t))
      t = obs_at(S, i, e, S.sig[s], &k2);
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
