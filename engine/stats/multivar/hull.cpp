/*
 * hull.cpp — convex hull and convex hull peeling of points in the plane.
 *
 * dchull_ takes the centroid G of the first non-collinear triple as an
 * interior point, sorts the points by their angle about G, links them into a
 * circle and removes every point that lies inside the triangle of G and its
 * two neighbours, stepping back after each removal.  Of several points on one
 * ray from G only the farthest stays; with `keep` its exact repeats are listed
 * after it.  dchpeel_ removes hull after hull and numbers the layers.
 *
 * Indices in the work vectors are 1-based, as their callers see them.
 */
#include "core/interface/arg_check.h"
#include "stats/multivar/hull.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "core/interface/interface.h"

namespace {

constexpr double AtG = 100;  // angle of a point lying exactly at G

// Unlinks node i (1-based) from the circle.
void unlink(f_int i, f_int *next, f_int *prev) {
  next[prev[i - 1] - 1] = next[i - 1];
  prev[next[i - 1] - 1] = prev[i - 1];
}

double dist2(const double *x, const double *y, f_int i, double gx, double gy) {
  const double dx = x[i - 1] - gx, dy = y[i - 1] - gy;
  return dx * dx + dy * dy;
}


// Whether (i, j, k) (0-based) is a triple the interior point may come from:
// neither j nor k coincides with i and the slopes from i to j and from i to k
// differ (one of the two rays vertical, the other not, counts as differing).
bool accepts(const double *x, const double *y, f_int i, f_int j, f_int k) {
  const double dx1 = x[j] - x[i], dy1 = y[j] - y[i];
  const double dx2 = x[k] - x[i], dy2 = y[k] - y[i];
  if ((dx1 == 0 && dy1 == 0) || (dx2 == 0 && dy2 == 0)) return false;
  if (dx1 == 0 && dx2 == 0) return false;
  return dx1 * dx2 == 0 || dy1 / dx1 != dy2 / dx2;
}

bool coincides(const double *x, const double *y, f_int i, f_int m) {
  return x[m] - x[i] == 0 && y[m] - y[i] == 0;
}

// The first accepted triple with base i in the order of the nested search
// (j, then k, ascending), found in one pass over the points after i.  Let j0
// be the first point not at i: if no k goes with j0, every later point lies
// on j0's ray class (all vertical, or all of j0's slope), and a later pair
// can then only be accepted when the product of its x differences
// underflows to 0, which the suffix minima of |dx| find directly.
bool triple_from(const double *x, const double *y, f_int n, f_int i, f_int *tj, f_int *tk) {
  f_int j0 = i + 1;
  while (j0 < n - 1 && coincides(x, y, i, j0)) ++j0;
  if (j0 >= n - 1) return false;
  for (f_int k = j0 + 1; k < n; ++k)
    if (accepts(x, y, i, j0, k)) {
      *tj = j0;
      *tk = k;
      return true;
    }
  if (x[j0] - x[i] == 0) return false;  // every later point is on the vertical through i
  // Suffix minima of |dx| over the later points not at i.
  std::vector<double> low(n + 1, HUGE_VAL);
  for (f_int m = n - 1; m > j0; --m)
    low[m] = coincides(x, y, i, m) ? low[m + 1] : std::min(low[m + 1], std::fabs(x[m] - x[i]));
  for (f_int j = j0 + 1; j < n - 1; ++j) {
    if (coincides(x, y, i, j)) continue;
    if (std::fabs(x[j] - x[i]) * low[j + 1] != 0) continue;
    for (f_int k = j + 1; k < n; ++k)
      if (accepts(x, y, i, j, k)) {
        *tj = j;
        *tk = k;
        return true;
      }
  }
  return false;
}

// Exponent of the lowest set bit of a nonzero finite double.
int low_bit(double v) {
  int e = 0;
  const double m = std::frexp(std::fabs(v), &e);  // v = m 2^e, 0.5 <= m < 1
  const uint64_t bits = static_cast<uint64_t>(std::ldexp(m, 53));
  return e - 53 + __builtin_ctzll(bits);
}

// True when no base can give an accepted triple for a reason the slope test
// cannot escape: every point on one vertical or one horizontal line, every y
// the same power-of-two multiple of its x (then each dy is that multiple of
// its dx, exactly), or coordinates on a common binary grid small enough for
// every difference to be exact and lying exactly on one line (then every
// slope is one rational number, rounded alike).  Values are kept well inside
// the range where the products of differences neither overflow nor underflow.
bool surely_collinear(const double *x, const double *y, f_int n) {
  auto tame = [&](const double *v) {
    for (f_int m = 0; m < n; ++m)
      if (v[m] != 0 && !(std::fabs(v[m]) >= 0x1p-400 && std::fabs(v[m]) <= 0x1p400)) return false;
    return true;
  };
  if (!tame(x) || !tame(y)) return false;
  auto constant = [&](const double *v) {
    for (f_int m = 1; m < n; ++m)
      if (v[m] != v[0]) return false;
    return true;
  };
  if (constant(x) || constant(y)) return true;
  f_int r = 0;
  while (r < n && x[r] == 0) ++r;
  if (r < n) {
    const double s = y[r] / x[r];
    int e = 0;
    if (s != 0 && std::frexp(std::fabs(s), &e) == 0.5 && e > -60 && e < 60) {
      bool multiple = true;
      for (f_int m = 0; m < n && multiple; ++m) multiple = y[m] == s * x[m];
      if (multiple) return true;
    }
  }
  // A common grid 2^g with every |value| below 2^(g + 52): differences are
  // exact integers of the grid below 2^53 and cross products fit 128 bits.
  auto grid = [&](const double *v, int *g) {
    int lo = INT_MAX;
    double top = 0;
    for (f_int m = 0; m < n; ++m)
      if (v[m] != 0) {
        lo = std::min(lo, low_bit(v[m]));
        top = std::max(top, std::fabs(v[m]));
      }
    *g = lo == INT_MAX ? 0 : lo;
    return top < std::ldexp(1.0, *g + 52);
  };
  int gx = 0, gy = 0;
  if (!grid(x, &gx) || !grid(y, &gy)) return false;
  auto ix = [&](f_int m) { return static_cast<int64_t>(std::ldexp(x[m], -gx)); };
  auto iy = [&](f_int m) { return static_cast<int64_t>(std::ldexp(y[m], -gy)); };
  f_int b = 1;
  while (b < n && ix(b) == ix(0) && iy(b) == iy(0)) ++b;
  if (b == n) return true;
  const int64_t ux = ix(b) - ix(0), uy = iy(b) - iy(0);
  for (f_int m = 1; m < n; ++m) {
    const __int128 cross = static_cast<__int128>(ux) * (iy(m) - iy(0)) -
                           static_cast<__int128>(uy) * (ix(m) - ix(0));
    if (cross != 0) return false;
  }
  return true;
}

// The first accepted triple (i, j, k) in the order i, then j, then k.  One
// pass per base; once a base fails, points that are provably collinear for
// every base end the search at once, so long runs of collinear points do not
// cost a pass per point.
bool first_triple(const double *x, const double *y, f_int n, f_int *ti, f_int *tj, f_int *tk) {
  for (f_int i = 0; i < n - 2; ++i) {
    if (triple_from(x, y, n, i, tj, tk)) {
      *ti = i;
      return true;
    }
    if (i == 0 && surely_collinear(x, y, n)) return false;
  }
  return false;
}

// Cross product of (j - i) and (k - i).
double cross(const double *x, const double *y, f_int i, f_int j, f_int k) {
  return (x[j] - x[i]) * (y[k] - y[i]) - (y[j] - y[i]) * (x[k] - x[i]);
}

// The centroid of a triple whose angle at i is all but flat lies all but on
// the line through it, where the angle order and the inside test about it
// are ruled by rounding (points off the hull kept, its ends dropped).  Such a
// triple is replaced by i, the point b farthest from i and the point c
// farthest from the line through i and b; when even c lies within 1e-12 of
// |ib| of that line, every point does, and the points count as collinear
// (false).  A triple with room to spare is kept as it is.
bool roomy_triple(const double *x, const double *y, f_int n, f_int *ti, f_int *tj, f_int *tk) {
  auto len = [&](f_int a, f_int b) { return std::hypot(x[b] - x[a], y[b] - y[a]); };
  const f_int i = *ti;
  if (std::fabs(cross(x, y, i, *tj, *tk)) >= 1e-6 * len(i, *tj) * len(i, *tk)) return true;
  f_int b = i;
  double far = 0;
  for (f_int m = 0; m < n; ++m)
    if (len(i, m) > far) {
      far = len(i, m);
      b = m;
    }
  f_int c = i;
  double off = 0;
  for (f_int m = 0; m < n; ++m)
    if (std::fabs(cross(x, y, i, b, m)) > off) {
      off = std::fabs(cross(x, y, i, b, m));
      c = m;
    }
  if (!(off > 1e-12 * far * far)) return false;
  *tj = b;
  *tk = c;
  return true;
}

}  // namespace

