// Interpolants of time-dependent covariates, polynomial products and
// compositions, and knot crossings of a linearly moving covariate.
#include "glmx/hare/hare_time.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "glmx/hare/hare_data.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"

namespace {

// The three interpolants throw these glmxError messages when no value can be formed. They test for
// an empty series before lastBefore runs, because lastBefore reads time[count - 1].
const char kNoData[] = "an observation on a time dependent predictor contains no data";
const char kAllMissing[] =
    "all observed data on a time dependent predictor is missing for at least one subject";

// Last index whose time lies strictly before t; count - 1 from the last
// time point on.
long lastBefore(long count, const double *time, double t) {
  // Times must ascend and count must be at least 1. With times 1, 3, 5, t = 3 gives 0, t = 1 gives
  // -1, and t = 5 or later gives 2, so only the last point counts as passed when t equals it.
  if (t >= time[count - 1]) return count - 1;
  long r = -1;
  while (r + 1 < count && time[r + 1] < t) r++;
  return r;
}

}  // namespace

double getLinearInterpolant(const HareSeries *series, const HareSeries *times, const double *t,
                            double *piece) {
  piece[0] = piece[1] = 0;
  const long count = series->count;
  if (count == 0) throw glmxError(kNoData);
  const double *v = series->values, *tm = times->values;
  long r = lastBefore(count, tm, *t);
  // b steps back and f below steps forward over missing values, so a gap is bridged by the nearest
  // observed neighbours. With times 0, 2, 4 and values 1, NaN, 5, t = 3 gives r = 1, b = 0, f = 2,
  // slope 1, intercept 1 and value 4.
  long b = r;
  while (b >= 0 && std::isnan(v[b])) b--;
  // From the last time point on, the last observed value is held and the slope stays 0.
  if (r == count - 1) {
    if (b < 0) throw glmxError(kAllMissing);
    piece[1] = v[b];
    return v[b];
  }
  long f = r + 1;
  while (f < count && std::isnan(v[f])) f++;
  if (b >= 0 && f < count) {
    double slope = (v[f] - v[b]) / (tm[f] - tm[b]);
    piece[0] = slope;
    piece[1] = v[b] - slope * tm[b];
    return slope * *t + piece[1];
  }
  if (b >= 0) {
    piece[1] = v[b];
    return v[b];
  }
  // Nothing is observed before t, so the first later observation is carried back as a constant.
  if (f < count) {
    piece[1] = v[f];
    return v[f];
  }
  throw glmxError(kAllMissing);
}

double getConstInterpolant(const HareSeries *series, const HareSeries *times, const double *t) {
  const long count = series->count;
  if (count == 0) throw glmxError(kAllMissing);
  // There is no carrying back here: a t with no observed value before it throws, even if later
  // points hold data.
  long r = lastBefore(count, times->values, *t);
  while (r >= 0 && std::isnan(series->values[r])) r--;
  if (r < 0) throw glmxError(kAllMissing);
  return series->values[r];
}

double getCubicInterpolant(const HareSeries *series, const HareSeries *times, const double *t,
                           double *coef) {
  double at = *t;
  getSingleAkimaCoef(&at, series, series->values, times->values, coef);
  // The piece is a cubic in t minus the observed point it starts from: the
  // last non-missing point at or before t.  Evaluating it there (rather
  // than in the interval left of t) keeps a point of the series exact.
  const long count = series->count;
  const long r = findRegion(count, times->values, at);
  const long i = r < count - 1 ? kDown(series->values, r) : r;
  // With no observed point to start from, or from the last time point on, there is no offset h to
  // evaluate at, and the constant term is the value.
  if (i < 0 || i >= count - 1) return coef[3];
  const double h = at - times->values[i];
  return ((coef[0] * h + coef[1]) * h + coef[2]) * h + coef[3];
}

void multiplyPoly(const long *na, const double *a, const long *nb, const double *b, long *nc,
                  double *c) {
  *nc = *na + *nb - 1;
  // c is cleared before a and b are read, so it must not overlap either, and it needs room for na
  // + nb - 1 entries. (1, 1) times (1, -1) gives (1, 0, -1).
  for (long k = 0; k < *nc; k++) c[k] = 0;
  for (long i = 0; i < *na; i++) {
    if (a[i] == 0) continue;  // a missing coefficient is not 0 and is kept
    for (long j = 0; j < *nb; j++) c[i + j] += a[i] * b[j];
  }
}

