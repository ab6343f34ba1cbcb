// Update rules and training epochs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mining/neunet/neunet.h"

namespace {
// One connection from a source with output 1 on a net with default parameters.
struct OneWeight {
  NeuNet net;
  CInputNeuron src{1, &net};
  CHiddenNeuron n{2, &net};
  CConnection& c() { return n.m_pConnections[0]; }
  OneWeight() {
    src.m_dOutput = 1.0;
    n.AddForwardConnection(&src);
  }
};

struct Patterns {
  std::vector<std::vector<double>> x, t;
  std::vector<double*> xp, tp;
  void Add(std::vector<double> in, std::vector<double> out) {
    x.push_back(in);
    t.push_back(out);
  }
  void Point() {
    xp.clear();
    tp.clear();
    for (auto& r : x) xp.push_back(r.data());
    for (auto& r : t) tp.push_back(r.data());
  }
  int n() const { return static_cast<int>(x.size()); }
};
}  // namespace

TEST(NeuNetRules, RpropQuickpropAndClamp) {
  struct Case {
    const char* what;
    int rule;  // 0 R, 1 Q, 2 M, 3 D
    double w, g, prev, last, lr;
    double w1, lr1, prev1, last1;
  };
  const Case cases[] = {
      // |g * prev| < 1e-9: step by the sign of g, step size kept.
      {"R no sign information", 0, 1.0, 1e-5, 5e-5, 0.0, 0.1, 1.1, 0.1, 1e-5, 0.1},
      // same sign: step grows by 1.2.
      {"R same sign", 0, 1.0, -2.0, -1.0, 0.0, 0.1, 0.88, 0.12, -2.0, -0.12},
      // sign change: the last change is taken back, prev cleared, step halved.
      {"R sign change", 0, 1.3, -2.0, 1.0, 0.3, 0.1, 1.0, 0.05, 0.0, -0.3},
      // step size bounded by 50 and by 1e-6.
      {"R max step", 0, 0.0, 1.0, 1.0, 0.0, 45.0, 50.0, 50.0, 1.0, 50.0},
      {"R min step", 0, 0.0, 1.0, -1.0, 0.0, 1.5e-6, 0.0, 1e-6, 0.0, 0.0},
      // Q with last_dW 0: a plain gradient step -lr * s, s = -g.
      {"Q plain step", 1, 0.5, 2.0, 0.0, 0.0, 0.1, 0.7, 0.1, -2.0, 0.2},
      // Q, last_dW > 0, s <= shrink * prev: the maximum growth mu * last.
      {"Q max growth", 1, 0.0, 1.0, -0.1, 0.1, 0.1, 0.1 + 0.175, 0.1, -1.0, 0.275},
      // Q, |diff| <= 1e-4: no quadratic term, only the gradient part.
      {"Q no quadratic", 1, 0.0, -1.0, 1.00005, 0.1, 0.1, 0.0, 0.1, 1.0, 0.0},
      // clamps at the weight limit 100 (M), but not under rule D.
      {"M clamp", 2, 99.0, 100.0, 0.0, 0.0, 0.1, 100.0, 0.1, 100.0, 1.0},
      {"D no clamp", 3, 99.0, 100.0, 0.0, 0.0, 0.1, 109.0, 0.1, 0.0, 0.0},
  };
  for (const Case& k : cases) {
    OneWeight o;
    o.c().weight = k.w;
    o.c().dEdW = k.g;
    o.c().prev_dEdW = k.prev;
    o.c().last_dW = k.last;
    o.c().learnRate = k.lr;
    switch (k.rule) {
      case 0: o.n.UpdateWeightsBatchRPROP(); break;
      case 1: o.n.UpdateWeightsBatchQUICKPROP(); break;
      case 2: o.n.UpdateWeightsDeltaRuleWithMomentum(); break;
      default: o.n.UpdateWeightsDeltaRule(); break;
    }
    EXPECT_NEAR(o.c().weight, k.w1, 1e-12) << k.what;
    EXPECT_NEAR(o.c().learnRate, k.lr1, 1e-12) << k.what;
    EXPECT_NEAR(o.c().prev_dEdW, k.prev1, 1e-12) << k.what;
    EXPECT_NEAR(o.c().last_dW, k.last1, 1e-12) << k.what;
  }
}

