// The deviate generators: how many uniforms each draws and in which order
// (replayed from the same seed), their limits, and their distributions
// (moments and a chi-square fit against the probability functions, which
// are themselves checked against SciPy).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "stats/distributions/deviates.h"
#include "stats/distributions/dispatch.h"
#include "stats/distributions/distributions.h"
#include "stats/distributions/random.h"
#include "stats/distributions/random_core.h"

namespace {
const double kInf = std::numeric_limits<double>::infinity();

class Deviates : public testing::Test {
 protected:
  void SetUp() override {
    vdist::rng_reset_for_tests();
    rng_set_seed_store({nullptr, nullptr});
  }
  // Seeds Super-Duper with s and loads the state.
  void start(s_int s) {
    setseed(&s);
    S_getRNGstate();
  }
};

// Chi-square statistic of counts against a probability function, pooling
// cells with expected count below 5; returns (statistic, degrees of freedom).
std::pair<double, int> chisq_fit(const std::vector<double> &draws, double (*pmf)(double, double, double),
                                 double a, double b) {
  std::vector<double> count(2000, 0);
  for (double d : draws) count[static_cast<size_t>(d)]++;
  const double n = static_cast<double>(draws.size());
  double stat = 0, obs = 0, exp = 0;
  int cells = 0;
  for (size_t k = 0; k < count.size(); k++) {
    obs += count[k];
    exp += n * pmf(static_cast<double>(k), a, b);
    if (exp >= 5) {
      stat += (obs - exp) * (obs - exp) / exp;
      cells++;
      obs = exp = 0;
    }
  }
  return {stat, cells - 1};
}
double pois_pmf(double x, double l, double) { return S_dpois(x, l); }
double binom_pmf(double x, double n, double p) { return S_dbinom(x, n, p); }
double nbinom_pmf(double x, double n, double p) { return S_dnbinom(x, n, p); }
}  // namespace

TEST_F(Deviates, UniformsConsumed) {
  start(7);
  const double g1 = S_rgamma(1), after1 = S_runif();
  start(7);
  const double u = S_runif();
  EXPECT_EQ(g1, -std::log(u));
  EXPECT_EQ(S_runif(), after1);

  start(7);
  const double g10 = S_rgamma(10), after10 = S_runif();
  start(7);
  double prod = 1;
  for (int i = 0; i < 10; i++) prod *= S_runif();
  EXPECT_EQ(g10, -std::log(prod));
  EXPECT_EQ(S_runif(), after10);

  start(7);
  const double gh = S_rgamma(0.5);
  start(7);
  const double z = S_rnorm();
  EXPECT_EQ(gh, z * z / 2);

  start(7);
  EXPECT_EQ(S_rgamma(0), 0);  // a product of no uniforms
  // Exponential, Cauchy, logistic, geometric, Weibull: one uniform each.
  start(9);
  const double e = S_rexp(), c = S_rcauchy(), l = S_rlogis(), g = S_rgeom(0.3), w = S_rweibull(2);
  start(9);
  EXPECT_EQ(e, -std::log(S_runif()));
  EXPECT_EQ(c, S_qcauchy(S_runif()));
  EXPECT_EQ(l, S_qlogis(S_runif()));
  EXPECT_EQ(g, std::ceil(std::log(S_runif()) / std::log(0.7)) - 1);
  EXPECT_EQ(w, std::pow(-std::log(S_runif()), 0.5));
  // t: the beta deviate first, then the sign's uniform.
  start(11);
  const double t = S_rt(5);
  start(11);
  const double B = S_rbeta(0.5, 2.5);
  const double U = S_runif();
  EXPECT_EQ(t, (U > 0.5 ? 1 : -1) * std::sqrt(B * 5 / (1 - B)));
}

// The set-up of the Poisson's rejection method for mean lambda >= 8.
struct PoisSetup {
  double mu, delta, d, c1, c2, c3, c4, c;
};
PoisSetup pois_setup_of(double lambda) {
  PoisSetup P;
  P.mu = std::floor(lambda);
  P.delta = std::fmax(6, std::fmin(P.mu, std::floor(std::sqrt(2 * P.mu * std::log(40.74366543152521 * P.mu)))));
  P.d = 2 * P.mu + P.delta;
  P.c1 = std::sqrt(M_PI * P.mu / 2);
  P.c2 = P.c1 + std::sqrt(M_PI * P.d / 4) * std::exp(1 / P.d);
  P.c3 = P.c2 + 1;
  P.c4 = P.c3 + 1.0129030479320018;
  P.c = P.c4 + (2 * P.d / P.delta) * std::exp(-P.delta * (1 + P.delta / 2) / P.d);
  return P;
}

// Poisson deviates of mean 8 or more by the rejection method with a
// normal body and exponential tails, the mean's floor mu at the centre:
// the model below draws the same uniforms and normals in the same order and
// takes the same decisions, so every deviate and the stream after it agree.
double model_rpois(double lambda) {
  const auto [mu, delta, d, c1, c2, c3, c4, c] = pois_setup_of(lambda);
  const double k = (6 + std::sqrt(12 + 144 * mu)) / 12;  // the left region's excess bound
  const double kappa = std::fmax(0, k / (2 * mu) - (k - 1) * k * (2 * k - 1) / (12 * mu * mu));
  const double lr = std::log(lambda / mu);
  for (;;) {
    const double u = S_runif() * c;
    const double E = -std::log(S_runif()) - kappa;
    double X, W;
    if (u <= c1) {
      const double N = S_rnorm();
      X = std::floor(-std::fabs(N) * std::sqrt(mu));
      if (X < -mu) continue;
      W = X * lr + N * N / 2 + E;
    } else if (u <= c2) {
      const double N = S_rnorm();
      const double Y = 1 + std::fabs(N) * std::sqrt(d / 2);
      X = std::ceil(Y);
      if (X > delta) continue;
      W = X * lr + (Y - 2) * Y / d + E;
    } else if (u <= c3) {
      X = 0;
      W = E;
    } else if (u <= c4) {
      X = 1;
      W = lr - 1.0 / 78 + E;
    } else {
      const double Y = delta - std::log(S_runif()) * 2 * d / delta;
      X = std::ceil(Y);
      W = X * lr + (1 + Y / 2) * delta / d + E;
    }
    W = -W;
    const double t = X * (X + 1) / (2 * mu);
    if (X >= 0 && W <= -t) return mu + X;
    if (X < 0 && W > -t) continue;
    const double s = ((2 * X + 1) / (6 * mu) - 1) * t;
    if (W > s) continue;
    if (W <= s - t * t / (3 * (mu + (X + 1 <= 0 ? X + 1 : 0)))) return mu + X;
    if (W <= X * std::log(mu) - std::lgamma(mu + X + 1) + std::lgamma(mu + 1)) return mu + X;
  }
}

