/*
 * lmrobmm.cpp — the S-estimate of MM regression by genetic resampling and
 * the final M-step by iteratively reweighted least squares.
 *
 * A candidate subsample is fitted by Householder least squares on its own
 * rows and scored by the M-scale of the residuals of every observation; a
 * rank-deficient candidate scores 1e36.  The population is filled with
 * random candidates, improved by random immigrants that replace the worst
 * member, and by children that replace the worse of their parents.  The
 * M-step solves, at each iteration, a weighted least-squares problem for
 * the increment of the coefficients, giving the minimum-length increment
 * when the weighted design is rank deficient.
 */
#include "core/interface/arg_check.h"
#include "stats/robust/lmrobmm.h"

#include <cmath>

#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "stats/distributions/random.h"
#include "stats/robust/genaux.h"
#include "stats/robust/mm_householder.h"
#include "stats/robust/mm_weights.h"

namespace {

// Also the starting value of the final scan for the best member, whose strict comparison therefore
// leaves singular members out.
constexpr double kSingular = 1e36;

// Applies an already built Householder transformation (mode 2) to the single vector c. The step
// iue between elements of u is 1 for a vector stored down a column and the leading dimension for
// one stored along a row.
void h12_apply(f_int lp, f_int l1, f_int m, double *u, f_int iue, double *up, double *c) {
  f_int mode = 2, one = 1;
  s_h12mm_(&mode, &lp, &l1, &m, u, &iue, up, c, &one, &one, &one, nullptr);
}

}  // namespace

// The position is 1-based and ties keep the first maximum. v[0] is read unconditionally, so n must
// be at least 1.
void s_gmaxmm_(double *value, f_int *pos, f_int *n, double *v) {
  *value = v[0];
  *pos = 1;
  for (f_int i = 1; i < *n; ++i)
    if (v[i] > *value) {
      *value = v[i];
      *pos = i + 1;
    }
}

// Here mdx is the distance between columns of x, so callers pass whichever leading dimension their
// matrix really has.
void s_resdmm_(double *x, double *y, double *theta, f_int *n, f_int *np, f_int *mdx, double *rs) {
  for (f_int i = 0; i < *n; ++i) {
    double s = 0;
    for (f_int j = 0; j < *np; ++j) s += x[i + j * *mdx] * theta[j];
    rs[i] = y[i] - s;
  }
}

// Score one candidate subsample by the M-scale of all residuals under its fit.
void s_gen2mm_(double *x, double *y, f_int *it, f_int *ns, f_int *n, f_int *np, f_int *mdx,
               double *xx, double *yy, double *thw, double *rs, double *smin, double *sf,
               double *sg, double *sh, f_int *ip, double *sc, f_int *intch, double *tol,
               double *tau, f_int *maxis, f_int *kind, f_int *ipsi, double *xk, double *beta,
               double *bet0) {
  const f_int N = *n, P = *np, LD = *mdx;
  for (f_int i = 0; i < *ns; ++i) {
    // The two matrices have different strides: x is stored with n rows, the working copy xx with
    // mdx. Subsample entries are 1-based row numbers.
    for (f_int j = 0; j < P; ++j) xx[i + j * LD] = x[(it[i] - 1) + j * N];
    yy[i] = y[it[i] - 1];
  }
  f_int kr = 0;
  s_rmtrmm_(xx, ns, np, mdx, intch, tau, &kr, sf, sg, sh, ip);
  if (kr != P) {
    *smin = kSingular;
    // Returning here leaves thw, rs and sc as the previous candidate left them, so only the score
    // means anything for a singular candidate.
    return;
  }
  s_riclmm_(xx, yy, ns, np, mdx, thw, sh, ip);
  // m becomes the smallest nonzero absolute residual; 1e7 survives only when no residual differs
  // from zero.
  double m = 1e7;
  bool any = false;
  for (f_int i = 0; i < N; ++i) {
    double s = 0;
    for (f_int j = 0; j < P; ++j) s += thw[j] * x[i + j * N];
    rs[i] = y[i] - s;
    sc[i] = std::fabs(rs[i]);
    if (sc[i] != 0 && (!any || sc[i] < m)) {
      m = sc[i];
      any = true;
    }
  }
  // With 10 or 11 observations k is 6, so the starting scale is built on a middle absolute
  // residual.
  f_int k = N / 2 + 1;
  double med;
  s_stormm_(sc, n, &k, &med);
  double s0 = 2.0 * med;
  // An exact fit to more than half of the observations can make the median zero, and the scale
  // divides the residuals below.
  if (s0 == 0) s0 = m;
  // The chi sum is compared with (n - np) * beta: 20 observations, 2 coefficients and beta 0.5
  // give 9. While the sum is larger the scale grows by half, so the iteration that follows starts
  // from a scale meeting the bound.
  const double bound = static_cast<double>(N - P) * *beta;
  for (;;) {
    double sum = 0;
    for (f_int i = 0; i < N; ++i) {
      double t = rs[i] / s0;
      sum += s_chimm_(&t, ipsi, xk);
    }
    // Written as a negation so that a NaN sum also leaves the loop; growing the scale could not
    // cure it.
    if (!(sum > bound)) break;
    s0 *= 1.5;
  }
  *smin = s0;
  // The iteration starts from s0 and puts its result in smin. The array sc fills the weight
  // position and both work positions of the call, so its absolute residuals should not be relied
  // on afterwards.
  f_int isigma = 1, nit = 0;
  s_rsigmm_(rs, sc, &s0, n, np, tol, kind, &isigma, maxis, &nit, smin, sc, sc, ipsi, xk, beta,
            bet0);
}

