/*
 * triangulation.cpp — the geometric half of the scattered-data
 * interpolation: triangulation of the data points (idtang_), the max-min
 * angle exchange test (idxchg_), the nearest neighbours of each point
 * (idcldp_) and the location of a query point in a triangle or in the strip
 * or wedge outside the data area that holds it (idlctn_).
 *
 * The triangulation starts from the closest pair of points and the nearest
 * point off their line, then adds the other points in order of distance
 * from the midpoint of that pair.  Each added point lies outside the current
 * convex hull; it is joined to the border segments it sees, and Lawson's
 * exchange of diagonals restores the max-min angle property around it.
 * Triangles list their vertices counterclockwise; the border list runs
 * counterclockwise around the hull, each segment with its triangle.  The
 * two triangles that share an edge are found through a hash table of
 * directed edges kept alongside the triangle list; the segments' triangles
 * are read from it once the list is complete.
 *
 * The searches give exactly what the direct scans give, ties included, in
 * about n log n rather than n^2 steps: the closest pair comes from a sweep
 * over the points sorted by x, the insertion order from a tournament tree
 * that replays the selection sort (each step swaps the first least key into
 * place), and the neighbours of a point from a scan of the first indices
 * followed, block of indices by block (each twice as long as the one
 * before, with a grid of its own of about two points a cell), by the
 * block's points in the grid cells within the current farthest neighbour,
 * in index order (only those can change the selection).  Data with a
 * coordinate that is not finite take the direct scans.
 *
 * Region codes of points outside the hull: IL1*(NT+NL)+IL2, with IL1 = IL2
 * for the strip beyond border segment IL1 and IL2 = IL1 mod NL + 1 for the
 * wedge at the common end point of segments IL1 and IL2.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "stats/classic/classic.h"
#include "stats/classic/interp.h"

f_int idlc_[16];

namespace {

/* Section bounds of the location tables, kept with the flag in idlc_
 * (idlc_[1..9] the section counts, idlc_[10] the last region code). */
float g_sect[4];

inline double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

/* Table of directed edges (a, b) -> triangle: open addressing with linear
 * probing and deletion by shifting back, so no slot is ever a tombstone. */
struct edge_table {
  std::vector<uint64_t> keys;  // 0 marks an empty slot (point numbers are >= 1)
  std::vector<f_int> vals;
  size_t mask = 0, used = 0;

  static uint64_t key(f_int a, f_int b) { return ((uint64_t)a << 32) | (uint64_t)b; }
  size_t home(uint64_t k) const { return (size_t)((k * 0x9E3779B97F4A7C15ull) >> 20) & mask; }
  void reserve(size_t n) {
    size_t cap = 16;
    while (cap < 2 * n) cap *= 2;
    keys.assign(cap, 0);
    vals.assign(cap, 0);
    mask = cap - 1;
    used = 0;
  }
  void grow() {
    std::vector<uint64_t> ok;
    std::vector<f_int> ov;
    ok.swap(keys);
    ov.swap(vals);
    const size_t cap = 2 * ok.size();
    keys.assign(cap, 0);
    vals.assign(cap, 0);
    mask = cap - 1;
    used = 0;
    for (size_t s = 0; s < ok.size(); ++s)
      if (ok[s]) put(ok[s], ov[s]);
  }
  void put(uint64_t k, f_int t) {
    if (2 * (used + 1) > keys.size()) grow();
    size_t s = home(k);
    while (keys[s] != 0 && keys[s] != k) s = (s + 1) & mask;
    if (keys[s] == 0) ++used;
    keys[s] = k;
    vals[s] = t;
  }
  size_t find(uint64_t k) const {  // slot of k, or SIZE_MAX
    for (size_t s = home(k);; s = (s + 1) & mask) {
      if (keys[s] == k) return s;
      if (keys[s] == 0) return SIZE_MAX;
    }
  }
  void erase_slot(size_t s) {
    size_t hole = s;
    for (size_t n = (s + 1) & mask; keys[n] != 0; n = (n + 1) & mask) {
      const size_t h = home(keys[n]);
      // move the entry back into the hole unless its home lies after the
      // hole, cyclically, up to its own slot
      if (((n - h) & mask) >= ((n - hole) & mask)) {
        keys[hole] = keys[n];
        vals[hole] = vals[n];
        hole = n;
      }
    }
    keys[hole] = 0;
    --used;
  }
};

