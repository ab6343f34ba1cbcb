/*
 * port_lm.cpp — the Levenberg-Marquardt step of NL2SOL's Gauss-Newton
 * model, computed on the QR factor of the Jacobian.
 *
 * With R the upper-triangular factor of the (column-pivoted) Jacobian and c
 * = Q'r, the model of the residual sum at x + s is 0.5 ||R s + c||^2.  Its
 * trust-region step solves (R'R + alpha D^2) s = -R'c for the alpha >= 0
 * that makes ||D s|| the radius (within the tolerances V(20), V(21)); for
 * each trial alpha the rows sqrt(alpha) D are folded into a copy of R by
 * plane rotations, so R'R is never formed.  alpha is found by Moré's
 * Newton iteration on 1/||D s(alpha)||, kept inside bounds that close in
 * on it.  The bounded form takes the step on the free variables, cuts it
 * at the first bound it crosses, pins that variable (moving its column of R
 * behind the free ones) and continues from there.
 *
 * R is packed by columns: R(i,j), i <= j, at j(j-1)/2 + i (1-based).
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/port/port.h"
#include "stats/port/port_steps.h"

#define V(k) v[(k) - 1]

namespace {

using port::tri;

struct LMResult {
  double alpha = 0, dst = 0, nwtlen = 0, nwtred = 0, pred = 0;
  long iterations = 0;
  bool newton = false;
};

// The leading n by n block of the packed R as a dense row-major upper
// triangle.
void dense_upper(long n, const double *r, std::vector<double> &t) {
  t.assign(static_cast<size_t>(n * n), 0.0);
  for (long j = 1; j <= n; j++)
    for (long i = 1; i <= j; i++) t[(i - 1) * n + (j - 1)] = r[tri(j) + i - 1];
}

// Solves T x = z (T dense upper, row-major) in place; false on a zero pivot.
bool back_solve(long n, const std::vector<double> &t, double *z) {
  for (long i = n - 1; i >= 0; i--) {
    double s = z[i];
    for (long j = i + 1; j < n; j++) s -= t[i * n + j] * z[j];
    if (t[i * n + i] == 0) return false;
    z[i] = s / t[i * n + i];
  }
  return true;
}

// Solves T' x = z (T dense upper) in place.
void forward_solve_t(long n, const std::vector<double> &t, double *z) {
  for (long i = 0; i < n; i++) {
    double s = z[i];
    for (long j = 0; j < i; j++) s -= t[j * n + i] * z[j];
    z[i] = s / t[i * n + i];
  }
}

// The factor T of [R; sqrt(alpha) D] and the solution s of the least-squares
// problem [R; sqrt(alpha) D] s = [-c; 0].
bool shifted_solve(long n, const double *r, const double *c, const double *d, double alpha,
                   std::vector<double> &t, double *s) {
  dense_upper(n, r, t);
  for (long i = 0; i < n; i++) s[i] = -c[i];
  if (alpha > 0) {
    std::vector<double> e(static_cast<size_t>(n));
    const double ra = std::sqrt(alpha);
    for (long k = 0; k < n; k++) {
      std::fill(e.begin(), e.end(), 0.0);
      e[k] = ra * d[k];
      double ez = 0;  // right-hand side of the extra row
      for (long j = k; j < n; j++) {
        if (e[j] == 0) continue;
        double h = std::hypot(t[j * n + j], e[j]);
        double cs = t[j * n + j] / h, sn = e[j] / h;
        for (long m = j; m < n; m++) {
          double u = t[j * n + m], w = e[m];
          t[j * n + m] = cs * u + sn * w;
          e[m] = -sn * u + cs * w;
        }
        double u = s[j];
        s[j] = cs * u + sn * ez;
        ez = -sn * u + cs * ez;
      }
    }
  }
  return back_solve(n, t, s);
}

double scaled_norm(long n, const double *d, const double *s) {
  double a = 0;
  for (long i = 0; i < n; i++) a += (d[i] * s[i]) * (d[i] * s[i]);
  return std::sqrt(a);
}

// ||T^-T D^2 s||^2 for the Newton correction of alpha.
double newton_denominator(long n, const std::vector<double> &t, const double *d, const double *s) {
  std::vector<double> w(static_cast<size_t>(n));
  for (long i = 0; i < n; i++) w[i] = d[i] * d[i] * s[i];
  forward_solve_t(n, t, w.data());
  double a = 0;
  for (double x : w) a += x * x;
  return a;
}

// The model reduction -c'Rs - 0.5 ||Rs||^2 of a step s.
double reduction(long n, const double *r, const double *c, const double *s) {
  double cr = 0, rr = 0;
  for (long i = 1; i <= n; i++) {
    double ri = 0;
    for (long j = i; j <= n; j++) ri += r[tri(j) + i - 1] * s[j - 1];
    cr += c[i - 1] * ri;
    rr += ri * ri;
  }
  return -cr - 0.5 * rr;
}

// The step on the leading n variables of R (order n), c = Q'r there, d the
// scale; rank: the number of leading columns usable for the Gauss-Newton
// step (n when R is of full rank).
LMResult lm_core(long n, const double *r, const double *c, const double *d, double rad, long rank,
                 long maxit, const double *v, double *s) {
  LMResult o;
  std::vector<double> t;
  for (long i = 0; i < n; i++) s[i] = 0;
  // ||D^-1 R'c||: the slope of the model along the scaled steepest descent
  double gn = 0;
  for (long j = 1; j <= n; j++) {
    double gj = 0;
    for (long i = 1; i <= j; i++) gj += r[tri(j) + i - 1] * c[i - 1];
    gn += (gj / d[j - 1]) * (gj / d[j - 1]);
  }
  gn = std::sqrt(gn);
  if (n == 0 || gn == 0) {  // nothing to gain: the zero step
    o.newton = true;
    return o;
  }
  const double phimin = V(20) * rad, phimax = V(21) * rad;
  double lk = 0, uk = gn / rad;
  if (rank >= n) {
    shifted_solve(n, r, c, d, 0.0, t, s);
    o.nwtlen = scaled_norm(n, d, s);
    double cc = 0;
    for (long i = 0; i < n; i++) cc += c[i] * c[i];
    o.nwtred = 0.5 * cc;
    double phi = o.nwtlen - rad;
    if (phi <= phimax) {  // the Gauss-Newton step fits
      o.newton = true;
      o.dst = o.nwtlen;
      o.pred = reduction(n, r, c, s);
      return o;
    }
    // Moré's first Newton step from alpha = 0 is a lower bound
    lk = phi * o.nwtlen * o.nwtlen / (rad * newton_denominator(n, t, d, s));
  } else {
    double cc = 0;
    for (long i = 0; i < std::max(rank, 0L); i++) cc += c[i] * c[i];
    o.nwtred = 0.5 * cc;
  }
  double alpha = 0, prevphi = HUGE_VAL, dst = 0;
  for (long it = 0; it < maxit; it++) {
    o.iterations++;
    if (!(alpha > lk && alpha < uk)) alpha = uk * std::max(0.001, std::sqrt(lk / uk));
    if (!(alpha > 0)) alpha = uk / 2;
    shifted_solve(n, r, c, d, alpha, t, s);
    dst = scaled_norm(n, d, s);
    double phi = dst - rad;
    if ((phi >= phimin && phi <= phimax) || phi == prevphi) break;
    prevphi = phi;
    if (phi < 0)
      uk = std::min(uk, alpha);
    else
      lk = std::max(lk, alpha);
    double next = alpha + phi * dst * dst / (rad * newton_denominator(n, t, d, s));
    alpha = std::max(lk, next);
  }
  o.alpha = alpha;
  o.dst = dst;
  o.pred = reduction(n, r, c, s);
  return o;
}

}  // namespace

/* The Levenberg-Marquardt step on the QR factor: STEP in natural order. */
void dl7mst_(const double *d, const double *g, const f_int *ierr, const f_int *ipivot, f_int *ka,
             const f_int *p, const double *qtr, const double *r, double *step, double *v, double *w) {
  (void)w;
  const long n = *p;
  std::vector<double> dp(static_cast<size_t>(n)), s(static_cast<size_t>(n));
  for (long k = 0; k < n; k++) dp[k] = d[ipivot[k] - 1];
  long rank = *ierr == 0 ? n : std::abs(*ierr) - 1;
  LMResult o = lm_core(n, r, qtr, dp.data(), V(8), rank, 12, v, s.data());
  for (long k = 0; k < n; k++) step[ipivot[k] - 1] = s[k];
  double gs = 0;
  for (long i = 0; i < n; i++) gs += g[i] * step[i];
  V(2) = o.dst;
  V(3) = o.nwtlen;
  V(4) = gs;
  V(5) = o.newton ? 0 : o.alpha;
  V(6) = o.nwtred;
  V(7) = o.pred;
  *ka = (*ka < 0 ? 0 : *ka) + o.iterations;
}

