// Linear and step interpolation (approx8_) checked bit for bit against a
// plain transcription of the method: sort the new points (the identity when
// they are in order), scan the data forward once, and take the knot's value,
// the end rule or the weighted pair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/interface/fortran_util.h"
#include "stats/smoothing/smoothing.h"

namespace {

struct result {
  std::vector<double> y;
  std::vector<f_int> order;
};

double na() {
  double r;
  const uint64_t b = 0x7fffffff7fffffffULL;
  std::memcpy(&r, &b, sizeof r);
  return r;
}

result plain(std::vector<double> x, std::vector<double> y, std::vector<double> xo, f_int rule,
             double f) {
  f_int n = (f_int)x.size(), m = (f_int)xo.size();
  result r{std::vector<double>(m), std::vector<f_int>(m)};
  bool sorted = true;
  for (f_int j = 1; j < m; ++j) sorted = sorted && xo[j - 1] <= xo[j];
  if (sorted) {
    for (f_int j = 0; j < m; ++j) r.order[j] = j + 1;
  } else {
    r.y = xo;
    sortl8_(r.y.data(), &m, r.order.data());
  }
  if (n == 0) {
    for (auto &v : r.y) v = na();
    return r;
  }
  if (rule == 3 && n < 2) rule = 2;
  f_int i = 0;  // 0-based here
  for (f_int j = 0; j < m; ++j) {
    const f_int k = r.order[j] - 1;
    const double v = xo[k];
    while (i < n - 1 && v > x[i]) ++i;
    double &out = r.y[k];
    if (v == x[i]) out = y[i];
    else if (i == 0) out = rule == 1 ? na() : rule == 2 ? y[0] : y[0] + (v - x[0]) * (y[1] - y[0]) / (x[1] - x[0]);
    else if (i == n - 1 && v > x[n - 1])
      out = rule == 1   ? na()
            : rule == 2 ? y[n - 1]
                        : y[n - 1] + (v - x[n - 1]) * (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
    else {
      const double a = f < 0 ? (v - x[i - 1]) / (x[i] - x[i - 1]) : f;
      out = (1 - a) * y[i - 1] + a * y[i];
    }
  }
  return r;
}

result ours(std::vector<double> x, std::vector<double> y, std::vector<double> xo, f_int rule,
            double f) {
  f_int n = (f_int)x.size(), m = (f_int)xo.size();
  result r{std::vector<double>(m, -7.0), std::vector<f_int>(m, -7)};
  approx8_(x.data(), y.data(), &n, xo.data(), &m, &rule, &f, r.y.data(), r.order.data());
  return r;
}

// The values bit for bit, and the work vector holding the permutation that
// sorts the new points (the identity when they come in order).
void expect_same(const result &a, const result &b, const char *what) {
  ASSERT_EQ(a.y.size(), b.y.size()) << what;
  EXPECT_EQ(0, std::memcmp(a.y.data(), b.y.data(), a.y.size() * sizeof(double))) << what;
  EXPECT_EQ(a.order, b.order) << what;
}

// Knots with a repeat, a -0 value and both signs; new points on knots, between
// them and beyond both ends.
std::vector<double> grid(f_int m, double lo, double hi) {
  std::vector<double> v(m);
  for (f_int j = 0; j < m; ++j) v[j] = m == 1 ? lo : lo + (hi - lo) * (double)j / (double)(m - 1);
  return v;
}

TEST(Approx, MatchesPlainScanInEveryCase) {
  const std::vector<double> kx = {0, 0.5, 1, 1, 2.5, 3, 4.25, 6, 7, 9};
  const std::vector<double> ky = {-0.0, 3, -1.5, 2, 7, 0.25, -4, 1e-3, 5, -0.0};
  // m from 1 to past any block a pass might use; 1/8 steps so many points sit on knots
  const f_int sizes[] = {1, 2, 3, 5, 6, 7, 64, 255, 256, 257, 1000, 4099};
  const double fs[] = {-1, 0, 0.25, 1};
  for (f_int m : sizes) {
    std::vector<double> up = grid(m, -2, 11);
    for (auto &v : up) v = std::round(v * 8) / 8;
    std::vector<std::vector<double>> cases = {up};
    if (m > 1) {
      auto late = up;  // in order until the last point drops
      late[m - 1] = -3;
      auto mid = up;  // in order for half, then falling
      for (f_int j = m / 2; j < m; ++j) mid[j] = up[m - 1 - (j - m / 2)];
      auto down = std::vector<double>(up.rbegin(), up.rend());
      cases.insert(cases.end(), {late, mid, down});
    }
    for (const auto &xo : cases)
      for (f_int rule = 1; rule <= 3; ++rule)
        for (double f : fs) {
          std::string what = "m " + std::to_string(m) + " rule " + std::to_string(rule) + " f " +
                             std::to_string(f);
          expect_same(plain(kx, ky, xo, rule, f), ours(kx, ky, xo, rule, f), what.c_str());
        }
  }
}

// Points in order, taken four at a time: knots far denser and far sparser
// than the points, tied knots, infinite knots, knots ending in NaN, points
// on knots at every place in a group of four, points in the last interval
// and past it, and a NaN or a descent at every place in a group.
TEST(Approx, PointsInOrderAgainstPlainScan) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
  std::vector<std::vector<double>> knots = {
      {0, 1},
      {0, 0, 1, 1, 1, 2},
      {-inf, 0, 1, 2, inf},
      {0, 1, 2, 3, nan},
      {0, 1, 2, nan, nan},
      {5, 5, 5, 5},
  };
  std::vector<double> dense(97), sparse(9);
  for (size_t k = 0; k < dense.size(); ++k) dense[k] = 0.03125 * (double)k;
  for (size_t k = 0; k < sparse.size(); ++k) sparse[k] = 0.375 * (double)k;
  knots.push_back(dense);
  knots.push_back(sparse);
  for (const auto &kx : knots) {
    std::vector<double> ky(kx.size());
    for (size_t k = 0; k < ky.size(); ++k) ky[k] = std::sin(3.0 * (double)k) * 4 + 0.5;
    for (f_int m : {4, 5, 7, 8, 9, 12, 13, 40, 301}) {
      std::vector<std::vector<double>> cases;
      for (double lo : {-0.5, 0.0, 1.0, 2.75})
        for (double hi : {1.0, 3.0, 3.125, 5.0}) {
          if (hi <= lo) continue;
          auto xo = grid(m, lo, hi);
          for (auto &v : xo) v = std::round(v * 32) / 32;  // many on knots
          cases.push_back(xo);
        }
      const auto base = grid(m, -0.5, 4);
      for (f_int at = 0; at < std::min<f_int>(m, 9); ++at) {
        auto hole = base;
        hole[at] = nan;
        auto drop = base;
        drop[at] = -1;
        auto tie = base;
        tie[at] = at > 0 ? tie[at - 1] : tie[at];
        cases.insert(cases.end(), {hole, drop, tie});
      }
      for (const auto &xo : cases)
        for (f_int rule = 1; rule <= 3; ++rule)
          for (double f : {-1.0, 0.0, 0.5}) {
            std::string what = "knots " + std::to_string(kx.size()) + " m " + std::to_string(m) +
                               " rule " + std::to_string(rule) + " f " + std::to_string(f);
            expect_same(plain(kx, ky, xo, rule, f), ours(kx, ky, xo, rule, f), what.c_str());
          }
    }
  }
}

TEST(Approx, SmallDataAndMissingPoints) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<double>> xs = {{}, {2}, {1, 3}};
  const std::vector<std::vector<double>> pts = {
      {2}, {0, 2, 5}, {5, 2, 0}, {nan}, {nan, 1, 2}, {1, nan, 2}, {0, 1, 1, 3, 3, 4}};
  for (const auto &x : xs)
    for (const auto &xo : pts)
      for (f_int rule = 1; rule <= 3; ++rule)
        for (double f : {-1.0, 0.5}) {
          std::vector<double> y(x.size());
          for (size_t k = 0; k < x.size(); ++k) y[k] = 10.0 * (double)(k + 1);
          expect_same(plain(x, y, xo, rule, f), ours(x, y, xo, rule, f), "small");
        }
}

// A few values worked by hand: the line through (1,10) and (3,40) and the steps.
TEST(Approx, HandValues) {
  const std::vector<double> x = {1, 3}, y = {10, 40};
  const auto lin = ours(x, y, {0, 1, 2, 3, 5}, 3, -1);
  EXPECT_EQ(lin.y, (std::vector<double>{-5, 10, 25, 40, 70}));
  EXPECT_EQ(lin.order, (std::vector<f_int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ours(x, y, {4, 0, 2}, 2, -1).order, (std::vector<f_int>{2, 3, 1}));
  EXPECT_EQ(ours(x, y, {2}, 2, 0.25).y[0], 17.5);
  EXPECT_EQ(ours(x, y, {4, 2}, 2, -1).y, (std::vector<double>{40, 25}));
}

}  // namespace
