// The spline kinds of hazard-regression terms: a covariate with fixed
// values (PS), a covariate given as a series per case (TPS) and the time
// axis (TimePS).  A term grows from the linear function to its first
// spline functions and then by one knot at a time; the knot search places
// a new knot in the scale of cumulative weights of the candidate list,
// keeping at least minDis of weight between knots.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/interface/arg_check.h"
#include "glmx/hare/hare_fit.h"
#include "glmx/hare/hare_time.h"

namespace {

// Coefficients run from the highest power down, so {2, 3, 1} at x = 2 goes 2, 7, 15, which is 2*4
// + 3*2 + 1. With k = 0 the result is 0.
double horner(const double *p, long k, double x) {
  double v = 0;
  for (long i = 0; i < k; i++) v = v * x + p[i];
  return v;
}

// The covariate's values at the cases: fixed data or each case's series
// at the case's time.
void valuesAt(const HareBasisFun *basis, const double *times, long n, double *x) {
  const HareDataVector *v = basis->vectors[0];
  for (long j = 0; j < n; j++) {
    double t = times[j];
    // Order 2 selects linear interpolation, any other order the cubic one. The piece coefficients
    // are scratch here; only the returned value is kept.
    if (v->interpOrder == 2) {
      double piece[2];
      x[j] = getLinearInterpolant(&v->caseData[j], &v->caseTimes[j], &t, piece);
    } else {
      double coef[4];
      x[j] = getCubicInterpolant(&v->caseData[j], &v->caseTimes[j], &t, coef);
    }
  }
}

// Design columns of the term from the covariate values x.
void writeSpline(HareBasisFun *basis, const double *x, HareDesign *design) {
  // The region polynomials follow from the current knots, so they are rebuilt before regionMap and
  // polyCoef are read below.
  getPolyCoefSpline(basis);
  if (basis->nBasis < 1) return;
  const HareDataVector *v = basis->vectors[0];
  const long n = design->rows, nb = basis->nBasis, k = v->order;
  double *out = design->values;
  // A single function without a tail is the linear term, whose column is the covariate itself; it
  // has no knots to look up.
  if (nb == 1 && v->tail == 0) {
    for (long j = 0; j < n; j++) out[j] = x[j];
  } else {
    // The columns are cleared first because the loop below writes just the functions that are
    // nonzero in the region of x[j].
    for (long j = 0; j < n * nb; j++) out[j] = 0;
    for (long j = 0; j < n; j++) {
      // Values below the first knot belong to row 0 of regionMap, hence the shift by one; N knots
      // give N + 1 rows.
      const long r = findRegion(v->nKnots, v->knots, x[j]) + 1;
      for (long s = 0; s < k; s++) {
        // Entries of regionMap are function numbers counted from 1, and anything below 1 marks an
        // empty slot. For k = 4, region 1 and slot 2 the entry is number 6 and its four
        // coefficients start at polyCoef[24].
        const long f = basis->regionMap[r * k + s];
        if (f > 0) out[(f - 1) * n + j] = horner(basis->polyCoef + (r * k + s) * k, k, x[j]);
      }
    }
  }
  // The design serves as a write cursor: moving it past the nb columns just filled lets the next
  // term append after them.
  design->values += n * nb;
  design->columns += nb;
}

// Tells whether a product term that depends on this one has a knot at exactly this value on the
// side of the same covariate. getWorstBasisPS passes over such knots, since dropping one would
// leave the product without its parent function.
bool usedByProducts(const HareBasisFun *basis, double value) {
  const HareDataVector *v = basis->vectors[0];
  for (long d = 0; d < basis->nDependent; d++) {
    const HareBasisFun *t = basis->dependent[d];
    for (long i = 0; i < t->nBasis; i++) {
      const HareCrossTerm &c = t->crossTerms[i];
      for (int side = 0; side < 2; side++) {
        // The covariate is matched by record address, so both sides are examined when a product
        // pairs it with another one.
        if (t->vectors[side] != v) continue;
        for (long l = 0; l < c.nKnots[side]; l++)
          if (c.knots[side][l] == value) return true;
      }
    }
  }
  return false;
}

// A dependent record may exist with no functions in the model; just those with nBasis above 0
// count.
bool dependentInModel(const HareBasisFun *basis) {
  for (long d = 0; d < basis->nDependent; d++)
    if (basis->dependent[d]->nBasis > 0) return true;
  return false;
}

// Score statistic of a covariate with fixed values x for the spline on
// the first k knots; 0 when the knots give no coefficients.
double getRao(HareModel *model, const double *knots, long k, int tail, double *coefWork, long n,
              const double *x, double *column, const long *status, const long *truncStatus,
              int truncated) {
  getPSCoefs(k, knots, tail, coefWork);
  // A NaN in the first coefficient signals that the knots give no usable function, and a statistic
  // of 0 cannot win the search.
  if (std::isnan(coefWork[0])) return 0;
  getPSVector(n, k, coefWork, tail, knots, x, column);
  // getG2 leaves the score and information in the model, where computeTestUp reads them, so the
  // two calls must stay adjacent and in this order.
  getG2(n, status, truncStatus, column, model, truncated);
  return computeTestUp(model);
}

// The same along time: the first k - 2 knots (one more with a tail of
// kind 1) are sorted in place first, and x holds the time values.
double getRaoTime(HareModel *model, HareData *data, HareBasisFun *basis, double *knots, long nKnots,
                  long k, long count, int tail, double *coefWork, long n, const double *x,
                  double *column) {
  // Trial sets put the new knot first, so the leading part has to be put in order. For k = 4
  // without a tail the first two knots are sorted and the third stays where it is; the minimum
  // keeps the range inside the set.
  if (k > 2) {
    const long m = std::min<long>(nKnots, k - 2 + (tail == 1 ? 1 : 0));
    std::sort(knots, knots + m);
  }
  getPSCoefs(k, knots, tail, coefWork);
  if (std::isnan(coefWork[0])) return 0;
  getPSVector(n, k, coefWork, tail, knots, x, column);
  computeTimeDerivOne(data, model, basis, count, knots, coefWork, column);
  return computeTestUp(model);
}

// Rating of a knot set for a covariate with fixed values (x) or along
// time (timeAxis: the time values; the series otherwise).
struct Rater {
  HareData *data;
  HareModel *model;
  HareBasisFun *basis;
  const double *x;
  bool alongTime;

