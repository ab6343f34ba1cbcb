/*
 * fft.cpp — the mixed-radix fast Fourier transform of the spectrum code.
 *
 * fftfac_ decides which lengths are allowed: square factors first and last
 * (16s written as 4, then odd squares), the square-free rest in the middle
 * (factors 2, 3, 5, … up to 23 with a product of at most 209), at most 11
 * factors in all.  fftmix8_ transforms one dimension of a multivariate
 * complex array over that factor list, unscaled, with exponent sign from
 * ISN; fftchk_ finds the allowed lengths nearest to a given one.
 *
 * The transform gathers each one-dimensional sequence into a contiguous
 * buffer and runs a self-sorting (Stockham) pass per factor, with radix-2,
 * 3, 4 and 5 butterflies and a table-driven butterfly for the other odd
 * factors, so no separate permutation phase is needed.  The angle constants
 * are single-precision values widened to double (2π, sin 120°, 2π/5), as
 * the spectrum code has always used; rotation factors are exp(±i·RAD·e/N)
 * from a two-level table (√N sines and cosines per call).
 */
#include <cmath>
#include <vector>

#include "core/interface/fortran/hooks.h"
#include "stats/timeseries/spectrum.h"

namespace {

constexpr double kRad = 6.2831854820251465;      // 2π in single precision
constexpr double kSin120 = 0.8660253882408142;   // sin 120° in single precision
constexpr double kRad5 = 1.2566370964050293;     // 2π/5 in single precision

struct cpx {
  double re, im;
};

// Complex data of one sequence, rotation table and the factor list.
struct plan {
  long n;
  double sgn;  // +1 or -1: the sign of the exponent
  std::vector<cpx> hi, lo;  // exp(i·sgn·RAD·e/n) = hi[e / B]·lo[e % B]
  long B;
  void build(long n_, double s) {
    n = n_;
    sgn = s;
    B = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(n))));
    if (B < 1) B = 1;
    lo.resize(B);
    hi.resize(n / B + 1);
    for (long e = 0; e < B; e++) {
      const double a = sgn * kRad * static_cast<double>(e) / static_cast<double>(n);
      lo[e] = {std::cos(a), std::sin(a)};
    }
    for (long e = 0; e <= n / B; e++) {
      const double a = sgn * kRad * static_cast<double>(e * B) / static_cast<double>(n);
      hi[e] = {std::cos(a), std::sin(a)};
    }
  }
  cpx rot(long e) const {
    const cpx &h = hi[e / B], &l = lo[e % B];
    return {h.re * l.re - h.im * l.im, h.re * l.im + h.im * l.re};
  }
};

