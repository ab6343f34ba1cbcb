/*
 * strokefont.h — the stroke font of the LaserJet writer.
 *
 * A glyph is a list of signed bytes: the vertex count n, the left and right
 * bearings, then n vertex pairs (x, y) in font units with y upwards, x
 * from the glyph's centre and the baseline at -9 (capitals 12 high); a
 * vertex whose x is 31 lifts the pen.  The character height is 28 units.
 * Glyphs not drawn here use the replacement glyph (the closed triangle of
 * code 127).
 */
#ifndef VOREL_DEVICES_STROKEFONT_H
#define VOREL_DEVICES_STROKEFONT_H

inline const signed char *stroke_glyph(unsigned char code) {
  static const signed char space[] = {0, -8, 8};
  static const signed char A[] = {8, -9, 9, 0, 12, -8, -9, 31, 0, 0, 12, 8, -9, 31, 0, -6, -4, 6, -4};
  static const signed char del[] = {4, -10, 10, -8, -9, 0, 12, 8, -9, -8, -9};
  if (code == ' ') return space;
  if (code == 'A') return A;
  return del;
}

#endif
