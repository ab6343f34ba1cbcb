// The categorical basis and the subset stepper: group bookkeeping of splits
// and merges, level matching within 1e-6, the refusals, and the order in
// which the stepper visits subsets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "glmx/core/glmx.h"

namespace {

std::string message(const std::function<void()> &f) {
  try {
    f();
  } catch (glmxError &e) {
    return e.message;
  }
  return "";
}

TEST(GlmxDsBasis, SubsetStepper) {
  // n = 4, k = 2 from the start set (1, 0): {0,1} {0,2} {0,3} {1,2} {1,3} {2,3}.
  long comb[2] = {1, 0}, n = 4, k = 2;
  const long want[6][2] = {{2, 0}, {3, 0}, {2, 1}, {3, 1}, {3, 2}, {1, 0}};
  for (auto &w : want) {
    hPerm(&n, &k, comb);
    EXPECT_EQ(comb[0], w[0]);
    EXPECT_EQ(comb[1], w[1]);
  }
  long bad[2] = {0, 1};
  EXPECT_THROW(hPerm(&n, &k, bad), s_unwind);
  EXPECT_EQ(nCombination(4, 3), 6);
  EXPECT_EQ(nCombination(10, 4), 120);
  EXPECT_EQ(nCombination(60, 31), 118264581564861424L);  // math.comb(60, 30)
}

TEST(GlmxDsBasis, GroupsSplitsAndMerges) {
  const long n = 8, maxDim = 6;
  std::vector<double> x = {1, 2, 3, 4, 1 + 5e-7, 2, 3, 4.1};
  std::vector<double> y = {1, 2, 0, 1, 2, 1, 0, 3}, pw(n, 1), off(n, 0), coef(maxDim + 1),
      grad(maxDim + 1), info((maxDim + 1) * (maxDim + 1)), trace(2 * (maxDim + 1) * 15);
  // Three in-model groups {1} {2} {3} and the baseline {4}.
  std::vector<long> desc = {1, 1, 1, 1};
  std::vector<double> levels = {1, 2, 3, 4};
  long size = 3, kind = -1, listLen = 0, ctrl[8] = {}, obs[8];
  double ll = 0;
  std::unique_ptr<glmxLink> link(glmxMakeLink(3));
  std::unique_ptr<glmxFamily> fam(
      glmxMakeFamily(19, link.get(), 1, n, maxDim + 1, grad.data(), info.data(), y.data()));
  glmxModel model(fam.get(), n, 1, y.data(), 0, maxDim + 1, 1, x.data(), pw.data(), off.data(),
                  coef.data(), &ll, grad.data(), info.data(), &size, 1, &kind, desc.data(),
                  levels.data(), 2.0, &listLen, nullptr, 1, ctrl, trace.data(), glmxFalse, obs,
                  4, 4);
  auto *b = dynamic_cast<glmxDsBasis *>(model.terms[1]);
  ASSERT_NE(b, nullptr);
  glmxRealMatrix X(n, 4);
  X.reshape(n, 0);
  b->getBasis(X);
  ASSERT_EQ(X.ncol, 3);
  EXPECT_EQ(X(4, 0), 1);  // 1 + 5e-7 matches level 1
  EXPECT_EQ(X(7, 2), 0);  // 4.1 matches nothing
  EXPECT_EQ(b->testKnot(3, nullptr), 0);
  EXPECT_EQ(b->testKnot(4, nullptr), 1);  // the baseline's levels are not in the model
  // Merging group 0 moves groups 1 and 2 down, the baseline {4, 1} last.
  long dim = model.dim;
  b->changeGroup = 0;
  b->deleteBasis(model);
  ASSERT_EQ(b->nBasis, 2);
  EXPECT_EQ(b->getKnot(0, 0), 2);
  EXPECT_EQ(b->getKnot(1, 0), 3);
  ASSERT_EQ(b->getNknots(2, 0), 2);
  EXPECT_EQ(b->getKnot(2, 0), 4);
  EXPECT_EQ(b->getKnot(2, 1), 1);
  EXPECT_EQ(model.dim, dim - 1);
  EXPECT_EQ(message([&] { b->getNknots(3, 0); }), "knot index out of bounds");
  // Splitting {1} off the baseline makes a new group; the baseline stays last.
  b->changeGroup = 2;
  b->nKnotsAdd = 1;
  b->save[0] = 1;
  b->addBasis(model);
  ASSERT_EQ(b->nBasis, 3);
  EXPECT_EQ(b->getKnot(2, 0), 1);
  ASSERT_EQ(b->getNknots(3, 0), 1);
  EXPECT_EQ(b->getKnot(3, 0), 4);
  b->changeGroup = 7;
  EXPECT_EQ(message([&] { b->deleteBasis(model); }),
            "The current deletion value for a categorical basis is not possible.");
  // Constructor refusals.
  long two[2] = {1, 1};
  double lv[2] = {1, 2};
  EXPECT_EQ(message([&] { glmxDsBasis d(maxDim, 0, n, x.data(), 1, two, lv, 2, 1); }),
            "nVec is too short");
  long none[1] = {0};
  EXPECT_EQ(message([&] { glmxDsBasis d(maxDim, 0, n, x.data(), 0, none, nullptr, 1, 0); }),
            "there must be knots in a categorical basis");
}

}  // namespace
