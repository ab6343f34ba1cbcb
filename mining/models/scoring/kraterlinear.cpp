/*
 * kraterlinear.cpp - the linear-regression scoring model: coefficients
 * with the intercept first; the fit is the intercept plus the weighted
 * sum of the converted input columns.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <stdlib.h>
#include <string.h>

KraterResult KraterLinearRegressionModel_create(KraterObject* out, const KraterObject* md, int64_t n,
                                                const double* coefficients) {
  if (out == NULL || md == NULL || n < 0) return 2;
  KraterResult r = KraterList_add(out, md, "metaData");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_DOUBLE, n, coefficients, "coefficients");
  if (r == 1) out->mode = KRATER_MODE_NAMEDLIST;
  return r;
}

int64_t KraterLinearRegressionModel_isValid(const KraterObject* model) {
  return KraterList_isValid(model) && model->length >= 2 && KraterList_isValid(krater_element(model, 0)) &&
         KraterVector_isValid(krater_element(model, 1));
}

KraterResult KraterLinearRegressionModel_print(const KraterObject* model) {
  if (!KraterLinearRegressionModel_isValid(model)) return 2;
  if (krater_printTitled("Meta Data:", krater_element(model, 0)) != 1) return 2;
  return krater_printTitled("Coefficients:", krater_element(model, 1)) == 1 ? 1 : 2;
}

/* The fits of rows [i0, i0 + nb): the intercept, then each column's term
   added in order.  Row blocks keep the sums in cache; a full block runs
   loops of a fixed length, which the compiler turns into vector code. */
static KRATER_KERNEL void linear_block(const double* const* col, int64_t i0, int64_t nb, int64_t p, const double* b,
                                       double* KRATER_RESTRICT f) {
  int64_t i, l;
  for (i = 0; i < nb; ++i) f[i] = b[0];
  for (l = 0; l < p; ++l) {
    const double* KRATER_RESTRICT x = col[l] + i0;
    const double bl = b[l + 1];
    if (nb == KRATER_ROW_BLOCK)
      for (i = 0; i < KRATER_ROW_BLOCK; ++i) f[i] += bl * x[i];
    else
      for (i = 0; i < nb; ++i) f[i] += bl * x[i];
  }
}

KraterResult KraterLinearRegressionModel_predict(KraterObject* out, const KraterObject* d,
                                                 const KraterObject* inputMd, const KraterObject* model) {
  static const char* const names[1] = {"PREDICT.fit"};
  KraterObject X;
  KraterColumns cols;
  KraterResult r = krater_predictInput(&X, &cols, out, d, inputMd, model, KraterLinearRegressionModel_isValid(model), 0);
  if (r != 1) return r;
  const KraterObject* coef = krater_element(model, 1);
  if (!KraterVector_isDouble(coef) || coef->length != cols.p + 1) r = 2;
  else if (krater_outputDataSet(out, cols.nrow, 1, KRATER_MODE_DOUBLE, names) != 1) r = 0;
  if (r == 1) {
    const double* b = (const double*)coef->data;
    double* fit = (double*)krater_columnData(out, 0);
    for (int64_t i0 = 0; i0 < cols.nrow; i0 += KRATER_ROW_BLOCK) {
      int64_t nb = cols.nrow - i0 < KRATER_ROW_BLOCK ? cols.nrow - i0 : KRATER_ROW_BLOCK;
      linear_block(cols.col, i0, nb, cols.p, b, fit + i0);
    }
  }
  krater_columnsClose(&cols);
  KraterObject_destroy(&X);
  return r;
}

KraterResult KraterLinearRegressionModel_destroy(KraterObject* model) {
  return KraterObject_destroy(model);
}
