/*
 * olds_struct.cpp — old-S vectors, directories and structures on the work stack.
 *
 * Every record is a zero-filled work-stack block in the current storage
 * frame; none is released here (an old-S call's blocks go with its frame).
 * The standard structures (matrix, time series, array) are one 20-word
 * block: structure header, directory of capacity 2, and the entries "Dim"
 * or "Tsp" and "Data".
 */
#include <cmath>
#include <cstring>

#include "core/evaluator/signals.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran/hooks.h"
#include "core/interface/fortran_util.h"
#include "core/interface/olds.h"

long &olds_word(long index) { return *fort_word(index); }

namespace {
long &W(long i) { return *fort_word(i); }

// A zero-filled block of n words; its word index.
long words(long n) {
  f_int nn = n, two = 2;
  return jstkgt_(&nn, &two);
}

long stack_string(const char *s) {
  f_int n = (f_int)std::strlen(s);
  return istrng_(s, &n, n);
}

void copy_header(long to, long from) {
  for (int k = 0; k < 4; k++) W(to + k) = W(from + k);
}

// A structure of one block: header at h, directory at h + 4 with the given capacity.
long one_block_structure(long name, long kind, long count, long capacity) {
  long h = words(4 + 8 + 4 * capacity);
  W(h + 1) = 6;
  W(h + 3) = h + 4;
  long d = h + 4;
  W(d + 1) = 8;
  W(d + 2) = count;
  W(d + 3) = name;
  W(d + 5) = kind;
  W(d + 7) = capacity;
  return h;
}

// The 20-word standard structure with its two entries.
long standard_structure(long kind, long name1, long mode1, long len1, long val1, long data_header) {
  long h = one_block_structure(0, kind, 2, 2);
  long e1 = h + 4 + 8, e2 = e1 + 4;
  W(e1) = name1;
  W(e1 + 1) = mode1;
  W(e1 + 2) = len1;
  W(e1 + 3) = val1;
  copy_header(e2, data_header);
  return h;
}

long element_bytes(long mode) { return mode == 3 ? 4 : 8; }

void *data_address(long mode, long index) {
  return mode == 3 ? static_cast<void *>(fort_real(index)) : static_cast<void *>(fort_word(index));
}

void check_extent(long n) {
  if (n < 1) vfort_fail("Error: zero or neg. array extent");
}
}  // namespace

/* A vector block: header and n words of data. */
f_int getvec_(const f_int *mode, const f_int *n) {
  long m = *mode;
  if (!(m == 0 || m == 1 || m == 2 || m == 3 || m == 5)) vfort_fail("Error: getvec: unrecognized mode in old-S function");
  if (*n < 0) vfort_fail("Error: zero or neg. array extent");
  long h = words(*n + 4);
  W(h) = 0;
  W(h + 1) = m;
  W(h + 2) = *n;
  W(h + 3) = m == 3 ? 2 * h + 7 : h + 4;
  return h;
}

void mkvec_(const f_int *mode, const f_int *n, f_int *header, f_int *data) {
  *header = getvec_(mode, n);
  *data = W(*header + 3);
}

f_int ientry_(const f_int *name, const f_int *mode, const f_int *length, const f_int *value) {
  long h = words(4);
  W(h) = *name;
  W(h + 1) = *mode;
  W(h + 2) = *length;
  W(h + 3) = *value;
  return h;
}

f_int alcdir_(const f_int *n, const f_int *name, const f_int *kind) {
  long d = words(4 * *n + 8);
  W(d + 1) = 8;
  W(d + 2) = *n;
  W(d + 3) = *name;
  W(d + 5) = *kind;
  W(d + 7) = *n;
  return d;
}

f_int alcstx_(const f_int *n, const f_int *name) {
  long h = words(4);
  static const f_int zero = 0;
  W(h + 1) = 6;
  W(h + 3) = alcdir_(n, name, &zero);
  return h;
}

namespace {
long one_entry(const f_int *name, const f_int *comp, long kind, long capacity) {
  long h = one_block_structure(*name, kind, 1, capacity);
  copy_header(h + 12, *comp);
  return h;
}
}  // namespace

f_int alcstr_(const f_int *name, const f_int *comp) { return one_entry(name, comp, 0, 5); }
f_int alcser_(const f_int *name, const f_int *comp) { return one_entry(name, comp, 170, 5); }
f_int alcfun_(const f_int *name, const f_int *comp) { return one_entry(name, comp, 10, 5); }
f_int alcfn1_(const f_int *name, const f_int *comp) { return one_entry(name, comp, 10, 1); }
f_int alcfn2_(const f_int *name, const f_int *comp1, const f_int *comp2) {
  long h = one_block_structure(*name, 10, 2, 2);
  copy_header(h + 12, *comp1);
  copy_header(h + 16, *comp2);
  return h;
}

