// The neural-network fit: building networks from model descriptions,
// forward passes against a NumPy pass with the same weights
// (make_neunet_fixture.py), copies that keep the squash function, and the
// chunked and in-memory training statistics against closed forms.
#include "neunetfit.h"

#include "../dqk_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {
FactorInfo factor(const char* name, std::initializer_list<String> levels) {
  FactorInfo f;
  f.name = name;
  f.levels = levels;
  return f;
}

struct Var {
  const char* name;
  double min, max;
  std::initializer_list<String> levels;  // empty: continuous
};

// A description of the variables and one response (levels: categorical).
MiningModel describe(std::initializer_list<Var> vars, Var response) {
  MiningModel m;
  strVector names;
  for (const Var& v : vars) names.push_back(v.name);
  m.termMatrix = TMatrix<long>(names.size(), names.size(), names, names);
  m.variableStats = TMatrix<double>(names.size(), 4);
  size_t i = 0;
  for (const Var& v : vars) {
    m.termMatrix(i, i) = 1;
    m.variableStats(i, 0) = v.min, m.variableStats(i, 1) = v.max;
    if (v.levels.size()) m.factors.push_back(factor(v.name, v.levels));
    ++i;
  }
  m.responses.push_back(factor(response.name, response.levels));
  m.responseStats = TMatrix<double>(1, 4);
  m.responseStats(0, 0) = response.min, m.responseStats(0, 1) = response.max;
  return m;
}

void fixedWeights(NeuNetFit& f) {
  std::vector<double> w((size_t)f.GetNumWeights());
  for (size_t k = 0; k < w.size(); ++k) w[k] = 0.1 * (double)((7 * (long)k) % 11 - 5);
  f.SetWeights(w.data());
}

std::vector<double> outputs(NeuNetFit& f, std::vector<double> in) {
  std::vector<double> out((size_t)f.m_nNumOutputNeurons);
  f.CalculateOutputs(in.data(), out.data());
  return out;
}

CInputNeuron* input(NeuNetFit& f, int k) {
  node<CNeuron*>* n = f.m_InputNeurons.GetFirstNode();
  while (k-- > 0) n = n->next;
  return static_cast<CInputNeuron*>(n->data);
}

MiningModel regressionModel() { return describe({{"x1", 0, 10, {}}, {"x2", -3, 1, {}}}, {"y", -2, 6, {}}); }
MiningModel classModel() {
  return describe({{"x", -1, 3, {}}, {"f", 0, 0, {"u", "v", "w"}}}, {"y", 0, 0, {"a", "b", "c", "d"}});
}
}  // namespace

