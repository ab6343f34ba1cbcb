/*
 * class.cpp — class records and the table of all classes.
 *
 * A record is made once per class name, zeroed in the permanent storage,
 * and entered in All_classes once names exist; indexed classes are also
 * listed in Classes_structs by index.  The built-in classes are made first
 * so that their indices are fixed.
 *
 * Definitions are read lazily: the first use of a class looks for "C#name"
 * in the session meta database and then in the meta database of each
 * search position; the first definition found wins (a required library's
 * definition wins over a chapter's).  Everything derived from a definition
 * (slot table, prototype, validity, paths) is kept in the permanent frame,
 * so a class stays usable while databases come and go; s_unset_class
 * clears a record so that the next use reads the definition again.
 */
#include "core/evaluator/signals.h"
#include "core/evaluator/classes/class.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/memory/string_class.h"
#include "core/builtins/call_builders.h"
#include "core/builtins/lists.h"
#include "core/builtins/object_util.h"
#include "core/databases/db_read.h"
#include "core/databases/db_table.h"
#include "core/databases/db_write.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/classes/verify.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/startup.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"
#include "core/memory/refcount.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/parse/tokens.h"

// Maps a class name to its record, stored as the entry's value through a cast. It is null until
// classes_init allocates it, and until then get_s_class finds nothing.
s_name_table *All_classes = nullptr;
// Classes_structs, oldInheritance and oldAsChar are parallel arrays addressed by class index minus
// one. give_index grows them together, so one index is valid in all three.
s_class **Classes_structs = nullptr;
long nClassesDefined = 0;
long max_class_structs = 0;
long path_table_multiplier = 10000;
s_class s_name_class;
s_class *s_common_class = nullptr;
s_class *s_ANY_class = nullptr;
s_class *s_virtual_class = nullptr;
s_class *s_CLASS_class = nullptr;
s_class *bltin_classes[7];
s_class *s_list_class = nullptr;
s_class *s_structure_class = nullptr;
s_class *s_named_class = nullptr;
s_class *s_replace_class = nullptr;
// Each entry is either null or a null-terminated array of the superclasses of an old-style class,
// nearest first, without the class itself.
s_class ***oldInheritance = nullptr;
// Each entry is either null or a permanent character vector that starts with the class's own name
// and goes on with its superclasses. For the first class of a vector it also serves as the mark
// that registration finished.
s_object **oldAsChar = nullptr;
// The cached answer of s_get_classes_def, rebuilt when its length no longer equals
// nClassesDefined.
s_object *Classes_vector = nullptr;
// Set when s_unset_class cleared a record; while it is set, s_get_classes_def checks each record
// instead of using the cached vector.
int Classes_unset = 0;

namespace {
// The order matters: classes_init picks entries 0, 2 and 6 by position. The empty string ends the
// loop, and the seven names before it fill bltin_classes exactly.
const char *bltin_class_names[] = {"ANY", "UNSET", "VIRTUAL", "UNKNOWN", "GENERIC", "missing",
                                   "CLASS", ""};

// Gives a record the next class index, growing the index array as needed.
void give_index(s_class *c, s_evaluator *ev) {
  // Capacity starts at 50 and doubles, so the 51st class brings it to 100 and the 101st to 200.
  // All arrays must be enlarged before the new index is used.
  if (nClassesDefined >= max_class_structs) {
    long n = max_class_structs ? 2 * max_class_structs : 50;
    auto grow = [&](auto *&array) {
      using T = std::remove_reference_t<decltype(*array)>;
      auto *fresh = static_cast<T *>(S_ok_calloc(static_cast<size_t>(n), sizeof(T), ev));
      if (array) {
        // Only the old capacity is copied; the entries beyond it stay zero from the allocation.
        std::memcpy(fresh, array, static_cast<size_t>(max_class_structs) * sizeof(T));
        S_ok_free(array, ev);
      }
      array = fresh;
    };
    grow(Classes_structs);
    grow(oldInheritance);
    grow(oldAsChar);
    max_class_structs = n;
  }
  // Indices start at 1, so that 0 in a zeroed record means "no index yet". The first class gets
  // index 1 and array position 0.
  c->index = static_cast<int>(++nClassesDefined);
  Classes_structs[c->index - 1] = c;
  oldInheritance[c->index - 1] = nullptr;
  oldAsChar[c->index - 1] = nullptr;
  // Testing for equality rather than "at least" gives the warning once, when the count reaches the
  // limit.
  if (nClassesDefined == path_table_multiplier)
    S_warning_ev(ev, "Very large number of classes (%d); some tables may get confused!",
                 static_cast<int>(nClassesDefined));
}
}  // namespace

// Looks a record up without making one. Null means an unknown name, a null name or a table that
// does not exist yet.
s_class *get_s_class(const char *name, s_evaluator *ev) {
  if (!All_classes || !name) return nullptr;
  long probe = -1;
  return reinterpret_cast<s_class *>(text_lookup(name, &probe, All_classes, nullptr, ev));
}

// Finds or makes the record of a name, so a name in the table keeps one record and pointers to it
// can be compared. Before the storage and the table exist, the record gets its own copy of the
// name and is not entered here, so the caller must keep the pointer.
s_class *make_s_class(const char *name, int want_index, s_evaluator *ev) {
  s_class *c = get_s_class(name, ev);
  if (!c) {
    c = static_cast<s_class *>(S_ok_calloc(1, sizeof(s_class), ev));
    if (storage_initialized && All_classes) {
      s_name *n = make_name(name, ev);
      c->name = const_cast<char *>(n->text);
      name_enter(n, All_classes, -1, reinterpret_cast<s_index>(c), ev);
    } else {
      size_t len = std::strlen(name);
      c->name = static_cast<char *>(S_ok_calloc(len + 1, 1, ev));
      std::memcpy(c->name, name, len);
    }
    c->name_length = static_cast<int>(std::strlen(name));
    c->database = -1;
  }
  // A record first made without an index, as slot classes are, can be given one by a later call.
  // An index already given is kept.
  if (want_index && c->index == 0) give_index(c, ev);
  return c;
}

// Fills the fixed record of name objects without allocating anything, so it does not depend on the
// storage or the class table. classes_init later overwrites it with a full record that has an
// index.
void init_name_class(void) {
  std::memset(&s_name_class, 0, sizeof s_name_class);
  s_name_class.name = const_cast<char *>("name");
  s_name_class.name_length = 4;
  s_name_class.database = -1;
}

