/*
 * vc_pred.cpp — work at given variance components: best linear unbiased
 * predictions of the random effects with the objective and its gradient
 * norm, and forward differences in σ² of the derivatives of f that
 * involve σ² (with the other variances, and β, held fixed).
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/varcomp/varcomp.h"

namespace {

double dot(long n, const double *a, const double *b) {
  double s = 0;
  for (long i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// The second derivative divides by the step squared, so a zero variance gets a larger step: with
// eps = 1e-16, s2 = 3 gives 4e-8 and s2 = 0 gives 1e-4.
double fd_step(double s2, double eps) {
  return s2 > 0 ? (s2 + 1) * std::sqrt(eps) : (s2 + 1) * std::pow(eps, 0.25);
}

/* θ_k = σ_k/√s for the variances var[0..K-1]. */
void thetas(long K, const double *var, double s, double *theta) {
  for (long k = 0; k < K; ++k) theta[k] = std::sqrt(var[k]) / std::sqrt(s);
}

void check_inputs(long K, const double *var, double s2) {
  // Written as a negated >= so that a NaN fails as well as a negative value.
  for (long k = 0; k < K; ++k)
    if (!(var[k] >= 0)) vvc::fail("variance components must not be negative");
  if (!(s2 >= 0)) vvc::fail("the residual variance must not be negative");
}

/* The arguments the predictions and the differences share: q random effects
 * in K terms whose sizes cover them exactly, one variance per term. */
void check_common(const s_arg_check &check, const char *routine, f_int *n, f_int *q, f_int *K, f_int *sizes,
                  double *yty, double *zty, double *ztz, double *var, double *sigma2, double *w, double *work,
                  double *r, f_int *info) {
  check.size(n, "n");
  // The counts are held as double so that a product such as q · q cannot overflow an integer.
  const double qd = check.size(q, "q"), kd = check.size(K, "K");
  check(sizes, kd, "sizes");
  vvc::check_terms(routine, *q, sizes, *K);
  check(yty, 1, "yty");
  check(zty, qd, "zty");
  check(ztz, qd * qd, "ztz");
  check(var, kd, "var");
  check(sigma2, 1, "sigma2");
  check(w, qd, "w");
  check(work, qd, "work");
  check(r, qd * qd, "r");
  check(info, 1, "info");
}

/* One point s of the differences: factor, w (and W, h, e) and the
 * quadratic form y'V*^-1 y (with β: of y − Xβ), log det R. */
struct Point {
  double quad, logdet;
};

}  // namespace

/* Predictions, objective and gradient norm at given variances; the
 * variance arguments come back as θ_k and σ. */
