// The scalar distribution functions against SciPy (used as a black box) over
// a grid of parameters.  scipy_table.txt is made by make_scipy_table.py.
// A value passes when |ours - ref| <= atol + rtol * |ref|; each tolerance
// below says why it is as wide as it is.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "stats/distributions/distributions.h"

namespace {

struct Check {
  std::function<double(double, double, double)> f;
  double rtol, atol;
  double qk = 0;  // quantiles: allowance of qk * eps / density at the quantile
};

// Tolerances.  The forward functions sum series and continued fractions to
// full double precision, but several are formed as 1 - (other tail), which
// leaves an absolute error of an ulp of 1 (atol ~1e-16), or from
// differences of lgamma values of large arguments: lgamma(1001) ~ 5900 and
// lgamma(2500) ~ 1.7e4 carry absolute errors of a few 1e-12, which become
// relative errors of the result (rtol 5e-12 where the grid has such
// arguments).  The inverses stop their searches on an absolute test
// |P(x) - p| < c eps (c = 1 for the normal, 2 for the beta), and the closed
// forms round 1 - p; either way a quantile is pinned only to about
// c eps / density(quantile), which is the qk allowance.
std::map<std::string, Check> checks() {
  using namespace std;
  return {
      // Normal integral over erf/erfc: a few ulps.
      // Phi(z) = erfc(-z / sqrt 2) / 2: the rounding of z / sqrt 2 is
      // magnified by the slope of log erfc, about z^2 ulps (z = -30: 2e-13).
      {"pnorm", {[](double x, double, double) { return S_pnorm(x); }, 5e-13, 0}},
      {"dnorm", {[](double x, double, double) { return S_dnorm(x); }, 1e-14, 0}},
      {"lpnorm", {[](double x, double, double) { return S_pnorm_ex(1, 1, x, 0, 1); }, 1e-13, 1e-15}},
      // The upper log tail is log1p(-Phi(-z)): absolute in the log.
      {"lpnormu", {[](double x, double, double) { return S_pnorm_ex(0, 1, x, 0, 1); }, 1e-13, 1e-15}},
      {"qnorm", {[](double p, double, double) { return S_qnorm(p); }, 1e-12, 0, 2}},
      // Incomplete gamma: series/fraction to eps, but the final value mixes
      // exp(a log x - x - lgamma(a)) whose argument is up to ~1e3 large, so
      // relative errors of ~1e3 ulps are expected; the upper tail formed as
      // 1 - P loses its relative precision where it is tiny (absolute 1e-15).
      {"pgamma", {[](double x, double a, double) { return S_pgamma(x, a); }, 1e-12, 1e-15}},
      {"pgammau", {[](double x, double a, double) { return vdist::igamma_ex(0, 0, x, a); }, 1e-12, 1e-15}},
      {"lpgamma", {[](double x, double a, double) { return vdist::igamma_ex(1, 1, x, a); }, 1e-12, 1e-13}},
      {"lpgammau", {[](double x, double a, double) { return vdist::igamma_ex(0, 1, x, a); }, 1e-12, 1e-13}},
      {"dgamma", {[](double x, double a, double) { return S_dgamma(x, a); }, 1e-12, 0}},
      {"ldgamma", {[](double x, double a, double) { return S_dgamma_log(x, a); }, 1e-13, 1e-13}},
      {"pchisq", {[](double x, double a, double) { return S_pchisq(x, a); }, 1e-12, 1e-15}},
      {"dchisq", {[](double x, double a, double) { return S_dchisq(x, a); }, 1e-12, 0}},
      // Gamma quantile: shapes >= 30 (and the middle of the range from
      // shape 15) return the polynomial start value without refinement;
      // the polynomial's own accuracy there is about 1e-5 relative.
      {"qgamma", {[](double p, double a, double) { return S_qgamma(p, a); }, 2e-5, 1e-12, 4}},
      // Far lower tail (p <= 1e-12), where the quantile is asked for to
      // relative accuracy: SciPy and ours agree to about 1e-13 there.
      {"qgammatail", {[](double p, double a, double) { return S_qgamma(p, a); }, 5e-13, 0}},
      {"qchisq", {[](double p, double a, double) { return S_qchisq(p, a); }, 2e-5, 1e-12, 4}},
      // Incomplete beta: continued fraction to eps, lgamma differences.
      {"pbeta", {[](double x, double a, double b) { return S_pbeta(x, a, b); }, 1e-12, 1e-15}},
      {"pbetau", {[](double x, double a, double b) { return S_pbeta_ex(0, 0, x, a, b); }, 1e-12, 1e-15}},
      {"lpbeta", {[](double x, double a, double b) { return S_pbeta_ex(1, 1, x, a, b); }, 1e-12, 1e-13}},
      {"dbeta", {[](double x, double a, double b) { return S_dbeta(x, a, b); }, 1e-12, 0}},
      // Beta quantile: the regula falsi stops on |I(x) - p| < 2 eps, so the
      // quantile is exact to 2 eps / density: absolute 1e-9 covers the steep
      // shapes of the grid.
      {"qbeta", {[](double p, double a, double b) { return S_qbeta(p, a, b); }, 1e-12, 0, 4}},
      {"pf", {[](double x, double m, double n) { return S_pf(x, m, n); }, 1e-12, 1e-15}},
      {"df", {[](double x, double m, double n) { return S_df(x, m, n); }, 1e-12, 0}},
      {"qf", {[](double p, double m, double n) { return S_qf(p, m, n); }, 1e-12, 0, 4}},
      // t: the lower tail is (1 - g)/2 with g the beta integral, so far in
      // the tail only absolute accuracy ~1e-16 remains; 5000 df stay on the
      // incomplete-beta branch.
      {"pt", {[](double x, double d, double) { return S_pt(x, d); }, 5e-12, 1e-15}},
      {"dt", {[](double x, double d, double) { return S_dt(x, d); }, 5e-12, 0}},
      // t quantile through the beta inverse of |2p - 1|: the absolute stop
      // on the beta scale becomes relative error ~1e-9 on t in the tails
      // (p = 1e-10: |2p - 1| is within 2e-10 of 1, where y/(1 - y)
      // magnifies the error of y).
      {"qt", {[](double p, double d, double) { return S_qt(p, d); }, 1e-12, 0, 4}},
      {"pcauchy", {[](double x, double, double) { return S_pcauchy(x); }, 1e-13, 1e-16}},
      {"dcauchy", {[](double x, double, double) { return S_dcauchy(x); }, 1e-14, 0}},
      {"plogis", {[](double x, double, double) { return S_plogis(x); }, 1e-14, 0}},
      {"dlogis", {[](double x, double, double) { return S_dlogis(x); }, 1e-13, 0}},
      {"ldlogis", {[](double x, double, double) { return S_dlogis_log(x); }, 1e-13, 0}},
      // tan(pi (p - 1/2)) and -log(1/p - 1): the argument p - 1/2 (or 1/p)
      // is rounded before the function, which the closed form magnifies near
      // p = 0 and 1.
      {"qcauchy", {[](double p, double, double) { return S_qcauchy(p); }, 1e-13, 0, 2}},
      {"qlogis", {[](double p, double, double) { return S_qlogis(p); }, 1e-13, 0, 2}},
      {"qexp", {[](double p, double, double) { return S_qexp(p); }, 1e-13, 0, 2}},
      {"pexp", {[](double y, double, double) { return S_pexp(y); }, 1e-13, 2e-16}},
      {"dexp", {[](double y, double, double) { return S_dexp(y); }, 1e-14, 0}},
      {"plnorm", {[](double x, double m, double s) { return S_plnorm(x, m, s); }, 1e-13, 1e-16}},
      {"dlnorm", {[](double x, double m, double s) { return S_dlnorm(x, m, s); }, 1e-13, 0}},
      {"qlnorm", {[](double p, double m, double s) { return S_qlnorm(p, m, s); }, 1e-12, 0, 2}},
      {"pweibull", {[](double y, double k, double) { return S_pweibull(y, k); }, 1e-13, 2e-16}},
      {"dweibull", {[](double y, double k, double) { return S_dweibull(y, k); }, 1e-13, 0}},
      {"qweibull", {[](double p, double k, double) { return S_qweibull(p, k); }, 1e-13, 0, 2}},
      // Poisson: 1 - P(q + 1, lambda), so tiny upper tails are absolute.
      {"ppois", {[](double q, double l, double) { return S_ppois(q, l); }, 1e-12, 1e-15}},
      {"dpois", {[](double x, double l, double) { return S_dpois(x, l); }, 5e-12, 0}},
      {"qpois", {[](double p, double l, double) { return S_qpois(p, l); }, 0, 0}},
      {"pbinom", {[](double q, double n, double p) { return S_pbinom(q, n, p); }, 5e-12, 1e-15}},
      // lgamma(n + 1) - lgamma(x + 1) - ... for n = 1000: ~1e3 ulps.
      {"dbinom", {[](double x, double n, double p) { return S_dbinom(x, n, p); }, 5e-12, 0}},
      {"qbinom", {[](double p, double n, double pr) { return S_qbinom(p, n, pr); }, 0, 0}},
      // 1 - (1 - p)^(q+1): absolute near 0.
      {"pgeom", {[](double q, double p, double) { return S_pgeom(q, p); }, 1e-13, 1e-16}},
      {"dgeom", {[](double x, double p, double) { return S_dgeom(x, p); }, 1e-13, 0}},
      {"qgeom", {[](double p, double pr, double) { return S_qgeom(p, pr); }, 0, 0}},
      {"pnbinom", {[](double q, double s, double p) { return S_pnbinom(q, s, p); }, 1e-12, 1e-15}},
      {"dnbinom", {[](double x, double s, double p) { return S_dnbinom(x, s, p); }, 1e-12, 0}},
      {"qnbinom", {[](double p, double s, double pr) { return S_qnbinom(p, s, pr); }, 0, 0}},
  };
}

}  // namespace