inline cpx mul(cpx a, cpx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// One Stockham pass of radix R: x (n values) → y, Ns the size of the
// sub-transforms already done.  tw holds the rotation factors of this pass
// for k = 0..Ns−1, r = 1..R−1 at tw[k·(R−1) + r−1].
void pass(const cpx *x, cpx *y, long n, long Ns, long R, const cpx *tw, const double *ct,
          const double *st, double sgn) {
  const long stride = n / R;  // distance between the inputs of one butterfly
  const long nb = stride / Ns;
  cpx v[23];
  for (long b = 0; b < nb; b++) {
    for (long k = 0; k < Ns; k++) {
      const long j = b * Ns + k;
      const cpx *w = tw + k * (R - 1);
      v[0] = x[j];
      if (k == 0)
        for (long r = 1; r < R; r++) v[r] = x[j + r * stride];
      else
        for (long r = 1; r < R; r++) v[r] = mul(x[j + r * stride], w[r - 1]);
      cpx *out = y + b * Ns * R + k;
      switch (R) {
        case 2:
          out[0] = {v[0].re + v[1].re, v[0].im + v[1].im};
          out[Ns] = {v[0].re - v[1].re, v[0].im - v[1].im};
          break;
        case 4: {
          const cpx a0 = {v[0].re + v[2].re, v[0].im + v[2].im};
          const cpx a1 = {v[0].re - v[2].re, v[0].im - v[2].im};
          const cpx b0 = {v[1].re + v[3].re, v[1].im + v[3].im};
          const cpx b1 = {v[1].re - v[3].re, v[1].im - v[3].im};
          // (sgn·i)·b1
          const cpx ib1 = {-sgn * b1.im, sgn * b1.re};
          out[0] = {a0.re + b0.re, a0.im + b0.im};
          out[Ns] = {a1.re + ib1.re, a1.im + ib1.im};
          out[2 * Ns] = {a0.re - b0.re, a0.im - b0.im};
          out[3 * Ns] = {a1.re - ib1.re, a1.im - ib1.im};
          break;
        }
        case 3: {
          const double s = sgn * kSin120;
          const cpx t = {v[1].re + v[2].re, v[1].im + v[2].im};
          const cpx d = {v[1].re - v[2].re, v[1].im - v[2].im};
          const cpx m = {v[0].re - 0.5 * t.re, v[0].im - 0.5 * t.im};
          out[0] = {v[0].re + t.re, v[0].im + t.im};
          out[Ns] = {m.re - s * d.im, m.im + s * d.re};
          out[2 * Ns] = {m.re + s * d.im, m.im - s * d.re};
          break;
        }
        default: {
          // odd radix: y_q = Σ_r v_r·(ct[qr mod R] + i·st[qr mod R]); the terms
          // r and R − r share the cosine and have opposite sines, so sums and
          // differences of the pair give y_q and y_(R−q) together
          const long h = (R - 1) / 2;
          cpx a[12], d[12];  // h ≤ 11 for factors up to 23
          double s0r = v[0].re, s0i = v[0].im;
          for (long r = 1; r <= h; r++) {
            a[r] = {v[r].re + v[R - r].re, v[r].im + v[R - r].im};
            d[r] = {v[r].re - v[R - r].re, v[r].im - v[R - r].im};
            s0r += a[r].re;
            s0i += a[r].im;
          }
          out[0] = {s0r, s0i};
          for (long q = 1; q <= h; q++) {
            double cr = v[0].re, ci = v[0].im, sr = 0, si = 0;
            for (long r = 1, e = q; r <= h; r++, e = (e + q) % R) {
              cr += a[r].re * ct[e];
              ci += a[r].im * ct[e];
              sr += d[r].re * st[e];
              si += d[r].im * st[e];
            }
            // i·(sr + i·si) = −si + i·sr
            out[q * Ns] = {cr - si, ci + sr};
            out[(R - q) * Ns] = {cr + si, ci - sr};
          }
        }
      }
    }
  }
}

// Unscaled transform of one contiguous sequence over the factor list.
void transform(std::vector<cpx> &x, std::vector<cpx> &y, const plan &pl, const long *fac, long m) {
  const long n = pl.n;
  long Ns = 1;
  std::vector<cpx> tw;
  double ct[23], st[23];
  for (long f = 0; f < m; f++) {
    const long R = fac[f];
    tw.resize(Ns * (R - 1) + 1);
    const long unit = n / (Ns * R);
    for (long k = 0; k < Ns; k++)
      for (long r = 1; r < R; r++) tw[k * (R - 1) + r - 1] = pl.rot(k * r * unit);
    if (R != 2 && R != 3 && R != 4) {
      // cosine and sine table of the factor, built by rotation
      const double th = R == 5 ? kRad5 : kRad / static_cast<double>(R);
      const double c1 = std::cos(th), s1 = pl.sgn * std::sin(th);
      ct[0] = 1;
      st[0] = 0;
      for (long e = 1; e < R; e++) {
        ct[e] = ct[e - 1] * c1 - st[e - 1] * s1;
        st[e] = ct[e - 1] * s1 + st[e - 1] * c1;
      }
    }
    pass(x.data(), y.data(), n, Ns, R, tw.data(), ct, st, pl.sgn);
    x.swap(y);
    Ns *= R;
  }
}

// Appends a factor; false when the list would exceed 11 entries.
bool append(f_int *nfac, long *m, long f) {
  if (*m >= 11) return false;
  nfac[(*m)++] = f;
  return true;
}

}  // namespace

