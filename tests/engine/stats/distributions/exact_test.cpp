// The exact test distributions against exact_table.txt (brute-force
// enumeration and SciPy as a black box; see make_exact_table.py) and closed
// forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "stats/distributions/distributions.h"
#include "stats/distributions/noncentral.h"
#include "stats/distributions/quadrature.h"
#include "stats/distributions/rank_stats.h"
#include "stats/distributions/shapiro.h"

namespace {

std::vector<std::vector<double>> rows(const std::string &tag,
                                      const std::string &file = "exact_table.txt") {
  std::ifstream in(std::string(VOREL_TEST_DIR) + "/" + file);
  std::vector<std::vector<double>> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string t, v;
    ls >> t;
    if (t != tag) continue;
    std::vector<double> r;
    while (ls >> v) r.push_back(std::strtod(v.c_str(), nullptr));
    out.push_back(r);
  }
  return out;
}

std::string error_of(const std::function<void()> &f) {
  try {
    f();
  } catch (const s_unwind &) {
    char *m = get_last_message(nullptr);
    std::string s(m);
    free(m);
    return s;
  }
  return "<no error>";
}

}  // namespace

TEST(RankSum, FrequenciesByEnumeration) {
  const auto t = rows("wilcox");
  ASSERT_GT(t.size(), 50u);
  for (const auto &r : t) {
    s_int m = static_cast<s_int>(r[0]), n = static_cast<s_int>(r[1]), k = static_cast<s_int>(r[2]);
    s_int len = 1;
    double out = -1;
    fwilcox(&k, &len, &m, &n, &out);
    EXPECT_EQ(out, r[3]) << m << " " << n << " " << k;
    // The exchanged sizes give the frequency of the other sample's rank sum.
    if (k >= 0) {
      s_int k2 = k, k1 = k;
      mw(&m, &n, &out, &k1, &k2);
      EXPECT_EQ(out, r[3]);
    }
  }
  // w(2, 2, k), k = 2..8, in one call.
  s_int m = 2, n = 2, k1 = 2, k2 = 8;
  double out[7];
  mw(&m, &n, out, &k1, &k2);
  const double want[7] = {0, 1, 1, 2, 1, 1, 0};
  for (int i = 0; i < 7; i++) EXPECT_EQ(out[i], want[i]);
  k2 = k1 - 1;
  EXPECT_EQ(error_of([&] { mw(&m, &n, out, &k1, &k2); }), "<no error>");
  k2 = k1 - 2;
  EXPECT_EQ(error_of([&] { mw(&m, &n, out, &k1, &k2); }), "Error in mw");
  k1 = -1;
  k2 = 3;
  EXPECT_EQ(error_of([&] { mw(&m, &n, out, &k1, &k2); }), "Error in mw");
  s_int big = 50, neg = -1;
  k1 = 3;
  EXPECT_EQ(error_of([&] { mw(&big, &n, out, &k1, &k2); }), "Error in mw");
  EXPECT_EQ(error_of([&] { mw(&neg, &n, out, &k1, &k2); }), "Error in mw");
  s_int len = 1;
  EXPECT_NE(error_of([&] { fwilcox(&k1, &len, &big, &n, out); }).find("Error in fwilcox"), std::string::npos);
  EXPECT_NE(error_of([&] { fwilcox(&k1, &len, &m, &neg, out); }).find("Error in fwilcox"), std::string::npos);
  // Largest sizes: the frequencies sum to C(98, 49) (exact to 2^53 only in
  // part; check the symmetric ends).
  s_int m49 = 49, n49 = 49, kk = 49 * 50 / 2;
  fwilcox(&kk, &len, &m49, &n49, out);
  EXPECT_EQ(out[0], 1);
}

TEST(SignedRank, DistributionByEnumeration) {
  for (s_int n : {0L, 1L, 3L, 6L, 10L}) {
    std::vector<double> w(n * (n + 1) / 2 + 1, 7.0);  // not zero: the routine clears it
    psignrank(&n, w.data());
    for (const auto &r : rows("signrank"))
      if (r[0] == n) { EXPECT_EQ(w[static_cast<size_t>(r[1])], r[2]) << n << " " << r[1]; }
  }
  s_int neg = -2;
  double w[2];
  EXPECT_NE(error_of([&] { psignrank(&neg, w); }), "<no error>");
}