  // The set is taken by value because getRaoTime sorts it in place, while the caller still copies
  // the proposed knots out of its own set.
  double rate(std::vector<double> set, long count) const {
    const HareDataVector *v = basis->vectors[0];
    const long k = v->order;
    double coef[kMaxSplineOrder + 1] = {0};
    HareSurvData *s = data->survData;
    // The candidate column goes into the shared workColumn, which the next rating overwrites.
    double *z = s->workColumn;
    if (!alongTime)
      return getRao(model, set.data(), k, v->tail, coef, data->n, x, z, s->status, s->truncStatus,
                    s->truncated);
    return getRaoTime(model, data, basis, set.data(), static_cast<long>(set.size()), k, count, v->tail,
                      coef, data->n, x, z);
  }
};

// Returns the best score statistic for growing this term, or 0 when nothing can be added, and
// leaves the proposal in nProposed and proposed for addBasisPS. The cases are tried in order:
// linear term, first spline functions, one further knot.
double searchKnots(HareBasisFun *basis, HareData *data, HareModel *model, bool alongTime) {
  HareDataVector *v = basis->vectors[0];
  const long k = v->order;
  // Number of knots that the first spline function brings in: 3 for order 4, 2 for order 3, and 1
  // for orders 1 and 2.
  const long m = k >= 3 ? k - 1 : 1;
  // Smallest gap, in candidate positions, that the final refinement still divides: a whole
  // position when knots must sit on candidates, 0.4 when they may fall between them.
  const double step = model->atdata == 1 ? 1.0 : 0.4;
  const bool trace = model->printLevel[6] == 1;
  double best = 0;
  // The value -1 stands for the linear term; it is replaced only once a knot set beats the best
  // statistic so far.
  basis->nProposed = -1;
  hareEnsureProposed(basis, std::max<long>(m, 3) + 2);
  const double *x;
  if (alongTime) {
    // The covariate along time is tabulated once in the shared workValues, and x then points there
    // for all ratings of this search.
    double *w = data->survData->workValues;
    hareCovariateAtTimes(v, data, w);
    x = w;
  } else {
    x = v->data;
  }
  Rater rater{data, model, basis, x, alongTime};

  if (alongTime && (v->tail == 1 || basis->nBasis >= 1) && v->nKnots == v->maxKnots) return 0;
  // The linear term first.
  if (basis->nBasis < 1 && v->tail == 0) {
    double stat;
    if (!alongTime) {
      HareSurvData *s = data->survData;
      // The linear function is x itself, so the covariate column is tested directly without spline
      // coefficients.
      getG2(data->n, s->status, s->truncStatus, x, model, s->truncated);
      stat = computeTestUp(model);
    } else {
      // A spline of order 1 is piecewise constant and has no linear function to offer.
      if (k <= 1) return 0;
      double coef[kMaxSplineOrder] = {0};
      computeTimeDerivOne(data, model, basis, 0, nullptr, coef, x);
      stat = computeTestUp(model);
    }
    // The comparison also turns a NaN statistic into 0.
    return stat > 0 ? stat : 0;
  }
  if (v->knotList == nullptr || v->knotList->count < 1) return 0;
  const double *c = v->knotList->values;
  const long L = v->knotList->count;
  const double *w = v->knotWeights;
  // The first spline functions.
  if ((basis->nBasis == 1 && v->tail == 0) || (basis->nBasis < 1 && v->tail == 1)) {
    if (v->maxKnots == 0) return 0;
    std::vector<double> cand;
    // The short list holds the first candidate, up to six at sevenths of the total weight, and the
    // last. With a total weight of 70 the targets are 10, 20, ..., 60, and b moves to the first
    // candidate whose cumulative weight reaches each.
    if (v->ruleOfSix == 1) {
      cand.push_back(c[0]);
      long b = 0;
      for (int i = 1; i <= 6; i++) {
        const double q = i / 7.0 * w[L - 1];
        while (b < L - 1 && q > w[b]) b++;
        // Heavy candidates can cover several targets, so a value is added only if it exceeds the
        // one before.
        if (c[b] > cand.back()) cand.push_back(c[b]);
      }
      cand.push_back(c[L - 1]);
    } else {
      cand.assign(c, c + L);
    }
    const long last = static_cast<long>(cand.size()) - 1;
    hareEnsureProposed(basis, m + 2);
    // Sets consist of the first m - 2 candidates, one moving candidate f and the last one. With
    // eight candidates and m = 3, f runs from 2 to 6; with m = 1 each candidate is tried alone.
    const long from = m == 1 ? 0 : m - 1, to = m == 1 ? last : last - 1;
    for (long f = from; f <= to; f++) {
      std::vector<double> set;
      if (m == 1) {
        set.push_back(cand[f]);
      } else {
        for (long i = 0; i <= m - 3; i++) set.push_back(cand[i]);
        set.push_back(cand[f]);
        set.push_back(cand[last]);
      }
      // The last candidate is appended without a duplicate test, so a set may hold a repeated
      // knot. The set is in candidate order, so comparing neighbours is enough.
      bool equal = false;
      for (size_t i = 1; i < set.size(); i++) equal = equal || set[i] == set[i - 1];
      if (equal) continue;
      const double r = rater.rate(set, m);
      // The strict comparison keeps the earliest of tied sets and rejects a NaN rating.
      if (r > best) {
        best = r;
        basis->nProposed = m;
        for (long i = 0; i < m; i++) basis->proposed[i] = set[i];
      }
    }
    return best;
  }
  if (v->nKnots >= v->maxKnots) return 0;
  const double *K = v->knots;
  const long N = v->nKnots;
  // The new knot comes first, followed by the knots that complete its function: the ends of the
  // gap for order 4 under the rule of six, otherwise the largest existing knots in descending
  // order. For knots 1, 4, 9 and a new knot 5 with m = 3 the latter gives {5, 9, 4}.
  auto trialSet = [&](double knot, double lo, double hi) {
    std::vector<double> set{knot};
    if (m == 3 && v->ruleOfSix == 1) {
      set.push_back(lo);
      set.push_back(hi);
    } else {
      for (long i = 0; i < m - 1 && i < N; i++) set.push_back(K[N - 1 - i]);
    }
    return set;
  };
  if (v->ruleOfSix == 0) {
    // With as many knots as candidates there is nothing left to try.
    if (!alongTime && N == L) return 0;
    if (!alongTime && N < k - 2) throw glmxError("Error in routine logic, key = aaa");
    if (alongTime && N < m - 1)
      throw glmxError(
          "the current number of knots in a time dependent variable is too small for basis "
          "function generation");
    for (long i = 0; i < L; i++) {
      bool existing = false;
      for (long j = 0; j < N; j++) existing = existing || K[j] == c[i];
      if (existing) continue;
      double r = rater.rate(trialSet(c[i], 0, 0), 1);
      if (alongTime) r = std::fabs(r);
      if (r > best) {
        best = r;
        basis->nProposed = 1;
        basis->proposed[0] = c[i];
      }
    }
    return best;
  }
  if (trace) glmxPrintf("\n\n========== Knot Selection: Optimizing ==========\n\n");
  // Positions are fractional indices into the candidate list, and bestY = -1 means that no gap has
  // yielded a knot yet.
  double bestY = -1, bestPl = 0, bestPh = 0;
  int bestLoK = 0, bestHiK = 0;
  auto isKnot = [&](double z) {
    for (long j = 0; j < N; j++)
      if (K[j] == z) return 1;
    return 0;
  };
  // Interpolation or rounding can land on a knot that bounds the gap; rating it 0 keeps a
  // duplicate from being accepted.
  auto rated = [&](double y, double lo, double hi, int loK, int hiK) {
    const double knot = getKnot(c, L, y);
    if ((loK && knot == lo) || (hiK && knot == hi)) return 0.0;
    double r = rater.rate(trialSet(knot, lo, hi), 1);
    return alongTime ? std::fabs(r) : r;
  };
  double lo = c[0], hiVal = c[0];
  // N knots split the candidate range into N + 1 gaps. Each gap starts where the previous one
  // ended, and the outermost ends are the first and last candidates.
  for (long i = 0; i <= N; i++) {
    lo = i == 0 ? c[0] : hiVal;
    const double hi = i == N ? c[L - 1] : K[i];
    hiVal = hi;
    const int loK = isKnot(lo), hiK = isKnot(hi);
    const double pl = dloc(c, L, lo), ph = dloc(c, L, hi);
    // Each gap is rated at one point, near the middle of its weight; a negative position means
    // that the gap is skipped.
    const double y = findY(loK, hiK, w, L, model->atdata, pl, ph, model->minDis);
    if (y < 0) continue;
    const double r = rated(y, lo, hi, loK, hiK);
    if (r > best) {
      best = r;
      bestY = y;
      bestPl = pl;
      bestPh = ph;
      bestLoK = loK;
      bestHiK = hiK;
      if (trace)
        glmxPrintf("The optimal knot is: %10.6g with rao = %10.6g\n", getKnot(c, L, y), r);
    }
  }
  if (bestY < -0.5) bestPl = bestPh = 0;
  // Halve the best gap while either half improves.
  while (bestPl + step <= bestPh) {
    const double loV = getKnot(c, L, bestPl), hiV = getKnot(c, L, bestPh);
    // The current best position bounds both halves but is only a trial, not a knot, so its flag is
    // 0 and no minDis is demanded from it.
    const double yUp = findY(0, bestHiK, w, L, model->atdata, bestY, bestPh, model->minDis);
    const double rUp = yUp < 0 ? best : rated(yUp, getKnot(c, L, bestY), hiV, 0, bestHiK);
    const double yDown = findY(bestLoK, 0, w, L, model->atdata, bestPl, bestY, model->minDis);
    const double rDown = yDown < 0 ? best : rated(yDown, loV, getKnot(c, L, bestY), bestLoK, 0);
    // A half without a position was given the value of best, which fails the strict test, so the
    // loop ends when neither half improves.
    if (!(rUp > best) && !(rDown > best)) break;
    if (rDown > best) {
      bestPh = bestY;
      bestHiK = 0;
      best = rDown;
      bestY = yDown;
    } else {
      bestPl = bestY;
      bestLoK = 0;
      best = rUp;
      bestY = yUp;
    }
  }
  // Here best is still 0 and nProposed still -1.
  if (bestY < -0.5) {
    if (trace) glmxPrintf("no acceptable knots were found\n\n");
    return best;
  }
  const double knot = getKnot(c, L, bestY);
  if (trace) glmxPrintf("The final optimal knot = %10.6g with rao = %10.6g\n\n", knot, best);
  basis->proposed[0] = knot;
  basis->nProposed = 1;
  return best;
}

}  // namespace

