/*
 * alloc.cpp — storage frames, arenas and the allocation interface.
 *
 * Each storage frame has a chain of arenas: its head is the frame's current
 * standard block (4008 bytes, cut in 16-byte steps); custom blocks (vector
 * data and large requests) are linked directly behind it.  The evaluator
 * caches the current frame's state (_cur_frame, _cur_arena, _cur_block,
 * _cur_used, _cur_bucket); the per-frame arrays hold the chain heads and are
 * kept up to date whenever a chain head changes, so switching frames only
 * reloads the cache.  Evaluation frames (0 and up) use the evaluator's
 * arrays, negative frames the global db* arrays (index -frame-1).
 *
 * Releasing a frame walks its two chains (arenas and header buckets) and
 * gives every block back to the pool or the process heap; small data
 * blocks and large ones (128 KB and more, up to a bound in all) are kept
 * instead for the next request they fit.  A call's frame
 * (clear_frame, frame 2 and up) keeps one standard block, emptied, with up
 * to four small list blocks behind it (listed from its spare field) and one
 * emptied bucket, so that the next call of that depth finds its frame
 * object's slots, its argument list and its first headers without taking
 * new storage; what frames out of use still keep goes when the task ends.
 * A closure call's frame that took them through its lease (s_call_lease)
 * gives them back by comparing pointers when its chain is still as it
 * took it.  Each storage frame may also keep one list for the next quick call
 * (s_keep_list), forgotten when the frame is released.
 */
#include "core/memory/alloc.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "core/builtins/mode_size.h"
#include "core/connections/newio.h"
#include "core/databases/bdl_hooks.h"
#include "core/databases/frame_objects.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/debug/profile.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/index_table.h"
#include "core/memory/mmap.h"
#include "core/memory/quick_alloc.h"
#include "core/memory/refcount.h"
#include "core/memory/storage_check.h"
#include "core/memory/tally.h"
#include "core/parse/tokens.h"

S_arena **dbArenas = nullptr;
S_bucket **dbBuckets = nullptr;
s_index_table **dbFrame_maps = nullptr;
s_name_table **dbTables = nullptr;
long dbStorageAllocated = 0;
long max_db_storage_used = 0;
int storage_initialized = 0;
long s_zero_new_block = -1;
uintptr_t min_alloc = UINTPTR_MAX;
uintptr_t max_alloc = 0;
long fix_bug_48785 = 1;
char s_freed_block_marker[] = "";

s_kept_block *s_kept_blocks[S_KEPT_CLASSES + 1];
s_call_lease s_call_leases[S_CALL_LEASES];
long s_kept_block_bytes = 0;

s_object *cons_frame = nullptr;
s_object *alias_frame = nullptr;
s_object *loop_variable_frame = nullptr;

namespace {

int storage_setup_running = 0;
int removable_char_state = 2;  // 2: not decided yet
int header_fix_state = 2;

const size_t ARENA_HEADER = sizeof(S_arena);
static_assert(sizeof(S_arena) % 16 == 0, "arena data stays 16-byte aligned");
static_assert(offsetof(S_arena, self) + 2 * sizeof(void *) == sizeof(S_arena),
              "the arena pointer lies two words before the data");

inline s_options *opts(s_evaluator *ev) { return ev->_S_options; }
inline int check_on(s_evaluator *ev) { return ev && ev->_S_options && ev->_S_options->Check; }
inline long scrap(s_evaluator *ev) {
  long s = ev->_S_options ? ev->_S_options->S_scrap : 0;
  return s > 0 ? s : 500;
}

// The memory limit is tested only when one is set (the test reads the break).
inline void test_memory_limit(s_evaluator *ev) {
  if (!ev || !ev->_S_options) return;
  long m = ev->_S_options->Max_memory;
  if (m > 0 && m != 0x7fffffffffffffffL) s_test_memory_limit(ev);
}
// Frame storage is always counted (the memory limit reads the count); the
// tally proper only while it is on.
inline void tally_alloc(long size) {
  s_heap_in_use += size;
  if (s_heap_in_use > s_heap_peak) s_heap_peak = s_heap_in_use;
  if (tle_mem_tally_on) tle_mem_tally_alloc(size);
}
inline void tally_free(long size) {
  s_heap_in_use -= size;
  if (tle_mem_tally_on) tle_mem_tally_free(size);
}

// The chain heads of a frame.
inline S_arena *&arena_head(long frame, s_evaluator *ev) {
  return frame >= 0 ? ev->_evArenas[frame] : dbArenas[-frame - 1];
}
inline S_bucket *&bucket_head(long frame, s_evaluator *ev) {
  return frame >= 0 ? ev->_evBuckets[frame] : dbBuckets[-frame - 1];
}
inline bool frame_in_arrays(long frame, s_evaluator *ev) {
  return frame >= 0 ? frame < ev->_max_frames : -frame - 1 < dbStorageAllocated;
}

void widen_alloc_range(const void *start, size_t bytes) {
  uintptr_t s = reinterpret_cast<uintptr_t>(start);
  if (s < min_alloc) min_alloc = s;
  if (s + bytes > max_alloc) max_alloc = s + bytes;
}

template <typename T>
void grow_array(T **&array, long old_n, long new_n, s_evaluator *ev) {
  T **fresh = static_cast<T **>(S_ok_calloc(static_cast<size_t>(new_n), sizeof(T *), ev));
  if (array) {
    std::memcpy(fresh, array, static_cast<size_t>(old_n) * sizeof(T *));
    S_ok_free(array, ev);
  }
  array = fresh;
}

// One-time set-up of the program's storage, on the first set_alloc.
// The blocks noted while a top-level replacement works in the permanent
// storage (see s_replacement_storage), each with whether the commit's
// copies reached it.
// (replacement_noted: whether any is noted, tested on the hot paths
// before the table is looked at).
int replacement_depth = 0;
bool replacement_noted = false;
const void *replacement_lowest = nullptr, *replacement_highest = nullptr;  // the noted range
std::unordered_map<const void *, bool> &replacement_blocks() {
  static std::unordered_map<const void *, bool> m;
  return m;
}
inline void note_replacement_block(const void *data, long frame) {
  if (__builtin_expect(replacement_depth > 0, 0) && frame == S_FRAME_PERMANENT) {
    replacement_blocks().emplace(data, false);
    if (!replacement_noted || data < replacement_lowest) replacement_lowest = data;
    if (!replacement_noted || data > replacement_highest) replacement_highest = data;
    replacement_noted = true;
  }
}
inline void forget_replacement_block(const void *data, long frame) {
  if (__builtin_expect(replacement_noted, 0) && frame == S_FRAME_PERMANENT && data >= replacement_lowest &&
      data <= replacement_highest)
    replacement_blocks().erase(data);
}

void setup_storage(s_evaluator *ev) {
  storage_setup_running = 1;
  ev->_cur_frame = S_FRAME_PERMANENT;
  ev->_cur_arena = nullptr;
  ev->_cur_bucket = nullptr;
  ev->_cur_block = nullptr;
  ev->_cur_used = 0;
  dbStorageAllocated = 16;
  dbArenas = static_cast<S_arena **>(S_ok_calloc(16, sizeof(S_arena *), ev));
  dbBuckets = static_cast<S_bucket **>(S_ok_calloc(16, sizeof(S_bucket *), ev));
  s_forget_permanent_buckets();
  replacement_blocks().clear();
  replacement_noted = false;
  dbFrame_maps = static_cast<s_index_table **>(S_ok_calloc(16, sizeof(s_index_table *), ev));
  dbTables = static_cast<s_name_table **>(S_ok_calloc(16, sizeof(s_name_table *), ev));
  // cons_frame lives on the heap in a cell-sized block with no bucket, so
  // bucket tests read a null bucket pointer behind it.
  S_bucket_cell *cell = static_cast<S_bucket_cell *>(S_ok_calloc(1, sizeof(S_bucket_cell), ev));
  cons_frame = &cell->header;
  *cons_frame = init_vector;
  cons_frame->frame = cons_frame;
  cons_frame->mode = S_MODE_LIST;
  cons_frame->Type = S_HDR_ORDINARY;
  storage_setup_running = 0;
}

// Makes the evaluator's own frame arrays (16 frames).
void setup_evaluator_arrays(s_evaluator *ev) {
  ev->_evArenas = static_cast<S_arena **>(S_ok_calloc(16, sizeof(S_arena *), ev));
  ev->_evBuckets = static_cast<S_bucket **>(S_ok_calloc(16, sizeof(S_bucket *), ev));
  ev->_evFrame_maps = static_cast<s_index_table **>(S_ok_calloc(16, sizeof(s_index_table *), ev));
  if (!ev->_f_tables)
    ev->_f_tables = static_cast<s_name_table **>(S_ok_calloc(16, sizeof(s_name_table *), ev));
  ev->_max_frames = 16;
}

/* Recycling of small blocks.  Every call makes and releases the data blocks
 * of its small vectors (arguments, results, lists of matched values), so
 * small blocks given back are kept on free lists, one per 16-byte class of
 * data size, and handed out again by new_block instead of going through the
 * process heap.  A kept block is a whole heap block as S_ok_malloc gave it
 * (so that whoever frees it later with S_ok_free may) or one cut from a
 * larger stretch (below), which is only ever kept.  The lists are bounded by
 * the bytes they hold in all (so that a frame of parse trees, hundreds of
 * thousands of small blocks, is served from them again after it is
 * cleared, and a list of a million one-element vectors, 96 bytes a block,
 * made and given back by every call, likewise), and are bypassed while the
 * memory trace is open so that the trace shows every block. */
constexpr long CACHE_CLASSES = S_KEPT_CLASSES;  // data sizes up to 512 bytes
constexpr long CACHE_BYTES = 128L << 20;       // bytes kept in all the classes
using cached_block = s_kept_block;
auto &block_cache = s_kept_blocks;
auto &block_cache_bytes = s_kept_block_bytes;

// The heap bytes of a kept block of class c.
inline long class_bytes(long c) { return static_cast<long>(sizeof(S_arena)) + (c << 4); }
inline bool cache_has_room(long c) { return block_cache_bytes + class_bytes(c) <= CACHE_BYTES; }

// The class of a data size, or 0 when blocks of that size are not kept.
inline long cache_class(long size) {
  long c = (size + 15) >> 4;
  return c <= CACHE_CLASSES ? c : 0;
}
inline bool cache_usable() { return !S_newio_MemCheckFile; }

// A kept block for a data area of `size` bytes, or null.
inline S_arena *cache_take(long size) {
  long c = cache_class(size);
  if (!c || !block_cache[c] || !cache_usable()) return nullptr;
  cached_block *b = block_cache[c];
  block_cache[c] = b->next;
  block_cache_bytes -= class_bytes(c);
  return reinterpret_cast<S_arena *>(b);
}

/* Small blocks cut from larger ones.  A small block made anew (none of its
 * class kept) is not a heap block of its own: it is cut from a 1 MB stretch
 * of the heap, the next one after the last cut, so that a list of a million
 * one-element vectors costs one heap request a megabyte instead of one a
 * vector, and neither a heap chunk's bookkeeping (16 bytes a block) nor the
 * search of the heap's bins.  Such a block can never go back to the heap by
 * itself: given back it is always kept on its class's list, past the bound
 * too.  So that this stays bounded, stretches are cut only while they hold
 * CACHE_BYTES in all; beyond that small blocks are heap blocks as before.
 * Not cut while the memory trace is open (which then sees every block
 * come from the heap).  In the address-checked build a poisoned gap lies
 * between the blocks cut, as the heap's own would. */
constexpr size_t SLAB_BYTES = size_t{1} << 20;
constexpr long SLABS_MAX = CACHE_BYTES / static_cast<long>(SLAB_BYTES);
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t SLAB_GAP = 32;
#else
constexpr size_t SLAB_GAP = 0;
#endif
char *slab_starts[SLABS_MAX];  // the stretches, in the order of their addresses
int slab_count = 0;
char *slab_next = nullptr, *slab_end = nullptr;  // what is left of the newest stretch

// True when the arena is a block cut from a stretch.
inline bool slab_block(const S_arena *a) {
  if (!slab_count) return false;
  const char *p = reinterpret_cast<const char *>(a);
  int lo = 0, hi = slab_count;  // the last stretch starting at or before p
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (slab_starts[mid] <= p) lo = mid; else hi = mid;
  }
  return p >= slab_starts[lo] && p < slab_starts[lo] + SLAB_BYTES;
}

