// The small services of old-style dispatch that need no session:
// numeric_field and is_arg_missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/evaluator/classes/old_dispatch.h"

namespace {

// Blanks before or after a number are accepted, and so is hexadecimal: "0x10" is 16.
TEST(NumericField, ParsesEveryTextWhenAllAreNumbers) {
  char a[] = "1.5", b[] = " -2e3", c[] = "0x10", d[] = "7  ";
  char *texts[] = {a, b, c, d};
  double v[4] = {0, 0, 0, 0};
  // Neither 0 nor 1, so that a flag left unwritten is noticed.
  long all = -1;
  numeric_field(texts, 4, v, &all);
  EXPECT_EQ(all, 1);
  EXPECT_DOUBLE_EQ(v[0], 1.5);
  EXPECT_DOUBLE_EQ(v[1], -2000.0);
  EXPECT_DOUBLE_EQ(v[2], 16.0);
  EXPECT_DOUBLE_EQ(v[3], 7.0);
}

TEST(NumericField, StopsAtTheFirstText) {
  struct row {
    const char *bad;
  } rows[] = {{"abc"}, {"1 2"}, {"1.5x"}, {"--1"}, {"Inf2"}};
  for (const row &r : rows) {
    // The texts are passed as char *, so the literal is copied into a writable array.
    char one[] = "3", two[32], three[] = "4";
    std::snprintf(two, sizeof two, "%s", r.bad);
    char *texts[] = {one, two, three};
    double v[3] = {-1, -1, -1};
    long all = -1;
    numeric_field(texts, 3, v, &all);
    EXPECT_EQ(all, 0) << r.bad;
    // The value parsed before the bad text stays in v even though the flag is 0. "1 2" is refused
    // because something follows the blank, unlike "7  " above.
    EXPECT_DOUBLE_EQ(v[0], 3.0) << r.bad;
    EXPECT_DOUBLE_EQ(v[2], -1.0) << r.bad;  // parsing stopped before it
  }
}

// An empty field and "NA" both become the NA value, which is itself a NaN. Comparing with == would
// fail and isnan could not tell it from "NaN", so its bits are compared.
TEST(NumericField, WordsAndEmptyFields) {
  char a[] = "", b[] = " NA ", c[] = "NaN", d[] = "-Inf", e[] = "Inf";
  char *texts[] = {a, b, c, d, e};
  double v[5];
  long all = -1;
  numeric_field(texts, 5, v, &all);
  EXPECT_EQ(all, 1);
  std::uint64_t bits;
  for (int i = 0; i < 2; i++) {
    std::memcpy(&bits, &v[i], sizeof bits);
    EXPECT_EQ(bits, 0x7fffffff7fffffffULL) << i;
  }
  EXPECT_TRUE(std::isnan(v[2]));
  EXPECT_TRUE(std::isinf(v[3]) && v[3] < 0);
  EXPECT_TRUE(std::isinf(v[4]) && v[4] > 0);
}

// With a count of 0 neither null pointer may be read, and the flag is still written, as 1.
TEST(NumericField, NoTextsAreAllNumbers) {
  long all = -1;
  numeric_field(nullptr, 0, nullptr, &all);
  EXPECT_EQ(all, 1);
}

// The objects are zeroed locals with only the mode set, so the mode alone must decide. A null
// pointer does not count as a missing argument.
TEST(IsArgMissing, OnlyTheMissingMode) {
  s_object missing{}, other{};
  missing.mode = S_MODE_MISSING;
  other.mode = S_MODE_NUMERIC;
  EXPECT_TRUE(is_arg_missing(&missing));
  EXPECT_FALSE(is_arg_missing(&other));
  EXPECT_FALSE(is_arg_missing(nullptr));
}

}  // namespace
