// The normal distribution function and upper tail behind the tuning
// constants, against SciPy's norm.cdf and norm.sf (black box).
#include <gtest/gtest.h>

#include <cmath>

#include "core/s_types.h"

extern "C" {
float pnorms_(float *x);
float pnormt_(float *x);
f_int zchb_(f_int *arg);
}

namespace {
float P(float x) { return pnorms_(&x); }
float Q(float x) { return pnormt_(&x); }

TEST(Normal, DistributionFunctionAndTail) {
  EXPECT_EQ(P(0), 0.5f);
  EXPECT_EQ(P(-3), Q(3));  // the far lower tail is the upper tail at -x
  EXPECT_EQ(P(6.6f), 1.0f);
  struct { float x; double cdf; } cases[] = {
      {1, 0.8413447460685429}, {2.5f, 0.9937903346742238}, {-1, 0.15865525393145707},
      {0.3f, 0.6179114221889527}, {4, 0.9999683287581669}, {-2.3f, 0.010724110021675809}};
  for (auto &c : cases) EXPECT_NEAR(P(c.x), c.cdf, 3e-7) << c.x;
  // series branch, asymptotic branch (c + 0.5 >= 20.5), and a negative argument
  EXPECT_NEAR(Q(3), 0.0013498980316300933, 1e-10);
  EXPECT_NEAR(Q(7) / 1.279812543885835e-12, 1.0, 1e-5);
  EXPECT_NEAR(Q(-1), 0.8413447460685429, 1e-7);
  EXPECT_NEAR(Q(-7), 1.0, 1e-7);
}
// The bridge's clean-up calls: 2 answers 3 silently; 1 reports the saved name
// (none yet in this process) and answers 3.
TEST(OldSPattern, CleanUpCalls) {
  f_int two = 2, one = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(zchb_(&two), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(zchb_(&one), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in\n");
}
}  // namespace
