/*
 * alloc.h — storage frames, arenas, header buckets and vector allocation.
 *
 * Every allocation belongs to a storage frame (an integer): 1 and up the
 * evaluation frames of an evaluator, 0 the session frame, -1 the meta-data
 * frame, -2 the permanent constants and -3 and below the database frames.
 * A frame's storage is released in one step (clear_alloc).  Small requests
 * are cut in 16-byte steps from the frame's current 4008-byte standard
 * block; vector data and large requests get custom blocks of their own, so
 * each vector's block carries its own reference count and can be freed alone.
 *
 * Callers that allocate for another frame select it with set_alloc, keep the
 * number it returns, allocate, and restore it with another set_alloc.
 */
#ifndef VOREL_CORE_MEMORY_ALLOC_H
#define VOREL_CORE_MEMORY_ALLOC_H

#include "core/memory/heap.h"
#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_name_table;
struct s_index_table;

/* ---- Headers and vectors ---------------------------------------------- */
S_EXPORT s_object *New_vector(struct s_evaluator *ev);
S_EXPORT s_object *get_header(struct s_evaluator *ev);
S_EXPORT void free_header(s_object *h, struct s_evaluator *ev);
/* A new header of the current frame holding a copy of `from` (its Type set
 * to an ordinary header's); `from` may be any record of the header layout. */
s_object *s_copy_header(const s_object *from, struct s_evaluator *ev);
S_EXPORT int in_bucket(const s_object *h, long frame);
/* Forgets the permanent frame's bucket chain as get_header last saw it
 * (when the database frames' storage is made anew). */
void s_forget_permanent_buckets(void);
/* The storage frame of the bucket that holds the header; -200005 when none does. */
long s_header_frame(const s_object *h);
S_EXPORT char *find_bucket(const s_object *h, struct s_evaluator *ev);
S_EXPORT int bad_header(s_object *h, const char *label, struct s_evaluator *ev);
S_EXPORT char *bad_value(s_object *h, struct s_evaluator *ev);
S_EXPORT void s_set_ignore_no_free_headers(s_int *value);

S_EXPORT s_object *alcvec(long mode, long length, struct s_evaluator *ev);
S_EXPORT s_object *alcvec_u(long mode, long length, struct s_evaluator *ev);
/* Vectors of length one holding the elements of x in order, stored in
 * tree[0..length(x)-1]: what alcvec_u(mode of x, 1) and a store of the
 * element make for each element, in one run (as.list of an atomic vector). */
void s_split_elements(const s_object *x, s_object **tree, struct s_evaluator *ev);
/* The last list that a conversion of atomic data made of such vectors
 * (s_split_elements into a list of its own), its components as they were
 * made: no frame holds them and nothing counts their data.  Its tree and
 * the evaluator and evaluation frame it was made in are noted with it.
 * Whoever reads it clears it first and reads it only right after the call
 * that may set it: the note says nothing of what happens to the list later. */
struct s_split_note {
  s_object *list;
  s_object **tree;
  const struct s_evaluator *ev;
  long frame;
};
extern s_split_note s_split_list;
S_EXPORT s_object *alctss(s_object *data, struct s_evaluator *ev, double start, double end,
                          double frequency);
S_EXPORT s_object *s_header_for_object(s_object *obj, int *frame, struct s_evaluator *ev);
S_EXPORT s_object *STRING_VECTOR(const char *text, struct s_evaluator *ev);
S_EXPORT s_object *NUMERIC_VECTOR(struct s_evaluator *ev, double value);
S_EXPORT s_object *S_INTEGER_VECTOR(s_int value, struct s_evaluator *ev);
S_EXPORT s_object *S_LOGICAL_VECTOR(s_int value, struct s_evaluator *ev);
S_EXPORT s_object *S_COMPLEX_VECTOR(struct s_evaluator *ev, double re, double im);
S_EXPORT void S_casefold(char **strings, s_int *n, s_int *upper);

/* ---- Storage frames ----------------------------------------------------- */
S_EXPORT long set_alloc(long frame, struct s_evaluator *ev);
S_EXPORT void *S_alloc(long n, int size, struct s_evaluator *ev);
S_EXPORT void *S_alloc_no_s_evaluator(long n, int size);
S_EXPORT void *S_malloc(long bytes, struct s_evaluator *ev);
S_EXPORT void *S_realloc(void *old, long new_n, long old_n, int size, struct s_evaluator *ev);
S_EXPORT void *S_alloc_values(long mode, long n, struct s_evaluator *ev);
S_EXPORT void *S_alloc_values_u(long mode, long n, struct s_evaluator *ev);
S_EXPORT void *S_realloc_values(void *old, long new_n, long mode, long old_n,
                                struct s_evaluator *ev);
