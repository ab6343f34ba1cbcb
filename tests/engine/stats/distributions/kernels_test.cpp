// Edge cases of the integrals, inverses and scalar functions, checked
// against closed forms; and that every search returns on NaN and on p >= 1.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "stats/distributions/distributions.h"

using namespace vdist;
namespace {
const double kInf = std::numeric_limits<double>::infinity();

std::string error_of(void (*f)()) {
  try {
    f();
  } catch (const s_unwind &) {
    char *m = get_last_message(nullptr);
    std::string s(m);
    free(m);
    return s;
  }
  return "";
}
}  // namespace

TEST(Integrals, GammaEndPointsAndFlags) {
  EXPECT_EQ(igamma(0, 2), 0);
  EXPECT_EQ(igamma(-1, 2), 0);
  EXPECT_EQ(igamma_ex(1, 0, 0, 2), 0);
  EXPECT_EQ(igamma_ex(1, 1, 0, 2), -kInf);
  EXPECT_EQ(igamma_ex(0, 0, 0, 2), 1);
  EXPECT_EQ(igamma_ex(0, 1, 0, 2), 0);
  EXPECT_TRUE(is_na_real(igamma_ex(1, 0, NAN, 2)));
  // +Inf holds the whole mass (the fraction's exp(a log x - x) is NaN there).
  EXPECT_EQ(igamma(kInf, 3), 1);
  EXPECT_EQ(igamma_ex(0, 1, kInf, 3), -kInf);
  EXPECT_EQ(S_pchisq(kInf, 4), 1);
  // Closed forms: P(1, x) = 1 - e^-x; P(1/2, x) = erf(sqrt x).
  for (double x : {0.1, 1.0, 1.0000001, 7.5}) {
    EXPECT_NEAR(igamma(x, 1), 1 - std::exp(-x), 1e-15);
    EXPECT_NEAR(igamma(x, 0.5), std::erf(std::sqrt(x)), 1e-15);
  }
  EXPECT_TRUE(std::isnan(igamma(NAN, 2)));
  EXPECT_TRUE(std::isnan(igamma(2, NAN)));
}

TEST(Integrals, NormalApproximationSetting) {
  double v = 0;
  s_set_gamma_normal_approx_min_df(&v);
  EXPECT_EQ(v, 1e12);
  v = 100;
  s_set_gamma_normal_approx_min_df(&v);
  // Shape 150 now takes the normal approximation with its skewness term:
  // at x = a the correction is +(g/6) phi(0) with g = 2/sqrt(a).
  const double a = 150, g = 2 / std::sqrt(a);
  EXPECT_NEAR(igamma(a, a), 0.5 + (g / 6) / 2.5066282746310007, 1e-15);
  EXPECT_NEAR(dgamma(a, a), 1 / (2.5066282746310007 * std::sqrt(a)), 1e-15);
  v = 1e12;
  s_set_gamma_normal_approx_min_df(&v);
  EXPECT_EQ(v, 100);
  // Lower tail never below 0, upper never above 1, logs never above 0.
  EXPECT_GE(igamma_normal(1, 0, 0, 150), 0);
  EXPECT_LE(igamma_normal(0, 0, 0, 150), 1);
  EXPECT_LE(igamma_normal(1, 1, 1e6, 150), 0);
}

