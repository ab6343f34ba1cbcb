/*
 * metafile_geometry.cpp — the geometry the WMF and EMF devices share:
 * numbered page-file names, clipping of segments to the clip box, the line
 * buffer that gathers connected segments into short polylines, the plotting
 * symbols 0 to 18, and dashed lines drawn as filled polygons.
 *
 * A metafile pen from these devices is always solid, so a dashed line is cut
 * into its dashes here: each dash becomes a rectangle as wide as the line,
 * and a corner reached inside a dash gets a small joint polygon that fills
 * the wedges between the two rectangles.  All of it works on integer points
 * in metafile units.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/evaluator/errors.h"
#include "graphics/drivers/metafile.h"
#include "graphics/grz/grz.h"
#include "graphics/grz/pagefile.h"

namespace mf {

/* ---- Page-file names ------------------------------------------------------ */

std::string make_filename(const std::string &templ, int64_t n) { return grz::page_file_name(templ, n); }

/* ---- Clipping --------------------------------------------------------------- */

int clip_line(const float *x, const float *y, const float *cx, const float *cy, float *ox, float *oy) {
  // Returns -1 when nothing is visible, 0 when the segment is unchanged inside the box, and
  // otherwise the number of edges hit. The box corners may come in either order.
  float xmin = std::fmin(cx[0], cx[1]), xmax = std::fmax(cx[0], cx[1]);
  float ymin = std::fmin(cy[0], cy[1]), ymax = std::fmax(cy[0], cy[1]);
  // The tolerance is a ten-thousandth of the box size. It keeps rounding at the border from
  // counting as outside, and keeps segments nearly parallel to an edge out of that edge's
  // division.
  float ex = 0.0001f * (xmax - xmin), ey = 0.0001f * (ymax - ymin);
  ox[0] = x[0];
  ox[1] = x[1];
  oy[0] = y[0];
  oy[1] = y[1];
  bool outside = false;
  for (int i = 0; i < 2; i++)
    if (x[i] < xmin - ex || x[i] > xmax + ex || y[i] < ymin - ey || y[i] > ymax + ey) outside = true;
  int n = 0;
  // bottom
  if (std::fabs(oy[1] - oy[0]) >= ey) {
    float t = (ymin - oy[0]) / (oy[1] - oy[0]);
    if (t >= 0 && t <= 1) {
      float xx = ox[0] + t * (ox[1] - ox[0]);
      if (xx >= xmin && xx <= xmax) {
        // The lower end moves to the edge, whichever way the segment runs. In a box from 0 to 10,
        // the segment (5, -5) to (5, 5) crosses at t = 0.5 and becomes (5, 0) to (5, 5), with
        // result 1. The later edges work on the ends already moved.
        int e = oy[0] >= oy[1] ? 1 : 0;
        ox[e] = xx;
        oy[e] = ymin;
        n++;
      }
    }
  }
  // left
  if (std::fabs(ox[1] - ox[0]) >= ex) {
    float t = (xmin - ox[0]) / (ox[1] - ox[0]);
    if (t >= 0 && t <= 1) {
      float yy = oy[0] + t * (oy[1] - oy[0]);
      if (yy >= ymin && yy <= ymax) {
        int e = ox[0] >= ox[1] ? 1 : 0;
        ox[e] = xmin;
        oy[e] = yy;
        n++;
      }
    }
  }
  // top
  if (std::fabs(oy[1] - oy[0]) >= ey) {
    float t = (ymax - oy[0]) / (oy[1] - oy[0]);
    if (t >= 0 && t <= 1) {
      float xx = ox[0] + t * (ox[1] - ox[0]);
      if (xx >= xmin && xx <= xmax) {
        int e = oy[1] >= oy[0] ? 1 : 0;
        ox[e] = xx;
        oy[e] = ymax;
        n++;
      }
    }
  }
  // right
  if (std::fabs(ox[1] - ox[0]) >= ex) {
    float t = (xmax - ox[0]) / (ox[1] - ox[0]);
    if (t >= 0 && t <= 1) {
      float yy = oy[0] + t * (oy[1] - oy[0]);
      if (yy >= ymin && yy <= ymax) {
        int e = ox[1] >= ox[0] ? 1 : 0;
        ox[e] = xmax;
        oy[e] = yy;
        n++;
      }
    }
  }
  bool changed = ox[0] != x[0] || ox[1] != x[1] || oy[0] != y[0] || oy[1] != y[1];
  // An end outside with no edge hit means the segment misses the box. A segment that just touches
  // an edge from inside keeps its values and returns 0.
  if (outside || changed) return n == 0 ? -1 : n;
  return 0;
}

