// Weight functions of MM regression at their joins and limits, and the
// M-scale checked against a root of the scale equation found by bisection
// (values from SciPy's brentq, recorded below).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "stats/robust/mm_weights.h"

namespace {

// Checks rho, psi, its derivative and chi for function codes 1 (optimal family), 2 (bisquare) and
// 3 (Huber), then the array forms, the sums and the scale iteration. The one-line wrappers take
// plain values and pass addresses, because the kernels have pointer arguments. Closed forms test
// the wrappers first; later tests use them as the reference for the sums and the scale equation.
// The scale tests share a small struct that holds the routine's settings and its iteration count.
double rho(double s, f_int ipsi, double c) { return s_rhomm_(&s, &ipsi, &c); }
double psi(double s, f_int ipsi, double c) { return s_psimm_(&s, &ipsi, &c); }
double psp(double s, f_int ipsi, double c) { return s_pspmm_(&s, &ipsi, &c); }
double chi(double s, f_int ipsi, double c) { return s_chimm_(&s, &ipsi, &c); }

// With t = s/c, rho is quadratic up to |t| = 2, a polynomial up to 3 and constant beyond. For c =
// 1 the joins are rho(2) = 2 and rho(3) = 3.25; a sign change of s flips psi but leaves rho and
// psi' alone.
TEST(MmWeights, OptimalFamilyJoins) {
  for (double c : {0.5, 1.0, 2.3}) {
    for (double sg : {1.0, -1.0}) {
      const double s2 = sg * 2 * c, s3 = sg * 3 * c;
      EXPECT_NEAR(rho(s2, 1, c), 2 * c * c, 1e-12);
      EXPECT_NEAR(psi(s2, 1, c), sg * 2 * c, 1e-12);
      EXPECT_NEAR(psp(s2, 1, c), 1.0, 1e-12);
      // just inside the middle piece the polynomial agrees with the centre
      EXPECT_NEAR(rho(s2 * (1 + 1e-12), 1, c), 2 * c * c, 1e-9);
      EXPECT_NEAR(psi(s2 * (1 + 1e-12), 1, c), sg * 2 * c, 1e-9);
      EXPECT_NEAR(psp(s2 * (1 + 1e-12), 1, c), 1.0, 1e-9);
      EXPECT_NEAR(rho(s3, 1, c), 3.25 * c * c, 1e-12);
      EXPECT_NEAR(psi(s3, 1, c), 0.0, 1e-12);
      EXPECT_NEAR(psp(s3, 1, c), 0.0, 1e-12);
      EXPECT_EQ(rho(4 * s3, 1, c), 3.25 * c * c);
      EXPECT_EQ(psi(4 * s3, 1, c), 0.0);
      // the clamp keeps psi's sign near t = 3
      EXPECT_GE(sg * psi(s3 * (1 - 1e-9), 1, c), 0.0);
    }
  }
}

TEST(MmWeights, BisquareAndHuber) {
  const double c = 1.7, inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(rho(0, 2, c), 0.0);
  // This rho is scaled to reach 1 at the cutoff, which is why its second derivative at 0 is 6/c^2,
  // about 2.08 here, and not 1.
  EXPECT_EQ(rho(c, 2, c), 1.0);
  EXPECT_EQ(rho(-c, 2, c), 1.0);
  EXPECT_EQ(psi(c, 2, c), 0.0);
  EXPECT_EQ(psi(-c, 2, c), 0.0);
  EXPECT_NEAR(psp(0, 2, c), 6 / (c * c), 1e-14);
  // rho' = psi: a central difference
  const double h = 1e-6;
  EXPECT_NEAR((rho(0.7 + h, 2, c) - rho(0.7 - h, 2, c)) / (2 * h), psi(0.7, 2, c), 1e-7);
  EXPECT_NEAR((psi(0.7 + h, 2, c) - psi(0.7 - h, 2, c)) / (2 * h), psp(0.7, 2, c), 1e-6);
  EXPECT_EQ(psi(-inf, 3, c), -c);
  EXPECT_EQ(psi(inf, 3, c), c);
  // Infinite input has to give the finite limit c^2/2 = 1.445, with no inf or NaN from the
  // arithmetic.
  EXPECT_EQ(chi(inf, 3, c), c * c / 2);
  EXPECT_EQ(rho(c, 3, c), c * c / 2);
  EXPECT_NEAR(rho(c * (1 + 1e-15), 3, c), c * c / 2, 1e-12);
  EXPECT_EQ(psp(0.5, 3, c), 1.0);
  EXPECT_EQ(psp(2 * c, 3, c), 0.0);
}

TEST(MmWeights, OtherCodesAreTheOptimalFamily) {
  for (f_int code : {0, 4, -1})
    for (double s : {-7.0, -2.5, -0.3, 0.0, 1.9, 2.2, 2.9, 3.1}) {
      EXPECT_EQ(rho(s, code, 1.0), rho(s, 1, 1.0));
      EXPECT_EQ(psi(s, code, 1.0), psi(s, 1, 1.0));
      EXPECT_EQ(psp(s, code, 1.0), psp(s, 1, 1.0));
      EXPECT_EQ(chi(s, code, 1.0), chi(s, 1, 1.0));
    }
}

TEST(MmWeights, VectorFormsAndSums) {
  std::vector<double> s = {-3.0, -0.5, 0.0, 1.0, 4.0}, f(5, -9.0);
  f_int m = 5, ipsi = 2;
  double c = 2.0;
  s_rhoamm_(&m, s.data(), f.data(), &ipsi, &c);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f[i], rho(s[i], 2, c));
  f_int zero = 0;
  std::vector<double> g(5, -9.0);
  s_psiamm_(&zero, s.data(), g.data(), &ipsi, &c);
  // The -9 fill shows that a count of zero writes nothing.
  EXPECT_EQ(g[0], -9.0);
  // k = 3 skips a zero weight instead of dividing by it
  std::vector<double> w = {1.0, 0.0, 2.0, -1.0, 0.5}, sw = {1.0, 0.0, 4.0, -1.0, 0.25};
  f_int n = 5, kind = 3;
  double sigma = 1.5, k0 = 0.25, out = 0;
  s_qrssmm_(s.data(), w.data(), sw.data(), &n, &kind, &sigma, &k0, &out, &ipsi, &c);
  double want = 0;
  // Index 3 is left out as well, since its weight is negative. The terms are rho(-2) * 1 = 1, then
  // 0, then rho(5.33) * 0.25 = 0.25, giving (1.25 + 0.25) * 1.5 = 2.25.
  for (int i : {0, 2, 4}) want += rho(s[i] / (w[i] * sigma), 2, c) * sw[i];
  EXPECT_DOUBLE_EQ(out, (want + k0) * sigma);
  f_int np = 2;
  s_qrshmm_(s.data(), &n, &np, &sigma, &out, &ipsi, &c);
  double r = 0;
  for (double v : s) r += rho(v / sigma, 2, c);
  // The divisor is n - np = 5 - 2, not the number of residuals.
  EXPECT_DOUBLE_EQ(out, r / 3.0);
}

