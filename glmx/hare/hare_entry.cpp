// hareFit, the hazard-regression entry point S code reaches through
// .Call: it reads the argument list, builds the terms, fits and steps (mode
// 0) or evaluates a given model (modes 1 and 2), and returns the result as
// a list.  Basis specifications are the eleven-element lists that
// outputHareBasis writes and loadBasisSpecs reads back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "glmx/hare/hare_fit.h"
#include "glmx/hare/hare_time.h"
#include "glmx/hare/hare_quad.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"

namespace {

s_object *newVector(long mode, long n) { return alcvec(mode, n, S_evaluator); }

// Copies the values, so a result does not share memory with the work arrays of the fit.
s_object *doubles(const double *v, long n) {
  s_object *x = newVector(S_MODE_NUMERIC, n);
  for (long i = 0; i < n; i++) x->value.Double[i] = v[i];
  return x;
}

s_object *longs(const long *v, long n) {
  s_object *x = newVector(S_MODE_INTEGER, n);
  for (long i = 0; i < n; i++) x->value.Long[i] = v[i];
  return x;
}

s_object *one(long v) { return longs(&v, 1); }

s_object *arg(s_object *a, long i) { return i < a->length ? a->value.tree[i] : nullptr; }

// A record's kind is told by its get function. The codes are the ones loadBasisSpec expects, so a
// new kind needs an entry in both places.
long kindCode(const HareBasisFun *r) {
  if (r->get == getIntercept) return 0;
  if (r->get == getSimple) return 1;
  if (r->get == getPS) return 2;
  if (r->get == getTPS) return 3;
  if (r->get == getDS) return 4;
  if (r->get == getTDS) return 5;
  if (r->get == getBasisTwoD) return 6;
  throw glmxError("Internal error xxxxxxxxx");
}

// Numeric data is returned in place, so callers must copy before they change it; integer and
// logical data is converted into a new array. Null or empty input gives a null pointer with *n =
// 0, which loops over n pass by.
double *numbers(s_object *x, long *n) {
  *n = x != nullptr ? x->length : 0;
  if (x == nullptr || x->length == 0) return nullptr;
  if (x->mode == S_MODE_NUMERIC) return x->value.Double;
  if (x->mode == S_MODE_INTEGER || x->mode == S_MODE_LOGICAL) {
    double *d = hareNew<double>(x->length);
    for (long i = 0; i < x->length; i++) d[i] = static_cast<double>(x->value.Long[i]);
    return d;
  }
  throw glmxError("a basis specification holds a value of the wrong mode");
}

// Reads a scalar that must be present. Fractions are cut towards zero.
long firstLong(s_object *x) {
  long n = 0;
  double *d = numbers(x, &n);
  if (n < 1) throw glmxError("a basis specification lacks a value");
  return static_cast<long>(d[0]);
}

// Prints one line per coefficient, with the covariate names on the first line of a term only. The
// initial table shows the intercept even when the model has none, with coefficient 0. Records with
// a negative nVector have no coefficients to show and are passed over.
void coefficientTable(const HareModel *model, bool initial) {
  for (long i = 0; i < model->nTerms; i++) {
    const HareBasisFun *r = &model->terms[i];
    if (r->nVector == 0) {
      if (initial || r->nBasis > 0)
        glmxPrintf("Intercept                 %ld        %10.6g\n", r->firstCoef,
                   r->nBasis > 0 ? model->beta[r->firstCoef] : 0.0);
      continue;
    }
    if (r->nBasis <= 0 || r->nVector < 0) continue;
    if (r->nVector == 1)
      glmxPrintf("%11s               %ld        %10.6g\n", r->vectors[0]->name, r->firstCoef,
                 model->beta[r->firstCoef]);
    else
      glmxPrintf("%11s, %11s  %ld        %10.6g\n", r->vectors[0]->name, r->vectors[1]->name,
                 r->firstCoef, model->beta[r->firstCoef]);
    for (long j = 1; j < r->nBasis; j++)
      glmxPrintf("                          %ld     %10.6g\n", r->firstCoef + j,
                 model->beta[r->firstCoef + j]);
  }
}

// Validates the times and puts each interval into the order used from here on, with the upper end
// in time and the lower end in time2. Because it swaps in place it must run once per fit; a second
// run would turn the intervals round again.
void checkResponse(HareData *data, HareModel *model) {
  HareSurvData *s = data->survData;
  for (long i = 0; i < data->n; i++) {
    // A missing or infinite time passes the sign checks below and made the
    // fit return numbers from nothing (a log-likelihood of -257 for six
    // times one of which was NA).
    if (!std::isfinite(s->time[i]) || (s->status[i] == 3 && !std::isfinite(s->time2[i])))
      throw glmxError(hareMessage("for observation %ld the failure time is not a finite number", i + 1));
    if (s->status[i] == 3) {
      // An interval from 2 to 5 arrives as time = 2, time2 = 5 and leaves as time = 5, time2 = 2.
      // One given as 5 to 2 ends with time2 above time and is refused below.
      std::swap(s->time[i], s->time2[i]);
      if (s->time2[i] < 0)
        throw glmxError(hareMessage(
            "a time which is less than zero has been found for observation number %ld in the input data.",
            i + 1));
      if (s->time2[i] > s->time[i])
        throw glmxError(hareMessage(
            "for observation %ld in interval censored data, an interval with end time greater than the begin time has been observed.",
            i + 1));
      // An interval of no width is an exact failure at that time. nInterval keeps its old value,
      // so arrays sized from it come out larger than needed, not smaller.
      if (s->time2[i] == s->time[i]) {
        s->status[i] = 1;
        if (model->printLevel[0] == 7)
          glmxPrintf("status of observation %ld is changed to exact failure. \n", i + 1);
      }
    }
    if (s->time[i] < 0)
      throw glmxError(hareMessage(
          "for observation %ld the upper end of the failure time is less than or equal to zero ",
          i + 1));
  }
  if (!s->truncated) return;
  for (long i = 0; i < data->n; i++) {
    // Truncation windows get the same order, upper end in truncTime. A negative lower end is
    // raised to 0 instead of being refused, and a window of no width counts as no truncation.
    if (s->truncStatus[i] == 3) {
      std::swap(s->truncTime[i], s->truncTime2[i]);
      if (s->truncTime2[i] < 0) {
        glmxPrintf("The lower bound of truncated time (<0.0) %ld is set to be zero.\n", i + 1);
        s->truncTime2[i] = 0;
      }
      if (s->truncTime2[i] > s->truncTime[i])
        throw glmxError(hareMessage(
            "lower bound is found to be greater than the upper bound of the interval truncated time %ld.",
            i + 1));
      if (s->truncTime2[i] == s->truncTime[i]) {
        s->truncStatus[i] = 1;
        if (model->printLevel[0] == 7)
          glmxPrintf("status of truncated time %ld is changed to untruncated time.", i + 1);
      }
    }
    // This reaches one-sided truncation times only: a window with a negative upper end has already
    // failed, since its lower end is at least 0 by now.
    if (s->truncTime[i] < 0) {
      glmxPrintf("truncated time %ld ( < 0.0 ) is set to be zero. \n", i + 1);
      s->truncTime[i] = 0;
    }
    // An observation outside its truncation window has no likelihood.
    const long ts = s->truncStatus[i];
    // The earliest time at which the failure can have happened. An interval from 2 to 5 with left
    // truncation at 3 has lo = 2 and is refused, although its upper end lies inside.
    const double lo = s->status[i] == 3 ? s->time2[i] : s->time[i];
    bool outside = false;
    if (ts == 2) outside = lo < s->truncTime[i];
    else if (ts == 0) outside = s->time[i] > s->truncTime[i];
    else if (ts == 3) outside = lo < s->truncTime2[i] || s->time[i] > s->truncTime[i];
    if (outside)
      throw glmxError(hareMessage(
          "observation %ld lies outside its truncation interval", i + 1));
  }
}

// Allocates everything the fit needs at the largest size it can reach, maxDim coefficients, so
// that steps can add functions without new storage. It runs after the response check.
void allocateFit(HareData *data, HareModel *model) {
  const long n = data->n, D = model->maxDim;
  HareSurvData *s = data->survData;
  // With allpoint set, each interval-censored observation gets a second entry: 100 observations
  // with 7 intervals need 107.
  const long points = model->allpoint ? n + s->nInterval : n;
  model->score = hareNew<double>(D);
  // In mode 1 the caller's covariance matrix may already be stored here and must be kept.
  if (model->hessian == nullptr) model->hessian = hareNew<double>(D * D);
  model->cumHazard = hareNew<double>(points);
  model->cumHazard2 = hareNew<double>(points);
  model->truncHazard = hareNew<double>(points);
  model->truncHazard2 = hareNew<double>(points);
  model->cumHazardGrad = hareNew<double>(points * D);
  model->cumHazard2Grad = hareNew<double>(points * D);
  if (s->truncated) {
    model->truncHazardGrad = hareNew<double>(points * D);
    model->truncHazard2Grad = hareNew<double>(points * D);
  }
  model->testScore = hareNew<double>(D + 2);
  model->testCross = hareNew<double>(2 * D + 4);
  // For D = 10 these are 89 and 263. The halving is exact, because one of D and D + 27 is even.
  const long liv = 3 * D + 59, lv = D * (D + 27) / 2 + 78;
  model->iv = hareNew<long>(liv);
  model->v = hareNew<double>(lv);
  model->scale = hareNew<double>(D);
  model->bounds = hareNew<double>(2 * D);
  model->optGrad = hareNew<double>(D);
  model->packedHessian = hareNew<double>((D + 8) * (D + 8));
  data->workFrequencies = hareNew<double>(points);
  // Only the first n entries are filled; the extra ones for intervals stay zero.
  for (long i = 0; i < n; i++) data->workFrequencies[i] = data->frequencies[i];
  data->work1 = hareNew<double>(points);
  data->work2 = hareNew<double>(points);
  data->unitVector = hareNew<double>(points);
  for (long i = 0; i < points; i++) data->unitVector[i] = 1;
  data->work3 = hareNew<double>(points);
}

s_object *knotVector(const double *v, long n) {
  return n > 0 ? doubles(v, n) : newVector(S_MODE_NUMERIC, 0);
}

}  // namespace

