/*
 * random.cpp — the uniform random-number generators and the seed object.
 *
 * Super-Duper (a multiplicative congruential word and a shift-register word
 * XORed), MT19937, and a generator supplied by the user as compiled
 * routines.  The state lives here for the process; its persistent form is
 * the integer vector `.Random.seed`, read on every load and rewritten on
 * every store, so S code can save, restore or remove it.
 *
 * Sound limits the bare algorithms lack: a draw from a generator that was
 * never seeded is an error instead of an endless retry; step counts are
 * counted in 64 bits; a user-supplied generator named by a stored seed is
 * used only when `.Random.seed` selected it during this session.
 */
#include "stats/distributions/random.h"

#include "stats/distributions/random_core.h"

#include "core/evaluator/evaluator.h"
#include "core/databases/lookup.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/frames.h"
#include "core/interface/loader.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"

#include <dlfcn.h>
#include <sys/time.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vdist {
RngCore rng_core = {0, 0, 0, {625}};
}

namespace {

constexpr int RNG_NONE = 999;
constexpr int kN = 624, kM = 397;

struct {
  s_int seed_count = 0;
  uint32_t *seed_words = nullptr;
  int seed_read = 0;
} RNGstate;

// The words live in the shared core (random_core.h), named here as the
// generators name them.
uint32_t &congrval = vdist::rng_core.congrval;
uint32_t &tausval = vdist::rng_core.tausval;
// Word 0 is the position mti, words 1..624 the MT19937 vector.
uint32_t *const S_mersenne_twister_state = vdist::rng_core.mt;
uint32_t *const mt = S_mersenne_twister_state + 1;

using user_rand_fn = double *(*)();
using user_init_fn = void (*)(uint32_t);
using user_nseed_fn = int *(*)();
using user_seedloc_fn = uint32_t *(*)();
user_rand_fn user_unif_rand_ptr = nullptr;

// Set when a `.Random.seed` assigned in this session named the user kind.
bool user_kind_selected = false;

uint32_t initial_seed_counter = 0;

/* ---- the in-memory stand-in for the working data ---- */
std::vector<s_int> standin_words;
bool standin_present = false;

int standin_read(std::vector<s_int> &words, s_evaluator *) {
  if (!standin_present) return 0;
  words = standin_words;
  return 1;
}
void standin_write(const s_int *words, s_int n, s_evaluator *) {
  standin_words.assign(words, words + n);
  standin_present = true;
}
/* ---- `.Random.seed` in the working data of a running session ---- */
// Set while the generator reads or writes its own seed object: the
// assignment it makes (or a read that binds the object in a frame) is not
// a seed that S code assigned (rng_seed_assigned).
bool seed_object_busy = false;
struct SeedObjectBusy {
  bool was;
  SeedObjectBusy() : was(seed_object_busy) { seed_object_busy = true; }
  ~SeedObjectBusy() { seed_object_busy = was; }
};

int database_read(std::vector<s_int> &words, s_evaluator *ev) {
  SeedObjectBusy busy;
  // A permanent assignment not yet committed to the working database is the
  // newest value; otherwise the databases' look-up.
  s_object *obj = get_from_asgn_table(make_name(".Random.seed", ev), ev);
  if (obj == unset_variable) return 0;  // removed in this task
  if (!obj) obj = get_data(".Random.seed", ev);
  if (!obj) return 0;
  if (obj->mode != S_MODE_INTEGER) return 2;
  words.assign(obj->value.Long, obj->value.Long + obj->length);
  return 1;
}

// Makes frame 1 current for the life of the object, and restores the
// previous frame on the way out, by error or not.
// set_frame's result is a storage frame (0 when nothing changed), so the
// frame to go back to is read from the evaluator before switching.
struct TopFrame {
  s_evaluator *ev;
  long old;
  explicit TopFrame(s_evaluator *e) : ev(e), old(e->_Nframe) {
    if (old != 1) set_frame(1, e);
  }
  ~TopFrame() {
    try {
      if (old != 1 && old >= 1) set_frame(old, ev);
    } catch (...) {  // already unwinding or not: never throw from here
    }
  }
};

void database_write(const s_int *words, s_int n, s_evaluator *ev) {
  SeedObjectBusy busy;
  TopFrame top(ev);  // the new vector lives in the top-level frame
  s_object *v = alcvec(S_MODE_INTEGER, n, ev);
  for (s_int i = 0; i < n; i++) v->value.Long[i] = words[i];
  assign_obj(make_name(".Random.seed", ev), v, nullptr, 1, ev);
}

// A store installed by rng_set_seed_store, or none: then the working data
// of the running session when there is one (an evaluator with an open
// top-level frame), else the in-memory stand-in.
rng_seed_store store = {nullptr, nullptr};

rng_seed_store active_store(s_evaluator *&ev) {
  ev = S_evaluator;
  if (store.read) return store;
  if (ev && ev->_Frames && ev->_Nframe >= 1) return {database_read, database_write};
  return {standin_read, standin_write};
}

// Finds a compiled routine by name: loaded libraries, the load table, the
// program's own exports (before the engine has started, the process's).
void *find_routine(const char *name) {
  return S_evaluator ? get_entry(name, S_evaluator) : dlsym(RTLD_DEFAULT, name);
}

uint32_t pow32(uint32_t base, uint32_t exponent) {
  uint32_t r = 1;
  while (exponent) {
    if (exponent & 1) r *= base;
    base *= base;
    exponent >>= 1;
  }
  return r;
}

void RNG_setseed_congrval(uint32_t c) { congrval = pow32(69069u, c) * 1803752341u; }

// The shift-register step is linear over GF(2): a 32 x 32 bit matrix, held
// as its 32 columns (the images of the unit words).
struct gf2_matrix {
  uint32_t col[32];
};

uint32_t gf2_apply(const gf2_matrix &m, uint32_t x) {
  uint32_t r = 0;
  for (int j = 0; j < 32; j++)
    if (x >> j & 1u) r ^= m.col[j];
  return r;
}

gf2_matrix gf2_compose(const gf2_matrix &a, const gf2_matrix &b) {  // a after b
  gf2_matrix r;
  for (int j = 0; j < 32; j++) r.col[j] = gf2_apply(a, b.col[j]);
  return r;
}

uint32_t taus_step(uint32_t x) {
  x ^= x >> 15;
  x ^= x << 17;
  return x;
}

// tausval after t steps from 0xdc5e45a0, the step matrix raised to the t-th
// power by squaring: the same word as t single steps, for every unsigned
// 32-bit t, in microseconds.
void RNG_setseed_tausval(uint32_t t) {
  gf2_matrix step, acc;
  for (int j = 0; j < 32; j++) {
    step.col[j] = taus_step(1u << j);
    acc.col[j] = 1u << j;
  }
  for (uint64_t e = t; e; e >>= 1) {  // 64-bit exponent: t = 2^32 - 1 ends
    if (e & 1) acc = gf2_compose(step, acc);
    step = gf2_compose(step, step);
  }
  tausval = gf2_apply(acc, 0xdc5e45a0u);
}

void mt_seed(uint32_t s) {
  mt[0] = s;
  for (int i = 1; i < kN; i++) mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
  S_mersenne_twister_state[0] = kN;
}

user_init_fn find_user_init() { return reinterpret_cast<user_init_fn>(find_routine("user_unif_init")); }

void RNG_setseed(uint32_t s) {
  switch (vdist::rng_core.which) {
    case 0:
      congrval = pow32(69069u, s * (1u << 20)) * 1803752341u;
      tausval = 0xdc5e45a0u;
      break;
    case 1:
      mt_seed(s);
      break;
    case 5:
      if (user_init_fn f = find_user_init()) f(s);
      break;
  }
  RNGstate.seed_read = 1;
}

uint32_t random_initial_seed() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  const uint64_t v = (static_cast<uint64_t>(tv.tv_usec) + initial_seed_counter++) ^
                     static_cast<uint64_t>(tv.tv_sec);
  return static_cast<uint32_t>(v);
}

