// Time-axis helpers: interpolants of a series with missing values, products
// and compositions of polynomials, and knot crossings along time, against
// closed forms and numpy.polymul.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "glmx/hare/hare_time.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const char kAllMissing[] =
    "all observed data on a time dependent predictor is missing for at least one subject";

template <class F>
std::string failure(F f) {
  try {
    f();
  } catch (glmxError &e) {
    return e.message;
  }
  return "";
}

TEST(HareTime, LinearInterpolant) {
  std::vector<double> tm = {1, 2, 4, 5}, v = {NaN, 3, NaN, 7};
  HareSeries s{4, v.data()}, ts{4, tm.data()};
  // t, value, slope, intercept
  const double table[][4] = {{0.5, 3, 0, 3},           {2, 3, 0, 3},  // first non-missing
                             {3, 13.0 / 3, 4.0 / 3, 1.0 / 3},        // across the gap
                             {5, 7, 0, 7},             {6, 7, 0, 7}};
  for (const auto &r : table) {
    double piece[2], t = r[0];
    EXPECT_NEAR(getLinearInterpolant(&s, &ts, &t, piece), r[1], 1e-15) << r[0];
    EXPECT_NEAR(piece[0], r[2], 1e-15) << r[0];
    EXPECT_NEAR(piece[1], r[3], 1e-15) << r[0];
  }
  // An interior time point returns its own value.
  std::vector<double> full = {1, 3, 2, 7};
  HareSeries sf{4, full.data()};
  double piece[2], t = 4;
  EXPECT_DOUBLE_EQ(getLinearInterpolant(&sf, &ts, &t, piece), 2);
  std::vector<double> none = {NaN, NaN, NaN, NaN};
  HareSeries sn{4, none.data()}, empty{0, nullptr};
  EXPECT_EQ(failure([&] { getLinearInterpolant(&sn, &ts, &t, piece); }), kAllMissing);
  EXPECT_EQ(failure([&] { getLinearInterpolant(&empty, &ts, &t, piece); }),
            "an observation on a time dependent predictor contains no data");
}

TEST(HareTime, ConstInterpolant) {
  std::vector<double> tm = {1, 2, 4}, v = {10, NaN, 30};
  HareSeries s{3, v.data()}, ts{3, tm.data()};
  const double table[][2] = {{2, 10}, {3, 10}, {4, 30}, {4.5, 30}, {1.5, 10}};
  for (const auto &r : table) EXPECT_EQ(getConstInterpolant(&s, &ts, &r[0]), r[1]) << r[0];
  double t = 1;
  EXPECT_EQ(failure([&] { getConstInterpolant(&s, &ts, &t); }), kAllMissing);
}

