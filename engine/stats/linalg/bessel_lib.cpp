/*
 * bessel_lib.cpp — Bessel functions of complex argument z and real order
 * nu >= 0: I, J, K, Y, H(1), H(2), and the Airy function Ai and Ai'.
 *
 * Design: everything is reduced to I and K in the closed right half plane.
 *  - K_mu and K_mu+1 for |mu| <= 1/2: Temme's series for |w| <= 2, Steed's
 *    continued fraction for |w| > 2 (it yields exp(w) K directly); forward
 *    recurrence, which is stable for K, carries them to the wanted order.
 *  - I: the power series when |w| <= 2 sqrt(nu + 1); the large-argument
 *    expansion (both exponentials) when |w| >= RL and 2|w| >= nu^2;
 *    otherwise the ratio I_nu+1/I_nu from its continued fraction (backward
 *    recurrence in Lentz's form) normalised by the Wronskian
 *    I_nu K_nu+1 + I_nu+1 K_nu = 1/w.
 *  - J from I at -iz or iz, K in the left half plane by analytic
 *    continuation through I, H from K at -iz or iz, Y = (H(1) - H(2))/(2i),
 *    Ai and Ai' from K of order 1/3 and 2/3 (Maclaurin series near 0).
 * Values are carried as mantissa times exp(L) so that nothing overflows
 * before the final scaling; a result whose logarithm passes the exponent
 * bound ELIM is an overflow (code 2) or an underflow (zero, counted in nz).
 * The machine constants and derived bounds (TOL, ELIM, RL, the range bound
 * 2^30 and its square root) come from d1mach_/i1mach_, once.
 */
#include "stats/linalg/bessel_lib.h"

#include <cfloat>
#include <cmath>
#include <complex>

#include "core/interface/xerror.h"

