/*
 * replace.cpp — the replacement entry point and x[i] <- value.
 *
 * S_replace switches on the operation index like S_extract and changes x in
 * place.  replace writes the value (reused cyclically) into the positions of
 * an index record, promoting the target's mode and growing it as needed.
 *
 * The whole replacement is done on private data: when the target needs a new
 * mode, more room, or shares its data, a new vector is built and written, and
 * it becomes x's data only after every element was written.  An error on the
 * way (a raw value into numeric data, a bad subscript) leaves x as it was.
 */
#include "core/builtins/subscript.h"

#include <cstring>

#include "core/builtins/attributes.h"
#include "core/builtins/combine.h"
#include "core/databases/frame_objects.h"
#include "core/databases/lookup.h"
#include "core/evaluator/assign.h"
#include "core/builtins/na.h"
#include "core/builtins/object_util.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"

using namespace vsub;

namespace {

// Makes a storage frame current for the life of the scope.
struct frame_switch {
  long old;
  s_evaluator *ev;
  bool changed;
  frame_switch(long f, s_evaluator *e) : old(e->_cur_frame), ev(e), changed(f != e->_cur_frame) {
    if (changed) set_alloc(f, ev);
  }
  ~frame_switch() {
    if (changed) set_alloc(old, ev);
  }
};

// Notes the blocks a top-level replacement makes in the permanent storage
// for the session's commit (see s_replacement_storage).
struct replacement_notes {
  bool on;
  explicit replacement_notes(bool o) : on(o) {
    if (on) s_replacement_storage(1);
  }
  ~replacement_notes() {
    if (on) s_replacement_storage(0);
  }
};

// The names of a value as a character vector, or null.
s_object *value_names(s_object *v) {
  s_object *nm = get_names(v);
  return null_value(nm) || nm->mode != S_MODE_CHARACTER ? nullptr : nm;
}

const char *name_at(s_object *nm, long p) {
  if (!nm || absent(nm) || nm->mode != S_MODE_CHARACTER || p < 1 || p > nm->length) return nullptr;
  return nm->value.Char[p - 1];
}

// A value made by converting the replacement value (numbers only: their
// data holds nothing else), released once its elements are written: a
// plain new header that nothing holds, with data of its own.
void release_converted_numbers(s_object *v, s_evaluator *ev) {
  if (v->frame || v->Type != S_HDR_ORDINARY || v->map || !v->value.Long ||
      !((v->mode >= S_MODE_LOGICAL && v->mode <= S_MODE_NUMERIC) || v->mode == S_MODE_COMPLEX) ||
      (ev->_S_options && ev->_S_options->Check))
    return;
  S_arena *a = s_data_arena(v->value.Long);
  if (!a || a->Type != S_ARENA_TYPE || a->ref_count != 0 || a->frame < 1) return;
  S_free_values(v, S_FRAME_NOT_KNOWN, 1, ev);
}

// The list made by converting the replacement value for a list target,
// once its components are written: a plain new header that nothing holds,
// with a block of its own (not the value's), whose components the target
// now counts.  Only the list's own block and header go.
void release_converted_list(s_object *v, s_object *given, s_evaluator *ev) {
  if (v->frame || v->Type != S_HDR_ORDINARY || v->map || v->mode != S_MODE_LIST || !v->value.tree ||
      (given && given->value.tree == v->value.tree) || (ev->_S_options && ev->_S_options->Check))
    return;
  S_arena *a = s_data_arena(v->value.Long);
  if (!a || a->Type != S_ARENA_TYPE || a->ref_count != 0 || a->frame < 1) return;
  S_free_values(v, S_FRAME_NOT_KNOWN, 1, ev);
}

// Whether every position of the entries e (positive: one position; a
// negative count: a run of that many from the next entry; NA: none) holds
// the text t already, within the first n elements of x.
bool strings_there(const s_object *x, const s_int *e, long ne, long n, const char *t) {
  if (ne <= 0 || !t || !x->value.Char) return false;
  auto same = [&](s_int p) {
    if (p < 1 || p > n) return false;
    const char *c = x->value.Char[p - 1];
    if (c == t) return true;
    if (!c || c == s_na_string || t == s_na_string) return false;
    return std::strcmp(c, t) == 0;
  };
  for (long j = 0; j < ne; j++) {
    s_int p = e[j];
    if (p == S_INT_NA) continue;
    if (p > 0) {
      if (!same(p)) return false;
      continue;
    }
    if (j + 1 >= ne) return false;
    s_int cnt = -p, from = e[++j];
    for (s_int k = 0; k < cnt; k++)
      if (!same(from + k)) return false;
  }
  return true;
}

// Atomic modes whose data a held vector can grow in its own block: the
// elements are numbers, bytes or string pointers, nothing counted.
bool growable_mode(int mode) {
  return s_is_atomic_mode(mode) && mode != S_MODE_NULL;
}

// Gives back a data block that a held vector no longer refers to and that
// nothing else counts, unless it lives in an older storage frame than the
// holder (a caller's or a database's storage is not this frame's to give
// back; it goes when its own frame ends).
void release_own_block(void *data, long holder_frame, s_evaluator *ev) {
  S_arena *a = s_data_arena(data);
  a->ref_count = 0;
  if (a->frame >= 1 && a->frame >= holder_frame && !(ev->_S_options && ev->_S_options->Check))
    free_block(data, ev);
}

// True when `ext` is a private copy of the names `nm` extended to `max`:
// its own data, not held, with nm's names first.
bool extends_names(s_object *ext, s_object *nm, long max) {
  if (!ext || ext == nm || ext->mode != S_MODE_CHARACTER || ext->frame || ext->map ||
      ext->Type != S_HDR_ORDINARY || !ext->value.Char || ext->value.Char == nm->value.Char ||
      ext->length != max || max <= nm->length || overlap(ext, nm))
    return false;
  for (long p = 0; p < nm->length; p++) {
    const char *a = ext->value.Char[p], *b = nm->value.Char[p];
    if (a != b && (!a || !b || std::strcmp(a, b) != 0)) return false;
  }
  return true;
}

// x[i] <- v past the end of a held vector whose data only its frame slot
// refers to: the elements from the old end up to newlen are added in the
// data's own block while the block has room for them.  Otherwise the data
// moves to a block with room for as many elements again, and the old block
// goes back at once.  A loop growing x one element at a time so takes time
// and memory in proportion to the final length.
void grow_own(s_object *x, long newlen, long holder_frame, s_evaluator *ev) {
  long oldlen = x->length;
  if (x->nalloc < newlen) {
    long limit = max_length(x->mode);
    long room = newlen > limit - oldlen - 4 ? limit : newlen + oldlen + 4;
    void *old = x->value.Long;
    void *block = S_alloc_values_u(x->mode, room, ev);
    if (oldlen > 0) std::memcpy(block, old, static_cast<size_t>(oldlen * elt_size(x->mode)));
    S_arena *oa = s_data_arena(old), *na = s_data_arena(block);
    na->ref_count = oa->ref_count;  // the slot's reference moves along
    na->why = oa->why;              // and so does the ownership of packed strings
    x->value.Long = static_cast<s_int *>(block);
    x->nalloc = room;
    s_fill_empty(x, newlen, room, ev);
    release_own_block(old, holder_frame, ev);
  }
  s_fill_empty(x, oldlen, newlen, ev);
  x->length = newlen;
}

// Writes val at the positions e[j], e[j + 1], ... of d64 (counted from 1)
// up to the first entry that is not a position (zero, negative: a run; NA)
// or to 32 entries before the end, and returns the index where it stopped.
// The prefetch address of an entry that is not a position is never used.
// The element 32 entries ahead is asked for into the second-level cache (a
// read prefetch with low locality): the first-level cache can track only
// about twenty misses at once, so more of the random writes overlap when
// their lines are fetched into the larger cache's queue, and from further
// ahead.  With `stream` (a long subscript, subscript_stream_entries) the
// entries themselves are prefetched non-temporally 256 entries (2 KB)
// ahead, a line every eight entries, so that they do not push x's lines out
// of the outer caches.
template <bool stream>
long scatter_one_value(int64_t *d64, const s_int *e, long j, long ne, int64_t val) {
  constexpr long ahead = 32;
  for (; j + ahead < ne; j++) {
    const s_int p = e[j];
    if (p <= 0 || p == S_INT_NA) break;
    if (stream && (j & 7) == 0)
      __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(e) +
                                                        static_cast<uintptr_t>(j + 256) * sizeof(s_int)),
                         0, 0);
    __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(d64) +
                                                      (static_cast<uintptr_t>(e[j + ahead]) - 1) * 8),
                       0, 1);
    d64[p - 1] = val;
  }
  return j;
}

