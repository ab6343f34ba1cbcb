/*
 * coerce.cpp — conversion of an object to a class (see coerce.h).
 *
 * `do_as_class` follows the inheritance path between the two classes when
 * there is one: inclusion keeps the object, a coerce function on the path
 * converts it, an indirect path converts step by step through the class in
 * between.  Without a path it tries, in order, the "coerce" generic's
 * methods, filling slots from a list, the target's prototype, and plain
 * coercion to the target's mode.  A list of visited classes, kept on the
 * stack of the recursive calls, stops loops in the class extensions.
 */
#include "core/evaluator/classes/coerce.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/call_builders.h"
#include "core/builtins/vector_tests.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/methods.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/classes/select.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/match.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

s_name *coerce_name = nullptr, *Object_name = nullptr, *To_name = nullptr;

namespace {

bool visited_has(const s_visited *v, const s_class *c) {
  for (; v; v = v->next)
    if (v->cls == c) return true;
  return false;
}

// The basic class of an object's mode.
s_class *basic_class(s_object *x, s_evaluator *ev) { return token_class(x->mode, ev); }

// A header of x's data with class k.
s_object *relabel(s_object *x, s_class *k, s_evaluator *ev) {
  s_object *h = New_vector(ev);
  *h = *x;
  h->frame = nullptr;
  h->Type = S_HDR_ORDINARY;
  h->name = const_cast<char *>("");
  if (s_has_counted_data(h)) incr_ref_count(h, 0, ev->_Local_data, ev);
  h->Class = k;
  return h;
}

// Plain coercion of a basic vector to the mode of class k; null when k has none.
s_object *mode_coerce(s_object *x, s_class *k, s_evaluator *ev) {
  long mode = token_class_mode(k, ev);
  if (mode < 0) return nullptr;
  if (!s_is_atomic_mode(x->mode) && x->mode != S_MODE_LIST) return nullptr;
  if (x->mode == mode) return x->Class == k ? x : relabel(x, k, ev);
  s_object *y = coevec(x, mode, 0, 1, ev);
  if (!y) return nullptr;
  if (y->Class != k) y->Class = k;
  return y;
}

// A new object of class k for the "to" argument of a coerce method.
s_object *class_object(s_class *k, s_evaluator *ev) {
  s_object *p = prototype_object(k, ev);
  if (p && p != S_void) return p;
  s_object *o = alcvec(S_MODE_LIST, 0, ev);
  o->Class = k;
  return o;
}

}  // namespace

void init_coerce(s_evaluator *ev) {
  if (!coerce_name) {
    coerce_name = make_name("coerce", ev);
    Object_name = make_name("object", ev);
    To_name = make_name("to", ev);
  }
  if (!coerce_gen) get_generic(coerce_name, ev);
}

void clear_coerce_caches(s_evaluator *ev) {
  for (long i = 0; i < nClassesDefined; i++) {
    s_class *c = Classes_structs[i];
    if (c && c->coerce_table) {
      index_tableDelete(c->coerce_table, ev);
      c->coerce_table = nullptr;
    }
  }
}

s_object *as_class(s_object *x, s_class *k, int strict) {
  s_evaluator *ev = S_evaluator;
  if (!k) S_error_ev(ev, "C programming error: unset class pointer in AS()");
  if (!x) S_error_ev(ev, "C programming error: unset object pointer in AS()");
  return do_as_class(x, k, strict, x->Class, nullptr, ev);
}