namespace {

using cplx = std::complex<double>;

struct Bounds {
  double tol, elim, rl, tiny, rbound, rsqrt;
};

Bounds compute_bounds() {
  f_int i1 = 1, i4 = 4, i5 = 5, i9 = 9, i14 = 14, i15 = 15, i16 = 16;
  Bounds b;
  b.tol = std::fmax(d1mach_(&i4), 1.0e-18);
  const double r1m5 = d1mach_(&i5);
  const double k15 = static_cast<float>(i1mach_(&i15)), k16 = static_cast<float>(i1mach_(&i16));
  const double k = std::fmin(std::fabs(k15), std::fabs(k16));
  b.elim = 2.303 * (k * r1m5 - 3.0);
  const double k1 = static_cast<float>(i1mach_(&i14) - 1);
  const double dig = std::fmin(r1m5 * k1, 18.0);
  b.rl = 1.2 * dig + 3.0;
  b.tiny = d1mach_(&i1) * 1.0e3;
  const double big = static_cast<float>(i1mach_(&i9));
  b.rbound = std::fmin(0.5 / b.tol, big * 0.5);
  b.rsqrt = std::sqrt(b.rbound);
  return b;
}

// The constants are those of the machine: worked out once.
const Bounds &machine_bounds() {
  static const Bounds b = compute_bounds();
  return b;
}

// A value m * exp(L), kept apart so that it cannot overflow on the way.
struct LV {
  cplx m;
  double L;
};

LV lv_add(LV a, LV b) {
  if (a.m == 0.0) return b;
  if (b.m == 0.0) return a;
  const double L = std::fmax(a.L, b.L);
  return LV{a.m * std::exp(a.L - L) + b.m * std::exp(b.L - L), L};
}

LV lv_scale(LV a, cplx f) { return LV{a.m * f, a.L}; }

// cos(pi t) + i sin(pi t), exact at multiples of 1/2.
cplx cis_pi(double t) {
  double r = std::fmod(t, 2.0);
  if (r < 0) r += 2.0;
  if (r == 0.0) return {1, 0};
  if (r == 0.5) return {0, 1};
  if (r == 1.0) return {-1, 0};
  if (r == 1.5) return {0, -1};
  return {std::cos(M_PI * r), std::sin(M_PI * r)};
}

// sin(pi t), exact at multiples of 1/2: the imaginary part of cis_pi(t).
double sin_pi(double t) {
  double r = std::fmod(t, 2.0);
  if (r < 0) r += 2.0;
  if (r == 0.0) return 0;
  if (r == 0.5) return 1;
  if (r == 1.0) return 0;
  if (r == 1.5) return -1;
  return std::sin(M_PI * r);
}

// exp(i y); exp(i 0) = 1 + 0i with the sign of the zero kept, as cos and
// sin give it
inline cplx cis(double y) { return y == 0 ? cplx(1.0, y) : cplx(std::cos(y), std::sin(y)); }

// |a| < tol |b| without square roots (squared moduli for complex values).
inline bool below(double a, double b, double tol) { return std::fabs(a) < tol * std::fabs(b); }
// The squared modulus |z| |z|; a zero part leaves the other's square, the
// value hypot gives (hypot(x, +-0) = |x|) without computing it.
inline double sqmod(const cplx &z) {
  if (z.imag() == 0) return z.real() * z.real();
  if (z.real() == 0) return z.imag() * z.imag();
  return std::norm(z);
}
inline bool below(const cplx &a, const cplx &b, double tol) { return sqmod(a) < tol * tol * sqmod(b); }

// A cheap size: |x|, or |re| + |im|.
inline double size1(double x) { return std::fabs(x); }
inline double size1(const cplx &z) { return std::fabs(z.real()) + std::fabs(z.imag()); }

// 1/Gamma(z) Taylor coefficients c_1 .. c_26 (1/Gamma(z) = sum c_k z^k).
const double kRecipGamma[26] = {
    1.0,
    0.5772156649015329,
    -0.6558780715202538,
    -0.0420026350340952,
    0.1665386113822915,
    -0.0421977345555443,
    -0.0096219715278770,
    0.0072189432466630,
    -0.0011651675918591,
    -0.0002152416741149,
    0.0001280502823882,
    -0.0000201348547807,
    -0.0000012504934821,
    0.0000011330272320,
    -0.0000002056338417,
    0.0000000061160950,
    0.0000000050020075,
    -0.0000000011812746,
    0.0000000001043427,
    0.0000000000077823,
    -0.0000000000036968,
    0.0000000000005100,
    -0.0000000000000206,
    -0.0000000000000054,
    0.0000000000000014,
    0.0000000000000001,
};

// Temme's even/odd parts of 1/Gamma(1 -+ mu): gam1, gam2, 1/Gamma(1+mu), 1/Gamma(1-mu).
void temme_gammas(double mu, double &gam1, double &gam2, double &gampl, double &gammi) {
  const double m2 = mu * mu;
  double even = 0, odd = 0, p = 1;
  for (int k = 0; k < 13; ++k) {  // c_{2k+1} mu^{2k} and c_{2k+2} mu^{2k}
    even += kRecipGamma[2 * k] * p;
    odd += kRecipGamma[2 * k + 1] * p;
    p *= m2;
  }
  gampl = even + mu * odd;  // 1/Gamma(1+mu) = sum c_k mu^(k-1)
  gammi = even - mu * odd;
  gam1 = -odd;
  gam2 = even;
}

// K_mu(w), K_mu+1(w) unscaled, |w| <= 2, by Temme's series.  T is double
// for a positive real argument and cplx otherwise.
template <class T>
bool temme_k(T w, double mu, T &k0, T &k1, double tol) {
  double gam1, gam2, gampl, gammi;
  temme_gammas(mu, gam1, gam2, gampl, gammi);
  const T x2 = w * 0.5;
  const double pimu = M_PI * mu;
  const double fact = std::fabs(pimu) < 1e-15 ? 1.0 : pimu / std::sin(pimu);
  const T d = -std::log(x2);
  T e = mu * d;
  const T fact2 = std::abs(e) < 1e-15 ? T(1.0) : T(std::sinh(e) / e);
  T ff = fact * (gam1 * std::cosh(e) + gam2 * fact2 * d);
  T sum = ff;
  e = std::exp(e);
  T p = 0.5 * e / gampl;
  T q = 0.5 / (e * gammi);
  T c = 1.0;
  const T dd = x2 * x2;
  T sum1 = p;
  for (int i = 1; i < 500; ++i) {
    const double di = i;
    ff = (di * ff + p + q) / (di * di - mu * mu);
    c *= dd / di;
    p /= (di - mu);
    q /= (di + mu);
    const T del = c * ff;
    sum += del;
    const T del1 = c * (p - di * ff);
    sum1 += del1;
    if (below(del, sum, tol)) {
      k0 = sum;
      k1 = sum1 * 2.0 / w;
      return true;
    }
  }
  return false;
}

// exp(w) K_mu(w), exp(w) K_mu+1(w), |w| > 2, Re w >= 0, by Steed's continued fraction.
template <class T>
bool steed_k(T w, double mu, T &k0, T &k1, double tol) {
  T b = 2.0 * (1.0 + w);
  T d = 1.0 / b;
  T h = d, delh = d;
  T q1 = 0.0, q2 = 1.0;
  const double a1 = 0.25 - mu * mu;
  T q = a1;
  double c = a1, a = -a1;
  T s = 1.0 + q * delh;
  for (int i = 2; i < 100000; ++i) {
    a -= 2.0 * (i - 1);
    c = -a * c / i;
    const T qnew = (q1 - b * q2) / a;
    q1 = q2;
    q2 = qnew;
    q += c * qnew;
    b += 2.0;
    d = 1.0 / (b + a * d);
    delh = (b * d - 1.0) * delh;
    h += delh;
    const T dels = q * delh;
    s += dels;
    if (below(dels, s, tol)) {
      h *= a1;
      k0 = std::sqrt(M_PI / (2.0 * w)) / s;
      k1 = k0 * (mu + w + 0.5 - h) / w;
      return true;
    }
  }
  return false;
}

// Large-argument sums S2 = sum a_k/w^k and S1 = sum (-1)^k a_k/w^k.
template <class T>
bool asym_sums(T w, double nu, T &s1, T &s2, double tol) {
  const double f4 = 4.0 * nu * nu;
  const T winv = 1.0 / w;
  T term = 1.0;
  s1 = s2 = 1.0;
  for (int k = 1; k <= 60; ++k) {
    const double odd = 2.0 * k - 1.0;
    term *= ((f4 - odd * odd) / (8.0 * k)) * winv;
    s2 += term;
    s1 += (k % 2 ? -term : term);
    if (term == T(0.0) || below(term, s2, tol)) return true;
  }
  return false;
}

bool asym_ok(double az, double nu, const Bounds &b) { return az >= b.rl && 2.0 * az >= nu * nu; }

// exp(w) K_nu(w) and exp(w) K_nu+1(w), Re w >= 0, w != 0, sharing one exponent.
template <class T>
int k_pair(T w, double nu, const Bounds &b, T &k0, T &k1, double &L) {
  const double az = std::abs(w);
  L = 0;
  if (asym_ok(az, nu + 1, b)) {
    T s1, s2, t1, t2;
    if (asym_sums(w, nu, s1, s2, b.tol) && asym_sums(w, nu + 1, t1, t2, b.tol)) {
      const T f = std::sqrt(M_PI / (2.0 * w));
      k0 = f * s2;
      k1 = f * t2;
      return 0;
    }
  }
  const double nl = std::floor(nu + 0.5);
  const double mu = nu - nl;
  T a, c;
  if (az <= 2.0) {
    if (!temme_k(w, mu, a, c, b.tol)) return 5;
    const T ew = std::exp(w);
    a *= ew;
    c *= ew;
  } else if (!steed_k(w, mu, a, c, b.tol)) {
    return 5;
  }
  const T winv = 2.0 / w;
  // At a small argument K_mu+1 alone can exceed the largest double while the
  // order asked for needs no recurrence at all (K_1(1e-200) = 1e200).
  if (nl >= 1 && !std::isfinite(size1(c))) return 2;
  const double wstep = size1(winv);
  for (double i = 1; i <= nl; ++i) {  // K_{mu+i+1} = K_{mu+i-1} + 2(mu+i)/w K_{mu+i}
    // rescale before a step that could leave the range of doubles: the
    // common exponent L carries the magnitude
    const double big = size1(c);
    if (big > 1e250 || (mu + i) * wstep * big > 1e250) {
      a /= big;
      c /= big;
      L += std::log(big);
    }
    const T next = a + (mu + i) * winv * c;
    a = c;
    c = next;
    if (!std::isfinite(size1(c))) return 5;
  }
  k0 = a;
  k1 = c;
  return 0;
}

// K_nu(w), Re w >= 0, unscaled, as a value with exponent.  A large order at
// a small argument, where K_nu(w) ~ Gamma(nu)/2 (2/|w|)^nu, is reported as an
// overflow (code 2) before the long recurrence.
int k_value(cplx w, double nu, const Bounds &b, LV &out) {
  const double aw = std::abs(w);
  if (nu > 1000 && aw <= std::sqrt(nu)) {
    const double est = std::lgamma(nu) + nu * std::log(2.0 / aw) - std::log(2.0) - aw;
    if (est > b.elim + 10) return 2;
  }
  cplx k0, k1;
  double L;
  int e;
  if (w.imag() == 0 && w.real() > 0) {  // real arithmetic for a positive real argument
    double r0, r1;
    e = k_pair(w.real(), nu, b, r0, r1, L);
    k0 = r0;
    k1 = r1;
  } else {
    e = k_pair(w, nu, b, k0, k1, L);
  }
  if (e) return e;
  out = LV{k0 * cis(-w.imag()), L - w.real()};
  return 0;
}

// I_nu+1(w)/I_nu(w) by its continued fraction (Lentz).
template <class T>
int i_ratio(T w, double nu, T &f, double tol) {
  const double tiny = 1e-300;
  T r = tiny, C = r, D = 0.0;
  const T winv = 2.0 / w;
  const long limit = 1000 + static_cast<long>(std::fmin(4.0 * std::abs(w), 5.0e6));
  for (long k = 1; k <= limit; ++k) {
    const T bk = (nu + static_cast<double>(k)) * winv;
    D = bk + D;
    if (D == T(0.0)) D = tiny;
    C = bk + 1.0 / C;
    if (C == T(0.0)) C = tiny;
    D = 1.0 / D;
    const T del = C * D;
    r *= del;
    if (below(del - 1.0, T(1.0), tol)) {
      f = r;
      return 0;
    }
  }
  return 5;
}

// J_nu+1(y)/J_nu(y) for real y != 0 by 1/(c1 - 1/(c2 - ...)), c_k = 2(nu+k)/y:
// the ratio of I at the imaginary argument iy is i times this.
int j_ratio(double y, double nu, double &g, double tol) {
  const double tiny = 1e-300;
  double r = tiny, C = r, D = 0.0;
  const double yinv = 2.0 / y;
  const long limit = 1000 + static_cast<long>(std::fmin(4.0 * std::fabs(y), 5.0e6));
  for (long k = 1; k <= limit; ++k) {
    const double ck = (nu + static_cast<double>(k)) * yinv;
    const double ak = k == 1 ? 1.0 : -1.0;
    D = ck + ak * D;
    if (D == 0.0) D = tiny;
    C = ck + ak / C;
    if (C == 0.0) C = tiny;
    D = 1.0 / D;
    const double del = C * D;
    r *= del;
    if (std::fabs(del - 1.0) < tol) {
      g = r;
      return 0;
    }
  }
  return 5;
}

// I_nu(w), Re w >= 0, w != 0, unscaled.
int i_value(cplx w, double nu, const Bounds &b, LV &out) {
  const double az = std::abs(w);
  if (az <= 2.0 * std::sqrt(nu + 1.0)) {  // power series
    cplx s = 1.0;
    bool done = false;
    if (w.real() == 0 || w.imag() == 0) {  // w^2 real: the sum is real
      const double q = w.real() == 0 ? -0.25 * w.imag() * w.imag() : 0.25 * w.real() * w.real();
      double t = 1.0, sr = 1.0;
      for (int k = 1; k < 2000; ++k) {
        t *= q / (k * (nu + k));
        sr += t;
        if (std::fabs(t) <= b.tol * std::fabs(sr)) {
          done = true;
          break;
        }
      }
      s = sr;
    } else {
      const cplx q = w * w * 0.25;
      cplx t = 1.0;
      for (int k = 1; k < 2000; ++k) {
        t *= q / (k * (nu + k));
        s += t;
        if (std::abs(t) <= b.tol * std::abs(s)) {
          done = true;
          break;
        }
      }
    }
    if (!done) return 5;
    const cplx lg = nu * std::log(w * 0.5) - std::lgamma(nu + 1.0);
    out = LV{s * cis(lg.imag()), lg.real()};
    return 0;
  }
  if (asym_ok(az, nu, b)) {
    cplx s1, s2;
    if (asym_sums(w, nu, s1, s2, b.tol)) {
      cplx c;
      if (w.imag() > 0)
        c = cplx(0, 1) * cis_pi(nu);
      else if (w.imag() < 0)
        c = cplx(0, -1) * cis_pi(-nu);
      else
        c = -sin_pi(nu);
      const cplx lead = cis(w.imag()) * s1;
      const cplx other = c * std::exp(-2.0 * w.real()) * cis(-w.imag()) * s2;
      out = LV{(lead + other) / std::sqrt(2.0 * M_PI * w), w.real()};
      return 0;
    }
  }
  if (w.imag() == 0 && w.real() > 0) {  // real arithmetic for a positive real argument
    const double x = w.real();
    double f, k0, k1, L;
    if (int e = i_ratio(x, nu, f, b.tol)) return e;
    if (int e = k_pair(x, nu, b, k0, k1, L)) return e;
    out = LV{cplx(1.0 / (x * (k1 + f * k0))), x - L};
    return 0;
  }
  cplx f;
  if (w.real() == 0) {  // imaginary argument: the ratio in real arithmetic
    double g;
    if (int e = j_ratio(w.imag(), nu, g, b.tol)) return e;
    f = cplx(0, g);
  } else if (int e = i_ratio(w, nu, f, b.tol)) {
    return e;
  }
  cplx k0, k1;
  double L;
  if (int e = k_pair(w, nu, b, k0, k1, L)) return e;
  out = LV{cis(w.imag()) / (w * (k1 + f * k0)), w.real() - L};
  return 0;
}

// K_nu at w0 exp(i m pi), Re w0 >= 0, m in {-1, 0, 1}; unscaled.
int k_continued(cplx w0, int m, double nu, const Bounds &b, LV &out) {
  LV k;
  if (int e = k_value(w0, nu, b, k)) return e;
  if (m == 0) {
    out = k;
    return 0;
  }
  LV i;
  if (int e = i_value(w0, nu, b, i)) return e;
  // K(w0 e^{i m pi}) = e^{-i m nu pi} K(w0) - i m pi I(w0)
  out = lv_add(lv_scale(k, cis_pi(-m * nu)), lv_scale(i, cplx(0, -m * M_PI)));
  return 0;
}

// Converts a value to a double pair: 0 ok, 1 underflow (zero), 2 overflow.
int finish(LV v, double elim, double &re, double &im) {
  const double mag = std::abs(v.m);
  if (mag == 0.0) {
    re = im = 0;
    return 0;
  }
  const double lm = std::log(mag) + v.L;
  if (lm > elim) return 2;
  if (lm < -elim) {
    re = im = 0;
    return 1;
  }
  const cplx r = v.m / mag * std::exp(lm);
  re = r.real();
  im = r.imag();
  return 0;
}

// Common argument checks of the Bessel entries; returns the code (0 or 3 to go on).
f_int check_args(double zr, double zi, double fnu, f_int kode, f_int n, const Bounds &b) {
  if (fnu < 0 || (kode != 1 && kode != 2) || n < 1) return 1;
  if (std::isnan(fnu)) return 1;
  const double az = std::hypot(zr, zi), fn = fnu + static_cast<double>(n - 1);
  if (az > b.rbound || fn > b.rbound) return 4;
  if (az > b.rsqrt || fn > b.rsqrt) return 3;
  return 0;
}

// H(m) members: shared by the H and Y entries.
void hankel(double zr, double zi, double fnu, f_int kode, f_int m, f_int n, double *cyr,
            double *cyi, f_int *nz, f_int *ierr, const Bounds &b) {
  *nz = 0;
  *ierr = check_args(zr, zi, fnu, kode, n, b);
  if (*ierr == 0 || *ierr == 3) {
    if (m != 1 && m != 2) *ierr = 1;
    if (zr == 0 && zi == 0) *ierr = 1;
  }
  if (*ierr != 0 && *ierr != 3) return;
  if (std::hypot(zr, zi) < b.tiny) {
    *ierr = 2;
    return;
  }
  const cplx z(zr, zi);
  // H1 = (2/(pi i)) e^{-i nu pi/2} K(-iz);  H2 = -(2/(pi i)) e^{i nu pi/2} K(iz)
  const cplx w = m == 1 ? cplx(zi, -zr) : cplx(-zi, zr);
  int mm = 0;
  cplx w0 = w;
  if (m == 1 && zi < 0) {
    mm = -1;
    w0 = -w;
  } else if (m == 2 && (zi > 0 || (zi == 0 && zr < 0))) {  // arg z in (0, pi]
    mm = 1;
    w0 = -w;
  }
  f_int count = 0;
  for (f_int k = 0; k < n; ++k) {
    const double nu = fnu + k;
    LV kv;
    if (int e = k_continued(w0, mm, nu, b, kv)) {
      *ierr = e;
      *nz = 0;
      return;
    }
    const cplx pre = m == 1 ? cplx(0, -2.0 / M_PI) * cis_pi(-nu / 2) : cplx(0, 2.0 / M_PI) * cis_pi(nu / 2);
    LV h = lv_scale(kv, pre);
    if (kode == 2) {  // e^{-(3-2m) i z}: e^{w} in both cases
      h.m *= cis(w.imag());
      h.L += w.real();
    }
    int st = finish(h, b.elim, cyr[k], cyi[k]);
    if (st == 2) {
      *ierr = 2;
      *nz = 0;
      return;
    }
    if (st == 1) ++count;
  }
  *nz = count;
}

}  // namespace

