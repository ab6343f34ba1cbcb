/*
 * combine.cpp — c, unlist and list.
 *
 * Combining is two walks over the same components: the first (c_stats)
 * folds the common mode and adds up the length, noting whether any element
 * carries a name; the second (c_data) converts each element to that mode
 * and copies it into place, building the combined names as it goes: a tag
 * alone for one element, the tag followed by 1, 2, ... for several, and
 * "tag.inner" where elements have names of their own.  With the recursive
 * flag, lists inside lists are walked into and the name prefixes accumulate
 * level by level.
 *
 * The object being combined has its data's reference count raised for the
 * duration, so nothing reuses it in place; a guard lowers it again however
 * combining ends, errors included.
 */
#include "core/evaluator/signals.h"
#include "core/builtins/combine.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/arith_support.h"
#include "core/builtins/attributes.h"
#include "core/builtins/mode_size.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/memory/string_class.h"
#include "core/parse/tokens.h"
#include "core/parse/trees.h"

namespace {

int check_arglist_enabled = 1;

// Raises the reference count of x's data while combining and lowers it on
// every way out.
struct RefGuard {
  S_arena *arena = nullptr;
  explicit RefGuard(s_object *x) {
    if (x && !x->map && s_has_counted_data(x)) {
      S_arena *a = s_data_arena(x->value.Long);
      if (a->ref_count >= 0) {
        a->ref_count++;
        arena = a;
      }
    }
  }
  ~RefGuard() {
    if (arena && arena->ref_count > 0) arena->ref_count--;
  }
  RefGuard(const RefGuard &) = delete;
  RefGuard &operator=(const RefGuard &) = delete;
};

bool absent(const s_object *x) {
  return !x || x == S_void || x->mode == S_MODE_MISSING;
}

// Gives component header h of a new list data of its own when it is a
// short vector of numbers, logicals or strings whose data no count covers
// (a constant of the code, TRUE, NA): nothing counts such a header, which
// then stayed until its frame ended (x <- list(1, 2) and list("a", "b")
// in a loop kept two a pass), while one over counted data goes back with
// its data once the list's last holder lets go of it.  (Strings keep their
// text: the constant's lasts as long as the code.)
void own_constant_data(s_object *h, s_evaluator *ev) {
  int m = h->mode;
  long n = h->length;
  if (!((m >= S_MODE_LOGICAL && m <= S_MODE_CHARACTER) || m == S_MODE_COMPLEX) || h->map || !h->value.Long ||
      n < 1 || n > 16 || (ev->_S_options && ev->_S_options->Check))
    return;
  S_arena *a = s_data_arena(h->value.Long);
  if (!a || a->Type != S_ARENA_TYPE || a->ref_count >= 0) return;
  size_t width = m == S_MODE_COMPLEX ? 16 : m == S_MODE_SINGLE ? 4 : m == S_MODE_CHARACTER ? sizeof(char *) : 8;
  void *data = S_alloc_values_u(m, n, ev);
  std::memcpy(data, h->value.Long, width * static_cast<size_t>(n));
  h->value.Long = static_cast<s_int *>(data);
  h->nalloc = n;
}

// The value that stands for one component: a basic-class object itself (a
// structure by its data part), any other object by its data part.
s_object *stand_in(s_object *e, s_evaluator *ev) {
  if (!e) return nullptr;
  if (is_string_object(e, ev)) return s_string_to_character(e);
  if (e->mode == S_MODE_STRUCTURE) return bi::data_part(e, ev);
  return e;
}

bool walkable(const s_object *v) { return v && s_has_components(v->mode); }

// The tag of a component.  The evaluator marks the untagged elements of
// "..." with the placeholders "..1", "..2", ...; those are no tags.
bool placeholder(const char *name) {
  if (name[0] != '.' || name[1] != '.' || !name[2]) return false;
  for (const char *p = name + 2; *p; p++)
    if (*p < '0' || *p > '9') return false;
  return true;
}
const char *tag_of(const s_object *e) {
  if (!e || !e->name || placeholder(e->name)) return "";
  return e->name;
}

// Names of a component's own elements: a structure's .Names, a list's tags.
s_object *inner_names(s_object *e, s_evaluator *ev) {
  if (!e) return nullptr;
  if (e->mode == S_MODE_STRUCTURE) {
    s_object *n = bi::component(e, ".Names");
    if (n && n->mode == S_MODE_CHARACTER && n->length > 0) return n;
    return nullptr;
  }
  if (s_has_components(e->mode) && e->value.tree) {
    bool any = false;
    for (long i = 0; i < e->length && !any; i++)
      any = e->value.tree[i] && tag_of(e->value.tree[i])[0];
    if (!any) return nullptr;
    s_object *n = alcvec(S_MODE_CHARACTER, e->length, ev);
    for (long i = 0; i < e->length; i++) {
      s_object *c = e->value.tree[i];
      if (c && tag_of(c)[0]) n->value.Char[i] = c->name;
    }
    return n;
  }
  return nullptr;
}


struct Stats {
  long mode = S_MODE_NULL;
  long length = 0;
  bool named = false;
  int string_flags = 0;  // 1 a "string" element, 2 one with a string table, 4 one with levels
};

// The string flags an element contributes.
int string_flags(s_object *e, s_evaluator *ev) {
  if (!is_string_object(e, ev)) return 0;
  s_object *table, *levels;
  get_string_slots(e, nullptr, nullptr, &table, &levels);
  return 1 | (table->length > 0 ? 2 : 0) | (levels->length > 2 && levels->value.Long[2] > 0 ? 4 : 0);
}

void c_stats(s_object *x, Stats &st, bool want_names, bool recursive, s_evaluator *ev) {
  stack_guard("c_stats");
  long raw_count = 0, raw_length = 0;
  for (long i = 0; i < x->length; i++) {
    s_object *e = x->value.tree[i];
    if (absent(e)) continue;
    s_object *v = stand_in(e, ev);
    if (!v) continue;
    st.string_flags |= string_flags(e, ev);
    if (want_names && !st.named && tag_of(e)[0]) st.named = true;
    if (recursive && walkable(v)) {
      c_stats(v, st, want_names, recursive, ev);
      continue;
    }
    st.length += v->length;
    st.mode = bi::common_mode(st.mode, v->mode, ev);
    if (want_names && !st.named && inner_names(e, ev)) st.named = true;
    if (v->mode == S_MODE_RAW) {
      raw_count++;
      raw_length += v->length;
    }
  }
  if (raw_count && s_has_components(static_cast<int>(st.mode)))
    st.length += raw_count - raw_length;
}

// Writes count names for one component's elements from its tag and inner names.
void make_c_names(char **dst, const char *tag, s_object *inner, long count, s_evaluator *ev) {
  bool has_tag = tag && tag[0];
  if (inner) {
    for (long i = 0; i < count && i < inner->length; i++) {
      const char *in = inner->value.Char[i] ? inner->value.Char[i] : "";
      if (!has_tag) {
        dst[i] = const_cast<char *>(in);
      } else if (in[0]) {
        dst[i] = c_s_cpy((std::string(tag) + "." + in).c_str(), ev);
      } else if (count > 1) {
        char num[24];
        i_to_a(num, i + 1);
        dst[i] = c_s_cpy((std::string(tag) + num).c_str(), ev);
      } else {
        dst[i] = const_cast<char *>(tag);
      }
    }
    return;
  }
  if (!has_tag) return;
  if (count == 1) {
    dst[0] = const_cast<char *>(tag);
    return;
  }
  for (long i = 0; i < count; i++) {
    char num[24];
    i_to_a(num, i + 1);
    dst[i] = c_s_cpy((std::string(tag) + num).c_str(), ev);
  }
}

long c_data(s_object *result, s_object *names, long pos, s_object *x, bool recursive,
            s_evaluator *ev) {
  stack_guard("c_data");
  long mode = result->mode;
  size_t width = mode == S_MODE_SINGLE ? 4 : mode == S_MODE_COMPLEX ? 16 : mode == S_MODE_RAW ? 1 : 8;
  for (long i = 0; i < x->length; i++) {
    s_object *e = x->value.tree[i];
    if (absent(e)) continue;
    s_object *v = stand_in(e, ev);
    if (!v || v->length == 0) continue;
    if (recursive && walkable(v)) {
      long start = pos;
      pos = c_data(result, names, pos, v, recursive, ev);
      if (names && pos > start && tag_of(e)[0]) {
        // Prefix the names of the span with this component's tag.
        s_object *span = alcvec(S_MODE_CHARACTER, pos - start, ev);
        for (long k = start; k < pos; k++) span->value.Char[k - start] = names->value.Char[k];
        make_c_names(names->value.Char + start, tag_of(e), span, pos - start, ev);
      }
      continue;
    }
    long count;
    if (v->mode == S_MODE_RAW && s_has_components(static_cast<int>(mode))) {
      result->value.tree[pos] = bi::shared_header(v, ev);  // a raw vector is one element
      count = 1;
    } else {
      s_object *c = v->mode == mode ? v : bi::convert(v, mode, ev);
      count = c->length;
      if (mode != S_MODE_NULL && mode != S_MODE_MISSING && count > 0)
        std::memcpy(reinterpret_cast<char *>(result->value.Long) + width * static_cast<size_t>(pos),
                    c->value.Long, width * static_cast<size_t>(count));
    }
    if (names) make_c_names(names->value.Char + pos, tag_of(e), inner_names(e, ev), count, ev);
    pos += count;
  }
  return pos;
}

// An argument list without its last k elements (a new header, same components).
s_object *shortened(s_object *list, long k, s_evaluator *ev) {
  long n = list->length - k;
  if (n < 0) S_error_ev(ev, "Not enough arguments to .Internal");
  s_object *r = alcvec(S_MODE_LIST, n, ev);
  for (long i = 0; i < n; i++) r->value.tree[i] = list->value.tree[i];
  return r;
}

}  // namespace