// A zeroed block of `total` bytes cut from a stretch, or null when none is
// to be cut (the trace is open, the stretches hold their bound).
S_arena *slab_cut(size_t total, s_evaluator *ev) {
  if (!cache_usable()) return nullptr;
  if (!slab_next || total + SLAB_GAP > static_cast<size_t>(slab_end - slab_next)) {
    if (slab_count == SLABS_MAX) return nullptr;
    Calloc_type = 4;
    char *s = static_cast<char *>(S_ok_calloc(1, SLAB_BYTES, ev));
    Calloc_type = 0;
    int k = slab_count++;
    while (k > 0 && slab_starts[k - 1] > s) {
      slab_starts[k] = slab_starts[k - 1];
      k--;
    }
    slab_starts[k] = s;
    slab_next = s;
    slab_end = s + SLAB_BYTES;
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(s, SLAB_BYTES);
#endif
  }
  char *p = slab_next;
  slab_next += total + SLAB_GAP;
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(p, total);
#endif
  return reinterpret_cast<S_arena *>(p);
}

// Keeps the block of an arena for reuse; false when it is not kept.
inline bool cache_keep(S_arena *a) {
  long c = a->size > 0 ? cache_class(a->size) : 0;
  if (!c) return false;
  if ((!cache_has_room(c) || !cache_usable()) && !slab_block(a)) return false;
  cached_block *b = reinterpret_cast<cached_block *>(a);
  b->next = block_cache[c];
  block_cache[c] = b;
  block_cache_bytes += class_bytes(c);
  return true;
}

/* Keeping of large blocks.  A large data block (128 KB and more: an
 * object read from a database file, a big result, the temporaries of
 * arithmetic on long vectors) is a mapping of its own; given back to the
 * system and mapped anew by the next request, every page of it is faulted
 * in and cleared by the kernel again, which costs several times what
 * filling it does.  So large blocks given back are kept, whole
 * heap blocks as S_ok_malloc gave them with their arena header untouched
 * (a second free_block of the same data still sees the freed marker), up
 * to a bound on the bytes they hold in all.  A large request takes the
 * smallest kept block that holds it and is at most twice its size.  A
 * block that would pass the bound pushes the oldest kept blocks back to
 * the system; one bigger than the bound goes back itself.  The bound is
 * 256 MB, or S_LARGE_BLOCK_KEEP megabytes (0 keeps none).  Bypassed, like
 * the small lists, while the memory trace is open. */
constexpr long BIG_BLOCK_MIN = 128L << 10;  // data bytes of the smallest block kept
constexpr int BIG_SLOTS = 64;
struct big_block {
  S_arena *arena;
  long room;  // the data bytes the heap block holds
};
big_block big_blocks[BIG_SLOTS];  // oldest first
int big_count = 0;
long big_bytes = 0;  // the heap bytes of the kept blocks
long big_bound = -1;  // -1: not decided yet (the environment may set it)

// The bound: S_LARGE_BLOCK_KEEP megabytes when set, else 256 MB.
inline long big_block_bound() {
  if (big_bound < 0) {
    const char *v = std::getenv("S_LARGE_BLOCK_KEEP");
    char *end = nullptr;
    long mb = v && *v ? std::strtol(v, &end, 10) : -1;
    big_bound = mb >= 0 && end && !*end && mb <= (1L << 30) ? mb << 20 : 256L << 20;
  }
  return big_bound;
}

inline long big_heap_bytes(long room) { return room + static_cast<long>(ARENA_HEADER); }

// Gives the oldest kept large block back to the system.
void big_drop_oldest(s_evaluator *ev) {
  big_block b = big_blocks[0];
  for (int i = 1; i < big_count; i++) big_blocks[i - 1] = big_blocks[i];
  big_count--;
  big_bytes -= big_heap_bytes(b.room);
  S_ok_free(b.arena, ev);
}

// A kept block for a data area of `size` bytes, or null.
S_arena *big_take(long size) {
  if (size < BIG_BLOCK_MIN || !big_count || !cache_usable()) return nullptr;
  int best = -1;
  for (int i = 0; i < big_count; i++) {
    long room = big_blocks[i].room;
    if (room >= size && room / 2 <= size && (best < 0 || room < big_blocks[best].room)) best = i;
  }
  if (best < 0) return nullptr;
  big_block b = big_blocks[best];
  for (int i = best + 1; i < big_count; i++) big_blocks[i - 1] = big_blocks[i];
  big_count--;
  big_bytes -= big_heap_bytes(b.room);
  return b.arena;
}

// Keeps the block of a large arena for reuse; false when it is not kept.
bool big_keep(S_arena *a, s_evaluator *ev) {
  if (a->size < BIG_BLOCK_MIN || !cache_usable()) return false;
  long room = static_cast<long>(malloc_usable_size(a)) - static_cast<long>(ARENA_HEADER);
  long bound = big_block_bound();
  if (room < a->size || big_heap_bytes(room) > bound) return false;
  while (big_count && (big_count == BIG_SLOTS || big_bytes + big_heap_bytes(room) > bound))
    big_drop_oldest(ev);
  big_blocks[big_count++] = {a, room};
  big_bytes += big_heap_bytes(room);
  return true;
}

/* Keeping of header buckets.  A loop that makes a new header for every
 * element (the result of each `+` over a long list) fills a fresh bucket
 * every 75 headers, and the task's end gives them all back; through the
 * process heap each new bucket costs a search of its bins and stores into
 * chunks long gone from the caches.  So buckets given back are kept on a
 * stack, newest first, and the next new bucket is the one given back last.
 * The stack holds at most BUCKET_KEEP_BYTES, as much as the block lists
 * keep: the headers of a list of a million one-element vectors (about 89 MB
 * of buckets) made and given back by every call are kept with their data
 * blocks (with less, some 8000 of them went through the heap's free and
 * search again at every call).  Past that, buckets go back to the heap as
 * before.  Bypassed while the memory trace is open, the
 * storage is checked or the profiler counts allocations, so that each of
 * these sees every bucket come from and go to the heap as before. */
constexpr long BUCKET_KEEP_BYTES = 128L << 20;
constexpr long BUCKET_KEEP_MAX = BUCKET_KEEP_BYTES / static_cast<long>(sizeof(S_bucket));
S_bucket *kept_buckets = nullptr;  // linked through next_bucket
long kept_bucket_count = 0;

inline bool bucket_keeping(s_evaluator *ev) { return cache_usable() && !check_on(ev) && !s_do_profiling_work; }

}  // namespace

S_bucket *s_take_kept_bucket(s_evaluator *ev) {
  S_bucket *b = kept_buckets;
  if (!b || !bucket_keeping(ev)) return nullptr;
  kept_buckets = b->next_bucket;
  kept_bucket_count--;
  tle_mem_tally_alloc(static_cast<long>(sizeof(S_bucket)));
  return b;
}

void s_give_back_bucket(S_bucket *b, s_evaluator *ev) {
  tle_mem_tally_free(static_cast<long>(sizeof(S_bucket)));
  if (kept_bucket_count < BUCKET_KEEP_MAX && bucket_keeping(ev)) {
    b->Type = 0;  // no longer a bucket of any frame
    b->next_bucket = kept_buckets;
    kept_buckets = b;
    kept_bucket_count++;
    return;
  }
  Free_type = 3;
  S_ok_free(b, ev);
  Free_type = 0;
}

namespace {

// heap_free_arena past the small blocks' cache: the large blocks' cache or the heap.
__attribute__((noinline)) void heap_free_large(S_arena *a, int free_kind, s_evaluator *ev) {
  if (big_keep(a, ev)) return;
  Free_type = free_kind;
  S_ok_free(a, ev);
  Free_type = 0;
}

// Gives one arena's memory back to the heap (or the block caches) and tells
// the tally; a small block goes onto its class's list in line.
inline __attribute__((always_inline)) void heap_free_arena(S_arena *a, int free_kind, s_evaluator *ev) {
  tally_free(a->size);
  if (cache_keep(a)) return;
  heap_free_large(a, free_kind, ev);
}

// Releases one arena block to the pool or the heap (the pool holds only
// standard blocks, so a block of another size is not looked for there).
inline __attribute__((always_inline)) void release_arena_memory(S_arena *a, int free_kind, s_evaluator *ev) {
  if (a->size == S_STANDARD_BLOCK_SIZE && s_localHeap_free(S_POOL_STANDARD_BLOCK, a->frame, a)) return;
  heap_free_arena(a, free_kind, ev);
}

}  // namespace

namespace {
// Everything of set_alloc beyond a plain switch between frames the arrays
// already cover: first use of the storage, growing the arrays, checking.
__attribute__((noinline)) long set_alloc_slow(long frame, s_evaluator *ev);

// Keeps the previous frame's current arena and bucket and makes frame's
// the current ones.
inline void make_current(long frame, long prev, s_evaluator *ev) {
  if (frame_in_arrays(prev, ev)) {
    if (ev->_cur_arena) arena_head(prev, ev) = ev->_cur_arena;
    if (ev->_cur_bucket) bucket_head(prev, ev) = ev->_cur_bucket;
  }
  ev->_cur_frame = frame;
  S_arena *a = arena_head(frame, ev);
  ev->_cur_arena = a;
  ev->_cur_bucket = bucket_head(frame, ev);
  ev->_cur_block = a ? a->block : nullptr;
  ev->_cur_used = a ? a->used : 0;
}
}  // namespace

long set_alloc(long frame, s_evaluator *ev) {
  // The common cases inline: the frame is current already, or a switch
  // between two frames the arrays cover, with nothing checked.
  long prev = ev->_cur_frame;
  if (__builtin_expect(ev->_evArenas != nullptr && frame < ev->_max_frames &&
                           frame >= -dbStorageAllocated && !check_on(ev),
                       1)) {
    if (frame == prev) return prev;
    make_current(frame, prev, ev);
    return prev;
  }
  return set_alloc_slow(frame, ev);
}