// I_{fnu+k-1}(z), k = 1..n.
S_EXPORT void tovanamoszbesi_(double *zr, double *zi, double *fnu, f_int *kode, f_int *n,
                              double *cyr, double *cyi, f_int *nz, f_int *ierr) {
  const Bounds &b = machine_bounds();
  *nz = 0;
  *ierr = check_args(*zr, *zi, *fnu, *kode, *n, b);
  if (*ierr != 0 && *ierr != 3) return;
  const cplx z(*zr, *zi);
  f_int count = 0;
  for (f_int k = 0; k < *n; ++k) {
    const double nu = *fnu + k;
    if (z == 0.0) {
      cyr[k] = nu == 0 ? 1.0 : 0.0;
      cyi[k] = 0;
      continue;
    }
    LV v;
    int e;
    if (z.real() >= 0) {
      e = i_value(z, nu, b, v);
    } else {  // I(z) = e^{+-i nu pi} I(-z)
      e = i_value(-z, nu, b, v);
      if (!e) v = lv_scale(v, cis_pi(z.imag() >= 0 ? nu : -nu));
    }
    if (e) {
      *ierr = e;
      *nz = 0;
      return;
    }
    if (*kode == 2) v.L -= std::fabs(z.real());
    const int st = finish(v, b.elim, cyr[k], cyi[k]);
    if (st == 2) {
      *ierr = 2;
      *nz = 0;
      return;
    }
    if (st == 1) ++count;
  }
  *nz = count;
}

