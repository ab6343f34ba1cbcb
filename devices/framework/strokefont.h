/*
 * strokefont.h — the stroke font of the LaserJet writer.
 *
 * A glyph is a list of signed bytes: the vertex count n, the left and right
 * bearings, then n vertex pairs (x, y) in font units with y upwards, x
 * from the glyph's centre and the baseline at -9 (capitals 12 high); a
 * vertex whose x is 31 lifts the pen.  The character height is 28 units.
 * Codes 32 to 126 are the simplex roman glyphs (strokefont_data.h), except
 * that 'A' keeps its crossbar at -4; code 127 and every code outside the
 * range draw the closed triangle.
 */
#ifndef VOREL_DEVICES_STROKEFONT_H
#define VOREL_DEVICES_STROKEFONT_H

#include "strokefont_data.h"

inline const signed char *stroke_glyph(unsigned char code) {
  static const signed char A[] = {8, -9, 9, 0, 12, -8, -9, 31, 0, 0, 12, 8, -9, 31, 0, -6, -4, 6, -4};
  static const signed char del[] = {4, -10, 10, -8, -9, 0, 12, 8, -9, -8, -9};
  if (code == 'A') return A;
  if (code >= 32 && code <= 126) return stroke_glyphs_32_126 + stroke_glyph_offsets[code - 32];
  return del;
}

#endif
