/*
 * kratermatrix.cpp - double matrices, model matrices and data sets.
 *
 * A matrix is a list {data, dim, rowNames, columnNames} with its numbers
 * column by column; a model matrix adds a "level" list that records how
 * each source column was expanded; a data set is a list {data, dim,
 * rowNames, columnNames} whose data element is a list of typed columns.
 * Conversions from a data set expand each factor into indicator columns.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <inttypes.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

// Builds, checks, edits, converts and prints tables kept as a list with fixed slots: 0 the data, 1
// the dim pair, 2 the row names, 3 the column names, and in a model matrix 4 the level list. The
// code reaches the slots by position, so the order of these names is tied to those indexes. The
// accessors krater_nrow, krater_ncol and krater_matrixData read without testing, so a shape test
// has to come before them. Setters build the replacement first and swap it in afterwards, which
// keeps the table whole when building fails. A result of 1 means success and 2 a refused argument.
static const char* const kmat_elementNames[4] = {"data", "dim", "rowNames", "columnNames"};

// Reads dim[0] directly. The caller must already know that slot 1 is a long vector of two, as
// kmat_tableShape or krater_column establishes.
int64_t krater_nrow(const KraterObject* d) {
  return ((const int64_t*)krater_element(d, 1)->data)[0];
}
int64_t krater_ncol(const KraterObject* d) {
  return ((const int64_t*)krater_element(d, 1)->data)[1];
}
// The pointer is borrowed from the matrix. Cell (i, j) is at i + j * nrow: with 4 rows, row 2 of
// column 1 is element 6.
const double* krater_matrixData(const KraterObject* m) {
  return (const double*)krater_element(m, 0)->data;
}

/* The common test of matrices and data sets: four elements, a dim of two. */
static int kmat_tableShape(const KraterObject* o) {
  // Only a minimum length is asked for, because a model matrix has a fifth element and must pass
  // the same test.
  if (!KraterList_isValid(o) || o->length <= 3) return 0;
  const KraterObject* dim = krater_element(o, 1);
  return KraterVector_isLong(dim) && dim->length == 2 && KraterVector_isString(krater_element(o, 2)) &&
         KraterVector_isString(krater_element(o, 3));
}

int64_t KraterDoubleMatrix_isValid(const KraterObject* m) {
  if (!kmat_tableShape(m) || !KraterVector_isDouble(krater_element(m, 0))) return 0;
  int64_t nr = krater_nrow(m), nc = krater_ncol(m);
  /* nr x nc is compared without forming a product that could wrap: a
     damaged dim such as {2^33, 2^31} holds no elements and is refused. */
  if (nr < 0 || nc < 0) return 0;
  // An empty side is settled here, since the next line divides by nr. Such a matrix is valid only
  // when it holds no numbers.
  if (nr == 0 || nc == 0) return krater_element(m, 0)->length == 0;
  return nc <= INT64_MAX / nr && nr * nc == krater_element(m, 0)->length;
}

// A model matrix is valid when its level list accounts for its columns: an entry with n levels
// stands for n columns, an empty entry for one. Entries of lengths 3 and 0 need a matrix of 3 + 1
// = 4 columns.
int64_t KraterModelMatrix_isValid(const KraterObject* mm) {
  if (!KraterDoubleMatrix_isValid(mm) || mm->length <= 4) return 0;
  const KraterObject* levels = krater_element(mm, 4);
  if (!KraterList_isValid(levels)) return 0;
  int64_t sum = 0;
  for (int64_t i = 0; i < levels->length; ++i) {
    int64_t n = krater_element(levels, i)->length;
    sum += n > 0 ? n : 1;
  }
  return sum == krater_ncol(mm);
}

// Tests the shape and that the data element is a list, but does not look at the columns
// themselves. Code that reads a column still has to check its type and length.
int64_t KraterDataSet_isValid(const KraterObject* d) {
  return kmat_tableShape(d) && KraterList_isValid(krater_element(d, 0));
}

/* A names vector of count strings, or an empty one without names. */
static KraterResult kmat_names(KraterObject* v, int64_t count, const char* const* names) {
  // The first string alone decides whether there are names. When it is present, the array must
  // hold count strings.
  if (names != NULL && names[0] != NULL) return KraterVector_create(v, count, KRATER_MODE_STRING, names);
  return KraterVector_create(v, 0, KRATER_MODE_STRING, NULL);
}

