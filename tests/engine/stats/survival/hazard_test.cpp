// Baseline hazards and predicted survival after a Cox fit.  References: a
// brute-force Breslow cumulative hazard from the definition (sum over the
// event times of events / risk-set sum), which statsmodels' PHReg (black
// box) reproduces at every event time but the last (it reports each value
// one event time late); closed forms for the Kalbfleisch-Prentice factor
// and the cohort curves; and cross-checks between routines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/survival/postfit.h"

namespace {

using V = std::vector<double>;
using I = std::vector<s_int>;

const V kTime = {1, 2, 2, 3, 4, 4, 5, 1, 1, 3, 3, 6};
const V kStart = {0, 0.5, 0, 1.5, 0, 0.5, 2.5, 0, 0, 1.5, 0.5, 0};
const I kStatus = {1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1};
const I kEvent = {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1};
const I kStrata = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const V kScore = {0.9048374180359596, 1.2712491503214047, 0.5712090638488148,
                  0.8693582353988059, 2.0137527074704766, 0.8187307530779818,
                  0.7557837414557256, 1.4918246976412703, 0.6703200460356392,
                  0.7866278610665534, 1.0832870676749584, 0.7117703227626098};

void expect_all(const V &got, const V &want, double tol, const char *what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(got[i], want[i], tol) << what << " " << i;
}

TEST(Coxhaz2, BreslowCumulativeHazard) {
  s_int n = 12;
  V score = kScore, hazard(12), cumhaz(12);
  I mark = {1, 2, 0, 0, 2, 0, 0, 2, 0, 1, 0, 1}, strata = kStrata;
  S_coxhaz2(&n, score.data(), mark.data(), strata.data(), hazard.data(), cumhaz.data());
  // PHReg's values at 1, 2 and 1, 3; the brute force at 4 and 6
  const V want = {0.13879402568586985, 0.45625012795533326, 0.45625012795533326,
                  0.45625012795533326, 1.0136222207813426,  1.0136222207813426,
                  1.0136222207813426,  0.42160026856604865, 0.42160026856604865,
                  0.8089441554389303,  0.8089441554389303,  2.213891746002524};
  expect_all(cumhaz, want, 1e-12, "cumhaz");
  EXPECT_NEAR(score[4], kScore[4] + kScore[5] + kScore[6], 1e-15);  // risk-set sums
}

TEST(Aghaz2, HazardOverEachInterval) {
  s_int n = 12;
  V start = kStart, stop = kTime, score = kScore, hazard(12, 0.0), cumhaz(12);
  I event = kEvent, strata = kStrata;
  S_aghaz2(&n, start.data(), stop.data(), event.data(), score.data(), strata.data(),
           hazard.data(), cumhaz.data());
  // increments of PHReg's cumulative hazard with entry times (last ones
  // from the brute force); only the first row of each event time holds one
  const V inc = {0.17921856463789104, 0.5399494111691747 - 0.17921856463789104, 0,
                 0.7642840965398234 - 0.5399494111691747, 0.27868604641300454, 0, 0,
                 0.5054075915804968, 0, 0.8927514784533785 - 0.5054075915804968, 0,
                 1.4049475905635938};
  expect_all(hazard, inc, 1e-12, "hazard");
  // row 3 is (1.5, 3]: it collects the hazards at 2 and 3 but not at 1;
  // row 6 is (2.5, 5]: 3 and 4
  const V want = {0.17921856463789104, 0.5399494111691747, 0.5399494111691747,
                  0.5850655319019324,  1.042970142952828,  1.042970142952828,
                  0.5030207317836533,  0.5054075915804968, 0.5054075915804968,
                  0.38734388687288185, 0.8927514784533785, 2.2976990690169723};
  expect_all(cumhaz, want, 1e-12, "cumhaz");
}

TEST(Aghaz2, StartAtAnEventTimeDoesNotCollectIt) {
  s_int n = 3;
  V start = {0, 1, 0}, stop = {1, 2, 3}, score = {1, 1, 1}, hazard(3, 0.0), cumhaz(3);
  I event = {1, 0, 1}, strata = {0, 0, 1};
  S_aghaz2(&n, start.data(), stop.data(), event.data(), score.data(), strata.data(),
           hazard.data(), cumhaz.data());
  EXPECT_DOUBLE_EQ(hazard[0], 1 / 2.0);  // row 1 starts at 1: not at risk then
  EXPECT_DOUBLE_EQ(cumhaz[1], 0);
  EXPECT_DOUBLE_EQ(cumhaz[2], 1 / 2.0 + 1);
}

// One-covariate fit data (start 0), one stratum unless marks say otherwise.
struct Curve {
  V surv, varh, y;
  I strata;
  s_int npoints;
};

Curve agsurv2(V stop, V event, I marks, V score, V wt, V x, double newx, double newrisk,
              s_int stype, s_int vtype, double var = 0.25) {
  s_int n = static_cast<s_int>(stop.size()), p = 1, ncurve = 1;
  Curve c;
  c.y.assign(n, 0.0);
  c.y.insert(c.y.end(), stop.begin(), stop.end());
  c.y.insert(c.y.end(), event.begin(), event.end());
  c.strata = marks;
  c.surv.assign(n, 0);
  c.varh.assign(n, 0);
  V d(3), vc = {var}, nx = {newx}, nr = {newrisk};
  s_int sn[2] = {stype, vtype};
  S_agsurv2(&n, &p, c.y.data(), score.data(), c.strata.data(), wt.data(), c.surv.data(),
            c.varh.data(), x.data(), vc.data(), sn, d.data(), &ncurve, nx.data(), nr.data());
  c.npoints = sn[0];
  return c;
}

TEST(Agsurv2, KalbfleischPrenticeWithSingleEvents) {
  const V stop = {1, 2, 3, 4}, event = {1, 0, 1, 1}, score = {2, 1, 0.5, 1.5}, wt(4, 1.0),
          x = {1, 0, -1, 0.5};
  Curve c = agsurv2(stop, event, {0, 0, 0, 1}, score, wt, x, 0.2, 1.25, 1, 2);
  ASSERT_EQ(c.npoints, 3);
  // r = score / newrisk, alpha = (1 - r / denom)^(1 / r), denom in units of newrisk
  auto alpha = [](double s, double den) {
    const double r = s / 1.25;
    return std::pow(1 - r / (den / 1.25), 1 / r);
  };
  const double a1 = alpha(2, 5), a2 = alpha(0.5, 2);
  EXPECT_NEAR(c.surv[0], a1, 1e-14);
  EXPECT_NEAR(c.surv[1], a1 * a2, 1e-14);
  EXPECT_EQ(c.surv[2], 0);  // the last subject at risk fails
  // the event-time summary over y: time, number at risk, weighted events
  EXPECT_EQ(c.y[0], 1);
  EXPECT_EQ(c.y[1], 3);
  EXPECT_EQ(c.y[2], 4);
  EXPECT_EQ(c.y[4], 4);
  EXPECT_EQ(c.y[5], 2);
  EXPECT_EQ(c.y[6], 1);
  EXPECT_EQ(c.y[8], 1);
  // Breslow curve and the Aalen-type variance: sum of 1 / denom^2 plus
  // the coefficient term d' V d with d = sum (x-mean sums) / denom^2
  Curve b = agsurv2(stop, event, {0, 0, 0, 1}, score, wt, x, 0.2, 1.25, 2, 2);
  const double n1 = 5 / 1.25, n2 = 2 / 1.25;
  EXPECT_NEAR(b.surv[1], std::exp(-(1 / n1 + 1 / n2)), 1e-14);
  const double a_1 = ((1 - 0.2) * 2 + (0 - 0.2) * 1 + (-1 - 0.2) * 0.5 + (0.5 - 0.2) * 1.5) / 1.25;
  const double a_2 = ((-1 - 0.2) * 0.5 + (0.5 - 0.2) * 1.5) / 1.25;
  const double dv = a_1 / (n1 * n1) + a_2 / (n2 * n2);
  EXPECT_NEAR(b.varh[1], 1 / (n1 * n1) + 1 / (n2 * n2) + 0.25 * dv * dv, 1e-13);
}

TEST(Agsurv2, StrataRestartTheCurveAndAreCounted) {
  const V stop = {1, 2, 1, 3, 4}, event = {1, 1, 1, 0, 1}, score(5, 1.0), wt(5, 1.0),
          x(5, 0.0);
  Curve c = agsurv2(stop, event, {0, 1, 0, 0, 1}, score, wt, x, 0, 1, 2, 2);
  ASSERT_EQ(c.npoints, 4);
  EXPECT_NEAR(c.surv[0], std::exp(-0.5), 1e-15);
  EXPECT_NEAR(c.surv[1], std::exp(-1.5), 1e-15);
  EXPECT_NEAR(c.surv[2], std::exp(-1 / 3.0), 1e-15);  // new stratum: from 1 again
  EXPECT_NEAR(c.surv[3], std::exp(-1 / 3.0 - 1), 1e-15);
  EXPECT_EQ(c.strata[0], 2);
  EXPECT_EQ(c.strata[1], 2);
  EXPECT_EQ(c.strata[2], 4);
}

TEST(Agsurv2, SingletonStrataReadTheirOwnMarks) {
  // every row its own stratum: the counts written into strata must not
  // change how later rows are read
  const V stop = {1, 2, 3}, event = {0, 1, 1}, score(3, 1.0), wt(3, 1.0), x(3, 0.0);
  Curve c = agsurv2(stop, event, {1, 1, 1}, score, wt, x, 0, 1, 2, 2);
  ASSERT_EQ(c.npoints, 2);
  EXPECT_NEAR(c.surv[0], std::exp(-1.0), 1e-15);
  EXPECT_NEAR(c.surv[1], std::exp(-1.0), 1e-15);
  EXPECT_EQ(c.strata[0], 3);
  EXPECT_EQ(c.strata[1], 0);
  EXPECT_EQ(c.strata[2], 1);
}

TEST(Agsurv2, TiedEventsSolveTheKalbfleischPrenticeEquation) {
  const V stop = {1, 1, 1, 2, 3}, event = {1, 1, 0, 1, 0}, score = {1.5, 0.5, 1, 2, 1},
          wt = {1, 2, 1, 1, 1}, x(5, 0.0);
  Curve c = agsurv2(stop, event, {0, 0, 0, 0, 1}, score, wt, x, 0, 0.8, 1, 2);
  // sum over the tied events of r w / (1 - alpha^r) equals the risk sum
  const double alpha = c.surv[0], denom = (1.5 + 1 + 1 + 2 + 1) / 0.8;
  const double b = (1.5 / 0.8) * 1 / (1 - std::pow(alpha, 1.5 / 0.8)) +
                   (0.5 / 0.8) * 2 / (1 - std::pow(alpha, 0.5 / 0.8));
  EXPECT_NEAR(b, denom, 1e-8);
}

TEST(Agsurv1, EfronCurveOfOneSubjectEqualsTheNewCovariateCurve) {
  // fit data with ties; a subject with x = 0.3 and risk exp(0.5 * 0.3)
  const V stop = {1, 1, 2, 3, 3, 4}, event = {1, 1, 0, 1, 1, 1},
          score = {1.2, 0.7, 1, 2, 0.4, 1.1}, x = {1, -0.5, 0.2, 1.5, -1, 0.4};
  const I marks = {0, 0, 0, 0, 0, 1};
  const double xs = 0.3, rs = std::exp(0.15);
  Curve ref = agsurv2(stop, event, marks, score, V(6, 1.0), x, xs, rs, 3, 3, 0.3);
  for (int split : {0, 1}) {
    s_int n = 6, p = 1, nsurv = 1, hisn = split ? 2 : 1;
    V y(6, 0.0);
    y.insert(y.end(), stop.begin(), stop.end());
    y.insert(y.end(), event.begin(), event.end());
    V sc = score, xm = x, d(3), vc = {0.3}, surv(12), varh(12), yy(3 * 12);
    V hisy = split ? V{0, 1.5, 1.5, 10} : V{0, 10};
    V hisx(hisn, xs), hisr(hisn, rs);
    I st = marks, hisstrat(hisn, 1);
    S_agsurv1(&n, &p, y.data(), sc.data(), st.data(), surv.data(), varh.data(), &nsurv,
              xm.data(), d.data(), vc.data(), yy.data(), &hisn, hisy.data(), hisx.data(),
              hisr.data(), hisstrat.data());
    ASSERT_EQ(nsurv, 3);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(surv[k], ref.surv[k], 1e-14);
      EXPECT_NEAR(varh[k], ref.varh[k], 1e-14);
    }
    EXPECT_EQ(yy[0], 1);
    EXPECT_EQ(yy[2], 4);  // elapsed time on the subject's own clock
    const long off = 6 * hisn;
    EXPECT_EQ(yy[off + 1], 3);      // at risk at time 3
    EXPECT_EQ(yy[2 * off + 1], 2);  // events at time 3
  }
}