TEST(Integrals, BetaNormalAndLogSpace) {
  // I_x(1, b) = 1 - (1 - x)^b; the reflection branch gives log1p(-I_{1-x}(b, a)).
  EXPECT_NEAR(ibeta(0.3, 1, 4), 1 - std::pow(0.7, 4), 1e-15);
  EXPECT_NEAR(ibeta_log(0.9, 2, 3), std::log1p(-ibeta(0.1, 3, 2)), 1e-15);
  EXPECT_EQ(ibeta(0, 2, 3), 0);
  EXPECT_EQ(ibeta(1, 2, 3), 1);
  EXPECT_TRUE(std::isnan(ibeta(0.5, NAN, 3)));
  EXPECT_EQ(igauss(0), 0.5);
  EXPECT_EQ(S_logspace_add(-kInf, -kInf), -kInf);
  EXPECT_EQ(S_logspace_subtract(1.5, 1.5), -kInf);
  EXPECT_TRUE(std::isnan(S_logspace_subtract(kInf, kInf)));
  EXPECT_NEAR(S_logspace_add(std::log(2.0), std::log(3.0)), std::log(5.0), 1e-15);
  EXPECT_EQ(error_of([] { S_logspace_subtract(0, 1); }), "logx<logy in S_logspace_subtract");
  EXPECT_EQ(error_of([] { S_logspace_subtract(kInf, 1); }),
            "internal error in S_logspace_subtract: infx=1, infy=0");
  // Point mass at sd = 0 and the asymptotic series at z <= -25.
  EXPECT_EQ(S_pnorm_ex(1, 0, 3, 3, 0), 1);
  EXPECT_EQ(S_pnorm_ex(1, 1, 3, 3, 0), 0);
  EXPECT_EQ(S_pnorm_ex(0, 0, 3, 3, 0), 0);
  EXPECT_EQ(S_pnorm_ex(0, 1, 3, 3, 0), -kInf);
  // log Phi(-25) from SciPy's norm.logcdf.
  EXPECT_NEAR(S_pnorm_ex(1, 1, -25, 0, 1), -316.63940800802027, 1e-12);
  EXPECT_NEAR(S_pnorm_ex(1, 1, -24.9, 0, 1), std::log(S_pnorm(-24.9)), 1e-12);
  double z[2] = {30, 40};
  s_int n = 2;
  S_log_upper_pnorm_asymptotic(z, &n);
  EXPECT_NEAR(z[0], std::log(std::erfc(30 / std::sqrt(2.0)) / 2), 1e-10);
  double x = 1.96, m = 0, sd = 1, r;
  s_int lo = 1, lg = 0;
  S_pnorm_ex_ptr(&x, &m, &sd, &lo, &lg, &r);
  EXPECT_EQ(r, S_pnorm(1.96));
}

// Every normal quantile passes the search's acceptance test
// |igauss(x) - p| < eps, whichever way it was found: over the whole range,
// at the binade and table-cell edges of the probabilities, in the upper
// half (found through 1 - p) and deep in both tails (below 2^-64, below
// 1e-300 and subnormal, where the search itself decides).
TEST(Inverses, NormalQuantilePassesTheSearchTest) {
  const double eps = 2.220446049250313e-16;
  long bad = 0;
  auto check = [&](double p) {
    const double x = invigauss(p);
    if (!(std::fabs(igauss(x) - p) < eps)) {
      if (bad++ < 5) ADD_FAILURE() << "p = " << p << " x = " << x;
    }
  };
  for (int i = 1; i < 20000; i++) check(i / 20000.0);
  for (int e = 1; e <= 1074; e++) {
    const double b = std::ldexp(1.0, -e);
    for (double p : {b, std::nextafter(b, 0.0), b * (1 + 1.0 / 128), b * (1 + 127.0 / 256)}) {
      check(p);
      if (e < 54) check(1 - p);
    }
  }
  for (double p = 1e-6; p < 0.5; p *= 1.0137) {
    check(p);
    check(1 - p);
  }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(invigauss(0.125), -invigauss(0.875));  // 1 - 0.875 is exact
}

TEST(Inverses, StartValuesAndShortcuts) {
  EXPECT_NEAR(invigauss_quick(0.975), 1.96039, 5e-6);
  EXPECT_NEAR(invigauss(0.975), 1.959964, 5e-7);
  EXPECT_EQ(invigauss(0.5), 0);
  EXPECT_NEAR(invigauss(0.2), -invigauss(0.8), 1e-12);
  EXPECT_EQ(invigauss(0), -kInf);
  EXPECT_EQ(invigauss(1), kInf);
  EXPECT_TRUE(std::isnan(invigauss(NAN)));
  EXPECT_EQ(invibeta(0, 2, 3), 0);
  EXPECT_EQ(invibeta(1, 2, 3), 1);
  EXPECT_NEAR(invigamma(0.3, 1), 0.35667494393873238, 2e-16);  // -log(0.7)
  const double z = invigauss((1 - 0.3) / 2);
  EXPECT_NEAR(invigamma(0.3, 0.5), z * z / 2, 1e-15 * z * z);
  // The polynomial start is refined everywhere, also for large shapes in
  // the middle of the range.
  EXPECT_NEAR(igamma(invigamma(0.5, 40), 40), 0.5, 1e-14);
  EXPECT_NEAR(igamma(invigamma(0.995, 20), 20), 0.995, 1e-14);
  EXPECT_NEAR(invigamma(0.99, 5), 11.604625579477178, 4e-15 * 11.6);  // SciPy
  EXPECT_TRUE(std::isnan(invigamma(NAN, 3)));
}

