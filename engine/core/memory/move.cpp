/*
 * move.cpp — moving values between storage frames.
 *
 * The first pass (move_value_1) walks a value, gives it headers that will
 * outlive the frame being left, copies strings that may lie in that frame's
 * standard blocks, and marks every data block it claims by lowering the
 * arena's frame by `cur_shift_frame`.  A marked block met again (shared
 * data) is not walked twice.  Between the passes the leaving frame drops
 * its references; marked blocks are not released by that.  The second pass
 * (cleanup_value) relinks every marked block newer than the current frame
 * into the current frame's chain and removes all marks.
 */
#include "core/evaluator/signals.h"
#include "core/memory/move.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/connections/newio.h"
#include "core/databases/frame_objects.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/compact.h"
#include "core/memory/mmap.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"

long fix_bug_30977 = 1;
long cur_shift_frame = 400004;

namespace {

inline int check_on(s_evaluator *ev) { return ev && ev->_S_options && ev->_S_options->Check; }

inline bool is_marked(long frame) { return frame < S_MOVE_MARK_LIMIT; }

inline long data_frame(s_object *h) {
  return h->map ? h->map->frame : s_data_arena(h->value.Long)->frame;
}

inline void set_data_frame(s_object *h, long f) {
  if (h->map)
    h->map->frame = f;
  else
    s_data_arena(h->value.Long)->frame = static_cast<int>(f);
}

inline bool counted(s_object *h) { return h->map || s_has_counted_data(h); }

s_object *header_in(s_object *h, long frame, s_evaluator *ev) {
  int f = static_cast<int>(frame);
  return s_header_for_object(h, &f, ev);
}

// Interns a name that may lie in the frame being left.
void intern_name(s_object *h, s_evaluator *ev) {
  if (!h->name || (Empty_name && h->name == Empty_name->text)) return;
  if (as_s_name(h->name)) return;
  h->name = const_cast<char *>(make_name(h->name, ev)->text);
}

// The blocks of string texts of frame `src` that hold every string of the
// character vector h (NA strings and the shared empty string apart),
// relinked into the current frame, when h is long and there are such
// blocks; the strings then need no copy.  False (and nothing moved) when a
// string lies anywhere else.  Strings of another vector in `src` that lie in
// a block taken stay valid: the block lives on, now with the current frame.
bool take_text_blocks(s_object *h, long src, s_evaluator *ev) {
  constexpr long min_strings = 1024;  // below this a copy costs little
  // the blocks of `src` looked at, at most: a walk that costs no more
  // than the copy it saves
  const long max_look = 4096 + h->length;
  if (h->length < min_strings || !S_is_env_removable_char(ev) || src < 1 || src >= ev->_max_frames ||
      !ev->_evArenas || src <= ev->_cur_frame || check_on(ev))
    return false;
  struct text_range {
    const char *lo, *hi;
    S_arena *a;
    bool used;
  };
  std::vector<text_range> texts;
  long looked = 0;
  for (S_arena *a = ev->_evArenas[src]; a; a = a->prev) {
    if (++looked > max_look) return false;
    // (never the chain's head: the frame's array points at it)
    if (a != ev->_evArenas[src] && a->frame == src && s_is_text_block(a) && a->used > 0)
      texts.push_back({a->block, a->block + a->used, a, false});
  }
  if (texts.empty()) return false;
  std::sort(texts.begin(), texts.end(), [](const text_range &x, const text_range &y) { return x.lo < y.lo; });
  text_range *last = nullptr;
  char **s = h->value.Char;
  for (long i = 0; i < h->length; i++) {
    const char *p = s[i];
    if (p == s_na_string || p == s_empty_string) continue;
    if (!p) return false;
    if (last && p >= last->lo && p < last->hi) continue;
    auto it = std::upper_bound(texts.begin(), texts.end(), p,
                               [](const char *q, const text_range &r) { return q < r.lo; });
    if (it == texts.begin()) return false;
    --it;
    if (p >= it->hi) return false;
    // the text must end inside the block as well
    if (!std::memchr(p, '\0', static_cast<size_t>(it->hi - p))) return false;
    last = &*it;
    last->used = true;
  }
  for (text_range &r : texts)
    if (r.used) move_arena(r.a, ev, nullptr);
  return true;
}

void copy_strings_of(s_object *h, long src, s_evaluator *ev) {
  if (h->mode != S_MODE_CHARACTER || h->length <= 0 || !h->value.Char) return;
  if (take_text_blocks(h, src, ev)) return;
  if (S_is_env_removable_char(ev))
    S_copy_strings(h, h, ev);
  else
    copy_strings(h->value.Char, h->value.Char, h->length, ev);
}

}  // namespace

