// The k-means engine: the chunk checks in their order, the index checks of
// the element pointers, copies that never see each other's writes, the
// result codes of wrapup, Lloyd on one chunk against scikit-learn's KMeans
// (black box) and 100 chunks of separated groups against their means.
#include "../dqk_test_util.h"
#include "kmeansengine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {
const double kData[12][2] = {{1.0, 2.0}, {1.5, 1.8}, {5.0, 8.0}, {8.0, 8.0}, {1.0, 0.6}, {9.0, 11.0},
                             {8.0, 2.0}, {10.0, 2.0}, {9.0, 3.0}, {4.0, 7.5}, {2.2, 1.1}, {7.5, 9.5}};

DoubleMatrix chunk(long rows, long cols, long from = 0) {
  DoubleMatrix m(rows, cols);
  for (long i = 0; i < rows; ++i)
    for (long j = 0; j < cols; ++j) m((unsigned long)i, (unsigned long)j) = kData[(from + i) % 12][j % 2];
  return m;
}

// An engine of k centres over two variables, scaling (2, 0.5), the given
// centres (scaled units, row by row).
void setUp(DoubleKMeans& e, long k, const double* c, long retained = 4) {
  e.resize(retained, 2, k);
  e.getInputScalingPtr(0)[0] = 2.0;
  e.getInputScalingPtr(0)[1] = 0.5;
  for (long i = 0; i < k; ++i)
    for (long j = 0; j < 2; ++j) *e.getCentersPtr(i, j) = c[i * 2 + j];
}
}  // namespace

TEST(KMeansEngine, ChecksChunksInOrderBeforeAnyChange) {
  DoubleKMeans one;
  one.resize(4, 2, 1);
  EXPECT_DQK(one.rowBind(chunk(4, 3)), "row binding a matrix with 3 columns, but 2 are required");
  EXPECT_DQK(one.rowBind(chunk(4, 2)), "number of centers is less than 2 : try larger number of centers");
  DoubleKMeans none;
  none.resize(4, 2, 0);
  EXPECT_DQK(none.rowBind(chunk(4, 2)), "number of centers is less than 2 : try larger number of centers");

  const double c[] = {0.5, 4.0, 2.5, 16.0, 4.0, 4.0};
  DoubleKMeans e;
  setUp(e, 3, c);
  e.setMaxInterations(50);
  EXPECT_DQK(e.rowBind(chunk(2, 2)),
             "number of centers is greater than chunck size (number of rows) : try smaller number of centers");
  EXPECT_EQ(e.getComputedNRow(), 0.0);
  EXPECT_EQ(*e.getCentersPtr(1, 1), 16.0);  // nothing moved
  EXPECT_TRUE(e.rowBind(chunk(12, 2)));
  EXPECT_TRUE(e.rowBind(chunk(2, 2)));  // later chunks may be smaller than k
  EXPECT_EQ(e.getComputedNRow(), 14.0);
}

TEST(KMeansEngine, ElementPointersCheckTheirIndexes) {
  DoubleKMeans e;
  EXPECT_DQK(e.getInputScalingPtr(0), "Zero based row index 0 exceeds the number of rows 0");
  e.resize(4, 2, 3);
  struct Case {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { e.getWithinSSPtr(3); }, "Zero based index 3 exceeds the number of elements 3"},
      {[&] { e.getWithinSSPtr(-1); }, "Zero based index 18446744073709551615 exceeds the number of elements 3"},
      {[&] { e.getClusterSizePtr(3); }, "Zero based index 3 exceeds the number of elements 3"},
      {[&] { e.getRetainedSetWeightPtr(4); }, "Zero based index 4 exceeds the number of elements 4"},
      {[&] { e.getCentersPtr(3, 0); }, "Zero based row index 3 exceeds the number of rows 3"},
      {[&] { e.getCentersPtr(0, 2); }, "Zero based column index 2 exceeds the number of columns 2"},
      {[&] { e.getRetainedSetPtr(4, 0); }, "Zero based row index 4 exceeds the number of rows 4"},
      {[&] { e.getInputScalingPtr(2); }, "Zero based row index 2 exceeds the number of rows 2"},
  };
  for (auto& t : cases) EXPECT_DQK(t.call(), t.text);
  EXPECT_NO_THROW(e.validate());
}

