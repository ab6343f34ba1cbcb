/*
 * quadrature.h — the fixed Gauss rules and the multiple-comparison quantile
 * routines built on them (Fortran calling convention; an integrand is a
 * function of one double by reference returning a double).
 */
#ifndef VOREL_STATS_DISTRIBUTIONS_QUADRATURE_H
#define VOREL_STATS_DISTRIBUTIONS_QUADRATURE_H

#include "core/s_types.h"

#ifdef __cplusplus
#include <cmath>
#endif

typedef double (*s_integrand)(double *);

S_EXPORT double tovandq64_(double *a, double *b, s_integrand f, double *res);
S_EXPORT double tovandq64a_(double *a, double *b, s_integrand f, double *res);
S_EXPORT double tovandqh32_(s_integrand f, double *res);

S_EXPORT void tovanqdun_(f_int *k, double *nu, double *alpha, double *a, double *b, double *v,
                         double *wts, f_int *sides, double *res);
S_EXPORT void tovanqmvt_(double *k, double *nu, double *rho, double *alpha, double *a, double *b,
                         double *v, f_int *sides, double *res);
S_EXPORT void tovanqtukey_(double *r, double *nu, double *alpha, double *a, double *b, double *v,
                           double *res);
/* The quantile of probability p of the studentised range of r means with
 * nu degrees of freedom (infinitely many when the flag is non-zero), and the
 * probability of q in the lower tail (upper 0) or the upper tail (upper 1),
 * both kept to about 1e-10 relative. */
S_EXPORT void S_qtukey(double *p, double *r, double *nu, s_int *infinite, double *res);
S_EXPORT void S_ptukey(double *q, double *r, double *nu, s_int *infinite, s_int *upper,
                       double *res);

S_EXPORT double tovanf1dun1_(double *z);
S_EXPORT double tovanf1dun2_(double *z);
S_EXPORT double tovanfdun_(double *s);
S_EXPORT double tovanf1mvt1_(double *z);
S_EXPORT double tovanf1mvt2_(double *z);
S_EXPORT double tovanfmvt_(double *s);
S_EXPORT double tovanf1tuk_(double *z);
S_EXPORT double tovanftuk_(double *s);

#ifdef __cplusplus
namespace vdist {
/* The n-point Gauss-Legendre rule on [-1, 1], its positive half: the roots
 * of P_n by Newton's method from the classical starting values, x[0..n/2-1]
 * decreasing, and their weights w from the derivative at the root. */
inline void legendre_half_rule(int n, double *lx, double *lw) {
  for (int i = 0; i < n / 2; i++) {
    double x = std::cos(3.141592653589793 * (i + 0.75) / (n + 0.5)), dp = 1;
    for (int it = 0; it < 100; it++) {
      double p0 = 1, p1 = x;
      for (int k = 2; k <= n; k++) {
        const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (x * p1 - p0) / (x * x - 1);
      const double dx = p1 / dp;
      x -= dx;
      if (std::fabs(dx) < 1e-17) break;
    }
    lx[i] = x;
    lw[i] = 2 / ((1 - x * x) * dp * dp);
  }
}
/* The n-point Gauss-Laguerre rule for the weight e^-x on [0, inf): the
 * roots of L_n by Newton's method from the classical starting values, x
 * increasing, and their weights 1 / (x (L_n'(x))^2). */
inline void laguerre_rule(int n, double *lx, double *lw) {
  double x = 0;
  for (int i = 0; i < n; i++) {
    if (i == 0) x = 3.0 / (1 + 2.4 * n);
    else if (i == 1) x += 15.0 / (1 + 2.5 * n);
    else x += (1 + 2.55 * (i - 1)) / (1.9 * (i - 1)) * (x - lx[i - 2]);
    double d = 1;
    for (int it = 0; it < 100; it++) {
      double p0 = 1, p1 = 1 - x;
      for (int k = 2; k <= n; k++) {
        const double p2 = ((2 * k - 1 - x) * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      d = n * (p1 - p0) / x;
      const double dx = p1 / d;
      x -= dx;
      if (std::fabs(dx) <= 1e-16 * x) break;
    }
    lx[i] = x;
    lw[i] = 1 / (x * d * d);
  }
}
/* Density of s = sqrt(chi^2_nu / nu), with log 2 as given. */
double chi_density(double s, double nu, double log2);
/* Bisection for the quantile of a doubly integrated distribution function:
 * stores the midpoints in v[2..vmax-1] (0-based), calls set(mid) then
 * C * dq64(a, b, outer) - target; returns NaN when the search does not
 * converge within its steps. */
double quantile_search(double *v, long vmax, double target, double C, double eps, double a,
                       double b, void (*set)(double), s_integrand outer, bool tukey);
/* The positive nodes and weights of the rules, outermost first. */
const double *gauss_legendre64_nodes();
const double *gauss_legendre64_weights();
const double *gauss_hermite32_nodes();
const double *gauss_hermite32_weights();
}  // namespace vdist
#endif

#endif