s_object *move_value_1(s_object *h, long from, long target, s_evaluator *ev) {
  stack_guard("move_value_1");
  if (!h) return h;
  cur_shift_frame = (ev->_max_frames + dbStorageAllocated) * 2 + 400004;
  bool default_target = target == S_FRAME_DEFAULT_TARGET;
  if (default_target) target = ev->_cur_frame;
  bool fix = S_is_env_header_fix();
  s_object *result = h;
  if (counted(h)) {
    long src = data_frame(h);
    if (is_marked(src)) {
      long real = src + cur_shift_frame;
      if (target >= real && in_bucket(h, real)) return h;
      return header_in(h, fix ? target : (real < target ? real : target), ev);
    }
    if (src > from)
      S_error_ev(ev,
                 "internal error: block to be moved from frame %d has forward-pointing storage "
                 "from frame %d",
                 static_cast<int>(from), static_cast<int>(src));
    // A map goes to the current frame's table now; its frame is marked below
    // like an arena's and set to the current frame by the second pass.
    if (h->map && src > ev->_cur_frame) move_mapped_data(h, ev);
    long older = src < target ? src : target;
    if (src > target || h->Type == S_HDR_REFERENCE) {
      result = header_in(h, fix ? target : older, ev);
    } else if ((h->frame == get_frame_pointer(src, ev) && in_bucket(h, src)) || target >= from) {
      result = h;
    } else if (fix) {
      result = header_in(h, target, ev);
    } else if (h->frame) {
      result = header_in(h, src, ev);
    }
    // A header left behind in the frame being left dangles once that frame
    // goes; a move into the same frame (a value stored into an object of the
    // permanent storage at the top level) leaves nothing behind.
    if (check_on(ev) && target < from && in_bucket(result, from))
      S_error_ev(ev, "Failed to move header, in %s", find_bucket(result, ev));
    set_data_frame(h, src - cur_shift_frame);
    if (s_has_components(h->mode) && h->value.tree) {
      long comp_target = ev->_cur_frame < src ? S_FRAME_DEFAULT_TARGET : src;
      for (long i = 0; i < h->length; i++)
        result->value.tree[i] = move_value_1(h->value.tree[i], from, comp_target, ev);
    } else if (h->mode == S_MODE_CHARACTER && src > target) {
      copy_strings_of(result, target == ev->_cur_frame ? src : -1, ev);
    }
  } else if (default_target) {
    // A header that lies in no newer frame (a name, a permanent object, a
    // header of the current frame or an older one) stays valid as it is.
    long hf = s_header_frame(h);
    // A header in a bucket is judged by the bucket's frame, even when it is a
    // copy of a constant's header (the parser's name objects are).
    bool stays = s_is_name_storage(h) ||
                 (hf != S_FRAME_NOT_KNOWN ? hf <= ev->_cur_frame : h->frame == cons_frame);
    if (!stays) result = header_in(h, ev->_cur_frame, ev);
  } else {
    // A frame's slot header among the components (a function or a name bound
    // by a slot and put into a list as it stands), or a header of the frame
    // being left (the names of a call that substitute made there, held by a
    // call whose data lies in an older frame): it gets a header of its own
    // in the target, so nothing refers to the slot or to the frame's storage
    // once it is given back.
    long hf = s_header_frame(h);
    if (h->Type == S_HDR_REFERENCE || (hf != S_FRAME_NOT_KNOWN && hf >= from && hf > target))
      result = header_in(h, target, ev);
  }
  intern_name(result, ev);
  return result;
}

s_object *move_value(s_object *h, long from, s_evaluator *ev) {
  return move_value_1(h, from, S_FRAME_DEFAULT_TARGET, ev);
}

s_object *cleanup_value(s_object *h, long from, s_object *fo, int flag, s_evaluator *ev) {
  if (!h) return h;
  if (!h->value.Long || (!s_is_counted_mode(h->mode) && h->mode != S_MODE_STRUCTURE) ||
      (!counted(h))) {
    if (h->frame == fo) h->frame = nullptr;
    return h;
  }
  long count = h->map ? h->map->count : s_data_arena(h->value.Long)->ref_count;
  long f = data_frame(h);
  long cur = ev->_cur_frame;
  if (is_marked(f)) {
    long real = f + cur_shift_frame;
    if (real > cur) {
      if (h->map)
        h->map->frame = cur;
      else
        move_arena(s_data_arena(h->value.Long), ev, nullptr);
      if (flag && real == from) {
        if (h->map)
          h->map->count = 0;
        else
          s_data_arena(h->value.Long)->ref_count = 0;
        h->frame = nullptr;
      } else if (h->frame) {
        long old_f = which_frame(h->frame, 0, ev);
        if (check_on(ev) && old_f >= 0 && old_f < cur)
          S_warning_ev(ev, "moved an object to %ld whose frame object pointed back to frame %d", cur,
                       static_cast<int>(old_f));
        h->frame = get_frame_pointer(cur, ev);
      }
    } else {
      set_data_frame(h, real);
    }
    if (s_has_components(h->mode) && h->value.tree)
      for (long i = 0; i < h->length; i++) cleanup_value(h->value.tree[i], from, fo, flag, ev);
  } else if (f > cur) {
    S_error_ev(ev,
               "internal error: value contains an object (of class \"%s\") from frame %d when "
               "only frame %d or earlier is meaningful",
               h->Class && h->Class->name ? h->Class->name : "<unknown>", static_cast<int>(f),
               static_cast<int>(cur));
  }
  if (count == 0)
    h->frame = nullptr;
  else if (h->frame == fo)
    h->frame = ev->_Local_data;
  return h;
}