// Means below 8: uniforms multiplied until the product falls below e^-lambda.
double model_rpois_small(double lambda) {
  const double a = std::exp(-lambda);
  double prod = 1, k = -1;
  do {
    prod *= S_runif();
    k += 1;
  } while (prod >= a);
  return k;
}

TEST_F(Deviates, PoissonStreamAsTheModel) {
  for (double lambda : {3.0, 7.999, 8.0, 12.5, 1000.0, 1e6}) {
    std::vector<double> got, want;
    start(2024);
    for (int i = 0; i < 20000; i++) got.push_back(S_rpois(lambda));
    got.push_back(S_runif());
    start(2024);
    for (int i = 0; i < 20000; i++) want.push_back(lambda < 8 ? model_rpois_small(lambda) : model_rpois(lambda));
    want.push_back(S_runif());
    EXPECT_EQ(got, want) << lambda;
  }
  // the rounds decided from bounds of the logarithms: many seeds
  for (s_int seed : {1, 2, 3, 5, 8, 13, 21, 34}) {
    for (double lambda : {8.0, 20.0, 1e6}) {
      std::vector<double> got, want;
      start(seed);
      for (int i = 0; i < 3000; i++) got.push_back(S_rpois(lambda));
      got.push_back(S_runif());
      start(seed);
      for (int i = 0; i < 3000; i++) want.push_back(model_rpois(lambda));
      want.push_back(S_runif());
      EXPECT_EQ(got, want) << seed << " " << lambda;
    }
  }
  // means that alternate, with the same floor
  std::vector<double> got, want;
  start(77);
  for (int i = 0; i < 4000; i++) got.push_back(S_rpois(i % 2 ? 12.25 : 12.75));
  start(77);
  for (int i = 0; i < 4000; i++) want.push_back(model_rpois(i % 2 ? 12.25 : 12.75));
  EXPECT_EQ(got, want);
}

// States that make the next uniforms chosen numbers.  Super-Duper: the
// word k of k / 2^31 is (c 69069 ^ t') >> 1 after the shift-register step
// t', so for any t the congruential word can be solved for one chosen word
// (69069 is odd, so invertible modulo 2^32; the lost low bit makes c odd);
// trying t in turn puts the other word where wanted.  The Mersenne
// Twister: the words at the start of its vector, untempered.
namespace {
uint32_t taus_step(uint32_t t) {
  t ^= t >> 15;
  return t ^ (t << 17);
}
uint32_t inverse_mod_2_32(uint32_t a) {
  uint32_t x = a;
  for (int i = 0; i < 5; i++) x *= 2 - a * x;
  return x;
}
// c, t whose first word is in [lo1, hi1] and whose word n (1, 2 or 3) is wn.
bool super_duper_state(uint32_t lo1, uint32_t hi1, int n, uint32_t wn, uint32_t &c, uint32_t &t) {
  const uint32_t a = 69069u, ia = inverse_mod_2_32(a);
  uint32_t an = 1, ian = 1;
  for (int i = 0; i < n; i++) an *= a, ian *= ia;
  for (uint32_t t0 = 1; t0 < 50000000; t0++) {
    uint32_t tn = t0;
    for (int i = 0; i < n; i++) tn = taus_step(tn);
    const uint32_t x = (wn << 1) ^ tn;
    c = (x | ((x & 1) ^ 1)) * ian;
    const uint32_t w1 = ((c * a) ^ taus_step(t0)) >> 1;
    if ((c & 1) && w1 >= lo1 && w1 <= hi1 && ((c * an) ^ tn) >> 1 == wn) {
      t = t0;
      return true;
    }
  }
  return false;
}
uint32_t mt_untemper(uint32_t y) {
  y ^= y >> 18;
  y ^= (y << 15) & 0xefc60000u;
  uint32_t x = y;
  for (int i = 0; i < 5; i++) x = y ^ ((x << 7) & 0x9d2c5680u);
  y = x;
  for (int i = 0; i < 3; i++) x = y ^ (x >> 11);
  return x;
}
// count Poisson deviates through the vectorised entry (what rpois(count,
// lambda) reaches), from the stored seed and back to it.
std::vector<double> rpois_vector(long count, double lambda) {
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  s_object *args = alcvec(S_MODE_LIST, 3, ev);
  args->value.tree[0] = alcvec(S_MODE_INTEGER, 1, ev);
  args->value.tree[0]->value.Long[0] = static_cast<s_int>(count);
  for (int i = 1; i < 3; i++) {
    args->value.tree[i] = alcvec(S_MODE_NUMERIC, 1, ev);
    args->value.tree[i]->value.Double[0] = i == 1 ? lambda : 0;
  }
  ev->_sys_index = 13;
  s_object *r = S_rfuns(nullptr, args, ev);
  return std::vector<double>(r->value.Double, r->value.Double + r->length);
}
uint32_t mt_temper(uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  return y ^ (y >> 18);
}
}  // namespace

