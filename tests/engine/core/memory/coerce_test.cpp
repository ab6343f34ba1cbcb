// Conversion between modes: the NA rules, strings read as numbers, the
// warning count, recursive targets and the common mode of two modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/parse/tokens.h"

namespace {

// S_init runs on every call, so a test can be run alone or in any order without a fixture. The
// tests here push no frame; their vectors go into whichever frame is current.
s_evaluator *engine() {
  S_init(0, nullptr);
  return S_evaluator;
}

// The slots point straight at the caller's literals, not at copies, so the vector may be read and
// converted but its characters must not be written to.
s_object *strings(std::initializer_list<const char *> texts) {
  s_evaluator *ev = engine();
  s_object *v = alcvec(S_MODE_CHARACTER, static_cast<long>(texts.size()), ev);
  long i = 0;
  for (const char *t : texts) v->value.Char[i++] = const_cast<char *>(t);
  return v;
}

bool is_na_double(double d) {
  // test_na tells the two kinds of missing value apart, 1 for NA and 2 for NaN, so a NaN does not
  // pass here.
  return test_na(&d, S_MODE_NUMERIC, engine()) == 1;
}

}  // namespace

TEST(Coerce, SameModeIsTheSameObject) {
  s_evaluator *ev = engine();
  s_object *x = alcvec(S_MODE_INTEGER, 3, ev);
  // The addresses are compared: no copy is made when the mode already fits, so a change to the
  // result would also change the source.
  EXPECT_EQ(coevec(x, S_MODE_INTEGER, 0, 1, ev), x);
}

TEST(Coerce, StringsToNumbers) {
  s_evaluator *ev = engine();
  // The warning is written during the conversion, so the capture has to start before coevec and
  // end right after it.
  testing::internal::CaptureStderr();
  // The 0 after the mode lets unreadable text become NA with a warning; a 1 there makes it an
  // error.
  s_object *d = coevec(strings({"12", "  12", "12  ", "12abc", ""}), S_MODE_NUMERIC, 0, 1, ev);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(d->mode, S_MODE_NUMERIC);
  EXPECT_EQ(d->value.Double[0], 12);
  EXPECT_EQ(d->value.Double[1], 12);
  EXPECT_EQ(d->value.Double[2], 12);
  // Blanks around a number are accepted, but the whole text must be read, so the leading 12 does
  // not count.
  EXPECT_TRUE(is_na_double(d->value.Double[3]));
  EXPECT_TRUE(is_na_double(d->value.Double[4]));
  // only the unreadable text is counted; the empty one is NA quietly
  EXPECT_NE(err.find("1 missing values generated coercing from character to numeric"),
            std::string::npos)
      << err;
}

TEST(Coerce, WarningCountsUnreadableStrings) {
  s_evaluator *ev = engine();
  testing::internal::CaptureStderr();
  s_object *d = coevec(strings({"1", "x", "y"}), S_MODE_NUMERIC, 0, 1, ev);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(d->value.Double[0], 1);
  // Both bad strings are reported in one warning that carries their number.
  EXPECT_NE(err.find("2 missing values generated coercing from character to numeric"),
            std::string::npos)
      << err;
}

TEST(Coerce, FailTurnsUnreadableStringIntoError) {
  s_evaluator *ev = engine();
  EXPECT_THROW(coevec(strings({"x"}), S_MODE_NUMERIC, 1, 1, ev), s_unwind);
  // The text is searched for rather than compared whole, so anything around it in the buffer does
  // not matter.
  EXPECT_NE(std::string(ev->_save_error_buf).find("Invalid data for conversion from character to numeric"),
            std::string::npos);
}

