// Psi functions, single-precision kernels and the Householder least-squares
// routines of the robust time-series code, against values worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "core/s_types.h"

extern "C" {
// Tests the building blocks of the robust time-series code from the bottom up: psi functions and
// derivatives, matrix products and packing, then Householder factoring, solving and inversion.
// Matrices are flat arrays stored by columns, so {4, 2, 7, 6} is [[4, 7], [2, 6]]. The factoring
// routine leaves its result in x, d and ipvt, and the solver needs those same arrays afterwards,
// unchanged. The inverse routine takes the matrix itself and uses the other arrays as work space.
float psi_(float *x, float *a, float *b, f_int *code);
float psiprm_(float *x, float *a, float *b, f_int *code);
void axb_(float *a, float *b, float *e, f_int *l, f_int *m, f_int *n);
void axbt_(float *a, float *b, float *e, f_int *l, f_int *m, f_int *n);
void putsym_(float *a, f_int *n, float *v);
void getsym_(float *a, f_int *n, float *v);
void apbc_(float *a, float *b, float *c, float *d, f_int *m, f_int *n);
void dhouse_(f_int *n, f_int *p, double *x, f_int *ipvt, double *s, double *d, f_int *info);
void bhouse_(f_int *n, f_int *p, double *x, f_int *ipvt, double *d, double *y, float *b);
void ihouse_(float *a, f_int *n, double *x, f_int *ipvt, double *s, double *d, double *y,
             f_int *info, float *b);
}

