// Stepwise selection of hazard basis functions: one addition (the
// candidate with the largest Rao statistic) or one deletion (the function
// with the smallest Wald statistic), each followed by a refit from the
// projection of the old linear predictor onto the new design; the
// information criteria; and the best model, saved and restored.
#include <cmath>
#include <cstdio>
#include <vector>

#include "glmx/hare/hare_fit.h"
#include "glmx/hare/hare_time.h"

namespace {

// A NaN or infinite statistic can't win the selection in either direction. It may still show up in
// the printed trace.
bool usable(double x) { return !std::isnan(x) && std::isfinite(x); }

// Claims the next row of the flat history table and counts it at once. Returns null when the table
// is full, so callers have to test the pointer; the step itself goes on without a record. Row 2,
// for example, begins 2 * kHareHistoryColumns doubles into the table.
double *historyRow(HareModel *model) {
  if (model->nHistory >= model->maxHistory) return nullptr;
  double *row = model->history + kHareHistoryColumns * model->nHistory;
  model->nHistory++;
  // The filler stays wherever no knot is stored. Columns 10 to 12 lose it when describe() runs.
  for (long c = 4; c <= 12; c++) row[c] = -7890;
  return row;
}

// Has to run after the fit, because the likelihood, the two criteria and the dimension are read
// from the model as they stand at the call.
void describe(double *row, HareModel *model) {
  row[10] = model->logLik;
  row[11] = model->aicHare;
  row[12] = model->bicHare;
  row[13] = static_cast<double>(model->dim);
}

// Rebuilds the design and starts the coefficients from the projection of
// the old linear predictor (held in the working vectors).
void refit(HareData *data, HareModel *model, HareBestModel *best, int *improved,
           HareDesign *design) {
  // buildDesign also sets model->dim, so the two vectors below can't be sized before this call.
  buildDesign(data, model, design, 2);
  std::vector<double> matrix(static_cast<size_t>(model->dim * model->dim));
  std::vector<double> out(static_cast<size_t>(model->dim));
  // The etas still describe the model before the term was added or removed, because working() ran
  // before the change. Starting close to the old predictor spares the fit from beginning at zero.
  getNewBeta(design, data->frequencies, matrix.data(), out.data(), model->etaTime,
             model->etaFixed, model);
  for (long j = 0; j < model->dim; j++) model->beta[j] = out[j];
  fitHareModel(data, model, best, improved, design);
}

// Call this while the terms, the coefficients and the design still agree, that is, before addBasis
// or deleteBasis. Afterwards the old linear predictor can't be recovered for the projection.
void working(HareModel *model, HareDesign *design) {
  hareActiveLists(model);
  splitLinearPredictor(model, design, model->etaFixed, model->etaTime);
}

void knotList(const char *head, const double *v, long n) {
  glmxPrintf("%s", head);
  for (long i = 0; i < n; i++) glmxPrintf("%10.6g ", v[i]);
  glmxPrintf("\n");
}

}  // namespace

// Weighted least squares of the old linear predictor on the new columns: it forms X'FX and
// X'F(eta), inverts the first and multiplies. X is stored by column, so row k of column a sits at
// k + n * a. On return out holds the coefficients and matrix the inverse. With one column of ones,
// frequencies of 1 and etas 2 and 4, the sums are 2 and 6 and the coefficient is 3.
long getNewBeta(HareDesign *design, const double *frequencies, double *matrix, double *out,
                const double *etaTime, const double *etaFixed, HareModel *model) {
  const long n = design->rows, p = model->dim;
  const double *X = design->values;
  for (long a = 0; a < p; a++) {
    double s = 0;
    // Only the sum of the two parts matters here, so the way the predictor was split between them
    // has no effect on the result.
    for (long k = 0; k < n; k++) s += frequencies[k] * X[k + n * a] * (etaTime[k] + etaFixed[k]);
    out[a] = s;
    // The cross-product matrix is symmetric: the lower triangle is computed and mirrored.
    for (long b = 0; b <= a; b++) {
      double m = 0;
      for (long k = 0; k < n; k++) m += frequencies[k] * X[k + n * a] * X[k + n * b];
      matrix[a * p + b] = matrix[b * p + a] = m;
    }
  }
  std::vector<double> e(static_cast<size_t>(p)), z(static_cast<size_t>(p * p)),
      w1(static_cast<size_t>(p)), w2(static_cast<size_t>(p)), sc(static_cast<size_t>(p));
  // A generalized inverse still gives a usable solution when columns of the new design are
  // linearly dependent, where an ordinary inverse would not exist.
  getGenInverse(p, matrix, e.data(), z.data(), w1.data(), w2.data(), sc.data());
  // The right-hand side is copied because the product below overwrites out while later rows still
  // need the old values.
  std::vector<double> v(out, out + p);
  for (long a = 0; a < p; a++) {
    double s = 0;
    for (long b = 0; b < p; b++) s += matrix[a * p + b] * v[b];
    out[a] = s;
  }
  return 0;
}

