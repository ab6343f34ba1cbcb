/*
 * index_table.cpp — word-keyed hash tables, frame name tables and the
 * per-frame tables of memory maps.
 *
 * Probing starts at key mod tlen and steps by tlen/2; a prime tlen visits
 * every slot once.  Emptiness is read from the key alone: 0 is an empty
 * slot, S_INDEX_REMOVED_KEY a removed one.  Tables live on the heap
 * (storage frame -2) or in a storage frame, where slot arrays smaller than
 * the "scrap" option are left to the frame's release.
 */
#include "core/memory/index_table.h"

#include <cstdio>
#include <cstring>

#include "core/databases/frame_objects.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"

s_name *Dot_frame_attrs = nullptr;

namespace {

inline long scrap_of(s_evaluator *ev) {
  long s = ev && ev->_S_options ? ev->_S_options->S_scrap : 0;
  return s > 0 ? s : 500;
}

s_index_hash *alloc_slots(long n, long frame, s_evaluator *ev) {
  if (frame == S_FRAME_PERMANENT)
    return static_cast<s_index_hash *>(S_ok_calloc(static_cast<size_t>(n), sizeof(s_index_hash), ev));
  long old = set_alloc(frame, ev);
  auto *s = static_cast<s_index_hash *>(S_alloc(n, static_cast<int>(sizeof(s_index_hash)), ev));
  set_alloc(old, ev);
  return s;
}

void release_slots(s_index_hash *slots, long n, long frame, s_evaluator *ev) {
  if (!slots || n <= 0) return;
  if (frame == S_FRAME_PERMANENT) {
    S_ok_free(slots, ev);
    return;
  }
  if (n * static_cast<long>(sizeof(s_index_hash)) > scrap_of(ev)) {
    long old = set_alloc(frame, ev);
    free_block(slots, ev);
    set_alloc(old, ev);
  }
}

// Probes for a key; returns the slot of the key (found) or the slot to use
// (-1 when the table is full and has no removed slot).
long probe_key(s_index key, const s_index_table *t, bool *found) {
  int n = static_cast<int>(t->tlen);
  unsigned long un = static_cast<unsigned long>(n);
  long start = static_cast<long>(key % un), step = n / 2, i = start, marker = -1;
  *found = false;
  do {
    s_index k = t->table[i].key;
    if (k == 0) return marker >= 0 ? marker : i;
    if (k == S_INDEX_REMOVED_KEY) {
      if (marker < 0) marker = i;
    } else if (k == key) {
      *found = true;
      return i;
    }
    i = step ? (i + step) % n : (i + 1) % n;
  } while (i != start);
  return marker;
}

inline s_name_table *&frame_table_ref(long frame, s_evaluator *ev) {
  return frame >= 0 ? ev->_f_tables[frame] : dbTables[-frame - 1];
}

void check_frame_number(long frame, s_evaluator *ev) {
  if (!ev->_evArenas) set_alloc(ev->_cur_frame, ev);
  if (frame < -dbStorageAllocated || frame >= ev->_max_frames)
    S_error_ev(ev, "%ld is not a valid allocation frame number", frame);
}

}  // namespace

s_index_table *index_table_alloc(long size, long frame, s_evaluator *ev, double ratio) {
  if (ratio < 1) ratio = 1.5;
  long tlen;
  if (size == 0) {
    tlen = 17;
  } else if (size < 0) {
    tlen = -size;
  } else {
    tlen = static_cast<long>(static_cast<double>(size) * ratio * 1.2);
    nprime(&tlen);
    if (tlen < 17) tlen = 17;
  }
  s_index_table *t;
  if (frame == S_FRAME_PERMANENT) {
    t = static_cast<s_index_table *>(S_ok_calloc(1, sizeof(s_index_table), ev));
  } else {
    long old = set_alloc(frame, ev);
    t = static_cast<s_index_table *>(S_alloc(1, static_cast<int>(sizeof(s_index_table)), ev));
    set_alloc(old, ev);
  }
  t->table = alloc_slots(tlen, frame, ev);
  t->tlen = tlen;
  t->entries = 0;
  t->open_ratio = ratio;
  t->storage_frame = frame;
  t->unhashed = 0;
  t->lock = 0;
  return t;
}

