/*
 * ace_main.cpp — the ACE entry: checks the type codes, starts each solution
 * from the centred and scaled raw (or supplied) values, then alternates
 * between smoothing each predictor's partial residuals and smoothing the
 * predictor sum against the response, until the last nterm values of the
 * explained fraction of variance agree within delrsq.
 */
#include <algorithm>
#include <cmath>

#include "core/interface/arg_check.h"
#include "stats/additive/ace.h"

namespace {

// Centre the non-missing values of v (n) by their weighted mean; missing
// values become 0.  False when the non-missing weight is not positive.
bool centre(f_int n, float *v, const float *w, float big) {
  // A value that is not a number fails the test against big as well, so it is treated as missing.
  // With unit weights, the values 1, 3 and a missing one have mean 2 and become -1, 1 and 0.
  double s = 0, sw = 0;
  for (f_int j = 0; j < n; ++j)
    if (v[j] < big) {
      s += (double)w[j] * v[j];
      sw += w[j];
    }
  // Without positive weight there is no mean to divide out, so the column is zeroed and the caller
  // decides whether that is an error.
  if (sw <= 0) {
    for (f_int j = 0; j < n; ++j) v[j] = 0;
    return false;
  }
  const double m = s / sw;
  for (f_int j = 0; j < n; ++j) v[j] = v[j] < big ? (float)(v[j] - m) : 0.0f;
  return true;
}

}  // namespace

