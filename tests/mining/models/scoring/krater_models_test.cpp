// Input conversion and the eight scoring models, case by case; expected
// values are worked out by hand from the models' formulas.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "krater_util.h"

namespace {

// The one column of a predict output, as numbers.
std::vector<double> column(const KraterObject* out, int j) {
  std::vector<double> v;
  for (int i = 0; i < krater_nrow(out); ++i) v.push_back(cell(out, j, i));
  return v;
}

}  // namespace

TEST(KraterConvert, InteractionOfTwoFactorsGivesSixColumnsSecondFastest) {
  KObj md, d, x;
  ASSERT_EQ(makeMeta(&md, {{"f", {"p", "q"}, 1}, {"h", {"u", "v", "w"}, 1}}, {{0, 1}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"f", {}, {"q", "p"}}, {"h", {}, {"v", "w"}}}), 1);
  ASSERT_EQ(KraterMetaData_InputConvert(&x, &md, &d, nullptr), 1);
  ASSERT_EQ(krater_ncol(&x), 6);
  for (int e = 0; e < 6; ++e) {
    EXPECT_EQ(cell(&x, e, 0), e == 1 * 3 + 1 ? 1.0 : 0.0) << e;  // (q, v)
    EXPECT_EQ(cell(&x, e, 1), e == 0 * 3 + 2 ? 1.0 : 0.0) << e;  // (p, w)
  }
}

TEST(KraterConvert, EncodingFollowsTheModelSplitValue) {
  // The model's first level "a" is missing from the data: still indicators.
  KObj md, d, x;
  ASSERT_EQ(makeMeta(&md, {{"g", {"a", "b", "c"}, 1}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"g", {}, {"b", "c", "b"}}}), 1);
  ASSERT_EQ(KraterMetaData_InputConvert(&x, &md, &d, nullptr), 1);
  ASSERT_EQ(krater_ncol(&x), 3);
  EXPECT_EQ(column(&x, 0), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(column(&x, 1), (std::vector<double>{1, 0, 1}));
  EXPECT_EQ(column(&x, 2), (std::vector<double>{0, 1, 0}));
  // Split value -1: one column of model level numbers (-1 for an unknown level).
  KObj md2, d2, x2;
  ASSERT_EQ(makeMeta(&md2, {{"g", {"a", "b"}, -1}}), 1);
  ASSERT_EQ(makeDataSet(&d2, {{"g", {}, {"b", "z", "a"}}}), 1);
  ASSERT_EQ(KraterMetaData_InputConvert(&x2, &md2, &d2, nullptr), 1);
  EXPECT_EQ(column(&x2, 0), (std::vector<double>{1, -1, 0}));
  // Split value 0: a factor of model level numbers.
  KObj md3, x3;
  int64_t mode = 0;
  ASSERT_EQ(makeMeta(&md3, {{"g", {"b", "a"}, 0}}), 1);
  ASSERT_EQ(KraterMetaData_InputConvert(&x3, &md3, &d2, nullptr), 1);
  ASSERT_EQ(KraterDataSet_getColumnMode(&mode, &x3, 0), 1);
  EXPECT_EQ(mode, KRATER_MODE_FACTOR);
  EXPECT_EQ(column(&x3, 0), (std::vector<double>{0, -1, 1}));
}

TEST(KraterConvert, LevelNumbersOutsideTheLevelsAreNoLevel) {
  KObj md, in, d, x;
  ASSERT_EQ(makeMeta(&md, {{"x", {"a", "b"}, 1}}), 1);
  ASSERT_EQ(makeMeta(&in, {{"x", {"a", "b"}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"x", {0, 1, NAN, 5, -1}, {}}}), 1);
  ASSERT_EQ(KraterMetaData_InputConvert(&x, &md, &d, &in), 1);
  EXPECT_EQ(column(&x, 0), (std::vector<double>{1, 0, 0, 0, 0}));
  EXPECT_EQ(column(&x, 1), (std::vector<double>{0, 1, 0, 0, 0}));
}