s_index index_lookup(s_index key, const s_index_table *t, int *slot) {
  if (!t) {
    if (slot) *slot = -1;
    return 0;
  }
  if (!t->table || t->tlen <= 0) return 0;
  bool found;
  long i = probe_key(key, t, &found);
  if (found) {
    if (slot) *slot = static_cast<int>(i);
    return t->table[i].value;
  }
  if (slot && i >= 0) *slot = static_cast<int>(i);
  return 0;
}

s_index Index_lookup(s_index key, const s_index_table *t, int *slot, s_evaluator *) {
  return index_lookup(key, t, slot);
}

s_index index_lookup_f(s_index key, const s_index_table *t, int *slot, s_index_predicate pred,
                       void *extra) {
  if (!t || !t->table || t->tlen <= 0) {
    if (slot) *slot = -1;
    return 0;
  }
  int n = static_cast<int>(t->tlen);
  long start = static_cast<long>(key % static_cast<unsigned long>(n)), step = n / 2, i = start;
  do {
    s_index k = t->table[i].key;
    if (k == 0) break;
    if (k == key && pred(t->table[i].value, k, extra, reinterpret_cast<void *>(pred))) {
      if (slot) *slot = static_cast<int>(i);
      return t->table[i].value;
    }
    i = step ? (i + step) % n : (i + 1) % n;
  } while (i != start);
  return 0;
}

int index_table_expand(s_index_table *t, s_evaluator *ev) {
  if (!t) S_error_ev(ev, "internal error: null index table pointer");
  long new_len = table_rebuild_length(t->entries, t->open_ratio, t->tlen, t->unhashed);
  if (new_len == 0) return 0;
  s_index_hash *old = t->table;
  long old_len = t->tlen;
  t->table = alloc_slots(new_len, t->storage_frame, ev);
  t->tlen = new_len;
  t->unhashed = 0;
  for (long i = 0; i < old_len; i++) {
    s_index k = old[i].key;
    if (k == 0 || k == S_INDEX_REMOVED_KEY) continue;
    bool found;
    long slot = probe_key(k, t, &found);
    t->table[slot] = old[i];
  }
  release_slots(old, old_len, t->storage_frame, ev);
  return 1;
}

void index_enter(s_index key, s_index_table *t, int hint, s_index value, s_evaluator *ev) {
  if (key == S_INDEX_REMOVED_KEY)
    S_error_ev(ev, "the pointer/index value %ld is reserved and can't be used in an index table",
               static_cast<long>(key));
  if (key == 0)
    S_error_ev(ev, "the pointer/index value %ld is reserved and can't be used in an index table",
               0L);
  if (index_table_expand(t, ev) || hint < 0) {
    hint = -1;
    index_lookup(key, t, &hint);
  }
  if (hint < 0 || hint >= t->tlen)
    S_error_ev(ev, "tried to enter in position %d of table of length %d", hint + 1,
               static_cast<int>(t->tlen));
  if (value == 0) S_error_ev(ev, "tried to enter a value of %d in index table: must be >0", 0);
  s_index_hash &s = t->table[hint];
  if (s.key == S_INDEX_REMOVED_KEY) {
    s.key = 0;
    t->unhashed--;
  }
  if (s.key == 0) {
    s.key = key;
    s.state = OCCUPIED;
    t->entries++;
  } else if (s.key != key) {
    S_error_ev(ev, "trying to enter into occupied position in index table");
  }
  s.value = value;
}

void Index_enter(s_index key, s_index_table *t, int hint, s_index value, s_evaluator *ev) {
  index_enter(key, t, hint, value, ev);
}

int index_unhash(s_index key, s_index_table *t, s_evaluator *ev) {
  if (!t || !t->table || t->tlen <= 0) return 0;
  bool found;
  long i = probe_key(key, t, &found);
  if (!found) return 0;
  t->table[i].key = S_INDEX_REMOVED_KEY;
  t->table[i].value = 0;
  t->table[i].state = AVAILABLE;
  t->entries--;
  t->unhashed++;
  return index_table_expand(t, ev);
}

int Index_unhash(s_index key, s_index_table *t, s_evaluator *ev) { return index_unhash(key, t, ev); }

