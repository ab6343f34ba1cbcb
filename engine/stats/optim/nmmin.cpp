/*
 * nmmin.cpp — the derivative-free minimisers: the Nelder-Mead simplex
 * search and simulated annealing.
 *
 * Both minimise a scaled objective through the objective callback alone.
 * Non-finite values inside the search count as `big`.  The simplex lives in
 * one (n+1) by (n+2) matrix: rows 0..n-1 the coordinates, row n the values;
 * columns 0..n the vertices and column n+1 the centroid (and, after a
 * successful reflection, the reflected point).  Annealing draws its steps
 * from the engine's generator, loading the seed once at the start and
 * storing it once at the end so that the session's stream continues.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/connections/newio.h"
#include "core/evaluator/evaluator.h"
#include "stats/distributions/deviates.h"
#include "stats/distributions/random.h"
#include "stats/optim/optim_methods.h"

namespace vorel_optim {

namespace {
const double big = 1.0e35;
inline double finite_or_big(double f) { return std::isfinite(f) ? f : big; }
}  // namespace

/* Minimises by the downhill simplex method from `start`; the best vertex
 * goes to `out`. */
void nmmin(s_int n, double *start, double *out, double *Fmin, objective_fn objective, s_int *fail,
           double abstol, double intol, void *context, double alpha, double beta, double gamma,
           s_int trace, s_int *fncount, s_int maxit) {
  if (maxit <= 0) {
    *Fmin = objective(n, start, context);
    *fncount = 0;
    *fail = 0;
    for (s_int i = 0; i < n; i++) out[i] = start[i];
    return;
  }
  if (trace) S_newio_printf("  Nelder-Mead direct search function minimizer\n");
  double **P = matrix(n, n + 1);
  *fail = 0;
  double f = objective(n, start, context);
  if (!std::isfinite(f)) optim_error("Function cannot be evaluated at initial parameters");
  if (trace) S_newio_printf("Function value for initial parameters = %f\n", f);
  s_int funcount = 1;
  double convtol = intol * (std::fabs(f) + intol);
  if (trace) S_newio_printf("  Scaled convergence tolerance is %g\n", convtol);
  const s_int n1 = n + 1, C = n + 1;  // C: the centroid's column (0-based)
  P[n][0] = f;
  for (s_int i = 0; i < n; i++) P[i][0] = start[i];
  s_int L = 0;
  double size = 0.0;
  double step = 0.0;
  for (s_int i = 0; i < n; i++)
    if (0.1 * std::fabs(start[i]) > step) step = 0.1 * std::fabs(start[i]);
  if (step == 0.0) step = 0.1;
  if (trace) S_newio_printf("Stepsize computed as %f\n", step);
  const char *action = "BUILD          ";
  for (s_int j = 1; j < n1; j++) {
    action = "BUILD          ";
    for (s_int i = 0; i < n; i++) P[i][j] = start[i];
    double trystep = step;
    do {  // a step that vanishes against a large coordinate grows tenfold
      P[j - 1][j] = start[j - 1] + trystep;
      trystep *= 10;
    } while (P[j - 1][j] == start[j - 1]);
    size += trystep;
  }
  double oldsize = size;
  bool calcvert = true;
  do {
    if (calcvert) {
      for (s_int j = 0; j < n1; j++) {
        if (j == L) continue;
        for (s_int i = 0; i < n; i++) start[i] = P[i][j];
        f = finite_or_big(objective(n, start, context));
        funcount++;
        P[n][j] = f;
      }
      calcvert = false;
    }
    double VL = P[n][L], VH = VL;
    s_int H = L;
    for (s_int j = 0; j < n1; j++) {
      if (j == L) continue;
      double fj = P[n][j];
      if (fj < VL) {
        L = j;
        VL = fj;
      }
      if (fj > VH) {
        H = j;
        VH = fj;
      }
    }
    if (VH <= VL + convtol || VL <= abstol) break;
    if (trace) {
      char tstr[32];
      std::snprintf(tstr, sizeof tstr, "%5ld", (long)funcount);
      S_newio_printf("%s%s %f %f\n", action, tstr, VH, VL);
    }
    for (s_int i = 0; i < n; i++) {
      double temp = -P[i][H];
      for (s_int j = 0; j < n1; j++) temp += P[i][j];
      P[i][C] = temp / n;
    }
    for (s_int i = 0; i < n; i++) start[i] = (1.0 + alpha) * P[i][C] - alpha * P[i][H];
    f = finite_or_big(objective(n, start, context));
    funcount++;
    action = "REFLECTION     ";
    double VR = f;
    if (VR < VL) {
      P[n][C] = f;
      for (s_int i = 0; i < n; i++) {
        double e = gamma * start[i] + (1 - gamma) * P[i][C];
        P[i][C] = start[i];
        start[i] = e;
      }
      f = finite_or_big(objective(n, start, context));
      funcount++;
      if (f < VR) {
        for (s_int i = 0; i < n; i++) P[i][H] = start[i];
        P[n][H] = f;
        action = "EXTENSION      ";
      } else {
        for (s_int i = 0; i < n; i++) P[i][H] = P[i][C];
        P[n][H] = VR;
      }
    } else {
      action = "HI-REDUCTION   ";
      if (VR < VH) {
        for (s_int i = 0; i < n; i++) P[i][H] = start[i];
        P[n][H] = VR;
        action = "LO-REDUCTION   ";
      }
      for (s_int i = 0; i < n; i++) start[i] = (1 - beta) * P[i][H] + beta * P[i][C];
      f = finite_or_big(objective(n, start, context));
      funcount++;
      if (f < P[n][H]) {
        for (s_int i = 0; i < n; i++) P[i][H] = start[i];
        P[n][H] = f;
      } else if (VR >= VH) {
        action = "SHRINK         ";
        calcvert = true;
        size = 0.0;
        for (s_int j = 0; j < n1; j++) {
          if (j == L) continue;
          for (s_int i = 0; i < n; i++) {
            P[i][j] = beta * (P[i][j] - P[i][L]) + P[i][L];
            size += std::fabs(P[i][j] - P[i][L]);
          }
        }
        if (size < oldsize) {
          oldsize = size;
        } else {
          if (trace) S_newio_printf("Polytope size measure not decreased in shrink\n");
          *fail = 10;
          break;
        }
      }
    }
  } while (funcount <= maxit);
  if (trace) {
    S_newio_printf("Exiting from Nelder Mead minimizer\n");
    S_newio_printf("    %ld function evaluations used\n", (long)funcount);
  }
  *Fmin = P[n][L];
  for (s_int i = 0; i < n; i++) out[i] = P[i][L];
  if (funcount > maxit) *fail = 1;
  *fncount = funcount;
}

