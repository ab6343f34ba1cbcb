/*
 * quick_alloc.h — the short ways of small-vector allocation, shared by
 * alloc.cpp (which owns the kept blocks) and vector.cpp (which makes the
 * headers).
 *
 * A small vector's data block comes either from the lists of kept blocks,
 * one list per 16-byte class of data size, or (for a list) from the list
 * blocks its call frame kept from the previous call of the same depth.  The
 * general routines (s_kept_values and below) test on every request what
 * could forbid the short way; here the tests are made once per vector and
 * the common case is written out inline.  Whatever the tests refuse, or a
 * list that is empty, goes the general way, which gives the same result.
 */
#ifndef VOREL_CORE_MEMORY_QUICK_ALLOC_H
#define VOREL_CORE_MEMORY_QUICK_ALLOC_H

#include "core/connections/newio.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/tally.h"
#include "core/parse/tokens.h"

/* The kept small blocks (alloc.cpp): a list per class of data size (class c
 * holds data areas of c*16 bytes, classes 1 to 32) and the heap bytes they
 * hold in all. */
struct s_kept_block {
  struct s_kept_block *next;
};
constexpr long S_KEPT_CLASSES = 32;
extern __attribute__((visibility("hidden"))) s_kept_block *s_kept_blocks[S_KEPT_CLASSES + 1];
extern __attribute__((visibility("hidden"))) long s_kept_block_bytes;

/* What a closure call's frame took from its depth's kept storage when it
 * opened (frames.cpp, top-level evaluator only): its standard block, the two
 * list blocks handed out for its slots and its argument list, what was then
 * left on the standard block's list of kept list blocks, the block behind
 * the second in the chain, and its bucket.  When the frame closes with its
 * chain and bucket still just that, the storage is kept for the next call
 * of the depth without looking the blocks over again (alloc.cpp).  A lease
 * is used once, by the close of the frame that took it. */
struct s_call_lease {
  S_arena *head, *slots, *args, *rest, *tail;
  S_bucket *bucket;
  S_arena *rest2; /* the block after `rest` on the list, when the list left
                   * is the chain behind the two blocks taken; else `rest` */
};
constexpr long S_CALL_LEASES = 256;

/* The list blocks a call's frame keeps behind its emptied standard block
 * for the next call of its depth (its local slots, its argument list and
 * the argument lists of its quick calls), listed from the standard block's
 * spare field in chain order.  The storage check accepts a frame out of use
 * that holds just that. */
constexpr int S_CALL_KEPT_LIST_BLOCKS = 4;
extern __attribute__((visibility("hidden"))) s_call_lease s_call_leases[S_CALL_LEASES];

/* The options record last found to allow the short way on every count that
 * changes seldom: no memory limit, no block limit below 512 bytes, new blocks
 * zeroed, no tally, the template of new headers complete (it stays so).  A
 * dummy record when those must be looked over again: whatever changes one
 * of them calls s_quick_alloc_recheck (options memory and object.size, a new
 * or freed evaluator's options, the tally's start, the zero-fill setting). */
extern __attribute__((visibility("hidden"))) const s_options *s_quick_alloc_opts;
void s_quick_alloc_recheck();
/* The tests in full, remembering the options record when its counts allow. */
bool s_quick_alloc_settle(long bytes, s_evaluator *ev);

/* True when a data block of `bytes` (at most 512) may be handed out the
 * short way: nothing is checked, traced, tallied or limited, new blocks are
 * zeroed as usual, new headers have their template and the current frame has
 * a current arena. */
static inline bool s_quick_alloc_ok(long bytes, s_evaluator *ev) {
  s_options *op = ev->_S_options;
  if (__builtin_expect(op != s_quick_alloc_opts, 0)) return s_quick_alloc_settle(bytes, ev);
  if (__builtin_expect(op->Check || !ev->_cur_arena || S_newio_MemCheckFile != nullptr, 0)) return false;
  return ev->_cur_frame <= ev->_max_frames;
}

