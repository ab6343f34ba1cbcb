/*
 * frames.cpp — evaluation frames and the opening and closing of the
 * evaluator around a task.
 *
 * The per-frame stacks are vectors allocated once in the evaluator's own
 * storage frame with room for `capacity` frames; their lengths follow the
 * number of frames in use.  A frame object (the header in _Frames) is made
 * once per frame number and keeps its identity: opening a frame copies a
 * fresh list header into it, closing it copies the NULL object's header
 * back, which marks the frame inactive.
 *
 * Local variables of a call frame start unset; a formal's slot stays unset
 * until the argument is first used, when find_local evaluates the actual
 * (in the caller's frame) or the default (in the frame itself) and stores
 * the value in the slot, so each argument is evaluated at most once.
 *
 * A closure call's frame (new_call_frame) takes its slots and its argument
 * list from the list blocks and bucket its depth kept from the previous
 * call, and records what it took (its lease); closing, the frame gives
 * them back by comparing its chain with the lease, and looks the blocks
 * over again only when the chain changed (alloc.cpp).  A value that is a
 * built-in constant, or plain numbers whose data the parent or an older
 * frame holds, leaves the frame without the general walk of move_value.
 */
#include "core/evaluator/compiled.h"
#include "core/evaluator/debug/profile.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/signals.h"
#include "core/evaluator/tasks.h"
#include "core/connections/clipboard.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/builtins/lists.h"
#include "core/databases/frame_objects.h"
#include "core/databases/lookup.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/match.h"
#include "core/evaluator/restart.h"
#include "core/evaluator/substitute.h"
#include "core/memory/alloc.h"
#include "core/memory/heap.h"
#include "core/memory/index_table.h"
#include "core/memory/move.h"
#include "core/memory/quick_alloc.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

long fix_bug18805 = 1;
long fix_bug28203 = 1;
long on_stop_use_cur_frame = 1;
long use_new_for = 0;
long use_new_while = 1;

s_object *blt_in_Dots;
s_name *dot_names[16];
s_name *Dot_generic, *Dot_method, *Dot_groups, *Dot_class, *Dot_group, *Dot_signature,
    *Dot_options, *Dot_first, *Dot_first_sys, *Dot_last, *Dot_last_sys, *Dot_last_value,
    *Dot_auto_print, *Dot_last_expr;

namespace {

/* Exchange of a behaviour switch: old value out, new one in unless negative. */
void exchange_switch(long &sw, s_int *value) {
  long old = sw;
  if (value && *value >= 0) sw = *value;
  if (value) *value = old;
}

/* A permanent marker header of a mode without data (Type 279). */
s_object *make_marker(int mode, s_evaluator *ev) {
  s_object *h = New_vector(ev);
  h->mode = mode;
  h->Class = token_class(mode, ev);
  h->length = 0;
  h->nalloc = 0;
  h->value.Long = nullptr;
  h->frame = cons_frame;
  h->Type = S_HDR_REFERENCE;
  return h;
}

/* A list (or integer vector) of `k` elements with length 0, made permanent. */
s_object *make_stack(int mode, long k, s_evaluator *ev) {
  s_object *v = alcvec(mode, k, ev);
  v->length = 0;
  set_perm_ref(v, cons_frame, ev);
  return v;
}

/* The no-free-header flags cover every frame number the stacks have room
 * for, whether in use or not (the header allocator reads flag n for storage
 * frame n): their length is their room, set when they are made or grow. */
void cover_all_frames(s_object *flags) {
  long room = flags->nalloc;
  for (long i = flags->length; i < room; i++) flags->value.Long[i] = 0;
  flags->length = room;
}

/* Takes the 1-based views of the per-frame vectors again after they grew. */
void take_views(s_evaluator *ev) {
  ev->_ret_vals = ev->_ret_stack->value.tree - 1;
  ev->_f_args = ev->_args_stack->value.tree - 1;
  ev->_parent_frame = ev->_Parent->value.Long - 1;
  ev->_breaks = ev->_break_stack->value.Long - 1;
  ev->_nexts = ev->_next_stack->value.Long - 1;
  ev->_C_specials = ev->_C_assign->value.tree;
}

/* A fresh header copied from the NULL object: an inactive frame object. */
s_object *inactive_frame_object(s_evaluator *ev) {
  s_object *h = New_vector(ev);
  *h = *blt_in_NULL;
  h->Type = S_HDR_ORDINARY;
  h->frame = nullptr;
  return h;
}

/* Sets the length of every per-frame vector that follows the frame count. */
__attribute__((always_inline)) inline void set_stack_lengths(long n, int all, s_evaluator *ev) {
  ev->_Frames->length = n;
  ev->_call_stack->length = n;
  ev->_ret_stack->length = n;
  ev->_Parent->length = n;
  ev->_break_stack->length = n;
  ev->_next_stack->length = n;
  ev->_N_call_args->length = n;
  if (all) {
    ev->_args_stack->length = n;
    ev->_fun_stack->length = n;
    ev->_match_stack->length = n;
    ev->_On_stop->length = n;
    ev->_C_on_stop->length = n;
    ev->_C_assign->length = n;
  }
}

/* True when the object is set to something (not null, void or missing). */
inline bool is_set(s_object *x) { return x && x != S_void && x->mode != S_MODE_MISSING; }

/* The header a value of frame `from` gets in its parent (the current
 * frame), as move_value would give it, when the value is of an atomic mode
 * without strings and its data lies either in the parent's storage or an
 * older frame's (or is permanent data of the session, a database or the
 * permanent frame, which may be strings), or in a block of its own in frame `from`
 * (*own is then set: the block must go over to the parent); null for every
 * other value, which takes move_value and cleanup_value. */
s_object *plain_result_header(s_object *h, long from, s_object *fobj, bool *own, s_evaluator *ev) {
  if (!h || h->map || !h->value.Long) return nullptr;
  bool chars = h->mode == S_MODE_CHARACTER;
  if (!chars && (h->mode < S_MODE_LOGICAL || h->mode > S_MODE_NUMERIC)) return nullptr;
  if (ev->_S_options->Check || !S_is_env_header_fix()) return nullptr;
  S_arena *a = s_data_arena(h->value.Long);
  long cur = ev->_cur_frame;
  if (a->Type != S_ARENA_TYPE || cur >= from || cur < 1) return nullptr;
  /* Data of the session, a database or the permanent frame counts only when
   * no count can release it (dropping the frame's references could give
   * it back otherwise). */
  if (a->frame < 1 && (a->ref_count >= 0 || a->frame <= S_MOVE_MARK_LIMIT)) return nullptr;
  /* strings: only permanent ones, whose texts are permanent too */
  if (chars && a->frame >= 1) return nullptr;
  *own = a->frame == from;
  if (*own) {
    if (a->self != a || a->ref_count < 0 || fobj->Class == s_replace_class) return nullptr;
  } else if (a->frame > cur) {
    return nullptr;
  }
  s_object *result = h;
  if (*own || h->Type == S_HDR_REFERENCE || h->frame != get_frame_pointer(a->frame, ev) ||
      !in_bucket(h, a->frame)) {
    /* s_header_for_object for the current frame, which it is already */
    result = s_copy_header(h, ev);
    if (h->frame) result->frame = s_frame_obj(ev, cur);
  }
  if (result->name && !(Empty_name && result->name == Empty_name->text) && !as_s_name(result->name))
    result->name = const_cast<char *>(make_name(result->name, ev)->text);
  return result;
}

/* A name of a header interned, as the move of a value interns it. */
inline void intern_header_name(s_object *h, s_evaluator *ev) {
  if (h->name && !(Empty_name && h->name == Empty_name->text) && !as_s_name(h->name))
    h->name = const_cast<char *>(make_name(h->name, ev)->text);
}

/* The value of frame `from` moved into its parent (the current frame) as
 * move_value and cleanup_value would move it, for a plain list (no
 * attributes, at most 16 components) whose block and whose components'
 * blocks are all the frame's own, one block each, and whose components are
 * logical, integer, single or numeric vectors: every block goes over to the
 * parent, the list and each component get a header of the parent, and the
 * blocks' counts are set to 0 once the frame's references have gone (the
 * caller does that, through *blocks).  Null, with nothing done, for any
 * other value. */
s_object *plain_list_result(s_object *h, long from, s_object *fobj, S_arena **blocks, long *nblocks,
                            s_evaluator *ev) {
  constexpr long most = 16;
  if (!h || h->mode != S_MODE_LIST || h->map || !h->value.tree || h->length < 1 || h->length > most ||
      h->Type == S_HDR_FREED)
    return nullptr;
  if (ev->_S_options->Check || !S_is_env_header_fix() || fobj->Class == s_replace_class) return nullptr;
  long cur = ev->_cur_frame;
  if (cur >= from || cur < 1) return nullptr;
  S_arena *la = s_data_arena(h->value.Long);
  if (la->Type != S_ARENA_TYPE || la->frame != from || la->self != la || la->ref_count < 0) return nullptr;
  long k = h->length;
  for (long i = 0; i < k; i++) {
    s_object *c = h->value.tree[i];
    if (!c || c->map || !c->value.Long || c->mode < S_MODE_LOGICAL || c->mode > S_MODE_NUMERIC ||
        c->Type == S_HDR_FREED || c->frame == cons_frame)
      return nullptr;
    S_arena *a = s_data_arena(c->value.Long);
    if (a->Type != S_ARENA_TYPE || a->frame != from || a->self != a || a->ref_count < 0 || a == la)
      return nullptr;
    for (long j = 0; j < i; j++)
      if (blocks[j] == a) return nullptr;
    blocks[i] = a;
  }
  blocks[k] = la;
  *nblocks = k + 1;
  for (long i = 0; i <= k; i++) move_arena(blocks[i], ev, nullptr);
  s_object *result = s_copy_header(h, ev);
  result->frame = nullptr;
  for (long i = 0; i < k; i++) {
    s_object *c = s_copy_header(h->value.tree[i], ev);
    c->frame = nullptr;
    intern_header_name(c, ev);
    result->value.tree[i] = c;
  }
  intern_header_name(result, ev);
  return result;
}

/* True for the permanent NULL and the built-in constants (TRUE, FALSE, NA,
 * NaN, Inf) while they are the permanent objects they were made as: a
 * header of the permanent frame whose data no count can release.  Such a
 * value leaves a frame as it is, which is what move_value would decide for
 * it after walking it. */
inline bool is_builtin_constant(s_object *h) {
  if (h == blt_in_NULL) return true;
  if (h != blt_in_TRUE && h != blt_in_FALSE && h != blt_in_NA && h != blt_in_NaN && h != blt_in_Inf)
    return false;
  if (h->frame != cons_frame || h->map || h->Type == S_HDR_REFERENCE || !h->value.Long ||
      h->mode < S_MODE_LOGICAL || h->mode > S_MODE_NUMERIC)
    return false;
  if (h->name && !(Empty_name && h->name == Empty_name->text)) return false;
  S_arena *a = s_data_arena(h->value.Long);
  return a->Type == S_ARENA_TYPE && a->ref_count < 0 && a->frame == S_FRAME_PERMANENT;
}

/* Resets the frame object of frame i to an inactive one. */
void deactivate(long i, s_evaluator *ev) {
  s_object *f = s_frame_obj(ev, i);
  *f = *blt_in_NULL;
  f->Type = S_HDR_ORDINARY;
  f->frame = nullptr;
}

}  // namespace

