/*
 * refcount.cpp — reference counts, permanent data, copies and
 * copy-on-write.
 *
 * The count of a vector's data is its arena's ref_count (the map record's
 * count for mapped data).  Only counted modes have one.  Raising and
 * lowering recurse into components when asked; data whose count drops to 0
 * is released at once when the frame object on whose behalf it was held is
 * given, else it stays as a temporary.  A header of cons_frame is permanent
 * and never counted.
 *
 * A list's components are counted by whoever holds the list: a frame slot
 * counts them when the list becomes held (storing, a loop variable, an
 * argument, a replacement frame's copy), and a slot whose reference is the
 * list's last counts them down again with it (lookup.cpp), so that the
 * components nothing else holds go back with the list.  A list nothing
 * holds does not count its components; code that keeps such a list while
 * it runs other code (a loop over it, a replacement storing it) counts it
 * with its components for that time.
 */
#include "core/evaluator/signals.h"
#include "core/memory/refcount.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <utility>
#include <vector>

#include "core/databases/bdl_hooks.h"
#include "core/databases/frame_objects.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/mmap.h"
#include "core/memory/move.h"
#include "core/memory/names.h"

long free_new_in_copy_if_needed = 1;
long fix_bug_40784 = 1;
long fix_bug_31662 = 1;

namespace {

inline int check_on(s_evaluator *ev) { return ev && ev->_S_options && ev->_S_options->Check; }

inline const char *class_name(const s_object *h) {
  return h && h->Class && h->Class->name ? h->Class->name : "<unknown>";
}

// The arena of counted data, checked.
S_arena *counted_arena(s_object *h, const char *message, s_evaluator *ev) {
  S_arena *a = s_data_arena(h->value.Long);
  if (!a || a->Type != S_ARENA_TYPE)
    S_error_ev(ev, message, static_cast<unsigned>(reinterpret_cast<uintptr_t>(a)));
  return a;
}

// True when the evaluator's local frame is a replacement frame whose target is h.
bool pending_target(s_object *h, s_evaluator *ev) {
  s_object *ld = ev->_Local_data;
  return ld && s_replace_class && ld->Class == s_replace_class && ld->length > 0 &&
         ld->value.tree && ld->value.tree[0] == h;
}

void swap_exchange(long &var, s_int *value) {
  long old = var;
  if (*value >= 0) var = *value;
  *value = old;
}

}  // namespace

namespace {
// The components' part of incr_ref_count, out of the common way.
__attribute__((noinline)) void incr_components(s_object *h, int depth, s_object *frame,
                                               s_evaluator *ev);

// The error for a count below the references dropped.
[[noreturn]] __attribute__((noinline, cold)) void too_few_refs(int refs, int count, s_evaluator *ev) {
  S_error_ev(ev, "internal error: expected at least %d refs, got only %d", refs, count);
}

// What decrementing leaves to do for components or a count that reached 0.
void decr_rest(s_object *h, S_arena *a, int depth, s_object *frame, int free_header_too,
               s_evaluator *ev);
}  // namespace

namespace {
// The checked storage's warning about counting for a frame not in use.
__attribute__((noinline, cold)) void check_count_frame(int depth, s_object *frame, s_evaluator *ev) {
  if (depth <= 1 && frame && which_frame(frame, 0, ev) == S_FRAME_NOT_KNOWN)
    S_warning_ev(ev, "setting ref counts with respect to  an unknown frame");
}

// The error for counted data whose arena is not one.
[[noreturn]] __attribute__((noinline, cold)) void bad_count_arena(S_arena *a, const char *message,
                                                                   s_evaluator *ev) {
  S_error_ev(ev, message, static_cast<unsigned>(reinterpret_cast<uintptr_t>(a)));
}
}  // namespace

namespace {
// incr_ref_count past its checks: only tail calls and errors, so that the
// usual case saves no registers.
inline __attribute__((always_inline)) void incr_unchecked(s_object *h, int depth, s_object *frame,
                                                          s_evaluator *ev) {
  if (h->frame == cons_frame) return;
  if (h->map) {
    incr_map_ref(h, frame, ev);
    return;
  }
  if (!h->frame) h->frame = frame;
  if (!s_has_counted_data(h)) return;
  S_arena *a = s_data_arena(h->value.Long);
  if (__builtin_expect(!a || a->Type != S_ARENA_TYPE, 0))
    bad_count_arena(a, "Internal error: data for incrementing ref. count didn't point to a valid arena (0x%x)",
                    ev);
  if (a->ref_count >= 0) a->ref_count++;
  // Components of marked data are marked too: the walk ends here.
  if (depth && s_has_components(h->mode) && !s_deep_shared_count(a->ref_count))
    incr_components(h, depth, frame, ev);
}

// incr_unchecked of a component, the usual one (a vector of a mode
// without components) in line: its mode read once, no walk below it.
inline __attribute__((always_inline)) void incr_component(s_object *c, int depth, s_object *frame,
                                                          s_evaluator *ev) {
  unsigned mode = static_cast<unsigned>(c->mode);
  if (__builtin_expect(mode >= 32u || ((S_COMPONENT_MODE_BITS >> mode) & 1u), 0)) {
    incr_unchecked(c, depth, frame, ev);
    return;
  }
  if (c->frame == cons_frame) return;
  if (c->map) {
    incr_map_ref(c, frame, ev);
    return;
  }
  if (!c->frame) c->frame = frame;
  s_int *data = c->value.Long;
  if (!data || !((S_COUNTED_DATA_MODE_BITS >> mode) & 1u)) return;
  S_arena *a = s_data_arena(data);
  if (__builtin_expect(!a || a->Type != S_ARENA_TYPE, 0))
    bad_count_arena(a, "Internal error: data for incrementing ref. count didn't point to a valid arena (0x%x)",
                    ev);
  if (a->ref_count >= 0) a->ref_count++;
}

// Each component counted as incr_ref_count counts it, the count written
// out here: the checked storage's test of the frame concerns only the
// first two levels (depth 0 and 1), and components lie at depth 2 or more.
__attribute__((noinline)) void incr_components(s_object *h, int depth, s_object *frame,
                                               s_evaluator *ev) {
  for (long i = 0; i < h->length; i++)
    if (s_object *c = h->value.tree[i]) incr_component(c, depth + 1, frame, ev);
}

// incr_ref_count while the storage is checked.
__attribute__((noinline, cold)) void incr_checked(s_object *h, int depth, s_object *frame,
                                                  s_evaluator *ev) {
  check_count_frame(depth, frame, ev);
  incr_unchecked(h, depth, frame, ev);
}
}  // namespace

