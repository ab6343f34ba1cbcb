// Fisher's exact test against brute-force enumeration of the tables with
// the observed margins (exact_table.txt, make_exact_table.py), and the
// path-length bounds against their stated values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/distributions/fishexact.h"

namespace {

struct Work {
  f_int ldkey = 200, ldstp = 2000;
  std::vector<f_int> key, ipoin, link, ifrq;
  std::vector<double> stp;
  Work(f_int lk = 200, f_int ls = 2000) : ldkey(lk), ldstp(ls) {
    key.resize(2 * ldkey);
    ipoin.resize(2 * ldkey);
    link.resize(2 * ldstp);
    ifrq.resize(2 * ldstp);
    stp.resize(2 * ldstp);
  }
};

// Runs the test on a column-major table; returns the p-value and the error code.
double fisher(std::vector<f_int> t, f_int r, f_int c, f_int hybrid, f_int *ierr, Work w = Work()) {
  double pre = -1;
  f_int M = 0;
  dfishexact_(t.data(), &r, &c, &pre, &M, &w.ldkey, &w.ldstp, &hybrid, w.key.data(), w.ipoin.data(),
              w.link.data(), w.ifrq.data(), w.stp.data(), ierr);
  return pre;
}

}  // namespace

TEST(Fisher, AgainstEnumeration) {
  std::ifstream in(std::string(VOREL_TEST_DIR) + "/exact_table.txt");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    if (tag != "fisher") continue;
    f_int r, c;
    ls >> r >> c;
    std::vector<f_int> t(r * c);
    for (auto &v : t) ls >> v;
    std::string sp;
    ls >> sp;
    const double want = std::strtod(sp.c_str(), nullptr);
    f_int ierr = -5;
    const double got = fisher(t, r, c, 0, &ierr);
    EXPECT_EQ(ierr, 0) << line;
    // Sums of exp of log-probabilities built from lgamma: 1e-12 relative.
    EXPECT_NEAR(got, want, 1e-12 + 1e-10 * want) << line;
    n++;
  }
  EXPECT_GE(n, 7);
}

TEST(Fisher, StatedCasesAndErrors) {
  f_int ierr;
  EXPECT_NEAR(fisher({3, 0, 0, 3}, 2, 2, 0, &ierr), 0.1, 1e-15);
  EXPECT_NEAR(fisher({1, 0, 0, 1}, 2, 2, 0, &ierr), 1, 1e-15);
  // A zero column is distributed first and changes nothing.
  EXPECT_NEAR(fisher({3, 0, 0, 0, 0, 3}, 2, 3, 0, &ierr), 0.1, 1e-15);
  EXPECT_EQ(ierr, 0);
  // Hybrid mode with expected counts below 1 is exact.
  EXPECT_NEAR(fisher({3, 0, 0, 3}, 2, 2, 1, &ierr), 0.1, 1e-15);
  // A node table of one slot cannot hold two daughters.
  std::vector<f_int> t = {2, 1, 0, 1, 3, 1, 0, 1, 4};
  fisher(t, 3, 3, 0, &ierr, Work(1, 2000));
  EXPECT_EQ(ierr, 3);
  fisher(t, 3, 3, 0, &ierr, Work(200, 1));
  EXPECT_EQ(ierr, 30);
  // Bad tables are refused before anything is written.
  f_int r = 1, c = 2, M = 0, ld = 10, h = 0;
  std::vector<f_int> one = {1, 2};
  double pre;
  Work w(10, 10);
  EXPECT_THROW(dfishexact_(one.data(), &r, &c, &pre, &M, &ld, &ld, &h, w.key.data(), w.ipoin.data(),
                           w.link.data(), w.ifrq.data(), w.stp.data(), &ierr),
               s_unwind);
  EXPECT_THROW(fisher({1, -1, 0, 1}, 2, 2, 0, &ierr), s_unwind);
  // A total above 200 works (the log-factorial table grows).
  EXPECT_GT(fisher({120, 40, 30, 110}, 2, 2, 0, &ierr), 0);
  EXPECT_EQ(ierr, 0);
}

