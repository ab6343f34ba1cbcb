/*
 * control.cpp — blocks, if, repeat, while, for, break, next and return.
 *
 * A pending return (_ret_vals[n] other than S_void) or a set break or next
 * flag stops every block of the frame at once; loops clear the flags they
 * see.  The default for loop binds its variable to a one-element holder and
 * writes each element into the holder's data, so an atomic sequence costs
 * no allocation per iteration; a new holder is made only when the body kept
 * a reference to the old one.  A loop that runs to its end gives the
 * variable back the value it had before (or none); a loop left by break or
 * return leaves the current element bound.  With storage compaction on, a
 * loop hands its frame's garbage back every so many passes (compact.h).
 */
#include "core/evaluator/control.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "core/builtins/lists.h"
#include "core/databases/lookup.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/compiled.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/match.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/compact.h"
#include "core/memory/quick_alloc.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

namespace {

inline bool stop_pending(s_evaluator *ev, long n) {
  return ev->_ret_vals[n] != S_void || ev->_breaks[n] || ev->_nexts[n];
}

inline bool is_recursive(const s_object *x) { return s_has_components(x->mode); }

/* A list of the basic class, no class of its own. */
inline bool basic_list(const s_object *x, s_evaluator *ev) {
  return !x->Class || x->Class == token_class(S_MODE_LIST, ev);
}

/* Releases a value held by no frame object.  Plain atomic data nobody
 * counts (what a call or an operator handed back) goes at once, as
 * try_to_free would give it back after counting it for the frame and
 * dropping that count; anything else goes through try_to_free. */
__attribute__((noinline)) void release_unheld(s_object *v, int recursive, s_evaluator *ev) {
  long n = ev->_Nframe;
  if (recursive && v->Type == S_HDR_ORDINARY && !v->map && v->value.Long &&
      (unsigned)v->mode <= 20u && (((S_COUNTED_MODE_BITS & S_ATOMIC_MODE_BITS) >> v->mode) & 1u) &&
      !(v->Class && v->Class->name && v->Class->name[0] == 'c') && ev->_S_options &&
      !ev->_S_options->Check) {
    S_arena *a = s_data_arena(v->value.Long);
    s_object *frames = ev->_Frames;
    s_object *fo = n >= 1 && frames && n <= frames->nalloc && frames->value.tree
                       ? frames->value.tree[n - 1]
                       : nullptr;
    if (a && a->Type == S_ARENA_TYPE && a->ref_count == 0 && a->frame > S_MOVE_MARK_LIMIT && fo &&
        fo != cons_frame && fo != ev->_clearing_frame_frame) {
      v->frame = fo;
      S_free_values(v, S_FRAME_NOT_KNOWN, 1, ev);
      return;
    }
  }
  /* A plain list nobody holds (the value of a call that returned a list,
   * thrown away) goes with its components: each is counted for the frame
   * with the list and dropped again, so that those nothing else counts go
   * back too and those another object counts stay.  Without this a loop
   * of such calls keeps every list it threw away until the task ends. */
  if (recursive && v->mode == S_MODE_LIST && v->Type == S_HDR_ORDINARY && !v->map && v->value.tree &&
      v->length > 0 && ev->_S_options && !ev->_S_options->Check && basic_list(v, ev)) {
    S_arena *a = s_data_arena(v->value.Long);
    s_object *frames = ev->_Frames;
    s_object *fo = n >= 1 && frames && n <= frames->nalloc && frames->value.tree
                       ? frames->value.tree[n - 1]
                       : nullptr;
    if (a && a->Type == S_ARENA_TYPE && a->ref_count == 0 && a->frame >= 1 && a->frame <= n && fo &&
        fo != cons_frame && fo != ev->_clearing_frame_frame) {
      incr_ref_count(v, 1, fo, ev);
      decr_ref_count(v, 1, fo, ev);
      return;
    }
  }
  try_to_free(v, recursive, n, ev);
}

/* Releases a value that nobody keeps.  The header a closure call made for
 * its value, when the value is thrown away at once, goes back to its
 * bucket, so that long loops of calls do not fill the frame with headers. */
inline void release(s_object *v, int recursive, s_evaluator *ev) {
  /* the usual value thrown away, one somebody holds, first: whatever the
   * tests below say of S_void and of a freed header, this does nothing for
   * it either */
  if (v && v->frame && v != s_last_call_result) return;
  if (!v || v == S_void || v->Type == S_HDR_FREED) return;
  if (!v->frame) {
    release_unheld(v, recursive, ev);
  } else if (v == s_last_call_result && v->Type == S_HDR_ORDINARY && v->frame == ev->_Local_data) {
    /* Usually a cell of the current bucket, which is frame n's. */
    if (ev->_cur_frame == ev->_Nframe && s_quick_free_header(v, ev)) {
      s_last_call_result = nullptr;
    } else if (in_bucket(v, ev->_Nframe)) {
      s_last_call_result = nullptr;
      free_header(v, ev);
    }
  }
}

/* Marks an expression whose value is thrown away (a loop's body), while it
 * is evaluated, for eval_call, eval_brace or eval_if to take; the mark goes
 * when the evaluation ends, normally or not. */
struct discarded_value {
  explicit discarded_value(s_object *e) { s_discard_call = e; }
  ~discarded_value() { s_discard_call = nullptr; }
  discarded_value(const discarded_value &) = delete;
  discarded_value &operator=(const discarded_value &) = delete;
};

/* discarded_value when `on`, else nothing. */
struct maybe_discarded {
  bool on;
  maybe_discarded(s_object *e, bool mark) : on(mark) {
    if (on) s_discard_call = e;
  }
  ~maybe_discarded() {
    if (on) s_discard_call = nullptr;
  }
  maybe_discarded(const maybe_discarded &) = delete;
  maybe_discarded &operator=(const maybe_discarded &) = delete;
};

/* True for the expressions that take the mark: a call, and a brace or an
 * if, which pass it on to the expression whose value is theirs. */
inline bool takes_mark(const s_object *e) {
  return e->mode == TOK_CALL || e->mode == TOK_LBRACE || e->mode == TOK_IF;
}

/* Evaluates in frame n an expression whose value is thrown away, marked. */
__attribute__((always_inline)) inline s_object *eval_thrown_away(s_object *e, long n, s_evaluator *ev) {
  if (!takes_mark(e)) return eval_here(e, n, ev);
  discarded_value mark(e);
  return eval_here(e, n, ev);
}

/* Takes the mark when it is on e: its value is thrown away. */
inline bool taken_mark(const s_object *e) {
  if (e != s_discard_call) return false;
  s_discard_call = nullptr;
  return true;
}

/* Evaluates a loop's body, or an expression of a brace before its last,
 * in frame n and releases its value. */
__attribute__((always_inline)) inline void eval_body(s_object *body, long n, s_evaluator *ev) {
  release(eval_thrown_away(body, n, ev), 1, ev);
}

/* The truth of a condition.  A single logical that is not NA (what a
 * comparison gives) is read directly; anything else goes through
 * logical_value with its coercions, messages and warnings. */
inline int condition_value(s_object *c, s_object *e, s_evaluator *ev) {
  if (c->mode == S_MODE_LOGICAL && c->length == 1 && c->value.Long && c->value.Long[0] != S_INT_NA)
    return c->value.Long[0] != 0;
  return logical_value(c, e, ev);
}

/* Releases a condition's value.  A fresh atomic vector that nobody holds (a
 * comparison's result) goes back at once, as try_to_free gives it back;
 * anything else goes through release. */
inline void release_condition(s_object *c, s_evaluator *ev) {
  if (c && !c->frame && c->Type == S_HDR_ORDINARY && !c->map && s_is_atomic_mode(c->mode) &&
      !(c->Class && c->Class->name && c->Class->name[0] == 'c')) {
    S_free_values(c, ev->_Nframe, 1, ev);
    return;
  }
  release(c, is_recursive(c), ev);
}

/* The compaction state of a running loop; the boundary block it made goes
 * back when the loop ends normally (an error unwinding through the loop
 * leaves it to the frame's release). */
struct loop_compaction {
  s_loop_compaction state;
  s_evaluator *ev;
  int unwinding = std::uncaught_exceptions();
  loop_compaction(long n, s_evaluator *e) : ev(e) { state.begin(n, e); }
  ~loop_compaction() {
    if (std::uncaught_exceptions() == unwinding) state.end(ev);
  }
  void step(s_object *keep1 = nullptr, s_object *keep2 = nullptr) { state.step(keep1, keep2, ev); }
};

/* The value of a loop that leaves. */
inline s_object *leave(s_evaluator *ev, long n) {
  ev->_breaks[n] = 0;
  return S_void;
}

/* The slot of `name` in frame n's name table, 0 when none. */
long slot_of(s_name *name, long n, s_evaluator *ev) {
  s_name_table *t = ev->_f_tables[n];
  if (!t) return 0;
  return static_cast<long>(name_lookup(name, t, nullptr));
}

/* Element j of an atomic vector into a one-element holder of its mode. */
void put_element(s_object *h, s_object *s, long j) {
  switch (s->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      h->value.Long[0] = s->value.Long[j];
      break;
    case S_MODE_NUMERIC:
      h->value.Double[0] = s->value.Double[j];
      break;
    case S_MODE_SINGLE:
      h->value.Float[0] = s->value.Float[j];
      break;
    case S_MODE_CHARACTER:
      h->value.Char[0] = s->value.Char[j];
      break;
    case S_MODE_COMPLEX:
      h->value.Complex[0] = s->value.Complex[j];
      break;
    case S_MODE_RAW:
      reinterpret_cast<unsigned char *>(h->value.Long)[0] =
          reinterpret_cast<unsigned char *>(s->value.Long)[j];
      break;
    default:
      break;
  }
}

inline bool list_like(const s_object *h) { return h->mode == S_MODE_LIST || h->mode == S_MODE_STRUCTURE; }

/* A reference header for the slot of a loop variable, sharing `h`'s data.
 * A list's components are counted with it, as for any list bound to a
 * name: a replacement through the variable copies the list and counts
 * the components it replaces in the copy down. */
s_object *slot_header(s_object *h, s_name *name, s_evaluator *ev) {
  s_object *r = New_vector(ev);
  *r = *h;
  r->Type = S_HDR_ORDINARY;
  r->frame = nullptr;
  incr_ref_count(r, list_like(r) ? 1 : 0, ev->_Local_data, ev);
  r->Type = S_HDR_REFERENCE;
  r->name = const_cast<char *>(name->text);
  return r;
}

/* Drops the reference the slot header slot_header made held. */
void drop_bound(s_object *v, s_evaluator *ev) {
  if (v && v != unset_variable && v->frame != cons_frame)
    decr_in_frame(v, list_like(v) ? 1 : 0, ev->_Local_data, ev);
}

/* Drops the reference a frame slot held for a value assigned to it: a list
 * whose last reference goes takes its components' counts with it, as
 * assignment over it does. */
void drop_slot(s_object *v, s_evaluator *ev) {
  if (!v || v == unset_variable || v->frame == cons_frame) return;
  bool last = list_like(v) && v->length > 0 && s_has_counted_data(v) && !v->map &&
              quick_ref_count(v->value.Long) == 1;
  decr_in_frame(v, last ? 1 : 0, ev->_Local_data, ev);
}

/* Lets go of the atomic sequence of a for loop that the compiled
 * evaluation ran, as the loop does at its end: counted for the frame and
 * dropped again, so that a sequence nothing else holds (for (i in 1:n))
 * goes back at once, not when the frame ends (a loop inside another kept
 * one a pass of the outer loop), and one that a variable holds stays. */
void release_sequence(s_object *s, bool fresh, s_evaluator *ev) {
  if (s->frame || is_recursive(s)) return;
  s_object *fobj = ev->_Local_data;
  incr_ref_count(s, 0, fobj, ev);
  /* a value a call made for the loop alone goes with its header (for (e in
   * c(1, 2)) inside another loop kept the header a pass of the outer one) */
  if (fresh && s == s_last_call_result) s_last_call_result = nullptr;
  do_decr_ref_count(s, 0, fobj, 1, fresh ? 1 : 0, ev);
}

/* The components of a list that list(...) made straight for a loop's
 * sequence (see s_made_list), kept aside while the list goes: headers of
 * the list's own, which go with it, while their data stays with whoever
 * else holds it (a constant, a variable).  A loop over list(1, 2) inside
 * another kept them a pass of the outer loop. */
struct own_components {
  std::vector<s_object *> headers;
  void take(s_object *list) {
    headers.assign(list->value.tree, list->value.tree + list->length);
  }
  void give_back(s_evaluator *ev) {
    for (s_object *c : headers)
      if (c && c->Type == S_HDR_ORDINARY && !c->map) free_header(c, ev);
  }
};

/* Whether the sequence expression q, a call of list, gave `value` as
 * list(...) made it in frame n, with no code run since that could share
 * its components (a function given the list could have kept some of them
 * in another list, and handed the list back). */
inline bool made_by_list_call(s_object *q, s_object *value, long n, s_evaluator *ev) {
  s_object *f = q->mode == S_MODE_CALL && q->length >= 1 ? s_el(q, 0) : nullptr;
  return f && f->mode == S_MODE_NAME && f->value.name && std::strcmp(f->value.name, "list") == 0 &&
         s_made_list.list == value && s_made_list.tree == value->value.tree && s_made_list.frame == n &&
         value->mode == S_MODE_LIST && !value->map && value->value.tree && ev->_S_options &&
         !ev->_S_options->Check;
}

/* The new for loop: name <- s[[j]] before each iteration. */
s_object *eval_new_for(s_object *e, s_evaluator *ev) {
  long n = ev->_Nframe;
  const char *t = s_el(e, 0)->name;
  s_name *name = make_name(t, ev);
  if ((use_new_for & 0x64) && find_local(name, nullptr, ev))
    std::printf("   Backward compatibility warning: for loop overwriting \"%s\" in frame %ld\n", t, n);
  s_object *s = eval_if_needed(s_el(e, 1), ev);
  if (use_new_for & 4) s = coevec(s, S_MODE_ANY, 0, 0, ev);
  bool fast = !(use_new_for & 32) && s->Class && s->Class->name &&
              std::strcmp(s->Class->name, "integer") == 0;
  long k = s->length;
  if (!fast && !(use_new_for & 4)) {
    s_object *q = s;
    if ((s_is_code(s) && s->mode != S_MODE_EXPRESSION) || s->mode == S_MODE_MISSING)
      q = CALL_1("Quote", s);
    k = long_value(Eval(CALL_1("length", q), n, ev), nullptr, ev);
  }
  if (use_new_for & 2) std::printf("Using new FOR code, name=%s, #iterations=%ld\n", t, k);
  s_object *a = alcvec(TOK_ASSIGN, 2, ev);
  a->value.tree[0] = make_name_object(name, ev);
  s_object *holder = nullptr;
  s_object *p = nullptr;
  if (fast) {
    holder = alcvec(S_MODE_INTEGER, 1, ev);
    a->value.tree[1] = holder;
  } else {
    p = alcvec(S_MODE_INTEGER, 1, ev);
    s_object *sub = CALL_2("[[", s, p);
    a->value.tree[1] = sub;
  }
  incr_ref_count(a, 1, ev->_Local_data, ev);
  loop_compaction compaction(n, ev);
  for (long j = 1; j <= k; j++) {
    if (fast) {
      if (get_ref_count(holder, ev) <= 2) {
        holder->value.Long[0] = s->value.Long[j - 1];
      } else {
        holder = alcvec(S_MODE_INTEGER, 1, ev);
        holder->value.Long[0] = s->value.Long[j - 1];
        a->value.tree[1] = holder;
        incr_ref_count(holder, 0, ev->_Local_data, ev);
      }
    } else {
      p->value.Long[0] = j;
    }
    if (use_new_for & 2) {
      std::printf("  i=%ld (out of %ld)\n", j, k);
      std::fflush(stdout);
    }
    Eval(a, n, ev);
    eval_body(s_el(e, 2), n, ev);
    ev->_nexts[n] = 0;
    if (ev->_ret_vals[n] != S_void || ev->_breaks[n]) break;
    compaction.step(s, a);
  }
  return leave(ev, n);
}

}  // namespace

