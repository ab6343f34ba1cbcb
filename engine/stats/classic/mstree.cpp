/*
 * mstree.cpp — the Euclidean minimum spanning tree of n points in any
 * number of dimensions (Prim's method grown from point n), with two orders
 * of the points and a planar map (mstree_).
 *
 * The tree walk starts at one end of a longest path and lists short side
 * branches before it goes on toward the far end; the radial order lists the
 * points by tree distance from the centre of that path and, within a level,
 * by true distance from the centre.  The map puts the centre at the origin
 * and every other point at its true distance from its tree parent, choosing
 * each position from a second, already placed reference point so that the
 * map keeps as much of the true geometry as two distances allow.
 *
 * Coordinates and results are single precision; distances and the circle
 * intersections of the map are worked in double, since two circles that
 * touch (points on a line) would otherwise cross at a rounding-sized angle
 * and lift the point off the line by the square root of the rounding.  Fewer than two points are refused;
 * a point that lands on its parent on the map (coincident data) leaves the
 * reference of its siblings to the first placed point.  Points with equal
 * sort keys keep the order of their point numbers.
 */
#include <algorithm>
#include <functional>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/classic/classic.h"

namespace {

struct tree {
  f_int n, ndim;
  const float *x;
  std::vector<f_int> link, deg, off, nbrs;  // 1-based point numbers; deg/off indexed by point - 1

