// computeSpline's values equal the direct sum with the C library's pow to
// the bit (a second method, computed here term by term in knot order):
// orders 2 to 5 on knots in order, with tied knots, many knots and out of
// order, at a count of values that is not a multiple of four; values
// spread across scales, at the knots and one ulp either side, near the cube
// roots of powers of two (results just below a power of two), outside the
// range of the exact products, infinite and NaN; signed zeros kept.
#include "glmx/hare/hare_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

uint64_t bitsOf(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  return u;
}

struct Case {
  const char* what;
  long k;
  std::vector<double> knots;
};

}  // namespace

TEST(GlmxSplines, ComputeSplineMatchesPowToTheBit) {
  uint64_t s = 88172645463325252ull;
  auto next = [&] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return (s >> 11) * (1.0 / 9007199254740992.0);
  };
  std::vector<double> even(20), tied, shuffled, many(70);
  for (long j = 0; j < 20; ++j) even[j] = j * 0.5 - 3;  // 0 is a knot
  for (long j = 0; j < 70; ++j) many[j] = j * 0.125 - 4;
  tied = even;
  tied[5] = tied[6] = tied[7] = tied[4];
  shuffled = even;
  std::swap(shuffled[3], shuffled[11]);
  const Case cases[] = {{"order 4", 4, even},          {"order 3", 3, even},
                        {"order 4, tied knots", 4, tied}, {"order 3, tied knots", 3, tied},
                        {"order 4, knots out of order", 4, shuffled},
                        {"order 4, 70 knots", 4, many}, {"order 2", 2, even},
                        {"order 5", 5, even}};
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> x;
  for (long i = 0; i < 25000; ++i) x.push_back(std::ldexp(next() * 14 - 4, (int)(i % 9) - 4));
  for (double t : even)
    for (double v : {t, std::nextafter(t, -inf), std::nextafter(t, inf), t + 1e-95, t + 1e-300})
      x.push_back(v);
  for (int e = -30; e <= 30; ++e) {  // d^3 next to 2^e, the knot at 0 subtracting nothing
    double r = std::cbrt(std::ldexp(1.0, e));
    for (int u = 0; u < 8; ++u) {
      x.push_back(r);
      x.push_back(std::ldexp(r, 40));
      r = std::nextafter(r, u < 4 ? -inf : inf);
    }
  }
  for (double v : {inf, -inf, std::nan(""), 1e150, -1e150, 0.0, -0.0}) x.push_back(v);
  for (long i = 0; i < 6002; ++i) x.push_back(next() * 8 - 3.5);  // a sorted run
  std::sort(x.end() - 6002, x.end());
  const long n = (long)x.size();
  std::vector<double> coef(72), out(n);
  for (const Case& c : cases) {
    for (int zeros = 0; zeros < 2; ++zeros) {
      for (auto& v : coef) v = next() * 2 - 1;
      if (zeros == 1) {  // -0 intercept, no slope, a zero term: the sign of a zero sum shows
        coef[0] = -0.0;
        coef[1] = 0.0;
        coef[2 + 6] = 0.0;
      }
      long kk = c.k, nk = (long)c.knots.size(), nn = n;
      computeSpline(coef.data(), &kk, &nk, const_cast<double*>(c.knots.data()), &nn, x.data(), out.data());
      volatile double e = (double)(c.k - 1);  // a run-time exponent: the library's pow
      long differ = 0, first = -1;
      for (long i = 0; i < n; ++i) {
        double v = coef[1] * x[i] + coef[0];
        for (long j = 0; j < nk; ++j)
          if (x[i] > c.knots[j]) v += coef[j + 2] * std::pow(x[i] - c.knots[j], e);
        if (bitsOf(v) != bitsOf(out[i]) && differ++ == 0) first = i;
      }
      EXPECT_EQ(differ, 0) << c.what << (zeros ? ", zero terms" : "") << ": first at x = " << (first < 0 ? 0 : x[first]);
    }
  }
}