TEST(NeuNetRules, PerturbKeepsSignsAndZeros) {
  OneWeight o;
  o.n.AddForwardConnection(&o.src, -2.0, 0.1, 0, 0, 0, 0);
  o.n.AddForwardConnection(&o.src, 0.0, 0.1, 0, 0, 0, 0);
  o.c().weight = 3.0;
  setNeuNetSeed(5);
  o.n.PerturbWeights(0.5);
  EXPECT_TRUE(o.n.m_pConnections[0].weight >= 3.0 && o.n.m_pConnections[0].weight < 4.5);
  EXPECT_TRUE(o.n.m_pConnections[1].weight <= -2.0 && o.n.m_pConnections[1].weight > -3.0);
  EXPECT_EQ(o.n.m_pConnections[2].weight, 0.0);
}

TEST(NeuNetTraining, BatchDeltaRuleStep) {
  NeuNet net;
  int sizes[] = {2, 2, 1};
  net.BuildLayeredNet(3, sizes);
  net.SeedRandom(1);
  net.RandomizeWeights(0.8, FALSE);
  Patterns p;
  p.Add({0.3, -0.6}, {0.9});
  p.Point();
  net.SetScaleFactors(p.xp.data(), p.tp.data(), 1);
  const int nw = net.GetNumWeights();
  std::vector<double> before(nw), after(nw), expect(nw);
  net.GetWeights(before.data());
  // The expected change from the slopes of the same pattern.
  net.Calc_dEdw(const_cast<const double**>(p.xp.data()), const_cast<const double**>(p.tp.data()), 1);
  std::vector<double> slope(nw);
  net.GetdEdWs(slope.data());
  net.TrainOneEpoch(p.xp.data(), p.tp.data(), 1, 3);
  net.GetWeights(after.data());
  // dEdW = source output x delta, so the step is exactly 0.1 times it.
  for (int k = 0; k < nw; k++) EXPECT_EQ(after[k], before[k] + 0.1 * slope[k]);
}

TEST(NeuNetTraining, ObjectiveClampsCoordinates) {
  NeuNet net;
  int sizes[] = {1, 1};
  net.BuildLayeredNet(2, sizes);
  Patterns p;
  p.Add({0.5}, {0.2});
  p.Point();
  // Outside an epoch the objectives have no network.
  double x0[3] = {0, 250, 1};
  EXPECT_EQ(conjgrad_training_func(x0), 1000.0);
  // Method 9 on a net whose weights start beyond the limit stores them clamped.
  double w[2] = {250, -300};
  net.SetWeights(w);
  net.m_dWeightLimit = 100;
  net.TrainOneEpoch(p.xp.data(), p.tp.data(), 1, 9);
  net.GetWeights(w);
  EXPECT_LE(std::fabs(w[0]), 100.0);
  EXPECT_LE(std::fabs(w[1]), 100.0);
}

TEST(NeuNetTraining, EvolutionaryNeverWorse) {
  NeuNet net;
  int sizes[] = {2, 2, 1};
  net.BuildLayeredNet(3, sizes);
  net.SeedRandom(9);
  net.RandomizeWeights(0.5, FALSE);
  net.m_nGAPopSize = 12;
  Patterns p;
  p.Add({0, 0}, {0});
  p.Add({0, 1}, {1});
  p.Add({1, 0}, {1});
  p.Add({1, 1}, {0});
  p.Point();
  net.SetScaleFactors(p.xp.data(), p.tp.data(), 4);
  double start = net.MeasureError(p.xp.data(), p.tp.data(), 4, 0);
  for (int e = 0; e < 10; e++) {
    double r = net.TrainOneEpoch(p.xp.data(), p.tp.data(), 4, 10);
    EXPECT_LE(r, start + 1e-15);
    EXPECT_DOUBLE_EQ(net.MeasureError(p.xp.data(), p.tp.data(), 4, 0), r);
    start = r;
  }
  ASSERT_NE(net.m_pGA, nullptr);
}

