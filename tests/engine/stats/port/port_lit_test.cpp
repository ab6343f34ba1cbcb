// The NL2SOL core without bounds, driven directly as a caller would: f, the
// gradient J'r, the yield vector J_old'r and the first-order term, either
// HC = J'J or the factor R of J (built here by plane rotations) with Q'r.
// The fits are of a*exp(-b t) at t = 0..9 to y = 3 exp(-0.4 t) plus
// residuals; SciPy's least_squares (black box, tolerances 1e-15) gives
// (3.0290453185394646, 0.4052595339700897) for the small residuals
// 0.05(-1)^i and (4.815037598032865, 1.098875485288571) for the large ones
// (2, -1.5, 1, -2, 1.5, -1, 2, -1.5, 1, -2); zero residuals give (3, 0.4).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/port/port.h"

namespace {

enum Term { HC, R_AND_QTR };

struct Fit {
  static constexpr f_int p = 2, liv = 200, lv = 800;
  static constexpr f_int hc_at = 700, r_at = 710, qtr_at = 720;
  std::vector<f_int> iv = std::vector<f_int>(liv, 0);
  std::vector<double> v = std::vector<double>(lv, 0.0);
  double x[2] = {1, 0.1}, d[2] = {1, 1}, g[2], yv[2];
  double y[10], jold[10][2];
  bool have_jold = false;
  Term term;
  int fevals = 0, gevals = 0;
  Fit(Term t, const double *noise) : term(t) {
    for (int i = 0; i < 10; i++) y[i] = 3 * std::exp(-0.4 * i) + noise[i];
    const f_int one = 1;
    divset_(&one, iv.data(), &liv, &lv, v.data());
    iv[20] = 0;  // IV(21): no output unit
    if (term == HC) {
      iv[70] = hc_at;  // IV(71)
    } else {
      iv[77] = r_at;    // IV(78)
      iv[76] = qtr_at;  // IV(77)
    }
  }
  void residuals(const double *px, double *r, double (*j)[2]) const {
    for (int i = 0; i < 10; i++) {
      double e = std::exp(-px[1] * i);
      r[i] = y[i] - px[0] * e;
      j[i][0] = -e;
      j[i][1] = px[0] * i * e;
    }
  }
  void evaluate_f() {
    double r[10], j[10][2];
    residuals(x, r, j);
    double s = 0;
    for (double ri : r) s += ri * ri;
    v[9] = 0.5 * s;  // V(10)
    fevals++;
  }
  void evaluate_g() {
    double r[10], j[10][2];
    residuals(x, r, j);
    for (int k = 0; k < 2; k++) {
      g[k] = yv[k] = 0;
      for (int i = 0; i < 10; i++) {
        g[k] += j[i][k] * r[i];
        yv[k] += (have_jold ? jold[i][k] : j[i][k]) * r[i];
      }
    }
    for (int i = 0; i < 10; i++) jold[i][0] = j[i][0], jold[i][1] = j[i][1];
    have_jold = true;
    if (term == HC) {
      double *hc = &v[hc_at - 1];
      hc[0] = hc[1] = hc[2] = 0;
      for (int i = 0; i < 10; i++) {
        hc[0] += j[i][0] * j[i][0];
        hc[1] += j[i][1] * j[i][0];
        hc[2] += j[i][1] * j[i][1];
      }
    } else {
      // R and Q'r by rotating the rows (J_i, r_i) into a 2 by 2 triangle
      double R[2][2] = {{0, 0}, {0, 0}}, qtr[2] = {0, 0};
      for (int i = 0; i < 10; i++) {
        double row[2] = {j[i][0], j[i][1]}, ri = r[i];
        for (int k = 0; k < 2; k++) {
          if (row[k] == 0) continue;
          double h = std::hypot(R[k][k], row[k]), c = R[k][k] / h, s = row[k] / h;
          for (int m = k; m < 2; m++) {
            double a = R[k][m], b = row[m];
            R[k][m] = c * a + s * b;
            row[m] = -s * a + c * b;
          }
          double a = qtr[k];
          qtr[k] = c * a + s * ri;
          ri = -s * a + c * ri;
        }
      }
      double *rm = &v[r_at - 1];
      rm[0] = R[0][0];
      rm[1] = R[0][1];
      rm[2] = R[1][1];
      v[qtr_at - 1] = qtr[0];
      v[qtr_at] = qtr[1];
    }
    gevals++;
  }
  f_int run(bool fresh = true) {
    if (fresh) iv[0] = 12;
    for (int calls = 0; calls < 2000; calls++) {
      dg7lit_(d, g, iv.data(), &liv, &lv, &p, &p, v.data(), x, yv);
      if (iv[0] == 1)
        evaluate_f();
      else if (iv[0] == 2)
        evaluate_g();
      else
        return iv[0];
    }
    return -1;
  }
};

const double zero[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const double small_r[10] = {0.05, -0.05, 0.05, -0.05, 0.05, -0.05, 0.05, -0.05, 0.05, -0.05};
const double large_r[10] = {2, -1.5, 1, -2, 1.5, -1, 2, -1.5, 1, -2};

TEST(Nl2solCore, FitsAgreeWithAnIndependentSolver) {
  struct Case {
    const double *noise;
    double a, b, tol;
  } cases[] = {
      {zero, 3, 0.4, 1e-8},
      {small_r, 3.0290453185394646, 0.4052595339700897, 1e-6},
      {large_r, 4.815037598032865, 1.098875485288571, 1e-5},
  };
  for (Term t : {HC, R_AND_QTR}) {
    for (const Case &c : cases) {
      Fit f(t, c.noise);
      f.iv[56] = 0;  // IV(57): no covariance, so the run ends at convergence
      f_int code = f.run();
      EXPECT_GE(code, 3) << t;
      EXPECT_LE(code, 6) << t;
      EXPECT_NEAR(f.x[0], c.a, c.tol) << t;
      EXPECT_NEAR(f.x[1], c.b, c.tol) << t;
    }
  }
}

TEST(Nl2solCore, ZeroResidualStaysWithGaussNewtonAndLargeResidualSwitches) {
  // IV(64) counts the models used, plus 2 for every switch; the model of
  // the last iteration is in IV(5)
  Fit z(R_AND_QTR, zero);
  z.iv[56] = 0;
  z.run();
  EXPECT_EQ(z.iv[4], 1);
  EXPECT_EQ(z.iv[63], 1);  // model 1 in the last iteration, no switch
  Fit l(R_AND_QTR, large_r);
  l.iv[56] = 0;
  l.run();
  EXPECT_EQ(l.iv[4], 2);
  EXPECT_GE(l.iv[63], 2);
}

TEST(Nl2solCore, NoFirstOrderTermGives1400) {
  Fit f(HC, zero);
  f.iv[70] = 0;
  f.iv[0] = 12;
  dg7lit_(f.d, f.g, f.iv.data(), &Fit::liv, &Fit::lv, &Fit::p, &Fit::p, f.v.data(), f.x, f.yv);
  ASSERT_EQ(f.iv[0], 1);
  f.evaluate_f();
  dg7lit_(f.d, f.g, f.iv.data(), &Fit::liv, &Fit::lv, &Fit::p, &Fit::p, f.v.data(), f.x, f.yv);
  ASSERT_EQ(f.iv[0], 2);
  f.evaluate_g();
  dg7lit_(f.d, f.g, f.iv.data(), &Fit::liv, &Fit::lv, &Fit::p, &Fit::p, f.v.data(), f.x, f.yv);
  EXPECT_EQ(f.iv[0], 1400);
}

TEST(Nl2solCore, CovarianceFactorFromDifferencesOrFromTheFirstOrderTerm) {
  // IV(15) = 1: gradients differenced after convergence (extra gradient
  // requests), IV(15) = 3: the first-order term itself, no extra request.
  // Either way L L' is close to J'J at the solution of the zero-residual
  // fit (where the Hessian is J'J), and IV(74) = 1.
  for (f_int kind : {1, 3}) {
    Fit f(R_AND_QTR, zero);
    f.iv[14] = kind;
    f_int code = f.run();
    EXPECT_GE(code, 3);
    EXPECT_LE(code, 6);
    EXPECT_EQ(f.iv[73], 1);  // IV(74)
    const double *L = &f.v[f.iv[41] - 1];
    double jtj[3] = {0, 0, 0}, r[10], j[10][2];
    f.residuals(f.x, r, j);
    for (int i = 0; i < 10; i++) {
      jtj[0] += j[i][0] * j[i][0];
      jtj[1] += j[i][1] * j[i][0];
      jtj[2] += j[i][1] * j[i][1];
    }
    double llt[3] = {L[0] * L[0], L[1] * L[0], L[1] * L[1] + L[2] * L[2]};
    for (int k = 0; k < 3; k++) EXPECT_NEAR(llt[k], jtj[k], 1e-4 * std::fabs(jtj[2])) << kind << k;
  }
}

TEST(Nl2solCore, InitialSecantTermByDifferencesComesBeforeTheFirstStep) {
  // IV(25) = 4: after the first gradient, one gradient request per
  // parameter at displaced points before the first trial step
  Fit f(HC, large_r);
  f.iv[24] = 4;
  f.iv[56] = 0;
  f.iv[0] = 12;
  std::vector<f_int> requests;
  for (int calls = 0; calls < 5; calls++) {
    dg7lit_(f.d, f.g, f.iv.data(), &Fit::liv, &Fit::lv, &Fit::p, &Fit::p, f.v.data(), f.x, f.yv);
    requests.push_back(f.iv[0]);
    if (f.iv[0] == 1)
      f.evaluate_f();
    else if (f.iv[0] == 2)
      f.evaluate_g();
  }
  const std::vector<f_int> want = {1, 2, 2, 2, 1};
  EXPECT_EQ(requests, want);
  EXPECT_NE(f.iv[4], 1);  // S is in use: the first step is not Gauss-Newton's
  f_int code = f.run(false);
  EXPECT_GE(code, 3);
  EXPECT_LE(code, 6);
  EXPECT_NEAR(f.x[0], 4.815037598032865, 1e-5);
  EXPECT_NEAR(f.x[1], 1.098875485288571, 1e-5);
}

}  // namespace
