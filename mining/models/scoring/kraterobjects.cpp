/*
 * kraterobjects.cpp - scoring objects: records, vectors, lists, factors,
 * the string hash table and the error report.
 *
 * A vector owns one block of elements (strings: an array of cell pointers
 * and one zeroed block of 256-byte cells).  A list of n elements owns an
 * array of n + 1 record pointers and the records behind them; record n is
 * the names vector.  Growth is by one element at a time (add), which copies
 * the whole storage; nothing shrinks.  Strings longer than 255 characters
 * are refused (2) rather than cut.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <inttypes.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

/* The element size of a vector mode. */
static size_t kobj_elementSize(int64_t mode) {
  // Floats take 4 bytes; booleans, longs and doubles take 8, booleans being stored as 64-bit
  // integers.
  return mode == KRATER_MODE_FLOAT ? sizeof(float) : (size_t)8;
}

/* Whether mode selects vector handling (modes compared as unsigned). */
static int kobj_isVectorMode(int64_t mode) {
  // A negative mode turns into a huge unsigned number and fails the test, so one comparison covers
  // both ends of the range.
  return (uint64_t)mode <= 5;
}

/* The class word stored in a record of this mode. */
static const char* kobj_className(int64_t mode) {
  // Modes without a word of their own, such as the named list, fall through to "List".
  if (kobj_isVectorMode(mode)) return "Vector";
  if (mode == KRATER_MODE_FACTOR) return "Factor";
  if (mode == KRATER_MODE_MATRIX) return "Matrix";
  if (mode == KRATER_MODE_MODELMATRIX) return "ModelMatrix";
  if (mode == KRATER_MODE_DATASET) return "DataSet";
  return "List";
}

/* Whether a string fits a cell (null counts as the empty string). */
static int kobj_fitsCell(const char* s) {
  // The terminator needs a byte too, so 255 characters fit a cell of 256.
  return s == NULL || strlen(s) < KRATER_CELL;
}

// Works on records that hold an array of record pointers, and checks neither kind nor index. For a
// non-empty list the index l->length is permitted and gives the names vector.
KraterObject* krater_element(const KraterObject* l, int64_t i) {
  return ((KraterObject**)l->data)[i];
}

// Writes to stderr and lets the program go on. The returned 1 is constant and says nothing about
// the write.
int64_t Krater_error(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  return 1;
}

// Returns the full length of the word even if dest took less of it. A result equal to or above
// capacity means dest has no terminator: "Vector" with capacity 6 fills all six bytes with
// letters.
int64_t Krater_getClassFromMode(char* dest, int64_t capacity, int64_t mode) {
  const char* word = "unknown";
  if (mode == 0) word = "null";
  else if ((mode >= 1 && mode <= 5) || mode == KRATER_MODE_LIST) word = "Vector";
  else if (mode == KRATER_MODE_FACTOR) word = "Factor";
  else if (mode == KRATER_MODE_MATRIX) word = "Matrix";
  else if (mode == KRATER_MODE_MODELMATRIX) word = "ModelMatrix";
  else if (mode == KRATER_MODE_DATASET) word = "DataSet";
  if (dest != NULL && capacity > 0) strncpy(dest, word, (size_t)capacity);
  return (int64_t)strlen(word);
}

// Null and negative lengths count as empty as well, so a caller that needs a usable object must
// test validity separately.
int64_t KraterObject_isEmpty(const KraterObject* o) {
  return o == NULL || o->length <= 0;
}

// The header is tested before the mode picks the detailed check. KraterList_isValid calls back
// here for its elements, so a nested list is checked down to its leaves.
int64_t KraterObject_isValid(const KraterObject* o) {
  if (o == NULL || o->length < 0 || (o->length > 0 && o->data == NULL)) return 0;
  if (kobj_isVectorMode(o->mode)) return KraterVector_isValid(o);
  switch (o->mode) {
    case KRATER_MODE_FACTOR: return KraterFactor_isValid(o);
    case KRATER_MODE_MATRIX: return KraterDoubleMatrix_isValid(o);
    case KRATER_MODE_MODELMATRIX: return KraterModelMatrix_isValid(o);
    case KRATER_MODE_DATASET: return KraterDataSet_isValid(o);
    default: return KraterList_isValid(o);
  }
}

int64_t KraterColumn_isValid(const KraterObject* c) {
  return KraterVector_isValid(c) || KraterFactor_isValid(c);
}

