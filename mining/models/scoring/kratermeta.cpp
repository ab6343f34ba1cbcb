/*
 * kratermeta.cpp - meta data: the columns a model expects (their level
 * names and split values) and its terms (the columns that enter each).
 *
 * Meta data is a named list {columnInfo, termInfo} of mode 2001; each
 * column entry is a list {level names, split value}; each term entry the
 * names of its columns, repeated by their counts.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <stdlib.h>
#include <string.h>

// Builds, checks and prints the description of a model's columns and terms, and looks up level
// names. The creating calls end in kmeta_create, which fills columnInfo and then termInfo; the
// simpler calls supply empty terms, zero splits or arrays gathered from a data set. These two
// names follow the slot order, 0 for the columns and 1 for the terms, by which the other functions
// read them. The input arrays stay the caller's property.
static const char* const kmeta_names[2] = {"columnInfo", "termInfo"};

/* Meta data of ncol columns and nterm terms; each term's columns come
   either from a dense table (termCounts[t][i], the count of column i in
   term t) or from a list by terms (entries termStart[t] to
   termStart[t + 1] - 1, columns ascending), which takes memory by the
   terms' own columns only. */
static KraterResult kmeta_create(KraterObject* out, int64_t ncol, int64_t nterm, const char* const* names,
                                 const int64_t* levelCounts, const char* const* termNames,
                                 const int64_t* const* termCounts, const KraterTermEntry* entries,
                                 const int64_t* termStart, const int64_t* splits, const char* const* const* levels) {
  if (out == NULL || ncol <= 0 || names == NULL || levelCounts == NULL || splits == NULL) return 2;
  // Terms need names and at least one of the two sources of counts. Without terms all of these
  // pointers may be NULL.
  if (nterm < 0 || (nterm > 0 && (termNames == NULL || (termCounts == NULL && (entries == NULL || termStart == NULL)))))
    return 2;
  KraterResult r = KraterList_create(out, 2, KRATER_MODE_LIST);
  if (r != 1) return r;
  KraterObject* columns = krater_element(out, 0);
  if ((r = KraterList_create(columns, ncol, KRATER_MODE_LIST)) != 1) return r;
  for (int64_t i = 0; i < ncol; ++i) {
    KraterObject* entry = krater_element(columns, i);
    // A column with levels must bring their names, while a count of 0 needs no array. This is how
    // columns that are not factors are described.
    if (levelCounts[i] < 0 || (levelCounts[i] > 0 && (levels == NULL || levels[i] == NULL))) return 2;
    if ((r = KraterList_create(entry, 2, KRATER_MODE_LIST)) != 1) return r;
    if ((r = KraterVector_create(krater_element(entry, 0), levelCounts[i], KRATER_MODE_STRING,
                                 levelCounts[i] > 0 ? levels[i] : NULL)) != 1)
      return r;
    if ((r = KraterVector_create(krater_element(entry, 1), 1, KRATER_MODE_LONG, &splits[i])) != 1) return r;
  }
  if ((r = KraterList_setNamesFromStrings(columns, names)) != 1) return r;
  KraterObject* terms = krater_element(out, 1);
  if ((r = KraterList_create(terms, nterm, KRATER_MODE_LIST)) != 1) return r;
  for (int64_t t = 0; t < nterm; ++t) {
    KraterObject* entry = krater_element(terms, t);
    entry->mode = KRATER_MODE_STRING;
    if (termCounts != NULL) {
      // The dense form repeats a name by its count. Counts {2, 0, 1} over columns a, b, c give the
      // entry a, a, c.
      for (int64_t i = 0; i < ncol; ++i)
        for (int64_t k = 0; k < termCounts[t][i]; ++k)
          if ((r = KraterVector_addString(entry, names[i])) != 1) return r;
      continue;
    }
    // termStart needs nterm + 1 values, as the end of a term is the start of the next. With {0, 1,
    // 3}, term 0 owns entry 0 and term 1 owns entries 1 and 2.
    for (int64_t e = termStart[t]; e < termStart[t + 1]; ++e) {
      const int64_t i = entries[e].column;
      // The column number comes from the caller's entries and indexes names, so it is checked
      // before use. In the dense form the loop itself bounds i.
      if (i < 0 || i >= ncol) return 2;
      for (int64_t k = 0; k < entries[e].count; ++k)
        if ((r = KraterVector_addString(entry, names[i])) != 1) return r;
    }
  }
  // Skipped without terms, where termNames is allowed to be NULL.
  if (nterm > 0 && (r = KraterList_setNamesFromStrings(terms, termNames)) != 1) return r;
  r = KraterList_setNamesFromStrings(out, kmeta_names);
  out->mode = KRATER_MODE_NAMEDLIST;
  return r;
}

