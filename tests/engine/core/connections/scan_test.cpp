// The field parsers of scan on single fields: words, signed infinities,
// whole numbers with overflow, field ends, and first bytes above 127.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "core/builtins/na.h"
#include "core/connections/newio.h"
#include "core/connections/scan.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"

namespace {
// Fixture for the field parsers. They need an evaluator, so SetUp starts the I/O layer, then the
// engine, and reads S_evaluator last, once S_init has run.
struct ScanFields : testing::Test {
  s_evaluator *ev = nullptr;
  void SetUp() override {
    S_newio_initialize();
    S_init(0, nullptr);
    ev = S_evaluator;
  }
  // Parses a writable copy, which must fit 128 bytes with its terminator. With a null sepp the
  // whole text is one field, so "1 2" is refused.
  int num(const char *text, double *v, const int *sepp = nullptr) {
    char b[128];
    std::strcpy(b, text);
    int r = num_fld(b, v, sepp, S_MODE_NUMERIC, ev);
    EXPECT_STREQ(b, text);  // the text is given back as it was
    return r;
  }
  // exact picks int_fld; otherwise num_fld runs in integer mode. Both must agree on the same
  // texts.
  int integer(const char *text, s_int *v, bool exact) {
    char b[128];
    std::strcpy(b, text);
    return exact ? int_fld(b, v, nullptr, ev) : num_fld(b, v, nullptr, S_MODE_INTEGER, ev);
  }
};
}  // namespace

TEST_F(ScanFields, WordsAndNumbers) {
  double v;
  ASSERT_EQ(num("  2.5 \n", &v), 1);
  EXPECT_EQ(v, 2.5);
  ASSERT_EQ(num("", &v), 1);
  // Bytes are compared because == never matches when the value is a NaN.
  EXPECT_TRUE(std::memcmp(&v, &dNA, sizeof v) == 0);
  ASSERT_EQ(num("NaN", &v), 1);
  EXPECT_TRUE(std::isnan(v));
  ASSERT_EQ(num("-Inf", &v), 1);
  EXPECT_EQ(v, -HUGE_VAL);
  EXPECT_EQ(num("Infinity", &v), 0);
  EXPECT_EQ(num("1.5x", &v), 0);
  EXPECT_EQ(num("1 2", &v), 0);
}

TEST_F(ScanFields, SeparatorEndsTheField) {
  double v;
  // Separator 0 means white space: in " 7 rest" the leading blank is skipped and the one after 7
  // ends the field.
  int comma = ',', white = 0;
  ASSERT_EQ(num("3.25,x,y", &v, &comma), 1);
  EXPECT_EQ(v, 3.25);
  ASSERT_EQ(num(" 7 rest", &v, &white), 1);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(str_sep("ab,cd", ','), 2);
  EXPECT_EQ(str_sep("abcd", ','), -1);
  // The index counts from the start of the text: two leading blanks plus "ab" gives 4.
  EXPECT_EQ(str_sep("  ab cd", 0), 4);
  EXPECT_EQ(str_sep("ab", 0), -1);
}

TEST_F(ScanFields, IntegersRefuseOverflowInBothParsers) {
  for (bool exact : {false, true}) {
    s_int v = 0;
    ASSERT_EQ(integer("9223372036854775807", &v, exact), 1);
    EXPECT_EQ(v, LONG_MAX);
    // One above LONG_MAX must be refused, not wrapped or clamped; an explicit +Inf does give
    // LONG_MAX.
    EXPECT_EQ(integer("9223372036854775808", &v, exact), 0);
    EXPECT_EQ(integer("99999999999999999999", &v, exact), 0);
    ASSERT_EQ(integer("-42", &v, exact), 1);
    EXPECT_EQ(v, -42);
    ASSERT_EQ(integer("+Inf", &v, exact), 1);
    EXPECT_EQ(v, LONG_MAX);
    ASSERT_EQ(integer("-Inf", &v, exact), 1);
    EXPECT_EQ(v, LONG_MIN);
    ASSERT_EQ(integer("NA", &v, exact), 1);
    EXPECT_EQ(v, S_INT_NA);
    EXPECT_EQ(integer("1e5", &v, exact), 0);
    EXPECT_EQ(integer("1.0", &v, exact), 0);
  }
  s_int v;
  EXPECT_EQ(scan_integer_fld("+", &v), 0);
  EXPECT_EQ(scan_integer_fld("12a", &v), 0);
}

TEST_F(ScanFields, BytesAboveAsciiAreWords) {
  double v;
  s_int k;
  // first bytes 128 to 255 are class 0: not words, so not numbers either
  for (int c = 128; c < 256; c++) {
    // The digit after the odd byte shows that the first byte alone decides the refusal.
    char t[4] = {static_cast<char>(c), '1', 0, 0};
    EXPECT_EQ(num(t, &v), 0) << c;
    EXPECT_EQ(integer(t, &k, true), 0) << c;
  }
}

TEST_F(ScanFields, ComplexNA) {
  double z[2] = {1, 1};
  // Blanks around NA are accepted, while "NAN" is no NA.
  char t[] = " NA\n";
  ASSERT_EQ(na_fld2(t, z, ev), 1);
  EXPECT_TRUE(std::memcmp(&z[0], &dNA, sizeof(double)) == 0);
  char u[] = "NAN";
  EXPECT_EQ(na_fld2(u, z, ev), 0);
}
