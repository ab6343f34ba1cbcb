/*
 * hatch.cpp — filling with lines: any polygon (hatch_, scanning it line by
 * line in inches and joining crossings in pairs), axis-parallel rectangles
 * (shadez_), solid rectangles (solbar_) and the segments of stacked bars
 * (bhtchz_).
 *
 * The scan meets the lines in order; each edge is visited only by the
 * lines its range can reach (edges sorted once by where that range starts),
 * so an outline of n edges costs n log n and its crossings, not n a line.
 * A fill tells the window device that its many two-point lines may be sent
 * together (gr_hold_lines), and the engine's display list keeps a polygon's
 * hatching or a rectangle's shading as the call (gr_fill_begin,
 * gr_shade_begin, gr_fill_end): the fill counts the segments it draws, so
 * that the replay of one cut short draws as many.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <numeric>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "graphics/grz/grz.h"

namespace {

// The segments of the fill being drawn: how many were drawn, how many may
// be (-1: all), and whether the fill stopped before its end.
struct fill_count {
  f_int limit = -1, drawn = 0;
  bool cut = false;
};
fill_count *counting = nullptr;  // none outside hatch_ and shadez_

void line2(float x0, float y0, float x1, float y1) {
  if (counting) {
    if (counting->limit >= 0 && counting->drawn >= counting->limit) {
      counting->cut = true;
      return;
    }
  }
  float x[2] = {x0, x1}, y[2] = {y0, y1};
  const f_int two = 2;
  linesz_(x, y, &two);
  if (counting) counting->drawn++;
}

struct Cross {
  float x, y;
  f_int edge;  // index of the edge's end vertex (2 .. m)
};

}  // namespace

// The engine's test for a waiting signal; the device programs that link
// this layer have none (their interrupts leave a drawing by themselves).
extern "C" __attribute__((weak)) int gr_signal_waiting(void);

float hatch_gap(void) {
  float r = std::min(AM(G_RSZ), AM(G_RSZ + 1));
  return r > 0 && r < 0.001f ? r : 0.001f;
}

int hatch_stop(void) {
  if (counting && counting->cut) return 1;
  if (!(gr_signal_waiting && gr_signal_waiting())) return 0;
  if (counting) counting->cut = true;
  return 1;
}

// The engine's window device holds a fill's segments and sends them in
// commands of thousands (the device programs that link this layer have no
// such device).
extern "C" __attribute__((weak)) void gr_hold_lines(int how);

// The engine's display list records a fill as its call; the device
// programs that link this layer keep the lines their commands bring.
extern "C" __attribute__((weak)) f_int gr_fill_begin(const float *x, const float *y, f_int n, float spacing,
                                                      float angle);
extern "C" __attribute__((weak)) f_int gr_shade_begin(float angle, float density, float x1, float x2, float y1,
                                                       float y2, float x0, float y0);
extern "C" __attribute__((weak)) void gr_fill_end(f_int drawn);

namespace {
struct fill_scope {
  fill_scope() {
    if (gr_hold_lines) gr_hold_lines(1);
  }
  ~fill_scope() noexcept(false) {
    if (gr_hold_lines) gr_hold_lines(std::uncaught_exceptions() ? -1 : 0);
  }
};
// One fill (a polygon's hatching, a rectangle's shading) as the display
// list sees it: begun with the call, counted while it draws, ended with the
// count when it did not run to its end (an interrupt, an error, the count
// of a replay).
struct fill_record {
  fill_count count;
  fill_count *outer = counting;
  fill_record(const float *x, const float *y, f_int n, float spacing, float angle) {
    if (gr_fill_begin) count.limit = gr_fill_begin(x, y, n, spacing, angle);
    counting = &count;
  }
  fill_record(float angle, float density, float x1, float x2, float y1, float y2, float x0, float y0) {
    if (gr_shade_begin) count.limit = gr_shade_begin(angle, density, x1, x2, y1, y2, x0, y0);
    counting = &count;
  }
  ~fill_record() {
    counting = outer;
    if (gr_fill_end) gr_fill_end(count.cut || std::uncaught_exceptions() ? count.drawn : -1);
  }
};
}  // namespace

namespace {

// How far beyond the plot, in inches, a polygon is hatched: past any page,
// and near enough that single-precision inches keep hatch lines (1/1000 inch
// apart at the closest) in their places.
constexpr double kHatchReach = 1000;

// The part of a closed polygon inside a box (Sutherland-Hodgman, one side of
// the box at a time, in double precision).  Where the polygon leaves the box
// the box's side closes it, so the crossings of every hatch line inside the
// box are those of the whole polygon.
std::vector<std::pair<double, double>> clip_to_box(std::vector<std::pair<double, double>> p, double x0, double x1,
                                                   double y0, double y1) {
  for (int side = 0; side < 4 && !p.empty(); side++) {
    auto inside = [&](const std::pair<double, double> &q) {
      switch (side) {
        case 0: return q.first >= x0;
        case 1: return q.first <= x1;
        case 2: return q.second >= y0;
        default: return q.second <= y1;
      }
    };
    auto cross = [&](const std::pair<double, double> &a, const std::pair<double, double> &b) {
      double t;
      if (side < 2) {
        double e = side == 0 ? x0 : x1;
        t = (e - a.first) / (b.first - a.first);
        return std::make_pair(e, a.second + t * (b.second - a.second));
      }
      double e = side == 2 ? y0 : y1;
      t = (e - a.second) / (b.second - a.second);
      return std::make_pair(a.first + t * (b.first - a.first), e);
    };
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < p.size(); i++) {
      const auto &a = p[i], &b = p[(i + 1) % p.size()];
      bool ia = inside(a), ib = inside(b);
      if (ia) out.push_back(a);
      if (ia != ib) out.push_back(cross(a, b));
    }
    p.swap(out);
  }
  return p;
}

}  // namespace

/* Hatches a polygon given in user coordinates. */
void hatch_(const float *x, const float *y, const f_int *n, const float *spacing, const float *angle) {
  if (*n < 1) return;
  fill_scope fill;
  fill_record record(x, y, *n, *spacing, *angle);
  float u[4] = {AM(G_USR), AM(G_USR + 1), AM(G_USR + 2), AM(G_USR + 3)};
  const double px = AM(G_PIN), py = AM(G_PIN + 1);
  // A polygon reaching far beyond the plot is hatched over its part near it:
  // in inches from the far vertices a step between hatch lines can be below
  // single precision (no line at all, or lines out of place), and the scan
  // over the rest would only draw lines that no page shows.
  std::vector<std::pair<double, double>> in((size_t)*n);
  bool far = false, finite = true;
  for (f_int i = 0; i < *n; i++) {
    double a = px / ((double)u[1] - u[0]) * ((double)x[i] - u[0]);
    double b = py / ((double)u[3] - u[2]) * ((double)y[i] - u[2]);
    if (!std::isfinite(a) || !std::isfinite(b)) finite = false;
    if (a < -kHatchReach || a > px + kHatchReach || b < -kHatchReach || b > py + kHatchReach) far = true;
    in[(size_t)i] = {a, b};
  }
  if (far && finite) {
    auto p = clip_to_box(std::move(in), -kHatchReach, px + kHatchReach, -kHatchReach, py + kHatchReach);
    if (p.size() < 3) return;
    std::vector<float> hx(p.size() + 1), hy(p.size() + 1);
    for (size_t i = 0; i < p.size(); i++) hx[i] = (float)p[i].first, hy[i] = (float)p[i].second;
    hx[p.size()] = hx[0], hy[p.size()] = hy[0];
    f_int m = (f_int)p.size() + 1;
    grz::set_usr(0, AM(G_PIN), 0, AM(G_PIN + 1));
    hatch2_(hx.data(), hy.data(), &m, spacing, angle, nullptr, nullptr);
    grz::set_usr(u[0], u[1], u[2], u[3]);
    return;
  }
  f_int words = 4 * (*n + 1);
  const f_int mode = 3, one = 1;
  f_int base = jstkgt_(&words, &mode);
  float *w = fort_real(base);
  float *hx = w, *hy = w + (*n + 1), *cx = w + 2 * (*n + 1), *cy = w + 3 * (*n + 1);
  grz::set_usr(0, AM(G_PIN), 0, AM(G_PIN + 1));
  for (f_int i = 0; i < *n; i++) {
    hx[i] = AM(G_PIN) / (u[1] - u[0]) * (x[i] - u[0]);
    hy[i] = AM(G_PIN + 1) / (u[3] - u[2]) * (y[i] - u[2]);
  }
  hx[*n] = hx[0], hy[*n] = hy[0];
  f_int m = *n + 1;
  hatch2_(hx, hy, &m, spacing, angle, cx, cy);
  grz::set_usr(u[0], u[1], u[2], u[3]);
  jstkrl_(&one);
}

