// Linkage codes of the agglomeration driver, and the merge tree and cuts.
// Expected merges on the 10-point data come from SciPy's linkage on half
// squared Euclidean distances (make_linkage_cases.py), renamed to this
// system's cluster names (the smallest member index); the small cases are
// worked by hand.
#include <gtest/gtest.h>

#include <vector>

#include "stats/mclust/mclust.h"

namespace {

std::vector<f_int> link(std::vector<float> x, f_int n, f_int p, f_int code, f_int noise,
                        std::vector<float> *crit_out = nullptr, f_int *noise_out = nullptr) {
  std::vector<float> scale(p, 1), shape(p, 1), crit(n - 1, -1), work;
  std::vector<f_int> digits(p, 6), nm(n - 1), pr(2 * (n - 1));
  f_int lwork = n * n + 3 * n + p * p + 4 * p + n * (2 * p + p * (p + 1) + 6) + 1;
  work.resize(lwork);
  f_int ld = n, info = -1, d = 1;
  float c = 0, small = 1e-30f, big = 1e30f;
  mclust_(x.data(), &ld, &n, &p, digits.data(), scale.data(), shape.data(), &code, &noise,
          work.data(), &lwork, &info, nm.data(), pr.data(), crit.data(), &c, &small, &big, &d);
  EXPECT_EQ(info, 0);
  if (crit_out) *crit_out = crit;
  if (noise_out) *noise_out = noise;
  return pr;
}

TEST(MclustLinkage, FourPointsByHand) {
  const std::vector<float> x = {0, 1, 2.2f, 3.5f};
  EXPECT_EQ(link(x, 4, 1, 11, 0), (std::vector<f_int>{1, 2, 1, 3, 1, 4}));
  for (f_int code : {7, 8, 9, 10}) {
    std::vector<float> crit;
    EXPECT_EQ(link(x, 4, 1, code, 0, &crit), (std::vector<f_int>{1, 2, 3, 4, 1, 3})) << code;
    EXPECT_EQ(crit, (std::vector<float>{0, 0, 0}));
  }
}

TEST(MclustLinkage, NoiseFlagSwitchedOff) {
  const std::vector<float> x = {0, 1, 2.2f, 3.5f};
  for (f_int code : {8, 9, 10, 11}) {
    f_int noise = -1;
    link(x, 4, 1, code, 1, nullptr, &noise);
    EXPECT_EQ(noise, 0) << code;
  }
}

TEST(MclustLinkage, MatchesSciPy) {
  const std::vector<float> pts = {0.11f, 0.93f, 2.47f, 3.05f, 5.61f, 5.98f, 7.44f, 1.72f, 9.31f, 4.4f,
                                  4.27f, 3.84f, 0.52f, 1.19f, 6.63f, 7.35f, 2.08f, 8.76f, 5.14f, 4.9f};
  const std::vector<std::pair<f_int, std::vector<f_int>>> cases = {
      {8, {5, 6, 3, 4, 1, 2, 5, 10, 7, 9, 1, 3, 5, 8, 1, 5, 1, 7}},
      {9, {5, 6, 3, 4, 1, 2, 5, 10, 7, 9, 1, 3, 5, 8, 5, 7, 1, 5}},
      {10, {5, 6, 3, 4, 1, 2, 5, 10, 7, 9, 1, 3, 5, 8, 1, 5, 1, 7}},
      {11, {5, 6, 3, 4, 1, 2, 5, 10, 1, 3, 7, 9, 1, 5, 1, 7, 1, 8}},
  };
  for (const auto &c : cases) EXPECT_EQ(link(pts, 10, 2, c.first, 0), c.second) << c.first;
  // Cut of the average-linkage tree into 3 clusters; SciPy's fcluster gives
  // the partition {1,2,3,4}, {5,6,8,10}, {7,9}, here labelled by smallest member.
  std::vector<f_int> tree = cases[1].second, order(10), scratch(10), labels(9), cls(10);
  f_int n = 10, g = 3, h = 10;
  mtree_(&n, tree.data(), order.data(), scratch.data());
  mclass_(&n, &g, &h, tree.data(), labels.data(), cls.data());
  EXPECT_EQ(cls, (std::vector<f_int>{1, 1, 1, 1, 5, 5, 7, 5, 7, 5}));
}

TEST(MclustTree, TreeOrderAndCuts) {
  std::vector<f_int> tree = {1, 2, 3, 4, 1, 3}, order(4), scratch(4), labels(3), cls(4);
  f_int n = 4;
  mtree_(&n, tree.data(), order.data(), scratch.data());
  EXPECT_EQ(tree, (std::vector<f_int>{-1, -2, -3, -4, 1, 2}));
  EXPECT_EQ(order, (std::vector<f_int>{1, 2, 3, 4}));
  f_int g = 2, h = 4;
  mclass_(&n, &g, &h, tree.data(), labels.data(), cls.data());
  EXPECT_EQ(cls, (std::vector<f_int>{1, 1, 3, 3}));
  g = 1;
  h = 2;
  mclass_(&n, &g, &h, tree.data(), labels.data(), cls.data());
  EXPECT_EQ(cls, (std::vector<f_int>{1, 1, 1, 1}));
  // h <= g leaves everything alone; h > n acts as n and is returned as n.
  g = 2;
  h = 1;
  mclass_(&n, &g, &h, tree.data(), labels.data(), cls.data());
  EXPECT_EQ(cls, (std::vector<f_int>{1, 1, 1, 1}));
  h = 9;
  mclass_(&n, &g, &h, tree.data(), labels.data(), cls.data());
  EXPECT_EQ(h, 4);
  EXPECT_EQ(cls, (std::vector<f_int>{1, 1, 3, 3}));
  std::vector<f_int> t3 = {2, 3, 1, 2}, o3(3), s3(3);
  f_int n3 = 3;
  mtree_(&n3, t3.data(), o3.data(), s3.data());
  EXPECT_EQ(t3, (std::vector<f_int>{-2, -3, -1, 1}));
}

}  // namespace
