// Moments of exp(P) over an interval: the fixed and adaptive rules against
// NumPy's Gauss-Legendre rule and SciPy's quad, the closed forms, Dawson's
// integral against scipy.special.dawsn and the incomplete gamma ratio
// against scipy.special.gammainc.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "glmx/hare/hare_quad.h"

namespace {

struct MomentCase {
  std::vector<double> coef;
  double lo, hi;
  double want[5];  // quad of t^k exp(P(t)), k = 0 .. 4
};

// scipy.integrate.quad(lambda t: t**k * exp(polyval(coef, t)), lo, hi, epsrel=1e-13)
const MomentCase kCases[] = {
    {{0.7}, 0.5, 2.0,
     {3.0206290612057147, 3.775786326507144, 5.28610085711, 8.02354594382768, 12.875431373389361}},
    {{-1.3, 0.4}, 0.2, 3.0,
     {0.8615972426422372, 0.7700460401128671, 1.0110204472147362, 1.7130262920249741,
      3.3907365761309776}},
    {{0.5, -0.2}, 1.0, 4.0,
     {9.399577313673886, 26.898307472803786, 83.29577135484712, 271.88052970062245,
      919.6755465592967}},
    {{-0.8, 0.3, 0.1}, -1.0, 2.5,
     {2.098789182664521, 0.6135948621787151, 1.172235724334098, 1.1551326748742259,
      2.0306553291982925}},
    {{0.6, -0.5, -1.0}, -0.5, 1.5,
     {0.8283339816642005, 0.44639616731142756, 0.5622916575766546, 0.6328089072684617,
      0.8003842423219192}},
    {{0.3, -1.0, 0.2}, 0.0, 2.0,
     {1.3852816881895647, 1.1878176102057019, 1.5002653236736503, 2.199794412730587,
      3.482485884103079}},
    {{-2.0, 1.0, 0.5}, 1.0, 1.00001,
     {6.065215618072556e-06, 6.065245943999015e-06, 6.065276270127646e-06,
      6.065306596458452e-06, 6.065336922991433e-06}},
    {{0.05, -0.3, 0.2, -0.4, 0.1}, 0.0, 3.0,
     {1.469532013445782, 1.3068742687657573, 1.789465219931975, 3.0274761591799244,
      5.837066058260986}},
    {{2e-9, 0.3}, 0.5, 1.5,
     {1.3498588102757205, 1.3498588105006972, 1.462347044915317, 1.6873235135533267,
      2.0416614515769194}},
};

TEST(HareQuad, FixedRuleIsNumpyLeggauss7) {
  // With a constant exponent written as a quadratic the rule is applied
  // numerically; seven nodes integrate t^k exactly up to k = 13, which
  // pins every node and weight.
  double coef[3] = {0, 0, 0.25}, out[14], lo = -0.3, hi = 1.7, tol = 0.123;
  long degree = 2, nmom = 13;
  int adapt = 0;
  gaussQuad(&lo, &hi, &degree, &nmom, coef, out, &adapt, &tol);
  for (long k = 0; k <= 13; k++) {
    double want = std::exp(0.25) * (std::pow(hi, k + 1) - std::pow(lo, k + 1)) / (k + 1);
    EXPECT_NEAR(out[k], want, 1e-13 * std::fabs(want) + 1e-15) << k;
  }
  EXPECT_EQ(tol, 0.123);  // not adapting: the tolerance is left alone
  // numpy.polynomial.legendre.leggauss(7) applied to a quadratic exponent.
  double q[3] = {-0.8, 0.3, 0.1}, lo2 = -1.0, hi2 = 2.5;
  nmom = 2;
  gaussQuad(&lo2, &hi2, &degree, &nmom, q, out, &adapt, &tol);
  const double want[3] = {2.098779813260406, 0.6136099935868454, 1.172319427951283};
  for (int k = 0; k < 3; k++) EXPECT_NEAR(out[k], want[k], 1e-14) << k;
}

TEST(HareQuad, AdaptiveMomentsMatchQuad) {
  for (const MomentCase &c : kCases) {
    std::vector<double> coef = c.coef;
    long degree = static_cast<long>(coef.size()) - 1, nmom = 4;
    double lo = c.lo, hi = c.hi, out[5], tol = 1e-10;
    int adapt = 1;
    gaussQuad(&lo, &hi, &degree, &nmom, coef.data(), out, &adapt, &tol);
    for (int k = 0; k < 5; k++)
      EXPECT_NEAR(out[k], c.want[k], 1e-9 * std::fabs(c.want[k])) << degree << " " << k;
    EXPECT_EQ(coef, c.coef);  // the coefficients come back unchanged
  }
}

TEST(HareQuad, ToleranceRulesAndEdges) {
  // A request of 0, negative or above 0.5 means 1e-10; on return *tol is
  // the achieved error estimate.
  for (double req : {0.0, -1.0, 0.7, 1e-10}) {
    double coef[3] = {-0.8, 0.3, 0.1}, lo = -1, hi = 2.5, out[3], tol = req;
    long degree = 2, nmom = 2;
    int adapt = 1;
    gaussQuad(&lo, &hi, &degree, &nmom, coef, out, &adapt, &tol);
    EXPECT_LE(tol, 1e-10) << req;
    EXPECT_NE(tol, req);
    EXPECT_NEAR(out[0], kCases[3].want[0], 1e-9);
  }
  // A slope of exactly 0 is the constant form of the intercept.
  double lin[2] = {0, 0.7}, out[4], lo = 0.5, hi = 2.0, tol = 1e-10;
  long degree = 1, nmom = 3;
  int adapt = 1;
  gaussQuad(&lo, &hi, &degree, &nmom, lin, out, &adapt, &tol);
  for (int k = 0; k < 4; k++) EXPECT_NEAR(out[k], kCases[0].want[k], 1e-13 * kCases[0].want[k]);
  EXPECT_EQ(lin[0], 0);
  EXPECT_EQ(lin[1], 0.7);
  // lo = hi: zero moments in every form.
  for (long d : {0L, 1L, 2L}) {
    double c[3] = {0.4, -0.2, 0.1}, m[3], a = 1.5, b = 1.5;
    long nm = 2;
    gaussQuad(&a, &b, &d, &nm, c, m, &adapt, &tol);
    for (double v : m) EXPECT_EQ(v, 0) << d;
  }
  double c11[12] = {0}, m[1], a = 0, b = 1;
  long d11 = 11, nm = 0;
  try {
    gaussQuad(&a, &b, &d11, &nm, c11, m, &adapt, &tol);
    ADD_FAILURE() << "degree 11 accepted";
  } catch (glmxError &e) {
    EXPECT_STREQ(e.message, "*** FATAL ERROR: gaussQuad: Polynomial degree is too high.");
  }
}

TEST(HareQuad, DawsonMatchesScipy) {
  // scipy.special.dawsn; nine terms of step 0.4 hold about seven digits.
  const double table[][2] = {{0.0, 0.0},
                             {0.1, 0.0993359923978529},
                             {0.19, 0.18549268702269875},
                             {0.2, 0.19475103336802793},
                             {0.5, 0.4244363835020223},
                             {1.0, 0.5380795069127684},
                             {2.3, 0.24905295683776676},
                             {5.0, 0.10213407442427686},
                             {12.0, 0.04181287645398826},
                             {-0.7, -0.5105040575592318},
                             {-3.1, -0.1716003557161447}};
  for (const auto &r : table) {
    EXPECT_NEAR(dawson(r[0]), r[1], 1e-6 * std::fabs(r[1])) << r[0];
    EXPECT_EQ(dawson(-r[0]), -dawson(r[0]));
  }
}

TEST(HareQuad, Dawson2WeightsEachTerm) {
  // Below 0.2 Dawson's own series (scipy.special.dawsn); above it each term
  // weighted by (x - 0.4 d1)^2, worked in Python from that rule.
  const double table[][3] = {{0.1, 0.0993359923978529, 1e-9},
                             {-0.15, -0.14777012046966786, 1e-9},
                             {0.7, -0.10226444000778674, 1e-13},
                             {2.3, 0.22268595636757108, 1e-13},
                             {-1.9, -5.580000915680874, 1e-13}};
  for (const auto &r : table)
    EXPECT_NEAR(dawson2(r[0]), r[1], r[2] * std::fmax(1, std::fabs(r[1]))) << r[0];
}

TEST(HareQuad, LowerGammaRatioMatchesScipy) {
  // scipy.special.gammainc(a, x)
  const double table[][3] = {{0.5, 0.3, 0.5614219739190003}, {0.5, 4.0, 0.9953222650189527},
                             {1.5, 0.7, 0.2944652687959088}, {1.5, 2.0, 0.7385358700508888},
                             {2.5, 10.0, 0.9987502694369687}, {2.5, 1.2, 0.20852587940567532},
                             {0.3, 5.0, 0.9993486812492816}, {3.0, 30.0, 0.9999999999549898},
                             {1.5, 0.0, 0.0}};
  for (const auto &r : table) EXPECT_NEAR(lowerGammaRatio(r[1], r[0]), r[2], 1e-13) << r[0];
}

TEST(HareQuad, IntExactHazardMatchesQuad) {
  const double sentinel = -12345;
  for (const MomentCase &c : kCases) {
    if (c.coef.size() > 3) continue;
    std::vector<double> coef = c.coef;
    long degree = static_cast<long>(coef.size()) - 1;
    // Degree 2 leans on Dawson's integral when a > 0: seven digits.
    double rel = (degree == 2 && coef[0] > 0) ? 2e-6 : 1e-10;
    long maxMom = degree == 2 ? 4 : 2;
    for (long nmom = 0; nmom <= maxMom; nmom++) {
      double out[6];
      for (double &v : out) v = sentinel;
      intExactHazard(&degree, &nmom, coef.data(), out, c.lo, c.hi);
      for (long k = 0; k <= nmom; k++)
        EXPECT_NEAR(out[k], c.want[k], rel * std::fabs(c.want[k]) + 1e-13)
            << degree << " " << nmom << " " << k;
      for (long k = nmom + 1; k < 6; k++) EXPECT_EQ(out[k], sentinel) << degree << " " << k;
    }
  }
  // A zero leading coefficient falls back to the lower-degree forms.
  double q[3] = {0, 0.5, -0.2}, lin[2] = {0, 0.7}, out[5];
  long d2 = 2, d1 = 1, n4 = 4, n2 = 2;
  intExactHazard(&d2, &n4, q, out, 1.0, 4.0);
  for (int k = 0; k < 5; k++) EXPECT_NEAR(out[k], kCases[2].want[k], 1e-10 * kCases[2].want[k]);
  intExactHazard(&d1, &n2, lin, out, 0.5, 2.0);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(out[k], kCases[0].want[k], 1e-12 * kCases[0].want[k]);
}

}  // namespace