s_object *eval_brace(s_object *e, s_evaluator *ev) {
  long n = ev->_Nframe;
  bool thrown_away = taken_mark(e);
  s_object *value = S_void;
  long len = e->length;
  for (long i = 0; i + 1 < len; i++) {
    eval_body(s_el(e, i), n, ev);
    if (stop_pending(ev, n)) return S_void;
  }
  if (len > 0) {
    s_object *last = s_el(e, len - 1);
    value = thrown_away ? eval_thrown_away(last, n, ev) : eval_here(last, n, ev);
    if (stop_pending(ev, n)) return S_void;
  }
  return value;
}

s_object *eval_if(s_object *e, s_evaluator *ev) {
  long n = ev->_Nframe;
  bool thrown_away = taken_mark(e);
  s_object *c = eval_here(s_el(e, 0), n, ev);
  int t = 0;
  if (ev->_ret_vals[n] == S_void) t = condition_value(c, e, ev);
  release_condition(c, ev);
  s_object *branch = nullptr;
  if (t)
    branch = s_el(e, 1);
  else if (ev->_ret_vals[n] == S_void && e->length > 2)
    branch = s_el(e, 2);
  if (!branch) return blt_in_NULL;
  return thrown_away ? eval_thrown_away(branch, n, ev) : eval_here(branch, n, ev);
}

