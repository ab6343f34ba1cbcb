/*
 * krater.h - the plain-C scoring interface of the model library.
 *
 * A scoring object is a KraterObject record: a vector (modes 0 to 5) or a
 * list of element records followed by a names vector (every other mode).
 * Factors, matrices, model matrices, data sets, meta data and the eight
 * scoring models are lists of fixed layouts.  Every function returns a
 * KraterResult code (1 success, 2 bad argument, 3 out of memory, 0 wrong
 * kind or input that cannot be scored) and never throws.
 *
 * The sources of this interface are written in the common subset of C and
 * C++: the library compiles them as C++, and the exported scoring projects
 * receive the same text as their C templates (KrObjects.h / KrObjects.c and
 * one Kr<Kind>.c per model kind), so both score alike.
 */
#ifndef KRATER_H
#define KRATER_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KRATER_API __attribute__((visibility("default")))
#else
#define KRATER_API
#endif

typedef int64_t KraterResult;

/* Object modes. */
enum {
  KRATER_MODE_NULL = 0,
  KRATER_MODE_BOOLEAN = 1,
  KRATER_MODE_LONG = 2,
  KRATER_MODE_FLOAT = 3,
  KRATER_MODE_DOUBLE = 4,
  KRATER_MODE_STRING = 5,
  KRATER_MODE_LIST = 21,
  KRATER_MODE_FACTOR = 61,
  KRATER_MODE_MATRIX = 1004,
  KRATER_MODE_MODELMATRIX = 1005,
  KRATER_MODE_DATASET = 1006,
  KRATER_MODE_NAMEDLIST = 2001
};

#define KRATER_ROW_BLOCK 2048 /* rows the models score together */

/* Scoring loops over a block of rows: pointers that never alias, and with
   GCC on x86-64 a second copy of a kernel for processors with AVX2, chosen
   when the library loads.  Rows are independent lanes and no sum is
   reordered, so either copy gives the same bits. */
#if defined(__cplusplus)
#define KRATER_RESTRICT __restrict
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define KRATER_RESTRICT restrict
#else
#define KRATER_RESTRICT
#endif
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && __GNUC__ >= 6
#define KRATER_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define KRATER_KERNEL
#endif
#define KRATER_CELL 256 /* bytes of one string cell: 255 characters and the terminator */

typedef struct KraterObject {
  int64_t mode;
  int64_t length;
  void* data;
  char className[64];
} KraterObject;

typedef struct KraterHashEntry {
  char* key;
  int32_t keyLength;
  int32_t value;
  struct KraterHashEntry* next;
} KraterHashEntry;

typedef struct KraterHashTable {
  uint32_t nBuckets;
  uint32_t nEntries;
  KraterHashEntry** buckets;
} KraterHashTable;

/* ---- objects ---------------------------------------------------------- */
KRATER_API int64_t KraterObject_isEmpty(const KraterObject* o);
KRATER_API int64_t KraterObject_isValid(const KraterObject* o);
KRATER_API KraterResult KraterObject_alloc(KraterObject* o, int64_t count, int64_t mode);
KRATER_API KraterResult KraterObject_clone(KraterObject* out, const KraterObject* src);
KRATER_API KraterResult KraterObject_destroy(KraterObject* o);
KRATER_API KraterResult KraterObject_getMode(int64_t* mode, const KraterObject* o);
KRATER_API int64_t Krater_getClassFromMode(char* dest, int64_t capacity, int64_t mode);
KRATER_API int64_t Krater_error(const char* format, ...);
KRATER_API int64_t KraterColumn_isValid(const KraterObject* c);