// Makes the start-up classes in a fixed order, which fixes their indices. The table has to come
// first, since make_s_class enters a record only when the table exists.
void classes_init(s_evaluator *ev) {
  if (!All_classes) All_classes = name_table_alloc(50, S_FRAME_PERMANENT, ev, 1.5);
  for (int i = 0; bltin_class_names[i][0]; i++) bltin_classes[i] = make_s_class(bltin_class_names[i], 1, ev);
  s_ANY_class = bltin_classes[0];
  s_virtual_class = bltin_classes[2];
  s_CLASS_class = bltin_classes[6];
  // "name": its record is copied into the fixed record of name objects.
  s_class *name_cls = make_s_class("name", 1, ev);
  s_name_class = *name_cls;
  name_enter(make_name("name", ev), All_classes, -1, reinterpret_cast<s_index>(&s_name_class), ev);
  const char *more[] = {"function", "()<-", "semanticMethod", "matrix", "array", "ts",
                        "category", "named", "default", "vector"};
  for (const char *n : more) make_s_class(n, 1, ev);
  s_named_class = get_s_class("named", ev);
  s_list_class = make_s_class("list", 1, ev);
  s_structure_class = make_s_class("structure", 1, ev);
  // The token tables must exist before token_classes_init runs, so they are made here unless that
  // has already happened.
  if (!tok_names) token_tables_init(ev);
  token_classes_init(ev);
  const char *after[] = {"classRepresentation", "methodsGeneric", "methodRef", "database",
                         "attached", "quit", "regularExpression", "threadLock"};
  for (const char *n : after) make_s_class(n, 1, ev);
  if (!s_replace_class) s_replace_class = make_s_class("()<-", 1, ev);
  // "COMMON" gets no index and starts out virtual with Verify set. find_class_rep looks for no
  // definition of it, and unset_class_rep leaves its Verify alone.
  if (!s_common_class) {
    s_common_class = make_s_class("COMMON", 0, ev);
    s_common_class->Virtual = 1;
    s_common_class->Verify = 1;
  }
}

/* ------------------------------------------------------------------ */
/* Reading definitions                                                 */

