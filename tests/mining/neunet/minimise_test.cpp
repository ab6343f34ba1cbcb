// Minimisers, line searches and the genetic algorithm.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mining/neunet/neunet.h"

namespace {
// Checks the minimisers on functions whose minima are known by hand, then the genetic algorithm's
// elitism, limits and equal-fitness case. The minimisers take 1-based points, so slot 0 of their
// arrays is unused, while the genetic algorithm's functions read from x[0]. Multi-dimensional
// searches work in vectors shared through file-wide pointers, so a Work must be alive around them.
// The one-dimensional test functions log each point they evaluate here, and the tests clear the
// log before use.
std::vector<double> calls;
double Shifted(double x) {
  calls.push_back(x);
  return (x - 10) * (x - 10);
}
double Quartic(double x) {
  calls.push_back(x);
  return (x - 0.3) * (x - 0.3) + 1.0;
}
// Rosenbrock's function over a 1-based point, and its gradient.
double Rosen(double* x) { return 100 * std::pow(x[2] - x[1] * x[1], 2) + std::pow(1 - x[1], 2); }
// Fills d and also returns the function value, so one call gives both.
double RosenD(double* x, double* d) {
  d[1] = -400 * x[1] * (x[2] - x[1] * x[1]) - 2 * (1 - x[1]);
  d[2] = 200 * (x[2] - x[1] * x[1]);
  return Rosen(x);
}
double Separable(double* x) { return std::pow(x[1] - 3, 2) + 2 * std::pow(x[2] + 1, 2) + 0.5 * std::pow(x[3], 2); }

// Work vectors for dimension n, as the training methods allocate them.
struct Work {
  int n;
  // Sets pointers declared outside the struct, so only one Work may be alive at a time: a second
  // would overwrite the first's pointers. For n = 3 each vector has 4 zeroed slots, indexes 1 to 3
  // being used.
  explicit Work(int dim) : n(dim) {
    double** v[] = {&g, &h, &xi, &pcom, &xicom, &xt, &df, &dg};
    for (double** p : v) *p = new double[n + 1]();
    hessin = dmatrix(1, n, 1, n);
  }
  ~Work() {
    double** v[] = {&g, &h, &xi, &pcom, &xicom, &xt, &df, &dg};
    for (double** p : v) {
      delete[] *p;
      *p = nullptr;
    }
    free_dmatrix(hessin, 1, n, 1, n);
    hessin = nullptr;
  }
};
}  // namespace

TEST(NeuNetMinimise, BracketAndBrent) {
  calls.clear();
  double ax = 0, bx = 1, cx, fa, fb, fc;
  mnbrak(&ax, &bx, &cx, &fa, &fb, &fc, Shifted);
  // Shifted falls from 100 at 0 to 81 at 1, so the search moves right and the bracket must end up
  // around 10.
  EXPECT_LT(ax, 10);
  EXPECT_GT(cx, 10);
  EXPECT_LT(fb, fa);
  EXPECT_LT(fb, fc);
  calls.clear();
  double xmin;
  // The argument Quartic(0.0) = 1.09 is evaluated before brent starts, so 0.0 is the first logged
  // point. Once it is erased, the loop below proves that brent uses the value passed in and does
  // not evaluate there again.
  const double fmin = brent(-1.0, 0.0, Quartic(0.0), 2.0, Quartic, 1e-6, &xmin);
  const double bxFirst = calls.front();
  calls.erase(calls.begin());
  EXPECT_NEAR(xmin, 0.3, 1e-5);
  EXPECT_NEAR(fmin, 1.0, 1e-10);
  for (double c : calls) EXPECT_NE(c, bxFirst);
}

TEST(NeuNetMinimise, PowellSeparableInOneCall) {
  Work w(3);
  double p[4] = {0, 0, 0, 5}, fret = 0;
  int iter = 0;
  // Separable has no cross terms, so each coordinate can be minimised without disturbing the
  // others.
  powell(p, hessin, 3, 1e-9, &iter, &fret, Separable, 1);
  EXPECT_NEAR(p[1], 3, 1e-4);
  EXPECT_NEAR(p[2], -1, 1e-4);
  EXPECT_NEAR(p[3], 0, 1e-4);
  EXPECT_NEAR(fret, 0, 1e-8);
}

TEST(NeuNetMinimise, LineSearchFindsUphillMinimum) {
  Work w(3);
  double p[4] = {0, 0, 0, 0}, dir[4] = {0, -1, 0, 0}, fret;
  linmin(p, dir, 3, &fret, Separable);  // the minimum lies at lambda = -3
  EXPECT_NEAR(p[1], 3, 1e-3);
  // On return dir holds the step taken, not the unit direction: -3 times -1 is 3.
  EXPECT_NEAR(dir[1], 3, 1e-3);
}