/* The count of frame storage in use (tally.h) as a block of `size` data
 * bytes leaves or joins the kept blocks on a short way, as the general way
 * counts it when it hands the block out or takes it back (the tally proper
 * is off whenever a short way is taken). */
static inline __attribute__((always_inline)) void s_count_kept_taken(long size) {
  long in_use = s_heap_in_use + size;
  s_heap_in_use = in_use;
  if (__builtin_expect(in_use > s_heap_peak, 0)) s_heap_peak = in_use;
}
static inline __attribute__((always_inline)) void s_count_kept_given(long size) { s_heap_in_use -= size; }

/* A kept block of the class of `bytes` (16 to 512), set up as a block made
 * for one vector and linked behind the current arena; its data not zeroed.
 * Null when that class has none.  Only after s_quick_alloc_ok. */
static inline __attribute__((always_inline)) char *s_quick_kept_block(long bytes, int why,
                                                                      s_evaluator *ev) {
  long c = (bytes + 15) >> 4;
  s_kept_block *k = s_kept_blocks[c];
  if (__builtin_expect(!k, 0)) return nullptr;
  s_kept_blocks[c] = k->next;
  s_kept_block_bytes -= static_cast<long>(sizeof(S_arena)) + (c << 4);
  s_count_kept_taken(bytes);
  S_arena *a = reinterpret_cast<S_arena *>(k);
  S_arena *cur = ev->_cur_arena;
  char *data = reinterpret_cast<char *>(a) + sizeof(S_arena);
  a->Type = S_ARENA_TYPE;
  a->block = data;
  a->used = bytes;
  a->size = bytes;  // the request, as a new block records it
  a->frame = static_cast<int>(ev->_cur_frame);
  a->ref_count = 0;
  a->why = why;
  a->self = a;
  a->spare = nullptr;
  S_arena *p = cur->prev;
  a->prev = p;
  a->next = cur;
  if (p) p->next = a;
  cur->prev = a;
  return data;
}

/* The first list block the current arena kept for the next call of its
 * depth, when it is still a kept block of this frame with room for
 * `bytes`; its data not zeroed.  Null otherwise (the general way then looks
 * further).  Only after s_quick_alloc_ok. */
static inline __attribute__((always_inline)) char *s_quick_spare_list(long bytes, s_evaluator *ev) {
  S_arena *head = ev->_cur_arena;
  S_arena *sp = static_cast<S_arena *>(head->spare);
  if (!sp || sp->Type != S_ARENA_TYPE || sp->block != reinterpret_cast<char *>(sp) + sizeof(S_arena) ||
      sp->frame != ev->_cur_frame || sp->size < bytes)
    return nullptr;
  head->spare = sp->spare;
  sp->spare = nullptr;
  sp->used = bytes;
  sp->ref_count = 0;
  sp->why = S_WHY_RECURSIVE;
  return sp->block;
}

/* Puts header h, a cell of bucket b not yet freed, on b's free list; the
 * flag of b's frame that none of its buckets has a free header goes. */
static inline __attribute__((always_inline)) void s_push_free_header(s_object *h, S_bucket *b,
                                                                     s_evaluator *ev) {
  s_object *flags = ev->_no_free_headers_in_any_bucket;
  if (flags && b->frame >= 0 && b->frame < flags->length) flags->value.Long[b->frame] = 0;
  h->value.tree = reinterpret_cast<s_object **>(b->free_list);
  b->free_list = h;
  b->n_free++;
  h->Type = S_HDR_FREED;
}

/* Puts a header that is a cell of the current frame's current bucket on
 * that bucket's free list, as free_header does; false (and nothing done)
 * when it is not such a cell, for free_header's general way.  A header
 * within the cells is the start of one when the word behind it is the
 * bucket: every cell handed out has its bucket written there, and no field
 * of a header holds the address of a bucket itself (headers lie past its
 * first word, data and texts elsewhere). */