s_object *do_coerce_method(s_object *x, s_class *from, s_class *to, int accept_default, int fallbacks,
                           s_evaluator *ev) {
  init_coerce(ev);
  mtable *t = coerce_gen;
  s_object *result = nullptr;
  if (t && t->nargs >= 2) {
    new_frame(blt_in_empty, S_void, nullptr, ev);
    long nf = ev->_Nframe;
    ev->_fun_stack->value.tree[nf - 1] = t->generic_function;
    s_object *objs[2] = {x, class_object(to, ev)};
    set_in_frame(nf, objs[0], t->arg_names[0], ev);
    set_in_frame(nf, objs[1], t->arg_names[1], ev);
    s_class *cls[2] = {from, to};
    mtable *where = t;
    s_object *body = nullptr;
    try {
      body = method_body_signature(cls, 2, nullptr, &where, nullptr, ev);
      s_object *deflt = find_default_method(t, nullptr);
      if (body && (accept_default || body != deflt)) {
        result = eval(body, ev);
        if (ev->_ret_vals[nf] != S_void) {
          result = ev->_ret_vals[nf];
          ev->_ret_vals[nf] = S_void;
        }
        if (result == S_void) result = nullptr;
      }
    } catch (...) {
      if (ev->_Nframe == nf) pop_frame(S_void, ev);
      throw;
    }
    result = pop_frame(result ? result : S_void, ev);
    if (result == S_void) result = nullptr;
    bool is_default = body && body == find_default_method(t, nullptr);
    if (result && result->Class != to) {
      if (result == x || (result->value.Long == x->value.Long && result->mode == x->mode &&
                          result->length == x->length)) {
        if (is_default) result = nullptr;
        else if (!to->Virtual || result->Class == from)
          S_warning_ev(ev, "a coerce method seems to have left the original object unchanged");
      } else if (!to->Virtual) {
        s_class *rc = result->Class;
        if (to->prototype && to->prototype->Class == rc) {
          result->Class = to;
        } else if (classes_extend(rc->index, to->index, ev)) {
          // a subclass instance is an instance of the target
        } else {
          S_warning_ev(ev, "a coerce method from class \"%s\" to \"%s\" produced an object of class \"%s\" instead",
                       from->name, to->name, rc->name);
          result = nullptr;
        }
      }
    }
  }
  if (!result && fallbacks) {
    s_class *bc = basic_class(x, ev);
    if (!from->prototype && bc && bc != from && bc != to) {
      s_object *y = relabel(x, bc, ev);
      result = do_as_class(y, to, 0, bc, nullptr, ev);
    } else if (token_class_mode(from, ev) >= 0 && token_class_mode(to, ev) >= 0) {
      result = mode_coerce(x, to, ev);
    }
  }
  return result;
}

s_object *do_as_class(s_object *x, s_class *k, int strict, s_class *from, s_visited *visited,
                      s_evaluator *ev) {
  if (!x) return nullptr;
  if (!k->index) make_s_class(k->name, 1, ev);
  ensure_class_def(k, ev);
  if (k == from || k == s_ANY_class) return x;
  if (!from->index) make_s_class(from->name, 1, ev);
  ensure_class_def(from, ev);
  if (strict && !object_is(x, k->index, ev)) S_error_ev(ev, "Not a valid object of class \"%s\"", k->name);
  if (from->index == k->index) return x;
  path_view p;
  bool has_path = get_path(from, k, &p, ev);
  if (has_path && p.indirect) {
    s_class *step = p.last != from ? p.last : p.first;
    if (visited_has(visited, step)) {
      if (ev->_S_options->Check || !step->Virtual) {
        std::string msg;
        for (s_visited *v = visited; v; v = v->next) msg += std::string(" from \"") + v->cls->name + "\"";
        S_warning_ev(ev, "in coercing to \"%s\", loop in class extensions: \"%s\" from \"%s\"%s", k->name,
                     step->name, from->name, msg.c_str());
      }
      return nullptr;
    }
    s_object *mid = do_as_class(x, step, strict, from, visited, ev);
    if (mid) {
      s_visited here{step, visited};
      s_object *r = do_as_class(mid, k, strict, step, &here, ev);
      if (r || strict) return r;
    } else if (strict) {
      return nullptr;
    }
    has_path = false;
  }
  if (from->Virtual && !k->Virtual && x->Class != from) {
    if (x->Class == k) return x;
    return do_as_class(x, k, strict, x->Class, visited, ev);
  }
  if (has_path) {
    if (p.has_test && !object_is(x, k->index, ev)) {
      if (strict) return nullptr;
      has_path = false;
    }
  }
  if (has_path) {
    if (p.coerce) {
      s_object *call = alcvec(S_MODE_CALL, 2, ev);
      call->value.tree[0] = p.coerce;
      call->value.tree[1] = NO_NAME(x, ev);
      return eval(call, ev);
    }
    if (k->Virtual) {
      if (!from->Virtual || from->prototype || k->prototype) return x;
      return relabel(x, k, ev);
    }
    if (k->nslots < from->nslots && s_has_components(x->mode)) {
      bool structure = classes_extend(k->index, s_structure_class->index, ev);
      s_object *r = alcvec(structure ? S_MODE_STRUCTURE : S_MODE_LIST, k->nslots, ev);
      for (long i = 0; i < k->nslots && p.offset + i < x->length; i++) {
        s_object *e = s_el(x, p.offset + i);
        if (x->frame && e) e = s_header_for_object(e, nullptr, ev);
        r->value.tree[i] = e;
      }
      r->Class = k;
      return r;
    }
    if (from->Virtual && !from->prototype && x->mode == S_MODE_STRUCTURE && x->length > 0)
      return do_as_object(s_el(x, 0), s_el(x, 0)->Class, k, 1, ev);
    return relabel(x, k, ev);
  }
  if (strict) S_error_ev(ev, "Internal inconsistency in path_table");
  // No path: coerce methods, slots, prototype, the target's mode.
  if (s_object *r = do_coerce_method(x, from, k, 0, 1, ev)) return r;
  if (k->prototype && x->Class != k->prototype->Class && object_is(x, k->prototype->Class->index, ev)) {
    s_object *y = do_as_class(x, k->prototype->Class, 0, from, visited, ev);
    if (y) return relabel(y, k, ev);
  }
  if (k->Virtual || k->nslots == 0) {
    s_class *bc = basic_class(x, ev);
    if (token_class_mode(k, ev) >= 0) {
      s_object *y = x->Class != bc ? relabel(x, bc, ev) : x;
      s_object *r = mode_coerce(y, k, ev);
      if (r && r->Class == k) return r;
    } else if (k->Virtual && bc && classes_extend(bc->index, k->index, ev)) {
      return x->Class != bc ? relabel(x, bc, ev) : x;
    }
  }
  return nullptr;
}

