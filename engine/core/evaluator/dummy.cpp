/*
 * dummy.cpp — the evaluator-level internal routine S_dummy.
 *
 * The S functions missing, nargs, on.exit, Recall, substitute, eval, &&, ||
 * and the rest call S_dummy through .Internal with an operation index.  The
 * routine runs in the frame F of that S function (S_dummy never runs as a
 * quick call); F's parent P is the frame that called it, whose records the
 * operations read and change.
 */
#include "core/evaluator/dummy.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/databases/lookup.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/old_dispatch.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/match.h"
#include "core/evaluator/restart.h"
#include "core/evaluator/substitute.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/move.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

namespace {

inline bool is_set(s_object *x) { return x && x != S_void && x->mode != S_MODE_MISSING; }

s_object *logical_object(int v) { return v ? blt_in_TRUE : blt_in_FALSE; }

s_object *int_vector(long v, s_evaluator *ev) { return S_INTEGER_VECTOR(v, ev); }

/* The unevaluated argument of F's formal k (from 0), or null. */
s_object *formal_arg(long f, long k, s_evaluator *ev) {
  s_object *args = ev->_f_args[f];
  if (!args || args == S_void || k >= args->length) return nullptr;
  return s_el(args, k);
}

/* The name argument of missing(): F's first formal argument. */
s_name *name_argument(long f, s_evaluator *ev) {
  s_object *a = formal_arg(f, 0, ev);
  if (!a) Recover("Using the internal code from missing() out of context", nullptr, ev);
  if (a == missing_argument) Recover("No argument to missing()", nullptr, ev);
  if (a->mode == S_MODE_CHARACTER) return make_name(string_value(a, ev), ev);
  if (a->Class != &s_name_class && a->mode != S_MODE_NAME)
    S_error_ev(ev, "Wanted a name as argument, not \"%s\"",
               a->Class && a->Class->name ? a->Class->name : token_name(a->mode, ev));
  if (a->mode != S_MODE_NAME) Recover("internal error: invalid cast to name", nullptr, ev);
  return s_name_of(a, ev);
}

/* The dots list of frame p's "..." formal, or null. */
s_object *dots_of(long p, s_name_table *table, s_evaluator *ev) {
  long d = static_cast<long>(name_lookup(s_name_of(blt_in_Dots, ev), table, nullptr));
  if (!d || d > ev->_N_call_args->value.Long[p - 1]) return nullptr;
  s_object *dl = formal_arg(p, d - 1, ev);
  return dl ? dl : missing_argument;
}

long check_frame(long f, s_evaluator *ev) {
  if (f < 1 || f > s_nframes(ev))
    S_error_ev(ev, "frame number (%ld) must be between 1 and %ld", f, s_nframes(ev));
  return f;
}

s_object *op_restart(s_object *, s_object *args, long p, s_evaluator *ev) {
  int on = logical_value(s_el(args, 0), nullptr, ev);
  if (fix_bug28203 && args->length > 2)
    skip_error_handler = on && logical_value(s_el(args, 2), nullptr, ev);
  if (db_level != 0) {
    int clear = args->length > 1 ? logical_value(s_el(args, 1), nullptr, ev) : 0;
    if (on && clear && db_level == 1) {
      db_level = 0;
    } else if (on) {
      if (!no_restart_warning)
        Warning("restart ignored after error (unless clear=T)", nullptr, ev);
      on = 0;
    }
  }
  S_set_Restart(on + 4 * skip_error_handler, p, ev);
  return int_vector(ev->_Restart, ev);
}

/* One count of bytes for each string. */
s_object *op_nchar_counts(s_object *c, s_evaluator *ev) {
  s_object *r = alcvec(S_MODE_INTEGER, c->length, ev);
  for (long i = 0; i < c->length; i++)
    r->value.Long[i] = c->value.Char[i] ? static_cast<long>(std::strlen(c->value.Char[i])) : 0;
  return r;
}

/* The texts a factor stands for: a structure whose class names "factor"
 * (an ordered factor's lists it too) holds codes into its levels, and a
 * code that names no level stands for the text NA.  Null for anything
 * else. */
s_object *factor_texts(s_object *x, s_evaluator *ev) {
  if (x->mode != S_MODE_STRUCTURE || x->length < 1) return nullptr;
  s_object *cls = s_old_class(x);
  bool factor = false;
  if (cls && cls->mode == S_MODE_CHARACTER)
    for (long i = 0; i < cls->length && !factor; i++)
      factor = cls->value.Char[i] && std::strcmp(cls->value.Char[i], "factor") == 0;
  if (!factor) return nullptr;
  s_object *lev = get_attr(x, attr_name_inv("levels"), 1, ev);
  s_object *levels = lev->mode == S_MODE_NULL ? nullptr : coevec(lev, S_MODE_CHARACTER, 0, 1, ev);
  s_object *codes = coevec(s_el(x, 0), S_MODE_INTEGER, 0, 1, ev);
  if (!is_set(codes) || codes->mode != S_MODE_INTEGER) return nullptr;
  long nlev = is_set(levels) && levels->mode == S_MODE_CHARACTER ? levels->length : 0;
  s_object *t = alcvec(S_MODE_CHARACTER, codes->length, ev);
  static const char na_text[] = "NA";
  for (long i = 0; i < codes->length; i++) {
    long k = codes->value.Long[i];
    const char *s = k >= 1 && k <= nlev ? levels->value.Char[k - 1] : nullptr;
    t->value.Char[i] = const_cast<char *>(s ? s : na_text);
  }
  return t;
}

s_object *op_nchar(s_object *args, s_evaluator *ev) {
  s_object *x = s_el(args, 0);
  if (s_object *t = factor_texts(x, ev)) {
    // The counts of a factor's texts, with its names (its levels and
    // class describe codes, not counts).
    s_object *r = op_nchar_counts(t, ev);
    s_object *nm = get_attr(x, attr_name_inv("names"), 1, ev);
    if (nm->mode != S_MODE_CHARACTER || nm->length != r->length) return r;
    s_object *s = alcvec(S_MODE_STRUCTURE, 2, ev);
    r->name = const_cast<char *>(make_name(".Data", ev)->text);
    s->value.tree[0] = r;
    s_object *h = New_vector(ev);
    *h = *nm;
    h->Type = S_HDR_ORDINARY;
    h->frame = nullptr;
    h->name = const_cast<char *>(make_name(attr_name_inv("names"), ev)->text);
    s->value.tree[1] = h;
    return s;
  }
  s_object *c = coevec(x, S_MODE_CHARACTER, 0, 1, ev);
  if (!is_set(c)) return S_void;
  s_object *r = op_nchar_counts(c, ev);
  if (x->mode == S_MODE_STRUCTURE) {
    s_object *s = copy_structure(x, 1, ev);
    r->name = const_cast<char *>(make_name(".Data", ev)->text);
    s->value.tree[0] = r;
    return s;
  }
  return r;
}

s_object *op_missing_old(long f, long p, s_evaluator *ev) {
  s_name *nm = name_argument(f, ev);
  s_name_table *t = p >= 1 ? ev->_f_tables[p] : nullptr;
  if (!t) Recover("missing() only meaningful for a function frame", nullptr, ev);
  long i = static_cast<long>(name_lookup(nm, t, nullptr));
  long nformals = ev->_N_call_args->value.Long[p - 1];
  if (i >= 1 && i <= nformals) return logical_object(formal_arg(p, i - 1, ev) == missing_argument);
  long j = nm->text[0] == '.' ? find_dot_num(nm->text) : -1;
  s_object *dl = dots_of(p, t, ev);
  if (dl && j > 0) {
    if (dl == missing_argument || dl->mode != S_MODE_PAREN || j >= dl->length) return blt_in_TRUE;
    return logical_object(s_el(dl, j) == missing_argument);
  }
  S_error_ev(ev, "not an argument name: \"%s\"", nm->text);
}

s_object *op_supplied(long f, long p, s_evaluator *ev) {
  s_name *nm = name_argument(f, ev);
  s_name_table *t = p >= 1 ? ev->_f_tables[p] : nullptr;
  if (!t) Recover("missing() only meaningful for a function frame", nullptr, ev);
  long i = static_cast<long>(name_lookup(nm, t, nullptr));
  long nformals = ev->_N_call_args->value.Long[p - 1];
  if (i >= 1 && i <= nformals) return logical_object(formal_arg(p, i - 1, ev) != missing_argument);
  s_object *dl = dots_of(p, t, ev);
  if (dl) {
    if (dl == missing_argument || dl->mode != S_MODE_PAREN) return blt_in_FALSE;
    for (long k = 1; k < dl->length; k++) {
      const char *tag = s_el(dl, k)->name;
      if (tag && std::strcmp(tag, nm->text) == 0) return blt_in_TRUE;
    }
    return blt_in_FALSE;
  }
  return logical_object(i != 0);
}

s_object *op_substitute(s_object *args, long f, long p, s_evaluator *ev) {
  s_object *expr = formal_arg(f, 0, ev);
  if (!expr) expr = blt_in_NULL;
  if (args->length > 2) {
    s_object *ev_flag = formal_arg(f, 2, ev);
    if (is_set(ev_flag) && ev_flag != missing_argument) {
      s_object *v = s_is_code(ev_flag) ? Eval(ev_flag, p, ev) : ev_flag;
      if (logical_value(v, nullptr, ev) && s_is_code(expr)) expr = Eval(expr, p, ev);
    }
  }
  s_object *env = formal_arg(f, 1, ev);
  if (!env || env == missing_argument) {
    if (p < 1) return expr;
    return substitute(expr, nullptr, nullptr, S_void, p, ev->_f_tables[p], ev);
  }
  s_object *v = s_is_code(env) ? Eval(env, p, ev) : env;
  // A list with attributes or a class (a data frame) is taken by its list
  // data, as eval() takes it for its local.
  s_object *vdata = v;
  while (vdata->mode == S_MODE_STRUCTURE && vdata->length > 0) vdata = s_el(vdata, 0);
  if (vdata->mode == S_MODE_LIST)
    return substitute(expr, vdata, nullptr, S_void, 0, list_name_table(vdata, ev), ev);
  long fr = long_value(v, nullptr, ev);
  if (fr == 0) return expr;
  // A frame closed below the frames still in use has no variables to give.
  if (fr < 0 || fr > s_nframes(ev) || s_frame_obj(ev, fr)->nalloc == 0)
    S_error_ev(ev, "Invalid frame number: %ld", fr);
  return substitute(expr, nullptr, nullptr, S_void, fr, ev->_f_tables[fr], ev);
}

s_object *op_on_exit(s_object *image, long f0, long p, s_evaluator *ev) {
  long nimg = image->length - 1; /* arguments of the call image */
  long f = nimg >= 3 ? long_value(Eval(s_el(image, 3), f0, ev), nullptr, ev) : p;
  int evaluate = nimg >= 4 ? logical_value(Eval(s_el(image, 4), f0, ev), nullptr, ev) : 0;
  if (f < 1 || f > s_nframes(ev))
    S_error_ev(ev, "can't set an exit action in frame %ld; must have 1 <= frame <= %ld", f,
               s_nframes(ev));
  s_object *old = ev->_On_stop->value.tree[f - 1];
  bool has_old = is_set(old) && old->mode != S_MODE_NULL;
  int add = 0;
  if (has_old) add = nimg <= 1 ? 1 : logical_value(Eval(s_el(image, 2), f0, ev), nullptr, ev);
  if (nimg == 0) {
    if (add && old->mode == S_MODE_BRACE && old->length > 0)
      ev->_On_stop->value.tree[f - 1] = s_el(old, 0);
    else
      ev->_On_stop->value.tree[f - 1] = S_void;
    return S_void;
  }
  s_object *act = evaluate ? Eval(s_el(image, 1), f0, ev) : formal_arg(f0, 0, ev);
  if (!act || act == missing_argument) act = blt_in_NULL;
  long prev = set_alloc(on_stop_use_cur_frame ? f : 1, ev);
  s_object *fo = s_frame_obj(ev, on_stop_use_cur_frame ? f : 1);
  s_object *copy = copy_data(act, fo, ev);
  if (copy->mode == S_MODE_BRACE) {
    s_object *paren = alcvec(S_MODE_PAREN, 2, ev);
    paren->value.tree[0] = make_name_object(make_name("(", ev), ev);
    paren->value.tree[1] = copy;
    incr_ref_count(paren, 0, fo, ev);
    copy = paren;
  }
  if (add) {
    s_object *block = alcvec(S_MODE_BRACE, 2, ev);
    block->value.tree[0] = old;
    block->value.tree[1] = copy;
    incr_ref_count(block, 0, fo, ev);
    copy = block;
  }
  ev->_On_stop->value.tree[f - 1] = copy;
  set_alloc(prev, ev);
  return S_void;
}

s_object *op_new_frame(s_object *args, long f, long p, s_evaluator *ev) {
  set_frame(p, ev);
  s_object *list = s_el(args, 0);
  int m = list->mode;
  if (!(m == S_MODE_LIST || m == S_MODE_STRUCTURE || (m >= S_FIRST_TOKEN && s_has_components(m))))
    S_error_ev(ev, "can't make a frame from mode \"%s\"", token_name(m, ev));
  long made;
  s_object *callarg = args->length > 2 ? s_el(args, 2) : nullptr;
  if (!callarg || callarg->length == 0 || callarg == blt_in_NULL) {
    if (args->length > 1 && logical_value(s_el(args, 1), nullptr, ev)) {
      new_frame(list, blt_in_empty, nullptr, ev);
      made = ev->_Nframe;
      ev->_N_call_args->value.Long[made - 1] = 0;
      ev->_parent_frame[made] = p;
      set_frame(p, ev);
    } else {
      made = make_frame(list, ev);
    }
  } else {
    // The call names the function whose arguments the frame receives; any
    // other object has no function to look up.
    if (callarg->mode != S_MODE_CALL)
      S_error_ev(ev, "the call for a new frame must be a function call, not mode \"%s\"",
                 token_name(callarg->mode, ev));
    s_object *call = move_data(callarg, f, ev);
    s_object *fn = s_el(call, 0);
    s_object *fun;
    s_name_table *table = nullptr;
    if (fn->mode == S_MODE_NAME) {
      fun = find_fun(s_name_of(fn, ev), nullptr, nullptr, &table, ev);
      if (!fun) S_error_ev(ev, "Couldn't find a function definition for \"%s\"", fn->value.name);
    } else {
      s_object *body = nullptr;
      fun = fun_from_object(fn, &body, ev);
      if (!fun) Recover("Invalid object supplied as function", call, ev);
      table = ev->_frame_f_names;
    }
    fun_args(fun, call, 0, table, ev);
    made = ev->_Nframe;
    ev->_fun_stack->value.tree[made - 1] = fun;
    for (long i = 0; i < list->length; i++) {
      s_object *el = s_el(list, i);
      if (!el->name || !el->name[0]) Recover("no names for the elements of the new frame", nullptr, ev);
      set_in_frame(made, el, make_name(el->name, ev), ev);
    }
    ev->_parent_frame[made] = p;
    set_frame(p, ev);
  }
  set_frame(f, ev);
  return int_vector(made, ev);
}

s_object *op_give_frame(s_object *args, long p, s_evaluator *ev) {
  long g = long_value(s_el(args, 0), nullptr, ev);
  long to = ev->_parent_frame[p];
  if (args->length > 1) {
    to = long_value(s_el(args, 1), nullptr, ev);
    long w = ev->_parent_frame[p];
    while (w != to && w > 1) w = ev->_parent_frame[w];
    if (w != to) S_error_ev(ev, "invalid to=%ld, must be an ancestor of caller's frame", to);
  }
  if (g < 1 || g > s_nframes(ev) || ev->_parent_frame[g] != p)
    S_error_ev(ev, "invalid frame to give away (%ld): must be a child of the caller (%ld)", g, p);
  ev->_parent_frame[g] = to;
  return int_vector(to, ev);
}

s_object *op_recall(long f, long p, s_evaluator *ev) {
  s_object *call = ev->_call_stack->value.tree[f - 1];
  set_frame(p, ev);
  s_object *fun = ev->_fun_stack->value.tree[p - 1];
  if (!fun || fun->mode != S_MODE_FUNCTION) Recover("Recall not from a function definition", nullptr, ev);
  s_object *copy = copy_lev(call, 0, nullptr, ev);
  copy->value.tree[0] = fun;
  s_object *v = Eval(copy, p, ev);
  set_frame(f, ev);
  return v;
}

s_object *op_eval(s_object *args, long f, long p, s_evaluator *ev) {
  s_object *expr = s_el(args, 0);
  s_object *local = args->length > 1 ? s_el(args, 1) : blt_in_TRUE;
  s_object *ldata = local;
  while (ldata->mode == S_MODE_STRUCTURE && ldata->length > 0) ldata = s_el(ldata, 0);
  long frame = 0;
  bool list_local = false;
  if (ldata->mode == S_MODE_LOGICAL && ldata->length > 0) {
    // TRUE is the caller's frame and FALSE the top level; NA is neither,
    // and is refused as an NA frame number is.
    if (ldata->value.Long[0] == S_INT_NA) Recover("Missing value where logical needed", nullptr, ev);
    frame = ldata->value.Long[0] ? p : 1;
  }
  else if (ldata->mode == S_MODE_LIST)
    list_local = true;
  else
    frame = long_value(ldata, nullptr, ev);
  s_object *x = expr;
  while (x->mode == S_MODE_STRUCTURE && x->length > 0) x = s_el(x, 0);
  if (x->mode == S_MODE_EXPRESSION) {
    if (x->length == 0) return expr;
    if (x->length == 1) {
      x = s_el(x, 0);
    } else {
      s_object *block = alcvec(S_MODE_BRACE, x->length, ev);
      for (long i = 0; i < x->length; i++) block->value.tree[i] = s_el(x, i);
      x = block;
    }
  }
  if (!s_is_code(x)) return x;
  set_precious(expr, ev->_Local_data, ev);
  /* The expression is counted for the frame that runs it, for as long as
   * its storage lasts: a constant in it evaluates to itself, and a value
   * sharing its data that a loop throws away, an operator or a replacement
   * must see that data held, not given back or changed in place. */
  auto hold = [ev](s_object *e, long n) { incr_ref_count(e, 1, s_frame_obj(ev, n), ev); };
  if (frame == 0 && !list_local) frame = 1;
  if (list_local) {
    long v;
    long extra = 0;
    s_object *par = args->length > 2 ? s_el(args, 2) : blt_in_NULL;
    while (par->mode == S_MODE_STRUCTURE && par->length > 0) par = s_el(par, 0);
    if (par->mode == S_MODE_LIST) {
      new_frame(par, S_void, nullptr, ev);
      extra = ev->_Nframe;
      v = extra;
    } else {
      v = par->length > 0 ? long_value(par, nullptr, ev) : p;
    }
    if (v < 1 || v > s_nframes(ev)) Recover("Invalid parent frame number", nullptr, ev);
    long made = make_frame(ldata, ev);
    set_frame(made, ev);
    ev->_fun_stack->value.tree[made - 1] = S_void;
    ev->_parent_frame[made] = v;
    hold(x, made);
    s_object *val = Eval(x, made, ev);
    if (ev->_ret_vals[made] != S_void) {
      val = ev->_ret_vals[made];
      ev->_ret_vals[made] = S_void;
    }
    val = pop_frame(val, ev);
    if (extra) {
      set_frame(extra, ev);
      val = pop_frame(val, ev);
    }
    set_frame(f, ev);
    return val;
  }
  if (frame < 0) return eval_in_session_frame(x, frame, ev);
  if (frame > s_nframes(ev)) Recover("Invalid \"local\" argument to eval()", local, ev);
  long store = ev->_cur_frame;
  if (frame < f) {
    set_alloc(frame, ev);
    x = copy_data(x, nullptr, ev);
  }
  hold(x, frame);
  s_object *val = Eval(x, frame, ev);
  if (ev->_ret_vals[frame] != S_void) {
    val = ev->_ret_vals[frame];
    ev->_ret_vals[frame] = S_void;
  }
  set_alloc(store, ev);
  return val;
}

s_object *op_andor(s_object *image, bool is_and, s_evaluator *ev) {
  long a = e_logical_value(s_el(image, 1), image, ev);
  if (is_and && a == 0) return blt_in_FALSE;
  if (!is_and && a == 1) return blt_in_TRUE;
  long b = e_logical_value(s_el(image, 2), image, ev);
  if (is_and && b == 0) return blt_in_FALSE;
  if (!is_and && b == 1) return blt_in_TRUE;
  if (a == S_INT_NA || b == S_INT_NA) return blt_in_NA;
  return is_and ? blt_in_TRUE : blt_in_FALSE;
}

s_object *op_free(long f, long p, s_evaluator *ev) {
  s_object *call = ev->_call_stack->value.tree[f - 1];
  s_object *a = call && call->length > 1 ? s_el(call, 1) : blt_in_NULL;
  set_frame(p, ev);
  if (a->mode != S_MODE_NAME && a->mode != S_MODE_CHARACTER) a = Eval(a, p, ev);
  s_name *nm = a->mode == S_MODE_NAME ? s_name_of(a, ev) : make_name(string_value(a, ev), ev);
  s_name_table *t = ev->_f_tables[p];
  long slot = t ? static_cast<long>(name_lookup(nm, t, nullptr)) : 0;
  s_object *old = rm_local(nm, t, nullptr, ev);
  if (!old) S_error_ev(ev, "\"%s\" is not an object in the frame of the call to free()", nm->text);
  if (old == unset_variable) {
    if (slot > ev->_N_call_args->value.Long[p - 1])
      S_error_ev(ev, "Local object \"%s\" is not currently assigned", nm->text);
    old = Eval(make_name_object(nm, ev), p, ev);
  }
  set_frame(f, ev);
  return old;
}

s_object *op_next_method(s_object *args, long f, long p, s_evaluator *ev) {
  s_object *gen = find_in_frame(Dot_generic, p, ev);
  const char *gname = gen ? string_value(gen, ev) : ev->_call_names[p - 1];
  s_object *call;
  if (args->length > 0) {
    s_object *fcall = ev->_call_stack->value.tree[f - 1];
    call = copy_lev(fcall, 0, nullptr, ev);
    call->value.tree[0] = make_name_object(make_name(gname, ev), ev);
  } else {
    call = make_next_call(ev->_fun_stack->value.tree[p - 1], ev->_call_stack->value.tree[p - 1],
                          ev->_f_tables[p], gname, ev);
  }
  return Eval(call, p, ev);
}

s_object *op_quote(long f, s_evaluator *ev) {
  s_object *call = ev->_call_stack->value.tree[f - 1];
  if (!call || call->length != 2)
    S_error_ev(ev, "need exactly one argument to Quote, got %ld", call ? call->length - 1 : 0);
  s_object *a = s_el(call, 1);
  if (!a->name || !a->name[0]) return a;
  s_object *r = alcvec(TOK_EQ_ASSIGN, 2, ev);
  r->value.tree[0] = make_name_object(make_name(a->name, ev), ev);
  s_object *h = New_vector(ev);
  *h = *a;
  h->Type = S_HDR_ORDINARY;
  h->frame = nullptr;
  h->name = const_cast<char *>(Empty_name->text);
  r->value.tree[1] = h;
  return r;
}

}  // namespace