static inline __attribute__((always_inline)) bool s_quick_free_header(s_object *h, s_evaluator *ev) {
  S_bucket *cb = ev->_cur_bucket;
  if (__builtin_expect(!cb || !h, 0)) return false;
  const char *first = reinterpret_cast<const char *>(&cb->cells[0]);
  const char *p = reinterpret_cast<const char *>(h);
  if (__builtin_expect(p < first || p >= first + sizeof cb->cells ||
                           reinterpret_cast<const S_bucket_cell *>(h)->bucket != cb ||
                           cb->Type != S_BUCKET_TYPE || cb->frame != ev->_cur_frame,
                       0))
    return false;
  if (h->Type == S_HDR_FREED) return true;  // already on the free list
  s_push_free_header(h, cb, ev);
  return true;
}

/* The argument lists kept for the next quick call of each storage frame
 * (alloc.cpp), for the top-level evaluator, frames 1 to S_KEPT_LISTS - 1:
 * the list kept (s_keep_list) and the list last handed out (s_take_list).
 * A kept list passed every test of s_keep_list when it was kept, and from
 * then on nothing holds it: the call that had it let go of it, its routine
 * left neither the list nor its data held (a routine keeps nothing of its
 * argument list it does not count, or the list's release after the call
 * would free it under it), and whatever releases or compacts the frame's
 * storage forgets the list first.  So it is handed out again as it was
 * kept, without testing it a second time. */
constexpr long S_KEPT_LISTS = 256;
extern __attribute__((visibility("hidden"))) s_object *s_kept_lists[S_KEPT_LISTS];
extern __attribute__((visibility("hidden"))) s_object *s_taken_lists[S_KEPT_LISTS];

/* A header cell kept for each storage frame's next quick call of one
 * actual (for its argument's slot header), frames as for the kept lists.
 * While kept it is on no free list but marked S_HDR_FREED, so that nothing
 * takes it for a live header or frees it again; forgetting the frame's
 * kept list puts it on its bucket's free list (alloc.cpp). */
extern __attribute__((visibility("hidden"))) s_object *s_spare_headers[S_KEPT_LISTS];

/* The current storage frame when it has a kept list and header cell (the
 * top-level evaluator, frames 1 to S_KEPT_LISTS - 1) and the storage is not
 * checked, else 0.  The routines below take it, so that a quick call tests
 * the evaluator, the frame's range and the checking once: while the
 * current storage frame is still that frame, the answer stands (the
 * checking, which a routine may switch on, is tested again where a list or
 * header is kept). */
static inline __attribute__((always_inline)) long s_kept_frame(s_evaluator *ev) {
  long f = ev->_cur_frame;
  // (0 and the databases' negative frames wrap past the range)
  return ev == &top_level_thread &&
                 static_cast<unsigned long>(f - 1) < static_cast<unsigned long>(S_KEPT_LISTS - 1) &&
                 !(ev->_S_options && ev->_S_options->Check)
             ? f
             : 0;
}

/* Frame kf's kept header cell (kf from s_kept_frame, 0 for none), its
 * fields to be written by the caller, or null. */
static inline __attribute__((always_inline)) s_object *s_take_spare_header(long kf) {
  if (!kf) return nullptr;
  s_object *h = s_spare_headers[kf];
  s_spare_headers[kf] = nullptr;
  return h;
}

/* Keeps header h, a live cell of the storage of frame kf (from
 * s_kept_frame, 0 for none) that nothing holds any more, as that frame's
 * kept header cell, while kf is still the current storage frame and has
 * none; false (nothing done) otherwise.  The caller passes 0 when the
 * storage has come to be checked since kf was found. */
static inline __attribute__((always_inline)) bool s_keep_spare_header(s_object *h, long kf, s_evaluator *ev) {
  if (!kf || ev->_cur_frame != kf || s_spare_headers[kf]) return false;
  h->Type = S_HDR_FREED;
  s_spare_headers[kf] = h;
  return true;
}