/* The triangle list under construction with its table of directed edges. */
struct mesh {
  const float *x = nullptr, *y = nullptr;
  f_int *ipt = nullptr;  // 3 per triangle, 1-based point numbers
  f_int nt = 0;
  edge_table edge;  // directed edge (a, b) -> triangle (1-based)

  f_int &v(f_int t, int k) { return ipt[3 * (t - 1) + k]; }
  void link(f_int t) {
    for (int k = 0; k < 3; ++k) edge.put(edge_table::key(v(t, k), v(t, (k + 1) % 3)), t);
  }
  void unlink(f_int t) {
    for (int k = 0; k < 3; ++k) {
      const size_t s = edge.find(edge_table::key(v(t, k), v(t, (k + 1) % 3)));
      if (s != SIZE_MAX && edge.vals[s] == t) edge.erase_slot(s);
    }
  }
  void set(f_int t, f_int a, f_int b, f_int c) {
    v(t, 0) = a;
    v(t, 1) = b;
    v(t, 2) = c;
    link(t);
  }
  /* Triangle holding the directed edge a -> b, or 0. */
  f_int owner(f_int a, f_int b) const {
    const size_t s = edge.find(edge_table::key(a, b));
    return s == SIZE_MAX ? 0 : edge.vals[s];
  }
  /* The vertex of triangle t that is neither a nor b. */
  f_int third(f_int t, f_int a, f_int b) {
    for (int k = 0; k < 3; ++k)
      if (v(t, k) != a && v(t, k) != b) return v(t, k);
    return 0;
  }
};

/* Exchange test of the quadrilateral with diagonal i3-i4 and opposite vertices i1, i2. */
bool exchange(const float *x, const float *y, f_int i1, f_int i2, f_int i3, f_int i4) {
  f_int a = i1, b = i2, c = i3, d = i4;
  return idxchg_(x, y, &a, &b, &c, &d) != 0;
}

/* Flips the diagonal a-b shared by t1 = (a, b, c) and t2 = (b, a, d) to c-d:
 * t1 becomes (a, d, c) and t2 (d, b, c).  Returns the four outer sides. */
void flip(mesh &m, f_int t1, f_int t2, f_int a, f_int b, f_int c, f_int d,
          std::vector<std::pair<f_int, f_int>> &flagged) {
  m.unlink(t1);
  m.unlink(t2);
  m.set(t1, a, d, c);
  m.set(t2, d, b, c);
  flagged.push_back({a, d});
  flagged.push_back({d, b});
  flagged.push_back({b, c});
  flagged.push_back({c, a});
}

/* Tests the edge a-b (if two triangles share it) and flips it when asked. */
bool examine(mesh &m, f_int a, f_int b, std::vector<std::pair<f_int, f_int>> &next) {
  f_int t1 = m.owner(a, b), t2 = m.owner(b, a);
  if (t1 == 0 || t2 == 0) return false;
  const f_int c = m.third(t1, a, b), d = m.third(t2, a, b);
  if (!exchange(m.x, m.y, c, d, a, b)) return false;
  flip(m, t1, t2, a, b, c, d, next);
  return true;
}


/* Whether every coordinate is finite (the fast searches below need an order
 * without NaN; otherwise the direct loops run). */
bool all_finite(const float *x, const float *y, f_int n) {
  for (f_int i = 0; i < n; ++i)
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return false;
  return true;
}

/* The closest pair (p1 < p2, the first in the order of (p1, p2) among pairs
 * at the least squared distance) with a sweep over the points sorted by x:
 * a pair is looked at only while its squared x gap is at most the best so
 * far, so every pair at the least distance is seen.  Identical points are
 * refused. */
void closest_pair(const float *xd, const float *yd, f_int ndp, f_int *p1, f_int *p2, double *dsqmn) {
  std::vector<f_int> ord(ndp);
  for (f_int i = 0; i < ndp; ++i) ord[i] = i;
  std::sort(ord.begin(), ord.end(), [&](f_int a, f_int b) {
    return xd[a] < xd[b] || (xd[a] == xd[b] && a < b);
  });
  auto d2 = [&](f_int a, f_int b) {  // a < b, as the direct loop computes it
    const double dx = (double)xd[b] - xd[a], dy = (double)yd[b] - yd[a];
    return dx * dx + dy * dy;
  };
  f_int ba = std::min(ord[0], ord[1]), bb = std::max(ord[0], ord[1]);
  double best = d2(ba, bb);
  for (f_int s = 0; s < ndp; ++s) {
    const f_int a = ord[s];
    for (f_int t = s + 1; t < ndp; ++t) {
      const f_int b = ord[t];
      const double dx = (double)xd[b] - xd[a];
      if (dx * dx > best) break;
      const f_int i = std::min(a, b), j = std::max(a, b);
      const double dsq = d2(i, j);
      if (dsq == 0) vclassic::fail("Error: interp: Identical data points");
      if (dsq < best || (dsq == best && (i < ba || (i == ba && j < bb)))) {
        best = dsq;
        ba = i;
        bb = j;
      }
    }
  }
  *p1 = ba + 1;
  *p2 = bb + 1;
  *dsqmn = best;
}

