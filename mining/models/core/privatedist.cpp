/*
 * privatedist.cpp — the state and the error hooks of the model library's
 * own copy of the engine's distribution and random-number routines.
 *
 * The library compiles the engine's distribution functions, the binomial
 * and normal deviates and the log-gamma function into itself so that it
 * needs no engine in the process; this file gives that copy what the engine
 * would: a generator of its own (Super-Duper only, unseeded at load, never
 * the engine's), errors raised as the library's exceptions, warnings
 * dropped, and the log-gamma function under its C name so that the copy's
 * own calls of it reach the engine's log-gamma, not the C library's.
 */
#include "dqkexception.h"
#include "privatedist.h"

#include "core/builtins/gamma.h"
#include "core/evaluator/errors.h"
#include "stats/distributions/random.h"
#include "stats/distributions/random_core.h"

#include <cstdarg>
#include <cstdio>

namespace vdist {
RngCore rng_core = {0, 0, 0, {}};

// A Super-Duper step that gave 0: step again until it does not.
double unif_slow() {
  RngCore& r = rng_core;
  for (;;) {
    r.congrval *= 69069u;
    r.tausval ^= r.tausval >> 15;
    r.tausval ^= r.tausval << 17;
    const uint32_t u = (r.congrval ^ r.tausval) >> 1;
    if (u != 0) return u / 2147483648.0;
  }
}

rng_snapshot rng_state() { return {0, 2, 1, rng_core.congrval, rng_core.tausval}; }
}  // namespace vdist

namespace {
[[noreturn]] void raise(const char* format, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, ap);
  throw DQKException(text);
}
}  // namespace

void S_error(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  raise(format, ap);
}

void S_error_ev(s_evaluator*, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  raise(format, ap);
}

void S_warning(const char*, ...) {}
void S_warning_ev(s_evaluator*, const char*, ...) {}

extern "C" __attribute__((visibility("default"))) double lgamma(double x) noexcept { return S_lgamma(x); }

namespace dqkdist {
uint32_t pow32(uint32_t a, uint32_t c) {
  uint32_t r = 1;
  while (c) {
    if (c & 1) r *= a;
    a *= a;
    c >>= 1;
  }
  return r;
}

bool seeded() { return vdist::rng_core.congrval != 0; }

void setSeed(uint32_t seed) {
  vdist::rng_core.which = 0;
  vdist::rng_core.congrval = pow32(69069u, seed * pow32(2u, 20u)) * 1803752341u;
  vdist::rng_core.tausval = 0xDC5E45A0u;
}

double uniform() { return vdist::unif(); }
}  // namespace dqkdist