// The Poisson rounds at the edges of their decisions, under both
// generators: the first uniform at and beside each region's last word (u =
// U c against c1 ... c4), and in the X = 0 and X = 1 regions the second
// uniform at, beside and some 10^5 words (10^-4 of U) either side of the
// last that the first round accepts, found by bisection with the model; in
// the exponential tail the third uniform where the offset changes; and a
// word 0, which the generator replaces by the next, among the first three.
// Each state gives a vector of deviates and then a uniform, compared with
// the model's from the same state.
TEST_F(Deviates, PoissonRoundsAtTheEdgesOfTheirDecisions) {
  static std::vector<s_int> words;
  rng_set_seed_store({[](std::vector<s_int> &w, s_evaluator *) {
                        w = words;
                        return 1;
                      },
                      [](const s_int *w, s_int n, s_evaluator *) { words.assign(w, w + n); }});
  for (int mt = 0; mt < 2; mt++) {
    const double scale = mt ? 0x1p-32 : 0x1p-31, top = mt ? 0x1p32 - 1 : 0x1p31 - 1;
    // a state whose first uniform is a word in [lo1, hi1] of the
    // generator's scale and whose uniform n is the word wn
    auto put = [&](double lo1, double hi1, int n, double wn) {
      if (mt) {
        words.assign({100, 0});
        uint32_t x = 4321;
        for (int i = 0; i < 624; i++) words.push_back(mt_untemper(x = x * 1103515245u + 12345u));
        words[2] = mt_untemper((uint32_t)((lo1 + hi1) / 2));
        words[1 + n] = mt_untemper((uint32_t)wn);
      } else {
        uint32_t c, t;
        ASSERT_TRUE(super_duper_state(lo1, hi1, n, wn, c, t));
        words.clear();
        for (int i = 0; i < 6; i++) words.push_back((c >> 6 * i) & 63);
        for (int i = 0; i < 6; i++) words.push_back((t >> 6 * i) & 63);
      }
      S_getRNGstate();
    };
    ASSERT_EQ(mt_temper(mt_untemper(0x9e3779b9u)), 0x9e3779b9u);
    auto compare = [&](double lambda, const char *what, double w) {
      const std::vector<s_int> start = words;
      std::vector<double> got = rpois_vector(20, lambda), want;
      S_getRNGstate();
      got.push_back(S_runif());
      words = start;
      S_getRNGstate();
      for (int i = 0; i < 20; i++) want.push_back(model_rpois(lambda));
      want.push_back(S_runif());
      EXPECT_EQ(got, want) << lambda << " " << what << " " << w << (mt ? " Mersenne Twister" : "");
    };
    for (double lambda : {8.0, 12.5, 1000.0, 1e6}) {
      const auto [mu, delta, d, c1, c2, c3, c4, c] = pois_setup_of(lambda);
      double last[5] = {0};  // the last word of each region: U c <= c1, ..., c4
      for (int j = 1; j <= 4; j++) {
        const double cj = j == 1 ? c1 : j == 2 ? c2 : j == 3 ? c3 : c4;
        double k = std::floor(cj / c / scale);
        while ((k + 1) * scale * c <= cj) k++;
        while (k * scale * c > cj) k--;
        last[j] = k;
        for (double w : {k - 1, k, k + 1}) {
          put(w, w, 1, w);
          compare(lambda, "first uniform", w);
        }
      }
      for (int n = 1; n <= 3; n++) {  // a word 0 (the generator draws again)
        put(n == 1 ? 0 : 1, n == 1 ? 0 : top, n, 0);
        compare(lambda, "a word 0 at uniform", n);
      }
      if (lambda > 1000) continue;
      for (int j = 3; j <= 4; j++) {  // X = 0, X = 1
        const double lo1 = last[j - 1] + 1, hi1 = last[j];
        // the first round accepts when the model has drawn two uniforms
        auto accepts = [&](double w2) {
          put(lo1, hi1, 2, w2);
          model_rpois(lambda);
          if (mt) {
            S_putRNGstate();
            return words[1] == 2;
          }
          uint32_t cc = 0, tt = 0;
          for (int i = 5; i >= 0; i--) cc = cc << 6 | (uint32_t)words[i];
          for (int i = 11; i >= 6; i--) tt = tt << 6 | (uint32_t)words[i];
          for (int i = 0; i < 2; i++) cc *= 69069u, tt = taus_step(tt);
          const auto s = vdist::rng_state();
          return s.congrval == cc && s.tausval == tt;
        };
        double a = 1, b = top;  // accepts(a), not accepts(b)
        ASSERT_TRUE(accepts(a));
        ASSERT_FALSE(accepts(b));
        while (b - a > 1) {
          const double m = std::floor((a + b) / 2);
          (accepts(m) ? a : b) = m;
        }
        for (double w : {a - 3e5, a - 1e5, a - 1, a, a + 1, a + 2, a + 1e5, a + 3e5}) {
          put(lo1, hi1, 2, w);
          compare(lambda, j == 3 ? "X = 0, second uniform" : "X = 1, second uniform", w);
        }
      }
      // the tail: Y = delta - log(U3) 2d / delta crossing a whole number m,
      // the words of U3 at and beside the last that gives X = ceil(Y) > m
      for (double m : {delta + 1, delta + 4}) {
        auto X_of = [&](double w3) { return std::ceil(delta - std::log(w3 * scale) * 2 * d / delta); };
        double a = 1, b = top;  // X_of(a) > m >= X_of(b)
        while (b - a > 1) {
          const double h = std::floor((a + b) / 2);
          (X_of(h) > m ? a : b) = h;
        }
        for (double w : {a - 1e5, a - 1, a, a + 1, a + 2, a + 1e5}) {
          put(last[4] + 1, top, 3, w);
          compare(lambda, "tail, third uniform", w);
        }
      }
    }
  }
  rng_set_seed_store({nullptr, nullptr});
}

// Binomial deviates: waiting times for n p <= 7; otherwise the rejection
// method with a normal body and exponential tails at the whole mean n pp,
// pp = floor(n p)/n, topped up by waiting times at the remainder p - pp;
// p > 1/2 by symmetry.  The model draws what the generator draws.
double model_rbinom1(double n, double p) {
  const double a = -std::log(1 - p);
  double k = 0, sum = 0;
  do {
    if (k == n) return n;
    sum += -std::log(S_runif()) / (n - k);
    k += 1;
  } while (sum <= a);
  return k - 1;
}

