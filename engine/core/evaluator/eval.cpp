/*
 * eval.cpp — the evaluator proper.
 *
 * Eval(e, f) evaluates one object in evaluation frame f and comes back with
 * the frame that was current on entry current again.  Data objects are their
 * own values; language objects are evaluated by mode: names are looked up,
 * calls call closures (through matching and a new frame) or run quickly,
 * .Internal and .Call objects call compiled code, and the control constructs
 * and assignments go to control.cpp and assign.cpp.
 *
 * Recovery points.  An error unwinds by throwing s_unwind (errors.cpp).  When
 * a restart is set in frame f, the unwinding is caught by the outermost Eval
 * of frame f that is still running, which evaluates its expression again.
 * Each frame keeps a count of its running evaluations (s_frame_active),
 * above 0 while any runs (evaluations nested in the current frame's running
 * one leave it alone); only the one that found it at 0 catches, so a
 * restart never resumes an evaluation that has already returned.
 */
#include "core/evaluator/eval.h"

#include "core/connections/host_services.h"
#include "core/connections/newio.h"
#include "core/evaluator/tasks.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <cstdio>
#include <cstring>

#include "core/builtins/na.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/compiled.h"
#include "core/evaluator/classes/old_dispatch.h"
#include "core/evaluator/classes/select.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/control.h"
#include "core/evaluator/dummy.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/debug/profile.h"
#include "core/evaluator/debug/source_debug.h"
#include "core/evaluator/match.h"
#include "core/evaluator/restart.h"
#include "core/evaluator/signals.h"
#include "core/evaluator/substitute.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/move.h"
#include "core/memory/quick_alloc.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

long fix_bug_45282 = 1;
s_object *s_last_call_result = nullptr;
s_made_list_note s_made_list = {nullptr, nullptr, -1};
s_object *s_quick_fresh_arg = nullptr;
long eval_counter = 0;
long n_unfreed_headers = 0;

namespace {

/* Flags of .Internal arguments: entry k, argument k was evaluated; entry
 * capacity-1-k, a new header was made for it. */
int *allocd_INTERNAL = nullptr;
long nallocd = 0;

void ensure_internal_flags(long nargs, s_evaluator *ev) {
  if (nallocd / 2 >= nargs) return;
  long cap;
  if (nallocd == 0)
    cap = nargs > 10 ? 4 * nargs : 40;
  else
    cap = 2 * (nallocd > nargs ? nallocd : nargs);
  allocd_INTERNAL = static_cast<int *>(allocd_INTERNAL ? S_ok_realloc(allocd_INTERNAL, cap * sizeof(int), ev)
                                                       : S_ok_malloc(cap * sizeof(int), ev));
  nallocd = cap;
}

}  // namespace

void too_deep(s_evaluator *ev) {
  long limit = ev->_S_options->S_expr_depth;
  char buf[128];
  std::snprintf(buf, sizeof buf, "Error: Expressions nested beyond limit (%ld)", limit);
  // The engine's own standard error, which a host (a GUI) may have routed
  // elsewhere than the process's, after the output still pending.
  std::fflush(stdout);
  S_newio_fflush(S_newio_stdout);
  S_newio_fprintf(S_newio_stderr, "%s\n", buf);
  long n = s_nframes(ev);
  long k = n <= 60 ? n : (n / 3 < 30 ? n / 3 : 30);
  if (k < n && ev->_S_options->Err_code)
    S_newio_fprintf(S_newio_stderr, "\tonly %ld of %ld frames dumped\n", k, n);
  S_newio_fflush(S_newio_stderr);
  ev->_Nexpr = k;
  for (long r = n; r > k; r--) {
    if (s_frame_obj(ev, r)->nalloc == 0) {
      ev->_Frames->length = r - 1;
      continue;
    }
    set_frame(r, ev);
    if (ev->_Restart == r) {
      S_set_Restart(0, r, ev);
      S_newio_fprintf(S_newio_stderr, "restart in frame %ld ignored\n", r);
      S_newio_fflush(S_newio_stderr);
    }
    eval_clear(r, ev);
    s_object *f = s_frame_obj(ev, r);
    deref_frame_object(r, f, ev);  // the counts on older frames' data go, as at a return
    clear_alloc(r, ev);
    *f = *blt_in_NULL;
    f->frame = nullptr;
    ev->_Frames->length = r - 1;
  }
  if (k >= 1) set_frame(k, ev);
  // The message is out already: the error action must not show again the
  // text a warning or error of an earlier task left in the saved buffer.
  if (ev->_save_error_buf) ev->_save_error_buf[0] = '\0';
  Recover(nullptr, nullptr, ev);
}