namespace {
// Train a 2-3-1 logistic net on XOR or a 1-6-1 net on a sampled sine.
double Train(int method, bool sine, long seed, int epochs, std::vector<double>* weights = nullptr) {
  NeuNet net;
  Patterns p;
  if (sine) {
    int sizes[] = {1, 6, 1};
    net.BuildLayeredNet(3, sizes);
    for (int k = 0; k < 25; k++) {
      double x = -3.0 + 6.0 * k / 24.0;
      p.Add({x}, {std::sin(x)});
    }
  } else {
    int sizes[] = {2, 3, 1};
    net.BuildLayeredNet(3, sizes);
    p.Add({0, 0}, {0});
    p.Add({0, 1}, {1});
    p.Add({1, 0}, {1});
    p.Add({1, 1}, {0});
  }
  p.Point();
  net.SetScaleFactors(p.xp.data(), p.tp.data(), p.n());
  net.SeedRandom(static_cast<unsigned>(seed));
  net.RandomizeWeights(0.7, FALSE);
  if (method <= 3) net.SetLearningRate(method <= 1 ? 0.5 : 0.5);
  if (method == 0 || method == 2) net.SetMomentum(0.5);
  for (int e = 0; e < epochs; e++) net.TrainOneEpoch(p.xp.data(), p.tp.data(), p.n(), method);
  if (weights) {
    weights->resize(net.GetNumWeights());
    net.GetWeights(weights->data());
  }
  return net.MeasureError(p.xp.data(), p.tp.data(), p.n(), 0) / p.n();
}
}  // namespace

// The mean squared error left after 500 epochs from seeds 1..3 (the best of
// three): RPROP and QuickProp well below the error of a constant guess
// (0.25 on XOR, about 0.46 on the sine), back-propagation at least halving it.
TEST(NeuNetTraining, MethodsLearnXorAndSine) {
  struct Case { int method; bool sine; double below; };
  const Case cases[] = {{4, false, 0.01}, {5, false, 0.05}, {3, false, 0.125}, {1, false, 0.125},
                        {4, true, 0.03},  {5, true, 0.05},  {3, true, 0.23},   {1, true, 0.23},
                        {7, true, 0.01},  {8, true, 0.05},  {6, false, 0.125}};
  for (const Case& c : cases) {
    double best = 1e9;
    for (long seed = 1; seed <= 3; seed++) best = std::min(best, Train(c.method, c.sine, seed, 500));
    EXPECT_LT(best, c.below) << "method " << c.method << (c.sine ? " sine" : " xor");
  }
}

TEST(NeuNetTraining, SameSeedSameWeights) {
  for (int method : {0, 4, 7, 10}) {
    std::vector<double> a, b;
    Train(method, false, 4, 20, &a);
    Train(method, false, 4, 20, &b);
    EXPECT_EQ(a, b) << "method " << method;
  }
}

TEST(NeuNetTraining, WorkspaceBelongsToItsNetwork) {
  Patterns p;
  p.Add({0.1, 0.2}, {0.3});
  p.Add({0.4, 0.1}, {0.8});
  p.Point();
  NeuNet* a = new NeuNet;
  int sa[] = {2, 2, 1};
  a->BuildLayeredNet(3, sa);
  a->TrainOneEpoch(p.xp.data(), p.tp.data(), 2, 8);
  ASSERT_NE(g, nullptr);
  double* mine = g;
  {
    NeuNet other;  // a network that never trained frees nothing
    int so[] = {2, 5, 1};
    other.BuildLayeredNet(3, so);
    NeuNet copy(*a);  // nor does a copy
    EXPECT_EQ(copy.m_nWorkspaceDim, 0);
  }
  EXPECT_EQ(g, mine);
  delete a;
  EXPECT_EQ(g, nullptr);
  EXPECT_EQ(hessin, nullptr);
}

