/*
 * contour.cpp — contour plots (zconto_): the grid and the levels read,
 * levels chosen from the data range when none are given, and the tracing
 * handed to the plotting layer; a new plot chains to axes.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/plot/frame.h"

extern "C" {
S_EXPORT f_int zconto_(f_int *w);
S_EXPORT void cont2z_(const float *x, const f_int *nx, const float *y, const f_int *ny, const float *z,
                      const f_int *ldz, const float *levels, const f_int *nlevels, const float *labcex);
}

using plot::W;

namespace {

plot::Saved contour_state;

/* A ratio taken to a whole number downwards or upwards, staying put when it is nearly whole. */
long whole(float r, bool up) {
  float n = std::round(r);
  if (std::fabs(r - n) <= 1e-5f * std::max(1.0f, std::fabs(r))) return (long)n;
  return (long)(up ? std::ceil(r) : std::floor(r));
}

/* Levels inside zmin .. zmax at a step chosen for about nint intervals; near-zero levels exactly 0. */
std::vector<float> contour_levels(float zmin, float zmax, long nint) {
  float step;
  f_int n = nint < 1 ? 1 : nint;
  zdistz_(&zmin, &zmax, &n, &step);
  long a = whole(zmin / step, true), b = whole(zmax / step, false);
  float lowest = (float)a * step, highest = (float)b * step;
  long count = b > a ? b - a : 0;
  std::vector<float> v;
  for (long i = 0; i < count; i++) {
    float l = lowest + (float)i * step;
    if (std::fabs(l) < 0.001f * step) l = 0;
    v.push_back(l);
  }
  v.push_back(highest);
  return v;
}

}  // namespace

/* Contour lines of a surface on a grid, on a new plot or added to the current one. */
f_int zconto_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, contour_state);
  plot::Frame f(*w, contour_state, {"x", "y", "z", "v", "nint", "add", "labex", "PAR", "xlim", "ylim"});
  long ex = f.find("x", true);
  if (!ex) return f.error("missing argument x ");
  long ey = 0, ez = 0;
  if (W(ex + 1) == 6) {
    f_int dir = W(ex + 3);
    long cy = dirfnd_(&dir, "y", 1);
    if (cy) {
      ez = dirfnd_(&dir, "z", 1);
      if (!ez) return f.error("missing structure z ");
      long cx = dirfnd_(&dir, "x", 1);
      if (!cx) return f.error("missing structure x ");
      ey = cy, ex = cx;
    }
  }
  plot::Vec xv, yv;
  if (!ey) {
    xv = f.vec(ex, 3, true);
    ey = f.find("y", true);
    if (!ey) return f.error("missing argument y ");
    ez = f.find("z", true);
    if (!ez) return f.error("missing argument z ");
    yv = f.vec(ey, 3, false);
  } else {
    xv = f.vec(ex, 3, true);
    yv = f.vec(ey, 3, true);
  }
  f_int p = ez, zd, zdim, mode = 3, naok = 1;
  coemas_(&p, &zd, &zdim, &mode, &naok);
  plot::Vec zv{zd}, dv{zdim};
  long nrow = dv.n() >= 2 ? dv.w()[0] : zv.n(), ncol = dv.n() >= 2 ? dv.w()[1] : 1;
  long e_v = f.find("v", true);
  plot::Vec vv = f.vec(e_v, 3, false);
  long nint = f.int_first(f.find("nint", false), 2, 5);
  bool add = f.int_first(f.find("add", false), 1, 0) != 0;
  long e_labex = f.find("labex", false);
  float labex = e_labex ? f.real_first(e_labex, 1) : AM(G_CEX) / AM(G_CSC);
  f.start_par();
  if (nrow != xv.n() || ncol != yv.n()) return f.error("x,y,z sizes do not match");
  if (!add) {
    float xl, xh, yl, yh;
    f_int nx = (f_int)xv.n(), ny = (f_int)yv.n();
    narang_(xv.r(), &nx, &xl, &xh);  // NA values of x or y do not count
    narang_(yv.r(), &ny, &yl, &yh);
    f_int lx = (f_int)AM(G_LAB), ly = (f_int)AM(G_LAB + 1);
    long e_xlim = f.find("xlim", false), e_ylim = f.find("ylim", false);
    if (e_xlim) {
      plot::Vec v = f.vec(e_xlim, 3, false);
      if (v.n() < 2) return f.error("Bad Xlim");
      xl = v.r()[0], xh = v.r()[1];
    }
    if (e_ylim) {
      plot::Vec v = f.vec(e_ylim, 3, false);
      if (v.n() < 2) return f.error("Bad Ylim");
      yl = v.r()[0], yh = v.r()[1];
    }
    beginz_();
    const f_int one = 1, two = 2, m2 = 2;
    char ys[2] = {(char)(int)AM(G_YAXS), 0}, xs[2] = {(char)(int)AM(G_XAXS), 0};
    stdaxz_(&two, ys, &yl, &yh, &ly, &m2, 1);
    stdaxz_(&one, xs, &xl, &xh, &lx, &m2, 1);
  }
  std::vector<float> levels;
  if (e_v) {
    levels.assign(vv.r(), vv.r() + vv.n());
  } else {
    float lo, hi;
    f_int nz = (f_int)zv.n();
    narang_(zv.r(), &nz, &lo, &hi);
    levels = contour_levels(lo, hi, nint);
  }
  // A grid line with a missing coordinate has no place to draw: its values count as missing.
  std::vector<float> zz(zv.r(), zv.r() + zv.n());
  for (long i = 0; i < nrow; i++)
    for (long j = 0; j < ncol; j++)
      if (grz::missing(xv.r()[i]) || grz::missing(yv.r()[j])) zz[(size_t)(i + j * nrow)] = grz::na_real();
  f_int nx = (f_int)xv.n(), ny = (f_int)yv.n(), ld = (f_int)nrow, nl = (f_int)levels.size();
  cont2z_(xv.r(), &nx, yv.r(), &ny, zz.data(), &ld, levels.data(), &nl, &labex);
  if (!add) return f.chain("axes");
  return f.finish();
}
