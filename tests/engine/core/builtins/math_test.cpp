// The element-wise mathematical functions and cumulative operations of
// do_math: domains, NA rules, limits, rounding to even, modes of results,
// attributes kept.  Values are closed forms worked out by hand.
#include "core/builtins/math.h"

#include "builtin_util.h"

namespace {

using namespace bt;

// Each test picks a function by its numeric code; the frame is declared after ev because it is
// built on it.
struct MathTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  // do_math reads the function from ev->_sys_index, so the code must be stored before the call.
  // The second argument is left out of the list when null, because the number of arguments is
  // itself checked.
  s_object *math(int code, s_object *x, s_object *second = nullptr) {
    ev->_sys_index = code;
    return do_math(nullptr, second ? args({x, second}, ev) : args({x}, ev), ev);
  }
};

TEST_F(MathTest, RoundingTiesGoToEven) {
  s_object *r = math(105, num({0.5, 1.5, 2.5, -2.5, 2.4999, 3.5}, ev));
  const double want[] = {0, 2, 2, -2, 2, 4};
  for (int i = 0; i < 6; i++) EXPECT_EQ(r->value.Double[i], want[i]) << i;
  // Negative digits round to the left of the point: 1250 / 100 = 12.5 goes to 12 and 1350 / 100 =
  // 13.5 goes to 14.
  r = math(105, num({1250, 1350}, ev), num({-2}, ev));
  EXPECT_EQ(r->value.Double[0], 1200);
  EXPECT_EQ(r->value.Double[1], 1400);
  // Integers stay integers when rounded, and an integer NA passes through unchanged.
  r = math(105, ints({7, S_INT_NA}, ev));
  EXPECT_EQ(r->mode, S_MODE_INTEGER);
  EXPECT_EQ(r->value.Long[1], S_INT_NA);
  // Code 130 counts significant digits and not decimals, so 2 digits keep the leading 12 of both
  // numbers whatever their scale.
  r = math(130, num({123456.7, 0.000123456}, ev), num({2}, ev));
  EXPECT_EQ(r->value.Double[0], 120000);
  EXPECT_DOUBLE_EQ(r->value.Double[1], 0.00012);
}

// Values that have no digit to drop at the asked scale come back as they
// are: whole numbers from 2^52 on (odd ones must not move to the even
// neighbour), and any value when 10^digits overflows; rounding to more
// than 308 places to the left gives 0, not 0 * Inf.
TEST_F(MathTest, RoundingWithoutDigitsToDrop) {
  // 4503599627370497 is 2^52 + 1. Doubles of this size are 1 apart, so adding a half on the way
  // would itself round to an even neighbour.
  s_object *r = math(105, num({4503599627370497.0, -4503599627370497.0, 1e300}, ev));
  EXPECT_EQ(r->value.Double[0], 4503599627370497.0);
  EXPECT_EQ(r->value.Double[1], -4503599627370497.0);
  EXPECT_EQ(r->value.Double[2], 1e300);
  // 10^400 is beyond the largest double, about 1.8e308, so scaling by it and back would lose the
  // value.
  r = math(105, num({1.23456, 1e-300, 1e300}, ev), num({400}, ev));
  EXPECT_EQ(r->value.Double[0], 1.23456);
  EXPECT_EQ(r->value.Double[1], 1e-300);
  EXPECT_EQ(r->value.Double[2], 1e300);
  r = math(105, num({123.456, -5.0}, ev), num({-400}, ev));
  EXPECT_EQ(r->value.Double[0], 0);
  EXPECT_EQ(r->value.Double[1], 0);
  // -0.0 compares equal to 0, so only the sign bit shows that the sign of -5 survives.
  EXPECT_TRUE(std::signbit(r->value.Double[1]));
  // Integer data have no decimals, so even a huge digit count must leave them alone.
  r = math(105, ints({1, 2, -3}, ev), num({1e10}, ev));
  EXPECT_EQ(r->value.Long[0], 1);
  EXPECT_EQ(r->value.Long[1], 2);
  EXPECT_EQ(r->value.Long[2], -3);
}

