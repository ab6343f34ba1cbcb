/*
 * bspline.cpp — B-spline values, derivatives and bases.
 *
 * interv_ finds the knot interval of a point starting from the interval of
 * the previous call (searches along a sorted sequence of points are then
 * nearly free); bsplvb_ raises the order of the nonzero B-splines at a
 * point by the triangular recurrence, keeping its knot differences between
 * calls so that a later call can continue to a higher order; bsplvd_ turns
 * the lower-order values into derivatives by differencing; bvalue_
 * evaluates a spline from its coefficients by repeated convex combination.
 * spline_basis and spline_value do the same work for regression-spline
 * terms in 0-based form with scratch sized by the order.  orth_ builds (or
 * re-evaluates) orthonormal polynomials by their three-term recurrence.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/additive/additive.h"
#include "stats/smoothing/smoothing.h"

namespace {

constexpr f_int kMaxOrder = 20;  // size of the kept knot differences

f_int interv_ilo = 1;  // start of the next interval search
// state of bsplvb_ kept for a continuing call
f_int bsplvb_j = 1;
double bsplvb_deltal[kMaxOrder], bsplvb_deltar[kMaxOrder];

}  // namespace

// Interval of x in the sorted knots xt(1..lxt): xt(left) <= x < xt(left+1).
void interv_(double *xt, f_int *lxt_, double *x_, f_int *left, f_int *mflag) {
  const f_int lxt = *lxt_;
  const double x = *x_;
  auto XT = [&](f_int i) { return xt[i - 1]; };
  f_int ilo = interv_ilo, ihi = ilo + 1;
  if (ilo < 1) ilo = 1, ihi = 2;
  if (ihi >= lxt) {
    if (x >= XT(lxt)) { *mflag = 1; *left = lxt; return; }
    if (lxt <= 1) { *mflag = -1; *left = 1; return; }
    ilo = lxt - 1;
    ihi = lxt;
  }
  if (x >= XT(ihi)) {
    // search upwards with doubling steps
    f_int istep = 1;
    for (;;) {
      ilo = ihi;
      ihi = ilo + istep;
      if (ihi >= lxt) break;
      if (x < XT(ihi)) goto bisect;
      istep *= 2;
    }
    if (x >= XT(lxt)) { interv_ilo = ilo; *mflag = 1; *left = lxt; return; }
    ihi = lxt;
  } else if (x < XT(ilo)) {
    // search downwards with doubling steps
    f_int istep = 1;
    for (;;) {
      ihi = ilo;
      ilo = ihi - istep;
      if (ilo <= 1) break;
      if (x >= XT(ilo)) goto bisect;
      istep *= 2;
    }
    ilo = 1;
    if (x < XT(1)) { interv_ilo = ilo; *mflag = -1; *left = 1; return; }
  }
bisect:
  for (;;) {
    const f_int middle = (ilo + ihi) / 2;
    if (middle == ilo) break;
    if (x >= XT(middle)) ilo = middle;
    else ihi = middle;
  }
  interv_ilo = ilo;
  *mflag = 0;
  *left = ilo;
}

// Values at x of the jhigh B-splines of order jhigh nonzero on interval left
// (index 1), or continue the previous call to order jhigh (index 2).
void bsplvb_(double *t, f_int *jhigh_, f_int *index, double *x_, f_int *left_, double *biatx) {
  const f_int jhigh = *jhigh_, left = *left_;
  const double x = *x_;
  if (jhigh > kMaxOrder)
    vsmooth::fail("B-spline order %ld is above the largest order handled (%ld)", (long)jhigh,
                  (long)kMaxOrder);
  auto T = [&](f_int i) { return t[i - 1]; };
  if (*index != 2) {
    bsplvb_j = 1;
    biatx[0] = 1;
    if (bsplvb_j >= jhigh) return;
  }
  do {
    const f_int j = bsplvb_j;
    bsplvb_deltar[j - 1] = T(left + j) - x;
    bsplvb_deltal[j - 1] = x - T(left + 1 - j);
    double saved = 0;
    for (f_int i = 1; i <= j; ++i) {
      const double term = biatx[i - 1] / (bsplvb_deltar[i - 1] + bsplvb_deltal[j - i]);
      biatx[i - 1] = saved + bsplvb_deltar[i - 1] * term;
      saved = bsplvb_deltal[j - i] * term;
    }
    biatx[j] = saved;
    bsplvb_j = j + 1;
  } while (bsplvb_j < jhigh);
}

// Values and derivatives 0..nderiv-1 of the k B-splines of order k nonzero
// on interval left, in the k by nderiv array dbiatx; a is k by k scratch.
void bsplvd_(double *t, f_int *k_, double *x, f_int *left_, double *a, double *dbiatx,
             f_int *nderiv) {
  const f_int k = *k_, left = *left_;
  if (k < 1 || k > kMaxOrder)
    vsmooth::fail("B-spline order %ld is outside 1 to %ld", (long)k, (long)kMaxOrder);
  auto T = [&](f_int i) { return t[i - 1]; };
  auto A = [&](f_int i, f_int j) -> double & { return a[(i - 1) + (j - 1) * k]; };
  auto D = [&](f_int i, f_int j) -> double & { return dbiatx[(i - 1) + (j - 1) * k]; };
  const f_int mhigh = std::max<f_int>(std::min(*nderiv, k), 1);
  const f_int kp1 = k + 1;
  f_int jh = kp1 - mhigh, one = 1, two = 2;
  bsplvb_(t, &jh, &one, x, left_, dbiatx);
  if (mhigh == 1) return;
  // values of ever higher order go into the columns of ever lower derivatives
  f_int ideriv = mhigh;
  for (f_int m = 2; m <= mhigh; ++m) {
    f_int jp1mid = 1;
    for (f_int j = ideriv; j <= k; ++j, ++jp1mid) D(j, ideriv) = D(jp1mid, 1);
    --ideriv;
    jh = kp1 - ideriv;
    bsplvb_(t, &jh, &two, x, left_, dbiatx);
  }
  // a starts as the identity, lower part zeroed
  f_int jlow = 1;
  for (f_int i = 1; i <= k; ++i) {
    for (f_int j = jlow; j <= k; ++j) A(j, i) = 0;
    jlow = i;
    A(i, i) = 1;
  }
  for (f_int m = 2; m <= mhigh; ++m) {
    const f_int kp1mm = kp1 - m;
    const double fkp1mm = (double)kp1mm;
    f_int il = left, i = k;
    for (f_int ld = 1; ld <= kp1mm; ++ld, --il, --i) {
      const double factor = fkp1mm / (T(il + kp1mm) - T(il));
      for (f_int j = 1; j <= i; ++j) A(i, j) = (A(i, j) - A(i - 1, j)) * factor;
    }
    for (f_int ii = 1; ii <= k; ++ii) {
      double sum = 0;
      for (f_int j = std::max(ii, m); j <= k; ++j) sum += A(j, ii) * D(j, m);
      D(ii, m) = sum;
    }
  }
}

// jderiv-th derivative at x of the spline of order k with coefficients
// bcoef(1..n) on the knots t(1..n+k); 0 outside the knots except that the
// right end of the basic interval belongs to the last interval.
double bvalue_(double *t, double *bcoef, f_int *n_, f_int *k_, double *x_, f_int *jderiv_) {
  const f_int n = *n_, k = *k_, jderiv = *jderiv_;
  const double x = *x_;
  if (jderiv >= k) return 0;
  if (k < 1 || k > kMaxOrder)
    vsmooth::fail("B-spline order %ld is outside 1 to %ld", (long)k, (long)kMaxOrder);
  auto T = [&](f_int i) { return t[i - 1]; };
  f_int i;
  if (x == T(n + 1) && T(n + 1) == T(n + k)) {
    i = n;
  } else {
    f_int npk = n + k, mflag;
    interv_(t, &npk, x_, &i, &mflag);
    if (mflag != 0) return 0;
  }
  const f_int km1 = k - 1;
  if (km1 <= 0) return bcoef[i - 1];
  double aj[kMaxOrder + 1], dm[kMaxOrder + 1], dp[kMaxOrder + 1];  // 1-based
  f_int jcmin = 1;
  const f_int imk = i - k;
  if (imk >= 0) {
    for (f_int j = 1; j <= km1; ++j) dm[j] = x - T(i + 1 - j);
  } else {
    jcmin = 1 - imk;
    for (f_int j = 1; j <= i; ++j) dm[j] = x - T(i + 1 - j);
    for (f_int j = i; j <= km1; ++j) {
      aj[k - j] = 0;
      dm[j] = dm[i];
    }
  }
  f_int jcmax = k;
  const f_int nmi = n - i;
  if (nmi >= 0) {
    for (f_int j = 1; j <= km1; ++j) dp[j] = T(i + j) - x;
  } else {
    jcmax = k + nmi;
    for (f_int j = 1; j <= jcmax; ++j) dp[j] = T(i + j) - x;
    for (f_int j = jcmax; j <= km1; ++j) {
      aj[j + 1] = 0;
      dp[j] = dp[jcmax];
    }
  }
  for (f_int jc = jcmin; jc <= jcmax; ++jc) aj[jc] = bcoef[imk + jc - 1];
  // difference the coefficients jderiv times
  for (f_int j = 1; j <= jderiv; ++j) {
    const f_int kmj = k - j;
    f_int ilo = kmj;
    for (f_int jj = 1; jj <= kmj; ++jj, --ilo)
      aj[jj] = ((aj[jj + 1] - aj[jj]) / (dm[ilo] + dp[jj])) * (double)kmj;
  }
  // then combine down to one value
  for (f_int j = jderiv + 1; j <= km1; ++j) {
    const f_int kmj = k - j;
    f_int ilo = kmj;
    for (f_int jj = 1; jj <= kmj; ++jj, --ilo)
      aj[jj] = (aj[jj + 1] * dm[ilo] + aj[jj] * dp[jj]) / (dm[ilo] + dp[jj]);
  }
  return aj[1];
}

namespace {

// Scratch of one spline_basis / spline_value call.
struct Piece {
  s_int order;
  std::vector<double> rdel, ldel, a;
  explicit Piece(s_int ord) : order(ord), rdel(ord), ldel(ord), a(ord) {}

  // Derivative nder of the piece with coefficients a(0..order-1) on the
  // interval ending at ti[0], at x (a is overwritten).
  double eval(const double *ti, double x, s_int nder) {
    s_int outer = order - 1;
    for (s_int d = 0; d < nder; ++d, --outer)
      for (s_int inner = 0; inner < outer; ++inner)
        a[inner] = (double)outer * (a[inner + 1] - a[inner]) / (ti[inner] - ti[inner - outer]);
    for (s_int r = 0; r < outer; ++r) {
      rdel[r] = ti[r] - x;
      ldel[r] = x - ti[-r - 1];
    }
    while (outer > 0) {
      --outer;
      for (s_int inner = 0; inner <= outer; ++inner)
        a[inner] = (a[inner + 1] * ldel[outer - inner] + a[inner] * rdel[inner]) /
                   (rdel[inner] + ldel[outer - inner]);
    }
    return a[0];
  }

  // Values of the order B-splines nonzero on the interval ending at ti[0].
  void basis(const double *ti, double x, double *b) {
    b[0] = 1;
    for (s_int j = 1; j < order; ++j) {
      rdel[j - 1] = ti[j - 1] - x;
      ldel[j - 1] = x - ti[-j];
      double saved = 0;
      for (s_int r = 0; r < j; ++r) {
        const double term = b[r] / (rdel[r] + ldel[j - 1 - r]);
        b[r] = saved + rdel[r] * term;
        saved = ldel[j - 1 - r] * term;
      }
      b[j] = saved;
    }
  }
};

void check_order(s_int order, s_int ncoef) {
  if (order < 1) vsmooth::fail("spline order must be at least 1, not %ld", (long)order);
  if (ncoef < order)
    vsmooth::fail("number of coefficients (%ld) is less than the order (%ld)", (long)ncoef,
                  (long)order);
}

}  // namespace

// B-spline basis (columns of order values, one per point) with a derivative
// order per point; offsets(i) is the 0-based index of the first nonzero one.
void spline_basis(double *knots, s_int *ncoef_, s_int *order_, double *x, s_int *derivs,
                  s_int *nx_, double *basis, s_int *offsets) {
  const s_int ncoef = *ncoef_, order = *order_, nx = *nx_;
  check_order(order, ncoef);
  Piece pc(order);
  s_int curs = order;
  for (s_int i = 0; i < nx; ++i) {
    while (curs < ncoef && x[i] >= knots[curs]) ++curs;
    const double *ti = knots + curs;
    double *b = basis + i * order;
    if (derivs[i] == 0) {
      pc.basis(ti, x[i], b);
    } else {
      for (s_int ii = 0; ii < order; ++ii) {
        if (derivs[i] >= order || derivs[i] < 0) { b[ii] = 0; continue; }
        std::fill(pc.a.begin(), pc.a.end(), 0.0);
        pc.a[ii] = 1;
        b[ii] = pc.eval(ti, x[i], derivs[i]);
      }
    }
    offsets[i] = curs - order;
  }
}

// Values (or derivative number deriv) of the spline with the given
// coefficients at the increasing points x.  The scratch is the call's own,
// so the evaluator argument is not needed and may be anything.
void spline_value(double *knots, double *coeff, s_int *ncoef_, s_int *order_, double *x,
                  s_int *nx_, s_int *deriv_, double *y, struct s_evaluator *) {
  const s_int ncoef = *ncoef_, order = *order_, nx = *nx_, deriv = *deriv_;
  check_order(order, ncoef);
  Piece pc(order);
  // Knots repeated beyond the boundary leave the first or last knot
  // interval empty, and its piece would divide by its zero width: points
  // there (and beyond) take the piece of the nearest interval that is not
  // empty, the polynomial the spline has inside.
  s_int lo = order, hi = ncoef;
  while (lo < hi && !(knots[lo - 1] < knots[lo])) ++lo;
  while (hi > lo && !(knots[hi - 1] < knots[hi])) --hi;
  s_int curs = lo;
  for (s_int i = 0; i < nx; ++i) {
    while (curs < hi && x[i] >= knots[curs]) ++curs;
    if (deriv >= order || deriv < 0) { y[i] = 0; continue; }
    std::copy(coeff + (curs - order), coeff + curs, pc.a.begin());
    y[i] = pc.eval(knots + curs, x[i], deriv);
  }
}

// Orthonormal polynomial basis of degree `degree` at x (fit when norm2(1)
// is 0, else evaluated with the stored alpha and norm2).
void orth_(double *x, double *Z, f_int *n_, f_int *degree_, double *alpha, double *norm2) {
  const f_int n = *n_, degree = *degree_;
  auto Zc = [&](f_int i, f_int j) -> double & { return Z[(i - 1) + (j - 1) * n]; };
  for (f_int i = 1; i <= n; ++i) {
    Zc(i, 1) = 0;
    Zc(i, 2) = 1;
  }
  const bool fit = norm2[0] == 0;
  if (fit) {
    norm2[0] = 1;
    norm2[1] = (double)n;
  }
  for (f_int j = 3; j <= degree + 2; ++j) {
    if (fit) {
      double s = 0;
      for (f_int i = 1; i <= n; ++i) s += x[i - 1] * Zc(i, j - 1) * Zc(i, j - 1);
      alpha[j - 3] = s / norm2[j - 2];
    }
    const double c = norm2[j - 2] / std::sqrt(norm2[j - 3]);
    const double sn = std::sqrt(norm2[j - 2]);
    for (f_int i = 1; i <= n; ++i) {
      Zc(i, j) = (x[i - 1] - alpha[j - 3]) * Zc(i, j - 1) - c * Zc(i, j - 2);
      Zc(i, j - 1) /= sn;
    }
    if (fit) {
      double s = 0;
      for (f_int i = 1; i <= n; ++i) s += Zc(i, j) * Zc(i, j);
      norm2[j - 1] = s;
    }
  }
  const double sl = std::sqrt(norm2[degree + 1]);
  for (f_int i = 1; i <= n; ++i) Zc(i, degree + 2) /= sl;
}
