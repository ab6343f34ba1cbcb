/*
 * extract.cpp — the extraction entry point and x[i] extraction.
 *
 * S_extract switches on the evaluator's operation index ("[", "[[", "$",
 * "attr", "mode", "length", "names", "dim", "dimnames", "tsp", "levels",
 * "attributes", "storage.mode").  subset drives x[...] and x[...] <- v:
 * it builds the index record and hands it to extract or replace.  extract
 * copies the selected elements (vextract, one block move per run) and gives
 * the result names, dim and dimnames as the subscripts imply, dropping
 * extents of 1 when asked.  Positions past the end read as NA (the empty
 * string for character data, NULL for list components).
 *
 * The usual simple cases skip the index record: whole positions inside a
 * plain vector (one, several, or one left out), a logical mask of a plain
 * vector, one column or one element of a plain matrix.  Each gives what the
 * record would and leaves everything else to the general way.
 */
#include "core/evaluator/signals.h"
#include "core/builtins/subscript.h"

#include <cstring>
#include <string>

#include <emmintrin.h>

#include "core/builtins/attributes.h"
#include "core/builtins/combine.h"
#include "core/builtins/na.h"
#include "core/builtins/object_util.h"
#include "core/builtins/string_subset.h"
#include "core/databases/lookup.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/memory/string_class.h"

using namespace vsub;

const char *const Extract_names[] = {"<undefined>", "[",      "@",          "[[",   "attr",
                                     "mode",        "length", "$",          "names", "[",
                                     "dim",         "dimnames", "tsp",      "levels", "attributes",
                                     "storage.mode", "class", "el",         nullptr};
const int Any_obj_ok[] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0};

namespace {

// True when structure x holds only its data and its names, as a named
// vector does: it has no dim, levels or other attribute to look for (a
// class with slots finds attributes by slot, a string object by its own).
bool data_and_names_only(s_object *x, s_evaluator *ev) {
  if (!is_structure(x) || x->length != 2) return false;
  s_object *d = x->value.tree[0], *n = x->value.tree[1];
  if (!d || !n || !n->name) return false;
  const char *nn = n->name, *names = Names_name->text;
  if (nn != names && (nn[0] != names[0] || (nn[0] && nn[1] != names[1]) || std::strcmp(nn, names) != 0))
    return false;
  s_class *cls = x->Class;
  if (cls && cls->slots_table && name_table_entries(cls->slots_table) > 0) return false;
  const char *dn = d->name;
  if (dn && *dn && std::strcmp(dn, ".Data") != 0) return false;
  return !is_string_object(x, ev);
}

// Writes the missing value of an atomic mode into element k of v.
inline void put_missing(s_object *v, long k, s_evaluator *ev) {
  switch (v->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: v->value.Long[k] = S_INT_NA; break;
    case S_MODE_NUMERIC: v->value.Double[k] = dNA; break;
    case S_MODE_SINGLE: v->value.Float[k] = sNA; break;
    case S_MODE_COMPLEX: v->value.Complex[k] = {dNA, dNA}; break;
    case S_MODE_CHARACTER: v->value.Char[k] = const_cast<char *>(Empty_name->text); break;
    case S_MODE_RAW: S_error_ev(ev, "NA's meaningless in raw data");
    default: v->value.tree[k] = alcvec(S_MODE_NULL, 0, ev); break;
  }
}

long names_length(s_object *nm) {
  return absent(nm) || nm->mode != S_MODE_CHARACTER ? 0 : nm->length;
}

// x[mask] for a plain logical, integer or numeric vector (no attributes, not
// mapped) and a logical mask of the same length without NA: the selected
// elements are counted, then copied straight from the mask without an index
// record, which for a scattered mask would be as large as the result.  The
// result is what the index record would give; any other case is left to the
// general way (nullptr).
constexpr long kMaskDirectMin = 64;

s_object *mask_extract(s_object *x, s_object *s, s_evaluator *ev, long min_length = kMaskDirectMin) {
  if (absent(x) || absent(s) || is_structure(x) || x->map || s->mode != S_MODE_LOGICAL) return nullptr;
  if (x->mode != S_MODE_LOGICAL && x->mode != S_MODE_INTEGER && x->mode != S_MODE_NUMERIC) return nullptr;
  const long n = x->length;
  if (n < min_length || n < 1 || s->length != n || !x->value.Long || !s->value.Long) return nullptr;
  const s_int *m = s->value.Long;
  // Count the selected elements and look for NA two at a time: a 64-bit
  // element is zero (or NA) when both its 32-bit halves are.
  const __m128i zero = _mm_setzero_si128(), na_bits = _mm_set1_epi64x(S_INT_NA);
  __m128i zeros = _mm_setzero_si128(), nas = _mm_setzero_si128();
  long i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m + i));
    __m128i z = _mm_cmpeq_epi32(v, zero), e = _mm_cmpeq_epi32(v, na_bits);
    z = _mm_and_si128(z, _mm_shuffle_epi32(z, 0xB1));  // 0xB1 swaps the halves
    e = _mm_and_si128(e, _mm_shuffle_epi32(e, 0xB1));
    zeros = _mm_sub_epi64(zeros, z);  // an all-ones lane counts one
    nas = _mm_or_si128(nas, e);
  }
  int64_t lanes[2];
  _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), zeros);
  long k = i - static_cast<long>(lanes[0] + lanes[1]);
  bool na = _mm_movemask_epi8(nas) != 0;
  for (; i < n; i++) {
    k += m[i] != 0;
    na |= m[i] == S_INT_NA;
  }
  if (na) return nullptr;
  long last = n - 1;
  while (last >= 0 && m[last] == 0) last--;
  s_object *out = alcvec_u(x->mode, k, ev);
  const int64_t *src = reinterpret_cast<const int64_t *>(x->value.Long);
  int64_t *dst = reinterpret_cast<int64_t *>(out->value.Long);
  // Up to the last selected element the count written so far is below k,
  // so the unconditional store stays inside the result.
  long j = 0;
  for (long i = 0; i <= last; i++) {
    dst[j] = src[i];
    j += m[i] != 0;
  }
  return out;
}