// A batch epoch leaves exactly what the network's own passes and update
// rules give: errors, slopes, deltas and weights, bit for bit.
TEST(NeuNetTraining, BatchEpochEqualsItsSteps) {
  // Kinds 5 and 6 are wider layered networks (layers of 9 and 21 hidden
  // neurons and 3 outputs; kind 6 with noise on its inputs).
  struct Case { int kind, type, method; };
  const Case cases[] = {{0, 2, 4}, {0, 4, 5}, {1, 3, 2}, {2, 2, 6}, {3, 1, 3}, {4, 3, 4}, {5, 2, 4}, {6, 3, 2}};
  for (const Case& c : cases) {
    NeuNet a;
    int sizes[] = {3, 4, 2}, wide[] = {3, 9, 3}, wider[] = {3, 21, 5, 3};
    if (c.kind == 1) a.BuildFullyConnectedNet(3, 3, 2);
    else if (c.kind == 4) a.BuildFullyConnectedElmanNet(3, 2, 2);
    else if (c.kind == 5) a.BuildLayeredNet(3, wide);
    else if (c.kind == 6) a.BuildLayeredNet(4, wider);
    else a.BuildLayeredNet(3, sizes);
    if (c.kind == 6) a.m_dInputNoise = 0.1;
    a.SetSquashFunction(c.type, 0);
    if (c.kind == 2 || c.kind == 3) a.SetClassification(true);
    a.SeedRandom(12);
    a.RandomizeWeights(1.0, FALSE);
    a.SetMomentum(0.3);
    Patterns p;
    for (int k = 0; k < 7; k++) {
      std::vector<double> t = {frandom(), frandom()};
      if (c.kind == 2 || c.kind == 3) t = {double(k % 3 == 0), double(k % 3 == 1)};
      if (c.kind >= 5) t.push_back(frandom());
      p.Add({frandom(), frandom() - 0.5, 2 * frandom()}, t);
    }
    p.Point();
    if (c.kind != 2 && c.kind != 3 && c.type != 1) a.SetScaleFactors(p.xp.data(), p.tp.data(), 7);
    NeuNet b(a);
    for (int e = 0; e < 3; e++) {
      setNeuNetSeed(40 + e);  // the input noise's draws
      const double ea = a.TrainOneEpoch(p.xp.data(), p.tp.data(), 7, c.method);
      // The same epoch step by step through the network's operations.
      setNeuNetSeed(40 + e);
      b.ClearFeedbackSums();
      const double eb =
          b.Calc_dEdw(const_cast<const double**>(p.xp.data()), const_cast<const double**>(p.tp.data()), 7);
      for (node<CNeuron*>* nd = b.GetLastNode(); nd; nd = b.GetPrevNode()) {
        CNeuron* n = nd->data;
        if (c.method == 2) n->UpdateWeightsDeltaRuleWithMomentum();
        else if (c.method == 3) n->UpdateWeightsDeltaRule();
        else if (c.method == 4) n->UpdateWeightsBatchRPROP();
        else if (c.method == 5) n->UpdateWeightsBatchQUICKPROP();
        else {
          n->UpdateLrates_DBD();
          n->UpdateWeightsDeltaRuleWithMomentum();
        }
      }
      EXPECT_EQ(ea, eb) << "case " << c.kind << " epoch " << e;
      const int nw = a.GetNumWeights();
      std::vector<double> wa(nw), wb(nw), ga(nw), gb(nw);
      a.GetWeights(wa.data());
      b.GetWeights(wb.data());
      a.GetdEdWs(ga.data());
      b.GetdEdWs(gb.data());
      EXPECT_EQ(wa, wb) << "case " << c.kind;
      EXPECT_EQ(ga, gb) << "case " << c.kind;
      for (int id = 1; id <= a.m_nNumNeurons; id++) {
        EXPECT_EQ(a.GetNeuron(id)->m_dDelta, b.GetNeuron(id)->m_dDelta) << "case " << c.kind << " id " << id;
        EXPECT_EQ(a.GetNeuron(id)->m_dErrorSum, b.GetNeuron(id)->m_dErrorSum);
      }
    }
  }
}