// Whether the elements an index record writes take the value a whole
// number of times (else the replacement warns once they are written).
bool whole_cycles(const ix *r, long vn) {
  if (vn <= 1) return true;
  const s_int *e = r->i->value.Long;
  long ne = r->i->length, total = 0;
  for (long j = 0; j < ne; j++) {
    s_int p = e[j];
    if (p == S_INT_NA) continue;
    if (p > 0) {
      total++;
    } else {
      total += -p;
      j++;
    }
  }
  return total % vn == 0;
}

}  // namespace

s_object *replace(s_object *x, ix *r, s_object *value, s_evaluator *ev) {
  if (absent(x) || r == &null_ix || absent(value)) return value;
  s_object *vnames = value_names(value);
  s_object *v = is_structure(value) ? x_data_slot(value, nullptr, ev) : value;
  if (v->length == 0 || v->mode == S_MODE_NULL) return value;
  bool structure = is_structure(x);
  // A structure shared with another name gets components of its own before
  // its data component is replaced.
  if (structure) s_copy_check(x, ev);
  s_object *target = structure ? x_data_slot(x, nullptr, ev) : x;
  // New data for a held object goes into the storage frame of the frame that
  // holds it, so that it lives as long as the object does.
  long alloc_frame = ev->_cur_frame;
  s_object *holder = x->frame ? x->frame : target->frame;
  // Permanent data is never written: in a function its copy is the
  // current frame's (the top level's stays where an error leaves it whole).
  if (holder && (holder != cons_frame || ev->_cur_frame <= 1)) {
    long f = which_frame(holder, 0, ev);
    if (f != S_FRAME_NOT_KNOWN && f != S_FRAME_NULL_POINTER && f > S_MOVE_MARK_LIMIT) alloc_frame = f;
  }
  // A variable's named vector whose parts only it refers to: its data and
  // names grow in place.
  bool own_structure = structure && x->frame && x->Type == S_HDR_REFERENCE && !x->map &&
                       x->value.tree && !multiple_ref_count(x, ev) && get_ref_count(x, ev) == 1;
  // Replacement names: the names new and renamed elements are written into.
  s_object *rnames = nullptr;
  bool names_in_place = false;
  if (structure && (class_is(x, "named") || (x->Class && x->Class->Virtual)) &&
      !absent(r->names) && r->names->mode == S_MODE_CHARACTER && r->names->length > 0) {
    s_object *nm = own_structure && class_is(x, "named") && x->length >= 2 ? x->value.tree[1] : nullptr;
    bool own_names = nm && nm->mode == S_MODE_CHARACTER && !nm->map && nm->value.Char &&
                     get_ref_count(nm, ev) == 1 && r->max <= max_length(S_MODE_CHARACTER);
    if (own_names && nm->value.Char == r->names->value.Char && nm->length == r->names->length) {
      // x's own names: the empty names of new elements are added in place.
      if (nm->length < r->max) {
        frame_switch names_frame(alloc_frame, ev);
        grow_own(nm, r->max, alloc_frame, ev);
      }
      r->names = nm;
      rnames = nm;
      names_in_place = true;
    } else if (own_names && extends_names(r->names, nm, r->max)) {
      // x["new"] <- v: the subscript's copy of x's names with the new names
      // behind them.  x's own names take copies of the new ones in place,
      // and the copy goes back.
      s_object *ext = r->names;
      long old = nm->length;
      {
        frame_switch names_frame(alloc_frame, ev);
        grow_own(nm, r->max, alloc_frame, ev);
        for (long p = old; p < r->max; p++) {
          char *t = ext->value.Char[p];
          if (t && t != s_na_string && *t) nm->value.Char[p] = c_s_cpy(t, ev);
        }
      }
      r->names = nm;
      rnames = nm;
      names_in_place = true;
      if (!ext->frame && ext->Type == S_HDR_ORDINARY && get_ref_count(ext, ev) == 0 &&
          !(ev->_S_options && ev->_S_options->Check))
        S_free_values(ext, S_FRAME_NOT_KNOWN, 1, ev);
    } else {
      rnames = extend_names_for_replace(r, ev);
    }
  } else if (!structure && !absent(r->names) && r->names->mode == S_MODE_CHARACTER) {
    rnames = r->names;
  }
  bool rec_target = s_has_components(target->mode);
  int common = target->mode;
  if (target->mode != v->mode) {
    common = coerce_to(target->mode, v->mode, ev);
    if (common == S_MODE_STRUCTURE) common = S_MODE_LIST;
  }
  s_object *given_v = v;
  if (common != v->mode) v = coevec(v, common, 0, 1, ev);
  long oldlen = target->length;
  long newlen = std::max<long>(oldlen, r->max);
  // 2: the target of the replacement function running now, whose data the
  // caller's variable holds; 1: data with several references.
  int shared = multiple_ref_count(target, ev);
  long count = get_ref_count(target, ev);
  bool loaned = false;
  // The innermost holder of a nested replacement (l$x[i] <- v) shares its
  // data with the list's component that the result replaces next, and
  // with nothing else: its elements are written in place, as for a
  // variable's own data.  Copying the whole vector at every pass made a
  // loop over its elements take time in the square of its length.  Only
  // when nothing fails after the first element is written: no new mode or
  // length, and the value used a whole number of times.  Strings written
  // so go into the storage frame of the data itself, which may be older
  // than the holder's (a caller's list given to a function): they must
  // live as long as the vector holding them.
  if (count == 2 && shared == 1 && x == target && !structure && common == target->mode && newlen <= oldlen &&
      !target->map && get_storage_frame(target, ev) >= 1 && s_loaned_component(x, ev) &&
      whole_cycles(r, v->length)) {
    count = 1;
    shared = 0;
    loaned = true;
    alloc_frame = get_storage_frame(target, ev);
  }
  // Work on private data unless the target's own block can take the writes.
  bool fresh = common != target->mode || newlen > oldlen || shared ||
               (target->frame && target->Type != S_HDR_REFERENCE && count != 1 && !structure);
  if (target->map) fresh = true;
  frame_switch in_frame(alloc_frame, ev);
  // Positions taken from the target's own data (x[x] <- v) are read from a
  // copy: writing in place must not change the positions still to be read.
  const s_int *e = r->i->value.Long;
  long ne = r->i->length;
  // A variable's own data (one reference, its frame slot's) grows in place.
  // A variable's slot whose reference its data counts, and whether that is
  // the data's only reference: then the data grows in place, or the block
  // it leaves goes back.
  bool counted_slot =
      x == target && x->frame && x->Type == S_HDR_REFERENCE && shared != 2 && !x->map;
  bool own = (counted_slot || (own_structure && !target->map && s_has_counted_data(target))) &&
             count == 1 && !overlap(target, v);
  if (overlap(target, r->i)) {
    s_object *copy = alcvec_u(S_MODE_INTEGER, ne, ev);
    if (ne > 0) std::memcpy(copy->value.Long, e, static_cast<size_t>(ne) * sizeof(s_int));
    e = copy->value.Long;
  }
  if (fresh && own && common == target->mode && newlen > oldlen && growable_mode(common) &&
      newlen <= max_length(common)) {
    grow_own(target, newlen, alloc_frame, ev);
    fresh = false;
  }
  s_object *nd = target;
  if (fresh) {
    s_object *conv = common != target->mode ? coevec(target, common, 0, 1, ev) : target;
    nd = alcvec_u(common, oldlen, ev);
    if (oldlen > 0) {
      long w = s_has_components(common) ? static_cast<long>(sizeof(s_object *)) : elt_size(common);
      std::memcpy(nd->value.Long, conv->value.Long, static_cast<size_t>(oldlen * w));
    }
    nd->Class = conv->Class;
    if (newlen > oldlen) append_data(nd, oldlen, newlen - oldlen, nullptr, ev);
  }
  s_object *made_header = nullptr;
  if (holder && (common == S_MODE_CHARACTER || s_has_components(common)) && s_has_counted_data(v)) {
    // Strings and components written into a held object must not live in a
    // younger frame than the object.
    s_object view = *nd;
    view.frame = nullptr;
    // A nested holder's data written in place is its reference's, the
    // list's component being its one other holder: nothing to copy or warn
    // about, only the strings to place.
    view.Type = loaned ? S_HDR_REFERENCE : S_HDR_ORDINARY;
    s_object *before = v;
    v = s_copy_for_replace(&view, v, ev);
    // A header of its own over the value's data (a constant's, an older
    // frame's): nobody's once the elements are written.  It carries the
    // value's frame when the value had one (a header the assignment made
    // over a constant): x[3] <- "a" in a loop kept one a pass.
    if (v != before && v->value.Long == before->value.Long && v->Type == S_HDR_ORDINARY &&
        (!v->frame || v->frame == before->frame))
      made_header = v;
  }
  // The value's strings lie packed in a removable block that goes when the
  // value is dropped as a temporary (x[i] <- y[j]): the target takes copies
  // of its own, in the storage frame it lives in, not marked removable.
  s_object *own_strings = nullptr;
  // One string written where the positions hold that text already
  // (x[3] <- "a" again): nothing changes, and the target takes no copy of
  // it (a loop writing the same text kept a copy a pass until its frame
  // ended).
  if (common == S_MODE_CHARACTER && nd->mode == S_MODE_CHARACTER && v->mode == S_MODE_CHARACTER &&
      v->length == 1 && v->value.Char && !(structure && rnames && vnames) &&
      strings_there(nd, e, ne, oldlen, v->value.Char[0]))
    ne = 0;
  if (common == S_MODE_CHARACTER && ne > 0) {
    s_object *before = v;
    v = own_removable_strings(v, ev);
    if (v != before) own_strings = v;
  }
  if (overlap(nd, v)) v = copy_lev(v, 0, nullptr, ev);
  bool rec = s_has_components(common);
  (void)rec_target;
  long vn = v->length, cur = 0, w = rec ? static_cast<long>(sizeof(s_object *)) : elt_size(common);
  char *dst = reinterpret_cast<char *>(nd->value.Long);
  const char *src = reinterpret_cast<const char *>(v->value.Long);
  bool used_once = false;
  // Components written into a held list count against their holder, as one
  // written by x[[i]] <- v does: the value's count on them goes when the
  // value goes.  A held structure's new data is counted whole when it is
  // bound to the structure below.
  const bool count_held = rec && holder && holder != cons_frame && !(structure && fresh);
  // Component names of a list target.
  auto comp_name = [&](long p, bool single, long vi) -> const char * {
    const char *nm = nullptr;
    // The target converted to the common mode: an atomic target made a
    // list has component headers only there.
    if (p <= oldlen && nd->value.tree[p - 1]) nm = nd->value.tree[p - 1]->name;
    if ((!nm || !*nm)) nm = name_at(rnames, p);
    if ((!nm || !*nm) && single && v->value.tree[vi]) nm = v->value.tree[vi]->name;
    return nm ? nm : Empty_name->text;
  };
  auto put_one = [&](long p, bool single) {
    if (rec) {
      s_object *c = v->value.tree[cur];
      if (c && count_held)
        incr_ref_count(c, 1, holder, ev);
      else if (used_once && c)
        incr_ref_count(c, 0, c->frame, ev);
      const char *nm = structure ? Empty_name->text : comp_name(p, single, cur);
      if (c && !name_eq(c->name ? c->name : "", nm)) {
        s_object *h = share_header(c, ev);
        h->frame = c->frame;
        h->name = const_cast<char *>(always_use_set_name_text ? intern(nm, ev) : nm);
        c = h;
      }
      s_object *prev = count_held && !fresh && p <= oldlen ? reinterpret_cast<s_object **>(dst)[p - 1] : nullptr;
      reinterpret_cast<s_object **>(dst)[p - 1] = c;
      // The component written over in the holder's own data: its count
      // from the holder goes.
      if (prev && s_is_counted_mode(prev->mode)) decr_in_frame(prev, 1, holder, ev);
    } else if (w == 8) {
      reinterpret_cast<int64_t *>(dst)[p - 1] = reinterpret_cast<const int64_t *>(src)[cur];
    } else {
      std::memcpy(dst + (p - 1) * w, src + cur * w, static_cast<size_t>(w));
    }
    if (structure && single && rnames && vnames) {
      const char *rn = name_at(rnames, p);
      const char *vv = name_at(vnames, cur + 1);
      // Names written into x's own names are copies of x's own: the
      // value's strings may go with the value.
      if ((!rn || !*rn) && vv && *vv)
        rnames->value.Char[p - 1] = names_in_place ? c_s_cpy(vv, ev) : const_cast<char *>(vv);
    }
    if (++cur == vn) {
      cur = 0;
      used_once = true;
    }
  };
  // Eight-byte atomic elements with no names to carry: a tight loop.
  bool plain = !rec && w == 8 && !(structure && rnames && vnames);
  int64_t *d64 = reinterpret_cast<int64_t *>(dst);
  const int64_t *s64 = reinterpret_cast<const int64_t *>(src);
  long j = 0;
  const bool scatter = plain && vn == 1;
  // One value into scattered single positions (x[i] <- 0): the shortest
  // loop (scatter_one_value), left at the first entry that is not a single
  // position and taken up again after it (a run or an NA goes the way
  // below).
  const bool stream = ne >= subscript_stream_entries;
  auto scatter_from_j = [&] {
    j = stream ? scatter_one_value<true>(d64, e, j, ne, s64[0]) : scatter_one_value<false>(d64, e, j, ne, s64[0]);
  };
  if (scatter) scatter_from_j();
  for (; j < ne; j++, scatter ? scatter_from_j() : void()) {
    s_int p = e[j];
    // Scattered single positions: the element a few entries ahead is asked
    // for now, so several cache misses overlap.
    if (plain && j + 16 < ne && e[j + 16] > 0) __builtin_prefetch(d64 + (e[j + 16] - 1), 1);
    if (p == S_INT_NA) continue;
    if (p > 0) {
      if (plain) {
        d64[p - 1] = s64[cur];
        if (++cur == vn) cur = 0;
      } else {
        put_one(p, true);
      }
      continue;
    }
    s_int cnt = -p, s = e[++j];
    if (!rec) {
      // Block moves, as long as the value allows before it wraps.
      while (cnt > 0) {
        s_int take = std::min<s_int>(cnt, vn - cur);
        std::memcpy(dst + (s - 1) * w, src + cur * w, static_cast<size_t>(take * w));
        s += take;
        cnt -= take;
        cur += take;
        if (cur == vn) {
          cur = 0;
          used_once = true;
        }
      }
    } else {
      for (s_int t = 0; t < cnt; t++) put_one(s + t, false);
    }
  }
  if (cur != 0) S_warning_ev(ev, "Replacement length not a multiple of number of elements to replace");
  // The value converted to the target's mode has been copied in: numbers
  // made for it alone go back now (x[k] <- 2 into a vector of doubles, in a
  // loop, kept every converted 2 until the frame ended).
  if (v != given_v) release_converted_numbers(v, ev);
  // A value converted to a list for a list target (l[i] <- 2): its
  // components are the target's now, and the list that carried them is
  // nobody's (a loop kept one a pass until the frame ended).
  if (rec && v != given_v && v != made_header) release_converted_list(v, given_v, ev);
  // The vector that carried the target's own copies of the strings: the
  // copies are the target's now, the vector nobody's.
  if (own_strings && own_strings != given_v && own_strings != value && !own_strings->frame &&
      own_strings->Type == S_HDR_ORDINARY && !own_strings->map && own_strings->value.Char &&
      !S_is_removable_char(own_strings, ev) && get_ref_count(own_strings, ev) == 0 &&
      !(ev->_S_options && ev->_S_options->Check))
    S_free_values(own_strings, S_FRAME_NOT_KNOWN, 1, ev);
  if (made_header && made_header != given_v && made_header != value && !(ev->_S_options && ev->_S_options->Check))
    free_header(made_header, ev);
  // Bind the written data to x.
  if (nd != target) {
    if (structure) {
      nd->name = target->name;
      nd->Type = S_HDR_ORDINARY;
      x->value.tree[0] = for_internal_replace(nd, x, ev);
      // The held structure's reference to its old data goes, as that of
      // a component replaced by an attribute setter does.
      if (x->frame && x->Type == S_HDR_REFERENCE && shared != 2 && !multiple_ref_count(x, ev) &&
          !target->map && s_has_counted_data(target) && count >= 1 && !overlap(target, v))
        decr_in_frame(target, 0, x->frame, ev);
    } else {
      void *left = counted_slot ? x->value.Long : nullptr;
      take_header(x, nd, ev);
      // The header the new data was made under is nobody's now that x
      // carries the data: a copy taken at every pass of a loop (the target
      // shared, as a nested replacement's holder is) kept one a pass.
      if (fresh && !(ev->_S_options && ev->_S_options->Check)) free_header(nd, ev);
      // The slot's reference to the data it left goes: the block goes back
      // when that was its only one.
      if (left && own)
        release_own_block(left, alloc_frame, ev);
      else if (left && count >= 2)
        s_data_arena(left)->ref_count--;
    }
  }
  if (structure && rnames && !names_in_place) set_names(x, rnames, ev);
  return value;
}