// J_{fnu+k-1}(z) through I at -iz (Im z >= 0) or iz.
S_EXPORT void tovanamoszbesj_(double *zr, double *zi, double *fnu, f_int *kode, f_int *n,
                              double *cyr, double *cyi, f_int *nz, f_int *ierr) {
  const Bounds &b = machine_bounds();
  *nz = 0;
  *ierr = check_args(*zr, *zi, *fnu, *kode, *n, b);
  if (*ierr != 0 && *ierr != 3) return;
  const bool upper = *zi >= 0;
  const cplx w = upper ? cplx(*zi, -*zr) : cplx(-*zi, *zr);
  f_int count = 0;
  for (f_int k = 0; k < *n; ++k) {
    const double nu = *fnu + k;
    if (w == 0.0) {
      cyr[k] = nu == 0 ? 1.0 : 0.0;
      cyi[k] = 0;
      continue;
    }
    LV v;
    if (int e = i_value(w, nu, b, v)) {
      *ierr = e;
      *nz = 0;
      return;
    }
    v = lv_scale(v, cis_pi(upper ? nu / 2 : -nu / 2));
    if (*kode == 2) v.L -= std::fabs(*zi);
    const int st = finish(v, b.elim, cyr[k], cyi[k]);
    if (st == 2) {
      *ierr = 2;
      *nz = 0;
      return;
    }
    if (st == 1) ++count;
  }
  *nz = count;
}