// Computes both criteria for the current fit and saves the model if it beats the stored one on the
// criterion in use: AIC when adjBicHare is 0, otherwise BIC. With logLik -100, dim 3 and penalty 2
// the AIC is 200 + 6 = 206. The flag is set here but never cleared, so resetting it is up to the
// caller.
void hareCriteria(HareModel *model, HareBestModel *best, int *improved) {
  model->aicHare = -2 * model->logLik + static_cast<double>(model->dim) * model->penalty;
  model->bicHare =
      -2 * model->logLik + static_cast<double>(model->dim) * std::log(model->adjustedDf);
  // The huge starting values let almost any fitted model win while no model of dimension 1 or more
  // has been stored.
  double bestAic = 1e20, bestBic = 1e20;
  // The stored model's criteria are worked out again from its own likelihood, dimension and
  // adjustedDf, so both sides use the current penalty.
  if (best->dimension >= 1) {
    bestAic = -2 * best->logLik + static_cast<double>(best->dimension) * model->penalty;
    bestBic = -2 * best->logLik + static_cast<double>(best->dimension) * std::log(best->adjustedDf);
  }
  const bool better = model->adjBicHare == 0 ? bestAic > model->aicHare : bestBic > model->bicHare;
  // A negative dimension means nothing has been saved yet, and then the model is stored whatever
  // its criterion. The comparison is strict, so on a tie the earlier model stays.
  if (better || best->dimension < 0) {
    *improved = 1;
    saveBestModel(model, best);
  }
}

