// Loess helpers and tree building checked against values worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/smoothing/loess.h"

namespace {

TEST(LoessHelpers, FloorSaturates) {
  const double a = -1.5, b = 3.0, c = 1e12, d = 2.7, e = -3.0;
  EXPECT_EQ(ifloor_(&a), -2);
  EXPECT_EQ(ifloor_(&b), 3);
  EXPECT_EQ(ifloor_(&c), 2147483647);
  EXPECT_EQ(ifloor_(&d), 2);
  EXPECT_EQ(ifloor_(&e), -3);
}

TEST(LoessHelpers, SelectionPlacesKth) {
  std::vector<double> p = {3, 1, 2, 2};
  std::vector<f_int> pi = {1, 2, 3, 4};
  const f_int il = 1, ir = 4, k = 2, nk = 1, n = 4;
  ehg106_(&il, &ir, &k, &nk, p.data(), pi.data(), &n);
  EXPECT_EQ(p[pi[1] - 1], 2);
  EXPECT_EQ(p[pi[0] - 1], 1);
  // a larger random-looking case: every position is the right order statistic
  std::vector<double> q;
  for (int i = 0; i < 57; ++i) q.push_back(std::fmod(i * 37.0, 23.0));
  std::vector<double> sorted = q;
  std::sort(sorted.begin(), sorted.end());
  for (f_int kk = 1; kk <= 57; ++kk) {
    std::vector<f_int> idx(57);
    for (int i = 0; i < 57; ++i) idx[i] = i + 1;
    const f_int one = 1, nn = 57;
    ehg106_(&one, &nn, &kk, &one, q.data(), idx.data(), &nn);
    EXPECT_EQ(q[idx[kk - 1] - 1], sorted[kk - 1]);
    for (f_int i = 1; i < kk; ++i) EXPECT_LE(q[idx[i - 1] - 1], sorted[kk - 1]);
    for (f_int i = kk + 1; i <= 57; ++i) EXPECT_GE(q[idx[i - 1] - 1], sorted[kk - 1]);
  }
}

TEST(LoessTree, BoundingBoxMargins) {
  const f_int d = 1, n = 4, vc = 2, nvmax = 2;
  std::vector<double> x = {0, 1, 2, 3}, v(2);
  ehg126_(&d, &n, &vc, x.data(), v.data(), &nvmax);
  EXPECT_DOUBLE_EQ(v[0], -0.015);
  EXPECT_DOUBLE_EQ(v[1], 3.015);
  // all points equal: the margin keeps a positive width
  std::vector<double> y = {5, 5, 5, 5};
  ehg126_(&d, &n, &vc, y.data(), v.data(), &nvmax);
  EXPECT_DOUBLE_EQ(v[0], 5 - 0.005 * (1e-10 * 5 + 1e-30));
  EXPECT_GT(v[1], v[0]);
}

TEST(LoessTree, TwoDimensionalCornersFollowBits) {
  const f_int d = 2, n = 3, vc = 4, nvmax = 4;
  std::vector<double> x = {0, 1, 2, 0, 10, 20}, v(8);
  ehg126_(&d, &n, &vc, x.data(), v.data(), &nvmax);
  // corner i is upper in coordinate j when bit j-1 of i-1 is set
  EXPECT_DOUBLE_EQ(v[0], -0.01);
  EXPECT_DOUBLE_EQ(v[1], 2.01);
  EXPECT_DOUBLE_EQ(v[2], -0.01);
  EXPECT_DOUBLE_EQ(v[3], 2.01);
  EXPECT_DOUBLE_EQ(v[4 + 0], -0.1);
  EXPECT_DOUBLE_EQ(v[4 + 1], -0.1);
  EXPECT_DOUBLE_EQ(v[4 + 2], 20.1);
  EXPECT_DOUBLE_EQ(v[4 + 3], 20.1);
}

TEST(LoessTree, TiedMedianWalksDownToFirstEqual) {
  // positions 3..7 hold 5, 5, 5, 7, 9; position 2 (another cell) holds 5
  const f_int d = 1, n = 7, vc = 2, nvmax = 50, ncmax = 50, fc = 1, dd = 1;
  std::vector<double> x = {1, 5, 5, 5, 5, 7, 9}, v(nvmax), xi(ncmax);
  std::vector<f_int> pi = {1, 2, 3, 4, 5, 6, 7}, a(ncmax), lo(ncmax), hi(ncmax), c(vc * ncmax),
      vhit(nvmax);
  ehg126_(&d, &n, &vc, x.data(), v.data(), &nvmax);
  c[0] = 1;
  c[1] = 2;
  f_int nv = 2, nc = 1;
  const f_int l = 3, u = 7;
  const double fd = 0;
  ehg124_(&l, &u, &d, &n, &nv, &nc, &ncmax, &vc, x.data(), pi.data(), a.data(), xi.data(),
          lo.data(), hi.data(), c.data(), v.data(), vhit.data(), &nvmax, &fc, &fd, &dd);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(xi[0], 5);
  EXPECT_EQ(lo[0], 2);
  EXPECT_EQ(hi[0], 3);
  EXPECT_EQ(a[1], 0);  // the lower child holds position 3 alone
  EXPECT_EQ(lo[1], 3);
  EXPECT_EQ(hi[1], 3);
  EXPECT_EQ(pi[1], 2);  // positions outside the range are untouched
  EXPECT_EQ(pi[0], 1);
  // the cut vertex sits at 5 and is shared by both children
  EXPECT_EQ(v[2], 5);
  EXPECT_EQ(c[2 * 1 + 1], 3);
  EXPECT_EQ(c[2 * 2 + 0], 3);
}

TEST(LoessTree, LeafSearchOnAndOffCuts) {
  // cell 1 cut at 5 in coordinate 1; cell 3 cut at 7 into cells 4 and 5
  const f_int a[] = {1, 0, 1, 0, 0}, lo[] = {2, 0, 4, 0, 0}, hi[] = {3, 0, 5, 0, 0};
  const double xi[] = {5, 0, 7, 0, 0};
  f_int leaf[256], nleaf = 0, dummy = 0;
  auto leaves = [&](double z) {
    ehg137_(&z, &dummy, leaf, &nleaf, &dummy, &dummy, &dummy, &dummy, &dummy, a, xi, lo, hi);
    return std::vector<f_int>(leaf, leaf + nleaf);
  };
  EXPECT_EQ(leaves(3), (std::vector<f_int>{2}));
  EXPECT_EQ(leaves(5), (std::vector<f_int>{2, 4}));  // on the cut: both sides, lower first
  EXPECT_EQ(leaves(7), (std::vector<f_int>{4, 5}));
  EXPECT_EQ(leaves(8), (std::vector<f_int>{5}));
  const f_int one = 1, three = 3, nc = 5;
  double z = 5;
  EXPECT_EQ(ehg138_(&one, &z, a, xi, lo, hi, &nc), 1);  // the cut passes through z
  z = 6;
  EXPECT_EQ(ehg138_(&one, &z, a, xi, lo, hi, &nc), 4);
  z = 9;
  EXPECT_EQ(ehg138_(&three, &z, a, xi, lo, hi, &nc), 5);
}

TEST(LoessStats, CorrectionPassesThroughKnots) {
  const double knots[] = {0.1204, 0.3705, 0.8751, 1.005};
  const double values[] = {0.095807, -0.053718, 0.040172, -0.010856};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(ehg176_(&knots[i]), values[i], 1e-15);
}

TEST(LoessStats, ApproximateTraceRoundsSingle) {
  const f_int deg = 1, tau = 2, d = 1;
  const double f = 0.5;
  f_int dk;
  double trl;
  ehg197_(&deg, &tau, &d, &f, &dk, &trl);
  EXPECT_EQ(dk, 2);
  EXPECT_EQ(trl, 4.394999980926514);
}

TEST(LoessStats, ExactStatisticsOfSimpleOperators) {
  const f_int n = 3;
  std::vector<double> L = {1, 0, 0, 0, 1, 0, 0, 0, 1}, LL(9);
  double tr, d1, d2;
  lowesc_(&n, L.data(), LL.data(), &tr, &d1, &d2);
  EXPECT_DOUBLE_EQ(tr, 3);
  EXPECT_DOUBLE_EQ(d1, 0);
  EXPECT_DOUBLE_EQ(d2, 0);
  std::vector<double> M(9, 1.0 / 3);
  lowesc_(&n, M.data(), LL.data(), &tr, &d1, &d2);
  EXPECT_NEAR(tr, 1, 1e-15);
  EXPECT_NEAR(d1, 2, 1e-15);
  EXPECT_NEAR(d2, 2, 1e-15);
  EXPECT_DOUBLE_EQ(M[0], 1.0 / 3);  // the diagonal comes back as it went in
}

}  // namespace
