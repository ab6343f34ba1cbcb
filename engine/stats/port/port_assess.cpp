/*
 * port_assess.cpp — the trust-region step assessment shared by every PORT
 * driver (accept, shrink, enlarge, switch model, recompute, converge), and
 * the updates that keep the model current: the damped BFGS update of a
 * Cholesky factor (Powell's damping, Goldfarb's product-form recurrence),
 * the second-order term update of the two-model least-squares method, and
 * the updates of the scale vector D.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "stats/port/port.h"
#include "stats/port/port_quad.h"
#include "stats/port/port_steps.h"

#define IV(k) iv[(k) - 1]
#define V(k) v[(k) - 1]

/* Assesses the trial step: sets the assessment code IV(29) and the
 * restore code IV(9), the radius factor V(16), and runs the convergence
 * tests. */
void da7sst_(f_int *iv, const f_int *liv, const f_int *lv, double *v) {
  (void)liv;
  (void)lv;
  f_int nfc = IV(6);
  double rfac = 1.0, emax, emaxs, xmax;
  bool goodx = true;
  int k;
  IV(12) = 0;
  IV(9) = 0;
  if (IV(29) < 1 || IV(29) > 12) {
    IV(29) = 13;
    return;
  }
  switch (IV(29)) {
    case 1: goto B;
    case 2: goto C;
    case 3:
    case 4: goto A;
    case 5: goto D;
    case 6: goto P;
    case 12: goto K;
    default: goto N;
  }
A:
  IV(10) = 1;
  IV(8) = 0;
  V(12) = V(13);
  if (IV(2) == 0) goto H;
  IV(10) = -1;
  IV(13) = IV(29);
  goto F;
B:
  if (IV(5) == IV(32)) {
    IV(10) = IV(11);
    IV(8) = -1;
    goto H;
  }
C:
  IV(10) = IV(10) + 1;
D:
  if (IV(10) > 0) goto E;
  if (IV(2) != 0) goto F;
  IV(10) = -IV(10);
  switch (IV(13)) {
    case 1: goto B;
    case 2: goto C;
    case 3:
    case 4: goto H;
    case 5: goto G;
    default: goto E;
  }
E:
  if (IV(2) == 0) goto G;
  if (IV(8) > 0) goto L2;
  IV(10) = -IV(10);
  IV(13) = IV(29);
F:
  V(16) = V(22);
  IV(8) = IV(8) - 1;
  IV(29) = 5;
  IV(9) = 1;
  return;
G:
  if (V(10) < V(12)) goto H;
  if (IV(5) != IV(32)) {
    IV(5) = IV(32);
    IV(12) = 1;
  }
L2:
  if (V(12) >= V(13)) goto H;
  IV(9) = 1;
  V(10) = V(12);
  V(7) = V(15);
  V(4) = V(14);
  if (IV(12) == 0) rfac = V(2) / V(18);
  V(2) = V(18);
  nfc = IV(7);
  goodx = false;
H:
  V(11) = V(13) - V(10);
  if (V(11) > V(27) * V(7) || IV(8) > 0) goto I;
  if (V(10) < V(13)) {
    IV(7) = nfc;
  } else {
    IV(32) = IV(5);
    V(12) = V(10);
    V(10) = V(13);
    IV(9) = 1;
  }
  IV(29) = 1;
  if (IV(10) >= IV(11)) {
    IV(29) = 5;
    IV(8) = IV(8) - 1;
  }
  goto J;
I:
  IV(7) = nfc;
  V(18) = V(2);
  if (V(11) > V(7) * V(26)) goto M;
  IV(29) = IV(10) < IV(11) ? 2 : 4;
  rfac = 1.0;
J:
  IV(13) = IV(29);
  emax = V(4) + V(11);
  V(16) = 0.5 * rfac;
  if (emax < V(4)) V(16) = rfac * std::max(V(24), 0.5 * V(4) / emax);
K:
  if (V(17) <= V(34)) {
    IV(29) = 12;
    goto Q;
  }
  IV(29) = IV(13);
  if (V(10) < V(13)) goto O;
  goto Pq;
M:
  if (V(11) < -V(28) * V(4) || IV(8) < 0 || IV(9) == 1) {
    V(16) = 1.0;
    IV(29) = 3;
    goto Pq;
  }
  V(16) = V(25);
  if (V(11) < (0.5 / V(16) - 1.0) * V(4)) V(16) = std::max(V(23), 0.5 * V(4) / (V(4) + V(11)));
  IV(29) = 4;
  if (V(5) == 0) goto Pq;
  if (V(3) >= 0 && (V(3) < 2 * V(2) || V(6) < 1.2 * V(11))) goto Pq;
  IV(29) = 5;
  IV(8) = IV(8) + 1;
O:
  V(12) = V(10);
  IV(32) = IV(5);
  if (IV(9) != 1) IV(9) = 2;
  V(18) = V(2);
  IV(7) = nfc;
  V(15) = V(7);
  V(14) = V(4);
  goto Pq;
N:
  IV(29) = IV(13);
  goodx = true;
  if (V(18) < 0) IV(29) = 12;
  goto Q;
Pq:
  IV(13) = IV(29);
Q:
  if (IV(9) == 1 && V(12) < V(13)) IV(9) = 3;
  if (std::fabs(V(10)) < V(31)) IV(29) = 10;
  if (0.5 * V(11) > V(7)) return;
  emax = V(32) * std::fabs(V(13));
  emaxs = V(37) * std::fabs(V(13));
  if (V(7) <= emaxs && (V(2) > V(36) || V(5) == 0)) IV(29) = 11;
  if (V(3) >= 0) {
    k = ((V(6) > 0 && V(6) <= emax) || (V(6) == 0 && V(7) == 0)) ? 2 : 0;
    if (V(5) == 0 && V(17) <= V(33) && goodx) k++;
    if (k > 0) IV(29) = k + 6;
  }
  // Singular-convergence probe.
  if ((IV(29) > 5 && IV(29) != 12) || V(5) == 0) return;
  if (V(2) > V(36)) {
    if (0.5 * V(2) <= V(36)) return;
    xmax = V(36) / V(2);
    if (xmax * (2 - xmax) * V(7) >= emaxs) return;
  } else {
    if (V(7) >= emaxs) return;
    if (V(3) > 0 && 0.5 * V(3) <= V(36)) return;
  }
  if (V(6) < 0) goto S22;
  V(14) = V(4);
  V(18) = IV(29) == 12 ? -V(2) : V(2);
  V(15) = V(7);
  IV(9) = IV(9) == 3 ? 0 : 2;
  IV(29) = 6;
  return;
P:
  V(4) = V(14);
  V(2) = std::fabs(V(18));
  IV(29) = IV(13);
  if (V(18) <= 0) IV(29) = 12;
  V(6) = -V(7);
  V(7) = V(15);
  IV(9) = 3;
S22:
  if (-V(6) <= V(37) * std::fabs(V(13))) IV(29) = 11;
}

