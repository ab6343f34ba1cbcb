/*
 * compact.cpp — storage compaction in long loops.
 *
 * A loop records where its frame's chain of arenas stood when it began
 * (make_ptrs): the current standard block and the block older than it.
 * Every block made since lies in front of the first or between the two, so
 * the two stretches hold all of the loop's storage.  alloc_ptr sums the
 * vector data blocks there that nobody counts; past the threshold it marks
 * the objects to keep (the move mark, so that they no longer look
 * reclaimable), frees every reclaimable block of the frame in the stretches
 * and the frame's headers that pointed at them, and takes the marks off.
 *
 * Beyond the bare rule (data of the frame with count 0), a block is freed
 * only when it is a vector's own block, and never when it holds the string
 * texts of a character vector: those belong to the vector, which may be
 * alive with its texts in a block nobody counts; they go only with their
 * vector.  The loop side (s_loop_compaction) spaces its looks by the growth
 * it has seen, so that a long loop does not walk the stretches every pass.
 */
#include "core/memory/compact.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/move.h"
#include "core/memory/quick_alloc.h"

extern "C" void check_frame_vars(long frame, const char *label, s_evaluator *ev);

int s_use_alloc_ptr = 0;

namespace {

char text_block_tag;  // the spare word of a block of string texts points here

constexpr long arena_bytes = static_cast<long>(sizeof(S_arena));

inline bool check_on(s_evaluator *ev) { return ev->_S_options && ev->_S_options->Check; }

inline S_newio_FILE *err_stream(s_evaluator *ev) { return ev->_S_stderr ? ev->_S_stderr : S_newio_stderr; }

// A block that looks reclaimable in any frame: vector data of its own
// block that nobody counts, and not a block of string texts.
inline bool looks_free(const S_arena *a) {
  return a->why >= S_WHY_ATOMIC && a->ref_count == 0 && a->self == a && !a->spare &&
         a->block == reinterpret_cast<const char *>(a) + arena_bytes;
}

[[noreturn]] void bad_pointer(s_evaluator *ev) {
  S_error_ev(ev, "Internal problem: pointer for storage check invalid");
}

// Calls f on every block of the two stretches of the mark, newest first;
// f may not unlink blocks.
template <typename F>
void each_block(const s_alloc_mark *m, s_evaluator *ev, F f) {
  S_arena *a = ev->_cur_arena;
  for (; a && a != m->first; a = a->prev) f(a);
  if (!a) bad_pointer(ev);
  for (a = m->first->prev; a && a != m->second; a = a->prev) f(a);
  if (a != m->second) bad_pointer(ev);
}

// The block of string texts that the character data `data` (a block of
// packed strings) owns, or null.
S_arena *text_block_of(const S_arena *a, long frame) {
  if (a->why != S_WHY_PACKED_STRINGS || a->used < static_cast<long>(sizeof(char *))) return nullptr;
  char *s = reinterpret_cast<char *const *>(a->block)[0];
  if (!s || s == s_na_string || s == s_empty_string) return nullptr;
  uintptr_t p = reinterpret_cast<uintptr_t>(s);
  if (p < min_alloc + arena_bytes || p >= max_alloc || p % alignof(S_arena) != 0) return nullptr;
  S_arena *t = reinterpret_cast<S_arena *>(s - arena_bytes);
  if (t->Type != S_ARENA_TYPE || t->block != s || t->self != t || t->spare != &text_block_tag ||
      t->frame != frame)
    return nullptr;
  return t;
}

// Gives the frame's headers that point at freed data back to their
// buckets, and moves the buckets that gained free headers up behind the
// current one, where new headers are looked for.  Returns the headers left
// in use.
long free_headers_of(std::vector<void *> &freed, long frame, s_evaluator *ev) {
  std::sort(freed.begin(), freed.end());
  S_bucket *head = ev->_cur_bucket;
  if (!head || head->frame != frame) return 0;
  long looked = 0;
  std::vector<S_bucket *> gained, rest;
  for (S_bucket *b = head; b; b = b->next_bucket) {
    long cells = b->next_cell < S_BUCKET_CELLS ? b->next_cell : S_BUCKET_CELLS;
    for (long i = 0; i < cells; i++) {
      s_object *h = &b->cells[i].header;
      if (h->Type == S_HDR_FREED || h->map || !h->value.Long) continue;
      if (!std::binary_search(freed.begin(), freed.end(), static_cast<void *>(h->value.Long)))
        continue;
      h->value.Long = nullptr;
      s_push_free_header(h, b, ev);
    }
    looked += cells - b->n_free;
    if (b != head) (b->n_free > 0 ? gained : rest).push_back(b);
  }
  if (gained.empty()) return looked;
  // head, then the buckets with free headers, then the others, in their order
  S_bucket *prev = head;
  for (auto *list : {&gained, &rest})
    for (S_bucket *b : *list) {
      prev->next_bucket = b;
      b->prev_bucket = prev;
      prev = b;
    }
  prev->next_bucket = nullptr;
  return looked;
}

// What the evaluator itself holds without counting it and may have made
// in the frame: the pending warnings (kept in the top-level frame), the
// last matched names, the saved call of a quick call and the frame's exit
// action.  Compaction keeps these as it keeps the loop's own objects.
std::vector<s_object *> evaluator_held(long frame, s_evaluator *ev) {
  std::vector<s_object *> held{ev->_Warn_list, ev->_last_match, ev->_quick_save};
  s_object *stops[] = {ev->_On_stop, ev->_C_on_stop, ev->_C_assign};
  for (s_object *st : stops)
    if (st && st->value.tree && frame >= 1 && frame <= st->length) held.push_back(st->value.tree[frame - 1]);
  return held;
}

}  // namespace

