/*
 * substitute.cpp — substitution, quick calls and the current call.
 *
 * A closure whose body is a single .Internal call usually only hands its
 * arguments to a compiled routine; quick_call runs such a closure without a
 * frame, name table or matching: the actuals are bound by position, constant
 * defaults are folded, the actuals are evaluated in the caller's frame and
 * the routine is called at once.  Routines that need a frame of their own
 * (the evaluator-level routines, frame queries and the like) are on the
 * no-quick list and always go the ordinary way.
 *
 * The commonest quick calls have shorter ways still, each taken only for
 * plain operands (no attributes, no class but the basic class of the mode)
 * and falling back to the general binding with what it already evaluated:
 * the operators on two scalars, unary minus and not of a scalar, x[i],
 * x[[i]] and x$name of plain vectors and lists, and their length.  The
 * usual wrapper of one formal handed on as the one actual (length(x),
 * exp(x), names(x)) is told apart before anything else and bound without
 * the general binding's loops.
 *
 * The argument list holds each evaluated value through a slot header of
 * the call's own, counted for the frame: a copy of the value's header, or
 * the value's header itself when it is a new temporary nothing else knows
 * (a copy would leave it behind in the frame's storage, a header a pass of
 * a loop).  .C and .Fortran, whose routine only reads its arguments, have
 * the list and the slots of held values and constants on the stack, and a
 * small conversion made for one of their arguments alone may keep its
 * data there too (interface/marshal.h).
 */
#include "core/evaluator/signals.h"
#include "core/evaluator/substitute.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <cstring>
#include <vector>

#include "core/builtins/arith.h"
#include "core/builtins/lists.h"
#include "core/builtins/math.h"
#include "core/builtins/slots.h"
#include "core/builtins/subscript.h"
#include "core/evaluator/classes/old_dispatch.h"
#include "core/databases/frame_objects.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/dummy.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/debug/profile.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/match.h"
#include "core/evaluator/scalar_arith.h"
#include "core/evaluator/tasks.h"
#include "core/interface/loader.h"
#include "core/interface/marshal.h"
#include "core/interface/registry.h"
#include "core/memory/coerce.h"
#include "core/parse/deparse.h"
#include "core/memory/alloc.h"
#include "core/memory/quick_alloc.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

/* The name-table probe in line in the quick calls' look-ups of their
 * operands (a call of its own costs about as much as the probe). */
extern "C" __attribute__((always_inline)) inline s_index s_name_slot(const s_name *name, const s_name_table *t);

s_class *s_internal_symbol_class = nullptr;