TEST(KMeansEngine, ResizeToTheSameSizesKeepsEverything) {
  const double c[] = {1, 2, 3, 4, 5, 6};
  DoubleKMeans e;
  setUp(e, 3, c, 4);
  *e.getRetainedSetWeightPtr(3) = 7;
  e.resize(4, 2, 3);
  EXPECT_EQ(*e.getCentersPtr(2, 1), 6.0);
  EXPECT_EQ(*e.getInputScalingPtr(1), 0.5);
  EXPECT_EQ(*e.getRetainedSetWeightPtr(3), 7.0);
  e.setNRowOfRetainedSet(6);
  EXPECT_EQ(e.getNRowOfRetainedSet(), 6);
  EXPECT_EQ(e.inputScalingMatrix().nrow(), 2u);
}

TEST(KMeansEngine, CopiesNeverSeeEachOthersWrites) {
  const double c[] = {0.5, 4.0, 2.5, 16.0, 4.0, 4.0};
  DoubleKMeans source;
  setUp(source, 3, c, 6);
  source.setMaxInterations(50);
  DoubleKMeans copy(source);
  EXPECT_EQ(copy.centersMatrix().ptr(), source.centersMatrix().ptr());  // shared until written
  *copy.getCentersPtr(0, 0) = 99;
  copy.getInputScalingPtr(0)[1] = 3;
  EXPECT_EQ(*source.getCentersPtr(0, 0), 0.5);
  EXPECT_EQ(*source.getInputScalingPtr(1), 0.5);

  DoubleKMeans fed(source), assigned;
  assigned = source;
  EXPECT_EQ(assigned.getMaxIterations(), 50);
  fed.rowBind(chunk(12, 2));
  assigned.rowBind(chunk(12, 2));
  for (long i = 0; i < 3; ++i)
    for (long j = 0; j < 2; ++j) EXPECT_EQ(*source.getCentersPtr(i, j), c[i * 2 + j]);
  EXPECT_EQ(*source.getRetainedSetWeightPtr(0), 0.0);
  EXPECT_EQ(source.getComputedNRow(), 0.0);
}

// scikit-learn: KMeans(3, init=c, n_init=1, tol=0, algorithm="lloyd").fit(X / (2, 0.5))
TEST(KMeansEngine, OneChunkIsLloydAsScikitLearn) {
  const double c[] = {0.5, 4.0, 2.5, 16.0, 4.0, 4.0};
  const double centres[3][2] = {{0.7124999999999999, 2.75}, {3.35, 17.6}, {4.5, 4.666666666666667}};
  const double sizes[] = {4, 5, 3}, wss[] = {5.2318750000000005, 37.65, 3.166666666666667};
  DoubleKMeans e;
  setUp(e, 3, c, 5);
  e.setMaxInterations(300);
  e.rowBind(chunk(12, 2));
  TMatrix<double> C, S, W;
  EXPECT_EQ(e.wrapup(C, S, W), 0);
  double total = 0;
  for (unsigned long i = 0; i < 3; ++i) {
    for (unsigned long j = 0; j < 2; ++j) EXPECT_NEAR(C(i, j), centres[i][j], 1e-12);
    EXPECT_EQ(S(i, 0), sizes[i]);
    EXPECT_NEAR(W(i, 0), wss[i], 1e-12);
    total += W(i, 0);
  }
  EXPECT_NEAR(total, 46.04854166666666, 1e-11);
  double kept = 0;  // five rows kept one by one, the rest summarised
  for (long r = 0; r < 5; ++r) kept += *e.getRetainedSetWeightPtr(r);
  EXPECT_EQ(kept, 5.0);
}

