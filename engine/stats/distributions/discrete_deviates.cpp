/*
 * discrete_deviates.cpp — Poisson, binomial and negative binomial deviates.
 *
 * Small means use exact counting (multiplication of uniforms for the
 * Poisson, waiting times for the binomial); large means use Devroye's
 * rejection methods with a normal body and exponential tails (Non-Uniform
 * Random Variate Generation, 1986), whose set-up constants are cached
 * between calls with the same parameters.  The order of the draws is part of
 * each generator's definition.  Parameters the methods cannot serve (NaN,
 * infinite or negative means and sizes) give NaN at once.
 *
 * Exactness of the rejection methods.  Each region of the hat, chosen with
 * probability proportional to its width, proposes X with a density that
 * the region's term in the test value cancels, so that a round accepts
 * X with probability f(X) / f(mode) times one common constant, provided
 * that product never exceeds 1.  Two places needed mending for that:
 * the Poisson X = 1 region has width e^(1/78) and so carries the term
 * -1/78; and the normal part of the left side (Poisson X < 0, binomial
 * X < 0) lies below the target by a small factor near the mode (up to
 * e^0.14 for a mean of 8, falling like 1/sqrt(mean)).  A bound kappa on the
 * logarithm of that excess, worked out in closed form at set-up, is taken
 * off every round's acceptance: every region then accepts with the same
 * constant e^-kappa times f(X) / f(mode), which is at most 1, and the
 * deviates have exactly the target distribution.  The uniforms and normals
 * are drawn as before; only the acceptance thresholds move.
 *
 * Speed.  The logarithms and roots that depend only on the parameters are
 * kept with the cached set-up, and the squeeze thresholds of each offset X
 * (and, when a round gets that far, the exact log ratio of the
 * probabilities) are worked out once per set-up, by the same expressions,
 * so every decision is the direct one.  The deviates' code is inlined into
 * each entry, once for Super-Duper, whose two words it then holds in
 * registers from the first draw of a deviate (of a whole vector, for the
 * vector entries) to the last, and once for the other generators, which
 * draw one unif() at a time; the vector entries also make the parameter
 * checks and the choice of method once.  The logarithms of the uniforms
 * are first taken from a table (log_near, with a proven width): the
 * waiting-time binomial compares its running sum with thresholds made once
 * per step, the rejection rounds (both tails and normal regions of the
 * binomial, every region of the Poisson) decide from the bounds of W that
 * the bounds of the logarithms give, and only a sum or a W the bounds leave
 * open takes the C library's logarithm (see bin2_quick, rbinom1).  What
 * remains is the methods' own cost: at n p near 7 the binomial hat takes
 * about 2.65 rounds (ten uniforms, four or five branches the processor
 * cannot foresee) per deviate, and the waiting-time binomial one step per
 * success; the normal of the ratio of uniforms takes about 2.7 uniforms
 * and a test.
 *
 * The rejection binomial under Super-Duper (rbinom2_words) works on the
 * integers k of the uniforms k / 2^31, every decision still the direct
 * one: the region is chosen by comparing k with the largest k that passes
 * each of u <= a1, a2, a3 (found at set-up by bisection on the same
 * expression); the normal comes from norm_words, which decides most rounds
 * of the ratio of uniforms from a table of bounds over bins of k_U; each
 * offset keeps, per region kind, one pair of bounds (accept at or below,
 * refuse above; the two coincide once the exact log ratio is known), made
 * on first use, so no validity stamp is compared; a normal region's round
 * compares them with bounds of log(U) from a table over the bins of the
 * double k (three instructions); a tail's offset comes from a guess and
 * exact thresholds on k2, and its round is decided from the integer k2 k3,
 * since W = w0 + log(U3) - r Y + kappa is w0 + log(U2 U3) - r delta + kappa
 * in exact arithmetic; the normal regions' cut Y >= delta is decided from
 * |T| sigma against delta k_U before the division where the cut is
 * frequent; the side's constants are taken by index, not by branch; and a
 * vector makes the set-up and the plan's choices once and, at npq below
 * 150, runs round after round with each round's outcome a value that moves
 * the output on (bin2_fill_rounds), not a branch the processor would
 * misjudge two times in five.  Every bound carries
 * a margin of at least 1e-9 (relative 1e-12 for the cut) against
 * roundings below 1e-13, and whatever a bound leaves open takes the direct
 * expressions (see the entries' comments).  The entries and thresholds
 * cost a few logarithms or exponentials each when first made, so these
 * rounds serve vectors of at least 256 deviates and 8 (delta1 + delta2),
 * and one-at-a-time calls once 256 in a row have had the same parameters;
 * calls whose parameters change, short vectors, the Mersenne Twister and a
 * user's generator take the rounds below (rbinom2), whose set-up stays a
 * few logarithms and roots (a new set-up unmakes only the entries made).  At (100, 0.07)
 * this cut a deviate from about 537 instructions and 5.6 mispredicted
 * branches (callgrind's simulation) to 397 and 2.6, the time by about half.
 *
 * Measured and left out (the same deviates each time, but no gain):
 * two rounds of the normal drawn at once and the first accepted one taken
 * by a select, the words set back when neither is (no change); the
 * Super-Duper words kept one draw ahead, so a draw's value is ready before
 * it is asked for (2 to 3 per cent slower: the generator is not on the
 * critical path); in the round-after-round loop, the normal regions' cut
 * made a value too, the uniform after the normal drawn at once and carried
 * to the next round after a cut (2.0 mispredictions a deviate instead of
 * 2.6, but the selects and masks cost more than they saved);
 * drawing the uniforms ahead into a block of 128 in a tight loop and
 * rewinding the generator to the values consumed at the end of a vector
 * (12 per cent slower at n p near 7: the rejection code ran 5 per cent
 * faster, the fill loop cost 14 per cent of the time); the normal
 * regions' side chosen by a table index and a select, binomial and Poisson
 * (no gain, the Poisson 16 per cent slower: the side depends on the first
 * uniform only, so its branch is settled early and costs little; the
 * binomial's integer rounds take the side by index all the same, as their
 * selects cost nothing); the Poisson
 * right region's division by d replaced by bounds from 1/d (slower);
 * the quick tests' pairs of thresholds folded into one per offset (no
 * change, before the integer rounds); the file built for AVX2 and FMA (no
 * change).  The cut Y >= d decided from |t| sigma against d U before the
 * division gained 1 to 2 per cent in the direct code, 2 to 4 in the
 * integer rounds, where it is kept for the frequent cuts.
 *
 * The waiting-time binomial under Super-Duper (bin1_words) takes each
 * step's uniform as its integer k and the logarithm of k / 2^31 as the
 * midpoint of its bin in a table over the double k's exponent and first
 * ten bits of fraction (one load, where log_near takes a dozen
 * instructions; made on first use, 31744 logarithms), with the same
 * thresholds per step made with the table's wider bound (about 1.3 in 100
 * deviates then take the C library's logarithms); the last step kept
 * never continues quickly, so the loop counts no steps; a vector makes all
 * its steps at once; and the top-ups after the rejection binomial, whose
 * size changes from call to call, keep a = -log(1 - p) for p and make
 * their thresholds from the running sum of the divisors, with no tables.
 * At (14, 0.5) this cut a deviate from 401 instructions to 234, at (57,
 * 0.13) from 565 to 441.  Measured and left out: the deviate's end as a
 * value (each step writes the count and moves on when the sum passes,
 * no branch on it: 0.1 mispredictions a deviate instead of 1.0, but 30 to
 * 60 per cent slower, the next step's tables being loaded by an index
 * that waits on the last comparison); 256, 512 and 2048 bins to an
 * octave (the first two leave more sums open, the last misses the cache).
 *
 * Poisson vectors under Super-Duper (rpois_words).  A vector of one mean
 * (16 deviates or more, mean up to 2^24) runs the same rounds with the same
 * draws, one round after another with no branch on a round's outcome: each
 * round writes its value to the next free place and advances past it when
 * it accepts, so the processor starts the next round before the decision
 * is known, and the accepting branch, which it misjudged about once a
 * deviate at a mean of 8, is gone.  The region comes from the first
 * uniform's word against the last word of each region (u = U c is monotone
 * in the word, so the thresholds are exact); the normal regions' side is a
 * row of constants chosen by index, with the same roundings as the direct
 * expressions.  Each offset keeps one entry made once per set-up from its
 * direct tests: the tests accept exactly when W <= max(A, min(R, exact)),
 * with A and R the thresholds that need no exact ratio, so once an offset
 * has needed its exact ratio its rounds are decided by one threshold; a
 * round is decided from an estimate of W (the table logarithm, within 2^-14
 * of the direct W) unless it lies within a margin of the band, and only
 * those rounds (about one in 10^4, and an offset's first) take the direct
 * way.  One-at-a-time deviates, short vectors and the other generators go
 * the bounds' way above, which makes no entries (means that change from
 * call to call, as in rnbinom, would pay for them every call).  Measured
 * and left out there: the one-at-a-time calls the words' way once a mean
 * had been used 32 times (each call paid for loading the run's constants:
 * 40 to 62 ns a deviate at a mean of 1000); the side chosen by SSE masks
 * (34 instructions a deviate more than the row of constants at 10^6);
 * the compiler left to its own choice for the decisions (it branched on
 * the accepting comparison again: 2.5 mispredictions a deviate at 8).
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include "stats/distributions/deviates.h"
#include "stats/distributions/distributions.h"
#include "stats/distributions/random.h"
#include "stats/distributions/random_core.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr long kMaxRounds = 1000000L;  // rejection rounds before giving up

struct {
  double lambda = -1;
  double a = 0;                                   // e^-lambda, lambda < 8
  double mu = 0, delta = 0, d = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0, c = 0;
  double kappa = 0;                               // see the header
  double lr = 0, sqrt_mu = 0, sqrt_half_d = 0;    // log(lambda/mu), sqrt(mu), sqrt(d/2)
  // for the Super-Duper rounds (see rpois_words): the largest words k with
  // (k / 2^31) c <= c1, c2, c3, c4; 2d / delta, delta / d and the margin of
  // the tail's Y
  uint32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;
  double tail_q = 0, tail_r = 0, tail_ey = 0;
  bool words = false;  // the above made for this set-up
} pois;

struct {
  double n = -1, p = -1, a = 0;
  int filled = 0;  // the step tables below hold steps i < filled, made as needed
  double recip[64];           // 1 / (n - i)
  double R[64];               // recip[0] + ... + recip[i]
  double below[64], above[64];  // the quick sum's thresholds after step i (see rbinom1)
  double below_k[64], above_k[64];  // the same for the sum from the words' table (see bin1_words)
} bin1;

struct {
  double n = -1, p = -1;
  double q, np, nq, npq, d1, d2, s1, s2, r1, r2, c, a1, a2, a3, a4;
  double kappa;                                   // see the header
} bin2;

// Poisson: a bound on the log excess of the left normal region over the
// target.  For X = -k the target ratio f(mu - k) / f(mu) is at most
// prod_{j<k} (1 - j/mu) <= exp(-k(k-1)/(2mu) - (k-1)k(2k-1)/(12mu^2)),
// the hat at the top of the cell is exp(-k^2/(2mu)); the log excess
// g(k) = k/(2mu) - (k-1)k(2k-1)/(12mu^2) is greatest where
// 6k^2 - 6k + 1 = 6mu.
double pois_kappa(double mu) {
  const double k = (6 + std::sqrt(12 + 144 * mu)) / 12;
  return vdist::fmax(0, k / (2 * mu) - (k - 1) * k * (2 * k - 1) / (12 * mu * mu));
}

// Binomial: the same bound for the left normal region, X = -m, 1 <= m <=
// min(delta2, np).  With log(1 - x) <= -x - x^2/2 and log(1 + x) >= x - x^2/2
// the log ratio f(np - m) / f(np) = sum_{j<m} log((1 - j/np) / (1 + (j+1)/nq))
// is at most a cubic in m; adding the hat's m^2 / (2 sigma2^2) gives
// h(m) = ((A m + B) m + C) m, whose greatest value on the interval is at an
// end or at a root of h'.
double binom_kappa(double np, double nq, double s2, double d2) {
  const double A = -1 / (6 * np * np) + 1 / (6 * nq * nq);
  const double B = 1 / (2 * s2 * s2) - 1 / (2 * np) + 1 / (4 * np * np) - 1 / (2 * nq) + 1 / (4 * nq * nq);
  const double C = 1 / (2 * np) - 1 / (12 * np * np) - 1 / (2 * nq) + 1 / (12 * nq * nq);
  auto h = [&](double m) { return ((A * m + B) * m + C) * m; };
  const double hi = vdist::fmin(d2, np);
  double best = vdist::fmax(h(1), h(hi));
  auto consider = [&](double m) {
    if (m > 1 && m < hi) best = vdist::fmax(best, h(m));
  };
  const double a = 3 * A, b = 2 * B;  // h'(m) = a m^2 + b m + C
  if (a != 0) {
    const double disc = b * b - 4 * a * C;
    if (disc >= 0) {
      consider((-b + std::sqrt(disc)) / (2 * a));
      consider((-b - std::sqrt(disc)) / (2 * a));
    }
  } else if (b != 0) {
    consider(-C / b);
  }
  return vdist::fmax(0, best);
}

// log(u) for 0 < u < 1 within a known width: u = 2^e m, m in [1, 2) in one
// of 128 bins of centre c, log m = log c + log(1 + t), t = (m - c)/c, and
// |log(1 + t) - t| <= t^2 for |t| <= 1/2 (here |t| < 1/256).  The width
// also covers the roundings, so the C library's log(u) lies inside.
struct log_table {
  double logc[128], invc[128], c[128];
  log_table() {
    for (int j = 0; j < 128; ++j) {
      c[j] = 1 + (j + 0.5) / 128;  // exact
      logc[j] = std::log(c[j]);
      invc[j] = 1 / c[j];
    }
  }
};
const log_table g_log_table;

inline double log_near(double u, double &width) {
  uint64_t b;
  __builtin_memcpy(&b, &u, 8);
  const int e = (int)(b >> 52) - 1023;
  const int j = (int)((b >> 45) & 127);
  b = (b & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
  double m;
  __builtin_memcpy(&m, &b, 8);
  const double t = (m - g_log_table.c[j]) * g_log_table.invc[j];
  const double L = e * 0.6931471805599453 + g_log_table.logc[j] + t;
  width = t * t + 1e-14 * (1 - L);
  return L;
}

// The bounds of the logarithm of a uniform U from log_near: false when U
// lies outside the bins (zero, subnormal, not finite), which then takes the
// C library's logarithm.  The C library's log(U) lies in [lo, hi].
inline bool log_bounds(double U, double &lo, double &hi) {
  if (!(U >= 0x1p-1022 && U <= 0x1p1000)) return false;
  double w;
  const double L = log_near(U, w);
  lo = L - w;
  hi = L + w;
  return true;
}

// [lo, hi] around log(U), or the C library's log(U) itself.
inline void log_range(double U, double &lo, double &hi) {
  if (!log_bounds(U, lo, hi)) lo = hi = std::log(U);
}

// floor(y) and ceil(y) of a y that is +0 or positive (never -0), the C
// library's values, by the integer conversion where it holds y exactly in
// its whole part (an integer double above 2^53 has no fraction to round).
inline double floor_nonneg(double y) { return y < 0x1p62 ? (double)(int64_t)y : std::floor(y); }
inline double ceil_nonneg(double y) {
  if (!(y < 0x1p62)) return std::ceil(y);
  const double r = (double)(int64_t)y;
  return r < y ? r + 1 : r;
}

// The deviates' code is inlined into each entry (one copy per kind of
// draw), so that a Super-Duper draw's two words stay in registers.
#define VDIST_HOT [[gnu::always_inline]] inline
#define VDIST_HOT_LAMBDA __attribute__((always_inline))

// Waiting-time binomial for n p <= 7: the exponential spacings E/(n - k)
// add up until they pass a = -log(1 - p).  The sum is first followed from
// log_near: S adds up -L r over the steps, L the table logarithm of the
// step's uniform and r = 1 / (n - k).  After m steps the direct sum lies
// within K R + 7e-13 S of S, R = r_0 + ... + r_(m-1) and K = 2^-16 + 1e-13:
// each L lies within t^2 + 1e-14 (1 - L) <= 2^-16 + 1e-14 (1 - L) of the C
// library's log (see log_near), and the roundings of the divisions and the
// at most 64 additions stay below 1e-14 (m + 2) S.  So S <= below[m]
// (a - K R less 1e-12 a) takes the step as the direct sum would, S >
// above[m] ((a + K R) (1 + 1e-12)) ends the deviate as it would, and a
// sum between them (about one deviate in 10^4) takes the C library's
// logarithms, from the first step of the deviate on, and continues the
// direct way.  The thresholds depend on (n, p) and the step alone.
// Under Super-Duper (bin1_words) the step's logarithm is instead the
// midpoint of its bin in g_bin1_log, a table over the bins of the double k
// (its exponent and the first kBin1Bits bits of its fraction), one load
// where log_near takes a dozen instructions; the bound K_k is wider (see
// g_bin1_log), the thresholds below_k, above_k are made the same way with
// it, and the same argument holds word for word.
struct bin1_log_table {
  static constexpr int kBits = 10;  // 1024 bins to an octave
  double mid[31 << kBits];         // midpoint of log(k / 2^31) over bin i
  double K = 0;                    // |log(k / 2^31) - mid[i]| <= K in bin i, roundings included
  bool made = false;
  // Bin i = (e << kBits) + j holds the k in [2^e (1 + j 2^-kBits), 2^e (1 +
  // (j + 1) 2^-kBits)); log(k / 2^31) lies between the logarithms lo, hi of
  // its ends, so within (hi - lo) / 2 = log(1 + 1 / (2^kBits + j)) / 2 <=
  // log(1 + 2^-kBits) / 2 of their midpoint.  The entries (below 22 in size)
  // are within 1e-14 of the exact midpoints, and the C library's log(u)
  // within an ulp (< 1e-15 for |log u| <= 22) of the exact one, which the
  // added 1e-13 covers with room to spare.
  void make() {
    constexpr int J = 1 << kBits;
    double lo = std::log(0x1p-31), scale = 0x1p-31;  // the bin's lower end is (1 + j / J) scale, exactly
    for (int e = 0; e < 31; e++, scale *= 2)
      for (int j = 0; j < J; j++) {
        const double hi = std::log((1 + (j + 1) / double(J)) * scale);
        mid[e * J + j] = 0.5 * (lo + hi);
        lo = hi;
      }
    K = 0.5 * std::log1p(1.0 / J) * (1 + 1e-9) + 1e-13;
    made = true;
  }
};
bin1_log_table g_bin1_log;

// The midpoint for the uniform k / 2^31, 1 <= k < 2^31: the bits of the
// double k above the kBits leading bits of its fraction are the bin.
VDIST_HOT double bin1_log_mid(uint32_t k) {
  const double x = static_cast<double>(static_cast<int32_t>(k));  // (k < 2^31)
  uint64_t b;
  __builtin_memcpy(&b, &x, 8);
  constexpr int B = bin1_log_table::kBits;
  return g_bin1_log.mid[(b >> (52 - B)) - (uint64_t(1023) << B)];
}

// -log(1 - p); below 1e-12 through log1p, where 1 - p keeps few of p's
// digits (from about 1e-16 on it is 1 and the threshold 0), the plain form
// above it, so the deviates of every seed stay as they were.
double bin1_threshold(double p) { return p < 1e-12 ? -std::log1p(-p) : -std::log(1 - p); }

[[gnu::noinline]] void bin1_setup(double n, double p) {
  bin1.n = n;
  bin1.p = p;
  bin1.a = bin1_threshold(p);
  bin1.filled = 0;
  if (!g_bin1_log.made) g_bin1_log.make();
}

[[gnu::noinline]] void bin1_step(int m) {
  constexpr double K = 0x1p-16 + 1e-13;
  const double Kk = g_bin1_log.K;
  const double n = bin1.n, a = bin1.a;
  bin1.recip[m] = 1 / (n - m);  // the direct method's divisor
  const double R = (m > 0 ? bin1.R[m - 1] : 0) + bin1.recip[m];
  bin1.R[m] = R;
  bin1.below[m] = (a - K * R) - 1e-12 * a;
  const double up = a + K * R;
  bin1.above[m] = up + 1e-12 * up;
  // the last step kept (step n - 1, or 63) never takes the next one
  // quickly, so that bin1_words need not count the steps: the direct way
  // ends with n, or goes on past 64 steps
  bin1.below_k[m] = m == (n < 64 ? n : 64) - 1 ? -INFINITY : (a - Kk * R) - 1e-12 * a;
  const double up_k = a + Kk * R;
  bin1.above_k[m] = up_k + 1e-12 * up_k;
  bin1.filled = m + 1;
}

// The rest of the deviate the direct way from its first step, with the m
// uniforms it has drawn.
template <class Draw>
[[gnu::noinline]] double rbinom1_direct(Draw &draw, double n, const double *drawn, int m, double a = bin1.a) {
  double sum = 0, k = 0;
  for (int i = 0; i < m; ++i) {
    sum += -std::log(drawn[i]) / (n - k);
    k += 1;
  }
  if (m > 0 && sum > a) return k - 1;
  do {
    if (k == n) return n;
    sum += -std::log(draw()) / (n - k);
    k += 1;
  } while (sum <= a);
  return k - 1;
}

// The same from m words k of the uniforms k / 2^31.
template <class Words>
[[gnu::noinline]] double rbinom1_direct_k(Words &draw, double n, const uint32_t *drawn, int m, double a = bin1.a) {
  double u[64];
  for (int i = 0; i < m; i++) u[i] = drawn[i] / 2147483648.0;
  return rbinom1_direct(draw, n, u, m, a);
}

// One step of bin1_words: the sum after step m with word k, and whether
// the step is taken (1), the deviate ends at m (0) or the bounds leave it
// open (-1).
VDIST_HOT int bin1_words_step(double &S, uint32_t k, int m) {
  S -= bin1_log_mid(k) * bin1.recip[m];
  if (S <= bin1.below_k[m]) return 1;
  if (S > bin1.above_k[m]) return 0;
  return -1;
}

// rbinom1 from Super-Duper's words (the set-up made), one deviate.
template <class Words, bool kFilled = false> VDIST_HOT double bin1_words(Words &draw, double n) {
  if (__builtin_expect(n == 0, 0)) return n;
  uint32_t drawn[64];  // this deviate's words; beyond 64 steps the direct way
  int m = 0;
  double S = 0;
  for (;;) {
    const uint32_t k = draw.next_k();
    if (!kFilled && __builtin_expect(m == bin1.filled, 0)) bin1_step(m);
    drawn[m] = k;
    const int go = bin1_words_step(S, k, m);
    m++;
    if (go > 0) continue;  // (never at the last step kept: see bin1_step)
    if (go == 0) return m - 1;
    break;  // undecided
  }
  Words rest = draw;
  const double x = rbinom1_direct_k(rest, n, drawn, m);
  draw = rest;
  return x;
}

template <class Draw> VDIST_HOT double rbinom1(Draw &draw, double n, double p) {
  if (n != bin1.n || p != bin1.p) bin1_setup(n, p);
  if constexpr (Draw::kIntegers) return bin1_words(draw, n);
  double drawn[64];  // this deviate's uniforms; beyond 64 steps the direct way
  int m = 0;         // steps taken
  double S = 0;
  const int steps = n < 64 ? (int)n : 64;
  for (;;) {
    if (m == steps) {
      if (m == n) return n;
      break;
    }
    const double u = draw();
    if (__builtin_expect(m == bin1.filled, 0)) bin1_step(m);
    drawn[m] = u;
    if (!Draw::kNeverTiny && !(u >= 0x1p-1022)) {  // outside the bins: the direct way
      m++;
      break;
    }
    double w;
    S += -log_near(u, w) * bin1.recip[m];
    if (S <= bin1.below[m]) {
      m++;
      continue;
    }
    if (S > bin1.above[m]) return m;
    m++;
    break;  // undecided
  }
  Draw rest = draw;  // (its address goes to the call, not the caller's)
  const double k = rbinom1_direct(rest, n, drawn, m);
  draw = rest;
  return k;
}

// The top-up after the rejection binomial (see rbinom_half): a size n - X
// that changes from call to call at one p, a mean below 1, so mostly one
// or two steps.  Under Super-Duper the steps need no tables: a = -log(1 -
// p) is kept for p, each step divides, and the thresholds of bin1_words
// come from the running R, in the same form: S <= (a - 1e-12 a) - K_k R
// takes the step, S > (a + K_k R) (1 + 1e-12) ends the deviate, and the
// argument of rbinom1 holds as it stands (the roundings of R, K_k R and of
// the thresholds are relative ones below 1e-14, inside the margins).
struct {
  double p = -1, a = 0, a_lo = 0;
} bin1t;

[[gnu::noinline]] void bin1t_setup(double p) {
  bin1t.p = p;
  bin1t.a = bin1_threshold(p);
  bin1t.a_lo = bin1t.a - 1e-12 * bin1t.a;
  if (!g_bin1_log.made) g_bin1_log.make();
}

template <class Draw> VDIST_HOT double rbinom1_topup(Draw &draw, double n, double p) {
  if constexpr (!Draw::kIntegers) {
    return rbinom1(draw, n, p);
  } else {
    if (p != bin1t.p) bin1t_setup(p);
    const double a = bin1t.a, a_lo = bin1t.a_lo, K = g_bin1_log.K;
    uint32_t drawn[64];
    int m = 0;
    double S = 0, R = 0;
    const int steps = n < 64 ? (int)n : 64;
    for (;;) {
      if (m == steps) {
        if (m == n) return n;
        break;
      }
      const uint32_t k = draw.next_k();
      drawn[m] = k;
      const double r = 1 / (n - m);
      S -= bin1_log_mid(k) * r;
      R += r;
      const double KR = K * R;
      m++;
      if (S <= a_lo - KR) continue;
      if (S > (a + KR) * (1 + 1e-12)) return m - 1;
      break;  // undecided
    }
    Draw rest = draw;
    const double x = rbinom1_direct_k(rest, n, drawn, m, a);
    draw = rest;
    return x;
  }
}

// The tests of offset X after W is known, in the order and with the
// roundings of the direct evaluation: reject when W > reject (the two
// squeezes from above, W > s1 or W > s2, as W > min(s1, s2)), accept when
// W <= accept, else compare with the exact log ratio of the probabilities.
// They depend on X and the set-up alone, so each offset's are worked out
// once per set-up (the exact ratio only when a round needs it).
struct bin2_tests {
  double reject, accept, exact;
  uint64_t stamp;  // set-up the entry was made for; bit 0: exact known
};
constexpr long kOffsets = 2048;          // offsets -2048..2048 are kept
bin2_tests g_bin2_tests[2 * kOffsets + 1];
uint64_t g_bin2_setup = 0;               // even; advanced by 2 per set-up

void bin2_fill(bin2_tests &t, double X) {
  const auto &s = bin2;
  const double np = s.np, nq = s.nq, npq = s.npq, p = s.p, q = s.q;
  if (X == 0) {  // accept when W <= 0
    t.reject = t.accept = t.exact = 0;
    return;
  }
  const double A = 12 * np * np, B = 12 * nq * nq;
  if (X > 0) {
    const double T = (X + 1) * X, S = (X - 1) * X;
    const double s1 = -(S / (2 * nq) + T / (2 * np + X));
    const double v = (X + q - p) * X / (2 * npq);
    const double up = (2 * X + 1) * T / A - (2 * X - 1) * S / B;
    t.reject = vdist::fmin(s1, up - v);
    t.accept = up - (T * T / (A * np) + S * S / ((nq - X + 1) * B)) - v;
  } else {
    const double m = -X;
    const double T = (m + 1) * m, S = (m - 1) * m;
    const double s1 = -(S / (2 * np) + T / (2 * nq + m));
    const double v = (m + p - q) * m / (2 * npq);
    const double up = (2 * m + 1) * T / B - (2 * m - 1) * S / A;
    t.reject = vdist::fmin(s1, up - v);
    t.accept = up - (T * T / (B * nq) + S * S / ((np - m + 1) * A)) - v;
  }
  t.exact = NAN;
}

bin2_tests g_bin2_far;  // an offset beyond the kept ones
[[gnu::noinline]] const bin2_tests &bin2_tests_made(double X) {
  if (std::fabs(X) > kOffsets) {
    bin2_fill(g_bin2_far, X);
    g_bin2_far.stamp = X == 0;
    return g_bin2_far;
  }
  bin2_tests &t = g_bin2_tests[(long)X + kOffsets];
  bin2_fill(t, X);
  t.stamp = g_bin2_setup | (X == 0);
  return t;
}
VDIST_HOT const bin2_tests &bin2_tests_of(double X) {
  if (__builtin_expect(std::fabs(X) <= kOffsets, 1)) {
    const bin2_tests &t = g_bin2_tests[(long)X + kOffsets];
    if (__builtin_expect((t.stamp & ~uint64_t(1)) == g_bin2_setup, 1)) return t;
  }
  return bin2_tests_made(X);
}

[[gnu::noinline]] double exact_test(const bin2_tests &tc, double X, double n, double p) {
  bin2_tests &t = const_cast<bin2_tests &>(tc);
  if (!(t.stamp & 1)) {
    const double np = bin2.np;
    t.exact = std::log(S_dbinom(np + X, n, p) / S_dbinom(np, n, p));
    t.stamp |= 1;
  }
  return t.exact;
}

// Whether a round of the rejection binomial with offset X accepts W, the
// direct tests in their order.
VDIST_HOT bool bin2_accepts(const bin2_tests &t, double W, double X, double n, double p) {
  if (W > t.reject) return false;
  if (W <= t.accept) return true;
  return W <= exact_test(t, X, n, p);
}

// A round's decision from bounds Wlo <= W <= Whi: 1 accept, -1 reject, 0
// open (the caller then computes W with the C library's logarithms and
// takes the direct tests).  Why it is the direct decision: every W of a
// round is made from the logarithms of its uniforms by a chain of rounded
// operations, each monotone in its operand, and W increases with each of
// them, so the same chain from the bounds of the logarithms gives Wlo and
// Whi around the exact W; and the accepted W form a set closed downwards
// (W <= reject and (W <= accept or W <= exact)), so Whi <= min(reject,
// accept) accepts W too and Wlo > reject rejects it.  The offset X, made
// from a logarithm by a monotone chain and a floor, is the exact one when
// the bounds give the same X.  (Where a branch adds 0 in place of a term,
// only the sign of a zero W can differ, which no comparison sees.)
VDIST_HOT int bin2_quick(double Wlo, double Whi, const bin2_tests &t) {
  if (Wlo > t.reject) return -1;
  if (Whi <= t.reject && Whi <= t.accept) return 1;
  return 0;
}

// The bounds of log(U) for a draw of kind Draw.
template <class Draw> VDIST_HOT void log_range_of(double U, double &lo, double &hi) {
  if (Draw::kNeverTiny) {
    double w;
    const double L = log_near(U, w);
    lo = L - w;
    hi = L + w;
  } else {
    log_range(U, lo, hi);
  }
}

// Super-Duper's rounds of the rejection binomial, from the integers k of
// the uniforms k / 2^31 (see rbinom2_words).  Each offset's tests become one
// pair of bounds per region kind: accept when W <= thrA, reject when W >
// thrR, with thrA = min(reject, accept) and thrR = reject until the exact
// log ratio is known, then both min(reject, max(accept, exact)), which is
// the direct tests' decision (W > reject refuses, W <= accept or W <= exact
// takes).  An entry not yet made holds bounds no draw passes either way, so
// its first round takes the direct way, which makes it.
constexpr long kFast = 2048;  // offsets 0..kFast on each side
struct bin2_normal_entry {
  double A, R;  // quick accept when log(U)'s upper bound <= A + N^2/2, refuse when its lower one > R + N^2/2
};
struct bin2_tail_entry {
  uint64_t PA, PR;  // quick accept when k2 k3 <= PA, refuse when k2 k3 > PR
};
// Everything by side, 0 the right (X = i >= 0), 1 the left (X = -i), so
// that a round selects its constants by index instead of branching.
constexpr uint32_t kUnmade = 0xffffffffu;
struct {
  bin2_normal_entry normal[2][kFast + 2];
  bin2_tail_entry tail[2][kFast + 2];
  uint32_t kt[2][kFast + 2];        // a tail's i is at least j when k2 <= kt[j] (see bin2_kt_make)
  std::vector<uint32_t> made;       // the entries made since the last reset (see bin2_note)
  bool fresh = true;                // no entry made yet: all to be reset
  bool ready = false;               // prepared for the set-up in bin2 (bin2_words_prepare)
  long calls = 0;                   // one-at-a-time deviates since the set-up (see rbinom2)
  uint32_t K1 = 0, K2 = 0, K3 = 0;  // the largest k with (k / 2^31) a4 <= a1, a2, a3
  bool fit = false;                 // d1, d2 below 2^40 (the offsets of the normal regions fit integers)
  double s[2], d[2], r[2], lim[2], sign[2];  // sigma, delta, r; nq, np; 1, -1
  double half_inv_r[2];                       // 1 / (2r)
  bool early_cut;                             // delta < 2.5 sigma on a side
  double d_up[2], d_down[2];                  // delta (1 + 1e-12), delta (1 - 1e-12)
} g_b2w;

// Entries are noted as kind (0 normal, 1 tail, 2 kt) * 2 + side, times
// kFast + 2, plus the offset, so that a new set-up resets only those: its
// cost stays that of the entries made, not of the table.
void bin2_note(int kind, int side, long i) { g_b2w.made.push_back((uint32_t)((kind * 2 + side) * (kFast + 2) + i)); }
void bin2_words_reset() {
  const bin2_normal_entry none{-INFINITY, INFINITY};
  const bin2_tail_entry tnone{0, UINT64_MAX};
  auto unmake = [&](int kind, int side, long i) {
    if (kind == 0) g_b2w.normal[side][i] = none;
    if (kind == 1) g_b2w.tail[side][i] = tnone;
    if (kind == 2) g_b2w.kt[side][i] = kUnmade;
  };
  if (g_b2w.fresh) {
    for (int kind = 0; kind < 3; kind++)
      for (int side = 0; side < 2; side++)
        for (long i = 0; i < kFast + 2; i++) unmake(kind, side, i);
    g_b2w.fresh = false;
  } else {
    for (const uint32_t code : g_b2w.made) {
      const long i = code % (kFast + 2), ks = code / (kFast + 2);
      unmake((int)(ks / 2), (int)(ks % 2), i);
    }
  }
  g_b2w.made.clear();
}

// The largest k < 2^31 with (k / 2^31) a4 <= a, from the estimate a / a4
// 2^31 by steps, then (should the steps run long) by bisection, on the
// same expression (monotone in k).
uint32_t largest_k(double a, double a4) {
  auto pass = [&](uint32_t k) { return (k / 2147483648.0) * a4 <= a; };
  const double guess = a / a4 * 0x1p31;
  uint32_t k = guess <= 0 ? 0 : guess >= 0x7fffffff ? 0x7fffffffu : (uint32_t)guess;
  for (int step = 0; step < 8; step++) {
    if (!pass(k)) {
      if (k == 0) break;
      k--;
    } else if (k < 0x7fffffffu && pass(k + 1)) {
      k++;
    } else {
      return k;
    }
  }
  uint32_t lo = 0, hi = 0x80000000u;  // k = 0 passes; hi is past the draws
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if ((mid / 2147483648.0) * a4 <= a)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

// log(k / 2^31) for k >= 1 between two entries of a table over the bins of
// the double k (exponent and the first 7 bits of the fraction): entry i is
// the logarithm of bin i's lower end, entry i + 1 that of its upper end.
// Each is within 1e-14 of the exact value.
struct coarse_log_table {
  double L[31 * 128 + 1];
  coarse_log_table() {
    for (int e = 0; e < 31; e++)
      for (int j = 0; j < 128; j++) L[e * 128 + j] = std::log(std::ldexp(1 + j / 128.0, e - 31));
    L[31 * 128] = 0;
  }
};
const coarse_log_table g_coarse_log;
VDIST_HOT void coarse_log(uint32_t k, double &lo, double &hi) {
  const double x = static_cast<double>(k);
  uint64_t b;
  __builtin_memcpy(&b, &x, 8);
  const double *L = g_coarse_log.L + ((b >> 45) - (uint64_t(1023) << 7));
  lo = L[0];
  hi = L[1];
}

// The pair of bounds of offset X's tests (see g_b2w); NaN bounds (not
// reached by the offsets a round keeps) leave the entry to the direct way.
void bin2_bounds(const bin2_tests &t, double X, double &thrA, double &thrR) {
  if (X == 0) {
    thrA = thrR = 0;
  } else if (t.stamp & 1) {
    const double top = t.exact > t.accept ? t.exact : t.accept;
    thrA = thrR = t.reject < top ? t.reject : top;
  } else {
    thrA = t.reject < t.accept ? t.reject : t.accept;
    thrR = t.reject;
  }
}

// A normal region's entry.  W = log(U) - N^2/2 + c + kappa, so log(U) <=
// (thrA - c - kappa) - m + N^2/2 gives W <= thrA and log(U) > (thrR - c -
// kappa) + m + N^2/2 gives W > thrR: every term is below 100 in size (N^2/2
// and the bounds are of the size of log(np/q), log(U) of log(2^-31)), so
// the roundings of W, of the bounds and of the sums stay below 1e-13, far
// inside the margin m >= 1e-9.
void bin2_normal_make(bin2_normal_entry &e, const bin2_tests &t, double X, bool right) {
  double thrA, thrR;
  bin2_bounds(t, X, thrA, thrR);
  const double base = (right ? bin2.c : 0.0) + bin2.kappa;
  const double m = 1e-9 * (1 + std::fabs(thrA) + std::fabs(thrR) + std::fabs(base));
  e.A = std::isnan(thrA) ? -INFINITY : (thrA - base) - m;
  e.R = std::isnan(thrR) ? INFINITY : (thrR - base) + m;
}

// A tail's entry.  With Y = d - log(U2)/r, W = w0 + log(U3) - r Y + kappa is
// in exact arithmetic w0 + log(U2 U3) - r d + kappa, U2 U3 = k2 k3 / 2^62,
// so k2 k3 <= 2^62 exp(thrA - w0 + r d - kappa - m) gives W <= thrA and
// k2 k3 > 2^62 exp(thrR - w0 + r d - kappa + m) gives W > thrR: the
// roundings of the computed W stay below 1e-13 (r Y and r d below 100),
// those of exp and of the conversion are relative 1e-16.
uint64_t bin2_product_bound(double z) {
  if (!(z < 0)) return uint64_t(1) << 62;  // every product passes
  return static_cast<uint64_t>(std::ldexp(std::exp(z), 62));
}
void bin2_tail_make(bin2_tail_entry &e, const bin2_tests &t, double X, bool right) {
  double thrA, thrR;
  bin2_bounds(t, X, thrA, thrR);
  const auto &s = bin2;
  const double w0 = right ? s.d1 / s.nq : 0.0, rd = right ? s.r1 * s.d1 : s.r2 * s.d2;
  const double shift = -w0 + rd - s.kappa;
  const double m = 1e-9 * (1 + std::fabs(thrA) + std::fabs(thrR) + std::fabs(w0) + std::fabs(rd) + std::fabs(s.kappa));
  e.PA = std::isnan(thrA) ? 0 : bin2_product_bound(thrA + shift - m);
  e.PR = std::isnan(thrR) ? UINT64_MAX : bin2_product_bound(thrR + shift + m);
}

[[gnu::noinline]] void bin2_setup(double n, double p) {
  auto &s = bin2;
  s.n = n;
  s.p = p;
  s.q = 1 - p;
  s.np = n * p;
  s.nq = n * s.q;
  s.npq = n * p * s.q;
  s.d1 = std::floor(vdist::fmax(1, std::sqrt(s.npq * std::log(s.np * 0.5030082152040148 / s.q))));
  // n q 128/(pi p) overflows for a huge n and a small p (rbinom(1, 1e300,
  // 1e-299) was NaN): its log is then taken as a sum of logs.
  const double r2 = s.nq * 40.74366543152521 / p;
  const double l2 = std::isinf(r2) ? std::log(s.nq) + std::log(40.74366543152521) - std::log(p) : std::log(r2);
  s.d2 = std::floor(vdist::fmax(1, std::sqrt(s.npq * l2)));
  s.s1 = std::sqrt(s.npq) * (1 + s.d1 / (4 * s.np));
  s.s2 = std::sqrt(s.npq) * (1 + s.d2 / (4 * s.nq));
  s.r1 = s.d1 / (2 * s.s1 * s.s1);
  s.r2 = s.d2 / (2 * s.s2 * s.s2);
  s.c = 2 * s.d1 / s.np;
  s.a1 = std::exp(s.c) * s.s1 * 2.5066282746310007 / 2;
  s.a2 = s.a1 + s.s2 * 2.5066282746310007 / 2;
  s.a3 = s.a2 + std::exp((1 / s.nq - s.r1) * s.d1) / s.r1;
  s.a4 = s.a3 + std::exp(-s.d2 * s.r2) / s.r2;
  s.kappa = binom_kappa(s.np, s.nq, s.s2, s.d2);
  g_bin2_setup += 2;
  g_b2w.ready = false;
  g_b2w.calls = 0;
}

// The integer rounds' part of the set-up, made when a vector (or a run of
// one-at-a-time calls with the same parameters) first takes them.
[[gnu::noinline]] void bin2_words_prepare() {
  const auto &s = bin2;
  g_b2w.ready = true;
  bin2_words_reset();
  g_b2w.K1 = largest_k(s.a1, s.a4);
  g_b2w.K2 = largest_k(s.a2, s.a4);
  g_b2w.K3 = largest_k(s.a3, s.a4);
  g_b2w.fit = s.d1 < 0x1p40 && s.d2 < 0x1p40;
  g_b2w.s[0] = s.s1, g_b2w.s[1] = s.s2;
  g_b2w.d[0] = s.d1, g_b2w.d[1] = s.d2;
  g_b2w.r[0] = s.r1, g_b2w.r[1] = s.r2;
  g_b2w.lim[0] = s.nq, g_b2w.lim[1] = s.np;
  g_b2w.sign[0] = 1, g_b2w.sign[1] = -1;
  g_b2w.half_inv_r[0] = 0.5 / s.r1, g_b2w.half_inv_r[1] = 0.5 / s.r2;
  g_b2w.early_cut = s.d1 < 2.5 * s.s1 || s.d2 < 2.5 * s.s2;
  for (int side = 0; side < 2; side++) {
    g_b2w.d_up[side] = g_b2w.d[side] * (1 + 1e-12);
    g_b2w.d_down[side] = g_b2w.d[side] * (1 - 1e-12);
  }
}

// A tail's offset i from k2 the direct way: Y = delta - log(U2)/r, i =
// floor(Y) on the right, ceil(Y) on the left.  Y falls as k2 rises (each
// operation is monotone), so i does.
double bin2_tail_offset(int side, uint32_t k2) {
  const double Y = g_b2w.d[side] - std::log(k2 / 2147483648.0) / g_b2w.r[side];
  return side ? ceil_nonneg(Y) : floor_nonneg(Y);
}

// kt[side][j]: the largest k2 whose offset is at least j (0 when none is),
// found from the estimate 2^31 exp(-(j - delta) r) (j - 1 - delta on the
// left) by steps that double and then by bisection, with the direct
// offset, so exactly.
[[gnu::noinline]] uint32_t bin2_kt_make(int side, long j) {
  auto reaches = [&](uint32_t k) { return bin2_tail_offset(side, k) >= (double)j; };
  constexpr uint32_t kMax = 0x7fffffffu;
  const double z = (side ? j - 1 : j) - g_b2w.d[side];
  const double guess = 0x1p31 * std::exp(-z * g_b2w.r[side]);
  uint32_t k0 = guess >= kMax ? kMax : guess <= 1 ? 1 : (uint32_t)guess;
  uint32_t yes, no;  // reaches(yes) (or yes = 0), !reaches(no) (or no = 2^31)
  if (reaches(k0)) {
    yes = k0;
    uint32_t step = 1;
    for (;;) {
      if (yes >= kMax) {
        no = kMax + 1;
        break;
      }
      const uint32_t next = kMax - yes < step ? kMax : yes + step;
      if (!reaches(next)) {
        no = next;
        break;
      }
      yes = next;
      step *= 2;
    }
  } else {
    no = k0;
    uint32_t step = 1;
    for (;;) {
      if (no <= 1) {
        yes = 0;
        break;
      }
      const uint32_t next = no - 1 < step ? 1 : no - step;
      if (reaches(next)) {
        yes = next;
        break;
      }
      no = next;
      step *= 2;
    }
  }
  while (no - yes > 1) {
    const uint32_t mid = yes + (no - yes) / 2;
    if (reaches(mid))
      yes = mid;
    else
      no = mid;
  }
  g_b2w.kt[side][j] = yes;
  bin2_note(2, side, j);
  return yes;
}
VDIST_HOT uint32_t bin2_kt(int side, long j) {
  const uint32_t v = g_b2w.kt[side][j];
  return __builtin_expect(v != kUnmade, 1) ? v : bin2_kt_make(side, j);
}


// The rounds the entries leave open, the direct way; the entry is made (or
// remade once the exact ratio is known).
[[gnu::noinline]] bool bin2_normal_slow(double X, long i, bool right, uint32_t kU, double NN, double n, double p) {
  const bin2_tests &t = bin2_tests_of(X);
  const bool take = bin2_accepts(t, std::log(kU / 2147483648.0) - NN + (right ? bin2.c : 0.0) + bin2.kappa, X, n, p);
  if (i <= kFast) {
    bin2_normal_make(g_b2w.normal[!right][i], t, X, right);
    bin2_note(0, !right, i);
  }
  return take;
}
[[gnu::noinline]] bool bin2_tail_slow(double X, long i, bool right, uint32_t k2, uint32_t k3, double n, double p) {
  const auto &s = bin2;
  const double dd = right ? s.d1 : s.d2, rr = right ? s.r1 : s.r2, w0 = right ? s.d1 / s.nq : 0.0;
  const bin2_tests &t = bin2_tests_of(X);
  const double Y = dd - std::log(k2 / 2147483648.0) / rr;
  const bool take = bin2_accepts(t, w0 + std::log(k3 / 2147483648.0) - rr * Y + s.kappa, X, n, p);
  if (i <= kFast) {
    bin2_tail_make(g_b2w.tail[!right][i], t, X, right);
    bin2_note(1, !right, i);
  }
  return take;
}

// rbinom2 with Super-Duper's words: the same uniforms and decisions, the
// region chosen from k against K1..K3, the normal by norm_words, a normal
// region's round decided from the coarse table's bounds of log(U) and a
// tail's from the product of its two integers (see the entries above).
// One round: whether it accepts, and its X in `value` (when it does, and
// often when it does not).  With kValues the quick decisions are kept
// values, not branches, so that a caller may take them without a branch.
template <bool kValues, class Words> VDIST_HOT bool bin2_round_words(Words &draw, double n, double p, double &value) {
  const auto &g = g_b2w;
  {
    const uint32_t k = draw.next_k();
    if (k <= g.K2) {
      const int side = k > g.K1;
      double T, kUd;
      const double N = vdist::norm_words_tk(draw, kMaxRounds, T, kUd);
      if (__builtin_expect(std::isnan(N), 0)) {  // no normal: the direct way draws U and refuses
        draw.next_k();
        return false;
      }
      // Y >= delta, Y = |T / kU| sigma, first from |T| sigma against
      // delta (1 +- 1e-12) kU, so that the branch need not wait for the
      // division: the relative margin covers the five roundings.  (Where the
      // cut is frequent: delta < 2.5 sigma on a side; the same choice for
      // both sides, or its branch would follow the side.)
      const double Y = std::fabs(N) * g.s[side];
      if (g.early_cut) {
        const double lhs = std::fabs(T) * g.s[side];
        if (lhs > g.d_up[side] * kUd) return false;
        if (__builtin_expect(!(lhs < g.d_down[side] * kUd), 0) && Y >= g.d[side]) return false;
      } else if (Y >= g.d[side]) {
        return false;
      }
      // floor(Y) on the right, ceil(Y) on the left (Y < delta < 2^40)
      const long f = (long)Y;
      const long i = f + (side & ((double)f < Y));
      const double m = (double)i;
      if (m > g.lim[side]) return false;  // X > nq or X < -np
      const double X = g.sign[side] * m;
      value = X;
      const uint32_t kU = draw.next_k();
      const double NN = N * N / 2;
      if (__builtin_expect(i <= kFast, 1)) {
        const bin2_normal_entry &e = g.normal[side][i];
        double lo, hi;
        coarse_log(kU, lo, hi);
        unsigned take = hi <= e.A + NN, refuse = lo > e.R + NN;
        if constexpr (kValues) asm("" : "+r"(take), "+r"(refuse));  // values, not branches
        if (__builtin_expect(take | refuse, 1)) return take;
      }
      return bin2_normal_slow(X, i, side == 0, kU, NN, n, p);
    }
    const int side = k > g.K3;
    const uint32_t k2 = draw.next_k();
    // the offset i: a guess from the coarse logarithm, then the thresholds
    // kt, which give the direct offset
    double lo2, hi2;
    coarse_log(k2, lo2, hi2);
    const double Y0 = g.d[side] - (lo2 + hi2) * g.half_inv_r[side];
    long i = kFast + 1;
    if (__builtin_expect(Y0 < kFast - 2, 1)) {
      i = (long)Y0 + side;
      if (k2 > bin2_kt(side, i)) {
        do --i;
        while (k2 > bin2_kt(side, i));
      } else {
        while (i < kFast && k2 <= bin2_kt(side, i + 1)) ++i;
        if (i == kFast) i = kFast + 1;  // maybe beyond
      }
    }
    const double m = i <= kFast ? (double)i : bin2_tail_offset(side, k2);
    if (m > g.lim[side]) return false;  // X > nq or X < -np
    const double X = g.sign[side] * m;
    value = X;
    const uint32_t k3 = draw.next_k();
    if (__builtin_expect(i <= kFast, 1)) {
      const bin2_tail_entry &e = g.tail[side][i];
      const uint64_t P = uint64_t(k2) * k3;
      unsigned take = P <= e.PA, refuse = P > e.PR;
      if constexpr (kValues) asm("" : "+r"(take), "+r"(refuse));
      if (__builtin_expect(take | refuse, 1)) return take;
    }
    return bin2_tail_slow(X, i, side == 0, k2, k3, n, p);
  }
}

template <class Words> VDIST_HOT double rbinom2_words(Words &draw, double n, double p) {
  for (long round = 0; round < kMaxRounds; round++) {
    double value;
    if (bin2_round_words<false>(draw, n, p, value)) return bin2.np + value;
  }
  return NAN;
}

// Rejection binomial for whole n p >= 7 and p <= 1/2; returns np + X.
template <class Draw> VDIST_HOT double rbinom2(Draw &draw, double n, double p) {
  const auto &s = bin2;
  if (n != s.n || p != s.p) bin2_setup(n, p);
  // Super-Duper's integer rounds once 256 calls in a row have had these
  // parameters (their entries are made as needed, which pays only over
  // many deviates; calls whose parameters change keep the rounds below)
  if constexpr (Draw::kIntegers)
    if (__builtin_expect(g_b2w.ready || ++g_b2w.calls >= 256, 1)) {
      if (!g_b2w.ready) bin2_words_prepare();
      if (__builtin_expect(g_b2w.fit, 1)) return rbinom2_words(draw, n, p);
    }
  const double np = s.np, nq = s.nq, d1 = s.d1, d2 = s.d2, r1 = s.r1, r2 = s.r2, kappa = s.kappa;
  for (long round = 0; round < kMaxRounds; round++) {
    const double u = draw() * s.a4;
    if (u <= s.a2) {
      // the normal regions: W = log(U) - N^2/2 (+ c on the right) + kappa
      const bool right = u <= s.a1;
      const double N = vdist::norm_with(draw, kMaxRounds);
      const double Y = std::fabs(N) * (right ? s.s1 : s.s2);
      if (Y >= (right ? d1 : d2)) continue;
      const double X = right ? floor_nonneg(Y) : -ceil_nonneg(Y);  // floor(Y) or floor(-Y)
      if (right ? X > nq : X < -np) continue;
      const double U = draw();
      const double NN = N * N / 2;
      const double c = right ? s.c : 0.0;
      const bin2_tests &t = bin2_tests_of(X);
      double lo, hi;
      log_range_of<Draw>(U, lo, hi);
      const int quick = bin2_quick(lo - NN + c + kappa, hi - NN + c + kappa, t);
      if (quick > 0) return np + X;
      if (quick < 0) continue;
      if (bin2_accepts(t, std::log(U) - NN + c + kappa, X, n, p)) return np + X;
      continue;
    }
    // the exponential tails: Y from log(U2), W from Y and log(U3)
    const bool right = u <= s.a3;
    const double dd = right ? d1 : d2, rr = right ? r1 : r2, w0 = right ? d1 / nq : 0.0;
    const double U2 = draw();
    double lo2, hi2;
    log_range_of<Draw>(U2, lo2, hi2);
    double Ylo = dd - hi2 / rr, Yhi = dd - lo2 / rr;  // Y falls as log(U2) rises
    double X = right ? floor_nonneg(Ylo) : -ceil_nonneg(Ylo);
    const double Xhi = right ? floor_nonneg(Yhi) : -ceil_nonneg(Yhi);
    if (__builtin_expect(X != Xhi, 0)) {
      Ylo = Yhi = dd - std::log(U2) / rr;
      X = right ? floor_nonneg(Ylo) : -ceil_nonneg(Ylo);
    }
    if (right ? X > nq : X < -np) continue;
    const double U3 = draw();
    double lo3, hi3;
    log_range_of<Draw>(U3, lo3, hi3);
    const bin2_tests &t = bin2_tests_of(X);
    // W = w0 + log(U3) - rr Y + kappa rises with log(U3) and falls with Y
    const double Wlo = w0 + lo3 - rr * Yhi + kappa, Whi = w0 + hi3 - rr * Ylo + kappa;
    const int quick = bin2_quick(Wlo, Whi, t);
    if (quick > 0) return np + X;
    if (quick < 0) continue;
    const double Y = dd - std::log(U2) / rr;
    if (bin2_accepts(t, w0 + std::log(U3) - rr * Y + kappa, X, n, p)) return np + X;
  }
  return NAN;
}

// S_rbinom after its parameter checks.
template <class Draw> VDIST_HOT double rbinom_half(Draw &draw, double n, double p) {
  if (n * p <= 7) return rbinom1(draw, n, p);
  const double pp = floor_nonneg(n * p) / n;
  const double X = floor_nonneg(0.5 + rbinom2(draw, n, pp));
  if (X != n && pp != p) return X + rbinom1_topup(draw, n - X, (p - pp) / (1 - pp));
  return X;
}
template <class Draw> VDIST_HOT double rbinom(Draw &draw, double n, double p) {
  if (p <= 0) return 0;
  if (p >= 1) return n;
  if (p > 0.5) return n - rbinom_half(draw, n, 1 - p);
  return rbinom_half(draw, n, p);
}

// rbinom's choices for one (n, p), made once for a vector of deviates.
struct binom_plan {
  enum { kZero, kAll, kWaiting, kRejection } method;
  bool flip;        // n less a deviate of probability 1 - p
  double n, p, pp;  // p <= 1/2 after the flip; pp = floor(n p) / n
  bool remainder;   // a waiting-time top-up at (p - pp) / (1 - pp)
  double rp;
};
binom_plan binom_plan_of(double n, double p) {
  binom_plan b{};
  b.n = n;
  if (p <= 0) {
    b.method = binom_plan::kZero;
    return b;
  }
  if (p >= 1) {
    b.method = binom_plan::kAll;
    return b;
  }
  b.flip = p > 0.5;
  b.p = b.flip ? 1 - p : p;
  if (n * b.p <= 7) {
    b.method = binom_plan::kWaiting;
    return b;
  }
  b.method = binom_plan::kRejection;
  b.pp = floor_nonneg(n * b.p) / n;
  b.remainder = b.pp != b.p;
  b.rp = (b.p - b.pp) / (1 - b.pp);
  return b;
}
template <class Draw> VDIST_HOT double rbinom_planned(Draw &draw, const binom_plan &b) {
  double x;
  switch (b.method) {
    case binom_plan::kZero: return 0;
    case binom_plan::kAll: return b.n;
    case binom_plan::kWaiting: x = rbinom1(draw, b.n, b.p); break;
    default:
      x = floor_nonneg(0.5 + rbinom2(draw, b.n, b.pp));
      if (x != b.n && b.remainder) x += rbinom1_topup(draw, b.n - x, b.rp);
  }
  return b.flip ? b.n - x : x;
}

// The Poisson tests of offset X after W is known, kept per set-up like the
// binomial's: accept when W <= first (-t for X >= 0), reject when
// W > reject (for X < 0 both W > -t and W > s), accept when W <= accept,
// else compare with the exact log ratio.
struct pois_tests {
  double first, reject, accept, exact;
  uint64_t stamp;
};
pois_tests g_pois_tests[2 * kOffsets + 1], g_pois_far;
uint64_t g_pois_setup = 0;

void pois_fill(pois_tests &e, double X) {
  const double mu = pois.mu;
  const double t = X * (X + 1) / (2 * mu);
  const double s = ((2 * X + 1) / (6 * mu) - 1) * t;
  const double m = X + 1 <= 0 ? X + 1 : 0;
  e.first = X >= 0 ? -t : -INFINITY;
  e.reject = X >= 0 ? s : vdist::fmin(-t, s);
  e.accept = s - t * t / (3 * (mu + m));
  e.exact = NAN;
}

[[gnu::noinline]] const pois_tests &pois_tests_made(double X) {
  if (!(std::fabs(X) <= kOffsets)) {  // (and a NaN X)
    pois_fill(g_pois_far, X);
    g_pois_far.stamp = 0;
    return g_pois_far;
  }
  pois_tests &e = g_pois_tests[(long)X + kOffsets];
  pois_fill(e, X);
  e.stamp = g_pois_setup;
  return e;
}
VDIST_HOT const pois_tests &pois_tests_of(double X) {
  if (__builtin_expect(std::fabs(X) <= kOffsets, 1)) {
    const pois_tests &e = g_pois_tests[(long)X + kOffsets];
    if (__builtin_expect((e.stamp & ~uint64_t(1)) == g_pois_setup, 1)) return e;
  }
  return pois_tests_made(X);
}

[[gnu::noinline]] double pois_exact(const pois_tests &ec, double X) {
  pois_tests &e = const_cast<pois_tests &>(ec);
  if (!(e.stamp & 1)) {
    const double mu = pois.mu;
    e.exact = X * std::log(mu) - std::lgamma(mu + X + 1) + std::lgamma(mu + 1);
    e.stamp |= 1;
  }
  return e.exact;
}

// The quick thresholds of the Super-Duper rounds (see rpois_words), one
// entry per offset X.  The direct tests accept W when W <= first or (W <=
// reject and (W <= accept or W <= exact)), that is when W <= A = max(first,
// min(reject, accept)) or (W <= R = max(first, reject) and W <= exact): if
// W > first, W <= R means W <= reject; and W <= min(reject, accept) passes
// the reject and accept tests.  So a round accepts exactly when W <= T =
// max(A, min(R, exact)); below A it needs no exact ratio, above R it
// refuses.  An entry holds the middle of [A, R] (of [T, T] once the exact
// ratio of X has been worked out) and its half width plus the margin M:
// a round's estimate W' (within M/2 of W, see rpois_words) is decided when
// |W' - middle| >= half, accepting when W' <= middle.  Then W' lies below
// A - M or above R + M, less roundings (below 2^-30 for thresholds up to
// 2^20 in size), so W lies below A or above R.  An entry not yet made in
// this set-up, one beyond the table and an uncertain offset have half width
// infinity (never decided); a refused X has middle -infinity and half width
// 0 (always refused but for a NaN W, whose round the direct tests refuse
// too).  Thresholds above 2^20 in size never get an entry.
struct pois_quick {
  double mid, half;
};
constexpr long kQuick = 8192;
constexpr double kQuickMargin = 0x1p-13;
constexpr long kBeyond = 2 * kQuick + 1, kRefused = 2 * kQuick + 2;  // after the offsets' entries
pois_quick g_pois_quick[2 * kQuick + 3];
int32_t g_pois_quick_made[2 * kQuick + 1];
long g_pois_quick_count = -1;  // entries made in this set-up; -1 before the first

[[gnu::noinline]] void pois_quick_clear() {
  if (g_pois_quick_count < 0) {
    for (auto &q : g_pois_quick) q = {0, INFINITY};
    g_pois_quick[kRefused] = {-INFINITY, 0};
  } else {
    for (long i = 0; i < g_pois_quick_count; i++) g_pois_quick[g_pois_quick_made[i]] = {0, INFINITY};
  }
  g_pois_quick_count = 0;
}

bool pois_quick_has(double X) {
  return std::fabs(X) <= kQuick && !std::isinf(g_pois_quick[(long)X + kQuick].half);
}

// The entry of X from its direct tests (and its exact ratio when known).
void pois_quick_make(double X, const pois_tests &e) {
  if (!(std::fabs(X) <= kQuick)) return;
  const long j = (long)X + kQuick;
  const double A = vdist::fmax(e.first, vdist::fmin(e.reject, e.accept)), R = vdist::fmax(e.first, e.reject);
  double lo = A, hi = R;
  if (e.stamp & 1) lo = hi = vdist::fmax(A, vdist::fmin(R, e.exact));
  if (!(std::fabs(lo) <= 0x1p20 && std::fabs(hi) <= 0x1p20)) return;
  if (std::isinf(g_pois_quick[j].half)) g_pois_quick_made[g_pois_quick_count++] = (int32_t)j;
  g_pois_quick[j] = {(lo + hi) / 2, (hi - lo) / 2 + kQuickMargin};
}

// The Poisson set-up for lambda >= 8.
[[gnu::noinline]] void pois_setup(double lambda) {
  auto &P = pois;
  P.lambda = lambda;
  P.mu = std::floor(lambda);
  P.delta = vdist::fmax(
      6, vdist::fmin(P.mu, std::floor(std::sqrt(2 * P.mu * std::log(40.74366543152521 * P.mu)))));
  P.d = 2 * P.mu + P.delta;
  P.c1 = std::sqrt(kPi * P.mu / 2);
  P.c2 = P.c1 + std::sqrt(kPi * P.d / 4) * std::exp(1 / P.d);
  P.c3 = P.c2 + 1;
  P.c4 = P.c3 + 1.0129030479320018;
  P.c = P.c4 + (2 * P.d / P.delta) * std::exp(-P.delta * (1 + P.delta / 2) / P.d);
  P.kappa = pois_kappa(P.mu);
  P.lr = std::log(lambda / P.mu);
  P.sqrt_mu = std::sqrt(P.mu);
  P.sqrt_half_d = std::sqrt(P.d / 2);
  g_pois_setup += 2;
  P.words = false;
  if (g_pois_quick_count > 0) pois_quick_clear();
}

// The constants of the Super-Duper rounds (see rpois_words), made when a
// set-up first goes that way.
[[gnu::noinline]] void pois_words_setup() {
  auto &P = pois;
  // u = (k / 2^31) c rounds monotonely in the word k (k / 2^31 is exact),
  // so u <= cj holds exactly for the words up to the last that passes
  P.k1 = largest_k(P.c1, P.c);
  P.k2 = largest_k(P.c2, P.c);
  P.k3 = largest_k(P.c3, P.c);
  P.k4 = largest_k(P.c4, P.c);
  P.tail_q = 2 * P.d / P.delta;
  P.tail_r = P.delta / P.d;
  P.tail_ey = P.tail_q * 0x1p-15 + 0x1p-40 * (P.delta + 22 * P.tail_q);
  if (g_pois_quick_count < 0) pois_quick_clear();
  P.words = true;
}

// Multiplication method for lambda < 8 (a = e^-lambda).
template <class Draw> VDIST_HOT double rpois_small(Draw &draw, double a) {
  double prod = 1, k = -1;
  do {
    prod *= draw();
    k += 1;
  } while (prod >= a);
  return k;
}

// Rejection method for lambda >= 8.  W is base + E with E = -log(U2) -
// kappa and a base that depends on the region (in the right tail on Y,
// from log(U3)), then negated, so the final W rises with both logarithms:
// the round is decided from their bounds as the binomial's (see
// bin2_quick), the accepted W again a set closed downwards.  (Region X = 0
// adds a base of 0 to E, which changes at most the sign of a zero W.)
template <class Draw> VDIST_HOT double rpois_large(Draw &draw, double lambda) {
  const auto &P = pois;
  if (lambda != P.lambda) pois_setup(lambda);
  const double mu = P.mu, d = P.d, delta = P.delta, lr = P.lr, kappa = P.kappa;
  for (long round = 0; round < kMaxRounds; round++) {
    const double u = draw() * P.c;
    const double U2 = draw();
    double lo2, hi2;  // (made before the region is known: every round needs them)
    log_range_of<Draw>(U2, lo2, hi2);
    double X, base_lo, base_hi, U3 = 0;
    if (u <= P.c2) {  // the normal regions
      const bool left = u <= P.c1;
      const double N = vdist::norm_with(draw, kMaxRounds);
      if (left) {
        X = -ceil_nonneg(std::fabs(N) * P.sqrt_mu);  // floor(-|N| sqrt(mu))
        if (X < -mu) continue;
        base_lo = base_hi = X * lr + N * N / 2;
      } else {
        const double Y = 1 + std::fabs(N) * P.sqrt_half_d;
        X = ceil_nonneg(Y);
        if (X > delta) continue;
        base_lo = base_hi = X * lr + (Y - 2) * Y / d;
      }
    } else if (u <= P.c4) {
      const bool zero = u <= P.c3;
      X = zero ? 0 : 1;
      base_lo = base_hi = zero ? 0.0 : lr - 1.0 / 78;  // the X = 1 region is e^(1/78) wide
    } else {
      U3 = draw();
      double lo3, hi3;
      log_range_of<Draw>(U3, lo3, hi3);
      double Ylo = delta - hi3 * 2 * d / delta, Yhi = delta - lo3 * 2 * d / delta;  // Y falls as log(U3) rises
      X = ceil_nonneg(Ylo);
      if (__builtin_expect(X != ceil_nonneg(Yhi), 0)) {
        Ylo = Yhi = delta - std::log(U3) * 2 * d / delta;
        X = ceil_nonneg(Ylo);
      }
      base_lo = X * lr + (1 + Ylo / 2) * delta / d;  // the base rises with Y
      base_hi = X * lr + (1 + Yhi / 2) * delta / d;
    }
    const pois_tests &t = pois_tests_of(X);
    const double Wlo = -(base_hi + (-lo2 - kappa)), Whi = -(base_lo + (-hi2 - kappa));
    if (Whi <= t.first || (Whi <= t.reject && Whi <= t.accept)) return mu + X;
    if (Wlo > t.first && Wlo > t.reject) continue;
    double base = base_lo;
    if (u > P.c4) {
      const double Y = delta - std::log(U3) * 2 * d / delta;
      base = X * lr + (1 + Y / 2) * delta / d;
    }
    const double W = -(base + (-std::log(U2) - kappa));
    if (W <= t.first) return mu + X;
    if (W > t.reject) continue;
    if (W <= t.accept) return mu + X;
    if (W <= pois_exact(t, X)) return mu + X;
  }
  return NAN;
}

// A round the quick thresholds leave open, the direct way: the C library's
// logarithms, the tail's Y and X again from log(U3), and the direct tests.
// X is the round's offset (the tail's is made here); base is exact except
// in the tail.
struct pois_decision {
  double X;
  int accept;
};
[[gnu::noinline]] pois_decision pois_open(double X, double base, double Wq, double U2, double U3, bool tail,
                                          bool sure) {
  const auto &P = pois;
  const double d = P.d, delta = P.delta;
  if (sure && std::fabs(X) <= kQuick && !pois_quick_has(X)) {
    // an offset without its entry yet: make it, and decide from the
    // round's estimate Wq if the entry can
    pois_quick_make(X, pois_tests_of(X));
    const pois_quick &q = g_pois_quick[(long)X + kQuick];
    if (!(std::fabs(Wq - q.mid) < q.half)) return {X, Wq - q.mid <= 0};
  }
  if (tail) {
    const double Y = delta - std::log(U3) * 2 * d / delta;
    X = ceil_nonneg(Y);
    base = X * P.lr + (1 + Y / 2) * delta / d;
  }
  const double W = -(base + (-std::log(U2) - P.kappa));
  const pois_tests &t = pois_tests_of(X);
  bool accept;
  if (W <= t.first)
    accept = true;
  else if (W > t.reject)
    accept = false;
  else if (W <= t.accept)
    accept = true;
  else
    accept = W <= pois_exact(t, X);
  pois_quick_make(X, t);
  return {X, accept};
}

// The two normal regions' constants, right and left (see rpois_words).
struct pois_side {
  double scale, shift, limit, sub, div, sign, take_abs, take_y;
};

// Means up to this go the Super-Duper way below; their offsets, bases and
// thresholds stay far below the sizes the margins allow for.
constexpr double kWordsMaxMu = 0x1p24;

// count deviates for the set-up lambda >= 8, mu <= kWordsMaxMu, from
// Super-Duper words: the rounds of rpois_large, drawing the same uniforms
// in the same order, one round after another with no branch on a round's
// outcome (the value goes to out[i] each round and i advances when it is
// accepted), so that the next round's work need not wait for the decision;
// a deviate that no round accepts in kMaxRounds rounds is NaN, as there.
//
// The region is chosen on the word of the first uniform (P.k1 ... P.k4, the
// exact thresholds); the normal regions' side by a row of constants, and a
// refused offset (X < -mu, X > delta) takes the entry that refuses.  Each
// round is decided from one estimate W' of its W: W' = L + kappa - base
// with L the table logarithm of U2 (log_near), and in the tail the offset
// and base from the table logarithm of U3, Y' = delta - L3 (2d / delta).
// Why the decisions are the direct ones: log_near lies within e = 2^-16 +
// 1e-14 (1 - L) < 1.6e-5 of the C library's log (U >= 2^-31, |L| < 22); the
// bases of the normal and X = 0, 1 regions are made by the direct
// expressions, so W' - W is e plus roundings of terms below 2^7 (about
// 1e-14); in the tail |Y' - Y| <= e 2d/delta + roundings, which tail_ey
// covers, so the offset is the direct one when ceil(Y' -+ tail_ey) agree,
// and the base, (1 + Y/2) delta/d, moves by at most e plus roundings.  So
// |W' - W| < 3.3e-5 < M/2, and an entry that decides W' (see pois_quick)
// decides W as the direct tests do.  Every other round goes to pois_open.
VDIST_HOT void rpois_words(vdist::SuperDuperWords &draw, double *out, long count) {
  const auto &P = pois;
  const double mu = P.mu, d = P.d, delta = P.delta, lr = P.lr, kappa = P.kappa;
  const double sqrt_mu = P.sqrt_mu, sqrt_half_d = P.sqrt_half_d;
  const double tail_q = P.tail_q, tail_r = P.tail_r, tail_ey = P.tail_ey;
  const uint32_t k1 = P.k1, k2 = P.k2, k3 = P.k3, k4 = P.k4;
  const pois_quick *const quick = g_pois_quick;
  const double one_base = lr - 1.0 / 78;  // the X = 1 region is e^(1/78) wide
  const pois_side sides[2] = {{sqrt_half_d, 1, delta, 2, d, 1, 0, 1}, {sqrt_mu, 0, mu, 0, 2, -1, 1, 0}};
  long i = 0, rounds = 0;
  while (i < count) {
    const uint32_t w1 = draw.next_k();
    const double U2 = draw.next_k() * 0x1p-31;
    double width;
    const double Lk = log_near(U2, width) + kappa;
    double X, base, U3 = 0;
    bool ok = true, sure = true, tail = false;
    if (w1 <= k2) {  // the normal regions
      const pois_side &side = sides[w1 <= k1];
      const double N = vdist::norm_words(draw, kMaxRounds);
      // left: X = floor(-|N| sqrt(mu)), base X lr + N^2/2, refused when X < -mu;
      // right: Y = 1 + |N| sqrt(d/2), X = ceil(Y), base X lr + (Y - 2) Y / d,
      // refused when X > delta.  The same numbers: adding 0 to a product
      // that is not negative leaves it as it is, as does subtracting 0 and
      // multiplying by 1 or -1 (-C is -0 for C = 0, as -ceil(0)); V is |N|
      // or Y exactly (a finite number plus 0 times another), and N N = |N| |N|.
      const double aN = std::fabs(N);
      const double Y = aN * side.scale + side.shift;
      const double C = ceil_nonneg(Y);
      X = C * side.sign;
      ok = C <= side.limit;
      const double V = aN * side.take_abs + Y * side.take_y;
      base = X * lr + ((V - side.sub) * V) / side.div;
    } else if (w1 <= k4) {  // X = 0 and X = 1
      const bool zero = w1 <= k3;
      X = (double)!zero;
      base = X * one_base + 0.0;  // 0 or lr - 1/78 (+0 either way at X = 0)
    } else {  // the exponential tail
      tail = true;
      U3 = draw.next_k() * 0x1p-31;
      const double Y = delta - log_near(U3, width) * tail_q;
      X = ceil_nonneg(Y - tail_ey);
      sure = X == ceil_nonneg(Y + tail_ey);
      base = X * lr + (1 + Y * 0.5) * tail_r;
    }
    const double W = Lk - base;
    uint64_t j = (uint64_t)((int64_t)X + kQuick);
    j = j <= 2 * kQuick ? j : kBeyond;
    j = ok ? j : kRefused;
    j = sure ? j : kBeyond;
    const double from_mid = W - quick[j].mid;
    int accept = from_mid <= 0;
    if (__builtin_expect(std::fabs(from_mid) < quick[j].half, 0)) {
      const pois_decision o = pois_open(X, base, W, U2, U3, tail, sure);
      X = o.X;
      accept = o.accept;
    }
    out[i] = mu + X;
    i += accept;
    rounds = (rounds + 1) & ((long)accept - 1);
    if (__builtin_expect(rounds == kMaxRounds, 0)) {
      out[i++] = NAN;
      rounds = 0;
    }
  }
}

// The cached e^-lambda for lambda < 8.
VDIST_HOT double pois_small_setup(double lambda) {
  if (lambda != pois.lambda) {
    pois.lambda = lambda;
    pois.a = std::exp(-lambda);
  }
  return pois.a;
}

// S_rpois after its parameter checks.
template <class Draw> VDIST_HOT double rpois(Draw &draw, double lambda) {
  if (lambda < 8) return rpois_small(draw, pois_small_setup(lambda));
  return rpois_large(draw, lambda);
}

bool rpois_bad(double lambda) { return !(lambda >= 0) || std::isinf(lambda); }  // NaN, negative, infinite

// From a variance of 1e36 on, forty standard deviations are less than half
// an ulp of the mean, so every deviate rounds to the mean, and the
// rejection methods' set-up breaks down in rounding (NaN from a mean of
// about 1e250 on): such a deviate is its mean, drawn without uniforms.
constexpr double kRoundedVariance = 1e36;
bool rpois_rounded(double lambda) { return lambda >= kRoundedVariance; }
bool rbinom_rounded(double n, double p) { return n * p * (1 - p) >= kRoundedVariance; }
bool rbinom_bad(double n, double p) {
  return !std::isfinite(n) || n < 0 || n != floor_nonneg(n) || std::isnan(p);
}

// f(draw) with the current generator, for Super-Duper from its words held
// in registers.
template <class F> VDIST_HOT double draw_one(F f) {
  if (vdist::rng_core.which == 0) {
    auto draw = vdist::SuperDuperWords::load();
    const double x = f(draw);
    draw.store();
    return x;
  }
  vdist::GlobalDraw draw;
  return f(draw);
}

// count values of f(draw) into out, likewise.
template <class F> VDIST_HOT void fill_from(double *out, long count, F f) {
  if (vdist::rng_core.which == 0) {
    auto draw = vdist::SuperDuperWords::load();
    for (long i = 0; i < count; i++) out[i] = f(draw);
    draw.store();
  } else {
    vdist::GlobalDraw draw;
    for (long i = 0; i < count; i++) out[i] = f(draw);
  }
}

}  // namespace

// Poisson deviate with mean lambda.
double S_rpois(double lambda) {
  if (rpois_bad(lambda)) return NAN;
  if (rpois_rounded(lambda)) return lambda;
  return draw_one([lambda](auto &draw) VDIST_HOT_LAMBDA { return rpois(draw, lambda); });
}

// Binomial deviate for a whole size n >= 0 and 0 <= p <= 1.
double S_rbinom(double n, double p) {
  if (rbinom_bad(n, p)) return NAN;
  if (rbinom_rounded(n, p)) return n * p;
  return draw_one([n, p](auto &draw) VDIST_HOT_LAMBDA { return rbinom(draw, n, p); });
}

// count deviates of one mean: the values and the stream of count calls of
// S_rpois, the checks made once.
void vdist::rpois_fill(double *out, long count, double lambda) {
  if (rpois_bad(lambda) || rpois_rounded(lambda)) {
    for (long i = 0; i < count; i++) out[i] = rpois_bad(lambda) ? NAN : lambda;
    return;
  }
  if (lambda < 8) {
    const double a = pois_small_setup(lambda);
    fill_from(out, count, [a](auto &draw) VDIST_HOT_LAMBDA { return rpois_small(draw, a); });
    return;
  }
  // Super-Duper vectors of some length go the words' way (its constants and
  // entries are made once per set-up; a one-at-a-time call or a short
  // vector takes the bounds' way, which makes no entries).
  if (vdist::rng_core.which == 0 && count >= 16) {
    if (lambda != pois.lambda) pois_setup(lambda);
    if (pois.mu <= kWordsMaxMu) {
      if (!pois.words) pois_words_setup();
      auto draw = vdist::SuperDuperWords::load();
      rpois_words(draw, out, count);
      draw.store();
      return;
    }
  }
  fill_from(out, count, [lambda](auto &draw) VDIST_HOT_LAMBDA { return rpois_large(draw, lambda); });
}

// Super-Duper's rejection rounds for a vector, round after round, each
// writing its value in place and moving on when it accepts, so that no
// branch waits on a round's outcome (the asm statements keep the outcomes
// values: the compiler would branch on them again); kMaxRounds refusals in
// a row give NaN, as rbinom2 does.  Where the rounds mostly accept (npq
// above about 150, measured) that branch is foreseen, and a deviate at a
// time (bin2_fill_deviates) is faster.
[[gnu::noinline]] void bin2_fill_rounds(double *out, long count, const binom_plan &b) {
  auto draw = vdist::SuperDuperWords::load();
  const double size = b.n, pp = b.pp, np = bin2.np;
  // floor(0.5 + (np + X)) is F + X, F = floor(0.5 + np), when n < 2^49:
  // np = n pp lies within F 2^-52 <= 1/8 of the whole F, and np + X and
  // 0.5 + (np + X) round by at most 1/8 each, so the sum stays within 3/8
  // of F + X + 1/2.  The deviate is then G + dir X, exactly.
  const bool whole = size < 0x1p49;
  const double F = floor_nonneg(0.5 + np);
  const double G = b.flip ? size - F : F, dir = b.flip ? -1.0 : 1.0;
  long i = 0, misses = 0;
  while (i < count) {
    double value = 0;
    long take = bin2_round_words<true>(draw, size, pp, value);
    asm("" : "+r"(take));
    if (__builtin_expect(whole, 1)) {
      out[i] = G + dir * value;
    } else {
      const double x = floor_nonneg(0.5 + (np + value));
      out[i] = b.flip ? size - x : x;
    }
    i += take;
    misses = (misses + 1) & (take - 1);
    if (__builtin_expect(misses >= kMaxRounds, 0)) {
      out[i++] = NAN;
      misses = 0;
    }
  }
  draw.store();
}
[[gnu::noinline]] void bin2_fill_deviates(double *out, long count, const binom_plan &b) {
  auto draw = vdist::SuperDuperWords::load();
  const double size = b.n, pp = b.pp;
  for (long i = 0; i < count; i++) {
    double x = floor_nonneg(0.5 + rbinom2_words(draw, size, pp));
    if (__builtin_expect(b.remainder, 0) && x != size) x += rbinom1_topup(draw, size - x, b.rp);
    out[i] = b.flip ? size - x : x;
  }
  draw.store();
}

// The waiting-time binomial's vector under Super-Duper: the set-up and all
// its steps made once, then the deviates from the words.
template <class Words> VDIST_HOT void bin1_fill_words(Words &draw, double *out, long count, const binom_plan &b) {
  const double n = b.n;
  if (n != bin1.n || b.p != bin1.p) bin1_setup(n, b.p);
  const int steps = n < 64 ? (int)n : 64;
  while (bin1.filled < steps) bin1_step(bin1.filled);
  const double G = b.flip ? n : 0, dir = b.flip ? -1.0 : 1.0;  // G + dir x is x, or n - x
  for (long i = 0; i < count; i++) out[i] = G + dir * bin1_words<Words, true>(draw, n);
}
[[gnu::noinline]] void bin1_fill_words(double *out, long count, const binom_plan &b) {
  auto draw = vdist::SuperDuperWords::load();
  bin1_fill_words(draw, out, count, b);
  draw.store();
}

// count deviates of one size and probability, as count calls of S_rbinom.
void vdist::rbinom_fill(double *out, long count, double n, double p) {
  if (rbinom_bad(n, p) || rbinom_rounded(n, p)) {
    for (long i = 0; i < count; i++) out[i] = rbinom_bad(n, p) ? NAN : n * p;
    return;
  }
  const binom_plan b = binom_plan_of(n, p);
  if (b.method == binom_plan::kWaiting && vdist::rng_core.which == 0 && count >= 64) {
    bin1_fill_words(out, count, b);
    return;
  }
  if (b.method == binom_plan::kRejection && vdist::rng_core.which == 0 && count > 0) {
    // Super-Duper's rejection rounds without the per-deviate choices: the
    // set-up made once (as the first call would), then rbinom_planned's steps.
    if (b.n != bin2.n || b.pp != bin2.p) bin2_setup(b.n, b.pp);
    // (vectors long enough to pay for the entries they make, about the
    // offsets up to delta1 + delta2, or whose set-up has them already)
    if (!g_b2w.ready && count >= 256 && count >= 8 * (bin2.d1 + bin2.d2)) bin2_words_prepare();
    if (g_b2w.ready && g_b2w.fit) {
      if (!b.remainder && bin2.npq < 150)
        bin2_fill_rounds(out, count, b);
      else
        bin2_fill_deviates(out, count, b);
      return;
    }
  }
  fill_from(out, count, [&b](auto &draw) VDIST_HOT_LAMBDA { return rbinom_planned(draw, b); });
}

double vdist::rbinom2_from_integers(const unsigned *k, long count, long *used, double n, double p) {
  struct Given {
    const unsigned *k;
    long count, pos;
    uint32_t next_k() { return pos < count ? k[pos++] : (pos = count + 1, 1u); }
  } draw{k, count, 0};
  if (n != bin2.n || p != bin2.p) bin2_setup(n, p);
  if (!g_b2w.ready) bin2_words_prepare();
  const double x = g_b2w.fit ? rbinom2_words(draw, n, p) : NAN;
  *used = draw.pos;
  return x;
}

namespace {
// Given integers in place of the generator's words (for the tests).
struct GivenWords {
  static constexpr bool kIntegers = true;
  const unsigned *k;
  long count, pos;
  uint32_t next_k() { return pos < count ? k[pos++] : (pos = count + 1, 1u); }
  double operator()() { return next_k() / 2147483648.0; }
};
}  // namespace

double vdist::rbinom1_from_integers(const unsigned *k, long count, long *used, double n, double p, int way) {
  GivenWords draw{k, count, 0};
  double x = NAN;
  if (way == 0) {
    if (n != bin1.n || p != bin1.p) bin1_setup(n, p);
    x = bin1_words(draw, n);
  } else if (way == 1) {
    x = rbinom1_topup(draw, n, p);
  } else {
    binom_plan b = binom_plan_of(n, p);
    bin1_fill_words(draw, &x, 1, b);
  }
  *used = draw.pos;
  return x;
}

// Negative binomial: a Poisson deviate with a gamma-distributed mean.
double S_rnbinom(double n, double p) {
  const double g = S_rgamma(n);
  return S_rpois(g * (1 - p) / p);
}
