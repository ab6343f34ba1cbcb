/*
 * ahess.cpp — the asymptotic information matrix (unit innovation variance)
 * of the coefficients of a multiplicative ARMA model with up to four
 * polynomial components, in closed form from the zeros of the polynomials.
 *
 * Each component's moving-average weights are written as a sum over its
 * zeros of geometric terms with cosine phases (a partial-fraction fit); an
 * entry of the matrix is then a covariance of two such auxiliary processes,
 * a double geometric sum that closes to Σ ρ^L·W·cos(Lθ + phase) with pair
 * weights W = α₁α₂ / (1 − ρ₁^E ρ₂ e^{i(Eθ₁+θ₂)}).  Angles are in degrees.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/linalg/linpack_lu.h"
#include "stats/timeseries/cpoly.h"
#include "stats/timeseries/timeseries.h"
#include "stats/timeseries/ts_args.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;
constexpr double kTiny = 5.960464477539063e-8;  // 2^-24

// Σ_k ρ1_k^L Σ_l Wmag(k,l)·cos((L·θ1_k + Wph(k,l))·π/180); transposed reads W(l,k).
double gsum(long L, const double *mod1, const double *ang1, long n1, long n2, const double *W,
            bool transposed) {
  const double *mag = W, *ph = W + n1 * n2;
  double s = 0;
  for (long k = 0; k < n1; k++) {
    double inner = 0;
    for (long l = 0; l < n2; l++) {
      const long at = transposed ? l + k * n2 : k + l * n1;
      inner += mag[at] * std::cos((static_cast<double>(L) * ang1[k] + ph[at]) * kDeg);
    }
    s += std::pow(mod1[k], static_cast<double>(L)) * inner;
  }
  return s;
}

}  // namespace

void polarc_(double *x, double *y, f_int *n, f_int *mode) {
  ts_args::need("polarc", x, *n, "x");
  ts_args::need("polarc", y, *n, "y");
  const double eps = 1.1920928955078125e-7;  // 2^-23
  for (long i = 0; i < *n; i++) {
    if (*mode >= 1) {
      const double X = x[i], Y = y[i];
      if (std::fabs(X) < eps) {
        x[i] = std::fabs(Y);
        y[i] = Y > 0 ? 90 : 270;
      } else if (std::fabs(Y) < eps) {
        x[i] = std::fabs(X);
        y[i] = X < 0 ? 180 : 0;
      } else {
        x[i] = std::sqrt(X * X + Y * Y);
        double a = std::atan(Y / X) * 57.29577951308232;
        if (Y > 0 && X < 0) a += 180;
        if (Y < 0 && X < 0) a -= 180;
        y[i] = a;
      }
    } else {
      // polar (modulus, degrees) back to cartesian
      const double m = x[i], a = y[i] * kDeg;
      x[i] = m * std::cos(a);
      y[i] = m * std::sin(a);
    }
  }
}

void invpoly_(double *a, f_int *p_, double *psi, f_int *m_) {
  ts_args::need("invpoly", a, *p_, "a");
  ts_args::need("invpoly", psi, std::max<long>(*p_, *m_), "psi");
  const long p = *p_, m = *m_;
  for (long i = 1; i <= p; i++) {
    double s = a[i - 1];
    for (long j = 1; j <= i - 1; j++) s += a[j - 1] * psi[i - j - 1];
    psi[i - 1] = s;
  }
  for (long i = p + 1; i <= m; i++) {
    double s = 0;
    for (long j = 1; j <= p; j++) s += a[j - 1] * psi[i - j - 1];
    psi[i - 1] = s;
  }
}

// Partial fractions of one component: zeros sorted by modulus, conjugate
// pairs found, the moving-average weights fitted by ρ^L·cos/sin(Lθ) terms.
void ahik_(double *c, double *mod, double *ang, double *amp, double *phase, f_int *n_,
           double *work, f_int *iwork, f_int *ier) {
  const long n = *n_;
  *ier = 0;
  f_int two = 2;
  dsort_(mod, ang, n_, &two);
  f_int *mark = iwork;
  for (long k = 0; k < n;) {
    const double a = ang[k];
    if (std::fabs(a) <= kTiny || std::fabs(a - 180) <= kTiny || std::fabs(a + 180) <= kTiny) {
      mark[k++] = 0;
      continue;
    }
    if (k + 1 < n && std::fabs(mod[k + 1] - mod[k]) <= kTiny && std::fabs(a + ang[k + 1]) <= kTiny) {
      mark[k] = 1;
      mark[k + 1] = 0;
      k += 2;
      continue;
    }
    *ier = 1;
    return;
  }
  double *G = work;
  for (long L = 1; L <= n; L++)
    for (long k = 0; k < n; k++) {
      const double r = std::pow(mod[k], static_cast<double>(L)), x = static_cast<double>(L) * ang[k] * kDeg;
      G[(L - 1) + k * n] = r * (mark[k] == 1 ? std::sin(x) : std::cos(x));
    }
  for (long i = 1; i <= n; i++) {
    double s = c[i - 1];
    for (long j = 1; j <= i - 1; j++) s += c[j - 1] * amp[i - j - 1];
    amp[i - 1] = s;
  }
  double rcond = 0;
  f_int N = n, job = 0;
  dgeco_(G, &N, &N, iwork + n, &rcond, work + n * n);
  if (rcond + 1 == 1) {
    *ier = 2;
    return;
  }
  dgesl_(G, &N, &N, iwork + n, amp, &job);
  for (long k = 0; k < n; k++) {
    if (mark[k] == 1) {
      double x = amp[k + 1], y = -amp[k];
      f_int one = 1, m1 = 1;
      polarc_(&x, &y, &one, &m1);
      amp[k] = amp[k + 1] = x / 2;
      phase[k] = y;
      phase[k + 1] = -y;
      k++;
    } else {
      phase[k] = 0;
    }
  }
}

void ahiw_(double *mod1, double *ang1, double *amp1, double *ph1, f_int *n1_, double *mod2,
           double *ang2, double *amp2, double *ph2, f_int *n2_, f_int *e_, double *w) {
  const long n1 = *n1_, n2 = *n2_;
  const double E = static_cast<double>(*e_);
  for (long k = 0; k < n1; k++)
    for (long l = 0; l < n2; l++) {
      const double c = std::pow(mod1[k], E) * mod2[l], x = (E * ang1[k] + ang2[l]) * kDeg;
      double re = 1 - c * std::cos(x), im = -c * std::sin(x);
      f_int one = 1, m1 = 1;
      polarc_(&re, &im, &one, &m1);
      w[k + l * n1] = amp1[k] * amp2[l] / re;
      w[n1 * n2 + k + l * n1] = ph1[k] - im + ph2[l];
    }
}

void ahtyp1_(double *hess, f_int *npar_, f_int *off_, double *mod, double *ang, double *amp,
             double *phase, f_int *n_, double *w) {
  const long npar = *npar_, off = *off_, n = *n_;
  f_int one = 1;
  ahiw_(mod, ang, amp, phase, n_, mod, ang, amp, phase, n_, &one, w);
  for (long L = 0; L < n; L++) {
    const double g = gsum(L, mod, ang, n, n, w, false);
    for (long i = 0; i <= n - 1 - L; i++) hess[(off + i - 1) + (off + i + L - 1) * npar] = g;
  }
}

// Cross block of an ordinary component (first) with a seasonal one
// (second), whose lags carry the period multiplier: the pair weights raise
// the first component's zeros to the period, and the geometric sum runs over
// the first component's zeros at lag j·s − i.
void ahtyp2_(double *hess, f_int *npar_, f_int *off1_, f_int *off2_, f_int *s_, double *sign,
             double *mod1, double *ang1, double *amp1, double *ph1, f_int *n1_, double *mod2,
             double *ang2, double *amp2, double *ph2, f_int *n2_, double *w) {
  const long npar = *npar_, off1 = *off1_, off2 = *off2_, s = *s_, n1 = *n1_, n2 = *n2_;
  ahiw_(mod1, ang1, amp1, ph1, n1_, mod2, ang2, amp2, ph2, n2_, s_, w);
  for (long i = 1; i <= n1; i++)
    for (long j = 1; j <= n2; j++) {
      const long L = j * s - i;
      hess[(off1 + i - 2) + (off2 + j - 2) * npar] = *sign * gsum(L, mod1, ang1, n1, n2, w, false);
    }
}

void ahtyp3_(double *hess, f_int *npar_, f_int *off1_, f_int *off2_, double *mod1, double *ang1,
             double *amp1, double *ph1, f_int *n1_, double *mod2, double *ang2, double *amp2,
             double *ph2, f_int *n2_, double *w) {
  const long npar = *npar_, off1 = *off1_, off2 = *off2_, n1 = *n1_, n2 = *n2_;
  f_int one = 1;
  ahiw_(mod1, ang1, amp1, ph1, n1_, mod2, ang2, amp2, ph2, n2_, &one, w);
  for (long L = 0; L < n2; L++) {
    const double g = gsum(L, mod1, ang1, n1, n2, w, false);
    for (long i = 0; i < std::min(n1, n2 - L); i++)
      hess[(off1 + i - 1) + (off2 + i + L - 1) * npar] = -g;
  }
  for (long L = 1; L < n1; L++) {
    const double g = gsum(L, mod2, ang2, n2, n1, w, true);
    for (long i = 0; i < std::min(n2, n1 - L); i++)
      hess[(off1 + L + i - 1) + (off2 + i - 1) * npar] = -g;
  }
}

void ahess_(double *coef, f_int *npar_, f_int *orders, f_int *period, double *mod, double *ang,
            double *amp, double *phase, double *hess, double *work, f_int *iwork, f_int *ier) {
  {
    static const char r[] = "ahess";
    ts_args::need(r, orders, 4, "orders");
    double total = 0, nmx = 0;
    for (int k = 0; k < 4; k++) {
      total += static_cast<double>(std::max<long>(orders[k], 0));  // below 1: an absent component
      nmx = std::max<double>(nmx, std::fabs(static_cast<double>(orders[k])));
    }
    // every component's coefficients lie inside the npar of them
    if (total > static_cast<double>(*npar_))
      ts_args::bad(r, "npar", *npar_, "must hold the coefficients of every component");
    const double np = *npar_;
    for (const double *v : {coef, mod, ang, amp, phase})
      ts_args::need(r, v, np, v == coef ? "coef" : v == mod ? "mod" : v == ang ? "ang" : v == amp ? "amp" : "phase");
    ts_args::need(r, hess, np * np, "hess");
    ts_args::need(r, work, std::max(2 * nmx + 2, 2 * nmx * nmx), "work");
    ts_args::need(r, iwork, 2 * nmx, "iwork");
  }
  const long npar = *npar_;
  f_int four = 4;
  const long nmax = iamax_(&four, orders);
  long off[4];
  for (long k = 0, o = 1; k < 4; k++) {
    off[k] = o;
    o += orders[k] > 0 ? orders[k] : 0;
  }
  *ier = 0;
  double *re = work, *im = work + nmax + 1;
  for (long k = 0; k < 4; k++) {
    const long n = orders[k];
    if (n <= 0) continue;
    for (long i = 0; i <= nmax; i++) im[i] = 0;
    re[0] = 1;
    for (long i = 1; i <= n; i++) re[i] = -coef[off[k] - 1 + i - 1];
    f_int deg = n, fail = 0;
    cpoly_(re, im, &deg, mod + off[k] - 1, ang + off[k] - 1, &fail);
    if (fail == 3) fail = 0;
    if (fail > *ier) *ier = fail;
  }
  if (*ier > 0) return;
  f_int m1 = 1;
  polarc_(mod, ang, npar_, &m1);
  for (long k = 0; k < 4; k++) {
    f_int n = orders[k], e = 0;
    if (n <= 0) continue;
    const long o = off[k] - 1;
    ahik_(coef + o, mod + o, ang + o, amp + o, phase + o, &n, work, iwork, &e);
    if (e > *ier) *ier = e;
  }
  if (*ier > 0) {
    *ier = -*ier;
    return;
  }
  for (long i = 0; i < 4; i++)
    for (long j = i; j < 4; j++) {
      f_int ni = orders[i], nj = orders[j];
      if (ni <= 0 || nj <= 0) continue;
      const long type = 1 + (i ^ j);
      f_int oi = off[i], oj = off[j];
      const long a = oi - 1, b = oj - 1;
      if (type == 1) {
        ahtyp1_(hess, npar_, &oi, mod + a, ang + a, amp + a, phase + a, &ni, work);
      } else if (type == 3) {
        ahtyp3_(hess, npar_, &oi, &oj, mod + a, ang + a, amp + a, phase + a, &ni, mod + b, ang + b,
                amp + b, phase + b, &nj, work);
      } else if (i % 2 == 0) {
        // the ordinary component first: its lags against the seasonal lags of the second
        double sign = type == 2 ? 1 : -1;
        ahtyp2_(hess, npar_, &oi, &oj, period, &sign, mod + a, ang + a, amp + a, phase + a, &ni,
                mod + b, ang + b, amp + b, phase + b, &nj, work);
      } else {
        // the seasonal component first (seasonal AR with ordinary MA): the
        // period multiplies its own lags, so the block is built with the
        // roles exchanged (into the lower triangle) and moved up
        double sign = type == 2 ? 1 : -1;
        ahtyp2_(hess, npar_, &oj, &oi, period, &sign, mod + b, ang + b, amp + b, phase + b, &nj,
                mod + a, ang + a, amp + a, phase + a, &ni, work);
        for (long r = b; r < b + nj; r++)
          for (long c = a; c < a + ni; c++) hess[c + r * npar] = hess[r + c * npar];
      }
    }
  for (long c = 0; c < npar; c++)
    for (long r = c + 1; r < npar; r++) hess[r + c * npar] = hess[c + r * npar];
}
