/*
 * persp.cpp — perspective plots of a surface on a grid with hidden lines
 * removed: vantag_ turns the data and the eye into the standard
 * orientation, peropt_ exchanges the line styles of the three visibility
 * classes, persp_ draws, perspp_ projects further points into the raster.
 *
 * Lines are stepped along an integer raster (nmask_) and each raster point
 * is tested against two floating horizons (point_): above everything drawn
 * so far in its column it is visible from above (class 1), below everything
 * it is visible from below (class 3), otherwise hidden (class 2).  The
 * horizons take a line's points only when the line is complete, so a line
 * never hides itself.  Runs of one class become segments, buffered twenty
 * to a class and drawn with the class's line style.
 *
 * The working copies of the horizons are kept equal to the horizons outside
 * the columns the current line touched, so starting and ending a line
 * copies only those columns.
 */
#include "graphics/plot/persp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/plot/frame.h"

extern "C" {
S_EXPORT void vantag_(float *z, const f_int *nrow, const f_int *ncol, f_int *nrow_out, f_int *ncol_out, float *ex,
                      float *ey, f_int *orient, const float *xr, const float *yr);
S_EXPORT void peropt_(f_int *lty, f_int *col, f_int *lwd);
S_EXPORT void persp_(float *z, const float *xr, const float *yr, const float *ex, const float *ey, const float *ez,
                     const f_int *nx, const f_int *ny, const f_int *width, const f_int *height);
S_EXPORT void perspp_(const float *x, const float *y, const float *z, const f_int *n, f_int *X, f_int *Y);
S_EXPORT void nmask_(const f_int *x1, const f_int *y1, const f_int *x2, const f_int *y2);
S_EXPORT void point_(const f_int *x, const f_int *y, const f_int *flag);
S_EXPORT void clsegs3_(void);
S_EXPORT void adsegs3_(const f_int *x0, const f_int *y0, const f_int *x1, const f_int *y1, const f_int *kind);
S_EXPORT void flsegs3_(const f_int *kind);
S_EXPORT void rotarr_(float *a, const f_int *nrow, const f_int *ncol, const f_int *k, f_int *nrow_out,
                      f_int *ncol_out);
S_EXPORT void cordm_(const f_int *i, const f_int *j, f_int *ix, f_int *iy, float *px, float *py, const float *z,
                     const f_int *flag, const f_int *ld);
/* The view of the last perspective plot, as the projection of grid points reads it. */
extern float vars_[14];
}

/* Line types, colours and widths of classes 1 (visible above), 2 (hidden) and 3 (visible below). */
extern "C" {
S_EXPORT f_int peroptc_[9];
}
f_int peroptc_[9] = {1, 1, 1, 1, 1, 1, 1, 0, 1};

namespace {

constexpr long kColumns = 1024, kMaxGrid = 4000, kBatch = 20;
constexpr f_int kNA = 0x7fffffff7fffffffL;

struct Horizons {
  long upper[kColumns + 1], lower[kColumns + 1];  // columns 1 .. 1024
  long tmax[kColumns + 1], tmin[kColumns + 1];
  long lo = kColumns + 1, hi = 0;                 // the columns the open line has touched
  void reset(long height) {
    for (long c = 1; c <= kColumns; c++) upper[c] = tmax[c] = 0, lower[c] = tmin[c] = height;
    lo = kColumns + 1, hi = 0;
  }
  void start() {  // the working copies back to the horizons where the last line left them
    for (long c = lo; c <= hi; c++) tmax[c] = upper[c], tmin[c] = lower[c];
    lo = kColumns + 1, hi = 0;
  }
  void take(long x, long y) {
    tmax[x] = std::max(tmax[x], y), tmin[x] = std::min(tmin[x], y);
    lo = std::min(lo, x), hi = std::max(hi, x);
  }
  void commit() {
    for (long c = lo; c <= hi; c++) upper[c] = tmax[c], lower[c] = tmin[c];
    lo = kColumns + 1, hi = 0;
  }
};

Horizons hz;

struct Run {
  bool open = false;
  long kind = 0, bx = 0, by = 0, px = 0, py = 0;
} run;

struct Buffer {
  float seg[kBatch][4];
  long n = 0;
} buffers[3];

/* Raster coordinates of a point of the view in vars_: the same arithmetic as the grid projection. */
void project(float x, float y, float z, f_int *X, f_int *Y, float *u = nullptr, float *v = nullptr) {
  float ex = vars_[0], ey = vars_[1], ez = vars_[2], D = vars_[5], q = vars_[8], w = vars_[9];
  float c = D * D / (D * D - (x * ex + y * ey + z * ez));
  float pu = c * w * (y * ex - x * ey), pv = q * (ez + c * (z - ez));
  if (u) *u = pu, *v = pv;
  if (X) *X = persp::raster(vars_[10] * pu + vars_[11]), *Y = persp::raster(vars_[12] * pv + vars_[13]);
}

[[noreturn]] void fail(const char *line) {
  const f_int unit = 2, n = (f_int)std::strlen(line);
  ptline_(&unit, line, &n, n);
  zzabt_();
}

struct Pt {
  f_int x = kNA, y = kNA;
  bool valid() const { return x != kNA && y != kNA; }
};

void line(const Pt &a, const Pt &b) {
  if (a.valid() && b.valid()) nmask_(&a.x, &a.y, &b.x, &b.y);
}

}  // namespace

