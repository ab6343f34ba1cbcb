// Units of the log-spline density routines: the exponentiated-piece
// integrals, the grid and basis of a space, the Newton fit's failure codes,
// starting knots, duplicate collapsing and the entry's status values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "glmx/logspline/lsd.h"

extern "C" {
void nlsd1(s_int *ip, double *x, s_int *ties, s_int *type, s_int *partner, s_int *count, double *dp, double *logls,
           s_int *how, double *knots, double *weights);
void five(double *x, double *knots, s_int *ip, double *weights, s_int *ties);
void uniqMAT(s_int *ip2, double *a, double *b, double *c, double *d, s_int *counts);
}

namespace {
using namespace lsd;

// Logistic quantiles: a deterministic sample of n exact observations.
std::vector<double> logistic(long n) {
  std::vector<double> x(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) {
    double u = (i + 0.5) / static_cast<double>(n);
    x[i] = std::log(u / (1 - u));
  }
  return x;
}

struct Fit {
  LsdContext c;
  LsdData d;
  LsdSpace s;
  std::vector<double> x;
  std::vector<s_int> type, count;
  Fit(std::vector<double> xs, std::vector<double> knots, long lt, long rt, double lb = 0, double rb = 0,
      int censored = 0)
      : x(std::move(xs)) {
    ctx = &c;
    long n = static_cast<long>(x.size());
    type.assign(static_cast<size_t>(n), 1);
    count.assign(static_cast<size_t>(n), 1);
    d.n = d.nexact = d.nobs = n;
    d.x = x.data();
    d.type = type.data();
    d.count = count.data();
    definespace(s, n, censored);
    prepcontext(d, s.capacity);
    c.nw = static_cast<double>(n);
    s.ltail = lt;
    s.rtail = rt;
    s.lbound = lb;
    s.rbound = rb;
    s.nknots = static_cast<long>(knots.size());
    s.ndim = s.nknots - 1;
    for (long k = 0; k < s.nknots; ++k) {
      s.knots[k] = knots[k];
      long j = 0;
      while (j < n && x[j] <= knots[k]) ++j;
      s.iknots[k] = std::min(j, n - 1);
    }
    quadalloc();
  }
  ~Fit() { ctx = nullptr; }
};

TEST(LsdIntegrals, ClosedFormsAndGuards) {
  LsdPiece zero, lin;
  LsdMoments k;
  l2int(k, zero, 1, 0, 1);
  for (int m = 0; m < 7; ++m) EXPECT_NEAR(k.m[m], 1.0 / (m + 1), 1e-15);
  lin.c[1] = 1;
  l1int(k, lin, 1, 1, 0);
  EXPECT_NEAR(k.m[0], 1, 1e-15);
  EXPECT_NEAR(k.m[1], -1, 1e-15);
  EXPECT_DOUBLE_EQ(mylog(0), -575.64627);
  EXPECT_DOUBLE_EQ(myexp(1000), std::exp(576.0));
  EXPECT_DOUBLE_EQ(pqexpi(2, zero, 2, 0.5), 2.5);
  EXPECT_DOUBLE_EQ(pqexpi(4, zero, 2, 0.5), 1.5);
  // A linear piece by quadrature agrees with the closed form; a = b gives zeros.
  LsdPiece p;
  p.c[0] = 0.3;
  p.c[1] = -1.7;
  LsdMoments q;
  l2int(k, p, 1, -0.5, 2);
  m1int(q, 1, p, 2, -0.5, 2);
  for (int m = 0; m < 7; ++m) EXPECT_NEAR(q.m[m], k.m[m], 1e-13 * std::fabs(k.m[m]) + 1e-15);
  m1int(q, 1, p, 2, 1, 1);
  for (double v : q.m) EXPECT_EQ(v, 0);
  // The standard normal's mass on [0, 1] by both rules (scipy.stats.norm).
  LsdPiece g;
  g.c[0] = -0.5 * std::log(2 * M_PI);
  g.c[2] = -0.5;
  EXPECT_NEAR(z3int(g, 2, 0, 1), 0.3413447460685429, 1e-15);
  EXPECT_NEAR(z3int(g, 1, 0, 1), 0.3413447460685429, 1e-9);
}

TEST(LsdSpace, GridBasisAndStart) {
  // 250 observations between the second and third knots: two extra grid
  // points at data indices a + 83 and a + 166.
  std::vector<double> x = logistic(400);
  Fit f(x, {x[20], x[100], x[350], x[380]}, 1, 1);
  startspace(f.s, f.d);
  long a = f.s.iknots[1];
  EXPECT_EQ(f.s.iknots[2] - a, 250);
  EXPECT_EQ(f.s.ngrid, 2 + 4 + 2);
  EXPECT_EQ(f.s.grid[3], x[a + 83]);
  EXPECT_EQ(f.s.grid[4], x[a + 166]);
  // Basis 0 vanishes from the third knot on; basis 1 is linear beyond the last.
  const LsdBasis &b0 = f.s.basis[0];
  for (long j = 5; j < f.s.ngrid - 1; ++j)
    for (double t : {f.s.grid[j], f.s.grid[j + 1]}) EXPECT_NEAR(pol3(b0.piece[j], t), 0, 1e-12);
  const LsdPiece &last = f.s.basis[1].piece[f.s.ngrid - 2];
  EXPECT_NEAR(last.c[2], 0, 1e-12);
  EXPECT_NEAR(last.c[3], 0, 1e-12);
  EXPECT_LT(f.s.basis[0].theta, 0);
  EXPECT_LT(f.s.basis[1].theta, 0);
  // Fewer than 100 observations between knots: lbound, knots, rbound.
  Fit g(logistic(90), {-2, -0.5, 0.5, 2}, 1, 1);
  startspace(g.s, g.d);
  EXPECT_EQ(g.s.ngrid, 6);
}

TEST(LsdSpace, EmptyTailStartsAtMinusPointOne) {
  // No observation at or beyond the right knots' midpoint.
  Fit f({-1, -0.5, 0, 0.2, 0.3, 0.35}, {-1, -0.2, 1, 2}, 1, 1);
  startspace(f.s, f.d);
  EXPECT_DOUBLE_EQ(f.s.basis[1].theta, -0.1);
}

// Knots moved onto distinct data values, worked out by hand: each knot to
// the first distinct value at or above it (a knot above the data to the
// largest), then a knot that shares its left neighbour's value moves up and
// one that shares its right neighbour's moves down.
TEST(LsdSpace, RearrangeOntoDistinctValues) {
  struct {
    std::vector<double> x, knots;
    int ok;
    std::vector<double> got;
    std::vector<long> iknots;
  } cases[] = {
      {{1, 1, 2, 3, 3, 4, 5, 6}, {1, 1.5, 1.6, 5}, 1, {1, 2, 3, 5}, {0, 2, 3, 6}},  // moved up
      {{1, 2, 3, 4, 5}, {1, 3.5, 3.9}, 1, {1, 3, 4}, {0, 2, 3}},                   // moved down
      {{1, 2, 3}, {1, 10, 20}, 1, {1, 2, 3}, {0, 1, 2}},                           // beyond the data
      {{1, 2, 2, 2}, {1.5, 1.7, 1.9}, 0, {1.5, 1.7, 1.9}, {}},                     // no room: unchanged
  };
  for (auto &c : cases) {
    Fit f(c.x, c.knots, 0, 0);
    long before[kKnotCap];
    std::copy(f.s.iknots, f.s.iknots + kKnotCap, before);
    EXPECT_EQ(rearrange(f.s, f.d), c.ok);
    for (size_t j = 0; j < c.knots.size(); ++j) {
      EXPECT_EQ(f.s.knots[j], c.got[j]) << j;
      EXPECT_EQ(f.s.iknots[j], c.ok ? c.iknots[j] : before[j]) << j;
    }
  }
}

TEST(LsdFit, FailureCodes) {
  std::vector<double> x = logistic(200);
  {
    // The negated log-likelihood with huge counts: every Newton step lowers
    // it by more than 1e-6, so gamma halves below 1e-14 and the fit gives 8.
    Fit f(x, {-3, -1, 1, 3}, 0, 0, -6, 6);
    for (s_int &c : f.count) c = -10000000000;
    f.c.nw = -2e12;
    startspace(f.s, f.d);
    double prev = 0;
    EXPECT_EQ(iterx(f.s, f.d, 0, prev), 8);
  }
  {
    // A non-negative tail coefficient at the start: 3 (right), 4 (left).
    Fit f(x, {-3, -1, 1, 3}, 0, 1, -6, 0);
    startspace(f.s, f.d);
    double prev = 0;
    ASSERT_EQ(iterx(f.s, f.d, 0, prev), 0);
    // A mildly rising right tail still has a positive integral.
    startnow(f.s, f.d);
    f.s.basis[1].theta = 0.1;
    prev = 0;
    EXPECT_EQ(iterx(f.s, f.d, 0, prev), 3);
  }
  {
    Fit f(x, {-3, -1, 1, 3}, 1, 0, 0, 6);
    startspace(f.s, f.d);
    double prev = 0;
    ASSERT_EQ(iterx(f.s, f.d, 0, prev), 0);
    f.s.basis[0].theta = 0;
    prev = 0;
    EXPECT_EQ(iterx(f.s, f.d, 0, prev), 4);
  }
}

TEST(LsdFit, LuSingular) {
  LsdMatrix A(2, 2);
  A[0][0] = 1;
  A[0][1] = 2;
  double b[2] = {3, 4};
  EXPECT_EQ(lusolve2(A, 2, b), 0);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], 4);
  LsdMatrix B = A;
  EXPECT_EQ(luinverse(B, 2), 0);
  A[1][0] = 3;
  A[1][1] = 4;
  ASSERT_EQ(luinverse(A, 2), 1);
  EXPECT_NEAR(A[0][0], -2, 1e-15);
  EXPECT_NEAR(A[1][1], -0.5, 1e-15);
}