s_object *S_replace(s_object *call, s_object *args, s_evaluator *ev) {
  int index = ev->_sys_index;
  long n = args->length;
  s_object **a = args->value.tree;
  s_object *x = n > 0 ? a[0] : blt_in_NULL;
  s_object *value = n > 1 ? a[n - 1] : nullptr;
  if (index < 0 || index > 17) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "Error in replacement: unknown index %d", index);
    Recover(msg, call, ev);
  }
  {
    const char *name = nullptr;
    long skip = 0;
    switch (index) {
      case 4: name = "attr<-"; skip = 2; break;
      case 7: name = "$<-"; skip = 2; break;
      case 8: name = "names<-"; break;
      case 14: name = "attributes<-"; skip = 1; break;
      default: break;
    }
    if (name) {
      s_object *rr = BDL_check_arglist_for_bdObject(name, args, skip, ev);
      if (rr) return rr;
    }
  }
  if (ev->_S_options && ev->_S_options->Check)
    for (long k = 0; k < n; k++)
      if (const char *bad = check_obj(a[k], ev)) S_error_ev(ev, "Bad object in argument %ld: %s", k + 1, bad);
  if (!vector_class(x, ev) && !(index == 5 || index == 6 || index == 15)) {
    if (null_value(value) && (index == 4 || index == 8 || index == 10 || index == 11 ||
                              index == 12 || index == 13 || index == 14))
      return x;
    S_error_ev(ev, "replacement using function \"%s\" not defined for non-vector class \"%s\"",
               Extract_names[index], class_name(x));
  }
  // Everything the operation allocates for x goes into the storage frame of
  // the frame that holds x, so that x never refers to younger storage.
  // Permanent data is never written: in a function what its copy needs is
  // the current frame's.
  long alloc_frame = ev->_cur_frame;
  if (x->frame && (x->frame != cons_frame || ev->_cur_frame <= 1)) {
    long f = which_frame(x->frame, 0, ev);
    if (f != S_FRAME_NOT_KNOWN && f != S_FRAME_NULL_POINTER && f > S_MOVE_MARK_LIMIT) alloc_frame = f;
  }
  frame_switch in_frame(alloc_frame, ev);
  replacement_notes notes(alloc_frame == S_FRAME_PERMANENT && in_frame.old <= 1);
  // A NULL target may be the engine's one shared NULL object (names(x) of
  // a vector without names, held in a replacement's ".A" variable): the
  // replacement grows a fresh header, never the shared one.
  if (x->mode == S_MODE_NULL) {
    s_object *fresh = New_vector(ev);
    int type = fresh->Type;
    *fresh = *x;
    fresh->Type = type;
    fresh->frame = nullptr;
    x = fresh;
  }
  bool held_before = x->frame != nullptr;
  s_object *given = x;
  switch (index) {
    case 1: subset(x, a + 1, n - 2, value, ev); break;
    case 3: element(x, a + 1, n - 2, value, ev); break;
    case 4:
      if (n < 3) Recover("No attribute name specified in replacement", call, ev);
      S_attribute(x, a[1], value);
      break;
    case 5:
    case 15: set_mode(x, value, ev); break;
    case 6: set_length(x, value, ev); break;
    case 7: x = set_dollar(x, n > 2 ? a[1] : nullptr, value); break;
    case 8: set_names(x, value, ev); break;
    case 10: set_dim(x, value, ev); break;
    case 11: set_dimnames(x, value, ev); break;
    case 12: set_tsp(x, value, ev); break;
    case 13: set_levels(x, value, ev); break;
    case 14: set_attrs(x, value, ev); break;
    default: {
      char msg[80];
      std::snprintf(msg, sizeof msg, "Error in replacement: unknown index %d", index);
      Recover(msg, call, ev);
    }
  }
  if (is_structure(x) && x->length == 1) take_header(x, x->value.tree[0], ev);
  if (value && held_before && x == given && !x->frame)
    S_warning_ev(ev, "looks like the internal reference count was not updated");
  return x;
}