TEST(Inverses, BetaSettingsAndNonconvergence) {
  s_int a = -1, b = -1, c = -1;
  s_set_invibeta_params(&a, &b, &c);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 40);
  EXPECT_EQ(c, 5);
  a = b = c = 0;
  s_set_invibeta_params(&a, &b, &c);
  testing::internal::CaptureStderr();
  const double q = invibeta(0.3, 2, 3);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::isnan(q));
  EXPECT_NE(err.find("Nonconvergence in invibeta (p=0.3,df1=2,df2=3)"), std::string::npos);
  a = 10; b = 40; c = 5;
  s_set_invibeta_params(&a, &b, &c);
  EXPECT_EQ(a, 0);
  EXPECT_NEAR(ibeta(invibeta(0.3, 2, 3), 2, 3), 0.3, 1e-15);
}

TEST(Scalar, StudentTBranches) {
  EXPECT_EQ(S_pt(0, 7), 0.5);
  EXPECT_EQ(S_pt(kInf, 3), 1);
  EXPECT_EQ(S_pt(-kInf, 3), 0);
  EXPECT_EQ(S_qt(0.9, kInf), S_qnorm(0.9));
  // Every finite df goes through the incomplete beta integral (mpmath
  // values); the normal blend for large df was off by 7e-12 here and by
  // orders of magnitude in the tails.
  EXPECT_NEAR(S_pt(1.3, 55000), 0.90319679144573683761, 2e-16);
  EXPECT_NEAR(S_pt(1.3, 10000), 0.90318453390886573225, 2e-16);
  // The tails keep their digits: the t_1 (Cauchy) quantile at 1e-10 is
  // -1/tan(pi 1e-10); the beta search pins p to 2 eps absolute, that is
  // about 1e-5 relative on this quantile (density 3e-20).
  EXPECT_NEAR(S_qt(1e-10, 1) * -std::tan(3.141592653589793 * 1e-10), 1, 1e-5);
}

TEST(Scalar, DiscreteEdges) {
  EXPECT_EQ(S_pbinom(3, 10, 0), 1);
  EXPECT_EQ(S_pbinom(9, 10, 1), 0);
  EXPECT_EQ(S_pbinom(10, 10, 1), 1);
  EXPECT_EQ(S_dbinom_log(7, 7, 1), 0);
  EXPECT_EQ(S_dbinom_log(0, 7, 0), 0);
  EXPECT_EQ(S_dbinom_log(3, 7, 1), -kInf);
  EXPECT_EQ(S_qpois(std::exp(-2.5), 2.5), 0);
  EXPECT_EQ(S_qbinom(1, 12, 0.3), 12);
  // An exact hit returns q itself: P(X <= 1) for Binomial(2, 1/2) is 3/4.
  EXPECT_EQ(S_qbinom(0.75, 2, 0.5), 1);
  EXPECT_EQ(S_punif(1.5), 1.5);
  EXPECT_EQ(S_qunif(-0.5), -0.5);
  // p >= 1 and NaN end at once instead of doubling their bound for ever.
  EXPECT_EQ(S_qpois(1, 3), kInf);
  EXPECT_EQ(S_qnbinom(1, 3, 0.4), kInf);
  EXPECT_TRUE(std::isnan(S_qpois(NAN, 3)));
  EXPECT_TRUE(std::isnan(S_qpois(0.5, NAN)));
  EXPECT_TRUE(std::isnan(S_qnbinom(0.5, NAN, 0.3)));
  EXPECT_TRUE(std::isnan(S_qbinom(0.5, kInf, 0.3)));
  EXPECT_EQ(S_pnbinom(kInf, 3, 0.4), 1);
  EXPECT_EQ(S_pf(kInf, 3, 4), 1);
}

TEST(Scalar, StableHasNoFunctions) {
  EXPECT_EQ(error_of([] { S_pstab(1, 1, 0, nullptr); }), "No stable distribution function");
  EXPECT_EQ(error_of([] { S_qstab(0.5, 1, 0, nullptr); }), "No stable quantile function");
  EXPECT_EQ(error_of([] { S_dstab(1, 1, 0, nullptr); }), "No stable density function");
  EXPECT_EQ(error_of([] { S_dstab_log(1, 1, 0, nullptr); }), "No stable density function");
}

