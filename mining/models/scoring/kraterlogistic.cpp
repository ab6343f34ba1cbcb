/*
 * kraterlogistic.cpp - the logistic-regression scoring model: the
 * probability e / (e + 1) of e = exp(linear predictor), exactly 1 when e
 * overflows; with p + 1 coefficients the first is the intercept, with p
 * there is none.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

KraterResult KraterLogisticRegressionModel_create(KraterObject* out, const KraterObject* md, int64_t n,
                                                  const double* coefficients) {
  if (out == NULL || md == NULL || n < 0) return 2;
  KraterResult r = KraterList_add(out, md, "metaData");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_DOUBLE, n, coefficients, "coefficients");
  if (r == 1) out->mode = KRATER_MODE_NAMEDLIST;
  return r;
}

int64_t KraterLogisticRegressionModel_isValid(const KraterObject* model) {
  return KraterList_isValid(model) && model->length >= 2 && KraterList_isValid(krater_element(model, 0)) &&
         KraterVector_isValid(krater_element(model, 1));
}

KraterResult KraterLogisticRegressionModel_print(const KraterObject* model) {
  if (!KraterLogisticRegressionModel_isValid(model)) return 2;
  if (krater_printTitled("Meta Data:", krater_element(model, 0)) != 1) return 2;
  return krater_printTitled("Coefficients:", krater_element(model, 1)) == 1 ? 1 : 2;
}

KraterResult KraterLogisticRegressionModel_predict(KraterObject* out, const KraterObject* d,
                                                   const KraterObject* inputMd, const KraterObject* model) {
  static const char* const names[1] = {"PREDICT.prob"};
  KraterObject X;
  KraterColumns cols;
  KraterResult r = krater_predictInput(&X, &cols, out, d, inputMd, model, KraterLogisticRegressionModel_isValid(model), 0);
  if (r != 1) return r;
  const KraterObject* coef = krater_element(model, 1);
  int64_t p = cols.p, intercept = coef->length == p + 1;
  if (!KraterVector_isDouble(coef) || (coef->length != p + 1 && coef->length != p)) r = 2;
  else if (krater_outputDataSet(out, cols.nrow, 1, KRATER_MODE_DOUBLE, names) != 1) r = 0;
  if (r == 1) {
    const double* b = (const double*)coef->data;
    double* prob = (double*)krater_columnData(out, 0);
    /* Row blocks keep the sums in cache; each row adds its terms in order. */
    for (int64_t i0 = 0; i0 < cols.nrow; i0 += KRATER_ROW_BLOCK) {
      int64_t nb = cols.nrow - i0 < KRATER_ROW_BLOCK ? cols.nrow - i0 : KRATER_ROW_BLOCK;
      double* pr = prob + i0;
      for (int64_t i = 0; i < nb; ++i) pr[i] = intercept ? b[0] : 0.0;
      for (int64_t l = 0; l < p; ++l) {
        const double* x = cols.col[l] + i0;
        double bl = b[l + intercept];
        for (int64_t i = 0; i < nb; ++i) pr[i] += bl * x[i];
      }
      for (int64_t i = 0; i < nb; ++i) {
        double e = exp(pr[i]);
        pr[i] = isinf(e) && e > 0 ? 1.0 : e / (e + 1.0);
      }
    }
  }
  krater_columnsClose(&cols);
  KraterObject_destroy(&X);
  return r;
}

KraterResult KraterLogisticRegressionModel_destroy(KraterObject* model) {
  return KraterObject_destroy(model);
}
