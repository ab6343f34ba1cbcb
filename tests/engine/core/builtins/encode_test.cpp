// Message encoders, number formats and conversion of vectors to text.
#include "core/builtins/encode.h"

#include "builtin_util.h"
#include "core/builtins/mode_size.h"
#include "core/builtins/numeric_util.h"

namespace {

using namespace bt;

// Turns vectors and single values into text and checks the exact strings, along with the helpers
// that join strings, look for missing values and give element sizes. The number formats are global
// state: make_formats fills them and set_full_precision switches between 15 and 17 digits, so
// tests that depend on them call make_formats first. The fixture holds a frame for the length of
// each test, and texts copies the encoded strings out for comparison.
struct EncodeTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  std::vector<std::string> texts(s_object *x) {
    s_object *r = enc_data(x, ev);
    std::vector<std::string> out;
    for (long i = 0; i < r->length; i++) out.push_back(r->value.Char[i]);
    return out;
  }
};

TEST_F(EncodeTest, FormatsFromThePrecisions) {
  make_formats();
  EXPECT_STREQ(Double_format, "%.15g");
  EXPECT_STREQ(Double_format1, "%.17g");
  EXPECT_STREQ(Single_format1, "%.9g");
  EXPECT_STREQ(Single_format2, "%.6g");
  EXPECT_STREQ(Complex_format2, "%.15g%c%.15gi");
  EXPECT_EQ(Integer_length, 19);
  // The complex width, 36, is 2 * 17 + 2; the complex format adds two characters to its numbers,
  // the sign and the i.
  EXPECT_EQ(Double_length, 17);
  EXPECT_EQ(Complex_length, 36);
}

TEST_F(EncodeTest, NormalAndFullPrecision) {
  make_formats();
  EXPECT_EQ(texts(num({1.0 / 3}, ev))[0], "0.333333333333333");
  s_int full = 1;
  // The call swaps: the new choice goes in and the previous one comes back through the pointer.
  // Passing the same variable again therefore restores normal precision.
  set_full_precision(&full);
  EXPECT_EQ(full, 0);
  EXPECT_EQ(texts(num({1.0 / 3}, ev))[0], "0.33333333333333331");
  set_full_precision(&full);  // the earlier choice back
  EXPECT_EQ(full, 1);
  EXPECT_EQ(texts(num({1.0 / 3}, ev))[0], "0.333333333333333");
}

TEST_F(EncodeTest, ElementsByMode) {
  make_formats();
  // Negative zero loses its sign, and NA stays distinct from NaN.
  EXPECT_EQ(texts(num({-0.0, dNA, NAN, INFINITY, -INFINITY, 1e20}, ev)),
            (std::vector<std::string>{"0", "NA", "NaN", "Inf", "-Inf", "1e+20"}));
  EXPECT_EQ(texts(lgl({1, 0, S_INT_NA}, ev)), (std::vector<std::string>{"TRUE", "FALSE", "NA"}));
  EXPECT_EQ(texts(ints({-42, S_INT_NA, INT64_MAX}, ev)),
            (std::vector<std::string>{"-42", "NA", "9223372036854775807"}));
  // An NA or infinite real part stands for the whole element, so no imaginary part is printed
  // after it.
  EXPECT_EQ(texts(cplx({{1, -2}, {1, 0}, {-0.0, -0.0}, {dNA, 0}, {INFINITY, 1}}, ev)),
            (std::vector<std::string>{"1-2i", "1+0i", "0+0i", "NA", "Inf"}));
  s_object *s = alcvec(S_MODE_SINGLE, 3, ev);
  s->value.Float[0] = sNA;
  s->value.Float[1] = sNaN;
  // Six digits hide the rounding of 0.1f; nine would show 0.100000001.
  s->value.Float[2] = 0.1f;
  EXPECT_EQ(texts(s), (std::vector<std::string>{"NA", "NaN", "0.1"}));
  s_object *c = chr({"a"}, ev);
  // Character data comes back as the same object, not a copy.
  EXPECT_EQ(enc_data(c, ev), c);
}

TEST_F(EncodeTest, Encoders) {
  EXPECT_STREQ(encs2("%s and %s", "x", "y", ev), "x and y");
  EXPECT_STREQ(enci2("%ld:%ld", -3, 7, ev), "-3:7");
  EXPECT_STREQ(enci1("n%ld", 12, ev), "n12");
  EXPECT_STREQ(encr1("%g", -0.0, ev), "0");
  EXPECT_STREQ(encd1("%.2f", 2.5, ev), "2.50");
}

TEST_F(EncodeTest, CollapsingAndNas) {
  s_object *ab = chr({"a", "b"}, ev);
  EXPECT_STREQ(ch_collapse(ab, ev), "a\nb");
  EXPECT_STREQ(collapse_char(ab, 1), "a\nb");
  s_object *one = chr({"only"}, ev);
  // A single string is returned by its own pointer, so the result shares storage with the vector;
  // no strings at all give null.
  EXPECT_EQ(collapse_char(one, 0), one->value.Char[0]);
  EXPECT_EQ(collapse_char(chr({}, ev), 0), nullptr);
  char *text = nullptr;
  realloc_char(&text, "hello", -1, ev);
  EXPECT_STREQ(text, "hello");
  // NaN counts as missing here, although it prints differently from NA.
  EXPECT_EQ(s_has_nas(num({1, NAN}, ev), ev), 1);
  EXPECT_EQ(s_has_nas(ints({1, 2}, ev), ev), 0);
  EXPECT_EQ(error_of([&] { no_nas_allowed(ints({S_INT_NA}, ev), ev); }), "Missing values not allowed");
}

TEST_F(EncodeTest, ModeSizes) {
  EXPECT_EQ(mode_size(S_MODE_COMPLEX), 16);
  EXPECT_EQ(mode_size(S_MODE_RAW), 1);
  EXPECT_EQ(mode_size(S_MODE_SINGLE), 4);
  EXPECT_EQ(mode_size(S_MODE_CALL), 8);
  EXPECT_EQ(mode_size(S_MODE_NAME), 0);
  s_int fds[3] = {9, 9, 9};
  S_get_std_filenos(fds);
  for (s_int fd : fds) EXPECT_GE(fd, -1);
}

}  // namespace
