// The vectorised distribution routines and sampling, called as the
// evaluator calls internal routines: (call, argument list, evaluator) with
// the distribution code in _sys_index.  Values come from closed forms and
// the scalar functions (themselves checked against SciPy).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/builtins/na.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "stats/distributions/deviates.h"
#include "stats/distributions/dispatch.h"
#include "stats/distributions/distributions.h"
#include "stats/distributions/random.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

struct Call {
  s_object *(*routine)(s_object *, s_object *, s_evaluator *);
  int code;
};

class Dispatch : public testing::Test {
 protected:
  s_evaluator *ev = nullptr;
  void SetUp() override {
    S_init(0, nullptr);
    ev = S_evaluator;
    vdist::rng_reset_for_tests();
    rng_set_seed_store({nullptr, nullptr});
  }
  s_object *num(std::vector<double> v) {
    s_object *o = alcvec(S_MODE_NUMERIC, static_cast<long>(v.size()), ev);
    for (size_t i = 0; i < v.size(); i++) o->value.Double[i] = v[i];
    return o;
  }
  s_object *ints(std::vector<s_int> v, int mode = S_MODE_INTEGER) {
    s_object *o = alcvec(mode, static_cast<long>(v.size()), ev);
    for (size_t i = 0; i < v.size(); i++) o->value.Long[i] = v[i];
    return o;
  }
  s_object *list(std::vector<s_object *> v) {
    s_object *o = alcvec(S_MODE_LIST, static_cast<long>(v.size()), ev);
    for (size_t i = 0; i < v.size(); i++) o->value.tree[i] = v[i];
    return o;
  }
  // Runs a routine; returns its values and the warnings it printed.
  std::vector<double> run(s_object *(*routine)(s_object *, s_object *, s_evaluator *), int code,
                          std::vector<s_object *> args, std::string *warnings = nullptr) {
    ev->_sys_index = code;
    testing::internal::CaptureStderr();
    s_object *r = nullptr;
    try {
      r = routine(nullptr, list(args), ev);
    } catch (...) {
      testing::internal::GetCapturedStderr();
      throw;
    }
    const std::string w = testing::internal::GetCapturedStderr();
    if (warnings) *warnings = w;
    EXPECT_EQ(r->mode, S_MODE_NUMERIC);
    return std::vector<double>(r->value.Double, r->value.Double + r->length);
  }
  std::string error_of(const std::function<void()> &f) {
    std::string msg = "<no error>";
    try {
      f();
    } catch (const s_unwind &) {
      char *m = get_last_message(nullptr);
      msg = m;
      free(m);
    }
    return msg;
  }
  static int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
    return n;
  }
};

bool is_na(double v) { return test_na(&v, S_MODE_NUMERIC, nullptr) == 1; }
bool is_plain_nan(double v) { return test_na(&v, S_MODE_NUMERIC, nullptr) == 2; }

}  // namespace

TEST_F(Dispatch, NormalProbabilitiesWithMissingValues) {
  auto r = run(S_pfuns, 9, {num({-1.96, 0, dNA, NAN}), num({0}), num({1})});
  ASSERT_EQ(r.size(), 4u);
  EXPECT_NEAR(r[0], 0.0249979, 5e-8);
  EXPECT_EQ(r[1], 0.5);
  EXPECT_TRUE(is_na(r[2]));
  EXPECT_TRUE(is_plain_nan(r[3]));
  // NA and NaN meeting in one element give NA.
  r = run(S_pfuns, 9, {num({dNA, NAN}), num({NAN, dNA}), num({1})});
  EXPECT_TRUE(is_na(r[0]));
  EXPECT_TRUE(is_na(r[1]));
  // Integer arguments are coerced, with their NA.
  r = run(S_pfuns, 9, {ints({0, S_INT_NA}), num({0}), num({1})});
  EXPECT_EQ(r[0], 0.5);
  EXPECT_TRUE(is_na(r[1]));
}

