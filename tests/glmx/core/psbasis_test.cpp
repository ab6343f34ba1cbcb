// The truncated-power spline basis: distinct values with ties and half
// weights for censored observations, the knot bookkeeping of additions and
// removals, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "glmx/core/glmx.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

std::string message(const std::function<void()> &f) {
  try {
    f();
  } catch (glmxError &e) {
    return e.message;
  }
  return "";
}

TEST(GlmxPsBasis, DistinctValuesAndWeights) {
  std::vector<double> x = {0.3, 0.1, 0.7, 0.1 + 1e-12, 0.5, 0.9, 0.2, 0.6, 0.4, 0.8};
  std::vector<double> w = {1, 2, 1, 4, 1, 1, 1, 1, 1, 1};
  // Second response value above the first (or NaN) marks a censored case.
  std::vector<double> y = {1, 1, 1, 1, 1, 1, 1, NaN, 1, 1, 0, 5, 0, 5, 0, 0, 0, 0, NaN, 0};
  glmxRealVector wv(w.data(), 10);
  glmxRealMatrix Y(y.data(), 10, 2);
  glmxPsBasis b(6, 0, 10, x.data(), 1, 4, 9, 0, nullptr, 0, nullptr, glmxFalse, wv, Y);
  ASSERT_EQ(b.distinct.length, 9);
  EXPECT_EQ(b.distinct(0), 1);           // the smaller of the tie comes first
  EXPECT_EQ(b.distinctWeight(0), 2 + 2);  // smallest in full, its censored tie at half
  EXPECT_EQ(b.distinctWeight(1), 1);      // 0.2
  EXPECT_EQ(b.distinctWeight(5), 0.5);    // 0.6: NaN first response value
  EXPECT_EQ(b.distinctWeight(3), 0.5);    // 0.4: NaN second value
  EXPECT_EQ(b.findLoc(0.5, 0, 9), 4);
  EXPECT_EQ(b.findLoc(0.55, 0, 9), -1);
  double k3[3] = {0.2, 0.5, 0.8};
  EXPECT_EQ(message([&] {
              glmxPsBasis c(6, 0, 10, x.data(), 1, 4, 9, 3, k3, 0, nullptr, glmxFalse, wv, Y);
            }),
            "the number of basis variables has been misspecified");
  EXPECT_EQ(message([&] {
              glmxPsBasis c(6, 0, 10, x.data(), 1, 3, 8, 0, nullptr, 0, nullptr, glmxFalse, wv, Y);
            }),
            "spline bases are available for orders 2 and 4 only");
}

TEST(GlmxPsBasis, AddAndRemoveKnots) {
  const long n = 10, maxDim = 6;
  std::vector<double> x = {0.3, 0.1, 0.7, 0.15, 0.5, 0.9, 0.2, 0.6, 0.4, 0.8};
  std::vector<double> y(n), pw(n, 1), off(n, 0), coef(maxDim + 1), grad(maxDim + 1),
      info((maxDim + 1) * (maxDim + 1)), trace(2 * (maxDim + 1) * 15), knots(10);
  for (long i = 0; i < n; i++) y[i] = std::sin(3 * x[i]);
  long size = 1, kind = 4, desc = 0, listLen = 0, ctrl[8] = {}, obs[10];
  double ll = 0;
  std::unique_ptr<glmxLink> link(glmxMakeLink(3));
  std::unique_ptr<glmxFamily> fam(
      glmxMakeFamily(19, link.get(), 1, n, maxDim + 1, grad.data(), info.data(), y.data()));
  glmxModel model(fam.get(), n, 1, y.data(), 0, maxDim + 1, 1, x.data(), pw.data(), off.data(),
                  coef.data(), &ll, grad.data(), info.data(), &size, 1, &kind, &desc,
                  knots.data(), 2.0, &listLen, nullptr, 1, ctrl, trace.data(), glmxFalse, obs,
                  1, 10);
  auto *b = dynamic_cast<glmxPsBasis *>(model.terms[1]);
  ASSERT_NE(b, nullptr);
  long dim = model.dim;
  // The first cubic function brings three knots.
  b->nKnotsAdd = 3;
  b->save[0] = 0.2;
  b->save[1] = 0.5;
  b->save[2] = 0.8;
  b->addBasis(model);
  EXPECT_EQ(b->nBasis, 2);
  ASSERT_EQ(b->knots.length, 3);
  EXPECT_EQ(model.dim, dim + 1);
  // Later knots go in order, one at a time.
  b->nKnotsAdd = 1;
  b->save[0] = 0.35;
  b->addBasis(model);
  EXPECT_EQ(b->nBasis, 3);
  ASSERT_EQ(b->knots.length, 4);
  EXPECT_EQ(b->knots(1), 0.35);
  // The design: zero columns beyond each function's end, the linear-tail
  // function equal to 1 + slope x left of the first knot.
  glmxRealMatrix X(n, 4);
  X.reshape(n, 0);
  b->getBasis(X);
  EXPECT_EQ(X.ncol, 3);
  EXPECT_NEAR(X(5, 0), 0, 1e-12);  // x = 0.9: beyond the last knot
  EXPECT_NEAR(X(1, 1), 0, 1e-12);  // x = 0.1: left of the first knot
  b->nKnotsAdd = 1;
  b->save[0] = 0.5;
  b->deleteBasis(model);
  EXPECT_EQ(b->nBasis, 2);
  ASSERT_EQ(b->knots.length, 3);
  EXPECT_EQ(b->knots(2), 0.8);
  // Removing the last knotted function takes all three knots.
  b->nKnotsAdd = 3;
  for (int k = 0; k < 3; k++) b->save[k] = b->knots(k);
  b->deleteBasis(model);
  EXPECT_EQ(b->nBasis, 1);
  EXPECT_EQ(b->knots.length, 0);
  EXPECT_EQ(model.dim, dim);
  b->knots.reshape(1);
  EXPECT_EQ(message([&] { b->deleteBasis(model); }), "should never have knots when nBasis == 1");
  b->knots.reshape(0);
  // A candidate list as long as the knot list offers nothing.
  double kn[3] = {0.2, 0.5, 0.8}, cand[3] = {0.3, 0.4, 0.6};
  glmxRealVector pwv(pw.data(), n);
  glmxRealMatrix Ym(y.data(), n, 1), Z(n, 1);
  glmxRealVector z(n);
  glmxPsBasis c(maxDim, 0, n, x.data(), 2, 4, maxDim + 3, 3, kn, 3, cand, glmxFalse, pwv, Ym);
  EXPECT_EQ(c.newBasis(Ym, Z, pwv, z, model), 0);
}

}  // namespace