KraterResult KraterDoubleMatrix_create(KraterObject* out, int64_t nrow, int64_t ncol, const double* values,
                                       const char* const* rowNames, const char* const* colNames) {
  // Dividing INT64_MAX by nrow bounds ncol before nrow * ncol is formed further down, so the
  // element count cannot wrap. Zero rows or columns are refused here, although
  // KraterDoubleMatrix_isValid accepts an empty matrix.
  if (out == NULL || nrow <= 0 || ncol <= 0 || ncol > INT64_MAX / nrow) return 2;
  KraterResult r = KraterList_create(out, 4, KRATER_MODE_MATRIX);
  if (r != 1) return r;
  int64_t dim[2];
  dim[0] = nrow;
  dim[1] = ncol;
  // With values NULL the vector is made without input numbers;
  // KraterDoubleMatrix_createFromDataSet uses this and relies on the cells starting at 0. An error
  // from here on returns with out partly built.
  if ((r = KraterVector_create(krater_element(out, 0), nrow * ncol, KRATER_MODE_DOUBLE, values)) != 1) return r;
  if ((r = KraterVector_create(krater_element(out, 1), 2, KRATER_MODE_LONG, dim)) != 1) return r;
  if ((r = kmat_names(krater_element(out, 2), nrow, rowNames)) != 1) return r;
  if ((r = kmat_names(krater_element(out, 3), ncol, colNames)) != 1) return r;
  return KraterList_setNamesFromStrings(out, kmat_elementNames);
}

KraterResult KraterDoubleMatrix_getNRows(int64_t* n, const KraterObject* m) {
  if (n == NULL || !KraterDoubleMatrix_isValid(m)) return 2;
  *n = krater_nrow(m);
  return 1;
}
KraterResult KraterDoubleMatrix_getNColumns(int64_t* n, const KraterObject* m) {
  if (n == NULL || !KraterDoubleMatrix_isValid(m)) return 2;
  *n = krater_ncol(m);
  return 1;
}

static KraterResult kmat_getNames(KraterObject* out, const KraterObject* m, int64_t which) {
  // The output must already carry a vector mode, 0 to 5. The cast to unsigned turns a negative
  // mode into a huge number, so one comparison refuses both ends.
  if (!KraterDoubleMatrix_isValid(m) || out == NULL || (uint64_t)out->mode > 5) return 2;
  return KraterVector_clone(out, krater_element(m, which));
}
KraterResult KraterDoubleMatrix_getRowNames(KraterObject* out, const KraterObject* m) { return kmat_getNames(out, m, 2); }
KraterResult KraterDoubleMatrix_getColumnNames(KraterObject* out, const KraterObject* m) { return kmat_getNames(out, m, 3); }

/* Replaces names element `which` of a table by a copy of a vector. */
static KraterResult kmat_replaceElement(KraterObject* m, int64_t which, const KraterObject* v) {
  // The copy is complete before the old element is destroyed. A failed clone therefore leaves the
  // table as it was, and v may even be the element being replaced.
  KraterObject fresh;
  memset(&fresh, 0, sizeof fresh);
  KraterResult r = KraterVector_clone(&fresh, v);
  if (r != 1) return r;
  KraterObject* slot = krater_element(m, which);
  KraterObject_destroy(slot);
  *slot = fresh;
  return 1;
}

/* Replaces names element `which` by count strings of an array. */
static KraterResult kmat_replaceFromStrings(KraterObject* m, int64_t which, int64_t count, const char* const* names) {
  // Same order as in kmat_replaceElement: build, destroy, store. The names may thus come from the
  // very element that is replaced, and the array must hold count strings.
  KraterObject fresh;
  memset(&fresh, 0, sizeof fresh);
  KraterResult r = KraterVector_create(&fresh, count, KRATER_MODE_STRING, names);
  if (r != 1) return r;
  KraterObject* slot = krater_element(m, which);
  KraterObject_destroy(slot);
  *slot = fresh;
  return 1;
}

/* A matrix's names are a string vector, empty or one name per row (or
 * column): any other vector would leave a matrix that is no longer valid. */
static int64_t kmat_namesFit(const KraterObject* names, int64_t count) {
  return KraterVector_isString(names) && (names->length == 0 || names->length == count);
}

