/*
 * thread.cpp — creating and tearing down evaluator records.
 *
 * The top-level evaluator is the static record `top_level_thread`; a child
 * evaluator lives in its own database storage frame with copies of its
 * parent's options and search list.  The shutdown cleanups free what
 * start-up took from the process heap.
 */
#include <cstring>

#include "core/connections/error_text.h"
#include "core/connections/newio.h"
#include "core/databases/frame_objects.h"
#include "core/databases/thread_db.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/index_table.h"
#include "core/memory/names.h"
#include "core/memory/quick_alloc.h"

// Sets up evaluator records, links global objects to them and gives their memory back at shutdown.
// thread_init with a null ev fills the static record from the process heap; with a child record it
// first obtains a storage frame, then copies the parent's options, streams and search lists.
// Global objects live in two places at once, a name table for lookup and a list ordered by storage
// frame. The two cleanups null the pointers they free, so a repeated call finds nothing left to
// release.
s_evaluator top_level_thread;

namespace {

// The recorded length must match both allocations: it is the one size kept for the two buffers.
void make_error_buffers(s_evaluator *ev) {
  ev->_error_buf = static_cast<char *>(S_ok_calloc(256, 1, ev));
  ev->_save_error_buf = static_cast<char *>(S_ok_calloc(256, 1, ev));
  ev->_error_buf_length = 256;
}

// Accepts a pointer to any bucket of a chain: it rewinds to the first one, then frees forwards. A
// null chain does nothing.
template <typename T>
void free_chain_buckets(S_bucket *b, s_evaluator *ev) {
  while (b && b->prev_bucket) b = b->prev_bucket;
  while (b) {
    // The link is read before the bucket goes, since it is stored inside the memory being freed.
    S_bucket *next = b->next_bucket;
    if (!s_localHeap_free(S_POOL_BUCKET, b->frame, b)) S_ok_free(b, ev);
    b = next;
  }
}

// Mirror image of the bucket walk: it moves to the newest arena through next, then frees towards
// the oldest through prev. A block the local heap does not take back goes to s_free_arena_memory.
void free_chain_arenas(S_arena *a, s_evaluator *ev) {
  while (a && a->next) a = a->next;
  while (a) {
    S_arena *older = a->prev;
    if (!s_localHeap_free(S_POOL_STANDARD_BLOCK, a->frame, a)) s_free_arena_memory(a, ev);
    a = older;
  }
}

}  // namespace

s_evaluator *thread_init(s_evaluator *ev, s_evaluator *parent) {
  if (!ev) {
    ev = &top_level_thread;
    std::memset(static_cast<void *>(ev), 0, sizeof *ev);
    ev->_error_file = S_newio_stderr;
    make_error_buffers(ev);
    ev->_S_options = static_cast<s_options *>(S_ok_calloc(1, sizeof(s_options), ev));
    s_quick_alloc_recheck();
    // Must be set before _objects_read is created below, which takes its frame from this field.
    ev->_thread_storage_frame = S_FRAME_PERMANENT;
    ev->mtx = static_cast<MUTEX *>(S_ok_calloc(1, sizeof(MUTEX), ev));
    ev->cond = static_cast<COND_VAR *>(S_ok_calloc(1, sizeof(COND_VAR), ev));
    ev->_ntry = 20;
    ev->_cur_frame = S_FRAME_PERMANENT;
    ev->_objects_read = name_table_alloc(0, ev->_thread_storage_frame, ev, 1.5);
    ev->status = Status_UNKNOWN;
    return ev;
  }
  init_thread_db(ev, parent);
  // Storage frames are negative, while evaluation frames count up from 0. The error is raised on
  // the parent because the child is not yet set up.
  if (ev->_thread_storage_frame >= 0)
    S_error_ev(parent, "invalid thread pointer (storage_frame %ld, should be < 0)",
               ev->_thread_storage_frame);
  // Allocations are made through the parent but directed to the child's storage frame until the
  // old frame is put back below; otherwise the parent's later objects would land in the child's
  // storage.
  long old = set_alloc(ev->_thread_storage_frame, parent);
  ev->_S_options = static_cast<s_options *>(S_alloc(1, sizeof(s_options), parent));
  // A member-by-member copy: a later change to a plain option in one evaluator does not reach the
  // other, but anything held by pointer stays shared.
  if (parent->_S_options) *ev->_S_options = *parent->_S_options;
  s_quick_alloc_recheck();
  copy_search_lists(ev, parent);
  make_error_buffers(ev);
  for (int i = 0; i < 3; i++) {
    ev->_standard_connections[i] = parent->_standard_connections[i];
    ev->_save_streams[i] = parent->_save_streams[i];
    ev->_std_connection_obj[i] = parent->_std_connection_obj[i];
  }
  ev->_S_stdin = parent->_S_stdin;
  ev->_S_stdout = parent->_S_stdout;
  ev->_S_stderr = parent->_S_stderr;
  // Placed in the permanent frame, unlike _objects_read, so it does not belong to the child's own
  // storage.
  ev->_repl_fun_table = name_table_alloc(100, S_FRAME_PERMANENT, parent, 1.5);
  ev->_error_file = s_make_temp_file(parent);
  set_alloc(old, parent);
  ev->_ntry = 20;
  ev->_cur_frame = ev->_thread_storage_frame;
  frames_init(ev, parent);
  ev->_objects_read = name_table_alloc(0, ev->_thread_storage_frame, ev, 1.5);
  return ev;
}