TEST_F(MathTest, LogDomainAndWarning) {
  s_object *r = nullptr;
  // The lambda stores into r by reference, so the result can be examined after the warnings are
  // collected.
  std::string w = warnings_of([&] { r = math(106, num({-1, 0, M_E, dNA}, ev)); });
  EXPECT_TRUE(is_dna(r->value.Double[0]));
  EXPECT_EQ(r->value.Double[1], -INFINITY);
  EXPECT_DOUBLE_EQ(r->value.Double[2], 1);
  EXPECT_TRUE(is_dna(r->value.Double[3]));
  // The warning is given once per call and not once per element.
  EXPECT_EQ(count_of(w, "NAs generated"), 1);
  // Zero gives -Inf, which is a limit and not a domain error, so no warning may appear.
  w = warnings_of([&] { r = math(106, num({0}, ev)); });
  EXPECT_EQ(w, "");
  // Code 135 at -1 is log(1 - 1), again -Inf without a warning.
  w = warnings_of([&] { r = math(135, num({-1}, ev)); });
  EXPECT_EQ(r->value.Double[0], -INFINITY);
  EXPECT_EQ(w, "");
}

TEST_F(MathTest, ExponentialAndHyperbolicLimits) {
  // The exponential of a double overflows a little above 709.78, and at -1000 it underflows to 0.
  s_object *r = math(108, num({1000, -1000}, ev));
  EXPECT_EQ(r->value.Double[0], INFINITY);
  EXPECT_EQ(r->value.Double[1], 0);
  // e^800 overflows, so a plain quotient of exponentials would be Inf / Inf; the expected answer
  // is the limit 1.
  EXPECT_EQ(math(124, num({800}, ev))->value.Double[0], 1);
  EXPECT_EQ(math(122, num({-800}, ev))->value.Double[0], -INFINITY);
  // Beyond a limit on the argument the result is NA with a warning, since so large a number no
  // longer fixes its position within a period.
  std::string w = warnings_of([&] { r = math(109, num({1e15}, ev)); });
  EXPECT_TRUE(is_dna(r->value.Double[0]));
  EXPECT_EQ(count_of(w, "NAs generated"), 1);
  s_object *s = alcvec(S_MODE_SINGLE, 2, ev);
  // These two values lie on either side of the single-precision limit 838860.8. Singles are 1/16
  // apart here, so both are held exactly.
  s->value.Float[0] = 838860.75f;
  s->value.Float[1] = 838861.0f;
  // The second element is over the limit and warns; the wrapper takes the warning away, as only
  // the values matter here.
  warnings_of([&] { r = math(109, s); });
  EXPECT_EQ(r->mode, S_MODE_SINGLE);
  EXPECT_FALSE(std::isnan(r->value.Float[0]));
  EXPECT_TRUE(std::isnan(r->value.Float[1]));
}

TEST_F(MathTest, GammaAndLgammaEdges) {
  s_object *r = nullptr;
  // 0 and -3 are poles and give NA, gamma(5) = 4! = 24, and 172.5 is past the range of a double,
  // so it gives Inf. Two NAs still make one warning.
  std::string w = warnings_of([&] { r = math(131, num({0, -3, 5, 172.5}, ev)); });
  EXPECT_TRUE(is_dna(r->value.Double[0]));
  EXPECT_TRUE(is_dna(r->value.Double[1]));
  EXPECT_NEAR(r->value.Double[2], 24, 24 * 1e-14);
  EXPECT_EQ(r->value.Double[3], INFINITY);
  EXPECT_EQ(count_of(w, "NAs generated"), 1);
  r = math(131, num({-0.5}, ev));  // gamma(-1/2) = -2 sqrt(pi)
  EXPECT_NEAR(r->value.Double[0], -2 * std::sqrt(M_PI), 1e-14);
  // gamma(-1/2) is negative and has no real logarithm, so the result is NA. gamma(1/2) is
  // sqrt(pi), whose logarithm is half of log(pi).
  w = warnings_of([&] { r = math(132, num({-0.5, 0.5}, ev)); });
  EXPECT_TRUE(is_dna(r->value.Double[0]));
  EXPECT_NEAR(r->value.Double[1], 0.5 * std::log(M_PI), 1e-15);
  EXPECT_EQ(count_of(w, "NAs generated"), 1);
}

