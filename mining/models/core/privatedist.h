/*
 * privatedist.h — the model library's own Super-Duper generator (the one
 * its copy of the engine's deviates draws from).
 */
#ifndef VOREL_MINING_PRIVATEDIST_H
#define VOREL_MINING_PRIVATEDIST_H

#include <cstdint>

namespace dqkdist {
// a^c mod 2^32 by repeated squaring.
uint32_t pow32(uint32_t a, uint32_t c);
// False until the first seeding.
bool seeded();
// The Super-Duper seeding of the engine's generator, on the library's words.
void setSeed(uint32_t seed);
// One uniform of the library's stream.
double uniform();
}  // namespace dqkdist

#endif
