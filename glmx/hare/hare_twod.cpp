// Two-covariate terms of hazard regression: each basis function is one
// factor of the first covariate times one of the second, each factor being
// the covariate itself, one spline candidate function on a set of its
// knots, or one of its level groups.  A stored product's column is the
// product of the factors exactly as the search rated them (the spline
// factor from getPSCoefs and getPSVector on its saved knots).  Products
// pair any two kinds of factor: of a covariate with fixed values, of the
// time axis, or the path of a covariate given as a series per case (whose
// only factor is the path itself); a categorical series offers none.
#include <array>
#include <cmath>
#include <vector>

#include "glmx/hare/hare_fit.h"
#include "glmx/hare/hare_time.h"

namespace {

constexpr double kLevelTolerance = 1e-6;

enum class Parent { Linear, Spline, Groups };

Parent parentKind(const HareBasisFun *parent) {
  if (parent->get == getDS) return Parent::Groups;
  if (parent->get == getPS) return Parent::Spline;
  return Parent::Linear;
}

// The covariate's own values at the cases: its data, or each case's
// series interpolated at the case's time.
void ownValues(const HareDataVector *v, const double *times, long n, double *out) {
  if (v->time == 1 || !v->timeDependent) {
    for (long j = 0; j < n; j++) out[j] = v->data[j];
    return;
  }
  for (long j = 0; j < n; j++) {
    double t = times[j], piece[2];
    out[j] = getLinearInterpolant(&v->caseData[j], &v->caseTimes[j], &t, piece);
  }
}

// Values of one factor at the cases.
void factorValues(const HareBasisFun *parent, const HareDataVector *v, long count,
                  const double *knots, const double *times, long n, double *out) {
  const Parent kind = parentKind(parent);
  if (count < 1 || kind == Parent::Linear) {
    ownValues(v, times, n, out);
    return;
  }
  if (kind == Parent::Groups) {
    for (long j = 0; j < n; j++) {
      double z = 0;
      for (long l = 0; l < count; l++)
        if (std::fabs(v->data[j] - knots[l]) < kLevelTolerance) z = 1;
      out[j] = z;
    }
    return;
  }
  double coef[kMaxSplineOrder + 1] = {0};
  getPSCoefs(v->order, knots, v->tail, coef);
  getPSVector(n, v->order, coef, v->tail, knots, v->data, out);
}

struct Factor {
  long count;  // -1 linear
  std::vector<double> knots;
  std::vector<double> values;
  bool usable = true;
  // A spline factor's truncated-power coefficients (0 for the others).
  std::array<double, kMaxSplineOrder + 1> coef{};
};

// The candidate factors of one side.
std::vector<Factor> candidates(HareBasisFun *term, int side, HareData *data, HareModel *model) {
  const HareBasisFun *parent = term->previous[side];
  const HareDataVector *v = term->vectors[side];
  const long n = data->n;
  std::vector<Factor> out;
  const Parent kind = parentKind(parent);
  auto linear = [&] {
    Factor f{-1, {}, std::vector<double>(static_cast<size_t>(n))};
    ownValues(v, data->survData->time, n, f.values.data());
    out.push_back(f);
  };
  if (kind == Parent::Groups) {
    for (long g = 0; g < parent->nBasis; g++) {
      Factor f{parent->regionMap[g],
               std::vector<double>(parent->knotAt[g], parent->knotAt[g] + parent->regionMap[g]),
               std::vector<double>(static_cast<size_t>(n))};
      const double *col = model->design.values + n * (parent->firstCoef + g);
      for (long j = 0; j < n; j++) f.values[j] = col[j];
      out.push_back(f);
    }
    return out;
  }
  if (kind == Parent::Linear || (parent->nBasis < 2 && v->tail != 1)) {
    linear();
    return out;
  }
  const long k = v->order;
  const long m = k < 2 ? v->nKnots : std::max<long>(1, k - 1);
  if (v->nKnots < m)
    throw glmxError(side == 0
                        ? "Not enough knots in the first basis variable to generate a cross-product basis"
                        : "Not enough knots in the second basis variable to generate a cross-product basis");
  if (v->tail == 0) linear();
  std::vector<long> comb(static_cast<size_t>(m));
  for (long i = 0; i < m; i++) comb[i] = m - 1 - i;
  const long total = nCombination(v->nKnots, m + 1);
  long nk = v->nKnots, mm = m;
  for (long c = 0; c < total; c++) {
    if (c > 0) hPerm(&nk, &mm, comb.data());
    Factor f{m, std::vector<double>(static_cast<size_t>(m)), std::vector<double>(static_cast<size_t>(n))};
    for (long i = 0; i < m; i++) f.knots[i] = v->knots[comb[m - 1 - i]];
    getPSCoefs(k, f.knots.data(), v->tail, f.coef.data());
    if (std::isnan(f.coef[0])) f.usable = false;
    else getPSVector(n, k, f.coef.data(), v->tail, f.knots.data(), v->data, f.values.data());
    out.push_back(f);
  }
  return out;
}

bool taken(const HareBasisFun *term, int side, const Factor &f) {
  for (long i = 0; i < term->nBasis; i++) {
    const HareCrossTerm &c = term->crossTerms[i];
    if (f.count < 0) {
      if (c.nKnots[side] == 0) return true;
      continue;
    }
    bool same = true;
    for (long l = 0; l < c.nKnots[side] && same; l++)
      same = l < f.count && c.knots[side][l] == f.knots[l];
    if (same) return true;
  }
  return false;
}

// What a side of the product is along time: 0 constant, 1 the time axis,
// 2 the path of a series covariate.
int sideKind(const HareBasisFun *basis, int side) {
  const HareDataVector *v = basis->vectors[side];
  if (v->time == 1) return 1;
  return v->timeDependent ? 2 : 0;
}

// The time polynomial of a time-axis factor on the piece holding t
// (leading coefficient first); its length is returned.
long timeFactorPoly(const HareDataVector *v, long count, const double *knots, double t,
                    double *out) {
  const long k = v->order;
  if (count < 1) {
    out[0] = 1;  // the linear factor t
    out[1] = 0;
    return 2;
  }
  double coef[kMaxSplineOrder + 1] = {0};
  getPSCoefs(k, knots, v->tail, coef);
  if (k == 1) {
    out[0] = t > knots[0] ? 1 : 0;  // a step at the knot
    return 1;
  }
  if (k == 2) {
    out[0] = t > knots[0] ? 0 : -1;  // -min(t, t0)
    out[1] = t > knots[0] ? -knots[0] : 0;
    return 2;
  }
  getBasisTimePoly(k - 1, knots, coef, 0, 0, v, t, out);
  return k;
}

// The polynomial along time of side `side` of product i for a case on the
// piece holding t.
long sidePoly(HareBasisFun *basis, long i, int side, long caseIndex, long piece, double t,
              double *out) {
  const HareCrossTerm &c = basis->crossTerms[i];
  switch (sideKind(basis, side)) {
    case 1: return timeFactorPoly(basis->vectors[side], c.nKnots[side], c.knots[side], t, out);
    case 2: {
      double lin[2] = {0, 0};
      getInterpolant(caseIndex, 0, piece, basis->vectors[side], lin, t);
      out[0] = lin[0];
      out[1] = lin[1];
      return 2;
    }
    default: out[0] = c.columns[side][caseIndex]; return 1;
  }
}

long productLength(const HareBasisFun *basis) {
  long L = 1;
  for (int side = 0; side < 2; side++) {
    const int kind = sideKind(basis, side);
    L += kind == 1 ? std::max<long>(basis->vectors[side]->order, 2) - 1 : kind == 2 ? 1 : 0;
  }
  return L;
}

}  // namespace

