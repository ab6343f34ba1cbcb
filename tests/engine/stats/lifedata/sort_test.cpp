// Index sorts of the distribution estimate: long inputs (beyond 2^20
// elements, sorted and shuffled), ties, and the reordering of a given index.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/s_types.h"

S_EXPORT void sortr_(float *values, f_int *n, f_int *index);
S_EXPORT void sortd_(double *values, f_int *n, f_int *index);
S_EXPORT void sortii_(f_int *values, f_int *n, f_int *index);

namespace {

template <class T>
bool ordered(const std::vector<T> &v, const std::vector<f_int> &ix) {
  for (size_t i = 1; i < ix.size(); ++i)
    if (v[ix[i] - 1] < v[ix[i - 1] - 1]) return false;
  return true;
}

TEST(LifeSort, LongSortedShuffledAndTiedInputs) {
  const f_int N = (1 << 21) + 3;
  std::vector<float> v(N);
  for (f_int i = 0; i < N; ++i) v[i] = (float)i;
  std::vector<f_int> ix(N);
  f_int n = N;
  sortr_(v.data(), &n, ix.data());  // already sorted
  EXPECT_TRUE(ordered(v, ix));
  std::mt19937_64 g(7);
  std::vector<double> d(N);
  for (auto &x : d) x = (double)(g() % 1000);  // many ties
  sortd_(d.data(), &n, ix.data());
  EXPECT_TRUE(ordered(d, ix));
  std::vector<f_int> it(N);
  for (f_int i = 0; i < N; ++i) it[i] = (f_int)(N - i);  // descending
  sortii_(it.data(), &n, ix.data());
  EXPECT_TRUE(ordered(it, ix));
  EXPECT_EQ(ix[0], N);
}

TEST(LifeSort, NegativeLengthReordersTheGivenIndex) {
  std::vector<double> v = {5, 1, 4, 2};
  std::vector<f_int> ix = {3, 1};  // only these two entries
  f_int n = -2;
  sortd_(v.data(), &n, ix.data());
  EXPECT_EQ(ix[0], 3);
  EXPECT_EQ(ix[1], 1);
  std::vector<float> r = {2, NAN, 1};
  std::vector<f_int> k(3);
  n = 3;
  sortr_(r.data(), &n, k.data());
  EXPECT_EQ(k[0], 3);  // the not-a-number compares as greater
  EXPECT_EQ(k[1], 1);
}

}  // namespace
