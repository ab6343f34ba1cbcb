// Moments of exp(P(t)) over an interval: the adaptive Gauss-Kronrod
// integrator the hazard likelihood calls for every piece of the time axis,
// its closed forms for constant and linear P, and the exported closed-form
// integrator for P of degree up to 2 with Dawson's integral and the
// regularised incomplete gamma function it needs.
#include "glmx/hare/hare_quad.h"

#include <cmath>
#include <vector>

#include "stats/distributions/distributions.h"

namespace {

// Nodes on [-1, 1]. Their order must match kGaussWeights and also entries 8 to 14 of the Kronrod
// tables, because gaussQuadLevel pairs saved value i with Kronrod entry 8 + i.
const double kGaussNodes[7] = {0,
                               0.9491079123427585,
                               -0.9491079123427585,
                               0.7415311855993945,
                               -0.7415311855993945,
                               0.4058451513773972,
                               -0.4058451513773972};
const double kGaussWeights[7] = {0.4179591836734694,  0.1294849661688697,  0.1294849661688697,
                                 0.27970539148927664, 0.27970539148927664, 0.3818300505051189,
                                 0.3818300505051189};
// The eight nodes only the Kronrod rule has, then the seven Gauss nodes.
const double kKronrodNodes[15] = {0.9914553711208126,  -0.9914553711208126, 0.8648644233597691,
                                  -0.8648644233597691, 0.5860872354676911,  -0.5860872354676911,
                                  0.20778495500789848, -0.20778495500789848, 0,
                                  0.9491079123427585,  -0.9491079123427585, 0.7415311855993945,
                                  -0.7415311855993945, 0.4058451513773972,  -0.4058451513773972};
const double kKronrodWeights[15] = {
    0.022935322010529224, 0.022935322010529224, 0.10479001032225019, 0.10479001032225019,
    0.1690047266392679,   0.1690047266392679,   0.20443294007529889, 0.20443294007529889,
    0.20948214108472782,  0.06309209262997856,  0.06309209262997856, 0.14065325971552592,
    0.14065325971552592,  0.19035057806478542,  0.19035057806478542};

// Replaces a requested tolerance outside (0, 0.5].
constexpr double kDefaultTol = 1e-10;
// Floor for the tolerance, which is halved at every bisection: starting from 1e-10, level 17 would
// ask for about 7.6e-16 and gets 1e-15 instead.
constexpr double kSmallestTol = 1e-15;
// Bisection stops this many levels down: halving further cannot help an
// interval whose error estimate has not met the tolerance by then.
constexpr int kMaxLevels = 50;

const double kInvSqrtPi = 0.5641895835477563;
const double kSqrt2Pi = 2.5066282746310007;
const double kEps = 2.220446049250313e-16;  // 2^-52

// Moment buffer on the stack for the usual few moments, on the heap beyond.
struct MomentBuffer {
  // p points into the object itself when small is used, so a copied buffer would still refer to
  // the original's storage; pass it by reference or through p. The small array starts
  // uninitialised, so it must be written before it is read.
  double small[32];
  std::vector<double> big;
  double *p;
  explicit MomentBuffer(long n) {
    if (n <= 32) {
      p = small;
    } else {
      big.assign(static_cast<size_t>(n), 0.0);
      p = big.data();
    }
  }
};

// On entry *tol is the requested tolerance; after a Gauss-Kronrod comparison it holds the error
// estimate, summed over the halves when the interval was split. out needs nmom + 1 entries.
void gaussQuadLevel(double lo, double hi, long degree, long nmom, double *coef, double *out,
                    double *tol, int level, bool *warned) {
  double fsave[7];
  gaussQuad1(degree, nmom, coef, out, 7, kGaussNodes, lo, hi, kGaussWeights, fsave);
  // gaussQuad1 has closed forms for these cases and then leaves fsave unfilled, so the return must
  // come before fsave is used. *tol stays as passed.
  if (degree == 0 || (degree == 1 && nmom <= 3)) return;
  MomentBuffer gauss(nmom + 1);
  // The Gauss moments must be saved now, because the next gaussQuad1 call clears out before adding
  // its eight nodes.
  for (long k = 0; k <= nmom; k++) gauss.p[k] = out[k];
  double eff = (*tol > 0 && *tol <= 0.5) ? *tol : kDefaultTol;
  if (eff < kSmallestTol) eff = kSmallestTol;
  // Kronrod: eight new nodes, the seven Gauss values reused.
  gaussQuad1(degree, nmom, coef, out, 8, kKronrodNodes, lo, hi, kKronrodWeights, nullptr);
  double half = (hi - lo) / 2;
  for (int i = 0; i < 7; i++) {
    double x = ((hi - lo) * kKronrodNodes[8 + i] + hi + lo) / 2;
    // gaussQuad1 has already multiplied its sums by half the interval length, so the reused values
    // need that factor here.
    double e = fsave[i] * kKronrodWeights[8 + i] * half;
    out[0] += e;
    double xp = 1;
    for (long k = 1; k <= nmom; k++) {
      xp *= x;
      out[k] += e * xp;
    }
  }
  double err = 0;
  for (long k = 0; k <= nmom; k++) {
    double g = gauss.p[k];
    // The error is relative for Gauss moments above 1 in size and absolute otherwise: 200 against
    // 200.0002 gives 1e-6, while 0.5 against 0.5000002 gives 2e-7. The explicit NaN test is needed
    // because NaN fails the > comparison.
    double ek = std::fabs(g) > 1.0 ? std::fabs(out[k] / g - 1) : std::fabs(out[k] - g);
    if (ek > err || std::isnan(ek)) err = ek;
  }
  *tol = err;
  // Written as a negation so that a NaN error also returns here, instead of bisecting down to the
  // last level.
  if (!(err > eff)) return;
  if (level >= kMaxLevels) {
    // The flag is shared by the whole recursion, so one gaussQuad call warns at most once; the
    // current estimate is kept as the result.
    if (!*warned) {
      *warned = true;
      glmxWarning("gaussQuad: the integral did not reach the requested tolerance");
    }
    return;
  }
  // The left half goes to its own buffer while the right half overwrites out, and the two are then
  // added. Each half gets half the tolerance so that the errors together stay within eff.
  double mid = (lo + hi) / 2;
  MomentBuffer left(nmom + 1);
  double tolLeft = eff / 2, tolRight = eff / 2;
  gaussQuadLevel(lo, mid, degree, nmom, coef, left.p, &tolLeft, level + 1, warned);
  gaussQuadLevel(mid, hi, degree, nmom, coef, out, &tolRight, level + 1, warned);
  for (long k = 0; k <= nmom; k++) out[k] += left.p[k];
  *tol = tolLeft + tolRight;
}

// Dawson's integral by Rybicki's method, step 0.4 and nine terms.
double dawsonTable[10];
bool dawsonFilled = false;
double dawson2Table[10];
bool dawson2Filled = false;

}  // namespace

