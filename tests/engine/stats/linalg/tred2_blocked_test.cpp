// tred2_ working on several columns at once against the one-column-at-a-time loops:
// d, e and z (with z's padding rows) must agree byte for byte, at sizes below, at and
// around the column block, with padding in the leading dimension, and for matrices with
// zero rows (steps that make no transformation).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "stats/linalg/eispack.h"
#include "tred2_reference.h"

namespace {

void compare(f_int n, f_int nm, unsigned seed, bool zero_rows) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> a(static_cast<size_t>(nm) * n, 7.25);
  for (f_int j = 0; j < n; ++j)
    for (f_int i = j; i < n; ++i) a[i + j * nm] = a[j + i * nm] = u(gen);
  if (zero_rows)
    for (f_int r = 2; r < n; r += 5)
      for (f_int c = 0; c < n; ++c) a[r + c * nm] = a[c + r * nm] = 0;
  std::vector<double> a2 = a, d(n, -1), e(n, -1), z(static_cast<size_t>(nm) * n, -3.5);
  std::vector<double> d2 = d, e2 = e, z2 = z;
  f_int nm_ = nm, n_ = n;
  tred2_(&nm_, &n_, a.data(), d.data(), e.data(), z.data());
  tred2_reference::tred2(nm, n, a2.data(), d2.data(), e2.data(), z2.data());
  const std::string what = "n=" + std::to_string(n) + " nm=" + std::to_string(nm) + (zero_rows ? " zero rows" : "");
  EXPECT_EQ(0, std::memcmp(d.data(), d2.data(), d.size() * sizeof(double))) << what;
  EXPECT_EQ(0, std::memcmp(e.data(), e2.data(), e.size() * sizeof(double))) << what;
  EXPECT_EQ(0, std::memcmp(z.data(), z2.data(), z.size() * sizeof(double))) << what;
  EXPECT_EQ(0, std::memcmp(a.data(), a2.data(), a.size() * sizeof(double))) << what;
}

TEST(Tred2Blocked, MatchesOneColumnAtATimeBitForBit) {
  const f_int cases[][2] = {{1, 1},   {2, 2},   {3, 4},   {7, 7},   {8, 8},    {9, 9},
                            {15, 17}, {16, 16}, {17, 20}, {33, 33}, {100, 103}, {257, 257}};
  unsigned seed = 151;
  for (const auto &c : cases)
    for (bool zero_rows : {false, true}) compare(c[0], c[1], seed++, zero_rows);
}

}  // namespace