/* Relative change between X and X0 in the D norm (max norm). */
double drldst_(const f_int *p, const double *d, const double *x, const double *x0) {
  double emax = 0, xmax = 0;
  for (f_int i = 0; i < *p; i++) {
    double t = std::fabs(d[i] * (x[i] - x0[i]));
    emax = std::max(emax, t);
    t = d[i] * (std::fabs(x[i]) + std::fabs(x0[i]));
    xmax = std::max(xmax, t);
  }
  return xmax > 0 ? emax / xmax : 0;
}

/* Vectors W, Z of the damped BFGS update L+ L+' = L (I + Z W')(I + W Z') L'. */
void dw7zbf_(const double *l, const f_int *n, const double *s, double *w, const double *y, double *z) {
  dl7tvm_(n, w, l, s);
  port::zbf_from_lts(l, n, s, w, y, z);
}

namespace {

/* The rest of dw7zbf_ once W = L' S is at hand; solve() puts L^-1 Y in Z. */
template <class Solve>
void zbf_with(const f_int *n, const double *s, const double *w, const double *y, double *z, Solve &&solve) {
  const double eps = 0.1, epsrt = 0.31622776601683794;
  double shs = dd7tpr_(n, w, w);
  double ys = dd7tpr_(n, y, s);
  double cy, cs;
  if (ys >= eps * shs) {
    cy = 1.0 / (std::sqrt(ys) * std::sqrt(shs));
    cs = 1.0 / shs;
  } else {
    double theta = (1.0 - eps) * shs / (shs - ys);
    cy = theta / (shs * epsrt);
    cs = (1.0 + (theta - 1.0) / epsrt) / shs;
  }
  solve();
  for (f_int i = 0; i < *n; i++) z[i] = cy * z[i] - cs * w[i];
}

}  // namespace

