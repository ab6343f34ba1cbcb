/*
 * switch.cpp — the `switch` routine, S_switch.
 *
 * `switch(value, alternative, ...)` is reached through the quick call with
 * the call itself and no evaluated arguments, so only the chosen
 * alternative is ever evaluated, in the caller's frame.  A text value picks
 * the alternative whose tag equals it (an empty alternative falls through
 * to the next non-empty one), else the first untagged alternative; a number
 * n picks alternative n, and 0 picks a last alternative tagged "default".
 */
#include <cstdio>
#include <cstring>

#include "core/evaluator/switch.h"

#include "core/builtins/na.h"
#include "core/connections/host_services.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/substitute.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "core/parse/tokens.h"

namespace {

const char *frame_call_name(s_evaluator *ev) {
  long n = ev->_Nframe;
  if (n >= 1 && ev->_call_names && ev->_call_names[n - 1]) return ev->_call_names[n - 1];
  return "";
}

void mem_check_pair(const char *first, const char *second, s_evaluator *ev) {
  if (!MemCheckFile) return;
  std::fprintf(MemCheckFile, "#~frame %ld 0 %s\n", ev->_Nframe, first);
  std::fprintf(MemCheckFile, "#~frame %ld 1 %s\n", ev->_Nframe, second);
}

bool is_empty(s_object *alt) { return !alt || alt->mode == S_MODE_MISSING; }

s_object *choose(s_object *call, long frame, s_evaluator *ev) {
  if (!call || call->mode != S_MODE_CALL || call->length < 2)
    S_error_ev(ev, "Length of switch value is 0");
  s_object *v = Eval(s_el(call, 1), frame, ev);
  while (v->mode == S_MODE_STRUCTURE && v->length > 0) v = s_el(v, 0);
  if (v->length > 1) S_warning_ev(ev, "switch value has %ld elements: only the first used", v->length);
  if (v->length < 1) S_error_ev(ev, "Length of switch value is 0");
  long nalt = call->length - 2;
  auto alternative = [&](long i) { return s_el(call, i + 2); };  // i from 0
  // The chosen alternative runs as code of the caller: errors and frame
  // queries inside it name the caller's call, not the switch (the quick
  // call puts its own state back when this returns or unwinds).
  auto run = [&](s_object *alt) {
    quick_close(ev);
    return Eval(alt, frame, ev);
  };
  switch (v->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
    case S_MODE_SINGLE:
    case S_MODE_NUMERIC:
    case S_MODE_COMPLEX: {
      double d = v->mode == S_MODE_SINGLE    ? v->value.Float[0]
                 : v->mode == S_MODE_NUMERIC ? v->value.Double[0]
                 : v->mode == S_MODE_COMPLEX ? v->value.Complex[0].re
                                             : static_cast<double>(v->value.Long[0]);
      bool na = test_na(v->value.Long, v->mode, ev) != 0;
      if (na || d < 0 || d > static_cast<double>(nalt)) return blt_in_NULL;
      long n = static_cast<long>(d);
      if (n == 0) {
        if (nalt < 1) return blt_in_NULL;
        s_object *last = alternative(nalt - 1);
        if (last->name && last->name[0] == 'd' && !is_empty(last)) return run(last);
        return blt_in_NULL;
      }
      s_object *alt = alternative(n - 1);
      return is_empty(alt) ? blt_in_NULL : run(alt);
    }
    case S_MODE_CHARACTER:
    case S_MODE_NAME: {
      const char *t = v->mode == S_MODE_NAME ? v->value.name : v->value.Char[0];
      if (!t || !*t) return S_void;
      s_object *fallback = nullptr;
      for (long i = 0; i < nalt; i++) {
        s_object *alt = alternative(i);
        const char *tag = alt->name;
        if (!tag || !*tag) {
          if (!fallback) fallback = alt;
          continue;
        }
        if (t != s_na_string && std::strcmp(tag, t) == 0) {
          for (long j = i; j < nalt; j++)
            if (!is_empty(alternative(j))) return run(alternative(j));
          break;
        }
      }
      if (fallback && !is_empty(fallback)) return run(fallback);
      return blt_in_NULL;
    }
    default:
      S_error_ev(ev, "mode \"%s\" not meaningul as switch value", token_name(v->mode, ev));
  }
}

}  // namespace

extern "C" s_object *S_switch(s_object *call, s_object *, s_evaluator *ev) {
  const char *caller = frame_call_name(ev);
  mem_check_pair("switch", caller, ev);
  long frame = ev->_Nframe;
  // Called through a frame of its own (the function value was computed, as
  // in do.call): the user's call is that frame's call, evaluated in the
  // frame that made it.
  if (ev->_quick_save != call && frame >= 1 && ev->_call_stack && frame <= ev->_call_stack->length &&
      ev->_parent_frame) {
    call = s_el(ev->_call_stack, frame - 1);
    frame = ev->_parent_frame[frame];
  }
  s_object *value = choose(call, frame, ev);
  mem_check_pair(caller, "switch", ev);
  return value;
}