// A fresh time-of-day seed for the current kind.
void seed_afresh() {
  switch (vdist::rng_core.which) {
    case 0: {
      struct timeval tv;
      gettimeofday(&tv, nullptr);
      RNG_setseed(0);
      RNG_setseed_congrval(static_cast<uint32_t>(tv.tv_sec));
      RNG_setseed_tausval(static_cast<uint32_t>(tv.tv_usec % 200000));
      break;
    }
    case 1:
      mt_seed(random_initial_seed());
      break;
    case 5:
      if (user_init_fn f = find_user_init()) f(random_initial_seed());
      break;
  }
}

void cache_seed_super_duper(const s_int *w, s_int n) {
  if (n != 12) S_error("Bad \".Random.seed\": should have 12 values, not %ld", (long)n);
  for (s_int i = 0; i < 12; i++) {
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(w[i]));
    if (v < 0 || v > 63)
      S_error("Invalid random number seed: numbers must be between 0 and 63 (entry %ld is %ld)",
              (long)(i + 1), (long)v);
  }
  uint32_t t = 0, c = 0;
  for (int i = 11; i >= 6; i--) t = (t << 6) | static_cast<uint32_t>(w[i]);
  for (int i = 5; i >= 0; i--) c = (c << 6) | static_cast<uint32_t>(w[i]);
  if ((c & 1) == 0) S_error("Invalid random number seed: congruential part must be odd");
  congrval = c;
  tausval = t;
}

