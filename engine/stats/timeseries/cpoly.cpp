/*
 * cpoly.cpp — all zeros of a polynomial with complex coefficients by the
 * three-stage complex algorithm of Jenkins and Traub: a few steps without
 * shift to accentuate the smallest zeros, fixed-shift steps from a point on
 * a circle of radius equal to a lower bound on the zeros' moduli (rotated
 * by about 94° between tries), then variable-shift (Newton-like) iteration
 * until the polynomial value is within a rounding-error bound.  Each zero
 * found is deflated away.  The scalar state lives in the shared record
 * cpolycom_; the ten work arrays come from the caller (cpolyscr_) or are
 * sized from the degree (cpoly_).
 */
#include <cmath>
#include <vector>

#include "core/interface/fortran/hooks.h"
#include "stats/timeseries/cpoly.h"
#include "stats/timeseries/ts_args.h"

// Global scalars that the steps below read and write, so two zero searches must not overlap in
// time.
cpoly_state cpolycom_;

namespace {

cpoly_state &S = cpolycom_;

// Arrays of the current call, indexed from 1.
struct arrays {
  double *pr, *pi, *hr, *hi, *qpr, *qpi, *qhr, *qhi, *shr, *shi;
};

// Computes the correction t = −P(s)/H(s) and leaves the quotient of H by (z − s) in qhr and qhi
// for nexthscr_. It needs pval from evalp at the same shift. When H(s) is negligible beside H's
// own last coefficient, bol is set and the step is zero, which avoids dividing by rounding noise.
void calctscr_(const arrays &a, bool *bol) {
  f_int n = S.ncoef - 1;
  double hvr, hvi;
  polyev_(&n, &S.shift_re, &S.shift_im, a.hr + 1, a.hi + 1, a.qhr + 1, a.qhi + 1, &hvr, &hvi);
  *bol = polycmod_(&hvr, &hvi) <= S.add_err * 10.0 * polycmod_(&a.hr[n], &a.hi[n]);
  if (!*bol) {
    double nr = -S.pval_re, ni = -S.pval_im;
    cdivid_(&nr, &ni, &hvr, &hvi, &S.step_re, &S.step_im);
  } else {
    S.step_re = S.step_im = 0;
  }
}

// Forms the next H as t·QH + QP, with QH moved down one place because its degree is one lower.
// calctscr_ and evalp must have run at the current shift first. If H(s) was negligible, H is
// replaced by the moved QH alone, with a zero leading coefficient.
void nexthscr_(const arrays &a, bool bol) {
  const long n = S.ncoef - 1;
  if (!bol) {
    for (long j = 2; j <= n; j++) {
      const double t1 = a.qhr[j - 1], t2 = a.qhi[j - 1];
      a.hr[j] = S.step_re * t1 - S.step_im * t2 + a.qpr[j];
      a.hi[j] = S.step_re * t2 + S.step_im * t1 + a.qpi[j];
    }
    a.hr[1] = a.qpr[1];
    a.hi[1] = a.qpi[1];
  } else {
    for (long j = 2; j <= n; j++) {
      a.hr[j] = a.qhr[j - 1];
      a.hi[j] = a.qhi[j - 1];
    }
    a.hr[1] = a.hi[1] = 0;
  }
}

// Evaluates P at the current shift. The quotient left in qpr and qpi feeds nexthscr_ and, once a
// zero is accepted, becomes the deflated polynomial.
void evalp(const arrays &a) {
  f_int nn = S.ncoef;
  polyev_(&nn, &S.shift_re, &S.shift_im, a.pr + 1, a.pi + 1, a.qpr + 1, a.qpi + 1, &S.pval_re,
          &S.pval_im);
}

void noshftscr_(const arrays &a, long l1) {
  const long nn = S.ncoef, n = nn - 1, nm1 = n - 1;
  // H starts as the derivative of P divided by n, so its leading coefficient equals that of P.
  for (long i = 1; i <= n; i++) {
    const double xni = static_cast<double>(nn - i);
    a.hr[i] = xni * a.pr[i] / static_cast<double>(n);
    a.hi[i] = xni * a.pi[i] / static_cast<double>(n);
  }
  for (long jj = 1; jj <= l1; jj++) {
    // With shift zero, P(0) and H(0) are just the last coefficients, so no evaluation is needed.
    // If H(0) is negligible, H is divided by z instead, by moving its coefficients down.
    if (polycmod_(&a.hr[n], &a.hi[n]) > S.eta * 10.0 * polycmod_(&a.pr[n], &a.pi[n])) {
      double nr = -a.pr[nn], ni = -a.pi[nn];
      cdivid_(&nr, &ni, &a.hr[n], &a.hi[n], &S.step_re, &S.step_im);
      // j runs downward from n to 2, so element j − 1 still holds its old value when it is read.
      for (long i = 1; i <= nm1; i++) {
        const long j = nn - i;
        const double t1 = a.hr[j - 1], t2 = a.hi[j - 1];
        a.hr[j] = S.step_re * t1 - S.step_im * t2 + a.pr[j];
        a.hi[j] = S.step_re * t2 + S.step_im * t1 + a.pi[j];
      }
      a.hr[1] = a.pr[1];
      a.hi[1] = a.pi[1];
    } else {
      for (long i = 1; i <= nm1; i++) {
        const long j = nn - i;
        a.hr[j] = a.hr[j - 1];
        a.hi[j] = a.hi[j - 1];
      }
      a.hr[1] = a.hi[1] = 0;
    }
  }
}

// Stage three: variable shifts from z; true with the zero in z on convergence.
bool vrshftscr_(const arrays &a, long l3, double *zr, double *zi) {
  bool b = false, bol = false;
  double omp = 0, relstp = 0;
  S.shift_re = *zr;
  S.shift_im = *zi;
  f_int nn = S.ncoef;
  for (long i = 1; i <= l3; i++) {
    evalp(a);
    double mp = polycmod_(&S.pval_re, &S.pval_im), ms = polycmod_(&S.shift_re, &S.shift_im);
    // The value is accepted as zero once it lies within 20 times the estimated rounding error of
    // its own evaluation. The quotient in qpr then belongs to the accepted zero, and cpolyscr_
    // relies on that to deflate.
    if (mp <= 20.0 * errev_(&nn, a.qpr + 1, a.qpi + 1, &ms, &mp, &S.add_err, &S.mul_err)) {
      *zr = S.shift_re;
      *zi = S.shift_im;
      return true;
    }
    bool cluster = false;
    if (i != 1) {
      // A stall means that |P| did not fall although the last relative step was below 5 percent.
      // The flag b allows this escape once per call.
      if (!b && mp >= omp && relstp < 0.05) {
        // stalled near a cluster of zeros: step off and smooth H a little
        double tp = relstp;
        b = true;
        if (relstp < S.eta) tp = S.eta;
        const double r1 = std::sqrt(tp);
        const double r2 = S.shift_re * (r1 + 1) - S.shift_im * r1;
        S.shift_im = S.shift_re * r1 + S.shift_im * (r1 + 1);
        S.shift_re = r2;
        evalp(a);
        for (int j = 0; j < 5; j++) {
          calctscr_(a, &bol);
          nexthscr_(a, bol);
        }
        // The displaced shift may give a larger |P|, so the reference value is reset to keep the
        // next comparison from counting that as divergence.
        omp = S.big;
        cluster = true;
      } else {
        // Growth of |P| by more than a factor of ten counts as divergence, and the caller goes
        // back to its saved state.
        if (mp * 0.1 > omp) return false;
        omp = mp;
      }
    } else {
      omp = mp;
    }
    (void)cluster;
    calctscr_(a, &bol);
    nexthscr_(a, bol);
    // H has just changed, so the step is computed again from the new H before the shift moves.
    calctscr_(a, &bol);
    if (!bol) {
      relstp = polycmod_(&S.step_re, &S.step_im) / polycmod_(&S.shift_re, &S.shift_im);
      S.shift_re += S.step_re;
      S.shift_im += S.step_im;
    }
  }
  return false;
}

// Stage two: fixed shift, l2 steps; then stage three.
bool fxshftscr_(const arrays &a, long l2, double *zr, double *zi) {
  const long n = S.ncoef - 1;
  evalp(a);
  bool test = true, pasd = false, bol = false;
  calctscr_(a, &bol);
  for (long j = 1; j <= l2; j++) {
    const double otr = S.step_re, oti = S.step_im;
    nexthscr_(a, bol);
    calctscr_(a, &bol);
    *zr = S.shift_re + S.step_re;
    *zi = S.shift_im + S.step_im;
    if (bol || !test || j == l2) continue;
    double dr = S.step_re - otr, di = S.step_im - oti;
    if (polycmod_(&dr, &di) < 0.5 * polycmod_(zr, zi)) {
      if (pasd) {
        // Stage three overwrites H and the shift, so both are saved in order to resume here if it
        // fails.
        for (long i = 1; i <= n; i++) {
          a.shr[i] = a.hr[i];
          a.shi[i] = a.hi[i];
        }
        const double svsr = S.shift_re, svsi = S.shift_im;
        if (vrshftscr_(a, 10, zr, zi)) return true;
        test = false;
        for (long i = 1; i <= n; i++) {
          a.hr[i] = a.shr[i];
          a.hi[i] = a.shi[i];
        }
        S.shift_re = svsr;
        S.shift_im = svsi;
        // The quotient of P and the step still belong to the abandoned shift, so both are
        // recomputed after the restore.
        evalp(a);
        calctscr_(a, &bol);
        continue;
      }
      pasd = true;
    } else {
      pasd = false;
    }
  }
  return vrshftscr_(a, 10, zr, zi);
}

}  // namespace

