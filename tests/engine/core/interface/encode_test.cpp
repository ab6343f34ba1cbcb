// The encode buffer and the number encoders: texts worked out by hand from
// the encoders' rules (fixed/exponent choice, seven significant digits).
#include <cmath>
#include <cstring>
#include <string>

#include "core/interface/fortran/fortran.h"
#include "fortran_test_util.h"

namespace {
// Passed where a caller leaves an argument out, which is not the same as 0: -2.5 with width 0 is
// written "-2.5", with the width omitted it gets a blank in front.
const long OMIT = F_OMITTED;
// encbfl_ counts every position written and can pass the 256 that the buffer holds, so the length
// is cut before reading.
std::string buffer_text() { return std::string(encbfc_, (size_t)(encbfl_ < 256 ? encbfl_ : 256)); }
std::string dots(std::string s) {
  for (auto &c : s) if (c == ' ') c = '.';
  return s;
}
}  // namespace

// Dots stand for blanks. Width 0 takes the room needed, and a width too small doesn't cut: 123456
// in width 2 is written whole. Code -1 asks for fixed form and 1 for an exponent. No more than
// seven significant digits appear: 123456.789 in width 12 with 3 decimals gives "123456.7" and two
// blanks where the other decimals would stand.
TEST(Encode, TableOfFields) {
  struct Case { char routine; float x; long w, d, code; const char *text; } cases[] = {
      {'r', 5, 0, 0, OMIT, "5"},
      {'r', 0, 0, 0, OMIT, ".0"},
      {'r', 3.14159f, 0, 0, OMIT, "3.14159"},
      {'r', -0.25f, 0, 0, OMIT, "-0.25"},
      {'r', 1200, 0, 0, OMIT, "1200"},
      {'r', 12345678, 0, 0, OMIT, "12345678"},
      {'r', 0.00001f, 0, 0, OMIT, "0.00001"},
      {'r', 1e10f, 0, 0, OMIT, "1e10"},
      {'r', 1.5e-12f, 0, 0, OMIT, "1.5e-12"},
      {'r', -2.5f, OMIT, 0, OMIT, ".-2.5"},
      {'r', 123.456f, 8, 2, -1, "..123.46"},
      {'r', 123456.789f, 12, 3, -1, "..123456.7.."},
      {'r', 0, 8, 3, -1, "...0.0.."},
      {'r', 5e9f, 12, 0, -1, "5000000e3..."},
      {'r', 123.456f, 10, 3, 1, ".1.235e2.."},
      {'f', 0.5f, 2, 1, 0, ".5"},
      {'f', 0.5f, 3, 1, 0, "0.5"},
      {'i', -12, 5, 0, 0, "..-12"},
      {'i', 123456, 2, 0, 0, "123456"},
  };
  for (auto &c : cases) {
    fort_encode_clear();
    // The encoders take addresses of f_int, so the row's values are copied into variables first.
    f_int w = c.w, d = c.d, code = c.code;
    if (c.routine == 'r') encr00_(&c.x, &w, &d, &code);
    else if (c.routine == 'f') encf00_(&c.x, &w, &d);
    else { f_int v = (f_int)c.x; enci00_(&v, &w); }
    EXPECT_EQ(dots(buffer_text()), c.text) << c.routine << " " << c.x;
  }
}

TEST(Encode, MostNegativeIntegerWholly) {
  fort_encode_clear();
  // The value has no positive counterpart in its type, so an encoder that simply negates it
  // overflows. It is written as a difference because 9223372036854775808 itself doesn't fit a
  // long.
  f_int v = (f_int)(-9223372036854775807L - 1), w = 0;
  enci00_(&v, &w);
  EXPECT_EQ(buffer_text(), "-9223372036854775808");
}

// Finds one format for a whole vector. For 1, 2.5 and 100 it is three integer digits, the point
// and one decimal: width 5. For 0.001 and 1000 the exponent form is shorter, "1e-3" with width 4.
TEST(Encode, FormatChooser) {
  struct Case { std::vector<float> x; long w_in, w, d, code; } cases[] = {
      {{1, 2.5f, 100}, 0, 5, 1, -1},
      {{0.001f, 1000}, 0, 4, 0, 1},
      {{}, 0, 2, 0, -1},
      {{NAN, INFINITY, 2}, 0, 2, 0, -1},
  };
  for (auto &c : cases) {
    // d and code start at 99, so the comparison also shows that they are set for an empty vector.
    f_int n = (f_int)c.x.size(), w = c.w_in, d = 99, code = 99;
    rdtfmt_(c.x.data(), &n, &w, &d, &code);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(code, c.code);
  }
}

