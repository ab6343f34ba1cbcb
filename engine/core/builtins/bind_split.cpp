/*
 * bind_split.cpp — rbind and cbind, and splitting by group codes.
 *
 * Binding makes two passes over the arguments: the first counts the rows
 * (or columns) each adds, settles the other extent, the result mode and the
 * labels; the second copies each argument's data, coerced to the result
 * mode, into the column-major result.  Vectors are recycled along the other
 * extent, with a warning when it is not a multiple of their length.
 */
#include "core/builtins/bind_split.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/builtins/combine.h"
#include "core/builtins/lists.h"
#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/string_class.h"
#include "core/parse/deparse.h"
#include "core/parse/tokens.h"

namespace {

int rcbind_zero_dim_ok = 1;
const char *const D[2] = {"rows", "columns"};

long width_of(long mode) {
  switch (mode) {
    case S_MODE_RAW: return 1;
    case S_MODE_SINGLE: return 4;
    case S_MODE_COMPLEX: return 16;
    default: return 8;
  }
}

char *byte_ptr(s_object *x) { return reinterpret_cast<char *>(x->value.Long); }

s_object *named(s_object *x, const char *name, s_evaluator *ev) {
  x->name = const_cast<char *>(make_name(name, ev)->text);
  return x;
}

s_object *data_of(s_object *x) {
  if (x && x->mode == S_MODE_STRUCTURE && x->length > 0) x = x->value.tree[0];
  // "string" data binds as the character vector of its strings.
  if (x && is_string_object(x, S_evaluator)) return s_string_to_character(x);
  return x;
}

// The string flags an argument's data contributes: 1 "string" data, 2 with a
// string table, 4 with levels.
int string_flags_of(s_object *x, s_evaluator *ev) {
  if (x && x->mode == S_MODE_STRUCTURE && x->length > 0) x = x->value.tree[0];
  if (!x || !is_string_object(x, ev)) return 0;
  s_object *table, *levels;
  get_string_slots(x, nullptr, nullptr, &table, &levels);
  return 1 | (table->length > 0 ? 2 : 0) | (levels->length > 2 && levels->value.Long[2] > 0 ? 4 : 0);
}

bool is_matrix(s_object *x, s_evaluator *ev) {
  if (!x || x->mode != S_MODE_STRUCTURE) return false;
  s_object *d = get_dim(x, ev);
  return d && d != blt_in_NULL && d->mode == S_MODE_INTEGER && d->length == 2;
}

// The character vector of a dimnames element (null when absent or empty).
s_object *dimnames_el(s_object *x, int which, s_evaluator *ev) {
  s_object *dn = get_dimnames(x, ev);
  if (!dn || dn == blt_in_NULL || dn->mode != S_MODE_LIST || dn->length <= which) return nullptr;
  s_object *e = dn->value.tree[which];
  if (!e || e == blt_in_NULL || e->length == 0) return nullptr;
  return coevec(e, S_MODE_CHARACTER, 1, 1, ev);
}

}  // namespace

long lmin(long a, long b) { return a < b ? a : b; }
long lmax(long a, long b) { return a > b ? a : b; }

void s_set_rcbind_zero_dim_ok(s_int *value) {
  int old = rcbind_zero_dim_ok;
  if (*value >= 0) rcbind_zero_dim_ok = static_cast<int>(*value);
  *value = old;
}

