// Model-based agglomeration: shared routines, driver preparation and model 1
// against closed forms and a brute-force search in double precision.
// Tolerances: the routines compute in single precision (about 6e-8
// relative per operation); criterion values of a few tens are compared to
// 1e-4 absolute, well above accumulated rounding and far below any
// difference between candidate merges in the data used.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/mclust/mclust.h"

namespace {

struct McRun {
  std::vector<float> x, scale, shape, crit;
  std::vector<f_int> nmerge, pairs, digits;
  // Starting info at -1 means a later 0 can only have been written by the routine itself.
  f_int info = -1, noise = 0;
};

// Runs mclust_ once on copies of the input and returns the arrays it wrote to, so r.x shows
// whether the data were changed in place. scale1 goes into scale[0], where -1 asks for
// standardised data; lwork 0 selects the default size computed below.
McRun run(std::vector<float> x, f_int n, f_int p, f_int model, f_int noise = 0, f_int lwork = 0,
        float scale1 = 1) {
  McRun r;
  r.x = x;
  r.scale.assign(p, 1.0f);
  r.scale[0] = scale1;
  r.shape.assign(p, 1.0f);
  r.digits.assign(p, 6);
  r.crit.assign(n > 1 ? n - 1 : 1, 0);
  r.nmerge.assign(n > 1 ? n - 1 : 1, 0);
  r.pairs.assign(2 * (n > 1 ? n - 1 : 1), 0);
  r.noise = noise;
  // For n = 5 and p = 1 this gives 25 + 15 + 1 + 4 + 5 * 10 + 1 = 96.
  if (lwork == 0) lwork = n * n + 3 * n + p * p + 4 * p + n * (2 * p + p * (p + 1) + 6) + 1;
  std::vector<float> work(lwork + 2);
  f_int ld = n, d = 1;
  float c = 0, small = 1e-30f, big = 1e30f;
  mclust_(r.x.data(), &ld, &n, &p, r.digits.data(), r.scale.data(), r.shape.data(), &model,
          &r.noise, work.data(), &lwork, &r.info, r.nmerge.data(), r.pairs.data(),
          r.crit.data(), &c, &small, &big, &d);
  return r;
}

// The lower triangle is stored by rows without its diagonal: for i > j the index is j + (i - 1)(i
// - 2) / 2, so (5, 2) gives 2 + 6 = 8. Swapping the arguments must not change it.
TEST(MclustShared, PairIndex) {
  f_int a = 5, b = 2, c = 2, d = 5, e = 2, f = 1, g = 4, h = 1;
  EXPECT_EQ(ijh_(&a, &b), 8);
  EXPECT_EQ(ijh_(&c, &d), 8);
  EXPECT_EQ(ijh_(&e, &f), 1);
  EXPECT_EQ(ijh_(&g, &h), 4);
}

TEST(MclustShared, SingularValuesOfOuterProduct) {
  const float v[3] = {1, 2, 2};  // |v|^2 = 9
  float a[9], s[3], e[3], w[3];
  // Only the upper triangle holds v v'; the -99 entries below it would spoil the expected values
  // 9, 0, 0 if the routine read them.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i + 3 * j] = i <= j ? v[i] * v[j] : -99.0f;
  dimcmm_.p = 3;
  f_int ld = 3, p = 3, info = -1;
  sngval_(a, &ld, &p, s, e, w, &info);
  EXPECT_EQ(info, 0);
  EXPECT_NEAR(s[0], 9.0f, 1e-5);
  EXPECT_NEAR(s[1], 0.0f, 1e-5);
  EXPECT_NEAR(s[2], 0.0f, 1e-5);
}

// Two observations at distance r: one merge, increment from the closed form.
TEST(MclustModel1, TwoObservations) {
  McRun r = run({0.0f, 2.0f}, 2, 1, 1);
  ASSERT_EQ(r.info, 0);
  EXPECT_EQ(r.pairs[0], 1);
  EXPECT_EQ(r.pairs[1], 2);
  EXPECT_EQ(r.nmerge[0], 2);
  // The mean of 0 and 2 is 1, so the sum of squares is 2; tij is the two-member value that term()
  // below also gives.
  const double eta = 1e-6, tij = 2 * std::log((2.0 + eta) / 2);
  const double want = tij - 2 * std::log(eta) - 4 * (std::log(2.0) + 1.5);
  EXPECT_NEAR(r.crit[0], want, 1e-4);
}

TEST(MclustDriver, CodesOutsideRangeRunModel1) {
  const std::vector<float> x = {0, 1.3f, 3.1f, 7.2f, 7.9f};
  McRun ref = run(x, 5, 1, 1);
  ASSERT_EQ(ref.info, 0);
  for (f_int code : {0, 12, -3}) {
    McRun r = run(x, 5, 1, code);
    EXPECT_EQ(r.info, 0);
    // Pairs and criterion values are compared exactly, without tolerance, because both runs must
    // do the same arithmetic.
    EXPECT_EQ(r.pairs, ref.pairs);
    EXPECT_EQ(r.crit, ref.crit);
  }
}

TEST(MclustDriver, WorkSpaceCheck) {
  // n = 4, p = 1: n^2 + 3n + p - 1 = 28 fails before scaling the data;
  // 29 passes that check (the data get standardised) and then runs out.
  const std::vector<float> x = {0, 1, 3, 7};
  McRun r = run(x, 4, 1, 1, 0, 28, -1);
  EXPECT_EQ(r.info, 1);
  EXPECT_EQ(r.x, x);
  McRun s = run(x, 4, 1, 1, 0, 29, -1);
  EXPECT_EQ(s.info, 1);
  // Both runs end with info 1, so only the changed data show that this one got past the first
  // check.
  EXPECT_NE(s.x, x);
}

TEST(MclustDriver, StandardiseAndUnitScale) {
  McRun r = run({1, 2, 4, 9, 5, 5, 6, 8}, 4, 2, 1, 0, 0, -1);
  ASSERT_EQ(r.info, 0);
  for (int j = 0; j < 2; ++j) {
    double m = 0, v = 0;
    for (int i = 0; i < 4; ++i) m += r.x[i + 4 * j] / 4.0;
    // The divisor is n = 4; data scaled with n - 1 would give 0.75 here instead of 1.
    for (int i = 0; i < 4; ++i) v += (r.x[i + 4 * j] - m) * (r.x[i + 4 * j] - m) / 4.0;
    EXPECT_NEAR(v, 1.0, 1e-5);
  }
  McRun c = run({1, 2, 4, 9, 5, 5, 5, 5}, 4, 2, 1, 0, 0, -1);  // constant variable
  EXPECT_EQ(c.scale, (std::vector<float>{1, 1}));
}

TEST(MclustDriver, ShapeReplacedAndSizesChecked) {

  // Called directly because run() fixes shape at ones and the leading dimension at n. The three
  // calls share their buffers, and shape keeps the values replaced by the first.
  f_int n = 3, p = 3, model = 1, noise = 0, lwork = 400, info = -1, d = 1, ld = 3;
  std::vector<float> x = {0, 1, 5, 2, 0, 1, 3, 3, 0}, scale = {1, 1, 1}, shape = {1, 0, 0};
  std::vector<float> work(400), crit(2);
  std::vector<f_int> digits = {6, 6, 6}, nm(2), pr(4);
  float c = 0, small = 1e-30f, big = 1e30f;
  mclust_(x.data(), &ld, &n, &p, digits.data(), scale.data(), shape.data(), &model, &noise,
          work.data(), &lwork, &info, nm.data(), pr.data(), crit.data(), &c, &small, &big, &d);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(shape, (std::vector<float>{1, 0.2f, 0.2f}));
  ld = 2;  // ldx < n
  mclust_(x.data(), &ld, &n, &p, digits.data(), scale.data(), shape.data(), &model, &noise,
          work.data(), &lwork, &info, nm.data(), pr.data(), crit.data(), &c, &small, &big, &d);
  EXPECT_EQ(info, 3);
  ld = 3;
  n = 1;  // nothing to merge
  // The previous call left 3 here; the reset ties the 0 expected below to this call.
  info = -1;
  mclust_(x.data(), &ld, &n, &p, digits.data(), scale.data(), shape.data(), &model, &noise,
          work.data(), &lwork, &info, nm.data(), pr.data(), crit.data(), &c, &small, &big, &d);
  EXPECT_EQ(info, 0);
}

TEST(MclustModel1, IdenticalObservationsMergeFirst) {
  McRun r = run({0, 4.0f, 9.5f, 4.0f, 15}, 5, 1, 1);
  ASSERT_EQ(r.info, 0);
  // Observations 2 and 4 both equal 4.0; pairs are numbered from 1 with the smaller label first.
  EXPECT_EQ(r.pairs[0], 2);
  EXPECT_EQ(r.pairs[1], 4);
}

// Brute force in double: at each step, merge the pair whose union gives the
// smallest criterion of the resulting partition, from the model's formula.
double term(const std::vector<double> &x, const std::vector<int> &mem, int n, int p,
            double eta, bool noise) {
  // With noise, single observations add nothing here, as brute() accounts for them through m0.
  // Without it, log(eta) is what the general formula gives for one member with zero spread.
  if (mem.size() == 1) return noise ? 0.0 : std::log(eta);
  std::vector<double> m(p, 0);
  for (int i : mem)
    for (int a = 0; a < p; ++a) m[a] += x[i + n * a] / mem.size();
  // eigenvalue sum with unit shape = trace
  double tr = 0;
  for (int i : mem)
    for (int a = 0; a < p; ++a) tr += (x[i + n * a] - m[a]) * (x[i + n * a] - m[a]);
  const double nk = mem.size();
  return nk * std::log((tr + eta) / nk);
}

std::vector<f_int> brute(const std::vector<double> &x, int n, int p, bool noise) {
  // logv is the log of the volume of the data's bounding box, the product of the variables'
  // ranges. It enters the criterion only with noise, and then each range must be positive.
  const double eta = 1e-6, c = p * (1 - std::log(p)), logv = [&] {
    double v = 1;
    for (int a = 0; a < p; ++a) {
      double lo = 1e300, hi = -1e300;
      for (int i = 0; i < n; ++i) lo = std::fmin(lo, x[i + n * a]), hi = std::fmax(hi, x[i + n * a]);
      v *= hi - lo;
    }
    return std::log(v);
  }();
  std::vector<std::vector<int>> cl(n);
  for (int i = 0; i < n; ++i) cl[i] = {i};
  std::vector<f_int> out;
  for (int step = 0; step < n - 1; ++step) {
    double best = 1e300;
    int bi = -1, bj = -1;
    // Taking j < i visits each pair once and guarantees bj < bi, which the erase at the end of the
    // step relies on.
    for (size_t i = 0; i < cl.size(); ++i)
      for (size_t j = 0; j < i; ++j) {
        double s = 0;
        int m0 = 0;
        // The criterion is recomputed for the whole partition for each candidate, with no update
        // formula that could share an error with the routine. m0 counts the singles left outside
        // the merged pair.
        for (size_t k = 0; k < cl.size(); ++k) {
          if (k == i || k == j) continue;
          s += term(x, cl[k], n, p, eta, noise);
          if (cl[k].size() == 1) ++m0;
        }
        std::vector<int> u = cl[i];
        u.insert(u.end(), cl[j].begin(), cl[j].end());
        s += term(x, u, n, p, eta, noise);
        double t = p * s;
        if (noise) {
          t += (n - m0) * c;
          // Without the guard, m0 = 0 would give 0 * log(0), a NaN, and the comparison below would
          // reject every such candidate. The last merge always has m0 = 0.
          if (m0 > 0) t -= 2.0 * m0 * (std::log(m0) - logv + 1);
        }
        // The strict comparison keeps the first pair found when two are equal; no random draw is
        // made.
        if (t < best) best = t, bi = i, bj = j;
      }
    // A cluster is labelled by its smallest member, counted from 1: joining {3, 7} and {1} records
    // the pair 2, 4.
    int a = cl[bi][0], b = cl[bj][0];
    for (int v : cl[bi]) a = std::min(a, v);
    for (int v : cl[bj]) b = std::min(b, v);
    out.push_back(std::min(a, b) + 1);
    out.push_back(std::max(a, b) + 1);
    cl[bj].insert(cl[bj].end(), cl[bi].begin(), cl[bi].end());
    // Since bj < bi, removing bi shifts only later clusters and leaves the enlarged one in place.
    cl.erase(cl.begin() + bi);
  }
  return out;
}

TEST(MclustModel1, MatchesBruteForce) {
  const int n = 9, p = 2;
  const std::vector<double> xd = {0.11, 0.93, 2.47, 3.05, 5.61, 5.98, 7.44, 1.72, 9.31,
                                  4.27, 3.84, 0.52, 1.19, 6.63, 7.35, 2.08, 8.76, 5.14};
  std::vector<float> xf(xd.begin(), xd.end());
  // The reference starts from the values already rounded to float, so both searches see identical
  // data and differ only in the precision of their arithmetic.
  std::vector<double> xr(xf.begin(), xf.end());
  for (int noise : {0, 1}) {
    McRun r = run(xf, n, p, 1, noise);
    ASSERT_EQ(r.info, 0);
    EXPECT_EQ(r.pairs, brute(xr, n, p, noise != 0)) << "noise " << noise;
  }
}

}  // namespace
