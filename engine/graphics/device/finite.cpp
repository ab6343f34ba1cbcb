/*
 * finite.cpp — the device's drawing slots called with finite coordinates.
 *
 * Coordinates are mapped to device units in double precision (slots 36 to
 * 39 of the block), where no finite single-precision value overflows, and
 * compared with a box sixteen device surfaces (slots 22 to 25) beyond each
 * edge.  Points outside it are clipped there (polylines and segments by the
 * parameters of the line through both ends, polygons edge by edge) and the
 * clipped points are mapped back to the plotting coordinates the slots take.
 */
#include "graphics/device/finite.h"

#include <cmath>
#include <vector>

#include "graphics/device/device.h"

namespace {

struct frame {
  double ox, sx, oy, sy;      // device = offset + scale * coordinate
  double x0, x1, y0, y1;      // the box, in device units

  frame() {
    ox = bgrp_[35], sx = bgrp_[36], oy = bgrp_[37], sy = bgrp_[38];
    double a = bgrp_[21], b = bgrp_[22], c = bgrp_[23], e = bgrp_[24];
    double w = std::fabs(b - a), h = std::fabs(e - c);
    if (!(w > 0) || !std::isfinite(w)) w = 1e4;
    if (!(h > 0) || !std::isfinite(h)) h = 1e4;
    double lo_x = std::isfinite(a) && std::isfinite(b) ? std::fmin(a, b) : 0;
    double lo_y = std::isfinite(c) && std::isfinite(e) ? std::fmin(c, e) : 0;
    x0 = lo_x - 16 * w, x1 = lo_x + 17 * w;
    y0 = lo_y - 16 * h, y1 = lo_y + 17 * h;
  }
  bool usable() const {
    return std::isfinite(ox) && std::isfinite(sx) && std::isfinite(oy) && std::isfinite(sy);
  }
  double X(float u) const { return ox + sx * (double)u; }
  double Y(float u) const { return oy + sy * (double)u; }
  bool inside(double X, double Y) const { return X >= x0 && X <= x1 && Y >= y0 && Y <= y1; }
  bool inside_user(float u, float v) const {
    return std::isfinite(u) && std::isfinite(v) && inside(X(u), Y(v));
  }
  // Back to plotting coordinates (the scale is not 0 for a point that needed clipping).
  float U(double X) const { return sx != 0 ? (float)((X - ox) / sx) : 0.0f; }
  float V(double Y) const { return sy != 0 ? (float)((Y - oy) / sy) : 0.0f; }
};

inline bool finite2(float u, float v) { return std::isfinite(u) && std::isfinite(v); }

/* The part of the segment inside the box, as line parameters t0 <= t1 with
 * the edge that set each (-1 for an end inside); false when none of it is. */
bool clip_segment(const frame &f, double X0, double Y0, double X1, double Y1, double *t0, double *t1,
                  int *e0, int *e1) {
  double a = 0, b = 1, dx = X1 - X0, dy = Y1 - Y0;
  int ea = -1, eb = -1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {X0 - f.x0, f.x1 - X0, Y0 - f.y0, f.y1 - Y0};
  for (int k = 0; k < 4; k++) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    double r = q[k] / p[k];
    if (p[k] < 0) {
      if (r > b) return false;
      if (r > a) a = r, ea = k;
    } else {
      if (r < a) return false;
      if (r < b) b = r, eb = k;
    }
  }
  *t0 = a, *t1 = b, *e0 = ea, *e1 = eb;
  return true;
}

/* The point of the segment where it crosses edge k (0 left, 1 right, 2
 * bottom, 3 top): that coordinate is the edge itself, the other follows the
 * line from the end nearer the box, so that an end far away costs no precision. */