// Gives the child its own index arrays, so that attaching or detaching in one evaluator does not
// shift the other's positions. With a zero maximum the arrays are left as they were.
void copy_search_lists(s_evaluator *child, s_evaluator *parent) {
  child->_max_search_data = parent->_max_search_data;
  child->_end_search_data = parent->_end_search_data;
  long n = parent->_max_search_data;
  if (n > 0) {
    child->_search_data_index = static_cast<long *>(S_ok_calloc(static_cast<size_t>(n), sizeof(long), parent));
    child->_meta_data_index = static_cast<long *>(S_ok_calloc(static_cast<size_t>(n), sizeof(long), parent));
    if (parent->_search_data_index)
      std::memcpy(child->_search_data_index, parent->_search_data_index, static_cast<size_t>(n) * sizeof(long));
    if (parent->_meta_data_index)
      std::memcpy(child->_meta_data_index, parent->_meta_data_index, static_cast<size_t>(n) * sizeof(long));
    // The arrays have room for n entries but only the first _end_search_data are in use, so only
    // those databases gain a user.
    add_database_users(child->_search_data_index, child->_end_search_data, parent);
    add_database_users(child->_meta_data_index, child->_end_search_data, parent);
  }
  s_index_table *pt = parent->_search_db_table;
  if (pt) {
    // Slots are copied by position, so the new table must have as many as the old one; the two
    // counters then have to be carried over by hand.
    s_index_table *t = index_table_alloc(-pt->tlen, parent->_cur_frame, parent, pt->open_ratio);
    std::memcpy(t->table, pt->table, static_cast<size_t>(pt->tlen) * sizeof(s_index_hash));
    t->entries = pt->entries;
    t->unhashed = pt->unhashed;
    child->_search_db_table = t;
  }
}

// The name table receives the value pointer itself as an integer, so the object must outlive its
// entry.
void thread_add_global(long storage_frame, s_name *name, void *value, s_evaluator *ev) {
  long old = set_alloc(storage_frame, ev);
  auto *g = static_cast<s_global_data *>(S_alloc(1, sizeof(s_global_data), ev));
  g->storage_frame = storage_frame;
  g->name = name;
  g->value = value;
  if (!ev->_objects_read) ev->_objects_read = name_table_alloc(0, ev->_thread_storage_frame, ev, 1.5);
  name_enter(name, ev->_objects_read, -1, reinterpret_cast<s_index>(value), ev);
  // Keeps the list in descending frame order, a new record going ahead of those with an equal
  // frame. With frames 4, 2, -3, adding 2 stops at the existing 2 and gives 4, 2 (new), 2, -3.
  // Walking the links rather than the records lets an empty list or a new head need no special
  // case.
  s_global_data **link = &ev->_global_data;
  while (*link && (*link)->storage_frame > storage_frame) link = &(*link)->next;
  g->next = *link;
  *link = g;
  set_alloc(old, ev);
}

// Removes the name from the lookup table only; its record stays on the _global_data list.
int thread_drop_global(s_name *name, s_evaluator *ev) {
  if (!ev->_objects_read) S_error_ev(ev, "internal error: no table of global objects in this thread");
  return name_unhash(name, ev->_objects_read, ev);
}

