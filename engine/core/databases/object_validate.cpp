/*
 * object_validate.cpp — the shape checks of objects read from files (see
 * object_validate.h).
 *
 * The walk follows the components the reader filled in (components left
 * unread have no data and are passed over); its depth is bounded by the
 * reader's nesting bound, so it needs no stack check of its own.  Each
 * rule names what the engine's code relies on:
 *   - a structure (mode 21) has a first component, its data part;
 *   - ".Dim" is an integer vector of whole, non-negative numbers whose
 *     product is the data part's length; ".Dimnames" is NULL or a list of
 *     one NULL-or-character element per dimension, each empty (no names
 *     on that side) or of that extent;
 *     ".Names" is character of the data part's length; ".Tsp" is three
 *     numbers;
 *   - a function (mode 301) has named formals and a body; a call (mode
 *     300) has at least its function;
 *   - the classes of the basic vectors go with a mode of their kind, and a
 *     compact string is a list of its four slots of the right modes;
 *   - logical values are 0, 1 or NA.
 */
#include "core/databases/object_validate.h"

#include <cstring>

#include "core/evaluator/classes/class.h"

namespace {

const char *class_of(const s_object *x) {
  return x && x->Class && x->Class->name ? x->Class->name : "";
}

bool filled(const s_object *x) { return x && (x->length == 0 || x->value.Long); }

struct walker {
  std::string where;  /* the path to the component being looked at */
  std::string why;

  bool fail(const std::string &what) {
    why = where.empty() ? what : what + " (in " + where + ")";
    return false;
  }

  /* The dimension and name components of a structure against its data. */
  bool attributes(const s_object *s) {
    const s_object *data = s->value.tree[0];
    const s_object *dim = nullptr;
    for (long i = 1; i < s->length; i++) {
      const s_object *c = s->value.tree[i];
      if (!c || !c->name || !filled(c)) continue;
      if (!std::strcmp(c->name, ".Dim")) dim = c;
    }
    long n = data ? data->length : 0;
    if (dim) {
      if (dim->mode != S_MODE_INTEGER) return fail("\".Dim\" is not an integer vector");
      long product = 1;
      for (long k = 0; k < dim->length; k++) {
        s_int d = dim->value.Long[k];
        if (d == S_INT_NA || d < 0) return fail("\".Dim\" holds a negative or missing extent");
        if (d > 0 && product > (0x7fffffffffffffffL / d)) return fail("\".Dim\" extents overflow");
        product *= d;
      }
      if (filled(data) && product != n) return fail("\".Dim\" does not match the length of the data");
    }
    for (long i = 1; i < s->length; i++) {
      const s_object *c = s->value.tree[i];
      if (!c || !c->name || !filled(c)) continue;
      if (!std::strcmp(c->name, ".Dimnames")) {
        if (c->mode == S_MODE_NULL) continue;
        if (c->mode != S_MODE_LIST) return fail("\".Dimnames\" is not a list");
        if (!dim) return fail("\".Dimnames\" without \".Dim\"");
        if (c->length != dim->length) return fail("\".Dimnames\" does not have one element per dimension");
        for (long k = 0; k < c->length; k++) {
          const s_object *e = c->value.tree[k];
          if (!e || e->mode == S_MODE_NULL || !filled(e)) continue;
          if (e->mode != S_MODE_CHARACTER) return fail("an element of \".Dimnames\" is not character");
          if (e->length != 0 && e->length != dim->value.Long[k]) /* empty: no names on that side */
            return fail("an element of \".Dimnames\" does not match its extent");
        }
      } else if (!std::strcmp(c->name, ".Names")) {
        if (c->mode == S_MODE_NULL) continue;
        if (c->mode != S_MODE_CHARACTER) return fail("\".Names\" is not character");
        if (filled(data) && c->length != n) return fail("\".Names\" does not match the length of the data");
      } else if (!std::strcmp(c->name, ".Tsp")) {
        if (c->mode != S_MODE_NUMERIC || c->length != 3) return fail("\".Tsp\" is not three numbers");
      }
    }
    return true;
  }