/* The hatching proper, on a closed polygon of m points in inches. */
void hatch2_(const float *x, const float *y, const f_int *m, const float *dp, const float *angle, float *,
             float *) {
  const float eps = 0.0001f;
  f_int M = *m;
  if (M < 3 || *dp == 0 || std::isnan(*dp) || !std::isfinite(*angle)) return;
  // Lines closer than the device resolves would only cover the same rasters again.
  float d = std::max(std::fabs(*dp), hatch_gap());
  if (!std::isfinite(d)) return;  // no second line
  float a = *angle - 180 * (float)(long)(*angle / 180);
  if (a < 0) a += 180;
  float th = a * 3.1415927f / 180;
  float xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
  for (f_int i = 0; i < M; i++) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return;  // no scan over undefined bounds
    xmin = std::min(xmin, x[i]), xmax = std::max(xmax, x[i]);
    ymin = std::min(ymin, y[i]), ymax = std::max(ymax, y[i]);
  }
  float sn = std::sin(th), cs = std::cos(th);
  bool horiz = th < 0.005f || th > 3.14f, vert = std::fabs(th - 1.5707f) < 0.005f;
  float sx = horiz ? 0 : -(cs < 0 ? -1.0f : 1.0f) * d / sn;
  float sy = vert ? 0 : std::fabs(d / cs);
  float t = std::tan(th);
  if (std::fabs(t) < 0.005f || horiz) t = 0;
  float xe = sx >= 0 ? xmin : xmax;
  if (horiz) xe = xmax;
  float xs = sx >= 0 ? xmin : xmax, ys = vert ? ymax : ymin;
  float x0 = xs - sx / 2, y0 = ys - sy / 2;
  float px = xs + sx / 2, py = ymin;
  float span = (xmax - xmin) + (ymax - ymin);
  std::vector<Cross> cr;
  std::vector<int> order;
  // Which side of the current hatch line a point lies on.
  float c = 0;
  auto side = [&](float X, float Y) {
    float v = vert ? X - x0 : Y - c - t * X;
    return v > 0 ? 1 : v < 0 ? -1 : 0;
  };
  // Removes a duplicate crossing at the shared vertex between crossings p (earlier edge) and q.
  auto same = [&](const Cross &p, const Cross &q) {
    return std::fabs(p.x - q.x) <= eps && std::fabs(p.y - q.y) <= eps;
  };
  // The crossings of one edge (vertex i-1 to i) with the current line.
  auto visit = [&](f_int i) {
    float xa = x[i - 1], ya = y[i - 1], xb = x[i], yb = y[i];
    float ext = std::fabs(xb - xa), yext = std::fabs(yb - ya);
    float X, Y;
    if (ext > eps) {
      float e = (yb - ya) / (xb - xa);
      if (std::fabs(e) < eps) e = 0;
      float b = ya - e * xa;
      if (vert) {
        if (!((xa - x0) * (xb - x0) < 0)) return;
        X = x0;
        Y = ya + (yb - ya) * (x0 - xa) / (xb - xa);
      } else {
        if (std::fabs(t - e) < eps) return;
        X = (b - c) / (t - e);
        if (X < std::min(xa, xb) - eps || X > std::max(xa, xb) + eps) return;
        Y = c + t * X;
      }
    } else {
      if (vert || yext < eps) return;
      X = xb;
      Y = c + t * X;
    }
    if (yext >= eps && (Y < std::min(ya, yb) - eps || Y > std::max(ya, yb) + eps)) return;
    Cross k{X, Y, i};
    if (!cr.empty() && cr.back().edge == i - 1 && same(cr.back(), k)) {
      // A vertex shared by edges i-1 and i: keep one crossing where the outline passes
      // across the line, none where it only touches it.
      if (side(x[i - 2 >= 0 ? i - 2 : 0], y[i - 2 >= 0 ? i - 2 : 0]) * side(xb, yb) > 0) cr.pop_back();
      return;
    }
    cr.push_back(k);
  };
  // Which edges can cross a line: the lines are met in order of a key (c,
  // or x0 for vertical lines, signed so that it grows), and each edge is
  // taken from the line whose key reaches the low end of its range to the
  // last one within its high end.  An edge's range holds every key for
  // which the tests above can give a crossing: a crossing lies within the
  // edge's box widened by eps (the slope of a nearly level edge taken as 0
  // moves it by up to the edge's rise), and float rounding is covered by a
  // margin relative to the coordinates.  Edges are visited in their own
  // order, as the tests need, so the crossings are those of a visit of
  // every edge; the scan costs the edges near each line instead of all of
  // them.  Short outlines are scanned whole.
  const bool sweep = M > 64;
  const double dir = vert && sx < 0 ? -1 : 1;
  std::vector<double> lo, hi;
  std::vector<f_int> by_lo, active, incoming, merged;
  size_t next = 0;
  double kmax = -INFINITY;
  if (sweep) {
    lo.assign((size_t)M, 0), hi.assign((size_t)M, 0);
    const double T = t, E = eps;
    for (f_int i = 1; i < M; i++) {
      double xa = x[i - 1], ya = y[i - 1], xb = x[i], yb = y[i];
      double x1 = std::min(xa, xb), x2 = std::max(xa, xb), y1 = std::min(ya, yb), y2 = std::max(ya, yb);
      double l, h;
      if (vert) {
        l = dir * x1, h = dir * x2;
        if (l > h) std::swap(l, h);
      } else {
        double ta = T * (x1 - E), tb = T * (x2 + E);
        // the slope as the tests compute it: one taken as 0 leaves the rise out of the line
        float fe = std::fabs(x[i] - x[i - 1]) > eps ? (y[i] - y[i - 1]) / (x[i] - x[i - 1]) : 1;
        double rise = std::fabs(fe) < eps ? y2 - y1 : 0;
        double margin = rise + 1e-5 * (1 + std::fabs(xa) + std::fabs(xb) + std::fabs(ya) + std::fabs(yb)) * (1 + std::fabs(T));
        l = (y1 - E) - std::max(ta, tb) - margin;
        h = (y2 + E) - std::min(ta, tb) + margin;
      }
      lo[(size_t)i] = l, hi[(size_t)i] = h;
    }
    by_lo.resize((size_t)M - 1);
    std::iota(by_lo.begin(), by_lo.end(), 1);
    std::sort(by_lo.begin(), by_lo.end(), [&](f_int p, f_int q) { return lo[(size_t)p] < lo[(size_t)q]; });
  }
  std::vector<uint64_t> dist;
  for (long lineno = 1;; lineno++) {
    // Far from the origin a step can be below the coordinates' precision:
    // the line would never move on.
    if (x0 + sx == x0 && y0 + sy == y0) break;
    if (hatch_stop()) break;
    x0 += sx, y0 += sy;
    c = y0 - t * xe;
    cr.clear();
    double key = vert ? dir * x0 : c;
    if (!sweep || key < kmax) {
      // (a line behind one already met: the kept edges may miss it)
      for (f_int i = 1; i < M; i++) visit(i);
    } else {
      kmax = key;
      incoming.clear();
      while (next < by_lo.size() && lo[(size_t)by_lo[next]] <= key) incoming.push_back(by_lo[next++]);
      std::sort(incoming.begin(), incoming.end());
      merged.clear();
      size_t p = 0, q = 0;
      while (p < active.size() || q < incoming.size()) {
        f_int i = q == incoming.size() || (p < active.size() && active[p] < incoming[q]) ? active[p++] : incoming[q++];
        if (hi[(size_t)i] >= key) merged.push_back(i);
      }
      active.swap(merged);
      for (f_int i : active) visit(i);
    }
    // The closing vertex is shared by the last edge and the first one.
    if (cr.size() >= 2 && cr.front().edge == 1 && cr.back().edge == M - 1 && same(cr.front(), cr.back())) {
      if (side(x[M - 2], y[M - 2]) * side(x[1], y[1]) > 0) cr.erase(cr.begin());
      cr.pop_back();
    }
    size_t k = cr.size();
    if (k > 1) {
      // Path order: from the crossing nearest the previous end, then nearest to the one before.
      size_t first = 0;
      float best = INFINITY;
      for (size_t i = 0; i < k; i++) {
        float dd = std::fabs(cr[i].x - px) + std::fabs(cr[i].y - py);
        if (dd <= best) best = dd, first = i;
      }
      float fx = cr[first].x, fy = cr[first].y;
      // Collinear crossings seen from an end: nearest-next is the order of distance from it
      // (equal distances: the later crossing first).
      // Each as one whole number: the distance's bits (a float not below 0
      // orders as its bits do) above the complement of its place.
      dist.resize(k);
      for (size_t i = 0; i < k; i++) {
        float dd = std::fabs(cr[i].x - fx) + std::fabs(cr[i].y - fy);
        uint32_t bits;
        std::memcpy(&bits, &dd, sizeof bits);
        dist[i] = (uint64_t)bits << 32 | (uint32_t)~(uint32_t)i;
      }
      std::sort(dist.begin(), dist.end());
      order.resize(k);
      for (size_t i = 0; i < k; i++) order[i] = (int)~(uint32_t)dist[i];
      for (size_t i = 0; i + 1 < k; i += 2) {  // an odd last crossing is dropped
        // a line of an outline of millions of edges is itself long to draw
        if (i % 512 == 0 && i > 0 && hatch_stop()) break;
        line2(cr[order[i]].x, cr[order[i]].y, cr[order[i + 1]].x, cr[order[i + 1]].y);
      }
    }
    if (lineno % 2 == 1) {
      px = xe, py = y0 + sy;
    } else {
      px = x0 + sx;
      py = horiz ? y0 + sy : ymin;
    }
    if (k == 0 && std::fabs(x0 - xe) + std::fabs(y0 - ymin) >= span - 0.0005f) break;
  }
}