// ---------------------------------------------------------- knot scales
double dloc(const double *v, long L, double z) {
  // Turns a value into a fractional index, the inverse of getKnot: in {1, 3, 7} the value 5 gives
  // 1 + (5 - 3) / 4 = 1.5. Values outside the list go to the nearest end.
  if (z <= v[0]) return 0;
  if (z >= v[L - 1]) return static_cast<double>(L - 1);
  // The first v[i] above z has v[i - 1] at or below z, so the divisor is positive even if the list
  // holds repeats.
  for (long i = 1; i < L; i++)
    if (z < v[i]) return static_cast<double>(i - 1) + (z - v[i - 1]) / (v[i] - v[i - 1]);
  return static_cast<double>(L - 1);
}

double getKnot(const double *v, long L, double y) {
  // Settling both ends first keeps i + 1 inside the list for the interpolation: position 1.5 in
  // {1, 3, 7} gives 0.5 * 3 + 0.5 * 7 = 5.
  if (y <= 0) return v[0];
  if (y >= static_cast<double>(L - 1)) return v[L - 1];
  const long i = static_cast<long>(std::floor(y));
  const double f = y - static_cast<double>(i);
  return (1 - f) * v[i] + f * v[i + 1];
}

double loctocum(const double *w, long L, int atdata, double y) {
  if (y > static_cast<double>(L - 1)) y = static_cast<double>(L - 1);
  // With knots restricted to candidates the cumulative weight is a step function: position 1.5
  // reads w[1] rather than a mean of w[1] and w[2].
  if (atdata == 1) return w[static_cast<long>(std::floor(y < 0 ? 0 : y))];
  if (y <= 0) return w[0];
  if (y >= static_cast<double>(L - 1)) return w[L - 1];
  const long i = static_cast<long>(std::floor(y));
  const double f = y - static_cast<double>(i);
  return (1 - f) * w[i] + f * w[i + 1];
}