void mcon_(double *eta, double *big, double *smallest, double *base) {
  *eta = 1e-16;
  *big = 1e+38;
  *smallest = 1e-38;
  *base = 2.0;
}

// Modulus with the larger part factored out, so that squaring cannot overflow or underflow
// needlessly: 3 and 4 give 4·√(1 + 0.5625) = 5. Equal parts are handled apart, which also keeps
// 0/0 out when both are zero.
double polycmod_(double *re, double *im) {
  const double a = std::fabs(*re), b = std::fabs(*im);
  if (a < b) return b * std::sqrt(1.0 + (a / b) * (a / b));
  if (a > b) return a * std::sqrt(1.0 + (b / a) * (b / a));
  return a * std::sqrt(2.0);
}

void cdivid_(double *ar, double *ai, double *br, double *bi, double *cr, double *ci) {
  if (*br == 0 && *bi == 0) {
    *cr = *ci = S.big;
    return;
  }
  if (std::fabs(*br) < std::fabs(*bi)) {
    const double r = *br / *bi, d = *bi + r * *br;
    const double re = (*ar * r + *ai) / d, im = (*ai * r - *ar) / d;
    *cr = re;
    *ci = im;
  } else {
    const double r = *bi / *br, d = *br + r * *bi;
    const double re = (*ar + *ai * r) / d, im = (*ai - *ar * r) / d;
    *cr = re;
    *ci = im;
  }
}

