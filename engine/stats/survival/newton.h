// The Newton-Raphson driver shared by the Cox fits: `pass(b, u, imat)` fills
// the score and the upper part of the information at b and returns the log
// partial likelihood.  Steps that lower the likelihood are halved; flag 1000
// means the fit did not converge (limit reached, or converged on a halved
// step).
#ifndef VOREL_STATS_SURVIVAL_NEWTON_H
#define VOREL_STATS_SURVIVAL_NEWTON_H

#include <cmath>

#include "stats/survival/survival.h"

namespace survival {

inline void invert_full(double **imat, int p) {
  S_chinv2(imat, p);
  for (int i = 1; i < p; i++)
    for (int j = 0; j < i; j++) imat[i][j] = imat[j][i];
}

// Returns false when maxiter was 0 (the caller may adjust flag then).
template <class Pass>
bool newton(Pass pass, int p, s_int *maxiter, double *beta, double *newbeta, double *step,
            double *u, double **imat, double *loglik, s_int *flag, double eps, double tol_chol,
            double *sctest) {
  loglik[0] = pass(beta, u, imat);
  loglik[1] = loglik[0];
  for (int i = 0; i < p; i++) step[i] = u[i];
  *flag = S_cholesky2(imat, p, tol_chol);
  S_chsolve2(imat, p, step);
  double sc = 0;
  for (int i = 0; i < p; i++) {
    sc += u[i] * step[i];
    newbeta[i] = beta[i] + step[i];
  }
  *sctest = sc;
  if (*maxiter == 0) {
    invert_full(imat, p);
    return false;
  }
  bool halving = false;
  double newlk = loglik[1];
  for (s_int iter = 1; iter <= *maxiter; iter++) {
    newlk = pass(newbeta, u, imat);
    *flag = S_cholesky2(imat, p, tol_chol);
    if (std::fabs(1 - loglik[1] / newlk) <= eps) {
      loglik[1] = newlk;
      invert_full(imat, p);
      for (int i = 0; i < p; i++) beta[i] = newbeta[i];
      if (halving) *flag = 1000;
      *maxiter = iter;
      return true;
    }
    if (iter == *maxiter) break;
    if (newlk < loglik[1]) {
      halving = true;
      for (int i = 0; i < p; i++) newbeta[i] = (newbeta[i] + beta[i]) / 2;
    } else {
      halving = false;
      loglik[1] = newlk;
      S_chsolve2(imat, p, u);
      for (int i = 0; i < p; i++) {
        beta[i] = newbeta[i];
        newbeta[i] += u[i];
      }
    }
  }
  loglik[1] = newlk;
  invert_full(imat, p);
  for (int i = 0; i < p; i++) beta[i] = newbeta[i];
  *flag = 1000;
  return true;
}

}  // namespace survival

#endif