struct Scale {
  f_int itype = 1, isigma = 1, maxis = 200, nit = 0, ipsi = 2;
  double tol = 1e-12, xk = 1.547645, beta = 0.5, bet0 = 0.6745;
  // Runs the routine with unit weights from the first guess start. The result variable is preset
  // to entry, so a caller can detect a run that leaves it unwritten.
  double run(std::vector<double> rs, double start, f_int np, double entry = -1) {
    f_int n = static_cast<f_int>(rs.size());
    std::vector<double> w(rs.size(), 1.0), sw(rs.size()), sc(rs.size());
    double sf = entry;
    s_rsigmm_(rs.data(), w.data(), &start, &n, &np, &tol, &itype, &isigma, &maxis, &nit, &sf,
              sw.data(), sc.data(), &ipsi, &xk, &beta, &bet0);
    return sf;
  }
};

const std::vector<double> kRes = {0.3, -1.2, 2.5, 0.05, -0.7, 4.0, -0.2, 1.1, -3.3, 0.6};

TEST(MmScale, SolvesTheScaleEquation) {
  // brentq on mean(chi(r/s)) = beta (n - np)/n, bisquare c = 1.547645, np = 2
  Scale sc;
  const double s = sc.run(kRes, 1.0, 2);
  EXPECT_NEAR(s, 1.9763395495417593, 1e-8);
  double mean = 0;
  for (double r : kRes) mean += chi(r / s, 2, sc.xk);
  EXPECT_NEAR(mean / 10, 0.5 * 8 / 10, 1e-9);
  // optimal family, c = 0.405
  Scale op;
  op.ipsi = 1;
  op.xk = 0.405;
  EXPECT_NEAR(op.run(kRes, 1.0, 2), 0.49679038773685685, 1e-6);
}

TEST(MmScale, ZeroResidualsKeepTheEntryValue) {
  Scale sc;
  // With zero residuals the mean of chi is 0 at any scale, so the equation has no root to move to.
  EXPECT_EQ(sc.run(std::vector<double>(6, 0.0), 1.0, 1, 42.0), 42.0);
  EXPECT_EQ(sc.nit, 1);
}

TEST(MmScale, OneStepAndMedianMode) {
  Scale sc;
  sc.maxis = 1;
  const double s = sc.run(kRes, 1.0, 2);
  double sum = 0;
  for (double r : kRes) sum += chi(r, 2, sc.xk);
  // One step multiplies the start by sqrt(sum chi / ((n - np) beta)), here with divisor 8 * 0.5 =
  // 4.
  EXPECT_DOUBLE_EQ(s, std::sqrt(sum / (8 * 0.5)) * 1.0);
  EXPECT_EQ(sc.nit, 1);
  Scale md;
  md.isigma = 2;
  // An even count takes the upper middle value, 3, and does not average 2 and 3.
  EXPECT_DOUBLE_EQ(md.run({4, -1, 3, 2}, 1.0, 1), 3 / 0.6745);   // 3rd smallest of 4
  EXPECT_DOUBLE_EQ(md.run({4, -1, 3, 2, 5}, 1.0, 1), 3 / 0.6745);  // 3rd of 5
}

TEST(MmScale, Selection) {
  std::vector<double> a = {5, 1, 4, 2, 3};
  f_int m = 5;
  for (f_int k = 1; k <= 5; ++k) {
    // Each k gets a fresh copy, so any reordering by one selection cannot help the next.
    std::vector<double> b = a;
    double v;
    s_stormm_(b.data(), &m, &k, &v);
    EXPECT_EQ(v, static_cast<double>(k));
  }
}

}  // namespace
