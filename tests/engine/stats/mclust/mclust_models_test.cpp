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
  std::vector<float> x, crit, shape;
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
  std::vector<float> work(lwork + 1);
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

}  // namespace
