/*
 * inverses.cpp — inverse incomplete gamma, beta and normal integrals.
 *
 * Each inverse starts from a closed-form approximation and refines it
 * against the forward function of integrals.cpp: for the normal and the
 * beta by bracketing with fixed steps, then bisection and regula falsi; for
 * the gamma by Newton steps on the logarithm of the smaller tail, kept
 * inside a bracket, from a polynomial start value.
 * The beta search has three settable step counts.
 *
 * p = 0 and p = 1 give the end points, NaN gives NaN, and every bracketing
 * walk is bounded by the number of steps that can cover its range.
 */
#include "stats/distributions/distributions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>

namespace {

constexpr double kEps = 2.220446049250313e-16;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSqrt2Pi = 2.5066282746310007;

// Abramowitz and Stegun 26.2.23.
constexpr double num[3] = {2.515517, 0.802853, 0.010328};
constexpr double den[4] = {1, 1.432788, 0.189269, 0.001308};

// Coefficients c0..c18 of the gamma start value.
constexpr double a_coef[19] = {
    0.01264616,   -0.01425296,   0.01400483,   -0.00588609,   -0.01091214,
    -0.02304527,  0.003135411,   -0.0002728484, -0.009699681, 0.01316872,
    0.02618914,   -0.2222222,    5.406674e-05,  3.483789e-05,  -0.0007274761,
    0.003292181,  -0.008729713,  0.4714045,     1};

s_int invibeta_nbisect = 10;
s_int invibeta_nsecant = 40;
s_int invibeta_noverall = 5;

// Fixed-step walks never need more steps than this to cross their range.
constexpr long kMaxWalk = 100000000L;

}  // namespace

