/*
 * lookup.cpp — assignment into frames and the smaller database services
 * the evaluator uses (see lookup.h).  The look-ups along the search list,
 * storing and committing are in db_read.cpp and db_write.cpp.
 *
 * set_in_frame is the one assignment into a frame: the name gets a slot in
 * the frame's name table (slot = 1-based position in the frame object's
 * list); the slot holds a reference header (Type 279) for the value, and
 * the frame counts one reference to the value's data.  Storing over an old
 * value releases the frame's reference to it (a list's last reference with
 * its components' counts) and gives the old slot header back: the header is
 * the slot's own, made for it or taken over from a value nobody held.
 *
 * All definitions are weak: the object databases' own definitions replace
 * them when they are linked in.
 */
#include "core/databases/lookup.h"

#include <cstring>
#include <unordered_map>

#include "core/databases/frame_objects.h"
#include "core/databases/object_file.h"
#include "core/builtins/lists.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/compiled.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/match.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/index_table.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

#define WEAK __attribute__((weak))

WEAK s_object *blt_in_TRUE = nullptr;
WEAK s_object *blt_in_FALSE = nullptr;
WEAK s_object *blt_in_NA = nullptr;
WEAK s_object *blt_in_NaN = nullptr;
WEAK s_object *blt_in_Inf = nullptr;

namespace {

/* The name table of a storage frame, made when it has none. */
s_name_table *table_of(long frame, s_evaluator *ev) {
  s_name_table *t = frame >= 1 ? ev->_f_tables[frame] : frame_table(frame, ev);
  if (t) return t;
  t = make_frame_table(frame, ev);
  if (frame >= 1) ev->_f_tables[frame] = t;
  return t;
}

/* Lengthens a frame object's list to hold slot i (the new slots unset). */
void set_frame_length(s_object *fo, long frame, long i, s_evaluator *ev) {
  if (fo->length >= i) return;
  if (fo->nalloc < i) {
    long prev = set_alloc(frame, ev);
    long want = i < 2 * fo->nalloc ? 2 * fo->nalloc : i;
    if (want < 4) want = 4;
    void *data = fo->value.tree ? S_realloc_values_u(fo->value.tree, want, S_MODE_LIST, fo->nalloc, ev)
                                : S_alloc_values_u(S_MODE_LIST, want, ev);
    fo->value.tree = static_cast<s_object **>(data);
    fo->nalloc = want;
    set_alloc(prev, ev);
  }
  for (long k = fo->length; k < i; k++) fo->value.tree[k] = unset_variable;
  fo->length = i;
}

std::unordered_map<const void *, s_name_table *> *f_def_tables = nullptr;

/* get_frame_pointer with an evaluation frame read directly. */
inline s_object *frame_pointer(long frame, s_evaluator *ev) {
  s_object *frames = ev->_Frames;
  if (frame >= 1 && frames && frame <= frames->nalloc && frames->value.tree)
    return frames->value.tree[frame - 1];
  return get_frame_pointer(frame, ev);
}

}  // namespace

WEAK void first_init_data(s_evaluator *ev) {
  init_object_headers();
  if (blt_in_TRUE) return;
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  blt_in_TRUE = S_LOGICAL_VECTOR(1, ev);
  blt_in_FALSE = S_LOGICAL_VECTOR(0, ev);
  blt_in_NA = S_LOGICAL_VECTOR(S_INT_NA, ev);
  blt_in_NaN = NUMERIC_VECTOR(ev, 0.0);
  blt_in_NaN->value.Double[0] = __builtin_nan("");
  blt_in_Inf = NUMERIC_VECTOR(ev, __builtin_inf());
  for (s_object *c : {blt_in_TRUE, blt_in_FALSE, blt_in_NA, blt_in_NaN, blt_in_Inf})
    set_perm_ref(c, cons_frame, ev);
  set_alloc(prev, ev);
}

