/*
 * string_class.cpp — the "string" class: offsets into one shared text
 * buffer, the hash table of distinct texts and the levels table.
 *
 * Design.  The four slots are components of the object in slot order; their
 * positions come from the class's slot table by name, so a library
 * definition with another slot order still works.  When no definition of
 * the class has been read, the class gets a built-in representation with
 * the slots in the order offsets, text, stringTable, levelsTable.
 *
 * Both hash tables are open-addressing tables with a prime number of slots,
 * probing from key mod n in steps of n/2 (n prime, so every slot is
 * visited).  They are plain integer vectors, so they persist inside the
 * objects and are copied and counted like any other data.  A table grows to
 * the next prime above twice its size once it is more than half full; the
 * grown slots are swapped into the table's own header, so every object that
 * holds the header sees the grown table.
 *
 * Nothing shared is written: a slot is written in place only while its data
 * belongs to the object alone, otherwise the object first receives a
 * private copy of that slot (see writable_slot).  Offsets and texts read
 * from an object are checked against the buffer before use, since objects
 * come back from databases and users can set slots directly.
 */
#include "core/memory/string_class.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/builtins/slots.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

long offsets_slot = 1, text_slot = 2, string_table_slot = 3, levels_table_slot = 4;
s_object *empty_string_table = nullptr, *empty_levels_table = nullptr;
s_class *s_string_class = nullptr, *s_indexLookup_class = nullptr, *s_levelsLookup_class = nullptr;