TEST_F(Dispatch, ParameterChecks) {
  std::string w;
  s_object *sd = num({1, -2, 0});
  auto r = run(S_pfuns, 9, {num({0.3}), num({0}), sd}, &w);
  EXPECT_EQ(r[0], S_pnorm(0.3));
  EXPECT_TRUE(is_plain_nan(r[1]));
  EXPECT_TRUE(is_plain_nan(r[2]));
  EXPECT_EQ(count(w, "One or more nonpositive parameters"), 1);
  EXPECT_EQ(sd->value.Double[1], -2);  // the caller's vector is untouched
  // An empty parameter acts as a single 0.
  r = run(S_pfuns, 9, {num({0.3}), num({0}), num({})}, &w);
  EXPECT_TRUE(is_plain_nan(r[0]));
  EXPECT_EQ(count(w, "One or more nonpositive parameters"), 1);
  // Binomial sizes: 2.5 and 0 are NaN, NA stays NA, Inf is refused too.
  r = run(S_pfuns, 14, {num({1}), num({2.5, 0, dNA, kInf, 4}), num({0.5})}, &w);
  EXPECT_TRUE(is_plain_nan(r[0]));
  EXPECT_TRUE(is_plain_nan(r[1]));
  EXPECT_TRUE(is_na(r[2]));
  EXPECT_TRUE(is_plain_nan(r[3]));
  EXPECT_DOUBLE_EQ(r[4], 5.0 / 16);
  EXPECT_EQ(count(w, "One or more parameters not positive integers"), 1);
  r = run(S_rfuns, 14, {num({1}), num({kInf}), num({0.5})}, &w);
  EXPECT_TRUE(is_plain_nan(r[0]));
  // Geometric probability 1; stable index 2 accepted, 0 refused.
  r = run(S_pfuns, 15, {num({2}), num({1}), num({0})}, &w);
  EXPECT_TRUE(is_plain_nan(r[0]));
  EXPECT_NE(w.find("One or more parameters not in (0,1)"), std::string::npos);
  r = run(S_rfuns, 10, {num({2}), num({2, 0}), num({-1, 1})}, &w);
  EXPECT_FALSE(std::isnan(r[0]));
  EXPECT_TRUE(is_plain_nan(r[1]));
  EXPECT_NE(w.find("One or more parameters not in (0,2]"), std::string::npos);
  EXPECT_EQ(w.find("[-1,1]"), std::string::npos);
  // Uniform intervals.
  r = run(S_pfuns, 12, {num({0.5}), num({1}), num({1})}, &w);
  EXPECT_TRUE(is_plain_nan(r[0]));
  EXPECT_EQ(count(w, "One or more illegal intervals"), 1);
  r = run(S_pfuns, 12, {num({0.5, 0.5}), num({dNA, 0}), num({1, 2})}, &w);
  EXPECT_TRUE(is_na(r[0]));
  EXPECT_EQ(r[1], 0.25);
  EXPECT_EQ(error_of([&] { run(S_pfuns, 18, {num({1}), num({1}), num({1})}); }), "Unknown code (18)");
}

TEST_F(Dispatch, QuantileEndPointsAndIllegalProbabilities) {
  std::string w;
  for (int code = 2; code <= 17; code++) {
    if (code == 10 || code == 12) continue;
    const double a = code == 14 || code == 16 ? 10 : (code == 15 ? 0.3 : 2);
    const double b = code == 14 || code == 16 ? 0.3 : 3;
    auto r = run(S_qfuns, code, {num({0, 1}), num({a}), num({b})});
    EXPECT_EQ(r[0], -kInf) << code;
    if (code != 14) {
      EXPECT_EQ(r[1], kInf) << code;
    }
  }
  EXPECT_EQ(run(S_qfuns, 14, {num({1}), num({10}), num({0.3})})[0], 10);
  EXPECT_EQ(run(S_qfuns, 1, {num({1}), num({2}), num({3})})[0], 1);
  EXPECT_EQ(run(S_qfuns, 12, {num({1}), num({2}), num({5})})[0], 5);
  auto r = run(S_qfuns, 9, {num({1.5, -0.2, 0.975}), num({0}), num({1})}, &w);
  EXPECT_TRUE(is_plain_nan(r[0]));
  EXPECT_TRUE(is_plain_nan(r[1]));
  EXPECT_NEAR(r[2], 1.959964, 1e-6);
  EXPECT_EQ(count(w, "One or more illegal probabilities"), 1);
  // The stable distribution has no quantiles; p = 0 and 1 are settled first.
  EXPECT_EQ(run(S_qfuns, 10, {num({0, 1}), num({1}), num({0})})[0], -kInf);
  EXPECT_EQ(error_of([&] { run(S_qfuns, 10, {num({0.5}), num({1}), num({0})}); }),
            "No stable quantile function");
}

