// LINPACK LU routines: dgefa_, dgeco_, dgesl_.
#include <gtest/gtest.h>

#include "core/evaluator/errors.h"
#include "linpack_numpy_tables.h"
#include "linpack_test_util.h"
#include "stats/linalg/linpack_lu.h"

using namespace lt;

TEST(LinpackLu, SolvesAgreeWithNumpy) {
  f_int n = 5, info = -1, job0 = 0, job1 = 1;
  Mat a = from(lu_a, 25), z(5);
  std::vector<f_int> piv(5);
  double rcond = -1;
  dgeco_(a.data(), &n, &n, piv.data(), &rcond, z.data());
  Mat b = from(lu_b, 5), bt = b;
  dgesl_(a.data(), &n, &n, piv.data(), b.data(), &job0);
  dgesl_(a.data(), &n, &n, piv.data(), bt.data(), &job1);
  EXPECT_LT(reldiff(b, from(lu_x, 5)), 1e-12);
  EXPECT_LT(reldiff(bt, from(lu_xt, 5)), 1e-12);
  EXPECT_EQ(piv[4], 5);
  // The estimate never exceeds the true reciprocal condition... from below:
  // it is at least the true value and within a small factor of it.
  EXPECT_GE(rcond, lu_rcond[0] * (1 - 1e-12));
  EXPECT_LE(rcond, 10 * lu_rcond[0]);
  Mat a2 = from(lu_a, 25);
  dgefa_(a2.data(), &n, &n, piv.data(), &info);
  EXPECT_EQ(info, 0);
  // Random and ill-conditioned systems: residual small relative to the data.
  for (unsigned seed : {80u, 81u}) {
    f_int m = 30;
    Mat g = seed == 80 ? random_matrix(m, m, seed) : ill_conditioned(m, m, 10, seed), g0 = g;
    Mat x = random_matrix(m, 1, seed + 100), rhs = mul(g0, x, m, m, 1);
    std::vector<f_int> pv(m);
    dgefa_(g.data(), &m, &m, pv.data(), &info);
    dgesl_(g.data(), &m, &m, pv.data(), rhs.data(), &job0);
    Mat back = mul(g0, rhs, m, m, 1);
    EXPECT_LT(reldiff(back, mul(g0, x, m, m, 1)), 1e-13);
  }
}

TEST(LinpackLu, PivotsAndZeroPivots) {
  f_int one = 1, info = -1;
  double a = 0;
  f_int piv = 0;
  dgefa_(&a, &one, &one, &piv, &info);
  EXPECT_EQ(piv, 1);
  EXPECT_EQ(info, 1);
  a = 3;
  dgefa_(&a, &one, &one, &piv, &info);
  EXPECT_EQ(info, 0);
  // Equal largest magnitudes: the first is the pivot.
  f_int n3 = 3;
  Mat m = {1, -4, 4, 2, 1, 0, 0, 1, 1};
  std::vector<f_int> p3(3);
  dgefa_(m.data(), &n3, &n3, p3.data(), &info);
  EXPECT_EQ(p3[0], 2);
  // First column zero, another zero column part at step 3, last pivot
  // non-zero: info = 3.
  f_int n4 = 4;
  Mat z = {0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 1, 1, 1, 5};
  std::vector<f_int> p4(4);
  dgefa_(z.data(), &n4, &n4, p4.data(), &info);
  EXPECT_EQ(info, 3);
  // dgeco_: identity gives 1, zero matrix gives 0.
  Mat id = identity(4), zz(4);
  double rcond = -1;
  dgeco_(id.data(), &n4, &n4, p4.data(), &rcond, zz.data());
  EXPECT_DOUBLE_EQ(rcond, 1.0);
  Mat zero(16, 0.0);
  dgeco_(zero.data(), &n4, &n4, p4.data(), &rcond, zz.data());
  EXPECT_EQ(rcond, 0.0);
  // Order 0 is refused (the factorisation would write before its arrays).
  f_int n0 = 0;
  EXPECT_THROW(dgefa_(zero.data(), &n4, &n0, p4.data(), &info), s_unwind);
}