void port::zbf_from_lts(const double *l, const f_int *n, const double *s, const double *w, const double *y,
                        double *z) {
  zbf_with(n, s, w, y, z, [&] { dl7ivm_(n, z, l, y); });
}

void port::FirstSweep::reset(long n, const double *w) {
  const size_t un = static_cast<size_t>(n);
  ww.assign(w, w + n);
  port::zeroed(c1, un);
  port::zeroed(s1, un);
  port::zeroed(on1, un);
  k = n - 2;
}

using port_quad::quad4;
using port_quad::quad4_index;
using port_quad::transpose4;

/* The factored update (dl7upd_, below, and the secant drivers' update):
 * LPLUS LPLUS' = B B' with B = L (I + Z W').  With
 * R = L' and u = L Z, B' = R + W u' is an upper triangle plus a rank-one
 * term; plane rotations (from the bottom, turning W into a multiple of e1
 * and R into Hessenberg form, then from the top, restoring the triangle)
 * give B' = Q R+, so LPLUS = R+'.  O(n^2); LPLUS may be L; BETA, GAMMA and
 * LAMBDA are work vectors of N.
 *
 * A rotation of rows k and k+1 of R acts on each column of R alone, and
 * column j of R is row j of L (with one more place for the subdiagonal
 * entry R(j+1, j)).  The first sweep's rotations depend on W only, and the
 * second sweep's rotation k on column k alone once rotations 0..k-1 have
 * reached it; so the columns are finished one group after another (up to
 * thirty-two side by side in vectors), each read from L and written to
 * LPLUS once, with no transposed copy of R (u is summed as the rows of L
 * are read).  Every entry meets the same
 * rotations in the same order, with the same products and sums, as when
 * whole rows of R are rotated one rotation at a time. */
