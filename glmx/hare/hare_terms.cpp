// Building the terms of a hazard-regression model: the intercept, one
// record per covariate with the routine table of its kind, the pairs that
// may interact; the design builder that evaluates every term at the
// observations; and the candidate knot lists of the spline terms.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "glmx/hare/hare_fit.h"
#include "glmx/hare/hare_time.h"
#include "core/memory/object.h"

namespace {

// One table for the whole process. The pair records point their regionMap at it, so a write
// through one of them would show in the others.
long *sharedSlots = nullptr;
long sharedSlotCount = 0;

bool isNA(double x) { return std::isnan(x); }

// Fills the whole routine table in one go. buildDesign and the selection steps call through these
// pointers without a null test, so a record needs its table before it is used.
void setRoutines(HareBasisFun *b, decltype(HareBasisFun::get) get,
                 decltype(HareBasisFun::addBasis) add, decltype(HareBasisFun::deleteBasis) del,
                 decltype(HareBasisFun::getWorstBasis) worst,
                 decltype(HareBasisFun::getNewBasis) next, decltype(HareBasisFun::getTerm) term,
                 decltype(HareBasisFun::getPoly) poly, decltype(HareBasisFun::firstDeriv) deriv) {
  b->get = get;
  b->addBasis = add;
  b->deleteBasis = del;
  b->getWorstBasis = worst;
  b->getNewBasis = next;
  b->getTerm = term;
  b->getPoly = poly;
  b->firstDeriv = deriv;
}

// Number of polynomial coefficients in time that a covariate contributes, or 0 if it doesn't vary
// with time. A product of polynomials has degree d1 + d2 and one constant, so the constant is
// counted for the first factor only. Order 4 with interpOrder 2 gives 3 * 1 + 1 = 4 as the first
// factor and 3 as the second.
long timeLength(const HareDataVector *v, bool first) {
  if (v->time) return first ? v->order : v->order - 1;
  if (v->timeDependent) {
    const long q = (v->order - 1) * (v->interpOrder - 1);
    return first ? q + 1 : q;
  }
  return 0;
}

}  // namespace

int sameGroup(long a, long b) { return a == b ? 1 : 0; }

// Picks the table from the covariate's kind and whether it changes over time. The time test comes
// first, so the time axis gets its own routines whatever its stype says. v->time and
// v->timeDependent must be settled before the call; an unknown stype throws.
void setBasisRoutines(HareBasisFun *b) {
  const HareDataVector *v = b->vectors[0];
  if (v->time == 1) {
    setRoutines(b, getPS, addBasisPS, deleteBasisPS, getWorstBasisPS, getNewBasisTPS, getTermPS,
                getPolyTimePS, firstDerivTimePS);
  } else if (!std::strcmp(v->stype, "ps")) {
    if (v->timeDependent == 0)
      setRoutines(b, getPS, addBasisPS, deleteBasisPS, getWorstBasisPS, getNewBasisPS, getTermPS,
                  getPolyNull, firstDerivPS);
    else
      setRoutines(b, getTPS, addBasisPS, deleteBasisPS, getWorstBasisPS, getNewBasisTPS,
                  getTermPS, getPolyTPS, firstDerivTPS);
  } else if (!std::strcmp(v->stype, "ds")) {
    if (v->timeDependent == 0)
      setRoutines(b, getDS, addBasisDS, deleteBasisDS, getWorstBasisDS, getNewBasisDS, getTermPS,
                  getPolyNull, firstDerivDS);
    else
      setRoutines(b, getTDS, addBasisDS, deleteBasisDS, getWorstBasisDS, getNewBasisTDS,
                  getTermPS, getPolyTDS, firstDerivDS);
  } else if (!std::strcmp(v->stype, "NULL")) {
    setRoutines(b, getSimple, addBasisSimple, deleteBasisSimple, getWorstBasisSimple,
                getNewBasisSimple, getTermSimple, getPolyNull, firstDerivSimple);
  } else {
    throw glmxError("covariate class not recognized");
  }
}