void compoundPoly(const long *n, const double *p, const long *len, const double *lin,
                  long *outLen, double *out) {
  const long np = *n;
  *outLen = (np - 1) * (*len - 1) + 1;
  for (long k = 0; k < *outLen; k++) out[k] = 0;
  if (np < 1) return;
  // power holds (s t + c)^(k-1), right-aligned in np entries.
  std::vector<double> power(static_cast<size_t>(np), 0.0), next(power.size());
  // Right alignment puts the constant term in the last entry, so the first power is the polynomial
  // 1.
  power[np - 1] = 1;
  const double s = lin[0], c = lin[1];
  double *tail = out + (*outLen - np);
  for (long k = 1; k <= np; k++) {
    // p has its leading coefficient first, so p[np - k] belongs to degree k - 1, the degree that
    // power holds in this pass.
    double coef = p[np - k];
    for (long d = np - k; d < np; d++) tail[d] += coef * power[d];
    if (k == np) break;
    // multiply by (s t + c): every power shifts one place up
    for (long d = 0; d < np; d++) next[d] = c * power[d] + (d + 1 < np ? s * power[d + 1] : 0);
    power.swap(next);
  }
}

long getLinearTime(const double *lin, long nKnots, const double *knots, double t,
                   double *crossing) {
  const double s = lin[0], c = lin[1];
  long r = findRegion(nKnots, knots, s * t + c);
  *crossing = 0;
  // A rising covariate meets the knot above its region next, a falling one the knot that bounds
  // its region below. With slope 0 it meets none and crossing stays 0.
  if (s > 0) {
    if (r < nKnots - 1) {
      *crossing = (knots[r + 1] - c) / s;
      if (std::fabs(*crossing - t) < 1e-6 * std::fabs(t)) {
        r += 1;
        *crossing = r + 1 < nKnots ? (knots[r + 1] - c) / s : 0;
      }
    }
  } else if (s < 0) {
    if (r >= 0) {
      *crossing = (knots[r] - c) / s;
      // A crossing that equals t up to rounding is the knot just reached, so the region moves past
      // it and the following knot is used. With knots 1, 2, 3, lin = (-1, 4) and t = 2, the
      // crossing at 2 is dropped, and region 0 and crossing 3 are returned.
      if (std::fabs(*crossing - t) < 1e-6 * std::fabs(t)) {
        r -= 1;
        *crossing = r >= 0 ? (knots[r] - c) / s : 0;
      }
    }
  }
  return r;
}

double getInterpolant(long caseIndex, long /*ignored*/, long piece, const HareDataVector *vector,
                      double *lin, double t) {
  // The entry must exist for this case; linearPiece below is the variant that tests for null.
  // Coefficients start at entry[2], so piece 1 has its slope in entry[4] and its intercept in
  // entry[5].
  const double *entry = vector->interpCoef[caseIndex];
  const long nPieces = static_cast<long>(entry[1]);
  if (piece < 0 || piece >= nPieces) {
    // Outside the pieces lin is still filled, with slope 0, so a caller can compose a polynomial
    // with it as with any other piece.
    lin[0] = 0;
    lin[1] = piece < 0 ? vector->firstValue[caseIndex] : vector->lastValue[caseIndex];
    return lin[1];
  }
  const long order = static_cast<long>(entry[0]);
  if (order != 2) throw glmxError("cubic interpolation is not available for time dependent terms");
  lin[0] = entry[2 + 2 * piece];
  lin[1] = entry[3 + 2 * piece];
  return lin[0] * t + lin[1];
}

namespace {

// The linear piece number piece of a case's series, or false when the
// case's interpolant is not piecewise linear there.
bool linearPiece(const HareDataVector *v, long caseIndex, long piece, double *lin) {
  // Returning false also covers the constant stretches before the first and after the last piece,
  // where no knot can be crossed.
  if (v->interpCoef == nullptr || v->interpCoef[caseIndex] == nullptr) return false;
  const double *entry = v->interpCoef[caseIndex];
  if (static_cast<long>(entry[0]) != 2 || piece < 0 || piece >= static_cast<long>(entry[1]))
    return false;
  lin[0] = entry[2 + 2 * piece];
  lin[1] = entry[3 + 2 * piece];
  return true;
}

}  // namespace

