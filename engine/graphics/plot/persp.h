/*
 * persp.h — the raster stepping of a masked line of the perspective plot,
 * point by point: the order of the points a line tests, which the masked
 * line (nmask_) follows while skipping what it need not visit, exposed so
 * that both can be checked; and the conversion of projected positions to
 * raster coordinates.
 */
#ifndef VOREL_GRAPHICS_PLOT_PERSP_H
#define VOREL_GRAPHICS_PLOT_PERSP_H

#include <cmath>
#include <functional>

#include "core/interface/fortran_util.h"

namespace persp {
/* A projected position as a raster coordinate, truncated towards zero; a position that is not finite or lies
   beyond 2^62 raster units (where the stepping's differences would leave the 64-bit range) cannot be drawn
   and is the integer NA, as a point that cannot be projected. */
inline f_int raster(float v) {
  if (!(std::fabs(v) < 0x1p62f)) return (f_int)0x7fffffff7fffffffL;
  return (f_int)v;
}

/* Calls point(x, y, flag) for each raster point of the line (x1, y1) .. (x2, y2): flag 0 first, 1 middle, 2 last. */
void mask_steps(long x1, long y1, long x2, long y2, const std::function<void(long, long, int)> &point);
}  // namespace persp

#endif
