// Tests of the EISPACK drivers rs_, rg_, ch_, cg_: NumPy eigenvalues (black
// box, eigen_fixtures.inc) and the identities A z = lambda z, Z'Z = I.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "stats/linalg/eispack.h"

namespace {
#include "eigen_fixtures.inc"

using cd = std::complex<double>;
using Vec = std::vector<double>;

// Entries are stored by column, so a[i + j * n] is row i, column j. A fixed seed repeats the same
// matrix on each run. The n * n draws come first and the upper triangle is then overwritten from
// the lower one, so a seed gives the same lower triangle and diagonal whether or not symmetric is
// set.
Vec random_matrix(f_int n, unsigned seed, bool symmetric) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Vec a(n * n);
  for (auto &x : a) x = u(gen);
  if (symmetric)
    for (f_int j = 0; j < n; ++j)
      for (f_int i = 0; i < j; ++i) a[i + j * n] = a[j + i * n];
  return a;
}

// Returns 0 for an empty vector. A NaN entry is passed over, because std::max keeps its first
// argument when the comparison with NaN is false.
double max_abs(const Vec &a) {
  double m = 0;
  for (double x : a) m = std::max(m, std::fabs(x));
  return m;
}

// max |A z - lambda z| / (|A| |z|) over the columns, real symmetric case.
void check_symmetric(const Vec &a, f_int n, const Vec &w, const Vec &z) {
  // n times the largest entry is an upper bound for any row sum of |A|, so the allowed residual
  // grows with the size and scale of the matrix.
  const double an = max_abs(a) * n;
  for (f_int j = 0; j < n; ++j) {
    double zn = 0;
    for (f_int i = 0; i < n; ++i) {
      double s = 0;
      for (f_int k = 0; k < n; ++k) s += a[i + k * n] * z[k + j * n];
      EXPECT_NEAR(s, w[j] * z[i + j * n], 1e-12 * an) << "column " << j;
      zn += z[i + j * n] * z[i + j * n];
    }
    // The dot product is symmetric, so pairs with l > j are enough. Together with the length check
    // on zn below this covers Z'Z = I.
    for (f_int l = j + 1; l < n; ++l) {
      double d = 0;
      for (f_int i = 0; i < n; ++i) d += z[i + j * n] * z[i + l * n];
      EXPECT_NEAR(d, 0.0, 1e-12 * n);
    }
    EXPECT_NEAR(zn, 1.0, 1e-12 * n);
  }
  // Ascending order is part of the contract. Equal neighbours are allowed, for repeated
  // eigenvalues.
  for (f_int j = 1; j < n; ++j) EXPECT_LE(w[j - 1], w[j]);
}

