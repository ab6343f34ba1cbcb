// Power, complex power, complex inverse trigonometric functions, real
// inverse hyperbolic functions, significant digits and the complex array
// routines, against closed forms and NumPy (math_tables.inc).
#include "core/builtins/power.h"

#include <cmath>

#include "builtin_util.h"
#include "core/builtins/numeric_util.h"

namespace {
#include "math_tables.inc"

using namespace bt;

struct PowerTest : testing::Test {
  s_evaluator *ev = engine();
};

TEST_F(PowerTest, RealPower) {
  EXPECT_EQ(Power(0, 0), 1);
  EXPECT_EQ(Power(NAN, 0), 1);
  EXPECT_EQ(Power(0, -1), INFINITY);
  EXPECT_EQ(Power(-0.0, -1), -INFINITY);
  EXPECT_EQ(Power(-2, 3), -8);
  EXPECT_EQ(power_na, 0);
  EXPECT_EQ(Power(-2, 10), 1024);
  EXPECT_EQ(Power(2, 0.5), std::sqrt(2.0));
  EXPECT_EQ(Power(2, -3), 0.125);
  Power(-8, 1.0 / 3);
  EXPECT_EQ(power_na, 2);
  Power(-3, INFINITY);
  EXPECT_EQ(power_na, 2);
  Power(3, INFINITY);
  EXPECT_EQ(power_na, 0);
}

TEST_F(PowerTest, ComplexPower) {
  s_complex_struct r, x{0, 0}, y{-2, 0};
  Cpower(&r, &x, &y, ev);
  EXPECT_EQ(r.re, 0);
  EXPECT_EQ(r.im, 0);
  y = {0, 0};
  Cpower(&r, &x, &y, ev);
  EXPECT_EQ(r.re, 1);
  na_flag = 0;
  y = {-9, 0};
  Cpower(&r, &x, &y, ev);
  EXPECT_TRUE(is_dna(r.re));
  EXPECT_EQ(na_flag, 1);
  x = {1, 1};
  y = {2, 0};
  Cpower(&r, &x, &y, ev);  // (1+i)^2 = 2i
  EXPECT_EQ(r.re, 0);
  EXPECT_EQ(r.im, 2);
  y = {-1, 0};
  Cpower(&r, &x, &y, ev);  // 1/(1+i) = 0.5 - 0.5i
  EXPECT_DOUBLE_EQ(r.re, 0.5);
  EXPECT_DOUBLE_EQ(r.im, -0.5);
}

TEST_F(PowerTest, ComplexInverseTrigAgreesWithNumpy) {
  // Closed forms through hypot, log and atan2: a few roundings.
  for (const ComplexFn &c : kCtrig) {
    s_complex_struct s{c.re, c.im}, k{c.re, c.im}, t{c.re, c.im};
    Casin(&s);
    Cacos(&k);
    EXPECT_NEAR(s.re, c.asin_re, 1e-14) << c.re << "," << c.im;
    EXPECT_NEAR(s.im, c.asin_im, 1e-14);
    EXPECT_NEAR(k.re, c.acos_re, 1e-14);
    EXPECT_NEAR(k.im, c.acos_im, 1e-14);
    Catan(&t);
    EXPECT_NEAR(t.re, c.atan_re, 1e-14);
    EXPECT_NEAR(t.im, c.atan_im, 1e-14);
  }
  s_complex_struct two{2, 0};
  Casin(&two);
  EXPECT_DOUBLE_EQ(two.re, M_PI / 2);
  EXPECT_NEAR(two.im, -1.3169578969248166, 1e-15);
  s_complex_struct i{0, 1};
  Catan(&i);
  EXPECT_EQ(i.re, INFINITY);
  EXPECT_EQ(i.im, INFINITY);
  s_complex_struct i2{0, 2};
  Catan(&i2);
  EXPECT_NEAR(i2.im, -0.5493061443340549, 1e-15);
}

TEST_F(PowerTest, RealInverseHyperbolicAndLog1p) {
  // Series below 0.25 and the logarithmic forms above agree with NumPy to
  // a few ulps.  acosh close to 1 is computed from 1 - 1/x, which cancels:
  // its error is a few ulps of 1 in absolute terms, hence the absolute bound.
  for (const RealFn &c : kReal) {
    EXPECT_NEAR(Sasinh(c.x), c.asinh, 4e-16 * std::max(1e-300, std::fabs(c.asinh)) + 1e-300) << c.x;
    EXPECT_NEAR(Sacosh(1 + 3 * std::fabs(c.x)), c.acosh, 1e-14) << c.x;
    EXPECT_NEAR(Satanh(c.x), c.atanh, 1e-15 * std::fabs(c.atanh)) << c.x;
    EXPECT_NEAR(S_log1p(c.x), c.log1p, 4.5e-16 * std::fabs(c.log1p)) << c.x;
    EXPECT_NEAR(S_expm1(c.x), c.expm1, 4.5e-16 * std::fabs(c.expm1)) << c.x;
  }
  EXPECT_EQ(Satanh(1), 0);
  EXPECT_EQ(Sacosh(0.5), 0);
  EXPECT_EQ(S_log1p(1e-20), 1e-20);
  EXPECT_EQ(S_log1p(-1), -INFINITY);
  EXPECT_TRUE(std::isnan(S_log1p(-2)));
  EXPECT_NEAR(S_expm1(1e-10), 1.00000000005e-10, 1e-26);
  EXPECT_EQ(S_expm1(800), INFINITY);
  EXPECT_EQ(S_expm1(-50), -1);
}

TEST_F(PowerTest, SignificantDigits) {
  EXPECT_EQ(signif(0, 123.456), 100);
  EXPECT_EQ(signif(2, 123.456), 120);
  EXPECT_DOUBLE_EQ(signif(4, -0.0123456), -0.01235);
  EXPECT_EQ(signif(6, 0), 0);
  // The result is the double nearest the rounded decimal, also where the
  // rounding carries into a new digit, near the largest double and among
  // subnormal numbers.
  EXPECT_EQ(signif(3, -0.000123456), -0.000123);
  EXPECT_EQ(signif(1, 9.99e307), 1e308);
  EXPECT_EQ(signif(2, 9.96), 10);
  EXPECT_EQ(signif(1, 1e-310), 1e-310);
  EXPECT_EQ(signif(2, 1.5e-310), 1.5e-310);
}

TEST_F(PowerTest, ComplexArrayRoutines) {
  s_complex_struct z[4] = {{-1, -0.0}, {0, 0}, {NAN, 1}, {dNA, 0}};
  double out[4];
  s_int n = 4;
  cx_arg(z, &n, out);
  EXPECT_EQ(n, -1);
  EXPECT_DOUBLE_EQ(out[0], M_PI);
  EXPECT_EQ(out[1], 0);
  EXPECT_TRUE(is_dna(out[2]));
  n = 4;
  cx_mod(z, &n, out);
  EXPECT_EQ(out[0], 1);
  EXPECT_TRUE(std::isnan(out[2]) && !is_dna(out[2]));
  EXPECT_TRUE(is_dna(out[3]));
  n = 4;
  cx_conj(z, &n, nullptr);
  EXPECT_EQ(z[0].im, 0.0);
  EXPECT_EQ(z[2].im, 1);  // left alone
  // 2x2 product with an NA in row 1 of x: row 1 of z stays as supplied.
  s_complex_struct x[4] = {{dNA, 0}, {1, 0}, {0, 0}, {0, 1}};  // by columns
  s_complex_struct y[4] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
  s_complex_struct r[4] = {{9, 9}, {9, 9}, {9, 9}, {9, 9}};
  s_int two = 2;
  cx_mat_mul(x, y, r, &two, &two, &two);
  EXPECT_EQ(r[0].re, 9);
  EXPECT_EQ(r[2].re, 9);
  EXPECT_EQ(r[1].re, 1);  // row 2: 1*1 + i*2
  EXPECT_EQ(r[1].im, 2);
  s_complex_struct m[4] = {{1, 1}, {3, 3}, {NAN, 0}, {1, 0}};
  cx_mean_sweep(m, &two, &two);
  EXPECT_EQ(m[0].re, -1);
  EXPECT_EQ(m[1].im, 1);
  EXPECT_TRUE(is_dna(m[2].re));
}

}  // namespace