// Fills a record with zeroed storage: 2 means bad arguments, 3 no memory. Storage the record held
// before is not released, so the caller must do that first. For list modes count is the number of
// records, with the names record already included by the caller.
KraterResult KraterObject_alloc(KraterObject* o, int64_t count, int64_t mode) {
  if (o == NULL) return 2;
  o->data = NULL;
  // No storage is made for a count of zero or less, but the whole record is reset, so that an
  // empty object still carries its mode and class word.
  if (count <= 0) {
    memset(o, 0, sizeof *o);
    o->mode = mode;
  } else if (kobj_isVectorMode(mode)) {
    // The null mode has no element type, so it is accepted for an empty record alone.
    if (mode == KRATER_MODE_NULL) return 2;
    if (mode == KRATER_MODE_STRING) {
      char** cells = (char**)malloc((size_t)count * sizeof(char*));
      // The zeroed block makes each cell an empty string. Cell i starts at byte i * 256, and cell
      // 0 is the start of the block, which kobj_freeVectorStorage relies on to free it.
      char* block = (char*)calloc((size_t)count, KRATER_CELL);
      if (cells == NULL || block == NULL) {
        free(cells);
        free(block);
        return 3;
      }
      for (int64_t i = 0; i < count; ++i) cells[i] = block + (size_t)i * KRATER_CELL;
      o->data = cells;
    } else {
      o->data = calloc((size_t)count, kobj_elementSize(mode));
      if (o->data == NULL) return 3;
    }
  } else {
    /* Each record is its own allocation, so that add can append records
       and destroy release every one the same way. */
    KraterObject** slots = (KraterObject**)calloc((size_t)count, sizeof(KraterObject*));
    if (slots == NULL) return 3;
    // A zeroed record counts as an empty vector, so a list whose elements are not yet filled can
    // still be walked and destroyed. If one allocation fails, the records made before it are
    // freed.
    for (int64_t i = 0; i < count; ++i) {
      slots[i] = (KraterObject*)calloc(1, sizeof(KraterObject));
      if (slots[i] == NULL) {
        for (int64_t k = 0; k < i; ++k) free(slots[k]);
        free(slots);
        return 3;
      }
    }
    o->data = slots;
  }
  memset(o->className, 0, sizeof o->className);
  strcpy(o->className, kobj_className(mode));
  o->length = count > 0 ? count : 0;
  o->mode = mode;
  return 1;
}

// Makes a deep copy that shares no storage with src. The former content of out is overwritten, not
// released.
KraterResult KraterObject_clone(KraterObject* out, const KraterObject* src) {
  if (out == NULL || src == NULL) return 2;
  // An empty object keeps its header, and with it mode and class word. A negative length also
  // counts as empty but is not 0, so it goes on to the validity test and is refused.
  if (KraterObject_isEmpty(src) && src->length == 0) {
    *out = *src;
    out->data = NULL;
    return 1;
  }
  if (!KraterObject_isValid(src)) return 2;
  if (kobj_isVectorMode(src->mode)) return KraterVector_clone(out, src);
  return KraterList_clone(out, src);
}

// Releases what the record owns, not the record itself, which may lie on the caller's stack.
KraterResult KraterObject_destroy(KraterObject* o) {
  if (o == NULL) return 2;
  if (kobj_isVectorMode(o->mode)) return KraterVector_destroy(o);
  int64_t mode = o->mode;
  // Record-based kinds share one storage layout, so they are released as plain lists. After
  // success the record is left as an empty plain list; after a failure it gets its own mode back.
  o->mode = KRATER_MODE_LIST;
  KraterResult r = KraterList_destroy(o);
  if (r != 1) o->mode = mode;
  return r;
}

// An object without elements yields -1 and 2 even though its mode field may be set.
KraterResult KraterObject_getMode(int64_t* mode, const KraterObject* o) {
  if (mode == NULL) return 2;
  if (o == NULL || o->length <= 0 || o->data == NULL) {
    *mode = -1;
    return 2;
  }
  *mode = o->mode;
  return 1;
}

/* ---- vectors ------------------------------------------------------------ */

int64_t KraterVector_isValid(const KraterObject* v) {
  // An empty vector needs no data pointer, so callers must look at length before they read data.
  return v != NULL && v->length >= 0 && (v->length == 0 || v->data != NULL) && kobj_isVectorMode(v->mode);
}
// The five typed tests include the validity test, so a true answer with a positive length also
// means that data is not null.
int64_t KraterVector_isBoolean(const KraterObject* v) { return KraterVector_isValid(v) && v->mode == 1; }
int64_t KraterVector_isLong(const KraterObject* v) { return KraterVector_isValid(v) && v->mode == 2; }
int64_t KraterVector_isFloat(const KraterObject* v) { return KraterVector_isValid(v) && v->mode == 3; }
int64_t KraterVector_isDouble(const KraterObject* v) { return KraterVector_isValid(v) && v->mode == 4; }
int64_t KraterVector_isString(const KraterObject* v) { return KraterVector_isValid(v) && v->mode == 5; }

/* Copies count source elements of a mode into a freshly allocated vector. */
static void kobj_copyValues(KraterObject* v, int64_t count, const void* values) {
  // Null and empty strings leave the zeroed cell as it is. strcpy does not look at the cell size,
  // so the caller must have checked the lengths, as KraterVector_create does.
  if (v->mode == KRATER_MODE_STRING) {
    const char* const* s = (const char* const*)values;
    char** cells = (char**)v->data;
    for (int64_t i = 0; i < count; ++i)
      if (s[i] != NULL && s[i][0] != '\0') strcpy(cells[i], s[i]);
  } else {
    memcpy(v->data, values, (size_t)count * kobj_elementSize(v->mode));
  }
}