namespace {

constexpr long kStringHeader = 9;  // words before the first slot of a string table
constexpr long kLevelsHeader = 8;  // and of a levels table
constexpr double kOpenRatio = 1.5;
bool class_ready = false;

const char *slot_names[] = {"offsets", "text", "stringTable", "levelsTable"};

const char *name_of_class(const s_object *x, s_evaluator *ev) {
  if (x && x->Class && x->Class->name) return x->Class->name;
  return x ? token_name(x->mode, ev) : "NULL";
}

bool given(const s_object *x) {
  return x && x != S_void && x->mode != S_MODE_MISSING && x->mode != S_MODE_NULL;
}

// Makes a permanent vector: its header and data are never counted or freed.
s_object *permanent(s_object *h) {
  h->frame = cons_frame;
  if (s_has_counted_data(h)) s_data_arena(h->value.Long)->ref_count = -1;
  return h;
}

// The class's representation when no library definition supplied one.
void builtin_representation(s_evaluator *ev) {
  s_class *c = s_string_class;
  long old = set_alloc(S_FRAME_PERMANENT, ev);
  c->slots_table = name_table_alloc(17, S_FRAME_PERMANENT, ev, 1.5);
  c->slot_classes = static_cast<s_class **>(S_ok_calloc(4, sizeof(s_class *), ev));
  c->slot_classes[0] = token_class(S_MODE_INTEGER, ev);
  c->slot_classes[1] = token_class(S_MODE_RAW, ev);
  c->slot_classes[2] = s_indexLookup_class;
  c->slot_classes[3] = s_levelsLookup_class;
  s_object *names = permanent(alcvec(S_MODE_CHARACTER, 4, ev));
  s_object *proto = permanent(alcvec(S_MODE_LIST, 4, ev));
  for (long i = 0; i < 4; i++) {
    s_name *n = make_name(slot_names[i], ev);
    name_enter(n, c->slots_table, -1, static_cast<s_index>(i + 1), ev);
    names->value.Char[i] = const_cast<char *>(n->text);
    s_object *v = permanent(alcvec(i == 1 ? S_MODE_RAW : S_MODE_INTEGER, 0, ev));
    v->Class = i == 2 ? s_indexLookup_class : i == 3 ? s_levelsLookup_class : token_class(v->mode, ev);
    v->name = const_cast<char *>(n->text);
    proto->value.tree[i] = v;
  }
  proto->Class = c;
  // The representation counts as found, so that the class layer does not
  // look for it again in the meta databases and find nothing.
  if (!c->meta_name) {
    c->meta_name = static_cast<char *>(S_ok_calloc(std::strlen(c->name) + 3, 1, ev));
    std::memcpy(c->meta_name, "C#", 2);
    std::memcpy(c->meta_name + 2, c->name, std::strlen(c->name));
  }
  c->Virtual = 0;
  c->slot_names = names;
  c->nslots = 4;
  c->prototype = proto;
  set_alloc(old, ev);
}

// The class is made on first use, and again after the class layer has
// dropped its representation (it does so once the databases are attached).
void ready(s_evaluator *ev) {
  if (!class_ready || !s_string_class->prototype || !s_string_class->slots_table) init_string_class(ev);
}

inline s_int *words(s_object *t) { return t->value.Long; }

// The storage frame new data for an existing vector belongs in.
long frame_of(s_object *h, s_evaluator *ev) {
  if (s_has_counted_data(h)) {
    long f = get_storage_frame(h, ev);
    if (f >= S_FRAME_SESSION && f <= ev->_cur_frame) return f;
  }
  return ev->_cur_frame;
}

// The text at a 1-based offset, checked against the buffer.
const char *text_at(s_object *buffer, s_int offset, const char *what, s_evaluator *ev) {
  if (offset < 1 || offset > buffer->length)
    S_error_ev(ev, "internal error: bad offset in %s (%ld), not between 1 and %ld", what,
               static_cast<long>(offset), buffer->length);
  return reinterpret_cast<const char *>(buffer->value.Long) + offset - 1;
}

// A text buffer must be raw and end with the zero of its last text, so that
// every text read from it stays inside it.
s_object *checked_buffer(s_object *buffer, s_evaluator *ev) {
  if (buffer->mode != S_MODE_RAW)
    S_error_ev(ev, "expected a \"raw\" object as text buffer, not \"%s\"", name_of_class(buffer, ev));
  if (buffer->length > 0 && reinterpret_cast<const char *>(buffer->value.Long)[buffer->length - 1] != 0)
    S_error_ev(ev, "badly formed text buffer: the last text is not terminated");
  return buffer;
}

// Slots (from 0) of a table, after checking that its length matches its header.
long table_slots(s_object *t, long header, s_evaluator *ev) {
  long n = words(t)[1];
  if (words(t)[0] != header || n < 1 || header + 2 * n != t->length) {
    if (header == kStringHeader)
      S_error_ev(ev, "Badly formed string table: not an exact number of entries ");
    S_error_ev(ev, "Badly formed levels table: not an exact number of entries ");
  }
  return n;
}

// A slot component of a string object, checked to exist.
s_object *slot(s_object *x, long pos, s_evaluator *ev) {
  if (!x->value.tree || x->length < pos)
    S_error_ev(ev, "Invalid object from class \"%s\", should have %d slots, has %d", name_of_class(x, ev),
               static_cast<int>(pos), static_cast<int>(x->length));
  return x->value.tree[pos - 1];
}

// The data of component c belongs to the string object x alone.
bool owned(s_object *x, s_object *c, s_evaluator *ev) {
  if (c->frame == cons_frame || c->map) return false;
  if (!s_has_counted_data(c)) return !c->frame;
  long n = get_ref_count(c, ev);
  if (n < 0) return false;
  if (!c->frame) return n == 0;
  return n == 1 && x->frame && c->frame == x->frame && !multiple_ref_count(x, ev);
}

// The slot at pos of x, made x's own: a shared slot is replaced by a copy.
// x itself must already be safe to change.
s_object *writable_slot(s_object *x, long pos, s_evaluator *ev) {
  s_object *c = slot(x, pos, ev);
  if (owned(x, c, ev)) return c;
  s_object *copy = copy_data(c, nullptr, ev);
  copy->Class = c->Class;
  s_set_string_slot(x, pos, copy, ev);
  return x->value.tree[pos - 1];
}

// x made safe to change: a private copy when a frame holds it.
s_object *private_object(s_object *x, s_evaluator *ev) {
  if (!x->frame) return x;
  if (x->Type == S_HDR_REFERENCE) {
    s_copy_if_needed(x, 1, ev);
    return x;
  }
  return copy_lev(x, 0, nullptr, ev);
}

s_object *logical_object(bool v, s_evaluator *ev) { return S_LOGICAL_VECTOR(v ? 1 : 0, ev); }

bool true_flag(s_object *x, s_evaluator *ev) {
  if (!given(x) || x->length < 1) return false;
  if (x->mode == S_MODE_LOGICAL || x->mode == S_MODE_INTEGER)
    return x->value.Long[0] != 0 && x->value.Long[0] != S_INT_NA;
  return logical_value(x, nullptr, ev) != 0;
}

// Places key (with its second word) in the grown slots of a table.
void place(s_int *slots, long n, s_int key, s_int second, long start, s_evaluator *ev) {
  long step = n / 2, i = start % n;
  for (long k = 0; k < n; k++) {
    if (slots[2 * i] == 0) {
      slots[2 * i] = key;
      slots[2 * i + 1] = second;
      return;
    }
    i = (i + step) % n;
  }
  S_error_ev(ev, "internal error: cycle in table on expanding");
}

// Grows a table of either kind; 1 when it grew.
int table_expand(s_object *t, long header, s_evaluator *ev) {
  long s = words(t)[1], e = words(t)[2];
  long num = words(t)[3], den = words(t)[4];
  if (den <= 0) num = 8, den = 4;
  if (s >= e * num / den) return 0;
  long ns = 2 * s;
  nprime(&ns);
  long old_frame = set_alloc(frame_of(t, ev), ev);
  s_object *nv = alcvec(S_MODE_INTEGER, header + 2 * ns, ev);
  set_alloc(old_frame, ev);
  s_int *w = words(nv), *ow = words(t);
  std::memcpy(w, ow, sizeof(s_int) * header);
  w[1] = ns;
  w[2] = 0;
  w[5] = 0;
  for (long i = 0; i < s; i++) {
    s_int key = ow[header + 2 * i];
    if (key <= 0) continue;  // empty or removed
    s_int second = ow[header + 2 * i + 1];
    place(w + header, ns, key, second, header == kStringHeader ? second : key, ev);
    w[2]++;
  }
  // The table's own header takes the grown slots; the old block goes with
  // the temporary header, keeping the count the table's data had.
  long count = s_has_counted_data(t) ? get_ref_count(t, ev) : 0;
  std::swap(t->value, nv->value);
  std::swap(t->nalloc, nv->nalloc);
  std::swap(t->length, nv->length);
  if (count > 0) {
    s_data_arena(t->value.Long)->ref_count = static_cast<int>(count);
    s_data_arena(nv->value.Long)->ref_count = 0;
  }
  return 1;
}

s_object *table_alloc(long size, long frame, s_evaluator *ev, double ratio, long header) {
  return s_table_alloc(size, frame, ev, ratio, header);
}

// The string table of x (built from its buffer when it has none); `own`
// tells whether it is x's slot.
s_object *table_of(s_object *table, s_object *text, bool *own, s_evaluator *ev) {
  if (table->length > kStringHeader - 1) {
    *own = true;
    return table;
  }
  *own = false;
  return text_buffer_to_table(text, ev);
}

// True when x can be taken as a string object: a string object, or data
// whose mode converts to character (atomic data other than raw, also
// inside a structure).
bool stringable(s_object *x, s_evaluator *ev) {
  if (!x) return false;
  if (x->mode > S_MODE_CHARACTER && x->Class == s_string_class) return true;
  long m = x->mode == S_MODE_STRUCTURE ? (x->length > 0 ? Data_mode(x, ev) : -1) : x->mode;
  return m == S_MODE_NULL || (s_is_atomic_mode(m) && m != S_MODE_RAW);
}

bool has_levels(s_object *lt) { return lt && lt->length > kLevelsHeader - 1 && words(lt)[2] > 0; }

}  // namespace

/* ---- class and slots ---- */

