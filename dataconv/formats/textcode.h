// Character codes of the library's text: UTF-8 in, UTF-8 out.
//
// Text in the record is UTF-8.  Formats that store another code (UTF-16 in
// BIFF8 workbooks, 8-bit text in older files) convert at their boundary with
// these helpers.  Bytes that do not form UTF-8 (text read from an older
// single-byte file) are taken as Windows-1252, whose printable range is a
// superset of ISO-8859-1's, so that such text still comes out readable
// rather than as an invalid file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dcv {

// Length of the well-formed UTF-8 sequence at s (of n bytes) and its code
// point; 0 when the bytes there are not one (over-long forms, surrogates and
// values above U+10FFFF included).
inline int utf8_take(const unsigned char *s, size_t n, uint32_t *cp) {
  if (!n) return 0;
  unsigned c = s[0];
  if (c < 0x80) return *cp = c, 1;
  int len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (!len || static_cast<size_t>(len) > n) return 0;
  uint32_t v = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (int k = 1; k < len; k++) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (s[k] & 0x3F);
  }
  if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  *cp = v;
  return len;
}

// True when the n bytes at s are UTF-8 throughout.
inline bool utf8_valid(const char *s, size_t n) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
  uint32_t cp;
  for (size_t i = 0; i < n;) {
    int k = utf8_take(p + i, n - i, &cp);
    if (!k) return false;
    i += static_cast<size_t>(k);
  }
  return true;
}

// The Unicode character of a Windows-1252 byte.
inline uint32_t cp1252_char(unsigned char c) {
  static const uint16_t hi[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  return c >= 0x80 && c <= 0x9F ? hi[c - 0x80] : c;
}

// The next character of the library's text at s (n bytes left): a UTF-8
// sequence, or else one byte read as Windows-1252.  Answers the bytes used.
inline int text_take(const char *s, size_t n, uint32_t *cp) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
  int k = utf8_take(p, n, cp);
  if (k) return k;
  *cp = cp1252_char(p[0]);
  return 1;
}

// The library's text in Windows-1252, for formats that store 8-bit text;
// a character that code lacks becomes '?' and sets *lost.
inline std::string text_to_cp1252(const char *s, size_t n, bool *lost) {
  std::string out;
  out.reserve(n);
  uint32_t cp;
  for (size_t i = 0; i < n;) {
    i += static_cast<size_t>(text_take(s + i, n - i, &cp));
    int byte = -1;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      byte = static_cast<int>(cp);
    } else {
      for (unsigned c = 0x80; c <= 0x9F; c++)
        if (cp1252_char(static_cast<unsigned char>(c)) == cp) byte = static_cast<int>(c);
    }
    if (byte < 0) *lost = true, byte = '?';
    out += static_cast<char>(byte);
  }
  return out;
}

// Appends the UTF-8 form of a code point (U+FFFD for one that has none).
inline void utf8_put(std::string &out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The library's text as UTF-16 code units.
inline std::vector<uint16_t> text_to_utf16(const char *s, size_t n) {
  std::vector<uint16_t> u;
  u.reserve(n);
  uint32_t cp;
  for (size_t i = 0; i < n;) {
    i += static_cast<size_t>(text_take(s + i, n - i, &cp));
    if (cp >= 0x10000) {
      cp -= 0x10000;
      u.push_back(static_cast<uint16_t>(0xD800 | (cp >> 10)));
      u.push_back(static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      u.push_back(static_cast<uint16_t>(cp));
    }
  }
  return u;
}

// Builds UTF-8 text from UTF-16 code units given one at a time, pairing
// surrogates (an unpaired one becomes U+FFFD).
struct utf16_decoder {
  uint32_t high = 0;
  void put(std::string &out, unsigned u) {
    if (high) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        utf8_put(out, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
        high = 0;
        return;
      }
      utf8_put(out, 0xFFFD);
      high = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) high = u;
    else utf8_put(out, u);  // a lone low surrogate becomes U+FFFD there
  }
  void finish(std::string &out) {
    if (high) utf8_put(out, 0xFFFD);
    high = 0;
  }
};

}  // namespace dcv
