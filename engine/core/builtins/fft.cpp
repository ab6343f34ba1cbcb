/*
 * fft.cpp — mixed-radix fast Fourier transform.
 *
 * X[k] = sum_j z[j] exp(±2 pi i j k / n), unscaled, along one dimension of
 * an array.  Each sequence of the dimension is gathered into a buffer,
 * transformed by a recursive decimation-in-time Cooley–Tukey over the prime
 * factors of n (with 4 taken for pairs of 2), and scattered back.  Kernels:
 * radix 2, 3, 4 and 5 written out, any other prime by its direct sum.  Every
 * twiddle exp(±2 pi i k / n) is computed directly (no recurrence), so errors
 * stay near rounding at every length; each level of the recursion has its
 * own table in the order its butterflies read it, long sequences are split
 * into contiguous subsequences before they are transformed, and the plan of the last
 * length is kept for the next call.  Work storage is sized from the
 * factorisation; failures raise errors.
 */
#include "core/builtins/fft.h"

#include <cmath>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/interface/arg_check.h"

// Sequences at least this long are split into contiguous subsequences
// before their sub-transforms (a variable so that tests can compare both
// ways of reading).
long fft_split_min_length = 16384;

namespace {

// Twiddles computed between two looks for a pending interrupt.
constexpr long kTwiddleBlock = 1L << 16;

struct cx {
  double re, im;
};
inline cx add(cx a, cx b) { return {a.re + b.re, a.im + b.im}; }
inline cx sub(cx a, cx b) { return {a.re - b.re, a.im - b.im}; }
inline cx mul(cx a, cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// The work vectors of a plan are left as the allocator gives them: every
// value is written before it is read, and clearing gigabytes of fresh
// memory first took seconds at the longest lengths (with no point at which
// an interrupt could be taken).
template <typename T>
struct uncleared : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = uncleared<U>;
  };
  uncleared() = default;
  template <typename U>
  uncleared(const uncleared<U> &) noexcept {}
  template <typename U>
  void construct(U *p) noexcept {
    ::new (static_cast<void *>(p)) U;
  }
  template <typename U, typename... A>
  void construct(U *p, A &&...a) {
    ::new (static_cast<void *>(p)) U(std::forward<A>(a)...);
  }
};
using cxvec = std::vector<cx, uncleared<cx>>;

struct Plan {
  long n = 0;
  double sign = 0;
  std::vector<long> factors;  // in the order the recursion takes them
  // Per level (factor p, m = the length below it, s = n / (p m)): tw[level]
  // holds w^(r k s) for k < m, r = 1..p-1, at k (p - 1) + r - 1, and
  // roots[level] the p-th roots w^(q m s), q < p, for the general kernel;
  // w = exp(sign 2 pi i / n).  Each level reads its twiddles in order.
  std::vector<cxvec> tw, roots;
  cxvec tmp;      // the general kernel's terms
  cxvec in, out;  // one sequence gathered, and its transform
  // Per level whose length is at least fft_split_min_length: the level's
  // input split into its p interleaved subsequences, each contiguous.
  std::vector<cxvec> split;
};

// exp(sign 2 pi i idx / n) for 0 <= idx < n, from the symmetric angle
// nearest zero so that large idx stay accurate.
inline cx twiddle(long idx, long n, double sign) {
  long kk = 2 * idx <= n ? idx : idx - n;
  double a = (2 * M_PI / static_cast<double>(n)) * static_cast<double>(kk);
  return {std::cos(a), sign * std::sin(a)};
}

// Factors: 4s first (from pairs of 2), then a 2 left over, then odd primes.
std::vector<long> factorise(long n) {
  std::vector<long> f;
  long m = n;
  while (m % 4 == 0) f.push_back(4), m /= 4;
  if (m % 2 == 0) f.push_back(2), m /= 2;
  for (long p = 3; p * p <= m; p += 2)
    while (m % p == 0) f.push_back(p), m /= p;
  if (m > 1) f.push_back(m);
  return f;
}

