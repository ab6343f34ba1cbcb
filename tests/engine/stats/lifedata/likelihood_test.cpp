// Location-scale likelihood of censored and truncated data: the negative
// log-likelihood against scipy.stats (gumbel_l, norm, logistic, weibull_min),
// and the five derivatives against finite differences of fliket_.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "stats/lifedata/lifedata.h"

// Compares the censored and truncated likelihood with reference values, then its derivatives with
// finite differences, then the limits and small helpers. Data holds one fixed sample for flike_,
// while the derivative test feeds single observations to fliket_ and derivt_ as standardized
// deviates. The global lstd_ chooses between hard limits on deviates (0) and soft ones (1). Tests
// that change it set it back to 1 at their end, since later tests share it.
S_EXPORT float svrgacos_(float *x);
S_EXPORT float qchis_();
S_EXPORT float fxmu_(f_int *i, float *x, f_int *nrow, f_int *nter, float *b);

namespace {

// Six observations with two ends, stored by column: row i has its ends at y[i] and y[i + 6], so
// the fourth is the interval 1.9 to 2.6. Truncation bounds in ty use the same layout. With x all
// ones the location is theta[0] for every row, and theta[1] is the log of the scale.
struct Data {
  float y[12] = {1.2f, 0.4f, 2.5f, 1.9f, 0.7f, 3.1f, 1.2f, 0.4f, 2.5f, 2.6f, 0.7f, 3.1f};
  float codes[6] = {1, 2, 3, 4, 1, 2};
  float w[6] = {1, 2, 1, 1, 3, 1};
  float ty[12] = {0, 0.1f, 4.0f, 0.5f, 0.2f, 0, 0, 0.1f, 4.0f, 5.0f, 0.2f, 0};
  float tcodes[6] = {1, 3, 2, 4, 3, 1};
  double x[6] = {1, 1, 1, 1, 1, 1};
  double theta[2] = {1.1, std::log(0.8)};
  // nty is the number of truncation columns: 0 leaves ty and tcodes out of the likelihood, 2 uses
  // them.
  double run(f_int kdist, f_int nty) {
    f_int nrow = 6, nter = 1, ny = 2, nparm = 2;
    double cq = 0, dummy[4] = {0, 0, 0, 0};
    return flike_(y, x, codes, w, &nty, ty, tcodes, &nrow, &nter, &ny, dummy, dummy, dummy,
                  &kdist, theta, &nparm, &cq);
  }
};

TEST(LifeLikelihood, NegativeLogLikelihoodAgreesWithScipy) {
  lstd_ = 0;  // hard limits: no deviate here reaches them
  Data d;
  struct { f_int kdist, nty; double ref, tol; } cases[] = {
      {1, 0, 19.19540457263672, 1e-12}, {1, 2, 17.176071019404688, 1e-5},  // F capped above 2.5
      {3, 0, 10.76561459233046, 1e-12}, {3, 2, 9.866357520158772, 1e-12},
      {5, 0, 10.273356976885136, 1e-12}, {5, 2, 8.501658023710199, 1e-12},
      {6, 0, 10.273356976885136 + (double)1.2f + 3 * (double)0.7f, 1e-12},  // the log-scale Jacobian of exact values
  };
  for (auto &c : cases) EXPECT_NEAR(d.run(c.kdist, c.nty), c.ref, c.tol * c.ref) << c.kdist << c.nty;
  // The excess over the 19.195 of kdist 1 is 3.3 = 1·1.2 + 3·0.7, the weighted sum of the exact y
  // values, which is the same Jacobian term as for kdist 6.
  EXPECT_NEAR(d.run(2, 0), 22.495404584557647, 1e-11);  // Weibull lifetimes e^y
  // With a log-scale this large the function returns the fixed value 1e15.
  d.theta[1] = 39.5;
  EXPECT_EQ(d.run(1, 0), 1e15);
  lstd_ = 1;
}

TEST(LifeLikelihood, DerivativesMatchFiniteDifferences) {
  struct Case { f_int code, tcode; double y1, y2, t1, t2; };
  const Case cases[] = {{1, 1, 0.3, 0, 0, 0},  {2, 1, -0.4, 0, 0, 0}, {3, 1, 0.9, 0, 0, 0},
                        {4, 1, -0.5, 0.8, 0, 0}, {1, 2, 0.3, 0, 1.7, 0}, {2, 3, 0.4, 0, -1.0, 0},
                        {4, 4, -0.5, 0.8, -1.5, 2.2}, {5, 1, 0.2, 0.2, 0, 0}};
  // The step balances two errors in the second differences: truncation grows as h² = 1e-8, and
  // rounding as about 1e-16 / h² = 1e-8. Both stay far below the 2e-5 tolerance.
  const double mu = 0.2, sig = 0.9, h = 1e-4;
  for (f_int kdist : {1, 3, 5})
    for (const Case &c : cases) {
      // fliket_ takes deviates and the log scale, so moving m or s means standardizing all four
      // ends again before the call.
      auto l = [&](double m, double s) {
        double z1 = (c.y1 - m) / s, z2 = (c.y2 - m) / s, t1 = (c.t1 - m) / s, t2 = (c.t2 - m) / s;
        double ls = std::log(s);
        f_int code = c.code, tcode = c.tcode, nty = 2, k = kdist;
        return fliket_(&code, &z1, &z2, &ls, &nty, &tcode, &t1, &t2, &k);
      };
      double rec[5];
      double z1 = (c.y1 - mu) / sig, z2 = (c.y2 - mu) / sig, t1 = (c.t1 - mu) / sig,
             t2 = (c.t2 - mu) / sig;
      f_int code = c.code, tcode = c.tcode, nty = 2, k = kdist;
      derivt_(rec, &code, &z1, &z2, &nty, &tcode, &t1, &t2, &k);
      const double lm = (l(mu + h, sig) - l(mu - h, sig)) / (2 * h);
      const double ls = (l(mu, sig + h) - l(mu, sig - h)) / (2 * h);
      const double lmm = (l(mu + h, sig) - 2 * l(mu, sig) + l(mu - h, sig)) / (h * h);
      const double lss = (l(mu, sig + h) - 2 * l(mu, sig) + l(mu, sig - h)) / (h * h);
      const double lms = (l(mu + h, sig + h) - l(mu + h, sig - h) - l(mu - h, sig + h) +
                          l(mu - h, sig - h)) / (4 * h * h);
      // derivt_ receives deviates but no scale, so its results are in units of the scale: first
      // derivatives are multiplied by sig, second ones by sig² = 0.81 with the sign reversed. The
      // order is location, scale, then the location, mixed and scale second derivatives.
      const double ref[5] = {sig * lm, sig * ls, -sig * sig * lmm, -sig * sig * lms,
                             -sig * sig * lss};
      for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(rec[j], ref[j], 2e-5 * (1 + std::fabs(ref[j])))
            << "kdist " << kdist << " code " << c.code << " tcode " << c.tcode << " d" << j + 1;
    }
}

TEST(LifeLikelihood, LimitsQuantilesAndHelpers) {
  double z = 100;
  f_int k = 1;
  lstd_ = 1;
  const double soft = ztran_(&z, &k);
  EXPECT_LT(soft, 4.3);
  EXPECT_GT(soft, 4.25);
  lstd_ = 0;
  EXPECT_EQ(ztran_(&z, &k), 4.2);
  // the hard clamps of each family, and a NaN deviate taken to the lower one
  // (as fmax(NaN, lower) gives)
  const double hard[][3] = {{-100, -18.9, 4.2}, {-100, -7.9, 7.9}, {-100, -18.9, 18.9}};
  // A row holds a low input and the two clamps; kd runs over 1, 3 and 5. The value 0.25 lies
  // inside the limits of all three families and must come back unchanged.
  for (f_int fam = 0; fam < 3; ++fam) {
    f_int kd = 2 * fam + 1;
    double lo = hard[fam][0], hi = 100, mid = 0.25, nan = std::nan("");
    EXPECT_EQ(ztran_(&lo, &kd), hard[fam][1]);
    EXPECT_EQ(ztran_(&hi, &kd), hard[fam][2]);
    EXPECT_EQ(ztran_(&mid, &kd), 0.25);
    EXPECT_EQ(ztran_(&nan, &kd), hard[fam][1]);
  }
  lstd_ = 1;
  double three = 3;
  // Without the cap 1 - exp(-e^3) would be about 1 - 1.9e-9; the capped result stays near 1 -
  // 1.0e-6.
  EXPECT_EQ(phibf_(&three, &k), 0.9999989867210388);
  double p0 = 0, p1 = 1;
  EXPECT_DOUBLE_EQ(quant_(&p0, &k), std::log(-std::log(1 - 1e-25)));
  // A probability of 1 is pulled in to 1 - 1e-15, which gives a finite quantile of about ln 34.5 =
  // 3.54.
  EXPECT_DOUBLE_EQ(quant_(&p1, &k), std::log(-std::log(1 - (1 - 1e-15))));
  double q = 0.025;  // scipy norm.isf(0.025)
  EXPECT_NEAR(pinv_(&q), 1.959963984540054, 1e-13);
  double v = 50;
  f_int k2 = 2, k4 = 4;
  // The even codes return e^v, but past a cutoff the result is the marker 1e30, not the
  // exponential: e^50 is only about 5e21. At 30 the plain exponential still comes back, and a very
  // low v gives exactly 0. The odd code 1 returns v itself.
  EXPECT_EQ(upck_(&v, &k2), 1e30);
  EXPECT_EQ(upck_(&v, &k4), 1e30);
  v = 30;
  EXPECT_DOUBLE_EQ(upck_(&v, &k2), std::exp(30.0));
  v = -25;
  EXPECT_EQ(upck_(&v, &k4), 0);
  EXPECT_EQ(upck_(&v, &k), -25);
  float codes[4] = {1, 2, 0, 4}, w[4] = {1, 1, 1, 2};
  f_int n4 = 4;
  // Weights are counted, not rows: the denominator 5 is the total weight and includes the row
  // coded 0.
  EXPECT_DOUBLE_EQ(fpfail_(codes, w, &n4), 3.0 / 5.0);
  float m1 = -1, p15 = 1.5f, half = 0.5f;
  // Arguments at or beyond the ends of the domain give the end values, π at -1 and 0 above 1,
  // instead of a NaN.
  EXPECT_EQ(svrgacos_(&m1), 3.1415927f);
  EXPECT_EQ(svrgacos_(&p15), 0.0f);
  EXPECT_NEAR(svrgacos_(&half), std::acos(0.5), 1e-4);
  EXPECT_EQ(qchis_(), 1.0f);
  float xm[4] = {1, 2, 3, 4}, b[2] = {0.5f, 2};
  f_int i2 = 2, nrow = 2, nter = 2, nter0 = 0;
  // The matrix is stored by column, so row 2 is (2, 4) and the sum is 0.5·2 + 2·4 = 9. With no
  // terms the sum is empty and gives 0.
  EXPECT_EQ(fxmu_(&i2, xm, &nrow, &nter, b), 0.5f * 2 + 2 * 4);
  EXPECT_EQ(fxmu_(&i2, xm, &nrow, &nter0, b), 0.0f);
}

}  // namespace