/* Evaluates a name (mode 257). */
s_object *eval_name(s_object *e, s_evaluator *ev) {
  const char *t = e->value.name;
  if (static_cast<unsigned char>(t[0]) <= 'Z') {
    s_object *c = cons_object(t);
    if (c) return c;
  }
  s_name *nm = s_name_of(e, ev);
  int kind = 0;
  s_object *v = find_local(nm, &kind, ev);
  long slot = static_cast<long>(ev->_last_local_index);
  long n = ev->_Nframe;
  if (t[0] == '.' && t[1] == '.') {
    if (!v) {
      if (is_num(t + 2)) {
        int k2 = 0;
        s_object *dots = find_local(s_name_of(blt_in_Dots, ev), &k2, ev);
        if (dots && dots != missing_argument) {
          fix_dotnum(dots, ev);
          kind = 0;
          v = find_local(nm, &kind, ev);
          slot = static_cast<long>(ev->_last_local_index);
        }
        if (!v) S_error_ev(ev, "bad use of \"...\": \"%s\" not found", t);
      }
    } else if (std::strcmp(t, "...") == 0) {
      Recover("\"...\" may only be used as an argument in a call", e, ev);
    }
  }
  if (v) {
    if (kind == S_LOCAL_ARGUMENT) {
      long p = ev->_parent_frame[n];
      s_object *val = nullptr;
      /* An actual that is a name set as a plain value in the caller is taken
       * from there directly: its evaluation would only switch frames, look
       * it up and switch back. */
      if (v->mode == S_MODE_NAME && static_cast<unsigned char>(v->value.name[0]) > 'Z' &&
          p != n && !SignalPending && s_frame_active(ev)[p] > 0 &&
          ev->_Nexpr <= ev->_S_options->S_expr_depth && !ev->_S_options->Check)
        val = local_value_in(s_name_of(v, ev), p, ev);
      if (!val) {
        const bool code = s_is_code(v);
        const S_arena *before = code ? s_newest_block_behind(p, ev) : nullptr;
        val = __builtin_expect(s_eval_watch, 0) ? s_eval_argument(v, p, ev) : Eval(v, p, ev);
        if (code) s_mark_fresh_argument(val, p, n, before, ev);
      }
      s_object *res = set_in_frame_slot(n, slot, val, nm, ev);
      if (!val->frame && res != val) give_back_argument_header(val, res, p, ev);
      return res;
    }
    if (kind == S_LOCAL_DEFAULT) {
      /* A default that is a constant is its own value. */
      if (!s_is_code(v) && v != missing_argument && !SignalPending && !ev->_S_options->Check) {
        s_last_call_result = nullptr;
        return set_in_frame_slot(n, slot, v, nm, ev);
      }
      long i = static_cast<long>(ev->_last_local_index);
      s_object *fobj = ev->_Local_data;
      if (i >= 1 && i <= fobj->length) {
        s_object *h = New_vector(ev);
        h->mode = S_MODE_UNKNOWN;
        h->Class = token_class(S_MODE_UNKNOWN, ev);
        h->length = 0;
        h->nalloc = 0;
        h->value.Long = nullptr;
        h->frame = fobj;
        h->Type = S_HDR_REFERENCE;
        fobj->value.tree[i - 1] = h;
      }
      s_object *val = __builtin_expect(s_eval_watch, 0) ? s_eval_argument(v, n, ev) : Eval(v, n, ev);
      return set_in_frame_slot(n, slot, val, nm, ev);
    }
    return v;
  }
  v = find_data(nm, 1, 0, ev);
  if (v) return v;
  struct mtable *g = get_generic(nm, ev);
  if (g) {
    s_object *f = mtable_function(g);
    if (f) return f;
  }
  S_error_ev(ev, "Object \"%s\" not found", t);
}

