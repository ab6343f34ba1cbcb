// Bases inside a fitted regression model: the one pair two linear parents
// offer a tensor product, the parents' protection while the product has
// terms and its index refusal; the regression-spline basis's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glmx/core/glmx.h"

namespace {

struct Fit {
  static constexpr long n = 30, maxDim = 8;
  std::vector<double> x, y, pw, off, coef, grad, info, trace, knots;
  std::vector<long> size, kind, desc, listLen, obs;
  long ctrl[8] = {};
  double ll = 0;
  std::unique_ptr<glmxLink> link;
  std::unique_ptr<glmxFamily> fam;
  std::unique_ptr<glmxModel> model;
  Fit(std::vector<long> sz, std::vector<long> kd, std::vector<long> ds, std::vector<double> kn)
      : x(3 * n), y(n), pw(n, 1), off(n, 0), coef(maxDim + 1), grad(maxDim + 1),
        info((maxDim + 1) * (maxDim + 1)), trace(2 * (maxDim + 1) * 15), knots(kn),
        size(sz), kind(kd), desc(ds), listLen(3, 0), obs(n) {
    for (long i = 0; i < n; i++) {
      double a = ((i * 7) % 13) / 13.0, b = ((i * 11) % 17) / 17.0;
      x[i] = a;
      x[n + i] = b;
      y[i] = 1 + a + b + 2 * a * b + ((i * 5) % 7 - 3) / 30.0;
    }
    knots.resize(20);
    link.reset(glmxMakeLink(3));
    fam.reset(glmxMakeFamily(19, link.get(), 1, n, maxDim + 1, grad.data(), info.data(),
                             y.data()));
    model = std::make_unique<glmxModel>(
        fam.get(), n, 1, y.data(), 0, maxDim + 1, 2, x.data(), pw.data(), off.data(),
        coef.data(), &ll, grad.data(), info.data(), size.data(), 3, kind.data(), desc.data(),
        knots.data(), 2.0, listLen.data(), nullptr, 1, ctrl, trace.data(), glmxFalse,
        obs.data(), static_cast<long>(desc.size()), 20);
    refit();
  }
  void refit() {
    model->getModelVector();
    model->fitGlmModel();
  }
  double up(glmxBasis *b) {
    return b->newBasis(model->Y, model->X, model->workWeights, model->offset, *model);
  }
  double down(glmxBasis *b) {
    return b->worstBasis(model->Y, model->X, model->workWeights, model->offset, *model);
  }
};

std::string message(const std::function<void()> &f) {
  try {
    f();
  } catch (glmxError &e) {
    return e.message;
  }
  return "";
}

TEST(GlmxTpBasis, LinearParentsOfferOnePair) {
  Fit f({1, 1, 0}, {0, 0, -2}, {0, 0, 1, 2}, {});
  auto *tp = dynamic_cast<glmxTpBasis *>(f.model->terms[3]);
  ASSERT_NE(tp, nullptr);
  EXPECT_GT(f.up(tp), 0);
  EXPECT_EQ(tp->getNknotsAdd(), 0);
  tp->addBasis(*f.model);
  f.refit();
  EXPECT_EQ(f.up(tp), 0);  // the only pair is in
  EXPECT_EQ(f.down(f.model->terms[1]), 2e11);  // a parent's linear term stays
  EXPECT_EQ(message([&] { tp->getNknots(1, 0); }),
            "index i is out of bounds in glmxTpBasis::getNknots");
}

TEST(GlmxTpBasis, ProtectsSplineKnots) {
  // Spline on x1 with knots 0.2, 0.5, 0.8 (two functions) and a product
  // term whose first factor is the tail function on all three.
  Fit f({2, 1, 1}, {4, 0, -2}, {3, 0, 1, 2, 3, 0}, {0.2, 0.5, 0.8, 0.2, 0.5, 0.8});
  auto *ps = dynamic_cast<glmxPsBasis *>(f.model->terms[1]);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(f.down(ps), 2e11);
  auto *tp = dynamic_cast<glmxTpBasis *>(f.model->terms[3]);
  EXPECT_EQ(tp->getNknots(0, 0), 3);
  EXPECT_EQ(tp->getNknots(0, 1), 0);
  EXPECT_EQ(tp->testKnot(0.5, nullptr), 0);
  // Removing the product frees the knots again.
  tp->changeTerm = 0;
  tp->deleteBasis(*f.model);
  f.refit();
  EXPECT_LT(f.down(ps), 2e11);
  EXPECT_EQ(ps->getNknotsAdd(), 3);  // the last knotted function takes all three
}

TEST(GlmxRegPsBasis, Edges) {
  Fit f({1, 1, 0}, {0, 0, -2}, {0, 0, 1, 2}, {});
  const long n = Fit::n;
  double knot = 6.0 / 13;
  glmxRegPsBasis b(8, 1, n, f.x.data(), 2, 0, 1, &knot, 0, nullptr);
  // One knot and no list: no stretch between knots, nothing proposed.
  EXPECT_EQ(f.up(&b), 0);
  glmxRealMatrix X(n, 2);
  X.reshape(n, 0);
  b.getBasis(X);
  for (long i = 0; i < n; i++)
    if (f.x[i] == knot) {
      EXPECT_EQ(X(i, 0), 0);
      EXPECT_EQ(X(i, 1), 0);
    }
  // Every knot protected by a dependent: 1e40.
  std::vector<double> wv(n, 1.0);
  glmxRealVector w(wv.data(), n);
  glmxRealMatrix Y(f.y.data(), n, 1);
  glmxPsBasis guard(1, 0, n, f.x.data(), 1, 2, 1, 1, &knot, 0, nullptr, glmxTrue, w, Y);
  b.addDependent(&guard);
  EXPECT_EQ(f.down(&b), 1e40);
  // Removing the only knot leaves the covariate itself.
  b.save = knot;
  b.deleteBasis(*f.model);
  EXPECT_EQ(b.nBasis, 1);
  X.reshape(n, 0);
  b.getBasis(X);
  EXPECT_EQ(X(3, 0), f.x[3]);
  b.knots.reshape(1);
  EXPECT_EQ(message([&] { b.deleteBasis(*f.model); }), "should never have knots when nBasis == 1");
  // From the linear term alone the search proposes a covariate value,
  // which then enters as the first knot.
  b.knots.reshape(0);
  double s = f.up(&b);
  EXPECT_GT(s, 0);
  EXPECT_EQ(b.testKnot(b.save, nullptr), 1);
  EXPECT_GE(b.findLoc(b.save, 0, b.distinct.length), 1);
  b.addBasis(*f.model);
  EXPECT_EQ(b.nBasis, 2);
  EXPECT_EQ(b.knots(0), b.save);
}

}  // namespace