/* Puts key[0..m) (and idx beside it) in the order a selection sort leaves:
 * step k swaps the first least key of positions k.. into position k.  A
 * tournament tree over the positions finds that key in log m steps. */
void selection_order(float *key, f_int *idx, f_int m) {
  if (m < 2) return;
  f_int size = 1;
  while (size < m) size *= 2;
  std::vector<f_int> tree(2 * size, -1);  // position of the winner, -1 for none
  auto win = [&](f_int l, f_int r) {
    if (r < 0) return l;
    if (l < 0) return r;
    return key[r] < key[l] ? r : l;  // ties go to the earlier position
  };
  for (f_int k = 0; k < m; ++k) tree[size + k] = k;
  for (f_int v = size - 1; v >= 1; --v) tree[v] = win(tree[2 * v], tree[2 * v + 1]);
  auto update = [&](f_int pos, f_int val) {
    f_int v = size + pos;
    tree[v] = val;
    for (v /= 2; v >= 1; v /= 2) tree[v] = win(tree[2 * v], tree[2 * v + 1]);
  };
  for (f_int k = 0; k < m - 1; ++k) {
    const f_int best = tree[1];
    update(k, -1);
    if (best != k) {
      std::swap(key[k], key[best]);
      std::swap(idx[k], idx[best]);
      update(best, best);  // the key that was at k now sits at best
    }
  }
}

/* Grid cell of coordinate v (may fall outside 0..n-1; callers clamp). */
inline f_int cell_of(double v, double origin, double scale) {
  const double c = std::floor((v - origin) * scale);
  return c < -1 ? -1 : c > 1e15 ? (f_int)1e15 : (f_int)c;
}

}  // namespace

f_int idxchg_(const float *x, const float *y, f_int *i1, f_int *i2, f_int *i3, f_int *i4) {
  const double x1 = x[*i1 - 1], y1 = y[*i1 - 1], x2 = x[*i2 - 1], y2 = y[*i2 - 1];
  const double x3 = x[*i3 - 1], y3 = y[*i3 - 1], x4 = x[*i4 - 1], y4 = y[*i4 - 1];
  const double u3 = (y2 - y3) * (x1 - x3) - (x2 - x3) * (y1 - y3);
  const double u4 = (y1 - y4) * (x2 - x4) - (x1 - x4) * (y2 - y4);
  if (u3 * u4 <= 0) return 0;
  const double u1 = (y3 - y1) * (x4 - x1) - (x3 - x1) * (y4 - y1);
  const double u2 = (y4 - y2) * (x3 - x2) - (x4 - x2) * (y3 - y2);
  auto sq = [](double ax, double ay, double bx, double by) {
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
  };
  const double a1 = sq(x1, y1, x3, y3), b1 = sq(x4, y4, x1, y1), c1 = sq(x3, y3, x4, y4);
  const double a2 = sq(x2, y2, x4, y4), b2 = sq(x3, y3, x2, y2), c3 = sq(x2, y2, x1, y1);
  const double s1 = u1 * u1 / (c1 * std::max(a1, b1)), s2 = u2 * u2 / (c1 * std::max(a2, b2));
  const double s3 = u3 * u3 / (c3 * std::max(b2, a1)), s4 = u4 * u4 / (c3 * std::max(b1, a2));
  return std::min(s1, s2) < std::min(s3, s4) ? 1 : 0;
}

