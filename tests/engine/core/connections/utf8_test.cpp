// The next-character decoder that the file devices' Latin-1 labels, the
// Java graphics device and the texts sent to Java share, and what each of
// the two header callers makes of the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/connections/java_text.h"
#include "core/utf8.h"
#include "graphics/device/latin1.h"

namespace {

struct Case {
  const char *what;
  std::string bytes;
  size_t len;           // of the strict decoder, 0 for no character
  uint32_t cp;          // its character when len > 0
  size_t len_java;      // with lone surrogates let through
};

const std::vector<Case> &cases() {
  static const std::vector<Case> t = {
      {"ASCII", "A", 1, 0x41, 1},
      {"two bytes", "\xC3\xA9", 2, 0xE9, 2},
      {"least two-byte", "\xC2\x80", 2, 0x80, 2},
      {"three bytes", "\xE2\x82\xAC", 3, 0x20AC, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600, 4},
      {"last plane's end", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF, 4},
      {"past the last plane", "\xF4\x90\x80\x80", 0, 0, 0},
      {"lead F5", "\xF5\x80\x80\x80", 0, 0, 0},
      {"lead F8", "\xF8\x88\x80\x80", 0, 0, 0},
      {"overlong two", "\xC1\xBF", 0, 0, 0},
      {"overlong three", "\xE0\x9F\xBF", 0, 0, 0},
      {"overlong four", "\xF0\x8F\xBF\xBF", 0, 0, 0},
      {"first surrogate", "\xED\xA0\x80", 0, 0xD800, 3},
      {"last surrogate", "\xED\xBF\xBF", 0, 0xDFFF, 3},
      {"before the surrogates", "\xED\x9F\xBF", 3, 0xD7FF, 3},
      {"after the surrogates", "\xEE\x80\x80", 3, 0xE000, 3},
      {"lone continuation", "\x80", 0, 0, 0},
      {"cut three", "\xE2\x82", 0, 0, 0},
      {"cut four", "\xF0\x9F\x98", 0, 0, 0},
      {"bad continuation", "\xE2\x41\xAC", 0, 0, 0},
      {"Latin-1 letter before ASCII", "\xE9t", 0, 0, 0},
  };
  return t;
}

TEST(Utf8NextChar, TableOfSequences) {
  for (const Case &c : cases()) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(c.bytes.data());
    uint32_t cp = 0xFFFFFFFF;
    EXPECT_EQ(utf8::next_char(p, c.bytes.size(), &cp), c.len) << c.what;
    if (c.len > 0) {
      EXPECT_EQ(cp, c.cp) << c.what;
    }
    cp = 0xFFFFFFFF;
    EXPECT_EQ(utf8::next_char(p, c.bytes.size(), &cp, true), c.len_java) << c.what;
    if (c.len_java > 0) {
      EXPECT_EQ(cp, c.cp) << c.what;
    }
  }
}

TEST(Utf8NextChar, ReadsNoFurtherThanTheTextHolds) {
  // the bytes after n are a good continuation: they must not be taken
  const unsigned char b[] = {0xE2, 0x82, 0xAC};
  uint32_t cp;
  EXPECT_EQ(utf8::next_char(b, 2, &cp), 0u);
  EXPECT_EQ(utf8::next_char(b, 1, &cp), 0u);
  EXPECT_EQ(utf8::next_char(b, 3, &cp), 3u);
}

// The Latin-1 label: a character up to U+00FF is its byte, one beyond is
// '?', any byte of no character stays as it is.
TEST(Utf8NextChar, LatinOneLabels) {
  for (const Case &c : cases()) {
    size_t outside = 0;
    std::string got = gr_text::to_latin1(c.bytes.data(), c.bytes.size(), &outside);
    std::string want;
    size_t want_outside = 0;
    if (c.len == 0) {
      want = c.bytes;
    } else if (c.cp <= 0xFF) {
      want = std::string(1, (char)c.cp);
    } else {
      want = "?";
      want_outside = 1;
    }
    EXPECT_EQ(got, want) << c.what;
    EXPECT_EQ(outside, want_outside) << c.what;
  }
  size_t outside = 0;
  EXPECT_EQ(gr_text::to_latin1("a\xC3\xA9\xE2\x82\xAC\xE9z", 8, &outside), "a\xE9?\xE9z");
  EXPECT_EQ(outside, 1u);
}

// Texts for Java: each character its UTF-16, a lone surrogate its unit,
// C0 80 the character U+0000, any other byte its Latin-1 character.
TEST(Utf8NextChar, TextsForJava) {
  for (const Case &c : cases()) {
    std::vector<jchar> got;
    java_text::utf16(c.bytes.data(), c.bytes.size(), got);
    std::vector<jchar> want;
    if (c.len_java == 0) {
      for (unsigned char b : c.bytes) want.push_back(b);
    } else if (c.cp >= 0x10000) {
      want = {(jchar)(0xD800 + ((c.cp - 0x10000) >> 10)), (jchar)(0xDC00 + ((c.cp - 0x10000) & 0x3FF))};
    } else {
      want = {(jchar)c.cp};
    }
    EXPECT_EQ(got, want) << c.what;
  }
  std::vector<jchar> got;
  java_text::utf16("a\xC0\x80z\xC0", 5, got);
  EXPECT_EQ(got, (std::vector<jchar>{'a', 0, 'z', 0xC0}));
}

}  // namespace
