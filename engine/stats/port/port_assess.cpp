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
#include <memory>
#include <vector>

#include "stats/port/port.h"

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
  const double eps = 0.1, epsrt = 0.31622776601683794;
  dl7tvm_(n, w, l, s);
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
  dl7ivm_(n, z, l, y);
  for (f_int i = 0; i < *n; i++) z[i] = cy * z[i] - cs * w[i];
}

/* The factored update: LPLUS LPLUS' = B B' with B = L (I + Z W').  With
 * R = L' and u = L Z, B' = R + W u' is an upper triangle plus a rank-one
 * term; plane rotations (from the bottom, turning W into a multiple of e1
 * and R into Hessenberg form, then from the top, restoring the triangle)
 * give B' = Q R+, so LPLUS = R+'.  O(n^2); LPLUS may be L; BETA, GAMMA and
 * LAMBDA are work vectors of N. */
__attribute__((target_clones("avx", "default"))) void dl7upd_(double *beta, double *gamma, const double *l,
                                                               double *lambda, double *lplus, const f_int *n,
                                                               double *w, double *z) {
  (void)beta;
  (void)gamma;
  (void)lambda;
  long nn = *n;
  auto tri = [](long i) { return i * (i - 1) / 2; };
  f_int fn = nn;
  // R is held dense by rows, but only its upper triangle and subdiagonal
  // are ever read, so the rest is left unset (and unwritten): filling an
  // n by n array on every update cost more than the rotations.  The array
  // is kept from one update to the next (up to 8 MB), since a minimiser
  // updates once per iteration and fresh memory is zeroed by the system.
  std::vector<double> u(nn), ww(w, w + nn);
  static thread_local std::unique_ptr<double[]> kept;
  static thread_local size_t kept_size = 0;
  std::unique_ptr<double[]> own;
  const size_t need = static_cast<size_t>(nn * nn);
  double *rp;
  if (need <= (size_t{1} << 20)) {
    if (kept_size < need) {
      kept.reset(new double[need]);
      kept_size = need;
    }
    rp = kept.get();
  } else {
    own.reset(new double[need]);
    rp = own.get();
  }
  dl7vml_(&fn, u.data(), l, z);
  auto R = [rp, nn](long i, long j) -> double & { return rp[i * nn + j]; };  // 0-based, row-major
  // R(i, j) = L(j, i), copied eight rows of L at a time so that each row
  // of R is written a cache line at a time.
  const long blk = 8;
  for (long j0 = 0; j0 < nn; j0 += blk) {
    long j1 = std::min(nn, j0 + blk);
    for (long i = 0; i < j1; i++)
      for (long j = std::max(i, j0); j < j1; j++) R(i, j) = l[tri(j + 1) + i];
    for (long j = j0; j < j1; j++)
      if (j + 1 < nn) R(j + 1, j) = 0;
  }
  // Rotates rows a and b from column `from` on, four columns at a time
  // (each lane rounds as the scalar expressions do; one AVX register where
  // the processor has AVX, two SSE2 registers where not).
  typedef double quad4 __attribute__((vector_size(32)));
  auto rot = [&](long a, long b, double c, double s, long from) __attribute__((always_inline)) {
    double *ra = &R(a, 0), *rb = &R(b, 0);
    const double ns = -s;
    const quad4 cv = {c, c, c, c}, sv = {s, s, s, s}, nsv = {ns, ns, ns, ns};
    long j = from;
    for (; j + 4 <= nn; j += 4) {
      quad4 x, y;
      __builtin_memcpy(&x, ra + j, sizeof x);
      __builtin_memcpy(&y, rb + j, sizeof y);
      quad4 p = cv * x + sv * y, q = nsv * x + cv * y;
      __builtin_memcpy(ra + j, &p, sizeof p);
      __builtin_memcpy(rb + j, &q, sizeof q);
    }
    for (; j < nn; j++) {
      double x = ra[j], y = rb[j];
      ra[j] = c * x + s * y;
      rb[j] = ns * x + c * y;
    }
  };
  for (long k = nn - 2; k >= 0; k--) {
    double x = ww[k], y = ww[k + 1];
    if (y == 0) continue;
    double h = std::hypot(x, y), c = x / h, s = y / h;
    ww[k] = h;
    ww[k + 1] = 0;
    rot(k, k + 1, c, s, k);
  }
  for (long j = 0; j < nn; j++) R(0, j) += ww[0] * u[j];
  for (long k = 0; k + 1 < nn; k++) {
    double x = R(k, k), y = R(k + 1, k);
    if (y == 0) continue;
    double h = std::hypot(x, y), c = x / h, s = y / h;
    rot(k, k + 1, c, s, k);
    R(k + 1, k) = 0;
  }
  std::vector<double> sg(nn);
  for (long i = 0; i < nn; i++) sg[i] = R(i, i) < 0 ? -1.0 : 1.0;
  for (long j0 = 0; j0 < nn; j0 += blk) {
    long j1 = std::min(nn, j0 + blk);
    for (long i = 0; i < j1; i++)
      for (long j = std::max(i, j0); j < j1; j++) lplus[tri(j + 1) + i] = sg[i] * R(i, j);
  }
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