namespace vdist {

double invigauss_quick(double p) {
  if (p == 0.5) return 0;
  const double q = p < 0.5 ? p : 1 - p;
  const double t = std::sqrt(-2 * std::log(q));
  const double r =
      ((num[2] * t + num[1]) * t + num[0]) / (((den[3] * t + den[2]) * t + den[1]) * t + den[0]);
  return p >= 0.5 ? t - r : r - t;
}

// The bracketing search for the normal quantile from the start value x0
// with P0 = igauss(x0): fixed steps of 0.001 towards p, then up to 5
// bisection and 20 regula falsi steps, each ending on eps * mid > width or
// |P(mid) - p| < eps.
static double invigauss_search(double p, double x0, double P0) {
  if (P0 == p) return x0;
  double lo, hi, plo, phi;
  if (P0 < p) {
    lo = x0; plo = P0;
    hi = x0; phi = P0;
    for (long i = 1; i < kMaxWalk; i++) {
      hi = x0 + 0.001 * i;
      phi = igauss(hi);
      if (phi == p) return hi;
      if (phi > p) break;
    }
  } else {
    hi = x0; phi = P0;
    lo = x0; plo = P0;
    for (long i = 1; i < kMaxWalk; i++) {
      lo = x0 - 0.001 * i;
      plo = igauss(lo);
      if (plo == p) return lo;
      if (plo < p) break;
    }
  }
  double mid = (lo + hi) / 2;
  for (int i = 0; i < 5; i++) {
    const double width = std::fabs(hi - lo);
    mid = (lo + hi) / 2;
    const double pm = igauss(mid);
    if (kEps * mid > width || std::fabs(pm - p) < kEps) return mid;
    if (pm - p < 0) { lo = mid; plo = pm; } else { hi = mid; phi = pm; }
  }
  for (int i = 0; i < 20; i++) {
    const double width = std::fabs(hi - lo);
    mid = (p - plo) * (hi - lo) / (phi - plo) + lo;
    const double pm = igauss(mid);
    if (kEps * mid > width || std::fabs(pm - p) < kEps) return mid;
    if (pm - p < 0) { lo = mid; plo = pm; } else { hi = mid; phi = pm; }
  }
  return mid;
}

// One step along the Taylor series of the normal quantile function.  x(p)
// satisfies x' = 1/phi(x), hence x^(k) = P_k(x) / phi(x)^k with P_1 = 1 and
// P_(k+1) = P_k' + k x P_k, and about a point x0 with p0 = igauss(x0), in
// d = (p - p0) / phi(x0):
//   x(p) = x0 + d + x0 d^2/2 + (2x0^2 + 1) d^3/6 + (6x0^3 + 7x0) d^4/24
//          + (24x0^4 + 46x0^2 + 7) d^5/120 + (120x0^5 + 326x0^3 + 127x0) d^6/720.
// The callers keep |d| below 5e-3 and |d x0| below 0.02 (|d| below 1e-3 from
// the rough start, whose error is at most 4.5e-4), where the terms left out
// are below 1e-16 relative; the test that follows every use guards the rest.
struct TaylorCoef {
  double c2, c3, c4, c5, c6;
};

// The coefficients of the series about x0.
static inline TaylorCoef normal_taylor_coef(double x0) {
  const double x2 = x0 * x0;
  return {x0 / 2, (2 * x2 + 1) * (1.0 / 6), (6 * x2 + 7) * x0 * (1.0 / 24),
          ((24 * x2 + 46) * x2 + 7) * (1.0 / 120), ((120 * x2 + 326) * x2 + 127) * x0 * (1.0 / 720)};
}

// The series summed with its coefficients given.
static inline double normal_taylor_sum(double x0, const TaylorCoef &c, double d) {
  return x0 + d * (1 + d * (c.c2 + d * (c.c3 + d * (c.c4 + d * (c.c5 + d * c.c6)))));
}

static double normal_taylor(double x0, double d) {
  return normal_taylor_sum(x0, normal_taylor_coef(x0), d);
}

// The rough start corrected by one Taylor step: within an ulp or two of the
// quantile for q in (1e-300, 0.5); NaN where phi(x0) would underflow.
static double normal_start(double q) {
  const double x0 = invigauss_quick(q);
  const double h = x0 * x0 / 2;
  if (h >= 700) {
    // Beyond about 1e-305 igauss and phi leave the normal doubles: Newton
    // steps on log igauss(x) = log q, through the asymptotic series of the
    // log tail, whose error in x is about |log q| eps / x^2.
    const double lq = std::log(q);
    double x = x0;
    for (int i = 0; i < 8; i++) {
      const double lp = log_upper_pnorm_asymptotic(-x);
      const double lphi = -x * x / 2 - 0.5 * std::log(2 * M_PI);
      const double step = (lp - lq) * std::exp(lp - lphi);
      x -= step;
      if (std::fabs(step) <= 1e-17 * std::fabs(x)) break;
    }
    return x;
  }
  const double d = (q - igauss(x0)) * kSqrt2Pi * std::exp(h);
  return std::fabs(d) < 1e-3 ? normal_taylor(x0, d) : NAN;
}

// Nodes of the lower half of the normal distribution, one per cell of
// probabilities that share the exponent and the top kCellBits bits of the
// significand, from 2^-64 up to 0.5: a node holds x, p = igauss(x) (x is the
// quantile of the cell's middle) and 1/phi(x).  A probability's bits give
// its cell directly; the distance to the node is then at most 2^-8 of the
// probability, which makes |d| <= 2^-8 q/phi(x) small enough for the Taylor
// step (q/phi(x) < 1.3 at the centre and about 1/|x| in the tail).  Made on
// first use (8064 nodes, a fraction of a millisecond).
struct NormalNode {
  double x, p, inv_phi;
  TaylorCoef c;  // the series coefficients about x, made once with the node
};
constexpr int kCellBits = 7;
constexpr uint64_t kFirstCell = uint64_t(1023 - 64) << kCellBits;  // cell of 2^-64
constexpr uint64_t kEndCell = uint64_t(1022) << kCellBits;          // cell of 0.5
alignas(64) static NormalNode normal_nodes[kEndCell - kFirstCell];
static bool normal_nodes_ready = false;

static uint64_t bits_of(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

static void make_normal_nodes() {
  for (uint64_t c = kFirstCell; c < kEndCell; c++) {
    const uint64_t bits = (c << (52 - kCellBits)) | (uint64_t(1) << (51 - kCellBits));
    double middle;
    std::memcpy(&middle, &bits, sizeof middle);
    const double x = normal_start(middle);
    normal_nodes[c - kFirstCell] = {x, igauss(x), kSqrt2Pi * std::exp(x * x / 2),
                                    normal_taylor_coef(x)};
  }
  normal_nodes_ready = true;
}

// Standard normal quantile.
//
// The answer is an x with |igauss(x) - p| < eps, the acceptance test of the
// bracketing search above.  Most of the search's work is spent closing in
// from the rough start value, so a start that is already within an ulp or
// two of the quantile is made first, by one Taylor step from the nearest
// tabulated node (or, below 2^-64, from the rough start itself); it works on
// the lower half (q = min(p, 1 - p), exact in doubles, x <= 0), where
// igauss is erfc and keeps its relative precision.  That start is the
// answer when it passes the search's test; otherwise (and in the extreme
// tails, where phi underflows) the search runs from the rough start.
// The corrected start of invigauss for p in (0, 1), p != 0.5, or NaN when
// p is outside that range or q is below 2^-64 (invigauss then takes the
// long way).
[[gnu::always_inline]] static inline double normal_table_start(double p) {
  if (!(p > 0 && p < 1) || p == 0.5) return NAN;
  const bool upper = p > 0.5;
  const double q = upper ? 1 - p : p;
  const uint64_t cell = bits_of(q) >> (52 - kCellBits);
  if (cell < kFirstCell) return NAN;
  const NormalNode &node = normal_nodes[cell - kFirstCell];
  const double xq = normal_taylor_sum(node.x, node.c, (q - node.p) * node.inv_phi);
  return upper ? -xq : xq;
}

// The lane width in use (0 until first asked) and the elements the
// four-lane kernels have taken.
static int lane_width = 0;
static long wide_values = 0;

int set_normal_lanes(int w) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  lane_width = (w == 4 || w == 0) && avx2 ? 4 : 2;
  return lane_width;
}

int normal_lanes() { return lane_width ? lane_width : set_normal_lanes(0); }

long normal_wide_values() { return wide_values; }

// invigauss over a vector, the same value for each element, a block of
// kBlock elements at a time.  The starts of a block are made two or four
// lanes at a time, each beside x / (-sqrt 2) for its test; the igauss
// values of the test follow (igauss_w_many: the C library's erf or erfc,
// two at a time), then the tests and the results, in lanes again.
// An element whose start is missing (p outside (0, 1), p = 0.5, q below
// 2^-64) or fails the test goes through invigauss itself.  Every lane does
// normal_table_start's operations on its element (q = min(1 - p, p) is
// the q of either half, the sign flip is -xq), in its order, so its start
// is the scalar one; the elements short of a whole vector take the scalar
// code itself.
constexpr long kBlock = 512;
constexpr double kMinusSqrt2 = -1.4142135623730951;
constexpr double kTableLow = 0x1p-64;  // the first cell's smallest probability

// The byte offset of q's node in the table (q in the table's range).
constexpr int kNodeShift = 52 - kCellBits - 6;  // 64-byte nodes
static_assert(sizeof(NormalNode) == 64);
constexpr long long kFirstOffset = static_cast<long long>(kFirstCell) << 6;

static inline const double *node_at(long long offset) {
  return reinterpret_cast<const double *>(reinterpret_cast<const char *>(normal_nodes) + offset);
}

static bool normal_starts_sse2(const double *p, double *xs, double *ws, long nv) {
  const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1), half = _mm_set1_pd(0.5);
  const __m128d low = _mm_set1_pd(kTableLow);
  const __m128d sign = _mm_set1_pd(-0.0), all = _mm_castsi128_pd(_mm_set1_epi64x(-1));
  const __m128d divisor = _mm_set1_pd(kMinusSqrt2);
  const __m128i first = _mm_set1_epi64x(kFirstOffset), node_mask = _mm_set1_epi64x(~63LL);
  __m128d inside = all;
  for (long i = 0; i < nv; i += 2) {
    const __m128d pv = _mm_loadu_pd(p + i);
    inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmpgt_pd(pv, zero), _mm_cmplt_pd(pv, one)));
    const __m128d q = _mm_min_pd(_mm_sub_pd(one, pv), pv);
    const __m128d in = _mm_and_pd(_mm_cmpge_pd(q, low), _mm_cmplt_pd(q, half));
    // lanes outside the table read node 0 and come out NaN
    __m128i off = _mm_and_si128(_mm_srli_epi64(_mm_castpd_si128(q), kNodeShift), node_mask);
    off = _mm_and_si128(_mm_sub_epi64(off, first), _mm_castpd_si128(in));
    const double *n0 = node_at(_mm_cvtsi128_si64(off));
    const double *n1 = node_at(_mm_cvtsi128_si64(_mm_unpackhi_epi64(off, off)));
    const __m128d a0 = _mm_load_pd(n0), a1 = _mm_load_pd(n0 + 2), a2 = _mm_load_pd(n0 + 4),
                  a3 = _mm_load_pd(n0 + 6);
    const __m128d b0 = _mm_load_pd(n1), b1 = _mm_load_pd(n1 + 2), b2 = _mm_load_pd(n1 + 4),
                  b3 = _mm_load_pd(n1 + 6);
    // x, p, inv_phi, c2 .. c6 of the two nodes
    const __m128d d = _mm_mul_pd(_mm_sub_pd(q, _mm_unpackhi_pd(a0, b0)), _mm_unpacklo_pd(a1, b1));
    __m128d t = _mm_add_pd(_mm_unpacklo_pd(a3, b3), _mm_mul_pd(d, _mm_unpackhi_pd(a3, b3)));
    t = _mm_add_pd(_mm_unpackhi_pd(a2, b2), _mm_mul_pd(d, t));
    t = _mm_add_pd(_mm_unpacklo_pd(a2, b2), _mm_mul_pd(d, t));
    t = _mm_add_pd(_mm_unpackhi_pd(a1, b1), _mm_mul_pd(d, t));
    t = _mm_add_pd(one, _mm_mul_pd(d, t));
    const __m128d xq = _mm_add_pd(_mm_unpacklo_pd(a0, b0), _mm_mul_pd(d, t));
    __m128d x = _mm_xor_pd(xq, _mm_and_pd(_mm_cmpgt_pd(pv, half), sign));
    x = _mm_or_pd(x, _mm_andnot_pd(in, all));
    _mm_store_pd(xs + i, x);
    _mm_store_pd(ws + i, _mm_div_pd(x, divisor));
  }
  return _mm_movemask_pd(inside) == 3;
}

