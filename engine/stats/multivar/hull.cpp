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
#include "stats/multivar/hull.h"

#include <cmath>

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
  const f_int n = *n_;
  *icoll = 1;
  // The first non-collinear triple in index order gives the interior point.
  bool found = false;
  double gx = 0, gy = 0;
  for (f_int i = 0; i < n - 2 && !found; ++i)
    for (f_int j = i + 1; j < n - 1 && !found; ++j)
      for (f_int k = j + 1; k < n && !found; ++k) {
        const double dx1 = x[j] - x[i], dy1 = y[j] - y[i];
        const double dx2 = x[k] - x[i], dy2 = y[k] - y[i];
        if ((dx1 == 0 && dy1 == 0) || (dx2 == 0 && dy2 == 0)) continue;
        if (dx1 == 0 && dx2 == 0) continue;
        if (dx1 * dx2 == 0 || dy1 / dx1 != dy2 / dx2) {
          found = true;
          gx = (x[i] + x[j] + x[k]) / 3;
          gy = (y[i] + y[j] + y[k]) / 3;
        }
      }
  if (!found) return;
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