// Transforms n values read from in (step istep) into out (contiguous);
// s is N / n, the step through the full twiddle table.
void transform(Plan &pl, const cx *in, long istep, cx *out, long n, long s, size_t level) {
  if (n == 1) {
    out[0] = in[0];
    return;
  }
  long p = pl.factors[level], m = n / p;
  if (m == 1) {  // the last factor: the p single values are their own transforms
    for (long q = 0; q < p; q++) out[q] = in[q * istep];
  } else if (!pl.split[level].empty()) {
    // A long sequence: its p subsequences are copied out contiguously in one
    // pass first, so that the levels below read neighbouring values rather
    // than values p^k apart in memory (the same values reach the same
    // butterflies; only where they are read from changes).  A long
    // transform takes an interrupt here, before each such pass: some
    // thousands of looks in a transform of 2^26 values.
    if (SignalPending) process_signal();
    cx *g = pl.split[level].data();
    for (long j = 0; j < m; j++)
      for (long q = 0; q < p; q++) g[q * m + j] = in[(j * p + q) * istep];
    for (long q = 0; q < p; q++) transform(pl, g + q * m, 1, out + q * m, m, s * p, level + 1);
  } else {
    for (long q = 0; q < p; q++) transform(pl, in + q * istep, istep * p, out + q * m, m, s * p, level + 1);
  }
  const cx *w = pl.tw[level].data();
  switch (p) {
    case 2:
      for (long k = 0; k < m; k++) {
        cx a = out[k], b = mul(out[k + m], w[k]);
        out[k] = add(a, b);
        out[k + m] = sub(a, b);
      }
      break;
    case 4:
      for (long k = 0; k < m; k++) {
        cx t0 = out[k];
        cx t1 = k ? mul(out[k + m], w[3 * k]) : out[k + m];
        cx t2 = k ? mul(out[k + 2 * m], w[3 * k + 1]) : out[k + 2 * m];
        cx t3 = k ? mul(out[k + 3 * m], w[3 * k + 2]) : out[k + 3 * m];
        cx a = add(t0, t2), b = sub(t0, t2), c = add(t1, t3), e = sub(t1, t3);
        cx d = {-pl.sign * e.im, pl.sign * e.re};  // times ±i
        out[k] = add(a, c);
        out[k + m] = add(b, d);
        out[k + 2 * m] = sub(a, c);
        out[k + 3 * m] = sub(b, d);
      }
      break;
    case 3: {
      const double s3 = pl.sign * 0.86602540378443864676;  // sin 120 degrees
      for (long k = 0; k < m; k++) {
        cx t0 = out[k], t1 = mul(out[k + m], w[2 * k]), t2 = mul(out[k + 2 * m], w[2 * k + 1]);
        cx a = add(t1, t2), b = sub(t1, t2);
        cx c = {t0.re - 0.5 * a.re, t0.im - 0.5 * a.im};
        cx d = {-s3 * b.im, s3 * b.re};
        out[k] = add(t0, a);
        out[k + m] = add(c, d);
        out[k + 2 * m] = sub(c, d);
      }
      break;
    }
    case 5: {
      const double c1 = 0.30901699437494742410, c2 = -0.80901699437494742410;  // cos 72, cos 144
      const double s1 = pl.sign * 0.95105651629515357212, s2 = pl.sign * 0.58778525229247312917;
      for (long k = 0; k < m; k++) {
        const cx *wk = w + 4 * k;
        cx t0 = out[k], t1 = mul(out[k + m], wk[0]), t2 = mul(out[k + 2 * m], wk[1]),
           t3 = mul(out[k + 3 * m], wk[2]), t4 = mul(out[k + 4 * m], wk[3]);
        cx a1 = add(t1, t4), b1 = sub(t1, t4), a2 = add(t2, t3), b2 = sub(t2, t3);
        cx r1 = {t0.re + c1 * a1.re + c2 * a2.re, t0.im + c1 * a1.im + c2 * a2.im};
        cx r2 = {t0.re + c2 * a1.re + c1 * a2.re, t0.im + c2 * a1.im + c1 * a2.im};
        // i (s1 b1 + s2 b2) and i (s2 b1 - s1 b2)
        cx i1 = {-(s1 * b1.im + s2 * b2.im), s1 * b1.re + s2 * b2.re};
        cx i2 = {-(s2 * b1.im - s1 * b2.im), s2 * b1.re - s1 * b2.re};
        out[k] = add(t0, add(a1, a2));
        out[k + m] = add(r1, i1);
        out[k + 4 * m] = sub(r1, i1);
        out[k + 2 * m] = add(r2, i2);
        out[k + 3 * m] = sub(r2, i2);
      }
      break;
    }
    default: {  // any other prime: the direct sum over the p terms
      cx *t = pl.tmp.data();
      const cx *root = pl.roots[level].data();
      for (long k = 0; k < m; k++) {
        t[0] = mul(out[k], root[0]);
        for (long r = 1; r < p; r++) t[r] = mul(out[k + r * m], w[k * (p - 1) + r - 1]);
        for (long j = 0; j < p; j++) {
          // a large prime takes p * p steps: an interrupt is taken here
          if (SignalPending) process_signal();
          cx acc = t[0];
          long q = 0;  // w_p^(r j) = root[r j mod p]
          for (long r = 1; r < p; r++) {
            q += j;
            if (q >= p) q -= p;
            acc = add(acc, mul(t[r], root[q]));
          }
          out[k + j * m] = acc;
        }
      }
    }
  }
}

}  // namespace

