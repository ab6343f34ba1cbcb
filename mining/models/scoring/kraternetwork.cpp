/*
 * kraternetwork.cpp - the feed-forward neural-network scoring model:
 * inputs scaled by their ranges, logistic hidden layers, linear outputs;
 * a regression output is mapped back into the dependent range, the
 * outputs of a classification network (clamped to -15..15) become the
 * probabilities of all but the last level, which takes the rest.  A row
 * whose output is not a number gets no probabilities (NaN) rather than a
 * confident class.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

/* The smaller of two numbers (b when the test fails, as for NaN). */
static double network_model_predict_helper(double a, double b) {
  return a < b ? a : b;
}
/* The larger of two numbers. */
static double network_model_predict_helper2(double a, double b) {
  return a > b ? a : b;
}

// Stores the parts by position: 0 metadata, 1 flag, 2 numeric marks, 3 ranges, 4 input weights, 5
// levels, 6 output weights, and from 7 on the further hidden layers. Output weights come before
// the hidden ones so that their position does not depend on the number of layers. After a failure
// out holds the parts added so far.
KraterResult KraterNeuralNetworkModel_create(KraterObject* out, const KraterObject* md, int64_t nIn, int64_t nOut,
                                             int64_t nLayers, int64_t nHidden, int64_t classification,
                                             const int64_t* numericColumns, const double* range,
                                             const double* inputWeights, const double* hiddenWeights,
                                             const double* outputWeights, const char* const* levels) {
  if (out == NULL || md == NULL || nIn <= 0 || nOut <= 0 || nLayers < 1 || nHidden <= 0) return 2;
  // Reduces any non-zero argument to 1 before it is stored.
  int64_t flag = classification != 0;
  KraterResult r = KraterList_add(out, md, "metaData");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_LONG, 1, &flag, "classification");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_LONG, nIn, numericColumns, "numericColumns");
  // Column k holds the two range ends of input k, and the extra last column those of the dependent
  // variable.
  if (r == 1) r = krater_addMatrix(out, 2, nIn + 1, range, "dependentRange");
  // One column per hidden unit: nIn weights followed by the bias in the last row, hence nIn + 1
  // rows.
  if (r == 1) r = krater_addMatrix(out, nIn + 1, nHidden, inputWeights, "dmInputWeights");
  // The last level has no output unit of its own, so there is one level more than outputs. A
  // regression network stores an empty vector here to keep the later positions in place.
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_STRING, flag ? nOut + 1 : 0, levels, "dmDependentLevels");
  if (r == 1) r = krater_addMatrix(out, nHidden + 1, nOut, outputWeights, "dmOutputWeights");
  // The first hidden layer is the input weight matrix, so nLayers = 1 adds nothing here. With 3
  // hidden units a matrix takes 4 * 3 = 12 doubles, and the one for h = 2 starts at offset 12. A
  // null pointer is passed on as null, without an offset.
  for (int64_t h = 1; h < nLayers && r == 1; ++h)
    r = krater_addMatrix(out, nHidden + 1, nHidden,
                         hiddenWeights ? hiddenWeights + (h - 1) * (nHidden + 1) * nHidden : NULL, "dmHiddenWeights");
  if (r == 1) out->mode = KRATER_MODE_NAMEDLIST;
  return r;
}

int64_t KraterNeuralNetworkModel_isValid(const KraterObject* model) {
  if (!KraterList_isValid(model) || model->length < 7) return 0;
  if (!KraterList_isValid(krater_element(model, 0)) || !KraterVector_isValid(krater_element(model, 1)) ||
      !KraterVector_isValid(krater_element(model, 2)) || !KraterDoubleMatrix_isValid(krater_element(model, 3)) ||
      !KraterDoubleMatrix_isValid(krater_element(model, 4)) || !KraterVector_isValid(krater_element(model, 5)))
    return 0;
  // Covers the output weights at 6 and whatever hidden matrices follow; predict checks that their
  // sizes fit together.
  for (int64_t i = 6; i < model->length; ++i)
    if (!KraterDoubleMatrix_isValid(krater_element(model, i))) return 0;
  return 1;
}

