// Vector, matrix and time-series layouts at width 80, worked out by hand
// from the layout rules (label width, item width, items per line).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/parse/print.h"
#include "core/parse/trees.h"
#include "parse_util.h"

using namespace parse_test;

namespace {
s_evaluator *E() { return engine(); }
print_settings W80() {
  print_settings ps;
  ps.width = 80;
  ps.digits = 7;
  return ps;
}
s_object *ints(long from, long to) {
  s_object *v = alcvec(S_MODE_INTEGER, to - from + 1, E());
  for (long i = from; i <= to; i++) v->value.Long[i - from] = i;
  return v;
}
s_object *dbl(std::initializer_list<double> l) {
  s_object *v = alcvec(S_MODE_NUMERIC, static_cast<long>(l.size()), E());
  long i = 0;
  for (double d : l) v->value.Double[i++] = d;
  return v;
}
s_object *chars(std::initializer_list<const char *> l) {
  s_object *v = alcvec(S_MODE_CHARACTER, static_cast<long>(l.size()), E());
  long i = 0;
  for (const char *s : l) v->value.Char[i++] = s ? const_cast<char *>(s) : s_na_string;
  return v;
}
std::string PV(s_object *x, print_settings ps = W80()) { return print_vector_text(x, ps, E()); }
}  // namespace

TEST(Print, IntegerVectors) {
  // labels "[1] " to "[10] " take 5 columns; items of width 2
  EXPECT_EQ(PV(ints(1, 10)), " [1]  1  2  3  4  5  6  7  8  9 10\n");
  // (80 - 5 + 1) / (2 + 1) = 25 items on a line
  std::string line1 = " [1]";
  for (int i = 1; i <= 25; i++) line1 += (i < 10 ? "  " : " ") + std::to_string(i);
  EXPECT_EQ(PV(ints(1, 30)), line1 + "\n[26] 26 27 28 29 30\n");
}

TEST(Print, NumericNotation) {
  EXPECT_EQ(PV(dbl({1, 10, 100.5})), "[1]   1.0  10.0 100.5\n");
  EXPECT_EQ(PV(dbl({1e10, 1e-10})), "[1] 1e+10 1e-10\n");
  EXPECT_EQ(PV(dbl({M_PI})), "[1] 3.141593\n");
  EXPECT_EQ(PV(dbl({-0.0})), "[1] 0\n");
  EXPECT_EQ(PV(dbl({-1.5, 2})), "[1] -1.5  2.0\n");
  EXPECT_EQ(PV(dbl({INFINITY, -INFINITY, 1})), "[1]  Inf -Inf    1\n");
  EXPECT_EQ(PV(dbl({123456789})), "[1] 123456789\n");
  EXPECT_EQ(PV(dbl({1234567891})), "[1] 1234567891\n");
  EXPECT_EQ(PV(dbl({0.1, 0.123456789})), "[1] 0.1000000 0.1234568\n");
}

TEST(Print, NumberStatistics) {
  numsize ns[1];
  zero_numsize(ns, 1);
  EXPECT_EQ(numstat(7, ns, 100.5), 5);
  EXPECT_EQ(ns[0].kind, 'f');
  EXPECT_EQ(ns[0].sig, 4);
  EXPECT_EQ(ns[0].left, 3);
  EXPECT_EQ(ns[0].right, 1);
  zero_numsize(ns, 1);
  numstat(7, ns, 1e10);
  EXPECT_EQ(numstat(7, ns, 1e-10), 5);  // fixed would need 22 columns
  EXPECT_EQ(ns[0].kind, 'e');
  zero_numsize(ns, 1);
  EXPECT_EQ(numstat(7, ns, 1e-300), 6);  // three exponent digits
  EXPECT_EQ(ns[0].expw, 3);
}

TEST(Print, Texts) {
  // a, newline, b quoted and escaped: six characters
  EXPECT_EQ(PV(chars({"a\nb"})), "[1] \"a\\nb\"\n");
  EXPECT_EQ(PV(chars({nullptr})), "[1] <NA>\n");
  EXPECT_EQ(PV(chars({"a", nullptr})), "[1] \"a\"  <NA>\n");
  print_settings ps = W80();
  ps.quote = false;
  EXPECT_EQ(PV(chars({"a", "bb"}), ps), "[1] a  bb\n");
  // an element wider than the line still prints, one per line
  std::string wide(100, 'x');
  // the item width is capped at 80 - 4 columns, so "y" is padded to 76
  EXPECT_EQ(PV(chars({wide.c_str(), "y"})), "[1] \"" + wide + "\"\n[2] \"y\"" + std::string(73, ' ') + "\n");
}

