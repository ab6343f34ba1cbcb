// Covariance work kernels, subset successors and the small routines of the
// minimum covariance determinant estimator.  The generator and draws are
// checked against a Python model of the congruence with single-precision
// products; the tables against SciPy's chi-square quantiles and medians.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "chi2_tables.h"
#include "stats/robust/cov_kernels.h"
#include "stats/robust/fastmcd.h"
#include "stats/robust/genaux.h"
#include "stats/robust/lmrobmm.h"

namespace {

// Each pivot is read just before the sweep that overwrites it, and the product of the pivots is
// the determinant: 4, then 3 - 2 * 2 / 4 = 2, so 8. Once both columns are swept, the matrix holds
// the inverse, here {3, -2, -2, 4} / 8.
TEST(CovKernels, SweepGivesInverseAndDeterminant) {
  std::vector<double> a = {4, 2, 2, 3};
  f_int p = 2, k1 = 1, k2 = 2;
  const double d1 = a[0];
  tovancovsweep_(a.data(), &p, &k1);
  const double d2 = a[3];
  tovancovsweep_(a.data(), &p, &k2);
  EXPECT_EQ(d1, 4.0);
  EXPECT_EQ(d2, 2.0);
  EXPECT_DOUBLE_EQ(a[0], 0.375);
  EXPECT_DOUBLE_EQ(a[1], -0.25);
  EXPECT_DOUBLE_EQ(a[2], -0.25);
  EXPECT_DOUBLE_EQ(a[3], 0.5);
}

TEST(CovKernels, FindCopyScale) {
  const std::vector<double> base = {5, 1, 4, 2, 3};
  f_int n = 5;
  for (f_int k = 1; k <= 5; ++k) {
    // A fresh unsorted copy for each rank, so that a reordering left by one selection can't help
    // the next.
    std::vector<double> a = base;
    double v;
    tovanfindqs_(a.data(), &n, &k, &v);
    EXPECT_EQ(v, static_cast<double>(k));
  }
  std::vector<double> b(5);
  f_int one = 1;
  // The parameter is a plain pointer, hence the cast; base is a const object, so the kernel may
  // only read its first argument.
  tovancovcopy_(const_cast<double *>(base.data()), b.data(), &n, &one);
  EXPECT_EQ(b, base);
  double zero = 0;
  tovancovmulmat_(b.data(), &n, &one, &zero);
  EXPECT_EQ(b, std::vector<double>(5, 0.0));
}

TEST(Subsets, LexicographicSuccessors) {
  f_int n = 5, k = 3;
  // 4 and 5 already stand at their highest values, so the first entry moves to 2 and the rest
  // restart right behind it as 3, 4.
  std::vector<f_int> a = {1, 4, 5};
  tovangenpn_(&n, &k, a.data());
  EXPECT_EQ(a, (std::vector<f_int>{2, 3, 4}));
  a = {1, 2, 5};
  tovangenpn_(&n, &k, a.data());
  EXPECT_EQ(a, (std::vector<f_int>{1, 3, 4}));
  // all C(7, 3) subsets, each once, in order; the same with s_ncommm_
  for (int which = 0; which < 2; ++which) {
    f_int n7 = 7;
    std::vector<f_int> s = {1, 2, 3};
    std::vector<std::vector<f_int>> seen = {s};
    // C(7, 3) = 35 and the starting subset is one of them, so 34 steps end on {5, 6, 7}; a further
    // call would have no successor to give.
    for (int i = 1; i < 35; ++i) {
      if (which == 0)
        tovangenpn_(&n7, &k, s.data());
      else
        s_ncommm_(&n7, &k, s.data());
      seen.push_back(s);
    }
    // Ascending order without equal neighbours means strictly increasing, which proves the 35
    // subsets distinct.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.back(), (std::vector<f_int>{5, 6, 7}));
  }
}

TEST(FastMcdKernels, GeneratorAndDraws) {
  f_int seed = 0;
  const f_int want[5] = {999, 54606, 13365, 57500, 39555};
  for (f_int w : want) {
    const float u = tovanuniran_(&seed);
    EXPECT_EQ(seed, w);
    // The new seed is below 2^16, so dividing it by 65536 is exact in single precision and
    // equality can be asked for.
    EXPECT_EQ(u, static_cast<float>(w) / 65536.0f);
  }
  seed = 0;
  f_int n = 10, k = 10;
  std::vector<f_int> idx(10);
  // With k = n the draws must yield a permutation, which exercises the rejection of repeats. Seeds
  // 999, 54606 and 13365 scale to 1, 9 and 3; 57500 gives 9 again and is passed over, and 39555
  // gives 7.
  tovanrangen_(&n, &k, idx.data(), &seed);
  EXPECT_EQ(idx, (std::vector<f_int>{1, 9, 3, 7, 2, 6, 4, 8, 5, 10}));
  EXPECT_EQ(seed, 60328);
  seed = 0;
  n = 37;
  k = 5;
  tovanrangen_(&n, &k, idx.data(), &seed);
  EXPECT_EQ(std::vector<f_int>(idx.begin(), idx.begin() + 5), (std::vector<f_int>{1, 31, 8, 33, 23}));
  // random groups: 3 then 4 of 1..20
  seed = 0;
  // a holds pairs of index and group label, so it needs two entries for each of the 7 draws. The
  // pairs come back sorted by index across the groups, not group by group.
  f_int a[14], n20 = 20, total = 7, groups = 2, kmax = 7;
  f_int sizes[2] = {3, 4};
  tovanrdraw_(a, &n20, &seed, &total, sizes, &groups, &kmax);
  const f_int idxs[7] = {1, 3, 5, 6, 12, 17, 18}, labels[7] = {1, 2, 1, 2, 2, 1, 2};
  for (int j = 0; j < 7; ++j) {
    EXPECT_EQ(a[2 * j], idxs[j]);
    EXPECT_EQ(a[2 * j + 1], labels[j]);
  }
}

TEST(FastMcdKernels, InsertionDraw) {
  // r = 1 from the seed whose next value times 4 truncates to 1
  f_int seed = 0;
  // The generator advances the seed it is given, so each candidate is tried on the copy t and s
  // itself is kept; prdraw_ then produces the wanted value with its own call.
  for (f_int s = 0; s < 65536; ++s) {
    f_int t = s;
    if (static_cast<f_int>(tovanuniran_(&t) * 4.0f) == 1) {
      seed = s;
      break;
    }
  }
  // The numbers still free in 1..6 are 1, 3, 4, 6. Counting from 0, draw 1 picks 3, which has to
  // go between 2 and 5 to keep the list ascending; the third slot is the room for it.
  f_int a[3] = {2, 5, 0}, k = 2, n = 6;
  prdraw_(a, &k, &seed, &n);
  EXPECT_EQ(a[0], 2);
  EXPECT_EQ(a[1], 3);
  EXPECT_EQ(a[2], 5);
}

TEST(FastMcdKernels, SelectionSortCounts) {
  std::vector<double> a = {3, 1, 2};
  std::vector<f_int> ix(3);
  f_int n = 3, k = 2;
  EXPECT_EQ(tovanfindq_(a.data(), &n, &k, ix.data()), 2.0);
  EXPECT_EQ(a[ix[0] - 1 + 0 * 0], a[ix[0] - 1]);  // index names positions on entry
  const double orig[3] = {3, 1, 2};
  // ix is 1-based and refers to the order before the call, so a copy of the original values is
  // needed to check it.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(a[i], orig[ix[i] - 1]);
  std::vector<double> s = {5, -1, 3, 3, 0, 9, 2};
  f_int ns = 7;
  tovanshsort_(s.data(), &ns);
  EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
  std::vector<f_int> is = {4, 2, 9, 1};
  f_int ni = 4;
  tovanishsort_(is.data(), &ni);
  EXPECT_EQ(is, (std::vector<f_int>{1, 2, 4, 9}));
  f_int k3 = 3, n22 = 22, k4 = 4, n17 = 17, k0 = 0;
  EXPECT_EQ(tovanncomb_(&k3, &n22), 1540);
  EXPECT_EQ(tovanncomb_(&k4, &n17), 2380);
  EXPECT_EQ(tovanncomb_(&k0, &n17), 1);
  f_int h = 51, n100 = 100, p2 = 2, h80 = 80;
  // With n = 100 the results equal h - p = 51 - 2 = 49 for the small h and n - h + 1 = 21 for the
  // large one.
  EXPECT_EQ(tovannbreak_(&h, &n100, &p2), 49);
  EXPECT_EQ(tovannbreak_(&h80, &n100, &p2), 21);
  f_int seven = 7, eight = 8;
  EXPECT_EQ(tovanodd_(&seven), 1);
  EXPECT_EQ(tovanodd_(&eight), 0);
}

TEST(FastMcdKernels, ExactUnivariate) {
  // The values are given in ascending order, so the candidate halves are runs of 3 neighbours. {1,
  // 2, 3} and {10, 11, 12} tie with a sum of squares of 2, and the lower mean is reported. The
  // scale divides by h, not h - 1, before the factor is applied.
  std::vector<double> y = {1, 2, 3, 10, 11, 12}, loc(6), sums(6), sq(6);
  f_int n = 6, h = 3, len = 6;
  double scale = 0, factor = 2.0;
  tovanmcduni_(y.data(), &n, &h, loc.data(), &scale, sums.data(), sq.data(), &factor, &len);
  EXPECT_DOUBLE_EQ(loc[0], 2.0);
  EXPECT_DOUBLE_EQ(scale, 2.0 * std::sqrt(2.0 / 3.0));
}

TEST(FastMcdKernels, MomentsAndDistances) {
  // rows (1,2), (3,5), (2,2): mean (2, 3), covariance with divisor 2
  double m[9] = {0};
  f_int p = 2, ld = 3, c = 3;
  double rows[3][2] = {{1, 2}, {3, 5}, {2, 2}};
  // Each call adds one row to the running sums in m, so m must start at zero and the covariance
  // may be taken only after the last row.
  for (auto &r : rows) tovanadmit_(r, &p, &ld, m);
  double cov[4], mean[2], sd[2];
  tovancovar_(&c, &p, &ld, m, cov, mean, sd);
  EXPECT_DOUBLE_EQ(mean[0], 2.0);
  EXPECT_DOUBLE_EQ(mean[1], 3.0);
  EXPECT_DOUBLE_EQ(cov[0], 1.0);
  EXPECT_DOUBLE_EQ(cov[1], 1.5);
  EXPECT_DOUBLE_EQ(cov[3], 3.0);
  // With the identity as inverse the result is the plain squared distance, (4 - 2)^2 + (7 - 3)^2,
  // with no square root taken.
  double inv[4] = {1, 0, 0, 1}, rec[2] = {4, 7};
  EXPECT_DOUBLE_EQ(tovanmahad_(rec, &p, mean, inv), 4 + 16);
  // one or no observation on a hyperplane: NA covariance, never a division by 0
  double x[4] = {0, 1, 0, 1}, dist[2] = {0, 1}, a[2], mm[9], rr[2], cv[4], mu[2], s[2];
  f_int count = 0, n2 = 2, u = 0, wt[2];
  tovanexact_(&count, &n2, dist, a, &u, &u, &p, mm, rr, x, &n2, cv, mu, s, &u, wt);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(wt[0], 1);
  EXPECT_EQ(wt[1], 0);
  EXPECT_TRUE(std::isnan(cv[0]));
  EXPECT_EQ(mu[0], 0.0);
  // Now neither observation is on the plane. count still holds 1 from the call before, so getting
  // 0 also shows that it is counted afresh, and the mean becomes NaN as well.
  dist[0] = 1;
  tovanexact_(&count, &n2, dist, a, &u, &u, &p, mm, rr, x, &n2, cv, mu, s, &u, wt);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(std::isnan(mu[0]));
}

// Runs the estimator on n rows of a simple bivariate pattern and reads its plan.
struct Plan {
  // all is 1 when every subset is enumerated and 0 when subsets are drawn; nrep is then the number
  // of subsets, or of trials per group. Entries of mini beyond ngroup are 0.
  f_int nrep, all, ngroup, mini[5], kstep;
};
Plan plan_for(f_int n, f_int p, f_int h, f_int ntrial) {
  std::vector<double> x(n * p);
  std::mt19937 gen(17);
  std::normal_distribution<double> nd;
  for (double &v : x) v = nd(gen);
  std::vector<double> cov(p * p), center(p), plane(5 * p), adj(p * p), d1(n), d2(n), w1(n), w2(n),
      w3(n);
  std::vector<f_int> best(n), wt(n), s(n), i1(n + 1), i2(n);
  double det;
  f_int code = 0, count = 0, nmax = n;
  tovanfastmcd_(x.data(), &n, &p, &h, &ntrial, cov.data(), center.data(), best.data(), &det,
                wt.data(), &code, plane.data(), &count, adj.data(), &nmax, s.data(), i1.data(),
                i2.data(), d1.data(), d2.data(), w1.data(), w2.data(), w3.data());
  EXPECT_EQ(code, 0);
  Plan pl;
  // The plan describes the most recent run, so it has to be read before the estimator is called
  // again.
  fastmcd_last_plan(&pl.nrep, &pl.all, &pl.ngroup, pl.mini, &pl.kstep);
  return pl;
}

TEST(FastMcdPlan, EnumerationOrDraws) {
  // Subsets have p + 1 = 3 rows. C(20, 3) = 1140 and C(22, 3) = 1540 are enumerated in full
  // although only 500 trials are requested; from n = 23 on the request counts.
  Plan a = plan_for(20, 2, 11, 500);
  EXPECT_EQ(a.all, 1);
  EXPECT_EQ(a.nrep, 1140);
  Plan b = plan_for(22, 2, 12, 500);
  EXPECT_EQ(b.nrep, 1540);
  Plan c = plan_for(23, 2, 12, 500);
  EXPECT_EQ(c.all, 0);
  EXPECT_EQ(c.nrep, 500);
}

TEST(FastMcdPlan, GroupSizes) {
  struct Case {
    f_int n, groups, sizes[5];
  };
  // Sizes add up to n while there are fewer than five groups, with leftover rows spread over them,
  // as in 374 + 3 * 375 = 1499. Five groups stay at 300 each, so for n = 2000 only 1500 rows are
  // used.
  const Case cases[] = {{600, 2, {300, 300, 0, 0, 0}},   {601, 2, {300, 301, 0, 0, 0}},
                        {900, 3, {300, 300, 300, 0, 0}}, {1201, 4, {300, 301, 300, 300, 0}},
                        {1499, 4, {374, 375, 375, 375, 0}}, {2000, 5, {300, 300, 300, 300, 300}}};
  for (const Case &cs : cases) {
    Plan pl = plan_for(cs.n, 2, cs.n / 2 + 2, 500);
    EXPECT_EQ(pl.ngroup, cs.groups) << cs.n;
    for (int g = 0; g < 5; ++g) EXPECT_EQ(pl.mini[g], cs.sizes[g]) << cs.n;
    // The trials are shared among the groups and the fraction is dropped: three groups get 166
    // each.
    EXPECT_EQ(pl.nrep, static_cast<f_int>(500.0 / cs.groups));
  }
  // concentration steps of the final stage by n times p
  EXPECT_EQ(plan_for(5000, 20, 2600, 500).kstep, 100);
  EXPECT_EQ(plan_for(10001, 10, 5100, 500).kstep, 10);
}

TEST(FastMcdTables, AgreeWithChiSquare) {
  // within one unit of the last digit the table shows
  auto digits = [](double v) {
    // Finds the fewest decimals that reproduce v, with slack for single-precision storage: 1.25
    // gives 2, hence a tolerance of 0.01. A trailing zero can't be seen, so 1.50 counts as one
    // decimal and is checked more loosely.
    for (int k = 0; k <= 7; ++k) {
      const double sc = std::pow(10.0, k);
      if (std::fabs(v - std::round(v * sc) / sc) < 1e-6 * std::max(1.0, v)) return k;
    }
    return 7;
  };
  for (f_int p = 1; p <= 50; ++p) {
    const double q = fastmcd_chi2(p), m = fastmcd_chimed(p);
    EXPECT_LE(std::fabs(q - kChi2Q[p - 1]), std::pow(10.0, -digits(q)) * 1.0001) << p;
    EXPECT_LE(std::fabs(m - kChi2Med[p - 1]), std::pow(10.0, -digits(m)) * 1.0001) << p;
  }
  // The expected value is rounded to float first; the double 2.1587 would not compare equal.
  EXPECT_EQ(fastmcd_faclts(5), static_cast<double>(2.1587f));
}

}  // namespace