/* Routines of other subsystems kept off the quick path; absent ones are null. */
extern "C" {
s_object *S_debug(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *call_S_Version2(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_unlist(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_rcbind(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_rfuns(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_colon(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_switch(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_method(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *As_vector(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_interface(s_object *, s_object *, s_evaluator *) __attribute__((weak));
s_object *S_list(s_object *, s_object *, s_evaluator *) __attribute__((weak));
}

namespace {

constexpr int kNoQuick = 13;
void *no_quick[kNoQuick + 1];
bool no_quick_ready = false;

void init_no_quick() {
  if (no_quick_ready) return;
  void *initial[] = {reinterpret_cast<void *>(S_dummy),     reinterpret_cast<void *>(S_debug),
                     reinterpret_cast<void *>(call_S_Version2), reinterpret_cast<void *>(S_unlist),
                     reinterpret_cast<void *>(S_rcbind),    reinterpret_cast<void *>(S_rfuns),
                     reinterpret_cast<void *>(S_colon)};
  for (int i = 0; i < kNoQuick; i++) no_quick[i] = reinterpret_cast<void *>(-1L);
  for (int i = 0; i < 7; i++) no_quick[i] = initial[i] ? initial[i] : reinterpret_cast<void *>(-1L);
  no_quick[kNoQuick] = nullptr;
  no_quick_ready = true;
}

/* The routines asked about and their answers, in sets of two chosen by a
 * hash of the routine's address (a library function calls length, the
 * operators, the conversions, .C, [[ and list in turn); a routine whose
 * place others took is asked again.  Any change to the list forgets them
 * all. */
constexpr int kNoQuickSets = 32;
struct no_quick_memo {
  void *routine;
  bool answer;
};
no_quick_memo no_quick_seen[kNoQuickSets][2]; /* the latest of a set first */

inline unsigned no_quick_set(void *routine) {
  uint64_t p = reinterpret_cast<uintptr_t>(routine);
  return static_cast<unsigned>((p * 0x9E3779B97F4A7C15ull) >> 59); /* the top 5 bits */
}

void forget_no_quick() {
  for (auto &set : no_quick_seen) set[0].routine = set[1].routine = nullptr;
}

/* The answer when it is not remembered. */
__attribute__((noinline)) bool on_no_quick_further(void *routine) {
  init_no_quick();
  bool found = false;
  for (int i = 0; i < kNoQuick && !found; i++) found = no_quick[i] == routine;
  no_quick_memo *set = no_quick_seen[no_quick_set(routine)];
  set[1] = set[0];
  set[0] = {routine, found};
  return found;
}

inline __attribute__((always_inline)) bool on_no_quick(void *routine) {
  const no_quick_memo *set = no_quick_seen[no_quick_set(routine)];
  if (routine && no_quick_ready) {
    if (set[0].routine == routine) return set[0].answer;
    if (set[1].routine == routine) return set[1].answer;
  }
  return on_no_quick_further(routine);
}

inline bool is_set(s_object *x) { return x && x != S_void && x->mode != S_MODE_MISSING; }

/* token_class(m, ev) with its usual answer, the class table's entry, read
 * inline (token_class itself is an exported routine, called out of line). */
inline __attribute__((always_inline)) s_class *mode_class(long m, s_evaluator *ev) {
  s_class **table = tok_classes;
  if (m >= 0 && m < n_tok_names && table && table[m]) return table[m];
  return token_class_uncached(m, ev);
}

/* The positional binding of a quick call hands the routine the closure's
 * formals in order, so it is only sound when the call image passes exactly
 * those formals, each once, untagged and in the same order; an image with
 * constants, repeated or reordered names goes the ordinary way. */
/* Equal texts; names here are short, so a loop beats a call of strcmp. */
inline bool same_text(const char *a, const char *b) {
  if (a == b) return true;
  while (*a && *a == *b) a++, b++;
  return *a == *b;
}

__attribute__((noinline)) bool image_passes_formals_in_full(s_object *image, s_object *fun, s_evaluator *ev) {
  s_object *inner = image->mode == TOK_CALL_DOTS ? s_el(image, 0) : image;
  if (!inner || (inner->mode != S_MODE_CALL && inner->mode != TOK_CALL_DOTS)) return false;
  long nformals = fun->length - 1;
  if (inner->length - 1 != nformals) return false;
  for (long k = 0; k < nformals; k++) {
    s_object *a = s_el(inner, k + 1);
    s_object *formal = s_el(fun, k);
    if (!a || !formal->name || (a->name && a->name[0])) return false;
    if (a->mode == S_MODE_NAME && a->value.name == formal->name) continue; /* the usual case */
    /* the component of `x$name` is kept as the text of the name */
    const char *t = a->mode == S_MODE_NAME ? a->value.name
                    : a->mode == S_MODE_CHARACTER && a->length == 1 ? a->value.Char[0]
                                                                     : nullptr;
    if (!t) return false;
    if (t != formal->name) {
      if (!same_text(t, formal->name)) return false;
      /* The formal takes the name's interned text, equal to its own, so that
       * the next call compares pointers. */
      if (a->mode == S_MODE_NAME) formal->name = const_cast<char *>(s_name_of(a, ev)->text);
    }
  }
  return true;
}

/* The usual image, f(x, y) or f(x, ...) naming the formals themselves in
 * order, told with one load and compare per part; anything else is asked
 * in full. */
inline bool image_passes_formals(s_object *image, s_object *fun, s_evaluator *ev) {
  long n = fun->length - 1;
  s_object *inner = image->mode == TOK_CALL_DOTS ? s_el(image, 0) : image;
  if (inner && (inner->mode == S_MODE_CALL || inner->mode == TOK_CALL_DOTS) && inner->length - 1 == n) {
    s_object *const *actual = inner->value.tree + 1;
    s_object *const *formal = fun->value.tree;
    long k = 0;
    for (; k < n; k++) {
      const s_object *a = actual[k];
      const char *fname = formal[k]->name;
      if (!a || a->mode != S_MODE_NAME || a->value.name != fname || !fname || (a->name && a->name[0])) break;
    }
    if (k == n) return true;
  }
  return image_passes_formals_in_full(image, fun, ev);
}

/* A header copy of `x` that may take another tag. */
s_object *retag(s_object *x, const char *tag, s_evaluator *ev) {
  s_object *h = s_copy_header(x, ev);
  h->name = const_cast<char *>(tag ? tag : Empty_name->text);
  return h;
}

/* The slot of an actual in a quick call's argument list: an expression
 * stays itself until it is evaluated (its value gets a header of its own
 * then); a constant gets a header copy that the routine may keep. */
inline s_object *actual_slot(s_object *a, s_evaluator *ev) {
  return s_is_code(a) ? a : retag(a, a->name, ev);
}

/* The index argument of a .Internal: a plain integer is read directly. */
inline long internal_index(s_object *x, s_evaluator *ev) {
  if (x->mode == S_MODE_INTEGER && x->length == 1 && x->value.Long[0] != S_INT_NA)
    return x->value.Long[0];
  if (x->mode == S_MODE_NUMERIC && x->length == 1) {
    double d = x->value.Double[0];
    if (d > -9.0e18 && d < 9.0e18) return static_cast<long>(d);  /* NaN fails both tests */
  }
  return long_value(x, nullptr, ev);
}

/* The index of a .Internal as internal_index reads it, or the reading
 * already made (`known`, from the function's facts). */
inline long index_of(s_object *internal, const long *known, s_evaluator *ev) {
  return known ? *known : internal_index(s_el(internal, 3), ev);
}

/* True when an argument's class asks for an internal method: a class
 * without a prototype (virtual: an old-style class, or one declared so)
 * other than the built-in classes and the basic class of its mode. */
bool wants_method(s_object *x, s_evaluator *ev) {
  s_class *c = x ? x->Class : nullptr;
  if (!c) return false;
  // The basic class of the value's own mode never dispatches: settled before
  // the class record is completed, which would be asked again on every call.
  if (x->mode >= 0 && x->mode <= S_LAST_TOKEN && c == token_class(x->mode, ev)) return false;
  if (!c->meta_name) find_class_rep(c);
  return !c->prototype && !(c->index >= 1 && c->index <= 7);
}

/* The evaluator's quick-call state (the routine's name, frame and call),
 * kept while a routine runs and put back after it, also when it fails. */
struct quick_state {
  char *name;
  long frame;
  s_object *call;
  explicit quick_state(s_evaluator *ev) : name(ev->_quick_name), frame(ev->_quick_frame), call(ev->_quick_save) {}
  void restore(s_evaluator *ev) const {
    ev->_quick_name = name;
    ev->_quick_frame = frame;
    ev->_quick_save = call;
  }
};

/* Runs an internal routine.  A routine's own work space too large for the
 * machine is an S error, not the end of the session. */
__attribute__((always_inline)) inline s_object *run_routine(s_internal_routine routine, s_object *call,
                                                            s_object *args, const quick_state &saved,
                                                            s_evaluator *ev) {
  /* The routine's value is new work after whatever its arguments did:
   * invisible() run as an argument leaves the result shown. */
  s_eval_ticks++;
  try {
    return routine(call, args, ev);
  } catch (const std::bad_alloc &) {
    saved.restore(ev);
    S_error_ev(ev, "Unable to obtain requested dynamic memory");
  } catch (...) {
    saved.restore(ev);
    throw;
  }
}

}  // namespace

s_object *internal_method_dispatch(s_object *call, s_object *args, void *routine,
                                   s_object *function, const char *name, s_evaluator *ev) {
  long n = args->length;
  if (n < 1) return nullptr;
  bool qualifies = false;
  if (routine == reinterpret_cast<void *>(S_rcbind) && S_rcbind) {
    for (long i = 0; i < n && !qualifies; i++) qualifies = wants_method(s_el(args, i), ev);
  } else {
    qualifies = wants_method(s_el(args, 0), ev) || (n >= 2 && wants_method(s_el(args, 1), ev));
  }
  if (!qualifies) return nullptr;
  return do_intern_method(call, args, routine, function, name, nullptr, ev);
}

/* ---- Substitution ----------------------------------------------------------- */

s_object *substitute(s_object *e, s_object *list, s_name **guard, s_object *extra, long frame,
                     s_name_table *table, s_evaluator *ev) {
  stack_guard("substitute");
  if (!e || (e->length <= 0 && e->mode != S_MODE_NAME)) return e;
  if (e->mode == S_MODE_NAME) {
    const char *t = e->value.name;
    if (guard)
      for (s_name **g = guard; *g; g++)
        if (std::strcmp((*g)->text, t) == 0)
          S_error_ev(ev, "Argument \"%s\" appeared recursively in default expr.", t);
    if (!table) return e;
    long dn = t[0] == '.' ? find_dot_num(t) : -1;
    if (dn > 0) {
      long p = static_cast<long>(name_lookup(s_name_of(blt_in_Dots, ev), table, nullptr));
      if (frame >= 1 && p >= 1 && p <= ev->_N_call_args->value.Long[frame - 1]) {
        s_object *args = ev->_f_args[frame];
        s_object *dl = (args && args != S_void && p <= args->length) ? s_el(args, p - 1) : nullptr;
        if (dl && dl->mode == S_MODE_PAREN && dl->length > dn) return s_el(dl, dn);
      }
      return e;
    }
    long pos = static_cast<long>(name_lookup(s_name_of(e, ev), table, nullptr));
    if (!pos) return e;
    s_object *value;
    if (frame == 0) {
      if (!list) Recover("internal error: no list supplied to substitute", e, ev);
      if (pos > list->length)
        S_error_ev(ev, "internal error: index %ld outside range 1 to %ld of list for substitution",
                   pos, list->length);
      // the data part of a named vector gives its element as a value of length 1
      value = s_has_components(list->mode) ? s_el(list, pos - 1) : scalar_element(list, static_cast<int>(pos - 1), ev);
    } else if (pos <= ev->_N_call_args->value.Long[frame - 1]) {
      s_object *args = ev->_f_args[frame];
      value = (args && args != S_void && pos <= args->length) ? s_el(args, pos - 1) : missing_argument;
      if (value == missing_argument) {
        s_object *fd = get_frame_fun_def(frame, ev);
        if (fd && fd->length >= pos) value = s_el(fd, pos - 1);
      }
    } else {
      s_object *fo = s_frame_obj(ev, frame);
      if (pos > fo->length) return e;
      value = s_el(fo, pos - 1);
      if (value == unset_variable) return e;
    }
    s_object *copy = copy_data(value, nullptr, ev);
    copy->name = e->name;
    return copy;
  }
  if (e->mode == TOK_DOTCALL && e->length > 0 && s_el(e, 0)->name && s_el(e, 0)->name[0]) {
    s_object *tagname = make_name_object(make_name(s_el(e, 0)->name, ev), ev);
    s_object *sub = substitute(tagname, list, guard, extra, frame, table, ev);
    if (sub != tagname) {
      e = copy_lev(e, 0, nullptr, ev);
      e->value.tree[0] = sub;
    }
  }
  if (e->mode == S_MODE_CALL || e->mode == TOK_CALL_DOTS)
    return sub_call(e, list, guard, extra, frame, table, ev);
  bool descend = e->mode == S_MODE_FUNCTION || (s_is_code(e) && s_has_components(e->mode));
  if (!descend) return e;
  s_object *copy = nullptr;
  for (long i = 0; i < e->length; i++) {
    s_object *el = s_el(e, i);
    s_object *s = substitute(el, list, guard, extra, frame, table, ev);
    if (s != el) {
      if (!copy) copy = copy_lev(e, 0, nullptr, ev);
      copy->value.tree[i] = s;
    }
  }
  return copy ? copy : e;
}

s_object *replace_dots(s_object *call, long *position, s_object *dots, s_evaluator *ev) {
  long i = *position;
  long k = (dots && dots != S_void && dots->mode == S_MODE_PAREN) ? dots->length - 1 : 0;
  s_object *nc = alcvec(call->mode, call->length - 1 + k, ev);
  nc->Class = call->Class;
  nc->name = call->name;
  for (long j = 0; j < i; j++) nc->value.tree[j] = s_el(call, j);
  for (long j = 0; j < k; j++) nc->value.tree[i + j] = s_el(dots, j + 1);
  for (long j = i + 1; j < call->length; j++) nc->value.tree[j - 1 + k] = s_el(call, j);
  *position = i + k - 1;
  return nc;
}

s_object *sub_call(s_object *call, s_object *list, s_name **guard, s_object *extra, long frame,
                   s_name_table *table, s_evaluator *ev) {
  long p = table ? static_cast<long>(name_lookup(s_name_of(blt_in_Dots, ev), table, nullptr)) : 0;
  if (call->mode == TOK_CALL_DOTS && p) call = s_el(call, 0);
  s_object *copy = copy_lev(call, 0, nullptr, ev);
  bool changed = false;
  for (long i = 0; i < copy->length; i++) {
    s_object *el = s_el(copy, i);
    if (p && el->mode == S_MODE_NAME && std::strcmp(el->value.name, "...") == 0) {
      s_object *dots = nullptr;
      if (frame >= 1) {
        s_object *args = ev->_f_args[frame];
        if (args && args != S_void && p <= args->length) dots = s_el(args, p - 1);
      } else if (list && p <= list->length) {
        dots = s_el(list, p - 1);
      }
      copy = replace_dots(copy, &i, dots, ev);
      changed = true;
      continue;
    }
    s_object *s = substitute(el, list, guard, extra, frame, table, ev);
    if (s != el) {
      copy->value.tree[i] = retag(s, el->name, ev);
      changed = true;
    }
  }
  return changed ? copy : call;
}

s_object *S_substitute(s_object *, s_object *args, s_evaluator *ev) {
  s_object *expr = s_el(args, 0);
  s_object *list = s_el(args, 1);
  if (expr->frame) expr = copy_data(expr, nullptr, ev);
  s_name_table *table = list_name_table(list, ev);
  if (list->mode == S_MODE_STRUCTURE) list = x_data_slot(list, nullptr, ev);
  return substitute(expr, list, nullptr, S_void, 0, table, &top_level_thread);
}

s_object *S_c_inline_frame(s_object *e, s_object *frame) {
  s_evaluator *ev = S_evaluator;
  if (!s_is_code(e)) return e;
  if (e->mode != TOK_DOTCALL) return blt_in_NULL;
  s_object *f = coevec(frame, S_MODE_INTEGER, 0, 1, ev);
  if (f->length != 1) Recover("frame should be the index of an evaluation frame", nullptr, ev);
  long n = f->value.Long[0];
  if (n < 1 || n > s_nframes(ev))
    S_error_ev(ev, "%ld is not an evaluation frame index (should be between 1 and %ld)", n,
               s_nframes(ev));
  return substitute(e, nullptr, nullptr, S_void, n, ev->_f_tables[n], ev);
}

s_object *s_internal_symbol(s_object *obj, long type, s_evaluator *ev) {
  if (!s_internal_symbol_class) s_internal_symbol_class = make_s_class("internal_symbol", 0, ev);
  const char *name;
  bool is_symbol = obj->Class == s_internal_symbol_class;
  if ((obj->mode == S_MODE_CHARACTER && !is_symbol) || !obj->name || !obj->name[0])
    name = obj->mode == S_MODE_CHARACTER && obj->length > 0 ? obj->value.Char[0]
           : obj->mode == S_MODE_NAME                     ? obj->value.name
                                                          : "";
  else
    name = obj->name;
  s_object *h = New_vector(ev);
  h->mode = S_MODE_UNKNOWN;
  h->length = 0;
  h->nalloc = 0;
  h->Class = s_internal_symbol_class;
  h->value.entry_point =
      (name && *name) ? s_get_entry_point(name, static_cast<s_interface_type>(type), ev) : nullptr;
  h->name = const_cast<char *>(make_name(name ? name : "", ev)->text);
  return h;
}

s_internal_routine resolve_internal(s_object *internal, s_evaluator *ev) {
  s_object *sym = s_el(internal, 1);
  if (sym && s_internal_symbol_class && sym->Class == s_internal_symbol_class && sym->value.entry_point &&
      sym->value.entry_point->ep_func) /* s_symbol_routine, read here on every quick call */
    return reinterpret_cast<s_internal_routine>(sym->value.entry_point->ep_func);
  s_internal_routine r = s_symbol_routine(sym);
  if (r) return r;
  /* The parser leaves the routine's name; the resolved symbol takes its
   * place, made where permanent objects live, so the name is looked up once. */
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *resolved = s_internal_symbol(sym, 0, ev);
  resolved->frame = cons_frame;
  set_alloc(prev, ev);
  r = s_symbol_routine(resolved);
  if (r) internal->value.tree[1] = resolved;
  return r;
}

s_internal_routine s_symbol_routine(s_object *sym) {
  if (!sym || !s_internal_symbol_class || sym->Class != s_internal_symbol_class) return nullptr;
  s_entry_point *ep = sym->value.entry_point;
  return ep ? reinterpret_cast<s_internal_routine>(ep->ep_func) : nullptr;
}

/* ---- The current call ------------------------------------------------------- */

const char *cur_fun_name(long n, int deparse, s_evaluator *ev) {
  if (n < 1) return nullptr;
  const char *name;
  if (ev->_quick_name && ev->_quick_name[0] && ev->_quick_frame == n) {
    name = ev->_quick_name;
  } else {
    name = n <= ev->_Frames->nalloc ? ev->_call_names[n - 1] : nullptr;
    if (!name || !*name) {
      name = "";
      if (n > 1 && n <= ev->_call_stack->length) {
        s_object *c = ev->_call_stack->value.tree[n - 1];
        if (c && c->mode == S_MODE_CALL && c->length > 0) {
          s_object *f = s_el(c, 0);
          if (f->mode == S_MODE_CHARACTER && f->length > 0) name = f->value.Char[0];
          else if (f->mode == S_MODE_NAME) name = f->value.name;
        }
      }
    }
  }
  if (std::strcmp(name, "stop") == 0 && n > 1) return cur_fun_name(ev->_parent_frame[n], deparse, ev);
  if (*name && deparse) return cur_fun_deparse(n, ev);
  return name;
}

const char *cur_fun_deparse(long n, s_evaluator *ev) {
  if (in_deparse) return cur_fun_name(n, 0, ev);
  if (n <= ev->_call_stack->length) fix_call_name(n - 1, ev);
  s_object *c = cur_call(n, ev);
  if (!c || c == S_void || c == blt_in_NULL) return cur_fun_name(n, 0, ev);
  return deparse_first_line(c, ev);
}

s_object *cur_call(long n, s_evaluator *ev) {
  if (ev->_quick_name && ev->_quick_frame == n && ev->_quick_save) return ev->_quick_save;
  if (n < 1 || n > ev->_call_stack->length) return nullptr;
  return ev->_call_stack->value.tree[n - 1];
}

s_object *parent_data(long g, s_evaluator *ev) {
  long f = ev->_Nframe;
  while (g > 0 && f > 1) {
    f = ev->_parent_frame[f];
    g--;
  }
  return get_frame_pointer(f, ev);
}

/* ---- Quick calls -------------------------------------------------------------- */

namespace {

/* A length-1 logical, integer or double vector without attributes or a class
 * of its own: the operands the scalar operator path computes directly. */
inline bool plain_scalar(s_object *v, s_evaluator *ev) {
  return v->length == 1 &&
         (v->mode == S_MODE_INTEGER || v->mode == S_MODE_NUMERIC || v->mode == S_MODE_LOGICAL) &&
         (!v->Class || v->Class == mode_class(v->mode, ev));
}

/* One scalar operand, read before anything else is evaluated. */
struct scalar_operand {
  bool is_double;
  s_int i;
  double d;
};

inline scalar_operand read_scalar(s_object *v) {
  if (v->mode == S_MODE_NUMERIC) return {true, 0, v->value.Double[0]};
  return {false, v->value.Long[0], 0.0};
}

/* An operand evaluated to a new value that nothing holds (another
 * operator's value, a call's) goes back once it has been read, as the
 * general path gives back the arguments it evaluated: a loop of
 * s <- s + i * 2 would otherwise keep every i * 2 until its frame ends.
 * Only a plain header with data of the current storage frame that nothing
 * counts goes.  True when it went. */
bool release_fresh_operand(s_object *v, s_evaluator *ev) {
  if (v->frame || v->Type != S_HDR_ORDINARY || v->map || !v->value.Long) return false;
  S_arena *a = s_data_arena(v->value.Long);
  if (!a || a->Type != S_ARENA_TYPE || a->ref_count != 0 || a->frame != ev->_cur_frame) return false;
  if (s_last_call_result == v) s_last_call_result = nullptr;
  S_free_values(v, ev->_cur_frame, 1, ev);
  return true;
}

/* A fresh plain vector of `mode` holding an operand's element again. */
s_object *scalar_copy(int mode, const scalar_operand &x, s_evaluator *ev) {
  s_object *c = alcvec(mode, 1, ev);
  if (x.is_double) c->value.Double[0] = x.d;
  else c->value.Long[0] = x.i;
  return c;
}

/* The operator's value for two plain scalars without missing values, or null
 * when the general routine must decide (an NA or NaN operand or result, an
 * integer overflow with its warning, a division by 0 in %/% or %%, a
 * negative whole operand of those, an operation other than + - * / %/% %%
 * and the comparisons). */
s_object *scalar_op_value(int code, const scalar_operand &a, const scalar_operand &b, s_evaluator *ev) {
  if (code < 2 || code > 15 || code == 8 || code == 9) return nullptr;
  scalar_value r;
  if (!a.is_double && !b.is_double) {
    if (a.i == S_INT_NA || b.i == S_INT_NA) return nullptr;
    r = scalar_int_op(code, a.i, b.i);
  } else {
    if ((!a.is_double && a.i == S_INT_NA) || (!b.is_double && b.i == S_INT_NA)) return nullptr;
    double x = a.is_double ? a.d : static_cast<double>(a.i);
    double y = b.is_double ? b.d : static_cast<double>(b.i);
    if (x != x || y != y) return nullptr;
    r = scalar_dbl_op(code, x, y);
  }
  switch (r.kind) {
    case SCALAR_INT: return S_INTEGER_VECTOR(r.i, ev);
    case SCALAR_DBL: return NUMERIC_VECTOR(ev, r.d);
    case SCALAR_LGL: return r.i ? blt_in_TRUE : blt_in_FALSE;
    default: return nullptr;
  }
}

}  // namespace

/* True for a mode whose data carry a count and hold no components: modes
 * below 32 alone (a token mode with counted data has components), so that
 * s_has_components and s_is_counted_mode answer with one bit test. */
static inline __attribute__((always_inline)) bool counted_atomic_mode(int mode) {
  return static_cast<unsigned>(mode) < 32u && ((S_COUNTED_MODE_BITS & ~S_COMPONENT_MODE_BITS) >> mode) & 1u;
}

/* True when v, the value of a routine called from evaluation frame
 * `frame` of ev, is the list that the conversion of atomic data to a list
 * made there (s_split_list, set while the routine ran) and still as it was
 * made: its own header, which no frame holds, over its own tree, whose
 * data nothing counts.  Its components are then the new vectors the
 * conversion made, which no frame holds and nothing counts either (the
 * conversion hands the list straight back; no code runs in that frame in
 * between).  Counting such a list with its components for a frame and
 * dropping the count again leaves every one of them as it was (the count
 * 0, no frame), and none of them shares data with an argument (each
 * argument's slot counts its data), so the pair the release of the
 * arguments is wrapped in changes nothing and is not needed. */
static inline bool split_list_as_made(const s_object *v, long frame, const s_evaluator *ev) {
  const s_split_note &n = s_split_list;
  if (v != n.list || !v || n.ev != ev || n.frame != frame || v->value.tree != n.tree || v->mode != S_MODE_LIST ||
      v->frame || v->map || v->Type != S_HDR_ORDINARY || !v->value.tree)
    return false;
  const S_arena *a = s_data_arena(v->value.Long);
  return a && a->Type == S_ARENA_TYPE && a->ref_count == 0;
}

/* The slot made of a header nothing else knows (made for this argument
 * alone, or a copy): named after the slot and counted for the frame object
 * fobj (the count raised here directly for a plain value of an atomic mode
 * whose data a block's arena counts, as incr_ref_count would). */
static inline __attribute__((always_inline)) s_object *own_slot(s_object *v, s_object *slot, s_object *fobj,
                                                                s_evaluator *ev) {
  v->Type = S_HDR_ORDINARY;
  v->frame = nullptr;
  v->name = const_cast<char *>(slot->name ? slot->name : Empty_name->text);
  /* (s_has_counted_data written out: the compiler would call it) */
  S_arena *ar = !v->map && counted_atomic_mode(v->mode) && v->value.Long && !ev->_S_options->Check
                    ? s_data_arena(v->value.Long)
                    : nullptr;
  if (ar && ar->Type == S_ARENA_TYPE) {
    v->frame = fobj;
    if (ar->ref_count >= 0) ar->ref_count++;
  } else {
    incr_ref_count(v, s_has_components(v->mode) ? 1 : 0, fobj, ev);
  }
  v->Type = S_HDR_REFERENCE;
  return v;
}

/* The header through which a quick call's argument list holds the value v
 * of the expression slot: a copy of v's header counted for the frame object
 * fobj, so that code run later (the other arguments, the routine) may change
 * or remove what v came from without touching the data the slot sees. */
static inline __attribute__((always_inline)) s_object *held_slot(s_object *v, s_object *slot, s_object *fobj,
                                                                 s_evaluator *ev) {
  return own_slot(s_copy_header(v, ev), slot, fobj, ev);
}

/* True when v, an argument's value, is a new temporary whose header nothing
 * else knows (an operator's or a closure's new value): no frame object
 * holds it, nothing counts its data (permanent data never qualifies), and
 * it is an ordinary header already named as the slot would name it, or
 * named nothing yet (the slot of a tagged actual names it: a copy of its
 * header for the tag left the header itself behind, list(a = i + 1) in a
 * loop one a pass). */
static inline bool unheld_temporary(const s_object *v, const s_object *slot) {
  if (v->frame || v->Type != S_HDR_ORDINARY || v->map || !s_has_counted_data(v)) return false;
  if (v->name != (slot->name ? slot->name : Empty_name->text) && v->name && v->name[0]) return false;
  S_arena *a = s_data_arena(v->value.Long);
  return a && a->Type == S_ARENA_TYPE && a->ref_count == 0;
}

/* The slot through which the argument list holds v: v's own header when it
 * is an unheld temporary, else a copy (held_slot).  A copy of such a header
 * would leave the header itself in the frame's storage, reachable from
 * nowhere, until the frame ends: a header a pass of a loop of f(g(x)).  A
 * slot that is the value's own header is told by slot == v. */
static inline __attribute__((always_inline)) s_object *value_slot(s_object *v, s_object *slot, s_object *fobj,
                                                                  s_evaluator *ev) {
  if (!unheld_temporary(v, slot)) return held_slot(v, slot, fobj, ev);
  if (s_last_call_result == v) s_last_call_result = nullptr; /* the header is the slot now */
  return own_slot(v, slot, fobj, ev);
}

/* value_slot for the quick call of one actual: a copy goes into the
 * current frame's kept header cell when it has one (s_take_spare_header),
 * which the call gives back when it frees the slot. */
static inline __attribute__((always_inline)) s_object *value_slot_kept(s_object *v, s_object *slot, s_object *fobj,
                                                                       long kf, s_evaluator *ev) {
  if (!kf || unheld_temporary(v, slot)) return value_slot(v, slot, fobj, ev); // (kf 0 when checked)
  s_object *c = s_take_spare_header(kf);
  if (!c) return held_slot(v, slot, fobj, ev);
  *c = *v; /* as s_copy_header makes it (own_slot sets its Type) */
  /* own_slot's usual case (the storage is not checked: kf is not 0) */
  S_arena *ar = !c->map && counted_atomic_mode(c->mode) && c->value.Long ? s_data_arena(c->value.Long) : nullptr;
  if (!ar || ar->Type != S_ARENA_TYPE) return own_slot(c, slot, fobj, ev);
  c->frame = fobj;
  c->name = const_cast<char *>(slot->name ? slot->name : Empty_name->text);
  c->Type = S_HDR_REFERENCE;
  if (ar->ref_count >= 0) ar->ref_count++;
  return c;
}

/* A value that the routine handed back through the slot made of its own
 * header (value_slot): the temporary again, as the general release leaves
 * a handed-back value whose slot was a copy (its count raised, the copy
 * released, the count dropped again without a frame object). */
static inline void unslot(s_object *v, s_evaluator *ev) {
  v->Type = S_HDR_ORDINARY;
  do_decr_ref_count(v, s_has_components(v->mode) ? 1 : 0, nullptr, 1, 0, ev);
}

/* The release of a slot header of the argument list: its count, then the
 * header itself. */
static inline void release_slot(s_object *a, s_object *fobj, s_evaluator *ev) {
  if (a->Type == S_HDR_REFERENCE && a->frame == fobj)
    do_decr_ref_count(a, s_has_components(a->mode) ? 1 : 0, fobj, 1, 1, ev);
  if (a->Type != S_HDR_FREED) free_header(a, ev);
}

/* release_slot for a slot header of an atomic value whose data stay
 * counted by others after its count goes: the count dropped and the header
 * freed here directly.  False (nothing done) otherwise. */
static inline bool release_slot_quickly(s_object *a, s_object *fobj, s_evaluator *ev) {
  if (a->Type != S_HDR_REFERENCE || a->frame != fobj || fobj == cons_frame || a->map ||
      s_has_components(a->mode) || !s_has_counted_data(a) || ev->_S_options->Check)
    return false;
  S_arena *ar = s_data_arena(a->value.Long);
  if (!ar || ar->Type != S_ARENA_TYPE || ar->ref_count == 0) return false;
  if (ar->ref_count == 1) {
    /* the slot held the last count (a new vector made for the call): the
     * data and the header go back, as the count's drop to 0 gives back
     * data of the slot's own frame object */
    if (fobj == ev->_clearing_frame_frame || ar->frame <= S_MOVE_MARK_LIMIT) return false;
    ar->ref_count = 0;
    S_free_values(a, S_FRAME_NOT_KNOWN, 1, ev);
    if (a->Type != S_HDR_FREED) free_header(a, ev);
    return true;
  }
  if (ar->ref_count > 0) ar->ref_count--;
  if (!s_quick_free_header(a, ev)) free_header(a, ev);
  return true;
}

/* release_slot for a slot header on the stack (see quick_call_rest), of an
 * atomic mode: the count alone, which gives the data back as release_slot
 * would when it was the last; the header goes with the call, and data in
 * the call's room (s_call_scratch_vector) with it. */
static inline void release_stack_slot(s_object *a, s_object *fobj, s_evaluator *ev) {
  if (a->Type != S_HDR_REFERENCE || a->frame != fobj) return;
  S_arena *ar = fobj != cons_frame && !a->map && s_has_counted_data(a) && !ev->_S_options->Check
                    ? s_data_arena(a->value.Long)
                    : nullptr;
  if (ar && ar->why == S_WHY_CALL_SCRATCH) return; /* data in the call's room: nothing to give back */
  if (ar && ar->Type == S_ARENA_TYPE && (ar->ref_count < 0 || ar->ref_count > 1)) {
    if (ar->ref_count > 0) ar->ref_count--; /* data others count too, or permanent data */
    return;
  }
  do_decr_ref_count(a, 0, fobj, 1, 0, ev);
}

/* An actual of a quick call evaluated in the current frame cur, as the
 * quick call's argument list would have it evaluated (with the frame of
 * its arguments recorded); a constant is its own value. */
static s_object *quick_operand(s_object *a, long cur, s_evaluator *ev) {
  if (!s_is_code(a)) return a;
  long save_arg_frame = ev->_quick_arg_frame;
  ev->_quick_arg_frame = cur;
  s_object *v = eval_in_current(a, ev);
  ev->_quick_arg_frame = save_arg_frame;
  return v;
}

/* The operator routine with one positional operand, for unary minus (code
 * 6, the second formal without a default) and not (code 17, one formal):
 * the operand is evaluated as the quick call would and, when it is a plain
 * integer or double (minus) or logical (not) scalar without a missing value,
 * the value is computed here.  Otherwise the evaluated operand is left in
 * pre[0] for the general path. */
static s_object *scalar_unary(s_object *call, s_object *fun, s_object *internal, long cur, s_object **pre,
                              const long *known_index, s_evaluator *ev) {
  int code = static_cast<int>(index_of(internal, known_index, ev));
  long nformals = fun->length - 1;
  if (ev->_S_options->Check) return nullptr;
  if (!((code == 6 && nformals == 2 && s_el(fun, 1)->mode == S_MODE_MISSING) || (code == 17 && nformals == 1)))
    return nullptr;
  s_object *a1 = s_el(call, 1);
  s_object *v = quick_operand(a1, cur, ev);
  if (plain_scalar(v, ev)) {
    s_object *r = nullptr;
    if (code == 6 && v->mode == S_MODE_INTEGER) {
      s_int i = v->value.Long[0];
      if (i != S_INT_NA && i != INT64_MIN && -i != S_INT_NA) r = S_INTEGER_VECTOR(-i, ev);
    } else if (code == 6 && v->mode == S_MODE_NUMERIC) {
      double d = v->value.Double[0];
      if (d == d) r = NUMERIC_VECTOR(ev, -d);
    } else if (code == 17 && v->mode == S_MODE_LOGICAL) {
      s_int b = v->value.Long[0];
      if (b != S_INT_NA) r = b == 0 ? blt_in_TRUE : blt_in_FALSE; /* as a comparison gives it */
    }
    if (r) {
      if (v != a1 && v != r) release_fresh_operand(v, ev);
      return r;
    }
  }
  if (v != a1) pre[0] = v;
  return nullptr;
}

/* x[[i]] read directly as an operand (below, after the look-up it shares). */
static s_object *direct_component_read(s_object *e, long cur, s_evaluator *ev);

/* The operator routine with two positional operands: each is evaluated as the
 * quick call would and, when both are plain scalars, the value is computed
 * here without the argument list, slot headers and count changes.  Otherwise
 * the operands already evaluated are left in pre[] for the general path (the
 * first as a fresh copy when the second was evaluated after it, since that
 * evaluation may have changed or released the first one's data). */
static s_object *scalar_operator(s_object *call, s_object *internal, long cur, s_object **pre,
                                 const long *known_index, s_evaluator *ev) {
  int code = static_cast<int>(index_of(internal, known_index, ev));
  if (code < 2 || code > 15 || code == 8 || code == 9 || ev->_S_options->Check) return nullptr;
  s_object *a1 = s_el(call, 1), *a2 = s_el(call, 2);
  long save_arg_frame = ev->_quick_arg_frame;
  ev->_quick_arg_frame = cur;
  /* x[[i]] of a list (l[[i]] + 1) read without the evaluation of its call */
  s_object *v1 = a1->mode == S_MODE_CALL && a1->length == 3 ? direct_component_read(a1, cur, ev) : nullptr;
  if (!v1) v1 = s_is_code(a1) ? eval_in_current(a1, ev) : a1;
  if (!plain_scalar(v1, ev)) {
    ev->_quick_arg_frame = save_arg_frame;
    if (v1 != a1) pre[0] = v1;
    return nullptr;
  }
  scalar_operand x = read_scalar(v1);
  int mode1 = v1->mode;
  /* the first operand is read: a new one goes back before the second runs */
  if (v1 != a1) release_fresh_operand(v1, ev);
  s_object *v2 = s_is_code(a2) ? eval_in_current(a2, ev) : a2;
  ev->_quick_arg_frame = save_arg_frame;
  if (plain_scalar(v2, ev)) {
    s_object *r = scalar_op_value(code, x, read_scalar(v2), ev);
    if (r) {
      if (v2 != a2 && v2 != r) release_fresh_operand(v2, ev);
      return r;
    }
  }
  if (v1 != a1) pre[0] = scalar_copy(mode1, x, ev);
  if (v2 != a2) pre[1] = v2;
  return nullptr;
}

/* No class, or the basic class of the value's mode: no internal method
 * applies (wants_method is false). */
static inline __attribute__((always_inline)) bool basic_or_no_class(s_object *x, s_evaluator *ev) {
  s_class *c = x->Class;
  if (!c) return true;
  long m = x->mode;
  if (m < 0 || m > S_LAST_TOKEN) return false;
  /* the class table read directly when it has the mode's class; once made,
   * it has a place for every mode below the first token */
  s_class **table = tok_classes;
  if (table && (m < S_FIRST_TOKEN || m < n_tok_names) && table[m]) return c == table[m];
  return c == mode_class(m, ev);
}
/* The release of a quick call's only argument when the routine handed back
 * its evaluated value: when that value (atomic, held by its owner, not
 * mapped) shares the slot's data and the data are counted at least twice,
 * raising the value's count, dropping the slot's and the value's again
 * leaves one count less and the slot's header freed, which is done here
 * directly.  False (nothing done) otherwise. */
static inline __attribute__((always_inline)) bool released_single_slot(s_object *value, s_object *slot,
                                                                      s_object *fobj, s_evaluator *ev,
                                                                      long keep_frame = -1) {
  /* (keep_frame, when 0 or more, says the storage is not checked) */
  if (!counted_atomic_mode(value->mode) || !value->frame || value->map || !value->value.Long ||
      (keep_frame < 0 && ev->_S_options->Check))
    return false;
  if (slot->Type != S_HDR_REFERENCE || slot->frame != fobj || slot->map ||
      slot->value.Long != value->value.Long || slot->mode != value->mode)
    return false;
  S_arena *a = s_data_arena(value->value.Long);
  if (!a || a->Type != S_ARENA_TYPE || (a->ref_count >= 0 && a->ref_count < 2)) return false;
  if (a->ref_count > 0) a->ref_count--;
  /* (keep_frame, when above 0, is the storage frame the slot was made in,
   * as s_kept_frame gave it: the header may then be kept as that frame's
   * kept header cell) */
  if (!(keep_frame > 0 && s_keep_spare_header(slot, keep_frame, ev)) && !s_quick_free_header(slot, ev))
    free_header(slot, ev);
  return true;
}

/* A value of an atomic mode whose header names the call's frame object fobj
 * but whose data nothing counts (a vector .C copied, counted for the call
 * and counted down again): it shares no data with an argument's slot (each
 * slot counts its data), so raising its count while the slots go and
 * dropping it again would only clear the header's frame. */
static inline bool uncounted_own_value(s_object *value, s_object *fobj, s_evaluator *ev) {
  if (value->frame != fobj || !fobj || fobj == cons_frame || value->map || s_has_components(value->mode) ||
      !s_has_counted_data(value) || ev->_S_options->Check)
    return false;
  S_arena *a = s_data_arena(value->value.Long);
  return a && a->Type == S_ARENA_TYPE && a->ref_count == 0;
}

/* True for a subscript of x[[i]] that names one position the direct way
 * may take: a single whole number of 1 or more.  Negative, zero, logical
 * and missing subscripts select some other number of elements, and x[[i]]
 * then has errors of its own to give. */
static bool one_position(const s_object *i) {
  if (i->length != 1 || !i->value.Long) return false;
  if (i->mode == S_MODE_INTEGER) return i->value.Long[0] >= 1;
  if (i->mode == S_MODE_NUMERIC) return i->value.Double[0] >= 1.0 && i->value.Double[0] < 9.0e18;
  return false;
}

/* x[i] or x[[i]] of a plain atomic vector x (evaluated from the call's
 * expression a1) whose subscript a2 runs code: an expression, or a lazy
 * argument.  That code may change or remove x, so x's data are held first
 * by the count the general path's slot header would add, and the element is
 * then read through a copy of x's header.  The slot header itself is only
 * made when the count is not simply dropped again afterwards: when the
 * direct way does not apply (the header and both evaluated operands go on
 * to the general path) or when the count held is the last one (the data go
 * back through the header as the general path releases them). */
static s_object *subscript_by_value(long index, s_object *a1, s_object *a2, s_object *v1, long cur,
                                    s_object **pre, s_object **held0, s_evaluator *ev) {
  s_object *fobj = ev->_Local_data;
  S_arena *a = s_has_counted_data(v1) ? s_data_arena(v1->value.Long) : nullptr;
  if (!a || a->Type != S_ARENA_TYPE) {
    /* data not counted the usual way: the general path */
    pre[0] = v1;
    return nullptr;
  }
  s_object hx = *v1; /* as held_slot leaves its header */
  hx.Type = S_HDR_REFERENCE;
  hx.name = const_cast<char *>(a1->name ? a1->name : Empty_name->text);
  hx.frame = fobj;
  if (a->ref_count >= 0) a->ref_count++;
  long save_arg_frame = ev->_quick_arg_frame;
  ev->_quick_arg_frame = cur;
  /* An error here leaves the count held, as the general path leaves its
   * argument list to the frame's storage. */
  s_object *v2 = eval_in_current(a2, ev);
  ev->_quick_arg_frame = save_arg_frame;
  s_object *r = index == 1 || one_position(v2) ? extract_one_plain(&hx, v2, ev) : nullptr; /* x[[i]]: one */
  if (r && v2 != r) release_fresh_operand(v2, ev); /* a new subscript goes back once read */
  if (r && a->ref_count != 0 && a->ref_count != 1) {
    if (a->ref_count > 0) a->ref_count--;
    return r;
  }
  s_object *h = New_vector(ev);
  *h = hx;
  if (r) {
    release_slot(h, fobj, ev);
    return r;
  }
  pre[0] = v1;
  pre[1] = v2;
  *held0 = h;
  return nullptr;
}

/* x[[i]] of a plain list x whose subscript a2 runs code: x is held with
 * its components through the slot header the general path would give it
 * while the subscript runs, and the component is settled as the general
 * path settles the routine's value (counted, the slot released, the count
 * dropped again).  When the direct way does not apply, both evaluated
 * operands and the header go on to the general path. */
static s_object *component_by_value(s_object *a1, s_object *a2, s_object *v1, long cur, s_object **pre,
                                    s_object **held0, s_evaluator *ev) {
  s_object *fobj = ev->_Local_data;
  s_object *h = value_slot(v1, a1, fobj, ev);
  s_object *v2 = quick_operand(a2, cur, ev); /* an error leaves h as the general path leaves its slots */
  s_object *r = component_plain(h, v2, 3, ev);
  if (!r) {
    pre[0] = v1;
    pre[1] = v2;
    *held0 = h;
    return nullptr;
  }
  if (v2 != r && v2 != a2) release_fresh_operand(v2, ev); /* a new subscript goes back once read */
  int vdepth = s_has_components(r->mode) ? 1 : 0;
  bool fresh = !vdepth && !r->frame && !r->map && s_has_counted_data(r) &&
               s_data_arena(r->value.Long)->ref_count == 0;
  if (!fresh) incr_ref_count(r, vdepth, fobj, ev);
  release_slot(h, fobj, ev);
  if (!fresh) do_decr_ref_count(r, vdepth, nullptr, 1, 0, ev);
  return r;
}

/* x[i] through the library's "[" (formals x, ..., drop with a constant
 * logical default for drop), x[[i]] through its "[[" (formals x, ...) or
 * x$name through its "$" (formals x, name), with two positional actuals: x
 * is evaluated as the quick call would, and when it is a plain vector of
 * numbers or strings and i plain whole positions inside it (one for
 * x[[i]]), or a plain list and one position or a name, the value is taken
 * here without the argument list.  i is read directly when that runs no
 * code: a constant, or a name bound as a plain local of the frame.  An
 * expression or a lazy argument is evaluated after x is held (see
 * subscript_by_value) when x is a plain atomic vector, else the ordinary
 * way.  Anything else (x a new value that nothing holds, too) leaves the
 * evaluated x in pre[0] for the general path. */
/* f(...)[[k]] with a constant whole k: the call f(...) evaluated in frame
 * `frame` is told that only its component k is wanted.  A quick call of
 * .C that finds itself named here takes the wish (at its start, before
 * its own arguments run) and, when its list is plain, gives back that
 * component alone with the others released as [[ would release them,
 * naming itself in `given`. */
namespace {
struct component_wish {
  s_object *call;
  long frame;
  long position;
};
component_wish wanted_component = {nullptr, 0, 0};
s_object *component_given = nullptr;

/* The wish for the span of one evaluation of the call, gone also when it
 * fails. */
struct component_wish_scope {
  component_wish_scope(s_object *call, long frame, long position) {
    wanted_component = {call, frame, position};
    component_given = nullptr;
  }
  ~component_wish_scope() {
    wanted_component = {nullptr, 0, 0};
    component_given = nullptr;
  }
  component_wish_scope(const component_wish_scope &) = delete;
  component_wish_scope &operator=(const component_wish_scope &) = delete;
};

/* The position a plain constant subscript names for [[ (a whole number
 * from 1 on), or 0. */
long constant_position(s_object *i, s_evaluator *ev) {
  if (s_is_code(i) || i->length != 1 || !i->value.Long || i->map || !basic_or_no_class(i, ev)) return 0;
  if (i->mode == S_MODE_INTEGER) {
    s_int p = i->value.Long[0];
    return p >= 1 && p != S_INT_NA ? static_cast<long>(p) : 0;
  }
  if (i->mode == S_MODE_NUMERIC) {
    double v = i->value.Double[0];
    if (!(v >= 1 && v < 9.0e15) || v != static_cast<double>(static_cast<s_int>(v))) return 0;
    return static_cast<long>(v);
  }
  return 0;
}
}  // namespace

static s_object *direct_interface_call(s_object *e, long cur, s_evaluator *ev);

/* True when counting an atomic component r for a frame and dropping the
 * count again changes nothing, so that the pair need not run: r already
 * has its frame (or is a constant of the parsed code) and its data are
 * not counted, are counted for good, or are held by some reference
 * besides the one counted and dropped (the count goes back to where it
 * was, the frame stays).  A count of 0 (the drop would clear r's frame),
 * a header without a frame, mapped data, a list and data whose arena is
 * not one go the general way, which also reports a bad arena.  Checking
 * storage is off here (the caller has tested it). */
static inline bool count_pair_leaves_alone(const s_object *r) {
  if (!r->frame || r->map || s_has_components(r->mode)) return false;
  if (r->frame == cons_frame || !s_has_counted_data(r)) return true;
  const S_arena *a = s_data_arena(r->value.Long);
  return a && a->Type == S_ARENA_TYPE && a->ref_count != 0;
}

/* A component that x[[i]] or x$name took from a held list, left as the
 * general path leaves the routine's value: counted for the frame and the
 * count dropped again (which marks a component nothing held as the
 * frame's), unless that pair provably changes nothing. */
static inline __attribute__((always_inline)) void settle_component_read(s_object *r, s_evaluator *ev) {
  if (count_pair_leaves_alone(r)) return;
  int vdepth = s_has_components(r->mode) ? 1 : 0;
  bool fresh = !vdepth && !r->frame && !r->map && s_has_counted_data(r) &&
               s_data_arena(r->value.Long)->ref_count == 0;
  if (!fresh) {
    incr_ref_count(r, vdepth, ev->_Local_data, ev);
    do_decr_ref_count(r, vdepth, nullptr, 1, 0, ev);
  }
}

static s_object *scalar_subscript(s_object *call, s_object *fun, s_object *internal, bool dots_image,
                                  long cur, s_object **pre, s_object **held0, const long *known_index,
                                  s_evaluator *ev) {
  long index = index_of(internal, known_index, ev);
  if (ev->_S_options->Check) return nullptr;
  long nformals = fun->length - 1;
  if (index == 1 && dots_image) {
    s_object *drop = nformals == 3 ? cons_value(s_el(fun, 2)) : nullptr;
    if (!drop || drop->mode != S_MODE_LOGICAL) return nullptr;
  } else if (!((index == 3 && dots_image) || (index == 7 && !dots_image)) || nformals != 2) {
    return nullptr;
  }
  if (dots_image) {
    s_object *dots = s_el(fun, 1);
    if (!dots->name || (dots->name != blt_in_Dots->value.name && !same_text(dots->name, "...")))
      return nullptr;
  }
  s_object *a1 = s_el(call, 1), *a2 = s_el(call, 2);
  s_object *v1;
  long wish = index == 3 && a1->mode == S_MODE_CALL ? constant_position(a2, ev) : 0;
  if (wish) {
    component_wish_scope scope(a1, cur, wish);
    long save_arg_frame = ev->_quick_arg_frame;
    ev->_quick_arg_frame = cur;
    v1 = direct_interface_call(a1, cur, ev);
    ev->_quick_arg_frame = save_arg_frame;
    if (!v1) v1 = quick_operand(a1, cur, ev);
    if (component_given == a1) return v1; /* the component itself */
  } else {
    v1 = quick_operand(a1, cur, ev);
  }
  s_object *v2 = a2;
  if (s_is_code(a2))
    v2 = index != 7 && a2->mode == S_MODE_NAME && ev->_cur_frame == cur
             ? local_value_in(s_name_of(a2, ev), cur, ev)
             : nullptr;
  /* A new x that nothing holds is released by the general path. */
  bool held = v1 == a1 || v1->frame;
  if (!v2 && index != 7 && held && v1 != a1 && !v1->map && basic_or_no_class(v1, ev)) {
    if (s_is_atomic_mode(v1->mode)) return subscript_by_value(index, a1, a2, v1, cur, pre, held0, ev);
    if (index == 3 && v1->mode == S_MODE_LIST) return component_by_value(a1, a2, v1, cur, pre, held0, ev);
  }
  /* f(...)[[i]] of a new plain list with a constant i (the result list of
   * .C): the list is held through its slot header, the component taken
   * and the slot released as the general path would, which gives back the
   * components nothing else holds. */
  if (v2 && index == 3 && !held && v1->mode == S_MODE_LIST && v1->Type == S_HDR_ORDINARY && !v1->map &&
      basic_or_no_class(v1, ev))
    return component_by_value(a1, a2, v1, cur, pre, held0, ev);
  s_object *r = nullptr;
  if (v2 && held) {
    if (v1->mode == S_MODE_LIST && index != 1) {
      r = component_plain(v1, v2, static_cast<int>(index), ev);
      if (r) settle_component_read(r, ev);
    } else if (index == 1 || (index == 3 && one_position(v2))) {
      r = extract_one_plain(v1, v2, ev); /* x[[i]] takes one position only */
    }
  }
  if (!r && v1 != a1) pre[0] = v1;
  return r;
}

/* m[, j] through the library's "[" (formals x, ..., drop with a constant
 * logical default that drops), three positional actuals, the second left
 * empty: m is evaluated as the quick call would and j read directly when
 * that runs no code (a constant, or a name bound as a plain local of the
 * frame).  When m is a plain matrix of numbers that something holds, whose
 * class is its mode's own or one for which "[" is known to have no method,
 * and j one column inside it, the column is taken here without the argument
 * list.  Anything else leaves the evaluated m in pre[0] for the general
 * path. */
static s_object *column_subscript(s_object *call, s_object *fun, s_object *internal, bool dots_image,
                                  const char *name, long cur, s_object **pre, const long *known_index,
                                  s_evaluator *ev) {
  if (!dots_image || ev->_S_options->Check || fun->length != 4 || index_of(internal, known_index, ev) != 1)
    return nullptr;
  s_object *drop = cons_value(s_el(fun, 2));
  if (!drop || drop->mode != S_MODE_LOGICAL || drop->length < 1 || !drop->value.Long || drop->value.Long[0] == 0)
    return nullptr;
  s_object *dots = s_el(fun, 1);
  if (!dots->name || (dots->name != blt_in_Dots->value.name && !same_text(dots->name, "..."))) return nullptr;
  s_object *a1 = s_el(call, 1), *a2 = s_el(call, 2), *a3 = s_el(call, 3);
  if (a2->mode != S_MODE_MISSING || wants_method(a2, ev)) return nullptr;
  if (s_is_code(a3) && a3->mode != S_MODE_NAME) return nullptr;
  s_object *v1 = quick_operand(a1, cur, ev);
  /* (j after m, as the general path evaluates them) */
  s_object *v3 = !s_is_code(a3) ? a3 : ev->_cur_frame == cur ? local_value_in(s_name_of(a3, ev), cur, ev) : nullptr;
  /* A new m that nothing holds is released by the general path. */
  bool held = v1 == a1 || v1->frame;
  s_object *r = nullptr;
  if (v3 && held && v1->mode == S_MODE_STRUCTURE && !v1->map &&
      (!wants_method(v1, ev) ||
       no_internal_method_known(reinterpret_cast<void *>(S_extract), call, v1, name, ev)))
    r = column_plain(v1, v3, ev);
  if (!r && v1 != a1) pre[0] = v1;
  return r;
}

/* length(x) through the library's "length" (one formal): x is evaluated as
 * the quick call would and, when it is a plain vector or list that something
 * holds, its length is given here.  Otherwise the evaluated x is left in
 * pre[0] for the general path. */
static s_object *quick_length(s_object *call, s_object *internal, long cur, s_object **pre,
                              const long *known_index, s_evaluator *ev) {
  if (index_of(internal, known_index, ev) != 6 || ev->_S_options->Check) return nullptr;
  s_object *a1 = s_el(call, 1);
  s_object *v = quick_operand(a1, cur, ev);
  /* A new x that nothing holds is released by the general path. */
  if ((v == a1 || v->frame) && !v->map && (s_is_atomic_mode(v->mode) || v->mode == S_MODE_LIST) &&
      basic_or_no_class(v, ev))
    return S_INTEGER_VECTOR(v->length, ev);
  if (v != a1) pre[0] = v;
  return nullptr;
}

static __attribute__((noinline)) s_object *quick_call_general(s_object *call, s_object *fun,
                                                              s_object *internal, const char *name,
                                                              s_name *nm, s_evaluator *ev);

/* list(...) through the library's "list" (one formal, "..."), every actual
 * a name bound in the current frame to a plain vector of numbers, logicals
 * or strings: the list is made here, with a header of its own for each
 * value that holds no frame object and raises no count, as the general path
 * leaves it (whoever stores the list counts its components; a count raised
 * here as well outlived the list: every list(v, w) left v's and w's data
 * counted once too many, copied at their next change and kept, with the
 * headers, until the frame ended).  Reading those names runs no code, so
 * nothing has happened when another kind of actual or value sends the call
 * the general way. */
static s_object *quick_list(s_object *call, s_object *internal, long cur, const long *known_index,
                            s_evaluator *ev) {
  constexpr long most = 16;
  long n = call->length - 1;
  if (n < 1 || n > most || index_of(internal, known_index, ev) != 1 || ev->_S_options->Check) return nullptr;
  /* the tests of the frame before a local is read directly, made once:
   * reading locals runs no code */
  if (ev->_cur_frame != cur || cur < 1 || SignalPending || ev->_Nexpr > ev->_S_options->S_expr_depth ||
      s_frame_active(ev)[cur] <= 0)
    return nullptr;
  s_object *vals[most];
  for (long j = 0; j < n; j++) {
    s_object *a = s_el(call, j + 1);
    s_object *v = a->mode == S_MODE_NAME && static_cast<unsigned char>(a->value.name[0]) > 'Z'
                      ? local_value_in(s_name_of(a, ev), cur, ev)
                      : nullptr;
    if (!v || v->Type == S_HDR_FREED || v->map || v->frame == cons_frame || !s_is_atomic_mode(v->mode) ||
        !s_has_counted_data(v) || !basic_or_no_class(v, ev))
      return nullptr;
    S_arena *ar = s_data_arena(v->value.Long);
    if (!ar || ar->Type != S_ARENA_TYPE) return nullptr;
    vals[j] = v;
  }
  s_last_call_result = nullptr;  /* as eval_in_current leaves it */
  s_object *r = alcvec(S_MODE_LIST, n, ev);
  for (long j = 0; j < n; j++) {
    s_object *a = s_el(call, j + 1);
    s_object *c = s_copy_header(vals[j], ev);
    c->frame = nullptr;
    c->name = a->name && a->name[0] ? a->name : nullptr;
    r->value.tree[j] = c;
  }
  s_made_list = {r, r->value.tree, cur};
  return r;
}

namespace {
/* What the quick call works out from a function and its .Internal alone,
 * before it looks at the call: the routine resolved, neither switch nor a
 * method nor on the no-quick list, the index a plain number, the image
 * passing the formals in full, whether the function is the usual
 * one-formal wrapper (quick_call's test), and for the binding each formal's
 * constant default and which formal is "...".  They are kept only for a
 * function the search list holds (fun_held_past_frames): its components
 * stay as they are while the search count stands, and a change of the
 * no-quick list or of the routines' entry points moves that count too, so
 * while it stands every answer is the one the checks would give again.
 * Checking on, they are neither kept nor used. */
constexpr long kFactsFormals = 8;
/* The short way a routine's quick call may take, told from the routine,
 * the formals and the image (quick_way); which one applies then depends on
 * the number of actuals alone. */
enum quick_way_kind : unsigned char {
  way_none,
  way_operator2,   /* an operator of two formals: two operands or one (unary minus) */
  way_operator,    /* an operator of another number of formals: one operand */
  way_extract1,    /* the extraction routine with one formal: length(x), or x[i] */
  way_extract,     /* the extraction routine with more formals: x[i], x[[i]], x$name */
  way_list,        /* list(...) */
};
struct quick_facts {
  s_object *fun;
  s_object *internal;
  unsigned long generation; /* fun_search_generation */
  s_internal_routine routine;
  long index;
  bool index_integer; /* the index given as an integer */
  quick_way_kind way;
  bool one;
  bool plan;                /* at most kFactsFormals formals: dots and defaults below */
  unsigned dots;            /* bit k: formal k is "..." of an image that passes "..." on */
  s_object *defaults[kFactsFormals]; /* cons_value of each formal */
};
/* The facts in sets of two chosen by a multiplicative hash of the
 * function's address, the latest kept first: the functions a library body
 * calls in turn (length, the operators, the conversions, .C, [[, list)
 * would otherwise take one place in turn whenever two of their addresses
 * meet, and be worked out again on every call. */
constexpr std::size_t kFactsSets = 128;
quick_facts facts_table[kFactsSets][2];

inline quick_facts *facts_set(s_object *fun) {
  uint64_t p = reinterpret_cast<uintptr_t>(fun);
  return facts_table[(p * 0x9E3779B97F4A7C15ull) >> 57]; /* the top 7 bits */
}

/* True while the facts' entry still holds those of the function and
 * .Internal: code evaluated since they were found (an operand, an
 * argument) may have put another function's facts in their place. */
inline bool facts_still_of(const quick_facts *facts, s_object *fun, s_object *internal) {
  return facts && facts->fun == fun && facts->internal == internal;
}

/* The facts kept for the function and .Internal, or null. */
inline __attribute__((always_inline)) const quick_facts *known_facts(s_object *fun, s_object *internal,
                                                                     s_evaluator *ev) {
  const quick_facts *set = facts_set(fun);
  for (int w = 0; w < 2; w++) {
    const quick_facts &q = set[w];
    if (q.fun == fun && q.internal == internal && q.generation == fun_search_generation &&
        !ev->_S_options->Check)
      return &q;
  }
  return nullptr;
}

/* The short way of the function's quick call, as the tests of the routine,
 * formals and image in quick_call_bound would choose it. */
inline quick_way_kind quick_way(s_internal_routine routine, s_object *fun, s_object *internal) {
  long nformals = fun->length - 1;
  bool dots_image = s_el(internal, 0)->mode == TOK_CALL_DOTS;
  if (internal->length < 4) return way_none;
  if (routine == S_do_op && !dots_image) return nformals == 2 ? way_operator2 : way_operator;
  if (routine == S_extract) return nformals == 1 ? way_extract1 : way_extract;
  if (S_list && routine == S_list && nformals == 1 && dots_image) {
    const char *dots = s_el(fun, 0)->name;
    if (dots && (dots == blt_in_Dots->value.name || same_text(dots, "..."))) return way_list;
  }
  return way_none;
}

/* The facts worked out in full and kept, when every one of them answers
 * "go on" and the search list holds the function (found for nm). */
__attribute__((noinline)) void remember_held_facts(s_object *fun, s_object *internal, s_evaluator *ev) {
  if (internal->mode != S_MODE_INTERNAL || internal->length < 4) return;
  s_object *index_arg = s_el(internal, 3);
  quick_facts q{};
  if (index_arg->mode == S_MODE_INTEGER && index_arg->length == 1 && index_arg->value.Long[0] != S_INT_NA) {
    q.index = index_arg->value.Long[0];
    q.index_integer = true;
  } else if (index_arg->mode == S_MODE_NUMERIC && index_arg->length == 1 &&
             index_arg->value.Double[0] > -9.0e18 && index_arg->value.Double[0] < 9.0e18) {
    q.index = static_cast<long>(index_arg->value.Double[0]);
  } else {
    return;
  }
  s_object *image = s_el(internal, 0), *sym = s_el(internal, 1);
  if (!sym || !s_internal_symbol_class || sym->Class != s_internal_symbol_class || !sym->value.entry_point ||
      !sym->value.entry_point->ep_func)
    return;
  q.routine = reinterpret_cast<s_internal_routine>(sym->value.entry_point->ep_func);
  if ((S_switch && q.routine == S_switch) || (S_method && q.routine == S_method) ||
      on_no_quick(reinterpret_cast<void *>(q.routine)) || !image_passes_formals(image, fun, ev))
    return;
  if (fun->length == 2 && image->mode == S_MODE_CALL && image->length == 2) {
    s_object *ia = s_el(image, 1), *formal = s_el(fun, 0);
    q.one = ia && ia->mode == S_MODE_NAME && ia->value.name == formal->name && formal->name &&
            !(ia->name && ia->name[0]);
  }
  q.way = quick_way(q.routine, fun, internal);
  long nformals = fun->length - 1;
  q.plan = nformals <= kFactsFormals;
  for (long k = 0; q.plan && k < nformals; k++) {
    s_object *formal = s_el(fun, k);
    const char *fname = formal->name ? formal->name : "";
    if (image->mode == TOK_CALL_DOTS &&
        (fname == blt_in_Dots->value.name || (fname[0] == '.' && same_text(fname, "..."))))
      q.dots |= 1u << k;
    q.defaults[k] = cons_value(formal);
  }
  q.fun = fun;
  q.internal = internal;
  q.generation = fun_search_generation;
  quick_facts *set = facts_set(fun);
  if (set[0].fun != fun) set[1] = set[0]; /* the function's own facts are replaced in place */
  set[0] = q;
}

/* The name of a quick call: nm when the caller gave it, else the name
 * whose text is `name` (null for none). */
inline s_name *call_name(const char *name, s_name *nm) { return nm ? nm : name ? as_s_name(name) : nullptr; }

/* The test of remember_facts in line: most calls are of functions whose
 * facts are not kept (a wrapper in a frame), which it passes over. */
inline __attribute__((always_inline)) void remember_facts(s_object *fun, s_object *internal, s_name *nm,
                                                          s_evaluator *ev) {
  if (!nm || ev->_S_options->Check || !fun_held_past_frames(nm, fun, internal)) return;
  remember_held_facts(fun, internal, ev);
}

/* The quick call past its short ways: the argument list, the routine and
 * the release of the arguments.  Apart from quick_call so that the short
 * ways (an operator on two scalars, a subscript) carry none of its state.
 * `facts`, when given, are the function's (known_facts).  Inline: it
 * only chooses between the interface routine's way and every other's. */
inline __attribute__((always_inline)) s_object *quick_call_rest(s_object *call, s_object *fun, s_object *internal,
                                                                const char *name, s_internal_routine routine,
                                                                bool special, long cur, s_object **pre,
                                                                s_object *held0, s_evaluator *ev,
                                                                const quick_facts *facts = nullptr);
template <bool reads_constants>
__attribute__((noinline)) s_object *quick_call_rest_as(s_object *call, s_object *fun, s_object *internal,
                                                       const char *name, s_internal_routine routine, bool special,
                                                       long cur, s_object **pre, s_object *held0, s_evaluator *ev,
                                                       const quick_facts *facts);
}  // namespace

static inline __attribute__((always_inline)) s_object *quick_call_one_checked(
    s_object *call, s_object *fun, const char *name, s_internal_routine routine, long index,
    s_evaluator *ev, bool *own_header = nullptr, s_object *operand = nullptr, s_object *into = nullptr,
    s_call_scratch *room = nullptr);

/* length(x) through the one-formal wrapper of length: its short way, else
 * the general binding with what it evaluated. */
static inline __attribute__((always_inline)) s_object *quick_length_call(s_object *call, s_object *fun,
                                                                         s_object *internal, const char *name,
                                                                         const long *known_index,
                                                                         s_evaluator *ev) {
  long cur = ev->_Nframe;
  s_object *pre[2] = {nullptr, nullptr};
  if (s_object *q = quick_length(call, internal, cur, pre, known_index, ev)) return q;
  return quick_call_rest(call, fun, internal, name, S_extract, false, cur, pre, nullptr, ev);
}

/* The usual wrapper, f <- function(x) .Internal(f(x), ...), called with its
 * one actual: what the general binding below does for one formal and one
 * actual, written out without its loops and bookkeeping.  The actual is
 * evaluated before the argument list is taken, so that a quick call inside
 * it (g(h(x))) hands its list on to this one. */
namespace {
/* The latest routine and index of a one-formal wrapper that passed
 * quick_call_one's checks of them (neither not, length, switch nor a
 * method, nor on the no-quick list), under the search count: the answers
 * depend on the routine, the index and the no-quick list alone, and a
 * change of the list moves the count. */
struct plain_one_memo {
  s_internal_routine routine;
  long index;
  unsigned long generation;
};
plain_one_memo plain_one{nullptr, 0, 0};
}  // namespace

/* (in_frame a template parameter: with six arguments the callers' calls
 * are tail calls) */
template <bool in_frame>
static __attribute__((noinline, hot)) s_object *quick_call_one(s_object *call, s_object *fun, s_object *internal,
                                                          const char *name, s_name *nm, s_evaluator *ev) {
  s_internal_routine routine =
      reinterpret_cast<s_internal_routine>(s_el(internal, 1)->value.entry_point->ep_func);
  /* the index read directly when it is a plain number (else the full way
   * reads it, after the operand, as always) */
  s_object *index_arg = s_el(internal, 3);
  long index;
  if (index_arg->mode == S_MODE_INTEGER && index_arg->length == 1 && index_arg->value.Long[0] != S_INT_NA)
    index = index_arg->value.Long[0];
  else if (index_arg->mode == S_MODE_NUMERIC && index_arg->length == 1 &&
           index_arg->value.Double[0] > -9.0e18 && index_arg->value.Double[0] < 9.0e18)
    index = static_cast<long>(index_arg->value.Double[0]);
  else
    return quick_call_general(call, fun, internal, name, nm, ev);
  if (!(routine == plain_one.routine && index == plain_one.index && plain_one.generation == fun_search_generation)) {
    /* length(x): its short way straight away (what the full way checks
     * first, the call and the wrapper's image, quick_call has seen) */
    if (routine == S_extract && index == 6 && !on_no_quick(reinterpret_cast<void *>(routine))) {
      remember_facts(fun, internal, call_name(name, nm), ev);
      return quick_length_call(call, fun, internal, name, nullptr, ev);
    }
    /* not (17) and length (6) have short ways of their own */
    if ((routine == S_do_op && index == 17) || (routine == S_extract && index == 6) ||
        (S_switch && routine == S_switch) || (S_method && routine == S_method) ||
        on_no_quick(reinterpret_cast<void *>(routine)))
      return quick_call_general(call, fun, internal, name, nm, ev);
    plain_one = {routine, index, fun_search_generation};
  }
  /* (a function found in a frame's slot has no facts to keep) */
  if (!in_frame) remember_facts(fun, internal, call_name(name, nm), ev);
  /* (a function found in a frame's slot comes with its name's text, which
   * an interned name always has) */
  if (in_frame && !name) __builtin_unreachable();
  return quick_call_one_checked(call, fun, name, routine, index, ev);
}

/* The short ways of as.integer(x) and as.double(x) (index the mode) of
 * quick_call_one_checked below, for x's value v (null for a constant
 * actual a): the value, or null when none applies.  own_header, into and
 * room as for quick_call_one_checked. */
static inline __attribute__((always_inline)) s_object *coercion_short_way(s_object *v, s_object *a, long index,
                                                                          bool *own_header, s_object *into,
                                                                          s_call_scratch *room, s_evaluator *ev) {
  /* as.integer(x) or as.double(x) of a plain vector of that mode that
   * something holds: the routine would hand x back unchanged (its slot
   * given the class of the mode, then released), so x is the value. */
  if (v && v->mode == index && v->frame && !v->map && v->Type != S_HDR_FREED && !ev->_S_options->Check &&
      basic_or_no_class(v, ev))
    return v;
  /* as.double(x) of a plain integer vector without NA that something holds:
   * the routine's conversion (a new vector taking the tag of x's slot, the
   * class of its mode) made here; the slot's count it would hold and drop
   * again is left out. */
  if (v && index == S_MODE_NUMERIC && v->mode == S_MODE_INTEGER &&
      v->frame && !v->map && v->Type != S_HDR_FREED && !ev->_S_options->Check && s_has_counted_data(v) &&
      basic_or_no_class(v, ev)) {
    S_arena *ar = s_data_arena(v->value.Long);
    bool any_na = false;
    for (long i = 0; i < v->length && !any_na; i++) any_na = v->value.Long[i] == S_INT_NA;
    if (ar && ar->Type == S_ARENA_TYPE && ar->ref_count >= 1 && !any_na) {
      /* (in the call's room while the allocator would take its short way,
       * which checks, traces, tallies and limits nothing) */
      s_object *y = room && into && v->length <= 4 && s_quick_alloc_ok(4 * sizeof(double), ev)
                        ? s_call_scratch_vector(into, room, S_MODE_NUMERIC, v->length, mode_class(S_MODE_NUMERIC, ev),
                                                Empty_name->text, ev->_cur_frame)
                        : alcvec_u(S_MODE_NUMERIC, v->length, ev);
      for (long i = 0; i < v->length; i++) y->value.Double[i] = static_cast<double>(v->value.Long[i]);
      y->name = const_cast<char *>(a->name ? a->name : Empty_name->text);
      y->Class = mode_class(S_MODE_NUMERIC, ev);
      if (own_header) *own_header = true;
      return y;
    }
  }
  /* The same of a constant (as.integer(1)): the routine gives back the
   * slot, the constant's header copy, with the class of the mode, which is
   * then settled as the general binding settles a value. */
  if (!v && a->mode == index && !a->map && !ev->_S_options->Check && basic_or_no_class(a, ev)) {
    s_object *value = into ? into : s_copy_header(a, ev);
    if (into) *into = *a; /* as s_copy_header makes it */
    value->Type = S_HDR_ORDINARY;
    value->name = const_cast<char *>(a->name ? a->name : Empty_name->text); /* as retag names it */
    value->Class = mode_class(value->mode, ev);
    bool fresh = !value->frame && s_has_counted_data(value) && s_data_arena(value->value.Long)->ref_count == 0;
    /* (a constant of the permanent storage, checking off, has no count to
     * change) */
    if (!fresh && value->frame != cons_frame) {
      incr_ref_count(value, 0, ev->_Local_data, ev);
      do_decr_ref_count(value, 0, nullptr, 1, 0, ev);
    }
    if (own_header) *own_header = true;
    return value;
  }
  return nullptr;
}

/* quick_call_one past its checks: the routine is neither not, length,
 * switch nor a method, nor on the no-quick list, and its index is read.
 * When own_header is given, it is set true for a value made here whose
 * header nothing else knows (a conversion's new vector, a constant's
 * header copy, made in `into` when that is given; a small conversion's
 * data then in `room` when that is given, see s_call_scratch_vector).
 * `operand`, when given, is the actual's value as eval_in_current gives
 * it, read by the caller. */
static inline __attribute__((always_inline)) s_object *quick_call_one_checked(
    s_object *call, s_object *fun, const char *name, s_internal_routine routine, long index,
    s_evaluator *ev, bool *own_header, s_object *operand, s_object *into, s_call_scratch *room) {
  long cur = ev->_Nframe;
  if (!name) {
    s_object *f = s_el(call, 0);
    name = f->mode == S_MODE_NAME ? f->value.name : "<...>";
  }
  s_object *a = s_el(call, 1);
  s_object *v = operand;
  if (!v) {
    /* a name found without evaluating anything (eval_in_current's short
     * way): no loop runs, so nothing compacts a frame meanwhile and the
     * frame of the arguments need not be recorded */
    if (a->mode == S_MODE_NAME) v = name_value_in_current(a, cur, ev);
    if (!v && s_is_code(a)) {
      long save_arg_frame = ev->_quick_arg_frame;
      ev->_quick_arg_frame = cur;
      v = Eval(a, cur, ev);
      ev->_quick_arg_frame = save_arg_frame;
    }
  }
  if (routine == As_vector && As_vector && (index == S_MODE_INTEGER || index == S_MODE_NUMERIC))
    if (s_object *r = coercion_short_way(v, a, index, own_header, into, room, ev)) return r;
  s_object *fobj = ev->_Local_data;
  /* a new numeric value nothing else holds, as release_fresh_operand would
   * give back: the math routine may overwrite it instead of copying it */
  bool fresh_arg = false;
  if (v && routine == do_math && !v->frame && v->Type == S_HDR_ORDINARY && !v->map && v->value.Long &&
      v->mode == S_MODE_NUMERIC && v != s_last_call_result && !ev->_S_options->Check &&
      basic_or_no_class(v, ev)) {
    S_arena *ar = s_data_arena(v->value.Long);
    fresh_arg = ar && ar->Type == S_ARENA_TYPE && ar->ref_count == 0 && ar->frame == ev->_cur_frame;
  }
  /* the storage frame the slot's header and the list are made in, when it
   * keeps a list and a header cell */
  long kf = s_kept_frame(ev);
  s_object *slot = v ? value_slot_kept(v, a, fobj, kf, ev) : retag(a, a->name, ev);
  s_object *args = s_take_list_quick(kf, 2, ev);
  if (!args) args = alcvec(S_MODE_LIST, 2, ev);
  args->value.tree[0] = slot;
  args->length = 1;
  s_object *value = nullptr;
  if (routine == reinterpret_cast<s_internal_routine>(S_rcbind) || !basic_or_no_class(slot, ev))
    value = internal_method_dispatch(call, args, reinterpret_cast<void *>(routine), fun, name, ev);
  const quick_state saved(ev);
  ev->_quick_frame = cur;
  ev->_sys_index = static_cast<int>(index);
  ev->_quick_name = const_cast<char *>(name);
  ev->_quick_save = call;
  s_split_list.list = nullptr;
  if (!value) {
    if (fresh_arg) s_quick_fresh_arg = slot;
    value = run_routine(routine, call, args, saved, ev);
    s_quick_fresh_arg = nullptr;
  }
  if (!value) value = blt_in_NULL;
  /* as.list of atomic data: a list of its own whose components no frame
   * holds and nothing counts (see split_list_as_made) */
  bool split_made = routine == As_vector && split_list_as_made(value, cur, ev);
  s_split_list.list = nullptr;
  /* the checking, which the routine may have switched on, tested once for
   * the release below: from here on kf is -1 while it is on (else the
   * frame whose kept list and header cell may take the list and slot back,
   * or 0), so that what follows need not test it again */
  if (__builtin_expect(ev->_S_options->Check, 0)) {
    char *msg = check_obj(value, ev);
    if (msg) S_error_ev(ev, "Bad value returned by internal code for \"%s\": %s", name, msg);
    kf = -1;
  }
  fobj = ev->_Local_data;
  bool handed_back = v && value == s_el(args, 0);
  if (handed_back) value = v;
  if (handed_back && value == slot) unslot(value, ev);
  /* (the slot made here, when it is not the value's own header, is a copy
   * of the frame's storage) */
  if (!(handed_back && args->length == 1 &&
        released_single_slot(value, s_el(args, 0), fobj, ev,
                             s_el(args, 0) == slot && slot != v ? kf : kf < 0 ? -1 : 0))) {
    /* as the general binding releases its slots */
    int vdepth = s_has_components(value->mode) ? 1 : 0;
    bool fresh = (!vdepth && !value->frame && !value->map && s_has_counted_data(value) &&
                  s_data_arena(value->value.Long)->ref_count == 0) ||
                 (split_made && kf >= 0);
    if (!fresh) incr_ref_count(value, vdepth, fobj, ev);
    for (long k = 0; k < args->length; k++) {
      s_object *s = s_el(args, k);
      if (s != value && !release_slot_quickly(s, fobj, ev)) release_slot(s, fobj, ev);
    }
    if (!fresh) do_decr_ref_count(value, vdepth, nullptr, 1, 0, ev);
  }
  if (value == args || !s_keep_list_quick(args, kf > 0 ? kf : 0, ev)) try_to_free(args, 0, ev->_cur_frame, ev);
  saved.restore(ev);
  return value;
}


/* What direct_call_target below found for a call object (as.integer(y),
 * .C(...)) whose function the remembered far look-up gave and whose
 * function's facts are kept: the look-up's answer with the facts.  It
 * holds while the far look-up would give it again (the search count, the
 * name tables' count and the two frame tables found without the name, as
 * fun_lookup::remembered_tables tests them) and the facts' entry still
 * holds the function's facts.  A freed call's address may come back as
 * another call: its function's name is compared too. */
namespace {
struct direct_site {
  s_object *call;
  const char *fn_text;
  void *routine;
  s_name *nm;
  s_object *fun, *body;
  const quick_facts *facts;
  unsigned long generation, tables;
  s_name_table *tc, *t1;
};
constexpr std::size_t kDirectSites = 64;
direct_site direct_sites[kDirectSites];

inline direct_site &direct_site_of(const s_object *call) {
  uint64_t p = reinterpret_cast<uintptr_t>(call);
  return direct_sites[(p * 0x9E3779B97F4A7C15ull) >> 58]; /* the top 6 bits */
}
}  // namespace

/* A call evaluated as Eval evaluates it in the current frame cur, through
 * the same look-up of the function and the same quick call, without the
 * general evaluation around it: the first part, up to the look-up.  False,
 * with nothing done but the look-up, when any of that could differ: a
 * signal waiting, the profiler or debugger watching, checking on, no room
 * in the expression depth, another frame current, or a function whose body
 * is not a .Internal with its routine resolved to `routine`. */
static inline __attribute__((always_inline)) bool direct_call_target(s_object *e, long cur, void *routine,
                                                                     s_object **fun, s_object **body,
                                                                     s_name **nm, const quick_facts **facts,
                                                                     s_evaluator *ev) {
  if (e->mode != S_MODE_CALL || !routine || SignalPending || s_eval_watch || !ev->_eval_open ||
      ev->_S_options->Check || cur < 1 || ev->_Nframe != cur || ev->_cur_frame != cur ||
      ev->_Nexpr > ev->_S_options->S_expr_depth || s_frame_active(ev)[cur] <= 0 || e == s_discard_call)
    return false;
  s_object *fn = s_el(e, 0);
  if (fn->mode != S_MODE_NAME) return false;
  direct_site &site = direct_site_of(e);
  if (site.call == e && site.routine == routine && fn->value.name == site.fn_text &&
      site.generation == fun_search_generation && site.tables == s_name_tables_generation &&
      site.tc == ev->_f_tables[cur] && site.t1 == ev->_f_tables[1] && ev->_evArenas && ev == &top_level_thread &&
      !g_closure_enabled && facts_still_of(site.facts, site.fun, site.body) &&
      site.facts->generation == fun_search_generation) {
    /* the look-up's notes, as the remembered far look-up leaves them */
    ev->_last_local_index = 0;
    ev->_last_mtable = nullptr;
    ev->_last_gen_name = site.nm;
    *nm = site.nm;
    *fun = site.fun;
    *body = site.body;
    *facts = site.facts;
    return true;
  }
  *nm = s_name_of(fn, ev);
  s_object *record = nullptr;
  *body = nullptr;
  *fun = find_fun_usual(*nm, body, &record, ev);
  s_object *b = *body;
  if (!*fun || !b) return false;
  /* the function's facts tell its routine (the body a resolved .Internal) */
  *facts = known_facts(*fun, b, ev);
  if (*facts) {
    if (reinterpret_cast<void *>((*facts)->routine) != routine) return false;
    const fun_lookup::far_hit &h = fun_lookup::far_hit_of(*nm);
    if (ev == &top_level_thread && !g_closure_enabled && h.name == *nm && h.generation == fun_search_generation &&
        fun_lookup::remembered_tables(h, ev) && h.fun == *fun && h.body == b)
      site = {e, fn->value.name, routine, *nm, *fun, b, *facts, fun_search_generation, s_name_tables_generation,
              ev->_f_tables[cur], ev->_f_tables[1]};
    return true;
  }
  if (b->mode != S_MODE_INTERNAL || b->length < 4) return false;
  s_object *sym = s_el(b, 1);
  return sym && sym->Class == s_internal_symbol_class && s_internal_symbol_class && sym->value.entry_point &&
         sym->value.entry_point->ep_func == routine;
}

/* as.integer(y) or as.double(y) met as an argument of a quick call (.C's
 * operands), evaluated as Eval would (see direct_call_target) when the
 * function is the usual one-formal wrapper of the coercion routine with a
 * plain integer or numeric mode; null otherwise.  A constant's header copy,
 * the value of as.integer(1), or a small conversion's new vector, is made
 * in `into` (see quick_call_rest's slot headers on the stack), the latter
 * with its data in `room`. */
static s_object *direct_coercion_call(s_object *e, long cur, bool *own_header, s_object *into,
                                      s_call_scratch *room, s_evaluator *ev) {
  s_object *fun, *body;
  s_name *nm;
  const quick_facts *facts;
  if (e->length != 2 ||
      !direct_call_target(e, cur, reinterpret_cast<void *>(As_vector), &fun, &body, &nm, &facts, ev) ||
      fun->length != 2)
    return nullptr;
  long index;
  if (facts) {
    /* the wrapper's image and its integer index, as the checks below read them */
    if (!facts->one || !facts->index_integer ||
        (facts->index != S_MODE_INTEGER && facts->index != S_MODE_NUMERIC))
      return nullptr;
    index = facts->index;
  } else {
    s_object *image = s_el(body, 0), *index_arg = s_el(body, 3);
    if (image->mode != S_MODE_CALL || image->length != 2) return nullptr;
    s_object *ia = s_el(image, 1), *formal = s_el(fun, 0);
    if (!ia || ia->mode != S_MODE_NAME || ia->value.name != formal->name || !formal->name ||
        (ia->name && ia->name[0]))
      return nullptr;
    if (index_arg->mode != S_MODE_INTEGER || index_arg->length != 1 ||
        (index_arg->value.Long[0] != S_MODE_INTEGER && index_arg->value.Long[0] != S_MODE_NUMERIC) ||
        on_no_quick(reinterpret_cast<void *>(As_vector)))
      return nullptr;
    index = index_arg->value.Long[0];
    remember_facts(fun, body, nm, ev);
  }
  /* what Eval and the evaluation of a call do before the quick call */
  s_last_call_result = nullptr;
  ev->_Local_data = s_frame_obj(ev, cur);
  ev->_Nexpr++;
  /* A name bound as a plain value of the frame, read as eval_in_current
   * reads it: direct_call_target has tested the evaluator's state as it
   * does, nothing has run since but the look-up of the function, and the
   * depth is tested again for the level just entered. */
  s_object *a = s_el(e, 1), *operand = nullptr;
  if (a->mode == S_MODE_NAME && static_cast<unsigned char>(a->value.name[0]) > 'Z' &&
      ev->_Nexpr <= ev->_S_options->S_expr_depth)
    operand = local_value_in(s_name_of(a, ev), cur, ev);
  s_object *value = quick_call_one_checked(e, fun, nm->text, As_vector, index, ev, own_header, operand, into, room);
  ev->_Nexpr--;
  return value;
}

static __attribute__((noinline)) s_object *quick_call_known(s_object *call, s_object *fun, s_object *internal,
                                                            const char *name, const quick_facts &facts,
                                                            s_evaluator *ev);

/* .C(...) as the operand of [[, evaluated as Eval would (see
 * direct_call_target) when the function's body is the interface's
 * .Internal; null otherwise, and null too when the quick call declines
 * (it does so before evaluating anything), the ordinary evaluation then
 * taking the call from the start. */
static s_object *direct_interface_call(s_object *e, long cur, s_evaluator *ev) {
  s_object *fun, *body;
  s_name *nm;
  const quick_facts *facts;
  if (!direct_call_target(e, cur, reinterpret_cast<void *>(S_interface), &fun, &body, &nm, &facts, ev))
    return nullptr;
  s_last_call_result = nullptr;
  ev->_Local_data = s_frame_obj(ev, cur);
  ev->_Nexpr++;
  s_object *value;
  if (facts && !facts->one && facts->way == way_none && fun->length - 1 != 1) {
    /* what quick_call_known does for such a function: the actuals' tags
     * tested (quick_call_bound), then the general binding */
    value = nullptr;
    long j = 1;
    while (j < e->length && !(e->value.tree[j]->name && e->value.tree[j]->name[0])) j++;
    if (j == e->length) {
      s_object *pre[2] = {nullptr, nullptr};
      value = quick_call_rest_as<true>(e, fun, body, nm->text, facts->routine, false, ev->_Nframe, pre, nullptr, ev,
                                       facts);
    }
  } else {
    value = facts ? quick_call_known(e, fun, body, nm->text, *facts, ev) : quick_call(e, fun, body, nm->text, ev);
  }
  ev->_Nexpr--;
  return value;
}

/* A loop reading the components of a long list one after another (l[[i]]
 * + 1 for each i) meets each component's header and data block for the
 * first time in a while: the header of a component a few places on is
 * asked for now, and the data block of one nearer (its header asked for a
 * few reads ago).  Nothing is read that the list does not hold. */
static inline __attribute__((always_inline)) void component_read_ahead(s_object *const *tree, long k, long length) {
  constexpr long far = 12, near = 6;
  if (length < 65536) return; /* a shorter list stays in the caches between passes */
  if (k + far <= length) __builtin_prefetch(tree[k + far - 1]);
  if (k + near <= length) {
    if (const s_object *c = tree[k + near - 1]) {
      const char *d = reinterpret_cast<const char *>(c->value.Long);
      __builtin_prefetch(d);
      __builtin_prefetch(d - 16);
      __builtin_prefetch(d - sizeof(S_arena));
    }
  }
}

/* component_plain(x, i, 3) in line for its commonest case: x a list of
 * the basic class, not mapped, and i a plain integer or whole numeric
 * scalar naming a position inside it, whose component is of an atomic
 * mode and not a structure.  Null for anything else, which component_plain
 * then decides. */
static inline __attribute__((always_inline)) s_object *list_component_at(const s_object *x, const s_object *i,
                                                                         s_evaluator *ev) {
  if (x->map || !x->value.tree || (x->Class && x->Class != mode_class(S_MODE_LIST, ev))) return nullptr;
  if ((i->mode != S_MODE_INTEGER && i->mode != S_MODE_NUMERIC) || i->length != 1 || !i->value.Long ||
      (i->Class && i->Class != mode_class(i->mode, ev)))
    return nullptr;
  s_int p;
  if (i->mode == S_MODE_INTEGER) {
    p = i->value.Long[0];
  } else {
    double v = i->value.Double[0];
    if (!(v >= 1 && v < 9.0e15) || v != static_cast<double>(static_cast<s_int>(v))) return nullptr;
    p = static_cast<s_int>(v);
  }
  if (p < 1 || p > x->length) return nullptr;
  s_object *r = x->value.tree[p - 1];
  component_read_ahead(x->value.tree, p, x->length);
  if (!r || r->mode == S_MODE_STRUCTURE || r->mode > S_MODE_RAW) return nullptr;
  return r;
}

/* x[[i]] met as an operand of a quick call, with x a name and i a name or
 * a constant, evaluated as Eval would (see direct_call_target) when the
 * function is the library's "[[" (its facts kept: S_extract's case 3 with
 * formals x and "..." handed on), x a held value of frame cur, i a plain
 * local or a constant, and the value one that scalar_subscript takes
 * directly: a component of a plain list (component_plain) or one element of
 * a vector (extract_one_plain).  The value is settled as scalar_subscript
 * settles it, and the evaluation's ticks counted.  Null, with nothing done
 * that the ordinary evaluation would not do again at once, whenever any
 * of that differs: that evaluation then takes the call from the start, and
 * gives a `[[` of the user's own, a method, a signal and every error (out
 * of range, NA, 0, a negative or missing subscript) as before. */
namespace {
/* The slot of a name in a frame's table, remembered from the last look-up
 * while the table is the same and no name entered or left any table since
 * (the names' generation count): a loop reads the same names at every
 * pass, and a look-up from the start divides by the table's length. */
struct local_slot_note {
  const s_name_table *table = nullptr;
  const s_name *name = nullptr;
  unsigned long tables = 0;
  long slot = 0;
};
local_slot_note component_list_note, component_index_note;

/* local_value_in, the slot taken from a note. */
inline __attribute__((always_inline)) s_object *noted_local_value(local_slot_note &note, s_name *name, long p,
                                                                  s_evaluator *ev) {
  if (p < 1 || p > s_nframes(ev)) return nullptr;
  s_name_table *table = ev->_f_tables[p];
  if (!table) return nullptr;
  s_object *fobj = s_frame_obj(ev, p);
  long i;
  if (note.table == table && note.name == name && note.tables == s_name_tables_generation) {
    i = note.slot;
  } else {
    i = static_cast<long>(s_name_slot(name, table));
    note = {table, name, s_name_tables_generation, i};
  }
  /* an inactive frame's object has the NULL object's length, 0 */
  if (i < 1 || i > fobj->length) return nullptr;
  s_object *v = fobj->value.tree[i - 1];
  if (!v || v == unset_variable || v->mode == S_MODE_UNKNOWN) return nullptr;
  ev->_last_local_index = i;
  return v;
}
}  // namespace

static s_object *direct_component_read(s_object *e, long cur, s_evaluator *ev) {
  s_object *fn = s_el(e, 0), *x = s_el(e, 1), *i = s_el(e, 2);
  if (fn->mode != S_MODE_NAME || fn->value.name[0] != '[' || fn->value.name[1] != '[' || fn->value.name[2])
    return nullptr;
  /* untagged actuals (the quick call's test), x a name that the quick
   * operand would read from the frame, i a name or a constant */
  if (x->mode != S_MODE_NAME || (x->name && x->name[0]) || (i->name && i->name[0]) ||
      static_cast<unsigned char>(x->value.name[0]) <= 'Z' || (s_is_code(i) && i->mode != S_MODE_NAME))
    return nullptr;
  /* room for the level of the call and for the stack, as Eval would find
   * them (it raises those errors itself) */
  if (ev->_Nexpr >= ev->_S_options->S_expr_depth ||
      reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) <= stack_probe_limit)
    return nullptr;
  s_object *fun, *body;
  s_name *nm;
  const quick_facts *facts;
  /* (the facts' dots: the second formal alone is "..." of an image that
   * hands it on) */
  if (!direct_call_target(e, cur, reinterpret_cast<void *>(S_extract), &fun, &body, &nm, &facts, ev) || !facts ||
      facts->way != way_extract || facts->index != 3 || fun->length != 3 || !facts->plan || facts->dots != 2u)
    return nullptr;
  /* the operands, read as scalar_subscript reads them here */
  s_object *v1 = noted_local_value(component_list_note, s_name_of(x, ev), cur, ev);
  if (!v1 || !v1->frame || v1->map) return nullptr;
  s_object *v2 = s_is_code(i) ? noted_local_value(component_index_note, s_name_of(i, ev), cur, ev) : i;
  if (!v2) return nullptr;
  /* what the evaluation of the call sets before its quick call */
  s_last_call_result = nullptr;
  ev->_Local_data = s_frame_obj(ev, cur);
  s_object *r;
  if (v1->mode == S_MODE_LIST) {
    r = list_component_at(v1, v2, ev);
    if (!r) r = component_plain(v1, v2, 3, ev);
    if (!r) return nullptr;
    settle_component_read(r, ev);
  } else {
    r = one_position(v2) ? extract_one_plain(v1, v2, ev) : nullptr;
    if (!r) return nullptr;
  }
  s_eval_ticks += 2; /* the evaluation's, and the quick call's value's */
  return r;
}

/* The quick call past the checks of the function and its .Internal alone
 * (the routine resolved, neither switch nor a method, not on the no-quick
 * list, the image passing the formals): the tags of the call's actuals
 * tested, the short ways tried, then the general binding. */
static inline __attribute__((always_inline)) s_object *quick_call_bound(
    s_object *call, s_object *fun, s_object *internal, const char *name, s_internal_routine routine,
    quick_way_kind way, const quick_facts *facts, s_evaluator *ev) {
  s_object *image = s_el(internal, 0);
  long cur = ev->_Nframe;
  long nformals = fun->length - 1;
  long nactuals = call ? call->length - 1 : 0;
  s_object *pre[2] = {nullptr, nullptr}; /* operands the scalar path evaluated */
  s_object *held0 = nullptr;             /* the slot header holding pre[0], when made */
  if (nformals != 1) {
    s_object *const *actual = call->value.tree + 1;
    for (long j = 0; j < nactuals; j++) {
      const char *tag = actual[j]->name;
      if (tag && tag[0]) return nullptr;
    }
  }
  s_object *q = nullptr;
  const long *known_index = facts ? &facts->index : nullptr;
  switch (way) {
    case way_operator2:
      if (nactuals == 2) q = scalar_operator(call, internal, cur, pre, known_index, ev);
      else if (nactuals == 1) q = scalar_unary(call, fun, internal, cur, pre, known_index, ev);
      break;
    case way_operator:
      if (nactuals == 1) q = scalar_unary(call, fun, internal, cur, pre, known_index, ev);
      break;
    case way_extract1:
      if (nactuals == 1) q = quick_length(call, internal, cur, pre, known_index, ev);
      else if (nactuals == 2)
        q = scalar_subscript(call, fun, internal, image->mode == TOK_CALL_DOTS, cur, pre, &held0, known_index,
                             ev);
      break;
    case way_extract:
      if (nactuals == 2)
        q = scalar_subscript(call, fun, internal, image->mode == TOK_CALL_DOTS, cur, pre, &held0, known_index,
                             ev);
      else if (nactuals == 3)
        q = column_subscript(call, fun, internal, image->mode == TOK_CALL_DOTS, name, cur, pre, known_index, ev);
      break;
    case way_list:
      q = quick_list(call, internal, cur, known_index, ev);
      break;
    case way_none:
      break;
  }
  if (q) {
    s_eval_ticks++; /* the value is new work, as run_routine counts it */
    return q;
  }
  return quick_call_rest(call, fun, internal, name, routine, false, cur, pre, held0, ev, facts);
}

/* The quick call in full: the routine resolved, the no-quick list asked,
 * the binding tested, then the call itself (quick_call_bound); the facts
 * of a function that passes are kept for its next calls. */
static __attribute__((noinline)) s_object *quick_call_general(s_object *call, s_object *fun,
                                                              s_object *internal, const char *name,
                                                              s_name *nm, s_evaluator *ev) {
  if (internal->length >= 4 && s_is_code(s_el(internal, 3))) return nullptr;
  /* the resolved symbol, read here directly on every call after the first */
  s_object *sym = s_el(internal, 1);
  s_internal_routine routine =
      sym && sym->Class == s_internal_symbol_class && s_internal_symbol_class && sym->value.entry_point &&
              sym->value.entry_point->ep_func
          ? reinterpret_cast<s_internal_routine>(sym->value.entry_point->ep_func)
          : resolve_internal(internal, ev);
  if (!routine) return nullptr;
  bool special = call && ((S_switch && routine == S_switch) || (S_method && routine == S_method));
  if (special) {
    s_object *pre[2] = {nullptr, nullptr};
    return quick_call_rest(call, fun, internal, name, routine, true, ev->_Nframe, pre, nullptr, ev);
  }
  if (on_no_quick(reinterpret_cast<void *>(routine))) return nullptr;
  if (!image_passes_formals(s_el(internal, 0), fun, ev)) return nullptr;
  remember_facts(fun, internal, call_name(name, nm), ev);
  return quick_call_bound(call, fun, internal, name, routine, quick_way(routine, fun, internal), nullptr, ev);
}

/* The quick call of a function whose facts are known: what quick_call,
 * quick_call_one and quick_call_general do past the checks the facts
 * answer. */
/* The three ways of quick_call_known, apart so that each saves only the
 * registers it needs itself. */
static __attribute__((noinline)) s_object *known_length(s_object *call, s_object *fun, s_object *internal,
                                                        const char *name, const quick_facts &facts,
                                                        s_evaluator *ev) {
  return quick_length_call(call, fun, internal, name, &facts.index, ev);
}
static __attribute__((noinline)) s_object *known_one(s_object *call, s_object *fun, const char *name,
                                                     const quick_facts &facts, s_evaluator *ev) {
  return quick_call_one_checked(call, fun, name, facts.routine, facts.index, ev);
}
static __attribute__((noinline)) s_object *known_bound(s_object *call, s_object *fun, s_object *internal,
                                                       const char *name, const quick_facts &facts,
                                                       s_evaluator *ev) {
  return quick_call_bound(call, fun, internal, name, facts.routine, facts.way, &facts, ev);
}

static __attribute__((noinline)) s_object *quick_call_known(s_object *call, s_object *fun, s_object *internal,
                                                            const char *name, const quick_facts &facts,
                                                            s_evaluator *ev) {
  s_internal_routine routine = facts.routine;
  if (facts.one && call && call->length == 2) {
    if (routine == S_extract && facts.index == 6) return known_length(call, fun, internal, name, facts, ev);
    /* not (17) has a short way of its own */
    if (!(routine == S_do_op && facts.index == 17)) return known_one(call, fun, name, facts, ev);
  }
  return known_bound(call, fun, internal, name, facts, ev);
}

/* The usual wrapper with one formal (see quick_call_one) is told from the
 * call, the function and the .Internal alone, with the routine resolved
 * and the latest answer of the no-quick list; everything else, or the
 * first call, takes the full way.  A function whose facts are kept takes
 * them instead.  Only tail calls here, so that no way pays for another's
 * registers. */
static inline __attribute__((always_inline)) s_object *quick_call_named(s_object *call, s_object *fun,
                                                                        s_object *internal, const char *name,
                                                                        s_name *nm, s_evaluator *ev,
                                                                        bool in_frame = false) {
  if (const quick_facts *facts = in_frame ? nullptr : known_facts(fun, internal, ev))
    return quick_call_known(call, fun, internal, name, *facts, ev);
  if (call && call->length == 2 && fun->length == 2 && internal->length >= 4) {
    s_object *image = s_el(internal, 0), *sym = s_el(internal, 1);
    if (image->mode == S_MODE_CALL && image->length == 2 && sym && sym->Class == s_internal_symbol_class &&
        s_internal_symbol_class && sym->value.entry_point && sym->value.entry_point->ep_func) {
      s_object *ia = s_el(image, 1), *formal = s_el(fun, 0);
      if (ia && ia->mode == S_MODE_NAME && ia->value.name == formal->name && formal->name &&
          !(ia->name && ia->name[0]))
        return in_frame ? quick_call_one<true>(call, fun, internal, name, nm, ev)
                        : quick_call_one<false>(call, fun, internal, name, nm, ev);
    }
  }
  return quick_call_general(call, fun, internal, name, nm, ev);
}

s_object *quick_call(s_object *call, s_object *fun, s_object *internal, const char *name,
                     s_evaluator *ev) {
  return quick_call_named(call, fun, internal, name, nullptr, ev);
}

s_object *quick_call_of(s_object *call, s_object *fun, s_object *internal, s_name *nm, s_evaluator *ev) {
  return quick_call_named(call, fun, internal, nm->text, nm, ev);
}

s_object *quick_call_in_frame(s_object *call, s_object *fun, s_object *internal, s_name *nm, s_evaluator *ev) {
  return quick_call_named(call, fun, internal, nm->text, nm, ev, true);
}

/* An operator call x op y of two untagged operands (the library's "+" and
 * the other operators of S_do_op with two formals) evaluated as Eval
 * evaluates it in the current frame cur (see direct_call_target): the
 * quick call of its known facts, with Eval's tick, depth and frame data
 * around it, without the evaluation's and the look-up's own steps.  Null,
 * with nothing done that Eval does not redo at once, when the call is not
 * one of those or the quick call declines it; Eval then takes it. */
s_object *direct_operator_value(s_object *e, long cur, s_evaluator *ev) {
  if (e->mode != S_MODE_CALL || e->length != 3 ||
      reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) <= stack_probe_limit)
    return nullptr;
  s_object *fun, *body;
  s_name *nm;
  const quick_facts *facts;
  if (!direct_call_target(e, cur, reinterpret_cast<void *>(S_do_op), &fun, &body, &nm, &facts, ev) || !facts ||
      facts->way != way_operator2)
    return nullptr;
  s_last_call_result = nullptr;
  s_eval_ticks++;
  ev->_Local_data = s_frame_obj(ev, cur);
  ev->_Nexpr++;
  /* quick_call_known's way for a call of two operands (known_bound), the
   * way of the facts given */
  s_object *value = quick_call_bound(e, fun, body, nm->text, facts->routine, way_operator2, facts, ev);
  ev->_Nexpr--;
  if (!value) s_eval_ticks--; /* Eval counts it again */
  return value;
}

namespace {
/* True when the value of .C is a new plain list (nothing counts it, no
 * frame) of distinct plain atomic components, each a header of its own
 * (none of them an argument's slot) with counted data of its own, and the
 * position asked lies within it. */
bool plain_routine_list(s_object *value, s_object *args, long want, s_evaluator *ev) {
  constexpr long most = 16;
  long n = value->length;
  if (value->mode != S_MODE_LIST || value->Type != S_HDR_ORDINARY || value->map || value->frame ||
      !value->value.tree || n < want || n > most || !s_has_counted_data(value) || !basic_or_no_class(value, ev) ||
      ev->_S_options->Check)
    return false;
  S_arena *la = s_data_arena(value->value.Long);
  if (!la || la->Type != S_ARENA_TYPE || la->ref_count != 0) return false;
  for (long i = 0; i < n; i++) {
    s_object *c = value->value.tree[i];
    if (!c || c->Type != S_HDR_ORDINARY || c->map || c->frame == cons_frame ||
        !(c->mode == S_MODE_LOGICAL || c->mode == S_MODE_INTEGER || c->mode == S_MODE_NUMERIC) ||
        !s_has_counted_data(c) || !basic_or_no_class(c, ev))
      return false;
    S_arena *a = s_data_arena(c->value.Long);
    if (!a || a->Type != S_ARENA_TYPE || a->ref_count < 0 || a->ref_count > 1000) return false;
    for (long j = 0; j < i; j++)
      if (value->value.tree[j] == c || value->value.tree[j]->value.Long == c->value.Long) return false;
    /* component i comes from argument i + 1 (the routine's name is the first) */
    if (i + 1 < args->length && s_el(args, i + 1) == c) return false;
  }
  return true;
}

/* The routine's list settled as the quick call settles a value (its
 * components counted while the argument slots are released, then counted
 * down again) and, when every component is then free of other holders,
 * component `want` taken as [[ takes it: the others and the list are
 * released and the component, which nothing counts, is the value.  When a
 * component is still held elsewhere, the list is the value, settled. */
s_object *settle_routine_list(s_object *value, s_object *args, unsigned long borrowed, unsigned long on_stack,
                              long want, s_object *fobj, s_evaluator *ev) {
  long n = value->length;
  s_object **comp = value->value.tree;
  for (long i = 0; i < n; i++) {
    if (!comp[i]->frame) comp[i]->frame = fobj;
    s_data_arena(comp[i]->value.Long)->ref_count++;
  }
  for (long k = 0; k < args->length; k++) {
    s_object *a = s_el(args, k);
    if (k < 64 && (borrowed >> k) & 1) continue;
    if (k < 64 && (on_stack >> k) & 1) release_stack_slot(a, fobj, ev);
    else if (!release_slot_quickly(a, fobj, ev)) release_slot(a, fobj, ev);
  }
  bool all_free = true;
  for (long i = 0; i < n; i++) {
    S_arena *a = s_data_arena(comp[i]->value.Long);
    if (--a->ref_count == 0) comp[i]->frame = nullptr;
    else all_free = false;
  }
  if (!all_free) return value;
  s_object *r = comp[want - 1];
  for (long i = 0; i < n; i++) {
    if (i == want - 1) continue;
    if (s_data_arena(comp[i]->value.Long)->frame > S_MOVE_MARK_LIMIT)
      S_free_values(comp[i], S_FRAME_NOT_KNOWN, 1, ev);
  }
  if (s_data_arena(value->value.Long)->frame > S_MOVE_MARK_LIMIT) S_free_values(value, S_FRAME_NOT_KNOWN, 1, ev);
  return r;
}

/* quick_call_rest for the interface routine of .C and .Fortran
 * (reads_constants) or any other: apart, so that only the former's frame
 * holds its argument list and slot headers on the stack. */
template <bool reads_constants>
__attribute__((noinline)) s_object *quick_call_rest_as(s_object *call, s_object *fun, s_object *internal,
                                                       const char *name, s_internal_routine routine, bool special,
                                                       long cur, s_object **pre, s_object *held0, s_evaluator *ev,
                                                       const quick_facts *facts) {
  if (call && !name) {
    s_object *f = s_el(call, 0);
    name = f->mode == S_MODE_NAME ? f->value.name : "<...>";
  }
  s_object *temp = nullptr;
  long nformals = fun->length - 1;
  long nactuals = call ? call->length - 1 : 0;
  s_object *image = s_el(internal, 0);
  s_object *args;
  /* the evaluated values behind the slots: on the stack for the usual few */
  constexpr long few_originals = reads_constants ? 1 : 16;
  s_object *originals_few[few_originals];
  std::vector<s_object *> originals_many;
  s_object **originals = originals_few;
  long noriginals = 0;
  s_object *method_value = nullptr;
  /* .C and .Fortran read their routine name and controls and keep none of
   * them: a constant there is passed as it is, without a header of the
   * call's own (the bits of such slots, which are not released). */
  unsigned long borrowed = 0;
  /* .C(...)[[k]]: only component k of this call's value is wanted */
  long want = 0;
  if (wanted_component.call && wanted_component.call == call && wanted_component.frame == cur) {
    if (reads_constants) want = wanted_component.position;
    wanted_component.call = nullptr;
  }
  /* .C's argument list lives on the stack: S_interface only reads it and
   * hands back a list of its own.  So do the slot headers of its arguments
   * that hold a value of an atomic mode (the bits of stack_heads_used): a
   * copy of a held value's header, a constant's; an error leaves their
   * counts held, as it leaves those of headers of the frame's storage. */
  constexpr long stack_slots = reads_constants ? 16 : 1;
  s_object stack_list;
  s_object *stack_tree[stack_slots];
  s_object stack_heads[stack_slots];
  s_call_scratch rooms[stack_slots];
  unsigned long stack_heads_used = 0;
  bool on_stack = false;
  if (special) {
    args = blt_in_empty;
  } else {
    if (reads_constants && nformals + nactuals <= stack_slots && !ev->_S_options->Check) {
      std::memset(&stack_list, 0, sizeof stack_list);
      stack_list.value.tree = stack_tree;
      stack_list.nalloc = stack_slots;
      stack_list.Class = mode_class(S_MODE_LIST, ev);
      stack_list.length = nformals + nactuals;
      stack_list.Type = S_HDR_ORDINARY;
      stack_list.name = const_cast<char *>(Empty_name->text);
      stack_list.mode = S_MODE_LIST;
      args = &stack_list;
      on_stack = true;
    } else {
      args = s_take_list(nformals + nactuals, ev);
      if (!args) args = alcvec(S_MODE_LIST, nformals + nactuals, ev);
    }
    long filled = 0, j = 1, k = 0;
    if (image->mode != TOK_CALL_DOTS) {
      /* no "...": each formal takes the next actual, the rest their defaults */
      s_object *const *actual = call ? call->value.tree + 1 : nullptr;
      long m = nactuals < nformals ? nactuals : nformals;
      for (; k < m; k++) args->value.tree[k] = actual_slot(actual[k], ev);
      filled = m;
      j = m + 1;
    }
    /* which formal is "..." and the constant defaults: from the facts
     * when they have them (a short way may have evaluated operands) */
    if (!facts_still_of(facts, fun, internal)) facts = nullptr;
    bool plan = facts && facts->plan;
    for (; k < nformals; k++) {
      s_object *formal = s_el(fun, k);
      bool dots;
      if (plan) {
        dots = (facts->dots >> k) & 1;
      } else {
        const char *fname = formal->name ? formal->name : "";
        dots = image->mode == TOK_CALL_DOTS &&
               (fname == blt_in_Dots->value.name || (fname[0] == '.' && same_text(fname, "...")));
      }
      if (dots) {
        while (j <= nactuals) {
          s_object *a = s_el(call, j++);
          args->value.tree[filled++] = actual_slot(a, ev);
        }
      } else if (j <= nactuals) {
        s_object *a = s_el(call, j++);
        if (reads_constants && k == 0 && !s_is_code(a) && filled < 64) {
          borrowed |= 1ul << filled;
          args->value.tree[filled++] = a;
        } else {
          args->value.tree[filled++] = actual_slot(a, ev);
        }
      } else {
        s_object *c = plan ? facts->defaults[k] : cons_value(formal);
        if (!c) {
          if (held0) release_slot(held0, ev->_Local_data, ev);
          if (!on_stack) try_to_free(args, 0, ev->_cur_frame, ev);
          return nullptr;
        }
        if (reads_constants && filled < 64) {
          borrowed |= 1ul << filled;
          args->value.tree[filled++] = c;
        } else {
          args->value.tree[filled++] = retag(c, nullptr, ev);
        }
      }
    }
    if (j <= nactuals) {
      long left = nactuals - j + 1;
      S_error_ev(ev, "Too many arguments(%ld) in call to \"%s\"; last %ld not matched", nactuals,
                 name, left);
    }
    args->length = filled;
    long save_arg_frame = ev->_quick_arg_frame;
    ev->_quick_arg_frame = cur;
    s_object *fobj = ev->_Local_data;
    /* only the slots of actuals can hold code; a borrowed constant never does */
    long with_actuals = filled < nactuals ? filled : nactuals;
    /* the values behind the slots are kept for a routine that may hand
     * one back (.C and .Fortran never do) */
    bool keep_originals = !reads_constants;
    if (keep_originals) {
      if (filled > few_originals) {
        originals_many.assign(filled, nullptr);
        originals = originals_many.data();
      }
      noriginals = filled;
      for (long k = with_actuals; k < filled; k++) originals[k] = nullptr;
    }
    for (long k = 0; k < with_actuals; k++) {
      if (keep_originals) originals[k] = nullptr;
      if (k < 64 && (borrowed >> k) & 1) continue;
      s_object *slot = s_el(args, k);
      if (!s_is_code(slot)) continue;
      s_object *v = k < 2 && pre[k] ? pre[k] : nullptr;
      bool own_header = false;
      s_object *head = on_stack ? &stack_heads[k] : nullptr; /* (k is below the list's length) */
      if (!v && reads_constants) v = direct_coercion_call(slot, cur, &own_header, head, &rooms[k], ev);
      if (!v) v = eval_in_current(slot, ev); /* the current frame is cur */
      if (keep_originals) originals[k] = v;
      /* the slot is the call's own expression: it stays */
      if (k == 0 && held0) {
        args->value.tree[k] = held0;
      } else if (own_header) {
        args->value.tree[k] = own_slot(v, slot, fobj, ev);
        if (v == head) stack_heads_used |= 1ul << k;
      } else if (head && !v->map && s_is_atomic_mode(v->mode) && !unheld_temporary(v, slot)) {
        *head = *v; /* as s_copy_header copies it */
        args->value.tree[k] = own_slot(head, slot, fobj, ev);
        stack_heads_used |= 1ul << k;
      } else {
        args->value.tree[k] = value_slot(v, slot, fobj, ev);
      }
    }
    ev->_quick_arg_frame = save_arg_frame;
    /* A method's value is settled below like the routine's. */
    if (args->length >= 1 && (routine == reinterpret_cast<s_internal_routine>(S_rcbind) ||
                              !basic_or_no_class(s_el(args, 0), ev) ||
                              (args->length >= 2 && !basic_or_no_class(s_el(args, 1), ev)))) {
      if (on_stack) {
        /* a method may keep its arguments: the list goes where values live */
        s_object *heap = alcvec(S_MODE_LIST, args->length, ev);
        for (long k = 0; k < args->length; k++) {
          s_object *a = stack_tree[k];
          if ((stack_heads_used >> k) & 1) {
            /* the header, with the count it holds, into the frame's storage */
            if (s_is_call_scratch(a)) s_settle_call_scratch(a, ev);
            a = s_copy_header(a, ev);
            a->Type = S_HDR_REFERENCE;
          }
          heap->value.tree[k] = a;
        }
        args = heap;
        on_stack = false;
        stack_heads_used = 0;
      }
      method_value = internal_method_dispatch(call, args, reinterpret_cast<void *>(routine), fun, name, ev);
    }
  }
  const quick_state saved(ev);
  ev->_quick_frame = cur;
  /* (the arguments evaluated since) */
  ev->_sys_index = facts_still_of(facts, fun, internal) ? static_cast<int>(facts->index)
                 : internal->length >= 4 ? static_cast<int>(internal_index(s_el(internal, 3), ev))
                                         : 0;
  ev->_quick_name = const_cast<char *>(name);
  ev->_quick_save = call;
  s_object *value = method_value;
  bool gave_component = false;
  if (!value) {
    if (reads_constants) s_interface_wanted = want;
    if (!reads_constants) s_split_list.list = nullptr;
    value = run_routine(routine, call, args, saved, ev);
    s_interface_wanted = 0;
    gave_component = want && s_interface_gave_component;
    s_interface_gave_component = false;
  }
  if (!value) value = blt_in_NULL;
  /* as.list of atomic data: a list of its own whose components no frame
   * holds and nothing counts (see split_list_as_made) */
  bool split_made = !reads_constants && !method_value && routine == As_vector &&
                    split_list_as_made(value, cur, ev) && !ev->_S_options->Check;
  if (!reads_constants) s_split_list.list = nullptr;
  if (ev->_S_options->Check) {
    char *msg = check_obj(value, ev);
    if (msg) S_error_ev(ev, "Bad value returned by internal code for \"%s\": %s", name, msg);
  }
  s_object *fobj = ev->_Local_data;
  /* .C gave the one component wanted: settled below like any value */
  if (gave_component) {
    component_given = call;
    want = 0;
  }
  if (!special) {
    /* A routine that hands back one of its evaluated arguments gives the
     * value itself, so the slot's header can go with the others. */
    long handed_back = -1;
    /* (.C and .Fortran always give a list of their own) */
    for (long k = 0; k < noriginals && !reads_constants; k++)
      if (originals[k] && value == s_el(args, k)) {
        if (value == originals[k]) unslot(value, ev); /* its own header was the slot */
        value = originals[k];
        handed_back = k;
      }
    /* The value is counted with its components: a routine that builds its
     * result from components of an argument (a subset of a list) must not
     * see them released with the argument. */
    int vdepth = s_has_components(value->mode) ? 1 : 0;
    /* A new value of an atomic mode whose data nobody counts yet cannot
     * share data with an argument (each argument holds a count on its
     * data): raising its count and dropping it again would leave it as it
     * is, so both are skipped. */
    bool fresh = !vdepth && !value->frame && !value->map && s_has_counted_data(value) &&
                 s_data_arena(value->value.Long)->ref_count == 0;
    if (!fresh && uncounted_own_value(value, fobj, ev)) {
      value->frame = nullptr; /* all the count raised and dropped again would do */
      fresh = true;
    }
    if (split_made && handed_back < 0) fresh = true;
    if (handed_back == 0 && args->length == 1 && released_single_slot(value, s_el(args, 0), fobj, ev)) {
      /* done: the slot's count and header went */
    } else if (want && !method_value && plain_routine_list(value, args, want, ev)) {
      s_object *r = settle_routine_list(value, args, borrowed, stack_heads_used, want, fobj, ev);
      if (r != value) {
        value = r;
        component_given = call;
      }
    } else {
    if (!fresh) incr_ref_count(value, vdepth, fobj, ev);
    /* Evaluated arguments hold a reference; every slot header is ours.
     * The slots are released in order, the borrowed ones passed over by
     * their bits (the first 64). */
    long nslots = args->length;
    unsigned long own = (nslots >= 64 ? ~0ul : (1ul << nslots) - 1) & ~borrowed;
    while (own) {
      long k = __builtin_ctzl(own);
      own &= own - 1;
      s_object *a = s_el(args, k);
      if ((stack_heads_used >> k) & 1) release_stack_slot(a, fobj, ev);
      else if (a != value && !release_slot_quickly(a, fobj, ev)) release_slot(a, fobj, ev);
    }
    for (long k = 64; k < nslots; k++) {
      s_object *a = s_el(args, k);
      if (a != value && !release_slot_quickly(a, fobj, ev)) release_slot(a, fobj, ev);
    }
    if (!fresh) do_decr_ref_count(value, vdepth, nullptr, 1, 0, ev);
    }
    /* The argument list, when nothing took it, serves the next quick call. */
    if (!on_stack && (value == args || !s_keep_list(args, ev))) try_to_free(args, 0, ev->_cur_frame, ev);
  }
  saved.restore(ev);
  if (temp) free_header(temp, ev);
  /* the list list(...) made, handed back as it was made: no code ran after */
  if (S_list && routine == S_list && !method_value && value == s_made_list.list &&
      value->value.tree == s_made_list.tree)
    s_made_list.frame = cur;
  return value;
}

s_object *quick_call_rest(s_object *call, s_object *fun, s_object *internal, const char *name,
                          s_internal_routine routine, bool special, long cur, s_object **pre,
                          s_object *held0, s_evaluator *ev, const quick_facts *facts) {
  if (S_interface && routine == S_interface)
    return quick_call_rest_as<true>(call, fun, internal, name, routine, special, cur, pre, held0, ev, facts);
  return quick_call_rest_as<false>(call, fun, internal, name, routine, special, cur, pre, held0, ev, facts);
}
}  // namespace

long no_quick_changes = 0;

void s_set_noquick(char **name, s_int *value, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  init_no_quick();
  void *routine = get_entry(name[0], ev);
  if (!routine) S_error_ev(ev, "Symbol %s not found", name[0]);
  long want = *value;
  *value = 0;
  for (int i = 0; i < kNoQuick; i++) {
    if (no_quick[i] == routine) {
      *value = 1;
      if (want == 0) {
        no_quick[i] = reinterpret_cast<void *>(-1L);
        ++no_quick_changes;
        fun_search_changed();
      }
      forget_no_quick();
      return;
    }
  }
  if (want >= 1) {
    for (int i = 0; i < kNoQuick; i++) {
      if (no_quick[i] == reinterpret_cast<void *>(-1L)) {
        no_quick[i] = routine;
        ++no_quick_changes;
        fun_search_changed();
        forget_no_quick();
        return;
      }
    }
    S_error_ev(ev, "Could not add %s to no_quick list (out of space)\n", name[0]);
  }
}

void quick_close(s_evaluator *ev) {
  ev->_quick_name = nullptr;
  ev->_quick_save = nullptr;
  ev->_quick_frame = 0;
}

long found_in(s_object *container, s_object *obj, int first_only) {
  long count = 0;
  long start = container->Class == s_replace_class ? 1 : 0;
  for (long i = start; i < container->length; i++) {
    s_object *el = s_el(container, i);
    if (!el) continue;
    if (el == obj || (obj->value.Long && el->value.Long == obj->value.Long)) {
      count++;
      if (first_only) return 1;
    } else if (s_has_components(el->mode) && el->value.Long && el->length > 0) {
      long c = found_in(el, obj, first_only);
      count += c;
      if (first_only && c) return 1;
    }
  }
  return count;
}

void rest_err_opt(s_evaluator *ev) {
  ev->_S_options->Err_code = ev->_save_err_opt;
  ev->_interrupt_code = ev->_save_int_opt;
}

s_object *S_do_options_expression(const char *name, s_evaluator *ev) {
  // The options the session set (options() keeps them for the session), as
  // options() itself reads them; else the ones stored with the libraries.
  s_object *opts = session_object(".Options");
  if (!opts) opts = find_data(Dot_options, 1, 0, ev);
  if (!opts) return nullptr;
  s_object *comp = xact_comp(opts, make_name(name, ev), ev);
  if (!comp) return nullptr;
  s_object *expr;
  if (comp->mode == S_MODE_EXPRESSION && comp->length > 0) {
    expr = s_el(comp, 0);
  } else {
    if (comp->mode != S_MODE_NULL)
      S_warning_ev(ev, "Non-expression for options(\"%s\") ignored (mode was %s)", name,
                   token_name(comp->mode, ev));
    return nullptr;
  }
  long cur = ev->_Nframe;
  if (ev->_quick_name && ev->_quick_frame == cur) {
    new_frame(blt_in_empty, ev->_quick_save, nullptr, ev);
    s_object *v = Eval(expr, ev->_Nframe, ev);
    return pop_frame(v, ev);
  }
  return Eval(expr, cur, ev);
}