void idtang_(f_int *ndp_, float *xd, float *yd, f_int *nt, f_int *ipt, f_int *nl_, f_int *ipl,
             f_int *iwl, f_int *iwp, float *wk) {
  (void)iwl;  // the flagged sides are kept in a list of their own
  const f_int ndp = *ndp_;
  if (ndp < 4) vclassic::fail("Error: interp: Fewer than 4 data points");
  // the closest pair; identical points are refused
  f_int p1 = 1, p2 = 2;
  double dsqmn = -1;
  const bool finite = all_finite(xd, yd, ndp);
  if (finite) {
    closest_pair(xd, yd, ndp, &p1, &p2, &dsqmn);
  } else {
    for (f_int i = 1; i < ndp; ++i)
      for (f_int j = i + 1; j <= ndp; ++j) {
        const double dx = (double)xd[j - 1] - xd[i - 1], dy = (double)yd[j - 1] - yd[i - 1];
        const double dsq = dx * dx + dy * dy;
        if (dsq == 0) vclassic::fail("Error: interp: Identical data points");
        if (dsqmn < 0 || dsq < dsqmn) {
          dsqmn = dsq;
          p1 = i;
          p2 = j;
        }
      }
  }
  // the other points by squared distance from the pair's midpoint, in the
  // order (ties included) of a selection sort that swaps each minimum into place
  iwp[0] = p1;
  iwp[1] = p2;
  for (f_int i = 1, k = 2; i <= ndp; ++i)
    if (i != p1 && i != p2) iwp[k++] = i;
  const double xm = ((double)xd[p1 - 1] + xd[p2 - 1]) / 2, ym = ((double)yd[p1 - 1] + yd[p2 - 1]) / 2;
  for (f_int k = 2; k < ndp; ++k) {
    const double dx = xd[iwp[k] - 1] - xm, dy = yd[iwp[k] - 1] - ym;
    wk[k] = (float)(dx * dx + dy * dy);
  }
  if (finite) {
    selection_order(wk + 2, iwp + 2, ndp - 2);
  } else {
    for (f_int k = 2; k < ndp - 1; ++k) {
      f_int best = k;
      for (f_int j = k + 1; j < ndp; ++j)
        if (wk[j] < wk[best]) best = j;
      if (best != k) {
        std::swap(wk[k], wk[best]);
        std::swap(iwp[k], iwp[best]);
      }
    }
  }
  // the first point off the pair's line becomes the third
  const double x1 = xd[p1 - 1], y1 = yd[p1 - 1], x2 = xd[p2 - 1], y2 = yd[p2 - 1];
  f_int third = -1;
  for (f_int k = 2; k < ndp; ++k) {
    const f_int q = iwp[k];
    const double ar = std::fabs((x2 - x1) * (yd[q - 1] - y1) - (xd[q - 1] - x1) * (y2 - y1));
    if (ar > 1.0e-6 * dsqmn) {
      third = k;
      break;
    }
  }
  if (third < 0) vclassic::fail("Error: interp: All data points collinear");
  {
    const f_int q = iwp[third];
    for (f_int k = third; k > 2; --k) iwp[k] = iwp[k - 1];
    iwp[2] = q;
  }
  mesh m;
  m.edge.reserve(6 * (size_t)ndp);
  m.x = xd;
  m.y = yd;
  m.ipt = ipt;
  f_int a = iwp[0], b = iwp[1], c = iwp[2];
  if (cross(x2 - x1, y2 - y1, xd[c - 1] - x1, yd[c - 1] - y1) < 0) std::swap(a, b);
  m.nt = 1;
  m.set(1, a, b, c);
  f_int nl = 3;
  const f_int first[3] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    ipl[3 * k] = first[k];
    ipl[3 * k + 1] = first[(k + 1) % 3];
    ipl[3 * k + 2] = 1;
  }
  const f_int maxt = 2 * ndp - 5;
  std::vector<f_int> rot(3 * ndp + 3);
  std::vector<std::pair<f_int, f_int>> flagged, next;
  for (f_int k = 3; k < ndp; ++k) {
    const f_int p = iwp[k];
    const double px = xd[p - 1], py = yd[p - 1];
    // the extreme border vertices as seen from p
    f_int jpmn = 1, jpmx = 1;
    double dxmn = xd[ipl[0] - 1] - px, dymn = yd[ipl[0] - 1] - py;
    double dsqmn2 = dxmn * dxmn + dymn * dymn, armn = 1.0e-6 * dsqmn2;
    double dxmx = dxmn, dymx = dymn, dsqmx = dsqmn2, armx = armn;
    for (f_int j = 2; j <= nl; ++j) {
      const f_int ip = ipl[3 * (j - 1)];
      const double dx = xd[ip - 1] - px, dy = yd[ip - 1] - py, dsq = dx * dx + dy * dy;
      double ar = dy * dxmn - dx * dymn;
      if (ar <= armn && (ar < -armn || dsq < dsqmn2)) {
        jpmn = j;
        dxmn = dx;
        dymn = dy;
        dsqmn2 = dsq;
        armn = 1.0e-6 * dsq;
      }
      ar = dy * dxmx - dx * dymx;
      if (ar >= -armx && (ar > armx || dsq < dsqmx)) {
        jpmx = j;
        dxmx = dx;
        dymx = dy;
        dsqmx = dsq;
        armx = 1.0e-6 * dsq;
      }
    }
    if (jpmx < jpmn) jpmx += nl;
    // rotate the border so that segment jpmn comes first
    for (f_int l = 0; l < nl; ++l)
      for (int e = 0; e < 3; ++e) rot[3 * l + e] = ipl[3 * ((l + jpmn - 1) % nl) + e];
    for (f_int l = 0; l < 3 * nl; ++l) ipl[l] = rot[l];
    jpmx -= jpmn - 1;
    if (jpmx < 2 || jpmx > nl)
      vclassic::fail("Error: interp: cannot triangulate points -- are some points collinear?");
    flagged.clear();
    // the segments about to drop off the end of the list stay in the work
    // array with the triangle that holds them now (the list's triangles are
    // otherwise filled in once, at the end)
    for (f_int l = jpmx + 2; l <= nl; ++l)
      ipl[3 * (l - 1) + 2] = m.owner(ipl[3 * (l - 1)], ipl[3 * (l - 1) + 1]);
    f_int first_new = 0, last_new = 0;
    for (f_int l = jpmx; l <= nl; ++l) {
      const f_int e1 = ipl[3 * (l - 1)], e2 = ipl[3 * (l - 1) + 1], told = ipl[3 * (l - 1) + 2];
      if (m.nt + 1 > maxt)
        vclassic::fail("Error: interp: cannot triangulate points -- are some points collinear?");
      const f_int tn = ++m.nt;
      m.set(tn, e2, e1, p);
      if (first_new == 0) first_new = tn;
      last_new = tn;
      (void)told;
    }
    const f_int pstart = ipl[3 * (jpmx - 1)], pend = ipl[0];
    std::vector<std::pair<f_int, f_int>> old_edges;
    for (f_int l = jpmx; l <= nl; ++l) old_edges.push_back({ipl[3 * (l - 1)], ipl[3 * (l - 1) + 1]});
    ipl[3 * (jpmx - 1)] = pstart;
    ipl[3 * (jpmx - 1) + 1] = p;
    ipl[3 * (jpmx - 1) + 2] = first_new;
    ipl[3 * jpmx] = p;
    ipl[3 * jpmx + 1] = pend;
    ipl[3 * jpmx + 2] = last_new;
    nl = jpmx + 1;
    // each old border segment is now a diagonal: test it
    for (auto &e : old_edges) examine(m, e.first, e.second, flagged);
    for (int pass = 0; pass < 100 && !flagged.empty(); ++pass) {
      next.clear();
      for (auto &e : flagged) examine(m, e.first, e.second, next);
      flagged.swap(next);
    }
  }
  // each border segment's triangle: the one holding its directed edge (every
  // triangle is counterclockwise, so just one does)
  for (f_int l = 0; l < nl; ++l) ipl[3 * l + 2] = m.owner(ipl[3 * l], ipl[3 * l + 1]);
  // counterclockwise order for every triangle
  for (f_int t = 1; t <= m.nt; ++t) {
    f_int &va = m.v(t, 0), &vb = m.v(t, 1), &vc = m.v(t, 2);
    const double ar = cross((double)xd[vb - 1] - xd[va - 1], (double)yd[vb - 1] - yd[va - 1],
                            (double)xd[vc - 1] - xd[va - 1], (double)yd[vc - 1] - yd[va - 1]);
    if (ar < 0) std::swap(va, vb);
  }
  *nt = m.nt;
  *nl_ = nl;
}