TEST_F(MathTest, CumulativeOperations) {
  s_object *r = nullptr;
  // Once an NA is met the rest of the running sum is NA, so the 3 is lost as well.
  std::string w = warnings_of([&] { r = math(128, num({1, dNA, 3}, ev)); });
  EXPECT_EQ(r->value.Double[0], 1);
  EXPECT_TRUE(is_dna(r->value.Double[1]));
  EXPECT_TRUE(is_dna(r->value.Double[2]));
  EXPECT_EQ(count_of(w, "NAs generated"), 1);
  // A NaN carries forward only until an NA turns up; from there on the result is NA.
  warnings_of([&] { r = math(133, num({2, NAN, dNA, 4}, ev)); });
  EXPECT_EQ(r->value.Double[0], 2);
  // An NA is itself a NaN, so isnan alone cannot separate the two.
  EXPECT_TRUE(std::isnan(r->value.Double[1]) && !is_dna(r->value.Double[1]));
  EXPECT_TRUE(is_dna(r->value.Double[2]));
  EXPECT_TRUE(is_dna(r->value.Double[3]));
  // An integer NA is a large positive number, so it needs its own test and may not simply win the
  // comparison.
  warnings_of([&] { r = math(134, ints({S_INT_NA, 1, 2}, ev)); });
  for (int i = 0; i < 3; i++) EXPECT_EQ(r->value.Long[i], S_INT_NA);
  // The running maximum is 1, 3, 3, 5.
  r = math(134, num({1, 3, 2, 5}, ev));
  EXPECT_EQ(r->value.Double[2], 3);
  EXPECT_EQ(r->value.Double[3], 5);
  // Logical data are summed as integers: 1 + 0 + 1 = 2.
  r = math(128, lgl({1, 0, 1}, ev));
  EXPECT_EQ(r->mode, S_MODE_INTEGER);
  EXPECT_EQ(r->value.Long[2], 2);
}

TEST_F(MathTest, IntegerCumulativeOverflowIsNa) {
  s_object *r = nullptr;
  // INT64_MAX + 1 does not fit, so the second element is NA, and it stays NA even though later
  // elements are small.
  std::string w = warnings_of([&] { r = math(128, ints({INT64_MAX, 1, 5}, ev)); });
  EXPECT_EQ(r->value.Long[0], INT64_MAX);
  EXPECT_EQ(r->value.Long[1], S_INT_NA);
  EXPECT_EQ(r->value.Long[2], S_INT_NA);
  EXPECT_EQ(count_of(w, "NAs generated by integer overflow"), 1);
  // 2^40 * 2^30 = 2^70 is past the 63 bits of an integer.
  w = warnings_of([&] { r = math(133, ints({1L << 40, 1L << 30, 2}, ev)); });
  EXPECT_EQ(r->value.Long[1], S_INT_NA);
  EXPECT_EQ(count_of(w, "NAs generated by integer overflow"), 1);
}

TEST_F(MathTest, ComplexData) {
  // The modulus of 3 + 4i is 5. The result is real, so its mode changes to numeric, and an NA in
  // one part is enough to make it NA.
  s_object *r = math(101, cplx({{3, 4}, {dNA, 0}}, ev));
  EXPECT_EQ(r->mode, S_MODE_NUMERIC);
  EXPECT_EQ(r->value.Double[0], 5);
  EXPECT_TRUE(is_dna(r->value.Double[1]));
  // The logarithm of -1 is i pi, where the real data of the same code would give NA.
  r = math(106, cplx({{-1, 0}}, ev));
  EXPECT_EQ(r->value.Complex[0].re, 0);
  EXPECT_DOUBLE_EQ(r->value.Complex[0].im, M_PI);
  // Only the real part is compared, because M_PI is itself rounded and the imaginary part need not
  // be exactly 0.
  r = math(108, cplx({{0, M_PI}}, ev));
  EXPECT_DOUBLE_EQ(r->value.Complex[0].re, -1);
  EXPECT_EQ(error_of([&] { math(134, cplx({{1, 1}}, ev)); }), "cummax not defined for complex numbers");
  EXPECT_EQ(error_of([&] { math(135, cplx({{1, 1}}, ev)); }),
            "log1p() and expm1() not implemented for complex arguments");
  r = math(133, cplx({{0, 1}, {0, 1}}, ev));  // i, i^2
  EXPECT_EQ(r->value.Complex[1].re, -1);
}

