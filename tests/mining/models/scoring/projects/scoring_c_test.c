/*
 * A plain C user of libdqkmisc's scoring interface.  The parameters of the
 * eight models come from params.h, which the project test writes.
 *
 *   scoring_c_test score DATA.csv   builds each model from the literal
 *       arrays, reads DATA.csv against its meta data, scores it and writes
 *       <Kind>.pred.csv (names, then rows of %.17g), the model as
 *       <Kind>.model.txt and the data set read as <Kind>.input.txt
 *   scoring_c_test copy IN OUT      reads a data dump and writes it again
 *   scoring_c_test selftest         runs the library's self-test
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "krater.h"

/* Runs one of three command-line modes: scoring eight models, copying a dump, or the library's
   self-test. In score mode, scoreAll goes model by model: makeMeta builds the meta data, the
   model's create call fills the model from it, and scoreAndWrite reads the CSV, predicts and
   writes three files. Library objects are zeroed before first use and destroyed on success and
   failure alike; a library result of 1 means success. This struct comes ahead of params.h because
   the column tables there are arrays of it. */
typedef struct MetaCol {
  const char* name;
  int64_t nlevels;
  const char* const* levels;
  int64_t split;
} MetaCol;

#include "params.h"

/* Meta data of ncol columns and nterm terms (a term-by-column table). */
static KraterResult makeMeta(KraterObject* md, int64_t ncol, const MetaCol* cols, int64_t nterm,
                             const int64_t* table, const char* const* termNames) {
  /* The library wants parallel arrays, so the column structs are taken apart here. The fixed sizes
     set the limit: ncol and nterm may be at most 16. */
  const char* names[16];
  int64_t counts[16], splits[16];
  const char* const* levels[16];
  const int64_t* rows[16];
  for (int64_t i = 0; i < ncol; ++i) {
    names[i] = cols[i].name;
    counts[i] = cols[i].nlevels;
    splits[i] = cols[i].split;
    levels[i] = cols[i].levels;
  }
  /* The table is stored term after term, ncol numbers for each; with 3 columns, term 2 starts at
     table + 6. */
  for (int64_t t = 0; t < nterm; ++t) rows[t] = table + t * ncol;
  return KraterMetaData_createTerms(md, ncol, nterm, names, counts, termNames, rows, splits, 0, levels);
}

/* The number of rows and columns of a data set (its "dim" element). */
static void dims(const KraterObject* d, int64_t* nrow, int64_t* ncol) {
  KraterObject dim;
  memset(&dim, 0, sizeof dim);
  *nrow = *ncol = 0;
  /* When the element cannot be fetched both counts stay 0, so a caller's loops over rows and
     columns do nothing. */
  if (KraterList_getAt(&dim, d, 1) == 1) {
    KraterVector_getLongAt(nrow, &dim, 0);
    KraterVector_getLongAt(ncol, &dim, 1);
  }
  KraterObject_destroy(&dim);
}

/* Returns 1 on success and 0 when the file cannot be opened or closed, the opposite sense to an
   exit status. */
static int writePredictions(const char* kind, const KraterObject* out) {
  char path[256], name[256];
  int64_t nrow, ncol;
  KraterObject names;
  memset(&names, 0, sizeof names);
  snprintf(path, sizeof path, "%s.pred.csv", kind);
  FILE* f = fopen(path, "w");
  if (!f) return 0;
  dims(out, &nrow, &ncol);
  KraterDataSet_getColumnNames(&names, out);
  for (int64_t j = 0; j < ncol; ++j) {
    /* The buffer is reused for all columns, so a failed fetch must clear it or the previous
       column's name could be printed again. The field is left empty and the column count still
       matches the rows. */
    if (KraterVector_getStringAt(name, sizeof name, &names, j) != 1) name[0] = 0;
    fprintf(f, "%s%s", j ? "," : "", name);
  }
  KraterObject_destroy(&names);
  fprintf(f, "\n");
  for (int64_t i = 0; i < nrow; ++i) {
    /* 17 significant digits let a double be read back exactly. The getter takes the column before
       the row. */
    for (int64_t j = 0; j < ncol; ++j)
      fprintf(f, "%s%.17g", j ? "," : "", KraterDataSet_getNonStringValue(out, (int32_t)j, (int32_t)i));
    fprintf(f, "\n");
  }
  /* Buffered output may reach the disk as late as fclose, so a write error can first show here. */
  return fclose(f) == 0;
}

/* One pointer type for the eight predict functions, which lets scoreAndWrite serve them all. The
   arguments are the output, the data, one passed as NULL here, and the model. */
typedef KraterResult (*Predict)(KraterObject*, const KraterObject*, const KraterObject*, const KraterObject*);