// Goes from cumulative weight back to position. For w = {0, 4, 10, 20} and c = 7 it returns 2 with
// atdata equal to 1, the first candidate reaching 7, and otherwise 1 + 3 / 6 = 1.5.
double cumtoloc(const double *w, long L, int atdata, double c) {
  if (c <= w[0]) return 0;
  if (c >= w[L - 1]) return static_cast<double>(L - 1);
  for (long i = 1; i <= L - 2; i++)
    if (c <= w[i]) {
      if (atdata == 1) return static_cast<double>(i);
      return static_cast<double>(i - 1) + (c - w[i - 1]) / (w[i] - w[i - 1]);
    }
  return static_cast<double>(L - 1);
}

double findY(int loIsKnot, int hiIsKnot, const double *w, long L, int atdata, double lo,
             double hi, double minDis) {
  // A negative result tells the caller that there is no position to rate; positions less than one
  // candidate step apart are dismissed at once.
  if (hi - lo < 1) return -1;
  const double cl = loctocum(w, L, atdata, lo), ch = loctocum(w, L, atdata, hi);
  double mid = (cl + ch) / 2;
  // The middle is pushed up to keep minDis from a lower knot, and then must still clear an upper
  // one. With weights 10 and 18 at the ends and minDis = 5, the middle 14 moves to 15, which is 3
  // from the upper end, so a knot there rejects the gap.
  if (loIsKnot == 1 && mid - cl < minDis) mid = cl + minDis;
  if (hiIsKnot == 1 && ch - mid < minDis) return -1;
  double y = cumtoloc(w, L, atdata, mid);
  y = std::clamp(y, 0.0, static_cast<double>(L - 1));
  if (atdata != 1) return y;
  // The small offset keeps a position such as 2.9999 from being truncated to 2.
  auto at = [](double z) { return static_cast<long>(z + 0.001); };
  const long ilo = at(lo), ihi = at(hi);
  long iy = at(y);
  // Rounding to a candidate can bring the position too close to the lower knot again, so it walks
  // up until minDis of weight lies between them.
  if (loIsKnot) {
    while (w[iy] - w[ilo] < minDis && iy < ihi) iy++;
    if (iy >= ihi) return -1;
    if (hiIsKnot != 1) return -1;
    if (w[ihi] - w[iy] < minDis) return -1;
    return static_cast<double>(iy);
  }
  if (hiIsKnot != 1) return -1;
  while (w[ihi] - w[iy] < minDis && iy > ilo) iy--;
  if (iy <= ilo) return -1;
  return static_cast<double>(iy);
}