namespace persp {

void mask_steps(long x1, long y1, long x2, long y2, const std::function<void(long, long, int)> &point) {
  long adx = std::labs(x2 - x1), ady = std::labs(y2 - y1);
  long sx = x2 - x1 >= 0 ? 1 : -1, sy = y2 - y1 >= 0 ? 1 : -1;
  long x = x1, y = y1;
  if (adx < ady && y1 != y2) {
    point(x, y, 0);
    long T = 0, S = 0;
    for (;;) {
      y += sy;
      if (y == y2) break;
      S += adx;
      point(x, y, 1);
      if (T < S) T = T + ady - S, x += sx, S = 0;
    }
  } else if (x1 != x2) {
    point(x, y, 0);
    long T = 0, S = 0;
    for (;;) {
      x += sx;
      if (x == x2) break;
      S += ady;
      point(x, y, 1);
      if (T < S) T = T + adx - S, y += sy, S = 0;
    }
  }
  point(x2, y2, 2);
}

}  // namespace persp

namespace {

/* One raster point of a line in columns 1 .. 1024 tested against the horizons: its class, the runs and the
   working copies of the horizons, which go back into the horizons when the line ends (flag 2). */
void test_point(long x, long y, long flag) {
  long kind = y > hz.upper[x] ? 1 : y < hz.lower[x] ? 3 : 2;
  if (flag == 0 || !run.open) {
    hz.start();
    run.open = true;
    run.kind = kind, run.bx = x, run.by = y;
  } else if (kind != run.kind) {
    const f_int a = run.bx, b = run.by, c = run.px, d = run.py, k = run.kind;
    adsegs3_(&a, &b, &c, &d, &k);
    run.kind = kind, run.bx = x, run.by = y;
  }
  hz.take(x, y);
  if (flag == 2) {
    const f_int a = run.bx, b = run.by, c = x, d = y, k = run.kind;
    adsegs3_(&a, &b, &c, &d, &k);
    run.open = false;
    hz.commit();
  }
  run.px = x, run.py = y;
}

bool in_columns(long x) { return x >= 1 && x <= kColumns; }

/* The middle points (flag 1) of a line in one column x, y running from ya to yb one unit at a time.  The
   horizons do not change while a line is drawn, so the points fall into at most three blocks of one class
   each (below both horizons, between them, above the upper one).  Within a block only the first point can
   end a run and start another, and the points between its ends change nothing that its last point does not
   (the working horizon of the column takes the block's extremes, which are its ends), so each block is
   tested at its two ends only. */
void test_column(long x, long ya, long yb) {
  const long up = hz.upper[x], below = std::min(hz.lower[x] - 1, up);  // class 3 to below, 1 above up
  const long lo = std::min(ya, yb), hi = std::max(ya, yb);
  const long blocks[3][2] = {{lo, std::min(hi, below)},
                             {std::max(lo, below + 1), std::min(hi, up)},
                             {std::max(lo, up + 1), hi}};
  for (int b = 0; b < 3; b++) {
    const auto &blk = blocks[ya <= yb ? b : 2 - b];
    if (blk[0] > blk[1]) continue;
    const long first = ya <= yb ? blk[0] : blk[1], last = ya <= yb ? blk[1] : blk[0];
    test_point(x, first, 1);
    if (last != first) test_point(x, last, 1);
  }
}

using wide = __int128;

/* ceil(k a / b) for k, a >= 0 and b > 0. */
long ceil_ratio(long k, long a, long b) { return (long)(((wide)k * a + b - 1) / b); }

}  // namespace

