/*
 * latin1.h — a label's bytes as the single-byte Latin-1 text that the file
 * devices' fonts show.
 *
 * The engine's texts are bytes: a label typed in a UTF-8 terminal holds the
 * UTF-8 form of its characters, one read from a Latin-1 file the Latin-1
 * bytes.  A well-formed UTF-8 sequence is taken as its character (as the
 * Java graphics device takes it); any other byte is a Latin-1 character of
 * its own, so no label written before changes.  A character beyond Latin-1
 * has no place in the devices' fonts and is written as '?'.
 */
#ifndef VOREL_GRAPHICS_DEVICE_LATIN1_H
#define VOREL_GRAPHICS_DEVICE_LATIN1_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/utf8.h"

namespace gr_text {

/* The Latin-1 form of n bytes of a label; *outside counts the characters
 * beyond Latin-1 written as '?'. */
inline std::string to_latin1(const char *s, size_t n, size_t *outside) {
  std::string out;
  out.reserve(n);
  const unsigned char *b = reinterpret_cast<const unsigned char *>(s);
  for (size_t i = 0; i < n;) {
    uint32_t cp;
    size_t len = utf8::next_char(b + i, n - i, &cp);
    if (len == 0) {
      out += (char)b[i];
      i++;
      continue;
    }
    if (cp <= 0xFF) {
      out += (char)cp;
    } else {
      out += '?';
      if (outside) ++*outside;
    }
    i += len;
  }
  return out;
}

/* True when some byte of the text is above 127. */
inline bool has_high(const std::string &t) {
  for (unsigned char c : t)
    if (c >= 0x80) return true;
  return false;
}

}  // namespace gr_text

#endif