void incr_ref_count(s_object *h, int depth, s_object *frame, s_evaluator *ev) {
  if (!h) return;
  if (__builtin_expect(check_on(ev), 0)) {
    incr_checked(h, depth, frame, ev);
    return;
  }
  incr_unchecked(h, depth, frame, ev);
}

namespace {
// The release of data whose count reached 0, on behalf of storage frame f.
// Data stored in an older frame (a constant of the parsed expression, a
// caller's value) is not this frame's to give back: a younger frame
// dropping its last reference leaves it to the frame that owns it.
inline __attribute__((always_inline)) void release_in(s_object *h, S_arena *a, long f,
                                                      int free_header_too, s_evaluator *ev) {
  if (f >= 1 && a->frame >= 1 && a->frame < f) {
    h->frame = nullptr;
    return;
  }
  S_free_values(h, f, free_header_too, ev);
}

// The same when the storage frame of the frame object must be looked up.
__attribute__((noinline)) void release_for(s_object *h, S_arena *a, s_object *frame,
                                           int free_header_too, s_evaluator *ev) {
  release_in(h, a, which_frame(frame, 0, ev), free_header_too, ev);
}

// Data whose count reached 0 (or that is not counted on behalf of a frame
// object): released when the frame object it was held for is known, else
// left a temporary.  Only tail calls, so that it saves no registers.
inline __attribute__((always_inline)) void decr_zero(s_object *h, S_arena *a, s_object *frame,
                                                     int free_header_too, s_evaluator *ev) {
  if (a->ref_count != 0) return;
  if (!frame || a->frame <= S_MOVE_MARK_LIMIT) {
    h->frame = nullptr;
    return;
  }
  if (frame == ev->_clearing_frame_frame)
    release_in(h, a, ev->_clearing_frame_int, free_header_too, ev);
  else if (frame == h->frame || frame == ev->_Local_data)
    release_in(h, a, S_FRAME_NOT_KNOWN, free_header_too, ev);
  else
    release_for(h, a, frame, free_header_too, ev);
}

// do_decr_ref_count in line, for the walk over a list's components too;
// there (zero_in_line) data without components whose count reaches 0 is
// given to decr_zero directly, as decr_rest would give it.
template <bool zero_in_line>
inline __attribute__((always_inline)) void decr_one(s_object *h, int depth, s_object *frame, int refs,
                                                    int free_header_too, s_evaluator *ev) {
  if (!h || h->frame == cons_frame) return;
  if (h->map) {
    // the map goes with its storage frame, never here: a header copy may
    // still point into it
    if (h->map->count > 0) decr_map_ref(h, 0, refs, ev);
    return;
  }
  if (!s_has_counted_data(h)) return;
  S_arena *a = s_data_arena(h->value.Long);
  if (__builtin_expect(!a || a->Type != S_ARENA_TYPE, 0))
    bad_count_arena(a, "Internal error: data for decrementing ref. count didn't point to a valid arena (0x%x)",
                    ev);
  if (a->ref_count < 0) return;
  // A count below the references dropped would go negative and turn the
  // data into permanent data that is never released.
  if (__builtin_expect(a->ref_count < refs, 0)) too_few_refs(refs, a->ref_count, ev);
  a->ref_count -= refs;
  // Marked data keeps its mark and its components their counts.
  if (s_deep_shared_count(a->ref_count)) return;
  bool walk = depth && s_has_components(h->mode) && h->length > 0;
  if (a->ref_count > 0 && !walk) return;
  if (zero_in_line && !walk) {
    decr_zero(h, a, frame, free_header_too, ev);
    return;
  }
  decr_rest(h, a, depth, frame, free_header_too, ev);
}

// decr_rest for an object with components, counted down first.
__attribute__((noinline)) void decr_components(s_object *h, S_arena *a, int depth, s_object *frame,
                                               int free_header_too, s_evaluator *ev) {
  if (a->why != S_WHY_RECURSIVE)
    S_error_ev(ev, "internal error: recursive object doesn't have a recursive arena");
  // Components still held by a parent that stays alive are not released
  // when their own count reaches 0: they become temporaries of the parent
  // (a list made inside a function and returned has uncounted components).
  s_object *comp_frame = a->ref_count > 0 ? nullptr : frame;
  for (long i = 0; i < h->length; i++)
    decr_one<true>(h->value.tree[i], depth + 1, comp_frame, 1, free_header_too, ev);
  decr_zero(h, a, frame, free_header_too, ev);
}

__attribute__((noinline)) void decr_rest(s_object *h, S_arena *a, int depth, s_object *frame,
                                         int free_header_too, s_evaluator *ev) {
  if (depth && s_has_components(h->mode) && h->length > 0) {
    decr_components(h, a, depth, frame, free_header_too, ev);
    return;
  }
  decr_zero(h, a, frame, free_header_too, ev);
}
}  // namespace