// x[i] for a plain vector of numbers (no attributes, not mapped) and one
// position i inside it: the element itself, without an index record.
// Anything else is left to the general way (nullptr).
s_object *scalar_extract(s_object *x, s_object *s, s_evaluator *ev) {
  if (!int_index_shortcut || absent(x) || absent(s) || is_structure(x) || is_structure(s) || x->map ||
      s->length != 1 || !x->value.Long)
    return nullptr;
  const int mode = x->mode;
  if (mode != S_MODE_LOGICAL && mode != S_MODE_INTEGER && mode != S_MODE_NUMERIC &&
      mode != S_MODE_SINGLE && mode != S_MODE_COMPLEX)
    return nullptr;
  s_int p;
  if (s->mode == S_MODE_INTEGER) {
    p = s->value.Long[0];
  } else if (s->mode == S_MODE_NUMERIC) {
    const double v = s->value.Double[0];
    if (!(v >= 1 && v < 9.0e15) || v != static_cast<double>(static_cast<s_int>(v))) return nullptr;
    p = static_cast<s_int>(v);
  } else {
    return nullptr;
  }
  if (p < 1 || p > x->length) return nullptr;
  const long w = elt_size(mode);
  s_object *out = alcvec_u(mode, 1, ev);
  std::memcpy(out->value.Long, reinterpret_cast<const char *>(x->value.Long) + (p - 1) * w,
              static_cast<size_t>(w));
  out->name = nullptr;
  return out;
}

// x[i] for a plain vector of numbers (no attributes, not mapped) and a plain
// integer or numeric index vector of two or more whole positions, all inside
// x: the elements gathered directly, without an index record.  Anything else
// (NA, zero, negative or fractional positions, positions past the end, names)
// is left to the general way (nullptr).
s_object *positions_extract(s_object *x, s_object *s, s_evaluator *ev) {
  if (!int_index_shortcut || absent(x) || absent(s) || is_structure(x) || is_structure(s) || x->map ||
      s->length < 2 || !x->value.Long || !s->value.Long)
    return nullptr;
  const int mode = x->mode;
  if (mode != S_MODE_LOGICAL && mode != S_MODE_INTEGER && mode != S_MODE_NUMERIC &&
      mode != S_MODE_SINGLE && mode != S_MODE_COMPLEX && mode != S_MODE_CHARACTER)
    return nullptr;
  const long n = x->length, k = s->length;
  if (s->mode == S_MODE_INTEGER) {
    const s_int *p = s->value.Long;
    for (long j = 0; j < k; j++)
      if (p[j] < 1 || p[j] > n) return nullptr;  // NA is past any end
  } else if (s->mode == S_MODE_NUMERIC) {
    const double *d = s->value.Double;
    for (long j = 0; j < k; j++)
      if (!(d[j] >= 1 && d[j] <= static_cast<double>(n)) ||
          d[j] != static_cast<double>(static_cast<s_int>(d[j])))
        return nullptr;
  } else {
    return nullptr;
  }
  s_object *out = alcvec_u(mode, k, ev);
  const long w = elt_size(mode);
  const char *src = reinterpret_cast<const char *>(x->value.Long);
  if (w == 8) {
    const int64_t *from = reinterpret_cast<const int64_t *>(src);
    int64_t *to = reinterpret_cast<int64_t *>(out->value.Long);
    if (s->mode == S_MODE_INTEGER)
      for (long j = 0; j < k; j++) to[j] = from[s->value.Long[j] - 1];
    else
      for (long j = 0; j < k; j++) to[j] = from[static_cast<s_int>(s->value.Double[j]) - 1];
  } else {
    char *to = reinterpret_cast<char *>(out->value.Long);
    for (long j = 0; j < k; j++) {
      s_int p = s->mode == S_MODE_INTEGER ? s->value.Long[j] : static_cast<s_int>(s->value.Double[j]);
      std::memcpy(to + j * w, src + (p - 1) * w, static_cast<size_t>(w));
    }
  }
  // strings the frame may release are copied, as vextract does
  if (mode == S_MODE_CHARACTER && S_is_env_removable_char(ev)) S_copy_strings(out, out, ev);
  out->name = nullptr;
  return out;
}