// --------------------------------------------------------------- routines
void hareAllocateSpline(HareBasisFun *basis) {
  const HareDataVector *v = basis->vectors[0];
  // Sizes come from the current nBasis and nKnots, so both must be set before the call. Each of
  // the N + 1 regions has k slots of k coefficients: k = 4 and N = 3 give 16 map entries and 64
  // coefficients.
  const long k = v->order, nb = std::max<long>(basis->nBasis, 1), N = v->nKnots;
  basis->tpCoef = hareNew<double>(k * nb);
  basis->tailKind = hareNew<int>(nb);
  basis->knotAt = hareNew<double *>(nb);
  basis->regionMap = hareNew<long>(k * (N + 1));
  basis->polyCoef = hareNew<double>(k * k * (N + 1));
}

void getPS(HareBasisFun *basis, double *, HareDesign *design, long) {
  writeSpline(basis, basis->vectors[0]->data, design);
}

void getTPS(HareBasisFun *basis, double *times, HareDesign *design, long) {
  // Unlike getPS this needs the times, one for each design row, because the covariate's value
  // differs from time to time.
  if (basis->nBasis < 1) return;
  std::vector<double> x(static_cast<size_t>(design->rows));
  valuesAt(basis, times, design->rows, x.data());
  writeSpline(basis, x.data(), design);
}

void firstDerivPS(long caseIndex, HareDesign *design, HareBasisFun *basis, double *scale,
                  double *out) {
  // These functions are constant along time, so each derivative is the case's design value times
  // the one factor scale[0].
  for (long f = 0; f < basis->nBasis; f++)
    out[f] = scale[0] * design->values[caseIndex + design->rows * (basis->firstCoef + f)];
}