TEST(Encode, QuotedString) {
  fort_encode_clear();
  // Width 6 counts four characters and two quotes; the backslash before the inner quote makes it
  // seven, and all seven are written. The last argument is the hidden Fortran length of the text.
  f_int n = 6, q = 1;
  encs00_("ab\"c", &n, &q, 4);
  EXPECT_EQ(buffer_text(), "\"ab\\\"c\"");
  fort_encode_clear();
  n = 3; q = 0;
  encs00_("xyz", &n, &q, 3);
  EXPECT_EQ(buffer_text(), "xyz");
}

// Splits x into m times a power of ten with m from 1 up to but not including 10 in size, and zero
// into 0 and 0. So 1234.5 is 1.2345 with exponent 3, and -0.02 is -2 with exponent -2.
TEST(Encode, MantissaAndExponent) {
  struct Case { float x, m; long e; } cases[] = {{0, 0, 0}, {1234.5f, 1.2345f, 3}, {-0.02f, -2, -2}, {1e20f, 1, 20}};
  for (auto &c : cases) {
    float m; f_int e;
    zpowrz_(&c.x, &m, &e);
    EXPECT_NEAR(m, c.m, 1e-5) << c.x;
    EXPECT_EQ(e, c.e) << c.x;
  }
  float x = 1200; f_int i, d, s;
  zrrepz_(&x, &i, &d, &s);
  // 1200 has four digits before the point, and its two closing zeros count as -2 decimals, which
  // leaves 4 - 2 = 2 significant digits.
  EXPECT_EQ(i, 4); EXPECT_EQ(d, -2); EXPECT_EQ(s, 2);
}

TEST(Encode, PrtfilPrintsAndEmpties) {
  fort_encode_clear();
  f_int v = 42, w = 4, unit = 2;
  enci00_(&v, &w);
  Outcome o = run_captured([&] { prtfil_(&unit); });
  EXPECT_EQ(o.err, "  42\n");
  // Printing also empties the buffer: the count returns to 0 and position 2, which held the 4 of "
  // 42", is blank again.
  EXPECT_EQ(encbfl_, 0);
  EXPECT_EQ(encbfc_[2], ' ');
  // a line pushed beyond 256 positions prints only what the buffer holds
  for (int k = 0; k < 30; k++) { f_int x = 123456789, ww = 10; enci00_(&x, &ww); }
  // Thirty numbers of width 10 count up to 300 although only 256 are stored; the printed line is
  // those 256 and a newline, 257 in all.
  EXPECT_EQ(encbfl_, 300);
  o = run_captured([&] { prtfil_(&unit); });
  EXPECT_EQ(o.err.size(), 257u);
}

// The last argument is the style for exponents: 2 writes a product with a power of ten, 1 leaves
// the text as it is and 0 puts the exponent on a second line. A mantissa of 1 is dropped, so
// 100000 is "10^5".
TEST(Encode, AxisNumbers) {
  char text[256];
  S_encode_axis_num(text, 256, 0, 0, 1, 1, 0.0, 2);
  EXPECT_STREQ(text, "0");
  S_encode_axis_num(text, 256, 0, 0, 1, 1, 100000.0, 2);
  EXPECT_STREQ(text, "10^5");
  S_encode_axis_num(text, 256, 0, 0, OMIT, 0, 3.25, 1);
  EXPECT_STREQ(text, "3.25");
  S_encode_axis_num(text, 256, 0, 0, OMIT, 1, 2.5e-12, 0);
  EXPECT_STREQ(text, "2.5\ne-12");
  S_encode_axis_num(text, 256, 0, 0, OMIT, 1, -2.5e13, 2);
  EXPECT_STREQ(text, "-2.5*10^13");
}

