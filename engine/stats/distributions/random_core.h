/*
 * random_core.h — the uniform generators' state and their inline draw, for
 * the engine's own hot loops (vectorised deviates, sampling).  The state is
 * hidden inside the engine library; everything else goes through random.h.
 * The inline draw takes the common path of each kind (one Super-Duper step;
 * one tempered Mersenne Twister word while the vector lasts) and hands
 * every other case (a rejected 0, regeneration, the user's generator) to
 * unif_slow, which continues the same stream.
 */
#ifndef VOREL_STATS_DISTRIBUTIONS_RANDOM_CORE_H
#define VOREL_STATS_DISTRIBUTIONS_RANDOM_CORE_H

#include <cmath>
#include <cstdint>

namespace vdist {

struct RngCore {
  int which;           // 0 Super-Duper, 1 Mersenne Twister, 5 user-supplied
  uint32_t congrval;   // Super-Duper congruential word
  uint32_t tausval;    // Super-Duper shift-register word
  uint32_t mt[625];    // position mti, then the MT19937 vector
};

extern RngCore rng_core __attribute__((visibility("hidden")));

double unif_slow() __attribute__((visibility("hidden")));

inline double unif() {
  RngCore &r = rng_core;
  if (r.which == 0) {
    const uint32_t c = r.congrval * 69069u;
    uint32_t t = r.tausval;
    t ^= t >> 15;
    t ^= t << 17;
    r.congrval = c;
    r.tausval = t;
    const uint32_t u = (c ^ t) >> 1;
    if (u != 0) return u / 2147483648.0;
  } else if (r.which == 1 && r.mt[0] < 624) {
    uint32_t y = r.mt[1 + r.mt[0]++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    if (y != 0) return y / 4294967296.0;
  }
  return unif_slow();
}


// Standard normal by the ratio of uniforms (Kinderman and Monahan):
// U, then V; x = sqrt(8/e) (V - 1/2) / U; z = x^2/4; accept when z <= 1 - U,
// else when z <= -log(U), else start again.
//
// The decisions are taken as far as possible without the division and the
// logarithm.  With w = 1 - U and t = sqrt(8/e) (V - 1/2), so z = t^2/(4U^2):
//     w <= L = w + w^2/2 + w^3/3 <= -log(U) <= H = (1/U - U)/2,
// L from the series of -log(1 - w), all of whose terms are positive, H from
// log(y) <= (y - 1/y)/2 for y = 1/U >= 1.  So t^2 < 4U^2 L accepts (by one
// test or the other) and t^2 > 2U H = 2U w (1 + U) rejects.  Both sides are
// products of a few roundings (1 - U and 1 + U round by an ulp at most, U
// being in (0, 1), so nothing cancels), within 1e-14 of their exact values,
// and a relative margin of 1e-12 keeps every decision the plain method's;
// the rounds the bounds leave open (about one in twelve) make the plain
// comparisons.  So the stream is the plain method's, bit for bit.  The
// accepting side is evaluated as (4 (1 - 1e-12) U^2) (w + w^2 (1/2 + w/3)):
// the same positive terms in a shorter chain of operations (the accept
// test, the branch the processor most often misjudges, is settled a few
// cycles sooner; 1 to 3 per cent on the discrete deviates), its roundings
// still far inside the margin.
struct NormRound {
  double U, t, lhs;
  bool accept, reject;
};

// One round from the uniforms `draw` gives (U first, then V).
template <class Draw> inline NormRound norm_round_with(Draw &draw) {
  NormRound r;
  r.U = draw();
  const double V = draw();
  const double U = r.U, w = 1 - U;
  r.t = 1.7155277699214135 * (V - 0.5);
  r.lhs = r.t * r.t;
  const double w2 = w * w;
  r.accept = r.lhs < ((4 * (1 - 1e-12)) * (U * U)) * (w + w2 * (0.5 + w * (1.0 / 3)));
  r.reject = r.lhs > 2 * U * (w * (1 + U)) * (1 + 1e-12);
  return r;
}

// The plain decision for a round the bounds left open.
inline bool norm_plain_accept(double x, double U) {
  const double z = x * x / 4;
  return z <= 1 - U || z <= -std::log(U);
}

// One standard normal from the uniforms `draw` gives; NaN after `rounds`
// rounds without acceptance.
template <class Draw> inline double norm_with(Draw &draw, long rounds = 1000000L) {
  for (long i = 0; i < rounds; i++) {
    const NormRound r = norm_round_with(draw);
    if (r.accept) return r.t / r.U;
    if (r.reject) continue;
    const double x = r.t / r.U;
    if (norm_plain_accept(x, r.U)) return x;
  }
  return NAN;
}

// The current generator's uniforms, one call of unif() each.
struct GlobalDraw {
  static constexpr bool kNeverTiny = false;  // a user's generator may give any number in (0, 1)
  static constexpr bool kIntegers = false;   // no next_k()
  double operator()() { return unif(); }
};

// Super-Duper draws from two words the object holds (in registers when it
// is a local variable): the numbers unif() gives, multiples of 2^-31 and
// never 0.  load() takes the words from the state and store() puts them
// back; the slow path (a 0, drawn again) goes through the state, so the
// state is right when it raises an error.  Only for rng_core.which == 0.
struct SuperDuperWords {
  static constexpr bool kNeverTiny = true;
  static constexpr bool kIntegers = true;
  uint32_t c, t;
  static SuperDuperWords load() { return {rng_core.congrval, rng_core.tausval}; }
  void store() const {
    rng_core.congrval = c;
    rng_core.tausval = t;
  }
  double operator()() {
    c *= 69069u;
    t ^= t >> 15;
    t ^= t << 17;
    const uint32_t u = (c ^ t) >> 1;
    if (__builtin_expect(u != 0, 1)) return u / 2147483648.0;
    store();
    const double v = unif_slow();
    *this = load();
    return v;
  }
  // The same draw as its 31-bit integer k: the uniform is k / 2^31, k > 0.
  uint32_t next_k() {
    c *= 69069u;
    t ^= t >> 15;
    t ^= t << 17;
    const uint32_t u = (c ^ t) >> 1;
    if (__builtin_expect(u != 0, 1)) return u;
    store();
    const double v = unif_slow();
    *this = load();
    return static_cast<uint32_t>(v * 2147483648.0);
  }
};

// The ratio of uniforms from Super-Duper's integers.  With U = k / 2^31 and
// t as above, a round accepts when t^2/(4U^2) <= -log(U) (which is never
// below 1 - U), that is when |t| <= g(U) = 2U sqrt(-log U).  The table holds,
// for each bin of 2^22 values of k, bounds of 2^31 g over the bin (g rises
// to its peak at U = e^-1/2 and falls again, so the ends and the peak give
// them), widened by a relative 1e-10: |T| = 2^31 |t| below the lower bound
// is a round the plain comparisons accept, above the upper one a round they
// refuse (the roundings of x = t/U, z = x^2/4 and of the logarithm stay
// near 1e-16), and only the rounds in between (about 3 in 1000) make them.
// t is made as 1.7155... times V - 1/2 = (k_V - 2^30) / 2^31, exactly, so
// T = 1.7155... (k_V - 2^30) is 2^31 t to the bit and x = t/U = T/k_U.
struct NormTable {
  double lo[512], hi[512];
  // Bounds of G(k) = 2^31 g(k / 2^31) = 2k sqrt(-log(k / 2^31)) over each
  // bin [j 2^22, (j + 1) 2^22].
  NormTable() {
    auto G = [](double k) { return k <= 0 || k >= 0x1p31 ? 0.0 : 2 * k * std::sqrt(-std::log(k * 0x1p-31)); };
    const double peak = 0x1p31 * std::exp(-0.5);
    for (int j = 0; j < 512; j++) {
      const double a = j * 0x1p22, b = (j + 1) * 0x1p22;
      double low = std::fmin(G(a), G(b)), high = std::fmax(G(a), G(b));
      if (a < peak && peak < b) high = std::fmax(high, G(peak));
      lo[j] = low * (1 - 1e-10);
      hi[j] = high * (1 + 1e-10);
    }
  }
};
inline const NormTable norm_table __attribute__((visibility("hidden")));

// One standard normal from Super-Duper's words, the numbers and the stream
// of norm_with.
// With the accepted round's T and k_U (x = T / k_U), which the caller may
// use before the division.
template <class Words> inline double norm_words_tk(Words &draw, long rounds, double &T_, double &kU_) {
  for (long i = 0; i < rounds; i++) {
    const uint32_t kU = draw.next_k();
    const uint32_t kV = draw.next_k();
    const double T = 1.7155277699214135 * static_cast<double>(static_cast<int32_t>(kV) - (1 << 30));
    const double aT = std::fabs(T);
    const uint32_t j = kU >> 22;
    T_ = T;
    kU_ = static_cast<double>(kU);
    if (__builtin_expect(aT < norm_table.lo[j], 1)) return T / static_cast<double>(kU);
    if (aT > norm_table.hi[j]) continue;
    const double U = kU / 2147483648.0, x = T / static_cast<double>(kU);
    if (norm_plain_accept(x, U)) return x;
  }
  T_ = NAN;
  kU_ = 1;
  return NAN;
}
template <class Words> inline double norm_words(Words &draw, long rounds = 1000000L) {
  double T, kU;  // not wanted here
  return norm_words_tk(draw, rounds, T, kU);
}

// The same, written back when the object goes (also on an error's way out).
struct SuperDuperDraw : SuperDuperWords {
  SuperDuperDraw() : SuperDuperWords(load()) {}
  ~SuperDuperDraw() { store(); }
  SuperDuperDraw(const SuperDuperDraw &) = delete;
  SuperDuperDraw &operator=(const SuperDuperDraw &) = delete;
};

inline NormRound norm_round() {
  GlobalDraw draw;
  return norm_round_with(draw);
}

// One standard normal; NaN after `rounds` rounds without acceptance.
inline double norm(long rounds = 1000000L) {
  GlobalDraw draw;
  return norm_with(draw, rounds);
}

// k uniforms of the stream into buf: the same numbers k calls of unif()
// give, the Super-Duper words held in registers through the run.
inline void unif_fill(double *buf, long k) {
  RngCore &r = rng_core;
  if (r.which != 0) {
    for (long j = 0; j < k; j++) buf[j] = unif();
    return;
  }
  uint32_t c = r.congrval, t = r.tausval;
  for (long j = 0; j < k; j++) {
    c *= 69069u;
    t ^= t >> 15;
    t ^= t << 17;
    const uint32_t u = (c ^ t) >> 1;
    if (__builtin_expect(u != 0, 1)) {
      buf[j] = u / 2147483648.0;
      continue;
    }
    r.congrval = c;
    r.tausval = t;
    buf[j] = unif_slow();
    c = r.congrval;
    t = r.tausval;
  }
  r.congrval = c;
  r.tausval = t;
}

// n normals a + norm() * b, stored in out: the same stream and the same
// values, drawn in one pass over the rounds instead of one call per value
// (the generator's words held in registers).  A value that no round
// accepts within `rounds` rounds is NaN, as with norm().
void norm_fill(double *out, long n, double a, double b, long rounds = 1000000L)
    __attribute__((visibility("hidden")));

}  // namespace vdist

#endif