// Rosenbrock's minimum is (1, 1) (SciPy's minimize finds it from (-1.2, 1)).
TEST(NeuNetMinimise, RosenbrockByRepeatedCalls) {
  for (int routine = 0; routine < 3; routine++) {
    Work w(2);
    double p[3] = {0, -1.2, 1}, fret = 0;
    int iter = 0;
    for (int call = 0; call < 2000; call++) {
      // Only the first call restarts; later ones continue from p and the state left in this
      // routine's own Work.
      const int restart = call == 0;
      if (routine == 0)
        ConjugateGradientMinimization(p, 1e-9, 0, &iter, &fret, Rosen, RosenD, 1, 0, 2, restart);
      else if (routine == 1)
        dfpmin(p, 2, 1e-9, &iter, &fret, Rosen, RosenD, restart);
      else
        powell(p, hessin, 2, 1e-9, &iter, &fret, Rosen, restart);
    }
    EXPECT_NEAR(p[1], 1, 1e-3) << "routine " << routine;
    // The valley floor is x2 = x1 * x1, so an error of 0.001 in x1 becomes about 0.002 in x2.
    EXPECT_NEAR(p[2], 1, 2e-3) << "routine " << routine;
  }
}

TEST(NeuNetMinimise, GradientZeroReturnsOne) {
  Work w(1);
  auto f = [](double* x) { return x[1] * x[1]; };
  auto d = [](double* x, double* gr) {
    gr[1] = 2 * x[1];
    return x[1] * x[1];
  };
  double p[2] = {0, 0}, fret;
  int iter;
  // The slope at 0 is 0, which ends the search with 1; from 4 below, the slope is 8 and the result
  // is 0.
  EXPECT_EQ(ConjugateGradientMinimization(p, 0, 0, &iter, &fret, f, d, 5, 0, 1, 1), 1);
  double q[2] = {0, 4};
  EXPECT_EQ(ConjugateGradientMinimization(q, 0, 0, &iter, &fret, f, d, 1, 0, 1, 1), 0);
}

namespace {
double Square(double* x) { return x[0] * x[0] + x[1] * x[1]; }
double Flat(double*) { return 2.0; }
}  // namespace

TEST(NeuNetGA, CrossoversElitismAndConstraints) {
  for (int n : {9, 10}) {
    setNeuNetSeed(21);
    GA ga(n, 2, 1.0, 0.0, Square, 0);
    std::vector<double> best(2), cur(2);
    for (int gen = 0; gen < 5; gen++) {
      ga.GetBestIndividual(best.data());
      const double before = Square(best.data());
      const int c0 = ga.m_nCrossovers;
      ga.DoOneGeneration();
      // 8 crossovers for 9 individuals and 9 for 10, covering odd and even sizes.
      EXPECT_EQ(ga.m_nCrossovers - c0, n - 1);
      ga.GetBestIndividual(cur.data());
      EXPECT_LE(Square(cur.data()), before);
      bool kept = false;  // the previous best is still there, unchanged
      for (int i = 0; i < n; i++) {
        ga.GetIndividual(cur.data(), i);
        kept = kept || cur == best;
      }
      EXPECT_TRUE(kept);
    }
  }
  GA ga(6, 3, 1.0, 0.5, Square, 0);
  ga.SetConstraints(2.5);
  ga.RandomizePopulation();
  std::vector<double> gns(3), keep(3);
  for (int i = 0; i < 6; i++) {
    ga.GetIndividual(gns.data(), i);
    for (double v : gns) EXPECT_TRUE(v >= -2.5 && v < 2.5);
  }
  ga.GetIndividual(keep.data(), 5);
  gns = {9, 9, 9};
  ga.SetIndividual(gns.data(), 6);
  // Index -1 lies outside 0 to 5, and the nines already in the buffer must survive the call.
  ga.GetIndividual(gns.data(), -1);
  EXPECT_EQ(gns, (std::vector<double>{9, 9, 9}));
  // Equal fitness everywhere: scaling is skipped, no division by zero.
  GA flat(5, 2, 1.0, 0.1, Flat, 0);
  flat.DoOneGeneration();
  EXPECT_TRUE(std::isfinite(flat.m_dSumFitness));
  for (int i = 0; i < 5; i++) EXPECT_TRUE(std::isfinite(flat.m_pPopulation[i]->scaled));
}

namespace {
double SepD(double* x, double* d) {
  d[1] = 2 * (x[1] - 3);
  d[2] = 4 * (x[2] + 1);
  d[3] = x[3];
  return Separable(x);
}
}  // namespace

TEST(NeuNetMinimise, DerivativeLineSearchAndBacktracking) {
  Work w(3);
  double p[4] = {0, 0, 0, 0}, dir[4] = {0, 1, 0, 0}, fret;
  dlinmin(p, dir, 3, &fret, Separable, SepD);
  EXPECT_NEAR(p[1], 3, 1e-3);
  EXPECT_NEAR(fret, 2.0, 1e-6);  // 2 (0 + 1)^2 left in the second coordinate
  // The Newton step of a quadratic is accepted whole.
  double xold[4] = {0, 0, 0, 0}, gr[4], step[4] = {0, 3, -1, 0}, x[4], f;
  // Starts at -1 so that the 0 expected below must come from lnsrch.
  int check = -1;
  // At the origin the value is 9 + 2 = 11 and the gradient (-6, 4, 0). Dividing by the curvatures
  // 2, 4 and 1 and changing sign gives the step (3, -1, 0), which lands on the minimum.
  const double fold = SepD(xold, gr);
  lnsrch(3, xold, fold, gr, step, x, &f, 100.0, &check, Separable);
  EXPECT_EQ(check, 0);
  EXPECT_NEAR(x[1], 3, 1e-12);
  EXPECT_NEAR(x[2], -1, 1e-12);
  EXPECT_NEAR(f, 0, 1e-12);
}