void getb_(f_int *n, f_int *q, f_int *K, f_int *, f_int *sizes, double *yty, double *zty, double *ztz,
           double *var, double *sigma2, double *w, double *work, double *r, double *f, double *rcond,
           double *gnorm, f_int *info) {
  {
    const s_arg_check check("getb_");
    check_common(check, "getb_", n, q, K, sizes, yty, zty, ztz, var, sigma2, w, work, r, info);
    check(f, 1, "f");
    check(rcond, 1, "rcond");
    check(gnorm, 1, "gnorm");
  }
  const long qq = *q, KK = *K;
  *rcond = 1;
  *f = 0;
  *gnorm = -1;
  *info = 0;
  // An unusable variance is not an error here: the routine returns with info 0 and gnorm −1, which
  // a caller can tell apart because a computed norm is never negative. The negated tests also
  // catch NaN.
  for (long k = 0; k < KK; ++k)
    if (!(var[k] >= 0)) return;  // inputs left as given
  if (!(*sigma2 > 0)) return;
  std::vector<double> orig(var, var + KK);
  const double orig_s2 = *sigma2;
  const double sigma = std::sqrt(*sigma2), s2 = *sigma2;
  // From here on var holds θ_k and sigma2 holds σ: variances 16 and 4 give θ = 4/2 = 2 and σ = 2.
  for (long k = 0; k < KK; ++k) var[k] = std::sqrt(var[k]) / sigma;
  *sigma2 = sigma;
  auto restore = [&] {  // a failure hands the variances back as they came
    std::copy(orig.begin(), orig.end(), var);
    *sigma2 = orig_s2;
  };
  double rc = 1;
  getsmw_(q, q, sizes, ztz, var, w, r, &rc, info);
  if (*info != 0) return restore();
  *rcond = std::min(rc, 1.0);
  std::vector<long> term(qq > 0 ? qq : 1);
  vvc::term_map(qq, sizes, term.data());
  for (long i = 0; i < qq; ++i) w[i] = var[term[i]] * zty[i];
  if ((*info = vvc::solve_rt(qq, r, w)) != 0) return restore();
  // y'V*^-1 y is y'y less the squared length of the solved w, so no n × n matrix is formed; rho is
  // that form over σ².
  const double rho = (*yty - dot(qq, w, w)) / s2;
  *f = rho / 2 + detlog_(q, r) + double(*n) * std::log(sigma);
  // Derivative of f in σ with the θ_k held fixed: n = 10, rho = 8 and σ = 2 give (10 − 8)/2 = 1.
  double S = (double(*n) - rho) / sigma;
  S *= S;
  std::vector<double> pred(zty, zty + qq);
  long j = 0;
  for (long k = 0; k < KK; ++k) {
    double t1 = 0, t2 = 0;
    for (long c = 0; c < sizes[k]; ++c, ++j) {
      // After the solve, work is to column j of Z what w is to y. So t1 gathers z_j'V*^-1 z_j for
      // the trace, and e is z_j'V*^-1 y.
      for (long i = 0; i < qq; ++i) work[i] = var[term[i]] * ztz[i + qq * j];
      if ((*info = vvc::solve_rt(qq, r, work)) != 0) return restore();
      t1 += ztz[j + qq * j] - dot(qq, work, work);
      const double e = zty[j] - dot(qq, w, work);
      t2 += e * e;
      // The prediction is θ_k² e, so a term with zero variance is predicted as zero.
      pred[j] = var[k] * var[k] * e;
    }
    // Derivative of f in θ_k: the log determinant contributes t1 and the quadratic form −t2/σ²,
    // both times θ_k.
    const double gk = (t1 - t2 / s2) * var[k];
    S += gk * gk;
  }
  // zty is overwritten only after the last solve has succeeded, so restore need not put it back.
  std::copy(pred.begin(), pred.end(), zty);
  *gnorm = std::sqrt(S);
}

/* Second derivative in σ² and mixed derivatives in (σ², σ_k²) by forward
 * differences, random effects only. */
void fdz_(f_int *n, f_int *q, f_int *K, f_int *, f_int *sizes, double *yty, double *zty, double *ztz, double *w,
          double *work, double *var, double *sigma2, double *b, double *r, double *theta, double *d2, double *g,
          double *f0, double *eps, f_int *info) {
  {
    const s_arg_check check("fdz_");
    check_common(check, "fdz_", n, q, K, sizes, yty, zty, ztz, var, sigma2, w, work, r, info);
    const double kd = double(*K);
    check(b, kd, "b");
    check(theta, kd, "theta");
    check(d2, 1, "d2");
    check(g, kd, "g");
    check(f0, 1, "f0");
    check(eps, 1, "eps");
  }
  const long qq = *q, KK = *K;
  const double s2 = *sigma2, nn = double(*n);
  check_inputs(KK, var, s2);
  *info = 0;
  const double delta = fd_step(s2, *eps);
  std::vector<long> term(qq > 0 ? qq : 1);
  vvc::term_map(qq, sizes, term.data());
  double rc;
  // Evaluates the two parts of f at residual variance s with var held fixed, so θ is rescaled for
  // each s. It leaves theta, r and w at that s for gradz_ to use.
  auto point = [&](double s, Point &pt) -> bool {
    thetas(KK, var, s, theta);
    getsmw_(q, q, sizes, ztz, theta, w, r, &rc, info);
    if (*info != 0) return false;
    for (long i = 0; i < qq; ++i) w[i] = theta[term[i]] * zty[i];
    if ((*info = vvc::solve_rt(qq, r, w)) != 0) return false;
    pt.quad = *yty - dot(qq, w, w);
    pt.logdet = detlog_(q, r);
    return true;
  };
  Point p1{}, p2{};
  const double s1 = s2 + delta;
  if (!point(s1, p1)) return;
  double s1v = s1;
  // Has to run before the second point, which overwrites theta, r and w with their values at σ² +
  // 2δ.
  gradz_(q, K, sizes, zty, ztz, theta, &s1v, r, w, work, g, info);
  if (*info != 0) return;
  // Forward difference of g/(2s), with b giving its value at σ²: σ² = 1, δ = 0.5, g = 3 and b = 1
  // give (3/1.5 − 1)/1 = 1.
  for (long k = 0; k < KK; ++k) g[k] = (g[k] / s1 - b[k] / s2) / (2 * delta);
  const double sb = s2 + 2 * delta;
  if (!point(sb, p2)) return;
  // f0 must be this same objective at σ², without added constants: a constant found in f0 alone
  // would not cancel in f2 − 2f1 + f0 and would be divided by δ².
  const double f1 = p1.quad / (2 * s1) + p1.logdet + nn * std::log(std::sqrt(s1));
  const double f2 = p2.quad / sb / 2 + p2.logdet + nn * std::log(std::sqrt(sb));
  *d2 = (f2 - 2 * f1 + *f0) / (delta * delta);
}

