// The loess term smoother across calls: a refit (iteration above 1) on the
// kept tree and projection gives what a fresh set-up with the new
// responses gives, and leaves the degrees of freedom, variance factors and
// coefficients of the set-up call untouched.  Also the pooling of
// projection pursuit's derivative: pooled blocks never split a tie.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/additive/gam.h"
#include "stats/additive/pp.h"

namespace {

// All the per-term state lo1_ keeps between calls.
struct Term {
  f_int n, d = 1, p = 2, nvmax = 200, degree = 1, nef, rank = 0, liv = 20000, lv = 200000;
  double span = 0.6, dof = -1;
  std::vector<double> x, w, s, var, beta, xin, wbar, sqwbar, isqwbar, qr, qraux, v, work;
  std::vector<f_int> match, pivot, iv;
  explicit Term(f_int n_) : n(n_), nef(n_) {
    x.resize(2 * n);
    for (f_int i = 0; i < n; ++i) {
      const double t = (i + 1.0) / n;
      x[i] = t;
      x[i + n] = t * t;  // the polynomial part: x and x^2
    }
    w.assign(n, 1.0);
    for (f_int i = 0; i < n; i += 3) w[i] = 2;
    s.resize(n);
    var.resize(n);
    beta.resize(p + 1);
    xin.resize(n + 1);
    wbar.resize(n + 1);
    sqwbar.resize(n + 1);
    isqwbar.resize(n + 1);
    qr.resize((n + 1) * (p + 1));
    qraux.resize(p + 1);
    v.resize(lv);
    work.resize(4 * n + 16);
    match.resize(n);
    for (f_int i = 0; i < n; ++i) match[i] = i + 1;
    pivot.resize(p + 1);
    iv.resize(liv);
  }
  void call(std::vector<double> &y, f_int iter) {
    lo1_(x.data(), y.data(), w.data(), &n, &d, &p, &nvmax, &span, &degree, match.data(), &nef,
         &iter, &dof, s.data(), var.data(), beta.data(), xin.data(), wbar.data(), sqwbar.data(),
         isqwbar.data(), qr.data(), &rank, pivot.data(), qraux.data(), iv.data(), &liv, &lv,
         v.data(), work.data());
  }
};

TEST(LoessTerm, RefitMatchesFreshSetupAndKeepsSetupOutputs) {
  const f_int n = 40;
  std::vector<double> y1(n), y2(n);
  for (f_int i = 0; i < n; ++i) {
    const double t = (i + 1.0) / n;
    y1[i] = std::sin(5 * t) + 0.1 * std::cos(17.0 * i);
    y2[i] = std::exp(t) - 3 * t * t * t + 0.05 * std::sin(11.0 * i);
  }
  // the refit uses the operator kept by a set-up with iteration number 1
  {
    const f_int first = 1;
    Term kept(n), fresh(n);
    kept.call(y1, first);
    const double dof = kept.dof;
    const std::vector<double> var = kept.var, beta = kept.beta;
    EXPECT_GT(dof, 0.5);
    kept.call(y2, 2);
    fresh.call(y2, first);
    for (f_int i = 0; i < n; ++i) EXPECT_NEAR(kept.s[i], fresh.s[i], 1e-10) << i;
    EXPECT_EQ(kept.dof, dof);
    for (f_int i = 0; i < n; ++i) EXPECT_EQ(kept.var[i], var[i]);
    for (f_int c = 0; c < 3; ++c) EXPECT_EQ(kept.beta[c], beta[c]);
    // the nonlinear part is free of 1, x and x^2 in the weighted inner product
    for (int c = 0; c < 3; ++c) {
      double ip = 0;
      for (f_int i = 0; i < n; ++i) ip += kept.w[i] * kept.s[i] * std::pow(kept.x[i], c);
      EXPECT_NEAR(ip, 0, 1e-9) << c;
    }
  }
}

TEST(Pool, TiesStayTogether) {
  // two ties close to each other and a lone point: the ties merge whole
  std::vector<float> x = {0, 0, 0.1f, 0.1f, 5}, y = {1, 1, 3, 3, 9}, w = {1, 1, 1, 1, 1};
  f_int n = 5;
  float del = 0.5f;
  pool_(&n, x.data(), y.data(), w.data(), &del);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(x[i], x[0]);
  EXPECT_FLOAT_EQ(x[0], 0.05f);
  EXPECT_FLOAT_EQ(y[0], 2.0f);
  EXPECT_FLOAT_EQ(w[0], 2.0f);  // the pooled weight of the first and last points
  EXPECT_EQ(x[4], 5.0f);
}

}  // namespace
