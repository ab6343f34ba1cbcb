/*
 * port_kernels.cpp — the small loops the PORT optimisers share: vectors,
 * packed lower triangles (row-wise, element (i,j) at i(i-1)/2 + j - 1),
 * permutations, singular-value estimates and the QR pieces that build the
 * Jacobian factor row by row.  An upper triangle R packed by columns is the
 * same array as its transpose packed by rows, so the triangle routines
 * serve both views.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/interface/xerror.h"
#include "stats/port/port.h"
#include "stats/port/port_quad.h"
#include "stats/port/port_steps.h"

namespace {

inline long tri(long i) { return i * (i - 1) / 2; }  // start of 1-based row i, 0-based offset

// Four doubles at a time (port_quad.h): these loops give what the plain
// loops give.
using port_quad::quad4;
using port_quad::quad4_index;
using port_quad::transpose4;

// x[i] += r[i] * a for i < m (x and r distinct).
inline __attribute__((always_inline)) void add_multiple(long m, double *x, const double *r, double a) {
  const quad4 av = {a, a, a, a};
  long i = 0;
  for (; i + 4 <= m; i += 4) {
    quad4 xv, rv;
    __builtin_memcpy(&xv, x + i, sizeof xv);
    __builtin_memcpy(&rv, r + i, sizeof rv);
    xv = xv + rv * av;
    __builtin_memcpy(x + i, &xv, sizeof xv);
  }
  for (; i < m; i++) x[i] += r[i] * a;
}

// x[i] -= a * r[i] for i < m (x and r distinct).
inline __attribute__((always_inline)) void sub_multiple(long m, double *x, const double *r, double a) {
  const quad4 av = {a, a, a, a};
  long i = 0;
  for (; i + 4 <= m; i += 4) {
    quad4 xv, rv;
    __builtin_memcpy(&xv, x + i, sizeof xv);
    __builtin_memcpy(&rv, r + i, sizeof rv);
    xv = xv - av * rv;
    __builtin_memcpy(x + i, &xv, sizeof xv);
  }
  for (; i < m; i++) x[i] -= a * r[i];
}

// Eight running sums, one a row (r[0..7]), over columns [j, j + 4):
// acc0 holds rows 0-3, acc1 rows 4-7.  Each lane adds (or, with SUB,
// subtracts) the products r[lane][j] * y[j] in increasing j, one at a
// time, exactly as the scalar loop `t += r[j] * y[j]` does; the products
// of four columns are made by rows and turned into columns first.
template <bool SUB>
inline __attribute__((always_inline)) void row_step8(const double *const *r, const double *y, long j, quad4 &acc0,
                                                     quad4 &acc1) {
  quad4 yv, a, b, c, d, e, f, g, h;
  __builtin_memcpy(&yv, y + j, sizeof yv);
  __builtin_memcpy(&a, r[0] + j, sizeof a);
  __builtin_memcpy(&b, r[1] + j, sizeof b);
  __builtin_memcpy(&c, r[2] + j, sizeof c);
  __builtin_memcpy(&d, r[3] + j, sizeof d);
  __builtin_memcpy(&e, r[4] + j, sizeof e);
  __builtin_memcpy(&f, r[5] + j, sizeof f);
  __builtin_memcpy(&g, r[6] + j, sizeof g);
  __builtin_memcpy(&h, r[7] + j, sizeof h);
  a = a * yv;
  b = b * yv;
  c = c * yv;
  d = d * yv;
  e = e * yv;
  f = f * yv;
  g = g * yv;
  h = h * yv;
  transpose4(a, b, c, d);
  transpose4(e, f, g, h);
  if (SUB) {
    acc0 = acc0 - a;
    acc1 = acc1 - e;
    acc0 = acc0 - b;
    acc1 = acc1 - f;
    acc0 = acc0 - c;
    acc1 = acc1 - g;
    acc0 = acc0 - d;
    acc1 = acc1 - h;
  } else {
    acc0 = acc0 + a;
    acc1 = acc1 + e;
    acc0 = acc0 + b;
    acc1 = acc1 + f;
    acc0 = acc0 + c;
    acc1 = acc1 + g;
    acc0 = acc0 + d;
    acc1 = acc1 + h;
  }
}

// row_step8 over columns [j0, j0 + 4q) for rows r[0..7].
template <bool SUB>
inline __attribute__((always_inline)) void row_sums8(const double *const *r, const double *y, long j0, long j1,
                                                     quad4 &acc0, quad4 &acc1) {
  for (long j = j0; j + 4 <= j1; j += 4) row_step8<SUB>(r, y, j, acc0, acc1);
}

// Two groups of eight rows (ra, rb) over the same columns: four running
// sums side by side.  Each sum waits only on its own last addition, so the
// two groups' chains of additions overlap; every lane still takes its
// terms one at a time in increasing j, as row_sums8 does.
template <bool SUB>
inline __attribute__((always_inline)) void row_sums16(const double *const *ra, const double *const *rb, const double *y,
                                                      long j0, long j1, quad4 &a0, quad4 &a1, quad4 &b0, quad4 &b1) {
  for (long j = j0; j + 4 <= j1; j += 4) {
    row_step8<SUB>(ra, y, j, a0, a1);
    row_step8<SUB>(rb, y, j, b0, b1);
  }
}

double sqteta() {
  static const f_int two = 2;
  static double s = dr7mdc_(&two);
  return s;
}

port::KernelSet kernel_limit = port::KernelSet::avx512;

}  // namespace

/* The triangle kernels come in versions from the same code: for
 * processors with AVX2 or AVX (vectors of four doubles in one register) and
 * the baseline one (two SSE2 registers); the factored update has an
 * AVX-512 one too (eight doubles a register in its sweeps).  None
 * contracts a multiply and an add, and each lane does the scalar
 * operation, so all give the same bits; the processor's is picked once. */
port::KernelSet port::kernel_set() {
  static const KernelSet have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") ? KernelSet::avx512
           : __builtin_cpu_supports("avx2")  ? KernelSet::avx2
           : __builtin_cpu_supports("avx")   ? KernelSet::avx
                                             : KernelSet::baseline;
  }();
  return std::min(have, kernel_limit);
}

void port::limit_kernels(KernelSet most) { kernel_limit = most; }

/* Machine constants. */
double dr7mdc_(const f_int *k) {
  static double big = 0, eta = 0, machep = 0;
  if (big <= 0) {
    const f_int one = 1, two = 2, four = 4;
    big = d1mach_(&two);
    eta = d1mach_(&one);
    machep = d1mach_(&four);
  }
  switch (*k) {
    case 2: return std::sqrt(256.0 * eta) / 16.0;
    case 3: return machep;
    case 4: return std::sqrt(machep);
    case 5: return std::sqrt(big / 256.0) * 16.0;
    case 6: return big;
    default: return eta;
  }
}