/* As fdz_ with fixed effects β, adding the differences of ∂f/∂β. */
void fdxz_(f_int *n, f_int *p, f_int *q, f_int *K, f_int *npar, f_int *sizes, double *xtx, double *xty,
           double *xtz, double *yty, double *zty, double *ztz, double *W, double *w, double *work, double *h,
           double *e, double *var, double *sigma2, double *beta, double *b, double *r, double *theta, double *d2,
           double *g, double *gbeta, double *f0,            double *eps, f_int *info) {
  {
    const s_arg_check check("fdxz_");
    check_common(check, "fdxz_", n, q, K, sizes, yty, zty, ztz, var, sigma2, w, work, r, info);
    const double pd = check.size(p, "p"), qd = double(*q), kd = double(*K), np = check.size(npar, "npar");
    check(xtx, pd * pd, "xtx");
    check(xty, pd, "xty");
    check(xtz, pd * qd, "xtz");
    check(W, qd * pd, "W");
    check(h, pd, "h");
    check(e, pd, "e");
    check(beta, pd, "beta");
    // b is read in two places, the K variance entries at the front and the p entries for β from
    // position npar on: npar = 3, p = 2 and K = 2 need 5 values.
    check(b, pd > 0 ? std::max(kd, np + pd) : kd, "b");
    check(theta, kd, "theta");
    check(d2, 1, "d2");
    check(g, kd, "g");
    check(gbeta, pd, "gbeta");
    check(f0, 1, "f0");
    check(eps, 1, "eps");
  }
  const long pp = *p, qq = *q, KK = *K, np = *npar;
  const double s2 = *sigma2, nn = double(*n);
  check_inputs(KK, var, s2);
  if (pp < 0) vvc::fail("the number of fixed effects must not be negative");
  *info = 0;
  const double delta = fd_step(s2, *eps);
  double rc;
  auto point = [&](double s, Point &pt) -> bool {
    thetas(KK, var, s, theta);
    getsmw_(q, q, sizes, ztz, theta, w, r, &rc, info);
    if (*info != 0) return false;
    upxz_(p, q, K, sizes, p, p, xtz, zty, theta, r, W, w, info);
    if (*info != 0) return false;
    for (long i = 0; i < pp; ++i) {
      double hi = 0;
      // h becomes X'V*^-1 Xβ and e becomes X'V*^-1 y, both by subtracting products of the solved
      // columns W and w.
      for (long j = 0; j < pp; ++j) hi += (xtx[i + pp * j] - dot(qq, W + qq * i, W + qq * j)) * beta[j];
      h[i] = hi;
      e[i] = xty[i] - dot(qq, W + qq * i, w);
    }
    // Expands the form of y − Xβ, so β enters through e and h alone.
    pt.quad = *yty - dot(qq, w, w) - 2 * dot(pp, beta, e) + dot(pp, beta, h);
    pt.logdet = detlog_(q, r);
    return true;
  };
  Point p1{}, p2{};
  const double s1 = s2 + delta;
  if (!point(s1, p1)) return;
  // ∂f/∂β is (h − e)/s. The b entries for β are used as they stand, already divided by σ², unlike
  // the variance entries below. Taken now because the second point overwrites h and e.
  for (long k = 0; k < pp; ++k) gbeta[k] = ((h[k] - e[k]) / s1 - b[np + k]) / delta;
  double s1v = s1;
  gmlxz_(p, q, K, sizes, xtz, zty, ztz, theta, &s1v, beta, r, W, w, work, g, info);
  if (*info != 0) return;
  for (long k = 0; k < KK; ++k) g[k] = (g[k] / s1 - b[k] / s2) / (2 * delta);
  const double sb = s2 + 2 * delta;
  if (!point(sb, p2)) return;
  const double f1 = p1.quad / (2 * s1) + p1.logdet + nn * std::log(std::sqrt(s1));
  const double f2 = p2.quad / sb / 2 + p2.logdet + nn * std::log(std::sqrt(sb));
  *d2 = (f2 - 2 * f1 + *f0) / (delta * delta);
}
