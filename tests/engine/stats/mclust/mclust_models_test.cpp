// Models 2 to 6 of the model-based agglomeration, with and without noise.
// Expected merges come from a brute-force search in double precision with
// NumPy (make_model_cases.py): at every step the pair whose union gives the
// smallest criterion of the resulting partition, each criterion recomputed
// from its formula.  The data are tie-free and the winning criterion leads
// the runner-up by far more than single-precision rounding, so the merge
// sequences must agree exactly.  Closed-form cases are worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/mclust/mclust.h"

namespace {

struct McOut {
  std::vector<float> x, crit, shape, work;
  std::vector<f_int> size, pairs;
  f_int info = -1, noise = 0;
};

McOut run(const std::vector<float> &x, f_int n, f_int p, f_int model, f_int noise,
        std::vector<float> shape = {}, f_int digits = 6, f_int lwork = 0) {
  McOut r;
  r.x = x;
  r.shape = shape.empty() ? std::vector<float>(p, 1.0f) : shape;
  r.crit.assign(n - 1, 0);
  r.size.assign(n - 1, 0);
  r.pairs.assign(2 * (n - 1), 0);
  r.noise = noise;
  std::vector<float> scale(p, 1.0f);
  std::vector<f_int> dig(p, digits);
  if (lwork == 0) lwork = n * n + 3 * n + p * p + 4 * p + n * (2 * p + p * (p + 1) + 6) + 1;
  std::vector<float> &work = r.work;
  work.assign(lwork + 1, 0);
  f_int ld = n, d = 1;
  float c = 0, small = 1e-30f, big = 1e30f;
  mclust_(r.x.data(), &ld, &n, &p, dig.data(), scale.data(), r.shape.data(), &model, &r.noise,
          work.data(), &lwork, &r.info, r.size.data(), r.pairs.data(), r.crit.data(), &c, &small,
          &big, &d);
  return r;
}

const std::vector<float> X2 = {0.11f, 0.93f, 2.47f, 3.05f, 5.61f, 5.98f, 7.44f, 1.72f, 9.31f,
                               4.27f, 3.84f, 0.52f, 1.19f, 6.63f, 7.35f, 2.08f, 8.76f, 5.14f};
const std::vector<float> X3 = {0.3f, 1.1f, 2.9f, 4.2f, 5.0f, 6.6f, 7.1f, 9.4f,
                               2.2f, 0.4f, 3.7f, 1.5f, 6.1f, 4.8f, 8.3f, 7.7f,
                               5.5f, 3.1f, 0.9f, 6.4f, 2.6f, 8.8f, 1.8f, 4.6f};

struct Case {
  int data, model, noise;
  std::vector<f_int> pairs;
};

// Output of make_model_cases.py.
const std::vector<Case> kCases = {
    {2, 2, 0, {5, 6, 3, 4, 1, 2, 7, 9, 5, 8, 1, 3, 5, 7, 1, 5}},
    {2, 2, 1, {5, 6, 3, 4, 1, 2, 7, 9, 5, 8, 1, 3, 5, 7, 1, 5}},
    {2, 3, 0, {5, 6, 3, 4, 1, 2, 7, 9, 5, 8, 5, 7, 1, 3, 1, 5}},
    {2, 3, 1, {5, 6, 3, 4, 1, 2, 7, 9, 7, 8, 5, 7, 1, 5, 1, 3}},
    {2, 4, 0, {5, 6, 3, 4, 1, 2, 7, 9, 5, 8, 1, 3, 5, 7, 1, 5}},
    {2, 4, 1, {5, 6, 3, 4, 1, 2, 7, 9, 5, 8, 1, 3, 5, 7, 1, 5}},
    {2, 5, 0, {5, 6, 5, 9, 5, 8, 5, 7, 2, 5, 1, 2, 1, 4, 1, 3}},
    {2, 5, 1, {5, 6, 3, 4, 1, 2, 7, 9, 5, 8, 5, 7, 1, 3, 1, 5}},
    {2, 6, 0, {5, 6, 3, 4, 1, 2, 7, 9, 1, 8, 3, 5, 3, 7, 1, 3}},
    {2, 6, 1, {5, 6, 3, 4, 1, 2, 1, 3, 5, 9, 5, 8, 1, 7, 1, 5}},
    {3, 2, 0, {1, 2, 5, 7, 4, 6, 5, 8, 1, 3, 1, 4, 1, 5}},
    {3, 2, 1, {1, 2, 5, 7, 4, 6, 3, 8, 3, 5, 1, 4, 1, 3}},
    {3, 3, 0, {1, 2, 5, 7, 1, 4, 5, 8, 1, 3, 5, 6, 1, 5}},
    {3, 3, 1, {1, 2, 5, 7, 4, 6, 3, 8, 3, 5, 3, 4, 1, 3}},
    {3, 4, 0, {1, 2, 5, 7, 1, 4, 5, 8, 1, 3, 5, 6, 1, 5}},
    {3, 4, 1, {1, 2, 5, 7, 4, 6, 5, 8, 1, 3, 1, 4, 1, 5}},
    {3, 5, 0, {1, 2, 1, 4, 1, 6, 1, 3, 1, 5, 1, 7, 1, 8}},
    {3, 5, 1, {1, 2, 5, 7, 4, 6, 3, 8, 3, 5, 1, 4, 1, 3}},
    {3, 6, 0, {1, 2, 5, 7, 4, 8, 1, 5, 1, 3, 4, 6, 1, 4}},
    {3, 6, 1, {1, 2, 1, 4, 1, 6, 5, 8, 3, 5, 3, 7, 1, 3}},
};

TEST(MclustModels, MatchBruteForce) {
  for (const Case &c : kCases) {
    const bool two = c.data == 2;
    const f_int n = two ? 9 : 8, p = two ? 2 : 3;
    std::vector<float> shape;
    if (c.model == 2) shape = two ? std::vector<float>{1, 0.5f} : std::vector<float>{1, 0.5f, 0.25f};
    // Model 3 without noise charges a merged singleton 0 in the merge but
    // log eta in the update; with eta = 1 (no significant digits) the two
    // agree and the search follows the criterion exactly.
    const f_int digits = (c.model == 3 && c.noise == 0) ? 0 : 6;
    McOut r = run(two ? X2 : X3, n, p, c.model, c.noise, shape, digits);
    EXPECT_EQ(r.info, 0);
    EXPECT_EQ(r.pairs, c.pairs) << "data " << c.data << " model " << c.model << " noise " << c.noise;
  }
}

// Two observations at distance 2 (p = 1, shape 1, eta = 1e-6): the stored
// pair value and the increment of the single merge, from the closed forms
// (values of 2 to 60; single precision leaves errors near 1e-5).
TEST(MclustModels, TwoObservationsClosedForms) {
  const double eta = 1e-6, le = std::log(eta), l2 = std::log(2.0);
  struct Want {
    f_int model;
    double pair, incr;
  };
  const std::vector<Want> cases = {
      // model 2: r^2/2; lambda = (2/2)/2, trace 2, c = 0: Q = 2 log(0.5 + eta) + 4,
      // measured from 2 log eta + 1, penalty (4p - 2)(log 2 + 1.5)
      {2, 2.0, 2 * std::log(0.5 + eta) + 4 - (2 * le + 1) - 2 * (l2 + 1.5)},
      // model 3: 2 log((r^2/2 + eta)/2); singletons charged 0 in the merge
      {3, 2 * std::log((2 + eta) / 2), 2 * std::log((2 + eta) / 2) - 4 * (l2 + 1.5)},
      // model 4: r^2/2; n p (log(d + eta) - log eta) - 2p (log 2p + 1.5)
      {4, 2.0, 2 * (std::log(2 + eta) - le) - 2 * (l2 + 1.5)},
      // model 5: pair value as model 3; term 2 log(W/2 + (W + eta)/2), W = 2
      {5, 2 * std::log((2 + eta) / 2), 2 * std::log(2 + eta / 2) - 2 * le - 4 * (l2 + 1.5)},
  };
  for (const Want &w : cases) {
    McOut r = run({1.0f, 3.0f}, 2, 1, w.model, 0);
    ASSERT_EQ(r.info, 0);
    EXPECT_EQ(r.pairs, (std::vector<f_int>{1, 2}));
    EXPECT_NEAR(r.work[4 * 2], w.pair, 1e-5) << w.model;
    EXPECT_NEAR(r.crit[0], w.incr, 1e-4) << w.model;
  }
  // Model 6, p = 1: v = log(2T + eta) with T = r^2/2, measured from v(0) = log eta.
  McOut r = run({1.0f, 3.0f}, 2, 1, 6, 0);
  ASSERT_EQ(r.info, 0);
  EXPECT_NEAR(r.crit[0], 2 * (std::log(4 + eta) - le) - 2 * (l2 + 1.5), 1e-4);
}

// Ward's distances by hand: 0, 2, 5 give 2, 12.5, 4.5; after merging 0 and
// 2 the update gives the third point 32/3 (114/9 - 2).
TEST(MclustModels, WardUpdateByHand) {
  McOut a = run({0, 2, 5}, 3, 1, 4, 0);
  ASSERT_EQ(a.info, 0);
  EXPECT_FLOAT_EQ(a.work[12], 2.0f);
  EXPECT_FLOAT_EQ(a.work[13], 12.5f);
  EXPECT_FLOAT_EQ(a.work[14], 4.5f);
  McOut b = run({0, 2, 5, 100}, 4, 1, 4, 0);
  ASSERT_EQ(b.info, 0);
  EXPECT_EQ(b.pairs, (std::vector<f_int>{1, 2, 1, 3, 1, 4}));
  EXPECT_NEAR(b.work[16 + 1], 32.0 / 3.0, 1e-5);  // pair (3, 1)
}

// Model 4 without noise merges as SciPy's linkage(X, 'ward') on 40 points
// (make_linkage_cases.py).
TEST(MclustModels, WardMatchesSciPy) {
  const std::vector<float> x = {
      3.745f, 7.320f, 1.560f, 0.581f, 6.011f, 0.206f, 8.324f, 1.818f, 3.042f, 4.319f,
      6.119f, 2.921f, 4.561f, 1.997f, 5.924f, 6.075f, 0.651f, 9.656f, 3.046f, 6.842f,
      1.220f, 0.344f, 2.588f, 3.117f, 5.467f, 9.696f, 9.395f, 5.979f, 0.885f, 0.452f,
      3.887f, 8.287f, 2.809f, 1.409f, 0.746f, 7.722f, 0.055f, 7.069f, 7.713f, 3.585f,
      9.507f, 5.987f, 1.560f, 8.662f, 7.081f, 9.699f, 2.123f, 1.834f, 5.248f, 2.912f,
      1.395f, 3.664f, 7.852f, 5.142f, 0.465f, 1.705f, 9.489f, 8.084f, 0.977f, 4.402f,
      4.952f, 9.093f, 6.625f, 5.201f, 1.849f, 7.751f, 8.948f, 9.219f, 1.960f, 3.253f,
      2.713f, 3.568f, 5.427f, 8.022f, 9.869f, 1.987f, 8.155f, 7.290f, 0.740f, 1.159f};
  const std::vector<f_int> want = {
      9, 24, 11, 16, 18, 26, 3, 8, 9, 33, 17, 35, 10, 31, 4, 22, 19, 40, 6, 17,
      7, 36, 14, 21, 11, 25, 4, 37, 3, 29, 5, 38, 18, 27, 11, 15, 4, 34, 7, 39,
      2, 5, 20, 32, 10, 12, 9, 23, 1, 13, 3, 30, 1, 28, 4, 6, 9, 14, 10, 19,
      7, 20, 7, 11, 3, 10, 1, 2, 1, 18, 3, 9, 3, 7, 1, 4, 1, 3};
  McOut r = run(x, 40, 2, 4, 0);
  ASSERT_EQ(r.info, 0);
  EXPECT_EQ(r.pairs, want);
}

// Edge cases per model, with and without noise: identical observations merge
// first; n = 2 and n = 3 run their short sequences; duplicates under model 4
// with noise (a zero sum of squares) keep every criterion value finite.
TEST(MclustModels, EdgeCasesPerModel) {
  for (f_int model = 2; model <= 6; ++model)
    for (f_int noise = 0; noise <= 1; ++noise) {
      McOut a = run({0, 4.0f, 9.5f, 4.0f, 15}, 5, 1, model, noise);
      ASSERT_EQ(a.info, 0) << model << " " << noise;
      EXPECT_EQ(a.pairs[0], 2) << model << " " << noise;
      EXPECT_EQ(a.pairs[1], 4) << model << " " << noise;
      EXPECT_EQ(a.size[0], 2);
      EXPECT_EQ(a.size[3], 5);
      McOut b = run({0, 1, 3.5f}, 3, 1, model, noise);
      ASSERT_EQ(b.info, 0);
      EXPECT_EQ(b.pairs, (std::vector<f_int>{1, 2, 1, 3})) << model << " " << noise;
      McOut c = run({0, 1}, 2, 1, model, noise);
      ASSERT_EQ(c.info, 0);
      EXPECT_TRUE(std::isfinite(c.crit[0])) << model << " " << noise;
    }
  McOut d = run({1, 1, 1, 5, 9.5f}, 5, 1, 4, 1);
  ASSERT_EQ(d.info, 0);
  for (float v : d.crit) EXPECT_TRUE(std::isfinite(v));
}

// A run that exhausts the record heap reports info 1 and keeps the steps
// done: model 6 on 6 observations with room for two records.
TEST(MclustModels, HeapExhaustedKeepsSteps) {
  const f_int n = 6, p = 1;
  const f_int floor = 4 * n + 1 + 1, rec = 2 * p + p * (p + 1) + 4;
  const f_int lwork = floor + 3 * p + p * p + 2 * rec;  // scratch of one step, two records
  McOut r = run({0, 0.1f, 5, 5.2f, 10, 10.4f}, n, p, 6, 0, {}, 6, lwork);
  EXPECT_EQ(r.info, 1);
  EXPECT_EQ(std::vector<f_int>(r.pairs.begin(), r.pairs.begin() + 2), (std::vector<f_int>{1, 2}));
}

}  // namespace
