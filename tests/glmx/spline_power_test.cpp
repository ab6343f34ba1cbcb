// computeSpline's truncated powers equal the C library's pow to the bit:
// order 3 and 4 splines over values spread across scales (a second method:
// the direct sum with pow, computed here).
#include "glmx/hare_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

TEST(GlmxSplines, ComputeSplineMatchesPowToTheBit) {
  uint64_t s = 88172645463325252ull;
  auto next = [&] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return (s >> 11) * (1.0 / 9007199254740992.0);
  };
  const long nk = 20, n = 200000;
  std::vector<double> knots(nk), coef(nk + 2), x(n), out(n);
  for (long j = 0; j < nk; ++j) knots[j] = j * 0.5 - 3;
  for (auto& c : coef) c = next() * 2 - 1;
  for (long i = 0; i < n; ++i) x[i] = std::ldexp(next() * 14 - 4, (int)(i % 9) - 4);
  for (long k : {3L, 4L, -4L}) {
    if (k < 0) {  // the same knots out of order: the other path
      std::swap(knots[3], knots[11]);
      k = 4;
    }
    long kk = k, nkk = nk, nn = n;
    computeSpline(coef.data(), &kk, &nkk, knots.data(), &nn, x.data(), out.data());
    volatile double e = (double)(k - 1);  // a run-time exponent: the library's pow
    long differ = 0;
    for (long i = 0; i < n; ++i) {
      double v = coef[1] * x[i] + coef[0];
      for (long j = 0; j < nk; ++j)
        if (x[i] > knots[j]) v += coef[j + 2] * std::pow(x[i] - knots[j], e);
      differ += v != out[i];
    }
    EXPECT_EQ(differ, 0) << "order " << k;
  }
}