TEST(Coerce, SpecialWordsAndInfinities) {
  s_evaluator *ev = engine();
  s_object *d = coevec(strings({"Inf", "-Inf", "NaN", "NA"}), S_MODE_NUMERIC, 0, 1, ev);
  EXPECT_EQ(d->value.Double[0], std::numeric_limits<double>::infinity());
  EXPECT_EQ(d->value.Double[1], -std::numeric_limits<double>::infinity());
  EXPECT_EQ(test_na(&d->value.Double[2], S_MODE_NUMERIC, ev), 2);
  EXPECT_EQ(test_na(&d->value.Double[3], S_MODE_NUMERIC, ev), 1);
  s_object *i = coevec(strings({"Inf", "-Inf"}), S_MODE_INTEGER, 0, 1, ev);
  // Integers have no infinity, so the values go to the ends of the long range.
  EXPECT_EQ(i->value.Long[0], std::numeric_limits<long>::max());
  EXPECT_EQ(i->value.Long[1], std::numeric_limits<long>::min());
  s_object *big = alcvec(S_MODE_NUMERIC, 3, ev);
  big->value.Double[0] = 1e300;
  big->value.Double[1] = 2.9;
  big->value.Double[2] = -2.9;
  s_object *bi = coevec(big, S_MODE_INTEGER, 0, 1, ev);
  // 1e300 is far outside the long range, where a plain C++ cast is undefined; the conversion stops
  // at the largest long.
  EXPECT_EQ(bi->value.Long[0], std::numeric_limits<long>::max());
  EXPECT_EQ(bi->value.Long[1], 2);
  // Fractions are cut toward zero: -2.9 gives -2, where rounding down would give -3.
  EXPECT_EQ(bi->value.Long[2], -2);
}

TEST(Coerce, StringsToComplex) {
  s_evaluator *ev = engine();
  testing::internal::CaptureStderr();
  s_object *c = coevec(strings({"3i", "2", "1+2i", "NA"}), S_MODE_COMPLEX, 0, 1, ev);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(c->value.Complex[0].re, 0);
  EXPECT_EQ(c->value.Complex[0].im, 3);
  EXPECT_EQ(c->value.Complex[1].re, 2);
  EXPECT_EQ(c->value.Complex[1].im, 0);
  EXPECT_EQ(c->value.Complex[2].re, 1);
  EXPECT_EQ(c->value.Complex[2].im, 2);
  // Only the low bit, the one for NA, is looked at, so other bits in the result for a complex
  // value do not matter.
  EXPECT_EQ(test_na(&c->value.Complex[3], S_MODE_COMPLEX, ev) & 1, 1);
  // The first three strings convert, so the one missing value counted is the text "NA" itself.
  EXPECT_NE(err.find("1 missing values generated coercing from character to complex"),
            std::string::npos)
      << err;
}

TEST(Coerce, ComplexToLogical) {
  s_evaluator *ev = engine();
  s_object *c = alcvec(S_MODE_COMPLEX, 3, ev);
  c->value.Complex[0] = {0, 0};
  c->value.Complex[1] = {0, 1};
  c->value.Complex[2] = {2, 0};
  s_object *l = coevec(c, S_MODE_LOGICAL, 0, 1, ev);
  EXPECT_EQ(l->value.Long[0], 0);
  // The real part is 0 here; a nonzero imaginary part alone is enough for true.
  EXPECT_EQ(l->value.Long[1], 1);
  EXPECT_EQ(l->value.Long[2], 1);
}

TEST(Coerce, NumericNaKeepsItsKind) {
  s_evaluator *ev = engine();
  s_object *d = alcvec(S_MODE_NUMERIC, 2, ev);
  // One NA and one NaN: single precision keeps them apart as 1 and 2, while integer has a single
  // missing value and both become S_INT_NA.
  set_na(&d->value.Double[0], S_MODE_NUMERIC, ev);
  d->value.Double[1] = std::nan("");
  s_object *s = coevec(d, S_MODE_SINGLE, 0, 1, ev);
  EXPECT_EQ(test_na(&s->value.Float[0], S_MODE_SINGLE, ev), 1);
  EXPECT_EQ(test_na(&s->value.Float[1], S_MODE_SINGLE, ev), 2);
  s_object *i = coevec(d, S_MODE_INTEGER, 0, 1, ev);
  EXPECT_EQ(i->value.Long[0], S_INT_NA);
  EXPECT_EQ(i->value.Long[1], S_INT_NA);
}

