// The library's portable random-number generator and record sampling.
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "dcv.h"

namespace dcv {

namespace {
constexpr int64_t MODULUS = 2147483647;
int residue = -1;
int stored_seed = -1;
bool samp_started = false;
double hits = 0, cases = 0;
double syst_pos = 0, syst_interval = 0;

// A seed from the clock: two products of 15-bit draws of the C library's
// generator.  Each draw keeps its low 15 bits, so the sum lies in 0 to
// 2 x 32767^2 < 2^31 - 1 and a draw is refused only when it is 0; taken
// whole, glibc's 31-bit draws fell in range about once in 10^8 tries and
// the first sampling filter without a seed seemed to hang.
int get_init_rand_port() {
  srand(static_cast<unsigned>(time(nullptr) % 65536));
  for (;;) {
    int64_t a = rand() & 0x7fff, b = rand() & 0x7fff, c = rand() & 0x7fff, d = rand() & 0x7fff;
    int64_t v = a * b + c * d;
    if (v >= 1 && v <= MODULUS - 1) return static_cast<int>(v);
  }
}
}  // namespace

int genr_rand_port(int r) {
  int64_t next = 41358 * (r % 51924) - 10855 * static_cast<int64_t>(r / 51924);
  if (next < 0) next += MODULUS;
  return static_cast<int>(next);
}

void init_rand_port(int seed) {
  if (seed < 1 || seed > MODULUS - 1) seed = get_init_rand_port();
  residue = seed;
  for (int i = 0; i < 16; i++) residue = genr_rand_port(residue);
}

int rand_port() {
  if (residue == -1) init_rand_port(1);
  residue = genr_rand_port(residue);
  return residue;
}

double rand_rect_port() { return rand_port() / static_cast<double>(MODULUS); }

int64_t mult_mod(int64_t a, int64_t b, int64_t m) {
  // Products below 2^63 are exact in 64-bit arithmetic for operands below 2^31.
  return static_cast<int64_t>((static_cast<__int128>(a) * b) % m);
}

int64_t skip_ahead(int64_t m, int64_t r, int64_t modulus, int64_t k) {
  if (r < 1 || r > modulus - 1 || k < 0) return -1;
  int64_t base = m % modulus, acc = r;
  while (k) {
    if (k & 1) acc = mult_mod(acc, base, modulus);
    base = mult_mod(base, base, modulus);
    k >>= 1;
  }
  return acc;
}

void set_rand_seed(int seed) { stored_seed = seed; }

void seed_rand() {
  init_rand_port(stored_seed);
  samp_started = false;
}

// A probability or count that is missing or not a number selects nothing.
static bool unusable(double x) { return std::isnan(x) || is_missing_value(x); }

double samp_rand(double p) {
  double u = rand_rect_port();
  return !unusable(p) && u <= p ? 1 : 0;
}

// The counters of selection sampling for k records out of n, set on the
// first call after the generator was seeded.  Counts are truncated in
// double precision: a count beyond the range of a 64-bit integer keeps its
// size instead of wrapping.
static void init_samp_fixed(double k, double n) {
  samp_started = true;
  hits = unusable(k) ? 0 : std::trunc(k);
  cases = unusable(n) ? 0 : std::trunc(n);
}

double samp_fixed(double k, double n) {
  if (!samp_started) init_samp_fixed(k, n);
  double u = rand_rect_port();
  double r = 0;
  if (cases > 0) {
    if (hits / cases >= u) {
      r = 1;
      hits -= 1;
    }
    cases -= 1;
  }
  return r;
}

double samp_syst(double k) {
  if (!samp_started) {
    samp_started = true;
    double u = rand_rect_port();
    syst_interval = unusable(k) ? HUGE_VAL : std::trunc(k);  // a missing interval is never reached
    syst_pos = unusable(k) ? 0 : std::trunc(k - std::trunc(k * u) + 1);
  }
  double r = 0;
  if (syst_pos > syst_interval) {
    r = 1;
    syst_pos = 1;
  }
  syst_pos += 1;
  return r;
}

rand_state get_rand_state() { return {residue, samp_started, hits, cases, syst_pos, syst_interval}; }

void set_rand_state(const rand_state &s) {
  residue = s.residue;
  samp_started = s.started;
  hits = s.hits;
  cases = s.cases;
  syst_pos = s.syst_pos;
  syst_interval = s.syst_interval;
}

}  // namespace dcv

extern "C" DCV_API int DCV_RandInt(int n, void *, int) {
  return static_cast<int>(n * dcv::rand_rect_port());
}