namespace {

inline bool checking(s_evaluator *ev) { return ev->_S_options && ev->_S_options->Check; }

/* The arena of plain counted data: an atomic vector's own block, live and
 * not mapped from a file; null for anything else (lists among them: their
 * components are counted too). */
inline S_arena *plain_arena(const s_object *h) {
  constexpr unsigned plain_modes = S_COUNTED_MODE_BITS & S_ATOMIC_MODE_BITS;
  if (h->map || !h->value.Long || (unsigned)h->mode > 20u || !((plain_modes >> h->mode) & 1u))
    return nullptr;
  S_arena *a = s_data_arena(h->value.Long);
  return a && a->Type == S_ARENA_TYPE ? a : nullptr;
}

/* True for a list or a structure (a vector with attributes) whose data
 * only the one reference about to be dropped still holds.  (Language
 * objects and functions are left alone: their copies share parts of the
 * parsed code that no count covers.) */
inline bool last_list_reference(const s_object *h) {
  return (h->mode == S_MODE_LIST || h->mode == S_MODE_STRUCTURE) && h->length > 0 && !h->map && h->value.Long &&
         s_data_arena(h->value.Long)->ref_count == 1;
}

/* Releases the reference slot header `old` of frame object fo held.  Plain
 * data others still hold is counted down in place; data whose last reference
 * goes is given back (with its header) at once, as decr_ref_count does for
 * a header of the frame object it is counted for.  The header is the slot's
 * own (storing made it or took it over), so it goes back to its bucket in
 * either case: a loop that binds a name to data others hold would otherwise
 * keep one header per pass.  `plain`: the storage is not being checked, so
 * the counts may be worked here. */
inline void drop_slot_value(s_object *old, s_object *fo, s_object *stored, bool plain, s_evaluator *ev) {
  if (S_arena *a = plain ? plain_arena(old) : nullptr) {
    if (a->ref_count > 1) {
      a->ref_count--;
      free_header(old, ev);
      return;
    }
    if (a->ref_count == 1 && a->frame > S_MOVE_MARK_LIMIT && fo != ev->_clearing_frame_frame) {
      a->ref_count = 0;
      S_free_values(old, S_FRAME_NOT_KNOWN, 1, ev);
      return;
    }
  }
  /* A list whose last reference goes takes its components' counts with it
   * (storing it counted them), and those nothing else holds go back with
   * it.  While others still hold the list, the counts stay theirs. */
  if (s_has_counted_data(old)) {
    if (!last_list_reference(old))
      decr_ref_count(old, 0, fo, ev);
    else if (plain)
      s_release_slot_list(old, fo, stored, ev);
    else
      decr_ref_count(old, 1, fo, ev);
  }
  if (old->Type != S_HDR_FREED) free_header(old, ev);
}

/* Gives back the header of its own through which a slot bound permanent
 * data (see store_in_slot): no count covers it, and it lies in the slot's
 * frame.  Once the slot lets it go it is nobody's; a loop that binds such
 * data at every pass would otherwise keep one header per pass. */
__attribute__((noinline)) void free_own_permanent_header(s_object *old, s_evaluator *ev) {
  if (old->Type == S_HDR_REFERENCE && !old->map && s_has_counted_data(old) &&
      s_data_arena(old->value.Long)->ref_count < 0 && s_header_frame(old) >= 1)
    free_header(old, ev);
}

/* What the slot's old header `old` leaves to do once `stored` took its
 * place: its reference dropped, or a header of its own given back. */
inline __attribute__((always_inline)) void let_go_of_slot(s_object *old, s_object *stored, s_object *fo,
                                                          bool plain, s_evaluator *ev) {
  if (!old || old == unset_variable || old == stored || old->Type == S_HDR_FREED) return;
  /* A function redefined or removed while a call of it runs: the frame
   * still has the slot's header as its function (Recall calls it again, the
   * body goes on in its data), so header and data stay, given back with
   * their storage frame. */
  if (__builtin_expect(old->mode == S_MODE_FUNCTION, 0) && s_running_function(old, ev)) return;
  if (old->frame == fo)
    drop_slot_value(old, fo, stored, plain, ev);
  else if (old->frame == cons_frame)
    free_own_permanent_header(old, ev);
}

/* True when the slot of evaluation frame object fo, whose storage is
 * current, is to store header h that is a cell of another evaluation
 * frame's bucket: a value an argument's evaluation in the caller made.  A
 * slot takes such a header over only by a copy of its own, since a header
 * is given back only while its own frame's storage is current. */
inline bool header_of_other_frame(const s_object *h, const s_object *fo, s_evaluator *ev) {
  const S_bucket *b = ev->_cur_bucket;
  const char *p = reinterpret_cast<const char *>(h);
  if (b && p >= reinterpret_cast<const char *>(&b->cells[0]) &&
      p < reinterpret_cast<const char *>(&b->cells[S_BUCKET_CELLS]))
    return false;  // the usual case: a cell of the current bucket
  long cur = ev->_cur_frame;
  long f = s_header_frame(h);
  return f >= 1 && f != cur && cur >= 1 && fo == frame_pointer(cur, ev);
}

/* Stores `value` in slot i (1-based, within the list) of frame object fo. */
inline __attribute__((always_inline)) s_object *store_in_slot(s_object *fo, long i, s_object *value,
                                                              s_name *name, s_evaluator *ev) {
  compiled_name_assigned(name);
  s_object *old = fo->value.tree[i - 1];
  bool plain = !checking(ev);
  if (!value->frame && value != old && value->Type != S_HDR_REFERENCE &&
      (value->name == nullptr || value->name[0] == '\0' || value->name == name->text) && plain &&
      !header_of_other_frame(value, fo, ev)) {
    /* The usual case: a value just computed, held by nobody, with plain data.
     * The slot takes its header and counts its data once (incr_ref_count's
     * work for it). */
    if (S_arena *a = plain_arena(value)) {
      value->frame = fo;
      if (a->ref_count >= 0) a->ref_count++;
      value->Type = S_HDR_REFERENCE;
      value->name = const_cast<char *>(name->text);
      fo->value.tree[i - 1] = value;
      let_go_of_slot(old, value, fo, true, ev);
      return value;
    }
  }
  if (value == old && value != unset_variable) {
    /* A replacement that copied the data in place leaves the header a
     * temporary (no frame object): the slot's reference is counted again. */
    if (s_has_counted_data(value) && (!value->frame || value->frame == cons_frame) &&
        get_ref_count(value, ev) >= 0) {
      /* Data that the copy made is counted, whatever the header held before. */
      value->frame = nullptr;
      incr_stored_ref_count(value, fo, ev);
    }
    value->Type = S_HDR_REFERENCE;
    return value;
  }
  s_object *stored = value;
  if (value != unset_variable && value->frame == cons_frame && s_is_counted_mode(value->mode)) {
    /* Permanent data (a constant of the code, a library object) is bound
     * through a slot header of its own: a replacement copies into the slot's
     * header in place, which must change neither the constant nor another
     * name's value.  That holds as well for a permanent header with no data
     * yet (an empty list a routine made, a component of a kept database
     * object): a replacement would grow the data in the header itself. */
    stored = New_vector(ev);
    *stored = *value;
    stored->name = const_cast<char *>(name->text);
    stored->Type = S_HDR_REFERENCE;
  } else if (value != unset_variable && value->frame != cons_frame) {
    bool own_header = !value->frame && value->Type != S_HDR_REFERENCE &&
                      (value->name == nullptr || value->name[0] == '\0' ||
                       std::strcmp(value->name, name->text) == 0) &&
                      !header_of_other_frame(value, fo, ev);
    if (!own_header) {
      stored = New_vector(ev);
      *stored = *value;
      stored->Type = S_HDR_ORDINARY;
      stored->frame = nullptr;
    }
    /* Components are counted too: they are held by the stored list, and a
     * component whose count stayed 0 would be released by the first routine
     * that counts and releases it as an argument, under the list's feet. */
    S_arena *a = plain && !stored->frame ? plain_arena(stored) : nullptr;
    if (a) {
      stored->frame = fo;
      if (a->ref_count >= 0) a->ref_count++;
    } else {
      incr_stored_ref_count(stored, fo, ev);
    }
    stored->Type = S_HDR_REFERENCE;
    stored->name = const_cast<char *>(name->text);
  }
  fo->value.tree[i - 1] = stored;
  /* The slot's reference goes; a value nobody else holds goes with it. */
  let_go_of_slot(old, stored, fo, plain, ev);
  return stored;
}

}  // namespace