s_object *eval_repeat(s_object *e, s_evaluator *ev) {
  compiled_guard cguard;
  if (compiled_loop(e, nullptr, cguard, ev)) return S_void;
  long n = ev->_Nframe;
  s_object *body = s_el(e, 0);
  loop_compaction compaction(n, ev);
  for (;;) {
    if (WhileEvaluatingCallback) WhileEvaluatingCallback();  // a GUI's interrupt poll
    eval_body(body, n, ev);
    if (ev->_ret_vals[n] != S_void || ev->_breaks[n]) return leave(ev, n);
    ev->_nexts[n] = 0;
    compaction.step();
  }
}

s_object *eval_while(s_object *e, s_evaluator *ev) {
  long n = ev->_Nframe;
  s_object *cond = s_el(e, 0);
  s_object *body = s_el(e, 1);
  s_object *c = eval_here(cond, n, ev);
  compiled_guard cguard;
  loop_compaction compaction(n, ev);
  for (bool first = true;; first = false) {
    if (WhileEvaluatingCallback) WhileEvaluatingCallback();  // a GUI's interrupt poll
    if (!condition_value(c, e, ev)) return leave(ev, n);
    if (ev->_ret_vals[n] != S_void) return leave(ev, n);
    if (first && compiled_loop(e, nullptr, cguard, ev)) return leave(ev, n);
    if (use_new_while == 0) {
      s_object *fobj = ev->_Local_data;
      bool counted = !c->frame && s_has_counted_data(c);
      if (counted) incr_ref_count(c, is_recursive(c), fobj, ev);
      eval_body(body, n, ev);
      if (counted) decr_ref_count(c, is_recursive(c), fobj, ev);
    } else if (use_new_while == 1) {
      release_condition(c, ev);
      eval_body(body, n, ev);
    } else {
      S_error_ev(ev, "Bad value (%ld) for use_new_while", use_new_while);
    }
    if (ev->_ret_vals[n] != S_void || ev->_breaks[n]) return leave(ev, n);
    ev->_nexts[n] = 0;
    compaction.step();
    c = eval_here(cond, n, ev);
  }
}