S_EXPORT f_int dinside_(const double *x, const double *y, const f_int *i_, const f_int *j_,
                        const f_int *k_, const double *gx, const double *gy, const double *eps,
                        const f_int *keep) {
  const double xi = x[*i_ - 1], yi = y[*i_ - 1], xj = x[*j_ - 1], yj = y[*j_ - 1];
  const double xk = x[*k_ - 1], yk = y[*k_ - 1];
  const double num = (*gx - xi) * (yk - yi) - (*gy - yi) * (xk - xi);
  const double den = (*gx - xj) * (yk - yi) - (*gy - yj) * (xk - xi);
  const double t = 1 - num / den;
  if (std::fabs(t) < *eps) return *keep == 0 ? 1 : 0;
  return t < 0 ? 1 : 0;
}

S_EXPORT void dchull_(const double *x, const double *y, const f_int *n_, double *angle,
                      f_int *ipt, f_int *next, f_int *ih, const f_int *keep, const double *eps,
                      f_int *nh, f_int *icoll) {
  {
    const s_arg_check check("dchull_");
    const double n = check.size(n_, "n");
    check(x, n, "x");
    check(y, n, "y");
    check(angle, n, "angle");
    check(ipt, n, "ipt");
    check(next, n, "next");
    check(ih, n, "hull");
    check(keep, 1, "keep");
    check(eps, 1, "eps");
    check(nh, 1, "nh");
    check(icoll, 1, "collinear");
  }
  const f_int n = *n_;
  *icoll = 1;
  // The first non-collinear triple in index order gives the interior point.
  f_int ti = 0, tj = 0, tk = 0;
  if (!first_triple(x, y, n, &ti, &tj, &tk)) return;
  if (!roomy_triple(x, y, n, &ti, &tj, &tk)) return;
  const double gx = (x[ti] + x[tj] + x[tk]) / 3, gy = (y[ti] + y[tj] + y[tk]) / 3;
  *icoll = 0;
  for (f_int i = 0; i < n; ++i) {
    const double dx = x[i] - gx, dy = y[i] - gy;
    angle[i] = (dx == 0 && dy == 0) ? AtG : std::atan2(dx, dy);
  }
  sortl8_(angle, &n, ipt);
  f_int m = n;
  while (m > 0 && angle[m - 1] == AtG) --m;
  f_int *prev = ih;  // backward links live in ih until the output is written
  for (f_int q = 1; q <= m; ++q) {
    next[q - 1] = q == m ? 1 : q + 1;
    prev[q - 1] = q == 1 ? m : q - 1;
  }
  auto d2 = [&](f_int pos) { return dist2(x, y, ipt[pos - 1], gx, gy); };
  // Of points at the same angle keep the farthest (the first on a tie).
  f_int count = m, cur = 1;
  for (f_int w = 0; w < m; ++w) {
    const f_int nx = next[cur - 1];
    if (nx != cur && angle[nx - 1] == angle[cur - 1]) {
      if (d2(nx) > d2(cur)) {
        unlink(cur, next, prev);
        cur = nx;
      } else {
        unlink(nx, next, prev);
      }
      --count;
    } else {
      cur = nx;
    }
  }
  // Remove every point inside the triangle of G and its neighbours.
  const f_int c0 = count;
  for (f_int w = 0; w < 2 * c0; ++w) {
    const f_int j = next[cur - 1], k = next[j - 1];
    const f_int pi = ipt[cur - 1], pj = ipt[j - 1], pk = ipt[k - 1];
    if (dinside_(x, y, &pi, &pj, &pk, &gx, &gy, eps, keep)) {
      unlink(j, next, prev);
      --count;
      cur = prev[cur - 1];
    } else {
      cur = j;
    }
  }
  // Output.  With keep, the repeats of a vertex (same angle, same distance,
  // removed above as ties) follow it; a point is never listed twice.
  f_int out = 0, node = cur;
  for (f_int c = 0; c < count; ++c) {
    const f_int after = next[node - 1];
    ih[out++] = ipt[node - 1];
    if (*keep != 0) {
      const double dn = d2(node);
      for (f_int q = node + 1; q <= n && angle[q - 1] == angle[node - 1]; ++q)
        if (d2(q) == dn) ih[out++] = ipt[q - 1];
    }
    node = after;
  }
  *nh = out;
}

