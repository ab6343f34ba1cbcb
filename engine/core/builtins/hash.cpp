/*
 * hash.cpp — hashing of vector elements.
 *
 * Hash per mode: logical and integer the absolute value, single and double
 * the bit pattern (0 for either zero), character `charmash`, complex both
 * parts' bits combined; taken modulo the bucket count.  Equality: integers
 * by value, floating values by bit pattern with both zeros equal, texts by
 * content, complex numbers by both parts.  Chain cells are cut from the
 * current storage frame.
 *
 * Each cell also keeps the key's bits (see hash.h), so that walking a chain
 * of integers, singles or doubles compares words in the cell instead of
 * reading every entered element back from its vector, and a chain of texts
 * compares hashes before texts.  Large tables are walked this way for every
 * element matched, and the reads of the entered elements were most of the
 * cost.
 */
#include "core/evaluator/signals.h"
#include "core/builtins/hash.h"

#include <cstdio>
#include <cstring>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/parse/tokens.h"

namespace {

// Hash of one element of an atomic mode.
uint64_t element_hash(const void *el, long mode) {
  switch (mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: {
      s_int v = *static_cast<const s_int *>(el);
      return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    }
    case S_MODE_SINGLE: {
      float f = *static_cast<const float *>(el);
      if (f == 0) return 0;  // both zeros alike
      int32_t b;
      std::memcpy(&b, &f, 4);
      return b < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(b)) : static_cast<uint64_t>(b);
    }
    case S_MODE_NUMERIC: {
      double d = *static_cast<const double *>(el);
      if (d == 0) return 0;
      int64_t b;
      std::memcpy(&b, &d, 8);
      // The pattern as a signed integer, through double precision and back.
      double v = static_cast<double>(b);
      return v >= 0 ? static_cast<uint64_t>(v) : static_cast<uint64_t>(static_cast<int64_t>(v));
    }
    case S_MODE_CHARACTER:
    case S_MODE_NAME: {
      const char *s = *static_cast<char *const *>(el);
      return static_cast<uint64_t>(charmash(s ? s : ""));
    }
    case S_MODE_COMPLEX: {
      const s_complex_struct *z = static_cast<const s_complex_struct *>(el);
      uint64_t a = 0, b = 0;
      if (z->re != 0) std::memcpy(&a, &z->re, 8);
      if (z->im != 0) std::memcpy(&b, &z->im, 8);
      return a ^ b;
    }
    case S_MODE_LIST:
      S_error_ev(S_evaluator, "Internal error in hash_function: list not set");
    default:
      S_error_ev(S_evaluator, "mode \"%s\" not valid for matching", token_name(mode, S_evaluator));
  }
}

// Floating values are equal when both are zeros (either sign) or when their
// patterns are identical, so NA matches NA and a NaN only its own pattern.
bool same_double(double a, double b) {
  if (a == 0) return b == 0;
  return std::memcmp(&a, &b, 8) == 0;
}
bool same_single(float a, float b) {
  if (a == 0) return b == 0;
  return std::memcmp(&a, &b, 4) == 0;
}