// Lays out the intercept at index 0 and covariate i at index i + 1, checks the input, and
// precomputes the interpolation of covariates that change over time. The pairs come later from
// addProductTerms, which fills records reserved here.
void buildHareTerms(HareData *data, HareModel *model) {
  const long p = data->p, n = data->n;
  long c = 0;
  for (long i = 0; i < p; i++)
    if (data->dataVectors[i]->interactions == 2) c++;
  model->nTerms = p + 1;
  // Room for the pairs is reserved now because records hold pointers to one another, and moving
  // the array would break them. With p = 5 and c = 3 this gives 12 records: 6 in use at first, and
  // 6 spare for at most 3 pairs.
  model->terms = hareNew<HareBasisFun>(p + 1 + c * (c + 1) / 2);
  model->work = hareNew<double>(model->maxDim);
  HareBasisFun *icpt = &model->terms[0];
  icpt->nVector = 0;
  icpt->nBasis = 1;
  setRoutines(icpt, getIntercept, addBasisIntercept, deleteBasisIntercept,
              getWorstBasisIntercept, getNewBasisIntercept, getTermIntercept, getPolyNull,
              firstDerivIntercept);
  HareSurvData *s = data->survData;
  // The covariate holding every case's time points.
  HareDataVector *holder = nullptr;
  // A covariate with this reserved name isn't a predictor: its series supply the time points for
  // the others.
  for (long i = 0; i < p; i++)
    if (!std::strcmp(data->dataVectors[i]->name, "timeDependent")) holder = data->dataVectors[i];
  if (holder != nullptr) {
    if (holder->caseData == nullptr) throw glmxError("Time dependent covariate with no time vector.");
    for (long j = 0; j < holder->nValues; j++) {
      // The order is checked within each case and missing times are skipped. Equal neighbouring
      // times pass. A previous time of 0 needs no comparison, since negative times have already
      // been rejected.
      double prev = -1;
      const HareSeries &ser = holder->caseData[j];
      for (long k = 0; k < ser.count; k++) {
        const double t = ser.values[k];
        if (isNA(t)) continue;
        if (t < 0) throw glmxError("a time less than zero has been observed in a time dependent covariate");
        if (prev > 0 && t < prev) {
          glmxPrintf("for case number = %ld, time = %10.6g, %10.6g\n", j + 1, prev, t);
          throw glmxError(
              "the observed times in the time dependent covariates must be sorted from smallest "
              "to largest for each case.");
        }
        prev = t;
      }
    }
    if (holder->nValues != n)
      throw glmxError("The time dependent covariates must have one series per observation");
  }
  s->gridCapacity = 1000;
  s->gridTime = hareNew<double>(1000);
  s->gridType = hareNew<int>(1000);
  data->caseTimes = holder != nullptr ? holder->caseData : nullptr;
  model->maxPieces = 0;
  s->timeAxisTerm = s->timeHolderTerm = nullptr;
  for (long i = 0; i < p; i++) {
    HareBasisFun *b = &model->terms[i + 1];
    HareDataVector *v = data->dataVectors[i];
    b->nVector = 1;
    b->vectors = hareNew<HareDataVector *>(1);
    b->vectors[0] = v;
    // This reserved name marks the time axis, which falls back on the survival times when it
    // brings no data of its own.
    if (!std::strcmp(v->name, "hareTime")) {
      s->timeAxisTerm = b;
      v->time = 1;
      if (v->data == nullptr) {
        v->data = s->time;
        v->nValues = n;
      }
    }
    b->nBasis = v->nBasis;
    b->timeFlag = v->timeDependent;
    // The time axis counts as changing over time, so it passes the timeFlag tests below; where a
    // series per case would be needed, v->time is tested as well.
    if (v->time == 1) {
      b->timeFlag = 1;
      v->timeDependent = 1;
    }
    b->nPrevious = 1;
    b->previous = hareNew<HareBasisFun *>(1);
    b->previous[0] = icpt;
    // A covariate can pair with at most c - 1 others, so the list can't overflow in
    // addProductTerms.
    b->dependent = hareNew<HareBasisFun *>(c + 1);
    v->caseTimes = nullptr;
    v->interpCoef = nullptr;
    v->firstValue = v->lastValue = nullptr;
    if (v == holder) {
      s->timeHolderTerm = b;
      v->time = 1;
      // The negative count takes the holder out of the model: the design builder, both selection
      // steps and the pairing all skip it.
      b->nVector = -1;
      b->nBasis = 0;
      setRoutines(b, getSimple, addBasisSimple, deleteBasisSimple, getWorstBasisSimple,
                  getNewBasisSimple, getTermSimple, getPolyNull, firstDerivSimple);
      continue;
    }
    if (v->time != 1 && !v->timeDependent && v->data == nullptr && std::strcmp(v->name, "hareTime"))
      throw glmxError(hareMessage("covariate %s has no values", v->name));
    if (!v->timeDependent && v->nValues != n && v->time != 1)
      throw glmxError(hareMessage("covariate %s must have one value per observation", v->name));
    // A missing or infinite value gave every candidate of the covariate a
    // statistic of NaN: the covariate was passed over without a word.
    if (!v->timeDependent && v->time != 1 && v->data != nullptr)
      for (long i = 0; i < n; i++)
        if (!std::isfinite(v->data[i]))
          throw glmxError(hareMessage("covariate %s is not a finite number for observation %ld", v->name, i + 1));
    // A spline's piece codes need at least the linear order, and the
    // coefficient systems and binomial table hold at most order 8.
    if ((v->time == 1 || !std::strcmp(v->stype, "ps")) &&
        (v->order < 2 || v->order > kMaxSplineOrder))
      throw glmxError(hareMessage("the spline order of covariate %s must be between 2 and 8.",
                                  v->name));
    // Comes after the time flags are set above, because the choice of routines depends on them.
    setBasisRoutines(b);
    // Simple terms start outside the model, even if the covariate asked for functions. A spline
    // that starts with functions needs its arrays now.
    if (b->get == getSimple) {
      b->nBasis = 0;
      v->nBasis = 0;
    } else if (b->nBasis > 0 && b->get != getDS && b->get != getTDS) {
      hareAllocateSpline(b);
    }
    hareEnsureProposed(b, 20);
    if ((b->get == getDS || b->get == getTDS)) {
      hareEnsureProposed(b, v->nKnots + 2);
      b->knotAt = hareNew<double *>(model->maxDim);
      b->regionMap = hareNew<long>(model->maxDim);
      if (v->initialGroups != nullptr && v->initialGroups->mode == S_MODE_LIST) {
        // The levels move to a larger array, because the caller's may be only as long as the
        // initial groups.
        long *level = hareNew<long>(2 * model->maxDim);
        for (long g = 0; g < v->nLevel && v->level != nullptr; g++) level[g] = v->level[g];
        v->level = level;
        s_object *groups = v->initialGroups;
        if (groups->length > model->maxDim) throw glmxError("more initial groups than maxDim");
        for (long g = 0; g < groups->length; g++) {
          s_object *grp = groups->value.tree[g];
          const long len = grp->length;
          double *set = hareNew<double>(len);
          for (long l = 0; l < len; l++)
            set[l] = grp->mode == S_MODE_NUMERIC ? grp->value.Double[l]
                                                 : static_cast<double>(grp->value.Long[l]);
          b->knotAt[g] = set;
          b->regionMap[g] = len;
          // Knots that already belong to this group are squeezed out of the free list in place.
          // Knots 1, 2, 3, 4 with the group {2, 4} leave 1, 3, so a value isn't both grouped and
          // free.
          long kept = 0;
          for (long k = 0; k < v->nKnots; k++) {
            bool in = false;
            for (long l = 0; l < len; l++) in = in || v->knots[k] == set[l];
            if (!in) v->knots[kept++] = v->knots[k];
          }
          v->nKnots = kept;
        }
        // The given groups override any function count set earlier.
        b->nBasis = v->nLevel = groups->length;
        v->nBasis = b->nBasis;
      }
    }
    if (b->timeFlag && v->time != 1) {
      if (holder == nullptr) throw glmxError("Time dependent covariate with no time vector.");
      if (v->interpOrder == 4)
        throw glmxError("A covariate that changes over time must use linear interpolation (interpOrder 2).");
      // Order 4 with interpOrder 2 gives 3 * 1 + 1 = 4, the number of coefficients of a cubic in
      // time.
      model->maxPieces = std::max(model->maxPieces, (v->order - 1) * (v->interpOrder - 1) + 1);
      v->caseTimes = holder->caseData;
      if (v->nValues != n)
        throw glmxError("The time dependent covariates must have one series per observation");
      v->interpCoef = hareNew<double *>(n);
      v->firstValue = hareNew<double>(n);
      v->lastValue = hareNew<double>(n);
      for (long j = 0; j < n; j++) {
        const HareSeries &ser = v->caseData[j];
        const HareSeries &tim = v->caseTimes[j];
        if (ser.count != tim.count)
          throw glmxError("a time dependent covariate must have one value per time point");
        const long m = tim.count;
        // Layout: the interpolation order, the number of pieces, then slope and intercept for each
        // piece. Three time points give two pieces and, at interpOrder 2, an array of 2 + 2 * 2 =
        // 6. A single time point gives no pieces, and getCompoundCoef then falls back on
        // firstValue.
        double *entry = hareNew<double>(2 + v->interpOrder * std::max<long>(m - 1, 0));
        entry[0] = static_cast<double>(v->interpOrder);
        entry[1] = static_cast<double>(std::max<long>(m - 1, 0));
        for (long q = 0; q + 1 < m; q++) {
          // Asking for the value at the midpoint selects the piece between these two points; the
          // wanted result is piece, not the value itself.
          double mid = (tim.values[q] + tim.values[q + 1]) / 2, piece[2];
          getLinearInterpolant(&ser, &tim, &mid, piece);
          entry[2 + 2 * q] = piece[0];
          entry[3 + 2 * q] = piece[1];
        }
        v->interpCoef[j] = entry;
        // The first and last observed values of the case. A series with nothing observed is
        // refused, as there would be nothing to carry forward or back.
        long first = -1, last = -1;
        for (long q = 0; q < m; q++)
          if (!isNA(ser.values[q])) {
            if (first < 0) first = q;
            last = q;
          }
        if (first < 0)
          throw glmxError(
              "all observed data on a time dependent predictor is missing for at least one subject");
        v->firstValue[j] = ser.values[first];
        v->lastValue[j] = ser.values[last];
      }
    } else if (v->time == 1) {
      model->maxPieces = std::max(model->maxPieces, v->order);
    }
  }
  // A separate pass, because the buffer sizes depend on maxPieces, which is final only after the
  // loop over the covariates.
  for (long i = 1; i <= p; i++) {
    HareBasisFun *b = &model->terms[i];
    if (!b->timeFlag || b->nVector < 0) continue;
    const long k = b->vectors[0]->order;
    if (k > 0) {
      const long L = std::max<long>(model->maxPieces, 2);
      b->polyOut = hareNew<double>(k * L);
      b->caseCoef = hareNew<double>(n * L);
    }
  }
}