struct Bin2Model {
  double n, p, q, np, nq, npq, d1, d2, s1, s2, r1, r2, c, a1, a2, a3, a4, kappa;
  Bin2Model(double n_, double p_) : n(n_), p(p_) {
    q = 1 - p, np = n * p, nq = n * q, npq = n * p * q;
    d1 = std::floor(std::fmax(1, std::sqrt(npq * std::log(np * 0.5030082152040148 / q))));
    d2 = std::floor(std::fmax(1, std::sqrt(npq * std::log(nq * 40.74366543152521 / p))));
    s1 = std::sqrt(npq) * (1 + d1 / (4 * np)), s2 = std::sqrt(npq) * (1 + d2 / (4 * nq));
    r1 = d1 / (2 * s1 * s1), r2 = d2 / (2 * s2 * s2), c = 2 * d1 / np;
    a1 = std::exp(c) * s1 * 2.5066282746310007 / 2;
    a2 = a1 + s2 * 2.5066282746310007 / 2;
    a3 = a2 + std::exp((1 / nq - r1) * d1) / r1;
    a4 = a3 + std::exp(-d2 * r2) / r2;
    // the left normal region's excess bound: the greatest of a cubic h on [1, min(d2, np)]
    const double A3 = -1 / (6 * np * np) + 1 / (6 * nq * nq);
    const double B3 = 1 / (2 * s2 * s2) - 1 / (2 * np) + 1 / (4 * np * np) - 1 / (2 * nq) + 1 / (4 * nq * nq);
    const double C3 = 1 / (2 * np) - 1 / (12 * np * np) - 1 / (2 * nq) + 1 / (12 * nq * nq);
    auto h = [&](double m) { return ((A3 * m + B3) * m + C3) * m; };
    const double hi = std::fmin(d2, np);
    kappa = std::fmax(h(1), h(hi));
    const double qa = 3 * A3, qb = 2 * B3;
    auto consider = [&](double m) {
      if (m > 1 && m < hi) kappa = std::fmax(kappa, h(m));
    };
    if (qa != 0) {
      const double disc = qb * qb - 4 * qa * C3;
      if (disc >= 0) {
        consider((-qb + std::sqrt(disc)) / (2 * qa));
        consider((-qb - std::sqrt(disc)) / (2 * qa));
      }
    } else if (qb != 0) {
      consider(-C3 / qb);
    }
    kappa = std::fmax(0, kappa);
  }
  // Whether a round with offset X and test value W (kappa added) accepts.
  bool accepts(double X, double W) const {
    if (X == 0) return W <= 0;
    const double A = 12 * np * np, B = 12 * nq * nq;
    const double m = std::fabs(X);
    const double T = (m + 1) * m, S = (m - 1) * m;
    if (X > 0) {
      if (W > -(S / (2 * nq) + T / (2 * np + X))) return false;
      const double v = (X + q - p) * X / (2 * npq);
      const double up = (2 * X + 1) * T / A - (2 * X - 1) * S / B;
      if (W > up - v) return false;
      if (W <= up - (T * T / (A * np) + S * S / ((nq - X + 1) * B)) - v) return true;
    } else {
      if (W > -(S / (2 * np) + T / (2 * nq + m))) return false;
      const double v = (m + p - q) * m / (2 * npq);
      const double up = (2 * m + 1) * T / B - (2 * m - 1) * S / A;
      if (W > up - v) return false;
      if (W <= up - (T * T / (B * nq) + S * S / ((np - m + 1) * A)) - v) return true;
    }
    return W <= std::log(S_dbinom(np + X, n, p) / S_dbinom(np, n, p));
  }
  // A deviate from src's uniforms u() and normals norm().
  template <class Src> double draw(Src &src) const {
    for (;;) {
      const double u = src.u() * a4;
      double X, W, Y;
      if (u <= a1) {
        const double N = src.norm();
        Y = std::fabs(N) * s1;
        if (Y >= d1) continue;
        X = std::floor(Y);
        if (X > nq) continue;
        W = std::log(src.u()) - N * N / 2 + c;
      } else if (u <= a2) {
        const double N = src.norm();
        Y = std::fabs(N) * s2;
        if (Y >= d2) continue;
        X = std::floor(-Y);
        if (X < -np) continue;
        W = std::log(src.u()) - N * N / 2;
      } else if (u <= a3) {
        Y = d1 - std::log(src.u()) / r1;
        X = std::floor(Y);
        if (X > nq) continue;
        W = d1 / nq + std::log(src.u()) - r1 * Y;
      } else {
        Y = d2 - std::log(src.u()) / r2;
        X = std::floor(-Y);
        if (X < -np) continue;
        W = std::log(src.u()) - r2 * Y;
      }
      if (accepts(X, W + kappa)) return np + X;
    }
  }
};

double model_rbinom2(double n, double p) {
  struct {
    double u() { return S_runif(); }
    double norm() { return S_rnorm(); }
  } src;
  return Bin2Model(n, p).draw(src);
}

double model_rbinom(double n, double p) {
  if (p > 0.5) return n - model_rbinom(n, 1 - p);
  if (n * p <= 7) return model_rbinom1(n, p);
  const double pp = std::floor(n * p) / n;
  const double X = std::floor(0.5 + model_rbinom2(n, pp));
  if (X != n && pp != p) return X + model_rbinom1(n - X, (p - pp) / (1 - pp));
  return X;
}

TEST_F(Deviates, BinomialStreamAsTheModel) {
  const std::pair<double, double> sets[] = {{100, 0.07}, {80, 0.1},   {1000, 0.02}, {14, 0.5},
                                            {1e5, 0.3},  {60, 0.9},   {25, 0.37},   {3e6, 0.45},
                                            {3, 0.3}};
  for (auto [n, p] : sets) {
    std::vector<double> got, want;
    start(606);
    for (int i = 0; i < 20000; i++) got.push_back(S_rbinom(n, p));
    got.push_back(S_runif());
    start(606);
    for (int i = 0; i < 20000; i++) want.push_back(model_rbinom(n, p));
    want.push_back(S_runif());
    EXPECT_EQ(got, want) << n << " " << p;
  }
  {
    // enough waiting-time deviates for a few whose sum comes within the
    // width of the quick logarithms of its bound (about one in 10^5)
    std::vector<double> got, want;
    start(8);
    for (int i = 0; i < 300000; i++) got.push_back(S_rbinom(14, 0.5));
    start(8);
    for (int i = 0; i < 300000; i++) want.push_back(model_rbinom(14, 0.5));
    EXPECT_EQ(got, want);
  }
  // the rejection rounds decided from bounds of log(U): many seeds, means
  // just past the waiting-time range, a remainder, and a large size
  for (s_int seed : {1, 2, 3, 5, 8, 13, 21, 34}) {
    for (auto [n, p] : {std::pair{80.0, 0.1}, {57.0, 0.13}, {1000.0, 0.02}, {3e6, 0.45}}) {
      std::vector<double> got, want;
      start(seed);
      for (int i = 0; i < 3000; i++) got.push_back(S_rbinom(n, p));
      got.push_back(S_runif());
      start(seed);
      for (int i = 0; i < 3000; i++) want.push_back(model_rbinom(n, p));
      want.push_back(S_runif());
      EXPECT_EQ(got, want) << seed << " " << n << " " << p;
    }
  }
  std::vector<double> got, want;  // parameters that alternate
  start(31);
  for (int i = 0; i < 4000; i++) got.push_back(S_rbinom(i % 2 ? 90 : 91, i % 3 ? 0.2 : 0.25));
  start(31);
  for (int i = 0; i < 4000; i++) want.push_back(model_rbinom(i % 2 ? 90 : 91, i % 3 ? 0.2 : 0.25));
  EXPECT_EQ(got, want);
}

