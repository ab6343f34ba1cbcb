/*
 * smspline.cpp — the penalised cubic smoothing spline.
 *
 * The spline has nk cubic B-spline coefficients on a knot sequence whose
 * inner knots are a subset of the (distinct, increasing) design points.
 * X'WX and the Gram matrix of second derivatives are both banded with three
 * superdiagonals, so one fit at one lambda is a banded Cholesky
 * factorisation and two triangular solves; the leverages need only the
 * band of the inverse, which sinerp_ computes backwards from the factor.
 * lambda is searched on the scale lambda = r 16^(6 s - 2), r the ratio of
 * the traces of the two matrices over the inner coefficients, by golden
 * section with parabolic steps.  splsm_ wraps all of this for the smooth
 * terms of additive models: it works on a term's distinct values scaled to
 * [0, 1] and hands back only the nonlinear part.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/interface/arg_lengths.h"
#include "stats/additive/additive.h"
#include "stats/linalg/linpack_chol.h"

namespace {

constexpr double kThird = 0.3330000042915344;  // single-precision 0.333 of the penalty integral

// The four nonzero cubic B-splines at x on interval left.
void cubic_values(double *knot, double x, f_int left, double *b) {
  double a[16], xx = x;
  f_int four = 4, one = 1;
  bsplvd_(knot, &four, &xx, &left, a, b, &one);
}

}  // namespace

// Default knots on the sorted distinct values x(1..n): the number of inner
// knots grows like a slow power of n; boundary knots have multiplicity 4.
void sknotl_(double *x, f_int *n_, double *knot, f_int *k) {
  const s_arg_check check("sknotl");
  const f_int n = check.size(n_, 1, "n");
  check(x, n, "x");
  check(k, 1, "k");
  const double a1 = std::log(50.0) / std::log(2.0), a2 = std::log(100.0) / std::log(2.0),
               a3 = std::log(140.0) / std::log(2.0), a4 = std::log(200.0) / std::log(2.0);
  f_int m;
  if (n < 50) m = n;
  else if (n < 200) m = (f_int)std::pow(2.0, a1 + (a2 - a1) * (double)(float)(n - 50) / 150);
  else if (n < 800) m = (f_int)std::pow(2.0, a2 + (a3 - a2) * (double)(float)(n - 200) / 600);
  else if (n < 3200) m = (f_int)std::pow(2.0, a3 + (a4 - a3) * (double)(float)(n - 800) / 2400);
  else m = (f_int)(200.0f + std::pow((float)(n - 3200), 0.2f));
  check(knot, m + 6.0, "knot");
  f_int j = 0;
  for (int r = 0; r < 3; ++r) knot[j++] = x[0];
  for (f_int i = 1; i <= m; ++i) knot[j++] = x[(m > 1 ? (i - 1) * (n - 1) / (m - 1) : 0)];
  for (int r = 0; r < 3; ++r) knot[j++] = x[n - 1];
  *k = m + 6;
}

// s(i) = derivative `order` at x(i) of the cubic spline (knot, coef).
void bvalus_(f_int *n, double *knot, double *coef, f_int *nk, double *x, double *s,
             f_int *order) {
  const s_arg_check check("bvalus");
  const double nn = check.size(n, "n"), ncoef = check.size(nk, 1, "nk");
  check.size(order, "order");
  check(knot, ncoef + 4, "knot");
  check(coef, ncoef, "coef");
  check(x, nn, "x");
  check(s, nn, "s");
  f_int four = 4;
  for (f_int i = 0; i < *n; ++i) s[i] = bvalue_(knot, coef, nk, &four, &x[i], order);
}

// X'Wz and the band of X'WX (weights w(i)^2) over the k points.
void stxwx_(double *x, double *z, double *w, f_int *k, double *xknot, f_int *n, double *y,
            double *hs0, double *hs1, double *hs2, double *hs3) {
  const f_int nk = *n;
  for (f_int i = 0; i < nk; ++i) y[i] = hs0[i] = hs1[i] = hs2[i] = hs3[i] = 0;
  f_int lenxk = nk + 1, ileft = 1, mflag;
  for (f_int i = 0; i < *k; ++i) {
    interv_(xknot, &lenxk, &x[i], &ileft, &mflag);
    if (mflag == 1) {
      if (x[i] <= xknot[ileft - 1] + 1e-10) --ileft;  // the right end belongs to the last interval
      else return;
    }
    double b[4];
    cubic_values(xknot, x[i], ileft, b);
    const f_int j = ileft - 4;  // 0-based first nonzero coefficient
    const double ww = w[i] * w[i], zz = z[i] * ww;
    for (int a = 0; a < 4; ++a) {
      y[j + a] += zz * b[a];
      hs0[j + a] += ww * b[a] * b[a];
      if (a < 3) hs1[j + a] += ww * b[a] * b[a + 1];
      if (a < 2) hs2[j + a] += ww * b[a] * b[a + 2];
    }
    hs3[j] += ww * b[0] * b[3];
  }
}

// Band of the Gram matrix of the B-spline second derivatives (integrated
// exactly: the second derivatives are linear on each interval).
void sgram_(double *sg0, double *sg1, double *sg2, double *sg3, double *tb, f_int *nb) {
  const f_int nk = *nb;
  for (f_int i = 0; i < nk; ++i) sg0[i] = sg1[i] = sg2[i] = sg3[i] = 0;
  double *sg[4] = {sg0, sg1, sg2, sg3};
  f_int lentb = nk + 1, ileft = 1, mflag, four = 4, three = 3;
  for (f_int i = 1; i <= nk; ++i) {
    interv_(tb, &lentb, &tb[i - 1], &ileft, &mflag);
    double a[16], v[12], y1[4], y2[4];
    bsplvd_(tb, &four, &tb[i - 1], &ileft, a, v, &three);
    for (int r = 0; r < 4; ++r) y1[r] = v[8 + r];
    bsplvd_(tb, &four, &tb[i], &ileft, a, v, &three);
    for (int r = 0; r < 4; ++r) y2[r] = v[8 + r] - y1[r];
    const double wpt = tb[i] - tb[i - 1];
    auto term = [&](int a_, int b_) {
      return wpt * (y1[a_] * y1[b_] + (y2[a_] * y1[b_] + y2[b_] * y1[a_]) * 0.5 +
                    y2[a_] * y2[b_] * kThird);
    };
    // leading B-splines used, and the 0-based coefficient of the first
    const int used = ileft >= 4 ? 4 : (int)ileft;
    const f_int first = ileft >= 4 ? ileft - 4 : 0;
    for (int a_ = 0; a_ < used; ++a_)
      for (int b_ = a_; b_ < used && b_ <= a_ + 3; ++b_) sg[b_ - a_][first + a_] += term(a_, b_);
  }
}

// Band (and, with flag nonzero, the full upper triangle) of the inverse of
// the matrix whose banded Cholesky factor is in abd.
void sinerp_(double *abd, f_int *ld4_, f_int *nk_, double *p1ip, double *p2ip, f_int *ldnk_,
             f_int *flag) {
  const f_int ld4 = *ld4_, nk = *nk_, ldnk = *ldnk_;
  auto AB = [&](f_int r, f_int c) { return abd[(r - 1) + (c - 1) * ld4]; };
  auto P1 = [&](f_int r, f_int c) -> double & { return p1ip[(r - 1) + (c - 1) * ld4]; };
  auto P2 = [&](f_int r, f_int c) -> double & { return p2ip[(r - 1) + (c - 1) * ldnk]; };
  double w1 = 0, w2a = 0, w2b = 0, w3a = 0, w3b = 0, w3c = 0;
  for (f_int j = nk; j >= 1; --j) {
    const double c0 = 1 / AB(4, j);
    const double c1 = j <= nk - 3 ? AB(1, j + 3) * c0 : 0;
    const double c2 = j <= nk - 2 ? AB(2, j + 2) * c0 : 0;
    const double c3 = j <= nk - 1 ? AB(3, j + 1) * c0 : 0;
    P1(1, j) = -(c1 * w3a + c2 * w3b + c3 * w3c);
    P1(2, j) = -(c1 * w3b + c2 * w2a + c3 * w2b);
    P1(3, j) = -(c1 * w3c + c2 * w2b + c3 * w1);
    P1(4, j) = c0 * c0 + c1 * c1 * w3a + 2 * c1 * c2 * w3b + 2 * c1 * c3 * w3c +
               c2 * c2 * w2a + 2 * c2 * c3 * w2b + c3 * c3 * w1;
    w3a = w2a;
    w3b = w2b;
    w3c = P1(2, j);
    w2a = w1;
    w2b = P1(3, j);
    w1 = P1(4, j);
  }
  if (*flag == 0) return;
  for (f_int j = nk; j >= 1; --j) {
    for (f_int k = 1; k <= 4 && j + k - 1 <= nk; ++k) P2(j, j + k - 1) = P1(5 - k, j);
  }
  for (f_int j = nk; j >= 1; --j) {
    for (f_int k = j - 4; k >= 1; --k) {
      const double c0 = 1 / AB(4, k);
      const double c1 = AB(1, k + 3) * c0, c2 = AB(2, k + 2) * c0, c3 = AB(3, k + 1) * c0;
      P2(k, j) = -(c1 * P2(k + 3, j) + c2 * P2(k + 2, j) + c3 * P2(k + 1, j));
    }
  }
}

// One fit at one lambda: coefficients, fitted values, leverages and the
// criterion (skipped, with info set, when the band is not positive definite).
void sslvrg_(double *penalt, double *dofoff, double *x, double *y, double *w, f_int *n_,
             double *knot, f_int *nk_, double *coef, double *sz, double *lev, double *crit,
             f_int *icrit, double *lambda, double *xwy, double *hs0, double *hs1, double *hs2,
             double *hs3, double *sg0, double *sg1, double *sg2, double *sg3, double *abd,
             double *p1ip, double *p2ip, f_int *ld4_, f_int *ldnk, f_int *info) {
  const f_int n = *n_, nk = *nk_, ld4 = *ld4_;
  const double lam = *lambda;
  auto AB = [&](f_int r, f_int c) -> double & { return abd[(r - 1) + (c - 1) * ld4]; };
  for (f_int i = 1; i <= nk; ++i) {
    coef[i - 1] = xwy[i - 1];
    AB(4, i) = hs0[i - 1] + lam * sg0[i - 1];
  }
  for (f_int i = 1; i <= nk - 1; ++i) AB(3, i + 1) = hs1[i - 1] + lam * sg1[i - 1];
  for (f_int i = 1; i <= nk - 2; ++i) AB(2, i + 2) = hs2[i - 1] + lam * sg2[i - 1];
  for (f_int i = 1; i <= nk - 3; ++i) AB(1, i + 3) = hs3[i - 1] + lam * sg3[i - 1];
  f_int three = 3;
  dpbfa_(abd, ld4_, nk_, &three, info);
  if (*info != 0) return;
  dpbsl_(abd, ld4_, nk_, &three, coef);
  f_int four = 4, zero = 0;
  for (f_int i = 0; i < n; ++i) sz[i] = bvalue_(knot, coef, nk_, &four, &x[i], &zero);
  if (*icrit == 0) return;
  sinerp_(abd, ld4_, nk_, p1ip, p2ip, ldnk, &zero);
  auto P1 = [&](f_int r, f_int c) { return p1ip[(r - 1) + (c - 1) * ld4]; };
  f_int lenkno = nk + 1, ileft = 1, mflag;
  for (f_int i = 0; i < n; ++i) {
    double xv = x[i];
    interv_(knot, &lenkno, &xv, &ileft, &mflag);
    if (mflag == -1) {
      ileft = 4;
      xv = knot[3] + 1e-11;
    } else if (mflag == 1) {
      ileft = nk;
      xv = knot[nk] - 1e-11;
    }
    const f_int j = ileft - 3;
    double b[4];
    cubic_values(knot, xv, ileft, b);
    const double q = P1(4, j) * b[0] * b[0] + 2 * P1(3, j) * b[0] * b[1] +
                     2 * P1(2, j) * b[0] * b[2] + 2 * P1(1, j) * b[0] * b[3] +
                     P1(4, j + 1) * b[1] * b[1] + 2 * P1(3, j + 1) * b[1] * b[2] +
                     2 * P1(2, j + 1) * b[1] * b[3] + P1(4, j + 2) * b[2] * b[2] +
                     2 * P1(3, j + 2) * b[2] * b[3] + P1(4, j + 3) * b[3] * b[3];
    lev[i] = q * w[i] * w[i];
  }
  double sumw = 0, rss = 0, df = 0;
  for (f_int i = 0; i < n; ++i) {
    sumw += w[i] * w[i];
    const double r = (y[i] - sz[i]) * w[i];
    rss += r * r;
    df += lev[i];
  }
  if (*icrit == 1) {
    const double d = 1 - (*dofoff + *penalt * df) / sumw;
    *crit = (rss / sumw) / (d * d);
  } else if (*icrit == 2) {
    double s = 0;
    for (f_int i = 0; i < n; ++i) {
      const double r = (y[i] - sz[i]) * w[i] / (1 - lev[i]);
      s += r * r;
    }
    *crit = s / sumw;
  } else {
    *crit = 3 + (*dofoff - df) * (*dofoff - df);
  }
}

// Smoothing spline at a given lambda, or at the lambda minimising the
// criterion over s in [lspar, uspar].  The returned fit is the one at the
// returned lambda; a lambda whose band cannot be factored counts as an
// infinite criterion during the search.
void sbart_(double *penalt, double *dofoff, double *xs, double *ys, double *ws, f_int *n_,
            double *knot, f_int *nk_, double *coef, double *sz, double *lev, double *crit,
            f_int *icrit, double *spar, f_int *ispar, double *lspar, double *uspar, double *tol,
            f_int *isetup, double *xwy, double *hs0, double *hs1, double *hs2, double *hs3,
            double *sg0, double *sg1, double *sg2, double *sg3, double *abd, double *p1ip,
            double *p2ip, f_int *ld4, f_int *ldnk, f_int *ier) {
  const f_int n = *n_, nk = *nk_;
  for (f_int i = 0; i < n; ++i)
    if (ws[i] > 0) ws[i] = std::sqrt(ws[i]);
  // trace ratio of X'WX to the penalty over the inner coefficients
  double ratio = 1;
  if (*isetup == 0) {
    sgram_(sg0, sg1, sg2, sg3, knot, nk_);
    stxwx_(xs, ys, ws, n_, knot, nk_, xwy, hs0, hs1, hs2, hs3);
    double t1 = 0, t2 = 0;
    for (f_int i = 3; i <= nk - 3; ++i) {
      t1 += hs0[i - 1];
      t2 += sg0[i - 1];
    }
    ratio = t1 / t2;
    *isetup = 1;
  }
  auto fit = [&]() {
    sslvrg_(penalt, dofoff, xs, ys, ws, n_, knot, nk_, coef, sz, lev, crit, icrit, spar, xwy,
            hs0, hs1, hs2, hs3, sg0, sg1, sg2, sg3, abd, p1ip, p2ip, ld4, ldnk, ier);
  };
  if (*ispar == 1) {
    fit();
    return;
  }
  auto f = [&](double s) {
    *spar = ratio * std::pow(16.0, 6 * s - 2);
    fit();
    return *ier == 0 ? *crit : std::numeric_limits<double>::infinity();
  };
  const double eps = std::ldexp(1.0, -53), sqeps = std::sqrt(eps);
  const double gr = 0.3819660112501051;
  double a = *lspar, b = *uspar;
  double v = a + gr * (b - a), w = v, x = v;
  double d = 0, e = 0;
  double fx = f(x), fv = fx, fw = fx;
  for (;;) {
    const double xm = (a + b) / 2;
    const double tol1 = sqeps * std::fabs(x) + *tol / 3, tol2 = 2 * tol1;
    if (std::fabs(x - xm) <= tol2 - (b - a) / 2) break;
    bool golden = true;
    if (std::fabs(e) > tol1) {
      double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) p = -p;
      q = std::fabs(q);
      r = e;
      e = d;
      if (std::fabs(p) < std::fabs(0.5 * q * r) && q * (a - x) < p && p < q * (b - x)) {
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = std::copysign(tol1, xm - x);
        golden = false;
      }
    }
    if (golden) {
      e = x >= xm ? a - x : b - x;
      d = gr * e;
    }
    const double u = std::fabs(d) >= tol1 ? x + d : x + std::copysign(tol1, d);
    const double fu = f(u);
    if (fu <= fx) {
      if (u >= x) a = x;
      else b = x;
      v = w; fv = fw;
      w = x; fw = fx;
      x = u; fx = fu;
    } else {
      if (u < x) a = u;
      else b = u;
      if (fu <= fw || w == x) {
        v = w; fv = fw;
        w = u; fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u; fv = fu;
      }
    }
  }
  // refit at the chosen lambda so that the fit matches what is returned
  *spar = ratio * std::pow(16.0, 6 * x - 2);
  fit();
  if (*ier != 0) *crit = std::numeric_limits<double>::infinity();
}

// S entry: the smoothing spline with every control exposed.
void qsbart_(double *penalt, double *dofoff, double *xs, double *ys, double *ws, f_int *n,
             double *knot, f_int *nk_, double *coef, double *sz, double *lev, double *crit,
             f_int *iparms, double *spar, double *parms, f_int *isetup, double *scrtch,
             f_int *ld4, f_int *ldnk, f_int *ier) {
  const s_arg_check check("qsbart");
  const double nn = check.size(n, 1, "n");
  const f_int nk = check.size(nk_, 1, "nk");
  const double l4 = check.size(ld4, 4, "ld4"), lnk = check.size(ldnk, 1, "ldnk");
  check(penalt, 1, "penalt");
  check(dofoff, 1, "dofoff");
  check(xs, nn, "xs");
  check(ys, nn, "ys");
  check(ws, nn, "ws");
  check(knot, nk + 4.0, "knot");
  check(coef, nk, "coef");
  check(sz, nn, "sz");
  check(lev, nn, "lev");
  check(crit, 1, "crit");
  check(iparms, 2, "iparms");
  check(spar, 1, "spar");
  check(parms, 3, "parms");
  check(isetup, 1, "isetup");
  check(scrtch, (9 + 2 * l4 + lnk) * nk, "scrtch");
  check(ier, 1, "ier");
  double *p = scrtch;
  double *xwy = p, *hs0 = p + nk, *hs1 = p + 2 * nk, *hs2 = p + 3 * nk, *hs3 = p + 4 * nk;
  double *sg0 = p + 5 * nk, *sg1 = p + 6 * nk, *sg2 = p + 7 * nk, *sg3 = p + 8 * nk;
  double *abd = p + 9 * nk, *p1ip = abd + *ld4 * nk, *p2ip = p1ip + *ld4 * nk;
  sbart_(penalt, dofoff, xs, ys, ws, n, knot, nk_, coef, sz, lev, crit, &iparms[0], spar,
         &iparms[1], &parms[0], &parms[1], &parms[2], isetup, xwy, hs0, hs1, hs2, hs3, sg0,
         sg1, sg2, sg3, abd, p1ip, p2ip, ld4, ldnk, ier);
}

// Smooth-term smoother of additive models (see additive.h for the work
// layout): nonlinear part, intercept, variance factors and df.
void splsm_(double *x, double *y, double *w, f_int *n, f_int *match, f_int *nef, double *spar,
            double *dof, double *smo, double *s0, double *var, f_int *ifvar, double *work) {
  {
    // match maps the n observations onto the nef distinct values; work holds
    // the distinct data (3 nef + 3), the knots (n + 6), then the larger of n
    // and the fit's 19 columns of at most nef + 2 coefficients and 2 (nef + 1).
    const s_arg_check check("splsm");
    const double nd = check.size(n, "n"), m = check.size(nef, 1, "nef");
    check(x, nd, "x");
    check(y, nd, "y");
    check(w, nd, "w");
    check(match, nd, "match");
    if (S_arg_length(match) >= 0)
      for (long i = 0; i < *n; ++i)
        if (match[i] < 1 || match[i] > *nef)
          S_error("splsm: argument match holds %ld at %ld, outside 1 to nef (%ld)", (long)match[i], i + 1, (long)*nef);
    check(spar, 1, "spar");
    check(dof, 1, "dof");
    check(smo, nd, "smo");
    check(s0, 1, "s0");
    check(var, nd, "var");
    check(ifvar, 1, "ifvar");
    check(work, 3 * m + nd + 9 + std::max(nd, 19 * (m + 2) + 2 * m + 2), "work");
  }
  const f_int m = *nef;
  splsm1_(x, y, w, n, match, nef, spar, dof, smo, s0, var, ifvar, work, work + m + 1,
          work + 2 * m + 2, work + 3 * m + 3, work + 3 * m + *n + 9);
}

void splsm1_(double *x, double *y, double *w, f_int *n, f_int *match, f_int *nef, double *spar,
             double *dof, double *smo, double *s0, double *var, f_int *ifvar, double *xin,
             double *yin, double *win, double *knot, double *work) {
  const f_int m = *nef;
  suff_(n, nef, match, x, y, w, xin, yin, win, work);
  const double lo = xin[0], span = xin[m - 1] - xin[0];
  for (f_int i = 0; i < m; ++i) xin[i] = (xin[i] - lo) / span;
  f_int k;
  sknotl_(xin, nef, knot, &k);
  f_int nk = k - 4, ld4 = 4, ldnk = 1;
  double *coef = work, *sz = coef + nk, *lev = sz + m + 1, *xwy = lev + m + 1;
  double *hs0 = xwy + nk, *hs1 = hs0 + nk, *hs2 = hs1 + nk, *hs3 = hs2 + nk;
  double *sg0 = hs3 + nk, *sg1 = sg0 + nk, *sg2 = sg1 + nk, *sg3 = sg2 + nk;
  double *abd = sg3 + nk, *p1ip = abd + 4 * nk, *p2ip = p1ip + 4 * nk;
  splsm2_(x, y, w, n, match, nef, spar, dof, smo, s0, var, ifvar, xin, yin, win, knot, &nk,
          coef, sz, lev, xwy, hs0, hs1, hs2, hs3, sg0, sg1, sg2, sg3, abd, p1ip, p2ip, &ld4,
          &ldnk);
}

void splsm2_(double *, double *y, double *w, f_int *n, f_int *match, f_int *nef, double *spar,
             double *dof, double *smo, double *s0, double *var, f_int *, double *xin,
             double *yin, double *win, double *knot, f_int *nk, double *coef, double *sz,
             double *lev, double *xwy, double *hs0, double *hs1, double *hs2, double *hs3,
             double *sg0, double *sg1, double *sg2, double *sg3, double *abd, double *p1ip,
             double *p2ip, f_int *ld4, f_int *ldnk) {
  const f_int m = *nef;
  f_int ispar, icrit, isetup = 0, ier = 0;
  double dofoff;
  if (*spar != 0) {
    ispar = 1;
    dofoff = 0;
    icrit = 3;
  } else {
    ispar = 0;
    if (*dof != 0) {
      dofoff = *dof + 1;
      icrit = 3;
    } else {
      dofoff = 0;
      icrit = 2;
    }
  }
  double penalt = 1, lspar = 1e-10, uspar = 1.5, tol = 1e-3, crit = 0;
  sbart_(&penalt, &dofoff, xin, yin, win, nef, knot, nk, coef, sz, lev, &crit, &icrit, spar,
         &ispar, &lspar, &uspar, &tol, &isetup, xwy, hs0, hs1, hs2, hs3, sg0, sg1, sg2, sg3,
         abd, p1ip, p2ip, ld4, ldnk, &ier);
  for (f_int i = 0; i < m; ++i) win[i] *= win[i];
  const double sbar = wmean_(nef, sz, win), xbar = wmean_(nef, xin, win);
  double sumw = 0, cov = 0, varx = 0;
  for (f_int i = 0; i < m; ++i) {
    sumw += win[i];
    cov += win[i] * (xin[i] - xbar) * sz[i];
    varx += win[i] * (xin[i] - xbar) * (xin[i] - xbar);
  }
  if (sumw > 0) {
    cov /= sumw;
    varx /= sumw;
  }
  *s0 = wmean_(n, y, w);
  double df = 0;
  for (f_int i = 0; i < m; ++i) {
    if (win[i] > 0) {
      const double dx = xin[i] - xbar;
      var[i] = lev[i] / win[i] - 1 / sumw - dx * dx / (sumw * varx);
    } else {
      var[i] = 0;
    }
    df += win[i] * var[i];
  }
  *dof = df + 1;
  for (f_int i = 0; i < m; ++i) sz[i] = sz[i] - sbar - (xin[i] - xbar) * cov / varx;
  unpack_(n, nef, match, sz, smo);
}