// Forms a record for each pair of covariates that both allow interactions and share a group id.
// Run it after buildHareTerms, whose spare records it fills. The pairs start without functions and
// enter the model through doStepUp.
void addProductTerms(HareData *data, HareModel *model) {
  if (sharedSlots == nullptr) {
    sharedSlotCount = 100;
    sharedSlots = new long[100];
  }
  // Refilled on each call, so values left from an earlier model don't carry over.
  for (long i = 0; i < sharedSlotCount; i++) sharedSlots[i] = i + 1;
  // The loops stop at the old count, so a new pair is never paired again.
  const long existing = model->nTerms;
  long count = existing;
  for (long a = 0; a + 1 < existing; a++) {
    HareBasisFun *A = &model->terms[a];
    // The nVector test has to come first: the intercept has no vectors to look at, and the time
    // holder is marked with -1.
    if (A->nVector <= 0 || A->vectors[0]->interactions != 2) continue;
    for (long b = a + 1; b < existing; b++) {
      HareBasisFun *B = &model->terms[b];
      if (B->nVector <= 0 || B->vectors[0]->interactions != 2) continue;
      if (!sameGroup(A->vectors[0]->groupId, B->vectors[0]->groupId)) continue;
      HareBasisFun *r = &model->terms[count++];
      r->nVector = 2;
      r->vectors = hareNew<HareDataVector *>(2);
      r->vectors[0] = A->vectors[0];
      r->vectors[1] = B->vectors[0];
      r->timeFlag = A->timeFlag == 1 || B->timeFlag == 1;
      r->nBasis = 0;
      r->nPrevious = 2;
      r->previous = hareNew<HareBasisFun *>(2);
      // Linked both ways: the pair knows its two main terms, and each main term lists the pairs
      // built on it.
      r->previous[0] = A;
      r->previous[1] = B;
      A->dependent[A->nDependent++] = r;
      B->dependent[B->nDependent++] = r;
      r->regionMap = sharedSlots;
      setRoutines(r, getBasisTwoD, addBasisTwoD, deleteBasisTwoD, getWorstBasisTwoD,
                  getNewBasisTwoD, getTermPS, getPolyTwoD, firstDerivTwoD);
      r->caseCoef = hareNew<double>(data->n * std::max<long>(model->maxPieces, 2));
      long room = 20;
      for (const HareDataVector *v : {A->vectors[0], B->vectors[0]})
        room += v->nKnots + (v->knotList != nullptr ? 0 : 0) + v->order + 4;
      hareEnsureProposed(r, room);
    }
  }
  // The new count is published only after the loops are done with the old one.
  model->nTerms = count;
}