void buildTimeGrid(long nA, const double *A, long nB, const double *B, long status,
                   long truncStatus, double time, double time2, double truncTime,
                   double truncTime2, long caseIndex, const HareModel *model, long *gridCount,
                   double **gridTime, int **gridType, long *gridCapacity, long nExtra,
                   const double *extra, const HareDataVector *vector) {
  double ends[4];
  int nEnds = 0;
  ends[nEnds++] = time;
  if (status == 3) ends[nEnds++] = time2;
  if (truncStatus != 1 && truncStatus >= 0) ends[nEnds++] = truncTime;
  if (truncStatus == 3) ends[nEnds++] = truncTime2;
  // Only the largest end has to be in front, since it closes the grid. The others may stay
  // unordered because each round picks the smallest one beyond cur.
  for (int k = 1; k < nEnds; k++)
    if (ends[k] > ends[0]) std::swap(ends[k], ends[0]);
  const double last = ends[0];

  double cur = 0;
  long ia = 0, ib = 0;
  *gridCount = 0;
  // Each round proposes the nearest of several kinds of break after cur. If the last end is not
  // above 0, the grid stays empty.
  while (last > cur) {
    double next = last;
    for (int k = 1; k < nEnds; k++)
      if (ends[k] > cur && ends[k] < next) next = ends[k];
    if (nExtra > 0) {
      for (long k = 0; k < nExtra; k++)
        if (extra[k] > cur && extra[k] < next) next = extra[k];
    } else if (nExtra < 0 && ia > 0 && vector != nullptr && !vector->time) {
      double lin[2], crossing = 0;
      if (linearPiece(vector, caseIndex, ia - 1, lin)) {
        getLinearTime(lin, -nExtra, extra, cur, &crossing);
        if (crossing > cur && crossing < next) next = crossing;
      }
    }
    // type adds 1 for a knot from B and 2 for a series point from A, so 3 means both coincide.
    // With last end 5, A = 0, 2 and B = 2, 3, and no other breaks, the grid is 0, 2, 3, 5 with
    // types 2, 3, 1, 0.
    int type = 0;
    if (ia < nA) {
      if (A[ia] < next) next = A[ia];
      if (ib < nB && B[ib] <= next) {
        next = B[ib];
        type = 1;
      }
      if (A[ia] == next) type += 2;
    } else if (ib < nB && B[ib] < next) {
      next = B[ib];
      type = 1;
    }
    // Between two series points a covariate moves linearly and may cross one of its own knots,
    // which changes its spline polynomial, so the grid has to break there too.
    if (ia > 0 && ia < nA && model != nullptr) {
      for (long r = 0; r < model->nActiveTime; r++) {
        const HareBasisFun *rec = model->activeTime[r];
        for (long j = 0; j < rec->nVector; j++) {
          const HareDataVector *v = rec->vectors[j];
          if (v == nullptr || v->time || !v->timeDependent || v->nKnots < 1) continue;
          double lin[2], crossing = 0;
          if (!linearPiece(v, caseIndex, ia - 1, lin)) continue;
          getLinearTime(lin, v->nKnots, v->knots, cur, &crossing);
          // An earlier crossing displaces the point chosen above. Resetting type keeps ia and ib
          // where they are, so that point is met again in a later round.
          if (crossing > cur && crossing < next) {
            next = crossing;
            type = 0;
          }
        }
      }
    }
    if (type == 1 || type == 3) ib++;
    if (type == 2 || type == 3) ia++;
    // Growing may move both arrays, so callers must use the pointers and capacity written back
    // here, not copies taken before the call.
    if (*gridCount >= *gridCapacity) {
      long room = *gridCapacity > 0 ? 2 * *gridCapacity : 16;
      *gridTime = static_cast<double *>(
          S_realloc(*gridTime, room, *gridCapacity, static_cast<int>(sizeof(double)), S_evaluator));
      *gridType = static_cast<int *>(
          S_realloc(*gridType, room, *gridCapacity, static_cast<int>(sizeof(int)), S_evaluator));
      *gridCapacity = room;
    }
    (*gridTime)[*gridCount] = next;
    (*gridType)[*gridCount] = type;
    ++*gridCount;
    cur = next;
  }
}

void splitLinearPredictor(const HareModel *model, const HareDesign *design, double *etaFixed,
                          double *etaTime) {
  const long n = design->rows;
  // Both parts start at zero so that records without a getTerm function leave no trace in either.
  for (long j = 0; j < n; j++) etaFixed[j] = etaTime[j] = 0;
  for (long a = 0; a < model->nActive; a++) {
    HareBasisFun *r = model->active[a];
    if (r->getTerm == nullptr) continue;
    // The design is stored by column with n rows, so a record's block starts n * firstCoef doubles
    // in. The same offset finds its coefficients in beta.
    r->getTerm(n, design->values + n * r->firstCoef, r, model->beta + r->firstCoef,
               r->timeFlag ? etaTime : etaFixed);
  }
}