void s_init_alloc_ptr(void) { s_use_alloc_ptr = std::getenv("S_USE_ALLOC_PTR") ? 1 : 0; }

void s_mark_text_block(void *data) {
  if (data) s_data_arena(data)->spare = &text_block_tag;
}

int s_is_text_block(const S_arena *a) {
  return a->Type == S_ARENA_TYPE && a->self == a && a->spare == &text_block_tag &&
         a->block == reinterpret_cast<const char *>(a) + arena_bytes;
}

void make_ptrs(s_alloc_mark *m, s_evaluator *ev) {
  S_arena *cur = ev->_cur_arena;
  // The first pointer must be a standard block, which nothing frees while
  // the frame lives.
  if (!cur || cur->self == cur) {
    standard_block(ev);
    cur = ev->_cur_arena;
  }
  m->first = cur;
  m->made = nullptr;
  S_arena *older = cur->prev;
  // A block of its own (or a full one) could be freed while the loop runs:
  // a fresh boundary block, which nothing will free, is put in front of it.
  if (older && (older->self == older || older->size == older->used)) {
    void *data = custom_block(1, ev);
    older = s_data_arena(data);
    m->made = older;
  }
  m->second = older;
}

void s_release_ptrs(s_alloc_mark *m, s_evaluator *ev) {
  if (m->made) free_block(m->made->block, ev);
  m->first = m->second = m->made = nullptr;
}

void mark_object(s_object *h, int mark, s_evaluator *ev) {
  long cur = ev->_cur_frame;
  std::vector<s_object *> todo{h};  // no recursion: lists may nest deeply
  while (!todo.empty()) {
    s_object *x = todo.back();
    todo.pop_back();
    if (!x || x->map || !x->value.Long || !s_is_counted_mode(x->mode)) continue;
    S_arena *a = s_data_arena(x->value.Long);
    if (!a || a->Type != S_ARENA_TYPE) continue;
    if (mark) {
      if (a->frame != cur) continue;
      a->frame = static_cast<int>(cur - cur_shift_frame);
    } else {
      if (a->frame >= S_MOVE_MARK_LIMIT) continue;  // not marked by this pass
      a->frame = static_cast<int>(a->frame + cur_shift_frame);
      if (a->frame != cur)
        S_error_ev(ev, "internal error in unmarking object after compacting: not from current frame");
    }
    if (a->why == S_WHY_RECURSIVE && x->length > 0)
      for (long i = 0; i < x->length; i++) todo.push_back(x->value.tree[i]);
  }
}

