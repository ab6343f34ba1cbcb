// Squash functions, the random stream, forward and backward passes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mining/neunet/neunet.h"

TEST(NeuNetSquash, ValuesAndDerivatives) {
  SetSoftmaxNorm(1.0);
  EXPECT_DOUBLE_EQ(softmax(100), std::exp(15.0));
  EXPECT_DOUBLE_EQ(softmax(-100), std::exp(-15.0));
  EXPECT_DOUBLE_EQ(d_logistic(0.5), 0.25);
  EXPECT_DOUBLE_EQ(d_tanh(-1), 0.0);
  for (double v : {-3.0, 0.0, 0.7}) {
    EXPECT_EQ(d_softmax(v), 1.0);
    EXPECT_EQ(d_logisticEntropy(v), 1.0);
  }
  // The gaussian's slope at x > 0, from its output, matches a central difference.
  for (double x : {0.3, 1.0, 2.2}) {
    const double e = 1e-6, fd = (gaussian(x + e) - gaussian(x - e)) / (2 * e);
    EXPECT_NEAR(d_gaussian(gaussian(x)), fd, 1e-8);
  }
}

TEST(NeuNetSquash, RandomStream) {
  // The first 32-bit word of the Mersenne twister for seed 5489 is 3499211612.
  setNeuNetSeed(5489);
  EXPECT_EQ(frandom() * 4294967296.0, 3499211612.0);
  setNeuNetSeed(11);
  const double a = normal_random(0, 1);
  setNeuNetSeed(11);
  EXPECT_EQ(normal_random(0, 1), a);
  setNeuNetSeed(11);
  EXPECT_EQ(normal_random(5, 0), 5.0);  // draws nothing
  EXPECT_EQ(normal_random(0, 1), a);
  for (int k = 0; k < 50; k++) {
    EXPECT_EQ(randN(1), 0);
    EXPECT_EQ(getrandom(3, 3), 3);
    int r = getrandom(-2, 2);
    EXPECT_TRUE(r >= -2 && r <= 2);
    double u = frandom();
    EXPECT_TRUE(u >= 0 && u < 1);
  }
}

namespace {
// A 1-input net with given output count whose output sums are all 0.
void ZeroNet(NeuNet& net, int outs) {
  int sizes[] = {1, outs};
  net.BuildLayeredNet(2, sizes);
  net.SetClassification(true);
  std::vector<double> w(net.GetNumWeights(), 0.0);
  net.SetWeights(w.data());
}
}  // namespace

TEST(NeuNetPasses, SoftmaxWithReferenceClass) {
  NeuNet net;
  ZeroNet(net, 3);
  double in = 0.4, out[3];
  net.CalculateOutputs(&in, out);
  for (double o : out) EXPECT_DOUBLE_EQ(o, 0.25);
  // Targets (0,0,0): the reference class is true and gets 1 - 0.75.
  double t[3] = {0, 0, 0};
  net.m_nNumCorrect = 0;
  EXPECT_DOUBLE_EQ(net.CalculateOutputError(t), -std::log(0.25));
  EXPECT_EQ(net.m_nNumCorrect, 1);
  // An input sum of 40 counts as 15.
  CHiddenNeuron* o = static_cast<CHiddenNeuron*>(net.GetNeuron(2));
  o->m_pConnections[1].weight = 40;
  net.CalculateOutputs(&in, out);
  const double S = std::exp(15.0) + 2.0;
  EXPECT_DOUBLE_EQ(out[0], std::exp(15.0) / (S + 1));
}