namespace {

using namespace vsub;

// Joins two strings in allocated storage. find_class_rep keeps the result as meta_name, which
// unset_class_rep frees.
char *perm_text(const char *a, const char *b, s_evaluator *ev) {
  size_t la = std::strlen(a), lb = std::strlen(b);
  char *t = static_cast<char *>(S_ok_calloc(la + lb + 1, 1, ev));
  std::memcpy(t, a, la);
  std::memcpy(t + la, b, lb);
  return t;
}

// The meta databases in search order: the session's, then each position's.
std::vector<long> meta_slots(s_evaluator *ev) {
  // The order of the result decides which definition is met first. A database may be listed twice,
  // once as the session's and once at a search position; find_class_rep passes over such a repeat.
  std::vector<long> v;
  if (session_meta_index >= -1 && db_entry(session_meta_index)) v.push_back(session_meta_index);
  for (long i = 0; i < ev->_end_search_data; i++) {
    long m = ev->_meta_data_index[i];
    if (m >= -1 && db_entry(m)) v.push_back(m);
  }
  return v;
}

s_object *read_meta(const char *name, long slot, s_evaluator *ev) {
  return read_in_db(make_name(name, ev), slot, 1, 1, ev);
}

// The character data of a vector (a "named" structure's data part).
s_object *char_data(s_object *x, s_evaluator *ev) {
  // Null gives null, and an object of mode NULL comes back unchanged, so a caller that needs
  // characters must still check the mode. Anything else that is not character is coerced.
  if (!x) return nullptr;
  s_object *d = is_structure(x) ? x_data_slot(x, nullptr, ev) : x;
  if (d->mode == S_MODE_NULL) return d;
  return d->mode == S_MODE_CHARACTER ? d : coevec(d, S_MODE_CHARACTER, 0, 1, ev);
}

bool is_recursive(s_object *x) { return x && s_has_components(x->mode); }

// Builds three views of the slots: name to position, position to class and position to name.
// r->nslots must be set before the call, since it sizes all of them.
void make_class_slots_table(s_class *r, s_object *names, s_object *classes, s_evaluator *ev) {
  long n = r->nslots;
  // The tables outlive the current evaluation, so allocation is switched to the permanent frame
  // and switched back at the end.
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  r->slots_table = name_table_alloc(n < 8 ? 8 : n, S_FRAME_PERMANENT, ev, 1.5);
  r->slot_classes = static_cast<s_class **>(S_ok_calloc(static_cast<size_t>(n), sizeof(s_class *), ev));
  r->slot_names = alcvec(S_MODE_CHARACTER, n, ev);
  for (long i = 0; i < n; i++) {
    s_name *nm = make_name(names->value.Char[i], ev);
    // Slot positions are entered from 1, so the first slot is stored as 1 and its class sits at
    // slot_classes[0].
    name_enter(nm, r->slots_table, -1, i + 1, ev);
    r->slot_names->value.Char[i] = const_cast<char *>(nm->text);
    // A slot with no class name given is treated as "ANY", which accepts every value. Slot classes
    // are made without an index; find_class_rep gives one when the class is first needed.
    const char *cn = classes && i < classes->length ? classes->value.Char[i] : "ANY";
    r->slot_classes[i] = make_s_class(cn, 0, ev);
  }
  set_perm_ref(r->slot_names, cons_frame, ev);
  set_alloc(prev, ev);
}

// The prototype of class r from the proposed object p (a private copy).
void make_class_prototype(s_class *r, s_object *p, s_evaluator *ev) {
  // Works in three steps on a copy: the object is brought to a list-like form with one element per
  // slot, element names are cleared, and each element is fitted to its slot's class. Only the
  // finished result is copied to permanent storage. The slot tables must already be built.
  long n = r->nslots;
  p = copy_data(p, nullptr, ev);
  if (n > 0) {
    // A "named" structure carries its names as an extra component, so only its data part can be
    // matched to the slots.
    if (p->Class == s_named_class && is_structure(p)) p = copy_data(x_data_slot(p, nullptr, ev), nullptr, ev);
    if (!is_recursive(p)) {
      S_warning_ev(ev, "For class \"%s\" with %ld slots, prototype should be a recursive object, not \"%s\": coerced to \"list\"",
                   r->name, n, class_name(p));
      // With 3 slots, a numeric vector of length 3 becomes a list of three elements, one per slot.
      // A vector of any other length goes whole into the first slot of a new list.
      if (p->length == n) {
        p = coevec(p, S_MODE_LIST, 0, 1, ev);
      } else {
        s_object *l = alcvec(S_MODE_LIST, n, ev);
        l->value.tree[0] = p;
        if (n != 1)
          S_warning_ev(ev, "In class \"%s\", inconsistent number of slots vs prototype; only the first slot set",
                       r->name);
        p = l;
      }
    }
    // Only an object that was already recursive can still have the wrong length here, since the
    // coercion above gives exactly n elements.
    if (p->length != n) {
      S_warning_ev(ev, "class \"%s\" has %ld slots, prototype of length %ld (changed to %ld)", r->name, n,
                   p->length, n);
      set_length2(p, n, ev);
    }
    for (long i = 0; i < n; i++) {
      s_object *e = p->value.tree[i];
      if (e && e->name && *e->name) {
        // The name is cleared on a header put in the element's place, not on the element itself,
        // which other objects may also hold.
        s_object *h = share_header(e, ev);
        h->name = s_empty_string;
        p->value.tree[i] = h;
      }
    }
    // Fitting elements to classes may read other definitions and convert objects, so it is left
    // out until the system is initialized.
    if (Initialized) {
      for (long i = 0; i < n; i++) {
        s_object *e = p->value.tree[i];
        s_class *k = r->slot_classes[i];
        if (!e || e->Class == k || k == s_ANY_class) continue;
        // Virtual == 2 marks a class whose own prototype is being computed. A class "node" with a
        // slot of class "node" meets itself here in that state, and its definition must not be
        // read again.
        if (k->Virtual != 2 && !k->meta_name) find_class_rep(k);
        const char *sn = r->slot_names->value.Char[i];
        // The element belongs to a class that extends the slot's class, so it is reduced to the
        // slot's class. If that fails, the element is kept as it is after a warning.
        if (k->index && k->Virtual != 2 && isObjectIndex(e, k->index, e->Class)) {
          s_object *c = s_as_class(e, k, 0);
          if (!c)
            S_warning_ev(ev, "internal error in element %ld of prototype for \"%s\": couldn't convert \"%s\" to \"%s\"",
                         i + 1, r->name, class_name(e), k->name);
          else
            p->value.tree[i] = c;
        } else if (!k->index || k->Virtual == 2) {
          S_warning_ev(ev, "internal error in element %ld of prototype for \"%s\": class \"%s\" for slot \"%s\" undefined, can't verify prototype slot",
                       i + 1, r->name, k->name, sn);
        } else if (k->Virtual != 1 || k->prototype) {
          // The classes are unrelated, so a conversion is tried and a new object of the slot's
          // class is the fallback. A virtual class without a prototype does not get here, as it
          // offers nothing to build the fallback from.
          s_object *c = s_as_class(e, k, 0);
          if (!c) {
            S_warning_ev(ev, "class \"%s\", slot \"%s\", incompatible prototype slot \"%s\" for \"%s\", used the \"%s\" prototype",
                         r->name, sn, class_name(e), k->name, k->name);
            c = new_S_object(k);
          }
          p->value.tree[i] = c;
        }
      }
    }
  }
  r->prototype = permanent_copy(p, ev);
}

// Recognizes a function whose body is just TRUE, such as function(object) TRUE, whether the body
// is the name TRUE or a logical constant. The body is the last element of a function object.
// take_definition stores no validity for such a function, so it need not be called.
bool body_is_true(s_object *f) {
  if (!f || f->mode != S_MODE_FUNCTION || f->length < 1) return false;
  s_object *b = f->value.tree[f->length - 1];
  if (b->mode == S_MODE_NAME) return std::strcmp(b->value.name, "TRUE") == 0;
  return b->mode == S_MODE_LOGICAL && b->length == 1 && b->value.Long[0] == 1;
}

const char *db_label(long slot) {
  s_db_entry *d = db_entry(slot);
  return d && d->name ? d->name : "";
}

// Takes the definition `def` (from database `slot`) into record r.
void take_definition(s_class *r, s_object *def, long slot, s_evaluator *ev) {
  // The definition is a list read by position: 0 slots, 1 contains, 2 virtual, 4 prototype, 5
  // validity, 6 access and, when present, 7 slot names. find_class_rep has already checked that it
  // has at least seven elements.
  r->database = static_cast<int>(slot);
  s_object *e1 = def->value.tree[0];
  long n = null_value(e1) ? 0 : char_data(e1, ev)->length;
  if (r->nslots > 0 && r->nslots != n)
    S_warning_ev(ev, "No. of slots in class \"%s\" changed from %d to %ld; (existing objects may cause problems)",
                 r->name, r->nslots, n);
  r->nslots = static_cast<int>(n);
  if (n >= 1) {
    // An eighth element gives the slot names explicitly; a shorter definition carries them as the
    // names of its slots element.
    s_object *names = def->length > 7 ? char_data(def->value.tree[7], ev) : char_data(get_names(e1), ev);
    if (!names || names->mode != S_MODE_CHARACTER || names->length != n) {
      S_warning_ev(ev, "Invalid slots names for class \"%s\", using 1:%ld", r->name, n);
      names = alcvec(S_MODE_CHARACTER, n, ev);
      // Without usable names the slots are called "1", "2" and so on, so every slot still has a
      // distinct name.
      for (long i = 0; i < n; i++) names->value.Char[i] = const_cast<char *>(intern(std::to_string(i + 1).c_str(), ev));
    }
    make_class_slots_table(r, names, char_data(e1, ev), ev);
  }
  // Marks the prototype as under construction, so that make_class_prototype does not enter this
  // class again through one of its slots. The final value is set below, once the prototype exists.
  r->Virtual = 2;
  try {
    make_class_prototype(r, def->value.tree[4], ev);
  } catch (...) {
    r->Virtual = 1;  // no longer being computed; left without a prototype
    throw;
  }
  s_object *virt = def->value.tree[2];
  if (is_structure(virt)) virt = x_data_slot(virt, nullptr, ev);
  // Replaces the temporary 2 with 1 for a virtual class and 0 for a concrete one. Anything but a
  // logical vector starting with true counts as concrete.
  r->Virtual = virt->mode == S_MODE_LOGICAL && virt->length > 0 && virt->value.Long[0] == 1;
  s_object *val = def->value.tree[5];
  r->validity = nullptr;
  if (!null_value(val) && val->length > 0 && val->mode == S_MODE_FUNCTION && !body_is_true(val))
    r->validity = permanent_copy(val, ev);
  s_object *acc = def->value.tree[6];
  r->access = null_value(acc) ? nullptr : permanent_copy(char_data(acc, ev), ev);
  make_class_as_char(r);
  // s_unset_class sets this to 2, and s_get_classes_def leaves out records in that state. Taking a
  // definition puts the class back on the list.
  r->complete = 1;
  s_object *contains = def->value.tree[1];
  // Inheritance paths come last, when the slots, prototype and Virtual of the record are settled.
  if (!null_value(contains) && contains->length > 0) add_contained_paths(r, contains, S_FRAME_PERMANENT, ev);
}

// The elements point at the records' own name text rather than at copies. The vector is permanent,
// so it can be kept in oldAsChar and Classes_vector.
s_object *perm_strings(const std::vector<s_class *> &v, s_evaluator *ev) {
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *r = alcvec(S_MODE_CHARACTER, static_cast<long>(v.size()), ev);
  for (size_t i = 0; i < v.size(); i++) r->value.Char[i] = v[i]->name;
  set_perm_ref(r, cons_frame, ev);
  set_alloc(prev, ev);
  return r;
}

// A character vector as the deparser writes it in short form (at most 40
// characters): "a" for one name, c("a", "b") for several.
std::string short_deparse(const std::vector<const char *> &v) {
  // An empty vector gives c(). A text of 41 characters is cut to its first 37 plus three dots,
  // which makes exactly 40.
  std::string r;
  for (size_t j = 0; j < v.size(); j++) r += std::string(j ? ", \"" : "\"") + v[j] + "\"";
  if (v.size() != 1) r = "c(" + r + ")";
  if (r.size() > 40) r = r.substr(0, 37) + "...";
  return r;
}

/* Refuses, before any class is made, a vector whose paths the class tables
 * could not hold: each distinct name that has neither a definition nor
 * paths yet will extend every distinct name after it. */
void check_old_paths_room(s_object *v, s_evaluator *ev) {
  // Repeated names count once, as do_old_classes drops repeats too. The views in the set point
  // into v's own strings, which stay in place during the call.
  std::unordered_set<std::string_view> names;
  std::vector<const char *> order;
  names.reserve(static_cast<size_t>(std::min<long>(v->length, 1L << 20)));
  for (long i = 0; i < v->length; i++) {
    const char *t = v->value.Char[i] ? v->value.Char[i] : "";
    if (names.insert(std::string_view(t)).second) order.push_back(t);
  }
  long n = static_cast<long>(order.size()), need = 0;
  for (long i = 0; i < n; i++) {
    s_class *c = get_s_class(order[static_cast<size_t>(i)], ev);
    // Four new classes a, b, c, d need 3 + 2 + 1 + 0 = 6 paths. If b already has a prototype or
    // paths, its 2 are not counted and the need is 4.
    if (!c || !(c->prototype || c->contains)) need += n - 1 - i;
  }
  long room = s_class_paths_room();
  if (need <= room) return;
  // When the tables are empty, or the need is beyond their total size, the number in use explains
  // nothing, so the message leaves it out.
  if (room == S_MAX_CLASS_PATHS || need > S_MAX_CLASS_PATHS)
    S_error_ev(ev, "old-style class vector too long: its %ld classes would need %ld inheritance paths; the class tables hold at most %ld",
               n, need, static_cast<long>(S_MAX_CLASS_PATHS));
  S_error_ev(ev, "old-style class vector too long: its %ld classes would need %ld inheritance paths; the class tables hold at most %ld and %ld are in use",
             n, need, static_cast<long>(S_MAX_CLASS_PATHS), static_cast<long>(S_MAX_CLASS_PATHS) - room);
}

/* The contains lists that give old-style classes their paths: for the
 * classes of one vector, class i's list holds one empty integer element
 * per class after it, named by it, so each is a plain inclusion at the base
 * distance in the order of the vector.  The lists are read once, when the
 * paths are made, and kept by nothing: one set of elements, one per class
 * of the vector, serves the lists of all its classes, in the current
 * storage frame (not one element per pair, for ever). */
struct old_contains_lists {
  s_object *list = nullptr;                // the list of the class asked last
  std::vector<s_object *> elements;        // element j is named by class j
};

void make_old_contains(s_class *c, const std::vector<s_class *> &cls, size_t i, old_contains_lists &lists,
                       s_evaluator *ev) {
  // The last class of the vector has no superclasses and so needs no list.
  if (i + 1 >= cls.size()) return;
  if (!lists.list) {
    // The list is allocated once at full size and refilled for each class. For a, b, c it holds b
    // and c for class a, then only c for class b.
    lists.list = alcvec(S_MODE_LIST, static_cast<long>(cls.size()), ev);
    lists.elements.assign(cls.size(), nullptr);
  }
  s_object *l = lists.list;
  long n = 0;
  for (size_t j = i + 1; j < cls.size(); j++) {
    s_object *&e = lists.elements[j];
    if (!e) {
      e = alcvec(S_MODE_INTEGER, 0, ev);
      e->name = cls[j]->name;
    }
    l->value.tree[n++] = e;
  }
  // Shortens the shared list to the elements just filled, so that leftovers from a longer earlier
  // list are not read as superclasses.
  l->length = n;
  add_contained_paths(c, l, S_FRAME_PERMANENT, ev);
}

// Puts the record back to its undefined state but keeps the record, its name and its index, so
// pointers held by objects and tables stay valid. Clearing meta_name is what makes the next use
// read the definition again. Tables allocated by hand are freed, while objects such as the
// prototype are only let go.
void unset_class_rep(s_class *r, s_evaluator *ev) {
  if (r->meta_name) S_ok_free(r->meta_name, ev);
  r->meta_name = nullptr;
  if (r->slots_table) name_table_free(r->slots_table, ev);
  r->slots_table = nullptr;
  if (r->slot_classes) S_ok_free(r->slot_classes, ev);
  r->slot_classes = nullptr;
  r->nslots = 0;
  r->slot_names = nullptr;
  r->vec = nullptr;
  r->prototype = nullptr;
  r->validity = nullptr;
  r->access = nullptr;
  r->database = -1;
  r->Virtual = 0;
  if (r != s_common_class) r->Verify = 0;
  // The paths have to be released while contains still says where they begin.
  if (r->contains) unset_paths(r, r->contains);
  r->contains = 0;
}

}  // namespace

