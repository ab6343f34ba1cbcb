// Singular value decompositions: dsvdc_, dsvdcs_, zsvdcs_, ssvdcs_, dsvdc1_.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "linpack_numpy_tables.h"
#include "linpack_test_util.h"
#include "stats/linalg/linpack_svd.h"

using namespace lt;

namespace {

struct Svd {
  Mat s, e, u, v;
  f_int info = -1;
};

using Routine = void (*)(double *, f_int *, f_int *, f_int *, double *, double *, double *,
                         f_int *, double *, f_int *, double *, f_int *, f_int *);

Svd run(Routine f, Mat x, f_int n, f_int p, f_int job) {
  Svd r;
  f_int mm = std::min(n + 1, p), ncu = (job / 10) % 10 > 1 ? std::min(n, p) : n;
  r.s.assign(std::max<f_int>(mm, 1), -1.0);
  r.e.assign(std::max<f_int>(p, 1), -1.0);
  r.u.assign(std::max<f_int>(n * ncu, 1), 7.0);
  r.v.assign(std::max<f_int>(p * p, 1), 7.0);
  Mat work(std::max<f_int>(n, 1));
  f_int ldx = n, ldu = n, ldv = p;
  f_int j = job;
  f(x.data(), &ldx, &n, &p, r.s.data(), r.e.data(), r.u.data(), &ldu, r.v.data(), &ldv,
    work.data(), &j, &r.info);
  return r;
}

// U·diag(s)·Vᵀ for the first k columns.
Mat reconstruct(const Svd &r, f_int n, f_int p, f_int k) {
  Mat us(n * k);
  for (f_int j = 0; j < k; ++j)
    for (f_int i = 0; i < n; ++i) us[i + j * n] = r.u[i + j * n] * r.s[j];
  Mat vk(r.v.begin(), r.v.begin() + p * k);
  return mul(us, vk, n, k, p, false, true);
}

// Columns of a agree with those of b up to sign.
double coldiff(const Mat &a, const Mat &b, f_int n, f_int k) {
  double d = 0;
  for (f_int j = 0; j < k; ++j) {
    double dot = 0;
    for (f_int i = 0; i < n; ++i) dot += a[i + j * n] * b[i + j * n];
    double sg = dot < 0 ? -1 : 1;
    for (f_int i = 0; i < n; ++i) d = std::max(d, std::fabs(a[i + j * n] - sg * b[i + j * n]));
  }
  return d;
}

}  // namespace

TEST(LinpackSvd, AgreesWithNumpyAndReconstructs) {
  for (Routine f : {&dsvdc_, &dsvdcs_}) {
    Svd r = run(f, from(svd_tall, 24), 6, 4, 11);
    EXPECT_EQ(r.info, 0);
    EXPECT_LT(reldiff(r.s, from(svd_tall_s, 4)), 1e-13);
    EXPECT_LT(coldiff(r.u, from(svd_tall_u, 36), 6, 4), 1e-12);
    EXPECT_LT(coldiff(r.v, from(svd_tall_v, 16), 4, 4), 1e-12);
    EXPECT_LT(reldiff(reconstruct(r, 6, 4, 4), from(svd_tall, 24)), 1e-14);
    EXPECT_LT(reldiff(mul(r.u, r.u, 6, 6, 6, true), identity(6)), 1e-14);
    // Wide: s has min(n+1, p) = 4 elements, the last 0.
    Svd w = run(f, from(svd_wide, 15), 3, 5, 11);
    EXPECT_EQ(w.info, 0);
    EXPECT_LT(reldiff(Mat(w.s.begin(), w.s.begin() + 3), from(svd_wide_s, 3)), 1e-13);
    EXPECT_EQ(w.s[3], 0.0);
    EXPECT_LT(reldiff(reconstruct(w, 3, 5, 3), from(svd_wide, 15)), 1e-14);
    // Hilbert 8x8: all singular values to 1e-12 of the largest.
    Mat h(64);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) h[i + 8 * j] = 1.0 / (i + j + 1);
    Svd hs = run(f, h, 8, 8, 0);
    EXPECT_LT(reldiff(hs.s, from(svd_hilbert_s, 8)), 1e-14);
  }
}