namespace {

/* Makes frame's storage current while a value is stored in one of its slots
 * from another frame (assign(..., frame = f), a compiled routine's callback
 * frame): the slot's header and the grown slot list must live as long as
 * the frame, not be given back with the frame that stores them. */
struct storage_of {
  long prev;
  s_evaluator *ev;
  storage_of(long frame, s_evaluator *e) : prev(e->_cur_frame), ev(e) {
    if (frame >= 1 && frame != prev) set_alloc(frame, ev);
  }
  ~storage_of() {
    if (ev->_cur_frame != prev) set_alloc(prev, ev);
  }
};

/* After a store into an evaluation frame: a name beginning with a dot may be
 * one of the special objects, whose engine state follows the new value
 * (check_assign).  Called once the frame's storage is no longer selected. */
inline s_object *noticed(long frame, s_name *name, s_object *stored, s_evaluator *ev) {
  if (__builtin_expect(name->text[0] == '.', 0) && frame >= 1) check_assign(frame, name, stored, ev);
  return stored;
}

}  // namespace

WEAK s_object *set_in_frame(long frame, s_object *value, s_name *name, s_evaluator *ev) {
  if (value == missing_argument)
    S_error_ev(ev, "argument \"%s\" is missing with no default", name->text);
  s_object *stored;
  {
    storage_of here(frame, ev);
    s_object *fo = frame_pointer(frame, ev);
    s_name_table *t = table_of(frame, ev);
    long i = static_cast<long>(s_name_slot(name, t));
    if (!i) {
      if (name->text[0] <= 'Z' && cons_object(name->text) && value != unset_variable)
        S_error_ev(ev, "The name \"%s\" is reserved -- assignments to it are not allowed", name->text);
      i = t->entries + 1;
      while (i <= fo->length && fo->value.tree[i - 1] != unset_variable) i++;
      name_enter(name, t, -1, static_cast<s_index>(i), ev);
    }
    set_frame_length(fo, frame, i, ev);
    stored = store_in_slot(fo, i, value, name, ev);
  }
  return noticed(frame, name, stored, ev);
}

