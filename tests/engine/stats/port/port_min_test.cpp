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
TEST(PortMin, BoundedRosenbrockOnBound) {
  // Minimum of 100 (0.5 - x^2)^2 + (1 - x)^2 at x = 0.7085595 (SciPy's
  // L-BFGS-B on the same box, black box).
  for (Kind k : {G, F, H}) {
    Result r = run(k, true, {-10, 10, -10, 0.5}, {-1.2, 1.0});
    EXPECT_NEAR(r.x[0], 0.7085595, 1e-6);
    EXPECT_EQ(r.x[1], 0.5);
  }
}

TEST(PortMin, ProtocolCodes) {
  const f_int n = 2, two = 2;
  f_int liv = 59 + 3 * n, lv = 200, lh = 3;
  std::vector<f_int> iv(liv, 0);
  std::vector<double> v(lv, 0), d(n, 1.0), g(n), h(lh), x = {-1.2, 1};
  double fx = 0;
  // f not computable at the start: 63.
  drmng_(d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
  ASSERT_EQ(iv[0], 1);
  iv[1] = 1;
  drmng_(d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
  EXPECT_EQ(iv[0], 63);
  // Evaluation limit 1: code 9 right after the first gradient, and a
  // restart with a raised limit continues.
  std::fill(iv.begin(), iv.end(), 0);
  divset_(&two, iv.data(), &liv, &lv, v.data());
  iv[16] = 1;
  std::vector<long> seq;
  for (int k = 0; k < 4; k++) {
    drmng_(d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
    seq.push_back(iv[0]);
    if (iv[0] == 1) fx = Rosen::f(x.data());
    if (iv[0] == 2) Rosen::g(x.data(), g.data());
  }
  EXPECT_EQ(seq[0], 1);
  EXPECT_EQ(seq[1], 2);
  EXPECT_EQ(seq[2], 9);
  iv[16] = 200;
  iv[0] = 9;
  drmng_(d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
  EXPECT_EQ(iv[0], 1);
  // Crossed bounds: 82.  Hessian length one short: 81 bounded, 66 not.
  std::vector<double> bx = {1, 0, -1, 1};
  std::fill(iv.begin(), iv.end(), 0);
  drmngb_(bx.data(), d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
  EXPECT_EQ(iv[0], 82);
  f_int lh2 = 2;
  std::vector<double> bb = {-5, 5, -5, 5};
  std::fill(iv.begin(), iv.end(), 0);
  drmnhb_(bb.data(), d.data(), &fx, g.data(), h.data(), iv.data(), &lh2, &liv, &lv, &n, v.data(), x.data());
  EXPECT_EQ(iv[0], 81);
  std::fill(iv.begin(), iv.end(), 0);
  drmnh_(d.data(), &fx, g.data(), h.data(), iv.data(), &lh2, &liv, &lv, &n, v.data(), x.data());
  EXPECT_EQ(iv[0], 66);
}

TEST(PortMin, ImprovedPointAtLimitAsksGradientFirst) {
  const f_int n = 2, two = 2;
  f_int liv = 59, lv = 200;
  std::vector<f_int> iv(liv, 0);
  std::vector<double> v(lv, 0), d(n, 1.0), g(n), x = {-1.2, 1};
  double fx = 0;
  divset_(&two, iv.data(), &liv, &lv, v.data());
  iv[16] = 6;
  std::vector<long> seq;
  for (int k = 0; k < 40; k++) {
    drmng_(d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
    seq.push_back(iv[0]);
    if (iv[0] == 1) fx = Rosen::f(x.data());
    else if (iv[0] == 2) Rosen::g(x.data(), g.data());
    else break;
  }
  ASSERT_EQ(seq.back(), 9);
  EXPECT_EQ(seq[seq.size() - 2], 2);
}

TEST(PortSetup, DivsetCodesAndDefaults) {
  f_int liv = 120, lv = 120, alg = 5;
  std::vector<f_int> iv(liv, -7);
  std::vector<double> v(lv, -7);
  divset_(&alg, iv.data(), &liv, &lv, v.data());
  EXPECT_EQ(iv[0], 67);
  EXPECT_EQ(iv[50], 5);
  for (f_int k = 1; k < liv; k++)
    if (k != 50) {
      EXPECT_EQ(iv[k], -7);
    }
  for (double x : v) EXPECT_EQ(x, -7);
  f_int two = 2, l58 = 58, l59 = 59, l70 = 70, l71 = 71;
  divset_(&two, iv.data(), &l58, &lv, v.data());
  EXPECT_EQ(iv[0], 15);
  divset_(&two, iv.data(), &l59, &l70, v.data());
  EXPECT_EQ(iv[0], 16);
  divset_(&two, iv.data(), &l59, &l71, v.data());
  EXPECT_EQ(iv[0], 12);
  EXPECT_EQ(iv[41], 72);
  EXPECT_EQ(iv[57], 60);
  EXPECT_EQ(iv[48], 47);
  EXPECT_EQ(iv[16], 200);
  EXPECT_EQ(iv[17], 150);
  EXPECT_EQ(iv[49], 25);
  // General defaults (the table's values; 2^-26 and 1000 * 2^-52).
  EXPECT_EQ(v[30], 1e-20);
  EXPECT_EQ(v[31], 1e-10);
  EXPECT_EQ(v[32], std::ldexp(1.0, -26));
  EXPECT_DOUBLE_EQ(v[33], 100 * std::ldexp(1.0, -52));
  EXPECT_EQ(v[37], -1.0);
  EXPECT_DOUBLE_EQ(v[41], 1000 * std::ldexp(1.0, -52));
  EXPECT_EQ(v[42], 0.8);
  f_int one = 1;
  divset_(&one, iv.data(), &liv, &lv, v.data());
  EXPECT_EQ(iv[0], 12);
  EXPECT_EQ(iv[59], 58);
  EXPECT_EQ(iv[48], 67);
  EXPECT_EQ(v[37], 0.0);
  EXPECT_EQ(v[44], 1.5);
  EXPECT_EQ(v[46], 1e-6);
  EXPECT_NEAR(v[45], 1.3407807929942596e154, 1e140);
  EXPECT_NEAR(v[41], 6.0554544523933395e-06, 1e-15);
}

TEST(PortSetup, ParameterCheck) {
  const f_int two = 2;
  f_int liv = 59, lv = 100, n = 0;
  std::vector<f_int> iv(liv, 0);
  std::vector<double> v(lv, 0), d(3, 1.0);
  divset_(&two, iv.data(), &liv, &lv, v.data());
  dparck_(&two, d.data(), iv.data(), &liv, &lv, &n, v.data());
  EXPECT_EQ(iv[0], 81);
  n = 2;
  divset_(&two, iv.data(), &liv, &lv, v.data());
  dparck_(&two, d.data(), iv.data(), &liv, &lv, &n, v.data());
  EXPECT_EQ(iv[0], 12);
  iv[0] = 3;
  f_int n3 = 3;
  dparck_(&two, d.data(), iv.data(), &liv, &lv, &n3, v.data());
  EXPECT_EQ(iv[0], 17);
  divset_(&two, iv.data(), &liv, &lv, v.data());
  v[31] = 0.2;
  dparck_(&two, d.data(), iv.data(), &liv, &lv, &n, v.data());
  EXPECT_EQ(iv[0], 32);
  divset_(&two, iv.data(), &liv, &lv, v.data());
  v[31] = 0.2;
  v[21] = 5;
  dparck_(&two, d.data(), iv.data(), &liv, &lv, &n, v.data());
  EXPECT_EQ(iv[0], 32);
  divset_(&two, iv.data(), &liv, &lv, v.data());
  v[31] = 0.2;
  d[0] = 0;
  dparck_(&two, d.data(), iv.data(), &liv, &lv, &n, v.data());
  EXPECT_EQ(iv[0], 18);
  // Storage-only call with too little LV: 16 and the minimum; with room 14, then 1.
  d[0] = 1;
  std::vector<double> x = {0, 0}, g(2);
  double fx;
  f_int small = 80;
  divset_(&two, iv.data(), &liv, &small, v.data());
  iv[0] = 13;
  drmng_(d.data(), &fx, g.data(), iv.data(), &liv, &small, &n, v.data(), x.data());
  EXPECT_EQ(iv[0], 16);
  EXPECT_EQ(iv[44], 71 + 2 * 15 / 2);
  divset_(&two, iv.data(), &liv, &lv, v.data());
  iv[0] = 13;
  drmng_(d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
  EXPECT_EQ(iv[0], 14);
  drmng_(d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
  EXPECT_EQ(iv[0], 1);
}

TEST(PortKernels, SmallCases) {
  f_int one = 1;
  double d = 1, x = 1, x0 = -1;
  EXPECT_EQ(drldst_(&one, &d, &x, &x0), 1.0);
  // dl7upd_ with Z = 0 returns L.
  f_int n = 3;
  std::vector<double> L = {2, 0.5, 3, -1, 0.25, 1.5}, out(6), w = {0.3, -0.2, 0.7}, z(3, 0.0), b(3), c(3), lam(3);
  dl7upd_(b.data(), c.data(), L.data(), lam.data(), out.data(), &n, w.data(), z.data());
  for (int k = 0; k < 6; k++) EXPECT_NEAR(out[k], L[k], 1e-15);
  // A general update satisfies L+ L+' = L (I + z w')(I + w z') L'.
  std::vector<double> w2 = {0.3, -0.2, 0.7}, z2 = {0.1, 0.4, -0.3};
  dl7upd_(b.data(), c.data(), L.data(), lam.data(), out.data(), &n, w2.data(), z2.data());
  double Lf[3][3] = {{2, 0, 0}, {0.5, 3, 0}, {-1, 0.25, 1.5}}, M[3][3], P[3][3], Q[3][3];
  double ww[3] = {0.3, -0.2, 0.7}, zz[3] = {0.1, 0.4, -0.3};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) M[i][j] = (i == j) + zz[i] * ww[j];  // I + z w'
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      P[i][j] = 0;
      for (int k = 0; k < 3; k++) P[i][j] += Lf[i][k] * M[k][j];
    }
  double Lp[3][3] = {{out[0], 0, 0}, {out[1], out[2], 0}, {out[3], out[4], out[5]}};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      Q[i][j] = 0;
      double r = 0;
      for (int k = 0; k < 3; k++) {
        Q[i][j] += P[i][k] * P[j][k];
        r += Lp[i][k] * Lp[j][k];
      }
      EXPECT_NEAR(r, Q[i][j], 1e-12);
    }
  // dv7ipr_ with IP = (2, 3, 1).
  std::vector<f_int> ip = {2, 3, 1};
  std::vector<double> a = {10, 20, 30};
  dv7ipr_(&n, ip.data(), a.data());
  EXPECT_EQ(a, (std::vector<double>{20, 30, 10}));
  EXPECT_EQ(ip, (std::vector<f_int>{2, 3, 1}));
  f_int two = 2;
  double big[2] = {1e200, 1e200};
  EXPECT_NEAR(dv2nrm_(&two, big) / 1e200, std::sqrt(2.0), 1e-15);
  double tiny[2] = {1e-160, 1e-160};
  EXPECT_EQ(dd7tpr_(&two, tiny, tiny), 0.0);
  // An indefinite 2 by 2 matrix fails at row 2.
  std::vector<double> A = {1, 2, 1}, Lc(3);
  f_int irc, n1 = 1;
  dl7srt_(&n1, &two, Lc.data(), A.data(), &irc);
  EXPECT_EQ(irc, 2);
  EXPECT_LE(Lc[2], 0);
}

TEST(PortAssess, FirstTrialNotComputable) {
  std::vector<f_int> iv(60, 0);
  std::vector<double> v(100, 0);
  f_int liv = 60, lv = 100, two = 2;
  divset_(&two, iv.data(), &liv, &lv, v.data());
  iv[28] = 4;
  iv[1] = 1;
  iv[10] = 1;
  v[16] = 1;
  da7sst_(iv.data(), &liv, &lv, v.data());
  EXPECT_EQ(iv[28], 5);
  EXPECT_EQ(iv[8], 1);
  EXPECT_EQ(v[15], 0.5);
  EXPECT_EQ(iv[9], -1);
}

TEST(PortExports, ResolvedFromTheEngineLibrary) {
  void *h = dlopen("libVorel.so", RTLD_NOW | RTLD_NOLOAD);
  if (!h) h = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(h, nullptr);
  auto dv = reinterpret_cast<decltype(&divset_)>(dlsym(h, "divset_"));
  auto mg = reinterpret_cast<decltype(&drmngb_)>(dlsym(h, "drmngb_"));
  auto mh = reinterpret_cast<decltype(&drmnhb_)>(dlsym(h, "drmnhb_"));
  ASSERT_TRUE(dv && mg && mh);
  Dl_info info;
  ASSERT_TRUE(dladdr(reinterpret_cast<void *>(mg), &info));
  EXPECT_NE(std::strstr(info.dli_fname, "libVorel"), nullptr);
  for (int hess = 0; hess < 2; hess++) {
    const f_int p = 3, two = 2;
    f_int liv = 59 + 3 * p, lv = 78 + p * (p + 27) / 2, lh = p * (p + 1) / 2;
    std::vector<int64_t> iv(liv, 0);
    std::vector<double> v(lv, 0), d(p, 1.0), g(p), hh(lh), x = {3, 3, 3}, b = {-5, 5, -5, 5, 2, 5};
    double fx = 0;
    dv(&two, iv.data(), &liv, &lv, v.data());
    for (int k = 0; k < 500; k++) {
      if (hess) mh(b.data(), d.data(), &fx, g.data(), hh.data(), iv.data(), &lh, &liv, &lv, &p, v.data(), x.data());
      else mg(b.data(), d.data(), &fx, g.data(), iv.data(), &liv, &lv, &p, v.data(), x.data());
      if (iv[0] == 1) {
        fx = 0;
        for (int i = 0; i < 3; i++) fx += (x[i] - i) * (x[i] - i);
      } else if (iv[0] == 2) {
        for (int i = 0; i < 3; i++) g[i] = 2 * (x[i] - i);
        hh = {2, 0, 2, 0, 0, 2};
      } else {
        break;
      }
    }
    EXPECT_GE(iv[0], 3);
    EXPECT_LE(iv[0], 6);
    EXPECT_NEAR(x[0], 0, 1e-8);
    EXPECT_NEAR(x[1], 1, 1e-8);
    EXPECT_EQ(x[2], 2);  // on its lower bound
  }
}

TEST(PortTraced, StorageOnlyCallReturns14) {
  std::vector<f_int> iv(60, 0);
  std::vector<double> v(200, 0), d(2, 1.0), x = {1, 1};
  f_int n = 2, liv = 60, lv = 200, two = 2;
  divset_(&two, iv.data(), &liv, &lv, v.data());
  iv[0] = 13;
  msmnh_(&n, d.data(), x.data(), nullptr, nullptr, iv.data(), &liv, &lv, v.data(), nullptr, nullptr, nullptr);
  EXPECT_EQ(iv[0], 14);
  EXPECT_EQ(iv[5], 0);  // no evaluation counted
}

TEST(PortFd, StepsAndBounds) {
  // ALPHA = 0: the forward step is AXIBAR itself (D = 1e-3, x = 0: 1000).
  const f_int one = 1;
  double alpha = 0, d = 1e-3, eta = 1e-13, fx = 2, g = 0, w[6], x = 0;
  f_int irc = 0;
  ds7grd_(&alpha, &d, &eta, &fx, &g, &irc, &one, w, &x);
  EXPECT_EQ(irc, 1);
  EXPECT_EQ(x, 1000.0);
  // G = 0 with ALPHA nonzero: AXIBAR sqrt(MACHEP).
  alpha = 2;
  d = 1;
  x = 0;
  irc = 0;
  ds7grd_(&alpha, &d, &eta, &fx, &g, &irc, &one, w, &x);
  EXPECT_EQ(irc, 1);
  EXPECT_EQ(x, std::ldexp(1.0, -26));
  // At its upper bound the bounded form steps backward; a box narrower
  // than the step returns i + N.
  double b[2] = {-5, 0};
  x = 0;
  alpha = 0;
  irc = 0;
  ds3grd_(&alpha, b, &d, &eta, &fx, &g, &irc, &one, w, &x);
  EXPECT_EQ(irc, 1);
  EXPECT_EQ(x, -1.0);
  double nb[2] = {0, 0.5};
  x = 0.25;
  irc = 0;
  ds3grd_(&alpha, nb, &d, &eta, &fx, &g, &irc, &one, w, &x);
  EXPECT_EQ(irc, 2);
}

TEST(PortMin, DifferenceRequestsAreCounted) {
  // drmnf_ asks for f at displaced points with IV(1) = 2 and counts them
  // in IV(30): at least one per component for every gradient.
  const f_int n = 2, two = 2;
  f_int liv = 59, lv = 200;
  std::vector<f_int> iv(liv, 0);
  std::vector<double> v(lv, 0), d(n, 1.0), x = {-1.2, 1};
  double fx = 0;
  divset_(&two, iv.data(), &liv, &lv, v.data());
  long twos = 0;
  for (int k = 0; k < 2000; k++) {
    drmnf_(d.data(), &fx, iv.data(), &liv, &lv, &n, v.data(), x.data());
    if (iv[0] == 2) twos++;
    if (iv[0] > 2) break;
    fx = Rosen::f(x.data());
  }
  EXPECT_GE(iv[0], 3);
  EXPECT_LE(iv[0], 6);
  EXPECT_GE(iv[29], twos);  // every displaced evaluation is counted
  EXPECT_GE(twos, 2 * iv[30]);
}

TEST(PortMin, RestartAfterConvergenceReturnsAtOnce) {
  const f_int n = 2, two = 2;
  f_int liv = 59, lv = 200;
  std::vector<f_int> iv(liv, 0);
  std::vector<double> v(lv, 0), d(n, 1.0), g(n), x = {-1.2, 1};
  double fx = 0;
  divset_(&two, iv.data(), &liv, &lv, v.data());
  for (int k = 0; k < 500; k++) {
    drmng_(d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
    if (iv[0] == 1) fx = Rosen::f(x.data());
    else if (iv[0] == 2) Rosen::g(x.data(), g.data());
    else break;
  }
  long code = iv[0], nf = iv[5];
  ASSERT_GE(code, 3);
  ASSERT_LE(code, 6);
  drmng_(d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
  EXPECT_GE(iv[0], 3);
  EXPECT_LE(iv[0], 8);
  EXPECT_EQ(iv[5], nf);
}

TEST(PortDiagnostics, LeverageResiduals) {
  // L = [[2, 0], [1, 3]]; rows of the Jacobian (1, 0.5), (0.3, -1),
  // (2.5, 1); residuals 0.4, -0.2, 1; f = 0.5.  s = |L^-1 row|^2 is 0.25,
  // 0.169444 and 1.569444 (NumPy), so RD = sqrt(r^2 s / (1 - s)) / sqrt(f)
  // for the first two and -1 for the third.
  const f_int p = 2, nn = 3, nd = 3, lh = 3, liv = 82, lv = 98;
  std::vector<f_int> iv(liv, 0);
  std::vector<double> v(lv, 0), l = {2, 1, 3}, dr = {1, 0.3, 2.5, 0.5, -1, 1}, r = {0.4, -0.2, 1}, rd(3);
  iv[56] = 2;
  iv[34] = 0;
  v[9] = 0.5;
  dn2lrd_(dr.data(), iv.data(), l.data(), &lh, &liv, &lv, &nd, &nn, &p, r.data(), rd.data(), v.data());
  EXPECT_NEAR(rd[0], 0.32659863237109044, 1e-14);
  EXPECT_NEAR(rd[1], 0.12775394410394425, 1e-14);
  EXPECT_EQ(rd[2], -1.0);
  // IV(57) = 1: nothing is computed.
  iv[56] = 1;
  rd = {7, 7, 7};
  dn2lrd_(dr.data(), iv.data(), l.data(), &lh, &liv, &lv, &nd, &nn, &p, r.data(), rd.data(), v.data());
  EXPECT_EQ(rd[0], 7.0);
}

// Iteration and evaluation counts of the secant drivers on Rosenbrock's
// function from (-1.2, 1) (box [-2, 2] for the bounded twin, never active),
// against an independent dense reference of the same method written in
// Python (secant_reference.py in this folder: double-dogleg steps on
// H = L L', Powell-damped BFGS re-factored each iteration, the step
// assessment and convergence tests, D = 1, H0 = I, first radius 1).  The
// reference gives 35 iterations, 43 function and 36 gradient evaluations
// for the unbounded driver and 35, 44, 36 for the bounded one (whose radius
// after a step never shrinks by a factor of at least 1), both ending with
// x-convergence.
TEST(PortMin, SecantCountsMatchReference) {
  for (bool bounded : {false, true}) {
    const f_int n = 2, two = 2;
    f_int liv = 59 + 3 * n, lv = 78 + n * (n + 27) / 2 + 2 * n + 6;
    std::vector<f_int> iv(liv, 0);
    std::vector<double> v(lv, 0), d(n, 1.0), g(n), x = {-1.2, 1.0}, b = {-2, 2, -2, 2};
    divset_(&two, iv.data(), &liv, &lv, v.data());
    double fx = 0;
    for (int guard = 0; guard < 1000; guard++) {
      if (bounded) drmngb_(b.data(), d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
      else drmng_(d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
      if (iv[0] == 1) fx = Rosen::f(x.data());
      else if (iv[0] == 2) Rosen::g(x.data(), g.data());
      else break;
    }
    SCOPED_TRACE(bounded ? "bounded" : "unbounded");
    EXPECT_EQ(iv[0], 3);
    EXPECT_EQ(iv[30], 35);                // IV(31) iterations
    EXPECT_EQ(iv[5], bounded ? 44 : 43);  // IV(6) function evaluations
    EXPECT_EQ(iv[29], 36);                // IV(30) gradient evaluations
    EXPECT_NEAR(x[0], 1.0, 1e-9);
    EXPECT_NEAR(x[1], 1.0, 1e-9);
  }
}

// The extended Rosenbrock function (pairs x[2i], x[2i+1]) has its minimum
// 0 at x = 1 everywhere, inside the box [-2, 2]: the bounded secant driver
// reaches it at sizes that use the blocked triangle kernels and the
// factored update in full groups and with a remainder.
TEST(PortMin, ExtendedRosenbrockReachesTheMinimum) {
  for (long nn : {38L, 200L}) {
    const f_int n = nn, two = 2;
    f_int liv = 59 + 3 * n, lv = 78 + n * (n + 27) / 2;
    std::vector<f_int> iv(liv, 0);
    std::vector<double> v(lv, 0), d(n, 1.0), g(n), x(n), b(2 * n);
    for (long i = 0; i < nn; i++) {
      x[i] = i % 2 ? 1.0 : -1.2;
      b[2 * i] = -2;
      b[2 * i + 1] = 2;
    }
    divset_(&two, iv.data(), &liv, &lv, v.data());
    iv[16] = 5000;
    iv[17] = 3000;
    double fx = 0;
    for (int guard = 0; guard < 20000; guard++) {
      drmngb_(b.data(), d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
      if (iv[0] == 1) {
        fx = 0;
        for (long i = 0; i + 1 < nn; i += 2) fx += Rosen::f(x.data() + i);
      } else if (iv[0] == 2) {
        for (long i = 0; i + 1 < nn; i += 2) Rosen::g(x.data() + i, g.data() + i);
      } else {
        break;
      }
    }
    SCOPED_TRACE(testing::Message() << "n = " << nn);
    EXPECT_GE(iv[0], 3);
    EXPECT_LE(iv[0], 6);
    EXPECT_LT(v[9], 1e-12);  // V(10), the objective at the solution
    for (long i = 0; i < nn; i++) EXPECT_NEAR(x[i], 1.0, 1e-6) << i;
  }
}

// A trial step that runs onto bounds and is refused must not leave those
// variables out of the steps recomputed in the same iteration: each
// recomputation starts from the free set of the iteration's gradient.
// Once the refused step had pinned every variable, the recomputed step was
// zero and the run stopped at its start point reporting convergence.
namespace {

struct Problem {
  double (*f)(const double *);
  void (*g)(const double *, double *);
  void (*h)(const double *, double *);
};

// (x1 - 1)^2 + 100 (x2 - 1)^2: minimum at (1, 1).
double quad_f(const double *x) { return (x[0] - 1) * (x[0] - 1) + 100 * (x[1] - 1) * (x[1] - 1); }
void quad_g(const double *x, double *g) {
  g[0] = 2 * (x[0] - 1);
  g[1] = 200 * (x[1] - 1);
}
void quad_h(const double *, double *h) {
  h[0] = 2;
  h[1] = 0;
  h[2] = 200;
}

Result run_box(Kind k, const Problem &p, const std::vector<double> &b, std::vector<double> x) {
  const f_int n = 2, two = 2;
  f_int liv = 59 + 3 * n, lv = 78 + n * (n + 27) / 2 + 2 * n + 6, lh = 3;
  std::vector<f_int> iv(liv, 0);
  std::vector<double> v(lv, 0), d(n, 1.0), g(n), hh(lh);
  divset_(&two, iv.data(), &liv, &lv, v.data());
  double fx = 0;
  for (int guard = 0; guard < 5000; guard++) {
    if (k == G) drmngb_(b.data(), d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
    else if (k == F) drmnfb_(b.data(), d.data(), &fx, iv.data(), &liv, &lv, &n, v.data(), x.data());
    else drmnhb_(b.data(), d.data(), &fx, g.data(), hh.data(), iv.data(), &lh, &liv, &lv, &n, v.data(), x.data());
    if (iv[0] == 1 || (k == F && iv[0] == 2)) {
      fx = p.f(x.data());
    } else if (iv[0] == 2) {
      p.g(x.data(), g.data());
      p.h(x.data(), hh.data());
    } else {
      break;
    }
  }
  return {x, iv[0], iv[5]};
}

}  // namespace

TEST(PortMin, RefusedStepOntoBoundsIsRecomputedOnTheFreeSet) {
  const double inf = INFINITY;
  // On the face x2 = 1.5 the stationary points of Rosenbrock's function
  // solve 400 x^3 - 598 x - 2 = 0; the one these starts reach (as does
  // SciPy's L-BFGS-B, black box) is the local minimum at the root below.
  // With x1 <= 0.5 the minimum is (0.5, 0.25) in closed form: on that
  // face the first term vanishes at x2 = x1^2 and the gradient in x1
  // is -1, outward.
  const double face = -1.2210262421071014;
  const Problem rosen{Rosen::f, Rosen::g, Rosen::h}, quad{quad_f, quad_g, quad_h};
  struct Case {
    const char *what;
    const Problem *p;
    std::vector<double> b, x0, x;
  } cases[] = {
      {"Rosenbrock, x2 in [1.5, 3]", &rosen, {-2, 2, 1.5, 3}, {-1.2, 1.6}, {face, 1.5}},
      {"Rosenbrock, lower (-2, 1.5)", &rosen, {-2, inf, 1.5, inf}, {-1.2, 1}, {face, 1.5}},
      {"Rosenbrock, x1 in [-2, 0.5]", &rosen, {-2, 0.5, -2, 3}, {-1.2, 1}, {0.5, 0.25}},
      {"quadratic, interior minimum", &quad, {0.95, 2, 0.5, 2}, {1.1, 1.3}, {1, 1}},
  };
  for (const Case &c : cases)
    for (Kind k : {G, F, H}) {
      SCOPED_TRACE(testing::Message() << c.what << ", kind " << k);
      Result r = run_box(k, *c.p, c.b, c.x0);
      EXPECT_GE(r.code, 3);
      EXPECT_LE(r.code, 6);
      EXPECT_NEAR(r.x[0], c.x[0], 1e-6);
      EXPECT_NEAR(r.x[1], c.x[1], 1e-6);
      // A stationary point of the box: each gradient component is zero
      // or pushes its variable against the bound it sits on.
      std::vector<double> g(2);
      c.p->g(r.x.data(), g.data());
      for (int j = 0; j < 2; j++) {
        bool lower = r.x[j] == c.b[2 * j] && g[j] > 0, upper = r.x[j] == c.b[2 * j + 1] && g[j] < 0;
        if (!lower && !upper) {
          EXPECT_NEAR(g[j], 0, 1e-4) << j;
        }
      }
    }
}

// Within one iteration the bounded secant driver keeps, in IV and V, what a
// step recomputed with a smaller radius (after a refused trial) and the
// update after an accepted one can take over instead of solving with L
// again.  Every point handed out, the counts and the final f must be those
// of runs that find it all again (IV(33) = -1 before each call drops what
// is kept), bit for bit; and the kept state belongs to each run's own
// arrays, so a minimisation run from inside another one's objective
// changes neither.
namespace {

struct Trace {
  std::vector<double> points;  // every X handed out, in order
  long code = 0, nf = 0, ng = 0, iterations = 0;
  double f = 0;
};

double ext_rosen_f(const std::vector<double> &x) {
  double f = 0;
  for (size_t i = 0; i + 1 < x.size(); i += 2) f += Rosen::f(x.data() + i);
  return f;
}
void ext_rosen_g(const std::vector<double> &x, std::vector<double> &g) {
  for (size_t i = 0; i + 1 < x.size(); i += 2) Rosen::g(x.data() + i, g.data() + i);
}
// A sum of (i + 1) t^2 + t^4 with t = x(i) - 0.3 (i mod 5): a box that
// holds several minimisers away from the interior.
double quartic_f(const std::vector<double> &x) {
  double f = 0;
  for (size_t i = 0; i < x.size(); i++) {
    double t = x[i] - 0.3 * static_cast<double>(i % 5);
    f += static_cast<double>(i + 1) * t * t + t * t * t * t;
  }
  return f;
}
void quartic_g(const std::vector<double> &x, std::vector<double> &g) {
  for (size_t i = 0; i < x.size(); i++) {
    double t = x[i] - 0.3 * static_cast<double>(i % 5);
    g[i] = 2 * static_cast<double>(i + 1) * t + 4 * t * t * t;
  }
}

struct BoxCase {
  const char *what;
  double (*f)(const std::vector<double> &);
  void (*g)(const std::vector<double> &, std::vector<double> &);
  long n;
  double lo, hi, start_even, start_odd;
};

// kind G: drmngb_ with gradients; F: drmnfb_ by differences.  on_f runs
// at each function request.
template <class OnF>
Trace drive_box(Kind k, const BoxCase &c, bool drop_kept, OnF on_f) {
  const f_int n = c.n, two = 2;
  f_int liv = 59 + 3 * n, lv = 78 + n * (n + 27) / 2 + 2 * n + 6;
  std::vector<f_int> iv(liv, 0);
  std::vector<double> v(lv, 0), d(n, 1.0), g(n), x(n), b(2 * n);
  for (long i = 0; i < n; i++) {
    x[i] = i % 2 ? c.start_odd : c.start_even;
    b[2 * i] = c.lo;
    b[2 * i + 1] = c.hi;
  }
  divset_(&two, iv.data(), &liv, &lv, v.data());
  iv[16] = 5000;
  iv[17] = 3000;
  double fx = 0;
  Trace t;
  for (int guard = 0; guard < 100000; guard++) {
    if (drop_kept) iv[32] = -1;
    if (k == G) drmngb_(b.data(), d.data(), &fx, g.data(), iv.data(), &liv, &lv, &n, v.data(), x.data());
    else drmnfb_(b.data(), d.data(), &fx, iv.data(), &liv, &lv, &n, v.data(), x.data());
    t.points.insert(t.points.end(), x.begin(), x.end());
    if (iv[0] == 1 || (k == F && iv[0] == 2)) {
      fx = c.f(x);
      on_f();
    } else if (iv[0] == 2) {
      c.g(x, g);
    } else {
      break;
    }
  }
  t.code = iv[0];
  t.nf = iv[5];
  t.ng = iv[29];
  t.iterations = iv[30];
  t.f = v[9];
  return t;
}

Trace drive_box(Kind k, const BoxCase &c, bool drop_kept = false) {
  return drive_box(k, c, drop_kept, [] {});
}

void expect_same(const Trace &a, const Trace &b) {
  EXPECT_EQ(a.code, b.code);
  EXPECT_EQ(a.nf, b.nf);
  EXPECT_EQ(a.ng, b.ng);
  EXPECT_EQ(a.iterations, b.iterations);
  EXPECT_EQ(std::memcmp(&a.f, &b.f, sizeof a.f), 0) << a.f << " " << b.f;
  ASSERT_EQ(a.points.size(), b.points.size());
  EXPECT_EQ(std::memcmp(a.points.data(), b.points.data(), sizeof(double) * a.points.size()), 0);
}

const BoxCase box_cases[] = {
    {"Rosenbrock 38, [-2, 2]", ext_rosen_f, ext_rosen_g, 38, -2, 2, -1.2, 1},
    {"Rosenbrock 38, [-1, 0.8]", ext_rosen_f, ext_rosen_g, 38, -1, 0.8, -1.2, 1},
    {"Rosenbrock 38, [0.5, 3]", ext_rosen_f, ext_rosen_g, 38, 0.5, 3, -1.2, 1},
    {"Rosenbrock 38, [-1.1, 1.05]", ext_rosen_f, ext_rosen_g, 38, -1.1, 1.05, -1.2, 1},
    {"quartic 24, [0.1, 0.7]", quartic_f, quartic_g, 24, 0.1, 0.7, 3, 3},
};

}  // namespace

TEST(PortMin, BoundedSecantKeptStepsMatchStepsFoundAgain) {
  for (const BoxCase &c : box_cases)
    for (Kind k : {G, F}) {
      SCOPED_TRACE(testing::Message() << c.what << (k == G ? ", gradients" : ", differences"));
      Trace kept = drive_box(k, c), again = drive_box(k, c, true);
      expect_same(kept, again);
      EXPECT_GE(kept.code, 3);
      EXPECT_LE(kept.code, 6);
      // Refused trials: more function than gradient evaluations.
      if (k == G) {
        EXPECT_GT(kept.nf, kept.ng);
      }
    }
}

TEST(PortMin, BoundedSecantRunInsideAnotherRunsObjective) {
  const BoxCase &outer = box_cases[1], &inner = box_cases[4];
  const Trace outer_alone = drive_box(G, outer), inner_alone = drive_box(G, inner);
  long inner_runs = 0;
  bool inner_same = true;
  const Trace nested = drive_box(G, outer, false, [&] {
    Trace t = drive_box(G, inner);
    inner_runs++;
    inner_same = inner_same && t.points == inner_alone.points && t.nf == inner_alone.nf &&
                 std::memcmp(&t.f, &inner_alone.f, sizeof t.f) == 0;
  });
  expect_same(nested, outer_alone);
  EXPECT_EQ(inner_runs, outer_alone.nf);
  EXPECT_TRUE(inner_same);
}
