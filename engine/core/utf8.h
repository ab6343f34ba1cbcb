/*
 * utf8.h — the next character of a text held as UTF-8 bytes.
 *
 * The engine's texts are bytes, mostly UTF-8 but sometimes Latin-1 or cut
 * short, so every reader of characters asks at each place whether a
 * well-formed sequence begins there and falls back to the single byte when
 * none does.  Well formed means: a lead byte and the right number of
 * continuation bytes, all within the text, no longer than the character
 * needs (no overlong form), and a value no greater than U+10FFFF that is not
 * a UTF-16 surrogate (U+D800 to U+DFFF).  A caller that must carry lone
 * surrogates through (texts that came from Java) lets them pass.
 */
#ifndef VOREL_CORE_UTF8_H
#define VOREL_CORE_UTF8_H

#include <cstddef>
#include <cstdint>

namespace utf8 {

/* The length of the well-formed sequence at p (of at most n bytes, n > 0),
 * with its character in *cp, or 0 when none begins there (*cp then holds
 * nothing of use).  An ASCII byte is a sequence of one. */
inline size_t next_char(const unsigned char *p, size_t n, uint32_t *cp, bool surrogates = false) {
  unsigned c = p[0];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || len > n) return 0;
  uint32_t v = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < len; k++) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[k] & 0x3F);
  }
  static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < least[len] || v > 0x10FFFF) return 0;
  if (!surrogates && v >= 0xD800 && v <= 0xDFFF) return 0;
  *cp = v;
  return len;
}

}  // namespace utf8

#endif