TEST(KraterConvert, MissingColumnAndMismatchedInputDescription) {
  KObj md, d, x, in, x2;
  ASSERT_EQ(makeMeta(&md, {{"y", {}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"x", {1, 2}, {}}}), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(KraterMetaData_InputConvert(&x, &md, &d, nullptr), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Column required by model not found: y\n");
  ASSERT_EQ(makeMeta(&in, {{"x", {}, 0}, {"z", {}, 0}}), 1);
  EXPECT_EQ(KraterMetaData_InputConvert(&x2, &md, &d, &in), 0);
}

TEST(KraterModels, KMeansTiesGoToTheLowerClusterNumberedFromOne) {
  KObj md, d, m, out;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"x", {1, 1.9, -4}, {}}}), 1);
  double centres[] = {0, 2}, scale[] = {1};
  int64_t sizes[] = {5, 6};
  ASSERT_EQ(KraterKMeansClusterModel_create(&m, &md, 2, 1, centres, scale, sizes), 1);
  ASSERT_EQ(KraterKMeansClusterModel_predict(&out, &d, nullptr, &m), 1);
  EXPECT_EQ(columnName(&out, 0), "PREDICT.membership");
  EXPECT_EQ(column(&out, 0), (std::vector<double>{1, 2, 1}));
}

TEST(KraterModels, Regressions) {
  KObj md, d, lin, lin2, logi, logi2, out1, out2, out3, out4;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"x", {1000, 0, 0.5}, {}}}), 1);
  double b2[] = {0.5, 2}, b1[] = {2}, big[] = {0, 1000};
  ASSERT_EQ(KraterLinearRegressionModel_create(&lin, &md, 2, b2), 1);
  ASSERT_EQ(KraterLinearRegressionModel_predict(&out1, &d, nullptr, &lin), 1);
  EXPECT_EQ(columnName(&out1, 0), "PREDICT.fit");
  EXPECT_EQ(column(&out1, 0), (std::vector<double>{2000.5, 0.5, 1.5}));
  ASSERT_EQ(KraterLinearRegressionModel_create(&lin2, &md, 1, b1), 1);
  EXPECT_EQ(KraterLinearRegressionModel_predict(&out2, &d, nullptr, &lin2), 2);  // no intercept
  ASSERT_EQ(KraterLogisticRegressionModel_create(&logi, &md, 2, big), 1);
  ASSERT_EQ(KraterLogisticRegressionModel_predict(&out3, &d, nullptr, &logi), 1);
  EXPECT_EQ(columnName(&out3, 0), "PREDICT.prob");
  EXPECT_EQ(cell(&out3, 0, 0), 1.0);  // e overflows: exactly 1
  EXPECT_EQ(cell(&out3, 0, 1), 0.5);
  ASSERT_EQ(KraterLogisticRegressionModel_create(&logi2, &md, 1, b1), 1);
  ASSERT_EQ(KraterLogisticRegressionModel_predict(&out4, &d, nullptr, &logi2), 1);
  EXPECT_NEAR(cell(&out4, 0, 2), 1.0 / (1.0 + std::exp(-1.0)), 1e-15);  // no intercept: eta = 2 * 0.5
}