// Makes the three classes and learns the slot positions of "string".
void init_string_class(s_evaluator *ev) {
  s_string_class = make_s_class("string", 1, ev);
  s_indexLookup_class = make_s_class("indexLookup", 1, ev);
  s_levelsLookup_class = make_s_class("levelsLookup", 1, ev);
  s_class *c = s_string_class;
  if (!c->meta_name) find_class_rep(c);
  if (!c->slots_table || c->nslots < 4 || !c->prototype) builtin_representation(ev);
  long *where[] = {&offsets_slot, &text_slot, &string_table_slot, &levels_table_slot};
  for (int i = 0; i < 4; i++) {
    long probe = -1;
    long p = static_cast<long>(text_lookup(slot_names[i], &probe, c->slots_table, nullptr, ev));
    if (p <= 0)
      S_error_ev(ev, "internal error in get_class_slots: no \"%s\" slot defined for class \"%s\"",
                 slot_names[i], "string");
    *where[i] = p;
  }
  s_object *proto = c->prototype;
  empty_string_table = proto->value.tree[string_table_slot - 1];
  empty_levels_table = proto->value.tree[levels_table_slot - 1];
  class_ready = true;
}

// True for an object of the class "string" (its strings live in slots).
int is_string_object(s_object *x, s_evaluator *ev) {
  if (!x || x->mode <= S_MODE_CHARACTER || x->mode == S_MODE_RAW || !x->Class || !x->Class->name) return 0;
  if (x->Class->name[0] != 's' || std::strcmp(x->Class->name, "string") != 0) return 0;
  ready(ev);
  return 1;
}

void get_string_slots(s_object *object, s_object **offsets, s_object **text, s_object **string_table,
                      s_object **levels_table) {
  s_evaluator *ev = S_evaluator;
  ready(ev);
  s_object *x = is_string_object(object, ev) ? object : s_any_to_string(object);
  s_object *o = slot(x, offsets_slot, ev), *t = slot(x, text_slot, ev);
  if (o->mode != S_MODE_INTEGER)
    S_error_ev(ev, "expected an \"integer\" object as offsets, not \"%s\"", name_of_class(o, ev));
  checked_buffer(t, ev);
  if (offsets) *offsets = o;
  if (text) *text = t;
  if (string_table) *string_table = slot(x, string_table_slot, ev);
  if (levels_table) *levels_table = slot(x, levels_table_slot, ev);
}

s_object *set_string_slots(s_object *object, s_object *offsets, s_object *text, s_object *string_table,
                           s_object *levels_table, s_evaluator *ev) {
  ready(ev);
  s_object *x = is_string_object(object, ev) ? object : s_any_to_string(object);
  x = private_object(x, ev);
  if (offsets) s_set_string_slot(x, offsets_slot, offsets, ev);
  if (text) s_set_string_slot(x, text_slot, text, ev);
  if (string_table) s_set_string_slot(x, string_table_slot, string_table, ev);
  if (levels_table) s_set_string_slot(x, levels_table_slot, levels_table, ev);
  return x;
}

// One slot replaced through the element setter, with the object seen as a
// plain list for the call so that the setter does not hand it back here.
void s_set_string_slot(s_object *object, long pos, s_object *value, s_evaluator *ev) {
  s_class *cls = object->Class;
  object->Class = s_list_class;
  try {
    set_scalar_element(object, static_cast<int>(pos - 1), value, 1, ev);
  } catch (...) {
    object->Class = cls;
    throw;
  }
  object->Class = cls;
}

s_object *new_string_object(s_object *offsets, s_object *text, s_object *string_table,
                            s_object *levels_table) {
  s_evaluator *ev = S_evaluator;
  ready(ev);
  s_object *proto = s_string_class->prototype;
  s_object *x = alcvec(S_MODE_LIST, proto->length, ev);
  x->Class = s_string_class;
  for (long i = 0; i < proto->length; i++) x->value.tree[i] = proto->value.tree[i];
  auto put = [&](long pos, s_object *v) {
    if (!v || v->length == 0) return;  // empty tables stay the prototype's
    s_object *h = New_vector(ev);
    int type = h->Type;
    *h = *v;
    h->Type = type;
    h->frame = v->frame == cons_frame ? cons_frame : nullptr;
    h->name = proto->value.tree[pos - 1]->name;
    x->value.tree[pos - 1] = h;
  };
  put(offsets_slot, offsets);
  put(text_slot, text);
  put(string_table_slot, string_table);
  put(levels_table_slot, levels_table);
  if (offsets && offsets->length == 0) {
    s_object *h = alcvec(S_MODE_INTEGER, 0, ev);
    h->name = proto->value.tree[offsets_slot - 1]->name;
    x->value.tree[offsets_slot - 1] = h;
  }
  return x;
}

/* ---- string tables ---- */

s_object *s_table_alloc(long size, long frame, s_evaluator *ev, double ratio, long header) {
  ready(ev);
  if (ratio < 1) ratio = kOpenRatio;
  long slots = 17;
  if (size > 16) {
    slots = static_cast<long>(static_cast<double>(size) * ratio * 1.2);
    nprime(&slots);
  }
  long old = set_alloc(frame, ev);
  s_object *t = alcvec(S_MODE_INTEGER, header + 2 * slots, ev);
  set_alloc(old, ev);
  s_int *w = words(t);
  std::memset(w, 0, sizeof(s_int) * static_cast<size_t>(t->length));
  w[0] = header;
  w[1] = slots;
  w[3] = static_cast<s_int>(4 * ratio + 2);
  w[4] = 4;
  w[6] = 2;
  w[7] = header == kStringHeader ? 1 : 0;
  t->Class = s_indexLookup_class;
  return t;
}

s_object *string_table_alloc(long size, long frame, s_evaluator *ev, double ratio) {
  return table_alloc(size, frame, ev, ratio, kStringHeader);
}

s_int char_string_lookup(const char *text, long *probe, s_object *table, s_object *buffer, long *position,
                         s_evaluator *ev) {
  if (table->mode != S_MODE_INTEGER) table = coevec(table, S_MODE_INTEGER, 0, 1, ev);
  if (buffer->mode != S_MODE_RAW) buffer = coevec(buffer, S_MODE_RAW, 0, 1, ev);
  long len = table->length;
  if (position) *position = -1;
  if (len == 0) return 0;
  if (len <= 8) S_error_ev(ev, "Badly formed string table: too short");
  if (len % 2 == 0) S_error_ev(ev, "Badly formed string table: not an exact number of entries ");
  long n = table_slots(table, kStringHeader, ev);
  long pr = probe && *probe >= 0 ? *probe : charmash(text);
  if (probe) *probe = pr;
  const s_int *slots = words(table) + kStringHeader;
  long step = (len - kStringHeader) / 4, i = pr % n, removed = -1;
  if (step < 1) step = 1;
  for (long k = 0; k < n; k++) {
    s_int off = slots[2 * i];
    if (off == 0) {
      if (position) *position = removed >= 0 ? removed : i;
      return 0;
    }
    if (off == -1) {
      if (removed < 0) removed = i;
    } else if (slots[2 * i + 1] == pr && std::strcmp(text_at(buffer, off, "string table", ev), text) == 0) {
      if (position) *position = i;
      return off;
    }
    i = (i + step) % n;
  }
  if (removed < 0) S_error_ev(ev, "string-table full");
  if (position) *position = removed;
  return 0;
}