KraterResult KraterNeuralNetworkModel_print(const KraterObject* model) {
  if (!KraterNeuralNetworkModel_isValid(model)) {
    krater_dumpLocation(__FILE__, __LINE__);
    Krater_error("Invalid pModel\n");
    return 2;
  }
  if (krater_printTitled("Meta Data:", krater_element(model, 0)) != 1 ||
      krater_printTitled("Is Classification Model:", krater_element(model, 1)) != 1 ||
      krater_printTitled("Input Variables & Output Variable Range (output used for Regression ONLY):",
                         krater_element(model, 3)) != 1 ||
      krater_printTitled("Dependent Levels:", krater_element(model, 5)) != 1 ||
      krater_printTitled("Input Weights:", krater_element(model, 4)) != 1)
    return 2;
  // Hidden layers are printed ahead of the output weights, in the order the data passes through
  // them, although they are stored after them.
  for (int64_t h = 7; h < model->length; ++h)
    if (krater_printTitled("Hidden Weights:", krater_element(model, h)) != 1) return 2;
  return krater_printTitled("Output Weights:", krater_element(model, 6)) == 1 ? 1 : 2;
}

/* Logistic units of one layer: h(u) = 1 / (1 + exp(-(W' z + bias))). */
static void knet_layer(const double* W, int64_t nz, int64_t nu, const double* z, double* h) {
  // Each unit owns nz + 1 consecutive values. With nz = 2, unit 1 reads its weights at 3 and 4 and
  // its bias at 5.
  for (int64_t u = 0; u < nu; ++u) {
    double s = 0.0;
    for (int64_t k = 0; k < nz; ++k) s += W[k + u * (nz + 1)] * z[k];
    s += W[nz + u * (nz + 1)];
    h[u] = 1.0 / (1.0 + exp(-s));
  }
}

