/*
 * finite.h — the drawing operations of a device called with finite
 * coordinates only.
 *
 * The entry points and the replay of a display list reach the device's
 * drawing slots through these.  A missing or infinite coordinate breaks a
 * polyline or a polygon (as a missing value does in the high-level
 * functions) and drops a point, a segment, a string or an image; a finite
 * coordinate far outside the device's surface is clipped to a box around it
 * (sixteen surfaces wide on every side), so that no device ever computes or
 * writes an infinite or undefined number.  Input that is entirely finite and
 * inside the box goes to the device unchanged.
 */
#ifndef VOREL_GRAPHICS_DEVICE_FINITE_H
#define VOREL_GRAPHICS_DEVICE_FINITE_H

#include "graphics/device/device.h"

void gr_draw_lines(gr_device *d, float *x, float *y, s_int *n);
void gr_draw_polygon(gr_device *d, float *x, float *y, s_int *n);
void gr_draw_points(gr_device *d, float *x, float *y, s_int *n);
void gr_draw_segments(gr_device *d, float *x1, float *y1, float *x2, float *y2, s_int *n);
void gr_draw_text(gr_device *d, float *x, float *y, char *chars, s_int *n, float *adj);
/* True when every grid coordinate of an image is finite and inside the box. */
bool gr_image_drawable(const float *x, s_int nx, const float *y, s_int ny);

#endif