TEST(LsdFive, KnotsAndDuplicates) {
  double x[11], knots[11], w[11];
  s_int ties[11] = {0};
  for (int i = 0; i < 11; ++i) x[i] = i * 0.5 + 1, w[i] = 1;
  s_int ip[13] = {11, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0};
  five(x, knots, ip, w, ties);
  EXPECT_EQ(ip[9], 3);
  EXPECT_EQ(knots[0], 1);
  EXPECT_EQ(knots[1], 3.5);
  EXPECT_EQ(knots[2], 6);
  ip[9] = 20;
  five(x, knots, ip, w, ties);
  EXPECT_EQ(ip[9], 10);
  for (int j = 1; j < 10; ++j) EXPECT_GE(knots[j] - knots[j - 1], 0.5 - 1e-12);
  // With tails the outer interior knots sit four positions from the ends.
  double y[40], kn[40], wy[40];
  s_int ty[40] = {0};
  for (int i = 0; i < 40; ++i) y[i] = i, wy[i] = 1;
  s_int ip2[13] = {40, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 1, 1};
  five(y, kn, ip2, wy, ty);
  EXPECT_EQ(kn[0], 0);
  EXPECT_EQ(kn[4], 39);
  EXPECT_NEAR(kn[1], 4 * 39.0 / 38, 1e-9);
  EXPECT_NEAR(kn[2], 19.5, 1e-9);

  s_int ipu[3] = {3, 0, 0};
  double a[6] = {1, 1, 1, 2, 2, 3}, b[6] = {5, 6, 7, 8, 9, 10};
  s_int cnt[3] = {1, 1, 1};
  uniqMAT(ipu, a, b, nullptr, nullptr, cnt);
  EXPECT_EQ(ipu[2], 2);
  EXPECT_EQ(cnt[0], 2);
  EXPECT_EQ(cnt[1], 1);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[2], 2);
  EXPECT_EQ(a[3], 3);
  EXPECT_EQ(b[1], 7);
  EXPECT_EQ(b[3], 10);
}