// With null values the elements stay zero or empty, to be filled in later. Count 0 succeeds
// without storage and sets just mode, length and data, leaving the class word alone.
KraterResult KraterVector_create(KraterObject* out, int64_t count, int64_t mode, const void* values) {
  if (out == NULL || count < 0 || !kobj_isVectorMode(mode)) return 2;
  if (count == 0) {
    out->mode = mode;
    out->length = 0;
    out->data = NULL;
    return 1;
  }
  if (mode == KRATER_MODE_STRING && values != NULL) {
    const char* const* s = (const char* const*)values;
    for (int64_t i = 0; i < count; ++i)
      if (!kobj_fitsCell(s[i])) return 2; /* over 255 characters: refused, nothing made */
  }
  KraterResult r = KraterObject_alloc(out, count, mode);
  if (r != 1) return r;
  if (values != NULL) kobj_copyValues(out, count, values);
  return 1;
}

KraterResult KraterVector_clone(KraterObject* out, const KraterObject* v) {
  if (!KraterVector_isValid(v)) return 2;
  // The data of a string vector is an array of cell pointers, the same form that create expects
  // for its values, so one call serves all modes.
  return KraterVector_create(out, v->length, v->mode, v->data);
}

/* Releases the storage of a vector of positive length. */
static void kobj_freeVectorStorage(int64_t mode, void* data) {
  // All cells lie in one block that starts at cell 0, so one free releases them. It must come
  // before the pointer array is freed, since the address is read from there.
  if (mode == KRATER_MODE_STRING) free(((char**)data)[0]);
  free(data);
}

// The mode is kept, so a destroyed vector can be filled again with add. Destroying an empty vector
// succeeds and does nothing, which makes a second call harmless.
KraterResult KraterVector_destroy(KraterObject* v) {
  if (v == NULL || v->length < 0 || (v->length > 0 && v->data == NULL)) return 2;
  if (v->length == 0) return 1;
  if (!kobj_isVectorMode(v->mode) || v->mode == KRATER_MODE_NULL) return 2;
  kobj_freeVectorStorage(v->mode, v->data);
  v->data = NULL;
  v->length = 0;
  return 1;
}

// Appends one element by moving to storage one larger, so n adds copy about n * n / 2 elements.
// value points to the element, which for strings means a pointer to a char pointer; null appends a
// zero or an empty string. A failure leaves v as it was.
KraterResult KraterVector_add(KraterObject* v, const void* value) {
  if (v == NULL || v->length < 0 || !kobj_isVectorMode(v->mode)) return 2;
  if (v->mode == KRATER_MODE_NULL) return 2;
  const char* s = NULL;
  if (v->mode == KRATER_MODE_STRING && value != NULL) {
    s = *(const char* const*)value;
    if (!kobj_fitsCell(s)) return 2;
  }
  if (v->length == 0) return KraterVector_create(v, 1, v->mode, value);
  if (v->data == NULL) return 2;
  KraterObject grown;
  memset(&grown, 0, sizeof grown);
  KraterResult r = KraterObject_alloc(&grown, v->length + 1, v->mode);
  if (r != 1) return r;
  int64_t n = v->length;
  if (v->mode == KRATER_MODE_STRING) {
    char** from = (char**)v->data;
    char** to = (char**)grown.data;
    // Strings are copied cell by cell, because copying the pointers would leave them aimed at the
    // old block, which is freed below.
    for (int64_t i = 0; i < n; ++i) strcpy(to[i], from[i]);
    if (s != NULL && s[0] != '\0') strcpy(to[n], s);
  } else {
    size_t size = kobj_elementSize(v->mode);
    memcpy(grown.data, v->data, (size_t)n * size);
    if (value != NULL) memcpy((char*)grown.data + (size_t)n * size, value, size);
  }
  // The old storage goes after the new element has been copied, so value may point into v itself.
  kobj_freeVectorStorage(v->mode, v->data);
  v->data = grown.data;
  v->length = n + 1;
  return 1;
}

// The typed forms return 0 for a vector of another mode, where the general call uses 2 for its
// refusals. Booleans are accepted because they are stored as 64-bit integers too.
KraterResult KraterVector_addLong(KraterObject* v, int64_t value) {
  if (!KraterVector_isLong(v) && !KraterVector_isBoolean(v)) return 0;
  return KraterVector_add(v, &value);
}
KraterResult KraterVector_addDouble(KraterObject* v, double value) {
  if (!KraterVector_isDouble(v)) return 0;
  return KraterVector_add(v, &value);
}
KraterResult KraterVector_addString(KraterObject* v, const char* value) {
  if (!KraterVector_isString(v)) return 0;
  // Passes the address of the pointer, since add reads a string through a pointer to a char
  // pointer.
  return KraterVector_add(v, &value);
}

// The mode decides what dest points to: an 8-byte value, a float, or a char pointer whose buffer
// receives the string. That buffer must hold the string and its terminator;
// KraterVector_getStringAt checks this first.
KraterResult KraterVector_getAt(void* dest, const KraterObject* v, int64_t index) {
  if (!KraterVector_isValid(v) || index < 0 || index >= v->length || dest == NULL) return 2;
  switch (v->mode) {
    case 1: case 2: case 4: memcpy(dest, (const char*)v->data + 8 * (size_t)index, 8); return 1;
    case 3: *(float*)dest = ((const float*)v->data)[index]; return 1;
    case 5: strcpy(*(char**)dest, ((char* const*)v->data)[index]); return 1;
    default: return 2;
  }
}