// Beyond about a thousand observations the counts are worked in groups of
// steps; they must be the very numbers of the plain recurrence over the whole
// array (each step halving), and near the normal law with continuity
// correction, mean n(n+1)/4 and variance n(n+1)(2n+1)/24.
TEST(SignedRank, LargeNByRecurrenceAndNormalLaw) {
  s_int n = 1100;
  const size_t top = n * (n + 1) / 2;
  std::vector<double> w(top + 1), plain(top + 1, 0.0);
  psignrank(&n, w.data());
  plain[0] = 1;
  for (size_t i = 1; i <= static_cast<size_t>(n); i++) {
    for (size_t j = i * (i + 1) / 2; j >= i; j--) plain[j] = (plain[j] + plain[j - i]) * 0.5;
    for (size_t j = 0; j < i; j++) plain[j] *= 0.5;
  }
  for (size_t j = 1; j <= top; j++) plain[j] += plain[j - 1];
  size_t differ = 0;
  for (size_t j = 0; j <= top; j++) differ += w[j] != plain[j];
  EXPECT_EQ(differ, 0u);
  const double mean = n * (n + 1) / 4.0, sd = std::sqrt(n * (n + 1) * (2 * n + 1) / 24.0);
  for (double z : {-3.0, -1.5, -0.5, 0.0, 1.0, 2.5}) {
    const size_t k = static_cast<size_t>(std::floor(mean + z * sd));
    EXPECT_NEAR(w[k], 0.5 * std::erfc(-(k + 0.5 - mean) / sd / std::sqrt(2.0)), 2e-4) << z;
  }
}

TEST(KolmogorovSmirnov, TwoSampleExact) {
  for (const auto &r : rows("ks2")) {
    f_int m = static_cast<f_int>(r[0]), n = static_cast<f_int>(r[1]);
    double d = r[2], p;
    std::vector<double> u(n + 1);
    ks2exact_(&m, &n, &d, u.data(), &p);
    // Path weights are normalised as they go: products of i/(i+n), a few ulps.
    EXPECT_NEAR(p, r[3], 1e-13) << m << " " << n << " " << d;
  }
  f_int one = 1;
  double u[2], p, d = 0.49;
  ks2exact_(&one, &one, &d, u, &p);
  EXPECT_EQ(p, 0);
  d = 0.5;
  ks2exact_(&one, &one, &d, u, &p);
  EXPECT_EQ(p, 1);
}

TEST(KolmogorovSmirnov, OneSampleAndLimiting) {
  for (const auto &r : rows("pks2")) {
    f_int n = static_cast<f_int>(r[0]);
    double d = r[1];
    // t = n d and 2t are rounded to single precision: a relative error of
    // 6e-8 in t moves the distribution function by about n * slope * 6e-8.
    EXPECT_NEAR(pks2_(&n, &d), r[2], 2e-5) << n << " " << d;
  }
  for (const auto &r : rows("birn")) {
    s_int n = static_cast<s_int>(r[0]);
    double d = r[1], p;
    S_birnTing(&n, &d, &p);
    // Sum of positive terms in double precision: a few ulps per term.
    EXPECT_NEAR(p, r[2], 1e-12 + 1e-10 * r[2]) << n << " " << d;
  }
  // Beyond n = 1000 the terms come from logarithms of size ~n log n: the
  // relative error grows to about n * 1e-15.
  for (const auto &r : rows("birnbig")) {
    s_int n = static_cast<s_int>(r[0]);
    double d = r[1], p;
    S_birnTing(&n, &d, &p);
    EXPECT_TRUE(std::isfinite(p)) << n << " " << d;
    EXPECT_NEAR(p, r[2], 1e-300 + 1e-9 * r[2]) << n << " " << d;
  }
  // The seven-digit constants (1.233701, 2.506628) limit the tail to ~1e-6.
  for (const auto &r : rows("smirnov")) {
    double x = r[0], p;
    S_smirnov(&x, &p);
    EXPECT_NEAR(p, r[1], 2e-6) << x;
  }
  f_int n1 = 1, n3 = 3, big = 141;
  double d = 0.7;
  EXPECT_DOUBLE_EQ(pks2_(&n1, &d), 0.4);
  d = 0.1;
  EXPECT_EQ(pks2_(&n3, &d), 0);  // d < 1/(2n)
  d = 1;
  EXPECT_NEAR(pks2_(&n3, &d), 1, 1e-12);
  EXPECT_NE(error_of([&] { pks2_(&big, &d); }), "<no error>");
  double x = 0, p;
  S_smirnov(&x, &p);
  EXPECT_EQ(p, 1);
  x = -3;
  S_smirnov(&x, &p);
  EXPECT_EQ(p, 1);
  s_int n = 1;
  d = 0.5;
  S_birnTing(&n, &d, &p);
  EXPECT_EQ(p, 0.5);
  d = 0.001;
  S_birnTing(&n, &d, &p);
  EXPECT_EQ(p, 1);
}