/* ---- vectors ---------------------------------------------------------- */
KRATER_API int64_t KraterVector_isValid(const KraterObject* v);
KRATER_API int64_t KraterVector_isBoolean(const KraterObject* v);
KRATER_API int64_t KraterVector_isLong(const KraterObject* v);
KRATER_API int64_t KraterVector_isFloat(const KraterObject* v);
KRATER_API int64_t KraterVector_isDouble(const KraterObject* v);
KRATER_API int64_t KraterVector_isString(const KraterObject* v);
KRATER_API KraterResult KraterVector_create(KraterObject* out, int64_t count, int64_t mode, const void* values);
KRATER_API KraterResult KraterVector_clone(KraterObject* out, const KraterObject* v);
KRATER_API KraterResult KraterVector_destroy(KraterObject* v);
KRATER_API KraterResult KraterVector_add(KraterObject* v, const void* value);
KRATER_API KraterResult KraterVector_addLong(KraterObject* v, int64_t value);
KRATER_API KraterResult KraterVector_addDouble(KraterObject* v, double value);
KRATER_API KraterResult KraterVector_addString(KraterObject* v, const char* value);
KRATER_API KraterResult KraterVector_getAt(void* dest, const KraterObject* v, int64_t index);
KRATER_API KraterResult KraterVector_getLongAt(int64_t* dest, const KraterObject* v, int64_t index);
KRATER_API KraterResult KraterVector_getDoubleAt(double* dest, const KraterObject* v, int64_t index);
KRATER_API KraterResult KraterVector_getStringAt(char* buffer, int64_t size, const KraterObject* v, int64_t index);
KRATER_API KraterResult KraterVector_setAt(KraterObject* v, int64_t index, const void* value);
KRATER_API KraterResult KraterVector_setLongAt(KraterObject* v, int64_t index, int64_t value);
KRATER_API KraterResult KraterVector_setDoubleAt(KraterObject* v, int64_t index, double value);
KRATER_API KraterResult KraterVector_setStringAt(KraterObject* v, int64_t index, const char* value);
KRATER_API KraterResult KraterVector_getAsStringAt(char* buffer, int64_t size, const KraterObject* v, int64_t index);
KRATER_API KraterResult KraterVector_printElement(const KraterObject* v, int64_t index);
KRATER_API KraterResult KraterVector_print(const KraterObject* v);

/* ---- lists ------------------------------------------------------------ */
KRATER_API int64_t KraterList_isValid(const KraterObject* l);
KRATER_API KraterResult KraterList_create(KraterObject* out, int64_t n, int64_t mode);
KRATER_API KraterResult KraterList_clone(KraterObject* out, const KraterObject* l);
KRATER_API KraterResult KraterList_setNamesFromStrings(KraterObject* l, const char* const* names);
KRATER_API KraterResult KraterList_setNames(KraterObject* l, const KraterObject* names);
KRATER_API KraterResult KraterList_getNames(KraterObject* out, const KraterObject* l);
KRATER_API KraterResult KraterList_setNameAt(KraterObject* l, int64_t index, const char* name);
KRATER_API KraterResult KraterList_add(KraterObject* l, const KraterObject* o, const char* name);
KRATER_API KraterResult KraterList_getAt(KraterObject* out, const KraterObject* l, int64_t index);
KRATER_API KraterResult KraterList_setAt(KraterObject* l, int64_t index, const KraterObject* o);
KRATER_API KraterResult KraterList_destroy(KraterObject* l);
KRATER_API KraterResult KraterList_printElement(const KraterObject* l, int64_t index);
KRATER_API KraterResult KraterList_print(const KraterObject* l);

/* ---- factors ---------------------------------------------------------- */
KRATER_API int64_t KraterFactor_isValid(const KraterObject* f);
KRATER_API KraterResult KraterFactor_create(KraterObject* out, int64_t ncodes, const int64_t* codes, int64_t nlevels,
                                            const char* const* levels);
KRATER_API KraterResult KraterFactor_createFromStrings(KraterObject* out, int64_t count, const char* const* strings);
KRATER_API KraterResult KraterFactor_printElement(const KraterObject* f, int64_t index);
KRATER_API KraterResult KraterFactor_print(const KraterObject* f);

/* ---- string hash table -------------------------------------------------- */
KRATER_API KraterHashTable* KraterHashTable_createHash(void);
KRATER_API void KraterHashTable_freeHash(KraterHashTable* t);
KRATER_API int32_t KraterHashTable_put(KraterHashTable* t, const char* key, int32_t value);
KRATER_API int32_t KraterHashTable_get(const KraterHashTable* t, const char* key);

/* ---- matrices, model matrices, data sets -------------------------------- */
KRATER_API int64_t KraterDoubleMatrix_isValid(const KraterObject* m);
KRATER_API KraterResult KraterDoubleMatrix_create(KraterObject* out, int64_t nrow, int64_t ncol, const double* values,
                                                  const char* const* rowNames, const char* const* colNames);
