/*
 * grz_imports.h — the plotting-layer routines the device layer calls.
 *
 * They belong to the device-independent plotting layer, built beside this
 * one.  Until that layer is part of the build they are weak references: a
 * missing routine is null, and the callers here test it before calling.
 */
#ifndef VOREL_GRAPHICS_DEVICE_GRZ_IMPORTS_H
#define VOREL_GRAPHICS_DEVICE_GRZ_IMPORTS_H

#include "core/s_types.h"

extern "C" {
/* Parameter defaults for the device just opened (slots 8-18 and 40-200). */
void defltz_(void) __attribute__((weak));
/* Scales from the figure, plot and user regions; slot 17 becomes 3. */
void zscalz_(void) __attribute__((weak));
/* Character sizes in user units from the character size and rotation. */
void zcsizz_(void) __attribute__((weak));
/* Character expansion. */
void spcexz_(const float *value) __attribute__((weak));
/* Next figure, new page when the page is full. */
void nextz_(void) __attribute__((weak));
/* Terminal locator: one point in device units and a status. */
void bquxyz_(s_int *x, s_int *y, s_int *status) __attribute__((weak));
}

#endif