/* A structure of n entries (capacity 5 when n is omitted), optionally filled from a source. */
f_int alchisn_(const f_int *, const f_int *n, const f_int *source, const f_int *) {
  long count = *n == F_OMITTED ? 0 : *n, capacity = *n == F_OMITTED ? 5 : *n;
  if (count < 0) vfort_fail("Error: zero or neg. array extent");
  long h = one_block_structure(0, 0, count, capacity);
  if (count > 0 && *source != F_OMITTED) {
    long src = *source;
    if (W(src + 1) == 6) {
      for (long k = 0; k < 4 * count; k++) W(h + 12 + k) = W(src + k);
    } else if (count == 1) {
      copy_header(h + 12, src);
    } else {
      vfort_fail("Error: bad data for structure");
    }
  }
  return h;
}

namespace {
long vector_with_data(long want, const char *bad, const f_int *mode, const f_int *n, const void *data,
                      const f_int *usedat) {
  if (*mode != want) vfort_fail(bad);
  long h = getvec_(mode, n);
  long v = W(h + 3);
  if (*usedat) {
    if (*n > 0) std::memcpy(data_address(want, v), data, (size_t)(*n * element_bytes(want)));
  } else if (want == 5) {
    long empty = stack_string("");
    for (long i = 0; i < *n; i++) W(v + i) = empty;
  }
  return h;
}
}  // namespace

f_int alcvesc_(const f_int *mode, const f_int *n, const f_int *data, const f_int *usedat) {
  return vector_with_data(5, "Error: Internal error: bad mode in alcves c", mode, n, data, usedat);
}
f_int alcvesl_(const f_int *mode, const f_int *n, const f_int *data, const f_int *usedat) {
  return vector_with_data(1, "Error: Internal error: bad mode in alcves l", mode, n, data, usedat);
}
f_int alcvesi_(const f_int *mode, const f_int *n, const f_int *data, const f_int *usedat) {
  return vector_with_data(2, "Error: Internal error: bad mode in alcves i", mode, n, data, usedat);
}
f_int alcvesr_(const f_int *mode, const f_int *n, const float *data, const f_int *usedat) {
  return vector_with_data(3, "Error: Internal error: bad mode in alcves r", mode, n, data, usedat);
}
f_int alcvesn_(const f_int *mode, const f_int *n, const void *, const f_int *usedat) {
  if (*usedat) vfort_fail("Error: Internal error: usedat!=0 in alcvesn");
  return getvec_(mode, n);
}

/* A new vector holding n elements copied from a data index. */
f_int alcvep_(const f_int *mode, const f_int *n, const f_int *source) {
  long h = getvec_(mode, n);
  if (*n > 0 && *mode != 0)
    std::memmove(data_address(*mode, W(h + 3)), data_address(*mode, *source), (size_t)(*n * element_bytes(*mode)));
  return h;
}

namespace {
// The 2-word "Dim" block of a matrix.
long matrix_dims(const f_int *rows, const f_int *cols) {
  long dim = words(2);
  W(dim) = *rows;
  W(dim + 1) = *cols;
  return dim;
}

long finish_matrix(long dimname, long dataname, long dim, long data_header) {
  long h = standard_structure(21, dimname, 2, 2, dim, data_header);
  W(h + 16) = dataname;
  return h;
}
}  // namespace

f_int alcmasi_(const f_int *mode, const f_int *rows, const f_int *cols, const f_int *data, const f_int *usedat) {
  if (*mode != 2) vfort_fail("Error: Internal error: bad mode in alcmas i");
  long dn = stack_string("Dim"), an = stack_string("Data");
  long dim = matrix_dims(rows, cols);
  check_extent(*rows * *cols);
  f_int n = *rows * *cols;
  long v = alcvesi_(mode, &n, data, usedat);
  return finish_matrix(dn, an, dim, v);
}
f_int alcmasr_(const f_int *mode, const f_int *rows, const f_int *cols, const float *data, const f_int *usedat) {
  if (*mode != 3) vfort_fail("Error: Internal error: bad mode in alcmas r");
  long dn = stack_string("Dim"), an = stack_string("Data");
  long dim = matrix_dims(rows, cols);
  check_extent(*rows * *cols);
  f_int n = *rows * *cols;
  long v = alcvesr_(mode, &n, data, usedat);
  return finish_matrix(dn, an, dim, v);
}
f_int alcmasn_(const f_int *mode, const f_int *rows, const f_int *cols, const void *ignored, const f_int *usedat) {
  if (*usedat) vfort_fail("Error: Internal error: usedat!=0 in alcmasn");
  long dn = stack_string("Dim"), an = stack_string("Data");
  long dim = matrix_dims(rows, cols);
  check_extent(*rows * *cols);
  f_int n = *rows * *cols;
  long v = alcvesn_(mode, &n, ignored, usedat);
  return finish_matrix(dn, an, dim, v);
}