/* One line stepped along the raster, each point tested against the horizons: the points and their order are
   those of persp::mask_steps, but points outside columns 1 .. 1024, which the test ignores, are skipped
   without being visited, and a steep line's points in one column are taken a block of one class at a time,
   so a line far longer than the raster costs no more than one across it.

   The stepping in closed form: a steep line (adx < ady) has its i-th middle point, i = 1 .. ady - 1, at
   y = y1 + i sy and x = x1 + m sx with m = ceil((i - 1) adx / ady); a flat one the same with x and y
   exchanged. */
void nmask_(const f_int *x1p, const f_int *y1p, const f_int *x2p, const f_int *y2p) {
  const long x1 = *x1p, y1 = *y1p, x2 = *x2p, y2 = *y2p;
  const long adx = x2 >= x1 ? x2 - x1 : x1 - x2, ady = y2 >= y1 ? y2 - y1 : y1 - y2;
  const long sx = x2 - x1 >= 0 ? 1 : -1, sy = y2 - y1 >= 0 ? 1 : -1;
  if (adx < ady || x1 != x2) {
    if (in_columns(x1)) test_point(x1, y1, 0);
  }
  if (adx < ady) {
    const long kmax = ady - 2;  // middle points i = k + 1 for k = 0 .. kmax
    if (kmax >= 0) {
      const long mlast = ceil_ratio(kmax, adx, ady);
      // the steps m that put the column x1 + m sx in 1 .. 1024
      long mlo = sx > 0 ? 1 - x1 : x1 - kColumns, mhi = sx > 0 ? kColumns - x1 : x1 - 1;
      mlo = std::max(mlo, 0L), mhi = std::min(mhi, mlast);
      for (long m = mlo; m <= mhi; m++) {
        long klo = m == 0 ? 0 : (long)((wide)(m - 1) * ady / adx) + 1;
        long khi = adx == 0 ? kmax : std::min(kmax, (long)((wide)m * ady / adx));
        if (klo > khi) continue;
        test_column(x1 + m * sx, y1 + (klo + 1) * sy, y1 + (khi + 1) * sy);
      }
    }
  } else if (x1 != x2) {
    // the middle points i = 1 .. adx - 1 whose column x1 + i sx is in 1 .. 1024
    long ilo = sx > 0 ? 1 - x1 : x1 - kColumns, ihi = sx > 0 ? kColumns - x1 : x1 - 1;
    ilo = std::max(ilo, 1L), ihi = std::min(ihi, adx - 1);
    for (long i = ilo; i <= ihi; i++) test_point(x1 + i * sx, y1 + ceil_ratio(i - 1, ady, adx) * sy, 1);
  }
  if (in_columns(x2)) test_point(x2, y2, 2);
}

/* The class of one raster point; runs of one class become segments, the horizons grow when a line ends. */
void point_(const f_int *xp, const f_int *yp, const f_int *flag) {
  if (in_columns(*xp)) test_point(*xp, *yp, *flag);
}

void clsegs3_(void) {
  for (auto &b : buffers) b.n = 0;
}

void adsegs3_(const f_int *x0, const f_int *y0, const f_int *x1, const f_int *y1, const f_int *kind) {
  if (*kind < 1 || *kind > 3 || peroptc_[6 + *kind - 1] == 0) return;
  Buffer &b = buffers[*kind - 1];
  b.seg[b.n][0] = (float)*x0, b.seg[b.n][1] = (float)*y0, b.seg[b.n][2] = (float)*x1, b.seg[b.n][3] = (float)*y1;
  if (++b.n == kBatch) flsegs3_(kind);
}

/* Draws one class's buffered segments in its line style. */
void flsegs3_(const f_int *kind) {
  if (*kind < 1 || *kind > 3) return;
  Buffer &b = buffers[*kind - 1];
  if (b.n == 0) return;
  const long k = *kind - 1;
  AM(G_LWD) = (float)peroptc_[6 + k];
  AM(G_LTY) = (float)peroptc_[k];
  AM(G_COL) = (float)peroptc_[3 + k];
  float x0[kBatch], y0[kBatch], x1[kBatch], y1[kBatch];
  for (long i = 0; i < b.n; i++) x0[i] = b.seg[i][0], y0[i] = b.seg[i][1], x1[i] = b.seg[i][2], y1[i] = b.seg[i][3];
  const f_int n = b.n;
  segmtz_(x0, y0, x1, y1, &n);
  b.n = 0;
}