TEST_F(Dispatch, LengthsFlagsAndDensities) {
  // The ignored second parameter still counts in the length.
  EXPECT_EQ(run(S_pfuns, 3, {num({1}), num({2}), num({0, 0, 0, 0})}).size(), 4u);
  // Empty first argument: empty result, nothing else read.
  EXPECT_EQ(run(S_pfuns, 9, {num({}), nullptr, nullptr}).size(), 0u);
  EXPECT_EQ(error_of([&] { run(S_pfuns, 9, {S_void, num({0}), num({1})}); }), "Argument q not numeric");
  EXPECT_EQ(error_of([&] { run(S_qfuns, 9, {nullptr, num({0}), num({1})}); }), "Argument p not numeric");
  EXPECT_EQ(error_of([&] { run(S_dfuns, 9, {num({1}), S_void, num({1})}); }), "Parameter(s) not numeric");
  // Tail and log flags work for beta, gamma and normal only.
  s_object *F = ints({0}, S_MODE_LOGICAL), *T = ints({1}, S_MODE_LOGICAL);
  EXPECT_EQ(run(S_pfuns, 9, {num({1}), num({0}), num({1}), F, T})[0], std::log1p(-S_pnorm(1)));
  EXPECT_EQ(run(S_pfuns, 6, {num({2}), num({3}), num({0}), F})[0], vdist::igamma_ex(0, 0, 2, 3));
  EXPECT_EQ(run(S_pfuns, 1, {num({0.3}), num({2}), num({3}), T, T})[0], S_pbeta_ex(1, 1, 0.3, 2, 3));
  EXPECT_EQ(run(S_pfuns, 3, {num({2}), num({3}), num({0}), F, T})[0], S_pchisq(2, 3));
  // Densities outside the support, and their logs.
  for (int code : {1, 3, 4, 5, 6, 7, 17}) {
    EXPECT_EQ(run(S_dfuns, code, {num({0}), num({2}), num({3})})[0], 0) << code;
    EXPECT_EQ(run(S_dfuns, code, {num({0}), num({2}), num({3}), T})[0], -kInf) << code;
  }
  EXPECT_EQ(run(S_dfuns, 1, {num({1}), num({2}), num({3})})[0], 0);
  EXPECT_EQ(run(S_dfuns, 13, {num({0}), num({2}), num({0})})[0], std::exp(-2.0));
  EXPECT_EQ(run(S_dfuns, 13, {num({1.5}), num({2}), num({0})})[0], 0);
  EXPECT_EQ(run(S_dfuns, 9, {num({1}), num({1}), num({2})})[0], S_dnorm(0) / 2);
  EXPECT_NEAR(run(S_dfuns, 4, {num({1}), num({2}), num({0}), T})[0], std::log(2 * std::exp(-2.0)), 1e-15);
  EXPECT_NEAR(run(S_dfuns, 12, {num({3}), num({2}), num({6}), T})[0], std::log(0.25), 1e-15);
}

