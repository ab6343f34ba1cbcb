/*
 * kraterconvert.cpp - conversion of a data set into a model's input
 * columns.
 *
 * The model's columns are found among the data's columns by name and the
 * data's factor levels are mapped onto the model's levels by name.  Each
 * model term then yields as many output columns as it has level
 * combinations (the product of its columns' level counts; a term of one
 * column expands only when its split value is positive), each the product
 * of its columns: a column whose model split value is positive enters as
 * the indicator of one model level, any other column by its value (a
 * factor by its model level number).  A one-column factor term of split
 * value 0 stays a factor of model level numbers.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Output columns a conversion may make: the cells of a data set are
   addressed with 32-bit column numbers. */
#define KCONV_MAX_COLUMNS ((int64_t)INT32_MAX)

/* Bytes of memory the process may still take: the system's available
   memory and, within a control group with a limit, what is left of it.
   Infinite when neither can be read. */
static double kconv_availableMemory(void) {
  double avail = INFINITY, limit = NAN, current = NAN, kb = 0;
  char line[256];
  FILE* f = fopen("/proc/meminfo", "r");
  if (f != NULL) {
    while (fgets(line, sizeof line, f) != NULL)
      if (sscanf(line, "MemAvailable: %lf kB", &kb) == 1) {
        avail = kb * 1024;
        break;
      }
    fclose(f);
  }
  if ((f = fopen("/sys/fs/cgroup/memory.max", "r")) != NULL) {
    if (fscanf(f, "%lf", &limit) != 1) limit = NAN; /* "max": no limit */
    fclose(f);
  }
  if ((f = fopen("/sys/fs/cgroup/memory.current", "r")) != NULL) {
    if (fscanf(f, "%lf", &current) != 1) current = NAN;
    fclose(f);
  }
  if (isfinite(limit) && isfinite(current) && limit - current < avail) avail = limit > current ? limit - current : 0;
  return avail;
}

/* The working tables of one conversion. */
typedef struct KconvTables {
  int64_t* inputToModel;  /* per input column: the model column it carries, or -1 */
  int64_t* levelStart;    /* per input column: its first entry in levelToModel */
  int64_t* nInputLevels;  /* per input column: its number of levels */
  int64_t* levelToModel;  /* per input level: the model level of the same name, or -1 */
} KconvTables;

static void kconv_free(KconvTables* t) {
  free(t->inputToModel);
  free(t->levelStart);
  free(t->nInputLevels);
  free(t->levelToModel);
}

/* The split value of model column m. */
static int64_t kconv_split(const KraterObject* mcols, int64_t m) {
  const KraterObject* s = krater_element(krater_element(mcols, m), 1);
  return s->mode == KRATER_MODE_LONG && s->length > 0 ? ((const int64_t*)s->data)[0] : 0;
}

/* The level names of model (or input) column m. */
static const KraterObject* kconv_levels(const KraterObject* cols, int64_t m) {
  return krater_element(krater_element(cols, m), 0);
}

/* The model level number of a row's input level, or -1 for no level. */
static int64_t kconv_modelLevel(const KconvTables* t, int64_t j, double level) {
  if (!(level >= 0 && level < (double)t->nInputLevels[j])) return -1; /* NaN too */
  return t->levelToModel[t->levelStart[j] + (int64_t)level];
}

