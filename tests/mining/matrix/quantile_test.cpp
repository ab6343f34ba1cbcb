// The streaming quantile estimator and the quadrant covariance.
#include <gtest/gtest.h>

#include "dqk_test_util.h"
#include "oracle.h"
#include "probquantile.h"
#include "quadcov.h"

#include <algorithm>
#include <cmath>

TEST(ProbQuantile, Collapses) {
  struct Case { int b, k; long W; std::vector<double> kept; } cases[] = {
      {2, 3, 2, {1, 4, 5}},
      {3, 2, 3, {2, 5}},
  };
  for (auto& c : cases) {
    DQKProbQuantile q(c.b, c.k);
    for (int v = 1; v <= 6; ++v) q.add(v);
    for (int i = 0; i < c.k; ++i) {
      EXPECT_EQ(q.buffer(0)[i].value, c.kept[i]) << c.b << " " << i;
      EXPECT_EQ(q.buffer(0)[i].weight, c.W);
    }
    EXPECT_EQ(q.level(0), 1);
    EXPECT_EQ(q.level(1), 0);
    EXPECT_EQ(q.getCurrentBuffer(), 1);
    EXPECT_EQ(q.storedWeight(), 6);
  }
}

TEST(ProbQuantile, Outputs) {
  DQKProbQuantile q(2, 3);
  for (double v : {5.0, 1.0, 4.0}) q.add(v);
  double p[] = {0, 0.5, 1, 1.5, -0.5, NAN};
  q.output(p, 6);
  double want[] = {1, 1, 5, 5, 1};  // probabilities clamped into [0, 1]
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p[i], want[i]) << i;
  EXPECT_TRUE(std::isnan(p[5]));
  EXPECT_EQ(q.getCount(), 0);
  double e[] = {0.3, 0.9};
  q.output(e, 2);
  EXPECT_EQ(e[0], 0.0);
  EXPECT_EQ(e[1], 0.0);
  // Before any collapse the answers are the exact order statistics.
  DQKProbQuantile big(6, 100);
  TestRng g(4);
  std::vector<double> xs;
  for (int i = 0; i < 250; ++i) {
    xs.push_back(g.next());
    big.add(xs.back());
  }
  std::sort(xs.begin(), xs.end());
  double pr[] = {0.1, 0.25, 0.5, 0.9};
  double got[4];
  std::copy(pr, pr + 4, got);
  big.output(got, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], xs[(size_t)(250 * pr[i]) - 1]) << pr[i];
  // After any run of adds (with collapses) the weights sum to the count.
  DQKProbQuantile small(3, 5);
  for (int i = 1; i <= 400; ++i) {
    small.add(g.next());
    ASSERT_EQ(small.storedWeight(), i);
  }
  DQKProbQuantile same(2, 4);
  for (int i = 0; i < 50; ++i) same.add(2.5);
  double s[] = {0, 0.3, 1};
  same.output(s, 3);
  for (double v : s) EXPECT_EQ(v, 2.5);
}

// Two buffers: the first one's level grows with every collapse, and the last
// one climbed to it a level at a time, so 10^6 values took minutes (10^5
// about 20 s); it now climbs in one step, with the same buffers.  After the
// values the weights still add up to the count, and with 50 values a buffer
// the quartiles of a uniform stream lie near 1/4, 1/2 and 3/4.
TEST(ProbQuantile, TwoBuffersTakeAMillionValues) {
  for (int k : {3, 50}) {
    DQKProbQuantile q(2, k);
    TestRng g(8);
    const long n = 1000000;
    for (long i = 0; i < n; ++i) q.add(g.next());
    EXPECT_EQ(q.storedWeight(), n) << k;
    double p[] = {0.25, 0.5, 0.75};
    q.output(p, 3);
    EXPECT_LE(p[0], p[1]);
    EXPECT_LE(p[1], p[2]);
    if (k == 50)  // three values a buffer keep too little to say more
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], 0.25 * (i + 1), 0.1) << i;
  }
}