s_object *S_rcbind(s_object *call, s_object *args, s_evaluator *ev) {
  int index = ev->_sys_index;
  if (index != 0 && index != 1) S_error_ev(ev, "Unknown internal index (%d) in rcbind", index);
  if (!args || args->length < 1) S_error_ev(ev, "rbind/cbind needs the deparse level");
  if (s_object *r = BDL_check_arglist_for_bdObject(index ? "cbind" : "rbind", args, 1, ev)) return r;
  long nargs = args->length - 1;
  long level = long_value(args->value.tree[nargs], call, ev);
  if (level < 0 || level > 2) S_error_ev(ev, "Illegal value (%d) for deparse.level", static_cast<int>(level));
  const int bind = index, other = 1 - index;  // dimension numbers: 0 rows, 1 columns
  long mode = S_MODE_LOGICAL, bound = 0, extent = -1, longest = 0;
  std::vector<std::string> labels;
  s_object *other_names = nullptr;
  // Argument expressions for the labels: at deparse level 1 or 2 those of
  // the S function's call (the current frame's), else the routine's own;
  // the deparse level's own argument is not one of them.
  s_object *src = call;
  if (level >= 1 && ev->_call_stack && ev->_Nframe >= 1 && ev->_Nframe <= ev->_call_stack->length)
    src = ev->_call_stack->value.tree[ev->_Nframe - 1];
  std::vector<s_object *> exprs;
  if (src && src->mode == S_MODE_CALL)
    for (long k = 1; k < src->length; k++) {
      s_object *e = src->value.tree[k];
      if (e && e->name && std::strcmp(e->name, "deparse.level") == 0) continue;
      exprs.push_back(e);
    }
  auto expr_of = [&](long i) -> s_object * {
    return static_cast<long>(exprs.size()) == nargs ? exprs[i] : nullptr;
  };
  for (long i = 0; i < nargs; i++) {
    s_object *a = args->value.tree[i];
    if (!a || a == blt_in_NULL) continue;
    if (is_matrix(a, ev)) {
      s_object *d = get_dim(a, ev);
      long nbind = d->value.Long[bind], noth = d->value.Long[other];
      if (extent < 0) extent = noth;
      else if (extent != noth)
        S_error_ev(ev, "Number of %s of matrices and lengths of names vectors must match (see arg %ld)",
                   D[other], i + 1);
      bound += nbind;
      s_object *bl = dimnames_el(a, bind, ev);
      for (long k = 0; k < nbind; k++) labels.push_back(bl ? bl->value.Char[k] : "");
      if (s_object *ol = dimnames_el(a, other, ev)) other_names = ol;
      mode = coerce_to(mode, data_of(a)->mode, ev);
      continue;
    }
    s_object *dat = data_of(a);
    if (dat->length == 0) continue;
    // names of a vector (kept as its ".Names"), or the tags of a list
    s_object *nm = get_names(a);
    if (nm && nm != blt_in_NULL && nm->length > 0) {
      if (extent < 0) extent = nm->length;
      else if (extent != nm->length)
        S_error_ev(ev, "Number of %s of matrices and lengths of names vectors must match (see arg %ld)",
                   D[other], i + 1);
      other_names = coevec(nm, S_MODE_CHARACTER, 1, 1, ev);
    }
    bound++;
    longest = lmax(longest, dat->length);
    mode = coerce_to(mode, dat->mode, ev);
    std::string label;
    s_object *e = expr_of(i);
    // The tag: the expression's, else the argument's own name unless that
    // is only the "..N" name of an argument passed on through "...".
    bool dots_name = a->name && a->name[0] == '.' && a->name[1] == '.' && a->name[2] >= '0' &&
                     a->name[2] <= '9';
    if (e && e->name && *e->name) label = e->name;
    else if (a->name && *a->name && !dots_name) label = a->name;
    else if (e && level == 2) label = short_dp(e, 60, ev);
    else if (e && level == 1 && e->mode == S_MODE_NAME) label = e->value.name;
    labels.push_back(label);
  }
  if (extent < 0) extent = longest;
  long nrow = bind == 0 ? bound : extent, ncol = bind == 0 ? extent : bound;
  if ((rcbind_zero_dim_ok == 0 && (nrow == 0 || ncol == 0)) ||
      (rcbind_zero_dim_ok == 1 && nrow == 0 && ncol == 0))
    return blt_in_NULL;
  s_object *res = alcvec(mode, nrow * ncol, ev);
  const long w = width_of(mode);
  char *out = byte_ptr(res);
  long at = 0;  // next row (rbind) or column (cbind)
  int sflags = 0;
  for (long i = 0; i < nargs; i++) {
    s_object *a = args->value.tree[i];
    if (!a || a == blt_in_NULL) continue;
    sflags |= string_flags_of(a, ev);
    bool mat = is_matrix(a, ev);
    s_object *dat = data_of(a);
    if (!mat && dat->length == 0) continue;
    s_object *v = coevec(dat, mode, 1, 1, ev);
    const char *src = byte_ptr(v);
    if (mat) {
      s_object *d = get_dim(a, ev);
      long r = d->value.Long[0], c = d->value.Long[1];
      if (bind == 1) {
        std::memcpy(out + at * nrow * w, src, r * c * w);
        at += c;
      } else {
        for (long j = 0; j < c; j++) std::memcpy(out + (at + j * nrow) * w, src + j * r * w, r * w);
        at += r;
      }
      continue;
    }
    long L = v->length;
    if (extent % L != 0)
      S_warning_ev(ev, "Number of %s of result is not a multiple of vector length (arg %ld)", D[other], i + 1);
    for (long j = 0; j < extent; j++) {
      long dst = bind == 0 ? at + j * nrow : j + at * nrow;
      std::memcpy(out + dst * w, src + (j % L) * w, w);
    }
    at++;
  }
  bool any_label = false;
  for (auto &l : labels) any_label = any_label || !l.empty();
  s_object *dim = alcvec(S_MODE_INTEGER, 2, ev);
  dim->value.Long[0] = nrow;
  dim->value.Long[1] = ncol;
  bool has_dn = any_label || other_names;
  // With "string" arguments a character result holds its data as strings.
  if (sflags && mode == S_MODE_CHARACTER)
    res = s_character_to_string(res, S_LOGICAL_VECTOR((sflags & 2) ? 1 : 0, ev),
                                (sflags & 4) ? S_LOGICAL_VECTOR(1, ev) : nullptr, nullptr);
  s_object *st = alcvec(S_MODE_STRUCTURE, has_dn ? 3 : 2, ev);
  st->value.tree[0] = named(res, ".Data", ev);
  st->value.tree[1] = named(dim, ".Dim", ev);
  if (has_dn) {
    s_object *dn = alcvec(S_MODE_LIST, 2, ev);
    s_object *bl = alcvec(S_MODE_CHARACTER, any_label ? bound : 0, ev);
    if (any_label)
      for (long k = 0; k < bound; k++) {
        char *t = static_cast<char *>(S_alloc(static_cast<long>(labels[k].size()) + 1, 1, ev));
        std::memcpy(t, labels[k].c_str(), labels[k].size() + 1);
        bl->value.Char[k] = t;
      }
    dn->value.tree[bind] = bl;
    dn->value.tree[other] = other_names ? other_names : alcvec(S_MODE_CHARACTER, 0, ev);
    st->value.tree[2] = named(dn, ".Dimnames", ev);
  }
  return st;
}