KraterResult KraterDoubleMatrix_setRowNames(KraterObject* m, const KraterObject* names) {
  // The names are tested after the matrix, because krater_nrow may be read only once the shape is
  // known. An empty string vector is accepted and removes the names.
  if (!KraterDoubleMatrix_isValid(m) || !kmat_namesFit(names, krater_nrow(m))) return 2;
  return kmat_replaceElement(m, 2, names);
}
KraterResult KraterDoubleMatrix_setColumnNames(KraterObject* m, const KraterObject* names) {
  if (!KraterDoubleMatrix_isValid(m) || !kmat_namesFit(names, krater_ncol(m))) return 2;
  return kmat_replaceElement(m, 3, names);
}
KraterResult KraterDoubleMatrix_setRowNamesFromStrings(KraterObject* m, const char* const* names) {
  // An array has no length to check: beyond the first string, the caller answers for one name per
  // row.
  if (!KraterDoubleMatrix_isValid(m) || names == NULL || names[0] == NULL) return 2;
  return kmat_replaceFromStrings(m, 2, krater_nrow(m), names);
}
KraterResult KraterDoubleMatrix_setColumnNamesFromStrings(KraterObject* m, const char* const* names) {
  if (!KraterDoubleMatrix_isValid(m) || names == NULL || names[0] == NULL) return 2;
  return kmat_replaceFromStrings(m, 3, krater_ncol(m), names);
}

/* Appends "column(level)" to a names vector; 2 when it exceeds a cell. */
static KraterResult kmat_addLevelName(KraterObject* names, const char* column, const char* level) {
  char cell[KRATER_CELL];
  int n = snprintf(cell, sizeof cell, "%s(%s)", column, level);
  // snprintf returns the length the full text would have had, so a result of KRATER_CELL or more
  // means the text was cut. A cut name is refused rather than stored, since two long level names
  // could become equal.
  if (n < 0 || n >= KRATER_CELL) return 2;
  return KraterVector_addString(names, cell);
}

/* The name of column j of a data set ("" when it has none). */
static const char* kmat_columnName(const KraterObject* d, int64_t j) {
  const KraterObject* names = krater_element(d, 3);
  return j < names->length ? ((char* const*)names->data)[j] : "";
}

// Works in two passes: the first counts the output columns, the second fills them. With 4 rows, a
// numeric column x and a factor f with levels A and B, the count is 3 and the columns are x, f(A)
// and f(B).
KraterResult KraterDoubleMatrix_createFromDataSet(KraterObject* out, const KraterObject* d) {
  if (out == NULL || !KraterDataSet_isValid(d)) return 2;
  const KraterObject* cols = krater_element(d, 0);
  int64_t nrow = krater_nrow(d), ncol = krater_ncol(d);
  // The dim may claim more columns than the list holds; both passes run to ncol, so this is
  // checked first.
  if (cols->length < ncol) return 2;
  int64_t count = 0;
  for (int64_t j = 0; j < ncol; ++j) {
    const KraterObject* c = krater_element(cols, j);
    // The tests and their order must match those of the filling loop. Otherwise k would run past
    // the columns allocated here, or stop short of them. A column that is neither factor nor
    // vector takes no space in either pass.
    if (KraterFactor_isValid(c)) count += krater_element(c, 1)->length;
    else if (KraterVector_isValid(c)) count += 1;
  }
  KraterResult r = KraterDoubleMatrix_create(out, nrow, count, NULL, NULL, NULL);
  if (r != 1) return r;
  double* x = (double*)krater_element(out, 0)->data;
  KraterObject* names = krater_element(out, 3);
  // k is the next free output column. It runs ahead of j as soon as a factor with more than one
  // level has been expanded.
  int64_t k = 0;
  KraterResult result = 1;
  for (int64_t j = 0; j < ncol; ++j) {
    const KraterObject* c = krater_element(cols, j);
    const char* name = kmat_columnName(d, j);
    if (KraterFactor_isValid(c)) {
      const KraterObject* codes = krater_element(c, 0);
      const KraterObject* levels = krater_element(c, 1);
      int64_t nl = levels->length;
      for (int64_t i = 0; i < nrow && i < codes->length; ++i) {
        int64_t code = ((const int64_t*)codes->data)[i];
        // The code picks the indicator column within the factor's group. With nrow 4, k = 1 and
        // code 1, row 2 is written at 2 + (1 + 1) * 4 = 10, which is row 2 of column 2.
        if (code >= 0 && code < nl) x[i + (k + code) * nrow] = 1.0; /* other codes leave the row at 0 */
      }
      for (int64_t l = 0; l < nl; ++l)
        if ((r = kmat_addLevelName(names, name, ((char* const*)levels->data)[l])) != 1) return r;
      k += nl;
    } else if (KraterVector_isValid(c)) {
      // A column shorter than the table fills its first rows and leaves the others at 0; surplus
      // entries of a longer one are ignored.
      int64_t n = c->length < nrow ? c->length : nrow;
      for (int64_t i = 0; i < n; ++i) {
        if (c->mode == 1 || c->mode == 2) x[i + k * nrow] = (double)((const int64_t*)c->data)[i];
        else if (c->mode == 3) x[i + k * nrow] = (double)((const float*)c->data)[i];
        else if (c->mode == 4) x[i + k * nrow] = ((const double*)c->data)[i];
      }
      // Modes 0 and 5 have no numeric conversion: their column stays 0 and the call ends with 2.
      // The loop still goes on, so the other columns and all names are filled in.
      if (c->mode == 0 || c->mode == 5) result = 2;
      if ((r = KraterVector_addString(names, name)) != 1) return r;
      k += 1;
    }
  }
  return result;
}