TEST(Encode, ZffmtzStyles) {
  struct Case { const char *in; long style; const char *out; } cases[] = {
      {"2.5e3", 2, "2.5*10^3"}, {"1.00e5", 2, "10^5"}, {"-1e5", 2, "-10^5"}, {"0e0", 2, "0"},
      {"2.5e3", 1, "2.5e3"},   {"2.5e3", 0, "2.5\ne3"}, {"125", 2, "125"},
  };
  for (auto &c : cases) {
    char t[32];
    // S_zffmtz rewrites the text in place and may lengthen it, as from "2.5e3" to "2.5*10^3", so
    // it needs an array with room to spare.
    std::strcpy(t, c.in);
    S_zffmtz(t, c.style);
    EXPECT_STREQ(t, c.out) << c.in;
  }
}

extern "C" void S_test_encode_axis_num(s_int *, double *, s_int *, s_int *, s_int *, s_int *, s_int *, char **);
extern "C" void S_test_orig_encode_axis_num(s_int *, double *, s_int *, s_int *, s_int *, s_int *, s_int *, char **);

// Both entry points take every value by address and fill an array of string pointers. They are
// held to the same wanted texts, not just to each other, so a shared change would be noticed too.
TEST(Encode, AxisEntryPointsAgreeOnSimpleValues) {
  double x[4] = {0.5, 12, 3.25, 1e10};
  s_int n = 4, w = 0, d = 0, code = OMIT, reformat = 0, style = 1;
  char *a[4], *b[4];
  S_test_encode_axis_num(&n, x, &w, &d, &code, &reformat, &style, a);
  S_test_orig_encode_axis_num(&n, x, &w, &d, &code, &reformat, &style, b);
  const char *want[4] = {"0.5", "12", "3.25", "1e10"};
  for (int i = 0; i < 4; i++) {
    EXPECT_STREQ(a[i], want[i]);
    EXPECT_STREQ(b[i], want[i]);
  }
}

// Every value ends: NA/NaN and the infinities are written as words, the
// largest and smallest floats and doubles through the usual digits.
TEST(Encode, EveryValueEnds) {
  // The largest finite float and the smallest positive one, the ends of the range for scaling by
  // powers of ten.
  const float fmax = 3.4028235e38f, tiny = 1.4e-45f;
  struct Case { char routine; float x; long w, d, code; const char *text; } cases[] = {
      {'r', NAN, 0, 0, OMIT, "NA"},
      {'r', INFINITY, 0, 0, OMIT, "Inf"},
      {'r', -INFINITY, OMIT, 0, OMIT, ".-Inf"},
      {'r', INFINITY, 6, 2, -1, "...Inf"},
      {'r', NAN, 5, 2, 1, "...NA"},
      {'f', INFINITY, 4, 1, 0, ".Inf"},
      {'e', -INFINITY, 5, 1, 0, ".-Inf"},
      {'r', fmax, 0, 0, OMIT, "3.402823e38"},
      {'r', -fmax, 0, 0, OMIT, "-3.402823e38"},
      {'r', tiny, 0, 0, OMIT, "1.401298e-45"},
  };
  for (auto &c : cases) {
    fort_encode_clear();
    f_int w = c.w, d = c.d, code = c.code;
    if (c.routine == 'r') encr00_(&c.x, &w, &d, &code);
    else if (c.routine == 'f') encf00_(&c.x, &w, &d);
    else ence00_(&c.x, &w, &d, &code);
    EXPECT_EQ(dots(buffer_text()), c.text) << c.routine << " " << c.x;
  }
  float m; f_int e;
  float inf = INFINITY;
  // Dividing infinity by ten leaves infinity, so scaling it until it is below 10 would not end; it
  // must come back as it is, with exponent 0.
  zpowrz_(&inf, &m, &e);
  EXPECT_TRUE(std::isinf(m));
  EXPECT_EQ(e, 0);
  char text[256];
  // The two finite values lie far beyond the largest float, about 3.4e38. Only the length is
  // checked: a short, closed text is what matters here, not its digits.
  for (double x : {1.0 / 0.0, -1.0 / 0.0, std::nan(""), 1e308, -1.7976931348623157e308}) {
    S_encode_axis_num(text, 256, 0, 0, OMIT, 1, x, 2);
    EXPECT_LT(std::strlen(text), 20u) << x;
  }
}