s_object *set_in_frame_slot(long frame, long i, s_object *value, s_name *name, s_evaluator *ev) {
  if (value == missing_argument)
    S_error_ev(ev, "argument \"%s\" is missing with no default", name->text);
  s_object *fo = frame_pointer(frame, ev);
  if (i < 1 || i > fo->length) return set_in_frame(frame, value, name, ev);
  s_object *stored;
  {
    storage_of here(frame, ev);
    stored = store_in_slot(fo, i, value, name, ev);
  }
  return noticed(frame, name, stored, ev);
}

namespace {

/* store_in_slot out of line, for set_local's cases beyond the usual one. */
__attribute__((noinline)) s_object *store_in_slot_general(s_object *fo, long i, s_object *value, s_name *name,
                                                          s_evaluator *ev) {
  return store_in_slot(fo, i, value, name, ev);
}

}  // namespace

s_object *set_local(long n, s_object *value, s_name *name, s_evaluator *ev) {
  /* The frame is the current one and its storage current: set_in_frame would
   * switch no storage, and the frame object is read directly. */
  s_name_table *t = ev->_f_tables[n];
  if (__builtin_expect(n != ev->_Nframe || n != ev->_cur_frame || n < 1 || !t || value == missing_argument, 0))
    return set_in_frame(n, value, name, ev);
  s_object *fo = s_frame_obj(ev, n);
  long i = static_cast<long>(s_name_slot(name, t));
  /* a slot within the room the slot list has (nothing to allocate) */
  if (__builtin_expect(i < 1 || i > fo->nalloc, 0)) return set_in_frame(n, value, name, ev);
  s_object **slots = fo->value.tree;
  if (fo->length < i) {
    for (long k = fo->length; k < i; k++) slots[k] = unset_variable;
    fo->length = i;
  }
  /* The usual first assignment of a local: a value just computed, held by
   * nobody, with plain data, into a slot still unset; what store_in_slot
   * does for it, without the cases around it. */
  S_arena *a;
  if (slots[i - 1] == unset_variable && !value->frame && value->Type != S_HDR_REFERENCE &&
      (value->name == nullptr || value->name[0] == '\0' || value->name == name->text) && !checking(ev) &&
      (a = plain_arena(value))) {
    compiled_name_assigned(name);
    value->frame = fo;
    if (a->ref_count >= 0) a->ref_count++;
    value->Type = S_HDR_REFERENCE;
    value->name = const_cast<char *>(name->text);
    slots[i - 1] = value;
    return noticed(n, name, value, ev);
  }
  return noticed(n, name, store_in_slot_general(fo, i, value, name, ev), ev);
}