TEST(NeuNetFit, Building) {
  NeuNetFit f;
  f.setModel(classModel());
  EXPECT_EQ(f.modelName, "y: ()");
  f.init(1, 3, 2);
  EXPECT_TRUE(f.valid(false));
  EXPECT_EQ(f.m_nNumInputNeurons, 4);
  EXPECT_EQ(f.m_nNumOutputNeurons, 3);
  EXPECT_EQ(f.m_nNumHiddenNeurons, 3);
  EXPECT_TRUE(f.m_bClassification);
  EXPECT_EQ(f.responseMeans.nrow(), 1u);
  EXPECT_EQ(f.responseMeans.ncol(), 3u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(input(f, k)->m_bAutoScale != 0, k == 0) << k;
  EXPECT_EQ(f.m_HiddenNeurons.GetFirstNode()->data->m_nID, 0);

  // Layers asked for: 4 build one, 2 build two, 0 leave no hidden neuron.
  struct Case { size_t layers; int hidden; bool valid; } cases[] = {{4, 5, true}, {2, 10, true}, {0, 0, false}};
  for (const Case& c : cases) {
    f.init(c.layers, 5, 2);
    EXPECT_EQ(f.m_nNumHiddenNeurons, c.hidden) << c.layers;
    EXPECT_EQ(f.valid(false), c.valid) << c.layers;
  }

  // Constant ranges are widened.
  NeuNetFit g;
  g.setModel(describe({{"a", 5, 5, {}}, {"b", 0, 0, {}}}, {"y", 0, 1, {}}));
  g.init(1, 2, 0);
  EXPECT_DOUBLE_EQ(input(g, 0)->m_dDataMin, 5 * 0.999);
  EXPECT_DOUBLE_EQ(input(g, 0)->m_dDataMax, 5 * 1.001);
  EXPECT_EQ(input(g, 1)->m_dDataMin, -1e-6);
  EXPECT_EQ(input(g, 1)->m_dDataMax, 1e-6);
  EXPECT_FALSE(g.m_bClassification);

  MiningModel none = regressionModel();
  none.responses.clear();
  EXPECT_DQK(g.setModel(none), "Invalid dependent variable index 0. Model has 0 dependent variables");
  NeuNetFit empty;
  EXPECT_DQK(empty.init(1, 2, 0), "invalid neural network model object");
  EXPECT_DQK(empty.init(2), "invalid neural network object");
  // An existing network checked against another description.
  f.init(1, 3, 2);
  NeuNetFit other(f);
  other.setModel(regressionModel());
  EXPECT_DQK(other.init(2), "input data is not compatible with the existing neural network");
  MiningModel three = classModel();
  three.responses[0].levels = strVector{"a", "b", "c"};
  other.setModel(three);
  EXPECT_DQK(other.init(2), "the dependent variable has 3 class levels, but the neural network expects 4");
}

TEST(NeuNetFit, ForwardPassAgainstNumPy) {
  std::ifstream in(std::string(VOREL_TEST_DIR) + "/neunet_forward.txt");
  for (int which = 0; which < 2; ++which) {
    std::string kind;
    int n;
    ASSERT_TRUE(in >> kind >> n);
    NeuNetFit f;
    f.setModel(kind == "regression" ? regressionModel() : classModel());
    f.init(1, 3, 2);
    fixedWeights(f);
    for (int r = 0; r < n; ++r) {
      double a, b;
      in >> a >> b;
      std::vector<double> x = {a, b};
      if (kind != "regression") x = {a, double(b == 0), double(b == 1), double(b == 2)};
      std::vector<double> got = outputs(f, x);
      for (double& g : got) {
        double want;
        in >> want;
        EXPECT_NEAR(g, want, 1e-12) << kind << " row " << r;
      }
      // A copy computes the same.
      NeuNetFit copy(f);
      EXPECT_EQ(outputs(copy, x), got);
    }
  }
}

TEST(NeuNetFit, CopyKeepsTheSquash) {
  NeuNetFit f;
  f.squashType = 3;  // tanh
  f.setModel(regressionModel());
  f.init(2, 3, 2);
  fixedWeights(f);
  NeuNetFit copy(f);
  node<CNeuron*>* h = copy.m_HiddenNeurons.GetLastNode();
  EXPECT_EQ(h->data->m_eSquashType, 3);
  EXPECT_EQ(copy.m_OutputNeurons.GetFirstNode()->data->m_eSquashType, 3);
  for (std::vector<double> x : {std::vector<double>{1, -2}, std::vector<double>{8, 0.5}})
    EXPECT_EQ(outputs(copy, x), outputs(f, x));
  // A connection from a neuron not yet built is refused.
  NeuNetFit bad;
  CHiddenNeuron* late = static_cast<CHiddenNeuron*>(f.m_HiddenNeurons.GetLastNode()->data);
  NeuronList inputs, hidden, outs;
  hidden.Add(late);  // its sources (the previous layer) are missing
  EXPECT_DQK(bad.construct(inputs, hidden, outs), "bad neural network. Missing node 3");
}

TEST(NeuNetFit, ChunkedStatistics) {
  // Regression: null deviance n var(y) (population variance), accuracy
  // 1 - error / null deviance with the weights fixed during a batch epoch.
  const int n = 20;
  TMatrix<double> X(n, 2), Y(n, 1);
  double mean = 0;
  for (int r = 0; r < n; ++r) {
    X(r, 0) = 0.5 * r, X(r, 1) = -3 + 0.2 * r;
    Y(r, 0) = -2 + 0.4 * r - 0.01 * r * r;
    mean += Y(r, 0) / n;
  }
  double ss = 0;
  for (int r = 0; r < n; ++r) ss += (Y(r, 0) - mean) * (Y(r, 0) - mean);
  NeuNetFit f;
  f.setModel(regressionModel());
  f.init(1, 3, 2);
  fixedWeights(f);
  NeuNetFit before(f);
  double err = 0;
  for (int r = 0; r < n; ++r) {
    double e = outputs(before, {X(r, 0), X(r, 1)})[0] - Y(r, 0);
    err += e * e;
  }
  for (int start = 0; start < n; start += 8) {
    const int m = std::min(8, n - start);
    TMatrix<double> x(m, 2), y(m, 1);
    for (int r = 0; r < m; ++r) x(r, 0) = X(start + r, 0), x(r, 1) = X(start + r, 1), y(r, 0) = Y(start + r, 0);
    f.rowBind(x, y);
  }
  const double acc = f.endEpoch();
  EXPECT_NEAR(f.nullDeviance, ss, 1e-9 * ss);
  EXPECT_NEAR(f.responseMeans(0), mean, 1e-12);
  EXPECT_NEAR(acc, std::max(0.0, 1 - err / ss), 1e-9);
  EXPECT_EQ(f.epochCount, 1u);
  EXPECT_DQK(f.rowBind(TMatrix<double>(10, 2), TMatrix<double>(9, 1)),
             "number of rows does not match for inputs and outputs");
  EXPECT_EQ(f.rowCount, n);

  // Classification: null deviance 2 n H(p) in natural logarithms; accuracy
  // the share of rows whose class has the largest output.
  NeuNetFit c;
  c.setModel(classModel());
  c.init(1, 3, 2);
  fixedWeights(c);
  NeuNetFit cb(c);
  const int counts[4] = {5, 3, 8, 4};
  TMatrix<double> cx(20, 4), cy(20, 3);
  cx.set(0), cy.set(0);
  int r = 0, hits = 0;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < counts[k]; ++j, ++r) {
      cx(r, 0) = -1 + 0.2 * r;
      cx(r, 1 + r % 3) = 1;
      if (k < 3) cy(r, k) = 1;
      std::vector<double> o = outputs(cb, {cx(r, 0), cx(r, 1), cx(r, 2), cx(r, 3)});
      o.push_back(1 - o[0] - o[1] - o[2]);
      int best = 0;
      for (int q = 1; q < 4; ++q)
        if (o[q] > o[best]) best = q;
      hits += best == k;
    }
  c.rowBind(cx, cy);
  const double cacc = c.endEpoch();
  double h = 0;
  for (int k = 0; k < 4; ++k) h -= counts[k] / 20.0 * std::log(counts[k] / 20.0);
  EXPECT_NEAR(c.nullDeviance, 2 * 20 * h, 1e-9);
  EXPECT_DOUBLE_EQ(cacc, hits / 20.0);
  // No rows: no accuracy.
  c.beginEpoch();
  EXPECT_TRUE(std::isnan(c.computeAccuracy()));
}

