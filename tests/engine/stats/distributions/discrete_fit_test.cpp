// The Poisson and binomial deviates follow their distributions exactly:
// a million draws for each parameter set of discrete_fit.txt (cells and
// their probabilities from SciPy, make_discrete_fit.py) pass a chi-square
// test at level 1e-6.  The parameters sit where the rejection methods' hats
// are tightest (means from 8 up, n p from 7 up), where a wrongly weighted
// region shows as a bias of a percent in a few cells.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stats/distributions/deviates.h"
#include "stats/distributions/distributions.h"
#include "stats/distributions/random.h"

namespace {

struct Cell {
  long lo, hi;  // hi -1: to infinity
  double prob;
};
struct Case {
  std::string family;
  double a, b;
  long n;
  double critical;
  std::vector<Cell> cells;
};

std::vector<Case> read_cases() {
  std::ifstream in(std::string(VOREL_TEST_DIR) + "/discrete_fit.txt");
  std::vector<Case> out;
  std::string word;
  while (in >> word) {
    EXPECT_EQ(word, "case");
    Case c;
    long ncells;
    in >> c.family >> c.a >> c.b >> c.n >> ncells >> c.critical;
    for (long i = 0; i < ncells; i++) {
      Cell cell;
      in >> cell.lo >> cell.hi >> cell.prob;
      c.cells.push_back(cell);
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

TEST(DiscreteFit, PoissonAndBinomialAgainstScipy) {
  vdist::rng_reset_for_tests();
  rng_set_seed_store({nullptr, nullptr});
  s_int seed = 20261217;
  setseed(&seed);
  S_getRNGstate();
  const std::vector<Case> cases = read_cases();
  ASSERT_EQ(cases.size(), 14u);
  for (const Case &c : cases) {
    // Cell of each value, the last cell taking everything beyond.
    std::vector<long> cell_of(static_cast<size_t>(c.cells[c.cells.size() - 2].hi) + 1);
    for (size_t i = 0; i + 1 < c.cells.size(); i++)
      for (long k = c.cells[i].lo; k <= c.cells[i].hi; k++) cell_of[static_cast<size_t>(k)] = static_cast<long>(i);
    std::vector<double> count(c.cells.size(), 0);
    for (long i = 0; i < c.n; i++) {
      const double x = c.family == "pois" ? S_rpois(c.a) : S_rbinom(c.a, c.b);
      ASSERT_GE(x, 0);
      const size_t k = static_cast<size_t>(x);
      count[k < cell_of.size() ? static_cast<size_t>(cell_of[k]) : c.cells.size() - 1]++;
    }
    double stat = 0;
    for (size_t i = 0; i < c.cells.size(); i++) {
      const double e = static_cast<double>(c.n) * c.cells[i].prob;
      stat += (count[i] - e) * (count[i] - e) / e;
    }
    EXPECT_LT(stat, c.critical) << c.family << "(" << c.a << ", " << c.b << ")";
  }
  S_putRNGstate();
}