/* The passes of a for loop over an integer sequence s from pass j on,
 * while each is the plain case of the general pass: the variable's slot
 * (slot i of frame n) still holds the loop's header `bound` and the body
 * kept none of the holder h's data (its count is at most last_count), so a
 * pass writes the next element into h, evaluates the body and steps the
 * compaction, as the general pass does then.  Apart, so that the few values
 * a pass needs stay in registers.  Returns the first pass not run here (k
 * when none is left); *early is set when the body returned or broke out. */
static __attribute__((noinline)) long integer_passes(long j, long k, long n, long i, s_object *s, s_object *h,
                                              const s_object *bound, long &last_count, s_object *body,
                                              s_object *saved, loop_compaction &compaction, bool &early,
                                              s_evaluator *ev) {
  /* whether the body takes the mark of a value thrown away, told once: an
   * expression under evaluation is never changed in place, so its mode
   * stays */
  const bool mark = takes_mark(body);
  /* The data of the sequence and of the holder, read once: both headers
   * are the loop's own, which only the general pass changes, and neither
   * block can go while the passes run (the loop counts the sequence, the
   * variable's slot counts the holder's data; compaction frees only what
   * nobody counts). */
  const s_int *seq = s->value.Long;
  s_int *held = h->value.Long;
  S_arena *ar = s_data_arena(held);
  for (; j < k; j++) {
    if (s_el(s_frame_obj(ev, n), i - 1) != bound) return j;
    if (ar->ref_count > last_count) return j;
    held[0] = seq[j];
    last_count = ar->ref_count;
    if (WhileEvaluatingCallback) WhileEvaluatingCallback();  // a GUI's interrupt poll
    {
      maybe_discarded m(body, mark);
      release(eval_here(body, n, ev), 1, ev); /* eval_body */
    }
    if (ev->_ret_vals[n] != S_void || ev->_breaks[n]) {
      early = true;
      return j;
    }
    ev->_nexts[n] = 0;
    /* (a loop that does not compact counts no passes: nothing reads the
     * count, and nothing switches compaction on once the loop began) */
    if (compaction.state.on) compaction.step(s, saved);
  }
  return k;
}

