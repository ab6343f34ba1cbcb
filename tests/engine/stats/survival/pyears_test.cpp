// Person-years and expected survival against rate tables.  References: a
// brute-force integration in Python over a grid of 1/8 (every table
// boundary and every subject's entry lies on it, so the rates are constant
// on each grid cell): person-years, visits and events per output cell, and
// expected events or expected survival time from the hazard accumulated
// cell by cell; hand-worked step cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "stats/survival/pyears.h"

namespace {

using V = std::vector<double>;
using I = std::vector<s_int>;

TEST(Pystep, InterpolatedYearHalfwayBetweenEntries) {
  // age (fac 0, 3 entries) and year (fac 10, 2 entries: 19 yearly cuts)
  I fac = {0, 10}, dims = {3, 2};
  V age = {0, 10, 20}, year(19);
  for (int k = 0; k < 19; k++) year[k] = 1950 + k;
  double *cuts[2] = {age.data(), year.data()};
  V data = {12, 1955.5};
  int index, index2;
  double wt;
  double s = S_pystep(2, &index, &index2, &wt, data.data(), fac.data(), dims.data(), cuts, 100, 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(index2, 1 + 3);  // one stride (the age dimension's 3) above
  EXPECT_DOUBLE_EQ(wt, 0.5);
  EXPECT_DOUBLE_EQ(s, 0.5);  // until the next yearly cut
}

TEST(Pystep, LastEntryHasNoNeighbourToInterpolateWith) {
  // fac 10 with 3 entries has 28 cuts; past 20 intervals the index is the
  // last entry and no entry beyond the table is used
  I fac = {10}, dims = {3};
  V year(28);
  for (int k = 0; k < 28; k++) year[k] = k;
  double *cuts[1] = {year.data()};
  V data = {25.5};
  int index, index2;
  double wt;
  S_pystep(1, &index, &index2, &wt, data.data(), fac.data(), dims.data(), cuts, 10, 1);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(wt, 1);
}

TEST(Pystep, BelowAndBeyondABoundedTable) {
  I fac = {0}, dims = {2};
  V cut = {10, 20, 30};
  double *cuts[1] = {cut.data()};
  int index, index2;
  double wt;
  V data = {4};
  EXPECT_EQ(S_pystep(1, &index, &index2, &wt, data.data(), fac.data(), dims.data(), cuts, 100, 0), 6);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(S_pystep(1, &index, &index2, &wt, data.data(), fac.data(), dims.data(), cuts, 2.5, 0), 2.5);
  EXPECT_EQ(index, -1);
  data[0] = 30;
  EXPECT_EQ(S_pystep(1, &index, &index2, &wt, data.data(), fac.data(), dims.data(), cuts, 7, 0), 7);
  EXPECT_EQ(index, -1);
  data[0] = 25;
  EXPECT_EQ(S_pystep(1, &index, &index2, &wt, data.data(), fac.data(), dims.data(), cuts, 7, 0), 5);
  EXPECT_EQ(index, 1);
  // a factor level outside the table is off it
  I ffac = {1}, fdims = {2};
  V lvl = {3};
  EXPECT_EQ(S_pystep(1, &index, &index2, &wt, lvl.data(), ffac.data(), fdims.data(), cuts, 7, 0), 7);
  EXPECT_EQ(index, -1);
}

struct Table {
  V py = V(4), pn = V(4), pcount = V(4), pexpect = V(4);
  double off = -1;
};

// Five subjects: ages 5, 12.5, 25, 28.25, 14 at entry; sex 1, 2, 1, 2, 2;
// calendar year 100.5, 99.5, 102.25, 103.5, 101; follow-up 7, 4.5, 8, 3, 0
// (the last has an event but no follow-up).  Output: age 0-15, 15-30 by sex.
// Rates: age 0-10, 10-20, 20+ by sex by year (fac 3: entries at 100 and 103
// interpolated yearly).
Table run(s_int method, bool rates) {
  s_int n = 5, ny = 2, doevent = 1, odim = 2, edim = 3;
  V y = {7, 4.5, 8, 3, 0, 1, 0, 1, 1, 1}, wt = {1, 2, 0.5, 1, 1};
  V odata = {5, 12.5, 25, 28.25, 14, 1, 2, 1, 2, 2};
  V edata = {5, 12.5, 25, 28.25, 14, 1, 2, 1, 2, 2, 100.5, 99.5, 102.25, 103.5, 101};
  I ofac = {0, 1}, odims = {2, 2}, efac = {0, 1, 3}, edims = {3, 2, 2};
  V ocut = {0, 15, 30}, ecut = {0, 10, 20, 100, 101, 102, 103, 104};
  V expect = {0.01, 0.02, 0.05, 0.015, 0.03, 0.06, 0.02, 0.03, 0.07, 0.025, 0.045, 0.08};
  Table t;
  if (rates)
    S_pyears1(&n, &ny, &doevent, y.data(), wt.data(), &edim, efac.data(), edims.data(),
              ecut.data(), expect.data(), edata.data(), &odim, ofac.data(), odims.data(),
              ocut.data(), &method, odata.data(), t.py.data(), t.pn.data(), t.pcount.data(),
              t.pexpect.data(), &t.off);
  else
    S_pyears2(&n, &ny, &doevent, y.data(), wt.data(), &odim, ofac.data(), odims.data(),
              ocut.data(), odata.data(), t.py.data(), t.pn.data(), t.pcount.data(), &t.off);
  return t;
}

void expect_all(const V &got, const V &want, double tol) {
  for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(got[i], want[i], tol) << i;
}

TEST(Pyears, AgreesWithGridIntegration) {
  for (bool rates : {false, true}) {
    Table t = run(1, rates);
    expect_all(t.py, {7, 2.5, 5, 5.75}, 1e-12);
    expect_all(t.pn, {1, 1, 1, 2}, 0);
    // the subject without follow-up counts its event in no cell, and the
    // events of subjects who end off the table are not counted
    expect_all(t.pcount, {1, 0, 0, 0}, 0);
    EXPECT_NEAR(t.off, 2.75, 1e-12);
    if (rates) expect_all(t.pexpect, {0.145, 0.1725, 0.16, 0.31}, 1e-12);
  }
  Table s = run(0, true);
  expect_all(s.pexpect, {6.598513848635373, 2.1190196758821496, 4.812423236638825, 5.177338991177294},
             1e-12);
}

TEST(Pyears, OneFactorCellHoldsTheWholeFollowUp) {
  s_int n = 1, ny = 2, doevent = 1, odim = 1;
  V y = {100, 1}, wt = {2.5}, odata = {2}, ocut, py(2), pn(2), pc(2);
  I ofac = {1}, odims = {2};
  double off;
  S_pyears2(&n, &ny, &doevent, y.data(), wt.data(), &odim, ofac.data(), odims.data(),
            ocut.data(), odata.data(), py.data(), pn.data(), pc.data(), &off);
  EXPECT_EQ(py[1], 250);
  EXPECT_EQ(pn[1], 1);
  EXPECT_EQ(pc[1], 2.5);
  EXPECT_EQ(py[0], 0);
  EXPECT_EQ(off, 0);
}

TEST(Pyears, PersonYearsPlusOffTableIsTheWeightedFollowUp) {
  // random entry ages, start and stop times, weights; age 0-50 by 10
  std::mt19937_64 rng(44);
  std::uniform_real_distribution<double> u(0, 1);
  const s_int n = 200;
  V y(3 * n), wt(n), odata(n);
  double total = 0;
  for (long i = 0; i < n; i++) {
    y[i] = 5 * u(rng);
    y[n + i] = y[i] + 30 * u(rng);
    y[2 * n + i] = u(rng) < 0.5;
    wt[i] = 0.5 + u(rng);
    odata[i] = -10 + 55 * u(rng) - y[i];  // age at time 0
    total += wt[i] * (y[n + i] - y[i]);
  }
  s_int sn = n, ny = 3, doevent = 1, odim = 1;
  I ofac = {0}, odims = {5};
  V ocut = {0, 10, 20, 30, 40, 50}, py(5), pn(5), pc(5);
  double off;
  S_pyears2(&sn, &ny, &doevent, y.data(), wt.data(), &odim, ofac.data(), odims.data(),
            ocut.data(), odata.data(), py.data(), pn.data(), pc.data(), &off);
  double s = off;
  for (double v : py) s += v;
  EXPECT_NEAR(s, total, 1e-9 * total);
  EXPECT_GT(off, 0);
}

TEST(Pyears1, ZeroRateGivesTheLimitNotNaN) {
  // rate 0 throughout: the expected survival time is the follow-up itself
  s_int n = 1, ny = 2, doevent = 1, odim = 1, edim = 1, method = 0;
  V y = {3, 0}, wt = {1}, odata = {1}, edata = {5}, expect = {0, 0}, ecut = {0, 10}, ocut,
    py(1), pn(1), pc(1), pe(1);
  I ofac = {1}, odims = {1}, efac = {0}, edims = {2};
  double off;
  S_pyears1(&n, &ny, &doevent, y.data(), wt.data(), &edim, efac.data(), edims.data(),
            ecut.data(), expect.data(), edata.data(), &odim, ofac.data(), odims.data(),
            ocut.data(), &method, odata.data(), py.data(), pn.data(), pc.data(), pe.data(), &off);
  EXPECT_DOUBLE_EQ(pe[0], 3);
}

TEST(Pyears3, CurvesByGroup) {
  // one rate dimension (age, rates 0.1 below 10 and 0.2 above), two groups
  s_int death = 0, n = 2, edim = 1, ntime = 3, ngrp = 2;
  I efac = {0}, edims = {2}, nsurv(6);
  V ecut = {0, 10}, expect = {0.1, 0.2}, x = {1, 2, 8, 0}, y = {5, 1}, times = {0, 1, 4},
    esurv(6);
  S_pyears3(&death, &n, &edim, efac.data(), edims.data(), ecut.data(), expect.data(), x.data(),
            y.data(), &ntime, &ngrp, times.data(), esurv.data(), nsurv.data());
  EXPECT_EQ(esurv[0], 1);  // a reporting time of 0
  // group 1, interval (0, 1]: age 8 to 9 at rate 0.1
  EXPECT_NEAR(esurv[1], std::exp(-0.1), 1e-15);
  // (1, 4]: age 9 to 10 at 0.1, then 10 to 12 at 0.2, from H = 0.1
  EXPECT_NEAR(esurv[2], std::exp(-0.1 - 0.1 - 0.4) * 3 / (std::exp(-0.1) * 3), 1e-15);
  EXPECT_EQ(nsurv[1], 1);
  EXPECT_EQ(nsurv[5], 0);
  EXPECT_NEAR(esurv[4], std::exp(-0.1), 1e-15);
}

TEST(Survexp2, IdenticalSubjectsGiveTheirOwnCurve) {
  // two age intervals (0 and 100 days), one sex, two years; daily rates
  s_int ntime = 3, n = 3, ncurve = 1, method = 0;
  I times = {10, 50, 120}, dims = {2, 1, 2}, agecut = {0, 100}, yearcut = {0, 1000};
  std::vector<float> rates = {0.001f, 0.002f, 0.003f, 0.004f};
  I entry(3, 500), birth(3, 420), sex(3, 1);
  V work(3), surv(3);
  S_survexp2(&ntime, times.data(), dims.data(), agecut.data(), yearcut.data(), rates.data(), &n,
             entry.data(), birth.data(), sex.data(), work.data(), &ncurve, &method, surv.data());
  // age at entry 80 days: 20 days at the first age rate, then the second;
  // the year is the one in force when each age interval began (birth + cut)
  const double r1 = 0.001f, r2 = 0.002f;
  EXPECT_NEAR(surv[0], std::exp(-10 * r1), 1e-7);
  EXPECT_NEAR(surv[1], std::exp(-20 * r1 - 30 * r2), 1e-7);
  EXPECT_NEAR(surv[2], std::exp(-20 * r1 - 100 * r2), 1e-7);
  // one value per subject at its own time
  s_int m1 = 1;
  I own = {10, 50, 120};
  V s1(3);
  S_survexp2(&ntime, own.data(), dims.data(), agecut.data(), yearcut.data(), rates.data(), &n,
             entry.data(), birth.data(), sex.data(), work.data(), &ncurve, &m1, s1.data());
  for (int i = 0; i < 3; i++) EXPECT_NEAR(s1[i], surv[i], 1e-7);
}

}  // namespace