TEST(QuadCov, EqualsAnIndependentImplementation) {
  const int p = 3, n = 200, chunk = 64;
  TestRng g(200);
  std::vector<double> in = {p, chunk}, data;
  for (int i = 0; i < n; ++i) {
    double a = g.next(), b = g.next(), c = g.next();
    double row[p] = {a * 3, a + b, 2 * c - a};
    if (i == 17) row[1] = NAN;
    for (double v : row) data.push_back(v);
  }
  in.insert(in.end(), data.begin(), data.end());
  std::vector<double> want = oracle("", in, "quadcov_reference.py");
  ASSERT_EQ(want.size(), 12u) << "the reference implementation did not run";
  DQKQuadCov q(chunk, p);
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < n; ++i) q.addRow(&data[i * p]);
    q.process();
    q.nextStage();
  }
  for (int i = 0; i < p; ++i) EXPECT_EQ(q.getLocVector()[i], want[i]);
  for (int k = 0; k < p * p; ++k) EXPECT_REL(q.getCovMatrix()[k], want[3 + k], 1e-12) << k;
}

TEST(QuadCov, EdgeCases) {
  // Scales 10 and 0: the threshold (10 + 1) 2^-52 makes the constant column unusable.
  DQKQuadCov q(5, 3);
  double iqr = 10 / 0.7413011092528006;
  for (int i = 0; i < 8; ++i) {
    double row[3] = {i < 5 ? 0.0 : iqr, 4.0, (double)i};
    q.addRow(row);
    if (i == 5) {
      EXPECT_FALSE(q.sufficientData());
    }
    if (i == 6) {
      EXPECT_TRUE(q.sufficientData());
    }
  }
  q.process();
  q.nextStage();
  EXPECT_NEAR(q.getScales()[0], 10.0, 1e-12);
  EXPECT_EQ(q.getUsableColumns()[0], 1);
  EXPECT_EQ(q.getUsableColumns()[1], 0);
  EXPECT_EQ(q.getUsableColumns()[2], 1);
  double loc0 = q.getLocVector()[0], loc2 = q.getLocVector()[2], s2 = q.getScales()[2];
  int flags[3] = {1, 0, 1};
  q.decreaseDimension(flags);
  EXPECT_EQ(q.getDimension(), 2);
  EXPECT_EQ(q.getLocVector()[0], loc0);
  EXPECT_EQ(q.getLocVector()[1], loc2);
  EXPECT_EQ(q.getScales()[1], s2);
  // Rows with a missing value do not count as complete.
  DQKQuadCov r(10, 3);
  double bad[3] = {1, NAN, 2}, good[3] = {1, 2, 3};
  for (int i = 0; i < 10; ++i) r.addRow(bad);
  for (int i = 0; i < 6; ++i) r.addRow(good);
  EXPECT_FALSE(r.sufficientData());
  r.addRow(good);
  EXPECT_TRUE(r.sufficientData());
}

TEST(QuadCov, ConcordantDiscordantAndEmptyPairs) {
  // Columns 0 and 1 concordant (r = 1 is replaced by 0), 0 and 2 discordant
  // (r = -1 kept); column 3 is missing wherever 0 is known, so the pair (0, 3)
  // has no counted row and correlation 0.
  const int n = 40;
  DQKQuadCov q(16, 4);
  std::vector<double> rows;
  for (int i = 0; i < n; ++i) {
    double v = i + 1;
    double row[4] = {i % 2 ? v : NAN, v, -v, i % 2 ? NAN : v};
    rows.insert(rows.end(), row, row + 4);
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < n; ++i) q.addRow(&rows[4 * i]);
    q.process();
    q.nextStage();
  }
  for (int i = 0; i < n; ++i) q.addRow(&rows[4 * i]);
  q.process();
  q.nextStage();
  double* c = q.getCovMatrix();
  for (int k = 0; k < 16; ++k) EXPECT_FALSE(std::isnan(c[k])) << k;
}