// Each record's getNewBasis leaves its best proposal on the record and returns the statistic; the
// winner is then added and refitted. The return value is the largest statistic, even when it was
// too small to add anything, or 0 when the refit failed and the addition was taken back.
double doStepUp(HareData *data, HareModel *model, HareBestModel *best, int *improved,
                HareDesign *design) {
  std::fflush(stdout);
  const long *pl = model->printLevel;
  // Starting from zero means that only a positive statistic can be chosen.
  double bestStat = 0;
  long chosen = -1;
  if (pl[4] == 1) {
    glmxPrintf("\n\n========= Model Selection: Adding Basis Funs ========\n\n");
    glmxPrintf("F to enter statistics\nBasis Basis Name F(approx)\n");
  }
  hareActiveLists(model);
  for (long i = 0; i < model->nTerms; i++) {
    HareBasisFun *r = &model->terms[i];
    // Clears the counts of an earlier search, so an old proposal can't be mistaken for a new one.
    r->nProposed = r->nProposed2 = -1;
    if (r == data->survData->timeHolderTerm || r->nVector < 0) continue;
    const double stat = r->getNewBasis(r, data, model);
    if (pl[4] == 1) {
      if (r->nVector == 1)
        glmxPrintf("%4ld %2ld %24s %12.6g\n", i, r->vectors[0]->number, r->vectors[0]->name, stat);
      else if (r->nVector == 2 && (stat > 0 || r->nBasis > 0))
        glmxPrintf("%4ld %2ld %2ld %10s %10s %12.6g\n", i, r->vectors[0]->number,
                   r->vectors[1]->number, r->vectors[0]->name, r->vectors[1]->name, stat);
    }
    // Strictly greater, so among equal statistics the term with the lowest index wins.
    if (stat > bestStat && usable(stat)) {
      bestStat = stat;
      chosen = i;
    }
  }
  if (pl[4] == 1) glmxPrintf("\n\nMaximum Test = %10.6g for basis %ld\n\n", bestStat, chosen);
  // Written as a negated comparison so that a statistic equal to fAdd, or a NaN threshold, also
  // stops the step.
  if (chosen < 0 || !(bestStat > model->fAdd)) return bestStat;
  HareBasisFun *r = &model->terms[chosen];
  // Each record keeps its own proposal; later records' searches reuse only
  // the score-test work arrays.
  if (pl[4] == 1) {
    if (r->nVector == 1) {
      if (r->nProposed == 1) glmxPrintf("Add knot %10.6g to the basis.\n", r->proposed[0]);
      else if (r->nProposed > 1) knotList("Add knots: ", r->proposed, r->nProposed);
      else glmxPrintf("Add a linear term\n");
    } else {
      glmxPrintf("Add a cross-product term with %ld and %ld knots.\n", r->nProposed, r->nProposed2);
      const long counts[2] = {r->nProposed, r->nProposed2};
      // Both knot lists share one array, with the second starting two slots after the end of the
      // first. With 3 knots in the first list the second begins at index 5; with a count of -1 it
      // begins at index 1. addBasis and restoreBestModel depend on the same layout.
      const double *lists[2] = {r->proposed, r->proposed + r->nProposed + 2};
      for (int s = 0; s < 2; s++) {
        if (counts[s] < 1) {
          glmxPrintf("No knots for covariate %ld.\n", r->vectors[s]->number);
        } else {
          char head[64];
          std::snprintf(head, sizeof head, "Knots for covariate %ld = ", r->vectors[s]->number);
          knotList(head, lists[s], counts[s]);
        }
      }
    }
  }
  // Must come before addBasis: the old predictor is what the refit projects onto the larger
  // design.
  working(model, design);
  // The proposal is copied here before addBasis runs, while a table row is claimed only after the
  // refit, when it is known whether the fit succeeded.
  double row0[kHareHistoryColumns];
  const long np = r->nProposed, np2 = r->nProposed2;
  for (long c = 0; c < kHareHistoryColumns; c++) row0[c] = 0;
  for (long c = 4; c <= 12; c++) row0[c] = -7890;
  if (r->nVector == 1) {
    // Covariate numbers are stored one higher than vectors[0]->number. Column 1 tells the kind of
    // step: 2 without knots, 3 with knots, 4 for a pair.
    row0[2] = static_cast<double>(r->vectors[0]->number + 1);
    row0[3] = -1;
    if (np > 0) {
      row0[1] = 3;
      // The row has space for three knots per covariate, so a longer proposal is cut off in the
      // history but not in the model.
      for (long i = 0; i < 3 && i < np; i++) row0[4 + i] = r->proposed[i];
    } else {
      row0[1] = 2;
    }
  } else {
    row0[1] = 4;
    row0[2] = static_cast<double>(r->vectors[0]->number + 1);
    row0[3] = static_cast<double>(r->vectors[1]->number + 1);
    for (long i = 0; i < 3 && i < np; i++) row0[4 + i] = r->proposed[i];
    const double *second = r->proposed + np + 2;
    for (long i = 0; i < 3 && i < np2; i++) row0[7 + i] = second[i];
  }
  r->addBasis(r, model);
  refit(data, model, best, improved, design);
  // Column 0 is 1 for a successful addition and 0 for a failed one. The row is written before any
  // recovery, so after a failure it keeps the figures of the failed fit.
  if (double *row = historyRow(model)) {
    for (long c = 1; c <= 9; c++) row[c] = row0[c];
    row[0] = model->failed ? 0 : 1;
    row[14] = bestStat;
    describe(row, model);
  }
  if (model->failed) {
    if (pl[1] == 1) glmxPrintf("Further upward steps not possible, recovering old model: \n\n");
    // The predictor is taken again while the added functions are still in the design, then
    // projected onto the design without them.
    working(model, design);
    // Points the deletion at the last function of the record, which is where the one just added is
    // expected.
    r->dropIndex = r->nBasis - 1;
    if (r->nVector == 1 && r->deleteBasis == deleteBasisPS) {
      // Undo exactly what was added.
      r->nProposed = np;
    }
    r->deleteBasis(r, model);
    refit(data, model, best, improved, design);
    return 0;
  }
  return bestStat;
}