s_object *S_dummy(s_object *image, s_object *args, s_evaluator *ev) {
  long k = ev->_sys_index < 0 ? -ev->_sys_index : ev->_sys_index;
  long f = ev->_Nframe;
  long p = ev->_parent_frame[f];
  switch (k) {
    case 6: {
      s_object *a = s_el(args, 0);
      if (a->mode == S_MODE_EXPRESSION && a->length > 0) a = s_el(a, 0);
      return expd_replace(a, ev);
    }
    case 7:
      return op_restart(image, args, p, ev);
    case 10: {
      s_object *a = args->length > 0 ? s_el(args, 0) : blt_in_NULL;
      std::string text = a->length > 0 ? string_value(a, ev) : "";
      Warning(text.c_str(), nullptr, ev);
      return S_void;
    }
    case 11: {
      s_object *a = args->length > 0 ? s_el(args, 0) : blt_in_NULL;
      if (a->length > 0) {
        std::string text = string_value(a, ev);
        // the user's text, an empty one included, is reported
        Recover_user_text(text.c_str(), nullptr, ev);
      }
      if (ev->_stop_in_progress && db_level >= 1) {
        // inside a clean-up run while an error unwinds: an error of the
        // wrap-up, as one with an empty text is (the unwinding under way
        // then goes on with the other clean-ups)
        db_level++;
        free(ev->_last_error_message);
        ev->_last_error_message = strdup("");
      } else if (ev->_save_error_buf) {
        ev->_save_error_buf[0] = '\0';
      }
      do_stop(1000, ev);
    }
    case 13:
      return op_nchar(args, ev);
    case 14:
      return op_missing_old(f, p, ev);
    case 15: {
      s_object *call = ev->_call_stack->value.tree[f - 1];
      long n = call && call->length > 0 ? call->length - 1 : 0;
      s_object *e = alcvec(S_MODE_EXPRESSION, n, ev);
      for (long i = 0; i < n; i++) e->value.tree[i] = s_el(call, i + 1);
      return e;
    }
    case 16: {
      if (p == 0) Recover("nargs() not in a function call", image, ev);
      s_object *call = ev->_call_stack->value.tree[p - 1];
      long n = call && call->mode == S_MODE_CALL ? call->length - 1 : 0;
      return int_vector(n, ev);
    }
    case 17:
      return op_supplied(f, p, ev);
    case 18:
      return op_substitute(args, f, p, ev);
    case 20:
      return op_on_exit(image, f, p, ev);
    case 21:
      return op_new_frame(args, f, p, ev);
    case 22:
      return op_give_frame(args, p, ev);
    case 23:
      return op_recall(f, p, ev);
    case 26:
      return op_eval(args, f, p, ev);
    case 27:
      return op_andor(image, true, ev);
    case 28:
      return op_andor(image, false, ev);
    case 29:
      return op_free(f, p, ev);
    case 30: {
      long fr;
      if (args->length > 1 && s_el(args, 1)->length > 0)
        fr = long_value(s_el(args, 1), nullptr, ev);
      else
        fr = ev->_quick_frame == f ? f : p;
      check_frame(fr, ev);
      s_object *fwa = get_frame_with_attrs(fr, ev);
      if (fwa->mode != S_MODE_STRUCTURE) return blt_in_NULL;
      s_object *nm = coevec(s_el(args, 0), S_MODE_CHARACTER, 0, 1, ev);
      return S_attribute(fwa, nm, S_void);
    }
    case 32:
      return get_frame_attrs(ev->_quick_frame == f ? f : p, ev);
    case 33: {
      if (image->length > 1) {
        // The process can hand its parent only a status of 0 to 255: a
        // larger one would be cut to its low byte (256 reads as success),
        // a negative one taken as the last signal, and 999 would return
        // from the wrap-up into a session that has none.
        // A text is no status: q("yes") and q("no") of other systems are
        // named as given (there is no question of saving: what was
        // assigned is in the working data already), not read as NA.
        s_object *given_status = s_el(args, 0);
        if (given_status && given_status->mode == S_MODE_CHARACTER)
          S_error_ev(ev,
                     "the quit status must be a whole number from 0 to 255, not \"%s\" (what was assigned is kept "
                     "already: q() ends the session)",
                     given_status->length > 0 && given_status->value.Char[0] ? given_status->value.Char[0] : "");
        double d = double_value(given_status, ev);
        if (!(d >= 0 && d <= 255 && d == std::floor(d))) {
          char given[32];
          if (std::isinf(d)) std::snprintf(given, sizeof given, "%s", d > 0 ? "Inf" : "-Inf");
          else std::snprintf(given, sizeof given, "%.15g", d);
          S_error_ev(ev, "the quit status must be a whole number from 0 to 255, not %s", given);
        }
        last_signal = static_cast<int>(d);
      }
      ev->_quit_flag = 1;
      return alcvec(TOK_QUIT, 0, ev);
    }
    case 34: {
      long fr = long_value(s_el(args, 0), nullptr, ev);
      if (fr < 1 || fr > s_nframes(ev)) S_error_ev(ev, "%ld is not a valid frame number", fr);
      // Closing a frame also closes the frames it called; a frame on the
      // chain of calls that reached this one is still in use by them, and
      // so is any frame an evaluation is running in (one whose child was
      // given to another parent is no longer on that chain).
      bool in_use = s_frame_active(ev)[fr] > 0;
      long g = f;
      for (long k = s_nframes(ev); !in_use && g >= 1 && g <= s_nframes(ev) && k > 0; k--, g = ev->_parent_frame[g])
        in_use = g == fr;
      if (in_use) S_error_ev(ev, "frame %ld is still being evaluated and cannot be cleared", fr);
      set_frame(fr, ev);
      pop_frame(blt_in_NULL, ev);
      set_frame(f, ev);
      return blt_in_NULL;
    }
    case 35:
      return op_next_method(args, f, p, ev);
    case 36:
      return op_quote(f, ev);
    default: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "index (%ld) for S_dummy unknown", k);
      Recover(buf, image, ev);
    }
  }
}