// Reads the definition of a class and returns 1 if one was found, otherwise 0. All meta databases
// are examined before anything is taken into the record, because a later one may still replace the
// first choice.
int find_class_rep(s_class *r) {
  s_evaluator *ev = S_evaluator;
  // With no search list yet, it returns before meta_name is set, so a later use tries again.
  if (!ev || ev->_end_search_data < 1 || !r) return 0;
  // Callers test meta_name to see whether a class was looked up. Setting it before the search
  // stops a class that refers to itself from starting a second search, and also means that a class
  // without a definition is not searched for each time.
  if (!r->meta_name) r->meta_name = perm_text("C#", r->name, ev);
  if (!r->index) make_s_class(r->name, 1, ev);
  r->prototype = nullptr;
  s_object *def = nullptr;
  long def_slot = -100;
  if (r != s_common_class) {
    std::string vname = std::string("V#") + r->name;
    for (long slot : meta_slots(ev)) {
      s_object *obj = read_meta(r->meta_name, slot, ev);
      if (!obj) continue;
      if (obj->mode != S_MODE_LIST || obj->length < 7)
        S_error_ev(ev, "The meta-object defining class \"%s\" is not a valid clss representation", r->name);
      // A "V#" object turns verification on if it lies in any database that also has a definition
      // of the class, even when that definition is not the one chosen.
      if (read_meta(vname.c_str(), slot, ev)) r->Verify = 1;
      if (def) {
        // The same database listed twice is no conflict, so it is passed over without a warning.
        if (slot == def_slot) continue;
        bool quiet = ev->_S_options && ev->_S_options->S_conflicts_ok > 0;
        s_db_entry *now = db_entry(slot), *was = db_entry(def_slot);
        // A required library replaces a choice that is not required. With a chapter at position 1
        // and required libraries at 2 and 3, the definition at 2 wins, since the one at 3 meets a
        // choice that is already required.
        if (now && was && now->required && !was->required) {
          if (!quiet)
            S_warning_ev(ev, "multiple definitions for class \"%s\"; using library \"%s\" rather than chapter \"%s\"",
                         r->name, db_label(slot), db_label(def_slot));
          // S_conflicts_ok only silences the warnings; which definition wins does not depend on
          // it.
          def = obj;
          def_slot = slot;
        } else if (!quiet) {
          S_warning_ev(ev, "multiple definitions for class \"%s\"; using chapter \"%s\" rather than \"%s\"", r->name,
                       db_label(def_slot), db_label(slot));
        }
        continue;
      }
      def = obj;
      def_slot = slot;
    }
  }
  if (def) {
    take_definition(r, def, def_slot, ev);
    return 1;
  }
  // Basic classes of the modes have objects of their own: they stay concrete.
  bool basic = token_class_mode(r, ev) >= 0;
  // A class known by name alone is treated as virtual, since there is no prototype to make objects
  // from. It may still be an old-style class with registered superclasses.
  if (!basic) r->Virtual = 1;
  if (Initialized && !basic) find_old_class(r);
  return 0;
}