// x[-k] for a plain vector of numbers or strings (no attributes, not mapped)
// and one plain integer or numeric scalar -k with k a whole position inside
// x: every element but the k-th, copied in two moves without an index
// record.  Anything else is left to the general way (nullptr).
s_object *drop_one_extract(s_object *x, s_object *s, s_evaluator *ev) {
  if (!int_index_shortcut || absent(x) || absent(s) || is_structure(x) || is_structure(s) || x->map ||
      s->length != 1 || !x->value.Long || !s->value.Long)
    return nullptr;
  const int mode = x->mode;
  if (mode != S_MODE_LOGICAL && mode != S_MODE_INTEGER && mode != S_MODE_NUMERIC &&
      mode != S_MODE_SINGLE && mode != S_MODE_COMPLEX && mode != S_MODE_CHARACTER)
    return nullptr;
  const long n = x->length;
  s_int k;
  if (s->mode == S_MODE_INTEGER) {
    k = s->value.Long[0];
    if (k == S_INT_NA) return nullptr;
  } else if (s->mode == S_MODE_NUMERIC) {
    const double v = s->value.Double[0];
    if (!(v <= -1 && v > -9.0e15) || v != static_cast<double>(static_cast<s_int>(v))) return nullptr;
    k = static_cast<s_int>(v);
  } else {
    return nullptr;
  }
  if (k > -1 || k < -n) return nullptr;
  k = -k;
  const long w = elt_size(mode);
  s_object *out = alcvec_u(mode, n - 1, ev);
  const char *src = reinterpret_cast<const char *>(x->value.Long);
  char *dst = reinterpret_cast<char *>(out->value.Long);
  if (k > 1) std::memcpy(dst, src, static_cast<size_t>((k - 1) * w));
  if (k < n) std::memcpy(dst + (k - 1) * w, src + k * w, static_cast<size_t>((n - k) * w));
  // strings the frame may release are copied, as vextract does
  if (mode == S_MODE_CHARACTER && S_is_env_removable_char(ev)) S_copy_strings(out, out, ev);
  out->name = nullptr;
  return out;
}

// True when structure x holds its data and its dim (as found) and nothing
// else, so that it has no levels, names or dimnames to look for (a class
// with slots finds those by slot).
bool data_and_dim_only(s_object *x, s_object *data, s_object *dim) {
  if (x->length != 2 || x->value.tree[1] != dim || x->value.tree[0] != data) return false;
  s_class *cls = x->Class;
  const char *dname = data->name;
  return (!dname || !*dname || std::strcmp(dname, ".Data") == 0) &&
         (!cls || !cls->slots_table || name_table_entries(cls->slots_table) == 0);
}

// The data of a matrix x of nr rows and nc columns when it is a plain block
// of numbers (logical, integer, single, double or complex) exactly that
// long, else null.
s_object *matrix_numbers(s_object *x, s_int nr, s_int nc, s_evaluator *ev) {
  s_object *data = x_data_slot(x, nullptr, ev);
  if (absent(data) || data->map || !data->value.Long) return nullptr;
  const int mode = data->mode;
  if (mode != S_MODE_LOGICAL && mode != S_MODE_INTEGER && mode != S_MODE_NUMERIC &&
      mode != S_MODE_SINGLE && mode != S_MODE_COMPLEX)
    return nullptr;
  if (nr > data->length / nc || nr * nc != data->length) return nullptr;
  return data;
}

// m[, j] for a matrix of numbers and one column number j, dropping to a
// vector: the column is one contiguous block of the data, copied in one
// move, without index records.  Row names, when the matrix has them, become
// the names of the result, as the general way gives them.  Anything else
// (other subscripts, drop = F, one row, levels or names, strings or
// components, mapped data, an inconsistent structure) is left to the general way
// (nullptr).
s_object *column_extract(s_object *x, s_object **subs, s_object *dim, s_evaluator *ev) {
  if (!is_structure(x)) return nullptr;
  s_object *rows = subs[0], *j = subs[1];
  if (rows && rows != S_void && rows->mode != S_MODE_MISSING) return nullptr;
  if (absent(j) || j->length != 1 || is_structure(j)) return nullptr;
  s_int col;
  if (j->mode == S_MODE_INTEGER) {
    col = j->value.Long[0];
  } else if (j->mode == S_MODE_NUMERIC) {
    double v = j->value.Double[0];
    if (!(v >= 1 && v < 9.0e15) || v != static_cast<double>(static_cast<s_int>(v))) return nullptr;
    col = static_cast<s_int>(v);
  } else {
    return nullptr;
  }
  if (absent(dim) || dim->mode != S_MODE_INTEGER || dim->length != 2) return nullptr;
  const s_int nr = dim->value.Long[0], nc = dim->value.Long[1];
  if (nr < 2 || nc < 1 || col < 1 || col > nc) return nullptr;
  s_object *data = matrix_numbers(x, nr, nc, ev);
  if (!data) return nullptr;
  const int mode = data->mode;
  // A plain matrix holds its data and its dim and nothing else: no levels,
  // names or dimnames to look for.
  const bool plain = data_and_dim_only(x, data, dim);
  if (!plain && (!null_value(get_levels(x, ev)) || names_length(get_names(x)) > 0)) return nullptr;
  s_object *dn = plain ? nullptr : get_dimnames(x, ev);
  s_object *rn = nullptr;  // the row names, when there are any
  if (dn && !null_value(dn) && dn->length > 0) {
    if (dn->mode != S_MODE_LIST || dn->length != 2) return nullptr;
    rn = dn->value.tree[0];
    if (is_structure(rn)) rn = x_data_slot(rn, nullptr, ev);
    if (null_value(rn) || rn->length == 0) rn = nullptr;
  }
  OnlyMissing = 0;
  const long w = elt_size(mode);
  s_object *out = alcvec_u(mode, nr, ev);
  std::memcpy(out->value.Long, reinterpret_cast<const char *>(data->value.Long) + (col - 1) * nr * w,
              static_cast<size_t>(nr * w));
  out->name = nullptr;
  if (rn) {
    ix *all = full_index(nr, ev);
    ix_holder hold(all, ev);
    s_object *cut = vextract(rn, all, ev);
    if (cut->length == nr) {
      cut->name = nullptr;
      set_names(out, cut, ev);
    }
  }
  return out;
}