void do_decr_ref_count(s_object *h, int depth, s_object *frame, int refs, int free_header_too,
                       s_evaluator *ev) {
  decr_one<false>(h, depth, frame, refs, free_header_too, ev);
}

namespace {
// Marks x shared for good, as the count walk would have counted it (a
// header without a frame object is held for frame); true when x's
// components are still to be marked.  Data marked already stops the walk:
// its components are marked too.
inline bool mark_one_deep_shared(s_object *x, s_object *frame, s_evaluator *ev) {
  if (!x || x->frame == cons_frame) return false;
  if (!x->frame) x->frame = frame;
  if (x->map) {
    if (x->map->count >= 0 && !s_deep_shared_count(x->map->count)) x->map->count += S_DEEP_SHARED;
    return false;
  }
  if (!s_has_counted_data(x)) return false;
  S_arena *a = s_data_arena(x->value.Long);
  if (__builtin_expect(!a || a->Type != S_ARENA_TYPE, 0))
    bad_count_arena(a, "Internal error: data for incrementing ref. count didn't point to a valid arena (0x%x)",
                    ev);
  if (s_deep_shared_count(a->ref_count)) return false;
  if (a->ref_count >= 0) a->ref_count += S_DEEP_SHARED;
  return s_has_components(x->mode) && x->value.tree && x->length > 0;
}

// Marks h and everything under it shared for good.  An object without
// components to walk (a permanent one, atomic data: the usual component of
// a list) is marked without the worklist, which is only made for a list.
void mark_deep_shared(s_object *h, s_object *frame, s_evaluator *ev) {
  if (!mark_one_deep_shared(h, frame, ev)) return;
  std::vector<s_object *> todo(h->value.tree, h->value.tree + h->length);
  while (!todo.empty()) {
    s_object *x = todo.back();
    todo.pop_back();
    if (mark_one_deep_shared(x, frame, ev))
      for (long i = 0; i < x->length; i++) todo.push_back(x->value.tree[i]);
  }
}

// A walk over the components of a long list (one that does not stay in the
// caches) meets each component's header and the arena of its data for the
// first time in a while: the header of a component some places on is asked
// for now, and the arena of a nearer one (its header asked for some steps
// ago).  Nothing is read that the list does not hold.
constexpr long long_walk = 16384;
inline __attribute__((always_inline)) void ahead_of_components(s_object *const *tree, long i, long n) {
  constexpr long far = 16, near = 8;
  if (i + far < n) __builtin_prefetch(tree[i + far], 1);
  if (i + near < n) {
    if (const s_object *c = tree[i + near]) {
      const char *d = reinterpret_cast<const char *>(c->value.Long);
      __builtin_prefetch(d - 16, 1);
      __builtin_prefetch(d - sizeof(S_arena), 1);
    }
  }
}

// incr_stored_ref_count for h at the given depth of the walk; the
// components still to count (those of a list held once) go on `todo`.
void incr_stored(s_object *h, int depth, s_object *frame, std::vector<std::pair<s_object *, int>> &todo,
                 s_evaluator *ev) {
  if (!h) return;
  if (__builtin_expect(check_on(ev), 0)) check_count_frame(depth, frame, ev);
  if (h->frame == cons_frame) return;
  if (h->map) {
    incr_map_ref(h, frame, ev);
    return;
  }
  if (!h->frame) h->frame = frame;
  if (!s_has_counted_data(h)) return;
  S_arena *a = s_data_arena(h->value.Long);
  if (__builtin_expect(!a || a->Type != S_ARENA_TYPE, 0))
    bad_count_arena(a, "Internal error: data for incrementing ref. count didn't point to a valid arena (0x%x)",
                    ev);
  if (a->ref_count >= 0) a->ref_count++;
  if (!s_has_components(h->mode) || !h->value.tree || s_deep_shared_count(a->ref_count)) return;
  if (a->ref_count >= 2) {
    // Held more than once: whatever lies under it is shared while it is,
    // and is marked so once rather than counted on every store.
    // (a permanent component, one the session keeps, is neither counted
    // nor marked: it is passed over at once unless checking watches)
    // A component without components of its own (a structure's data part
    // and attributes) is counted only: no walk goes below it, and counted
    // it goes back with the list's last holder, where marked it stayed
    // until the frame ended (k <- y; y[1] <- i kept y's old parts a pass).
    const bool checking = check_on(ev);
    for (long i = 0; i < h->length; i++) {
      s_object *c = h->value.tree[i];
      if (c && c->frame == cons_frame && !checking) continue;
      incr_ref_count(c, 0, frame, ev);
      if (c && s_has_components(c->mode)) mark_deep_shared(c, frame, ev);
    }
    return;
  }
  // Atomic components are counted at once; lists wait on the worklist.
  size_t mark = todo.size();
  s_object *const *tree = h->value.tree;
  const long n = h->length;
  const bool ahead = n >= long_walk;
  for (long i = 0; i < n; i++) {
    if (ahead) ahead_of_components(tree, i, n);
    s_object *c = tree[i];
    // (an atomic one is counted as incr_stored would count it: the
    // checked storage's test of the frame concerns depths 0 and 1 only)
    if (!c) continue;
    if (s_has_components(c->mode))
      todo.emplace_back(c, depth + 1);
    else
      incr_component(c, depth + 1, frame, ev);
  }
  std::reverse(todo.begin() + static_cast<long>(mark), todo.end());  // taken in order
}
}  // namespace