KraterResult KraterVector_getLongAt(int64_t* dest, const KraterObject* v, int64_t index) {
  if (!KraterVector_isLong(v) && !KraterVector_isBoolean(v)) return 0;
  return KraterVector_getAt(dest, v, index);
}
KraterResult KraterVector_getDoubleAt(double* dest, const KraterObject* v, int64_t index) {
  if (!KraterVector_isDouble(v)) return 0;
  return KraterVector_getAt(dest, v, index);
}
KraterResult KraterVector_getStringAt(char* buffer, int64_t size, const KraterObject* v, int64_t index) {
  if (!KraterVector_isString(v) || index < 0 || index >= v->length || buffer == NULL) return 0;
  const char* cell = ((char* const*)v->data)[index];
  // Refuses a buffer without room for the terminator: "abc" needs size 4.
  if ((int64_t)strlen(cell) >= size) return 0;
  return KraterVector_getAt(&buffer, v, index);
}

// Index length appends through add, and larger indexes are refused, so no gap can arise. Inside
// the vector a null value leaves the element unchanged and still returns 1, while at the end it
// appends an empty one.
KraterResult KraterVector_setAt(KraterObject* v, int64_t index, const void* value) {
  if (!KraterVector_isValid(v) || index < 0 || index > v->length) return 2;
  if (index == v->length) return KraterVector_add(v, value);
  if (value == NULL) return 1;
  switch (v->mode) {
    case 3: ((float*)v->data)[index] = *(const float*)value; return 1;
    case 1: case 2: case 4: memcpy((char*)v->data + 8 * (size_t)index, value, 8); return 1;
    case 5: {
      const char* s = *(const char* const*)value;
      if (!kobj_fitsCell(s)) return 2;
      char* cell = ((char**)v->data)[index];
      // Clears the whole cell first, so nothing of a longer earlier string remains, and a null
      // string leaves the cell empty.
      memset(cell, 0, KRATER_CELL);
      if (s != NULL) strcpy(cell, s);
      return 1;
    }
    default: return 2;
  }
}

KraterResult KraterVector_setLongAt(KraterObject* v, int64_t index, int64_t value) {
  if (!KraterVector_isLong(v) && !KraterVector_isBoolean(v)) return 0;
  return KraterVector_setAt(v, index, &value);
}
KraterResult KraterVector_setDoubleAt(KraterObject* v, int64_t index, double value) {
  if (!KraterVector_isDouble(v)) return 0;
  return KraterVector_setAt(v, index, &value);
}
KraterResult KraterVector_setStringAt(KraterObject* v, int64_t index, const char* value) {
  if (!KraterVector_isString(v)) return 0;
  return KraterVector_setAt(v, index, &value);
}

KraterResult KraterVector_getAsStringAt(char* buffer, int64_t size, const KraterObject* v, int64_t index) {
  if (KraterObject_isEmpty(v) || !KraterVector_isValid(v) || buffer == NULL || size <= 0 || index < 0 ||
      index >= v->length)
    return 2;
  int n = 0;
  switch (v->mode) {
    case 1: n = snprintf(buffer, (size_t)size, "%s", ((const int64_t*)v->data)[index] ? "TRUE" : "FALSE"); break;
    case 2: n = snprintf(buffer, (size_t)size, "%" PRId64, ((const int64_t*)v->data)[index]); break;
    case 3: n = snprintf(buffer, (size_t)size, "%g", (double)((const float*)v->data)[index]); break;
    case 4: n = snprintf(buffer, (size_t)size, "%g", ((const double*)v->data)[index]); break;
    case 5: n = snprintf(buffer, (size_t)size, "%s", ((char* const*)v->data)[index]); break;
    default: return 2;
  }
  // snprintf returns the length it wanted to write. "TRUE" into size 3 leaves "TR" in the buffer
  // and gives 2, since 4 is not below 3.
  return n >= 0 && n < size ? 1 : 2;
}

// Prints the bare element without a line end, so that the callers can set separators and labels
// around it.
KraterResult KraterVector_printElement(const KraterObject* v, int64_t index) {
  if (KraterObject_isEmpty(v) || !KraterVector_isValid(v) || index < 0 || index >= v->length) {
    Krater_error("bad vector pointer argument of KraterVector_printElement\n");
    return 2;
  }
  switch (v->mode) {
    case 1: printf("%s", ((const int64_t*)v->data)[index] ? "TRUE" : "FALSE"); break;
    case 2: printf("%" PRId64, ((const int64_t*)v->data)[index]); break;
    case 3: printf("%g", (double)((const float*)v->data)[index]); break;
    case 4: printf("%g", ((const double*)v->data)[index]); break;
    case 5: printf("%s", ((char* const*)v->data)[index]); break;
    default: printf("NULL"); break;
  }
  return 1;
}

KraterResult KraterVector_print(const KraterObject* v) {
  if (!KraterVector_isValid(v)) {
    Krater_error("bad vector pointer argument of KraterVector_printElement\n");
    return 2;
  }
  // An empty vector prints nothing, not even a line end, and still counts as success.
  if (v->length == 0) return 1;
  for (int64_t i = 0; i < v->length; ++i) {
    if (i > 0) printf(", ");
    KraterVector_printElement(v, i);
  }
  printf("\n");
  return 1;
}

/* ---- lists -------------------------------------------------------------- */