/* ---- The line buffer -------------------------------------------------------- */

namespace {
/* A metafile coordinate held to what the format's records hold (NaN as 0). */
int32_t to_coord(float v, format fmt) {
  int32_t lim = coord_limit(fmt);
  if (!(v == v)) return 0;
  if (v > (float)lim) return lim;
  if (v < -(float)lim) return -lim;
  return (int32_t)v;
}
}  // namespace

void init_line_buf(state *s) { s->n_line_buf = 0; }

// Adds one segment, given as two ends. If it starts where the buffer stops, just its far end is
// stored; otherwise the gathered points are drawn and a new polyline begins. Segments AB, BC and
// DE thus give A, B, C, a flush, then D, E.
void add_to_line_buf(state *s, const float *x, const float *y) {
  point a{to_coord(x[0], s->fmt), to_coord(y[0], s->fmt)};
  point b{to_coord(x[1], s->fmt), to_coord(y[1], s->fmt)};
  // The buffer holds five points. When it is full it is drawn, and its last point is kept as the
  // start of the next run, so that a long polyline continues without a gap.
  if (s->n_line_buf == 5) {
    point last = s->line_buf[4];
    flush_line_buf(s);
    s->line_buf[0] = last;
    s->n_line_buf = 1;
  }
  if (s->n_line_buf > 0 && s->line_buf[s->n_line_buf - 1] != a) flush_line_buf(s);
  if (s->n_line_buf == 0) s->line_buf[s->n_line_buf++] = a;
  s->line_buf[s->n_line_buf++] = b;
}

uint32_t pen_colorref(state *s);

// Draws through thickdashpoly, which starts the dash pattern afresh, so each run of up to five
// points begins with a dash. A lone point is dropped. Callers must flush after their last segment,
// or the buffered points are lost.
void flush_line_buf(state *s) {
  if (s->n_line_buf >= 2) {
    thickdashpoly(s, s->line_buf, s->n_line_buf);
    point last = s->line_buf[s->n_line_buf - 1];
    SetPixel(s->dc, last.x, last.y, pen_colorref(s));
  }
  s->n_line_buf = 0;
}

/* ---- Plotting symbols ------------------------------------------------------- */

namespace {

// Each symbol is drawn from at most two shapes, 0 meaning none, and a negative number means
// filled. Symbol 7 is shape 1 with shape 5 over it, a square with a diagonal cross; symbol 18 is a
// filled shape 6, a diamond.
const int action[19][2] = {{1, 0}, {2, 0}, {3, 0},  {4, 0},  {5, 0},  {6, 0},  {7, 0},
                           {1, 5}, {4, 5}, {4, 6},  {2, 4},  {3, 7},  {1, 4},  {2, 5},
                           {8, 0}, {-1, 0}, {-2, 0}, {-3, 0}, {-6, 0}};

}  // namespace

