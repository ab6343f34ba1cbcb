/*
 * kraternaivebayes.cpp - the naive-Bayes scoring model: class priors and,
 * per independent variable, the probability of each of its levels in each
 * class.  A row's class probabilities are the normalised products of the
 * prior and its levels' probabilities.  A row holding a code that is no
 * level of its variable gets NaN.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Appends copies of the six parts at fixed positions, 0 metadata to 5 class names; isValid, print
// and predict read them by those positions, so the order of the adds must not change. The first
// failing step ends the chain and its code is returned, with the parts already added left in out
// for the caller to destroy.
KraterResult KraterNaiveBayesModel_create(KraterObject* out, const KraterObject* md, int64_t nIndep, int64_t nDep,
                                          const int64_t* levelCounts, const double* priors,
                                          const double* probabilities, const char* const* classNames) {
  if (out == NULL || md == NULL || nIndep <= 0 || nDep <= 0 || levelCounts == NULL) return 2;
  // The variables share one table, so its height follows the variable with the most levels: level
  // counts 2 and 3 with 2 classes give 3 * 2 = 6 rows, and the last two rows of the first column
  // go unused.
  int64_t maxLevels = 0;
  for (int64_t j = 0; j < nIndep; ++j) {
    if (levelCounts[j] < 0) return 2;
    if (levelCounts[j] > maxLevels) maxLevels = levelCounts[j];
  }
  if (maxLevels <= 0) return 2;
  KraterResult r = KraterList_add(out, md, "metaData");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_LONG, 1, &nDep, "numDepLevels");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_LONG, nIndep, levelCounts, "numIndepLevels");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_DOUBLE, nDep, priors, "initialProbs");
  // Column j belongs to variable j, and predict reads level g in class c at row g * nDep + c, so
  // the classes of one level lie side by side.
  if (r == 1) r = krater_addMatrix(out, maxLevels * nDep, nIndep, probabilities, "probMatrix");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_STRING, nDep, classNames, "dmDependentLevels");
  // KraterList_add made a plain list; the mode changes once the last part is in, so a half-built
  // model keeps the plain list mode.
  if (r == 1) out->mode = KRATER_MODE_NAMEDLIST;
  return r;
}

int64_t KraterNaiveBayesModel_isValid(const KraterObject* model) {
  // The length test has to come first because krater_element does not check its index. Kinds are
  // tested here, while predict tests whether the sizes agree.
  return KraterList_isValid(model) && model->length >= 6 && KraterList_isValid(krater_element(model, 0)) &&
         KraterVector_isValid(krater_element(model, 1)) && KraterVector_isValid(krater_element(model, 2)) &&
         KraterVector_isValid(krater_element(model, 3)) && KraterDoubleMatrix_isValid(krater_element(model, 4)) &&
         KraterVector_isValid(krater_element(model, 5));
}

KraterResult KraterNaiveBayesModel_print(const KraterObject* model) {
  if (!KraterNaiveBayesModel_isValid(model)) {
    krater_dumpLocation(__FILE__, __LINE__);
    Krater_error("Invalid pModel\n");
    return 2;
  }
  if (krater_printTitled("Meta Data:", krater_element(model, 0)) != 1 ||
      krater_printTitled("Num Dependent Levels:", krater_element(model, 1)) != 1 ||
      krater_printTitled("Dependent Levels:", krater_element(model, 5)) != 1 ||
      krater_printTitled("Num Independent Levels:", krater_element(model, 2)) != 1 ||
      krater_printTitled("Initial Probabilities:", krater_element(model, 3)) != 1 ||
      krater_printTitled("Probability Matrix:", krater_element(model, 4)) != 1)
    return 2;
  return 1;
}

// Returns 2 for refused arguments or shapes and 0 when conversion, memory or the output data set
// fails. The early return needs no clean-up, since krater_predictStart leaves nothing in X unless
// it returns 1.
KraterResult KraterNaiveBayesModel_predict(KraterObject* out, const KraterObject* d, const KraterObject* inputMd,
                                           const KraterObject* model) {
  KraterObject X;
  KraterResult r = krater_predictStart(&X, out, d, inputMd, model, KraterNaiveBayesModel_isValid(model));
  if (r != 1) return r;
  const KraterObject* ndep = krater_element(model, 1);
  const KraterObject* counts = krater_element(model, 2);
  const KraterObject* priors = krater_element(model, 3);
  const KraterObject* pm = krater_element(model, 4);
  const KraterObject* classes = krater_element(model, 5);
  // A missing or non-long class count becomes 0, which fails the shape test and so keeps the
  // division by nDep below from being reached.
  int64_t nDep = KraterVector_isLong(ndep) && ndep->length > 0 ? ((const int64_t*)ndep->data)[0] : 0;
  int64_t p = krater_ncol(&X), nrow = krater_nrow(&X), nIndep = counts->length;
  int64_t nr = krater_nrow(pm);
  int shapes = nDep > 0 && p == nIndep && KraterVector_isLong(counts) && KraterVector_isDouble(priors) &&
               priors->length == nDep && KraterVector_isString(classes) && classes->length == nDep &&
               krater_ncol(pm) == nIndep;
  // With 6 table rows and 2 classes, a variable may have up to 6 / 2 = 3 levels.
  for (int64_t j = 0; shapes && j < nIndep; ++j) {
    const KraterObject* column = krater_column(&X, j); /* the conversion's own data set */
    if (column == NULL || !KraterFactor_isValid(column) || krater_element(column, 0)->length < nrow ||
        ((const int64_t*)counts->data)[j] > nr / nDep) /* counts x nDep rows, without a product that wraps */
      shapes = 0; /* every input must be a factor within the table */
  }
  // At least one element is requested, because a request for zero bytes may return null and would
  // look like a memory failure.
  const int64_t** code = (const int64_t**)calloc((size_t)(p > 0 ? p : 1), sizeof(int64_t*));
  double* v = (double*)malloc((size_t)(nDep > 0 ? nDep : 1) * sizeof(double));
  char** names = (char**)calloc((size_t)(nDep > 0 ? nDep : 1), sizeof(char*));
  char* text = (char*)calloc((size_t)(nDep > 0 ? nDep : 1), KRATER_CELL + 8);
  if (!shapes) r = 2;
  else if (code == NULL || v == NULL || names == NULL || text == NULL) r = 0;
  if (r == 1) {
    for (int64_t c = 0; c < nDep; ++c) {
      // Cuts the names out of one block. A class "yes" becomes "Pr(yes)"; a longer text is cut to
      // KRATER_CELL - 1 characters.
      names[c] = text + (KRATER_CELL + 8) * c;
      snprintf(names[c], KRATER_CELL, "Pr(%s)", ((char* const*)classes->data)[c]);
    }
    if (krater_outputDataSet(out, nrow, nDep, KRATER_MODE_DOUBLE, (const char* const*)names) != 1) r = 0;
  }
  if (r == 1) {
    const double* P = krater_matrixData(pm);
    const double* prior = (const double*)priors->data;
    const int64_t* nl = (const int64_t*)counts->data;
    // Fetches the code array of each factor once, ahead of the row loop.
    for (int64_t j = 0; j < p; ++j) code[j] = (const int64_t*)krater_element(krater_element(krater_element(&X, 0), j), 0)->data;
    for (int64_t i = 0; i < nrow; ++i) {
      int known = 1;
      double sum = 0.0;
      for (int64_t c = 0; c < nDep; ++c) v[c] = prior[c];
      for (int64_t j = 0; j < p && known; ++j) {
        int64_t g = code[j][i];
        // The limit is the variable's own level count, not the table height, so the unused rows of
        // a shorter variable are not read. The half-multiplied products are then discarded for
        // NaN.
        if (g < 0 || g >= nl[j]) known = 0;
        else
          for (int64_t c = 0; c < nDep; ++c) v[c] *= P[(g * nDep + c) + j * nr];
      }
      // Priors 0.6 and 0.4 times 0.5 and 0.25 give 0.3 and 0.1; divided by their sum 0.4 they
      // become 0.75 and 0.25. If the products are all zero, 0 / 0 gives NaN.
      for (int64_t c = 0; c < nDep; ++c) sum += v[c];
      for (int64_t c = 0; c < nDep; ++c) ((double*)krater_columnData(out, c))[i] = known ? v[c] / sum : NAN;
    }
  }
  free((void*)code);
  free(v);
  free(names);
  free(text);
  KraterObject_destroy(&X);
  return r;
}

KraterResult KraterNaiveBayesModel_destroy(KraterObject* model) {
  return KraterObject_destroy(model);
}
