/*
 * kratermodels.cpp - the pieces that every scoring model shares: building
 * its named parts, printing them under their titles, the common start of
 * predict (checks and input conversion), column access of the converted
 * input and the output data set.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <stdlib.h>
#include <string.h>

KraterResult krater_addNamedVector(KraterObject* l, int64_t mode, int64_t count, const void* values,
                                   const char* name) {
  KraterObject v;
  memset(&v, 0, sizeof v);
  KraterResult r = KraterVector_create(&v, count, mode, values);
  if (r == 1) r = KraterList_add(l, &v, name);
  KraterObject_destroy(&v);
  return r;
}

KraterResult krater_addMatrix(KraterObject* l, int64_t nrow, int64_t ncol, const double* values, const char* name) {
  KraterObject m;
  memset(&m, 0, sizeof m);
  KraterResult r = KraterDoubleMatrix_create(&m, nrow, ncol, values, NULL, NULL);
  if (r == 1) r = KraterList_add(l, &m, name);
  KraterObject_destroy(&m);
  return r;
}

KraterResult krater_printTitled(const char* title, const KraterObject* part) {
  printf("%s\n", title);
  if (part->mode == KRATER_MODE_MATRIX) return KraterDoubleMatrix_print(part);
  if (part->mode == KRATER_MODE_NAMEDLIST) return KraterMetaData_print(part);
  return KraterVector_print(part);
}

void* krater_columnData(const KraterObject* d, int64_t j) {
  return krater_element(krater_element(d, 0), j)->data;
}

KraterResult krater_predictStart(KraterObject* X, const KraterObject* out, const KraterObject* d,
                                 const KraterObject* inputMd, const KraterObject* model, int64_t valid) {
  memset(X, 0, sizeof *X);
  if (out == NULL || !KraterDataSet_isValid(d) || !valid) return 2;
  if (KraterMetaData_InputConvert(X, krater_element(model, 0), d, inputMd) != 1) {
    KraterObject_destroy(X);
    return 0;
  }
  return 1;
}

/* Whether the model's input is d's own double columns, taken as they are:
   every term one model column without levels entering by value, every
   model column found by name among d's columns as a double column.  The
   conversion would copy exactly those columns, so predict reads them in
   place; cols then points into d. */
static int kmod_passThrough(KraterColumns* c, const KraterObject* d, const KraterObject* md) {
  if (!KraterMetaData_isValid(md)) return 0;
  const KraterObject* mcols = krater_element(md, 0);
  const KraterObject* terms = krater_element(md, 1);
  const KraterObject* names = krater_element(d, 3);
  const KraterObject* data = krater_element(d, 0);
  int64_t nrow = krater_nrow(d), ncol = krater_ncol(d), nm = mcols->length, nt = terms->length;
  if (nm <= 0 || nt <= 0 || nrow <= 0 || names->length < ncol || data->length < ncol) return 0;
  const KraterObject* mnames = krater_element(mcols, nm);
  for (int64_t m = 0; m < nm; ++m) {
    const KraterObject* entry = krater_element(mcols, m);
    const KraterObject* split = krater_element(entry, 1);
    if (krater_element(entry, 0)->length != 0 || m >= mnames->length) return 0;
    if (split->mode != KRATER_MODE_LONG || split->length < 1 || ((const int64_t*)split->data)[0] > 0) return 0;
  }
  c->col = (const double**)calloc((size_t)nt, sizeof(double*));
  c->owned = (double**)calloc((size_t)nt, sizeof(double*));
  c->nrow = nrow;
  c->p = nt;
  if (c->col == NULL || c->owned == NULL) {
    krater_columnsClose(c);
    return 0;
  }
  KraterNameIndex modelIndex, dataIndex;
  modelIndex.slot = dataIndex.slot = NULL;
  if (krater_nameIndexOpen(&modelIndex, mnames) != 1 || krater_nameIndexOpen(&dataIndex, names) != 1) {
    krater_nameIndexClose(&modelIndex);
    krater_nameIndexClose(&dataIndex);
    krater_columnsClose(c);
    return 0;
  }
  for (int64_t t = 0; t < nt; ++t) {
    const KraterObject* term = krater_element(terms, t);
    int64_t m = -1, j = -1;
    if (term->length != 1) break;
    const char* name = ((char* const*)term->data)[0];
    m = krater_nameIndexFind(&modelIndex, name);
    j = krater_nameIndexFind(&dataIndex, name);
    if (m >= nm) m = -1; /* positions beyond the counts find_level looks at */
    if (j >= ncol) j = -1;
    if (m < 0 || j < 0) break;
    const KraterObject* column = krater_element(data, j);
    if (column->mode != KRATER_MODE_DOUBLE || column->length < nrow || column->data == NULL) break;
    c->col[t] = (const double*)column->data;
  }
  int all = 1;
  for (int64_t t = 0; t < nt && all; ++t)
    if (c->col[t] == NULL) all = 0;
  /* Every model column must be a column of d, as the conversion checks. */
  for (int64_t m = 0; m < nm && all; ++m) {
    int64_t j = krater_nameIndexFind(&dataIndex, ((char* const*)mnames->data)[m]);
    if (j < 0 || j >= ncol) all = 0;
  }
  krater_nameIndexClose(&modelIndex);
  krater_nameIndexClose(&dataIndex);
  if (!all) {
    krater_columnsClose(c);
    return 0;
  }
  return 1;
}

