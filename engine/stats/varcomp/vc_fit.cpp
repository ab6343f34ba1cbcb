/*
 * vc_fit.cpp — maximum-likelihood fitting of variance components with the
 * PORT reverse-communication minimisers.
 *
 * The minimiser sees x = (θ_1..θ_K, σ[, β]) with θ_k = σ_k/σ, unconstrained
 * because θ and σ enter f only through their squares.  Each evaluation
 * forms and factors G once; a gradient (or Hessian) request at the point
 * whose function value was just computed reuses that factor.  Derivatives
 * come from vc_deriv.cpp in (γ, σ², β) and are converted here by the chain
 * rule.  On every return the variance positions of x hold variances again.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/port/port.h"
#include "stats/varcomp/varcomp.h"

namespace {

// Position in a lower triangle packed by rows, with r and s counted from 1 and s ≤ r: (1,1),
// (2,1), (2,2), (3,1) map to 0, 1, 2, 3.
inline long pk(long r, long s) { return r * (r - 1) / 2 + s - 1; }

double dot(long n, const double *a, const double *b) {
  double s = 0;
  for (long i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

/* Everything one fit needs; p = 0 and null fixed-effect arrays for zonly_. */
struct Fit {
  f_int *mode;
  // npar is K + 1, the terms followed by σ, and N is npar + p.
  long n, p, q, K, npar, N;
  f_int *sizes;
  // yty supplies y'y throughout the fit and is overwritten with the last ρ when the loop has
  // ended.
  double *yty, *zty, *ztz, *xtx, *xty, *xtz;
  // x changes meaning: variances on entry and return, (θ, σ) in between. xsave holds the last
  // point evaluated, and in modes 1 and 2 the unconverted gradient once the loop has ended.
  double *x, *xsave, *d, *g, *h;
  f_int *liv, *iv, *lv;
  // graw and hraw do double duty. While a derivative routine runs they are its work space (in mode
  // 2 the q × q matrices A and B), and afterwards they keep the gradient and Hessian in (γ, σ²,
  // β). cx is X'V*^-1 y, S is X'V*^-1 X and dx is Sβ.
  double *v, *W, *w, *graw, *D, *hraw, *c, *r, *S, *cx, *dx;
  double tol, xtol;
  double *f, *rcond, *v1;
  f_int *niter, *nfact, *nfeval, *ngeval, *code, *info;
  bool fixed;  // mlxz_: W and w are caller arrays, β follows σ in x
};

/* Variance units from the minimiser's form: σ_k² = (θ_k σ)², σ². */
void to_variances(const Fit &F) {
  // σ has to be read and multiplied in before anything is squared. With θ = 2 and σ = 3 the term
  // becomes 6, then 36, and σ itself becomes 9. Signs vanish in the squaring, and β, stored after
  // σ, is left alone.
  const double s = F.x[F.npar - 1];
  for (long k = 0; k < F.K; ++k) F.x[k] *= s;
  for (long k = 0; k < F.npar; ++k) F.x[k] *= F.x[k];
}