// Fields k and k + 1 of the nodes n0..n3, each a vector over the four
// nodes.
[[gnu::target("avx2"), gnu::always_inline]] static inline void node_fields4(
    const double *n0, const double *n1, const double *n2, const double *n3, int k, __m256d *even,
    __m256d *odd) {
  const __m256d a = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(n0 + k)), _mm_load_pd(n2 + k), 1);
  const __m256d b = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(n1 + k)), _mm_load_pd(n3 + k), 1);
  *even = _mm256_unpacklo_pd(a, b);
  *odd = _mm256_unpackhi_pd(a, b);
}

[[gnu::target("avx2")]] static bool normal_starts_avx2(const double *p, double *xs, double *ws,
                                                       long nv) {
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1), half = _mm256_set1_pd(0.5);
  const __m256d low = _mm256_set1_pd(kTableLow);
  const __m256d sign = _mm256_set1_pd(-0.0), all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const __m256d divisor = _mm256_set1_pd(kMinusSqrt2);
  const __m256i first = _mm256_set1_epi64x(kFirstOffset), node_mask = _mm256_set1_epi64x(~63LL);
  __m256d inside = all;
  for (long i = 0; i < nv; i += 4) {
    const __m256d pv = _mm256_loadu_pd(p + i);
    inside = _mm256_and_pd(inside, _mm256_and_pd(_mm256_cmp_pd(pv, zero, _CMP_GT_OQ),
                                                 _mm256_cmp_pd(pv, one, _CMP_LT_OQ)));
    const __m256d q = _mm256_min_pd(_mm256_sub_pd(one, pv), pv);
    const __m256d in = _mm256_and_pd(_mm256_cmp_pd(q, low, _CMP_GE_OQ), _mm256_cmp_pd(q, half, _CMP_LT_OQ));
    __m256i off = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(q), kNodeShift), node_mask);
    off = _mm256_and_si256(_mm256_sub_epi64(off, first), _mm256_castpd_si256(in));
    const __m128i off01 = _mm256_castsi256_si128(off), off23 = _mm256_extracti128_si256(off, 1);
    const double *n0 = node_at(_mm_cvtsi128_si64(off01)), *n1 = node_at(_mm_extract_epi64(off01, 1));
    const double *n2 = node_at(_mm_cvtsi128_si64(off23)), *n3 = node_at(_mm_extract_epi64(off23, 1));
    __m256d nx, np, inv, c2, c3, c4, c5, c6;
    node_fields4(n0, n1, n2, n3, 0, &nx, &np);
    node_fields4(n0, n1, n2, n3, 2, &inv, &c2);
    node_fields4(n0, n1, n2, n3, 4, &c3, &c4);
    node_fields4(n0, n1, n2, n3, 6, &c5, &c6);
    const __m256d d = _mm256_mul_pd(_mm256_sub_pd(q, np), inv);
    __m256d t = _mm256_add_pd(c5, _mm256_mul_pd(d, c6));
    t = _mm256_add_pd(c4, _mm256_mul_pd(d, t));
    t = _mm256_add_pd(c3, _mm256_mul_pd(d, t));
    t = _mm256_add_pd(c2, _mm256_mul_pd(d, t));
    t = _mm256_add_pd(one, _mm256_mul_pd(d, t));
    const __m256d xq = _mm256_add_pd(nx, _mm256_mul_pd(d, t));
    __m256d x = _mm256_xor_pd(xq, _mm256_and_pd(_mm256_cmp_pd(pv, half, _CMP_GT_OQ), sign));
    x = _mm256_or_pd(x, _mm256_andnot_pd(in, all));
    _mm256_store_pd(xs + i, x);
    _mm256_store_pd(ws + i, _mm256_div_pd(x, divisor));
  }
  return _mm256_movemask_pd(inside) == 15;
}

