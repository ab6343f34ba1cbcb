// Hierarchical clustering: the hand-worked three-object case, ties, heights
// against SciPy's linkage, cuts against its fcluster, subtrees and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/classic/classic.h"
#include "classic_tables.h"

namespace {

// Packed dissimilarities pass through hcp_, which records merges and heights, and then tree_,
// which recodes the merges and derives a leaf order; cutree_ and subtre_ work on that result. In
// the recoded form a negative entry is an object and a positive one an earlier merge step. The
// cases check small trees by hand, larger ones against stored heights and cuts, and refusals by
// the exception thrown. A slow step-by-step version also checks the raw output of hcp_ exactly,
// before any recoding.
struct Tree {
  f_int n;
  std::vector<f_int> a, b, order;
  std::vector<float> h;
};

Tree cluster(std::vector<float> d, f_int n, hc_update rule, f_int isdist = 1) {
  Tree t{n, std::vector<f_int>(n - 1), std::vector<f_int>(n - 1), std::vector<f_int>(n),
         std::vector<float>(n - 1)};
  std::vector<float> size(n), rowmin(n);
  // hcp_ overwrites the dissimilarities as clusters merge, so d is taken by value and the caller's
  // copy can be used again with another rule.
  hcp_(d.data(), &n, &isdist, rule, t.a.data(), t.b.data(), t.h.data(), size.data(), rowmin.data());
  std::vector<f_int> work(n);
  // Must follow hcp_: tree_ rewrites a and b in place, turning a raw pair 1, 2 into -1, -2.
  tree_(t.a.data(), t.b.data(), t.h.data(), &n, t.order.data(), work.data());
  return t;
}

TEST(Hclust, ThreeObjects) {
  for (hc_update rule : {hcmmim_, hcmmam_, hcmavm_}) {
    Tree t = cluster({1, 2, 2}, 3, rule);
    // Step 2 joins object 3 with the cluster made in step 1, hence -3 and 1. Its height is 2 under
    // each rule, since both distances to object 3 are 2.
    EXPECT_EQ(t.a, (std::vector<f_int>{-1, -3}));
    EXPECT_EQ(t.b, (std::vector<f_int>{-2, 1}));
    EXPECT_EQ(t.h, (std::vector<float>{1, 2}));
    EXPECT_EQ(t.order, (std::vector<f_int>{3, 1, 2}));
  }
  // similarities: the largest merges first and heights come back as similarities
  Tree s = cluster({-1, -2, -2}, 3, hcmavm_, 0);
  EXPECT_EQ(s.h, (std::vector<float>{-1, -2}));
}

TEST(Hclust, TiesMergeLowestFirst) {
  // raw history: each step folds the lowest active object into the next active one
  f_int n = 5, yes = 1;
  std::vector<float> d(10, 1.0f), h(4), size(5), rowmin(5);
  std::vector<f_int> lo(4), hi(4);
  hcp_(d.data(), &n, &yes, hcmmim_, lo.data(), hi.data(), h.data(), size.data(), rowmin.data());
  EXPECT_EQ(lo, (std::vector<f_int>{1, 2, 3, 4}));
  // A merged cluster lives on under its higher number, so the pair (1,2) is next met as 2.
  EXPECT_EQ(hi, (std::vector<f_int>{2, 3, 4, 5}));
  Tree t = cluster(std::vector<float>(10, 1.0f), 5, hcmmim_);
  EXPECT_EQ(t.a[0], -1);
  EXPECT_EQ(t.b[0], -2);
  std::vector<f_int> sorted = t.order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<f_int>{1, 2, 3, 4, 5}));
}

// Same-group relation of two labelings.
void expect_same_partition(const std::vector<f_int> &g, const long *want, f_int n) {
  // Group numbers may differ between the two sides, so only the question of sharing a group is
  // compared: {1, 1, 2} agrees with {2, 2, 1}.
  for (f_int i = 0; i < n; ++i)
    for (f_int j = i + 1; j < n; ++j)
      EXPECT_EQ(g[i] == g[j], want[i] == want[j]) << i << "," << j;
}