KraterResult krater_predictInput(KraterObject* X, KraterColumns* cols, const KraterObject* out, const KraterObject* d,
                                 const KraterObject* inputMd, const KraterObject* model, int64_t valid,
                                 int64_t checkModes) {
  KraterResult r;
  memset(cols, 0, sizeof *cols);
  memset(X, 0, sizeof *X);
  if (out == NULL || !KraterDataSet_isValid(d) || !valid) return 2;
  if (inputMd == NULL && kmod_passThrough(cols, d, krater_element(model, 0))) return 1;
  if ((r = krater_predictStart(X, out, d, inputMd, model, valid)) != 1) return r;
  if ((r = krater_columnsOpen(cols, X, checkModes)) != 1) KraterObject_destroy(X);
  return r;
}

KraterResult krater_columnsOpen(KraterColumns* c, const KraterObject* X, int64_t checkModes) {
  memset(c, 0, sizeof *c);
  c->nrow = krater_nrow(X);
  c->p = krater_ncol(X);
  c->col = (const double**)calloc((size_t)c->p, sizeof(double*));
  c->owned = (double**)calloc((size_t)c->p, sizeof(double*));
  if (c->col == NULL || c->owned == NULL) {
    krater_columnsClose(c);
    return 0;
  }
  for (int64_t j = 0; j < c->p; ++j) {
    /* X is the conversion's own data set: each column is checked alone */
    const KraterObject* column = krater_column(X, j);
    if (c->nrow <= 0 || column == NULL || !KraterColumn_isValid(column)) {
      krater_columnsClose(c);
      return checkModes ? 2 : 0;
    }
    if (column->mode == KRATER_MODE_DOUBLE) {
      c->col[j] = (const double*)krater_columnData(X, j);
      continue;
    }
    c->owned[j] = (double*)malloc((size_t)c->nrow * sizeof(double));
    if (c->owned[j] == NULL || krater_columnAsDoubles(X, j, c->owned[j]) != 1) {
      krater_columnsClose(c);
      return 0;
    }
    c->col[j] = c->owned[j];
  }
  return 1;
}

void krater_columnsClose(KraterColumns* c) {
  if (c->owned != NULL)
    for (int64_t j = 0; j < c->p; ++j) free(c->owned[j]);
  free(c->owned);
  free((void*)c->col);
  c->owned = NULL;
  c->col = NULL;
}

KraterResult krater_outputDataSet(KraterObject* out, int64_t nrow, int64_t ncol, int64_t mode,
                                  const char* const* names) {
  int64_t* modes = (int64_t*)malloc((size_t)(ncol > 0 ? ncol : 1) * sizeof(int64_t));
  if (modes == NULL) return 0;
  for (int64_t j = 0; j < ncol; ++j) modes[j] = mode;
  KraterResult r = KraterDataSet_create(out, nrow, ncol, modes);
  free(modes);
  if (r != 1) return 0;
  return KraterDataSet_setColumnNamesFromStrings(out, names) == 1 ? 1 : 0;
}