int64_t KraterList_isValid(const KraterObject* l) {
  if (l == NULL || kobj_isVectorMode(l->mode) || l->length < 0) return 0;
  if (l->length == 0) return 1;
  if (l->data == NULL) return 0;
  // Runs to l->length inclusive to cover the names record. That record must be a string vector,
  // but its count is not compared with the number of elements, so a list without names is valid.
  for (int64_t i = 0; i <= l->length; ++i)
    if (!KraterObject_isValid(krater_element(l, i))) return 0;
  return krater_element(l, l->length)->mode == KRATER_MODE_STRING;
}

// Makes a list with empty elements for the caller to fill. A list of 0 elements has no array and
// therefore no names record either.
KraterResult KraterList_create(KraterObject* out, int64_t n, int64_t mode) {
  if (out == NULL || kobj_isVectorMode(mode)) return 2;
  if (n < 0) {
    out->data = NULL;
    return 2;
  }
  if (n == 0) return KraterObject_alloc(out, 0, mode);
  // For n = 2 three records are made: 0 and 1 are elements and 2 is the names vector. The length
  // is then set back to n, which hides the names record from loops over the elements.
  KraterResult r = KraterObject_alloc(out, n + 1, mode);
  if (r != 1) return r;
  krater_element(out, n)->mode = KRATER_MODE_STRING;
  out->length = n;
  out->mode = mode;
  return 1;
}

// If an element cannot be copied, out is left partly filled; the caller destroys it, as
// KraterList_add does with its copy.
KraterResult KraterList_clone(KraterObject* out, const KraterObject* l) {
  if (out == NULL || !KraterList_isValid(l)) return 2;
  if (l->length == 0) {
    *out = *l;
    out->data = NULL;
    return 1;
  }
  KraterResult r = KraterList_create(out, l->length, l->mode);
  if (r != 1) return r;
  // The class word is taken from the source, as KraterList_create derives its own from the mode.
  memcpy(out->className, l->className, sizeof out->className);
  for (int64_t i = 0; i <= l->length; ++i) {
    r = KraterObject_clone(krater_element(out, i), krater_element(l, i));
    if (r != 1) return r;
  }
  return 1;
}

/* Replaces the names record of a non-empty list by a string vector. */
static KraterResult kobj_replaceNames(KraterObject* l, int64_t count, const void* names) {
  KraterObject fresh;
  memset(&fresh, 0, sizeof fresh);
  // The new names are built before the old ones are destroyed, so a name that is too long or a
  // lack of memory leaves the list unchanged.
  KraterResult r = KraterVector_create(&fresh, count, KRATER_MODE_STRING, names);
  if (r != 1) return r;
  KraterObject* slot = krater_element(l, l->length);
  KraterObject_destroy(slot);
  *slot = fresh;
  slot->mode = KRATER_MODE_STRING;
  return 1;
}

// names must hold l->length pointers. A null first entry is refused, while a later null becomes an
// empty name. An empty list has nowhere to keep names and gives 0.
KraterResult KraterList_setNamesFromStrings(KraterObject* l, const char* const* names) {
  if (!KraterList_isValid(l) || names == NULL || names[0] == NULL) return 2;
  if (l->length == 0) return 0;
  return kobj_replaceNames(l, l->length, names);
}

KraterResult KraterList_setNames(KraterObject* l, const KraterObject* names) {
  if (!KraterList_isValid(l) || !KraterVector_isString(names) || names->length != l->length) return 2;
  if (l->length == 0) return 0;
  return kobj_replaceNames(l, names->length, names->data);
}

KraterResult KraterList_getNames(KraterObject* out, const KraterObject* l) {
  if (out == NULL || !KraterList_isValid(l)) return 2;
  if (l->length == 0) return 0;
  return KraterVector_clone(out, krater_element(l, l->length));
}

// The index is finally checked against the names vector, not the elements. A list without names
// can therefore be named in the order 0, 1, 2, each call adding one, but not starting at 1.
KraterResult KraterList_setNameAt(KraterObject* l, int64_t index, const char* name) {
  if (!KraterList_isValid(l) || name == NULL || name[0] == '\0' || index < 0 || index > l->length) return 2;
  if (l->length == 0) return 0;
  return KraterVector_setAt(krater_element(l, l->length), index, &name);
}

// Stores a deep copy of o, which stays with the caller. A null name is stored as an empty one, so
// names and elements keep step.
KraterResult KraterList_add(KraterObject* l, const KraterObject* o, const char* name) {
  if (l == NULL || o == NULL) return 2;
  // An empty record is accepted whatever its mode, so a zeroed record can be the start of a list;
  // it then becomes a plain list.
  if (!KraterObject_isEmpty(l) && !KraterList_isValid(l)) return 2;
  // Checked before the list is touched, so a name that is too long leaves it as it was.
  if (!kobj_fitsCell(name)) return 2;
  KraterObject copy;
  memset(&copy, 0, sizeof copy);
  KraterResult r = KraterObject_clone(&copy, o);
  if (r != 1) {
    // A failed clone may already hold some elements, which are released here.
    KraterObject_destroy(&copy);
    return r;
  }
  if (l->length <= 0) {
    r = KraterList_create(l, 1, KRATER_MODE_LIST);
    if (r != 1) {
      KraterObject_destroy(&copy);
      return r;
    }
    *krater_element(l, 0) = copy;
    return KraterVector_add(krater_element(l, 1), &name);
  }
  int64_t n = l->length;
  // With 3 elements the new array has 5 slots: the copy goes to slot 3 and the names record moves
  // from 3 to 4. The records stay where they are, so pointers to existing elements remain usable,
  // but pointers into the slot array do not.
  KraterObject** slots = (KraterObject**)malloc((size_t)(n + 2) * sizeof(KraterObject*));
  KraterObject* record = (KraterObject*)malloc(sizeof(KraterObject));
  if (slots == NULL || record == NULL) {
    free(slots);
    free(record);
    KraterObject_destroy(&copy);
    return 3;
  }
  KraterObject** old = (KraterObject**)l->data;
  for (int64_t i = 0; i < n; ++i) slots[i] = old[i];
  *record = copy;
  slots[n] = record;
  slots[n + 1] = old[n];
  free(old);
  l->data = slots;
  l->length = n + 1;
  return KraterVector_add(slots[n + 1], &name);
}