// A whole position from 1 to n in a plain integer or numeric scalar, else 0.
inline s_int scalar_position(s_object *s, s_int n) {
  if (absent(s) || s->length != 1 || is_structure(s) || !s->value.Long) return 0;
  s_int p;
  if (s->mode == S_MODE_INTEGER) {
    p = s->value.Long[0];
  } else if (s->mode == S_MODE_NUMERIC) {
    const double v = s->value.Double[0];
    if (!(v >= 1 && v < 9.0e15) || v != static_cast<double>(static_cast<s_int>(v))) return 0;
    p = static_cast<s_int>(v);
  } else {
    return 0;
  }
  return p >= 1 && p <= n ? p : 0;
}

// m[i, j] for a matrix of numbers without dimnames, names or levels and two
// whole positions inside it, dropping to a vector: the element itself,
// without index records.  Anything else is left to the general way
// (nullptr).
s_object *element_extract(s_object *x, s_object **subs, s_object *dim, s_evaluator *ev) {
  if (!is_structure(x)) return nullptr;
  if (absent(dim) || dim->mode != S_MODE_INTEGER || dim->length != 2) return nullptr;
  const s_int nr = dim->value.Long[0], nc = dim->value.Long[1];
  const s_int i = scalar_position(subs[0], nr), j = scalar_position(subs[1], nc);
  if (!i || !j) return nullptr;
  s_object *data = matrix_numbers(x, nr, nc, ev);
  if (!data) return nullptr;
  const int mode = data->mode;
  // A plain matrix holds its data and its dim and nothing else: no levels,
  // names or dimnames to look for.
  if (!data_and_dim_only(x, data, dim)) {
    if (!null_value(get_levels(x, ev)) || names_length(get_names(x)) > 0) return nullptr;
    s_object *dn = get_dimnames(x, ev);
    if (!null_value(dn) && dn->length > 0) return nullptr;
  }
  OnlyMissing = -1;
  const long w = elt_size(mode);
  s_object *out = alcvec_u(mode, 1, ev);
  std::memcpy(out->value.Long,
              reinterpret_cast<const char *>(data->value.Long) + ((i - 1) + (j - 1) * nr) * w,
              static_cast<size_t>(w));
  out->name = nullptr;
  return out;
}

}  // namespace

namespace {
// The basic class of the value's mode, or none: no method of "[" applies.
inline bool basic_class(const s_object *x, s_evaluator *ev) {
  return !x->Class || (x->mode >= 0 && x->mode <= S_LAST_TOKEN && x->Class == token_class(x->mode, ev));
}
}  // namespace

s_object *extract_one_plain(s_object *x, s_object *i, s_evaluator *ev) {
  if (!x || !i) return nullptr;
  // A logical mask as long as x: the quick call has no argument list to
  // save for it, so the direct way pays for short vectors too.
  if (i->mode == S_MODE_LOGICAL)
    return basic_class(x, ev) && basic_class(i, ev) ? mask_extract(x, i, ev, 1) : nullptr;
  if (i->length != 1)
    return basic_class(x, ev) && basic_class(i, ev) ? positions_extract(x, i, ev) : nullptr;
  if (!int_index_shortcut || x->map || !x->value.Long) return nullptr;
  s_int p;
  if (i->mode == S_MODE_INTEGER) {
    p = i->value.Long[0];
  } else if (i->mode == S_MODE_NUMERIC) {
    const double v = i->value.Double[0];
    if (v <= -1) return basic_class(x, ev) && basic_class(i, ev) ? drop_one_extract(x, i, ev) : nullptr;
    if (!(v >= 1 && v < 9.0e15) || v != static_cast<double>(static_cast<s_int>(v))) return nullptr;
    p = static_cast<s_int>(v);
  } else {
    return nullptr;
  }
  if (p < 0) return basic_class(x, ev) && basic_class(i, ev) ? drop_one_extract(x, i, ev) : nullptr;
  if (p < 1 || p > x->length || !basic_class(x, ev) || !basic_class(i, ev)) return nullptr;
  s_object *out;
  switch (x->mode) {
    case S_MODE_INTEGER: out = S_INTEGER_VECTOR(x->value.Long[p - 1], ev); break;
    case S_MODE_NUMERIC: out = NUMERIC_VECTOR(ev, x->value.Double[p - 1]); break;
    case S_MODE_LOGICAL: out = S_LOGICAL_VECTOR(x->value.Long[p - 1], ev); break;
    case S_MODE_CHARACTER:
      // strings the frame may release are copied, as vextract does
      out = alcvec_u(S_MODE_CHARACTER, 1, ev);
      out->value.Char[0] = x->value.Char[p - 1];
      if (S_is_env_removable_char(ev)) S_copy_strings(out, out, ev);
      break;
    case S_MODE_SINGLE:
    case S_MODE_COMPLEX: return scalar_extract(x, i, ev);
    default: return nullptr;
  }
  out->name = nullptr;
  return out;
}

s_object *column_plain(s_object *x, s_object *j, s_evaluator *ev) {
  // What S_extract and subset look at before they come to the column: the
  // class is one they handle, not a string object, and the data of a mode
  // subscripts work on (matrix_numbers).
  if (!x || !j || x->mode != S_MODE_STRUCTURE || x->length != 2 || x->map || !vector_class(x, ev) ||
      is_string_object(x, ev) || !basic_class(j, ev))
    return nullptr;
  s_object *dim = get_dim(x, ev);
  if (absent(dim) || dim->mode != S_MODE_INTEGER || dim->length != 2 || !dim->value.Long) return nullptr;
  const s_int nr = dim->value.Long[0], nc = dim->value.Long[1];
  const s_int col = scalar_position(j, nc);
  if (nr < 2 || !col) return nullptr;
  s_object *data = matrix_numbers(x, nr, nc, ev);
  if (!data || !data_and_dim_only(x, data, dim)) return nullptr;
  OnlyMissing = 0;  // as the column's general way leaves it
  const long w = elt_size(data->mode);
  s_object *out = alcvec_u(data->mode, nr, ev);
  std::memcpy(out->value.Long, reinterpret_cast<const char *>(data->value.Long) + (col - 1) * nr * w,
              static_cast<size_t>(nr * w));
  out->name = nullptr;
  return out;
}

