// Survival curves.  The small cases are worked by hand; the Kaplan-Meier
// curve and Greenwood standard errors on the larger sample come from
// statsmodels' SurvfuncRight (black box).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/survival/survival.h"

namespace {

struct Curve {
  std::vector<double> y, mark, surv, varhaz, risksum;
  std::vector<s_int> strata;
  s_int method, npoints = 0;
};

Curve survfit2(std::vector<double> time, std::vector<double> status, std::vector<s_int> strata,
               s_int method, s_int error) {
  Curve c;
  s_int n = static_cast<s_int>(time.size());
  c.y = time;
  c.y.insert(c.y.end(), status.begin(), status.end());
  c.strata = strata;
  c.mark.assign(n, 0);
  c.surv.assign(n, 0);
  c.varhaz.assign(n, 0);
  c.risksum.assign(n, 0);
  std::vector<double> w(n, 1.0);
  c.method = method;
  S_survfit2(&n, c.y.data(), nullptr, w.data(), c.strata.data(), &c.method, &error,
             c.mark.data(), c.surv.data(), c.varhaz.data(), c.risksum.data(), &c.npoints);
  return c;
}

TEST(Survfit2, KaplanMeierByHand) {
  Curve c = survfit2({1, 2, 2, 3}, {1, 1, 0, 1}, {0, 0, 0, 0}, 1, 1);
  ASSERT_EQ(c.npoints, 3);
  EXPECT_EQ(c.method, 1);
  EXPECT_EQ(c.strata[0], 3);
  const double t[] = {1, 2, 3}, r[] = {4, 3, 1}, s[] = {0.75, 0.5, 0};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(c.y[i], t[i]);
    EXPECT_EQ(c.risksum[i], r[i]);
    EXPECT_EQ(c.mark[i], 1);
    EXPECT_DOUBLE_EQ(c.surv[i], s[i]);
  }
  EXPECT_DOUBLE_EQ(c.varhaz[0], 1.0 / 12);
  EXPECT_DOUBLE_EQ(c.varhaz[1], 1.0 / 4);
  EXPECT_TRUE(std::isinf(c.varhaz[2]));
}

TEST(Survfit2, StrataCensoredPointsAndHazardForms) {
  // Stratum 1: times 1, 2 (censored only), 4; stratum 2: 1, 1 (tied events).
  Curve c = survfit2({1, 2, 4, 1, 1}, {1, 0, 1, 1, 1}, {0, 0, 1, 0, 0}, 2, 0);
  ASSERT_EQ(c.npoints, 4);
  EXPECT_EQ(c.method, 2);
  EXPECT_EQ(c.strata[0], 3);
  EXPECT_EQ(c.strata[1], 4);
  EXPECT_EQ(c.mark[1], 0);
  EXPECT_DOUBLE_EQ(c.surv[1], c.surv[0]);
  EXPECT_DOUBLE_EQ(c.surv[0], std::exp(-1.0 / 3));
  EXPECT_DOUBLE_EQ(c.surv[2], std::exp(-1.0 / 3 - 1));
  EXPECT_DOUBLE_EQ(c.varhaz[2], 1.0 / 9 + 1);
  EXPECT_DOUBLE_EQ(c.surv[3], std::exp(-1.0));  // Nelson-Aalen 2/2
  EXPECT_DOUBLE_EQ(c.varhaz[3], 2.0 / 4);       // Aalen 2/2^2
  // Method 3 spreads the tie: 1/2 + 1/1.
  Curve m3 = survfit2({1, 1}, {1, 1}, {0, 0}, 3, 0);
  EXPECT_DOUBLE_EQ(m3.surv[0], std::exp(-1.5));
  EXPECT_DOUBLE_EQ(m3.varhaz[0], 1.0 / 4 + 1);
}

TEST(Survfit2, AgreesWithAnIndependentKaplanMeier) {
  std::vector<double> t = {2, 3, 3, 5, 6, 6, 6, 8, 9, 11, 12, 12, 14, 15, 17};
  std::vector<double> s = {1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0};
  Curve c = survfit2(t, s, std::vector<s_int>(15, 0), 1, 1);
  const double et[] = {2, 3, 5, 6, 9, 11, 12, 15};
  const double sp[] = {0.9333333333333333, 0.8666666666666667, 0.7944444444444444,
                       0.6499999999999999, 0.5571428571428572, 0.4642857142857143,
                       0.2785714285714285, 0.13928571428571426};
  const double se[] = {0.06440611887195306, 0.08777074514725111, 0.10608783921651732,
                       0.12676531246537612, 0.1385524918683004,  0.143235751129683,
                       0.13316482914086816, 0.11888428420977251};
  int found = 0;
  for (int i = 0; i < c.npoints; i++)
    for (int k = 0; k < 8; k++)
      if (c.y[i] == et[k]) {
        found++;
        EXPECT_NEAR(c.surv[i], sp[k], 1e-13);
        EXPECT_NEAR(c.surv[i] * std::sqrt(c.varhaz[i]), se[k], 1e-13);
      }
  EXPECT_EQ(found, 8);
  EXPECT_EQ(c.npoints, 11);
}