// The same models under the Mersenne Twister (whose uniforms the deviates
// take one call at a time), at means and sizes on both sides of each switch
// of method and in the far tails.
TEST_F(Deviates, StreamsAsTheModelUnderTheMersenneTwister) {
  static std::vector<s_int> words;
  rng_set_seed_store({[](std::vector<s_int> &w, s_evaluator *) {
                        w = words;
                        return 1;
                      },
                      [](const s_int *w, s_int n, s_evaluator *) { words.assign(w, w + n); }});
  words.assign(1, 100);  // kind 1, position 624, then 624 words of our own
  words.push_back(624);
  uint32_t x = 777;
  for (int i = 0; i < 624; i++) words.push_back(x = x * 69069u + 1u);
  const std::vector<s_int> start = words;
  S_getRNGstate();
  ASSERT_EQ(vdist::rng_state().which_rng, 1);
  for (double lambda : {3.0, 7.999, 8.0, 12.5, 1e6}) {
    std::vector<double> got, want;
    words = start;
    S_getRNGstate();
    for (int i = 0; i < 3000; i++) got.push_back(S_rpois(lambda));
    got.push_back(S_runif());
    words = start;
    S_getRNGstate();
    for (int i = 0; i < 3000; i++) want.push_back(lambda < 8 ? model_rpois_small(lambda) : model_rpois(lambda));
    want.push_back(S_runif());
    EXPECT_EQ(got, want) << lambda;
  }
  for (auto [n, p] : {std::pair{14.0, 0.5}, {100.0, 0.07}, {57.0, 0.13}, {60.0, 0.9}, {1e5, 0.3}, {3e6, 0.45}}) {
    std::vector<double> got, want;
    words = start;
    S_getRNGstate();
    for (int i = 0; i < 3000; i++) got.push_back(S_rbinom(n, p));
    got.push_back(S_runif());
    words = start;
    S_getRNGstate();
    for (int i = 0; i < 3000; i++) want.push_back(model_rbinom(n, p));
    want.push_back(S_runif());
    EXPECT_EQ(got, want) << n << " " << p;
  }
  rng_set_seed_store({nullptr, nullptr});
}

TEST_F(Deviates, LimitsReturn) {
  start(3);
  EXPECT_EQ(S_rgamma(kInf), kInf);
  EXPECT_TRUE(std::isnan(S_rgamma(NAN)));
  EXPECT_TRUE(std::isnan(S_rgamma(-0.3)));
  EXPECT_TRUE(std::isnan(S_rgamma(-2)));
  EXPECT_TRUE(std::isnan(S_rpois(NAN)));
  EXPECT_TRUE(std::isnan(S_rpois(kInf)));
  EXPECT_TRUE(std::isnan(S_rbinom(kInf, 0.3)));
  EXPECT_TRUE(std::isnan(S_rbinom(10, NAN)));
  EXPECT_EQ(S_rpois(0), 0);
  // p = 0 and p = 1 draw nothing.
  start(3);
  EXPECT_EQ(S_rbinom(25, 0), 0);
  EXPECT_EQ(S_rbinom(25, 1), 25);
  const double u = S_runif();
  start(3);
  EXPECT_EQ(S_runif(), u);
}

TEST_F(Deviates, DiscreteDistributionsFit) {
  // 99.99% point of chi-square with up to ~150 df is below df + 5 sqrt(2 df) + 20.
  auto check = [](std::pair<double, int> r) {
    EXPECT_LT(r.first, r.second + 5 * std::sqrt(2.0 * r.second) + 20) << r.second << " df";
  };
  start(2026);
  for (double lambda : {3.0, 7.999, 8.0, 30.0, 250.0}) {
    std::vector<double> d;
    for (int i = 0; i < 20000; i++) d.push_back(S_rpois(lambda));
    check(chisq_fit(d, pois_pmf, lambda, 0));
  }
  for (auto np : std::vector<std::pair<double, double>>{{20, 0.3}, {100, 0.075}, {100, 0.7}, {1000, 0.4}}) {
    std::vector<double> d;
    for (int i = 0; i < 20000; i++) {
      d.push_back(S_rbinom(np.first, np.second));
      ASSERT_LE(d.back(), np.first);
    }
    check(chisq_fit(d, binom_pmf, np.first, np.second));
  }
  std::vector<double> d;
  for (int i = 0; i < 20000; i++) d.push_back(S_rnbinom(3.5, 0.4));
  check(chisq_fit(d, nbinom_pmf, 3.5, 0.4));
  S_putRNGstate();
}

