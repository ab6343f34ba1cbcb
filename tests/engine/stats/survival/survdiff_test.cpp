// G-rho tests; the chi-square statistics come from statsmodels' survdiff
// (black box, log-rank and Fleming-Harrington p = 1).
#include <gtest/gtest.h>

#include <vector>

#include "stats/survival/survival.h"

namespace {

struct Diff {
  std::vector<double> obs, exp, var;
};

Diff survdiff(double rho, std::vector<double> time, std::vector<s_int> status,
              std::vector<s_int> group, std::vector<s_int> strata, s_int ngroup, s_int nstrat) {
  s_int n = static_cast<s_int>(time.size());
  Diff d;
  d.obs.assign(ngroup * nstrat, -1);
  d.exp.assign(ngroup * nstrat, -1);
  d.var.assign(ngroup * ngroup, -1);
  std::vector<double> risk(ngroup), kaplan(n);
  S_survdiff2(&n, &ngroup, &nstrat, &rho, time.data(), status.data(), group.data(),
              strata.data(), d.obs.data(), d.exp.data(), d.var.data(), risk.data(),
              kaplan.data());
  return d;
}

const std::vector<double> kTime = {1, 2, 2, 3, 4, 4, 5, 6, 7, 8};
const std::vector<s_int> kStatus = {1, 1, 0, 1, 1, 1, 0, 1, 1, 0};
const std::vector<s_int> kGroup = {1, 2, 1, 2, 1, 2, 2, 1, 2, 1};

TEST(Survdiff2, LogRankAndPetoAgreeWithAnIndependentTest) {
  std::vector<s_int> strata(10, 0);
  strata[9] = 1;
  const double rho[] = {0, 1}, chisq[] = {0.18045300572891468, 0.06822581406695101};
  for (int c = 0; c < 2; c++) {
    Diff d = survdiff(rho[c], kTime, kStatus, kGroup, strata, 2, 1);
    double oe = d.obs[0] - d.exp[0];
    EXPECT_NEAR(oe + d.obs[1] - d.exp[1], 0, 1e-12);
    EXPECT_NEAR(d.var[0] + d.var[2], 0, 1e-12);
    EXPECT_NEAR(d.var[1] + d.var[3], 0, 1e-12);
    EXPECT_NEAR(oe * oe / d.var[0], chisq[c], 1e-12);
  }
  // rho 1: the first event time has weight 1, so with the first row alone
  // an event of group 1 observed counts 1.
  Diff one = survdiff(1, {1, 2}, {1, 0}, {1, 2}, {0, 1}, 2, 1);
  EXPECT_DOUBLE_EQ(one.obs[0], 1);
  EXPECT_DOUBLE_EQ(one.exp[0], 0.5);
  EXPECT_DOUBLE_EQ(one.var[0], 0.25);
}

TEST(Survdiff2, StrataColumnsAndSummedVariance) {
  // Stratum 1 is the sample above; stratum 2 has every row at risk failing
  // at once (no variance) then a single row at risk (no variance).
  std::vector<double> time = kTime;
  std::vector<s_int> status = kStatus, group = kGroup, strata(10, 0);
  strata[9] = 1;
  time.insert(time.end(), {1, 1, 2});
  status.insert(status.end(), {1, 0, 1});
  group.insert(group.end(), {1, 2, 2});
  strata.insert(strata.end(), {0, 0, 1});
  Diff both = survdiff(0, time, status, group, strata, 2, 2);
  Diff first = survdiff(0, kTime, kStatus, kGroup, std::vector<s_int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 2, 1);
  EXPECT_EQ(both.obs[2], 1);
  EXPECT_EQ(both.obs[3], 1);
  // time 1: 3 at risk (g1 1, g2 2), 1 event; time 2: 1 at risk (g2), 1 event.
  EXPECT_DOUBLE_EQ(both.exp[2], 1.0 / 3);
  EXPECT_DOUBLE_EQ(both.exp[3], 2.0 / 3 + 1);
  // Variance at time 1: w d r1 (r - d) / ((r - 1) r) (1 - r1 / r) = 1*1*2/6*2/3 = 2/9.
  EXPECT_NEAR(both.var[0], first.var[0] + 2.0 / 9, 1e-12);
}

}  // namespace
