/*
 * avas_main.cpp — the AVAS entry, its backfitting pass, the integration
 * that turns a spread estimate into a response transformation, and the
 * running-line smoother with a cross-validated span used for the spread.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/additive/ace.h"

namespace {

// Alternates between fitting a sum of predictor transformations to the transformed response and
// reshaping that response so its spread is even along the fit. avas_ standardises y, then each
// pass has rlsmo_ smooth the log residual size against the fit, ctsub_ integrate the inverse
// spread, and avbakfit_ refit the predictors. The routines share z, an n-row work array whose
// columns are counted from 1: column 9 holds the residuals being fitted, column 10 the summed fit.
// Sort orders in m are 1-based, and a predictor takes part when its l entry is positive.
const float kCvSpans[6] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 1.0f};

}  // namespace

// z(., 10) = sum of the used predictor transformations.
void calcmu_(f_int *n_, f_int *p_, f_int *l, float *z, float *tx) {
  const f_int n = *n_, p = *p_;
  for (f_int j = 0; j < n; ++j) {
    float s = 0;
    for (f_int i = 0; i < p; ++i)
      if (l[i] > 0) s += tx[j + i * n];
    z[j + 9 * n] = s;
  }
}

// ty(i) = integral from u(1) to y(i) of the piecewise-linear v (constant
// beyond the ends).
void ctsub_(f_int *n_, float *u, float *v, float *y, float *ty) {
  {
    const s_arg_check check("ctsub");
    const double n = static_cast<double>(check.known(n_, "n"));
    check(u, n, "u");
    check(v, n, "v");
    check(y, n, "y");
    check(ty, n, "ty");
  }
  const f_int n = *n_;
  // The area left of knot j, accumulated once in the order (and the single
  // precision) in which each point's own walk along the knots would add
  // the trapezoids, so every value is the same as that walk's; the knot
  // where a walk stops is found by bisection of the sorted u (a walk per
  // point made the routine quadratic: 15 s at 10^5 points).
  bool sorted = n > 0 && !std::isnan(u[0]);
  // A NaN anywhere in u makes a comparison false, so such input takes the step-by-step walk below
  // instead of the bisection.
  for (f_int j = 1; j < n && sorted; ++j) sorted = u[j - 1] <= u[j];
  std::vector<float> area(sorted ? n : 0);
  if (sorted) {
    float s = 0;
    if (n > 0) area[0] = 0;
    for (f_int j = 1; j < n; ++j) {
      // With u = 0, 1, 3 and v = 1, 3, 1 the areas are 0, 2, 6.
      s += (u[j] - u[j - 1]) * (v[j] + v[j - 1]) / 2;
      area[j] = s;
    }
  }
  for (f_int i = 0; i < n; ++i) {
    const float yi = y[i];
    // Left of the first knot v counts as v[0], so the result is zero or negative.
    if (yi <= u[0]) {
      ty[i] = (yi - u[0]) * v[0];
      continue;
    }
    float s = 0;
    f_int j = 1;
    if (sorted) {
      // first j >= 1 with !(yi > u[j]): the walk adds the areas before it
      j = (f_int)(std::upper_bound(u + 1, u + n, yi, [](float a, float b) { return !(a > b); }) - u);
      s = area[j - 1];
    } else {
      while (j < n && yi > u[j]) {
        s += (u[j] - u[j - 1]) * (v[j] + v[j - 1]) / 2;
        ++j;
      }
    }
    if (j >= n) {
      s += (yi - u[n - 1]) * v[n - 1];
    } else {
      // Here yi lies above u[j - 1] and not above u[j], so the division below never meets two tied
      // knots. With the knots above, y = 2 stops at j = 2: area 2 plus 1 * 0.5 * (6 - 1) = 2.5
      // gives 4.5.
      const float d = yi - u[j - 1];
      s += d * 0.5f * (2 * v[j - 1] + d * (v[j] - v[j - 1]) / (u[j] - u[j - 1]));
    }
    ty[i] = s;
  }
}

// Running-line smooth with the given span (cross = 1: leave-one-out).
void smth_(float *x, float *y, float *w, float *span, float *dof, f_int *n_, f_int *cross,
           float *smo, float *s0, float *rss, float *scr) {
  const f_int n = *n_;
  float xm = 0, ym = 0, var = 0, cov = 0, fbw = 0;
  // Keeps the weighted means and the unnormalised sums of squares and products of the window. The
  // means move first, and the factor fbw / old makes up for measuring the deviation from the new
  // mean. Points 0 and 2 with weight 1 give xm = 1 and var = 2. The first point has no spread to
  // add, and old = 0 would divide by zero.
  auto add = [&](float xt, float yt, float wt) {
    const float old = fbw;
    fbw += wt;
    xm = (old * xm + wt * xt) / fbw;
    ym = (old * ym + wt * yt) / fbw;
    if (old > 0) {
      cov += wt * (xt - xm) * (yt - ym) * fbw / old;
      var += fbw * wt * (xt - xm) * (xt - xm) / old;
    }
  };
  // Undoes add, so the order is reversed: the sums are reduced while the means still include the
  // point, and only then do the means move.
  auto remove = [&](float xo, float yo, float wo) {
    const float old = fbw;
    fbw -= wo;
    if (fbw > 0) {
      cov -= wo * (xo - xm) * (yo - ym) * old / fbw;
      var -= old * wo * (xo - xm) * (xo - xm) / fbw;
      xm = (old * xm - wo * xo) / fbw;
      ym = (old * ym - wo * yo) / fbw;
    } else {
      // An emptied window restarts from exact zeros, so no rounding residue carries over.
      xm = ym = var = cov = 0;
      fbw = 0;
    }
  };
  double sy = 0, sw = 0;
  for (f_int j = 0; j < n; ++j) {
    sy += (double)w[j] * y[j];
    sw += w[j];
  }
  if (*span >= 1) {
    for (f_int j = 0; j < n; ++j) add(x[j], y[j], w[j]);
    for (f_int j = 0; j < n; ++j) {
      // For leave-one-out, the point is taken out before its own prediction and put back after it.
      if (*cross) remove(x[j], y[j], w[j]);
      const float a = var > 0 ? cov / var : 0.0f;
      smo[j] = a * (x[j] - xm);
      if (*cross) add(x[j], y[j], w[j]);
    }
    *s0 = (float)(sy / sw);
    *dof = 1;
  } else {
    // The cast truncates before the halving: n = 25 and span 0.3 give 7, then 3 neighbours on each
    // side. The next line keeps at least one, so that leaving a point out does not empty the
    // window when n > 1.
    f_int ibw = (f_int)((float)n * *span) / 2;
    if (ibw < 1) ibw = 1;
    float *ysave = scr;
    if (!*cross) {
      for (f_int j = 0; j < n; ++j) ysave[j] = y[j];
      // Tied x values get their weighted mean y, so the order within a tie cannot affect the fit.
      // The real y waits in scr and is put back before the residuals are taken.
      for (f_int j = 0; j < n;) {
        // (the run holds j itself, also when x[j] is not a number)
        f_int k = j + 1;
        float s = w[j] * y[j], ww = w[j];
        while (k < n && x[k] == x[j]) {
          s += w[k] * y[k];
          ww += w[k];
          ++k;
        }
        if (k - j > 1)
          for (f_int r = j; r < k; ++r) y[r] = s / ww;
        j = k;
      }
    }
    f_int lo = 0, hi = -1;  // window lo..hi (0-based)
    // Sums the leverages of the points, starting at -1 because the mean is accounted for
    // separately in s0.
    float d = -1;
    for (f_int j = 0; j < n; ++j) {
      const f_int nlo = std::max<f_int>(0, j - ibw), nhi = std::min<f_int>(n - 1, j + ibw);
      while (hi < nhi) {
        ++hi;
        add(x[hi], y[hi], w[hi]);
      }
      while (lo < nlo) {
        remove(x[lo], y[lo], w[lo]);
        ++lo;
      }
      if (*cross) remove(x[j], y[j], w[j]);
      // With no spread in x across the window a slope is undefined, so the fit falls back to the
      // window mean.
      if (var > 0) {
        smo[j] = cov * (x[j] - xm) / var + ym;
        d += w[j] / fbw + w[j] * (x[j] - xm) * (x[j] - xm) / var;
      } else {
        smo[j] = ym;
        d += w[j] / fbw;
      }
      if (*cross) add(x[j], y[j], w[j]);
    }
    *dof = d;
    if (!*cross) {
      for (f_int j = 0; j < n; ++j) y[j] = ysave[j];
      // The windows of tied points differ, so their fits are averaged to give one value per
      // distinct x.
      for (f_int j = 0; j < n;) {
        f_int k = j + 1;
        float s = w[j] * smo[j], ww = w[j];
        while (k < n && x[k] == x[j]) {
          s += w[k] * smo[k];
          ww += w[k];
          ++k;
        }
        if (k - j > 1)
          for (f_int r = j; r < k; ++r) smo[r] = s / ww;
        j = k;
      }
    }
    *s0 = (float)(sy / sw);
    // The result is left as a deviation from s0; rlsmo_ adds s0 back.
    for (f_int j = 0; j < n; ++j) smo[j] -= *s0;
  }
  double r = 0;
  for (f_int j = 0; j < n; ++j) {
    const double e = (double)y[j] - *s0 - smo[j];
    r += w[j] * e * e;
  }
  *rss = (float)(r / sw);
}

// Running-line smooth with its span chosen by cross-validation when 0.
void rlsmo_(float *x, float *y, float *w, float *span, float *dof, f_int *n, float *smo,
            float *rss, float *scr) {
  float s0;
  // The chosen span is written back through the pointer, so in avas_ the search runs on the first
  // pass at most and later passes reuse its span.
  if (*span == 0) {
    float crit[6], cmin = 0;
    f_int one = 1;
    for (int k = 0; k < 6; ++k) {
      float sp = kCvSpans[k];
      smth_(x, y, w, &sp, dof, n, &one, smo, &s0, &crit[k], scr);
      if (k == 0 || crit[k] <= cmin) cmin = crit[k];
    }
    float chosen = kCvSpans[0];
    // Takes the widest span whose error is within 1% of the best. Errors of 1.000 at 0.3, 1.005 at
    // 0.6 and 1.02 or more beyond that select 0.6.
    for (int k = 5; k >= 0; --k)
      if (crit[k] <= 1.01f * cmin) {
        chosen = kCvSpans[k];
        break;
      }
    *span = chosen;
  }
  f_int zero = 0;
  smth_(x, y, w, span, dof, n, &zero, smo, &s0, rss, scr);
  for (f_int j = 0; j < *n; ++j) smo[j] += s0;
}

// Backfitting of the used predictors against the current ty (in z(., 9)).
void avbakfit_(f_int *iter, float *delrsq, float *rsq, double *sw_, f_int *l, float *z,
               f_int *m, float *x, float *r, float *tx, float *w, f_int *n_, f_int *p_,
               f_int *np) {
  const f_int n = *n_, p = *p_;
  const double sw = *sw_;
  auto Z = [&](f_int j, int c) -> float & { return z[j + (c - 1) * n]; };
  calcmu_(n_, p_, l, z, tx);
  // On entry r holds the response; from here on it holds the residuals of the whole current fit,
  // updated in place.
  for (f_int j = 0; j < n; ++j) r[j] = r[j] - Z(j, 10);
  f_int count = 0;
  for (;;) {
    const float rsqi = *rsq;
    for (f_int i = 0; i < p; ++i) {
      if (l[i] <= 0) continue;
      for (f_int j = 0; j < n; ++j) {
        const f_int k = m[j + i * n] - 1;
        // Adding the predictor's own transformation back gives the residual with respect to all
        // the others, laid out in increasing order of x for the smoother.
        Z(j, 1) = r[k] + tx[k + i * n];
        Z(j, 2) = x[k + i * n];
        Z(j, 7) = w[k];
      }
      smothr_(&l[i], n_, &Z(0, 2), &Z(0, 1), &Z(0, 7), &Z(0, 6), &Z(0, 11));
      double sm = 0;
      for (f_int j = 0; j < n; ++j) sm += (double)Z(j, 7) * Z(j, 6);
      sm /= sw;
      double e = 0;
      for (f_int j = 0; j < n; ++j) {
        // Centring keeps a constant from drifting between the transformations.
        Z(j, 6) = (float)(Z(j, 6) - sm);
        const double d = (double)Z(j, 1) - Z(j, 6);
        e += Z(j, 7) * d * d;
      }
      *rsq = (float)(1 - e / sw);
      for (f_int j = 0; j < n; ++j) {
        const f_int k = m[j + i * n] - 1;
        tx[k + i * n] = Z(j, 6);
        // Updated at once, so the next predictor in the same sweep already sees this change. The
        // index k returns from sorted to observation order.
        r[k] = Z(j, 1) - Z(j, 6);
      }
    }
    // A single predictor has no others to adjust to, so one sweep is enough.
    if (*np == 1 || std::fabs(*rsq - rsqi) <= *delrsq) break;
    if (++count >= avasparms_.maxit) break;
  }
  // Only the call before the first pass has iter 0. If it explained nothing, the raw predictors
  // are used, since a fit of all zeros would give the spread estimate nothing to order by.
  if (*rsq == 0 && *iter == 0)
    for (f_int i = 0; i < p; ++i)
      if (l[i] > 0)
        for (f_int j = 0; j < n; ++j) tx[j + i * n] = x[j + i * n];
}

void avas_(f_int *p_, f_int *n_, float *x, float *y, float *w, f_int *l, float *delrsq,
           float *tx, float *ty, float *rsq, f_int *ierr, f_int *m, float *z, float *yspan,
           f_int *iter, float *iters) {
  {
    const s_arg_check check("avas");
    const double p = check.size(p_, "p"), n = check.size(n_, "n");
    check(x, n * p, "x");
    check(y, n, "y");
    check(w, n, "w");
    check(l, p + 1, "l");
    check(delrsq, 1, "delrsq");
    check(tx, n * p, "tx");
    check(ty, n, "ty");
    check(rsq, 1, "rsq");
    check(ierr, 1, "ierr");
    check(m, n * (p + 2), "m");
    check(z, n * 17, "z");
    check(yspan, 1, "span");
    check(iter, 1, "iter");
    check(iters, 200, "iters");
  }
  const f_int n = *n_, p = *p_;
  auto Z = [&](f_int j, int c) -> float & { return z[j + (c - 1) * n]; };
  auto M = [&](f_int j, f_int i) -> f_int & { return m[j + i * n]; };
  *ierr = 0;
  f_int np = 0;
  for (f_int i = 0; i < p; ++i) np += l[i] > 0;
  double sw = 0, sy = 0, syy = 0;
  for (f_int j = 0; j < n; ++j) {
    sw += w[j];
    sy += (double)w[j] * y[j];
  }
  const double ym = sy / sw;
  for (f_int j = 0; j < n; ++j) syy += w[j] * ((double)y[j] - ym) * ((double)y[j] - ym);
  const double ysd = std::sqrt(syy / sw);
  f_int one = 1;
  for (f_int j = 0; j < n; ++j) {
    ty[j] = (float)((y[j] - ym) / ysd);
    M(j, p) = j + 1;
    Z(j, 1) = y[j];
  }
  acesort_(&Z(0, 1), &M(0, p), &one, n_);
  // The predictors never change, so their orders are found once and reused by every backfitting
  // call. The sort works on a copy in column 1.
  for (f_int i = 0; i < p; ++i) {
    if (l[i] <= 0) continue;
    for (f_int j = 0; j < n; ++j) {
      M(j, i) = j + 1;
      Z(j, 1) = x[j + i * n];
    }
    acesort_(&Z(0, 1), &M(0, i), &one, n_);
  }
  *rsq = 0;
  *iter = 0;
  // hist has ten slots, so the shared parameter itself is cut to fit.
  if (avasparms_.nterm > 10) avasparms_.nterm = 10;
  const f_int nterm = std::max<f_int>(avasparms_.nterm, 1);
  float hist[10];
  // 100 is beyond any possible R-squared, so the range test at the end of the loop cannot normally
  // pass until nterm real values have replaced these.
  for (int k = 0; k < 10; ++k) hist[k] = 100;
  for (f_int i = 0; i < p; ++i)
    for (f_int j = 0; j < n; ++j) tx[j + i * n] = 0;
  // avbakfit_ turns its response into residuals in place, so it gets a copy and ty survives.
  for (f_int j = 0; j < n; ++j) Z(j, 9) = ty[j];
  avbakfit_(iter, delrsq, rsq, &sw, l, z, m, x, &Z(0, 9), tx, w, n_, p_, &np);
  f_int pos = 0;
  for (;;) {
    ++*iter;
    // With code 4 for the response, ty stays the standardised y and the loop ends after one pass.
    if (l[p] != 4) {
      calcmu_(n_, p_, l, z, tx);
      for (f_int j = 0; j < n; ++j) {
        float u = ty[j] - Z(j, 10);
        // Keeps the logarithm finite for an exact fit: the floor gives about -23.
        if (std::fabs(u) < 1e-10f) u = 1e-10f;
        Z(j, 3) = std::log(std::sqrt(u * u));
        M(j, p + 1) = j + 1;
      }
      // This reorders column 10 itself. Until calcmu_ refills it, columns 4 to 10 run in order of
      // the fit, while ty, w and tx stay in observation order and are reached through M.
      acesort_(&Z(0, 10), &M(0, p + 1), &one, n_);
      for (f_int j = 0; j < n; ++j) {
        const f_int k = M(j, p + 1) - 1;
        Z(j, 4) = Z(k, 3);
        Z(j, 5) = w[k];
      }
      float dof, rss;
      rlsmo_(&Z(0, 10), &Z(0, 4), &Z(0, 5), yspan, &dof, n_, &Z(0, 6), &rss, &Z(0, 7));
      for (f_int j = 0; j < n; ++j) {
        const f_int k = M(j, p + 1) - 1;
        // Turns the smoothed log spread into its inverse: a spread of 2 gives 0.5. Being positive,
        // it makes the integral increasing, so ty keeps its order, and stretches are compressed
        // where the spread is large.
        Z(j, 7) = std::exp(-Z(j, 6));
        Z(j, 8) = ty[k];
      }
      ctsub_(n_, &Z(0, 10), &Z(0, 7), &Z(0, 8), &Z(0, 9));
      double sm = 0;
      for (f_int j = 0; j < n; ++j) sm += (double)w[M(j, p + 1) - 1] * Z(j, 9);
      sm /= sw;
      double sv1 = 0, sv2 = 0;
      for (f_int j = 0; j < n; ++j) {
        const f_int k = M(j, p + 1) - 1;
        ty[k] = (float)(Z(j, 9) - sm);
      }
      for (f_int j = 0; j < n; ++j) {
        const f_int k = M(j, p + 1) - 1;
        sv1 += (double)w[k] * Z(j, 10) * Z(j, 10);
        sv2 += (double)w[k] * ty[k] * ty[k];
      }
      sv1 /= sw;
      sv2 /= sw;
      const double s2 = std::sqrt(sv2), s1 = std::sqrt(sv1);
      // Unit variance of ty is what lets 1 minus the mean squared residual serve as R-squared,
      // here and in avbakfit_. The transformations are scaled by s1 so that their sum has unit
      // mean square too.
      for (f_int j = 0; j < n; ++j) ty[j] = (float)(ty[j] / s2);
      for (f_int i = 0; i < p; ++i)
        if (l[i] > 0)
          for (f_int j = 0; j < n; ++j) tx[j + i * n] = (float)(tx[j + i * n] / s1);
    }
    for (f_int j = 0; j < n; ++j) Z(j, 9) = ty[j];
    avbakfit_(iter, delrsq, rsq, &sw, l, z, m, x, &Z(0, 9), tx, w, n_, p_, &np);
    calcmu_(n_, p_, l, z, tx);
    float e = 0;
    for (f_int j = 0; j < n; ++j) {
      const float d = ty[j] - Z(j, 10);
      e += (float)(w[j] / sw) * d * d;
    }
    *rsq = 1 - e;
    // iters holds two columns of 100, pass number and R-squared; later passes go unrecorded.
    if (*iter <= 100) {
      iters[*iter - 1] = (float)*iter;
      iters[*iter - 1 + 100] = *rsq;
    }
    hist[pos] = *rsq;
    pos = (pos + 1) % nterm;
    float hi = hist[0], lo = hist[0];
    for (f_int k = 1; k < nterm; ++k) {
      hi = std::max(hi, hist[k]);
      lo = std::min(lo, hist[k]);
    }
    // Stops once the last nterm values of R-squared span no more than delrsq, so one small step
    // alone does not end the loop unless nterm is 1 or 2.
    if (hi - lo <= *delrsq) break;
    if (*iter >= avasparms_.maxit || l[p] == 4) break;
  }
}