TEST(KMeansEngine, WrapupCodesBecomeErrors) {
  // A centre far from every row stays empty.
  const double far[] = {0.5, 4.0, 2.5, 16.0, 400.0, 400.0};
  DoubleKMeans empty;
  setUp(empty, 3, far);
  empty.setMaxInterations(20);
  empty.rowBind(chunk(12, 2));
  TMatrix<double> C, S, W;
  EXPECT_DQK(empty.wrapup(C, S, W), "empty cluster: try smaller number of centers");
  EXPECT_EQ(C.nrow(), 3u);
  // From this start scikit-learn's Lloyd moves the centres three times
  // (n_iter_ = 4): one or two passes leave them moving, three settle.
  const double c[] = {0.5, 1.2, 1.0, 2.0, 0.6, 3.0};
  for (long passes : {1, 2, 3}) {
    DoubleKMeans early;
    setUp(early, 3, c);
    early.setMaxInterations(passes);
    early.rowBind(chunk(12, 2));
    if (passes < 3) {
      EXPECT_DQK(early.wrapup(C, S, W), "max iterations have been reached: try increasing it");
    } else {
      EXPECT_EQ(early.wrapup(C, S, W), 0);
      EXPECT_EQ(S(0, 0) + S(1, 0) * 10 + S(2, 0) * 100, 4 + 30 + 500);  // sizes 4, 3, 5
    }
  }
}

// Three groups of uniform noise in [-1, 1] about known means, ten rows of
// each per chunk, 100 chunks, a retained set of 30 rows: the centres end
// within 0.05 of the group means (the standard error of a group mean of
// 1000 rows is 0.58 / sqrt(1000) = 0.018) and the sizes count every row.
TEST(KMeansEngine, ManyChunksFindTheGroupMeans) {
  const double mean[3][2] = {{0, 0}, {10, 0}, {0, 10}};
  const double c[] = {1, 1, 9, 1, 1, 9};
  DoubleKMeans e;
  e.resize(30, 2, 3);
  e.getInputScalingPtr(0)[0] = e.getInputScalingPtr(0)[1] = 1.0;
  for (long i = 0; i < 3; ++i)
    for (long j = 0; j < 2; ++j) *e.getCentersPtr(i, j) = c[i * 2 + j];
  e.setMaxInterations(100);
  unsigned long long s = 12345;
  auto uniform = [&s] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return (double)(s >> 11) / 9007199254740992.0 * 2 - 1;
  };
  for (int b = 0; b < 100; ++b) {
    DoubleMatrix x(30, 2);
    for (unsigned long r = 0; r < 30; ++r)
      for (unsigned long j = 0; j < 2; ++j) x(r, j) = mean[r % 3][j] + uniform();
    e.rowBind(x);
  }
  TMatrix<double> C, S, W;
  EXPECT_EQ(e.wrapup(C, S, W), 0);
  for (unsigned long i = 0; i < 3; ++i) {
    for (unsigned long j = 0; j < 2; ++j) EXPECT_NEAR(C(i, j), mean[i][j], 0.05);
    EXPECT_NEAR(S(i, 0), 1000.0, 1e-6);
  }
  EXPECT_EQ(e.getComputedNRow(), 3000.0);
}

