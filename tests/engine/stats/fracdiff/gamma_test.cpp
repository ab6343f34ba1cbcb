// Gamma-function family of the fractional-differencing code, against values
// computed with mpmath at 30 digits.
#include <gtest/gtest.h>

#include <cmath>

#include "core/evaluator/startup.h"
#include "stats/fracdiff/fracdiff.h"

namespace {

// Checks gamma, its reciprocal and its log against tabulated references, then the helpers beneath
// them: Chebyshev evaluation, series length, Stirling correction and argument limits. The routines
// take their arguments by address and report trouble through two shared integers, fatal and warn,
// in sfracdiffgammcommon_. The fixture runs S_init once for the suite and zeroes both codes before
// a test. A code stays set until something clears it, so tests that provoke several refusals reset
// it between calls.
struct FracGamma : ::testing::Test {
  static void SetUpTestSuite() { S_init(0, nullptr); }
  void SetUp() override { sfracdiffgammcommon_.fatal = sfracdiffgammcommon_.warn = 0; }
};

double G(double x) { return sfracdiffdgamma_(&x); }
double Gr(double x) { return sfracdiffdgamr_(&x); }
double LG(double x) { return sfracdiffdlngam_(&x); }

TEST_F(FracGamma, ValuesAgreeWithHighPrecision) {
  struct { double x, g, lg; } cases[] = {
      {0.5, 1.7724538509055160273, 0.57236494292470008707},
      {5, 24.0, 3.1780538303479456196},
      {-2.5, -0.94530872048294188123, -0.056243716497674050673},
      {0.7, 1.2980553326475577857, 0.26086724653166651439},
      {1.3, 0.89747069630627718849, -0.10817480950786047095},
      {7.25, 1155.3810139199896872, 7.0521854507385394449},
      {12.5, 136843365.46556585726, 18.734347511936445702},
      {-11.5, 2.2957581048241011446e-8, -17.589617626087045527},
      {25.1, 8.5450339262932273643e+23, 55.104807425732053582},
      {100.3, 3.7114818671827252602e+156, 360.51470572905813124},
      {-3.7, 0.25164399590242264351, -1.3797399049658246462},
  };
  for (auto &c : cases) {
    // Above 10 the result is an exponential: its relative error is that of
    // the exponent, about ln Γ times the rounding unit.
    const double rel = 4e-15 + 4e-16 * std::fabs(c.lg);
    EXPECT_NEAR(G(c.x), c.g, rel * std::fabs(c.g)) << c.x;
    // The reciprocal has the same relative error as the value, so the bound is rel times 1/|g|.
    EXPECT_NEAR(Gr(c.x), 1 / c.g, rel / std::fabs(c.g)) << c.x;
    // The floor of 1 makes the bound absolute where ln|Γ| is small: at -2.5 the log is -0.056 and
    // the tolerance stays 4e-15.
    EXPECT_NEAR(LG(c.x), c.lg, 4e-15 * std::max(1.0, std::fabs(c.lg))) << c.x;
    double lg = 0, sg = 0, x = c.x;
    sfracdiffdlgams_(&x, &lg, &sg);
    // The log routine works on |Γ| and returns the sign separately: Γ(-2.5) = -0.945 gives -1,
    // Γ(-11.5) > 0 gives 1.
    EXPECT_EQ(sg, c.g < 0 ? -1.0 : 1.0) << c.x;
  }
  EXPECT_EQ(G(1.0), 1.0);
  EXPECT_EQ(Gr(0.7), 1 / G(0.7));
  // Nothing clears the codes inside the loop, so a zero here covers all the calls above.
  EXPECT_EQ(sfracdiffgammcommon_.fatal, 0);
  EXPECT_EQ(sfracdiffgammcommon_.warn, 0);
}

TEST_F(FracGamma, ReciprocalAtPolesIsZeroWithoutCodes) {
  EXPECT_EQ(Gr(-3.0), 0.0);
  EXPECT_EQ(Gr(0.0), 0.0);
  EXPECT_EQ(Gr(-20.0), 0.0);
  EXPECT_EQ(sfracdiffgammcommon_.fatal, 0);
  EXPECT_EQ(sfracdiffgammcommon_.warn, 0);
}

TEST_F(FracGamma, RefusalsSetTheirCodes) {
  // The two code columns are independent: -180.5 underflows with a warning only, while the pole at
  // -12 sets both.
  struct { double x; long fatal, warn; } cases[] = {
      {0.0, 11, 0}, {-2.0, 12, 0}, {171.7, 14, 0}, {-180.5, 0, 12}, {-12.0, 12, 11}};
  for (auto &c : cases) {
    sfracdiffgammcommon_.fatal = sfracdiffgammcommon_.warn = 0;
    const double g = G(c.x);
    EXPECT_EQ(sfracdiffgammcommon_.fatal, c.fatal) << c.x;
    EXPECT_EQ(sfracdiffgammcommon_.warn, c.warn) << c.x;
    if (c.warn == 12) {
      EXPECT_EQ(g, 0.0);
    }
  }
  // The last row left fatal at 12; clearing it ties the 62 below to the log routine.
  sfracdiffgammcommon_.fatal = 0;
  double x = -15.0, lg = 0, sg = 0;
  sfracdiffdlgams_(&x, &lg, &sg);
  EXPECT_EQ(sfracdiffgammcommon_.fatal, 62);
}

TEST_F(FracGamma, ChebyshevToolsRefuseBadArguments) {
  double cs[3] = {2, 1, 0.5}, x = 0.5;
  f_int n = 3;
  // 0.5·2 + 1·T1(0.5) + 0.5·T2(0.5) = 1 + 0.5 - 0.25
  EXPECT_DOUBLE_EQ(sfracdiffdcsevl_(&x, cs, &n), 1.25);
  // One row for too few terms, one for too many, one for x outside the bound. The array holds
  // three coefficients, so the row with 1001 relies on the refusal coming before any coefficient
  // is read.
  struct { double x; f_int n; long code; } cases[] = {{0.5, 0, 41}, {0.5, 1001, 42}, {1.2, 3, 43}};
  for (auto &c : cases) {
    sfracdiffgammcommon_.fatal = 0;
    double xx = c.x;
    f_int nn = c.n;
    EXPECT_EQ(sfracdiffdcsevl_(&xx, cs, &nn), 1.7976931348623157e308);
    EXPECT_EQ(sfracdiffgammcommon_.fatal, c.code);
  }
  x = 1.05;  // inside the 1.1 bound
  sfracdiffgammcommon_.fatal = 0;
  sfracdiffdcsevl_(&x, cs, &n);
  EXPECT_EQ(sfracdiffgammcommon_.fatal, 0);
  double os[4] = {1, 1e-3, 1e-6, 1e-9};
  f_int nos = 4;
  float eta = 1e-5f;
  EXPECT_EQ(sfracdiffinitds_(os, &nos, &eta), 2.0f);  // |os(3)|+|os(4)| ≤ 1e-5 < + |os(2)|
  sfracdiffgammcommon_.warn = 0;
  eta = 1e-10f;
  // The last coefficient alone, 1e-9, already exceeds 1e-10, so no term can be dropped: the full
  // length 4 comes back together with warning 32.
  EXPECT_EQ(sfracdiffinitds_(os, &nos, &eta), 4.0f);
  EXPECT_EQ(sfracdiffgammcommon_.warn, 32);
  // The correction is refused below 10, hence 9 here and 15 in the next test.
  double x9 = 9.0;
  sfracdiffgammcommon_.fatal = 0;
  sfracdiffd9lgmc_(&x9);
  EXPECT_EQ(sfracdiffgammcommon_.fatal, 51);
}

TEST_F(FracGamma, StirlingCorrectionAndLimits) {
  // ln Γ(15) − ((14.5) ln 15 − 15 + ln √(2π)), mpmath
  double x = 15;
  EXPECT_NEAR(sfracdiffd9lgmc_(&x), 0.0055547335519628014, 1e-17);
  double xmin = 0, xmax = 0;
  sfracdiffd9gaml_(&xmin, &xmax);
  // These limits fit the refusals tested above: 171.7 lies just over xmax and -180.5 well under
  // xmin.
  EXPECT_NEAR(xmax, 171.62, 0.02);
  EXPECT_NEAR(xmin, -170.56, 0.02);
}

}  // namespace
