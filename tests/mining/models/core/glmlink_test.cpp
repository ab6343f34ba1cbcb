// GLM links: the clamps' fixed values and agreement with statsmodels' links.
#include "glmlink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
// The factory hands over a raw pointer that the caller owns, so it is wrapped here and freed at
// the end of each expression that uses it. A code outside the table yields null, so only codes 0
// to 7 may be dereferenced straight away.
std::unique_ptr<GLMLink> make(int code) { return std::unique_ptr<GLMLink>(newGLMLink(code)); }
double mu(int code, double eta) {
  double m, d;
  // Both results come back through references and start uninitialised, so compute has to write the
  // pair on every path, clamped input included.
  make(code)->compute(eta, m, d);
  return m;
}
double dmu(int code, double eta) {
  double m, d;
  make(code)->compute(eta, m, d);
  return d;
}
}  // namespace

TEST(GLMLink, NamesAndTypes) {
  const char* names[] = {"identity",    "logit",       "log",      "LINKPROBIT",
                         "LINKCLOGLOG", "LINKINVERSE", "LINKSQRT", "LINKMU2INV"};
  // The loop index serves three times: as the factory code, as the position in names and as the
  // expected type(). Inserting a link in the middle would shift all three.
  for (int c = 0; c < 8; ++c) {
    auto l = make(c);
    EXPECT_STREQ(l->name(), names[c]);
    EXPECT_EQ(l->type(), c);
    // clone() returns a new object that the caller must free.
    std::unique_ptr<GLMLink> k(l->clone());
    EXPECT_EQ(k->type(), c);
  }
  EXPECT_EQ(newGLMLink(8), nullptr);
}

// Exact values at and beyond the guards.
TEST(GLMLink, Clamps) {
  const double lowEta = -354.19820926613204, highEta = 354.891356446692;
  // Each got is computed while the table is built. EXPECT_DOUBLE_EQ allows 4 units in the last
  // place, so a row wanting 0.0 is practically exact.
  struct Case {
    double got, want;
  } cases[] = {
      {make(1)->eval(0.0), -36.04365338911715},
      {make(1)->eval(1.0), 36.04365338911715},
      {make(1)->eval(0.5), 0.0},
      {make(1)->eval(0.9999999999999998), 36.04365338911715},
      {make(1)->evalInv(1000), 1.0},
      {make(1)->evalInv(-1000), std::exp(lowEta) / (std::exp(lowEta) + 1)},
      {make(1)->evalInv(NAN), std::exp(lowEta) / (std::exp(lowEta) + 1)},
      {make(2)->eval(0.0), lowEta},
      {make(2)->eval(-1.0), lowEta},
      {make(2)->evalInv(1000), std::exp(highEta)},
      {make(4)->eval(0.0), lowEta},
      {make(4)->eval(1.0), 5.86985666962204},
      {make(4)->evalInv(0.0), 0.6321205588285577},
      {mu(4, 1000), 1.0},
      {dmu(4, 1000), 2.220446049250313e-16},
      {mu(1, 1000), 1.0},
      {dmu(1, 1000), 0.0},
      {mu(3, 0), 0.5},
      {dmu(3, 0), 0.3989422804014327},
      {mu(6, -3), 9},
      {dmu(6, -3), 6},
      {dmu(0, 2.5), 1.0},
  };
  int i = 0;
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << "case " << i++;
  EXPECT_TRUE(std::isfinite(make(2)->evalInv(1000)));
  // These two inverses are not guarded: code 5 divides 1 by eta and returns infinity at 0, and
  // code 7 takes 1/sqrt(eta), which is NaN at -1.
  EXPECT_TRUE(std::isinf(make(5)->evalInv(0)));
  EXPECT_TRUE(std::isnan(make(7)->evalInv(-1)));
}

// Away from the clamps the links agree with statsmodels' (black box).
TEST(GLMLink, AgreesWithStatsmodels) {
  // g pairs with mus by position, while eta, inv and deriv run in parallel. Codes 5 to 7 list only
  // positive eta. For code 6, eta 0.4 gives 0.4^2 = 0.16 and slope 2 * 0.4 = 0.8.
  struct Case {
    int code;
    std::vector<double> g, eta, inv, deriv;
  } cases[] = {
      {1, {-1.3862943611198906, 0.8472978603872034}, {-1.3, 0.4, 2.0}, {0.2141650169574414, 0.598687660112452, 0.8807970779778823}, {0.16829836246906024, 0.24026074574152917, 0.10499358540350652}},
      {2, {-1.6094379124341003, -0.35667494393873245}, {-1.3, 0.4, 2.0}, {0.2725317930340126, 1.4918246976412703, 7.38905609893065}, {0.2725317930340126, 1.4918246976412703, 7.38905609893065}},
      {3, {-0.8416212335729142, 0.5244005127080407}, {-1.3, 0.4, 2.0}, {0.09680048458561036, 0.6554217416103242, 0.9772498680518208}, {0.17136859204780736, 0.36827014030332333, 0.05399096651318806}},
      {4, {-1.4999399867595158, 0.18562675886236557}, {-1.3, 0.4, 2.0}, {0.23855077999058472, 0.7750382064500816, 0.9993820210106689}, {0.2075191212335163, 0.33560355964344496, 0.004566281420127915}},
      {5, {5.0, 1.4285714285714286}, {0.4, 2.0}, {2.5, 0.5}, {-6.249999999999999, -0.25}},
      {6, {0.4472135954999579, 0.8366600265340756}, {0.4, 2.0}, {0.16000000000000003, 4.0}, {0.8, 4.0}},
      {7, {24.999999999999996, 2.0408163265306123}, {0.4, 2.0}, {1.5811388300841895, 0.7071067811865476}, {-1.9764235376052368, -0.1767766952966369}},
  };
  const double mus[] = {0.2, 0.7};
  for (const Case& c : cases) {
    auto l = make(c.code);
    // The tolerance is relative to the wanted value, so a wanted 0 would demand an exact match.
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(l->eval(mus[i]), c.g[i], 1e-13 * std::fabs(c.g[i])) << c.code;
    for (size_t i = 0; i < c.eta.size(); ++i) {
      double m, d;
      l->compute(c.eta[i], m, d);
      // evalInv and compute are held to the same number, so the two routes to the mean cannot
      // drift apart.
      EXPECT_NEAR(l->evalInv(c.eta[i]), c.inv[i], 1e-13 * std::fabs(c.inv[i])) << c.code;
      EXPECT_NEAR(m, c.inv[i], 1e-13 * std::fabs(c.inv[i])) << c.code;
      EXPECT_NEAR(d, c.deriv[i], 1e-9 * std::fabs(c.deriv[i])) << c.code << " " << i;
    }
  }
}

TEST(GLMLink, MatrixForms) {
  LinkLog l;
  TMatrix<double> m(2, 2, strVector{"r1", "r2"}, strVector{"c1", "c2"});
  m(0, 0) = 1;
  m(1, 0) = 2;
  m(0, 1) = 3;
  m(1, 1) = 4;
  // The declarators initialise from left to right, so e is complete before back reads it.
  TMatrix<double> e = l.eval(m), back = l.evalInv(e);
  EXPECT_EQ(e.nrow(), 2u);
  EXPECT_EQ(e.colNames()[1], "c2");
  EXPECT_EQ(e.rowNames()[0], "r1");
  EXPECT_DOUBLE_EQ(e(1, 0), std::log(2.0));
  EXPECT_NEAR(back(1, 1), 4, 1e-15);
  TMatrix<double> empty;
  EXPECT_EQ(l.eval(empty).length(), 0u);
}