TEST(KolmogorovSmirnov, ConoverMatchesBirnbaumTingeyForContinuousData) {
  // For a continuous hypothesis Conover's f_j are 1 - d - j/n.
  for (s_int n : {5L, 12L, 30L}) {
    for (double d : {0.1, 0.25, 0.4}) {
      const s_int K = static_cast<s_int>(n * (1 - d));
      std::vector<double> f(K + 1);
      for (s_int j = 0; j <= K; j++) f[j] = 1 - d - static_cast<double>(j) / n;
      double p, q, dd = d;
      s_int nn = n, KK = K;
      S_conover(&nn, f.data(), &KK, &p);
      S_birnTing(&nn, &dd, &q);
      // Binomial ratios in single precision: relative 1e-6.
      EXPECT_NEAR(p, q, 1e-6 * q + 1e-12) << n << " " << d;
    }
  }
  double f0 = 0.8, p;
  s_int n = 7, K = 0;
  S_conover(&n, &f0, &K, &p);
  EXPECT_DOUBLE_EQ(p, std::pow(0.8, 7));
}

TEST(ShapiroWilk, AgainstScipy) {
  for (const auto &r : rows("shapiro")) {
    f_int n = static_cast<f_int>(r[0]), n2 = n / 2, ifault = -1;
    std::vector<double> x(r.begin() + 3, r.end()), a(n2 > 0 ? n2 : 1);
    double w = 0, pw = 0;
    tovanshapiro_(x.data(), &n, a.data(), &n2, &w, &pw, &ifault);
    EXPECT_EQ(ifault, 0);
    // SciPy's routine works in single precision: W to ~1e-6, and the level,
    // a normal tail of log(1 - W), to 5e-4 relative (1 - W = 0.0066 at
    // n = 200 keeps only 1e-7 / 0.0066 of its digits in single precision).
    EXPECT_NEAR(w, r[1], 2e-6) << n;
    EXPECT_NEAR(pw, r[2], 5e-4 * r[2] + 1e-6) << n;
  }
}

TEST(ShapiroWilk, ClosedFormsAndFaults) {
  double x[3] = {1, 2, 4}, a[1], w = 0, pw = 0;
  f_int n = 3, n2 = 1, ifault;
  tovanshapiro_(x, &n, a, &n2, &w, &pw, &ifault);
  EXPECT_EQ(a[0], 0.70711);
  // W = (a (x3 - x1))^2 / SS = 0.70711^2 * 9 / (14/3) / (2 * 0.70711^2), i.e. 27/28 up to
  // the rounded coefficient (which cancels).
  EXPECT_NEAR(w, 27.0 / 28, 1e-12);
  EXPECT_NEAR(pw, 1.909859 * (std::asin(std::sqrt(w)) - 1.047198), 1e-15);
  double y[2] = {1, 2};
  n = 2;
  n2 = 1;
  w = 0.5;
  tovanshapiro_(y, &n, a, &n2, &w, &pw, &ifault);
  EXPECT_EQ(ifault, 1);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(pw, 1);
  double z[6] = {1, 2, 3, 4, 5, 6}, a3[3];
  n = 6;
  n2 = 2;
  tovanshapiro_(z, &n, a3, &n2, &w, &pw, &ifault);
  EXPECT_EQ(ifault, 3);
  double c[5] = {4, 4, 4, 4, 4}, a2[2];
  n = 5;
  n2 = 2;
  tovanshapiro_(c, &n, a2, &n2, &w, &pw, &ifault);
  EXPECT_EQ(ifault, 6);
  EXPECT_GT(a2[0], 0.6);  // coefficients filled in
  w = -0.9;
  tovanshapiro_(c, &n, a2, &n2, &w, &pw, &ifault);
  EXPECT_EQ(ifault, 0);
  EXPECT_DOUBLE_EQ(w, 0.9);
  EXPECT_GT(pw, 0);
  EXPECT_LT(pw, 1);
  // W = 3/4 at n = 3 has level 0 (the rounded constants would make it negative).
  double eq[3] = {0, 0, 1};
  n = 3;
  n2 = 1;
  w = 0;
  tovanshapiro_(eq, &n, a, &n2, &w, &pw, &ifault);
  EXPECT_NEAR(w, 0.75, 1e-12);
  EXPECT_GE(pw, 0);
  double cc[4] = {1, 2, 3, 4};
  f_int nord = 4;
  double xx = 2;
  EXPECT_EQ(tovanhorner_(cc, &nord, &xx), 1 + 2 * 2 + 3 * 4 + 4 * 8);
}