/* The bounded Levenberg-Marquardt step.  RMAT and QTR are in the order of
 * IPIV (free variables first, PC of them); pinned variables leave the free
 * set (their columns of RMAT and the rows of QTR rotated to match) and PC
 * drops accordingly.  LMAT, IPIV1, IPIV2, TD, TG, W and WLM are work space
 * the routine does not need. */
void dl7msb_(const double *b, const double *d, const double *g, const f_int *ierr, f_int *ipiv, f_int *ipiv1,
             f_int *ipiv2, f_int *ka, double *lmat, const f_int *lv, const f_int *p, const f_int *p0, f_int *pc,
             double *qtr, double *rmat, double *step, double *td, double *tg, double *v, double *w, double *wlm,
             double *x, const double *x0) {
  (void)ipiv1, (void)ipiv2, (void)lmat, (void)lv, (void)p0, (void)td, (void)tg, (void)w, (void)wlm, (void)x;
  const long n = *p;
  long nc = std::clamp<long>(*pc, 0, n);
  std::vector<double> s(n, 0.0), xr(n), lo(n), hi(n), dd(n), c(n), u(n), st(n);
  std::vector<int> pinned(n, 0);
  std::vector<f_int> pv(ipiv, ipiv + n);
  for (long i = 0; i < n; i++) {
    long j = pv[i] - 1;
    lo[i] = b[2 * j];
    hi[i] = b[2 * j + 1];
    dd[i] = d[j];
  }
  const long rank0 = *ierr == 0 ? n : std::abs(*ierr) - 1;
  const f_int havqtr = 1;
  std::vector<double> rw(n);
  bool first = true;
  double used = 0;
  V(3) = 0;
  V(5) = 0;
  V(6) = 0;
  long iterations = 0;
  while (nc > 0) {
    double rad = V(8) - used;
    if (!first && rad <= V(8) * 1e-10) break;
    // the residual model at the point reached: c = Q'r + R s
    for (long i = 1; i <= n; i++) {
      double ri = qtr[i - 1];
      for (long j = i; j <= n; j++) ri += rmat[tri(j) + i - 1] * s[j - 1];
      c[i - 1] = ri;
    }
    long rank = first ? std::min(rank0, nc) : nc;
    LMResult o = lm_core(nc, rmat, c.data(), dd.data(), rad, rank, 12, v, u.data());
    iterations += o.iterations;
    if (first) {
      V(3) = o.nwtlen;
      V(6) = o.nwtred;
      V(5) = o.newton ? 0 : o.alpha;
      first = false;
    }
    if (o.dst == 0) break;
    for (long i = 0; i < nc; i++) {
      st[i] = u[i];
      xr[i] = x0[pv[i] - 1] + s[i];
    }
    double tmin;
    long k = port::ratio_test(nc, xr, lo, hi, st.data(), tmin);
    if (k == 0) {
      for (long i = 0; i < nc; i++) s[i] += st[i];
      break;
    }
    for (long i = 0; i < nc; i++) s[i] += tmin * st[i];
    s[k - 1] = (st[k - 1] > 0 ? hi[k - 1] : lo[k - 1]) - x0[pv[k - 1] - 1];
    pinned[k - 1] = st[k - 1] > 0 ? 1 : -1;
    // the pinned column goes to the end, behind the free ones and those
    // pinned before (the rotations reach every column, so R stays the
    // factor of the whole permuted Jacobian)
    f_int fk = k, fn = n;
    dq7rsh_(&fk, &fn, &havqtr, qtr, rmat, rw.data());
    auto shift = [&](auto &a) {
      auto t0 = a[k - 1];
      for (long i = k; i < n; i++) a[i - 1] = a[i];
      a[n - 1] = t0;
    };
    shift(pv);
    shift(s);
    shift(lo);
    shift(hi);
    shift(dd);
    shift(pinned);
    nc--;
    used = scaled_norm(n, dd.data(), s.data());
  }
  for (long i = 0; i < n; i++) ipiv[i] = pv[i];
  *pc = nc;
  // the model Hessian times the step, R'R s, in natural order
  std::vector<double> rs(n, 0.0), hs(n, 0.0);
  for (long i = 1; i <= n; i++)
    for (long j = i; j <= n; j++) rs[i - 1] += rmat[tri(j) + i - 1] * s[j - 1];
  for (long j = 1; j <= n; j++) {
    double a = 0;
    for (long i = 1; i <= j; i++) a += rmat[tri(j) + i - 1] * rs[i - 1];
    hs[pv[j - 1] - 1] = a;
  }
  port::BoundBox box{b, x0, d};
  port::finish_bounded(n, pv.data(), s, pinned, box, g, hs, v, step);
  *ka = (*ka < 0 ? 0 : *ka) + iterations;
}