// Member i occupies column i of its, with its size in nsub and its score in obj; these three must
// change together. The caller supplies the first ngiven members, and new candidates are built in
// itw before they are scored. Here mdx is the largest subsample size, not the row count of x.
void s_genemm_(double *x, double *y, f_int *n, f_int *np, f_int *npop, double *gpar,
               f_int *nrand, f_int *nmar, f_int *its, f_int *mdx, double *obj, f_int *iwork,
               f_int *nsub, f_int *ngiven, double *prob, f_int *intch, double *tol, double *tau,
               f_int *maxis, double *smin, double *theta, double *rs, double *sc, f_int *ip,
               double *sg, double *sf, double *thw, double *yy, double *sh, double *xx,
               f_int *itw, f_int *ipsi, double *xk, double *beta, double *bet0) {
  {
    // Sizes are held as doubles, so products such as mdx * np are formed without integer overflow
    // before the lengths are checked.
    const s_arg_check check("s_genemm");
    const double nn = check.size(n, "n"), pp = check.size(np, "np");
    const double npp = check.size(npop, "npop"), md = check.size(mdx, "mdx");
    check.size(nrand, "nrand");
    check.size(nmar, "nmar");
    check(x, nn * pp, "x");
    check(y, nn, "y");
    check(gpar, 4, "gpar");
    check(its, md * npp, "its");
    check(obj, npp, "obj");
    check(iwork, 2 * md, "iwork");
    check(nsub, npp, "nsub");
    check.size(ngiven, "ngiven");
    check(prob, npp, "prob");
    check(intch, 1, "intch");
    check(tol, 1, "tol");
    check(tau, 1, "tau");
    check(maxis, 1, "maxis");
    check(smin, 1, "smin");
    check(theta, pp, "theta");
    check(rs, nn, "rs");
    check(sc, nn, "sc");
    check(ip, pp, "ip");
    check(sg, pp, "sg");
    check(sf, pp, "sf");
    check(thw, md, "thw");
    check(yy, md, "yy");
    check(sh, pp, "sh");
    check(xx, md * pp, "xx");
    check(itw, md, "itw");
    check(ipsi, 1, "ipsi");
    check(xk, 1, "xk");
    check(beta, 1, "beta");
    check(bet0, 1, "bet0");
  }
  if (*np < 1 || *n < *np) S_error("s_genemm_: need at least np (%ld) observations, got %ld", *np, *n);
  // Random sizes are drawn between np and mdx, which needs mdx to be no smaller than np.
  if (*mdx < *np) S_error("s_genemm_: mdx (%ld) is smaller than np (%ld)", *mdx, *np);
  if (*npop < 1 || *ngiven < 0 || *ngiven > *npop)
    S_error("s_genemm_: ngiven (%ld) must lie between 0 and npop (%ld)", *ngiven, *npop);
  for (f_int i = 0; i < *ngiven; ++i)
    if (nsub[i] < 1 || nsub[i] > *mdx)
      S_error("s_genemm_: member %ld has size %ld outside 1 to mdx", i + 1, nsub[i]);
  // The sizes were checked first, so this loop stays inside each member's column. The entries
  // become row subscripts into x and y.
  for (f_int i = 0; i < *ngiven; ++i)
    for (f_int j = 0; j < nsub[i]; ++j)
      if (its[j + i * *mdx] < 1 || its[j + i * *mdx] > *n)
        S_error("s_genemm_: member %ld names observation %ld, outside 1 to n (%ld)", i + 1,
                (long)its[j + i * *mdx], (long)*n);
  const f_int LD = *mdx;
  f_int kind = 1, nsw = 0;
  double s = 0;
  // Besides returning the score, a call overwrites thw, rs and sc, which describe the latest
  // nonsingular candidate and not the best one.
  auto eval = [&](f_int *it, f_int ns) {
    s_gen2mm_(x, y, it, &ns, n, np, mdx, xx, yy, thw, rs, &s, sf, sg, sh, ip, sc, intch, tol,
              tau, maxis, &kind, ipsi, xk, beta, bet0);
    return s;
  };
  // Copies from itw, so it suits only candidates built there. pos is zero-based, whereas wpos and
  // ipar are 1-based, hence the subtraction at the calls.
  auto store = [&](f_int pos, f_int ns, double v) {
    for (f_int i = 0; i < ns; ++i) its[i + pos * LD] = itw[i];
    nsub[pos] = ns;
    obj[pos] = v;
  };
  // The generator state is loaded once here and saved once after the last marriage; scoring the
  // given members and refitting the winner fall outside the random draws.
  fseedi_();
  for (f_int i = 0; i < *ngiven; ++i) obj[i] = eval(its + i * LD, nsub[i]);
  for (f_int i = *ngiven; i < *npop; ++i) {
    getrandind_(n, np, mdx, itw, &nsw);
    store(i, nsw, eval(itw, nsw));
  }
  double worst;
  f_int wpos;
  s_gmaxmm_(&worst, &wpos, npop, obj);
  // Each candidate is one look for a pending interrupt: the numbers of
  // random candidates and marriages are the caller's, and a large one
  // runs long.
  for (f_int r = 0; r < *nrand; ++r) {
    if (SignalPending) process_signal();
    getrandind_(n, np, mdx, itw, &nsw);
    const double v = eval(itw, nsw);
    // The comparison is strict, so a singular immigrant cannot displace a singular member. After a
    // replacement the maximum must be searched again, because the old worst score is gone.
    if (v < worst) {
      store(wpos - 1, nsw, v);
      s_gmaxmm_(&worst, &wpos, npop, obj);
    }
  }
  f_int ipar[2];
  for (f_int r = 0; r < *nmar; ++r) {
    if (SignalPending) process_signal();
    marriage_(its, mdx, npop, prob, nsub, gpar, itw, &nsw, n, np, ipar, iwork);
    const double v = eval(itw, nsw);
    const double oa = obj[ipar[0] - 1], ob = obj[ipar[1] - 1];
    // Beating either parent is enough, but the worse one is replaced: with scores 2.0 and 3.0, a
    // child at 2.5 takes the second parent's place. Equal scores give up the first parent.
    if (v < oa || v < ob) store((ob > oa ? ipar[1] : ipar[0]) - 1, nsw, v);
  }
  fseedo_();
  double best = kSingular;
  f_int bpos = 0;
  for (f_int i = 0; i < *npop; ++i)
    if (obj[i] < best) {
      best = obj[i];
      bpos = i + 1;
    }
  if (bpos == 0) {  // every member singular: there is no best member
    *smin = kSingular;
    // Coefficients and residuals are set to missing, since thw and rs may still hold values from
    // an unrelated candidate.
    for (f_int j = 0; j < *np; ++j) theta[j] = robust_na();
    for (f_int i = 0; i < *n; ++i) rs[i] = robust_na();
    return;
  }
  *smin = eval(its + (bpos - 1) * LD, nsub[bpos - 1]);
  // Scoring the best member again has just put its coefficients back into thw, which later
  // candidates had overwritten.
  for (f_int j = 0; j < *np; ++j) theta[j] = thw[j];
  // Despite its name this holds n, the leading dimension of x in this routine.
  f_int one = *n;
  s_resdmm_(x, y, theta, n, np, &one, rs);
}