namespace {

/* Evaluates a .Internal object (mode 315). */
s_object *eval_internal(s_object *e, s_evaluator *ev) {
  CallWhileEvaluatingCallback();
  if (e->length < 2) Recover("Invalid .Internal(): needs at least 3 arguments", e, ev);
  s_object *sym = s_el(e, 1);
  s_internal_routine routine = resolve_internal(e, ev);
  s_object *temp_sym = nullptr;
  if (!routine) temp_sym = s_internal_symbol(sym, 0, ev);
  if (!routine) {
    s_object *image = s_el(e, 0);
    const char *d = image ? deparse_first_line(image, ev) : "";
    const char *nm = temp_sym && temp_sym->name ? temp_sym->name : sym->name;
    if (!nm || !*nm || std::strcmp(nm, "Unspecified .Internal entry point") == 0)
      S_error_ev(ev,
                 ".Internal(%s) has no second argument (the C function name).  Tovan, unlike R, "
                 "requires this",
                 d);
    S_error_ev(ev, ".Internal(%s,\"%s\") is trying to use unavailable C function \"%s\"", d, nm,
               nm);
  }
  long index = 0;
  if (e->length >= 4) {
    s_object *ix = s_el(e, 3);
    /* the usual constant is read directly */
    if (ix->mode == S_MODE_INTEGER && ix->length == 1 && ix->value.Long[0] != S_INT_NA)
      index = ix->value.Long[0];
    else if (ix->mode == S_MODE_NUMERIC && ix->length == 1 && ix->value.Double[0] > -9.0e18 &&
             ix->value.Double[0] < 9.0e18)
      index = static_cast<long>(ix->value.Double[0]);
    else
      index = long_value(eval_if_needed(ix, ev), e, ev);
  }
  int evaluate = 1;
  if (e->length >= 3) {
    s_object *ev_flag = s_el(e, 2);
    if (ev_flag->mode == S_MODE_NAME) {
      s_object *c = cons_object(ev_flag->value.name); /* T and F stand for themselves */
      if (c == blt_in_TRUE || c == blt_in_FALSE) ev_flag = c;
    }
    if (ev_flag->mode == S_MODE_LOGICAL && ev_flag->length == 1 && ev_flag->value.Long[0] != S_INT_NA)
      evaluate = ev_flag->value.Long[0] != 0;
    else
      evaluate = logical_value(eval_if_needed(ev_flag, ev), e, ev);
  }
  s_object *image = s_el(e, 0);
  if (image->mode == S_MODE_STRUCTURE) image = coevec(image, S_MODE_ANY, 0, 0, ev);
  if (image->mode == TOK_CALL_DOTS) image = expand_dots(s_el(image, 0), ev);
  if (image->mode != S_MODE_CALL)
    S_error_ev(ev, "call image in .Internal() of mode \"%s\"; should be a function call",
               token_name(image->mode, ev));
  long nargs = image->length - 1;
  s_object *args = alcvec(S_MODE_LIST, nargs, ev);
  ensure_internal_flags(nargs, ev);
  long n = ev->_Nframe;
  long cap = nallocd;
  for (long k = 0; k < nargs; k++) {
    if (ev->_ret_vals[n] != S_void) return S_void;
    allocd_INTERNAL[k] = 0;
    allocd_INTERNAL[cap - 1 - k] = 0;
    s_object *expr = s_el(image, k + 1);
    s_object *x = expr;
    if (evaluate) {
      s_object *c = cons_value(expr);
      if (c) {
        x = c;
      } else {
        x = Eval(expr, n, ev); /* usually a formal not used before: nothing to take directly */
        allocd_INTERNAL[k] = 1;
      }
    }
    /* The routine sees the tag written in the call (or carried through "..."
     * from the caller's tagged actual), as the quick-call path gives it: a
     * value bound to a variable carries that variable's name ("x", or "..1"
     * for a member of "..." used before), which is no tag. */
    const char *tag = expr->name;
    bool tagged = tag && *tag;
    if (tagged && x->name != tag && (!x->name || std::strcmp(x->name, tag) != 0)) {
      s_object *h = s_header_for_object(x, nullptr, ev);
      h->name = const_cast<char *>(tag);
      x = h;
      allocd_INTERNAL[cap - 1 - k] = 1;
    } else if (x->Type == S_HDR_REFERENCE || (!tagged && x->name && x->name[0])) {
      x = s_header_for_object(x, nullptr, ev);
      if (!tagged) x->name = const_cast<char *>(Empty_name->text);
      allocd_INTERNAL[cap - 1 - k] = 1;
    }
    args->value.tree[k] = x;
  }
  if (ev->_ret_vals[n] != S_void) return S_void;
  if (nargs >= 1) {
    s_object *m = internal_method_dispatch(image, args, reinterpret_cast<void *>(routine), nullptr,
                                           nullptr, ev);
    if (m) return m;
  }
  ev->_sys_index = static_cast<int>(index);
  s_object *value;
  s_eval_ticks++; /* the routine's work follows its arguments' (see run_routine) */
  try {
    value = routine(image, args, ev);
  } catch (const std::bad_alloc &) {
    // A routine's own work space too large for the machine: an S error,
    // not the end of the session.
    S_error_ev(ev, "Unable to obtain requested dynamic memory");
  }
  if (temp_sym) free_header(temp_sym, ev);
  if (!value) value = blt_in_NULL;
  s_object *fobj = ev->_Local_data;
  incr_ref_count(value, 0, fobj, ev);
  if (evaluate) {
    cap = nallocd;
    for (long k = 0; k < nargs; k++) {
      s_object *x = args->value.tree[k];
      if (allocd_INTERNAL[k]) {
        /* A value that holds the argument's data (a list built of its
         * arguments) keeps it: the release would give it back under the
         * value's feet. */
        if (!x->frame && x != value &&
            !(s_has_components(value->mode) && value->length > 0 && found_in(value, x, 1))) {
          incr_ref_count(x, 0, fobj, ev);
          decr_ref_count(x, 0, fobj, ev);
        }
        continue;
      }
      if (x == value) continue;
      if (s_has_components(value->mode) && value->length > 0 &&
          (!fix_bug_45282 || !s_is_atomic_mode(value->mode)) && found_in(value, x, 1))
        continue;
      if (allocd_INTERNAL[cap - 1 - k]) {
        if (x->mode == S_MODE_NAME)
          n_unfreed_headers++;
        else
          free_header(x, ev);
      }
    }
  }
  try_to_free(args, 0, ev->_cur_frame, ev);
  do_decr_ref_count(value, 0, nullptr, 1, 0, ev);
  CallWhileEvaluatingCallback();
  return value;
}

/* Evaluates a .Call object (mode 292). */
s_object *eval_dot_call(s_object *e, s_evaluator *ev) {
  s_object *sym = s_el(e, 0);
  s_object *resolved = sym;
  if (!s_symbol_routine(sym)) {
    resolved = s_internal_symbol(Eval(sym, ev->_Nframe, ev), 3, ev);
    if (!s_symbol_routine(resolved))
      S_error_ev(ev, "Attempt to invoke internal code \"%s\" not in load table",
                 resolved->name ? resolved->name : "");
  }
  long m = e->length - 1;
  s_object *stackbuf[50];
  s_object **values = m <= 50 ? stackbuf : static_cast<s_object **>(S_alloc(m, sizeof(s_object *), ev));
  long n = ev->_Nframe;
  for (long i = 0; i < m; i++) {
    if (ev->_ret_vals[n] != S_void) return S_void;
    values[i] = Eval(s_el(e, i + 1), n, ev);
  }
  if (ev->_ret_vals[n] != S_void) return S_void;
  int s = 0;
  auto tag_is = [&](long i, const char *t) {
    const char *nm = s_el(e, i)->name;
    return nm && std::strcmp(nm, t) == 0;
  };
  if (m >= 1 && tag_is(m, "CLASSES"))
    s = 2;
  else if (m > 3 && tag_is(m, "PACKAGE") && tag_is(m - 1, "CLASSES") && tag_is(m - 2, "COPY"))
    s = 3;
  s_object *value = do_c_call(resolved->value.entry_point, reinterpret_cast<void *>(s_symbol_routine(resolved)),
                              resolved->name, values, m, s, ev);
  if (ev->_S_options->Check) {
    char *msg = check_obj(value, ev);
    if (msg) S_error_ev(ev, "bad object returned from .Call to \"%s\": %s", resolved->name, msg);
  }
  return value;
}

/* Evaluates an evaluation.frame object (mode 321). */
s_object *eval_frame_object(s_object *e, s_evaluator *ev) {
  if (e->length < 3) Recover("Invalid eval.frame expression", e, ev);
  new_frame(s_el(e, 1), s_el(e, 2), nullptr, ev);
  long nf = ev->_Nframe;
  s_object *x = s_el(e, 0);
  if (x->mode == S_MODE_STRUCTURE) x = s_el(x, 0);
  if (x->mode == S_MODE_FUNCTION) {
    ev->_fun_stack->value.tree[nf - 1] = x;
    x = s_el(x, x->length - 1);
  }
  s_object *value = s_is_code(x) ? Eval(x, nf, ev) : x;
  if (ev->_ret_vals[nf] != S_void) {
    value = ev->_ret_vals[nf];
    ev->_ret_vals[nf] = S_void;
  }
  return pop_frame(value, ev);
}

/* Evaluates an old-style argument object (mode 294). */
s_object *eval_old_argument(s_object *e, s_evaluator *ev) {
  if (ev->_S_options->Check)
    S_warning_ev(ev, "Old-style internal form of argument \"%s\", maybe from data.restore()",
                 e->name ? e->name : "");
  long n = ev->_Nframe;
  s_object *a = e->length > 0 ? s_el(e, 0) : S_void;
  s_object *value;
  if (a->mode == S_MODE_MISSING) {
    s_object *d = e->length > 1 ? s_el(e, 1) : S_void;
    if (d->mode == S_MODE_MISSING) {
      const char *nm = (a->name && *a->name) ? a->name : (d->name ? d->name : "");
      char buf[512];
      std::snprintf(buf, sizeof buf, "Argument \"%s\" is missing, with no default", nm);
      Recover(buf, ev->_call_stack->value.tree[n - 1], ev);
    }
    value = eval_if_needed(d, ev);
  } else {
    long p = ev->_parent_frame[n];
    value = s_is_code(a) ? Eval(a, p, ev) : a;
    if (ev->_ret_vals[p] != S_void) ev->_ret_vals[n] = S_void;
  }
  return set_in_frame(n, value, make_name(e->name ? e->name : "", ev), ev);
}

}  // namespace

