/*
 * lists.cpp — first definitions of the list, attribute and replacement
 * services that the evaluator calls (see lists.h).  Names of list
 * components are the tags (`name` fields) of the component headers; a
 * vector with names is a structure whose ".Names" component holds them.
 *
 * Every definition is weak: the built-in functions' own definitions take
 * their place when they are linked in.  What these do not cover is refused
 * with a clear error rather than guessed.
 */
#include "core/builtins/lists.h"

#include <cstring>
#include <string>

#include "core/builtins/mode_size.h"
#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

#define WEAK __attribute__((weak))

namespace {

inline const char *tag_of(const s_object *x) { return x && x->name ? x->name : ""; }

/* A header copy carrying another tag. */
s_object *tagged_copy(s_object *x, const char *tag, s_evaluator *ev) {
  s_object *h = New_vector(ev);
  *h = *x;
  h->Type = S_HDR_ORDINARY;
  h->name = const_cast<char *>(make_name(tag, ev)->text);
  return h;
}

/* Enters the assignment targets found in a body into a table. */
void enter_locals(s_object *x, s_name_table *t, long *count, s_evaluator *ev, int depth) {
  if (!x || depth > 200 || x->mode < S_FIRST_TOKEN || !s_has_components(x->mode)) return;
  if (x->mode == S_MODE_FUNCTION) return;
  if ((x->mode == TOK_ASSIGN || x->mode == TOK_EQ_ASSIGN) && x->length >= 1 &&
      s_el(x, 0)->mode == S_MODE_NAME) {
    s_name *nm = s_name_of(s_el(x, 0), ev);
    if (!name_lookup(nm, t, nullptr)) name_enter(nm, t, -1, static_cast<s_index>(++*count), ev);
  }
  if (x->mode == TOK_FOR && x->length >= 1 && s_el(x, 0)->name && s_el(x, 0)->name[0]) {
    s_name *nm = make_name(s_el(x, 0)->name, ev);
    if (!name_lookup(nm, t, nullptr)) name_enter(nm, t, -1, static_cast<s_index>(++*count), ev);
  }
  for (long i = 0; i < x->length; i++) enter_locals(s_el(x, i), t, count, ev, depth + 1);
}

bool atomic(const s_object *x) { return s_is_atomic_mode(x->mode) && x->mode != S_MODE_NULL; }

/* An object that may be changed in place. */
s_object *writable(s_object *x, s_evaluator *ev) {
  if (!x->frame) return x;
  long rc = get_ref_count(x, ev);
  if (x->frame == cons_frame || rc < 0 || rc > 1) return copy_data(x, nullptr, ev);
  return x;
}

/* The common mode of an atomic target and value. */
long common_mode(long a, long b, s_evaluator *ev) {
  if (a == S_MODE_NULL) return b;
  if (b == S_MODE_NULL) return a;
  return coerce_to(a, b, ev);
}

/* Stores element j of `v` (same mode as `x`) at position i of `x`. */
void put_at(s_object *x, long i, s_object *v, long j) {
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      x->value.Long[i] = v->value.Long[j];
      break;
    case S_MODE_SINGLE:
      x->value.Float[i] = v->value.Float[j];
      break;
    case S_MODE_NUMERIC:
      x->value.Double[i] = v->value.Double[j];
      break;
    case S_MODE_CHARACTER:
      x->value.Char[i] = v->value.Char[j];
      break;
    case S_MODE_COMPLEX:
      x->value.Complex[i] = v->value.Complex[j];
      break;
    default:
      x->value.tree[i] = v->value.tree[j];
  }
}

[[noreturn]] void not_here(const char *what, s_evaluator *ev) {
  S_error_ev(ev, "replacement of %s is not available in this build", what);
}

}  // namespace

WEAK s_object *ASlist(s_object *obj) {
  if (obj->mode == S_MODE_LIST) return obj;
  return coevec(obj, S_MODE_LIST, 0, 1, S_evaluator);
}

WEAK s_name_table *function_name_table(s_object *fun, int with_locals, s_evaluator *ev) {
  if (fun->mode != S_MODE_FUNCTION) Recover("internal error: function_name_table given a non-function", nullptr, ev);
  long n = fun->length - 1;
  s_name_table *t = name_table_alloc(n + 4, ev->_cur_frame, ev, 1.5);
  bool warned = false;
  for (long k = 0; k < n; k++) {
    const char *nm = tag_of(s_el(fun, k));
    if (!*nm) {
      if (!warned) S_warning_ev(ev, "argument %ld to function has no name", k + 1);
      warned = true;
      continue;
    }
    s_name *name = make_name(nm, ev);
    if (name_lookup(name, t, nullptr)) {
      if (!warned) S_warning_ev(ev, "duplicate argument name, \"%s\", in function", nm);
      warned = true;
      continue;
    }
    name_enter(name, t, -1, static_cast<s_index>(k + 1), ev);
  }
  if (with_locals && n >= 0) {
    long count = n;
    enter_locals(s_el(fun, n), t, &count, ev, 0);
  }
  return t;
}