TEST_F(Deviates, ContinuousMoments) {
  start(99);
  const int n = 40000;
  struct Case {
    double (*draw)(double, double);
    double a, b, mean, var;
  };
  const Case cases[] = {
      {[](double, double) { return S_rnorm(); }, 0, 0, 0, 1},
      {[](double a, double) { return S_rgamma(a); }, 2.5, 0, 2.5, 2.5},
      {[](double a, double) { return S_rgamma(a); }, 0.3, 0, 0.3, 0.3},
      {[](double a, double) { return S_rgamma(a); }, 40, 0, 40, 40},
      {[](double a, double b) { return S_rbeta(a, b); }, 2, 3, 0.4, 0.04},
      {[](double a, double) { return S_rchisq(a); }, 5, 0, 5, 10},
      {[](double a, double) { return S_rt(a); }, 10, 0, 0, 1.25},
      {[](double a, double b) { return S_rf(a, b); }, 5, 20, 20.0 / 18, 2 * 400 * 23 / (5 * 18 * 18 * 16.0)},
      {[](double a, double b) { return S_rlnorm(a, b); }, 0.5, 0.4, std::exp(0.5 + 0.08),
       (std::exp(0.16) - 1) * std::exp(1 + 0.16)},
  };
  for (const Case &c : cases) {
    double s = 0, s2 = 0;
    for (int i = 0; i < n; i++) {
      const double x = c.draw(c.a, c.b);
      s += x;
      s2 += x * x;
    }
    const double m = s / n, v = s2 / n - m * m;
    EXPECT_NEAR(m, c.mean, 5 * std::sqrt(c.var / n)) << c.a << " " << c.b;
    EXPECT_NEAR(v, c.var, 0.1 * c.var) << c.a << " " << c.b;
  }
  S_putRNGstate();
}

TEST(Stable, SpecialIndices) {
  // tan2_ and d2_ at their removable singularities.
  float zero = 0;
  EXPECT_NEAR(tan2_(&zero), 1, 1e-5);
  EXPECT_NEAR(d2_(&zero), 1, 1e-6);
  for (float x : {0.3f, 0.9f, 1.2f, 2.0f, -0.7f}) {
    float y = x, y2 = x + 3.1415927f;
    EXPECT_NEAR(mytan_(&y), std::tan(x), 2e-6 * (1 + std::tan(x) * std::tan(x)));
    EXPECT_NEAR(mytan_(&y2), mytan_(&y), 1e-4 * (1 + std::fabs(mytan_(&y))));
  }
  for (double u : {0.1, 0.37, 0.5, 0.8, 0.97}) {
    double w = 1.3, r, alpha = 2, beta = 0.7;
    const double phi = (u - 0.5) * 3.141592653589793;
    stable_(&r, &alpha, &beta, &u, &w);  // normal of variance 2
    EXPECT_NEAR(r, 2 * std::sqrt(w) * std::sin(phi), 2e-5) << u;
    alpha = 1;
    beta = 0;
    stable_(&r, &alpha, &beta, &u, &w);  // Cauchy
    EXPECT_NEAR(r, std::tan(phi), 2e-5 * (1 + r * r)) << u;
    float fa = 1.5f, fb = 0.3f, fu = static_cast<float>(u), fw = 1.3f;
    double da = 1.5, db = 0.3, dw = 1.3;
    stable_(&r, &da, &db, &u, &dw);
    EXPECT_EQ(r, static_cast<double>(srstab_(&fa, &fb, &fu, &fw)));
  }
}

// The normal's quick decisions (accept or reject a round without the
// division and the logarithm) against the plain ratio-of-uniforms test
// z = x^2/4 <= 1 - U or z <= -log(U), x = sqrt(8/e) (V - 1/2) / U, on
// rounds placed at and around the quick bounds and the plain boundary
// (fractions of the bounds' margin of 1e-12, then a few ulps of V either
// way), where a quick decision that is not the plain one would show; U
// over the generators' multiples of 2^-31 and 2^-32 near 0, near 1 and
// between, and 1 - U from 1e-7 to 1e-4, where the bounds and the plain
// boundary lie within the margin of each other.
TEST(NormalRound, QuickDecisionsAreThePlainOnes) {
  struct Pair {
    double U, V;
    int k = 0;
    double operator()() { return k++ == 0 ? U : V; }
  };
  const double kS = 1.7155277699214135;  // sqrt(8/e)
  std::vector<double> us;
  for (int j = 1; j <= 100; j++) {
    us.push_back(j * 0x1p-31);
    us.push_back(1 - j * 0x1p-31);
    us.push_back(1 - j * 0x1p-32);
  }
  for (int j = 0; j < 1500; j++) us.push_back(1 - std::pow(10.0, -7 + 3.0 * j / 1500));
  uint32_t w32 = 12345;
  for (int j = 0; j < 2000; j++) {
    w32 = w32 * 69069u + 1;
    us.push_back((w32 >> 1 | 1) * 0x1p-31);
  }
  long accepted = 0, rejected = 0;
  for (const double U : us) {
    const double w = 1 - U;
    const double targets[] = {4 * U * U * -std::log(U),                     // the plain boundary of t^2
                              4 * U * U * (w + w * w / 2 + w * w * w / 3),  // the accepting bound
                              2 * U * w * (1 + U)};                          // the rejecting bound
    for (const double T : targets)
      for (const double d : {0.0, 2.5e-13, -2.5e-13, 5e-13, -5e-13, 7.5e-13, -7.5e-13, 1e-12, -1e-12, 2e-12, -2e-12})
        for (const double sign : {1.0, -1.0}) {
          double V = 0.5 + sign * std::sqrt(T * (1 + d)) / kS;
          for (int step = 0; step < 2; step++) V = std::nextafter(V, 0.0);
          for (int step = 0; step < 5; step++, V = std::nextafter(V, 1.0)) {
            if (!(V > 0 && V < 1)) continue;
            Pair draw{U, V};
            const vdist::NormRound r = vdist::norm_round_with(draw);
            const double x = kS * (V - 0.5) / U, z = x * x / 4;
            const bool plain = z <= 1 - U || z <= -std::log(U);
            ASSERT_FALSE(r.accept && r.reject) << U << " " << V;
            if (r.accept) {
              ASSERT_TRUE(plain) << "U = " << U << ", V = " << V;
            }
            if (r.reject) {
              ASSERT_FALSE(plain) << "U = " << U << ", V = " << V;
            }
            accepted += r.accept;
            rejected += r.reject;
          }
        }
  }
  EXPECT_GT(accepted, 10000);  // the cases reach both quick decisions
  EXPECT_GT(rejected, 10000);
}