s_object *char_string_enter(s_object *table, s_object *buffer, const char *text, long probe,
                            long position, s_int offset, s_evaluator *ev) {
  if (table->mode != S_MODE_INTEGER)
    S_error_ev(ev, "expected integer data for string table, not \"%s\"", name_of_class(table, ev));
  if (offset == 0) offset = add_to_text(buffer, text, ev);
  if (probe < 0) probe = charmash(text);
  bool grew = string_table_expand(table, ev) != 0;
  if (grew || position < 0) {
    if (char_string_lookup(text, &probe, table, buffer, &position, ev)) return table;
  }
  long n = table_slots(table, kStringHeader, ev);
  if (position >= n || position < 0)
    S_error_ev(ev, "trying to enter in position %ld of table length %ld", position, n);
  s_int *w = words(table), *at = w + kStringHeader + 2 * position;
  if (at[0] == -1)
    w[5]--;
  else if (at[0] != 0)
    S_error_ev(ev, "internal error: can't enter in occupied spot of string table");
  at[0] = offset;
  at[1] = probe;
  w[2]++;
  return table;
}

int string_table_expand(s_object *table, s_evaluator *ev) {
  if (table->mode != S_MODE_INTEGER)
    S_error_ev(ev, "expected integer data for string table, not \"%s\"", name_of_class(table, ev));
  if (table->length < kStringHeader) S_error_ev(ev, "string table not initialized");
  table_slots(table, kStringHeader, ev);
  return table_expand(table, kStringHeader, ev);
}

s_object *text_buffer_to_table(s_object *buffer, s_evaluator *ev) {
  checked_buffer(buffer, ev);
  long b = buffer->length;
  long size = b > 1000 ? 100 : b < 50 ? 25 : b / 4;
  s_object *t = string_table_alloc(size, ev->_cur_frame, ev, kOpenRatio);
  const char *base = reinterpret_cast<const char *>(buffer->value.Long);
  for (long off = 1; off <= b;) {
    const char *text = base + off - 1;
    t = char_string_enter(t, buffer, text, -1, -1, off, ev);
    off += static_cast<long>(std::strlen(text)) + 1;
  }
  return t;
}

s_int add_to_text(s_object *buffer, const char *text, s_evaluator *ev) {
  if (buffer->mode != S_MODE_RAW)
    S_error_ev(ev, "expected a \"raw\" object as text buffer, not \"%s\"", name_of_class(buffer, ev));
  if (!text) text = "";
  long at = buffer->length;
  append_data(buffer, at, static_cast<long>(std::strlen(text)) + 1, text, ev);
  return at + 1;
}

/* ---- levels tables ---- */

s_object *levels_table_alloc(long size, long frame, s_evaluator *ev, double ratio) {
  s_object *t = table_alloc(size, frame, ev, ratio, kLevelsHeader);
  t->Class = s_levelsLookup_class;
  return t;
}

s_int levels_lookup(s_int offset, s_object *table, long *position, s_evaluator *ev) {
  if (position) *position = -1;
  if (table->mode != S_MODE_INTEGER)
    S_error_ev(ev, "expected integer data for levels table, not \"%s\"", name_of_class(table, ev));
  long len = table->length;
  if (len == 0) return 0;
  if (len <= 7) S_error_ev(ev, "Badly formed string table: too short");
  if (len % 2 == 1) S_error_ev(ev, "Badly formed levels table: not an exact number of entries ");
  long n = table_slots(table, kLevelsHeader, ev);
  if (offset <= 0 || offset == S_INT_NA) return 0;
  const s_int *slots = words(table) + kLevelsHeader;
  long step = (len - kLevelsHeader) / 4, i = offset % n, removed = -1;
  if (step < 1) step = 1;
  for (long k = 0; k < n; k++) {
    s_int key = slots[2 * i];
    if (key == 0) {
      if (position) *position = removed >= 0 ? removed : i;
      return 0;
    }
    if (key == -1) {
      if (removed < 0) removed = i;
    } else if (key == offset) {
      if (position) *position = i;
      return slots[2 * i + 1];
    }
    i = (i + step) % n;
  }
  if (removed < 0) S_error_ev(ev, "internal error: table full");
  if (position) *position = removed;
  return 0;
}

s_object *levels_enter(s_object *table, long position, s_int offset, s_int level, s_evaluator *ev) {
  if (table->mode != S_MODE_INTEGER)
    S_error_ev(ev, "invalid levels table object: expected integer data, not \"%s\"",
               name_of_class(table, ev));
  bool grew = levels_table_expand(table, ev) != 0;
  if (grew || position < 0) {
    if (levels_lookup(offset, table, &position, ev)) return table;
  }
  long n = table_slots(table, kLevelsHeader, ev);
  if (position >= n || position < 0)
    S_error_ev(ev, "trying to enter in position %ld of table length %ld", position, n);
  s_int *w = words(table), *at = w + kLevelsHeader + 2 * position;
  if (at[0] == -1)
    w[5]--;
  else if (at[0] != 0)
    S_error_ev(ev, "internal error: can't enter in occupied spot of levels table");
  at[0] = offset;
  at[1] = level;
  w[2]++;
  return table;
}

int levels_table_expand(s_object *table, s_evaluator *ev) {
  if (table->mode != S_MODE_INTEGER)
    S_error_ev(ev, "expected integer data for levels table, not \"%s\"", name_of_class(table, ev));
  if (table->length < kLevelsHeader) S_error_ev(ev, "string table not initialized");
  table_slots(table, kLevelsHeader, ev);
  return table_expand(table, kLevelsHeader, ev);
}