WEAK void set_length2(s_object *vec, long length, s_evaluator *ev) {
  if (length > vec->nalloc) {
    void *data = S_realloc_values(vec->value.Long, length, vec->mode, vec->nalloc, ev);
    vec->value.Long = static_cast<s_int *>(data);
    long old = vec->nalloc;
    vec->nalloc = length;
    if (s_has_components(vec->mode))
      for (long i = old; i < length; i++) vec->value.tree[i] = blt_in_NULL;
    else if (vec->mode == S_MODE_CHARACTER)
      for (long i = old; i < length; i++) vec->value.Char[i] = s_empty_string;
  }
  vec->length = length;
}

WEAK s_object *get_names(s_object *obj) {
  s_evaluator *ev = S_evaluator;
  if (obj->mode == S_MODE_STRUCTURE) {
    for (long i = 1; i < obj->length; i++)
      if (std::strcmp(tag_of(s_el(obj, i)), ".Names") == 0) return s_el(obj, i);
    return nullptr;
  }
  if (!s_has_components(obj->mode)) return nullptr;
  bool any = false;
  for (long i = 0; i < obj->length; i++)
    if (*tag_of(s_el(obj, i))) any = true;
  if (!any) return nullptr;
  s_object *r = alcvec(S_MODE_CHARACTER, obj->length, ev);
  for (long i = 0; i < obj->length; i++) r->value.Char[i] = const_cast<char *>(tag_of(s_el(obj, i)));
  return r;
}

WEAK s_object *S_get_attrs(s_object *structure) {
  s_evaluator *ev = S_evaluator;
  if (structure->mode != S_MODE_STRUCTURE || structure->length < 2) return nullptr;
  s_object *r = alcvec(S_MODE_LIST, structure->length - 1, ev);
  for (long i = 1; i < structure->length; i++) r->value.tree[i - 1] = s_el(structure, i);
  return r;
}

s_object *append_component(s_object *list, s_object *component, s_evaluator *ev) {
  s_object *r = alcvec(list->mode, list->length + 1, ev);
  r->Class = list->Class;
  for (long i = 0; i < list->length; i++) r->value.tree[i] = s_el(list, i);
  r->value.tree[list->length] = component;
  return r;
}

WEAK s_object *set_dollar(s_object *list, s_object *name, s_object *value) {
  s_evaluator *ev = S_evaluator;
  const char *nm = string_value(name, ev);
  s_object *v = tagged_copy(value, nm, ev);
  for (long i = 0; i < list->length; i++)
    if (std::strcmp(tag_of(s_el(list, i)), nm) == 0) {
      list->value.tree[i] = v;
      return list;
    }
  return append_component(list, v, ev);
}

WEAK long x_which_comp(s_name *name, s_object *obj, s_evaluator *) {
  if (!s_has_components(obj->mode)) return 0;
  for (long i = 0; i < obj->length; i++)
    if (std::strcmp(tag_of(s_el(obj, i)), name->text) == 0) return i + 1;
  return 0;
}

WEAK s_object *xact_comp(s_object *obj, s_name *name, s_evaluator *ev) {
  long i = x_which_comp(name, obj, ev);
  return i ? s_el(obj, i - 1) : nullptr;
}

WEAK s_object *x_data_slot(s_object *obj, long *index, s_evaluator *ev) {
  if (obj->mode != S_MODE_STRUCTURE || obj->length == 0) return obj;
  for (long i = 0; i < obj->length; i++)
    if (std::strcmp(tag_of(s_el(obj, i)), ".Data") == 0) {
      if (index) *index = i + 1;
      return s_el(obj, i);
    }
  if (index) *index = 1;
  (void)ev;
  return s_el(obj, 0);
}

WEAK s_object *set_attr(s_object *obj, const char *name, s_object *value, s_evaluator *ev) {
  s_object *s;
  if (obj->mode == S_MODE_STRUCTURE) {
    s = obj;
  } else {
    s = alcvec(S_MODE_STRUCTURE, 1, ev);
    s->value.tree[0] = tagged_copy(obj, ".Data", ev);
  }
  return set_dollar(s, STRING_VECTOR(name, ev), value);
}

WEAK s_object *S_attribute(s_object *obj, s_object *name, s_object *) {
  s_evaluator *ev = S_evaluator;
  if (name->length != 1) Recover("Exactly one attribute must be specified", nullptr, ev);
  s_object *c = xact_comp(obj, make_name(string_value(name, ev), ev), ev);
  return c ? c : blt_in_NULL;
}