// |v| lane by lane: the sign bit cleared (of zeros and NaN too), as fabs.
static inline __attribute__((always_inline)) void abs4(const quad4 &v, quad4 &r) {
  quad4_index bits;
  __builtin_memcpy(&bits, &v, sizeof bits);
  bits &= quad4_index{0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
  __builtin_memcpy(&r, &bits, sizeof r);
}

/* Inner product with underflowing terms dropped.  Four terms at a time:
 * each term's test and product as one at a time, then the terms added in
 * order, a dropped one as +0 (the sum starts at +0 and so never becomes
 * -0, and adding +0 to it changes nothing). */
static inline __attribute__((always_inline)) double tpr_kernel(const f_int *p, const double *x, const double *y) {
  double t = 0;
  const double sq = sqteta();
  const long n = *p;
  long i = 0;
  const quad4 one = {1, 1, 1, 1}, sqv = {sq, sq, sq, sq}, zero = {0, 0, 0, 0};
  for (; i + 4 <= n; i += 4) {
    quad4 xv, yv;
    __builtin_memcpy(&xv, x + i, sizeof xv);
    __builtin_memcpy(&yv, y + i, sizeof yv);
    quad4 ax, ay;
    abs4(xv, ax);
    abs4(yv, ay);
    const quad4 m = ax < ay ? ay : ax;  // std::max(ax, ay)
    const quad4_index take = (m > one) | ((m >= sqv) & ((ax / sqv) * ay >= sqv));
    const quad4 pr = xv * yv, term = take ? pr : zero;
    t += term[0];
    t += term[1];
    t += term[2];
    t += term[3];
  }
  for (; i < n; i++) {
    double ax = std::fabs(x[i]), ay = std::fabs(y[i]);
    double m = std::max(ax, ay);
    if (m > 1.0) {
      t += x[i] * y[i];
    } else if (m >= sq) {
      if ((ax / sq) * ay >= sq) t += x[i] * y[i];
    }
  }
  return t;
}
__attribute__((target("avx2"))) static double tpr_kernel_avx2(const f_int *p, const double *x, const double *y) {
  return tpr_kernel(p, x, y);
}
__attribute__((target("avx"))) static double tpr_kernel_avx(const f_int *p, const double *x, const double *y) {
  return tpr_kernel(p, x, y);
}
static double tpr_kernel_sse2(const f_int *p, const double *x, const double *y) { return tpr_kernel(p, x, y); }
double dd7tpr_(const f_int *p, const double *x, const double *y) {
  return port::pick_kernel(tpr_kernel_avx2, tpr_kernel_avx, tpr_kernel_sse2)(p, x, y);
}

/* 2-norm, scaled by the largest magnitude met so far.  Four elements at a
 * time where none of them is above the scale met before them (none then
 * changes it): their ratios to it found together, then taken in order, a
 * dropped one (zero, NaN, or at most the threshold) adding +0 to a sum
 * that is at least 1.  Other blocks element by element. */
static inline __attribute__((always_inline)) double v2nrm_kernel(const f_int *p, const double *x) {
  const double sq = sqteta();
  double scale = 0, sum = 1;
  const long n = *p;
  const quad4 zero = {0, 0, 0, 0};
  auto one_element = [&](double v) __attribute__((always_inline)) {
    double xi = std::fabs(v);
    if (xi == 0) return;
    if (scale == 0) {
      scale = xi;
      sum = 1;
    } else if (xi > scale) {
      double r = scale / xi;
      if (r <= sq) r = 0;
      sum = 1 + sum * r * r;
      scale = xi;
    } else {
      double r = xi / scale;
      if (r > sq) sum += r * r;
    }
  };
  long i = 0;
  for (; i + 4 <= n; i += 4) {
    quad4 xv;
    __builtin_memcpy(&xv, x + i, sizeof xv);
    quad4 ax;
    abs4(xv, ax);
    const quad4 sv = {scale, scale, scale, scale};
    const quad4_index above = ax > sv;
    if (scale == 0 || (above[0] | above[1] | above[2] | above[3])) {
      for (long q = 0; q < 4; q++) one_element(x[i + q]);
      continue;
    }
    const quad4 sqv = {sq, sq, sq, sq};
    const quad4 r = ax / sv, rr = r * r;
    const quad4_index kept = r > sqv;
    const quad4 term = kept ? rr : zero;
    sum += term[0];
    sum += term[1];
    sum += term[2];
    sum += term[3];
  }
  for (; i < n; i++) one_element(x[i]);
  return scale == 0 ? 0 : scale * std::sqrt(sum);
}
__attribute__((target("avx2"))) static double v2nrm_kernel_avx2(const f_int *p, const double *x) {
  return v2nrm_kernel(p, x);
}
__attribute__((target("avx"))) static double v2nrm_kernel_avx(const f_int *p, const double *x) {
  return v2nrm_kernel(p, x);
}
static double v2nrm_kernel_sse2(const f_int *p, const double *x) { return v2nrm_kernel(p, x); }
double dv2nrm_(const f_int *p, const double *x) {
  return port::pick_kernel(v2nrm_kernel_avx2, v2nrm_kernel_avx, v2nrm_kernel_sse2)(p, x);
}

void dv2axy_(const f_int *p, double *w, const double *a, const double *x, const double *y) {
  for (f_int i = 0; i < *p; i++) w[i] = *a * x[i] + y[i];
}
void dv7cpy_(const f_int *p, double *y, const double *x) {
  for (f_int i = 0; i < *p; i++) y[i] = x[i];
}
void dv7scp_(const f_int *p, double *y, const double *s) {
  for (f_int i = 0; i < *p; i++) y[i] = *s;
}
void dv7scl_(const f_int *n, double *x, const double *a, const double *y) {
  for (f_int i = 0; i < *n; i++) x[i] = *a * y[i];
}
void dv7vmp_(const f_int *n, double *x, const double *y, const double *z, const f_int *k) {
  if (*k >= 0)
    for (f_int i = 0; i < *n; i++) x[i] = y[i] * z[i];
  else
    for (f_int i = 0; i < *n; i++) x[i] = y[i] / z[i];
}

/* Permutes X in place: new X(i) = old X(IP(i)); IP is left as it was. */
void dv7ipr_(const f_int *n, f_int *ip, double *x) {
  std::vector<double> t(x, x + *n);
  for (f_int i = 0; i < *n; i++) x[i] = t[ip[i] - 1];
}

void dv7shf_(const f_int *n, const f_int *k, double *x) {
  if (*k >= *n) return;
  double t = x[*k - 1];
  for (f_int i = *k; i < *n; i++) x[i - 1] = x[i];
  x[*n - 1] = t;
}
void i7shft_(const f_int *n, const f_int *k, f_int *x) {
  if (*k >= *n) return;
  f_int t = x[*k - 1];
  for (f_int i = *k; i < *n; i++) x[i - 1] = x[i];
  x[*n - 1] = t;
}
void i7pnvr_(const f_int *n, f_int *x, const f_int *y) {
  for (f_int i = 1; i <= *n; i++) x[y[i - 1] - 1] = i;
}
void i7copy_(const f_int *p, f_int *y, const f_int *x) {
  for (f_int i = 0; i < *p; i++) y[i] = x[i];
}

/* Symmetric permutation of a packed symmetric matrix in place. */
void ds7ipr_(const f_int *p, f_int *ip, double *h) {
  long n = *p;
  std::vector<double> full(static_cast<size_t>(n * n));
  for (long i = 1; i <= n; i++)
    for (long j = 1; j <= i; j++) full[(i - 1) * n + (j - 1)] = full[(j - 1) * n + (i - 1)] = h[tri(i) + j - 1];
  for (long i = 1; i <= n; i++)
    for (long j = 1; j <= i; j++) h[tri(i) + j - 1] = full[(ip[i - 1] - 1) * n + (ip[j - 1] - 1)];
}

/* Y = S X, S packed symmetric. */
void ds7lvm_(const f_int *p, double *y, const double *s, const double *x) {
  long n = *p;
  for (long i = 0; i < n; i++) y[i] = 0;
  for (long i = 1; i <= n; i++) {
    const double *row = s + tri(i);
    double t = 0;
    for (long j = 1; j < i; j++) {
      t += row[j - 1] * x[j - 1];
      y[j - 1] += row[j - 1] * x[i - 1];
    }
    y[i - 1] += t + row[i - 1] * x[i - 1];
  }
}

/* Solves L X = Y; leading zeros of Y give zeros without division.
 * Eight rows at a time: their sums over the solved part run side by side,
 * then the rows finish one after another.  Two such groups of eight take
 * the columns both can use together, so that their chains of
 * subtractions overlap; the lower group then takes the columns the upper
 * one has just solved.  Each row still subtracts its terms in the order
 * of j, so the solution is the same to the last bit. */
template <class Solved>
inline __attribute__((always_inline)) void forward_solve(const f_int *n, double *x, const double *l, const double *y,
                                                         Solved &&solved) {
  long nn = *n, k = 1;
  for (; k <= nn; k++) {
    if (y[k - 1] != 0) break;
    x[k - 1] = 0;
  }
  // Rows i..i+7 (1-based) whose sums over columns k..j1 (0-based [k-1,
  // j1)) are in acc0 and acc1: the rest of their columns, then the rows.
  auto finish8 = [&](const double *const *r, long i, long j1, const quad4 &acc0, const quad4 &acc1)
                     __attribute__((always_inline)) {
    double t[8];
    __builtin_memcpy(t, &acc0, sizeof acc0);
    __builtin_memcpy(t + 4, &acc1, sizeof acc1);
    // Written out in full, so that the eight sums stay in registers.
    for (long j = j1; j < i - 1; j++) {
      const double xj = x[j];
#pragma GCC unroll 8
      for (long q = 0; q < 8; q++) t[q] -= r[q][j] * xj;
    }
#pragma GCC unroll 8
    for (long q = 0; q < 8; q++) {
      const double xq = t[q] / r[q][i - 1 + q];
      x[i - 1 + q] = xq;
      solved();
#pragma GCC unroll 8
      for (long p = q + 1; p < 8; p++) t[p] -= r[p][i - 1 + q] * xq;
    }
  };
  long i = k;
  const long j0 = k - 1;
  for (; i + 15 <= nn; i += 16) {
    const double *ra[8], *rb[8];
    for (long q = 0; q < 8; q++) {
      ra[q] = l + tri(i + q);
      rb[q] = l + tri(i + 8 + q);
    }
    quad4 a0, a1, b0, b1;
    __builtin_memcpy(&a0, y + i - 1, sizeof a0);
    __builtin_memcpy(&a1, y + i + 3, sizeof a1);
    __builtin_memcpy(&b0, y + i + 7, sizeof b0);
    __builtin_memcpy(&b1, y + i + 11, sizeof b1);
    // Columns k..i-1 (1-based) are solved: four at a time for both groups,
    // then the rest for the upper group, which solves columns i..i+7.
    const long ja = j0 + (i - k) / 4 * 4, jb = j0 + (i + 8 - k) / 4 * 4;
    row_sums16<true>(ra, rb, x, j0, ja, a0, a1, b0, b1);
    finish8(ra, i, ja, a0, a1);
    row_sums8<true>(rb, x, ja, jb, b0, b1);
    finish8(rb, i + 8, jb, b0, b1);
  }
  for (; i + 7 <= nn; i += 8) {
    const double *r[8];
    for (long q = 0; q < 8; q++) r[q] = l + tri(i + q);
    quad4 acc0, acc1;
    __builtin_memcpy(&acc0, y + i - 1, sizeof acc0);
    __builtin_memcpy(&acc1, y + i + 3, sizeof acc1);
    const long j1 = j0 + (i - k) / 4 * 4;
    row_sums8<true>(r, x, j0, j1, acc0, acc1);
    finish8(r, i, j1, acc0, acc1);
  }
  for (; i <= nn; i++) {
    const double *row = l + tri(i);
    double t = y[i - 1];
    for (long j = k; j < i; j++) t -= row[j - 1] * x[j - 1];
    x[i - 1] = t / row[i - 1];
    solved();
  }
}

static inline __attribute__((always_inline)) void ivm_kernel(const f_int *n, double *x, const double *l,
                                                             const double *y) {
  forward_solve(n, x, l, y, [] {});
}
__attribute__((target("avx2"))) static void ivm_kernel_avx2(const f_int *n, double *x, const double *l,
                                                            const double *y) {
  ivm_kernel(n, x, l, y);
}
__attribute__((target("avx"))) static void ivm_kernel_avx(const f_int *n, double *x, const double *l,
                                                            const double *y) {
  ivm_kernel(n, x, l, y);
}
static void ivm_kernel_sse2(const f_int *n, double *x, const double *l, const double *y) { ivm_kernel(n, x, l, y); }
void dl7ivm_(const f_int *n, double *x, const double *l, const double *y) {
  port::pick_kernel(ivm_kernel_avx2, ivm_kernel_avx, ivm_kernel_sse2)(n, x, l, y);
}

/* The rows' divisions and the sweep's rotations are two chains that do not
 * wait on each other: taken in turns, each runs while the other waits. */
static inline __attribute__((always_inline)) void ivm_beside_kernel(const f_int *n, double *x, const double *l,
                                                                    const double *y, port::FirstSweep &sweep) {
  forward_solve(n, x, l, y, [&sweep] { sweep.step(); });
}
__attribute__((target("avx2"))) static void ivm_beside_kernel_avx2(const f_int *n, double *x, const double *l,
                                                                   const double *y, port::FirstSweep &sweep) {
  ivm_beside_kernel(n, x, l, y, sweep);
}
__attribute__((target("avx"))) static void ivm_beside_kernel_avx(const f_int *n, double *x, const double *l,
                                                                   const double *y, port::FirstSweep &sweep) {
  ivm_beside_kernel(n, x, l, y, sweep);
}
static void ivm_beside_kernel_sse2(const f_int *n, double *x, const double *l, const double *y,
                                   port::FirstSweep &sweep) {
  ivm_beside_kernel(n, x, l, y, sweep);
}
void port::ivm_beside(const f_int *n, double *x, const double *l, const double *y, port::FirstSweep &sweep) {
  port::pick_kernel(ivm_beside_kernel_avx2, ivm_beside_kernel_avx, ivm_beside_kernel_sse2)(n, x, l, y, sweep);
}

/* Solves L' X = Y.  Four rows of L at a time: their unknowns are found
 * from the small triangle first, then their multiples are taken from the
 * rest of X four columns at a time (from the top element down), each
 * element losing them in the order of the rows, from the bottom, as row by
 * row; a zero unknown subtracts nothing, as row by row. */
static inline __attribute__((always_inline)) void itv_kernel(const f_int *n, double *x, const double *l,
                                                             const double *y) {
  long nn = *n;
  if (x != y)
    for (long i = 0; i < nn; i++) x[i] = y[i];
  long i = nn;
  // Eight rows at a time, as the four-row blocks below but with half the
  // passes over the rest of X; when none of the eight unknowns is zero (the
  // common case) the multiples are taken with no test a term.
  for (; i >= 8; i -= 8) {
    // Rows i, i-1, ..., i-7 (1-based).
    const double *r[8];
    for (long q = 0; q < 8; q++) r[q] = l + tri(i - q);
    double xs[8];
    bool all = true;
    for (long q = 0; q < 8; q++) {
      const long d = i - 1 - q;  // 0-based place of row q's unknown
      const double xq = x[d] / r[q][d];
      x[d] = xq;
      xs[q] = xq;
      if (xq == 0) {
        all = false;
        continue;
      }
      for (long p = d - 1; p >= i - 8; p--) x[p] -= xq * r[q][p];
    }
    const long m = i - 8, m4 = m / 4 * 4;
    for (long j = m4; j < m; j++) {
      double t = x[j];
      for (long q = 0; q < 8; q++)
        if (xs[q] != 0) t -= xs[q] * r[q][j];
      x[j] = t;
    }
    quad4 xv8[8];
    for (long q = 0; q < 8; q++) xv8[q] = quad4{xs[q], xs[q], xs[q], xs[q]};
    if (all) {
      for (long j = m4 - 4; j >= 0; j -= 4) {
        quad4 xv, rv;
        __builtin_memcpy(&xv, x + j, sizeof xv);
#pragma GCC unroll 8
        for (long q = 0; q < 8; q++) {
          __builtin_memcpy(&rv, r[q] + j, sizeof rv);
          xv = xv - xv8[q] * rv;
        }
        __builtin_memcpy(x + j, &xv, sizeof xv);
      }
    } else {
      for (long j = m4 - 4; j >= 0; j -= 4) {
        quad4 xv, rv;
        __builtin_memcpy(&xv, x + j, sizeof xv);
        for (long q = 0; q < 8; q++) {
          if (xs[q] == 0) continue;
          __builtin_memcpy(&rv, r[q] + j, sizeof rv);
          xv = xv - xv8[q] * rv;
        }
        __builtin_memcpy(x + j, &xv, sizeof xv);
      }
    }
  }
  for (; i >= 4; i -= 4) {
    // Rows i, i-1, i-2, i-3 (1-based).
    const double *r[4] = {l + tri(i), l + tri(i - 1), l + tri(i - 2), l + tri(i - 3)};
    double xs[4];
    for (long q = 0; q < 4; q++) {
      const long d = i - 1 - q;  // 0-based place of row q's unknown
      const double xq = x[d] / r[q][d];
      x[d] = xq;
      xs[q] = xq;
      if (xq == 0) continue;
      for (long p = d - 1; p >= i - 4; p--) x[p] -= xq * r[q][p];
    }
    const long m = i - 4, m4 = m / 4 * 4;
    const quad4 x0 = {xs[0], xs[0], xs[0], xs[0]}, x1 = {xs[1], xs[1], xs[1], xs[1]},
                x2 = {xs[2], xs[2], xs[2], xs[2]}, x3 = {xs[3], xs[3], xs[3], xs[3]};
    const bool on0 = xs[0] != 0, on1 = xs[1] != 0, on2 = xs[2] != 0, on3 = xs[3] != 0;
    // From the top down: the next rows' unknowns are the highest elements,
    // so their divisions can start while the rest of X is still reduced.
    for (long j = m4; j < m; j++) {
      double t = x[j];
      for (long q = 0; q < 4; q++)
        if (xs[q] != 0) t -= xs[q] * r[q][j];
      x[j] = t;
    }
    for (long j = m4 - 4; j >= 0; j -= 4) {
      quad4 xv, rv;
      __builtin_memcpy(&xv, x + j, sizeof xv);
      if (on0) {
        __builtin_memcpy(&rv, r[0] + j, sizeof rv);
        xv = xv - x0 * rv;
      }
      if (on1) {
        __builtin_memcpy(&rv, r[1] + j, sizeof rv);
        xv = xv - x1 * rv;
      }
      if (on2) {
        __builtin_memcpy(&rv, r[2] + j, sizeof rv);
        xv = xv - x2 * rv;
      }
      if (on3) {
        __builtin_memcpy(&rv, r[3] + j, sizeof rv);
        xv = xv - x3 * rv;
      }
      __builtin_memcpy(x + j, &xv, sizeof xv);
    }
  }
  for (; i >= 1; i--) {
    const double *row = l + tri(i);
    double xi = x[i - 1] / row[i - 1];
    x[i - 1] = xi;
    if (xi == 0) continue;
    sub_multiple(i - 1, x, row, xi);
  }
}
__attribute__((target("avx2"))) static void itv_kernel_avx2(const f_int *n, double *x, const double *l,
                                                            const double *y) {
  itv_kernel(n, x, l, y);
}
__attribute__((target("avx"))) static void itv_kernel_avx(const f_int *n, double *x, const double *l,
                                                            const double *y) {
  itv_kernel(n, x, l, y);
}
static void itv_kernel_sse2(const f_int *n, double *x, const double *l, const double *y) { itv_kernel(n, x, l, y); }
void dl7itv_(const f_int *n, double *x, const double *l, const double *y) {
  port::pick_kernel(itv_kernel_avx2, itv_kernel_avx, itv_kernel_sse2)(n, x, l, y);
}

/* X = L' Y.  X(i) sums L(k,i) Y(k) over k = i, ..., N in that order; the
 * sums are built row by row of L (reading the packed triangle in storage
 * order), four rows at a time over the columns they share, with the same
 * additions in the same order as column by column. */
namespace {

/* X = L' Y in steps of four rows of L (X must not be Y): start() clears
 * X, block() adds the next four rows' multiples if four are left, finish()
 * the rest.  The blocks must go in order; work on other arrays may come
 * between them. */
struct TvmRows {
  long nn;
  double *x;
  const double *l, *y;
  long k = 1;
  inline __attribute__((always_inline)) void start() {
    for (long i = 0; i < nn; i++) x[i] = 0;
    k = 1;
  }
  inline __attribute__((always_inline)) bool block() {
    if (k + 3 > nn) return false;
    // Rows k..k+3 (1-based) share columns 0..k-1 (0-based).
    const double *r0 = l + tri(k), *r1 = l + tri(k + 1), *r2 = l + tri(k + 2), *r3 = l + tri(k + 3);
    const double a0 = y[k - 1], a1 = y[k], a2 = y[k + 1], a3 = y[k + 2];
    const quad4 v0 = {a0, a0, a0, a0}, v1 = {a1, a1, a1, a1}, v2 = {a2, a2, a2, a2}, v3 = {a3, a3, a3, a3};
    const long m4 = k / 4 * 4;
    for (long j = 0; j < m4; j += 4) {
      quad4 xv, p0, p1, p2, p3;
      __builtin_memcpy(&xv, x + j, sizeof xv);
      __builtin_memcpy(&p0, r0 + j, sizeof p0);
      __builtin_memcpy(&p1, r1 + j, sizeof p1);
      __builtin_memcpy(&p2, r2 + j, sizeof p2);
      __builtin_memcpy(&p3, r3 + j, sizeof p3);
      xv = xv + p0 * v0;
      xv = xv + p1 * v1;
      xv = xv + p2 * v2;
      xv = xv + p3 * v3;
      __builtin_memcpy(x + j, &xv, sizeof xv);
    }
    for (long j = m4; j < k; j++) x[j] += r0[j] * a0;
    for (long j = m4; j < k + 1; j++) x[j] += r1[j] * a1;
    for (long j = m4; j < k + 2; j++) x[j] += r2[j] * a2;
    for (long j = m4; j < k + 3; j++) x[j] += r3[j] * a3;
    k += 4;
    return true;
  }
  inline __attribute__((always_inline)) void finish() {
    while (block()) {
    }
    for (; k <= nn; k++) add_multiple(k, x, l + tri(k), y[k - 1]);
  }
};

}  // namespace

static inline __attribute__((always_inline)) void tvm_kernel(const f_int *n, double *x, const double *l,
                                                             const double *y) {
  long nn = *n;
  if (nn < 1) return;
  std::vector<double> kept;
  if (x == y) {
    kept.assign(y, y + nn);
    y = kept.data();
  }
  TvmRows rows{nn, x, l, y};
  rows.start();
  rows.finish();
}
__attribute__((target("avx2"))) static void tvm_kernel_avx2(const f_int *n, double *x, const double *l,
                                                            const double *y) {
  tvm_kernel(n, x, l, y);
}
__attribute__((target("avx"))) static void tvm_kernel_avx(const f_int *n, double *x, const double *l,
                                                            const double *y) {
  tvm_kernel(n, x, l, y);
}
static void tvm_kernel_sse2(const f_int *n, double *x, const double *l, const double *y) { tvm_kernel(n, x, l, y); }
void dl7tvm_(const f_int *n, double *x, const double *l, const double *y) {
  port::pick_kernel(tvm_kernel_avx2, tvm_kernel_avx, tvm_kernel_sse2)(n, x, l, y);
}

/* dl7ivm_ and dl7tvm_ on one L in one pass: the product's rows are taken
 * four at a time as the solve reaches them (every fourth row it solves),
 * so that they are read while in the cache and their work runs beside the
 * solve's chain of divisions.  Each keeps its own order of operations. */
static inline __attribute__((always_inline)) void ivm_tvm_kernel(const f_int *n, double *x, const double *l,
                                                                 const double *y, double *tx, const double *ty) {
  const long nn = *n;
  if (nn < 1) return;
  TvmRows rows{nn, tx, l, ty};
  rows.start();
  long solved = 0;
  forward_solve(n, x, l, y, [&]() __attribute__((always_inline)) {
    if ((++solved & 3) == 0) rows.block();
  });
  rows.finish();
}
__attribute__((target("avx2"))) static void ivm_tvm_kernel_avx2(const f_int *n, double *x, const double *l,
                                                                const double *y, double *tx, const double *ty) {
  ivm_tvm_kernel(n, x, l, y, tx, ty);
}
__attribute__((target("avx"))) static void ivm_tvm_kernel_avx(const f_int *n, double *x, const double *l,
                                                              const double *y, double *tx, const double *ty) {
  ivm_tvm_kernel(n, x, l, y, tx, ty);
}
static void ivm_tvm_kernel_sse2(const f_int *n, double *x, const double *l, const double *y, double *tx,
                                const double *ty) {
  ivm_tvm_kernel(n, x, l, y, tx, ty);
}
void port::ivm_and_tvm(const f_int *n, double *x, const double *l, const double *y, double *tx, const double *ty) {
  port::pick_kernel(ivm_tvm_kernel_avx2, ivm_tvm_kernel_avx, ivm_tvm_kernel_sse2)(n, x, l, y, tx, ty);
}

/* X = L Y (computed from the bottom so X and Y may share storage).  Eight
 * rows' sums run side by side, each over j in order, and are stored only
 * when all eight are done, so rows above still read the Y they need.  Two
 * groups of eight take the columns both have together (their chains of
 * additions overlap), then each its own last columns. */
static inline __attribute__((always_inline)) void vml_kernel(const f_int *n, double *x, const double *l,
                                                             const double *y) {
  long nn = *n, i = nn;
  // Rows i, i-1, ..., i-7 (1-based) whose sums over [0, m4) are in acc0
  // and acc1: the rest of each row, then the stores.
  auto finish8 = [&](const double *const *r, long i, long m4, const quad4 &acc0, const quad4 &acc1)
                     __attribute__((always_inline)) {
    double t[8];
    __builtin_memcpy(t, &acc0, sizeof acc0);
    __builtin_memcpy(t + 4, &acc1, sizeof acc1);
#pragma GCC unroll 8
    for (long q = 0; q < 8; q++) {
      const long len = i - q;
      double tq = t[q];
      for (long j = m4; j < len; j++) tq += r[q][j] * y[j];
      t[q] = tq;
    }
    for (long q = 0; q < 8; q++) x[i - 1 - q] = t[q];
  };
  for (; i >= 16; i -= 16) {
    // Rows i..i-7 and i-8..i-15; the shortest of each has i-7 and i-15 terms.
    const double *ra[8], *rb[8];
    for (long q = 0; q < 8; q++) {
      ra[q] = l + tri(i - q);
      rb[q] = l + tri(i - 8 - q);
    }
    quad4 a0 = {0, 0, 0, 0}, a1 = {0, 0, 0, 0}, b0 = {0, 0, 0, 0}, b1 = {0, 0, 0, 0};
    const long ma = (i - 7) / 4 * 4, mb = (i - 15) / 4 * 4;
    row_sums16<false>(ra, rb, y, 0, mb, a0, a1, b0, b1);
    row_sums8<false>(ra, y, mb, ma, a0, a1);
    finish8(ra, i, ma, a0, a1);
    finish8(rb, i - 8, mb, b0, b1);
  }
  for (; i >= 8; i -= 8) {
    const double *r[8];
    for (long q = 0; q < 8; q++) r[q] = l + tri(i - q);
    quad4 acc0 = {0, 0, 0, 0}, acc1 = {0, 0, 0, 0};
    const long m4 = (i - 7) / 4 * 4;
    row_sums8<false>(r, y, 0, m4, acc0, acc1);
    finish8(r, i, m4, acc0, acc1);
  }
  for (; i >= 1; i--) {
    const double *row = l + tri(i);
    double t = 0;
    for (long j = 1; j <= i; j++) t += row[j - 1] * y[j - 1];
    x[i - 1] = t;
  }
}
__attribute__((target("avx2"))) static void vml_kernel_avx2(const f_int *n, double *x, const double *l,
                                                            const double *y) {
  vml_kernel(n, x, l, y);
}
__attribute__((target("avx"))) static void vml_kernel_avx(const f_int *n, double *x, const double *l,
                                                            const double *y) {
  vml_kernel(n, x, l, y);
}
static void vml_kernel_sse2(const f_int *n, double *x, const double *l, const double *y) { vml_kernel(n, x, l, y); }
void dl7vml_(const f_int *n, double *x, const double *l, const double *y) {
  port::pick_kernel(vml_kernel_avx2, vml_kernel_avx, vml_kernel_sse2)(n, x, l, y);
}

/* A = lower triangle of L L' (from the bottom row up: A may be L). */
void dl7sqr_(const f_int *n, double *a, const double *l) {
  long nn = *n;
  for (long i = nn; i >= 1; i--) {
    for (long j = i; j >= 1; j--) {
      double t = 0;
      for (long k = 1; k <= j; k++) t += l[tri(i) + k - 1] * l[tri(j) + k - 1];
      a[tri(i) + j - 1] = t;
    }
  }
}

/* A = lower triangle of L' L (from the top: A may be L). */
void dl7tsq_(const f_int *n, double *a, const double *l) {
  long nn = *n;
  std::vector<double> out(static_cast<size_t>(nn * (nn + 1) / 2));
  for (long i = 1; i <= nn; i++)
    for (long j = 1; j <= i; j++) {
      double t = 0;
      for (long k = i; k <= nn; k++) t += l[tri(k) + i - 1] * l[tri(k) + j - 1];
      out[tri(i) + j - 1] = t;
    }
  std::copy(out.begin(), out.end(), a);
}

/* LIN = L^-1. */
void dl7nvr_(const f_int *n, double *lin, const double *l) {
  long nn = *n;
  std::vector<double> out(static_cast<size_t>(nn * (nn + 1) / 2));
  for (long j = 1; j <= nn; j++) {
    out[tri(j) + j - 1] = 1.0 / l[tri(j) + j - 1];
    for (long i = j + 1; i <= nn; i++) {
      double t = 0;
      for (long k = j; k < i; k++) t += l[tri(i) + k - 1] * out[tri(k) + j - 1];
      out[tri(i) + j - 1] = -t / l[tri(i) + i - 1];
    }
  }
  std::copy(out.begin(), out.end(), lin);
}

/* Rows N1..N of the Cholesky factor of A; IRC = the failing row or 0. */
void dl7srt_(const f_int *n1, const f_int *n, double *l, const double *a, f_int *irc) {
  long nn = *n;
  for (long i = *n1; i <= nn; i++) {
    double *li = l + tri(i);
    const double *ai = a + tri(i);
    double td = 0;
    for (long j = 1; j < i; j++) {
      const double *lj = l + tri(j);
      double t = ai[j - 1];
      for (long k = 1; k < j; k++) t -= li[k - 1] * lj[k - 1];
      t /= lj[j - 1];
      li[j - 1] = t;
      td += t * t;
    }
    double t = ai[i - 1] - td;
    if (!(t > 0)) {
      li[i - 1] = t;
      *irc = i;
      return;
    }
    li[i - 1] = std::sqrt(t);
  }
  *irc = 0;
}

namespace {

/* The pseudo-random magnitudes of the condition estimators. */
struct SignSeq {
  long ix = 2;
  double next() {
    ix = (3432 * ix) % 9973;
    return 0.5 * (1.0 + static_cast<double>(ix) / 9973.0);
  }
};

}  // namespace

/* Smallest singular value of L (estimate) with its approximate null vector
 * in X: solve L z = b with signs chosen for growth, then L' X = z. */
double dl7svn_(const f_int *p, const double *l, double *x, double *y) {
  long n = *p;
  for (long i = 1; i <= n; i++)
    if (l[tri(i) + i - 1] == 0) {
      for (long k = 0; k < n; k++) x[k] = 0;
      if (n > 0) x[i - 1] = 1;  // a zero pivot: its unit vector is (nearly) null for L'
      // Make it exact for L': solve the leading part so L' x = 0 in rows < i.
      for (long k = i - 1; k >= 1; k--) {
        double t = 0;
        for (long m = k + 1; m <= i; m++) t += l[tri(m) + k - 1] * x[m - 1];
        x[k - 1] = -t / l[tri(k) + k - 1];
      }
      double nx = dv2nrm_(p, x);
      for (long k = 0; k < n; k++) x[k] /= nx;
      return 0;
    }
  SignSeq s;
  for (long i = 1; i <= n; i++) {
    double t = 0;
    const double *row = l + tri(i);
    for (long j = 1; j < i; j++) t += row[j - 1] * y[j - 1];
    double b = s.next();
    double bp = b - t, bm = -b - t;
    y[i - 1] = (std::fabs(bp) >= std::fabs(bm) ? bp : bm) / row[i - 1];
  }
  double zn = dv2nrm_(p, y);
  dl7itv_(p, x, l, y);
  double xn = dv2nrm_(p, x);
  for (long k = 0; k < n; k++) x[k] /= xn;
  return zn / xn;
}

/* Largest singular value of L (estimate): from b chosen for growth,
 * z = L' b, then y = L z; the ratio of norms. */
double dl7svx_(const f_int *p, const double *l, double *x, double *y) {
  long n = *p;
  if (n < 1) return 0;
  SignSeq s;
  // Choose b from the last component up so that L' b grows.
  for (long i = n; i >= 1; i--) {
    double t = 0;
    for (long k = i + 1; k <= n; k++) t += l[tri(k) + i - 1] * x[k - 1];
    double b = s.next();
    x[i - 1] = (t >= 0 ? b : -b);
  }
  std::vector<double> z(static_cast<size_t>(n));
  dl7tvm_(p, z.data(), l, x);
  double bn = dv2nrm_(p, x);
  dl7vml_(p, y, l, z.data());
  double zn = dv2nrm_(p, z.data()), yn = dv2nrm_(p, y);
  if (zn == 0) return 0;
  // Power step: ||L L' b|| / ||L' b|| bounds sigma_max from below, and is
  // at least ||L' b|| / ||b||.
  return std::max(yn / zn, zn / bn);
}

/* Y(i) = D(i) X(i) + sum_{k<i} U(k,i) X(k), i = 1..min(N-1, P). */
void dr7tvm_(const f_int *n, const f_int *p, double *y, const double *d, const double *u, const double *x) {
  long pl = std::min(*n - 1, *p);
  for (long i = pl; i >= 1; i--) {
    double t = d[i - 1] * x[i - 1];
    for (long k = 1; k < i; k++) t += u[(k - 1) + (i - 1) * *n] * x[k - 1];
    y[i - 1] = t;
  }
}

/* Adds the N rows of W (leading dimension NN) to the triangle RMAT (packed
 * by columns) by Householder reflections, QTR = Q'Y when QTRSET.  When the
 * triangle is still empty the factorisation is the plain one of W, and the
 * reflections stay in W (column j from row j down, first element 1 + ...
 * the usual normalisation) for dq7apl_; R's strict upper part is left in W
 * above the diagonal too. */
namespace {

// One Householder reflection (column v, rows j..rows, v[j−1] already
// scaled and raised by 1) applied to m <= 4 later columns c[0..m−1]:
// t = −Σ v(i)·c(i) over i = j..rows in order, t /= v(j), c(i) += t·v(i).
// With scale nonzero the rest of v is divided by it on the way (v's first
// pass).  The sums run side by side, in registers.
template <int M>
void reflect_m(double *__restrict v, double *const *c, long j, long rows, double scale) {
  double t[M];
  for (int k = 0; k < M; k++) {
    t[k] = 0.0;  // the sum starts from +0, as a sum over the rows does
    t[k] -= v[j - 1] * c[k][j - 1];
  }
  for (long i = j + 1; i <= rows; i++) {
    double w = v[i - 1];
    if (scale != 0) {
      w /= scale;
      v[i - 1] = w;
    }
    for (int k = 0; k < M; k++) t[k] -= w * c[k][i - 1];
  }
  for (int k = 0; k < M; k++) t[k] /= v[j - 1];
  for (long i = j; i <= rows; i++) {
    const double w = v[i - 1];
    for (int k = 0; k < M; k++) c[k][i - 1] += t[k] * w;
  }
}

void reflect_columns(double *v, double *const *c, long m, long j, long rows, double scale) {
  switch (m) {
    case 1: return reflect_m<1>(v, c, j, rows, scale);
    case 2: return reflect_m<2>(v, c, j, rows, scale);
    case 3: return reflect_m<3>(v, c, j, rows, scale);
    default: return reflect_m<4>(v, c, j, rows, scale);
  }
}

}  // namespace

void dq7rad_(const f_int *n, const f_int *nn, const f_int *p, double *qtr, const f_int *qtrset, double *rmat,
             double *w, const double *y) {
  long rows = *n, ld = *nn, np = *p;
  auto W = [&](long i, long j) -> double & { return w[(i - 1) + (j - 1) * ld]; };
  auto R = [&](long i, long j) -> double & { return rmat[tri(j) + i - 1]; };  // i <= j
  bool empty = true;
  for (long k = 0; k < np * (np + 1) / 2 && empty; k++)
    if (rmat[k] != 0) empty = false;
  std::vector<double> yy(y, y + rows);
  const f_int one = 1, three = 1;
  (void)one;
  (void)three;
  double tiny = dr7mdc_(&one);
  std::vector<double *> cols;  // the later columns and Q'y, for a reflection
  if (empty) {
    long m = std::min(rows, np);
    for (long j = 1; j <= m; j++) {
      double nrm = 0, sc = 0;
      for (long i = j; i <= rows; i++) sc = std::max(sc, std::fabs(W(i, j)));
      if (sc > 0) {
        for (long i = j; i <= rows; i++) nrm += (W(i, j) / sc) * (W(i, j) / sc);
        nrm = sc * std::sqrt(nrm);
      }
      if (nrm < tiny) {
        R(j, j) = 0;
        for (long i = j; i <= rows; i++) W(i, j) = 0;
        for (long k = j + 1; k <= np; k++) R(j, k) = W(j, k);
        continue;
      }
      if (W(j, j) < 0) nrm = -nrm;
      // The reflection's column scaled, and its products with the later
      // columns (and Q'y) summed, four at a time in one pass each; then
      // those columns updated the same way.  Each product still sums its
      // terms in the order of i, so the factor is the same to the last bit
      // as with one pass for each.
      const long later = np - j + (*qtrset ? 1 : 0);
      double *col = &W(1, j);
      cols.resize(static_cast<size_t>(later));
      for (long k = j + 1; k <= np; k++) cols[k - j - 1] = &W(1, k);
      if (*qtrset) cols[later - 1] = yy.data();
      col[j - 1] = col[j - 1] / nrm + 1.0;
      if (later == 0)
        for (long i = j + 1; i <= rows; i++) col[i - 1] /= nrm;
      for (long c0 = 0; c0 < later; c0 += 4)
        reflect_columns(col, cols.data() + c0, std::min<long>(4, later - c0), j, rows, c0 == 0 ? nrm : 0.0);
      R(j, j) = -nrm;
      for (long k = j + 1; k <= np; k++) R(j, k) = W(j, k);
    }
    if (*qtrset)
      for (long j = 1; j <= np; j++) qtr[j - 1] = j <= m ? yy[j - 1] : 0;
    return;
  }
  // The triangle already holds rows: fold each new row in by plane rotations.
  for (long i = 1; i <= rows; i++) {
    std::vector<double> row(static_cast<size_t>(np));
    for (long j = 1; j <= np; j++) row[j - 1] = W(i, j);
    double yi = yy[i - 1];
    for (long j = 1; j <= np; j++) {
      double b = row[j - 1];
      if (b == 0) continue;
      double a = R(j, j);
      double r = std::hypot(a, b);
      double c = a / r, s = b / r;
      R(j, j) = r;
      for (long k = j + 1; k <= np; k++) {
        double rk = R(j, k), wk = row[k - 1];
        R(j, k) = c * rk + s * wk;
        row[k - 1] = -s * rk + c * wk;
      }
      if (*qtrset) {
        double q = qtr[j - 1];
        qtr[j - 1] = c * q + s * yi;
        yi = -s * q + c * yi;
      }
    }
  }
}

/* Applies the reflections left in J by dq7rad_ to R (R = Q'R). */
void dq7apl_(const f_int *nn, const f_int *n, const f_int *p, const double *j, double *r, const f_int *ierr) {
  long ld = *nn, rows = *n;
  long k = std::min(rows, *p);
  if (*ierr != 0) k = std::labs(*ierr) - 1;
  for (long c = 1; c <= k; c++) {
    const double *v = j + (c - 1) * ld;
    if (v[c - 1] == 0) continue;
    double t = 0;
    for (long i = c; i <= rows; i++) t -= v[i - 1] * r[i - 1];
    t /= v[c - 1];
    for (long i = c; i <= rows; i++) r[i - 1] += t * v[i - 1];
  }
}

/* 2 by 2 Householder reflection that zeroes B against A. */
void dh2rfg_(double *a, const double *b, double *x, double *y, double *z) {
  if (*b == 0) {
    *x = *y = *z = 0;
    return;
  }
  double t = std::fabs(*a) + std::fabs(*b);
  double a1 = *a / t, b1 = *b / t;
  double c = std::sqrt(a1 * a1 + b1 * b1);
  if (a1 > 0) c = -c;
  a1 -= c;
  *z = b1 / a1;
  *x = a1 / c;
  *y = b1 / c;
  *a = t * c;
}

/* Applies the reflection of dh2rfg_ to the pairs (A(i), B(i)). */
void dh2rfa_(const f_int *n, double *a, double *b, const double *x, const double *y, const double *z) {
  for (f_int i = 0; i < *n; i++) {
    double t = a[i] * *x + b[i] * *y;
    a[i] += t;
    b[i] += t * *z;
  }
}

/* Moves column K of the column-packed upper triangle R (order P) to
 * position P, columns K+1..P moving left, and restores the triangle by
 * plane rotations of neighbouring rows (applied to QTR as well). */
void dq7rsh_(const f_int *k, const f_int *p, const f_int *havqtr, double *qtr, double *r, double *w) {
  (void)w;
  long kk = *k, pp = *p;
  if (kk >= pp || kk < 1) return;
  std::vector<double> a(static_cast<size_t>(pp * pp), 0.0);  // dense, column-major
  auto A = [&](long i, long j) -> double & { return a[(i - 1) + (j - 1) * pp]; };
  for (long j = 1; j <= pp; j++) {
    long src = j < kk ? j : (j < pp ? j + 1 : kk);
    for (long i = 1; i <= src; i++) A(i, j) = r[tri(src) + i - 1];
  }
  // Columns kk..pp-1 carry one element below the diagonal; rotate it away.
  for (long j = kk; j < pp; j++) {
    double x = A(j, j), y = A(j + 1, j);
    if (y == 0) continue;
    double h = std::hypot(x, y), c = x / h, s = y / h;
    for (long m = j; m <= pp; m++) {
      double u = A(j, m), v = A(j + 1, m);
      A(j, m) = c * u + s * v;
      A(j + 1, m) = -s * u + c * v;
    }
    A(j + 1, j) = 0;
    if (*havqtr) {
      double u = qtr[j - 1], v = qtr[j];
      qtr[j - 1] = c * u + s * v;
      qtr[j] = -s * u + c * v;
    }
  }
  for (long j = 1; j <= pp; j++)
    for (long i = 1; i <= j; i++) r[tri(j) + i - 1] = A(i, j);
}

/* S += sum_k W(k) Y(.,k) Z(.,k)' (symmetrised sum of rank-one terms). */
void do7prd_(const f_int *l, const f_int *ls, const f_int *p, double *s, const double *w, const double *y,
             const double *z) {
  (void)ls;
  long np = *p;
  for (long k = 0; k < *l; k++) {
    double wk = w[k];
    if (wk == 0) continue;
    const double *yk = y + k * np, *zk = z + k * np;
    for (long i = 1; i <= np; i++) {
      double yi = wk * yk[i - 1];
      for (long j = 1; j <= i; j++) s[tri(i) + j - 1] += yi * zk[j - 1];
    }
  }
}

/* X = diag(Z)^K Y diag(Z)^K for a packed symmetric Y. */
void ds7dmp_(const f_int *n, double *x, const double *y, const double *z, const f_int *k) {
  long nn = *n;
  for (long i = 1; i <= nn; i++) {
    double zi = *k >= 0 ? z[i - 1] : 1.0 / z[i - 1];
    for (long j = 1; j <= i; j++) {
      double zj = *k >= 0 ? z[j - 1] : 1.0 / z[j - 1];
      x[tri(i) + j - 1] = zi * y[tri(i) + j - 1] * zj;
    }
  }
}

/* X = diag(Z)^K Y for a packed lower triangle Y. */
void dd7mlp_(const f_int *n, double *x, const double *y, const double *z, const f_int *k) {
  long nn = *n;
  for (long i = 1; i <= nn; i++) {
    double zi = *k >= 0 ? z[i - 1] : 1.0 / z[i - 1];
    for (long j = 1; j <= i; j++) x[tri(i) + j - 1] = zi * y[tri(i) + j - 1];
  }
}