// Writes one record as eleven elements: kind, number of covariates, covariate numbers, tail, time,
// knots, nBasis, order, interpOrder, timeDependent, levels. loadBasisSpec reads them by position,
// so the two must change together. An entry that needs a single covariate is -1 for the intercept
// and for products.
s_object *outputHareBasis(HareBasisFun *r) {
  s_object *out = newVector(S_MODE_LIST, 11);
  const long kind = kindCode(r);
  out->value.tree[0] = one(kind);
  out->value.tree[1] = one(r->nVector);
  if (r->nVector == 0) {
    out->value.tree[2] = one(0);
  } else {
    std::vector<long> nums;
    // Covariate numbers count from 1 on the S side and from 0 here; the loader takes the 1 off
    // again.
    for (long i = 0; i < r->nVector; i++) nums.push_back(r->vectors[i]->number + 1);
    out->value.tree[2] = longs(nums.data(), r->nVector);
  }
  const HareDataVector *v = r->nVector == 1 ? r->vectors[0] : nullptr;
  out->value.tree[3] = one(v != nullptr && kind != 4 && kind != 5 ? v->tail : -1);
  out->value.tree[4] = one(v != nullptr ? v->time : -1);
  s_object *knots = newVector(S_MODE_NUMERIC, 0);
  s_object *levels = newVector(S_MODE_INTEGER, 0);
  if ((kind == 2 || kind == 3) && r->nBasis >= 1) {
    knots = knotVector(v->knots, v->nKnots);
    if (r->nBasis > 0) levels = longs(v->level, v->level != nullptr ? v->nKnots : 0);
  } else if (kind == 4 || kind == 5) {
    // One level set per function, then the covariate's own knots as the last element. Groups {1,2}
    // and {3} therefore give a list of three, which is why the loader asks for nBasis + 1 sets.
    knots = newVector(S_MODE_LIST, r->nBasis + 1);
    for (long g = 0; g < r->nBasis; g++)
      knots->value.tree[g] = knotVector(r->knotAt[g], r->regionMap[g]);
    knots->value.tree[r->nBasis] = knotVector(v->knots, v->nKnots);
    levels = longs(v->level, v->level != nullptr ? r->nBasis : 0);
  } else if (kind == 6) {
    // Each product function becomes a pair of knot vectors, one per covariate, either of which may
    // be empty. The levels element carries the removable flags for this kind.
    knots = newVector(S_MODE_LIST, r->nBasis);
    std::vector<long> lev;
    for (long b = 0; b < r->nBasis; b++) {
      s_object *pair = newVector(S_MODE_LIST, 2);
      for (int s = 0; s < 2; s++)
        pair->value.tree[s] = knotVector(r->crossTerms[b].knots[s], r->crossTerms[b].nKnots[s]);
      knots->value.tree[b] = pair;
      lev.push_back(r->crossTerms[b].removable);
    }
    levels = longs(lev.data(), r->nBasis);
  }
  out->value.tree[5] = knots;
  out->value.tree[6] = one(std::max<long>(r->nBasis, 0));
  out->value.tree[7] = one(v != nullptr ? v->order : -1);
  out->value.tree[8] = one(v != nullptr ? v->interpOrder : -1);
  out->value.tree[9] = one(v != nullptr ? v->timeDependent : -1);
  out->value.tree[10] = levels;
  return out;
}