TEST(KraterModels, PrincipalComponentsAndCox) {
  KObj md, d, pca, out, md1, d1, cox, out2, bad, out3;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}, {"y", {}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"x", {3}, {}}, {"y", {6}, {}}}), 1);
  double centre[] = {1, 2}, scale[] = {2, 4}, load[] = {1, 0, 0, 1, 1, 1};
  ASSERT_EQ(KraterPrincipalComponentsModel_create(&pca, &md, 3, 2, centre, scale, load), 1);
  ASSERT_EQ(KraterPrincipalComponentsModel_predict(&out, &d, nullptr, &pca), 1);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(columnName(&out, j), "Component" + std::to_string(j));
  EXPECT_EQ(cell(&out, 0, 0), 1.0);
  EXPECT_EQ(cell(&out, 1, 0), 1.0);
  EXPECT_EQ(cell(&out, 2, 0), 2.0);
  ASSERT_EQ(makeMeta(&md1, {{"x", {}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d1, {{"x", {3}, {}}}), 1);
  double b[] = {0.5}, c[] = {1}, surv[] = {1, 2, 3, 4, 5}, L[] = {2};
  ASSERT_EQ(KraterCoxRegressionModel_create(&cox, &md1, 1, 1, b, c, surv, L), 1);
  ASSERT_EQ(KraterCoxRegressionModel_predict(&out2, &d1, nullptr, &cox), 1);
  EXPECT_EQ(columnName(&out2, 0), "PREDICT.risk");
  EXPECT_EQ(columnName(&out2, 1), "PREDICT.risk.se");
  EXPECT_NEAR(cell(&out2, 0, 0), std::exp(1.0), 1e-15);
  EXPECT_NEAR(cell(&out2, 1, 0), std::fabs(2.0 / 2.0) * std::sqrt(std::exp(1.0)), 1e-15);
  // A converted input narrower than the model is refused, not read past.
  double b2[] = {0.5, 1}, c2[] = {1, 1}, L2[] = {1, 0, 0, 1};
  ASSERT_EQ(KraterCoxRegressionModel_create(&bad, &md1, 2, 1, b2, c2, surv, L2), 1);
  EXPECT_EQ(KraterCoxRegressionModel_predict(&out3, &d1, nullptr, &bad), 2);
  KObj pcabad, out4;
  ASSERT_EQ(KraterPrincipalComponentsModel_create(&pcabad, &md1, 1, 2, centre, scale, load), 1);
  EXPECT_EQ(KraterPrincipalComponentsModel_predict(&out4, &d1, nullptr, &pcabad), 2);
}

namespace {

// A tree of three nodes: root 1 splitting column 0, leaves 2 and 3.
KraterResult threeNodeTree(KraterObject* m, const KraterObject* md, double op, std::vector<double> comps,
                           int64_t Q) {
  int64_t counts[] = {3};
  double ids[] = {1, 2, 3}, split[] = {0, -1, -1}, ops[] = {op, 0, 0}, fitted[] = {0, 10, 20};
  std::vector<double> cv(3 * Q, 0.0);
  for (int64_t q = 0; q < Q; ++q) cv[q] = comps[q];
  return KraterTreeModel_create(m, md, 1, 0, Q, counts, ids, split, ops, cv.data(), nullptr, fitted, nullptr);
}

}  // namespace

TEST(KraterModels, Trees) {
  KObj md, d, m, out;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"x", {5, 6}, {}}}), 1);
  // Two one-leaf regression trees predicting 1 and 3: their mean.
  int64_t counts[] = {1, 1};
  double ids[] = {1, 1}, split[] = {-1, -1}, ops[] = {0, 0}, cv[] = {0, 0}, fitted[] = {1, 3};
  ASSERT_EQ(KraterTreeModel_create(&m, &md, 2, 0, 1, counts, ids, split, ops, cv, nullptr, fitted, nullptr), 1);
  ASSERT_EQ(KraterTreeModel_predict(&out, &d, nullptr, &m), 1);
  EXPECT_EQ(column(&out, 0), (std::vector<double>{2, 2}));
  // A numeric split x <= 5: x = 5 goes right, 6 left.
  KObj num, out2;
  ASSERT_EQ(threeNodeTree(&num, &md, 3, {5.0}, 1), 1);
  ASSERT_EQ(KraterTreeModel_predict(&out2, &d, nullptr, &num), 1);
  EXPECT_EQ(column(&out2, 0), (std::vector<double>{20, 10}));
  // A categorical split on codes 0 and 2 with operator 0.
  KObj mdg, dg, cat, out3;
  ASSERT_EQ(makeMeta(&mdg, {{"g", {"a", "b", "c"}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&dg, {{"g", {}, {"b", "c", "a"}}}), 1);
  ASSERT_EQ(threeNodeTree(&cat, &mdg, 0, {0.0, 2.0, -1.0}, 3), 1);
  ASSERT_EQ(KraterTreeModel_predict(&out3, &dg, nullptr, &cat), 1);
  EXPECT_EQ(column(&out3, 0), (std::vector<double>{20, 10, 10}));
  // A search that reaches a node the tree does not hold gives NaN.
  KObj gap, out4;
  int64_t one[] = {1};
  double id1[] = {1}, sp0[] = {0}, op1[] = {1}, cv0[] = {0}, f0[] = {0};
  ASSERT_EQ(KraterTreeModel_create(&gap, &md, 1, 0, 1, one, id1, sp0, op1, cv0, nullptr, f0, nullptr), 1);
  ASSERT_EQ(KraterTreeModel_predict(&out4, &d, nullptr, &gap), 1);
  EXPECT_TRUE(std::isnan(cell(&out4, 0, 0)));
}

TEST(KraterModels, TreeOperatorsOnEqualityAndNaN) {
  // x against 5 under each operator: true goes right (20), false left (10).
  KObj md, d;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"x", {4, 5, 6, NAN}, {}}}), 1);
  const std::vector<double> expected[] = {
      {20, 10, 20, 20},  // 0: x != 5
      {10, 20, 20, 10},  // 1: x >= 5
      {10, 10, 20, 10},  // 2: x > 5
      {20, 20, 10, 10},  // 3: x <= 5
      {20, 10, 10, 10},  // 4: x < 5
  };
  for (int op = 0; op < 5; ++op) {
    KObj m, out;
    ASSERT_EQ(threeNodeTree(&m, &md, op, {5.0}, 1), 1);
    ASSERT_EQ(KraterTreeModel_predict(&out, &d, nullptr, &m), 1);
    EXPECT_EQ(column(&out, 0), expected[op]) << "operator " << op;
  }
}

