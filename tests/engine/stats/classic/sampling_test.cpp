// Permutations and samples: the shapes the rules promise, and the exact
// count of uniforms each call draws (checked against a second stream that
// skips that many uniforms by hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/classic/classic.h"
#include "stats/distributions/random.h"

namespace {

// The uniform that follows `draw` from seed s equals the (k+1)-th uniform of the stream.
template <class F> void expect_uses(s_int k, F draw) {
  s_int s = 1234;
  setseed(&s);
  draw();
  S_getRNGstate();
  const double after = S_runif();
  S_putRNGstate();
  setseed(&s);
  S_getRNGstate();
  for (s_int i = 0; i < k; ++i) (void)S_runif();
  EXPECT_EQ(S_runif(), after) << "expected " << k << " uniforms";
  S_putRNGstate();
}

TEST(Sampling, PermuteBlocks) {
  std::vector<s_int> x = {1, 2, 3, 4, 5, 10, 20, 30, 40, 50};
  s_int n = 5, ns = 2;
  expect_uses(8, [&] { S_samp_permute(&n, &ns, x.data()); });
  std::vector<s_int> a(x.begin(), x.begin() + 5), b(x.begin() + 5, x.end());
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, (std::vector<s_int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(b, (std::vector<s_int>{10, 20, 30, 40, 50}));
  std::vector<s_int> one = {9, 8};
  s_int n1 = 1;
  expect_uses(0, [&] { S_samp_permute(&n1, &ns, one.data()); });
  EXPECT_EQ(one, (std::vector<s_int>{9, 8}));
}

TEST(Sampling, SizeSevenFromThree) {
  s_int size = 7, n = 3, no = 0, ns = 4;
  std::vector<s_int> r(28);
  // per sample: 1 uniform for the partial shuffle picking the extra value, 6 for the shuffle
  expect_uses(4 * (1 + 6), [&] { S_samp_perm_probs(&size, &n, &no, nullptr, &no, &no, &ns, r.data()); });
  for (int s = 0; s < 4; ++s) {
    std::map<s_int, int> count;
    for (int i = 0; i < 7; ++i) count[r[s * 7 + i]]++;
    ASSERT_EQ(count.size(), 3u);
    int threes = 0;
    for (auto &kv : count) {
      EXPECT_TRUE(kv.second == 2 || kv.second == 3);
      threes += kv.second == 3;
    }
    EXPECT_EQ(threes, 1);
  }
}

TEST(Sampling, WithoutReplacementAndFromEnd) {
  s_int size = 5, n = 5, no = 0, yes = 1, ns = 3;
  std::vector<s_int> r(15);
  expect_uses(3 * 4, [&] { S_samp_perm_probs(&size, &n, &no, nullptr, &no, &no, &ns, r.data()); });
  for (int s = 0; s < 3; ++s) {
    std::vector<s_int> v(r.begin() + 5 * s, r.begin() + 5 * s + 5);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<s_int>{1, 2, 3, 4, 5}));
  }
  s_int two = 2, one = 1;
  std::vector<s_int> r2(2);
  // full and from the end: a complete shuffle (4 uniforms), its last two entries
  expect_uses(4, [&] { S_samp_perm_probs(&two, &n, &no, nullptr, &yes, &yes, &one, r2.data()); });
  EXPECT_NE(r2[0], r2[1]);
  std::vector<s_int> r3(2);
  // not full: the partial shuffle of the first two places only
  expect_uses(2, [&] { S_samp_perm_probs(&two, &n, &no, nullptr, &no, &no, &one, r3.data()); });
}

TEST(Sampling, WithProbabilities) {
  s_int size = 2, n = 2, yes = 1, no = 0, ns = 5;
  std::vector<double> p = {0.5, 0.5};
  std::vector<s_int> r(10);
  // per sample: 1 for the list, 1 for the start, 1 for the shuffle of the sample
  expect_uses(5 * 3, [&] { S_samp_perm_probs(&size, &n, &yes, p.data(), &no, &no, &ns, r.data()); });
  for (int s = 0; s < 5; ++s) EXPECT_NE(r[2 * s], r[2 * s + 1]);
  // full: each sample also skips n - size uniforms
  s_int n4 = 4, one = 1;
  std::vector<double> p4 = {0.1, 0.2, 0.3, 0.4};
  expect_uses(3 + 1 + 1 + 2, [&] { S_samp_perm_probs(&size, &n4, &yes, p4.data(), &yes, &no, &one, r.data()); });
  // probabilities summing below 1: every drawn unit is in range
  std::vector<double> low = {0.01, 0.01, 0.01, 0.01};
  s_int big = 8;
  std::vector<s_int> r8(8 * 20);
  s_int n20 = 20;
  s_int sd = 5;
  setseed(&sd);
  S_samp_perm_probs(&big, &n4, &yes, low.data(), &no, &no, &n20, r8.data());
  for (s_int v : r8) EXPECT_TRUE(v >= 1 && v <= 4);
}

TEST(Sampling, RobustDrawers) {
  s_int s = 99;
  setseed(&s);
  S_getRNGstate();
  for (int t = 0; t < 50; ++t) {
    f_int k = 1;
    double cum[] = {10};
    sampl1_(&k, cum);
    EXPECT_TRUE(k >= 1 && k <= 10);
    f_int m = 3;
    double c3[] = {0.2, 0.5, 1.0};
    sampl1_(&m, c3);
    EXPECT_TRUE(m >= 1 && m <= 3);
  }
  std::vector<f_int> flags(10, 0);
  f_int size = 4;
  double pop = 10;
  sampln_(&size, &pop, flags.data());
  EXPECT_EQ(std::count(flags.begin(), flags.end(), 1), 4);
  f_int ten = 10;
  EXPECT_THROW(sampln_(&ten, &pop, flags.data()), s_unwind);
  S_putRNGstate();
}

}  // namespace
