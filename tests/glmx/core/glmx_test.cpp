// Units of the adaptive GLM library: containers, links, family derivatives
// against finite differences and the constraint check.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "glmx/core/glmx.h"

namespace {
// In a two-column response row, NaN in one column means the interval has no bound on that side.
const double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(GlmxContainers, CheckedAccessAndReshape) {
  glmxRealVector e(0);
  EXPECT_EQ(e.data, nullptr);
  EXPECT_THROW(e(0), glmxError);
  double buf[10] = {0};
  glmxRealVector v(buf, 10);
  v.reshape(4);
  // Access is checked against the capacity, not the current length: after the reshape to 4, index
  // 9 is still within the 10 doubles of buf. Reshape has the same limit, so growing back to 10
  // works and 11 throws.
  EXPECT_NO_THROW(v(9));
  EXPECT_NO_THROW(v.reshape(10));
  try {
    v.reshape(11);
    FAIL();
  } catch (glmxError &err) {
    EXPECT_STREQ(err.message, "Initial real vector allocation not large enough for requested reshape.");
  }
  // A null buffer overrides the requested shape, giving an empty matrix instead of a 5 x 5 one
  // with no storage behind it.
  glmxRealMatrix nul(nullptr, 5, 5);
  EXPECT_EQ(nul.nrow, 0);
  EXPECT_EQ(nul.capacity, 0);
  glmxRealMatrix m3(2, 2, 3);
  // The glmxTrue form addresses the last element of a slice. Each 2 x 2 slice takes 4 doubles, so
  // slice 0 ends at offset 3 and slice 2 at 2 * 4 + 3 = 11.
  EXPECT_EQ(&m3(glmxTrue, 0), m3.data + 3);
  EXPECT_EQ(&m3(glmxTrue, 2), m3.data + 11);
}

TEST(GlmxContainers, IntervalValueAndGenInv) {
  // With only an upper bound the value is half of it, 8 / 2 = 4; with only a lower bound it is
  // that bound; with both it is the midpoint, (2 + 6) / 2 = 4. Two NaN ends stay NaN.
  EXPECT_EQ(getIntervalValue(NaN, 8), 4);
  EXPECT_EQ(getIntervalValue(3, NaN), 3);
  EXPECT_EQ(getIntervalValue(2, 6), 4);
  EXPECT_TRUE(std::isnan(getIntervalValue(NaN, NaN)));
  glmxRealMatrix a(2, 2);
  // The second pivot, 1e-13, must count as zero: it adds one to singular and leaves 0 in the
  // inverse, where a plain reciprocal would give 1e13.
  a(0, 0) = 1; a(1, 0) = 0; a(0, 1) = 0; a(1, 1) = 1e-13;
  glmxRealVector x(2), work(2);
  glmxIntVector piv(2);
  a.genInv(nullptr, x, piv, work, glmxFalse);
  EXPECT_EQ(a.singular, 1);
  EXPECT_NEAR(a(0, 0), 1, 1e-15);
  EXPECT_EQ(a(1, 1), 0);
}

// Link edge values and derivatives against central differences of the
// inverse link (d1 = dmu/deta, d2 = d2mu/deta2 as functions of mu).
TEST(GlmxLinks, EdgesAndDerivatives) {
  for (long code = 0; code < 8; code++) {
    glmxLink *l = glmxMakeLink(code);
    // The points are all positive, which keeps the reciprocal link (code 4) away from its pole at
    // 0.
    const double etas[] = {0.3, 0.7, 1.2};
    for (double e0 : etas) {
      const double h = 1e-4;
      glmxRealVector eta(3), mu(3);
      eta(0) = e0 - h; eta(1) = e0; eta(2) = e0 + h;
      l->inverse(eta, mu);
      glmxRealVector m1(1);
      m1(0) = mu(1);
      glmxRealMatrix d1(1, 1), d2(1, 1, 1);
      l->deriv(m1, d1, d2);
      // The second difference divides rounding errors of about 1e-16 by h * h = 1e-8, so its
      // tolerance is looser than that of the first.
      double fd1 = (mu(2) - mu(0)) / (2 * h), fd2 = (mu(2) - 2 * mu(1) + mu(0)) / (h * h);
      EXPECT_NEAR(d1(0), fd1, 1e-6 * (1 + std::fabs(fd1))) << code;
      EXPECT_NEAR(d2(glmxTrue, 0), fd2, 1e-4 * (1 + std::fabs(fd2))) << code;
    }
    delete l;
  }
  glmxLink *logit = glmxMakeLink(0);
  glmxRealVector e(3), m(3);
  e(0) = 40; e(1) = -40; e(2) = 0;
  logit->inverse(e, m);
  // The inverse logit stops 100 machine epsilons short of 0 and 1. At eta = 40 the plain formula
  // would round to exactly 1, and a later log(1 - mu) would be infinite.
  EXPECT_EQ(m(0), 0.9999999999999778);
  EXPECT_EQ(m(1), 2.220446049250313e-14);
  EXPECT_EQ(m(2), 0.5);
  // The forward direction has a much wider margin, 1e-6, so a mean of exactly 0 or 1 gives a
  // finite eta of about -13.8 or 13.8.
  m(0) = 1; m(1) = 0;
  logit->link(m, e);
  EXPECT_EQ(e(0), std::log(0.999999 / (1 - 0.999999)));
  EXPECT_EQ(e(1), std::log(1e-6 / (1 - 1e-6)));
  delete logit;
  glmxLink *lg = glmxMakeLink(5), *inv = glmxMakeLink(4);
  glmxRealVector z(1), out(1);
  // Both links raise a zero mean to 1e-4 first, giving log(1e-4) and 10000 instead of infinities.
  z(0) = 0;
  lg->link(z, out);
  EXPECT_EQ(out(0), std::log(1e-4));
  inv->link(z, out);
  EXPECT_EQ(out(0), 1 / 1e-4);
  delete lg;
  delete inv;
}

// Family score and negHess against finite differences of the summed
// log-likelihood contribution, for exact and censored rows.
struct FamCase { long code; long link; std::vector<double> y; long ncol; double extra; };

// Each case is a single row of weight 1, so the summed log-likelihood is that row's contribution
// and its differences can be compared directly with score and negHess.
TEST(GlmxFamilies, ScoreAndHessianAgainstDifferences) {
  const FamCase cases[] = {
      {1, 5, {3}, 1, 0}, {1, 5, {NaN, 2}, 2, 0}, {1, 5, {2, NaN}, 2, 0}, {1, 5, {1, 4}, 2, 0},
      {0, 0, {1}, 1, 0}, {0, 1, {0}, 1, 0},
      {2, 3, {1.7}, 1, 0.8}, {2, 3, {NaN, 1.1}, 2, 0.8}, {2, 3, {0.2, NaN}, 2, 0.8},
      {2, 3, {0.1, 1.9}, 2, 0.8}, {2, 3, {1.7}, 1, -0.8}, {2, 3, {NaN, 1.1}, 2, -0.8}, {2, 3, {0.1, 1.9}, 2, -0.8},
      {4, 5, {0.7}, 1, 0}, {4, 5, {NaN, 0.6}, 2, 0}, {4, 5, {0.3, NaN}, 2, 0}, {4, 5, {0.2, 0.9}, 2, 0},
      {6, 3, {1.4}, 1, 0.7}, {6, 3, {NaN, 1.1}, 2, 0.7}, {6, 3, {0.5, NaN}, 2, 0.7}, {6, 3, {0.2, 1.6}, 2, 0.7},
      {8, 5, {1.9}, 1, 1.7}, {8, 5, {NaN, 2.2}, 2, 1.7}, {8, 5, {1.2, NaN}, 2, 1.7}, {8, 5, {1.0, 3.0}, 2, 1.7},
      {10, 5, {1.9}, 1, 1.7}, {10, 5, {NaN, 2.2}, 2, 1.7}, {10, 5, {1.2, NaN}, 2, 1.7}, {10, 5, {1.0, 3.0}, 2, 1.7},
      {11, 3, {1.4}, 1, 0.7}, {11, 3, {NaN, 1.1}, 2, 0.7}, {11, 3, {0.5, NaN}, 2, 0.7}, {11, 3, {0.2, 1.6}, 2, 0.7},
      {13, 3, {1.4}, 1, 0.7}, {13, 3, {NaN, 1.1}, 2, 0.7}, {13, 3, {0.5, NaN}, 2, 0.7}, {13, 3, {0.2, 1.6}, 2, 0.7},
      {15, 5, {0.6}, 1, 0}, {15, 5, {NaN, 0.6}, 2, 0}, {15, 5, {0.3, NaN}, 2, 0}, {15, 5, {0.2, 0.9}, 2, 0},
      {17, 3, {2.7}, 1, 1.3}, {17, 3, {NaN, 2.2}, 2, 1.3}, {17, 3, {1.5, NaN}, 2, 1.3}, {17, 3, {1.2, 3.1}, 2, 1.3},
      {7, 3, {4.1}, 1, 0.7}, {9, 5, {NaN, 6.0}, 2, 1.7}, {12, 3, {2.5, NaN}, 2, 0.7},
      {14, 3, {1.5, 9.0}, 2, 0.7}, {16, 5, {2.0}, 1, 0}, {5, 5, {3.0, NaN}, 2, 0}, {3, 3, {2.0, 5.0}, 2, 0.8},
  };
  for (const FamCase &c : cases) {
    glmxLink *l = glmxMakeLink(c.link);
    double g[4] = {0}, h[16] = {0};
    std::vector<double> y = c.y;
    glmxFamily *f = glmxMakeFamily(c.code, l, c.ncol, 1, 2, g, h, y.data());
    glmxRealMatrix Y(y.data(), 1, c.ncol);
    glmxRealVector w(1);
    w(0) = 1;
    glmxRealVector beta(2);
    double eta0 = c.code == 0 ? 0.4 : 0.9;
    beta(0) = eta0;
    beta(1) = c.extra;
    // One-parameter families get a beta of length 1, and the extra value of the case is then
    // ignored.
    if (f->nPar == 1) beta.reshape(1);
    // This evaluates the log-likelihood at a given eta and second parameter. It also leaves eta
    // and mu stored in the family, so whichever point was evaluated last is the state that a
    // following deriv call finds.
    auto ll = [&](double e, double s) {
      glmxRealVector b(2);
      b(0) = e; b(1) = s;
      if (f->nPar == 1) b.reshape(1);
      f->eta(0) = e;
      f->link->inverse(f->eta, f->mu);
      return f->logLikelihood(Y, w, b);
    };
    ll(eta0, c.extra);
    f->deriv(Y, beta);
    const double he = 1e-4;
    double fd = (ll(eta0 + he, c.extra) - ll(eta0 - he, c.extra)) / (2 * he);
    double fdd = (ll(eta0 + he, c.extra) - 2 * ll(eta0, c.extra) + ll(eta0 - he, c.extra)) / (he * he);
    // The differences above ended at eta0 - he. Evaluating at eta0 again puts eta and mu back
    // before deriv; otherwise the derivatives would belong to the shifted point. The repeated
    // deriv calls also require that results of an earlier call do not add up in score or negHess.
    ll(eta0, c.extra);
    f->deriv(Y, beta);
    // Censored rows of codes 8 to 10 are held to 1e-3 instead of 1e-5 for the score, and the
    // Hessian tolerances scale with the same factor.
    double tolFac = (c.code == 8 || c.code == 9 || c.code == 10) && c.ncol == 2 ? 1e-3 : 1e-5;
    EXPECT_NEAR(f->score(0, 0), fd, tolFac * (1 + std::fabs(fd))) << c.code << " " << c.ncol;
    // negHess holds the negative second derivative, hence the minus sign on the difference.
    EXPECT_NEAR(f->negHess(0, 0, 0), -fdd, 100 * tolFac * (1 + std::fabs(fdd))) << c.code;
    if (f->nPar == 2) {
      double fs = (ll(eta0, c.extra + he) - ll(eta0, c.extra - he)) / (2 * he);
      double fss = (ll(eta0, c.extra + he) - 2 * ll(eta0, c.extra) + ll(eta0, c.extra - he)) / (he * he);
      // The mixed derivative comes from the four corners (eta0 ± he, extra ± he), each pair being
      // 2 * he apart, which gives the divisor 4 * he * he.
      double fes = (ll(eta0 + he, c.extra + he) - ll(eta0 + he, c.extra - he) -
                    ll(eta0 - he, c.extra + he) + ll(eta0 - he, c.extra - he)) / (4 * he * he);
      ll(eta0, c.extra);
      f->deriv(Y, beta);
      EXPECT_NEAR(f->score(0, 1), fs, 1e-5 * (1 + std::fabs(fs)) + tolFac / 10) << c.code;
      EXPECT_NEAR(f->negHess(1, 1, 0), -fss, 1e-3 * (1 + std::fabs(fss)) + 10 * tolFac) << c.code;
      EXPECT_NEAR(f->negHess(0, 1, 0), -fes, 1e-3 * (1 + std::fabs(fes)) + 10 * tolFac) << c.code;
    }
    // The family goes first because it works through its link pointer.
    delete f;
    delete l;
  }
}

TEST(GlmxFamilies, Literals) {
  GlmxPoissonFamily p;
  double c = 0;
  EXPECT_THROW(p.survProb(-1, 2, 0, &c), glmxError);
  try { p.quantile(1.5, 0, 0, &c); FAIL(); } catch (glmxError &e) {
    EXPECT_STREQ(e.message, "quantile probability must be between zero and one");
  }
  gaussianFamily g;
  EXPECT_NEAR(g.quantile(0.975, 0, 1, &c), 1.9599639845400536, 1e-14);
  // With standard deviation 0.5, the argument 3 is 6 deviations out. The tolerance is about 1e-13
  // of the value, which 1 - cdf could not meet, since its rounding error alone is near 1e-16; the
  // tail has to be computed directly.
  EXPECT_NEAR(g.survProb(3, 0, 0.5, &c), 9.865876450377012e-10, 1e-22);
  logGaussianFamily lg;
  EXPECT_EQ(lg.survProb(1, 0, 1, &c), 0.5);
  try { lg.hazard(1, 0, 0, &c); FAIL(); } catch (glmxError &e) {
    EXPECT_STREQ(e.message, "log gaussdian distribution standard deviation must be greater than zero");
  }
}

// With a factor of full rank every candidate is kept.
TEST(GlmxLpCheck, FullRankKeepsAll) {
  long m = 3, p = 2;
  double A[6] = {1, 2, -1, 0.5, 3, -2};
  double R[4] = {2, 0, 1, 1};
  // The flags start at 9 so that an entry lpCheck fails to write cannot pass for a 1.
  long keep[3] = {9, 9, 9}, order[3];
  double x[3];
  lpCheck(&m, &p, A, R, keep, order, x);
  for (long k : keep) EXPECT_EQ(k, 1);
}

// Against brute force: with every direction deficient (R = 0), a candidate
// stays exactly when it belongs to a non-negative combination of the
// candidates that vanishes, i.e. no direction d has a_j.d > 0 while
// a_l.d >= 0 for all l.  In the plane the cone {d: a_l.d >= 0} is spanned
// by the directions perpendicular to or along the columns.
TEST(GlmxLpCheck, BruteForceInThePlane) {
  std::mt19937 rng(11);
  // Small integer coordinates keep the dot products below exact, so the comparisons with 0 need no
  // tolerance. They also produce zero, parallel and repeated columns often.
  std::uniform_int_distribution<int> coord(-2, 2), count(1, 5);
  for (int trial = 0; trial < 400; trial++) {
    long m = count(rng), p = 2;
    std::vector<double> A(2 * m);
    for (auto &v : A) v = coord(rng);
    std::vector<double> dirs;
    for (long l = 0; l < m; l++) {
      double a = A[2 * l], b = A[2 * l + 1];
      // The perpendiculars cover the edges of the cone; the directions along the columns are
      // needed when the cone is a half-plane. For the single column (1, 0) both perpendiculars
      // give a product of 0, and only (1, 0) itself gives 1 > 0 and drops the candidate.
      double cand[4][2] = {{-b, a}, {b, -a}, {a, b}, {-a, -b}};
      for (auto &c : cand) { dirs.push_back(c[0]); dirs.push_back(c[1]); }
    }
    std::vector<long> want(m);
    for (long j = 0; j < m; j++) {
      bool dropped = false;
      for (size_t k = 0; k + 1 < dirs.size() && !dropped; k += 2) {
        double d0 = dirs[k], d1 = dirs[k + 1];
        bool inCone = true;
        for (long l = 0; l < m; l++)
          if (A[2 * l] * d0 + A[2 * l + 1] * d1 < 0) inCone = false;
        // One direction that no column opposes and that has a positive product with column j
        // settles it. A zero column never has a positive product, so it is always kept.
        if (inCone && A[2 * j] * d0 + A[2 * j + 1] * d1 > 0) dropped = true;
      }
      want[j] = dropped ? 0 : 1;
    }
    // lpCheck gets a copy of A and a fresh zero R in each trial, so whatever it writes there
    // cannot carry over.
    std::vector<double> Aw = A, x(m);
    double R[4] = {0, 0, 0, 0};
    std::vector<long> keep(m), order(m);
    lpCheck(&m, &p, Aw.data(), R, keep.data(), order.data(), x.data());
    EXPECT_EQ(keep, want) << "trial " << trial;
  }
}
// The distribution literals: (family, function, x, a, b, value) with the
// function 0 survival, 1 density, 2 hazard, 3 quantile.
TEST(GlmxFamilies, DistributionLiterals) {
  const double e = std::exp(1.0);
  struct L { long fam, fn; double x, a, b, want, tol; };
  // Some rows pin behaviour at the ends. The exponential quantile at probability 1 is the finite
  // 33.74, which is -log(2.2e-15), so the probability is pulled just below 1. Survival of a log
  // family at e equals that of its base family at 1, as codes 15 and 16 show: both give exp(-1).
  const L cases[] = {
      {2, 3, 0.975, 0, 1, 1.9599639845400536, 1e-15}, {2, 0, 3, 0, 0.5, 9.865876450377012e-10, 1e-24},
      {3, 0, 1, 0, 1, 0.5, 0},
      {4, 0, 2, 0.5, 0, 0.36787944117144233, 1e-16}, {4, 3, 0.5, 2, 0, 0.34657359027997264, 1e-16},
      {4, 3, 1, 1, 0, 33.74106829612311, 1e-13}, {5, 0, e, 1, 0, std::exp(-1.0), 1e-16},
      {5, 3, 0, 1, 0, 1.000000000000001, 1e-15},
      {6, 0, 0, 0, 1, 0.5, 0}, {6, 1, 0, 0, 1, 0.25, 0}, {6, 2, 0, 0, 1, 0.5, 0},
      {6, 3, 0.75, 0, 1, 1.0986122886681098, 1e-15}, {7, 0, 1, 0, 1, 0.5, 0},
      {8, 1, 1, 1, 1, std::exp(-1.0), 1e-15}, {8, 2, 1, 1, 1, 1, 1e-14},
      {11, 3, 0.5, 0, 1, -0.366512920581664, 1e-14}, {13, 3, 0.5, 0, 1, 0.366512920581664, 1e-14},
      {11, 0, 0, 0, 1, std::exp(-1.0), 1e-16}, {13, 0, 0, 0, 1, 1 - std::exp(-1.0), 1e-16},
      {17, 0, 1, 0, 2, std::exp(-1.0), 1e-16}, {17, 2, 1, 0, 2, 2, 0},
      {10, 0, 1, 1, 1, 0.331897998776829, 1e-14}, {10, 1, 1, 1, 1, 0.398942280401433, 1e-14},
      {10, 2, 1, 1, 1, 1.20200266910824, 1e-13},
      {15, 0, 1, 2, 0, std::exp(-1.0), 1e-16}, {15, 1, 1, 2, 0, 2 * std::exp(-1.0), 1e-15},
      {15, 2, 1, 2, 0, 2, 0}, {15, 3, 1 - std::exp(-1.0), 2, 0, 1, 1e-15},
      {9, 0, e, 1, 1, std::exp(-1.0), 1e-15}, {9, 2, e, 1, 1, 1, 1e-14},
      {9, 3, 1 - std::exp(-1.0), 1, 1, e, 1e-14}, {16, 0, e, 2, 0, std::exp(-1.0), 1e-15},
  };
  for (const L &c : cases) {
    glmxFamily *f = glmxMakeDistFamily(c.fam);
    double cc = 0, got;
    switch (c.fn) {
      case 0: got = f->survProb(c.x, c.a, c.b, &cc); break;
      case 1: got = f->density(c.x, c.a, c.b, &cc); break;
      case 2: got = f->hazard(c.x, c.a, c.b, &cc); break;
      default: got = f->quantile(c.x, c.a, c.b, &cc); break;
    }
    EXPECT_NEAR(got, c.want, c.tol) << c.fam << " " << c.fn;
    delete f;
  }
  struct E { long fam, fn; double x, a, b; const char *msg; };
  // The wording depends on the function as well as the family: for code 5 the hazard says "greater
  // than 1.0" and the density "greater than one".
  const E errs[] = {
      {15, 0, 0, 2, 0, "argument to Rayleigh distribution must be positive"},
      {9, 0, 0.5, 2, 1, "argument to log Gamma distribution must be greater one"},
      {12, 1, 0.5, 0, 1, "argument to log minimum extreme distribution must be greater one"},
      {5, 2, 0.5, 1, 0, "argument to log exponential distribution must be greater than 1.0"},
      {5, 1, -1, 1, 0, "argument to log exponential distribution must be greater than one"},
      {8, 3, 0.5, 0, 1, "Gamma distribution scale parameter must be greater than zero"},
      {7, 0, 0, 0, 1, "argument to log logistic distribution must be greater than zero"},
      {4, 0, 1, 0, 0, "exponential distribution parameter must be positive"},
      {4, 0, -1, 1, 0, "argument to exponential distribution must be nonnegative"},
      {0, 1, 3, 0.5, 2, "binomial variable out of range"},
      {0, 3, 0.5, 1, 10, "binomial parameter out of range"},
  };
  for (const E &c : errs) {
    glmxFamily *f = glmxMakeDistFamily(c.fam);
    double cc = 0;
    try {
      switch (c.fn) {
        case 0: f->survProb(c.x, c.a, c.b, &cc); break;
        case 1: f->density(c.x, c.a, c.b, &cc); break;
        case 2: f->hazard(c.x, c.a, c.b, &cc); break;
        default: f->quantile(c.x, c.a, c.b, &cc); break;
      }
      // ADD_FAILURE records the failure and carries on, whereas FAIL would return from the test,
      // leaking f and skipping the remaining rows.
      ADD_FAILURE() << c.msg;
    } catch (glmxError &err) {
      EXPECT_STREQ(err.message, c.msg);
    }
    delete f;
  }
}

TEST(GlmxLinks, MoreEdges) {
  glmxLink *probit = glmxMakeLink(1), *cll = glmxMakeLink(2), *id = glmxMakeLink(3);
  double mv[2] = {0, 1};
  // mu is a view on mv, so the clipping inside link must work on a copied value; the checks on mv
  // below confirm that the caller's 0 and 1 survive. Later writes to mv are seen through mu.
  glmxRealVector mu(mv, 2), eta(2);
  probit->link(mu, eta);
  EXPECT_NEAR(eta(0), -4.753424308822899, 1e-12);  // Phi^-1(1e-6)
  // The upper end has a looser tolerance: rounding 1 - 1e-6 to a double costs up to about 1e-16,
  // which division by the normal density there, about 5e-6, turns into roughly 1e-11.
  EXPECT_NEAR(eta(1), 4.753424308822899, 1e-9);
  EXPECT_EQ(mv[0], 0);
  EXPECT_EQ(mv[1], 1);
  // These values are already within 1e-4 of the ends, and the link replaces them by 0.99999 and
  // 1e-5, which lie closer to the ends than the inputs do.
  mv[0] = 0.99995;
  mv[1] = 0.00005;
  cll->link(mu, eta);
  EXPECT_EQ(eta(0), std::log(-std::log(1 - 0.99999)));
  EXPECT_EQ(eta(1), std::log(-std::log(1 - 1e-5)));
  // deriv on a 2 x 2 x n block writes d2 into (1, 1, i) only.
  glmxRealMatrix d1(2, 2), d2(2, 2, 2);
  // The -7 fill makes untouched entries recognisable, as the identity link's true second
  // derivative is 0 and could not be told from cleared storage.
  for (long k = 0; k < 8; k++) d2(k) = -7;
  id->deriv(mu, d1, d2);
  for (long i = 0; i < 2; i++) {
    EXPECT_EQ(d1(i), 1);
    EXPECT_EQ(d2(1, 1, i), 0);
    EXPECT_EQ(d2(0, 0, i), -7);
    EXPECT_EQ(d2(0, 1, i), -7);
    EXPECT_EQ(d2(1, 0, i), -7);
  }
  delete probit;
  delete cll;
  delete id;
}
}  // namespace