void getBasisTwoD(HareBasisFun *basis, double *times, HareDesign *design, long) {
  if (basis->nBasis <= 0) return;
  const long n = design->rows;
  double *out = design->values;
  for (long i = 0; i < basis->nBasis; i++) {
    HareCrossTerm &c = basis->crossTerms[i];
    for (int s = 0; s < 2; s++)
      factorValues(basis->previous[s], basis->vectors[s], c.nKnots[s], c.knots[s], times, n,
                   c.columns[s]);
    for (long j = 0; j < n; j++) out[i * n + j] = c.columns[0][j] * c.columns[1][j];
  }
  design->values += n * basis->nBasis;
  design->columns += basis->nBasis;
}

void getPolyTwoD(long caseIndex, long, long piece, HareBasisFun *basis, double *coefficients,
                 long *length, double t, double *out) {
  if (basis->nBasis <= 0 || (sideKind(basis, 0) == 0 && sideKind(basis, 1) == 0)) {
    *length = 0;
    return;
  }
  const long L = productLength(basis);
  basis->polyLen = L;
  for (long i = 0; i < L; i++) out[i] = 0;
  for (long i = 0; i < basis->nBasis; i++) {
    double a[kMaxSplineOrder + 1] = {0}, b[kMaxSplineOrder + 1] = {0}, c[2 * kMaxSplineOrder] = {0};
    long la = sidePoly(basis, i, 0, caseIndex, piece, t, a);
    long lb = sidePoly(basis, i, 1, caseIndex, piece, t, b);
    long lc = 0;
    multiplyPoly(&la, a, &lb, b, &lc, c);
    double *row = basis->polyOut + i * L;
    for (long j = 0; j < L; j++) row[j] = 0;
    for (long j = 0; j < lc && j < L; j++) row[L - lc + j] = c[j];
    for (long j = 0; j < L; j++) out[j] += coefficients[i] * row[j];
  }
  *length = L;
}