// An on-line epoch equals its patterns drawn from the stream, each followed
// by the network's backward pass, its slopes and the update rule.
TEST(NeuNetTraining, OnlineEpochEqualsItsSteps) {
  // The second network is wider (9 hidden neurons, 3 outputs), has noise
  // on its inputs and a weight limit that the momentum rule runs into.
  for (int wide : {0, 1})
    for (int method : {0, 1}) {
      NeuNet a;
      int sizes[] = {2, 3, 1}, wider[] = {4, 9, 3};
      a.BuildLayeredNet(3, wide ? wider : sizes);
      const int nin = wide ? 4 : 2, nout = wide ? 3 : 1;
      if (wide) a.m_dInputNoise = 0.05, a.m_dWeightLimit = 0.6;
      a.SeedRandom(5);
      a.RandomizeWeights(1.0, FALSE);
      a.SetMomentum(0.4);
      if (wide) a.SetLearningRate(0.9);
      Patterns p;
      for (int k = 0; k < 6; k++) {
        std::vector<double> x, t;
        for (int i = 0; i < nin; i++) x.push_back(frandom());
        for (int o = 0; o < nout; o++) t.push_back(frandom());
        p.Add(x, t);
      }
      p.Point();
      a.SetScaleFactors(p.xp.data(), p.tp.data(), 6);
      NeuNet b(a);
      for (int e = 0; e < 2; e++) {
        setNeuNetSeed(77 + e);
        const double ea = a.TrainOneEpoch(p.xp.data(), p.tp.data(), 6, method);
        setNeuNetSeed(77 + e);
        b.ClearFeedbackSums();
        double eb = 0;
        for (int k = 0; k < 6; k++) {
          const int q = getrandom(0, 5);
          b.ForwardProp(p.xp[q]);
          eb += b.CalculateOutputError(p.tp[q]);
          b.CalcNodeDeltas(p.tp[q]);
          b.SetWeightDeltas();
          for (node<CNeuron*>* nd = b.GetLastNode(); nd; nd = b.GetPrevNode())
            method == 0 ? nd->data->UpdateWeightsDeltaRuleWithMomentum() : nd->data->UpdateWeightsDeltaRule();
        }
        EXPECT_EQ(ea, eb);
        const int nw = a.GetNumWeights();
        std::vector<double> wa(nw), wb(nw), ga(nw), gb(nw);
        a.GetWeights(wa.data());
        b.GetWeights(wb.data());
        a.GetdEdWs(ga.data());
        b.GetdEdWs(gb.data());
        EXPECT_EQ(wa, wb) << "method " << method << " wide " << wide;
        EXPECT_EQ(ga, gb) << "method " << method << " wide " << wide;
        for (int id = 1; id <= a.m_nNumNeurons; id++) {
          EXPECT_EQ(a.GetNeuron(id)->m_dDelta, b.GetNeuron(id)->m_dDelta) << "id " << id;
          EXPECT_EQ(a.GetNeuron(id)->m_dErrorSum, b.GetNeuron(id)->m_dErrorSum) << "id " << id;
        }
        if (wide && method == 0) {
          double top = 0;
          for (double w : wa) top = std::max(top, std::fabs(w));
          EXPECT_EQ(top, 0.6);  // the limit was reached
        }
      }
    }
}
