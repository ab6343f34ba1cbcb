// Diagnostic dumps of the hazard-regression records: the response, the
// input matrix, each covariate, the data set, the model and its terms.
#include <algorithm>

#include "glmx/hare/hare_data.h"

// The truncation block repeats the titles time, time2 and status, so a second trio in the dump is
// the truncation data. It is printed when truncated equals exactly 1.
void printSurvData(const HareSurvData *s) {
  printDoubleVector("time", s->n, s->time);
  printDoubleVector("time2", s->n, s->time2);
  printIntVector("status", s->n, s->status);
  if (s->truncated == 1) {
    printDoubleVector("time", s->n, s->truncTime);
    printDoubleVector("time2", s->n, s->truncTime2);
    printIntVector("status", s->n, s->truncStatus);
  }
}

// In each row time2 comes before time. The design may be null or have fewer rows than s->n; rows
// without design values end after the status.
void printInputMatrix(const HareSurvData *s, const HareDesign *x) {
  glmxPrintf("\n====== The Input Data =======\n");
  for (long i = 0; i < s->n; i++) {
    glmxPrintf("%ld %e %e %ld ", i, s->time2[i], s->time[i], s->status[i]);
    // Design values are stored by column: with 5 rows, row 2 of column 3 is values[2 + 5 * 3],
    // that is values[17].
    if (x != nullptr && i < x->rows)
      for (long j = 0; j < x->columns; j++) glmxPrintf("%e ", x->values[i + x->rows * j]);
    glmxPrintf("\n");
  }
}

void printDataVector(const HareDataVector *v) {
  glmxPrintf("------------------Data Vector ------------------\n");
  // A null name is printed as empty text because %s needs a valid string.
  glmxPrintf("name = %s\n number = %ld\n", v->name != nullptr ? v->name : "", v->number);
  // The first ten values or cases, fewer when there are fewer.
  const long shown = std::min(10L, v->nValues);
  // For a fixed covariate nValues counts single numbers in data. For a time-dependent one it
  // counts cases, and every case shown prints all of its own values. Missing data prints as a
  // vector of length 0.
  if (!v->timeDependent) {
    printDoubleVector(".Data", v->data != nullptr ? shown : 0, v->data);
  } else {
    for (long i = 0; i < shown; i++) {
      glmxPrintf(".Data[%ld] ", i);
      if (v->caseData != nullptr)
        for (long j = 0; j < v->caseData[i].count; j++)
          glmxPrintf("%f   ", v->caseData[i].values[j]);
      glmxPrintf("\n");
    }
  }
  glmxPrintf("order = %ld\n", v->order);
  glmxPrintf("time = %d\n", v->time);
  glmxPrintf("timeDependent = %d\n", v->timeDependent);
  glmxPrintf("interactions = %ld\n", v->interactions);
  glmxPrintf("tail = %d\n", v->tail);
  glmxPrintf("nBasis = %ld\n", v->nBasis);
  glmxPrintf("groupId = %ld\n", v->groupId);
  glmxPrintf("ruleOfSix = %d\n", v->ruleOfSix);
  glmxPrintf("maxKnots = %ld\n", v->maxKnots);
  if (v->nKnots > 0) {
    printDoubleVector("knots", v->nKnots, v->knots);
    // Taking the smaller of the two counts keeps the loop inside level when there are more knots
    // than levels.
    if (v->level != nullptr)
      for (long j = 0; j < std::min(v->nKnots, v->nLevel); j++)
        glmxPrintf("level = %ld   ", v->level[j]);
  }
  // The knot list is separate from knots and is printed even when nKnots is 0.
  if (v->knotList != nullptr) printDoubleVector("knotList", v->knotList->count, v->knotList->values);
  glmxPrintf("ordered = %d\n", v->ordered);
  glmxPrintf("stype = %s\n", v->stype != nullptr ? v->stype : "");
}

void printData(const HareData *d) {
  glmxPrintf("---------------------- The DATA ------------------\n");
  glmxPrintf("n = %ld\np = %ld\n", d->n, d->p);
  // The length of weights and frequencies comes from the response record, not from the d->n
  // printed above, and is 0 when there is no response.
  const long n = d->survData != nullptr ? d->survData->n : 0;
  if (d->survData != nullptr) printSurvData(d->survData);
  printDoubleVector("weights", n, d->weights);
  printDoubleVector("frequencies", n, d->frequencies);
  // The pointers are followed without a test, so the first d->p entries must be set.
  for (long j = 0; j < d->p; j++) printDataVector(d->dataVectors[j]);
}

void printModel(const HareModel *m) {
  glmxPrintf("---------------- HARE Model ------------------\n");
  glmxPrintf("nTerms = %ld\n", m->nTerms);
  glmxPrintf("maxDim = %ld\n", m->maxDim);
  for (long i = 0; i < m->nTerms; i++) printBasisFun(i, &m->terms[i]);
}

void printBasisFun(long i, const HareBasisFun *f) {
  glmxPrintf("------------------- Basis Function -------------\n");
  glmxPrintf("i = %ld\n", i);
  // The address identifies the term. The previous and dependent lines of other terms print
  // addresses too, so links between terms can be traced by matching them against the fun lines of
  // the same dump.
  glmxPrintf("fun = %p\n", static_cast<const void *>(f));
  glmxPrintf("nVector = %ld\n", f->nVector);
  if (f->vectors != nullptr && f->nVector > 0) {
    glmxPrintf("vector numbers: ");
    for (long j = 0; j < f->nVector; j++)
      if (f->vectors[j] != nullptr) glmxPrintf("%ld ", f->vectors[j]->number);
    glmxPrintf("\n");
    for (long j = 0; j < f->nVector; j++) {
      const HareDataVector *v = f->vectors[j];
      // Null entries are skipped here and in the list of numbers above, so fewer vectors than
      // nVector may appear.
      if (v == nullptr) continue;
      glmxPrintf("order = %ld\n", v->order);
      if (v->nKnots > 0 && v->knots != nullptr) {
        glmxPrintf("knots: ");
        for (long k = 0; k < v->nKnots; k++) glmxPrintf("%f  ", v->knots[k]);
        glmxPrintf("\n");
      } else {
        glmxPrintf("No Knots\n");
      }
    }
  }
  glmxPrintf("nBasis = %ld\n", f->nBasis);
  glmxPrintf("nPrevious = %ld\n", f->nPrevious);
  // The count is printed even when the array is null; the test in the loop condition then
  // suppresses the entries.
  for (long j = 0; j < f->nPrevious && f->previous != nullptr; j++)
    glmxPrintf("previous[%ld] = %p\n", j, static_cast<const void *>(f->previous[j]));
  glmxPrintf("nDependent = %ld\n", f->nDependent);
  for (long j = 0; j < f->nDependent && f->dependent != nullptr; j++)
    glmxPrintf("dependent[%ld] = %p\n", j, static_cast<const void *>(f->dependent[j]));
  // A routine name follows only for the known term kinds; none is set here.
  glmxPrintf("function type = ");
  glmxPrintf("firstDeriv type = ");
}