void s_set_fix_bug18805(s_int *value) { exchange_switch(fix_bug18805, value); }
void s_set_fix_bug28203(s_int *value) { exchange_switch(fix_bug28203, value); }
void s_set_on_stop_use_cur_frame(s_int *value) { exchange_switch(on_stop_use_cur_frame, value); }
void s_set_use_new_for(s_int *value) { exchange_switch(use_new_for, value); }
void s_set_use_new_while(s_int *value) { exchange_switch(use_new_while, value); }

/* Allocates the frame stacks of `ev`, allocating through `current`. */
void frames_init(s_evaluator *ev, s_evaluator *current) {
  long prev = set_alloc(ev->_thread_storage_frame, current);
  if (ev == current) {
    unset_variable = make_marker(S_MODE_UNKNOWN, current);
    missing_argument = make_marker(S_MODE_MISSING, current);
    blt_in_empty = alcvec(S_MODE_LIST, 0, current);
    set_perm_ref(blt_in_empty, cons_frame, current);
    s_name *dots = make_name("...", current);
    blt_in_Dots = New_vector(current);
    *blt_in_Dots = *reinterpret_cast<s_object *>(dots);
    blt_in_Dots->frame = cons_frame;
  }
  long k = current->_max_frames;
  ev->_Frames = alcvec(S_MODE_LIST, k, current);
  for (long i = 0; i < k; i++) ev->_Frames->value.tree[i] = inactive_frame_object(current);
  ev->_Frames->length = 0;
  set_perm_ref(ev->_Frames, cons_frame, current);
  ev->_call_stack = make_stack(S_MODE_LIST, k, current);
  ev->_ret_stack = make_stack(S_MODE_LIST, k, current);
  ev->_On_stop = make_stack(S_MODE_LIST, k, current);
  ev->_fun_stack = make_stack(S_MODE_LIST, k, current);
  ev->_args_stack = make_stack(S_MODE_LIST, k, current);
  ev->_match_stack = make_stack(S_MODE_LIST, k, current);
  ev->_C_on_stop = make_stack(S_MODE_LIST, k, current);
  ev->_C_assign = make_stack(S_MODE_LIST, k, current);
  ev->_Parent = make_stack(S_MODE_INTEGER, k, current);
  ev->_break_stack = make_stack(S_MODE_INTEGER, k, current);
  ev->_next_stack = make_stack(S_MODE_INTEGER, k, current);
  ev->_N_call_args = make_stack(S_MODE_INTEGER, k, current);
  ev->_no_free_headers_in_any_bucket = make_stack(S_MODE_INTEGER, k, current);
  cover_all_frames(ev->_no_free_headers_in_any_bucket);
  take_views(ev);
  ev->_call_names = static_cast<char **>(S_ok_calloc(k + 1, sizeof(char *), current));
  ev->_frame_jmp = reinterpret_cast<jmp_buf **>(S_ok_calloc(k + 1, sizeof(long), current));
  if (!ev->_f_tables)
    ev->_f_tables = static_cast<s_name_table **>(S_ok_calloc(k + 1, sizeof(s_name_table *), current));
  restart_table_grow(ev->_Frames->nalloc + 1);
  if (ev == current) {
    init_dots(current);
    reset_replace_functions(current);
    Dot_generic = make_name(".Generic", current);
    Dot_method = make_name(".Method", current);
    Dot_groups = make_name(".GroupsList", current);
    Dot_class = make_name(".Class", current);
    Dot_group = make_name(".Group", current);
    Dot_signature = make_name(".Signature", current);
    Dot_frame_attrs = make_name(".Frame.attrs", current);
    Dot_options = make_name(".Options", current);
    Dot_first = make_name(".First", current);
    Dot_first_sys = make_name(".First.Sys", current);
    Dot_last = make_name(".Last", current);
    Dot_last_sys = make_name(".Last.Sys", current);
    Dot_last_value = make_name(".Last.value", current);
    Dot_auto_print = make_name(".Auto.print", current);
    Dot_last_expr = make_name(".Last.expr", current);
  } else {
    ev->_cur_frame = 1;
  }
  set_alloc(prev, current);
  ev->_Nframe = 1;
  ev->_Frames->length = 1;
}

/* Grows every per-frame stack: to 32 frames from below 22, else by 10. */
void xpd_frames(s_evaluator *ev) {
  s_options *op = ev->_S_options;
  int check = op ? op->Check : 0;
  if (op) op->Check = 0;
  long old_cap = ev->_Frames->nalloc;
  long cap = old_cap < 22 ? 32 : old_cap + 10;
  long keep_len = ev->_Frames->length;
  long prev = set_alloc(ev->_thread_storage_frame, ev);
  xpand(ev->_Frames, cap, ev);
  for (long i = old_cap; i < cap; i++) ev->_Frames->value.tree[i] = inactive_frame_object(ev);
  set_alloc(cap, ev); /* makes the storage tables cover every frame up to cap */
  set_alloc(ev->_thread_storage_frame, ev);
  s_object *stacks[] = {ev->_call_stack, ev->_ret_stack, ev->_Parent, ev->_N_call_args,
                        ev->_On_stop, ev->_C_on_stop, ev->_fun_stack, ev->_args_stack,
                        ev->_match_stack, ev->_C_assign, ev->_break_stack, ev->_next_stack,
                        ev->_no_free_headers_in_any_bucket};
  for (s_object *v : stacks) {
    long len = v->length;
    xpand(v, cap, ev);
    v->length = len;
  }
  cover_all_frames(ev->_no_free_headers_in_any_bucket);
  take_views(ev);
  ev->_call_names = static_cast<char **>(S_ok_realloc(ev->_call_names, (cap + 1) * sizeof(char *), ev));
  ev->_frame_jmp = reinterpret_cast<jmp_buf **>(
      S_ok_realloc(ev->_frame_jmp, (cap + 1) * sizeof(long), ev));
  for (long i = old_cap + 1; i <= cap; i++) {
    ev->_call_names[i - 1] = nullptr;
    s_frame_active(ev)[i] = 0;
  }
  ev->_call_names[cap] = nullptr;
  restart_table_grow(cap + 1);
  ev->_Frames->length = keep_len;
  if (ev->_Nframe >= 1 && ev->_Nframe <= keep_len) ev->_Local_data = s_frame_obj(ev, ev->_Nframe);
  set_alloc(prev, ev);
  if (op) op->Check = check;
}

