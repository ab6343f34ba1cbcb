/*
 * clipbox.h — the part of a clip box where segments are certainly not cut.
 *
 * A segment whose ends both lie inside the box by more than 2^-16 of the
 * box's largest coordinate comes out of lclipz_ unchanged with code 0: every
 * edge parameter t that lclipz_ computes is then below 0 or above 1 even
 * after rounding, since the rounding errors of the differences are below
 * 2^-21 of that coordinate.  lclipz_ takes such segments at once, and a
 * polyline drawer can test its points against the inner box itself and skip
 * the call.  NaN ends fail every comparison.
 */
#ifndef VOREL_GRAPHICS_GRZ_CLIPBOX_H
#define VOREL_GRAPHICS_GRZ_CLIPBOX_H

#include <algorithm>
#include <cmath>

namespace grz {

struct inner_box {
  float xlo = 1, xhi = 0, ylo = 1, yhi = 0;  // empty until set
  inner_box(const float *bx, const float *by) {
    float xmin = std::min(bx[0], bx[1]), xmax = std::max(bx[0], bx[1]);
    float ymin = std::min(by[0], by[1]), ymax = std::max(by[0], by[1]);
    float big = std::max(std::max(std::fabs(xmin), std::fabs(xmax)), std::max(std::fabs(ymin), std::fabs(ymax)));
    float m = big * (1.0f / 65536.0f);
    if (!(m > 0)) return;  // a box at the origin, or NaN or infinite bounds: no inner box
    xlo = xmin + m, xhi = xmax - m, ylo = ymin + m, yhi = ymax - m;
  }
  bool holds(float x, float y) const { return x >= xlo && x <= xhi && y >= ylo && y <= yhi; }
};

}  // namespace grz

#endif