void fft2(s_complex_struct *z, long ntot, long n, long nspan, long isn, s_evaluator *ev) {
  if (n < 2) return;
  if (isn == 0 || ntot < 1 || nspan < n || nspan % n != 0 || ntot % nspan != 0)
    S_error_ev(ev, "invalid fft arguments: ntot=%ld n=%ld nspan=%ld isn=%ld", ntot, n, nspan, isn);
  // The plan of the last length transformed is kept for the next call (a
  // long series transformed again, or every column of a matrix, pays for its
  // twiddles once); plans of very long transforms are not kept.
  static thread_local Plan kept;
  const double sign = isn < 0 ? -1.0 : 1.0;
  Plan fresh;
  const bool reuse = kept.n == n && kept.sign == sign;
  Plan &pl = reuse || n > (1L << 20) ? (reuse ? kept : fresh) : kept;
  if (!reuse) {
    pl = Plan();
    pl.n = n;
    pl.sign = sign;
    pl.factors = factorise(n);
    long maxf = 0;
    for (long f : pl.factors) maxf = f > maxf ? f : maxf;
    try {
      pl.tmp.resize(maxf);
      pl.in.resize(n);
      pl.out.resize(n);
      pl.tw.resize(pl.factors.size());
      pl.roots.resize(pl.factors.size());
      pl.split.resize(pl.factors.size());
      long len = n, step = 1;
      for (size_t lv = 0; lv < pl.factors.size(); lv++) {
        const long p = pl.factors[lv], m = len / p;
        if (m > 1 && len >= fft_split_min_length) pl.split[lv].resize(static_cast<size_t>(len));
        cxvec &t = pl.tw[lv];
        t.resize(static_cast<size_t>(m * (p - 1)));
        // 10^8 twiddles take seconds: an interrupt is taken between blocks
        // of them (the half-made plan is dropped on the way out)
        for (long k0 = 0; k0 < m; k0 += kTwiddleBlock) {
          if (SignalPending) process_signal();
          const long k1 = m - k0 < kTwiddleBlock ? m : k0 + kTwiddleBlock;
          for (long k = k0; k < k1; k++)
            for (long r = 1; r < p; r++) t[k * (p - 1) + r - 1] = twiddle(r * k * step, n, sign);
        }
        if (p > 5) {
          pl.roots[lv].resize(p);
          for (long q = 0; q < p; q++) pl.roots[lv][q] = twiddle(q * m * step, n, sign);
        }
        len = m;
        step *= p;
      }
    } catch (const std::bad_alloc &) {
      kept = Plan();
      fresh = Plan();
      S_error_ev(ev, "cannot allocate work storage for an fft of length %ld", n);
    } catch (...) {
      kept = Plan();  // an interrupt: no half-made plan is kept for the next call
      throw;
    }
  }
  const long stride = isn < 0 ? -isn : isn;  // spacing of consecutive values
  const long inner = nspan / n;
  cxvec &in = pl.in, &out = pl.out;
  for (long o = 0; o < ntot; o += nspan)
    for (long i = 0; i < inner; i++) {
      s_complex_struct *base = z + (o + i) * stride;
      for (long j = 0; j < n; j++) in[j] = {base[j * inner * stride].re, base[j * inner * stride].im};
      transform(pl, in.data(), 1, out.data(), n, 1, 0);
      for (long j = 0; j < n; j++) base[j * inner * stride] = {out[j].re, out[j].im};
    }
}

void fft(s_complex_struct *z, s_int *ntot, s_int *n, s_int *nspan, s_int *d) {
  {
    // ntot values, |d| apart
    const s_arg_check check("fft");
    const double tot = static_cast<double>(check.known(ntot, "ntot"));
    const long nn = check.known(n, "n"), step = check.known(d, "d");
    check.known(nspan, "nspan");
    if (nn >= 2 && tot >= 1) check(z, (tot - 1) * std::fabs(static_cast<double>(step)) + 1, "z");
  }
  fft2(z, *ntot, *n, *nspan, -*d, S_evaluator);
}