// a'·c·b with c symmetric and packed by columns of its upper triangle.
void s_xsymm_(double *a, double *b, double *c, f_int *m, f_int *, double *result) {
  double s = 0;
  // Element (j, i) with j <= i is at 1-based place j + i(i-1)/2: (2, 3) is the fifth and the
  // diagonal (3, 3) the sixth. Each off-diagonal value is stored once, so it multiplies both cross
  // products.
  for (f_int i = 1; i <= *m; ++i) {
    s += c[i * (i + 1) / 2 - 1] * a[i - 1] * b[i - 1];
    for (f_int j = 1; j < i; ++j) s += c[j + i * (i - 1) / 2 - 1] * (a[i - 1] * b[j - 1] + a[j - 1] * b[i - 1]);
  }
  *result = s;
}

// 1 when the increment delta is small against the covariance cov, else 0.
f_int s_icthmm_(f_int *np, f_int *, double *delta, double *sigma, double *cov, double *tol,
                f_int *icnv) {
  const double bound = *tol * *sigma;
  // Rule 2 tests the whole increment through the quadratic form in cov. The others test
  // coefficient by coefficient, and one failure is enough to return 0: rule 3 multiplies by the
  // root of the diagonal, any other value compares against it.
  if (*icnv == 2) {
    double q;
    f_int u = 0;
    s_xsymm_(delta, delta, cov, np, &u, &q);
    return std::sqrt(q) <= bound ? 1 : 0;
  }
  for (f_int j = 1; j <= *np; ++j) {
    const double d = std::fabs(delta[j - 1]), c = std::sqrt(cov[j * (j + 1) / 2 - 1]);
    if (*icnv == 3) {
      if (d * c > bound) return 0;
    } else if (d > bound * c) {
      return 0;
    }
  }
  return 1;
}