KraterResult KraterDoubleMatrix_print(const KraterObject* m) {
  if (!KraterDoubleMatrix_isValid(m)) {
    Krater_error("Invalid pdMatrix\n");
    return 2;
  }
  int64_t nrow = krater_nrow(m), ncol = krater_ncol(m);
  const double* x = krater_matrixData(m);
  char format[32], label[64];
  // Builds a format whose field width is the digit count of nrow, so that row labels line up. For
  // 100 rows it becomes "[%3d,] ", and row 1 prints as "[  1,] ".
  snprintf(format, sizeof format, "[%c%dd,] ", '%', (int)snprintf(NULL, 0, "%" PRId64, nrow));
  // Formats one label just to learn its printed width, 7 characters for 100 rows. The header line
  // is indented by that much.
  int width = snprintf(label, sizeof label, format, 1);
  const KraterObject* names = krater_element(m, 3);
  if (names->length > 0) {
    printf("%*s", width, "");
    for (int64_t j = 0; j < names->length; ++j)
      printf(j + 1 < names->length ? "%s, " : "%s\n", ((char* const*)names->data)[j]);
  }
  for (int64_t i = 0; i < nrow; ++i) {
    printf(format, (int)(i + 1));
    for (int64_t j = 0; j < ncol; ++j) printf(j + 1 < ncol ? "%g, " : "%g\n", x[i + j * nrow]);
  }
  return 1;
}

KraterResult KraterModelMatrix_create(KraterObject* out, int64_t nrow, int64_t ncol, const double* values,
                                      const char* const* rowNames, const char* const* colNames) {
  if (out == NULL || nrow <= 0 || ncol <= 0) return 2;
  KraterResult r = KraterDoubleMatrix_create(out, nrow, ncol, values, rowNames, colNames);
  if (r != 1) return r;
  KraterObject level;
  memset(&level, 0, sizeof level);
  // The list gets one entry per column. Entries of length 0 count as one column each in
  // KraterModelMatrix_isValid, so a matrix made from plain numbers passes with the sum ncol.
  if ((r = KraterList_create(&level, ncol, KRATER_MODE_LIST)) != 1) return r;
  r = KraterList_add(out, &level, "level");
  // The local list is released on success and on failure alike, which relies on KraterList_add
  // having stored a copy of its own.
  KraterObject_destroy(&level);
  if (r != 1) return r;
  out->mode = KRATER_MODE_MODELMATRIX;
  return 1;
}

KraterResult KraterModelMatrix_createFromDataSet(KraterObject* out, const KraterObject* d) {
  // A data set with a column of mode 0 or 5 gives 2 here, so it does not become a model matrix: no
  // level list is added and the mode is not changed.
  KraterResult r = KraterDoubleMatrix_createFromDataSet(out, d);
  if (r != 1) return r;
  KraterObject level, empty;
  memset(&level, 0, sizeof level);
  memset(&empty, 0, sizeof empty);
  level.mode = KRATER_MODE_LIST;
  empty.mode = KRATER_MODE_STRING;
  if ((r = KraterList_add(out, &level, "level")) != 1) return r;
  // The entries go into the list stored in out, not into the local one it was added from. It
  // therefore has to be looked up after the add.
  KraterObject* list = krater_element(out, 4);
  const KraterObject* cols = krater_element(d, 0);
  for (int64_t j = 0; j < krater_ncol(d); ++j) {
    const KraterObject* c = krater_element(cols, j);
    // Records a factor's level names, or an empty vector for a plain column, in the order the
    // matrix columns were laid out. For x and a factor f with levels A and B the lengths are 0 and
    // 2, which count as 1 + 2 = 3 columns.
    if (KraterFactor_isValid(c)) r = KraterList_add(list, krater_element(c, 1), kmat_columnName(d, j));
    else if (KraterVector_isValid(c)) r = KraterList_add(list, &empty, kmat_columnName(d, j));
    if (r != 1) return r;
  }
  out->mode = KRATER_MODE_MODELMATRIX;
  return 1;
}