/* Exchanges the line styles of the three classes with the caller's. */
void peropt_(f_int *lty, f_int *col, f_int *lwd) {
  for (int i = 0; i < 3; i++) {
    std::swap(lty[i], peroptc_[i]);
    std::swap(col[i], peroptc_[3 + i]);
    std::swap(lwd[i], peroptc_[6 + i]);
  }
}

/* The eye moved off the grid and the matrix and the eye turned into the orientation of its quadrant. */
void vantag_(float *z, const f_int *nrow, const f_int *ncol, f_int *nrow_out, f_int *ncol_out, float *ex, float *ey,
             f_int *orient, const float *xr, const float *yr) {
  if (std::fabs(*ex) <= *xr && std::fabs(*ey) <= *yr) {
    *ex = std::copysign(1.5f * *xr, *ex);
    *ey = std::copysign(1.5f * *yr, *ey);
  }
  f_int h = (*ex <= -*xr && *ey <= *yr) ? 1 : (*ex <= *xr && *ey > *yr) ? 2 : (*ex > *xr && *ey > -*yr) ? 3 : 4;
  f_int r = ((h - *orient + 4) % 4 + 4) % 4;
  *orient = h;
  rotarr_(z, nrow, ncol, &r, nrow_out, ncol_out);
  float a = *ex, b = *ey;
  if (r == 1) *ex = -b, *ey = a;
  else if (r == 2) *ex = -a, *ey = -b;
  else if (r == 3) *ex = b, *ey = -a;
}

/* Raster coordinates of further points in the view of the last drawing. */
void perspp_(const float *x, const float *y, const float *z, const f_int *n, f_int *X, f_int *Y) {
  for (f_int i = 0; i < *n; i++) {
    if (grz::missing(x[i]) || grz::missing(y[i]) || grz::missing(z[i])) {
      X[i] = Y[i] = kNA;
      continue;
    }
    project(x[i], y[i], z[i], &X[i], &Y[i]);
  }
}