TEST(Fisher, HybridIsCloseToExact) {
  std::vector<f_int> t = {12, 8, 10, 9, 14, 7, 11, 13, 6};
  f_int ierr;
  const double exact = fisher(t, 3, 3, 0, &ierr);
  EXPECT_EQ(ierr, 0);
  const double approx = fisher(t, 3, 3, 1, &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(approx, exact, 0.02);
}

TEST(FisherBounds, StatedValues) {
  vdist::fex_build_table(200);
  auto lf = [](double x) { return std::lgamma(x + 1); };
  f_int a[3] = {2, 2}, b[3] = {2, 2}, na = 2, nb = 2, T = 4;
  double val = 2 * lf(2);
  dfexminil_(a, b, &na, &nb, &T, &val);
  EXPECT_NEAR(val, 2 * lf(2), 1e-12);
  val = 2 * lf(2);
  dfexmaxi_(a, b, &na, &nb, &val);
  EXPECT_NEAR(val, 0, 1e-12);
  f_int a3[3] = {3, 3, 3}, b3[3] = {3, 3, 3};
  na = nb = 3;
  T = 9;
  val = 3 * lf(3);
  dfexminil_(a3, b3, &na, &nb, &T, &val);
  EXPECT_NEAR(val, 3 * std::log(6.0), 1e-12);
  f_int r[3] = {4, 3, 2}, c[3] = {5, 3, 1};
  val = std::log(720.0);
  dfexminil_(r, c, &na, &nb, &T, &val);
  EXPECT_NEAR(val, std::log(180.0), 1e-12);
  val = std::log(720.0);
  dfexmini_(r, c, &na, &nb, &T, &val);
  EXPECT_LE(val, std::log(720.0));
  val = std::log(720.0);
  dfexmaxi_(r, c, &na, &nb, &val);
  EXPECT_NEAR(val, std::log(5.0), 1e-12);
  // One row: longest and shortest 0.
  f_int one[1] = {5}, cols[2] = {3, 2};
  na = 1;
  nb = 2;
  T = 5;
  val = lf(3) + lf(2);
  dfexminil_(one, cols, &na, &nb, &T, &val);
  EXPECT_NEAR(val, 0, 1e-12);
  val = lf(3) + lf(2);
  dfexmaxi_(one, cols, &na, &nb, &val);
  EXPECT_EQ(val, 0);
  // Sorting: descending, stable, count of positives.
  f_int src[5] = {0, 3, 1, 3, 0}, dst[5], n = 5, nz;
  dfexsort_(src, dst, &n, &nz);
  EXPECT_EQ(nz, 3);
  EXPECT_EQ(dst[0], 3);
  EXPECT_EQ(dst[2], 1);
  EXPECT_EQ(dst[4], 0);
}

TEST(FisherBounds, DaughtersInDecreasingOrder) {
  vdist::fex_build_table(200);
  f_int rho[3] = {2, 1, 2}, x[3], n = 3, q = 3, first = 1, done = 0;
  double s = std::lgamma(4.0);
  std::vector<std::vector<f_int>> cells;
  for (int guard = 0; guard < 100; guard++) {
    dfexgenr_(x, rho, &n, &q, &first, &done, &s);
    if (done) break;
    cells.push_back({rho[0] - x[0], rho[1] - x[1], rho[2] - x[2]});
    double want = std::lgamma(4.0);
    for (f_int v : cells.back()) want -= std::lgamma(v + 1.0);
    EXPECT_NEAR(s, want, 1e-12);
  }
  const std::vector<std::vector<f_int>> expect = {{2, 1, 0}, {2, 0, 1}, {1, 1, 1}, {1, 0, 2}, {0, 1, 2}};
  EXPECT_EQ(cells, expect);
}