// Gives the record with its definition looked up. The result is a usable record even when no
// definition exists.
s_class *make_class_and_rep(const char *name) {
  s_class *c = make_s_class(name, 1, S_evaluator);
  if (!c->meta_name) find_class_rep(c);
  return c;
}

// Made once and cached in vec, so the vector is shared by all who ask and must not be changed.
// unset_class_rep drops it.
s_object *make_class_as_char(s_class *c) {
  if (c->vec) return c->vec;
  s_evaluator *ev = S_evaluator;
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
  v->value.Char[0] = c->name;
  set_perm_ref(v, cons_frame, ev);
  set_alloc(prev, ev);
  c->vec = v;
  return v;
}

// Gives the whole old-style vector when one is registered, otherwise just the class's own name.
s_object *old_is_classes(s_class *c) {
  if (c->index > 0 && oldAsChar && oldAsChar[c->index - 1]) return oldAsChar[c->index - 1];
  return make_class_as_char(c);
}

// An index out of range gives null, as does a class without old-style superclasses. The array ends
// at a null pointer and belongs to the table.
s_class **get_old_inheritance(long index) {
  if (index < 1 || index > nClassesDefined || !oldInheritance) return nullptr;
  return oldInheritance[index - 1];
}

// The first database holding a "COld#" vector for the class decides; later ones are not looked at.
// Without one, the class stands alone and only its own name vector is made.
void find_old_class(s_class *r) {
  s_evaluator *ev = S_evaluator;
  std::string name = std::string("COld#") + r->name;
  for (long slot : meta_slots(ev)) {
    s_object *v = read_meta(name.c_str(), slot, ev);
    if (v) {
      do_old_classes(v);
      return;
    }
  }
  make_class_as_char(r);
}