/* Factor G at the current x, then w (and W, c, d, S) and ρ; LINPACK info. */
f_int factor(Fit &F, double s2, double &rho) {
  f_int info = 0;
  double rc = 1;
  f_int q = F.q;
  // Counts attempts, so a factorisation that fails is included.
  ++*F.nfact;
  // x can be passed as theta because its first K elements are the θ_k. w is only scratch for the
  // condition estimate here and gets its real contents below.
  getsmw_(&q, &q, F.sizes, F.ztz, F.x, F.w, F.r, &rc, &info);
  if (info != 0) return info;
  *F.rcond = std::min(*F.rcond, rc);
  const double *beta = F.x + F.npar;
  if (!F.fixed) {
    std::vector<long> term(F.q > 0 ? F.q : 1);
    vvc::term_map(F.q, F.sizes, term.data());
    for (long i = 0; i < F.q; ++i) F.w[i] = F.x[term[i]] * F.zty[i];
    if ((info = vvc::solve_rt(F.q, F.r, F.w)) != 0) return info;
    // y'V*^-1 y is y'y - w'w, so no matrix of order n is needed.
    rho = (*F.yty - dot(F.q, F.w, F.w)) / s2;
    return 0;
  }
  f_int p = F.p, K = F.K;
  // The two extra p arguments fill parameters that upxz_ does not use.
  upxz_(&p, &q, &K, F.sizes, &p, &p, F.xtz, F.zty, F.x, F.r, F.W, F.w, &info);
  if (info != 0) return info;
  const long pp = F.p, qq = F.q;
  for (long i = 0; i < pp; ++i) {
    // Subtracting the products of W and w turns the plain X'y and X'X into their V*^-1-weighted
    // forms.
    F.cx[i] = F.xty[i] - dot(qq, F.W + qq * i, F.w);
    for (long j = 0; j < pp; ++j) F.S[i + pp * j] = F.xtx[i + pp * j] - dot(qq, F.W + qq * i, F.W + qq * j);
  }
  for (long i = 0; i < pp; ++i) {
    double s = 0;
    for (long j = 0; j < pp; ++j) s += F.S[i + pp * j] * beta[j];
    F.dx[i] = s;
  }
  // The weighted residual sum of squares (y - Xβ)'V*^-1(y - Xβ) multiplied out, with dx standing
  // for Sβ, then divided by σ².
  rho = (*F.yty - dot(qq, F.w, F.w) - 2 * dot(pp, beta, F.cx) + dot(pp, beta, F.dx)) / s2;
  return 0;
}