KraterResult KraterMetaData_InputConvert(KraterObject* out, const KraterObject* md, const KraterObject* d,
                                         const KraterObject* inputMd) {
  KraterObject own;
  KconvTables t;
  memset(&own, 0, sizeof own);
  memset(&t, 0, sizeof t);
  if (out == NULL || !KraterDataSet_isValid(d)) return 0;
  if (inputMd == NULL) {
    if (KraterMetaData_createFromDataSet(&own, d) != 1) {
      KraterObject_destroy(&own);
      return 0;
    }
    inputMd = &own;
  }
  KraterResult result = 1;
  int64_t nrow = krater_nrow(d), ncol = krater_ncol(d);
  const KraterObject* icols = krater_element(inputMd, 0);
  int64_t *termColumn = NULL, *termLevels = NULL, *counter = NULL, *termStart = NULL, *termSize = NULL;
  double* v = NULL;
  KraterNameIndex columnIndex, levelIndex;
  columnIndex.slot = levelIndex.slot = NULL;
  if (!KraterMetaData_isValid(inputMd) || icols->length != ncol) {
    result = 0;
    goto done;
  }
  if (!KraterMetaData_isValid(md) || krater_element(md, 0)->length <= 0) {
    result = 2;
    goto done;
  }
  {
    const KraterObject* mcols = krater_element(md, 0);
    const KraterObject* terms = krater_element(md, 1);
    const KraterObject* mnames = krater_element(mcols, mcols->length);
    const KraterObject* inames = krater_element(icols, icols->length);
    int64_t nm = mcols->length, nt = terms->length;
    t.inputToModel = (int64_t*)malloc((size_t)ncol * sizeof(int64_t));
    t.levelStart = (int64_t*)malloc((size_t)ncol * sizeof(int64_t));
    t.nInputLevels = (int64_t*)malloc((size_t)ncol * sizeof(int64_t));
    if (t.inputToModel == NULL || t.levelStart == NULL || t.nInputLevels == NULL) {
      result = 3;
      goto done;
    }
    int64_t nlevels = 0;
    for (int64_t j = 0; j < ncol; ++j) {
      t.inputToModel[j] = -1;
      t.levelStart[j] = nlevels;
      t.nInputLevels[j] = kconv_levels(icols, j)->length;
      nlevels += t.nInputLevels[j];
    }
    t.levelToModel = (int64_t*)malloc((size_t)(nlevels > 0 ? nlevels : 1) * sizeof(int64_t));
    if (t.levelToModel == NULL) {
      result = 3;
      goto done;
    }
    for (int64_t l = 0; l < nlevels; ++l) t.levelToModel[l] = -1;
    /* Column and level matching by name, through indexes of the input's
       names, so that wide data and factors of many levels match in linear
       time. */
    if (krater_nameIndexOpen(&columnIndex, inames) != 1) {
      result = 3;
      goto done;
    }
    for (int64_t m = 0; m < nm; ++m) {
      const char* name = m < mnames->length ? ((char* const*)mnames->data)[m] : "";
      int64_t j = krater_nameIndexFind(&columnIndex, name);
      if (j < 0 || j >= ncol) {
        Krater_error("Column required by model not found: %s\n", name);
        result = 2;
        goto done;
      }
      /* The column must hold the data set's rows before anything of nrow
         is made: a damaged dim of 10^9 rows over columns of 25 is refused
         here, not after billions of cells were filled. */
      const KraterObject* col = j < krater_element(d, 0)->length ? krater_element(krater_element(d, 0), j) : NULL;
      if (col == NULL || !KraterColumn_isValid(col) ||
          (col->mode == KRATER_MODE_FACTOR ? krater_element(col, 0)->length : col->length) < nrow) {
        result = 2;
        goto done;
      }
      t.inputToModel[j] = m;
      const KraterObject* ml = kconv_levels(mcols, m);
      const KraterObject* il = kconv_levels(icols, j);
      if (ml->length > 0 && il->length > 0) {
        if (krater_nameIndexOpen(&levelIndex, il) != 1) {
          result = 3;
          goto done;
        }
        for (int64_t k = 0; k < ml->length; ++k) {
          int64_t l = krater_nameIndexFind(&levelIndex, ((char* const*)ml->data)[k]);
          if (l >= 0) t.levelToModel[t.levelStart[j] + l] = k;
        }
        krater_nameIndexClose(&levelIndex);
      }
    }
    /* Terms: their input columns, level counts and sizes. */
    int64_t nentries = 0;
    termStart = (int64_t*)malloc((size_t)(nt + 1) * sizeof(int64_t));
    termSize = (int64_t*)malloc((size_t)(nt + 1) * sizeof(int64_t));
    if (termStart == NULL || termSize == NULL) {
      result = 3;
      goto done;
    }
    for (int64_t tt = 0; tt < nt; ++tt) {
      termStart[tt] = nentries;
      nentries += krater_element(terms, tt)->length;
    }
    termStart[nt] = nentries;
    termColumn = (int64_t*)malloc((size_t)(nentries + 1) * sizeof(int64_t));
    termLevels = (int64_t*)malloc((size_t)(nentries + 1) * sizeof(int64_t));
    counter = (int64_t*)malloc((size_t)(nentries + 1) * sizeof(int64_t));
    if (termColumn == NULL || termLevels == NULL || counter == NULL) {
      result = 3;
      goto done;
    }
    int64_t total = 0;
    for (int64_t tt = 0; tt < nt; ++tt) {
      const KraterObject* cols = krater_element(terms, tt);
      int64_t size = 1;
      for (int64_t c = 0; c < cols->length; ++c) {
        const char* name = ((char* const*)cols->data)[c];
        int64_t j = krater_nameIndexFind(&columnIndex, name);
        if (j < 0 || j >= ncol || t.inputToModel[j] < 0) { /* a term column that is no model column */
          Krater_error("Column required by model not found: %s\n", name);
          result = 2;
          goto done;
        }
        termColumn[termStart[tt] + c] = j;
        termLevels[termStart[tt] + c] = kconv_levels(mcols, t.inputToModel[j])->length;
        int64_t nl = termLevels[termStart[tt] + c];
        if (nl > 0) size = size <= KCONV_MAX_COLUMNS / nl ? size * nl : KCONV_MAX_COLUMNS + 1;
      }
      if (cols->length == 1) {
        int64_t m = t.inputToModel[termColumn[termStart[tt]]];
        size = kconv_split(mcols, m) > 0 ? kconv_levels(mcols, m)->length : 1;
      }
      termSize[tt] = size;
      total += size;
      /* An interaction of factors of many levels expands into the product
         of their counts: beyond what the cell accessor can address the
         output could not be used, and the product would wrap. */
      if (size > KCONV_MAX_COLUMNS || total > KCONV_MAX_COLUMNS) {
        Krater_error("The model's terms expand into more than %ld columns\n", (long)KCONV_MAX_COLUMNS);
        result = 2;
        goto done;
      }
    }
    /* Every output column is a record and nrow numbers: an expansion the
       memory cannot hold is refused before any of it is made (the pages
       of one that the system lends but cannot give had the process
       killed as they were written). */
    {
      const double need = (double)total * ((double)sizeof(KraterObject) + (double)nrow * sizeof(double));
      const double avail = kconv_availableMemory();
      if (need > avail) {
        Krater_error("The model's terms expand into %ld columns of %ld rows, which need %.3g GB; %.3g GB of memory "
                     "are available\n",
                     (long)total, (long)nrow, need / 1e9, avail / 1e9);
        result = 3;
        goto done;
      }
    }
    if ((result = KraterDataSet_create(out, nrow, total, NULL)) != 1) goto done;
    /* The output columns, term by term, combination by combination. */
    int64_t e = 0;
    for (int64_t tt = 0; tt < nt; ++tt) {
      int64_t first = termStart[tt], nc = termStart[tt + 1] - first;
      for (int64_t c = 0; c < nc; ++c) counter[first + c] = 0;
      for (int64_t combo = 0; combo < termSize[tt]; ++combo, ++e) {
        int isFactor = 0;
        v = (double*)malloc((size_t)nrow * sizeof(double));
        if (v == NULL) {
          result = 3;
          goto done;
        }
        for (int64_t r = 0; r < nrow; ++r) v[r] = 1.0;
        for (int64_t c = 0; c < nc; ++c) {
          int64_t j = termColumn[first + c], k = counter[first + c], mode = 0;
          int64_t m = t.inputToModel[j];
          int indicator = kconv_split(mcols, m) > 0; /* decided by the model column's split value */
          /* d was found valid at the start: its column j is read directly */
          const KraterObject* col = krater_column(d, j);
          if (col == NULL || !KraterColumn_isValid(col)) {
            result = 2;
            goto done;
          }
          mode = col->mode;
          if (mode == KRATER_MODE_FACTOR) {
            const KraterObject* codes = krater_element(col, 0);
            if (codes->length < nrow) {
              result = 2;
              goto done;
            }
            const int64_t* code = (const int64_t*)codes->data;
            isFactor = 1;
            for (int64_t r = 0; r < nrow; ++r) {
              int64_t g = kconv_modelLevel(&t, j, (double)code[r]);
              v[r] *= indicator ? (g == k ? 1.0 : 0.0) : (double)g;
            }
          } else if (mode == KRATER_MODE_DOUBLE) {
            const double* x = (const double*)col->data;
            if (col->length < nrow) {
              result = 2;
              goto done;
            }
            if (!indicator && nc == 1) memcpy(v, x, (size_t)nrow * sizeof(double)); /* 1.0 * x is x */
            else if (!indicator)
              for (int64_t r = 0; r < nrow; ++r) v[r] *= x[r];
            else
              for (int64_t r = 0; r < nrow; ++r) v[r] *= kconv_modelLevel(&t, j, x[r]) == k ? 1.0 : 0.0;
          } else {
            result = 2;
            goto done;
          }
        }
        int64_t j0 = termColumn[first];
        if (nc == 1 && termSize[tt] == 1 && isFactor && kconv_split(mcols, t.inputToModel[j0]) == 0) {
          /* A factor of model level numbers with the model's level names
             (a level the model does not know keeps the code -1). */
          const KraterObject* ml = kconv_levels(mcols, t.inputToModel[j0]);
          KraterObject* slot = krater_element(krater_element(out, 0), e);
          KraterObject_destroy(slot);
          memset(slot, 0, sizeof *slot);
          if ((result = KraterFactor_create(slot, nrow, NULL, ml->length, (const char* const*)ml->data)) != 1)
            goto done;
          int64_t* codes = (int64_t*)krater_element(slot, 0)->data;
          for (int64_t r = 0; r < nrow; ++r) codes[r] = (int64_t)v[r];
          free(v);
        } else {
          result = krater_setDoubleColumn(out, e, v);
        }
        v = NULL;
        if (result != 1) goto done;
        /* Odometer: the term's last column fastest. */
        for (int64_t c = nc - 1; c >= 0; --c) {
          if (counter[first + c] < termLevels[first + c] - 1) {
            counter[first + c]++;
            break;
          }
          counter[first + c] = 0;
        }
      }
    }
  }
done:
  krater_nameIndexClose(&columnIndex);
  krater_nameIndexClose(&levelIndex);
  free(v);
  free(termColumn);
  free(termLevels);
  free(counter);
  free(termStart);
  free(termSize);
  kconv_free(&t);
  KraterObject_destroy(&own);
  return result;
}