/* Minimises by simulated annealing from `best`, which returns the best point
 * seen; the objective is evaluated maxit times in all. */
void samin(s_int n, double *best, double *ybest, objective_fn objective, s_int maxit, s_int tmax,
           double temp, s_int trace, void *context) {
  // With no candidate per temperature the schedule would never advance.
  if (tmax < 1) optim_error("tmax is not a positive integer");
  s_evaluator *ev = S_evaluator;
  const double E1 = 1.7182818;  // e - 1, so that the first temperature is temp
  double *p = vect(n), *ptry = vect(n), *dp = vect(n);
  seed_in(nullptr, ev);
  *ybest = finite_or_big(objective(n, best, context));
  for (s_int j = 0; j < n; j++) p[j] = best[j];
  double y = *ybest;
  if (trace) {
    S_newio_printf("sann objective function values\n");
    S_newio_printf("initial       value %f\n", *ybest);
  }
  double scale = 1.0 / temp;
  s_int its = 1, itdoc = 1;
  while (its < maxit) {
    double t = temp / std::log((double)its + E1);
    s_int k = 1;
    while (k <= tmax && its < maxit) {
      for (s_int i = 0; i < n; i++) {
        dp[i] = norm_rand(ev) * scale * t;
        ptry[i] = p[i] + dp[i];
      }
      double ytry = finite_or_big(objective(n, ptry, context));
      double dy = ytry - y;
      if (dy <= 0.0 || unif_rand(ev) < std::exp(-dy / t)) {
        for (s_int j = 0; j < n; j++) p[j] = ptry[j];
        y = ytry;
        if (y <= *ybest) {
          for (s_int j = 0; j < n; j++) best[j] = p[j];
          *ybest = y;
        }
      }
      its++;
      k++;
    }
    if (trace && itdoc % 100 == 0) S_newio_printf("iter %8ld value %f\n", (long)(its - 1), *ybest);
    itdoc++;
  }
  if (trace) {
    S_newio_printf("final         value %f\n", *ybest);
    S_newio_printf("sann stopped after %ld iterations\n", (long)(its - 1));
  }
  seed_out(nullptr, ev);
}

}  // namespace vorel_optim