// K_{fnu+k-1}(z), continued into the left half plane through I.
S_EXPORT void tovanamoszbesk_(double *zr, double *zi, double *fnu, f_int *kode, f_int *n,
                              double *cyr, double *cyi, f_int *nz, f_int *ierr) {
  const Bounds &b = machine_bounds();
  *nz = 0;
  *ierr = check_args(*zr, *zi, *fnu, *kode, *n, b);
  if ((*ierr == 0 || *ierr == 3) && *zr == 0 && *zi == 0) *ierr = 1;
  if (*ierr != 0 && *ierr != 3) return;
  const cplx z(*zr, *zi);
  if (std::abs(z) < b.tiny) {
    *ierr = 2;
    return;
  }
  int m = 0;
  cplx w0 = z;
  if (z.real() < 0) {
    m = z.imag() >= 0 ? 1 : -1;
    w0 = -z;
  }
  f_int count = 0;
  for (f_int k = 0; k < *n; ++k) {
    LV v;
    if (int e = k_continued(w0, m, *fnu + k, b, v)) {
      *ierr = e;
      *nz = 0;
      return;
    }
    if (*kode == 2) {
      v.m *= cis(z.imag());
      v.L += z.real();
    }
    const int st = finish(v, b.elim, cyr[k], cyi[k]);
    if (st == 2) {
      *ierr = 2;
      *nz = 0;
      return;
    }
    if (st == 1) ++count;
  }
  *nz = count;
}