// Computes the moments t^k exp(P(t)) for k = 0 to *nmom. With *adapt zero it makes a single
// seven-point pass, or uses a closed form, and leaves *tol alone; otherwise *tol may be
// overwritten with the error estimate, so a caller reusing the variable must set it again.
void gaussQuad(double *lo, double *hi, long *degree, long *nmom, double *coef, double *out,
               int *adapt, double *tol) {
  if (*degree > 10) throw glmxError("*** FATAL ERROR: gaussQuad: Polynomial degree is too high.");
  if (*adapt == 0) {
    gaussQuad1(*degree, *nmom, coef, out, 7, kGaussNodes, *lo, *hi, kGaussWeights, nullptr);
    return;
  }
  bool warned = false;
  gaussQuadLevel(*lo, *hi, *degree, *nmom, coef, out, tol, 0, &warned);
}

// Coefficients run from the highest power down, as the Horner loop shows. fsave, when given,
// receives the unweighted exp(P) at each node, but is left untouched when a closed form is taken.
void gaussQuad1(long degree, long nmom, double *coef, double *out, long npoints,
                const double *nodes, double lo, double hi, const double *weights, double *fsave) {
  for (long k = 0; k <= nmom; k++) out[k] = 0;
  if (degree == 0) {
    exactQuad0(nmom, coef, out, lo, hi);
    return;
  }
  // exactQuad1 supplies moments up to 3 and divides by the slope. A zero slope therefore goes to
  // the constant form, with coef + 1 as the constant, and a nonzero slope of at most 1e-8 in size
  // falls through to the quadrature.
  if (degree == 1 && nmom <= 3) {
    if (coef[0] == 0) {
      exactQuad0(nmom, coef + 1, out, lo, hi);
      return;
    }
    if (std::fabs(coef[0]) > 1e-8) {
      exactQuad1(nmom, coef, out, lo, hi);
      return;
    }
  }
  double half = (hi - lo) / 2, mid = (hi + lo) / 2;
  for (long i = 0; i < npoints; i++) {
    double x = half * nodes[i] + mid;
    double p = coef[0];
    for (long d = 1; d <= degree; d++) p = p * x + coef[d];
    double e = std::exp(p);
    if (fsave != nullptr) fsave[i] = e;
    e *= weights[i];
    out[0] += e;
    double xp = 1;
    for (long k = 1; k <= nmom; k++) {
      xp *= x;
      out[k] += xp * e;
    }
  }
  for (long k = 0; k <= nmom; k++) out[k] *= half;
}

