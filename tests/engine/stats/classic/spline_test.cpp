// The cubic spline against SciPy's CubicSpline (its second derivatives at
// the knots, put into the interpolation formula at the points we write),
// scaling steps and correlation matrices worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/classic/classic.h"
#include "classic_tables.h"

namespace {

struct Out {
  std::vector<float> x, y;
};

Out run_spline(std::vector<float> x, std::vector<float> y, float end, f_int periodic, float xmin,
               float xmax, f_int nper, f_int capacity) {
  f_int n = (f_int)x.size();
  std::vector<float> diag(n), rhs(n);
  Out o{std::vector<float>(capacity), std::vector<float>(capacity)};
  f_int nout = capacity;
  spline_(x.data(), y.data(), &n, diag.data(), rhs.data(), &end, &periodic, &xmin, &xmax, &nper,
          o.x.data(), o.y.data(), &nout);
  o.x.resize(nout);
  o.y.resize(nout);
  return o;
}

// The cubic with second derivatives M at the knots, at t.
double reference(const double *x, const double *y, const double *M, int n, double t) {
  int i = 0;
  while (i < n - 2 && t > x[i + 1]) ++i;
  const double h = x[i + 1] - x[i], B = (t - x[i]) / h, A = 1 - B;
  return A * y[i] + B * y[i + 1] + ((A * A * A - A) * M[i] + (B * B * B - B) * M[i + 1]) * h * h / 6;
}

void check_against(const double *ys, const double *M, f_int periodic) {
  std::vector<float> x(SP_X, SP_X + 9), y(ys, ys + 9);
  Out o = run_spline(x, y, 0, periodic, x[0], x[8], 100, 400);
  ASSERT_GT(o.x.size(), 50u);
  for (size_t k = 0; k < o.x.size(); ++k) {
    if (k > 0) {
      EXPECT_LT(o.x[k], o.x[k - 1]);  // written from the right
    }
    EXPECT_NEAR(o.y[k], reference(SP_X, ys, M, 9, o.x[k]), 2e-5) << o.x[k];
  }
  EXPECT_FLOAT_EQ(o.x.back(), x[0]);
  EXPECT_FLOAT_EQ(o.x.front(), x[8]);
  EXPECT_NEAR(o.y.back(), ys[0], 1e-6);
}

TEST(Spline, NaturalMatchesCubicSpline) { check_against(SP_Y, SP_M_NATURAL, 0); }
TEST(Spline, PeriodicMatchesCubicSpline) { check_against(SP_YP, SP_M_PERIODIC, 1); }

TEST(Spline, Edges) {
  // a straight line: second derivatives 0, output on the line
  Out line = run_spline({0, 1, 3, 4}, {1, 3, 7, 9}, 0, 0, 0, 4, 8, 100);
  for (size_t k = 0; k < line.x.size(); ++k) EXPECT_NEAR(line.y[k], 1 + 2 * line.x[k], 1e-5);
  EXPECT_EQ(run_spline({0, 1}, {0, 1}, 0, 0, 0, 1, 10, 100).x.size(), 0u);
  EXPECT_EQ(run_spline({0, 2, 1, 3}, {0, 1, 2, 3}, 0, 0, 0, 3, 10, 100).x.size(), 0u);
  // a short capacity: exactly that many points, the rightmost ones
  Out full = run_spline({0, 1, 3, 4}, {1, 0, 2, 1}, 0, 0, 0, 4, 8, 100);
  Out part = run_spline({0, 1, 3, 4}, {1, 0, 2, 1}, 0, 0, 0, 4, 8, 5);
  ASSERT_EQ(part.x.size(), 5u);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(part.x[k], full.x[k]);
  // only points within [xmin, xmax]
  Out window = run_spline({0, 1, 3, 4}, {1, 0, 2, 1}, 0, 0, 1.5f, 2.5f, 10, 100);
  for (float t : window.x) EXPECT_TRUE(t >= 1.5f && t <= 2.5f);
}

TEST(Scaling, AdditiveConstant) {
  // 3 points: d12 = 1, d13 = 1, d23 = 5 (violates the triangle inequality by 3)
  std::vector<float> d = {0, 1, 1, 1, 0, 5, 1, 5, 0};
  f_int n = 3;
  float c;
  addc_(d.data(), &n, &c);
  EXPECT_FLOAT_EQ(c, 3);
  std::vector<float> metric = {0, 3, 4, 3, 0, 5, 4, 5, 0};
  addc_(metric.data(), &n, &c);
  EXPECT_LE(c, 0);
  f_int two = 2;
  addc_(metric.data(), &two, &c);
  EXPECT_EQ(c, -1.0e38f);
}

TEST(Scaling, CentredInnerProducts) {
  // centred points -1, 0, 1 on a line: inner products x_i x_j
  std::vector<float> d = {0, 1, 2, 1, 0, 1, 2, 1, 0}, work(3);
  f_int n = 3;
  float c = 0;
  sclpro_(d.data(), &n, work.data(), &c);
  const float want[] = {1, 0, -1, 0, 0, 0, -1, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(d[i], want[i], 1e-6) << i;
}

TEST(Correlation, ClassicalAndTrimmed) {
  std::vector<float> x = {1, 2, 3, 4, 5, 1, 1, 1, 1, 1}, y = {2, 4, 6, 8, 11};
  f_int n = 5, p = 2, q = 1, yes = 1, no = 0;
  std::vector<float> r(2);
  std::vector<float> xc = x, yc = y;
  corvar_(xc.data(), &n, &p, yc.data(), &q, &yes, r.data());
  // cov(x, y): x centred -2..2, y centred -4.2, -2.2, -0.2, 1.8, 4.8
  EXPECT_NEAR(r[0], (8.4 + 2.2 + 0 + 1.8 + 9.6) / 4, 1e-5);
  EXPECT_EQ(r[1], 0);
  xc = x;
  yc = y;
  corvar_(xc.data(), &n, &p, yc.data(), &q, &no, r.data());
  const double syy = 4.2 * 4.2 + 2.2 * 2.2 + 0.04 + 1.8 * 1.8 + 4.8 * 4.8;
  EXPECT_NEAR(r[0], 22 / std::sqrt(10 * syy), 1e-6);
  EXPECT_TRUE(std::isnan(r[1]));  // a constant column
  f_int one = 1;
  xc = x;
  yc = y;
  corvar_(xc.data(), &one, &p, yc.data(), &q, &yes, r.data());
  EXPECT_EQ(r[0], 0);
  // trimmed correlation with trim 0 equals (var(a) - var(b))/(var(a) + var(b)) of the standardised sums
  std::vector<float> u = {1, 2, 3, 4, 5}, v = {2, 1, 4, 3, 5}, work(10);
  float trim = 0;
  const float rc = corssd_(u.data(), v.data(), &n, &trim, work.data());
  EXPECT_NEAR(rc, 0.8, 1e-5);  // equals the Pearson correlation when trim is 0
  float half = 0.5f;
  EXPECT_THROW(corssd_(u.data(), v.data(), &n, &half, work.data()), s_unwind);
  EXPECT_THROW(corssd_(u.data(), v.data(), &one, &trim, work.data()), s_unwind);
  std::vector<float> res(1);
  cormts_(u.data(), &n, &one, v.data(), &one, &trim, res.data());
  EXPECT_NEAR(res[0], 0.8, 1e-5);
  std::vector<float> cst = {3, 3, 3, 3, 3};
  EXPECT_TRUE(std::isnan(corssd_(u.data(), cst.data(), &n, &trim, work.data())));
}

}  // namespace
