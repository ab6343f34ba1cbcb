/*
 * ppterm.cpp — one ridge function of projection pursuit: the search for
 * the unit direction a and the smooth phi minimising the weighted squared
 * error of z against phi(a.x).  Smoothing along the sorted projections
 * (the super-smoother copy) alternates with Gauss-Newton direction
 * updates whose normal equations are solved by conjugate gradients; a
 * trial that does not improve is shrunk (1/2, 1/8, 1/64) before the
 * search gives up.
 *
 * The overflow guard of the conjugate gradients compares the decimal
 * magnitudes of each product's factors; zero components have none and are
 * skipped.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/interface/arg_check.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran/hooks.h"
#include "stats/additive/pp.h"

namespace {

// Element (i, k) of a packed symmetric matrix, 1-based.
inline double packed(const double *g, f_int i, f_int k) {
  if (i > k) std::swap(i, k);
  return g[k * (k - 1) / 2 + i - 1];
}

void hint_line(const char *s) {
  const f_int unit = 2;
  f_int n = (f_int)std::strlen(s);
  r_ptline(&unit, s, &n);
}

}  // namespace

// Solves G sol = c by conjugate gradients with restarts.
void ppconjg_(f_int *p_, double *g, double *c, double *x, float *eps, f_int *maxit, double *sc) {
  {
    // g is the packed triangle of a p by p symmetric matrix.
    const s_arg_check check("ppconjg");
    const double p = check.size(p_, "p");
    check(g, p * (p + 1) / 2, "g");
    check(c, p, "c");
    check(x, p, "x");
    check(eps, 1, "eps");
    check(maxit, 1, "maxit");
    check(sc, 4 * p, "sc");
  }
  const f_int p = *p_;
  double *rho = sc, *s = sc + p, *q = sc + 2 * p, *copy = sc + 3 * p;
  for (f_int i = 0; i < p; ++i) {
    x[i] = 0;
    s[i] = 0;
  }
  f_int nit = 0;
  for (;;) {
    ++nit;
    double h = 0, beta = 0;
    for (f_int i = 1; i <= p; ++i) {
      copy[i - 1] = x[i - 1];
      double r = -c[i - 1];
      for (f_int j = 1; j <= p; ++j) r += packed(g, i, j) * x[j - 1];
      rho[i - 1] = r;
      h += r * r;
    }
    if (h <= 0) return;
    for (f_int iter = 1; iter <= p; ++iter) {
      for (f_int i = 0; i < p; ++i) s[i] = beta * s[i] - rho[i];
      double t = 0;
      for (f_int i = 1; i <= p; ++i) {
        double v = 0;
        for (f_int j = 1; j <= p; ++j) v += packed(g, i, j) * s[j - 1];
        q[i - 1] = v;
        const double si = s[i - 1];
        if (v != 0 && si != 0 &&  // a zero component has no magnitude to overflow
            std::trunc(std::log10(std::fabs(v))) + std::trunc(std::log10(std::fabs(si))) > 36)
          vfort_fail("overflow--try different values for maxterm and/or minterm");
        t += si * v;
      }
      if (t == 0) {
        hint_line("check that the number of model parameters makes");
        hint_line("  sense for your data");
        t = 1e-34;
      }
      const double alpha = h / t;
      double snew = 0;
      for (f_int i = 0; i < p; ++i) {
        x[i] += alpha * s[i];
        rho[i] += alpha * q[i];
        snew += rho[i] * rho[i];
      }
      if (snew <= 0) break;
      beta = snew / h;
      h = snew;
    }
    double d = 0;
    for (f_int i = 0; i < p; ++i) d = std::max(d, std::fabs(x[i] - copy[i]));
    if (d < *eps || nit >= *maxit) return;
  }
}

// Gauss-Newton direction increment for residuals r and derivatives d.
void ppdir_(f_int *p_, f_int *n_, float *w, float *sw_, float *r, float *x, float *d, float *e,
            double *dp) {
  const f_int p = *p_, n = *n_;
  const double sw = *sw_;
  const f_int m1 = p * (p + 1) / 2, m2 = m1 + p;
  for (f_int i = 0; i < p; ++i) {
    double s = 0;
    for (f_int j = 0; j < n; ++j) s += w[j] * d[j] * x[i + j * p];
    e[i] = (float)(s / sw);
  }
  for (f_int k = 1; k <= p; ++k) {
    double s = 0;
    for (f_int j = 0; j < n; ++j) s += w[j] * r[j] * (d[j] * x[k - 1 + j * p] - e[k - 1]);
    dp[m1 + k - 1] = s / sw;
    for (f_int i = 1; i <= k; ++i) {
      s = 0;
      for (f_int j = 0; j < n; ++j)
        s += w[j] * (d[j] * x[i - 1 + j * p] - e[i - 1]) * (d[j] * x[k - 1 + j * p] - e[k - 1]);
      dp[k * (k - 1) / 2 + i - 1] = s / sw;
    }
  }
  ppconjg_(p_, dp, dp + m1, dp + m2, &z00001_.cjeps, &z00001_.mitcj, dp + m2 + p);
  for (f_int i = 0; i < p; ++i) e[i] = (float)dp[m2 + i];
}

// Fits one ridge function phi(a.x) to y (see the file comment).
void oneone_(f_int *ist, f_int *p_, f_int *n_, float *w, float *sw, float *y, float *x, float *a,
             float *f, float *t, float *asr, float *sc, float *g, double *dp) {
  const f_int p = *p_, n = *n_;
  const float big = ppregparms_.big > 0 ? ppregparms_.big : 1e20f, sml = 1 / big;
  auto S = [&](f_int j, int c) -> float & { return sc[(j - 1) + (c - 1) * n]; };
  float *g1 = g, *g2 = g + p;
  if (*ist <= 0) {
    if (p <= 1) {
      a[0] = 1;
    } else {
      for (f_int j = 1; j <= n; ++j) S(j, 2) = 1;
      ppdir_(p_, n_, w, sw, y, x, &S(1, 2), a, dp);
    }
  }
  float s = 0;
  for (f_int i = 0; i < p; ++i) {
    g1[i] = 0;
    s += a[i] * a[i];
  }
  if (s > 0) {
    s = 1 / std::sqrt(s);
    for (f_int i = 0; i < p; ++i) a[i] *= s;
  }
  f_int iter = 0, one = 1, nn = n;
  *asr = big;
  for (;;) {
    ++iter;
    const float asrold = *asr;
    float cut = 1;
    bool accepted = false;
    for (;;) {
      s = 0;
      for (f_int i = 0; i < p; ++i) {
        g2[i] = a[i] + g1[i];
        s += g2[i] * g2[i];
      }
      s = s > 0 ? 1 / std::sqrt(s) : 0;
      for (f_int i = 0; i < p; ++i) g2[i] *= s;
      for (f_int j = 1; j <= n; ++j) {
        S(j, 1) = (float)j + 0.1f;
        float v = 0;
        for (f_int i = 0; i < p; ++i) v += g2[i] * x[i + (j - 1) * p];
        S(j, 11) = v;
      }
      ppsort_(&S(1, 11), &S(1, 1), &one, &nn);
      for (f_int j = 1; j <= n; ++j) {
        const f_int k = (f_int)S(j, 1);
        S(j, 2) = y[k - 1];
        S(j, 3) = std::max(w[k - 1], sml);
      }
      ppsupsmu_(n_, &S(1, 11), &S(1, 2), &S(1, 3), &one, &ppregparms_.span, &ppregparms_.alpha,
                &S(1, 12), &S(1, 4));
      double e = 0;
      for (f_int j = 1; j <= n; ++j) e += S(j, 3) * (S(j, 2) - S(j, 12)) * (S(j, 2) - S(j, 12));
      const float sv = (float)(e / *sw);
      if (sv < *asr) {
        *asr = sv;
        accepted = true;
        break;
      }
      cut *= 0.5f;
      if (cut < z00001_.cutmin) break;
      for (f_int i = 0; i < p; ++i) g1[i] *= cut;
    }
    if (!accepted) break;
    for (f_int i = 0; i < p; ++i) a[i] = g2[i];
    for (f_int j = 1; j <= n; ++j) {
      const f_int k = (f_int)S(j, 1);
      t[k - 1] = S(j, 11);
      f[k - 1] = S(j, 12);
    }
    if (*asr <= 0 || (asrold - *asr) / asrold < z00001_.conv || iter > z00001_.mitone || p <= 1)
      break;
    ppder_(n_, &S(1, 11), &S(1, 12), &S(1, 3), &z00001_.fdel, &S(1, 4), &S(1, 5));
    for (f_int j = 1; j <= n; ++j) {
      const f_int k = (f_int)S(j, 1);
      S(j, 5) = y[j - 1] - f[j - 1];
      S(k, 6) = S(j, 4);
    }
    ppdir_(p_, n_, w, sw, &S(1, 5), x, &S(1, 6), g1, dp);
  }
  double m = 0;
  for (f_int j = 0; j < n; ++j) m += w[j] * f[j];
  m /= *sw;
  double v = 0;
  for (f_int j = 0; j < n; ++j) {
    f[j] = (float)(f[j] - m);
    v += w[j] * f[j] * f[j];
  }
  if (v > 0) {
    const float sc_ = (float)(1 / std::sqrt(v / *sw));
    for (f_int j = 0; j < n; ++j) f[j] *= sc_;
  }
}