TEST(LinpackSvd, PropertyOverRandomAndIllConditioned) {
  struct Case { f_int n, p; double cond; unsigned seed; f_int job; };
  const Case cases[] = {{20, 7, 0, 90, 11}, {7, 20, 0, 91, 11}, {15, 15, 13, 92, 11},
                        {12, 5, 8, 93, 21}, {5, 12, 0, 94, 21}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seed);
    Mat x = c.cond > 0 ? ill_conditioned(c.n, c.p, c.cond, c.seed) : random_matrix(c.n, c.p, c.seed);
    Svd r = run(&dsvdc_, x, c.n, c.p, c.job);
    EXPECT_EQ(r.info, 0);
    f_int k = std::min(c.n, c.p);
    for (f_int i = 1; i < k; ++i) EXPECT_GE(r.s[i - 1], r.s[i]);
    EXPECT_GE(r.s[k - 1], 0.0);
    EXPECT_LT(reldiff(reconstruct(r, c.n, c.p, k), x), 1e-13);
    EXPECT_LT(reldiff(mul(r.v, r.v, c.p, c.p, c.p, true), identity(c.p)), 1e-13);
    Mat uk(r.u.begin(), r.u.begin() + c.n * k);
    EXPECT_LT(reldiff(mul(uk, uk, k, c.n, k, true), identity(k)), 1e-13);
  }
}

TEST(LinpackSvd, EdgeCases) {
  // diag(1, −3, 2) and diag(3, −5, 1).
  for (auto d : {std::array<double, 3>{1, -3, 2}, std::array<double, 3>{3, -5, 1}}) {
    Mat x(9, 0.0);
    for (int i = 0; i < 3; ++i) x[i + 3 * i] = d[i];
    for (Routine f : {&dsvdc_, &dsvdcs_}) {
      Svd r = run(f, x, 3, 3, 11);
      Mat want = {std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])};
      std::sort(want.rbegin(), want.rend());
      EXPECT_EQ(r.s, want);
      EXPECT_LT(reldiff(reconstruct(r, 3, 3, 3), x), 1e-15);
    }
  }
  // job 0: u, v untouched, same s.
  Mat x = from(svd_tall, 24);
  Svd r0 = run(&dsvdc_, x, 6, 4, 0), r11 = run(&dsvdc_, x, 6, 4, 11);
  EXPECT_EQ(r0.u, Mat(36, 7.0));
  EXPECT_EQ(r0.v, Mat(16, 7.0));
  EXPECT_LT(reldiff(r0.s, r11.s), 1e-15);
  // Zero matrix: zeros, U and V identity.
  Svd z = run(&dsvdc_, Mat(12, 0.0), 4, 3, 11);
  EXPECT_EQ(z.info, 0);
  EXPECT_EQ(z.s, Mat(3, 0.0));
  EXPECT_EQ(z.u, identity(4));
  EXPECT_EQ(z.v, identity(3));
  // Rank-deficient 3x3: s(3) at rounding level.
  Mat rd = {1, 2, 3, 4, 5, 6, 5, 7, 9};
  Svd rr = run(&dsvdc_, rd, 3, 3, 0);
  EXPECT_EQ(rr.info, 0);
  EXPECT_LT(rr.s[2], 1e-14 * rr.s[0]);
  // job 21 with n > p: u gets p columns; dsvdc1_ with xdims (4, 2).
  Mat x42 = random_matrix(4, 2, 95), s(2), e(2), u(8, 7.0), v(4), work(4);
  f_int dims[2] = {4, 2}, job = 21, info = -1;
  Mat x42c = x42;
  dsvdc1_(x42c.data(), dims, &job, work.data(), e.data(), s.data(), u.data(), v.data(), &info);
  EXPECT_EQ(info, 0);
  Svd ref{s, e, u, v, info};
  EXPECT_LT(reldiff(reconstruct(ref, 4, 2, 2), x42), 1e-14);
}

TEST(LinpackSvd, NonFiniteInputEnds) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  for (double bad : {inf, nan}) {
    for (Routine f : {&dsvdc_, &dsvdcs_}) {
      Mat x = random_matrix(5, 4, 96);
      x[7] = bad;
      Svd r = run(f, x, 5, 4, 11);  // must return; info reports what did not converge
      EXPECT_GE(r.info, 0);
      EXPECT_LE(r.info, 4);
    }
  }
}

