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
 * The transform runs a self-sorting (Stockham) pass per factor over each
 * one-dimensional sequence, with radix-2, 3, 4 and 5 butterflies and a
 * table-driven butterfly for the other odd factors, so no separate
 * permutation phase is needed.  The angle constants are single-precision
 * values widened to double (2π, sin 120°, 2π/5), as the spectrum code has
 * always used; rotation factors are exp(±i·RAD·e/N) from a two-level table
 * (√N sines and cosines per call).
 *
 * Speed, without changing a bit of the result (fft_passes.inc):
 * - complex values are held in SSE2 registers, one a register, or where
 *   the processor has AVX two a register (neighbouring butterflies), and
 *   every butterfly does the scalar products and sums in their order
 *   (x − y is written x + (−1·y) where the lanes need different signs,
 *   which IEEE arithmetic makes the same number);
 * - two passes of small factors run as one: each group of values that the
 *   first pass's butterflies write and the second's read stays in
 *   registers between them, so the sequence crosses memory once for both;
 * - the first pass reads the caller's arrays and the last writes them, so
 *   the sequence is not copied in and out;
 * - rotation factors are tabled a run of butterflies at a time, so the
 *   table stays in cache however long the sequence;
 * - the scratch of a transform is kept for the next one (up to 16 MB), so
 *   repeated transforms do not fault fresh pages in each time;
 * - the rotation table of the last length in each direction is kept, and up
 *   to 2^17 values so are all the rotation factors of its passes (2 MB at
 *   most), so a length transformed again reads them instead of working
 *   them out anew (the same numbers: they are made the same way);
 * - a tabled rotation factor is its two parts alone (16 bytes), spread into
 *   the register forms of the product as it is read: the table of a pass
 *   is often larger than the sequence, and half the bytes crossing the
 *   caches costs less than the two shuffles.
 */
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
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

// A complex value in one SSE2 register: [re, im].
using V = __m128d;

inline V ld(const cpx *p) { return _mm_loadu_pd(&p->re); }
inline void st(cpx *p, V v) { _mm_storeu_pd(&p->re, v); }
inline V swap(V v) { return _mm_shuffle_pd(v, v, 1); }  // [im, re]

// A rotation factor w kept ready for multiplying: [w.re, w.re] and
// [−w.im, w.im], so that x·w = x·c + swap(x)·s gives x.re·w.re − x.im·w.im
// and x.im·w.re + x.re·w.im, the products and sums of the scalar complex
// product (the negation is exact and the sum commutes).
struct rot2 {
  V c, s;
};
inline V cmul(V x, const rot2 &w) { return _mm_add_pd(_mm_mul_pd(x, w.c), _mm_mul_pd(swap(x), w.s)); }
inline rot2 ready(V w) {
  return {_mm_unpacklo_pd(w, w), _mm_mul_pd(_mm_unpackhi_pd(w, w), _mm_set_pd(1.0, -1.0))};
}

// The rotation table of one length and direction.
struct plan {
  long n = 0;
  double sgn = 0;  // +1 or -1: the sign of the exponent
  std::vector<cpx> hi;  // exp(i·sgn·RAD·e/n) = hi[e / B]·lo[e % B]
  std::vector<rot2> lo;
  long B;
  void build(long n_, double s) {
    n = 0;  // no length until the tables are whole
    sgn = s;
    B = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(n_))));
    if (B < 1) B = 1;
    lo.resize(B);
    hi.resize(n_ / B + 1);
    for (long e = 0; e < B; e++) {
      const double a = sgn * kRad * static_cast<double>(e) / static_cast<double>(n_);
      lo[e] = ready(_mm_set_pd(std::sin(a), std::cos(a)));
    }
    for (long e = 0; e <= n_ / B; e++) {
      const double a = sgn * kRad * static_cast<double>(e * B) / static_cast<double>(n_);
      hi[e] = {std::cos(a), std::sin(a)};
    }
    n = n_;
  }
  // exp(i·sgn·RAD·e/n) for e = q·B + r (r < B): h.re·l.re − h.im·l.im and
  // h.re·l.im + h.im·l.re, as a complex product
  V rot(long q, long r) const { return cmul(ld(&hi[q]), lo[r]); }
};