S_EXPORT void *S_realloc_values_u(void *old, long new_n, long mode, long old_n,
                                  struct s_evaluator *ev);
/* Data of `bytes` (at most 512) for a small vector from the kept blocks of
 * its size class, linked into the current frame as a new data block is, but
 * not zeroed: the caller writes every slot.  Null when nothing is kept for
 * that size or the storage is checked, traced, tallied or limited; the
 * caller then takes S_alloc_values. */
void *s_kept_values(long bytes, int why, struct s_evaluator *ev);
/* One list per storage frame kept for the next call that needs a list of
 * its own for a moment (the argument list of a quick call): s_keep_list
 * keeps a list of the current frame that nothing holds (false when it does
 * not keep it: the caller releases it then); s_take_list hands it out again
 * as a fresh list of `length` NULL elements, or null.  Releasing the frame
 * forgets it. */
int s_keep_list(s_object *list, struct s_evaluator *ev);
s_object *s_take_list(long length, struct s_evaluator *ev);
/* The header cell kept for the current frame's next quick call of one
 * actual, out of line (quick_alloc.h): s_keep_header_cell keeps h, a live
 * cell of frame f's storage that nothing holds, while f is the current
 * storage frame and keeps none (false otherwise); s_take_header_cell hands
 * it out, its fields to be written, or null. */
int s_keep_header_cell(s_object *h, long f, struct s_evaluator *ev);
s_object *s_take_header_cell(struct s_evaluator *ev);
/* Forgets the list kept for the frame (its storage is about to go). */
void s_forget_kept_list(long frame, struct s_evaluator *ev);
/* Gives back the memory of an arena already out of every chain, as the
 * teardown of an evaluator's storage does: a heap block to the heap, a
 * small block cut from a larger stretch to the kept blocks of its size. */
void s_free_arena_memory(S_arena *a, struct s_evaluator *ev);
S_EXPORT void S_free_values(s_object *h, long frame, int free_header_too,
                            struct s_evaluator *ev);
S_EXPORT long free_block(void *data, struct s_evaluator *ev);
S_EXPORT long free_arena(S_arena *a, struct s_evaluator *ev);
S_EXPORT void standard_block(struct s_evaluator *ev);
S_EXPORT void *custom_block(long size, struct s_evaluator *ev);
S_EXPORT S_arena *new_block(long size, struct s_evaluator *ev);
S_EXPORT void clear_alloc(long frame, struct s_evaluator *ev);
S_EXPORT void deref_frame(long frame, struct s_evaluator *ev);
/* deref_frame for the frame object `fo` of storage frame `frame`. */
S_EXPORT void deref_frame_object(long frame, s_object *fo, struct s_evaluator *ev);
/* deref_frame_object for a call's frame that is closing, whose storage
 * clear_frame_storage releases right after: a number vector of the frame's
 * own that loses its last reference is left to that release. */
void deref_closing_frame(long frame, s_object *fo, struct s_evaluator *ev);
/* deref_closing_frame for a call's frame whose value is `value`, a
 * logical, integer, single or numeric vector, a built-in constant or null
 * (none): a number vector that the evaluation of one of the frame's
 * arguments made in an older frame for its slot (s_mark_fresh_argument),
 * that loses its last reference and is not the value's, is given back at
 * once. */
void deref_closing_frame_keeping(long frame, s_object *fo, const s_object *value, struct s_evaluator *ev);
/* For the force of an argument of frame n evaluated in frame p: the newest
 * block behind the head of p's chain before the evaluation, and then the
 * mark of its value as made for the slot when it is a number block of p
 * that the evaluation made and nothing counts. */
const S_arena *s_newest_block_behind(long p, struct s_evaluator *ev);
void s_mark_fresh_argument(const s_object *val, long p, long n, const S_arena *before, struct s_evaluator *ev);
/* deref_closing_frame and clear_frame_storage in one, for a closing frame
 * with nothing to do between them. */
void release_closing_frame(long frame, s_object *fo, struct s_evaluator *ev);
S_EXPORT void clear_frame(long frame, struct s_evaluator *ev);
/* clear_frame without resetting the frame object, for a caller that resets
 * it itself. */
S_EXPORT void clear_frame_storage(long frame, struct s_evaluator *ev);
S_EXPORT void s_set_zero_new_block(s_int *value);
/* Large data blocks (128 KB and more) given back are kept for the next large
 * request instead of going back to the system, up to a bound on the bytes
 * they hold in all (256 MB at start, or the environment variable
 * S_LARGE_BLOCK_KEEP in megabytes).  s_big_block_bound sets the bound
 * when `bytes` is not negative, giving back the oldest kept blocks that
 * pass it, and returns the bound before; s_big_blocks_kept returns the
 * number of blocks kept and their heap bytes in *bytes (when not null). */