// Hands out a deep copy that the caller must destroy; krater_element gives access without copying.
KraterResult KraterList_getAt(KraterObject* out, const KraterObject* l, int64_t index) {
  if (KraterObject_isEmpty(l) || !KraterList_isValid(l) || out == NULL || index < 0 || index >= l->length) return 2;
  return KraterObject_clone(out, krater_element(l, index));
}

KraterResult KraterList_setAt(KraterObject* l, int64_t index, const KraterObject* o) {
  if (!KraterList_isValid(l) || o == NULL || index < 0 || index > l->length) return 2;
  // Setting one past the end appends with an empty name. Replacing an element keeps its name.
  if (index == l->length) return KraterList_add(l, o, "");
  KraterObject copy;
  memset(&copy, 0, sizeof copy);
  // Copies before the old element is destroyed, so a failure leaves it in place and o may even be
  // that same element.
  KraterResult r = KraterObject_clone(&copy, o);
  if (r != 1) {
    KraterObject_destroy(&copy);
    return r;
  }
  KraterObject* slot = krater_element(l, index);
  KraterObject_destroy(slot);
  *slot = copy;
  return 1;
}

/* A list is released by its structure, whatever its elements hold: a read
   that failed half-way, or a file whose matrix has the wrong dim, leaves a
   tree that is no valid object, and the caller must still be able to
   release it.  Only a list without its pointer array is refused. */
KraterResult KraterList_destroy(KraterObject* l) {
  if (l == NULL || kobj_isVectorMode(l->mode) || l->length < 0 || (l->length > 0 && l->data == NULL)) return 2;
  if (l->length == 0) return 1;
  KraterObject** slots = (KraterObject**)l->data;
  int64_t n = l->length;
  KraterResult result = 1;
  // Goes on after a failure so that as much as possible is released, and remembers the first
  // failing code. The contents go in this pass, the records themselves in the next.
  for (int64_t i = 0; i <= n; ++i) {
    if (slots[i] == NULL) continue;
    KraterResult r = KraterObject_destroy(slots[i]);
    if (r != 1 && result == 1) result = r;
  }
  for (int64_t i = 0; i <= n; ++i) free(slots[i]);
  free(slots);
  l->data = NULL;
  l->length = 0;
  return result;
}

KraterResult KraterList_printElement(const KraterObject* l, int64_t index) {
  if (KraterObject_isEmpty(l) || !KraterList_isValid(l) || index < 0 || index >= l->length) {
    Krater_error("bad List pointer argument of KraterList_printElement\n");
    return 2;
  }
  printf("$");
  KraterObject* names = krater_element(l, l->length);
  // Names may be fewer than the elements; an element without one gets a bare "$".
  if (index < names->length) KraterVector_printElement(names, index);
  printf("\n");
  const KraterObject* e = krater_element(l, index);
  if (e == NULL) return 2;
  // Null-mode vectors and nested plain or named lists are not handled here: they print their name
  // line and return 0.
  if (e->mode >= 1 && e->mode <= 5) return KraterVector_print(e);
  switch (e->mode) {
    case KRATER_MODE_FACTOR: return KraterFactor_print(e);
    case KRATER_MODE_MATRIX: return KraterDoubleMatrix_print(e);
    case KRATER_MODE_MODELMATRIX: return KraterModelMatrix_print(e);
    case KRATER_MODE_DATASET: return KraterDataSet_print(e);
    default: return 0;
  }
}

KraterResult KraterList_print(const KraterObject* l) {
  if (!KraterList_isValid(l)) {
    Krater_error("bad List pointer argument of KraterList_printElement\n");
    return 2;
  }
  for (int64_t i = 0; i < l->length; ++i) {
    // The result is ignored, so an element that cannot be printed does not stop the ones after it.
    KraterList_printElement(l, i);
    printf("\n");
  }
  return 1;
}

/* ---- factors ------------------------------------------------------------ */

int64_t KraterFactor_isValid(const KraterObject* f) {
  // The length test precedes the reads of elements 0 and 1. Code values are not compared with the
  // levels, so users of the codes must check the range, as KraterFactor_printElement does.
  if (f == NULL || f->mode != KRATER_MODE_FACTOR || f->length != 2 || f->data == NULL) return 0;
  const KraterObject* codes = krater_element(f, 0);
  const KraterObject* levels = krater_element(f, 1);
  return KraterVector_isLong(codes) && KraterVector_isString(levels);
}