namespace {
long time_series(const f_int *mode, const float *start, const float *end, const float *freq, const void *data,
                 const f_int *usedat, bool real) {
  long tn = stack_string("Tsp"), an = stack_string("Data");
  f_int three = 3, mode3 = 3;
  long tsp = jstkgt_(&three, &mode3);   // a real index
  float *t = fort_real(tsp);
  t[0] = *start;
  t[1] = *end;
  t[2] = *freq;
  float span = (*end - *start) * *freq + 1.5f;
  f_int n = (f_int)std::trunc(span);
  check_extent(n);
  long v = real ? alcvesr_(mode, &n, static_cast<const float *>(data), usedat) : alcvesn_(mode, &n, data, usedat);
  long h = standard_structure(20, tn, 3, 3, tsp, v);
  W(h + 16) = an;
  return h;
}
}  // namespace

f_int alctssr_(const f_int *mode, const float *start, const float *end, const float *freq, const float *data,
               const f_int *usedat) {
  if (*mode != 3) vfort_fail("Error: Internal error: bad mode in alctss r");
  return time_series(mode, start, end, freq, data, usedat, true);
}
f_int alctssn_(const f_int *mode, const float *start, const float *end, const float *freq, const void *ignored,
               const f_int *usedat) {
  if (*usedat) vfort_fail("Error: Internal error: usedat!=0 in alctssn");
  return time_series(mode, start, end, freq, ignored, usedat, false);
}

namespace {
long array(const f_int *mode, const f_int *k, const f_int *extents, const void *data, const f_int *usedat, bool real) {
  long dn = stack_string("Dim"), an = stack_string("Data");
  f_int two = 2;
  long dim = jstkgt_(k, &two);
  long n = 1;
  for (long i = 0; i < *k; i++) {
    W(dim + i) = extents[i];
    n *= extents[i];
  }
  check_extent(n);
  f_int nn = n;
  long v = real ? alcvesr_(mode, &nn, static_cast<const float *>(data), usedat) : alcvesn_(mode, &nn, data, usedat);
  long h = standard_structure(21, dn, 2, *k, dim, v);
  W(h + 16) = an;
  return h;
}
}  // namespace

f_int alcarsr_(const f_int *mode, const f_int *k, const f_int *extents, const float *data, const f_int *usedat) {
  if (*mode != 3) vfort_fail("Error: Internal error: bad mode in alcars r");
  return array(mode, k, extents, data, usedat, true);
}
f_int alcarsn_(const f_int *mode, const f_int *k, const f_int *extents, const void *ignored, const f_int *usedat) {
  float as_real;
  std::memcpy(&as_real, usedat, 4);   // the flag is tested as a single-precision value
  if (as_real != 0) vfort_fail("Error: Internal error: usedat!=0 in alcarsn");
  static const f_int zero = 0;
  return array(mode, k, extents, ignored, &zero, false);
}

f_int gtenty_(const f_int *d, const f_int *k) { return *d + 4 * *k + 4; }

void putel_(const f_int *d, const f_int *k, const f_int *h) { copy_header(*d + 4 * *k + 4, *h); }

/* The entry whose name equals the text exactly, or 0.  A name word of 0 (no
 * name) or 1 (taken) is skipped; a character index may be negative, since
 * the work stack can lie below the character common. */
f_int dirfnd_(const f_int *d, const char *name, f_charlen) {
  if (*d == 0 || W(*d + 1) != 8) return 0;
  long count = W(*d + 2);
  for (long k = 1; k <= count; k++) {
    long e = *d + 4 * k + 4;
    if (W(e) != 0 && W(e) != 1 && streq_(fort_char(W(e)), name, 0, 0)) return e;
  }
  return 0;
}

/* Inserts a component at a position (omitted: appended), growing the directory when full. */
f_int yenter_(const f_int *s, const f_int *pos, const f_int *comp) {
  long d = W(*s + 3), c = W(d + 2);
  long p = *pos == F_OMITTED ? c + 1 : *pos;
  long count = *pos == F_OMITTED ? c + 1 : (c + 1 > p ? c + 1 : p);
  if (count > W(d + 7)) {
    f_int n2 = 2 * count, name = W(d + 3), kind = W(d + 5);
    long nd = alcdir_(&n2, &name, &kind);
    for (long k = 0; k < 4 * c; k++) W(nd + 8 + k) = W(d + 8 + k);
    W(*s + 3) = nd;
    d = nd;
  }
  for (long k = c; k >= p; k--) copy_header(d + 4 * (k + 1) + 4, d + 4 * k + 4);
  copy_header(d + 4 * p + 4, *comp);
  W(d + 2) = count;
  return *s;
}

