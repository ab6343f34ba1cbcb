// The vector forms of the incomplete gamma and the normal quantile must give
// each element exactly the scalar routine's value, bit for bit: the lanes of
// a vector run the scalar loop's own operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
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

// Probabilities that reach every path of the normal quantile's vector
// kernels: the end points, NaN, infinities, values outside (0, 1), -0,
// subnormals, 0.5 and its neighbours, both sides of the smallest tabulated
// probability 2^-64 (from below the lanes fall back to the scalar routine),
// 1 - 2^-53, both sides of cell edges, a log-spaced sweep into the far
// tails and a dense sweep of (0, 1).
std::vector<double> normal_points() {
  const double t = std::ldexp(1.0, -64);
  std::vector<double> p = {0, -0.0, 1, 0.5, NAN, -0.25, 1.5, -kInf, kInf,
                           std::nextafter(0.5, 0.0), std::nextafter(0.5, 1.0), t, std::nextafter(t, 0.0),
                           std::nextafter(t, 1.0), 1 - std::ldexp(1.0, -53), std::ldexp(1.0, -53), 1e-300,
                           4.9e-324, 2.2250738585072014e-308, 1e-310, 0.975, 0.025, 0.125, 0.375,
                           std::nextafter(0.125, 0.0), 1 - 0.125, std::nextafter(1 - 0.125, 1.0)};
  for (double v = 1e-320; v < 0.5; v *= 1.9) p.push_back(v), p.push_back(1 - v);
  for (int i = 1; i < 20000; i++) p.push_back(i / 20000.0 + 1e-9 * (i % 7));
  return p;
}

// The lane widths this processor can run: 2, and 4 where it has AVX2.
std::vector<int> lane_widths() {
  std::vector<int> w = {2};
  if (__builtin_cpu_supports("avx2")) w.push_back(4);
  return w;
}

void expect_same(double got, double want, double p, int lanes) {
  if (std::isnan(want))
    EXPECT_TRUE(std::isnan(got)) << "p=" << p << " lanes " << lanes;
  else
    EXPECT_EQ(bits(got), bits(want)) << "p=" << p << " lanes " << lanes << " got " << got << " want " << want;
}

// The normal quantile over a vector against the scalar routine, element by
// element, at both lane widths: whole vectors, short lengths, lengths about
// the block size, starts off the vectors' alignment; and whether every
// probability was inside (0, 1).
TEST(VectorKernels, NormalQuantileMatchesScalarBitForBit) {
  const std::vector<double> p = normal_points();
  std::vector<double> want(p.size());
  for (size_t i = 0; i < p.size(); i++) want[i] = invigauss(p[i]);
  for (int lanes : lane_widths()) {
    ASSERT_EQ(set_normal_lanes(lanes), lanes);
    for (size_t from : {size_t(0), size_t(1), size_t(3), size_t(100)})
      for (size_t n : {p.size() - from, size_t(1), size_t(2), size_t(3), size_t(5), size_t(7), size_t(511),
                       size_t(512), size_t(513), size_t(1027)}) {
        std::vector<double> x(n + 1, 123.0);
        const bool inside = invigauss_many(p.data() + from, x.data(), static_cast<long>(n));
        bool all_inside = true;
        for (size_t i = 0; i < n; i++) {
          expect_same(x[i], want[from + i], p[from + i], lanes);
          all_inside &= p[from + i] > 0 && p[from + i] < 1;
        }
        EXPECT_EQ(inside, all_inside) << "n " << n << " from " << from;
        EXPECT_EQ(x[n], 123.0) << "written past the end";
      }
  }
  set_normal_lanes(0);
}

// The same placed at a + x b, against a + invigauss(p) b.
TEST(VectorKernels, PlacedNormalQuantileMatchesScalarBitForBit) {
  const std::vector<double> p = normal_points();
  for (int lanes : lane_widths()) {
    set_normal_lanes(lanes);
    for (auto [a, b] : {std::pair{0.0, 1.0}, std::pair{-3.25, 0.1}, std::pair{1e6, 7.5}})
      for (size_t n : {p.size(), size_t(3), size_t(513)}) {
        std::vector<double> x(n);
        invigauss_many_placed(p.data(), x.data(), static_cast<long>(n), a, b);
        for (size_t i = 0; i < n; i++) expect_same(x[i], a + invigauss(p[i]) * b, p[i], lanes);
      }
  }
  set_normal_lanes(0);
}