// S_agsurv3 on fit rows (0, t] with times 1, 2, 3, 4, events at 1, 2, 4;
// a cohort of two members in one curve, the first followed only to 1.5.
struct Cohort {
  V surv, varh, used, cy;
};
Cohort agsurv3(s_int method, s_int se, V y, long n) {
  s_int sn = n, nvar = 1, ncurve = 1, npt = 3, sse = se, cn = 4;
  V score = {1, 2, 1, 0.5}, r = {0, 0, 0.5, 1.0}, coef = {0.7}, var = {0.4}, xmean = {0.2};
  if (n == 1) r = {0, 0.5};
  Cohort c;
  c.cy = {0, 0, 0, 0, 1, 2, 3, 4, 1, 1, 0, 1};
  V cx = {0, 1, 0, 1};
  c.surv.assign(3, -1);
  c.varh.assign(3, 0);
  c.used.assign(3, 0);
  S_agsurv3(&sn, &nvar, &ncurve, &npt, &sse, score.data(), y.data(), r.data(), coef.data(),
            var.data(), xmean.data(), &cn, c.cy.data(), cx.data(), c.surv.data(),
            c.varh.data(), c.used.data(), &method);
  return c;
}

TEST(Agsurv3, BreslowFactorsPerStep) {
  const double n0 = std::exp(0.7 * 0.3), n1 = std::exp(0.7 * 0.8);
  Cohort c = agsurv3(2, 0, {1.5, 10}, 2);
  const double h1 = 1 / 4.5, h2 = 1 / 3.5, h3 = 1 / 0.5;
  EXPECT_NEAR(c.surv[0], (std::exp(-h1 * n0) + std::exp(-h1 * n1)) / 2, 1e-15);
  // the first member is no longer followed at 2: only the second counts,
  // but both are in `used`
  EXPECT_NEAR(c.surv[1], std::exp(-h2 * n1), 1e-15);
  EXPECT_NEAR(c.surv[2], std::exp(-h3 * n1), 1e-15);
  EXPECT_EQ(c.used[1], 2);
  // summaries over cy: time, number at risk, events
  EXPECT_EQ(c.cy[0], 1);
  EXPECT_EQ(c.cy[1], 2);
  EXPECT_EQ(c.cy[2], 4);
  EXPECT_EQ(c.cy[4], 4);
  EXPECT_EQ(c.cy[5], 3);
  EXPECT_EQ(c.cy[6], 1);
  // death != 0: the exponent of the mean hazard of the followed members
  Cohort d = agsurv3(12, 0, {1.5, 10}, 2);
  EXPECT_NEAR(d.surv[0], std::exp(-(h1 * n0 + h1 * n1) / 2), 1e-15);
}