void fftfac_(f_int *n_, f_int *m_, f_int *kt_, f_int *nfac, f_int *ierr) {
  long k = *n_, m = 0, kt = 0;
  *ierr = 0;
  auto done = [&](long code) {
    *m_ = m;
    *kt_ = kt;
    *ierr = code;
  };
  while (k % 16 == 0 && k > 0) {
    if (!append(nfac, &m, 4)) return done(1);
    k /= 16;
  }
  for (long j = 3; j * j <= k; j += 2) {
    while (k % (j * j) == 0) {
      if (j > 23) return done(2);
      if (!append(nfac, &m, j)) return done(1);
      k /= j * j;
    }
  }
  if (k <= 4) {
    kt = m;
    if (k != 1 && !append(nfac, &m, k)) return done(1);
  } else {
    if (k % 4 == 0) {
      if (!append(nfac, &m, 2)) return done(1);
      k /= 4;
    }
    kt = m;
    long prod = 1;
    for (long j = 2; j <= k; j = (j == 2 ? 3 : j + 2)) {
      if (k % j == 0) {
        if (j > 23) return done(2);
        if (!append(nfac, &m, j)) return done(1);
        k /= j;
        prod *= j;
      }
    }
    if (prod > 209) return done(3);
  }
  for (long i = kt - 1; i >= 0; i--)
    if (!append(nfac, &m, nfac[i])) return done(1);
  done(0);
}

void fftmix8_(double *a, double *b, f_int *ntot_, f_int *n_, f_int *nspan_, f_int *isn_,
              f_int *m_, f_int *, f_int *nfac) {
  const long ntot = *ntot_, n = *n_, nspan = *nspan_, isn = *isn_, m = *m_;
  if (n < 2 || isn == 0 || nspan < n || m < 1 || m > 11) return;
  // The factor list must describe n with factors the butterflies know.
  long prod = 1, list[11];
  for (long f = 0; f < m; f++) {
    list[f] = nfac[f];
    if (list[f] < 2 || list[f] > 23) return;
    prod *= list[f];
  }
  if (prod != n) return;
  const long inc = isn < 0 ? -isn : isn;
  const long jc = nspan / n;  // spacing of consecutive values of this dimension
  plan pl;
  pl.build(n, isn < 0 ? -1.0 : 1.0);
  std::vector<cpx> x(n), y(n);
  for (long o = 0; o + nspan <= ntot; o += nspan)
    for (long q = 0; q < jc; q++) {
      const long base = o + q;
      for (long t = 0; t < n; t++) {
        const long at = (base + t * jc) * inc;
        x[t] = {a[at], b[at]};
      }
      transform(x, y, pl, list, m);
      for (long t = 0; t < n; t++) {
        const long at = (base + t * jc) * inc;
        a[at] = x[t].re;
        b[at] = x[t].im;
      }
    }
}

// An allowed length: factoring succeeds.
static bool fft_ok(long n) {
  f_int N = n, m, kt, nfac[11], ierr;
  fftfac_(&N, &m, &kt, nfac, &ierr);
  return ierr == 0;
}

void fftchk_(f_int *n, f_int *nlow, f_int *nhigh) {
  if (*n < 1) vfort_fail("Error: PNAME: length of series not positive");
  if (fft_ok(*n)) {
    *nlow = *nhigh = *n;
    return;
  }
  long lo = *n - 1;
  while (lo > 1 && !fft_ok(lo)) lo--;
  long hi = *n + 1;
  while (!fft_ok(hi)) hi++;
  *nlow = lo;
  *nhigh = hi;
}
