// The k-means engine: the chunk checks in their order, the index checks of
// the element pointers, copies that never see each other's writes, the
// result codes of wrapup, Lloyd on one chunk against scikit-learn's KMeans
// (black box) and 100 chunks of separated groups against their means.
#include "../dqk_test_util.h"
#include "kmeansengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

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