void incr_stored_ref_count(s_object *h, s_object *frame, s_evaluator *ev) {
  // A worklist rather than recursion: a list nested many thousands deep
  // is walked without using the stack.
  std::vector<std::pair<s_object *, int>> todo;
  incr_stored(h, 1, frame, todo, ev);
  while (!todo.empty()) {
    auto [c, depth] = todo.back();
    todo.pop_back();
    incr_stored(c, depth, frame, todo, ev);
  }
}

void decr_ref_count(s_object *h, int depth, s_object *frame, s_evaluator *ev) {
  do_decr_ref_count(h, depth, frame, 1, 1, ev);
}

void decr_in_frame(s_object *h, int depth, s_object *frame, s_evaluator *ev) {
  do_decr_ref_count(h, depth, frame, 1, 0, ev);
}

namespace {
// Whether header el, not c, counts block a directly.
inline bool counts_block(const s_object *el, const S_arena *a) {
  return el && el != unset_variable && !el->map && el->frame != cons_frame && s_has_counted_data(el) &&
         s_data_arena(el->value.Long) == a;
}

// The references on block a that the slots of frame object fo and the
// components of the list `now` (the value just stored in one of them) hold
// through headers other than c; -1 when one of them is c.  Any it does not
// see (a list in another slot holding the data) only make it short.
long other_refs(const S_arena *a, const s_object *c, const s_object *fo, const s_object *now) {
  long k = 0;
  for (long i = 0; i < fo->length; i++) {
    const s_object *el = fo->value.tree[i];
    if (el == c) return -1;
    if (counts_block(el, a)) k++;
  }
  if (now && (now->mode == S_MODE_LIST || now->mode == S_MODE_STRUCTURE) && now->value.tree && !now->map)
    for (long i = 0; i < now->length; i++) {
      const s_object *el = now->value.tree[i];
      if (el == c) return -1;
      if (counts_block(el, a)) k++;
    }
  return k;
}
}  // namespace

void s_release_slot_list(s_object *old, s_object *fo, s_object *now, s_evaluator *ev) {
  // The components to look at again: atomic ones whose data others count
  // too (those the list alone counts go back with it already), each met
  // once in the list.
  constexpr long most = 16;
  s_object *shared[most];
  long n = 0;
  if (old->length <= most && fo && fo->value.tree && !check_on(ev)) {
    for (long i = 0; i < old->length; i++) {
      s_object *c = old->value.tree[i];
      if (!c || c->frame != fo || c->Type != S_HDR_ORDINARY || c->map || !s_is_atomic_mode(c->mode) ||
          c->mode == S_MODE_NULL || !s_has_counted_data(c))
        continue;
      S_arena *a = s_data_arena(c->value.Long);
      if (!a || a->Type != S_ARENA_TYPE || a->ref_count < 2 || s_deep_shared_count(a->ref_count)) continue;
      bool again = false;
      for (long j = 0; j < i && !again; j++) again = old->value.tree[j] == c;
      if (!again) shared[n++] = c;
    }
  }
  decr_ref_count(old, 1, fo, ev);
  // A component header whose data only fo's other variables and the value
  // stored now still count, each through a header of its own, is the gone
  // list's alone: whatever else held it would count the data too.  (list(v, w) bound to a name
  // in a loop kept such a header for each component a pass until the
  // frame ended.)
  for (long k = 0; k < n; k++) {
    s_object *c = shared[k];
    if (c->Type == S_HDR_FREED || !s_has_counted_data(c)) continue;
    S_arena *a = s_data_arena(c->value.Long);
    if (a->Type != S_ARENA_TYPE || a->ref_count < 1 || s_deep_shared_count(a->ref_count)) continue;
    if (other_refs(a, c, fo, now) == a->ref_count) free_header(c, ev);
  }
}

void s_release_replaced(s_object *old, s_object *frame, s_evaluator *ev) {
  // Anything that holds the component counts its data: with the data's
  // count at one (the holder's) the header is the holder's alone.  The
  // header goes only with the data (release_in keeps both when the data is
  // an older frame's); a slot's header and a mapped vector keep the usual
  // way.  A loop of l$a <- i or attr(y, "u") <- i kept one header a pass
  // until the frame ended.  A list or structure goes as a slot's list goes
  // with its last reference: its components with it where nothing else
  // counts them, headers and all (l$a$b <- i replaces l$a by a copy, and
  // kept the old one's header and its b's a pass).  (Language objects are
  // left alone: their copies share parsed code that no count covers.)
  bool data_mode = old && ((s_is_atomic_mode(old->mode) && old->mode != S_MODE_NULL) ||
                          ((old->mode == S_MODE_LIST || old->mode == S_MODE_STRUCTURE) && old->length > 0));
  bool whole = old && frame && frame != cons_frame && old->frame != cons_frame && !old->map &&
               old->Type == S_HDR_ORDINARY && data_mode && s_has_counted_data(old) && !check_on(ev);
  if (whole) {
    S_arena *a = s_data_arena(old->value.Long);
    whole = a && a->Type == S_ARENA_TYPE && a->ref_count == 1 && a->frame >= 1;
  }
  do_decr_ref_count(old, 1, frame, 1, whole ? 1 : 0, ev);
}

long get_ref_count(s_object *h, s_evaluator *) {
  if (h->map) return h->map->count;
  if (s_has_counted_data(h)) return s_data_arena(h->value.Long)->ref_count;
  return h->frame ? -2 : 0;
}