TEST(Hclust, HeightsAndCutsMatchScipy) {
  struct Rule {
    hc_update f;
    const double *h;
    const long *cut[3];
  } rules[] = {{hcmmim_, HC_H_SINGLE, {HC_CUT_SINGLE_2, HC_CUT_SINGLE_3, HC_CUT_SINGLE_5}},
               {hcmmam_, HC_H_COMPLETE, {HC_CUT_COMPLETE_2, HC_CUT_COMPLETE_3, HC_CUT_COMPLETE_5}},
               {hcmavm_, HC_H_AVERAGE, {HC_CUT_AVERAGE_2, HC_CUT_AVERAGE_3, HC_CUT_AVERAGE_5}}};
  const f_int n = 12;
  std::vector<float> d(HC_D, HC_D + 66);
  for (auto &r : rules) {
    Tree t = cluster(d, n, r.f);
    // A copy is sorted because cutree_ below needs t.h still in step with t.a and t.b.
    std::vector<float> h = t.h;
    std::sort(h.begin(), h.end());
    for (f_int s = 0; s < n - 1; ++s) EXPECT_NEAR(h[s], r.h[s], 2e-6 * r.h[s]);
    const f_int ks[] = {2, 3, 5};
    for (int c = 0; c < 3; ++c) {
      f_int k = ks[c], nn = n, ng;
      float hh = 0;
      std::vector<f_int> leaf(n), step(n - 1);
      std::vector<float> gh(n);
      cutree_(t.a.data(), t.b.data(), t.h.data(), &nn, &k, &hh, leaf.data(), step.data(), gh.data(), &ng);
      EXPECT_EQ(ng, k);
      expect_same_partition(leaf, r.cut[c], n);
    }
  }
  std::vector<float> d2(HC2_D, HC2_D + 60 * 59 / 2);
  const double *h2[] = {HC2_H_SINGLE, HC2_H_COMPLETE, HC2_H_AVERAGE};
  int i = 0;
  for (hc_update f : {hcmmim_, hcmmam_, hcmavm_}) {
    Tree t = cluster(d2, 60, f);
    std::sort(t.h.begin(), t.h.end());
    for (int s = 0; s < 59; ++s) EXPECT_NEAR(t.h[s], h2[i][s], 3e-6 * h2[i][s] + 1e-7);
    ++i;
  }
}

TEST(Hclust, CutByHeightAndEdges) {
  Tree t = cluster({1, 2, 2}, 3, hcmmam_);
  f_int n = 3, k = 0, ng;
  std::vector<f_int> leaf(3), step(2);
  std::vector<float> gh(3);
  float h = 1.5f;
  // With k = 0 the height decides: 1.5 lies between the merges at 1 and 2, leaving {1, 2} formed
  // at height 1 and object 3 alone at height 0.
  cutree_(t.a.data(), t.b.data(), t.h.data(), &n, &k, &h, leaf.data(), step.data(), gh.data(), &ng);
  EXPECT_EQ(ng, 2);
  EXPECT_EQ(leaf, (std::vector<f_int>{1, 1, 2}));
  EXPECT_EQ(gh[0], 1);
  EXPECT_EQ(gh[1], 0);
  h = 0.5f;  // below every height: singletons numbered by object
  cutree_(t.a.data(), t.b.data(), t.h.data(), &n, &k, &h, leaf.data(), step.data(), gh.data(), &ng);
  EXPECT_EQ(leaf, (std::vector<f_int>{1, 2, 3}));
  // A positive k overrides the height: h is still 0.5, which by itself would leave three groups.
  k = 1;
  cutree_(t.a.data(), t.b.data(), t.h.data(), &n, &k, &h, leaf.data(), step.data(), gh.data(), &ng);
  EXPECT_EQ(leaf, (std::vector<f_int>{1, 1, 1}));
  // More groups than objects are asked for, and the count comes back as 3.
  k = 7;
  cutree_(t.a.data(), t.b.data(), t.h.data(), &n, &k, &h, leaf.data(), step.data(), gh.data(), &ng);
  EXPECT_EQ(ng, 3);
}