namespace {
void forget_all_kept_lists();

long set_alloc_slow(long frame, s_evaluator *ev) {
  if (!ev->_evArenas) {
    if (!storage_initialized) {
      if (storage_setup_running) {
        if (frame == S_FRAME_PERMANENT) return S_FRAME_PERMANENT;
        S_error_ev(ev, "Invalid initializaton of storage: looks like a loop");
      }
      long wanted_cur = ev->_cur_frame;
      (void)wanted_cur;
      setup_storage(ev);
      setup_evaluator_arrays(ev);
      forget_all_kept_lists();  // none of a storage torn down before
      storage_initialized = 1;
      // The frame objects that stand for "the current frame".
      alias_frame = New_vector(ev);
      alias_frame->frame = alias_frame;
      alias_frame->mode = S_MODE_LIST;
      loop_variable_frame = New_vector(ev);
      loop_variable_frame->frame = cons_frame;
      loop_variable_frame->mode = S_MODE_LIST;
    } else {
      long prev = ev->_cur_frame;
      setup_evaluator_arrays(ev);
      ev->_cur_frame = prev;
      ev->_cur_arena = nullptr;
      ev->_cur_bucket = nullptr;
      ev->_cur_block = nullptr;
      ev->_cur_used = 0;
      if (frame_in_arrays(prev, ev)) {
        ev->_cur_arena = arena_head(prev, ev);
        ev->_cur_bucket = bucket_head(prev, ev);
        if (ev->_cur_arena) {
          ev->_cur_block = ev->_cur_arena->block;
          ev->_cur_used = ev->_cur_arena->used;
        }
      }
    }
  }
  if (check_on(ev)) do_storage_check("starting set_alloc", ev);
  if (frame >= ev->_max_frames) {
    long old_n = ev->_max_frames;
    long new_n = frame + 1 - old_n > 9 ? frame + 1 : old_n + 10;
    grow_array(ev->_evArenas, old_n, new_n, ev);
    grow_array(ev->_evBuckets, old_n, new_n, ev);
    grow_array(ev->_evFrame_maps, old_n, new_n, ev);
    grow_array(ev->_f_tables, old_n, new_n, ev);
    ev->_max_frames = new_n;
  }
  if (frame < -dbStorageAllocated) {
    long old_n = dbStorageAllocated;
    long new_n = -frame > old_n + 10 ? -frame : old_n + 10;
    grow_array(dbArenas, old_n, new_n, ev);
    grow_array(dbBuckets, old_n, new_n, ev);
    grow_array(dbFrame_maps, old_n, new_n, ev);
    grow_array(dbTables, old_n, new_n, ev);
    dbStorageAllocated = new_n;
  }
  long prev = ev->_cur_frame;
  if (frame == prev) return prev;
  make_current(frame, prev, ev);
  if (check_on(ev)) do_storage_check("exiting set_alloc", ev);
  return prev;
}

// A fresh arena of `size` data bytes; zero-filled when `zero` (and new
// blocks are zeroed at all).
S_arena *fresh_block(long size, bool zero, s_evaluator *ev) {
  if (size < 16) size = 16;
  if (ev->_cur_frame > ev->_max_frames)
    S_error_ev(ev, "internal error: trying to store in a frame (%ld) beyond those defined (%ld)",
               ev->_cur_frame, ev->_max_frames);
  if (s_zero_new_block < 0) s_zero_new_block = std::getenv("S_DONT_ZERO_NEW_BLOCK") ? 0 : 1;
  if (static_cast<unsigned long>(size) > SIZE_MAX - ARENA_HEADER)
    S_error_ev(ev, "Unable to obtain requested dynamic memory");
  size_t total = ARENA_HEADER + static_cast<size_t>(size);
  zero = zero && s_zero_new_block;
  S_arena *a = cache_take(size);
  if (!a) a = big_take(size);
  if (a) {
    if (zero) std::memset(reinterpret_cast<char *>(a) + ARENA_HEADER, 0, static_cast<size_t>(size));
  } else {
    if (cache_class(size)) {  // a block that may be kept later gets the room of its whole class
      total = ARENA_HEADER + static_cast<size_t>(cache_class(size) << 4);
      a = slab_cut(total, ev);
    }
    if (!a) {
      Calloc_type = 4;
      a = static_cast<S_arena *>(zero ? S_ok_calloc(1, total, ev) : S_ok_malloc(total, ev));
      Calloc_type = 0;
    }
  }
  a->size = size;
  tally_alloc(size);
  widen_alloc_range(a, total);
  a->Type = S_ARENA_TYPE;
  a->block = reinterpret_cast<char *>(a) + ARENA_HEADER;
  a->used = 0;
  a->next = nullptr;
  a->prev = nullptr;
  a->frame = static_cast<int>(ev->_cur_frame);
  a->ref_count = 0;
  a->why = 0;
  a->self = nullptr;
  a->spare = nullptr;
  return a;
}

// custom_block's work, the data zero-filled only when `zero`.
void *fresh_custom_block(long size, bool zero, s_evaluator *ev);
}  // namespace

S_arena *new_block(long size, s_evaluator *ev) { return fresh_block(size, true, ev); }

void s_free_arena_memory(S_arena *a, s_evaluator *ev) {
  if (slab_block(a) && cache_keep(a)) return;
  S_ok_free(a, ev);
}

void standard_block(s_evaluator *ev) {
  test_memory_limit(ev);
  S_arena *a = static_cast<S_arena *>(
      s_localHeap_malloc(S_POOL_STANDARD_BLOCK, S_STANDARD_BLOCK_SIZE, nullptr));
  if (a)
    widen_alloc_range(a, ARENA_HEADER + S_STANDARD_BLOCK_SIZE);
  else
    a = new_block(S_STANDARD_BLOCK_SIZE, ev);
  S_arena *old = ev->_cur_arena;
  if (old && check_on(ev) && old->Type != S_ARENA_TYPE)
    S_error_ev(ev, "Current arena in frame %ld has bad Type (%ld)", ev->_cur_frame,
               static_cast<long>(old->Type));
  a->prev = old;
  if (old) old->next = a;
  a->next = nullptr;
  a->used = 0;
  ev->_cur_arena = a;
  ev->_cur_block = a->block;
  ev->_cur_used = 0;
  if (storage_initialized && frame_in_arrays(ev->_cur_frame, ev))
    arena_head(ev->_cur_frame, ev) = a;
}

void *custom_block(long size, s_evaluator *ev) { return fresh_custom_block(size, true, ev); }

namespace {
void *fresh_custom_block(long size, bool zero, s_evaluator *ev) {
  test_memory_limit(ev);
  long max_block = opts(ev) ? opts(ev)->Max_block : 0;
  if (max_block > 0 && size > max_block)
    S_error_ev(ev, "Cannot allocate %ld bytes: options(\"object.size\") is %ld", size, max_block);
  S_arena *a = fresh_block(size, zero, ev);
  a->self = a;
  a->used = size;
  note_replacement_block(a->block, ev->_cur_frame);
  S_arena *cur = ev->_cur_arena;
  if (!cur) {
    ev->_cur_arena = a;
    ev->_cur_block = a->block;
    ev->_cur_used = size;
    if (storage_initialized && frame_in_arrays(ev->_cur_frame, ev))
      arena_head(ev->_cur_frame, ev) = a;
    return a->block;
  }
  a->prev = cur->prev;
  a->next = cur;
  if (cur->prev) cur->prev->next = a;
  cur->prev = a;
  return a->block;
}
}  // namespace

void *S_malloc(long bytes, s_evaluator *ev) {
  if (bytes < 0) S_error_ev(ev, "Unable to obtain requested dynamic memory");
  if (check_on(ev) && storage_initialized && frame_in_arrays(ev->_cur_frame, ev)) {
    S_arena *head = arena_head(ev->_cur_frame, ev);
    if (ev->_cur_arena && head != ev->_cur_arena) {
      std::fprintf(stderr, "Storage botch: arena=%lx, frame=%ld, storage[frame]=%lx\n",
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ev->_cur_arena)),
                   ev->_cur_frame,
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(head)));
      S_terminate(nullptr);
    }
    if (ev->_cur_arena && ev->_cur_used != ev->_cur_arena->used)
      S_terminate("Storage botch: arena->used not tracked");
    if (ev->_cur_arena && ev->_cur_block != ev->_cur_arena->block)
      S_terminate("Storage botch: arena->block not tracked");
  }
  if (!ev->_cur_arena) {
    if (!storage_initialized && ev->_cur_frame == S_FRAME_PERMANENT)  // zeroed: S_alloc relies on it
      return S_ok_calloc(bytes ? static_cast<size_t>(bytes) : 1, 1, ev);
    standard_block(ev);
  }
  if (bytes > LONG_MAX - 15) S_error_ev(ev, "Unable to obtain requested dynamic memory");
  long size = (bytes + 15) & ~15L;
  if (size > scrap(ev)) return custom_block(size, ev);
  if (ev->_cur_used + size > S_STANDARD_BLOCK_SIZE) standard_block(ev);
  char *p = ev->_cur_block + ev->_cur_used;
  ev->_cur_used += size;
  ev->_cur_arena->used = ev->_cur_used;
  return p;
}

void *S_alloc(long n, int size, s_evaluator *ev) {
  if (n < 0 || size < 0 || (size > 0 && n > LONG_MAX / size))
    S_error_ev(ev, "Unable to obtain requested dynamic memory");
  long bytes = n * size;
  void *p = S_malloc(bytes, ev);
  if (s_zero_new_block != 1 && bytes > 0) std::memset(p, 0, static_cast<size_t>(bytes));
  return p;
}

void *S_alloc_no_s_evaluator(long n, int size) { return S_alloc(n, size, S_evaluator); }

void *S_realloc(void *old, long new_n, long old_n, int size, s_evaluator *ev) {
  if (check_on(ev) && new_n <= old_n) {
    std::fprintf(stderr, "realloc: warning: new (%ld) <= old (%ld)\n", new_n, old_n);
    return old;
  }
  if (new_n <= old_n && old) return old;  // never shrink into a smaller block
  void *fresh = S_alloc(new_n, size, ev);
  if (old && old_n) std::memcpy(fresh, old, static_cast<size_t>(old_n) * static_cast<size_t>(size));
  if (old && old_n > scrap(ev)) free_block(old, ev);
  return fresh;
}

namespace {
// The short way of custom_block for the data of a small vector: a kept
// block of its size class, linked behind the current arena just as
// new_block and custom_block would, when nothing is checked, tallied or
// limited; its data is not zeroed yet.  Null when the long way must be taken.
inline __attribute__((always_inline)) char *kept_block(long bytes, int why, s_evaluator *ev) {
  long size = bytes < 16 ? 16 : bytes;
  long c = cache_class(size);
  S_arena *cur = ev->_cur_arena;
  if (!c || !block_cache[c] || s_zero_new_block != 1 || !cur || tle_mem_tally_on ||
      !cache_usable() || ev->_cur_frame > ev->_max_frames || !ev->_S_options)
    return nullptr;
  s_options *op = ev->_S_options;
  if ((op->Max_memory > 0 && op->Max_memory != 0x7fffffffffffffffL) ||
      (op->Max_block > 0 && bytes > op->Max_block))
    return nullptr;
  S_arena *a = cache_take(size);
  char *data = reinterpret_cast<char *>(a) + ARENA_HEADER;
  a->size = size;
  s_count_kept_taken(size);
  a->Type = S_ARENA_TYPE;
  a->block = data;
  a->used = bytes;
  a->frame = static_cast<int>(ev->_cur_frame);
  a->ref_count = 0;
  a->why = why;
  a->self = a;
  a->spare = nullptr;
  a->prev = cur->prev;
  a->next = cur;
  if (cur->prev) cur->prev->next = a;
  cur->prev = a;
  return data;
}

// The same block zeroed, as a new block is.
inline char *kept_data_block(long bytes, int why, s_evaluator *ev) {
  char *data = kept_block(bytes, why, ev);
  if (data) std::memset(data, 0, static_cast<size_t>(bytes < 16 ? 16 : bytes));
  return data;
}

// A list data block that the frame kept from its previous call (see
// release_frame_storage), zeroed when asked, or null when none is big enough.  The
// block is still linked in the frame's chain.
char *spare_list_block(long bytes, bool zero, s_evaluator *ev) {
  s_options *op = ev->_S_options;
  if (op && op->Max_block > 0 && bytes > op->Max_block) return nullptr;
  S_arena *head = ev->_cur_arena;
  void **link = &head->spare;
  for (S_arena *sp = static_cast<S_arena *>(head->spare); sp; sp = static_cast<S_arena *>(sp->spare)) {
    if (sp->Type != S_ARENA_TYPE || sp->block != reinterpret_cast<char *>(sp) + ARENA_HEADER) {
      *link = nullptr;  // not a kept block any more: the list ends here
      return nullptr;
    }
    if (sp->frame == ev->_cur_frame && sp->size >= bytes) {
      *link = sp->spare;
      sp->spare = nullptr;
      if (zero) std::memset(sp->block, 0, static_cast<size_t>(sp->size));
      sp->used = bytes;
      sp->ref_count = 0;
      sp->why = S_WHY_RECURSIVE;
      return sp->block;
    }
    link = &sp->spare;
  }
  return nullptr;
}

// A data block for n elements of the mode; zero-filled unless `fill` is 0.
void *alloc_values(long mode, long n, bool fill, s_evaluator *ev) {
  int why;
  if (s_is_atomic_mode(static_cast<int>(mode)))
    why = S_WHY_ATOMIC;
  else if (s_has_components(static_cast<int>(mode)))
    why = S_WHY_RECURSIVE;
  else
    S_error_ev(ev, "internal error: mode \"%s\" isn't suitable for vector allocation",
               token_name(mode, ev));
  long width = mode_size(mode);
  long bytes;
  if (n < 0 || __builtin_mul_overflow(n, width, &bytes))
    S_error_ev(ev, "Unable to obtain requested dynamic memory");
  if (!ev->_cur_arena) {
    if (!storage_initialized && ev->_cur_frame == S_FRAME_PERMANENT)
      return S_ok_calloc(static_cast<size_t>(bytes ? bytes : 1), 1, ev);
    standard_block(ev);
  }
  if (why == S_WHY_RECURSIVE && ev->_cur_arena->spare)
    if (char *again = spare_list_block(bytes, true, ev)) return again;
  if (char *quick = kept_data_block(bytes, why, ev)) return quick;
  // Numbers the caller writes itself (fill 0) skip the zero-filling of a
  // fresh block: for a large result it would be a whole extra pass.  Blocks
  // of pointers (strings, components) are always zeroed, so that nothing
  // can ever meet a stray pointer in them.
  bool numbers = mode != S_MODE_CHARACTER && why == S_WHY_ATOMIC;
  char *data = static_cast<char *>(fresh_custom_block(bytes, fill || !numbers, ev));
  if (fill && s_zero_new_block != 1 && bytes > 0) std::memset(data, 0, static_cast<size_t>(bytes));
  s_data_arena(data)->why = why;
  return data;
}

void *realloc_values(void *old, long new_n, long mode, long old_n, bool fill, s_evaluator *ev) {
  if (old_n >= new_n) return old;
  void *fresh = alloc_values(mode, new_n, fill, ev);
  if (!old) return fresh;
  S_arena *oa = s_data_arena(old);
  if (!oa || oa->Type != S_ARENA_TYPE)
    S_error_ev(ev, "internal error: vector to be resized has invalid data pointer");
  std::memcpy(fresh, old, static_cast<size_t>(old_n * mode_size(mode)));
  S_arena *na = s_data_arena(fresh);
  if (oa->ref_count == 0 || oa->ref_count == 1) {
    na->ref_count = oa->ref_count;
    free_block(old, ev);
  } else {
    na->ref_count = 1;
    if (oa->ref_count > 0) oa->ref_count--;
  }
  return fresh;
}
}  // namespace