// Acts only for a null ev, the same argument that selects the static record in thread_init; for a
// child it returns at once.
void thread_initCleanup(s_evaluator *ev) {
  if (ev) return;
  s_evaluator *t = &top_level_thread;
  if (t->_error_buf) S_ok_free(t->_error_buf, nullptr);
  if (t->_save_error_buf) S_ok_free(t->_save_error_buf, nullptr);
  if (t->_S_options) S_ok_free(t->_S_options, nullptr);
  s_quick_alloc_recheck();
  if (t->mtx) S_ok_free(t->mtx, nullptr);
  if (t->cond) S_ok_free(t->cond, nullptr);
  if (t->_objects_read) name_tableDelete(t->_objects_read, nullptr);
  t->_error_buf = t->_save_error_buf = nullptr;
  t->_S_options = nullptr;
  t->mtx = nullptr;
  t->cond = nullptr;
  t->_objects_read = nullptr;
}

// Works on the current evaluator and does nothing without one. The two frame headers go first,
// before the bucket chains are torn down.
void set_allocCleanup(void) {
  s_evaluator *ev = S_evaluator;
  if (!ev) return;
  if (loop_variable_frame) free_header(loop_variable_frame, ev);
  if (alias_frame) free_header(alias_frame, ev);
  loop_variable_frame = alias_frame = nullptr;
  if (cons_frame) S_ok_free(cons_frame, ev);
  cons_frame = nullptr;
  if (ev->_frame_jmp) S_ok_free(ev->_frame_jmp, ev);
  ev->_frame_jmp = nullptr;
  if (ev->_evFrame_maps) {
    // _max_frames is the length of all three per-frame arrays, so it must still hold its value
    // until the last of them is freed.
    for (long f = 0; f < ev->_max_frames; f++) index_tableDelete(ev->_evFrame_maps[f], ev);
    S_ok_free(ev->_evFrame_maps, ev);
    ev->_evFrame_maps = nullptr;
  }
  if (ev->_evBuckets) {
    for (long f = 0; f < ev->_max_frames; f++) free_chain_buckets<int>(ev->_evBuckets[f], ev);
    S_ok_free(ev->_evBuckets, ev);
    ev->_evBuckets = nullptr;
  }
  if (ev->_evArenas) {
    for (long f = 0; f < ev->_max_frames; f++) free_chain_arenas(ev->_evArenas[f], ev);
    S_ok_free(ev->_evArenas, ev);
    ev->_evArenas = nullptr;
  }
  // These pointed into the chains just freed; left set, the next allocation could write into
  // released memory.
  ev->_cur_arena = nullptr;
  ev->_cur_bucket = nullptr;
  ev->_cur_block = nullptr;
  ev->_cur_used = 0;
  if (dbTables) S_ok_free(dbTables, ev);
  dbTables = nullptr;
  if (dbFrame_maps) {
    // The database arrays share the length dbStorageAllocated and follow the same pattern:
    // contents of each slot first, then the array.
    for (long i = 0; i < dbStorageAllocated; i++) index_tableDelete(dbFrame_maps[i], ev);
    S_ok_free(dbFrame_maps, ev);
    dbFrame_maps = nullptr;
  }
  if (dbArenas) {
    for (long i = 0; i < dbStorageAllocated; i++) free_chain_arenas(dbArenas[i], ev);
    S_ok_free(dbArenas, ev);
    dbArenas = nullptr;
  }
  if (dbBuckets) {
    for (long i = 0; i < dbStorageAllocated; i++) free_chain_buckets<int>(dbBuckets[i], ev);
    S_ok_free(dbBuckets, ev);
    dbBuckets = nullptr;
  }
}

// Searches by membership, frame after frame, so the cost grows with the number of frames. Without
// a _Frames list only frame 0 is tried among the evaluation frames.
int is_valid_header(s_object *h, s_evaluator *ev) {
  long n = ev->_Frames ? ev->_Frames->length : 0;
  for (long f = 0; f <= n; f++)
    if (in_bucket(h, f)) return 1;
  if (in_bucket(h, S_FRAME_PERMANENT)) return 1;
  // Database slot i stands for frame -i - 1: with dbStorageAllocated at 5, slots 2 to 4 probe
  // frames -3, -4 and -5.
  for (long i = 2; i < dbStorageAllocated; i++)
    if (in_bucket(h, -i - 1)) return 1;
  return 0;
}
