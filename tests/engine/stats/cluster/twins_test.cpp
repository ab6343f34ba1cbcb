// Agglomerative nesting (twins_): the merge table, order, banner and
// coefficient against a direct transcription of the pair-scanning algorithm
// (every active pair scanned at each step) on tie-free data and on integer
// grids full of exact ties, and the merge table and heights against SciPy's
// linkage (black box) where no ties make the two differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "stats/cluster/cluster.h"
#include "twins_tables.h"

namespace {

using V = std::vector<double>;
using I = std::vector<f_int>;

struct Tree {
  I merge, order;
  V banner;
  double coef = 0;
};

// d(a, b) of objects a, b (1-based) in the packed vector with leading zero.
double &dis(V &d, long a, long b) {
  if (a > b) std::swap(a, b);
  return d[(b - 2) * (b - 1) / 2 + a];
}

// The agglomeration as the algorithm states it: all pairs of
// representatives l < j scanned, l outer, with <= from 1.1 d(1, k) + 1.
Tree reference(long n, V d, long method) {
  Tree t;
  t.merge.assign(2 * (n - 1), 0);
  t.banner.assign(n, 0);
  std::vector<long> size(n + 1, 1), order(n);
  for (long i = 0; i < n; ++i) order[i] = i + 1;
  std::vector<bool> rep(n + 1, true);
  for (long s = 0; s < n - 1; ++s) {
    long k = 2;
    while (!rep[k]) ++k;
    double run = static_cast<double>(1.1f) * dis(d, 1, k) + 1;
    long A = 0, B = 0;
    for (long l = 1; l <= n; ++l)
      for (long j = l + 1; j <= n; ++j)
        if (rep[l] && rep[j] && dis(d, l, j) <= run) {
          run = dis(d, l, j);
          A = l;
          B = j;
        }
    for (long c = 0; c < 2; ++c) {
      long v = -(c == 0 ? A : B);
      for (long r = 0; r < s; ++r)
        if (t.merge[r] == v || t.merge[r + n - 1] == v) v = r + 1;
      t.merge[s + c * (n - 1)] = v;
    }
    const long pa = std::find(order.begin(), order.end(), A) - order.begin();
    const long pb = std::find(order.begin(), order.end(), B) - order.begin();
    t.banner[pb] = run;
    std::vector<long> o2(order.begin(), order.begin() + pa + size[A]);
    V b2(t.banner.begin(), t.banner.begin() + pa + size[A]);
    for (long u = pb; u < pb + size[B]; ++u) o2.push_back(order[u]), b2.push_back(t.banner[u]);
    for (long u = pa + size[A]; u < n; ++u)
      if (u < pb || u >= pb + size[B]) o2.push_back(order[u]), b2.push_back(t.banner[u]);
    order = o2;
    t.banner = b2;
    const double a = size[A], b = size[B], h = run;
    for (long q = 1; q <= n; ++q) {
      if (!rep[q] || q == A || q == B) continue;
      const double x = dis(d, A, q), y = dis(d, B, q), w = size[q], tt = (a + b) + w;
      double v;
      switch (method) {
        case 2: v = std::min(x, y); break;
        case 3: v = std::max(x, y); break;
        case 4: v = std::sqrt(h * (-(w / tt) * h) + (x * (((a + w) / tt) * x) + y * (((b + w) / tt) * y))); break;
        case 5: v = (x + y) * 0.5; break;
        default: v = (a / (a + b)) * x + (b / (a + b)) * y; break;
      }
      dis(d, A, q) = v;
    }
    size[A] += size[B];
    rep[B] = false;
  }
  double H = 0, sum = 0;
  for (long u = 1; u < n; ++u) H = std::max(H, t.banner[u]);
  for (long u = 1; u <= n; ++u) {
    const long k1 = u == n ? n : u + 1, k2 = u == 1 ? 2 : u;
    sum = (sum + 1) - std::min(t.banner[k1 - 1], t.banner[k2 - 1]) / H;
  }
  t.coef = sum / n;
  t.order.assign(order.begin(), order.end());
  return t;
}

// twins_ on the data x (n by p, by columns) with the given metric.
Tree agnes(long nn, long pp, const V &x0, long metric, long method, V *dys_out = nullptr) {
  f_int n = nn, p = pp, jdyss = 0, ndyst = metric, alg = 1, meth = method;
  V x(x0), dys(n * (n - 1) / 2 + 1), dys2(dys.size()), valmd(p, 0);
  I jtmd(p, 1), kwan(n);
  Tree t;
  t.merge.assign(2 * (n - 1), 0);
  t.order.assign(n, 0);
  t.banner.assign(n, 0);
  twins_(&n, &p, x.data(), dys.data(), dys2.data(), &jdyss, valmd.data(), jtmd.data(), &ndyst,
         &alg, &meth, kwan.data(), t.order.data(), t.banner.data(), &t.coef, t.merge.data());
  if (dys_out) *dys_out = dys2;
  return t;
}

void expect_same(const Tree &a, const Tree &b, const char *what) {
  EXPECT_EQ(a.merge, b.merge) << what;
  EXPECT_EQ(a.order, b.order) << what;
  EXPECT_EQ(0, std::memcmp(a.banner.data(), b.banner.data(), a.banner.size() * sizeof(double))) << what;
  EXPECT_EQ(0, std::memcmp(&a.coef, &b.coef, sizeof(double))) << what;
}

}  // namespace

