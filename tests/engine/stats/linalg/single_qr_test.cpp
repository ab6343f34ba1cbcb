// Single-precision Gram-Schmidt QR (qrfact_, zzqrfa_) and back-substitution backsu_.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "gram_schmidt_tables.h"
#include "stats/linalg/gram_schmidt.h"
#include "stats/linalg/single_qr.h"

TEST(Backsu, SolvesAndGuardsTheDivision) {
  // R = [[2, 1], [0, 4]], b = (4, 8): x = (1, 2); x may be b itself.
  f_int p = 2, ld = 2, nb = 1;
  std::vector<float> r = {2, 0, 1, 4}, b = {4, 8};
  backsu_(r.data(), &p, &ld, b.data(), &nb, b.data());
  EXPECT_EQ(b, (std::vector<float>{1.0f, 2.0f}));
  // r(2,2) = 0 and t = −2: x(2) = −1e38, and row 1 uses that value.
  std::vector<float> r0 = {1, 0, 1e-30f, 0}, b0 = {0, -2}, x0(2);
  backsu_(r0.data(), &p, &ld, b0.data(), &nb, x0.data());
  EXPECT_EQ(x0[1], -1.0e38f);
  EXPECT_FLOAT_EQ(x0[0], 1e8f);  // 0 − 1e−30·(−1e38)
  // t = 0 over a zero diagonal gives +1e38.
  std::vector<float> bz = {0, 0}, xz(2);
  backsu_(r0.data(), &p, &ld, bz.data(), &nb, xz.data());
  EXPECT_EQ(xz[1], 1.0e38f);
  // p = 0 or nb = 0 changes nothing.
  std::vector<float> keep = {5, 6}, xk = {7, 8};
  f_int zero = 0;
  backsu_(r.data(), &zero, &ld, keep.data(), &nb, xk.data());
  backsu_(r.data(), &p, &ld, keep.data(), &zero, xk.data());
  EXPECT_EQ(xk, (std::vector<float>{7, 8}));
  // Two right-hand sides with leading dimension 3.
  f_int p3 = 3, ld3 = 3, nb2 = 2;
  std::vector<float> r3 = {1, 0, 0, 2, 3, 0, 4, 5, 6};
  std::vector<float> x3 = {1, 1, 1, 2, 0, -1}, b3(6);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 3; ++i) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += r3[i + 3 * k] * x3[k + 3 * c];
      b3[i + 3 * c] = s;
    }
  std::vector<float> out(6);
  backsu_(r3.data(), &p3, &ld3, b3.data(), &nb2, out.data());
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], x3[i], 1e-6);
}

namespace {
// The controls the discriminant code sets before it factorises.
void gs_controls_set() { globl_ = {0, 0.0f, 1.4f, 1.2e-7f}; }
}  // namespace

TEST(Qrfact, AgreesWithNumPyAndReproducesX) {
  gs_controls_set();
  f_int n = 6, p = 4;
  std::vector<float> x(24), q(24, 0.0f), r(16, 0.0f);
  for (int i = 0; i < 24; ++i) x[i] = (float)gs_x[i];
  const std::vector<float> x0 = x;
  qrfact_(&n, &p, x.data(), q.data(), r.data());
  EXPECT_EQ(x, x0);  // x is only read
  EXPECT_EQ(globl_.ierr, 0);
  for (int i = 0; i < 24; ++i) EXPECT_NEAR(q[i], gs_q[i], 2e-6) << i;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(r[i], gs_r[i], 1e-5) << i;
}

TEST(Qrfact, IllConditionedStaysOrthonormal) {
  // Reorthogonalisation keeps Q orthonormal to single precision even when a
  // column is within 1e-3 of the span of the others, and Q·R still gives X.
  gs_controls_set();
  f_int n = 8, p = 5;
  std::vector<float> x(40), q(40, 0.0f), r(25, 0.0f), work(8);
  for (int i = 0; i < 40; ++i) x[i] = (float)gs_ill[i];
  zzqrfa_(&n, &p, x.data(), q.data(), r.data(), work.data());
  EXPECT_EQ(globl_.ierr, 0);
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b) {
      double s = 0;
      for (int i = 0; i < 8; ++i) s += (double)q[i + 8 * a] * q[i + 8 * b];
      EXPECT_NEAR(s, a == b, 1e-6) << a << "," << b;
      if (a > b) {
        EXPECT_EQ(r[a + 5 * b], 0.0f);
      }
    }
  for (int i = 0; i < 8; ++i)
    for (int c = 0; c < 5; ++c) {
      double s = 0;
      for (int k = 0; k < 5; ++k) s += (double)q[i + 8 * k] * r[k + 5 * c];
      EXPECT_NEAR(s, x[i + 8 * c], 1e-5);
    }
  EXPECT_GT(r[24], 0.0f);  // the near-dependent column keeps a small positive pivot
  EXPECT_LT(r[24], 5e-3f);
}

TEST(Qrfact, WideMatrixAndEmptyRows) {
  gs_controls_set();
  // p > n: the columns beyond the n-th lie in the span of Q: R's extra
  // columns hold their coefficients, the diagonal beyond n is 0.
  f_int n = 2, p = 3;
  std::vector<float> x = {3, 4, 1, 0, 0, 2}, q(6, 0.0f), r(9, 0.0f);
  qrfact_(&n, &p, x.data(), q.data(), r.data());
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += (double)q[i + 2 * k] * r[k + 3 * c];
      EXPECT_NEAR(s, x[i + 2 * c], 1e-6);
    }
  EXPECT_FLOAT_EQ(r[0], 5.0f);
  EXPECT_EQ(r[8], 0.0f);
  // n = 0: the work stack refuses the block with its message and an error.
  f_int zero = 0;
  testing::internal::CaptureStderr();
  bool raised = false;
  try {
    qrfact_(&zero, &p, x.data(), q.data(), r.data());
  } catch (const s_unwind &) {
    raised = true;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(raised);
  EXPECT_NE(err.find("Error: jstkgt: must allocate >0 items"), std::string::npos) << err;
}