void getPolyTimePS(long, long, long, HareBasisFun *basis, double *coefficients, long *length,
                   double t, double *out) {
  const HareDataVector *v = basis->vectors[0];
  const long k = v->order;
  *length = k;
  const long r = findRegion(v->nKnots, v->knots, t);
  // The region is kept for firstDerivTimePS, which does not search again; it must therefore run
  // after this call for the same stretch of time.
  basis->dropIndex = r;
  for (long i = 0; i < k; i++) out[i] = 0;
  for (long s = 0; s < k; s++) {
    const long f = basis->regionMap[(r + 1) * k + s];
    if (f < 1) continue;
    const double *P = basis->polyCoef + ((r + 1) * k + s) * k;
    // The functions that are active in the region are added, weighted by their coefficients, into
    // one polynomial in t.
    for (long i = 0; i < k; i++) out[i] += coefficients[f - 1] * P[i];
  }
}

void firstDerivTimePS(long, HareDesign *, HareBasisFun *basis, double *g, double *out) {
  const HareDataVector *v = basis->vectors[0];
  const long k = v->order;
  basis->polyLen = k;
  const long r = basis->dropIndex + 1;
  for (long s = 0; s < k; s++) {
    const long f = basis->regionMap[r * k + s];
    if (f < 1) continue;
    const double *P = basis->polyCoef + (r * k + s) * k;
    double sum = 0;
    for (long j = 0; j < k; j++) {
      basis->polyOut[s * k + j] = P[j];
      // Coefficients run from the highest power down while g starts at power 0, so the indices run
      // in opposite directions: for k = 4, P[0] meets g[3] and P[3] meets g[0].
      sum += P[j] * g[k - 1 - j];
    }
    // Contributions are added to what out already holds, so the caller decides when to clear it.
    out[f - 1] += sum;
  }
}

void getPolyTPS(long caseIndex, long, long piece, HareBasisFun *basis, double *coefficients,
                long *length, double t, double *out) {
  const HareDataVector *v = basis->vectors[0];
  const long k = v->order;
  // Each case owns two numbers in caseCoef, the linear piece of its covariate in t; firstDerivTPS
  // reads them again for the same case.
  double *lin = basis->caseCoef + caseIndex * 2;
  const double value = getInterpolant(caseIndex, v->interpOrder, piece, v, lin, t);
  basis->tValue = value;
  const long r = findRegion(v->nKnots, v->knots, value);
  basis->dropIndex = r;
  // This polynomial is in the covariate, not in time; substituting the linear piece below turns it
  // into one in t.
  double poly[kMaxSplineOrder] = {0};
  for (long s = 0; s < k; s++) {
    const long f = basis->regionMap[(r + 1) * k + s];
    if (f < 1) continue;
    const double *P = basis->polyCoef + ((r + 1) * k + s) * k;
    for (long i = 0; i < k; i++) poly[i] += coefficients[f - 1] * P[i];
  }
  long two = 2;
  compoundPoly(&k, poly, &two, lin, length, out);
}

void firstDerivTPS(long caseIndex, HareDesign *, HareBasisFun *basis, double *g, double *out) {
  const HareDataVector *v = basis->vectors[0];
  const long k = v->order;
  const double *lin = basis->caseCoef + caseIndex * 2;
  // Relies on the region and the linear piece left behind by getPolyTPS, which has to run first
  // for this case and piece.
  const long r = basis->dropIndex + 1;
  long two = 2, len = 0;
  for (long s = 0; s < k; s++) {
    const long f = basis->regionMap[r * k + s];
    if (f < 1) continue;
    const double *P = basis->polyCoef + (r * k + s) * k;
    double *row = basis->polyOut + s * k;
    compoundPoly(&k, P, &two, lin, &len, row);
    double sum = 0;
    // The row is now a polynomial in t, so it pairs with the moments in reverse, as in
    // firstDerivTimePS, over the length that compoundPoly reported.
    for (long j = 0; j < len; j++) sum += row[j] * g[len - 1 - j];
    out[f - 1] += sum;
  }
  basis->polyLen = k;
}