// Each pass computes residuals, updates the scale if asked, turns psi(t)/t into weights, solves
// for an increment and adds it to theta. theta must hold starting values on entry and is updated
// in place. rs, sx and sc are scratch within a pass.
void s_rwagmm_(double *x, double *y, double *theta, double *wgt, double *cov, double *psp0,
               double *sigmai, f_int *n, f_int *np, f_int *mdx, f_int *, f_int *ncov, double *tol,
               double *gam, double *tau, f_int *itype, f_int *isigma, f_int *icnv, f_int *maxit,
               f_int *maxis, f_int *nit, double *sigmaf, double *rs, double *delta, double *sc,
               double *sf, double *sg, double *sh, f_int *ip, double *sw, double *sx, f_int *ipsi,
               double *xk, double *beta, double *bet0) {
  {
    const s_arg_check check("s_rwagmm");
    const double nn = check.size(n, "n"), pp = check.size(np, "np"), md = check.size(mdx, "mdx");
    const double nc = check.size(ncov, "ncov");
    check(x, md * pp, "x");
    check(y, nn, "y");
    check(theta, pp, "theta");
    check(wgt, nn, "wgt");
    // The convergence test indexes cov by np alone, so the full packed triangle is required even
    // if ncov is smaller; three coefficients need 6 elements.
    check(cov, nc > pp * (pp + 1) / 2 ? nc : pp * (pp + 1) / 2, "cov");
    check(psp0, 1, "psp0");
    check(sigmai, 1, "sigmai");
    check(tol, 1, "tol");
    check(gam, 1, "gam");
    check(tau, 1, "tau");
    check(itype, 1, "itype");
    check(isigma, 1, "isigma");
    check(icnv, 1, "icnv");
    check(maxit, 1, "maxit");
    check(maxis, 1, "maxis");
    check(nit, 1, "nit");
    check(sigmaf, 1, "sigmaf");
    check(rs, nn, "rs");
    check(delta, pp, "delta");
    check(sc, nn, "sc");
    check(sf, pp, "sf");
    check(sg, pp, "sg");
    check(sh, pp, "sh");
    check(ip, pp, "ip");
    check(sw, nn, "sw");
    check(sx, md * pp, "sx");
    check(ipsi, 1, "ipsi");
    check(xk, 1, "xk");
    check(beta, 1, "beta");
    check(bet0, 1, "bet0");
  }
  if (*np < 1 || *n < 1) S_error("s_rwagmm_: need n and np of at least 1");
  if (*mdx < *n) S_error("s_rwagmm_: mdx (%ld) is smaller than n (%ld)", *mdx, *n);
  if (*maxit < 1) S_error("s_rwagmm_: maxit must be at least 1");
  const f_int N = *n, P = *np, LD = *mdx;
  double snew = *sigmai, sold = *sigmai;
  f_int kind = *itype;
  // sw holds the square root of a positive weight for type 2 and its square for other weighted
  // types, with -1 marking nonpositive weights. If no weight is positive, the fit goes on
  // unweighted.
  if (*itype != 1) {
    const double power = *itype == 2 ? 0.5 : 2.0;
    bool any = false;
    for (f_int i = 0; i < N; ++i) {
      if (wgt[i] > 0) {
        sw[i] = std::pow(wgt[i], power);
        any = true;
      } else {
        sw[i] = -1.0;
      }
    }
    if (!any) kind = 1;
  }
  f_int intch = 1, kr = 0;
  const f_int d = N < P ? N : P;
  *nit = 1;
  for (;;) {
    if (SignalPending) process_signal();  // one look an iteration: maxit is the caller's
    s_resdmm_(x, y, theta, n, np, mdx, rs);
    // A positive isigma re-estimates the scale at each iteration, a negative one from the second
    // on, and zero keeps sigmai throughout. sold keeps the previous scale for the convergence
    // test.
    if (*isigma > 0 || (*isigma < 0 && *nit > 1)) {
      sold = snew;
      f_int nits = 0;
      s_rsigmm_(rs, wgt, &sold, n, np, tol, &kind, isigma, maxis, &nits, &snew, sw, sc, ipsi, xk,
                beta, bet0);
      if (!(snew > 1e-10)) {  // the scale collapsed: report it, with the count negated
        *sigmaf = snew;
        *nit = -*nit;
        return;
      }
    }
    for (f_int i = 0; i < N; ++i) {
      // At a zero residual psi(t)/t would be 0/0, so psp0 is used instead.
      sc[i] = *psp0;
      if (rs[i] != 0) {
        double t = rs[i] / snew;
        if (kind == 1) {
          sc[i] = s_psimm_(&t, ipsi, xk) / t;
        } else if (wgt[i] <= 0) {
          sc[i] = 0;
        } else {
          // Types other than 1 and 2 divide the scaled residual by its weight, which the branch
          // above guarantees is positive. Type 2 leaves t alone and brings the weight in through
          // sw below.
          if (kind != 2) t /= wgt[i];
          sc[i] = s_psimm_(&t, ipsi, xk) / t;
        }
      }
      // Row and residual are multiplied by the root of the weight so that their squares carry the
      // weight itself: 0.25 scales the row by 0.5.
      double f = std::sqrt(sc[i]);
      if (kind == 2) f *= sw[i];
      rs[i] *= f;
      for (f_int j = 0; j < P; ++j) sx[i + j * LD] = f * x[i + j * LD];
    }
    s_rmtrmm_(sx, n, np, mdx, &intch, tau, &kr, sf, sg, sh, ip);
    // In the rank-deficient case the column transformations need the diagonal kept in sf, while
    // the triangular solve needs the one in sx. The two swaps must therefore enclose the loop that
    // transforms rs.
    auto swap_diag = [&] {
      for (f_int i = 0; i < kr; ++i) {
        const double w = sx[i + i * LD];
        sx[i + i * LD] = sf[i];
        sf[i] = w;
      }
    };
    if (kr < P) swap_diag();
    for (f_int j = 1; j <= d; ++j) h12_apply(j, j + 1, N, sx + (j - 1) * LD, 1, &sh[j - 1], rs);
    if (kr < P) swap_diag();
    s_solvmm_(sx, rs, nullptr, &kr, mdx, nullptr);
    if (kr < P) {
      // The trailing components are zeroed before the row transformations mix them in; that order
      // yields the minimum-length increment.
      for (f_int j = kr; j < P; ++j) rs[j] = 0;
      for (f_int i = 1; i <= kr; ++i) h12_apply(i, kr + 1, P, sx + (i - 1), LD, &sg[i - 1], rs);
    }
    for (f_int j = 0; j < P; ++j) delta[j] = *gam * rs[j];
    // Column interchanges are undone from last to first. With ip = 3, 3, 3 an increment (a, b, c)
    // becomes (a, c, b), then (b, c, a).
    for (f_int j = d; j >= 1; --j) {
      const f_int q = ip[j - 1];
      if (q != j) {
        const double w = delta[j - 1];
        delta[j - 1] = delta[q - 1];
        delta[q - 1] = w;
      }
    }
    for (f_int j = 0; j < P; ++j) theta[j] += delta[j];
    // The limit is tested before convergence, so a final nit equal to maxit means the iterations
    // ran out, even though the last increment has been added.
    if (*nit == *maxit) break;
    // With a negative isigma the first pass still uses the initial scale, so stopping there would
    // skip the scale estimate. Otherwise both the coefficients and the scale must have settled.
    if (!(*isigma < 0 && *nit == 1)) {
      if (s_icthmm_(np, ncov, delta, &sold, cov, tol, icnv) == 1 &&
          s_isigmm_(&sold, &snew, tol) == 1)
        break;
    }
    ++*nit;
  }
  *sigmaf = snew;
  // The solve overwrote rs with transformed values and theta has moved since, so the residuals are
  // computed afresh.
  s_resdmm_(x, y, theta, n, np, mdx, rs);
}