TEST(Print, Logicals) {
  s_object *l = alcvec(S_MODE_LOGICAL, 3, E());
  l->value.Long[0] = 1;
  l->value.Long[1] = 0;
  l->value.Long[2] = S_INT_NA;
  EXPECT_EQ(PV(l), "[1]  TRUE FALSE    NA\n");
  s_int v = 0;
  s_set_print_TRUE_as_TRUE_not_T(&v);
  EXPECT_EQ(PV(l), "[1]  T  F NA\n");
  s_set_print_TRUE_as_TRUE_not_T(&v);
}

TEST(Print, Complex) {
  s_object *z = alcvec(S_MODE_COMPLEX, 2, E());
  z->value.Complex[0] = {1, 2};
  z->value.Complex[1] = {-1.5, -0.5};
  // real parts share "%4.1f", imaginary parts "%3.1f"
  EXPECT_EQ(PV(z), "[1]  1.0+2.0i -1.5-0.5i\n");
}

TEST(Print, Matrix) {
  std::string m = print_matrix_text(ints(1, 6), 2, 3, nullptr, nullptr, W80(), E());
  EXPECT_EQ(m, "     [,1] [,2] [,3] \n[1,]    1    3    5\n[2,]    2    4    6\n");
  s_object *rl = chars({"a", "bb"});
  s_object *cl = chars({"x", "y"});
  EXPECT_EQ(print_matrix_text(dbl({1, 2.5, 10, 0}), 2, 2, rl, cl, W80(), E()),
            "     x  y \n a 1.0 10\nbb 2.5  0\n");  // 2 + 1 blanks, "x" in 3, "y" in 2
}

TEST(Print, MatrixColumnBlocks) {
  // labels "[,1]" to "[,9]" take 4 columns, "[,10]" on 5: after the row
  // labels (4 and a blank) columns are taken while the line stays below 80,
  // 9 x 5 + 4 x 6 = 69 -> 13 columns, then 12 (5 + 12 x 6 = 77), then 5
  std::string m = print_matrix_text(ints(1, 30), 1, 30, nullptr, nullptr, W80(), E());
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < m.size(); i++)
    if (m[i] == '\n') {
      lines.push_back(m.substr(start, i - start));
      start = i + 1;
    }
  // three blocks: header and row each, separated by empty lines
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[0].substr(0, 15), "     [,1] [,2] ");
  EXPECT_EQ(lines[0].substr(lines[0].size() - 6), "[,13] ");
  EXPECT_EQ(lines[3].substr(lines[3].size() - 6), "[,25] ");
  EXPECT_EQ(lines[6], "     [,26] [,27] [,28] [,29] [,30] ");
  EXPECT_EQ(lines[1].substr(0, 14), "[1,]    1    2");
  EXPECT_LT(lines[0].size(), 80u);
}

TEST(Print, WideFirstColumn) {
  std::string wide(100, 'w');
  std::string label(50, 'r');
  s_object *rl = chars({label.c_str()});
  s_object *cl = chars({"c"});
  std::string m = print_matrix_text(chars({wide.c_str()}), 1, 1, rl, cl, W80(), E());
  // the row-label width is cut to 80 / 2 - 1 = 39 for the header
  std::string header = std::string(39, ' ') + " " + std::string(101, ' ') + "c \n";
  EXPECT_EQ(m.substr(0, header.size()), header);
}

TEST(Print, QuarterlySeries) {
  std::string t = print_ts_text(ints(1, 8), 1990, 1991.75, 4, W80(), E());
  EXPECT_EQ(t,
            "      1Q 2Q 3Q 4Q\n"
            "1990:  1  2  3  4\n"
            "1991:  5  6  7  8\n");
}

TEST(Print, MonthlySeriesFromApril) {
  std::string t = print_ts_text(ints(1, 12), 1990.25, 1990.25 + 11.0 / 12, 12, W80(), E());
  EXPECT_EQ(t,
            "      Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec\n"
            "1990:               1   2   3   4   5   6   7   8   9\n"
            "1991:  10  11  12\n");
}

TEST(Print, PagesTakeTheirOwnWidths) {
  s_object *v = ints(1, 51);
  v->value.Long[50] = 1000;
  print_settings ps = W80();
  ps.page = 2;  // two lines of 25 items make a page
  std::string l1 = " [1]", l2 = "[26]";
  for (int i = 1; i <= 25; i++) l1 += (i < 10 ? "  " : " ") + std::to_string(i);
  for (int i = 26; i <= 50; i++) l2 += " " + std::to_string(i);
  EXPECT_EQ(PV(v, ps), l1 + "\n" + l2 + "\n[51] 1000\n");
}

TEST(Print, AnnualSeriesAndBadMatrices) {
  // frequency 1: no header, 25 cycles fit a line, so one line of ten values
  EXPECT_EQ(print_ts_text(ints(1, 10), 1990, 1999, 1, W80(), E()), "1990:  1  2  3  4  5  6  7  8  9 10\n");
  EXPECT_THROW(print_matrix_text(ints(1, 5), 2, 3, nullptr, nullptr, W80(), E()), s_unwind);
}
