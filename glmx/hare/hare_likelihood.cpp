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
// hazard, from the moments (moments[k] = integral of t^k lambda).
double productMoment(const double *a, long la, const double *b, long lb, const double *moments) {
  double prod[2 * kMaxPoly] = {0};
  for (long i = 0; i < la; i++)
    for (long q = 0; q < lb; q++) prod[i + q] += a[i] * b[q];
  const long L = la + lb - 1;
  double s = 0;
  for (long d = 0; d < L; d++) s += prod[d] * moments[L - 1 - d];
  return s;
}

double polyMoment(const double *a, long la, const double *moments) {
  double s = 0;
  for (long d = 0; d < la; d++) s += a[d] * moments[la - 1 - d];
  return s;
}

// One candidate along time: its polynomial on a piece.
struct Candidate {
  long nKnots = 0;
  const double *knots = nullptr;
  const double *coef = nullptr;
  const HareDataVector *vector = nullptr;
  int product = 0;
  long nSecond = 0;
  const double *second = nullptr;  // knots, or per-observation multipliers
  const double *secondCoef = nullptr;
  const HareDataVector *secondVector = nullptr;
};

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
    return v->time ? k : (k - 1) * (v->interpOrder - 1) + 1;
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

long candidatePoly(const Candidate &c, long piece, long j, double t, double *out) {
  double a[kMaxPoly] = {0}, b[kMaxPoly] = {0};
  long la = factorPoly(c.vector, c.nKnots, c.knots, c.coef, piece, j, t, a);
  if (c.product == 1) {
    long lb = factorPoly(c.secondVector, c.nSecond, c.second, c.secondCoef, piece, j, t, b);
    long lc = 0;
    multiplyPoly(&la, a, &lb, b, &lc, out);
    return lc;
  }
  const double m = c.second != nullptr ? c.second[j] : 1.0;
  for (long i = 0; i < la; i++) out[i] = a[i] * m;
  return la;
}

// The walk of one observation along its grid.
struct Walker {
  HareData *data;
  HareModel *model;
  HareDesign *design;
  bool derivs;
  const Candidate *cand = nullptr;
  long nGrid = 0;  // signed count of extra grid knots
  const double *gridKnots = nullptr;
  const HareDataVector *gridVector = nullptr;
  Hazard Ht, Ha, Hr, Hr2;