// Overwrites the state of a record that already exists for the same covariates. It builds no
// record itself, and loadBasisSpecs does the matching before the call.
void loadBasisSpec(HareBasisFun *r, s_object *spec, HareModel *model) {
  if (spec == nullptr || spec->mode != S_MODE_LIST || spec->length < 11)
    throw glmxError("a basis specification must be a list of eleven elements");
  const long kind = firstLong(spec->value.tree[0]);
  if (kind < 0 || kind > 6) throw glmxError("unknown basis type.");
  // (kinds 1 to 5 are functions of one covariate, kind 6 of two)
  const long wants = kind == 0 ? 0 : kind == 6 ? 2 : 1;
  // The kind and the number of covariates are separate elements of the list and can disagree, so
  // this is checked before vectors is used.
  if (wants > 0 && (r->nVector != wants || r->vectors == nullptr || r->vectors[0] == nullptr ||
                    (wants == 2 && r->vectors[1] == nullptr)))
    throw glmxError("a basis specification names a term of another number of covariates");
  s_object **e = spec->value.tree;
  if (r->nVector == 1) {
    HareDataVector *v = r->vectors[0];
    v->tail = static_cast<int>(firstLong(e[3]));
    v->time = static_cast<int>(firstLong(e[4]));
    v->timeDependent = static_cast<int>(firstLong(e[9]));
    v->order = firstLong(e[7]);
    v->interpOrder = firstLong(e[8]);
  }
  const long nb = firstLong(e[6]);
  // The count is kept both on the record and on its covariate, and the two must agree.
  r->nBasis = nb;
  if (r->nVector == 1) r->vectors[0]->nBasis = nb;
  if (kind == 1) {
    r->vectors[0]->nKnots = 0;
  } else if (kind == 2 || kind == 3) {
    HareDataVector *v = r->vectors[0];
    long nk = 0, nl = 0;
    double *k = numbers(e[5], &nk);
    double *l = numbers(e[10], &nl);
    v->nKnots = nk;
    v->knots = hareNew<double>(nk);
    v->level = hareNew<long>(nk);
    for (long i = 0; i < nk; i++) {
      v->knots[i] = k[i];
      // A knot without a level in the specification gets level 1.
      v->level[i] = nl > i ? static_cast<long>(l[i]) : 1;
    }
    v->nLevel = nk;
  } else if (kind == 4 || kind == 5) {
    HareDataVector *v = r->vectors[0];
    s_object *sets = e[5];
    if (sets == nullptr || sets->mode != S_MODE_LIST || sets->length != nb + 1)
      throw glmxError("a categorical basis specification needs nBasis + 1 level sets");
    // The group arrays get maxDim slots, not nb, so that later steps can add groups.
    r->knotAt = hareNew<double *>(model->maxDim);
    r->regionMap = hareNew<long>(model->maxDim);
    for (long g = 0; g < nb; g++) {
      long c = 0;
      double *d = numbers(sets->value.tree[g], &c);
      r->knotAt[g] = hareNew<double>(c);
      for (long i = 0; i < c; i++) r->knotAt[g][i] = d[i];
      r->regionMap[g] = c;
    }
    long c = 0;
    double *d = numbers(sets->value.tree[nb], &c);
    v->knots = hareNew<double>(c);
    for (long i = 0; i < c; i++) v->knots[i] = d[i];
    v->nKnots = c;
    long nl = 0;
    double *l = numbers(e[10], &nl);
    v->level = hareNew<long>(model->maxDim);
    for (long i = 0; i < nl && i < model->maxDim; i++) v->level[i] = static_cast<long>(l[i]);
    v->nLevel = nb;
  } else if (kind == 6) {
    s_object *pairs = e[5];
    if (pairs == nullptr || pairs->mode != S_MODE_LIST || pairs->length != nb)
      throw glmxError("a cross-product basis specification needs one knot pair per function");
    const long first = firstLong(e[2]) - 1;
    // The pair may have been written with its covariates in the other order. If the specification
    // says 6 and 3 while the record holds numbers 2 and 5, first is 5, which is not 2, so the
    // halves of each knot pair are exchanged.
    const bool swapped = first != r->vectors[0]->number;
    // The functions are put back one at a time through addBasis, so the count set above has to
    // start again from zero.
    r->nBasis = 0;
    for (long b = 0; b < nb; b++) {
      s_object *pair = pairs->value.tree[b];
      if (pair == nullptr || pair->mode != S_MODE_LIST || pair->length != 2)
        throw glmxError("a cross-product basis specification needs one knot pair per function");
      long n1 = 0, n2 = 0;
      double *k1 = numbers(pair->value.tree[swapped ? 1 : 0], &n1);
      double *k2 = numbers(pair->value.tree[swapped ? 0 : 1], &n2);
      // The proposal holds the first knots from 0 and the second from nProposed + 2. With n1 = 3
      // the second set starts at 5; with n1 = 0 nProposed is -1 and it starts at 1. The four spare
      // places cover the gap.
      hareEnsureProposed(r, n1 + n2 + 4);
      r->nProposed = n1 > 0 ? n1 : -1;
      for (long i = 0; i < n1; i++) r->proposed[i] = k1[i];
      const long off = r->nProposed + 2;
      r->nProposed2 = n2 > 0 ? n2 : -1;
      for (long i = 0; i < n2; i++) r->proposed[off + i] = k2[i];
      r->addBasis(r, model);
    }
    long nl = 0;
    double *l = numbers(e[10], &nl);
    // The saved flags go in last, because addBasis has to create the entries first.
    for (long b = 0; b < nb && b < nl; b++) r->crossTerms[b].removable = static_cast<long>(l[b]);
  }
}

