// tred1_ and stred1_ working on several columns at once against the one-column-at-a-time
// loops: d, e, e2 and a (with its padding rows) must agree byte for byte, at sizes below,
// at and around the column block, with padding in the leading dimension, and with zero
// rows (steps that make no transformation).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "stats/linalg/eispack.h"
#include "tred1_reference.h"

namespace {

template <class T>
void compare(f_int n, f_int nm, unsigned seed, bool zero_rows) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<T> a(static_cast<size_t>(nm) * n, static_cast<T>(7.25));
  for (f_int j = 0; j < n; ++j)
    for (f_int i = j; i < n; ++i) a[i + j * nm] = a[j + i * nm] = static_cast<T>(u(gen));
  if (zero_rows)
    for (f_int r = 2; r < n; r += 5)
      for (f_int c = 0; c < n; ++c) a[r + c * nm] = a[c + r * nm] = 0;
  std::vector<T> a2 = a, d(n, -1), e(n, -1), e2(n, -1);
  std::vector<T> d2 = d, ee = e, ee2 = e2;
  f_int nm_ = nm, n_ = n;
  if constexpr (std::is_same_v<T, double>)
    tred1_(&nm_, &n_, a.data(), d.data(), e.data(), e2.data());
  else
    stred1_(&nm_, &n_, a.data(), d.data(), e.data(), e2.data());
  tred1_reference::tred1<T>(nm, n, a2.data(), d2.data(), ee.data(), ee2.data());
  const std::string what = std::string(sizeof(T) == 8 ? "double" : "single") + " n=" + std::to_string(n) +
                           " nm=" + std::to_string(nm) + (zero_rows ? " zero rows" : "");
  EXPECT_EQ(0, std::memcmp(d.data(), d2.data(), d.size() * sizeof(T))) << what;
  EXPECT_EQ(0, std::memcmp(e.data(), ee.data(), e.size() * sizeof(T))) << what;
  EXPECT_EQ(0, std::memcmp(e2.data(), ee2.data(), e2.size() * sizeof(T))) << what;
  EXPECT_EQ(0, std::memcmp(a.data(), a2.data(), a.size() * sizeof(T))) << what;
}

TEST(Tred1Blocked, MatchesOneColumnAtATimeBitForBit) {
  const f_int cases[][2] = {{1, 1},   {2, 2},   {3, 4},   {7, 7},   {8, 8},    {9, 9},
                            {15, 17}, {16, 16}, {17, 20}, {33, 33}, {100, 103}, {257, 257}};
  unsigned seed = 1151;
  for (const auto &c : cases)
    for (bool zero_rows : {false, true}) {
      compare<double>(c[0], c[1], seed++, zero_rows);
      compare<float>(c[0], c[1], seed++, zero_rows);
    }
}

}  // namespace