s_object *move_data(s_object *h, long frame, s_evaluator *ev) {
  s_object *moved = move_value(h, frame, ev);
  return cleanup_value(moved, frame, get_frame_pointer(frame, ev), 0, ev);
}

void move_arena(S_arena *a, s_evaluator *ev, void *) {
  uintptr_t ap = reinterpret_cast<uintptr_t>(a);
  if (ap < min_alloc || ap >= max_alloc) {
    S_warning_ev(ev, "Pointer to block to be moved (0x%x) is not a valid address for S data",
                 static_cast<unsigned>(ap));
    return;
  }
  if (a->Type != S_ARENA_TYPE || !a->self) {
    S_warning_ev(ev, "internal error: the storage arena to be moved is not an arena");
    return;
  }
  if (!ev->_cur_arena) standard_block(ev);  // a frame that never allocated gets its first block
  S_arena *c = ev->_cur_arena;
  if (check_on(ev) && c->Type != S_ARENA_TYPE)
    S_error_ev(ev, "Current arena in frame %ld has bad Type (%ld)", ev->_cur_frame,
               static_cast<long>(c->Type));
  if (a == c) return;
  // Unlink from the old chain.
  if (a->next) a->next->prev = a->prev;
  if (a->prev) a->prev->next = a->next;
  if (S_newio_MemCheckFile) {
    long leaving = ev->_leaving_frame ? ev->_leaving_frame : ev->_cur_frame;
    uintptr_t brk = reinterpret_cast<uintptr_t>(sbrk(0));
    unsigned long total = static_cast<unsigned long>(a->size) + sizeof(S_arena);
    S_newio_fprintf(S_newio_MemCheckFile, "#~move_block (simulated by next 2 lines)\n");
    S_newio_fprintf(S_newio_MemCheckFile, "#~S_ok_free %ld %lu %lu\n", leaving,
                    static_cast<unsigned long>(brk - MemSbrk),
                    static_cast<unsigned long>(ap - MemSbrk));
    S_newio_fprintf(S_newio_MemCheckFile, "#~S_ok_calloc %ld %lu %lu %lu %lu %lu\n",
                    ev->_cur_frame, static_cast<unsigned long>(brk - MemSbrk),
                    static_cast<unsigned long>(ap - MemSbrk), total, total, 1UL);
  }
  // Link directly behind the current arena.
  a->frame = static_cast<int>(ev->_cur_frame);
  a->prev = c->prev;
  a->next = c;
  if (c->prev) c->prev->next = a;
  c->prev = a;
}

void s_move_block(void *data, s_evaluator *ev) {
  S_arena *a = s_data_arena(data);
  long f = a->frame;
  if (f == ev->_cur_frame) return;
  if (f > ev->_cur_frame || fix_bug_30977) move_arena(a, ev, nullptr);
}

void s_set_fix_bug_30977(s_int *value) {
  long old = fix_bug_30977;
  if (*value >= 0) fix_bug_30977 = *value;
  *value = old;
}

