// Training behaviour beside libfann's: the same topology (logistic hidden
// and output neurons), the same patterns and the same epoch budget; the
// best of three seeds per library.  Ours must reach a training error of the
// same order: at most 10 times libfann's, or below 1e-3 where both learn
// the problem exactly.
#include <gtest/gtest.h>

#include <doublefann.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "mining/neunet/neunet.h"

namespace {
struct Problem {
  int nIn, nHidden;
  std::vector<std::vector<double>> x, t;
};

Problem Xor() { return {2, 3, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {{0}, {1}, {1}, {0}}}; }
Problem Sine() {
  Problem p{1, 6, {}, {}};
  for (int k = 0; k < 25; k++) {
    const double x = -3.0 + 6.0 * k / 24.0;
    p.x.push_back({x});
    p.t.push_back({0.5 + 0.5 * std::sin(x)});
  }
  return p;
}

// Mean squared error per pattern after training with our library.
double Ours(const Problem& pr, int method, unsigned seed, int epochs) {
  NeuNet net;
  int sizes[] = {pr.nIn, pr.nHidden, 1};
  net.BuildLayeredNet(3, sizes);
  std::vector<std::vector<double>> x = pr.x, t = pr.t;
  std::vector<double*> xp, tp;
  for (auto& r : x) xp.push_back(r.data());
  for (auto& r : t) tp.push_back(r.data());
  const int n = static_cast<int>(x.size());
  net.SetScaleFactors(xp.data(), tp.data(), n);
  net.SeedRandom(seed);
  net.RandomizeWeights(0.7, FALSE);
  if (method == 1) net.SetLearningRate(0.7);
  if (method == 3) net.SetLearningRate(0.7 / n);
  for (int e = 0; e < epochs; e++) net.TrainOneEpoch(xp.data(), tp.data(), n, method);
  return net.MeasureError(xp.data(), tp.data(), n, 0) / n;
}

// The same with libfann (a black box), whose inputs and targets are the
// raw values (targets already within 0..1).
double Fann(const Problem& pr, fann_train_enum algo, unsigned seed, int epochs) {
  struct fann* ann = fann_create_standard(3, pr.nIn, pr.nHidden, 1);
  fann_set_activation_function_hidden(ann, FANN_SIGMOID);
  fann_set_activation_function_output(ann, FANN_SIGMOID);
  fann_set_training_algorithm(ann, algo);
  std::srand(seed);
  fann_randomize_weights(ann, -0.7, 0.7);
  const unsigned n = static_cast<unsigned>(pr.x.size());
  struct fann_train_data* d = fann_create_train(n, pr.nIn, 1);
  for (unsigned p = 0; p < n; p++) {
    for (int i = 0; i < pr.nIn; i++) d->input[p][i] = pr.x[p][i];
    d->output[p][0] = pr.t[p][0];
  }
  for (int e = 0; e < epochs; e++) fann_train_epoch(ann, d);
  double sse = 0;
  for (unsigned p = 0; p < n; p++) {
    const double y = fann_run(ann, d->input[p])[0];
    sse += (y - pr.t[p][0]) * (y - pr.t[p][0]);
  }
  fann_destroy_train(d);
  fann_destroy(ann);
  return sse / n;
}
}  // namespace

TEST(NeuNetFann, TrainingErrorsOfTheSameOrder) {
  struct Case { int ours; fann_train_enum fann; const char* name; };
  const Case cases[] = {{4, FANN_TRAIN_RPROP, "RPROP"},
                        {5, FANN_TRAIN_QUICKPROP, "QuickProp"},
                        {3, FANN_TRAIN_BATCH, "batch"},
                        {1, FANN_TRAIN_INCREMENTAL, "on-line"}};
  const int epochs = 400;
  for (int which = 0; which < 2; which++) {
    const Problem pr = which ? Sine() : Xor();
    for (const Case& c : cases) {
      double ours = 1e9, theirs = 1e9;
      for (unsigned seed = 1; seed <= 3; seed++) {
        ours = std::min(ours, Ours(pr, c.ours, seed, epochs));
        theirs = std::min(theirs, Fann(pr, c.fann, seed, epochs));
      }
      EXPECT_LE(ours, std::max(10.0 * theirs, 1e-3)) << (which ? "sine " : "xor ") << c.name;
    }
  }
}