  double dist2(f_int a, f_int b) const {
    double s = 0;
    for (f_int k = 0; k < ndim; ++k) {
      const double d = (double)x[(a - 1) * ndim + k] - x[(b - 1) * ndim + k];
      s += d * d;
    }
    return s;
  }
  double dist(f_int a, f_int b) const { return std::sqrt(dist2(a, b)); }
  const f_int *adj(f_int p) const { return nbrs.data() + off[p - 1]; }
};

/* Prim's method from point n: link[k] is k's nearest tree point when added. */
void prim_(tree &t) {
  const f_int n = t.n;
  std::vector<f_int> list(n - 1), near(n + 1, 0);
  std::vector<double> best(n + 1, 1.0e35);
  std::iota(list.begin(), list.end(), 1);
  t.link.assign(n + 1, 0);
  f_int last = n, count = n - 1;
  for (f_int step = 0; step < n - 1; ++step) {
    f_int chosen = -1;
    for (f_int c = 0; c < count; ++c) {
      const f_int p = list[c];
      const double d = t.dist2(p, last);
      if (d < best[p]) {
        best[p] = d;
        near[p] = last;
      }
      if (chosen < 0 || best[p] <= best[list[chosen]]) chosen = c;  // a later one wins a tie
    }
    const f_int p = list[chosen];
    t.link[p] = near[p];
    list[chosen] = list[count - 1];
    --count;
    last = p;
  }
}

/* tag[v]: the number of points on the longest downward path from v, rooted at root. */
std::vector<f_int> maxtag_(const tree &t, f_int root) {
  std::vector<f_int> tag(t.n + 1, 0), parent(t.n + 1, 0), next(t.n + 1, 0), stack;
  stack.push_back(root);
  parent[root] = 0;
  while (!stack.empty()) {
    const f_int v = stack.back();
    if (next[v] < t.deg[v - 1]) {
      const f_int w = t.adj(v)[next[v]++];
      if (w == parent[v]) continue;
      parent[w] = v;
      stack.push_back(w);
      continue;
    }
    f_int m = 0;
    for (f_int k = 0; k < t.deg[v - 1]; ++k) {
      const f_int w = t.adj(v)[k];
      if (w != parent[v]) m = std::max(m, tag[w]);
    }
    tag[v] = m + 1;
    stack.pop_back();
  }
  return tag;
}

/* Walks from start toward the largest tags for at most maxsteps - 1 steps. */
f_int diaend_(const tree &t, const std::vector<f_int> &tag, f_int start, f_int maxsteps) {
  f_int cur = start, prev = 0;
  for (f_int steps = 0; steps < maxsteps - 1; ++steps) {
    f_int best = 0;
    for (f_int k = 0; k < t.deg[cur - 1]; ++k) {
      const f_int w = t.adj(cur)[k];
      if (w != prev && tag[w] > 0 && (best == 0 || tag[w] > tag[best])) best = w;
    }
    if (best == 0) break;
    prev = cur;
    cur = best;
  }
  return cur;
}

/* The tree walk from start, the smaller-tagged branches first. */
void msline_(const tree &t, const std::vector<f_int> &tag, f_int start, f_int *order) {
  std::vector<char> seen(t.n + 1, 0);
  std::vector<f_int> stack;
  f_int cur = start, out = 0;
  seen[cur] = 1;
  order[out++] = cur;
  for (;;) {
    f_int best = 0;
    for (f_int k = 0; k < t.deg[cur - 1]; ++k) {
      const f_int w = t.adj(cur)[k];
      if (!seen[w] && (best == 0 || tag[w] < tag[best])) best = w;
    }
    if (best != 0) {
      stack.push_back(cur);
      cur = best;
      seen[cur] = 1;
      order[out++] = cur;
    } else if (!stack.empty()) {
      cur = stack.back();
      stack.pop_back();
    } else {
      break;
    }
  }
}

/* Level (edges from the centre) and parent of every point. */
void levels(const tree &t, f_int centre, std::vector<f_int> &level, std::vector<f_int> &parent) {
  level.assign(t.n + 1, -1);
  parent.assign(t.n + 1, 0);
  std::vector<f_int> stack = {centre};
  level[centre] = 0;
  while (!stack.empty()) {
    const f_int v = stack.back();
    stack.pop_back();
    for (f_int k = t.deg[v - 1] - 1; k >= 0; --k) {
      const f_int w = t.adj(v)[k];
      if (level[w] >= 0) continue;
      level[w] = level[v] + 1;
      parent[w] = v;
      stack.push_back(w);
    }
  }
}

/* Points sorted by level, runs of one level by key (stable). */
std::vector<f_int> by_level(const tree &t, const std::vector<f_int> &level,
                            const std::function<double(f_int)> &key) {
  std::vector<f_int> pts(t.n);
  std::iota(pts.begin(), pts.end(), 1);
  std::stable_sort(pts.begin(), pts.end(), [&](f_int a, f_int b) { return level[a] < level[b]; });
  for (size_t i = 0; i < pts.size();) {
    size_t j = i;
    while (j < pts.size() && level[pts[j]] == level[pts[i]]) ++j;
    if (j - i >= 2)
      std::stable_sort(pts.begin() + i, pts.begin() + j, [&](f_int a, f_int b) { return key(a) < key(b); });
    i = j;
  }
  return pts;
}

/* Radial order: the points by level from the centre, those of one level
 * by squared distance to the centre. */
void radlin_(const tree &t, f_int centre, f_int *rorder) {
  std::vector<f_int> level, parent;
  levels(t, centre, level, parent);
  std::vector<f_int> radial = by_level(t, level, [&](f_int p) { return t.dist2(p, centre); });
  std::copy(radial.begin(), radial.end(), rorder);
}

/* The parent of every point in the tree rooted at point n. */
void restor_(const tree &t, f_int *link) {
  std::vector<f_int> level, parent;
  levels(t, t.n, level, parent);
  for (f_int k = 1; k <= t.n; ++k) link[k - 1] = parent[k];
}

/* A point at distance ra from pa and rb from pb; pc and rc choose between two. */
void plt2_(const double *pa, const double *pb, const double *pc, double ra, double rb, double rc,
          double *out) {
  const double *A = pa, *B = pb;
  double a = ra, b = rb;
  if (rb > ra) {
    A = pb;
    B = pa;
    a = rb;
    b = ra;
  }
  const double dx = A[0] - B[0], dy = A[1] - B[1];
  const double h = std::sqrt(dx * dx + dy * dy);
  if (h == 0) {  // coincident centres: any direction will do
    out[0] = B[0] + b;
    out[1] = B[1];
    return;
  }
  const double ux = dx / h, uy = dy / h;  // unit vector from B toward A
  if (h >= a + b) {
    out[0] = B[0] + b * ux;
    out[1] = B[1] + b * uy;
    return;
  }
  if (h <= a - b) {
    out[0] = B[0] - b * ux;
    out[1] = B[1] - b * uy;
    return;
  }
  const double m = (h * h + b * b - a * a) / (2 * h);
  const double q = std::sqrt(std::max(0.0, b * b - m * m));
  const double mx = B[0] + m * ux, my = B[1] + m * uy;
  const double rx = mx + q * uy, ry = my - q * ux;  // to the right of B -> A
  const double lx = mx - q * uy, ly = my + q * ux;
  const double er = std::fabs(std::hypot(rx - pc[0], ry - pc[1]) - rc);
  const double el = std::fabs(std::hypot(lx - pc[0], ly - pc[1]) - rc);
  if (el < er) {
    out[0] = lx;
    out[1] = ly;
  } else {
    out[0] = rx;
    out[1] = ry;
  }
}

void planit_(const tree &t, f_int centre, float *out) {
  std::vector<double> map(2 * t.n);
  double *xy = map.data();
  std::vector<f_int> level, parent;
  levels(t, centre, level, parent);
  std::vector<f_int> pts = by_level(t, level, [&](f_int p) {
    return p == centre ? 0.0 : -t.dist2(p, parent[p]);  // far from the parent first
  });
  std::vector<char> placed(t.n + 1, 0);
  std::vector<f_int> placed_list;
  auto P = [&](f_int p) { return xy + 2 * (p - 1); };
  auto place = [&](f_int p) {
    placed[p] = 1;
    placed_list.push_back(p);
  };
  P(centre)[0] = P(centre)[1] = 0;
  place(centre);
  auto map_d2 = [&](f_int a, f_int b) {
    const double dx = P(a)[0] - P(b)[0], dy = P(a)[1] - P(b)[1];
    return dx * dx + dy * dy;
  };
  for (f_int u : pts) {
    if (placed[u]) continue;
    const f_int p = parent[u];
    if (p == centre) {
      P(u)[0] = t.dist(u, p);
      P(u)[1] = 0;
      place(u);
      f_int before = u;
      for (f_int k = 0; k < t.deg[p - 1]; ++k) {
        const f_int v = t.adj(p)[k];
        if (placed[v]) continue;
        plt2_(P(u), P(p), P(before), t.dist(v, u), t.dist(v, p), t.dist(v, before), P(v));
        place(v);
        before = v;
      }
      continue;
    }
    const f_int g = parent[p];
    f_int r = 0;
    double rd = -1;
    for (f_int q : placed_list) {
      if (q == p || q == g || level[q] > level[u]) continue;
      if (map_d2(q, p) < 1.0e-30) continue;
      const double d = t.dist2(q, u);
      if (d > rd) {
        rd = d;
        r = q;
      }
    }
    if (r == 0) r = map_d2(g, p) >= 1.0e-30 ? g : placed_list.front();
    plt2_(P(r), P(p), P(g), t.dist(u, r), t.dist(u, p), t.dist(u, g), P(u));
    place(u);
    const f_int k_ref = map_d2(u, p) < 1.0e-30 ? r : u;
    for (f_int k = 0; k < t.deg[p - 1]; ++k) {
      const f_int v = t.adj(p)[k];
      if (v == g || placed[v]) continue;
      plt2_(P(k_ref), P(p), P(g), t.dist(v, k_ref), t.dist(v, p), t.dist(v, g), P(v));
      place(v);
    }
  }
  for (f_int k = 0; k < 2 * t.n; ++k) out[k] = (float)map[k];
}

}  // namespace