TEST(HareTime, PolynomialProductAndComposition) {
  double a[3] = {1, -2, 3}, b[2] = {4, 5}, c[6];
  long na = 3, nb = 2, nc = 0;
  multiplyPoly(&na, a, &nb, b, &nc, c);
  ASSERT_EQ(nc, 4);
  const double want[4] = {4, -3, 2, 15};  // numpy.polymul([1, -2, 3], [4, 5])
  for (int i = 0; i < 4; i++) EXPECT_EQ(c[i], want[i]);
  double z[2] = {0, 1}, zero[2] = {0, 0};
  long two = 2;
  for (double &v : c) v = 99;
  multiplyPoly(&two, z, &two, zero, &nc, c);
  ASSERT_EQ(nc, 3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(c[i], 0);

  // 2 v^2 - v + 3 at v = 0.5 t + 1 is 0.5 t^2 + 1.5 t + 4.
  double p[3] = {2, -1, 3}, lin[2] = {0.5, 1}, out[8];
  long n = 3, len = 2, outLen = 0;
  compoundPoly(&n, p, &len, lin, &outLen, out);
  ASSERT_EQ(outLen, 3);
  EXPECT_DOUBLE_EQ(out[0], 0.5);
  EXPECT_DOUBLE_EQ(out[1], 1.5);
  EXPECT_DOUBLE_EQ(out[2], 4);
  double ident[2] = {1, 0};
  compoundPoly(&n, p, &len, ident, &outLen, out);
  for (int i = 0; i < 3; i++) EXPECT_EQ(out[i], p[i]);
  long one = 1;
  compoundPoly(&one, p + 2, &len, lin, &outLen, out);
  ASSERT_EQ(outLen, 1);
  EXPECT_EQ(out[0], 3);
  long len3 = 3;  // only the linear part is composed, right-aligned
  compoundPoly(&n, p, &len3, lin, &outLen, out);
  ASSERT_EQ(outLen, 5);
  const double w5[5] = {0, 0, 0.5, 1.5, 4};
  for (int i = 0; i < 5; i++) EXPECT_DOUBLE_EQ(out[i], w5[i]);
}

TEST(HareTime, LinearTimeCrossings) {
  const double knots[3] = {1, 2, 3};
  struct Case {
    double s, c, t;
    long region;
    double crossing;
  };
  const Case cases[] = {
      {0.5, 0, 3, 0, 4},           // 1.5 rising: reaches 2 at t = 4
      {0.5, 0, 4, 1, 6},           // on the knot: the next one
      {0.5, 0, 3.999999, 1, 6},    // within 1e-6 of the crossing: skipped
      {1, 0, 5, 2, 0},             // above the last knot: none ahead
      {-1, 5, 1, 2, 2},            // 4 falling: reaches 3 at t = 2
      {-1, 5, 2.999999, 0, 4},     // just past the knot at 2: skip to 1
      {-1, 5, 4.5, -1, 0},         // below the first knot
      {0, 2.5, 1, 1, 0},           // constant: no crossing
  };
  for (const Case &k : cases) {
    double lin[2] = {k.s, k.c}, cross = -1;
    EXPECT_EQ(getLinearTime(lin, 3, knots, k.t, &cross), k.region) << k.s << " " << k.t;
    EXPECT_NEAR(cross, k.crossing, 1e-12) << k.s << " " << k.t;
  }
}

}  // namespace

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "glmx/hare/hare_data.h"

namespace {

struct Grid {
  long count = 0, capacity = 2;
  double *time;
  int *type;
  Grid() {
    S_init(0, nullptr);
    time = static_cast<double *>(S_alloc(2, sizeof(double), S_evaluator));
    type = static_cast<int *>(S_alloc(2, sizeof(int), S_evaluator));
  }
};

std::vector<std::pair<double, int>> points(const Grid &g) {
  std::vector<std::pair<double, int>> v;
  for (long i = 0; i < g.count; i++) v.emplace_back(g.time[i], g.type[i]);
  return v;
}

using P = std::vector<std::pair<double, int>>;

TEST(HareTime, TimeGridOfOneObservation) {
  // Uncensored, no series, no knots: the time alone.
  Grid g0;
  buildTimeGrid(0, nullptr, 0, nullptr, 1, 1, 2.5, 0, 0, 0, 0, nullptr, &g0.count, &g0.time,
                &g0.type, &g0.capacity, 0, nullptr, nullptr);
  EXPECT_EQ(points(g0), (P{{2.5, 0}}));
  // Series points 0, 1, 2.5, time knots 1, 2, left truncation at 0.5: the
  // knot at a series point is one point of type 3; the grid grows past its
  // starting room of two.
  const double A[3] = {0, 1, 2.5}, B[2] = {1, 2};
  Grid g;
  buildTimeGrid(3, A, 2, B, 1, 2, 3, 0, 0.5, 0, 0, nullptr, &g.count, &g.time, &g.type,
                &g.capacity, 0, nullptr, nullptr);
  EXPECT_EQ(points(g), (P{{0, 2}, {0.5, 0}, {1, 3}, {2, 1}, {2.5, 2}, {3, 0}}));
  EXPECT_GE(g.capacity, 6);
  // Interval censoring adds its lower end, extra points those between.
  const double extra[2] = {0.2, 5};
  Grid g2;
  buildTimeGrid(0, nullptr, 0, nullptr, 3, 1, 3, 1.5, 0, 0, 0, nullptr, &g2.count, &g2.time,
                &g2.type, &g2.capacity, 2, extra, nullptr);
  EXPECT_EQ(points(g2), (P{{0.2, 0}, {1.5, 0}, {3, 0}}));
}

TEST(HareTime, TimeGridFollowsKnotCrossings) {
  // A covariate rising from 0 to 2 between series points 0 and 2, then
  // constant: it crosses its knots 0.5 and 1.5 at those times.
  double series[2 + 4] = {2, 2, 1, 0, 0, 2};
  double *coef[1] = {series};
  double kn[2] = {0.5, 1.5}, first[1] = {0}, lastv[1] = {2};
  HareDataVector v{};
  v.timeDependent = 1;
  v.interpCoef = coef;
  v.nKnots = 2;
  v.knots = kn;
  v.firstValue = first;
  v.lastValue = lastv;
  HareDataVector *vs[1] = {&v};
  HareBasisFun rec{};
  rec.nVector = 1;
  rec.vectors = vs;
  rec.timeFlag = 1;
  HareBasisFun *act[1] = {&rec};
  HareModel m{};
  m.nActiveTime = 1;
  m.activeTime = act;
  const double A[3] = {0, 2, 4};
  Grid g;
  buildTimeGrid(3, A, 0, nullptr, 0, 1, 4, 0, 0, 0, 0, &m, &g.count, &g.time, &g.type,
                &g.capacity, 0, nullptr, nullptr);
  EXPECT_EQ(points(g), (P{{0, 2}, {0.5, 0}, {1.5, 0}, {2, 2}, {4, 2}}));
  // The same crossings from the extra knots of the vector itself.
  Grid g2;
  buildTimeGrid(3, A, 0, nullptr, 0, 1, 4, 0, 0, 0, 0, nullptr, &g2.count, &g2.time, &g2.type,
                &g2.capacity, -2, kn, &v);
  EXPECT_EQ(points(g2), (P{{0, 2}, {0.5, 0}, {1.5, 0}, {2, 2}, {4, 2}}));
  // The interpolant's pieces: before, inside, after.
  double lin[2];
  EXPECT_EQ(getInterpolant(0, 0, -1, &v, lin, 0.3), 0);
  EXPECT_EQ(getInterpolant(0, 0, 0, &v, lin, 0.3), 0.3);
  EXPECT_EQ(lin[0], 1);
  EXPECT_EQ(getInterpolant(0, 0, 2, &v, lin, 9), 2);
  EXPECT_EQ(lin[0], 0);
}

}  // namespace