// The tests of the whole vectors of a block (P the igauss values) and
// their results (a + x b when placed); false when a test failed.
static bool normal_tests_sse2(const double *P, const double *p, const double *xs, double *out,
                              long nv, bool placed, double a, double b) {
  const __m128d eps = _mm_set1_pd(kEps), sign = _mm_set1_pd(-0.0);
  const __m128d av = _mm_set1_pd(a), bv = _mm_set1_pd(b);
  __m128d ok = _mm_castsi128_pd(_mm_set1_epi64x(-1));
  for (long i = 0; i < nv; i += 2) {
    const __m128d e = _mm_sub_pd(_mm_load_pd(P + i), _mm_loadu_pd(p + i));
    ok = _mm_and_pd(ok, _mm_cmplt_pd(_mm_andnot_pd(sign, e), eps));  // |P - p| < eps
    __m128d x = _mm_load_pd(xs + i);
    if (placed) x = _mm_add_pd(av, _mm_mul_pd(x, bv));
    _mm_storeu_pd(out + i, x);
  }
  return _mm_movemask_pd(ok) == 3;
}

[[gnu::target("avx2")]] static bool normal_tests_avx2(const double *P, const double *p,
                                                      const double *xs, double *out, long nv,
                                                      bool placed, double a, double b) {
  const __m256d eps = _mm256_set1_pd(kEps), sign = _mm256_set1_pd(-0.0);
  const __m256d av = _mm256_set1_pd(a), bv = _mm256_set1_pd(b);
  __m256d ok = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  for (long i = 0; i < nv; i += 4) {
    const __m256d e = _mm256_sub_pd(_mm256_load_pd(P + i), _mm256_loadu_pd(p + i));
    ok = _mm256_and_pd(ok, _mm256_cmp_pd(_mm256_andnot_pd(sign, e), eps, _CMP_LT_OQ));
    __m256d x = _mm256_load_pd(xs + i);
    if (placed) x = _mm256_add_pd(av, _mm256_mul_pd(x, bv));
    _mm256_storeu_pd(out + i, x);
  }
  return _mm256_movemask_pd(ok) == 15;
}