void mstree_(f_int *ndim, f_int *n_, float *x, float *fwork, f_int *iwork, f_int *order, float *xy) {
  const s_arg_check check("mstree");
  const f_int n = check.size(n_, "n");
  check(x, double(check.size(ndim, "ndim")) * n, "x");
  check(fwork, 2.0 * n + 2, "fwork");
  check(iwork, 5.0 * n, "iwork");
  check(order, 2.0 * n, "order");
  check(xy, 2.0 * n, "xy");
  if (n < 2) vclassic::fail("Error: mstree: need at least 2 points");
  if (*ndim < 1) vclassic::fail("Error: mstree: Bad input values");
  tree t{n, *ndim, x, {}, {}, {}, {}};
  prim_(t);
  t.deg.assign(n, 0);
  for (f_int k = 1; k < n; ++k) t.deg[k - 1] = 1;
  for (f_int k = 1; k < n; ++k) t.deg[t.link[k] - 1] += 1;
  t.off.assign(n, 0);
  for (f_int k = 1; k < n; ++k) t.off[k] = t.off[k - 1] + t.deg[k - 1];
  t.nbrs.assign(2 * (n - 1), 0);
  std::vector<f_int> fill(n, 0);
  for (f_int k = 1; k < n; ++k) {
    const f_int l = t.link[k];
    t.nbrs[t.off[k - 1] + fill[k - 1]++] = l;
    t.nbrs[t.off[l - 1] + fill[l - 1]++] = k;
  }
  // the map
  std::vector<f_int> tag = maxtag_(t, 1);
  const f_int end1 = diaend_(t, tag, 1, n + 1);
  tag = maxtag_(t, end1);
  msline_(t, tag, end1, order);
  const f_int centre = diaend_(t, tag, end1, (f_int)(0.5f * (float)tag[end1] + 1));
  radlin_(t, centre, order + n);
  planit_(t, centre, xy);
  // the layout of the work areas
  restor_(t, iwork);
  for (f_int k = 0; k < 2 * (n - 1); ++k) iwork[n + k] = t.nbrs[k];
  for (f_int k = 0; k < n; ++k) iwork[3 * n + k] = t.off[k];
  for (f_int k = 0; k < n; ++k) fwork[k] = (float)t.deg[k];
}