namespace {

void termPS(long n, double *columns, HareBasisFun *basis, double *coefficients, double *eta) {
  for (long f = 0; f < basis->nBasis; f++)
    for (long j = 0; j < n; j++) eta[j] += coefficients[f] * columns[f * n + j];
}

double horner(const double *p, long len, double t) {
  double v = 0;
  for (long i = 0; i < len; i++) v = v * t + p[i];
  return v;
}

TEST(HareTime, LinearPredictorSplit) {
  double X[3 * 3] = {1, 1, 1, 0.5, 1.5, 2.5, -1, 0, 2}, beta[3] = {0.2, -0.4, 3};
  HareBasisFun a{}, b{};
  a.nBasis = 1;
  a.getTerm = termPS;
  b.nBasis = 2;
  b.firstCoef = 1;
  b.timeFlag = 1;
  b.getTerm = termPS;
  HareBasisFun *act[2] = {&a, &b};
  HareModel m{};
  m.nActive = 2;
  m.active = act;
  m.beta = beta;
  HareDesign d{3, 3, X};
  double fixed[3] = {9, 9, 9}, timed[3] = {9, 9, 9};
  splitLinearPredictor(&m, &d, fixed, timed);
  for (int j = 0; j < 3; j++) {
    EXPECT_DOUBLE_EQ(fixed[j], 0.2);
    EXPECT_DOUBLE_EQ(timed[j], -0.4 * X[3 + j] + 3 * X[6 + j]);
  }
}

TEST(HareTime, BasisTimePolynomial) {
  // (v - 1)^3 + 0.5 (v - 2)^3 past both knots is 1.5 v^3 - 6 v^2 + 9 v - 5;
  // tail code 1 adds the last coefficient to the linear term.
  const double knots[2] = {1, 2}, coef[3] = {0.5, 0, 0.7};
  HareDataVector axis{};
  axis.time = 1;
  axis.order = 4;
  double out[8];
  getBasisTimePoly(2, knots, coef, 0, 0, &axis, 2.5, out);
  const double want[4] = {1.5, -6, 9, -5};
  for (int i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(out[i], want[i]);
  axis.tail = 1;
  getBasisTimePoly(2, knots, coef, 0, 0, &axis, 2.5, out);
  EXPECT_DOUBLE_EQ(out[2], 9.7);
  getBasisTimePoly(0, knots, coef, 0, 0, &axis, 2.5, out);
  EXPECT_EQ(out[3], 1);
  // A series covariate v = 2 t + 0.5 on this piece: the polynomial in t.
  double entry[4] = {2, 1, 2, 0.5}, *ic[1] = {entry};
  HareDataVector cov{};
  cov.order = 4;
  cov.interpOrder = 2;
  cov.timeDependent = 1;
  cov.interpCoef = ic;
  getBasisTimePoly(2, knots, coef, 0, 0, &cov, 1.1, out);
  const double v = 2 * 1.1 + 0.5;
  EXPECT_NEAR(horner(out, 4, 1.1), std::pow(v - 1, 3) + 0.5 * std::pow(v - 2, 3), 1e-12);
  EXPECT_NEAR(horner(out, 4, 0.3), std::pow(1.1 - 1, 3) + 0.5 * std::pow(1.1 - 2, 3), 1e-12);
}

TEST(HareTime, ProductMomentsAndCrossBlock) {
  // (t + 2)(3 t) = 3 t^2 + 6 t against the moments 1, 1/2, 1/3 of [0, 1].
  double p1[2] = {1, 2}, p2[4] = {9, 9, 3, 0};
  long map[4] = {1, 0, 0, 2};  // region 1: slot 1 holds function 2
  HareDataVector cov{};
  cov.order = 2;
  HareDataVector *vs[1] = {&cov};
  HareBasisFun r1{}, r2{};
  r1.nVector = 2;
  r1.nBasis = 1;
  r1.polyLen = 2;
  r1.polyOut = p1;
  r2.nVector = 1;
  r2.vectors = vs;
  r2.regionMap = map;
  r2.dropIndex = 1;
  r2.firstCoef = 1;
  r2.polyLen = 2;
  r2.polyOut = p2;
  const double moments[3] = {1, 0.5, 1.0 / 3};
  double out[9] = {0};
  addPolyProductMoments(&r1, &r2, moments, 3, out);
  EXPECT_DOUBLE_EQ(out[2 * 3 + 0], 4);
  for (int i = 0; i < 9; i++)
    if (i != 6) {
      EXPECT_EQ(out[i], 0) << i;
    }

  double X[2 * 3] = {1, 1, 0.5, 1.5, -1, 2}, w = 2, values[3] = {0, 7, 8};
  HareBasisFun a{}, b{};
  a.nBasis = 1;
  b.nBasis = 2;
  b.firstCoef = 1;
  HareDesign d{2, 3, X};
  double blk[9] = {0};
  setCrossBlock(&a, &b, &d, 1, values, &w, 3, blk);
  EXPECT_DOUBLE_EQ(blk[0 + 3 * 1], 1 * 1.5 * 2);
  EXPECT_DOUBLE_EQ(blk[0 + 3 * 2], 1 * 2 * 2);
  b.timeFlag = 1;
  setCrossBlock(&a, &b, &d, 1, values, &w, 3, blk);
  EXPECT_DOUBLE_EQ(blk[0 + 3 * 1], 7);
  EXPECT_DOUBLE_EQ(blk[0 + 3 * 2], 8);
}

}  // namespace

namespace {

TEST(HareTime, CubicInterpolantMatchesScipyAkima) {
  std::vector<double> ta = {0, 0.4, 1.1, 1.5, 2.6, 3.0, 3.2, 4.5};
  std::vector<double> ya = {0.2, 1.0, 0.9, -0.5, 0.3, 0.3, 1.7, 0.0};
  HareSeries s{8, ya.data()}, ts{8, ta.data()};
  // scipy.interpolate.Akima1DInterpolator(ta, ya)(t)
  const double table[][2] = {{1.2, 0.6101673145082486},
                             {1.5, -0.5},
                             {2.0, -0.21439096900294863},
                             {2.9, 0.2768069778518695}};
  for (const auto &r : table) {
    double coef[4];
    EXPECT_NEAR(getCubicInterpolant(&s, &ts, &r[0], coef), r[1], 1e-12) << r[0];
  }
}

}  // namespace