S_EXPORT void tovanamoszbesh_(double *zr, double *zi, double *fnu, f_int *kode, f_int *m,
                              f_int *n, double *cyr, double *cyi, f_int *nz, f_int *ierr) {
  const Bounds &b = machine_bounds();
  hankel(*zr, *zi, *fnu, *kode, *m, *n, cyr, cyi, nz, ierr, b);
}

// Y = (H(1) - H(2)) / (2i); cwrk receives the H(2) values.
S_EXPORT void tovanamoszbesy_(double *zr, double *zi, double *fnu, f_int *kode, f_int *n,
                              double *cyr, double *cyi, f_int *nz, double *cwrkr, double *cwrki,
                              f_int *ierr) {
  const Bounds &b = machine_bounds();
  *nz = 0;
  *ierr = check_args(*zr, *zi, *fnu, *kode, *n, b);
  if ((*ierr == 0 || *ierr == 3) && *zr == 0 && *zi == 0) *ierr = 1;
  if (*ierr != 0 && *ierr != 3) return;
  f_int nz1 = 0, nz2 = 0, e1 = 0, e2 = 0;
  hankel(*zr, *zi, *fnu, *kode, 1, *n, cyr, cyi, &nz1, &e1, b);
  if (e1 != 0 && e1 != 3) {
    *ierr = e1;
    return;
  }
  if (*zi == 0 && *zr > 0) {  // H(2) = conj(H(1)) for positive real z and real order
    for (f_int k = 0; k < *n; ++k) {
      cwrkr[k] = cyr[k];
      cwrki[k] = -cyi[k];
    }
    nz2 = nz1;
    e2 = e1;
  } else {
    hankel(*zr, *zi, *fnu, *kode, 2, *n, cwrkr, cwrki, &nz2, &e2, b);
  }
  if (e2 != 0 && e2 != 3) {
    *ierr = e2;
    return;
  }
  if (*kode == 1) {
    for (f_int k = 0; k < *n; ++k) {
      const cplx y = (cplx(cyr[k], cyi[k]) - cplx(cwrkr[k], cwrki[k])) / cplx(0, 2);
      cyr[k] = y.real();
      cyi[k] = y.imag();
    }
    *nz = nz1 < nz2 ? nz1 : nz2;
    return;
  }
  // Scaled: e^{-|Im z|} Y from the scaled H values e^{-iz} H1 and e^{iz} H2.
  const double ay = std::fabs(*zi);
  const double damp = 2.0 * ay < b.elim ? std::exp(-2.0 * ay) : 0.0;
  const cplx ph = cis(*zr);  // e^{i Re z}
  f_int count = 0;
  for (f_int k = 0; k < *n; ++k) {
    const cplx h1(cyr[k], cyi[k]), h2(cwrkr[k], cwrki[k]);
    cplx y;
    if (*zi >= 0)
      y = (ph * damp * h1 - std::conj(ph) * h2) / cplx(0, 2);
    else
      y = (ph * h1 - std::conj(ph) * damp * h2) / cplx(0, 2);
    cyr[k] = y.real();
    cyi[k] = y.imag();
    if (y == 0.0 && damp == 0.0) ++count;
  }
  *nz = count;
}

