/*
 * refcount.h — reference counts, permanent data, copies and copy-on-write.
 *
 * Values are shared, not copied: several headers point to one data block,
 * and the block's arena carries the count (0 fresh, n held by n references,
 * negative: permanent, never counted).  A value is copied only when it is
 * about to change while others still see it.  A header whose frame object is
 * cons_frame is permanent and ignored by counting; one with no frame object
 * is a temporary that may be changed freely.
 */
#ifndef VOREL_CORE_MEMORY_REFCOUNT_H
#define VOREL_CORE_MEMORY_REFCOUNT_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

S_EXPORT void incr_ref_count(s_object *h, int depth, s_object *frame, struct s_evaluator *ev);
/* incr_ref_count(h, 0, frame, ev) for a list just made in the current
 * storage (no frame object, no map, its data an arena of its own kind),
 * inline where frames open; `checked` is the storage-checking option, which
 * takes the general way. */
static inline void s_count_new_list(s_object *h, s_object *frame, int checked, struct s_evaluator *ev) {
  if (__builtin_expect(checked || h->frame || h->map || !s_has_counted_data(h), 0)) {
    incr_ref_count(h, 0, frame, ev);
    return;
  }
  h->frame = frame;
  S_arena *a = s_data_arena(h->value.Long);
  if (a->ref_count >= 0) a->ref_count++;
}
/* Data whose count reaches S_DEEP_SHARED_LIMIT has been marked shared for
 * good: it sits under a list that was held twice when it was stored, so
 * any change copies it.  The mark is added once, and the walks that count
 * a list's components at depth stop at marked data (its components are
 * marked too), which keeps them short for nested lists.  Marked data is
 * never given back by its count, only with its storage frame. */
#define S_DEEP_SHARED (1 << 28)
#define S_DEEP_SHARED_LIMIT (1 << 27)
static inline int s_deep_shared_count(long count) { return count >= S_DEEP_SHARED_LIMIT; }
/* The count for a value stored where it stays (a frame's slot, a
 * component of a held list): incr_ref_count at depth 1, but a list that is
 * now held more than once has its components marked shared instead of
 * counted all the way down. */
S_EXPORT void incr_stored_ref_count(s_object *h, s_object *frame, struct s_evaluator *ev);
S_EXPORT void decr_ref_count(s_object *h, int depth, s_object *frame, struct s_evaluator *ev);
S_EXPORT void decr_in_frame(s_object *h, int depth, s_object *frame, struct s_evaluator *ev);
/* decr_in_frame(old, 1, frame) of a component that a replacement has just
 * taken out of the object frame holds: when that was the last reference
 * to an atomic component's data, the data and the component's header go
 * back together (nothing that counts the data points at the header). */
S_EXPORT void s_release_replaced(s_object *old, s_object *frame, struct s_evaluator *ev);
/* decr_ref_count(old, 1, fo) of a list or structure whose last reference
 * a slot of frame object fo lets go of for `now` (null: for nothing): the
 * headers of its components over data that only fo's other slots and now's
 * components still count go back with it. */
void s_release_slot_list(s_object *old, s_object *fo, s_object *now, struct s_evaluator *ev);
S_EXPORT void do_decr_ref_count(s_object *h, int depth, s_object *frame, int refs,
                                int free_header, struct s_evaluator *ev);
S_EXPORT long get_ref_count(s_object *h, struct s_evaluator *ev);
S_EXPORT long quick_ref_count(const void *data);
S_EXPORT int multiple_ref_count(s_object *h, struct s_evaluator *ev);
S_EXPORT void set_ref_count(s_object *h, int count, struct s_evaluator *ev);
S_EXPORT long get_storage_frame(s_object *h, struct s_evaluator *ev);
S_EXPORT long total_ref_count(s_object *h, long claimed, struct s_evaluator *ev);
S_EXPORT s_object *s_ref_count(s_object *h);
S_EXPORT void set_perm_ref(s_object *h, s_object *frame, struct s_evaluator *ev);
/* A copy of h in the permanent frame, held there for good (null for null):
   what the tables kept across tasks hold (methods, classes, readers). */
S_EXPORT s_object *permanent_copy(s_object *h, struct s_evaluator *ev);
S_EXPORT long set_precious(s_object *h, s_object *frame, struct s_evaluator *ev);
S_EXPORT void do_precious_check(s_object *h, long level, long parent_frame,
                                struct s_evaluator *ev);
S_EXPORT void try_to_free(s_object *h, int how, long frame, struct s_evaluator *ev);
S_EXPORT s_object *copy_data(s_object *h, s_object *frame, struct s_evaluator *ev);
S_EXPORT s_object *copy_lev(s_object *h, int depth, s_object *frame, struct s_evaluator *ev);
S_EXPORT s_object *copy_with_slots(s_object *h, long n, struct s_evaluator *ev);
S_EXPORT s_object *copy_structure(s_object *s, long index, struct s_evaluator *ev);
S_EXPORT void s_copy_if_needed(s_object *h, int flag, struct s_evaluator *ev);
S_EXPORT s_object *s_protect_object(s_object *h, struct s_evaluator *ev);
S_EXPORT void s_copy_check(s_object *h, struct s_evaluator *ev);
S_EXPORT s_object *s_copy_for_replace(s_object *target, s_object *value, struct s_evaluator *ev);

/* Switches reached by name: old value out, new value in unless negative. */
S_EXPORT void S_free_new_in_copy_if_needed(s_int *value);
S_EXPORT void s_set_fix_bug_40784(s_int *value);
S_EXPORT void s_set_fix_bug_48785(s_int *value);
S_EXPORT void s_set_fix_bug_31662(s_int *value);

extern long free_new_in_copy_if_needed;
extern long fix_bug_40784;
extern long fix_bug_31662;

#ifdef __cplusplus
}
#endif

#endif