// One block; false when a probability was outside (0, 1) or NaN.
static bool invigauss_block(const double *p, double *out, long n, bool placed, double a, double b,
                            bool wide) {
  alignas(32) double xs[kBlock], ws[kBlock];
  const long nv = wide ? n & ~3L : n & ~1L;
  bool inside = wide ? normal_starts_avx2(p, xs, ws, nv) : normal_starts_sse2(p, xs, ws, nv);
  for (long i = nv; i < n; i++) {
    inside &= p[i] > 0 && p[i] < 1;
    xs[i] = normal_table_start(p[i]);
    ws[i] = xs[i] / kMinusSqrt2;
  }
  igauss_w_many(ws, n);  // igauss(xs[i])
  const bool passed = wide ? normal_tests_avx2(ws, p, xs, out, nv, placed, a, b)
                           : normal_tests_sse2(ws, p, xs, out, nv, placed, a, b);
  for (long i = passed ? nv : 0; i < n; i++) {
    double v = xs[i];
    if (!(std::fabs(ws[i] - p[i]) < kEps)) v = invigauss(p[i]);
    else if (i < nv) continue;  // its result is in place
    out[i] = placed ? a + v * b : v;
  }
  return inside;
}

static bool invigauss_blocks(const double *p, double *x, long n, bool placed, double a, double b) {
  if (!normal_nodes_ready) make_normal_nodes();
  const bool wide = normal_lanes() == 4;
  bool inside = true;
  for (long i = 0; i < n; i += kBlock)
    inside &= invigauss_block(p + i, x + i, std::min(kBlock, n - i), placed, a, b, wide);
  if (wide) wide_values += n;
  return inside;
}