namespace {

/* The update's own work vectors (the second sweep's rotations, the signs,
 * the group's columns, one column), kept for the thread's next update. */
struct UpdateWork {
  std::vector<double> c2, s2, sg, buf, col;
  std::vector<char> on2;
};

/* dl7upd_ once its first sweep is found (nn >= 1); the sweeps take a
 * group's rows in vectors Vec (four or eight doubles). */
template <class Vec, class VecIndex>
inline __attribute__((always_inline)) void update_kernel(const double *l, double *lplus, long nn, const double *z,
                                                         const port::FirstSweep &sweep, UpdateWork &wk) {
  auto tri = [](long i) { return i * (i - 1) / 2; };
  const double *const c1 = sweep.c1.data(), *const s1 = sweep.s1.data();
  const char *const on1 = sweep.on1.data();
  const double w0 = sweep.ww[0];
  const size_t un = static_cast<size_t>(nn);
  port::zeroed(wk.c2, un);
  port::zeroed(wk.s2, un);
  port::zeroed(wk.sg, un);
  port::zeroed(wk.on2, un);
  double *const c2 = wk.c2.data(), *const s2 = wk.s2.data(), *const sg = wk.sg.data();
  char *const on2 = wk.on2.data();
  // Column j of R, 0-based: col[i] = R(i, j) for i <= j + 1.
  auto rot1 = [](double *col, long k, double c, double s) __attribute__((always_inline)) {
    double x = col[k], y = col[k + 1];
    col[k] = c * x + s * y;
    col[k + 1] = -s * x + c * y;
  };
  // Columns side by side, thirty-two (AVX-512), sixteen or eight: B(i, r)
  // is R(i, j + r), a row of the group held as vectors of four or eight
  // (plain doubles, loaded and stored unaligned).  The entry a sweep carries from one rotation to the next
  // stays in registers; with more columns a group, fewer passes wait on
  // those chains of products and sums.
  // Every row a group reads is written first (its rows 0..j+G in every
  // lane), so the buffer starts uninitialised.
  // The buffer starts on a cache line, so that no vector of a row of it
  // (32 or 64 bytes at a multiple of its size from the start) spans two
  // lines.
  constexpr size_t widest = sizeof(Vec) == 64 ? 32 : 16;  // the most columns a group
  if (wk.buf.size() < widest * (un + 1) + 8) wk.buf.resize(widest * (un + 1) + 8);
  double *const bp = reinterpret_cast<double *>((reinterpret_cast<uintptr_t>(wk.buf.data()) + 63) & ~uintptr_t{63});
  auto group = [&]<int H>(long j) __attribute__((always_inline)) {
    constexpr long G = 4 * H;
    auto B = [bp](long i, long r) -> double & { return bp[G * i + r]; };
#define UPD_LD(v, i, h) __builtin_memcpy(&(v), bp + G * (i) + 4 * (h), sizeof(quad4))
#define UPD_ST(i, h, v) __builtin_memcpy(bp + G * (i) + 4 * (h), &(v), sizeof(quad4))
    // Lane r holds column j + r: R(i, j + r) = L(j + r, i), 0 below;
    // four rows of L at a time are turned into four rows of B.  On the
    // way each lane sums U(j + r) = (L Z)(j + r), its products L(j + r, i)
    // Z(i) added in increasing i from 0, as L Z row by row does.
    const double *rows[G];
    for (long r = 0; r < G; r++) rows[r] = l + tri(j + r + 1);
    quad4 ua[H];
    for (long h = 0; h < H; h++) ua[h] = quad4{0, 0, 0, 0};
    auto rows_in = [&](long h, long i, const quad4 &z0, const quad4 &z1, const quad4 &z2, const quad4 &z3)
                       __attribute__((always_inline)) {
      quad4 a, b, c, d;
      __builtin_memcpy(&a, rows[4 * h] + i, sizeof a);
      __builtin_memcpy(&b, rows[4 * h + 1] + i, sizeof b);
      __builtin_memcpy(&c, rows[4 * h + 2] + i, sizeof c);
      __builtin_memcpy(&d, rows[4 * h + 3] + i, sizeof d);
      transpose4(a, b, c, d);
      UPD_ST(i, h, a);
      UPD_ST(i + 1, h, b);
      UPD_ST(i + 2, h, c);
      UPD_ST(i + 3, h, d);
      ua[h] = ua[h] + a * z0;
      ua[h] = ua[h] + b * z1;
      ua[h] = ua[h] + c * z2;
      ua[h] = ua[h] + d * z3;
    };
    // Rows 0..j-1 every lane has; then lanes 4h.. have rows up to j + 4h.
    for (long i = 0; i < j; i += 4) {
      const quad4 z0 = {z[i], z[i], z[i], z[i]}, z1 = {z[i + 1], z[i + 1], z[i + 1], z[i + 1]},
                  z2 = {z[i + 2], z[i + 2], z[i + 2], z[i + 2]}, z3 = {z[i + 3], z[i + 3], z[i + 3], z[i + 3]};
#pragma GCC unroll 4
      for (long h = 0; h < H; h++) rows_in(h, i, z0, z1, z2, z3);
    }
    double uq[G];
    for (long h = 0; h < H; h++) {
      for (long i = j; i < j + 4 * h; i += 4) {
        const quad4 z0 = {z[i], z[i], z[i], z[i]}, z1 = {z[i + 1], z[i + 1], z[i + 1], z[i + 1]},
                    z2 = {z[i + 2], z[i + 2], z[i + 2], z[i + 2]}, z3 = {z[i + 3], z[i + 3], z[i + 3], z[i + 3]};
        rows_in(h, i, z0, z1, z2, z3);
      }
      const long i4 = j + 4 * h;
      // Rows i4..j+G of these lanes: zeros, then each lane's own rows.
      const quad4 zero = {0, 0, 0, 0};
      for (long i = i4; i <= j + G; i++) UPD_ST(i, h, zero);
      for (long r = 4 * h; r < 4 * h + 4; r++) {
        const double *row = rows[r];
        double t = ua[h][r - 4 * h];
        for (long i = i4; i <= j + r; i++) {
          B(i, r) = row[i];
          t += row[i] * z[i];
        }
        uq[r] = t;
      }
    }
    // The sweeps hold a row of the group in HV vectors of VW lanes (four
    // or eight doubles).
    using VT = Vec;
    using VI = VecIndex;
    constexpr long VW = sizeof(VT) / sizeof(double), HV = G / VW;
    static_assert(HV * VW == G);
    auto splat = [](VT &r, double a) __attribute__((always_inline)) {
      for (long q = 0; q < VW; q++) r[q] = a;
    };
#define SW_LD(v, i, h) __builtin_memcpy(&(v), bp + G * (i) + VW * (h), sizeof(VT))
#define SW_ST(i, h, v) __builtin_memcpy(bp + G * (i) + VW * (h), &(v), sizeof(VT))
    // First sweep: the rotations below row j reach only some lanes
    // (rotation k those of columns j + r with r >= k - j); the other lanes
    // pass their rows on unrotated, as when a rotation is skipped, and so
    // keep every entry.  Each lane carries its row k + 1 upwards in a
    // register (the entry rotation k writes to row k is the one rotation
    // k - 1 reads), not through the buffer.
    {
      const long top = std::min(j + G - 1, nn - 2);
      if (top > j) {
        VT y[HV], x[HV];
        VI lane[HV];
#pragma GCC unroll 4
        for (long h = 0; h < HV; h++) {
          SW_LD(y[h], top + 1, h);
          for (long r = 0; r < VW; r++) lane[h][r] = VW * h + r;
        }
        for (long k = top; k > j; k--) {
#pragma GCC unroll 4
          for (long h = 0; h < HV; h++) SW_LD(x[h], k, h);
          if (!on1[k]) {
#pragma GCC unroll 4
            for (long h = 0; h < HV; h++) {
              SW_ST(k + 1, h, y[h]);
              y[h] = x[h];
            }
            continue;
          }
          const double c = c1[k], s = s1[k], ns = -s;
          VT cv, sv, nsv;
          splat(cv, c);
          splat(sv, s);
          splat(nsv, ns);
          const long d = k - j;
          VI dv;
          for (long q = 0; q < VW; q++) dv[q] = d;
#pragma GCC unroll 4
          for (long h = 0; h < HV; h++) {
            const VI reached = lane[h] >= dv;
            const VT bh = nsv * x[h] + cv * y[h], yh = cv * x[h] + sv * y[h];
            const VT st = reached ? bh : y[h];
            SW_ST(k + 1, h, st);
            y[h] = reached ? yh : x[h];
          }
        }
#pragma GCC unroll 4
        for (long h = 0; h < HV; h++) SW_ST(j + 1, h, y[h]);
      }
    }
    // The rest of the first sweep, carrying row k + 1 upwards; then the
    // rank-one term on row 0.
    {
      const long top = std::min(j, nn - 2);
      VT y[HV], x[HV];
#pragma GCC unroll 4
      for (long h = 0; h < HV; h++) SW_LD(y[h], top + 1, h);
      for (long k = top; k >= 0; k--) {
#pragma GCC unroll 4
        for (long h = 0; h < HV; h++) SW_LD(x[h], k, h);
        if (!on1[k]) {
#pragma GCC unroll 4
          for (long h = 0; h < HV; h++) {
            SW_ST(k + 1, h, y[h]);
            y[h] = x[h];
          }
          continue;
        }
        const double c = c1[k], s = s1[k], ns = -s;
        VT cv, sv, nsv;
        splat(cv, c);
        splat(sv, s);
        splat(nsv, ns);
#pragma GCC unroll 4
        for (long h = 0; h < HV; h++) {
          VT bh = nsv * x[h] + cv * y[h];
          SW_ST(k + 1, h, bh);
          y[h] = cv * x[h] + sv * y[h];
        }
      }
#pragma GCC unroll 4
      for (long h = 0; h < HV; h++) {
        VT uh;
        for (long r = 0; r < VW; r++) uh[r] = w0 * uq[VW * h + r];
        y[h] = y[h] + uh;
      }
      // Second sweep, from the top: the rotations found from earlier
      // columns, carrying row k downwards.
      for (long k = 0; k < j; k++) {
#pragma GCC unroll 4
        for (long h = 0; h < HV; h++) SW_LD(x[h], k + 1, h);
        if (!on2[k]) {
#pragma GCC unroll 4
          for (long h = 0; h < HV; h++) {
            SW_ST(k, h, y[h]);
            y[h] = x[h];
          }
          continue;
        }
        const double c = c2[k], s = s2[k], ns = -s;
        VT cv, sv, nsv;
        splat(cv, c);
        splat(sv, s);
        splat(nsv, ns);
#pragma GCC unroll 4
        for (long h = 0; h < HV; h++) {
          VT ah = cv * y[h] + sv * x[h];
          SW_ST(k, h, ah);
          y[h] = nsv * y[h] + cv * x[h];
        }
      }
#pragma GCC unroll 4
      for (long h = 0; h < HV; h++) SW_ST(j, h, y[h]);
    }
    // Then the rotations these columns define, each reaching the columns
    // to its right: rotation q turns rows k = j + q and k + 1 of columns
    // j + VW(q/VW).. (the lanes before q are turned too, but rows j + q and
    // below of those columns are past their ends: nothing reads them
    // again).  Each rotation waits on the one before, through row k + 1:
    // that row is carried to the next rotation in registers, and row k,
    // final, is stored.
    {
      VT cur[HV];
#pragma GCC unroll 4
      for (long h = 0; h < HV; h++) SW_LD(cur[h], j, h);
      auto rotation = [&]<long Q>() __attribute__((always_inline)) {
        constexpr long hq = Q / VW, lane = Q % VW;
        const long k = j + Q;
        if (k + 1 < nn) {
          VT nxt[HV];
#pragma GCC unroll 4
          for (long h = hq; h < HV; h++) SW_LD(nxt[h], k + 1, h);
          const double x = cur[hq][lane], y = nxt[hq][lane];
          if (y != 0) {
            const double h = std::hypot(x, y);
            const double c = x / h, s = y / h, ns = -s;
            c2[k] = c;
            s2[k] = s;
            on2[k] = 1;
            VT cv, sv, nsv;
            splat(cv, c);
            splat(sv, s);
            splat(nsv, ns);
#pragma GCC unroll 4
            for (long hh = hq; hh < HV; hh++) {
              const VT ta = cv * cur[hh] + sv * nxt[hh], tb = nsv * cur[hh] + cv * nxt[hh];
              SW_ST(k, hh, ta);
              cur[hh] = ta;
              nxt[hh] = tb;
            }
          } else {
#pragma GCC unroll 4
            for (long hh = hq; hh < HV; hh++) SW_ST(k, hh, cur[hh]);
          }
          sg[k] = cur[hq][lane] < 0 ? -1.0 : 1.0;
#pragma GCC unroll 4
          for (long hh = hq; hh < HV; hh++) cur[hh] = nxt[hh];
        } else {
#pragma GCC unroll 4
          for (long hh = hq; hh < HV; hh++) SW_ST(k, hh, cur[hh]);
          sg[k] = cur[hq][lane] < 0 ? -1.0 : 1.0;
        }
      };
      [&]<long... Q>(std::integer_sequence<long, Q...>) __attribute__((always_inline)) {
        (rotation.template operator()<Q>(), ...);
      }(std::make_integer_sequence<long, G>{});
    }
#undef SW_LD
#undef SW_ST
    for (long h = 0; h < H; h++) {
      double *p0 = lplus + tri(j + 4 * h + 1), *p1 = lplus + tri(j + 4 * h + 2), *p2 = lplus + tri(j + 4 * h + 3),
             *p3 = lplus + tri(j + 4 * h + 4);
      const long i4 = (j + 4 * h + 1) / 4 * 4;
      for (long i = 0; i < i4; i += 4) {
        quad4 a, b, c, d, sv;
        UPD_LD(a, i, h);
        UPD_LD(b, i + 1, h);
        UPD_LD(c, i + 2, h);
        UPD_LD(d, i + 3, h);
        transpose4(a, b, c, d);
        __builtin_memcpy(&sv, sg + i, sizeof sv);
        a = sv * a;
        b = sv * b;
        c = sv * c;
        d = sv * d;
        __builtin_memcpy(p0 + i, &a, sizeof a);
        __builtin_memcpy(p1 + i, &b, sizeof b);
        __builtin_memcpy(p2 + i, &c, sizeof c);
        __builtin_memcpy(p3 + i, &d, sizeof d);
      }
      for (long r = 4 * h; r < 4 * h + 4; r++) {
        double *row = lplus + tri(j + r + 1);
        for (long i = i4; i <= j + r; i++) row[i] = sg[i] * B(i, r);
      }
    }
#undef UPD_LD
#undef UPD_ST
  };
  port::zeroed(wk.col, un + 1);
  double *const col = wk.col.data();
  long j = 0;
  if constexpr (sizeof(Vec) == 64)
    for (; j + 32 <= nn; j += 32) group.template operator()<8>(j);
  for (; j + 16 <= nn; j += 16) group.template operator()<4>(j);
  for (; j + 8 <= nn; j += 8) group.template operator()<2>(j);
  // The last columns one at a time.
  for (; j < nn; j++) {
    const double *row = l + tri(j + 1);
    double uj = 0;
    for (long i = 0; i <= j; i++) {
      col[i] = row[i];
      uj += row[i] * z[i];
    }
    col[j + 1] = 0;
    for (long k = std::min(j, nn - 2); k >= 0; k--)
      if (on1[k]) rot1(col, k, c1[k], s1[k]);
    col[0] += w0 * uj;
    for (long k = 0; k < j; k++)
      if (on2[k]) rot1(col, k, c2[k], s2[k]);
    if (j + 1 < nn && col[j + 1] != 0) {
      double h = std::hypot(col[j], col[j + 1]);
      c2[j] = col[j] / h;
      s2[j] = col[j + 1] / h;
      on2[j] = 1;
      rot1(col, j, c2[j], s2[j]);
      col[j + 1] = 0;
    }
    sg[j] = col[j] < 0 ? -1.0 : 1.0;
    double *out = lplus + tri(j + 1);
    for (long i = 0; i <= j; i++) out[i] = sg[i] * col[i];
  }
}

// The sweeps of the AVX-512 version hold eight columns a register (half as
// many products to issue a row where the processor multiplies eight doubles
// at once); the others four.
__attribute__((target("avx512f"))) void update_avx512(const double *l, double *lplus, long nn, const double *z,
                                                     const port::FirstSweep &sweep, UpdateWork &wk) {
  update_kernel<port_quad::oct8, port_quad::oct8_index>(l, lplus, nn, z, sweep, wk);
}
__attribute__((target("avx2"))) void update_avx2(const double *l, double *lplus, long nn, const double *z,
                                                 const port::FirstSweep &sweep, UpdateWork &wk) {
  update_kernel<quad4, quad4_index>(l, lplus, nn, z, sweep, wk);
}
__attribute__((target("avx"))) void update_avx(const double *l, double *lplus, long nn, const double *z,
                                               const port::FirstSweep &sweep, UpdateWork &wk) {
  update_kernel<quad4, quad4_index>(l, lplus, nn, z, sweep, wk);
}
void update_sse2(const double *l, double *lplus, long nn, const double *z, const port::FirstSweep &sweep,
                 UpdateWork &wk) {
  update_kernel<quad4, quad4_index>(l, lplus, nn, z, sweep, wk);
}
void update_after_sweep(const double *l, double *lplus, long nn, const double *z, const port::FirstSweep &sweep) {
  thread_local UpdateWork wk;
  const port::KeptWork<UpdateWork> work_kept(wk, nn);
  port::pick_kernel(update_avx512, update_avx2, update_avx, update_sse2)(l, lplus, nn, z, sweep, wk);
}

}  // namespace