TEST_F(MathTest, ArgumentsAndErrors) {
  // Two arguments of different length are refused and not recycled.
  EXPECT_EQ(error_of([&] { math(111, num({1, 2, 3}, ev), num({1, 2}, ev)); }),
            "atan only defined for two args of equal length");
  s_object *r = math(111, num({1, dNA}, ev), num({1, 1}, ev));
  EXPECT_DOUBLE_EQ(r->value.Double[0], M_PI / 4);
  EXPECT_TRUE(is_dna(r->value.Double[1]));
  // A second argument is an error for functions that take one, and is not ignored.
  EXPECT_EQ(error_of([&] { math(106, num({1}, ev), num({1}, ev)); }), "Only 1 argument allowed");
  EXPECT_EQ(error_of([&] { math(114, num({1}, ev)); }), "Invalid internal code for math function: 114");
  EXPECT_EQ(error_of([&] { math(106, chr({"a"}, ev)); }),
            "Numerical function not defined on character data");
  // Zero-length atomic data come back for any code; a zero-length list does not.
  r = math(114, num({}, ev));
  EXPECT_EQ(r->length, 0);
  EXPECT_EQ(error_of([&] { math(106, alcvec(S_MODE_LIST, 0, ev)); }),
            "Math functions not defined for (zero-length) data of mode \"list\"");
}

// The common logarithm is exact at powers of ten (log(x) / log(10) is not:
// log(1000) / log(10) is 2.9999999999999996); 0 gives -Inf, negatives NA.
// Complex: log10(z) = log10|z| + i arg(z) / ln 10, so log10(-100) = 2 + i pi / ln 10.
TEST_F(MathTest, CommonLogarithm) {
  // Exact equality is asked for; 10^22 is the largest power of ten that a double holds exactly.
  s_object *r = math(107, num({1000, 1e-300, 0, -1, 1e22}, ev));
  EXPECT_EQ(r->value.Double[0], 3);
  EXPECT_EQ(r->value.Double[1], -300);
  EXPECT_EQ(r->value.Double[2], -HUGE_VAL);
  EXPECT_TRUE(is_dna(r->value.Double[3]));
  EXPECT_EQ(r->value.Double[4], 22);
  r = math(107, cplx({{-100, 0}, {0, 0}}, ev));
  EXPECT_DOUBLE_EQ(r->value.Complex[0].re, 2);
  EXPECT_NEAR(r->value.Complex[0].im, 1.3643763538418414, 1e-15);
  // A complex zero gives NA, unlike the real zero above, which gives -Inf.
  EXPECT_TRUE(is_dna(r->value.Complex[1].re));
}

TEST_F(MathTest, StructuresKeepAttributesAndHeldDataIsCopied) {
  s_object *m = structure(num({1, 4, 9, 16}, ev), {{".Dim", ints({2, 2}, ev)}}, ev);
  // Tying the structure to a live frame marks it as held, so do_math may not reuse its storage for
  // the result. The mark is removed once the call is over.
  m->frame = ev->_Frames->value.tree[0];
  s_object *r = nullptr;
  ev->_sys_index = 101;
  r = math(106, m);
  m->frame = nullptr;
  ASSERT_EQ(r->mode, S_MODE_STRUCTURE);
  // The attribute has to survive, with the logarithms placed in the .Data component.
  EXPECT_NE(comp(r, ".Dim"), nullptr);
  EXPECT_DOUBLE_EQ(comp(r, ".Data")->value.Double[1], std::log(4.0));
  EXPECT_EQ(comp(m, ".Data")->value.Double[1], 4);  // the held object is unchanged
}

}  // namespace