KRATER_API KraterResult KraterDoubleMatrix_createFromDataSet(KraterObject* out, const KraterObject* d);
KRATER_API KraterResult KraterDoubleMatrix_getNRows(int64_t* n, const KraterObject* m);
KRATER_API KraterResult KraterDoubleMatrix_getNColumns(int64_t* n, const KraterObject* m);
KRATER_API KraterResult KraterDoubleMatrix_getRowNames(KraterObject* out, const KraterObject* m);
KRATER_API KraterResult KraterDoubleMatrix_getColumnNames(KraterObject* out, const KraterObject* m);
KRATER_API KraterResult KraterDoubleMatrix_setRowNames(KraterObject* m, const KraterObject* names);
KRATER_API KraterResult KraterDoubleMatrix_setColumnNames(KraterObject* m, const KraterObject* names);
KRATER_API KraterResult KraterDoubleMatrix_setRowNamesFromStrings(KraterObject* m, const char* const* names);
KRATER_API KraterResult KraterDoubleMatrix_setColumnNamesFromStrings(KraterObject* m, const char* const* names);
KRATER_API KraterResult KraterDoubleMatrix_print(const KraterObject* m);

KRATER_API int64_t KraterModelMatrix_isValid(const KraterObject* mm);
KRATER_API KraterResult KraterModelMatrix_create(KraterObject* out, int64_t nrow, int64_t ncol, const double* values,
                                                 const char* const* rowNames, const char* const* colNames);
KRATER_API KraterResult KraterModelMatrix_createFromDataSet(KraterObject* out, const KraterObject* d);
KRATER_API KraterResult KraterModelMatrix_print(const KraterObject* mm);

KRATER_API int64_t KraterDataSet_isValid(const KraterObject* d);
KRATER_API KraterResult KraterDataSet_create(KraterObject* out, int64_t nrow, int64_t ncol, const int64_t* modes);
KRATER_API KraterResult KraterDataSet_getColumnMode(int64_t* mode, const KraterObject* d, int64_t index);
KRATER_API KraterResult KraterDataSet_setColumnAt(KraterObject* d, int64_t index, const KraterObject* column);
KRATER_API KraterResult KraterDataSet_getRowNames(KraterObject* out, const KraterObject* d);
KRATER_API KraterResult KraterDataSet_getColumnNames(KraterObject* out, const KraterObject* d);
KRATER_API KraterResult KraterDataSet_setRowNames(KraterObject* d, const KraterObject* names);
KRATER_API KraterResult KraterDataSet_setColumnNames(KraterObject* d, const KraterObject* names);
KRATER_API KraterResult KraterDataSet_setRowNamesFromStrings(KraterObject* d, const char* const* names);
KRATER_API KraterResult KraterDataSet_setColumnNamesFromStrings(KraterObject* d, const char* const* names);
KRATER_API KraterResult KraterDataSet_print(const KraterObject* d);
KRATER_API double KraterDataSet_getNonStringValue(const KraterObject* d, int32_t column, int32_t row);

/* ---- data-dump files ------------------------------------------------------ */
KRATER_API KraterResult KraterObject_writeToFile(const char* path, const KraterObject* o);
KRATER_API KraterResult KraterObject_createFromFile(KraterObject* out, const char* path);
KRATER_API KraterResult KraterDataFile_openForWrite(FILE** stream, const char* path);
KRATER_API KraterResult KraterDataFile_openForRead(FILE** stream, const char* path);
KRATER_API KraterResult KraterVersion_writeToStream(FILE* file);
KRATER_API KraterResult KraterVersion_readFromStreamAndValidate(FILE* file);
KRATER_API KraterResult KraterObjectHeader_writeToStream(FILE* file, const char* classWord, int64_t mode);
KRATER_API KraterResult KraterObjectHeader_readFromStream(int64_t* mode, FILE* file);
KRATER_API KraterResult KraterObject_writeToStream(FILE* file, const KraterObject* o);
KRATER_API KraterResult KraterObject_createFromStream(KraterObject* out, FILE* file);
KRATER_API KraterResult KraterVector_writeToStream(FILE* file, const KraterObject* v);
KRATER_API KraterResult KraterVector_createFromStream(KraterObject* v, FILE* file);
KRATER_API KraterResult KraterList_writeToStream(FILE* file, const KraterObject* l);
KRATER_API KraterResult KraterList_createFromStream(KraterObject* l, FILE* file);

/* ---- meta data and input conversion ----------------------------------------- */
KRATER_API KraterResult KraterMetaData_createTerms(KraterObject* out, int64_t ncol, int64_t nterm,
                                                   const char* const* names, const int64_t* levelCounts,
                                                   const char* const* termNames, const int64_t* const* termCounts,
                                                   const int64_t* splits, int64_t maxLevels,
                                                   const char* const* const* levels);