// Horner's rule with the partial sums kept: q receives the quotient by (z − s), and its last
// element is the value itself. For z² − 3z + 2 at s = 1 the sums are 1, −2, 0, so the quotient is
// z − 2 and the value 0.
void polyev_(f_int *nn, double *sr, double *si, double *pr, double *pi, double *qr, double *qi,
             double *pvr, double *pvi) {
  qr[0] = pr[0];
  qi[0] = pi[0];
  double vr = qr[0], vi = qi[0];
  for (long i = 1; i < *nn; i++) {
    const double t = vr * *sr - vi * *si + pr[i];
    vi = vr * *si + vi * *sr + pi[i];
    vr = t;
    qr[i] = vr;
    qi[i] = vi;
  }
  *pvr = vr;
  *pvi = vi;
}

// Bounds the rounding error of polyev_ by running Horner's rule on the moduli of its partial sums
// at the modulus ms of the point.
double errev_(f_int *nn, double *qr, double *qi, double *ms, double *mp, double *are,
              double *mre) {
  double e = polycmod_(&qr[0], &qi[0]) * *mre / (*are + *mre);
  for (long i = 0; i < *nn; i++) e = e * *ms + polycmod_(&qr[i], &qi[i]);
  return e * (*are + *mre) - *mp * *mre;
}

double polyscale_(f_int *nn, double *pt, double *eta, double *big, double *smallest,
                  double *base) {
  const double hi = std::sqrt(*big), lo = *smallest / *eta;
  double mx = 0, mn = *big;
  for (long i = 0; i < *nn; i++) {
    const double x = pt[i];
    if (x > mx) mx = x;
    if (x != 0 && x < mn) mn = x;
  }
  // Coefficients already within range are left alone; a factor of 1 tells the caller to skip the
  // multiplication.
  if (mn >= lo && mx <= hi) return 1.0;
  const double x = lo / mn;
  double sc;
  if (x > 1) {
    sc = x;
    if (*big / sc > mx) sc = 1;
  } else {
    sc = 1.0 / (std::sqrt(mx) * std::sqrt(mn));
  }
  // The factor is a whole power of the base, so scaling changes exponents and adds no rounding
  // error.
  const long l = static_cast<long>(std::log(sc) / std::log(*base) + 0.5);
  return std::pow(*base, static_cast<double>(l));
}