TEST_F(Dispatch, DeviatesAndTheSeedObject) {
  // A count vector asks for as many deviates as it has elements.
  EXPECT_EQ(run(S_rfuns, 9, {num({7, 7, 7}), num({0}), num({1})}).size(), 3u);
  EXPECT_EQ(run(S_rfuns, 9, {ints({0}), num({0}), num({-1})}).size(), 0u);
  EXPECT_EQ(error_of([&] { run(S_rfuns, 9, {ints({S_INT_NA}), num({0}), num({1})}); }),
            "Cannot use NA for sample size");
  EXPECT_EQ(error_of([&] { run(S_rfuns, 9, {ints({}), num({0}), num({1})}); }), "Argument n not numeric");
  EXPECT_EQ(error_of([&] { run(S_rfuns, 9, {ints({-4}), num({0}), num({1})}); }),
            "Requested negative (-4) sample size");
  // Restoring a saved seed reproduces the deviates exactly.
  s_int kind, cnt;
  S_getRNGinfo(&kind, &cnt);
  s_int seed = 77;
  setseed(&seed);
  auto a = run(S_rfuns, 6, {ints({5}), num({2.5}), num({0})});
  setseed(&seed);
  auto b = run(S_rfuns, 6, {ints({5}), num({2.5}), num({0})});
  EXPECT_EQ(a, b);
  // A seed object of 100 switches to the Mersenne Twister; the store then
  // writes 100 and the 625 words.
  static std::vector<s_int> stored;
  rng_set_seed_store({[](std::vector<s_int> &w, s_evaluator *) {
                        w.assign(1, 100);
                        return 1;
                      },
                      [](const s_int *w, s_int n, s_evaluator *) { stored.assign(w, w + n); }});
  run(S_rfuns, 12, {ints({1}), num({0}), num({1})});
  rng_set_seed_store({nullptr, nullptr});
  ASSERT_EQ(stored.size(), 626u);
  EXPECT_EQ(stored[0], 100);
  EXPECT_EQ(stored[1], 1);  // one word drawn from the freshly generated vector
  // Location and scale for the normal.
  setseed(&seed);
  auto z = run(S_rfuns, 9, {ints({3}), num({0}), num({1})});
  setseed(&seed);
  auto y = run(S_rfuns, 9, {ints({3}), num({10}), num({2})});
  for (int i = 0; i < 3; i++) EXPECT_EQ(y[i], 10 + 2 * z[i]);
}