s_object *component_plain(s_object *x, s_object *i, int index, s_evaluator *ev) {
  if (!x || !i || x->mode != S_MODE_LIST || x->map || !basic_class(x, ev)) return nullptr;
  s_object *r = nullptr;
  if (index == 7) {
    if ((i->mode != S_MODE_NAME && i->mode != S_MODE_CHARACTER) || i->length < 1) return nullptr;
    r = get_dollar(x, i, ev);
  } else if (index == 3) {
    if (!basic_class(i, ev) || !x->value.tree) return nullptr;
    if (i->mode == S_MODE_CHARACTER) {
      // the first component tagged exactly so; no exact match goes the
      // general way
      const char *t = i->length == 1 && i->value.Char ? i->value.Char[0] : nullptr;
      if (!t || !*t) return nullptr;
      for (long k = 0; k < x->length && !r; k++) {
        s_object *c = x->value.tree[k];
        if (c && c->name && (c->name == t || std::strcmp(c->name, t) == 0)) r = c;
      }
    } else {
      s_int p = scalar_position(i, x->length);
      if (!p) return nullptr;
      r = x->value.tree[p - 1];
    }
  }
  // S_extract hands back the data of a one-slot structure and checks the
  // length of language objects: those go the general way.
  if (!r || is_structure(r) || r->mode > S_MODE_RAW) return nullptr;
  return r;
}

int one_span(s_object *pos, long *count, long *start) {
  if (!pos || pos->length != 2 || pos->value.Long[0] >= 0 || pos->value.Long[0] == S_INT_NA) return 0;
  *count = -pos->value.Long[0];
  *start = pos->value.Long[1] - 1;
  return 1;
}

namespace {
s_object *vextract_to(s_object *data, ix *r, bool pack_strings, s_evaluator *ev);
}  // namespace

s_object *vextract(s_object *data, ix *r, s_evaluator *ev) { return vextract_to(data, r, true, ev); }

namespace {
/* vextract; a character result's strings are packed into a block of its own
 * only when pack_strings is set, else they still point into data's. */
s_object *vextract_to(s_object *data, ix *r, bool pack_strings, s_evaluator *ev) {
  if (absent(data) || data->mode == S_MODE_NULL || r == &null_ix) return data;
  int mode = data->mode;
  bool rec = !s_is_atomic_mode(mode);
  s_object *out = rec ? alcvec(mode, r->len, ev) : alcvec_u(mode, r->len, ev);
  long n = data->length, w = rec ? static_cast<long>(sizeof(s_object *)) : elt_size(mode);
  char *src = reinterpret_cast<char *>(data->value.Long);
  char *dst = reinterpret_cast<char *>(out->value.Long);
  const s_int *e = r->i->value.Long;
  long ne = r->i->length, k = 0;
  // Eight-byte elements (logical, integer, numeric, characters, components)
  // take a direct path for single positions.
  bool word = w == 8;
  for (long j = 0; j < ne; j++) {
    s_int v = e[j];
    // Scattered single positions: ask for the element a few entries ahead,
    // so several cache misses are in flight at once.
    if (word && j + 16 < ne) {
      s_int a = e[j + 16];
      if (a > 0 && a <= n) __builtin_prefetch(src + (a - 1) * 8);
    }
    if (v > 0) {
      if (v <= n) {
        if (word)
          reinterpret_cast<int64_t *>(dst)[k] = reinterpret_cast<int64_t *>(src)[v - 1];
        else
          std::memcpy(dst + k * w, src + (v - 1) * w, static_cast<size_t>(w));
      } else {
        put_missing(out, k, ev);
      }
      k++;
    } else if (v == S_INT_NA) {
      put_missing(out, k++, ev);
    } else {
      s_int cnt = -v, s = e[++j] - 1;
      s_int have = s >= n ? 0 : std::min<s_int>(cnt, n - s);
      if (word && have <= 8) {  // short runs: a loop beats a call
        for (s_int t = 0; t < have; t++)
          reinterpret_cast<int64_t *>(dst)[k + t] = reinterpret_cast<int64_t *>(src)[s + t];
      } else if (have > 0) {
        std::memcpy(dst + k * w, src + s * w, static_cast<size_t>(have * w));
      }
      for (s_int t = have; t < cnt; t++) put_missing(out, k + t, ev);
      k += cnt;
    }
  }
  if (pack_strings && mode == S_MODE_CHARACTER && S_is_env_removable_char(ev)) S_copy_strings(out, out, ev);
  return out;
}

/* The names of the selected elements, as set_names keeps them: a vector
 * whose strings are copies of its own (NA stays the NA string).  With
 * packed strings on, set_names would copy the strings of a packed vector
 * once more, so they are copied once here from the names themselves. */
s_object *selected_names(s_object *nm, ix *r, s_evaluator *ev) {
  if (!S_is_env_removable_char(ev) || absent(nm) || nm->mode != S_MODE_CHARACTER) return vextract(nm, r, ev);
  s_object *sel = vextract_to(nm, r, false, ev);
  if (sel == nm) return sel;
  for (long i = 0; i < sel->length; i++) {
    char *t = sel->value.Char[i];
    sel->value.Char[i] = t == s_na_string ? s_na_string : c_s_cpy(t, ev);
  }
  return sel;
}
}  // namespace