// Registers an old-style class vector: each class inherits from those after it. For c("a", "b",
// "c"), a gets b and c, b gets c, and c gets none. Classes with a prototype have a real definition
// and keep it.
void do_old_classes(s_object *v) {
  s_evaluator *ev = S_evaluator;
  v = char_data(v, ev);
  if (!v || v->length < 1) return;
  s_class *first = make_s_class(v->value.Char[0], 1, ev);
  s_object *had = oldAsChar[first->index - 1];
  // The test is on length alone: a stored vector at least as long as this one means the first
  // class is already done. This keeps repeated use of the same class vector cheap.
  if (had && had->length >= v->length) return;
  check_old_paths_room(v, ev);
  // A site may watch old-style classes through an S function of this name.
  s_object *check = get_data("checkOldClass", ev);
  if (check && check->mode == S_MODE_FUNCTION) Eval(CALL_1_F(check, copy_data(v, nullptr, ev)), ev->_Nframe, ev);
  std::vector<s_class *> cls;
  std::unordered_set<s_class *> seen;
  for (long i = 0; i < v->length; i++) {
    s_class *c = make_s_class(v->value.Char[i], 1, ev);
    // The first occurrence keeps its place, so c("a", "b", "a") is registered as a, b. Without
    // this, a would be its own superclass.
    if (!seen.insert(c).second) {
      S_warning_ev(ev, "Duplicate old-style class, \"%s\", ignored in inheritance", c->name);
      continue;
    }
    cls.push_back(c);
  }
  for (s_class *c : cls) {
    if (SignalPending) process_signal();  // no class is half read here
    // All definitions are read before the loop below, which relies on prototype to tell defined
    // classes from old-style ones. The read can come back into this function through
    // find_old_class.
    if (!c->meta_name) find_class_rep(c);
  }
  old_contains_lists lists;
  bool new_first = false;  // the first class's superclasses were set now
  for (size_t i = 0; i < cls.size(); i++) {
    // Each class is registered whole (its superclasses, then its paths), so
    // an interrupt between two leaves every class registered so far sound.
    if (SignalPending) process_signal();
    s_class *c = cls[i];
    if (c->prototype) continue;
    std::vector<s_class *> supers(cls.begin() + static_cast<long>(i) + 1, cls.end());
    s_class **old = oldInheritance[c->index - 1];
    if (old) {
      bool same = true;
      size_t k = 0;
      // The loop runs to the end of the old array even after a mismatch, so that k ends as its
      // length. That length must then equal the number of new superclasses.
      for (; old[k]; k++) same = same && k < supers.size() && old[k] == supers[k];
      same = same && k == supers.size();
      if (same) continue;
      std::vector<s_class *> full(cls.begin() + static_cast<long>(i), cls.end());
      s_object *was = oldAsChar[c->index - 1];
      std::vector<const char *> wn;
      for (long j = 0; was && j < was->length; j++) wn.push_back(was->value.Char[j]);
      std::vector<const char *> fn;
      for (s_class *f : full) fn.push_back(f->name);
      std::string a = short_deparse(wn), b = short_deparse(fn);
      S_warning_ev(ev, "old-style inheritance for class \"%s\" was %s; latest version, %s, will be used", c->name,
                   a.c_str(), b.c_str());
      // The old array is freed only here, after the warning, and its entry is replaced a few lines
      // below.
      S_ok_free(old, ev);
    }
    // The one extra zeroed entry is the null pointer that ends the array.
    auto **arr = static_cast<s_class **>(S_ok_calloc(supers.size() + 1, sizeof(s_class *), ev));
    for (size_t k = 0; k < supers.size(); k++) arr[k] = supers[k];
    oldInheritance[c->index - 1] = arr;
    if (i == 0) new_first = true;
    // Later classes get their vector at once. The first is held back, because its vector makes the
    // length test at the top of this function skip the rest.
    if (i > 0) {
      std::vector<s_class *> full(cls.begin() + static_cast<long>(i), cls.end());
      oldAsChar[c->index - 1] = perm_strings(full, ev);
    }
    if (!c->contains) make_old_contains(c, cls, i, lists, ev);
  }
  // The first class's vector, which says the whole vector is registered,
  // is stored last: a registration interrupted on the way is taken up
  // again (classes already done being passed over) when the vector comes
  // next.
  s_class *c0 = cls.empty() ? nullptr : cls[0];
  if (c0 && !c0->prototype) {
    s_object *&had0 = oldAsChar[c0->index - 1];
    // new_first matters when the lengths agree although the superclasses changed. With c("a", "b",
    // "a"), v has length 3 but only 2 classes are registered, so a stored vector of length 2
    // passes the entry test and would not be replaced on length alone.
    if (!had0 || had0->length < static_cast<long>(cls.size()) || new_first) had0 = perm_strings(cls, ev);
  }
}

// An old class attribute may be a structure whose "inheritance" component holds further classes,
// possibly nested. The recursion joins them in order: data "a" with inheritance c("b", "c") gives
// "a", "b", "c".
s_object *all_classes(s_object *x) {
  s_evaluator *ev = S_evaluator;
  if (x->mode == S_MODE_CHARACTER) return x;
  if (is_structure(x)) {
    s_object *d = char_data(x_data_slot(x, nullptr, ev), ev);
    s_object *inh = xact_comp(x, make_name("inheritance", ev), ev);
    if (!inh) return d;
    s_object *rest = all_classes(inh);
    s_object *r = alcvec(S_MODE_CHARACTER, d->length + rest->length, ev);
    for (long i = 0; i < d->length; i++) r->value.Char[i] = d->value.Char[i];
    for (long i = 0; i < rest->length; i++) r->value.Char[d->length + i] = rest->value.Char[i];
    return r;
  }
  return coevec(x, S_MODE_CHARACTER, 0, 1, ev);
}

// Picks a class from the attributes present, tried in the order .Dim, .Label, .Tsp, .Names, with
// "structure" as the default. An object with both .Dim and .Label is therefore handled as an
// array.
void infer_structure_class(s_object *x) {
  s_evaluator *ev = S_evaluator;
  x->Class = s_structure_class;
  s_object *dim = xact_comp(x, make_name(".Dim", ev), ev);
  if (dim) {
    // The class is set here only when make_valid_array returns zero: a .Dim of length 2 gives
    // "matrix", any other length "array".
    if (!make_valid_array(x, 1, nullptr, nullptr, ev))
      x->Class = make_s_class(dim->length == 2 ? "matrix" : "array", 1, ev);
  } else if (xact_comp(x, make_name(".Label", ev), ev)) {
    make_valid_category(x);
  } else if (xact_comp(x, make_name(".Tsp", ev), ev)) {
    make_valid_ts(x);
  } else if (x->length == 2 && xact_comp(x, make_name(".Names", ev), ev)) {
    // Length 2 means data and names and nothing else. A further attribute leaves the object a
    // plain "structure".
    x->Class = s_named_class;
  }
}

// Moves an old-style object to the present form in place: the "class" attribute becomes the class
// in the header. Without that attribute, the class follows from the other attributes or from the
// mode.
void s_modernize_class(s_object *x) {
  s_evaluator *ev = S_evaluator;
  if (is_structure(x)) {
    long pos = x_which_comp(make_name("class", ev), x, ev);
    if (pos > 0) {
      s_object *v = all_classes(x->value.tree[pos - 1]);
      if (!v || v->length < 1) S_error_ev(ev, "invalid old-style class attribute");
      // The vector must be registered before the attribute is removed, since afterwards only its
      // first name is left on the object.
      do_old_classes(v);
      x->Class = make_s_class(v->value.Char[0], 0, ev);
      del_comp(x, pos, ev);
      return;
    }
    infer_structure_class(x);
    return;
  }
  if (x->mode == S_MODE_NAME) return;
  x->Class = token_class(x->mode, ev);
}

