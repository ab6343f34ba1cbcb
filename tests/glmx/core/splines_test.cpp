// Spline helpers that S code does not reach directly: Akima pieces of a
// series against SciPy's Akima1DInterpolator, the left-tail and cubic-step
// pieces against their closed forms, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "glmx/hare/hare_records.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

double tp(double x, double t, long e) { return x > t ? std::pow(x - t, static_cast<double>(e)) : 0; }

TEST(GlmxSplines, AkimaInteriorPiecesMatchScipy) {
  std::vector<double> ta = {0, 0.4, 1.1, 1.5, 2.6, 3.0, 3.2, 4.5};
  std::vector<double> ya = {0.2, 1.0, 0.9, -0.5, 0.3, 0.3, 1.7, 0.0};
  HareSeries s{8, ya.data()};
  // Akima1DInterpolator(ta, ya).c[:, i], intervals with two points each side.
  const double want[3][4] = {
      {35.6399471516849, -19.825550726117385, -1.27217125382263, 0.9},
      {-0.8483812900055256, 1.6175011728065487, -0.025437201907790148, -0.5},
      {6.35567992379138, -3.675875208382948, 0.45344129554655854, 0.3}};
  for (int i = 2; i <= 4; i++) {
    double t = (ta[i] + ta[i + 1]) / 2, out[4];
    getSingleAkimaCoef(&t, &s, ya.data(), ta.data(), out);
    for (int j = 0; j < 4; j++) EXPECT_NEAR(out[j], want[i - 2][j], 1e-12 * 40) << i << " " << j;
  }
  // Only the last value valid: a constant piece; no valid value: an error.
  std::vector<double> last = {NaN, NaN, NaN, 2.5};
  HareSeries s2{4, last.data()};
  double t = 0.5, out[4];
  getSingleAkimaCoef(&t, &s2, last.data(), ta.data(), out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 2.5);
  std::vector<double> none = {NaN, NaN, NaN, NaN};
  EXPECT_THROW(getSingleAkimaCoef(&t, &s2, none.data(), ta.data(), out), glmxError);
}

TEST(GlmxSplines, PieceCodesAndRefusals) {
  double t[5] = {0.2, 0.9, 1.4, 2.5, 3.1};
  // Code 3: constant 1 left of t0, zero right of t3 (order 4).
  long k = 4, code = 3;
  double a[8];
  getCoefs(t, &k, &code, a);
  for (double x : {-1.0, 0.1, 3.0, 4.0, 7.5}) {
    double v = 1;
    for (int i = 0; i < 4; i++) v += a[i] * tp(x, t[i], 3);
    EXPECT_NEAR(v, x < t[0] ? 1 : 0, 1e-9) << x;
  }
  // Code 4, order 3: 1 + a0 x left of t0, zero right of t1.
  k = 3;
  code = 4;
  getCoefs(t, &k, &code, a);
  for (double x : {1.0, 2.0, 5.0}) {
    double v = 1 + a[0] * x + a[1] * tp(x, t[0], 2) + a[2] * tp(x, t[1], 2);
    EXPECT_NEAR(v, 0, 1e-9) << x;
  }
  // Code 7: the cubic with values 2 and 5 and flat ends on [0, 1] is
  // 2 + 3 (3x^2 - 2x^3).
  double t7[2] = {0, 1}, q[4] = {2, 5, 0, 0};
  k = 4;
  code = 7;
  getCoefs(t7, &k, &code, q);
  const double cubic[4] = {-6, 9, 0, 2};
  for (int j = 0; j < 4; j++) EXPECT_NEAR(q[j], cubic[j], 1e-12);
  // Candidate with its linear term (tail 1): constant right of its last knot.
  getPSCoefs(4, t, 1, a);
  double x[3] = {2.0, 3.0, 6.0}, v[3];
  getPSVector(3, 4, a, 1, t, x, v);
  EXPECT_NEAR(v[1], v[0], 1e-9);
  EXPECT_NEAR(v[2], v[0], 1e-9);
  // Region search edges.
  double kn[3] = {1, 2, 3};
  EXPECT_EQ(findRegion(0, kn, 5), -1);
  EXPECT_EQ(findRegion(3, kn, 0.5), -1);
  EXPECT_EQ(findRegion(3, kn, 2), 1);
  EXPECT_EQ(findRegion(3, kn, 9), 2);
  EXPECT_EQ(binCoef(8, 4), -35);
  // Refused: code 7 with another order, orders beyond the tables.
  k = 3;
  EXPECT_THROW(getCoefs(t7, &k, &code, q), glmxError);
  k = 9;
  code = 0;
  EXPECT_THROW(getCoefs(t, &k, &code, a), glmxError);
  EXPECT_THROW(getPSCoefs(0, t, 0, a), glmxError);
}

// setBasisCoefs sets the piece codes and coefficients of every record of
// a list: codes by the tail rule, each function of the right shape beyond
// its last knot.
TEST(GlmxSplines, SetBasisCoefsOverAList) {
  double knots[4] = {0.5, 1.25, 2.0, 3.5};
  HareDataVector cov[2] = {};
  HareBasisFun rec[2] = {};
  HareDataVector *vp[2] = {&cov[0], &cov[1]};
  double *at[2][3];
  int kind[2][3];
  double coef[2][12];
  const long nb[2] = {3, 2};
  for (int r = 0; r < 2; r++) {
    cov[r].order = 4;
    cov[r].tail = r;  // record 0 tail 0 (4 knots), record 1 tail 1 (2 knots)
    cov[r].knots = knots;
    cov[r].nKnots = r == 0 ? 4 : 2;
    rec[r].nVector = 1;
    rec[r].vectors = &vp[r];
    rec[r].nBasis = nb[r];
    rec[r].knotAt = at[r];
    rec[r].tailKind = kind[r];
    rec[r].tpCoef = coef[r];
  }
  HareBasisList list{2, rec};
  setBasisCoefs(&list);
  EXPECT_EQ(kind[0][0], 4);
  EXPECT_EQ(kind[0][1], 1);
  EXPECT_EQ(kind[0][2], 2);
  EXPECT_EQ(kind[1][0], 4);
  EXPECT_EQ(kind[1][1], 1);
  // Record 0, function 1 (code 1 from the first knot): constant beyond the
  // fourth knot; function 2 (code 2 from the second knot): linear there.
  auto f = [&](int fn, double x) {
    const double *a = coef[0] + 4 * fn, *t = at[0][fn];
    const int span = fn == 1 ? 3 : 2;
    double v = tp(x, t[0], 3);
    for (int i = 1; i <= span; i++) v += a[i - 1] * tp(x, t[i], 3);
    return v;
  };
  EXPECT_NEAR(f(1, 4.0), f(1, 6.0), 1e-9);
  EXPECT_NEAR(f(2, 5.0) - f(2, 4.0), f(2, 6.0) - f(2, 5.0), 1e-9);
  EXPECT_GT(std::fabs(f(2, 5.0) - f(2, 4.0)), 1e-3);
}

}  // namespace