s_object *add_level_if_new(s_int offset, s_object *table, s_object *object, int *unshared,
                           s_evaluator *ev) {
  long pos;
  if (levels_lookup(offset, table, &pos, ev)) return table;
  if (!*unshared) {
    table = writable_slot(object, levels_table_slot, ev);
    *unshared = 1;
  }
  return levels_enter(table, pos, offset, words(table)[2] + 1, ev);
}

s_object *text_to_levels(s_object *buffer, s_evaluator *ev) {
  checked_buffer(buffer, ev);
  long b = buffer->length;
  long size = b > 1000 ? 100 : b < 50 ? 25 : b / 4;
  s_object *t = levels_table_alloc(size, ev->_cur_frame, ev, kOpenRatio);
  const char *base = reinterpret_cast<const char *>(buffer->value.Long);
  s_int level = 0;
  for (long off = 1; off <= b;) {
    t = levels_enter(t, -1, off, ++level, ev);
    off += static_cast<long>(std::strlen(base + off - 1)) + 1;
  }
  return t;
}

s_object *offsets_to_levels(s_object *offsets, int distinct, s_evaluator *ev) {
  if (offsets->mode != S_MODE_INTEGER)
    S_error_ev(ev, "expected an \"integer\" object as offsets, not \"%s\"", name_of_class(offsets, ev));
  long n = offsets->length;
  s_object *t = levels_table_alloc(std::min(n, 1000L), ev->_cur_frame, ev, kOpenRatio);
  s_int next = 0;
  for (long i = 0; i < n; i++) {
    s_int off = offsets->value.Long[i];
    if (!distinct) next++;  // the level is the position of the first occurrence
    if (off == S_INT_NA || off <= 0) continue;
    long pos;
    if (levels_lookup(off, t, &pos, ev)) continue;
    t = levels_enter(t, pos, off, distinct ? ++next : next, ev);
  }
  return t;
}

s_object *character_to_levels(s_object *object, s_object *levels, s_evaluator *ev) {
  s_object *lev = levels->mode == S_MODE_CHARACTER ? levels : coevec(levels, S_MODE_CHARACTER, 0, 1, ev);
  s_object *text, *st;
  get_string_slots(object, nullptr, &text, &st, nullptr);
  bool own;
  st = table_of(st, text, &own, ev);
  bool text_private = false, table_private = !own;
  s_object *t = levels_table_alloc(lev->length, ev->_cur_frame, ev, kOpenRatio);
  for (long i = 0; i < lev->length; i++) {
    const char *s = lev->value.Char[i];
    if (!s) s = "";
    if (s == s_na_string) continue;
    long probe = -1, pos;
    s_int off = char_string_lookup(s, &probe, st, text, &pos, ev);
    if (!off) {
      // A level that no string has yet: its text joins the buffer.
      if (!text_private) {
        text = writable_slot(object, text_slot, ev);
        text_private = true;
      }
      if (!table_private) {
        st = writable_slot(object, string_table_slot, ev);
        table_private = true;
      }
      off = add_to_text(text, s, ev);
      st = char_string_enter(st, text, s, probe, pos, off, ev);
    }
    long lpos;
    if (!levels_lookup(off, t, &lpos, ev)) t = levels_enter(t, lpos, off, i + 1, ev);
  }
  return t;
}

s_object *levels_to_character(s_object *table, s_object *buffer) {
  s_evaluator *ev = S_evaluator;
  if (table->length < kLevelsHeader) return alcvec(S_MODE_CHARACTER, 0, ev);
  long n = table_slots(table, kLevelsHeader, ev);
  long e = words(table)[2];
  s_object *r = alcvec(S_MODE_CHARACTER, e, ev);
  const s_int *slots = words(table) + kLevelsHeader;
  for (long i = 0; i < n; i++) {
    s_int off = slots[2 * i], lev = slots[2 * i + 1];
    if (off <= 0) continue;
    if (off > buffer->length)
      S_error_ev(ev, "internal error: bad offset in levels_table (%ld), not between 1 and %ld",
                 static_cast<long>(off), buffer->length);
    if (lev < 1 || lev > e)
      S_error_ev(ev, "internal error: bad level in levels_table (%ld), not between 1 and %ld",
                 static_cast<long>(lev), e);
    r->value.Char[lev - 1] = c_s_cpy(reinterpret_cast<const char *>(buffer->value.Long) + off - 1, ev);
  }
  return r;
}

/* ---- conversions ---- */

s_object *s_character_to_string(s_object *x, s_object *unique, s_object *levels, s_object *na_text) {
  s_evaluator *ev = S_evaluator;
  ready(ev);
  if (is_string_object(x, ev)) x = s_string_to_character(x);
  else if (x->mode != S_MODE_CHARACTER) x = coevec(x, S_MODE_CHARACTER, 0, 1, ev);
  bool uniq = true_flag(unique, ev);
  const char *na = nullptr;
  if (given(na_text) && na_text->length > 0) {
    s_object *t = na_text->mode == S_MODE_CHARACTER ? na_text : coevec(na_text, S_MODE_CHARACTER, 0, 1, ev);
    if (t->value.Char[0] != s_na_string) na = t->value.Char[0];
  }
  long n = x->length;
  s_object *offsets = alcvec(S_MODE_INTEGER, n, ev);
  s_object *text = alcvec(S_MODE_RAW, uniq ? 4 : std::max(2 * n, 1L), ev);
  text->length = 0;  // room kept for the texts to come
  s_object *table = uniq ? string_table_alloc(std::min(n, 100L), ev->_cur_frame, ev, kOpenRatio) : nullptr;
  for (long i = 0; i < n; i++) {
    const char *s = x->value.Char[i];
    if (!s) s = "";
    if (s == s_na_string || (na && std::strcmp(s, na) == 0)) {
      offsets->value.Long[i] = S_INT_NA;
      continue;
    }
    if (uniq) {
      long probe = -1, pos;
      s_int off = char_string_lookup(s, &probe, table, text, &pos, ev);
      if (!off) {
        off = add_to_text(text, s, ev);
        table = char_string_enter(table, text, s, probe, pos, off, ev);
      }
      offsets->value.Long[i] = off;
    } else {
      offsets->value.Long[i] = add_to_text(text, s, ev);
    }
  }
  s_object *r = new_string_object(offsets, text, table, nullptr);
  if (given(levels) && levels->length > 0) r = set_string_levels(r, levels);
  return r;
}

