/*
 * squash.cpp — the squash functions with their derivatives (each derivative
 * takes the neuron's output), the softmax normaliser and the library's one
 * random stream, seeded from the clock when the library is loaded.
 */
#include "mining/neunet/neunet.h"

#include <cmath>
#include <ctime>

#include "platform/libaml/randommersenne.h"

namespace {
double g_softmaxNorm = 1.0;

// The stream: seeded with 0, then at once with the current second.
TRandomMersenne& Stream() {
  static TRandomMersenne stream = [] {
    TRandomMersenne s(0);
    s.RandomInit(static_cast<long>(std::time(nullptr)));
    return s;
  }();
  return stream;
}
// Construct the stream when the library loads.
[[maybe_unused]] TRandomMersenne& g_loadStream = Stream();
}  // namespace

double linear(double x) { return x; }
double d_linear(double) { return 1.0; }
double logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }
double d_logistic(double y) { return y * (1.0 - y); }
double tan_h(double x) { return std::tanh(x); }
double d_tanh(double y) { return 1.0 - y * y; }
double gaussian(double x) { return std::exp(-x * x / 2.0); }
// From the output alone the sign of the input sum is lost: this gives the
// slope on the positive side, -x*y with x = sqrt(-2 ln y).  The neurons use
// -x*y with their own input sum x instead.
double d_gaussian(double y) {
  if (!(y > 0.0) || y >= 1.0) return 0.0;
  return -std::sqrt(-2.0 * std::log(y)) * y;
}
double logisticEntropy(double x) { return 1.0 / (1.0 + std::exp(-x)); }
double d_logisticEntropy(double) { return 1.0; }
double softmax(double x) {
  if (x >= 15.0) x = 15.0;
  if (x <= -15.0) x = -15.0;
  return std::exp(x) / g_softmaxNorm;
}
double d_softmax(double) { return 1.0; }
void SetSoftmaxNorm(double norm) { g_softmaxNorm = norm; }

void setNeuNetSeed(long seed) { Stream().RandomInit(seed); }
double frandom() { return Stream().Random(); }
int randN(int n) { return static_cast<int>(frandom() * n); }
int getrandom(int lo, int hi) { return static_cast<int>(Stream().IRandom(lo, hi)); }

// Polar method; the second deviate of the pair is dropped.
double normal_random(double mean, double sd) {
  if (sd == 0.0) return mean;
  double u, v, s;
  do {
    u = 2.0 * frandom() - 1.0;
    v = 2.0 * frandom() - 1.0;
    s = u * u + v * v;
  } while (s > 1.0 || s == 0.0);
  return u * std::sqrt(-2.0 * std::log(s) / s) * sd + mean;
}