// Evaluates the terms in index order, which fixes the order of the coefficients. The mode picks
// the times: 2 for time, 1 for time2, otherwise zeros. Afterwards dim and each term's firstCoef
// match the design, so this must be called after any change to the terms and before the
// coefficients are used.
void buildDesign(HareData *data, HareModel *model, HareDesign *design, long mode) {
  HareSurvData *s = data->survData;
  double *times = mode == 2 ? s->time : mode == 1 ? s->time2 : s->zeroTimes;
  if (mode == 0)
    for (long j = 0; j < data->n; j++) s->zeroTimes[j] = 0;
  design->columns = 0;
  // Kept and put back at the end, so the pointer is the same after the call even if a get routine
  // moves it.
  double *start = design->values;
  long maxL = 1;
  for (long i = 0; i < model->nTerms; i++) {
    HareBasisFun *r = &model->terms[i];
    // Also set for terms without functions, where it is simply the next free column.
    r->firstCoef = design->columns;
    if (r->nBasis > 0 && r->nVector >= 0) {
      // Tested before the columns are written, since the design and the coefficient arrays are
      // limited to maxDim. Exactly maxDim columns are still allowed.
      if (design->columns + r->nBasis > model->maxDim)
        throw glmxError("The model needs more coefficients than maxDim.");
      r->get(r, times, design, mode);
    }
    long L = 0;
    if (r->nVector >= 1 && r->nBasis > 0) {
      L = timeLength(r->vectors[0], true);
      if (r->nVector == 2) {
        // The second covariate counts as the first factor if the other one doesn't vary with time.
        // Two covariates with lengths of 4 alone give 4 + 3 = 7 together; one of them with a fixed
        // covariate stays at 4.
        const long L2 = timeLength(r->vectors[1], L == 0);
        L = L == 0 ? L2 : L + L2;
      }
    }
    maxL = std::max(maxL, L);
  }
  // From here on the field holds the longest polynomial of the present model, at least 1, and no
  // longer the bound set by buildHareTerms.
  model->maxPieces = maxL;
  if (maxL > 10) throw glmxError("The time polynomials of the model need more than ten coefficients.");
  model->dim = design->columns;
  design->values = start;
}

