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
  int difference_requests = 0;  // -1: both R and DR, at a displaced point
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
      if (c == -1) difference_requests++;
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

namespace {

// The residual driver's run ends with the covariance basis when the caller
// asks for regression diagnostics after the layout (IV(57) = 3): by
// gradient differences (IV(15) = 1) the Hessian of f, or the first-order
// term R'R (IV(15) = 3), either close to J'J at the solution of this
// small-residual fit.  With IV(25) = 4 the initial S comes from gradient
// differences first and the fit still reaches SciPy's solution.
struct Whole : Chunked {
  Whole() : Chunked(10) {}
  f_int start_with(f_int iv15, f_int iv25, f_int iv57) {
    const f_int one = 1;
    divset_(&one, iv.data(), &liv, &lv, v.data());
    iv[0] = 13;
    drn2gb_(b, d, dr.data(), iv.data(), &liv, &lv, &n, &nd, &n1, &n2, &p, r.data(), rd.data(), v.data(), x);
    if (iv[0] != 14) return iv[0];
    iv[14] = iv15;
    iv[24] = iv25;
    iv[56] = iv57;
    return run();
  }
};

TEST(Nl2solDriver, CovarianceBasisAndInitialSecantTermByDifferences) {
  struct Case {
    f_int iv15, iv25, iv57;
    bool hessian;
    int differences;  // one displaced gradient per parameter, or none
  } cases[] = {{1, 0, 3, true, 2}, {3, 0, 3, true, 0}, {1, 4, 0, false, 2}};
  for (const Case &c : cases) {
    Whole w;
    f_int code = w.start_with(c.iv15, c.iv25, c.iv57);
    EXPECT_GE(code, 3);
    EXPECT_LE(code, 6);
    EXPECT_NEAR(w.x[0], 3.0290453185394646, 1e-6);
    EXPECT_NEAR(w.x[1], 0.4052595339700897, 1e-6);
    EXPECT_EQ(w.difference_requests, c.differences) << c.iv15 << " " << c.iv25;
    if (!c.hessian) {
      EXPECT_EQ(w.iv[73], 0);
      continue;
    }
    ASSERT_GT(w.iv[73], 0);  // IV(74): where the Hessian is
    double jtj[3] = {0, 0, 0};
    for (int i = 0; i < 10; i++) {
      double e = std::exp(-w.x[1] * i), j0 = -e, j1 = w.x[0] * i * e;
      jtj[0] += j0 * j0;
      jtj[1] += j1 * j0;
      jtj[2] += j1 * j1;
    }
    const double *h = &w.v[w.iv[73] - 1];
    // the residual curvature term sum r_i grad^2 r_i is small here
    for (int k = 0; k < 3; k++) EXPECT_NEAR(h[k], jtj[k], 0.05 * std::fabs(jtj[2])) << c.iv15 << " " << k;
  }
}

}  // namespace