bool element_equal(const void *a, const void *b, long mode) {
  switch (mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      return *static_cast<const s_int *>(a) == *static_cast<const s_int *>(b);
    case S_MODE_SINGLE:
      return same_single(*static_cast<const float *>(a), *static_cast<const float *>(b));
    case S_MODE_NUMERIC:
      return same_double(*static_cast<const double *>(a), *static_cast<const double *>(b));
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
      return same_double(x->re, y->re) && same_double(x->im, y->im);
    }
    default:
      S_error_ev(S_evaluator, "mode \"%s\" not valid for matching", token_name(mode, S_evaluator));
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

bool row_mode_ok(long m) {
  return m == S_MODE_LOGICAL || m == S_MODE_INTEGER || m == S_MODE_SINGLE || m == S_MODE_NUMERIC ||
         m == S_MODE_CHARACTER || m == S_MODE_COMPLEX;
}

// Hash of a row: each column's element hash mixed into a rotating word.
uint64_t row_hash(s_object *list, long row) {
  if (!list) S_error_ev(S_evaluator, "Internal error in hash_function: list not set");
  uint64_t h = 0;
  for (long c = 0; c < list->length; c++) {
    s_object *col = list->value.tree[c];
    if (!col || !row_mode_ok(col->mode))
      S_error_ev(S_evaluator, "Internal error in hash_function: Illegal mode (%s) in column %ld",
                 token_name(col ? col->mode : 0, S_evaluator), c + 1);
    h = ((h << 2) | (h >> 30)) ^ element_hash(column_element(col, row), col->mode);
  }
  return h;
}

// Row ra of the columns a against row rb of the columns b.
bool rows_equal(s_object *a, long ra, s_object *b, long rb) {
  if (!b) S_error_ev(S_evaluator, "Internal error in find_any: list not set");
  if (!a) S_error_ev(S_evaluator, "Internal error in find_any: x not set");
  if (a->length != b->length)
    S_error_ev(S_evaluator, "Internal error in find_any: x and list have different lengths (%ld, %ld)",
               a->length, b->length);
  for (long c = 0; c < a->length; c++) {
    s_object *ca = a->value.tree[c], *cb = b->value.tree[c];
    if (!ca || !row_mode_ok(ca->mode))
      S_error_ev(S_evaluator, "Internal error in find_any: illegal mode (%s) for column %ld",
                 token_name(ca ? ca->mode : 0, S_evaluator), c + 1);
    if (!element_equal(column_element(ca, ra), column_element(cb, rb), ca->mode)) return false;
  }
  return true;
}

// The bucket of a hash: the hash modulo the table length, by a multiply
// with the length's reciprocal (kept for the last length seen, as tables
// are used for many lookups in a row) instead of a division.  The
// reciprocal is ceil(2^128 / tlen); the remainder is the high word of the
// low 128 bits of hash * reciprocal multiplied by tlen.  Like `plast`, the
// kept reciprocal belongs to the one evaluator thread.
uint64_t bucket_tlen = 0;
unsigned __int128 bucket_reciprocal = 0;

inline uint64_t bucket_of(uint64_t h, uint64_t tlen) {
  if (tlen != bucket_tlen) {
    if (tlen < 2) return 0;
    bucket_reciprocal = ~static_cast<unsigned __int128>(0) / tlen + 1;
    bucket_tlen = tlen;
  }
  unsigned __int128 low = bucket_reciprocal * h;
  unsigned __int128 bottom = (static_cast<unsigned __int128>(static_cast<uint64_t>(low)) * tlen) >> 64;
  unsigned __int128 top = static_cast<unsigned __int128>(static_cast<uint64_t>(low >> 64)) * tlen;
  return static_cast<uint64_t>((bottom + top) >> 64);
}

// The key bits of an element: equal elements have equal bits, and for
// integers, singles and doubles equal bits mean equal elements.
inline uint64_t key_bits(const void *el, long mode) {
  switch (mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      return static_cast<uint64_t>(*static_cast<const s_int *>(el));
    case S_MODE_SINGLE: {
      float f = *static_cast<const float *>(el);
      uint32_t b = 0;
      if (f != 0) std::memcpy(&b, &f, 4);
      return b;
    }
    case S_MODE_NUMERIC: {
      double d = *static_cast<const double *>(el);
      uint64_t b = 0;
      if (d != 0) std::memcpy(&b, &d, 8);
      return b;
    }
    case S_MODE_CHARACTER:
    case S_MODE_NAME:
      return element_hash(el, mode);
    default:
      return 0;
  }
}

// True when the bits alone decide equality for the mode.
inline bool bits_decide(long mode) {
  return mode == S_MODE_LOGICAL || mode == S_MODE_INTEGER || mode == S_MODE_SINGLE ||
         mode == S_MODE_NUMERIC;
}
inline bool bits_screen(long mode) { return mode == S_MODE_CHARACTER || mode == S_MODE_NAME; }

s_hash_cell *new_cell(const void *el, s_index value, s_hash_cell *next, uint64_t bits) {
  auto *cell = static_cast<s_hash_cell *>(S_alloc(1, sizeof(s_hash_cell), S_evaluator));
  cell->element = el;
  cell->value = value;
  cell->next = next;
  cell->key_bits = bits;
  return cell;
}

// The cell in the chain that holds an element equal to el (with key bits
// bits), or null.
inline s_hash_cell *chain_find(s_hash_cell *c, const void *el, long mode, uint64_t bits) {
  if (bits_decide(mode)) {
    for (; c; c = c->next)
      if (c->key_bits == bits) return c;
  } else if (bits_screen(mode)) {
    for (; c; c = c->next)
      if (c->key_bits == bits && element_equal(c->element, el, mode)) return c;
  } else {
    for (; c; c = c->next)
      if (element_equal(c->element, el, mode)) return c;
  }
  return nullptr;
}

// The hash of an element from its key bits where they hold all of it.
inline uint64_t hash_of(const void *el, long mode, uint64_t bits) {
  switch (mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: {
      s_int v = static_cast<s_int>(bits);
      return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    }
    case S_MODE_CHARACTER:
    case S_MODE_NAME:
      return bits;
    default:
      return element_hash(el, mode);
  }
}

}  // namespace

