// Single-precision back-substitution backsu_.
#include <gtest/gtest.h>

#include <vector>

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
