// The triangle kernels against NumPy (fixtures made by
// make_port_tables.py): solves with L and L', products with L and L',
// L L', L'L, L^-1 and a packed symmetric product.
#include <gtest/gtest.h>

#include <vector>

#include "port_tables.h"
#include "stats/port/port.h"

using namespace port_tables;

namespace {

void expect_all(const double *got, const double *want, long k) {
  for (long i = 0; i < k; i++) EXPECT_NEAR(got[i], want[i], 1e-13) << "element " << i;
}

}  // namespace

TEST(PortTriangles, AgreeWithNumPy) {
  const f_int n = kN, nn = kN * (kN + 1) / 2;
  std::vector<double> out(nn), a(L, L + nn);
  dl7ivm_(&n, out.data(), L, Y);
  expect_all(out.data(), LINV_Y, n);
  dl7itv_(&n, out.data(), L, Y);
  expect_all(out.data(), LTINV_Y, n);
  dl7tvm_(&n, out.data(), L, Y);
  expect_all(out.data(), LT_Y, n);
  dl7vml_(&n, out.data(), L, Y);
  expect_all(out.data(), L_Y, n);
  ds7lvm_(&n, out.data(), S, Y);
  expect_all(out.data(), S_Y, n);
  // In place where the routines allow it.
  dl7sqr_(&n, a.data(), a.data());
  expect_all(a.data(), LLT, nn);
  a.assign(L, L + nn);
  dl7tsq_(&n, a.data(), a.data());
  expect_all(a.data(), LTL, nn);
  a.assign(L, L + nn);
  dl7nvr_(&n, a.data(), a.data());
  expect_all(a.data(), LINV, nn);
  // The Cholesky factor of L L' is L (positive diagonal).
  std::vector<double> f(nn);
  f_int one = 1, irc = -1;
  dl7srt_(&one, &n, f.data(), LLT, &irc);
  EXPECT_EQ(irc, 0);
  expect_all(f.data(), L, nn);
  // Solves in place: X and Y share storage.
  std::vector<double> y(Y, Y + n);
  dl7ivm_(&n, y.data(), L, y.data());
  expect_all(y.data(), LINV_Y, n);
}