KRATER_API KraterResult KraterMetaData_create(KraterObject* out, int64_t ncol, const char* const* names,
                                              const int64_t* levelCounts, const int64_t* splits, int64_t maxLevels,
                                              const char* const* const* levels);
KRATER_API KraterResult KraterMetaData_createInputDescription(KraterObject* out, int64_t ncol,
                                                              const char* const* names, const int64_t* levelCounts,
                                                              int64_t maxLevels, const char* const* const* levels);
KRATER_API KraterResult KraterMetaData_createFromDataSet(KraterObject* out, const KraterObject* d);
KRATER_API int64_t KraterMetaData_isValid(const KraterObject* md);
KRATER_API KraterResult KraterMetaData_destroy(KraterObject* md);
KRATER_API KraterResult KraterMetaData_print(const KraterObject* md);
KRATER_API int64_t find_level(const char* name, const KraterObject* levels, int64_t count);
KRATER_API KraterResult KraterMetaData_InputConvert(KraterObject* out, const KraterObject* md, const KraterObject* d,
                                                    const KraterObject* inputMd);

/* ---- text data sets (library only) -------------------------------------------- */
KRATER_API KraterResult KraterDataSet_createFromTextFile(KraterObject* out, const char* path);
KRATER_API KraterResult KraterDataSet_createWithModel(const KraterObject* md, KraterObject* out, const char* path);
KRATER_API KraterResult KraterDataSet_createFromInput(KraterObject* out, int64_t nrow, int64_t ncol,
                                                      const int64_t* modes, const char* const* names,
                                                      const void* const* values);
KRATER_API KraterResult KraterTest(void);

/* ---- scoring models ------------------------------------------------------------ */
#define KRATER_MODEL_FUNCTIONS(Kind)                                                              \
  KRATER_API int64_t Kind##_isValid(const KraterObject* model);                                  \
  KRATER_API KraterResult Kind##_print(const KraterObject* model);                               \
  KRATER_API KraterResult Kind##_predict(KraterObject* out, const KraterObject* d, const KraterObject* inputMd, \
                                         const KraterObject* model);                             \
  KRATER_API KraterResult Kind##_destroy(KraterObject* model);

KRATER_API KraterResult KraterKMeansClusterModel_create(KraterObject* out, const KraterObject* md, int64_t k, int64_t n,
                                                        const double* centres, const double* scales,
                                                        const int64_t* sizes);
KRATER_MODEL_FUNCTIONS(KraterKMeansClusterModel)
KRATER_API KraterResult KraterLinearRegressionModel_create(KraterObject* out, const KraterObject* md, int64_t n,
                                                           const double* coefficients);
KRATER_MODEL_FUNCTIONS(KraterLinearRegressionModel)
KRATER_API KraterResult KraterLogisticRegressionModel_create(KraterObject* out, const KraterObject* md, int64_t n,
                                                             const double* coefficients);
KRATER_MODEL_FUNCTIONS(KraterLogisticRegressionModel)
KRATER_API KraterResult KraterPrincipalComponentsModel_create(KraterObject* out, const KraterObject* md, int64_t c,
                                                              int64_t n, const double* centres, const double* scales,
                                                              const double* loadings);
KRATER_MODEL_FUNCTIONS(KraterPrincipalComponentsModel)
KRATER_API KraterResult KraterCoxRegressionModel_create(KraterObject* out, const KraterObject* md, int64_t n, int64_t t,
                                                        const double* coefficients, const double* centres,
                                                        const double* survival, const double* choleski);
KRATER_MODEL_FUNCTIONS(KraterCoxRegressionModel)
KRATER_API KraterResult KraterNeuralNetworkModel_create(KraterObject* out, const KraterObject* md, int64_t nIn,
                                                        int64_t nOut, int64_t nLayers, int64_t nHidden,
                                                        int64_t classification, const int64_t* numericColumns,
                                                        const double* range, const double* inputWeights,
                                                        const double* hiddenWeights, const double* outputWeights,
                                                        const char* const* levels);
KRATER_MODEL_FUNCTIONS(KraterNeuralNetworkModel)
KRATER_API KraterResult KraterTreeModel_create(KraterObject* out, const KraterObject* md, int64_t nTrees, int64_t L,
                                               int64_t Q, const int64_t* nodeCounts, const double* nodeIds,
                                               const double* splitColumns, const double* operators,
                                               const double* comparisons, const double* probabilities,
                                               const double* fitted, const char* const* levels);
