/*
 * vc_deriv.cpp — analytic first and second derivatives of the negative
 * log-likelihood f = ρ/2 + log det R + n·log σ in γ_k = σ_k²/σ², σ² (and
 * β), from the cross-products and the factor R of G.  Per column j of Z:
 * a_j = R^-T Θ Z'Z(:, j), B = Z'V*^-1 Z, c = Z'V*^-1 r, D = X'V*^-1 Z.
 * Hessians are packed lower triangles stored by rows.
 */
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/linalg/lapack.h"
#include "stats/varcomp/varcomp.h"

namespace {

inline long pk(long r, long s) { return r * (r - 1) / 2 + s - 1; }  // (r, s), s ≤ r, 1-based

/* a = R^-T Θ (column j of Z'Z). */
f_int column_a(long q, const std::vector<long> &term, const double *theta, const double *ztz, double *r, long j,
               double *a) {
  for (long i = 0; i < q; ++i) a[i] = theta[term[i]] * ztz[i + q * j];
  return vvc::solve_rt(q, r, a);
}

double dot(long n, const double *a, const double *b) {
  double s = 0;
  for (long i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

/* The vectors and sizes a .C caller gave a gradient (p null: no fixed
 * effects, xtz, beta and W not passed): the first K term sizes must cover
 * the q columns exactly. */
void check_gradient(const char *routine, f_int *p, f_int *q, f_int *K, f_int *sizes, double *xtz, double *zty,
                    double *ztz, double *theta, double *sigma2, double *beta, double *r, double *W, double *w,
                    double *work, double *g, f_int *info) {
  const s_arg_check check(routine);
  const double pd = p ? check.size(p, "p") : 0, qd = check.size(q, "q"), kd = check.size(K, "K");
  check(sizes, kd, "sizes");
  vvc::check_terms(routine, *q, sizes, *K);
  if (p) {
    check(xtz, pd * qd, "xtz");
    check(beta, pd, "beta");
    check(W, qd * pd, "W");
  }
  check(zty, qd, "zty");
  check(ztz, qd * qd, "ztz");
  check(theta, kd, "theta");
  check(sigma2, 1, "sigma2");
  check(r, qd * qd, "r");
  check(w, qd, "w");
  check(work, qd, "work");
  check(g, kd, "g");
  check(info, 1, "info");
}

/* As check_gradient for a Hessian: npar = K + 1 variance parameters, the
 * packed Hessian written down to the (β, γ) rows. */
void check_hessian(const char *routine, f_int *p, f_int *q, f_int *K, f_int *npar, f_int *sizes, double *xtz,
                   double *zty, double *ztz, double *theta, double *sigma2, double *beta, double *r, double *W,
                   double *w, double *A, double *D, double *B, double *c, double *g, double *H, f_int *info) {
  const s_arg_check check(routine);
  const double pd = p ? check.size(p, "p") : 0, qd = check.size(q, "q"), kd = check.size(K, "K");
  const double np = check.size(npar, "npar");
  if (np != kd + 1) vvc::fail("the number of variance parameters must be the number of terms plus 1");
  check(sizes, kd, "sizes");
  vvc::check_terms(routine, *q, sizes, *K);
  if (p) {
    check(xtz, pd * qd, "xtz");
    check(beta, pd, "beta");
    check(W, qd * pd, "W");
    check(D, pd * qd, "D");
  }
  check(zty, qd, "zty");
  check(ztz, qd * qd, "ztz");
  check(theta, kd, "theta");
  check(sigma2, 1, "sigma2");
  check(r, qd * qd, "r");
  check(w, qd, "w");
  check(A, qd * qd, "A");
  check(B, qd * qd, "B");
  check(c, qd, "c");
  check(g, kd, "g");
  const double N = np + pd;
  check(H, kd > 0 ? N * (N - 1) / 2 + kd : 0, "H");
  check(info, 1, "info");
}

/* Shared body of gradz_ and gmlxz_ (p = 0 for the model without β). */
void gradient(long p, long q, long K, f_int *sizes, const double *xtz, const double *zty, const double *ztz,
              const double *theta, double s2, const double *beta, double *r, const double *W, const double *w,
              double *work, double *g, f_int *info) {
  *info = 0;
  std::vector<long> term(q > 0 ? q : 1);
  vvc::term_map(q, sizes, term.data());
  for (long t = 0; t < K; ++t) g[t] = 0;
  std::vector<double> tr(K, 0.0), cc(K, 0.0);
  for (long j = 0; j < q; ++j) {
    if ((*info = column_a(q, term, theta, ztz, r, j, work)) != 0) return;
    double b = ztz[j + q * j] - dot(q, work, work);
    double c = zty[j] - dot(q, w, work);
    for (long k = 0; k < p; ++k) c -= (xtz[k + p * j] - dot(q, W + q * k, work)) * beta[k];
    tr[term[j]] += b;
    cc[term[j]] += c * c;
  }
  for (long t = 0; t < K; ++t) g[t] = tr[t] - cc[t] / s2;
}

/* Shared body of hessz_ and hmlxz_. */
void hessian(long p, long q, long K, long npar, f_int *sizes, const double *xtz, const double *zty,
             const double *ztz, const double *theta, double s2, const double *beta, double *r, const double *W,
             const double *w, double *A, double *D, double *B, double *c, double *g, double *H, f_int *info) {
  *info = 0;
  if (npar != K + 1) vvc::fail("the number of variance parameters must be the number of terms plus 1");
  std::vector<long> term(q > 0 ? q : 1);
  vvc::term_map(q, sizes, term.data());
  for (long j = 0; j < q; ++j) {
    double *a = A + q * j;
    if ((*info = column_a(q, term, theta, ztz, r, j, a)) != 0) return;
    B[j + q * j] = ztz[j + q * j] - dot(q, a, a);
    for (long i = 0; i < j; ++i) B[i + q * j] = B[j + q * i] = ztz[i + q * j] - dot(q, A + q * i, a);
    double cj = zty[j] - dot(q, w, a);
    for (long k = 0; k < p; ++k) {
      D[k + p * j] = xtz[k + p * j] - dot(q, W + q * k, a);
      cj -= D[k + p * j] * beta[k];
    }
    c[j] = cj;
  }
  std::vector<long> first(K + 1, 0);  // columns of term t: first[t] .. first[t+1]-1
  for (long t = 0; t < K; ++t) first[t + 1] = first[t] + sizes[t];
  const double s4 = s2 * s2;
  for (long t = 0; t < K; ++t) {
    double tr = 0, cc = 0;
    for (long j = first[t]; j < first[t + 1]; ++j) {
      tr += B[j + q * j];
      cc += c[j] * c[j];
    }
    g[t] = tr - cc / s2;
    H[pk(npar, t + 1)] = cc / (2 * s4);
  }
  for (long t = 0; t < K; ++t)
    for (long s = 0; s <= t; ++s) {
      double quad = 0, fro = 0;
      for (long i = first[t]; i < first[t + 1]; ++i)
        for (long j = first[s]; j < first[s + 1]; ++j) {
          const double b = B[i + q * j];
          quad += c[i] * b * c[j];
          fro += b * b;
        }
      H[pk(t + 1, s + 1)] = quad / s2 - 0.5 * fro;
    }
  for (long k = 0; k < p; ++k)
    for (long t = 0; t < K; ++t) {
      double s = 0;
      for (long j = first[t]; j < first[t + 1]; ++j) s += D[k + p * j] * c[j];
      H[pk(npar + k + 1, t + 1)] = s / s2;
    }
}

/* Predictions of the random effects: c_j·θ_t² for the columns of term t. */
void predictions(long q, f_int *sizes, const double *theta, double *c) {
  std::vector<long> term(q > 0 ? q : 1);
  vvc::term_map(q, sizes, term.data());
  for (long j = 0; j < q; ++j) c[j] *= theta[term[j]] * theta[term[j]];
}

}  // namespace

/* g_t = tr(Z_t'V*^-1 Z_t) − ‖Z_t'V*^-1 y‖²/σ² = 2∂f/∂γ_t. */
void gradz_(f_int *q, f_int *K, f_int *sizes, double *zty, double *ztz, double *theta, double *sigma2, double *r,
            double *w, double *work, double *g, f_int *info) {
  check_gradient("gradz_", nullptr, q, K, sizes, nullptr, zty, ztz, theta, sigma2, nullptr, r, nullptr, w, work, g,
                 info);
  gradient(0, *q, *K, sizes, nullptr, zty, ztz, theta, *sigma2, nullptr, r, nullptr, w, work, g, info);
}

/* As gradz_ with the residual y − Xβ. */
void gmlxz_(f_int *p, f_int *q, f_int *K, f_int *sizes, double *xtz, double *zty, double *ztz, double *theta,
            double *sigma2, double *beta, double *r, double *W, double *w, double *work, double *g, f_int *info) {
  check_gradient("gmlxz_", p, q, K, sizes, xtz, zty, ztz, theta, sigma2, beta, r, W, w, work, g, info);
  gradient(*p, *q, *K, sizes, xtz, zty, ztz, theta, *sigma2, beta, r, W, w, work, g, info);
}

/* Gradient in γ and the γ-γ and (σ², γ) Hessian entries. */
void hessz_(f_int *q, f_int *K, f_int *npar, f_int *sizes, double *zty, double *ztz, double *theta, double *,
            double *sigma2, double *r, double *w, double *A, double *B, double *c, double *g, double *H,
            f_int *info) {
  check_hessian("hessz_", nullptr, q, K, npar, sizes, nullptr, zty, ztz, theta, sigma2, nullptr, r, nullptr, w, A,
                nullptr, B, c, g, H, info);
  hessian(0, *q, *K, *npar, sizes, nullptr, zty, ztz, theta, *sigma2, nullptr, r, nullptr, w, A, nullptr, B, c,
          g, H, info);
}

/* As hessz_ with fixed effects, adding the (β, γ) entries and D. */
void hmlxz_(f_int *p, f_int *q, f_int *K, f_int *npar, f_int *sizes, double *xtz, double *zty, double *ztz,
            double *theta, double *, double *sigma2, double *beta, double *r, double *W, double *w, double *A,
            double *D, double *B, double *c, double *g, double *H, f_int *info) {
  check_hessian("hmlxz_", p, q, K, npar, sizes, xtz, zty, ztz, theta, sigma2, beta, r, W, w, A, D, B, c, g, H, info);
  hessian(*p, *q, *K, *npar, sizes, xtz, zty, ztz, theta, *sigma2, beta, r, W, w, A, D, B, c, g, H, info);
}

/* Gradient and Hessian at given estimates (no fixed effects), with the γ
 * block in σ_k² units, and the predicted random effects. */
void coz_(f_int *, f_int *n, f_int *q, f_int *K, f_int *npar, f_int *sizes, double *zty, double *ztz, double *w,
          double *A, double *B, double *, double *, double *rho, double *theta, double *, double *sigma2,
          double *c, double *r, double *g, double *H, f_int *info) {
  {
    check_hessian("coz_", nullptr, q, K, npar, sizes, nullptr, zty, ztz, theta, sigma2, nullptr, r, nullptr, w, A,
                  nullptr, B, c, g, H, info);
    const s_arg_check check("coz_");
    check.size(n, "n");
    const double np = double(*npar);
    check(rho, 1, "rho");
    check(g, np, "g");
    check(H, np * (np + 1) / 2, "H");
  }
  hessz_(q, K, npar, sizes, zty, ztz, theta, nullptr, sigma2, r, w, A, B, c, g, H, info);
  if (*info != 0) return;
  const double s2 = *sigma2, s4 = s2 * s2, nn = double(*n);
  g[*npar - 1] = (nn - *rho) / s2;
  H[pk(*npar, *npar)] = (*rho - nn / 2) / s4;
  for (long e = 0; e < *K * (*K + 1) / 2; ++e) H[e] /= s4;
  predictions(*q, sizes, theta, c);
}

/* As coz_ with fixed effects β. */
void coxz_(f_int *flag, f_int *n, f_int *p, f_int *q, f_int *K, f_int *npar, f_int *sizes, double *xtx,
           double *xty, double *xtz, double *zty, double *ztz, double *W, double *w, double *A, double *D,
           double *B, double *S, double *, double *, double *, double *rho, double *theta, double *,
           double *sigma2, double *beta, double *c, double *r, double *g, double *H, f_int *info) {
  {
    check_hessian("coxz_", p, q, K, npar, sizes, xtz, zty, ztz, theta, sigma2, beta, r, W, w, A, D, B, c, g, H,
                  info);
    const s_arg_check check("coxz_");
    check(flag, 1, "flag");
    check.size(n, "n");
    const double pd = double(*p), N = double(*npar) + pd;
    check(xtx, pd * pd, "xtx");
    check(xty, pd, "xty");
    check(S, pd * pd, "S");
    check(rho, 1, "rho");
    check(g, N, "g");
    check(H, N * (N + 1) / 2, "H");
  }
  const long pp = *p, qq = *q, np = *npar, KK = *K;
  for (long i = 0; i < pp; ++i)
    for (long j = 0; j < pp; ++j) S[i + pp * j] = xtx[i + pp * j] - dot(qq, W + qq * i, W + qq * j);
  hmlxz_(p, q, K, npar, sizes, xtz, zty, ztz, theta, nullptr, sigma2, beta, r, W, w, A, D, B, c, g, H, info);
  if (*info != 0) return;
  const double s2 = *sigma2, s4 = s2 * s2, nn = double(*n);
  if (*flag == 0)
    for (long k = 0; k < pp; ++k) {
      double sb = 0;
      for (long l = 0; l < pp; ++l) sb += S[k + pp * l] * beta[l];
      g[np + k] = (sb - (xty[k] - dot(qq, W + qq * k, w))) / s2;
    }
  H[pk(np, np)] = (*rho - nn / 2) / s4;
  for (long k = 0; k < pp; ++k) {
    H[pk(np + k + 1, np)] = -g[np + k] / s2;
    for (long l = 0; l <= k; ++l) H[pk(np + k + 1, np + l + 1)] = S[k + pp * l] / s2;
  }
  for (long e = 0; e < KK * (KK + 1) / 2; ++e) H[e] /= s4;
  for (long k = 0; k < pp; ++k)
    for (long t = 0; t < KK; ++t) H[pk(np + k + 1, t + 1)] /= s2;
  predictions(qq, sizes, theta, c);
}
