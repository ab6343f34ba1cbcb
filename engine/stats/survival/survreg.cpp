// Censored likelihood terms at given predictors (S_survreg_g) and the
// location-scale regression S_survreg, maximised by S_rnewton: Newton steps
// with halving and a ridge on the diagonal that is switched on when the
// information is not positive definite and then adapted (tau / 4 after each
// accepted step, doubled until the ridged matrix factors).
//
// The fit state is file-local and rewritten by each call; the two
// evaluation routines read it.  Statuses and the distribution code are
// checked on entry, so an invalid one is an error before any work is done.
#include "stats/survival/argcheck.h"
#include "stats/survival/survreg.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/survival/survival.h"
#include "stats/survival/survreg_dist.h"

using namespace vorel_survreg;

namespace {

constexpr double tol_chol = 1e-10;
constexpr double kNoCap = std::numeric_limits<double>::infinity();

struct Fit {
  int nvar, np, n, dist;
  double **covar;
  const double *time1, *time2, *status, *offset;
  double *parms, *pfixed;
  double *g, *dg, *ddg, *dsig, *ddsig, *dsg;
};
Fit F;

}  // namespace

// The status of each observation must be 0..3 and the code one of the laws.
void vorel_survreg_check(long n, const double *status, long dist) {
  if (dist < 1 || dist > 4) S_error("Invalid distribution code %ld: it must be 1 to 4", dist);
  for (long i = 0; i < n; i++) {
    double s = status[i];
    if (!(s >= 0 && s < 4))
      S_error("Invalid status value %g for observation %ld: it must be 0, 1, 2 or 3", s, i + 1);
  }
}

void S_survreg_g(s_int *n, double *y, s_int *ny, double *eta, double *logsigma, double *deriv,
                 s_int *nderiv, s_int *dist) {
  const survival::ArgCheck check("S_survreg_g");
  const double n_ = check.size(n, "n");
  check(ny, 1, "ny");
  check(y, (*ny == 2 ? 2 : 3) * n_, "y");
  check(eta, n_, "eta");
  check(logsigma, 1, "logsigma");
  check(nderiv, 1, "nderiv");
  check(deriv, (*nderiv == 6 ? 6 : 3) * n_, "deriv");
  check(dist, 1, "dist");
  long nn = *n;
  const double *y1 = y;
  const double *y2 = *ny == 2 ? nullptr : y + nn;
  const double *status = *ny == 2 ? y + nn : y + 2 * nn;
  vorel_survreg_check(nn, status, *dist);
  double sigma = std::exp(*logsigma);
  for (long i = 0; i < nn; i++) {
    int st = static_cast<int>(status[i]);
    double r = y1[i] - eta[i];
    double z = r / sigma;
    double z2 = st == 3 ? (y2[i] - eta[i]) / sigma : 0;
    DistVals v = builtin_vals(static_cast<int>(*dist), st, z, z2, kNoCap);
    Terms t = obs_terms(st, r, z, z2, sigma, v, false, 0);
    deriv[i] = t.g;
    deriv[nn + i] = t.dg;
    deriv[2 * nn + i] = t.ddg;
    if (*nderiv == 6) {
      deriv[3 * nn + i] = t.dsig;
      deriv[4 * nn + i] = t.ddsig;
      deriv[5 * nn + i] = t.dsg;
    }
  }
}

