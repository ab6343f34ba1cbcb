/*
 * hash.cpp — hashing of vector elements.
 *
 * Hash per mode: logical and integer the absolute value, single and double
 * the bit pattern (0 for either zero), character `charmash`, complex both
 * parts' bits combined; taken modulo the bucket count.  Equality: integers
 * by value, floating values by bit pattern with both zeros equal, texts by
 * content, complex numbers by both parts.  Chain cells are cut from the
 * current storage frame.
 */
#include "core/builtins/hash.h"

#include <cstring>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/parse/tokens.h"

namespace {

uint64_t bits_of_double(double d) {
  if (d == 0) return 0;
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

uint64_t bits_of_single(float f) {
  if (f == 0) return 0;
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

uint64_t element_hash(const void *el, long mode) {
  switch (mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: {
      s_int v = *static_cast<const s_int *>(el);
      return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    }
    case S_MODE_SINGLE:
      return bits_of_single(*static_cast<const float *>(el));
    case S_MODE_NUMERIC:
      return bits_of_double(*static_cast<const double *>(el));
    case S_MODE_CHARACTER:
    case S_MODE_NAME: {
      const char *s = *static_cast<char *const *>(el);
      return static_cast<uint64_t>(charmash(s ? s : ""));
    }
    case S_MODE_COMPLEX: {
      const s_complex_struct *z = static_cast<const s_complex_struct *>(el);
      uint64_t a = bits_of_double(z->re), b = bits_of_double(z->im);
      return a ^ (b * 0x9e3779b97f4a7c15ULL);
    }
    case S_MODE_LIST:
      S_error_ev(S_evaluator, "Internal error in hash_function: list not set");
    default:
      S_error_ev(S_evaluator, "mode \"%s\" not valid for matching", token_name(mode, S_evaluator));
  }
}

bool element_equal(const void *a, const void *b, long mode) {
  switch (mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      return *static_cast<const s_int *>(a) == *static_cast<const s_int *>(b);
    case S_MODE_SINGLE:
      return bits_of_single(*static_cast<const float *>(a)) ==
             bits_of_single(*static_cast<const float *>(b));
    case S_MODE_NUMERIC:
      return bits_of_double(*static_cast<const double *>(a)) ==
             bits_of_double(*static_cast<const double *>(b));
    case S_MODE_CHARACTER:
    case S_MODE_NAME: {
      const char *x = *static_cast<char *const *>(a), *y = *static_cast<char *const *>(b);
      if (x == y) return true;
      if (x == s_na_string || y == s_na_string) return false;  // NA is no text
      return x && y && std::strcmp(x, y) == 0;
    }
    case S_MODE_COMPLEX: {
      const s_complex_struct *x = static_cast<const s_complex_struct *>(a);
      const s_complex_struct *y = static_cast<const s_complex_struct *>(b);
      return bits_of_double(x->re) == bits_of_double(y->re) &&
             bits_of_double(x->im) == bits_of_double(y->im);
    }
    default:
      return false;
  }
}

long width_of(long mode) {
  switch (mode) {
    case S_MODE_SINGLE: return 4;
    case S_MODE_COMPLEX: return 16;
    default: return 8;
  }
}

const void *column_element(s_object *col, long row) {
  return reinterpret_cast<const char *>(col->value.Long) + row * width_of(col->mode);
}

uint64_t row_hash(s_object *list, long row) {
  uint64_t h = 0;
  for (long c = 0; c < list->length; c++) {
    s_object *col = list->value.tree[c];
    h = h * 31 + element_hash(column_element(col, row), col->mode);
  }
  return h;
}

bool rows_equal(s_object *a, long ra, s_object *b, long rb) {
  for (long c = 0; c < a->length; c++) {
    s_object *ca = a->value.tree[c], *cb = b->value.tree[c];
    if (!element_equal(column_element(ca, ra), column_element(cb, rb), ca->mode)) return false;
  }
  return true;
}

s_hash_cell *new_cell(const void *el, s_index value, s_hash_cell *next) {
  auto *cell = static_cast<s_hash_cell *>(S_alloc(1, sizeof(s_hash_cell), S_evaluator));
  cell->element = el;
  cell->value = value;
  cell->next = next;
  return cell;
}

}  // namespace

int S_hash(const void *el, long mode, s_index *value_out, s_index *bucket_out,
           s_hash_cell **buckets, long nbuckets) {
  uint64_t b = element_hash(el, mode) % static_cast<uint64_t>(nbuckets);
  if (bucket_out) *bucket_out = b;
  for (s_hash_cell *c = buckets[b]; c; c = c->next)
    if (element_equal(c->element, el, mode)) {
      if (value_out) *value_out = c->value;
      return 1;
    }
  return 0;
}

void hash_enter(const void *el, long mode, s_index value, long bucket, s_hash_cell **buckets,
                long nbuckets) {
  if (bucket < 0) bucket = static_cast<long>(element_hash(el, mode) % static_cast<uint64_t>(nbuckets));
  for (s_hash_cell *c = buckets[bucket]; c; c = c->next)
    if (element_equal(c->element, el, mode)) {
      c->value = value;
      return;
    }
  buckets[bucket] = new_cell(el, value, buckets[bucket]);
}

int S_hash_ex(long row, long, s_index *value_out, s_index *bucket_out, s_hash_cell **buckets,
              long nbuckets, s_object *list, s_object *entered) {
  if (!list) S_error_ev(S_evaluator, "Internal error in hash_function: list not set");
  uint64_t b = row_hash(list, row) % static_cast<uint64_t>(nbuckets);
  if (bucket_out) *bucket_out = b;
  for (s_hash_cell *c = buckets[b]; c; c = c->next) {
    long r = static_cast<long>(reinterpret_cast<uintptr_t>(c->element));
    if (rows_equal(entered, r, list, row)) {
      if (value_out) *value_out = c->value;
      return 1;
    }
  }
  return 0;
}

void hash_enter_ex(long row, long, s_index value, long bucket, s_hash_cell **buckets,
                   long nbuckets, s_object *list, s_object *entered) {
  if (!list) S_error_ev(S_evaluator, "Internal error in hash_function: list not set");
  if (bucket < 0) bucket = static_cast<long>(row_hash(list, row) % static_cast<uint64_t>(nbuckets));
  for (s_hash_cell *c = buckets[bucket]; c; c = c->next) {
    long r = static_cast<long>(reinterpret_cast<uintptr_t>(c->element));
    if (rows_equal(entered, r, list, row)) {
      c->value = value;
      return;
    }
  }
  buckets[bucket] = new_cell(reinterpret_cast<const void *>(static_cast<uintptr_t>(row)), value,
                             buckets[bucket]);
}