TEST(KraterModels, ForestOfMixedTreesOverSeveralBlocks) {
  // Tree A (operator 2 throughout, three levels): x <= 1 gives 1, 2 to 3
  // gives 2, 4 to 5 gives 3, and x = 6 reaches node 7, which it lacks.
  // Tree B mixes operators 3 and 1: x <= 2 gives 30, 3 to 4 gives 40, 5 and
  // more 50.  Six rows a tree; B's sixth row is no node.
  const int64_t counts[] = {6, 5};
  const double ids[] = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 0};
  const double split[] = {0, 0, 0, -1, -1, -1, 0, 0, -1, -1, -1, -1};
  const double ops[] = {2, 2, 2, 0, 0, 0, 3, 1, 0, 0, 0, 0};
  const double cv[] = {3, 1, 5, 0, 0, 0, 2, 5, 0, 0, 0, 0};
  const double fitted[] = {0, 0, 0, 1, 2, 3, 0, 0, 30, 40, 50, 0};
  const double leafA[] = {1, 1, 2, 2, 3, 3, NAN}, leafB[] = {30, 30, 30, 40, 40, 50, 50};
  KObj md, d, reg, out;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  std::vector<double> x;
  for (int i = 0; i < 700; ++i) x.push_back(i % 7);
  ASSERT_EQ(makeDataSet(&d, {{"x", x, {}}}), 1);
  ASSERT_EQ(KraterTreeModel_create(&reg, &md, 2, 0, 1, counts, ids, split, ops, cv, nullptr, fitted, nullptr), 1);
  ASSERT_EQ(KraterTreeModel_predict(&out, &d, nullptr, &reg), 1);
  // The same trees as a classification: Pr(a) = leaf / 100, Pr(b) = 1 - Pr(a).
  std::vector<double> prob;
  for (double f : fitted) {
    prob.push_back(f / 100);
    prob.push_back(1 - f / 100);
  }
  const char* levels[] = {"a", "b"};
  KObj cls, out2;
  ASSERT_EQ(KraterTreeModel_create(&cls, &md, 2, 2, 1, counts, ids, split, ops, cv, prob.data(), nullptr, levels), 1);
  ASSERT_EQ(KraterTreeModel_predict(&out2, &d, nullptr, &cls), 1);
  EXPECT_EQ(columnName(&out2, 0), "Pr(a)");
  EXPECT_EQ(columnName(&out2, 1), "Pr(b)");
  for (int i = 0; i < 700; ++i) {
    int k = i % 7;
    if (k == 6) {
      EXPECT_TRUE(std::isnan(cell(&out, 0, i))) << i;
      EXPECT_TRUE(std::isnan(cell(&out2, 0, i)) && std::isnan(cell(&out2, 1, i))) << i;
      continue;
    }
    EXPECT_EQ(cell(&out, 0, i), (leafA[k] + leafB[k]) / 2) << i;
    EXPECT_EQ(cell(&out2, 0, i), (leafA[k] / 100 + leafB[k] / 100) / 2) << i;
    EXPECT_EQ(cell(&out2, 1, i), ((1 - leafA[k] / 100) + (1 - leafB[k] / 100)) / 2) << i;
  }
  // A split on a column beyond the input: NaN.
  KObj beyond, out3;
  const int64_t one[] = {3};
  const double ids3[] = {1, 2, 3}, split3[] = {4, -1, -1}, ops3[] = {2, 0, 0}, cv3[] = {0, 0, 0}, f3[] = {0, 1, 2};
  ASSERT_EQ(KraterTreeModel_create(&beyond, &md, 1, 0, 1, one, ids3, split3, ops3, cv3, nullptr, f3, nullptr), 1);
  ASSERT_EQ(KraterTreeModel_predict(&out3, &d, nullptr, &beyond), 1);
  EXPECT_TRUE(std::isnan(cell(&out3, 0, 0)));
}

