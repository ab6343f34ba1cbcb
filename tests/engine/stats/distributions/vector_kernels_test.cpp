// The vector forms of the incomplete gamma and the normal quantile must give
// each element exactly the scalar routine's value, bit for bit: the lanes of
// a vector run the scalar loop's own operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "stats/distributions/distributions.h"

using namespace vdist;
namespace {
const double kInf = std::numeric_limits<double>::infinity();

uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Points that reach every branch: the end points, NaN, the switch between
// series and fraction at x = 1 and x = a', values on both sides of them, a
// spread from 1e-300 to 1e4, and a pseudo-random stretch.
std::vector<double> gamma_points(double a) {
  std::vector<double> x = {0, -1, NAN, kInf, 1e-300, 1e-10, 0.5, 1, std::nextafter(1.0, 2.0),
                           a, a + 1, std::nextafter(a, 0.0), std::nextafter(a + 1, 0.0)};
  for (double v = 1e-8; v < 1e4; v *= 1.37) x.push_back(v);
  uint64_t s = 7;
  for (int i = 0; i < 700; i++) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    x.push_back(3 * a * ((s >> 11) * 0x1.0p-53));
  }
  return x;
}
}  // namespace

TEST(VectorKernels, IncompleteGammaMatchesScalarBitForBit) {
  for (double a : {0.3, 1.0, 3.5, 9.75, 12.5, 150.0, 4000.0}) {
    const std::vector<double> x = gamma_points(a);
    std::vector<double> got(x.size());
    for (int lower = 0; lower <= 1; lower++)
      for (int log_p = 0; log_p <= 1; log_p++) {
        // Whole vector, and short lengths that leave lanes of a vector spare.
        for (size_t n : {x.size(), size_t(1), size_t(5), size_t(13)}) {
          igamma_ex_many(lower, log_p, x.data(), a, got.data(), static_cast<long>(n));
          for (size_t i = 0; i < n; i++)
            ASSERT_EQ(bits(got[i]), bits(igamma_ex(lower, log_p, x[i], a)))
                << "a " << a << " x " << x[i] << " lower " << lower << " log " << log_p;
        }
      }
  }
}

TEST(VectorKernels, IncompleteGammaValues) {
  // Closed forms: P(1, x) = 1 - e^-x, Q(2, x) = (1 + x) e^-x.
  const double x[] = {0.25, 1, 3, 30};
  double p[4], q[4];
  igamma_ex_many(1, 0, x, 1, p, 4);
  igamma_ex_many(0, 0, x, 2, q, 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(p[i], -std::expm1(-x[i]), 2e-16);
    EXPECT_NEAR(q[i], (1 + x[i]) * std::exp(-x[i]), 4e-15 * q[i]);
  }
}

namespace {

// The normal quantile over a vector against the scalar routine, element by
// element: end points, NaN, values outside (0, 1), both sides of 0.5, of the
// smallest tabulated probability 2^-64 and of 1 - 2^-53, a log-spaced sweep
// into the far tail and a dense sweep of (0, 1), at every length mod 4.
TEST(VectorKernels, NormalQuantileMatchesScalarBitForBit) {
  std::vector<double> p = {0, 1, 0.5, NAN, -0.25, 1.5, -kInf, kInf, std::nextafter(0.5, 0.0),
                           std::nextafter(0.5, 1.0), std::ldexp(1.0, -64), std::nextafter(std::ldexp(1.0, -64), 0.0),
                           1 - std::ldexp(1.0, -53), std::ldexp(1.0, -53), 1e-300, 4.9e-324, 0.975, 0.025};
  for (double v = 1e-310; v < 0.5; v *= 1.9) p.push_back(v), p.push_back(1 - v);
  for (int i = 1; i < 20000; i++) p.push_back(i / 20000.0 + 1e-9 * (i % 7));
  for (size_t extra = 0; extra < 4; extra++) {
    std::vector<double> q(p.begin(), p.end() - static_cast<long>(extra)), x(q.size(), 123.0);
    invigauss_many(q.data(), x.data(), static_cast<long>(q.size()));
    for (size_t i = 0; i < q.size(); i++) {
      const double want = invigauss(q[i]);
      if (std::isnan(want))
        EXPECT_TRUE(std::isnan(x[i])) << "p=" << q[i];
      else
        EXPECT_EQ(bits(x[i]), bits(want)) << "p=" << q[i];
    }
  }
}

}  // namespace
