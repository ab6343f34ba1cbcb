/*
 * steps.cpp — step routines of the unconstrained minimiser: step
 * assessment (assess_), the double-dogleg step (dbldog_), the damped BFGS
 * update of the Cholesky factor (wzbfgs_, lupdat_), Stewart's
 * finite-difference gradient (sgrad2_), the scale update (dupdtu_) and the
 * packed-triangle and vector helpers.  IV and V subscripts are those of the
 * driver (sumsno.cpp); L is lower triangular, packed by rows.  Several
 * helpers are the same mathematics as the PORT kit's and call it.
 */
#include <algorithm>
#include <cmath>

#include "stats/port/port.h"
#include "stats/unconstrained/unconstrained.h"

// Builds steps, judges them and prepares the matching model updates, with state kept in the
// caller's iv and v arrays, which these macros index from 1. dbldog_ leaves a step with its length
// V(2), slope V(4), kind V(5) and predicted decrease V(7), which assess_ weighs against the
// decrease reached. assess_ resumes from IV(3), IV(10), IV(13) and the figures saved with the last
// good step, so these must survive between calls. wzbfgs_ forms the vectors w and z that lupdat_
// takes.
#define IV(k) iv[(k) - 1]
#define V(k) v[(k) - 1]

// The factors 1.001 and 0.999 leave room for rounding: the square of the result for 2 stays above
// the smallest normal double, and the square of that for 5 does not overflow.
double rmdcon_(f_int *k) {
  switch (*k) {
    case 2: return std::sqrt(1.001 * 2.2250738585072014e-308);
    case 3: return 2.220446049250313e-16;
    case 4: return std::sqrt(0.999 * 2.220446049250313e-16);
    case 5: return std::sqrt(0.999 * 1.7976931348623157e308);
    case 6: return 1.7976931348623157e308;
    default: return 2.2250738585072014e-308;
  }
}

f_int imdcon_(f_int *k) {
  static const f_int t[4] = {6, 8, 5, 3};
  return (*k >= 1 && *k <= 4) ? t[*k - 1] : 0;
}

void litvmu_(f_int *n, double *x, double *l, double *y) { dl7itv_(n, x, l, y); }
void livmul_(f_int *n, double *x, double *l, double *y) { dl7ivm_(n, x, l, y); }
void ltvmul_(f_int *n, double *x, double *l, double *y) { dl7tvm_(n, x, l, y); }
void lvmul_(f_int *n, double *x, double *l, double *y) { dl7vml_(n, x, l, y); }
double dotprd_(f_int *n, double *x, double *y) { return dd7tpr_(n, x, y); }
double v2norm_(f_int *n, double *x) { return dv2nrm_(n, x); }
double reldst_(f_int *n, double *d, double *x, double *x0) { return drldst_(n, d, x, x0); }
void vaxpy_(f_int *n, double *w, double *a, double *x, double *y) {
  for (f_int i = 0; i < *n; ++i) w[i] = *a * x[i] + y[i];
}
void vcopy_(f_int *n, double *y, double *x) {
  for (f_int i = 0; i < *n; ++i) y[i] = x[i];
}
void vscopy_(f_int *n, double *y, double *s) {
  for (f_int i = 0; i < *n; ++i) y[i] = *s;
}
void vvmulp_(f_int *n, double *x, double *y, double *z, f_int *k) {
  for (f_int i = 0; i < *n; ++i) x[i] = *k >= 0 ? y[i] * z[i] : y[i] / z[i];
}

void sgrad2_(double *alpha, double *d, double *eta0, double *fx, double *g, f_int *irc, f_int *n,
             double *w, double *x) {
  ds7grd_(alpha, d, eta0, fx, g, irc, n, w, x);
}

void lupdat_(double *beta, double *gamma, double *l, double *lambda, double *lplus, f_int *n,
             double *w, double *z) {
  dl7upd_(beta, gamma, l, lambda, lplus, n, w, z);
}