// Draws through the current device's own line and polygon operations, so scaling and colour are
// handled there. Outlines are solid and of width 1, whatever the user's settings, which are put
// back at the end.
void dev_marks(float *x, float *y, s_int n, int symbol) {
  if (symbol < 0 || symbol > 18) return;
  gr_device *d = cur_device;
  float save_lty = bgrp_[G_LTY - 1], save_lwd = bgrp_[G_LWD - 1];
  bgrp_[G_LTY - 1] = 1;
  bgrp_[G_LWD - 1] = 1;
  float G = 0.4f * bgrp_[74];
  // Half the symbol's width and height in user coordinates, since the operations called below
  // scale to metafile units themselves. Lower-case h and v are half of those and cut the corners
  // of shape 2.
  float H = G / (2 * bgrp_[75]), V = G / (2 * bgrp_[76]);
  float h = H / 2, v = V / 2;
  try {
    for (s_int i = 0; i < n; i++) {
      float px = x[i], py = y[i];
      for (int a = 0; a < 2 && action[symbol][a] != 0; a++) {
        int code = action[symbol][a];
        int shape = code < 0 ? -code : code;
        // Nine vertices are the most a shape needs: the eight corners of shape 2 and its closing
        // point.
        float vx[9], vy[9];
        int m = 0;
        auto put = [&](float ax, float ay) {
          vx[m] = ax;
          vy[m] = ay;
          m++;
        };
        switch (shape) {
          case 1:
            put(px - H, py + V), put(px + H, py + V), put(px + H, py - V), put(px - H, py - V), put(px - H, py + V);
            break;
          case 2:
            put(px - h, py + V), put(px + h, py + V), put(px + H, py + v), put(px + H, py - v), put(px + h, py - V);
            put(px - h, py - V), put(px - H, py - v), put(px - H, py + v), put(px - h, py + V);
            break;
          case 3: put(px, py + V), put(px + H, py - V), put(px - H, py - V), put(px, py + V); break;
          case 4: put(px + H, py), put(px - H, py), put(px, py + V), put(px, py - V); break;
          case 5: put(px - H, py + V), put(px + H, py - V), put(px - H, py - V), put(px + H, py + V); break;
          case 6: put(px, py + V), put(px + H, py), put(px, py - V), put(px - H, py), put(px, py + V); break;
          case 7: put(px - H, py + V), put(px + H, py + V), put(px, py - V), put(px - H, py + V); break;
          case 8:
            // One unbroken stroke: round the square from the lower left corner and back, then up
            // to the middle of the top and down to the lower right.
            put(px - H, py - V), put(px - H, py + V), put(px + H, py + V), put(px + H, py - V);
            put(px - H, py - V), put(px, py + V), put(px + H, py - V);
            break;
        }
        if (code < 0) {
          s_int k = m - 1;  // the closing vertex is left out
          d->ops.polygon(vx, vy, &k, d);
        } else if (shape == 4 || shape == 5) {
          // The four vertices of shapes 4 and 5 are two separate strokes; as one polyline they
          // would be joined by an extra line.
          s_int two = 2;
          d->ops.lines(vx, vy, &two, d);
          d->ops.lines(vx + 2, vy + 2, &two, d);
        } else {
          s_int k = m;
          d->ops.lines(vx, vy, &k, d);
        }
      }
    }
  } catch (...) {
    // The slots are global, so they must also be restored when a drawing operation throws.
    bgrp_[G_LTY - 1] = save_lty;
    bgrp_[G_LWD - 1] = save_lwd;
    throw;
  }
  bgrp_[G_LTY - 1] = save_lty;
  bgrp_[G_LWD - 1] = save_lwd;
}

/* ---- Thick dashed polylines ------------------------------------------------- */