int alloc_ptr(s_alloc_mark *m, s_object *keep1, s_object *keep2, long *counters, s_evaluator *ev) {
  if (!s_use_alloc_ptr) return 0;
  if (!m->first) {
    make_ptrs(m, ev);
    return 0;
  }
  long threshold = counters[S_COMPACT_THRESHOLD];
  if (threshold <= 0) return 0;
  long sum = 0;
  each_block(m, ev, [&](S_arena *a) {
    if (looks_free(a)) sum += a->size + arena_bytes;
  });
  counters[S_COMPACT_SUM] = sum;
  long frame = ev->_cur_frame;
  if (sum < threshold || frame == ev->_quick_frame || frame == ev->_quick_arg_frame || frame < 0)
    return 0;
  if (check_on(ev)) S_newio_fprintf(err_stream(ev), "cleaning up storage in frame %ld ...", frame);
  cur_shift_frame = (ev->_max_frames + dbStorageAllocated) * 2 + 400004;
  mark_object(keep1, 1, ev);
  mark_object(keep2, 1, ev);
  std::vector<s_object *> held = evaluator_held(frame, ev);
  for (s_object *h : held) mark_object(h, 1, ev);
  // Collected first and freed afterwards: freeing unlinks blocks.
  std::vector<S_arena *> doomed;
  long left = 0;
  each_block(m, ev, [&](S_arena *a) {
    if (looks_free(a) && a->frame == frame) {
      doomed.push_back(a);
      if (S_arena *t = text_block_of(a, frame)) doomed.push_back(t);
    } else {
      left += a->size + arena_bytes;
    }
  });
  std::sort(doomed.begin(), doomed.end());
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  std::vector<void *> freed;
  freed.reserve(doomed.size());
  for (S_arena *a : doomed) {
    freed.push_back(a->block);
    a->block = s_freed_block_marker;
    free_arena(a, ev);
  }
  // Nothing the loop does not hold may still point at freed storage.
  s_forget_kept_list(frame, ev);
  s_last_call_result = nullptr;
  long cells = free_headers_of(freed, frame, ev);
  counters[S_COMPACT_LEFT] = left + cells * static_cast<long>(sizeof(S_bucket_cell));
  mark_object(keep1, 0, ev);
  mark_object(keep2, 0, ev);
  for (s_object *h : held) mark_object(h, 0, ev);
  if (check_on(ev)) {
    S_newio_FILE *e = err_stream(ev);
    S_newio_fprintf(e, " done\n");
    S_newio_fflush(e);
    check_frame_vars(frame, "After compacting", ev);
  }
  return 1;
}

void s_loop_compaction::begin(long n, s_evaluator *ev) {
  on = false;
  if (!s_use_alloc_ptr || !ev->_S_options || n < 1) return;
  long t = ev->_S_options->S_Compact;
  if (t <= 0) return;
  counters[S_COMPACT_THRESHOLD] = t;
  counters[S_COMPACT_SUM] = counters[S_COMPACT_LEFT] = 0;
  low = t / 100;
  high = t > 0x7fffffffffffffffL / 100 ? 0x7fffffffffffffffL : t * 100;
  passes = 0;
  gap = due = 1;
  last_sum = 0;
  frame = n;
  mark = {nullptr, nullptr, nullptr};
  long old = set_alloc(n, ev);
  alloc_ptr(&mark, nullptr, nullptr, counters, ev);  // records the position
  set_alloc(old, ev);
  on = mark.first != nullptr;
}

void s_loop_compaction::look(s_object *keep1, s_object *keep2, s_evaluator *ev) {
  long old = set_alloc(frame, ev);
  int freed = alloc_ptr(&mark, keep1, keep2, counters, ev);
  set_alloc(old, ev);
  long t = counters[S_COMPACT_THRESHOLD];
  long sum = counters[S_COMPACT_SUM];
  long grown = sum - last_sum;
  if (freed) {
    // Much more garbage than what the compaction had to walk past and keep:
    // compact sooner; about as much or less: later.
    long left = counters[S_COMPACT_LEFT];
    if (passes > 0 && sum / 10 > left) {
      t /= 10;
      if (t <= low) t = low + 1;
    } else if (sum / 2 < left) {
      t = t > high / 10 ? high : t * 10;
    }
    counters[S_COMPACT_THRESHOLD] = t;
    passes = 0;
    last_sum = 0;
  } else {
    passes++;
    last_sum = sum;
  }
  // The next look: about half way to the threshold at the growth seen.
  constexpr long most = 1024;
  if (grown <= 0) {
    gap = gap * 2 > most ? most : gap * 2;
  } else {
    double need = static_cast<double>(t - (freed ? 0 : sum));
    double est = need > 0 ? need * static_cast<double>(gap) / static_cast<double>(grown) / 2 : 1;
    gap = est < 1 ? 1 : est > most ? most : static_cast<long>(est);
  }
  due = gap;
}