void wzbfgs_(double *l, f_int *n, double *s, double *w, double *y, double *z) {
  const f_int N = *n;
  ltvmul_(n, w, l, s);  // W = L'S
  const double shs = dotprd_(n, w, w), ys = dotprd_(n, y, s);
  double cy, cs;
  if (ys >= 0.1 * shs) {
    // Separate roots keep the product ys * shs from overflowing or underflowing.
    cy = 1 / (std::sqrt(ys) * std::sqrt(shs));
    cs = 1 / shs;
  } else {  // damped: keep the update positive definite
    // theta mixes y with H*S, H being L*L', so that the product with S becomes 0.1 * shs: for shs
    // 1 and ys -0.8 theta is 0.5, and 0.5 * -0.8 + 0.5 = 0.1. The constant 0.3162... is the root
    // of 0.1.
    const double theta = 0.9 * shs / (shs - ys);
    cy = theta / (shs * 0.31622776601683794);
    cs = (1 + (theta - 1) / 0.31622776601683794) / shs;
  }
  livmul_(n, z, l, y);
  for (f_int i = 0; i < N; ++i) z[i] = cy * z[i] - cs * w[i];
}

void dupdtu_(double *d, double *hdiag, f_int *iv, f_int *n, double *v) {
  if (!(IV(16) == 1 || IV(31) < 1)) return;
  // dtol and d0 lie in V behind room for a packed triangle: for N = 3 dtol starts at V(74) and d0
  // at V(77).
  const f_int N = *n, ldt = 68 + N * (N + 1) / 2;
  double *dtol = &V(ldt), *d0 = dtol + N;
  for (f_int i = 0; i < N; ++i) {
    double t = std::max(V(41) * d[i], std::sqrt(std::fabs(hdiag[i])));
    if (t < dtol[i]) t = std::max(dtol[i], d0[i]);
    d[i] = t;
  }
}

// Each branch leaves step = V(43) * dig + V(44) * nwt. V(5) tells the kind: 0 for the full Newton
// step, up to 1 for a shortened one, 1 to 2 on the dogleg, 2 or more along the gradient. V(1) must
// be positive, as it is a divisor.
void dbldog_(double *dig, double *g, f_int *n, double *nwt, double *step, double *v) {
  const f_int N = *n;
  const double nwtnrm = V(3), lam = nwtnrm > 0 ? V(8) / nwtnrm : 1, gnorm = V(1);
  for (f_int i = 0; i < N; ++i) step[i] = g[i] / gnorm;
  const double ghinvg = dotprd_(n, step, nwt) * gnorm;  // G·NWT
  V(6) = 0.5 * ghinvg;
  V(43) = V(44) = 0;
  if (lam >= 1) {  // the Newton step lies inside the region
    V(5) = 0;
    V(2) = nwtnrm;
    V(4) = -ghinvg;
    V(7) = V(6);
    V(44) = -1;
    for (f_int i = 0; i < N; ++i) step[i] = -nwt[i];
    return;
  }
  V(2) = V(8);
  const double cfact = (gnorm / V(42)) * (gnorm / V(42)), cnorm = gnorm * cfact;
  const double relax = 1 - V(36) * (1 - gnorm * cnorm / ghinvg);
  if (lam >= relax) {  // a step along the Newton direction
    V(5) = 1 - (lam - relax) / (1 - relax);
    V(4) = -lam * ghinvg;
    V(7) = lam * (1 - 0.5 * lam) * ghinvg;
    V(44) = -lam;
    for (f_int i = 0; i < N; ++i) step[i] = -lam * nwt[i];
    return;
  }
  if (cnorm >= V(8)) {  // the Cauchy step lies outside: a steepest-descent step
    const double t = -V(8) / gnorm;
    V(43) = t;
    V(5) = 1 + cnorm / V(8);
    V(4) = -V(8) * gnorm;
    V(7) = V(8) * (gnorm - 0.5 * V(8) * (V(42) / gnorm) * (V(42) / gnorm));
    for (f_int i = 0; i < N; ++i) step[i] = t * dig[i];
    return;
  }
  // the dogleg point between the Cauchy point and the relaxed Newton point
  const double ctrnwt = cfact * relax * ghinvg / (gnorm * gnorm);
  double t1 = ctrnwt - cfact * cfact;
  double t2 = (V(8) / gnorm) * (V(8) / gnorm) - cfact * cfact;
  const double rn = relax * nwtnrm / gnorm;
  const double femnsq = rn * rn - ctrnwt - t1;
  // Solves for the point at distance V(8), with lengths divided by gnorm; this form of the root
  // also holds when femnsq is 0. For cfact 1, ctrnwt 2, rn 2 and V(8) / gnorm 1.5, t1 is 1, t2
  // 1.25 and femnsq 1, so t is 0.5.
  const double t = t2 / (t1 + std::sqrt(t1 * t1 + femnsq * t2));
  t1 = (t - 1) * cfact;
  V(43) = t1;
  t2 = -t * relax;
  V(44) = t2;
  V(5) = 2 - t;
  V(4) = t1 * gnorm * gnorm + t2 * ghinvg;
  V(7) = -t1 * gnorm * ((t2 + 1) * gnorm) - t2 * (1 + 0.5 * t2) * ghinvg -
         0.5 * (V(42) * t1) * (V(42) * t1);
  for (f_int i = 0; i < N; ++i) step[i] = t1 * dig[i] + t2 * nwt[i];
}