long s_big_block_bound(long bytes, struct s_evaluator *ev);
long s_big_blocks_kept(long *bytes);

/* Removable character storage and the header-fix switch. */
S_EXPORT int S_is_env_removable_char(struct s_evaluator *ev);
S_EXPORT void S_c_is_env_removable_char(s_int *result);
S_EXPORT int S_get_arena_why(s_object *h, struct s_evaluator *ev);
S_EXPORT void S_set_arena_why(s_object *h, int why, struct s_evaluator *ev);
S_EXPORT int S_is_removable_char(s_object *h, struct s_evaluator *ev);
/* The arena of the block of the allocator's storage that the text `first`
 * opens (a vector's packed strings), or null when it opens none: the NA or
 * the empty string, a constant text (as.character(Inf)'s "Inf" written in
 * place), a text inside a block.  Nothing outside the storage is read. */
S_arena *s_text_block_arena(const char *first);
S_EXPORT int S_is_env_header_fix(void);
S_EXPORT void S_c_is_env_header_fix(s_int *result);
S_EXPORT void S_set_env_header_fix(void *on);

/* ---- State of the allocator --------------------------------------------- */
extern S_arena **dbArenas;               /* per negative frame (index -frame-1) */
extern S_bucket **dbBuckets;
extern struct s_index_table **dbFrame_maps;
extern struct s_name_table **dbTables;
extern long dbStorageAllocated;          /* entries of the four arrays above */
extern long max_db_storage_used;         /* highest database frame index in use */
extern int storage_initialized;
extern long ignore_no_free_headers;
extern long fix_bug_48785;
/* The words tested on every allocation and release, hidden so that the
 * engine reads them without the symbol table's indirection. */
#define S_ALLOC_HIDDEN __attribute__((visibility("hidden")))
extern S_ALLOC_HIDDEN long s_zero_new_block;      /* -1 undecided, 1 zero-fill new blocks */
extern S_ALLOC_HIDDEN uintptr_t min_alloc;        /* lowest start of any arena or bucket */
extern S_ALLOC_HIDDEN uintptr_t max_alloc;        /* highest end */
extern S_ALLOC_HIDDEN char s_freed_block_marker[]; /* `block` of a freed arena points here */
/* Header buckets given back and kept for the next new bucket (a bounded
 * stack, newest first): a kept bucket, or null when none is at hand. */
S_ALLOC_HIDDEN struct S_bucket *s_take_kept_bucket(struct s_evaluator *ev);
/* Gives a bucket of the process heap back: kept when there is room, else freed. */
S_ALLOC_HIDDEN void s_give_back_bucket(struct S_bucket *b, struct s_evaluator *ev);
#undef S_ALLOC_HIDDEN

/* Data blocks with room to grow in place.  s_alloc_values_room makes zeroed
 * data for `n` elements of `mode` in a block of its own of the current frame
 * with room for `room` elements, of which only the n count as allocated (a
 * large room is a mapping of its own: only the pages written take memory).
 * The caller may write up to `room` elements.  Null when no such block is to
 * be had (the memory trace is open, the room cannot be mapped): the caller
 * then takes the ordinary way.  s_fit_values_room makes such a block, of
 * the current frame, hold exactly `n` elements, giving back the rest of its
 * room or growing it (in place where the heap can), and returns its data,
 * which may have moved; elements past the old room are not set. */
void *s_alloc_values_room(long mode, long n, long room, struct s_evaluator *ev);
void *s_fit_values_room(void *data, long n, long mode, struct s_evaluator *ev);

/* ---- What a top-level replacement makes in the permanent storage -------
 * A replacement whose target is one of the session's kept objects works in
 * the permanent storage (the target must never refer to younger storage),
 * yet the value it builds is frame 1's until the task's end, when the
 * session's commit makes the kept copy of it.  The data blocks of their own
 * it made there (not the small ones taken from the kept blocks, which the
 * allocation's quick way hands out unchecked) are noted while s_replacement_storage(1) ... s_replacement_storage(0)
 * brackets it (nested brackets count); a noted block given back is
 * forgotten.  The commit marks the noted blocks that a value it copied
 * reaches (s_replacement_block_reached answers whether the block was
 * noted; s_replacement_blocks_noted whether any is noted at all);
 * s_take_replacement_blocks hands over the marked ones that are
 * still live (n of them into *out, an array the caller frees with free)
 * and forgets every note. */
void s_replacement_storage(int on);
int s_replacement_block_reached(const void *data);
int s_replacement_blocks_noted(void);
long s_take_replacement_blocks(void ***out);

#ifdef __cplusplus
}
#endif

#endif