/* Hatches a rectangle with `density` lines per inch at `angle` degrees on the page. */
void shadez_(const float *angle, const float *density, const float *x1, const float *x2, const float *y1,
             const float *y2, const float *x0, const float *y0) {
  if (!(*density > 0) || *y1 == *y2 || *x1 == *x2) return;
  // An angle or density that is NA or infinite gives no direction or spacing:
  // no hatching, as for an NA density (the line count would be undefined).
  if (!std::isfinite(*angle) || !std::isfinite(*density)) return;
  fill_scope fill;
  fill_record record(*angle, *density, *x1, *x2, *y1, *y2, *x0, *y0);
  double xmin = std::min(*x1, *x2), xmax = std::max(*x1, *x2), ymin = std::min(*y1, *y2), ymax = std::max(*y1, *y2);
  double a = *angle - 180 * (double)(long)(*angle / 180);
  if (a < 0) a += 180;
  double s = std::sin(a * 0.0174533), c = std::cos(a * 0.0174533);
  if (std::fabs(c) < 0.000001) c = 0.000001;
  double m = ((double)AM(G_UIN) / AM(G_UIN + 1)) * s / c;
  // Lines closer than the device resolves would only cover the same rasters again.
  double dens = std::min((double)*density, 1.0 / hatch_gap());
  double sp = 1 / (std::fabs(c) * dens) / AM(G_UIN + 1);  // vertical spacing in user units
  double c0 = *y0 - m * *x0;
  double lo = ymin - std::max(m * xmin, m * xmax), hi = ymax - std::min(m * xmin, m * xmax);
  double q1 = std::ceil((lo - c0) / sp - 1e-9), q2 = std::floor((hi - c0) / sp + 1e-9);
  if (!(std::fabs(q1) < 1e15 && std::fabs(q2) < 1e15)) return;  // a rectangle beyond any page
  long k1 = (long)q1, k2 = (long)q2;
  for (long k = k2; k >= k1; k--) {
    if (hatch_stop()) break;
    double cc = c0 + (double)k * sp;
    double xa = xmin, xb = xmax, ya = cc + m * xa, yb = cc + m * xb;
    auto limit = [&](double *X, double *Y) {
      double yc = std::clamp(*Y, ymin, ymax);
      if (yc != *Y && std::fabs(s) > 0.1) *X = (yc - cc) / m;
      *Y = yc;
    };
    limit(&xa, &ya);
    limit(&xb, &yb);
    line2((float)xa, (float)ya, (float)xb, (float)yb);
  }
}

