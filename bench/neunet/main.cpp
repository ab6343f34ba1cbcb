// Neural-network training benchmark: RPROP epochs of a 20-50-1 net
// (1,101 weights) and a 100-100-10 net (11,110 weights) over 100,000
// patterns with libneunet, beside libfann's RPROP epochs of the same nets
// on the same data, and one epoch of scikit-learn's MLPRegressor timed in
// the same run by sklearn_timings.py.  Reports seconds per epoch and ratios.
#include <doublefann.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "mining/neunet/neunet.h"
#include "../common/bench_support.h"

namespace {
using Clock = std::chrono::steady_clock;

struct Net { int in, hidden, out; const char* key; };

struct Data {
  std::vector<double> x, t;
  std::vector<double*> xp, tp;
};

// Uniform inputs in [0, 1); targets a smooth function of them in (0, 1).
Data Make(const Net& n, int rows) {
  Data d;
  d.x.resize(static_cast<size_t>(rows) * n.in);
  d.t.resize(static_cast<size_t>(rows) * n.out);
  setNeuNetSeed(1);
  for (double& v : d.x) v = frandom();
  for (int r = 0; r < rows; r++)
    for (int o = 0; o < n.out; o++) {
      double s = 0;
      for (int i = 0; i < n.in; i++) s += std::sin((o + 1) * d.x[r * n.in + i] + i);
      d.t[r * n.out + o] = 1.0 / (1.0 + std::exp(-s / n.in * 3));
    }
  for (int r = 0; r < rows; r++) {
    d.xp.push_back(&d.x[static_cast<size_t>(r) * n.in]);
    d.tp.push_back(&d.t[static_cast<size_t>(r) * n.out]);
  }
  return d;
}

double Ours(const Net& n, Data& d, int epochs) {
  NeuNet net;
  int sizes[] = {n.in, n.hidden, n.out};
  net.BuildLayeredNet(3, sizes);
  net.SetScaleFactors(d.xp.data(), d.tp.data(), static_cast<int>(d.xp.size()));
  net.SeedRandom(2);
  net.RandomizeWeights(0.5, FALSE);
  double best = 1e300;
  for (int e = 0; e < epochs; e++) {
    auto t0 = Clock::now();
    net.TrainOneEpoch(d.xp.data(), d.tp.data(), static_cast<int>(d.xp.size()), 4);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

double Fann(const Net& n, Data& d, int epochs) {
  struct fann* ann = fann_create_standard(3, n.in, n.hidden, n.out);
  fann_set_activation_function_hidden(ann, FANN_SIGMOID);
  fann_set_activation_function_output(ann, FANN_SIGMOID);
  fann_set_training_algorithm(ann, FANN_TRAIN_RPROP);
  std::srand(2);
  fann_randomize_weights(ann, -0.5, 0.5);
  const unsigned rows = static_cast<unsigned>(d.xp.size());
  struct fann_train_data* td = fann_create_train(rows, n.in, n.out);
  for (unsigned r = 0; r < rows; r++) {
    for (int i = 0; i < n.in; i++) td->input[r][i] = d.xp[r][i];
    for (int o = 0; o < n.out; o++) td->output[r][o] = d.tp[r][o];
  }
  double best = 1e300;
  for (int e = 0; e < epochs; e++) {
    auto t0 = Clock::now();
    fann_train_epoch(ann, td);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  fann_destroy_train(td);
  fann_destroy(ann);
  return best;
}
}  // namespace

int main() {
  const int rows = 100000, epochs = 3;
  const Net nets[] = {{20, 50, 1, "mlp_20_50_1"}, {100, 100, 10, "mlp_100_100_10"}};
  std::map<std::string, double> ref = bench::reference_timings(__FILE__, "sklearn_timings.py 100000");
  std::printf("neunet: RPROP epochs over %d patterns (best of %d epochs)\n", rows, epochs);
  for (const Net& n : nets) {
    Data d = Make(n, rows);
    const double ours = Ours(n, d, epochs), fann = Fann(n, d, epochs);
    std::printf("  %d-%d-%d  libneunet %8.3f s  libfann %8.3f s  ratio %5.2f", n.in, n.hidden, n.out, ours, fann,
                ours / fann);
    auto it = ref.find(n.key);
    if (it != ref.end()) std::printf("  sklearn (1 epoch) %8.3f s  ratio %5.2f", it->second, ours / it->second);
    std::printf("\n");
  }
  return 0;
}