// Ai(z) (id 0) or Ai'(z) (id 1).
S_EXPORT void tovanamoszairy_(double *zr, double *zi, f_int *id, f_int *kode, double *air,
                              double *aii, f_int *nz, f_int *ierr) {
  const Bounds &b = machine_bounds();
  *nz = 0;
  *ierr = 0;
  if ((*id != 0 && *id != 1) || (*kode != 1 && *kode != 2)) {
    *ierr = 1;
    return;
  }
  const cplx z(*zr, *zi);
  const double az = std::abs(z);
  if (!(az <= std::pow(b.rbound, 2.0 / 3.0))) {
    *ierr = 4;
    return;
  }
  if (az > std::pow(b.rsqrt, 2.0 / 3.0)) *ierr = 3;
  const double c1 = 0.355028053887817239, c2 = 0.258819403792806798;  // Ai(0), -Ai'(0)
  const double theta = 1.5 * std::arg(z);
  const cplx zeta = (2.0 / 3.0) * std::pow(az, 1.5) * cis(theta);
  cplx val;
  if (az <= 1.0) {  // Maclaurin series of the two solutions f, g and their derivatives
    const cplx z3 = z * z * z;
    cplx f = 1, g = z, t = 1, u = z, fd = z * z * 0.5, gd = 1, d = fd, e = 1;
    for (int k = 1; k < 60; ++k) {
      const double k3 = 3.0 * k;
      t *= z3 / ((k3 - 1) * k3);
      u *= z3 / (k3 * (k3 + 1));
      d *= z3 / (k3 * (k3 + 2));
      e *= z3 / (k3 * (k3 - 2));
      f += t;
      g += u;
      fd += d;
      gd += e;
      const double size = std::abs(f) + std::abs(g) + std::abs(fd) + std::abs(gd);
      if (std::abs(t) + std::abs(u) + std::abs(d) + std::abs(e) <= b.tol * 1e-2 * size) break;
    }
    val = *id == 0 ? c1 * f - c2 * g : c1 * fd - c2 * gd;
    if (*kode == 2) val *= std::exp(zeta);
    *air = val.real();
    *aii = val.imag();
    return;
  }
  int m = 0;
  cplx w0 = zeta;
  if (theta > M_PI / 2) {
    m = 1;
    w0 = -zeta;
  } else if (theta < -M_PI / 2) {
    m = -1;
    w0 = -zeta;
  }
  LV kv;
  if (int e = k_continued(w0, m, *id == 0 ? 1.0 / 3.0 : 2.0 / 3.0, b, kv)) {
    *ierr = e;
    return;
  }
  const cplx pre = *id == 0 ? std::sqrt(z / 3.0) / M_PI : -z / (M_PI * std::sqrt(3.0));
  LV v = lv_scale(kv, pre);
  if (*kode == 2) {
    v.m *= cis(zeta.imag());
    v.L += zeta.real();
  }
  const int st = finish(v, b.elim, *air, *aii);
  if (st == 2) {
    *ierr = 2;
    return;
  }
  if (st == 1) *nz = 1;
}