/* Grows one permanent vector's data in place to `length` elements. */
void xpand(s_object *vec, long length, s_evaluator *ev) {
  if (vec->nalloc >= length) return;
  set_ref_count(vec, 1, ev);
  void *data = S_realloc_values(vec->value.Long, length, vec->mode, vec->nalloc, ev);
  vec->value.Long = static_cast<s_int *>(data);
  vec->nalloc = length;
  set_ref_count(vec, -1, ev);
}

/* Opens the evaluator for a task and opens frame 1. */
void eval_init(s_evaluator *ev) {
  unset_doing_error_message();
  if (ev->_eval_open) {
    if (Initialized) std::fputs("Warning: eval initialized twice\n", stderr);
    return;
  }
  ev->_eval_open = 1;
  ev->_On_stop->length = 0;
  ev->_C_on_stop->length = 0;
  ev->_C_assign->length = 0;
  ev->_fun_stack->length = 0;
  ev->_args_stack->length = 0;
  ev->_match_stack->length = 0;
  ev->_Restart = 0;
  skip_error_handler = 0;
  ev->_Nexpr = 0;
  ev->_Warn_list = nullptr;
  ev->_eval_count = 0;
  db_level = 0;
  last_signal = 0;
  if (ev->_error_buf_used) {
    if (ev->_save_error_buf) ev->_save_error_buf[0] = '\0';
    ev->_error_buf_used = 0;
  }
  ev->_saw_interrupt = 0;
  ev->_Nframe = 0;
  if (ev->_error_buf_length / 256 > 10) set_error_buf_length(256, ev);
  ev->_Frames->length = 0;
  new_frame(blt_in_empty, S_void, nullptr, ev);
  init_assign(ev);
  eval_init_clipboard(1);
}

/* Closes the evaluator; `code` is 0 for a normal end, else the error status. */
void eval_close(long code, s_evaluator *ev) {
  unset_doing_error_message();
  if (ev->_S_options && ev->_S_options->Check && ev->_quick_frame) {
    S_warning_ev(ev, "failed to close a quick_call to %s in frame %ld before %s end to task",
                 ev->_quick_name ? ev->_quick_name : "<no function name>", ev->_quick_frame,
                 code ? "error" : "normal");
    quick_close(ev);
  }
  int was = ev->_eval_open++;
  if (was == 1) eval_init_clipboard(0);
  if (was != 1) {
    if (code == 0) Recover("Internal error: bad call to eval_close", nullptr, ev);
    ev->_eval_open = 0;
    return;
  }
  CallWhileEvaluatingCallback();
  if (code == 0) {
    flush_data(0, ev);
    if (ev->_Warn_list) warn_message(ev);
  } else if (code == 1000 && ev->status == Status_CANCEL_TASK && ev->_Warn_list) {
    warn_message(ev);
  }
  if (s_nframes(ev) >= 1) set_frame(1, ev);
  lock_db_list(ev);
  s_unhashed_removeAll();
  data_clear(code, ev);
  unlock_db_list(ev);
  if (s_nframes(ev) >= 1 && eval_clear(1, ev)) flush_data(0, ev);
  // A reload asked for by the memory check: the session is dumped and the
  // program replaced.  A dump that cannot be made has been reported; the
  // session then goes on.
  if (reload_flag) {
    try {
      dump_and_reload();
    } catch (s_unwind &) {
    }
  }
  if (ev->_C_assign->length >= 1) {
    s_object *specials = ev->_C_assign->value.tree[0];
    if (specials && specials != S_void && specials->length > 0) set_C_assign(1, 0, ev);
  }
  clear_alloc(-2, ev);
  ev->_Warn_list = nullptr;
  ev->_eval_open = 0;
  ev->_Nframe = 0;
}

namespace {

/* The records of a new frame n above the highest in use, opened from the
 * current frame (the task's first frame opens from itself), made current
 * with its storage; its frame object is not made yet.  Returns n. */
__attribute__((always_inline)) inline long open_frame_records(s_object *call, s_name_table *table,
                                                              long nlocals, s_evaluator *ev) {
  long parent = ev->_Nframe;
  long n = s_nframes(ev) + 1;
  if (parent == 0) {
    n = 1;
    parent = 1;
  }
  if (ev->_Frames->nalloc < n) xpd_frames(ev);
  set_stack_lengths(n, 1, ev);
  ev->_call_stack->value.tree[n - 1] = call;
  ev->_match_stack->value.tree[n - 1] = S_void;
  ev->_f_args[n] = S_void;
  ev->_fun_stack->value.tree[n - 1] = S_void;
  ev->_On_stop->value.tree[n - 1] = S_void;
  ev->_C_assign->value.tree[n - 1] = S_void;
  ev->_C_on_stop->value.tree[n - 1] = S_void;
  ev->_ret_vals[n] = S_void;
  ev->_N_call_args->value.Long[n - 1] = nlocals;
  ev->_parent_frame[n] = parent;
  ev->_nexts[n] = 0;
  ev->_breaks[n] = 0;
  s_frame_active(ev)[n] = 0;
  frame_Restart[n] = s_restart_record{0, 0, 0}; /* the records have room for every frame the stacks have */
  if (n < ev->_no_free_headers_in_any_bucket->length) ev->_no_free_headers_in_any_bucket->value.Long[n] = 0;
  s_switch_alloc(n, ev);
  ev->_f_tables[n] = table;
  if (call && call->mode == S_MODE_CALL && call->length > 0 && s_el(call, 0)->mode == S_MODE_NAME)
    ev->_call_names[n - 1] = s_el(call, 0)->value.name;
  else
    ev->_call_names[n - 1] = const_cast<char *>(Empty_name->text);
  if (ev->_last_match) {
    ev->_match_stack->value.tree[n - 1] = ev->_last_match;
    ev->_last_match = nullptr;
  }
  ev->_Nframe = n;
  ev->_Local_data = s_frame_obj(ev, n);
  return n;
}

/* Makes frame object fobj a list with `slots` (room for `room`, at least
 * 4) of which the first e are its locals, all unset, and counts it. */
__attribute__((always_inline)) inline void set_frame_slots(s_object *fobj, s_object **slots, long room,
                                                           long e, s_class *list_class, int checked,
                                                           s_evaluator *ev) {
  s_object *unset = unset_variable;
  slots[0] = slots[1] = slots[2] = slots[3] = unset;
  for (long i = 4; i < room; i++) slots[i] = unset;
  /* the template's fields, with those of a list of `room` slots */
  fobj->value.tree = slots;
  fobj->nalloc = room;
  fobj->Class = list_class;
  fobj->length = e;
  fobj->map = init_vector.map;
  fobj->Type = init_vector.Type;
  fobj->name = init_vector.name;
  fobj->mode = S_MODE_LIST;
  fobj->p_path = init_vector.p_path;
  fobj->frame = nullptr;
  s_count_new_list(fobj, fobj, checked, ev);
}

/* The frame object of the current frame n made the general way, with e
 * local slots. */
inline void make_frame_slots(s_object *fobj, long e, s_evaluator *ev) {
  if (v_init) {
    /* The frame object is the list header itself: only its data is made. */
    long room = e < 4 ? 4 : e;
    s_object **slots = static_cast<s_object **>(S_alloc_values_u(S_MODE_LIST, room, ev));
    set_frame_slots(fobj, slots, room, e, token_class(S_MODE_LIST, ev), ev->_S_options && ev->_S_options->Check,
                    ev);
  } else {
    s_object *list = initial_list(e, unset_variable, ev);
    *fobj = *list;
    free_header(list, ev);
    fobj->frame = nullptr;
    s_count_new_list(fobj, fobj, ev->_S_options && ev->_S_options->Check, ev);
  }
}

/* A list block the current frame kept from its previous call, first on
 * the list of its current arena, when it still is one with room for four
 * slots; null otherwise. */
inline S_arena *kept_list_block(S_arena *sp, s_evaluator *ev) {
  if (!sp || sp->Type != S_ARENA_TYPE || sp->block != reinterpret_cast<char *>(sp) + sizeof(S_arena) ||
      sp->frame != ev->_cur_frame || sp->size < 32)
    return nullptr;
  return sp;
}

/* A kept list block handed out for a list of four slots, as
 * s_quick_spare_list hands it out. */
inline s_object **take_list_block(S_arena *head, S_arena *sp) {
  head->spare = sp->spare;
  sp->spare = nullptr;
  sp->used = 32;
  sp->ref_count = 0;
  sp->why = S_WHY_RECURSIVE;
  return reinterpret_cast<s_object **>(sp->block);
}

}  // namespace