s_object *extract(s_object *x, ix *r, int drop, int is_string, s_object *dim, s_evaluator *ev) {
  (void)is_string;
  bool arr = is_structure(x) && (class_is(x, "array") || class_is(x, "matrix") || !null_value(dim));
  s_object *dn = blt_in_NULL;
  if (arr) {
    dim = get_dim(x, ev);
    dn = get_dimnames(x, ev);
    if (drop && dim->length == 1 && !null_value(dn) && dn->length > 0)
      r->names = dn->value.tree[0];
  }
  s_object *levels = !arr && data_and_names_only(x, ev) ? blt_in_NULL : get_levels(x, ev);
  s_object *data = is_structure(x) ? x_data_slot(x, nullptr, ev) : x;
  s_object *result = vextract(data, r, ev);
  if (result == data) result = share_header(data, ev);
  result->name = nullptr;
  if (result->length == 0 && (drop || !r->d)) return result;
  if (names_length(r->names) > 0 && is_structure(x)) {
    s_object *copied = r->names_copied ? r->names : nullptr;
    // Positions past the end of the names take the empty name from the
    // selection itself, so the names are not first grown to the largest
    // position (x[1e10] on a named vector would ask for 1e10 names).
    s_object *nm = r->names;
    s_object *sel = selected_names(nm, r, ev);
    // The names set are a header of their own sharing the selection's
    // data: the selection's header, made here, is nobody's then.
    s_object *set = set_names(result, sel, ev);
    if (set != sel && sel != nm && !sel->frame) free_header(sel, ev);
    // The subscript's copy of x's names with the names x lacks (x["zz"])
    // goes back unless the result's names are it.
    if (copied && copied == r->names && sel != nm && set->value.Char != copied->value.Char &&
        !copied->frame && copied->Type == S_HDR_ORDINARY && !copied->map &&
        copied->mode == S_MODE_CHARACTER && get_ref_count(copied, ev) == 0 &&
        !(ev->_S_options && ev->_S_options->Check)) {
      S_free_values(copied, S_FRAME_NOT_KNOWN, 1, ev);
      r->names = S_void;
    }
  }
  if (arr && r->d && !null_value(dim) && dim->length >= 1) {
    long k = r->nd;
    bool use_dn = !null_value(dn) && dn->length > 0;
    if (use_dn && dn->length != k)
      S_error_ev(ev, "invalid array structure: %ld dimensions, but %ld dimnames", k, dn->length);
    std::vector<s_int> ext(k);
    std::vector<s_object *> comps(k, nullptr);
    bool any_one = false;
    for (long c = 0; c < k; c++) {
      ext[c] = r->d[c]->len;
      if (ext[c] <= 1) any_one = true;
      if (use_dn) {
        s_object *dc = dn->value.tree[c];
        if (is_structure(dc)) dc = x_data_slot(dc, nullptr, ev);
        if (!null_value(dc) && dc->length > 0) {
          s_object *cut = vextract(dc, r->d[c], ev);
          cut->name = dn->value.tree[c]->name;
          comps[c] = cut;
        }
      }
    }
    std::vector<long> keep;
    for (long c = 0; c < k; c++)
      if (!drop || !any_one || ext[c] > 1) keep.push_back(c);
    if (keep.size() >= 2 || (!drop || !any_one)) {
      s_object *nd = alcvec(S_MODE_INTEGER, static_cast<long>(keep.size()), ev);
      bool have_dn = false;
      for (size_t j = 0; j < keep.size(); j++) {
        nd->value.Long[j] = ext[keep[j]];
        if (comps[keep[j]]) have_dn = true;
      }
      set_dim(result, nd, ev);
      if (have_dn) {
        s_object *ndn = alcvec(S_MODE_LIST, static_cast<long>(keep.size()), ev);
        for (size_t j = 0; j < keep.size(); j++) {
          s_object *c = comps[keep[j]];
          if (!c) {
            c = alcvec(S_MODE_NULL, 0, ev);
            c->name = dn->value.tree[keep[j]]->name;
          }
          ndn->value.tree[j] = c;
        }
        set_dimnames(result, ndn, ev);
      }
    } else {
      s_object *nm = nullptr;
      if (keep.size() == 1) {
        nm = comps[keep[0]];
      } else {
        long nonempty = 0, which = -1;
        for (long c = 0; c < k; c++)
          if (comps[c]) {
            nonempty++;
            which = c;
          }
        if (nonempty == 1)
          nm = comps[which];
        else if (OnlyMissing >= 0 && OnlyMissing < k)
          nm = comps[OnlyMissing];
      }
      if (nm && nm->length == result->length) {
        s_object *h = share_header(nm, ev);
        h->name = nullptr;
        set_names(result, h, ev);
      }
    }
  }
  if (!null_value(levels) && !is_string) set_levels(result, levels, ev);
  return result;
}