/* integer_passes of a loop whose body is l[[v]] <- c of its own variable v
 * (s_plan_loop_element_write told so): each pass writes c the quick way
 * when it can, else evaluates the body as integer_passes does.  Apart, so
 * that the loop of every other body stays as it is. */
static __attribute__((noinline)) long element_write_passes(long j, long k, long n, long i, s_object *s,
                                                           s_object *h, const s_object *bound, long &last_count,
                                                           s_object *body, s_object *saved,
                                                           loop_compaction &compaction, bool &early,
                                                           s_loop_element_plan &write, s_evaluator *ev) {
  /* the sequence's and the holder's data read once, as integer_passes does */
  const s_int *seq = s->value.Long;
  s_int *held = h->value.Long;
  S_arena *ar = s_data_arena(held);
  /* the last pass wrote l[[i]] <- c the quick way and nothing else ran since */
  bool written = false;
  for (; j < k; j++) {
    if (s_el(s_frame_obj(ev, n), i - 1) != bound) return j;
    if (ar->ref_count > last_count) return j;
    held[0] = seq[j];
    last_count = ar->ref_count;
    if (WhileEvaluatingCallback) {
      WhileEvaluatingCallback();  // a GUI's interrupt poll
      written = false;
    }
    /* l[[i]] <- c written the quick way leaves a value nobody is to release;
     * else the body the usual way (an assignment takes no mark) */
    if (written ? s_loop_element_write_next(write, ev) : s_loop_element_write(write, n, ev)) {
      written = true;
    } else {
      written = false;
      release(eval_here(body, n, ev), 1, ev); /* eval_body */
    }
    if (ev->_ret_vals[n] != S_void || ev->_breaks[n]) {
      early = true;
      return j;
    }
    ev->_nexts[n] = 0;
    if (compaction.state.on) {
      compaction.step(s, saved);
      written = false;
    }
  }
  return k;
}