s_object *S_split_atomic(s_object *call, s_object *args, s_evaluator *ev) {
  if (!args || args->length != 3)
    S_error_ev(ev, "Should have 3 arguments to S_split, has %ld", args ? args->length : 0L);
  s_object *x = data_of(args->value.tree[0]);
  if (!x) S_error_ev(ev, "Invalid structure: no data");
  s_object *codes = args->value.tree[1];
  if (!codes || codes->mode != S_MODE_INTEGER) S_error_ev(ev, "Second arg to S_split must have mode integer");
  long ng = long_value(args->value.tree[2], call, ev);
  long n = x->length, nc = codes->length;
  if (nc == 0 && n > 0) S_error_ev(ev, "No group codes given to S_split for %ld data values", n);
  long mode = x->mode;
  if (mode != S_MODE_LOGICAL && mode != S_MODE_INTEGER && mode != S_MODE_SINGLE &&
      mode != S_MODE_NUMERIC && mode != S_MODE_CHARACTER && mode != S_MODE_COMPLEX)
    S_error_ev(ev, "Invalid mode in S_split");
  if (ng < 0) ng = 0;
  // The result list is allocated first: a count of groups beyond what a
  // vector can hold is then refused in the allocator's words before the
  // counters are sized by it.
  s_object *r = alcvec(S_MODE_LIST, ng, ev);
  std::vector<long> count(ng, 0);
  auto group = [&](long i) -> long {
    s_int g = codes->value.Long[i % nc];
    return g == S_integer_NA || g < 1 || g > ng ? -1 : static_cast<long>(g - 1);
  };
  for (long i = 0; i < n; i++)
    if (long g = group(i); g >= 0) count[g]++;
  for (long g = 0; g < ng; g++) r->value.tree[g] = alcvec(mode, count[g], ev);
  std::vector<long> fill(ng, 0);
  const long w = width_of(mode);
  for (long i = 0; i < n; i++) {
    long g = group(i);
    if (g < 0) continue;
    s_object *dst = r->value.tree[g];
    if (mode == S_MODE_CHARACTER) {  // copied into the current frame
      const char *t = x->value.Char[i];
      if (t == s_na_string || t == s_empty_string) {
        dst->value.Char[fill[g]++] = const_cast<char *>(t);
        continue;
      }
      size_t len = std::strlen(t);
      char *c = static_cast<char *>(S_alloc(static_cast<long>(len) + 1, 1, ev));
      std::memcpy(c, t, len + 1);
      dst->value.Char[fill[g]++] = c;
    } else {
      std::memcpy(byte_ptr(dst) + fill[g]++ * w, byte_ptr(x) + i * w, w);
    }
  }
  return r;
}