/* Reads the data against the model's meta data, scores, writes the files. */
static int scoreAndWrite(const char* kind, const KraterObject* md, KraterObject* model, Predict predict,
                         const char* csv) {
  KraterObject d, out;
  char path[256];
  int ok = 1;
  memset(&d, 0, sizeof d);
  memset(&out, 0, sizeof out);
  if (KraterDataSet_createWithModel(md, &d, csv) != 1) {
    fprintf(stderr, "%s: cannot read %s\n", kind, csv);
    ok = 0;
  } else if (predict(&out, &d, NULL, model) != 1) {
    fprintf(stderr, "%s: predict failed\n", kind);
    ok = 0;
  } else {
    ok = writePredictions(kind, &out);
    snprintf(path, sizeof path, "%s.model.txt", kind);
    /* The && skips the remaining files once one has failed, and keeps the failure in ok. */
    ok = ok && KraterObject_writeToFile(path, model) == 1;
    snprintf(path, sizeof path, "%s.input.txt", kind);
    ok = ok && KraterObject_writeToFile(path, &d) == 1;
  }
  /* Reached from all three branches; out may still be all zeros here if reading or predicting
     failed. */
  KraterObject_destroy(&d);
  KraterObject_destroy(&out);
  return ok;
}

/* Pastes the model name onto the table names: META(Tree, md) passes Tree_NCOL, Tree_cols,
   Tree_NTERM, Tree_terms and Tree_termNames. */
#define META(K, md) makeMeta(&md, K##_NCOL, K##_cols, K##_NTERM, K##_terms, K##_termNames)

static int scoreAll(const char* csv) {
  int ok = 1;
  KraterObject md, m;
/* The create argument is an expression that mentions m and md; since || stops at the first
   failure, it is evaluated only after META has filled md. scoreAndWrite stands left of && so that
   a model is still scored after an earlier one failed. */
#define RUN(K, create, predict)                                              \
  memset(&md, 0, sizeof md);                                                 \
  memset(&m, 0, sizeof m);                                                   \
  if (META(K, md) != 1 || (create) != 1) {                                   \
    fprintf(stderr, "%s: cannot create the model\n", #K);                    \
    ok = 0;                                                                  \
  } else {                                                                   \
    ok = scoreAndWrite(#K, &md, &m, predict, csv) && ok;                     \
  }                                                                          \
  KraterObject_destroy(&m);                                                  \
  KraterObject_destroy(&md);
  /* The first argument also becomes the file name stem, as in KMeansCluster.pred.csv. Commas
     inside a create call are protected by its own parentheses. */
  RUN(KMeansCluster, KraterKMeansClusterModel_create(&m, &md, KM_k, KM_n, KM_centres, KM_scale, KM_sizes),
      KraterKMeansClusterModel_predict)
  RUN(LinearRegression, KraterLinearRegressionModel_create(&m, &md, LIN_n, LIN_coef), KraterLinearRegressionModel_predict)
  RUN(LogisticRegression, KraterLogisticRegressionModel_create(&m, &md, LOG_n, LOG_coef),
      KraterLogisticRegressionModel_predict)
  RUN(PrincipalComponents,
      KraterPrincipalComponentsModel_create(&m, &md, PCA_c, PCA_n, PCA_centre, PCA_scale, PCA_loading),
      KraterPrincipalComponentsModel_predict)
  RUN(CoxRegression, KraterCoxRegressionModel_create(&m, &md, COX_n, COX_t, COX_coef, COX_centre, COX_surv, COX_chol),
      KraterCoxRegressionModel_predict)
  RUN(NeuralNetwork,
      KraterNeuralNetworkModel_create(&m, &md, NN_nIn, NN_nOut, NN_nLayers, NN_nHidden, 1, NN_numeric, NN_range,
                                      NN_in, NN_hidden, NN_out, NN_levels),
      KraterNeuralNetworkModel_predict)
  RUN(Tree,
      KraterTreeModel_create(&m, &md, TR_nTrees, TR_L, TR_Q, TR_counts, TR_ids, TR_splits, TR_ops, TR_comps,
                             TR_probs, TR_fitted, TR_levels),
      KraterTreeModel_predict)
  RUN(NaiveBayes,
      KraterNaiveBayesModel_create(&m, &md, NB_nIndep, NB_nDep, NB_counts, NB_priors, NB_probs, NB_classes),
      KraterNaiveBayesModel_predict)
#undef RUN
  return ok;
}

int main(int argc, char** argv) {
  /* Exit status is 0 for success, 1 for a failed run and 2 for arguments that match no mode. */
  if (argc == 3 && strcmp(argv[1], "score") == 0) return scoreAll(argv[2]) ? 0 : 1;
  if (argc == 4 && strcmp(argv[1], "copy") == 0) {
    KraterObject o;
    memset(&o, 0, sizeof o);
    KraterResult r = KraterObject_createFromFile(&o, argv[2]);
    /* Writing is tried only after a good read, so r ends up holding the first failure, if there is
       one. */
    if (r == 1) r = KraterObject_writeToFile(argv[3], &o);
    KraterObject_destroy(&o);
    return r == 1 ? 0 : 1;
  }
  if (argc == 2 && strcmp(argv[1], "selftest") == 0) return KraterTest() == 1 ? 0 : 1;
  fprintf(stderr, "usage: scoring_c_test score DATA.csv | copy IN OUT | selftest\n");
  return 2;
}