TEST(NeuNetFit, TrainingHelpers) {
  NeuNetFit f;
  f.setModel(regressionModel());
  f.init(1, 3, 2);
  fixedWeights(f);
  TMatrix<double> X(6, 2), Y(6, 1);
  for (int r = 0; r < 6; ++r) X(r, 0) = r, X(r, 1) = -1 + 0.3 * r, Y(r, 0) = 0.5 * r - 1;

  // maxEpochs 3: two epochs, as two library epochs give.
  NeuNetFit twice(f);
  std::vector<std::vector<double>> xs(6), ys(6);
  std::vector<double*> in, out;
  for (int r = 0; r < 6; ++r) {
    xs[r] = {X(r, 0), X(r, 1)}, ys[r] = {Y(r, 0)};
    in.push_back(xs[r].data()), out.push_back(ys[r].data());
  }
  twice.TrainOneEpoch(in.data(), out.data(), 6, 2);
  twice.TrainOneEpoch(in.data(), out.data(), 6, 2);
  NeuNetFit three(f);
  three.doEpochs(X, Y, 3, 2.0, -1.0);
  EXPECT_EQ(three.epochCount, 3u);
  EXPECT_EQ(three.lastError(), "");
  std::vector<double> a((size_t)f.GetNumWeights()), b(a.size());
  twice.GetWeights(a.data());
  three.GetWeights(b.data());
  EXPECT_EQ(a, b);
  NeuNetFit one(f);
  one.doEpochs(X, Y, 1, 2.0, -1.0);
  one.GetWeights(b.data());
  f.GetWeights(a.data());
  EXPECT_EQ(a, b);

  // Failures give NaN and keep the message.
  EXPECT_TRUE(std::isnan(one.doEpochs(X, TMatrix<double>(5, 1), 3, 2.0, -1.0)));
  EXPECT_EQ(one.lastError(), "number of rows does not match for inputs and outputs");
  std::vector<double*> shortOut(out.begin(), out.end() - 1);
  EXPECT_TRUE(std::isnan(one.doEpoch(2, in, 1, shortOut)));
  EXPECT_EQ(one.lastError(), "number of rows does not match for inputs and outputs");
  EXPECT_FALSE(std::isnan(one.doEpoch(2, in, 1, out)));

  // The gradient cache: 0 after a restart, then 1 for the same gradient.
  f.rowBind(X, Y);
  f.eraseGradientCache();
  EXPECT_EQ(f.cacheGradient(), 0.0);
  EXPECT_EQ(f.cacheGradient(), 1.0);

  // The largest derivative keeps its sign; the first of equal ones stays.
  CHiddenNeuron* h = static_cast<CHiddenNeuron*>(f.m_HiddenNeurons.GetLastNode()->data);
  for (node<CNeuron*>* n = f.m_HiddenNeurons.GetFirstNode(); n; n = n->next) {
    CHiddenNeuron* k = static_cast<CHiddenNeuron*>(n->data);
    for (int i = 0; i < k->m_nNumConnections; ++i) k->m_pConnections[i].dEdW = 0;
  }
  for (node<CNeuron*>* n = f.m_OutputNeurons.GetFirstNode(); n; n = n->next) {
    CHiddenNeuron* k = static_cast<CHiddenNeuron*>(n->data);
    for (int i = 0; i < k->m_nNumConnections; ++i) k->m_pConnections[i].dEdW = 0;
  }
  h->m_pConnections[0].dEdW = -3;
  h->m_pConnections[1].dEdW = 3;
  EXPECT_EQ(f.getMaxDelta(), -3);

  f.trainMethod = 9;
  EXPECT_DQK(f.beginEpoch(),
             "cannot use an in-memory leaning method, powell, with out-of-memory data. Use a batch/online leaning "
             "method or increase the chunk size.");
}

