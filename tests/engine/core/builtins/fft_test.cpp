// The Fourier transform against NumPy's FFT (black box, fft_table.inc), a
// long-double direct sum at every length up to 1000, and small closed forms.
#include "core/builtins/fft.h"

#include <cstring>
#include <vector>

#include "builtin_util.h"
#include "fft_table.inc"

namespace {

using namespace bt;

std::vector<s_complex_struct> sequence(long n) {
  std::vector<s_complex_struct> z(n);
  for (long j = 0; j < n; j++) z[j] = {std::sin(0.37 * j + 0.1), 0.5 * std::cos(0.91 * j)};
  return z;
}

double max_abs(const std::vector<s_complex_struct> &z) {
  double m = 0;
  for (auto &v : z) m = std::max(m, std::hypot(v.re, v.im));
  return m;
}

struct FftTest : testing::Test {
  s_evaluator *ev = engine();
};

TEST_F(FftTest, AgreesWithNumPy) {
  for (const FftCase &c : fft_cases) {
    auto z = sequence(c.n);
    s_int ntot = c.n, n = c.n, nspan = c.n, d = 1;
    fft(z.data(), &ntot, &n, &nspan, &d);
    double scale = 0;
    for (long k = 0; k < c.n; k++) scale = std::max(scale, std::hypot(c.re[k], c.im[k]));
    for (long k = 0; k < c.n; k++) {
      ASSERT_NEAR(z[k].re, c.re[k], 1e-12 * scale) << "n=" << c.n << " k=" << k;
      ASSERT_NEAR(z[k].im, c.im[k], 1e-12 * scale) << "n=" << c.n << " k=" << k;
    }
  }
}

TEST_F(FftTest, EveryLengthToAThousandAgainstDirectSum) {
  for (long n = 1; n <= 1000; n++) {
    auto z = sequence(n), x = z;
    fft2(x.data(), n, n, n, -1, ev);
    double scale = max_abs(x);
    for (long k : {0L, 1L, n / 3, n / 2, n - 1}) {
      if (k >= n) continue;
      long double sr = 0, si = 0;
      for (long j = 0; j < n; j++) {
        long double a = -2.0L * 3.14159265358979323846264338327950288L * ((j * k) % n) / n;
        long double c = cosl(a), s = sinl(a);
        sr += z[j].re * c - z[j].im * s;
        si += z[j].re * s + z[j].im * c;
      }
      ASSERT_NEAR(x[k].re, static_cast<double>(sr), 1e-12 * scale) << "n=" << n << " k=" << k;
      ASSERT_NEAR(x[k].im, static_cast<double>(si), 1e-12 * scale) << "n=" << n << " k=" << k;
    }
  }
}

TEST_F(FftTest, ClosedFormsAndRoundTrip) {
  std::vector<s_complex_struct> z = {{1, 0}, {0, 0}, {0, 0}, {0, 0}};
  fft2(z.data(), 4, 4, 4, -1, ev);
  for (auto v : z) { EXPECT_EQ(v.re, 1); EXPECT_EQ(v.im, 0); }
  s_int four = 4, one = 1, minus = -1;
  z = {{0, 0}, {1, 0}, {0, 0}, {0, 0}};
  fft(z.data(), &four, &four, &four, &one);  // d = 1: exponent -2 pi i j k / n
  const double want_fwd[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  for (int k = 0; k < 4; k++) { EXPECT_NEAR(z[k].re, want_fwd[k][0], 1e-15); EXPECT_NEAR(z[k].im, want_fwd[k][1], 1e-15); }
  z = {{0, 0}, {1, 0}, {0, 0}, {0, 0}};
  fft(z.data(), &four, &four, &four, &minus);
  for (int k = 0; k < 4; k++) { EXPECT_NEAR(z[k].re, want_fwd[k][0], 1e-15); EXPECT_NEAR(z[k].im, -want_fwd[k][1], 1e-15); }
  for (long n : {7L, 12L, 97L, 1000L}) {
    auto a = sequence(n), b = a;
    fft2(b.data(), n, n, n, -1, ev);
    fft2(b.data(), n, n, n, 1, ev);
    for (long j = 0; j < n; j++) {
      ASSERT_NEAR(b[j].re, n * a[j].re, 1e-11 * n);
      ASSERT_NEAR(b[j].im, n * a[j].im, 1e-11 * n);
    }
  }
  // n of 0 or 1 leaves the data alone
  z = {{3, 4}};
  fft2(z.data(), 1, 1, 1, -1, ev);
  EXPECT_EQ(z[0].re, 3);
  EXPECT_EQ(z[0].im, 4);
}

TEST_F(FftTest, AlongTheSecondDimensionOfAMatrix) {
  // 3 by 4 matrix, column-major; transforming along dimension 2 transforms
  // each row (elements i, i+3, i+6, i+9) on its own.
  std::vector<s_complex_struct> m(12);
  for (int i = 0; i < 12; i++) m[i] = {static_cast<double>(i * i % 7), static_cast<double>(i % 3)};
  auto whole = m;
  fft2(whole.data(), 12, 4, 12, -1, ev);
  for (int r = 0; r < 3; r++) {
    std::vector<s_complex_struct> row(4);
    for (int c = 0; c < 4; c++) row[c] = m[r + 3 * c];
    fft2(row.data(), 4, 4, 4, -1, ev);
    for (int c = 0; c < 4; c++) {
      EXPECT_NEAR(whole[r + 3 * c].re, row[c].re, 1e-13);
      EXPECT_NEAR(whole[r + 3 * c].im, row[c].im, 1e-13);
    }
  }
  EXPECT_NE(error_of([&] { fft2(m.data(), 12, 5, 12, -1, ev); }), "");
}

}  // namespace

extern long fft_split_min_length;

namespace {

// Long transforms split each long sequence into contiguous subsequences
// before transforming them: the results must be those of reading the values
// where they lie, to the bit, for every kind of factor and both signs.
TEST(FftSplit, SplittingLongSequencesChangesNoBit) {
  s_evaluator *ev = bt::engine();
  const long lengths[] = {16384, 49152, 15625, 30030, 16807, 65536 * 2};
  const long saved = fft_split_min_length;
  for (long n : lengths)
    for (long isn : {-1L, 1L}) {
      std::vector<s_complex_struct> z = sequence(n), split = z, whole = z;
      s_complex_struct two[2] = {{1, 0}, {2, 0}};
      fft_split_min_length = 1024;
      fft2(two, 2, 2, 2, 1, ev);  // a new plan for the next length
      fft2(split.data(), n, n, n, isn, ev);
      fft_split_min_length = 1L << 62;
      fft2(two, 2, 2, 2, 1, ev);
      fft2(whole.data(), n, n, n, isn, ev);
      EXPECT_EQ(0, std::memcmp(split.data(), whole.data(), n * sizeof(s_complex_struct)))
          << "n=" << n << " isn=" << isn;
    }
  fft_split_min_length = saved;
}

}  // namespace