// One chunk of 1003 rows in three columns (a count that leaves rows over
// from every block of four), k = 4, with exact ties (rows at the same
// distance from two centres go to the lower one): the centres, sizes and
// sums of squares are bit for bit those of a plain Lloyd loop written here
// row by row, and the retained set holds the rows nearest to a second
// centre.
TEST(KMeansEngine, OneChunkIsTheRowByRowLloydExactly) {
  const long n = 1003, p = 3, k = 4, R = 7;
  DoubleMatrix x(n, p);
  for (long r = 0; r < n; ++r)
    for (long j = 0; j < p; ++j)
      x((unsigned long)r, (unsigned long)j) =
          r % 10 == 0 ? 2.0 : (double)((r * 7919 + j * 31) % 1009) / 1009.0 * 4 + (double)((r % 4) * (j + 1) % 3);
  // Rows of value 2 in every column are at distance 3 from both (1, 1, 1)
  // and (3, 3, 3).
  const double c0[k][p] = {{1, 1, 1}, {3, 3, 3}, {0.5, 4, 2}, {4, 0.5, 4}};
  {
    // No pass: the sizes are those of the rows assigned to the given
    // centres, the tied rows to the first of the two.
    DoubleKMeans z;
    z.resize(R, p, k);
    for (long j = 0; j < p; ++j) z.getInputScalingPtr(0)[j] = 1;
    for (long i = 0; i < k; ++i)
      for (long j = 0; j < p; ++j) *z.getCentersPtr(i, j) = c0[i][j];
    z.setMaxInterations(0);
    z.rowBind(x);
    std::vector<double> count(k, 0.0);
    for (long r = 0; r < n; ++r) {
      double best = INFINITY;
      long win = 0;
      for (long i = 0; i < k; ++i) {
        double d2 = 0;
        for (long j = 0; j < p; ++j) {
          const double d = x((unsigned long)r, (unsigned long)j) - c0[i][j];
          d2 += d * d;
        }
        if (r % 10 == 0 && i < 2) {
          EXPECT_EQ(d2, 3.0);
        }
        if (i == 0 || d2 < best) best = d2, win = i;
      }
      count[win] += 1;
    }
    for (long i = 0; i < k; ++i) EXPECT_EQ(*z.getClusterSizePtr(i), count[i]) << i;
  }
  DoubleKMeans e;
  e.resize(R, p, k);
  for (long j = 0; j < p; ++j) e.getInputScalingPtr(0)[j] = 1;
  for (long i = 0; i < k; ++i)
    for (long j = 0; j < p; ++j) *e.getCentersPtr(i, j) = c0[i][j];
  e.setMaxInterations(1000);
  e.rowBind(x);
  TMatrix<double> C, S, W;
  ASSERT_EQ(e.wrapup(C, S, W), 0);

  std::vector<double> c(&c0[0][0], &c0[0][0] + k * p);
  std::vector<long> label(n);
  std::vector<double> dist(n);
  auto assign = [&] {
    for (long r = 0; r < n; ++r) {
      double best = INFINITY;
      for (long i = 0; i < k; ++i) {
        double d2 = 0;
        for (long j = 0; j < p; ++j) {
          const double d = x((unsigned long)r, (unsigned long)j) - c[i * p + j];
          d2 += d * d;
        }
        if (i == 0 || d2 < best) best = d2, label[r] = i;
      }
      dist[r] = best;
    }
  };
  bool moved = true;
  while (moved) {
    assign();
    std::vector<double> sum(k * p, 0.0), cw(k, 0.0);
    for (long r = 0; r < n; ++r) {
      cw[label[r]] += 1.0;
      for (long j = 0; j < p; ++j) sum[label[r] * p + j] += 1.0 * x((unsigned long)r, (unsigned long)j);
    }
    moved = false;
    for (long i = 0; i < k; ++i)
      for (long j = 0; j < p; ++j) {
        const double v = sum[i * p + j] / cw[i];
        if (v != c[i * p + j]) moved = true;
        c[i * p + j] = v;
      }
  }
  assign();
  std::vector<double> size(k, 0.0), wss(k, 0.0);
  for (long r = 0; r < n; ++r) size[label[r]] += 1.0, wss[label[r]] += 1.0 * dist[r] + 0.0;
  for (long i = 0; i < k; ++i) {
    for (long j = 0; j < p; ++j) EXPECT_EQ(C((unsigned long)i, (unsigned long)j), c[i * p + j]) << i << "," << j;
    EXPECT_EQ(S((unsigned long)i, 0), size[i]);
    EXPECT_EQ(W((unsigned long)i, 0), wss[i]);
  }
  // The retained rows: the R smallest margins (second-nearest distance less
  // the nearest), in row order.
  std::vector<std::pair<double, long>> margin;
  for (long r = 0; r < n; ++r) {
    double second = INFINITY;
    for (long i = 0; i < k; ++i) {
      if (i == label[r]) continue;
      double d2 = 0;
      for (long j = 0; j < p; ++j) {
        const double d = x((unsigned long)r, (unsigned long)j) - c[i * p + j];
        d2 += d * d;
      }
      second = std::min(second, d2);
    }
    margin.push_back({second - dist[r], r});
  }
  std::sort(margin.begin(), margin.end());
  std::vector<long> kept;
  for (long a = 0; a < R; ++a) kept.push_back(margin[a].second);
  std::sort(kept.begin(), kept.end());
  for (long a = 0; a < R; ++a) {
    EXPECT_EQ(*e.getRetainedSetWeightPtr(a), 1.0);
    for (long j = 0; j < p; ++j)
      EXPECT_EQ(*e.getRetainedSetPtr(a, j), x((unsigned long)kept[a], (unsigned long)j)) << a << "," << j;
  }
}