// Thins sorted values in place to the possible knots and returns their count: equal values are
// merged, and those too close to either end, measured by weight, are dropped. Values 1 to 6 with
// weights of 1 and minDis 2: the 1 goes first, 2 to 6 get running sums 1 to 5, and 3 and 4 remain.
long nonrep(double *values, double *weights, long count, double minDis) {
  // Negative weights mark values that may not form the end of the range, so they are trimmed from
  // the top here and from the bottom below.
  long n = count;
  while (n > 0 && weights[n - 1] < 0) n--;
  if (n < 1) return 0;
  long start = 0;
  while (start < n && weights[start] < 0) start++;
  // If nothing was trimmed at the bottom, the first value is dropped instead, so the smallest
  // entry isn't offered.
  if (start == 0) start = 1;
  std::vector<double> v, w;
  for (long i = start; i < n;) {
    // The tolerance is measured from the first value of a run, so a chain of tiny gaps can't merge
    // values that lie far apart. Inside the range a negative weight counts by its size.
    const double first = values[i];
    double sum = 0;
    long j = i;
    while (j < n && std::fabs(values[j] - first) < 1e-12) sum += std::fabs(weights[j++]);
    v.push_back(first);
    w.push_back(sum);
    i = j;
  }
  const long m = static_cast<long>(v.size());
  // From here w holds running sums, which lets the weight on either side of a value be read off
  // directly.
  for (long i = 1; i < m; i++) w[i] += w[i - 1];
  if (m < 1) return 0;
  long a = 0;
  while (a < m && w[a] < minDis) a++;
  // The lowest remaining value is passed over even if its weight alone reaches minDis.
  if (a < 1) a = 1;
  const double total = w[m - 1];
  // Stays 0 if no value has enough weight at or above it, and the test below then returns an empty
  // list.
  long b = 0;
  for (long i = m - 1; i >= 1; i--)
    if (total - w[i - 1] >= minDis) {
      b = i;
      break;
    }
  if (a >= b) return 0;
  // Reading from the copies makes the overwrite harmless. The weights handed back are the running
  // sums, not the single weights.
  for (long i = a; i < b; i++) {
    values[i - a] = v[i];
    weights[i - a] = w[i];
  }
  return b - a;
}