// Mirror of doStepUp: getWorstBasis gives each record's weakest removable function, and the
// smallest statistic below fDrop is deleted. Returns that minimum, also when nothing was removed,
// or 0 when both fits failed. A failed fit isn't rolled back here; the smaller model is tried once
// more from a plain start.
double doStepDown(HareData *data, HareModel *model, HareBestModel *best, int *improved,
                  HareDesign *design) {
  std::fflush(stdout);
  const long *pl = model->printLevel;
  // A term that returns kHareNoRemove can't be chosen, because the test below asks for a strictly
  // smaller value. If no term offers a removal, chosen stays -1.
  double minimum = kHareNoRemove;
  long chosen = -1;
  if (pl[5] == 1) {
    glmxPrintf("\n\n======== Model Selection: Remove Basis Funs ========\n\n");
    glmxPrintf("F to remove statistics\nBasis Basis Name F(approx)\n");
  }
  hareActiveLists(model);
  std::vector<double> stats(static_cast<size_t>(model->nTerms), kHareNoRemove);
  for (long i = 0; i < model->nTerms; i++) {
    HareBasisFun *r = &model->terms[i];
    if (r == data->survData->timeHolderTerm || r->nVector < 0) continue;
    const double stat = r->getWorstBasis(r, data, model);
    stats[i] = stat;
    if (pl[5] == 1 && stat < kHareNoRemove) {
      if (r->nVector <= 1) {
        const long num = r->nVector == 1 ? r->vectors[0]->number : 0;
        const char *name = r->nVector == 1 ? r->vectors[0]->name : "Intercept";
        glmxPrintf("%4ld %ld %25s %12.6g\n", i, num, name, stat);
      } else {
        glmxPrintf("%4ld %ld %ld %10s %10s %12.6g\n", i, r->vectors[0]->number,
                   r->vectors[1]->number, r->vectors[0]->name, r->vectors[1]->name, stat);
      }
    }
    if (minimum > stat && usable(stat)) {
      minimum = stat;
      chosen = i;
    }
  }
  if (pl[5] == 1) glmxPrintf("\n\nMinimum Test = %10.6g for basis %ld\n\n", minimum, chosen);
  if (chosen < 0 || !(model->fDrop > minimum)) return minimum;
  HareBasisFun *r = &model->terms[chosen];
  // The row is claimed and filled before deleteBasis, because the knots it records are read from
  // the function about to go. If both fits fail, describe() isn't reached and columns 10 to 12
  // keep the filler.
  double *row = historyRow(model);
  if (row != nullptr) {
    row[0] = 2;
    row[14] = minimum;
    if (r->nVector == 1) {
      row[2] = static_cast<double>(r->vectors[0]->number + 1);
      row[3] = -1;
      // nProposed now describes the removal: a positive value counts knots in proposed, and
      // anything below 1 is recorded as a removal without knots.
      if (r->nProposed < 1) {
        row[1] = 2;
      } else {
        row[1] = 3;
        for (long i = 0; i < 3 && i < r->nProposed; i++) row[4 + i] = r->proposed[i];
      }
    } else if (r->nVector == 2) {
      row[1] = 4;
      row[2] = static_cast<double>(r->vectors[0]->number + 1);
      row[3] = static_cast<double>(r->vectors[1]->number + 1);
      // dropIndex was set by the search and names the cross term to remove. It is a reference into
      // the record, so it mustn't be used after deleteBasis.
      const HareCrossTerm &c = r->crossTerms[r->dropIndex];
      for (long i = 0; i < 3 && i < c.nKnots[0]; i++) row[4 + i] = c.knots[0][i];
      for (long i = 0; i < 3 && i < c.nKnots[1]; i++) row[7 + i] = c.knots[1][i];
    }
  }
  if (pl[5] == 1) {
    if (r->nVector == 1) {
      const long np = r->nProposed;
      if (np == 1) glmxPrintf("Remove knot %10.6g from the basis.\n", r->proposed[0]);
      else if (np > 1 && r->deleteBasis == deleteBasisDS) knotList("Remove knot: ", r->proposed, np);
      else if (np > 1) glmxPrintf("Remove all knots from the basis\n");
      else if (np == 0) glmxPrintf("No remove for knots which have to be forced into the model.\n");
      else if (np == -2)
        glmxPrintf("No remove for Linear term which have to be forced in to the model.\n");
      else glmxPrintf("Remove Linear term from the basis.\n");
    } else if (r->nVector == 2) {
      glmxPrintf("Remove terms from a cross product basis.\n");
      const HareCrossTerm &c = r->crossTerms[r->dropIndex];
      for (int s = 0; s < 2; s++) {
        if (c.nKnots[s] < 1) {
          glmxPrintf("No knots for covariate %ld\n", r->vectors[s]->number);
        } else {
          char head[64];
          std::snprintf(head, sizeof head, "Knots for covariate %ld = ", r->vectors[s]->number);
          knotList(head, c.knots[s], c.nKnots[s]);
        }
      }
    }
  }
  // Must precede deleteBasis, for the same reason as in the upward step.
  working(model, design);
  r->deleteBasis(r, model);
  buildDesign(data, model, design, 2);
  if (pl[7] == 1) printInputMatrix(data->survData, design);
  {
    // The same steps as refit(), with the optional print of the new design between the build and
    // the projection.
    std::vector<double> matrix(static_cast<size_t>(model->dim * model->dim));
    std::vector<double> out(static_cast<size_t>(model->dim));
    getNewBeta(design, data->frequencies, matrix.data(), out.data(), model->etaTime,
               model->etaFixed, model);
    for (long j = 0; j < model->dim; j++) model->beta[j] = out[j];
  }
  fitHareModel(data, model, best, improved, design);
  if (model->failed) {
    glmxWarning("Reoptimizing current model.");
    if (pl[2] == 1) glmxPrintf("Reoptimizing current model.\n\n");
    // Cold start that drops the projected coefficients. Index 0 is the intercept, because it is
    // the first term and buildDesign lays out columns in term order.
    for (long j = 0; j < model->dim; j++) model->beta[j] = j == 0 ? model->initialIntercept : 0;
    fitHareModel(data, model, best, improved, design);
    if (model->failed) {
      glmxWarning("Cannot optimize model.  Downward step stop.");
      if (pl[2] == 1) glmxPrintf("Cannot optimize model.  Downward step stop.\n\n");
      return 0;
    }
  }
  if (row != nullptr) describe(row, model);
  return minimum;
}