TEST(ComplexSvd, AgreesWithNumpyAndReconstructs) {
  f_int n = 6, p = 3, ld = 6, ldv = 3, job = 11, info = -1;
  std::vector<zc> x = zfrom(zls_x, 18), x0 = x, s(3), e(3), u(36), v(9), work(6);
  auto F = [](std::vector<zc> &a) { return reinterpret_cast<f_dcomplex *>(a.data()); };
  zsvdcs_(F(x), &ld, &n, &p, F(s), F(e), F(u), &ld, F(v), &ldv, F(work), &job, &info);
  EXPECT_EQ(info, 0);
  Mat want = from(zsvd_s, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(s[i].real(), want[i], 1e-13 * want[0]);
    EXPECT_EQ(s[i].imag(), 0.0);
  }
  // U·S·Vᴴ = X, U and V unitary.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 3; ++j) {
      zc t = 0;
      for (int k = 0; k < 3; ++k) t += u[i + 6 * k] * s[k] * std::conj(v[j + 3 * k]);
      EXPECT_LT(std::abs(t - x0[i + 6 * j]), 1e-13);
    }
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      zc t = 0;
      for (int k = 0; k < 6; ++k) t += std::conj(u[k + 6 * i]) * u[k + 6 * j];
      EXPECT_LT(std::abs(t - (i == j ? 1.0 : 0.0)), 1e-13);
    }
  // Wide complex matrix: the transpose's singular values.
  f_int n2 = 3, p2 = 6, ld2 = 3, ldv2 = 6, job0 = 0;
  std::vector<zc> xt(18), s2(4), e2(6), w2(3);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 3; ++j) xt[j + 3 * i] = x0[i + 6 * j];
  zsvdcs_(F(xt), &ld2, &n2, &p2, F(s2), F(e2), nullptr, &ld2, nullptr, &ldv2, F(w2), &job0, &info);
  EXPECT_EQ(info, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s2[i].real(), want[i], 1e-13 * want[0]);
}