TEST(KraterModels, TreesScoreOnSeveralThreads) {
  KObj md, d, m;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  std::vector<double> x;
  for (int i = 0; i < 2000; ++i) x.push_back(i % 11);
  ASSERT_EQ(makeDataSet(&d, {{"x", x, {}}}), 1);
  ASSERT_EQ(threeNodeTree(&m, &md, 3, {5.0}, 1), 1);
  std::vector<std::vector<double>> got(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int rep = 0; rep < 5; ++rep) {
        KObj out;
        if (KraterTreeModel_predict(&out, &d, nullptr, &m) == 1) got[t] = column(&out, 0);
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    ASSERT_EQ(got[t].size(), x.size());
    for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(got[t][i], x[i] <= 5 ? 20.0 : 10.0);
  }
}

TEST(KraterModels, NaiveBayes) {
  KObj md, d, m, out;
  ASSERT_EQ(makeMeta(&md, {{"g", {"u", "v"}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"g", {}, {"u", "v", "zz"}}}), 1);
  int64_t nl[] = {2};
  double prior[] = {0.4, 0.6}, p[] = {0.5, 0.2, 0.5, 0.8};
  const char* classes[] = {"no", "yes"};
  ASSERT_EQ(KraterNaiveBayesModel_create(&m, &md, 1, 2, nl, prior, p, classes), 1);
  ASSERT_EQ(KraterNaiveBayesModel_predict(&out, &d, nullptr, &m), 1);
  EXPECT_EQ(columnName(&out, 0), "Pr(no)");
  EXPECT_EQ(columnName(&out, 1), "Pr(yes)");
  EXPECT_NEAR(cell(&out, 0, 0), 0.2 / 0.32, 1e-15);
  EXPECT_NEAR(cell(&out, 1, 1), 0.48 / 0.68, 1e-15);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(cell(&out, 0, i) + cell(&out, 1, i), 1.0, 1e-15);
  EXPECT_TRUE(std::isnan(cell(&out, 0, 2)));  // a level the model does not know
}

TEST(KraterModels, NeuralNetwork) {
  KObj md, d, m, out;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"x", {0, 1, 2}, {}}}), 1);
  // One input scaled into 0..1 by (0, 2); one hidden unit; two outputs.
  int64_t numeric[] = {0};
  double range[] = {0, 2, 0, 1}, in[] = {0, 0}, outW[] = {1000, 0, NAN, 0};
  const char* levels[] = {"a", "b", "c"};
  ASSERT_EQ(KraterNeuralNetworkModel_create(&m, &md, 1, 2, 1, 1, 1, numeric, range, in, nullptr, outW, levels), 1);
  ASSERT_EQ(KraterNeuralNetworkModel_predict(&out, &d, nullptr, &m), 1);
  ASSERT_EQ(krater_ncol(&out), 3);
  EXPECT_EQ(columnName(&out, 2), "Pr(c)");
  // The second output is NaN: no confident class, every probability NaN.
  for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isnan(cell(&out, j, 0))) << j;
  // A finite network: outputs 1000 (clamped at 15) and 0.
  KObj m2, out2;
  double outW2[] = {1000, 0, 0, 0};
  ASSERT_EQ(KraterNeuralNetworkModel_create(&m2, &md, 1, 2, 1, 1, 1, numeric, range, in, nullptr, outW2, levels), 1);
  ASSERT_EQ(KraterNeuralNetworkModel_predict(&out2, &d, nullptr, &m2), 1);
  double o1 = 1000 * 0.5, e15 = std::exp(15.0), D = 1 + e15 + 1;
  (void)o1;
  EXPECT_NEAR(cell(&out2, 0, 1), e15 / D, 1e-15);
  EXPECT_NEAR(cell(&out2, 1, 1), 1 / D, 1e-15);
  EXPECT_NEAR(cell(&out2, 0, 1) + cell(&out2, 1, 1) + cell(&out2, 2, 1), 1.0, 1e-15);
  // A regression network whose output is 0 predicts the middle of the range.
  KObj m3, out3;
  double outW3[] = {0, 0};
  ASSERT_EQ(KraterNeuralNetworkModel_create(&m3, &md, 1, 1, 1, 1, 0, numeric, range, in, nullptr, outW3, nullptr), 1);
  ASSERT_EQ(KraterNeuralNetworkModel_predict(&out3, &d, nullptr, &m3), 1);
  EXPECT_EQ(columnName(&out3, 0), "PREDICT.fit");
  EXPECT_EQ(cell(&out3, 0, 0), 0.5);
}

