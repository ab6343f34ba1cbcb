/*
 * location_m.cpp — weighted M-estimate of location: the root of
 * f(m) = sum w_i psi(x_i - m), bracketed by expanding steps from 0 and then
 * refined by a safeguarded mix of bisection, secant and inverse quadratic
 * interpolation.  The score function is one of the two supplied here or a
 * routine the load table holds; any other address is refused, never jumped to.
 */
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/interface/loader.h"
#include "core/s_types.h"

S_EXPORT double S_huber_loc(double *x, double *k);
S_EXPORT double S_bisq_loc(double *x, double *k);
S_EXPORT void S_location_m(s_int *n, double *x, double *w, s_int *psi_cell, void *psi_arg,
                           double *ftol, double *xtol, s_int *maxit, double *loc, double *absf,
                           double *step, s_int *counts, double *eps);

// Huber score: x clipped to [-k, k].
double S_huber_loc(double *x, double *k) {
  if (*k <= 0) return DBL_MAX;
  if (*k > std::fabs(*x)) return *x;
  return (*x / std::fabs(*x)) * *k;
}

// Bisquare score: u (u^2 - 1)^2 inside |u| < 1, u = x/k; 0 outside.
double S_bisq_loc(double *x, double *k) {
  if (*k <= 0) return DBL_MAX;
  if (*k < 1 && std::fabs(*x) > *k * DBL_MAX) return DBL_MAX;
  const double u = *x / *k;
  if (std::fabs(u) < 1) return u * (u * u - 1) * (u * u - 1);
  return 0;
}

namespace {

typedef double (*psi_fn)(double *, double *);

struct Problem {
  long n;
  const double *x, *w;
  psi_fn psi;
  void *arg;
  double eps;
  // f(m), with observations of magnitude at least 1/eps held at +-1/eps.
  double f(double m) const {
    double s = 0;
    const double inf = 1 / eps;
    for (long i = 0; i < n; ++i) {
      double z = std::fabs(x[i]) < inf ? x[i] - m : (x[i] > 0 ? inf : -inf);
      s += psi(&z, static_cast<double *>(arg)) * w[i];
    }
    return s;
  }
};

// The root-search state of one call.
struct Zsafem {
  double B = 0, FB = 0, X = 0, FX = 0, C = 0, FC = 0, D = 0, E = 0, H = 0;
  long steps = 0;
  bool active = false;
  // One step; true when the search has ended (outputs written).
  bool step(double ftol, double xtol, long maxit, double eps, double *loc, double *absf,
            double *stepout) {
    if (!active) {
      D = E = X - B;
      C = B;
      FC = FB;
      steps = 0;
      active = true;
    }
    ++steps;
    if ((FX >= 0 && FC >= 0) || (FX <= 0 && FC <= 0)) {
      C = B;
      FC = FB;
      D = E = X - B;
    }
    if (std::fabs(FX) > std::fabs(FC)) {  // keep the better point in X
      std::swap(X, B);
      std::swap(FX, FB);
      C = B;
      FC = FB;
    }
    *loc = X;
    *absf = std::fabs(FX);
    *stepout = std::fabs(X - B);
    H = C - X;
    const double tol = (std::fabs(X) + 1) * eps;
    if (std::fabs(FX) <= ftol || FX == 0 || *stepout <= xtol || *stepout <= tol ||
        steps >= maxit) {
      active = false;
      return true;
    }
    H /= 2;
    if (tol > std::fabs(E) || std::fabs(FX) >= std::fabs(FB)) {
      D = E = H;
    } else {
      const double s = FX / FB;
      double P, Q;
      if (B == C) {
        P = 2 * H * s;
        Q = 1 - s;
      } else {
        const double a = FB / FC, b = FX / FC;
        P = s * (2 * H * a * (a - b) - (X - B) * (b - 1));
        Q = (a - 1) * (b - 1) * (s - 1);
      }
      if (P > 0) Q = -Q;
      else P = -P;
      const double E0 = E;
      E = D;
      if (2 * P >= 3 * H * Q - std::fabs(tol * Q) || P >= std::fabs(E0 * Q / 2)) D = E = H;
      else D = P / Q;
    }
    B = X;
    FB = FX;
    if (std::fabs(D) > tol) X += D;
    else X += H > 0 ? tol : -tol;
    return false;
  }
};

void Blocm(const Problem &pr, long maxit, double ftol, double xtol, double *loc, double *absf,
           double *step, s_int *counts) {
  if (ftol < 0) ftol = 0;
  if (xtol < 0) xtol = 0;
  if (!(maxit > 1)) maxit = 2;
  double m0 = 0, f0 = pr.f(m0);
  long evals = 1;
  counts[1] = 0;
  if (std::fabs(f0) <= ftol) {
    *loc = 0;
    *absf = std::fabs(f0);
    *step = -99;
    counts[0] = evals;
    return;
  }
  double m1 = f0 > 0 ? 0.2 : -0.2, f1;
  for (;;) {
    f1 = pr.f(m1);
    ++evals;
    if (std::fabs(f1) <= ftol) {
      *loc = m1;
      *absf = std::fabs(f1);
      *step = std::fabs(m0 - m1);
      counts[0] = evals;
      return;
    }
    if (evals >= maxit) {
      const bool keep0 = std::fabs(f1) >= std::fabs(f0);
      *loc = keep0 ? m0 : m1;
      *absf = keep0 ? std::fabs(f0) : std::fabs(f1);
      *step = std::fabs(m0 - m1);
      counts[0] = evals;
      return;
    }
    if (f1 * f0 < 0) break;
    if (std::fabs(f1) < std::fabs(f0)) {
      m0 = m1;
      f0 = f1;
      m1 = 5 * m1;
    } else {
      m1 = -2 * m1;
    }
  }
  Zsafem z;
  z.B = m1;
  z.FB = f1;
  z.X = m0;
  z.FX = f0;
  for (;;) {
    if (z.step(ftol, xtol, maxit, pr.eps, loc, absf, step)) break;
    z.FX = pr.f(z.X);
    ++evals;
  }
  counts[0] = evals;
  counts[1] = z.steps;
}

}  // namespace

void S_location_m(s_int *n, double *x, double *w, s_int *psi_cell, void *psi_arg, double *ftol,
                  double *xtol, s_int *maxit, double *loc, double *absf, double *step,
                  s_int *counts, double *eps) {
  // The score function comes as an address in S data: only the two score
  // functions of this file, or a routine the load table holds (one registered
  // or looked up by name, such as a user's own from a loaded library), is
  // called; any other number is refused before anything jumps to it.
  const std::uintptr_t addr = (std::uintptr_t)*psi_cell;
  psi_fn psi = nullptr;
  if (addr == (std::uintptr_t)&S_huber_loc) psi = &S_huber_loc;
  else if (addr == (std::uintptr_t)&S_bisq_loc) psi = &S_bisq_loc;
  else if (load_table_holds_address(reinterpret_cast<const void *>(addr)))
    psi = reinterpret_cast<psi_fn>(addr);
  if (!psi)
    Recover("the score function must be S_huber_loc, S_bisq_loc or a loaded routine", nullptr,
            S_evaluator);
  if (*n < 0) Recover("the number of observations must not be negative", nullptr, S_evaluator);
  Problem pr{*n, x, w, psi, psi_arg, *eps};
  Blocm(pr, *maxit, *ftol, *xtol, loc, absf, step, counts);
}