// Moment k is exp(c) (hi^(k+1) - lo^(k+1)) / (k + 1). With c = 0 on [0, 2] this gives 2, 2 and
// 8/3.
void exactQuad0(long nmom, const double *coef, double *out, double lo, double hi) {
  double e = std::exp(coef[0]);
  out[0] = (hi - lo) * e;
  double ph = hi, pl = lo;
  for (long k = 1; k <= nmom; k++) {
    ph *= hi;
    pl *= lo;
    out[k] = e * (ph - pl) / static_cast<double>(k + 1);
  }
}

// Repeated integration by parts gives t^k exp(s t + c) an antiderivative made of a polynomial
// factor times exp(s t + c) / s. For s = 1 and c = 0 on [0, 1], B = 0 and A = -1, so out[0] = e -
// 1 and out[1] = 0 * e + 1 = 1. The slope must not be zero, and moments above 3 are not written.
void exactQuad1(long nmom, const double *coef, double *out, double lo, double hi) {
  double s = coef[0];
  double pHi = s * hi + coef[1], pLo = s * lo + coef[1];
  double r = 1 / s;
  double B = hi - r, A = lo - r;
  double B2 = B * B + r * r, A2 = A * A + r * r;
  double B3 = B * B2 + 2 * r * r * (B - r), A3 = A * A2 + 2 * r * r * (A - r);
  // Antiderivative factors at each end, and the exponential scale.
  double fh[4] = {1, B, B2, B3}, fl[4] = {1, A, A2, A3};
  double eh, el;
  // All three branches give the same two quantities mathematically. When the exponents share a
  // sign, the end farther from zero is derived from the nearer one through the difference of the
  // exponents.
  if (pHi * pLo <= 0) {
    eh = r * std::exp(pHi);
    el = r * std::exp(pLo);
  } else if (std::fabs(pHi) > std::fabs(pLo)) {
    el = r * std::exp(pLo);
    eh = std::exp(pHi - pLo) * el;
  } else {
    eh = r * std::exp(pHi);
    el = std::exp(pLo - pHi) * eh;
  }
  for (long k = 0; k <= nmom && k <= 3; k++) out[k] = fh[k] * eh - fl[k] * el;
}

// Returns exp(-x^2) times the integral of exp(t^2) from 0 to x. The table of exponentials is
// filled on the first call and reused afterwards.
double dawson(double x) {
  if (!dawsonFilled) {
    for (int i = 0; i < 10; i++) {
      double z = (2 * i - 1) * 0.4;
      dawsonTable[i] = std::exp(-z * z);
    }
    dawsonFilled = true;
  }
  // Near zero a short Taylor series replaces the sum.
  if (std::fabs(x) < 0.2) {
    double x2 = x * x;
    return x * (1 - 0.6666666666666666 * x2 * (1 - 0.4 * x2 * (1 - 0.2857142857142857 * x2)));
  }
  double xx = std::fabs(x);
  // m is the even integer that puts 0.4 m nearest to |x|: x = 1 gives m = 2 and xp = 0.2. Because
  // m is even, d1 and d2 are odd throughout the loop and cannot reach zero as divisors.
  double m = 2 * std::trunc(0.5 * xx / 0.4 + 0.5);
  double xp = xx - 0.4 * m;
  double e1 = std::exp(2 * 0.4 * xp);
  double e2 = e1 * e1;
  double d1 = m + 1, d2 = d1 - 2, sum = 0;
  for (int i = 1; i <= 9; i++) {
    sum += dawsonTable[i] * (e1 / d1 + 1 / (d2 * e1));
    d1 += 2;
    d2 -= 2;
    e1 *= e2;
  }
  double f = kInvSqrtPi * std::exp(-xp * xp) * sum;
  // The sum was formed for |x|; the function is odd, so the sign is restored here.
  return x > 0 ? f : -f;
}