namespace {
// The data of a list of at most 64 elements from the first list block the
// current frame kept (a call's frame object and argument lists), zeroed
// whole as alloc_values zeroes it; null when the general way must look.
inline __attribute__((always_inline)) void *quick_list_values(long mode, long n, s_evaluator *ev) {
  if (mode != S_MODE_LIST || n < 0 || n > 64) return nullptr;
  S_arena *cur = ev->_cur_arena;
  if (!cur || !cur->spare || !s_quick_alloc_ok(n * 8, ev)) return nullptr;
  char *data = s_quick_spare_list(n * 8, ev);
  if (!data) return nullptr;
  long size = s_data_arena(data)->size;
  if (size == 32) {  // the usual block: four slots
    void **slot = reinterpret_cast<void **>(data);
    slot[0] = slot[1] = slot[2] = slot[3] = nullptr;
  } else {
    std::memset(data, 0, static_cast<size_t>(size));
  }
  return data;
}
}  // namespace

void *S_alloc_values(long mode, long n, s_evaluator *ev) {
  if (void *data = quick_list_values(mode, n, ev)) return data;
  return alloc_values(mode, n, true, ev);
}
void *S_alloc_values_u(long mode, long n, s_evaluator *ev) {
  if (void *data = quick_list_values(mode, n, ev)) return data;
  return alloc_values(mode, n, false, ev);
}
void *S_realloc_values(void *old, long new_n, long mode, long old_n, s_evaluator *ev) {
  return realloc_values(old, new_n, mode, old_n, true, ev);
}
void *S_realloc_values_u(void *old, long new_n, long mode, long old_n, s_evaluator *ev) {
  return realloc_values(old, new_n, mode, old_n, false, ev);
}

void *s_kept_values(long bytes, int why, s_evaluator *ev) {
  if (why == S_WHY_RECURSIVE && ev->_cur_arena && ev->_cur_arena->spare)
    if (char *again = spare_list_block(bytes, false, ev)) return again;
  return kept_block(bytes, why, ev);
}

long free_block(void *data, s_evaluator *ev) {
  if (!data) S_error_ev(ev, "internal error: trying to free an overwritten block of S storage, "
                            "probably in frame %ld", ev->_cur_frame);
  S_arena *a = s_data_arena(data);
  uintptr_t ap = reinterpret_cast<uintptr_t>(a);
  // Look at the arena only when its address could be one of ours.
  if (!a || ap < min_alloc || ap >= max_alloc || ap % alignof(S_arena) != 0 ||
      (a->block != data && a->block != s_freed_block_marker))
    S_error_ev(ev,
               "internal error: trying to free an overwritten block of S storage, probably in "
               "frame %ld",
               ev->_cur_frame);
  if (a->block == s_freed_block_marker) return a->frame;
  a->block = s_freed_block_marker;
  return free_arena(a, ev);
}

long free_arena(S_arena *a, s_evaluator *ev) {
  long frame = a->frame;
  forget_replacement_block(reinterpret_cast<char *>(a) + ARENA_HEADER, frame);
  // The short way: a block of the current frame behind its current arena,
  // given back to the kept blocks.
  if (frame == ev->_cur_frame && a != ev->_cur_arena && a->next && a->size > 0 &&
      ev->_evArenas && !check_on(ev) && !tle_mem_tally_on) {
    long c = cache_class(a->size);
    if (c && cache_has_room(c) && cache_usable()) {
      a->next->prev = a->prev;
      if (a->prev) a->prev->next = a->next;
      s_count_kept_given(a->size);
      cache_keep(a);
      return frame;
    }
  }
  long old = set_alloc(frame, ev);
  if (a == ev->_cur_arena) {
    S_arena *p = a->prev;
    if (p) p->next = nullptr;
    ev->_cur_arena = p;
    ev->_cur_block = p ? p->block : nullptr;
    ev->_cur_used = p ? p->used : 0;
    if (frame_in_arrays(frame, ev)) arena_head(frame, ev) = p;
  } else {
    if (!a->next) {
      set_alloc(old, ev);
      S_error_ev(ev, "Internal inconsistency in freeing from frame %d", static_cast<int>(frame));
    }
    a->next->prev = a->prev;
    if (a->prev) a->prev->next = a->next;
  }
  if (!s_localHeap_free(S_POOL_SPARE_HEADER, frame, a)) heap_free_arena(a, 1, ev);
  set_alloc(old, ev);
  return frame;
}

namespace {
// S_free_values beyond the short way.
__attribute__((noinline)) void free_values_slow(s_object *h, long frame, int free_header_too,
                                                s_evaluator *ev);

// The short way of S_free_values for a block of another evaluation frame f
// (a closing call's values, given back from its parent): the block, behind
// the head of f's chain, goes back to the kept blocks and the header to f's
// current bucket, as free_values_slow gives them with f's storage selected
// for them, but without selecting it; anything else goes to
// free_values_slow.
// The block of h's data, a block of frame f behind the head `head` of f's
// chain, goes back to the kept blocks when its size class has room (what
// cache_keep does, its tests made here) and h's data is cleared; false,
// with nothing done, otherwise.  Written in line: the short ways that use
// it make no calls on the way.
inline __attribute__((always_inline)) bool keep_values_block(s_object *h, long f, const S_arena *head) {
  S_arena *a = s_data_arena(h->value.Long);
  uintptr_t ap = reinterpret_cast<uintptr_t>(a);
  if (!(ap >= min_alloc && ap < max_alloc && ap % alignof(S_arena) == 0 &&
        a->block == reinterpret_cast<char *>(h->value.Long) && a->frame == f && a != head && a->next &&
        a->size > 0))
    return false;
  long c = cache_class(a->size);
  if (!c || !cache_has_room(c)) return false;
  a->block = s_freed_block_marker;
  a->next->prev = a->prev;
  if (a->prev) a->prev->next = a->next;
  cached_block *kb = reinterpret_cast<cached_block *>(a);
  kb->next = block_cache[c];
  block_cache[c] = kb;
  block_cache_bytes += class_bytes(c);
  s_count_kept_given(a->size);
  h->value.Long = nullptr;
  return true;
}

__attribute__((noinline)) void free_values_of(s_object *h, long f, s_evaluator *ev) {
  if (keep_values_block(h, f, ev->_evArenas[f])) {
    // free_header with f selected: onto its current bucket's free list
    // when the header is a cell of it
    S_bucket *b = ev->_evBuckets[f];
    const char *first = b ? reinterpret_cast<const char *>(&b->cells[0]) : nullptr;
    const char *p = reinterpret_cast<const char *>(h);
    if (b && p >= first && p < first + sizeof b->cells && reinterpret_cast<S_bucket_cell *>(h)->bucket == b &&
        b->Type == S_BUCKET_TYPE && b->frame == f) {
      if (h->Type != S_HDR_FREED) s_push_free_header(h, b, ev);
      return;
    }
    long old = set_alloc(f, ev);
    free_header(h, ev);
    set_alloc(old, ev);
    return;
  }
  free_values_slow(h, f, 1, ev);
}
}  // namespace

void S_free_values(s_object *h, long frame, int free_header_too, s_evaluator *ev) {
  int mode = h->mode;
  // The short way for the usual small list, logical, integer or numeric
  // vector of the current frame: its block behind the current arena goes
  // back to the kept blocks (as free_block and free_arena would give it)
  // and its header to the bucket.  No calls on the way, so that it costs no
  // saving of registers.  Such a vector of another evaluation frame takes
  // the short way of free_values_of.
  // (the remembered settings of the short ways of allocation rule out the
  // tally, and so a block given back here need not be told to it)
  auto small = [h, mode, ev] {
    s_options *op = ev->_S_options;
    return (mode == S_MODE_LIST || (mode >= S_MODE_LOGICAL && mode <= S_MODE_NUMERIC)) && h->value.Long &&
           !h->map && ev->_evArenas && op == s_quick_alloc_opts && !op->Check && cache_usable();
  };
  if (free_header_too && (frame == ev->_cur_frame || frame == S_FRAME_NOT_KNOWN) && small()) {
    if (keep_values_block(h, ev->_cur_frame, ev->_cur_arena)) {
      if (!s_quick_free_header(h, ev)) free_header(h, ev);
      return;
    }
  } else if (free_header_too && frame >= 1 && frame < ev->_max_frames && frame != ev->_cur_frame && small()) {
    free_values_of(h, frame, ev);
    return;
  }
  free_values_slow(h, frame, free_header_too, ev);
}

namespace {
void free_values_slow(s_object *h, long frame, int free_header_too, s_evaluator *ev) {
  int mode = h->mode;
  bool has_block;
  switch (mode) {
    case S_MODE_NAME:
    case S_MODE_BREAK:
    case S_MODE_NEXT:
    case S_MODE_MISSING:
    case S_MODE_CONTINUE:
      if (!fix_bug_48785) return;
      has_block = false;
      break;
    default:
      has_block = s_is_atomic_mode(mode) ? mode != S_MODE_NULL : s_has_components(mode);
      break;
  }
  long old = ev->_cur_frame;
  bool switched = frame != S_FRAME_NOT_KNOWN && frame != old;
  if (switched) set_alloc(frame, ev);
  long block_frame = ev->_cur_frame;
  if (has_block && h->value.Long && !h->map) {
    if (mode == S_MODE_CHARACTER && S_is_removable_char(h, ev))
      if (S_arena *pa = s_text_block_arena(h->value.Char[0])) free_block(pa->block, ev);
    if (mode == S_MODE_RAW && h->length >= 4 && s_bdl_marked(h->value.Long, h->length) &&
        bdl_is_enabled() && g_bdl_memref_hook_fn)
      g_bdl_memref_hook_fn(h->value.Long, -1);
    block_frame = free_block(h->value.Long, ev);
    h->value.Long = nullptr;
  }
  if (free_header_too) {
    free_header(h, ev);
    if (h->Type != S_HDR_FREED && block_frame != ev->_cur_frame) {
      long before = set_alloc(block_frame, ev);
      free_header(h, ev);
      set_alloc(before, ev);
    }
    if (h->Type != S_HDR_FREED && check_on(ev)) {
      const char *cls = h->Class && h->Class->name ? h->Class->name : "<unknown>";
      if (block_frame != ev->_cur_frame)
        S_warning_ev(ev, "Couldn't find header to free, object of class \"%s\" in frames %d or %d",
                     cls, static_cast<int>(ev->_cur_frame), static_cast<int>(block_frame));
      else
        S_warning_ev(ev, "Couldn't find header to free, object of class \"%s\" in frame %d", cls,
                     static_cast<int>(block_frame));
    }
  }
  if (ev->_cur_frame != old) set_alloc(old, ev);
}
}  // namespace

