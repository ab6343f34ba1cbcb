// The quadrature helpers driven directly: the 15-point rule on polynomials,
// the ordering of the interval list, the epsilon algorithm on a slowly
// converging series, and a whole reverse-communication integration.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/s_types.h"

extern "C" {
void qgk15_(double *fv, double *out);
void quad1f_(double *ctl, s_int *status, s_int *last, double *result, double *abserr,
             double *alist, double *blist, double *rlist, double *elist, s_int *iord,
             s_int *iroff);
void dqelg_(s_int *n, double *epstab, double *result, double *abserr, double *res3la, s_int *nres);
void q1dsrt_(s_int *last, s_int *maxerr, double *ermax, double *elist, s_int *iord, s_int *nrmax);
void fmin1d_(double *ctl, s_int *status);
void root1d_(double *ctl, s_int *status);
}

namespace {

const double xk[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                      0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                      0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                      0.207784955007898467600689403773245, 0.0};

// The rule on [a, b] for f.
template <class F> std::vector<double> rule(F f, double a, double b) {
  double c = 0.5 * (a + b), h = 0.5 * (b - a);
  std::vector<double> fv(15), out(4);
  fv[0] = f(c);
  for (int k = 1; k <= 7; k++) {
    fv[2 * k - 1] = f(c - h * xk[k - 1]);
    fv[2 * k] = f(c + h * xk[k - 1]);
  }
  out[2] = h;
  qgk15_(fv.data(), out.data());
  return out;
}

TEST(Qgk15, ExactForPolynomialsUpToDegree22) {
  for (int d : {0, 1, 5, 13, 22}) {
    auto out = rule([d](double x) { return std::pow(x, d); }, 0.0, 1.0);
    EXPECT_NEAR(out[0], 1.0 / (d + 1), 1e-15) << d;
  }
  auto out = rule([](double x) { return std::pow(x, 30); }, 0.0, 1.0);
  EXPECT_GT(std::fabs(out[0] - 1.0 / 31), 1e-12);  // beyond its degree
}

TEST(Q1dsrt, KeepsTheListInDecreasingOrder) {
  // intervals 1..4 ordered 1, 3, 2, 4; interval 1 was bisected, its larger
  // half (0.25) keeping number 1 and the other (0.15) becoming 5
  std::vector<double> elist = {0.25, 0.2, 0.3, 0.1, 0.15};
  std::vector<s_int> iord = {1, 3, 2, 4, 0};
  s_int last = 5, maxerr = 1, nrmax = 1;
  double ermax;
  q1dsrt_(&last, &maxerr, &ermax, elist.data(), iord.data(), &nrmax);
  for (int i = 0; i + 1 < 5; i++) EXPECT_GE(elist[iord[i] - 1], elist[iord[i + 1] - 1]);
  EXPECT_EQ(iord[1], 1);
  EXPECT_EQ(iord[3], 5);
  EXPECT_EQ(maxerr, 3);
  EXPECT_EQ(ermax, 0.3);
}

TEST(Dqelg, AcceleratesTheAlternatingHarmonicSeries) {
  // partial sums of 1 - 1/2 + 1/3 - ... converge to log 2 like 1/n
  std::vector<double> tab(52), res3la(3);
  s_int n = 0, nres = 0;
  double s = 0, result = 0, abserr = 0;
  for (int k = 1; k <= 12; k++) {
    s += (k % 2 ? 1.0 : -1.0) / k;
    tab[n++] = s;
    dqelg_(&n, tab.data(), &result, &abserr, res3la.data(), &nres);
  }
  // the epsilon table of the same 12 sums in 30-digit arithmetic (mpmath's
  // shanks, black box) ends 4.4e-9 from log 2
  EXPECT_NEAR(result, std::log(2.0), 1e-8);
  EXPECT_LT(std::fabs(s - std::log(2.0)), 0.05);  // the plain partial sum is far off
}

TEST(Quad1f, IntegratesAPeakByBisection) {
  auto f = [](double x) { return 1.0 / (1e-4 + x * x); };  // integral over [-1, 1]: 2e2 atan(1e2)
  const double exact = 2.0 * 100.0 * std::atan(100.0);
  const int limit = 100;
  std::vector<double> alist(limit), blist(limit), rlist(limit), elist(limit), ctl(8);
  std::vector<s_int> iord(limit), iroff(2);
  auto first = rule(f, -1.0, 1.0);
  ctl = {double(limit), -1.0, 1.0, 0.0, 1e-10, first[2], first[3], 0.0};
  s_int status = 0, last = 0;
  double result = first[0], abserr = first[1];
  for (int calls = 0; calls < 1000; calls++) {
    quad1f_(ctl.data(), &status, &last, &result, &abserr, alist.data(), blist.data(),
            rlist.data(), elist.data(), iord.data(), iroff.data());
    if (status != -1) break;
    double a = ctl[0], b = ctl[1], m = 0.5 * (a + b);
    auto l = rule(f, a, m), r = rule(f, m, b);
    for (int i = 0; i < 4; i++) {
      ctl[i] = l[i];
      ctl[4 + i] = r[i];
    }
  }
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(result, exact, 1e-10 * exact);
  EXPECT_LE(std::fabs(result - exact), abserr);
  double sum = 0;
  for (s_int i = 0; i < last; i++) sum += rlist[i];
  EXPECT_EQ(result, sum);
}

TEST(Search1d, NestedSearchesKeepTheirOwnState) {
  // outer: minimise (x - 0.7)^2 on [0, 1]; between its steps an inner root
  // search of x^3 - 2 on [1, 2] runs to the end
  double outer[6] = {0, 1, 0.381966, std::pow(0.381966 - 0.7, 2), 1e-8, 1.5e-8};
  s_int so = 0;
  fmin1d_(outer, &so);
  while (so == 1) {
    double inner[6] = {1, -1, 2, 6, 1e-12, 2.2e-16};
    s_int si = 0;
    root1d_(inner, &si);
    while (si == 1) {
      inner[1] = inner[0] * inner[0] * inner[0] - 2;
      root1d_(inner, &si);
    }
    EXPECT_NEAR(inner[0], std::cbrt(2.0), 1e-10);
    outer[1] = (outer[0] - 0.7) * (outer[0] - 0.7);
    fmin1d_(outer, &so);
  }
  EXPECT_NEAR(outer[0], 0.7, 1e-6);
}

}  // namespace