// Finds the positive root of the polynomial whose coefficients are the moduli, with the last one
// negated; no zero of P is closer to the origin than that root. Moduli 1, 3, 2 give x² + 3x − 2
// with root about 0.56, while z² − 3z + 2 has zeros 1 and 2. The first and last moduli must be
// nonzero because their logarithms are taken, and pt is changed.
double cauchy_(f_int *nn_, double *pt, double *q) {
  const long nn = *nn_, n = nn - 1;
  pt[nn - 1] = -pt[nn - 1];
  double x = std::exp((std::log(-pt[nn - 1]) - std::log(pt[0])) / static_cast<double>(n));
  // The Newton step from the origin gives another starting point, used when smaller: for 1, 3, 2
  // it is 2/3 against √2.
  if (pt[n - 1] != 0) {
    const double xm = -pt[nn - 1] / pt[n - 1];
    if (xm < x) x = xm;
  }
  // Chop by tenths while f stays above zero; f(0) < 0, so well before the
  // bound x is below every positive root (a NaN f ends it at once).
  for (int chop = 0; chop < 700; chop++) {
    const double xm = x * 0.1;
    double f = pt[0];
    for (long i = 1; i < nn; i++) f = f * xm + pt[i];
    if (!(f > 0)) break;
    x = xm;
  }
  // Starting dx at x makes the first test pass. Newton steps then run until the change is at most
  // half a percent, which is enough for a starting radius.
  double dx = x;
  for (int step = 0; step < 200 && std::fabs(dx / x) > 0.005; step++) {
    q[0] = pt[0];
    for (long i = 1; i < nn; i++) q[i] = q[i - 1] * x + pt[i];
    const double f = q[nn - 1];
    double df = q[0];
    // q holds the partial sums of f, so a second Horner pass over them gives the derivative.
    for (long i = 1; i < n; i++) df = df * x + q[i];
    dx = f / df;
    x -= dx;
  }
  return x;
}

namespace {

// The coefficient and zero vectors an S caller passed must fit the degree.
void cpoly_args(const char *routine, const double *opr, const double *opi, long degree,
                const double *zeror, const double *zeroi) {
  ts_args::need(routine, opr, degree + 1.0, "opr");
  ts_args::need(routine, opi, degree + 1.0, "opi");
  ts_args::need(routine, zeror, degree, "zeror");
  ts_args::need(routine, zeroi, degree, "zeroi");
}

}  // namespace