KraterResult KraterModelMatrix_print(const KraterObject* mm) {
  if (!KraterModelMatrix_isValid(mm)) {
    Krater_error("Invalid pdMatrix\n");
    return 2;
  }
  KraterDoubleMatrix_print(mm);
  printf("\nFactor levels:\n");
  KraterList_print(krater_element(mm, 4));
  return 1;
}

/* ---- data sets ------------------------------------------------------------ */

KraterResult KraterDataSet_create(KraterObject* out, int64_t nrow, int64_t ncol, const int64_t* modes) {
  if (out == NULL || nrow <= 0 || ncol <= 0) return 2;
  KraterResult r = KraterList_create(out, 4, KRATER_MODE_DATASET);
  if (r != 1) return r;
  KraterObject* cols = krater_element(out, 0);
  if ((r = KraterList_create(cols, ncol, KRATER_MODE_LIST)) != 1) return r;
  // Without modes the columns stay as the list creation left them. krater_setDoubleColumn can fill
  // them later, as it does not ask for a valid column in the slot.
  if (modes != NULL) {
    for (int64_t j = 0; j < ncol; ++j) {
      KraterObject* c = krater_element(cols, j);
      // The unsigned comparison also keeps negative modes out of the vector case. A mode that is
      // neither a vector's nor the factor's ends the call with 0, not 2.
      if ((uint64_t)modes[j] <= 5) r = KraterVector_create(c, nrow, modes[j], NULL);
      else if (modes[j] == KRATER_MODE_FACTOR) r = KraterFactor_create(c, nrow, NULL, 0, NULL);
      else return 0;
      if (r != 1) return r;
    }
  }
  int64_t dim[2];
  dim[0] = nrow;
  dim[1] = ncol;
  if ((r = KraterVector_create(krater_element(out, 1), 2, KRATER_MODE_LONG, dim)) != 1) return r;
  // Setting the mode turns these two elements into empty string vectors. kmat_tableShape requires
  // that type even when there are no names.
  krater_element(out, 2)->mode = KRATER_MODE_STRING;
  krater_element(out, 3)->mode = KRATER_MODE_STRING;
  if ((r = KraterList_setNamesFromStrings(out, kmat_elementNames)) != 1) return r;
  out->mode = KRATER_MODE_DATASET;
  return 1;
}

/* Whether d is a data set with rows and columns and j one of its columns.
   The shape and column j are checked, which is all a column's accessor
   reads: the other columns are not examined again at every call, so a
   loop over the columns of a wide data set stays linear in their number
   (a damaged column is refused by the calls that reach it). */
static int kmat_hasColumn(const KraterObject* d, int64_t j) {
  const KraterObject* c = krater_column(d, j);
  if (c == NULL || !KraterObject_isValid(c)) return 0; /* krater_column checked d is a list of four */
  const KraterObject* dim = krater_element(d, 1);
  return KraterVector_isLong(dim) && dim->length == 2 && krater_nrow(d) > 0 && krater_ncol(d) > 0 &&
         KraterVector_isString(krater_element(d, 2)) && KraterVector_isString(krater_element(d, 3));
}

KraterResult KraterDataSet_getColumnMode(int64_t* mode, const KraterObject* d, int64_t index) {
  if (mode == NULL || !kmat_hasColumn(d, index)) return 2;
  const KraterObject* c = krater_element(krater_element(d, 0), index);
  if (!KraterColumn_isValid(c)) return 2;
  *mode = c->mode;
  return 1;
}

