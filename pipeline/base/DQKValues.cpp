// The kit's NA values, the conversions between value kinds, the bounded
// text copies and the conversions between Latin-1, UTF-8 and wide text
// that keep only characters allowed in XML (others become ".").
#include "DQKObj.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// decodeUTF8 reads these three bytes as 0xFFFF, which isValidUnicodeChar rejects, so an NA text
// sent through the checking copies comes out as a single "." and is no longer NA.
const char kStringNA[4] = {'\xEF', '\xBF', '\xBF', '\0'};

// Decodes one UTF-8 character of at most three bytes at s: the number of
// bytes consumed (1 for an ill-formed byte, with *ok false).
int decodeUTF8(const unsigned char *s, long *code, bool *ok) {
  unsigned char b = s[0];
  *ok = true;
  if (b < 0x80) {
    *code = b;
    return 1;
  }
  // A terminating zero fails the continuation test, and && stops there, so a sequence cut short by
  // the end of the text is never read past its terminator.
  if ((b & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80) {
    *code = ((long)(b & 0x1F) << 6) | (s[1] & 0x3F);
    return 2;
  }
  if ((b & 0xF0) == 0xE0 && (s[1] & 0xC0) == 0x80 && s[1] != 0 && (s[2] & 0xC0) == 0x80) {
    *code = ((long)(b & 0x0F) << 12) | ((long)(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    return 3;
  }
  *ok = false;
  *code = b;
  return 1;
}

}  // namespace

// The kit's double NA, built once from its bit pattern.
double DQKObj::m_double_na = std::bit_cast<double>(0x7FF000017FF00001ULL);

const char *DQKObj::getStringNA() { return kStringNA; }

// A null pointer counts as NA. The comparison stops at the first differing byte, so texts shorter
// than three bytes are not overrun.
bool DQKObj::isStringNA(const char *s) {
  return !s || (s[0] == kStringNA[0] && s[1] == kStringNA[1] && s[2] == kStringNA[2] && s[3] == 0);
}

double DQKObj::convertStringToDouble(const char *text) {
  if (isStringNA(text))
    return getDoubleNA();
  double v = 0.0;
  if (DQKConverter *c = chosenConverter())
    c->convertStringToDouble(text, &v);
  else
    v = strtod(text, nullptr);   // the leading number; 0 when there is none
  // NA text has already returned above, so a NaN here came from parsing, for example from "nan",
  // and becomes 0. The kit's NA is itself a NaN, so a converter that stores it also yields 0.
  if (v != v)
    v = 0.0;
  return v;
}

const char *DQKObj::convertDoubleToString(double value) {
  if (isDoubleNA(value))
    return kStringNA;
  if (DQKConverter *c = chosenConverter()) {
    // The area starts empty in case the converter writes nothing, and its last byte is forced to
    // zero afterwards. The result points into this shared buffer, so a caller must copy it before
    // the next conversion that writes there.
    m_temp_convert_string[0] = 0;
    c->convertDoubleToString(&value, m_temp_convert_string, 1024);
    m_temp_convert_string[1023] = 0;
  } else {
    snprintf(m_temp_convert_string, 1024, "%g", value);
  }
  return m_temp_convert_string;
}

int64_t DQKObj::convertStringToTimeDate(const char *text) {
  if (isStringNA(text))
    return getTimeDateNA();
  // Without a converter, every text that is not NA gives 0.
  int64_t v = 0;
  if (DQKConverter *c = chosenConverter())
    c->convertStringToDate(text, &v);
  return v;
}

const char *DQKObj::convertTimeDateToString(int64_t value) {
  if (isTimeDateNA(value))
    return kStringNA;
  m_temp_convert_string[0] = 0;
  if (DQKConverter *c = chosenConverter()) {
    c->convertDateToString(&value, m_temp_convert_string, 1024);
    m_temp_convert_string[1023] = 0;
  }
  return m_temp_convert_string;
}

double DQKObj::convertLevelNumToDouble(long n) { return isLevelNumNA(n) ? getDoubleNA() : (double)n; }

long DQKObj::convertDoubleToLevelNum(double value) {
  if (isDoubleNA(value))
    return -1;
  // Numbers outside the level range become level 0, while NA alone becomes -1. The fraction is
  // cut, so 2.9 gives 2.
  if (value < 0 || value >= 65535)
    return 0;
  return (long)value;
}

const char *DQKObj::convertLevelNumToString(long n) {
  if (isLevelNumNA(n))
    return kStringNA;
  // No level names are known here, so every level that is not NA gives an empty text.
  m_temp_convert_string[0] = 0;
  return m_temp_convert_string;
}

long DQKObj::convertStringToLevelNum(const char *text) { return isStringNA(text) ? -1 : 0; }

int64_t DQKObj::convertLevelNumToTimeDate(long n) { return isLevelNumNA(n) ? getTimeDateNA() : 0; }

long DQKObj::convertTimeDateToLevelNum(int64_t t) { return isTimeDateNA(t) ? -1 : 0; }

int64_t DQKObj::convertDoubleToTimeDate(double days) {
  if (isDoubleNA(days))
    return getTimeDateNA();
  // Days become whole milliseconds, cut toward zero: 1.5 gives 129600000, which is then counted
  // from m_double_date_epoch.
  double ms = std::trunc(days * 86400000.0);
  // The negated test also catches a NaN, which fails both comparisons; casting one to int64_t
  // would be undefined.
  if (!(ms > -9.2e18 && ms < 9.2e18))   // out of the 64-bit range
    return getTimeDateNA();
  return m_double_date_epoch + (int64_t)ms;
}

double DQKObj::convertTimeDateToDouble(int64_t t) {
  if (isTimeDateNA(t))
    return getDoubleNA();
  return (double)(t - m_double_date_epoch) / 86400000.0;
}

// The caller owns the copy and frees it with releaseString, as with the other copyString forms;
// null gives null.
char *DQKObj::copyString(const char *text) {
  if (!text)
    return nullptr;
  size_t n = strlen(text);
  char *c = new char[n + 1];
  memcpy(c, text, n + 1);
  return c;
}

char *DQKObj::copyString(const char *text, long maxLen) {
  if (!text)
    return nullptr;
  size_t n = strlen(text);
  // A negative maxLen means no limit; the limit counts bytes, without the terminators.
  if (maxLen >= 0 && (size_t)maxLen < n)
    n = (size_t)maxLen;
  char *c = new char[n + 2];
  memcpy(c, text, n);
  c[n] = c[n + 1] = 0;
  return c;
}

char *DQKObj::copyString(const char *first, const char *second) { return copyString(first, second, -1); }

char *DQKObj::copyString(const char *first, const char *second, long maxLen) {
  if (!first)
    first = "";
  if (!second)
    second = "";
  size_t n1 = strlen(first), n2 = strlen(second);
  if (maxLen >= 0) {
    // The first text is cut so that the ": " separator still fits, and the second gets what
    // remains. With maxLen 10, "abc" and "defghijk" leave room for 5 and give "abc: defgh".
    size_t cap1 = maxLen < 3 ? 0 : (size_t)(maxLen - 2);
    if (n1 > cap1)
      n1 = cap1;
    long room = maxLen - (long)n1 - 2;
    if (room < 0)
      room = 0;
    if (n2 > (size_t)room)
      n2 = (size_t)room;
  }
  char *c = new char[n1 + n2 + 4];
  memcpy(c, first, n1);
  c[n1] = ':';
  c[n1 + 1] = ' ';
  memcpy(c + n1 + 2, second, n2);
  c[n1 + 2 + n2] = c[n1 + 3 + n2] = 0;
  return c;
}

void DQKObj::releaseString(char *text) { delete[] text; }

bool DQKObj::isValidUnicodeChar(long c) {
  return c == 9 || c == 10 || c == 13 || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

void DQKObj::copyPlainToUTF8String(const char *src, char *dst, long size) {
  if (!dst || size <= 0)
    return;
  long o = 0;
  const unsigned char *s = (const unsigned char *)(src ? src : "");
  for (; *s; s++) {
    if (o + 1 >= size)
      break;
    unsigned char c = *s;
    if (!isValidUnicodeChar(c)) {
      dst[o++] = '.';
    } else if (c < 0x80) {
      dst[o++] = (char)c;
    } else {
      // Both bytes and the terminator must fit, or the copy ends before this character. 0xE9, for
      // example, becomes 0xC3 0xA9.
      if (o + 2 >= size)
        break;
      dst[o++] = (char)(0xC0 | (c >> 6));
      dst[o++] = (char)(0x80 | (c & 0x3F));
    }
  }
  dst[o] = 0;
}

void DQKObj::copyUTF8ToPlainString(const char *src, char *dst, long size) {
  if (!dst || size <= 0)
    return;
  long o = 0;
  const unsigned char *s = (const unsigned char *)(src ? src : "");
  while (*s) {
    if (o + 1 >= size)
      break;
    long code;
    bool ok;
    int k = decodeUTF8(s, &code, &ok);
    s += k;
    // The low byte is checked too, because it is what gets written: 0x0100 would otherwise store a
    // zero and end the text early.
    if (!ok || !isValidUnicodeChar(code) || !isValidUnicodeChar(code & 0xFF))
      dst[o++] = '.';
    else
      dst[o++] = (char)(code & 0xFF);
  }
  dst[o] = 0;
}

void DQKObj::copyUTF8ToValidUTF8String(const char *src, char *dst, long size) {
  if (!dst || size <= 0)
    return;
  long o = 0;
  const unsigned char *s = (const unsigned char *)(src ? src : "");
  while (*s) {
    if (o + 1 >= size)
      break;
    long code;
    bool ok;
    int k = decodeUTF8(s, &code, &ok);
    if (!ok) {                       // an ill-formed byte is dropped
      s += 1;
      continue;
    }
    if (!isValidUnicodeChar(code)) {
      dst[o++] = '.';
    } else {
      // A character of several bytes is copied whole or not at all, so the output never ends
      // inside one.
      if (k > 1 && o + k >= size)
        break;
      memcpy(dst + o, s, k);
      o += k;
    }
    s += k;
  }
  dst[o] = 0;
}

void DQKObj::copyWideCharToUTFString(const int32_t *src, char *dst, long size) {
  if (!dst || size <= 0)
    return;
  long o = 0;
  static const int32_t empty = 0;
  // A null source is read as an empty text, so dst still gets its terminator.
  const int32_t *s = src ? src : &empty;
  for (; *s; s++) {
    if (o + 1 >= size)
      break;
    long w = *s;
    if (!isValidUnicodeChar(w)) {
      dst[o++] = '.';
    } else if (w < 0x80) {
      dst[o++] = (char)w;
    } else if (w < 0x800) {
      if (o + 2 >= size)
        break;
      dst[o++] = (char)(0xC0 | ((w >> 6) & 0x1F));
      dst[o++] = (char)(0x80 | (w & 0x3F));
    } else {
      // Three bytes are enough for every code left here, since valid ones end at 0xFFFD. 0x20AC,
      // for example, becomes 0xE2 0x82 0xAC.
      if (o + 3 >= size)
        break;
      dst[o++] = (char)(0xE0 | ((w >> 12) & 0x0F));
      dst[o++] = (char)(0x80 | ((w >> 6) & 0x3F));
      dst[o++] = (char)(0x80 | (w & 0x3F));
    }
  }
  dst[o] = 0;
}

void DQKObj::copyUTFToWideCharString(const char *src, int32_t *dst, long size) {
  if (!dst || size <= 0)
    return;
  long o = 0;
  const unsigned char *s = (const unsigned char *)(src ? src : "");
  while (*s) {
    // Here size counts int32_t elements, not bytes, and one is kept for the terminator.
    if (o + 1 >= size)
      break;
    long code;
    bool ok;
    s += decodeUTF8(s, &code, &ok);
    dst[o++] = (ok && isValidUnicodeChar(code)) ? (int32_t)code : 0x2E;
  }
  dst[o] = 0;
}

void DQKObj::copyNAToUTF8String(char *dst, long size) {
  if (!dst || size <= 0)
    return;
  // isStringNA needs all three bytes and the terminator, so an area too small for them gets an
  // empty text, not a partial mark.
  if (size < 4) {
    dst[0] = 0;
    return;
  }
  memcpy(dst, kStringNA, 4);
}
