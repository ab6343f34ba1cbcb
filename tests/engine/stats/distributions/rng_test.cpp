// The generators against rng_streams.txt (a model written from their
// description, the Mersenne Twister words cross-checked with NumPy), and the
// loading and storing of the seed object through a test store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "stats/distributions/deviates.h"
#include "stats/distributions/random.h"

namespace {

// The test's working data: one `.Random.seed` object.
struct TestStore {
  // While this is false, test_read reports that no seed object exists and leaves the caller's
  // vector alone.
  bool present = false;
  // False stands for an object of another type, such as double; the words are then not handed out.
  bool integer = true;
  std::vector<s_int> words;
} g_store;

// The result is a status: 0 for no object, 2 for one that is not integer, 1 when w has been
// filled.
int test_read(std::vector<s_int> &w, s_evaluator *) {
  if (!g_store.present) return 0;
  if (!g_store.integer) return 2;
  w = g_store.words;
  return 1;
}
void test_write(const s_int *w, s_int n, s_evaluator *) {
  g_store.present = true;
  g_store.integer = true;
  // The words are copied, so the store does not depend on the caller's buffer after the call.
  g_store.words.assign(w, w + n);
}

// Each line of the table is a tag, a seed and then values. The values are kept as text under "tag
// seed", for example "mt 5489", so each test converts them to the type it compares.
std::map<std::string, std::vector<std::string>> streams() {
  std::ifstream in(std::string(VOREL_TEST_DIR) + "/rng_streams.txt");
  std::map<std::string, std::vector<std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string tag, seed, v;
    ls >> tag >> seed;
    auto &vec = out[tag + " " + seed];
    while (ls >> v) vec.push_back(v);
  }
  return out;
}

// Runs f and returns the message of the error it raised, or an empty string if it returned
// normally. Errors arrive as a thrown s_unwind, with the text fetched separately.
std::string error_of(const std::function<void()> &f) {
  try {
    f();
  } catch (const s_unwind &) {
    char *m = get_last_message(nullptr);
    std::string s(m);
    // The message buffer belongs to the caller, so it is copied into s before being freed.
    free(m);
    return s;
  }
  return "";
}

class Rng : public testing::Test {
 protected:
  void SetUp() override {
    // Generator state outlives a single test; without the reset, a seed loaded earlier would let
    // the draws-before-loading checks pass through.
    vdist::rng_reset_for_tests();
    g_store = TestStore{};
    rng_set_seed_store({test_read, test_write});
  }
  void TearDown() override { rng_set_seed_store({nullptr, nullptr}); }
  void set_seed_object(std::vector<s_int> w) {
    g_store.present = true;
    g_store.integer = true;
    g_store.words = std::move(w);
  }
};

}  // namespace

TEST_F(Rng, SuperDuperStreamsAndStoredSeed) {
  auto ref = streams();
  // The last seed is 2^31 + 7, which does not fit a signed 32-bit integer.
  for (s_int s : {0L, 1L, 12345L, 4096L, 2147483655L}) {
    const std::string key = std::to_string(s);
    setseed(&s);
    // setseed writes the store itself: the 12 words are there before any S_putRNGstate.
    ASSERT_EQ(g_store.words.size(), 12u);
    S_getRNGstate();
    for (auto &u : ref["sd " + key]) EXPECT_EQ(S_runif(), std::strtod(u.c_str(), nullptr)) << key;
    S_putRNGstate();
    std::vector<s_int> want;
    for (auto &w : ref["sdseed " + key]) want.push_back(std::atol(w.c_str()));
    // The stored words are compared after the uniforms were drawn, so they check the advanced
    // state and not the starting one.
    EXPECT_EQ(g_store.words, want) << key;
    // Seeding again restarts the stream, so the normals do not continue from where the uniforms
    // stopped.
    setseed(&s);
    S_getRNGstate();
    for (auto &z : ref["rnorm " + key]) EXPECT_EQ(S_rnorm(), std::strtod(z.c_str(), nullptr)) << key;
    S_putRNGstate();
  }
}