// Stores deep copies, because later steps go on changing the live records. The knots go into a
// flat list of entries with no term labels, so restoreBestModel has to read them in exactly the
// order written here.
void saveBestModel(HareModel *model, HareBestModel *best) {
  const long nT = model->nTerms;
  // Allocated at the first save and kept. nBasis is sized by the number of terms at that moment,
  // so terms mustn't be added afterwards.
  if (best->coefficients == nullptr) {
    best->coefficients = hareNew<double>(model->maxDim);
    best->nBasis = hareNew<long>(nT);
  }
  best->dimension = model->dim;
  for (long j = 0; j < model->dim; j++) best->coefficients[j] = model->beta[j];
  best->adjustedDf = model->adjustedDf;
  best->logLik = model->logLik;
  // Entries: copies of the knots, levels and level sets of every record.
  long need = 0;
  // First pass: counts the entries. A pair with 2 functions needs 1 + 2 * 2 = 5, and a level-set
  // term with 4 groups needs 5. Intercept and simple terms are counted too though they store none,
  // so the count is an upper bound.
  for (long i = 0; i < nT; i++) {
    const HareBasisFun *r = &model->terms[i];
    best->nBasis[i] = r->nBasis;
    if (r->nBasis <= 0) continue;
    if (r->nVector == 2) need += 1 + 2 * r->nBasis;
    else if (r->get == getDS || r->get == getTDS) need += r->nBasis + 1;
    else need += 1;
  }
  // The old arrays are replaced without copying, since the second pass writes the entries afresh.
  if (need > best->room) {
    const long room = std::max(need, 3 * std::max(model->maxDim, nT));
    best->count1 = hareNew<long>(room);
    best->count2 = hareNew<long>(room);
    best->values = hareNew<double *>(room);
    best->levels = hareNew<long *>(room);
    best->room = room;
  }
  long e = 0;
  // An empty list still takes up an entry, which keeps the positions predictable for the restore.
  auto put = [&](long n1, const double *vals, long n2, const long *lev) {
    best->count1[e] = n1;
    best->values[e] = hareNew<double>(n1);
    for (long i = 0; i < n1; i++) best->values[e][i] = vals[i];
    best->count2[e] = n2;
    best->levels[e] = hareNew<long>(n2);
    for (long i = 0; i < n2 && lev != nullptr; i++) best->levels[e][i] = lev[i];
    e++;
  };
  for (long i = 0; i < nT; i++) {
    HareBasisFun *r = &model->terms[i];
    if (r->nBasis <= 0 || r->nVector == 0 || r->nVector < 0) continue;
    if (r->nVector == 2) {
      // A pair starts with one entry for the removable flags, followed by two entries per
      // function, one for each covariate's knots.
      std::vector<long> lev(static_cast<size_t>(r->nBasis));
      for (long b = 0; b < r->nBasis; b++) lev[b] = r->crossTerms[b].removable;
      put(0, nullptr, r->nBasis, lev.data());
      for (long b = 0; b < r->nBasis; b++) {
        put(r->crossTerms[b].nKnots[0], r->crossTerms[b].knots[0], 0, nullptr);
        put(r->crossTerms[b].nKnots[1], r->crossTerms[b].knots[1], 0, nullptr);
      }
    } else if (r->get == getDS || r->get == getTDS) {
      const HareDataVector *v = r->vectors[0];
      // One entry per group, the first of which also carries the level array. The knots outside
      // the groups follow in an entry of their own.
      for (long g = 0; g < r->nBasis; g++)
        put(r->regionMap[g], r->knotAt[g], g == 0 ? r->nBasis : 0, g == 0 ? v->level : nullptr);
      put(v->nKnots, v->knots, 0, nullptr);
    } else if (r->get != getSimple) {
      // A spline fits in one entry, with its knots and levels side by side.
      const HareDataVector *v = r->vectors[0];
      put(v->nKnots, v->knots, v->nKnots, v->level);
    }
  }
  best->nEntries = e;
}