TEST(KraterModels, ReadingTheDataInPlaceGivesWhatTheConversionGives) {
  // Numeric columns that the conversion would copy are read in place; an
  // input description forces the conversion: the same numbers either way.
  KObj md, in, d;
  ASSERT_EQ(makeMeta(&md, {{"b", {}, 0}, {"a", {}, 0}}), 1);
  ASSERT_EQ(makeMeta(&in, {{"a", {}, 0}, {"b", {}, 0}, {"c", {}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"a", {0.25, -3, 7, NAN}, {}}, {"b", {1e10, 2, -0.5, 4}, {}}, {"c", {1, 2, 3, 4}, {}}}),
            1);
  double coef[] = {0.1, 0.7, -1.3}, centres[] = {0, 1, 2, -1}, scale[] = {0.5, 3};
  int64_t sizes[] = {1, 1};
  KObj lin, km;
  ASSERT_EQ(KraterLinearRegressionModel_create(&lin, &md, 3, coef), 1);
  ASSERT_EQ(KraterKMeansClusterModel_create(&km, &md, 2, 2, centres, scale, sizes), 1);
  KObj o1, o2, o3, o4;
  ASSERT_EQ(KraterLinearRegressionModel_predict(&o1, &d, nullptr, &lin), 1);
  ASSERT_EQ(KraterLinearRegressionModel_predict(&o2, &d, &in, &lin), 1);
  ASSERT_EQ(KraterKMeansClusterModel_predict(&o3, &d, nullptr, &km), 1);
  ASSERT_EQ(KraterKMeansClusterModel_predict(&o4, &d, &in, &km), 1);
  for (int i = 0; i < 4; ++i) {
    double want = 0.1 + 0.7 * cell(&d, 1, i) - 1.3 * cell(&d, 0, i);
    EXPECT_TRUE(cell(&o1, 0, i) == want || (std::isnan(want) && std::isnan(cell(&o1, 0, i)))) << i;
    EXPECT_TRUE(cell(&o2, 0, i) == cell(&o1, 0, i) || (std::isnan(want) && std::isnan(cell(&o2, 0, i)))) << i;
    EXPECT_EQ(cell(&o3, 0, i), cell(&o4, 0, i)) << i;
  }
  // A model column missing from the data is still reported.
  KObj md2, lin2, o5;
  ASSERT_EQ(makeMeta(&md2, {{"zz", {}, 0}}), 1);
  ASSERT_EQ(KraterLinearRegressionModel_create(&lin2, &md2, 2, coef), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(KraterLinearRegressionModel_predict(&o5, &d, nullptr, &lin2), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Column required by model not found: zz\n");
}

// Many rows (full blocks of rows and a part block), three columns with
// scales 1, 0.5 and 3, NaN and tied rows: the k-means memberships and the
// linear fits are bit for bit those of the models' row-by-row formulas
// (the scaled squared distances summed column by column, the nearest
// centre strictly nearer; the intercept, then each term in order).
TEST(KraterModels, KMeansAndLinearScoreManyRowsAsTheRowFormulas) {
  const int n = 5003, p = 3, k = 5;
  std::vector<KCol> cols(p);
  std::vector<KMetaCol> meta(p);
  for (int j = 0; j < p; ++j) {
    cols[j].name = meta[j].name = "x" + std::to_string(j);
    for (int i = 0; i < n; ++i)
      cols[j].x.push_back(i % 97 == 0   ? NAN
                          : i % 11 == 0 ? (j == 0 ? 1.0 : j == 1 ? 0.5 : 3.0)
                                        : ((i * 7919 + j * 31) % 1009) / 101.0 - 5);
  }
  KObj md, d, km, lin, o1, o2;
  ASSERT_EQ(makeMeta(&md, meta), 1);
  ASSERT_EQ(makeDataSet(&d, cols), 1);
  // Centres column by column (k x p); rows i % 11 == 0 sit at scaled
  // (1, 1, 1), as far from centre 0 as from centre 1.
  const double c[k * p] = {0, 2, -3, 4, 1, 1, 1, 2, 5, -2, 1, 1, 1, 0, -4};
  const double scale[p] = {1, 0.5, 3};
  const int64_t sizes[k] = {1, 1, 1, 1, 1};
  const double b[p + 1] = {0.25, 1.5, -0.1, 3.3};
  ASSERT_EQ(KraterKMeansClusterModel_create(&km, &md, k, p, c, scale, sizes), 1);
  ASSERT_EQ(KraterLinearRegressionModel_create(&lin, &md, p + 1, b), 1);
  ASSERT_EQ(KraterKMeansClusterModel_predict(&o1, &d, nullptr, &km), 1);
  ASSERT_EQ(KraterLinearRegressionModel_predict(&o2, &d, nullptr, &lin), 1);
  int ties = 0;
  for (int i = 0; i < n; ++i) {
    double best = 0;
    int win = 0;
    for (int q = 0; q < k; ++q) {
      double d2 = 0;
      for (int j = 0; j < p; ++j) {
        const double e = cols[j].x[i] / scale[j] - c[q + j * k];
        d2 += e * e;
      }
      if (q == 0 || d2 < best) best = d2, win = q;
      if (q == 1 && i % 11 == 0 && i % 97 != 0) ties += d2 == best;
    }
    ASSERT_EQ(cell(&o1, 0, i), win + 1) << i;
    double f = b[0];
    for (int j = 0; j < p; ++j) f += b[j + 1] * cols[j].x[i];
    if (std::isnan(f))
      EXPECT_TRUE(std::isnan(cell(&o2, 0, i))) << i;
    else
      ASSERT_EQ(cell(&o2, 0, i), f) << i;
  }
  EXPECT_GT(ties, 400);  // the tied rows went to the first of the two
}

// A data set whose dim claims more rows than its columns hold (a damaged
// input file) is refused before anything of that many rows is made: 2.5
// 10^7 claimed rows over columns of 3 filled 200 MB before the conversion
// noticed.
TEST(KraterConvert, ColumnsShorterThanTheDimAreRefusedBeforeAnyRowIsMade) {
  for (bool factor : {false, true}) {
    KObj md, d, x;
    ASSERT_EQ(makeMeta(&md, {{"g", factor ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{}, 1}}), 1);
    if (factor) ASSERT_EQ(makeDataSet(&d, {{"g", {}, {"a", "b", "a"}}}), 1);
    else ASSERT_EQ(makeDataSet(&d, {{"g", {1, 2, 3}, {}}}), 1);
    ((int64_t*)krater_element(&d, 1)->data)[0] = 25000000;
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(KraterMetaData_InputConvert(&x, &md, &d, nullptr), 2) << factor;
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 40 * 1024) << factor << ": KB more at the peak";
  }
}

// A model's level count whose product with the class count wraps 64 bits
// passed the check of the probability table: codes beyond its rows were
// read from past its end.
TEST(KraterModels, NaiveBayesLevelCountsBeyondTheTableAreRefused) {
  KObj md, d, m, out;
  ASSERT_EQ(makeMeta(&md, {{"g", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"g", {}, {"a", "j"}}}), 1);
  int64_t nl[] = {2};
  double prior[] = {0.25, 0.25, 0.25, 0.25}, p[] = {0.1, 0.2, 0.3, 0.4, 0.9, 0.8, 0.7, 0.6};
  const char* classes[] = {"k1", "k2", "k3", "k4"};
  ASSERT_EQ(KraterNaiveBayesModel_create(&m, &md, 1, 4, nl, prior, p, classes), 1);
  ((int64_t*)krater_element(&m, 2)->data)[0] = (int64_t)1 << 62;  // x 4 classes wraps to 0
  EXPECT_EQ(KraterNaiveBayesModel_predict(&out, &d, nullptr, &m), 2);
}

// A network read from a damaged file whose "classification" flag is an
// empty vector (its length line made -2147483649) is still a valid list of
// valid parts: predict read the flag through a null pointer and crashed.
TEST(KraterModels, NeuralNetworkWithoutItsFlagIsRefused) {
  KObj md, d, m, out, outDouble;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"x", {0, 1, 2}, {}}}), 1);
  int64_t numeric[] = {0};
  double range[] = {0, 2, 0, 1}, in[] = {0, 0}, outW[] = {0, 0};
  ASSERT_EQ(KraterNeuralNetworkModel_create(&m, &md, 1, 1, 1, 1, 0, numeric, range, in, nullptr, outW, nullptr), 1);
  KraterObject* flag = krater_element(&m, 1);
  ASSERT_EQ(KraterObject_destroy(flag), 1);  // an empty long vector
  flag->mode = KRATER_MODE_LONG;
  ASSERT_TRUE(KraterNeuralNetworkModel_isValid(&m));
  EXPECT_EQ(KraterNeuralNetworkModel_predict(&out, &d, nullptr, &m), 2);
  double one = 1;  // a flag of another kind
  ASSERT_EQ(KraterVector_create(flag, 1, KRATER_MODE_DOUBLE, &one), 1);
  EXPECT_EQ(KraterNeuralNetworkModel_predict(&outDouble, &d, nullptr, &m), 2);
}