/* The surface drawn as a wire frame in perspective, hidden lines removed. */
void persp_(float *z, const float *xr, const float *yr, const float *ex, const float *ey, const float *ez,
            const f_int *nxp, const f_int *nyp, const f_int *width, const f_int *height) {
  const f_int nx = *nxp, ny = *nyp;
  // The line style comes back as whole numbers; one no integer holds (a
  // line width of NaN after par(lwd = NA)) comes back as it was, where its
  // conversion gave -2^63, a width the PostScript file then carried.
  auto whole = [](float v) { return std::isfinite(v) && std::fabs(v) < 9e18f ? (float)(long)v : v; };
  const float lty = whole(AM(G_LTY)), lwd = whole(AM(G_LWD)), col = whole(AM(G_COL));
  if (nx > kMaxGrid || ny > kMaxGrid) fail("Error: Too large an input matrix");
  if (nx < 2 || ny < 2) fail("Error: persp needs at least two rows and two columns");
  // the picture keeps 10 units of margin on every side of the raster
  if (*width < 21 || *height < 21) fail("Error: persp needs a raster of at least 21 by 21 units");
  float D = std::sqrt(*ex * *ex + *ey * *ey + *ez * *ez), h = std::sqrt(*ex * *ex + *ey * *ey);
  float dx = 2 * *xr / (float)(nx - 1), dy = 2 * *yr / (float)(ny - 1);
  float vw[14] = {*ex, *ey, *ez, *xr, *yr, D, dx, dy, D / h, 1 / h, 1, 0, 1, 0};
  std::memcpy(vars_, vw, sizeof vw);
  auto Z = [&](long i, long j) -> float & { return z[(i - 1) + (j - 1) * nx]; };
  float ulo = 1e38f, uhi = -1e38f, vlo = 1e38f, vhi = -1e38f, zlo = 1e38f, zhi = -1e38f;
  const f_int no = 0, yes = 1, ld = nx;
  for (f_int j = 1; j <= ny; j++)
    for (f_int i = 1; i <= nx; i++) {
      if (grz::missing(Z(i, j))) continue;
      f_int X, Y;
      float u, v;
      cordm_(&i, &j, &X, &Y, &u, &v, z, &no, &ld);
      ulo = std::min(ulo, u), uhi = std::max(uhi, u), vlo = std::min(vlo, v), vhi = std::max(vhi, v);
      zlo = std::min(zlo, Z(i, j)), zhi = std::max(zhi, Z(i, j));
    }
  if (zlo > zhi) fail("Error: No nonmissing data");
  for (f_int i : {(f_int)1, nx})
    for (f_int j : {(f_int)1, ny}) {
      if (!grz::missing(Z(i, j))) continue;
      Z(i, j) = (zlo + zhi) / 2;
      f_int X, Y;
      float u, v;
      cordm_(&i, &j, &X, &Y, &u, &v, z, &no, &ld);
      ulo = std::min(ulo, u), uhi = std::max(uhi, u), vlo = std::min(vlo, v), vhi = std::max(vhi, v);
      Z(i, j) = grz::na_real();
    }
  float ur = uhi - ulo > 0 ? uhi - ulo : 1, vr = vhi - vlo > 0 ? vhi - vlo : 1;
  float s = std::min((float)(*width - 20) / ur, (float)(*height - 20) / vr);
  vars_[10] = vars_[12] = s;
  vars_[11] = ((float)*width - (ulo + uhi) * s) / 2;
  vars_[13] = ((float)*height - (vlo + vhi) * s) / 2;
  clsegs3_();
  run.open = false;
  const bool front = *ey <= -*yr;
  // The first grid row behind the eye, kept on the grid when the eye is at or beyond the far edge.
  long r0 = front ? 2 : (long)((*ey + *yr) / dy + 2);
  r0 = std::clamp<long>(r0, 2, ny);
  std::vector<Pt> cut((size_t)nx + 1), jrow((size_t)nx + 1);
  float t = (*ey + *yr - (float)(r0 - 2) * dy) / dy;
  for (long i = 1; i <= nx; i++) {
    float gx = (float)(i - 1) * dx - *xr, zz, gy;
    if (front) {
      gy = -*yr, zz = Z(i, 1);
    } else {
      float a = Z(i, r0 - 1), b = Z(i, r0);
      gy = *ey;
      zz = (grz::missing(a) || grz::missing(b)) ? grz::na_real() : a + t * (b - a);
    }
    if (!grz::missing(zz)) project(gx, gy, zz, &cut[(size_t)i].x, &cut[(size_t)i].y);
  }
  grz::set_usr(1, (float)*width + 1, 0, (float)*height);
  auto grid = [&](f_int i, f_int j) {
    Pt p;
    if (grz::missing(Z(i, j))) return p;
    float u, v;
    cordm_(&i, &j, &p.x, &p.y, &u, &v, z, &yes, &ld);
    return p;
  };
  for (int pass = 1; pass <= (front ? 1 : 2); pass++) {
    hz.reset(*height);
    run.open = false;
    Pt prev = cut[1];
    if (pass == 1) {
      for (long j = r0; j <= ny; j++) {
        Pt p = grid(1, (f_int)j);
        line(prev, p);
        prev = p;
      }
      for (long i = 2; i <= nx; i++) {
        jrow[(size_t)i] = cut[(size_t)i];
        if (front) line(cut[(size_t)i - 1], cut[(size_t)i]);
      }
    } else {
      for (long i = 2; i <= nx; i++) jrow[(size_t)i] = cut[(size_t)i];
      for (long j = r0 - 1; j >= 1; j--) {
        Pt p = grid(1, (f_int)j);
        line(prev, p);
        prev = p;
      }
    }
    const long K = pass == 1 ? ny + nx - r0 : r0 + nx - 2;
    for (long d = 1; d <= K - 1; d++) {
      Pt carried;
      for (long a = 1; a <= d; a++) {
        long i = a + 1, j = pass == 1 ? r0 + d - a : r0 - 1 + a - d;
        if (j < 1 || j > ny || i > nx) continue;
        Pt left = (i == 2 || j == 1 || j == ny) ? grid((f_int)i - 1, (f_int)j) : carried;
        Pt p = grid((f_int)i, (f_int)j);
        line(p, left);
        line(p, jrow[(size_t)i]);
        carried = jrow[(size_t)i];
        jrow[(size_t)i] = p;
      }
    }
  }
  for (f_int k = 1; k <= 3; k++) flsegs3_(&k);
  AM(G_COL) = col, AM(G_LTY) = lty, AM(G_LWD) = lwd;
}
