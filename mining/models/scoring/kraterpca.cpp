/*
 * kraterpca.cpp - the principal-components scoring model: column centres
 * and scales and a loading block stored component by component; the
 * score of component j is the sum over the columns of the centred value
 * times the loading, divided by the column's scale.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <stdlib.h>
#include <string.h>

// Builds, checks, prints, applies and releases a principal-components model held as a list of four
// elements in fixed positions: meta data, column centres, column scales and the c by n loading
// matrix. Creation appends them in that order, and validation, printing and scoring fetch them by
// position, so a change of order must be made in all of these. Scoring writes one output column
// per component.
KraterResult KraterPrincipalComponentsModel_create(KraterObject* out, const KraterObject* md, int64_t c, int64_t n,
                                                   const double* centres, const double* scales,
                                                   const double* loadings) {
  if (out == NULL || md == NULL || c <= 0 || n <= 0) return 2;
  KraterResult r = KraterList_add(out, md, "metaData");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_DOUBLE, n, centres, "dvCenter");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_DOUBLE, n, scales, "dvScale");
  if (r == 1) r = krater_addMatrix(out, c, n, loadings, "dmLoading");
  // Reached with r at 1 only when all four elements are in.
  if (r == 1) out->mode = KRATER_MODE_NAMEDLIST;
  return r;
}

int64_t KraterPrincipalComponentsModel_isValid(const KraterObject* model) {
  // The length test comes first because element 3 is fetched right after it.
  if (!KraterList_isValid(model) || model->length <= 3) return 0;
  const KraterObject* loading = krater_element(model, 3);
  // Only the scales are matched with the loading's columns here; predict compares the length of
  // the centres itself.
  return KraterList_isValid(krater_element(model, 0)) && KraterVector_isDouble(krater_element(model, 1)) &&
         KraterVector_isDouble(krater_element(model, 2)) && KraterDoubleMatrix_isValid(loading) &&
         krater_ncol(loading) == krater_element(model, 2)->length;
}

KraterResult KraterPrincipalComponentsModel_print(const KraterObject* model) {
  if (!KraterPrincipalComponentsModel_isValid(model)) {
    krater_dumpLocation(__FILE__, __LINE__);
    Krater_error("Invalid pModel\n");
    return 2;
  }
  // The titles follow the order in which create adds the elements.
  static const char* const titles[4] = {"Meta Data:", "Column Centers:", "Column Scaling Factor:",
                                        "Component Loading Factor:"};
  for (int i = 0; i < 4; ++i)
    if (krater_printTitled(titles[i], krater_element(model, i)) != 1) return 2;
  return 1;
}

KraterResult KraterPrincipalComponentsModel_predict(KraterObject* out, const KraterObject* d,
                                                    const KraterObject* inputMd, const KraterObject* model) {
  KraterObject X;
  KraterColumns cols;
  KraterResult r = krater_predictInput(&X, &cols, out, d, inputMd, model, KraterPrincipalComponentsModel_isValid(model), 1);
  if (r != 1) return r;
  const double* centre = (const double*)krater_element(model, 1)->data;
  const double* scale = (const double*)krater_element(model, 2)->data;
  const KraterObject* loading = krater_element(model, 3);
  const double* w = krater_matrixData(loading);
  int64_t c = krater_nrow(loading), n = krater_ncol(loading), p = cols.p, nrow = cols.nrow;
  char** names = (char**)calloc((size_t)c, sizeof(char*));
  // One block holds all names, 32 bytes each: "Component", at most ten digits and the terminator
  // need 20.
  char* text = (char*)calloc((size_t)c, 32);
  if (p != n || krater_element(model, 1)->length != n) r = 2; /* the input must have the model's columns */
  else if (names == NULL || text == NULL) r = 0;
  if (r == 1) {
    for (int64_t j = 0; j < c; ++j) {
      names[j] = text + 32 * j;
      snprintf(names[j], 32, "Component%d", (int)j);
    }
    if (krater_outputDataSet(out, nrow, c, KRATER_MODE_DOUBLE, (const char* const*)names) != 1) r = 0;
  }
  if (r == 1) {
    // Rows go in blocks, the last one shorter: 10 rows in blocks of 4 would give 4, 4 and 2.
    for (int64_t i0 = 0; i0 < nrow; i0 += KRATER_ROW_BLOCK) {
      int64_t nb = nrow - i0 < KRATER_ROW_BLOCK ? nrow - i0 : KRATER_ROW_BLOCK;
      for (int64_t j = 0; j < c; ++j) {
        double* score = (double*)krater_columnData(out, j) + i0;
        for (int64_t i = 0; i < nb; ++i) score[i] = 0.0;
        for (int64_t l = 0; l < p; ++l) {
          const double* x = cols.col[l] + i0;
          // Component j's loadings start at j * n: with n = 3, component 1 and column 2 use w[5].
          double cl = centre[l], wl = w[j * n + l], sl = scale[l];
          // With x 5, centre 3, loading 0.5 and scale 4 a column adds 0.25. A NaN input makes that
          // row's score NaN in every component.
          for (int64_t i = 0; i < nb; ++i) score[i] += (x[i] - cl) * wl / sl;
        }
      }
    }
  }
  // Failures after the input was prepared also come through here; free accepts NULL.
  free(names);
  free(text);
  krater_columnsClose(&cols);
  KraterObject_destroy(&X);
  return r;
}

KraterResult KraterPrincipalComponentsModel_destroy(KraterObject* model) {
  return KraterObject_destroy(model);
}