long quick_ref_count(const void *data) { return s_data_arena(data)->ref_count; }

int multiple_ref_count(s_object *h, s_evaluator *ev) {
  if (pending_target(h, ev)) return 2;
  return static_cast<unsigned long>(get_ref_count(h, ev)) >= 2 ? 1 : 0;
}

void set_ref_count(s_object *h, int count, s_evaluator *ev) {
  if (h->map) {
    h->map->count = count;
  } else if (s_has_counted_data(h)) {
    counted_arena(h, "Internal error: data for ref. count didn't point to a valid arena (0x%x)", ev)
        ->ref_count = count;
  } else {
    if (check_on(ev)) S_error_ev(ev, "internal error: invalid request to set ref.count to %d", count);
    return;
  }
  if (!h->frame) h->frame = get_frame_pointer(get_storage_frame(h, ev), ev);
}

long get_storage_frame(s_object *h, s_evaluator *) {
  if (h->map) return h->map->frame;
  if (!s_has_counted_data(h)) return S_FRAME_PERMANENT;
  return s_data_arena(h->value.Long)->frame;
}

long total_ref_count(s_object *h, long claimed, s_evaluator *ev) {
  long n = ev->_Frames ? ev->_Frames->length : 0;
  long total = 0;
  char list[400] = "";
  for (long f = 1; f <= n; f++) {
    s_object *fo = get_frame_pointer(f, ev);
    if (!fo || !fo->value.tree || !s_has_components(fo->mode)) continue;
    long k = 0;
    for (long i = 0; i < fo->length; i++)
      if (fo->value.tree[i] == h) k++;
    if (!k) continue;
    total += k;
    size_t used = std::strlen(list);
    if (k == 1)
      std::snprintf(list + used, sizeof list - used, "%ld, ", f);
    else
      std::snprintf(list + used, sizeof list - used, "%ld (*%ld), ", f, k);
  }
  if (check_on(ev) && s_is_counted_mode(h->mode) && claimed < total) {
    size_t len = std::strlen(list);
    if (len >= 2) list[len - 2] = '\0';
    S_warning_ev(ev, "Object of class \"%s\" appears %d times in frames (%s), but ref. count is only %d",
                 class_name(h), static_cast<int>(total), list, static_cast<int>(claimed));
  }
  return total;
}

s_object *s_ref_count(s_object *h) {
  s_evaluator *ev = S_evaluator;
  s_object *v = alcvec(S_MODE_INTEGER, 1, ev);
  if (!h || (!h->map && !s_has_counted_data(h))) {
    v->value.Long[0] = S_INT_NA;
  } else {
    long c = get_ref_count(h, ev);
    v->value.Long[0] = c > 0 ? c - 1 : c;
  }
  return v;
}

s_object *permanent_copy(s_object *h, s_evaluator *ev) {
  if (!h) return nullptr;
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *c = copy_data(h, nullptr, ev);
  set_perm_ref(c, cons_frame, ev);
  set_alloc(prev, ev);
  return c;
}

void set_perm_ref(s_object *h, s_object *frame, s_evaluator *ev) {
  stack_guard("set_perm_ref");
  if (!h) return;
  if (h->map) {
    h->map->count = -1;
    if (!h->frame) h->frame = frame;
    return;
  }
  if (s_has_counted_data(h)) {
    S_arena *a = s_data_arena(h->value.Long);
    if (!a || a->Type != S_ARENA_TYPE)
      S_error_ev(ev, "internal error: object didn't point to a valid storage arena");
    a->ref_count = -1;
  } else if (h->frame == cons_frame) {
    return;
  }
  if (!h->frame) {
    h->frame = frame;
  } else if (check_on(ev) && h->frame != frame && frame != cons_frame &&
             which_frame(h->frame, 0, ev) != which_frame(frame, 0, ev)) {
    S_warning_ev(ev, "possible dangerous setting of a perm. ref from another frame");
  }
  if (s_has_components(h->mode) && h->value.tree)
    for (long i = 0; i < h->length; i++) set_perm_ref(h->value.tree[i], frame, ev);
}

/* The promise of a precious object: its parts outlive it.  Components
 * here carry no frame object of their own (the list that holds them counts
 * their data), so what is checked is where each component's header and
 * data live: neither may lie in an evaluation frame newer than the
 * parent's, which is given back first. */
void do_precious_check(s_object *h, long level, long parent_frame, s_evaluator *ev) {
  stack_guard("do_precious_check");
  if (!h || !s_has_components(h->mode) || !h->value.tree) return;
  for (long i = 0; i < h->length; i++) {
    s_object *c = h->value.tree[i];
    if (!c) continue;
    long f = s_header_frame(c);
    if (s_has_counted_data(c) && !c->map) {
      long df = get_storage_frame(c, ev);
      if (df > f) f = df;
    }
    if (parent_frame > 0 && f > parent_frame)
      S_error_ev(ev, "component %ld, class \"%s\", at level %ld from frame %ld > parent's frame %d",
                 i + 1, class_name(c), level, f, static_cast<int>(parent_frame));
    do_precious_check(c, level + 1, parent_frame, ev);
  }
}

long set_precious(s_object *h, s_object *frame, s_evaluator *ev) {
  long f = which_frame(frame, 0, ev);
  if (!check_on(ev)) return f;
  if (frame == cons_frame && s_has_counted_data(h))
    S_warning_ev(ev, "called set_precious on cons_frame: will not set ref count");
  if (h->frame) do_precious_check(h, 1, which_frame(h->frame, 0, ev), ev);
  return f;
}

