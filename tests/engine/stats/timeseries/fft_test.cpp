// The mixed-radix transform fftmix8_ against a plain scalar statement of
// the same method (one Stockham pass per factor, the same butterflies, the
// same rotation table), value by value and bit by bit: the register and
// double-pass forms of the transform must not change a single result.
// Every allowed length up to 3000, both directions, spans of several
// sequences, strided storage, a few long lengths (one of them long enough
// that the passes alternate with the caller's arrays), and both the AVX and
// the SSE2 passes.  The accuracy against the direct sum is in kit_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "stats/timeseries/spectrum.h"

namespace {

// ---- the reference: the scalar transform, written plainly ----
constexpr double kRad = 6.2831854820251465, kSin120 = 0.8660253882408142, kRad5 = 1.2566370964050293;
struct cpx {
  double re, im;
};
cpx mul(cpx a, cpx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

struct table {
  long n, B;
  double sgn;
  std::vector<cpx> hi, lo;
  table(long n_, double s) : n(n_), sgn(s) {
    B = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(n))));
    lo.resize(B);
    hi.resize(n / B + 1);
    for (long e = 0; e < B; e++) {
      const double a = sgn * kRad * static_cast<double>(e) / static_cast<double>(n);
      lo[e] = {std::cos(a), std::sin(a)};
    }
    for (long e = 0; e <= n / B; e++) {
      const double a = sgn * kRad * static_cast<double>(e * B) / static_cast<double>(n);
      hi[e] = {std::cos(a), std::sin(a)};
    }
  }
  cpx rot(long e) const { return mul(hi[e / B], lo[e % B]); }
};

void ref_pass(const std::vector<cpx> &x, std::vector<cpx> &y, const table &tb, long Ns, long R) {
  const long n = tb.n, stride = n / R, nb = stride / Ns, unit = n / (Ns * R), h = (R - 1) / 2;
  const double sgn = tb.sgn;
  double ct[23], st[23];
  const double th = R == 5 ? kRad5 : kRad / static_cast<double>(R);
  const double c1 = std::cos(th), s1 = sgn * std::sin(th);
  ct[0] = 1;
  st[0] = 0;
  for (long e = 1; e < R; e++) {
    ct[e] = ct[e - 1] * c1 - st[e - 1] * s1;
    st[e] = ct[e - 1] * s1 + st[e - 1] * c1;
  }
  cpx v[23];
  for (long b = 0; b < nb; b++)
    for (long k = 0; k < Ns; k++) {
      const long j = b * Ns + k;
      v[0] = x[j];
      for (long r = 1; r < R; r++) v[r] = k == 0 ? x[j + r * stride] : mul(x[j + r * stride], tb.rot(k * r * unit));
      cpx *out = y.data() + b * Ns * R + k;
      if (R == 2) {
        out[0] = {v[0].re + v[1].re, v[0].im + v[1].im};
        out[Ns] = {v[0].re - v[1].re, v[0].im - v[1].im};
      } else if (R == 4) {
        const cpx a0 = {v[0].re + v[2].re, v[0].im + v[2].im}, a1 = {v[0].re - v[2].re, v[0].im - v[2].im};
        const cpx b0 = {v[1].re + v[3].re, v[1].im + v[3].im}, b1 = {v[1].re - v[3].re, v[1].im - v[3].im};
        const cpx ib1 = {-sgn * b1.im, sgn * b1.re};
        out[0] = {a0.re + b0.re, a0.im + b0.im};
        out[Ns] = {a1.re + ib1.re, a1.im + ib1.im};
        out[2 * Ns] = {a0.re - b0.re, a0.im - b0.im};
        out[3 * Ns] = {a1.re - ib1.re, a1.im - ib1.im};
      } else if (R == 3) {
        const double s = sgn * kSin120;
        const cpx t = {v[1].re + v[2].re, v[1].im + v[2].im}, d = {v[1].re - v[2].re, v[1].im - v[2].im};
        const cpx m = {v[0].re - 0.5 * t.re, v[0].im - 0.5 * t.im};
        out[0] = {v[0].re + t.re, v[0].im + t.im};
        out[Ns] = {m.re - s * d.im, m.im + s * d.re};
        out[2 * Ns] = {m.re + s * d.im, m.im - s * d.re};
      } else {
        cpx a[12], d[12];
        double s0r = v[0].re, s0i = v[0].im;
        for (long r = 1; r <= h; r++) {
          a[r] = {v[r].re + v[R - r].re, v[r].im + v[R - r].im};
          d[r] = {v[r].re - v[R - r].re, v[r].im - v[R - r].im};
          s0r += a[r].re;
          s0i += a[r].im;
        }
        out[0] = {s0r, s0i};
        for (long q = 1; q <= h; q++) {
          double cr = v[0].re, ci = v[0].im, sr = 0, si = 0;
          for (long r = 1, e = q; r <= h; r++, e = (e + q) % R) {
            cr += a[r].re * ct[e];
            ci += a[r].im * ct[e];
            sr += d[r].re * st[e];
            si += d[r].im * st[e];
          }
          out[q * Ns] = {cr - si, ci + sr};
          out[(R - q) * Ns] = {cr + si, ci - sr};
        }
      }
    }
}