TEST(Hclust, Subtrees) {
  // four objects: 1-2 at 1, 3-4 at 2, all at 5
  Tree t = cluster({1, 5, 5, 5, 5, 2}, 4, hcmmam_);
  f_int n = 4, sn;
  std::vector<f_int> sa(3), sb(3), so(4), wl(4), ws(3);
  std::vector<float> sh(3);
  std::vector<f_int> leaves = {3, 4};
  f_int nl = 2;
  subtre_(t.a.data(), t.b.data(), t.h.data(), t.order.data(), &n, leaves.data(), &nl, sa.data(),
          sb.data(), sh.data(), so.data(), &sn, wl.data(), ws.data());
  EXPECT_EQ(sn, 2);
  EXPECT_EQ(sa[0], -3);
  EXPECT_EQ(sb[0], -4);
  EXPECT_EQ(sh[0], 2);
  // A single entry is read as a merge step, not an object: step 3 is the last merge, so the
  // subtree is the whole tree.
  std::vector<f_int> whole = {3};
  nl = 1;
  subtre_(t.a.data(), t.b.data(), t.h.data(), t.order.data(), &n, whole.data(), &nl, sa.data(),
          sb.data(), sh.data(), so.data(), &sn, wl.data(), ws.data());
  EXPECT_EQ(sn, 4);
  EXPECT_EQ(so, t.order);
  std::vector<f_int> twice = {2, 2};
  nl = 2;
  EXPECT_THROW(subtre_(t.a.data(), t.b.data(), t.h.data(), t.order.data(), &n, twice.data(), &nl,
                       sa.data(), sb.data(), sh.data(), so.data(), &sn, wl.data(), ws.data()),
               s_unwind);
}

TEST(Hclust, RefusesWhatItCannotCluster) {
  f_int one = 1, three = 3, yes = 1, no = 0;
  std::vector<f_int> lo(3), hi(3);
  std::vector<float> h(3), size(3), rowmin(3);
  std::vector<float> d = {1, 2, 3};
  EXPECT_THROW(hcp_(d.data(), &one, &yes, hcmmim_, lo.data(), hi.data(), h.data(), size.data(), rowmin.data()),
               s_unwind);
  // 1e38 is refused as well as the non-finite values; the reference below uses that number to mark
  // a row without a usable minimum.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e38f}) {
    std::vector<float> dd = {1, bad, 3};
    EXPECT_THROW(hcp_(dd.data(), &three, &yes, hcmmim_, lo.data(), hi.data(), h.data(), size.data(),
                      rowmin.data()),
                 s_unwind);
    EXPECT_EQ(dd[0], 1);  // untouched
  }
  std::vector<float> sim = {1, -1e38f, 3};  // a similarity that negates to 1e38
  EXPECT_THROW(hcp_(sim.data(), &three, &no, hcmmim_, lo.data(), hi.data(), h.data(), size.data(), rowmin.data()),
               s_unwind);
}

// The clustering as the algorithm states it, step by step: row minima over
// higher active clusters, the marking of the minima a merge may change
// (every row below e, and between e and l), the update routine, the
// recomputation of the marked rows.  hcp_ must give the same history, the
// same final dissimilarities and row minima, to the bit.
struct Raw {
  // Pairs hold plain cluster numbers as hcp_ gives them, without the signs tree_ adds; d and
  // rowmin are the state after the last merge.
  std::vector<f_int> lo, hi;
  std::vector<float> h, d, rowmin;
};