void run(Fit &F) {
  *F.niter = *F.nfact = *F.nfeval = *F.ngeval = 0;
  *F.code = -1;
  *F.info = -1;
  *F.f = 0;
  *F.rcond = 1;
  *F.v1 = -1;
  // The mode is clamped in the caller's variable as well: -3 becomes 0 and 5 becomes 2. Mode 0
  // uses function values only, 1 adds the gradient, 2 the Hessian.
  if (*F.mode <= 0) *F.mode = 0;
  if (*F.mode >= 2) *F.mode = 2;
  const long mode = *F.mode, npar = F.npar, N = F.N, K = F.K;
  if (npar != K + 1) vvc::fail("the number of variance parameters must be the number of terms plus 1");
  if (*F.liv < 1 || *F.lv < 1) vvc::fail("the minimiser's work arrays are empty");

  // Square roots of the variances; a negative (or NaN) one, or σ too small,
  // ends the call with the inputs as they came.
  std::vector<double> orig(F.x, F.x + N);
  for (long k = 0; k < npar; ++k) {
    // Written as a negated comparison so that NaN fails it too. Earlier elements may already be
    // square roots by now, which is why the saved copy is put back; code and info stay at -1.
    if (!(F.x[k] >= 0)) {
      std::copy(orig.begin(), orig.end(), F.x);
      return;
    }
    F.x[k] = std::sqrt(F.x[k]);
  }
  // tol is a bound on the variance σ², so its root is what σ is compared with.
  const double root_tol = std::sqrt(F.tol);
  double sigma = F.x[npar - 1];
  // The separate test for zero matters when tol is 0, because the θ_k are formed by dividing by σ.
  if (sigma < root_tol || sigma == 0) {
    std::copy(orig.begin(), orig.end(), F.x);
    return;
  }
  for (long k = 0; k < K; ++k) F.x[k] /= sigma;

  // Stays NaN until a point has been evaluated.
  double rho = std::nan("");
  if (F.fixed) {  // c, d and ρ from the caller's W and w at the starting point
    const long pp = F.p, qq = F.q;
    const double *beta = F.x + npar;
    for (long i = 0; i < pp; ++i) {
      F.cx[i] = F.xty[i] - dot(qq, F.W + qq * i, F.w);
      double s = 0;
      for (long j = 0; j < pp; ++j) {
        F.S[i + pp * j] = F.xtx[i + pp * j] - dot(qq, F.W + qq * i, F.W + qq * j);
        s += F.S[i + pp * j] * beta[j];
      }
      F.dx[i] = s;
    }
    rho = (*F.yty - dot(qq, F.w, F.w) - 2 * dot(pp, beta, F.cx) + dot(pp, beta, F.dx)) / (sigma * sigma);
  }

  // divset_ fills iv and v with the defaults for general minimisation (kind 2) and sets iv[0] to
  // 12 on success. The settings changed below must come after it or they would be overwritten.
  F.iv[0] = 0;
  const f_int alg = 2;
  divset_(&alg, F.iv, F.liv, F.lv, F.v);
  if (F.iv[0] != 12) {  // work arrays too short: report the minimiser's code
    *F.code = F.iv[0] - 2;
    to_variances(F);
    return;
  }
  // Raises the iteration limit for large problems and never lowers it: N = 20 asks for at least
  // 200.
  F.iv[17] = std::max<f_int>(F.iv[17], 10 * N);
  // This element of v is PORT's convergence tolerance on x.
  F.v[32] = F.xtol;
  for (long i = 0; i < N; ++i) F.d[i] = 1;

  bool remembered = false;
  F.xsave[0] = -1;
  // Marks the starting point as already evaluated, so the first request skips factor and uses the
  // r, W and w passed in. They must therefore belong to the starting x. Mode 0 does not take this
  // shortcut.
  if (F.fixed && mode >= 1) {
    std::copy(F.x, F.x + N, F.xsave);
    remembered = true;
  }

  const f_int nn = N, lh = N * (N + 1) / 2;
  double fx = 0, hess_s2 = 1;
  bool normal = true;
  for (;;) {
    if (mode == 0)
      drmnf_(F.d, &fx, F.iv, F.liv, F.lv, &nn, F.v, F.x);
    else if (mode == 1)
      drmng_(F.d, &fx, F.g, F.iv, F.liv, F.lv, &nn, F.v, F.x);
    else
      drmnh_(F.d, &fx, F.g, F.h, F.iv, &lh, F.liv, F.lv, &nn, F.v, F.x);
    // 1 asks for the function value at x and 2 for the derivatives; a larger value means the
    // minimiser has stopped.
    if (F.iv[0] > 2) break;

    sigma = F.x[npar - 1];
    // σ is unconstrained and may turn negative, hence the absolute value. Ending here leaves code
    // at -1 and the iteration and evaluation counts at 0, but the closing conversions still run.
    if (std::fabs(sigma) < root_tol || sigma == 0) {
      *F.info = 1;
      normal = false;
      break;
    }
    const double s2 = sigma * sigma;
    // Exact equality is the right test: the stored factor, ρ, w, S, cx and dx are valid for this
    // very x and no other. If the minimiser asks for derivatives at an earlier point, the factor
    // is formed again.
    const bool same = mode >= 1 && remembered && std::equal(F.x, F.x + N, F.xsave);
    if (!same) {
      std::copy(F.x, F.x + N, F.xsave);
      remembered = true;
      f_int info = factor(F, s2, rho);
      if (info != 0) {
        *F.info = info;
        // Returns early with code still -1 and the factorisation's info; yty keeps y'y on this
        // path.
        to_variances(F);
        return;
      }
    }
    *F.info = 0;
    const double nd = double(F.n);
    if (F.iv[0] == 1 || mode == 0) {  // the finite-difference driver asks only for values
      f_int q = F.q;
      // -log-likelihood without its constant term. detlog_ gives half of log det G, which is the
      // weight f needs.
      fx = rho / 2 + detlog_(&q, F.r) + nd * std::log(std::fabs(sigma));
      continue;
    }
    f_int q = F.q, Kf = K, np = npar, p = F.p, info = 0;
    const double *beta = F.x + npar;
    if (mode == 1) {
      if (F.fixed)
        gmlxz_(&p, &q, &Kf, F.sizes, F.xtz, F.zty, F.ztz, F.x, const_cast<double *>(&s2),
               const_cast<double *>(beta), F.r, F.W, F.w, F.graw, F.g, &info);
      else
        gradz_(&q, &Kf, F.sizes, F.zty, F.ztz, F.x, const_cast<double *>(&s2), F.r, F.w, F.graw, F.g, &info);
      if (info != 0) {
        *F.info = info;
        to_variances(F);
        return;
      }
      // Only now may graw take the gradient, since gmlxz_ and gradz_ used it as scratch.
      for (long k = 0; k < K; ++k) F.graw[k] = F.g[k];
      // Like the γ elements, this is twice the derivative, here with respect to σ². The β elements
      // on the next line are plain derivatives.
      F.graw[npar - 1] = (nd - rho) / s2;
      for (long k = 0; k < F.p; ++k) F.graw[npar + k] = (F.dx[k] - F.cx[k]) / s2;
      // As γ = θ², the derivative in θ is 2θ·∂f/∂γ; g already carries the factor 2, so multiplying
      // by θ is enough. The same reasoning gives (n - ρ)/σ for σ.
      for (long k = 0; k < K; ++k) F.g[k] *= F.x[k];
      F.g[npar - 1] = (nd - rho) / sigma;
      for (long k = 0; k < F.p; ++k) F.g[npar + k] = F.graw[npar + k];
      continue;
    }
    // Mode 2: gradient and Hessian in (γ, σ², β), saved raw, then converted.
    if (F.fixed)
      hmlxz_(&p, &q, &Kf, &np, F.sizes, F.xtz, F.zty, F.ztz, F.x, nullptr, const_cast<double *>(&s2),
             const_cast<double *>(beta), F.r, F.W, F.w, F.graw, F.D, F.hraw, F.c, F.g, F.h, &info);
    else
      hessz_(&q, &Kf, &np, F.sizes, F.zty, F.ztz, F.x, nullptr, const_cast<double *>(&s2), F.r, F.w, F.graw,
             F.hraw, F.c, F.g, F.h, &info);
    if (info != 0) {
      *F.info = info;
      to_variances(F);
      return;
    }
    // Kept for the rescaling after the loop, when x may have moved on from the point of this
    // Hessian.
    hess_s2 = s2;
    F.g[npar - 1] = (nd - rho) / s2;
    // The plain second derivative in σ², without the doubling used in the gradient.
    F.h[pk(npar, npar)] = (rho - nd / 2) / (s2 * s2);
    for (long k = 0; k < F.p; ++k) {
      F.g[npar + k] = (F.dx[k] - F.cx[k]) / s2;
      F.h[pk(npar + k + 1, npar)] = -F.g[npar + k] / s2;
      for (long l = 0; l <= k; ++l) F.h[pk(npar + k + 1, npar + l + 1)] = F.S[k + F.p * l] / s2;
    }
    // These copies must precede the conversion below, which overwrites g and h. They also replace
    // the matrices A and B, no longer needed at this point.
    std::copy(F.g, F.g + N, F.graw);
    std::copy(F.h, F.h + lh, F.hraw);
    for (long r = 1; r <= npar; ++r)
      for (long s = 1; s <= r; ++s) {
        double &e = F.h[pk(r, s)];
        // For v = x², the second derivative in x is 4·x_r·x_s times that in v, plus 2∂f/∂v on the
        // diagonal, which is what g holds. With x = 3, an entry of 2 and g = 5 the result is 4·9·2
        // + 5 = 77.
        e *= 4 * F.x[r - 1] * F.x[s - 1];
        if (r == s) e += F.g[r - 1];
      }
    // β is not transformed, so its mixed entries gain a single factor 2x_s and the β-β block stays
    // as it is.
    for (long k = 1; k <= F.p; ++k)
      for (long s = 1; s <= npar; ++s) F.h[pk(npar + k, s)] *= 2 * F.x[s - 1];
    // Has to come last, because the diagonal terms above need g unconverted; in the same example g
    // becomes 15.
    for (long r = 0; r < npar; ++r) F.g[r] *= F.x[r];
  }

  // The reported code is the minimiser's stop value less 2, so PORT's 4, relative function
  // convergence, is reported as 2.
  if (normal) {
    *F.code = F.iv[0] - 2;
    *F.niter = F.iv[30];
    *F.nfeval = F.iv[5];
    *F.ngeval = F.iv[29];
    *F.v1 = F.v[0];
    *F.f = F.v[9];
  }
  // Hands the caller the gradient in (γ, σ², β) rather than in the minimiser's variables.
  if (mode >= 1) std::copy(F.graw, F.graw + N, F.xsave);
  if (mode == 2) {
    const double s4 = hess_s2 * hess_s2;
    // The first K(K+1)/2 packed entries are the γ block; dividing by σ⁴ moves it from variance
    // ratios to σ_k² units, as coz_ does.
    for (long e = 0; e < K * (K + 1) / 2; ++e) F.hraw[e] /= s4;
    for (long k = 1; k <= F.p; ++k)
      for (long t = 1; t <= K; ++t) F.hraw[pk(npar + k, t)] /= hess_s2;
    std::copy(F.hraw, F.hraw + lh, F.h);
    std::vector<long> term(F.q > 0 ? F.q : 1);
    vvc::term_map(F.q, F.sizes, term.data());
    // Scales c by θ² to give the predicted random effects. x must still hold θ here, so this comes
    // before to_variances.
    for (long j = 0; j < F.q; ++j) F.c[j] *= F.x[term[j]] * F.x[term[j]];
  }
  to_variances(F);
  *F.yty = rho;
  // Elements 43 and 44 of iv hold the lengths PORT found it needed, and they are only there to
  // read if iv has at least 45 elements.
  if (*F.liv >= 45) {
    *F.liv = F.iv[43];
    *F.lv = F.iv[44];
  }
}

