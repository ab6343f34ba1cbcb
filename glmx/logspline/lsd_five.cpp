/*
 * lsd_five.cpp — starting knots at weighted quantiles of the distinct
 * observation values (spaced geometrically towards the extremes when a tail
 * is fitted, at least one distinct value apart), and the collapsing of
 * consecutive duplicate rows of paired data columns.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "glmx/core/glmx.h"
#include "glmx/logspline/lsd.h"

namespace lsd {

// Turns sorted, weighted observations into starting knots and packs paired columns whose
// neighbouring rows agree. Both knot entry points first merge tied observations into distinct
// values with summed weights, then pass these to one placement routine. That routine takes target
// quantiles, even or widening from the ends, finds them on the cumulative weights as fractional
// indices, spreads the indices apart and interpolates the values. The knot count in ip is both a
// request and a result, since it may come back smaller. The row packing stands apart and shares no
// state with the knot code.
void five00(double *r, long k, double N) {
  double h = (k - 1) / 2.0;
  long M = static_cast<long>(std::floor(h + 0.99)), F = static_cast<long>(std::floor(h));
  double lo = std::min(0.0, 4 - std::pow((N - 1) / 4, 1.0 / static_cast<double>(M - 1))), hi = 3;
  for (long j = 0; j < k; ++j) r[j] = 0;
  r[0] = 1;
  r[k - 1] = N;
  for (int pass = 0; pass < 100; ++pass) {
    if (pass > 0 && hi - lo <= 1e-4) break;
    // Bisection on c: a larger c makes the steps grow more slowly. With k = 7, N = 49 and c = 1.5
    // the steps are 4, 10 and 10, so the ranks are 5, 15 and 25, and 25 is exactly the centre (N +
    // 1) / 2.
    double c = (lo + hi) / 2, t = 1, step = 4;
    for (long j = 1; j <= F; ++j) {
      t += step;
      r[j] = t;
      r[k - 1 - j] = N + 1 - t;
      step *= std::max(4 - static_cast<double>(j) * c, 1.0);
    }
    if (k == 2 * M) t += step / 2;
    else r[M] = (N + 1) / 2;
    if (N + 1 <= 2 * t) lo = c;
    else hi = c;
  }
  for (long j = 0; j < k; ++j) r[j] = (r[j] - 1) / (N - 1);
}

void fivenew(const double *v, double *knots, s_int *ip, double *w, long m) {
  for (long i = 1; i < m; ++i) w[i] += w[i - 1];
  double w0 = w[0];
  // The weights become cumulative and start at zero: 2, 1, 3 turns into 0, 1, 4, so quantile 0
  // falls on the first value and quantile 1 on the last.
  for (long i = 0; i < m; ++i) w[i] -= w0;  // first weight dropped
  double total = w[m - 1];
  double N = std::floor(total);
  // Fewer knots than distinct values, so a single distinct value yields no knots.
  long k = std::min<long>(ip[9], m - 1);
  ip[9] = k;
  std::vector<double> r(static_cast<size_t>(std::max<long>(k, 1)), 0.0);
  if (k >= 2) {
    if (ip[11] + ip[12] != 0) five00(r.data(), k, N);
    else
      for (long j = 0; j < k; ++j) r[j] = static_cast<double>(j) / static_cast<double>(k - 1);
  }
  std::vector<double> L(static_cast<size_t>(std::max<long>(k, 1)), 0.0);
  if (k >= 1) L[0] = 0;
  if (k >= 2) L[k - 1] = static_cast<double>(m - 1);
  for (long j = 1; j + 1 < k; ++j) {
    double tg = r[j] * total;
    // L holds fractional indices: with cumulative weights 0, 1, 4 a target of 2 gives 1 + 1/3.
    // Targets ascend, so the scan can start at the previous knot's index.
    for (long i = std::max<long>(static_cast<long>(std::floor(L[j - 1])), 1); i <= m - 1; ++i)
      if (w[i - 1] <= tg && tg <= w[i]) L[j] = static_cast<double>(i - 1) + (tg - w[i - 1]) / (w[i] - w[i - 1]);
  }
  long lo = 0, hi = k - 1;
  while (hi - lo > 1) {
    for (long j = lo + 1; j <= hi - 1; ++j) {
      L[j] = std::max(L[j], L[lo] + static_cast<double>(j - lo));
      L[j] = std::min(L[j], L[hi] - static_cast<double>(hi - j));
    }
    if (hi - lo > 2) {
      // dd is how much the inner positions lack of one index per gap. It is shared in proportion
      // to the slack on either side: positions 0, 3, _, 3.5, 10 lack 1.5, and the inner pair moves
      // to 2.6 and 4.6.
      double dd = static_cast<double>(hi - lo - 2) - (L[hi - 1] - L[lo + 1]);
      if (dd > 0) {
        double eR = L[hi] - L[hi - 1] - 1, eL = L[lo + 1] - L[lo] - 1;
        if (eR > 0 && eL > 0) {
          L[hi - 1] += dd * eR / (eR + eL);
          L[lo + 1] -= dd * eL / (eR + eL);
        } else if (eR <= 0) {
          L[lo + 1] -= dd;
        } else {
          L[hi - 1] += dd;
        }
      }
    }
    ++lo;
    --hi;
  }
  for (long j = 0; j < k; ++j) {
    if (j == 0) {
      knots[j] = v[0];
    } else if (j == k - 1) {
      knots[j] = v[m - 1];
    } else {
      long i = static_cast<long>(std::floor(L[j]));
      // Keeps v[i + 1] inside the array.
      i = std::clamp<long>(i, 0, m - 2);
      knots[j] = v[i] + (v[i + 1] - v[i]) * (L[j] - static_cast<double>(i));
    }
  }
  for (long i = 0; i < m; ++i) w[i] += w0;
  // Undoes the running sum from the end, because each difference needs a predecessor that is still
  // cumulative.
  for (long i = m - 1; i >= 1; --i) w[i] -= w[i - 1];
}

namespace {
void distinct(const double *x, const double *wt, const s_int *counts, const s_int *ties, long n,
              std::vector<double> &v, std::vector<double> &w) {
  long q = 0;
  for (long i = 0; i < n; ++i) {
    if (counts && counts[i] <= 0) continue;
    double wi = counts ? counts[i] * wt[i] : wt[i];
    // ties is indexed by kept observations, so rows skipped for a zero count do not advance it.
    if (ties[q] != 0 && !v.empty()) w.back() += wi;
    else v.push_back(x[i]), w.push_back(wi);
    ++q;
  }
}
}  // namespace

void fiveN(const double *x, double *knots, s_int *ip, const double *weights, const s_int *counts,
           const s_int *ties) {
  std::vector<double> v, w;
  distinct(x, weights, counts, ties, ip[0], v, w);
  if (v.empty()) {
    ip[9] = 0;
    return;
  }
  fivenew(v.data(), knots, ip, w.data(), static_cast<long>(v.size()));
}

}  // namespace lsd

GLMX_EXPORT void five(double *x, double *knots, s_int *ip, double *weights, s_int *ties) {
  const s_arg_check check("five");
  check(ip, 13, "ip");
  if (ip[0] == S_INT_NA || ip[9] == S_INT_NA) S_error("five: the counts in argument ip must not be NA");
  const double n = static_cast<double>(ip[0]);
  check(x, n, "x");
  check(weights, n, "weights");
  check(ties, n, "ties");
  check(knots, static_cast<double>(ip[9]), "knots");
  std::vector<double> v, w;
  lsd::distinct(x, weights, nullptr, ties, ip[0], v, w);
  if (v.empty()) {
    ip[9] = 0;
    return;
  }
  lsd::fivenew(v.data(), knots, ip, w.data(), static_cast<long>(v.size()));
}

GLMX_EXPORT void uniqMAT(s_int *ip2, double *a, double *b, double *c, double *d, s_int *counts) {
  const s_arg_check check("uniqMAT");
  check(ip2, 3, "ip2");
  if (ip2[0] == S_INT_NA) S_error("uniqMAT: the row count in argument ip2 must not be NA");
  long n = ip2[0];
  bool wide = ip2[1] == 1;
  check(a, 2.0 * n, "a");
  check(b, 2.0 * n, "b");
  if (wide) {
    check(c, 2.0 * n, "c");
    check(d, 2.0 * n, "d");
  }
  check(counts, n, "counts");
  if (n <= 0) {
    ip2[2] = 0;
    return;
  }
  auto same = [&](long i, long j) {
    bool s = std::fabs(a[i] - a[j]) <= lsd::kEpsiron && std::fabs(a[i + n] - a[j + n]) <= lsd::kEpsiron;
    if (wide) s = s && std::fabs(c[i] - c[j]) <= lsd::kEpsiron && std::fabs(c[i + n] - c[j + n]) <= lsd::kEpsiron;
    return s;
  };
  std::vector<long> keep{0};
  for (long i = 1; i < n; ++i) {
    // Rows are compared with their direct predecessor, not with the kept row, so a chain of tiny
    // differences collapses into one. The count is added to what the caller put in the group's
    // slot.
    if (same(i, i - 1)) counts[keep.size() - 1] += 1;
    else keep.push_back(i);
  }
  long m = static_cast<long>(keep.size());
  auto rewrite = [&](double *M) {
    // The second column moves from offset n to offset m, so a buffer is needed: with n = 4 and
    // rows 0 and 2 kept, writing slot 2 in place would destroy row 2 before it is read.
    std::vector<double> o(static_cast<size_t>(2 * m));
    for (long r = 0; r < m; ++r) {
      o[r] = M[keep[r]];
      o[r + m] = M[keep[r] + n];
    }
    std::copy(o.begin(), o.end(), M);
  };
  rewrite(a);
  rewrite(b);
  if (wide) {
    rewrite(c);
    rewrite(d);
  }
  ip2[2] = m;
}