// Super-Duper's integer path of the normal: rounds at the plain method's
// boundary, at the table's bounds and at the bins' ends give the plain
// method's value and take as many uniforms.
TEST(NormalRound, IntegerRoundsAreThePlainOnes) {
  const double kS = 1.7155277699214135;
  struct Given {
    std::vector<uint32_t> k;
    size_t pos = 0;
    uint32_t next_k() { return k.at(pos++); }
  };
  auto plain = [&](const std::vector<uint32_t> &k, size_t &pos) {
    for (;;) {
      const double U = k.at(pos++) * 0x1p-31, V = k.at(pos++) * 0x1p-31;
      const double x = kS * (V - 0.5) / U, z = x * x / 4;
      if (z <= 1 - U || z <= -std::log(U)) return x;
    }
  };
  // accepted by the plain method: |m| = |kV - 2^30| up to the boundary
  auto plain_accepts = [&](uint32_t kU, long m) {
    const double U = kU * 0x1p-31, V = (0x1p30 + m) * 0x1p-31;
    const double x = kS * (V - 0.5) / U, z = x * x / 4;
    return z <= 1 - U || z <= -std::log(U);
  };
  std::vector<uint32_t> kus;
  for (uint32_t j : {1u, 2u, 77u, 300u, 388u, 389u, 500u, 511u})
    for (int d : {-1, 0, 1}) kus.push_back(j * (1u << 22) + d);
  kus.push_back(1);
  kus.push_back(0x7fffffff);
  kus.push_back(1302806410);  // 2^31 e^-1/2, the peak of the boundary
  long cases = 0;
  for (const uint32_t kU : kus) {
    long yes = 0, no = 1L << 30;  // plain_accepts(kU, yes), !plain_accepts(kU, no) or beyond
    if (!plain_accepts(kU, 0)) yes = -1;
    while (no - yes > 1) {
      const long mid = (yes + no) / 2;
      (plain_accepts(kU, mid) ? yes : no) = mid;
    }
    const uint32_t j = kU >> 22;
    std::vector<long> ms = {yes, yes + 1, yes - 1};
    for (const double b : {vdist::norm_table.lo[j], vdist::norm_table.hi[j]})
      for (int d : {-1, 0, 1}) ms.push_back((long)(b / kS) + d);
    for (const long m0 : ms)
      for (const long m : {m0, -m0}) {
        if (m < -(1L << 30) + 1 || m > (1L << 30) - 1) continue;
        Given g{{kU, (uint32_t)((1L << 30) + m), 1u << 30, 1u << 30}};
        size_t pos = 0;
        const double want = plain(g.k, pos);
        EXPECT_EQ(vdist::norm_words(g), want) << kU << " " << m;
        EXPECT_EQ(g.pos, pos) << kU << " " << m;
        cases++;
      }
  }
  EXPECT_GT(cases, 300);
}

// Super-Duper's integer path of the rejection binomial against the model
// fed the same uniforms k / 2^31: the region's k at the ends of the
// regions, a tail's k2 at the ends of its offsets, the last uniform at the
// end of acceptance in each kind of region.
TEST(BinomialRounds, IntegerDecisionsAtTheBoundaries) {
  static constexpr double kS = 1.7155277699214135;
  struct Ints {
    const std::vector<uint32_t> &k;
    size_t pos = 0;
    double u() { return k.at(pos++) * 0x1p-31; }
    double norm() {
      for (;;) {
        const double U = u(), V = u();
        const double x = kS * (V - 0.5) / U, z = x * x / 4;
        if (z <= 1 - U || z <= -std::log(U)) return x;
      }
    }
  };
  uint32_t lcg = 2024;
  auto filler = [&](std::vector<uint32_t> k) {
    for (int i = 0; i < 400; i++) k.push_back((lcg = lcg * 69069u + 1u) >> 1 | 1u);
    return k;
  };
  // the largest k in [1, 2^31) for which pass(k) holds (pass falls with k), 0 when none
  auto largest = [](auto pass) {
    uint32_t yes = 0, no = 0x80000000u;
    if (!pass(1u)) return 0u;
    yes = 1;
    while (no - yes > 1) {
      const uint32_t mid = yes + (no - yes) / 2;
      (pass(mid) ? yes : no) = mid;
    }
    return yes;
  };
  long cases = 0;
  for (auto [n, p] : {std::pair{100.0, 0.07}, {80.0, 0.1}, {1000.0, 0.02}, {1e5, 0.3}, {3e6, 0.45}}) {
    const Bin2Model M(n, p);
    auto check = [&](const std::vector<uint32_t> &k) {
      Ints src{k};
      const double want = M.draw(src);
      long used = 0;
      const double got = vdist::rbinom2_from_integers(k.data(), (long)k.size(), &used, n, p);
      EXPECT_EQ(got, want) << n << " " << p << " " << k[0] << " " << k[1] << " " << k[2];
      EXPECT_EQ((size_t)used, src.pos) << n << " " << p << " " << k[0] << " " << k[1] << " " << k[2];
      cases++;
    };
    uint32_t K[3];
    const double ends[3] = {M.a1, M.a2, M.a3};
    for (int r = 0; r < 3; r++) {
      K[r] = largest([&](uint32_t k) { return k * 0x1p-31 * M.a4 <= ends[r]; });
      for (int d : {-1, 0, 1, 2}) check(filler({K[r] + d}));
    }
    // tails: k2 at the ends of offsets, then k3 at the end of acceptance
    for (int side = 0; side < 2; side++) {
      const uint32_t k = side ? K[2] + 1 : K[1] + 1;
      if (k >= 0x80000000u || (side == 0 && k > K[2])) continue;
      const double d = side ? M.d2 : M.d1, r = side ? M.r2 : M.r1;
      auto offset = [&](uint32_t k2) {  // X
        const double Y = d - std::log(k2 * 0x1p-31) / r;
        return side ? std::floor(-Y) : std::floor(Y);
      };
      for (double j : {0.0, 1.0, 2.0, 3.0, 7.0, 30.0}) {
        const double X = side ? -(d + 1 + j) : d + j;
        const uint32_t kb = largest([&](uint32_t k2) { return side ? offset(k2) <= X : offset(k2) >= X; });
        if (kb == 0) continue;
        for (uint32_t k2 : {kb, kb + 1}) {
          if (k2 >= 0x80000000u) continue;
          check(filler({k, k2}));
          const double Y = d - std::log(k2 * 0x1p-31) / r, Xk = offset(k2);
          const double w0 = side ? 0.0 : M.d1 / M.nq;
          const uint32_t k3 = largest(
              [&](uint32_t k3) { return M.accepts(Xk, w0 + std::log(k3 * 0x1p-31) - r * Y + M.kappa); });
          for (int e : {-1, 0, 1})
            if (k3 + e >= 1 && k3 + e < 0x80000000u) check(filler({k, k2, k3 + e}));
        }
      }
    }
    // normal regions: a normal from (2^30, kV), then U at the end of acceptance
    for (int side = 0; side < 2; side++) {
      const uint32_t k = side ? K[1] : K[0];
      const double s = side ? M.s2 : M.s1, d = side ? M.d2 : M.d1, c = side ? 0.0 : M.c;
      for (double f : {0.1, 0.5, 0.93, 1.7, 0.99 * d})
        for (double sign : {1.0, -1.0}) {
          const long m = (long)std::llround(sign * (f / s) * 0.5 * 0x1p31 / kS);
          if (m <= -(1L << 30) || m >= (1L << 30)) continue;
          const uint32_t kV = (uint32_t)((1L << 30) + m);
          const double N = kS * (kV * 0x1p-31 - 0.5) / 0.5, Y = std::fabs(N) * s;
          if (Y >= d) continue;
          const double X = side ? std::floor(-Y) : std::floor(Y);
          const uint32_t kb = largest(
              [&](uint32_t kU) { return M.accepts(X, std::log(kU * 0x1p-31) - N * N / 2 + c + M.kappa); });
          for (int e : {-1, 0, 1})
            if (kb + e >= 1 && kb + e < 0x80000000u) check(filler({k, 1u << 30, kV, kb + e}));
        }
      // the normal at the cut Y >= delta, with U = 1/2 and with U near 1
      for (const uint32_t kU : {1u << 30, 0x7ffffff0u}) {
        auto inside = [&](uint32_t kV) {
          return std::fabs(kS * (kV * 0x1p-31 - 0.5) / (kU * 0x1p-31)) * s < d;
        };
        const uint32_t top = largest([&](uint32_t kV) { return kV <= (1u << 30) || inside(kV); });
        const uint32_t low = 1 + largest([&](uint32_t kV) { return !inside(kV); });  // the least kV inside
        for (const uint32_t kV : {top, top + 1, low, low - 1})
          if (kV >= 1 && kV < 0x80000000u) check(filler({k, kU, kV}));
      }
    }
  }
  EXPECT_GT(cases, 250);
}

