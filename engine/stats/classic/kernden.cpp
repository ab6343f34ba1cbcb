/*
 * kernden.cpp — kernel density estimates on an evenly spaced grid by a
 * window sliding over the sorted sample.  One start index serves all the
 * grid points, so the data must ascend and the grid be visited ascending:
 * when X does not ascend a sorted copy (carrying its weights) is used, and
 * a descending grid (FROM > TO) is visited from its far end.  A kernel
 * code outside the table contributes nothing, so Y is 0 there.
 */
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/classic/classic2.h"

namespace {

enum class family { weighted, sampled, plain };

void density(const double *x0, f_int n, const double *wt0, f_int kernel, double width,
             double from, double to, f_int ngrid, double *y, family fam) {
  if (ngrid <= 0 || n <= 0 || width <= 0) return;
  // the data ascending, with their weights
  std::vector<double> xs, ws;
  const double *x = x0, *wt = wt0;
  if (!std::is_sorted(x0, x0 + n)) {
    std::vector<f_int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](f_int a, f_int b) { return x0[a] < x0[b]; });
    xs.resize(n);
    for (f_int i = 0; i < n; i++) xs[i] = x0[order[i]];
    x = xs.data();
    if (wt0) {
      ws.resize(n);
      for (f_int i = 0; i < n; i++) ws[i] = wt0[order[i]];
      wt = ws.data();
    }
  }
  double sw = 0;
  if (wt)
    for (f_int i = 0; i < n; i++) sw += wt[i];
  else sw = (double)n;
  const double sqrt2pi_s = 2.506627321243286, sqrt2pi_d = 2.5066282746310002;
  const double pi = fam == family::plain ? 3.14159265358979323846 : 3.141590118408203;
  double h = width / 2, lo = -1, hi = 1, norm = 0;
  bool known = true;
  switch (kernel) {
    case 1: case 2: case 3: norm = sw * width / 2; break;
    case 4:
      h = width / 4;
      if (fam == family::plain) {
        lo = -3, hi = 3;
        norm = sw * (width / 2) * 0.5 * 0.9973999857902527 * sqrt2pi_d;
      } else {
        lo = -4, hi = 4;
        norm = sw * (width / 2) * 0.5 * 0.9999366998672485 * sqrt2pi_s;
      }
      break;
    case 5:
      if (fam == family::plain) known = false;
      h = width / 4, lo = -3, hi = 3;
      norm = sw * (width / 2) * 0.5 * 0.9973999857902527 * sqrt2pi_s;
      break;
    default: known = false;
  }
  const double step = (to - from) / (double)std::max<f_int>(ngrid - 1, 1);
  const bool descending = step < 0;
  f_int s = 0;
  for (f_int jj = 0; jj < ngrid; jj++) {
    const f_int j = descending ? ngrid - 1 - jj : jj;  // grid visited ascending
    const double t = from + step * (double)j;
    double sum = 0;
    if (known) {
      for (f_int k = s; k < n; k++) {
        const double u = (x[k] - t) / h;
        if (u > hi) break;
        if (u < lo) {
          if (k == s) s++;  // left of every later window
          continue;
        }
        double v;
        switch (kernel) {
          case 1: v = 0.5; break;
          case 2: v = 1 - std::fabs(u); break;
          case 3: v = (1 + std::cos(pi * u)) / 2; break;
          default: v = std::exp(-u * u / 2);
        }
        sum += (wt ? wt[k] : 1.0) * v;
      }
      y[j] = sum / norm;
    } else y[j] = 0;
  }
}

}  // namespace

void rsmplfitdenw_(double *x, f_int *n, double *wt, f_int *kernel, double *width, double *from,
                   double *to, f_int *ngrid, double *y) {
  {
    const s_arg_check check("rsmplfitdenw");
    const double nd = check.size(n, "n");
    check(x, nd, "x");
    check(wt, nd, "wt");
    check(kernel, 1, "kernel");
    check(width, 1, "width");
    check(from, 1, "from");
    check(to, 1, "to");
    check(y, check.size(ngrid, "ngrid"), "y");
  }
  density(x, *n, wt, *kernel, *width, *from, *to, *ngrid, y, family::weighted);
}
void rsmplfitden_(double *x, f_int *n, f_int *kernel, double *width, double *from, double *to,
                  f_int *ngrid, double *y) {
  {
    const s_arg_check check("rsmplfitden");
    check(x, check.size(n, "n"), "x");
    check(kernel, 1, "kernel");
    check(width, 1, "width");
    check(from, 1, "from");
    check(to, 1, "to");
    check(y, check.size(ngrid, "ngrid"), "y");
  }
  density(x, *n, nullptr, *kernel, *width, *from, *to, *ngrid, y, family::sampled);
}
void fitden8_(double *x, f_int *n, f_int *kernel, double *width, double *from, double *to,
              f_int *ngrid, double *y) {
  {
    const s_arg_check check("fitden8");
    check(x, check.size(n, "n"), "x");
    check(kernel, 1, "kernel");
    check(width, 1, "width");
    check(from, 1, "from");
    check(to, 1, "to");
    check(y, check.size(ngrid, "ngrid"), "y");
  }
  density(x, *n, nullptr, *kernel, *width, *from, *to, *ngrid, y, family::plain);
}
