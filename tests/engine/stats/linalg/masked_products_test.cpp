// Matrix products with missing-value masks, cross products, transpose index
// and conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/evaluator/errors.h"
#include "linpack_test_util.h"
#include "stats/linalg/masked_products.h"

using namespace lt;

namespace {
f_dcomplex *F(std::vector<zc> &v) { return reinterpret_cast<f_dcomplex *>(v.data()); }
}  // namespace

TEST(MaskedProducts, MaskedRowsAndColumnsStayAsPassed) {
  // matptm_: a mark in x(3, 2) leaves row 2 of z alone.
  f_int xd[2] = {4, 3}, yd[2] = {4, 5};
  Mat x = random_matrix(4, 3, 1), y = random_matrix(4, 5, 2);
  std::vector<f_int> xm(12, 0), ym(20, 0), xf(3, -1), yf(5, -1);
  xm[2 + 4 * 1] = 1;
  Mat z(15, -99.0);
  matptm_(x.data(), xd, xm.data(), xf.data(), y.data(), yd, ym.data(), yf.data(), z.data());
  Mat full = mul(x, y, 3, 4, 5, true);
  EXPECT_EQ(xf, (std::vector<f_int>{0, 1, 0}));
  EXPECT_EQ(yf, std::vector<f_int>(5, 0));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 5; ++j) {
      if (i == 1)
        EXPECT_EQ(z[i + 3 * j], -99.0);
      else
        EXPECT_NEAR(z[i + 3 * j], full[i + 3 * j], 1e-14);
    }
  // matpm_: a mark in y(1, 4) leaves column 4 of z alone.
  f_int ad[2] = {2, 4}, bd[2] = {4, 5};
  Mat a = random_matrix(2, 4, 3), b = random_matrix(4, 5, 4), zz(10, -99.0);
  std::vector<f_int> am(8, 0), bm(20, 0), af(2), bf(5);
  bm[0 + 4 * 3] = 1;
  matpm_(a.data(), ad, am.data(), af.data(), b.data(), bd, bm.data(), bf.data(), zz.data());
  Mat ab = mul(a, b, 2, 4, 5);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 5; ++j) {
      if (j == 3)
        EXPECT_EQ(zz[i + 2 * j], -99.0);
      else
        EXPECT_NEAR(zz[i + 2 * j], ab[i + 2 * j], 1e-14);
    }
  // Mismatched inner dimensions are refused before anything is written.
  f_int bad[2] = {3, 5};
  EXPECT_THROW(matptm_(x.data(), xd, xm.data(), xf.data(), y.data(), bad, ym.data(), yf.data(),
                       z.data()),
               s_unwind);
  EXPECT_THROW(matpm_(a.data(), ad, am.data(), af.data(), b.data(), bad, bm.data(), bf.data(),
                      zz.data()),
               s_unwind);
}

TEST(MaskedProducts, PlainAndLevel3Products) {
  f_int xd[2] = {6, 3}, yd[2] = {6, 4}, pd[2] = {3, 4};
  Mat x = random_matrix(6, 3, 5), y = random_matrix(6, 4, 6), p = random_matrix(3, 4, 7);
  Mat xty = mul(x, y, 3, 6, 4, true), xp = mul(x, p, 6, 3, 4);
  Mat z1(12), z2(12), z3(24), z4(24), c(9);
  dmatpt_(x.data(), xd, y.data(), yd, z1.data());
  dcrossp2_(x.data(), xd, y.data(), yd, z2.data());
  dmatp_(x.data(), xd, p.data(), pd, z3.data());
  dmatmult_(x.data(), xd, p.data(), pd, z4.data());
  EXPECT_LT(reldiff(z1, xty), 1e-14);
  EXPECT_LT(reldiff(z2, xty), 1e-14);
  EXPECT_LT(reldiff(z3, xp), 1e-14);
  EXPECT_LT(reldiff(z4, xp), 1e-14);
  f_int nr = 6, nc = 3;
  dcrossp1_(x.data(), &nr, c.data(), &nc);
  EXPECT_LT(reldiff(c, mul(x, x, 3, 6, 3, true)), 1e-14);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(c[i + 3 * j], c[j + 3 * i]);
  // nc = 1: one value.
  f_int one = 1;
  double c1 = 0;
  Mat col = {3, 4};
  f_int two = 2;
  dcrossp1_(col.data(), &two, &c1, &one);
  EXPECT_EQ(c1, 25.0);
  EXPECT_THROW(dmatmult_(x.data(), xd, y.data(), yd, z4.data()), s_unwind);
}

