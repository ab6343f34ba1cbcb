/*
 * object_util.h — small shared helpers of the attribute and subscripting
 * routines: tests for absent values, class tests by name, header surgery
 * (a header taking over another header's contents while keeping its
 * identity) and element sizes.  Everything here is inline and internal;
 * nothing is reached by name.
 */
#ifndef VOREL_CORE_BUILTINS_OBJECT_UTIL_H
#define VOREL_CORE_BUILTINS_OBJECT_UTIL_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

namespace vsub {

// A null reference, the void object or a missing value: "not given".
inline bool absent(const s_object *x) {
  return !x || x == S_void || x->mode == S_MODE_MISSING;
}

// Absent or of mode NULL: the value that removes an attribute.
inline bool null_value(const s_object *x) { return absent(x) || x->mode == S_MODE_NULL; }

inline bool is_structure(const s_object *x) { return x && x->mode == S_MODE_STRUCTURE; }

inline const char *class_name(const s_object *x) {
  return x && x->Class && x->Class->name ? x->Class->name : "";
}

inline bool class_is(const s_object *x, const char *name) {
  return x && x->Class && x->Class->name && std::strcmp(x->Class->name, name) == 0;
}

// The class record of a name, made on first use.
inline s_class *class_named(const char *name, s_evaluator *ev) { return make_s_class(name, 1, ev); }

// True when the class is one of the vector-like classes these routines handle:
// the basic class of the object's mode, a virtual class, or one of the
// structure classes built by the attribute setters.
inline bool vector_class(const s_object *x, s_evaluator *ev) {
  if (!x || !x->Class) return true;
  if (x->Class->Virtual) return true;
  if (x->mode >= 0 && x->mode <= S_LAST_TOKEN && token_class(x->mode, ev) == x->Class) return true;
  static const char *const ok[] = {"vector", "structure", "named", "matrix", "array", "ts",
                                   "factor", "ordered", "list", "character", "numeric",
                                   "integer", "logical", "complex", "single", "raw", "NULL",
                                   "double", "expression", "call", "string", nullptr};
  for (int i = 0; ok[i]; i++)
    if (std::strcmp(x->Class->name, ok[i]) == 0) return true;
  // Otherwise the class's definition decides: virtual, or extending "vector".
  s_class *c = x->Class;
  if (!c->meta_name) find_class_rep(c);
  if (c->Virtual == 1) return true;
  s_class *v = get_s_class("vector", ev);
  return v && v->index && c->index && isClassIndex(c->index, v->index, 0, nullptr) == 1;
}

// True when a component header carries this name.
inline bool name_is(const s_object *c, const char *text) {
  // (the first letters are compared before the call: a search along a long
  // list meets mostly other names)
  return c && c->name &&
         (c->name == text || (c->name[0] == text[0] && (!text[0] || std::strcmp(c->name + 1, text + 1) == 0)));
}

// A new ordinary header sharing h's data (not held by any frame).
inline s_object *share_header(const s_object *h, s_evaluator *ev) {
  s_object *n = New_vector(ev);
  int type = n->Type;
  *n = *h;
  n->Type = type;
  // Constants (code literals) keep their mark: their data has no count.
  n->frame = h->frame == cons_frame ? cons_frame : nullptr;
  return n;
}

// x takes over h's contents (data, mode, class, length) and keeps its own
// header kind, name and holding frame.  When x is held, the data it now
// refers to gains a reference from that frame.
inline void take_header(s_object *x, const s_object *h, s_evaluator *) {
  if (x == h) return;
  int type = x->Type;
  char *name = x->name;
  s_object *holder = x->frame;
  bool same = x->value.Long == h->value.Long;
  *x = *h;
  x->Type = type;
  x->name = name;
  x->frame = holder;
  if (holder && !same && s_has_counted_data(x)) {
    S_arena *a = s_data_arena(x->value.Long);
    if (a->ref_count >= 0) a->ref_count++;
  }
}

// Bytes per element of an atomic mode.
inline long elt_size(int mode) {
  switch (mode) {
    case S_MODE_SINGLE: return 4;
    case S_MODE_COMPLEX: return 16;
    case S_MODE_RAW: return 1;
    default: return 8;
  }
}

inline const char *intern(const char *text, s_evaluator *ev) {
  return make_name(text ? text : "", ev)->text;
}

}  // namespace vsub

#endif