namespace {
// try_to_free past its first tests: the object of a permanent frame
// released with its components (how -1), or counted and released on behalf
// of the frame (how other than 0), else released at once.
__attribute__((noinline)) void free_by_how(s_object *h, int how, long frame, s_evaluator *ev) {
  if (how == -1 && (fix_bug_48785 || s_is_counted_mode(h->mode)) &&
      get_storage_frame(h, ev) <= 0) {
    if (s_has_components(h->mode) && h->value.tree)
      for (long i = 0; i < h->length; i++) {
        s_object *c = h->value.tree[i];
        if (!c || c == blt_in_NULL || c == S_void) continue;
        c->frame = nullptr;
        try_to_free(c, how, frame, ev);
      }
    S_free_values(h, frame, 1, ev);
  } else if (how != 0) {
    s_object *fo = get_frame_pointer(frame, ev);
    // Atomic data nobody counts yet: counting it for the frame and dropping
    // that count again releases it at once, which is done here directly.
    if (fo && fo != cons_frame && fo != ev->_clearing_frame_frame && !check_on(ev) &&
        !s_has_components(h->mode) && s_has_counted_data(h)) {
      S_arena *a = s_data_arena(h->value.Long);
      if (a && a->Type == S_ARENA_TYPE && a->ref_count == 0 && a->frame > S_MOVE_MARK_LIMIT) {
        h->frame = fo;
        S_free_values(h, S_FRAME_NOT_KNOWN, 1, ev);
        return;
      }
    }
    // A structure nobody holds (a subset of a named vector thrown away)
    // goes with its components: each counted for the frame with it and
    // dropped again, so that those nothing else counts go back too, and
    // those another object counts stay.
    int depth = h->mode == S_MODE_STRUCTURE && h->value.tree && s_has_counted_data(h) &&
                        quick_ref_count(h->value.tree) == 0
                    ? 1
                    : 0;
    incr_ref_count(h, depth, fo, ev);
    decr_ref_count(h, depth, fo, ev);
  } else {
    S_free_values(h, frame, 1, ev);
  }
}

// The rest of try_to_free for an object whose class name starts with 'c':
// a class representation is never freed here.
__attribute__((noinline)) void free_unless_representation(s_object *h, int how, long frame,
                                                          s_evaluator *ev) {
  if (std::strcmp(h->Class->name, "classRepresentation") == 0) return;
  free_by_how(h, how, frame, ev);
}
}  // namespace

void try_to_free(s_object *h, int how, long frame, s_evaluator *ev) {
  // Only tail calls on the way, so that the usual case saves no registers.
  if (!h || h->frame || h->Type == S_HDR_FREED) return;
  if (h->map) {
    free_header(h, ev);
    return;
  }
  if (fix_bug_40784 && h->Class && h->Class->name && h->Class->name[0] == 'c') {
    free_unless_representation(h, how, frame, ev);
    return;
  }
  if (how == 0) {
    S_free_values(h, frame, 1, ev);
    return;
  }
  free_by_how(h, how, frame, ev);
}

s_object *copy_lev(s_object *h, int depth, s_object *frame, s_evaluator *ev) {
  stack_guard("copy_lev");
  int max_depth = ev->_S_options ? ev->_S_options->S_object_depth : 0;
  if (max_depth > 0 && max_depth < depth)
    S_error_ev(ev, "Object to copy has depth %d, only %d allowed (option \"object.depth\")", depth,
               max_depth);
  s_object *c = New_vector(ev);
  c->frame = frame;
  c->Class = h->Class;
  c->mode = h->mode;
  c->length = h->length;
  c->nalloc = h->nalloc;
  if (c->nalloc == 0 && s_is_counted_mode(h->mode)) c->nalloc = 1;
  if (c->nalloc < c->length) c->nalloc = c->length;
  if (h->name && h->name[0]) c->name = const_cast<char *>(make_name(h->name, ev)->text);
  int mode = h->mode;
  switch (mode) {
    case S_MODE_NULL:
    case S_MODE_MISSING:
      c->value = h->value;
      break;
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
    case S_MODE_SINGLE:
    case S_MODE_NUMERIC:
    case S_MODE_COMPLEX:
    case S_MODE_RAW: {
      long width = mode == S_MODE_COMPLEX ? 16 : mode == S_MODE_SINGLE ? 4 : mode == S_MODE_RAW ? 1 : 8;
      // Mapped data are copied as a new private map of the same file pages:
      // nothing is read until used, and a page is copied only when written.
      if (h->map && h->value.Long && h->length > 0 && (h->map->mtype != S_M_SHARED || !h->frame)) {
        void *data = nullptr;
        if (s_mmap_struct *m = copy_mmap(h->map, h->value.Long, &data, h->length, width, ev)) {
          c->value.Long = static_cast<s_int *>(data);
          c->map = m;
          c->nalloc = c->length;
          break;
        }
      }
      c->value.Long = static_cast<s_int *>(S_alloc_values_u(mode, c->nalloc, ev));
      if (h->value.Long && h->length > 0)
        std::memcpy(c->value.Long, h->value.Long, static_cast<size_t>(h->length * width));
      if (mode == S_MODE_RAW && s_bdl_marked(h->value.Long, h->length) && bdl_is_enabled() &&
          g_bdl_memref_hook_fn && g_bdl_memref_hook_fn(h->value.Long, 0))
        g_bdl_memref_hook_fn(c->value.Long, 1);
      break;
    }
    case S_MODE_CHARACTER:
      c->value.Char = static_cast<char **>(S_alloc_values(mode, c->nalloc, ev));
      for (long i = h->length; i < c->nalloc; i++) c->value.Char[i] = s_empty_string;
      if (h->length > 0 && h->value.Char) {
        if (S_is_env_removable_char(ev))
          S_copy_strings(c, h, ev);
        else
          copy_strings(c->value.Char, h->value.Char, h->length, ev);
      }
      break;
    case S_MODE_SYSTEM:
      c->value.name = const_cast<char *>(make_name(h->value.name ? h->value.name : "", ev)->text);
      break;
    case S_MODE_NAME:
      c->value = h->value;
      break;
    case S_MODE_SYSTEM_FUNCTION: {
      int type = c->Type;
      *c = *h;
      c->Type = type;
      return c;
    }
    default:
      if (c->nalloc) {
        c->value.tree = static_cast<s_object **>(S_alloc_values(S_MODE_LIST, c->nalloc, ev));
        s_object *fill = s_fills_with_void(mode) ? S_void : blt_in_NULL;
        for (long i = 0; i < c->nalloc; i++) {
          if (i >= h->length || !h->value.tree)
            c->value.tree[i] = fill;
          else if (depth == 0)
            c->value.tree[i] = h->value.tree[i];
          else
            c->value.tree[i] = copy_lev(h->value.tree[i], depth + 1, frame, ev);
        }
      } else {
        c->value.Long = nullptr;
      }
      break;
  }
  if (frame && s_has_counted_data(c)) set_ref_count(c, ev->_cur_frame <= 0 ? -1 : 1, ev);
  return c;
}

