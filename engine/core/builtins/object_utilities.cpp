/*
 * object_utilities.cpp — small services reached from S code and from the
 * coercion code: raw vectors from hexadecimal words, the table of engine
 * record sizes (raw storage sized like an engine record), the identity test
 * of two objects, reading a text as a logical value, and the generalised
 * transpose of an array's data in place.
 */
#include "core/evaluator/signals.h"
#include "core/builtins/call_builders.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/builtins/mode_size.h"
#include "core/builtins/object_util.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/memory/append.h"
#include "core/memory/heap.h"

using namespace vsub;

namespace {
// Made by the first store and kept in the permanent frame, so sizes outlast the call that entered
// them.
s_name_table *struct_size_table = nullptr;
}

// The structure-size table goes at shut-down.
extern "C" S_EXPORT void struct_size_tableCleanup(void) {
  if (struct_size_table) name_tableDelete(struct_size_table, nullptr);
  // Reset so that a later lookup finds no table and a later store makes a new one.
  struct_size_table = nullptr;
}

s_object *S_raw_data(s_object *, s_object *args, s_evaluator *ev) {
  if (args->length != 2) S_error_ev(ev, "expected 2 arguments, not %ld", args->length);
  long n = long_value(args->value.tree[0], nullptr, ev);
  s_object *words = args->value.tree[1];
  // Rounds up to whole words of four bytes: 5 bytes need 2 words.
  long want = (n + 3) / 4;
  if (words->mode != S_MODE_CHARACTER || words->length != want)
    S_error_ev(ev, "Inconsistent lengths for raw data: claimed %ld chars, implying %ld data items, but got %ld",
               n, want, words->length);
  // Room is made for whole words, as the last copy writes four bytes even when fewer are wanted.
  // The length is cut to n only afterwards: for n = 5, 8 bytes are written and 5 are kept.
  s_object *r = alcvec(S_MODE_RAW, want * 4, ev);
  unsigned char *b = reinterpret_cast<unsigned char *>(r->value.Long);
  for (long k = 0; k < want; k++) {
    unsigned int v = 0;
    std::sscanf(words->value.Char[k] ? words->value.Char[k] : "0", "%x", &v);
    uint32_t w = v;
    std::memcpy(b + 4 * k, &w, 4);  // machine byte order
  }
  r->length = n;
  return r;
}

// Sizes must be positive because get_structure_size answers 0 for a name that is not stored.
void store_structure_size(const char *name, long size, s_evaluator *ev) {
  if (size <= 0) S_error_ev(ev, "need a size > 0 for \"%s\": got %ld", name, size);
  if (!struct_size_table) struct_size_table = name_table_alloc(25, S_FRAME_PERMANENT, ev, 1.5);
  s_name *nm = make_name(name, ev);
  int where = 0;
  // A size stored earlier is replaced by removing the old entry first. The lookup is then
  // repeated, since the slot to enter at must be that of the table after the removal.
  if (name_lookup(nm, struct_size_table, &where)) name_unhash(nm, struct_size_table, ev);
  name_lookup(nm, struct_size_table, &where);
  name_enter(nm, struct_size_table, where, static_cast<s_index>(size), ev);
}

long get_structure_size(const char *name) {
  if (!struct_size_table) return 0;
  long probe = -1;
  int where = 0;
  return static_cast<long>(text_lookup(name, &probe, struct_size_table, &where, S_evaluator));
}

void init_struct_table(s_evaluator *ev) {
  store_structure_size("s_object", 80, ev);
  store_structure_size("s_connection", 176, ev);
}

// A character argument is looked up as a record name, so "s_object" gives 80 raw bytes; other
// arguments are taken as the number of bytes itself.
s_object *s_c_raw(s_object *spec) {
  s_evaluator *ev = S_evaluator;
  long n;
  if (spec->mode == S_MODE_CHARACTER) {
    if (!struct_size_table) init_struct_table(ev);
    const char *name = spec->length > 0 ? spec->value.Char[0] : "";
    n = get_structure_size(name);
    if (n == 0) S_error_ev(ev, "structure \"%s\" has not been stored in the structure size table", name);
  } else {
    n = long_value(spec, nullptr, ev);
    if (n < 1) S_error_ev(ev, "need a positive size for the data, got %ld", n);
  }
  return alcvec(S_MODE_RAW, n, ev);
}

