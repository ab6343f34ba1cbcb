/*
 * pch.h — the plotting character of the parameter block as a whole number.
 *
 * Slot 15 (`pch`) is a single-precision number: below 32 a symbol number,
 * from 32 a character code.  Each device cuts it to an integer before it
 * draws; a value with no whole number an int can hold (NaN, an infinity,
 * anything beyond ±2^31, all of which the slot takes from an in-line or
 * `par` parameter) has no symbol and no character, and converting it would
 * be undefined.  Every device, in the engine and in the device programs,
 * asks this one routine first, and draws nothing for such a value, as for
 * a symbol number no table has.
 */
#ifndef VOREL_GRAPHICS_DEVICE_PCH_H
#define VOREL_GRAPHICS_DEVICE_PCH_H

/* True when pch has a whole number an int can hold: *code is then pch
   truncated toward zero.  False (nothing to draw) otherwise. */
inline bool pch_code(float pch, int *code) {
  if (!(pch > -2147483648.0f && pch < 2147483648.0f)) return false;  // NaN fails both
  *code = (int)pch;
  return true;
}

#endif
