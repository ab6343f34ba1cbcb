// Wald tests and concordance counts; the counts are checked against a
// direct count over all pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/evaluator/startup.h"
#include "stats/survival/survival.h"

namespace {

std::vector<s_int> concordance(const std::vector<double> &time, const std::vector<s_int> &status,
                               const std::vector<double> &x) {
  std::vector<double> xs = x;
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  s_int n = static_cast<s_int>(time.size()), m = static_cast<s_int>(xs.size());
  std::vector<s_int> tw(2 * m), count(5);
  std::vector<double> t = time, xx = x;
  std::vector<s_int> st = status;
  S_survConcordance(&n, t.data(), st.data(), xx.data(), &m, xs.data(), tw.data(), count.data());
  return count;
}

// Every pair once, the later-processed member i against the earlier j.
std::vector<s_int> pair_count(const std::vector<double> &time, const std::vector<s_int> &status,
                              const std::vector<double> &x) {
  std::vector<s_int> c(5, 0);
  for (size_t i = 0; i < time.size(); i++)
    for (size_t j = 0; j < i; j++) {
      if (status[i] <= 0)
        c[4]++;
      else if (status[j] > 0 && time[j] == time[i])
        c[2]++;
      else
        c[x[j] < x[i] ? 0 : x[j] > x[i] ? 1 : 3]++;
    }
  return c;
}

TEST(Concordance, AgreesWithADirectPairCount) {
  std::mt19937 gen(7);
  for (int rep = 0; rep < 20; rep++) {
    int n = 5 + rep * 3;
    std::vector<std::pair<double, s_int>> rows;
    std::vector<double> x;
    for (int i = 0; i < n; i++) {
      rows.push_back({static_cast<double>(gen() % 8), static_cast<s_int>(gen() % 3 != 0)});
    }
    // Decreasing time; censored first at equal times.
    std::sort(rows.begin(), rows.end(), [](auto &a, auto &b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<double> time;
    std::vector<s_int> status;
    for (auto &r : rows) {
      time.push_back(r.first);
      status.push_back(r.second);
      x.push_back(static_cast<double>(gen() % 6) / 2);
    }
    auto got = concordance(time, status, x), want = pair_count(time, status, x);
    EXPECT_EQ(got, want) << "n = " << n;
    s_int total = 0;
    for (s_int v : got) total += v;
    EXPECT_EQ(total, n * (n - 1) / 2);
  }
}

TEST(Concordance, EdgeCases) {
  auto tied3 = concordance({5, 5, 5}, {1, 1, 1}, {1, 2, 3});
  EXPECT_EQ(tied3, (std::vector<s_int>{0, 0, 3, 0, 0}));
  // Censored first at the same time: compared with the event as longer.
  auto ce = concordance({5, 5}, {0, 1}, {1, 2});
  EXPECT_EQ(ce, (std::vector<s_int>{1, 0, 0, 0, 0}));
  auto same = concordance({4, 3, 2}, {1, 1, 1}, {1, 1, 1});
  EXPECT_EQ(same, (std::vector<s_int>{0, 0, 0, 3, 0}));
}

TEST(WaldTest, RankOneVariance) {
  S_init(0, nullptr);
  // V = [1 1; 1 1]; b = (2, 2) lies in its range: b' V+ b = 4 with V+ = V / 4.
  std::vector<double> v = {1, 1, 1, 1}, b = {2, 2, 3, 3}, solve(4);
  s_int nvar = 2, ntest = 2;
  double tol = 1e-9;
  S_coxph_wtest(&nvar, &ntest, v.data(), b.data(), solve.data(), &tol);
  EXPECT_EQ(nvar, 1);
  EXPECT_DOUBLE_EQ(b[0], 4);
  EXPECT_DOUBLE_EQ(b[1], 9);
  // Full rank: diag(2, 8), b = (2, 4): 4/2 + 16/8.
  std::vector<double> d = {2, 0, 0, 8}, bb = {2, 4}, s2(2);
  nvar = 2;
  ntest = 1;
  S_coxph_wtest(&nvar, &ntest, d.data(), bb.data(), s2.data(), &tol);
  EXPECT_EQ(nvar, 2);
  EXPECT_DOUBLE_EQ(bb[0], 4);
}

}  // namespace
