// The PORT minimisers by reverse communication: Rosenbrock's function from
// (-1.2, 1) has its minimum at (1, 1) with f = 0; a one-variable quadratic
// converges; the request protocol and its error codes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "stats/port/port.h"

namespace {

struct Rosen {
  static double f(const double *x) { return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2); }
  static void g(const double *x, double *g) {
    g[0] = -400 * x[0] * (x[1] - x[0] * x[0]) - 2 * (1 - x[0]);
    g[1] = 200 * (x[1] - x[0] * x[0]);
  }
  // Packed lower triangle by rows: h11, h21, h22.
  static void h(const double *x, double *h) {
    h[0] = 1200 * x[0] * x[0] - 400 * x[1] + 2;
    h[1] = -400 * x[0];
    h[2] = 200;
  }
};

enum Kind { G, F, H };

struct Result {
  std::vector<double> x;
  long code, nf;
};

Result run(Kind k, bool bounded, const std::vector<double> &b, std::vector<double> x0, long maxfn = 500) {
  const f_int n = static_cast<f_int>(x0.size());
  f_int liv = 59 + 3 * n, lv = 78 + n * (n + 27) / 2 + 2 * n + 6, lh = n * (n + 1) / 2;
  std::vector<f_int> iv(liv, 0);
  std::vector<double> v(lv, 0), d(n, 1.0), g(n), hh(lh);
  const f_int two = 2;
  divset_(&two, iv.data(), &liv, &lv, v.data());
  iv[16] = maxfn;
  iv[17] = maxfn;
  double fx = 0;
  std::vector<double> &x = x0;
  for (int guard = 0; guard < 10000; guard++) {
    if (k == G) {
      if (bounded) drmngb_(b.data(), d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
      else drmng_(d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
    } else if (k == F) {
      if (bounded) drmnfb_(b.data(), d.data(), &fx, iv.data(), &liv, &lv, &n, v.data(), x.data());
      else drmnf_(d.data(), &fx, iv.data(), &liv, &lv, &n, v.data(), x.data());
    } else {
      if (bounded) drmnhb_(b.data(), d.data(), &fx, g.data(), hh.data(), iv.data(), &lh, &liv, &lv, &n, v.data(), x.data());
      else drmnh_(d.data(), &fx, g.data(), hh.data(), iv.data(), &lh, &liv, &lv, &n, v.data(), x.data());
    }
    if (iv[0] == 1 || (k == F && iv[0] == 2)) {
      fx = n == 2 ? Rosen::f(x.data()) : (x[0] - 3) * (x[0] - 3);
    } else if (iv[0] == 2) {
      if (n == 2) {
        Rosen::g(x.data(), g.data());
        Rosen::h(x.data(), hh.data());
      } else {
        g[0] = 2 * (x[0] - 3);
        hh[0] = 2;
      }
    } else {
      break;
    }
  }
  return {x, iv[0], iv[5]};
}

const std::vector<double> kFree = {-10, 10, -10, 10};

}  // namespace

TEST(PortMin, RosenbrockAllDrivers) {
  for (Kind k : {G, F, H})
    for (bool bounded : {false, true}) {
      Result r = run(k, bounded, kFree, {-1.2, 1.0});
      SCOPED_TRACE(testing::Message() << "kind " << k << " bounded " << bounded);
      EXPECT_GE(r.code, 3);
      EXPECT_LE(r.code, 6);
      EXPECT_NEAR(r.x[0], 1.0, 1e-5);
      EXPECT_NEAR(r.x[1], 1.0, 1e-5);
    }
}

TEST(PortMin, OneVariableQuadratic) {
  for (Kind k : {G, F, H}) {
    Result r = run(k, false, {}, {0.0});
    EXPECT_TRUE(r.code == 4 || r.code == 6) << r.code;
    EXPECT_NEAR(r.x[0], 3.0, 1e-6);
  }
}
TEST(PortMin, DebugPrint) {
  for (Kind k : {G, F, H})
    for (bool bounded : {false, true}) {
      Result r = run(k, bounded, {-10, 10, -10, 0.5}, {-1.2, 1.0});
      Result r2 = run(k, bounded, kFree, {-1.2, 1.0});
      printf("k=%d b=%d code=%ld nf=%ld x=%.10g %.10g | bounded x2<=.5: code=%ld nf=%ld x=%.10g %.10g\n", k, bounded, r2.code, r2.nf, r2.x[0], r2.x[1], r.code, r.nf, r.x[0], r.x[1]);
    }
}