namespace {

/* The points of one block of indices lo..hi (1-based), bucketed by cell of
 * a square grid over the range of all the points, in index order within a
 * cell, each with its coordinates widened to double.  The grid has about
 * two of the block's points a cell, however many points the block has. */
struct block_grid {
  f_int lo = 0, hi = 0, gn = 1;
  double gx0 = 0, gy0 = 0, ghx = 1, ghy = 1;
  std::vector<f_int> start, idx;  // cell c holds entries start[c]..start[c+1]-1
  std::vector<double> x, y;
};

void build_block(block_grid &g, const float *xd, const float *yd, f_int lo, f_int hi, double gx0, double x1,
                 double gy0, double y1) {
  g.lo = lo;
  g.hi = hi;
  g.gx0 = gx0;
  g.gy0 = gy0;
  const f_int count = hi - lo + 1;
  g.gn = std::max<f_int>(1, (f_int)std::sqrt(count / 2.0));
  g.ghx = x1 > gx0 ? g.gn / (x1 - gx0) : 1;
  g.ghy = y1 > gy0 ? g.gn / (y1 - gy0) : 1;
  g.start.assign(g.gn * g.gn + 1, 0);
  std::vector<f_int> cellof(count);
  for (f_int k = lo; k <= hi; ++k) {
    const f_int cx = std::clamp<f_int>(cell_of(xd[k - 1], gx0, g.ghx), 0, g.gn - 1);
    const f_int cy = std::clamp<f_int>(cell_of(yd[k - 1], gy0, g.ghy), 0, g.gn - 1);
    cellof[k - lo] = cy * g.gn + cx;
    ++g.start[cellof[k - lo] + 1];
  }
  for (f_int c = 0; c < g.gn * g.gn; ++c) g.start[c + 1] += g.start[c];
  g.idx.resize(count);
  g.x.resize(count);
  g.y.resize(count);
  std::vector<f_int> fill(g.start.begin(), g.start.end() - 1);
  for (f_int k = lo; k <= hi; ++k) {
    const f_int e = fill[cellof[k - lo]]++;
    g.idx[e] = k;
    g.x[e] = xd[k - 1];
    g.y[e] = yd[k - 1];
  }
}

}  // namespace

