// Rao score test of a candidate basis function that does not vary along
// time, at the current coefficients: the candidate's score and
// information and its mixed second derivatives with the current
// coefficients, from the cumulative hazards of each observation and their
// gradients.
#include <cmath>
#include <vector>

#include "glmx/hare/hare_data.h"

namespace {

constexpr double kFloor = 2.220446049250313e-15;

// Derivatives of one observation's contribution with respect to the
// candidate (g), the candidate twice (gg) and candidate and coefficient m
// (cross[m]).
struct Contribution {
  double g = 0, gg = 0;
  std::vector<double> cross;
};

// The gradients of one cumulative hazard: for coefficients of records
// constant along time X_im times the hazard, else the stored gradient.
void hazardGradient(long i, long n, double hazard, const double *grad, const double *X,
                    const std::vector<char> &timeVarying, std::vector<double> &out) {
  const long p = static_cast<long>(out.size());
  for (long m = 0; m < p; m++)
    out[m] = timeVarying[m] ? (grad != nullptr ? grad[i + n * m] : 0) : X[i + n * m] * hazard;
}

// log(1 - exp(-L)) with sign: adds sign times its derivatives.
void addLogOneMinus(double x, double L, const std::vector<double> &G, double sign,
                    Contribution &c) {
  const double S = std::exp(-L);
  const double A = S / std::fmax(1 - S, kFloor);
  const double xL = x * L;
  c.g += sign * A * xL;
  c.gg += sign * A * (x * xL - (A + 1) * xL * xL);
  for (size_t m = 0; m < G.size(); m++) c.cross[m] += sign * A * (x * G[m] - (A + 1) * xL * G[m]);
}

// log(exp(-Llo) - exp(-Lhi)) with sign, Lhi the hazard at the upper end.
void addLogInterval(double x, double Lhi, double Llo, const std::vector<double> &Ghi,
                    const std::vector<double> &Glo, double sign, Contribution &c) {
  const double Shi = std::exp(-Lhi), Slo = std::exp(-Llo);
  const double D = std::fmax(Slo - Shi, kFloor);
  const double N = Shi / D, O = Slo / D;
  const double a = N * x * Lhi, b = O * x * Llo, g = a - b;
  c.g += sign * g;
  c.gg += sign * (N * x * x * Lhi - O * x * x * Llo - x * Lhi * a + x * Llo * b - g * g);
  for (size_t m = 0; m < Ghi.size(); m++)
    c.cross[m] += sign * (N * x * Ghi[m] - O * x * Glo[m] - a * Ghi[m] + b * Glo[m] -
                          g * (N * Ghi[m] - O * Glo[m]));
}

}  // namespace

void getG2(long /*n*/, const long *status, const long *truncStatus, const double *x,
           HareModel *model, int truncated) {
  const long n = model->data->n;
  const long p = model->dim;
  const double *X = model->design.values;
  const double *f = model->data->frequencies;
  // Which coefficients belong to records that vary along time.
  std::vector<char> timeVarying(static_cast<size_t>(p), 0);
  for (long a = 0, m = 0; a < model->nActive; a++) {
    const HareBasisFun *r = model->active[a];
    for (long j = 0; j < r->nBasis && m < p; j++, m++) timeVarying[m] = r->timeFlag != 0;
  }
  std::vector<double> G(p), G2(p), H(p), H2(p);
  double S = 0, Cp = 0;
  std::vector<double> C(static_cast<size_t>(p), 0.0);
  Contribution c;
  for (long i = 0; i < n; i++) {
    if (f[i] == 0) continue;
    c.g = c.gg = 0;
    c.cross.assign(static_cast<size_t>(p), 0.0);
    const double xi = x[i];
    const double L = model->cumHazard[i];
    hazardGradient(i, n, L, model->cumHazardGrad, X, timeVarying, G);
    switch (status[i]) {
      case 1: c.g += xi;  // the log-hazard at the time
        [[fallthrough]];
      case 0:
        c.g -= xi * L;
        c.gg -= xi * xi * L;
        for (long m = 0; m < p; m++) c.cross[m] -= xi * G[m];
        break;
      case 2: addLogOneMinus(xi, L, G, 1, c); break;
      case 3: {
        const double L2 = model->cumHazard2[i];
        hazardGradient(i, n, L2, model->cumHazard2Grad, X, timeVarying, G2);
        addLogInterval(xi, L, L2, G, G2, 1, c);
        break;
      }
      default: break;
    }
    if (truncated == 1) {
      const double U = model->truncHazard[i];
      switch (truncStatus[i]) {
        case 2:
          hazardGradient(i, n, U, model->truncHazardGrad, X, timeVarying, H);
          c.g += xi * U;
          c.gg += xi * xi * U;
          for (long m = 0; m < p; m++) c.cross[m] += xi * H[m];
          break;
        case 0:
          hazardGradient(i, n, U, model->truncHazardGrad, X, timeVarying, H);
          addLogOneMinus(xi, U, H, -1, c);
          break;
        case 3: {
          const double U2 = model->truncHazard2[i];
          hazardGradient(i, n, U, model->truncHazardGrad, X, timeVarying, H);
          hazardGradient(i, n, U2, model->truncHazard2Grad, X, timeVarying, H2);
          addLogInterval(xi, U, U2, H, H2, -1, c);
          break;
        }
        default: break;
      }
    }
    S += f[i] * c.g;
    Cp += f[i] * c.gg;
    for (long m = 0; m < p; m++) C[m] += f[i] * c.cross[m];
  }
  for (long m = 0; m < p; m++) model->testCross[m] = model->testCross[p + 1 + m] = C[m];
  model->testCross[p] = Cp;
  model->testScore[0] = S;
  model->testScore[1] = -Cp;
}

double computeTestUp(const HareModel *model) {
  const double S = model->testScore[0], J = model->testScore[1];
  const long p = model->dim;
  if (std::fabs(J) < 1e-12) return 0;
  const double *v = model->testCross, *V = model->hessian;
  double q = 0;
  for (long i = 0; i < p; i++)
    for (long j = 0; j < p; j++) q += V[i * p + j] * v[j] * v[i];
  const double d = std::fabs(J - q);
  if (d / std::fabs(J) < 1e-6) return 0;
  const double R = S * S / d;
  return R > 1e8 ? 0 : R;
}