void getBasisTimePoly(long nKnots, const double *knots, const double *coef, long piece,
                      long caseIndex, const HareDataVector *vector, double t, double *out) {
  const long k = vector->order;
  if (k < 1 || k > kMaxSplineOrder) throw glmxError("spline order must be between 1 and 8.");
  double lin[2] = {1, 0};
  // v is the covariate's value at t: t itself on the time axis, otherwise the value on the case's
  // linear piece, whose slope and intercept stay in lin for the composition at the end.
  double v = t;
  if (!vector->time) v = getInterpolant(caseIndex, 0, piece, vector, lin, t);
  double poly[kMaxSplineOrder] = {0};
  if (nKnots > 0) {
    for (long j = 0; j <= k - 2 && j < nKnots; j++) {
      // Whether a truncated power is active is decided once, at t. The polynomial therefore holds
      // only until the covariate crosses its next knot.
      if (!(v >= knots[j])) continue;
      const double c = j == 0 ? 1 : coef[j - 1];
      double power = 1, binom = 1;  // (-knots[j])^i and C(k - 1, i)
      // Expands c * (x - knots[j])^(k - 1) by the binomial theorem, leading coefficient first. For
      // k = 3, c = 1 and a knot at 2 this adds 1, -4, 4.
      for (long i = 0; i <= k - 1; i++) {
        poly[i] += c * binom * power;
        power *= -knots[j];
        binom = binom * static_cast<double>(k - 1 - i) / static_cast<double>(i + 1);
      }
    }
    // Entry k - 2 is the coefficient of the first power, so this adds a linear term whichever
    // knots are active.
    if (vector->tail == 1 && k >= 2) poly[k - 2] += coef[k - 2];
  } else {
    poly[k - 1] = 1;
  }
  if (vector->time) {
    for (long i = 0; i < k; i++) out[i] = poly[i];
    return;
  }
  // poly is in powers of the covariate; putting s t + c in its place turns it into a polynomial in
  // time.
  long len = vector->interpOrder, outLen = 0;
  compoundPoly(&k, poly, &len, lin, &outLen, out);
}

namespace {

// The slots of a record in the current piece: the function number (0 for
// an empty slot) and the count of slots.
long recordSlots(const HareBasisFun *r, std::vector<long> &f) {
  f.clear();
  // For a single covariate, dropIndex selects the row of regionMap, and that row must be set for
  // the current piece before the call. Product records use all their functions in order.
  if (r->nVector == 1) {
    const long k = r->vectors[0]->order;
    for (long s = 0; s < k; s++) f.push_back(r->regionMap[r->dropIndex * k + s]);
  } else {
    for (long s = 0; s < r->nBasis; s++) f.push_back(s + 1);
  }
  return static_cast<long>(f.size());
}

}  // namespace

void addPolyProductMoments(const HareBasisFun *record1, const HareBasisFun *record2,
                           const double *moments, long stride, double *out) {
  std::vector<long> f1, f2;
  const long n1 = recordSlots(record1, f1), n2 = recordSlots(record2, f2);
  const long l1 = record1->polyLen, l2 = record2->polyLen;
  std::vector<double> product(static_cast<size_t>(std::max(1L, l1 + l2 - 1)));
  for (long i = 0; i < n1; i++) {
    // Function numbers start at 1, which leaves 0 free to mark an empty slot and explains the - 1
    // when a coefficient index is formed.
    if (f1[i] == 0) continue;
    const long c1 = record1->firstCoef + f1[i] - 1;
    for (long j = 0; j < n2; j++) {
      if (f2[j] == 0) continue;
      const long c2 = record2->firstCoef + f2[j] - 1;
      long len = 0;
      multiplyPoly(&l1, record1->polyOut + i * l1, &l2, record2->polyOut + j * l2, &len,
                   product.data());
      double sum = 0;
      // The product has its leading coefficient first while moments ascends by power, so the two
      // run in opposite directions. A product (1, -2, 0) gives moments[2] - 2 * moments[1].
      for (long d = 0; d < len; d++) sum += product[d] * moments[len - 1 - d];
      out[c2 * stride + c1] += sum;
    }
  }
}

void setCrossBlock(const HareBasisFun *record1, const HareBasisFun *record2,
                   const HareDesign *design, long row, const double *values,
                   const double *weight, long stride, double *out) {
  const long n = design->rows;
  const double *X = design->values;
  const long c1 = record1->firstCoef, c2 = record2->firstCoef;
  for (long i = c1; i < c1 + record1->nBasis; i++)
    for (long j = c2; j < c2 + record2->nBasis; j++) {
      // Entries are overwritten, not added to, and weight enters only when neither record has
      // timeFlag set. values is indexed by coefficient, like the design columns.
      double &o = out[i + stride * j];
      if (!record1->timeFlag && !record2->timeFlag)
        o = X[row + n * i] * X[row + n * j] * *weight;
      else if (!record1->timeFlag)
        o = X[row + n * i] * values[j];
      else
        o = X[row + n * j] * values[i];
    }
}
