// The kit base object's message rules and the NA values, conversions and
// text encodings, called directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "DQKObj.h"

namespace {

// Null becomes the text "<null>", so a comparison prints readable text and matches contents, not
// addresses.
std::string bytes(const char *s) { return s ? std::string(s) : std::string("<null>"); }

TEST(DQKObjMessages, PerSeverityLimitAndCounter) {
  DQKObj o;
  // Sixty warnings meet a limit of 50: the kept list stops there while the added counter goes on
  // to 60.
  for (int i = 0; i < 60; i++)
    o.addWarning("w");
  EXPECT_EQ(o.getNumMessages(), 50);
  EXPECT_EQ(o.getNumMessagesAdded(), 60);
  // The limit counts by severity, so an error still fits after the 50 kept warnings and takes
  // index 50.
  o.addError("boom");
  EXPECT_EQ(o.getNumMessages(), 51);
  EXPECT_STREQ(o.getMessage(50), "boom");
  EXPECT_STREQ(o.getError(), "boom");
  o.addMessage(nullptr, 3);
  EXPECT_EQ(o.getNumMessagesAdded(), 61);
  // A null error empties the list and sets the counter back to 0.
  o.setError(nullptr);
  EXPECT_EQ(o.getNumMessages(), 0);
  EXPECT_EQ(o.getNumMessagesAdded(), 0);
  EXPECT_FALSE(o.hasError());
}

TEST(DQKObjMessages, JoinedAndBoundedTexts) {
  DQKObj o;
  o.setError("bad", 7);
  EXPECT_STREQ(o.getError(), "bad: 7");
  // The maximum length is static and shared by all objects, so it is put back below or later tests
  // would see cut texts.
  int saved = DQKObj::getMaxMessageLength();
  DQKObj::setMaxMessageLength(5);
  DQKObj a, b;
  // The separator has priority within 5 characters: "abcdef" is cut to 3, ": " takes 2, and "gh"
  // gets none.
  a.setError("abcdef", "gh");
  EXPECT_STREQ(a.getError(), "abc: ");
  b.addError("abcdef");
  EXPECT_STREQ(b.getError(), "abcde");
  DQKObj::setMaxMessageLength(saved);
  EXPECT_EQ(DQKObj::severityStringToNum("Error"), 0);
  EXPECT_STREQ(DQKObj::severityNumToString(9), "debug");
}

TEST(DQKValues, LevelNumbersAndTimeDates) {
  // Fractions are cut toward zero, 65534 is the highest level, 65535.0 gives 0 and NaN gives -1.
  struct { double x; long want; } cases[] = {{3.9, 3}, {-0.5, 0}, {65535.0, 0}, {65534.9, 65534}, {NAN, -1}};
  for (auto &c : cases)
    EXPECT_EQ(DQKObj::convertDoubleToLevelNum(c.x), c.want) << c.x;
  EXPECT_TRUE(DQKObj::isTimeDateNA(0x7FFFFFFFFFFFFFF1LL));
  EXPECT_FALSE(DQKObj::isTimeDateNA(0x7FFFFFFFFFFFFFF0LL));
  // A double counts days and a time date milliseconds: 1.5 * 86400000 = 129600000.
  EXPECT_EQ(DQKObj::convertDoubleToTimeDate(1.5), 129600000);
  EXPECT_EQ(DQKObj::convertTimeDateToDouble(-43200000), -0.5);
  uint64_t bits;
  double na = DQKObj::getDoubleNA();
  // The NA value is a NaN, which compares unequal even to itself, so its bits are compared.
  memcpy(&bits, &na, 8);
  EXPECT_EQ(bits, 0x7FF000017FF00001ULL);
  EXPECT_TRUE(DQKObj::isDoubleNA(std::sqrt(-1.0)));
  DQKObj o;
  EXPECT_EQ(o.convertStringToDouble("nan"), 0.0);
  EXPECT_EQ(o.convertStringToDouble("abc"), 0.0);
  EXPECT_STREQ(o.convertDoubleToString(2.5), "2.5");
  EXPECT_STREQ(o.convertTimeDateToString(5), "");
  EXPECT_TRUE(DQKObj::isStringNA(nullptr));
  EXPECT_TRUE(DQKObj::isStringNA("\xEF\xBF\xBF"));
  // The literal is split because "a" is a hex digit and would join the \xBF escape.
  EXPECT_FALSE(DQKObj::isStringNA("\xEF\xBF\xBF" "a"));
}

TEST(DQKValues, TextCopies) {
  char *c = DQKObj::copyString("abc", 0L);
  EXPECT_STREQ(c, "");
  DQKObj::releaseString(c);
  c = DQKObj::copyString((const char *)nullptr, (const char *)nullptr);
  EXPECT_STREQ(c, ": ");
  DQKObj::releaseString(c);
}

// (conversion, source, area size, expected bytes)
TEST(DQKValues, Encodings) {
  enum Kind { PLAIN_TO_UTF8, UTF8_TO_PLAIN, UTF8_TO_VALID };
  // The size includes the ending zero: \xE9 becomes two bytes, so size 2 gives an empty text and
  // size 3 fits.
  struct { Kind k; const char *src; long size; const char *want; } cases[] = {
      {PLAIN_TO_UTF8, "\xE9", 2, ""},
      {PLAIN_TO_UTF8, "\xE9", 3, "\xC3\xA9"},
      {PLAIN_TO_UTF8, "a\tb\x01", 10, "a\tb."},
      {UTF8_TO_PLAIN, "\xE2\x82\xAC", 10, "\xAC"},
      {UTF8_TO_PLAIN, "\xF0\x9F\x98\x80", 10, "...."},
      {UTF8_TO_PLAIN, "\x01\t", 10, ".\t"},
      {UTF8_TO_VALID, "\xE2\x82\xAC", 10, "\xE2\x82\xAC"},
      {UTF8_TO_VALID, "\xE2\x82\xAC", 3, ""},
      {UTF8_TO_VALID, "\xEF\xBF\xBF", 10, "."},
      {UTF8_TO_VALID, "\xF0\x9F\x98\x80", 10, ""},
  };
  for (auto &c : cases) {
    char out[16];
    // The fill makes sure that an ending zero found later was written by the conversion.
    memset(out, 'Z', sizeof out);
    if (c.k == PLAIN_TO_UTF8)
      DQKObj::copyPlainToUTF8String(c.src, out, c.size);
    else if (c.k == UTF8_TO_PLAIN)
      DQKObj::copyUTF8ToPlainString(c.src, out, c.size);
    else
      DQKObj::copyUTF8ToValidUTF8String(c.src, out, c.size);
    EXPECT_EQ(bytes(out), bytes(c.want)) << c.k << " " << c.src;
  }
  int32_t wide[] = {0x20AC, 0xE9, 0x41, 0xFFFF, 0};
  char out[16];
  DQKObj::copyWideCharToUTFString(wide, out, sizeof out);
  EXPECT_EQ(bytes(out), "\xE2\x82\xAC\xC3\xA9" "A.");
  int32_t back[8];
  // The lone lead byte \xF0 has no continuation bytes and becomes a dot, 0x2E.
  DQKObj::copyUTFToWideCharString("\xE2\x82\xAC\xF0", back, 8);
  EXPECT_EQ(back[0], 0x20AC);
  EXPECT_EQ(back[1], 0x2E);
  EXPECT_EQ(back[2], 0);
  // The NA mark is three bytes, so it needs an area of 4; a smaller one gets an empty text.
  DQKObj::copyNAToUTF8String(out, 3);
  EXPECT_STREQ(out, "");
  DQKObj::copyNAToUTF8String(out, 4);
  EXPECT_TRUE(DQKObj::isStringNA(out));
}

}  // namespace