/* Opens a frame above the highest one in use and makes it current. */
void new_frame(s_object *locals, s_object *call, s_name_table *table, s_evaluator *ev) {
  if (locals->mode != S_MODE_LIST) locals = ASlist(locals);
  // Every local needs a name.  A list without one is refused before the
  // frame is pushed: the error is then handled from the caller's frame,
  // which can still look names up.
  if (!table)
    for (long i = 0; i < locals->length; i++) {
      s_object *el = locals->value.tree[i];
      if (!el || !el->name || !*el->name)
        S_error_ev(ev, "element %ld of list has no name: can't make name table", i + 1);
    }
  long n = open_frame_records(call, table, locals->length, ev);
  if (g_closure_enabled) closure_frame_opened(nullptr, n);
  s_object *fobj = ev->_Local_data;
  make_frame_slots(fobj, table ? table->entries : locals->length, ev);
  if (table) return;
  if (locals->length == 0) return;
  ev->_f_tables[n] = list_name_table(locals, ev);
  for (long i = 0; i < locals->length; i++) {
    s_object *el = s_el(locals, i);
    set_in_frame(n, el, make_name(el->name, ev), ev);
  }
}

/* Opens the frame of a closure call with the formals' table: new_frame with
 * no locals of its own, then the argument list of `nargs` missing
 * arguments, counted by the frame, which is returned.  The usual frame
 * (at most four formals, its depth's kept list blocks and bucket at hand)
 * takes its slots, the argument list's data and header directly. */
s_object *new_call_frame(s_object *call, s_name_table *table, long nargs, s_evaluator *ev) {
  open_frame_records(call, table, nargs, ev);
  s_object *fobj = ev->_Local_data;
  long e = table ? table->entries : 0;
  s_class *list_class = S_MODE_LIST < n_tok_names && tok_classes ? tok_classes[S_MODE_LIST] : nullptr;
  S_bucket *b = ev->_cur_bucket;
  S_arena *head = ev->_cur_arena;
  if (__builtin_expect(e <= 4 && nargs <= 4 && nargs >= 0 && v_init && list_class && b && head &&
                           b->next_cell <= S_BUCKET_CELLS - 1 && s_quick_alloc_ok(32, ev),
                       1)) {
    S_arena *sp1 = kept_list_block(static_cast<S_arena *>(head->spare), ev);
    S_arena *sp2 = sp1 ? kept_list_block(static_cast<S_arena *>(sp1->spare), ev) : nullptr;
    if (__builtin_expect(sp2 != nullptr, 1)) {
      /* (s_quick_alloc_ok found the storage not checked) */
      set_frame_slots(fobj, take_list_block(head, sp1), 4, e, list_class, 0, ev);
      s_object **data = take_list_block(head, sp2);
      long n = ev->_Nframe;
      if (ev == &top_level_thread && n < S_CALL_LEASES) {
        /* the list left, when it is the chain behind the two taken (at
         * most two blocks), may be handed out in its turn during the call */
        S_arena *rest = static_cast<S_arena *>(head->spare), *tail = sp2->prev;
        S_arena *rest2 = rest;
        if (rest && tail == rest) {
          S_arena *r2 = static_cast<S_arena *>(rest->spare);
          if (rest->prev == r2 && (!r2 || (!r2->prev && !r2->spare))) rest2 = r2;
        }
        s_call_leases[n] = {head, sp1, sp2, rest, tail, b, rest2};
      }
      long next = b->next_cell;
      b->next_cell = next + 1;
      b->cells[next].bucket = b;
      s_object *args = &b->cells[next].header;
      s_object *miss = missing_argument;
      data[0] = data[1] = data[2] = data[3] = miss;
      args->value.tree = data;
      args->nalloc = 4;
      args->Class = list_class;
      args->length = nargs;
      args->map = nullptr;
      args->Type = S_HDR_ORDINARY;
      args->name = init_vector.name;
      args->mode = S_MODE_LIST;
      args->p_path = nullptr;
      /* counted by the frame, as s_count_new_list counts a fresh list */
      args->frame = fobj;
      sp2->ref_count = 1;
      ev->_f_args[n] = args;
      return args;
    }
  }
  long n = ev->_Nframe;
  if (ev == &top_level_thread && n < S_CALL_LEASES) s_call_leases[n].head = nullptr;
  make_frame_slots(fobj, e, ev);
  s_object *args = initial_list(nargs, missing_argument, ev);
  s_count_new_list(args, fobj, ev->_S_options && ev->_S_options->Check, ev);
  ev->_f_args[n] = args;
  return args;
}

namespace {

/* set_frame, inline for the closing of a frame. */
inline long make_current(long n, s_evaluator *ev) {
  if (n == ev->_Nframe) return 0;
  if (n < 1 || n > s_nframes(ev)) S_error_ev(ev, "Invalid frame number (%ld) in set_frame", n);
  s_object *fobj = s_frame_obj(ev, n);
  if (fobj->nalloc == 0) S_error_ev(ev, "%ld is not an active evaluation frame", n);
  ev->_Nframe = n;
  ev->_Local_data = fobj;
  return s_switch_alloc(n, ev);
}

}  // namespace

/* Makes frame n current without opening or closing anything. */
long set_frame(long n, s_evaluator *ev) { return make_current(n, ev); }

/* Runs a frame's S exit action.  Actions added one after another are kept
 * as nested blocks of two, the earlier ones on the left ({{a, b}, c}); a
 * braced action of the user's own is always wrapped in parentheses, so
 * every two-element block along the left edge is such a pair.  The actions
 * are run one at a time from the first added on, as the nested blocks
 * would run them, but without nesting the evaluation once for every
 * action: a frame that added hundreds of them would otherwise meet the
 * expression-depth limit and run none. */
void run_exit_chain(s_object *act, long n, s_evaluator *ev) {
  std::vector<s_object *> chain;
  while (act->mode == S_MODE_BRACE && act->length == 2) {
    chain.push_back(s_el(act, 1));
    act = s_el(act, 0);
  }
  chain.push_back(act);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    Eval(*it, n, ev);
    if (ev->_ret_vals[n] != S_void || ev->_breaks[n] || ev->_nexts[n]) break;
  }
}

namespace {

/* True when frame n has an exit action to run or to look at: a slot of
 * either exit-action stack holding something other than the void marker
 * the frame was opened with. */
inline bool may_have_exit_actions(long n, s_evaluator *ev) {
  return (n <= ev->_On_stop->length && ev->_On_stop->value.tree[n - 1] != S_void) ||
         (n <= ev->_C_on_stop->length && ev->_C_on_stop->value.tree[n - 1] != S_void);
}


/* Runs frame n's exit actions: the S expression, then those of C code. */
__attribute__((noinline)) int run_exit_actions(long n, s_evaluator *ev) {
  int ran = 0;
  if (n <= ev->_On_stop->length) {
    s_object *act = ev->_On_stop->value.tree[n - 1];
    if (is_set(act) && act->mode != S_MODE_NULL) {
      ev->_On_stop->value.tree[n - 1] = blt_in_NULL;
      // Exit actions do not count as evaluation after the frame's value:
      // a value the function made invisible stays so.
      unsigned long ticks = s_eval_ticks;
      s_invisible_mark mark = invisible_mark_save();
      if (!g_stack_probe_error_occurred) run_exit_chain(act, n, ev);
      invisible_mark_restore(mark);
      s_eval_ticks = ticks;
      ran = 1;
    }
  }
  if (n <= ev->_C_on_stop->length) {
    s_object *cact = ev->_C_on_stop->value.tree[n - 1];
    if (is_set(cact)) {
      do_C_stop(n, ev);
      ev->_C_on_stop->value.tree[n - 1] = S_void;
      ran = 1;
    }
  }
  return ran;
}

/* Drops the thread's global data stored in frame n or later. */
__attribute__((noinline)) void drop_globals(long n, s_evaluator *ev) {
  s_global_data *g = ev->_global_data;
  while (g && g->storage_frame >= n) {
    thread_drop_global(g->name, ev);
    g = g->next;
  }
  ev->_global_data = g;
}

}  // namespace

