// The NL2SOL residual driver with the residuals and Jacobian rows handed
// over in chunks of ND < N rows, as a caller that never stores the whole
// Jacobian would.  The fit is of a*exp(-b t), t = 0..9, to y = 3 exp(-0.4 t)
// + 0.05(-1)^i; SciPy's least_squares (black box, tolerances 1e-15) gives
// (3.0290453185394646, 0.4052595339700897).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/port/port.h"

namespace {

struct Chunked {
  static constexpr f_int p = 2, n = 10, liv = 200, lv = 800;
  f_int nd, n1 = 0, n2 = 0;
  std::vector<f_int> iv = std::vector<f_int>(liv, 0);
  std::vector<double> v = std::vector<double>(lv, 0.0), r, dr, rd = std::vector<double>(n, 0.0);
  double x[2] = {1, 0.1}, d[2] = {1, 1}, b[4] = {-100, 100, -100, 100};
  double xj[2] = {0, 0};  // the point of the last Jacobian rows handed over
  std::vector<f_int> firsts;  // N1 of every request
  bool chunk_end_ok = true;
  explicit Chunked(f_int nd_) : nd(nd_), r(nd_), dr(nd_ * p) {}
  double y(long i) const { return 3 * std::exp(-0.4 * i) + 0.05 * (i % 2 ? -1 : 1); }
  void residuals(const double *px) {
    for (f_int i = n1; i <= n2; i++) r[i - n1] = y(i - 1) - px[0] * std::exp(-px[1] * (i - 1));
  }
  void jacobian(const double *px) {
    for (f_int i = n1; i <= n2; i++) {
      double e = std::exp(-px[1] * (i - 1));
      dr[i - n1] = -e;
      dr[i - n1 + nd] = px[0] * (i - 1) * e;
    }
    xj[0] = px[0], xj[1] = px[1];
  }
  f_int run() {
    for (int calls = 0; calls < 5000; calls++) {
      drn2gb_(b, d, dr.data(), iv.data(), &liv, &lv, &n, &nd, &n1, &n2, &p, r.data(), rd.data(), v.data(), x);
      f_int c = iv[0];
      if (c > 2) return c;
      firsts.push_back(n1);
      if (n2 - n1 + 1 > nd || n1 < 1 || n2 > n) chunk_end_ok = false;
      switch (c) {
        case 1: residuals(x); break;
        case -2: {  // new residuals; the rows of the previous point stay in DR
          double old[2] = {xj[0], xj[1]};
          jacobian(old);
          residuals(x);
          break;
        }
        default:  // 2, -1, -3: the rows (and the residuals) at X
          residuals(x);
          jacobian(x);
      }
    }
    return -1;
  }
};

TEST(Nl2solChunks, ChunkedRunWalksTheChunksAndAgreesWithOneChunk) {
  Chunked whole(10), parts(3);
  f_int cw = whole.run(), cp = parts.run();
  for (f_int c : {cw, cp}) {
    EXPECT_GE(c, 3);
    EXPECT_LE(c, 6);
  }
  EXPECT_TRUE(parts.chunk_end_ok);
  // chunks start at 1, 4, 7, 10 and nowhere else
  for (f_int f : parts.firsts) EXPECT_TRUE(f == 1 || f == 4 || f == 7 || f == 10) << f;
  bool saw_last = false;
  for (f_int f : parts.firsts) saw_last |= f == 10;
  EXPECT_TRUE(saw_last);
  for (const Chunked *c : {&whole, &parts}) {
    EXPECT_NEAR(c->x[0], 3.0290453185394646, 1e-6);
    EXPECT_NEAR(c->x[1], 0.4052595339700897, 1e-6);
  }
  EXPECT_NEAR(parts.x[0], whole.x[0], 1e-7);
  EXPECT_NEAR(parts.x[1], whole.x[1], 1e-7);
  EXPECT_NEAR(parts.v[9], whole.v[9], 1e-12);  // f at the end
}

}  // namespace