s_object *s_string_to_character(s_object *x) {
  s_evaluator *ev = S_evaluator;
  s_object *o, *text;
  get_string_slots(x, &o, &text, nullptr, nullptr);
  s_object *r = alcvec(S_MODE_CHARACTER, o->length, ev);
  for (long i = 0; i < o->length; i++) {
    s_int off = o->value.Long[i];
    r->value.Char[i] = off == S_INT_NA ? s_na_string : c_s_cpy(text_at(text, off, "string object", ev), ev);
  }
  return r;
}

// A structure whose data part is a string object (a matrix of strings, say),
// as a new structure header with a character data part; other objects as
// they are.  The original structure is left untouched.
s_object *s_string_data_to_character(s_object *x) {
  s_evaluator *ev = S_evaluator;
  if (!x || x->mode != S_MODE_STRUCTURE || x->length < 1 || !x->value.tree[0] ||
      !is_string_object(x->value.tree[0], ev))
    return x;
  s_object *r = alcvec(S_MODE_STRUCTURE, x->length, ev);
  for (long i = 0; i < x->length; i++) r->value.tree[i] = x->value.tree[i];
  r->Class = x->Class;
  r->name = x->name;
  s_object *d = s_string_to_character(x->value.tree[0]);
  d->name = x->value.tree[0]->name;
  r->value.tree[0] = d;
  return r;
}

s_object *s_any_to_string(s_object *x) {
  s_evaluator *ev = S_evaluator;
  ready(ev);
  if (is_string_object(x, ev)) return x;
  if (x->mode == S_MODE_STRUCTURE && given(get_levels(x, ev))) return s_factor_to_string(x);
  if (!stringable(x, ev)) S_error_ev(ev, "can't coerce object of class \"%s\" to string", name_of_class(x, ev));
  s_object *c = x->mode == S_MODE_CHARACTER ? x : coevec(x, S_MODE_CHARACTER, 0, 1, ev);
  return s_character_to_string(c, logical_object(true, ev), nullptr, nullptr);
}

s_object *s_factor_to_string(s_object *x) {
  s_evaluator *ev = S_evaluator;
  ready(ev);
  if (is_string_object(x, ev)) return x;
  s_object *levels = get_levels(x, ev);
  if (!given(levels)) S_error_ev(ev, "this doesn't look like a factor: no levels attribute");
  long dm = Data_mode(x, ev);
  if (!(dm == S_MODE_LOGICAL || dm == S_MODE_INTEGER || dm == S_MODE_SINGLE || dm == S_MODE_NUMERIC))
    S_error_ev(ev, "this doesn't look like a factor: can't get integer indices");
  s_object *codes = coevec(x, S_MODE_INTEGER, 0, 1, ev);
  if (!stringable(levels, ev)) S_error_ev(ev, "internal error: levels attribute can't be coerced to \"string\"");
  s_object *lev = s_any_to_string(levels);
  s_object *lo;
  get_string_slots(lev, &lo, nullptr, nullptr, nullptr);
  s_object *table = offsets_to_levels(lo, 1, ev);
  s_object *o = alcvec(S_MODE_INTEGER, codes->length, ev);
  long nlev = lo->length;
  for (long i = 0; i < codes->length; i++) {
    s_int c = codes->value.Long[i];
    if (c == S_INT_NA) {
      o->value.Long[i] = S_INT_NA;
      continue;
    }
    if (c < 1 || c > nlev)
      S_error_ev(ev, "invalid index value in factor: index %ld at position %ld", static_cast<long>(c), i + 1);
    o->value.Long[i] = lo->value.Long[c - 1];
  }
  return set_string_slots(lev, o, nullptr, nullptr, table, ev);
}

s_object *set_string_table(s_object *x) {
  s_evaluator *ev = S_evaluator;
  ready(ev);
  x = private_object(is_string_object(x, ev) ? x : s_any_to_string(x), ev);
  s_object *text;
  get_string_slots(x, nullptr, &text, nullptr, nullptr);
  s_object *o = writable_slot(x, offsets_slot, ev);
  s_object *table = string_table_alloc(std::min(o->length, 100L), ev->_cur_frame, ev, kOpenRatio);
  for (long i = 0; i < o->length; i++) {
    s_int off = o->value.Long[i];
    if (off == S_INT_NA) continue;
    const char *s = text_at(text, off, "string object", ev);
    long probe = -1, pos;
    s_int first = char_string_lookup(s, &probe, table, text, &pos, ev);
    if (first)
      o->value.Long[i] = first;  // equal texts share the first one's offset
    else
      table = char_string_enter(table, text, s, probe, pos, off, ev);
  }
  s_set_string_slot(x, string_table_slot, table, ev);
  return x;
}

s_object *do_new_levels(s_object *object, s_object *levels, long kind, s_evaluator *ev) {
  s_object *o, *text;
  get_string_slots(object, &o, &text, nullptr, nullptr);
  switch (kind) {
    case 0: return levels;
    case 1: return offsets_to_levels(o, 1, ev);
    case 2: return text_to_levels(text, ev);
    case 3: return offsets_to_levels(o, 0, ev);
    case 5: levels = s_string_to_character(levels); [[fallthrough]];
    case 4: return character_to_levels(object, levels, ev);
    default:
      S_error_ev(ev, "invalid replacement for levels: should be character, string or integer code from 0 to %d", 1);
  }
}

s_object *do_standard_levels(s_object *object, s_evaluator *ev) {
  // The object and its slots hold one more reference during the call, so
  // that the call's frame, binding and releasing its argument, neither
  // changes nor frees them (the object may be a temporary of our own).
  std::vector<S_arena *> raised;
  auto raise = [&](s_object *h) {
    if (!h || h->frame == cons_frame || h->map || !s_has_counted_data(h)) return;
    S_arena *a = s_data_arena(h->value.Long);
    if (a->ref_count < 0) return;
    a->ref_count++;
    raised.push_back(a);
  };
  raise(object);
  for (long i = 0; s_has_components(object->mode) && i < object->length; i++) raise(object->value.tree[i]);
  auto lower = [&] {
    for (S_arena *a : raised)
      if (a->ref_count > 0) a->ref_count--;
  };
  s_object *r;
  try {
    r = eval(CALL_1("standardLevels", CALL_1("quote", object)), ev);
  } catch (...) {
    lower();
    throw;
  }
  lower();
  return r;
}