namespace {

// The smallest and the largest of v[0..m), m >= 1, eight entries (two
// vectors of four lanes) a step.  A long subscript is prefetched 256
// entries (2 KB) ahead, one line a step.
template <bool stream>
__attribute__((target("avx2"))) void entry_range_avx2(const s_int *v, long m, s_int *lo, s_int *hi) {
  typedef long v4 __attribute__((vector_size(32)));
  typedef long v4u __attribute__((vector_size(32), aligned(8), may_alias));
  static_assert(sizeof(s_int) == sizeof(long), "entries are longs");
  v4 mn = {v[0], v[0], v[0], v[0]}, mx = mn, mn2 = mn, mx2 = mn;
  long k = 0;
  for (; k + 8 <= m; k += 8) {
    if (stream)
      __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(v) + static_cast<uintptr_t>(k + 256) * sizeof(s_int)),
                         0, 0);
    const v4 a = *reinterpret_cast<const v4u *>(v + k);
    const v4 b = *reinterpret_cast<const v4u *>(v + k + 4);
    mn = a < mn ? a : mn;
    mx = a > mx ? a : mx;
    mn2 = b < mn2 ? b : mn2;
    mx2 = b > mx2 ? b : mx2;
  }
  mn = mn2 < mn ? mn2 : mn;
  mx = mx2 > mx ? mx2 : mx;
  s_int l = mn[0], h = mx[0];
  for (int q = 1; q < 4; q++) {
    l = mn[q] < l ? mn[q] : l;
    h = mx[q] > h ? mx[q] : h;
  }
  for (; k < m; k++) {
    l = v[k] < l ? v[k] : l;
    h = v[k] > h ? v[k] : h;
  }
  *lo = l;
  *hi = h;
}

void entry_range(const s_int *v, long m, s_int *lo, s_int *hi) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return m >= subscript_stream_entries ? entry_range_avx2<true>(v, m, lo, hi) : entry_range_avx2<false>(v, m, lo, hi);
  s_int l = v[0], h = v[0];
  for (long k = 1; k < m; k++) {
    if (m >= subscript_stream_entries && (k & 7) == 0)
      __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(v) + static_cast<uintptr_t>(k + 256) * sizeof(s_int)),
                         0, 0);
    l = v[k] < l ? v[k] : l;
    h = v[k] > h ? v[k] : h;
  }
  *lo = l;
  *hi = h;
}

// The index record of x[s] <- v for a plain vector of numbers x (no
// attributes, so no names) and a plain integer subscript s of positive
// positions: s itself, with no copy, as the record's entries, each a single
// position.  Consecutive ascending positions stay single entries rather
// than runs: the replacement writes the same elements either way, and a
// long subscript with one such pair is neither copied nor encoded.  Null
// for anything else (NA, zero or negative positions among them), which
// goes the general way.
ix *positions_for_replace(s_object *x, s_object *s, s_evaluator *ev) {
  if (!int_index_shortcut || absent(x) || absent(s) || is_structure(x) || is_structure(s) || x->map || s->map ||
      s->mode != S_MODE_INTEGER || s->length < 2 || !s->value.Long)
    return nullptr;
  const int mode = x->mode;
  if (mode != S_MODE_LOGICAL && mode != S_MODE_INTEGER && mode != S_MODE_NUMERIC && mode != S_MODE_SINGLE &&
      mode != S_MODE_COMPLEX)
    return nullptr;
  s_int lo, hi;
  entry_range(s->value.Long, s->length, &lo, &hi);
  // (NA is above every position a vector can have: a largest entry from NA
  // on may hide one)
  if (lo < 1 || hi >= S_INT_NA) return nullptr;
  ix *r = alcix(ev);
  r->i = s;
  r->len = s->length;
  r->max = hi;
  r->names = S_void;
  return r;
}

}  // namespace