TEST(SingleSvd, CutOffAndAccuracy) {
  // Columns (1, 0, 0) and (0, 1e-9, 0): the second norm falls under the
  // cut-off, so s = (1, 0).
  f_int n = 3, p = 2, job = 11, info = -1;
  std::vector<float> x = {1, 0, 0, 0, 1e-9f, 0}, s(2), e(2), u(9), v(4), work(3);
  ssvdcs_(x.data(), &n, &n, &p, s.data(), e.data(), u.data(), &n, v.data(), &p, work.data(), &job,
          &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(s[0], 1.0f);
  EXPECT_EQ(s[1], 0.0f);
  // A random matrix: single-precision accuracy against the double values.
  std::vector<float> xs(24), ss(4), es(4), us(36), vs(16), ws(6);
  for (int i = 0; i < 24; ++i) xs[i] = static_cast<float>(svd_tall[i]);
  f_int n6 = 6, p4 = 4;
  ssvdcs_(xs.data(), &n6, &n6, &p4, ss.data(), es.data(), us.data(), &n6, vs.data(), &p4,
          ws.data(), &job, &info);
  EXPECT_EQ(info, 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(ss[i], svd_tall_s[i], 1e-5 * svd_tall_s[0]);
}

TEST(LinpackSvd, LeftVectorsMayOverwriteX) {
  // n <= p: u may be the same array as x.
  f_int n = 3, p = 5, job = 11, info = -1;
  Mat x = random_matrix(3, 5, 97), x0 = x, s(4), e(5), v(25), work(3);
  dsvdc_(x.data(), &n, &n, &p, s.data(), e.data(), x.data(), &n, v.data(), &p, work.data(), &job,
         &info);
  EXPECT_EQ(info, 0);
  Svd r{s, e, Mat(x.begin(), x.begin() + 9), v, info};
  EXPECT_LT(reldiff(reconstruct(r, 3, 5, 3), x0), 1e-14);
}

namespace {

// Largest deviation of the n by k columns of a from orthonormal ones.
double unitarity(const std::vector<zc> &a, long n, long k) {
  double d = 0;
  for (long i = 0; i < k; ++i)
    for (long j = 0; j < k; ++j) {
      zc t = 0;
      for (long r = 0; r < n; ++r) t += std::conj(a[r + n * i]) * a[r + n * j];
      d = std::max(d, std::abs(t - (i == j ? 1.0 : 0.0)));
    }
  return d;
}

// Largest |U[, 1:k] diag(s) V[, 1:k]ᴴ - x|, k = min(n, p).
double residual(const std::vector<zc> &x, const std::vector<zc> &u, const std::vector<double> &s,
                const std::vector<zc> &v, long n, long p) {
  double d = 0;
  for (long i = 0; i < n; ++i)
    for (long j = 0; j < p; ++j) {
      zc t = 0;
      for (long k = 0; k < std::min(n, p); ++k) t += u[i + n * k] * s[k] * std::conj(v[j + p * k]);
      d = std::max(d, std::abs(t - x[i + n * j]));
    }
  return d;
}

template <class T>
std::vector<zc> as_complex(const std::vector<T> &a) {
  return std::vector<zc>(a.begin(), a.end());
}

}  // namespace

TEST(SingleSvd, RankOneMatricesOfSmallIntegers) {
  // Rank-one a b' (the scatter of two points is one of them, a a' / 2) that
  // stopped with info = p: the rounding errors left in the rows shrink by
  // about eps a Householder step, their norm fell below the normal range
  // and its reciprocal overflowed, filling the bidiagonal with NaN.  The
  // one singular value is |a| |b|.
  struct Case {
    std::vector<float> a, b;
    double s;
  };
  const Case cases[] = {
      {{5, -2, -4, -2, -2, -4, 2}, {5, -2, -4, -2, -2, -4, 2}, 73},
      {{3, 1, 0, 1, 4, -1, 4, -2}, {3, 1, 0, 1, 4, -1, 4, -2}, 48},
      {{2, 2, 1, 1, 2, -5, -4}, {-5, 4, -4, 2, -4, -4, -2}, std::sqrt(55.0 * 97.0)},
      {{-1, -1, -1, 0, -2, -1, 2, 1}, {5, 4, 4, 2, 0, 2, 4, -2}, std::sqrt(13.0 * 85.0)},
  };
  for (const Case &c : cases) {
    f_int p = static_cast<f_int>(c.a.size()), one = 1;
    std::vector<float> x(p * p);
    for (f_int j = 0; j < p; ++j)
      for (f_int i = 0; i < p; ++i) x[i + p * j] = c.a[i] * c.b[j];
    for (f_int job : {0, 11}) {
      SCOPED_TRACE(testing::Message() << "p " << p << " job " << job);
      std::vector<float> xc = x, s(p), e(p), u(p * p), v(p * p), work(p);
      f_int info = -1;
      if (job == 0)
        ssvdcs_(xc.data(), &p, &p, &p, s.data(), e.data(), u.data(), &one, v.data(), &one,
                work.data(), &job, &info);
      else
        ssvdcs_(xc.data(), &p, &p, &p, s.data(), e.data(), u.data(), &p, v.data(), &p,
                work.data(), &job, &info);
      ASSERT_EQ(info, 0);
      EXPECT_NEAR(s[0], c.s, 2e-6 * c.s);
      for (f_int i = 1; i < p; ++i) EXPECT_LE(s[i], 1e-6 * c.s);
      if (job == 11) {
        std::vector<double> sd(s.begin(), s.end());
        EXPECT_LT(unitarity(as_complex(u), p, p), 1e-6);
        EXPECT_LT(unitarity(as_complex(v), p, p), 1e-6);
        EXPECT_LT(residual(as_complex(x), as_complex(u), sd, as_complex(v), p, p), 1e-6 * c.s);
      }
    }
  }
}

TEST(LinpackSvd, MatricesBelowTheNormalRange) {
  // Small integers times 2^-1030 (exact): every element is subnormal.  The
  // Householder norms lost digits or overflowed in their reciprocal (NaN,
  // info > 0), and the sweeps left e(m-1) at a few subnormal units that no
  // negligibility test accepted (info > 0).  Singular values: by hand for
  // the rank-one and the orthogonal columns, NumPy's for the 3 by 5.
  struct Case {
    f_int n, p;
    std::vector<double> x;  // column-major
    std::vector<double> s;
  };
  const Case cases[] = {
      {3, 5, {-3, 1, 0, -2, 2, 3, -1, -3, 0, -2, -3, 3, 0, 2, 3},
       {5.9609822941337445, 5.235591719460791, 3.0091974737689786}},
      {3, 2, {-4, -6, -2, 4, 6, 2}, {std::sqrt(112.0), 0}},
      {5, 2, {-3, 3, -3, 3, -1, 2, -2, -3, 2, 3}, {std::sqrt(37.0), std::sqrt(30.0)}},
  };
  for (const Case &c : cases) {
    for (Routine f : {&dsvdc_, &dsvdcs_}) {
      SCOPED_TRACE(testing::Message() << c.n << " by " << c.p);
      Mat x(c.x.size());
      for (size_t i = 0; i < x.size(); ++i) x[i] = std::ldexp(c.x[i], -1030);
      Svd r = run(f, x, c.n, c.p, 11);
      ASSERT_EQ(r.info, 0);
      const f_int k = std::min(c.n, c.p);
      for (f_int i = 0; i < k; ++i)
        EXPECT_NEAR(std::ldexp(r.s[i], 1030), c.s[i], 1e-12 * c.s[0]) << i;
      std::vector<double> sd(r.s.begin(), r.s.begin() + k);
      for (double &v : sd) v = std::ldexp(v, 1030);
      std::vector<zc> xs(c.x.begin(), c.x.end());
      EXPECT_LT(unitarity(as_complex(r.u), c.n, c.n), 1e-12);
      EXPECT_LT(unitarity(as_complex(r.v), c.p, c.p), 1e-12);
      EXPECT_LT(residual(xs, as_complex(r.u), sd, as_complex(r.v), c.n, c.p), 1e-12 * c.s[0]);
    }
  }
  // dsvdc1_, the driver of the S function svd(), on the 3 by 5.
  const Case &c = cases[0];
  f_int dims[2] = {3, 5}, job = 0, info = -1;
  Mat x(15), work(3), e(5), s(4), u(1), v(1);
  for (int i = 0; i < 15; ++i) x[i] = std::ldexp(c.x[i], -1030);
  dsvdc1_(x.data(), dims, &job, work.data(), e.data(), s.data(), u.data(), v.data(), &info);
  EXPECT_EQ(info, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::ldexp(s[i], 1030), c.s[i], 1e-12 * c.s[0]);
}

TEST(ComplexSvd, MatricesBelowTheNormalRange) {
  // As above for zsvdcs_.  Before, the NaN of the reduction reached a split
  // that rotated column n + 1 of U (writing past u when n < p), s came back
  // NaN with info 0, and unit-modulus factors taken from subnormal
  // elements cost U and V half their digits of orthogonality.  Singular
  // values: the rank-one 2 by 3 has |X|_F = sqrt(437), the others NumPy's.
  struct Case {
    f_int n, p, job;
    std::vector<double> x;  // column-major, real and imaginary parts
    std::vector<double> s;
  };
  const Case cases[] = {
      {3, 5, 11, {-3, 1, 0, -2, 2, 3, -1, -3, 0, -2, -3, 3, 0, 2, 3,
                  -3, 2, 3, 2, 1, -3, 0, 3, 2, 3, 1, -2, 2, 1, 1},
       {9.691691729404786, 5.238502145418447, 4.430486056250849}},
      {2, 3, 11, {-1, 8, 15, -3, 3, -4, -9, -3, -1, -2, -3, 3}, {std::sqrt(437.0), 0}},
      {2, 3, 10, {-1, 8, 15, -3, 3, -4, -9, -3, -1, -2, -3, 3}, {std::sqrt(437.0), 0}},
      {5, 2, 11, {0, -3, -1, 1, 2, 0, 2, 3, 1, -3, 0, 0, 3, 0, 3, 1, -1, 0, -2, -1},
       {6.319886985387243, 4.801981725489273}},
  };
  auto F = [](std::vector<zc> &a) { return reinterpret_cast<f_dcomplex *>(a.data()); };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " by " << c.p << " job " << c.job);
    f_int n = c.n, p = c.p, ld = c.n, ldv = c.p, job = c.job, info = -1;
    const f_int k = std::min(n, p), guard = 8;
    std::vector<zc> x0(n * p), x(n * p), s(std::min(n + 1, p)), e(p), v(p * p), work(n);
    std::vector<zc> u(n * n + guard, zc(7, 7));  // columns past n must stay untouched
    for (f_int i = 0; i < n * p; ++i) {
      x0[i] = zc(c.x[2 * i], c.x[2 * i + 1]);
      x[i] = zc(std::ldexp(c.x[2 * i], -1030), std::ldexp(c.x[2 * i + 1], -1030));
    }
    zsvdcs_(F(x), &ld, &n, &p, F(s), F(e), F(u), &ld, F(v), &ldv, F(work), &job, &info);
    ASSERT_EQ(info, 0);
    for (f_int i = n * n; i < n * n + guard; ++i) EXPECT_EQ(u[i], zc(7, 7)) << i;
    std::vector<double> sd(k);
    for (f_int i = 0; i < k; ++i) {
      sd[i] = std::ldexp(s[i].real(), 1030);
      EXPECT_NEAR(sd[i], c.s[i], 1e-12 * c.s[0]) << i;
    }
    u.resize(n * n);
    EXPECT_LT(unitarity(u, n, n), 1e-12);
    if (job % 10 != 0) {
      EXPECT_LT(unitarity(v, p, p), 1e-12);
      EXPECT_LT(residual(x0, u, sd, v, n, p), 1e-12 * c.s[0]);
    }
  }
}
