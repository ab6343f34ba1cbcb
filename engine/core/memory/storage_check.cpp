/*
 * storage_check.cpp — consistency checks of the storage frames.
 *
 * A frame's arena chain runs from its head (the current arena) through the
 * `prev` links; each arena must be live, belong to the frame (move marks
 * removed) and be linked both ways.  Every bucket must be live.  Frames
 * beyond those in use must hold nothing.  A damaged chain is an error; a
 * damaged bucket ends the session.
 */
#include "core/memory/storage_check.h"

#include <cstdio>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/move.h"
#include "core/memory/quick_alloc.h"

namespace {

inline S_arena *arena_head(long frame, s_evaluator *ev) {
  if (frame == ev->_cur_frame && ev->_cur_arena) return ev->_cur_arena;
  return frame >= 0 ? ev->_evArenas[frame] : dbArenas[-frame - 1];
}
inline S_bucket *bucket_head(long frame, s_evaluator *ev) {
  if (frame == ev->_cur_frame && ev->_cur_bucket) return ev->_cur_bucket;
  return frame >= 0 ? ev->_evBuckets[frame] : dbBuckets[-frame - 1];
}

unsigned hex(const void *p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

void check_frame(const char *label, long frame, const char *kind, s_evaluator *ev) {
  long b = 1;
  for (S_arena *a = arena_head(frame, ev); a; a = a->prev, b++) {
    if (a->Type != S_ARENA_TYPE)
      S_error_ev(ev, "%s: Arena %ld for %s %ld has bad Type (%ld) (cur_frame %ld)", label, b, kind,
                 frame, static_cast<long>(a->Type), ev->_cur_frame);
    long f = a->frame < S_MOVE_MARK_LIMIT ? a->frame + cur_shift_frame : a->frame;
    if (f != frame)
      S_error_ev(ev, "%s: Arena %ld (size %ld) in frame %ld comes from %ld", label, b, a->size,
                 frame, f);
    if (a->prev && a->prev->next != a)
      S_error_ev(ev, "%s: Badly formed chain in frame %ld:\n\tat arena %ld: a->prev->next (%x) != a (%x)",
                 label, frame, b, hex(a->prev->next), hex(a));
    if (a->next && a->next->prev != a)
      S_error_ev(ev, "%s: Badly formed chain in frame %ld:\n\tat arena %ld: a->next->prev (%x) != a (%x)",
                 label, frame, b, hex(a->next->prev), hex(a));
    if (b > 1 && !a->next)
      S_error_ev(ev, "%s: Badly formed chain in frame %ld:\n\tat arena %ld: a->next NULL, a =%x", label,
                 frame, b, hex(a));
  }
  b = 1;
  for (S_bucket *k = bucket_head(frame, ev); k; k = k->next_bucket, b++) {
    if (k->Type != S_BUCKET_TYPE) {
      char msg[300];
      std::snprintf(msg, sizeof msg,
                    "%s: Header bucket %ld for %s %ld has bad Type (%ld) (current frame %ld)", label,
                    b, kind, frame, static_cast<long>(k->Type), ev->_cur_frame);
      S_terminate(msg);
    }
  }
}

// True when frame's chain from `a` is what a call's frame keeps for the next
// call of its depth once it closes (clear_frame): its standard block,
// emptied and newest, and behind it only the emptied list blocks listed from
// the block's spare field, in chain order, at most S_CALL_KEPT_LIST_BLOCKS.
bool kept_call_chain(const S_arena *a, long frame) {
  if (a->Type != S_ARENA_TYPE || a->frame != frame || a->self || a->used != 0 || a->next ||
      a->size != S_STANDARD_BLOCK_SIZE)
    return false;
  const S_arena *p = a->prev;
  const S_arena *listed = static_cast<const S_arena *>(a->spare);
  for (int n = 0; p || listed; n++, p = p->prev, listed = static_cast<const S_arena *>(listed->spare)) {
    if (p != listed || n >= S_CALL_KEPT_LIST_BLOCKS) return false;
    if (p->Type != S_ARENA_TYPE || p->self != p || p->frame != frame || p->used != 0 ||
        p->ref_count != 0 || p->why != S_WHY_RECURSIVE || p->next == nullptr)
      return false;
  }
  return true;
}

void check_left_over(long frame, S_arena *a, S_bucket *k, long cur_max, s_evaluator *ev) {
  // A frame no longer in use may keep its emptied standard block with its
  // list blocks and one empty bucket for the next call (clear_frame).
  if (a && kept_call_chain(a, frame)) a = nullptr;
  if (k && k->Type == S_BUCKET_TYPE && k->frame == frame && k->next_cell == 0 && k->n_free == 0 &&
      !k->next_bucket)
    k = nullptr;
  if (a) {
    if (a->Type == S_ARENA_TYPE)
      S_error_ev(ev, "Non-null arena pointer left for frame %ld (> cur max %ld)", frame, cur_max);
    S_error_ev(ev, "Invalid object as storage arena in frame %ld (>cur max %ld)", frame, cur_max);
  }
  if (k) {
    if (k->Type == S_BUCKET_TYPE)
      S_error_ev(ev, "Non-null arena pointer left for frame %ld (> cur max %ld)", frame, cur_max);
    S_error_ev(ev, "Invalid object as storage arena in frame %ld (>cur max %ld)", frame, cur_max);
  }
}

}  // namespace

void check_this_arena(const char *label, long frame, s_evaluator *ev) {
  check_frame(label, frame, frame >= 0 ? "evaluation frame" : "database frame", ev);
}

void do_storage_check(const char *label, s_evaluator *ev) {
  if (!ev->_evArenas) return;
  long n = ev->_Frames ? ev->_Frames->length : 0;
  for (long f = 0; f <= n && f < ev->_max_frames; f++) check_this_arena(label, f, ev);
  // The meta-data and permanent frames (indices 0 and 1) are always in use.
  long db_max = max_db_storage_used > 1 ? max_db_storage_used : 1;
  for (long i = 0; i <= db_max && i < dbStorageAllocated; i++) check_this_arena(label, -i - 1, ev);
  for (long f = n + 1; f < ev->_max_frames; f++)
    if (f != ev->_cur_frame) check_left_over(f, ev->_evArenas[f], ev->_evBuckets[f], n, ev);
  for (long i = db_max + 1; i < dbStorageAllocated; i++)
    if (-i - 1 != ev->_cur_frame)
      check_left_over(-i - 1, dbArenas[i], dbBuckets[i], max_db_storage_used, ev);
}