s_object *set_string_levels(s_object *object, s_object *levels) {
  s_evaluator *ev = S_evaluator;
  ready(ev);
  s_object *x = private_object(is_string_object(object, ev) ? object : s_any_to_string(object), ev);
  s_object *lt;
  get_string_slots(x, nullptr, nullptr, nullptr, &lt);
  if (lt->length < kLevelsHeader && levels && levels->mode == S_MODE_LOGICAL && levels->length == 1 &&
      levels->value.Long[0] == 1)
    levels = do_standard_levels(x, ev);
  long kind;
  if (is_string_object(levels, ev)) {
    kind = 5;
  } else if (levels && levels->mode == S_MODE_CHARACTER) {
    kind = 4;
  } else {
    kind = 0;
    if (given(levels) && levels->length > 0 && s_is_atomic_mode(levels->mode)) {
      s_object *k = coevec(levels, S_MODE_INTEGER, 0, 1, ev);
      kind = k->value.Long[0];
      if (kind == S_INT_NA || kind < 0 || kind > 3)
        S_error_ev(ev, "invalid replacement for levels: should be character, string or integer code from 0 to %d", 1);
    }
    levels = empty_levels_table;
  }
  s_object *table = do_new_levels(x, levels, kind, ev);
  s_set_string_slot(x, levels_table_slot, table, ev);
  return x;
}

s_object *get_string_levels(s_object *object) {
  s_evaluator *ev = S_evaluator;
  s_object *o, *text, *st, *lt;
  get_string_slots(object, &o, &text, &st, &lt);
  if (lt->length < kLevelsHeader || (words(lt)[2] == 0 && o->length > 0)) lt = text_to_levels(text, ev);
  long n = lt->length >= kLevelsHeader ? table_slots(lt, kLevelsHeader, ev) : 0;
  long e = n ? words(lt)[2] : 0;
  s_object *lo = alcvec(S_MODE_INTEGER, e, ev);
  const s_int *slots = n ? words(lt) + kLevelsHeader : nullptr;
  for (long i = 0; i < n; i++) {
    s_int off = slots[2 * i], lev = slots[2 * i + 1];
    if (off <= 0) continue;
    if (off > text->length)
      S_error_ev(ev, "internal error: bad offset in levels_table (%ld), not between 1 and %ld",
                 static_cast<long>(off), text->length);
    if (lev < 1 || lev > e)
      S_error_ev(ev, "internal error: bad level in levels_table (%ld), not between 1 and %ld",
                 static_cast<long>(lev), e);
    lo->value.Long[lev - 1] = off;
  }
  return new_string_object(lo, text, st, lt);
}

/* ---- matching ---- */

s_object *s_match_strings(s_object *object, s_object *other, s_object *add_flag) {
  s_evaluator *ev = S_evaluator;
  ready(ev);
  bool add = true_flag(add_flag, ev);
  s_object *o, *text, *st, *lt;
  get_string_slots(object, &o, &text, &st, &lt);
  bool other_string = is_string_object(other, ev);
  if (other_string) {
    s_object *oo, *ot;
    get_string_slots(other, &oo, &ot, nullptr, nullptr);
    if (other == object || (ot->value.Long == text->value.Long && ot->length == text->length)) return oo;
  }
  s_object *chars = other_string ? s_string_to_character(other)
                    : other->mode == S_MODE_CHARACTER ? other
                                                      : coevec(other, S_MODE_CHARACTER, 0, 1, ev);
  long m = chars->length;
  s_object *codes = alcvec(S_MODE_INTEGER, m, ev);
  if (st->length <= kStringHeader - 1) {
    if (!add)
      S_error_ev(ev, "need to add a string table in the string object before lookups make sense, no way to match the strings");
    text = writable_slot(object, text_slot, ev);
    for (long i = 0; i < m; i++) {
      const char *s = chars->value.Char[i];
      codes->value.Long[i] = s == s_na_string ? S_INT_NA : add_to_text(text, s ? s : "", ev);
    }
    return codes;
  }
  bool unshared = false;
  int levels_unshared = 0;
  bool levels = has_levels(lt);
  for (long i = 0; i < m; i++) {
    const char *s = chars->value.Char[i];
    if (!s) s = "";
    if (s == s_na_string) {
      codes->value.Long[i] = S_INT_NA;
      continue;
    }
    long probe = -1, pos;
    s_int off = char_string_lookup(s, &probe, st, text, &pos, ev);
    if (!off && add) {
      if (!unshared) {
        text = writable_slot(object, text_slot, ev);
        st = writable_slot(object, string_table_slot, ev);
        unshared = true;
      }
      off = add_to_text(text, s, ev);
      st = char_string_enter(st, text, s, probe, pos, off, ev);
      if (levels) lt = add_level_if_new(off, lt, object, &levels_unshared, ev);
    }
    codes->value.Long[i] = off ? off : S_INT_NA;
  }
  return codes;
}

s_object *s_match_char_string(s_object *x, s_object *table, s_object *nomatch) {
  s_evaluator *ev = S_evaluator;
  ready(ev);
  s_object *tab = s_any_to_string(table);
  s_object *o, *text, *st, *lt;
  get_string_slots(tab, &o, &text, &st, &lt);
  bool own;
  st = table_of(st, text, &own, ev);
  if (!has_levels(lt)) lt = offsets_to_levels(o, 0, ev);
  long strings = 0;
  for (long i = 0; i < o->length; i++) strings += o->value.Long[i] != S_INT_NA;
  if (words(lt)[2] < strings)
    S_warning_ev(ev, "duplicate strings in table: matching levels refer to unique(table)");
  if (!nomatch || nomatch->length != 1 || !s_is_atomic_mode(nomatch->mode) || nomatch->mode == S_MODE_CHARACTER ||
      nomatch->mode == S_MODE_RAW)
    S_error_ev(ev, "the nomatch argument should be a single number, or NA");
  s_int miss = coevec(nomatch, S_MODE_INTEGER, 0, 1, ev)->value.Long[0];
  s_object *chars = is_string_object(x, ev) ? s_string_to_character(x)
                    : x->mode == S_MODE_CHARACTER ? x
                                                  : coevec(x, S_MODE_CHARACTER, 0, 1, ev);
  s_object *r = alcvec(S_MODE_INTEGER, chars->length, ev);
  for (long i = 0; i < chars->length; i++) {
    const char *s = chars->value.Char[i];
    s_int lev = 0;
    if (s != s_na_string) {
      long probe = -1, pos;
      s_int off = char_string_lookup(s ? s : "", &probe, st, text, &pos, ev);
      if (off) lev = levels_lookup(off, lt, &pos, ev);
    }
    r->value.Long[i] = lev ? lev : miss;
  }
  return r;
}

