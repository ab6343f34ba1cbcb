// Cumulative-sum charts worked by hand.
#include <gtest/gtest.h>

#include <vector>

#include "stats/classic/classic.h"

namespace {

// Hand-worked series go through run, which gives cusum_ the pointers it takes and returns both
// sums with their alarm positions. The upper sum adds x - k and the lower adds -x - k, and neither
// drops below 0. An alarm entry holds the 1-based position where a sum reached its limit, and 0
// elsewhere.
struct Chart {
  std::vector<s_int> up, low;
  std::vector<double> su, sl;
};

Chart run(std::vector<double> x, double k, double hu, double hl, s_int reset, double restart,
          s_int start) {
  s_int n = (s_int)x.size();
  Chart c{std::vector<s_int>(n), std::vector<s_int>(n), std::vector<double>(n), std::vector<double>(n)};
  cusum_(x.data(), &n, &k, &hu, &hl, &reset, &restart, &start, c.up.data(), c.low.data(), c.su.data(),
         c.sl.data());
  return c;
}

TEST(Cusum, SumsAndAlarms) {
  Chart c = run({1, 2, 3, -4, -4}, 0.5, 4, -4, 0, 0, 0);
  EXPECT_EQ(c.su, (std::vector<double>{0.5, 2, 4.5, 0, 0}));
  // The lower sum is kept positive although its limit is negative: 3.5 stays short of 4, then 7
  // passes it and gives alarm 5.
  EXPECT_EQ(c.sl, (std::vector<double>{0, 0, 0, 3.5, 7}));
  EXPECT_EQ(c.up, (std::vector<s_int>{0, 0, 3, 0, 0}));
  EXPECT_EQ(c.low, (std::vector<s_int>{0, 0, 0, 0, 5}));
  // reset 1: after an alarm the sum restarts from `restart`
  Chart r = run({3, 3, 3}, 0, 3, -100, 1, 0, 0);
  // A sum equal to the limit 3 already counts as an alarm, so each position restarts from 0.
  EXPECT_EQ(r.su, (std::vector<double>{3, 3, 3}));
  EXPECT_EQ(r.up, (std::vector<s_int>{1, 2, 3}));
  Chart r2 = run({3, 3, 3}, 0, 3, -100, 2, 0, 0);  // only 1 switches resetting on
  EXPECT_EQ(r2.su, (std::vector<double>{3, 6, 9}));
  // start 3: position 4 ignores position 3
  Chart s = run({1, 1, 1, 1, 1}, 0, 100, -100, 0, 0, 3);
  EXPECT_EQ(s.su, (std::vector<double>{1, 2, 3, 1, 2}));
  Chart one = run({-2}, 0.5, 1, -1, 0, 0, 0);
  EXPECT_EQ(one.sl[0], 1.5);
  EXPECT_EQ(one.low[0], 1);
}

}  // namespace