namespace {

s_object *db_move(s_object *h, s_object *fo, int keep, long target, s_evaluator *ev);

void db_move_parts(s_object *src, s_object *result, s_object *fo, int keep, long target,
                   s_evaluator *ev) {
  if (s_has_components(result->mode) && result->value.tree) {
    for (long i = 0; i < result->length; i++) {
      s_object *c = result->value.tree[i];
      if (!c || c == blt_in_NULL || c == S_void) continue;
      if (in_bucket(c, target)) {
        result->value.tree[i] = db_move(c, fo, keep, target, ev);
      } else {
        s_object *fresh = header_in(c, target, ev);
        fresh->frame = fo;
        s_object *moved = db_move(fresh, fo, keep, target, ev);
        if (moved != fresh) free_header(fresh, ev);
        result->value.tree[i] = moved;
      }
    }
  } else if (result->mode == S_MODE_CHARACTER && src->value.Char == result->value.Char) {
    S_arena *texts = S_is_removable_char(result, ev) && result->length > 0
                         ? s_text_block_arena(result->value.Char[0]) : nullptr;
    bool keep_packed = texts && texts->frame <= target;
    if (!keep_packed) copy_strings_of(result, -1, ev);
  }
}

s_object *db_move(s_object *h, s_object *fo, int keep, long target, s_evaluator *ev) {
  intern_name(h, ev);
  if (keep && !h->frame) h->frame = fo;
  if (h->map) {  // the map moves to the database's frame with the value
    long before = h->map->frame;
    move_mapped_data(h, ev);
    if (keep && before != h->map->frame && h->map->count >= 0)
      h->map->count = target > 0 ? h->map->count + 1 : -1;
    return h;
  }
  if (!s_has_counted_data(h)) return h;
  S_arena *a = s_data_arena(h->value.Long);
  long src = a->frame;
  long src_count = a->ref_count;
  s_object *result = h;
  if (target >= 1) {
    if (src > target) {
      result = New_vector(ev);
      int type = result->Type;
      *result = *h;
      result->Type = type;
      intern_name(result, ev);
      h->frame = (h->frame || keep) ? fo : nullptr;
      move_arena(a, ev, nullptr);
      db_move_parts(h, result, fo, keep, target, ev);
    } else if (src < S_FRAME_PERMANENT) {
      result = copy_lev(h, 0, fo, ev);
      if (result->mode != S_MODE_CHARACTER) db_move_parts(h, result, fo, keep, target, ev);
    } else {
      return h;
    }
  } else {
    if (src == target) return h;
    result = copy_lev(h, 0, fo, ev);
    if (result->mode != S_MODE_CHARACTER) db_move_parts(h, result, fo, keep, target, ev);
  }
  if (keep && src_count >= 0 && s_has_counted_data(result)) {
    S_arena *ra = s_data_arena(result->value.Long);
    if (target > 0)
      ra->ref_count = src_count + 1;
    else
      ra->ref_count = -1;
  }
  return result;
}

}  // namespace

s_object *db_move_value(s_object *h, s_object *fo, int keep, s_evaluator *ev) {
  long old = ev->_cur_frame;
  if (old > 1) set_alloc(1, ev);
  s_object *result = db_move(h, fo, keep, ev->_cur_frame, ev);
  if (ev->_cur_frame != old) set_alloc(old, ev);
  return result;
}

s_object *move_value2(s_object *h, long from, long lowest, s_evaluator *ev) {
  stack_guard("move_value2");
  if (!h) return h;
  cur_shift_frame = (ev->_max_frames + dbStorageAllocated) * 2 + 400004;
  intern_name(h, ev);
  if (h->map) {  // mapped data of the frames being left go to the current frame
    long f = h->map->frame;
    if (is_marked(f) || f < lowest || f <= ev->_cur_frame) return h;
    long hf = s_header_frame(h);
    s_object *result = hf != S_FRAME_NOT_KNOWN && hf > ev->_cur_frame ? header_in(h, ev->_cur_frame, ev) : h;
    move_mapped_data(result, ev);
    return result;
  }
  if (!s_has_counted_data(h)) return h;
  S_arena *a = s_data_arena(h->value.Long);
  long f = a->frame;
  if (is_marked(f)) return h;
  if (f > from)
    S_error_ev(ev,
               "internal error: block to be moved from frame %d has forward-pointing storage "
               "from frame %d",
               static_cast<int>(from), static_cast<int>(f));
  if (f < lowest) return h;
  s_object *result = in_bucket(h, f) ? header_in(h, ev->_cur_frame, ev) : h;
  a->frame = static_cast<int>(f - cur_shift_frame);
  if (s_has_components(h->mode) && h->value.tree) {
    for (long i = 0; i < h->length; i++) {
      s_object *c = h->value.tree[i];
      if (!c || c == blt_in_NULL || c == S_void) continue;
      s_object *fresh = header_in(c, ev->_cur_frame, ev);
      result->value.tree[i] = move_value2(fresh, from, lowest, ev);
    }
  } else if (h->mode == S_MODE_CHARACTER && f == from) {
    copy_strings_of(result, -1, ev);
  }
  return result;
}

s_object *cleanup_value2(s_object *h, s_evaluator *ev) {
  if (!h || h->map || !s_has_counted_data(h)) return h;
  S_arena *a = s_data_arena(h->value.Long);
  if (!is_marked(a->frame)) return h;
  long real = a->frame + cur_shift_frame;
  a->frame = static_cast<int>(real);
  if (real > ev->_cur_frame || (real < ev->_cur_frame && a->ref_count == 0))
    move_arena(a, ev, nullptr);
  if (s_has_components(h->mode) && h->value.tree)
    for (long i = 0; i < h->length; i++) cleanup_value2(h->value.tree[i], ev);
  return h;
}
