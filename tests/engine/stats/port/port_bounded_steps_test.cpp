// The bounded step entries of the minimisers, driven directly on a problem
// worked by hand: model Hessian I, gradient (-1, -1) at x0 = 0, so the
// Newton step is (1, 1); the bound x1 <= 0.5 cuts it half way at (0.5, 0.5),
// x1 is pinned and moved behind the free variable, and x2 alone goes on to
// its own Newton point 1.  The model falls by -g's - 0.5 s's with s = (0.5,
// 1): 1.5 - 0.625 = 0.875.
#include <gtest/gtest.h>

#include <vector>

#include "stats/port/port.h"

namespace {

struct Box {
  double b[4] = {-10, 0.5, -10, 10}, d[2] = {1, 1}, g[2] = {-1, -1}, x0[2] = {0, 0};
  double step[2] = {0, 0}, td[2], tg[2], x[2];
  std::vector<double> v = std::vector<double>(80, 0.0), w = std::vector<double>(40, 0.0);
  f_int ipiv[2] = {1, 2}, ipiv1[2], ipiv2[2], pc = 2, ka = -1;
  const f_int p = 2, p0 = 2, lv = 80;
  Box() {
    v[7] = 10;     // V(8), the radius
    v[18] = 0.6;   // V(19)
    v[19] = -0.1;  // V(20)
    v[20] = 0.1;   // V(21)
    v[42] = 0.6;   // V(43), the dogleg's bias
  }
  void check() {
    EXPECT_EQ(pc, 1);
    EXPECT_EQ(ipiv[0], 2);
    EXPECT_EQ(ipiv[1], 1);
    EXPECT_GT(step[0], 0.5);  // just past the bound, so the projection lands on it
    EXPECT_LT(step[0], 0.5 + 1e-14);
    EXPECT_NEAR(step[1], 1.0, 1e-14);
    EXPECT_NEAR(v[6], 0.875, 1e-14);  // V(7)
    EXPECT_NEAR(v[3], -1.5, 1e-14);   // V(4) = g's
  }
};

TEST(BoundedSteps, DoubleDoglegPinsTheVariableItReaches) {
  Box t;
  double l[3] = {1, 0, 1}, dig[2], dst[2], nwtst[2];
  dd7dgb_(t.b, t.d, dig, dst, t.g, t.ipiv, &t.ka, l, &t.lv, &t.p, &t.pc, nwtst, t.step, t.td, t.tg, t.v.data(),
          t.w.data(), t.x0);
  t.check();
}

TEST(BoundedSteps, MoreHebdenPinsTheVariableItReaches) {
  Box t;
  double dihdi[3] = {1, 0, 1}, l[3];
  dg7qsb_(t.b, t.d, dihdi, t.g, t.ipiv, t.ipiv1, t.ipiv2, &t.ka, l, &t.lv, &t.p, &t.p0, &t.pc, t.step, t.td, t.tg,
          t.v.data(), t.w.data(), t.x, t.x0);
  t.check();
}

TEST(BoundedSteps, EveryVariablePinnedGivesTheZeroStep) {
  for (int routine = 0; routine < 2; routine++) {
    Box t;
    t.pc = 0;
    double m[3] = {1, 0, 1}, l[3], dig[2], dst[2], nwtst[2];
    if (routine == 0)
      dd7dgb_(t.b, t.d, dig, dst, t.g, t.ipiv, &t.ka, m, &t.lv, &t.p, &t.pc, nwtst, t.step, t.td, t.tg, t.v.data(),
              t.w.data(), t.x0);
    else
      dg7qsb_(t.b, t.d, m, t.g, t.ipiv, t.ipiv1, t.ipiv2, &t.ka, l, &t.lv, &t.p, &t.p0, &t.pc, t.step, t.td, t.tg,
              t.v.data(), t.w.data(), t.x, t.x0);
    EXPECT_EQ(t.pc, 0);
    EXPECT_EQ(t.step[0], 0.0);
    EXPECT_EQ(t.step[1], 0.0);
    EXPECT_EQ(t.v[6], 0.0);
  }
}

}  // namespace