WEAK s_object *CALL_1(const char *fname, s_object *arg) {
  s_evaluator *ev = S_evaluator;
  s_object *c = alcvec(S_MODE_CALL, 2, ev);
  c->value.tree[0] = make_name_object(make_name(fname, ev), ev);
  c->value.tree[1] = arg;
  return c;
}

WEAK s_object *CALL_2(const char *fname, s_object *a1, s_object *a2) {
  s_evaluator *ev = S_evaluator;
  s_object *c = alcvec(S_MODE_CALL, 3, ev);
  c->value.tree[0] = make_name_object(make_name(fname, ev), ev);
  c->value.tree[1] = a1;
  c->value.tree[2] = a2;
  return c;
}

/* The built-in replacements "[" (by positive positions), "[[", "$" and names. */
WEAK s_object *S_replace(s_object *, s_object *args, s_evaluator *ev) {
  long index = ev->_sys_index;
  long n = args->length;
  s_object *x = s_el(args, 0);
  s_object *value = s_el(args, n - 1);
  switch (index) {
    case 1:
    case 3: {
      if (n != 3) not_here("\"[\" with other than one subscript", ev);
      s_object *sub = coevec(s_el(args, 1), S_MODE_INTEGER, 0, 1, ev);
      if (index == 3 || s_has_components(x->mode)) {
        if (!s_has_components(x->mode) && !atomic(x)) not_here("\"[[\" of this mode", ev);
      }
      if (atomic(x) || x->mode == S_MODE_NULL) {
        if (!atomic(value)) not_here("\"[\" with a recursive value", ev);
        long mode = common_mode(x->mode, value->mode, ev);
        x = writable(x, ev);
        if (x->mode != mode) x = coevec(x, mode, 0, 1, ev);
        s_object *v = value->mode == mode ? value : coevec(value, mode, 0, 1, ev);
        if (v->length == 0 && sub->length > 0) Recover("replacement has length zero", nullptr, ev);
        for (long k = 0; k < sub->length; k++) {
          long i = sub->value.Long[k];
          if (i == S_INT_NA || i < 1) not_here("\"[\" with non-positive subscripts", ev);
          if (i > x->length) {
            long old = x->length;
            set_length2(x, i, ev);
            for (long j = old; j < i - 1; j++) set_na(x->mode == S_MODE_CHARACTER ? static_cast<void *>(&x->value.Char[j]) : static_cast<void *>(reinterpret_cast<char *>(x->value.Long) + j * mode_size(x->mode)), x->mode, ev);
          }
          put_at(x, i - 1, v, k % v->length);
        }
        return x;
      }
      x = writable(x, ev);
      for (long k = 0; k < sub->length; k++) {
        long i = sub->value.Long[k];
        if (i == S_INT_NA || i < 1) not_here("\"[[\" with non-positive subscripts", ev);
        if (i > x->length) set_length2(x, i, ev);
        s_object *el = value;
        if (s_has_components(value->mode) && index == 1) el = s_el(value, k % value->length);
        incr_ref_count(el, 0, nullptr, ev);
        x->value.tree[i - 1] = el;
      }
      return x;
    }
    case 7: {
      if (!s_has_components(x->mode) && x->mode != S_MODE_NULL) not_here("\"$\" of an atomic object", ev);
      if (x->mode == S_MODE_NULL) x = alcvec(S_MODE_LIST, 0, ev);
      x = writable(x, ev);
      return set_dollar(x, s_el(args, 1), value);
    }
    case 8: {
      s_object *nm = coevec(value, S_MODE_CHARACTER, 0, 1, ev);
      if (s_has_components(x->mode) && x->mode != S_MODE_STRUCTURE) {
        x = writable(x, ev);
        for (long i = 0; i < x->length; i++) {
          const char *t = i < nm->length ? nm->value.Char[i] : "";
          x->value.tree[i] = tagged_copy(s_el(x, i), t, ev);
        }
        return x;
      }
      s_object *data = x->mode == S_MODE_STRUCTURE ? x_data_slot(x, nullptr, ev) : x;
      s_object *s = alcvec(S_MODE_STRUCTURE, 2, ev);
      s->value.tree[0] = tagged_copy(data, ".Data", ev);
      s->value.tree[1] = tagged_copy(copy_data(nm, nullptr, ev), ".Names", ev);
      return s;
    }
    default:
      not_here(token_name(index, ev), ev);
  }
}

WEAK s_object *do_AT_GETS(s_object *, s_object *, s_object *) { not_here("slots", S_evaluator); }
WEAK s_object *S_el_named(s_object *, s_object *, s_evaluator *ev) { not_here("elNamed", ev); }
WEAK s_object *S_class(s_object *, s_object *, s_evaluator *ev) { not_here("class", ev); }
WEAK s_object *S_element(s_object *, s_object *, s_evaluator *ev) { not_here("el", ev); }
