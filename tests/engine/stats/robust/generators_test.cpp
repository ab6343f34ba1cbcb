// The private generators of the fixed-size S-estimate (shuffle table kept
// for the life of the process) and of least median of squares, against a
// Python model of the congruence written from their description; and the
// failure code of FAST-MCD when its final stage has nothing to refine.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "stats/robust/fastmcd.h"
#include "stats/robust/lmrobmm.h"
#include "stats/robust/resample.h"

namespace {

TEST(PrivateGenerators, ShuffleTable) {
  f_int seed = 0;
  const f_int seeds[4] = {59598, 29724, 13674, 11448};
  const double us[4] = {0.05743408203125, 0.87738037109375, 0.3526611328125, 0.132476806640625};
  for (int i = 0; i < 4; ++i) {
    double u;
    s_rndmm_(&seed, &u);
    EXPECT_EQ(seed, seeds[i]);
    EXPECT_EQ(u, us[i]);
  }
  // a seed other than the kept one rebuilds the table
  f_int other = 12345;
  double u;
  s_rndmm_(&other, &u);
  EXPECT_EQ(other, 40455);
  EXPECT_EQ(u, 0.3740692138671875);
  // a negative seed stays inside the table
  f_int neg = -7;
  s_rndmm_(&neg, &u);
  EXPECT_GE(neg, 0);
  EXPECT_GE(u, 0.0);
  EXPECT_LT(u, 1.0);
}

TEST(PrivateGenerators, ElementalDraws) {
  f_int n = 10, np = 3, seed = 0, counter = 0, limit = 5, u = 0;
  std::vector<f_int> ind(3, 0);
  ranpn_(&n, &np, ind.data(), &u, &seed, &counter, &limit);
  EXPECT_EQ(ind, (std::vector<f_int>{1, 9, 3}));
  EXPECT_EQ(seed, 13365);
  EXPECT_EQ(counter, 1);
  // past the limit nothing is drawn and the subset stays
  counter = 5;
  ranpn_(&n, &np, ind.data(), &u, &seed, &counter, &limit);
  EXPECT_EQ(ind, (std::vector<f_int>{1, 9, 3}));
  EXPECT_EQ(counter, 6);
}

TEST(FastMcdFailure, NoFinalSolutionIsAFailureCode) {
  // 600 rows in two groups with one trial in all: each group gets none
  f_int n = 600, p = 2, h = 301, ntrial = 1, nmax = 600;
  std::vector<double> x(n * p);
  std::mt19937 gen(3);
  std::normal_distribution<double> nd;
  for (double &v : x) v = nd(gen);
  const std::vector<double> x0 = x;
  std::vector<double> cov(4, -1), center(2, -1), plane(10), adj(4), d1(n), d2(n), w1(n), w2(n), w3(n);
  std::vector<f_int> best(n), wt(n), s(n), i1(n + 1), i2(n);
  double det = 0;
  f_int code = 0, count = -1;
  tovanfastmcd_(x.data(), &n, &p, &h, &ntrial, cov.data(), center.data(), best.data(), &det,
                wt.data(), &code, plane.data(), &count, adj.data(), &nmax, s.data(), i1.data(),
                i2.data(), d1.data(), d2.data(), w1.data(), w2.data(), w3.data());
  EXPECT_EQ(code, 4);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(center[0], -1.0);  // no estimate is reported
  for (f_int i = 0; i < n * p; ++i) EXPECT_NEAR(x[i], x0[i], 1e-12);
}

}  // namespace
