// The cluster routines against SciPy's pdist and linkage, scikit-learn's
// silhouettes, a brute-force medoid search and Khachiyan's ellipsoid
// iteration (cluster_tables.h), and against recomputations of their own
// objectives from first principles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "stats/cluster/cluster.h"
#include "cluster_tables.h"

namespace {

using V = std::vector<double>;
using I = std::vector<f_int>;

// Position in pdist's order of the pair i < j (0-based) of n objects.
long rowpos(long n, long i, long j) { return n * i - i * (i + 1) / 2 + (j - i - 1); }

TEST(Daisy, IntervalMatchesPdist) {
  f_int n = 12, p = 2;
  // The 12 objects make 12 * 11 / 2 = 66 pairs. The vector for dysta_ has one more element because
  // a 0 stands in front of the pairs; the one for dysta3_ has no such slot.
  V x(PAM_X, PAM_X + 24), valmd(2, 0), lower(67), byrow(66);
  I jtmd(2, 1);
  const double *want[] = {PAM_PDIST_EUC, PAM_PDIST_MAN};
  for (f_int metric = 1; metric <= 2; ++metric) {
    f_int halt = 0;
    dysta_(&n, &p, x.data(), lower.data(), &metric, jtmd.data(), valmd.data(), &halt);
    EXPECT_EQ(lower[0], 0);
    for (f_int j = 1; j < n; ++j)
      for (f_int i = 0; i < j; ++i) {
        // meet_ takes 1-based objects and gives a 1-based position, hence the + 1 and the - 1. On
        // the other side, rowpos(12, 1, 2) = 12 - 1 + 0 = 11, the first place after the 11 pairs
        // of object 0.
        f_int a = i + 1, b = j + 1;
        EXPECT_NEAR(lower[meet_(&a, &b) - 1], want[metric - 1][rowpos(n, i, j)], 1e-13);
      }
    // The same dissimilarities row by row, so they compare with pdist's vector index for index.
    dysta3_(&n, &p, x.data(), byrow.data(), &metric, jtmd.data(), valmd.data(), &halt);
    for (int t = 0; t < 66; ++t) EXPECT_NEAR(byrow[t], want[metric - 1][t], 1e-13);
    EXPECT_EQ(halt, 0);
  }
}

TEST(Pam, ObjectiveAndSilhouettes) {
  f_int n = 12, p = 2, k = 3, jdyss = 0, metric = 1;
  V x(PAM_X, PAM_X + 24), dys(67), valmd(2, 0), radus(n), damer(n), ttd(n), separ(k), obj(2),
      clusinf(k * 5), sylinf(n * 4);
  I jtmd(2, 1), nsend(n), nrepr(n), nelem(n), med(k), ncluv(n), nisol(k);
  double ttsyl = 0;
  pam_(&n, &p, &k, x.data(), dys.data(), &jdyss, valmd.data(), jtmd.data(), &metric,
       nsend.data(), nrepr.data(), nelem.data(), radus.data(), damer.data(), ttd.data(),
       separ.data(), &ttsyl, med.data(), obj.data(), ncluv.data(), clusinf.data(),
       sylinf.data(), nisol.data());
  // obj[1] is a mean per object, while the table holds the total over all objects.
  EXPECT_NEAR(obj[1] * n, PAM_BEST_TOTAL[0], 1e-12);
  // Compared as sets because the order in which the medoids are reported does not matter here.
  std::set<long> got(med.begin(), med.end()), want(PAM_MEDOIDS, PAM_MEDOIDS + 3);
  EXPECT_EQ(got, want);
  double total = 0;
  for (int r = 0; r < n; ++r) {
    // sylinf is n by 4, stored by columns: column 4 names the object and column 3 holds its
    // silhouette width. The rows need not follow the object numbers, so the expected width is
    // looked up through o.
    const long o = static_cast<long>(sylinf[r + 3 * n]);
    EXPECT_NEAR(sylinf[r + 2 * n], PAM_SIL[o - 1], 1e-12) << o;
    total += PAM_SIL[o - 1];
  }
  EXPECT_NEAR(ttsyl, total / n, 1e-12);
  // Separated groups: every cluster is strongly isolated.
  for (int c = 0; c < k; ++c) EXPECT_EQ(nisol[c], 2);
}

// Runs twins_ on TW_X and returns the banner.
V run_twins(f_int alg, f_int method, I *merge_out = nullptr) {
  f_int n = 12, p = 3, jdyss = 0, metric = 1;
  // The banner starts at -7, a value no height can take, so callers can see which positions twins_
  // leaves untouched.
  V x(TW_X, TW_X + 36), dys(67), dys2(67), valmd(3, 0), ban(n, -7);
  I jtmd(3, 1), kwan(n), ner(n), merge(2 * (n - 1));
  double coef = 0;
  twins_(&n, &p, x.data(), dys.data(), dys2.data(), &jdyss, valmd.data(), jtmd.data(), &metric,
         &alg, &method, kwan.data(), ner.data(), ban.data(), &coef, merge.data());
  EXPECT_GT(coef, 0);
  EXPECT_LT(coef, 1);
  if (merge_out) *merge_out = merge;
  return ban;
}

TEST(Twins, HeightsMatchLinkage) {
  // Indexed by method code less one: 1 average, 2 single, 3 complete, 4 Ward, 5 weighted.
  const double *want[] = {TW_AVERAGE, TW_SINGLE, TW_COMPLETE, TW_WARD, TW_WEIGHTED};
  for (f_int m = 1; m <= 5; ++m) {
    V ban = run_twins(1, m);
    EXPECT_EQ(ban[0], -7);  // position 1 carries no height
    V h(ban.begin() + 1, ban.end());
    // The banner lists heights in the order of the tree's leaves, linkage in ascending order;
    // sorting makes the 11 heights comparable.
    std::sort(h.begin(), h.end());
    for (int t = 0; t < 11; ++t) EXPECT_NEAR(h[t], want[m - 1][t], 1e-12) << m << " " << t;
  }
}

TEST(Twins, DivisiveFirstBannerIsLargestDissimilarity) {
  I merge;
  V ban = run_twins(2, 1, &merge);
  // Unlike the agglomerative case, position 1 is written here: the -7 from run_twins must be gone.
  EXPECT_EQ(ban[0], 0);
  // The last complete-linkage height is the largest dissimilarity among all objects, which is also
  // the diameter of the undivided set.
  EXPECT_NEAR(*std::max_element(ban.begin(), ban.end()), TW_COMPLETE[10], 1e-12);
  // The last merge joins the two parts of the first split.
  EXPECT_GT(merge[10], 0);
  // merge is 11 by 2, stored by columns, so elements 10 and 21 are the last row. A positive entry
  // refers to an earlier merge and a negative one to a single object; neither part of the first
  // split is a single object.
  EXPECT_GT(merge[21], 0);
}

TEST(Spannel, EllipsoidMatchesKhachiyan) {
  f_int n = 15, p = 2, ierr = -1;
  V dat(45), d(n), cov(9), sum(2), ss(2), prob(n), work(3);
  for (int i = 0; i < n; ++i) {
    // The first of the p + 1 columns is the constant 1; the variables follow in columns 2 and 3.
    dat[i] = 1;
    dat[i + n] = ELL_X[i];
    dat[i + 2 * n] = ELL_X[i + n];
  }
  double eps = 1e-9;
  tovanclusterspannel_(&n, &p, dat.data(), &eps, d.data(), cov.data(), sum.data(), ss.data(),
                       prob.data(), work.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  double tp = 0;
  for (int i = 0; i < n; ++i) {
    // The optimality condition of the smallest enclosing ellipsoid: at the solution no squared
    // distance exceeds p, here relaxed by the tolerance eps.
    EXPECT_LE(d[i], p + eps);
    tp += prob[i];
  }
  EXPECT_NEAR(tp, 1, 1e-12);
  // The ellipsoid of the weights, on the original data.
  double c[2] = {0, 0}, S[3] = {0, 0, 0};
  // The weights sum to 1, so these sums are already the weighted mean and, below, the weighted
  // covariance, with S holding the elements 11, 12 and 22.
  for (int i = 0; i < n; ++i) {
    c[0] += prob[i] * ELL_X[i];
    c[1] += prob[i] * ELL_X[i + n];
  }
  for (int i = 0; i < n; ++i) {
    const double a = ELL_X[i] - c[0], b = ELL_X[i + n] - c[1];
    S[0] += prob[i] * a * a;
    S[1] += prob[i] * a * b;
    S[2] += prob[i] * b * b;
  }
  const double det = S[0] * S[2] - S[1] * S[1];
  double d2 = 0;
  for (int i = 0; i < n; ++i) {
    const double a = ELL_X[i] - c[0], b = ELL_X[i + n] - c[1];
    // The quadratic form of the inverse of S, written out for two variables. The largest value is
    // the factor by which S must be scaled for the ellipse to reach the outermost point.
    d2 = std::max(d2, (S[2] * a * a - 2 * S[1] * a * b + S[0] * b * b) / det);
  }
  // Scaling a 2 by 2 matrix by d2 multiplies its determinant by d2 squared. The root is the
  // ellipse's area without the factor pi, and the tolerance is relative.
  EXPECT_NEAR(std::sqrt(det * d2 * d2), ELL_VOLUME[0], 1e-6 * ELL_VOLUME[0]);
}

TEST(Spannel, ConstantVariableAndNoConvergence) {
  f_int n = 4, p = 2, ierr = -1;
  // Stored by columns: the constant, then 0 to 3, then a variable equal to 5 at every point, which
  // leaves the covariance singular.
  V dat = {1, 1, 1, 1, 0, 1, 2, 3, 5, 5, 5, 5}, d(n), cov(9), sum(2), ss(2), prob(n), work(3);
  double eps = 0.01;
  tovanclusterspannel_(&n, &p, dat.data(), &eps, d.data(), cov.data(), sum.data(), ss.data(),
                       prob.data(), work.data(), &ierr);
  EXPECT_EQ(ierr, 4);
  // The corners of the unit square and its centre: a regular configuration, so the failure below
  // comes from the tolerance alone.
  V dat2 = {1, 1, 1, 1, 1, 0, 1, 0, 1, 0.5, 0, 0, 1, 1, 0.5};
  f_int n2 = 5;
  V d2(n2), prob2(n2);
  double never = -1;  // no distance can fall below p - 1 for every point
  tovanclusterspannel_(&n2, &p, dat2.data(), &never, d2.data(), cov.data(), sum.data(), ss.data(),
                       prob2.data(), work.data(), &ierr);
  EXPECT_EQ(ierr, 3);
}

// What the tests read back from kmns_: centres (k by n, by columns), within-cluster sums of
// squares, 1-based assignments, cluster sizes and the return code.
struct KmRun {
  V c, wss;
  I ic1, nc;
  f_int code;
};

// Starts each centre at the data row given in rows (0-based). shift is added to every coordinate
// of the last centre only, which can move it away from the data.
KmRun run_kmns(f_int k, const std::vector<int> &rows, f_int iter, double shift = 0) {
  f_int m = 200, n = 4;
  KmRun r;
  r.c.assign(k * n, 0);
  for (f_int l = 0; l < k; ++l)
    for (f_int j = 0; j < n; ++j) r.c[l + k * j] = KM_X[rows[l] + m * j] + (l == k - 1 ? shift : 0);
  V a(KM_X, KM_X + 800), an1(k), an2(k), d(m);
  r.ic1.assign(m, 0);
  r.nc.assign(k, 0);
  r.wss.assign(k, 0);
  I ic2(m), ncp(k), itran(k), live(k);
  kmns_(a.data(), &m, &n, r.c.data(), &k, r.ic1.data(), ic2.data(), r.nc.data(), an1.data(),
        an2.data(), ncp.data(), d.data(), itran.data(), live.data(), &iter, r.wss.data(), &r.code);
  return r;
}

TEST(Kmns, ConvergedIsLocallyOptimal) {
  KmRun r = run_kmns(4, {0, 50, 100, 150}, 20);
  // The checks below hold only for a converged run, so any other code ends the test here.
  ASSERT_EQ(r.code, 0);
  const long m = 200, n = 4, k = 4;
  // Centres and sums of squares recomputed from the assignment.
  std::vector<double> cen(k * n, 0), ss(k, 0);
  std::vector<long> cnt(k, 0);
  for (long i = 0; i < m; ++i) {
    cnt[r.ic1[i] - 1]++;
    for (long j = 0; j < n; ++j) cen[r.ic1[i] - 1 + k * j] += KM_X[i + m * j];
  }
  for (long l = 0; l < k; ++l) {
    EXPECT_EQ(cnt[l], r.nc[l]);
    for (long j = 0; j < n; ++j) {
      cen[l + k * j] /= cnt[l];
      EXPECT_NEAR(cen[l + k * j], r.c[l + k * j], 1e-12);
    }
  }
  for (long i = 0; i < m; ++i)
    for (long j = 0; j < n; ++j) {
      const double t = KM_X[i + m * j] - cen[r.ic1[i] - 1 + k * j];
      ss[r.ic1[i] - 1] += t * t;
    }
  for (long l = 0; l < k; ++l) EXPECT_NEAR(r.wss[l], ss[l], 1e-5 * ss[l]);
  // No single transfer lowers the total, to single-precision tolerance.
  for (long i = 0; i < m; ++i) {
    const long l1 = r.ic1[i] - 1;
    // A cluster's only point cannot leave it, and the factor below would divide by zero.
    if (cnt[l1] == 1) continue;
    auto dist = [&](long l) {
      double s = 0;
      for (long j = 0; j < n; ++j) {
        const double t = KM_X[i + m * j] - cen[l + k * j];
        s += t * t;
      }
      return s;
    };
    // Taking a point at squared distance d out of a cluster of c points lowers its sum of squares
    // by c / (c - 1) * d. For 0 and 2 with centre 1 that is 2 / 1 * 1 = 2, the whole sum. Adding a
    // point raises it by c / (c + 1) * d.
    const double loss = cnt[l1] / (cnt[l1] - 1.0) * dist(l1);
    for (long l2 = 0; l2 < k; ++l2) {
      if (l2 == l1) continue;
      const double gain = cnt[l2] / (cnt[l2] + 1.0) * dist(l2);
      EXPECT_GE(gain - loss, -1e-5 * (1 + loss)) << i << " " << l2;
    }
  }
}

TEST(Kmns, Codes) {
  // Code 3 covers both ends of the range of k: one cluster, and as many clusters as points.
  EXPECT_EQ(run_kmns(1, {0}, 10).code, 3);
  std::vector<int> all(200);
  for (int i = 0; i < 200; ++i) all[i] = i;
  EXPECT_EQ(run_kmns(200, all, 10).code, 3);
  EXPECT_EQ(run_kmns(3, {0, 50, 100}, 10, 1e6).code, 1);  // nothing near the far centre
  // Four neighbouring rows as start and a single iteration: the limit is reached before
  // convergence.
  EXPECT_EQ(run_kmns(4, {0, 1, 2, 3}, 1).code, 2);
}

TEST(Fanny, SweepsMembershipsAndObjective) {
  f_int n = 7, p = 1, k = 3, jdyss = 1, metric = 1;
  // With jdyss = 1 the 21 dissimilarities of 7 objects are supplied in dss, without a leading
  // zero, and x is only a placeholder.
  V dss(21, 1.0), valmd(1), u(n * k), dp(n * k), pt(k), esp(k), ef(k), syl(n), dvec(n),
      sylinf(n * 4), x(n), obj(2);
  I jtmd(1), nsend(n), nelem(n), negbr(n), nfuzz(k), ncluv(n);
  double ttsyl = 0, F = 0, Fn = 0, eps = 1e30;
  // Captures by reference, so each call sees the current dss and eps.
  auto run = [&]() {
    fanny_(&n, &p, &k, x.data(), dss.data(), &jdyss, valmd.data(), jtmd.data(), &metric,
           nsend.data(), nelem.data(), negbr.data(), syl.data(), u.data(), dp.data(), pt.data(),
           nfuzz.data(), esp.data(), ef.data(), dvec.data(), &ttsyl, &F, &Fn, obj.data(),
           ncluv.data(), sylinf.data(), &eps);
  };
  // Equal dissimilarities: one sweep keeps the start blocks 1-2, 3-4, 5-7.
  run();
  // obj[0] counts the sweeps. The tolerance of 1e30 is met after the first.
  EXPECT_EQ(obj[0], 1);
  const f_int blocks[] = {1, 1, 2, 2, 3, 3, 3};
  for (int i = 0; i < n; ++i) EXPECT_EQ(ncluv[i], blocks[i]) << i;
  // A tolerance below 0 runs the full 500 sweeps.
  std::vector<double> pts = {0, 0.3, 1.1, 5, 5.2, 9, 9.9};
  // Fills the pairs row by row: (0, 1), (0, 2) and so on, starting 0.3, 1.1, 5.
  for (long i = 0, t = 0; i < n; ++i)
    for (long l = i + 1; l < n; ++l) dss[t++] = std::fabs(pts[i] - pts[l]);
  eps = -1;
  run();
  EXPECT_EQ(obj[0], 500);
  eps = 1e-12;
  run();
  EXPECT_LT(obj[0], 500);
  // Memberships sum to 1; F and J recomputed from them.
  double sumsq = 0, J = 0;
  for (long v = 0; v < k; ++v) {
    double a = 0, e = 0;
    for (long i = 0; i < n; ++i) a += u[i + n * v] * u[i + n * v];
    for (long i = 0; i < n; ++i)
      for (long l = 0; l < n; ++l) {
        if (l == i) continue;
        const double wi = u[i + n * v] * u[i + n * v], wl = u[l + n * v] * u[l + n * v];
        e += wi * wl * std::fabs(pts[i] - pts[l]);
      }
    sumsq += a;
    // The double loop visits each pair twice, hence the 2 in the divisor.
    J += e / (2 * a);
  }
  for (long i = 0; i < n; ++i) {
    double s = 0;
    for (long v = 0; v < k; ++v) s += u[i + n * v];
    EXPECT_NEAR(s, 1, 1e-12);
  }
  EXPECT_NEAR(F, sumsq / n, 1e-12);
  // Rescales F from the range 1/k to 1 onto 0 to 1: with k = 3, F = 1/3 gives 0.
  EXPECT_NEAR(Fn, (k * F - 1) / (k - 1), 1e-12);
  EXPECT_NEAR(obj[1], J, 1e-10);
  const f_int groups[] = {1, 1, 1, 2, 2, 3, 3};
  for (int i = 0; i < n; ++i) EXPECT_EQ(ncluv[i], groups[i]) << i;
}

// Runs clara_ on n objects of p variables (object by object).
f_int run_clara(f_int n, f_int p, f_int k, V x, f_int nran, f_int nsam, f_int mdata, V valmd,
                I jtmd, I *best_med = nullptr, V *xout = nullptr, V *sil = nullptr) {
  f_int metric = 1, jstop = -1;
  // sylinf and dys are sized by the sample, not by n, since only the sample's dissimilarities are
  // held.
  V dys(nsam * (nsam - 1) / 2 + 1), w17(k), w18(k), w19(k), ttbes(k), rdbes(k), rabes(k),
      avsyl(k), sylinf(nsam * 4), t1(nsam), t2(nsam), t3(nsam);
  I nrepr(nsam), nsel(nsam), nbest(nsam), nr(k), nrx(k), mtt(k), a(nsam), b(nsam), c(nsam),
      d(nsam), e(k), f(k);
  double obj = 0, ttsyl = 0;
  clara_(&n, &p, &k, x.data(), &nran, &nsam, dys.data(), &mdata, valmd.data(), jtmd.data(),
         &metric, nrepr.data(), nsel.data(), nbest.data(), nr.data(), nrx.data(), w17.data(),
         w18.data(), w19.data(), ttbes.data(), rdbes.data(), rabes.data(), mtt.data(), &obj,
         avsyl.data(), &ttsyl, sylinf.data(), &jstop, t1.data(), t2.data(), t3.data(), a.data(),
         b.data(), c.data(), d.data(), e.data(), f.data());
  if (best_med) *best_med = nrx;
  // clara_ overwrites its data with the assignment: the first of an object's p values becomes its
  // cluster number. x is taken by value, so the caller's data survive for a second run.
  if (xout) *xout = x;
  if (sil) *sil = sylinf;
  return jstop;
}

TEST(Clara, WholeSampleFindsPamMedoidsAndRepeats) {
  V x(24);
  // PAM_X is stored by columns and clara_ wants objects one after another: PAM_X[1] and PAM_X[13]
  // become x[2] and x[3].
  for (int i = 0; i < 12; ++i) {
    x[2 * i] = PAM_X[i];
    x[2 * i + 1] = PAM_X[i + 12];
  }
  I med;
  // Samples of 12 from 12 objects are the whole set, so the medoids must be those of pam_.
  ASSERT_EQ(run_clara(12, 2, 3, x, 3, 12, 0, {0, 0}, {1, 1}, &med), 0);
  EXPECT_EQ(std::set<long>(med.begin(), med.end()),
            std::set<long>(PAM_MEDOIDS, PAM_MEDOIDS + 3));
  V big(800);
  for (int i = 0; i < 200; ++i)
    for (int j = 0; j < 4; ++j) big[4 * i + j] = KM_X[i + 200 * j];
  I m1, m2;
  V x1, x2, s1, s2;
  ASSERT_EQ(run_clara(200, 4, 4, big, 5, 20, 0, V(4, 0), I(4, 1), &m1, &x1, &s1), 0);
  // Identical arguments must draw identical samples; no random state may carry over from the first
  // call.
  ASSERT_EQ(run_clara(200, 4, 4, big, 5, 20, 0, V(4, 0), I(4, 1), &m2, &x2, &s2), 0);
  EXPECT_EQ(m1, m2);
  EXPECT_EQ(x1, x2);
  EXPECT_EQ(s1, s2);
  // A medoid is in its own cluster.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(x1[4 * (m1[c] - 1)], c + 1);
}

TEST(Clara, FailureCodes) {
  // Objects A (first variable only) and C (second variable only): a sample
  // holding both has a pair without a common variable; a sample of A's
  // leaves C without a usable variable towards the medoid.  With 5 objects
  // and samples of 4, each sample leaves out one object: the first draw
  // leaves out object 1, the second object 5.
  const double miss = -99;
  V cfirst = {miss, 1, 0, miss, 1, miss, 2, miss, 3, miss};
  V clast = {0, miss, 1, miss, 2, miss, 3, miss, miss, 1};
  // The one draw leaves out C, object 1: the sample works, but C cannot be assigned.
  EXPECT_EQ(run_clara(5, 2, 1, cfirst, 1, 4, 1, {miss, miss}, {-1, -1}), 1);
  // Here C is object 5 and stays in the sample, which then has a pair without a dissimilarity.
  EXPECT_EQ(run_clara(5, 2, 1, clast, 1, 4, 1, {miss, miss}, {-1, -1}), 2);
  // Two draws meet both failures in turn, which has its own code.
  EXPECT_EQ(run_clara(5, 2, 1, cfirst, 2, 4, 1, {miss, miss}, {-1, -1}), 3);
  EXPECT_EQ(run_clara(5, 2, 1, cfirst, 0, 4, 1, {miss, miss}, {-1, -1}), 1);
}

}  // namespace