bool invigauss_many(const double *p, double *x, long n) {
  return invigauss_blocks(p, x, n, false, 0, 1);
}

// The same, each quantile then taken to a + x b in the test's pass (one
// pass over the result less than placing them afterwards).
bool invigauss_many_placed(const double *p, double *x, long n, double a, double b) {
  return invigauss_blocks(p, x, n, true, a, b);
}

double invigauss(double p) {
  if (std::isnan(p)) return p;
  if (p <= 0) return p == 0 ? -kInf : NAN;
  if (p >= 1) return p == 1 ? kInf : NAN;
  if (p == 0.5) return 0;
  const bool upper = p > 0.5;
  const double q = upper ? 1 - p : p;
  const uint64_t cell = bits_of(q) >> (52 - kCellBits);
  double xq;
  if (cell >= kFirstCell) {
    if (!normal_nodes_ready) make_normal_nodes();
    const NormalNode &node = normal_nodes[cell - kFirstCell];
    xq = normal_taylor_sum(node.x, node.c, (q - node.p) * node.inv_phi);
  } else {
    xq = normal_start(q);
  }
  const double x = upper ? -xq : xq;
  if (std::fabs(igauss(x) - p) < kEps) return x;
  const double xs = invigauss_quick(p);
  return invigauss_search(p, xs, igauss(xs));
}

double invibeta_quick(double p, double a, double b) {
  const double s = a + b;
  const double sd = std::sqrt(a * b / ((s + 1) * s * s));
  return fmax(fmin(invigauss_quick(p) * sd + a / s, 1), 0);
}

// The quantile x of a small lower-tail probability p, as the root of
// log I_x(a, b) = log p in log x: a search whose tolerance is absolute in p
// would stop at any x whose probability is below the tolerance, so a small
// p (or a small shape, whose mass crowds against 0) is solved on the
// logarithmic scale, where the relative accuracy of x and p is kept.  The
// start is the tail's leading term I_x ~ x^a / (a B(a, b)); a bracket is
// found by doubling steps in log x; regula falsi with the Illinois halving
// narrows it to rounding.  Gives 0 when the quantile lies below the smallest
// double.
//
// With lower clear, p is an upper-tail probability 1 - I_x(a, b) and the
// root is that of log(1 - I_x(a, b)) = log p, which falls as x grows (so
// its sign is turned to keep the search's direction); 1 - x is taken as
// -expm1(log x), so a quantile near 0 of the upper tail keeps its digits.
static double invibeta_log_tail(double p, double a, double b, int lower = 1) {
  const double lp = std::log(p);
  auto F = [&](double lx) {
    if (lower) return ibeta_log(std::exp(lx), a, b) - lp;
    return lp - ibeta_log2(0, std::exp(lx), -std::expm1(lx), a, b);
  };
  double lx = lower ? (lp + std::log(a) + std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b)) / a
                    : std::log(invibeta_quick(1 - p, a, b));
  if (!(lx < -kEps)) lx = -M_LN2;
  if (lx < -745) lx = -745;
  double f = F(lx);
  if (f == 0) return std::exp(lx);
  double lo, hi, flo, fhi;
  if (f < 0) {
    lo = lx, flo = f;
    for (double st = M_LN2;; st *= 2) {
      hi = lx + st;
      if (hi >= 0) { hi = 0; fhi = lower ? -lp : kInf; break; }
      fhi = F(hi);
      if (!(fhi < 0)) break;
      lo = hi, flo = fhi;
    }
  } else {
    hi = lx, fhi = f;
    for (double st = M_LN2;; st *= 2) {
      lo = lx - st;
      if (lo <= -745) { lo = -745; flo = F(lo); if (flo > 0) return 0; break; }
      flo = F(lo);
      if (!(flo > 0)) break;
      hi = lo, fhi = flo;
    }
  }
  if (flo == 0) return std::exp(lo);
  if (fhi == 0) return std::exp(hi);
  int side = 0;
  for (int it = 0; it < 400; it++) {
    if (hi - lo <= 2 * kEps * std::fmax(1, std::fabs(lo))) break;
    double mid = lo - flo * (hi - lo) / (fhi - flo);
    if (!(mid > lo && mid < hi) || it % 8 == 7) mid = (lo + hi) / 2;  // keep halving in reach
    const double fm = F(mid);
    if (fm == 0) return std::exp(mid);
    if (fm < 0) {
      lo = mid, flo = fm;
      if (side == -1) fhi /= 2;
      side = -1;
    } else {
      hi = mid, fhi = fm;
      if (side == 1) flo /= 2;
      side = 1;
    }
  }
  return std::exp(std::fabs(flo) < std::fabs(fhi) ? lo : hi);
}