KRATER_MODEL_FUNCTIONS(KraterTreeModel)
KRATER_API KraterResult KraterNaiveBayesModel_create(KraterObject* out, const KraterObject* md, int64_t nIndep,
                                                     int64_t nDep, const int64_t* levelCounts, const double* priors,
                                                     const double* probabilities, const char* const* classNames);
KRATER_MODEL_FUNCTIONS(KraterNaiveBayesModel)

/* ---- helpers shared by the units of the interface (not exported) --------------------- */
KraterObject* krater_element(const KraterObject* l, int64_t i);       /* record i of a list */
int64_t krater_nrow(const KraterObject* d);                             /* dim[0] of a matrix or data set */
int64_t krater_ncol(const KraterObject* d);                             /* dim[1] */
const double* krater_matrixData(const KraterObject* m);                 /* the data block of a matrix */
KraterResult krater_columnAsDoubles(const KraterObject* d, int64_t j, double* out); /* a column's cells */
KraterResult krater_setDoubleColumn(KraterObject* d, int64_t j, double* values); /* takes ownership of values */
void* krater_columnData(const KraterObject* d, int64_t j);              /* the storage of column j */
/* Column j of a data set whose shape the caller has checked, or NULL when
   the data set has no such column.  The other columns are not examined,
   so a loop over the columns stays linear in their number. */
const KraterObject* krater_column(const KraterObject* d, int64_t j);

/* Meta data as KraterMetaData_createTerms makes it, the terms given by
   their columns: term t holds entries termStart[t] to termStart[t + 1] - 1,
   each a column (ascending) and the count with which it enters.  A model
   of many columns then needs no table of every term by every column. */
typedef struct KraterTermEntry {
  int64_t column;
  int64_t count;
} KraterTermEntry;
KraterResult krater_metaDataCreateTermList(KraterObject* out, int64_t ncol, int64_t nterm, const char* const* names,
                                           const int64_t* levelCounts, const char* const* termNames,
                                           const KraterTermEntry* entries, const int64_t* termStart,
                                           const int64_t* splits, const char* const* const* levels);

/* The positions of the names of a string vector, found by hashing: the
   first of equal names is the one found, as find_level finds it, in time
   that does not grow with the number of names. */
typedef struct KraterNameIndex {
  int64_t capacity; /* a power of two */
  int64_t* slot;    /* positions, -1 for a free slot */
  const KraterObject* names;
} KraterNameIndex;
KraterResult krater_nameIndexOpen(KraterNameIndex* x, const KraterObject* names); /* 1, or 3 out of memory */
int64_t krater_nameIndexFind(const KraterNameIndex* x, const char* name);          /* the position, or -1 */
void krater_nameIndexClose(KraterNameIndex* x);

/* The common start of every predict: checks, then the input conversion
   into X; 1, or the result the predict function returns. */
KraterResult krater_predictStart(KraterObject* X, const KraterObject* out, const KraterObject* d,
                                 const KraterObject* inputMd, const KraterObject* model, int64_t valid);
/* The columns of a converted input as doubles (factor codes widened). */
typedef struct KraterColumns {
  int64_t nrow;
  int64_t p;
  const double** col;
  double** owned;
} KraterColumns;
KraterResult krater_columnsOpen(KraterColumns* c, const KraterObject* X, int64_t checkModes);
/* The common start and the columns of the input: the data's own columns
   when the conversion would copy them unchanged, else those of the
   converted input X (released by the caller with the columns). */
KraterResult krater_predictInput(KraterObject* X, KraterColumns* cols, const KraterObject* out, const KraterObject* d,
                                 const KraterObject* inputMd, const KraterObject* model, int64_t valid,
                                 int64_t checkModes);
void krater_columnsClose(KraterColumns* c);
/* An output data set of ncol columns of one mode, named. */
KraterResult krater_outputDataSet(KraterObject* out, int64_t nrow, int64_t ncol, int64_t mode,
                                  const char* const* names);
KraterResult krater_addNamedVector(KraterObject* l, int64_t mode, int64_t count, const void* values,
                                   const char* name);
KraterResult krater_addMatrix(KraterObject* l, int64_t nrow, int64_t ncol, const double* values, const char* name);
KraterResult krater_printTitled(const char* title, const KraterObject* part); /* a title line and the part */
void krater_dumpLocation(const char* file, int line);

#ifdef __cplusplus
}
#endif

#endif /* KRATER_H */