// The constants of one pass of radix R over sub-transforms of Ns: the
// exponent unit (rotation (k, r) is exp(i·sgn·RAD·k·r·unit/n)) and, for odd
// radices beyond 3, the cosines and sines of the butterfly,
// cs[q][r] = ct[qr mod R] and sn[q][r] = st[qr mod R] as register pairs.
struct pass_consts {
  long R, Ns, unit;
  double sgn;
  // the rotation factors of every butterfly of the step, laid out as a run
  // of them is tabled (null: tabled a run at a time during the pass)
  const cpx *table = nullptr;
  V cs[12][12], sn[12][12];
  void prepare(const plan &pl, long R_, long Ns_) {
    R = R_;
    Ns = Ns_;
    sgn = pl.sgn;
    unit = pl.n / (Ns * R);
    if (R == 2 || R == 3 || R == 4) return;
    // cosine and sine table of the factor, built by rotation
    double ct[23], st[23];
    const double th = R == 5 ? kRad5 : kRad / static_cast<double>(R);
    const double c1 = std::cos(th), s1 = pl.sgn * std::sin(th);
    ct[0] = 1;
    st[0] = 0;
    for (long e = 1; e < R; e++) {
      ct[e] = ct[e - 1] * c1 - st[e - 1] * s1;
      st[e] = ct[e - 1] * s1 + st[e - 1] * c1;
    }
    const long h = (R - 1) / 2;
    for (long q = 1; q <= h; q++)
      for (long r = 1, e = q; r <= h; r++, e = (e + q) % R) {
        cs[q][r] = _mm_set1_pd(ct[e]);
        sn[q][r] = _mm_set1_pd(st[e]);
      }
  }
};

// Room for the rotation factors of one run of butterflies.
constexpr long kChunk = 2048;

// The rotation factors of butterflies k = k0..k1−1 of a pass, for
// r = 1..R−1, at tw[(k − k0)·every + r−1].
void tabulate(const plan &pl, const pass_consts &pc, long k0, long k1, cpx *tw, long every) {
  for (long r = 1; r < pc.R; r++) {
    // the exponents k·r·unit as q·B + rem, by steps (no division per factor)
    const long step = r * pc.unit, sq = step / pl.B, sr = step % pl.B;
    const long e0 = k0 * step;
    long q = e0 / pl.B, rem = e0 % pl.B;
    cpx *w = tw + (r - 1);
    for (long k = k0; k < k1; k++, w += every) {
      st(w, pl.rot(q, rem));
      q += sq;
      rem += sr;
      if (rem >= pl.B) {
        rem -= pl.B;
        q++;
      }
    }
  }
}

// The rotation factors of butterflies k = k0..k1−1 of two passes run
// together: per k the first pass's R1 − 1, then the second's of k + q1·Ns
// for each q1 < R1.
void tabulate_pair(const plan &pl, const pass_consts &p1, const pass_consts &p2, long k0, long k1, cpx *tw) {
  const long per = (p1.R - 1) + p1.R * (p2.R - 1);
  tabulate(pl, p1, k0, k1, tw, per);
  for (long q1 = 0; q1 < p1.R; q1++)
    tabulate(pl, p2, k0 + q1 * p1.Ns, k1 + q1 * p1.Ns, tw + (p1.R - 1) + q1 * (p2.R - 1), per);
}

// One step of a transform: a pass, or two passes run together.
struct step {
  pass_consts p1, p2;
  bool twice;
};

namespace sse2 {
#define VOREL_FFT_W 1
#include "stats/timeseries/fft_passes.inc"
#undef VOREL_FFT_W
}  // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx")
namespace avx {
#define VOREL_FFT_W 2
#include "stats/timeseries/fft_passes.inc"
#undef VOREL_FFT_W
}  // namespace avx
#pragma GCC pop_options

// The steps of the factor list: consecutive factors paired where the
// passes have a double pass (fft_passes.inc).
long plan_steps(const plan &pl, const long *fac, long m, step *steps) {
  long s = 0, Ns = 1;
  for (long f = 0; f < m; s++) {
    steps[s].twice = f + 1 < m && sse2::pass2_for<sse2::buf_io, sse2::buf_io>(fac[f], fac[f + 1]);
    steps[s].p1.prepare(pl, fac[f], Ns);
    Ns *= fac[f++];
    if (steps[s].twice) {
      steps[s].p2.prepare(pl, fac[f], Ns);
      Ns *= fac[f++];
    }
  }
  return s;
}

// Whether the transforms use the AVX passes: where the processor has them,
// unless a test asked for the SSE2 ones.
bool use_avx() {
  static const bool has = __builtin_cpu_supports("avx");
  return has;
}
bool wide_allowed = true;

// The scratch of a transform: two sequences and a run of rotation factors.
// The last one is kept for the next call when it takes at most 16 MB, so
// repeated transforms reuse pages already mapped; a longer one has its
// own, freed when the call ends.
constexpr long kKeepMax = 1L << 20;  // values (16 bytes each)
struct scratch {
  std::unique_ptr<cpx[]> seq;
  std::unique_ptr<cpx[]> tw;
  long cap = 0;
  void fit(long values) {
    if (!tw) tw.reset(new cpx[kChunk]);
    if (cap >= values) return;
    seq.reset();
    seq.reset(new cpx[values]);  // uninitialised: each value is written before it is read
    cap = values;
  }
};
scratch kept;

