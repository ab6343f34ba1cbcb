/*
 * lowess.cpp — robust locally weighted scatterplot smoothing in double
 * precision.  Each fitted value is a weighted straight-line fit over the
 * NS nearest points with tricube weights; later passes multiply those by
 * bisquare robustness weights of the previous residuals.  Fits are made
 * only at points at least DELTA apart, the rest interpolated linearly.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "core/evaluator/hooks.h"
#include "core/interface/fortran_util.h"
#include "stats/classic/classic2.h"

namespace {

constexpr long kPollPoints = 1L << 22;

/* One fitted value at xs from the neighbourhood nleft..nright (1-based);
   returns false when every weight is zero. */
bool lowest8_(const double *x, const double *y, f_int n, double xs, double *ys, f_int nleft,
             f_int nright, double *w, bool userw, const double *rw) {
  const double range = x[n - 1] - x[0];
  const double h = std::fmax(xs - x[nleft - 1], x[nright - 1] - xs);
  const double h9 = 0.9990000128746033 * h, h1 = 0.0010000000474974513 * h;
  double a = 0;
  f_int j = nleft, nrt = nleft - 1;
  for (; j <= n; j++) {
    w[j - 1] = 0;
    const double r = std::fabs(x[j - 1] - xs);
    if (r <= h9) {
      if (r <= h1) w[j - 1] = 1;
      else {
        const double q = r / h, c = 1 - q * q * q;
        w[j - 1] = c * c * c;
      }
      if (userw) w[j - 1] *= rw[j - 1];
      a += w[j - 1];
    } else if (x[j - 1] > xs) break;  // everything further right is outside too
    nrt = j;
  }
  if (!(a > 0)) return false;
  for (f_int k = nleft; k <= nrt; k++) w[k - 1] /= a;
  if (h > 0) {
    double xbar = 0;
    for (f_int k = nleft; k <= nrt; k++) xbar += w[k - 1] * x[k - 1];
    double sxx = 0;
    for (f_int k = nleft; k <= nrt; k++) sxx += w[k - 1] * (x[k - 1] - xbar) * (x[k - 1] - xbar);
    if (std::sqrt(sxx) > 0.001 * range) {  // enough spread for a slope
      const double b = (xs - xbar) / sxx;
      for (f_int k = nleft; k <= nrt; k++) w[k - 1] *= 1 + b * (x[k - 1] - xbar);
    }
  }
  double s = 0;
  for (f_int k = nleft; k <= nrt; k++) s += w[k - 1] * y[k - 1];
  *ys = s;
  return true;
}

}  // namespace

/* The robust smooth of (x, y), x ascending. */
void lowess8_(double *x, double *y, f_int *np, double *f, f_int *nsteps, double *delta,
              double *ys, double *rw, double *res) {
  {
    const s_arg_check check("lowess8");
    const double n = check.size(np, "n");
    check(x, n, "x");
    check(y, n, "y");
    check(f, 1, "f");
    check(nsteps, 1, "iter");
    check(delta, 1, "delta");
    check(ys, n, "ys");
    check(rw, n, "rw");
    check(res, n, "res");
  }
  const f_int n = *np;
  if (n < 2) {
    if (n == 1) ys[0] = y[0];
    return;
  }
  f_int ns = (f_int)(*f * (double)n);  // truncated: no rounding allowance
  if (ns < 2) ns = 2;
  if (ns > n) ns = n;
  if (*nsteps < 0) return;
  // The points the local fits have gone over since the last look for a
  // pending interrupt: it is taken once some millions have been (a
  // fraction of a second of work), whatever the neighbourhoods' size.
  long swept = 0;
  for (f_int iter = 1; iter <= *nsteps + 1; iter++) {
    f_int nleft = 1, nright = ns, last = 0, i = 1;
    for (;;) {
      while (nright < n && x[nright] - x[i - 1] < x[i - 1] - x[nleft - 1]) {
        nleft++;
        nright++;
      }
      swept += ns;
      if (swept >= kPollPoints) {
        swept = 0;
        if (SignalPending) process_signal();
      }
      if (!lowest8_(x, y, n, x[i - 1], &ys[i - 1], nleft, nright, res, iter > 1, rw))
        ys[i - 1] = y[i - 1];
      if (last < i - 1) {  // interpolate the skipped points
        const double denom = x[i - 1] - x[last - 1];
        for (f_int j = last + 1; j < i; j++) {
          const double alpha = (x[j - 1] - x[last - 1]) / denom;
          ys[j - 1] = alpha * ys[i - 1] + (1 - alpha) * ys[last - 1];
        }
      }
      last = i;
      const double cut = x[last - 1] + *delta;
      f_int k = last + 1;
      for (; k <= n; k++) {
        if (x[k - 1] > cut) break;
        if (x[k - 1] == x[last - 1]) {  // ties share one fit
          ys[k - 1] = ys[last - 1];
          last = k;
        }
      }
      i = last + 1 > k - 1 ? last + 1 : k - 1;
      if (last >= n) break;
    }
    for (f_int j = 0; j < n; j++) res[j] = y[j] - ys[j];
    if (iter > *nsteps) break;
    for (f_int j = 0; j < n; j++) rw[j] = std::fabs(res[j]);
    sortr8_(rw, np);
    const double cmad = 3 * (rw[n / 2] + rw[n - n / 2 - 1]);  // six times the median |residual|
    // Residuals that are all rounding noise (an exact fit) would give
    // weights of 0 to almost every point and wreck the next pass: stop.
    double ymag = 0;
    for (f_int j = 0; j < n; j++) ymag += std::fabs(y[j]);
    if (cmad <= 1e-7 * ymag / (double)n) break;
    const double c9 = 0.999 * cmad, c1 = 0.001 * cmad;
    for (f_int j = 0; j < n; j++) {
      const double r = std::fabs(res[j]);
      if (r <= c1) rw[j] = 1;
      else if (r > c9) rw[j] = 0;
      else {
        const double u = r / cmad, c = 1 - u * u;
        rw[j] = c * c;
      }
    }
  }
}