s_object *do_as_object(s_object *x, s_class *from, s_class *to, int coerce_methods, s_evaluator *ev) {
  if (from == to) return x;
  if (object_is(x, to->index, ev)) return do_as_class(x, to, 1, from, nullptr, ev);
  if (coerce_methods) {
    s_object *r = do_coerce_method(x, from, to, !classes_extend(from->index, to->index, ev), 0, ev);
    if (r) return r;
  }
  s_object *r = do_as_class(x, to, coerce_methods ? 0 : 1, from, nullptr, ev);
  if (!r) {
    if (coerce_methods)
      S_error_ev(ev, "Can't coerce object from class \"%s\" to class \"%s\"", from->name, to->name);
    S_error_ev(ev, "object has no `is' relation to class \"%s\"", to->name);
  }
  return r;
}

s_object *doAsObject(s_object *x, s_object *class_name, s_object *coerce_methods) {
  s_evaluator *ev = S_evaluator;
  s_class *k = make_s_class(string_value(class_name, ev), 1, ev);
  ensure_class_def(k, ev);
  int allow = coerce_methods && coerce_methods->length > 0 ? logical_value(coerce_methods, nullptr, ev) : 1;
  s_class *from = x->Class ? x->Class : basic_class(x, ev);
  return do_as_object(x, from, k, allow, ev);
}

int has_coerce_method(s_class *from, s_class *to, s_evaluator *ev) {
  if (from == to) return 1;
  init_coerce(ev);
  if (!coerce_gen || coerce_gen->nargs < 2) return 0;
  s_class *cls[2] = {from, to};
  s_object *m = method_def_signature(cls, 2, nullptr, coerce_gen, 0, ev);
  return m == blt_in_TRUE;
}

/* ---- Chains of coerce methods ---------------------------------------------
 * When no path and no coerce method lead from F to K, a chain of coerce
 * methods through intermediate classes may: F's `coerce_table` caches, per
 * target class index, the class to pass through next ("ANY": no way).  The
 * caches are dropped with the coerce generic's table, so a method defined
 * later is never hidden by an answer worked out before it existed. */

namespace {

s_class *class_of_index(long i) {
  return i >= 1 && i <= nClassesDefined ? Classes_structs[i - 1] : nullptr;
}

// F's cached answer for K: the class to pass through, "ANY" for none, null
// when not yet worked out.
s_class *cached_indirect(s_class *f, s_class *k) {
  if (!f->coerce_table || !k->index) return nullptr;
  return class_of_index(static_cast<long>(index_lookup(k->index, f->coerce_table, nullptr)));
}

void cache_indirect(s_class *f, s_class *k, s_class *via, s_evaluator *ev) {
  if (!f->coerce_table) f->coerce_table = index_table_alloc(10, S_FRAME_PERMANENT, ev, 2.0);
  index_enter(k->index, f->coerce_table, -1, via->index, ev);
}

}  // namespace