TEST(NeuNetPasses, ClassificationErrorAndHits) {
  NeuNet net;
  ZeroNet(net, 3);
  // Set the outputs directly to (0.1, 0.2, 0.3): the reference class 0.4 is largest.
  const double ys[3] = {0.1, 0.2, 0.3};
  int k = 0;
  for (node<CNeuron*>* n = net.m_OutputNeurons.GetFirstNode(); n; n = n->next) n->data->m_dOutput = ys[k++];
  double t[3] = {0, 0, 0};
  net.m_nNumCorrect = 0;
  EXPECT_DOUBLE_EQ(net.CalculateOutputError(t), -std::log(0.4));
  EXPECT_EQ(net.m_nNumCorrect, 1);
  EXPECT_THROW(
      {
        try {
          net.CalculateOutputError(nullptr);
        } catch (const char* s) {
          EXPECT_STREQ(s, "Ouch!");
          throw;
        }
      },
      const char*);
  // Two outputs with equal sums and targets (0, 1): a tie counts as a hit.
  NeuNet two;
  int sizes[] = {1, 2};
  two.BuildLayeredNet(2, sizes);
  two.SetClassification(true);
  std::vector<double> w = {0, 1, 0, 1};
  two.SetWeights(w.data());
  double in = 0, out[2], t2[2] = {0, 1};
  two.CalculateOutputs(&in, out);
  two.m_nNumCorrect = 0;
  two.CalculateOutputError(t2);
  EXPECT_EQ(two.m_nNumCorrect, 1);
  // Without classification: squared residual, hits untouched; unscaled
  // cross-entropy terms: 0 for target 0, -ln(1e-8) for target 1 at output 0.
  COutputNeuron o(9, &two);
  o.m_dOutput = 0.0;
  EXPECT_EQ(o.CalculateOutputError(0.0), 0.0);
  EXPECT_DOUBLE_EQ(o.CalculateOutputError(1.0), -std::log(1e-8));
}

TEST(NeuNetPasses, InputDerivativeThroughOneWeight) {
  for (int type = 1; type <= 4; type++) {
    NeuNet net;
    int sizes[] = {1, 1};
    net.BuildLayeredNet(2, sizes);
    net.SetSquashFunction(type, 0);
    double w[2] = {2.0, 0.5};
    net.SetWeights(w);
    double in = 0.3, d;
    net.Calc_dOutdI(&in, &d);
    EXPECT_DOUBLE_EQ(d, 2.0) << "type " << type;
  }
}

namespace {
struct Data {
  std::vector<std::vector<double>> x, t;
  std::vector<double*> xp, tp;
  void Point() {
    xp.clear();
    tp.clear();
    for (auto& r : x) xp.push_back(r.data());
    for (auto& r : t) tp.push_back(r.data());
  }
};
}  // namespace

// dEdW is the negative slope of the error: for cross-entropy exactly, for
// the squared residual (data range = neuron range) half of it.
TEST(NeuNetPasses, SlopesAgreeWithCentralDifferences) {
  for (int cls = 0; cls <= 2; cls++)
    for (int type = 1; type <= 4; type++) {
      NeuNet net;
      const int outs = cls == 2 ? 3 : 1;
      int sizes[] = {2, 3, outs};
      net.BuildLayeredNet(3, sizes);
      net.SetSquashFunction(type, 0);
      if (cls) net.SetClassification(true);
      else net.SetSquashFunction(2, 6);
      net.SeedRandom(17 + type);
      net.RandomizeWeights(1.0, FALSE);
      Data d;
      for (int p = 0; p < 5; p++) {
        d.x.push_back({frandom() * 2 - 1, frandom() * 2 - 1});
        std::vector<double> t(outs, 0.0);
        if (cls) t[p % outs] = (p % 2 == 0) ? 1.0 : 0.0;
        else t[0] = frandom();
        d.t.push_back(t);
      }
      d.Point();
      if (!cls) {
        net.SetScaleFactors(d.xp.data(), d.tp.data(), 5);
        COutputNeuron* o = static_cast<COutputNeuron*>(net.GetNeuron(6));
        o->m_dDataMin = 0.0;
        o->m_dDataMax = 1.0;
      }
      const int nw = net.GetNumWeights();
      std::vector<double> w(nw), grad(nw);
      net.GetWeights(w.data());
      net.Calc_dEdw(const_cast<const double**>(d.xp.data()), const_cast<const double**>(d.tp.data()), 5);
      net.GetdEdWs(grad.data());
      const double factor = cls ? -1.0 : -0.5;
      for (int k = 0; k < nw; k++) {
        const double e = 1e-6, keep = w[k];
        w[k] = keep + e;
        net.SetWeights(w.data());
        const double up = net.MeasureError(d.xp.data(), d.tp.data(), 5, 0);
        w[k] = keep - e;
        net.SetWeights(w.data());
        const double down = net.MeasureError(d.xp.data(), d.tp.data(), 5, 0);
        w[k] = keep;
        EXPECT_NEAR(grad[k], factor * (up - down) / (2 * e), 1e-6) << "cls " << cls << " type " << type << " w " << k;
      }
    }
}