void dl7upd_(double *beta, double *gamma, const double *l, double *lambda, double *lplus, const f_int *n, double *w,
             double *z) {
  (void)beta;
  (void)gamma;
  (void)lambda;
  const long nn = *n;
  if (nn < 1) return;
  thread_local port::FirstSweep sweep;
  const port::KeptWork<port::FirstSweep> work_kept(sweep, nn);
  sweep.reset(nn, w);
  sweep.finish();
  update_after_sweep(l, lplus, nn, z, sweep);
}

void port::zbf_and_update(double *l, const f_int *n, const double *s, const double *w, const double *y, double *z) {
  const long nn = *n;
  if (nn < 1) {
    zbf_from_lts(l, n, s, w, y, z);
    return;
  }
  thread_local FirstSweep sweep;
  const KeptWork<FirstSweep> work_kept(sweep, nn);
  sweep.reset(nn, w);
  zbf_with(n, s, w, y, z, [&] { ivm_beside(n, z, l, y, sweep); });
  sweep.finish();
  update_after_sweep(l, l, nn, z, sweep);
}

/* Update of the second-order term A (packed symmetric) with sizing. */
void ds7lup_(double *a, const double *cosmin, const f_int *p, const double *size, const double *step, double *u,
             double *w, const double *wchmtd, double *wscale, const double *y) {
  long n = *p;
  double sdotwm = dd7tpr_(p, step, wchmtd);
  double denmin = *cosmin * dv2nrm_(p, step) * dv2nrm_(p, wchmtd);
  *wscale = 1.0;
  if (denmin != 0) *wscale = std::min(1.0, std::fabs(sdotwm / denmin));
  double t = sdotwm != 0 ? *wscale / sdotwm : 0.0;
  for (long i = 0; i < n; i++) w[i] = t * wchmtd[i];
  ds7lvm_(p, u, a, step);
  t = 0.5 * (*size * dd7tpr_(p, step, u) - dd7tpr_(p, step, y));
  for (long i = 0; i < n; i++) u[i] = t * w[i] + y[i] - *size * u[i];
  long k = 0;
  for (long i = 0; i < n; i++)
    for (long j = 0; j <= i; j++, k++) a[k] = *size * a[k] + u[i] * w[j] + w[i] * u[j];
}

