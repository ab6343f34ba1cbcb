// Two-covariate terms of hazard regression: each basis function is one
// factor of the first covariate times one of the second, each factor being
// the covariate itself, one spline candidate function on a set of its
// knots, or one of its level groups.  A stored product's column is the
// product of the factors exactly as the search rated them (the spline
// factor from getPSCoefs and getPSVector on its saved knots).  Products
// are offered between covariates with fixed values and between the time
// axis and such a covariate (a time-varying effect); a covariate given as
// a series per case offers none.
#include <cmath>
#include <vector>

#include "glmx/hare_fit.h"
#include "glmx/hare_time.h"

namespace {

// An absolute distance, not a relative one: level 2 matches 2.0000005 but not 2.00001.
constexpr double kLevelTolerance = 1e-6;

enum class Parent { Linear, Spline, Groups };

// The kind is read from the parent's get function. Whatever is neither getDS nor getPS counts as
// linear, so a new kind of parent needs its own branch here.
Parent parentKind(const HareBasisFun *parent) {
  if (parent->get == getDS) return Parent::Groups;
  if (parent->get == getPS) return Parent::Spline;
  return Parent::Linear;
}

// Values of one factor at the cases.
void factorValues(const HareBasisFun *parent, const HareDataVector *v, long count,
                  const double *knots, long n, double *out) {
  const Parent kind = parentKind(parent);
  // A stored term keeps 0 knots for a linear factor, so a spline parent can also end up here.
  if (count < 1 || kind == Parent::Linear) {
    for (long j = 0; j < n; j++) out[j] = v->data[j];
    return;
  }
  if (kind == Parent::Groups) {
    for (long j = 0; j < n; j++) {
      double z = 0;
      // z is set rather than summed, so a value near two listed levels still gives 1. Levels {1,
      // 3} turn the data 1, 2, 3 into 1, 0, 1.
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

// One candidate with its values at the n cases. For a group factor, knots holds the level values
// of the group; for a linear one it stays empty.
struct Factor {
  long count;  // -1 linear
  std::vector<double> knots;
  std::vector<double> values;
  bool usable = true;
};

// The candidate factors of one side.
std::vector<Factor> candidates(HareBasisFun *term, int side, HareData *data, HareModel *model) {
  const HareBasisFun *parent = term->previous[side];
  const HareDataVector *v = term->vectors[side];
  const long n = data->n;
  std::vector<Factor> out;
  const Parent kind = parentKind(parent);
  auto linear = [&] {
    Factor f{-1, {}, std::vector<double>(v->data, v->data + n)};
    out.push_back(f);
  };
  if (kind == Parent::Groups) {
    for (long g = 0; g < parent->nBasis; g++) {
      Factor f{parent->regionMap[g],
               std::vector<double>(parent->knotAt[g], parent->knotAt[g] + parent->regionMap[g]),
               std::vector<double>(static_cast<size_t>(n))};
      // Group values are copied from the model's design, so the parent's columns must already
      // stand there, from firstCoef on.
      const double *col = model->design.values + n * (parent->firstCoef + g);
      for (long j = 0; j < n; j++) f.values[j] = col[j];
      out.push_back(f);
    }
    return out;
  }
  // A spline parent with fewer than two basis functions offers just the covariate itself, unless
  // its tail is 1.
  if (kind == Parent::Linear || (parent->nBasis < 2 && v->tail != 1)) {
    linear();
    return out;
  }
  const long k = v->order;
  // From order 2 up a factor uses k - 1 knots: one for order 2, three for order 4.
  const long m = k < 2 ? v->nKnots : std::max<long>(1, k - 1);
  if (v->nKnots < m)
    throw glmxError(side == 0
                        ? "Not enough knots in the first basis variable to generate a cross-product basis"
                        : "Not enough knots in the second basis variable to generate a cross-product basis");
  if (v->tail == 0) linear();
  std::vector<long> comb(static_cast<size_t>(m));
  // comb starts out descending and is read backwards below, so for m = 3 it is {2, 1, 0} and the
  // knots come out in the order 0, 1, 2.
  for (long i = 0; i < m; i++) comb[i] = m - 1 - i;
  const long total = nCombination(v->nKnots, m + 1);
  long nk = v->nKnots, mm = m;
  for (long c = 0; c < total; c++) {
    if (c > 0) hPerm(&nk, &mm, comb.data());
    Factor f{m, std::vector<double>(static_cast<size_t>(m)), std::vector<double>(static_cast<size_t>(n))};
    for (long i = 0; i < m; i++) f.knots[i] = v->knots[comb[m - 1 - i]];
    double coef[kMaxSplineOrder + 1] = {0};
    getPSCoefs(k, f.knots.data(), v->tail, coef);
    // Knots without valid coefficients stay in the list with zero values; getNewBasisTwoD skips
    // them by this flag.
    if (std::isnan(coef[0])) f.usable = false;
    else getPSVector(n, k, coef, v->tail, f.knots.data(), v->data, f.values.data());
    out.push_back(f);
  }
  return out;
}

bool taken(const HareBasisFun *term, int side, const Factor &f) {
  for (long i = 0; i < term->nBasis; i++) {
    const HareCrossTerm &c = term->crossTerms[i];
    if (f.count < 0) {
      // addBasisTwoD turns the count -1 of a linear factor into 0 knots, hence the comparison with
      // 0 here.
      if (c.nKnots[side] == 0) return true;
      continue;
    }
    bool same = true;
    // Exact comparison of doubles works because stored knots are plain copies of the proposed
    // ones.
    for (long l = 0; l < c.nKnots[side] && same; l++)
      same = l < f.count && c.knots[side][l] == f.knots[l];
    if (same) return true;
  }
  return false;
}

// The side (0 or 1) of the time axis, or -1.
int timeSide(const HareBasisFun *basis) {
  for (int s = 0; s < 2; s++)
    if (basis->vectors[s]->time == 1) return s;
  return -1;
}

// The time polynomial of a time-axis factor on the piece holding t,
// written right-aligned into out[0 .. L-1].
void timeFactorPoly(const HareDataVector *v, long count, const double *knots, long L, double t,
                    double *out) {
  // The constant goes to out[L - 1] and the coefficient of t to out[L - 2], so a linear factor
  // needs L of at least 2.
  for (long i = 0; i < L; i++) out[i] = 0;
  const long k = v->order;
  if (count < 1) {
    out[L - 2] = 1;  // the linear factor t
    return;
  }
  double coef[kMaxSplineOrder + 1] = {0}, poly[kMaxSplineOrder] = {0};
  getPSCoefs(k, knots, v->tail, coef);
  // For order 2 with the knot at 3, t = 5 gives the constant -3 and t = 2 gives -t. The result
  // holds just for the piece containing t, so it must be computed again once t passes a knot.
  if (k <= 2) {
    // Order 1: a step at the knot; order 2: -min(t, t0).
    if (k == 1) out[L - 1] = t > knots[0] ? 1 : 0;
    else if (t > knots[0]) out[L - 1] = -knots[0];
    else out[L - 2] = -1;
    return;
  }
  getBasisTimePoly(k - 1, knots, coef, 0, 0, v, t, poly);
  for (long i = 0; i < k; i++) out[L - k + i] = poly[i];
}

}  // namespace

void getBasisTwoD(HareBasisFun *basis, double *, HareDesign *design, long) {
  if (basis->nBasis <= 0) return;
  const long n = design->rows;
  double *out = design->values;
  // Besides the design, this refreshes c.columns, from which getPolyTwoD later takes the value of
  // the factor that is fixed in time.
  for (long i = 0; i < basis->nBasis; i++) {
    HareCrossTerm &c = basis->crossTerms[i];
    for (int s = 0; s < 2; s++)
      factorValues(basis->previous[s], basis->vectors[s], c.nKnots[s], c.knots[s], n, c.columns[s]);
    for (long j = 0; j < n; j++) out[i * n + j] = c.columns[0][j] * c.columns[1][j];
  }
  // design->values is a cursor: it is moved past the columns just written so that whatever writes
  // next continues behind them.
  design->values += n * basis->nBasis;
  design->columns += basis->nBasis;
}

void getPolyTwoD(long caseIndex, long, long, HareBasisFun *basis, double *coefficients,
                 long *length, double t, double *out) {
  const int ts = timeSide(basis);
  if (ts < 0 || basis->nBasis <= 0) {
    *length = 0;
    return;
  }
  const HareDataVector *v = basis->vectors[ts];
  const long L = v->order;
  // polyLen and the rows of polyOut are left behind for firstDerivTwoD, which must therefore run
  // after this call for the same case and the same t.
  basis->polyLen = L;
  for (long i = 0; i < L; i++) out[i] = 0;
  for (long i = 0; i < basis->nBasis; i++) {
    const HareCrossTerm &c = basis->crossTerms[i];
    double *row = basis->polyOut + i * L;
    timeFactorPoly(v, c.nKnots[ts], c.knots[ts], L, t, row);
    // The factor off the time axis is one number per case, so it scales the whole time polynomial.
    // A row {1, 0} with other = 2 becomes {2, 0}, and a coefficient of 0.5 then adds {1, 0} to
    // out. The rows themselves stay free of the coefficients.
    const double other = c.columns[1 - ts][caseIndex];
    for (long j = 0; j < L; j++) {
      row[j] *= other;
      out[j] += coefficients[i] * row[j];
    }
  }
  *length = L;
}

void firstDerivTwoD(long caseIndex, HareDesign *design, HareBasisFun *basis, double *g,
                    double *out) {
  // This branch adds to out while the one below assigns, so out must hold its starting values on
  // entry.
  if (basis->timeFlag && timeSide(basis) >= 0) {
    const long L = basis->polyLen;
    for (long i = 0; i < basis->nBasis; i++) {
      const double *row = basis->polyOut + i * L;
      // Rows start at the highest power and g at the constant, hence the reversed index: for L = 2
      // the row {2, 1} adds 2 * g[1] + 1 * g[0].
      for (long j = 0; j < L; j++) out[i] += row[j] * g[L - 1 - j];
    }
    return;
  }
  // Without a time axis the basis function is constant in time, so its design value times g[0] is
  // enough.
  for (long i = 0; i < basis->nBasis; i++)
    out[i] = g[0] * design->values[caseIndex + design->rows * (basis->firstCoef + i)];
}

void addBasisTwoD(HareBasisFun *basis, HareModel *model) {
  const long n = model->data->n;
  HareCrossTerm *grown = hareNew<HareCrossTerm>(basis->nBasis + 1);
  // The copy is shallow: the knots and columns of existing terms are shared with the old array, so
  // they must not be released along with it.
  for (long i = 0; i < basis->nBasis; i++) grown[i] = basis->crossTerms[i];
  HareCrossTerm &c = grown[basis->nBasis];
  const long counts[2] = {basis->nProposed, basis->nProposed2};
  // The second list starts two places after the first count, and a linear first factor counts as
  // -1. Three knots put it at index 5, a linear factor at index 1. getNewBasisTwoD writes with the
  // same layout, so both must change together.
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
  const int ts = timeSide(basis);
  // Allocated once with maxDim rows, so later terms find their row without a new allocation.
  if (ts >= 0 && basis->polyOut == nullptr) {
    basis->polyLen = basis->vectors[ts]->order;
    basis->polyOut = hareNew<double>(model->maxDim * basis->polyLen);
  }
}

double getWorstBasisTwoD(HareBasisFun *basis, HareData *, HareModel *model) {
  if (basis->nBasis <= 0) return kHareNoRemoveTwoD;
  double best = kHareNoRemoveTwoD;
  // Finds the removable term with the smallest Wald value, the earlier one on a tie. If there is
  // none, dropIndex keeps its old value, so deleteBasisTwoD should run only after a result below
  // kHareNoRemoveTwoD.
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
  // Closing the gap keeps the order of the remaining terms, which matters because term i owns the
  // coefficient firstCoef + i. Dropping 1 of 4 moves terms 2 and 3 to 1 and 2.
  for (long i = basis->dropIndex; i + 1 < basis->nBasis; i++)
    basis->crossTerms[i] = basis->crossTerms[i + 1];
  basis->nBasis -= 1;
}

double getNewBasisTwoD(HareBasisFun *basis, HareData *data, HareModel *model) {
  // The first product has to wait until both parents have a basis function; once a product exists
  // this is no longer asked.
  if (basis->nBasis == 0 && (basis->previous[0]->nBasis < 1 || basis->previous[1]->nBasis < 1))
    return 0;
  const int ts = timeSide(basis);
  for (int side = 0; side < 2; side++)
    if (basis->vectors[side]->timeDependent && side != ts) return 0;
  std::vector<Factor> first = candidates(basis, 0, data, model);
  std::vector<Factor> second = candidates(basis, 1, data, model);
  const long n = data->n;
  HareSurvData *s = data->survData;
  // z is the shared work column of the survival data, overwritten for each pair tried.
  double *z = s->workColumn;
  double best = 0;
  for (const Factor &a : first) {
    const bool ta = taken(basis, 0, a);
    for (const Factor &b : second) {
      if (!a.usable || !b.usable) continue;
      if (ta && taken(basis, 1, b)) continue;
      for (long j = 0; j < n; j++) z[j] = a.values[j] * b.values[j];
      double stat;
      // With two fixed factors the product column describes the pair completely. A time factor
      // changes along the axis, so its knots and coefficients are passed on instead, with the
      // other factor's values as multiplier.
      if (ts < 0) {
        getG2(n, s->status, s->truncStatus, z, model, s->truncated);
      } else {
        // The time factor along each observation's time axis, times the
        // other factor's value of the observation.
        const Factor &tf = ts == 0 ? a : b, &of = ts == 0 ? b : a;
        const HareDataVector *v = basis->vectors[ts];
        double coef[kMaxSplineOrder + 1] = {0};
        const long count = tf.count < 0 ? 0 : tf.count;
        if (count > 0) getPSCoefs(v->order, tf.knots.data(), v->tail, coef);
        computeTimeDeriv(data, model, basis, count, tf.knots.data(), count, tf.knots.data(), coef,
                         0, 0, of.values.data(), nullptr, v, nullptr, z);
      }
      stat = computeTestUp(model);
      // best starts at 0 and the comparison is strict, so a return of 0 means nothing was
      // proposed, and a NaN statistic cannot win.
      if (stat > best) {
        best = stat;
        const long na = a.count < 0 ? 0 : a.count, nb = b.count < 0 ? 0 : b.count;
        // Each improvement overwrites the proposal, so at the end it holds the best pair, ready
        // for addBasisTwoD. With 3 and 1 knots the entries used are 0 to 2 and 5, within the 8
        // requested.
        hareEnsureProposed(basis, na + nb + 4);
        basis->nProposed = a.count;
        for (long l = 0; l < na; l++) basis->proposed[l] = a.knots[l];
        basis->nProposed2 = b.count;
        const long off = basis->nProposed + 2;
        for (long l = 0; l < nb; l++) basis->proposed[off + l] = b.knots[l];
      }
    }
  }
  return best;
}