int has_indirect_coerce(s_class *z, s_class *k, s_class *f, s_visited *visited, s_evaluator *ev) {
  if (visited_has(visited, z)) return 0;
  ensure_class_def(z, ev);
  if (has_coerce_method(z, k, ev)) return 1;
  if (z->nslots == 0 && k->nslots == 0 && token_class_mode(z, ev) >= 0 && token_class_mode(k, ev) >= 0)
    return 1;
  s_visited here{f, visited};
  s_class *c = indirect_coerce_class(z, k, &here, ev);
  if (c == s_ANY_class) c = f;
  // Follow the cached steps; a cycle among the caches is cut after as many
  // steps as there are classes.
  for (long steps = 0; steps <= nClassesDefined; steps++) {
    s_class *next = cached_indirect(c, k);
    if (!next) break;
    c = next == s_ANY_class ? f : next;
    if (c == f) break;
  }
  return c != k && c != f;
}

s_class *find_indirect_coerce(s_class *f, s_class *k, s_visited *visited, s_evaluator *ev) {
  ensure_class_def(f, ev);
  ensure_class_def(k, ev);
  // The classes F extends, nearest first.
  for (s_index pos = f->contains; pos > 0;) {
    s_path_info *p = path_at(pos);
    s_class *z = p->To;
    pos = p->next >= 0 ? p->next + 1 : 0;
    if (!z || z == f || p->Dist < 0 || !z->index || !k->index) continue;
    if (isClassIndex(z->index, k->index, 1, nullptr) != 0) continue;
    if (z->Virtual && !p->Coerce) continue;
    if (has_indirect_coerce(z, k, f, visited, ev)) return z;
  }
  // The coerce methods from F.  The keys are collected first: the searches
  // below may add inherited entries to the table.
  init_coerce(ev);
  mtable *t = coerce_gen;
  if (!t || t->nargs < 2 || !t->table || !f->index) return nullptr;
  std::vector<int> targets;
  long cursor = 0, radix = t->radix;
  s_index key, value;
  while (index_table_walk(t->table, &cursor, &key, &value)) {
    if ((value >> 1) <= 1 || static_cast<long>(key) == self_coerce_key) continue;
    long first = (static_cast<long>(key) - 1) % radix + 1;
    long second = (static_cast<long>(key) - 1) / radix % radix + 1;
    if (first == f->index) targets.push_back(static_cast<int>(second));
    if (cursor < 0) break;
  }
  for (int i : targets)
    if (i == k->index) return nullptr;
  // A class with a method of its own to K makes the shortest chain: those
  // go first, whatever order the table keeps its keys in.
  for (int pass = 0; pass < 2; pass++)
    for (int i : targets) {
      s_class *z = class_of_index(i);
      if (!z || z == f || z == s_ANY_class) continue;
      if (pass == 0 ? (!visited_has(visited, z) && (ensure_class_def(z, ev), has_coerce_method(z, k, ev) != 0))
                    : has_indirect_coerce(z, k, f, visited, ev) != 0)
        return z;
    }
  return nullptr;
}

s_class *indirect_coerce_class(s_class *f, s_class *k, s_visited *visited, s_evaluator *ev) {
  if (!f->index) make_s_class(f->name, 1, ev);
  if (!k->index) make_s_class(k->name, 1, ev);
  if (s_class *c = cached_indirect(f, k)) return c;
  s_class *via = find_indirect_coerce(f, k, visited, ev);
  if (!via) via = s_ANY_class;
  cache_indirect(f, k, via, ev);
  return via;
}

int needs_coerce_for_dispatch(s_class *from, s_class *to, int depth, s_evaluator *ev) {
  if (depth > 50) {
    S_warning_ev(ev, "Possible recursion in class inheritance when testing for method dispatch");
    return 0;
  }
  if (from->index == to->index) return 0;
  path_view p;
  if (!get_path(from, to, &p, ev)) return 0;
  if (p.coerce) return 1;
  if (p.indirect) {
    s_class *next = p.last != from ? p.last : p.first;
    if (next == to) return 0;
    return needs_coerce_for_dispatch(from, next, depth + 1, ev) ||
           needs_coerce_for_dispatch(next, to, depth + 1, ev);
  }
  return 0;
}

void DREC(s_visited *visited) {
  for (; visited; visited = visited->next) std::fprintf(stderr, "%s ->", visited->cls->name);
  std::fprintf(stderr, "\n");
}

/* ---- Conversion by any means, and the data of an object ------------------- */