/* ---- subsets ---- */

s_object *do_subset_string(s_object *offsets, s_object *object) {
  s_evaluator *ev = S_evaluator;
  s_object *text, *st, *lt;
  get_string_slots(object, nullptr, &text, &st, &lt);
  if (offsets->mode != S_MODE_INTEGER) offsets = coevec(offsets, S_MODE_INTEGER, 0, 1, ev);
  if (lt->length > kLevelsHeader - 1 && (lt->Class == s_indexLookup_class || lt->Class == s_levelsLookup_class))
    return new_string_object(offsets, text, st, lt);
  // Compaction rewrites the offsets: they must be this subset's own.
  if (offsets->frame || (s_has_counted_data(offsets) && get_ref_count(offsets, ev) != 0))
    offsets = copy_data(offsets, nullptr, ev);
  subset_string_text(offsets, &text, &st, ev);
  return new_string_object(offsets, text, st, nullptr);
}

void subset_string_text(s_object *offsets, s_object **text, s_object **table, s_evaluator *ev) {
  s_object *st = *table, *buf = *text;
  long count = offsets->length;
  if (st->length < kStringHeader) return;
  long n = table_slots(st, kStringHeader, ev);
  if (n < 100 || words(st)[2] < 10 * count) return;
  // The parent's buffer is large and mostly unused here: keep only the
  // selected texts.
  long size = std::min(count, 100L);
  s_object *nt = alcvec(S_MODE_RAW, std::max(size * 4, 4L), ev);
  nt->length = 0;
  s_object *ntab = string_table_alloc(size, ev->_cur_frame, ev, kOpenRatio);
  for (long i = 0; i < count; i++) {
    s_int off = offsets->value.Long[i];
    if (off == S_INT_NA) continue;
    const char *s = text_at(buf, off, "string object", ev);
    long probe = -1, pos;
    s_int found = char_string_lookup(s, &probe, ntab, nt, &pos, ev);
    if (!found) {
      found = add_to_text(nt, s, ev);
      ntab = char_string_enter(ntab, nt, s, probe, pos, found, ev);
    }
    offsets->value.Long[i] = found;
  }
  *text = nt;
  *table = ntab;
}

/* ---- level indices ---- */

s_object *s_maybe_levels_index(s_object *x, int with_levels, int make, s_evaluator *ev) {
  ready(ev);
  if (is_string_object(x, ev) || !given(get_levels(x, ev))) {
    if (!stringable(x, ev))
      S_error_ev(ev, "can't interpret object (class \"%s\") as string", name_of_class(x, ev));
    s_object *s = s_any_to_string(x);
    s_object *o, *text, *st, *lt;
    get_string_slots(s, &o, &text, &st, &lt);
    if (!(lt->length >= 3 && words(lt)[2] != 0)) {
      if (!make) return nullptr;
      lt = character_to_levels(s, do_standard_levels(s, ev), ev);
      get_string_slots(s, &o, &text, &st, nullptr);  // the buffer may have grown
    }
    s_object *r = alcvec(S_MODE_INTEGER, o->length, ev);
    long missing = 0;
    s_object *lookup = nullptr;
    for (long i = 0; i < o->length; i++) {
      s_int off = o->value.Long[i], lev = 0;
      if (off != S_INT_NA) {
        long pos;
        lev = levels_lookup(off, lt, &pos, ev);
        if (!lev) {
          // Equal texts stored twice have one offset in the levels table:
          // find the first copy of this text and take its level.
          if (!lookup) {
            bool own;
            lookup = table_of(st, text, &own, ev);
          }
          long probe = -1;
          s_int first = char_string_lookup(text_at(text, off, "string object", ev), &probe, lookup, text, &pos, ev);
          if (first && first != off) lev = levels_lookup(first, lt, &pos, ev);
        }
        if (!lev) missing++;
      }
      r->value.Long[i] = lev ? lev : S_INT_NA;
    }
    if (missing) S_warning_ev(ev, "generated NA's (%ld) in forming levels indices", missing);
    if (with_levels) set_levels(r, levels_to_character(lt, text), ev);  // gives back the levels, r takes them
    return r;
  }
  s_object *data = x->mode == S_MODE_STRUCTURE ? x_data_slot(x, nullptr, ev) : x;
  return coevec(data, S_MODE_INTEGER, 0, 1, ev);
}

s_object *s_levels_index(s_object *x, s_object *with_levels) {
  s_evaluator *ev = S_evaluator;
  return s_maybe_levels_index(x, true_flag(with_levels, ev), 1, ev);
}

long count_string_offsets(s_object *x, s_evaluator *ev) {
  s_object *v = x->mode == S_MODE_INTEGER ? x : coevec(x, S_MODE_INTEGER, 0, 1, ev);
  std::unordered_set<s_int> seen(static_cast<size_t>(v->length));
  for (long i = 0; i < v->length; i++) seen.insert(v->value.Long[i]);
  return static_cast<long>(seen.size());
}

/* ---- .Call entries of the S library ---- */

s_object *s_set_string_table(s_object *x) { return set_string_table(x); }

s_object *s_set_string_levels(s_object *x, s_object *levels) { return set_string_levels(x, levels); }

s_object *s_get_string_levels(s_object *x) { return get_string_levels(x); }

s_object *s_string_length(s_object *x) {
  s_object *o;
  get_string_slots(x, &o, nullptr, nullptr, nullptr);
  return S_INTEGER_VECTOR(o->length, S_evaluator);
}
