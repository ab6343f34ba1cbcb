// Fortran-callable utilities and the sorts.  Sorted results are checked
// against std::sort (an independent method); small cases are worked by hand.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/interface/fortran_util.h"
#include "fortran_test_util.h"

namespace {
// The missing value is one particular NaN bit pattern. Copying the bits keeps that pattern, which
// an arithmetic NaN need not have.
float NAf() { float f; uint32_t b = S_SINGLE_NA_BITS; std::memcpy(&f, &b, 4); return f; }
}  // namespace

TEST(Util, Ranges) {
  float x[] = {NAf(), INFINITY, 3, -1}, lo, hi;
  f_int n = 4;
  // The missing value and the infinity are both skipped, leaving 3 and -1. With n = 2 only those
  // two are seen, nothing is left, and the call raises an error.
  narang_(x, &n, &lo, &hi);
  EXPECT_EQ(lo, -1); EXPECT_EQ(hi, 3);
  n = 2;
  Outcome o = run_captured([&] { narang_(x, &n, &lo, &hi); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Error: narang: vector of all missing values or infinities\n");

  float y[] = {-1, 0, 2, 5};
  f_int flag = 1;
  n = 4;
  // Flag 1 restricts the range to values above zero, so -1 and 0 drop out and 2 to 5 remain. The
  // first two values alone therefore leave no range.
  naran2_(y, &n, &lo, &hi, &flag);
  EXPECT_EQ(lo, 2); EXPECT_EQ(hi, 5);
  n = 2;
  o = run_captured([&] { naran2_(y, &n, &lo, &hi, &flag); });
  EXPECT_EQ(o.err, "Error: naran2: vector of all missing values\n");

  float z1[] = {NAN, 1, 2}, z2[] = {1, NAN, 2};
  f_int yes = 1;
  n = 3;
  // The place of the NaN decides: in first position it makes both limits NaN, further on it is
  // skipped.
  zrange_(z1, &n, &lo, &hi, &yes);
  EXPECT_TRUE(std::isnan(lo)); EXPECT_TRUE(std::isnan(hi));
  zrange_(z2, &n, &lo, &hi, &yes);
  EXPECT_EQ(lo, 1); EXPECT_EQ(hi, 2);
}

TEST(Util, ScaleNegateAndCopies) {
  float x[] = {2, 4, NAf(), 3}, y[4];
  f_int n = 4, mode3 = 3;
  // The range 2 to 4 is mapped onto 0 to 1, so 3 becomes (3 - 2) / (4 - 2) = 0.5 and the missing
  // value stays missing.
  uscale_(x, &n, y);
  EXPECT_EQ(y[0], 0); EXPECT_EQ(y[1], 1); EXPECT_TRUE(nnatst_(&y[2], &mode3)); EXPECT_EQ(y[3], 0.5f);
  float f[] = {7, NAf(), 7};
  n = 3;
  // Equal values have no width to divide by; every element becomes 0.5, here even the missing one.
  uscale_(f, &n, y);
  EXPECT_EQ(y[0], 0.5f); EXPECT_EQ(y[1], 0.5f); EXPECT_EQ(y[2], 0.5f);

  float g[] = {0, NAf(), 2};
  negate_(g, &n);
  // Negating 0 gives -0, which compares equal to 0, so the sign bit has to be examined.
  EXPECT_TRUE(std::signbit(g[0])); EXPECT_TRUE(std::isnan(g[1])); EXPECT_EQ(g[2], -2);

  float r[] = {1, 2}, out[5];
  f_int nx = 2, ny = 5;
  // The input is repeated until the output is full and may stop partway through a cycle.
  repf_(r, &nx, out, &ny);
  EXPECT_EQ(std::vector<float>(out, out + 5), (std::vector<float>{1, 2, 1, 2, 1}));

  f_int from = 1, to = 2, one = 1, zero = 0, mode4 = 4;
  Outcome o = run_captured([&] { pcopy_(&from, &to, &one, &mode4); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Error: pcopy: bad mode in copy\n");
  // With a count of 0 the call returns without complaint about the bad mode, which the count of 1
  // above does raise.
  o = run_captured([&] { pcopy_(&from, &to, &zero, &mode4); });
  EXPECT_FALSE(o.raised);

  f_int v = 9, buf[3] = {0, 0, 0}, neg = -1;
  o = run_captured([&] { ifill_(&v, buf, &neg); });
  EXPECT_EQ(o.err, "Error: ifill: no. of items < 0\n");
  f_int three = 3;
  ifill_(&v, buf, &three);
  EXPECT_EQ(buf[2], 9);

  float nc[] = {1, NAf(), 3}, dst[3];
  f_int inc = 1, k;
  // Missing values are left out and the rest closed up; k reports how many were stored. dst[2] is
  // therefore not checked.
  nacopy_(nc, &inc, &three, dst, &k);
  EXPECT_EQ(k, 2); EXPECT_EQ(dst[1], 3);
}

TEST(Util, SumsAndMatrices) {
  float x[] = {1, 2, 3, 4};
  f_int n = 4, zero = 0, one = 1;
  EXPECT_EQ(sum_(x, &n), 10);
  EXPECT_EQ(sumxy_(x, x, &n), 30);
  EXPECT_EQ(mean_(x, &n), 2.5f);
  // The deviations from 2.5 have squares 2.25, 0.25, 0.25 and 2.25, together 5, divided by n - 1 =
  // 3.
  EXPECT_NEAR(var_(x, &n), 5.0 / 3.0, 1e-6);
  EXPECT_TRUE(std::isnan(mean_(x, &zero)));
  // A single value would mean dividing by n - 1 = 0; the result is 0 instead.
  EXPECT_EQ(var_(x, &one), 0);

  // A (2x3) = [1 3 5; 2 4 6], B (3x2) = [1 0; 0 1; 1 1] -> A B = [6 8; 8 10]
  float a[] = {1, 2, 3, 4, 5, 6}, b[] = {1, 0, 1, 0, 1, 1}, c[4];
  f_int m = 2, lda = 2, k = 3, ldb = 3, p = 2, ldc = 2;
  // Each matrix is stored by columns and passed with its leading dimension; k is the inner extent
  // shared by the columns of A and the rows of B.
  matp_(a, &m, &lda, &k, b, &ldb, &p, c, &ldc);
  EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{6, 8, 8, 10}));
  // A' B with A 2x2 = [1 3; 2 4], B = I -> [1 2; 3 4] by columns {1,3,2,4}
  float a2[] = {1, 2, 3, 4}, id[] = {1, 0, 0, 1}, c2[4];
  f_int nn = 2, mm = 2;
  matpt_(a2, &nn, &nn, &mm, id, &nn, &mm, c2, &nn);
  EXPECT_EQ(std::vector<float>(c2, c2 + 4), (std::vector<float>{1, 3, 2, 4}));

  float t[9] = {11, 21, 31, 12, 22, 32, 13, 23, 33}, low[6];
  f_int three = 3, no = 0;
  // With the diagonal flag off, only the elements below it are packed, column by column: 21, 31,
  // then 32.
  tolowr_(t, &three, &three, low, &no);
  EXPECT_EQ(std::vector<float>(low, low + 3), (std::vector<float>{21, 31, 32}));
}

TEST(Util, Transpose) {
  float x[] = {1, 2, 3, 4, 5, 6};
  f_int m = 2, n = 3;
  // The transposition is done in place and also exchanges the two extents in the caller's
  // variables.
  transr_(x, &m, &n);
  EXPECT_EQ(std::vector<float>(x, x + 6), (std::vector<float>{1, 3, 5, 2, 4, 6}));
  EXPECT_EQ(m, 3); EXPECT_EQ(n, 2);
  // larger rectangles against a direct transposition (beyond the 100 marks)
  for (auto [M, N] : {std::pair<long, long>{7, 13}, {40, 9}, {33, 35}, {5, 5}}) {
    std::vector<float> v(M * N), w(M * N);
    for (long i = 0; i < M * N; i++) v[i] = (float)i;
    // A missing value is planted to check that its bits are moved unchanged. NaN compares unequal
    // to itself, hence the memcmp below.
    v[3] = NAf();
    // Element (r, c) sits at r + c * M by columns and belongs at c + r * N afterwards. For 7 by
    // 13, element (2, 1) goes from 9 to 27.
    for (long r = 0; r < M; r++)
      for (long c = 0; c < N; c++) w[c + r * N] = v[r + c * M];
    // Separate copies are passed because transr_ exchanges them, while M and N are still needed
    // for the comparison.
    f_int mm = M, nn = N;
    transr_(v.data(), &mm, &nn);
    for (long i = 0; i < M * N; i++) EXPECT_EQ(std::memcmp(&v[i], &w[i], 4), 0) << M << "x" << N << " at " << i;
  }
}

TEST(Util, Streq) {
  EXPECT_TRUE(streq_("abc", "abc", 3, 3));
  EXPECT_FALSE(streq_("abc", "abd", 3, 3));
  std::string a(600, 'x');
  // Both strings are equal and do end in a NUL, but the scan gives up before reaching 600
  // characters.
  Outcome o = run_captured([&] { streq_(a.c_str(), a.c_str(), 600, 600); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Error: streq: string without terminator\n");
}

TEST(Util, NaValues) {
  f_int i = 0, mode2 = 2;
  // The mode decides what is written through the address: the integer missing value for 2, the
  // double one for 4. Character has no missing value, so mode 5 raises an error.
  setna2_(&i, &mode2);
  EXPECT_EQ(i, S_INT_NA);
  EXPECT_EQ(navalu_(), S_INT_NA);
  double d = 0; f_int mode4 = 4;
  setna2_(&d, &mode4);
  EXPECT_TRUE(isna_(&d, &mode4));
  char c; f_int mode5 = 5;
  Outcome o = run_captured([&] { setna2_(&c, &mode5); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Setting NA undefined for mode \"character\"");
}

TEST(Sort, SmallCases) {
  float x[] = {3, 1, 2};
  f_int n = 3;
  sort_(x, &n);
  EXPECT_EQ(std::vector<float>(x, x + 3), (std::vector<float>{1, 2, 3}));
  std::vector<float> eq(12, 4.0f);
  n = 12;
  sort_(eq.data(), &n);
  EXPECT_EQ(eq, std::vector<float>(12, 4.0f));

  float y[] = {30, 10, 20};
  f_int p[3];
  n = 3;
  // sortl_ fills p itself with positions from 1 in the original order: 10 stood second, 20 third
  // and 30 first.
  sortl_(y, &n, p);
  EXPECT_EQ(std::vector<float>(y, y + 3), (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(std::vector<f_int>(p, p + 3), (std::vector<f_int>{2, 3, 1}));

  float one[] = {5}, comp[] = {9};
  // sortp_ and sortpr_ only carry the companion along and do not initialize it, so with one
  // element the arbitrary 7 and 9 must remain.
  f_int pi[] = {7};
  n = 1;
  sortp_(one, &n, pi);
  sortpr_(one, &n, comp);
  EXPECT_EQ(one[0], 5); EXPECT_EQ(pi[0], 7); EXPECT_EQ(comp[0], 9);
}

TEST(Sort, AgainstStdSortWithCompanions) {
  // A fixed seed gives the same data on each run.
  std::mt19937 gen(42);
  for (long n : {2L, 5L, 11L, 12L, 100L, 1000L, 5000L}) {
    // Values are drawn from 0 to n / 3 + 1, fewer distinct ones than elements from n = 5 on, so
    // ties are certain there.
    std::uniform_int_distribution<int> d(0, (int)n / 3 + 1);
    std::vector<double> x(n);
    for (auto &v : x) v = d(gen);
    std::vector<double> want = x;
    std::sort(want.begin(), want.end());
    std::vector<double> got = x;
    std::vector<f_int> p(n);
    f_int nn = n;
    sortl8_(got.data(), &nn, p.data());
    EXPECT_EQ(got, want);
    // Ties allow more than one valid permutation, so the test checks that p leads back to the
    // right values, not p itself.
    for (long i = 0; i < n; i++) EXPECT_EQ(x[p[i] - 1], got[i]);
  }
  // Descending input covers the fully reversed order.
  std::vector<float> desc(1000);
  for (int i = 0; i < 1000; i++) desc[i] = (float)(1000 - i);
  f_int n = 1000;
  sort_(desc.data(), &n);
  EXPECT_TRUE(std::is_sorted(desc.begin(), desc.end()));
}

TEST(Sort, NaNGoesLastWithinBounds) {
  // NaN values at the ends and in the middle, with guard values beyond n
  std::vector<float> buf = {-99, NAN, 3, 1, NAN, 2, NAN, -99};
  f_int n = 6;
  std::vector<f_int> p = {0, 1, 2, 3, 4, 5, 6, 0};
  sortp_(buf.data() + 1, &n, p.data() + 1);
  EXPECT_EQ(buf[1], 1); EXPECT_EQ(buf[2], 2); EXPECT_EQ(buf[3], 3);
  EXPECT_TRUE(std::isnan(buf[4]) && std::isnan(buf[5]) && std::isnan(buf[6]));
  EXPECT_EQ(buf[0], -99); EXPECT_EQ(buf[7], -99);
  // p went in as 1 to 6, so it now tells where each value stood: 1 was third, 2 fifth and 3
  // second.
  EXPECT_EQ(p[1], 3); EXPECT_EQ(p[2], 5); EXPECT_EQ(p[3], 2);
  std::vector<double> many(200, NAN);
  // Indexes 0, 3, ..., 198 are set, which makes 67 numbers in descending order; the remaining 133
  // stay NaN and must follow them.
  for (int i = 0; i < 200; i += 3) many[i] = 200 - i;
  f_int m = 200;
  sortr8_(many.data(), &m);
  EXPECT_TRUE(std::is_sorted(many.begin(), many.begin() + 67));
  for (int i = 67; i < 200; i++) EXPECT_TRUE(std::isnan(many[i]));
}

TEST(Sort, Partial) {
  float x[] = {5, 3, 9, 1, 7};
  f_int n = 5, ind[] = {3}, ni = 1;
  // Only the requested position, counted from 1, is sure to hold its sorted value; the third of 1,
  // 3, 5, 7, 9 is 5. Elements before it are no larger and those after it no smaller, in no
  // particular order.
  psort_(x, &n, ind, &ni);
  EXPECT_EQ(x[2], 5);
  EXPECT_LE(std::max(x[0], x[1]), 5); EXPECT_GE(std::min(x[3], x[4]), 5);

  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(0, 1);
  for (int rep = 0; rep < 20; rep++) {
    std::vector<double> v(300);
    for (auto &e : v) e = u(gen);
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    // Both ends and two neighbours in the middle are requested together, so serving one position
    // must not disturb another.
    std::vector<f_int> pos = {1, 37, 150, 151, 299, 300};
    f_int nv = 300, np = (f_int)pos.size();
    psort8_(v.data(), &nv, pos.data(), &np);
    for (f_int q : pos) EXPECT_EQ(v[q - 1], s[q - 1]);
  }

  float bad[] = {1, NAN};
  n = 2;
  // Unlike the full sorts, which move NaN to the end, the partial sort refuses them.
  Outcome o = run_captured([&] { psort_(bad, &n, ind, &ni); });
  EXPECT_EQ(o.err, "Error: No NAs/NaNs allowed in psort\n");
  n = -1;
  o = run_captured([&] { psort_(bad, &n, ind, &ni); });
  EXPECT_EQ(o.err, "Error: psort: number of items<0\n");
}

extern "C" f_int dblepr_(const char *, const f_int *, const double *, const f_int *, f_charlen);
extern "C" f_int intpr_(const char *, const f_int *, const f_int *, const f_int *, f_charlen);

TEST(Util, LabelledPrinting) {
  double x[3] = {1.5, 2, 3};
  // The count selects how much of the label is printed: 5 of the 14 characters give "xvals", and
  // -1 takes the whole label.
  f_int nchar = 5, n = 3, whole = -1;
  Outcome o = run_captured([&] { EXPECT_EQ(dblepr_("xvals and more", &nchar, x, &n, 14), 0); });
  EXPECT_EQ(o.out.substr(0, 6), "xvals\n") << o.out;
  EXPECT_NE(o.out.find("1.5"), std::string::npos);
  f_int iv[2] = {7, 42};
  n = 2;
  o = run_captured([&] { intpr_("counts", &whole, iv, &n, 6); });
  EXPECT_EQ(o.out.substr(0, 7), "counts\n");
  EXPECT_NE(o.out.find("42"), std::string::npos);
}
