/*
 * vector.cpp — object headers, header buckets and vector allocation.
 *
 * Headers come from the current frame's buckets: first the current bucket's
 * cells never handed out, then its free list, then (unless the frame is
 * flagged as full) the first older bucket with room, which moves to the head
 * of the chain; only then is a new bucket made (from the pool or the heap).
 * Every new header is a copy of the template `init_vector`.
 *
 * alcvec makes a header and a data block of the mode: atomic data
 * zero-filled, character slots pointing at the shared empty string, and
 * component slots holding S_void (code modes) or the NULL object.  Room is
 * made for at least 4 elements.
 */
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/databases/frame_objects.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/memory/quick_alloc.h"
#include "core/memory/refcount.h"
#include "core/memory/tally.h"
#include "core/evaluator/debug/profile.h"
#include "core/parse/tokens.h"

const char S_atomic_types[21] = {1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const char ref_count_modes[21] = {0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

char s_empty_string[] = "";
char *s_na_string = const_cast<char *>("<NA>");
long ignore_no_free_headers = 0;
int v_init = 0;

namespace {
s_options no_quick_alloc_opts; /* never an evaluator's: looked over again */
}
const s_options *s_quick_alloc_opts = &no_quick_alloc_opts;

void s_quick_alloc_recheck() { s_quick_alloc_opts = &no_quick_alloc_opts; }

bool s_quick_alloc_settle(long bytes, s_evaluator *ev) {
  s_options *op = ev->_S_options;
  if (!op) return false;
  long mm = op->Max_memory, mb = op->Max_block;
  // the template of new headers complete: it stays so once it is
  bool seldom_ok = !(mm > 0 && mm != 0x7fffffffffffffffL) && s_zero_new_block == 1 && !tle_mem_tally_on &&
                   v_init;
  if (seldom_ok && !(mb > 0 && mb < 512)) s_quick_alloc_opts = op;
  if (!seldom_ok || (mb > 0 && bytes > mb)) return false;
  if (op->Check || !ev->_cur_arena || S_newio_MemCheckFile != nullptr) return false;
  return ev->_cur_frame <= ev->_max_frames;
}

namespace {
// Placeholder class of the template until the class "COMMON" exists.
s_class missing_placeholder_class = {const_cast<char *>("missing"), 7, nullptr, 0, nullptr, 0,
                                     nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, -1,
                                     1, 0, 0, nullptr};
}  // namespace

s_object init_vector = {{nullptr}, 0, &missing_placeholder_class, 0, nullptr, nullptr,
                        S_HDR_ORDINARY, nullptr, S_MODE_MISSING, nullptr};

namespace {

inline int check_on(s_evaluator *ev) { return ev && ev->_S_options && ev->_S_options->Check; }

// Completes the template: the empty name and, once it exists, the class "COMMON".
void complete_template(s_evaluator *ev) {
  if (!Empty_name) init_name_maker(&init_vector, ev);
  init_vector.name = const_cast<char *>(Empty_name->text);
  if (s_common_class) {
    init_vector.Class = s_common_class;
    v_init = 1;
  } else {
    init_vector.Class = &missing_placeholder_class;
  }
}

inline S_bucket *&bucket_head(long frame, s_evaluator *ev) {
  return frame >= 0 ? ev->_evBuckets[frame] : dbBuckets[-frame - 1];
}

// The bucket of a header, or null when it comes from no bucket.  The word
// after the header is read only when the header lies in the names' chunks
// or a bucket cell could hold it; the bucket itself is read only when the
// header is exactly one of its cells.
S_bucket *header_bucket(const s_object *h) {
  if (!h || s_is_name_storage(h)) return nullptr;
  const S_bucket_cell *cell = reinterpret_cast<const S_bucket_cell *>(h);
  S_bucket *b = cell->bucket;
  uintptr_t bp = reinterpret_cast<uintptr_t>(b);
  if (!b || bp < min_alloc || bp >= max_alloc || bp % alignof(S_bucket) != 0) return nullptr;
  const char *first = reinterpret_cast<const char *>(&b->cells[0]);
  const char *p = reinterpret_cast<const char *>(h);
  if (p < first || p >= first + sizeof b->cells) return nullptr;
  if ((p - first) % sizeof(S_bucket_cell) != 0) return nullptr;
  if (b->Type != S_BUCKET_TYPE) return nullptr;
  return b;
}

inline s_object *hand_out_cell(S_bucket *b, long i) {
  S_bucket_cell *cell = &b->cells[i];
  cell->header = init_vector;
  cell->bucket = b;
  return &cell->header;
}

// The permanent frame's oldest bucket as last seen: its buckets are given
// back only with all the database frames' storage (which forgets it), so
// the pointer stays good; it is brought up to date by walking on from it.
S_bucket *permanent_tail = nullptr;

// The permanent frame lasts the session, and a session that replaces large
// kept objects task after task frees headers all over its buckets (each
// bucket that gains a free header moves up behind the current one).  When
// the current bucket b (the chain's head) is full and the next one has
// room, b goes to the end of the chain and the next one becomes the head:
// so the buckets with room stay together at the front, where the search
// for room looks, instead of behind a growing run of full ones (moving the
// bucket found in front of the full one, as the general way does, leaves
// more full buckets ahead each time, until the search gives up and every
// new header takes a new bucket).  Null when the next bucket has no room.
S_bucket *permanent_next_with_room(S_bucket *b) {
  S_bucket *c = b->next_bucket;
  if (c->Type != S_BUCKET_TYPE || c->frame != S_FRAME_PERMANENT ||
      (c->next_cell > S_BUCKET_CELLS - 1 && c->n_free <= 0))
    return nullptr;
  S_bucket *t = permanent_tail && permanent_tail->frame == S_FRAME_PERMANENT && permanent_tail != b
                    ? permanent_tail
                    : c;
  while (t->next_bucket) t = t->next_bucket;
  c->prev_bucket = nullptr;
  t->next_bucket = b;
  b->prev_bucket = t;
  b->next_bucket = nullptr;
  permanent_tail = b;
  return c;
}

}  // namespace

void s_forget_permanent_buckets(void) { permanent_tail = nullptr; }

s_object *get_header(s_evaluator *ev) {
  S_bucket *b = ev->_cur_bucket;
  long frame = ev->_cur_frame;
  s_object *flags = ev->_no_free_headers_in_any_bucket;
  for (;;) {
    if (!b) return nullptr;
    if (check_on(ev) && b->Type != S_BUCKET_TYPE)
      S_error_ev(ev, "Vector bucket in frame %ld has bad Type (%ld)", frame,
                 static_cast<long>(b->Type));
    if (b->next_cell <= S_BUCKET_CELLS - 1) return hand_out_cell(b, b->next_cell++);
    if (b->n_free > 0) {
      s_object *h = b->free_list;
      if (!h || h->Type != S_HDR_FREED) S_error_ev(ev, "Internal error in allocating new vector");
      b->free_list = reinterpret_cast<s_object *>(h->value.tree);
      *h = init_vector;
      b->n_free--;
      return h;
    }
    bool covered = flags && frame >= 0 && frame < flags->length;
    if (!ignore_no_free_headers && covered && flags->value.Long[frame]) return nullptr;
    if (frame == S_FRAME_PERMANENT && b->next_bucket) {
      if (S_bucket *c = permanent_next_with_room(b)) {
        b = c;
        ev->_cur_bucket = c;
        bucket_head(frame, ev) = c;
        continue;
      }
    }
    // Look behind the current bucket for one with room.  A bucket that
    // gains a free header moves to just behind the current one (see
    // free_header), so room is found within the first few; the search stops
    // there rather than walking every full bucket of a long-running frame,
    // which made each new bucket cost time in proportion to the frame's size.
    S_bucket *pred = b, *c = b->next_bucket;
    int looked = 0;
    while (c && c->next_cell > S_BUCKET_CELLS - 1 && c->n_free <= 0) {
      if (++looked > 8) {
        c = nullptr;
        break;
      }
      pred = c;
      c = c->next_bucket;
    }
    if (!c) {
      if (covered) flags->value.Long[frame] = 1;
      return nullptr;
    }
    pred->next_bucket = c->next_bucket;
    if (c->next_bucket) c->next_bucket->prev_bucket = pred;
    c->next_bucket = b;
    c->prev_bucket = nullptr;
    b->prev_bucket = c;
    ev->_cur_bucket = c;
    bucket_head(frame, ev) = c;
    b = c;
  }
}

namespace {
// New_vector beyond a cell of the current bucket never handed out.
__attribute__((noinline)) s_object *new_vector_slow(s_evaluator *ev);
}  // namespace

namespace {
// The usual ways to a header, its fields not yet written: a cell of the
// current bucket never handed out, else one freed in the current bucket.
// Null when neither is at hand or the storage is checked, or (unless the
// caller writes every field itself: `copy`) while the template of new
// headers is not complete.
inline __attribute__((always_inline)) s_object *quick_cell(s_evaluator *ev, bool copy = false) {
  S_bucket *cb = ev->_cur_bucket;
  if (__builtin_expect((!copy && !v_init) || !cb || check_on(ev), 0)) return nullptr;
  if (__builtin_expect(cb->next_cell <= S_BUCKET_CELLS - 1, 1)) {
    S_bucket_cell *cell = &cb->cells[cb->next_cell++];
    cell->bucket = cb;
    return &cell->header;
  }
  s_object *h = cb->free_list;
  if (cb->n_free > 0 && h && h->Type == S_HDR_FREED) {
    cb->free_list = reinterpret_cast<s_object *>(h->value.tree);
    cb->n_free--;
    return h;
  }
  return nullptr;
}
}  // namespace

s_object *New_vector(s_evaluator *ev) {
  if (s_object *h = quick_cell(ev)) {
    *h = init_vector;
    return h;
  }
  return new_vector_slow(ev);
}

namespace {
s_object *new_vector_slow(s_evaluator *ev) {
  S_bucket *cb = ev->_cur_bucket;
  // a header freed in the current bucket
  if (v_init && cb && cb->n_free > 0 && !check_on(ev)) {
    s_object *h = cb->free_list;
    if (h && h->Type == S_HDR_FREED) {
      cb->free_list = reinterpret_cast<s_object *>(h->value.tree);
      cb->n_free--;
      *h = init_vector;
      return h;
    }
  }
  if (!v_init) complete_template(ev);
  if (!ev->_evArenas) set_alloc(ev->_cur_frame, ev);
  s_object *h = get_header(ev);
  if (h) return h;
  Calloc_type = 5;
  S_bucket *b = static_cast<S_bucket *>(s_localHeap_malloc(S_POOL_BUCKET, sizeof(S_bucket), nullptr));
  if (!b) b = s_take_kept_bucket(ev);
  if (!b) {
    b = static_cast<S_bucket *>(S_ok_malloc(sizeof(S_bucket), ev));
    tle_mem_tally_alloc(static_cast<long>(sizeof(S_bucket)));
  }
  Calloc_type = 0;
  b->frame = ev->_cur_frame;
  uintptr_t bp = reinterpret_cast<uintptr_t>(b);
  if (bp < min_alloc) min_alloc = bp;
  if (bp + sizeof(S_bucket) > max_alloc) max_alloc = bp + sizeof(S_bucket);
  if (!v_init) complete_template(ev);
  bucket_head(ev->_cur_frame, ev) = b;
  b->Type = S_BUCKET_TYPE;
  S_bucket *old = ev->_cur_bucket;
  if (old && check_on(ev) && old->Type != S_BUCKET_TYPE)
    S_error_ev(ev, "Current vector bucket in frame %ld has bad Type (%ld)", ev->_cur_frame,
               static_cast<long>(old->Type));
  b->next_bucket = old;
  b->prev_bucket = nullptr;
  if (old) old->prev_bucket = b;
  b->next_cell = 1;
  b->n_free = 0;
  b->free_list = nullptr;
  ev->_cur_bucket = b;
  return hand_out_cell(b, 0);
}
}  // namespace

s_object *s_copy_header(const s_object *from, s_evaluator *ev) {
  // the cell takes the copy directly, without the template first
  s_object *h = quick_cell(ev, true);
  if (!h) h = new_vector_slow(ev);
  *h = *from;
  h->Type = S_HDR_ORDINARY;
  return h;
}

namespace {
// True when the header is a cell of bucket b (tested on addresses alone).
inline bool cell_of(const s_object *h, const S_bucket *b) {
  const char *first = reinterpret_cast<const char *>(&b->cells[0]);
  const char *p = reinterpret_cast<const char *>(h);
  return p >= first && p < first + sizeof b->cells && (p - first) % sizeof(S_bucket_cell) == 0;
}
}  // namespace

namespace {
// free_header for a header that is not a cell of the current frame's
// current bucket.
__attribute__((noinline)) void free_header_slow(s_object *h, s_evaluator *ev);
}  // namespace

void free_header(s_object *h, s_evaluator *ev) {
  // Most headers freed are cells of the current bucket: onto its free list,
  // with no bucket to move up.
  if (__builtin_expect(s_quick_free_header(h, ev), 1)) return;
  free_header_slow(h, ev);
}

namespace {
void free_header_slow(s_object *h, s_evaluator *ev) {
  S_bucket *cb = ev->_cur_bucket;
  S_bucket *b = cb && h && cell_of(h, cb) && cb->Type == S_BUCKET_TYPE ? cb : header_bucket(h);
  if (!b || b->frame != ev->_cur_frame) return;
  if (h->Type == S_HDR_FREED) return;  // already on the free list
  s_push_free_header(h, b, ev);
  // An older bucket that gains a free header moves up to just behind the
  // current one, where the search for room looks first: otherwise a long
  // loop that frees headers all over its frame's buckets would walk the
  // whole chain for each new header.
  S_bucket *cur = ev->_cur_bucket;
  if (b->n_free == 1 && cur && b != cur && b->prev_bucket != cur && cur->frame == b->frame) {
    S_bucket *pred = b->prev_bucket;
    if (pred) {
      pred->next_bucket = b->next_bucket;
      if (b->next_bucket) b->next_bucket->prev_bucket = pred;
      b->next_bucket = cur->next_bucket;
      if (cur->next_bucket) cur->next_bucket->prev_bucket = b;
      cur->next_bucket = b;
      b->prev_bucket = cur;
    }
  }
}
}  // namespace

long s_header_frame(const s_object *h) {
  S_bucket *b = header_bucket(h);
  return b ? b->frame : S_FRAME_NOT_KNOWN;
}

int in_bucket(const s_object *h, long frame) {
  S_bucket *b = header_bucket(h);
  return b && b->frame == frame;
}

namespace {
char *frame_text(const char *text, s_evaluator *ev) {
  size_t n = std::strlen(text);
  char *out = static_cast<char *>(S_alloc(static_cast<long>(n + 1), 1, ev));
  std::memcpy(out, text, n + 1);
  return out;
}
}  // namespace

char *find_bucket(const s_object *h, s_evaluator *ev) {
  char buf[300];
  long nframes = ev->_Frames ? ev->_Frames->length : 0;
  for (long f = 0; f <= nframes; f++) {
    if (in_bucket(h, f)) {
      std::snprintf(buf, sizeof buf, "evaluation frame %ld", f);
      return frame_text(buf, ev);
    }
  }
  if (in_bucket(h, S_FRAME_PERMANENT)) return frame_text("constant frame", ev);
  for (long i = 2; i < dbStorageAllocated; i++) {
    if (in_bucket(h, -i - 1)) {
      std::snprintf(buf, sizeof buf, "Database storage \"%s\" (%ld)", "", -i - 1);
      return frame_text(buf, ev);
    }
  }
  return frame_text("<can't find frame for header>", ev);
}

int bad_header(s_object *h, const char *label, s_evaluator *ev) {
  if (!label) label = "";
  long nframes = ev->_Frames ? ev->_Frames->length : 0;
  long skip = ev->_cur_frame;
  if (h->frame) {
    long f = which_frame(h->frame, 0, ev);
    if (f == S_FRAME_NOT_KNOWN || f == S_FRAME_NULL_POINTER) {
      S_warning_ev(ev, "%s: frame pointer is not in an active frame", label);
      return 0;
    }
    if (f > nframes) {
      S_warning_ev(ev, "%s: Frame (%ld) > current no. of frames (%ld)", label, f, nframes);
      return 0;
    }
    if (f <= 0) return 0;
    if (in_bucket(h, f)) return 0;
    skip = f;
  }
  for (long f = -dbStorageAllocated; f <= ev->_max_frames - 1; f++) {
    if (f == skip || !in_bucket(h, f)) continue;
    if (f > nframes && f != 1) S_error_ev(ev, "using header from a cleared frame (%ld)", f);
    return 0;
  }
  uintptr_t p = reinterpret_cast<uintptr_t>(h);
  return p < min_alloc || p >= max_alloc;
}

char *bad_value(s_object *h, s_evaluator *ev) {
  int mode = h->mode;
  bool atomic = s_is_atomic_mode(mode), comps = s_has_components(mode);
  if (mode == S_MODE_NULL || mode == S_MODE_MISSING || (!atomic && !comps)) return nullptr;
  char buf[200];
  if (h->map) {
    char *p = reinterpret_cast<char *>(h->value.Long);
    char *start = static_cast<char *>(h->map->ptr);
    if (p < start || p > start + h->map->len) {
      std::snprintf(buf, sizeof buf, "Value pointer outside mapped range for \"%.40s\"",
                    h->map->path ? h->map->path : "");
      return frame_text(buf, ev);
    }
    return nullptr;
  }
  if (comps && h->length == 0) return nullptr;
  uintptr_t v = reinterpret_cast<uintptr_t>(h->value.Long);
  if (v < min_alloc || v >= max_alloc) {
    std::snprintf(buf, sizeof buf, "bad pointer (%ld) for value", static_cast<long>(v));
    return frame_text(buf, ev);
  }
  if (atomic && mode != S_MODE_CHARACTER) return nullptr;
  for (long i = 0; i < h->length; i++) {
    void *el = mode == S_MODE_CHARACTER ? static_cast<void *>(h->value.Char[i])
                                        : static_cast<void *>(h->value.tree[i]);
    if (!el) {
      std::snprintf(buf, sizeof buf, "zero value pointer (freed?) in element %ld", i + 1);
      return frame_text(buf, ev);
    }
    uintptr_t e = reinterpret_cast<uintptr_t>(el);
    if (mode != S_MODE_CHARACTER && (e < min_alloc || e >= max_alloc) &&
        !in_bucket(static_cast<s_object *>(el), S_FRAME_PERMANENT) &&
        el != blt_in_NULL && el != S_void) {
      std::snprintf(buf, sizeof buf, "element %ld doesn't look like a valid pointer", i + 1);
      return frame_text(buf, ev);
    }
  }
  return nullptr;
}

void s_set_ignore_no_free_headers(s_int *value) {
  long old = ignore_no_free_headers;
  if (*value >= 0) ignore_no_free_headers = *value;
  *value = old;
}

namespace {
// A header of the mode and length, its data word still to be set.  The
// common case, a cell of the current bucket never handed out, is written
// field by field here instead of through a copy of the template that is
// then partly overwritten.
inline __attribute__((always_inline)) s_object *vector_header(long mode, long length, s_evaluator *ev) {
  S_bucket *b = ev->_cur_bucket;
  if (__builtin_expect(v_init && b && b->next_cell <= S_BUCKET_CELLS - 1 && !check_on(ev), 1)) {
    S_bucket_cell *cell = &b->cells[b->next_cell++];
    cell->bucket = b;
    s_object *h = &cell->header;
    h->value.tree = nullptr;
    h->nalloc = 0;
    h->Class = token_class(mode, ev);
    h->length = length;
    h->map = nullptr;
    h->frame = nullptr;
    h->Type = S_HDR_ORDINARY;
    h->name = init_vector.name;
    h->mode = static_cast<int>(mode);
    h->p_path = nullptr;
    return h;
  }
  s_object *h = New_vector(ev);
  h->mode = static_cast<int>(mode);
  h->Class = token_class(mode, ev);
  h->length = length;
  return h;
}

// The slots of a small vector's fresh data written once: the fill of the
// mode, or zeros as a new block has them.
inline __attribute__((always_inline)) void fill_small(void *data, int m, long width, int why, bool init) {
  void **slot = static_cast<void **>(data);
  void *fill = nullptr;
  if (init && m == S_MODE_CHARACTER) fill = s_empty_string;
  else if (init && why == S_WHY_RECURSIVE) fill = s_fills_with_void(m) ? S_void : blt_in_NULL;
  if (width == 8) {
    slot[0] = slot[1] = slot[2] = slot[3] = fill;
  } else {
    slot[0] = slot[1] = nullptr;
  }
}

// The kind of a small vector's data: what its block holds and the width of
// a slot; false for modes that have no data of their own.
inline __attribute__((always_inline)) bool small_kind(int m, int *why, long *width) {
  if (m == S_MODE_CHARACTER || (m >= S_MODE_LOGICAL && m <= S_MODE_NUMERIC)) {
    *why = S_WHY_ATOMIC;
    *width = m == S_MODE_SINGLE ? 4 : 8;
    return true;
  }
  if (m == S_MODE_LIST || (m > S_MODE_NAME && s_has_components(m))) {
    *why = S_WHY_RECURSIVE;
    *width = 8;
    return true;
  }
  return false;
}

// The short way's header and data for a vector of `length` elements with
// room for `nalloc`, its data of `bytes` (at most 512) not yet written,
// with its tests made once and no calls: nothing checked or limited, a cell
// of the current bucket never handed out or freed, the class of the mode
// known and a kept block at hand (for a list, the first list block the
// frame kept).  Null when any of that fails.  (s_quick_alloc_ok allows
// nothing before the template of new headers is complete, and the class
// table, once made, covers every mode below the first token.)
inline __attribute__((always_inline)) s_object *quick_header_and_data(long mode, long length, long nalloc,
                                                                      long bytes, int why, s_evaluator *ev) {
  S_bucket *b = ev->_cur_bucket;
  if (__builtin_expect(!b || !s_quick_alloc_ok(bytes, ev), 0)) return nullptr;
  // the header: a cell never handed out, else the first freed one (a long
  // loop's bucket is full, its headers freed and taken again)
  long next = b->next_cell;
  s_object *h;
  if (__builtin_expect(next <= S_BUCKET_CELLS - 1, 1)) {
    h = &b->cells[next].header;
  } else {
    h = b->free_list;
    if (b->n_free <= 0 || !h || h->Type != S_HDR_FREED) return nullptr;
  }
  s_class *cls = tok_classes && (mode < S_FIRST_TOKEN || mode < n_tok_names) ? tok_classes[mode] : nullptr;
  if (__builtin_expect(!cls, 0)) return nullptr;
  char *data = why == S_WHY_RECURSIVE && ev->_cur_arena->spare ? s_quick_spare_list(bytes, ev)
                                                               : s_quick_kept_block(bytes, why, ev);
  if (__builtin_expect(!data, 0)) return nullptr;
  if (__builtin_expect(next <= S_BUCKET_CELLS - 1, 1)) {
    b->next_cell = next + 1;
    b->cells[next].bucket = b;
  } else {
    b->free_list = reinterpret_cast<s_object *>(h->value.tree);
    b->n_free--;
  }
  h->value.Long = reinterpret_cast<s_int *>(data);
  h->nalloc = nalloc;
  h->Class = cls;
  h->length = length;
  h->map = nullptr;
  h->frame = nullptr;
  h->Type = S_HDR_ORDINARY;
  h->name = init_vector.name;
  h->mode = static_cast<int>(mode);
  h->p_path = nullptr;
  return h;
}

// The short way for a vector of at most 4 elements (room for 4).  Its slots
// are written once (the fill of the mode, or zeros as a new block has
// them).  Null when it cannot be taken: small_vector takes over.
inline __attribute__((always_inline)) s_object *quick_small(long mode, long length, bool init,
                                                            s_evaluator *ev) {
  int m = static_cast<int>(mode);
  int why;
  long width;
  if (!small_kind(m, &why, &width)) return nullptr;
  s_object *h = quick_header_and_data(mode, length, 4, 4 * width, why, ev);
  if (__builtin_expect(!h, 0)) return nullptr;
  fill_small(h->value.Long, m, width, why, init);
  return h;
}

// The short way for a vector of logicals or numbers of 5 elements or more
// whose data takes at most 512 bytes: room for exactly its elements, zeroed,
// as the long way makes it from a kept block (which it zeroes whether or not
// the caller fills it).  Null when it cannot be taken: the long way takes
// over.
inline __attribute__((always_inline)) s_object *quick_numbers(long mode, long length, s_evaluator *ev) {
  if (mode < S_MODE_LOGICAL || mode > S_MODE_NUMERIC) return nullptr;
  long bytes = length * (mode == S_MODE_SINGLE ? 4 : 8);
  if (bytes > 512) return nullptr;
  s_object *h = quick_header_and_data(mode, length, length, bytes, S_WHY_ATOMIC, ev);
  if (__builtin_expect(!h, 0)) return nullptr;
  std::memset(h->value.Long, 0, static_cast<size_t>(bytes));
  return h;
}

// A vector of at most 4 elements the general way to its data (the kept
// blocks through s_kept_values) and header; null when the long way must be
// taken.
inline s_object *small_vector(long mode, long length, bool init, s_evaluator *ev) {
  int m = static_cast<int>(mode);
  int why;
  long width;
  if (!small_kind(m, &why, &width)) return nullptr;
  void *data = s_kept_values(4 * width, why, ev);
  if (!data) return nullptr;
  s_object *h = vector_header(mode, length, ev);
  h->nalloc = 4;
  h->value.Long = static_cast<s_int *>(data);
  fill_small(data, m, width, why, init);
  return h;
}

// A vector the short way could not make.
__attribute__((noinline)) s_object *long_vector(long mode, long length, bool init, s_evaluator *ev) {
  s_object *h = vector_header(mode, length, ev);
  long max_block = ev->_S_options ? ev->_S_options->Max_block : 0;
  if (max_block > 0 && length > max_block)
    S_error_ev(ev, "Trying to allocate a vector with too many elements (%ld)", length);
  if (length < 0) S_error_ev(ev, "Trying to allocate vector with %ld elements", length);
  if (length >= 0x7fffffffffffffffL / 64) check_data_overflow(mode, length, 0, 0, 1, ev);
  h->nalloc = length < 4 ? 4 : length;
  int m = static_cast<int>(mode);
  if (m == S_MODE_NAME)
    S_error_ev(ev, "\"name\" objects are not vectors & must be created with a name in them");
  if (m == S_MODE_CHARACTER) {
    h->value.Char = static_cast<char **>(S_alloc_values_u(mode, h->nalloc, ev));
    if (init)
      for (long i = 0; i < h->nalloc; i++) h->value.Char[i] = s_empty_string;
  } else if (s_is_atomic_mode(m) && m != S_MODE_NULL) {
    h->value.Long = static_cast<s_int *>(init ? S_alloc_values(mode, h->nalloc, ev)
                                              : S_alloc_values_u(mode, h->nalloc, ev));
  } else if (s_has_components(m)) {
    h->value.tree = static_cast<s_object **>(S_alloc_values_u(mode, h->nalloc, ev));
    if (init) {
      s_object *fill = s_fills_with_void(m) ? S_void : blt_in_NULL;
      for (long i = 0; i < h->nalloc; i++) h->value.tree[i] = fill;
    }
  } else {
    if (length > 0)
      S_error_ev(ev, "Objects of mode %s can't have length >0", token_name(mode, ev));
    h->nalloc = 0;
    h->length = 0;
    h->value.Long = nullptr;
  }
  return h;
}

// What the short way leaves: a small vector the general way, else the long way.
__attribute__((noinline)) s_object *any_vector(long mode, long length, bool init, s_evaluator *ev) {
  if (length >= 0 && length <= 4) {
    if (s_object *h = small_vector(mode, length, init, ev)) return h;
  }
  return long_vector(mode, length, init, ev);
}

inline __attribute__((always_inline)) s_object *alloc_vector(long mode, long length, bool init,
                                                             s_evaluator *ev) {
  if (length >= 0 && length <= 4) {
    if (s_object *h = quick_small(mode, length, init, ev)) return h;
  } else if (length > 4 && length <= 64) {
    if (s_object *h = quick_numbers(mode, length, ev)) return h;
  }
  return any_vector(mode, length, init, ev);
}
}  // namespace

namespace {
// alloc_vector for a mode not known in advance.
__attribute__((noinline)) s_object *vector_of_mode(long mode, long length, bool init, s_evaluator *ev) {
  return alloc_vector(mode, length, init, ev);
}

// alloc_vector for the numbers and logicals, the atomic modes asked for
// most, and for calls: with the mode known the short way is shorter.
template <long mode, bool init>
__attribute__((noinline)) s_object *vector_of(long length, s_evaluator *ev) {
  return alloc_vector(mode, length, init, ev);
}

// The vector of a mode given at run time, the commonest modes by a way of
// their own.  (Lists, commoner still, are told apart by the callers.)
inline __attribute__((always_inline)) s_object *vector_by_mode(long mode, long length, bool init,
                                                               s_evaluator *ev) {
  switch (mode) {
    case S_MODE_NUMERIC:
      return init ? vector_of<S_MODE_NUMERIC, true>(length, ev) : vector_of<S_MODE_NUMERIC, false>(length, ev);
    case S_MODE_INTEGER:
      return init ? vector_of<S_MODE_INTEGER, true>(length, ev) : vector_of<S_MODE_INTEGER, false>(length, ev);
    case S_MODE_LOGICAL:
      return init ? vector_of<S_MODE_LOGICAL, true>(length, ev) : vector_of<S_MODE_LOGICAL, false>(length, ev);
    case S_MODE_CALL:
      return init ? vector_of<S_MODE_CALL, true>(length, ev) : vector_of<S_MODE_CALL, false>(length, ev);
    default:
      return vector_of_mode(mode, length, init, ev);
  }
}
}  // namespace

// Lists, the mode asked for most, have a copy of the short way of their own
// (with the mode known it needs fewer registers).
s_object *alcvec(long mode, long length, s_evaluator *ev) {
  if (__builtin_expect(s_do_profiling_work, 0)) s_do_profiling_work_for_allocations(length, mode);
  if (mode == S_MODE_LIST) return alloc_vector(S_MODE_LIST, length, true, ev);
  return vector_by_mode(mode, length, true, ev);
}

s_object *alcvec_u(long mode, long length, s_evaluator *ev) {
  if (mode == S_MODE_LIST) return alloc_vector(S_MODE_LIST, length, false, ev);
  return vector_by_mode(mode, length, false, ev);
}

namespace {
// Element i of x into the first slot of c, a vector of x's mode.
inline __attribute__((always_inline)) void put_element(s_object *c, const s_object *x, long i, int m) {
  switch (m) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      c->value.Long[0] = x->value.Long[i];
      break;
    case S_MODE_SINGLE:
      c->value.Float[0] = x->value.Float[i];
      break;
    case S_MODE_NUMERIC:
      c->value.Double[0] = x->value.Double[i];
      break;
    case S_MODE_CHARACTER:
      c->value.Char[0] = x->value.Char[i];
      break;
    case S_MODE_COMPLEX:
      c->value.Complex[0] = x->value.Complex[i];
      break;
    default:
      break;
  }
}
}  // namespace

// The run takes the short way's header cells and kept blocks in the order
// and with the fields quick_small gives them one by one, its tests made once
// for as long as the current bucket and the block class last; the element
// where either runs out goes the general way (a new bucket, another block),
// and the run goes on from there.  The counts of the kept blocks and of the
// storage in use are added up and written when the run stops, and the new
// blocks are linked behind the current arena in turn, its back link set once:
// nothing reads them in between.
namespace {
// The run for x of mode M, one of the atomic modes with short vectors.
template <int M>
__attribute__((noinline)) void split_elements_of(const s_object *x, s_object **tree, s_evaluator *ev) {
  constexpr int m = M;
  const long n = x->length;
  long i = 0;
  int why;
  long width;
  if (small_kind(m, &why, &width) && why == S_WHY_ATOMIC) {
    const long bytes = 4 * width;
    const long c = (bytes + 15) >> 4;
    const long block_bytes = static_cast<long>(sizeof(S_arena)) + (c << 4);
    while (i < n) {
      S_bucket *b = ev->_cur_bucket;
      if (!b || !s_quick_alloc_ok(bytes, ev)) break;
      s_class *cls = tok_classes ? tok_classes[m] : nullptr;
      if (!cls) break;
      S_arena *cur = ev->_cur_arena;
      S_arena *p = cur->prev;
      const int frame = static_cast<int>(ev->_cur_frame);
      char *const name = init_vector.name;
      long taken = 0;
      for (; i < n; i++) {
        const long next = b->next_cell;
        const bool never_used = next <= S_BUCKET_CELLS - 1;
        s_object *h;
        if (never_used) {
          h = &b->cells[next].header;
        } else {
          h = b->free_list;
          if (b->n_free <= 0 || !h || h->Type != S_HDR_FREED) break;
        }
        s_kept_block *k = s_kept_blocks[c];
        if (!k) break;
        s_kept_blocks[c] = k->next;
        if (k->next)  // the kept blocks some steps on, guessed from the list's stride (see keep_small_run)
          __builtin_prefetch(reinterpret_cast<char *>(k->next) + 8 * (reinterpret_cast<char *>(k->next) - reinterpret_cast<char *>(k)), 1);
        taken++;
        S_arena *a = reinterpret_cast<S_arena *>(k);
        char *data = reinterpret_cast<char *>(a) + sizeof(S_arena);
        a->Type = S_ARENA_TYPE;
        a->block = data;
        a->used = bytes;
        a->size = bytes;
        a->frame = frame;
        a->ref_count = 0;
        a->why = S_WHY_ATOMIC;
        a->self = a;
        a->spare = nullptr;
        a->prev = p;
        a->next = cur;
        if (p) p->next = a;
        p = a;
        if (never_used) {
          b->next_cell = next + 1;
          b->cells[next].bucket = b;
        } else {
          b->free_list = reinterpret_cast<s_object *>(h->value.tree);
          b->n_free--;
        }
        h->value.Long = reinterpret_cast<s_int *>(data);
        h->nalloc = 4;
        h->Class = cls;
        h->length = 1;
        h->map = nullptr;
        h->frame = nullptr;
        h->Type = S_HDR_ORDINARY;
        h->name = name;
        h->mode = m;
        h->p_path = nullptr;
        fill_small(data, m, width, why, false);
        put_element(h, x, i, m);
        tree[i] = h;
      }
      cur->prev = p;
      s_kept_block_bytes -= taken * block_bytes;
      s_count_kept_taken(taken * bytes);
      if (i >= n) break;
      // the bucket or the class ran out: this one the general way (with no
      // block of the class kept, the short ways of alcvec_u all decline and
      // it makes the vector the long way: that way at once)
      s_object *h = s_kept_blocks[c] ? alcvec_u(m, 1, ev) : long_vector(m, 1, false, ev);
      put_element(h, x, i, m);
      tree[i++] = h;
    }
  }
  for (; i < n; i++) {
    s_object *h = alcvec_u(m, 1, ev);
    put_element(h, x, i, m);
    tree[i] = h;
  }
}
}  // namespace

void s_split_elements(const s_object *x, s_object **tree, s_evaluator *ev) {
  switch (x->mode) {
    case S_MODE_LOGICAL:
      return split_elements_of<S_MODE_LOGICAL>(x, tree, ev);
    case S_MODE_INTEGER:
      return split_elements_of<S_MODE_INTEGER>(x, tree, ev);
    case S_MODE_SINGLE:
      return split_elements_of<S_MODE_SINGLE>(x, tree, ev);
    case S_MODE_NUMERIC:
      return split_elements_of<S_MODE_NUMERIC>(x, tree, ev);
    case S_MODE_CHARACTER:
      return split_elements_of<S_MODE_CHARACTER>(x, tree, ev);
    default:
      // (complex: no short vectors) one by one the general way
      for (long i = 0; i < x->length; i++) {
        s_object *h = alcvec_u(x->mode, 1, ev);
        put_element(h, x, i, x->mode);
        tree[i] = h;
      }
  }
}

s_object *alctss(s_object *data, s_evaluator *ev, double start, double end, double frequency) {
  if (check_on(ev) && data->length < static_cast<long>((end - start) * frequency + 1.5))
    S_error_ev(ev, "alctss: data vector too short");
  if (data->frame) data = copy_data(data, nullptr, ev);
  s_object *ts = alcvec(S_MODE_STRUCTURE, 2, ev);
  data->name = const_cast<char *>(make_name(".Data", ev)->text);
  ts->value.tree[0] = data;
  s_object *tsp = alcvec(S_MODE_NUMERIC, 3, ev);
  tsp->value.Double[0] = start;
  tsp->value.Double[1] = end;
  tsp->value.Double[2] = frequency;
  tsp->name = const_cast<char *>(make_name(".Tsp", ev)->text);
  ts->value.tree[1] = tsp;
  return ts;
}

s_object *s_header_for_object(s_object *obj, int *frame, s_evaluator *ev) {
  long target = frame ? *frame : ev->_cur_frame;
  long old = ev->_cur_frame;
  if (target < old) set_alloc(target, ev);
  s_object *h = s_copy_header(obj, ev);
  if (obj->frame) h->frame = get_frame_pointer(ev->_cur_frame, ev);
  if (ev->_cur_frame != old) set_alloc(old, ev);
  return h;
}

namespace {
// A fresh vector of one element of an atomic mode, its data not set.
inline __attribute__((always_inline)) s_object *one_element(long mode, s_evaluator *ev) {
  s_object *h = quick_small(mode, 1, false, ev);
  if (__builtin_expect(!h, 0)) h = any_vector(mode, 1, false, ev);
  return h;
}
}  // namespace

s_object *STRING_VECTOR(const char *text, s_evaluator *ev) {
  s_object *h = one_element(S_MODE_CHARACTER, ev);
  h->value.Char[0] = text ? const_cast<char *>(text) : s_empty_string;
  return h;
}

s_object *NUMERIC_VECTOR(s_evaluator *ev, double value) {
  s_object *h = one_element(S_MODE_NUMERIC, ev);
  h->value.Double[0] = value;  // an NA keeps its bit pattern
  return h;
}

s_object *S_INTEGER_VECTOR(s_int value, s_evaluator *ev) {
  s_object *h = one_element(S_MODE_INTEGER, ev);
  h->value.Long[0] = value;
  return h;
}

s_object *S_LOGICAL_VECTOR(s_int value, s_evaluator *ev) {
  s_object *h = one_element(S_MODE_LOGICAL, ev);
  h->value.Long[0] = value == S_INT_NA ? S_INT_NA : (value != 0);
  return h;
}

s_object *S_COMPLEX_VECTOR(s_evaluator *ev, double re, double im) {
  s_object *h = alcvec_u(S_MODE_COMPLEX, 1, ev);
  h->value.Complex[0].re = re;
  h->value.Complex[0].im = im;
  return h;
}

void S_casefold(char **strings, s_int *n, s_int *upper) {
  for (s_int i = 0; i < *n; i++) {
    char *s = strings[i];
    if (!s || !*s) continue;
    for (; *s; s++) {
      unsigned char c = static_cast<unsigned char>(*s);
      if (*upper) {
        if (std::islower(c)) *s = static_cast<char>(std::toupper(c));
      } else if (std::isupper(c)) {
        *s = static_cast<char>(std::tolower(c));
      }
    }
  }
}
