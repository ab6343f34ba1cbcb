// Tests of the single-precision SVD and symmetric eigen routines and eigen1_:
// identities (A V = U S, A z = lambda z), closed forms and the Part's cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/interface/fortran/fortran.h"
#include "stats/linalg/eispack.h"

namespace {

using FVec = std::vector<float>;

// A fixed seed makes each matrix repeatable from run to run. The entries are later read in column
// order.
FVec random_f(f_int count, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  FVec a(count);
  for (auto &x : a) x = u(gen);
  return a;
}

// Runs svd2_ on a copy of x (m x n, m >= n) and checks A v = s u, orthonormality.
void check_svd(const FVec &x, f_int m, f_int n) {
  // The routine gets the copy a, since the residual below needs the original x. u is a full m x m
  // matrix, so it also holds the m - n columns that have no singular value.
  FVec a = x, u(m * m), s(n), v(n * n), b(n), c(n), t(n);
  f_int mm = m, nn = n, nu = m, nv = n;
  svd2_(a.data(), &mm, &nn, u.data(), &nu, s.data(), v.data(), &nv, b.data(), c.data(), t.data());
  for (f_int j = 0; j < n; ++j) {
    if (j > 0) {
      EXPECT_GE(s[j - 1], s[j]);
    }
    EXPECT_GE(s[j], 0.0f);
    for (f_int i = 0; i < m; ++i) {
      double av = 0;
      // This is row i of A times column j of v, summed in double so that the accumulation adds
      // little error to the single-precision result.
      for (f_int k = 0; k < n; ++k) av += x[i + k * m] * v[k + j * n];
      EXPECT_NEAR(av, s[j] * u[i + j * m], 2e-5 * n);
    }
  }
  // All m columns of u are checked, including those the residual test never reads. Starting l at j
  // is enough because the dot product is symmetric.
  for (f_int j = 0; j < m; ++j)
    for (f_int l = j; l < m; ++l) {
      double d = 0;
      for (f_int i = 0; i < m; ++i) d += u[i + j * m] * u[i + l * m];
      EXPECT_NEAR(d, j == l ? 1.0 : 0.0, 2e-5 * m);
    }
  for (f_int j = 0; j < n; ++j)
    for (f_int l = j; l < n; ++l) {
      double d = 0;
      for (f_int i = 0; i < n; ++i) d += v[i + j * n] * v[i + l * n];
      EXPECT_NEAR(d, j == l ? 1.0 : 0.0, 2e-5 * n);
    }
}

TEST(Svd2Test, RandomRectangularMatrices) {
  check_svd(random_f(6 * 4, 1), 6, 4);
  check_svd(random_f(5 * 5, 2), 5, 5);
  check_svd(random_f(9 * 1, 3), 9, 1);
  // Each column is a multiple of (1, 2, 3, 4), with factors -1.5, -0.5 and 0.5, so two singular
  // values are zero up to rounding. A v = s u then says almost nothing about the matching columns
  // of u, and the orthonormality check has to cover them.
  FVec rank1(4 * 3);
  for (f_int j = 0; j < 3; ++j)
    for (f_int i = 0; i < 4; ++i) rank1[i + j * 4] = (i + 1.0f) * (j - 1.5f);
  check_svd(rank1, 4, 3);
}

TEST(Svd2Test, DiagonalWithNegativeEntry) {
  FVec a = {-3, 0, 0, 1}, u(4), s(2), v(4), b(2), c(2), t(2);
  f_int m = 2, n = 2, nu = 2, nv = 2;
  svd2_(a.data(), &m, &n, u.data(), &nu, s.data(), v.data(), &nv, b.data(), c.data(), t.data());
  EXPECT_EQ(s, (FVec{3, 1}));
  // Singular values are non-negative, so the sign of -3 has to go into a vector: -1 * 3 * 1 = -3,
  // with v left as the identity.
  EXPECT_EQ(u, (FVec{-1, 0, 0, 1}));
  EXPECT_EQ(v, (FVec{1, 0, 0, 1}));
}

TEST(Svd2Test, ZeroMatrixAndNoVectors) {
  // The outputs start with 7 and 5 so that an entry the routine fails to write shows up in the
  // comparisons.
  FVec a(6, 0.0f), u(9, 7.0f), s(2, 5.0f), v(4, 7.0f), b(2), c(2), t(2);
  f_int m = 3, n = 2, nu = 3, nv = 2;
  svd2_(a.data(), &m, &n, u.data(), &nu, s.data(), v.data(), &nv, b.data(), c.data(), t.data());
  EXPECT_EQ(s, (FVec{0, 0}));
  EXPECT_EQ(u, (FVec{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(v, (FVec{1, 0, 0, 1}));
  FVec a2 = {4, 0, 0, 0, 3, 0}, u2(9, 7.0f), v2(4, 7.0f);
  // Zero for nu and nv asks for singular values alone; u2 and v2 must then keep their fill of 7.
  nu = nv = 0;
  svd2_(a2.data(), &m, &n, u2.data(), &nu, s.data(), v2.data(), &nv, b.data(), c.data(), t.data());
  EXPECT_NEAR(s[0], 4.0f, 1e-6);
  EXPECT_NEAR(s[1], 3.0f, 1e-6);
  EXPECT_EQ(u2, FVec(9, 7.0f));
  EXPECT_EQ(v2, FVec(4, 7.0f));
}

TEST(Svd2Test, NanInputReturns) {
  FVec a = random_f(12, 4), u(16), s(3), v(9), b(3), c(3), t(3);
  // With four rows, index 4 is the first element of the second column. The test only requires that
  // the iteration ends.
  a[4] = NAN;
  f_int m = 4, n = 3, nu = 4, nv = 3;
  svd2_(a.data(), &m, &n, u.data(), &nu, s.data(), v.data(), &nv, b.data(), c.data(), t.data());
  SUCCEED();
}

TEST(TridibTest, AllEigenvaluesWithTagsAndMultipleAtBoundary) {
  // Two blocks: tridiag(-1, 2, -1) of order 3 and the single value 10.
  f_int n = 4, m11 = 1, m = 4, ierr = -1;
  // e[i] couples row i to row i - 1, so e[3] = 0 splits off the last row as its own block. e2
  // holds the squares of e.
  FVec d = {2, 2, 2, 10}, e = {0, -1, -1, 0}, e2 = {0, 1, 1, 0}, w(4), r4(4), r5(4);
  std::vector<f_int> tags(4);
  float eps1 = 0, lb, ub;
  tridib_(&n, &eps1, d.data(), e.data(), e2.data(), &lb, &ub, &m11, &m, w.data(), tags.data(),
          &ierr, r4.data(), r5.data());
  EXPECT_EQ(ierr, 0);
  const float r2 = std::sqrt(2.0f);
  FVec want = {2 - r2, 2, 2 + r2, 10};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], want[i], 4e-6);
  // Each tag is the number of the block its eigenvalue came from: three from the first, and 10
  // from the second.
  EXPECT_EQ(tags, (std::vector<f_int>{1, 1, 1, 2}));
  // The identity of order 3 with m11 = 2, m = 1: multiple eigenvalue at the boundary.
  f_int n3 = 3, two = 2, one = 1;
  FVec d3 = {1, 1, 1}, e3(3, 0.0f), e23(3, 0.0f), w3(1), a4(3), a5(3);
  std::vector<f_int> t3(1);
  // eps1 is passed by address and may have been changed by the first call, so it is set back to
  // zero.
  eps1 = 0;
  tridib_(&n3, &eps1, d3.data(), e3.data(), e23.data(), &lb, &ub, &two, &one, w3.data(), t3.data(),
          &ierr, a4.data(), a5.data());
  // All three eigenvalues equal 1, so no interval can hold the second one alone. The routine
  // reports this as 3n + 1, here 10.
  EXPECT_EQ(ierr, 3 * 3 + 1);
}

TEST(Eigen1Test, LargestAndAllEigenvalues) {
  const f_int n = 6;
  FVec base = random_f(n * n, 9);
  for (f_int j = 0; j < n; ++j)
    for (f_int i = 0; i < j; ++i) base[i + j * n] = base[j + i * n];
  // Reference: all eigenpairs through eigen1_ with m = n, smallest first.
  FVec a = base, w(n), z(n * n);
  f_int nn = n, m = n, largest = 0;
  eigen1_(a.data(), &nn, &m, w.data(), z.data(), &largest);
  for (f_int j = 0; j < n; ++j) {
    if (j > 0) {
      EXPECT_LE(w[j - 1], w[j]);
    }
    double len = 0;
    for (f_int i = 0; i < n; ++i) {
      double s = 0;
      for (f_int k = 0; k < n; ++k) s += base[i + k * n] * z[k + j * n];
      // The eigenvectors are tested through the residual instead of against fixed values, as a
      // vector's sign is arbitrary.
      EXPECT_NEAR(s, w[j] * z[i + j * n], 5e-5);
      len += z[i + j * n] * z[i + j * n];
    }
    EXPECT_NEAR(len, 1.0, 1e-5);
  }
  // Against the double-precision rs_.
  std::vector<double> ad(base.begin(), base.end()), wd(n), zd(n * n), f1(n), f2(n);
  // matz = 0 asks rs_ for eigenvalues only, in ascending order, so wd[j] lines up with w[j] and
  // wd[n - 1] is the largest.
  f_int matz = 0, ierr = -1;
  rs_(&nn, &nn, ad.data(), wd.data(), &matz, zd.data(), f1.data(), f2.data(), &ierr);
  for (f_int j = 0; j < n; ++j) EXPECT_NEAR(w[j], wd[j], 2e-6);
  FVec a1 = base, w1(1), z1(n);
  f_int one = 1;
  largest = 1;
  // eigen1_ gets a fresh copy of base here, with room for just one value and one vector.
  eigen1_(a1.data(), &nn, &one, w1.data(), z1.data(), &largest);
  EXPECT_NEAR(w1[0], wd[n - 1], 2e-6);
  EXPECT_EQ(jstkst_(&one) >= 0, true);
}

TEST(Eigen1Test, ZeroMatrixGivesZerosAndUnitVectors) {
  const f_int n = 3;
  FVec a(n * n, 0.0f), w(n, 5.0f), z(n * n, 5.0f);
  f_int nn = n, m = n, largest = 0;
  eigen1_(a.data(), &nn, &m, w.data(), z.data(), &largest);
  EXPECT_EQ(w, FVec(3, 0.0f));
  // Every vector is an eigenvector of the zero matrix; the routine is expected to return exactly
  // the identity.
  EXPECT_EQ(z, (FVec{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  FVec b = {2.5f}, wb(1), zb(1);
  f_int one = 1;
  eigen1_(b.data(), &one, &one, wb.data(), zb.data(), &largest);
  EXPECT_EQ(wb[0], 2.5f);
  EXPECT_EQ(zb[0], 1.0f);
}

TEST(Eigen1Test, RefusesMoreValuesThanOrderAndKeepsStackBalanced) {
  f_int two = 2, three = 3, largest = 0, which = 1;
  // The matrix has order 2, but w and z have room for the three values and vectors requested.
  FVec a(4, 1.0f), w(3), z(6);
  // This reading is compared after each refused call, so whatever such a call put on the stack
  // must be released although it leaves by an exception.
  const f_int before = jstkst_(&which);
  EXPECT_THROW(eigen1_(a.data(), &two, &three, w.data(), z.data(), &largest), s_unwind);
  EXPECT_EQ(jstkst_(&which), before);
  f_int zero = 0;
  // Asking for zero eigenvalues is refused in the same way as asking for too many.
  EXPECT_THROW(eigen1_(a.data(), &two, &zero, w.data(), z.data(), &largest), s_unwind);
  EXPECT_EQ(jstkst_(&which), before);
}

TEST(TridibTest, NonFiniteInputReturns) {
  f_int n = 3, m11 = 1, m = 3, ierr = 0;
  // The bad value sits on the middle diagonal element and both couplings are non-zero, so it lies
  // inside a block of order 3 and not in one of its own.
  for (float bad : {NAN, INFINITY}) {
    FVec d = {1, bad, 2}, e = {0, 1, 1}, e2 = {0, 1, 1}, w(3), r4(3), r5(3);
    std::vector<f_int> tags(3);
    float eps1 = 0, lb, ub;
    tridib_(&n, &eps1, d.data(), e.data(), e2.data(), &lb, &ub, &m11, &m, w.data(), tags.data(),
            &ierr, r4.data(), r5.data());
  }
  SUCCEED();  // the bisection loops are bounded
}

}  // namespace

namespace {

TEST(SvdTest, WideMatrixMatchesItsTranspose) {
  const f_int n = 2, p = 4;
  FVec x = random_f(n * p, 21), xt(p * n);
  for (f_int i = 0; i < n; ++i)
    for (f_int j = 0; j < p; ++j) xt[j + i * p] = x[i + j * n];
  // For the wide matrix u is 2 x 2 and v is 4 x 4; for the transpose the two sizes change places.
  FVec u1(n * n), s1(n), v1(p * p), u2(p * p), s2(n), v2(n * n);
  f_int nn = n, pp = p, nu = n, nv = p;
  svd_(x.data(), &nn, &pp, u1.data(), &nu, s1.data(), v1.data(), &nv);
  // The dimensions go in by address and must come back unchanged, since the second call reuses
  // them in swapped order.
  EXPECT_EQ(nn, n);
  EXPECT_EQ(pp, p);
  // svd_ works on the copy y, which keeps xt intact for the reconstruction at the end.
  FVec y = xt;
  f_int nu2 = p, nv2 = n;
  svd_(y.data(), &pp, &nn, u2.data(), &nu2, s2.data(), v2.data(), &nv2);
  for (f_int i = 0; i < n; ++i) EXPECT_NEAR(s1[i], s2[i], 1e-6);
  // x = U S V': check against the original through the transposed copy.
  for (f_int i = 0; i < n; ++i)
    for (f_int j = 0; j < p; ++j) {
      double sum = 0;
      // Only the first n columns of v1 enter the sum, here 2 of 4; the others have no singular
      // value.
      for (f_int k = 0; k < n; ++k) sum += u1[i + k * n] * s1[k] * v1[j + k * p];
      EXPECT_NEAR(sum, xt[j + i * p], 1e-5);
    }
}

}  // namespace