namespace {
double square(double *x) { return *x * *x; }
double one(double *) { return 1; }
double x126(double *x) { return std::pow(*x, 126); }
}  // namespace

TEST(Quadrature, RulesAndQuantiles) {
  double a = 0, b = 1, res;
  EXPECT_NEAR(tovandq64_(&a, &b, square, &res), 1.0 / 3, 1e-15);
  EXPECT_EQ(res, tovandq64_(&a, &b, square, &res));
  a = -1;
  EXPECT_NEAR(tovandq64a_(&a, &b, x126, &res), 2.0 / 127, 1e-15);
  EXPECT_NEAR(tovandqh32_(one, &res), std::sqrt(3.141592653589793), 1e-14);
  // The stated outermost and innermost nodes and weights (relative 1e-12:
  // NumPy's own weights differ from the stated ones by that much).
  auto close = [](double got, double want) { EXPECT_NEAR(got, want, 1e-12 * want); };
  close(vdist::gauss_legendre64_nodes()[0], 0.9993050417357721);
  close(vdist::gauss_legendre64_weights()[0], 0.001783280721696433);
  close(vdist::gauss_legendre64_nodes()[31], 0.02435029266342443);
  close(vdist::gauss_legendre64_weights()[31], 0.04869095700913972);
  close(vdist::gauss_hermite32_nodes()[0], 7.125813909830728);
  close(vdist::gauss_hermite32_weights()[0], 7.310676427384162e-23);
  close(vdist::gauss_hermite32_nodes()[15], 0.19484074156939932);
  close(vdist::gauss_hermite32_weights()[15], 0.3752383525928024);

  for (const auto &r : rows("qtukey")) {
    double rr = r[0], nu = r[1], alpha = r[2], lo = 0, hi = 4, v[100] = {0.5, 10};
    tovanqtukey_(&rr, &nu, &alpha, &lo, &hi, v, &res);
    // The search stops at |P - target| < 1e-7; the fixed 64-point rules
    // over s in [0, 4] carry errors of a few 1e-7 on P for small nu.
    EXPECT_NEAR(res, r[3], 2e-5 * r[3]) << rr << " " << nu;
  }
  // The quantile users get: tails from 1e-8 to 1 - 1e-8, 2 to 10^300 means,
  // 1 to infinitely many degrees of freedom (0 in the table), against
  // quantiles solved with mpmath (make_qtukey_table.py).
  const auto table = rows("qtukey", "qtukey_table.txt");
  EXPECT_GE(table.size(), 20u);
  for (const auto &r : table) {
    double p = r[0], rr = r[1], nu = r[2] == 0 ? 1 : r[2];
    s_int infinite = r[2] == 0;
    S_qtukey(&p, &rr, &nu, &infinite, &res);
    EXPECT_NEAR(res, r[3], 1e-7 * r[3]) << p << " " << rr << " " << r[2];
  }
  // Many-to-one with one comparison and the multivariate t with rho = 0 and
  // one variable are Student's t: one-sided quantile qt(1 - alpha, nu).
  double k1 = 1, nu = 15, alpha = 0.05, rho = 0, lo = 0, hi = 4, v[1000] = {0, 10};
  f_int sides = 1, k = 1;
  tovanqmvt_(&k1, &nu, &rho, &alpha, &lo, &hi, v, &sides, &res);
  EXPECT_NEAR(res, S_qt(0.95, 15), 1e-6);
  double wt = 1;
  tovanqdun_(&k, &nu, &alpha, &lo, &hi, v, &wt, &sides, &res);
  EXPECT_NEAR(res, S_qt(0.95, 15), 1e-6);
  EXPECT_EQ(v[2], 5);  // the first midpoint
  sides = 2;
  rho = 0.3;  // two-sided, one variable: |t| quantile
  tovanqmvt_(&k1, &nu, &rho, &alpha, &lo, &hi, v, &sides, &res);
  EXPECT_NEAR(res, S_qt(0.975, 15), 1e-6);
  // A bracket that misses the quantile and k beyond 1000 give NaN.
  v[0] = 5;
  v[1] = 10;
  tovanqdun_(&k, &nu, &alpha, &lo, &hi, v, &wt, &sides, &res);
  EXPECT_TRUE(std::isnan(res));
  f_int big = 1001;
  v[2] = -7;
  tovanqdun_(&big, &nu, &alpha, &lo, &hi, v, &wt, &sides, &res);
  EXPECT_TRUE(std::isnan(res));
  EXPECT_EQ(v[2], -7);
}