TEST_F(Rng, SuperDuperSeedingValues) {
  s_int s = 0;
  setseed(&s);
  S_getRNGstate();
  EXPECT_EQ(vdist::rng_state().congrval, 1803752341u);
  EXPECT_EQ(vdist::rng_state().tausval, 0xdc5e45a0u);
  S_putRNGstate();
  auto ref = streams();
  for (s_int t : {0L, 1L, 2L, 1000L, 199999L, 4294967295L}) {
    setseed_tausval(&t);
    S_getRNGstate();
    EXPECT_EQ(vdist::rng_state().tausval, std::stoul(ref["taus " + std::to_string(t)][0])) << t;
    S_putRNGstate();
  }
  // The congruential part is set by a step count: 3 multiplies the seed-0 value 1803752341 by
  // 69069 three times, modulo 2^32 through unsigned wrap-around.
  s_int c = 3;
  setseed_congrval(&c);
  S_getRNGstate();
  EXPECT_EQ(vdist::rng_state().congrval, 69069u * 69069u * 69069u * 1803752341u);
  S_putRNGstate();
  // S_pow32 works modulo 2^32 although its arguments are doubles: 69069^3 reduces to 2801775573.
  double b = 69069, e = 3, r;
  S_pow32(&b, &e, &r);
  EXPECT_EQ(r, static_cast<double>(69069u * 69069u * 69069u));
  b = -1;  // low 32 bits: 4294967295
  e = 2;
  S_pow32(&b, &e, &r);
  EXPECT_EQ(r, 1);
}

TEST_F(Rng, MersenneTwisterStreams) {
  auto ref = streams();
  set_seed_object({100});  // the kind word alone: switch and seed from the clock
  S_getRNGstate();
  EXPECT_EQ(vdist::rng_state().which_rng, 1);
  S_putRNGstate();
  // One kind word, one position and 624 state words make 626.
  ASSERT_EQ(g_store.words.size(), 626u);
  EXPECT_EQ(g_store.words[0], 100);
  // setseed keeps the current kind, so after the switch above these seeds start Mersenne Twister
  // streams.
  for (s_int s : {5489L, 1L, 20261216L}) {
    const std::string key = std::to_string(s);
    setseed(&s);
    S_getRNGstate();
    for (auto &w : ref["mt " + key]) EXPECT_EQ(S_mersenne_twister_genrand_int32(), std::stoul(w)) << key;
    S_putRNGstate();
    setseed(&s);
    S_getRNGstate();
    for (auto &u : ref["mtu " + key]) EXPECT_EQ(S_runif(), std::strtod(u.c_str(), nullptr)) << key;
    S_putRNGstate();
  }
  // Position 625 in a stored seed: the vector is first seeded with 5489.
  std::vector<s_int> w(626, 0);
  // The state words stay zero; the expected output below therefore depends on the position word
  // causing a fresh seeding.
  w[0] = 100;
  w[1] = 625;
  set_seed_object(w);
  S_getRNGstate();
  unsigned int last = 0;
  for (int i = 0; i < 10000; i++) last = S_mersenne_twister_genrand_int32();
  EXPECT_EQ(last, 4123659995u);
  EXPECT_EQ(std::to_string(last), ref["mt10000 5489"][0]);
}

TEST_F(Rng, FirstLoadSeedsFromTheClock) {
  // The store is empty here, so loading has to make up a seed instead of failing.
  seed_in(nullptr, nullptr);
  const double u = S_runif();
  EXPECT_GT(u, 0);
  EXPECT_LT(u, 1);
  seed_out(nullptr, nullptr);
  ASSERT_EQ(g_store.words.size(), 12u);
  // The first word holds the lowest digits of the congruential value, which must be odd; each word
  // is a base-64 digit, hence the range 0 to 63.
  EXPECT_EQ(g_store.words[0] % 2, 1);
  for (s_int v : g_store.words) EXPECT_TRUE(v >= 0 && v <= 63);
  // Two loads without a store give the same numbers again.
  S_getRNGstate();
  const double a = S_runif();
  // Loading again discards the draw just made, because the advanced state was never stored.
  S_getRNGstate();
  EXPECT_EQ(S_runif(), a);
  // Restoring a saved seed reproduces a deviate vector exactly.
  S_putRNGstate();
  // This has to be a copy: the next S_putRNGstate overwrites the store's words.
  const auto saved = g_store.words;
  S_getRNGstate();
  std::vector<double> first;
  for (int i = 0; i < 5; i++) first.push_back(S_rgamma(2.7));
  S_putRNGstate();
  set_seed_object(saved);
  S_getRNGstate();
  for (int i = 0; i < 5; i++) EXPECT_EQ(S_rgamma(2.7), first[i]);
  S_putRNGstate();
}

