// The merge sequence of Ward's method (model 4) and of the linkage codes 7
// to 11 against a direct transcription of the algorithm: every active pair
// scanned at every step, a tie with the best so far decided by a uniform
// draw.  On integer grids (ties everywhere) the same seed must give the same
// merges, sizes and number of draws; on tie-free data no draw happens.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "stats/distributions/random.h"
#include "stats/mclust/mclust.h"

namespace {

struct Merges {
  std::vector<f_int> pairs, sizes;
  double next = 0;  // the uniform drawn after the run: equal when the draws were
};

void seed(s_int s) {
  rng_set_seed_store({nullptr, nullptr});
  setseed(&s);
}

double next_uniform() {
  double u = 0;
  fseedi_();
  ranu_(&u);
  return u;
}

// The agglomeration as stated: pair values v'v/2, updated by the Lance-
// Williams formula of the code (4: Ward) after every merge that leaves
// more than two clusters; the search scans i downward from the highest
// active cluster, j upward below it.
Merges reference(const std::vector<float> &x, long n, long p, long code, s_int s) {
  seed(s);
  fseedi_();
  std::vector<float> d(n * (n - 1) / 2);
  auto D = [&](long i, long j) -> float & {
    if (i < j) std::swap(i, j);
    return d[j + (i - 1) * (i - 2) / 2 - 1];
  };
  std::vector<long> size(n + 1, 1);
  std::vector<bool> live(n + 1, true);
  auto better = [](float v, float best) {
    if (v < best) return true;
    if (v != best) return false;
    double u = 0;
    ranu_(&u);
    return u <= 0.5;
  };
  long I = 0, J = 0;
  float best = 1e30f;
  for (long i = 2; i <= n; ++i)
    for (long j = 1; j < i; ++j) {
      float ss = 0;
      for (long a = 0; a < p; ++a) {
        const float v = x[i - 1 + a * n] - x[j - 1 + a * n];
        ss += v * v;
      }
      D(i, j) = ss / 2.0f;
      if (better(D(i, j), best)) best = D(i, j), I = i, J = j;
    }
  Merges r;
  for (long step = 1; step < n; ++step) {
    if (step > 1) {
      best = 1e30f;
      I = J = 0;
      for (long i = n; i >= 2; --i)
        for (long j = 1; j < i; ++j)
          if (live[i] && live[j] && better(D(i, j), best)) best = D(i, j), I = i, J = j;
    }
    const float ni = size[I], nj = size[J], nij = ni + nj, dij = best;
    live[I] = false;
    size[J] += size[I];
    r.pairs.push_back(J);
    r.pairs.push_back(I);
    r.sizes.push_back(size[J]);
    if (n - step <= 2) continue;
    const float ri = ni / nij, rj = nj / nij;
    for (long k = 1; k <= n; ++k) {
      if (!live[k] || k == J) continue;
      const float dki = D(k, I), dkj = D(k, J), nk = size[k];
      float v;
      switch (code) {
        case 4: v = ((nk + ni) * dki + (nk + nj) * dkj - nk * dij) / (nk + nij); break;
        case 7: v = ri * dki + rj * dkj + ri * rj * dij; break;
        case 8: v = (dki + dkj) / 2; break;
        case 9: v = ri * dki + rj * dkj; break;
        case 10: v = (dki + dkj) / 2 + std::fabs(dki - dkj) / 2; break;
        default: v = (dki + dkj) / 2 - std::fabs(dki - dkj) / 2; break;
      }
      D(k, J) = v;
    }
  }
  double u = 0;
  ranu_(&u);
  r.next = u;
  return r;
}

Merges agglomerate(std::vector<float> x, f_int n, f_int p, f_int code, s_int s) {
  seed(s);
  std::vector<float> scale(p, 1), shape(p, 1), crit(n - 1), work;
  std::vector<f_int> digits(p, 6);
  Merges r;
  r.sizes.assign(n - 1, 0);
  r.pairs.assign(2 * (n - 1), 0);
  f_int lwork = n * n + 3 * n + p * p + 4 * p + n * (2 * p + p * (p + 1) + 6) + 1;
  work.resize(lwork);
  f_int ld = n, info = -1, d = 1, noise = 0;
  float c = 0, small = 1e-30f, big = 1e30f;
  mclust_(x.data(), &ld, &n, &p, digits.data(), scale.data(), shape.data(), &code, &noise,
          work.data(), &lwork, &info, r.sizes.data(), r.pairs.data(), crit.data(), &c, &small,
          &big, &d);
  EXPECT_EQ(info, 0);
  r.next = next_uniform();
  return r;
}

}  // namespace

TEST(MclustSearch, SameMergesAndDrawsAsFullScan) {
  std::mt19937_64 g(67);
  std::normal_distribution<float> nd;
  std::uniform_int_distribution<int> small(0, 4);
  struct Data {
    long n, p;
    std::vector<float> x;
  };
  std::vector<Data> sets;
  sets.push_back({60, 3, std::vector<float>(180)});  // tie-free
  for (float &v : sets.back().x) v = nd(g);
  sets.push_back({49, 2, std::vector<float>(98)});  // a 7 x 7 grid
  for (long i = 0; i < 49; ++i) sets.back().x[i] = i % 7, sets.back().x[i + 49] = i / 7;
  sets.push_back({50, 2, std::vector<float>(100)});  // integers 0..4: duplicates
  for (float &v : sets.back().x) v = small(g);
  for (const Data &s : sets)
    for (f_int code : {4, 7, 8, 9, 10, 11}) {
      std::vector<f_int> first;
      for (s_int sd : {5, 17}) {
        const Merges want = reference(s.x, s.n, s.p, code, sd);
        const Merges got = agglomerate(s.x, s.n, s.p, code, sd);
        EXPECT_EQ(got.pairs, want.pairs) << s.n << " code " << code << " seed " << sd;
        EXPECT_EQ(got.sizes, want.sizes) << s.n << " code " << code << " seed " << sd;
        EXPECT_EQ(got.next, want.next) << s.n << " code " << code << " seed " << sd;
        if (sd == 5) {
          first = got.pairs;
        } else if (&s != &sets[0]) {  // on tied data the draws decide the merges
          EXPECT_NE(got.pairs, first) << s.n << " code " << code;
        }
      }
    }
}
