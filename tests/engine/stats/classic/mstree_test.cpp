// Minimum spanning trees against SciPy's minimum_spanning_tree, the orders
// and the planar map on hand-made shapes, and the refusal of one point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/classic/classic.h"
#include "classic_tables.h"

namespace {

struct Result {
  std::vector<f_int> link, order;
  std::vector<float> xy;
};

Result run(std::vector<float> x, f_int ndim) {
  f_int n = (f_int)x.size() / ndim;
  Result r{std::vector<f_int>(5 * n), std::vector<f_int>(2 * n), std::vector<float>(2 * n)};
  std::vector<float> fwork(2 * n + 2);
  mstree_(&ndim, &n, x.data(), fwork.data(), r.link.data(), r.order.data(), r.xy.data());
  r.link.resize(n);
  return r;
}

bool is_permutation_of_n(std::vector<f_int> v, f_int n) {
  std::sort(v.begin(), v.end());
  for (f_int i = 0; i < n; ++i)
    if (v[i] != i + 1) return false;
  return true;
}

TEST(Mstree, EdgesMatchScipy) {
  std::vector<float> x(MST_X, MST_X + 45);
  Result r = run(x, 3);
  std::set<std::pair<long, long>> got, want;
  for (f_int k = 1; k <= 15; ++k) {
    if (k == 15) {
      EXPECT_EQ(r.link[k - 1], 0);
      continue;
    }
    const long a = k, b = r.link[k - 1];
    got.insert({std::min(a, b), std::max(a, b)});
  }
  for (int e = 0; e < 14; ++e) want.insert({MST_EDGES[2 * e], MST_EDGES[2 * e + 1]});
  EXPECT_EQ(got, want);
  std::vector<f_int> walk(r.order.begin(), r.order.begin() + 15), radial(r.order.begin() + 15, r.order.end());
  EXPECT_TRUE(is_permutation_of_n(walk, 15));
  EXPECT_TRUE(is_permutation_of_n(radial, 15));
  // every point keeps its true distance to its tree parent on the map
  for (f_int k = 1; k < 15; ++k) {
    const f_int p = r.link[k - 1];
    float d = 0;
    for (int c = 0; c < 3; ++c) d += (x[3 * (k - 1) + c] - x[3 * (p - 1) + c]) * (x[3 * (k - 1) + c] - x[3 * (p - 1) + c]);
    const float m = std::hypot(r.xy[2 * (k - 1)] - r.xy[2 * (p - 1)], r.xy[2 * (k - 1) + 1] - r.xy[2 * (p - 1) + 1]);
    EXPECT_NEAR(m, std::sqrt(d), 1e-4) << k;
  }
}

TEST(Mstree, TwoPointsAndALine) {
  Result two = run({0, 0, 3, 4}, 2);
  EXPECT_EQ(two.link, (std::vector<f_int>{2, 0}));
  EXPECT_NEAR(std::hypot(two.xy[0] - two.xy[2], two.xy[1] - two.xy[3]), 5, 1e-5);
  // points on a line (out of order): a chain, walked end to end, mapped onto a line
  std::vector<float> x = {0, 0, 3, 3, 1, 1, 6, 6, 2, 2};
  Result line = run(x, 2);
  std::vector<f_int> walk(line.order.begin(), line.order.begin() + 5);
  EXPECT_TRUE(walk == (std::vector<f_int>{1, 3, 5, 2, 4}) || walk == (std::vector<f_int>{4, 2, 5, 3, 1}));
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(line.xy[2 * k + 1], 0, 1e-5);
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b) {
      const float d = std::sqrt(2.0f) * std::fabs(x[2 * a] - x[2 * b]);
      EXPECT_NEAR(std::fabs(line.xy[2 * a] - line.xy[2 * b]), d, 1e-4);
    }
}

TEST(Mstree, RightTriangleAndStar) {
  // a right triangle is reproduced up to reflection
  std::vector<float> x = {0, 0, 4, 0, 0, 3};
  Result t = run(x, 2);
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b)
      EXPECT_NEAR(std::hypot(t.xy[2 * a] - t.xy[2 * b], t.xy[2 * a + 1] - t.xy[2 * b + 1]),
                  std::hypot(x[2 * a] - x[2 * b], x[2 * a + 1] - x[2 * b + 1]), 1e-4);
  // a star: hub first in the radial order, then the leaves by distance
  Result s = run({0, 0, 1, 0, 0, 2, -3, 0, 0, -4}, 2);
  EXPECT_EQ(std::vector<f_int>(s.order.begin() + 5, s.order.end()), (std::vector<f_int>{1, 2, 3, 4, 5}));
}

TEST(Mstree, CoincidentPointsAndRefusal) {
  Result c = run({0, 0, 1, 0, 1, 0, 2, 0, 2, 1}, 2);
  for (float v : c.xy) EXPECT_TRUE(std::isfinite(v));
  f_int one = 1, ndim = 2;
  std::vector<float> x = {0, 0}, fw(4), xy(2);
  std::vector<f_int> iw(5), ord(2);
  EXPECT_THROW(mstree_(&ndim, &one, x.data(), fw.data(), iw.data(), ord.data(), xy.data()), s_unwind);
}

}  // namespace