namespace {

/* The values exit_actions_holding holds while a frame's exit actions run,
 * each with its frame: an action that fails unwinds past the holding, and
 * the frame's records are cleared (before its storage goes) with the count
 * still raised.  held_values counts them, so that closing a frame looks at
 * the list only when one is there. */
struct held_value {
  s_evaluator *ev;
  long frame;
  s_object *h;
};
std::vector<held_value> held_for_actions;
long held_values = 0;

/* Lets go of what an exit action that failed left held for frame n: the
 * count goes as it would have after the actions (kept, it made a caller
 * copy data it shared with the value, its own variable passed on and
 * returned, at its next change).  A record of a later frame of this
 * evaluator is only forgotten: its storage may be gone. */
__attribute__((noinline)) void release_held_values(long n, s_evaluator *ev) {
  for (size_t i = held_for_actions.size(); i-- > 0;) {
    held_value r = held_for_actions[i];
    if (r.ev != ev || r.frame < n) continue;
    held_for_actions.erase(held_for_actions.begin() + static_cast<long>(i));
    held_values = static_cast<long>(held_for_actions.size());
    if (r.frame == n) do_decr_ref_count(r.h, 1, nullptr, 1, 0, ev);
  }
}

/* Forgets the holding of h once the actions are done. */
void forget_held_value(s_object *h) {
  for (size_t i = held_for_actions.size(); i-- > 0;)
    if (held_for_actions[i].h == h) {
      held_for_actions.erase(held_for_actions.begin() + static_cast<long>(i));
      break;
    }
  held_values = static_cast<long>(held_for_actions.size());
}

/* eval_clear, inline where frames close. */
__attribute__((always_inline)) inline int clear_records(long n, s_evaluator *ev) {
  if (n < 1 || n > ev->_Frames->nalloc) return 0;
  s_object *fobj = s_frame_obj(ev, n);
  if (fobj->nalloc == 0) return 0;
  int ran = may_have_exit_actions(n, ev) ? run_exit_actions(n, ev) : 0;
  if (__builtin_expect(held_values != 0, 0)) release_held_values(n, ev);
  ev->_call_names[n - 1] = const_cast<char *>(Empty_name->text);
  if (ev->_global_data && ev->_global_data->storage_frame >= n) drop_globals(n, ev);
  ev->_parent_frame[n] = 0;
  if (n <= ev->_call_stack->length) ev->_call_stack->value.tree[n - 1] = blt_in_NULL;
  return ran;
}

}  // namespace

/* Runs frame n's exit actions and clears its records. */
int eval_clear(long n, s_evaluator *ev) { return clear_records(n, ev); }

namespace {

/* pop_frame's checks of the frame numbers, with checking on. */
__attribute__((noinline)) void check_pop(long n, long p, s_evaluator *ev) {
  if (p == n) S_warning_ev(ev, "Pop_frame from %ld to itself", p);
  else if (p > n) Recover("Invalid return to later frame", nullptr, ev);
}

/* pop_frame's check of the value left, with checking on. */
__attribute__((noinline)) void check_popped_value(s_object *value, long n, s_evaluator *ev) {
  char *msg = check_obj(value, ev);
  if (msg)
    S_error_ev(ev, "value of frame %ld , function \"%s\" (after exiting): %s", n,
               ev->_call_names[n - 1] ? ev->_call_names[n - 1] : "", msg);
}

/* The value of frame n moved into the parent's storage the general way,
 * and the frame's references dropped. */
__attribute__((noinline)) s_object *move_out(s_object *value, long n, s_object *fobj, s_evaluator *ev) {
  if (value) value = move_value(value, n, ev);
  deref_closing_frame(n, fobj, ev);
  if (value) value = cleanup_value(value, n, fobj, fobj->Class != s_replace_class, ev);
  return value;
}

/* Closes the frames after n opened from it; returns the highest frame
 * number still in use (at least n - 1). */
__attribute__((noinline)) long close_later_frames(long n, s_evaluator *ev) {
  long count = n - 1;
  for (long i = s_nframes(ev); i > n; i--) {
    if (ev->_parent_frame[i] == n) {
      eval_clear(i, ev);
      clear_alloc(i, ev);
      deactivate(i, ev);
      ev->_f_tables[i] = nullptr;  // the table lived in the storage just freed
    } else if (s_frame_obj(ev, i)->nalloc != 0 && count < i) {
      count = i;
    }
  }
  return count;
}

}  // namespace

namespace {

/* Runs frame n's exit actions with the frame's value held by a header of
 * its own that counts it (components too) once more, so that an action
 * changing or reassigning the variable the value came from
 * (`on.exit(s <- s + 1); s`, `on.exit(l$a[2] <- 0); l`) copies it rather
 * than changing the value the function returns or releasing it: the
 * variable's header is the one the value came back in, and an assignment
 * frees or rewrites it.  The count goes back down after the actions
 * without releasing anything; returns the header to close the frame with. */
__attribute__((noinline)) s_object *exit_actions_holding(s_object *value, long n, s_object *fobj,
                                                          s_evaluator *ev) {
  if (is_builtin_constant(value)) {
    run_exit_actions(n, ev);
    return value;
  }
  s_object *was = value->frame;
  s_object *h = s_copy_header(value, ev);
  /* Permanent data (a constant the variable was given) is never changed or
   * released: the header of its own is enough. */
  if (was == cons_frame) {
    run_exit_actions(n, ev);
    return h;
  }
  h->frame = nullptr;
  incr_ref_count(h, 1, fobj, ev);
  held_for_actions.push_back({ev, n, h});
  held_values = static_cast<long>(held_for_actions.size());
  run_exit_actions(n, ev);
  forget_held_value(h);
  do_decr_ref_count(h, 1, nullptr, 1, 0, ev);
  if (h->frame) h->frame = was;
  return h;
}

/* pop_frame, inline where a frame whose value goes with it is closed (the
 * tests of the value then drop out). */
__attribute__((always_inline)) inline s_object *close_frame(s_object *value, s_evaluator *ev) {
  long n = ev->_Nframe;
  long p = ev->_parent_frame[n];
  if (ev->_S_options && ev->_S_options->Check) check_pop(n, p, ev);
  ev->_leaving_frame = n;
  if (g_closure_enabled) S_closure_saveFrameClosureInfo(n, ev);
  if (ev->_Restart && ev->_Restart >= n) S_set_Restart(0, n, ev);
  if (value && value != S_void && may_have_exit_actions(n, ev) && s_frame_obj(ev, n)->nalloc != 0)
    value = exit_actions_holding(value, n, s_frame_obj(ev, n), ev);
  clear_records(n, ev);
  if (p >= 1 && p != n) make_current(p, ev);
  s_object *fobj = s_frame_obj(ev, n);
  bool own = false;
  S_arena *blocks[17];
  long nblocks = 0;
  bool released = false;
  if (!value) {
    /* No value to hand back (a call whose value is thrown away): only the
     * frame's references go; with no later frame to close in between, its
     * storage goes in the same call. */
    if (s_nframes(ev) <= n) {
      deref_closing_frame_keeping(n, fobj, nullptr, ev);
      clear_frame_storage(n, ev);
      released = true;
    } else {
      deref_closing_frame_keeping(n, fobj, nullptr, ev);
    }
  } else if (s_object *h = plain_result_header(value, n, fobj, &own, ev)) {
    /* A logical, integer, single or numeric value: data of the parent or
     * older stays where it is; data of this frame goes over to the parent
     * first.  Either way dropping the frame's references cannot release
     * it, so it needs no move marks. */
    S_arena *a = s_data_arena(h->value.Long);
    if (own) move_arena(a, ev, nullptr);
    deref_closing_frame_keeping(n, fobj, h, ev);
    if (own) {
      a->ref_count = 0;
      h->frame = nullptr;
    } else if (a->ref_count == 0) {
      h->frame = nullptr;
    } else if (h->frame == fobj) {
      h->frame = ev->_Local_data;
    }
    value = h;
  } else if (is_builtin_constant(value)) {
    /* A built-in constant stays as it is: only the frame's references go. */
    deref_closing_frame_keeping(n, fobj, nullptr, ev);
  } else if (s_object *l = plain_list_result(value, n, fobj, blocks, &nblocks, ev)) {
    /* A plain list of plain numbers, all of this frame: its blocks went
     * over to the parent before the frame's references go, which cannot
     * release them there; nothing outside the value holds them then. */
    deref_closing_frame(n, fobj, ev);
    for (long i = 0; i < nblocks; i++) blocks[i]->ref_count = 0;
    value = l;
  } else {
    value = move_out(value, n, fobj, ev);
  }
  long count = s_nframes(ev) > n ? close_later_frames(n, ev) : n - 1;
  if (!released) clear_frame_storage(n, ev);
  deactivate(n, ev);
  ev->_f_tables[n] = nullptr;
  if (ev->_S_options && ev->_S_options->Check && value) check_popped_value(value, n, ev);
  ev->_leaving_frame = 0;
  set_stack_lengths(count, 0, ev);
  return value;
}

}  // namespace

