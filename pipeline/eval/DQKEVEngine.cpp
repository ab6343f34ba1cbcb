// The bridge's side of the engine.  An engine error unwinds (an s_unwind
// exception) to the innermost frame that has a restart set and a running
// evaluation.  The guard sets a restart in the frame current when it
// starts and counts an evaluation as running there, so that the engine's
// own error handling (its message, the error action, the clearing of the
// frames above) runs as usual and the unwinding stops in the guard instead
// of at the task's top level.  The guard then puts back the restart state
// it found, as the original design put back its saved error jump buffer.
#include "DQKEVEngine.h"

#include "KVRWrappers.h"

#include <cmath>
#include <csignal>
#include <cstring>

#include "core/builtins/attributes.h"
#include "core/evaluator/classes/class.h"
#include "core/builtins/lists.h"
#include "core/evaluator/classes/coerce.h"
#include "core/evaluator/embed.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/restart.h"
#include "core/evaluator/signals.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "core/memory/refcount.h"

namespace dqkev {

s_evaluator *evaluator() {
  s_evaluator *ev = Vorel_GetCurrentEvaluator();
  return ev ? ev : S_evaluator;
}

namespace {
bool interruptTaken = false;   // an interrupt stopped in a guard, not yet raised again

// Whether a signal code is one the engine takes as an interrupt of the
// evaluation (Ctrl-C, a pipe error) or as the end of the session.
bool stopsEvaluation(long sig) {
  if (sig == SIGTERM || sig == SIGHUP)
    return true;
  return sig >= 1 && sig < 20 && S_sig_pars[sig].action == S_SIG_INTERRUPT;
}
}  // namespace

bool interruptPending() {
  if (interruptTaken)
    return true;
  s_int sig = -1;
  S_get_signal_pending(&sig);   // -1 reads without changing it
  return stopsEvaluation(sig);
}

bool takeInterrupt() {
  bool taken = interruptTaken;
  interruptTaken = false;
  return taken;
}

// The interrupt's message was shown where the guard stopped it; the
// unwinding now goes on to the prompt as the interrupt's would have.
void raiseTakenInterrupt() {
  s_evaluator *ev = evaluator();
  db_level++;
  last_signal = SIGINT;
  if (ev)
    ev->_error_buf_used = 1;
  do_stop(SIGINT, ev);
}

bool guarded(const std::function<void()> &body) {
  s_evaluator *ev = evaluator();
  if (!ev || !ev->_eval_open || ev->_Nframe < 1)
    return false;
  long frame = ev->_Nframe;
  restart_table_grow(frame + 1);
  const s_restart_record savedRecord = frame_Restart[frame];
  const int savedRestart = ev->_Restart;
  const int savedSkip = skip_error_handler;
  const long savedNexpr = ev->_Nexpr;
  const int savedSignal = last_signal;
  S_set_Restart(1, frame, ev);
  s_frame_active(ev)[frame]++;   // an evaluation runs here: the unwinding may stop in this frame
  bool ok = true;
  bool foreign = false;          // an unwinding aimed below this frame passes on
  s_unwind pass{0, 0};
  try {
    try {
      body();
    } catch (s_unwind &u) {
      if (u.frame != frame)
        throw;
      if (stopsEvaluation(u.status))
        interruptTaken = true;
      throw KVRengineException();   // the engine's error, stopped in this frame
    }
  } catch (KVRexception &e) {
    e.Print();
    ok = false;
  } catch (s_unwind &u) {
    ok = false;
    foreign = true;
    pass = u;
  } catch (...) {
    ok = false;
  }
  if (s_frame_active(ev)[frame] > 0)
    s_frame_active(ev)[frame]--;
  frame_Restart[frame] = savedRecord;
  ev->_Restart = savedRestart;
  skip_error_handler = savedSkip;
  last_signal = savedSignal;
  ev->_Nexpr = savedNexpr;
  if (foreign)
    throw pass;
  if (ev->_Nframe != frame && frame <= s_nframes(ev))
    set_frame(frame, ev);
  return ok;
}

bool openTempFrame(bool &opened) {
  s_evaluator *ev = evaluator();
  opened = false;
  if (!ev)
    return false;
  try {
    if (!ev->_eval_open) {
      opened = true;
      eval_init(ev);
    }
    new_frame(alcvec(S_MODE_LIST, 0, ev), S_void, nullptr, ev);
    return true;
  } catch (...) {
    if (opened && ev->_eval_open) {
      try {
        eval_close(0, ev);
      } catch (...) {
      }
    }
    opened = false;
    return false;
  }
}

bool closeTempFrame(bool opened) {
  s_evaluator *ev = evaluator();
  if (!ev || s_nframes(ev) < 1)
    return false;
  try {
    pop_frame(nullptr, ev);
    if (opened)
      eval_close(0, ev);
    return true;
  } catch (...) {
    return false;
  }
}

s_object *chr(const char *text) {
  s_evaluator *ev = evaluator();
  return STRING_VECTOR(c_s_cpy(text ? text : "", ev), ev);
}

char *copyText(const char *text) { return c_s_cpy(text ? text : "", evaluator()); }

double numericNA() {
  double x;
  const int64_t bits = kIntNA;   // the S numeric NA has the integer NA's bits
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

s_object *newNumericScalar(double x) { return NUMERIC_VECTOR(evaluator(), x); }

s_object *newIntegerScalar(int64_t n) {
  s_object *v = alcvec(S_MODE_INTEGER, 1, evaluator());
  v->value.Long[0] = n;
  return v;
}

s_object *newLogicalScalar(int64_t b) {
  s_object *v = alcvec(S_MODE_LOGICAL, 1, evaluator());
  v->value.Long[0] = b;
  return v;
}

s_object *vec(int mode, long n) { return alcvec(mode, n, evaluator()); }

const char *internName(const char *text) { return make_name(text, evaluator())->text; }

s_object *nameObject(const char *name) {
  s_evaluator *ev = evaluator();
  return make_name_object(make_name(name, ev), ev);
}

namespace {
// A header of its own for an argument, sharing the value's data, so that
// the argument name written into it leaves the value's header alone.
s_object *argHeader(s_object *value, const char *name) {
  s_evaluator *ev = evaluator();
  s_object *h = s_header_for_object(value, nullptr, ev);
  h->name = name ? const_cast<char *>(internName(name)) : nullptr;
  return h;
}
}  // namespace

s_object *makeCallFn(s_object *fn, std::initializer_list<Arg> args) {
  s_evaluator *ev = evaluator();
  s_object *c = alcvec(S_MODE_CALL, (long)args.size() + 1, ev);
  c->value.tree[0] = fn;
  long i = 1;
  for (const Arg &a : args)
    c->value.tree[i++] = argHeader(a.second, a.first);
  return c;
}

s_object *makeCall(const char *fn, std::initializer_list<Arg> args) { return makeCallFn(nameObject(fn), args); }

s_object *evalHere(s_object *call) {
  s_evaluator *ev = evaluator();
  return Eval_in_frame(call, ev->_Nframe, ev);
}

s_object *parseAndEval(const char *text) {
  s_object *exprs = evalHere(makeCall("parse", {{"text", chr(text)}}));
  return evalHere(makeCall("eval", {{nullptr, exprs}}));
}

void parseOnly(const char *text) { evalHere(makeCall("parse", {{"text", chr(text)}})); }

s_object *callTransform(bool byName, const char *text, s_object *arg) {
  if (!text)
    return nullptr;
  s_object *value = nullptr;
  guarded([&] {
    s_object *fn = byName ? nameObject(text) : parseAndEval(text);
    if (!isNullObject(fn))
      value = evalHere(makeCallFn(fn, {{nullptr, arg}}));
  });
  return value;
}

bool isNullObject(const s_object *x) {
  return !x || x == blt_in_NULL || x == S_void || x->mode == S_MODE_NULL;
}

long objectLength(const s_object *x) { return isNullObject(x) ? 0 : x->length; }

int modeOf(const s_object *x) { return x ? x->mode : S_MODE_NULL; }

s_object *element(const s_object *list, long i) {
  if (!list || (list->mode != S_MODE_LIST && list->mode != S_MODE_STRUCTURE) || i < 0 || i >= list->length)
    return nullptr;
  return list->value.tree[i];
}

const char *stringAt(const s_object *x, long i) {
  if (!x || x->mode != S_MODE_CHARACTER || i < 0 || i >= x->length)
    return nullptr;
  return x->value.Char[i];
}

s_object *coerceToClass(s_object *x, const char *className) {
  if (isNullObject(x))
    return nullptr;
  return as_class(x, make_s_class(className, 1, evaluator()), 0);
}

// The value as a plain vector of the mode: itself when it has that mode,
// else the S coercion `as(x, className)`.
s_object *asMode(s_object *x, int mode, const char *className) {
  if (isNullObject(x))
    return nullptr;
  if (x->mode == mode)
    return x;
  // Integers and logicals to numbers, numbers and logicals to integers
  // (truncated toward zero), keeping NA.
  bool fromLong = x->mode == S_MODE_INTEGER || x->mode == S_MODE_LOGICAL;
  if (x->length >= 1 && mode == S_MODE_NUMERIC && fromLong) {
    int64_t n = x->value.Long[0];
    return newNumericScalar(n == kIntNA ? numericNA() : (double)n);
  }
  if (x->length >= 1 && (mode == S_MODE_INTEGER || mode == S_MODE_LOGICAL) &&
      (fromLong || x->mode == S_MODE_NUMERIC)) {
    int64_t n = fromLong ? x->value.Long[0]
                : std::isnan(x->value.Double[0]) || std::fabs(x->value.Double[0]) > 9e18 ? kIntNA
                                                                                       : (int64_t)x->value.Double[0];
    if (mode == S_MODE_LOGICAL && n != kIntNA)
      n = n != 0;
    return mode == S_MODE_LOGICAL ? newLogicalScalar(n) : newIntegerScalar(n);
  }
  s_object *v = evalHere(makeCall("as", {{nullptr, x}, {nullptr, chr(className)}}));
  return modeOf(v) == mode ? v : nullptr;
}


s_object *namedList(const std::vector<std::pair<std::string, s_object *>> &elements) {
  s_object *l = vec(S_MODE_LIST, (long)elements.size());
  for (size_t i = 0; i < elements.size(); i++) {
    s_object *v = elements[i].second ? elements[i].second : blt_in_NULL;
    l->value.tree[i] = argHeader(v, elements[i].first.empty() ? nullptr : elements[i].first.c_str());
  }
  return l;
}

namespace {
// The elements of a list and their names.  A plain list's elements carry
// their names in their headers; a list given a names attribute (as c()
// gives one) is a structure whose data part holds the elements and whose
// names component the names.  Null data for anything else.
struct ListView {
  s_object *data = nullptr;
  s_object *names = nullptr;   // a character vector, or null: the header names
  explicit ListView(s_object *list) {
    if (!list)
      return;
    if (list->mode == S_MODE_STRUCTURE) {
      s_object *d = x_data_slot(list, nullptr, evaluator());
      if (!d || d->mode != S_MODE_LIST)
        return;
      s_object *n = get_names(list);
      if (n && n->mode == S_MODE_STRUCTURE && n->length == 1)
        n = n->value.tree[0];
      data = d;
      names = n && n->mode == S_MODE_CHARACTER && n->length == d->length ? n : nullptr;
    } else if (list->mode == S_MODE_LIST) {
      data = list;
    }
  }
  const char *name(long i) const {
    if (names)
      return names->value.Char[i];
    s_object *e = data->value.tree[i];
    return e ? e->name : nullptr;
  }
};
}  // namespace

s_object *getListElement(s_object *list, const char *name) {
  ListView v(list);
  if (!v.data || !name)
    return nullptr;
  for (long i = 0; i < v.data->length; i++) {
    const char *n = v.name(i);
    if (n && !std::strcmp(n, name))
      return v.data->value.tree[i];
  }
  return nullptr;
}

bool hasListElement(s_object *list, const char *name) { return getListElement(list, name) != nullptr; }

bool listNamesContained(s_object *a, s_object *b) {
  ListView va(a), vb(b);
  if (!va.data || !vb.data)
    return false;
  bool named = false;
  for (long i = 0; i < va.data->length; i++) {
    const char *name = va.name(i);
    if (!name || !*name)
      continue;
    named = true;
    if (std::strcmp(name, "temp") && !hasListElement(b, name))
      return false;
  }
  return named || va.data->length == 0;
}

long dataFrameRowCount(s_object *frame) {
  if (isNullObject(frame))
    return 0;
  long n = 0;
  guarded([&] {
    s_object *v = asMode(evalHere(makeCall("nrow", {{nullptr, frame}})), S_MODE_NUMERIC, "numeric");
    if (modeOf(v) == S_MODE_NUMERIC && v->length > 0) {
      if (std::isfinite(v->value.Double[0]))
        n = (long)v->value.Double[0];
      return;
    }
    // A data frame carries no dim attribute, so nrow gives nothing: its
    // rows are its row names.
    s_object *rn = evalHere(makeCall("attr", {{nullptr, frame}, {nullptr, chr("row.names")}}));
    n = objectLength(rn);
  });
  return n;
}

s_object *dataFrameColumnNames(s_object *frame) {
  if (isNullObject(frame))
    return nullptr;
  s_object *names = nullptr;
  bool ok = guarded([&] {
    s_object *v = coerceToClass(evalHere(makeCall("names", {{"x", frame}})), "character");
    if (modeOf(v) == S_MODE_CHARACTER)
      names = v;
  });
  return ok ? names : nullptr;
}

void appendListElement(s_object *list, s_object *obj, const char *name) {
  if (!list || list->mode != S_MODE_LIST)
    return;
  s_evaluator *ev = evaluator();
  s_object *h = New_vector(ev);
  *h = *(obj ? obj : blt_in_NULL);
  h->Type = S_HDR_ORDINARY;
  h->frame = nullptr;
  h->name = name && *name ? const_cast<char *>(internName(name)) : nullptr;
  incr_ref_count(h, 0, nullptr, ev);
  append_data(list, list->length, 1, &h, ev);
}

}  // namespace dqkev