// Gives each single-covariate term its list of possible knots, with weights that nonrep() uses to
// keep them away from the ends. A list that is already there is kept. Since the list is set on
// return, a second call takes that path too and turns ruleOfSix to 0.
void buildKnotLists(HareData *data, HareModel *model) {
  HareSurvData *s = data->survData;
  const long n = data->n;
  for (long i = 0; i < model->nTerms; i++) {
    HareBasisFun *r = &model->terms[i];
    if (r->nVector != 1) continue;
    HareDataVector *v = r->vectors[0];
    if (v->order <= 0) continue;
    if (v->knotList != nullptr) {
      v->ruleOfSix = 0;
      continue;
    }
    std::vector<double> vals, wts;
    if (v->time == 1) {
      for (long j = 0; j < n; j++) {
        // The case weights are stored as logarithms, hence the exponential.
        const double w = std::exp(data->weights[j]);
        const long st = s->status[j];
        // With these settings only cases of status 1 offer their times; the others are left out
        // altogether.
        if (model->allpoint == 0 && model->usedeltazero == 1) {
          if (st == 1) {
            vals.push_back(s->time[j]);
            wts.push_back(w);
          }
        } else if (model->allpoint == 0) {
          // Status 3 offers the midpoint of its two times at half weight. Statuses other than 1
          // and 3 get a negative weight, so they add to the running sums but are trimmed if they
          // lie at an end.
          vals.push_back(st == 3 ? (s->time2[j] + s->time[j]) / 2 : s->time[j]);
          wts.push_back(w * (st == 1 ? 1 : st == 3 ? 0.5 : -0.5));
        } else if (st == 3) {
          // Here both times are offered, at a quarter each, so the case still counts for a half in
          // total.
          vals.push_back(s->time2[j]);
          wts.push_back(0.25 * w);
          vals.push_back(s->time[j]);
          wts.push_back(0.25 * w);
        } else {
          vals.push_back(s->time[j]);
          wts.push_back(st == 1 ? w : -0.5 * w);
        }
      }
      if (vals.size() < 2) throw glmxError("not enough distinct failure times to allow knots in time");
    } else {
      std::vector<double> x(static_cast<size_t>(n));
      if (v->timeDependent) {
        for (long j = 0; j < n; j++) {
          double piece[2];
          // A covariate that changes over time is represented by its value at the case's own time.
          x[j] = getLinearInterpolant(&v->caseData[j], &v->caseTimes[j], &s->time[j], piece);
        }
      } else {
        for (long j = 0; j < n; j++) x[j] = v->data[j];
      }
      for (long j = 0; j < n; j++) {
        const long st = s->status[j];
        // Cases with a status of 0 or less don't influence the knots of a covariate.
        if (st <= 0) continue;
        const double w = std::exp(data->weights[j]);
        vals.push_back(x[j]);
        wts.push_back(w * (st == 1 ? 1 : st == 2 ? -0.5 : 0.5));
      }
    }
    // Sorted with their weights (stable, so equal values keep their order).
    std::vector<long> order(vals.size());
    // An index is sorted instead of the values, so each weight stays with its value. nonrep()
    // needs this order to find equal neighbours.
    for (size_t k = 0; k < order.size(); k++) order[k] = static_cast<long>(k);
    std::stable_sort(order.begin(), order.end(), [&](long a, long b) { return vals[a] < vals[b]; });
    const long m = static_cast<long>(vals.size());
    double *sv = hareNew<double>(m);
    double *sw = hareNew<double>(m);
    for (long k = 0; k < m; k++) {
      sv[k] = vals[order[k]];
      sw[k] = wts[order[k]];
    }
    // nonrep() shortens sv and sw in place, so only the first count entries mean anything
    // afterwards. A count of 0 leaves an empty list, not a null one.
    const long count = nonrep(sv, sw, m, model->minDis);
    v->knotList = hareNew<HareSeries>(1);
    v->knotList->count = count;
    v->knotList->values = sv;
    v->knotWeights = sw;
    v->ruleOfSix = 1;
    // Leaves room for a proposal that takes all the possible knots.
    hareEnsureProposed(r, count + v->order + 4);
  }
}

