// Neural-network training, single-threaded, each side in turns with its
// peers (bench/common): libfann's fann_train_epoch in this process on the
// same network and the same patterns, and one epoch of scikit-learn's
// MLPRegressor (sklearn_timings.py) on data of the same shape.  Seconds per
// epoch:
//   rprop20_50_1, rprop100_100_10   RPROP epochs (method 4 against
//                                   FANN_TRAIN_RPROP) over 10^5 patterns;
//   batch10_20_1/<n>                batch epochs of the delta rule (method 3
//                                   against FANN_TRAIN_BATCH), n = 10^4,
//                                   10^5 and 10^6 patterns;
//   online10_20_1/<n>               incremental epochs (method 1 against
//                                   FANN_TRAIN_INCREMENTAL), the same sizes.
// Each row also prints a digest of our weights after its epochs (the same
// before and after any speed work) and the growth of the time with n.
#include <doublefann.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mining/neunet/neunet.h"
#include "../common/bench_support.h"

namespace {
struct Net {
  int in, hidden, out;
};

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
      for (int i = 0; i < n.in; i++) s += std::sin((o + 1) * d.x[static_cast<size_t>(r) * n.in + i] + i);
      d.t[static_cast<size_t>(r) * n.out + o] = 1.0 / (1.0 + std::exp(-s / n.in * 3));
    }
  for (int r = 0; r < rows; r++) {
    d.xp.push_back(&d.x[static_cast<size_t>(r) * n.in]);
    d.tp.push_back(&d.t[static_cast<size_t>(r) * n.out]);
  }
  return d;
}

// FNV-1a over the network's weights.
unsigned long long Digest(NeuNet& net) {
  std::vector<double> w(static_cast<size_t>(net.GetNumWeights()));
  net.GetWeights(w.data());
  unsigned long long h = 1469598103934665603ULL;
  const unsigned char* c = reinterpret_cast<const unsigned char*>(w.data());
  for (size_t i = 0; i < w.size() * sizeof(double); ++i) h = (h ^ c[i]) * 1099511628211ULL;
  return h;
}

struct Ours {
  NeuNet net;
  Ours(const Net& n, Data& d, int method) {
    int sizes[] = {n.in, n.hidden, n.out};
    net.BuildLayeredNet(3, sizes);
    net.SetScaleFactors(d.xp.data(), d.tp.data(), static_cast<int>(d.xp.size()));
    net.SeedRandom(2);
    net.RandomizeWeights(0.5, FALSE);
    net.SetLearningRate(method == 1 ? 0.1 : 0.7 / static_cast<double>(d.xp.size()));
  }
};

struct Fann {
  struct fann* ann;
  struct fann_train_data* td;
  Fann(const Net& n, Data& d, enum fann_train_enum algorithm) {
    ann = fann_create_standard(3, n.in, n.hidden, n.out);
    fann_set_activation_function_hidden(ann, FANN_SIGMOID);
    fann_set_activation_function_output(ann, FANN_SIGMOID);
    fann_set_training_algorithm(ann, algorithm);
    std::srand(2);
    fann_randomize_weights(ann, -0.5, 0.5);
    const unsigned rows = static_cast<unsigned>(d.xp.size());
    td = fann_create_train(rows, n.in, n.out);
    for (unsigned r = 0; r < rows; r++) {
      for (int i = 0; i < n.in; i++) td->input[r][i] = d.xp[r][i];
      for (int o = 0; o < n.out; o++) td->output[r][o] = d.tp[r][o];
    }
  }
  ~Fann() {
    fann_destroy_train(td);
    fann_destroy(ann);
  }
  double epoch() {
    return bench::seconds([&] { fann_train_epoch(ann, td); });
  }
};

// One row: our epochs of `method` against libfann's `algorithm`; returns
// our best time.
double Row(const std::string& name, const Net& n, int rows, int method, enum fann_train_enum algorithm,
           bench::Peer* sk, const std::string& skJob) {
  Data d = Make(n, rows);
  Ours ours(n, d, method);
  Fann fann(n, d, algorithm);
  setNeuNetSeed(3);  // the on-line epochs' draws
  auto [a, b] = bench::compare(
      bench::reps(),
      [&] {
        return bench::seconds(
            [&] { ours.net.TrainOneEpoch(d.xp.data(), d.tp.data(), static_cast<int>(d.xp.size()), method); });
      },
      [&] { return fann.epoch(); });
  bench::print_row(name, a, b);
  if (sk) {
    bench::Times s;
    for (int r = 0; r < bench::reps(); r++) s.add(sk->time(skJob));
    bench::print_row(name + "/sk", a, s);
  }
  std::printf("  (%s: %d epochs, weights digest %016llx)\n", name.c_str(), bench::reps() + 1, Digest(ours.net));
  std::fflush(stdout);
  return a.best;
}
}  // namespace

int main() {
  const int rows = 100000;
  std::printf("neunet (seconds per epoch, ratio = ours / libfann, /sk: ours / scikit-learn, best of %d)\n",
              bench::reps());
  std::fflush(stdout);
  bench::Peer sk(__FILE__, "sklearn_timings.py");
  bench::print_heading("ours", "peer");
  if (bench::row_wanted("rprop20_50_1")) Row("rprop20_50_1", {20, 50, 1}, rows, 4, FANN_TRAIN_RPROP, &sk, "mlp_20_50_1");
  if (bench::row_wanted("rprop100_100_10"))
    Row("rprop100_100_10", {100, 100, 10}, rows, 4, FANN_TRAIN_RPROP, &sk, "mlp_100_100_10");
  for (const char* kind : {"batch", "online"}) {
    const std::string base = std::string(kind) + "10_20_1";
    if (!bench::row_wanted(base)) continue;
    double first = 0;
    for (int n : {10000, 100000, 1000000}) {
      const bool batch = base[0] == 'b';
      const double t = Row(base + "/" + std::to_string(n), {10, 20, 1}, n, batch ? 3 : 1,
                           batch ? FANN_TRAIN_BATCH : FANN_TRAIN_INCREMENTAL, nullptr, "");
      if (first > 0) std::printf("  (%s: %.1f times the time of 10^4 patterns)\n", base.c_str(), t / first);
      else first = t;
    }
  }
  return 0;
}