/* The number of rows a column holds (codes for a factor). */
static int64_t kmat_columnLength(const KraterObject* c) {
  // The length of a factor object counts its parts, not its rows, so the codes in element 0 are
  // measured instead.
  return c->mode == KRATER_MODE_FACTOR ? krater_element(c, 0)->length : c->length;
}

KraterResult KraterDataSet_setColumnAt(KraterObject* d, int64_t index, const KraterObject* column) {
  if (!kmat_hasColumn(d, index) || !KraterColumn_isValid(column)) return 2;
  if (kmat_columnLength(column) != krater_nrow(d)) return 2; /* a column is nrow long */
  KraterObject copy;
  memset(&copy, 0, sizeof copy);
  // The column is cloned before the old one is released. A failed clone leaves the data set
  // unchanged, and the caller keeps its own column.
  KraterResult r = KraterObject_clone(&copy, column);
  if (r != 1) {
    KraterObject_destroy(&copy);
    return r;
  }
  KraterObject* slot = krater_element(krater_element(d, 0), index);
  if (KraterObject_isValid(slot)) KraterObject_destroy(slot);
  *slot = copy;
  return 1;
}

const KraterObject* krater_column(const KraterObject* d, int64_t j) {
  // Modes 0 to 5 are vectors, whose data is not an array of elements; they must be turned away
  // before krater_element is used on d.
  if (d == NULL || (uint64_t)d->mode <= 5 || d->length <= 3 || d->data == NULL) return NULL;
  const KraterObject* cols = krater_element(d, 0);
  const KraterObject* dim = krater_element(d, 1);
  if (cols == NULL || dim == NULL || dim->mode != KRATER_MODE_LONG || dim->length != 2 || dim->data == NULL)
    return NULL;
  // j is held against both the list length and dim[1], as the two can disagree in a damaged data
  // set.
  if ((uint64_t)cols->mode <= 5 || cols->data == NULL || j < 0 || j >= cols->length || j >= krater_ncol(d))
    return NULL;
  return krater_element(cols, j);
}

/* The setter of the predict functions' own data sets, which they built
   whole: only the shape is checked, not every other column again. */
KraterResult krater_setDoubleColumn(KraterObject* d, int64_t j, double* values) {
  if (krater_column(d, j) == NULL || krater_nrow(d) <= 0) {
    free(values);
    return 2;
  }
  KraterObject* slot = krater_element(krater_element(d, 0), j);
  if (KraterObject_isValid(slot)) KraterObject_destroy(slot);
  // Clearing the slot drops the fields of the former column, which may have been a factor, before
  // the vector header is written by hand.
  memset(slot, 0, sizeof *slot);
  slot->mode = KRATER_MODE_DOUBLE;
  slot->length = krater_nrow(d);
  slot->data = values;
  strcpy(slot->className, "Vector");
  return 1;
}

/* Copies names element `which` as a string vector of count entries. */
static KraterResult kmat_copyNames(KraterObject* out, const KraterObject* d, int64_t which, int64_t count) {
  if (!KraterDataSet_isValid(d) || !KraterVector_isValid(out)) return 2;
  const KraterObject* names = krater_element(d, which);
  KraterResult r = KraterVector_create(out, count, KRATER_MODE_STRING, NULL);
  if (r != 1) return r;
  // Copies as many names as are stored. Entries beyond them keep what KraterVector_create gave
  // them, so the result has count entries even for a table without names.
  for (int64_t i = 0; i < count && i < names->length; ++i)
    strcpy(((char**)out->data)[i], ((char* const*)names->data)[i]);
  return 1;
}
KraterResult KraterDataSet_getRowNames(KraterObject* out, const KraterObject* d) {
  return KraterDataSet_isValid(d) ? kmat_copyNames(out, d, 2, krater_nrow(d)) : 2;
}
KraterResult KraterDataSet_getColumnNames(KraterObject* out, const KraterObject* d) {
  return KraterDataSet_isValid(d) ? kmat_copyNames(out, d, 3, krater_ncol(d)) : 2;
}