// Writes a spline of a covariate that is linear in time as a polynomial in time, valid around t
// for one case. *caseIndex works both ways: it brings in the case and takes back the number of
// coefficients in out, so callers must set it again before each call. On an error it is left as it
// was.
void getCompoundCoef(HareBasisFun *basis, long *caseIndex, double *out, double t) {
  // The message is carried out of the handler, so glmxRaise runs only after the try block has been
  // left.
  const char *failure = nullptr;
  try {
    if (basis->nVector != 1) {
      glmxPrintf("Not yet implemented.");
      return;
    }
    const HareDataVector *v = basis->vectors[0];
    const long j = *caseIndex, k = v->order;
    if (k < 1 || k > kMaxSplineOrder) throw glmxError("spline order must be between 1 and 8.");
    const HareSeries &tim = v->caseTimes[j];
    const double *entry = v->interpCoef[j];
    const long pieces = static_cast<long>(entry[1]);
    // Before the first time point the first piece, after the last the last.
    long q = findRegion(tim.count, tim.values, t);
    // With 3 time points there are 2 pieces, so q is held between 0 and 1. Beyond the observed
    // times the nearest line is extended.
    q = std::clamp<long>(q, 0, std::max<long>(pieces - 1, 0));
    double lin[2] = {0, 0};
    if (pieces > 0 && v->interpOrder == 2) {
      lin[0] = entry[2 + 2 * q];
      lin[1] = entry[3 + 2 * q];
    } else if (pieces > 0) {
      throw glmxError("A covariate that changes over time must use linear interpolation (interpOrder 2).");
    } else {
      // Without pieces the slope stays 0 and the covariate is constant at its first observed
      // value.
      lin[1] = v->firstValue[j];
    }
    const double value = lin[0] * t + lin[1];
    // The region is looked up by the covariate's value at t, not by t itself. The added 1 turns it
    // into the row number used for regionMap and polyCoef.
    const long r = findRegion(v->nKnots, v->knots, value) + 1;
    double poly[kMaxSplineOrder] = {0};
    for (long s = 0; s < k; s++) {
      // A slot below 1 has no function attached and adds nothing. With k = 4, r = 1 and s = 2 the
      // slot is 6, and its coefficients start at 24 in polyCoef.
      if (basis->regionMap[r * k + s] < 1) continue;
      const double *P = basis->polyCoef + (r * k + s) * k;
      for (long i = 0; i < k; i++) poly[i] += P[i];
    }
    long two = 2, len = 0;
    // Puts the line into the spline's polynomial: a square of the covariate with x = 2t + 1
    // becomes 4t^2 + 4t + 1. The length comes back through len.
    compoundPoly(&k, poly, &two, lin, &len, out);
    *caseIndex = len;
  } catch (glmxError &e) {
    failure = e.message;
  }
  if (failure != nullptr) glmxRaise(failure);
}