int decode_kind(s_int first) {
  const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(first));
  const int64_t a = v < 0 ? -static_cast<int64_t>(v) : v;
  return static_cast<int>((a / 100) % 10000);
}

// Looks up the user's seed array, with the errors of a missing or null one.
uint32_t *user_seedloc() {
  auto f = reinterpret_cast<user_seedloc_fn>(find_routine("user_unif_seedloc"));
  if (!f)
    S_error("user-supplied random number generator defined \"user_unif_nseed\" but not "
            "\"user_unif_seedloc\"");
  uint32_t *p = f();
  if (!p) S_error("user-supplied \"user_unif_seedloc\" returns nil pointer");
  return p;
}

double super_duper() {
  for (int tries = 0; tries < 1000; tries++) {
    congrval = congrval * 69069u;
    tausval ^= tausval >> 15;
    tausval ^= tausval << 17;
    const uint32_t u = (congrval ^ tausval) >> 1;
    if (u != 0) return u / 2147483648.0;
  }
  // Only the unseeded words (both 0) give 0 a thousand times in a row.
  S_error("Attempt to use S_runif() before reading seed");
}

}  // namespace

/* ---- MT19937 ---- */
unsigned int S_mersenne_twister_genrand_int32(void) {
  static const uint32_t mag01[2] = {0u, 0x9908b0dfu};
  uint32_t &mti = S_mersenne_twister_state[0];
  if (mti > kN - 1) {  // also a negative position read from a seed object
    if (mti == kN + 1) mt_seed(5489u);
    int kk;
    uint32_t y;
    for (kk = 0; kk < kN - kM; kk++) {
      y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7fffffffu);
      mt[kk] = mt[kk + kM] ^ (y >> 1) ^ mag01[y & 1u];
    }
    for (; kk < kN - 1; kk++) {
      y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7fffffffu);
      mt[kk] = mt[kk + (kM - kN)] ^ (y >> 1) ^ mag01[y & 1u];
    }
    y = (mt[kN - 1] & 0x80000000u) | (mt[0] & 0x7fffffffu);
    mt[kN - 1] = mt[kM - 1] ^ (y >> 1) ^ mag01[y & 1u];
    mti = 0;
  }
  uint32_t y = mt[mti++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

double S_runif(void) { return vdist::unif(); }

namespace {

using vdist::GlobalDraw;
using vdist::SuperDuperDraw;

// The rounds of norm_round, one after the other, each storing its x and
// advancing by one when it is accepted, so the decided rounds take no
// branch on their outcome.
template <class Draw> void norm_rounds(Draw &draw, double *out, long n, double a, double b, long rounds) {
  long i = 0, misses = 0;
  while (i < n) {
    const double U = draw();
    const double V = draw();
    const double w = 1 - U;
    const double t = 1.7155277699214135 * (V - 0.5);
    const double lhs = t * t;
    const bool accept = lhs < 4 * (U * U) * (w * (1 + w * (0.5 + w * (1.0 / 3)))) * (1 - 1e-12);
    const bool reject = lhs > 2 * U * (w * (1 + U)) * (1 + 1e-12);
    const double x = t / U;
    out[i] = a + x * b;
    bool take = accept;
    if (__builtin_expect(!(accept | reject), 0)) take = vdist::norm_plain_accept(x, U);
    i += take;
    misses = take ? 0 : misses + 1;
    if (__builtin_expect(misses >= rounds, 0)) {
      out[i++] = NAN;
      misses = 0;
    }
  }
}

typedef double v4d __attribute__((vector_size(32)));
typedef long long v4l __attribute__((vector_size(32)));

// The decisions of k rounds (k a multiple of four), four at a time: round
// j's x = t/U and whether the bounds of norm_round accept it (1), reject it
// (0) or leave it open (2), by the same expressions, so the same roundings;
// ys the value a + x * b it would give.
template <class = void>
[[gnu::always_inline]] inline void decide(const double *Us, const double *Vs, double *xs, double *ys,
                                          long long *codes, long k, double a, double b) {
  for (long j = 0; j < k; j += 4) {
    v4d U, V;
    std::memcpy(&U, Us + j, sizeof U);
    std::memcpy(&V, Vs + j, sizeof V);
    const v4d w = 1 - U;
    const v4d t = 1.7155277699214135 * (V - 0.5);
    const v4d lhs = t * t;
    const v4l accept = lhs < 4 * (U * U) * (w * (1 + w * (0.5 + w * (1.0 / 3)))) * (1 - 1e-12);
    const v4l reject = lhs > 2 * U * (w * (1 + U)) * (1 + 1e-12);
    const v4d x = t / U;
    const v4l code = (accept & 1) | (~(accept | reject) & 2);
    const v4d y = a + x * b;
    std::memcpy(xs + j, &x, sizeof x);
    std::memcpy(ys + j, &y, sizeof y);
    std::memcpy(codes + j, &code, sizeof code);
  }
}

[[gnu::target("avx2")]] void decide_avx2(const double *U, const double *V, double *x, double *y,
                                         long long *code, long k, double a, double b) {
  decide(U, V, x, y, code, k, a, b);
}
void decide_plain(const double *U, const double *V, double *x, double *y, long long *code, long k, double a,
                  double b) {
  decide(U, V, x, y, code, k, a, b);
}

}  // namespace

// With Super-Duper the rounds go a batch at a time, never more rounds than
// values still wanted (a round gives at most one), so the stream ends where
// the one-at-a-time method's ends: the batch's uniforms first, then its
// decisions four rounds at a time, then the values placed in order.
void vdist::norm_fill(double *out, long n, double a, double b, long rounds) {
  if (rng_core.which != 0) {
    GlobalDraw draw;
    norm_rounds(draw, out, n, a, b, rounds);
    return;
  }
  static const bool avx2 = __builtin_cpu_supports("avx2");
  constexpr long kBatch = 256;
  alignas(32) double U[kBatch + 4] = {}, V[kBatch + 4] = {}, x[kBatch + 4], y[kBatch + 4];
  alignas(32) long long code[kBatch + 4];
  long i = 0, misses = 0;
  SuperDuperDraw draw;
  while (i < n) {
    const long k = n - i < kBatch ? n - i : kBatch;
    for (long j = 0; j < k; j++) {
      U[j] = draw();
      V[j] = draw();
    }
    const long k4 = (k + 3) & ~3L;
    if (avx2)
      decide_avx2(U, V, x, y, code, k4, a, b);
    else
      decide_plain(U, V, x, y, code, k4, a, b);
    if (misses + k < rounds) {  // no run of refusals can reach `rounds` in this batch
      long last = -1;
      for (long j = 0; j < k; j++) {
        out[i] = y[j];
        bool take = code[j] == 1;
        if (__builtin_expect(code[j] == 2, 0)) take = norm_plain_accept(x[j], U[j]);
        i += take;
        last = take ? j : last;
      }
      misses = last < 0 ? misses + k : k - 1 - last;
      continue;
    }
    for (long j = 0; j < k; j++) {
      out[i] = y[j];
      bool take = code[j] == 1;
      if (__builtin_expect(code[j] == 2, 0)) take = norm_plain_accept(x[j], U[j]);
      i += take;
      misses = take ? 0 : misses + 1;
      if (__builtin_expect(misses >= rounds, 0)) {
        out[i++] = NAN;
        misses = 0;
      }
    }
  }
}

// Everything the inline draw does not take: a Super-Duper 0 (draw again),
// the regeneration of the Mersenne Twister vector, the user's generator.
double vdist::unif_slow() {
  switch (vdist::rng_core.which) {
    case 1:
      for (int tries = 0; tries < 1000; tries++) {
        const uint32_t w = S_mersenne_twister_genrand_int32();
        if (w != 0) return w / 4294967296.0;
      }
      break;
    case 5:
      if (!user_unif_rand_ptr) break;
      for (int tries = 0; tries < 1000000; tries++) {
        const double *v = user_unif_rand_ptr();
        if (v && *v > 0 && *v < 1) return *v;
      }
      S_error("user-supplied \"user_unif_rand\" gives no number between 0 and 1");
    default:
      return super_duper();
  }
  S_error("Attempt to use S_runif() before reading seed");
}

double unif_rand(s_evaluator *ev) {
  if (!RNGstate.seed_read) S_error_ev(ev, "Attempt to use S_runif() before reading seed");
  return S_runif();
}

/* ---- loading and storing the state ---- */
namespace {
// Loads the state from the words of a seed object (found 1) or from none
// (found 0: the current kind, seeded afresh when it has seed words).
void load_state(int found, const std::vector<s_int> &obj) {
  int kind = RNG_NONE;
  const s_int *words = nullptr;
  s_int nwords = 0;
  if (found == 1) {
    if (obj.empty()) {
      kind = 0;
    } else {
      kind = decode_kind(obj[0]);
      if (kind != 0 || obj.size() != 12) {
        words = obj.data() + 1;
        nwords = static_cast<s_int>(obj.size()) - 1;
      } else {
        words = obj.data();
        nwords = 12;
      }
    }
  }
  if (kind == RNG_NONE) kind = vdist::rng_core.which;
  // A user kind named by a stored seed is honoured only when a seed object
  // assigned in this session selected it: never run a routine of that name
  // just because an attached database carries such a seed.
  const bool kind_ok = kind == 0 || kind == 1 || (kind == 5 && user_kind_selected);
  if (kind != vdist::rng_core.which) {
    if (!kind_ok) S_error("Illegal kind (%d) for .Random.seed, please remove .Random.seed", kind);
    vdist::rng_core.which = kind;
  }
  bool changed = false;
  switch (vdist::rng_core.which) {
    case 1:
      RNGstate.seed_count = kN + 1;
      RNGstate.seed_words = S_mersenne_twister_state;
      break;
    case 0:
      RNGstate.seed_count = 12;
      break;
    case 5: {
      auto r = reinterpret_cast<user_rand_fn>(find_routine("user_unif_rand"));
      if (!r)
        S_error("RNGkind is set to \"user-supplied\" but cannot find C function \"user_unif_rand\"");
      changed = r != user_unif_rand_ptr;
      user_unif_rand_ptr = r;
      auto ns = reinterpret_cast<user_nseed_fn>(find_routine("user_unif_nseed"));
      const int *np = ns ? ns() : nullptr;
      RNGstate.seed_count = (np && *np > 0) ? *np : 0;
      RNGstate.seed_words = nullptr;
      if (RNGstate.seed_count > 0) RNGstate.seed_words = user_seedloc();
      break;
    }
  }
  if (changed || (RNGstate.seed_count > 0 && nwords == 0)) seed_afresh();
  if (RNGstate.seed_count > 0 && nwords > 0) {
    if (nwords != RNGstate.seed_count)
      S_error(".Random.seed for RNGkind=%d should have %d seed values but we found %d",
              vdist::rng_core.which, (int)RNGstate.seed_count, (int)nwords);
    switch (vdist::rng_core.which) {
      case 1:
        for (s_int i = 0; i < nwords; i++) S_mersenne_twister_state[i] = static_cast<uint32_t>(words[i]);
        break;
      case 0:
        cache_seed_super_duper(words, nwords);
        break;
      case 5: {
        uint32_t *dst = user_seedloc();
        for (s_int i = 0; i < nwords; i++) dst[i] = static_cast<uint32_t>(words[i]);
        break;
      }
    }
  }
  RNGstate.seed_read = 1;
}
}  // namespace

void S_getRNGstate(void) {
  std::vector<s_int> obj;
  s_evaluator *ev;
  const rng_seed_store st = active_store(ev);
  int found = st.read(obj, ev);
  if (found == 2) {
    S_warning("Non-integer .Random.seed was ignored");
    found = 0;
  }
  load_state(found, obj);
}

int rng_seed_assigned(long frame, const s_int *words, s_int n, s_evaluator *) {
  if (seed_object_busy) return 0;
  std::vector<s_int> obj(words, words + n);
  if (n > 0) user_kind_selected = user_kind_selected || decode_kind(obj[0]) == 5;
  load_state(1, obj);
  // Every load reads the working data's seed object again: a seed assigned
  // in a function's frame is stored there so that the draws that follow
  // start from it.
  if (frame > 1) S_putRNGstate();
  return 1;
}

void S_putRNGstate(void) {
  const int kind = vdist::rng_core.which;
  std::vector<s_int> out;
  if (kind == 0) {
    if (RNGstate.seed_count != 12)
      S_error("Bad \".Random.seed\": should have 12 values, not %ld", (long)RNGstate.seed_count);
    uint32_t c = congrval, t = tausval;
    for (int i = 0; i < 6; i++) { out.push_back(c & 63); c >>= 6; }
    for (int i = 0; i < 6; i++) { out.push_back(t & 63); t >>= 6; }
  } else {
    out.push_back(static_cast<s_int>(kind) * 100);
    uint32_t *src = kind == 1 ? S_mersenne_twister_state : RNGstate.seed_words;
    for (s_int i = 0; i < RNGstate.seed_count; i++) out.push_back(src ? static_cast<s_int>(src[i]) : 0);
  }
  s_evaluator *ev;
  const rng_seed_store st = active_store(ev);
  st.write(out.data(), static_cast<s_int>(out.size()), ev);
  RNGstate.seed_read = 0;
}

void seed_in(s_int *values, s_evaluator *) {
  if (values) {
    user_kind_selected = user_kind_selected || decode_kind(values[0]) == 5;
    return;
  }
  S_getRNGstate();
}

void seed_out(void *, s_evaluator *) { S_putRNGstate(); }

void fseedi_(void) { seed_in(nullptr, nullptr); }
void fseedo_(void) { seed_out(nullptr, nullptr); }
void ranu_(double *out) { *out = unif_rand(nullptr); }

/* ---- S-callable seeding and information ---- */
void setseed(s_int *seed) {
  S_getRNGstate();
  RNG_setseed(static_cast<uint32_t>(*seed));
  S_putRNGstate();
}

void setseed_congrval(s_int *seed) {
  S_getRNGstate();
  RNG_setseed_congrval(static_cast<uint32_t>(*seed));
  S_putRNGstate();
}

void setseed_tausval(s_int *steps) {
  S_getRNGstate();
  RNG_setseed_tausval(static_cast<uint32_t>(*steps));
  S_putRNGstate();
}

void S_getRNGinfo(s_int *kind, s_int *count) {
  S_getRNGstate();
  *kind = vdist::rng_core.which;
  *count = RNGstate.seed_count;
  S_putRNGstate();
}

void S_random_initial_seed(s_int *seed) { *seed = random_initial_seed(); }

void S_gettimeofday(s_int *seconds, s_int *microseconds) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  *seconds = tv.tv_sec;
  *microseconds = tv.tv_usec;
}