// Huge shapes: the log-gamma terms of the beta kernel and the complement
// 1 - x would cancel to rounding noise; checked against closed forms and
// limits that hold to rounding at these sizes.
TEST(Integrals, BetaWithHugeShapes) {
  const double e = std::exp(1.0);
  // I_x(1, b) = 1 - (1 - x)^b: with x = 1e-18, b = 1e18 it is 1 - 1/e.
  EXPECT_NEAR(ibeta(1e-18, 1, 1e18), 1 - 1 / e, 1e-14);
  // The binomial with n p = 1 and p = 1e-18 is the Poisson(1) law to rounding.
  EXPECT_NEAR(S_pbinom(1, 1e18, 1e-18), 2 / e, 1e-14);
  EXPECT_NEAR(S_pbinom(0, 1e18, 1e-18), 1 / e, 1e-14);
  // Symmetry: I_1/2(a, a) = 1/2, by the fraction and by the normal expansion.
  for (double a : {1e3, 1e8, 1e11, 2e12, 1e20, 1e300}) EXPECT_NEAR(ibeta(0.5, a, a), 0.5, 1e-10) << a;
  // Upper tail given directly keeps its digits: 1 - I_x(1, b) = (1 - x)^b.
  EXPECT_NEAR(ibeta2(0, 1e-18, 1 - 1e-18, 1, 3e18) * std::exp(3.0), 1, 1e-13);
  // The normal expansion agrees with the fraction just below its threshold,
  // at the same standardised point, also for a skewed pair.
  for (double q : {1.0, 25.0}) {
    for (double z : {-8.0, -1.0, 0.3, 3.0}) {
      const double a1 = 0.999999e12, b1 = q * a1, a2 = 1e12, b2 = q * a2;
      const double p = a1 / (a1 + b1), s1 = std::sqrt(p * (1 - p) / (a1 + b1)),
                   s2 = std::sqrt(p * (1 - p) / (a2 + b2));
      EXPECT_NEAR(ibeta_log(p + z * s1, a1, b1) / ibeta_log(p + z * s2, a2, b2), 1, 1e-8) << q << " " << z;
    }
  }
  // An infinite shape puts the mass at one end.
  EXPECT_EQ(ibeta(0.5, kInf, 2), 0);
  EXPECT_EQ(ibeta(0.5, 2, kInf), 1);
  EXPECT_TRUE(std::isnan(ibeta(0.5, kInf, kInf)));
}

// The F law with an infinite degree of freedom is its chi-square limit:
// values from the chi-square with 3 df in closed form,
// P(x) = 2 Phi(sqrt x) - 1 - sqrt(2x/pi) e^(-x/2).
TEST(Scalar, FWithInfiniteDf) {
  const double pi = 3.141592653589793;
  auto pchisq3 = [&](double x) {
    return std::erf(std::sqrt(x / 2)) - std::sqrt(2 * x / pi) * std::exp(-x / 2);
  };
  EXPECT_NEAR(S_pf(2, 3, kInf), pchisq3(6), 1e-14);
  EXPECT_NEAR(S_pf(2, kInf, 3), 1 - pchisq3(1.5), 1e-14);
  EXPECT_EQ(S_pf(0.5, kInf, kInf), 0);
  EXPECT_EQ(S_pf(1, kInf, kInf), 1);
  EXPECT_NEAR(pchisq3(3 * S_qf(0.3, 3, kInf)), 0.3, 1e-12);
  EXPECT_NEAR(1 - pchisq3(3 / S_qf(0.3, kInf, 3)), 0.3, 1e-12);
  EXPECT_EQ(S_qf(0.3, kInf, kInf), 1);
  // Large finite df reach the same limits.
  EXPECT_NEAR(S_pf(2, 3, 1e300), pchisq3(6), 1e-13);
  EXPECT_NEAR(S_qf(0.3, 3, 1e300), S_qf(0.3, 3, kInf), 1e-12);
  // chi-square(3) density at 6: sqrt(6) e^-3 / sqrt(2 pi); the F density is 3 times it.
  EXPECT_NEAR(S_df(2, 3, kInf), 3 * std::sqrt(6.0) * std::exp(-3.0) / std::sqrt(2 * pi), 1e-14);
  // t quantiles with huge df: the normal quantile (qnorm(0.9) = 1.2815515655446004).
  EXPECT_NEAR(S_qt(0.9, 1e20), 1.2815515655446004, 1e-14);
  EXPECT_NEAR(S_qt(0.9, 1e14), 1.2815515655446004, 1e-13);
}