// Tie-free normal data and integer grids (with duplicated points), both
// metrics, every method: the same tree to the bit as the full scan.
TEST(TwinsAgglomeration, SameTreeAsFullScan) {
  std::mt19937_64 g(67);
  std::normal_distribution<double> nd;
  struct Data {
    long n, p;
    V x;
  };
  std::vector<Data> sets;
  {
    Data s{70, 3, V(210)};
    for (double &v : s.x) v = nd(g);
    sets.push_back(s);
  }
  {
    Data s{64, 2, V(128)};  // an 8 x 8 grid of integers
    for (long i = 0; i < 64; ++i) s.x[i] = i % 8, s.x[i + 64] = i / 8;
    sets.push_back(s);
  }
  {
    Data s{60, 2, V(120)};  // integers 0..3 drawn at random: many duplicates
    std::uniform_int_distribution<int> u(0, 3);
    for (double &v : s.x) v = u(g);
    sets.push_back(s);
  }
  for (const Data &s : sets)
    for (long metric : {1, 2})
      for (long method = 1; method <= 5; ++method) {
        V d;
        const Tree got = agnes(s.n, s.p, s.x, metric, method, &d);
        const Tree want = reference(s.n, d, method);
        expect_same(got, want, ("n " + std::to_string(s.n) + " metric " + std::to_string(metric) +
                                " method " + std::to_string(method)).c_str());
      }
}

// Tie-free points: the merges and their heights in merge order are SciPy's.
TEST(TwinsAgglomeration, MergesAndHeightsMatchLinkage) {
  const long n = 40;
  const long *merges[] = {TWL_AVERAGE_MERGE, TWL_SINGLE_MERGE, TWL_COMPLETE_MERGE, TWL_WARD_MERGE,
                          TWL_WEIGHTED_MERGE};
  const double *heights[] = {TWL_AVERAGE_HEIGHT, TWL_SINGLE_HEIGHT, TWL_COMPLETE_HEIGHT,
                             TWL_WARD_HEIGHT, TWL_WEIGHTED_HEIGHT};
  const V x(TWL_X, TWL_X + 3 * n);
  for (long method = 1; method <= 5; ++method) {
    const Tree t = agnes(n, 3, x, 1, method);
    for (long u = 0; u < 2 * (n - 1); ++u) EXPECT_EQ(t.merge[u], merges[method - 1][u]) << method << " " << u;
    // A step's height stands in the banner at the smallest object of its
    // second member.
    std::vector<long> low(n);
    for (long s = 0; s < n - 1; ++s) {
      long lo[2];
      for (int c = 0; c < 2; ++c) {
        const long e = t.merge[s + c * (n - 1)];
        lo[c] = e < 0 ? -e : low[e - 1];
      }
      low[s] = std::min(lo[0], lo[1]);
      const long pos = std::find(t.order.begin(), t.order.end(), lo[1]) - t.order.begin();
      EXPECT_NEAR(t.banner[pos], heights[method - 1][s], 1e-12) << method << " " << s;
    }
  }
}