void edge_point(const frame &f, int k, double X0, double Y0, double X1, double Y1, double *X, double *Y) {
  const double edge = k == 0 ? f.x0 : k == 1 ? f.x1 : k == 2 ? f.y0 : f.y1;
  if (k < 2) {
    bool near1 = std::fabs(X1 - edge) < std::fabs(X0 - edge);
    double ax = near1 ? X1 : X0, ay = near1 ? Y1 : Y0;
    *X = edge;
    *Y = ay + (edge - ax) * ((Y1 - Y0) / (X1 - X0));
  } else {
    bool near1 = std::fabs(Y1 - edge) < std::fabs(Y0 - edge);
    double ax = near1 ? X1 : X0, ay = near1 ? Y1 : Y0;
    *Y = edge;
    *X = ax + (edge - ay) * ((X1 - X0) / (Y1 - Y0));
  }
  *X = std::fmin(std::fmax(*X, f.x0), f.x1);
  *Y = std::fmin(std::fmax(*Y, f.y0), f.y1);
}

/* Collects output points and hands each finished piece to the slot. */
struct pieces {
  std::vector<float> x, y;
  void add(float u, float v) { x.push_back(u), y.push_back(v); }
  template <class F>
  void emit(F op, s_int least) {
    if ((s_int)x.size() >= least) {
      s_int m = (s_int)x.size();
      op(x.data(), y.data(), &m);
    }
    x.clear(), y.clear();
  }
};

/* Whether every point is finite and inside the box. */
bool clean(const frame &f, const float *x, const float *y, s_int n) {
  for (s_int i = 0; i < n; i++)
    if (!f.inside_user(x[i], y[i])) return false;
  return true;
}

/* One polygon (finite vertices) clipped to the box edge by edge. */
void clip_polygon(const frame &f, std::vector<double> &X, std::vector<double> &Y) {
  for (int edge = 0; edge < 4; edge++) {
    auto in = [&](double a, double b) {
      switch (edge) {
        case 0: return a >= f.x0;
        case 1: return a <= f.x1;
        case 2: return b >= f.y0;
        default: return b <= f.y1;
      }
    };
    auto cross = [&](double ax, double ay, double bx, double by, double *cx, double *cy) {
      edge_point(f, edge, ax, ay, bx, by, cx, cy);
    };
    std::vector<double> nx, ny;
    size_t n = X.size();
    for (size_t i = 0; i < n; i++) {
      size_t j = (i + 1) % n;
      bool a = in(X[i], Y[i]), b = in(X[j], Y[j]);
      double cx, cy;
      if (a) nx.push_back(X[i]), ny.push_back(Y[i]);
      if (a != b) {
        cross(X[i], Y[i], X[j], Y[j], &cx, &cy);
        nx.push_back(cx), ny.push_back(cy);
      }
    }
    X.swap(nx), Y.swap(ny);
    if (X.empty()) return;
  }
}

}  // namespace

void gr_draw_lines(gr_device *d, float *x, float *y, s_int *n) {
  frame f;
  if (!f.usable()) return;
  if (clean(f, x, y, *n)) return d->ops.lines(x, y, n, d);
  auto op = [&](float *px, float *py, s_int *m) { d->ops.lines(px, py, m, d); };
  pieces out;
  bool have = false;  // a finite previous point
  for (s_int i = 0; i < *n; i++) {
    if (!finite2(x[i], y[i])) {
      out.emit(op, 2);
      have = false;
      continue;
    }
    if (!have) {
      have = true;
      if (f.inside(f.X(x[i]), f.Y(y[i]))) out.add(x[i], y[i]);
      continue;
    }
    double X0 = f.X(x[i - 1]), Y0 = f.Y(y[i - 1]), X1 = f.X(x[i]), Y1 = f.Y(y[i]);
    double t0, t1, X, Y;
    int e0, e1;
    if (!clip_segment(f, X0, Y0, X1, Y1, &t0, &t1, &e0, &e1)) {
      out.emit(op, 2);
      continue;
    }
    if (e0 >= 0) {
      out.emit(op, 2);
      edge_point(f, e0, X0, Y0, X1, Y1, &X, &Y);
      out.add(f.U(X), f.V(Y));
    } else if (out.x.empty()) {
      out.add(x[i - 1], y[i - 1]);
    }
    if (e1 >= 0) {
      edge_point(f, e1, X0, Y0, X1, Y1, &X, &Y);
      out.add(f.U(X), f.V(Y));
      out.emit(op, 2);
    } else {
      out.add(x[i], y[i]);
    }
  }
  out.emit(op, 2);
}