s_object *eval_for(s_object *e, s_evaluator *ev) {
  if (use_new_for & 1) return eval_new_for(e, ev);
  long n = ev->_Nframe;
  s_object *var = s_el(e, 0);
  s_name *name = make_name(var->name ? var->name : "", ev);
  s_made_list.list = nullptr;
  s_object *evaluated = eval_if_needed(s_el(e, 1), ev);
  s_object *s = coevec(evaluated, S_MODE_ANY, 0, 0, ev);
  /* the sequence's header is the loop's own: one it made over a
   * variable's value, or the value a call gave for the loop alone */
  bool own_sequence_header = false, fresh_sequence = false;
  bool rec = is_recursive(s);
  long k = s->length;
  if (k == 0) return leave(ev, n);
  compiled_guard cguard;
  if (compiled_loop(e, s, cguard, ev)) {
    release_sequence(s, s == evaluated && s->Type == S_HDR_ORDINARY, ev);
    return leave(ev, n);
  }
  own_components made;
  bool made_for_loop = false;
  compiled_name_assigned(name); /* bound to the elements for a while */
  s_object *fobj = ev->_Local_data;
  if (rec) {
    fresh_sequence = s == evaluated && !s->frame && s->Type == S_HDR_ORDINARY;
    made_for_loop = fresh_sequence && made_by_list_call(s_el(e, 1), s, n, ev);
    /* The elements are held for the whole loop, a list's components with
     * it: the sequence may be a list nothing else holds (for (e in
     * list(x, y))) while the body lets go of what its elements share. */
    s_object *copy = alcvec(S_MODE_LIST, k, ev);
    for (long j = 0; j < k; j++) {
      s_object *el = s_el(s, j);
      copy->value.tree[j] = el;
      if (el) incr_ref_count(el, list_like(el) ? 1 : 0, fobj, ev);
    }
    s = copy;
  } else {
    /* A variable's value is read through a header of the loop's own: a
     * replacement of the variable in the body (x[k] <- v, which copies the
     * data the loop counts) rewrites the variable's header in place, and
     * the loop must go on reading, and at the end let go of, the old data. */
    if (s->frame) {
      s = s_header_for_object(s, nullptr, ev);
      own_sequence_header = true;
    } else {
      fresh_sequence = s == evaluated && s->Type == S_HDR_ORDINARY;
    }
    incr_ref_count(s, 0, fobj, ev);
  }
  /* The variable's slot; the value it held before the loop is kept aside
   * with the reference its slot held. */
  long i = slot_of(name, n, ev);
  if (!i) {
    set_in_frame(n, unset_variable, name, ev);
    i = slot_of(name, n, ev);
    if (!i) S_error_ev(ev, "internal error: can't find index variable \"%s\" in frame", name->text);
  }
  fobj = s_frame_obj(ev, n);
  s_object *saved = i <= fobj->length ? s_el(fobj, i - 1) : unset_variable;
  if (i > fobj->length) {
    set_in_frame(n, unset_variable, name, ev);
    fobj = s_frame_obj(ev, n);
  }
  s_object *h = nullptr;
  if (!rec) {
    h = alcvec(s->mode, 1, ev);
    h->name = const_cast<char *>(name->text);
  }
  s_object *bound = nullptr; /* the header in the slot that the loop made */
  bool reassigned = false;
  bool early = false;
  long last_count = 0;
  s_object *body = s_el(e, 2);
  s_loop_element_plan element_write;
  bool element_body =
      !rec && s->mode == S_MODE_INTEGER && s_plan_loop_element_write(element_write, body, name, n, ev);
  loop_compaction compaction(n, ev);
  for (long j = 0; j < k; j++) {
    if (!rec && bound && s->mode == S_MODE_INTEGER) {
      j = element_body
              ? element_write_passes(j, k, n, i, s, h, bound, last_count, body, saved, compaction, early,
                                     element_write, ev)
              : integer_passes(j, k, n, i, s, h, bound, last_count, body, saved, compaction, early, ev);
      if (early || j >= k) break;
    }
    fobj = s_frame_obj(ev, n);
    s_object *cur = s_el(fobj, i - 1);
    if (bound && cur != bound) {
      /* The body assigned to the variable. */
      reassigned = true;
      drop_slot(cur, ev);
      bound = nullptr;
      if (!rec) {
        /* The assignment let go of the slot's reference to the holder's data
         * (freeing it when that was the last one), so the next element goes
         * into new data. */
        s_object *fresh = alcvec(s->mode, 1, ev);
        h->value = fresh->value;
        h->nalloc = fresh->nalloc;
        free_header(fresh, ev);
      }
    }
    if (!rec) {
      if (bound && s_data_arena(h->value.Long)->ref_count > last_count) {
        /* The body kept the loop value: the next element needs a new holder.
         * The kept data stays with whoever holds it; the old holder and slot
         * headers are the loop's own and go back to their bucket. */
        drop_bound(bound, ev);
        free_header(bound, ev);
        bound = nullptr;
        s_object *fresh = alcvec(s->mode, 1, ev);
        h->value = fresh->value;
        h->nalloc = fresh->nalloc;
        free_header(fresh, ev);
      }
      if (s->mode == S_MODE_INTEGER)
        h->value.Long[0] = s->value.Long[j];
      else
        put_element(h, s, j);
      if (!bound) {
        bound = slot_header(h, name, ev);
        s_frame_obj(ev, n)->value.tree[i - 1] = bound;
      }
      last_count = s_data_arena(h->value.Long)->ref_count;
    } else {
      if (bound) {
        /* the slot's header of the last element is the loop's own */
        drop_bound(bound, ev);
        free_header(bound, ev);
      }
      bound = slot_header(s_el(s, j), name, ev);
      s_frame_obj(ev, n)->value.tree[i - 1] = bound;
    }
    if (WhileEvaluatingCallback) WhileEvaluatingCallback();  // a GUI's interrupt poll
    eval_body(body, n, ev);
    if (ev->_ret_vals[n] != S_void || ev->_breaks[n]) {
      early = true;
      break;
    }
    ev->_nexts[n] = 0;
    compaction.step(s, saved);
  }
  fobj = s_frame_obj(ev, n);
  s_object *cur = s_el(fobj, i - 1);
  if (bound && cur != bound) {
    reassigned = true;
    bound = nullptr;
  }
  if (reassigned && saved != unset_variable) {
    std::printf(
        "WARNING: reassigned for loop index variable (%s) in body of loop and index variable "
        "masked previously defined variable\n",
        name->text);
    std::fflush(stdout);
  }
  compiled_name_assigned(name);
  if (early) {
    /* The variable keeps the current element; the old value is let go. */
    drop_slot(saved, ev);
  } else {
    if (bound) {
      /* the slot's header the loop made goes with the slot's reference */
      drop_bound(cur, ev);
      if (cur->Type != S_HDR_FREED) free_header(cur, ev);
    } else {
      drop_slot(cur, ev);
    }
    s_frame_obj(ev, n)->value.tree[i - 1] = saved;
  }
  /* What the loop made for itself goes back now, not when the frame ends
   * (a loop inside another would keep it for every pass of the outer
   * one): the holder's header (its data went with the slot's last
   * reference, or stays with whoever kept it), the list of the elements,
   * and the sequence's header when it is the loop's own. */
  if (h) free_header(h, ev);
  if (rec) {
    for (long j = 0; j < k; j++) {
      s_object *el = s_el(s, j);
      if (el) decr_in_frame(el, list_like(el) ? 1 : 0, s_frame_obj(ev, n), ev);
    }
    S_free_values(s, S_FRAME_NOT_KNOWN, 1, ev);
    /* a list a call made for the loop alone goes as a value thrown away,
     * and one list(...) made, once it is gone, with its headers */
    if (made_for_loop) made.take(evaluated);
    if (fresh_sequence) release_unheld(evaluated, 1, ev);
    if (made_for_loop && evaluated->Type == S_HDR_FREED) made.give_back(ev);
  } else if (own_sequence_header) {
    decr_in_frame(s, 0, s_frame_obj(ev, n), ev);
    free_header(s, ev);
  } else {
    do_decr_ref_count(s, 0, s_frame_obj(ev, n), 1, fresh_sequence ? 1 : 0, ev);
  }
  return leave(ev, n);
}