void firstDerivTwoD(long caseIndex, HareDesign *design, HareBasisFun *basis, double *g,
                    double *out) {
  if (basis->timeFlag) {
    const long L = basis->polyLen;
    for (long i = 0; i < basis->nBasis; i++) {
      const double *row = basis->polyOut + i * L;
      for (long j = 0; j < L; j++) out[i] += row[j] * g[L - 1 - j];
    }
    return;
  }
  for (long i = 0; i < basis->nBasis; i++)
    out[i] = g[0] * design->values[caseIndex + design->rows * (basis->firstCoef + i)];
}

void addBasisTwoD(HareBasisFun *basis, HareModel *model) {
  const long n = model->data->n;
  HareCrossTerm *grown = hareNew<HareCrossTerm>(basis->nBasis + 1);
  for (long i = 0; i < basis->nBasis; i++) grown[i] = basis->crossTerms[i];
  HareCrossTerm &c = grown[basis->nBasis];
  const long counts[2] = {basis->nProposed, basis->nProposed2};
  const double *lists[2] = {basis->proposed,
                            basis->proposed + (basis->nProposed > 0 ? basis->nProposed : -1) + 2};
  for (int s = 0; s < 2; s++) {
    const long cnt = counts[s] < 1 ? 0 : counts[s];
    c.nKnots[s] = cnt;
    c.knots[s] = hareNew<double>(cnt);
    for (long l = 0; l < cnt; l++) c.knots[s][l] = lists[s][l];
    c.knotList[s] = basis->vectors[s]->knotList;
    c.columns[s] = hareNew<double>(n);
    const long k = basis->vectors[s]->order;
    c.tpCoef[s] = k >= 1 ? hareNew<double>(k) : nullptr;
    c.tailKind[s] = hareNew<int>(1);
    c.tailKind[s][0] = cnt > 0 ? 4 : (basis->vectors[s]->tail == 1 ? 4 : 5);
  }
  c.removable = 1;
  basis->crossTerms = grown;
  basis->nBasis += 1;
  if (basis->timeFlag && basis->polyOut == nullptr) {
    basis->polyLen = productLength(basis);
    basis->polyOut = hareNew<double>(model->maxDim * basis->polyLen);
  }
}

double getWorstBasisTwoD(HareBasisFun *basis, HareData *, HareModel *model) {
  if (basis->nBasis <= 0) return kHareNoRemoveTwoD;
  double best = kHareNoRemoveTwoD;
  for (long i = 0; i < basis->nBasis; i++) {
    if (basis->crossTerms[i].removable != 1) continue;
    const double w = hareWald(basis, model, i);
    if (w < best) {
      basis->dropIndex = i;
      best = w;
    }
  }
  return best;
}

void deleteBasisTwoD(HareBasisFun *basis, HareModel *) {
  for (long i = basis->dropIndex; i + 1 < basis->nBasis; i++)
    basis->crossTerms[i] = basis->crossTerms[i + 1];
  basis->nBasis -= 1;
}