  /* A compact string: codes, text, index and level tables. */
  bool compact_string(const s_object *x) {
    if (x->mode != S_MODE_LIST) return fail("a \"string\" object that is not a list");
    static const int modes[4] = {S_MODE_INTEGER, S_MODE_RAW, S_MODE_INTEGER, S_MODE_INTEGER};
    if (x->length != 4) return fail("a \"string\" object without its four slots");
    for (int k = 0; k < 4; k++) {
      const s_object *c = x->value.tree[k];
      if (!c || c->mode != modes[k]) return fail("a slot of a \"string\" object of the wrong mode");
    }
    return true;
  }

  /* The class names of the basic vectors and the modes they go with. */
  bool basic_class(const s_object *x) {
    const char *c = class_of(x);
    static const struct {
      const char *name;
      int mode, other;
    } kinds[] = {{"logical", S_MODE_LOGICAL, -1}, {"integer", S_MODE_INTEGER, -1},
                 {"single", S_MODE_SINGLE, -1},   {"numeric", S_MODE_NUMERIC, S_MODE_INTEGER},
                 {"character", S_MODE_CHARACTER, -1}, {"complex", S_MODE_COMPLEX, -1},
                 {"raw", S_MODE_RAW, -1},         {"list", S_MODE_LIST, -1},
                 {"function", S_MODE_FUNCTION, -1}};
    for (const auto &k : kinds)
      if (!std::strcmp(c, k.name) && x->mode != k.mode && x->mode != k.other)
        return fail(std::string("an object of class \"") + c + "\" that is not of its mode");
    if (!std::strcmp(c, "string")) return compact_string(x);
    return true;
  }

  /* A function: named formals, then a body that is there. */
  bool function(const s_object *x) {
    if (x->length < 1) return fail("a function without a body");
    for (long i = 0; i + 1 < x->length; i++) {
      const s_object *f = x->value.tree[i];
      if (!f || !f->name || !*f->name) return fail("a function with an argument that has no name");
    }
    const s_object *body = x->value.tree[x->length - 1];
    if (!body || body->mode == S_MODE_MISSING) return fail("a function without a body");
    return true;
  }

  bool walk(const s_object *x, long depth) {
    if (!x) return fail("a missing component");
    if (depth > 100000) return fail("components nested too deeply");
    if (x->Type == S_HDR_FREED) return fail("a component of a mode values never have");
    if (x->length < 0) return fail("a negative length");
    if (!filled(x)) return true; /* not read (yet): checked when it is */
    if (!basic_class(x)) return false;
    switch (x->mode) {
      case S_MODE_LOGICAL:
        for (long i = 0; i < x->length; i++) {
          s_int v = x->value.Long[i];
          if (v != 0 && v != 1 && v != S_INT_NA) return fail("a logical value other than TRUE, FALSE or NA");
        }
        return true;
      case S_MODE_STRUCTURE:
        if (x->length < 1) return fail("a structure without a data part");
        break;
      case S_MODE_FUNCTION:
        if (x->value.tree && !function(x)) return false;
        if (x->length < 1) return fail("a function without a body");
        break;
      case S_MODE_CALL:
        if (x->length < 1) return fail("a call without a function");
        break;
      default:
        break;
    }
    if (!s_has_components(x->mode) || x->length == 0 || !x->value.tree) return true;
    size_t mark = where.size();
    for (long i = 0; i < x->length; i++) {
      const s_object *c = x->value.tree[i];
      where.resize(mark);
      if (!where.empty()) where += ", ";
      where += "component " + std::to_string(i + 1);
      if (c && c->name && *c->name) where += std::string(" \"") + c->name + "\"";
      if (!walk(c, depth + 1)) return false;
    }
    where.resize(mark);
    if (x->mode == S_MODE_STRUCTURE && !attributes(x)) return false;
    return true;
  }
};

}  // namespace

std::string validate_read_object(const s_object *obj) {
  walker w;
  if (w.walk(obj, 0)) return std::string();
  return w.why;
}