KraterResult KraterMetaData_createTerms(KraterObject* out, int64_t ncol, int64_t nterm, const char* const* names,
                                        const int64_t* levelCounts, const char* const* termNames,
                                        const int64_t* const* termCounts, const int64_t* splits, int64_t maxLevels,
                                        const char* const* const* levels) {
  (void)maxLevels;
  if (nterm > 0 && termCounts == NULL) return 2;
  // Passing termCounts and no entries makes kmeta_create take its dense branch.
  return kmeta_create(out, ncol, nterm, names, levelCounts, termNames, termCounts, NULL, NULL, splits, levels);
}

KraterResult krater_metaDataCreateTermList(KraterObject* out, int64_t ncol, int64_t nterm, const char* const* names,
                                           const int64_t* levelCounts, const char* const* termNames,
                                           const KraterTermEntry* entries, const int64_t* termStart,
                                           const int64_t* splits, const char* const* const* levels) {
  if (nterm > 0 && (entries == NULL || termStart == NULL)) return 2;
  // With termCounts NULL, kmeta_create reads the terms from entries and termStart instead.
  return kmeta_create(out, ncol, nterm, names, levelCounts, termNames, NULL, entries, termStart, splits, levels);
}

KraterResult KraterMetaData_create(KraterObject* out, int64_t ncol, const char* const* names,
                                   const int64_t* levelCounts, const int64_t* splits, int64_t maxLevels,
                                   const char* const* const* levels) {
  // Zero terms leave termInfo an empty list, which KraterMetaData_isValid accepts.
  return KraterMetaData_createTerms(out, ncol, 0, names, levelCounts, NULL, NULL, splits, maxLevels, levels);
}

KraterResult KraterMetaData_createInputDescription(KraterObject* out, int64_t ncol, const char* const* names,
                                                   const int64_t* levelCounts, int64_t maxLevels,
                                                   const char* const* const* levels) {
  // Tested before the allocation, because a negative ncol cast to size_t would become an enormous
  // count.
  if (ncol <= 0) return 2;
  // calloc supplies a split value of 0 for each column. The array can be freed after the call,
  // since the meta data holds its values in vectors of its own.
  int64_t* splits = (int64_t*)calloc((size_t)ncol, sizeof(int64_t));
  if (splits == NULL) return 3;
  KraterResult r = KraterMetaData_create(out, ncol, names, levelCounts, splits, maxLevels, levels);
  free(splits);
  return r;
}

// Gathers the column names and factor levels in temporary arrays and hands them on. Here 0 reports
// an unusable data set and 3 a failed allocation.
KraterResult KraterMetaData_createFromDataSet(KraterObject* out, const KraterObject* d) {
  if (!KraterDataSet_isValid(d)) return 0;
  int64_t ncol = krater_ncol(d);
  const KraterObject* cols = krater_element(d, 0);
  const KraterObject* colNames = krater_element(d, 3);
  if (ncol <= 0 || cols->length < ncol) return 0;
  int64_t* counts = (int64_t*)calloc((size_t)ncol, sizeof(int64_t));
  const char** names = (const char**)calloc((size_t)ncol, sizeof(char*));
  // These arrays hold pointers borrowed from d, so the clean-up frees the arrays and not the
  // strings. Zeroed memory gives a column that is not a factor the count 0 and levels NULL, which
  // kmeta_create accepts.
  const char* const** levels = (const char* const**)calloc((size_t)ncol, sizeof(char**));
  if (counts == NULL || names == NULL || levels == NULL) {
    free(counts);
    free(names);
    free(levels);
    return 3;
  }
  int64_t largest = 0;
  for (int64_t j = 0; j < ncol; ++j) {
    const KraterObject* c = krater_element(cols, j);
    // A data set may have no column names; the empty string then stands in, as kmeta_create needs
    // a string for each column.
    names[j] = j < colNames->length ? ((char* const*)colNames->data)[j] : "";
    if (KraterFactor_isValid(c)) {
      counts[j] = krater_element(c, 1)->length;
      levels[j] = (const char* const*)krater_element(c, 1)->data;
    }
    if (counts[j] > largest) largest = counts[j];
  }
  KraterResult r = KraterMetaData_createInputDescription(out, ncol, names, counts, largest, levels);
  free(counts);
  free(names);
  free(levels);
  return r;
}