namespace {
bool identical(s_object *a, s_object *b) {
  stack_guard("identical");
  if (a == b) return true;
  // Headers over one data block, as share_header makes them, are settled here without a walk
  // through the elements.
  if (a->value.Long == b->value.Long && a->length == b->length) return true;
  // Classes are compared by record, not by name. Equal lengths and modes are what allow the loops
  // and the memcmp below to use a's for both objects.
  if (a->Class != b->Class || a->length != b->length || a->mode != b->mode) return false;
  if (a->mode == S_MODE_NAME) return a->value.name == b->value.name;
  if (a->length == 0) return true;
  if (s_has_components(a->mode)) {
    for (long i = 0; i < a->length; i++)
      if (!identical(a->value.tree[i], b->value.tree[i])) return false;
    return true;
  }
  if (a->mode == S_MODE_CHARACTER) {
    // A null string pointer compares as an empty string.
    for (long i = 0; i < a->length; i++)
      if (!name_eq(a->value.Char[i] ? a->value.Char[i] : "", b->value.Char[i] ? b->value.Char[i] : ""))
        return false;
    return true;
  }
  // Compares bytes, not numbers: NaNs with the same bits are identical, while 0.0 and -0.0 are
  // not.
  return std::memcmp(a->value.Long, b->value.Long, static_cast<size_t>(a->length * mode_size(a->mode))) == 0;
}
}  // namespace

s_object *s_identical_objects(s_object *a, s_object *b) {
  s_object *r = alcvec(S_MODE_LOGICAL, 1, S_evaluator);
  r->value.Long[0] = identical(a, b);
  return r;
}

// The return value tells whether the text could be read, and *value is NA both for the text "NA"
// (return 1) and for unreadable text (return 0), so callers must look at both.
int S_char_to_lgl(const char *text, s_int *value) {
  *value = S_INT_NA;
  if (!text || !*text) return 0;
  // Tested before the change to upper case, so only capitals mean NA: "true" reads as 1 but "na"
  // is unreadable.
  if (std::strcmp(text, "NA") == 0) return 1;
  std::string up;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (const char *p = text; *p; p++) up += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  if (up == "T" || up == "TRUE") {
    *value = 1;
    return 1;
  }
  if (up == "F" || up == "FALSE") {
    *value = 0;
    return 1;
  }
  return 0;
}

// Dimension k of the result is dimension perm[k] of the input, counted from 0, with the first
// dimension varying fastest. Only the data are rearranged; dims is left as it was, so the caller
// has to permute the extents.
void gt(char *data, s_int *size, s_int *dims, s_int *ndims, s_int *perm) {
  const s_arg_check check("gt");
  long nd = check.size(ndims, "ndims"), w = check.size(size, 1, "size");
  if (nd < 2) return;
  check(dims, static_cast<double>(nd), "dims");
  check(perm, static_cast<double>(nd), "perm");
  // The data hold the product of the extents, each value size bytes wide
  // (the interface counts the values of the vector it was given, 8 bytes
  // each); every extent is a size and the permutation names each
  // dimension once, so that no position falls outside the data.
  double extent = 1;
  std::vector<char> seen(static_cast<size_t>(nd), 0);
  for (long k = 0; k < nd; k++) {
    extent *= static_cast<double>(check.size(dims + k, "dims"));
    // The range tests must come first, as perm[k] then indexes seen. In-range values without a
    // repeat, nd of them, make a permutation.
    if (perm[k] < 0 || perm[k] >= nd || seen[static_cast<size_t>(perm[k])]++)
      S_error("gt: argument perm must be a permutation of 0 to %ld", nd - 1);
  }
  // The check counts values of 8 bytes: 6 elements of size 4 are 24 bytes, or 3 values.
  check(data, extent * static_cast<double>(w) / 8, "data");
  if (extent < 1) return;
  long total = static_cast<long>(extent);
  std::vector<long> stride(nd);
  long st = 1;
  for (long k = 0; k < nd; k++) {
    // Strides count elements, not bytes; extents 2 and 3 give strides 1 and 2.
    stride[k] = st;
    st *= dims[k];
  }
  // The result is built apart, because writing into data directly would overwrite elements still
  // to be read.
  std::vector<char> buf(static_cast<size_t>(total * w));
  for (long j = 0; j < total; j++) {
    // Splits the output position j into subscripts, using the permuted extents, and adds up the
    // matching input strides. With dims 2, 3 and perm 1, 0, j = 4 gives 4 % 3 = 1 times stride 2,
    // then q = 1 gives 1 % 2 = 1 times stride 1, so src is 3.
    long q = j, src = 0;
    for (long k = 0; k < nd; k++) {
      long e = dims[perm[k]];
      src += (q % e) * stride[perm[k]];
      q /= e;
    }
    std::memcpy(buf.data() + j * w, data + src * w, static_cast<size_t>(w));
  }
  std::memcpy(data, buf.data(), buf.size());
}
