// Log-gamma of real and complex arguments against SciPy (math_tables.inc,
// made by make_math_tables.py) and closed forms.
#include "core/builtins/gamma.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {
#include "math_tables.inc"

// Relative error, or absolute error where the value is near 0 (log-gamma
// crosses 0 at 1 and 2, where only an absolute bound is meaningful).
double rel_err(double got, double want) {
  double scale = std::fabs(want) > 1 ? std::fabs(want) : 1.0;
  return std::fabs(got - want) / scale;
}

TEST(Lgamma, AgreesWithScipy) {
  // The rational approximation of gamma on [2, 3] and the six-term
  // Stirling series are good to a few units in the 14th digit; the
  // recurrence for arguments below 2 and reflection for negative ones add a
  // few roundings.  2e-14 relative (absolute below 1) covers them.
  for (const RealRef &c : kLgamma) {
    double v = S_lgamma(c.x);
    EXPECT_LE(rel_err(v, c.lgamma), 2e-14) << "x = " << c.x << " got " << v;
    EXPECT_EQ(SignGam, c.gamma_sign) << "x = " << c.x;
  }
}

TEST(Lgamma, ClosedFormsAndPoles) {
  EXPECT_NEAR(S_lgamma(1), 0, 1e-15);
  EXPECT_NEAR(S_lgamma(2), 0, 1e-15);
  EXPECT_NEAR(S_lgamma(0.5), 0.5 * std::log(M_PI), 1e-15);
  EXPECT_EQ(S_lgamma(0), DBL_MAX);
  // Every non-positive integer is a pole.
  for (double x : {-1.0, -2.0, -3.0, -10.0, -171.0}) {
    EXPECT_EQ(S_lgamma(x), DBL_MAX) << x;
  }
  S_lgamma(-0.5);
  EXPECT_EQ(SignGam, -1);
  S_lgamma(-1.5);
  EXPECT_EQ(SignGam, 1);
  s_int sign = 0;
  S_lgamma_sign(-2.5, &sign);
  EXPECT_EQ(sign, -1);
  double x = 4.0;
  EXPECT_NEAR(tovanlgamma_(&x), std::log(6.0), 1e-14);
}

// Near 0 log gamma(x) = -log x - 0.5772 x + ..., so -log x is exact to
// double precision below 1e-17; at +Inf the value is +Inf.
TEST(Lgamma, ExtremeArguments) {
  for (double x : {1e-305, 1e-307, 1e-308, 1e-320, 5e-324}) {
    EXPECT_NEAR(S_lgamma(x), -std::log(x), 1e-13 * -std::log(x)) << x;
    EXPECT_EQ(SignGam, 1);
  }
  EXPECT_EQ(S_lgamma(INFINITY), INFINITY);
}

// Large complex arguments: the real part against SciPy's loggamma (black
// box): loggamma(1e150+1e150j).real = 3.439489393759894e+152 and
// loggamma(1e200+1e200j).real = 4.590781940256916e+202 (whose
// imaginary parts, some 1e152 and 1e202, are only known modulo 2 pi far
// more coarsely than 2 pi); the imaginary part stays in (-pi, pi].
TEST(Clgamma, LargeArguments) {
  const double want[2][2] = {{1e150, 3.439489393759894e+152}, {1e200, 4.590781940256916e+202}};
  for (const auto &w : want) {
    s_complex_struct z{w[0], w[0]};
    Clgamma(&z);
    EXPECT_NEAR(z.re, w[1], 1e-13 * w[1]) << w[0];
    EXPECT_GT(z.im, -M_PI);
    EXPECT_LE(z.im, M_PI);
  }
}

TEST(Lgamma, SeriesAndApproximationMeetAt8) {
  // Just below 8 by recurrence, just above by the asymptotic series: the
  // difference follows d/dx log gamma = digamma(8) = 2.0156414779556...
  double below = S_lgamma(8.0), above = S_lgamma(8.0 + 1e-9);
  EXPECT_NEAR((above - below) / 1e-9, 2.0156414779556, 1e-5);
  EXPECT_NEAR(below, std::log(5040.0), 1e-13);
}

TEST(Clgamma, AgreesWithScipy) {
  // The sixteen-term series and the eight-term Stirling series are
  // accurate to about 1e-13 in the real part; imaginary parts are reduced
  // to (-pi, pi] here and compared modulo 2 pi.
  for (const ComplexRef &c : kClgamma) {
    s_complex_struct z{c.re, c.im};
    Clgamma(&z);
    EXPECT_NEAR(z.re, c.lre, 1e-12 * std::max(1.0, std::fabs(c.lre))) << c.re << "," << c.im;
    double d = std::remainder(z.im - c.lim, 2 * M_PI);
    EXPECT_NEAR(d, 0, 1e-12 * std::max(1.0, std::fabs(c.lim))) << c.re << "," << c.im;
    EXPECT_GT(z.im, -M_PI);
    EXPECT_LE(z.im, M_PI);
  }
  s_complex_struct one{1, 0};
  Clgamma(&one);
  EXPECT_NEAR(one.re, 0, 1e-14);
  EXPECT_NEAR(one.im, 0, 1e-14);
}

TEST(Cgamma, AgreesWithScipy) {
  for (const ComplexRef &c : kCgamma) {
    s_complex_struct z{c.re, c.im};
    Cgamma(&z);
    double mag = std::hypot(c.lre, c.lim);
    EXPECT_NEAR(z.re, c.lre, 1e-12 * mag) << c.re << "," << c.im;
    EXPECT_NEAR(z.im, c.lim, 1e-12 * mag) << c.re << "," << c.im;
  }
}

}  // namespace