// Level and comparison counts that a damaged model file makes huge are
// refused before any storage is sized by them (an address-checked build
// stopped at a calloc of 2^40 names; a comparison count near 2^63 made the
// column count wrap).
TEST(KraterModels, TreeCountsTheModelDoesNotHoldAreRefused) {
  KObj md, d;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"x", {5, 6}, {}}}), 1);
  for (int which : {2, 3}) {
    KObj m, out;
    int64_t counts[] = {1};
    double ids[] = {1}, split[] = {-1}, ops[] = {0}, cv[] = {0}, fitted[] = {1};
    ASSERT_EQ(KraterTreeModel_create(&m, &md, 1, 0, 1, counts, ids, split, ops, cv, nullptr, fitted, nullptr), 1);
    ((int64_t*)krater_element(&m, which)->data)[0] = which == 2 ? (int64_t)1 << 40 : INT64_MAX - 2;
    EXPECT_EQ(KraterTreeModel_predict(&out, &d, nullptr, &m), 2) << which;
  }
}

// Levels were matched by scanning the input's level list for each model
// level, and every output column set checked the whole output again: a
// factor of 50000 levels in indicator coding took 19 s to convert two
// rows.  It is linear now (well under a second; the bound leaves room for
// an address-checked build).
TEST(KraterConvert, ManyLevelsConvertInLinearTime) {
  const int L = 50000;
  std::vector<std::string> levels;
  for (int i = 0; i < L; ++i) levels.push_back("l" + std::to_string(i));
  KObj md, d, x;
  ASSERT_EQ(makeMeta(&md, {{"g", levels, 1}}), 1);
  ASSERT_EQ(makeDataSet(&d, {{"g", {}, {"l49999", "l7"}}}), 1);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(KraterMetaData_InputConvert(&x, &md, &d, nullptr), 1);
  double s1 = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_EQ(krater_ncol(&x), L);
  EXPECT_EQ(cell(&x, L - 1, 0), 1.0);
  EXPECT_EQ(cell(&x, 7, 1), 1.0);
  EXPECT_EQ(cell(&x, 7, 0), 0.0);
  EXPECT_LT(s1, 5.0);

}