TEST_F(Rng, BadSeedObjects) {
  // The first word, 2, is even, while all the words are within range, so only the parity rule is
  // broken.
  set_seed_object({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(error_of([] { S_getRNGstate(); }),
            "Invalid random number seed: congruential part must be odd");
  // The first word is odd, so the parity rule holds and the range rule is what fails. The message
  // counts entries from 1: index 4 is entry 5.
  set_seed_object({1, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(error_of([] { S_getRNGstate(); }),
            "Invalid random number seed: numbers must be between 0 and 63 (entry 5 is 64)");
  // The kind is the hundreds part of the first word: 300 / 100 = 3.
  set_seed_object({300});
  EXPECT_EQ(error_of([] { S_getRNGstate(); }),
            "Illegal kind (3) for .Random.seed, please remove .Random.seed");
  // The kind word is not counted among the seed values, so four words are reported as 3.
  set_seed_object({100, 1, 2, 3});
  EXPECT_EQ(error_of([] { S_getRNGstate(); }),
            ".Random.seed for RNGkind=1 should have 625 seed values but we found 3");
  // A double seed object is ignored with a warning and replaced on store.
  g_store = TestStore{true, false, {}};
  testing::internal::CaptureStderr();
  S_getRNGstate();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Non-integer .Random.seed was ignored"),
            std::string::npos);
  S_putRNGstate();
  // test_write sets this flag, so it shows that the double object was replaced.
  EXPECT_TRUE(g_store.integer);
}

TEST_F(Rng, DrawsBeforeLoadingAreRefused) {
  EXPECT_EQ(error_of([] { double u; ranu_(&u); }), "Attempt to use S_runif() before reading seed");
  EXPECT_EQ(error_of([] { unif_rand(nullptr); }), "Attempt to use S_runif() before reading seed");
  EXPECT_EQ(error_of([] { norm_rand(nullptr); }), "Attempt to use S_rnorm() before reading seed");
  EXPECT_EQ(error_of([] { gamma_rand(2); }), "Attempt to use S_rgamma() before reading seed");
  // The bare draw of a never-seeded Super-Duper generator returns instead
  // of retrying for ever.
  EXPECT_EQ(error_of([] { S_runif(); }), "Attempt to use S_runif() before reading seed");
  // Storing is refused too while nothing has been loaded, so an empty state cannot overwrite a
  // seed object.
  EXPECT_EQ(error_of([] { S_putRNGstate(); }), "Bad \".Random.seed\": should have 12 values, not 0");
  // With no seed object in the store, this load seeds the generator, and the same ranu_ call that
  // failed above now succeeds.
  fseedi_();
  double u;
  ranu_(&u);
  EXPECT_GT(u, 0);
  fseedo_();
}

TEST_F(Rng, UserKindOnlyWhenSelectedInThisSession) {
  // Finding kind 5 in a stored object is not enough to select it; it is refused like an unknown
  // kind.
  set_seed_object({500});
  EXPECT_EQ(error_of([] { S_getRNGstate(); }),
            "Illegal kind (5) for .Random.seed, please remove .Random.seed");
  s_int v = 500;
  // After this report the same stored object gets past the kind check, and loading fails one step
  // later, at the lookup of the user's function.
  seed_in(&v, nullptr);  // the databases report the assignment
  EXPECT_EQ(error_of([] { S_getRNGstate(); }),
            "RNGkind is set to \"user-supplied\" but cannot find C function \"user_unif_rand\"");
}

TEST_F(Rng, InfoCreatesTheSeedObject) {
  // Starting from -1, which is neither expected result, shows that both outputs are written.
  s_int kind = -1, count = -1;
  S_getRNGinfo(&kind, &count);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(count, 12);
  EXPECT_TRUE(g_store.present);
  s_int a, b;
  S_random_initial_seed(&a);
  S_random_initial_seed(&b);
  // Two calls in quick succession must still differ, so the seed cannot rest on a coarse clock
  // reading alone.
  EXPECT_NE(a, b);
  EXPECT_GE(a, 0);
  EXPECT_LE(a, 4294967295L);
}