/* Closes the current frame and returns `value` moved into the parent's storage. */
s_object *pop_frame(s_object *value, s_evaluator *ev) { return close_frame(value, ev); }

s_object *s_discard_call = nullptr;

namespace {

/* The references the slots of frame object fo hold directly on block a:
 * what dropping the frame's references takes off its count. */
long slot_refs(const S_arena *a, const s_object *fo) {
  long k = 0;
  for (long i = 0; i < fo->length; i++) {
    const s_object *el = fo->value.tree[i];
    if (el && el != unset_variable && !el->map && el->frame != cons_frame && s_has_counted_data(el) &&
        s_data_arena(el->value.Long) == a)
      k++;
  }
  return k;
}

/* For counted data: its block is the frame's own, or permanent, or counted
 * by more than the frame's own slots (so that something outside the frame
 * still holds it once they go). */
inline bool block_goes_with_frame(const s_object *v, long n, const s_object *fo) {
  S_arena *a = s_data_arena(v->value.Long);
  if (!a || a->Type != S_ARENA_TYPE) return false;
  return a->frame == n || a->ref_count < 0 || a->ref_count > slot_refs(a, fo);
}

/* The test for an atomic header, -1 for a header of another mode. */
inline int atomic_goes_with_frame(const s_object *v, long n, const s_object *fo) {
  unsigned mode = static_cast<unsigned>(v->mode);
  if (mode > 20u || !((S_ATOMIC_MODE_BITS >> mode) & 1u)) return -1;
  return !v->value.Long || !((S_COUNTED_MODE_BITS >> mode) & 1u) || block_goes_with_frame(v, n, fo);
}

/* True when a value of frame n that nobody will use may be left to the
 * frame's storage: the value and, through lists and structures, each of
 * its components is atomic or a list, and each block of data is either
 * the frame's own (released with the frame, as the general way releases it
 * after moving it out) or one that releasing the thrown-away value would
 * keep too (permanent, or counted by a holder outside the frame).  Data of
 * an older frame that only the frame counts (an argument evaluated in the
 * caller) would be given back by that release, so such a value takes the
 * general way; so do mapped data and deep or long values (`budget`
 * components at most). */
bool goes_with_frame(s_object *v, long n, const s_object *fo, int depth, long *budget) {
  if (!v || v->Type == S_HDR_FREED || v->map) return false;
  int atomic = atomic_goes_with_frame(v, n, fo);
  if (atomic >= 0) return atomic;
  if (v->mode != S_MODE_LIST && v->mode != S_MODE_STRUCTURE) return false;
  if (!v->value.Long) return true;
  if (!block_goes_with_frame(v, n, fo) || depth >= 8 || (*budget -= v->length) < 0) return false;
  for (long i = 0; i < v->length; i++) {
    s_object *el = v->value.tree[i];
    if (el && el->Type != S_HDR_FREED && !el->map) {
      int a = atomic_goes_with_frame(el, n, fo);
      if (a > 0) continue;
      if (a == 0) return false;
    }
    if (!goes_with_frame(el, n, fo, depth + 1, budget)) return false;
  }
  return true;
}

/* The usual thrown-away value at once: a list of at most 64 atomic
 * components whose blocks (the list's and each component's) are all frame
 * n's own.  False leaves the question to goes_with_frame. */
inline bool own_atomic_list(const s_object *v, long n) {
  if (v->mode != S_MODE_LIST || v->Type == S_HDR_FREED || v->map || !v->value.Long || v->length > 64)
    return false;
  const S_arena *a = s_data_arena(v->value.Long);
  if (!a || a->Type != S_ARENA_TYPE || a->frame != n) return false;
  s_object *const *tree = v->value.tree;
  for (long i = 0, len = v->length; i < len; i++) {
    const s_object *el = tree[i];
    if (!el || el->Type == S_HDR_FREED || el->map) return false;
    unsigned mode = static_cast<unsigned>(el->mode);
    if (mode > 20u || !((S_ATOMIC_MODE_BITS >> mode) & 1u)) return false;
    if (!el->value.Long || !((S_COUNTED_MODE_BITS >> mode) & 1u)) continue;
    const S_arena *b = s_data_arena(el->value.Long);
    if (!b || b->Type != S_ARENA_TYPE || b->frame != n) return false;
  }
  return true;
}

}  // namespace

s_object *pop_frame_discarding(s_object *value, s_evaluator *ev) {
  long n = ev->_Nframe;
  long budget = 64;
  if (g_closure_enabled || !ev->_S_options || ev->_S_options->Check || value == S_void ||
      (value != blt_in_NULL && !own_atomic_list(value, n) &&
       !goes_with_frame(value, n, s_frame_obj(ev, n), 0, &budget)))
    return pop_frame(value, ev);
  /* The frame closes as for a value of null: its references go, and its
   * storage with the value in it. */
  close_frame(nullptr, ev);
  return S_void;
}

/* Opens a frame whose locals are the named elements of `list`; the frame
 * that was current stays current.  Returns the new frame's number. */
long make_frame(s_object *list, s_evaluator *ev) {
  int mode = list->mode;
  if (!(mode == S_MODE_LIST || mode == S_MODE_STRUCTURE ||
        (mode >= S_FIRST_TOKEN && s_has_components(mode))))
    S_error_ev(ev, "can't make a frame from mode \"%s\"", token_name(mode, ev));
  set_precious(list, ev->_Local_data, ev);
  long cur = ev->_Nframe;
  s_object *call = ev->_call_stack->value.tree[cur - 1];
  if (!call || call == blt_in_empty || (call->mode == S_MODE_LIST && call->length == 0) ||
      call == S_void) {
    call = alcvec(S_MODE_CALL, 1, ev);
    call->value.tree[0] = make_name_object(make_name("make.frame", ev), ev);
  }
  if (mode == S_MODE_STRUCTURE) {
    s_object *as_list = New_vector(ev);
    *as_list = *list;
    as_list->mode = S_MODE_LIST;
    as_list->Class = token_class(S_MODE_LIST, ev);
    as_list->frame = nullptr;
    as_list->Type = S_HDR_ORDINARY;
    s_object *attrs = S_get_attrs(list);
    new_frame(as_list, call, nullptr, ev);
    if (attrs) set_in_frame(ev->_Nframe, attrs, Dot_frame_attrs, ev);
  } else {
    new_frame(list, call, nullptr, ev);
  }
  long made = ev->_Nframe;
  ev->_N_call_args->value.Long[made - 1] = 0;
  ev->_parent_frame[made] = cur;
  set_frame(cur, ev);
  return made;
}

/* Evaluates in the current frame, opening and closing the evaluator around
 * it when it is not open. */
s_object *eval(s_object *expr, s_evaluator *ev) {
  int opened = 0;
  if (!ev->_eval_open) {
    eval_init(ev);
    opened = 1;
  }
  s_object *held_by = nullptr;
  if (expr && !expr->frame && s_has_counted_data(expr)) {
    held_by = ev->_Local_data;
    incr_ref_count(expr, 0, held_by, ev);
  }
  s_object *value = Eval(expr, ev->_Nframe, ev);
  if (held_by) do_decr_ref_count(expr, 0, nullptr, 1, 0, ev);
  if (opened) eval_close(0, ev);
  return value;
}

bool s_running_function(const s_object *h, s_evaluator *ev) {
  s_object *stack = ev->_fun_stack;
  if (!stack) return false;
  long n = ev->_Nframe < stack->length ? ev->_Nframe : stack->length;
  for (long i = 0; i < n; i++)
    if (stack->value.tree[i] == h) return true;
  return false;
}

/* The function definition of frame n, or null. */
s_object *get_frame_fun_def(long n, s_evaluator *ev) {
  if (n < 1 || n > ev->_fun_stack->length) return nullptr;
  s_object *f = ev->_fun_stack->value.tree[n - 1];
  if (!f || f == S_void || f->mode == S_MODE_MISSING) return nullptr;
  if (f->mode != S_MODE_FUNCTION) {
    s_object *body = nullptr;
    f = function_and_body(f, &body, nullptr, nullptr, ev);
  }
  return f;
}