TEST_F(Dispatch, Sampling) {
  auto sample = [&](std::vector<s_object *> args) {
    s_object *r = S_sample(nullptr, list(args), ev);
    EXPECT_EQ(r->mode, S_MODE_INTEGER);
    return std::vector<s_int>(r->value.Long, r->value.Long + r->length);
  };
  s_object *F = ints({0}, S_MODE_LOGICAL), *T = ints({1}, S_MODE_LOGICAL);
  s_object *p = num({0.2, 0.3, 0.5});
  auto perm = sample({ints({3}), p, F});
  EXPECT_EQ(std::set<s_int>(perm.begin(), perm.end()), (std::set<s_int>{1, 2, 3}));
  EXPECT_EQ(p->value.Double[2], 0.5);  // not turned into cumulative sums
  std::set<s_int> seen5, seen55;
  for (s_int v : sample({ints({400}), num({5}), T})) seen5.insert(v);
  for (s_int v : sample({ints({400}), num({5.5}), T})) seen55.insert(v);
  EXPECT_EQ(seen5, (std::set<s_int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(seen55, (std::set<s_int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(sample({ints({0}), list({}), T}).size(), 0u);
  EXPECT_EQ(error_of([&] { sample({ints({-1}), p, T}); }), "Negative sample size meaningless");
  // Without replacement a size above what can be drawn is refused, not looped on.
  EXPECT_NE(error_of([&] { sample({ints({4}), p, F}); }), "<no error>");
  EXPECT_NE(error_of([&] { sample({ints({3}), num({0.5, 0, 0.5}), F}); }), "<no error>");
  auto two = sample({ints({2}), num({0.5, 0, 0.5}), F});
  EXPECT_EQ(std::set<s_int>(two.begin(), two.end()), (std::set<s_int>{1, 3}));
  auto pop = sample({ints({10}), num({10}), F});
  EXPECT_EQ(std::set<s_int>(pop.begin(), pop.end()).size(), 10u);
}

// Normal deviates drawn for a whole vector are the plain ratio-of-uniforms
// method's, bit for bit, placed by recycled means and standard deviations;
// with a missing mean the missing element draws nothing and the others
// continue the same stream.
TEST_F(Dispatch, NormalDeviatesAreThePlainMethodsStream) {
  auto plain = [] {
    for (;;) {
      const double U = S_runif(), V = S_runif();
      const double x = 1.7155277699214135 * (V - 0.5) / U, z = x * x / 4;
      if (z <= 1 - U || z <= -std::log(U)) return x;
    }
  };
  const long n = 200000;
  s_int seed = 17;
  setseed(&seed);
  const auto r = run(S_rfuns, 9, {ints({n}), num({0, 10, -3}), num({1, 0.5})});
  setseed(&seed);
  S_getRNGstate();
  const double mean[] = {0, 10, -3}, sd[] = {1, 0.5};
  long differ = 0;
  for (long i = 0; i < n; i++) {
    const double e = mean[i % 3] + plain() * sd[i % 2];
    differ += std::memcmp(&e, &r[i], sizeof e) != 0;
  }
  EXPECT_EQ(differ, 0);

  setseed(&seed);
  const auto m = run(S_rfuns, 9, {ints({3}), num({0, dNA, 0}), num({1})});
  setseed(&seed);
  S_getRNGstate();
  EXPECT_EQ(m[0], plain());
  EXPECT_TRUE(vdist::is_na_real(m[1]));
  EXPECT_EQ(m[2], plain());
}

// Deviates of a whole vector with one mean and one standard deviation (the
// normal) or one interval (the uniform) are the one-at-a-time stream's, bit
// for bit, under either generator: counts that end inside a batch of
// rounds, and a second call that continues the stream where the first left it.
TEST_F(Dispatch, NormalAndUniformVectorsContinueTheScalarStream) {
  auto plain = [] {
    for (;;) {
      const double U = S_runif(), V = S_runif();
      const double x = 1.7155277699214135 * (V - 0.5) / U, z = x * x / 4;
      if (z <= 1 - U || z <= -std::log(U)) return x;
    }
  };
  auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  // The seed object: Super-Duper's twelve words from setseed, or the
  // Mersenne Twister's 626 (a first draw from a seed object of 100 makes them).
  static std::vector<s_int> words;
  rng_set_seed_store({[](std::vector<s_int> &w, s_evaluator *) {
                        w = words;
                        return 1;
                      },
                      [](const s_int *w, s_int n, s_evaluator *) { words.assign(w, w + n); }});
  for (int mt = 0; mt < 2; mt++) {
    s_int seed = 23;
    if (mt) {
      words.assign(1, 100);
      run(S_rfuns, 12, {ints({1}), num({0}), num({1})});
      ASSERT_EQ(words.size(), 626u);
    } else {
      setseed(&seed);
      ASSERT_EQ(words.size(), 12u);
    }
    for (long n : {1L, 7L, 256L, 1001L}) {
      const std::vector<s_int> start = words;
      const auto z1 = run(S_rfuns, 9, {ints({static_cast<s_int>(n)}), num({10}), num({2})});
      const auto z2 = run(S_rfuns, 9, {ints({3}), num({0}), num({1})});  // where the first left off
      const auto u = run(S_rfuns, 12, {ints({static_cast<s_int>(n)}), num({-1}), num({3})});
      const std::vector<s_int> end = words;
      words = start;
      S_getRNGstate();
      long differ = 0;
      for (long i = 0; i < n; i++) differ += !same(10 + plain() * 2, z1[i]);
      for (double z : z2) differ += !same(plain(), z);
      EXPECT_EQ(differ, 0) << "n = " << n << (mt ? ", Mersenne Twister" : "");
      differ = 0;
      for (long i = 0; i < n; i++) differ += !same(-1 + 4 * S_runif(), u[i]);
      EXPECT_EQ(differ, 0) << "uniform, n = " << n << (mt ? ", Mersenne Twister" : "");
      S_putRNGstate();
      EXPECT_EQ(words, end);
    }
  }
  rng_set_seed_store({nullptr, nullptr});
}

// Poisson and binomial deviates of a whole vector with one parameter set
// are the one-at-a-time calls' values, and the stream goes on from where
// they leave it, under either generator: means on both sides of the switch
// of method at 8, sizes and probabilities on both sides of n p = 7 and of
// p = 1/2, a remainder after the rejection method, and none drawn at all.
TEST_F(Dispatch, PoissonAndBinomialVectorsContinueTheScalarStream) {
  auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  static std::vector<s_int> words;
  rng_set_seed_store({[](std::vector<s_int> &w, s_evaluator *) {
                        w = words;
                        return 1;
                      },
                      [](const s_int *w, s_int n, s_evaluator *) { words.assign(w, w + n); }});
  const std::pair<double, double> pois[] = {{1e-3, 0}, {3, 0}, {7.999, 0}, {8, 0}, {12.5, 0}, {1e6, 0}};
  const std::pair<double, double> binom[] = {{14, 0.5},  {100, 0.07}, {57, 0.13}, {60, 0.9},
                                             {3e6, 0.45}, {25, 0},    {25, 1},    {1, 0.3}};
  for (int mt = 0; mt < 2; mt++) {
    if (mt) {  // a Mersenne Twister state of our own: position 624, then 624 words
      words.assign(1, 100);
      words.push_back(624);
      uint32_t x = 12345;
      for (int i = 0; i < 624; i++) words.push_back(x = x * 1103515245u + 12345u);
    } else {
      s_int seed = 29;
      setseed(&seed);
    }
    for (int code : {13, 14}) {
      for (auto [a, b] : code == 13 ? std::vector(std::begin(pois), std::end(pois))
                                    : std::vector(std::begin(binom), std::end(binom))) {
        for (long n : {1L, 7L, 1001L}) {
          const std::vector<s_int> start = words;
          const auto v1 = run(S_rfuns, code, {ints({static_cast<s_int>(n)}), num({a}), num({b})});
          const auto v2 = run(S_rfuns, code, {ints({5}), num({a}), num({b})});  // where the first left off
          const std::vector<s_int> end = words;
          words = start;
          S_getRNGstate();
          long differ = 0;
          for (double v : v1) differ += !same(code == 13 ? S_rpois(a) : S_rbinom(a, b), v);
          for (double v : v2) differ += !same(code == 13 ? S_rpois(a) : S_rbinom(a, b), v);
          S_putRNGstate();
          EXPECT_EQ(differ, 0) << code << " " << a << " " << b << " n = " << n << (mt ? ", Mersenne Twister" : "");
          EXPECT_EQ(words, end) << code << " " << a << " " << b << " n = " << n;
        }
      }
    }
  }
  rng_set_seed_store({nullptr, nullptr});
}

// Normal probabilities of a vector with one mean and one standard deviation
// are the scalar function's, bit for bit, in both tails (and SciPy's ndtr
// at a few points, to 1e-13 relative in the far tails).
TEST_F(Dispatch, NormalProbabilitiesOfAVectorAreTheScalarOnes) {
  const std::vector<double> x = {-40, -8.5, -1.96, 0, 0.5, 3, 9, 1, -kInf, kInf, 1e300, -1e-300};
  const double lower_ref[] = {1.0764673258790346e-93, 1.0170832425687032e-06, 0.06943662333333173,
                              0.3085375387259869,     0.4012936743170763,     0.8413447460685429,
                              0.9999683287581669};
  const double upper_ref[] = {1.0, 0.9999989829167575, 0.9305633766666683, 0.6914624612740131,
                              0.5987063256829237, 0.15865525393145707, 3.167124183311986e-05};
  s_object *F = ints({0}, S_MODE_LOGICAL);
  const auto lo = run(S_pfuns, 9, {num(x), num({1}), num({2})});
  const auto up = run(S_pfuns, 9, {num(x), num({1}), num({2}), F});
  for (size_t i = 0; i < x.size(); i++) {
    EXPECT_EQ(lo[i], S_pnorm_ex(1, 0, x[i], 1, 2)) << x[i];
    EXPECT_EQ(up[i], S_pnorm_ex(0, 0, x[i], 1, 2)) << x[i];
    if (i < 7) {
      EXPECT_NEAR(lo[i], lower_ref[i], 1e-13 * lower_ref[i]) << x[i];
      EXPECT_NEAR(up[i], upper_ref[i], 1e-13 * upper_ref[i]) << x[i];
    }
  }
  // the standard normal, also at -0 and the smallest numbers
  std::vector<double> z = x;
  for (double t : {-0.0, 5e-324, -5e-324, 0.3}) z.push_back(t);
  const auto slo = run(S_pfuns, 9, {num(z), num({0}), num({1})});
  const auto sup = run(S_pfuns, 9, {num(z), num({0}), num({1}), F});
  for (size_t i = 0; i < z.size(); i++) {
    EXPECT_EQ(slo[i], S_pnorm_ex(1, 0, z[i], 0, 1)) << z[i];
    EXPECT_EQ(sup[i], S_pnorm_ex(0, 0, z[i], 0, 1)) << z[i];
  }
}

// Normal quantiles of a whole vector are the scalar quantile's, placed by
// recycled means and standard deviations, also at 0.5 and in the far tails.
TEST_F(Dispatch, NormalQuantilesOfAVectorAreTheScalarOnes) {
  std::vector<double> p;
  for (int i = 1; i < 1000; i++) p.push_back(i / 1000.0);
  for (double t : {0.5, 1e-30, 1e-300, 5e-324, 0x1p-64, 1 - 0x1p-53}) p.push_back(t);
  const auto r = run(S_qfuns, 9, {num(p), num({0, 2}), num({1, 3, 0.5})});
  const double mean[] = {0, 2}, sd[] = {1, 3, 0.5};
  for (size_t i = 0; i < p.size(); i++)
    EXPECT_EQ(r[i], mean[i % 2] + S_qnorm(p[i]) * sd[i % 3]) << "p = " << p[i];
}

// A normal quantile's result is made without clearing when every element
// will be written; where the screen settles some elements (end points,
// missing values) the others are still computed, also over storage that
// held infinities just before.
TEST_F(Dispatch, NormalQuantilesOverReusedStorage) {
  std::vector<double> p;
  for (int i = 1; i < 3000; i++) p.push_back(i / 3000.0);
  for (double extra : {0.0, 1.0, dNA, 1.5}) {
    std::vector<double> q = p;
    q.push_back(extra);
    s_object *args = list({num(q), num({1}), num({2})});
    // storage of the result's size given back behind the current block,
    // where the next block of that size comes from
    s_object *old = alcvec(S_MODE_NUMERIC, static_cast<long>(q.size()), ev);
    for (long i = 0; i < old->length; i++) old->value.Double[i] = kInf;
    alcvec(S_MODE_NUMERIC, static_cast<long>(q.size()), ev);
    free_block(old->value.Double, ev);
    ev->_sys_index = 9;
    testing::internal::CaptureStderr();
    s_object *res = S_qfuns(nullptr, args, ev);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(res->length, static_cast<long>(q.size()));
    const double *r = res->value.Double;
    for (size_t i = 0; i + 1 < q.size(); i++) ASSERT_EQ(r[i], 1 + S_qnorm(q[i]) * 2) << "p = " << q[i];
    const double last = r[q.size() - 1];
    if (extra == 0) {
      EXPECT_EQ(last, -kInf);
    } else if (extra == 1) {
      EXPECT_EQ(last, kInf);
    } else if (std::isnan(extra)) {
      EXPECT_TRUE(is_na(last));
    } else if (extra == 1.5) {
      EXPECT_TRUE(is_plain_nan(last));
    }
  }
}