TEST(RsTest, MatchesNumpyAndLeavesInputWithVectors) {
  const f_int n = 5;
  Vec a(kSym, kSym + 25), a0 = a, w(n), z(n * n), fv1(n), fv2(n);
  // Index 0 + 4 * 5 = 20 is row 0, column 4. The 99 breaks the symmetry on purpose: had it been
  // read, the eigenvalues would no longer match kSymEig. The copy a0 gets the same value so that
  // the whole arrays can be compared afterwards.
  a[0 + 4 * n] = 99;  // upper triangle is never read and must stay
  a0[0 + 4 * n] = 99;
  // nm is the leading dimension, nn the order, and a nonzero matz asks for vectors. ierr starts at
  // -1 so that a driver that does not set it fails the check.
  f_int nm = n, nn = n, matz = 1, ierr = -1;
  rs_(&nm, &nn, a.data(), w.data(), &matz, z.data(), fv1.data(), fv2.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(a, a0);
  for (f_int i = 0; i < n; ++i) EXPECT_NEAR(w[i], kSymEig[i], 1e-13 * 8);
  // The equation is checked against the fixture itself, since a still holds the 99.
  check_symmetric(Vec(kSym, kSym + 25), n, w, z);
  // Values only: the strict lower triangle changes, diagonal and upper stay.
  Vec b(kSym, kSym + 25), w2(n);
  matz = 0;
  rs_(&nm, &nn, b.data(), w2.data(), &matz, z.data(), fv1.data(), fv2.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  for (f_int i = 0; i < n; ++i) EXPECT_NEAR(w2[i], kSymEig[i], 1e-13 * 8);
  for (f_int j = 0; j < n; ++j)
    for (f_int i = 0; i <= j; ++i) EXPECT_EQ(b[i + j * n], kSym[i + j * n]);
}

TEST(RsTest, RandomMatricesSatisfyEigenEquation) {
  for (f_int n : {1, 2, 3, 7, 40}) {
    Vec a = random_matrix(n, 17 + n, true), w(n), z(n * n), fv1(n), fv2(n);
    f_int nm = n, nn = n, matz = 1, ierr = -1;
    // The residual needs the matrix as it was before the call, so the check does not depend on rs_
    // leaving its input alone.
    Vec a0 = a;
    rs_(&nm, &nn, a.data(), w.data(), &matz, z.data(), fv1.data(), fv2.data(), &ierr);
    ASSERT_EQ(ierr, 0);
    check_symmetric(a0, n, w, z);
  }
}

TEST(RsTest, DiagonalGivesSortedValuesAndPermutedIdentity) {
  const f_int n = 4;
  Vec a(n * n, 0.0), w(n), z(n * n), fv1(n), fv2(n);
  double diag[] = {3, -1, 2, 0};
  // i * (n + 1) equals i + i * n, which gives the diagonal positions 0, 5, 10 and 15.
  for (f_int i = 0; i < n; ++i) a[i * (n + 1)] = diag[i];
  f_int nm = n, nn = n, matz = 1, ierr = -1;
  rs_(&nm, &nn, a.data(), w.data(), &matz, z.data(), fv1.data(), fv2.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(w, (Vec{-1, 0, 2, 3}));
  // Sorted, the values are -1, 0, 2, 3, and they stood in rows 1, 3, 2, 0 of diag. The sign of an
  // eigenvector is free, hence the fabs in the comparison.
  f_int where[] = {1, 3, 2, 0};  // row holding the 1 of each column
  for (f_int j = 0; j < n; ++j)
    for (f_int i = 0; i < n; ++i) EXPECT_EQ(std::fabs(z[i + j * n]), i == where[j] ? 1.0 : 0.0);
}

TEST(DriversTest, OrderTooLargeOrTooSmall) {
  Vec a(4, 1.0), w(4, 7.0), z(4, 7.0), f1(4), f2(4), f3(4);
  std::vector<f_int> iv(4);
  // A leading dimension of 1 cannot hold a matrix of order 2. The drivers must then report 10 * n
  // = 20 and leave their arguments as they were, which the 7.0 and 1.0 fill values show at the
  // end. ierr is set back to 0 before each call so that an earlier 20 cannot pass for a new one.
  f_int nm = 1, n = 2, matz = 1, ierr = 0;
  rs_(&nm, &n, a.data(), w.data(), &matz, z.data(), f1.data(), f2.data(), &ierr);
  EXPECT_EQ(ierr, 20);
  ierr = 0;
  // Here z stands in the place of the imaginary parts and f1 in that of the vectors, so for rg_
  // the later check of z covers the imaginary parts.
  rg_(&nm, &n, a.data(), w.data(), z.data(), &matz, f1.data(), iv.data(), f2.data(), &ierr);
  EXPECT_EQ(ierr, 20);
  ierr = 0;
  // Passing one array for both the real and imaginary parts works only because the call returns
  // before computing anything.
  ch_(&nm, &n, a.data(), a.data(), w.data(), &matz, z.data(), z.data(), f1.data(), f2.data(),
      f3.data(), &ierr);
  EXPECT_EQ(ierr, 20);
  ierr = 0;
  cg_(&nm, &n, a.data(), a.data(), w.data(), w.data(), &matz, z.data(), z.data(), f1.data(),
      f2.data(), f3.data(), &ierr);
  EXPECT_EQ(ierr, 20);
  EXPECT_EQ(w, Vec(4, 7.0));
  EXPECT_EQ(z, Vec(4, 7.0));
  EXPECT_EQ(a, Vec(4, 1.0));
  // Order 0 is valid input: ierr must go from 5 to 0, and w must keep its fill values.
  n = 0;
  ierr = 5;
  rs_(&nm, &n, a.data(), w.data(), &matz, z.data(), f1.data(), f2.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  ierr = 5;
  cg_(&nm, &n, a.data(), a.data(), w.data(), w.data(), &matz, z.data(), z.data(), f1.data(),
      f2.data(), f3.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(w, Vec(4, 7.0));
}

TEST(DriversTest, OrderOne) {
  // zi starts at 9, so the later check for 0 proves that ch_ writes it.
  f_int nm = 1, n = 1, matz = 1, ierr = -1, iv = 0;
  double a = 2.5, ai = 0.75, w = 0, wi = 0, z = 0, zi = 9, f1, f2, f3, fm[2];
  rs_(&nm, &n, &a, &w, &matz, &z, &f1, &f2, &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(w, 2.5);
  EXPECT_EQ(z, 1.0);
  // The input is set again before each call because a driver may use the matrix as workspace.
  a = 2.5;
  rg_(&nm, &n, &a, &w, &wi, &matz, &z, &iv, &f1, &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(w, 2.5);
  EXPECT_EQ(wi, 0.0);
  EXPECT_EQ(z, 1.0);
  a = 2.5;
  // The diagonal of a Hermitian matrix is real, so ch_ must ignore the 0.75 in ai and return 2.5.
  // The general driver cg_ below must return the same entry as 2.5 + 0.75i.
  ch_(&nm, &n, &a, &ai, &w, &matz, &z, &zi, &f1, &f2, fm, &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(w, 2.5);
  EXPECT_EQ(z, 1.0);
  EXPECT_EQ(zi, 0.0);
  a = 2.5;
  ai = 0.75;  // ch_ keeps its reduction on the diagonal of ai
  cg_(&nm, &n, &a, &ai, &w, &wi, &matz, &z, &zi, &f1, &f2, &f3, &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(w, 2.5);
  EXPECT_EQ(wi, 0.75);
  EXPECT_EQ(z, 1.0);
  EXPECT_EQ(zi, 0.0);
}

// Checks rg_ output: conjugate pairs positive imaginary part first, A v = lambda v.
void check_general(const Vec &a, f_int n, const Vec &wr, const Vec &wi, const Vec &z) {
  const double an = max_abs(a) * n;
  for (f_int j = 0; j < n; ++j) {
    // Rebuilds the complex vector from real storage. A pair shares two columns, the real part in
    // the first and the imaginary part in the second. With n = 2 and values i, -i, column 0 gives
    // (z[0] + i z[2], z[1] + i z[3]) and column 1 gives its conjugate from the same four numbers.
    std::vector<cd> v(n);
    if (wi[j] == 0) {
      for (f_int i = 0; i < n; ++i) v[i] = z[i + j * n];
    } else if (wi[j] > 0) {
      // Guards the reads of column j + 1. A failed ASSERT leaves only this helper, and the calling
      // test goes on.
      ASSERT_LT(j + 1, n);
      EXPECT_EQ(wr[j], wr[j + 1]);
      EXPECT_EQ(wi[j], -wi[j + 1]);
      for (f_int i = 0; i < n; ++i) v[i] = cd(z[i + j * n], z[i + (j + 1) * n]);
    } else {
      ASSERT_GT(j, 0);
      EXPECT_GT(wi[j - 1], 0) << "negative imaginary part must follow its conjugate";
      for (f_int i = 0; i < n; ++i) v[i] = cd(z[i + (j - 1) * n], -z[i + j * n]);
    }
    // The vectors need not have unit length here, so the residual is measured against the largest
    // component. A zero vector would satisfy the equation trivially and is therefore rejected
    // first.
    double vn = 0;
    for (auto &x : v) vn = std::max(vn, std::abs(x));
    ASSERT_GT(vn, 0);
    cd lam(wr[j], wi[j]);
    for (f_int i = 0; i < n; ++i) {
      cd s = 0;
      for (f_int k = 0; k < n; ++k) s += a[i + k * n] * v[k];
      EXPECT_LE(std::abs(s - lam * v[i]), 1e-12 * an * vn) << "column " << j << " row " << i;
    }
  }
}

TEST(RgTest, MatchesNumpyAndPairsConjugates) {
  const f_int n = 5;
  Vec a(kGen, kGen + 25), wr(n), wi(n), z(n * n), fv1(n);
  std::vector<f_int> iv(n);
  f_int nm = n, nn = n, matz = 1, ierr = -1;
  rg_(&nm, &nn, a.data(), wr.data(), wi.data(), &matz, z.data(), iv.data(), fv1.data(), &ierr);
  ASSERT_EQ(ierr, 0);
  check_general(Vec(kGen, kGen + 25), n, wr, wi, z);
  // Sorting by real part, then imaginary part, makes the comparison independent of the order in
  // which rg_ finds the values, so the fixtures must be in that order too. Within a conjugate pair
  // the real parts are equal, and the negative imaginary part comes first.
  std::vector<std::pair<double, double>> got;
  for (f_int i = 0; i < n; ++i) got.emplace_back(wr[i], wi[i]);
  std::sort(got.begin(), got.end());
  for (f_int i = 0; i < n; ++i) {
    EXPECT_NEAR(got[i].first, kGenEigRe[i], 1e-13 * 10);
    EXPECT_NEAR(got[i].second, kGenEigIm[i], 1e-13 * 10);
  }
  // Values only.
  Vec b(kGen, kGen + 25), wr2(n), wi2(n);
  matz = 0;
  rg_(&nm, &nn, b.data(), wr2.data(), wi2.data(), &matz, z.data(), iv.data(), fv1.data(), &ierr);
  ASSERT_EQ(ierr, 0);
  // Compared index by index without sorting, so both modes must also deliver the values in the
  // same order.
  for (f_int i = 0; i < n; ++i) {
    EXPECT_NEAR(wr2[i], wr[i], 1e-12);
    EXPECT_NEAR(wi2[i], wi[i], 1e-12);
  }
}

TEST(RgTest, RotationGivesPlusMinusI) {
  // The characteristic polynomial is lambda^2 + 1, with roots i and -i. They are expected exactly,
  // with the positive one first.
  double a[] = {0, 1, -1, 0};  // rows (0, -1) and (1, 0)
  Vec wr(2), wi(2), z(4), fv1(2);
  f_int iv[2], nm = 2, n = 2, matz = 1, ierr = -1;
  rg_(&nm, &n, a, wr.data(), wi.data(), &matz, z.data(), iv, fv1.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(wr, (Vec{0, 0}));
  EXPECT_EQ(wi, (Vec{1, -1}));
  check_general(Vec{0, 1, -1, 0}, 2, wr, wi, z);
}

TEST(RgTest, RandomAndTriangularMatrices) {
  for (f_int n : {3, 6, 30}) {
    Vec a = random_matrix(n, 100 + n, false), a0 = a, wr(n), wi(n), z(n * n), fv1(n);
    std::vector<f_int> iv(n);
    f_int nm = n, nn = n, matz = 1, ierr = -1;
    rg_(&nm, &nn, a.data(), wr.data(), wi.data(), &matz, z.data(), iv.data(), fv1.data(), &ierr);
    ASSERT_EQ(ierr, 0);
    check_general(a0, n, wr, wi, z);
  }
  // Badly scaled matrix with isolated eigenvalues exercises balancing.
  const f_int n = 4;
  // By columns: the first and third hold only their diagonal entries, which isolates the
  // eigenvalues 1 and 5. Rows and columns 1 and 3 form the remaining block (2, 1e-6; 3e-4, -1).
  // The entry 1e6 makes the scale in check_general 4e6, so residuals up to 4e-6 times the largest
  // vector component pass.
  Vec a = {1, 0, 0, 0, 1e6, 2, 0, 3e-4, 0, 0, 5, 0, 7, 1e-6, 4, -1};
  Vec a0 = a, wr(n), wi(n), z(n * n), fv1(n);
  std::vector<f_int> iv(n);
  f_int nm = n, nn = n, matz = 1, ierr = -1;
  rg_(&nm, &nn, a.data(), wr.data(), wi.data(), &matz, z.data(), iv.data(), fv1.data(), &ierr);
  ASSERT_EQ(ierr, 0);
  check_general(a0, n, wr, wi, z);
}

TEST(ChTest, MatchesNumpyUnitVectorsRealLastComponent) {
  const f_int n = 4;
  Vec ar(kHerRe, kHerRe + 16), ai(kHerIm, kHerIm + 16), w(n), zr(n * n), zi(n * n), f1(n), f2(n),
      fm(2 * n);
  f_int nm = n, nn = n, matz = 1, ierr = -1;
  ch_(&nm, &nn, ar.data(), ai.data(), w.data(), &matz, zr.data(), zi.data(), f1.data(), f2.data(),
      fm.data(), &ierr);
  ASSERT_EQ(ierr, 0);
  for (f_int j = 0; j < n; ++j) {
    EXPECT_NEAR(w[j], kHerEig[j], 1e-13 * 8);
    // An eigenvector is fixed only up to a complex factor of modulus 1. ch_ settles that factor so
    // that the last component is real, with an imaginary part of exactly 0.
    EXPECT_EQ(zi[(n - 1) + j * n], 0.0);
    double len = 0;
    for (f_int i = 0; i < n; ++i) {
      cd s = 0;
      for (f_int k = 0; k < n; ++k)
        s += cd(kHerRe[i + k * n], kHerIm[i + k * n]) * cd(zr[k + j * n], zi[k + j * n]);
      EXPECT_LE(std::abs(s - w[j] * cd(zr[i + j * n], zi[i + j * n])), 1e-12 * 4 * n);
      // std::norm is the squared modulus, so len can be compared with 1 without a square root.
      len += std::norm(cd(zr[i + j * n], zi[i + j * n]));
    }
    EXPECT_NEAR(len, 1.0, 1e-13);
  }
  // The strict upper triangles and the diagonal of ar are unchanged.
  for (f_int j = 0; j < n; ++j)
    for (f_int i = 0; i <= j; ++i) {
      EXPECT_EQ(ar[i + j * n], kHerRe[i + j * n]);
      if (i < j) {
        EXPECT_EQ(ai[i + j * n], kHerIm[i + j * n]);
      }
    }
  // Values only, through the rational QL.
  Vec br(kHerRe, kHerRe + 16), bi(kHerIm, kHerIm + 16), w2(n);
  matz = 0;
  ch_(&nm, &nn, br.data(), bi.data(), w2.data(), &matz, zr.data(), zi.data(), f1.data(),
      f2.data(), fm.data(), &ierr);
  ASSERT_EQ(ierr, 0);
  for (f_int j = 0; j < n; ++j) EXPECT_NEAR(w2[j], kHerEig[j], 1e-13 * 8);
}

TEST(ChTest, ZeroImaginaryPartEqualsRs) {
  const f_int n = 9;
  Vec a = random_matrix(n, 5, true), ai(n * n, 0.0), w1(n), w2(n), z(n * n), zi(n * n), f1(n),
      f2(n), fm(2 * n);
  Vec ar = a;
  f_int nm = n, nn = n, matz = 1, ierr = -1;
  rs_(&nm, &nn, a.data(), w1.data(), &matz, z.data(), f1.data(), f2.data(), &ierr);
  ASSERT_EQ(ierr, 0);
  ch_(&nm, &nn, ar.data(), ai.data(), w2.data(), &matz, z.data(), zi.data(), f1.data(), f2.data(),
      fm.data(), &ierr);
  ASSERT_EQ(ierr, 0);
  // Only the values are compared, because the vectors of the two drivers may differ by a factor.
  for (f_int j = 0; j < n; ++j) EXPECT_NEAR(w1[j], w2[j], 1e-13 * 4);
}

TEST(CgTest, MatchesNumpyAndEigenEquation) {
  // The first pass uses the NumPy fixture; the second uses a random matrix of order 12 with no
  // reference values, so only the eigenvalue equation is checked there.
  for (int pass = 0; pass < 2; ++pass) {
    const f_int n = pass == 0 ? 4 : 12;
    Vec ar, ai;
    if (pass == 0) {
      ar.assign(kCgRe, kCgRe + 16);
      ai.assign(kCgIm, kCgIm + 16);
    } else {
      ar = random_matrix(n, 7, false);
      ai = random_matrix(n, 8, false);
    }
    Vec ar0 = ar, ai0 = ai, wr(n), wi(n), zr(n * n), zi(n * n), f1(n), f2(n), f3(n);
    f_int nm = n, nn = n, matz = 1, ierr = -1;
    cg_(&nm, &nn, ar.data(), ai.data(), wr.data(), wi.data(), &matz, zr.data(), zi.data(),
        f1.data(), f2.data(), f3.data(), &ierr);
    ASSERT_EQ(ierr, 0);
    for (f_int j = 0; j < n; ++j) {
      cd lam(wr[j], wi[j]);
      double vn = 0;
      for (f_int i = 0; i < n; ++i) vn = std::max(vn, std::abs(cd(zr[i + j * n], zi[i + j * n])));
      ASSERT_GT(vn, 0);
      for (f_int i = 0; i < n; ++i) {
        cd s = 0;
        for (f_int k = 0; k < n; ++k)
          s += cd(ar0[i + k * n], ai0[i + k * n]) * cd(zr[k + j * n], zi[k + j * n]);
        EXPECT_LE(std::abs(s - lam * cd(zr[i + j * n], zi[i + j * n])), 1e-12 * 4 * n * vn);
      }
    }
    if (pass == 0) {
      std::vector<std::pair<double, double>> got;
      for (f_int i = 0; i < n; ++i) got.emplace_back(wr[i], wi[i]);
      std::sort(got.begin(), got.end());
      for (f_int i = 0; i < n; ++i) {
        EXPECT_NEAR(got[i].first, kCgEigRe[i], 1e-13 * 10);
        EXPECT_NEAR(got[i].second, kCgEigIm[i], 1e-13 * 10);
      }
      // Values only (comqr_) agree to rounding.
      Vec br(kCgRe, kCgRe + 16), bi(kCgIm, kCgIm + 16), vr(n), vi(n);
      matz = 0;
      cg_(&nm, &nn, br.data(), bi.data(), vr.data(), vi.data(), &matz, zr.data(), zi.data(),
          f1.data(), f2.data(), f3.data(), &ierr);
      ASSERT_EQ(ierr, 0);
      // Sorted again, since each mode is held against the fixtures and not against the other's
      // order.
      std::vector<std::pair<double, double>> got2;
      for (f_int i = 0; i < n; ++i) got2.emplace_back(vr[i], vi[i]);
      std::sort(got2.begin(), got2.end());
      for (f_int i = 0; i < n; ++i) {
        EXPECT_NEAR(got2[i].first, kCgEigRe[i], 1e-13 * 10);
        EXPECT_NEAR(got2[i].second, kCgEigIm[i], 1e-13 * 10);
      }
    }
  }
}

TEST(DriversTest, NonFiniteInputReturns) {
  const f_int n = 4;
  for (double bad : {NAN, INFINITY}) {
    Vec a = random_matrix(n, 3, true);
    // a[1] and a[n] are mirror positions, (1, 0) and (0, 1), so the matrix stays symmetric and the
    // bad value is present in both triangles.
    a[1] = a[n] = bad;
    // b and c are copied after the bad value is placed and before rs_ runs, so the three drivers
    // start from the same matrix.
    Vec w(n), wi(n), z(n * n), zi(n * n), f1(n), f2(n), f3(n), fm(2 * n), b = a, c = a, c2(n * n);
    std::vector<f_int> iv(n);
    f_int nm = n, nn = n, matz = 1, ierr = 0;
    rs_(&nm, &nn, a.data(), w.data(), &matz, z.data(), f1.data(), f2.data(), &ierr);
    rg_(&nm, &nn, b.data(), w.data(), wi.data(), &matz, z.data(), iv.data(), f1.data(), &ierr);
    cg_(&nm, &nn, c.data(), c2.data(), w.data(), wi.data(), &matz, z.data(), zi.data(), f1.data(),
        f2.data(), f3.data(), &ierr);
    SUCCEED();  // the point is that every call returned
  }
}

}  // namespace

namespace {

TEST(ChTest, RandomHermitianSatisfiesEigenEquation) {
  const f_int n = 15;
  Vec re = random_matrix(n, 41, true), im = random_matrix(n, 42, false);
  // With re symmetric, im[i, j] = -im[j, i] and a zero diagonal, A equals its conjugate transpose.
  for (f_int j = 0; j < n; ++j) {  // make im antisymmetric: A Hermitian
    im[j + j * n] = 0;
    for (f_int i = 0; i < j; ++i) im[i + j * n] = -im[j + i * n];
  }
  Vec ar = re, ai = im, w(n), zr(n * n), zi(n * n), f1(n), f2(n), fm(2 * n);
  f_int nm = n, nn = n, matz = 1, ierr = -1;
  ch_(&nm, &nn, ar.data(), ai.data(), w.data(), &matz, zr.data(), zi.data(), f1.data(), f2.data(),
      fm.data(), &ierr);
  ASSERT_EQ(ierr, 0);
  for (f_int j = 0; j < n; ++j) {
    if (j > 0) {
      EXPECT_LE(w[j - 1], w[j]);
    }
    EXPECT_EQ(zi[(n - 1) + j * n], 0.0);
    for (f_int i = 0; i < n; ++i) {
      cd s = 0;
      for (f_int k = 0; k < n; ++k) s += cd(re[i + k * n], im[i + k * n]) * cd(zr[k + j * n], zi[k + j * n]);
      EXPECT_LE(std::abs(s - w[j] * cd(zr[i + j * n], zi[i + j * n])), 1e-12 * n);
    }
    // The complex inner product needs the conjugate on one factor; without it, orthogonal columns
    // would not generally sum to 0.
    for (f_int l = j + 1; l < n; ++l) {  // unitary columns
      cd d = 0;
      for (f_int i = 0; i < n; ++i)
        d += std::conj(cd(zr[i + j * n], zi[i + j * n])) * cd(zr[i + l * n], zi[i + l * n]);
      EXPECT_LE(std::abs(d), 1e-13 * n);
    }
  }
}

}  // namespace