/* Appends a component under a name to a result directory, growing it when full. */
void zzrtrn_(f_int *d, f_int *count, const f_int *comp, const f_int *name) {
  long k = *count + 1;
  *count = k;
  long dir = *d;
  if (k > W(dir + 7)) {
    f_int cap = 2 * W(dir + 7) + 2, nm = W(dir + 3), kind = W(dir + 5);
    long nd = alcdir_(&cap, &nm, &kind);
    for (long i = 0; i < 4 * W(dir + 2); i++) W(nd + 8 + i) = W(dir + 8 + i);
    *d = nd;
    dir = nd;
  }
  W(dir + 2) = k;
  copy_header(dir + 4 * k + 4, *comp);
  W(dir + 4 * k + 4) = *name;
}

/* A copy of a directory with capacity equal to its count. */
f_int cpdir_(const f_int *d) {
  if (W(*d + 1) != 8) vfort_fail("Error: cpdir: bad mode");
  long count = W(*d + 2);
  long nd = words(4 * count + 8);
  for (long k = 0; k < 4 * count + 8; k++) W(nd + k) = W(*d + k);
  W(nd + 7) = count;
  return nd;
}

namespace {
// Copies the directory of the structure entry e and everything below it.
void copy_tree(long e, int level) {
  stack_guard("copy_tree");
  if (level > 20) vfort_fail("Error: structure with more than 20 levels");
  f_int d = W(e + 3);
  long nd = cpdir_(&d);
  W(e + 3) = nd;
  long count = W(nd + 2);
  for (long k = 1; k <= count; k++) {
    long x = nd + 4 * k + 4;
    if (W(x) == 1) continue;   // taken: its data stays shared
    long mode = W(x + 1);
    if (mode == 6) copy_tree(x, level + 1);
    else if (mode == 0) continue;
    else {
      f_int m = mode, n = W(x + 2), v = W(x + 3);
      long h = alcvep_(&m, &n, &v);
      W(x + 3) = W(h + 3);
    }
  }
}
}  // namespace

/* A deep copy of a value. */
f_int copys_(const f_int *h) {
  if (W(*h + 1) != 6) {
    f_int m = W(*h + 1), n = W(*h + 2), v = W(*h + 3);
    return alcvep_(&m, &n, &v);
  }
  f_int zero = 0, six = 6, v = W(*h + 3);
  long top = ientry_(&zero, &six, &zero, &v);
  copy_tree(top, 1);
  return top;
}

f_int gtmode_(const f_int *mode) {
  const char *names[] = {"unknown", "logical", "integer", "real", "double", "character", "unknown", "unknown",
                         "structure"};
  long m = *mode;
  return stack_string(m >= 1 && m <= 8 ? names[m] : "unknown");
}

/* The decimal digits of n as a new string. */
f_int i2str_(const f_int *n) {
  fort_encode_clear();
  f_int zero = 0;
  enci00_(n, &zero);
  f_int used = encbfl_ < 256 ? encbfl_ : 256;
  f_int idx = istrng_(encbfc_, &used, used);
  fort_encode_clear();
  return idx;
}

/* Removes the NA elements of a vector in place. */
void naout_(const f_int *h) {
  f_int mode = W(*h + 1);
  long n = W(*h + 2), v = W(*h + 3), kept = 0;
  for (long i = 0; i < n; i++) {
    f_int idx = v + i;
    if (navalue_(&idx, &mode)) continue;
    if (mode == 3) std::memcpy(fort_real(v + kept), fort_real(v + i), 4);
    else W(v + kept) = W(v + i);
    kept++;
  }
  W(*h + 2) = kept;
}

/* Offset (from 0) of an element of a 3- to 6-dimensional array. */
f_int iqqndx_(const f_int *dim, const f_int *i1, const f_int *i2, const f_int *i3, const f_int *i4,
              const f_int *i5, const f_int *i6) {
  long k = W(*dim + 2);
  if (k < 3 || k > 6) vfort_fail("Error: use only 3- to 6-dimensional array");
  long e = W(*dim + 3);
  const f_int *sub[6] = {i1, i2, i3, i4, i5, i6};
  long off = 0, stride = 1;
  for (long j = 0; j < k; j++) {
    off += (*sub[j] - 1) * stride;
    stride *= W(e + j);
  }
  return off;
}