TEST(Coerce, RecursiveTargetsAndSources) {
  s_evaluator *ev = engine();
  s_object *d = alcvec(S_MODE_NUMERIC, 2, ev);
  d->value.Double[0] = 1.5;
  d->value.Double[1] = 2;
  // Each number becomes a vector of length 1 in its own list slot, so two elements give two
  // vectors.
  s_object *l = coevec(d, S_MODE_LIST, 0, 1, ev);
  ASSERT_EQ(l->mode, S_MODE_LIST);
  ASSERT_EQ(l->length, 2);
  EXPECT_EQ(l->value.tree[0]->mode, S_MODE_NUMERIC);
  EXPECT_EQ(l->value.tree[0]->length, 1);
  EXPECT_EQ(l->value.tree[1]->value.Double[0], 2);
  s_object *c = coevec(l, S_MODE_CHARACTER, 0, 1, ev);
  ASSERT_EQ(c->length, 2);
  EXPECT_STREQ(c->value.Char[0], "1.5");
  // Only the first character is compared, so the test does not depend on how the deparsed number
  // ends.
  EXPECT_EQ(c->value.Char[1][0], '2');  // the deparsed number
}

TEST(Coerce, NamesConvert) {
  s_evaluator *ev = engine();
  s_object *nm = New_vector(ev);
  nm->mode = S_MODE_NAME;
  nm->length = 1;
  // The object takes the text pointer of the name record directly; the cast is needed only because
  // that text is const.
  nm->value.name = const_cast<char *>(make_name("abc", ev)->text);
  s_object *c = coevec(nm, S_MODE_CHARACTER, 0, 1, ev);
  EXPECT_STREQ(c->value.Char[0], "abc");
  s_object *d = coevec(nm, S_MODE_NUMERIC, 0, 1, ev);
  EXPECT_EQ(d->mode, S_MODE_NUMERIC);
  // A name has no numeric reading, and the result is an empty vector rather than NA or an error.
  EXPECT_EQ(d->length, 0);
}

TEST(Coerce, NonNumericSourceIsAnError) {
  s_evaluator *ev = engine();
  s_object *f = alcvec(S_MODE_CALL, 1, ev);
  // The call's only element is itself a list, so there is no single value that could become an
  // integer.
  f->value.tree[0] = alcvec(S_MODE_LIST, 2, ev);
  EXPECT_THROW(coevec(f, S_MODE_INTEGER, 0, 1, ev), s_unwind);
  EXPECT_NE(std::string(ev->_save_error_buf).find("Cannot coerce mode call to integer"), std::string::npos)
      << ev->_save_error_buf;
}

TEST(Coerce, CommonMode) {
  s_evaluator *ev = engine();
  // The first four cases climb one order: integer, numeric, complex, character, list. The later
  // mode of a pair wins because it can hold the values of the earlier one.
  EXPECT_EQ(coerce_to(S_MODE_INTEGER, S_MODE_NUMERIC, ev), S_MODE_NUMERIC);
  EXPECT_EQ(coerce_to(S_MODE_NUMERIC, S_MODE_COMPLEX, ev), S_MODE_COMPLEX);
  EXPECT_EQ(coerce_to(S_MODE_COMPLEX, S_MODE_CHARACTER, ev), S_MODE_CHARACTER);
  EXPECT_EQ(coerce_to(S_MODE_CHARACTER, S_MODE_LIST, ev), S_MODE_LIST);
  // Here the result is neither of the two modes: a name and a number meet as text, and a list and
  // a call meet as an expression.
  EXPECT_EQ(coerce_to(S_MODE_NAME, S_MODE_INTEGER, ev), S_MODE_CHARACTER);
  EXPECT_EQ(coerce_to(S_MODE_LIST, S_MODE_CALL, ev), S_MODE_EXPRESSION);
  // Raw data has no common mode with numbers, so the pair is refused.
  EXPECT_THROW(coerce_to(S_MODE_RAW, S_MODE_NUMERIC, ev), s_unwind);
}

TEST(Coerce, ExactToInteger) {
  double d = 4.0;
  // The conversion is done in place: on success the storage of d holds an integer, and d must no
  // longer be read as a double.
  EXPECT_EQ(coe_exact_to_int(&d, S_MODE_NUMERIC), 1);
  s_int i;
  // Copying the bytes reads them as s_int without breaking the aliasing rules, as a cast pointer
  // would.
  std::memcpy(&i, &d, sizeof i);
  EXPECT_EQ(i, 4);
  double h = 4.5;
  EXPECT_EQ(coe_exact_to_int(&h, S_MODE_NUMERIC), 0);
  // When the value is not whole, 0 is returned and the double stays as it was, so the caller can
  // go on using it.
  EXPECT_EQ(h, 4.5);
}