s_hash_cell *plast = nullptr;

uint64_t hash_function(const void *key, long mode, s_object *x_columns) {
  if (mode == S_MODE_LIST)
    return row_hash(x_columns, static_cast<long>(reinterpret_cast<uintptr_t>(key)));
  return element_hash(key, mode);
}

int find_any(const void *a, const void *b, long mode, s_object *x_columns,
             s_object *table_columns) {
  if (mode == S_MODE_LIST)
    return rows_equal(x_columns, static_cast<long>(reinterpret_cast<uintptr_t>(a)), table_columns,
                      static_cast<long>(reinterpret_cast<uintptr_t>(b)));
  return element_equal(a, b, mode);
}

namespace {

// Lookups come in runs over the elements of one vector, and in a large
// table each one waits for two cache misses (the chain head, then its first
// cell).  A lookup therefore asks the memory system ahead of time for the
// chain head of the element kPrefetchAhead * 2 places further on and for
// the first cell of the one kPrefetchAhead places on.  Those elements are
// read only when they lie in the same memory page as this one, so the reads
// can never fault; where they lie past the end of the vector the values are
// meaningless but serve only as prefetch hints, which never change results.
// Tables smaller than kPrefetchTable stay in the caches and are not worth it.
constexpr long kPrefetchAhead = 8, kPrefetchTable = 1L << 16;

inline void prefetch_ahead(const void *el, long mode, s_hash_cell **buckets, long nbuckets) {
#if defined(__SANITIZE_ADDRESS__)
  // The look-ahead reads past the vector on purpose; the address checker
  // would report each such read, so checked builds do without the hints.
  (void)el, (void)mode, (void)buckets, (void)nbuckets;
  return;
#endif
  uintptr_t a = reinterpret_cast<uintptr_t>(el);
  if (((a + 16 * kPrefetchAhead) ^ a) >> 12) return;  // not within this 4 KB page
  const char *p = static_cast<const char *>(el);
  const void *far = p + 16 * kPrefetchAhead, *near = p + 8 * kPrefetchAhead;
  uint64_t hf, hn;
  if (mode == S_MODE_INTEGER || mode == S_MODE_LOGICAL) {
    s_int vf = *static_cast<const s_int *>(far), vn = *static_cast<const s_int *>(near);
    hf = vf < 0 ? 0 - static_cast<uint64_t>(vf) : static_cast<uint64_t>(vf);
    hn = vn < 0 ? 0 - static_cast<uint64_t>(vn) : static_cast<uint64_t>(vn);
  } else if (mode == S_MODE_NUMERIC) {
    hf = element_hash(far, mode);
    hn = element_hash(near, mode);
  } else {
    return;
  }
  uint64_t tlen = static_cast<uint64_t>(nbuckets);
  __builtin_prefetch(&buckets[bucket_of(hf, tlen)]);
  if (s_hash_cell *h = buckets[bucket_of(hn, tlen)]) __builtin_prefetch(h);
}

}  // namespace

int S_hash(const void *el, long mode, s_index *value_out, s_index *bucket_out,
           s_hash_cell **buckets, long nbuckets) {
  if (nbuckets >= kPrefetchTable) prefetch_ahead(el, mode, buckets, nbuckets);
  uint64_t bits = key_bits(el, mode);
  uint64_t b = bucket_of(hash_of(el, mode, bits), static_cast<uint64_t>(nbuckets));
  if (bucket_out) *bucket_out = b;
  s_hash_cell *c = chain_find(buckets[b], el, mode, bits);
  if (!c) return 0;
  if (value_out) *value_out = c->value;
  plast = c;
  return 1;
}

void hash_enter(const void *el, long mode, s_index value, long bucket, s_hash_cell **buckets,
                long nbuckets) {
  uint64_t bits = key_bits(el, mode);
  if (bucket < 0) bucket = static_cast<long>(bucket_of(hash_of(el, mode, bits), static_cast<uint64_t>(nbuckets)));
  else if (bucket >= nbuckets) bucket %= nbuckets;
  if (s_hash_cell *c = chain_find(buckets[bucket], el, mode, bits)) {
    c->value = value;
    return;
  }
  buckets[bucket] = new_cell(el, value, buckets[bucket], bits);
}

