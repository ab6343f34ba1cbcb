// The blocked eigenvector rotations in tql2_ against the rotate-one-column-pair-at-a-time
// loop: eigenvalues, vectors (and z's padding rows) must agree byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "stats/linalg/eispack.h"
#include "tql2_reference.h"

namespace {

void compare(f_int n, f_int nm, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> a(static_cast<size_t>(nm) * n, 7.25);
  for (f_int j = 0; j < n; ++j)
    for (f_int i = j; i < n; ++i) a[i + j * nm] = a[j + i * nm] = u(gen);
  std::vector<double> d(n), e(n), z(static_cast<size_t>(nm) * n, -3.5);
  f_int nm_ = nm, n_ = n;
  tred2_(&nm_, &n_, a.data(), d.data(), e.data(), z.data());
  std::vector<double> d2 = d, e2 = e, z2 = z;
  f_int ierr = -1, ierr2 = -1;
  tql2_(&nm_, &n_, d.data(), e.data(), z.data(), &ierr);
  tql2_reference::tql2(nm, n, d2.data(), e2.data(), z2.data(), &ierr2);
  ASSERT_EQ(ierr, 0) << "n=" << n;
  EXPECT_EQ(ierr, ierr2);
  EXPECT_EQ(0, std::memcmp(d.data(), d2.data(), d.size() * sizeof(double))) << "n=" << n;
  EXPECT_EQ(0, std::memcmp(z.data(), z2.data(), z.size() * sizeof(double))) << "n=" << n;
}

TEST(Tql2Blocked, MatchesColumnPairRotationsBitForBit) {
  // Sizes below, at and around the row block of eight, and a leading dimension with padding.
  const f_int cases[][2] = {{1, 1}, {2, 2}, {3, 5}, {7, 7}, {8, 8}, {9, 9},
                            {16, 19}, {23, 25}, {64, 64}, {131, 133}};
  unsigned seed = 51;
  for (const auto &c : cases) compare(c[0], c[1], seed++);
}

TEST(Tql2Blocked, RepeatedEigenvaluesMatchBitForBit) {
  // A diagonal matrix with repeats plus a rank-one term: splits and deflation early on.
  const f_int n = 40;
  std::vector<double> d(n), e(n, 0.0), z(static_cast<size_t>(n) * n, 0.0);
  for (f_int i = 0; i < n; ++i) {
    d[i] = static_cast<double>(i % 4);
    e[i] = (i % 5 == 0) ? 0.0 : 0.125 * (i % 3);
    z[i + i * n] = 1.0;
  }
  std::vector<double> d2 = d, e2 = e, z2 = z;
  f_int n_ = n, ierr = -1, ierr2 = -1;
  tql2_(&n_, &n_, d.data(), e.data(), z.data(), &ierr);
  tql2_reference::tql2(n, n, d2.data(), e2.data(), z2.data(), &ierr2);
  EXPECT_EQ(ierr, ierr2);
  EXPECT_EQ(0, std::memcmp(d.data(), d2.data(), d.size() * sizeof(double)));
  EXPECT_EQ(0, std::memcmp(z.data(), z2.data(), z.size() * sizeof(double)));
}

}  // namespace
