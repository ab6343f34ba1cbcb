/*
 * smooth43.cpp — resistant nonlinear smoothers of an equally spaced
 * sequence: running medians of 4 and of 3 (repeated), splitting of
 * two-point peaks and valleys, running means of 2, Hanning, and the
 * compound smoother 4(3RSR)2H with its "twice" form.  Each stage has its
 * own end-point rule.  Arrays are 1-based in the comments, 0-based here.
 */
#include <algorithm>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/classic/classic.h"
#include "stats/classic/classic2.h"

namespace {
double med3(double a, double b, double c) {
  if (a > b) std::swap(a, b);
  return c <= a ? a : (c >= b ? b : c);
}
}  // namespace

double xmed38_(double *a1, double *a2, double *a3) { return med3(*a1, *a2, *a3); }

/* The mean of the two middle values of four. */
double xmed48_(double *v) {
  double s[4] = {v[0], v[1], v[2], v[3]};
  std::sort(s, s + 4);
  return (s[1] + s[2]) / 2;
}

/* Running medians of 4: N-1 values centred between the data positions. */
void x48_(double *x, double *y, f_int *np) {
  const f_int n = *np;
  if (n < 5) return;
  for (f_int i = 0; i + 3 < n; i++) y[i + 1] = xmed48_(&x[i]);
  double v[4] = {x[0], x[1], y[1], 3 * y[1] - 2 * y[2]};
  y[0] = xmed48_(v);
  double u[4] = {x[n - 1], x[n - 2], y[n - 3], 3 * y[n - 3] - 2 * y[n - 4]};
  y[n - 2] = xmed48_(u);
}

/* Running medians of 3 until nothing changes, then the end rule. */
void x3r8_(double *y, double *w, f_int *np) {
  const f_int n = *np;
  if (n < 3) return;
  for (f_int pass = 0; pass < n; pass++) {
    bool changed = false;
    for (f_int i = 1; i + 1 < n; i++) {
      w[i] = med3(y[i - 1], y[i], y[i + 1]);
      if (w[i] != y[i]) changed = true;
    }
    if (!changed) break;
    for (f_int i = 1; i + 1 < n; i++) y[i] = w[i];
  }
  y[0] = med3(3 * y[1] - 2 * y[2], y[0], y[1]);
  y[n - 1] = med3(3 * y[n - 2] - 2 * y[n - 3], y[n - 1], y[n - 2]);
}

/* One splitting pass over the two-point peaks and valleys.  Steps that
   would reach outside Y(1..N) on a short sequence are skipped. */
void split8_(double *y, double *p, f_int *q, f_int *np) {
  const f_int n = *np;
  if (n < 2) return;
  // 1-based views
  double *Y = y - 1, *P = p - 1;
  f_int *Q = q - 1;
  for (f_int i = 1; i < n; i++) Q[i] = Y[i] < Y[i + 1] ? -1 : (Y[i] > Y[i + 1] ? 1 : 0);
  Q[n] = 2;
  for (f_int j = 2; j <= n - 2; j++) {
    if (Q[j] == 0 && Q[j - 1] * Q[j + 1] >= 0) {  // not a two-point peak or valley
      Q[j] = 1;
      for (f_int k = j + 1; k <= n - 2 && Q[k] == 0; k++) Q[k] = 1;
    }
  }
  for (f_int j = 3; j <= n - 3; j++) {
    if (Q[j] != 0) continue;
    P[j] = med3(3 * Y[j - 1] - 2 * Y[j - 2], Y[j], Y[j - 1]);
    P[j + 1] = med3(3 * Y[j + 2] - 2 * Y[j + 3], Y[j + 1], Y[j + 2]);
  }
  if (n >= 5 && Q[2] == 0) Y[3] = med3(3 * Y[4] - 2 * Y[5], Y[3], Y[4]);
  if (n >= 5 && Q[n - 2] == 0) Y[n - 2] = med3(3 * Y[n - 3] - 2 * Y[n - 4], Y[n - 2], Y[n - 3]);
  for (f_int j = 3; j <= n - 3; j++) {
    if (Q[j] != 0) continue;
    Y[j] = P[j];
    Y[j + 1] = P[j + 1];
  }
}

/* Splitting and 3R repeated until nothing changes (at most N rounds). */
void splitr8_(double *y, double *w, double *p, f_int *q, f_int *np) {
  const f_int n = *np;
  for (f_int round = 0; round < n; round++) {
    std::copy(y, y + n, w);
    split8_(y, p, q, np);
    x3r8_(y, p, np);
    if (std::equal(y, y + n, w)) break;
  }
}

/* Running means of 2. */
void x28_(double *x, double *y, f_int *np) {
  for (f_int i = 0; i + 1 < *np; i++) y[i] = (x[i] + x[i + 1]) / 2;
}

/* Hanning of Y(2..N-1) from the old values. */
void han8_(double *y, double *w, f_int *np) {
  const f_int n = *np;
  if (n < 3) return;
  std::copy(y, y + n, w);
  for (f_int i = 1; i + 1 < n; i++) y[i] = (w[i - 1] + 2 * w[i] + w[i + 1]) / 4;
}

/* The compound smoother 4(3RSR)2H. */
void x43s2h8_(double *x, double *y, f_int *np) {
  const s_arg_check check("x43s2h8");
  const f_int n = check.size(np, "n");
  check(x, n, "x");
  check(y, n, "y");
  if (n <= 4) vclassic::fail("Error: x43s2h: too few points");
  f_int m = n - 1;
  std::vector<double> w(n), p(n);
  std::vector<f_int> q(n);
  x48_(x, y, np);
  x3r8_(y, w.data(), &m);
  splitr8_(y, w.data(), p.data(), q.data(), &m);
  std::copy(y, y + m, w.begin());
  x28_(w.data(), y + 1, &m);  // back onto the data positions 2..N-1
  y[0] = (2.5 * y[1] - 1.5 * y[2] + w[0]) / 2;
  y[n - 1] = (2.5 * y[n - 2] - 1.5 * y[n - 3] + w[m - 1]) / 2;
  han8_(y, p.data(), np);
  y[0] = y[1] + (y[0] - y[2]) / 2;
  y[n - 1] = y[n - 2] + (y[n - 1] - y[n - 3]) / 2;
}

/* Twicing: S(X) + S(X - S(X)). */
void twice8_(double *x, double *y, f_int *np, smooth8_fn s) {
  const f_int n = *np;
  if (n < 1) vclassic::fail("Error: twice: too few points");
  std::vector<double> c(x, x + n), r(n);
  s(c.data(), y, np);
  for (f_int i = 0; i < n; i++) c[i] = x[i] - y[i];
  s(c.data(), r.data(), np);
  for (f_int i = 0; i < n; i++) y[i] += r[i];
}

void x43tw8_(double *x, double *y, f_int *n) {
  const s_arg_check check("x43tw8");
  const double len = check.size(n, "n");
  check(x, len, "x");
  check(y, len, "y");
  twice8_(x, y, n, x43s2h8_);
}