/* A fresh header marking a default being evaluated in the current frame. */
static s_object *default_marker(s_evaluator *ev) {
  s_object *h = New_vector(ev);
  h->mode = S_MODE_UNKNOWN;
  h->Class = token_class(S_MODE_UNKNOWN, ev);
  h->length = 0;
  h->nalloc = 0;
  h->value.Long = nullptr;
  h->frame = ev->_Local_data;
  h->Type = S_HDR_REFERENCE;
  return h;
}

void give_back_argument_header(s_object *val, s_object *stored, long p, s_evaluator *ev) {
  if (val->frame || stored == val || val->Type == S_HDR_FREED) return;
  if (s_last_call_result == val) s_last_call_result = nullptr;
  long prev = set_alloc(p, ev);
  free_header(val, ev);
  set_alloc(prev, ev);
}

namespace {

/* find_local for formal i of frame n whose slot is still unset and whose
 * actual is missing: the default, evaluated in the frame itself unless a
 * kind is asked for. */
__attribute__((noinline)) s_object *local_default(s_name *name, long n, long i, int *kind,
                                                 s_evaluator *ev) {
  s_object *fobj = ev->_Local_data;
  s_object *fd = get_frame_fun_def(n, ev);
  if (!fd || fd->length < i) return nullptr;
  s_object *d = fd->value.tree[i - 1];
  bool has_default = d && d != S_void && d->mode != S_MODE_MISSING;
  if (kind) {
    /* The caller evaluates the default, marking the slot while it does. */
    *kind = S_LOCAL_DEFAULT;
    return has_default ? d : missing_argument;
  }
  if (!has_default) S_error_ev(ev, "Argument \"%s\" is missing, with no default", name->text);
  if (!s_is_code(d) && SignalPending == 0 && !ev->_S_options->Check) {
    /* A default that is a constant is its own value: nothing to evaluate,
     * so nothing can meet the default while it is being evaluated. */
    s_last_call_result = nullptr;
    return set_in_frame_slot(n, i, d, name, ev);
  }
  if (i <= fobj->length) fobj->value.tree[i - 1] = default_marker(ev);
  s_object *val = Eval(d, n, ev);
  return set_in_frame_slot(n, i, val, name, ev);
}


/* find_local for an actual argument of slot i evaluated in the caller. */
__attribute__((noinline)) s_object *local_argument(s_name *name, long n, long i, s_object *a,
                                                  s_evaluator *ev) {
  long p = ev->_parent_frame[n];
  const bool code = s_is_code(a);
  const S_arena *before = code ? s_newest_block_behind(p, ev) : nullptr;
  s_object *val = Eval(a, p, ev);
  if (code) s_mark_fresh_argument(val, p, n, before, ev);
  s_object *stored = set_in_frame_slot(n, i, val, name, ev);
  if (val != a) give_back_argument_header(val, stored, p, ev);
  return stored;
}

/* find_local for an unset slot past the formals: a dot variable "..k"
 * takes its member of the dots from the argument list. */
__attribute__((noinline)) s_object *local_dot(s_name *name, long n, long i, int *kind,
                                             s_evaluator *ev) {
  s_object *args = ev->_f_args[n];
  if (name->text[0] == '.' && find_dot_num(name->text) > 0 && args && args != S_void &&
      args->length >= i) {
    s_object *e = args->value.tree[i - 1];
    if (kind) {
      *kind = S_LOCAL_ARGUMENT;
      return e;
    }
    long p = ev->_parent_frame[n];
    s_object *val = Eval(e, p, ev);
    s_object *stored = set_in_frame(n, val, name, ev);
    if (val != e) give_back_argument_header(val, stored, p, ev);
    return stored;
  }
  return nullptr;
}

/* The name table of the current frame n, made for a frame that has locals
 * but no table yet; null for a frame without locals. */
__attribute__((noinline)) s_name_table *make_local_table(long n, s_evaluator *ev) {
  if (ev->_Local_data->length == 0) return nullptr;
  s_name_table *table = make_frame_table(n, ev);
  ev->_f_tables[n] = table;
  return table;
}

/* The error of a default that needs its own value. */
[[noreturn]] __attribute__((noinline)) void recursive_default(s_name *name, s_evaluator *ev) {
  S_error_ev(ev, "Recursive occurrence of default argument \"%s\"", name->text);
}

}  // namespace

/* Looks a name up among the current frame's locals, evaluating a pending
 * argument when no kind is asked for.  The look-up itself and the handing
 * out of what a slot holds stay here; evaluation goes to the helpers. */
s_object *find_local(s_name *name, int *kind, s_evaluator *ev) {
  long n = ev->_Nframe;
  s_name_table *table = ev->_f_tables[n];
  if (!table) {
    table = make_local_table(n, ev);
    if (!table) {
      ev->_last_local_index = 0;
      return nullptr;
    }
  }
  s_object *fobj = ev->_Local_data;
  long i = static_cast<long>(s_name_slot(name, table));
  ev->_last_local_index = i;
  if (!i) return nullptr;
  s_object *v = i <= fobj->length ? fobj->value.tree[i - 1] : unset_variable;
  if (i <= ev->_N_call_args->value.Long[n - 1]) {
    s_object *args = ev->_f_args[n];
    if (v == unset_variable) {
      s_object *a = (args && args != S_void && i <= args->length) ? args->value.tree[i - 1]
                                                                   : missing_argument;
      if (a == missing_argument) return local_default(name, n, i, kind, ev);
      if (kind) {
        *kind = S_LOCAL_ARGUMENT;
        return a;
      }
      return local_argument(name, n, i, a, ev);
    }
    if (kind) {
      if (v->mode == S_MODE_UNKNOWN && args && args != S_void && i <= args->length &&
          args->value.tree[i - 1] == missing_argument)
        recursive_default(name, ev);
      *kind = S_LOCAL_VALUE;
    }
    return v;
  }
  if (v == unset_variable) return local_dot(name, n, i, kind, ev);
  if (kind) *kind = S_LOCAL_VALUE;
  return v;
}

s_object *argument_from_caller(s_name *name, long f, s_evaluator *ev) {
  const char *t = name->text;
  if (s_eval_watch || (t[0] == '.' && t[1] == '.')) return nullptr;
  s_name_table *table = ev->_f_tables[f];
  if (!table) return nullptr;
  long i = static_cast<long>(s_name_slot(name, table));
  s_object *fobj = s_frame_obj(ev, f);
  if (i < 1 || i > fobj->length || i > ev->_N_call_args->value.Long[f - 1] ||
      fobj->value.tree[i - 1] != unset_variable)
    return nullptr;
  s_object *args = ev->_f_args[f];
  if (!args || args == S_void || i > args->length) return nullptr;
  s_object *a = args->value.tree[i - 1];
  long p = ev->_parent_frame[f];
  if (a == missing_argument || a->mode != S_MODE_NAME || static_cast<unsigned char>(a->value.name[0]) <= 'Z' ||
      p == f || s_frame_active(ev)[p] <= 0)
    return nullptr;
  s_object *val = local_value_in(s_name_of(a, ev), p, ev);
  if (!val) return nullptr;
  /* The evaluation of the formal counts as one, as Eval's would (auto-print
   * asks whether anything was evaluated after invisible()); the value is
   * bound as eval_name binds an actual found so. */
  s_eval_ticks++;
  s_object *res = set_in_frame_slot(f, i, val, name, ev);
  if (!val->frame && res != val) give_back_argument_header(val, res, p, ev);
  return res;
}

/* find_local without a kind, with frame n current for the look-up. */
s_object *find_in_frame(s_name *name, long n, s_evaluator *ev) {
  long cur = ev->_Nframe;
  long store = ev->_cur_frame;
  if (cur != n) set_frame(n, ev);
  s_object *v = find_local(name, nullptr, ev);
  if (cur != n) {
    set_frame(cur, ev);
    set_alloc(store, ev);
  }
  return v;
}

/* Removes a local variable; returns the old value or null. */
s_object *rm_local(s_name *name, s_name_table *table, s_object *fobj, s_evaluator *ev) {
  if (!fobj) fobj = ev->_Local_data;
  if (!table) return nullptr;
  long i = static_cast<long>(s_name_slot(name, table));
  if (!i || i > fobj->length) return nullptr;
  compiled_name_assigned(name);
  s_object *old = fobj->value.tree[i - 1];
  fobj->value.tree[i - 1] = unset_variable;
  if (old && old != unset_variable) do_decr_ref_count(old, 0, nullptr, 1, 0, ev);
  return old;
}