void addBasisPS(HareBasisFun *basis, HareModel *model) {
  HareDataVector *v = basis->vectors[0];
  const long k = v->order, np = basis->nProposed;
  long N;
  if (np == -1) {
    N = 0;
    basis->nBasis = 1;
    v->nKnots = 0;
    v->nLevel = 0;
  } else {
    N = v->nKnots + np;
    // Three first knots at order 4 give 3 - 4 + 3 = 2 functions, the linear one and one spline, or
    // 1 with a tail of kind 1. Each further knot adds one function.
    basis->nBasis = N - k + 3 - (v->tail == 1 ? 1 : 0);
  }
  v->nBasis = basis->nBasis;
  double *knots = hareNew<double>(N);
  long *level = hareNew<long>(N);
  for (long i = 0; i < v->nKnots; i++) {
    knots[i] = v->knots[i];
    // A knot without a recorded level gets 1, which marks it as removable.
    level[i] = v->level != nullptr && i < v->nLevel ? v->level[i] : 1;
  }
  long count = np == -1 ? 0 : v->nKnots;
  for (long p = 0; p < (np > 0 ? np : 0); p++) {
    const double z = basis->proposed[p];
    // Inserting each new knot at its place keeps the list ascending, whatever the order of the
    // proposal, and moves the levels along with the knots.
    long at = 0;
    while (at < count && knots[at] < z) at++;
    for (long i = count; i > at; i--) {
      knots[i] = knots[i - 1];
      level[i] = level[i - 1];
    }
    knots[at] = z;
    level[at] = 1;
    count++;
  }
  v->knots = knots;
  v->level = level;
  v->nKnots = count;
  v->nLevel = count;
  // Must follow the updates of nBasis and nKnots, which determine the array sizes.
  hareAllocateSpline(basis);
  // One coefficient is added in each case: the first three knots at order 4 take the term from 1
  // function to 2, not to 4.
  model->dim += 1;
}

void deleteBasisPS(HareBasisFun *basis, HareModel *model) {
  HareDataVector *v = basis->vectors[0];
  const long k = v->order, nb = basis->nBasis, np = basis->nProposed;
  long N, nbNew;
  bool keepDim = false;
  if (nb != 1 && np != -1) {
    N = v->nKnots - np;
    // Removing the last knots of a term without a tail brings back the linear function. With four
    // knots, order 4 and one dropped, 3 - 4 + 3 = 2 functions remain.
    nbNew = N == 0 && v->tail == 0 ? 1 : N - k + 3 - (v->tail == 1 ? 1 : 0);
  } else if ((v->nKnots >= 1 && v->level[0] == 0) || (v->nKnots < 1 && v->linearLevel == 0)) {
    // A level of 0 protects the term, so its knots, functions and the model dimension stay as they
    // are.
    N = v->nKnots;
    nbNew = v->nKnots >= 1 ? v->nKnots - k + 3 - (v->tail == 1 ? 1 : 0) : nb;
    keepDim = true;
  } else {
    N = 0;
    nbNew = 0;
  }
  long kept = 0;
  for (long i = 0; i < v->nKnots; i++) {
    bool drop = false;
    // Knots are matched by exact value, which works because getWorstBasisPS copies them from this
    // same list. A negative np matches nothing.
    for (long p = 0; p < np; p++) drop = drop || v->knots[i] == basis->proposed[p];
    if (drop && !keepDim) continue;
    v->knots[kept] = v->knots[i];
    if (v->level != nullptr) v->level[kept] = v->level[i];
    kept++;
  }
  if (N == 0) kept = 0;
  basis->nBasis = nbNew;
  v->nBasis = nbNew;
  v->nKnots = v->nLevel = kept;
  if (nbNew > 0) hareAllocateSpline(basis);
  if (!keepDim) model->dim -= 1;
}