// The low 32 bits of a double truncated to an integer (0 for NaN and
// infinities, which have none).
static uint32_t low32(double x) {
  if (!std::isfinite(x)) return 0;
  double r = std::fmod(std::trunc(x), 4294967296.0);
  if (r < 0) r += 4294967296.0;
  return static_cast<uint32_t>(r);
}

void S_pow32(double *base, double *exponent, double *result) {
  *result = pow32(low32(*base), low32(*exponent));
}

void rng_set_seed_store(rng_seed_store s) {
  if (s.read && s.write) store = s;
  else store = {nullptr, nullptr};
}

namespace vdist {
rng_snapshot rng_state() {
  return {vdist::rng_core.which, RNGstate.seed_count, RNGstate.seed_read, congrval, tausval};
}
void rng_reset_for_tests() {
  vdist::rng_core.which = 0;
  RNGstate.seed_count = 0;
  RNGstate.seed_words = nullptr;
  RNGstate.seed_read = 0;
  congrval = tausval = 0;
  S_mersenne_twister_state[0] = kN + 1;
  for (int i = 0; i < kN; i++) mt[i] = 0;
  user_unif_rand_ptr = nullptr;
  user_kind_selected = false;
  standin_present = false;
  standin_words.clear();
}
}  // namespace vdist