// An interaction of eight factors of 256 levels expands into 2^64
// columns: the product wrapped to 0 and the conversion went on without the
// term (one column, for x only).  Terms beyond 2^31 - 1 columns are
// refused with a message.
TEST(KraterConvert, TermsBeyondAddressableColumnsAreRefused) {
  std::vector<std::string> levels;
  for (int i = 0; i < 256; ++i) levels.push_back("l" + std::to_string(i));
  std::vector<KMetaCol> mcols;
  std::vector<KCol> dcols;
  std::vector<int> all;
  for (int f = 0; f < 8; ++f) {
    mcols.push_back({"f" + std::to_string(f), levels, 1});
    dcols.push_back({"f" + std::to_string(f), {}, {"l3"}});
    all.push_back(f);
  }
  mcols.push_back({"x", {}, 0});
  dcols.push_back({"x", {2.5}, {}});
  KObj md, d, x;
  ASSERT_EQ(makeMeta(&md, mcols, {all, {8}}), 1);
  ASSERT_EQ(makeDataSet(&d, dcols), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(KraterMetaData_InputConvert(&x, &md, &d, nullptr), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "The model's terms expand into more than 2147483647 columns\n");
}

// An interaction within the addressable columns but beyond memory: three
// factors of 1000 levels over 100 rows expand into 10^9 columns, 888 GB.
// The conversion is refused with the sizes before any of it is made (the
// system lent the records' block and the process was killed as its pages
// were written, or the conversion failed without a word).
TEST(KraterConvert, TermsBeyondMemoryAreRefusedBeforeAllocating) {
  std::vector<std::string> levels;
  for (int i = 0; i < 1000; ++i) levels.push_back("l" + std::to_string(i));
  std::vector<KMetaCol> mcols;
  std::vector<KCol> dcols;
  for (int f = 0; f < 3; ++f) {
    mcols.push_back({"f" + std::to_string(f), levels, 1});
    dcols.push_back({"f" + std::to_string(f), {}, std::vector<std::string>(100, "l3")});
  }
  KObj md, d, x;
  ASSERT_EQ(makeMeta(&md, mcols, {{0, 1, 2}}), 1);
  ASSERT_EQ(makeDataSet(&d, dcols), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(KraterMetaData_InputConvert(&x, &md, &d, nullptr), 3);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("The model's terms expand into 1000000000 columns of 100 rows, which need 888 GB; ", 0), 0u)
      << err;
  EXPECT_NE(err.find(" GB of memory are available\n"), std::string::npos) << err;
}