// Walks the terms in the order of saveBestModel and has to advance e by exactly the entries
// written for each, or later terms would read a neighbour's knots. It doesn't rebuild the design,
// so call buildDesign before using the design with the restored coefficients.
void restoreBestModel(HareBestModel *best, HareModel *model) {
  // No fit converged: nothing was saved, the current model stays.
  if (best->dimension < 0 || best->nBasis == nullptr) return;
  long e = 0;
  for (long i = 0; i < model->nTerms; i++) {
    HareBasisFun *r = &model->terms[i];
    r->nBasis = best->nBasis[i];
    if (r->nVector == 1 && r->vectors[0] != nullptr) r->vectors[0]->nBasis = r->nBasis;
    if (r->nBasis <= 0) {
      if (r->nVector == 1 && r->get != getSimple && r->get != getDS && r->get != getTDS) {
        r->vectors[0]->nKnots = r->vectors[0]->nLevel = 0;
      }
      continue;
    }
    if (r->nVector == 0 || r->nVector < 0) continue;
    if (r->nVector == 2) {
      const long nb = r->nBasis;
      const long *lev = best->levels[e];
      e++;
      // Pairs are rebuilt from nothing: each saved function is turned back into a proposal and
      // handed to addBasis, as in an upward step.
      r->nBasis = 0;
      for (long b = 0; b < nb; b++) {
        const long n1 = best->count1[e], n2 = best->count1[e + 1];
        hareEnsureProposed(r, n1 + n2 + 4);
        r->nProposed = n1 > 0 ? n1 : -1;
        for (long l = 0; l < n1; l++) r->proposed[l] = best->values[e][l];
        // The same offset as in doStepUp: 2 knots in the first list put the second at index 4, no
        // knots put it at index 1.
        const long off = (r->nProposed > 0 ? r->nProposed : -1) + 2;
        r->nProposed2 = n2 > 0 ? n2 : -1;
        for (long l = 0; l < n2; l++) r->proposed[off + l] = best->values[e + 1][l];
        r->addBasis(r, model);
        e += 2;
      }
      // Set after the loop, once addBasis has created the functions the flags belong to.
      for (long b = 0; b < nb; b++) r->crossTerms[b].removable = lev[b];
    } else if (r->get == getDS || r->get == getTDS) {
      HareDataVector *v = r->vectors[0];
      v->nLevel = best->count2[e];
      for (long g = 0; g < v->nLevel; g++) v->level[g] = best->levels[e][g];
      for (long g = 0; g < r->nBasis; g++, e++) {
        r->regionMap[g] = best->count1[e];
        // A fresh copy, so that later changes to the model can't alter the saved best.
        double *set = hareNew<double>(best->count1[e]);
        for (long l = 0; l < best->count1[e]; l++) set[l] = best->values[e][l];
        r->knotAt[g] = set;
      }
      // After the loop e stands on the extra entry with the knots outside the groups.
      v->nKnots = best->count1[e];
      v->knots = hareNew<double>(v->nKnots);
      for (long l = 0; l < v->nKnots; l++) v->knots[l] = best->values[e][l];
      e++;
    } else if (r->get != getSimple) {
      HareDataVector *v = r->vectors[0];
      v->nKnots = best->count1[e];
      v->nLevel = best->count2[e];
      v->knots = hareNew<double>(v->nKnots);
      v->level = hareNew<long>(v->nKnots);
      for (long l = 0; l < v->nKnots; l++) {
        v->knots[l] = best->values[e][l];
        v->level[l] = best->levels[e][l];
      }
      // Called once the knots, levels and their counts are in place.
      hareAllocateSpline(r);
      e++;
    }
  }
  model->logLik = best->logLik;
  model->adjustedDf = best->adjustedDf;
  model->dim = best->dimension;
  for (long j = 0; j < model->dim; j++) model->beta[j] = best->coefficients[j];
}
