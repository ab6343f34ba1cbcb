/*
 * port_steps.cpp — trust-region steps of the PORT minimisers.
 *
 * The double dogleg (Dennis and Mei) works on the Cholesky factor of a
 * secant Hessian; the Moré-Hebden step solves (A + alpha I) u = g for the
 * alpha that puts the step length within the radius tolerances, with
 * Gerschgorin bounds, the negative-curvature bound of a failed
 * factorisation, Moré's Newton iteration on 1/||u|| and the hard case
 * settled along an approximate null vector.  The bounded forms repeat the
 * step on the free variables from the point where the previous piece hit
 * a bound, pinning that variable, until no bound is crossed.
 */
#include "stats/port/port_steps.h"

#include <algorithm>
#include <cmath>

#include "stats/port/port.h"
#include "stats/port/port_quad.h"

#define V(k) v[(k) - 1]

namespace {

double machep() {
  static const f_int k3 = 3;
  static double m = dr7mdc_(&k3);
  return m;
}

}  // namespace

/* The double-dogleg step. */
void dd7dog_(const double *dig, const f_int *lv, const f_int *n, const double *nwtstp, double *step, double *v) {
  (void)lv;
  long nn = *n;
  double gnorm = V(1), nwtnrm = V(3), ghinvg = 2 * V(6);
  V(45) = 0;
  V(46) = 0;
  double rlambd = nwtnrm > 0 ? V(8) / nwtnrm : 1.0;
  if (nwtnrm <= 0 || rlambd >= 1) {
    for (long i = 0; i < nn; i++) step[i] = -nwtstp[i];
    V(5) = 0;
    V(2) = nwtnrm;
    V(4) = -ghinvg;
    V(7) = V(6);
    V(46) = -1;
    return;
  }
  V(2) = V(8);
  double cfact = (gnorm / V(44)) * (gnorm / V(44));
  double cnorm = gnorm * cfact;
  double relax = 1 - V(43) * (1 - gnorm * cnorm / ghinvg);
  if (rlambd >= relax) {
    V(5) = 1 - (rlambd - relax) / (1 - relax);
    for (long i = 0; i < nn; i++) step[i] = -rlambd * nwtstp[i];
    V(4) = -rlambd * ghinvg;
    V(7) = rlambd * (1 - 0.5 * rlambd) * ghinvg;
    V(46) = -rlambd;
    return;
  }
  if (cnorm >= V(8)) {
    double t = -V(8) / gnorm;
    for (long i = 0; i < nn; i++) step[i] = t * dig[i];
    V(45) = t;
    V(5) = 1 + cnorm / V(8);
    V(4) = -V(8) * gnorm;
    double r = V(44) / gnorm;
    V(7) = V(8) * (gnorm - 0.5 * V(8) * r * r);
    return;
  }
  double ctrnwt = cfact * relax * ghinvg / gnorm;
  double t1 = ctrnwt - gnorm * cfact * cfact;
  double t2 = V(8) * (V(8) / gnorm) - gnorm * cfact * cfact;
  double femnsq = (relax * nwtnrm / gnorm) * (relax * nwtnrm) - ctrnwt - t1;
  double t = t2 / (t1 + std::sqrt(t1 * t1 + femnsq * t2));
  double t1c = (t - 1) * cfact, t2c = -t * relax;
  V(45) = t1c;
  V(46) = t2c;
  V(5) = 2 - t;
  for (long i = 0; i < nn; i++) step[i] = t1c * dig[i] + t2c * nwtstp[i];
  V(4) = t1c * gnorm * gnorm + t2c * ghinvg;
  V(7) = -t1c * gnorm * ((t2c + 1) * gnorm) - t2c * (1 + 0.5 * t2c) * ghinvg - 0.5 * (V(44) * t1c) * (V(44) * t1c);
}