// Super-Duper's integer path of the waiting-time binomial (a deviate, a
// top-up after the rejection binomial, a vector's deviate) against the
// model fed the same uniforms k / 2^31: after prefixes of steps taken, the
// next step's k at the end of the steps the model takes and at relative
// distances around it that cross the quick bounds (the decisions there are
// the quick ones, nearer the end the direct ones), then filler; and runs
// of steps past 64 and up to n.
TEST(BinomialRounds, WaitingTimeIntegerDecisionsAtTheBoundaries) {
  auto model = [](const std::vector<uint32_t> &k, size_t &pos, double n, double p) {
    const double a = -std::log(1 - p);
    double x = 0, sum = 0;
    do {
      if (x == n) return n;
      sum += -std::log(k.at(pos++) * 0x1p-31) / (n - x);
      x += 1;
    } while (sum <= a);
    return x - 1;
  };
  uint32_t lcg = 77;
  auto next = [&] { return (lcg = lcg * 69069u + 1u) >> 1 | 1u; };
  long cases = 0;
  auto check = [&](std::vector<uint32_t> k, double n, double p) {
    for (int i = 0; i < 200; i++) k.push_back(next());
    for (int way = 0; way < 3; way++) {
      size_t pos = 0;
      const double want = model(k, pos, n, p);
      long used = 0;
      const double got = vdist::rbinom1_from_integers(k.data(), (long)k.size(), &used, n, p, way);
      EXPECT_EQ(got, want) << n << " " << p << " way " << way << " k " << k[0] << " " << k[1];
      EXPECT_EQ((size_t)used, pos) << n << " " << p << " way " << way;
      cases++;
    }
  };
  const std::pair<double, double> sets[] = {{14, 0.5}, {60, 0.1},     {7, 0.5}, {100, 0.06}, {1e9, 1e-9},
                                            {5, 0.3},  {30, 0.2333}, {57, 0.0075}, {977, 0.0004}};
  for (auto [n, p] : sets) {
    const double a = -std::log(1 - p);
    for (int m : {0, 1, 2, 4, 6}) {
      if (m >= n) continue;
      // a prefix of m steps that the model takes
      std::vector<uint32_t> pre;
      double sum = 0;
      while ((int)pre.size() < m) {
        const uint32_t k = next();
        const double s = sum + -std::log(k * 0x1p-31) / (n - pre.size());
        if (s <= a) pre.push_back(k), sum = s;
      }
      // the least k whose step the model takes (the sum falls as k rises)
      auto takes = [&](uint32_t k) { return sum + -std::log(k * 0x1p-31) / (n - m) <= a; };
      uint32_t no = 0, yes = 0x7fffffffu;
      while (yes - no > 1) {
        const uint32_t mid = no + (yes - no) / 2;
        (takes(mid) ? yes : no) = mid;
      }
      for (double d : {0.0, 1e-9, 1e-6, 1e-4, 1e-3, 3e-3, 1e-2, 3e-2, 0.1})
        for (double sign : {1.0, -1.0})
          for (int e : {-1, 0, 1}) {
            const double kd = std::round(yes * (1 + sign * d)) + e;
            if (kd < 1 || kd >= 0x1p31) continue;
            std::vector<uint32_t> k = pre;
            k.push_back((uint32_t)kd);
            check(k, n, p);
          }
    }
  }
  // 70 steps of u = 1 - 2^-31 (past the steps kept), and n of them
  check(std::vector<uint32_t>(70, 0x7fffffffu), 100, 0.06);
  check(std::vector<uint32_t>(5, 0x7fffffffu), 5, 0.3);
  check(std::vector<uint32_t>(64, 0x7fffffffu), 64, 0.1);
  EXPECT_GT(cases, 1500);
}