TEST(ScipyGrid, EveryFunctionAgreesWithScipy) {
  std::ifstream in(std::string(VOREL_TEST_DIR) + "/scipy_table.txt");
  ASSERT_TRUE(in.good());
  const auto table = checks();
  std::string line;
  int n = 0;
  std::map<std::string, double> worst;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name, sx, sa, sb, sv;
    ls >> name >> sx >> sa >> sb >> sv;
    const double x = std::strtod(sx.c_str(), nullptr), a = std::strtod(sa.c_str(), nullptr),
                 b = std::strtod(sb.c_str(), nullptr), ref = std::strtod(sv.c_str(), nullptr);
    auto it = table.find(name);
    ASSERT_NE(it, table.end()) << name;
    const double got = it->second.f(x, a, b);
    n++;
    if (std::isinf(ref)) {
      EXPECT_EQ(got, ref) << line;
      continue;
    }
    double tol = it->second.atol + it->second.rtol * std::fabs(ref);
    std::string sd;
    if (ls >> sd) tol += it->second.qk * 2.220446049250313e-16 / std::strtod(sd.c_str(), nullptr);
    const double err = std::fabs(got - ref);
    if (tol > 0) worst[name] = std::max(worst[name], err / tol);
    EXPECT_LE(err, tol) << line << "  got " << got;
  }
  EXPECT_GT(n, 1500);
  if (std::getenv("VOREL_SHOW_WORST"))
    for (auto &w : worst) std::printf("%-10s %.3g\n", w.first.c_str(), w.second);
}