// Works in place and goes down into all components, so the object given must be one the caller may
// change. The stack guard is there because nesting can be deep.
s_object *make_old(s_object *x) {
  stack_guard("make_old");
  // The old dump format knows only old-style classes: a class with slots is
  // written as a list with the slot names as element names, and a virtual
  // class without prototype as a "class" attribute holding the old class
  // vector, the object itself of the header class "COMMON".
  s_evaluator *ev = S_evaluator;
  if (!x) return x;
  // element names go on the elements' own headers, as the old form keeps them
  if (x->mode == S_MODE_STRUCTURE) make_old_names(x);
  s_class *c = x->Class;
  s_class *bc = token_class(x->mode, ev);
  if (c && c != s_common_class) {
    if (c->index && !c->meta_name) find_class_rep(c);
    if (c->Virtual != 1 || c->prototype || c == bc) {
      if (c->nslots > 0 && s_has_components(x->mode)) {
        // The slot names must be written before the class is replaced, since c is what supplies
        // them. An object of a class without slots keeps its class.
        insert_slot_names(x, c);
        x->Class = bc;
      }
    } else {
      // Noted before set_attr, which can turn a plain vector into a structure whose first
      // component is the former data. That component may still carry class c and is given the
      // class of its mode, so the class is recorded on the outer object only.
      bool was_structure = is_structure(x);
      if (c != s_structure_class) set_attr(x, "class", old_is_classes(c), ev);
      if (!was_structure && is_structure(x) && x->length > 0) {
        s_object *d = x->value.tree[0];
        if (d && d->Class == c) d->Class = token_class(d->mode, ev);
      }
      x->Class = s_common_class;
    }
  }
  if (s_has_components(x->mode))
    for (long i = 0; i < x->length; i++)
      if (x->value.tree[i]) make_old(x->value.tree[i]);
  return x;
}

// Looks only in the session meta database, not along the search list as find_class_rep does.
s_object *metaGet0(const char *name) {
  s_evaluator *ev = S_evaluator;
  return db_table_lookup(make_name(name, ev), session_meta_index, ev);
}

void D_C(void) {
  s_evaluator *ev = S_evaluator;
  std::string s;
  for (long i = 0; i < nClassesDefined; i++) s += std::string("\"") + Classes_structs[i]->name + "\" ";
  S_show_message_ev(ev, "n= %d, frame = %ld\n%s\n", static_cast<int>(nClassesDefined),
                    static_cast<long>(ev->_cur_frame), s.c_str());
}

// Clears four basic classes after "vector" has been looked up, so that each one already read is
// read again at its next use. It does nothing when there is no class table.
void classes_init2(s_evaluator *ev) {
  if (!All_classes) return;
  make_class_and_rep("vector");
  s_object *v = alcvec(S_MODE_CHARACTER, 4, ev);
  const char *names[] = {"string", "structure", "array", "matrix"};
  for (int i = 0; i < 4; i++) v->value.Char[i] = const_cast<char *>(vsub::intern(names[i], ev));
  s_unset_class(v);
}

// Gives the search position, counted from 1, of the database that defines the class, or NA when
// the class has no prototype or its database is at no search position.
s_object *s_find_class(s_object *name) {
  s_evaluator *ev = S_evaluator;
  s_object *r = alcvec(S_MODE_INTEGER, 1, ev);
  r->value.Long[0] = S_INT_NA;
  s_class *c = make_s_class(string_value(name, ev), 1, ev);
  if (!c->meta_name) find_class_rep(c);
  if (!c->prototype || c->database < -1) return r;
  for (long i = 0; i < ev->_end_search_data; i++)
    if (ev->_meta_data_index[i] == c->database) r->value.Long[0] = i + 1;
  return r;
}

s_object *s_get_classes_def(void) {
  s_evaluator *ev = S_evaluator;
  // Cleared classes are left out of the answer, which is then built afresh and not cached. Once no
  // record is marked as cleared, the flag is dropped and the cached vector is used again.
  if (Classes_unset) {
    long n = 0;
    for (long i = 0; i < nClassesDefined; i++)
      if (Classes_structs[i]->complete != 2) n++;
    if (n < nClassesDefined) {
      s_object *r = alcvec(S_MODE_CHARACTER, n, ev);
      long k = 0;
      for (long i = 0; i < nClassesDefined; i++)
        if (Classes_structs[i]->complete != 2) r->value.Char[k++] = Classes_structs[i]->name;
      return r;
    }
    Classes_unset = 0;
  }
  // Classes are added but not removed, so an equal length means that the cached vector is still
  // complete.
  if (!Classes_vector || Classes_vector->length != nClassesDefined) {
    std::vector<s_class *> all(Classes_structs, Classes_structs + nClassesDefined);
    Classes_vector = perm_strings(all, ev);
  }
  return Classes_vector;
}