// Element 0 holds the codes, counted from 0, and element 1 the levels. Null codes give ncodes
// zeros. If a later step fails, out keeps what was built and the caller must destroy it.
KraterResult KraterFactor_create(KraterObject* out, int64_t ncodes, const int64_t* codes, int64_t nlevels,
                                 const char* const* levels) {
  static const char* const names[2] = {"data", "levels"};
  if (out == NULL || ncodes < 0 || nlevels < 0) return 2;
  KraterResult r = KraterList_create(out, 2, KRATER_MODE_FACTOR);
  if (r != 1) return r;
  if ((r = KraterVector_create(krater_element(out, 0), ncodes, KRATER_MODE_LONG, codes)) != 1) return r;
  if ((r = KraterVector_create(krater_element(out, 1), nlevels, KRATER_MODE_STRING, levels)) != 1) return r;
  return KraterList_setNamesFromStrings(out, names);
}

/* FNV-1a over the bytes of a name. */
static uint64_t kobj_nameHash(const char* s) {
  uint64_t h = 14695981039346656037ull;
  // The product wraps modulo 2^64, as the hash intends. The cast to unsigned char gives the same
  // hash whether plain char is signed or not.
  for (; *s; ++s) h = (h ^ (unsigned char)*s) * 1099511628211ull;
  return h;
}

// Numbers the levels in order of first appearance: "b", "a", "b" gives codes 0, 1, 0 and levels
// "b", "a". A null string counts as the empty string.
KraterResult KraterFactor_createFromStrings(KraterObject* out, int64_t count, const char* const* strings) {
  if (out == NULL || count < 1 || strings == NULL) return 2;
  for (int64_t i = 0; i < count; ++i)
    if (!kobj_fitsCell(strings[i])) return 2;
  KraterResult r = KraterFactor_create(out, 0, NULL, 0, NULL);
  if (r != 1) return r;
  // Fills the still empty codes record with zeros, so no earlier storage is lost; the codes are
  // then written in place.
  if ((r = KraterVector_create(krater_element(out, 0), count, KRATER_MODE_LONG, NULL)) != 1) return r;
  int64_t* codes = (int64_t*)krater_element(out, 0)->data;
  /* Strings to level numbers through an open-addressing table that grows
     with the strings (sized once for all of them): a column of a million
     distinct values takes linear time. */
  int64_t capacity = 16;
  while (capacity < 2 * count) capacity *= 2;
  // Borrows pointers to the caller's strings while the levels are collected; they are copied into
  // cells at the end.
  const char** levels = (const char**)malloc((size_t)count * sizeof(char*));
  int64_t* slot = (int64_t*)malloc((size_t)capacity * sizeof(int64_t));
  if (levels == NULL || slot == NULL) {
    free(levels);
    free(slot);
    return 3;
  }
  // -1 marks a free slot, since 0 is a real level number.
  for (int64_t k = 0; k < capacity; ++k) slot[k] = -1;
  int64_t nlevels = 0;
  for (int64_t i = 0; i < count; ++i) {
    const char* str = strings[i] ? strings[i] : "";
    // The capacity is a power of two, so the mask acts as a remainder. It is at least twice the
    // count, 64 for 20 strings, so free slots remain and the probing below comes to an end.
    uint64_t h = kobj_nameHash(str) & (uint64_t)(capacity - 1);
    while (slot[h] >= 0 && strcmp(levels[slot[h]], str) != 0) h = (h + 1) & (uint64_t)(capacity - 1);
    if (slot[h] < 0) { /* a new level, at its first position */
      slot[h] = nlevels;
      levels[nlevels++] = str;
    }
    codes[i] = slot[h];
  }
  r = KraterVector_create(krater_element(out, 1), nlevels, KRATER_MODE_STRING, levels);
  free(slot);
  free(levels);
  return r;
}

KraterResult KraterFactor_printElement(const KraterObject* f, int64_t index) {
  if (!KraterFactor_isValid(f) || index < 0 || index >= krater_element(f, 0)->length) {
    Krater_error("bad Factor pointer argument of KraterFactor_printElement\n");
    return 2;
  }
  int64_t code = ((const int64_t*)krater_element(f, 0)->data)[index];
  const KraterObject* levels = krater_element(f, 1);
  // Checked before the lookup because a valid factor may still hold codes outside its levels.
  if (code < 0 || code >= levels->length) {
    printf("NA"); /* a code that names no level */
    return 1;
  }
  return KraterVector_printElement(levels, code);
}

KraterResult KraterFactor_print(const KraterObject* f) {
  if (!KraterFactor_isValid(f)) {
    Krater_error("bad Factor pointer argument of KraterFactor_printElement\n");
    return 2;
  }
  int64_t n = krater_element(f, 0)->length;
  if (n == 0) return 1;
  for (int64_t i = 0; i < n; ++i) {
    if (i > 0) printf(", ");
    KraterFactor_printElement(f, i);
  }
  printf("\n");
  return 1;
}

/* ---- hash table --------------------------------------------------------- */