s_object *subset(s_object *x, s_object **subs, long count, s_object *value, s_evaluator *ev) {
  stack_guard("subset");
  if (absent(x)) return blt_in_NULL;
  bool replacing = !absent(value);
  int drop = 1;
  if (!replacing) {
    s_object *d = count > 0 ? subs[count - 1] : nullptr;
    if (d && !absent(d) && d->length > 0) {
      s_object *dl = d->mode == S_MODE_LOGICAL || d->mode == S_MODE_INTEGER
                         ? d
                         : coevec(d, S_MODE_LOGICAL, 0, 1, ev);
      drop = dl->value.Long[0] != 0;
    }
    count--;
  }
  s_object *dim = is_structure(x) && !data_and_names_only(x, ev) ? get_dim(x, ev) : blt_in_NULL;
  // A string object selects among its strings.
  if (is_string_object(x, ev) && count <= 1) {
    s_object *r = subset_string(x, count == 1 ? subs[0] : nullptr, replacing ? value : nullptr);
    return replacing ? x : r;
  }
  // A structure of strings (a matrix, say) is subscripted as its character
  // data, and what is extracted holds strings again.
  if (!replacing) {
    s_object *cx = s_string_data_to_character(x);
    if (cx != x) {
      s_object *r = subset(cx, subs, count + 1, value, ev);
      if (r && r->mode == S_MODE_CHARACTER)
        return s_character_to_string(r, S_LOGICAL_VECTOR(0, ev), nullptr, nullptr);
      if (r && r->mode == S_MODE_STRUCTURE && r->length > 0 && r->value.tree[0] &&
          r->value.tree[0]->mode == S_MODE_CHARACTER) {
        s_object *d = s_character_to_string(r->value.tree[0], S_LOGICAL_VECTOR(0, ev), nullptr, nullptr);
        d->name = r->value.tree[0]->name;
        r->value.tree[0] = d;
      }
      return r;
    }
  } else if (is_structure(x) && x->length > 0) {
    s_object *cx = s_string_data_to_character(x);
    if (cx != x) {
      s_object *d0 = x->value.tree[0], *table;
      get_string_slots(d0, nullptr, nullptr, &table, nullptr);
      subset(cx, subs, count, value, ev);
      s_object *nd = s_character_to_string(x_data_slot(cx, nullptr, ev),
                                           S_LOGICAL_VECTOR(table->length > 0 ? 1 : 0, ev), nullptr, nullptr);
      nd->name = d0->name;
      s_copy_check(x, ev);
      x->value.tree[0] = for_internal_replace(nd, x, ev);
      return x;
    }
  }
  long dm = Data_mode(x, ev);
  if (dm == S_MODE_NAME || dm == S_MODE_SYSTEM) {
    S_warning_ev(ev, "Subsets not meaningful for mode \"%s\"", token_name(x->mode, ev));
    return x;
  }
  if (!replacing && count <= 0) return x;
  if (!replacing && count == 1) {
    if (s_object *direct = scalar_extract(x, subs[0], ev)) return direct;
    if (s_object *direct = positions_extract(x, subs[0], ev)) return direct;
    if (s_object *direct = drop_one_extract(x, subs[0], ev)) return direct;
    if (s_object *direct = mask_extract(x, subs[0], ev)) return direct;
  }
  if (!replacing && count == 2 && drop) {
    if (s_object *direct = element_extract(x, subs, dim, ev)) return direct;
    if (s_object *direct = column_extract(x, subs, dim, ev)) return direct;
  }
  ix *r = replacing && count == 1 ? positions_for_replace(x, subs[0], ev) : nullptr;
  if (!r) r = make_index(x, subs, count, replacing, 1, null_value(dim), ev);
  ix_holder hold(r, ev);
  if (r == &null_ix) return x;
  if (!replacing) return extract(x, r, drop, 0, dim, ev);
  replace(x, r, value, ev);
  // l["new"] <- v on a plain list: the components written took interned
  // copies of their names, so the subscript's copy of the list's names
  // extended by the new ones is nobody's.  Kept, a loop adding one name a
  // pass held a copy of every name per pass until the frame ended.
  if (r->names_copied && always_use_set_name_text && !is_structure(x) && s_has_components(x->mode)) {
    s_object *copied = r->names;
    if (copied && !absent(copied) && copied->mode == S_MODE_CHARACTER && !copied->frame &&
        copied->Type == S_HDR_ORDINARY && !copied->map && copied->value.Char && get_ref_count(copied, ev) == 0 &&
        !(ev->_S_options && ev->_S_options->Check)) {
      S_free_values(copied, S_FRAME_NOT_KNOWN, 1, ev);
      r->names = S_void;
    }
  }
  // Levels no longer describe the codes once elements are replaced.
  if (is_structure(x) && x_which_comp(Label_name, x, ev) > 0) set_levels(x, blt_in_NULL, ev);
  return x;
}

s_object *S_extract(s_object *call, s_object *args, s_evaluator *ev) {
  (void)call;
  int index = ev->_sys_index;
  long n = args->length;
  s_object **a = args->value.tree;
  s_object *x = n > 0 ? a[0] : blt_in_NULL;
  if (index < 0 || index > 17) S_error_ev(ev, "Unknown internal index (%d) in extract", index);
  // Objects of the outside large-data library are handed to its S code.
  {
    const char *name = nullptr;
    long skip = 0;
    switch (index) {
      case 4: name = "attr"; skip = 1; break;
      case 7: name = "$"; skip = n - 1; break;
      case 8: name = "names"; break;
      case 13: name = "levels"; break;
      case 14: name = "attributes"; break;
      default: break;
    }
    if (name) {
      s_object *rr = BDL_check_arglist_for_bdObject(name, args, skip, ev);
      if (rr) return rr;
    }
  }
  if (!Any_obj_ok[index] && !vector_class(x, ev)) {
    switch (index) {
      case 4: case 8: case 10: case 11: case 12: case 13: return blt_in_NULL;
      case 14: return alcvec(S_MODE_LIST, 0, ev);
      default:
        S_error_ev(ev, "function \"%s\" not defined for non-vector class \"%s\"", Extract_names[index],
                   class_name(x));
    }
  }
  bool check = ev->_S_options && ev->_S_options->Check;
  if (check)
    for (long k = 0; k < n; k++)
      if (const char *bad = check_obj(a[k], ev)) S_error_ev(ev, "Bad object in argument %ld: %s", k + 1, bad);
  s_object *r;
  switch (index) {
    case 1: r = subset(x, a + 1, n - 1, nullptr, ev); break;
    case 3: r = element(x, a + 1, n - 1, nullptr, ev); break;
    case 4: r = S_attribute(x, n > 1 ? a[1] : nullptr, nullptr); break;
    case 5: r = get_mode(x, 0, ev); break;
    case 15: r = get_mode(x, 1, ev); break;
    case 6: r = get_length(x, ev); break;
    case 7: r = get_dollar(x, n > 1 ? a[1] : nullptr, ev); break;
    case 8: r = get_names(x); break;
    case 10: r = get_dim(x, ev); break;
    case 11: r = get_dimnames(x, ev); break;
    case 12: r = get_tsp(x, ev); break;
    case 13: r = get_levels(x, ev); break;
    case 14: r = S_get_attrs(x); break;
    default: S_error_ev(ev, "Unknown internal index (%d) in extract", index);
  }
  if (is_structure(r) && r->length == 1) r = r->value.tree[0];
  if (check)
    if (const char *bad = check_obj(r, ev)) S_error_ev(ev, "Bad object in result: %s", bad);
  if (r && r->mode > S_MODE_RAW && r->length < min_length(r->mode))
    S_error_ev(ev, "value of mode \"%s\" should have length %ld, has %ld", token_name(r->mode, ev),
               min_length(r->mode), r->length);
  return r;
}