void i_to_a(char *buffer, long n) {
  char tmp[24];
  int k = 0;
  do {
    tmp[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  for (int i = 0; i < k; i++) buffer[i] = tmp[k - 1 - i];
  buffer[k] = '\0';
}

s_object *get_names_but_not_null(s_object *x, s_evaluator *ev) {
  s_object *n = inner_names(x, ev);
  if (n) return n;
  return alcvec(S_MODE_CHARACTER, x->length, ev);
}

void S_set_check_arglist_for_bdObject_enabled(s_int *value) {
  s_int old = check_arglist_enabled;
  if (*value >= 0) check_arglist_enabled = static_cast<int>(*value);
  *value = old;
}

int BDL_contains_bdObject(s_object *x, long skip, int recursive, s_evaluator *ev) {
  if (!x || !s_has_components(x->mode)) return 0;
  for (long i = 0; i < x->length - skip; i++) {
    s_object *e = x->value.tree[i];
    if (!e) continue;
    if (e->Class && e->Class->name && !std::strcmp(e->Class->name, "bdObject")) return 1;
    if (recursive && s_has_components(e->mode) && BDL_contains_bdObject(e, 0, 1, ev)) return 1;
  }
  return 0;
}

s_object *BDL_check_arglist_for_bdObject(const char *routine, s_object *arglist, long skip,
                                         s_evaluator *ev) {
  if (!check_arglist_enabled || !arglist || !s_has_components(arglist->mode)) return nullptr;
  bool hit = BDL_contains_bdObject(arglist, skip, 0, ev);
  if (!hit && !std::strcmp(routine, "unlist") && arglist->length == 3) {
    s_object *first = arglist->value.tree[0];
    s_object *rec = bi::data_part(arglist->value.tree[1], ev);
    bool recursive = rec && rec->length > 0 && rec->mode == S_MODE_LOGICAL && rec->value.Long[0] == 1;
    hit = BDL_contains_bdObject(first, 0, recursive, ev);
  }
  if (!hit) return nullptr;
  s_object *c = alcvec(S_MODE_CALL, 3, ev);
  c->value.tree[0] = alc_name("bd.internal.handle.bd.in.dot.internal.arglist", ev);
  c->value.tree[1] = STRING_VECTOR(c_s_cpy(routine, ev), ev);
  c->value.tree[2] = arglist;
  return eval(c, ev);
}

s_object *combine(s_object *x, int recursive, s_object *names, s_evaluator *ev) {
  if (!x || x->length == 0) return blt_in_NULL;
  RefGuard guard(x);
  Stats st;
  bool want_names = names != nullptr;
  c_stats(x, st, want_names, recursive != 0, ev);
  if (st.mode == S_MODE_NULL && st.length == 0) return blt_in_NULL;
  s_object *result = alcvec(st.mode, st.length, ev);
  if (st.length == 0) return result;
  s_object *nm = st.named ? alcvec(S_MODE_CHARACTER, st.length, ev) : nullptr;
  c_data(result, nm, 0, x, recursive != 0, ev);
  if (st.string_flags && result->mode == S_MODE_CHARACTER) {
    // Strings combined with strings stay strings (a string object has no
    // names to carry).
    s_object *unique = S_LOGICAL_VECTOR((st.string_flags & 2) ? 1 : 0, ev);
    s_object *levels = (st.string_flags & 4) ? S_LOGICAL_VECTOR(1, ev) : nullptr;
    return s_character_to_string(result, unique, levels, nullptr);
  }
  if (nm) set_names(result, nm, ev);  // gives result its names in place
  return result;
}

s_object *S_unlist(s_object *call, s_object *arglist, s_evaluator *ev) {
  (void)call;
  int index = ev->_sys_index;
  if (index == 1 || index == 2) {
    s_object *r = BDL_check_arglist_for_bdObject(index == 1 ? "c" : "unlist", arglist,
                                                 index == 1 ? 1 : 2, ev);
    if (r) return r;
  }
  if (index < 1 || index > 3) S_error_ev(ev, "unknown index (%ld) in S_unlist", static_cast<long>(index));
  bool use_names = index != 3, recursive = false;
  s_object *x;
  if (index == 1) {
    if (!arglist || arglist->length < 1) S_error_ev(ev, "Not enough arguments to .Internal");
    recursive = bi::logical_arg(arglist->value.tree[arglist->length - 1], ev);
    x = shortened(arglist, 1, ev);
  } else {
    long k = index == 2 ? 2 : 0;
    if (index == 2) {
      if (!arglist || arglist->length < 2) S_error_ev(ev, "Not enough arguments to .Internal");
      use_names = bi::logical_arg(arglist->value.tree[arglist->length - 1], ev);
      recursive = bi::logical_arg(arglist->value.tree[arglist->length - 2], ev);
    }
    s_object *rest = shortened(arglist, k, ev);
    if (rest->length != 1)
      S_error_ev(ev, "can only unlist exactly one vector; %ld supplied", rest->length);
    x = rest->value.tree[0];
  }
  if (!x || !s_has_components(x->mode)) return x;
  if (x->frame) {
    x = copy_data(x, nullptr, ev);
  } else if (index != 1) {
    for (long i = 0; i < x->length; i++) {
      s_object *c = x->value.tree[i];
      if (c && c->Type == S_HDR_REFERENCE) x->value.tree[i] = s_header_for_object(c, nullptr, ev);
    }
  }
  s_object *names = nullptr;
  if (x->mode == S_MODE_STRUCTURE) {
    if (use_names) names = inner_names(x, ev);
    x = bi::data_part(x, ev);
    if (!x || !s_has_components(x->mode)) return x;
  }
  if (use_names && !names) names = x;  // tags of the components
  bool first_structure = x->length > 0 && x->value.tree[0] &&
                         x->value.tree[0]->mode == S_MODE_STRUCTURE;
  s_object *r = combine(x, recursive, names, ev);
  if (index == 3 && first_structure && r && r != blt_in_NULL) r->mode = S_MODE_STRUCTURE;
  return r;
}

s_object *S_list(s_object *call, s_object *arglist, s_evaluator *ev) {
  (void)call;
  int index = ev->_sys_index;
  if (index < 0 || index > 2) S_error_ev(ev, "unknown index (%ld) in S_list", static_cast<long>(index));
  long n = arglist ? arglist->length : 0;
  if (index == 2 && (n < 1 || (n == 1 && absent(arglist->value.tree[0]))))
    S_error_ev(ev, "missing first argument");
  s_object *r = alcvec(index == 2 ? S_MODE_CALL : S_MODE_LIST, n, ev);
  long k = 0;
  for (long i = 0; i < n; i++) {
    s_object *a = arglist->value.tree[i];
    if (absent(a)) continue;
    // A header of the list's own over the argument's data.  It raises no
    // count: the caller keeps what the value holds while it releases the
    // arguments, and whoever stores the list counts its components (a
    // count raised here would outlive the list: nothing lowers it again).
    s_object *h = New_vector(ev);
    *h = *a;
    h->Type = S_HDR_ORDINARY;
    h->frame = nullptr;
    h->name = tag_of(a)[0] ? a->name : nullptr;
    if (index != 2) own_constant_data(h, ev);
    r->value.tree[k++] = h;
  }
  r->length = k;
  if (index == 1) {
    s_made_list = {r, r->value.tree, -1};
    return r;
  }
  if (index == 2) {
    s_object *f = r->value.tree[0];
    s_object *fd = bi::data_part(f, ev);
    if (s_is_atomic_mode(f->mode) || !fd || fd->mode != S_MODE_FUNCTION) {
      s_object *text = bi::convert(fd ? fd : f, S_MODE_CHARACTER, ev);
      if (text->length < 1) S_error_ev(ev, "missing first argument");
      r->value.tree[0] = alc_name(text->value.Char[0], ev);
    }
    return r;
  }
  if (k == 0) {
    r->Class = s_named_class ? s_named_class : r->Class;
    return r;
  }
  if (k == 1 && !tag_of(r->value.tree[0])[0]) {
    s_object *e = r->value.tree[0];
    if (s_named_class && e->Class == s_named_class) return e;
  }
  set_names(r, get_names_but_not_null(r, ev), ev);
  if (r->mode == S_MODE_LIST) s_made_list = {r, r->value.tree, -1};
  return r;
}