// The rotation tables of the last length transformed in each direction,
// kept for the next call: a series transformed again, or forward and back,
// does not work out its sines and cosines anew.  The table of a length and
// direction is always the same numbers, however it was come by.
plan kept_plans[2];
const plan &plan_for(long n, double sgn) {
  plan &p = kept_plans[sgn < 0 ? 0 : 1];
  if (p.n != n || p.sgn != sgn) p.build(n, sgn);
  return p;
}

// The rotation factors of every step of the last factor list transformed
// in each direction, for lengths up to kTableMax (a table takes 16 bytes a
// value): a repeated transform reads them instead of working them out
// again.  The entries are those the passes would table, in their layout.
constexpr long kTableMax = 1L << 17;
struct step_tables {
  long n = 0, m = 0, fac[11];
  std::vector<cpx> data;
};
step_tables kept_tables[2];

// The rotation factors of one butterfly of a step.
long per_butterfly(const step &s) { return s.twice ? (s.p1.R - 1) + s.p1.R * (s.p2.R - 1) : s.p1.R - 1; }

void attach_tables(const plan &pl, const long *fac, long m, step *steps, long ns) {
  step_tables &t = kept_tables[pl.sgn < 0 ? 0 : 1];
  if (t.n != pl.n || t.m != m || !std::equal(fac, fac + m, t.fac)) {
    t.n = 0;  // nothing kept until the tables are whole
    long total = 0;
    for (long s = 0; s < ns; s++) total += steps[s].p1.Ns * per_butterfly(steps[s]);
    t.data.resize(static_cast<size_t>(total));
    for (long s = 0, off = 0; s < ns; off += steps[s].p1.Ns * per_butterfly(steps[s]), s++) {
      if (steps[s].twice)
        tabulate_pair(pl, steps[s].p1, steps[s].p2, 0, steps[s].p1.Ns, t.data.data() + off);
      else
        tabulate(pl, steps[s].p1, 0, steps[s].p1.Ns, t.data.data() + off, steps[s].p1.R - 1);
    }
    std::copy(fac, fac + m, t.fac);
    t.m = m;
    t.n = pl.n;
  }
  for (long s = 0, off = 0; s < ns; off += steps[s].p1.Ns * per_butterfly(steps[s]), s++)
    steps[s].p1.table = t.data.data() + off;
}

// Appends a factor; false when the list would exceed 11 entries.
bool append(f_int *nfac, long *m, long f) {
  if (*m >= 11) return false;
  nfac[(*m)++] = f;
  return true;
}

}  // namespace

void fft_allow_wide(bool allow) { wide_allowed = allow; }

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
      // Past 23 every prime factor up to 23 has been divided out (and the
      // odd squares before), so the k left has only factors above 23 and
      // the next divisor met is one of them: the answer is code 2 with the
      // list as it stands.  Stopping here spares a walk of about k/2 steps.
      if (j > 23) return done(2);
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
    if (!sse2::pass_for<sse2::buf_io, sse2::buf_io>(list[f])) return;
    prod *= list[f];
  }
  if (prod != n) return;
  const long inc = isn < 0 ? -isn : isn;
  const long jc = nspan / n;  // spacing of consecutive values of this dimension
  const plan &pl = plan_for(n, isn < 0 ? -1.0 : 1.0);
  step steps[11];
  const long ns = plan_steps(pl, list, m, steps);
  if (n <= kTableMax) attach_tables(pl, list, m, steps, ns);
  // two scratch sequences while they fit in what is kept, else one (the
  // passes then alternate with the caller's arrays)
  const bool contiguous = jc == 1 && inc == 1;
  const long need = contiguous && 2 * n > kKeepMax ? n : 2 * n;
  scratch own;
  scratch &s = need <= kKeepMax ? kept : own;
  s.fit(need);
  cpx *x = s.seq.get(), *y = need == 2 * n ? x + n : nullptr;
  if (wide_allowed && use_avx())
    avx::transform_all(a, b, ntot, nspan, jc, inc, x, y, pl, steps, ns, s.tw.get());
  else
    sse2::transform_all(a, b, ntot, nspan, jc, inc, x, y, pl, steps, ns, s.tw.get());
}

// An allowed length: factoring succeeds.
static bool fft_ok(long n) {
  // A length with a prime factor above 23 is never allowed (the factoring
  // stops with code 1 or 2 on it): find that out by dividing by the primes
  // up to 23 before the factoring walks its odd squares up to √n.
  long k = n;
  for (long p : {2, 3, 5, 7, 11, 13, 17, 19, 23})
    while (k % p == 0) k /= p;
  if (k != 1) return false;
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