// Writes a record back as a definition list, with elements in the positions that take_definition
// reads. Objects taken from the record are copied, so changing the result does not change the
// class.
s_object *get_class_def(s_object *name) {
  s_evaluator *ev = S_evaluator;
  s_class *c = make_class_and_rep(string_value(name, ev));
  s_object *r = alcvec(S_MODE_LIST, 7, ev);
  s_object *sc = alcvec(S_MODE_CHARACTER, c->nslots, ev);
  for (long i = 0; i < c->nslots; i++) sc->value.Char[i] = c->slot_classes[i]->name;
  if (c->nslots > 0) {
    s_object *sn = copy_data(c->slot_names, nullptr, ev);
    set_names(sc, sn, ev);
  }
  r->value.tree[0] = sc;
  long np = 0;
  // contains is a position counted from 1, with 0 for none, so subtracting 1 gives -1 for a class
  // without paths and the loop does not run. The chain is walked once to count and once to fill.
  for (long p = c->contains - 1; p >= 0; p = path_data[p].next) np++;
  s_object *cl = alcvec(S_MODE_LIST, np, ev);
  long k = 0;
  for (long p = c->contains - 1; p >= 0; p = path_data[p].next, k++) {
    s_path_info &pi = path_data[p];
    s_object *e;
    // A path with functions of its own is written as a list of test, coerce and replace, with NULL
    // for those not set. The standard test is a placeholder and counts as not set.
    if (pi.Coerce || pi.Replace || (pi.Test && pi.Test != standardIsTest_dummy)) {
      e = alcvec(S_MODE_LIST, 3, ev);
      s_object *fs[3] = {pi.Test == standardIsTest_dummy ? nullptr : pi.Test, pi.Coerce, pi.Replace};
      const char *fn[3] = {"test", "coerce", "replace"};
      for (int j = 0; j < 3; j++) {
        s_object *f = fs[j] ? copy_data(fs[j], nullptr, ev) : alcvec(S_MODE_NULL, 0, ev);
        f->name = const_cast<char *>(vsub::intern(fn[j], ev));
        e->value.tree[j] = f;
      }
    } else if (pi.Dist < 0) {
      e = alcvec(S_MODE_NULL, 0, ev);
    } else if (pi.Offset == -1) {
      // An offset of -1 means that the path goes through another class, so that class's name is
      // written. Otherwise the integer offset of the included slots is given.
      e = STRING_VECTOR(pi.First ? pi.First->name : "", ev);
    } else {
      e = S_INTEGER_VECTOR(pi.Offset, ev);
    }
    e->name = pi.To->name;
    cl->value.tree[k] = e;
  }
  r->value.tree[1] = cl;
  // Only 1 counts as virtual; the temporary 2 of a prototype under construction is reported as
  // false.
  r->value.tree[2] = S_LOGICAL_VECTOR(c->Virtual == 1, ev);
  r->value.tree[3] = alcvec(S_MODE_NULL, 0, ev);
  r->value.tree[4] = c->prototype ? copy_data(c->prototype, nullptr, ev) : alcvec(S_MODE_NULL, 0, ev);
  r->value.tree[5] = c->validity ? copy_data(c->validity, nullptr, ev) : alcvec(S_MODE_NULL, 0, ev);
  r->value.tree[6] = c->access ? copy_data(c->access, nullptr, ev) : alcvec(S_MODE_CHARACTER, 0, ev);
  const char *en[7] = {"slots", "contains", "virtual", "", "prototype", "validity", "access"};
  for (int j = 0; j < 7; j++) {
    // An element that already has a name gets a header of its own first, so that renaming it does
    // not touch the object it came from.
    if (r->value.tree[j]->name && *r->value.tree[j]->name) r->value.tree[j] = vsub::share_header(r->value.tree[j], ev);
    r->value.tree[j]->name = const_cast<char *>(vsub::intern(en[j], ev));
  }
  r->Class = make_s_class("classRepresentation", 1, ev);
  return r;
}

// Clears only classes that have been looked up, never makes a record, and skips the string class.
// Unlike s_unset_class, it does not mark the classes as removed, so s_get_classes_def goes on
// listing them.
void forget_classes(s_object *names, s_evaluator *ev) {
  s_object *v = char_data(names, ev);
  for (long i = 0; v && v->mode == S_MODE_CHARACTER && i < v->length; i++) {
    s_class *c = v->value.Char[i] ? get_s_class(v->value.Char[i], ev) : nullptr;
    if (c && c->meta_name && c != s_string_class) unset_class_rep(c, ev);
  }
}

s_object *s_unset_class(s_object *names) {
  s_evaluator *ev = S_evaluator;
  s_object *v = char_data(names, ev);
  bool cleared = false;
  for (long i = 0; v && i < v->length; i++) {
    s_class *c = get_s_class(v->value.Char[i], ev);
    if (!c) continue;
    // The index puts the record into Classes_structs, where s_get_classes_def can see its mark.
    if (!c->index) make_s_class(c->name, 1, ev);
    if (c->meta_name) {
      unset_class_rep(c, ev);
      cleared = true;
    }
    // Marked even when there was nothing to clear; the mark stays until a definition is taken in
    // again.
    c->complete = 2;
  }
  if (cleared) Classes_unset = 1;
  return S_LOGICAL_VECTOR(cleared, ev);
}

// Returns x as an object of class k, or null when no way is found. An installed as_class hook
// takes over completely. Otherwise the steps go from cheap to costly: same class, basic mode,
// inclusion, then a coerce function.
s_object *s_as_class(s_object *x, s_class *k, int strict) {
  s_evaluator *ev = S_evaluator;
  if (as_class) return as_class(x, k, strict);
  if (!x || !k) return nullptr;
  if (x->Class == k || k == s_ANY_class) return x;
  if (!k->meta_name) find_class_rep(k);
  long m = token_class_mode(k, ev);
  // For a structure whose class has no slots, the data part is what gets converted, and its
  // attributes are left behind.
  s_object *d = is_structure(x) && x->Class && x->Class->nslots == 0 ? x_data_slot(x, nullptr, ev) : x;
  if (m >= 0 && m <= S_MODE_RAW && (s_is_atomic_mode(d->mode) || d->mode == S_MODE_LIST)) {
    if (d->mode == m) {
      if (d->Class == k) return d;
      // The mode is already right, so only the class changes. It is set on a separate header,
      // which leaves the object passed in as it was.
      s_object *h = share_header(d, ev);
      h->Class = k;
      return h;
    }
    s_object *c = coevec(d, m, 0, 1, ev);
    if (c) c->Class = k;
    return c;
  }
  // Paths are looked up between indexed classes, so x's class is given an index if it lacks one. A
  // target without an index cannot have a path.
  if (!x->Class->index) make_s_class(x->Class->name, 1, ev);
  if (!k->index) return nullptr;
  s_path_info *p = path_at(find_path(x->Class, k));
  if (p && p->Dist >= 0 && p->Offset >= 0 && !p->Coerce) {
    // The slots of k lie together inside x, and containedObject counts from 1. With an offset of 2
    // and 3 slots, it is asked for 3 elements starting at the third.
    if (k->nslots > 0) return containedObject(x, make_class_as_char(k), S_INTEGER_VECTOR(p->Offset + 1, ev),
                                              S_INTEGER_VECTOR(k->nslots, ev));
    // A virtual class without a prototype has no objects of its own, so x already counts as one
    // and keeps its class.
    if (k->Virtual == 1 && !k->prototype) return x;
    s_object *h = share_header(x, ev);
    h->Class = k;
    return h;
  }
  if (p && p->Coerce) {
    // The coerce function is called with x as its only argument, in the current frame, and its
    // result is returned unchecked.
    s_object *call = CALL_1_F(p->Coerce, x);
    return Eval(call, ev->_Nframe, ev);
  }
  if (k->Virtual == 1 && !k->prototype && isObjectIndex(x, k->index, x->Class)) return x;
  return nullptr;
}