s_index index_table_walk(s_index_table *t, long *cursor, s_index *key, s_index *value) {
  if (!t || !t->table || t->tlen <= 0) S_error("Invalid table given to index_table_walk");
  for (long i = *cursor < 0 ? 0 : *cursor; i < t->tlen; i++) {
    s_index k = t->table[i].key;
    if (k == 0 || k == S_INDEX_REMOVED_KEY) continue;
    *key = k;
    *value = t->table[i].value;
    *cursor = i + 1;
    return k;
  }
  *cursor = -1;
  *key = 0;
  *value = 0;
  return 0;
}

void index_table_free(s_index_table *t, s_evaluator *ev) {
  if (!t || !t->table || t->tlen <= 0) return;
  release_slots(t->table, t->tlen, t->storage_frame, ev);
  t->table = nullptr;
  t->tlen = 0;
}

void index_tableDelete(s_index_table *t, s_evaluator *ev) {
  if (!t || t->storage_frame != S_FRAME_PERMANENT) return;
  if (t->table) S_ok_free(t->table, ev);
  S_ok_free(t, ev);
}

s_object *index_table_summary(s_index_table *t, s_evaluator *ev) {
  if (!t || !t->table || t->tlen <= 0) return alcvec(S_MODE_NUMERIC, 0, ev);
  s_object *v = alcvec(S_MODE_INTEGER, 2 * t->entries, ev);
  long k = 0;
  for (long i = 0; i < t->tlen; i++) {
    s_index key = t->table[i].key;
    if (key == 0 || key == S_INDEX_REMOVED_KEY) continue;
    if (k >= t->entries) S_error_ev(ev, "internal error: clobbered index table (too many entries)");
    v->value.Long[2 * k] = static_cast<s_int>(key);
    v->value.Long[2 * k + 1] = static_cast<s_int>(t->table[i].value);
    k++;
  }
  if (k < t->entries)
    S_warning_ev(ev, "internal error: Expected %d entries in index table, only %d were non-empty",
                 static_cast<int>(t->entries), static_cast<int>(k));
  // The dimension attribute (2 by entries) is set by the attribute services.
  return v;
}

void DINDEX_TABLE(s_index_table *t) {
  if (!t || !t->table || t->tlen <= 0) {
    std::fprintf(stderr, "<empty index table>\n");
    return;
  }
  for (long i = 0; i < t->tlen; i++) {
    s_index k = t->table[i].key;
    if (k == S_INDEX_REMOVED_KEY)
      std::fprintf(stderr, "%d: <UNHASHED_EARLIER>\n", static_cast<int>(i));
    else if (k)
      std::fprintf(stderr, "%d: index: %ld value: %ld\n", static_cast<int>(i),
                   static_cast<long>(k), static_cast<long>(t->table[i].value));
  }
  std::fflush(stderr);
}

/* ---- Frame name tables --------------------------------------------------- */

s_name_table *frame_table(long frame, s_evaluator *ev) {
  check_frame_number(frame, ev);
  return frame_table_ref(frame, ev);
}

s_name_table *make_frame_table(long frame, s_evaluator *ev) {
  check_frame_number(frame, ev);
  long old = set_alloc(frame, ev);
  s_object *fo = get_frame_pointer(frame, ev);
  s_name_table *t = name_table_alloc(fo ? fo->length : 0, frame, ev, 2.5);
  if (fo && fo->value.tree && s_has_components(fo->mode)) {
    for (long i = 0; i < fo->length; i++) {
      s_object *el = fo->value.tree[i];
      if (!el || !el->name || !el->name[0]) {
        set_alloc(old, ev);
        S_error_ev(ev, "element %ld of list has no name: can't make name table", i + 1);
      }
      name_enter(make_name(el->name, ev), t, -1, static_cast<s_index>(i + 1), ev);
    }
  }
  frame_table_ref(frame, ev) = t;
  set_alloc(old, ev);
  return t;
}

s_name_table *make_db_table(long size, long frame, s_evaluator *ev, double ratio) {
  check_frame_number(frame, ev);
  s_name_table *t = name_table_alloc(size, frame, ev, ratio);
  frame_table_ref(frame, ev) = t;
  return t;
}

