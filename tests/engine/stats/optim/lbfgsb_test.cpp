// The L-BFGS-B line search and the reverse-communication entry, driven
// directly: closed forms worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "stats/optim/lbfgsb_internal.h"

using vorel_optim::dcsrch;
using vorel_optim::lb_space;
using vorel_optim::lb_state;
using vorel_optim::lnsrlb;

namespace {

struct Search {
  s_int isave[2] = {0, 0};
  double dsave[13] = {0};
  char status[60] = "START";
};

TEST(LineSearch, FirstTrialSatisfyingBothConditionsConverges) {
  // phi(s) = (s - 1)^2 - 1: phi(0) = 0, phi'(0) = -2; at s = 1 phi = -1, phi' = 0
  Search s;
  double stp = 1.0;
  dcsrch(0.0, -2.0, &stp, 1e-3, 0.9, 0.1, 0.0, 1e10, s.status, s.isave, s.dsave);
  EXPECT_STREQ(s.status, "FG");
  EXPECT_EQ(stp, 1.0);
  dcsrch(-1.0, 0.0, &stp, 1e-3, 0.9, 0.1, 0.0, 1e10, s.status, s.isave, s.dsave);
  EXPECT_STREQ(s.status, "CONVERGENCE");
  EXPECT_EQ(stp, 1.0);
}

TEST(LineSearch, ExtrapolationIsAtMostFiveTimesTheFirstTrial) {
  // phi(s) = -s never satisfies the curvature condition: the search extrapolates
  Search s;
  double stp = 1.0;
  dcsrch(0.0, -1.0, &stp, 1e-3, 0.9, 0.1, 0.0, 1e10, s.status, s.isave, s.dsave);
  dcsrch(-1.0, -1.0, &stp, 1e-3, 0.9, 0.1, 0.0, 1e10, s.status, s.isave, s.dsave);
  EXPECT_STREQ(s.status, "FG");
  EXPECT_EQ(stp, 5.0);
  // next trial within [5 + 1.1 * 4, 5 + 4 * 4] = [9.4, 21]
  dcsrch(-5.0, -1.0, &stp, 1e-3, 0.9, 0.1, 0.0, 1e10, s.status, s.isave, s.dsave);
  EXPECT_GE(stp, 9.4);
  EXPECT_LE(stp, 21.0);
}

TEST(LineSearch, StopsAtStpmaxWithDecrease) {
  Search s;
  double stp = 2.0;
  dcsrch(0.0, -1.0, &stp, 1e-3, 0.9, 0.1, 0.0, 2.0, s.status, s.isave, s.dsave);
  dcsrch(-2.0, -1.0, &stp, 1e-3, 0.9, 0.1, 0.0, 2.0, s.status, s.isave, s.dsave);
  EXPECT_STREQ(s.status, "WARNING: STP = STPMAX");
}

TEST(LineSearch, HigherValueTakesTheMidpointOfCubicAndQuadraticSteps) {
  // phi(s) = s^3/3 - s: phi'(s) = s^2 - 1.  From 0 a first trial at 3 has
  // a higher value: the cubic through (0, 0, -1) and (3, 6, 8) is phi itself,
  // minimum 1; the quadratic through phi(0), phi'(0) and phi(3) is s^2 - s,
  // minimum 0.5.  The cubic step is not the closer to 0, so the trial is
  // their midpoint 0.75.
  Search s;
  double stp = 3.0;
  dcsrch(0.0, -1.0, &stp, 1e-3, 0.1, 0.1, 0.0, 10.0, s.status, s.isave, s.dsave);
  dcsrch(6.0, 8.0, &stp, 1e-3, 0.1, 0.1, 0.0, 10.0, s.status, s.isave, s.dsave);
  EXPECT_STREQ(s.status, "FG");
  EXPECT_NEAR(stp, 0.75, 1e-12);
}

TEST(LineSearch, InputErrorsLaterOverwriteEarlier) {
  struct Case {
    double stp, g, ftol, gtol, xtol, stpmin, stpmax;
    const char *want;
  } cases[] = {
      {-1, -1, 1e-3, 0.9, 0.1, 0, 10, "ERROR: STP .LT. STPMIN"},
      {11, -1, 1e-3, 0.9, 0.1, 0, 10, "ERROR: STP .GT. STPMAX"},
      {1, 0, 1e-3, 0.9, 0.1, 0, 10, "ERROR: INITIAL G .GE. ZERO"},
      {-1, 0, -1, 0.9, 0.1, 0, 10, "ERROR: FTOL .LT. ZERO"},
      {1, -1, 1e-3, -1, 0.1, 0, 10, "ERROR: GTOL .LT. ZERO"},
      {1, -1, 1e-3, 0.9, -1, 0, 10, "ERROR: XTOL .LT. ZERO"},
      {1, -1, 1e-3, 0.9, 0.1, -1, 10, "ERROR: STPMIN .LT. ZERO"},
      {1, -1, 1e-3, 0.9, 0.1, 2, 1, "ERROR: STPMAX .LT. STPMIN"},
  };
  for (const Case &c : cases) {
    Search s;
    s.isave[1] = 77;  // nothing is saved after an input error
    double stp = c.stp;
    dcsrch(0.0, c.g, &stp, c.ftol, c.gtol, c.xtol, c.stpmin, c.stpmax, s.status, s.isave, s.dsave);
    EXPECT_STREQ(s.status, c.want);
    EXPECT_EQ(s.isave[1], 77);
  }
}

// One reverse-communication run of setulb on f = sum (i+1)(x_i - c_i)^2.
struct LbRun {
  s_int n, m;
  std::vector<double> x, l, u, g, wa, c;
  std::vector<s_int> nbd, iwa;
  s_int lsave[4] = {0}, isave[44] = {0};
  double dsave[29] = {0}, f = 0, factr = 1e7, pgtol = 0;
  char task[60] = "START";
  int evaluations = 0;
  LbRun(s_int n_, s_int m_) : n(n_), m(m_), x(n_), l(n_), u(n_), g(n_), c(n_), nbd(n_), iwa(3 * n_) {
    wa.assign((2 * m + 4) * n + 11 * m * m + 8 * m, 0.0);
  }
  void eval() {
    f = 0;
    for (s_int i = 0; i < n; i++) {
      f += (i + 1) * (x[i] - c[i]) * (x[i] - c[i]);
      g[i] = 2 * (i + 1) * (x[i] - c[i]);
    }
    evaluations++;
  }
  void step() {
    setulb(n, m, x.data(), l.data(), u.data(), nbd.data(), &f, g.data(), factr, &pgtol, wa.data(),
           iwa.data(), task, -1, lsave, isave, dsave);
  }
  void solve() {
    for (int k = 0; k < 1000; k++) {
      step();
      if (std::strncmp(task, "FG", 2) == 0)
        eval();
      else if (std::strncmp(task, "NEW_X", 5) != 0)
        return;
    }
  }
};

TEST(Setulb, BoundedQuadraticReachesTheClippedMinimum) {
  // separable: the minimiser is c clipped into the box
  LbRun r(4, 5);
  double c[4] = {1, -2, 3, 0.5};
  double lo[4] = {0, -1, 0, -5}, hi[4] = {2, 1, 2, 5};
  s_int codes[4] = {2, 1, 3, 0};
  for (int i = 0; i < 4; i++) {
    r.c[i] = c[i];
    r.l[i] = lo[i];
    r.u[i] = hi[i];
    r.nbd[i] = codes[i];
    r.x[i] = 0.3;
  }
  r.solve();
  EXPECT_EQ(std::strncmp(r.task, "CONVERGENCE", 11), 0) << r.task;
  double want[4] = {1, -1, 2, 0.5};
  for (int i = 0; i < 4; i++) EXPECT_NEAR(r.x[i], want[i], 1e-6);
  EXPECT_EQ(r.isave[33], r.evaluations);  // entry 34 counts the evaluations
}

TEST(Setulb, ZeroProjectedGradientAtTheStartEndsAfterOneEvaluation) {
  LbRun r(2, 3);
  r.c = {1, 2};
  r.x = {1, 2};
  r.solve();
  EXPECT_STREQ(r.task, "CONVERGENCE: NORM OF PROJECTED GRADIENT <= PGTOL");
  EXPECT_EQ(r.evaluations, 1);
}

TEST(Setulb, InputErrorsOnTheFirstCall) {
  {
    LbRun r(2, 0);
    r.step();
    EXPECT_STREQ(r.task, "ERROR: M .LE. 0");
  }
  {
    LbRun r(2, 3);
    r.nbd = {0, 4};
    r.step();
    EXPECT_STREQ(r.task, "ERROR: INVALID NBD");
  }
  {
    LbRun r(2, 3);
    r.nbd = {-1, 0};
    r.step();
    EXPECT_STREQ(r.task, "ERROR: INVALID NBD");  // compared unsigned
  }
  {
    LbRun r(2, 3);
    r.nbd = {2, 2};
    r.l = {0, 1};
    r.u = {1, 0};
    r.x = {7, 7};
    r.step();
    EXPECT_STREQ(r.task, "ERROR: NO FEASIBLE SOLUTION");
    EXPECT_EQ(r.x[0], 7);  // x untouched
  }
  {
    LbRun r(1, 3);
    r.factr = -1;
    r.step();
    EXPECT_STREQ(r.task, "ERROR: FACTR .LT. 0");
  }
}

TEST(Setulb, AStartOutsideTheBoxIsProjectedBeforeTheFirstEvaluation) {
  LbRun r(2, 3);
  r.nbd = {1, 3};
  r.l = {2, 0};
  r.u = {0, -1};
  r.x = {0, 0};
  r.step();
  EXPECT_STREQ(r.task, "FG_START");
  EXPECT_EQ(r.x[0], 2);
  EXPECT_EQ(r.x[1], -1);
}

TEST(Setulb, StopEndsTheRunAndAnUnknownTaskRestarts) {
  LbRun r(2, 3);
  r.c = {1, 2};
  r.x = {5, 5};
  r.step();
  r.eval();
  std::strcpy(r.task, "FG_WHATEVER");
  r.step();
  EXPECT_STREQ(r.task, "FG_START");
  std::strcpy(r.task, "STOP: by the caller");
  r.step();
  EXPECT_STREQ(r.task, "STOP: by the caller");
}

}  // namespace