s_object *copy_data(s_object *h, s_object *frame, s_evaluator *ev) {
  if (check_on(ev)) rec_check(h, "object to be copied", ev);
  return copy_lev(h, 1, frame, ev);
}

s_object *copy_with_slots(s_object *h, long n, s_evaluator *ev) {
  s_object *c = copy_lev(h, 0, nullptr, ev);
  if (s_has_components(c->mode) && c->value.tree)
    for (long i = 0; i < n && i < c->length; i++)
      c->value.tree[i] = s_header_for_object(c->value.tree[i], nullptr, ev);
  return c;
}

s_object *copy_structure(s_object *s, long k, s_evaluator *ev) {
  s_object *c = alcvec(S_MODE_STRUCTURE, s->length, ev);
  c->Class = s->Class;
  for (long i = 0; i < s->length; i++)
    if (i != k - 1) c->value.tree[i] = copy_data(s->value.tree[i], nullptr, ev);
  return c;
}

void s_copy_if_needed(s_object *h, int flag, s_evaluator *ev) {
  if (check_on(ev)) rec_check(h, "object to be copied for replacement", ev);
  if (!h->frame || !h->value.Long || !s_is_counted_mode(h->mode)) return;
  long old = ev->_cur_frame;
  long newest = ev->_Frames ? ev->_Frames->length : old;
  // The copy lives where the data's holder keeps it; in a function a copy
  // of permanent data (an argument that is a database's object) is the
  // current frame's own, not permanent storage that is never given back.
  if (old != newest && (h->frame != cons_frame || old <= 1)) set_alloc(get_storage_frame(h, ev), ev);
  int m = multiple_ref_count(h, ev);
  bool must = m || (h->map && h->map->mtype == S_M_PRIVATE);
  if (must) {
    if (m == 2) {
      // The replacement's target is held through an uncounted copy of its
      // holder's header: a reference is counted for it first, which the
      // copy then takes over.  A list's components are counted with it,
      // since the copy shares them and the original keeps its own counts.
      incr_ref_count(h, h->mode == S_MODE_LIST || h->mode == S_MODE_STRUCTURE ? 1 : 0, h->frame, ev);
      ev->_Local_data->Class = s_list_class;
    }
    // The header changes in place: it must be one of the evaluation frame
    // running (whose slots bind it), of the storage current on entry or
    // now, or of its data's own frame.  A top-level replacement works in
    // the permanent storage of the session's objects while the header it
    // changes is frame 1's slot.
    if (check_on(ev) && !in_bucket(h, ev->_cur_frame) && !in_bucket(h, old) && !in_bucket(h, ev->_Nframe) &&
        (!s_has_counted_data(h) || !in_bucket(h, get_storage_frame(h, ev)))) {
      set_alloc(old, ev);
      S_error_ev(ev, "trying to overwrite a non-local object reference");
    }
    s_object *copy = copy_lev(h, 0, nullptr, ev);
    if (pending_target(h, ev)) {
      ev->_Local_data->Class = s_list_class;
      incr_ref_count(copy, 0, ev->_Local_data, ev);
    } else if (flag) {
      set_ref_count(copy, 1, ev);
      do_decr_ref_count(h, 0, nullptr, 1, 0, ev);
    }
    int type = h->Type;
    *h = *copy;
    h->Type = type;
    if (free_new_in_copy_if_needed) free_header(copy, ev);
  } else if (!h->map) {
    long f = get_storage_frame(h, ev);
    if (f > ev->_cur_frame || (f < ev->_cur_frame && fix_bug_30977)) s_move_block(h->value.Long, ev);
  } else {
    move_mapped_data(h, ev);
  }
  if (ev->_cur_frame != old) set_alloc(old, ev);
}

s_object *s_protect_object(s_object *h, s_evaluator *ev) {
  if (!h->frame) return h;
  if (h->Type == S_HDR_REFERENCE) {
    s_copy_if_needed(h, 1, ev);
    return h;
  }
  return copy_lev(h, 0, nullptr, ev);
}