void assess_(double *d, f_int *iv, f_int *n, double *step, double *stlstg, double *v, double *x,
             double *x0) {
  const f_int N = *n;
  f_int nfc = IV(6);
  double rfac = 1, reldx = 0;
  bool restored = false;
  IV(12) = IV(9) = 0;
  if (IV(3) < 1 || IV(3) > 12) {
    IV(3) = 13;
    return;
  }
  switch (IV(3)) {
    case 1: goto c1;
    case 2: goto c2;
    case 5: goto c5;
    case 3:
    case 4: goto c34;
    case 6: goto c6;
    case 12: goto s5;
    default: goto c711;
  }
c1:
  if (IV(4) == IV(5)) {
    IV(10) = IV(11);
    IV(8) = -1;
    goto s4;
  }
c2:
  IV(10) += 1;
c5:
  // A negative IV(10) marks that an earlier evaluation failed; once one succeeds the sign is
  // turned back and work resumes at the case kept in IV(13).
  if (IV(10) < 1) {
    if (IV(2) != 0) goto s3;
    IV(10) = -IV(10);
    switch (IV(13)) {
      case 1: goto c1;
      case 2: goto c2;
      case 5: goto s2;
      default: rfac = 1; goto s4;
    }
  }
  if (IV(2) != 0) {
    if (IV(8) >= 1) goto s2b;
    IV(10) = -IV(10);
    IV(13) = IV(3);
    goto s3;
  }
  goto s2;
c34:
  IV(10) = 1;
  IV(8) = 0;
  V(12) = V(13);
  if (IV(2) == 0) goto s4;
  IV(10) = -1;
  IV(13) = IV(3);
  goto s3;
c6:
  // The extra trial asked for at s8 is over: the saved step and its figures come back. V(6) turns
  // negative so that s8 makes its final test instead of asking for another trial.
  V(4) = V(14);
  V(2) = std::fabs(V(18));
  for (f_int i = 0; i < N; ++i) step[i] = stlstg[i];
  IV(3) = V(18) <= 0 ? 12 : IV(13);
  V(6) = -V(7);
  V(7) = V(15);
  goto s8;
c711:
  IV(3) = V(18) < 0 ? 12 : IV(13);
  goto s6;
s2:
  if (V(12) > V(10)) goto s4;
  if (IV(4) != IV(5)) {
    IV(4) = IV(5);
    IV(12) = 1;
  }
s2b:
  if (V(12) >= V(13)) goto s4;
  // restore the last good step
  IV(9) = 1;
  V(10) = V(12);
  V(7) = V(15);
  V(4) = V(14);
  // Must come before V(2) is replaced, since it compares the abandoned length with the restored
  // one.
  rfac = IV(12) != 0 ? 1 : V(2) / V(18);
  V(2) = V(18);
  nfc = IV(7);
  reldx = reldst_(n, d, x, x0);
  restored = true;
  for (f_int i = 0; i < N; ++i) step[i] = stlstg[i], x[i] = x0[i] + step[i];
  goto s4;
s3:  // f could not be computed: shrink
  V(16) = V(22);
  IV(8) -= 1;
  IV(3) = 5;
  return;
s4:
  V(11) = V(13) - V(10);
  if (!restored) reldx = reldst_(n, d, x, x0);
  if (V(11) > V(27) * V(7)) {  // sufficient decrease
    IV(7) = nfc;
    if (!restored) V(17) = reldx;
    V(18) = V(2);
    if (V(11) > V(26) * V(7)) {
      if (V(11) < -V(28) * V(4) || IV(8) < 0 || IV(9) == 1) {
        V(16) = 1;
        IV(3) = 3;
      } else {
        V(16) = V(25);
        // 0.5 * V(4) / (V(4) + V(11)) is where the parabola through both function values with
        // slope V(4) has its minimum: slope -1 and decrease 0.2 give 0.625. The test holds when
        // that lies below V(25).
        if (V(11) < (0.5 / V(25) - 1) * V(4))
          V(16) = std::max(0.5 * V(4) / (V(4) + V(11)), V(23));
        IV(3) = 4;
        if (V(5) == 0) {
          IV(3) = 5;
          IV(8) += 1;
        }
      }
      IV(13) = IV(3);
      goto s7;
    }
    IV(3) = IV(10) >= IV(11) ? 4 : 2;
    rfac = 1;
  } else {  // insufficient decrease
    V(17) = reldx;
    if (V(10) < V(13)) {
      IV(7) = nfc;
    } else {
      IV(4) = IV(5);
      V(12) = V(10);
      V(10) = V(13);
      for (f_int i = 0; i < N; ++i) x[i] = x0[i];
      IV(9) = 1;
    }
    IV(3) = 1;
    if (IV(10) >= IV(11)) {
      IV(3) = 5;
      IV(8) -= 1;
    }
  }
  IV(13) = IV(3);
  V(16) = 0.5 * rfac;
  // f rose, so the same parabola gives less than half: slope -1 and V(11) = -1 give 0.25, held at
  // V(24) or above.
  if (V(4) > V(4) + V(11)) V(16) = rfac * std::max(0.5 * V(4) / (V(4) + V(11)), V(24));
s5:
  if (V(34) >= V(17)) {
    IV(3) = 12;
    goto s6;
  }
  IV(3) = IV(13);
  if (V(13) > V(10)) goto s7;
  goto s6;
s7:  // save the good step
  V(12) = V(10);
  IV(4) = IV(5);
  for (f_int i = 0; i < N; ++i) stlstg[i] = step[i];
  V(18) = V(2);
  IV(7) = nfc;
  V(15) = V(7);
  V(14) = V(4);
  IV(13) = IV(3);
s6: {
  if (std::fabs(V(10)) < V(31)) IV(3) = 10;
  // Skips the tests below when f fell by more than twice the predicted amount, as the model is
  // then a poor guide.
  if (V(7) < 0.5 * V(11)) return;
  const double c = V(32) * std::fabs(V(13));
  if (V(2) > V(35) && V(7) <= c) IV(3) = 11;
  if (V(3) >= 0) {
    int k = ((0 < V(6) && V(6) <= c) || (V(6) == 0 && V(7) == 0)) ? 2 : 0;
    if (V(5) == 0 && V(17) <= V(33) && IV(9) != 1) k += 1;
    if (k > 0) IV(3) = 6 + k;
  }
  const f_int r = IV(3);
  if (!(r == 2 || r == 3 || r == 4 || r == 12)) return;
  if (V(2) > V(35)) {
    if (V(35) >= 0.5 * V(2)) return;
    // A fraction w of the step that minimises a quadratic model earns w * (2 - w) of its decrease,
    // 0.64 for w = 0.4.
    const double w = V(35) / V(2);
    if (c <= w * (2 - w) * V(7)) return;
  } else {
    if (c <= V(7)) return;
    if (V(3) >= 0 && V(35) >= 0.5 * V(3)) return;
  }
}
s8: {
  const double c = V(32) * std::fabs(V(13));
  if (V(6) < 0) {
    if (c >= -V(6)) IV(3) = 11;
    return;
  }
  V(14) = V(4);
  // The sign records whether IV(3) was 12, since IV(3) itself is overwritten below; a later call
  // reads it back.
  V(18) = IV(3) == 12 ? -V(2) : V(2);
  V(15) = V(7);
  IV(3) = 6;
  for (f_int i = 0; i < N; ++i) stlstg[i] = step[i];
}
}