/* Step 10 of Eval: the value by mode. */
s_object *eval_by_mode(s_object *e, s_evaluator *ev) {
  switch (e->mode) {
    case TOK_NAME:
      return eval_name(e, ev);
    case TOK_LPAREN:
      if (e->length > 2) Recover("Not supposed to use mode \"(\" in Version 4", e, ev);
      if (e->length < 2) return S_void;
      return eval_if_needed(s_el(e, 1), ev);
    case TOK_LBRACE:
      return eval_brace(e, ev);
    case TOK_EQ_ASSIGN:
    case TOK_ASSIGN:
    case TOK_SUPER_ASSIGN:
      return eval_assignment(e, ev);
    case TOK_REPEAT:
      return eval_repeat(e, ev);
    case TOK_IF:
      return eval_if(e, ev);
    case TOK_WHILE:
      return eval_while(e, ev);
    case TOK_FOR:
      return eval_for(e, ev);
    case TOK_BREAK:
      ev->_breaks[ev->_Nframe] = 1;
      return e;
    case TOK_NEXT:
      ev->_nexts[ev->_Nframe] = 1;
      return e;
    case TOK_DOTCALL:
      return eval_dot_call(e, ev);
    case TOK_RETURN:
      return eval_return(e, ev);
    case TOK_ARGUMENT:
      return eval_old_argument(e, ev);
    case TOK_EOF:
      return S_void;
    case TOK_EXPRESSION:
    case TOK_QUIT:
      return e;
    case TOK_CALL:
      return eval_call(e, ev);
    case TOK_HELP: {
      s_object *call = alcvec(S_MODE_CALL, 1, ev);
      call->value.tree[0] = make_name_object(make_name("do.question", ev), ev);
      return eval(call, ev);
    }
    case TOK_CALL_DOTS:
      return Eval(expand_dots(s_el(e, 0), ev), ev->_Nframe, ev);
    case TOK_COMMENT_EXPR:
      return e->length > 1 ? Eval(s_el(e, 1), ev->_Nframe, ev) : S_void;
    case TOK_INTERNAL:
      return eval_internal(e, ev);
    case TOK_EVALUATION_FRAME:
      return eval_frame_object(e, ev);
    default:
      if (s_is_code(e))
        S_error_ev(ev, "Incompatible old-style object, mode %s", token_name(e->mode, ev));
      return e;
  }
}