// Products long enough to be made a block of result columns at a time (so
// that an interrupt can be taken between the blocks) give the very bits of
// one library call for the whole product: x·y and xᵀ·y with odd row counts
// and a last block narrower than the others.
TEST(MaskedProducts, LongProductsByBlocksEqualOneCall) {
  const double one = 1.0, zero = 0.0;
  const double saved = matprod_block_work;
  matprod_block_work = 1 << 26;  // blocks of 256 and more columns here
  {
    f_int m = 1001, k = 300, n = 1500;
    f_int xd[2] = {m, k}, yd[2] = {k, n};
    Mat x = random_matrix(m, k, 11), y = random_matrix(k, n, 12), z(m * n), ref(m * n);
    dmatmult_(x.data(), xd, y.data(), yd, z.data());
    dgemm_("N", "N", &m, &n, &k, &one, x.data(), &m, y.data(), &k, &zero, ref.data(), &m, 1, 1);
    EXPECT_EQ(std::memcmp(z.data(), ref.data(), sizeof(double) * z.size()), 0);
  }
  {
    f_int nr = 1003, p = 301, q = 1500;
    f_int xd[2] = {nr, p}, yd[2] = {nr, q};
    Mat x = random_matrix(nr, p, 13), y = random_matrix(nr, q, 14), z(p * q), ref(p * q);
    dcrossp2_(x.data(), xd, y.data(), yd, z.data());
    dgemm_("T", "N", &p, &q, &nr, &one, x.data(), &nr, y.data(), &nr, &zero, ref.data(), &p, 1, 1);
    EXPECT_EQ(std::memcmp(z.data(), ref.data(), sizeof(double) * z.size()), 0);
  }
  matprod_block_work = saved;
}

TEST(MaskedProducts, ComplexProductsDoNotConjugate) {
  // x = (i): xᵀ·x = −1 for zmatpt_ and zcrossp1_.
  std::vector<zc> x = {zc(0, 1)}, z = {zc(7, 7)};
  f_int d[2] = {1, 1}, one = 1;
  zmatpt_(F(x), d, F(x), d, F(z));
  EXPECT_EQ(z[0], zc(-1, 0));
  zcrossp1_(F(x), &one, F(z), &one);
  EXPECT_EQ(z[0], zc(-1, 0));
  zcrossp2_(F(x), d, F(x), d, F(z));
  EXPECT_EQ(z[0], zc(-1, 0));
  // A 2x2 check of zmatp_, zmatmult_ and the masked twins.
  std::vector<zc> a = {zc(1, 2), zc(0, -1), zc(3, 0), zc(1, 1)};
  std::vector<zc> b = {zc(2, 0), zc(1, -1), zc(0, 1), zc(4, 2)};
  std::vector<zc> want(4), wantt(4);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) {
        want[i + 2 * j] += a[i + 2 * k] * b[k + 2 * j];
        wantt[i + 2 * j] += a[k + 2 * i] * b[k + 2 * j];
      }
  f_int d2[2] = {2, 2};
  std::vector<zc> r1(4), r2(4), r3(4), r4(4, zc(9, 9)), r5(4);
  zmatp_(F(a), d2, F(b), d2, F(r1));
  zmatmult_(F(a), d2, F(b), d2, F(r2));
  zcrossp2_(F(a), d2, F(b), d2, F(r3));
  std::vector<f_int> am(4, 0), bm(4, 0), af(2), bf(2);
  am[1] = 1;  // row 2 of a masked, so is column 1 of a for zmatptm_
  zmatpm_(F(a), d2, am.data(), af.data(), F(b), d2, bm.data(), bf.data(), F(r4));
  zmatptm_(F(a), d2, std::vector<f_int>(4, 0).data(), af.data(), F(b), d2, bm.data(), bf.data(),
           F(r5));
  for (int i = 0; i < 4; ++i) {
    EXPECT_LT(std::abs(r1[i] - want[i]), 1e-14);
    EXPECT_LT(std::abs(r2[i] - want[i]), 1e-14);
    EXPECT_LT(std::abs(r3[i] - wantt[i]), 1e-14);
    EXPECT_LT(std::abs(r5[i] - wantt[i]), 1e-14);
  }
  EXPECT_LT(std::abs(r4[0] - want[0]), 1e-14);
  EXPECT_EQ(r4[1], zc(9, 9));
  EXPECT_EQ(r4[3], zc(9, 9));
}

TEST(MaskedProducts, TransposeIndexAndConversions) {
  std::vector<s_int> idx(6);
  s_int n = 2, p = 3;
  S_transpose(idx.data(), &n, &p);
  EXPECT_EQ(idx, (std::vector<s_int>{1, 3, 5, 2, 4, 6}));
  std::vector<float> r = {1.5f, -2.0f};
  Mat d = {7, 7};
  f_int zero = 0, two = 2, one = 1;
  rtod_(r.data(), d.data(), &zero);
  EXPECT_EQ(d, (Mat{7, 7}));
  rtod_(r.data(), d.data(), &two);
  EXPECT_EQ(d, (Mat{1.5, -2.0}));
  double big = 1e300;
  float f = 0;
  dtor_(&big, &f, &one);
  EXPECT_EQ(f, std::numeric_limits<float>::infinity());
}

TEST(MaskedProducts, SymmetricEigenConvenience) {
  // crs_ on [[2, 1], [1, 2]]: eigenvalues 1 and 3.
  Mat a = {2, 1, 1, 2}, w(2), z(4), f1(2), f2(2);
  f_int dims[2] = {2, 2}, matz = 1, ierr = -1;
  crs_(a.data(), dims, &matz, w.data(), z.data(), f1.data(), f2.data(), &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(w[0], 1.0, 1e-15);
  EXPECT_NEAR(w[1], 3.0, 1e-15);
  EXPECT_NEAR(std::fabs(z[0]), std::sqrt(0.5), 1e-15);
}
