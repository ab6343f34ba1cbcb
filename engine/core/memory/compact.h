/*
 * compact.h — storage compaction in long loops.
 *
 * A loop that runs many passes in one evaluation frame would keep every
 * block its passes made until the frame ends.  When the environment variable
 * S_USE_ALLOC_PTR is set at start-up, the loops call alloc_ptr after their
 * passes: it sums the vector data blocks made since the loop began that
 * nobody counts, and once they pass a threshold it frees them (and the
 * headers of the frame that point at them), keeping one or two objects the
 * loop still needs.  Without the variable nothing here does anything.
 */
#ifndef VOREL_CORE_MEMORY_COMPACT_H
#define VOREL_CORE_MEMORY_COMPACT_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where a loop began in its frame's chain of arenas: `first` was the
 * current (standard) block, `second` the block older than it.  Blocks made
 * since lie in front of `first` or between the two.  `made` is the boundary
 * block make_ptrs made itself (null when none); the loop gives it back when
 * it ends (s_release_ptrs). */
typedef struct s_alloc_mark {
  S_arena *first;
  S_arena *second;
  S_arena *made;
} s_alloc_mark;

/* The counters of alloc_ptr: [0] the threshold in bytes (0: never compact),
 * [1] the sum the last call found, [2] the bytes the last compaction left
 * in the stretch (blocks still in use plus the frame's headers looked at). */
enum { S_COMPACT_THRESHOLD = 0, S_COMPACT_SUM = 1, S_COMPACT_LEFT = 2, S_COMPACT_COUNTERS = 3 };

extern int s_use_alloc_ptr; /* 1 when S_USE_ALLOC_PTR was set at start-up */

S_EXPORT int alloc_ptr(s_alloc_mark *mark, s_object *keep1, s_object *keep2, long *counters,
                       struct s_evaluator *ev);
S_EXPORT void make_ptrs(s_alloc_mark *mark, struct s_evaluator *ev);
S_EXPORT void mark_object(s_object *h, int mark, struct s_evaluator *ev);
/* Gives back the boundary block make_ptrs made, when the loop ends normally. */
void s_release_ptrs(s_alloc_mark *mark, struct s_evaluator *ev);
/* Marks a block of string texts that a character vector owns (its packed
 * strings), which compaction never frees on its own. */
void s_mark_text_block(void *data);
/* True when the arena is such a block of string texts. */
int s_is_text_block(const S_arena *a);
/* Reads S_USE_ALLOC_PTR (start-up). */
void s_init_alloc_ptr(void);

#ifdef __cplusplus
}

/* The compaction state of one running loop: the mark, the counters, the
 * threshold's bounds and the number of passes since the last compaction.
 * The sum is not taken after every pass: the passes between two looks are
 * chosen from the growth seen so far, so that a look costs little against
 * the passes it covers. */
struct s_loop_compaction {
  bool on = false;
  s_alloc_mark mark{nullptr, nullptr, nullptr};
  long counters[S_COMPACT_COUNTERS] = {0, 0, 0};
  long low = 0, high = 0;  // bounds of the threshold
  long passes = 0;         // passes since the last compaction
  long gap = 1;            // passes between two looks
  long due = 1;            // passes until the next look
  long last_sum = 0;       // the sum at the last look
  long frame = 0;
  /* Starts the state for a loop of frame n (nothing when compaction is off). */
  void begin(long n, struct s_evaluator *ev);
  /* After a completed pass: looks when due, compacts when the sum passed the
   * threshold, adapts the threshold. */
  void step(s_object *keep1, s_object *keep2, struct s_evaluator *ev) {
    if (!on || --due > 0) {
      passes++;
      return;
    }
    look(keep1, keep2, ev);
  }
  /* The loop ended normally. */
  void end(struct s_evaluator *ev) {
    if (on) s_release_ptrs(&mark, ev);
    on = false;
  }
  void look(s_object *keep1, s_object *keep2, struct s_evaluator *ev);
};
#endif

#endif