/* s_take_list in line, for the frame kf from s_kept_frame: its kept list
 * as a fresh list of `length` (0 or more) NULL elements, or null. */
static inline __attribute__((always_inline)) s_object *s_take_list_quick(long kf, long length, s_evaluator *ev) {
  if (!kf) return nullptr;
  s_object *l = s_kept_lists[kf];
  if (!l || l->nalloc < length) return nullptr;
  s_kept_lists[kf] = nullptr;
  s_taken_lists[kf] = l;
  s_class *cls = S_MODE_LIST < n_tok_names && tok_classes ? tok_classes[S_MODE_LIST] : nullptr;
  if (__builtin_expect(!cls, 0)) cls = token_class(S_MODE_LIST, ev);
  s_object **tree = l->value.tree;
  long room = l->nalloc;
  s_object *null = blt_in_NULL; /* read once: the stores below might alias it */
  l->Class = cls;
  l->length = length;
  l->name = init_vector.name;
  l->p_path = nullptr;
  if (__builtin_expect(room == 4, 1)) {  // the usual room of a short list
    tree[0] = tree[1] = tree[2] = tree[3] = null;
  } else {
    for (long i = 0; i < room; i++) tree[i] = null;
  }
  return l;
}

/* s_keep_list in line for the list frame kf (from s_kept_frame) handed out
 * last, while kf is still the current storage frame (the usual case: the
 * quick call gives back the list it took); any other goes to s_keep_list.
 * The routine that had the list may have changed it, so it is tested again
 * in full, but for the bucket its header lies in: a list handed out by
 * s_take_list is a header of the frame's.  The caller passes 0 for kf when
 * the storage has come to be checked since kf was found. */
static inline __attribute__((always_inline)) int s_keep_list_quick(s_object *list, long kf, s_evaluator *ev) {
  if (!kf || ev->_cur_frame != kf || list != s_taken_lists[kf]) return s_keep_list(list, ev);
  if (s_kept_lists[kf] || list->Type != S_HDR_ORDINARY || list->frame || list->map ||
      list->mode != S_MODE_LIST || !list->value.tree || list->nalloc < 1)
    return 0;
  S_arena *a = s_data_arena(list->value.tree);
  if (a->Type != S_ARENA_TYPE || a->frame != kf || a->block != reinterpret_cast<char *>(list->value.tree) ||
      a->ref_count != 0)
    return 0;
  s_kept_lists[kf] = list;
  return 1;
}

/* set_alloc between two evaluation frames the storage arrays cover, with
 * nothing checked, written out inline for the evaluator's frame switches;
 * every other case goes to set_alloc, which does the same and more. */
static inline __attribute__((always_inline)) long s_switch_alloc(long frame, s_evaluator *ev) {
  long prev = ev->_cur_frame;
  S_arena **arenas = ev->_evArenas;
  s_options *op = ev->_S_options;
  // both frames within the arrays (a negative one is past them as unsigned)
  unsigned long covered = static_cast<unsigned long>(ev->_max_frames);
  if (__builtin_expect(!arenas || static_cast<unsigned long>(frame) >= covered ||
                           static_cast<unsigned long>(prev) >= covered || (op && op->Check),
                       0))
    return set_alloc(frame, ev);
  if (frame == prev) return prev;
  if (ev->_cur_arena) arenas[prev] = ev->_cur_arena;
  if (ev->_cur_bucket) ev->_evBuckets[prev] = ev->_cur_bucket;
  ev->_cur_frame = frame;
  S_arena *a = arenas[frame];
  ev->_cur_arena = a;
  ev->_cur_bucket = ev->_evBuckets[frame];
  ev->_cur_block = a ? a->block : nullptr;
  ev->_cur_used = a ? a->used : 0;
  return prev;
}

#endif