TEST(Agsurv3, KalbfleischPrenticeAllAtRiskFail) {
  Cohort c = agsurv3(1, 0, {10, 10}, 2);
  const double n0 = std::exp(0.7 * 0.3), n1 = std::exp(0.7 * 0.8);
  const double a = -std::log(1 - 1 / 4.5);
  EXPECT_NEAR(c.surv[0], (std::exp(-a * n0) + std::exp(-a * n1)) / 2, 1e-14);
  EXPECT_EQ(c.surv[2], 0);  // only row 4 at risk at 4, and it fails
}

TEST(Agsurv3, VarianceOfOneMember) {
  Cohort c = agsurv3(2, 1, {10}, 1);
  // centred fit covariates -0.2, 0.8, -0.2, 0.8; risk-set mean at time 1
  const double mean = (1 * -0.2 + 2 * 0.8 + 1 * -0.2 + 0.5 * 0.8) / 4.5;
  const double ns = std::exp(0.7 * 0.3), b = 1 / (4.5 * 4.5);
  const double q = (0.3 - mean) * 0.4 * (0.3 - mean);
  const double is = std::exp(-ns / 4.5);
  EXPECT_NEAR(c.varh[0], ns * ns * (q + 1) * b * is * is, 1e-15);
}

}  // namespace