// A chunked epoch (three chunks, 25 rows of a 2-9-1 network, methods 0, 2
// and 4, and the softmax classifier) leaves the weights, slopes, deltas
// and epoch error bit for bit as the network's own row-by-row operations
// on a copy: forward pass, output error, node deltas, slopes added.
TEST(NeuNetFit, ChunkedEpochEqualsTheRowByRowPasses) {
  for (int method : {0, 2, 4, -1}) {
    const bool cls = method < 0;
    NeuNetFit f;
    f.setModel(cls ? classModel() : regressionModel());
    f.init(1, 9, cls ? 2 : method);
    const int p = cls ? 4 : 2, q = cls ? 3 : 1, n = 25;
    TMatrix<double> X(n, p), Y(n, q);
    Y.set(0);
    for (int r = 0; r < n; ++r) {
      for (int j = 0; j < p; ++j) X(r, j) = std::sin(1.7 * r + j) * 4;
      if (cls) Y(r, r % 3) = r % 4 == 3 ? 0 : 1;
      else Y(r, 0) = std::cos(0.3 * r) * 3;
    }
    NeuNet b(f);  // the twin, stepped by hand
    for (int epoch = 0; epoch < 2; ++epoch) {
      if (epoch > 0) f.beginEpoch();
      b.ClearFeedbackSums();
      if (method >= 2 || cls) b.ClearWeightDeltas();
      double total = 0;
      for (int start = 0; start < n; start += 10) {
        const int m = std::min(10, n - start);
        TMatrix<double> x(m, p), y(m, q);
        double sum = 0;
        for (int r = 0; r < m; ++r) {
          std::vector<double> in(p), out(q);
          for (int j = 0; j < p; ++j) x(r, j) = in[j] = X(start + r, j);
          for (int j = 0; j < q; ++j) y(r, j) = out[j] = Y(start + r, j);
          b.ForwardProp(in.data());
          sum += b.CalculateOutputError(out.data());
          b.CalcNodeDeltas(out.data());
          b.IncrementWeightDeltas();
        }
        total += sum;
        f.rowBind(x, y);
        if (method == 0) {
          b.SetWeightDeltas();
          for (node<CNeuron*>* nd = b.GetLastNode(); nd; nd = b.GetPrevNode())
            nd->data->UpdateWeightsDeltaRuleWithMomentum();
        }
      }
      if (method != 0)
        for (node<CNeuron*>* nd = b.GetLastNode(); nd; nd = b.GetPrevNode()) {
          if (method == 4) nd->data->UpdateWeightsBatchRPROP();
          else nd->data->UpdateWeightsDeltaRuleWithMomentum();
        }
      f.endEpoch();
      EXPECT_EQ(f.m_dEpochError, total) << method;
      const int nw = b.GetNumWeights();
      std::vector<double> wa(nw), wb(nw), ga(nw), gb(nw);
      f.GetWeights(wa.data());
      b.GetWeights(wb.data());
      f.GetdEdWs(ga.data());
      b.GetdEdWs(gb.data());
      EXPECT_EQ(wa, wb) << method;
      EXPECT_EQ(ga, gb) << method;
      for (int id = 1; id <= b.m_nNumNeurons; id++) {
        EXPECT_EQ(f.GetNeuron(id)->m_dDelta, b.GetNeuron(id)->m_dDelta) << method << " id " << id;
        EXPECT_EQ(f.GetNeuron(id)->m_dErrorSum, b.GetNeuron(id)->m_dErrorSum) << method << " id " << id;
      }
    }
  }
}