// x with 1 - I_x(a, b) = p, for a quantile that lies near 0 (where
// 1 - invibeta(1 - p, b, a) would lose its digits).
double invibeta_upper(double p, double a, double b) {
  if (std::isnan(p) || std::isnan(a) || std::isnan(b)) return p + a + b;
  if (p == 0 || p == 1) return 1 - p;
  return invibeta_log_tail(p, a, b, 0);
}

// Inverse of the regularised incomplete beta function.
double invibeta(double p, double a, double b) {
  if (std::isnan(p) || std::isnan(a) || std::isnan(b)) return p + a + b;
  if (p == 0 || p == 1) return p;
  if (p < 0 || p > 1) return NAN;
  // A small upper tail 1 - p (exact for p > 1/2) is the lower tail of the
  // reflected law: x = 1 - I^-1(1 - p; b, a).
  if (1 - p < 1e-3) return 1 - invibeta_log_tail(1 - p, b, a);
  if (p < 1e-3 || a < 0.05) return invibeta_log_tail(p, a, b);
  const double x0 = invibeta_quick(p, a, b);
  const double P0 = ibeta(x0, a, b);
  if (P0 == p) return x0;
  double lo = x0, hi = x0, plo = P0, phi = P0;
  if (P0 < p) {
    for (long i = 1; i < kMaxWalk; i++) {
      hi = x0 + 0.05 * i;
      if (hi >= 1) { hi = 1; phi = 1; break; }
      phi = ibeta(hi, a, b);
      if (phi == p) return hi;
      if (!(phi <= p)) break;
    }
  } else {
    for (long i = 1; i < kMaxWalk; i++) {
      lo = x0 - 0.05 * i;
      if (lo <= 0) { lo = 0; plo = 0; break; }
      plo = ibeta(lo, a, b);
      if (plo == p) return lo;
      if (!(plo >= p)) break;
    }
  }
  for (s_int pass = 0; pass < invibeta_noverall; pass++) {
    for (s_int i = 0; i < invibeta_nbisect; i++) {
      const double width = std::fabs(hi - lo);
      const double mid = (lo + hi) / 2;
      const double pm = ibeta(mid, a, b);
      if (kEps * mid > width || std::fabs(pm - p) < kEps) return mid;
      if (pm - p < 0) { lo = mid; plo = pm; } else { hi = mid; phi = pm; }
    }
    for (s_int i = 0; i < invibeta_nsecant; i++) {
      const double width = std::fabs(hi - lo);
      const double mid = (p - plo) * (hi - lo) / (phi - plo) + lo;
      const double pm = ibeta(mid, a, b);
      if (2 * kEps * mid > width || std::fabs(pm - p) < 2 * kEps) return mid;
      if (pm - p < 0) { lo = mid; plo = pm; } else { hi = mid; phi = pm; }
    }
  }
  S_warning("Nonconvergence in invibeta (p=%g,df1=%g,df2=%g)", p, a, b);
  return NAN;
}

