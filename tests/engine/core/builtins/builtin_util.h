// Helpers of the built-in function tests: engine start-up, vectors built
// from initialiser lists, argument lists, and capture of errors and warnings.
#ifndef VOREL_TESTS_BUILTINS_UTIL_H
#define VOREL_TESTS_BUILTINS_UTIL_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"

namespace bt {

// Gives tests a running engine, a frame to allocate in, builders for engine objects, and capture
// of errors and warnings. engine() calls S_init each time but builds the frame table just once, in
// permanent storage, so that it outlasts the frames of single tests. Frame then makes the next
// slot current and the builders allocate there, so what a test builds under a Frame must not be
// used after it closes.
inline s_evaluator *engine() {
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  if (!ev->_Frames) {
    long old = set_alloc(S_FRAME_PERMANENT, ev);
    ev->_Frames = alcvec(S_MODE_LIST, 32, ev);
    for (long i = 0; i < 32; i++) ev->_Frames->value.tree[i] = alcvec(S_MODE_LIST, 0, ev);
    // The 32 slots stay allocated; from here on the length counts open frames, which is how Frame
    // finds its number.
    ev->_Frames->length = 0;
    ev->_no_free_headers_in_any_bucket = alcvec(S_MODE_INTEGER, 32, ev);
    set_alloc(old, ev);
  }
  return ev;
}

// Opens an evaluation frame for one test and releases it afterwards.
struct Frame {
  s_evaluator *ev;
  long n;
  explicit Frame(s_evaluator *e) : ev(e) {
    // Frames are numbered from 1 but slots from 0, so the first frame uses tree[0]. The table has
    // room for 32 open at once.
    n = ++ev->_Frames->length;
    set_alloc(n, ev);
    ev->_Nframe = n;
    ev->_Local_data = ev->_Frames->value.tree[n - 1];
  }
  ~Frame() {
    // Frames must close in the reverse order of opening, because the length goes back to n - 1.
    // Closing frame 1 returns allocation to the session level, as there is no frame 0.
    clear_alloc(n, ev);
    ev->_Frames->length = n - 1;
    set_alloc(n - 1 >= 1 ? n - 1 : S_FRAME_SESSION, ev);
    ev->_Nframe = n - 1;
  }
};

// Compares bits because NA is a NaN: == fails even against itself, and isnan could not tell it
// from an ordinary NaN.
inline bool is_dna(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return b == S_NA_BITS;
}
inline double dna() { return dNA; }

inline s_object *num(std::initializer_list<double> v, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_NUMERIC, static_cast<long>(v.size()), ev);
  long i = 0;
  for (double d : v) x->value.Double[i++] = d;
  return x;
}
// Logical vectors use the same integer storage, so lgl reuses this with another mode.
inline s_object *ints(std::initializer_list<s_int> v, s_evaluator *ev, long mode = S_MODE_INTEGER) {
  s_object *x = alcvec(mode, static_cast<long>(v.size()), ev);
  long i = 0;
  for (s_int d : v) x->value.Long[i++] = d;
  return x;
}
inline s_object *lgl(std::initializer_list<s_int> v, s_evaluator *ev) {
  return ints(v, ev, S_MODE_LOGICAL);
}
inline s_object *chr(std::initializer_list<const char *> v, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_CHARACTER, static_cast<long>(v.size()), ev);
  long i = 0;
  // Stores the pointer without copying the text, so the string must outlive the vector.
  for (const char *s : v) x->value.Char[i++] = const_cast<char *>(s);
  return x;
}
inline s_object *cplx(std::initializer_list<s_complex_struct> v, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_COMPLEX, static_cast<long>(v.size()), ev);
  long i = 0;
  for (auto z : v) x->value.Complex[i++] = z;
  return x;
}
inline s_object *args(std::initializer_list<s_object *> v, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_LIST, static_cast<long>(v.size()), ev);
  long i = 0;
  for (s_object *a : v) x->value.tree[i++] = a;
  return x;
}
// Names x itself and returns it, so naming the same object again replaces the earlier name.
inline s_object *named(s_object *x, const char *name, s_evaluator *ev) {
  x->name = const_cast<char *>(make_name(name, ev)->text);
  return x;
}
// A structure: data named .Data, then the attribute components given.
inline s_object *structure(s_object *data, std::initializer_list<std::pair<const char *, s_object *>> attrs,
                           s_evaluator *ev) {
  s_object *s = alcvec(S_MODE_STRUCTURE, static_cast<long>(attrs.size()) + 1, ev);
  s->value.tree[0] = named(data, ".Data", ev);
  long i = 1;
  for (auto &a : attrs) s->value.tree[i++] = named(a.second, a.first, ev);
  return s;
}
// Returns the first match, skipping empty slots and unnamed components, or null if there is none.
// s must hold a tree of components.
inline s_object *comp(s_object *s, const char *name) {
  for (long i = 0; i < s->length; i++)
    if (s->value.tree[i] && s->value.tree[i]->name && !std::strcmp(s->value.tree[i]->name, name))
      return s->value.tree[i];
  return nullptr;
}

// The message of the error a call raises ("" when it returns).
template <class F> std::string error_of(F f) {
  try {
    f();
  } catch (const s_unwind &) {
    // The message is copied before its buffer is freed. Exceptions other than s_unwind pass
    // through and fail the test.
    char *m = get_last_message(nullptr);
    std::string s = m;
    std::free(m);
    return s;
  }
  return "";
}

// Runs f and gives what it wrote on standard error (warnings).
template <class F> std::string warnings_of(F f) {
  // f must return normally, because the capture ends at GetCapturedStderr.
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

inline int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  // Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
  return n;
}

}  // namespace bt

#endif
