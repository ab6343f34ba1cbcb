// Function-valued helpers of the seasonal-adjustment vector library and the
// smoothers: trimmed means and medians, the normal distribution function
// (against SciPy's norm.cdf, black box) and quantile, the medians of 3 and 4.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/classic/classic2.h"

namespace {

TEST(SablVec, TrimmedMeanAndMedian) {
  std::vector<float> x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  f_int n = 10, four = 4;
  float a = 0.25f, big = 0.6f, zero = 0, half = 0.5f;
  // elements 4..7 fully, 3 and 8 with weight 0.5, over 5
  EXPECT_FLOAT_EQ(trmn_(x.data(), &n, &a), (0.5f * 3 + 4 + 5 + 6 + 7 + 0.5f * 8) / 5);
  EXPECT_EQ(trmn_(x.data(), &n, &big), 0.0f);
  EXPECT_FLOAT_EQ(trmn_(x.data(), &n, &zero), 5.5f);
  EXPECT_FLOAT_EQ(trmn_(x.data(), &n, &half), 5.5f);
  EXPECT_FLOAT_EQ(xmed_(x.data(), &four), 2.5f);
}

TEST(SablVec, NormalFunctions) {
  const double xs[] = {-3.1, -1.0, 0.3, 1.7, 2.3, 4.0, 5.0};
  const double want[] = {0.0009676032132183563, 0.15865525393145707, 0.6179114221889526,
                         0.955434537241457,     0.9892758899783242,  0.9999683287581669,
                         0.9999997133484281};
  for (int i = 0; i < 7; i++) {
    float x = (float)xs[i];
    EXPECT_NEAR(bpnorm_(&x), want[i], 2e-6) << xs[i];
  }
  float zero = 0;
  EXPECT_EQ(bpnorm_(&zero), 0.5f);
  float p = 0.975f, lo = 1e-12f, pz = 0, p1 = 1, ph = 0.5f, p01 = 0.01f;
  EXPECT_NEAR(bqnorm_(&p), 1.959964f, 2e-6);
  EXPECT_FLOAT_EQ(bqnorm_(&lo), -6.41f);
  EXPECT_EQ(bqnorm_(&pz), -7.0f);
  EXPECT_EQ(bqnorm_(&p1), 7.0f);
  EXPECT_EQ(bqnorm_(&ph), 0.0f);
  EXPECT_NEAR(bqnorm_(&p01), -2.3263478740408408, 1e-5);
}

TEST(Smoothers, Medians) {
  double a = 1, b = 3, c = 2;
  EXPECT_EQ(xmed38_(&a, &b, &c), 2.0);
  double v[4] = {1, 2, 3, 10};
  EXPECT_EQ(xmed48_(v), 2.5);
}

}  // namespace