s_object *do_coerce_any(s_object *x, s_class *from, s_class *to, s_evaluator *ev) {
  if (!to->index) make_s_class(to->name, 1, ev);
  ensure_class_def(to, ev);
  long mode = token_class_mode(to, ev);
  if (x->Class == basic_class(x, ev) && to->nslots == 0 && mode >= 0) {
    s_object *r = s_old_coerce(x, mode, ev);
    if (r) {
      if (r->Class != to) r = relabel(r, to, ev);
      return r;
    }
  }
  if (!to->Virtual) {
    s_object *r = nullptr;
    // Slots come from a plain list or structure, or a "named" object; an
    // object of another class is converted by its class's ways below.
    bool plain = !x->Class || x->Class == basic_class(x, ev);
    bool listlike = (plain && (x->mode == S_MODE_LIST || x->mode == S_MODE_STRUCTURE)) ||
                    (x->Class == s_named_class && to->nslots > 0);
    if (to->nslots > 0 && listlike) {
      r = make_slots(x, to, x->frame ? 1 : 0);
    } else if (to->nslots == 0 && to->prototype && to->prototype->Class != to &&
               object_is(x, to->prototype->Class->index, ev)) {
      r = do_as_class(x, to->prototype->Class, 0, from, nullptr, ev);
    }
    if (r) {
      if (r->Class != to) r = relabel(r, to, ev);
      return r;
    }
  }
  // The path store, then the coerce methods.
  if (!from->index) make_s_class(from->name, 1, ev);
  path_view pv;
  if (get_path(from, to, &pv, ev))
    if (s_object *r = do_as_class(x, to, 0, from, nullptr, ev)) return r;
  if (s_object *r = do_coerce_method(x, from, to, 0, 0, ev)) return r;
  // A chain of coerce methods through a class in between.
  s_class *mid = indirect_coerce_class(from, to, nullptr, ev);
  if (mid != s_ANY_class) {
    s_visited here{from, nullptr};
    s_object *y = do_as_class(x, mid, 0, from, &here, ev);
    s_object *r = nullptr;
    if (y) {
      if (indirect_coerce_class(mid, to, &here, ev) != s_ANY_class) r = do_coerce_any(y, mid, to, ev);
      else r = do_as_class(y, to, 0, mid, &here, ev);
    }
    if (!r)
      S_error_ev(ev, "an asserted coercion from \"%s\" to \"%s\" via class \"%s\" failed", from->name, to->name,
                 mid->name);
    return r;
  }
  if (from->Virtual && !from->prototype && x->mode == S_MODE_STRUCTURE && x->length > 0)
    return do_as_object(s_el(x, 0), s_el(x, 0)->Class, to, 1, ev);
  S_error_ev(ev, "no direct or indirect coerce defined from  \"%s\" to \"%s\"", from->name, to->name);
}

s_object *s_coerce_any(s_object *x, s_object *y, s_object *) {
  s_evaluator *ev = S_evaluator;
  s_class *to = y->Class ? y->Class : basic_class(y, ev);
  if (!x->Class || x->mode == S_MODE_NULL) return class_object(to, ev);
  return do_coerce_any(x, x->Class, to, ev);
}

s_object *fnd_data(s_object *x, s_evaluator *ev) {
  static const char *bases[] = {"numeric", "integer", "logical", "complex", "character"};
  s_object *last = nullptr;
  for (;;) {
    while (x->mode == S_MODE_STRUCTURE && x->length > 0) x = s_el(x, 0);
    s_class *c = x->Class ? x->Class : basic_class(x, ev);
    s_class *bc = basic_class(x, ev);
    if (s_is_atomic_mode(x->mode) && (c == bc || !c->prototype)) return x;
    if (s_has_components(x->mode) && c == bc)
      S_error_ev(ev, "needed atomic data, got an object of class \"%s\"", c->name);
    if (!c->index) make_s_class(c->name, 1, ev);
    ensure_class_def(c, ev);
    s_class *best = nullptr;
    double dist = 0;
    for (const char *b : bases) {
      s_class *k = make_s_class(b, 1, ev);
      path_view p;
      if (!get_path(c, k, &p, ev)) continue;
      if (!best || p.dist < dist) {
        best = k;
        dist = p.dist;
      }
    }
    if (best) {
      s_object *r = as_class(x, best, 0);
      if (r) return r;
    }
    if (x->mode == S_MODE_NAME) return as_class(x, make_s_class("character", 1, ev), 0);
    s_class *vec = make_s_class("vector", 1, ev);
    if (object_is(x, vec->index, ev)) {
      s_object *v = as_class(x, vec, 0);
      if (!v || v == x || v == last)
        S_error_ev(ev, "internal error: apparent loop in finding the data in object of class \"%s\"", c->name);
      last = x;
      x = v;
      continue;
    }
    S_error_ev(ev, "class \"%s\" is not a vector object", c->name);
  }
}
