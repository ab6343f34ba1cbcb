/*
 * instrument.cpp — compiled helpers of the S-level inspect debugger.
 *
 * S_dbg_instrument makes the instrumented copy of a function that inspect
 * runs: every expression of the body (and of the braces inside it, of loop
 * bodies and of the branches of if) is preceded by a stop check
 * .dbg.stop(0, "f", index), where index is the path of element numbers from
 * the body down to the expression; a loop is bracketed by .dbg.stop(1, ...)
 * and .dbg.stop(2, ...), so the loop table follows its nesting; and the
 * value of the body is kept as .ret.val. for a last check .dbg.stop(3, "f", 0)
 * at the end of the function.  The original function is not changed: every
 * node on the way to a check is a new node, the rest is shared.
 *
 * S_dbg_frames gives the function names of the evaluator's frames, which
 * the S side needs for frame numbers and where; S_dbg_on_exit the exit
 * action scheduled for a frame; S_dbg_frame_call the call of a frame and
 * the number of its parent frame (for the tracking messages).
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <cstring>
#include <utility>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/signals.h"
#include "core/evaluator/tasks.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/parse/lexer.h"
#include "core/parse/trees.h"

extern "C" {
S_EXPORT s_object *S_dbg_instrument(s_object *fun, s_object *fname);
S_EXPORT s_object *S_dbg_frames(void);
S_EXPORT s_object *S_dbg_on_exit(s_object *frame);
S_EXPORT s_object *S_dbg_frame_call(s_object *frame);
S_EXPORT s_object *S_dbg_frame_objects(s_object *frame);
S_EXPORT s_object *S_dbg_temp_file(s_object *text);
S_EXPORT s_object *S_dbg_hidden(s_object *value);
}

namespace {

struct instrumenter {
  const char *fname;
  s_evaluator *ev;

  s_object *index_vec(const std::vector<long> &ix) {
    s_object *v = alcvec(S_MODE_INTEGER, static_cast<long>(ix.size()), ev);
    for (size_t i = 0; i < ix.size(); i++) v->value.Long[i] = ix[i];
    return v;
  }

  // The call .dbg.stop(what, "fname", index).
  s_object *check(long what, const std::vector<long> &ix) {
    s_object *c = alcvec(TK_CALL, 4, ev);
    c->value.tree[0] = alc_name(".dbg.stop", ev);
    c->value.tree[1] = S_INTEGER_VECTOR(what, ev);
    c->value.tree[2] = alcchar(fname, ev);
    c->value.tree[3] = index_vec(ix);
    return c;
  }

  // A new node of the same mode and tag with the same components.
  s_object *copy_node(s_object *e) {
    s_object *c = alcvec(e->mode, e->length, ev);
    for (long i = 0; i < e->length; i++) c->value.tree[i] = e->value.tree[i];
    c->name = e->name;
    return c;
  }

  s_object *block(std::initializer_list<s_object *> parts) {
    s_object *b = alcvec(TK_LBRACE, static_cast<long>(parts.size()), ev);
    long i = 0;
    for (s_object *p : parts) b->value.tree[i++] = p;
    return b;
  }

  static bool is_loop(const s_object *e) {
    return e->mode == TK_FOR || e->mode == TK_WHILE || e->mode == TK_REPEAT;
  }

  // A body (of a function, loop or branch) at position ix: a brace has its
  // elements instrumented one by one, anything else as one statement.
  s_object *body(s_object *b, const std::vector<long> &ix) {
    if (!b) return b;
    if (b->mode == TK_LBRACE) {
      s_object *c = copy_node(b);
      for (long k = 0; k < b->length; k++) {
        std::vector<long> sub = ix;
        sub.push_back(k + 1);
        c->value.tree[k] = statement(b->value.tree[k], sub);
      }
      return c;
    }
    return statement(b, ix);
  }

  // One statement, preceded by its check; the bodies inside it instrumented.
  s_object *statement(s_object *s, const std::vector<long> &ix) {
    if (!s || s->mode == S_MODE_MISSING) return s;
    s_object *inner = s;
    auto sub = [&](long k) {
      std::vector<long> v = ix;
      v.push_back(k + 1);
      inner->value.tree[k] = body(s->value.tree[k], v);
    };
    switch (s->mode) {
      case TK_FOR:
        if (s->length >= 3) { inner = copy_node(s); sub(2); }
        break;
      case TK_WHILE:
        if (s->length >= 2) { inner = copy_node(s); sub(1); }
        break;
      case TK_REPEAT:
        if (s->length >= 1) { inner = copy_node(s); sub(0); }
        break;
      case TK_IF:
        if (s->length >= 2) {
          inner = copy_node(s);
          sub(1);
          if (s->length >= 3) sub(2);
        }
        break;
      case TK_LBRACE:
        inner = body(s, ix);
        break;
      default:
        break;
    }
    if (is_loop(s)) return block({check(1, ix), inner, check(2, ix)});
    s_object *b = block({check(0, ix), inner});
    return b;
  }
};

}  // namespace

s_object *S_dbg_instrument(s_object *fun, s_object *fname) {
  s_evaluator *ev = S_evaluator;
  if (!fun || fun->mode != TK_FUNCTION || fun->length < 1)
    Recover("inspect needs a function to instrument", fun, ev);
  if (!fname || fname->mode != S_MODE_CHARACTER || fname->length < 1)
    Recover("Problem extracting character data in c function S_dbg_instrument", fname, ev);
  instrumenter in{fname->value.Char[0], ev};
  s_object *f = in.copy_node(fun);
  f->Class = fun->Class;
  long last = fun->length - 1;
  // A body that is not a brace counts as a brace of one expression, so the
  // first expression is always at index 1.
  s_object *orig = fun->value.tree[last];
  s_object *b = orig && orig->mode == TK_LBRACE ? in.body(orig, {}) : in.statement(orig, {1});
  // { .dbg.hid. <- .Call("S_dbg_hidden", .ret.val. <- body)
  //   .dbg.stop(3, "f", 0)
  //   if(.dbg.hid.) invisible(.ret.val.) else .ret.val. }
  // The end of the function is index 0.  A value the body made invisible
  // is returned invisibly again after the check, so that it is not shown
  // at the prompt, as it would not be without the debugger.
  s_object *keep = alc2(TK_ASSIGN, alc_name(".ret.val.", ev), b, ev);
  s_object *probe = alcvec(TK_CALL, 3, ev);
  probe->value.tree[0] = alc_name(".Call", ev);
  probe->value.tree[1] = alcchar("S_dbg_hidden", ev);
  probe->value.tree[2] = keep;
  s_object *hid = alc2(TK_ASSIGN, alc_name(".dbg.hid.", ev), make_c_call(probe, ev), ev);
  s_object *again = alcvec(TK_CALL, 2, ev);
  again->value.tree[0] = alc_name("invisible", ev);
  again->value.tree[1] = alc_name(".ret.val.", ev);
  s_object *value = alcvec(TK_IF, 3, ev);
  value->value.tree[0] = alc_name(".dbg.hid.", ev);
  value->value.tree[1] = again;
  value->value.tree[2] = alc_name(".ret.val.", ev);
  f->value.tree[last] = in.block({hid, in.check(3, {0}), value});
  return f;
}

// Whether the value just computed (the argument) was made invisible:
// nothing was evaluated after the invisible() that left the mark.
s_object *S_dbg_hidden(s_object *) {
  s_evaluator *ev = S_evaluator;
  s_invisible_mark m = invisible_mark_save();
  return S_LOGICAL_VECTOR(m.marked && m.ticks == s_eval_ticks ? 1 : 0, ev);
}

s_object *S_dbg_frames(void) {
  s_evaluator *ev = S_evaluator;
  long n = ev->_Frames ? s_nframes(ev) : 0;
  s_object *names = alcvec(S_MODE_CHARACTER, n, ev);
  for (long i = 0; i < n; i++) {
    const char *s = ev->_call_names && ev->_call_names[i] ? ev->_call_names[i] : "";
    size_t len = std::strlen(s) + 1;
    char *c = static_cast<char *>(S_alloc(static_cast<long>(len), 1, ev));
    std::memcpy(c, s, len);
    names->value.Char[i] = c;
  }
  return names;
}

s_object *S_dbg_on_exit(s_object *frame) {
  s_evaluator *ev = S_evaluator;
  if (!frame || (frame->mode != S_MODE_INTEGER && frame->mode != S_MODE_NUMERIC) || frame->length < 1)
    Recover("Problem extracting integer data in c function S_dbg_on_exit", frame, ev);
  long f = frame->mode == S_MODE_INTEGER ? frame->value.Long[0] : static_cast<long>(frame->value.Double[0]);
  if (f < 1 || f > s_nframes(ev) || !ev->_On_stop) return alcvec(S_MODE_NULL, 0, ev);
  s_object *a = ev->_On_stop->value.tree[f - 1];
  if (!a || a == S_void || a->mode == S_MODE_NULL) return alcvec(S_MODE_NULL, 0, ev);
  return a;
}

s_object *S_dbg_frame_call(s_object *frame) {
  s_evaluator *ev = S_evaluator;
  if (!frame || (frame->mode != S_MODE_INTEGER && frame->mode != S_MODE_NUMERIC) || frame->length < 1)
    Recover("Problem extracting integer data in c function S_dbg_frame_call", frame, ev);
  long f = frame->mode == S_MODE_INTEGER ? frame->value.Long[0] : static_cast<long>(frame->value.Double[0]);
  s_object *r = alcvec(S_MODE_LIST, 2, ev);
  r->value.tree[0] = alcvec(S_MODE_NULL, 0, ev);
  r->value.tree[1] = S_INTEGER_VECTOR(0, ev);
  if (f < 1 || f > s_nframes(ev)) return r;
  if (ev->_call_stack && f <= ev->_call_stack->length && ev->_call_stack->value.tree[f - 1])
    r->value.tree[0] = ev->_call_stack->value.tree[f - 1];
  if (ev->_Parent && f <= ev->_Parent->length)
    r->value.tree[1] = S_INTEGER_VECTOR(ev->_Parent->value.Long[f - 1], ev);
  return r;
}

namespace {
// Whether the name is a supplied argument of frame f (its value may still
// wait in the argument list, unevaluated).
bool is_argument(long f, s_name *nm, s_evaluator *ev) {
  int kind = 0;
  long saved = ev->_Nframe;
  set_frame(f, ev);
  s_object *v = find_local(nm, &kind, ev);
  set_frame(saved, ev);
  return v && kind == S_LOCAL_ARGUMENT;
}
}  // namespace

s_object *S_dbg_frame_objects(s_object *frame) {
  s_evaluator *ev = S_evaluator;
  if (!frame || frame->mode != S_MODE_INTEGER || frame->length < 1)
    Recover("Problem extracting integer data in c function S_dbg_frame_objects", frame, ev);
  long f = frame->value.Long[0];
  // The locals of a frame are its name table's entries whose slot holds a
  // value; listed in slot order.
  std::vector<std::pair<long, const char *>> found;
  if (f >= 1 && f <= s_nframes(ev) && ev->_f_tables && ev->_f_tables[f]) {
    s_name_table *t = ev->_f_tables[f];
    s_object *fo = s_frame_obj(ev, f);
    for (long i = 0; t->table && i < t->tlen; i++) {
      s_name *nm = t->table[i].string;
      if (!nm || !nm->text || std::strcmp(nm->text, "<removed>") == 0) continue;
      long slot = static_cast<long>(t->table[i].value);
      if (slot < 1 || slot > fo->length) continue;
      s_object *v = fo->value.tree[slot - 1];
      if (v == unset_variable && !is_argument(f, nm, ev)) continue;
      found.emplace_back(slot, nm->text);
    }
  }
  std::sort(found.begin(), found.end());
  s_object *v = alcvec(S_MODE_CHARACTER, static_cast<long>(found.size()), ev);
  for (size_t i = 0; i < found.size(); i++) {
    size_t len = std::strlen(found[i].second) + 1;
    char *c = static_cast<char *>(S_alloc(static_cast<long>(len), 1, ev));
    std::memcpy(c, found[i].second, len);
    v->value.Char[i] = c;
  }
  return v;
}

s_object *S_dbg_temp_file(s_object *text) {
  s_evaluator *ev = S_evaluator;
  if (!text || text->mode != S_MODE_CHARACTER)
    Recover("Problem extracting character data in c function S_dbg_temp_file", text, ev);
  const char *dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/debugXXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) S_error_ev(ev, "Unable to make a temporary file \"%s\"", path.c_str());
  std::string all;
  for (long i = 0; i < text->length; i++) {
    all += text->value.Char[i] ? text->value.Char[i] : "";
    all += "\n";
  }
  size_t done = 0;
  while (done < all.size()) {
    ssize_t k = write(fd, all.data() + done, all.size() - done);
    if (k <= 0) break;
    done += static_cast<size_t>(k);
  }
  close(fd);
  if (done < all.size()) S_error_ev(ev, "Unable to write the temporary file \"%s\"", path.c_str());
  s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
  char *c = static_cast<char *>(S_alloc(static_cast<long>(path.size() + 1), 1, ev));
  std::memcpy(c, path.c_str(), path.size() + 1);
  v->value.Char[0] = c;
  return v;
}
