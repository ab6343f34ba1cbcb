// The exact log-likelihood of censored and truncated survival times under
// a log-hazard that is a polynomial in time on each piece of an
// observation's time grid, its score and Hessian, and the score and
// information of a candidate basis function that varies along time.
//
// For each observation the walk along its grid gives the cumulative
// hazard H at the observation's end times together with its gradient and
// Hessian in the coefficients; each likelihood term is then a function of
// those cumulative hazards (see contribution()).
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "glmx/hare/hare_fit.h"
#include "glmx/hare/hare_quad.h"
#include "glmx/hare/hare_time.h"

namespace {

constexpr double kEps = 2.220446049250313e-15;
constexpr long kMaxPoly = 10;
constexpr long kMaxMoments = 20;

// A cumulative hazard with its first and second derivatives.
struct Hazard {
  double value = 0;
  std::vector<double> grad;  // dim
  std::vector<double> hess;  // dim x dim
  double cand = 0;           // derivative in a candidate's coefficient
  std::vector<double> mixed; // candidate and coefficient m
  double candCand = 0;
  bool present = false;
  void reset(long p, bool derivs) {
    value = cand = candCand = 0;
    present = false;
    grad.assign(derivs ? p : 0, 0.0);
    hess.assign(derivs ? p * p : 0, 0.0);
    mixed.assign(derivs ? p : 0, 0.0);
  }
};

// What an evaluation needs of each likelihood term: its value always; with
// `full` its gradient and Hessian in the coefficients; with `cand` the
// derivatives in a candidate's coefficient (first, second, and mixed with
// each coefficient).
struct Need {
  bool full;
  bool cand;
};

// A cumulative hazard as the likelihood terms read it: the gradient and
// Hessian may belong to a walk shared by several candidates, the
// candidate's own derivatives to one of them.
struct HazardView {
  double value;
  const double *grad;  // dim
  const double *hess;  // dim x dim (read only with Need::full)
  double cand, candCand;
  const double *mixed;  // dim (read only with Need::cand)
};

HazardView view(const Hazard &h) {
  return {h.value, h.grad.data(), h.hess.data(), h.cand, h.candCand, h.mixed.data()};
}

// The time polynomials of a time-varying record's functions on the
// current piece: (coefficient index, polynomial, length).
struct TimeFunction {
  long coef;
  const double *poly;
  long len;
};

void timeFunctions(const HareBasisFun *r, std::vector<TimeFunction> &out) {
  if (r->nVector == 1) {
    const long k = r->vectors[0]->order, region = r->dropIndex + 1;
    for (long s = 0; s < k; s++) {
      const long f = r->regionMap[region * k + s];
      if (f > 0) out.push_back({r->firstCoef + f - 1, r->polyOut + s * r->polyLen, r->polyLen});
    }
    return;
  }
  for (long i = 0; i < r->nBasis; i++)
    out.push_back({r->firstCoef + i, r->polyOut + i * r->polyLen, r->polyLen});
}

// Integral over the piece of the product of two polynomials times the
// hazard, from the moments (moments[k] = integral of t^k lambda).  The
// lengths of the usual pieces are fixed at compile time, the arithmetic
// the same in every form: the product's coefficients summed in order of
// the first polynomial's, then weighted by the moments from the leading
// coefficient down.
template <long LA, long LB>
double productMomentOf(const double *a, const double *b, const double *moments) {
  constexpr long L = LA + LB - 1;
  double prod[L] = {};
  for (long i = 0; i < LA; i++)
    for (long q = 0; q < LB; q++) prod[i + q] += a[i] * b[q];
  double s = 0;
  for (long d = 0; d < L; d++) s += prod[d] * moments[L - 1 - d];
  return s;
}

double productMomentAny(const double *a, long la, const double *b, long lb, const double *moments) {
  double prod[2 * kMaxPoly] = {0};
  for (long i = 0; i < la; i++)
    for (long q = 0; q < lb; q++) prod[i + q] += a[i] * b[q];
  const long L = la + lb - 1;
  double s = 0;
  for (long d = 0; d < L; d++) s += prod[d] * moments[L - 1 - d];
  return s;
}

double productMoment(const double *a, long la, const double *b, long lb, const double *moments) {
  switch (la * 8 + lb) {
    case 1 * 8 + 1: return productMomentOf<1, 1>(a, b, moments);
    case 1 * 8 + 2: return productMomentOf<1, 2>(a, b, moments);
    case 2 * 8 + 1: return productMomentOf<2, 1>(a, b, moments);
    case 2 * 8 + 2: return productMomentOf<2, 2>(a, b, moments);
    case 2 * 8 + 4: return productMomentOf<2, 4>(a, b, moments);
    case 4 * 8 + 2: return productMomentOf<4, 2>(a, b, moments);
    case 1 * 8 + 4: return productMomentOf<1, 4>(a, b, moments);
    case 4 * 8 + 1: return productMomentOf<4, 1>(a, b, moments);
    case 3 * 8 + 3: return productMomentOf<3, 3>(a, b, moments);
    case 4 * 8 + 4: return productMomentOf<4, 4>(a, b, moments);
    case 4 * 8 + 5: return productMomentOf<4, 5>(a, b, moments);
    case 5 * 8 + 4: return productMomentOf<5, 4>(a, b, moments);
    case 5 * 8 + 5: return productMomentOf<5, 5>(a, b, moments);
    default: break;
  }
  return productMomentAny(a, la, b, lb, moments);
}

double polyMoment(const double *a, long la, const double *moments) {
  double s = 0;
  for (long d = 0; d < la; d++) s += a[d] * moments[la - 1 - d];
  return s;
}

using Candidate = HareTimeCandidate;

// The number of coefficients of a factor's polynomial along time (the same
// on every piece).
long factorLength(const HareDataVector *v, long nKnots) {
  const long k = v->order;
  if (nKnots > 0 && v->time && k <= 2) return k == 1 ? 1 : 2;
  if (nKnots > 0) return v->time ? k : (k - 1) * (v->interpOrder - 1) + 1;
  return 2;
}

// The polynomial along time of one factor (a spline function of a
// covariate or of time, or the covariate itself when it has no knots).
long factorPoly(const HareDataVector *v, long nKnots, const double *knots, const double *coef,
                long piece, long j, double t, double *out) {
  const long k = v->order;
  if (nKnots > 0 && v->time && k <= 2) {
    // The low-order candidates: a step at the knot (order 1) and
    // -min(t, t0) (order 2).
    if (k == 1) {
      out[0] = t > knots[0] ? 1 : 0;
      return 1;
    }
    out[0] = t > knots[0] ? 0 : -1;
    out[1] = t > knots[0] ? -knots[0] : 0;
    return 2;
  }
  if (nKnots > 0) {
    const long nUsed = std::max<long>(k - 1, 1);
    getBasisTimePoly(nUsed, knots, coef, piece, j, v, t, out);
    return factorLength(v, nKnots);
  }
  // The linear function: t itself, or the covariate's path.
  if (v->time) {
    out[0] = 1;
    out[1] = 0;
    return 2;
  }
  double lin[2] = {0, 0};
  getInterpolant(j, 0, piece, v, lin, t);
  out[0] = lin[0];
  out[1] = lin[1];
  return 2;
}

long candidateLength(const Candidate &c) {
  const long la = factorLength(c.vector, c.nKnots);
  return c.product == 1 ? la + factorLength(c.secondVector, c.nSecond) - 1 : la;
}

// The integration grid of observation j: its end times, the case's time
// points, the time-axis knots B (nB of them) and the extra points or knot
// crossings (nExtra, extra, vector) of buildTimeGrid.
void observationGrid(HareData *data, HareModel *model, long j, long nB, const double *B,
                     long nExtra, const double *extra, const HareDataVector *vector) {
  HareSurvData *s = data->survData;
  long nA = 0;
  const double *A = nullptr;
  if (data->caseTimes != nullptr) {
    nA = data->caseTimes[j].count;
    A = data->caseTimes[j].values;
  }
  const long ts = s->truncated ? s->truncStatus[j] : 1;
  buildTimeGrid(nA, A, nB, B, s->status[j], ts, s->time[j], s->time2[j], s->truncTime[j],
                s->truncTime2[j], j, model, &s->gridCount, &s->gridTime, &s->gridType,
                &s->gridCapacity, nExtra, extra, vector);
}

// The time-axis knots of the grids: the knots of the time axis with the
// extra knots given and the time knots of the products with the time
// axis, sorted without repeats when any were added (else the time axis's
// own).
void gridKnotList(const HareModel *model, long nExtra, const double *extra,
                  std::vector<double> &out) {
  const HareSurvData *s = model->data->survData;
  long nB = 0;
  const double *B = nullptr;
  if (s->timeAxisTerm != nullptr && s->timeAxisTerm->nBasis > 0) {
    const HareDataVector *tv = s->timeAxisTerm->vectors[0];
    nB = tv->nKnots;
    B = tv->knots;
  }
  out.assign(B, B + nB);
  if (nExtra > 0) out.insert(out.end(), extra, extra + nExtra);
  hareProductTimeKnots(model, out);
  if (static_cast<long>(out.size()) > nB) {
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
}

// The time polynomials, on the current piece, of the basis functions of
// the active records that vary along time (after each record's getPoly
// for the piece): a categorical series (carried forward) is constant on
// the piece, each group's indicator at the piece's midpoint.
void pieceFunctions(HareModel *model, HareDesign *design, long j, long piece, double mid,
                    const double *moments, std::vector<TimeFunction> &tf,
                    std::vector<double> &constants, std::vector<double> &scratch) {
  tf.clear();
  constants.clear();
  for (long a = 0; a < model->nActiveTime; a++) {
    HareBasisFun *r = model->activeTime[a];
    if (!(r->nVector == 1 && r->get == getTDS)) continue;
    std::vector<double> unit(static_cast<size_t>(r->nBasis), 0.0);
    for (long f = 0; f < r->nBasis; f++) {
      unit[f] = 1;
      double value = 0;
      long one = 0;
      getPolyTDS(j, 0, piece, r, unit.data(), &one, mid, &value);
      constants.push_back(value);
      unit[f] = 0;
    }
  }
  long ci = 0;
  for (long a = 0; a < model->nActiveTime; a++) {
    HareBasisFun *r = model->activeTime[a];
    if (r->nVector == 1 && r->get == getTDS) {
      for (long f = 0; f < r->nBasis; f++, ci++) tf.push_back({r->firstCoef + f, &constants[ci], 1});
      continue;
    }
    r->firstDeriv(j, design, r, const_cast<double *>(moments), scratch.data() + r->firstCoef);
    timeFunctions(r, tf);
  }
}

// The coefficients of the active records that do not vary along time, and
// a mark per coefficient.
void fixedCoefficients(const HareModel *model, std::vector<long> &coefs, std::vector<char> &mark) {
  coefs.clear();
  mark.assign(static_cast<size_t>(model->dim), 0);
  for (long a = 0; a < model->nActiveFixed; a++) {
    const HareBasisFun *r = model->activeFixed[a];
    for (long f = 0; f < r->nBasis; f++) {
      coefs.push_back(r->firstCoef + f);
      mark[r->firstCoef + f] = 1;
    }
  }
}

// The walk of one observation along its grid: the cumulative hazards at
// its end times with (derivs) their gradients and Hessians.
struct Walker {
  HareData *data;
  HareModel *model;
  HareDesign *design;
  bool derivs;
  Hazard Ht, Ha, Hr, Hr2;
  std::vector<double> gridKnots;
  std::vector<long> fixedCoef;
  std::vector<char> fixedMark;

  void start() {
    gridKnotList(model, 0, nullptr, gridKnots);
    fixedCoefficients(model, fixedCoef, fixedMark);
  }

  void observation(long j) {
    HareSurvData *s = data->survData;
    const long p = model->dim;
    Ht.reset(p, derivs);
    Ha.reset(p, derivs);
    Hr.reset(p, derivs);
    Hr2.reset(p, derivs);
    const long ts = s->truncated ? s->truncStatus[j] : 1;
    const double time = s->time[j], time2 = s->time2[j];
    const double tr = s->truncTime[j], tr2 = s->truncTime2[j];
    observationGrid(data, model, j, static_cast<long>(gridKnots.size()), gridKnots.data(), 0,
                    nullptr, nullptr);
    const double eta0 = model->etaFixed[j] + data->weights[j];
    Hazard run;
    run.reset(p, derivs);
    double prev = 0;
    double poly[kMaxPoly], moments[kMaxMoments + 1];
    std::vector<TimeFunction> tf;
    std::vector<double> constants;
    std::vector<double> scratch(static_cast<size_t>(p + 1));
    for (long g = 0; g < s->gridCount; g++) {
      const double t1 = s->gridTime[g];
      if (t1 > prev) {
        const long len = hareLogHazardPoly(model, j, eta0, prev, t1, poly);
        const long piece = hareCasePiece(data, j, (prev + t1) / 2);
        long nmom = 2 * (std::max<long>(model->maxPieces, 1) - 1);
        nmom = std::min(nmom, kMaxMoments);
        long degree = len - 1;
        int adapt = data->gaussAdapt;
        double tol = -1, lo = prev, hi = t1;
        gaussQuad(&lo, &hi, &degree, &nmom, poly, moments, &adapt, &tol);
        run.value += moments[0];
        if (derivs) {
          pieceFunctions(model, design, j, piece, (prev + t1) / 2, moments, tf, constants, scratch);
          for (const auto &a : tf) {
            run.grad[a.coef] += polyMoment(a.poly, a.len, moments);
            for (const auto &b : tf)
              run.hess[a.coef * p + b.coef] += productMoment(a.poly, a.len, b.poly, b.len, moments);
          }
        }
        prev = t1;
      }
      run.present = true;
      if (t1 == time) Ht = run;
      if (s->status[j] == 3 && t1 == time2) Ha = run;
      if (ts != 1 && ts >= 0 && t1 == tr) Hr = run;
      if (ts == 3 && t1 == tr2) Hr2 = run;
    }
    if (time == 0) Ht.present = true;
    if (derivs) {
      Hazard *all[4] = {&Ht, &Ha, &Hr, &Hr2};
      const double *X = design->values;
      const long n = design->rows;
      for (Hazard *h : all) {
        // Coefficients constant along time scale the hazard (and its
        // time-varying gradient) by their design value.
        for (long m : fixedCoef) h->grad[m] = X[j + n * m] * h->value;
        for (long m : fixedCoef) {
          const double xm = X[j + n * m];
          for (long l = 0; l < p; l++) {
            if (fixedMark[l]) {
              h->hess[m * p + l] = xm * X[j + n * l] * h->value;
            } else {
              h->hess[m * p + l] = xm * h->grad[l];
              h->hess[l * p + m] = xm * h->grad[l];
            }
          }
        }
      }
    }
  }
};

// A likelihood term per unit frequency with the derivatives asked for.
struct Term {
  double value = 0;
  std::vector<double> g, h;  // gradient, Hessian
  double c = 0, cc = 0;      // candidate derivative, second derivative
  std::vector<double> cm;    // mixed candidate / coefficient
};

void addLinear(Term &t, const HazardView &H, double sign, long p, Need need) {
  t.value += sign * H.value;
  if (need.full) {
    for (long i = 0; i < p; i++) t.g[i] += sign * H.grad[i];
    for (long i = 0; i < p * p; i++) t.h[i] += sign * H.hess[i];
  }
  if (need.cand) {
    t.c += sign * H.cand;
    t.cc += sign * H.candCand;
    for (long i = 0; i < p; i++) t.cm[i] += sign * H.mixed[i];
  }
}

// sign * log(max(1 - exp(-H), eps)).
void addLogOneMinus(Term &t, const HazardView &H, double sign, long p, Need need) {
  const double S = std::exp(-H.value);
  const double E = std::max(1 - S, kEps);
  t.value += sign * std::log(E);
  if (!need.full && !need.cand) return;
  const double r = S / E, r2 = r * (1 + r);
  if (need.full) {
    for (long i = 0; i < p; i++) t.g[i] += sign * r * H.grad[i];
    for (long i = 0; i < p; i++)
      for (long l = 0; l < p; l++)
        t.h[i * p + l] += sign * (r * H.hess[i * p + l] - r2 * H.grad[i] * H.grad[l]);
  }
  if (need.cand) {
    t.c += sign * r * H.cand;
    t.cc += sign * (r * H.candCand - r2 * H.cand * H.cand);
    for (long i = 0; i < p; i++) t.cm[i] += sign * (r * H.mixed[i] - r2 * H.cand * H.grad[i]);
  }
}

// sign * log(max(exp(-lo) - exp(-hi), eps)).
void addLogInterval(Term &t, const HazardView &hi, const HazardView &lo, double sign, long p,
                    Need need) {
  const double Shi = std::exp(-hi.value), Slo = std::exp(-lo.value);
  const double Q = std::max(Slo - Shi, kEps);
  t.value += sign * std::log(Q);
  if (!need.full && !need.cand) return;
  double fsmall[32];
  std::vector<double> fbig;
  double *f = fsmall;
  if (p > 32) {
    fbig.assign(static_cast<size_t>(p), 0.0);
    f = fbig.data();
  }
  for (long i = 0; i < p; i++) f[i] = (-Slo * lo.grad[i] + Shi * hi.grad[i]) / Q;
  if (need.full) {
    for (long i = 0; i < p; i++) t.g[i] += sign * f[i];
    for (long i = 0; i < p; i++)
      for (long l = 0; l < p; l++) {
        const double q2 = Slo * (lo.grad[i] * lo.grad[l] - lo.hess[i * p + l]) -
                          Shi * (hi.grad[i] * hi.grad[l] - hi.hess[i * p + l]);
        t.h[i * p + l] += sign * (q2 / Q - f[i] * f[l]);
      }
  }
  if (need.cand) {
    const double fc = (-Slo * lo.cand + Shi * hi.cand) / Q;
    t.c += sign * fc;
    t.cc += sign * ((Slo * (lo.cand * lo.cand - lo.candCand) - Shi * (hi.cand * hi.cand - hi.candCand)) / Q -
                    fc * fc);
    for (long i = 0; i < p; i++) {
      const double q2 = Slo * (lo.cand * lo.grad[i] - lo.mixed[i]) - Shi * (hi.cand * hi.grad[i] - hi.mixed[i]);
      t.cm[i] += sign * (q2 / Q - fc * f[i]);
    }
  }
}

// The contribution of an observation per unit frequency, with the
// derivatives asked for, from its cumulative hazards at `time` (Ht),
// `time2` (Ha), `truncTime` (Hr) and `truncTime2` (Hr2).
void contribution(const HazardView &Ht, const HazardView &Ha, const HazardView &Hr,
                  const HazardView &Hr2, long status, long ts, double Lj, const double *xrow,
                  double candAtTime, long p, Need need, Term &t) {
  t.value = t.c = t.cc = 0;
  if (need.full) {
    t.g.assign(static_cast<size_t>(p), 0.0);
    t.h.assign(static_cast<size_t>(p * p), 0.0);
  }
  if (need.cand) t.cm.assign(static_cast<size_t>(p), 0.0);
  if (status < 0 || status > 3 || ts < 0 || ts > 3) return;
  switch (status) {
    case 0: addLinear(t, Ht, -1, p, need); break;
    case 1:
      t.value += Lj;
      if (need.full)
        for (long i = 0; i < p; i++) t.g[i] += xrow[i];
      if (need.cand) t.c += candAtTime;
      addLinear(t, Ht, -1, p, need);
      break;
    case 2: addLogOneMinus(t, Ht, 1, p, need); break;
    case 3: addLogInterval(t, Ht, Ha, 1, p, need); break;
    default: break;
  }
  if (ts == 2) addLinear(t, Hr, 1, p, need);
  else if (ts == 0) addLogOneMinus(t, Hr, -1, p, need);
  else if (ts == 3) addLogInterval(t, Hr, Hr2, -1, p, need);
}

void storeGrad(double *to, const Hazard &h, long j, long n, long p) {
  if (to == nullptr) return;
  for (long m = 0; m < p; m++) to[j + n * m] = h.grad.empty() ? 0 : h.grad[m];
}

// Evaluates the likelihood (and with derivs its derivatives) at beta.
void evaluate(HareData *data, HareModel *model, HareDesign *design, bool derivs) {
  HareSurvData *s = data->survData;
  const long n = data->n, p = model->dim;
  splitLinearPredictor(model, design, model->etaFixed, model->etaTime);
  Walker w{data, model, design, derivs, {}, {}, {}, {}, {}, {}, {}};
  w.start();
  Term t;
  model->logLik = 0;
  double adjusted = 0;
  if (derivs) {
    for (long i = 0; i < p; i++) model->score[i] = 0;
    for (long i = 0; i < p * p; i++) model->hessian[i] = 0;
  }
  std::vector<double> xrow(static_cast<size_t>(p));
  const Need need{derivs, false};
  for (long j = 0; j < n; j++) {
    if ((j & 63) == 0) hareCheckInterrupt();
    const double f = data->frequencies[j];
    w.observation(j);
    const long ts = s->truncated ? s->truncStatus[j] : 1;
    const double Lj = model->etaFixed[j] + model->etaTime[j] + data->weights[j];
    for (long m = 0; m < p; m++) xrow[m] = design->values[j + n * m];
    contribution(view(w.Ht), view(w.Ha), view(w.Hr), view(w.Hr2), s->status[j], ts, Lj,
                 xrow.data(), 0, p, need, t);
    model->cumHazard[j] = w.Ht.value;
    model->cumHazard2[j] = w.Ha.value;
    if (s->truncated) {
      model->truncHazard[j] = w.Hr.value;
      model->truncHazard2[j] = w.Hr2.value;
    }
    if (f == 0) continue;
    model->logLik += f * t.value;
    if (!derivs) continue;
    for (long i = 0; i < p; i++) model->score[i] += f * t.g[i];
    for (long i = 0; i < p * p; i++) model->hessian[i] += f * t.h[i];
    if (f > 0) adjusted += f * (1 - (s->status[j] == 1 ? 0 : std::exp(t.value)));
    storeGrad(model->cumHazardGrad, w.Ht, j, n, p);
    storeGrad(model->cumHazard2Grad, w.Ha, j, n, p);
    if (s->truncated) {
      storeGrad(model->truncHazardGrad, w.Hr, j, n, p);
      storeGrad(model->truncHazard2Grad, w.Hr2, j, n, p);
    }
  }
  if (derivs) model->adjustedDf = adjusted;
}

}  // namespace

void hareProductTimeKnots(const HareModel *model, std::vector<double> &out) {
  for (long a = 0; a < model->nActiveTime; a++) {
    const HareBasisFun *r = model->activeTime[a];
    if (r->nVector != 2) continue;
    for (int side = 0; side < 2; side++) {
      if (!r->vectors[side]->time) continue;
      for (long i = 0; i < r->nBasis; i++)
        out.insert(out.end(), r->crossTerms[i].knots[side],
                   r->crossTerms[i].knots[side] + r->crossTerms[i].nKnots[side]);
    }
  }
}

long hareCasePiece(const HareData *data, long j, double t) {
  if (data->caseTimes == nullptr) return 0;
  return findRegion(data->caseTimes[j].count, data->caseTimes[j].values, t);
}

long hareLogHazardPoly(HareModel *model, long j, double eta0, double t0, double t1,
                       double *poly) {
  const double mid = (t0 + t1) / 2;
  const long L = std::max<long>(model->maxPieces, 1);
  if (L > kMaxPoly) throw glmxError("The time polynomials of the model need more than ten coefficients.");
  for (long i = 0; i < L; i++) poly[i] = 0;
  poly[L - 1] = eta0;
  const long piece = hareCasePiece(model->data, j, mid);
  double out[2 * kMaxPoly];
  for (long a = 0; a < model->nActiveTime; a++) {
    HareBasisFun *r = model->activeTime[a];
    long len = 0;
    r->getPoly(j, 0, piece, r, model->beta + r->firstCoef, &len, mid, out);
    if (len > L) throw glmxError("The time polynomials of the model need more than ten coefficients.");
    for (long i = 0; i < len; i++) poly[L - len + i] += out[i];
  }
  // Leading zero coefficients are dropped.
  long lead = 0;
  while (lead < L - 1 && poly[lead] == 0) lead++;
  for (long i = lead; i < L; i++) poly[i - lead] = poly[i];
  return L - lead;
}

void hareActiveLists(HareModel *model) {
  model->nActive = model->nActiveTime = model->nActiveFixed = 0;
  for (long i = 0; i < model->nTerms; i++) {
    HareBasisFun *r = &model->terms[i];
    if (r->nBasis <= 0 || r->nVector < 0) continue;
    model->active[model->nActive++] = r;
    if (r->timeFlag) model->activeTime[model->nActiveTime++] = r;
    else model->activeFixed[model->nActiveFixed++] = r;
  }
}

void computeLogLik(HareData *data, HareModel *model, HareDesign *design) {
  evaluate(data, model, design, false);
}

void computeLogLikDerivs(HareData *data, HareModel *model, HareDesign *design) {
  evaluate(data, model, design, true);
}

namespace {

// The cumulative hazard along a walk with its gradient.
struct WalkSums {
  double value = 0;
  std::vector<double> grad;
  void reset(long p) {
    value = 0;
    grad.assign(static_cast<size_t>(p), 0.0);
  }
};

// Candidates that share their observations' grids and the number of
// moments taken on each piece: one walk per observation serves them all,
// each candidate adding its own polynomial's integrals on every piece.
struct CandidateGroup {
  std::vector<double> gridKnots;  // the time-axis knots of the grids
  long nExtra = 0;                // crossings of a covariate's knots (< 0), else 0
  std::vector<double> extra;
  const HareDataVector *vector = nullptr;
  long nmom = 0;
  std::vector<long> members;  // indices into the candidate list
};

// The number of moments a candidate's walk takes on each piece.
long candidateMoments(const HareModel *model, const Candidate &c) {
  const long clen = candidateLength(c);
  const long nmom = 2 * (std::max<long>(model->maxPieces, std::max<long>(clen, 1)) - 1);
  return std::min(nmom, kMaxMoments);
}

// The candidates of one length along time, four to a block: on each piece
// their polynomials (coefficient q of lane l of block b at (b * len + q) *
// 4 + l), and their running sums, row 0 the derivative in the candidate's
// coefficient, row 1 the second derivative, row 2 + m the mixed one with
// coefficient m (row r of lane l of block b at (b * rows + r) * 4 + l).
constexpr long kLanes = 4;

struct TimeFactorCache {
  long bits = -1;  // knots deciding the polynomial; -1: not kept
  long len = 0;
  std::vector<double> polys;
  std::vector<char> known;
};

struct LengthBucket {
  long len = 0;
  std::vector<long> members;  // candidates, by position in the group
  long blocks = 0;
  std::vector<double> poly;
  std::vector<double> sums, at[4];
};

// The integrals of one piece for every block of a bucket: the candidate's
// polynomial against the moments, its square, and its product with each
// time function.  Every lane computes what productMoment and polyMoment
// compute for its candidate, operation by operation: separate multiplies
// and adds, each rounded as the scalar code rounds.  A block whose
// polynomials are all 0 would add exact zeros to sums that are never -0
// (when the moments and the time functions are finite) and is passed over.
template <class V>
__attribute__((always_inline)) inline void bucketPieceBody(LengthBucket &b, long p,
                                                           const TimeFunction *tf, long ntf,
                                                           const double *moments, bool finite) {
  const long len = b.len, rows = p + 2;
  for (long blk = 0; blk < b.blocks; blk++) {
    V c[2 * kMaxPoly];
    const double *cp = b.poly.data() + blk * len * kLanes;
    bool zero = true;
    for (long q = 0; q < len; q++) {
      __builtin_memcpy(&c[q], cp + q * kLanes, sizeof(V));
      for (long l = 0; l < kLanes; l++) zero = zero && c[q][l] == 0;
    }
    if (finite && zero) continue;
    double *sums = b.sums.data() + blk * rows * kLanes;
    V acc;
    // polyMoment(c, len)
    {
      V sum = V{} + 0.0;
      for (long d = 0; d < len; d++) sum += c[d] * moments[len - 1 - d];
      __builtin_memcpy(&acc, sums, sizeof(V));
      acc += sum;
      __builtin_memcpy(sums, &acc, sizeof(V));
    }
    // productMoment(c, len, c, len)
    {
      V prod[4 * kMaxPoly];
      const long L = 2 * len - 1;
      for (long d = 0; d < L; d++) prod[d] = V{} + 0.0;
      for (long i = 0; i < len; i++)
        for (long q = 0; q < len; q++) prod[i + q] += c[i] * c[q];
      V sum = V{} + 0.0;
      for (long d = 0; d < L; d++) sum += prod[d] * moments[L - 1 - d];
      __builtin_memcpy(&acc, sums + kLanes, sizeof(V));
      acc += sum;
      __builtin_memcpy(sums + kLanes, &acc, sizeof(V));
    }
    // productMoment(a, c) for each time function a
    for (long k = 0; k < ntf; k++) {
      const TimeFunction &a = tf[k];
      V prod[4 * kMaxPoly];
      const long L = a.len + len - 1;
      for (long d = 0; d < L; d++) prod[d] = V{} + 0.0;
      for (long i = 0; i < a.len; i++) {
        const double ai = a.poly[i];
        for (long q = 0; q < len; q++) prod[i + q] += ai * c[q];
      }
      V sum = V{} + 0.0;
      for (long d = 0; d < L; d++) sum += prod[d] * moments[L - 1 - d];
      double *m = sums + (2 + a.coef) * kLanes;
      __builtin_memcpy(&acc, m, sizeof(V));
      acc += sum;
      __builtin_memcpy(m, &acc, sizeof(V));
    }
  }
}

typedef double Lanes4 __attribute__((vector_size(32)));

void bucketPiece(LengthBucket &b, long p, const TimeFunction *tf, long ntf, const double *moments,
                 bool finite) {
  bucketPieceBody<Lanes4>(b, p, tf, ntf, moments, finite);
}

__attribute__((target("avx"))) void bucketPieceAvx(LengthBucket &b, long p, const TimeFunction *tf,
                                                   long ntf, const double *moments, bool finite) {
  bucketPieceBody<Lanes4>(b, p, tf, ntf, moments, finite);
}

void rateGroup(HareData *data, HareModel *model, const std::vector<Candidate> &cands,
               const CandidateGroup &group, std::vector<HareTimeTest> &tests) {
  static const bool avx = __builtin_cpu_supports("avx");
  HareSurvData *s = data->survData;
  HareDesign *design = &model->design;
  const long n = data->n, p = model->dim, rows = p + 2;
  const long nc = static_cast<long>(group.members.size());
  std::vector<long> fixedCoef;
  std::vector<char> fixedMark;
  fixedCoefficients(model, fixedCoef, fixedMark);
  std::vector<double> U(static_cast<size_t>(nc), 0.0), Kc(static_cast<size_t>(nc), 0.0);
  std::vector<double> K(static_cast<size_t>(nc * p), 0.0);
  WalkSums walk, walkAt[4];
  std::vector<TimeFunction> tf;
  std::vector<double> constants, scratch(static_cast<size_t>(p + 1)), xrow(static_cast<size_t>(p));
  std::vector<double> mixed(static_cast<size_t>(4 * p));
  double poly[kMaxPoly], moments[kMaxMoments + 1], cpoly[3 * kMaxPoly];
  const Need need{false, true};
  Term t;
  // The distinct factors of the candidates, each evaluated once a piece.
  using FactorKey = std::tuple<const HareDataVector *, long, const double *, const double *>;
  std::map<FactorKey, long> factorIds;
  std::vector<FactorKey> factors;
  std::vector<long> firstFactor(static_cast<size_t>(nc)), secondFactor(static_cast<size_t>(nc), -1);
  auto factorId = [&](const FactorKey &key) {
    auto it = factorIds.find(key);
    if (it != factorIds.end()) return it->second;
    const long id = static_cast<long>(factors.size());
    factorIds.emplace(key, id);
    factors.push_back(key);
    return id;
  };
  for (long c = 0; c < nc; c++) {
    const Candidate &cd = cands[group.members[c]];
    firstFactor[c] = factorId(FactorKey{cd.vector, cd.nKnots, cd.knots, cd.coef});
    if (cd.product == 1)
      secondFactor[c] = factorId(FactorKey{cd.secondVector, cd.nSecond, cd.second, cd.secondCoef});
  }
  const long nf = static_cast<long>(factors.size());
  std::vector<double> fpoly(static_cast<size_t>(nf * kMaxPoly), 0.0);
  std::vector<long> flen(static_cast<size_t>(nf));
  std::vector<const double *> fptr(static_cast<size_t>(nf));
  // The polynomials of the spline factors of time, by the knots below the
  // piece (the same polynomial wherever the same knots lie below it).
  std::vector<TimeFactorCache> timeCache(static_cast<size_t>(nf));
  for (long fi = 0; fi < nf; fi++) {
    const auto &[v, nKnots, knots, coef] = factors[fi];
    const long k = v->order;
    if (nKnots > 0 && v->time && k > 2 && k <= kMaxSplineOrder) {
      TimeFactorCache &tc = timeCache[fi];
      tc.bits = k - 1;  // the knots getBasisTimePoly compares with
      tc.polys.assign(static_cast<size_t>(kMaxPoly << tc.bits), 0.0);
      tc.known.assign(static_cast<size_t>(1L << tc.bits), 0);
    }
  }
  // The candidates by the length of their polynomials.
  std::vector<LengthBucket> buckets;
  std::vector<long> bucketOf(static_cast<size_t>(nc)), laneOf(static_cast<size_t>(nc));
  for (long c = 0; c < nc; c++) {
    const long len = candidateLength(cands[group.members[c]]);
    if (len < 1 || len > 2 * kMaxPoly) throw glmxError("The time polynomials of the model need more than ten coefficients.");
    long bi = 0;
    while (bi < static_cast<long>(buckets.size()) && buckets[bi].len != len) bi++;
    if (bi == static_cast<long>(buckets.size())) {
      buckets.emplace_back();
      buckets.back().len = len;
    }
    bucketOf[c] = bi;
    laneOf[c] = static_cast<long>(buckets[bi].members.size());
    buckets[bi].members.push_back(c);
  }
  for (auto &b : buckets) {
    b.blocks = (static_cast<long>(b.members.size()) + kLanes - 1) / kLanes;
    b.poly.assign(static_cast<size_t>(b.blocks * b.len * kLanes), 0.0);
    b.sums.assign(static_cast<size_t>(b.blocks * rows * kLanes), 0.0);
    for (auto &a : b.at) a.assign(b.sums.size(), 0.0);
  }
  for (long j = 0; j < n; j++) {
    const double f = data->frequencies[j];
    if (f == 0) continue;
    hareCheckInterrupt();
    const long ts = s->truncated ? s->truncStatus[j] : 1;
    const double time = s->time[j], time2 = s->time2[j];
    const double tr = s->truncTime[j], tr2 = s->truncTime2[j];
    observationGrid(data, model, j, static_cast<long>(group.gridKnots.size()),
                    group.gridKnots.data(), group.nExtra, group.extra.data(), group.vector);
    const double eta0 = model->etaFixed[j] + data->weights[j];
    walk.reset(p);
    for (auto &w : walkAt) w.reset(p);
    for (auto &b : buckets) std::fill(b.sums.begin(), b.sums.end(), 0.0);
    bool kept[4] = {false, false, false, false};
    double prev = 0;
    for (long g = 0; g < s->gridCount; g++) {
      const double t1 = s->gridTime[g];
      if (t1 > prev) {
        const double mid = (prev + t1) / 2;
        const long len = hareLogHazardPoly(model, j, eta0, prev, t1, poly);
        const long piece = hareCasePiece(data, j, mid);
        long nmom = group.nmom;
        long degree = len - 1;
        int adapt = data->gaussAdapt;
        double tol = -1, lo = prev, hi = t1;
        gaussQuad(&lo, &hi, &degree, &nmom, poly, moments, &adapt, &tol);
        walk.value += moments[0];
        pieceFunctions(model, design, j, piece, mid, moments, tf, constants, scratch);
        for (const auto &a : tf) walk.grad[a.coef] += polyMoment(a.poly, a.len, moments);
        bool finite = true;
        for (long k = 0; k <= nmom && finite; k++) finite = std::isfinite(moments[k]);
        for (const auto &a : tf)
          for (long k = 0; k < a.len && finite; k++) finite = std::isfinite(a.poly[k]);
        for (long fi = 0; fi < nf; fi++) {
          const auto &[v, nKnots, knots, coef] = factors[fi];
          double *out = fpoly.data() + fi * kMaxPoly;
          TimeFactorCache &tc = timeCache[fi];
          if (tc.bits < 0) {
            flen[fi] = factorPoly(v, nKnots, knots, coef, piece, j, mid, out);
            fptr[fi] = out;
            continue;
          }
          // A spline of time on the piece depends only on which of its
          // knots lie at or below the piece's midpoint.
          long mask = 0;
          for (long b = 0; b < tc.bits; b++) mask |= static_cast<long>(mid >= knots[b]) << b;
          double *kept = tc.polys.data() + mask * kMaxPoly;
          if (!tc.known[mask]) {
            tc.len = factorPoly(v, nKnots, knots, coef, piece, j, mid, kept);
            tc.known[mask] = 1;
          }
          fptr[fi] = kept;
          flen[fi] = tc.len;
        }
        // Each candidate's polynomial on the piece, into its lane.
        for (long c = 0; c < nc; c++) {
          const Candidate &cd = cands[group.members[c]];
          const double *fa = fptr[firstFactor[c]];
          long la = flen[firstFactor[c]], clen = la;
          LengthBucket &b = buckets[bucketOf[c]];
          const long lane = laneOf[c];
          double *out = b.poly.data() + (lane / kLanes) * b.len * kLanes + lane % kLanes;
          if (cd.product == 1) {
            long lb = flen[secondFactor[c]];
            multiplyPoly(&la, fa, &lb, fptr[secondFactor[c]], &clen, cpoly);
            for (long q = 0; q < b.len; q++) out[q * kLanes] = cpoly[q];
          } else {
            const double m = cd.second != nullptr ? cd.second[j] : 1.0;
            for (long q = 0; q < la; q++) out[q * kLanes] = fa[q] * m;
          }
        }
        for (auto &b : buckets) {
          if (avx) bucketPieceAvx(b, p, tf.data(), static_cast<long>(tf.size()), moments, finite);
          else bucketPiece(b, p, tf.data(), static_cast<long>(tf.size()), moments, finite);
        }
        prev = t1;
      }
      // The sums met at the observation's end times.
      const bool keep[4] = {t1 == time, s->status[j] == 3 && t1 == time2,
                            ts != 1 && ts >= 0 && t1 == tr, ts == 3 && t1 == tr2};
      for (int e = 0; e < 4; e++) {
        if (!keep[e]) continue;
        walkAt[e] = walk;
        for (auto &b : buckets) b.at[e] = b.sums;
        kept[e] = true;
      }
    }
    // Coefficients constant along time scale the hazard and the
    // candidate's derivative by their design value.
    const double *X = design->values;
    for (long m : fixedCoef) {
      const double xm = X[j + n * m];
      for (int e = 0; e < 4; e++) walkAt[e].grad[m] = xm * walkAt[e].value;
    }
    const double Lj = model->etaFixed[j] + model->etaTime[j] + data->weights[j];
    for (long m = 0; m < p; m++) xrow[m] = X[j + n * m];
    // The end times the observation's contribution reads.
    const bool read[4] = {true, s->status[j] == 3, ts == 0 || ts == 2 || ts == 3, ts == 3};
    for (long c = 0; c < nc; c++) {
      const LengthBucket &b = buckets[bucketOf[c]];
      const long lane = laneOf[c];
      HazardView h[4];
      for (int e = 0; e < 4; e++) {
        double *mx = mixed.data() + e * p;
        if (!read[e]) {
          h[e] = {walkAt[e].value, walkAt[e].grad.data(), nullptr, 0, 0, mx};
          continue;
        }
        // (sums never met at an end time are 0)
        const double *at = kept[e] ? b.at[e].data() + (lane / kLanes) * rows * kLanes + lane % kLanes : nullptr;
        const double cand = at ? at[0] : 0, candCand = at ? at[kLanes] : 0;
        if (at)
          for (long m = 0; m < p; m++) mx[m] = at[(2 + m) * kLanes];
        else
          for (long m = 0; m < p; m++) mx[m] = 0;
        for (long m : fixedCoef) mx[m] = X[j + n * m] * cand;
        h[e] = {walkAt[e].value, walkAt[e].grad.data(), nullptr, cand, candCand, mx};
      }
      const Candidate &cd = cands[group.members[c]];
      const double atTime = cd.atTimeFactor != nullptr ? cd.atTime[j] * cd.atTimeFactor[j] : cd.atTime[j];
      contribution(h[0], h[1], h[2], h[3], s->status[j], ts, Lj, xrow.data(), atTime, p, need, t);
      U[c] += f * t.c;
      Kc[c] += f * t.cc;
      double *k = K.data() + c * p;
      for (long m = 0; m < p; m++) k[m] += f * t.cm[m];
    }
  }
  for (long c = 0; c < nc; c++) {
    HareTimeTest &out = tests[group.members[c]];
    out.cross.assign(K.begin() + c * p, K.begin() + (c + 1) * p);
    out.cross.push_back(Kc[c]);
    out.score = U[c];
    out.info = -Kc[c];
  }
}

}  // namespace

void computeTimeDerivs(HareData *data, HareModel *model, const std::vector<HareTimeCandidate> &cands,
                       std::vector<HareTimeTest> &tests) {
  tests.assign(cands.size(), HareTimeTest{});
  if (cands.empty()) return;
  splitLinearPredictor(model, &model->design, model->etaFixed, model->etaTime);
  // Candidates whose grids and moment counts agree share their walks.
  std::vector<CandidateGroup> groups;
  for (size_t i = 0; i < cands.size(); i++) {
    const Candidate &c = cands[i];
    CandidateGroup key;
    gridKnotList(model, c.nGrid, c.gridKnots, key.gridKnots);
    if (c.nGrid < 0) {
      key.nExtra = c.nGrid;
      key.extra.assign(c.gridKnots, c.gridKnots - c.nGrid);
      key.vector = c.vector;
    }
    key.nmom = candidateMoments(model, c);
    CandidateGroup *found = nullptr;
    for (auto &g : groups)
      if (g.gridKnots == key.gridKnots && g.nExtra == key.nExtra && g.extra == key.extra &&
          g.vector == key.vector && g.nmom == key.nmom) {
        found = &g;
        break;
      }
    if (found == nullptr) {
      groups.push_back(std::move(key));
      found = &groups.back();
    }
    found->members.push_back(static_cast<long>(i));
  }
  for (const auto &g : groups) rateGroup(data, model, cands, g, tests);
}

void hareUseTest(const HareTimeTest &test, HareModel *model) {
  const long p = model->dim;
  for (long m = 0; m <= p; m++) model->testCross[m] = test.cross[m];
  model->testScore[0] = test.score;
  model->testScore[1] = test.info;
}

void computeTimeDeriv(HareData *data, HareModel *model, HareBasisFun *, long nGrid,
                      const double *gridKnots, long nCand, const double *candKnots,
                      const double *candCoef, int product, long nSecond, const double *second,
                      const double *secondCoef, const HareDataVector *first,
                      const HareDataVector *secondVector, const double *candidateAtTime) {
  std::vector<HareTimeCandidate> c(1);
  c[0].nGrid = nGrid;
  c[0].gridKnots = gridKnots;
  c[0].nKnots = nCand;
  c[0].knots = candKnots;
  c[0].coef = candCoef;
  c[0].vector = first;
  c[0].product = product;
  c[0].nSecond = nSecond;
  c[0].second = second;
  c[0].secondCoef = secondCoef;
  c[0].secondVector = secondVector;
  c[0].atTime = candidateAtTime;
  std::vector<HareTimeTest> tests;
  computeTimeDerivs(data, model, c, tests);
  hareUseTest(tests[0], model);
}

void computeTimeDerivOne(HareData *data, HareModel *model, HareBasisFun *basis, long nKnots,
                         const double *knots, const double *coef, const double *candidateAtTime) {
  const HareDataVector *v = basis->vectors[0];
  const long grid = v->time ? nKnots : -nKnots;
  computeTimeDeriv(data, model, basis, grid, knots, nKnots, knots, coef, 0, 0, nullptr, nullptr,
                   v, nullptr, candidateAtTime);
}
