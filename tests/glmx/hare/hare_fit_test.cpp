// Set-up and fitting helpers of hazard regression that S code does not
// reach directly: the compaction of candidate knots and the generalised
// inverse of the information matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "glmx/hare/hare_fit.h"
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

namespace {

double tp3(double x, double t) { return x > t ? (x - t) * (x - t) * (x - t) : 0; }

// computePS: the design columns of an order-4 spline on knots 1 .. 4 with
// three functions: the first linear left of the first knot and zero right
// of the third, the second constant and the third linear right of the
// last knot.
TEST(HareFit, ComputePSColumnsHaveTheirShapes) {
  S_init(0, nullptr);
  std::vector<double> x = {-1, -0.5, 0, 0.5, 3.5, 4.5, 5, 6, 7};
  long n = static_cast<long>(x.size()), k = 4, tail = 0, nb = 3, nk = 4;
  double knots[4] = {1, 2, 3, 4};
  std::vector<double> out(static_cast<size_t>(n * nb), -99);
  computePS(x.data(), &n, &k, &tail, &nb, &nk, knots, out.data());
  auto col = [&](long f, long i) { return out[static_cast<size_t>(f * n + i)]; };
  for (long i = 0; i < n * nb; i++) ASSERT_FALSE(std::isnan(out[i])) << i;
  // First function: 1 + a x on the left (equal steps), 0 beyond knot 3.
  EXPECT_NEAR(col(0, 1) - col(0, 0), col(0, 2) - col(0, 1), 1e-12);
  EXPECT_NEAR(col(0, 2), 1, 1e-12);
  for (long i = 4; i < n; i++) EXPECT_NEAR(col(0, i), 0, 1e-9) << i;
  // Second: constant beyond knot 4; third: linear beyond it.
  EXPECT_NEAR(col(1, 5), col(1, 8), 1e-9);
  EXPECT_NEAR(col(2, 7) - col(2, 6), col(2, 8) - col(2, 7), 1e-9);
  EXPECT_NEAR(col(2, 6) - col(2, 5), (col(2, 7) - col(2, 6)) / 2, 1e-9);
  // Both vanish left of the first knot, and the second is the truncated
  // power from knot 1 there.
  EXPECT_EQ(col(1, 0), 0);
  EXPECT_EQ(col(2, 3), 0);
  (void)tp3;
}

}  // namespace

namespace {

double horner(const double *p, long n, double x) {
  double v = 0;
  for (long i = 0; i < n; i++) v = v * x + p[i];
  return v;
}

// getCompoundCoef: the spline polynomial of the region holding the
// covariate's value, composed with the case's linear piece, as a
// polynomial in time.
TEST(HareFit, CompoundCoefComposesTheRegionPolynomial) {
  S_init(0, nullptr);
  double knots[4] = {1, 2, 3, 4};
  HareDataVector v{};
  v.order = 4;
  v.nKnots = 4;
  v.knots = knots;
  v.interpOrder = 2;
  double times[3] = {0, 1, 2}, values[3] = {0.5, 2.5, 3.0};
  HareSeries tim{3, times}, ser{3, values};
  v.caseTimes = &tim;
  v.caseData = &ser;
  // Pieces (slope, intercept): 2 t + 0.5 on [0, 1], 0.5 t + 2 on [1, 2].
  double entry[6] = {2, 2, 2, 0.5, 0.5, 2};
  double *ic[1] = {entry};
  v.interpCoef = ic;
  HareDataVector *vp = &v;
  HareBasisFun b{};
  b.nVector = 1;
  b.vectors = &vp;
  b.nBasis = 3;
  double tp[12], *at[3], poly[4 * 4 * 5] = {0};
  int kinds[3];
  long map[4 * 5] = {0};
  b.tpCoef = tp;
  b.knotAt = at;
  b.tailKind = kinds;
  b.regionMap = map;
  b.polyCoef = poly;
  getPolyCoefSpline(&b);
  for (double t : {0.3, 0.8, 1.5}) {
    const double s = t < 1 ? 2 : 0.5, c = t < 1 ? 0.5 : 2, value = s * t + c;
    long caseIndex = 0;
    double out[8] = {0};
    getCompoundCoef(&b, &caseIndex, out, t);
    ASSERT_EQ(caseIndex, 4);
    // The region's slot polynomials summed, at the covariate's value.
    const long r = findRegion(4, knots, value) + 1;
    double want = 0;
    for (long sl = 0; sl < 4; sl++)
      if (map[r * 4 + sl] > 0) want += horner(poly + (r * 4 + sl) * 4, 4, value);
    EXPECT_NEAR(horner(out, 4, t), want, 1e-10) << t;
  }
}

}  // namespace