// The processor's own choice is four lanes where it has AVX2, and the
// four-lane kernels then take the elements; two lanes leave them alone.
TEST(VectorKernels, NormalQuantileTakesAvx2WhereThere) {
  const bool avx2 = __builtin_cpu_supports("avx2");
  EXPECT_EQ(set_normal_lanes(0), avx2 ? 4 : 2);
  EXPECT_EQ(normal_lanes(), avx2 ? 4 : 2);
  EXPECT_EQ(set_normal_lanes(4), avx2 ? 4 : 2);
  const double p[5] = {0.1, 0.2, 0.7, 0.9, 0.3};
  double x[5];
  const long before = normal_wide_values();
  invigauss_many(p, x, 5);
  EXPECT_EQ(normal_wide_values() - before, avx2 ? 5 : 0);
  set_normal_lanes(2);
  invigauss_many(p, x, 5);
  EXPECT_EQ(normal_wide_values() - before, avx2 ? 5 : 0);
  set_normal_lanes(0);
}

// igauss from z / (-sqrt 2) is igauss itself, bit for bit, at 0, -0,
// subnormals, the infinities and across the range.
TEST(VectorKernels, NormalIntegralFromScaledArgument) {
  std::vector<double> z = {0, -0.0, 4.9e-324, -4.9e-324, 1e-310, -1e-310, kInf, -kInf, 40, -40};
  for (double v = -38; v < 9; v += 0.0137) z.push_back(v);
  for (double v : z) EXPECT_EQ(bits(igauss_w(v / -1.4142135623730951)), bits(igauss(v))) << "z=" << v;
  EXPECT_TRUE(std::isnan(igauss_w(NAN / -1.4142135623730951)));
}

// erf and erfc from the vector math library: within 2 ulps of mpmath's
// values (200 bits, the doubles' exact arguments), the symmetries exact.
TEST(VectorKernels, LibraryErfAndErfcValues) {
  const struct {
    double x, erf, erfc;
  } cases[] = {
      {1e-300, 1.1283791670955126e-300, 1.0},   {0.1, 0.1124629160182849, 0.887537083981715},
      {0.5, 0.5204998778130465, 0.4795001221869535}, {0.84375, 0.7672256612323416, 0.23277433876765838},
      {1.25, 0.9229001282564583, 0.07709987174354177}, {2.0, 0.9953222650189527, 0.004677734981047266},
      {3.5, 0.9999992569016276, 7.430983723414128e-07}, {6.0, 1.0, 2.1519736712498913e-17},
      {10.0, 1.0, 2.088487583762545e-45},           {15.0, 1.0, 7.212994172451207e-100},
      {20.0, 1.0, 5.395865611607901e-176},          {26.0, 1.0, 5.663192408856143e-296},
  };
  const auto ulps = [](double got, double want) {
    return std::fabs(got - want) / (std::nextafter(want, kInf) - want);
  };
  for (const auto &c : cases) {
    EXPECT_LE(ulps(lib_erf(c.x), c.erf), 2) << "erf " << c.x;
    EXPECT_LE(ulps(lib_erfc(c.x), c.erfc), 2) << "erfc " << c.x;
    EXPECT_EQ(lib_erf(-c.x), -lib_erf(c.x)) << c.x;
    EXPECT_LE(ulps(lib_erfc(-c.x), 2 - c.erfc), 2) << "erfc " << -c.x;
  }
  EXPECT_EQ(bits(lib_erf(-0.0)), bits(-0.0));
  EXPECT_EQ(lib_erfc(-0.0), 1);
  EXPECT_EQ(lib_erfc(kInf), 0);
  EXPECT_EQ(lib_erfc(-kInf), 2);
  EXPECT_EQ(lib_erf(-kInf), -1);
  EXPECT_EQ(lib_erfc(27.3), 0);  // below the smallest subnormal
  EXPECT_TRUE(std::isnan(lib_erf(NAN)) && std::isnan(lib_erfc(NAN)));
}

// Two at a time is one at a time: pairs of either sign and of both signs
// in both orders, the special values in either lane, odd lengths.
TEST(VectorKernels, NormalIntegralTwoAtATimeIsOneAtATime) {
  const double special[] = {0, -0.0, 4.9e-324, -4.9e-324, kInf, -kInf, NAN, 27.3, -27.3, 1e300, -1e300};
  std::vector<double> w;
  for (double a : special)
    for (double b : special) w.insert(w.end(), {a, b});
  uint64_t s = 11;
  for (int i = 0; i < 4000; i++) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    const double u = ((s >> 11) * 0x1.0p-53) * 2 - 1;
    w.push_back(i % 3 ? 6 * u : 30 * u);
  }
  for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(7), w.size() - 1, w.size()}) {
    std::vector<double> got(w.begin(), w.begin() + n);
    igauss_w_many(got.data(), static_cast<long>(n));
    for (size_t i = 0; i < n; i++) {
      const double want = igauss_w(w[i]);
      if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got[i])) << "w=" << w[i];
      else
        EXPECT_EQ(bits(got[i]), bits(want)) << "n=" << n << " i=" << i << " w=" << w[i];
    }
  }
}

}  // namespace