void idcldp_(f_int *ndp_, float *xd, float *yd, f_int *ncp_, f_int *ipc) {
  const f_int ndp = *ndp_, ncp = *ncp_;
  if (ndp < 2 || ncp < 1 || ncp > 25 || ncp >= ndp) vclassic::fail("Error: interp: Bad input values");
  std::vector<f_int> sel(ncp);
  std::vector<double> dist(ncp);
  std::vector<char> chosen(ndp + 1);
  // The indices past a short direct scan, in blocks each twice as long as
  // the one before: block k holds lead·2^k .. lead·2^(k+1) − 1, with a grid
  // of its own (none when a coordinate is not finite: the direct scan then
  // runs to the end).
  const f_int lead = 2 * ncp + 32;
  std::vector<block_grid> blocks;
  if (all_finite(xd, yd, ndp) && ndp >= lead) {
    double gx0 = xd[0], x1 = xd[0], gy0 = yd[0], y1 = yd[0];
    for (f_int k = 1; k < ndp; ++k) {
      gx0 = std::min<double>(gx0, xd[k]);
      x1 = std::max<double>(x1, xd[k]);
      gy0 = std::min<double>(gy0, yd[k]);
      y1 = std::max<double>(y1, yd[k]);
    }
    for (f_int lo = lead; lo <= ndp; lo *= 2) {
      blocks.emplace_back();
      build_block(blocks.back(), xd, yd, lo, std::min(ndp, 2 * lo - 1), gx0, x1, gy0, y1);
    }
  }
  std::vector<f_int> cand;
  for (f_int i = 1; i <= ndp; ++i) {
    const double xi = xd[i - 1], yi = yd[i - 1];
    auto d2 = [&](f_int j) {
      const double dx = xd[j - 1] - xi, dy = yd[j - 1] - yi;
      return dx * dx + dy * dy;
    };
    f_int count = 0, j = 1;
    for (; count < ncp; ++j) {
      if (j == i) continue;
      sel[count] = j;
      dist[count] = d2(j);
      ++count;
    }
    auto farthest = [&]() {
      f_int f = 0;
      for (f_int k = 1; k < ncp; ++k)
        if (dist[k] > dist[f]) f = k;
      return f;
    };
    f_int far = farthest();
    auto offer = [&](f_int q) {  // one step of the scan in index order
      const double dq = d2(q);
      if (dq < dist[far]) {
        sel[far] = q;
        dist[far] = dq;
        far = farthest();
      }
    };
    // The first indices directly.  After them only points nearer than the
    // farthest kept one can change the selection, and that bound only falls:
    // so each block visits just its points in the grid cells within the
    // bound at the block's start, in index order.  The cells are those
    // holding the box of half side r·(1 + 1e-9) plus a trifle: a point q
    // with d2(q) below the bound r² has |x_q − x_i| < r·(1 + 2^-50), and the
    // margin is far above the rounding of the box's edges, so q's cell (the
    // same rounding of x_q) lies within them.
    const f_int direct = blocks.empty() ? ndp : lead - 1;
    for (; j <= direct; ++j)
      if (j != i) offer(j);
    for (const block_grid &g : blocks) {
      const double bound = dist[far];
      const double r = std::sqrt(bound);
      const double rr = r * (1 + 1e-9) + 1e-12 * (std::fabs(xi) + std::fabs(yi) + r);
      const f_int cx0 = std::clamp<f_int>(cell_of(xi - rr, g.gx0, g.ghx), 0, g.gn - 1);
      const f_int cx1 = std::clamp<f_int>(cell_of(xi + rr, g.gx0, g.ghx), 0, g.gn - 1);
      const f_int cy0 = std::clamp<f_int>(cell_of(yi - rr, g.gy0, g.ghy), 0, g.gn - 1);
      const f_int cy1 = std::clamp<f_int>(cell_of(yi + rr, g.gy0, g.ghy), 0, g.gn - 1);
      cand.clear();
      for (f_int cy = cy0; cy <= cy1; ++cy)
        for (f_int e = g.start[cy * g.gn + cx0], end = g.start[cy * g.gn + cx1 + 1]; e < end; ++e) {
          const double dx = g.x[e] - xi, dy = g.y[e] - yi;
          if (dx * dx + dy * dy < bound && g.idx[e] != i) cand.push_back(g.idx[e]);
        }
      std::sort(cand.begin(), cand.end());
      for (f_int q : cand) offer(q);
    }
    if (ncp >= 2) {
      const double ax = xd[sel[0] - 1] - xi, ay = yd[sel[0] - 1] - yi;
      bool collinear = true;
      for (f_int k = 1; k < ncp && collinear; ++k)
        collinear = cross(ax, ay, xd[sel[k] - 1] - xi, yd[sel[k] - 1] - yi) == 0;
      if (collinear) {
        std::fill(chosen.begin(), chosen.end(), 0);
        for (f_int k = 0; k < ncp; ++k) chosen[sel[k]] = 1;
        f_int best = 0;
        double bd = 0;
        for (f_int q = 1; q <= ndp; ++q) {
          if (q == i || chosen[q]) continue;
          if (cross(ax, ay, xd[q - 1] - xi, yd[q - 1] - yi) == 0) continue;
          const double dq = d2(q);
          if (best == 0 || dq < bd) {
            best = q;
            bd = dq;
          }
        }
        if (best == 0) vclassic::fail("Error: interp: All colinear data points");
        sel[far] = best;
        dist[far] = bd;
      }
    }
    for (f_int k = 0; k < ncp; ++k) ipc[ncp * (i - 1) + k] = sel[k];
  }
}

