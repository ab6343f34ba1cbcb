/*
 * mm_weights.cpp — rho, psi, psi' and chi of the three weight families of
 * MM regression, their vectorised entry points and objective sums, and the
 * M-scale of a residual vector (fixed-point iteration or weighted median).
 *
 * Family code 2 is Tukey's bisquare, 3 Huber's; every other code is the
 * optimal family, a polynomial join between a quadratic centre (|s/c| <= 2)
 * and a constant tail (|s/c| > 3).  Integer powers are formed by repeated
 * squaring so that each piece is evaluated the same way everywhere.
 */
#include "stats/robust/mm_weights.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/builtins/na.h"
#include "core/interface/arg_check.h"

double robust_na() {
  const std::uint64_t bits = S_NA_BITS;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

namespace {

double rho_of(double s, f_int ipsi, double c) {
  if (ipsi == 2) {
    if (std::fabs(s) >= c) return 1.0;
    const double u = s * s / (c * c);
    return ((u - 3.0) * u + 3.0) * u;
  }
  if (ipsi == 3) {
    if (std::fabs(s) <= c) return s * s / 2.0;
    return (std::fabs(s) - 0.5 * c) * c;
  }
  const double t = std::fabs(s / c);
  if (t <= 2.0) return s * s * 0.5;
  if (t <= 3.0) {
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2, t8 = t4 * t4;
    return c * c * (1.792 - 0.972 * t2 + 0.432 * t4 - 0.052 * t6 + 0.002 * t8);
  }
  return 3.25 * c * c;
}

double chi_of(double s, f_int ipsi, double c) {
  if (ipsi == 2) {
    if (std::fabs(s) >= c) return 1.0;
    const double q = s / c, u = q * q;
    return ((u - 3.0) * u + 3.0) * u;
  }
  if (ipsi == 3) {
    const double a = std::fabs(s) <= c ? s : c;  // min(|s|, c)
    return a * a / 2.0;
  }
  return rho_of(s, ipsi, c);  // the optimal family's chi is its rho
}

double psi_of(double s, f_int ipsi, double c) {
  if (ipsi == 2) {
    if (std::fabs(s) >= c) return 0.0;
    const double q = s / c, w = 1.0 - q * q;
    return (6.0 * q / c) * w * w;
  }
  if (ipsi == 3) {
    if (std::fabs(s) <= c) return s;
    return s < 0 ? -c : c;
  }
  const double t = std::fabs(s / c);
  if (t <= 2.0) return s;
  if (t <= 3.0) {
    const double q = s / c, q2 = q * q, q3 = q2 * q, q5 = q3 * q2, q7 = q5 * q2;
    double v = c * (0.016 * q7 - 0.312 * q5 + 1.728 * q3 - 1.944 * q);
    // Rounding near t = 3 may flip the sign of the polynomial: keep psi's sign.
    if (q > 0 && v < 0) v = 0.0;
    if (q < 0) v = -std::fabs(v);
    return v;
  }
  return 0.0;
}

double psp_of(double s, f_int ipsi, double c) {
  if (ipsi == 2) {
    if (std::fabs(s) >= c) return 0.0;
    const double q = s / c, u = q * q;
    return (6.0 / c) * (1.0 - u) * (1.0 - 5.0 * u) / c;
  }
  if (ipsi == 3) return std::fabs(s) <= c ? 1.0 : 0.0;
  const double t = std::fabs(s / c);
  if (t <= 2.0) return 1.0;
  if (t <= 3.0) {
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    return 0.112 * t6 - 1.56 * t4 + 5.184 * t2 - 1.944;
  }
  return 0.0;
}

template <double (*F)(double, f_int, double)>
void apply(const char *routine, const f_int *m, const double *s, double *f, const f_int *ipsi, const double *xk) {
  {
    const s_arg_check check(routine);
    const double mm = check.size(m, "m");
    check(s, mm, "s");
    check(f, mm, "f");
    check(ipsi, 1, "ipsi");
    check(xk, 1, "xk");
  }
  for (f_int i = 0; i < *m; ++i) f[i] = F(s[i], *ipsi, *xk);
}

}  // namespace

double s_rhomm_(double *s, f_int *ipsi, double *xk) { return rho_of(*s, *ipsi, *xk); }
double s_psimm_(double *s, f_int *ipsi, double *xk) { return psi_of(*s, *ipsi, *xk); }
double s_pspmm_(double *s, f_int *ipsi, double *xk) { return psp_of(*s, *ipsi, *xk); }
double s_chimm_(double *s, f_int *ipsi, double *xk) { return chi_of(*s, *ipsi, *xk); }

void s_rhoamm_(f_int *m, double *s, double *f, f_int *ipsi, double *xk) { apply<rho_of>("s_rhoamm_", m, s, f, ipsi, xk); }
void s_psiamm_(f_int *m, double *s, double *f, f_int *ipsi, double *xk) { apply<psi_of>("s_psiamm_", m, s, f, ipsi, xk); }
void s_pspamm_(f_int *m, double *s, double *f, f_int *ipsi, double *xk) { apply<psp_of>("s_pspamm_", m, s, f, ipsi, xk); }
void s_chiamm_(f_int *m, double *s, double *f, f_int *ipsi, double *xk) { apply<chi_of>("s_chiamm_", m, s, f, ipsi, xk); }

// Mean rho of the scaled residuals over the residual degrees of freedom.
void s_qrshmm_(double *rs, f_int *n, f_int *np, double *sigma, double *result, f_int *ipsi,
               double *xk) {
  double s = 0.0;
  for (f_int i = 0; i < *n; ++i) s += rho_of(rs[i] / *sigma, *ipsi, *xk);
  *result = s / static_cast<double>(*n - *np);
}

// Weighted rho sum plus a constant, times sigma; weights 0 and -1 are skipped.
void s_qrssmm_(double *rs, double *wgt, double *sw, f_int *n, f_int *kind, double *sigma,
               double *constant, double *result, f_int *ipsi, double *xk) {
  double s = 0.0;
  for (f_int i = 0; i < *n; ++i) {
    if (*kind == 1) {
      s += rho_of(rs[i] / *sigma, *ipsi, *xk);
    } else if (wgt[i] != 0.0 && wgt[i] != -1.0) {
      if (*kind == 2)
        s += rho_of(rs[i] / *sigma, *ipsi, *xk) * wgt[i];
      else
        s += rho_of(rs[i] / (wgt[i] * *sigma), *ipsi, *xk) * sw[i];
    }
  }
  *result = (s + *constant) * *sigma;
}

// Hoare's FIND: the k-th smallest of a(1..m), reordering a in part.
void s_stormm_(double *a, f_int *m, f_int *k, double *value) {
  double *v = a - 1;  // 1-based view
  const f_int kk = *k;
  if (*m > 1) {
    f_int l = 1, r = *m;
    while (l < r) {
      const double x = v[kk];
      f_int i = l, j = r;
      do {
        while (v[i] < x) ++i;
        while (x < v[j]) --j;
        if (i <= j) {
          const double w = v[i];
          v[i] = v[j];
          v[j] = w;
          ++i;
          --j;
        }
      } while (i <= j);
      if (j < kk) l = i;
      if (kk < i) r = j;
    }
  }
  *value = v[kk];
}

// One fixed-point step of the scale equation from the scale *sigma.
void s_nsigmm_(double *rs, double *wgt, double *sw, double *sigma, double *snew, f_int *n,
               f_int *kind, f_int *ipsi, double *xk, double *c) {
  const double s = *sigma;
  double sum = 0.0;
  for (f_int i = 0; i < *n; ++i) {
    if (*kind == 1) {
      sum += chi_of(rs[i] / s, *ipsi, *xk);
    } else if (*kind == 2) {
      if (wgt[i] > 0) sum += chi_of(rs[i] / s, *ipsi, *xk) * wgt[i];
    } else if (wgt[i] > 0 && wgt[i] * s != 0.0) {
      sum += chi_of(rs[i] / (wgt[i] * s), *ipsi, *xk) * sw[i];
    }
  }
  *snew = std::sqrt(sum / *c) * s;
}

// Relative change for scales above 1, absolute below.
f_int s_isigmm_(double *old, double *snew, double *tol) {
  const double d = *old > 1.0 ? *old : 1.0;  // a NaN old gives 1
  const double q = std::fabs(*old - *snew) / d;
  return q <= *tol ? 1 : 0;
}

void s_rsigmm_(double *rs, double *wgt, double *sigmai, f_int *n, f_int *np, double *tol,
               f_int *itype, f_int *isigma, f_int *maxis, f_int *nit, double *sigmaf, double *sw,
               double *sc, f_int *ipsi, double *xk, double *beta, double *bet0) {
  f_int nn = *n;
  f_int kind = *itype;
  double sigma = *sigmai;
  // Powered weights are prepared only when the start differs from the entry scale.
  if (*itype != 1 && !(*sigmai == *sigmaf)) {
    const double power = *itype == 2 ? 0.5 : 2.0;
    for (f_int i = 0; i < *n; ++i) {
      if (wgt[i] > 0) {
        sw[i] = std::pow(wgt[i], power);
      } else {
        sw[i] = -1.0;
        --nn;
      }
    }
    if (nn == 0) kind = 1;
  }
  if (*isigma == 2 || *isigma == -2) {
    nn = 0;
    for (f_int i = 0; i < *n; ++i) {
      if (*itype == 1)
        sc[nn++] = std::fabs(rs[i]);
      else if (*itype == 2) {
        if (sw[i] > 0) sc[nn++] = std::fabs(rs[i]) * sw[i];
      } else if (wgt[i] != 0.0) {
        sc[nn++] = std::fabs(rs[i]);
      }
    }
    if (nn == 0) {  // no observation qualifies: no order statistic to take
      *sigmaf = robust_na();
      return;
    }
    f_int k = nn / 2 + 1;
    double v;
    s_stormm_(sc, &nn, &k, &v);
    *sigmaf = v / *bet0;
    return;
  }
  double c = static_cast<double>(*n - *np) * *beta;
  *nit = 1;
  for (;;) {
    double old = sigma;
    s_nsigmm_(rs, wgt, sw, &old, &sigma, n, &kind, ipsi, xk, &c);
    if (!(sigma > 1e-10)) return;  // collapse: the entry scale stays
    if (s_isigmm_(&old, &sigma, tol) == 1 || *nit == *maxis) {
      *sigmaf = sigma;
      return;
    }
    ++*nit;
  }
}