namespace port {

/* Cholesky of A + alpha I into l; returns 0 or the failing row, with the
 * failing pivot value in piv. */
static long chol_shift(long p, const double *a, double alpha, double *l, double &piv) {
  for (long i = 1; i <= p; i++) {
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
    double t = ai[i - 1] + alpha - td;
    if (!(t > 0)) {
      li[i - 1] = t;
      piv = t;
      return i;
    }
    li[i - 1] = std::sqrt(t);
  }
  return 0;
}

/* After a failed factorisation at row m: a vector x with x'(A+alpha I)x =
 * piv over the leading m by m block; returns -piv/||x||^2, the amount
 * alpha must grow at least. */
static double curvature_bound(long m, const double *l, double piv) {
  std::vector<double> x(static_cast<size_t>(m), 0.0);
  x[m - 1] = 1;
  for (long k = m - 1; k >= 1; k--) {
    double t = l[tri(m) + k - 1];  // row m of L, computed before the failure
    for (long j = k + 1; j < m; j++) t += l[tri(j) + k - 1] * x[j - 1];
    x[k - 1] = -t / l[tri(k) + k - 1];
  }
  double s = 0;
  for (double xi : x) s += xi * xi;
  return -piv / s;
}

MHResult more_hebden(long p, const double *a, const double *dig, double rad, const double *v, double *u,
                     std::vector<double> &work) {
  MHResult r;
  const f_int pp = p;
  work.assign(static_cast<size_t>(tri(p + 1) + 3 * p + 4), 0.0);
  double *l = work.data();
  double *q = l + tri(p + 1);
  double *w = q + p;
  double *y = w + p;
  double gnorm = dv2nrm_(&pp, dig);
  r.nwtlen = 0;
  r.nwtred = 0;
  if (gnorm == 0) {
    for (long i = 0; i < p; i++) u[i] = 0;
    r.newton = true;
    return r;
  }
  const double phimax = V(21) * rad, phimin = V(20) * rad;
  // Gerschgorin bounds on the eigenvalues.
  double emin = HUGE_VAL, emax = -HUGE_VAL, amax = 0;
  for (long i = 1; i <= p; i++) {
    double off = 0;
    for (long j = 1; j <= p; j++)
      if (j != i) off += std::fabs(j < i ? a[tri(i) + j - 1] : a[tri(j) + i - 1]);
    double di = a[tri(i) + i - 1];
    emin = std::min(emin, di - off);
    emax = std::max(emax, di + off);
    for (long j = 1; j <= i; j++) amax = std::max(amax, std::fabs(a[tri(i) + j - 1]));
  }
  double lk = 0, uk = gnorm / rad - emin;
  if (uk <= 0) uk = 0.001;
  lk = std::max(0.0, gnorm / rad - emax);
  double piv = 0;
  double alpha = 0;
  long m = chol_shift(p, a, 0.0, l, piv);
  if (m == 0) {
    dl7ivm_(&pp, q, l, dig);
    double qn = dv2nrm_(&pp, q);
    r.nwtred = 0.5 * qn * qn;
    dl7itv_(&pp, u, l, q);
    double un = dv2nrm_(&pp, u);
    r.nwtlen = un;
    if (un - rad <= phimax) {
      r.newton = true;
      r.dst = un;
      r.pred = r.nwtred;
      r.gtstep = -qn * qn;
      return r;
    }
    dl7ivm_(&pp, w, l, u);
    double wn = dv2nrm_(&pp, w);
    alpha = (un - rad) / rad * (un / wn) * (un / wn);  // Moré's first Newton step from 0
    lk = std::max(lk, alpha);
  } else {
    r.nwtlen = -1;  // no Newton step: the model is indefinite
    lk = std::max(lk, curvature_bound(m, l, piv));
    uk = std::max(uk, lk);
    alpha = 0;
  }
  double prevphi = HUGE_VAL, dst = 0, qn = 0;
  bool have = false;
  for (int it = 0; it < 50; it++) {
    if (alpha <= lk || alpha >= uk) alpha = std::max(lk, uk * std::max(0.001, std::sqrt(lk / uk)));
    if (!(alpha > 0)) alpha = uk / 2;
    m = chol_shift(p, a, alpha, l, piv);
    if (m != 0) {
      double c = curvature_bound(m, l, piv);
      lk = std::max(lk, alpha + c);
      if (lk <= alpha) lk = alpha + std::max(0.001 * alpha, 0.001);
      if (uk <= lk) uk = lk + std::max(0.001 * lk, 0.001);
      continue;
    }
    dl7ivm_(&pp, q, l, dig);
    qn = dv2nrm_(&pp, q);
    dl7itv_(&pp, u, l, q);
    dst = dv2nrm_(&pp, u);
    have = true;
    double phi = dst - rad;
    if ((phi >= phimin && phi <= phimax) || phi == prevphi) break;
    prevphi = phi;
    if (phi < 0) {
      uk = std::min(uk, alpha);
      // Hard case: move along an approximate null vector to the boundary.
      double sv = dl7svn_(&pp, l, w, y);
      lk = std::max(lk, alpha - sv * sv);
      double uw = 0;
      for (long i = 0; i < p; i++) uw += u[i] * w[i];
      double disc = uw * uw + (rad * rad - dst * dst);
      double t = -uw + (uw >= 0 ? -1 : 1) * std::sqrt(std::max(disc, 0.0));
      // Choose the root of smaller magnitude's partner so that the step grows to rad.
      double t1 = -uw + std::sqrt(std::max(disc, 0.0)), t2 = -uw - std::sqrt(std::max(disc, 0.0));
      t = std::fabs(t1) <= std::fabs(t2) ? t1 : t2;
      if (t * t * sv * sv <= V(19) * (qn * qn + alpha * rad * rad)) {
        for (long i = 0; i < p; i++) u[i] += t * w[i];
        r.alpha = -alpha;
        r.dst = rad;
        // Model reduction of the combined step: g'u - 0.5 u'(A)u with u = step.
        std::vector<double> au(static_cast<size_t>(p));
        ds7lvm_(&pp, au.data(), a, u);
        double gu = 0, uau = 0;
        for (long i = 0; i < p; i++) {
          gu += dig[i] * u[i];
          uau += u[i] * au[i];
        }
        r.gtstep = -gu;
        r.pred = gu - 0.5 * uau;
        return r;
      }
      if (50 * machep() * amax >= alpha) break;
    } else {
      lk = std::max(lk, alpha);
    }
    dl7ivm_(&pp, w, l, u);
    double wn = dv2nrm_(&pp, w);
    double na = alpha + (phi / wn) * (dst / wn) * (dst / rad);
    alpha = na > lk ? na : lk;
  }
  if (!have) {  // never factored: fall back to a scaled gradient step of length rad
    for (long i = 0; i < p; i++) u[i] = dig[i] * rad / gnorm;
    std::vector<double> au(static_cast<size_t>(p));
    ds7lvm_(&pp, au.data(), a, u);
    double gu = 0, uau = 0;
    for (long i = 0; i < p; i++) {
      gu += dig[i] * u[i];
      uau += u[i] * au[i];
    }
    r.alpha = uk;
    r.dst = rad;
    r.gtstep = -gu;
    r.pred = gu - 0.5 * uau;
    return r;
  }
  r.alpha = alpha;
  r.dst = dst;
  r.gtstep = -qn * qn - alpha * dst * dst;
  r.pred = 0.5 * (alpha * dst * dst + qn * qn);
  return r;
}

void project(long n, const double *b, double *x) {
  for (long i = 0; i < n; i++) x[i] = std::min(std::max(x[i], b[2 * i]), b[2 * i + 1]);
}

namespace {

/* Moves position k (1-based) of the perm-ordered arrays to position nc. */
template <class T>
void shift_to(std::vector<T> &a, long k, long nc) {
  T t = a[k - 1];
  for (long i = k; i < nc; i++) a[i - 1] = a[i];
  a[nc - 1] = t;
}

/* Symmetric move of row/column k of a packed symmetric matrix to nc. */
void sym_shift(long n, double *a, long k, long nc) {
  std::vector<f_int> ip(static_cast<size_t>(n));
  for (long i = 1; i <= n; i++) ip[i - 1] = i;
  std::vector<f_int> ipv(ip);
  shift_to(ipv, k, nc);
  f_int nn = n;
  ds7ipr_(&nn, ipv.data(), a);
}

}  // namespace

/* The ratio test: smallest fraction of st (free positions 1..nc) that
 * reaches a bound from x0 + s; returns its position or 0. */
long ratio_test(long nc, const std::vector<double> &x, const std::vector<double> &lo, const std::vector<double> &hi,
                const double *st, double &tmin) {
  long k = 0;
  tmin = 1.0;
  // The fractions four at a time (each the scalar one), then taken in order.
  auto take = [&](long i, double si, double t) __attribute__((always_inline)) {
    if (si == 0) return;
    if (t < 0) t = 0;
    if (t < tmin) {
      tmin = t;
      k = i;
    }
  };
  long i = 1;
  for (; i + 3 <= nc; i += 4) {
    port_quad::quad4 sv, hv, lv, xv;
    __builtin_memcpy(&sv, st + i - 1, sizeof sv);
    __builtin_memcpy(&hv, hi.data() + i - 1, sizeof hv);
    __builtin_memcpy(&lv, lo.data() + i - 1, sizeof lv);
    __builtin_memcpy(&xv, x.data() + i - 1, sizeof xv);
    const port_quad::quad4 zero = {0, 0, 0, 0};
    const port_quad::quad4 t = (sv > zero ? hv - xv : lv - xv) / sv;
    for (long q = 0; q < 4; q++) take(i + q, sv[q], t[q]);
  }
  for (; i <= nc; i++) {
    const double si = st[i - 1];
    take(i, si, si > 0 ? (hi[i - 1] - x[i - 1]) / si : (lo[i - 1] - x[i - 1]) / si);
  }
  return k;
}

/* Common finish of the bounded steps: scatter to natural order, push pinned
 * components past their bound so the driver's projection lands on it, and
 * fill V(2), V(4), V(7) from the model (Hessian product hs in natural
 * order). */
void finish_bounded(long n, const f_int *perm, const std::vector<double> &s, const std::vector<int> &pinned,
                    const BoundBox &box, const double *g, const std::vector<double> &hs, double *v, double *step) {
  for (long i = 0; i < n; i++) step[perm[i] - 1] = s[i];
  double gs = 0, shs = 0, ds = 0;
  for (long j = 0; j < n; j++) {
    gs += g[j] * step[j];
    shs += step[j] * hs[j];
    ds += (box.d[j] * step[j]) * (box.d[j] * step[j]);
  }
  V(2) = std::sqrt(ds);
  V(4) = gs;
  V(7) = -(gs + 0.5 * shs);
  for (long i = 0; i < n; i++) {
    if (!pinned[i]) continue;
    long j = perm[i] - 1;
    double x0 = box.x0[j], xe = x0 + step[j];
    double push = 2 * machep() * std::max(std::fabs(x0), std::fabs(xe));
    if (pinned[i] < 0) step[j] -= push;
    else step[j] += push;
  }
}

void dogleg_bounded(long n, long &nc, f_int *perm, double *l, const double *g, const BoundBox &box, double *v,
                    double *step, const NewtonKept *kept) {
  struct Work {
    std::vector<double> s, x, lo, hi, td, tg, dig, nwt, st, w, y, gnat, hs;
    std::vector<int> pinned;
    std::vector<f_int> pv;
  };
  thread_local Work wk;
  const KeptWork<Work> work_kept(wk, n);
  const size_t un = static_cast<size_t>(n);
  for (std::vector<double> *a : {&wk.s, &wk.x, &wk.lo, &wk.hi, &wk.td, &wk.tg, &wk.dig, &wk.nwt, &wk.st, &wk.w, &wk.y})
    port::zeroed(*a, un);
  port::zeroed(wk.pinned, un);
  std::vector<double> &s = wk.s, &x = wk.x, &lo = wk.lo, &hi = wk.hi, &td = wk.td, &tg = wk.tg, &dig = wk.dig,
                      &nwt = wk.nwt, &st = wk.st, &w = wk.w, &y = wk.y;
  std::vector<int> &pinned = wk.pinned;
  for (long i = 0; i < n; i++) {
    long j = perm[i] - 1;
    x[i] = box.x0[j];
    lo[i] = box.b[2 * j];
    hi[i] = box.b[2 * j + 1];
    td[i] = box.d[j];
    tg[i] = g[j];
  }
  std::vector<f_int> &pv = wk.pv;
  pv.assign(perm, perm + n);
  double vloc[60];
  for (int k = 0; k < 60; k++) vloc[k] = v[k];
  bool first = true;
  double used = 0;
  V(5) = 0;
  V(3) = 0;
  V(6) = 0;
  // The first piece's solves may be those of the previous step of this
  // iteration; whether or not, they are current afterwards only if this
  // step pins nothing.
  const long nc_first = nc;
  const bool reuse = kept && *kept->state == nc + 1;
  bool keep = false;
  while (nc > 0) {
    double rad = V(8) - used;
    if (rad <= V(8) * 1e-10 && !first) break;
    f_int fnc = nc;
    port_quad::quotients(nc, dig.data(), tg.data(), td.data());
    double gnorm = dv2nrm_(&fnc, dig.data());
    if (gnorm == 0) break;
    port_quad::quotients(nc, dig.data(), dig.data(), td.data());
    double *yv = y.data(), *nv = nwt.data(), *lv = w.data();
    if (first && kept) {
      yv = kept->y;
      nv = kept->nwt;
      lv = kept->ltdig;
    }
    // With the driver's kept vectors L' D^-2 g has a place of its own (not
    // W, which the Newton step's norm uses first), so its product can go
    // in the solve's pass over L.
    const bool together = first && kept;
    if (!(first && reuse)) {
      if (together)
        port::ivm_and_tvm(&fnc, yv, l, tg.data(), lv, dig.data());
      else
        dl7ivm_(&fnc, yv, l, tg.data());
      dl7itv_(&fnc, nv, l, yv);
    }
    double hred = 0.5 * dd7tpr_(&fnc, yv, yv);
    for (long i = 0; i < nc; i++) w[i] = td[i] * nv[i];
    double nwtnrm = dv2nrm_(&fnc, w.data());
    if (!(first && reuse) && !together) dl7tvm_(&fnc, lv, l, dig.data());
    vloc[0] = gnorm;
    vloc[2] = nwtnrm;
    vloc[5] = hred;
    vloc[7] = rad;
    vloc[42] = V(43);
    vloc[43] = dv2nrm_(&fnc, lv);
    f_int lvv = 60;
    dd7dog_(dig.data(), &lvv, &fnc, nv, st.data(), vloc);
    const bool was_first = first;
    if (first) {
      V(3) = nwtnrm;
      V(6) = hred;
      V(5) = vloc[4];
      first = false;
    }
    for (long i = 0; i < nc; i++) x[i] = box.x0[pv[i] - 1] + s[i];
    double tmin;
    long k = ratio_test(nc, x, lo, hi, st.data(), tmin);
    if (k == 0) {
      for (long i = 0; i < nc; i++) s[i] += st[i];
      keep = was_first && kept;
      break;
    }
    for (long i = 0; i < nc; i++) s[i] += tmin * st[i];
    double bnd = st[k - 1] > 0 ? hi[k - 1] : lo[k - 1];
    s[k - 1] = bnd - box.x0[pv[k - 1] - 1];
    pinned[k - 1] = st[k - 1] > 0 ? 1 : -1;
    // Move the pinned variable behind the free ones.
    f_int fk = k;
    const f_int no = 0;
    dq7rsh_(&fk, &fnc, &no, nullptr, l, w.data());
    shift_to(pv, k, nc);
    shift_to(s, k, nc);
    shift_to(lo, k, nc);
    shift_to(hi, k, nc);
    shift_to(td, k, nc);
    shift_to(pinned, k, nc);
    nc--;
    // The model gradient at the point reached: g + L L' s (perm order).
    std::vector<double> &gnat = wk.gnat;
    port::zeroed(gnat, un);
    for (long i = 0; i < n; i++) gnat[i] = g[pv[i] - 1];
    f_int fn = n;
    dl7tvm_(&fn, w.data(), l, s.data());
    dl7vml_(&fn, y.data(), l, w.data());
    for (long i = 0; i < n; i++) tg[i] = gnat[i] + y[i];
    double ds = 0;
    for (long i = 0; i < n; i++) ds += (td[i] * s[i]) * (td[i] * s[i]);
    used = std::sqrt(ds);
  }
  if (kept) *kept->state = keep ? nc_first + 1 : 0;
  for (long i = 0; i < n; i++) perm[i] = pv[i];
  // H s in natural order for the predicted reduction.
  f_int fn = n;
  dl7tvm_(&fn, w.data(), l, s.data());
  dl7vml_(&fn, y.data(), l, w.data());
  std::vector<double> &hs = wk.hs;
  port::zeroed(hs, un);
  for (long i = 0; i < n; i++) hs[perm[i] - 1] = y[i];
  finish_bounded(n, perm, s, pinned, box, g, hs, v, step);
}

void mh_bounded(long n, long &nc, f_int *perm, double *a, const double *g, const BoundBox &box, double *v,
                double *step) {
  std::vector<double> s(n, 0.0), x(n), lo(n), hi(n), td(n), dg(n), u(n), st(n), au(n);
  std::vector<int> pinned(n, 0);
  std::vector<f_int> pv(perm, perm + n);
  for (long i = 0; i < n; i++) {
    long j = perm[i] - 1;
    lo[i] = box.b[2 * j];
    hi[i] = box.b[2 * j + 1];
    td[i] = box.d[j];
    dg[i] = g[j] / box.d[j];
  }
  std::vector<double> work;
  bool first = true;
  double used = 0;
  V(5) = 0;
  V(3) = 0;
  V(6) = 0;
  f_int fn = n;
  while (nc > 0) {
    double rad = V(8) - used;
    if (rad <= V(8) * 1e-10 && !first) break;
    // Model gradient at the point reached (scaled): dg + A (D s).
    std::vector<double> ds(n), mg(n);
    for (long i = 0; i < n; i++) ds[i] = td[i] * s[i];
    ds7lvm_(&fn, au.data(), a, ds.data());
    for (long i = 0; i < n; i++) mg[i] = dg[i] + au[i];
    // Free block: the leading nc by nc part of A.
    MHResult r = more_hebden(nc, a, mg.data(), rad, v, u.data(), work);
    if (first) {
      V(3) = r.nwtlen;
      V(6) = r.nwtred;
      V(5) = r.newton ? 0 : r.alpha;
      first = false;
    }
    if (r.dst == 0) break;
    for (long i = 0; i < nc; i++) st[i] = -u[i] / td[i];
    for (long i = 0; i < nc; i++) x[i] = box.x0[pv[i] - 1] + s[i];
    double tmin;
    long k = ratio_test(nc, x, lo, hi, st.data(), tmin);
    if (k == 0) {
      for (long i = 0; i < nc; i++) s[i] += st[i];
      break;
    }
    for (long i = 0; i < nc; i++) s[i] += tmin * st[i];
    double bnd = st[k - 1] > 0 ? hi[k - 1] : lo[k - 1];
    s[k - 1] = bnd - box.x0[pv[k - 1] - 1];
    pinned[k - 1] = st[k - 1] > 0 ? 1 : -1;
    sym_shift(n, a, k, nc);
    shift_to(pv, k, nc);
    shift_to(s, k, nc);
    shift_to(lo, k, nc);
    shift_to(hi, k, nc);
    shift_to(td, k, nc);
    shift_to(dg, k, nc);
    shift_to(pinned, k, nc);
    nc--;
    double dd = 0;
    for (long i = 0; i < n; i++) dd += (td[i] * s[i]) * (td[i] * s[i]);
    used = std::sqrt(dd);
  }
  for (long i = 0; i < n; i++) perm[i] = pv[i];
  // H s (unscaled) = D A D s, natural order.
  std::vector<double> ds(n), hs(n);
  for (long i = 0; i < n; i++) ds[i] = td[i] * s[i];
  ds7lvm_(&fn, au.data(), a, ds.data());
  for (long i = 0; i < n; i++) hs[perm[i] - 1] = td[i] * au[i];
  finish_bounded(n, perm, s, pinned, box, g, hs, v, step);
}

}  // namespace port