namespace {

/* The three inclusive containment tests of idlctn_. */
bool in_triangle(const float *xd, const float *yd, const f_int *ipt, f_int t, double x, double y) {
  const f_int *v = ipt + 3 * (t - 1);
  for (int k = 0; k < 3; ++k) {
    const f_int a = v[k], b = v[(k + 1) % 3];
    if (cross(xd[a - 1] - x, yd[a - 1] - y, xd[b - 1] - x, yd[b - 1] - y) < 0) return false;
  }
  return true;
}

}  // namespace

/* Whether (x, y) lies in region code iti (inclusive tests); false for a code
 * that names no region of this triangulation. */
bool vclassic::in_region(const float *xd, const float *yd, f_int nt, const f_int *ipt, f_int nl,
                         const f_int *ipl, f_int iti, double x, double y) {
  if (iti >= 1 && iti <= nt) return in_triangle(xd, yd, ipt, iti, x, y);
  const f_int ntl = nt + nl;
  if (iti <= ntl) return false;
  const f_int il1 = iti / ntl, il2 = iti % ntl;
  if (il1 < 1 || il1 > nl || il2 < 1 || il2 > nl) return false;
  const f_int a = ipl[3 * (il1 - 1)], b = ipl[3 * (il1 - 1) + 1];
  const double x1 = xd[a - 1], y1 = yd[a - 1], x2 = xd[b - 1], y2 = yd[b - 1];
  if (il1 == il2) {
    return (x2 - x1) * (x - x1) + (y2 - y1) * (y - y1) >= 0 &&
           (x1 - x2) * (x - x2) + (y1 - y2) * (y - y2) >= 0 &&
           cross(x1 - x, y1 - y, x2 - x, y2 - y) <= 0;
  }
  if (il2 != il1 % nl + 1) return false;
  const f_int c = ipl[3 * (il2 - 1) + 1];
  const double x3 = xd[c - 1], y3 = yd[c - 1];
  return (x1 - x2) * (x - x2) + (y1 - y2) * (y - y2) <= 0 &&
         (x3 - x2) * (x - x2) + (y3 - y2) * (y - y2) <= 0;
}