void gr_draw_polygon(gr_device *d, float *x, float *y, s_int *n) {
  frame f;
  if (!f.usable()) return;
  if (clean(f, x, y, *n)) return d->ops.polygon(x, y, n, d);
  auto op = [&](float *px, float *py, s_int *m) { d->ops.polygon(px, py, m, d); };
  pieces out;
  s_int i = 0;
  while (i < *n) {
    s_int j = i;
    while (j < *n && finite2(x[j], y[j])) j++;
    if (j - i >= 3) {
      if (clean(f, x + i, y + i, j - i)) {
        for (s_int k = i; k < j; k++) out.add(x[k], y[k]);
      } else {
        std::vector<double> X, Y;
        for (s_int k = i; k < j; k++) X.push_back(f.X(x[k])), Y.push_back(f.Y(y[k]));
        clip_polygon(f, X, Y);
        for (size_t k = 0; k < X.size(); k++) out.add(f.U(X[k]), f.V(Y[k]));
      }
      out.emit(op, 3);
    }
    i = j + 1;
  }
}

void gr_draw_points(gr_device *d, float *x, float *y, s_int *n) {
  frame f;
  if (!f.usable()) return;
  if (clean(f, x, y, *n)) return d->ops.points(x, y, n, d);
  pieces out;
  for (s_int i = 0; i < *n; i++)
    if (f.inside_user(x[i], y[i])) out.add(x[i], y[i]);
  out.emit([&](float *px, float *py, s_int *m) { d->ops.points(px, py, m, d); }, 1);
}

void gr_draw_segments(gr_device *d, float *x1, float *y1, float *x2, float *y2, s_int *n) {
  frame f;
  if (!f.usable()) return;
  if (clean(f, x1, y1, *n) && clean(f, x2, y2, *n)) return d->ops.segments(x1, y1, x2, y2, n, d);
  std::vector<float> a, b, c, e;
  for (s_int i = 0; i < *n; i++) {
    if (!finite2(x1[i], y1[i]) || !finite2(x2[i], y2[i])) continue;
    double X0 = f.X(x1[i]), Y0 = f.Y(y1[i]), X1 = f.X(x2[i]), Y1 = f.Y(y2[i]), t0, t1, X, Y;
    int e0, e1;
    if (!clip_segment(f, X0, Y0, X1, Y1, &t0, &t1, &e0, &e1)) continue;
    if (e0 >= 0) edge_point(f, e0, X0, Y0, X1, Y1, &X, &Y);
    a.push_back(e0 >= 0 ? f.U(X) : x1[i]);
    b.push_back(e0 >= 0 ? f.V(Y) : y1[i]);
    if (e1 >= 0) edge_point(f, e1, X0, Y0, X1, Y1, &X, &Y);
    c.push_back(e1 >= 0 ? f.U(X) : x2[i]);
    e.push_back(e1 >= 0 ? f.V(Y) : y2[i]);
  }
  s_int m = (s_int)a.size();
  if (m > 0) d->ops.segments(a.data(), b.data(), c.data(), e.data(), &m, d);
}

void gr_draw_text(gr_device *d, float *x, float *y, char *chars, s_int *n, float *adj) {
  frame f;
  if (!f.usable() || !f.inside_user(*x, *y) || !std::isfinite(*adj)) return;
  d->ops.text(x, y, chars, n, adj, d);
}

bool gr_image_drawable(const float *x, s_int nx, const float *y, s_int ny) {
  frame f;
  if (!f.usable()) return false;
  for (s_int i = 0; i < nx; i++)
    if (!std::isfinite(x[i]) || !(f.X(x[i]) >= f.x0 && f.X(x[i]) <= f.x1)) return false;
  for (s_int i = 0; i < ny; i++)
    if (!std::isfinite(y[i]) || !(f.Y(y[i]) >= f.y0 && f.Y(y[i]) <= f.y1)) return false;
  return true;
}