// The kept lists of s_keep_list, by storage frame, for the top-level
// evaluator, and the list s_take_list last handed out for each frame (see
// quick_alloc.h).  The latter's header is a cell of one of the frame's
// buckets: a frame's buckets go (or are emptied for reuse) only when the
// frame is released, which forgets it here.  When that list comes back to
// s_keep_list in the same frame the bucket test is not needed; everything
// else about it is tested again, since the routine that had it may have
// changed it.
s_object *s_kept_lists[S_KEPT_LISTS];
s_object *s_taken_lists[S_KEPT_LISTS];
s_object *s_spare_headers[S_KEPT_LISTS];

namespace {
// The frame's kept header cell back on its bucket's free list (the word
// behind a cell is its bucket).
inline void free_spare_header(long frame, s_evaluator *ev) {
  s_object *h = s_spare_headers[frame];
  if (!h) return;
  s_spare_headers[frame] = nullptr;
  s_push_free_header(h, reinterpret_cast<S_bucket_cell *>(h)->bucket, ev);
}

inline void forget_kept_list(long frame, s_evaluator *ev) {
  if (ev == &top_level_thread && frame >= 1 && frame < S_KEPT_LISTS) {
    s_kept_lists[frame] = nullptr;
    s_taken_lists[frame] = nullptr;
    free_spare_header(frame, ev);
  }
}
}  // namespace

namespace {
// The end of s_keep_list for a list whose header is not a cell of the
// current bucket: kept when it is a header of frame f all the same.
__attribute__((noinline)) int keep_list_elsewhere(s_object *list, long f);
}  // namespace

void s_forget_kept_list(long frame, s_evaluator *ev) { forget_kept_list(frame, ev); }

namespace {
void forget_all_kept_lists() {
  for (long f = 0; f < S_KEPT_LISTS; f++) s_kept_lists[f] = s_taken_lists[f] = s_spare_headers[f] = nullptr;
}
}  // namespace

int s_keep_list(s_object *list, s_evaluator *ev) {
  long f = ev->_cur_frame;
  if (ev != &top_level_thread || f < 1 || f >= S_KEPT_LISTS || s_kept_lists[f]) return 0;
  if (!list || list->Type != S_HDR_ORDINARY || list->frame || list->map || list->mode != S_MODE_LIST ||
      !list->value.tree || list->nalloc < 1 || check_on(ev))
    return 0;
  S_arena *a = s_data_arena(list->value.tree);
  if (a->Type != S_ARENA_TYPE || a->frame != f || a->block != reinterpret_cast<char *>(list->value.tree) ||
      a->ref_count != 0)
    return 0;
  // The header must be one of the frame's: the list taken here a moment
  // ago, or a cell of its current bucket (told from the addresses alone),
  // else whatever in_bucket finds.
  if (__builtin_expect(list == s_taken_lists[f], 1)) {
    s_kept_lists[f] = list;
    return 1;
  }
  S_bucket *cb = ev->_cur_bucket;
  const char *first = cb ? reinterpret_cast<const char *>(&cb->cells[0]) : nullptr;
  const char *p = reinterpret_cast<const char *>(list);
  bool in_current = cb && cb->frame == f && cb->Type == S_BUCKET_TYPE && p >= first &&
                    p < first + sizeof cb->cells && (p - first) % sizeof(S_bucket_cell) == 0;
  if (__builtin_expect(!in_current, 0)) return keep_list_elsewhere(list, f);
  s_kept_lists[f] = list;
  return 1;
}

namespace {
int keep_list_elsewhere(s_object *list, long f) {
  if (!in_bucket(list, f)) return 0;
  s_kept_lists[f] = list;
  return 1;
}
}  // namespace

int s_keep_header_cell(s_object *h, long f, s_evaluator *ev) {
  return f == s_kept_frame(ev) && s_keep_spare_header(h, f, ev);  // (s_kept_frame is 0 when checked)
}

s_object *s_take_header_cell(s_evaluator *ev) { return s_take_spare_header(s_kept_frame(ev)); }

s_object *s_take_list(long length, s_evaluator *ev) {
  if (length < 0) return nullptr;
  long kf = s_kept_frame(ev);
  /* storage checked since the list was kept: a list of its own (the kept
   * one is left to the frame's release) */
  if (!kf) forget_kept_list(ev->_cur_frame, ev);
  return s_take_list_quick(kf, length, ev);
}

namespace {
// Releases the storage of a frame; with `keep`, one standard block and one
// header bucket stay with the frame, emptied (the block zeroed where it was
// used, the bucket with no cell handed out), so that the next call opening
// a frame of this number finds them instead of taking fresh ones.
void release_frame_storage(long frame, bool keep, s_evaluator *ev);
}  // namespace

void clear_alloc(long frame, s_evaluator *ev) { release_frame_storage(frame, false, ev); }