// Each solution keeps ty at weighted mean 0 and variance 1, so one minus the mean squared residual
// is the explained fraction. An inner loop improves the predictor transformations for a fixed ty,
// then the response step replaces ty by the smoothed, rescaled predictor sum. On an error return,
// results of earlier solutions stay in place.
void acemace_(f_int *p_, f_int *n_, float *x, float *y, float *w, f_int *l, float *delrsq,
              f_int *ns_, float *tx, float *ty, float *rsq, f_int *ierr, f_int *m, float *z,
              f_int *iters) {
  {
    // The sizes are held as doubles so that products such as n * p * ns cannot wrap round as
    // integers would.
    const s_arg_check check("acemace");
    const double p = check.size(p_, "p"), n = check.size(n_, "n"), ns = check.size(ns_, "ns");
    check(x, p * n, "x");
    check(y, n, "y");
    check(w, n, "w");
    check(l, p + 1, "l");
    check(delrsq, 1, "delrsq");
    check(tx, n * p * ns, "tx");
    check(ty, n * ns, "ty");
    check(rsq, ns, "rsq");
    check(ierr, 1, "ierr");
    check(m, n * (p + 1), "m");
    // Columns 1 to 5 are working vectors. Columns 6 to 12 give acesmothr_ its seven scratch
    // columns.
    check(z, n * 12, "z");
    check(iters, ns, "iter");
  }
  const f_int p = *p_, n = *n_, ns = *ns_;
  const float big = aceparms_.big;
  *ierr = 0;
  for (f_int i = 0; i <= p; ++i)
    if (l[i] < -5 || l[i] > 5) { *ierr = 6; return; }
  if (l[p] == 0) { *ierr = 4; return; }
  f_int used = 0;
  // Predictors with code 0 take no part, so at least one other code is needed.
  for (f_int i = 0; i < p; ++i) used += l[i] != 0;
  if (used == 0) { *ierr = 5; return; }
  double sw = 0;
  for (f_int j = 0; j < n; ++j) sw += w[j];
  if (sw <= 0) { *ierr = 1; return; }
  // The subscripts of X run predictor first, those of TX and M observation first, matching the
  // different storage orders.
  auto X = [&](f_int i, f_int j) { return x[i + j * p]; };            // 0-based
  auto Z = [&](f_int j, int c) -> float & { return z[j + (c - 1) * n]; };
  // M holds 1-based observation numbers in sorted order, hence the subtraction of 1 wherever it is
  // read.
  auto M = [&](f_int j, f_int i) -> f_int & { return m[j + i * n]; };
  for (f_int s = 0; s < ns; ++s) {
    float *txs = tx + s * n * p, *tys = ty + s * n;
    auto TX = [&](f_int j, f_int i) -> float & { return txs[j + i * n]; };
    // A negative response code keeps the values the caller put in ty as the starting point.
    if (l[p] > 0)
      for (f_int j = 0; j < n; ++j) tys[j] = y[j];
    for (f_int i = 0; i < p; ++i) {
      if (l[i] == 0) {
        for (f_int j = 0; j < n; ++j) TX(j, i) = 0;
        continue;
      }
      if (l[i] > 0)
        for (f_int j = 0; j < n; ++j) TX(j, i) = X(i, j);
      // The result is ignored on purpose of the start alone: a predictor without usable weight
      // simply begins at zero.
      centre(n, &TX(0, i), w, big);
    }
    if (!centre(n, tys, w, big)) { *ierr = 1; return; }
    double sv = 0;
    for (f_int j = 0; j < n; ++j) sv += (double)w[j] * tys[j] * tys[j];
    sv /= sw;
    // Code 2 means that the raw response has no spread, code 3 that the supplied starting values
    // have none.
    if (sv <= 0) { *ierr = l[p] > 0 ? 2 : 3; return; }
    for (f_int j = 0; j < n; ++j) tys[j] = (float)(tys[j] / std::sqrt(sv));
    // The orders depend only on x and y, which do not change, so they are built for the first
    // solution and reused. Sorting works on a copy in column 1. For y = 5, 2, 9 the response order
    // is 2, 1, 3.
    if (s == 0) {
      f_int one = 1;
      for (f_int j = 0; j < n; ++j) {
        M(j, p) = j + 1;
        Z(j, 1) = y[j];
      }
      acesort_(&Z(0, 1), &M(0, p), &one, n_);
      for (f_int i = 0; i < p; ++i) {
        if (l[i] == 0) continue;
        for (f_int j = 0; j < n; ++j) {
          M(j, i) = j + 1;
          Z(j, 1) = X(i, j);
        }
        acesort_(&Z(0, 1), &M(0, i), &one, n_);
      }
    }
    // pp is passed twice, as the number of predictors and as the iteration limit of the scaling
    // step.
    f_int pp = p;
    acescale_(&pp, n_, w, &sw, tys, txs, delrsq, &pp, &Z(0, 5), &Z(0, 6));
    // Starting from 0 means that the first smooth is accepted only if it explains some of the
    // variance.
    rsq[s] = 0;
    if (aceparms_.nterm > 10) aceparms_.nterm = 10;
    // nterm is a modulus below and has to be at least 1.
    const f_int nterm = std::max<f_int>(aceparms_.nterm, 1);
    float hist[10];
    // No explained fraction can exceed 1, so 100 marks unused slots. With nterm 3 and a small
    // delrsq, the spread stays large until three iterations have filled them.
    for (f_int k = 0; k < 10; ++k) hist[k] = 100;
    f_int iter = 0, pos = 0;
    for (;;) {
      // predictors
      f_int nit = 0;
      float rsqi;
      do {
        rsqi = rsq[s];
        // Column 5 holds the residual of ty from all predictors, in observation order. It is
        // rebuilt on every pass, which keeps rounding errors from piling up.
        for (f_int j = 0; j < n; ++j) {
          double t = tys[j];
          for (f_int i = 0; i < p; ++i)
            if (l[i] != 0) t -= TX(j, i);
          Z(j, 5) = (float)t;
        }
        for (f_int i = 0; i < p; ++i) {
          if (l[i] == 0) continue;
          for (f_int j = 0; j < n; ++j) {
            const f_int k = M(j, i) - 1;
            // Adding the predictor's own transformation back gives the partial residual, which is
            // then smoothed in the order of that predictor.
            Z(j, 1) = Z(k, 5) + TX(k, i);
            Z(j, 2) = X(i, k);
            Z(j, 4) = w[k];
          }
          // The sign of the code only chose the starting values; its size selects the smoother.
          f_int type = std::abs(l[i]);
          acesmothr_(&type, n_, &Z(0, 2), &Z(0, 1), &Z(0, 4), &Z(0, 3), &Z(0, 6));
          double sm = 0;
          for (f_int j = 0; j < n; ++j) sm += (double)Z(j, 4) * Z(j, 3);
          sm /= sw;
          double e = 0;
          for (f_int j = 0; j < n; ++j) {
            Z(j, 3) = (float)(Z(j, 3) - sm);
            const double d = (double)Z(j, 1) - Z(j, 3);
            e += Z(j, 4) * d * d;
          }
          // ty has unit variance, so a mean squared residual of 0.25 gives 0.75 here.
          const double rsqnew = 1 - e / sw;
          // A smooth that does not raise rsq is dropped and leaves both TX and column 5 as they
          // were. On acceptance both change together, so that the next predictor works against the
          // current residual.
          if (rsqnew > rsq[s]) {
            rsq[s] = (float)rsqnew;
            for (f_int j = 0; j < n; ++j) {
              const f_int k = M(j, i) - 1;
              TX(k, i) = Z(j, 3);
              Z(k, 5) = Z(j, 1) - Z(j, 3);
            }
          }
        }
        // With a single used predictor the partial residual is ty itself, so a second pass would
        // repeat the first and the loop ends at once.
        ++nit;
      } while (used > 1 && rsq[s] - rsqi > *delrsq && nit < aceparms_.maxit);
      // response
      for (f_int j = 0; j < n; ++j) {
        const f_int k = M(j, p) - 1;
        Z(j, 2) = y[k];
        Z(j, 4) = w[k];
        double t = 0;
        for (f_int i = 0; i < p; ++i)
          if (l[i] != 0) t += TX(k, i);
        Z(j, 1) = (float)t;
      }
      f_int type = std::abs(l[p]);
      acesmothr_(&type, n_, &Z(0, 2), &Z(0, 1), &Z(0, 4), &Z(0, 3), &Z(0, 6));
      // Takes out the components along earlier solutions so that the new one differs from them.
      // Those have unit variance, so the weighted mean product c is already the projection
      // coefficient.
      for (f_int r = 0; r < s; ++r) {
        const float *t = ty + r * n;
        double c = 0;
        for (f_int j = 0; j < n; ++j) {
          const f_int k = M(j, p) - 1;
          c += (double)w[k] * Z(j, 3) * t[k];
        }
        c /= sw;
        for (f_int j = 0; j < n; ++j) {
          const f_int k = M(j, p) - 1;
          Z(j, 3) = (float)(Z(j, 3) - c * t[k]);
        }
      }
      double sm = 0;
      for (f_int j = 0; j < n; ++j) sm += (double)w[M(j, p) - 1] * Z(j, 3);
      sm /= sw;
      double sv2 = 0;
      for (f_int j = 0; j < n; ++j) {
        const f_int k = M(j, p) - 1;
        Z(j, 3) = (float)(Z(j, 3) - sm);
        // Puts the predictor sum back into observation order. Column 2 is free for this because
        // the smoother has finished with the sorted y, and the next iteration refills it.
        Z(k, 2) = Z(j, 1);
        sv2 += (double)w[k] * Z(j, 3) * Z(j, 3);
      }
      sv2 /= sw;
      // A response smoothed to a constant cannot be rescaled to unit variance.
      if (sv2 <= 0) { *ierr = 3; return; }
      const double sq = std::sqrt(sv2);
      for (f_int j = 0; j < n; ++j) tys[M(j, p) - 1] = (float)(Z(j, 3) / sq);
      double e = 0;
      for (f_int j = 0; j < n; ++j) {
        const double d = (double)tys[j] - Z(j, 2);
        e += w[j] * d * d;
      }
      rsq[s] = (float)(1 - e / sw);
      // hist is a ring of the last nterm fractions; once it is full, the oldest is overwritten.
      hist[pos] = rsq[s];
      pos = (pos + 1) % nterm;
      ++iter;
      float hi = hist[0], lo = hist[0];
      for (f_int k = 1; k < nterm; ++k) {
        hi = std::max(hi, hist[k]);
        lo = std::min(lo, hist[k]);
      }
      if (hi - lo <= *delrsq || iter >= aceparms_.maxit) break;
    }
    // iters is left untouched when tracing is off.
    if (aceparms_.itape > 0) iters[s] = iter;
  }
}
