// Set-up and fitting helpers of hazard regression that S code does not
// reach directly: the compaction of candidate knots and the generalised
// inverse of the information matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "glmx/hare_fit.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"

namespace {

TEST(HareFit, NonrepMergesTrimsAndCumulates) {
  // (1, 2, 2, 3, 4, 5), weights 1, minDis 0: the value 1 is never walked,
  // the first and last merged entries are trimmed: 3 and 4 remain with
  // cumulative weights 3 and 4.
  double v[6] = {1, 2, 2, 3, 4, 5}, w[6] = {1, 1, 1, 1, 1, 1};
  ASSERT_EQ(nonrep(v, w, 6, 0), 2);
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], 4);
  EXPECT_EQ(w[0], 3);
  EXPECT_EQ(w[1], 4);
  // A spacing larger than the whole weight leaves nothing.
  double v2[6] = {1, 2, 2, 3, 4, 5}, w2[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(nonrep(v2, w2, 6, 10), 0);
  // Trailing entries of negative weight are dropped, runs within 1e-12
  // merged with absolute weights.
  double v3[6] = {0, 1, 1 + 1e-13, 2, 3, 4}, w3[6] = {1, 0.5, -0.5, 1, 1, -0.5};
  ASSERT_EQ(nonrep(v3, w3, 6, 0), 1);
  EXPECT_EQ(v3[0], 2);
  EXPECT_EQ(w3[0], 2);
}

TEST(HareFit, GeneralisedInverseLeavesAZeroColumnOut) {
  S_init(0, nullptr);
  // [[4, 2, 0], [2, 3, 0], [0, 0, 0]]: the zero column contributes nothing
  // and the rest is the inverse of [[4, 2], [2, 3]] = [[3, -2], [-2, 4]] / 8.
  double M[9] = {4, 2, 0, 2, 3, 0, 0, 0, 0};
  double e[3], z[9], w1[3], w2[3], d[3];
  EXPECT_EQ(getGenInverse(3, M, e, z, w1, w2, d), 0);
  const double want[9] = {3.0 / 8, -2.0 / 8, 0, -2.0 / 8, 4.0 / 8, 0, 0, 0, 0};
  for (int i = 0; i < 9; i++) {
    EXPECT_NEAR(M[i], want[i], 1e-14) << i;
    EXPECT_FALSE(std::isnan(M[i])) << i;
  }
}

}  // namespace