// The reference transform of one dimension, as fftmix8_ is called, over
// fftfac_'s factors or the m factors given.
void ref_fftmix(double *a, double *b, long ntot, long n, long nspan, long isn, const f_int *given = nullptr,
                f_int given_m = 0) {
  f_int N = n, m, kt, nfac[11], ierr;
  fftfac_(&N, &m, &kt, nfac, &ierr);
  if (given) {
    m = given_m;
    std::memcpy(nfac, given, sizeof(f_int) * static_cast<size_t>(m));
  }
  const long inc = isn < 0 ? -isn : isn, jc = nspan / n;
  const table tb(n, isn < 0 ? -1.0 : 1.0);
  std::vector<cpx> x(n), y(n);
  for (long o = 0; o + nspan <= ntot; o += nspan)
    for (long q = 0; q < jc; q++) {
      for (long t = 0; t < n; t++) x[t] = {a[(o + q + t * jc) * inc], b[(o + q + t * jc) * inc]};
      long Ns = 1;
      for (long f = 0; f < m; f++) {
        ref_pass(x, y, tb, Ns, nfac[f]);
        x.swap(y);
        Ns *= nfac[f];
      }
      for (long t = 0; t < n; t++) {
        a[(o + q + t * jc) * inc] = x[t].re;
        b[(o + q + t * jc) * inc] = x[t].im;
      }
    }
}

bool allowed(long n) {
  f_int N = n, m, kt, nfac[11], ierr;
  fftfac_(&N, &m, &kt, nfac, &ierr);
  return ierr == 0;
}

// Bits equal (any NaN matches any NaN).
bool same(const std::vector<double> &x, const std::vector<double> &y) {
  for (size_t i = 0; i < x.size(); i++)
    if (!(std::isnan(x[i]) && std::isnan(y[i])) && std::memcmp(&x[i], &y[i], sizeof(double)) != 0) return false;
  return true;
}

// fftmix8_ and the reference on the same random data; the number of
// lengths whose results differ.
long compare(long n, long ntot, long nspan, long isn, std::mt19937_64 &g, bool special = false) {
  std::normal_distribution<double> nd;
  const long inc = isn < 0 ? -isn : isn;
  std::vector<double> a(ntot * inc), b(ntot * inc);
  for (double &v : a) v = nd(g);
  for (double &v : b) v = nd(g);
  if (special) {
    a[g() % a.size()] = INFINITY;
    b[g() % b.size()] = NAN;
    a[g() % a.size()] = -0.0;
    b[g() % b.size()] = 1e-310;
  }
  std::vector<double> ra = a, rb = b;
  ref_fftmix(ra.data(), rb.data(), ntot, n, nspan, isn);
  f_int N = n, m, kt, nfac[11], ierr, T = ntot, S = nspan, I = isn;
  fftfac_(&N, &m, &kt, nfac, &ierr);
  fftmix8_(a.data(), b.data(), &T, &N, &S, &I, &m, &kt, nfac);
  return same(a, ra) && same(b, rb) ? 0 : 1;
}