s_object *frame_lookup(s_name *name, long frame, s_evaluator *ev) {
  s_name_table *t = frame_table(frame, ev);
  if (!t) return nullptr;
  s_index slot = name_lookup(name, t, nullptr);
  if (!slot) return nullptr;
  s_object *fo = get_frame_pointer(frame, ev);
  if (!fo || static_cast<long>(slot) > fo->length || !fo->value.tree) return nullptr;
  s_object *el = fo->value.tree[slot - 1];
  return el == unset_variable ? nullptr : el;
}

s_object *frame_object(long frame, int names_only, s_evaluator *ev) {
  s_object *fo = get_frame_pointer(frame, ev);
  if (fo && !s_has_components(fo->mode)) fo = nullptr;
  s_name_table *t = frame_table(frame, ev);
  if (!t) {
    if (!fo || fo->length == 0) return blt_in_NULL;
    t = make_frame_table(frame, ev);
  }
  return s_table_to_object(t, names_only, fo, ev);
}

s_object *s_table_to_object(s_name_table *t, int names_only, s_object *fo, s_evaluator *ev) {
  long n = t ? t->entries : 0;
  if (n == 0) return names_only ? alcvec(S_MODE_CHARACTER, 0, ev) : blt_in_empty;
  s_object *v = alcvec(names_only ? S_MODE_CHARACTER : S_MODE_LIST, n, ev);
  long pos = 0, done = 0, stored = 0;
  s_name *name;
  s_index value;
  while (done < n) {
    name_table_walk(t, &pos, &name, &value, ev);
    if (pos < 0)
      S_error_ev(ev, "internal botch: name_table_walk terminated early (%ld of %ld done)", done, n);
    done++;
    s_object *obj;
    if (fo) {
      if (static_cast<long>(value) > fo->length || value < 1) continue;
      obj = fo->value.tree[value - 1];
    } else {
      obj = reinterpret_cast<s_object *>(value);
    }
    if (obj == unset_variable || (Dot_frame_attrs && name == Dot_frame_attrs)) continue;
    if (names_only) {
      v->value.Char[stored++] = const_cast<char *>(name->text);
    } else {
      s_object *h = s_header_for_object(obj, nullptr, ev);
      h->name = const_cast<char *>(name->text);
      v->value.tree[stored++] = h;
    }
  }
  v->length = stored;
  return v;
}

s_object *s_c_frame_names(s_object *frame, s_object *code) {
  s_evaluator *ev = S_evaluator;
  long f = 0;
  if (frame && frame->value.Long && frame->length > 0) {
    if (frame->mode == S_MODE_NUMERIC)
      f = static_cast<long>(frame->value.Double[0]);
    else
      f = frame->value.Long[0];
  }
  if (f != 0) return frame_object(f, 1, ev);
  long c = 0;
  if (code && code->value.Long && code->length > 0)
    c = code->mode == S_MODE_NUMERIC ? static_cast<long>(code->value.Double[0]) : code->value.Long[0];
  if (c == 2) S_error_ev(ev, "No help meta-data in frame 0");
  if (c != 0 && c != 1) S_error_ev(ev, "Invalid code for frame 0's meta-data: %d", static_cast<int>(c));
  // The object names of the evaluator's databases come with the database layer.
  return alcvec(S_MODE_CHARACTER, 0, ev);
}

s_index_table *get_frame_map(long frame, s_evaluator *ev) {
  if (frame < 0) {
    long index = -frame - 1;
    if (index >= dbStorageAllocated)
      S_error_ev(ev, "index for database frame map out of range (%ld >= %ld)", index,
                 dbStorageAllocated);
    return dbFrame_maps[index];
  }
  if (frame >= ev->_max_frames)
    S_error_ev(ev, "index for evaluation frame map out of range (%ld >= %ld)", frame,
               ev->_max_frames);
  return ev->_evFrame_maps[frame];
}

void set_frame_map(long frame, s_index_table *t, s_evaluator *ev) {
  get_frame_map(frame, ev);  // range checks
  if (frame < 0)
    dbFrame_maps[-frame - 1] = t;
  else
    ev->_evFrame_maps[frame] = t;
}
