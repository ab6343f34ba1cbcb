// The PDF device's number writer against the C library's "%.4f".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "graphics/drivers/pdf.h"

namespace {

// Each value is formatted twice, by the C library and by put_fixed4 appending to an empty string,
// and the two texts must be identical, so sign, rounding and digit count all have to match. The
// inputs run from hand-picked extremes to random page coordinates and random float bit patterns.
std::string printf4(double v) {
  // 1e300 needs 301 digits, a point and four decimals, which this holds with room to spare.
  char t[512];
  std::snprintf(t, sizeof t, "%.4f", v);
  return t;
}

std::string ours(double v) {
  std::string b;
  pdf::put_fixed4(b, v);
  return b;
}

TEST(PdfNumbers, AsPrintfWritesThem) {
  // -0.0 and -1e-300 both print as -0.0000, so the sign must survive rounding to zero.
  const double cases[] = {0.0, -0.0, 1.0, -1.0, 0.00005, 0.00015, 0.00025, -0.00005, 0.5, 612.0, 791.99995,
                          1e-300, -1e-300, 4.9e-324, 123456.78905, 99999999999999.9, 1e14, -3e38, 1e300,
                          0.12345, 2.5e-5, 7.5e-5};
  for (double v : cases) EXPECT_EQ(ours(v), printf4(v)) << v;
  std::mt19937_64 g(66);
  std::uniform_real_distribution<double> page(-2000, 2000);
  std::uniform_int_distribution<uint32_t> any;
  for (int i = 0; i < 200000; i++) {
    double d = page(g);
    float f = (float)d;
    ASSERT_EQ(ours(d), printf4(d)) << d;
    ASSERT_EQ(ours(f), printf4(f)) << f;
    uint32_t bits = any(g);
    float r;
    std::memcpy(&r, &bits, sizeof r);
    // Bit patterns that are infinities or NaN are passed over.
    if (std::isfinite(r)) {
      ASSERT_EQ(ours(r), printf4(r)) << r;
    }
  }
  // the ties of the fourth place, exactly representable
  for (int i = -4096; i <= 4096; i++) {
    double v = (2 * i + 1) / 32768.0;  // odd multiples of 2^-15
    ASSERT_EQ(ours(v), printf4(v)) << v;
  }
}

}  // namespace
