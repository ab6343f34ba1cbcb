// Compiled-only pieces of the time-series code: the vector kit, the floor
// and filter-value helpers, and the interleaved storage of the FFT, which
// S code cannot pass (two pointers into one array).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/timeseries/spectrum.h"
#include "stats/timeseries/timeseries.h"

// Checks small numeric helpers on inputs that can be worked out by hand, then the Fourier
// transform against itself in two storage layouts and against a direct sum. The routines with a
// trailing underscore take their scalar arguments by pointer, so even constants need a variable.
// Matrices are stored column by column. fftfac_ must run before fftmix8_, which takes the factor
// list it fills.
TEST(TimeseriesKit, QuadNormAndReverse) {
  const double A[4] = {2, 1, 1, 3}, x[2] = {1, 1}, e1[2] = {1, 0};
  // x'Ax with x = (1, 1) adds all four entries, 2 + 1 + 1 + 3; e1 picks out the first alone.
  EXPECT_EQ(ts::quad_norm_sym(A, x, 2), 7);
  EXPECT_EQ(ts::quad_norm_sym(A, e1, 2), 2);
  double v[5] = {1, 2, 3, 4, 5};
  ts::nreverse(v, 5);
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[4], 1);
  f_int iv[2] = {-3, 2}, two = 2, one = 1;
  // The result is the largest absolute value itself, not its position: |-3| = 3.
  EXPECT_EQ(iamax_(&two, iv), 3);
  EXPECT_EQ(iamax_(&one, iv), 3);
}

// By columns, A has the rows 1 2 3 and 4 5 6, so C[1] is the second row of A times the first
// column of B: 4·1 + 6·2 = 16.
TEST(TimeseriesKit, MatrixProducts) {
  // A 2x3, B 3x2: C = A B; D = A A'
  double A[6] = {1, 4, 2, 5, 3, 6}, B[6] = {1, 0, 2, 0, 1, 1}, C[4], D[4];
  f_int two = 2, three = 3;
  dmatmul_(&two, &two, &three, A, &three, &two, B, &two, C);
  EXPECT_EQ(C[0], 1 + 6);
  EXPECT_EQ(C[1], 4 + 12);
  EXPECT_EQ(C[2], 2 + 3);
  EXPECT_EQ(C[3], 5 + 6);
  dmatout_(&two, &two, &three, A, &two, &two, A, &two, D);
  EXPECT_EQ(D[0], 14);
  EXPECT_EQ(D[1], 32);
  EXPECT_EQ(D[3], 77);
}

TEST(TimeseriesUtil, FloorAndFilterValue) {
  double a = -2.0, b = -2.5, c = 2.5, d = -0.0;
  EXPECT_EQ(dfloor_(&a), -2);
  // Truncation would give -2 here; the floor goes down to -3.
  EXPECT_EQ(dfloor_(&b), -3);
  EXPECT_EQ(dfloor_(&c), 2);
  EXPECT_EQ(dfloor_(&d), 0);
  double y[3] = {10, 20, 30}, init[2] = {-1, -2};
  f_int i2 = 2, i0 = 0, im1 = -1;
  // Indices count from 1, so 2 reads y[1]; 0 and below run back into the initial values, 0 to
  // init[0] and -1 to init[1].
  EXPECT_EQ(filterval8_(&i2, y, init), 20);
  EXPECT_EQ(filterval8_(&i0, y, init), -1);
  EXPECT_EQ(filterval8_(&im1, y, init), -2);
}

TEST(TimeseriesFft, InterleavedStorageMatchesSeparateArrays) {
  for (long n : {12L, 45L, 64L, 209L}) {
    std::vector<double> re(n), im(n), z(2 * n);
    for (long t = 0; t < n; t++) {
      re[t] = std::sin(0.3 * t) + 0.1 * t;
      im[t] = std::cos(0.7 * t);
      z[2 * t] = re[t];
      z[2 * t + 1] = im[t];
    }
    f_int N = n, m, kt, nfac[11], ierr, isn = -1, isn2 = -2;
    fftfac_(&N, &m, &kt, nfac, &ierr);
    ASSERT_EQ(ierr, 0);
    fftmix8_(re.data(), im.data(), &N, &N, &N, &isn, &m, &kt, nfac);
    fftfac_(&N, &m, &kt, nfac, &ierr);
    // The sign of isn2 keeps the direction and its size 2 is the step between values, so real and
    // imaginary parts alternate in z.
    fftmix8_(z.data(), z.data() + 1, &N, &N, &N, &isn2, &m, &kt, nfac);
    for (long t = 0; t < n; t++) {
      EXPECT_EQ(z[2 * t], re[t]);
      EXPECT_EQ(z[2 * t + 1], im[t]);
    }
    // the direct sum at one frequency (exponent sign -1, single-precision 2π)
    const long k = n / 3;
    double sr = 0, si = 0;
    for (long t = 0; t < n; t++) {
      const double a = -2 * M_PI * static_cast<double>(k * t) / static_cast<double>(n);
      // The transform has overwritten re and im, so the input is computed anew.
      const double xr = std::sin(0.3 * t) + 0.1 * t, xi = std::cos(0.7 * t);
      sr += xr * std::cos(a) - xi * std::sin(a);
      si += xr * std::sin(a) + xi * std::cos(a);
    }
    // The tolerance grows with the length: 1.2e-4 for n = 12.
    EXPECT_NEAR(re[k], sr, 1e-5 * n);
    EXPECT_NEAR(im[k], si, 1e-5 * n);
  }
}

TEST(TimeseriesFft, InvalidFactorListLeavesDataAlone) {
  double re[4] = {1, 2, 3, 4}, im[4] = {0, 0, 0, 0};
  // 29 cannot be a factor of the length 4.
  f_int n = 4, m = 1, kt = 0, nfac[11] = {29}, isn = -1;
  fftmix8_(re, im, &n, &n, &n, &isn, &m, &kt, nfac);
  EXPECT_EQ(re[0], 1);
  EXPECT_EQ(re[3], 4);
}
