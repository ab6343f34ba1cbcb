// Builders of small objects and calls of the internal subscripting routines
// for the attribute and subscript tests (no S prompt yet: argument lists are
// built by hand as the evaluator would pass them).
#ifndef VOREL_TESTS_BUILTINS_SUBSCRIPT_SUPPORT_H
#define VOREL_TESTS_BUILTINS_SUBSCRIPT_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/builtins/na.h"
#include "core/builtins/subscript.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/evaluator/classes/class.h"

namespace subtest {

// Builds engine vectors and lists from C++ literals, hands them to S_extract and S_replace, and
// copies results back into std containers that tests can compare. The builders and callers get
// their evaluator from engine(), which runs S_init on each call, so a test needs no set-up of its
// own. The operation is chosen by _sys_index, set on that evaluator just before the call.
inline s_evaluator *engine() {
  S_init(0, nullptr);
  return S_evaluator;
}

inline s_object *ivec(std::initializer_list<s_int> v) {
  s_object *x = alcvec(S_MODE_INTEGER, static_cast<long>(v.size()), engine());
  long i = 0;
  for (s_int e : v) x->value.Long[i++] = e;
  return x;
}
inline s_object *lvec(std::initializer_list<s_int> v) {
  s_object *x = ivec(v);
  x->mode = S_MODE_LOGICAL;
  // Changing the mode alone would leave the Class of an integer vector, so the matching one is
  // taken from an empty logical vector.
  x->Class = alcvec(S_MODE_LOGICAL, 0, engine())->Class;
  return x;
}
inline s_object *dvec(std::initializer_list<double> v) {
  s_object *x = alcvec(S_MODE_NUMERIC, static_cast<long>(v.size()), engine());
  long i = 0;
  for (double e : v) x->value.Double[i++] = e;
  return x;
}
inline s_object *cvec(std::initializer_list<const char *> v) {
  s_object *x = alcvec(S_MODE_CHARACTER, static_cast<long>(v.size()), engine());
  long i = 0;
  for (const char *e : v) x->value.Char[i++] = const_cast<char *>(make_name(e, engine())->text);
  return x;
}
// A list whose components carry the given names ("" for none).
inline s_object *list_of(std::initializer_list<s_object *> comps,
                         std::initializer_list<const char *> names = {}) {
  s_object *l = alcvec(S_MODE_LIST, static_cast<long>(comps.size()), engine());
  long i = 0;
  // Components are stored by pointer, so the list shares them with the caller.
  for (s_object *c : comps) l->value.tree[i++] = c;
  i = 0;
  for (const char *n : names) {
    // Naming goes on a new header, leaving the caller's object unnamed; the struct copy is
    // shallow, so both share the same values.
    s_object *h = New_vector(engine());
    // The copy overwrites Type as well, so the new header's own is saved and put back.
    int t = h->Type;
    *h = *l->value.tree[i];
    h->Type = t;
    h->name = const_cast<char *>(make_name(n, engine())->text);
    l->value.tree[i++] = h;
  }
  return l;
}
inline s_object *args(std::initializer_list<s_object *> a) { return list_of(a); }
// Stands for an empty subscript, as in m[, 2], which selects the full extent.
inline s_object *missing() { return S_void; }

// The tests use index 1 for x[...], with drop as last argument, 3 for a single element and 7 for
// access by name.
inline s_object *call_extract(int index, std::initializer_list<s_object *> a) {
  s_evaluator *ev = engine();
  ev->_sys_index = index;
  return S_extract(nullptr, args(a), ev);
}
inline s_object *call_replace(int index, std::initializer_list<s_object *> a) {
  s_evaluator *ev = engine();
  ev->_sys_index = index;
  return S_replace(nullptr, args(a), ev);
}

// Reads value.Long without checking the mode, which suits integer and logical vectors alike.
inline std::vector<s_int> ints(s_object *x) {
  return std::vector<s_int>(x->value.Long, x->value.Long + x->length);
}
inline std::vector<double> dbls(s_object *x) {
  return std::vector<double>(x->value.Double, x->value.Double + x->length);
}
inline std::vector<std::string> strs(s_object *x) {
  std::vector<std::string> r;
  // A null pointer is shown as a word because std::string cannot be built from one.
  for (long i = 0; i < x->length; i++) r.push_back(x->value.Char[i] ? x->value.Char[i] : "<null>");
  return r;
}
// The message of the error a callable raises ("" when none).
template <class F>
std::string error_of(F f) {
  try {
    f();
  } catch (const s_unwind &) {
    // The message must be copied before it is freed; "?" keeps an error without text distinct from
    // no error.
    char *m = get_last_message(nullptr);
    std::string s = m ? m : "?";
    std::free(m);
    return s;
  }
  return "";
}
inline bool contains(const std::string &s, const char *part) { return s.find(part) != std::string::npos; }

}  // namespace subtest

#endif