namespace {
// The list blocks a call's frame keeps for the next call of its depth.
constexpr int max_call_spares = S_CALL_KEPT_LIST_BLOCKS;

// A loose block, already out of its chain, goes on the kept blocks of its
// size, or back when that list is full.
inline __attribute__((always_inline)) void keep_loose(S_arena *sp, s_evaluator *ev) {
  long c = cache_class(sp->size);
  if (__builtin_expect(cache_has_room(c), 1)) {
    cached_block *kb = reinterpret_cast<cached_block *>(sp);
    s_count_kept_given(sp->size);
    kb->next = block_cache[c];
    block_cache[c] = kb;
    block_cache_bytes += class_bytes(c);
  } else {
    release_arena_memory(sp, 2, ev);
  }
}

// The small number blocks a call's frame closes with (a caller's argument
// value left here), unlinked from its chain and put on the kept blocks of
// their sizes as release_arena_memory would put them (the tally proper is
// off and nothing is traced here, and their sizes have a class).
inline __attribute__((always_inline)) void give_back_loose(S_arena *const *loose, int nloose,
                                                           s_evaluator *ev) {
  for (int k = 0; k < nloose; k++) {
    S_arena *sp = loose[k];
    if (sp->prev) sp->prev->next = sp->next;
    sp->next->prev = sp->prev;  // never the head: a loose block has one behind it
    keep_loose(sp, ev);
  }
}

// A block a call's frame may give back as loose: a number block of its own
// (self, data right behind it) of the frame, of a size the block lists keep.
inline bool loose_block(const S_arena *sp, long frame) {
  return sp->Type == S_ARENA_TYPE && sp->self == sp &&
         sp->block == reinterpret_cast<const char *>(sp) + ARENA_HEADER && sp->frame == frame &&
         static_cast<unsigned long>(sp->size - 1) < static_cast<unsigned long>(CACHE_CLASSES << 4) &&
         sp->why == S_WHY_ATOMIC;
}

// The number blocks in front of block `first` in a call's frame chain given
// back as loose blocks, when they are at most eight such blocks; false (and
// nothing done) otherwise.
__attribute__((noinline)) bool give_back_front_loose(S_arena *head, S_arena *first, long frame,
                                                     s_evaluator *ev) {
  constexpr int max_loose = 8;
  int nloose = 0;
  long kept = 0, data = 0;  // what they add to the kept blocks' bytes and take from the storage in use
  for (S_arena *sp = head->prev; sp != first; sp = sp->prev) {
    if (!sp || nloose == max_loose || !loose_block(sp, frame)) return false;
    nloose++;
    kept += class_bytes(cache_class(sp->size));
    data += sp->size;
  }
  // They lie together between head and first: the chain closes over them
  // at once, and each goes on the kept blocks of its size (or back), newest
  // first.  A block's link to the older one is not touched by keeping it.
  S_arena *sp = head->prev;
  head->prev = first;
  first->next = head;
  if (__builtin_expect(block_cache_bytes + kept > CACHE_BYTES, 0)) {
    // near the bound: block by block, as far as the lists have room
    while (sp != first) {
      S_arena *older = sp->prev;
      keep_loose(sp, ev);
      sp = older;
    }
    return true;
  }
  // room for all: the bound's test and the counts made once for them
  while (sp != first) {
    S_arena *older = sp->prev;
    long c = (sp->size + 15) >> 4;  // a class the lists keep: loose_block tested the size
    cached_block *kb = reinterpret_cast<cached_block *>(sp);
    kb->next = block_cache[c];
    block_cache[c] = kb;
    sp = older;
  }
  block_cache_bytes += kept;
  s_count_kept_given(data);
  return true;
}

// The kept list blocks left to a call's frame by its lease (one or two, the
// chain behind the two it took) of which the first or both were handed out
// during the call, put back on the list, when they are still list blocks
// of the frame where they were in the chain; false (and nothing done)
// otherwise.
__attribute__((noinline)) bool take_back_rest(S_arena *head, const s_call_lease &l, long frame) {
  S_arena *r1 = l.rest, *r2 = l.rest2;
  if (!r1 || r2 == r1) return false;
  S_arena *left = static_cast<S_arena *>(head->spare);
  // handed out: the first, or (with a second) both
  bool both = !left && r2;
  if (left != r2 && !both) return false;
  // r1 is the chain's block behind the second taken (the lease's tail,
  // tested), r2 the one behind it and the last
  if (r1->prev != r2 || (r2 && r2->prev)) return false;
  auto list_block = [frame](const S_arena *sp) {
    return sp->Type == S_ARENA_TYPE && sp->frame == frame && sp->self == sp && sp->why == S_WHY_RECURSIVE &&
           sp->block == reinterpret_cast<const char *>(sp) + ARENA_HEADER;
  };
  if (!list_block(r1) || (both && !list_block(r2))) return false;
  r1->spare = r2;
  r1->used = 0;
  r1->ref_count = 0;
  if (both) {
    r2->spare = nullptr;
    r2->used = 0;
    r2->ref_count = 0;
  }
  return true;
}

// The bucket a depth keeps, emptied for its next call: no free headers, none
// handed out, and the depth's flag of buckets without free headers cleared.
inline __attribute__((always_inline)) void empty_kept_bucket(S_bucket *b, long frame, s_evaluator *ev) {
  b->free_list = nullptr;
  b->n_free = 0;
  b->next_cell = 0;
  b->prev_bucket = nullptr;
  s_object *flags = ev->_no_free_headers_in_any_bucket;
  if (flags && frame < flags->length) flags->value.Long[frame] = 0;
}

// The usual end of a call's frame: its chain is its kept standard block,
// unused, with one to four list blocks behind it, and its one bucket.  They
// are kept again as release_frame_storage would keep them, without its
// general walk.  False when the frame holds anything else.
inline __attribute__((always_inline)) bool keep_call_storage(long frame, s_evaluator *ev) {
  if (frame == ev->_cur_frame || frame < 1 || frame >= ev->_max_frames) return false;
  S_arena *head = ev->_evArenas[frame];
  S_bucket *b = ev->_evBuckets[frame];
  if (!head || !b || b->next_bucket || b->frame != frame || b->Type != S_BUCKET_TYPE ||
      head == ev->_cur_arena || b == ev->_cur_bucket)
    return false;
  if (head->Type != S_ARENA_TYPE || head->frame != frame || head->self || head->used != 0 ||
      head->size != S_STANDARD_BLOCK_SIZE || head->next || head->spare)
    return false;
  // List blocks are kept; a few small number blocks (a caller's argument
  // value left here) go back to the block cache as the general walk would
  // give them.
  constexpr int max_loose = 4;
  S_arena *spares[max_call_spares], *loose[max_loose];
  int nspares = 0, nloose = 0;
  bool large_data = g_bdl_memref_hook_fn && bdl_is_enabled();
  for (S_arena *sp = head->prev; sp; sp = sp->prev) {
    // a block of its own (self, data right behind it) of this frame, of a
    // size the block lists keep (1 to 512 bytes)
    if (sp->Type != S_ARENA_TYPE || sp->self != sp ||
        sp->block != reinterpret_cast<char *>(sp) + ARENA_HEADER || sp->frame != frame ||
        static_cast<unsigned long>(sp->size - 1) >= static_cast<unsigned long>(CACHE_CLASSES << 4) ||
        (large_data && sp->used > 4 && s_bdl_marked(sp->block, sp->used)))
      return false;
    if (sp->why == S_WHY_RECURSIVE && nspares < max_call_spares)
      spares[nspares++] = sp;
    else if (sp->why == S_WHY_ATOMIC && nloose < max_loose)
      loose[nloose++] = sp;
    else
      return false;
  }
  if (nspares == 0) return false;
  give_back_loose(loose, nloose, ev);
  ev->_evFrame_maps[frame] = nullptr;
  head->ref_count = 0;
  head->why = 0;
  head->spare = spares[0];
  for (int k = 0; k < nspares; k++) {
    spares[k]->used = 0;
    spares[k]->ref_count = 0;
    spares[k]->spare = k + 1 < nspares ? spares[k + 1] : nullptr;
  }
  empty_kept_bucket(b, frame, ev);
  return true;
}

// keep_call_storage for a frame that holds just what it took when it opened
// (its lease): the standard block still unused and newest, the two list
// blocks it took right behind it with the rest of the chain as it was, the
// rest of the kept list blocks not taken, and its one bucket.  The blocks
// are the ones keep_call_storage looked over when the previous call of the
// depth closed, so they go back on the list as they were.  The lease is
// used up either way.
inline __attribute__((always_inline)) bool keep_leased_storage(long frame, s_evaluator *ev) {
  if (ev != &top_level_thread || frame >= S_CALL_LEASES) return false;
  s_call_lease &l = s_call_leases[frame];
  S_arena *head = l.head;
  l.head = nullptr;
  S_arena *s1 = l.slots, *s2 = l.args;
  S_bucket *b = l.bucket;
  if (!head || head != ev->_evArenas[frame] || head == ev->_cur_arena || head->used != 0 || head->next ||
      s1->prev != s2 || s2->prev != l.tail || b != ev->_evBuckets[frame] || b == ev->_cur_bucket ||
      b->next_bucket || b->frame != frame || (g_bdl_memref_hook_fn && bdl_is_enabled()))
    return false;
  // list blocks left on the list and handed out during the call (a quick
  // call's list, the "..." of the call) go back on it when they are still
  // where they were in the chain
  if (head->spare != l.rest && !take_back_rest(head, l, frame)) return false;
  // and the list left is still the whole chain behind the two taken: a
  // block of it handed out during the call (one further down the list that
  // a larger request took) is off the list but still in the chain, and the
  // general way takes it back
  const S_arena *r = l.rest, *t = l.tail;
  while (r && r == t) {
    r = static_cast<const S_arena *>(r->spare);
    t = t->prev;
  }
  if (r != t) return false;
  // the two blocks as the frame took them: a list block each, of its frame
  if (s1->Type != S_ARENA_TYPE || s2->Type != S_ARENA_TYPE || s1->frame != frame || s2->frame != frame ||
      s1->why != S_WHY_RECURSIVE || s2->why != S_WHY_RECURSIVE || s1->self != s1 || s2->self != s2)
    return false;
  // in front of them at most a few number blocks made since, which go
  if (head->prev != s1 && !give_back_front_loose(head, s1, frame, ev)) return false;
  ev->_evFrame_maps[frame] = nullptr;
  head->ref_count = 0;
  head->why = 0;
  head->spare = s1;
  s1->spare = s2;
  s2->spare = l.rest;
  s1->used = s2->used = 0;
  s1->ref_count = s2->ref_count = 0;
  empty_kept_bucket(b, frame, ev);
  return true;
}

// The part of release_frame_storage's walk over a frame's chain, from a
// on, that consists of blocks of the frame each made for one vector of a
// kind other than a list (their data right behind them, not the current
// arena), of a size the block lists keep, while the lists have room: each
// goes onto its class's list, the newest first, and leaves the storage in
// use, as release_arena_memory gives such a block back.  The walk's other
// tests (large data, the tally, the memory trace) are known to be off.
// Returns the first arena it did not take.
inline __attribute__((always_inline)) S_arena *keep_small_run(S_arena *a, long frame, const S_arena *current) {
  long freed = 0;
  while (a && a->Type == S_ARENA_TYPE && a->frame == frame && a->self == a && a->why != S_WHY_RECURSIVE &&
         a != current && a->block == reinterpret_cast<char *>(a) + ARENA_HEADER) {
    long size = a->size;
    long c = size > 0 ? cache_class(size) : 0;
    if (!c || !cache_has_room(c)) break;
    S_arena *older = a->prev;
    // The chain of a long run is usually laid out at one stride (blocks
    // made one after another): the block some steps on is guessed from it
    // and asked for now, since each step waits for the link it reads.
    __builtin_prefetch(reinterpret_cast<char *>(older) +
                           8 * (reinterpret_cast<char *>(older) - reinterpret_cast<char *>(a)),
                       1);
    cached_block *b = reinterpret_cast<cached_block *>(a);
    b->next = block_cache[c];
    block_cache[c] = b;
    block_cache_bytes += class_bytes(c);
    freed += size;
    a = older;
  }
  s_heap_in_use -= freed;
  return a;
}

void release_frame_storage(long frame, bool keep, s_evaluator *ev) {
  if (ev == &top_level_thread && frame >= 1 && frame < S_CALL_LEASES) s_call_leases[frame].head = nullptr;
  // The frame's memory maps are released first (their table lives on the heap).
  if (frame >= -dbStorageAllocated && frame < ev->_max_frames && frame != S_FRAME_PERMANENT &&
      frame != S_FRAME_META && frame != S_FRAME_SESSION &&
      (frame >= 0 ? ev->_evFrame_maps != nullptr : dbFrame_maps != nullptr))
    if (s_index_table *maps = get_frame_map(frame, ev)) free_local_maps(maps, frame, ev);
  forget_kept_list(frame, ev);
  if (keep && keep_call_storage(frame, ev)) return;
  if (frame == S_FRAME_META) S_error_ev(ev, "System error: trying to clear frame 0 metadata");
  if (frame == S_FRAME_SESSION) S_error_ev(ev, "System error: trying to clear frame 0");
  if (frame == S_FRAME_PERMANENT) {
    long n = ev->_Frames ? ev->_Frames->length : 0;
    // Frames no longer in use give back what they kept for the next call.
    if (ev->_evArenas)
      for (long f = ev->_max_frames - 1; f > n && f >= 2; f--)
        if (ev->_evArenas[f] || ev->_evBuckets[f]) clear_alloc(f, ev);
    for (long f = n; f >= 1; f--)
      if (f < ev->_max_frames) clear_alloc(f, ev);
    set_alloc(1, ev);
    ev->_cur_arena = nullptr;
    ev->_cur_bucket = nullptr;
    ev->_cur_block = nullptr;
    ev->_cur_used = 0;
    if (ev->_Frames) ev->_Frames->length = 0;
    return;
  }
  if (frame < -dbStorageAllocated || frame > ev->_max_frames - 1)
    S_error_ev(ev,
               "internal error: invalid frame(%ld) to be de-allocated; should have been between "
               "%ld and %ld",
               frame, -dbStorageAllocated, ev->_max_frames - 1);
  // Bring the arrays up to date with the cache of the current frame.
  long cur = ev->_cur_frame;
  if (frame_in_arrays(cur, ev)) {
    if (ev->_cur_arena) arena_head(cur, ev) = ev->_cur_arena;
    if (ev->_cur_bucket) bucket_head(cur, ev) = ev->_cur_bucket;
  }
  if (frame < S_FRAME_PERMANENT) {
    long index = -frame - 1;
    if (index > max_db_storage_used)
      S_warning_ev(ev,
                   "internal oddity: database storage (frame %ld) seems to have been generated "
                   "outside of normal channels",
                   frame);
    if (index >= max_db_storage_used) {
      long i = index - 1;
      while (i >= 0 && !dbArenas[i]) i--;
      max_db_storage_used = i < 0 ? 0 : i;
    }
  }
  // Memory maps of the frame go with the map layer; its table entry is cleared.
  if (frame >= 0)
    ev->_evFrame_maps[frame] = nullptr;
  else
    dbFrame_maps[-frame - 1] = nullptr;
  S_arena *a = arena_head(frame, ev);
  S_arena *kept_arena = nullptr;
  S_bucket *kept_bucket = nullptr;
  constexpr int max_spares = max_call_spares;
  S_arena *spares[max_spares];
  int nspares = 0;
  // Runs of small blocks of single vectors (the usual storage of a call
  // that made many short vectors) go onto the block lists in a loop of
  // their own, with the tests that hold for the whole walk made once.
  const bool plain_walk = !(g_bdl_memref_hook_fn && bdl_is_enabled()) && cache_usable() && !tle_mem_tally_on;
  while (a && a->Type == S_ARENA_TYPE) {
    if (plain_walk) {
      a = keep_small_run(a, frame, ev->_cur_arena);
      if (!a || a->Type != S_ARENA_TYPE) break;
    }
    S_arena *older = a->prev;
    if (a->frame == frame) {
      if (a == ev->_cur_arena) {
        ev->_cur_arena = nullptr;
        ev->_cur_block = nullptr;
        ev->_cur_used = 0;
      }
      if (a->block) {
        // the marker is looked for only when large data is in use: a block
        // may hold bytes its owner never wrote (a subscript's spare room)
        if (g_bdl_memref_hook_fn && bdl_is_enabled() && a->used > 4 && s_bdl_marked(a->block, a->used))
          g_bdl_memref_hook_fn(a->block, -1);
        if (keep && nspares < max_spares && a->self == a && a->why == S_WHY_RECURSIVE &&
            a->size > 0 && cache_class(a->size) &&
            a->block == reinterpret_cast<char *>(a) + ARENA_HEADER) {
          spares[nspares++] = a;  // a list's data block: kept if the standard block is
        } else if (keep && !kept_arena && !a->self && a->size == S_STANDARD_BLOCK_SIZE &&
            a->block == reinterpret_cast<char *>(a) + ARENA_HEADER) {
          long used = a->used;
          if (used > S_STANDARD_BLOCK_SIZE || used < 0) used = S_STANDARD_BLOCK_SIZE;
          if (used > 0) std::memset(a->block, 0, static_cast<size_t>(used));
          a->used = 0;
          a->prev = nullptr;
          a->next = nullptr;
          a->ref_count = 0;
          a->why = 0;
          kept_arena = a;
        } else {
          release_arena_memory(a, 2, ev);
        }
      }
    } else if (check_on(ev) && a->frame >= S_MOVE_MARK_LIMIT) {
      S_error_ev(ev, "internal error: invalid storage block from frame %d in frame %d", a->frame,
                 static_cast<int>(frame));
    }
    a = older;
  }
  S_bucket *b = bucket_head(frame, ev);
  while (b) {
    S_bucket *older = b->next_bucket;
    if (b == ev->_cur_bucket) ev->_cur_bucket = nullptr;
    if (keep && !kept_bucket && b->frame == frame && b->Type == S_BUCKET_TYPE) {
      b->free_list = nullptr;
      b->n_free = 0;
      b->next_cell = 0;
      b->next_bucket = nullptr;
      b->prev_bucket = nullptr;
      kept_bucket = b;
      b = older;
      continue;
    }
    if (check_on(ev)) std::memset(static_cast<void *>(b), 0, sizeof(S_bucket));
    if (!s_localHeap_free(S_POOL_BUCKET, frame, b)) s_give_back_bucket(b, ev);
    b = older;
  }
  if (kept_arena) {
    // The kept list blocks stay linked behind the kept standard block and
    // are listed from its spare field for alloc_values to hand out again.
    S_arena *tail = kept_arena;
    kept_arena->spare = nullptr;
    for (int k = 0; k < nspares; k++) {
      S_arena *sp = spares[k];
      sp->used = 0;
      sp->ref_count = 0;
      sp->spare = nullptr;
      sp->next = tail;
      sp->prev = nullptr;
      tail->prev = sp;
      if (k == 0)
        kept_arena->spare = sp;
      else
        spares[k - 1]->spare = sp;
      tail = sp;
    }
  } else {
    for (int k = 0; k < nspares; k++) release_arena_memory(spares[k], 2, ev);
  }
  arena_head(frame, ev) = kept_arena;
  bucket_head(frame, ev) = kept_bucket;
  if (frame == ev->_cur_frame) {
    ev->_cur_arena = kept_arena;
    ev->_cur_bucket = kept_bucket;
    ev->_cur_block = kept_arena ? kept_arena->block : nullptr;
    ev->_cur_used = 0;
  }
  s_object *flags = ev->_no_free_headers_in_any_bucket;
  if (flags && frame >= 0 && frame < flags->length) flags->value.Long[frame] = 0;
}
}  // namespace