/* The number after ".." in a text, or -1. */
long find_dot_num(const char *text) {
  if (!text || text[0] != '.' || text[1] != '.') return -1;
  const char *p = text + 2;
  if (!*p) return -1;
  long v = 0;
  for (; *p; p++) {
    if (*p < '0' || *p > '9') return -1;
    v = v * 10 + (*p - '0');
    if (v > 100000000000L) return -1;
  }
  return v == 0 ? -1 : v;
}

/* True when the text is not empty and all decimal digits. */
int is_num(const char *text) {
  if (!text || !*text) return 0;
  for (; *text; text++)
    if (*text < '0' || *text > '9') return 0;
  return 1;
}

/* The interned dot name "..k". */
s_name *dot_name(long k, s_evaluator *ev) {
  if (k >= 1 && k <= 16 && dot_names[k - 1]) return dot_names[k - 1];
  char buf[32];
  std::snprintf(buf, sizeof buf, "..%ld", k);
  return make_name(buf, ev);
}

/* Gives the current frame the dot variables of its "..." list. */
void fix_dotnum(s_object *dots, s_evaluator *ev) {
  long n = ev->_Nframe;
  if (ev->_S_options && ev->_S_options->Check && dots->mode != S_MODE_PAREN)
    S_warning_ev(ev, "The \"...\" object has been evaluated somehow");
  long first;
  int mode = dots->mode;
  if (mode == S_MODE_PAREN || mode == S_MODE_CALL) {
    first = 1;
  } else if (mode == S_MODE_LIST || mode == S_MODE_STRUCTURE || mode > S_LAST_TOKEN ||
             (mode >= S_FIRST_TOKEN && s_has_components(mode))) {
    first = 0;
  } else {
    S_warning_ev(ev, "the \"...\" object should be a list but has mode \"%s\"",
                 token_name(mode, ev));
    set_in_frame(n, dots, dot_name(1, ev), ev);
    return;
  }
  long k = dots->length - first;
  if (k <= 0) return;
  if (find_local(dot_name(k, ev), nullptr, ev)) return;
  for (long j = 1; j <= k; j++) {
    s_name *nm = dot_name(j, ev);
    set_in_frame(n, unset_variable, nm, ev);
    long s = static_cast<long>(name_lookup(nm, ev->_f_tables[n], nullptr));
    if (!s) continue;
    s_object *member = s_el(dots, first + j - 1);
    s_object *cons = cons_value(member);
    s_object *fobj = ev->_Local_data;
    if (cons) {
      if (s <= fobj->length) fobj->value.tree[s - 1] = make_ready_to_set(cons, ev);
    } else {
      s_object *args = ev->_f_args[n];
      if (!args || args == S_void) {
        args = initial_list(s, missing_argument, ev);
        ev->_f_args[n] = args;
      } else if (args->length < s) {
        set_length2(args, s, ev);
      }
      args->value.tree[s - 1] = member;
    }
  }
}

/* Brings the recorded call of frame i+1 in line with its recorded name. */
void fix_call_name(long i, s_evaluator *ev) {
  s_object *call = ev->_call_stack->value.tree[i];
  if (!call) {
    ev->_call_stack->value.tree[i] = S_void;
    return;
  }
  const char *nm = ev->_call_names[i];
  if (call->mode != S_MODE_CALL || call->length < 1 || !nm || !*nm) return;
  s_object *f = s_el(call, 0);
  if (f->mode != S_MODE_NAME || std::strcmp(f->value.name, nm) == 0) return;
  long prev = set_alloc(1, ev);
  s_object *copy = copy_lev(call, 0, nullptr, ev);
  copy->value.tree[0] = make_name_object(make_name(nm, ev), ev);
  incr_ref_count(copy, 0, s_frame_obj(ev, 1), ev);
  set_alloc(prev, ev);
  ev->_call_stack->value.tree[i] = copy;
}

/* The function of an object in the function position of a call. */
s_object *fun_from_object(s_object *obj, s_object **body, s_evaluator *ev) {
  ev->_made_f_names_here = 0;
  ev->_frame_f_names = nullptr;
  s_object *f = function_and_body(obj, body, nullptr, &ev->_frame_f_names, ev);
  if (f && ev->_made_f_names_here && get_storage_frame(f, ev) <= 0)
    put_f_def_in_table(f, body ? *body : nullptr, nullptr, ev->_frame_f_names, -2, ev);
  return f;
}

/* Whether an object's storage may serve frame n without a copy. */
int ok_frame(s_object *obj, long n, s_evaluator *ev) {
  if (n < 0) return obj->frame == cons_frame;
  long s = which_frame(obj->frame, 0, ev);
  if (s < 2) return 1;
  if (s >= n) return s == n;
  long f = n;
  while (f > 1) {
    f = ev->_parent_frame[f];
    if (f == s) return 1;
    if (f <= 1) break;
    long store = ev->_cur_frame;
    long cur = ev->_Nframe;
    set_frame(f, ev);
    int kind = 0;
    s_object *cls = find_local(Dot_class, &kind, ev);
    set_frame(cur, ev);
    set_alloc(store, ev);
    if (cls) return 1;
  }
  return 0;
}

/* The attributes of frame n as a list with "names", or NULL. */
s_object *get_frame_attrs(long n, s_evaluator *ev) {
  if (n < 1 || n > s_nframes(ev))
    S_error_ev(ev, "Invalid frame, %ld, for attributes: should be between 1 and %ld", n,
               s_nframes(ev));
  s_object *attrs = find_in_frame(Dot_frame_attrs, n, ev);
  // The attributes are the components of a list: a ".Frame.attrs" of any
  // other mode holds none (frame.attr() and the setter take it so too).
  if (!attrs || attrs->mode != S_MODE_LIST) return blt_in_NULL;
  s_object *copy = copy_data(attrs, nullptr, ev);
  s_object *names = get_names(s_frame_obj(ev, n));
  if (!names) names = alcvec(S_MODE_CHARACTER, 0, ev);
  s_object *named = New_vector(ev);
  *named = *names;
  named->name = const_cast<char *>(make_name("names", ev)->text);
  named->frame = nullptr;
  named->Type = S_HDR_ORDINARY;
  return append_component(copy, named, ev);
}

/* Frame n as an object, with its attributes when it has any. */
s_object *get_frame_with_attrs(long n, s_evaluator *ev) {
  if (n > s_nframes(ev) || n < 1 || s_frame_obj(ev, n)->nalloc == 0) return blt_in_empty;
  long cur = ev->_Nframe;
  long store = ev->_cur_frame;
  set_frame(n, ev);
  s_object *attrs = find_local(Dot_frame_attrs, nullptr, ev);
  s_object *fo = frame_object(n, 0, ev);
  s_object *result = fo;
  if (attrs && attrs->mode == S_MODE_LIST) {
    result = alcvec(S_MODE_STRUCTURE, attrs->length + 1, ev);
    s_object *data = New_vector(ev);
    *data = *fo;
    data->name = const_cast<char *>(make_name(".Data", ev)->text);
    data->frame = nullptr;
    data->Type = S_HDR_ORDINARY;
    result->value.tree[0] = data;
    for (long i = 0; i < attrs->length; i++) result->value.tree[i + 1] = s_el(attrs, i);
  }
  set_frame(cur, ev);
  set_alloc(store, ev);
  if (cur < n) result = move_data(result, n, ev);
  return result;
}

/* Internal routine behind frame.attr<-: sets one attribute of a frame. */
s_object *S_frame_attr(s_object *, s_object *args, s_evaluator *ev) {
  long nargs = args->length;
  s_object *value = s_el(args, nargs - 1);
  long f;
  if (nargs > 2 && s_el(args, 1)->length > 0) {
    f = long_value(s_el(args, 1), nullptr, ev);
  } else {
    f = ev->_quick_frame == ev->_Nframe ? ev->_Nframe : ev->_parent_frame[ev->_Nframe];
  }
  if (f < 1 || f > s_nframes(ev))
    S_error_ev(ev, "frame number (%ld) must be between 1 and %ld", f, s_nframes(ev));
  long cur = ev->_Nframe;
  long store = ev->_cur_frame;
  set_frame(f, ev);
  s_object *attrs = find_local(Dot_frame_attrs, nullptr, ev);
  if (!attrs || attrs->mode != S_MODE_LIST) attrs = alcvec(S_MODE_LIST, 0, ev);
  else attrs = copy_lev(attrs, 0, nullptr, ev);
  attrs = set_dollar(attrs, s_el(args, 0), value);
  set_in_frame(f, attrs, Dot_frame_attrs, ev);
  set_frame(cur, ev);
  set_alloc(store, ev);
  return value;
}