namespace {

/* Bodies of routines met lately that are not missing()'s: a body met again
 * is passed over at once.  A stale entry (storage taken by another body)
 * can only send a call the ordinary way, whose answer is the same. */
const s_object *not_missing_bodies[8];

inline const s_object *&not_missing_slot(const s_object *body) {
  return not_missing_bodies[(reinterpret_cast<std::uintptr_t>(body) >> 4) & 7];
}

/* missing(x) answered in the caller's frame without a frame of its own.
 * The function called must be the one whose body is the .Internal call of
 * S_dummy's case 14 (so a missing() of the user's own goes the ordinary
 * way), the call must name one argument of the current function, and every
 * case that would end in an error or involves "..." goes the ordinary way
 * too, so the answer is the one the frame would give.  Null when not
 * taken. */
__attribute__((noinline)) s_object *missing_without_frame_rest(s_object *call, s_object *body,
                                                               s_evaluator *ev) {
  if (body->length < 4) return nullptr;
  s_object *index = s_el(body, 3);
  long k = 0;
  if (index->length == 1) {
    if (index->mode == S_MODE_INTEGER)
      k = index->value.Long[0];
    else if (index->mode == S_MODE_NUMERIC)
      k = index->value.Double[0] == 14.0 ? 14 : index->value.Double[0] == -14.0 ? -14 : 0;
  }
  if (k != 14 && k != -14) {
    not_missing_slot(body) = body;
    return nullptr;
  }
  if (ev->_S_options->Check || SignalPending || ev->_Nexpr > ev->_S_options->S_expr_depth) return nullptr;
  s_object *a = s_el(call, 1);
  if (a->mode != S_MODE_NAME || (a->name && a->name[0]) || cons_object(a->value.name)) return nullptr;
  if (resolve_internal(body, ev) != S_dummy) return nullptr;
  long p = ev->_Nframe;
  if (p < 1) return nullptr;
  s_name_table *t = ev->_f_tables[p];
  if (!t) return nullptr;
  long i = static_cast<long>(name_lookup(s_name_of(a, ev), t, nullptr));
  long nformals = ev->_N_call_args->value.Long[p - 1];
  if (i < 1 || i > nformals) return nullptr;
  s_object *args = ev->_f_args[p];
  if (!args || args == S_void || i > args->length) return nullptr;
  return s_el(args, i - 1) == missing_argument ? blt_in_TRUE : blt_in_FALSE;
}

inline s_object *missing_without_frame(s_object *call, s_object *fun, s_object *body,
                                       s_evaluator *ev) {
  if (call->length != 2 || fun->length != 2 || not_missing_slot(body) == body) return nullptr;
  return missing_without_frame_rest(call, body, ev);
}

/* The formal-name table of the function a call names, for its frame: what
 * function_and_body gives, kept for the definition met last at each of a
 * few places by the address of its components.  A definition whose storage
 * was released may leave that address to another one, so the table is
 * taken again only while the formal names (interned texts, compared by
 * address) are still the same. */
struct last_formals {
  s_object **tree;
  long nformals;
  const char *names[4];
  s_name_table *table;
};
last_formals last_formals_seen[16];

inline s_name_table *formal_table_of(s_object *fun, s_evaluator *ev) {
  s_object **tree = fun->mode == S_MODE_FUNCTION ? fun->value.tree : nullptr;
  long n = fun->length - 1;
  last_formals &m = last_formals_seen[(reinterpret_cast<std::uintptr_t>(tree) >> 4) % 16];
  if (tree && m.tree == tree && m.nformals == n) {
    bool same = true;
    for (long k = 0; k < n; k++)
      if (tree[k]->name != m.names[k]) same = false;
    if (same) return m.table;
  }
  s_name_table *table = nullptr;
  function_and_body(fun, nullptr, nullptr, &table, ev);
  if (tree && n >= 0 && n <= 4 && table) {
    m.tree = tree;
    m.nformals = n;
    for (long k = 0; k < n; k++) m.names[k] = tree[k]->name;
    m.table = table;
  }
  return table;
}

/* Keeps a frame's count of running evaluations right when one unwinds. */
struct active_guard {
  s_evaluator *ev;
  long f;
  ~active_guard() {
    long &a = s_frame_active(ev)[f];
    if (a > 0) a--;
  }
};

}  // namespace

