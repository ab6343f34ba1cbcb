/*
 * bars.cpp — hatched and solid rectangles in user coordinates, the boxes
 * of bar plots, box plots and legends.  Both draw in the current colour,
 * line type and width and change none of them.
 */
#include <algorithm>
#include <cmath>

#include "graphlib/grzlib.h"

using namespace gr;

extern "C" S_EXPORT void zpolyz_c(float *x, float *y, s_int *n);

/* Hatch lines density per inch at angle degrees, clipped to the rectangle,
 * laid through the pattern point (x0, y0). */
void grz_shadez(float angle, float density, float x1, float x2, float y1, float y2, float x0, float y0) {
  if (!(density > 0) || y1 == y2 || x1 == x2) return;
  // An angle or density that is NA or infinite gives no direction or spacing:
  // no hatching, as for an NA density (the line count would be undefined).
  if (!std::isfinite(angle) || !std::isfinite(density)) return;
  double xmin = std::min(x1, x2), xmax = std::max(x1, x2), ymin = std::min(y1, y2), ymax = std::max(y1, y2);
  double a = std::fmod((double)angle, 180.0);
  if (a < 0) a += 180;
  double s = std::sin(a * M_PI / 180), c = std::cos(a * M_PI / 180);
  if (std::fabs(c) < 1e-6) c = 1e-6;
  float ux, uy;
  get_uin(&ux, &uy);
  double m = ((double)ux / uy) * s / c;
  /* lines closer than the device resolves would only cover the same rasters again */
  double dens = std::min((double)density, 1.0 / hatch_gap());
  double sp = 1 / (std::fabs(c) * dens) / uy; /* vertical spacing in user units */
  double c0 = y0 - m * x0;
  double lo = ymin - std::max(m * xmin, m * xmax), hi = ymax - std::min(m * xmin, m * xmax);
  double q1 = std::ceil((lo - c0) / sp - 1e-9), q2 = std::floor((hi - c0) / sp + 1e-9);
  if (!(std::fabs(q1) < 1e15 && std::fabs(q2) < 1e15)) return; /* a rectangle beyond any page */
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
    float px[2] = {(float)xa, (float)xb}, py[2] = {(float)ya, (float)yb};
    s_int two = 2;
    if (bound.linesz) bound.linesz(px, py, &two);
  }
}

void grz_solbar(float x1, float x2, float y1, float y2) {
  float x[4] = {x1, x2, x2, x1}, y[4] = {y1, y1, y2, y2};
  s_int four = 4;
  zpolyz_c(x, y, &four);
  set_new(0);
}