namespace {

// Copies the estimated distribution parameters out of b into parms.
void copy_parms(const double *b) {
  int k = F.nvar;
  for (int i = 0; i < F.np; i++)
    if (F.pfixed[i] != 1) F.parms[i] = b[k++];
}

double eta_of(const double *b, int i) {
  double eta = F.offset[i];
  for (int k = 0; k < F.nvar; k++) eta += b[k] * F.covar[k][i];
  return eta;
}

void survreg_loglik(int n, int, double *b, double *loglik) {
  double sigma = F.pfixed[0] == 1 ? std::exp(F.parms[0]) : std::exp(b[F.nvar]);
  copy_parms(b);
  double total = 0;
  for (int i = 0; i < n; i++) {
    double eta = eta_of(b, i);
    int st = static_cast<int>(F.status[i]);
    double r = F.time1[i] - eta, z = r / sigma;
    double z2 = st == 3 ? (F.time2[i] - eta) / sigma : 0;
    DistVals v = builtin_vals(F.dist, st, z, z2, kNoCap);
    Terms t = obs_terms(st, r, z, z2, sigma, v, true, kBigDouble);
    F.g[i] = t.g;
    F.dg[i] = t.dg;
    F.ddg[i] = t.ddg;
    if (st == 3 && F.pfixed[0] != 1) {
      F.dsig[i] = t.dsig;
      F.ddsig[i] = t.ddsig;
      F.dsg[i] = t.dsg;
    }
    total += t.g;
  }
  *loglik = total;
}

void survreg_deriv(int n, int nvar2, double *b, double *u, double **imat) {
  int p = F.nvar;
  for (int i = 0; i < nvar2; i++) {
    u[i] = 0;
    for (int j = 0; j < nvar2; j++) imat[i][j] = 0;
  }
  copy_parms(b);
  bool scale = F.pfixed[0] != 1;
  for (int i = 0; i < n; i++) {
    double dg = F.dg[i], ddg = F.ddg[i];
    for (int k = 0; k < p; k++) {
      double xk = F.covar[k][i];
      u[k] += dg * xk;
      for (int j = 0; j <= k; j++) imat[j][k] -= xk * F.covar[j][i] * ddg;
    }
    if (!scale) continue;
    int st = static_cast<int>(F.status[i]);
    if (st == 3) {
      u[p] += F.dsig[i];
      for (int k = 0; k < p; k++) imat[k][p] -= F.dsg[i] * F.covar[k][i];
      imat[p][p] -= F.ddsig[i];
      imat[p][p] += F.dsig[i] * F.dsig[i];
    } else {
      double r = F.time1[i] - eta_of(b, i);
      u[p] += r * dg - (st == 1 ? 1 : 0);
      for (int k = 0; k < p; k++) imat[k][p] -= (r * ddg - dg) * F.covar[k][i];
      imat[p][p] -= r * r * ddg - r * dg;
    }
  }
}

// Puts back the unridged diagonal and mirrors the upper part below it.
void restore(double **imat, int nvar, const double *savediag) {
  for (int i = 0; i < nvar; i++) {
    imat[i][i] = savediag[i];
    for (int j = 0; j < i; j++) imat[i][j] = imat[j][i];
  }
}

// Factors the information with a ridge tau * |diag| added, doubling tau
// until the factorisation has full rank.  A diagonal entry of 0 gets no
// ridge, so the doubling is bounded: when tau overflows the last
// factorisation is kept (its singular pivots give zero steps).
void ridge_factor(double **imat, int nvar, const double *savediag, double &tau) {
  for (;;) {
    for (int i = 0; i < nvar; i++) imat[i][i] = savediag[i] + std::fabs(savediag[i]) * tau;
    int rank = S_cholesky2(imat, nvar, tol_chol);
    tau *= 2;
    if (rank >= nvar || !std::isfinite(tau)) break;
  }
  tau /= 2;
}

}  // namespace

