// The model library's own distribution copy: its generator (seeded as the
// engine's Super-Duper kind, but on words of its own) and the tail
// probabilities of liblamath, against SciPy's (black box) values.
#include "platform/liblamath/lamath.h"
#include "privatedist.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PrivateDist, SuperDuperFromSeedZero) {
  EXPECT_EQ(dqkdist::pow32(69069u, 0u), 1u);
  EXPECT_EQ(dqkdist::pow32(3u, 5u), 243u);
  dqkdist::setSeed(0);
  ASSERT_TRUE(dqkdist::seeded());
  EXPECT_EQ(dqkdist::uniform(), 0.9606591640040278);
  EXPECT_EQ(dqkdist::uniform(), 0.9374600085429847);
  EXPECT_EQ(dqkdist::uniform(), 0.044101933017373085);
  // Only the seed mod 1024 matters.
  dqkdist::setSeed(1024 + 7);
  double a = dqkdist::uniform();
  dqkdist::setSeed(7);
  EXPECT_EQ(dqkdist::uniform(), a);
}

TEST(LaMath, TailsComputedDirectly) {
  int which = 1, status = 9;
  double p, q, bound;
  double t = 2, df = 10;
  cdft(&which, &p, &q, &t, &df, &status, &bound);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(q, 0.036694017385370196, 1e-15);
  EXPECT_NEAR(p, 0.9633059826146297, 1e-15);
  double f = 3.5, m = 2, n = 7;
  cdff(&which, &p, &q, &f, &m, &n, &status, &bound);
  EXPECT_NEAR(q, 0.08838834764831843, 1e-15);
  EXPECT_NEAR(p, 0.9116116523516815, 1e-15);
  double x = 40, k = 3;
  cdfchi(&which, &p, &q, &x, &k, &status, &bound);
  EXPECT_NEAR(q / 1.065509033425585e-08, 1, 1e-12);  // the small tail keeps its digits
  double z = 9, mean = 0, sd = 1;
  cdfnor(&which, &p, &q, &z, &mean, &sd, &status, &bound);
  EXPECT_NEAR(q / 1.1285884059538324e-19, 1, 1e-12);
  // Only which = 1 is served; a non-positive degree of freedom is refused.
  int other = 2;
  cdft(&other, &p, &q, &t, &df, &status, &bound);
  EXPECT_EQ(status, -1);
  double zero = 0;
  cdft(&which, &p, &q, &t, &zero, &status, &bound);
  EXPECT_EQ(status, 3);
}

// Case-insensitive comparison: the sign of the comparison of the lower-cased
// texts (strcmp's order on bytes), a null text first.
TEST(LaMath, CaseInsensitiveComparison) {
  const struct {
    const char *a, *b;
    int sign;
  } cases[] = {{"RPROP", "rprop", 0}, {"conjugateGradient", "CONJUGATEGRADIENT", 0}, {"batch", "batchFast", -1},
               {"onlineFast", "online", 1},  {"Abc", "abd", -1},  {"", "", 0},  {"[", "a", -1},  {"_", "B", -1},
               {nullptr, "a", -1},  {"a", nullptr, 1},  {nullptr, nullptr, 0},  {"\xe9", "\xc9", 1}};
  for (const auto& c : cases) {
    const int r = stricmp(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
  }
}