// Specifications are matched to records by covariate, not by position, so their order does not
// matter. A record that no specification matches keeps its state, and a specification without a
// matching record has no effect.
void loadBasisSpecs(s_object *specs, HareModel *model) {
  if (specs == nullptr || specs->length == 0) return;
  if (specs->mode != S_MODE_LIST) throw glmxError("the basis specifications must be a list");
  for (long s = 0; s < specs->length; s++) {
    s_object *spec = specs->value.tree[s];
    // The record of the series time points is written as an empty list.
    if (spec != nullptr && spec->mode == S_MODE_LIST && spec->length == 0) continue;
    if (spec == nullptr || spec->mode != S_MODE_LIST || spec->length < 11)
      throw glmxError("a basis specification must be a list of eleven elements");
    const long nv = firstLong(spec->value.tree[1]);
    long nn = 0;
    double *nums = numbers(spec->value.tree[2], &nn);
    for (long i = 0; i < model->nTerms; i++) {
      HareBasisFun *r = &model->terms[i];
      if (r->nVector != nv) continue;
      if (nv == 0) {
        loadBasisSpec(r, spec, model);
      } else if (nv == 1 && nn >= 1 && static_cast<long>(nums[0]) - 1 == r->vectors[0]->number) {
        loadBasisSpec(r, spec, model);
        // Spline storage can only be set up once the loaded knots are in place. Linear and
        // categorical records do not need it.
        if (r->get != getSimple && r->get != getDS && r->get != getTDS) hareAllocateSpline(r);
      } else if (nv == 2 && nn >= 2) {
        const long a = static_cast<long>(nums[0]) - 1, b = static_cast<long>(nums[1]) - 1;
        const long x = r->vectors[0]->number, y = r->vectors[1]->number;
        // A pair matches in either order; loadBasisSpec then sorts out which knots belong to which
        // covariate.
        if ((a == x && b == y) || (a == y && b == x)) loadBasisSpec(r, spec, model);
      }
    }
  }
}