int S_rnewton(int *maxiter, int n, int nvar, double *beta, double *u, double **imat, double eps,
              double *loglik, S_rnewton_lik loglikf, S_rnewton_deriv derivf, double *newbeta,
              double *savediag, int) {
  double newlk;
  loglikf(n, nvar, beta, &newlk);
  loglik[0] = loglik[1] = newlk;
  derivf(n, nvar, beta, u, imat);
  for (int i = 0; i < nvar; i++) savediag[i] = imat[i][i];
  // The score at the last accepted point, kept for a step taken again from
  // there with a larger ridge after a 21st halving.
  std::vector<double> score(u, u + nvar);

  double tau = 1;
  bool ridge = false;
  int rank = S_cholesky2(imat, nvar, tol_chol);
  if (rank < nvar) {
    if (*maxiter == 0) {
      restore(imat, nvar, savediag);
      return rank;
    }
    ridge = true;
    ridge_factor(imat, nvar, savediag, tau);
  }
  S_chsolve2(imat, nvar, u);
  for (int i = 0; i < nvar; i++) newbeta[i] = beta[i] + u[i];
  if (*maxiter == 0) {
    restore(imat, nvar, savediag);
    return 0;
  }

  int iter = 1, halvings = 0;
  while (iter <= *maxiter) {
    int halfcount = 0;
    bool restart = false;
    loglikf(n, nvar, newbeta, &newlk);
    // A NaN likelihood counts as worse: the step is halved, never accepted.
    while (std::isnan(newlk) || loglik[1] >= newlk + eps) {
      halfcount++;
      if (halvings >= 21) {
        ridge = true;
        tau *= 2;
      }
      halvings++;
      if (halfcount > 20) {
        // Back to the last accepted point with a larger ridge: its
        // information is still in the upper part of imat, its score and
        // likelihood are restored from what was kept there.
        for (int i = 0; i < nvar; i++) newbeta[i] = beta[i];
        for (int i = 0; i < nvar; i++) u[i] = score[i];
        newlk = loglik[1];
        ridge = true;
        tau *= 2;
        restart = true;
        break;
      }
      for (int i = 0; i < nvar; i++) newbeta[i] = (newbeta[i] + beta[i]) / 2;
      loglikf(n, nvar, newbeta, &newlk);
    }
    if (!restart) {
      tau /= 4;
      derivf(n, nvar, newbeta, u, imat);
      for (int i = 0; i < nvar; i++) savediag[i] = imat[i][i];
      if (!ridge) {
        rank = S_cholesky2(imat, nvar, tol_chol);
        if (rank < nvar) ridge = true;
      }
    }
    if (ridge) ridge_factor(imat, nvar, savediag, tau);
    if (halfcount == 0 && std::fabs(1 - loglik[1] / newlk) <= eps) {
      loglik[1] = newlk;
      restore(imat, nvar, savediag);
      for (int i = 0; i < nvar; i++) beta[i] = newbeta[i];
      *maxiter = iter;
      return 0;
    }
    loglik[1] = newlk;
    for (int i = 0; i < nvar; i++) score[i] = u[i];
    S_chsolve2(imat, nvar, u);
    for (int i = 0; i < nvar; i++) {
      beta[i] = newbeta[i];
      newbeta[i] += u[i];
    }
    iter++;
  }
  loglik[1] = newlk;
  restore(imat, nvar, savediag);
  for (int i = 0; i < nvar; i++) beta[i] = newbeta[i];
  *maxiter = iter - 1;
  return -1;
}

void S_survreg(s_int *maxiter, s_int *n, s_int *nvar, double *y, s_int *ny, double *covar,
               double *offset, double *beta, s_int *nparms, double *parms, double *u,
               double *imat, double *loglik, s_int *flag, double *eps, double *deriv,
               s_int *dist) {
  const survival::ArgCheck check("S_survreg");
  const double n_ = check.size(n, "n"), pp = check.size(nvar, "nvar");
  const double npp = check.size(nparms, "nparms");
  check(maxiter, 1, "maxiter");
  check(ny, 1, "ny");
  check(y, (*ny == 2 ? 2 : 3) * n_, "y");
  check(covar, n_ * pp, "covar");
  check(offset, n_, "offset");
  check(parms, 2 * npp, "parms");
  double nv2 = pp;
  for (long i = 0; i < *nparms; i++)
    if (parms[*nparms + i] != 1) nv2++;
  check(beta, nv2, "beta");
  check(u, 3 * nv2, "u");
  check(imat, nv2 * nv2, "imat");
  check(loglik, 2, "loglik");
  check(flag, 1, "flag");
  check(eps, 1, "eps");
  check(deriv, 6 * n_, "deriv");
  check(dist, 1, "dist");
  int nn = static_cast<int>(*n), p = static_cast<int>(*nvar), np = static_cast<int>(*nparms);
  const double *status = *ny == 2 ? y + nn : y + 2L * nn;
  vorel_survreg_check(nn, status, *dist);
  if (np < 1) S_error("survreg needs at least one distribution parameter (log scale)");
  int nvar2 = p;
  for (int i = 0; i < np; i++)
    if (parms[np + i] != 1) nvar2++;
  F.nvar = p;
  F.np = np;
  F.n = nn;
  F.dist = static_cast<int>(*dist);
  F.covar = S_dmatrix(covar, nn, p);
  F.time1 = y;
  F.time2 = *ny == 2 ? nullptr : y + nn;
  F.status = status;
  F.offset = offset;
  F.parms = parms;
  F.pfixed = parms + np;
  F.g = deriv;
  F.dg = deriv + nn;
  F.ddg = deriv + 2L * nn;
  F.dsig = deriv + 3L * nn;
  F.ddsig = deriv + 4L * nn;
  F.dsg = deriv + 5L * nn;
  double **im = S_dmatrix(imat, nvar2, nvar2);
  int mi = static_cast<int>(*maxiter);
  *flag = S_rnewton(&mi, nn, nvar2, beta, u, im, *eps, loglik, survreg_loglik, survreg_deriv,
                    u + nvar2, u + 2 * nvar2, 0);
  *maxiter = mi;
}