void deref_frame(long frame, s_evaluator *ev) { deref_frame_object(frame, get_frame_pointer(frame, ev), ev); }

namespace {

// True when a call's frame that closes will have its storage given back
// by clear_frame_storage the usual way (nothing checked, tallied, traced or
// kept in large-data files), so that a block of its own left uncounted there
// goes back to the block lists with the rest of the frame's storage.
inline bool storage_goes_with_frame(long frame, s_evaluator *ev) {
  return frame >= 2 && storage_initialized && frame < ev->_max_frames && !check_on(ev) &&
         cache_usable() && !tle_mem_tally_on && !(g_bdl_memref_hook_fn && bdl_is_enabled()) &&
         ev->_evBuckets;
}

// A slot's value whose last reference the closing frame drops and which the
// frame's storage release gives back as it is: a logical, integer, single
// or numeric vector whose data block (a block of its own) and header (a
// cell of the frame's newest bucket) are both the frame's.  decr_ref_count
// would give the block to the block lists and the header to its bucket's
// free list, both of which the release that follows empties anyway.
inline bool dies_with_frame(const s_object *el, const S_arena *a, long frame, s_evaluator *ev) {
  if (el->mode < S_MODE_LOGICAL || el->mode > S_MODE_NUMERIC || a->self != a ||
      a->block != reinterpret_cast<const char *>(el->value.Long))
    return false;
  const S_bucket *b = ev->_evBuckets[frame];
  if (!b || b->Type != S_BUCKET_TYPE || b->frame != frame) return false;
  const char *first = reinterpret_cast<const char *>(&b->cells[0]);
  const char *p = reinterpret_cast<const char *>(el);
  return p >= first && p < first + sizeof b->cells && (p - first) % sizeof(S_bucket_cell) == 0;
}

}  // namespace

namespace {

// A short list or structure of a slot whose last reference the frame
// drops: the counts it put on its atomic components' data of other frames
// (a caller's vector in w <- list(v), a structure's data part shared with
// an argument) go with it, as a reassignment of the slot takes them.  Kept,
// they made the caller's next change of that vector copy it.  The frame's
// own data is left to the release of its storage; a longer list is left as
// it is (the walk would cost each call that closes over a long list).
__attribute__((noinline)) void drop_component_counts(s_object *el, long frame) {
  constexpr long most = 64;
  if (el->length > most) return;
  for (long k = 0; k < el->length; k++) {
    s_object *c = el->value.tree[k];
    if (!c || c->frame == cons_frame || c->map || !c->value.Long) continue;
    unsigned mode = static_cast<unsigned>(c->mode);
    if (mode > 20u || !((S_ATOMIC_MODE_BITS >> mode) & 1u) || !((S_COUNTED_MODE_BITS >> mode) & 1u)) continue;
    S_arena *ca = s_data_arena(c->value.Long);
    if (!ca || ca->Type != S_ARENA_TYPE || ca->frame == frame || ca->ref_count <= 0 ||
        s_deep_shared_count(ca->ref_count))
      continue;
    if (--ca->ref_count == 0) c->frame = nullptr;
  }
}

/* Arguments' values given back when their frame closes.  A value that the
 * evaluation of a call's argument made in the caller (f(v + i)) is counted
 * by the slot it is bound to alone; passed on to a further call, it is
 * still in the caller's storage when the call's frame drops that count,
 * and stayed there until the caller returned (x <- f(v + i) in a loop kept
 * every v + i, f passing its argument on).  Data of an older frame that
 * loses its last count may still be held where nothing counts it (a
 * routine that calls S code with a value it holds), so the frame gives
 * back only what was made for its slot: the force of the argument marks
 * the value's block (its spare word) with the frame's depth and the
 * activation, when the block is a number block made by that evaluation
 * (it lies in the caller's chain between the newest block there before
 * and the head) that nothing counts.  A mark is good only until a frame
 * of its depth or less drops its references (an error unwinding it too),
 * so it never outlives the call it was made for.  The top-level
 * evaluator only; never while the storage is checked. */
unsigned long fresh_activation = 1;
std::vector<unsigned long> fresh_last_drop;  // per depth: the activation its last drop began

inline void *fresh_mark(long n) {
  return reinterpret_cast<void *>((((fresh_activation << 20) | static_cast<unsigned long>(n)) << 1) | 1);
}
// A mark of depth n is good while no frame of depth n or less has dropped
// its references since it was made.
inline bool good_fresh_mark(const void *spare, long n) {
  uintptr_t t = reinterpret_cast<uintptr_t>(spare);
  if (!(t & 1) || n < 1 || static_cast<size_t>(n) >= fresh_last_drop.size()) return false;
  t >>= 1;
  if (static_cast<long>(t & 0xfffff) != n) return false;
  unsigned long made = t >> 20;
  for (long k = 1; k <= n; k++)
    if (fresh_last_drop[static_cast<size_t>(k)] > made) return false;
  return true;
}
// The drop of depth n's references: its marks and those of deeper frames go stale.
inline void new_fresh_activation(long n) {
  if (n >= 1 && static_cast<size_t>(n) < fresh_last_drop.size())
    fresh_last_drop[static_cast<size_t>(n)] = ++fresh_activation;
}

// While a closing call's frame drops its references with
// deref_closing_frame_keeping: the data of the value the call returns
// (null for none), which stays.
bool giving_back_older = false;
const void *closing_value_data = nullptr;

// A slot's number vector of an older evaluation frame whose last reference
// the closing frame drops, made for this slot by its argument's evaluation
// (see above), a block of its own, neither the value the call returns nor
// the last call's value.
inline bool older_block_to_give_back(const s_object *el, const S_arena *a, long frame, s_evaluator *ev) {
  return giving_back_older && ev == &top_level_thread && good_fresh_mark(a->spare, frame) &&
         el->mode >= S_MODE_LOGICAL && el->mode <= S_MODE_NUMERIC && a->self == a && a->why == S_WHY_ATOMIC &&
         a->block == reinterpret_cast<const char *>(el->value.Long) && el->value.Long != closing_value_data &&
         !(s_last_call_result && s_last_call_result->value.Long == el->value.Long) && !check_on(ev);
}

// True for a list or structure whose components the frame's slot counts
// (see drop_component_counts), with count the list's own.
inline bool counts_components(const s_object *el, long count) {
  return count == 1 && (el->mode == S_MODE_LIST || el->mode == S_MODE_STRUCTURE) && el->length > 0;
}

// The references of frame object fo dropped; `closing`: the frame is
// closing, and its storage is released right after when
// storage_goes_with_frame says so.
inline __attribute__((always_inline)) void drop_slot_references(long frame, s_object *fo, bool closing,
                                                                s_evaluator *ev) {
  ev->_clearing_frame_frame = fo;
  ev->_clearing_frame_int = static_cast<int>(frame);
  if (fo && fo->value.tree && s_has_components(fo->mode)) {
    long start = (s_replace_class && fo->Class == s_replace_class) ? 1 : 0;
    // The slot list and its length are read again only after a general
    // decrement (which may run anything); the direct cases touch counts only.
    s_object **tree = fo->value.tree;
    long len = fo->length;
    s_object *const unset = unset_variable;
    s_object *const perm = cons_frame;
    int released_after = -1;  // storage_goes_with_frame, asked once when needed
    for (long i = start; i < len; i++) {
      s_object *el = tree[i];
      if (!el || el == unset) continue;
      if (el->map) {
        decr_ref_count(el, 0, fo, ev);
        tree = fo->value.tree;
        len = fo->length;
        continue;
      }
      if (!el->value.Long || !s_is_counted_mode(el->mode)) continue;
      S_arena *a = s_data_arena(el->value.Long);
      long count = a->ref_count;
      if (count == 0) continue;
      // Data others still count (an argument's value the caller holds)
      // only loses this reference; data of an older frame (a value moved
      // to the caller) that loses its last one is the older frame's to
      // release.  decr_ref_count would do the same in both cases.
      bool direct = el->frame != perm && a->Type == S_ARENA_TYPE;
      if (direct && count > 1) {
        a->ref_count = count - 1;
        tree[i] = unset;
      } else if (direct && count == 1 && a->frame >= 1 && a->frame < frame) {
        if (counts_components(el, count)) drop_component_counts(el, frame);
        a->ref_count = 0;
        el->frame = nullptr;
        tree[i] = unset;
        // made for this slot and held by nothing else: it goes now rather
        // than with its frame
        if (older_block_to_give_back(el, a, frame, ev)) {
          free_block(el->value.Long, ev);
          el->value.Long = nullptr;
          el->length = el->nalloc = 0;
        } else if (a->spare && (reinterpret_cast<uintptr_t>(a->spare) & 1)) {
          a->spare = nullptr;
        }
      } else if (direct && count == 1 && a->frame == frame && closing &&
                 (released_after < 0 ? (released_after = storage_goes_with_frame(frame, ev)) : released_after) &&
                 dies_with_frame(el, a, frame, ev)) {
        // the frame's own number vector: left to the release of its storage
        a->ref_count = 0;
        tree[i] = unset;
      } else if (el->frame == perm || (direct && count < 0)) {
        // permanent data: decr_ref_count would leave it as it is
        tree[i] = unset;
      } else {
        if (direct && counts_components(el, count)) drop_component_counts(el, frame);
        decr_ref_count(el, 0, fo, ev);
        tree = fo->value.tree;
        len = fo->length;
        tree[i] = unset;
      }
    }
  }
  ev->_clearing_frame_frame = nullptr;
  ev->_clearing_frame_int = 0;
  if (ev == &top_level_thread) new_fresh_activation(frame);
}

}  // namespace

void deref_frame_object(long frame, s_object *fo, s_evaluator *ev) {
  drop_slot_references(frame, fo, false, ev);
}

void deref_closing_frame(long frame, s_object *fo, s_evaluator *ev) {
  drop_slot_references(frame, fo, true, ev);
}

void deref_closing_frame_keeping(long frame, s_object *fo, const s_object *value, s_evaluator *ev) {
  giving_back_older = true;
  closing_value_data = value ? value->value.Long : nullptr;
  drop_slot_references(frame, fo, true, ev);
  giving_back_older = false;
  closing_value_data = nullptr;
}

const S_arena *s_newest_block_behind(long p, s_evaluator *ev) {
  if (ev != &top_level_thread || p < 1 || p >= ev->_max_frames) return nullptr;
  const S_arena *head = p == ev->_cur_frame ? ev->_cur_arena : ev->_evArenas[p];
  return head ? head->prev : nullptr;
}

void s_mark_fresh_argument(const s_object *val, long p, long n, const S_arena *before, s_evaluator *ev) {
  if (ev != &top_level_thread || !val || val->frame || val->map || val->mode < S_MODE_LOGICAL ||
      val->mode > S_MODE_NUMERIC || !val->value.Long || n <= p || n >= (1L << 20) || p < 1 ||
      p >= ev->_max_frames || check_on(ev))
    return;
  S_arena *a = s_data_arena(val->value.Long);
  uintptr_t ap = reinterpret_cast<uintptr_t>(a);
  if (ap < min_alloc || ap >= max_alloc || ap % alignof(S_arena) != 0 || a->Type != S_ARENA_TYPE ||
      a->self != a || a->block != reinterpret_cast<const char *>(val->value.Long) || a->ref_count != 0 ||
      a->why != S_WHY_ATOMIC || a->frame != p || a->spare)
    return;
  // made by the evaluation: between the head of p's chain and the newest
  // block behind it before, a few steps at most
  const S_arena *head = p == ev->_cur_frame ? ev->_cur_arena : ev->_evArenas[p];
  if (!head) return;
  const S_arena *x = head->prev;
  bool found = false;
  for (int k = 0; k < 8 && x && x != before; k++, x = x->prev)
    if (x == a) found = true;
  if (!found || x != before) return;
  if (fresh_last_drop.size() <= static_cast<size_t>(n)) fresh_last_drop.resize(static_cast<size_t>(n) + 16, 0);
  a->spare = fresh_mark(n);
}