// The root of log T(x) = log t in log x, where T is the lower integral
// P (lower true) or the upper Q, by Newton steps kept inside a bracket:
// d log P / d log x = x f(x) / P(x) and d log Q / d log x = -x f(x) / Q(x).
// The bracket is found by doubling (or halving) x from the start; a step
// that leaves it is replaced by bisection in log x.  Working with the
// smaller tail and with logarithms keeps the relative accuracy of x in
// both far tails and wherever P or Q underflows.
static double invigamma_solve(double logt, bool lower, double shape, double x0) {
  auto F = [&](double lx) {  // log T(e^lx) - log t, increasing in lx
    const double v = igamma_ex(lower ? 1 : 0, 1, std::exp(lx), shape) - logt;
    return lower ? v : -v;
  };
  double lx = std::log(x0);
  if (!std::isfinite(lx)) lx = 0;
  double f = F(lx);
  if (f == 0) return std::exp(lx);
  double lo, hi, flo, fhi;
  const double step0 = M_LN2;
  if (f < 0) {
    lo = lx, flo = f, hi = lx;
    for (double st = step0;; st *= 2) {
      hi = lx + st;
      if (hi > 709.7) { hi = 709.7; fhi = F(hi); break; }
      fhi = F(hi);
      if (!(fhi < 0)) break;
      lo = hi, flo = fhi;
    }
    if (fhi < 0) return std::exp(hi);
  } else {
    hi = lx, fhi = f, lo = lx;
    for (double st = step0;; st *= 2) {
      lo = lx - st;
      if (lo < -745) { lo = -745; flo = F(lo); break; }
      flo = F(lo);
      if (!(flo > 0)) break;
      hi = lo, fhi = flo;
    }
    if (flo > 0) return 0;  // the quantile is below the smallest double
  }
  // Newton from the end with the smaller residual, bisection when needed.
  double x = std::fabs(flo) < std::fabs(fhi) ? lo : hi, fx = x == lo ? flo : fhi;
  for (int it = 0; it < 200 && hi - lo > 2 * kEps * std::fmax(1, std::fabs(x)); it++) {
    const double ex = std::exp(x);
    const double T = igamma_ex(lower ? 1 : 0, 1, ex, shape);
    const double k = std::exp(x + dgamma_log(ex, shape) - T);  // |d log T / d log x|
    double nx = x - fx / k;
    if (!(k > 0) || !std::isfinite(nx) || nx <= lo || nx >= hi) nx = 0.5 * (lo + hi);
    const double fn = F(nx);
    if (fn == 0) return std::exp(nx);
    if (fn < 0) lo = nx; else hi = nx;
    const bool tiny = std::fabs(nx - x) <= 2 * kEps * std::fmax(1, std::fabs(nx));
    x = nx, fx = fn;
    if (tiny) break;
  }
  return std::exp(x);
}

// Inverse of the regularised lower incomplete gamma function (scale 1).
// A start value (the polynomial in the normal quantile for shapes above 1,
// the leading term of the series in the lower tail and for small shapes)
// is refined on the smaller tail by invigamma_solve.
double invigamma(double p, double shape) {
  if (std::isnan(p) || std::isnan(shape)) return p + shape;
  if (p == 0) return 0;
  if (p == 1) return kInf;
  if (p < 0 || p > 1) return NAN;
  if (!(shape > 0)) return NAN;
  if (shape == 1) return -std::log1p(-p);
  double x = 0;
  if (shape > 1) {
    const double *c = a_coef;
    const double w = 0.5 / shape;
    const double z = invigauss(p) * std::sqrt(w);
    const double y =
        c[18] + z * (c[17] + z * z * (c[16] + z * (c[15] + z * (c[14] + z * (c[13] + z * c[12]))))) +
        w * (c[11] + z * (c[10] + z * (c[9] + z * (c[8] + z * (c[6] + z * c[7])))) +
             w * (c[5] + z * (c[4] + z * (c[2] + z * c[3])) + w * (c[0] + z * c[1])));
    x = shape * y * y * y;
  }
  if (!(x > 0) || !std::isfinite(x))  // small shapes, or the cubic start gone negative
    x = std::exp((std::lgamma(shape) + std::log(shape) + std::log(p)) / shape);
  if (!(x > 0)) x = DBL_MIN;
  if (p <= 0.5) return invigamma_solve(std::log(p), true, shape, x);
  return invigamma_solve(std::log1p(-p), false, shape, x);
}

}  // namespace vdist

// Exchanges the three step counts of the beta quantile search.
void s_set_invibeta_params(s_int *nbisect, s_int *nsecant, s_int *noverall) {
  const s_int in[3] = {*nbisect, *nsecant, *noverall};
  *nbisect = invibeta_nbisect;
  *nsecant = invibeta_nsecant;
  *noverall = invibeta_noverall;
  if (in[0] >= 0) invibeta_nbisect = in[0];
  if (in[1] >= 0) invibeta_nsecant = in[1];
  if (in[2] >= 0) invibeta_noverall = in[2];
}
