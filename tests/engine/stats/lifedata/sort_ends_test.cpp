// The radix sort of the 2n interval ends: ascending, equal values in the
// order of their positions (so a left end comes before a right end of the
// same value), -0 equal to +0; checked against std::stable_sort on the
// values as a second method.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "stats/lifedata/lifedata.h"

namespace {
void check(const std::vector<float> &v) {
  const f_int n = static_cast<f_int>(v.size());
  std::vector<f_int> want(v.size());
  std::iota(want.begin(), want.end(), 1);
  std::stable_sort(want.begin(), want.end(),
                   [&](f_int a, f_int b) { return v[a - 1] < v[b - 1]; });
  std::vector<f_int> got(v.size());
  std::vector<float> sorted(v.size());
  std::vector<uint64_t> work(2 * v.size() + 1);
  lifedata_sort_ends(v.data(), n, got.data(), sorted.data(), work.data());
  ASSERT_EQ(got, want);
  for (f_int i = 0; i < n; ++i) ASSERT_EQ(sorted[i], v[got[i] - 1]);
}
}  // namespace

TEST(LifedataSortEnds, StableAscendingWithSignsAndTies) {
  // Left ends first, then right ends, as the estimate lays them out: ties
  // within and across the halves, negative values, -0 and +0, the 1e30 and
  // 1e31 markers and the smallest subnormal.
  check({2.5f, -1.0f, 0.0f, 2.5f, -0.0f, 1e31f, 1e-45f, -1e30f,
         2.5f, -0.0f, 0.0f, 7.0f, -1.0f, 1e31f, 1e30f, -1e-45f});
  check({3.0f});
  // A long input with many ties, beyond one bucket pass of the sort.
  std::vector<float> v;
  uint64_t s = 5;
  for (int i = 0; i < 300000; ++i) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    const float x = static_cast<float>((s >> 40) % 20000) / 8.0f - 1000.0f;
    v.push_back(i % 7 == 0 ? -x : x);
  }
  check(v);
}

TEST(LifedataSortEnds, ScratchIsKeptAndLargeRequestsAreOwned) {
  std::unique_ptr<uint64_t[]> own;
  uint64_t *a = lifedata_scratch(1000, own);
  a[999] = 42;
  uint64_t *b = lifedata_scratch(500, own);
  EXPECT_EQ(a, b);  // the block is reused
  EXPECT_EQ(own, nullptr);
  uint64_t *c = lifedata_scratch((size_t(1) << 23) + 1, own);  // beyond what is kept
  EXPECT_EQ(c, own.get());
}