/* The Moré-Hebden step on the scaled Hessian DIHDI: STEP = -D^-1 u. */
void dg7qts_(const double *d, const double *dig, double *dihdi, f_int *ka, double *l, const f_int *p, double *step,
             double *v, double *w) {
  long n = *p;
  std::vector<double> u(static_cast<size_t>(n)), work;
  port::MHResult r = port::more_hebden(n, dihdi, dig, V(8), v, u.data(), work);
  for (long i = 0; i < n; i++) step[i] = -u[i] / d[i];
  // Keep the factor of the last shifted matrix for callers that use it.
  long nn = n * (n + 1) / 2;
  for (long k = 0; k < nn && k < static_cast<long>(work.size()); k++) l[k] = work[k];
  V(2) = r.dst;
  V(3) = r.nwtlen;
  V(4) = r.gtstep;
  V(5) = r.newton ? 0 : r.alpha;
  V(6) = r.nwtred;
  V(7) = r.pred;
  w[0] = r.alpha;
  *ka = (*ka < 0 ? 0 : *ka) + 1;
}

/* The double-dogleg step with simple bounds: L is the Cholesky factor of
 * the model Hessian in the order of IPIV (free variables first, PC of
 * them); variables the step pins to a bound leave the free set, moving to
 * the end of IPIV with L updated to match, and PC drops.  DIG, DST, NWTST,
 * TD, TG and W are work space the routine does not need. */
