/*
 * randommersenne.cpp — the Mersenne twister behind TRandomMersenne: the
 * state of 624 words is seeded by the linear recurrence
 * x[i] = 1812433253 * (x[i-1] ^ (x[i-1] >> 30)) + i, regenerated as a
 * whole every 624 draws and tempered on output.
 */
#include "platform/libaml/randommersenne.h"

#include <cstdint>

void TRandomMersenne::RandomInit(long seed) {
  mt[0] = static_cast<unsigned int>(static_cast<uint64_t>(seed) & 0xffffffffu);
  for (int i = 1; i < N; i++)
    mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<unsigned int>(i);
  mti = N;
}

unsigned long TRandomMersenne::BRandom() {
  const unsigned int upper = 0x80000000u, lower = 0x7fffffffu, matrix = 0x9908b0dfu;
  if (mti >= N) {  // regenerate the whole state
    int k = 0;
    for (; k < N - M; k++) {
      unsigned int y = (mt[k] & upper) | (mt[k + 1] & lower);
      mt[k] = mt[k + M] ^ (y >> 1) ^ ((y & 1u) ? matrix : 0u);
    }
    for (; k < N - 1; k++) {
      unsigned int y = (mt[k] & upper) | (mt[k + 1] & lower);
      mt[k] = mt[k + (M - N)] ^ (y >> 1) ^ ((y & 1u) ? matrix : 0u);
    }
    unsigned int y = (mt[N - 1] & upper) | (mt[0] & lower);
    mt[N - 1] = mt[M - 1] ^ (y >> 1) ^ ((y & 1u) ? matrix : 0u);
    mti = 0;
  }
  unsigned int y = mt[mti++];
  y ^= y >> 11;  // tempering
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

double TRandomMersenne::Random() { return static_cast<double>(BRandom()) * (1.0 / 4294967296.0); }

long TRandomMersenne::IRandom(long lo, long hi) {
  if (hi <= lo) return lo;
  const double span = static_cast<double>(hi) - static_cast<double>(lo) + 1.0;
  long r = lo + static_cast<long>(Random() * span);
  return r > hi ? hi : r;
}
