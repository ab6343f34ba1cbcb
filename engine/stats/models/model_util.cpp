/*
 * model_util.cpp — helpers shared by the model routines: messages from
 * constant formats, data parts, attributes, expression texts and classes.
 */
#include "stats/models/model_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/old_dispatch.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/refcount.h"
#include "core/parse/deparse.h"
#include "core/parse/trees.h"

namespace models {

namespace {
std::string vformat(const char *fmt, va_list ap) {
  va_list copy;
  // Reading a va_list uses it up, so the measuring pass runs on a copy and ap stays fresh for the
  // pass that writes.
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n < 0) return fmt;
  // vsnprintf also writes a terminating NUL, which the final resize drops: "ab%d" with 7 gives n =
  // 3, a buffer of 4 and a string of 3.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(s.data(), s.size(), fmt, ap);
  s.resize(static_cast<size_t>(n));
  return s;
}
}  // namespace

std::string format(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  return s;
}

void fail(s_evaluator *ev, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  // S_assign_sub uses the values it has just checked right after a fail, so it relies on control
  // not coming back from here.
  Recover(s.c_str(), nullptr, ev);
}

void warn(s_evaluator *ev, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  Warning(s.c_str(), nullptr, ev);
}

// Descends through nested structures to the first object that is not one. At each level a
// component named .Data wins, else the first component is taken. Null and an empty structure come
// back unchanged, and the result is x's own component, not a copy.
s_object *data_part(s_object *x) {
  while (x && x->mode == S_MODE_STRUCTURE) {
    if (x->length < 1) return x;
    s_object *d = x->value.tree[0];
    for (long i = 0; i < x->length; i++) {
      s_object *c = x->value.tree[i];
      if (c && c->name && std::strcmp(c->name, ".Data") == 0) {
        d = c;
        break;
      }
    }
    if (d == x) break;
    x = d;
  }
  return x;
}

// Looks at the outermost level only, so callers must pass the wrapped object and not its
// data_part.
s_object *attribute(s_object *x, const char *name) {
  if (!x || x->mode != S_MODE_STRUCTURE) return nullptr;
  for (long i = 0; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    if (c && c->name && std::strcmp(c->name, name) == 0) return c;
  }
  return nullptr;
}

std::string expr_text(s_object *e, s_evaluator *ev) {
  if (e && e->mode == S_MODE_NAME && e->value.name) return e->value.name;
  s_object *lines = deparse(e, nullptr, ev);
  std::string s;
  for (long i = 0; lines && i < lines->length; i++) {
    if (i) s += '\n';
    if (lines->value.Char[i]) s += lines->value.Char[i];
  }
  return s;
}

bool has_class(s_object *x, const char *name, s_evaluator *) {
  if (!x) return false;
  s_object *c = s_old_class(x);
  if (c && c->mode == S_MODE_CHARACTER) {
    for (long i = 0; i < c->length; i++)
      if (c->value.Char[i] && std::strcmp(c->value.Char[i], name) == 0) return true;
    // A non-empty old class settles the answer; the Class field counts only when there is none.
    if (c->length > 0) return false;
  }
  return x->Class && x->Class->name && std::strcmp(x->Class->name, name) == 0;
}

std::string class_name(s_object *x, s_evaluator *) {
  if (!x) return "NULL";
  s_object *c = s_old_class(x);
  if (c && c->mode == S_MODE_CHARACTER && c->length > 0 && c->value.Char[0]) return c->value.Char[0];
  if (x->Class && x->Class->name) return x->Class->name;
  return "NULL";
}

// Gives nullptr when the function position holds anything but a plain name, such as another call.
const char *call_name(s_object *e) {
  if (!e || e->mode != S_MODE_CALL || e->length < 1) return nullptr;
  s_object *f = e->value.tree[0];
  if (!f || f->mode != S_MODE_NAME) return nullptr;
  return f->value.name;
}

s_object *make_call(const char *fname, s_object *a, s_object *b, s_evaluator *ev) {
  s_object *c = alcvec(S_MODE_CALL, b ? 3 : 2, ev);
  c->value.tree[0] = alc_name(fname, ev);
  c->value.tree[1] = a;
  if (b) c->value.tree[2] = b;
  return c;
}

bool absent(s_object *x) {
  return !x || x == blt_in_NULL || x == S_void || x->mode == S_MODE_MISSING || x->mode == S_MODE_NULL;
}

// The values are bound to names in a new frame and the call mentions only those names, so an
// argument that is itself a name or call is passed on instead of being evaluated. Two arguments
// with fun set evaluate .mvfun(.mv1, .mv2); with fun null, fname is called.
s_object *call_with_values(s_object *fun, const char *fname, s_object *const *args, long nargs, s_evaluator *ev) {
  long cur = ev->_Nframe;
  s_object *list = alcvec(S_MODE_LIST, nargs + 1, ev);
  auto bind = [&](long i, s_object *x, const char *name) {
    // The name and frame are set on a fresh header, which leaves the caller's object unaltered
    // though its data is shared.
    s_object *c = New_vector(ev);
    *c = x ? *x : *blt_in_NULL;
    c->Type = S_HDR_ORDINARY;
    c->frame = nullptr;
    c->name = c_s_cpy(name, ev);
    list->value.tree[i] = c;
  };
  for (long i = 0; i < nargs; i++) bind(i, args[i], format(".mv%ld", i + 1).c_str());
  bind(nargs, fun, ".mvfun");
  s_object *call = alcvec(S_MODE_CALL, nargs + 1, ev);
  call->value.tree[0] = alc_name(fun ? ".mvfun" : fname, ev);
  for (long i = 0; i < nargs; i++) call->value.tree[i + 1] = alc_name(format(".mv%ld", i + 1).c_str(), ev);
  long made = make_frame(list, ev);
  s_object *val;
  try {
    val = Eval(call, made, ev);
  } catch (...) {
    // After an error the caller's frame is made current again only if it still exists.
    if (ev->_Nframe != cur && cur >= 1 && cur <= s_nframes(ev)) set_frame(cur, ev);
    throw;
  }
  // The new frame must be current when it is popped, and cur is restored only afterwards.
  set_frame(made, ev);
  val = pop_frame(val, ev);
  set_frame(cur, ev);
  return val;
}

}  // namespace models