S_EXPORT void dchpeel_(double *x, double *y, const f_int *n_, const f_int *maxpl, f_int *layer,
                       f_int *order, f_int *nper, f_int *nlayer, f_int *idx, double *angle,
                       f_int *ipt, f_int *next, f_int *ih, const double *eps) {
  {
    const s_arg_check check("dchpeel_");
    const double n = check.size(n_, "n"), mp = check.size(maxpl, "maxpeel");
    check(x, n, "x");
    check(y, n, "y");
    check(layer, n, "layer");
    check(order, n, "order");
    check(nper, mp + 1, "count");
    check(nlayer, 1, "nlayer");
    check(idx, n, "idx");
    check(angle, n, "angle");
    check(ipt, n, "ipt");
    check(next, n, "next");
    check(ih, n, "ih");
    check(eps, 1, "eps");
  }
  const f_int n = *n_;
  for (f_int i = 0; i < n; ++i) idx[i] = i + 1;
  f_int m = n, l = 1, out = 0;
  if (n >= 3 && *maxpl >= 1) {
    const f_int keep = 1;
    do {
      f_int nh = 0, icoll = 0;
      dchull_(x, y, &m, angle, ipt, next, ih, &keep, eps, &nh, &icoll);
      if (icoll == 1) break;
      nper[l - 1] = nh;
      for (f_int h = 0; h < nh; ++h) {
        const f_int pos = ih[h];
        order[out++] = idx[pos - 1];
        layer[idx[pos - 1] - 1] = l;
        idx[pos - 1] = 0;
      }
      f_int kept = 0;
      for (f_int i = 0; i < m; ++i)
        if (idx[i] != 0) {
          x[kept] = x[i];
          y[kept] = y[i];
          idx[kept] = idx[i];
          ++kept;
        }
      if (kept != m - nh) {  // a point listed twice: an internal fault
        static const char msg[] = "Error: Assertion failure";
        const f_int unit = 2, len = 24;
        ptline_(&unit, msg, &len, 24);
        zzabt_();
      }
      m -= nh;
      ++l;
    } while (l <= *maxpl && m > 2);
  }
  if (m < 1) {
    --l;
  } else {
    nper[l - 1] = m;
    for (f_int i = 0; i < m; ++i) {
      order[out++] = idx[i];
      layer[idx[i] - 1] = l;
    }
  }
  *nlayer = l;
}