/* The vectors and sizes a .C caller gave zonly_ (p = 0, no fixed-effect
 * arrays) or mlxz_, each as long as the fit reads or writes. */
void check_fit(const char *routine, f_int *mode, f_int *n, f_int *p, f_int *q, f_int *K, f_int *npar,
               f_int *sizes, double *xtx, double *xty, double *xtz, double *yty, double *zty, double *ztz,
               double *x, double *xsave, double *d, double *g, double *h, f_int *liv, f_int *iv, f_int *lv,
               double *v, double *W, double *w, double *graw, double *D, double *hraw, double *c, double *r,
               double *S, double *cx, double *dx, double *tol, double *xtol, double *f, double *rcond,
               double *v1, f_int *niter, f_int *nfact, f_int *nfeval, f_int *ngeval, f_int *code, f_int *info) {
  const s_arg_check check(routine);
  check(mode, 1, "mode");
  check.size(n, "n");
  const double pd = p ? check.size(p, "p") : 0, qd = check.size(q, "q");
  const double kd = check.size(K, "K"), np = check.size(npar, "npar");
  // N counts every parameter and lh is the packed length of their Hessian.
  const double N = np + pd, lh = N * (N + 1) / 2, qq = qd * qd;
  check(sizes, kd, "sizes");
  vvc::check_terms(routine, *q, sizes, *K);
  // Null pointers mark the arrays that zonly_ does not have, and their checks are skipped.
  if (xtx) {
    check(xtx, pd * pd, "xtx");
    check(xty, pd, "xty");
    check(xtz, pd * qd, "xtz");
  }
  check(yty, 1, "yty");
  check(zty, qd, "zty");
  check(ztz, qq, "ztz");
  check(x, N, "x");
  check(xsave, N, "xsave");
  check(d, N, "d");
  check(g, N, "g");
  check(h, lh, "h");
  check(iv, check.size(liv, "liv"), "iv");
  check(v, check.size(lv, "lv"), "v");
  if (W) check(W, qd * pd, "W");
  check(w, qd, "w");
  // Sized for the larger of its two uses: with q = 3 and N = 5 graw needs 9 elements, while hraw
  // needs 15 because the packed Hessian outgrows the 3 × 3 matrix.
  check(graw, qq > N ? qq : N, "graw");
  if (D) check(D, pd * qd, "D");
  check(hraw, qq > lh ? qq : lh, "hraw");
  check(c, qd, "c");
  check(r, qq, "r");
  if (S) {
    check(S, pd * pd, "S");
    check(cx, pd, "cx");
    check(dx, pd, "dx");
  }
  check(tol, 1, "tol");
  check(xtol, 1, "xtol");
  check(f, 1, "f");
  check(rcond, 1, "rcond");
  check(v1, 1, "v1");
  check(niter, 1, "niter");
  check(nfact, 1, "nfact");
  check(nfeval, 1, "nfeval");
  check(ngeval, 1, "ngeval");
  check(code, 1, "code");
  check(info, 1, "info");
}

}  // namespace

