/*
 * lsd_rpq.cpp — rpqlsd: the distribution function or the quantiles of a
 * fitted log-spline density given in truncated-power form.  Tails are
 * integrated and inverted in closed form, the cubic pieces by Gauss-Legendre
 * quadrature (distribution) and through a Simpson table (quantiles).  When
 * the density does not integrate to 1 within 1e-5 on the knot grid, the grid
 * is refined fourfold.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/interface/arg_check.h"
#include "glmx/core/glmx.h"
#include "glmx/logspline/lsd.h"

namespace {
using lsd::LsdPiece;

struct Rpq {
  std::vector<double> s, P;
  std::vector<LsdPiece> pc;
  long n = 0;  // index of the last grid point
  double T = 0;
  bool lb = false, rb = false;
};

void pieces(Rpq &q, const double *coef, const double *t, long K, long step) {
  long ni = q.n;  // intervals 0..n-1
  q.pc.assign(static_cast<size_t>(ni), LsdPiece());
  for (long i = 0; i < ni; ++i) {
    LsdPiece &p = q.pc[i];
    p.c[0] = coef[0];
    p.c[1] = coef[1];
    for (long j = 0; j < K; ++j) {
      if (step * j + 1 > i) break;
      double d = coef[j + 2], c = t[j];
      p.c[3] += d;
      p.c[2] -= 3 * d * c;
      p.c[1] += 3 * d * c * c;
      p.c[0] -= d * c * c * c;
    }
    if (i >= ni - 1) p.c[2] = p.c[3] = 0;
  }
  q.P.assign(static_cast<size_t>(q.n + 1), 0.0);
  q.P[1] = q.lb ? lsd::z2int(q.pc[0], q.s[0], q.s[1]) : lsd::z1int(q.pc[0], 1, q.s[1]);
  for (long i = 1; i + 1 < ni; ++i) q.P[i + 1] = q.P[i] + lsd::z3int(q.pc[i], 2, q.s[i], q.s[i + 1]);
  long l = ni - 1;
  q.P[l + 1] = q.P[l] + (q.rb ? lsd::z2int(q.pc[l], q.s[l], q.s[l + 1]) : lsd::z1int(q.pc[l], -1, q.s[l]));
  q.T = q.P[q.n];
}

// The first segment, from s[0] (the left bound) or minus infinity to s[1],
// for values start..end: the distribution function, or the quantiles.
void getp0(const Rpq &q, double *v, long start, long end) {
  for (long i = start; i <= end; ++i)
    v[i] = (q.lb ? lsd::z2int(q.pc[0], q.s[0], v[i]) : lsd::z1int(q.pc[0], 1, v[i])) / q.T;
}

void getq0(const Rpq &q, double *v, long start, long end) {
  for (long i = start; i <= end; ++i) v[i] = lsd::pqexpi(q.lb ? 2 : 1, q.pc[0], q.s[0], v[i] * q.T);
}

// The last segment, from s[n - 1] to s[n] (the right bound) or infinity,
// with the piece of interval n - 1.
void getp2(const Rpq &q, double *v, long start, long end) {
  const LsdPiece &pl = q.pc[q.n - 1];
  for (long i = start; i <= end; ++i)
    v[i] = 1 - (q.rb ? lsd::z2int(pl, v[i], q.s[q.n]) : lsd::z1int(pl, -1, v[i])) / q.T;
}

void getq2(const Rpq &q, double *v, long start, long end) {
  const LsdPiece &pl = q.pc[q.n - 1];
  for (long i = start; i <= end; ++i) v[i] = lsd::pqexpi(q.rb ? 4 : 3, pl, q.s[q.n], (1 - v[i]) * q.T);
}

void getp1(const Rpq &q, long k, double *v, long start, long end) {
  double a = q.s[k], b = q.s[k + 1], Pa = q.P[k], Pb = q.P[k + 1];
  int rule = end - start > 5 ? 1 : 2;
  const LsdPiece &pc = q.pc[k];
  std::vector<double> I(static_cast<size_t>(end - start + 1));
  I[0] = lsd::z3int(pc, rule, a, v[start]);
  for (long i = start + 1; i <= end; ++i) I[i - start] = I[i - start - 1] + lsd::z3int(pc, rule, v[i - 1], v[i]);
  double tot = I[end - start] + lsd::z3int(pc, rule, v[end], b);
  for (long i = start; i <= end; ++i) v[i] = Pa + (Pb - Pa) * I[i - start] / tot;
}

void getq1(const Rpq &q, long k, double *v, long start, long end) {
  double a = q.s[k], b = q.s[k + 1], Pa = q.P[k], Pb = q.P[k + 1];
  const LsdPiece &pc = q.pc[k];
  double h = (b - a) / 100, f[101], C[51];
  for (int i = 0; i <= 100; ++i) f[i] = lsd::getf(pc, a + i * h);
  C[0] = 0;
  for (int m = 1; m <= 50; ++m) C[m] = C[m - 1] + (f[2 * m - 2] + 4 * f[2 * m - 1] + f[2 * m]) * h / 3;
  double tot = C[50];
  for (int m = 0; m <= 50; ++m) C[m] = Pa + (Pb - Pa) * C[m] / tot;
  int m = 0;
  for (long i = start; i <= end; ++i) {
    double p = v[i];
    while (m < 49 && p > C[m + 1]) ++m;
    double den = C[m + 1] - C[m];
    v[i] = a + 2 * h * m + (den > 0 ? 2 * h * (p - C[m]) / den : 0);
  }
}
}  // namespace

namespace {
// The values in ascending order, as the segments walk them.
void rpqSorted(const double *coef, const double *knots, const double *bounds, bool dist, double *values, long K,
               long nv) {
  lsd::quadalloc();
  Rpq q;
  q.lb = bounds[0] > 0.5;
  q.rb = bounds[2] > 0.5;
  const double *t = knots;
  auto ends = [&](long last) {
    q.s[0] = t[0] - 1;
    if (q.lb) q.s[0] = bounds[1];
    else if (values[0] < q.s[0]) q.s[0] = values[0] - 1;
    q.s[last] = t[K - 1] + 1;
    if (q.rb) q.s[last] = bounds[3];
    else if (values[nv - 1] + 1 > q.s[last]) q.s[last] = values[nv - 1] + 1;
  };
  q.n = K + 1;
  q.s.assign(static_cast<size_t>(q.n + 1), 0.0);
  for (long i = 1; i <= K; ++i) q.s[i] = t[i - 1];
  ends(q.n);
  pieces(q, coef, t, K, 1);
  if (q.T < 0.99999 || q.T > 1.00001) {
    q.n = 4 * K - 2;
    q.s.assign(static_cast<size_t>(q.n + 1), 0.0);
    for (long i = 1; i < q.n; ++i) {
      long j = (i - 1) / 4;
      double h = i / 4.0 - static_cast<double>(j) - 0.25;
      q.s[i] = h == 0 ? t[j] : (1 - h) * t[j] + h * t[j + 1];
    }
    ends(q.n);
    pieces(q, coef, t, K, 4);
  }
  long n = q.n;
  for (long i = 0; i <= n; ++i) q.P[i] /= q.T;
  const std::vector<double> &r = dist ? q.s : q.P;
  long i = 0;
  for (; i < nv && values[i] <= r[0]; ++i) values[i] = dist ? 0 : (q.lb ? bounds[1] : -1e100);
  long st = i;
  while (i < nv && values[i] <= r[1]) ++i;
  if (i > st) (dist ? getp0 : getq0)(q, values, st, i - 1);
  for (long k = 1; k <= n - 2; ++k) {
    st = i;
    while (i < nv && values[i] <= r[k + 1]) ++i;
    if (i > st) (dist ? getp1 : getq1)(q, k, values, st, i - 1);
  }
  st = i;
  while (i < nv && values[i] < r[n]) ++i;
  if (i > st) (dist ? getp2 : getq2)(q, values, st, i - 1);
  for (; i < nv; ++i) values[i] = dist ? 1 : (q.rb ? bounds[3] : 1e100);
}
}  // namespace

GLMX_EXPORT void rpqlsd(double *coef, double *knots, double *bounds, s_int *which, double *values, s_int *nknots,
                        s_int *nvalues) {
  const s_arg_check check("rpqlsd");
  long K = check.size(nknots, "nknots"), nv = check.size(nvalues, "nvalues");
  check(which, 1, "which");
  check(bounds, 4, "bounds");
  check(coef, K + 2.0, "coef");
  check(knots, K, "knots");
  check(values, nv, "values");
  if (K < 1 || nv < 1) return;
  const bool dist = *which != 0;
  bool ascending = true;
  for (long i = 0; i < nv && ascending; ++i)
    ascending = !std::isnan(values[i]) && (i == 0 || values[i - 1] <= values[i]);
  if (ascending) {
    rpqSorted(coef, knots, bounds, dist, values, K, nv);
    return;
  }
  // Values out of order, or missing: the walk along the segments took each
  // value below its predecessor for the predecessor's segment (quantiles of
  // 0.9, 0.1, 0.5 gave 1.2, -3.75, -1.28 for 1.2, -1.18, 0.02), and a
  // missing value sent every later one to the end of the support.  The
  // values present are taken in ascending order and put back in their
  // places; a missing one stays missing.
  std::vector<long> at;
  for (long i = 0; i < nv; ++i)
    if (!std::isnan(values[i])) at.push_back(i);
  if (at.empty()) return;
  std::stable_sort(at.begin(), at.end(), [&](long u, long v) { return values[u] < values[v]; });
  std::vector<double> w(at.size());
  for (size_t j = 0; j < at.size(); ++j) w[j] = values[at[j]];
  rpqSorted(coef, knots, bounds, dist, w.data(), K, static_cast<long>(w.size()));
  for (size_t j = 0; j < at.size(); ++j) values[at[j]] = w[j];
}