/* djb2 over the characters taken as signed bytes. */
KraterResult krater_nameIndexOpen(KraterNameIndex* x, const KraterObject* names) {
  int64_t n = KraterVector_isString(names) ? names->length : 0;
  // The index stores positions and keeps a pointer to names, so names must outlive it and stay
  // unchanged. A record that is no string vector gives an empty index in which nothing is found.
  x->names = names;
  // Doubling from 16 keeps the capacity a power of two for the mask and at least half of the slots
  // free.
  x->capacity = 16;
  while (x->capacity < 2 * n) x->capacity *= 2;
  x->slot = (int64_t*)malloc((size_t)x->capacity * sizeof(int64_t));
  // slot is null at this point, so find answers -1 and close can still be called.
  if (x->slot == NULL) return 3;
  for (int64_t s = 0; s < x->capacity; ++s) x->slot[s] = -1;
  for (int64_t i = 0; i < n; ++i) {
    const char* name = ((char* const*)names->data)[i];
    uint64_t s = kobj_nameHash(name) & (uint64_t)(x->capacity - 1);
    while (x->slot[s] >= 0 && strcmp(((char* const*)names->data)[x->slot[s]], name) != 0)
      s = (s + 1) & (uint64_t)(x->capacity - 1);
    if (x->slot[s] < 0) x->slot[s] = i; /* the first of equal names holds the slot */
  }
  return 1;
}

// Starts at the same slot as open did and follows the same steps, so a free slot proves that the
// name is absent. Returns the position in names, or -1.
int64_t krater_nameIndexFind(const KraterNameIndex* x, const char* name) {
  if (name == NULL || x->slot == NULL) return -1;
  uint64_t s = kobj_nameHash(name) & (uint64_t)(x->capacity - 1);
  while (x->slot[s] >= 0) {
    if (strcmp(((char* const*)x->names->data)[x->slot[s]], name) == 0) return x->slot[s];
    s = (s + 1) & (uint64_t)(x->capacity - 1);
  }
  return -1;
}

// The null pointer makes a second close harmless, and lets a caller close an index it never opened
// if slot was set to null beforehand.
void krater_nameIndexClose(KraterNameIndex* x) {
  free(x->slot);
  x->slot = NULL;
}

static uint32_t KraterHashTable_hashString(const char* s) {
  uint32_t h = 5381;
  // Bytes above 127 enter as negative numbers on every platform, and the sum wraps at 32 bits. "a"
  // gives 5381 * 33 + 97 = 177670, which falls into bucket 31 of 769.
  for (; *s; ++s) h = h * 33u + (uint32_t)(int32_t)(signed char)*s;
  return h;
}

// Colliding keys are chained within their bucket, so the table takes more than 769 entries, with
// longer chains. Returns null if memory runs out, after freeing what it had.
KraterHashTable* KraterHashTable_createHash(void) {
  KraterHashTable* t = (KraterHashTable*)malloc(sizeof(KraterHashTable));
  if (t == NULL) {
    printf("Not enough memory for hash table.");
    return NULL;
  }
  t->nBuckets = 769;
  t->nEntries = 0;
  t->buckets = (KraterHashEntry**)calloc(t->nBuckets, sizeof(KraterHashEntry*));
  if (t->buckets == NULL) {
    printf("Not enough memory for %d hash table capacity.", 769);
    free(t);
    return NULL;
  }
  return t;
}

void KraterHashTable_freeHash(KraterHashTable* t) {
  if (t == NULL) return;
  for (uint32_t b = 0; b < t->nBuckets; ++b) {
    KraterHashEntry* e = t->buckets[b];
    while (e != NULL) {
      // Read before the entry is freed, as the link lies inside it.
      KraterHashEntry* next = e->next;
      free(e->key);
      free(e);
      e = next;
    }
  }
  free(t->buckets);
  free(t);
}

// Keeps its own copy of the key. An existing equal key is not looked for: the new entry goes to
// the head of the chain and hides the older one, which stays in memory and in nEntries until
// freeHash. Returns the value, 0 for a null argument or -1 without memory.
int32_t KraterHashTable_put(KraterHashTable* t, const char* key, int32_t value) {
  if (t == NULL || key == NULL) return 0;
  KraterHashEntry* e = (KraterHashEntry*)malloc(sizeof(KraterHashEntry));
  if (e == NULL) {
    printf("Not enough memory for hash entry.");
    return -1;
  }
  size_t n = strlen(key);
  e->key = (char*)malloc(n + 1);
  if (e->key == NULL) {
    printf("Not enough memory for string duplication.");
    free(e);
    return -1;
  }
  memcpy(e->key, key, n + 1);
  e->keyLength = (int32_t)n;
  e->value = value;
  uint32_t b = KraterHashTable_hashString(key) % t->nBuckets;
  e->next = t->buckets[b];
  t->buckets[b] = e;
  t->nEntries++;
  return value;
}

// Searches from the newest entry, so the last value put under a key wins. -1 stands for not found,
// so a stored -1 cannot be told apart from a missing key.
int32_t KraterHashTable_get(const KraterHashTable* t, const char* key) {
  if (t == NULL || key == NULL) return -1;
  uint32_t b = KraterHashTable_hashString(key) % t->nBuckets;
  for (const KraterHashEntry* e = t->buckets[b]; e != NULL; e = e->next)
    if (strcmp(e->key, key) == 0) return e->value;
  return -1;
}