namespace {

float psi(float x, float a, float b, f_int code) { return psi_(&x, &a, &b, &code); }
float dpsi(float x, float a, float b, f_int code) { return psiprm_(&x, &a, &b, &code); }

TEST(Psi, TableOfCases) {
  struct { float x, a, b; f_int code; float want; } cases[] = {
      {1, 2.5f, 5, 1, 1},  {2.5f, 2.5f, 5, 1, 2.5f}, {3, 2.5f, 5, 1, 2}, {5, 2.5f, 5, 1, 0},
      {-3, 2.5f, 5, 1, -2}, {6, 2.5f, 5, 1, 0},      {2, 1.5f, 2, 2, 2},  {3, 1.5f, 2, 2, 3},
      {4, 1.5f, 2, 2, 3},  {-4, 1.5f, 2, 2, -3},     {6, 2, 3, 3, 0},     {-7, 2, 3, 3, 0},
      {3, 2, 3, 3, 3 * 0.75f * 0.75f},  // u = 1/2
      {7, 0, 5, 1, 7},     {7, 2, 5, 4, 7}};
  for (auto &c : cases) EXPECT_FLOAT_EQ(psi(c.x, c.a, c.b, c.code), c.want) << c.x << " " << c.code;
}

TEST(Psi, Derivatives) {
  EXPECT_EQ(dpsi(1, 2.5f, 5, 1), 1);
  // On the falling part the slope is -a/(b - a) = -2.5/2.5.
  EXPECT_FLOAT_EQ(dpsi(-3, 2.5f, 5, 1), -1);
  EXPECT_EQ(dpsi(6, 2.5f, 5, 1), 0);
  EXPECT_EQ(dpsi(2, 1.5f, 2, 2), 1);
  EXPECT_EQ(dpsi(4, 1.5f, 2, 2), 0);
  // With u = 3/6 the formula (1 - 5u^2)(1 - u^2) gives -0.25 * 0.75 = -0.1875.
  EXPECT_FLOAT_EQ(dpsi(3, 2, 3, 3), (1 - 5 * 0.25f) * 0.75f);
  EXPECT_EQ(dpsi(6, 2, 3, 3), 0);
  EXPECT_EQ(dpsi(1, 0, 3, 2), 0);  // identity fallback has derivative 0
}

TEST(Kernels, ProductsAccumulateInDouble) {
  // 2^24 + 1 + 1 is lost in single precision step by step, kept in double.
  std::vector<float> b = {1, 1, 1}, e = {16777216.0f, 1, 1}, a(1);
  f_int l = 1, m = 3, n = 1;
  axb_(a.data(), b.data(), e.data(), &l, &m, &n);
  // Floats above 2^24 are 2 apart, so adding 1 to 16777216 rounds back to it, twice; a double sum
  // keeps both ones.
  EXPECT_EQ(a[0], 16777218.0f);
  // B (2 by 2) times E' with E = [[1, 2], [3, 4]] (by columns 1 3 2 4).
  std::vector<float> B = {1, 0, 0, 1}, E = {1, 3, 2, 4}, A(4);
  l = 2, m = 2, n = 2;
  axbt_(A.data(), B.data(), E.data(), &l, &m, &n);
  // B is the identity, so the result is E' itself, whose columns read 1 2 and 3 4.
  EXPECT_EQ(A, (std::vector<float>{1, 2, 3, 4}));
  float c = 2;
  // Adds c times B to A in place: only the diagonal changes, from 1 and 4 to 3 and 6.
  apbc_(A.data(), A.data(), &c, B.data(), &l, &n);
  EXPECT_EQ(A, (std::vector<float>{3, 2, 3, 6}));
}

TEST(Kernels, PackingOrder) {
  std::vector<float> A = {1, 2, 4, 2, 3, 5, 4, 5, 6}, v(6), back(9, 0);
  f_int n = 3;
  putsym_(A.data(), &n, v.data());
  // The diagonal comes first, then the off-diagonal elements (1,2), (1,3) and (2,3): n(n + 1)/2 =
  // 6 values.
  EXPECT_EQ(v, (std::vector<float>{1, 3, 6, 2, 4, 5}));
  getsym_(back.data(), &n, v.data());
  EXPECT_EQ(back, A);
}

TEST(Householder, IdentityAndZeroColumn) {
  std::vector<double> x = {1, 0, 0, 1}, s(2), d(2), y(2);
  std::vector<f_int> ipvt(2);
  f_int n = 2, p = 2, info = -5;
  dhouse_(&n, &p, x.data(), ipvt.data(), s.data(), d.data(), &info);
  EXPECT_EQ(info, 0);
  // The reflection gives each diagonal element the sign opposite to its pivot, hence -1 for a
  // pivot of 1. Columns of equal norm keep their order.
  EXPECT_EQ(d, (std::vector<double>{-1, -1}));
  EXPECT_EQ(ipvt, (std::vector<f_int>{1, 2}));
  std::vector<float> a = {1, 0, 0, 1}, inv(4);
  ihouse_(a.data(), &n, x.data(), ipvt.data(), s.data(), d.data(), y.data(), &info, inv.data());
  EXPECT_EQ(info, 0);
  EXPECT_EQ(inv, a);
  std::vector<double> z = {1, 2, 0, 0};
  dhouse_(&n, &p, z.data(), ipvt.data(), s.data(), d.data(), &info);
  EXPECT_EQ(info, 1);
  EXPECT_EQ(z, (std::vector<double>{1, 2, 0, 0}));  // untouched
}

TEST(Householder, InverseAndLeastSquares) {
  // inverse of [[4, 7], [2, 6]] is [[0.6, -0.7], [-0.2, 0.4]]
  std::vector<float> a = {4, 2, 7, 6}, inv(4);
  std::vector<double> x(4), s(2), d(2), y(2);
  std::vector<f_int> ipvt(2);
  f_int n = 2, info = 0;
  ihouse_(a.data(), &n, x.data(), ipvt.data(), s.data(), d.data(), y.data(), &info, inv.data());
  EXPECT_EQ(info, 0);
  const float want[] = {0.6f, -0.2f, -0.7f, 0.4f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(inv[i], want[i], 1e-6);
  // y = 1, 2, 2, 4 on (1, t), t = 1..4: intercept 0, slope 0.9; the larger
  // second column is pivoted to the front and the result put back in order.
  std::vector<double> X = {1, 1, 1, 1, 1, 2, 3, 4}, yy = {1, 2, 2, 4};
  f_int nn = 4, p = 2;
  dhouse_(&nn, &p, X.data(), ipvt.data(), s.data(), d.data(), &info);
  EXPECT_EQ(info, 0);
  // The squared column norms are 4 and 30, so column 2 goes first; ipvt holds 1-based column
  // numbers.
  EXPECT_EQ(ipvt, (std::vector<f_int>{2, 1}));
  std::vector<float> b(2);
  // Must follow the factoring call, whose X, ipvt and d it reads.
  bhouse_(&nn, &p, X.data(), ipvt.data(), d.data(), yy.data(), b.data());
  EXPECT_NEAR(b[0], 0.0f, 1e-6);
  EXPECT_NEAR(b[1], 0.9f, 1e-6);
}

}  // namespace