// Finds one zero per round, stores it, and goes on with the quotient until a linear factor is
// left. opr and opi run from the highest power down and are not modified; the work arrays need
// degree + 1 elements each.
void cpolyscr_(double *opr, double *opi, f_int *degree_, double *zeror, double *zeroi, f_int *fail,
               double *pr, double *pi, double *hr, double *hi, double *qpr, double *qpi,
               double *qhr, double *qhi, double *shr, double *shi) {
  const long degree = *degree_;
  if (degree < 1) vfort_fail("Error: cpoly: degree of polynomial not positive");
  cpoly_args("cpolyscr", opr, opi, degree, zeror, zeroi);
  const double *work[10] = {pr, pi, hr, hi, qpr, qpi, qhr, qhi, shr, shi};
  static const char *const work_name[10] = {"pr", "pi", "hr", "hi", "qpr", "qpi", "qhr", "qhi", "shr", "shi"};
  for (int k = 0; k < 10; k++) ts_args::need("cpolyscr", work[k], degree + 1.0, work_name[k]);
  double smalno, base;
  mcon_(&S.eta, &S.big, &smalno, &base);
  S.add_err = S.eta;
  S.mul_err = 2.8284271247461903 * S.eta;
  // The starting direction is −45°. It is set once and turned on from there, so later zeros
  // continue from the last angle used.
  double xx = static_cast<double>(0.70710678f), yy = -xx;
  const double cosr = static_cast<double>(-0.060756474f), sinr = static_cast<double>(0.99756405f);
  *fail = 0;
  long nn = degree + 1;
  S.ncoef = nn;
  // indices from 1 throughout
  const arrays a{pr - 1, pi - 1, hr - 1, hi - 1, qpr - 1, qpi - 1, qhr - 1, qhi - 1, shr - 1, shi - 1};
  const double *Or = opr - 1, *Oi = opi - 1;
  double *Zr = zeror - 1, *Zi = zeroi - 1;
  if (Or[1] == 0 && Oi[1] == 0) {
    *fail = 1;
    return;
  }
  // A missing or infinite coefficient leaves no polynomial to solve: the
  // zeros are not found.
  for (long i = 1; i <= nn; i++)
    if (!std::isfinite(Or[i]) || !std::isfinite(Oi[i])) {
      *fail = 2;
      return;
    }
  // A zero constant term means a zero at the origin, which is recorded and divided out directly.
  // This also gives cauchy_ the nonzero last coefficient it needs.
  while (Or[nn] == 0 && Oi[nn] == 0) {
    // Maps the current length to the next free slot: with degree 4, nn = 5 gives 1 and nn = 4
    // gives 2.
    const long idnn2 = degree - nn + 2;
    Zr[idnn2] = Zi[idnn2] = 0;
    nn--;
    *fail = 3;
    if (nn == 1) {
      S.ncoef = nn;
      return;
    }
  }
  S.ncoef = nn;
  for (long i = 1; i <= nn; i++) {
    a.pr[i] = Or[i];
    a.pi[i] = Oi[i];
    a.shr[i] = polycmod_(&a.pr[i], &a.pi[i]);
  }
  f_int NN = nn;
  const double bnd0 = polyscale_(&NN, a.shr + 1, &S.eta, &S.big, &smalno, &base);
  if (bnd0 != 1)
    for (long i = 1; i <= nn; i++) {
      // A common factor on all coefficients leaves the zeros unchanged, so nothing has to be
      // undone at the end.
      a.pr[i] *= bnd0;
      a.pi[i] *= bnd0;
    }
  for (;;) {
    // The last factor is linear and solved directly as −p2/p1. Its slot is degree, the value idnn2
    // would have at nn = 2.
    if (nn <= 2) {
      double nr = -a.pr[2], ni = -a.pi[2];
      cdivid_(&nr, &ni, &a.pr[1], &a.pi[1], &Zr[degree], &Zi[degree]);
      return;
    }
    // The moduli are refilled for each zero, since cauchy_ negates the last one and fxshftscr_
    // reuses these arrays to save H.
    for (long i = 1; i <= nn; i++) a.shr[i] = polycmod_(&a.pr[i], &a.pi[i]);
    NN = nn;
    const double bnd = cauchy_(&NN, a.shr + 1, a.shi + 1);
    bool conv = false;
    double zr = 0, zi = 0;
    // Up to nine shifts are tried, with 10, 20, … 90 fixed-shift steps. If they all fail, a second
    // pass rebuilds H from P and goes on with new angles.
    for (int cnt1 = 1; cnt1 <= 2 && !conv; cnt1++) {
      noshftscr_(a, 5);
      for (long cnt2 = 1; cnt2 <= 9; cnt2++) {
        const double xxx = cosr * xx - sinr * yy;
        yy = sinr * xx + cosr * yy;
        xx = xxx;
        S.shift_re = bnd * xx;
        S.shift_im = bnd * yy;
        if (fxshftscr_(a, 10 * cnt2, &zr, &zi)) {
          conv = true;
          break;
        }
      }
    }
    // Zeros found in earlier rounds stay in zeror and zeroi when the search gives up.
    if (!conv) {
      *fail = 2;
      return;
    }
    const long idnn2 = degree - nn + 2;
    Zr[idnn2] = zr;
    Zi[idnn2] = zi;
    nn--;
    S.ncoef = nn;
    // Copies the quotient left by the accepted evaluation. With nn already reduced, the remainder
    // in the last place is dropped.
    for (long i = 1; i <= nn; i++) {
      a.pr[i] = a.qpr[i];
      a.pi[i] = a.qpi[i];
    }
  }
}

// Work arrays sized from the degree (no fixed limit).
void cpoly_(double *opr, double *opi, f_int *degree, double *zeror, double *zeroi, f_int *fail) {
  if (*degree < 1) vfort_fail("Error: cpoly: degree of polynomial not positive");
  cpoly_args("cpoly", opr, opi, *degree, zeror, zeroi);
  const long len = *degree + 1;
  // One block is cut into ten consecutive arrays of degree + 1 elements, and it is released on
  // return.
  std::vector<double> w(10 * len);
  double *p = w.data();
  cpolyscr_(opr, opi, degree, zeror, zeroi, fail, p, p + len, p + 2 * len, p + 3 * len,
            p + 4 * len, p + 5 * len, p + 6 * len, p + 7 * len, p + 8 * len, p + 9 * len);
}