  void observation(long j) {
    HareSurvData *s = data->survData;
    const long p = model->dim;
    Ht.reset(p, derivs);
    Ha.reset(p, derivs);
    Hr.reset(p, derivs);
    Hr2.reset(p, derivs);
    long nA = 0, nB = 0;
    const double *A = nullptr, *B = nullptr;
    if (data->caseTimes != nullptr) {
      nA = data->caseTimes[j].count;
      A = data->caseTimes[j].values;
    }
    if (s->timeAxisTerm != nullptr && s->timeAxisTerm->nBasis > 0) {
      const HareDataVector *tv = s->timeAxisTerm->vectors[0];
      nB = tv->nKnots;
      B = tv->knots;
    }
    const long ts = s->truncated ? s->truncStatus[j] : 1;
    const double time = s->time[j], time2 = s->time2[j];
    const double tr = s->truncTime[j], tr2 = s->truncTime2[j];
    // Extra points on the time axis (a candidate's knots, the time knots of
    // products with the time axis) are merged into the knots passed as B.
    std::vector<double> merged(B, B + nB);
    if (nGrid > 0) merged.insert(merged.end(), gridKnots, gridKnots + nGrid);
    hareProductTimeKnots(model, merged);
    long nExtra = 0;
    const double *extra = nullptr;
    if (static_cast<long>(merged.size()) > nB) {
      std::sort(merged.begin(), merged.end());
      merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
      B = merged.data();
      nB = static_cast<long>(merged.size());
    }
    if (nGrid < 0) {
      nExtra = nGrid;
      extra = gridKnots;
    }
    buildTimeGrid(nA, A, nB, B, s->status[j], ts, time, time2, tr, tr2, j, model, &s->gridCount,
                  &s->gridTime, &s->gridType, &s->gridCapacity, nExtra, extra, gridVector);
    const double eta0 = model->etaFixed[j] + data->weights[j];
    Hazard run;
    run.reset(p, derivs);
    double prev = 0;
    double poly[kMaxPoly], moments[kMaxMoments + 1];
    double cpoly[2 * kMaxPoly];
    std::vector<TimeFunction> tf;
    std::vector<double> constants;
    std::vector<double> scratch(static_cast<size_t>(p + 1));
    for (long g = 0; g < s->gridCount; g++) {
      const double t1 = s->gridTime[g];
      if (t1 > prev) {
        const long len = hareLogHazardPoly(model, j, eta0, prev, t1, poly);
        const long piece = hareCasePiece(data, j, (prev + t1) / 2);
        long clen = 0;
        if (cand != nullptr) clen = candidatePoly(*cand, piece, j, (prev + t1) / 2, cpoly);
        long nmom = 2 * (std::max<long>(model->maxPieces, std::max<long>(clen, 1)) - 1);
        nmom = std::min(nmom, kMaxMoments);
        long degree = len - 1;
        int adapt = data->gaussAdapt;
        double tol = -1, lo = prev, hi = t1;
        gaussQuad(&lo, &hi, &degree, &nmom, poly, moments, &adapt, &tol);
        run.value += moments[0];
        if (derivs) {
          tf.clear();
          constants.clear();
          // A categorical series (carried forward) is constant on the
          // piece: each group's indicator at the piece's midpoint.
          for (long a = 0; a < model->nActiveTime; a++) {
            HareBasisFun *r = model->activeTime[a];
            if (!(r->nVector == 1 && r->get == getTDS)) continue;
            std::vector<double> unit(static_cast<size_t>(r->nBasis), 0.0);
            for (long f = 0; f < r->nBasis; f++) {
              unit[f] = 1;
              double value = 0;
              long one = 0;
              getPolyTDS(j, 0, piece, r, unit.data(), &one, (prev + t1) / 2, &value);
              constants.push_back(value);
              unit[f] = 0;
            }
          }
          long ci = 0;
          for (long a = 0; a < model->nActiveTime; a++) {
            HareBasisFun *r = model->activeTime[a];
            if (r->nVector == 1 && r->get == getTDS) {
              for (long f = 0; f < r->nBasis; f++, ci++)
                tf.push_back({r->firstCoef + f, &constants[ci], 1});
              continue;
            }
            r->firstDeriv(j, design, r, moments, scratch.data() + r->firstCoef);
            timeFunctions(r, tf);
          }
          for (const auto &a : tf) {
            run.grad[a.coef] += polyMoment(a.poly, a.len, moments);
            for (const auto &b : tf)
              run.hess[a.coef * p + b.coef] += productMoment(a.poly, a.len, b.poly, b.len, moments);
          }
          if (cand != nullptr) {
            run.cand += polyMoment(cpoly, clen, moments);
            run.candCand += productMoment(cpoly, clen, cpoly, clen, moments);
            for (const auto &a : tf)
              run.mixed[a.coef] += productMoment(a.poly, a.len, cpoly, clen, moments);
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
      std::vector<long> fixedCoef;
      for (long a = 0; a < model->nActiveFixed; a++) {
        const HareBasisFun *r = model->activeFixed[a];
        for (long f = 0; f < r->nBasis; f++) fixedCoef.push_back(r->firstCoef + f);
      }
      for (Hazard *h : all) {
        // Coefficients constant along time scale the hazard (and its
        // time-varying gradient) by their design value.
        for (long m : fixedCoef) {
          const double xm = X[j + n * m];
          h->grad[m] = xm * h->value;
          h->mixed[m] = xm * h->cand;
        }
        for (long m : fixedCoef) {
          const double xm = X[j + n * m];
          for (long l = 0; l < p; l++) {
            bool lFixed = std::find(fixedCoef.begin(), fixedCoef.end(), l) != fixedCoef.end();
            if (lFixed) {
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

// log(1 - exp(-H)) floored, and its derivatives.
struct Term {
  double value = 0;
  std::vector<double> g, h;  // gradient, Hessian
  double c = 0, cc = 0;      // candidate derivative, second derivative
  std::vector<double> cm;    // mixed candidate / coefficient
};

void addLinear(Term &t, const Hazard &H, double sign, long p, bool derivs) {
  t.value += sign * H.value;
  if (!derivs) return;
  for (long i = 0; i < p; i++) t.g[i] += sign * H.grad[i];
  for (long i = 0; i < p * p; i++) t.h[i] += sign * H.hess[i];
  t.c += sign * H.cand;
  t.cc += sign * H.candCand;
  for (long i = 0; i < p; i++) t.cm[i] += sign * H.mixed[i];
}

// sign * log(max(1 - exp(-H), eps)).
void addLogOneMinus(Term &t, const Hazard &H, double sign, long p, bool derivs) {
  const double S = std::exp(-H.value);
  const double E = std::max(1 - S, kEps);
  t.value += sign * std::log(E);
  if (!derivs) return;
  const double r = S / E, r2 = r * (1 + r);
  for (long i = 0; i < p; i++) t.g[i] += sign * r * H.grad[i];
  for (long i = 0; i < p; i++)
    for (long l = 0; l < p; l++)
      t.h[i * p + l] += sign * (r * H.hess[i * p + l] - r2 * H.grad[i] * H.grad[l]);
  t.c += sign * r * H.cand;
  t.cc += sign * (r * H.candCand - r2 * H.cand * H.cand);
  for (long i = 0; i < p; i++) t.cm[i] += sign * (r * H.mixed[i] - r2 * H.cand * H.grad[i]);
}

// sign * log(max(exp(-lo) - exp(-hi), eps)).
void addLogInterval(Term &t, const Hazard &hi, const Hazard &lo, double sign, long p,
                    bool derivs) {
  const double Shi = std::exp(-hi.value), Slo = std::exp(-lo.value);
  const double Q = std::max(Slo - Shi, kEps);
  t.value += sign * std::log(Q);
  if (!derivs) return;
  std::vector<double> f(static_cast<size_t>(p));
  for (long i = 0; i < p; i++) f[i] = (-Slo * lo.grad[i] + Shi * hi.grad[i]) / Q;
  const double fc = (-Slo * lo.cand + Shi * hi.cand) / Q;
  for (long i = 0; i < p; i++) t.g[i] += sign * f[i];
  for (long i = 0; i < p; i++)
    for (long l = 0; l < p; l++) {
      const double q2 = Slo * (lo.grad[i] * lo.grad[l] - lo.hess[i * p + l]) -
                        Shi * (hi.grad[i] * hi.grad[l] - hi.hess[i * p + l]);
      t.h[i * p + l] += sign * (q2 / Q - f[i] * f[l]);
    }
  t.c += sign * fc;
  t.cc += sign * ((Slo * (lo.cand * lo.cand - lo.candCand) - Shi * (hi.cand * hi.cand - hi.candCand)) / Q -
                  fc * fc);
  for (long i = 0; i < p; i++) {
    const double q2 = Slo * (lo.cand * lo.grad[i] - lo.mixed[i]) - Shi * (hi.cand * hi.grad[i] - hi.mixed[i]);
    t.cm[i] += sign * (q2 / Q - fc * f[i]);
  }
}

// The contribution of observation j per unit frequency, with derivatives.
void contribution(const Walker &w, long j, long status, long ts, double Lj, const double *xrow,
                  double candAtTime, long p, bool derivs, Term &t) {
  t.value = t.c = t.cc = 0;
  t.g.assign(derivs ? p : 0, 0.0);
  t.h.assign(derivs ? p * p : 0, 0.0);
  t.cm.assign(derivs ? p : 0, 0.0);
  if (status < 0 || status > 3 || ts < 0 || ts > 3) return;
  switch (status) {
    case 0: addLinear(t, w.Ht, -1, p, derivs); break;
    case 1:
      t.value += Lj;
      if (derivs) {
        for (long i = 0; i < p; i++) t.g[i] += xrow[i];
        t.c += candAtTime;
      }
      addLinear(t, w.Ht, -1, p, derivs);
      break;
    case 2: addLogOneMinus(t, w.Ht, 1, p, derivs); break;
    case 3: addLogInterval(t, w.Ht, w.Ha, 1, p, derivs); break;
    default: break;
  }
  if (ts == 2) addLinear(t, w.Hr, 1, p, derivs);
  else if (ts == 0) addLogOneMinus(t, w.Hr, -1, p, derivs);
  else if (ts == 3) addLogInterval(t, w.Hr, w.Hr2, -1, p, derivs);
  (void)j;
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
  Walker w{data, model, design, derivs, nullptr, 0, nullptr, nullptr, {}, {}, {}, {}};
  Term t;
  model->logLik = 0;
  double adjusted = 0;
  if (derivs) {
    for (long i = 0; i < p; i++) model->score[i] = 0;
    for (long i = 0; i < p * p; i++) model->hessian[i] = 0;
  }
  std::vector<double> xrow(static_cast<size_t>(p));
  for (long j = 0; j < n; j++) {
    const double f = data->frequencies[j];
    w.observation(j);
    const long ts = s->truncated ? s->truncStatus[j] : 1;
    const double Lj = model->etaFixed[j] + model->etaTime[j] + data->weights[j];
    for (long m = 0; m < p; m++) xrow[m] = design->values[j + n * m];
    contribution(w, j, s->status[j], ts, Lj, xrow.data(), 0, p, derivs, t);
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

void computeTimeDeriv(HareData *data, HareModel *model, HareBasisFun *basis, long nGrid,
                      const double *gridKnots, long nCand, const double *candKnots,
                      const double *candCoef, int product, long nSecond, const double *second,
                      const double *secondCoef, const HareDataVector *first,
                      const HareDataVector *secondVector, const double *candidateAtTime) {
  HareSurvData *s = data->survData;
  const long n = data->n, p = model->dim;
  HareDesign *design = &model->design;
  splitLinearPredictor(model, design, model->etaFixed, model->etaTime);
  Candidate c;
  c.nKnots = nCand;
  c.knots = candKnots;
  c.coef = candCoef;
  c.vector = first;
  c.product = product;
  c.nSecond = nSecond;
  c.second = second;
  c.secondCoef = secondCoef;
  c.secondVector = secondVector;
  Walker w{data, model, design, true, nullptr, 0, nullptr, nullptr, {}, {}, {}, {}};
  w.cand = &c;
  w.nGrid = nGrid;
  w.gridKnots = gridKnots;
  w.gridVector = first;
  double U = 0, Kc = 0;
  std::vector<double> K(static_cast<size_t>(p), 0.0), xrow(static_cast<size_t>(p));
  Term t;
  (void)basis;
  for (long j = 0; j < n; j++) {
    const double f = data->frequencies[j];
    if (f == 0) continue;
    w.observation(j);
    const long ts = s->truncated ? s->truncStatus[j] : 1;
    const double Lj = model->etaFixed[j] + model->etaTime[j] + data->weights[j];
    for (long m = 0; m < p; m++) xrow[m] = design->values[j + n * m];
    contribution(w, j, s->status[j], ts, Lj, xrow.data(), candidateAtTime[j], p, true, t);
    U += f * t.c;
    Kc += f * t.cc;
    for (long m = 0; m < p; m++) K[m] += f * t.cm[m];
  }
  for (long m = 0; m < p; m++) model->testCross[m] = K[m];
  model->testCross[p] = Kc;
  model->testScore[0] = U;
  model->testScore[1] = -Kc;
}

void computeTimeDerivOne(HareData *data, HareModel *model, HareBasisFun *basis, long nKnots,
                         const double *knots, const double *coef, const double *candidateAtTime) {
  const HareDataVector *v = basis->vectors[0];
  const long grid = v->time ? nKnots : -nKnots;
  computeTimeDeriv(data, model, basis, grid, knots, nKnots, knots, coef, 0, 0, nullptr, nullptr,
                   v, nullptr, candidateAtTime);
}
