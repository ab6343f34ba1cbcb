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

}  // namespace vdist

#endif
