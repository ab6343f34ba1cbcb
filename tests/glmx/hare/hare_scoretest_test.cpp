// Score test of a candidate column: score, information and mixed second
// derivatives against central differences of a likelihood written here from
// the contribution of each status and truncation code, for the log-hazard
// b0 + b1 s + b2 z + g x along time s.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "glmx/hare/hare_data.h"

namespace {

struct Obs {
  double t, t2, u, u2, z, x, f;
  long status, trunc;
};

// Every status by every truncation code: interval ends (t2 < t, u2 < u),
// left truncation before the time, right truncation after it.
std::vector<Obs> observations() {
  std::vector<Obs> v;
  const double zs[4] = {0.3, -0.8, 1.1, 0.1}, fs[4] = {1, 2, 0.5, 0};
  for (long s = 0; s < 4; s++)
    for (long tr = 0; tr < 4; tr++) {
      Obs o{};
      o.t = 1.2 + 0.3 * s + 0.1 * tr;
      o.t2 = s == 3 ? 0.6 + 0.05 * tr : 0;
      o.status = s;
      o.trunc = tr;
      o.u = tr == 0 ? o.t + 0.7 : tr == 2 ? 0.25 + 0.05 * s : tr == 3 ? o.t + 0.5 : 0;
      o.u2 = tr == 3 ? 0.2 : 0;
      o.z = zs[(s + tr) % 4];
      o.x = 0.5 - 0.2 * s + 0.35 * tr;
      o.f = fs[(s * 3 + tr) % 4];
      v.push_back(o);
    }
  return v;
}

// Cumulative hazard from 0 to t, and its derivative in b1.
double cum(const double *b, double g, const Obs &o, double t) {
  return std::exp(b[0] + b[2] * o.z + g * o.x) * std::expm1(b[1] * t) / b[1];
}
double cumB1(const double *b, const Obs &o, double t) {
  double e = std::exp(b[0] + b[2] * o.z), r = b[1];
  return e * ((t / r - 1 / (r * r)) * std::exp(r * t) + 1 / (r * r));
}

double logLik(const std::vector<Obs> &obs, const double *b, double g) {
  double sum = 0;
  for (const Obs &o : obs) {
    double L = cum(b, g, o, o.t), l = 0;
    switch (o.status) {
      case 0: l = -L; break;
      case 1: l = b[0] + b[1] * o.t + b[2] * o.z + g * o.x - L; break;
      case 2: l = std::log(-std::expm1(-L)); break;
      case 3: l = std::log(std::exp(-cum(b, g, o, o.t2)) - std::exp(-L)); break;
    }
    double U = cum(b, g, o, o.u);
    switch (o.trunc) {
      case 0: l -= std::log(-std::expm1(-U)); break;
      case 2: l += U; break;
      case 3: l -= std::log(std::exp(-cum(b, g, o, o.u2)) - std::exp(-U)); break;
    }
    sum += o.f * l;
  }
  return sum;
}

TEST(HareScoreTest, MatchesDifferencesOfTheLikelihood) {
  const std::vector<Obs> obs = observations();
  const long n = static_cast<long>(obs.size()), p = 3;
  const double beta[3] = {-0.4, 0.3, 0.6};
  // Records: intercept, the time axis (varies along time), covariate z.
  HareBasisFun recs[3] = {};
  for (auto &r : recs) r.nBasis = 1;
  recs[1].timeFlag = 1;
  HareBasisFun *active[3] = {&recs[0], &recs[1], &recs[2]};
  std::vector<double> X(n * p), cH(n), cH2(n), tH(n), tH2(n), gH(n * p), gH2(n * p),
      gT(n * p), gT2(n * p), x(n), f(n);
  std::vector<long> status(n), trunc(n);
  for (long i = 0; i < n; i++) {
    const Obs &o = obs[i];
    X[i] = 1;
    X[i + n] = o.t;  // not read for a record that varies along time
    X[i + 2 * n] = o.z;
    cH[i] = cum(beta, 0, o, o.t);
    cH2[i] = o.status == 3 ? cum(beta, 0, o, o.t2) : 0;
    tH[i] = o.trunc != 1 ? cum(beta, 0, o, o.u) : 0;
    tH2[i] = o.trunc == 3 ? cum(beta, 0, o, o.u2) : 0;
    // Only the time axis's gradients are read; the others are poisoned.
    for (long m = 0; m < p; m++) gH[i + n * m] = gH2[i + n * m] = gT[i + n * m] = gT2[i + n * m] = 1e300;
    gH[i + n] = cumB1(beta, o, o.t);
    gH2[i + n] = cumB1(beta, o, o.t2);
    gT[i + n] = cumB1(beta, o, o.u);
    gT2[i + n] = cumB1(beta, o, o.u2);
    x[i] = o.x;
    f[i] = o.f;
    status[i] = o.status;
    trunc[i] = o.trunc;
  }
  HareData data{};
  data.n = n;
  data.frequencies = f.data();
  HareModel model{};
  model.data = &data;
  model.dim = p;
  model.nActive = 3;
  model.active = active;
  model.design = HareDesign{n, p, X.data()};
  model.cumHazard = cH.data();
  model.cumHazard2 = cH2.data();
  model.truncHazard = tH.data();
  model.truncHazard2 = tH2.data();
  model.cumHazardGrad = gH.data();
  model.cumHazard2Grad = gH2.data();
  model.truncHazardGrad = gT.data();
  model.truncHazard2Grad = gT2.data();
  double score[2], cross[2 * (p + 1)];
  model.testScore = score;
  model.testCross = cross;
  getG2(0, status.data(), trunc.data(), x.data(), &model, 1);

  // Central differences: step 1e-4, so about eight digits.
  const double h = 1e-4;
  double b[3] = {beta[0], beta[1], beta[2]};
  double S = (logLik(obs, b, h) - logLik(obs, b, -h)) / (2 * h);
  double J = -(logLik(obs, b, h) - 2 * logLik(obs, b, 0) + logLik(obs, b, -h)) / (h * h);
  EXPECT_NEAR(score[0], S, 1e-7 * std::fabs(S));
  EXPECT_NEAR(score[1], J, 1e-6 * std::fabs(J));
  EXPECT_EQ(cross[p], -score[1]);
  for (long m = 0; m < p; m++) {
    auto at = [&](double dm, double dg) {
      double bb[3] = {beta[0], beta[1], beta[2]};
      bb[m] += dm;
      return logLik(obs, bb, dg);
    };
    double Cm = (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4 * h * h);
    EXPECT_NEAR(cross[m], Cm, 1e-6 * std::fabs(Cm) + 1e-7) << m;
    EXPECT_EQ(cross[p + 1 + m], cross[m]);
  }
  // A candidate of zeros: no score, no information, statistic 0.
  std::vector<double> zero(n, 0.0);
  getG2(0, status.data(), trunc.data(), zero.data(), &model, 1);
  EXPECT_EQ(score[0], 0);
  EXPECT_EQ(score[1], 0);
  EXPECT_EQ(computeTestUp(&model), 0);
}

TEST(HareScoreTest, Statistic) {
  // R = S^2 / |J - v' V v|, 0 when J vanishes, when the current columns
  // explain the candidate, or above 1e8.
  double V[4] = {2, 0, 0, 1};
  double cross[6] = {1, 0, 0, 0, 0, 0};
  double score[2];
  HareModel m{};
  m.dim = 2;
  m.hessian = V;
  m.testCross = cross;
  m.testScore = score;
  const double table[][3] = {{2, 4, 2},  // q = 2
                             {2, 0, 0},
                             {2, 2 * (1 + 1e-7), 0},
                             {1e4, 3, 1e8},
                             {1.0001e4, 3, 0}};
  for (const auto &r : table) {
    score[0] = r[0];
    score[1] = r[1];
    EXPECT_EQ(computeTestUp(&m), r[2]) << r[0] << " " << r[1];
  }
}

}  // namespace
