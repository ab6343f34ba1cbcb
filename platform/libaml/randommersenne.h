/*
 * randommersenne.h — TRandomMersenne, the uniform random-number generator
 * the model nodes and the neural-network library share: a 32-bit Mersenne
 * twister (period 2^19937 - 1).  The same seed always gives the same draws.
 */
#pragma once

class TRandomMersenne {
public:
  explicit TRandomMersenne(long seed = 0) { RandomInit(seed); }
  // Restart the sequence from a seed.
  void RandomInit(long seed);
  // A uniform double in [0, 1) (32 random bits).
  double Random();
  // A uniform integer in [lo, hi], both ends included; lo when hi <= lo.
  long IRandom(long lo, long hi);
  // The next raw 32-bit word.
  unsigned long BRandom();

private:
  enum { N = 624, M = 397 };
  unsigned int mt[N];
  int mti;
};