/* A solid rectangle. */
void solbar_(const float *x1, const float *x2, const float *y1, const float *y2) {
  float x[4] = {*x1, *x2, *x2, *x1}, y[4] = {*y1, *y1, *y2, *y2};
  const f_int four = 4;
  polyz_(x, y, &four);
}

/* Fills the segments of stacked bars, hatched or solid. */
void bhtchz_(const float *tops, const f_int *rows, const f_int *bars, const float *centres, const float *widths,
             const f_int *horizontal, const void *, const float *colours, const float *angles,
             const float *densities) {
  float col = AM(G_COL);
  bool hz = *horizontal != 0;
  float vlo = hz ? AM(G_USR) : AM(G_USR + 2), vhi = hz ? AM(G_USR + 1) : AM(G_USR + 3);
  if (vlo > vhi) std::swap(vlo, vhi);
  const float zero = 0;
  long seg = 0;
  for (f_int j = 0; j < *bars; j++) {
    if (hatch_stop()) break;  // an interrupt: no more bars
    float a1 = centres[j] - widths[j] / 2, a2 = centres[j] + widths[j] / 2;
    float pos = 0, neg = 0;
    for (f_int i = 0; i < *rows; i++) {
      float top = tops[j * *rows + i], lo, hi;
      if (top > 0) {
        lo = pos, hi = top, pos = top;
      } else if (top < 0) {
        lo = top, hi = neg, neg = top;
      } else {
        continue;
      }
      AM(G_COL) = colours[seg];
      float den = densities[seg], ang = angles[seg];
      seg++;
      if (den > 0) {
        if (hz) shadez_(&ang, &den, &lo, &hi, &a1, &a2, &zero, &zero);
        else shadez_(&ang, &den, &a1, &a2, &lo, &hi, &zero, &zero);
      } else if (den == 0) {
        if (hi < vlo || lo > vhi) continue;
        float l = std::max(lo, vlo), h = std::min(hi, vhi);
        if (hz) solbar_(&l, &h, &a1, &a2);
        else solbar_(&a1, &a2, &l, &h);
      }
    }
  }
  AM(G_COL) = col;
}