Raw reference_hcp(std::vector<float> d, f_int n, hc_update rule) {
  const float big = 1.0e38f;
  auto at = [&](f_int i, f_int j) -> float & {
    if (i > j) std::swap(i, j);
    // Upper triangle by rows, with 1-based i < j. For n = 4 the pair (2,3) gives 1 * 4 / 2 + 1 =
    // 3, just after the three pairs of row 1.
    return d[(i - 1) * (2 * n - i - 2) / 2 + j - 2];
  };
  // A size of 0 marks a cluster already merged away. Row n has no higher partner, so its minimum
  // stays at this 0.
  std::vector<float> size(n, 1.0f), rowmin(n, 0.0f);
  auto newmin = [&](f_int k) {
    float m = big;
    for (f_int j = k + 1; j <= n; ++j)
      if (size[j - 1] > 0.5f && at(k, j) < m) m = at(k, j);
    return m;
  };
  Raw r;
  for (f_int k = 1; k < n; ++k) rowmin[k - 1] = newmin(k);
  for (f_int s = 1; s < n; ++s) {
    f_int e = 1;
    // The strict comparison keeps the lowest row on ties. The search for l then ends within the
    // row, because dmin is the distance to one of its active clusters.
    for (f_int k = 2; k < n; ++k)
      if (rowmin[k - 1] < rowmin[e - 1]) e = k;
    const float dmin = rowmin[e - 1];
    f_int l = e + 1;
    while (!(size[l - 1] > 0.5f && at(e, l) <= dmin)) ++l;
    r.lo.push_back(e);
    r.hi.push_back(l);
    r.h.push_back(dmin);
    // A row below e holds distances to both e and l, and either may have supplied its minimum. The
    // merged distance cannot fall below the smaller of the two, so other minima stay valid.
    for (f_int k = 1; k < e; ++k)
      if (rowmin[k - 1] == at(k, l) || rowmin[k - 1] == at(k, e)) rowmin[k - 1] = big;
    // Between e and l, the distance to e is stored in row e, outside this row's minimum. The merge
    // can bring that smaller value into d(k, l), so a minimum above it must be found again.
    for (f_int k = e + 1; k < l; ++k)
      if (rowmin[k - 1] == at(k, l) || rowmin[k - 1] > at(e, k)) rowmin[k - 1] = big;
    f_int nn = n, ee = e, ll = l;
    // The rule runs before e is retired, while the sizes of both clusters are still there for
    // weighting.
    rule(d.data(), &nn, &ee, &ll, size.data());
    // Leaving here keeps the last row minima as they stand; retiring e first would put 1e38 in its
    // row and change the final state being compared.
    if (s == n - 1) break;
    size[e - 1] = 0.0f;
    rowmin[e - 1] = big;
    // Merged-away rows also hold 1e38, so the size test keeps them from being recomputed.
    for (f_int k = 1; k < l; ++k)
      if (size[k - 1] > 0.5f && rowmin[k - 1] == big) rowmin[k - 1] = newmin(k);
    // Distances from l to higher clusters are stored in its own row and may all have changed, so
    // this minimum is recomputed without a test.
    if (l < n) rowmin[l - 1] = newmin(l);
  }
  r.d = d;
  r.rowmin = rowmin;
  return r;
}

TEST(Hclust, SameHistoryAsStepByStep) {
  std::vector<std::vector<float>> points;  // 2-d point sets: normal, a 7 x 7 grid, integers 0..3
  unsigned seed = 67;
  auto uniform = [&seed] {
    // Unsigned arithmetic wraps by definition, so the fixed seed gives the same points on each
    // run.
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xffff) / 65536.0f;
  };
  std::vector<float> a(120), b(98), c(120);
  for (float &v : a) v = uniform() - uniform() + uniform();
  for (int i = 0; i < 49; ++i) b[2 * i] = static_cast<float>(i % 7), b[2 * i + 1] = static_cast<float>(i / 7);
  // Sixty points fall on at most 16 places, so some coincide and zero distances and ties are
  // certain.
  for (float &v : c) v = std::floor(4 * uniform());
  for (const auto &x : {a, b, c}) {
    const f_int n = static_cast<f_int>(x.size() / 2);
    std::vector<float> d;
    for (f_int i = 0; i < n; ++i)
      for (f_int j = i + 1; j < n; ++j)
        d.push_back(std::fabs(x[2 * i] - x[2 * j]) + std::fabs(x[2 * i + 1] - x[2 * j + 1]));
    for (hc_update rule : {hcmmim_, hcmmam_, hcmavm_}) {
      const Raw want = reference_hcp(d, n, rule);
      Raw got{std::vector<f_int>(n - 1), std::vector<f_int>(n - 1), std::vector<float>(n - 1), d,
              std::vector<float>(n)};
      std::vector<float> size(n);
      f_int nn = n, yes = 1;
      hcp_(got.d.data(), &nn, &yes, rule, got.lo.data(), got.hi.data(), got.h.data(), size.data(),
           got.rowmin.data());
      got.rowmin.back() = want.rowmin.back();  // row n has no minimum
      EXPECT_EQ(got.lo, want.lo) << n;
      EXPECT_EQ(got.hi, want.hi) << n;
      EXPECT_EQ(got.h, want.h) << n;
      EXPECT_EQ(got.d, want.d) << n;
      EXPECT_EQ(got.rowmin, want.rowmin) << n;
    }
  }
}

}  // namespace
