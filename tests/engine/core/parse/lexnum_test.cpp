/*
 * lexnum_test.cpp — decimal number texts read to the very double that the C
 * library's correctly rounded strtod gives, over many random literals of
 * every shape (the scanner takes a shortcut for short ones).
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/parse/lexnum.h"

namespace {

// Draws from the generator in a fixed order, so one seed yields the same literals on each run.
// Shape 0 asks for a bare integer, 1 and 2 add a fraction, and 3 to 5 add an exponent as well.
std::string random_literal(std::mt19937_64 &g) {
  auto digits = [&](int n) {
    std::string d;
    for (int i = 0; i < n; i++) d.push_back(static_cast<char>('0' + g() % 10));
    return d;
  };
  std::string s;
  int shape = static_cast<int>(g() % 6);
  int whole = static_cast<int>(g() % 22);
  int frac = static_cast<int>(g() % 22);
  if (g() % 4 == 0) s = std::string(g() % 4, '0');  // leading zeros
  s += digits(whole);
  // With no whole digits the point is added even for shape 0. Whole and fraction can both be
  // empty, leaving a lone "." that the next line replaces before an exponent is attached.
  if (shape != 0 || whole == 0) s += "." + digits(frac);
  if (s == "." || s.empty()) s = "0.5";
  if (shape >= 3) {
    s += (g() % 2) ? "e" : "E";
    if (g() % 3 == 0) s += (g() % 2) ? "-" : "+";
    // Shape 5 reaches exponents up to 399, so infinity, subnormals and zero turn up too; shapes 3
    // and 4 stay below 30.
    int e = static_cast<int>(g() % (shape == 5 ? 400 : 30));
    s += std::to_string(e);
  }
  return s;
}

TEST(LexNumber, RealTextsGiveStrtodsDouble) {
  std::mt19937_64 g(20261217);
  for (int k = 0; k < 300000; k++) {
    std::string s = random_literal(g);
    double want = strtod(s.c_str(), nullptr);
    lex_number num;
    lex_scan_decimal(s.c_str(), 4, &num, nullptr);
    ASSERT_EQ(num.kind, 4) << s;
    // Comparing the bytes is stricter than ==, which would take -0.0 for 0.0.
    ASSERT_EQ(std::memcmp(&num.re, &want, sizeof want), 0) << s << " " << num.re << " " << want;
    // num is reused on purpose: re still holds the first scan's value, so kind 7 must clear it and
    // put the number in im.
    lex_scan_decimal(s.c_str(), 7, &num, nullptr);
    ASSERT_EQ(num.kind, 7) << s;
    ASSERT_EQ(num.re, 0.0) << s;
    ASSERT_EQ(std::memcmp(&num.im, &want, sizeof want), 0) << s;
  }
}

TEST(LexNumber, EdgesOfTheShortcut) {
  // 9007199254740992 is 2^53; one more lies halfway between two doubles and rounds to the even
  // one, 2^53 again. 1e22 is the largest power of ten a double holds exactly, 1e23 is already
  // rounded.
  const char *texts[] = {"0",     "0.0",   "000.000e5",          "9007199254740992",   "9007199254740993",
                         "9007199254740993.0", "1e22",  "1e23", "1e-22", "1e-23", "123456789012345678.9",
                         "1234567890123456789", "12345678901234567890", "0.1", "0.3", "2.2250738585072014e-308",
                         "4.9e-324", "1.7976931348623157e308", "1e400", "1e-400", "5.", ".5", "1e0", "1.5e+3",
                         "1.0000000000000000000001", "0.00000000000000000000000000001"};
  for (const char *t : texts) {
    double want = strtod(t, nullptr);
    lex_number num;
    lex_scan_decimal(t, 4, &num, nullptr);
    EXPECT_EQ(num.kind, 4) << t;
    EXPECT_EQ(std::memcmp(&num.re, &want, sizeof want), 0) << t << " " << num.re << " " << want;
  }
}

}  // namespace