TEST(NeuNetPasses, InversionLimits) {
  NeuNet net;
  int sizes[] = {2, 1};
  net.BuildLayeredNet(2, sizes);
  net.SetSquashFunction(1, 0);
  double w[3] = {1.0, 1.0, 0.0};
  net.SetWeights(w);
  // Outputs unscaled linear: the target is reached in the first step,
  // yet maxIter 1 reports the limit; the zero-width input never moves.
  double in[2] = {0.0, 0.25}, target = 0.45, mn[2] = {-1, 0.25}, mx[2] = {1, 0.25};
  EXPECT_FALSE(net.DoInversion(in, &target, 1e-9, 1, mn, mx, nullptr));
  EXPECT_DOUBLE_EQ(in[0], 0.2);
  EXPECT_EQ(in[1], 0.25);
}

// A network that does not classify, with its output unscaled: the error it
// reports is the loss its backward pass descends (dEdW the negative slope
// of the measured error, by central differences): the Bernoulli
// cross-entropy of a logistic output, that cross-entropy on (1 + y) / 2 of
// a tanh output, the squared residual of a linear one (dEdW half its
// slope).  Training then lowers the reported error.
TEST(NeuNetPasses, UnscaledOutputsReportTheLossTheyDescend) {
  for (int type : {1, 2, 3}) {
    NeuNet net;
    int sizes[] = {2, 3, 1};
    net.BuildLayeredNet(3, sizes);
    net.SetSquashFunction(2, 0);
    net.SetSquashFunction(type, 6);
    net.SeedRandom(23 + type);
    net.RandomizeWeights(1.0, FALSE);
    Data d;
    for (int p = 0; p < 8; p++) {
      d.x.push_back({frandom() * 2 - 1, frandom() * 2 - 1});
      const double u = frandom();
      d.t.push_back({type == 3 ? 2 * u - 1 : u});  // within the output's range
    }
    d.Point();
    // The reported error against its closed form from the outputs.
    double want = 0;
    for (int p = 0; p < 8; p++) {
      double y;
      net.CalculateOutputs(d.xp[p], &y);
      const double t = d.t[p][0];
      if (type == 1) want += (t - y) * (t - y);
      if (type == 2) want += -t * std::log(y) - (1 - t) * std::log(1 - y);
      if (type == 3) want += -(1 + t) / 2 * std::log((1 + y) / 2) - (1 - t) / 2 * std::log((1 - y) / 2);
    }
    EXPECT_NEAR(net.MeasureError(d.xp.data(), d.tp.data(), 8, 0), want, 1e-12 * (1 + want)) << type;
    const int nw = net.GetNumWeights();
    std::vector<double> w(nw), grad(nw);
    net.GetWeights(w.data());
    net.Calc_dEdw(const_cast<const double**>(d.xp.data()), const_cast<const double**>(d.tp.data()), 8);
    net.GetdEdWs(grad.data());
    const double factor = type == 1 ? -0.5 : -1.0;
    for (int k = 0; k < nw; k++) {
      const double e = 1e-6, keep = w[k];
      w[k] = keep + e;
      net.SetWeights(w.data());
      const double up = net.MeasureError(d.xp.data(), d.tp.data(), 8, 0);
      w[k] = keep - e;
      net.SetWeights(w.data());
      const double down = net.MeasureError(d.xp.data(), d.tp.data(), 8, 0);
      w[k] = keep;
      EXPECT_NEAR(grad[k], factor * (up - down) / (2 * e), 1e-6) << "type " << type << " w " << k;
    }
    net.SetWeights(w.data());
    // Small batch steps down the slope lower the reported error every epoch.
    net.SetLearningRate(0.01);
    double before = net.MeasureError(d.xp.data(), d.tp.data(), 8, 0);
    for (int epoch = 0; epoch < 50; epoch++) {
      net.TrainOneEpoch(d.xp.data(), d.tp.data(), 8, 3);
      const double now = net.MeasureError(d.xp.data(), d.tp.data(), 8, 0);
      EXPECT_LE(now, before) << "type " << type << " epoch " << epoch;
      before = now;
    }
  }
}