double getWorstBasisPS(HareBasisFun *basis, HareData *, HareModel *model) {
  HareDataVector *v = basis->vectors[0];
  basis->nProposed = -1;
  // With one function left the whole term is at stake, so it must not carry products and its level
  // must allow removal.
  if (basis->nBasis == 1) {
    if (dependentInModel(basis)) return kHareNoRemove;
    if (v->nKnots < 1) {
      if (v->linearLevel == 0) {
        basis->nProposed = -2;
        return kHareNoRemove;
      }
    } else {
      if (v->level[0] != 1) {
        basis->nProposed = 0;
        return kHareNoRemove;
      }
      hareEnsureProposed(basis, v->nKnots + 2);
      // A single function goes together with all its knots, so all of them are proposed.
      basis->nProposed = v->nKnots;
      for (long i = 0; i < v->nKnots; i++) basis->proposed[i] = v->knots[i];
    }
    return hareWald(basis, model, 0);
  }
  if (basis->nBasis < 2) return kHareNoRemove;
  const long P = v->nKnots + 2, nb = basis->nBasis, dim = model->dim, c0 = basis->firstCoef;
  std::vector<double> p(static_cast<size_t>(P)), T(static_cast<size_t>(P * nb));
  // Rewrites the coefficients in the truncated power basis, where each knot has a coefficient of
  // its own. The first two rows are not knots, so knot j is found in row j + 2.
  getPowerBasis(basis, model->beta + c0, p.data(), T.data());
  double best = kHareNoRemove;
  hareEnsureProposed(basis, v->nKnots + 2);
  for (long j = 0; j < v->nKnots; j++) {
    const long i = j + 2;
    if (usedByProducts(basis, v->knots[j])) continue;
    double q = 0;
    for (long a = 0; a < nb; a++)
      for (long b = 0; b < nb; b++)
        q += T[a * P + i] * model->hessian[(c0 + a) * dim + (c0 + b)] * T[b * P + i];
    // A Wald statistic for the knot's coefficient: the squared estimate over its quadratic form in
    // the hessian, so 3 with q = 4 gives 2.25. The smallest value marks the knot that matters
    // least.
    const double W = p[i] * p[i] / q;
    // Written as a negation so that a NaN, for instance from 0 / 0, is skipped too.
    if (!(W < best)) continue;
    // Two functions without a tail are the linear one and one spline. Dropping the spline frees
    // all its knots, so those with level 1 are proposed together.
    if (nb == 2 && v->tail != 1) {
      long count = 0;
      for (long l = 0; l < v->nKnots; l++)
        if (v->level[l] == 1) basis->proposed[count++] = v->knots[l];
      if (count > 0) {
        best = W;
        basis->nProposed = count;
      }
    } else if (v->level[j] == 1) {
      basis->nProposed = 1;
      basis->proposed[0] = v->knots[j];
      best = W;
    }
  }
  return best;
}

double getNewBasisPS(HareBasisFun *basis, HareData *data, HareModel *model) {
  return searchKnots(basis, data, model, false);
}

double getNewBasisTPS(HareBasisFun *basis, HareData *data, HareModel *model) {
  return searchKnots(basis, data, model, true);
}

void computePS(double *x, long *n, long *k, long *tail, long *nBasis, long *nKnots,
               double *knots, double *out) {
  const s_arg_check check("computePS");
  const long count = check.size(n, "n");
  check(k, 1, "k");
  check(tail, 1, "tail");
  const long nb = check.size(nBasis, "nBasis");
  const long nk = check.size(nKnots, "nKnots");
  check(x, count, "x");
  check(knots, nk, "knots");
  // The product is formed in double so that a large count cannot overflow long before the check
  // sees it.
  check(out, static_cast<double>(count) * static_cast<double>(nb), "out");
  // The message is carried out of the try block so that glmxRaise runs after the vectors have been
  // destroyed.
  const char *failure = nullptr;
  try {
    if (*k < 1 || *k > kMaxSplineOrder) throw glmxError("spline order must be between 1 and 8.");
    // Every coded function reads up to k + 1 knots from its first one.
    long need = nb < 1 ? 0 : *tail == 1 ? nb + *k - 2 : nb == 1 ? 0 : nb + *k - 3;
    // Inverts the count used in addBasisPS: five functions of order 4 need 5 + 4 - 3 = 6 knots, or
    // 7 with a tail of kind 1, while the lone linear function needs none.
    if (need > nk) throw glmxError("too few knots for the spline basis.");
    // Temporary records wrap the caller's arrays without copying them, and just the fields needed
    // to evaluate the basis are set.
    HareDataVector v{};
    v.order = *k;
    v.tail = static_cast<int>(*tail);
    v.nKnots = *nKnots;
    v.knots = knots;
    v.data = x;
    HareDataVector *vp = &v;
    HareBasisFun b{};
    b.nVector = 1;
    b.vectors = &vp;
    b.nBasis = *nBasis;
    // The work arrays have the sizes used in hareAllocateSpline but live in vectors, so they are
    // released on failure as well.
    std::vector<double> tp(static_cast<size_t>(*k * std::max<long>(*nBasis, 1)));
    std::vector<int> kinds(static_cast<size_t>(std::max<long>(*nBasis, 1)));
    std::vector<double *> at(kinds.size());
    std::vector<long> map(static_cast<size_t>(*k * (*nKnots + 1)));
    std::vector<double> poly(static_cast<size_t>(*k * *k * (*nKnots + 1)));
    b.tpCoef = tp.data();
    b.tailKind = kinds.data();
    b.knotAt = at.data();
    b.regionMap = map.data();
    b.polyCoef = poly.data();
    HareDesign d{*n, 0, out};
    // No times are needed, since getPS reads the fixed values in v.data; the columns go straight
    // into out.
    getPS(&b, nullptr, &d, 0);
  } catch (glmxError &e) {
    failure = e.message;
  }
  if (failure != nullptr) glmxRaise(failure);
}