namespace {

// Runs a whole call. The order matters: arguments are read, records built, saved specifications
// loaded into them, and only then is the design evaluated, since it depends on the loaded
// functions. The evaluation modes return before any fitting; mode 0 fits, steps and packs the
// result.
s_object *hareFitBody(s_object *arguments) {
  if (arguments == nullptr || arguments->mode != S_MODE_LIST || arguments->length < 19)
    throw glmxError("hareFit needs a list of 19 arguments");
  HareData *data = hareNew<HareData>(1);
  HareModel *model = hareNew<HareModel>(1);
  model->data = data;
  getHareData(arguments, data, model);
  const long n = data->n, D = model->maxDim;
  // The records use the caller's vectors in place; everything the fit
  // rewrites (knots and levels as terms grow, times when they are put in
  // order) is copied first, so the S objects passed in stay as they were.
  for (long i = 0; i < data->p; i++) {
    HareDataVector *v = data->dataVectors[i];
    if (v->knots != nullptr) {
      double *k = hareNew<double>(v->nKnots);
      for (long j = 0; j < v->nKnots; j++) k[j] = v->knots[j];
      v->knots = k;
    }
    if (v->level != nullptr) {
      // The copy has room for at least 2 * maxDim levels, because the list grows with the term.
      long *l = hareNew<long>(std::max(v->nLevel, 2 * D));
      for (long j = 0; j < v->nLevel; j++) l[j] = v->level[j];
      v->level = l;
    }
  }
  {
    HareSurvData *s = data->survData;
    double *t = hareNew<double>(n), *u = hareNew<double>(n);
    for (long j = 0; j < n; j++) {
      t[j] = s->time[j];
      u[j] = s->truncTime[j];
    }
    s->time = t;
    s->truncTime = u;
  }
  if (D < 1) throw glmxError("maxDim must be positive");
  // Starting coefficients.
  double *beta = hareNew<double>(D);
  const bool given = model->beta != nullptr;
  if (given) {
    if (model->dim > D) throw glmxError("more initial coefficients than maxDim");
    // The caller's coefficients go into an array of full length, so that added functions find
    // their slots there, starting at zero.
    for (long j = 0; j < model->dim; j++) beta[j] = model->beta[j];
  } else {
    HareSurvData *s = data->survData;
    // Without coefficients the start is a constant hazard, the log of events over exposure. Exact
    // times 2 and 3 and a censored time 5, each with frequency 1, give log(2 / 10), about -1.609.
    // A left-censored time counts half and an interval counts at its midpoint, which is the same
    // before and after checkResponse swaps the ends.
    double events = 0, exposure = 0;
    for (long j = 0; j < n; j++) {
      const double f = data->frequencies[j], t = s->time[j], t2 = s->time2[j];
      switch (s->status[j]) {
        case 0: exposure += f * t; break;
        case 1: exposure += f * t; events += std::trunc(f); break;
        case 2: exposure += f * t * 0.5; events += std::trunc(f); break;
        case 3: exposure += f * (t + t2) * 0.5; events += std::trunc(f); break;
        default: break;
      }
    }
    // With no events the log would be minus infinity, so one event is assumed.
    beta[0] = events > 0 ? std::log(events / exposure) : std::log(1 / exposure);
  }
  model->beta = beta;
  model->initialIntercept = beta[0];
  model->maxHistory = 2 * D;
  model->history = hareNew<double>(kHareHistoryColumns * 2 * D);
  model->nHistory = 1;
  {
    double *row = model->history;
    row[0] = 1;
    row[1] = 1;
    row[2] = 0;
    row[3] = -1;
    // Filler for the first history row. After the first fit, columns 10 to 13 receive the real
    // values.
    for (long c = 4; c <= 13; c++) row[c] = -7890;
  }
  model->active = hareNew<HareBasisFun *>(0);
  buildHareTerms(data, model);
  if (model->additive == 0) addProductTerms(data, model);
  // The lists hold at most one pointer per record, so they wait until both builders have settled
  // nTerms.
  model->active = hareNew<HareBasisFun *>(model->nTerms);
  model->activeTime = hareNew<HareBasisFun *>(model->nTerms);
  model->activeFixed = hareNew<HareBasisFun *>(model->nTerms);
  data->survData->workColumn = hareNew<double>(n);
  data->survData->workValues = hareNew<double>(n);
  data->survData->workValues2 = hareNew<double>(n);
  data->survData->zeroTimes = hareNew<double>(n);
  model->etaFixed = hareNew<double>(n);
  model->etaTime = hareNew<double>(n);
  loadBasisSpecs(arg(arguments, 9), model);
  s_object *modeArg = arg(arguments, 10);
  long mode = 0;
  if (modeArg != nullptr && modeArg->length > 0) {
    long c = 0;
    // An absent or empty mode argument means a fit.
    mode = static_cast<long>(numbers(modeArg, &c)[0]);
  }
  if (mode < 0 || mode > 2) throw glmxError("the mode must be 0 (fit), 1 (hazard curves) or 2 (hazard table)");
  long nTimes = 0;
  double *times = numbers(arg(arguments, 11), &nTimes);
  long covLength = 0;
  double *covValues = nullptr;
  if (mode == 1) {
    s_object *cov = arg(arguments, 18);
    if (cov != nullptr && cov->length > 0) covValues = numbers(cov, &covLength);
  }
  // Room for maxDim columns, so the design can widen as functions are added.
  model->design.values = hareNew<double>(n * D);
  model->design.rows = n;
  buildDesign(data, model, &model->design, 2);
  if (covValues != nullptr) {
    // The covariance of the coefficients, dim x dim.
    if (covLength != model->dim * model->dim)
      throw glmxError("the covariance matrix must be dim x dim");
    // The covariance takes the place of the Hessian. allocateFit leaves it alone because the
    // pointer is set, and computeHazardCurves reads it from there.
    model->hessian = hareNew<double>(D * D);
    for (long i = 0; i < covLength; i++) model->hessian[i] = covValues[i];
  }
  if (model->printLevel[0] == 1) {
    glmxPrintf("\n\n=================== Initial Model ================\n");
    glmxPrintf("\n  Basis      Cross        Model");
    glmxPrintf("\n  Name       Product      Coef.   Coefficient\n");
    coefficientTable(model, true);
  }
  checkResponse(data, model);
  // Knot lists serve the search for new functions, which the evaluation modes do not do.
  if (mode == 0) buildKnotLists(data, model);
  allocateFit(data, model);
  if (model->printLevel[7] == 1) printInputMatrix(data->survData, &model->design);
  if (mode != 0) {
    // Mode 1 returns one list per observation, mode 2 a table of n rows and 5 columns stored by
    // column.
    s_object *result = mode == 1 ? newVector(S_MODE_LIST, n) : newVector(S_MODE_NUMERIC, 5 * n);
    computeHazardCurves(data, model, &model->design, result, nTimes, times, mode);
    return result;
  }
  HareBestModel *best = hareNew<HareBestModel>(1);
  best->dimension = -1;
  model->best = best;
  int improved = 0;
  std::fflush(stdout);
  // The starting model is fitted before any step, and its figures complete the first history row.
  fitHareModel(data, model, best, &improved, &model->design);
  model->history[10] = model->logLik;
  model->history[11] = model->aicHare;
  model->history[12] = model->bicHare;
  model->history[13] = static_cast<double>(model->dim);
  model->history[14] = 0;
  auto up = [&] { return doStepUp(data, model, best, &improved, &model->design); };
  auto down = [&] { return doStepDown(data, model, best, &improved, &model->design); };
  const int st = model->stepping;
  long steps = 0;
  switch (st) {
    case 1:
      // The step itself happens in the condition: up() tries an addition and returns its
      // statistic. The size test stands first so that it is not called on a full model.
      while (model->dim < D && model->failed == 0 && up() > model->fAdd) {
      }
      break;
    case 2:
      // Deletion goes on while the weakest function's statistic is below fDrop. The size test
      // comes after the step, so at least one deletion is tried, and the loop ends once a single
      // coefficient is left.
      while (model->fDrop > down()) {
        if (model->dim <= 1) break;
      }
      break;
    case 3:
      while (model->dim < D && model->failed == 0 && up() > model->fAdd) {
      }
      while (model->fDrop > down()) {
        if (model->dim <= 1) break;
      }
      break;
    case 4:
      for (;;) {
        // A full model counts as an addition with statistic 0, so the pass can still drop a
        // function and make room.
        const double u = model->dim < D ? up() : 0;
        const double d = down();
        // Adding and dropping the same function could go on for ever.
        if (++steps >= model->maxHistory) break;
        // Ends when neither direction passed its threshold. Written with negations, the test also
        // ends the loop when both statistics are NaN.
        if (!(u > model->fAdd) && !(model->fDrop > d && model->failed == 0)) break;
      }
      break;
    case 5:
      if (model->dim < D) {
        const double keep = model->fAdd;
        // One addition, whatever the user's threshold: with fAdd at 0 any positive statistic
        // passes. The setting is put back afterwards.
        model->fAdd = 0;
        up();
        model->fAdd = keep;
      }
      break;
    case 6: {
      const double keep = model->fDrop;
      // One deletion, with the threshold raised so that any statistic below 1000 passes, and then
      // restored.
      model->fDrop = 1000;
      down();
      model->fDrop = keep;
      break;
    }
    default: break;
  }
  if (st >= 1 && st <= 6) {
    // Stepping may end on a model that is not the best one seen. After the restore, the design is
    // rebuilt and the model fitted again, so that the score, Hessian and hazards returned below
    // belong to the same functions as the coefficients.
    restoreBestModel(best, model);
    buildDesign(data, model, &model->design, 2);
    fitHareModel(data, model, best, &improved, &model->design);
  }
  if (model->printLevel[0] == 1) {
    glmxPrintf("\n\n=================== Model Summary ================\n");
    glmxPrintf("\n  Basis      Cross        Model");
    glmxPrintf("\n  Name       Product      Coef.   Coefficient\n");
    coefficientTable(model, false);
  }
  const long p = model->dim;
  // The result in order: log-likelihood, coefficients, design, Hessian, score, basis
  // specifications, cumulative hazards, weights, frequencies, time-constant predictor, step
  // history.
  s_object *out = newVector(S_MODE_LIST, 11);
  out->value.tree[0] = doubles(&model->logLik, 1);
  out->value.tree[1] = doubles(model->beta, p);
  out->value.tree[2] = doubles(model->design.values, n * p);
  // The Hessian is read as a packed p x p block, not as one with maxDim rows.
  out->value.tree[3] = doubles(model->hessian, p * p);
  out->value.tree[4] = doubles(model->score, p);
  s_object *specs = newVector(S_MODE_LIST, model->nTerms);
  for (long i = 0; i < model->nTerms; i++) {
    HareBasisFun *r = &model->terms[i];
    if (r->nVector < 0) {
      // The empty list keeps the specifications in line with the records, and loadBasisSpecs skips
      // it when it reads them back.
      specs->value.tree[i] = newVector(S_MODE_LIST, 0);
      continue;
    }
    specs->value.tree[i] = outputHareBasis(r);
  }
  out->value.tree[5] = specs;
  out->value.tree[6] = doubles(model->cumHazard, n);
  std::vector<double> w(static_cast<size_t>(n));
  // Weights are held as logarithms during the fit and go back on their natural scale.
  for (long j = 0; j < n; j++) w[j] = std::exp(data->weights[j]);
  out->value.tree[7] = doubles(w.data(), n);
  out->value.tree[8] = doubles(data->frequencies, n);
  // The lists of active records must match the final model before the predictor is split by them.
  hareActiveLists(model);
  splitLinearPredictor(model, &model->design, model->etaFixed, model->etaTime);
  out->value.tree[9] = doubles(model->etaFixed, n);
  out->value.tree[10] = doubles(model->history, kHareHistoryColumns * model->nHistory);
  return out;
}

}  // namespace