KraterResult KraterNeuralNetworkModel_predict(KraterObject* out, const KraterObject* d, const KraterObject* inputMd,
                                              const KraterObject* model) {
  KraterObject X;
  KraterColumns cols;
  // The input is either converted into X or read in place from d, in which case X stays zeroed and
  // destroying it at the end does nothing. On a result other than 1 both are already released. The
  // last argument makes an invalid converted column return 2 instead of 0.
  KraterResult r = krater_predictInput(&X, &cols, out, d, inputMd, model, KraterNeuralNetworkModel_isValid(model), 1);
  if (r != 1) return r;
  /* the flag of a damaged model may be empty or of another kind: refused below */
  const KraterObject* flag = krater_element(model, 1);
  int flagged = KraterVector_isLong(flag) && flag->length > 0;
  int64_t classification = flagged ? ((const int64_t*)flag->data)[0] : 0;
  const KraterObject* numeric = krater_element(model, 2);
  const KraterObject* range = krater_element(model, 3);
  const KraterObject* inW = krater_element(model, 4);
  const KraterObject* levels = krater_element(model, 5);
  const KraterObject* outW = krater_element(model, 6);
  // The sizes are taken from the weight matrices, less the bias row. A model of 7 parts has one
  // hidden layer, one of 8 parts has two.
  int64_t nIn = krater_nrow(inW) - 1, nHidden = krater_ncol(inW), nOut = krater_ncol(outW);
  int64_t nLayers = model->length - 6, p = cols.p, nrow = cols.nrow;
  int64_t ncolOut = classification ? nOut + 1 : nOut;
  // The loops below index by these sizes without further checks, so a mismatch has to be refused
  // with 2 before the output is created.
  int shapes = flagged && p == nIn && numeric->length == nIn && KraterVector_isLong(numeric) && krater_ncol(range) == nIn + 1 &&
               krater_nrow(range) == 2 && krater_nrow(outW) == nHidden + 1 &&
               (!classification || (KraterVector_isString(levels) && levels->length == nOut + 1));
  // A further layer takes nHidden values plus a bias and yields nHidden values again.
  for (int64_t h = 7; h < model->length; ++h)
    shapes = shapes && krater_nrow(krater_element(model, h)) == nHidden + 1 &&
             krater_ncol(krater_element(model, h)) == nHidden;
  double* work = (double*)malloc((size_t)(nIn + 2 * nHidden + nOut + 1) * sizeof(double));
  char** names = (char**)calloc((size_t)(ncolOut > 0 ? ncolOut : 1), sizeof(char*));
  char* text = (char*)calloc((size_t)(ncolOut > 0 ? ncolOut : 1), KRATER_CELL + 8);
  if (!shapes) r = 2;
  else if (work == NULL || names == NULL || text == NULL) r = 0;
  if (r == 1) {
    for (int64_t j = 0; j < ncolOut; ++j) {
      names[j] = text + (KRATER_CELL + 8) * j;
      if (classification) snprintf(names[j], KRATER_CELL, "Pr(%s)", ((char* const*)levels->data)[j]);
      else strcpy(names[j], "PREDICT.fit");
    }
    if (krater_outputDataSet(out, nrow, ncolOut, KRATER_MODE_DOUBLE, (const char* const*)names) != 1) r = 0;
  }
  if (r == 1) {
    const double* R = krater_matrixData(range);
    const int64_t* isNumeric = (const int64_t*)numeric->data;
    // Splits one block into scaled inputs, layer result, next layer result and outputs. With 4
    // inputs and 3 hidden units h starts at 4, h2 at 7 and o at 10.
    double *z = work, *h = z + nIn, *h2 = h + nHidden, *o = h2 + nHidden;
    double lo = R[2 * nIn], hi = R[2 * nIn + 1];
    for (int64_t i = 0; i < nrow; ++i) {
      for (int64_t k = 0; k < nIn; ++k) {
        double a = R[2 * k], b = R[2 * k + 1], x = cols.col[k][i];
        // Numeric inputs go to -1..1, the others to 0..1: with range 10..20 the value 15 becomes 0
        // or 0.5. Values outside the range are not clamped.
        z[k] = isNumeric[k] ? 2.0 * (x - a) / (b - a) - 1.0 : (x - a) / (b - a);
      }
      knet_layer(krater_matrixData(inW), nIn, nHidden, z, h);
      for (int64_t layer = 1; layer < nLayers; ++layer) {
        // Needs a second buffer, because every unit reads the whole previous layer and writing
        // into h would destroy inputs still to be read. Layer 1 uses part 7.
        knet_layer(krater_matrixData(krater_element(model, 6 + layer)), nHidden, nHidden, h, h2);
        memcpy(h, h2, (size_t)nHidden * sizeof(double));
      }
      const double* OW = krater_matrixData(outW);
      int bad = 0;
      for (int64_t j = 0; j < nOut; ++j) {
        double s = 0.0;
        for (int64_t k = 0; k < nHidden; ++k) s += OW[k + j * (nHidden + 1)] * h[k];
        o[j] = s + OW[nHidden + j * (nHidden + 1)];
        // Must be noted before the clamp below, which turns NaN into 15 because its comparison
        // fails.
        if (isnan(o[j])) bad = 1;
      }
      if (!classification) {
        // The logistic curve keeps the result between lo and hi: an output of 0 with range 10..30
        // gives 20. NaN passes through the arithmetic.
        for (int64_t j = 0; j < nOut; ++j)
          ((double*)krater_columnData(out, j))[i] = lo + (hi - lo) / (1.0 + exp(-o[j]));
        continue;
      }
      // The initial 1 is the last level's share, as if its output were 0. Two outputs of 0 give D
      // = 3 and a probability of 1/3 for each of the three levels.
      double D = 1.0, rest = 0.0;
      for (int64_t j = 0; j < nOut; ++j) {
        o[j] = exp(network_model_predict_helper2(network_model_predict_helper(o[j], 15.0), -15.0));
        D += o[j];
      }
      for (int64_t j = 0; j < nOut; ++j) {
        double pj = bad ? NAN : o[j] / D;
        ((double*)krater_columnData(out, j))[i] = pj;
        rest += pj;
      }
      ((double*)krater_columnData(out, nOut))[i] = bad ? NAN : 1.0 - rest;
    }
  }
  free(work);
  free(names);
  free(text);
  // Frees the pointer arrays and converted copies; columns that cols borrowed belong to X or d and
  // are not freed here.
  krater_columnsClose(&cols);
  KraterObject_destroy(&X);
  return r;
}

KraterResult KraterNeuralNetworkModel_destroy(KraterObject* model) {
  return KraterObject_destroy(model);
}