/* Eval in full: signals, the stack check, the watch, a frame to make
 * current, the frame's recovery point. */
__attribute__((noinline)) s_object *eval_general(s_object *e, long f, s_evaluator *ev) {
  if (SignalPending) process_signal();
  eval_stack_probe("Eval");
  if (!ev->_eval_open) Recover("called for an evaluation outside the S evaluator", e, ev);
  if (__builtin_expect(s_eval_watch, 0)) s_eval_watch_report(e, ev);
  long c = ev->_Nframe;
  if (f == c) {
    if (ev->_cur_frame != c) s_switch_alloc(c, ev);
  } else {
    set_frame(f, ev);
  }
  s_object *value;
  if (s_frame_active(ev)[f] == 0) {
    /* The outermost evaluation of frame f: the frame's recovery point. */
    long saved_nexpr = ev->_Nexpr;
    check_monitor();
    for (;;) {
      s_frame_active(ev)[f] = 1;
      try {
        active_guard guard{ev, f};
        value = eval_in(e, f, ev);
        break;
      } catch (s_unwind &u) {
        if (u.frame != f || f > s_nframes(ev) || s_frame_obj(ev, f)->nalloc == 0) throw;
        ev->_Nframe = 0;
        set_frame(f, ev);
        ev->_Nexpr = saved_nexpr;
        check_monitor();
      }
    }
  } else {
    s_frame_active(ev)[f]++;
    active_guard guard{ev, f};
    value = eval_in(e, f, ev);
  }
  long now = ev->_Nframe;
  if (now != c && c >= 1 && c <= s_nframes(ev)) value = back_to_frame(value, c, now, ev);
  ev->_Nexpr--;
  // the memory-check trace gets the process times every 20th evaluation
  if (__builtin_expect(MemCheckFile != nullptr, 0) && eval_counter++ % 20 == 0) report_time();
  return value;
}

s_object *back_to_frame(s_object *value, long c, long now, s_evaluator *ev) {
  set_frame(c, ev);
  if (c < now) value = move_data(value, now, ev);
  return value;
}

/* Evaluates `e` in frame `f` (eval_here). */
s_object *Eval(s_object *e, long f, s_evaluator *ev) { return eval_here(e, f, ev); }

namespace {

/* The call of a closure (or of a routine no quick call answered) through a
 * frame of its own: compiled evaluation when it applies, else the
 * arguments matched into a new frame, the body evaluated there and the
 * frame closed.  `callee` and `name` are null for a function that is the
 * value of an expression; `held` is that value when it is counted for the
 * call. */
__attribute__((noinline)) s_object *call_in_frame(s_object *e, s_object *fun, s_object *body,
                                                  s_name *callee, s_object *held, int dispatched,
                                                  s_name_table *table, bool discard, s_evaluator *ev) {
  /* A pure closure runs compiled; when that is abandoned, the ordinary
   * call below runs with compiled evaluation off. */
  compiled_guard cguard;
  if (!dispatched && callee && !held) {
    s_object *cv = compiled_call(e, fun, callee, cguard, ev);
    if (cv) return cv;
    /* a generic whose method runs compiled needs no frame */
    if (!cguard.on && body->mode == S_MODE_CALL && body->length == 2 &&
        ((cv = fast_use_method(e, fun, body, cguard, ev)) ||
         (!cguard.on && (cv = fast_standard_generic(e, fun, body, cguard, ev)))))
      return cv;
  }
  if (!dispatched) {
    if (!table && callee) table = formal_table_of(fun, ev);
    fun_args(fun, e, 0, table, ev);
  }
  long nf = ev->_Nframe;
  ev->_fun_stack->value.tree[nf - 1] = fun;
  /* The body is the frame's first evaluation (its recovery point): the
   * general way at once. */
  s_object *value = body;
  if (s_is_code(body)) {
    s_last_call_result = nullptr;
    value = eval_general(body, nf, ev);
  }
  if (ev->_ret_vals[nf] != S_void) {
    value = ev->_ret_vals[nf];
    ev->_ret_vals[nf] = S_void;
  }
  s_object *moved = discard ? pop_frame_discarding(value, ev) : pop_frame(value, ev);
  /* A header the move made for the caller: nothing refers to it yet. */
  s_last_call_result =
      (moved && moved != value && moved != S_void && moved->Type == S_HDR_ORDINARY) ? moved : nullptr;
  (void)held;
  return moved;
}

/* A call whose function is the value of an expression rather than a name. */
__attribute__((noinline)) s_object *call_of_value(s_object *e, s_object *fn, bool discard,
                                                  s_evaluator *ev) {
  s_object *body = nullptr;
  s_object *held = nullptr;
  s_object *fv = Eval(fn, ev->_Nframe, ev);
  if (!fv->frame && s_has_counted_data(fv)) {
    held = ev->_Local_data;
    incr_ref_count(fv, 0, held, ev);
  }
  s_object *fun = fun_from_object(fv, &body, ev);
  if (!fun) Recover("Invalid object supplied as function", e, ev);
  s_name_table *table = ev->_frame_f_names;
  if (!body) body = s_el(fun, fun->length - 1);
  if (body->mode == S_MODE_INTERNAL) {
    if (!held) {
      s_object *m = missing_without_frame(e, fun, body, ev);
      if (m) return m;
    }
    s_object *q = quick_call(e, fun, body, nullptr, ev);
    if (q) {
      if (held) do_decr_ref_count(fn, 0, nullptr, 1, 0, ev);
      return q;
    }
  }
  return call_in_frame(e, fun, body, nullptr, held, 0, table, discard, ev);
}

}  // namespace

