// Small tails keep their relative accuracy: every family's lower-tail
// distribution function (and the upper tail of those with a tail flag) at
// points of tail_table.txt, whose values come from mpmath at 40 digits
// (make_tail_table.py).  A tail got as one minus a number near one, or
// from an approximation good only in absolute terms, fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "stats/distributions/distributions.h"

namespace {

double value(const std::string &fam, int lower, double x, double a, double b) {
  if (fam == "t") return S_pt(x, a);
  if (fam == "pois") return S_ppois(x, a);
  if (fam == "gamma") return vdist::igamma_ex(lower, 0, x, a);
  if (fam == "chisq") return S_pchisq(x, a);
  if (fam == "norm") return S_pnorm_ex(lower, 0, x, a, b);
  if (fam == "beta") return S_pbeta_ex(lower, 0, x, a, b);
  if (fam == "f") return S_pf(x, a, b);
  if (fam == "binom") return S_pbinom(x, a, b);
  if (fam == "nbinom") return S_pnbinom(x, a, b);
  if (fam == "geom") return S_pgeom(x, a);
  if (fam == "exp") return S_pexp(x);
  if (fam == "weibull") return S_pweibull(x, a);
  if (fam == "cauchy") return S_pcauchy(x);
  if (fam == "logis") return S_plogis(x);
  if (fam == "lnorm") return S_plnorm(x, a, b);
  ADD_FAILURE() << "unknown family " << fam;
  return NAN;
}

}  // namespace

TEST(TailSweep, SmallTailsAgainstMpmath) {
  std::ifstream in(std::string(VOREL_TEST_DIR) + "/tail_table.txt");
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string fam;
    int lower;
    double x, a, b, want;
    ls >> fam >> lower >> x >> a >> b >> want;
    const double got = value(fam, lower, x, a, b);
    // A tail e^-L moves by L times the relative rounding of its arguments.
    const double tol = 1e-12 * std::fmax(1, -std::log(want) / 50);
    EXPECT_NEAR(got / want, 1, tol) << fam << " lower " << lower << " x " << x << " " << a << " " << b
                                      << ": " << got << " want " << want;
    rows++;
  }
  EXPECT_GT(rows, 50);
}