void dd7dgb_(const double *b, const double *d, double *dig, double *dst, const double *g, f_int *ipiv, f_int *ka,
             double *l, const f_int *lv, const f_int *p, f_int *pc, double *nwtst, double *step, double *td,
             double *tg, double *v, double *w, const double *x0) {
  (void)dig, (void)dst, (void)lv, (void)nwtst, (void)td, (void)tg, (void)w;
  long n = *p, nc = std::clamp<long>(*pc, 0, n);
  port::BoundBox box{b, x0, d};
  port::dogleg_bounded(n, nc, ipiv, l, g, box, v, step);
  *pc = nc;
  *ka = (*ka < 0 ? 0 : *ka) + 1;
}

/* The Moré-Hebden step with simple bounds on the packed scaled Hessian
 * DIHDI in the order of IPIV, free variables first; as dd7dgb_ for the
 * pinned variables.  IPIV1, IPIV2, L, P0, TD, TG, W and X are work space
 * the routine does not need. */
void dg7qsb_(const double *b, const double *d, double *dihdi, const double *g, f_int *ipiv, f_int *ipiv1,
             f_int *ipiv2, f_int *ka, double *l, const f_int *lv, const f_int *p, const f_int *p0, f_int *pc,
             double *step, double *td, double *tg, double *v, double *w, double *x, const double *x0) {
  (void)ipiv1, (void)ipiv2, (void)l, (void)lv, (void)p0, (void)td, (void)tg, (void)w, (void)x;
  long n = *p, nc = std::clamp<long>(*pc, 0, n);
  port::BoundBox box{b, x0, d};
  port::mh_bounded(n, nc, ipiv, dihdi, g, box, v, step);
  *pc = nc;
  *ka = (*ka < 0 ? 0 : *ka) + 1;
}