double getNewBasisTwoD(HareBasisFun *basis, HareData *data, HareModel *model) {
  if (basis->nBasis == 0 && (basis->previous[0]->nBasis < 1 || basis->previous[1]->nBasis < 1))
    return 0;
  for (int side = 0; side < 2; side++)
    if (basis->previous[side]->get == getTDS) return 0;
  const int k0 = sideKind(basis, 0), k1 = sideKind(basis, 1);
  std::vector<Factor> first = candidates(basis, 0, data, model);
  std::vector<Factor> second = candidates(basis, 1, data, model);
  const long n = data->n;
  HareSurvData *s = data->survData;
  double *z = s->workColumn;
  // The pairs to rate, in the order of the search.
  struct Pair {
    const Factor *a, *b;
  };
  std::vector<Pair> pairs;
  for (const Factor &a : first) {
    const bool ta = taken(basis, 0, a);
    for (const Factor &b : second) {
      if (!a.usable || !b.usable) continue;
      if (ta && taken(basis, 1, b)) continue;
      pairs.push_back({&a, &b});
    }
  }
  // A pair that varies along time is rated from its time derivatives; all
  // such pairs share the walks of the observations along time.
  std::vector<HareTimeCandidate> cands;
  std::vector<HareTimeTest> tests;
  if (k0 != 0 || k1 != 0) {
    cands.resize(pairs.size());
    const HareDataVector *v0 = basis->vectors[0], *v1 = basis->vectors[1];
    for (size_t i = 0; i < pairs.size(); i++) {
      const Factor &a = *pairs[i].a, &b = *pairs[i].b;
      HareTimeCandidate &c = cands[i];
      c.atTime = a.values.data();
      c.atTimeFactor = b.values.data();
      if (k0 == 0 || k1 == 0) {
        // One factor varies along time: it is the candidate, the other
        // factor's value of each observation its multiplier.
        const int ts = k0 != 0 ? 0 : 1;
        const Factor &tf = ts == 0 ? a : b, &of = ts == 0 ? b : a;
        const HareDataVector *v = basis->vectors[ts];
        const long count = tf.count < 0 ? 0 : tf.count;
        c.nGrid = v->time ? count : 0;
        c.gridKnots = tf.knots.data();
        c.nKnots = count;
        c.knots = tf.knots.data();
        c.coef = tf.coef.data();
        c.vector = v;
        c.second = of.values.data();
      } else {
        // Both vary along time: the product of the two factors' polynomials.
        const long n0 = a.count < 0 ? 0 : a.count, n1 = b.count < 0 ? 0 : b.count;
        const int tside = k0 == 1 ? 0 : k1 == 1 ? 1 : -1;
        c.nGrid = tside == 0 ? n0 : tside == 1 ? n1 : 0;
        c.gridKnots = tside == 0 ? a.knots.data() : tside == 1 ? b.knots.data() : nullptr;
        c.nKnots = n0;
        c.knots = a.knots.data();
        c.coef = a.coef.data();
        c.vector = v0;
        c.product = 1;
        c.nSecond = n1;
        c.second = b.knots.data();
        c.secondCoef = b.coef.data();
        c.secondVector = v1;
      }
    }
    computeTimeDerivs(data, model, cands, tests);
  }
  double best = 0;
  for (size_t i = 0; i < pairs.size(); i++) {
    const Factor &a = *pairs[i].a, &b = *pairs[i].b;
    if (k0 == 0 && k1 == 0) {
      hareCheckInterrupt();
      for (long j = 0; j < n; j++) z[j] = a.values[j] * b.values[j];
      getG2(n, s->status, s->truncStatus, z, model, s->truncated);
    } else {
      hareUseTest(tests[i], model);
    }
    const double stat = computeTestUp(model);
    if (stat > best) {
      best = stat;
      const long na = a.count < 0 ? 0 : a.count, nb = b.count < 0 ? 0 : b.count;
      hareEnsureProposed(basis, na + nb + 4);
      basis->nProposed = a.count;
      for (long l = 0; l < na; l++) basis->proposed[l] = a.knots[l];
      basis->nProposed2 = b.count;
      const long off = basis->nProposed + 2;
      for (long l = 0; l < nb; l++) basis->proposed[off + l] = b.knots[l];
    }
  }
  return best;
}