KraterResult KraterDataSet_setRowNames(KraterObject* d, const KraterObject* names) {
  // Unlike the matrix setters, this accepts more names than rows and copies the first nrow. Fewer
  // names are refused, since the copy reads nrow strings.
  if (!KraterDataSet_isValid(d) || !KraterVector_isString(names) || names->length < krater_nrow(d)) return 2;
  return kmat_replaceFromStrings(d, 2, krater_nrow(d), (const char* const*)names->data);
}
KraterResult KraterDataSet_setColumnNames(KraterObject* d, const KraterObject* names) {
  if (!KraterDataSet_isValid(d) || !KraterVector_isString(names) || names->length < krater_ncol(d)) return 2;
  return kmat_replaceFromStrings(d, 3, krater_ncol(d), (const char* const*)names->data);
}
KraterResult KraterDataSet_setRowNamesFromStrings(KraterObject* d, const char* const* names) {
  if (!KraterDataSet_isValid(d) || names == NULL) return 2;
  return kmat_replaceFromStrings(d, 2, krater_nrow(d), names);
}
KraterResult KraterDataSet_setColumnNamesFromStrings(KraterObject* d, const char* const* names) {
  if (!KraterDataSet_isValid(d) || names == NULL) return 2;
  return kmat_replaceFromStrings(d, 3, krater_ncol(d), names);
}

KraterResult KraterDataSet_print(const KraterObject* d) {
  if (!KraterDataSet_isValid(d)) {
    Krater_error("Invalid DataSet object\n");
    return 2;
  }
  int64_t nrow = krater_nrow(d), ncol = krater_ncol(d);
  const KraterObject* cols = krater_element(d, 0);
  char format[32], label[64];
  snprintf(format, sizeof format, "[%c%dd,] ", '%', (int)snprintf(NULL, 0, "%" PRId64, nrow));
  int width = snprintf(label, sizeof label, format, 1);
  const KraterObject* names = krater_element(d, 3);
  if (names->length > 0) {
    printf("%*s", width, "");
    for (int64_t j = 0; j < ncol; ++j) printf(j + 1 < ncol ? "%s, " : "%s\n", kmat_columnName(d, j));
  }
  for (int64_t i = 0; i < nrow; ++i) {
    printf(format, (int)(i + 1));
    for (int64_t j = 0; j < ncol; ++j) {
      // The validity test does not compare the list with dim, so a column that dim promises but
      // the list lacks is printed as a placeholder.
      const KraterObject* c = j < cols->length ? krater_element(cols, j) : NULL;
      if (j > 0) printf(", ");
      if (c != NULL && c->mode == KRATER_MODE_FACTOR) KraterFactor_printElement(c, i);
      else if (c != NULL && (uint64_t)c->mode <= 5) KraterVector_printElement(c, i);
      else printf("unable to print cell: ");
    }
    printf("\n");
  }
  printf("\n");
  return 1;
}

KraterResult krater_columnAsDoubles(const KraterObject* d, int64_t j, double* out) {
  const KraterObject* c = krater_column(d, j);
  int64_t nrow = krater_nrow(d);
  if (c == NULL || nrow <= 0 || !KraterColumn_isValid(c) || kmat_columnLength(c) < nrow) return 2;
  // A factor is read as its numeric codes; it is not expanded into indicator columns as in
  // KraterDoubleMatrix_createFromDataSet.
  if (c->mode == KRATER_MODE_FACTOR) c = krater_element(c, 0);
  switch (c->mode) {
    case 1: case 2: for (int64_t i = 0; i < nrow; ++i) out[i] = (double)((const int64_t*)c->data)[i]; return 1;
    case 3: for (int64_t i = 0; i < nrow; ++i) out[i] = (double)((const float*)c->data)[i]; return 1;
    case 4: memcpy(out, c->data, (size_t)nrow * sizeof(double)); return 1;
    // Modes 0 and 5 have no number to give and yield zeros, still with result 1.
    default: for (int64_t i = 0; i < nrow; ++i) out[i] = 0.0; return 1;
  }
}

// NAN marks a cell that cannot be reached, such as a bad index or a row past the column's end,
// while a cell of mode 0 or 5 gives 0.0. For a factor the value is the level code.
double KraterDataSet_getNonStringValue(const KraterObject* d, int32_t column, int32_t row) {
  if (!kmat_hasColumn(d, column) || row < 0 || row >= krater_nrow(d)) return NAN;
  const KraterObject* c = krater_element(krater_element(d, 0), column);
  if (c->mode == KRATER_MODE_FACTOR) c = krater_element(c, 0);
  if (!KraterVector_isValid(c) || row >= c->length) return NAN;
  switch (c->mode) {
    case 1: case 2: return (double)((const int64_t*)c->data)[row];
    case 3: return (double)((const float*)c->data)[row];
    case 4: return ((const double*)c->data)[row];
    default: return 0.0;
  }
}