WEAK void data_clear(long, s_evaluator *) {}
WEAK void lock_db_list(s_evaluator *ev) { ev->owns_db_lock = S_TRUE; }
WEAK void unlock_db_list(s_evaluator *ev) { ev->owns_db_lock = S_FALSE; }
WEAK void s_unhashed_removeAll(void) {}

namespace {
// True for an object of class "named" or of a class that extends it.
bool of_named_class(s_object *x) {
  if (!x || !x->Class || !s_named_class) return false;
  if (x->Class == s_named_class) return true;
  return s_named_class->index && isObjectIndex(x, static_cast<int>(s_named_class->index), x->Class);
}
}  // namespace

WEAK s_name_table *named_name_table(s_object *object, s_evaluator *ev) {
  s_object *names = get_names(object);
  if (!names || names->mode == S_MODE_NULL || names->length == 0)
    S_error_ev(ev, "names missing from object to use as substitution list");
  if (names->mode != S_MODE_CHARACTER) names = coevec(names, S_MODE_CHARACTER, 0, 1, ev);
  long n = names->length;
  s_name_table *t = name_table_alloc(n, ev->_cur_frame, ev, 2.5);
  for (long i = 0; i < n; i++) {
    const char *nm = names->value.Char[i] ? names->value.Char[i] : "";
    if (!*nm) S_error_ev(ev, "element %ld of list has empty name: can't make name table", i + 1);
    name_enter(make_name(nm, ev), t, -1, static_cast<s_index>(i + 1), ev);
  }
  return t;
}

WEAK s_name_table *list_name_table(s_object *list, s_evaluator *ev) {
  if (of_named_class(list)) return named_name_table(list, ev);
  long n = list->length;
  s_name_table *t = name_table_alloc(n, ev->_cur_frame, ev, 2.5);
  for (long i = 0; i < n; i++) {
    s_object *el = list->value.tree[i];
    const char *nm = el && el->name ? el->name : "";
    if (!*nm) S_error_ev(ev, "element %ld of list has no name: can't make name table", i + 1);
    name_enter(make_name(nm, ev), t, -1, static_cast<s_index>(i + 1), ev);
  }
  return t;
}

WEAK s_name_table *get_f_def_table(s_object *fun, s_evaluator *) {
  if (!f_def_tables || !fun) return nullptr;
  auto it = f_def_tables->find(fun->value.tree);
  return it == f_def_tables->end() ? nullptr : it->second;
}

WEAK void put_f_def_in_table(s_object *fun, s_object *, s_object *, s_name_table *table, long,
                             s_evaluator *ev) {
  if (!fun || !table) return;
  if (!f_def_tables) f_def_tables = new std::unordered_map<const void *, s_name_table *>();
  /* The table must outlive every call of the function: keep a heap copy. */
  s_name_table *copy = name_table_alloc(-table->tlen, S_FRAME_PERMANENT, ev, table->open_ratio);
  std::memcpy(copy->table, table->table, table->tlen * sizeof(s_name_hash_struct));
  copy->entries = table->entries;
  copy->unhashed = table->unhashed;
  (*f_def_tables)[fun->value.tree] = copy;
}

WEAK char *check_obj(s_object *, s_evaluator *) { return nullptr; }