void s_copy_check(s_object *h, s_evaluator *ev) {
  bool reference = h->Type == S_HDR_REFERENCE;
  if (multiple_ref_count(h, ev) && !reference)
    S_warning_ev(ev,
                 "replacing in a non-reference object of class \"%s\"; may cause aliased objects "
                 "to change",
                 class_name(h));
  s_object **tree = s_has_components(h->mode) ? h->value.tree : nullptr;
  s_copy_if_needed(h, reference ? 1 : 0, ev);
  if (!s_has_components(h->mode) || !h->value.tree) return;
  bool own_tree = tree && h->value.tree == tree && !check_on(ev);
  long k = h->length;
  if (h->mode == S_MODE_STRUCTURE) {
    if (h->Class == s_named_class)
      k = 2;
    else if (h->Class == s_structure_class)
      k = h->length;
    else if (h->Class && h->Class->Virtual && !h->Class->prototype)
      k = h->length;
    else
      k = 1;
  }
  if (k > h->length) k = h->length;
  for (long i = 0; i < k; i++) {
    s_object *c = h->value.tree[i];
    if (!c) continue;
    // A component counted for h's holder alone, of a structure whose
    // components were not just copied: every holder of a component counts
    // its data, so the header is h's own already (a loop of d$a <- i on a
    // data frame made two headers a pass that stayed until the frame ended).
    if (own_tree && h->frame && h->frame != cons_frame && c->frame == h->frame && c->Type == S_HDR_ORDINARY &&
        !c->map && s_has_counted_data(c)) {
      S_arena *a = s_data_arena(c->value.Long);
      if (a && a->Type == S_ARENA_TYPE && a->ref_count == 1 && a->frame >= 1) continue;
    }
    s_object *fresh = New_vector(ev);
    int type = fresh->Type;
    *fresh = *c;
    fresh->Type = type;
    if (s_has_counted_data(c) && multiple_ref_count(c, ev) && !c->frame) {
      // A component header without a frame object over shared data (a
      // structure built in place around a held vector): s_copy_if_needed
      // would take it for a temporary and leave the data shared, so that
      // the change would reach its other holders.  The data is copied here
      // and the copy counted for h's holder; the shared data keeps its
      // counts, none of which is known to be h's.  The copy lives where
      // h's data does.
      long prev = ev->_cur_frame;
      long hf = s_has_counted_data(h) ? get_storage_frame(h, ev) : prev;
      if (hf >= 1 && hf != prev) set_alloc(hf, ev);
      s_object *copy = copy_lev(fresh, 0, nullptr, ev);
      *fresh = *copy;
      fresh->Type = type;
      free_header(copy, ev);
      if (ev->_cur_frame != prev) set_alloc(prev, ev);
      bool listlike = fresh->mode == S_MODE_LIST || fresh->mode == S_MODE_STRUCTURE;
      if (h->frame && h->frame != cons_frame) incr_ref_count(fresh, listlike ? 1 : 0, h->frame, ev);
    } else if (s_has_counted_data(c) && multiple_ref_count(c, ev)) {
      s_copy_if_needed(fresh, 1, ev);
      if (check_on(ev) && s_has_counted_data(fresh) && get_storage_frame(fresh, ev) != ev->_cur_frame)
        S_error_ev(ev, "copy of slot %ld of object of class \"%s\" in frame %d, not the current frame (%ld)",
                   i + 1, class_name(h), static_cast<int>(get_storage_frame(fresh, ev)), ev->_cur_frame);
    }
    h->value.tree[i] = fresh;
  }
}

s_object *s_copy_for_replace(s_object *target, s_object *value, s_evaluator *ev) {
  if (!target->value.Long || !s_is_counted_mode(target->mode)) return value;
  if (target->Type == S_HDR_REFERENCE) {
    s_protect_object(target, ev);
  } else {
    if (multiple_ref_count(target, ev))
      S_warning_ev(ev, "replacing into a non-reference type (class \"%s\"); could overwrite",
                   class_name(target));
    if (target->frame) {
      long tf = get_storage_frame(target, ev);
      if (tf <= 0) S_error_ev(ev, "internal error: replacing into an element of a permanent object");
      long old = set_alloc(tf, ev);
      s_object *copy = copy_lev(target, 0, get_frame_pointer(ev->_cur_frame, ev), ev);
      target->value = copy->value;
      target->nalloc = copy->nalloc;
      set_alloc(old, ev);
    }
  }
  long value_frame = s_has_counted_data(value) ? get_storage_frame(value, ev) : ev->_cur_frame;
  long target_frame = get_storage_frame(target, ev);
  if (value_frame > target_frame) {
    long old = set_alloc(target_frame <= 0 ? 1 : target_frame, ev);
    s_object *moved = move_data(value, value_frame, ev);
    set_alloc(old, ev);
    return moved;
  }
  if (value->Type == S_HDR_REFERENCE || value_frame < ev->_cur_frame) {
    int f = static_cast<int>(S_is_env_header_fix() ? target_frame : value_frame);
    return s_header_for_object(value, &f, ev);
  }
  return value;
}

void S_free_new_in_copy_if_needed(s_int *value) { swap_exchange(free_new_in_copy_if_needed, value); }
void s_set_fix_bug_40784(s_int *value) { swap_exchange(fix_bug_40784, value); }
void s_set_fix_bug_48785(s_int *value) { swap_exchange(fix_bug_48785, value); }
void s_set_fix_bug_31662(s_int *value) { swap_exchange(fix_bug_31662, value); }