// Dawson's series with each term weighted by (x - 0.4 d1)^2, x signed.
double dawson2(double x) {
  if (!dawson2Filled) {
    for (int i = 0; i < 10; i++) {
      double z = (2 * i - 1) * 0.4;
      dawson2Table[i] = std::exp(-z * z);
    }
    dawson2Filled = true;
  }
  if (std::fabs(x) < 0.2) {
    double x2 = x * x;
    return x * (1 - 0.6666666666666666 * x2 * (1 - 0.4 * x2 * (1 - 0.2857142857142857 * x2)));
  }
  double xx = std::fabs(x);
  double m = 2 * std::trunc(0.5 * xx / 0.4 + 0.5);
  double xp = xx - 0.4 * m;
  double e1 = std::exp(2 * 0.4 * xp);
  double e2 = e1 * e1;
  double d1 = m + 1, d2 = d1 - 2, sum = 0;
  for (int i = 1; i <= 9; i++) {
    double w = x - 0.4 * d1;
    sum += dawson2Table[i] * (e1 / d1 + 1 / (d2 * e1)) * w * w;
    d1 += 2;
    d2 -= 2;
    e1 *= e2;
  }
  double f = kInvSqrtPi * std::exp(-xp * xp) * sum;
  return x > 0 ? f : -f;
}

// Regularised lower incomplete gamma P(a, x), with x as the first argument. It uses a continued
// fraction or a power series depending on x and a: for x = 1 and a = 1 the series sums to e - 1, g
// is 1/e, and the result is 1 - 1/e, about 0.632.
double lowerGammaRatio(double x, double a) {
  if (x <= 0) return 0;
  double t = 0;
  // Uses P(a, x) = P(a + 1, x) + x^a exp(-x) / Gamma(a + 1): t keeps the extra term and the rest
  // works with the raised a.
  if (a < 1) {
    t = std::exp(a * std::log(x) - x - std::lgamma(a + 1));
    a += 1;
  }
  double g = std::exp(a * std::log(x) - x - std::lgamma(a));
  double result;
  if (x > 1 && x >= a) {
    // Continued fraction for the upper ratio Q.
    double a0 = 0, b0 = 1, a1 = 1, b1 = x;
    double approx = a1 / b1;
    for (long n = 2; n < 100000; n++) {
      double m = static_cast<double>(n / 2);
      double f1, f2;
      if (n % 2 == 1) {
        f1 = x;
        f2 = m;
      } else {
        f1 = 1;
        f2 = m - a;
      }
      double a2 = f1 * a1 + f2 * a0, b2 = f1 * b1 + f2 * b0;
      a0 = a1;
      b0 = b1;
      a1 = a2;
      b1 = b2;
      // Dividing all four terms by the same number leaves a1 / b1 and the recurrence's later
      // ratios unchanged while preventing overflow.
      if (a1 > 1e30) {
        a0 /= 1e30;
        b0 /= 1e30;
        a1 /= 1e30;
        b1 /= 1e30;
      }
      double next = a1 / b1;
      bool done = std::fabs(next - approx) <= kEps * next;
      approx = next;
      if (done) break;
    }
    result = 1 - g * approx;
  } else {
    // Each term is the previous one times x / (a + n); the loop stops once a term is too small to
    // matter to the sum in double precision.
    double sum = 1, term = 1, b = a;
    do {
      b += 1;
      term *= x / b;
      sum += term;
    } while (term > sum * kEps);
    result = g * sum / a;
  }
  return t + result;
}