/* Variance components by maximum likelihood, random effects only. */
void zonly_(f_int *mode, f_int *n, f_int *q, f_int *K, f_int *npar, f_int *sizes, double *yty, double *zty,
            double *ztz, double *x, double *xsave, double *d, double *g, double *h, f_int *liv, f_int *iv,
            f_int *lv, double *v, double *w, double *graw, double *hraw, double *c, double *r, double *tol,
            double *xtol, double *f, double *rcond, double *v1, f_int *niter, f_int *nfact, f_int *nfeval,
            f_int *ngeval, f_int *code, f_int *info) {
  // Runs before the Fit is built, since that already dereferences the sizes and tolerances.
  check_fit("zonly_", mode, n, nullptr, q, K, npar, sizes, nullptr, nullptr, nullptr, yty, zty, ztz, x, xsave,
            d, g, h, liv, iv, lv, v, nullptr, w, graw, nullptr, hraw, c, r, nullptr, nullptr, nullptr, tol, xtol,
            f, rcond, v1, niter, nfact, nfeval, ngeval, code, info);
  // The initialisers are matched by position, so their order must follow the member declarations.
  // Here p is 0, N equals npar and the fixed-effect arrays are null.
  Fit F{mode, *n, 0, *q, *K, *npar, *npar, sizes, yty, zty, ztz, nullptr, nullptr, nullptr, x, xsave, d, g, h,
        liv, iv, lv, v, nullptr, w, graw, nullptr, hraw, c, r, nullptr, nullptr, nullptr, *tol, *xtol, f, rcond,
        v1, niter, nfact, nfeval, ngeval, code, info, false};
  run(F);
}

