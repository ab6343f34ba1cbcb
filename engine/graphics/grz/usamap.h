/*
 * usamap.h — the map outlines behind usabdy_: 75 outlines of longitude and
 * latitude in degrees, 1562 points, outline k at points usa_start[k - 1] ..
 * usa_start[k] - 1 (1-based; usa_start[75] is 1563).
 */
#ifndef VOREL_GRAPHICS_GRZ_USAMAP_H
#define VOREL_GRAPHICS_GRZ_USAMAP_H

extern const long usa_start[76];
extern const float usa_x[1562];
extern const float usa_y[1562];

#endif