namespace {

// Lengths of dash and gap in turn, a zero ending the pattern. Every row ends in zeros, and the
// pattern search in DashTo relies on that.
const int dash_width[4][8] = {{5, 26, 0, 0, 0, 0, 0, 0},
                              {80, 20, 0, 0, 0, 0, 0, 0},
                              {80, 20, 5, 26, 0, 0, 0, 0},
                              {80, 20, 5, 26, 5, 26, 0, 0}};

// Returns a vector at right angles to the segment and as long as the line is wide: from (0, 0) to
// (100, 0) with width 10 it is (0, 10). A segment of no length gives (0, 0), which avoids dividing
// by zero.
point ComputeThicknessVector(point p1, point p2, int32_t w) {
  double a = (double)p1.y - p2.y, b = (double)p2.x - p1.x;
  int64_t n = (int64_t)(std::sqrt(a * a + b * b) + 0.5);
  if (n == 0 || w == 0) return {0, 0};
  return {(int32_t)(a * w / n + 0.5), (int32_t)(b * w / n + 0.5)};
}

void BuildThickLinePolygon(point p1, point p2, point t, point *out) {
  point tt = t;
  // Rounding may leave a unit along the direction of a horizontal or vertical line; clearing it
  // keeps the rectangle's ends square.
  if (p1.x == p2.x)
    tt.y = 0;
  else if (p1.y == p2.y)
    tt.x = 0;
  double sx = t.x <= -1 ? -1 : 1, sy = t.y <= -1 ? -1 : 1;
  // Half the thickness goes to each side: for (0, 10) the offset is (0, 5), so the edges lie 5
  // above and 5 below the line.
  point h{(int32_t)(tt.x * 0.5 + sx * 0.5), (int32_t)(tt.y * 0.5 + sy * 0.5)};
  out[0] = {p1.x + h.x, p1.y + h.y};
  out[1] = {p1.x + h.x - tt.x, p1.y + h.y - tt.y};
  out[2] = {p2.x + h.x - tt.x, p2.y + h.y - tt.y};
  out[3] = {p2.x + h.x, p2.y + h.y};
  out[4] = out[0];
}

// The polygon that fills the joint at q2 between two thick segments whose
// thickness vectors are t1 and t2.
void BuildLineJointPolygon(point q2, point t1, point t2, point *p) {
  // Takes the two edge ends of each segment at the corner in turn. For thickness (0, 10) and (-10,
  // 0), a right angle, the points are (0, 5), (-5, 0), (0, -5) and (5, 0) around q2: a diamond
  // over both rectangle ends.
  point h1{t1.x / 2, t1.y / 2}, h2{t2.x / 2, t2.y / 2};
  p[0] = {q2.x + h1.x, q2.y + h1.y};
  p[1] = {q2.x + h2.x, q2.y + h2.y};
  p[2] = {q2.x + h1.x - t1.x, q2.y + h1.y - t1.y};
  p[3] = {q2.x + h2.x - t2.x, q2.y + h2.y - t2.y};
  p[4] = {q2.x + h1.x, q2.y + h1.y};
}

void JoinLines(state *s, point q1, point q2, point q3, int32_t w) {
  if (s->polydash_joinType != 0 && s->polydash_joinType != 3) return;
  point t1 = ComputeThicknessVector(q1, q2, w), t2 = ComputeThicknessVector(q2, q3, w);
  point p[5];
  BuildLineJointPolygon(q2, t1, t2, p);
  PolygonRecord(s->dc, p, 5);
}

// Walks from the current point to T, drawing a rectangle for each dash. polydash_dashOffset
// carries the position in the pattern from one segment to the next, so dashes run on round
// corners; without a connection it starts at 0.
void DashTo(state *s, point T) {
  point S = s->polydash_curPoint;
  double dx = (double)T.x - S.x, dy = (double)T.y - S.y;
  int64_t L = (int64_t)(std::sqrt(dx * dx + dy * dy) + 0.5);
  if (L == 0) return;
  int32_t w = s->polydash_lineWidth;
  point t = ComputeThicknessVector(S, T, w);
  double ux = dx / (double)L, uy = dy / (double)L;
  bool connected = s->polydash_connected != 0;
  if (!connected) s->polydash_dashOffset = 0;
  int d = s->polydash_lineDash;
  if (d < 0 || d > 3) d = 0;
  int64_t len[8], start[8], total = 0;
  for (int i = 0; i < 8; i++) {
    // Dashes lengthen with the line: width 15 leaves the table lengths as they are, width 30
    // doubles them.
    len[i] = (int64_t)dash_width[d][i] * (w / 16 + 1);
    start[i] = total;
    total += len[i];
  }
  int k0 = 0;
  // Finds the last element starting at or before the offset. With lengths 5 and 26, offset 10 is 5
  // units into the gap. Offset 31 is the end of the pattern and lands on a zero-length element,
  // which the next step wraps to the start.
  for (int i = 0; i < 8; i++)
    if (start[i] <= s->polydash_dashOffset) k0 = i;
  if (len[k0] == 0) {
    s->polydash_dashOffset -= (int32_t)total;
    k0 = 0;
  }
  int64_t pos = 0, r = s->polydash_dashOffset - start[k0];
  int k = k0;
  bool any = false;
  while (pos < L) {
    if (k > 7 || len[k] == 0) k = 0;
    int64_t piece = len[k] - r;
    // When the segment ends inside an element, r remembers how much of it is used. With lengths 5
    // and 26, a segment of 40 draws 0 to 5 and 31 to 36, then 4 units of gap, and leaves offset 5
    // + 4 = 9.
    if (pos + piece > L) {
      piece = L - pos;
      r += piece;
    } else {
      r = 0;
    }
    // Even elements are dashes, odd ones gaps.
    if (k % 2 == 0 && piece > 0) {
      any = true;
      int64_t a = pos, b = pos + piece;
      point d1{(int32_t)(ux * a + S.x + 0.5), (int32_t)(uy * a + S.y + 0.5)};
      point d2{(int32_t)(ux * b + S.x + 0.5), (int32_t)(uy * b + S.y + 0.5)};
      point poly[5];
      BuildThickLinePolygon(d1, d2, t, poly);
      PolygonRecord(s->dc, poly, 5);
    }
    pos += piece;
    if (r == 0) k += 1;
    if (piece <= 0 && r != 0) break;  // cannot happen with positive lengths; no endless walk
  }
  // A joint is needed just where a dash runs round the corner: the segment must follow on from
  // another and begin inside a dash.
  if (any && connected && k0 % 2 == 0) JoinLines(s, s->polydash_prevPoint, S, T, w);
  if (k > 7 || len[k] == 0) k = 0;
  s->polydash_dashOffset = (int32_t)(start[k] + r);
}

// A jump to another point ends the connection, so the pattern restarts and no joint is drawn
// there.
void MoveTo(state *s, point p) {
  if (s->polydash_connected && p != s->polydash_curPoint) s->polydash_connected = 0;
  s->polydash_prevPoint = s->polydash_curPoint;
  s->polydash_curPoint = p;
}

void LineTo(state *s, point p) {
  if (s->polydash_lineDash >= 0) {
    DashTo(s, p);
    s->polydash_connected = 1;
  }
  // The old point is kept because the joint at the next corner needs the direction of the segment
  // just drawn.
  s->polydash_prevPoint = s->polydash_curPoint;
  s->polydash_curPoint = p;
}

}  // namespace

// Solid lines go out as one polyline record drawn by the pen. Dashed ones are walked point by
// point, with every call starting its own pattern.
void thickdashpoly(state *s, const point *p, int64_t n) {
  if (!s->polydash_isDashed) {
    PolylineRecord(s->dc, p, n);
    return;
  }
  if (n < 1) return;
  s->polydash_connected = 0;
  // In a closed line the first corner is also the last. Making the point before it the previous
  // one and marking the line as connected lets the first segment draw the joint there.
  if (n > 2 && p[n - 1] == p[0]) {
    MoveTo(s, p[n - 2]);
    MoveTo(s, p[n - 1]);
    s->polydash_connected = 1;
    s->polydash_dashOffset = 1;
  } else {
    MoveTo(s, p[0]);
  }
  // Join type 0 is changed to 3 during the walk and put back afterwards; JoinLines draws for both.
  bool reset = s->polydash_joinType == 0;
  if (reset) s->polydash_joinType = 3;
  for (int64_t i = 1; i < n; i++) LineTo(s, p[i]);
  if (reset) s->polydash_joinType = 0;
}

}  // namespace mf