s_object *eval_return(s_object *e, s_evaluator *ev) {
  long n = ev->_Nframe;
  s_object *value;
  if (e->length == 0) {
    value = blt_in_NULL;
    if (n > 1 && ev->_parent_frame[n] == 1) set_in_frame(1, blt_in_FALSE, Dot_auto_print, ev);
  } else if (e->length == 1) {
    value = Eval(s_el(e, 0), n, ev);
  } else {
    s_object *call = alcvec(S_MODE_CALL, e->length + 1, ev);
    call->value.tree[0] = make_name_object(make_name("list", ev), ev);
    for (long i = 0; i < e->length; i++) {
      s_object *a = s_el(e, i);
      if (a->mode == TOK_EQ_ASSIGN && a->length == 2 && s_el(a, 0)->mode == S_MODE_NAME) {
        /* name = value among the arguments is the value under that tag */
        s_object *h = New_vector(ev);
        *h = *s_el(a, 1);
        h->Type = S_HDR_ORDINARY;
        h->name = s_el(a, 0)->value.name;
        a = h;
      }
      call->value.tree[i + 1] = a;
    }
    value = Eval(call, n, ev);
  }
  set_precious(value, ev->_Local_data, ev);
  ev->_ret_vals[n] = value;
  return S_void;
}
