/*
 * kratercox.cpp - the Cox-regression scoring model: coefficients, column
 * centres, a baseline survival table (kept and printed) and the Cholesky
 * factor L of the coefficients' covariance.  The relative risk is exp of
 * the centred linear predictor; its standard error is sqrt(risk * |y|^2)
 * with L y = the centred row (forward substitution).
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Keeps a Cox model as a named list whose parts are found by position: 0 meta data, 1
// coefficients, 2 centres, 3 survival table, 4 Cholesky factor. Creation appends them in that
// order, and validation, printing and prediction index them by it, so the order must change in all
// of them together. Prediction reads only parts 1, 2 and 4 and fills a two-column data set, one
// row per input row.
KraterResult KraterCoxRegressionModel_create(KraterObject* out, const KraterObject* md, int64_t n, int64_t t,
                                             const double* coefficients, const double* centres,
                                             const double* survival, const double* choleski) {
  if (out == NULL || md == NULL || n <= 0) return 2;
  // Each later step runs only while r is still 1, so the first failure code is the one returned
  // and the list mode is set only after every part is in.
  KraterResult r = KraterList_add(out, md, "metaData");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_DOUBLE, n, coefficients, "coefficients");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_DOUBLE, n, centres, "centers");
  if (r == 1) r = krater_addMatrix(out, 5, t, survival, "survival");
  if (r == 1) r = krater_addMatrix(out, n, n, choleski, "choleski");
  if (r == 1) out->mode = KRATER_MODE_NAMEDLIST;
  return r;
}

int64_t KraterCoxRegressionModel_isValid(const KraterObject* model) {
  // The length test comes before the parts are indexed. Sizes are not compared here; prediction
  // checks them against n.
  return KraterList_isValid(model) && model->length >= 5 && KraterList_isValid(krater_element(model, 0)) &&
         KraterVector_isValid(krater_element(model, 1)) && KraterVector_isValid(krater_element(model, 2)) &&
         KraterDoubleMatrix_isValid(krater_element(model, 3)) && KraterDoubleMatrix_isValid(krater_element(model, 4));
}

KraterResult KraterCoxRegressionModel_print(const KraterObject* model) {
  if (!KraterCoxRegressionModel_isValid(model)) {
    krater_dumpLocation(__FILE__, __LINE__);
    Krater_error("Invalid pModel\n");
    return 2;
  }
  static const char* const titles[5] = {"Meta Data:", "Coefficients:", "Centers:", "Survival:", "Choleski:"};
  for (int i = 0; i < 5; ++i)
    if (krater_printTitled(titles[i], krater_element(model, i)) != 1) return 2;
  return 1;
}

KraterResult KraterCoxRegressionModel_predict(KraterObject* out, const KraterObject* d, const KraterObject* inputMd,
                                              const KraterObject* model) {
  static const char* const names[2] = {"PREDICT.risk", "PREDICT.risk.se"};
  KraterObject X;
  KraterColumns cols;
  KraterResult r = krater_predictInput(&X, &cols, out, d, inputMd, model, KraterCoxRegressionModel_isValid(model), 1);
  if (r != 1) return r;
  const KraterObject* coef = krater_element(model, 1);
  const KraterObject* centre = krater_element(model, 2);
  const KraterObject* chol = krater_element(model, 4);
  int64_t n = coef->length, p = cols.p, nrow = cols.nrow;
  // One block serves two arrays of n doubles: the centred row first, then the solution y. A failed
  // allocation is noticed below, after the shape checks, so every path from here reaches the
  // shared cleanup.
  double* dv = (double*)malloc((size_t)(2 * n) * sizeof(double));
  /* The input, centres and factor must all have the model's n columns. */
  if (p != n || !KraterVector_isDouble(coef) || !KraterVector_isDouble(centre) || centre->length != n ||
      krater_nrow(chol) != n || krater_ncol(chol) != n)
    r = 2;
  else if (dv == NULL || krater_outputDataSet(out, nrow, 2, KRATER_MODE_DOUBLE, names) != 1) r = 0;
  if (r == 1) {
    const double* b = (const double*)coef->data;
    const double* m = (const double*)centre->data;
    const double* L = krater_matrixData(chol);
    double* risk = (double*)krater_columnData(out, 0);
    double* se = (double*)krater_columnData(out, 1);
    double* y = dv + n;
    for (int64_t i = 0; i < nrow; ++i) {
      double lp = 0.0, ss = 0.0;
      for (int64_t l = 0; l < n; ++l) {
        dv[l] = cols.col[l][i] - m[l];
        lp += dv[l] * b[l];
      }
      for (int64_t u = 0; u < n; ++u) {
        double s = dv[u];
        // L is stored by columns, so L[u + v * n] is row u, column v, and only the lower triangle
        // is read. With n = 2, L = {2, 1, 0, 3} and dv = {4, 8}: y[0] = 4 / 2 = 2, y[1] = (8 - 1 *
        // 2) / 3 = 2, ss = 8.
        for (int64_t v = 0; v < u; ++v) s -= L[u + v * n] * y[v];
        y[u] = s / L[u + u * n];
        ss += y[u] * y[u];
      }
      // A row equal to the centres has lp = 0 and ss = 0, giving risk 1 and standard error 0.
      risk[i] = exp(lp);
      se[i] = sqrt(risk[i] * ss);
    }
  }
  free(dv);
  krater_columnsClose(&cols);
  KraterObject_destroy(&X);
  return r;
}

KraterResult KraterCoxRegressionModel_destroy(KraterObject* model) {
  return KraterObject_destroy(model);
}