/* D update from a Hessian diagonal. */
void dd7dup_(double *d, const double *hdiag, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
             double *v) {
  (void)liv;
  (void)lv;
  if (IV(16) != 1 && IV(31) > 0) return;
  const double *dtol = v + IV(59) - 1;
  const double *d0 = dtol + *n;
  for (f_int i = 0; i < *n; i++) {
    double t = std::max(V(41) * d[i], std::sqrt(std::fabs(hdiag[i])));
    if (t < dtol[i]) t = std::max(dtol[i], d0[i]);
    d[i] = t;
  }
}

/* D update from the Jacobian column maxima, accumulated over chunks. */
void dd7upd_(double *d, const double *dr, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
             const f_int *nd, const f_int *nn, const f_int *n2, const f_int *p, double *v) {
  (void)liv;
  (void)lv;
  if (IV(16) != 1 && IV(31) > 0) return;
  long np = *p;
  if (IV(66) > 0) {
    IV(66) = -IV(66);
    for (long i = 0; i < np; i++) v[-IV(66) - 1 + i] = 0;
  }
  double *vdd = v + (-IV(66)) - 1;
  for (long i = 0; i < np; i++) {
    double t = vdd[i];
    for (long k = 0; k < *nn; k++) t = std::max(t, std::fabs(dr[k + i * *nd]));
    vdd[i] = t;
  }
  if (*n2 < *n) return;
  const double *dtol = v + IV(59) - 1;
  const double *d0 = dtol + np;
  const double *s = IV(62) > 0 ? v + IV(62) - 1 : nullptr;
  for (long i = 0; i < np; i++) {
    double t = vdd[i];
    if (s) {
      double sii = s[(i + 1) * (i + 2) / 2 - 1];
      if (sii > 0) t = std::max(std::sqrt(sii), t);
    }
    if (t < dtol[i]) t = std::max(dtol[i], d0[i]);
    d[i] = std::max(V(41) * d[i], t);
  }
}