// The line search of one iteration, driven directly.  From a point on its
// lower bound, a direction leaving the box gives a largest step of 0, so
// the first trial step 1 is an input dcsrch refuses; the search must then
// report a failure (info -10) and ask for no evaluation, as it does for an
// ascent direction (info -4).  A direction into the box asks for the trial
// point z.
TEST(LineSearch, RefusedInputIsAFailedSearchNotAnotherTrial) {
  struct Case {
    double d0, g0;
    s_int info;
    const char *task;
  } cases[] = {
      {-1.0, 1.0, -10, "NEW_X"},    // leaves the box at x0 = l0: stpmax 0 < stp 1
      {1.0, 1.0, -4, "NEW_X"},      // g'd = 1 - 0.5 > 0: not a descent direction
      {1.0, -1.0, 0, "FG_LNSRCH"},  // into the box, downhill
  };
  for (const Case &c : cases) {
    const s_int n = 2;
    double x[n] = {0.0, 3.0}, l[n] = {0.0, 0.0}, u[n] = {0.0, 0.0}, g[n] = {c.g0, -0.5};
    s_int nbd[n] = {1, 0};
    double d[n] = {c.d0, 1.0}, z[n], t[n], r[n];
    for (int i = 0; i < n; i++) z[i] = x[i] + d[i];
    lb_space S{};
    S.n = n;
    S.m = 1;
    S.d = d;
    S.z = z;
    S.t = t;
    S.r = r;
    lb_state st{};
    st.cnstnd = true;
    st.iter = 3;
    st.nfgv = 7;
    double f = 2.0, xstep = -1.0;
    char task[60] = "NEW_X", csave[60] = "";
    s_int isave[2] = {0};
    double dsave[13] = {0};
    lnsrlb(S, st, x, l, u, nbd, &f, g, task, csave, isave, dsave, &xstep);
    EXPECT_EQ(st.info, c.info) << c.d0 << " " << c.g0;
    EXPECT_STREQ(task, c.task);
    if (c.info != 0) {
      EXPECT_EQ(x[0], 0.0);  // no trial point, no evaluation counted
      EXPECT_EQ(x[1], 3.0);
      EXPECT_EQ(st.nfgv, 7);
      EXPECT_EQ(st.ifun, 0);
    } else {
      EXPECT_EQ(x[0], 1.0);
      EXPECT_EQ(x[1], 4.0);
      EXPECT_EQ(st.nfgv, 8);
    }
    // the search starts from the current point whatever happens
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(r[0], c.g0);
    EXPECT_EQ(st.fold, 2.0);
  }
}