TEST(Noncentral, MixtureSums) {
  double eps = 1e-12;
  for (const auto &r : rows("ncchisq")) {
    s_int k = static_cast<s_int>(r[0]), n = 1;
    double I = r[1], G = r[2], P = r[3], x = r[4], lam = r[5], df = r[6], out;
    S_ncchisq_prob(&k, &I, &G, &P, &x, &lam, &eps, &out, &n, &df);
    EXPECT_NEAR(out, r[7], 1e-11) << x;
  }
  for (const auto &r : rows("ncbeta")) {
    s_int k = static_cast<s_int>(r[0]), n = 1;
    double I = r[1], G = r[2], P = r[3], x = r[4], lam = r[5], a = r[6], b = r[7], out;
    S_ncbeta_prob(&k, &I, &G, &P, &x, &lam, &eps, &out, &n, &a, &b);
    EXPECT_NEAR(out, r[8], 1e-11) << x;
  }
  // End points, and a bound that can never be passed.
  s_int k = 0, n = 1;
  double I = 0.3, G = 0.1, P = 0.2, x = 0, lam = 1, a = 2, b = 3, out, df = 2;
  S_ncbeta_prob(&k, &I, &G, &P, &x, &lam, &eps, &out, &n, &a, &b);
  EXPECT_EQ(out, 0);
  x = 1;
  S_ncbeta_prob(&k, &I, &G, &P, &x, &lam, &eps, &out, &n, &a, &b);
  EXPECT_EQ(out, 1);
  x = -1;
  S_ncchisq_prob(&k, &I, &G, &P, &x, &lam, &eps, &out, &n, &df);
  EXPECT_EQ(out, 0);
  double bad = 0;
  EXPECT_NE(error_of([&] { S_ncchisq_prob(&k, &I, &G, &P, &x, &lam, &bad, &out, &n, &df); }), "<no error>");
  bad = 1e-300;  // 1 - eps rounds to 1: the sum still ends
  x = 3;
  P = std::exp(-1.0);
  I = S_pchisq(3, 2);
  G = std::exp(-1.5);  // (x/2)^0 e^{-x/2} / Gamma(1)
  S_ncchisq_prob(&k, &I, &G, &P, &x, &lam, &bad, &out, &n, &df);
  EXPECT_GT(out, 0);
  EXPECT_LT(out, 1);
}

TEST(Noncentral, BivariateNormal) {
  for (const auto &r : rows("bivnorm")) {
    double h = r[0], k = r[1], rr = r[2];
    EXPECT_NEAR(tovanfunpbivnorm_(&h, &k, &rr), r[3], 1e-14 + 1e-10 * r[3]) << h << " " << k;
  }
  for (double r : {-0.7, 0.0, 0.45}) {
    double h = 0, k = 0, rr = r;
    EXPECT_NEAR(tovanfunpbivnorm_(&h, &k, &rr), 0.25 + std::asin(r) / (2 * 3.141592653589793), 1e-15);
  }
  double h = 0.4, k = -1.1, r = 0;
  EXPECT_NEAR(tovanfunpbivnorm_(&h, &k, &r), S_pnorm(-0.4) * S_pnorm(1.1), 1e-15);
  r = 1;
  EXPECT_NEAR(tovanfunpbivnorm_(&h, &k, &r), S_pnorm(-0.4), 1e-15);
  r = -1;
  EXPECT_NEAR(tovanfunpbivnorm_(&h, &k, &r), S_pnorm(-0.4) + S_pnorm(1.1) - 1, 1e-15);
  k = 0.5;
  EXPECT_EQ(tovanfunpbivnorm_(&h, &k, &r), 0);
  double z = 0, k2 = 1.3, r2 = 0.6;
  EXPECT_NEAR(tovanfunpbivnorm_(&z, &k2, &r2), tovanfunpbivnorm_(&k2, &z, &r2), 1e-15);
  f_int n = 2;
  double ah[2] = {0.5, 1.2}, ak[2] = {-0.3, 1.7}, rv[2] = {0.4, -0.6}, out[2];
  tovanpbivnorm_(&n, ah, ak, rv, out);
  EXPECT_EQ(out[1], tovanfunpbivnorm_(&ah[1], &ak[1], &rv[1]));
}