TEST(Survfit3, CountingProcessAtGivenTimes) {
  // (start, stop]: (0,2] event, (0,3] censored, (1,3] event, (2,5] event.
  std::vector<double> y = {0, 0, 1, 2, 2, 3, 3, 5, 1, 0, 1, 1};
  std::vector<double> w(4, 1.0), times = {1, 2, 3, 5}, ntime = {4};
  std::vector<s_int> strata(4, 0);
  std::vector<double> nev(4), surv(4), var(4), nrisk(4), nenter(4), ncens(4);
  s_int n = 4, method = 1, error = 1, nstrat = 1;
  S_survfit3(&n, y.data(), w.data(), strata.data(), &method, &error, &nstrat, ntime.data(),
             times.data(), nev.data(), surv.data(), var.data(), nrisk.data(), nenter.data(),
             ncens.data());
  // t = 1: no event, first point: nrisk reported 0, one row enters.
  EXPECT_EQ(nev[0], 0);
  EXPECT_EQ(nrisk[0], 0);
  EXPECT_EQ(nenter[0], 1);
  EXPECT_EQ(surv[0], 1);
  // t = 2: at risk rows 1, 2, 3 (start < 2 <= stop) -> 3, one event, one entry.
  EXPECT_EQ(nrisk[1], 3);
  EXPECT_EQ(nenter[1], 1);
  EXPECT_DOUBLE_EQ(surv[1], 2.0 / 3);
  EXPECT_DOUBLE_EQ(var[1], 1.0 / 6);
  // t = 3: at risk rows 2, 3, 4 -> 3, one event, one censored.
  EXPECT_EQ(nrisk[2], 3);
  EXPECT_EQ(ncens[2], 1);
  EXPECT_DOUBLE_EQ(surv[2], 4.0 / 9);
  // t = 5: one at risk, one event.
  EXPECT_EQ(nrisk[3], 1);
  EXPECT_EQ(surv[3], 0);
  EXPECT_EQ(strata[0], 3);
}

TEST(Survfit4, AveragedIncrements) {
  s_int n = 3;
  std::vector<s_int> d = {0, 1, 2};
  std::vector<double> x1 = {5, 4, 4}, x2 = {0, 0, 2};
  S_survfit4(&n, d.data(), x1.data(), x2.data());
  EXPECT_EQ(x1[0], 1);
  EXPECT_EQ(x2[0], 1);
  EXPECT_DOUBLE_EQ(x1[1], 0.25);
  EXPECT_DOUBLE_EQ(x2[1], 0.0625);
  // Two tied events, risk 4 and event risk 2: 1/4 and 1/(4 - 1).
  EXPECT_DOUBLE_EQ(x1[2], (0.25 + 1.0 / 3) / 2);
  EXPECT_DOUBLE_EQ(x2[2], (0.0625 + 1.0 / 9) / 2);
}

TEST(Survindex2, FlagsForRequestedTimes) {
  // Stratum 1 points at 2, 4, 6; stratum 2 points at 1, 3.
  std::vector<double> stime = {2, 4, 6, 1, 3}, time = {1, 4, 5, 7};
  std::vector<s_int> strata = {1, 1, 1, 2, 2}, indx(8), indx2(8, 99);
  s_int n = 5, ntime = 4, nstrat = 2;
  S_survindex2(&n, stime.data(), strata.data(), &ntime, time.data(), &nstrat, indx.data(),
               indx2.data());
  // 1 before the first point: point 1, flag 1; 4 equals point 2: flag 2;
  // 5 between points 2 and 3: the earlier point, flag not written; 7 after
  // the last: -1.  Stratum 2: 1 equals point 4 (flag 2); 4, 5, 7 lie past it.
  const s_int want[] = {1, 2, 2, -1, 4, -1, -1, -1};
  for (int i = 0; i < 8; i++) EXPECT_EQ(indx[i], want[i]) << i;
  EXPECT_EQ(indx2[0], 1);
  EXPECT_EQ(indx2[1], 2);
  EXPECT_EQ(indx2[2], 99);
  EXPECT_EQ(indx2[4], 2);
}

}  // namespace