int S_hash_ex(long row, long, s_index *value_out, s_index *bucket_out, s_hash_cell **buckets,
              long nbuckets, s_object *list, s_object *entered) {
  if (!list) S_error_ev(S_evaluator, "Internal error in hash_function: list not set");
  uint64_t b = row_hash(list, row) % static_cast<uint64_t>(nbuckets);
  if (bucket_out) *bucket_out = b;
  for (s_hash_cell *c = buckets[b]; c; c = c->next) {
    long r = static_cast<long>(reinterpret_cast<uintptr_t>(c->element));
    if (rows_equal(list, row, entered, r)) {
      if (value_out) *value_out = c->value;
      plast = c;
      return 1;
    }
  }
  return 0;
}

void hash_enter_ex(long row, long, s_index value, long bucket, s_hash_cell **buckets,
                   long nbuckets, s_object *list, s_object *entered) {
  if (!list) S_error_ev(S_evaluator, "Internal error in hash_function: list not set");
  if (bucket < 0) bucket = static_cast<long>(row_hash(list, row) % static_cast<uint64_t>(nbuckets));
  else if (bucket >= nbuckets) bucket %= nbuckets;
  for (s_hash_cell *c = buckets[bucket]; c; c = c->next) {
    long r = static_cast<long>(reinterpret_cast<uintptr_t>(c->element));
    if (rows_equal(list, row, entered, r)) {
      c->value = value;
      return;
    }
  }
  buckets[bucket] = new_cell(reinterpret_cast<const void *>(static_cast<uintptr_t>(row)), value,
                             buckets[bucket], 0);
}

// Text of a character key: entries hold the address of the string slot.
static const char *key_text(const void *key) { return *static_cast<char *const *>(key); }

int do_hash(const char *string, s_hash_cell **entry_out, long *hash_cache, s_hash_cell **table,
            long tlen, const void **key_out) {
  if (tlen < 1) return 0;
  long b;
  if (*hash_cache < 0) {
    *hash_cache = static_cast<long>(static_cast<uint64_t>(charmash(string ? string : "")) & 0x7fffffffffffffffULL);
    b = *hash_cache % tlen;
  } else {
    b = *hash_cache >= tlen ? *hash_cache % tlen : *hash_cache;
  }
  for (s_hash_cell *c = table[b]; c; c = c->next)
    if (name_eq(key_text(c->element), string)) {
      if (entry_out) *entry_out = c;
      plast = c;
      if (key_out) *key_out = c->element;
      return 1;
    }
  return 0;
}

int un_hash(const char *string, long mode, s_hash_cell **table, long tlen, s_evaluator *ev) {
  stack_guard("un_hash");
  s_index bucket;
  if (!S_hash(&string, mode, nullptr, &bucket, table, tlen)) return 0;
  for (s_hash_cell **link = &table[bucket]; *link; link = &(*link)->next)
    if (name_eq(key_text((*link)->element), string)) {
      *link = (*link)->next;
      return 1;
    }
  S_error_ev(ev, "System error: un_hash(): cant find \"%s\"", string);
}

void hash_dump(s_hash_cell **table, long tlen, int strings) {
  if (tlen < 1) return;
  long entries = 0, chains = 0;
  for (long b = 0; b < tlen; b++) {
    if (table[b]) chains++;
    for (s_hash_cell *c = table[b]; c; c = c->next) entries++;
  }
  std::fprintf(stderr, "Table length %d, %d entries in %d chains (%g%% collisions)\n",
               static_cast<int>(tlen), static_cast<int>(entries), static_cast<int>(chains),
               entries ? (entries - chains) * 100.0 / entries : 0.0);
  for (long b = 0; b < tlen; b++) {
    if (!table[b]) continue;
    std::fprintf(stderr, "Chain at %d: ", static_cast<int>(b));
    for (s_hash_cell *c = table[b]; c; c = c->next) {
      if (strings) std::fprintf(stderr, " %s", key_text(c->element));
      else std::fprintf(stderr, " %ld", static_cast<long>(reinterpret_cast<uintptr_t>(c->element)));
    }
    std::fprintf(stderr, "\n");
  }
  std::fflush(stderr);
}