int64_t KraterMetaData_isValid(const KraterObject* md) {
  if (!KraterList_isValid(md) || md->length < 2) return 0;
  const KraterObject* columns = krater_element(md, 0);
  const KraterObject* terms = krater_element(md, 1);
  if (!KraterList_isValid(columns) || !KraterList_isValid(terms)) return 0;
  for (int64_t i = 0; i < columns->length; ++i) {
    const KraterObject* e = krater_element(columns, i);
    // Each column entry needs its level vector and its split vector. Their element types are not
    // tested here, so code that reads them as strings or numbers has to check that itself.
    if (!KraterList_isValid(e) || e->length < 2 || !KraterVector_isValid(krater_element(e, 0)) ||
        !KraterVector_isValid(krater_element(e, 1)))
      return 0;
  }
  for (int64_t t = 0; t < terms->length; ++t)
    if (!KraterVector_isValid(krater_element(terms, t))) return 0;
  return 1;
}

KraterResult KraterMetaData_destroy(KraterObject* md) {
  return KraterObject_destroy(md);
}

void krater_dumpLocation(const char* file, int line) {
  // Keeps the part after the last slash, so "a/b/c.cpp" is reported as "c.cpp"; a path without a
  // slash is used whole.
  const char* base = strrchr(file, '/');
  Krater_error("%s(%d) : ", base ? base + 1 : file, line);
}

KraterResult KraterMetaData_print(const KraterObject* md) {
  if (!KraterMetaData_isValid(md)) {
    krater_dumpLocation(__FILE__, __LINE__);
    Krater_error("Invalid meta data\n");
    return 2;
  }
  const KraterObject* columns = krater_element(md, 0);
  const KraterObject* terms = krater_element(md, 1);
  // A list's names are stored one slot past its last element, so the index columns->length is
  // intended. The loop tests that vector's length and prints an empty name where it is too short.
  const KraterObject* colNames = krater_element(columns, columns->length);
  for (int64_t i = 0; i < columns->length; ++i) {
    const KraterObject* e = krater_element(columns, i);
    printf("Column (%s):\n", i < colNames->length ? ((char* const*)colNames->data)[i] : "");
    printf("Level Names:\n");
    if (KraterVector_print(krater_element(e, 0)) != 1) return 2;
    printf("Split Categories:\n");
    if (KraterVector_print(krater_element(e, 1)) != 1) return 2;
  }
  // The names slot of the terms is looked up only when there are terms, as kmeta_create sets no
  // names on an empty term list.
  if (terms->length > 0) {
    const KraterObject* termNames = krater_element(terms, terms->length);
    for (int64_t t = 0; t < terms->length; ++t) {
      printf("Term (%s):\n", t < termNames->length ? ((char* const*)termNames->data)[t] : "");
      printf("Column Names:\n");
      if (KraterVector_print(krater_element(terms, t)) != 1) return 2;
    }
  }
  return 1;
}

// Returns the position of the first exact, case-sensitive match among the first count levels, or
// -1. With levels a, b, c and count 2, "b" gives 1 and "c" gives -1. The search is linear, and of
// duplicate names the earliest wins.
int64_t find_level(const char* name, const KraterObject* levels, int64_t count) {
  if (name == NULL || !KraterVector_isString(levels) || count <= 0) return -1;
  // Cuts count to the stored length, so a caller's larger number cannot lead the loop past the end
  // of the vector.
  if (count > levels->length) count = levels->length;
  for (int64_t i = 0; i < count; ++i)
    if (strcmp(((char* const*)levels->data)[i], name) == 0) return i;
  return -1;
}