/* Evaluates a call object: a quick call of a routine when one answers,
 * else the function's call through a frame of its own. */
s_object *eval_call(s_object *e, s_evaluator *ev) {
  s_object *fn = s_el(e, 0);
  /* a loop's body whose value the loop throws away: taken here, so that
   * nothing evaluated within the call sees it */
  bool discard = e == s_discard_call;
  if (discard) s_discard_call = nullptr;
  if (fn->mode != S_MODE_NAME) return call_of_value(e, fn, discard, ev);
  s_name *nm = s_name_of(fn, ev);
  s_object *body = nullptr;
  int dispatched = 0;
  /* Neither the function's record nor its formal-name table is wanted here
   * (the table only for a frame: a quick call has none). */
  bool in_frame = false;
  s_object *fun = find_fun_usual(nm, &body, nullptr, ev, &in_frame);
  if (!fun) S_error_ev(ev, "Couldn't find a function definition for \"%s\"", nm->text);
  if (!body) {
    s_object *m = findMethod(nm, e, &dispatched, ev);
    body = m ? m : s_el(fun, fun->length - 1);
  }
  if (!dispatched && body->mode == S_MODE_INTERNAL) {
    s_object *m = missing_without_frame(e, fun, body, ev);
    if (m) return m;
    s_object *q = in_frame ? quick_call_in_frame(e, fun, body, nm, ev) : quick_call_of(e, fun, body, nm, ev);
    if (q) return q;
  }
  return call_in_frame(e, fun, body, nm, nullptr, dispatched, nullptr, discard, ev);
}

s_object *eval_if_needed(s_object *x, s_evaluator *ev) {
  return s_is_code(x) ? Eval(x, ev->_Nframe, ev) : x;
}

s_object *make_name_object(s_name *name, s_evaluator *ev) {
  s_object *h = New_vector(ev);
  *h = *reinterpret_cast<s_object *>(name);
  h->frame = nullptr;
  h->Type = S_HDR_ORDINARY;
  h->name = const_cast<char *>(Empty_name->text);
  return h;
}

/* ---- Scalar readers ------------------------------------------------------ */

namespace {

/* The data part of a structure, else the object. */
s_object *data_part(s_object *x) {
  while (x && x->mode == S_MODE_STRUCTURE && x->length > 0) x = s_el(x, 0);
  return x;
}

bool is_string_class(s_object *x) {
  return x->Class && x->Class->name && std::strcmp(x->Class->name, "string") == 0;
}

}  // namespace

int logical_value(s_object *x, s_object *call, s_evaluator *ev) {
  x = data_part(x);
  if (x->length == 0) Recover("No data to interpret as logical value", call, ev);
  long r = 0;
  switch (x->mode) {
    case S_MODE_LOGICAL:
      r = x->value.Long[0];
      if (r == S_INT_NA) Recover("Missing value where logical needed", call, ev);
      break;
    case S_MODE_INTEGER:
      if (x->value.Long[0] == S_INT_NA) Recover("Missing value where logical needed", call, ev);
      r = x->value.Long[0] != 0;
      break;
    case S_MODE_SINGLE:
      if (std::isnan(x->value.Float[0])) Recover("Missing value where logical needed", call, ev);
      r = x->value.Float[0] != 0;
      break;
    case S_MODE_NUMERIC:
      if (std::isnan(x->value.Double[0])) Recover("Missing value where logical needed", call, ev);
      r = x->value.Double[0] != 0;
      break;
    case S_MODE_CHARACTER:
      Recover("Can't interpret character string as logical value", call, ev);
    default: {
      if (is_string_class(x)) Recover("Can't interpret character string as logical value", call, ev);
      s_object *l = coevec(x, S_MODE_LOGICAL, 0, 1, ev);
      if (!l || l->length == 0 || l->mode != S_MODE_LOGICAL)
        S_error_ev(ev, "Can't evaluate as a logical (mode %s)", token_name(x->mode, ev));
      r = l->value.Long[0];
      if (r == S_INT_NA) Recover("Missing value where logical needed", call, ev);
    }
  }
  if (x->length > 1) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "Condition has %ld elements: only the first used", x->length);
    Warning(buf, call, ev);
  }
  return static_cast<int>(r);
}