// ---- small complex helpers -------------------------------------------------------

S_EXPORT double tovanamoszabs_(double *zr, double *zi) {
  const double u = std::fabs(*zr), v = std::fabs(*zi), s = u + v;
  if (s == 0.0) return 0.0;
  if (u > v) {
    const double q = v / u;
    return u * std::sqrt(1.0 + q * q);
  }
  const double q = u / v;
  return v * std::sqrt(1.0 + q * q);
}

S_EXPORT void tovanamoszdiv_(double *ar, double *ai, double *br, double *bi, double *cr,
                             double *ci) {
  const double bm = 1.0 / tovanamoszabs_(br, bi);
  const double cc = *br * bm, cd = *bi * bm;
  const double ca = (*ar * cc + *ai * cd) * bm, cb = (*ai * cc - *ar * cd) * bm;
  *cr = ca;
  *ci = cb;
}

S_EXPORT void tovanamoszmlt_(double *ar, double *ai, double *br, double *bi, double *cr,
                             double *ci) {
  const double ca = *ar * *br - *ai * *bi, cb = *ar * *bi + *ai * *br;
  *cr = ca;
  *ci = cb;
}

S_EXPORT void tovanamoszexp_(double *ar, double *ai, double *br, double *bi) {
  const double zm = std::exp(*ar), ca = zm * std::cos(*ai), cb = zm * std::sin(*ai);
  *br = ca;
  *bi = cb;
}

S_EXPORT void tovanamoszlog_(double *ar, double *ai, double *br, double *bi, f_int *ierr) {
  *ierr = 0;
  if (*ar == 0 && *ai == 0) {
    *ierr = 1;
    return;
  }
  const double th = std::atan2(*ai, *ar), zm = tovanamoszabs_(ar, ai);
  *br = std::log(zm);
  *bi = th;
}

S_EXPORT void tovanamoszsqrt_(double *ar, double *ai, double *br, double *bi) {
  const cplx r = std::sqrt(cplx(*ar, *ai));
  *br = r.real();
  *bi = r.imag();
}

S_EXPORT void tovanamoszshch_(double *zr, double *zi, double *cshr, double *cshi, double *cchr,
                              double *cchi) {
  const double sh = std::sinh(*zr), ch = std::cosh(*zr), sn = std::sin(*zi), cn = std::cos(*zi);
  *cshr = sh * cn;
  *cshi = ch * sn;
  *cchr = ch * cn;
  *cchi = sh * sn;
}

S_EXPORT double tovanamosdgamln_(double *z, f_int *ierr) {
  *ierr = 0;
  if (!(*z > 0)) {
    *ierr = 1;
    return 0.0;
  }
  return std::lgamma(*z);
}
