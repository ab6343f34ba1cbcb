/*
 * persp.h — the raster stepping of a masked line of the perspective plot,
 * exposed so that the order of the points it tests can be checked.
 */
#ifndef VOREL_GRAPHICS_PLOT_PERSP_H
#define VOREL_GRAPHICS_PLOT_PERSP_H

#include <functional>

namespace persp {
/* Calls point(x, y, flag) for each raster point of the line (x1, y1) .. (x2, y2): flag 0 first, 1 middle, 2 last. */
void mask_steps(long x1, long y1, long x2, long y2, const std::function<void(long, long, int)> &point);
}  // namespace persp

#endif