long e_logical_value(s_object *x, s_object *call, s_evaluator *ev) {
  if (x->length == 0) Recover("No data to interpret as logical value", call, ev);
  if (x->mode == S_MODE_LOGICAL && x->length == 1) return x->value.Long[0];
  s_object *v = eval_if_needed(x, ev);
  v = data_part(v);
  s_object *l = v->mode == S_MODE_LOGICAL ? v : coevec(v, S_MODE_LOGICAL, 0, 1, ev);
  if (!l || l->mode != S_MODE_LOGICAL || l->length == 0)
    Recover("Can't evaluate as a logical", call, ev);
  if (l->length > 1) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "Condition has %ld elements: only the first used", l->length);
    Warning(buf, call, ev);
  }
  return l->value.Long[0];
}

namespace {

long clamp_to_long(double d) {
  if (d >= 9223372036854775807.0) return 0x7fffffffffffffffL;
  if (d <= -9223372036854775808.0) return static_cast<long>(0x8000000000000000UL);
  return static_cast<long>(d);
}

}  // namespace

long long_value(s_object *x, s_object *call, s_evaluator *ev) {
  x = data_part(x);
  if (x->length == 0) Recover("No data to interpret as numerical value", call, ev);
  long r;
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      r = x->value.Long[0];
      if (r == S_INT_NA) Recover("Missing value where number needed", call, ev);
      break;
    case S_MODE_SINGLE:
      if (std::isnan(x->value.Float[0])) Recover("Missing value where number needed", call, ev);
      r = clamp_to_long(x->value.Float[0]);
      break;
    case S_MODE_NUMERIC:
      if (std::isnan(x->value.Double[0])) Recover("Missing value where number needed", call, ev);
      r = clamp_to_long(x->value.Double[0]);
      break;
    default: {
      s_object *i = coevec(x, S_MODE_INTEGER, 0, 1, ev);
      if (!i || i->mode != S_MODE_INTEGER || i->length == 0)
        S_error_ev(ev, "Can't evaluate as a number (from mode %s)", token_name(x->mode, ev));
      r = i->value.Long[0];
      if (r == S_INT_NA) Recover("Missing value where number needed", call, ev);
    }
  }
  if (x->length > 1) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "Numerical expression has %ld elements: only the first used",
                  x->length);
    Warning(buf, call, ev);
  }
  return r;
}

double double_value(s_object *x, s_evaluator *ev) {
  x = data_part(x);
  if (x->length == 0) Recover("No data to interpret as numerical value", nullptr, ev);
  double r;
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      if (x->value.Long[0] == S_INT_NA) Recover("Missing value where number needed", nullptr, ev);
      r = static_cast<double>(x->value.Long[0]);
      break;
    case S_MODE_SINGLE:
      r = x->value.Float[0];
      if (std::isnan(r)) Recover("Missing value where number needed", nullptr, ev);
      break;
    case S_MODE_NUMERIC:
      r = x->value.Double[0];
      if (std::isnan(r)) Recover("Missing value where number needed", nullptr, ev);
      break;
    default: {
      s_object *d = coevec(x, S_MODE_NUMERIC, 0, 1, ev);
      if (!d || d->mode != S_MODE_NUMERIC || d->length == 0)
        S_error_ev(ev, "Can't evaluate as a number (from mode %s)", token_name(x->mode, ev));
      r = d->value.Double[0];
      if (std::isnan(r)) Recover("Missing value where number needed", nullptr, ev);
    }
  }
  if (x->length > 1) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "Numerical expression has %ld elements: only the first used",
                  x->length);
    Warning(buf, nullptr, ev);
  }
  return r;
}

float real_value(s_object *x, s_evaluator *ev) {
  x = data_part(x);
  if (x->mode == S_MODE_SINGLE && x->length > 0) {
    float r = x->value.Float[0];
    if (std::isnan(r)) Recover("Missing value where number needed", nullptr, ev);
    if (x->length > 1) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "Numerical expression has %ld elements: only the first used",
                    x->length);
      Warning(buf, nullptr, ev);
    }
    return r;
  }
  return static_cast<float>(double_value(x, ev));
}

const char *string_value(s_object *x, s_evaluator *ev) {
  s_object *d = data_part(x);
  if (d->mode == S_MODE_NAME) return d->value.name;
  if (d->length == 0) Recover("No data to interpret as a character string", x, ev);
  if (d->mode == S_MODE_CHARACTER) {
    if (d->length > 1) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "only the first of %ld elements used for string value",
                    d->length);
      Warning(buf, nullptr, ev);
    }
    return d->value.Char[0];
  }
  s_object *c = coevec(d, S_MODE_CHARACTER, 0, 1, ev);
  if (!c || c->mode != S_MODE_CHARACTER) Recover("Can't evaluate as a character string", x, ev);
  if (c->length != 1)
    S_error_ev(ev, "object of mode %s and length %ld used as string value",
               token_name(d->mode, ev), d->length);
  return c->value.Char[0];
}