// fftmix8_ over the caller's own factor list against the reference.
long compare_factors(long n, long isn, std::vector<f_int> fac, std::mt19937_64 &g) {
  std::normal_distribution<double> nd;
  std::vector<double> a(n), b(n);
  for (double &v : a) v = nd(g);
  for (double &v : b) v = nd(g);
  std::vector<double> ra = a, rb = b;
  f_int m = static_cast<f_int>(fac.size()), N = n, I = isn, kt = 0;
  ref_fftmix(ra.data(), rb.data(), n, n, n, isn, fac.data(), m);
  fftmix8_(a.data(), b.data(), &N, &N, &N, &I, &m, &kt, fac.data());
  return same(a, ra) && same(b, rb) ? 0 : 1;
}

class FftBits : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { fft_allow_wide(GetParam()); }
  void TearDown() override { fft_allow_wide(true); }
};

}  // namespace

TEST_P(FftBits, EveryLengthUpTo3000BothDirections) {
  std::mt19937_64 g(7);
  long tested = 0, differ = 0;
  for (long n = 2; n <= 3000; n++) {
    if (!allowed(n)) continue;
    differ += compare(n, n, n, -1, g) + compare(n, n, n, 1, g);
    tested += 2;
  }
  EXPECT_GT(tested, 1000);
  EXPECT_EQ(differ, 0);
}

TEST_P(FftBits, SpansStridesAndSpecialValues) {
  std::mt19937_64 g(8);
  long differ = 0;
  for (long n : {2L, 3L, 4L, 5L, 6L, 12L, 16L, 45L, 64L, 144L, 209L, 210L, 243L, 1024L}) {
    differ += compare(n, 3 * n, n, -1, g);      // three sequences one after another
    differ += compare(n, 6 * n, 3 * n, 1, g);   // the middle dimension of a 3 x n x 2 array
    differ += compare(n, 5 * n, 5 * n, -1, g);  // the last dimension of 5 x n
    differ += compare(n, n, n, 2, g);           // every other value (interleaved storage)
    differ += compare(n, n, n, -1, g, true);    // infinities, NaN, a negative zero, a denormal
  }
  EXPECT_EQ(differ, 0);
}

TEST_P(FftBits, LongLengths) {
  std::mt19937_64 g(9);
  long differ = 0;
  // 3^10 and 209·2^10 (the benchmark's), 2^16, a length of six odd
  // factors, and 2^20, where the scratch holds one sequence and the passes
  // alternate with the caller's arrays
  for (long n : {59049L, 214016L, 65536L, 5L * 7 * 11 * 13 * 17 * 3, 1L << 20}) differ += compare(n, n, n, -1, g);
  EXPECT_EQ(differ, 0);
}

// The rotation tables kept from one call to the next: the same length
// again, the other direction between, other lengths between, and the same
// length with another factor list must each give what a first call gives.
TEST_P(FftBits, RepeatedAndInterleavedCalls) {
  std::mt19937_64 g(10);
  long differ = 0;
  for (long isn : {-1L, -1L, 1L, -1L, 1L, 1L}) differ += compare(65536, 65536, 65536, isn, g);
  for (long n : {1000L, 65536L, 1000L, 59049L, 65536L, 131072L, 262144L, 131072L})
    differ += compare(n, n, n, -1, g) + compare(n, 2 * n, n, 1, g);
  // 48 as 4·3·4, then 3·4·4, 2·2·3·2·2 and 4·3·4 again; 64 as 4·4·4, 4·2·2·4 and 4·4·4 again
  differ += compare_factors(48, -1, {4, 3, 4}, g);
  differ += compare_factors(48, -1, {3, 4, 4}, g);
  differ += compare_factors(48, -1, {2, 2, 3, 2, 2}, g);
  differ += compare_factors(48, -1, {4, 3, 4}, g);
  differ += compare_factors(64, 1, {4, 4, 4}, g);
  differ += compare_factors(64, 1, {4, 2, 2, 4}, g);
  differ += compare_factors(64, 1, {4, 4, 4}, g);
  EXPECT_EQ(differ, 0);
}

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, FftBits, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Wide" : "Narrow"; });