/* Variance components and fixed effects by maximum likelihood. */
void mlxz_(f_int *mode, f_int *n, f_int *p, f_int *q, f_int *K, f_int *npar, f_int *sizes, double *xtx,
           double *xty, double *xtz, double *yty, double *zty, double *ztz, double *x, double *xsave, double *d,
           double *g, double *h, f_int *liv, f_int *iv, f_int *lv, double *v, double *W, double *w, double *graw,
           double *D, double *hraw, double *c, double *r, double *S, double *cx, double *dx, double *tol,
           double *xtol, double *f, double *rcond, double *v1, f_int *niter, f_int *nfact, f_int *nfeval,
           f_int *ngeval, f_int *code, f_int *info) {
  check_fit("mlxz_", mode, n, p, q, K, npar, sizes, xtx, xty, xtz, yty, zty, ztz, x, xsave, d, g, h, liv, iv,
            lv, v, W, w, graw, D, hraw, c, r, S, cx, dx, tol, xtol, f, rcond, v1, niter, nfact, nfeval, ngeval,
            code, info);
  if (*p < 0) vvc::fail("the number of fixed effects must not be negative");
  // N counts the p coefficients as well, and the final true makes factor and run use W, S, cx and
  // dx.
  Fit F{mode, *n, *p, *q, *K, *npar, *npar + *p, sizes, yty, zty, ztz, xtx, xty, xtz, x, xsave, d, g, h,
        liv, iv, lv, v, W, w, graw, D, hraw, c, r, S, cx, dx, *tol, *xtol, f, rcond,
        v1, niter, nfact, nfeval, ngeval, code, info, true};
  run(F);
}