struct Call {
  std::vector<s_int> ip, ties, type, partner, count, how;
  std::vector<double> x, dp, logls, knots, w;
  Call(const std::vector<double> &xs, std::vector<double> kn, long maxknots, double penalty, double mind = 3) {
    long n = static_cast<long>(xs.size());
    x = xs;
    x.resize(static_cast<size_t>(n + 70), 0.0);
    ip = {n, n, 0, 0, 0, 0, n, maxknots, 0, static_cast<long>(kn.size()), 0, 1, 1};
    ties.assign(static_cast<size_t>(n), 0);
    type.assign(static_cast<size_t>(n), 1);
    count.assign(static_cast<size_t>(n), 1);
    partner.assign(1, 0);
    dp = {penalty, 0, 0, mind};
    logls.assign(60, 0);
    how.assign(60, 0);
    knots = kn;
    knots.resize(65, 0.0);
    w.assign(static_cast<size_t>(n), 1.0);
  }
  void run() {
    nlsd1(ip.data(), x.data(), ties.data(), type.data(), partner.data(), count.data(), dp.data(), logls.data(),
          how.data(), knots.data(), w.data());
  }
};

TEST(LsdEntry, StatusBeforeAnyFit) {
  std::vector<double> x = logistic(100);
  Call a(x, {-1, 0, 1, 2, 3}, 5, 0);
  a.ip[9] = 4;
  a.knots = {1, 2, 8, 10};
  a.knots.resize(65, 0.0);
  a.run();  // only two knots have an observation above them
  EXPECT_EQ(a.ip[0], 17);
  Call b(x, {-20, -10, 0, 1}, 4, 0);
  b.run();
  EXPECT_EQ(b.ip[0], 18);
  EXPECT_EQ(b.logls[0], 0);  // nothing written
  // Limits: too many knots, partners naming no type-4 entry, x too short.
  Call c(x, {-1, 0, 1}, 62, 0);
  c.run();
  EXPECT_EQ(c.ip[0], 19);
  Call d(x, {-1, 0, 1}, 3, 0);
  d.type[50] = 3;
  d.type[60] = 4;
  d.ip[4] = 1;
  d.ip[1] = 98;
  d.partner[0] = 2;
  d.run();
  EXPECT_EQ(d.ip[0], 19);
  Call e(std::vector<double>(x.begin(), x.begin() + 6), {-3, -2.5, -2.2, -2}, 5, 0);
  e.run();
  EXPECT_EQ(e.ip[0], 19);
  // No weight at all: the starting fit fails (singular information), 40,
  // and the coefficients are not written.
  Call g(x, {-1, 0, 1}, 3, 0);
  for (s_int &c : g.count) c = 0;
  g.run();
  EXPECT_EQ(g.ip[0], 40);
  EXPECT_EQ(g.x[0], x[0]);
}