namespace {

// Writes moments up to 2; entries beyond that are left as the caller had them.
void exactHazard0(long nmom, double c, double *out, double lo, double hi) {
  double e = std::exp(c);
  out[0] = e * (hi - lo);
  if (nmom > 0) out[1] = e * (hi * hi - lo * lo) / 2;
  if (nmom > 1) out[2] = e * (hi * hi * hi - lo * lo * lo) / 3;
}

// Moments of exp(s t + c) by adaptive quadrature, for slopes too small
// for the closed forms: these divide differences of exponentials by powers
// of s and would lose every digit as s (hi - lo) goes to 0.
void linearByQuadrature(long nmom, double s, double c, double *out, double lo, double hi) {
  // The line is passed as a quadratic with a zero leading coefficient. As degree 1 with few
  // moments, gaussQuad would take its closed form or skip the refinement.
  long degree = 2, nm = nmom;
  double q[3] = {0, s, c}, tol = 1e-13;
  int adapt = 1;
  MomentBuffer m(nmom + 1);
  gaussQuad(&lo, &hi, &degree, &nm, q, m.p, &adapt, &tol);
  for (long k = 0; k <= nmom; k++) out[k] = m.p[k];
}

void exactHazard1(long nmom, double s, double c, double *out, double lo, double hi) {
  if (s == 0) {
    exactHazard0(nmom, c, out, lo, hi);
    return;
  }
  // The test is on the change of the exponent across the interval, not on the slope alone: s = 0.1
  // on [0, 2] changes by 0.2 and is integrated numerically.
  if (std::fabs(s * (hi - lo)) < 0.5) {
    linearByQuadrature(nmom < 2 ? nmom : 2, s, c, out, lo, hi);
    return;
  }
  double v = s * hi + c, w = s * lo + c;
  double ev, ew;
  if (v * w <= 0) {
    ev = std::exp(v);
    ew = std::exp(w);
  } else if (std::fabs(v) > std::fabs(w)) {
    ew = std::exp(w);
    ev = std::exp(v - w) * ew;
  } else {
    ev = std::exp(v);
    ew = std::exp(w - v) * ev;
  }
  double sh = s * hi, sl = s * lo;
  // Antiderivatives written in s t. For s = 1 and c = 0 on [0, 1] the moments are e - 1, 1 and e -
  // 2.
  out[0] = (ev - ew) / s;
  if (nmom > 0) out[1] = ((sh - 1) * ev - (sl - 1) * ew) / (s * s);
  if (nmom > 1) out[2] = (((sh - 2) * sh + 2) * ev - ((sl - 2) * sl + 2) * ew) / (s * s * s);
}

// Completes the square, a t^2 + b t + c = a y^2 + C with y = t + A, computes the moments N of y,
// and converts them back to t. For a = -1, b = 2, c = 0, A is -1 and C is 1. Moments above 4 are
// not written.
void exactHazard2(long nmom, const double *coef, double *out, double lo, double hi) {
  double a = coef[0], b = coef[1], c = coef[2];
  if (a == 0) {
    if (nmom <= 2) {
      exactHazard1(nmom, b, c, out, lo, hi);
    } else if (b == 0) {
      double e = std::exp(c), ph = hi, pl = lo;
      out[0] = e * (hi - lo);
      for (long k = 1; k <= nmom && k <= 4; k++) {
        ph *= hi;
        pl *= lo;
        out[k] = e * (ph - pl) / static_cast<double>(k + 1);
      }
    } else {
      linearByQuadrature(nmom < 4 ? nmom : 4, b, c, out, lo, hi);
    }
    return;
  }
  double A = b / (2 * a);
  double C = c - b * b / (4 * a);
  double yl = lo + A, yh = hi + A;
  double N[5] = {0, 0, 0, 0, 0};
  if (a < 0) {
    // With a negative, exp(a y^2) is a normal curve of standard deviation sigma, and K is its full
    // area times exp(C); a = -0.5 gives sigma = 1.
    double sigma = 1 / std::sqrt(-2 * a);
    double K = kSqrt2Pi * sigma * std::exp(C);
    double El = yl * yl / (2 * sigma * sigma), Eh = yh * yh / (2 * sigma * sigma);
    if (std::fabs(yh - yl) / sigma < 1e-4) {
      // Too narrow for a difference of normal probabilities: the midpoint
      // rule, whose error is second order in the width.
      double ym = (yh + yl) / 2 / sigma;
      N[0] = (yh - yl) * (K / (kSqrt2Pi * sigma)) * std::exp(-ym * ym / 2);
    } else {
      N[0] = K * (S_pnorm(yh / sigma) - S_pnorm(yl / sigma));
    }
    N[1] = K * sigma / kSqrt2Pi * (std::exp(-El) - std::exp(-Eh));
    double s2 = sigma * sigma;
    double g15 = std::exp(std::lgamma(1.5)), g25 = std::exp(std::lgamma(2.5));
    double ph15 = lowerGammaRatio(Eh, 1.5), pl15 = lowerGammaRatio(El, 1.5);
    double ph25 = lowerGammaRatio(Eh, 2.5), pl25 = lowerGammaRatio(El, 2.5);
    double d15, d25;
    // The gamma ratios depend on y^2, so they measure area from 0 outwards. Ends on the same side
    // are subtracted, with the sign flipped on the negative side, where lo lies farther out; ends
    // on opposite sides are added. This takes lo <= hi as given.
    if (yl * yh >= 0) {
      d15 = ph15 - pl15;
      d25 = ph25 - pl25;
      if (yl < 0 || yh < 0) {
        d15 = -d15;
        d25 = -d25;
      }
    } else {
      d15 = ph15 + pl15;
      d25 = ph25 + pl25;
    }
    N[2] = K * s2 * kInvSqrtPi * g15 * d15;
    N[4] = 2 * K * s2 * s2 * kInvSqrtPi * g25 * d25;
    N[3] = -2 * K * s2 * sigma / kSqrt2Pi *
           ((Eh + 1) * std::exp(-Eh) - (El + 1) * std::exp(-El));
  } else {
    // With a positive the substitution z = w y leaves integrals of exp(z^2), which is exp(z^2)
    // times Dawson's integral, and of z^2 exp(z^2), which is exp(z^2) G(z) with G = (z - F) / 2.
    double w = std::sqrt(a);
    double eC = std::exp(C);
    double zl = w * yl, zh = w * yh;
    double xl = std::exp(zl * zl), xh = std::exp(zh * zh);
    double Fl = dawson(zl), Fh = dawson(zh);
    double Gl = (zl - Fl) / 2, Gh = (zh - Fh) / 2;
    N[0] = (eC / w) * (xh * Fh - xl * Fl);
    N[1] = eC * (xh - xl) / (2 * a);
    N[2] = (eC / (w * w * w)) * (xh * Gh - xl * Gl);
    N[3] = eC * (xh * (a * yh * yh - 1) - xl * (a * yl * yl - 1)) / (2 * a * a);
    // integral of z^4 exp(z^2) = exp(z^2) (z^3 / 2 - 3 G(z) / 2)
    double Hl = zl * zl * zl / 2 - 1.5 * Gl, Hh = zh * zh * zh / 2 - 1.5 * Gh;
    N[4] = (eC / (w * w * w * w * w)) * (xh * Hh - xl * Hl);
  }
  double A2 = A * A, A3 = A2 * A, A4 = A3 * A;
  double m[5];
  m[0] = N[0];
  // Since t = y - A, each moment of t is the binomial expansion of (y - A)^k in the moments of y.
  m[1] = N[1] - A * N[0];
  m[2] = N[2] - 2 * A * N[1] + A2 * N[0];
  m[3] = N[3] - 3 * A * N[2] + 3 * A2 * N[1] - A3 * N[0];
  m[4] = N[4] - 4 * A * N[3] + 6 * A2 * N[2] - 4 * A3 * N[1] + A4 * N[0];
  for (long k = 0; k <= nmom && k <= 4; k++) out[k] = m[k];
}

}  // namespace

// Coefficients run from the highest power down. Degrees 0 and 1 fill at most out[0] to out[2] and
// degree 2 at most out[0] to out[4], whatever *nmom asks for.
void intExactHazard(long *degree, long *nmom, double *coef, double *out, double lo, double hi) {
  switch (*degree) {
    case 0: exactHazard0(*nmom, coef[0], out, lo, hi); break;
    case 1: exactHazard1(*nmom, coef[0], coef[1], out, lo, hi); break;
    case 2: exactHazard2(*nmom, coef, out, lo, hi); break;
    // Other degrees leave out untouched and raise no error.
    default: break;
  }
}