void clear_frame(long frame, s_evaluator *ev) {
  clear_frame_storage(frame, ev);
  s_object *fo = get_frame_pointer(frame, ev);
  if (fo && blt_in_NULL && fo != blt_in_NULL) {
    int type = fo->Type;
    *fo = *blt_in_NULL;
    fo->Type = type;
  }
}

namespace {

// clear_frame_storage, inline for release_closing_frame.
inline __attribute__((always_inline)) void clear_storage(long frame, s_evaluator *ev) {
  // A call's frame keeps an emptied block and bucket for the next call.
  bool keep = frame >= 2 && storage_initialized && frame < ev->_max_frames && !check_on(ev) &&
              cache_usable() && !tle_mem_tally_on;
  // The usual call's frame, with no memory maps to give back, is kept here
  // without the general release (which takes whatever this refuses).
  bool kept = false;
  if (keep && (!ev->_evFrame_maps || !ev->_evFrame_maps[frame])) {
    forget_kept_list(frame, ev);
    kept = keep_leased_storage(frame, ev) || keep_call_storage(frame, ev);
  }
  if (!kept) release_frame_storage(frame, keep, ev);
  // The frame's entry of the special objects, when the frame vectors cover it.
  long room = ev->_Frames ? ev->_Frames->nalloc : -1;
  if (ev->_C_specials && frame >= 0 && frame < room && ev->_C_specials[frame])
    ev->_C_specials[frame]->length = 0;
}

}  // namespace

void clear_frame_storage(long frame, s_evaluator *ev) { clear_storage(frame, ev); }

void release_closing_frame(long frame, s_object *fo, s_evaluator *ev) {
  drop_slot_references(frame, fo, true, ev);
  clear_storage(frame, ev);
}

long s_big_block_bound(long bytes, s_evaluator *ev) {
  long old = big_block_bound();
  if (bytes >= 0) {
    big_bound = bytes;
    while (big_count && big_bytes > big_bound) big_drop_oldest(ev);
  }
  return old;
}

long s_big_blocks_kept(long *bytes) {
  if (bytes) *bytes = big_bytes;
  return big_count;
}

void s_set_zero_new_block(s_int *value) {
  long old = s_zero_new_block;
  if (*value >= 0) s_zero_new_block = *value;
  s_quick_alloc_recheck();
  *value = old;
}

int S_is_env_removable_char(s_evaluator *ev) {
  if (removable_char_state != 2) return removable_char_state;
  const char *yes = std::getenv("S_REMOVABLE_CHAR");
  const char *no = std::getenv("S_NO_REMOVABLE_CHAR");
  bool has_yes = yes && *yes, has_no = no && *no;
  if (has_yes && has_no) S_error_ev(ev, "Both S_REMOVABLE_CHAR and S_NO_REMOVABLE_CHAR defined");
  if (has_yes)
    removable_char_state = std::strcmp(yes, "yes") == 0;
  else if (has_no)
    removable_char_state = std::strcmp(no, "yes") != 0;
  else
    removable_char_state = 1;
  return removable_char_state;
}

void S_c_is_env_removable_char(s_int *result) { *result = S_is_env_removable_char(S_evaluator); }

int S_get_arena_why(s_object *h, s_evaluator *) {
  if (h && h->mode == S_MODE_CHARACTER && h->value.Char && !h->map)
    return s_data_arena(h->value.Char)->why;
  return 0;
}

void S_set_arena_why(s_object *h, int why, s_evaluator *ev) {
  if (!h) return;
  if (s_has_components(h->mode)) {
    for (long i = 0; i < h->length; i++)
      if (h->value.tree && h->value.tree[i]) S_set_arena_why(h->value.tree[i], why, ev);
  } else if (h->mode == S_MODE_CHARACTER && h->length > 0 && h->value.Char && !h->map) {
    s_data_arena(h->value.Char)->why = why;
  }
}

namespace {

/* The addresses the engine's own image is loaded at: its constant texts
 * ("NA", "Inf", "TRUE" that coercion writes into character vectors) lie
 * there, and the allocator's storage never does. */
struct image_range {
  uintptr_t lo = 0, hi = 0;
};

image_range engine_image() {
  static const image_range range = [] {
    image_range r;
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&s_text_block_arena), &info) || !info.dli_fbase) return r;
    struct look {
      uintptr_t base;
      image_range *r;
    } l{reinterpret_cast<uintptr_t>(info.dli_fbase), &r};
    dl_iterate_phdr(
        [](dl_phdr_info *pi, size_t, void *p) -> int {
          look *l = static_cast<look *>(p);
          if (pi->dlpi_addr != l->base) return 0;
          for (int i = 0; i < pi->dlpi_phnum; i++) {
            const ElfW(Phdr) &ph = pi->dlpi_phdr[i];
            if (ph.p_type != PT_LOAD) continue;
            uintptr_t lo = pi->dlpi_addr + ph.p_vaddr, hi = lo + ph.p_memsz;
            if (!l->r->hi || lo < l->r->lo) l->r->lo = lo;
            if (hi > l->r->hi) l->r->hi = hi;
          }
          return 1;
        },
        &l);
    return r;
  }();
  return range;
}

}  // namespace

S_arena *s_text_block_arena(const char *first) {
  if (!first || first == s_na_string || first == s_empty_string) return nullptr;
  uintptr_t fp = reinterpret_cast<uintptr_t>(first);
  if (fp < min_alloc + 2 * sizeof(void *) || fp >= max_alloc) return nullptr;
  image_range img = engine_image();
  if (fp >= img.lo && fp < img.hi) return nullptr;
  S_arena *a = s_data_arena(first);
  uintptr_t ap = reinterpret_cast<uintptr_t>(a);
  if (ap < min_alloc || ap >= max_alloc || ap % alignof(S_arena) != 0) return nullptr;
  return a->Type == S_ARENA_TYPE && a->block == first ? a : nullptr;
}

int S_is_removable_char(s_object *h, s_evaluator *ev) {
  return S_is_env_removable_char(ev) && h->length >= 1 &&
         S_get_arena_why(h, ev) == S_WHY_PACKED_STRINGS;
}

int S_is_env_header_fix(void) {
  if (header_fix_state == 2) {
    const char *v = std::getenv("S_NO_HEADER_FIX");
    header_fix_state = !(v && *v);
  }
  return header_fix_state;
}

void S_c_is_env_header_fix(s_int *result) { *result = S_is_env_header_fix(); }

void S_set_env_header_fix(void *on) { header_fix_state = on ? 1 : 0; }

/* Data blocks with room to grow.  A reader that does not know how many
 * elements it will have (lines from a pipe) takes one block with room for
 * far more than it expects: a room that large is a mapping of its own, of
 * which only the pages written take memory, so the block never has to be
 * copied to a larger one.  Only the elements asked for count as allocated;
 * s_fit_values_room gives back the room not used once the count is known. */
void *s_alloc_values_room(long mode, long n, long room, s_evaluator *ev) {
  if (!cache_usable() || !ev->_cur_arena || n < 0 || room < n) return nullptr;
  long width = mode_size(mode);
  long bytes, room_bytes;
  if (width <= 0 || __builtin_mul_overflow(n, width, &bytes) || __builtin_mul_overflow(room, width, &room_bytes) ||
      static_cast<unsigned long>(room_bytes) > SIZE_MAX - ARENA_HEADER)
    return nullptr;
  long max_block = opts(ev) ? opts(ev)->Max_block : 0;
  if (max_block > 0 && bytes > max_block)
    S_error_ev(ev, "Cannot allocate %ld bytes: options(\"object.size\") is %ld", bytes, max_block);
  test_memory_limit(ev);
  // zeroed, as blocks of pointers always are (a fresh mapping is zero already)
  S_allocation = 1;
  S_arena *a = static_cast<S_arena *>(std::calloc(1, ARENA_HEADER + static_cast<size_t>(room_bytes)));
  S_allocation = 0;
  if (!a) return nullptr;
  a->size = bytes;
  tally_alloc(bytes);
  widen_alloc_range(a, ARENA_HEADER + static_cast<size_t>(room_bytes));
  a->Type = S_ARENA_TYPE;
  a->block = reinterpret_cast<char *>(a) + ARENA_HEADER;
  a->used = bytes;
  a->frame = static_cast<int>(ev->_cur_frame);
  a->ref_count = 0;
  a->why = s_is_atomic_mode(static_cast<int>(mode)) ? S_WHY_ATOMIC : S_WHY_RECURSIVE;
  a->self = a;
  a->spare = nullptr;
  // behind the current arena, as fresh_custom_block links a block
  S_arena *cur = ev->_cur_arena;
  a->prev = cur->prev;
  a->next = cur;
  if (cur->prev) cur->prev->next = a;
  cur->prev = a;
  return a->block;
}

void *s_fit_values_room(void *data, long n, long mode, s_evaluator *ev) {
  S_arena *a = data ? s_data_arena(data) : nullptr;
  uintptr_t ap = reinterpret_cast<uintptr_t>(a);
  if (!a || ap < min_alloc || ap >= max_alloc || ap % alignof(S_arena) != 0 || a->Type != S_ARENA_TYPE || a->self != a || a->block != data || a->frame != ev->_cur_frame)
    S_error_ev(ev, "internal error: vector to be resized has invalid data pointer");
  long width = mode_size(mode), bytes;
  if (n < 0 || width <= 0 || __builtin_mul_overflow(n, width, &bytes) ||
      static_cast<unsigned long>(bytes) > SIZE_MAX - ARENA_HEADER)
    S_error_ev(ev, "Unable to obtain requested dynamic memory");
  long max_block = opts(ev) ? opts(ev)->Max_block : 0;
  if (max_block > 0 && bytes > max_block)
    S_error_ev(ev, "Cannot allocate %ld bytes: options(\"object.size\") is %ld", bytes, max_block);
  if (bytes > a->size) test_memory_limit(ev);
  // a block small enough to be kept later by its size class keeps the room
  // of its whole class
  size_t total = ARENA_HEADER + static_cast<size_t>(cache_class(bytes) ? cache_class(bytes) << 4 : bytes);
  if (total < ARENA_HEADER + 16) total = ARENA_HEADER + 16;
  long old_size = a->size;
  S_arena *p = static_cast<S_arena *>(S_ok_realloc(a, total, ev));
  if (p != a) {  // moved: its neighbours and the frame's records point to it anew
    if (p->prev) p->prev->next = p;
    if (p->next) p->next->prev = p;
    if (ev->_cur_arena == a) {
      ev->_cur_arena = p;
      ev->_cur_block = p->block = reinterpret_cast<char *>(p) + ARENA_HEADER;
    }
    if (frame_in_arrays(p->frame, ev) && arena_head(p->frame, ev) == a) arena_head(p->frame, ev) = p;
    p->block = reinterpret_cast<char *>(p) + ARENA_HEADER;
    p->self = p;
  }
  widen_alloc_range(p, total);
  tally_free(old_size);
  tally_alloc(bytes);
  p->size = bytes;
  p->used = bytes;
  if (ev->_cur_arena == p) ev->_cur_used = bytes;
  return p->block;
}

void s_replacement_storage(int on) { replacement_depth += on ? 1 : -1; }

int s_replacement_blocks_noted(void) { return replacement_noted; }

int s_replacement_block_reached(const void *data) {
  if (!replacement_noted || data < replacement_lowest || data > replacement_highest) return 0;
  auto &m = replacement_blocks();
  auto it = m.find(data);
  if (it == m.end()) return 0;
  it->second = true;
  return 1;
}

long s_take_replacement_blocks(void ***out) {
  auto &m = replacement_blocks();
  *out = nullptr;
  long n = 0;
  for (auto &kv : m) n += kv.second;
  if (n > 0) {
    *out = static_cast<void **>(std::malloc(static_cast<size_t>(n) * sizeof(void *)));
    if (!*out) n = 0;
  }
  long k = 0;
  for (auto &kv : m) {
    if (!kv.second || k >= n) continue;
    // still a live block of the permanent storage with its own arena
    const S_arena *a = reinterpret_cast<const S_arena *>(static_cast<const char *>(kv.first) - ARENA_HEADER);
    if (a->Type == S_ARENA_TYPE && a->block == kv.first && a->self == a && a->frame == S_FRAME_PERMANENT)
      (*out)[k++] = const_cast<void *>(kv.first);
  }
  m.clear();
  replacement_noted = false;
  return k;
}