void idlctn_(f_int *ndp_, float *xd, float *yd, f_int *nt_, f_int *ipt, f_int *nl_, f_int *ipl,
             float *xii, float *yii, f_int *iti, f_int *iwk, float *wk) {
  const f_int ndp = *ndp_, nt = *nt_, nl = *nl_, ntl = nt + nl;
  const double x = *xii, y = *yii;
  if (idlc_[0] == 0) {
    float xmin = xd[0], xmax = xd[0], ymin = yd[0], ymax = yd[0];
    for (f_int i = 1; i < ndp; ++i) {
      xmin = std::min(xmin, xd[i]);
      xmax = std::max(xmax, xd[i]);
      ymin = std::min(ymin, yd[i]);
      ymax = std::max(ymax, yd[i]);
    }
    g_sect[0] = (2 * xmin + xmax) / 3;
    g_sect[1] = (xmin + 2 * xmax) / 3;
    g_sect[2] = (2 * ymin + ymax) / 3;
    g_sect[3] = (ymin + 2 * ymax) / 3;
    for (int s = 1; s <= 9; ++s) idlc_[s] = 0;
    for (f_int t = 1; t <= nt; ++t) {
      const f_int *v = ipt + 3 * (t - 1);
      float tx0 = xd[v[0] - 1], tx1 = tx0, ty0 = yd[v[0] - 1], ty1 = ty0;
      for (int k = 1; k < 3; ++k) {
        tx0 = std::min(tx0, xd[v[k] - 1]);
        tx1 = std::max(tx1, xd[v[k] - 1]);
        ty0 = std::min(ty0, yd[v[k] - 1]);
        ty1 = std::max(ty1, yd[v[k] - 1]);
      }
      wk[4 * t - 4] = tx0;
      wk[4 * t - 3] = tx1;
      wk[4 * t - 2] = ty0;
      wk[4 * t - 1] = ty1;
      const bool row[3] = {ty0 <= g_sect[2], ty1 >= g_sect[2] && ty0 <= g_sect[3], ty1 >= g_sect[3]};
      const bool col[3] = {tx0 <= g_sect[0], tx1 >= g_sect[0] && tx0 <= g_sect[1], tx1 >= g_sect[1]};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          if (row[r] && col[c]) {
            const int s = 1 + c + 3 * r;
            const f_int k = ++idlc_[s];
            iwk[9 * (k - 1) + s - 1] = t;
          }
    }
    idlc_[0] = 1;
    idlc_[10] = 0;
  } else if (idlc_[10] != 0 &&
             vclassic::in_region(xd, yd, nt, ipt, nl, ipl, idlc_[10], x, y)) {
    *iti = idlc_[10];
    return;
  }
  f_int code = 0;
  const int s = 1 + (x >= g_sect[0]) + (x >= g_sect[1]) + 3 * (y >= g_sect[2]) + 3 * (y >= g_sect[3]);
  for (f_int k = 1; k <= idlc_[s] && code == 0; ++k) {
    const f_int t = iwk[9 * (k - 1) + s - 1];
    if (x < wk[4 * t - 4] || x > wk[4 * t - 3] || y < wk[4 * t - 2] || y > wk[4 * t - 1]) continue;
    if (in_triangle(xd, yd, ipt, t, x, y)) code = t;
  }
  for (f_int l = 1; l <= nl && code == 0; ++l) {
    const f_int a = ipl[3 * (l - 1)], b = ipl[3 * (l - 1) + 1];
    const double x1 = xd[a - 1], y1 = yd[a - 1], x2 = xd[b - 1], y2 = yd[b - 1];
    if ((x2 - x1) * (x - x1) + (y2 - y1) * (y - y1) < 0) continue;
    if ((x1 - x2) * (x - x2) + (y1 - y2) * (y - y2) >= 0) {
      if (cross(x1 - x, y1 - y, x2 - x, y2 - y) <= 0) code = l * ntl + l;
    } else {
      const f_int l2 = l % nl + 1;
      const f_int c = ipl[3 * (l2 - 1) + 1];
      if ((xd[c - 1] - x2) * (x - x2) + (yd[c - 1] - y2) * (y - y2) <= 0) code = l * ntl + l2;
    }
  }
  if (code == 0) code = 1;
  idlc_[10] = code;
  *iti = code;
}