TEST(LsdEntry, EarlyStopAndNoDeletion) {
  std::vector<double> x = logistic(300);
  // maxknots -8: the addition stops by the rule before reaching 8 knots on
  // a sample the starting logistic-shaped model already fits.
  Call a(x, {-3, -1, 1, 3}, -8, 0);
  a.run();
  ASSERT_EQ(a.ip[0], 0);
  long top = 0;
  for (long d = 1; d <= 60; ++d)
    if (a.logls[d - 1] > -1e150) top = d;
  EXPECT_LT(top, 7);
  EXPECT_EQ(a.ip[2], top - 1);
  for (long d = 1; d <= 60; ++d) {
    if (a.logls[d - 1] <= -1e150) continue;
    EXPECT_NE(a.how[d - 1], 2);  // penalty 0: no deletion phase
  }
  EXPECT_EQ(a.how[2], 3);
  // With the same data and a positive stop size the model grows to 8 knots.
  Call b(x, {-3, -1, 1, 3}, 8, 0);
  b.run();
  ASSERT_EQ(b.ip[0], 0);
  EXPECT_GT(b.logls[6], -1e150);
  EXPECT_EQ(b.ip[1], 8);  // the largest likelihood, at the largest model
}

}  // namespace

namespace {
TEST(LsdFit, CensoredScoreMatchesDifferences) {
  // Right-, left- and interval-censored entries mixed with exact ones.
  std::vector<double> x = {-1.9, -1.5, -1.3, -1.1, -0.7, -0.6, -0.2, 0.1, 0.3, 0.35, 0.6, 0.9, 1.2, 1.4, 1.9, 2.2};
  std::vector<s_int> type = {1, 2, 0, 1, 3, 1, 0, 4, 1, 2, 0, 1, 3, 1, 4, 1};
  std::vector<s_int> partner = {8, 15};
  Fit f(x, {-1.5, -0.5, 0.5, 1.5}, 1, 1, 0, 0, 1);
  f.type = type;
  f.d.type = f.type.data();
  f.d.nexact = 7;
  f.d.nobs = 14;
  f.d.partner = partner.data();
  prepcontext(f.d, f.s.capacity);
  f.c.nw = 14;
  startspace(f.s, f.d);
  f.s.basis[2].theta = 0.3;
  int err = 0;
  pompall(f.s, f.d, 2, err);
  ASSERT_EQ(err, 0);
  std::vector<double> sc(f.s.score, f.s.score + 3);
  LsdMatrix info = f.s.info;
  for (long i = 0; i < 3; ++i) {
    double h = 1e-5, th = f.s.basis[i].theta;
    f.s.basis[i].theta = th + h;
    double up = pompall(f.s, f.d, 2, err);
    std::vector<double> su(f.s.score, f.s.score + 3);
    f.s.basis[i].theta = th - h;
    double dn = pompall(f.s, f.d, 2, err);
    std::vector<double> sd(f.s.score, f.s.score + 3);
    f.s.basis[i].theta = th;
    EXPECT_NEAR(sc[i], (up - dn) / (2 * h), 1e-6) << i;
    for (long l = 0; l < 3; ++l) EXPECT_NEAR(info[l][i], -(su[l] - sd[l]) / (2 * h), 1e-5) << i << l;
  }
}
}  // namespace