// Turns a thrown glmxError into an S error. The message is raised only after the catch block, when
// the locals of the fit have been destroyed and the exception is finished with. Only the pointer
// is kept, so the text must outlive the exception object.
s_object *hareFit(s_object *, s_object *arguments) {
  const char *failure = nullptr;
  s_object *result = nullptr;
  try {
    result = hareFitBody(arguments);
  } catch (glmxError &e) {
    failure = e.message;
  }
  if (failure != nullptr) glmxRaise(failure);
  return result;
}

// For each observation this walks a time grid and adds up the integral of the hazard piece by
// piece, the log hazard being a polynomial in time on each piece. Mode 1 stores the curves at
// every grid point, mode 2 only the cumulative hazard at the observation's own times.
void computeHazardCurves(HareData *data, HareModel *model, HareDesign *design, s_object *result,
                         long nTimes, const double *times, long mode) {
  HareSurvData *s = data->survData;
  const long n = data->n, p = model->dim;
  hareActiveLists(model);
  splitLinearPredictor(model, design, model->etaFixed, model->etaTime);
  // Variances are computed only when a covariance was given. If none was, allocateFit left a
  // matrix of zeros, and the scan for a nonzero entry detects that.
  const bool withCov = mode == 1 && model->hessian != nullptr && p > 0 &&
                       [&] {
                         for (long i = 0; i < p * p; i++)
                           if (model->hessian[i] != 0) return true;
                         return false;
                       }();
  const double lastTime = nTimes > 0 ? *std::max_element(times, times + nTimes) : 0;
  // The moments array covers powers 0 to 20, enough for maxPieces up to 11, where nmom below
  // reaches 20.
  double poly[10], moments[21];
  std::vector<double> d(static_cast<size_t>(p)), x(static_cast<size_t>(p));
  for (long j = 0; j < n; j++) {
    // The gradient adds up along one observation's grid and must start from zero for the next.
    std::fill(d.begin(), d.end(), 0.0);
    long nA = 0, nB = 0;
    const double *A = nullptr, *B = nullptr;
    if (data->caseTimes != nullptr) {
      nA = data->caseTimes[j].count;
      A = data->caseTimes[j].values;
    }
    if (s->timeAxisTerm != nullptr && s->timeAxisTerm->nBasis > 0) {
      nB = s->timeAxisTerm->vectors[0]->nKnots;
      B = s->timeAxisTerm->vectors[0]->knots;
    }
    std::vector<double> knots(B, B + nB);
    hareProductTimeKnots(model, knots);
    // The merged list is used only if product terms brought knots of their own. It is then sorted
    // and freed of duplicates, as the same knot may occur in several terms.
    if (static_cast<long>(knots.size()) > nB) {
      std::sort(knots.begin(), knots.end());
      knots.erase(std::unique(knots.begin(), knots.end()), knots.end());
      B = knots.data();
      nB = static_cast<long>(knots.size());
    }
    // The grid has to reach the later of the last requested time and the observation's own time.
    // For an interval, time is already the upper end.
    const double end = std::max(lastTime, s->time[j]);
    // The evaluation times and the observation's own times are grid points,
    // so the table holds the cumulative hazard at each of them.
    std::vector<double> extra(times, times + nTimes);
    extra.push_back(s->time[j]);
    if (s->status[j] == 3) extra.push_back(s->time2[j]);
    buildTimeGrid(nA, A, nB, B, s->status[j], 1, end, s->time2[j], 0, 0, j, model, &s->gridCount,
                  &s->gridTime, &s->gridType, &s->gridCapacity,
                  static_cast<long>(extra.size()), extra.data(), nullptr);
    const long G = s->gridCount;
    s_object *e[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    if (mode == 1) {
      for (int k = 0; k < 5; k++)
        e[k] = newVector(S_MODE_NUMERIC, (k < 3 || withCov) ? G : 0);
    } else {
      // The table's columns are status, time, cumulative hazard at time, time2 or -1, and
      // cumulative hazard at time2.
      result->value.Double[j] = static_cast<double>(s->status[j]);
      result->value.Double[n + j] = s->time[j];
      result->value.Double[3 * n + j] = s->status[j] == 3 ? s->time2[j] : -1;
    }
    double H = 0, prev = 0;
    // A subject weight multiplies the hazard, so its logarithm is added to the predictor.
    const double eta0 = model->etaFixed[j] + data->weights[j];
    for (long g = 0; g < G; g++) {
      const double t = s->gridTime[g];
      // A repeated time adds nothing to the integral, so from the third point on its entries are
      // copied from the point before.
      if (g > 0 && t == s->gridTime[g - 1] && t != 0) {
        if (mode == 1 && g >= 2)
          for (int k = 0; k < 5; k++)
            if (e[k]->length == G) e[k]->value.Double[g] = e[k]->value.Double[g - 1];
        continue;
      }
      const double lo = prev, hi = t;
      const long len = hareLogHazardPoly(model, j, eta0, lo, hi > lo ? hi : lo, poly);
      // These are set afresh for each piece, since gaussQuad receives their addresses. With
      // maxPieces 4, nmom is 6.
      long degree = len - 1, nmom = 2 * (std::max<long>(model->maxPieces, 1) - 1);
      int adapt = data->gaussAdapt;
      double tol = -1, a = lo, b = hi;
      if (hi > lo) {
        gaussQuad(&a, &b, &degree, &nmom, poly, moments, &adapt, &tol);
        // Moment 0 is the integral of the hazard over the piece. A constant log hazard of -1.609
        // from 0 to 5 adds 0.2 * 5 = 1.
        H += moments[0];
      } else {
        // A piece of no length contributes nothing, and the gradient code below must not see the
        // moments of the piece before.
        for (long k = 0; k <= nmom; k++) moments[k] = 0;
      }
      if (mode == 1) {
        // The piece's polynomial at t by Horner's rule, the same polynomial
        // whose exponential the cumulative hazard integrates.  Only the value
        // is capped: a cap on the partial sums would cut terms that cancel
        // (large coefficients on close knots) and leave a value that has
        // nothing to do with the hazard.
        double lh = 0;
        for (long k = 0; k < len; k++) lh = lh * t + poly[k];
        lh = std::min(lh, 40.0);
        e[0]->value.Double[g] = t;
        e[1]->value.Double[g] = H;
        e[2]->value.Double[g] = lh;
        if (withCov) {
          // The gradient of H: time-constant terms scale H, the others add
          // their time polynomials against the piece's moments.
          for (long a2 = 0; a2 < model->nActiveTime; a2++) {
            HareBasisFun *r = model->activeTime[a2];
            r->firstDeriv(j, design, r, moments, d.data() + r->firstCoef);
          }
          // The working copy leaves d with the time terms alone, ready for the next piece. The
          // derivative of H by a time-constant coefficient is H times its design value, taken from
          // the current total.
          std::vector<double> dd(d);
          for (long a2 = 0; a2 < model->nActiveFixed; a2++) {
            HareBasisFun *r = model->activeFixed[a2];
            for (long f = 0; f < r->nBasis; f++)
              dd[r->firstCoef + f] = H * design->values[j + n * (r->firstCoef + f)];
          }
          // The basis functions at (j, t): time-constant terms keep their
          // design values; a term along time gives each function's value
          // as its time polynomial (unit coefficient) at t.
          const long piece = hareCasePiece(data, j, (lo + t) / 2);
          for (long a2 = 0; a2 < model->nActive; a2++) {
            HareBasisFun *r = model->active[a2];
            for (long f = 0; f < r->nBasis; f++) {
              if (!r->timeFlag) {
                x[r->firstCoef + f] = design->values[j + n * (r->firstCoef + f)];
                continue;
              }
              std::vector<double> unit(static_cast<size_t>(r->nBasis), 0.0);
              unit[f] = 1;
              double fp[20] = {0};
              long flen = 0;
              r->getPoly(j, 0, piece, r, unit.data(), &flen, t, fp);
              double val = 0;
              for (long q = 0; q < flen; q++) val = val * t + fp[q];
              x[r->firstCoef + f] = val;
            }
          }
          // getPoly left the records' time polynomials at this point; the
          // gradient pieces above were taken before.
          double vx = 0, vd = 0;
          for (long a2 = 0; a2 < p; a2++)
            for (long b2 = 0; b2 < p; b2++) {
              // Both variances are quadratic forms in the covariance, one with the basis values
              // and one with the gradient of H.
              vx += x[a2] * model->hessian[a2 * p + b2] * x[b2];
              vd += dd[a2] * model->hessian[a2 * p + b2] * dd[b2];
            }
          // vx is the variance of the log hazard; multiplying by the squared hazard carries it
          // over to the hazard itself. With vx = 0.04 and a hazard of 0.2 the result is 0.0016.
          e[3]->value.Double[g] = vx * std::exp(2 * lh);
          e[4]->value.Double[g] = vd;
        }
      } else {
        const double v = std::min(H, 40.0);
        // Times are matched within a tolerance instead of exactly. The lower end is looked up only
        // when column 3 is positive, which leaves out the -1 of other observations and also an
        // interval that starts at 0.
        if (std::fabs(t - s->time[j]) < 1e-4) result->value.Double[2 * n + j] = v;
        else if (result->value.Double[3 * n + j] > 0 && std::fabs(t - s->time2[j]) < 0.001)
          result->value.Double[4 * n + j] = v;
      }
      // Repeated points skip this line, which changes nothing because they equal the time before
      // them.
      prev = t;
    }
    if (mode == 1) {
      s_object *obs = newVector(S_MODE_LIST, 5);
      for (int k = 0; k < 5; k++) obs->value.tree[k] = e[k];
      result->value.tree[j] = obs;
    }
  }
}
