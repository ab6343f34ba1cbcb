// The simple kinds of hazard-regression terms: the intercept, a linear
// covariate and a categorical covariate (fixed, or a series per case read
// as last value carried forward).  A categorical term's basis functions are
// indicators of groups of levels; its level sets live in knotAt and their
// sizes in regionMap.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "glmx/hare/hare_fit.h"
#include "glmx/hare/hare_time.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/signals.h"
#include "core/memory/alloc.h"

// Builds the design columns, linear-predictor contributions, derivatives and time polynomials of
// these terms, and carries out their stepwise entry into and removal from a model. The work goes
// in two stages: a search function scores the possible changes and, for a categorical term, leaves
// the winner in proposed and dropIndex; the add or delete function then applies what was left
// there. An add or delete must therefore directly follow its own search, since dropIndex holds a
// group size after one kind of search and a group position after the other. Column writers share
// one moving write position in the design, so each must advance it by exactly the columns it
// wrote.
void *hareAlloc(long n, long size) {
  return S_alloc(n, static_cast<int>(size), S_evaluator);
}

// The text lives in one static buffer, so the next call overwrites it and a caller must use or
// copy it first. Text beyond 1023 characters is cut off.
const char *hareMessage(const char *fmt, ...) {
  static char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// bestSubset calls this for every subset it scores, so a long search can still respond to a
// signal.
void hareCheckInterrupt() {
  s_int sig = -1;  // -1 reads the pending signal without changing it
  S_get_signal_pending(&sig);
  if (sig != 0) process_signal();
}

namespace {

constexpr double kLevelTolerance = 1e-6;

// The write position of the design and the step past the term's columns.
double *cursor(HareDesign *design) { return design->values; }
// Moves the pointer and the column count together; with 100 rows, 3 columns move values by 300.
// Later writers start wherever this leaves off.
void advance(HareDesign *design, long columns) {
  design->values += design->rows * columns;
  design->columns += columns;
}

// Counts columns from design->values, so that pointer must stand at the first column of the whole
// design here, not at a position moved by advance.
double designValue(const HareDesign *design, long row, long column) {
  return design->values[row + design->rows * column];
}

// True while some term built on this one still has functions in the model; the linear term may not
// be removed until then.
bool dependentInModel(const HareBasisFun *basis) {
  for (long d = 0; d < basis->nDependent; d++)
    if (basis->dependent[d]->nBasis > 0) return true;
  return false;
}

// Statistic of one extra column that is constant along time.
double columnStatistic(HareData *data, HareModel *model, const double *column) {
  HareSurvData *s = data->survData;
  // getG2 comes first because computeTestUp receives nothing but the model and so depends on what
  // was left there for this column.
  getG2(data->n, s->status, s->truncStatus, column, model, s->truncated);
  return computeTestUp(model);
}

// The value of a categorical series of case j at time t, carried forward.
double caseLevel(const HareDataVector *v, long j, double t) {
  // Yields a value observed in the series rather than one between two observations, which keeps it
  // comparable with the level codes.
  return getConstInterpolant(&v->caseData[j], &v->caseTimes[j], &t);
}

double **levelSets(HareBasisFun *b) { return b->knotAt; }
long *levelCounts(HareBasisFun *b) { return b->regionMap; }

}  // namespace

// Squared coefficient over its diagonal entry in model->hessian. firstCoef must match the current
// layout of the model: with dim 4, firstCoef 1 and f 1, c is 2 and the entry read is number 10.
double hareWald(const HareBasisFun *basis, const HareModel *model, long f) {
  const long c = basis->firstCoef + f;
  const double v = model->hessian[c * model->dim + c];
  return model->beta[c] * model->beta[c] / v;
}

// The buffer only grows, and growing may move it, so a pointer into basis->proposed must not be
// kept across this call.
void hareEnsureProposed(HareBasisFun *basis, long room) {
  if (room <= basis->proposedRoom) return;
  basis->proposed = static_cast<double *>(S_realloc(basis->proposed, room, basis->proposedRoom,
                                                    static_cast<int>(sizeof(double)), S_evaluator));
  basis->proposedRoom = room;
}

// Evaluates the covariate at each case's own survival time; out needs room for data->n values.
// Time itself is tested first, then a fixed covariate, and a series is linear for interpOrder 2
// and cubic for any other order.
void hareCovariateAtTimes(const HareDataVector *v, const HareData *data, double *out) {
  const HareSurvData *s = data->survData;
  for (long j = 0; j < data->n; j++) {
    if (v->time) {
      out[j] = s->time[j];
    } else if (!v->timeDependent) {
      out[j] = v->data[j];
    } else if (v->interpOrder == 2) {
      double piece[2];
      out[j] = getLinearInterpolant(&v->caseData[j], &v->caseTimes[j], &s->time[j], piece);
    } else {
      double t = s->time[j], coef[4];
      out[j] = getCubicInterpolant(&v->caseData[j], &v->caseTimes[j], &t, coef);
    }
  }
}

// ------------------------------------------------------------ intercept
void getIntercept(HareBasisFun *, double *, HareDesign *design, long) {
  double *x = cursor(design);
  for (long j = 0; j < design->rows; j++) x[j] = 1.0;
  advance(design, 1);
}

// The columns are not read because the intercept's column is all ones.
void getTermIntercept(long n, double *, HareBasisFun *, double *coefficients, double *eta) {
  for (long j = 0; j < n; j++) eta[j] += coefficients[0];
}

void firstDerivIntercept(long, HareDesign *, HareBasisFun *, double *scale, double *out) {
  out[0] = scale[0];
}

// The intercept is never a candidate for entry: its absence is an error, and its presence gives a
// statistic of 0.
double getNewBasisIntercept(HareBasisFun *basis, HareData *, HareModel *) {
  if (basis->nBasis != 1) throw glmxError("Intercept removed from the model.");
  return 0;
}

double getWorstBasisIntercept(HareBasisFun *, HareData *, HareModel *) { return kHareNoRemove; }

void addBasisIntercept(HareBasisFun *basis, HareModel *model) {
  if (basis->nBasis == 1) throw glmxError("Basis is already in the model.");
  basis->nBasis = 1;
  model->dim += 1;
}

void deleteBasisIntercept(HareBasisFun *basis, HareModel *model) {
  if (basis->nBasis == 0) throw glmxError("Basis is already removed from the model.");
  basis->nBasis = 0;
  model->dim -= 1;
}

// A length of 0 tells the caller that there are no coefficients to add, so out is left unwritten.
void getPolyNull(long, long, long, HareBasisFun *, double *, long *length, double, double *) {
  *length = 0;
}

// --------------------------------------------------------------- linear
void getSimple(HareBasisFun *basis, double *, HareDesign *design, long) {
  // A term outside the model must neither write nor advance, or the columns of all later terms
  // would shift against their coefficients.
  if (basis->nBasis <= 0) return;
  const HareDataVector *v = basis->vectors[0];
  double *x = cursor(design);
  for (long j = 0; j < design->rows; j++) x[j] = v->data[j];
  advance(design, 1);
}

void getTSimple(HareBasisFun *basis, double *times, HareDesign *design, long) {
  if (basis->nBasis <= 0) return;
  const HareDataVector *v = basis->vectors[0];
  double *x = cursor(design);
  for (long j = 0; j < design->rows; j++) {
    double piece[2];
    // Only the returned value is used; piece is scratch space that the interpolation call
    // requires.
    x[j] = getLinearInterpolant(&v->caseData[j], &v->caseTimes[j], &times[j], piece);
  }
  advance(design, 1);
}

// Here columns starts at the term's own column, whereas firstDerivSimple finds it in the whole
// design through firstCoef.
void getTermSimple(long n, double *columns, HareBasisFun *, double *coefficients, double *eta) {
  for (long j = 0; j < n; j++) eta[j] += coefficients[0] * columns[j];
}

void firstDerivSimple(long caseIndex, HareDesign *design, HareBasisFun *basis, double *scale,
                      double *out) {
  out[0] = scale[0] * designValue(design, caseIndex, basis->firstCoef);
}

double getNewBasisSimple(HareBasisFun *basis, HareData *data, HareModel *model) {
  if (basis->nBasis == 1) return 0;
  return columnStatistic(data, model, basis->vectors[0]->data);
}

double getWorstBasisSimple(HareBasisFun *basis, HareData *, HareModel *model) {
  // The term stays if it is absent, if a dependent term is still in the model, or if linearLevel
  // is 0.
  if (basis->nBasis != 1 || dependentInModel(basis) || basis->vectors[0]->linearLevel == 0)
    return kHareNoRemove;
  return hareWald(basis, model, 0);
}

void addBasisSimple(HareBasisFun *basis, HareModel *model) {
  if (basis->nBasis == 1) throw glmxError("Basis is already in the model.");
  basis->nBasis = 1;
  model->dim += 1;
}

void deleteBasisSimple(HareBasisFun *basis, HareModel *model) {
  if (basis->nBasis == 0) throw glmxError("Basis is already removed from the model.");
  // With any linearLevel other than 1 both counts stay as they are and no error is raised.
  if (basis->vectors[0]->linearLevel == 1) {
    basis->nBasis -= 1;
    model->dim -= 1;
  }
}

// ---------------------------------------------------------- categorical
namespace {

// Indicator columns of the groups for covariate values x (one per case).
void writeGroups(HareBasisFun *basis, const double *x, HareDesign *design) {
  if (basis->nBasis <= 0) return;
  const long n = design->rows;
  double *out = cursor(design);
  for (long g = 0; g < basis->nBasis; g++) {
    const double *set = levelSets(basis)[g];
    const long count = levelCounts(basis)[g];
    for (long j = 0; j < n; j++) {
      double v = 0;
      for (long l = 0; l < count; l++)
        if (std::fabs(x[j] - set[l]) < kLevelTolerance) v = 1;
      out[g * n + j] = v;
    }
  }
  advance(design, basis->nBasis);
}

// The best group of at most half the given levels, by its score statistic.
double bestSubset(HareBasisFun *basis, HareData *data, HareModel *model, long count,
                  const double *levels, const double *x, long *size, double *out) {
  // A single level has no smaller part to split off, so it is never proposed and the statistic is
  // 0.
  if (count <= 1) return 0;
  const long n = data->n;
  double *column = data->survData->workColumn;
  double best = 0;
  std::vector<long> comb;
  // Half the levels is enough when the whole set already has a column, since a subset and its
  // complement then describe the same split. Five levels give subsets of size 1 and 2.
  for (long s = 1; s <= count / 2; s++) {
    comb.assign(static_cast<size_t>(s), 0);
    // The first combination is the lowest indices in descending order, so s = 3 starts at 2, 1, 0.
    for (long i = 0; i < s; i++) comb[i] = s - 1 - i;
    const long total = nCombination(count, s + 1);
    for (long c = 0; c < total; c++) {
      // The starting combination must be scored before the first step, hence no step when c is 0.
      if (c > 0) hPerm(const_cast<long *>(&count), &s, comb.data());
      hareCheckInterrupt();
      for (long j = 0; j < n; j++) {
        double v = 0;
        for (long i = 0; i < s; i++)
          if (x[j] == levels[comb[i]]) v = 1;
        column[j] = v;
      }
      const double stat = columnStatistic(data, model, column);
      // Strictly greater, so ties keep the earlier and therefore no larger subset; if no statistic
      // exceeds 0, size and out are left untouched.
      if (stat > best) {
        best = stat;
        *size = s;
        // Reverses the descending indices so that levels are stored in list order: comb 1, 0 gives
        // levels[0], levels[1].
        for (long i = 0; i < s; i++) out[i] = levels[comb[s - 1 - i]];
      }
    }
  }
  (void)basis;
  return best;
}

// Looks for a new group among the ungrouped levels and then inside each existing group. Splitting
// a group leaves it in place and adds the part as a further group. A result of 0 means nothing was
// proposed, and dropIndex and proposed keep their old contents.
double newGroup(HareBasisFun *basis, HareData *data, HareModel *model, const double *x) {
  HareDataVector *v = basis->vectors[0];
  long room = v->nKnots;
  for (long g = 0; g < basis->nBasis; g++) room += levelCounts(basis)[g];
  // The sum of all list lengths bounds any single subset: 3 ungrouped levels and one group of 2
  // give room 5 and a request for 7.
  hareEnsureProposed(basis, room + 2);
  std::vector<double> subset(static_cast<size_t>(room + 1));
  double best = 0;
  long size = 0;
  double stat = bestSubset(basis, data, model, v->nKnots, v->knots, x, &size, subset.data());
  auto take = [&](double s) {
    if (s <= best) return;
    best = s;
    // For an addition dropIndex carries the size of the group, which addBasisDS reads back; the
    // levels are copied because the next search reuses subset.
    basis->dropIndex = basis->nProposed = size;
    for (long i = 0; i < size; i++) basis->proposed[i] = subset[i];
  };
  take(stat);
  for (long g = 0; g < basis->nBasis; g++) {
    stat = bestSubset(basis, data, model, levelCounts(basis)[g], levelSets(basis)[g], x, &size,
                      subset.data());
    take(stat);
  }
  return best;
}

}  // namespace

void getDS(HareBasisFun *basis, double *, HareDesign *design, long) {
  writeGroups(basis, basis->vectors[0]->data, design);
}

void getTDS(HareBasisFun *basis, double *times, HareDesign *design, long) {
  if (basis->nBasis <= 0) return;
  const HareDataVector *v = basis->vectors[0];
  std::vector<double> x(static_cast<size_t>(design->rows));
  // The series are reduced to one value per row at the given times, after which the term is
  // handled like a fixed covariate.
  for (long j = 0; j < design->rows; j++) x[j] = caseLevel(v, j, times[j]);
  writeGroups(basis, x.data(), design);
}

void getTermPS(long n, double *columns, HareBasisFun *basis, double *coefficients, double *eta) {
  for (long f = 0; f < basis->nBasis; f++)
    for (long j = 0; j < n; j++) eta[j] += coefficients[f] * columns[f * n + j];
}

void firstDerivDS(long caseIndex, HareDesign *design, HareBasisFun *basis, double *scale,
                  double *out) {
  for (long f = 0; f < basis->nBasis; f++)
    out[f] = scale[0] * designValue(design, caseIndex, basis->firstCoef + f);
}

// A series carried forward is constant between its change points, so the polynomial is a single
// constant, valid for the piece containing t. With groups {2, 3} and {3}, level 3 gives the sum of
// both coefficients and level 2 only the first.
void getPolyTDS(long caseIndex, long, long, HareBasisFun *basis, double *coefficients,
                long *length, double t, double *out) {
  const double x = caseLevel(basis->vectors[0], caseIndex, t);
  double v = 0;
  for (long g = 0; g < basis->nBasis; g++) {
    const double *set = levelSets(basis)[g];
    for (long l = 0; l < levelCounts(basis)[g]; l++)
      if (std::fabs(x - set[l]) < kLevelTolerance) {
        v += coefficients[g];
        // Stops at the first match so that a group contributes its coefficient at most once.
        break;
      }
  }
  *length = 1;
  out[0] = v;
}

double getNewBasisDS(HareBasisFun *basis, HareData *data, HareModel *model) {
  return newGroup(basis, data, model, basis->vectors[0]->data);
}

double getNewBasisTDS(HareBasisFun *basis, HareData *data, HareModel *model) {
  const HareDataVector *v = basis->vectors[0];
  // The values go in workValues because bestSubset overwrites workColumn while it is still reading
  // them.
  double *x = data->survData->workValues;
  for (long j = 0; j < data->n; j++) x[j] = caseLevel(v, j, data->survData->time[j]);
  return newGroup(basis, data, model, x);
}

// Turns the proposal left by newGroup into a new last group and removes its levels from the
// ungrouped list. When the proposal split an existing group, its levels were normally gone from
// that list already.
void addBasisDS(HareBasisFun *basis, HareModel *model) {
  HareDataVector *v = basis->vectors[0];
  const long maxDim = model->maxDim;
  if (basis->nBasis == 0 && basis->knotAt == nullptr) {
    basis->knotAt = hareNew<double *>(maxDim);
    basis->regionMap = hareNew<long>(maxDim);
  }
  if (basis->nBasis >= maxDim) throw glmxError("The number of level groups exceeds maxDim.");
  if (v->level == nullptr || v->nLevel == 0) {
    v->level = hareNew<long>(maxDim);
  }
  const long g = basis->nBasis, size = basis->dropIndex;
  // The group gets its own copy because basis->proposed is overwritten by later searches.
  double *set = hareNew<double>(size);
  for (long i = 0; i < size; i++) set[i] = basis->proposed[i];
  levelSets(basis)[g] = set;
  levelCounts(basis)[g] = size;
  // A mark of 1 makes the group removable; getWorstBasisDS passes over any other value.
  v->level[g] = 1;
  v->nLevel += 1;
  basis->nBasis += 1;
  v->nBasis = basis->nBasis;
  long kept = 0;
  for (long i = 0; i < v->nKnots; i++) {
    bool taken = false;
    for (long l = 0; l < size; l++) taken = taken || v->knots[i] == set[l];
    // Compacts the list in place, which works because kept never runs ahead of i. Levels 1, 2, 3,
    // 4 with group {2, 3} become 1, 4.
    if (!taken) v->knots[kept++] = v->knots[i];
  }
  v->nKnots = kept;
  model->dim += 1;
}

// Finds the removable group with the smallest Wald statistic and leaves its position in dropIndex
// for deleteBasisDS, with its levels in proposed. If every group is protected, the result is
// kHareNoRemove and dropIndex is unchanged.
double getWorstBasisDS(HareBasisFun *basis, HareData *, HareModel *model) {
  HareDataVector *v = basis->vectors[0];
  double best = kHareNoRemove;
  for (long g = 0; g < basis->nBasis; g++) {
    // A group is recognised in the product terms by its first level alone, so the order of levels
    // within a set matters.
    const double first = levelSets(basis)[g][0];
    bool protect = false;
    for (long d = 0; d < basis->nDependent && !protect; d++) {
      const HareBasisFun *t = basis->dependent[d];
      // The factor may stand on either side of a product, and only the knots of its own side may
      // be compared with the level.
      int side = -1;
      if (t->vectors[0] == v) side = 0;
      else if (t->vectors[1] == v) side = 1;
      else throw glmxError("fun and fun2 do not match in getWorstBasisDS");
      for (long i = 0; i < t->nBasis && !protect; i++) {
        const HareCrossTerm &c = t->crossTerms[i];
        for (long l = 0; l < c.nKnots[side]; l++) protect = protect || c.knots[side][l] == first;
      }
    }
    if (protect || v->level[g] != 1) continue;
    const double w = hareWald(basis, model, g);
    if (w < best) {
      best = w;
      basis->dropIndex = g;
      basis->nProposed = levelCounts(basis)[g];
      hareEnsureProposed(basis, basis->nProposed + 2);
      for (long l = 0; l < basis->nProposed; l++) basis->proposed[l] = levelSets(basis)[g][l];
    }
  }
  return best;
}

// Removes the group at dropIndex, which must come from getWorstBasisDS; after newGroup the same
// field would be a size.
void deleteBasisDS(HareBasisFun *basis, HareModel *model) {
  HareDataVector *v = basis->vectors[0];
  const long g = basis->dropIndex;
  if (g < 0 || g >= basis->nBasis)
    throw glmxError("The current value for a categorical basis is not possible.");
  if (basis->nBasis == 0) throw glmxError("Basis is already removed from the model.");
  const double *set = levelSets(basis)[g];
  const long count = levelCounts(basis)[g];
  // Levels of the group not already ungrouped go back to the ungrouped list.
  std::vector<double> back;
  for (long l = 0; l < count; l++) {
    bool present = false;
    for (long i = 0; i < v->nKnots; i++) present = present || v->knots[i] == set[l];
    if (!present) back.push_back(set[l]);
  }
  if (!back.empty()) {
    // A longer array is needed because the list may have been compacted in place and its spare
    // room is not recorded. Returned levels go at the end, so the original level order is not
    // restored.
    double *knots = hareNew<double>(v->nKnots + static_cast<long>(back.size()));
    for (long i = 0; i < v->nKnots; i++) knots[i] = v->knots[i];
    for (size_t i = 0; i < back.size(); i++) knots[v->nKnots + static_cast<long>(i)] = back[i];
    v->knots = knots;
    v->nKnots += static_cast<long>(back.size());
  }
  // Closes the gap in all three parallel arrays so that group i still matches coefficient i:
  // removing group 1 of 4 moves groups 2 and 3 to 1 and 2.
  for (long i = g; i + 1 < basis->nBasis; i++) {
    levelSets(basis)[i] = levelSets(basis)[i + 1];
    levelCounts(basis)[i] = levelCounts(basis)[i + 1];
    v->level[i] = v->level[i + 1];
  }
  basis->nBasis -= 1;
  v->nBasis = basis->nBasis;
  v->nLevel -= 1;
  model->dim -= 1;
}
