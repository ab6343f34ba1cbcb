/*
 * objects.cpp — new objects, slots, superclass parts and class setting.
 *
 * New objects are copies of the class's prototype whose slot headers are
 * fresh (the data stay shared until written).  Slots are found through the
 * class's slot table.  Replacing the part of an object that belongs to a
 * superclass follows the path between the two classes: a replace function,
 * a step through an intermediate class, or a copy of the superclass's slots
 * at the path's slot offset.  Setting an object's class converts it in
 * place: its header takes the converted value's words, keeping its name.
 */
#include "core/evaluator/classes/objects.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/builtins/call_builders.h"
#include "core/builtins/lists.h"
#include "core/builtins/object_util.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/classes/verify.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/startup.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

using namespace vsub;

namespace {

s_evaluator *EV() { return S_evaluator; }

// A class record can exist before its definition has been looked up, which a null meta_name shows.
// Functions here call this before they read index, nslots, prototype or slots_table.
void read_def(s_class *c) {
  if (!c->meta_name) find_class_rep(c);
}

// The name test comes first, so a class counts as extending itself even before it has an index.
// For a different name both classes need an index, and an unknown class or one without an index
// gives false.
bool extends_class(s_class *c, const char *name) {
  if (!c) return false;
  if (std::strcmp(c->name, name) == 0) return true;
  s_class *k = get_s_class(name, EV());
  if (!k || !k->index || !c->index) return false;
  return isClassIndex(c->index, k->index, 1, nullptr) == 1;
}

bool is_recursive(s_object *x) { return x && s_has_components(x->mode); }

const char *slot_text(s_object *name, s_evaluator *ev) {
  if (name && name->mode == S_MODE_NAME) return name->value.name;
  return string_value(name, ev);
}

// Stores v as element i of x (reference counts moved when x is held).
void store_element(s_object *x, long i, s_object *v, s_evaluator *ev) {
  // The reference counts and the name change below act on the object s_copy_for_replace returns,
  // which the caller must not assume is the v it passed in.
  v = s_copy_for_replace(x, v, ev);
  // Elements are stored without a name, since a slot is known by its position. The name is cleared
  // on a separate header, so the caller's object keeps its own.
  if (v->name && *v->name) {
    v = share_header(v, ev);
    v->name = s_empty_string;
  }
  s_object *old = x->value.tree[i];
  // The new element is counted before the old one is released, so that storing an element over
  // itself does not let its count fall in between. A freshly allocated x may still hold null here,
  // hence the test on old.
  if (x->frame) {
    incr_ref_count(v, 1, x->frame, ev);
    if (old) decr_in_frame(old, 1, x->frame, ev);
  }
  x->value.tree[i] = v;
}

long int_arg(s_object *x, s_evaluator *ev) { return long_value(x, nullptr, ev); }

}  // namespace

// Gives a usable object for a class that has no index or prototype yet: a vector of the minimum
// length when the class name stands for a data mode, or a three-component list for the connection
// classes named below. For other classes the result is null, and do_new_object decides what that
// means.
s_object *boot_class_new(s_class *k) {
  s_evaluator *ev = EV();
  long m = token_class_mode(k, ev);
  s_object *r = nullptr;
  if (m >= 0 && m != S_MODE_STRUCTURE && m != S_MODE_ANY) {
    r = alcvec(m, min_length(m), ev);
  } else {
    static const char *const conns[] = {"file", "pipe", "fifo", "clipboard", "terminal", nullptr};
    for (int i = 0; conns[i]; i++)
      if (std::strcmp(k->name, conns[i]) == 0) {
        r = alcvec(S_MODE_LIST, 3, ev);
        const char *nm[] = {"description", "pars", "mode"};
        long md[] = {S_MODE_CHARACTER, S_MODE_NUMERIC, S_MODE_CHARACTER};
        long ln[] = {1, 20, 1};
        for (int j = 0; j < 3; j++) {
          s_object *e = alcvec(md[j], ln[j], ev);
          e->name = const_cast<char *>(intern(nm[j], ev));
          r->value.tree[j] = e;
        }
      }
  }
  if (r) r->Class = k;
  return r;
}

// With strict nonzero, a class that has neither a definition nor a built-in form is an error. With
// strict zero it yields an empty structure labelled with the class.
s_object *do_new_object(s_class *k, int strict) {
  s_evaluator *ev = EV();
  read_def(k);
  if (!k->index || !k->prototype) {
    s_object *b = boot_class_new(k);
    if (b) return b;
    if (!strict) {
      s_object *s = alcvec(S_MODE_STRUCTURE, 0, ev);
      s->Class = k;
      return s;
    }
    S_error_ev(ev, "No definition for class \"%s\"; can't generate new object", k->name);
  }
  s_object *v = copy_with_slots(k->prototype, k->nslots, ev);
  // A prototype with slots may be stored as a plain list. For a class extending "structure" the
  // new object must have structure mode, or it would be handled as an ordinary list.
  if (k->nslots > 0 && v->mode == S_MODE_LIST && extends_class(k, "structure")) v->mode = S_MODE_STRUCTURE;
  // An object made from a virtual class keeps the class of the prototype, so it is not labelled
  // with the virtual class itself.
  if (k->Virtual != 1) v->Class = k;
  return v;
}

s_object *new_S_object(s_class *k) { return do_new_object(k, 1); }

s_object *new_object(s_object *name) {
  s_evaluator *ev = EV();
  return new_S_object(make_s_class(string_value(name, ev), 1, ev));
}

// Returns a copy, so that changes made by the caller do not reach the prototype from which new
// objects are made. A class without a prototype gives NULL.
s_object *s_prototype(s_object *name) {
  s_evaluator *ev = EV();
  s_class *k = make_class_and_rep(string_value(name, ev));
  if (!k->prototype) return blt_in_NULL;
  s_object *p = copy_data(k->prototype, nullptr, ev);
  // A structure prototype with slots is handed out as a plain list, so its slots appear as list
  // components and not as a data part with attributes.
  if (k->nslots > 0 && is_structure(p)) {
    p->mode = S_MODE_LIST;
    p->Class = s_list_class;
  }
  return p;
}

// The result counts from 1. Zero means that x has no class, its class has no slots, or the slot is
// not among them, so callers must test it before indexing.
long find_slot_position(s_object *x, s_object *name) {
  s_evaluator *ev = EV();
  s_class *c = x->Class;
  if (!c) return 0;
  read_def(c);
  if (c->nslots < 1 || !c->slots_table) return 0;
  long probe = -1;
  long p = static_cast<long>(text_lookup(slot_text(name, ev), &probe, c->slots_table, nullptr, ev));
  // The table describes the class, while x may be shorter than its class says. With three slots
  // and an x of length 2, slot 2 is returned but slot 3 is an error, which prevents a read past
  // the end of x.
  if (p > 0 && p > x->length)
    S_error_ev(ev, "Invalid object from class \"%s\", should have %d slots, has %d", c->name, c->nslots,
               static_cast<int>(x->length));
  return p;
}

// Counts from 0, unlike find_slot_position: the third slot gives 2. A missing slot is an error
// here, so the result can index value.tree directly.
long get_slot_offset(s_class *k, const char *name) {
  s_evaluator *ev = EV();
  read_def(k);
  if (!k->slots_table)
    S_error_ev(ev, "can't get slot position for \"%s\" in class \"%s\": no slots or representation not currently defined",
               name, k->name);
  long probe = -1;
  long p = static_cast<long>(text_lookup(name, &probe, k->slots_table, nullptr, ev));
  if (p < 1) S_error_ev(ev, "class \"%s\" does not have the requested slot \"%s\"", k->name, name);
  return p - 1;
}

// Each name is placed at the position the slot table gives it, not at its place in slot_names, so
// the result has the order that slot lookup uses. A class without slots gives an empty character
// vector.
s_object *get_slot_names(s_object *name) {
  s_evaluator *ev = EV();
  s_class *k = make_class_and_rep(string_value(name, ev));
  s_object *r = alcvec(S_MODE_CHARACTER, k->nslots, ev);
  if (k->nslots < 1 || !k->slots_table) return r;
  for (long i = 0; i < k->nslots; i++) {
    long probe = -1;
    const char *nm = k->slot_names->value.Char[i];
    long pos = static_cast<long>(text_lookup(nm, &probe, k->slots_table, nullptr, ev));
    // This range test also guards the write below, which uses pos - 1 as an index into a vector of
    // nslots strings.
    if (pos < 1 || pos > k->nslots)
      S_error_ev(ev, "Invalid slot table entry for class \"%s\": %d (should be 1, ..., %d)", k->name,
                 static_cast<int>(pos), k->nslots);
    r->value.Char[pos - 1] = const_cast<char *>(nm);
  }
  // The loop proves that each listed name is in the table, but not that the table holds nothing
  // else. Comparing the counts catches extra entries.
  long found = name_table_entries(k->slots_table);
  if (found != k->nslots)
    S_error_ev(ev, "Expected %d slots for class \"%s\", found %d", k->nslots, k->name, static_cast<int>(found));
  return r;
}

// The variable arguments are pairs of a slot name and a long pointer, closed by a null pointer in
// place of a name. Each long receives a position counted from 1. The lenient flag covers a class
// without slots, for which the result is null; a missing slot is an error either way, and pairs
// before it have been filled in by then.
s_class *get_class_slots(const char *name, int lenient, ...) {
  s_evaluator *ev = EV();
  s_class *k = make_class_and_rep(name);
  if (k->nslots < 1) {
    if (lenient) return nullptr;
    S_error_ev(ev, "internal error in get_class_slots: no slots for class \"%s\"", name);
  }
  va_list ap;
  va_start(ap, lenient);
  for (long i = 1;; i++) {
    const char *sn = va_arg(ap, const char *);
    if (!sn) break;
    long *out = va_arg(ap, long *);
    if (!out) {
      va_end(ap);
      S_error_ev(ev, "internal error in get_class_slots: NULL slot index pointer for slot %ld in class \"%s\"", i,
                 name);
    }
    long probe = -1;
    long p = static_cast<long>(text_lookup(sn, &probe, k->slots_table, nullptr, ev));
    if (p < 1) {
      va_end(ap);
      S_error_ev(ev, "internal error in get_class_slots: no \"%s\" slot defined for class \"%s\"", sn, name);
    }
    *out = p;
  }
  va_end(ap);
  return k;
}

// The slot number (from 1) that get_dot_data and set_dot_data are given,
// checked against x's class and length.
static long dot_data_slot(s_object *x, s_object *slot, s_evaluator *ev) {
  long i = int_arg(slot, ev);
  s_class *c = x->Class;
  read_def(c);
  if (i < 1 || i > c->nslots || i > x->length)
    S_error_ev(ev, "invalid .Call to get_dot_data: %ld is not a valid slot for class \"%s\"", i - 1, c->name);
  return i;
}

// Returns the element itself and not a copy, so changing the result in place changes x as well.
s_object *get_dot_data(s_object *x, s_object *slot) {
  return x->value.tree[dot_data_slot(x, slot, EV()) - 1];
}

// Writes into x directly and returns the same x, so a caller that must preserve the old object has
// to copy it beforehand.
s_object *set_dot_data(s_object *x, s_object *slot, s_object *value) {
  s_evaluator *ev = EV();
  store_element(x, dot_data_slot(x, slot, ev) - 1, value, ev);
  return x;
}

s_object *containedObject(s_object *x, s_object *name, s_object *start_o, s_object *length_o) {
  s_evaluator *ev = EV();
  if (!is_recursive(x)) S_error_ev(ev, "can't extract slots from object of mode \"%s\"", token_name(x->mode, ev));
  long start = int_arg(start_o, ev), n = int_arg(length_o, ev);
  if (start < 1) S_error_ev(ev, "start must be > 0, got %d", static_cast<int>(start));
  if (n < 1) S_error_ev(ev, "Need length >= 1, got %ld", n);
  // The last slot wanted is start - 1 + n: a start of 2 and a length of 3 need an x with at least
  // 4 elements.
  if (start - 1 + n > x->length)
    S_error_ev(ev, "trying to extract slots up to %d from an object with only %d", static_cast<int>(start - 1 + n),
               static_cast<int>(x->length));
  s_class *k = make_s_class(string_value(name, ev), 0, ev);
  read_def(k);
  // The result has as many elements as the class has slots, whatever was asked for. With three
  // slots, asking for 4 takes the first three; asking for 2 gives a list of 3 whose last element
  // is left as alcvec made it.
  long m = n;
  if (k->nslots > 0 && n != k->nslots) {
    S_warning_ev(ev, "asked for %d slots, but class \"%s\" has %d\n\t(slots mismatch may occur)", static_cast<int>(n),
                 k->name, k->nslots);
    m = k->nslots;
  }
  s_object *r = alcvec(S_MODE_LIST, m, ev);
  for (long i = 0; i < m && i < n; i++) {
    s_object *e = x->value.tree[start - 1 + i];
    // When x is held by a frame its elements are copied, so the extracted object does not share
    // them. Otherwise they can be used as they are.
    r->value.tree[i] = x->frame ? copy_data(e, nullptr, ev) : e;
  }
  r->Class = k;
  return r;
}

// Writes the slot names of k on the elements of x. The class setting functions call it just before
// x loses a class with slots, because afterwards the positions no longer tell which part is which.
void insert_slot_names(s_object *x, s_class *k) {
  s_evaluator *ev = EV();
  read_def(k);
  if (k->nslots < 1) return;
  long n = k->nslots;
  // A structure is let through silently for "matrix", whose component count may differ from the
  // slot count. In other cases a mismatch warns and the shorter length is used: three slots and
  // two elements name two.
  if (n != x->length && !(is_structure(x) && std::strcmp(k->name, "matrix") == 0)) {
    S_warning_ev(ev, "Class \"%s\" has %ld slots but current object has %ld will insert %ld names", k->name, n,
                 x->length, n < x->length ? n : x->length);
  }
  if (n > x->length) n = x->length;
  if (!is_recursive(x))
    S_error_ev(ev, "invalid prototype for class \"%s\": must be list or list-like to have slots", k->name);
  s_protect_object(x, ev);
  for (long i = 0; i < n; i++) {
    s_object *e = x->value.tree[i];
    // This compares addresses, not text. An equal name stored elsewhere merely costs one more
    // header.
    if (e->name == k->slot_names->value.Char[i]) continue;
    // The element may be shared with other objects, so the name goes on a new header. The frame is
    // carried over because x still holds the element in the same place.
    s_object *h = share_header(e, ev);
    h->frame = e->frame;
    h->name = k->slot_names->value.Char[i];
    x->value.tree[i] = h;
  }
}

// A quick test that x has the shape of a slot list. It does not compare names or counts, so
// make_slots can still fail on an x accepted here.
int could_be_slots_list(s_object *x, s_class *k) {
  read_def(k);
  if (k->nslots < 1) return 0;
  s_object *l = x;
  if (x->Class == s_named_class && is_structure(x)) l = x->value.tree[0];
  return l->mode == S_MODE_LIST && l->length > 0;
}

// Counts from 1 and gives 0 for no match, so callers that subtract 1 get -1. Null entries are
// skipped, and the first of several equal names wins.
long x_match(const char *name, char **names, long count) {
  for (long i = 0; i < count; i++)
    if (names[i] && std::strcmp(names[i], name) == 0) return i + 1;
  return 0;
}

// Collects the components of x, picks one way of matching them to slots, and stores them into a
// new object of class k. Null means that x offers no usable components or matching; surplus
// components and failed conversions raise an error instead.
s_object *make_slots(s_object *x, s_class *k, int copy) {
  s_evaluator *ev = EV();
  read_def(k);
  std::vector<s_object *> comps;
  s_object *names = nullptr;
  bool named = false;
  if (x->Class == s_named_class && is_structure(x)) {
    s_object *l = x->value.tree[0];
    if (!is_recursive(l)) return nullptr;
    for (long i = 0; i < l->length; i++) comps.push_back(l->value.tree[i]);
    names = x->length > 1 ? x->value.tree[1] : nullptr;
    named = true;
  } else if (is_structure(x) && (x->Class == s_structure_class || (x->Class->Virtual == 1 && !x->Class->prototype))) {
    // The "class" component of a structure is an attribute and must not be matched to a slot, or
    // counted as one component too many.
    for (long i = 0; i < x->length; i++)
      if (!name_is(x->value.tree[i], "class")) comps.push_back(x->value.tree[i]);
  } else if (is_recursive(x)) {
    for (long i = 0; i < x->length; i++) comps.push_back(x->value.tree[i]);
  }
  long nc = static_cast<long>(comps.size());
  if (nc == 0) return nullptr;
  if (nc > k->nslots && k->Virtual != 1 && x->Class != s_structure_class)
    S_error_ev(ev, "class \"%s\" has %d slots, got %d elements in list", k->name, k->nslots, static_cast<int>(nc));
  if (copy)
    for (auto &c : comps) c = copy_data(c, nullptr, ev);
  s_object *r = new_S_object(k);
  std::vector<bool> used(nc, false);
  int how;  // 0 position, 1 names attribute, 2 component names
  if (named) {
    if (!names || names->mode != S_MODE_CHARACTER || names->length != nc) return nullptr;
    how = 1;
  } else if (comps[0]->name && *comps[0]->name) {
    // The first component decides for the whole list: if it has a name, all are matched by name,
    // and unnamed ones after it match nothing.
    how = 2;
  } else {
    // Without names position is the sole guide, so each slot needs a component: two components for
    // three slots give null.
    if (nc < k->nslots) return nullptr;
    how = 0;
  }
  long count = 0;
  for (long i = 0; i < k->nslots; i++) {
    const char *sn = k->slot_names->value.Char[i];
    long j = -1;
    if (how == 0) {
      j = i;
    } else if (how == 1) {
      j = x_match(sn, names->value.Char, nc) - 1;
    } else {
      for (long q = 0; q < nc; q++)
        if (comps[q]->name && std::strcmp(comps[q]->name, sn) == 0) {
          j = q;
          break;
        }
    }
    // A slot that no component matches keeps the value new_S_object took from the prototype.
    if (j < 0) continue;
    s_object *v = comps[j];
    s_class *sc = k->slot_classes[i];
    if (v->Class != sc && sc != s_ANY_class) {
      // A value that already belongs to a virtual slot class is stored unchanged, keeping its
      // actual class. Other mismatches are converted, and a slot of class ANY takes values as they
      // are.
      s_object *cv = (sc->index && isObjectIndex(v, sc->index, v->Class) && sc->Virtual == 1) ? v : s_as_class(v, sc, 0);
      if (!cv) S_error_ev(ev, "Couldn't coerce slot \"%s\" to class \"%s\"", sn, sc->name);
      v = cv;
    }
    store_element(r, i, v, ev);
    used[j] = true;
    count++;
  }
  // Fewer matches than components means some were left over. Components named a, b and x for slots
  // a, b and c give a count of 2 against 3, an error for a class that is not virtual.
  if (count < nc) {
    if (k->Virtual != 1 && !(is_structure(x) && std::strcmp(k->name, "matrix") == 0))
      S_error_ev(ev, "only %d of the %d component names match slot names for class \"%s\"", static_cast<int>(count),
                 static_cast<int>(nc), k->name);
    // Leftovers of a virtual class or a matrix structure are appended after the slots, in their
    // original order, so extra attributes survive.
    for (long j = 0; j < nc; j++)
      if (!used[j]) {
        s_object *c = comps[j];
        if (c->frame && !copy) c = share_header(c, ev);
        set_length2(r, r->length + 1, ev);
        r->value.tree[r->length - 1] = c;
      }
  }
  return r;
}

namespace {

// Copies the slots of v (class k) into x from the path's offset.
s_object *copy_in_slots(s_object *x, s_class *f, s_class *k, s_object *v, int offset, s_evaluator *ev) {
  if (f->nslots < 1 || k->nslots < 1)
    S_error_ev(ev, "Replacement of \"%s\" in \"%s\" undefined (no slots or method)", k->name, f->name);
  // Both the class and the object must reach far enough: an offset of 1 and two slots write
  // elements 1 and 2, counted from 0, and so need a length of at least 3.
  if (f->nslots < offset + k->nslots || x->length < offset + k->nslots)
    S_error_ev(ev, "not enough slots in \"%s\" offset by %d to replace \"%s\" (did something change?)", f->name, offset,
               k->name);
  // An object held by a frame is copied before it is written, except one with a reference header,
  // which is changed in place. Callers must therefore use the returned object, not the x they
  // passed.
  if (x->frame && x->Type != S_HDR_REFERENCE) {
    s_object *c = copy_data(x, nullptr, ev);
    c->name = x->name;
    x = c;
  }
  for (long i = 0; i < k->nslots; i++) store_element(x, offset + i, v->value.tree[i], ev);
  return x;
}

}  // namespace

// Replaces the part of x that belongs to the named class, treating x as class f. The value is
// first converted to that class; then the path from f decides between an intermediate step, a
// replace function and a slot copy.
s_object *loc_do_as_gets(s_object *x, s_object *name, s_object *strict_o, s_object *v, s_class *f) {
  s_evaluator *ev = EV();
  s_class *k = make_s_class(string_value(name, ev), 0, ev);
  read_def(k);
  if (!f->index) make_s_class(f->name, 1, ev);
  read_def(f);
  if (k == f) return v;
  if (!k->index || !isClassIndex(f->index, k->index, 1, nullptr))
    S_error_ev(ev, "Can't replace: original object has no is relation to class \"%s\"", k->name);
  // The logical FALSE asks for a strict conversion whose failure leaves x as
  // it is; TRUE for a lenient one whose failure is an error.
  int lenient = absent(strict_o) || logical_value(strict_o, nullptr, ev) == 1;
  s_object *cv = v->Class == k ? v : s_as_class(v, k, !lenient);
  if (!cv) {
    if (!lenient) return x;
    S_error_ev(ev, "replacement of class \"%s\" has no `is' relation to class \"%s\"", class_name(v), k->name);
  }
  v = cv;
  s_path_info *p = path_at(find_path(f, k));
  // An offset of -1 marks a path that runs through the class in First. The part of x of that class
  // is taken out, its own part is replaced by recursion, and the result is put back into x by a
  // second recursion.
  if (p && p->Offset == -1) {
    s_class *m = p->First;
    s_object *xm = s_as_class(x, m, 0);
    if (!xm) S_error_ev(ev, "Couldn't convert \"%s\" to \"%s\" by \"%s\": did something change?", f->name, k->name, m->name);
    s_object *inner = loc_do_as_gets(xm, name, strict_o, v, m);
    return loc_do_as_gets(x, make_class_as_char(m), strict_o, inner, f);
  }
  // A path with a coerce function does not say where the superclass part lies in x, so without a
  // matching replace function slots cannot simply be copied.
  if (p && p->Coerce && !p->Replace)
    S_error_ev(ev, "No replacement as() method of \"%s\" in \"%s\"", k->name, f->name);
  if (p && p->Replace) {
    // The replace function gets x through a separate header without a name, leaving the name on x
    // itself untouched.
    s_object *xa = x;
    if (x->name && *x->name) {
      xa = share_header(x, ev);
      xa->name = s_empty_string;
    }
    return Eval(CALL_2_F(p->Replace, xa, v), ev->_Nframe, ev);
  }
  return copy_in_slots(x, f, k, v, p ? p->Offset : 0, ev);
}

s_object *do_as_gets(s_object *x, s_object *name, s_object *strict, s_object *value) {
  return loc_do_as_gets(x, name, strict, value, x->Class);
}

// Puts v into x as its superclass part when the class of x extends that of v. In the absence of
// such a relation or a path, x comes back unchanged, so the caller sees no error.
s_object *promote_contained_replacement(s_object *x, s_object *v) {
  s_evaluator *ev = EV();
  s_class *k = x->Class, *pc = v->Class;
  if (pc == k || !k->index || !pc->index || isClassIndex(k->index, pc->index, 0, nullptr) != 1) return x;
  s_path_info *p = path_at(find_path(k, pc));
  if (!p) return x;
  // The FALSE passed as strict means that a failed conversion on the way returns the object as it
  // was instead of raising an error.
  if (p->Offset == -1 || p->Replace)
    return loc_do_as_gets(x, make_class_as_char(pc), S_LOGICAL_VECTOR(0, ev), v, k);
  return copy_in_slots(x, k, pc, v, p->Offset, ev);
}

namespace {

/* A structure of a layout that keeps its data part first under any name
 * (a named vector's part carries the name it was bound to) is leaving that
 * layout: its data part is named ".Data", so that the structure's data part
 * is still found under its new class. */
void name_data_part(s_object *x, s_class *old, s_evaluator *ev) {
  if (!old || x->mode != S_MODE_STRUCTURE || x->length == 0 || !x->value.tree || !old->name) return;
  if (std::strcmp(old->name, "named") != 0 && std::strcmp(old->name, "matrix") != 0 &&
      std::strcmp(old->name, "array") != 0)
    return;
  s_object *first = x->value.tree[0];
  if (!first || !first->name || !*first->name || first->name == Data_name->text) return;
  if (std::strcmp(first->name, ".Data") == 0) return;
  // The new name goes on a separate header, since the same data may be bound under the old name
  // elsewhere.
  s_object *h = share_header(first, ev);
  h->frame = first->frame;
  h->name = const_cast<char *>(Data_name->text);
  x->value.tree[0] = h;
}

}  // namespace

// Changes x itself and returns it. Without a prototype x is just relabelled and verified; with
// slots it is rebuilt by make_slots or s_as_class; with a prototype but no slots it is converted
// by way of the prototype's class where possible.
s_object *s_set_class_to_class(s_object *x, s_class *k, s_evaluator *ev) {
  read_def(k);
  s_class *old = x->Class;
  if (old) read_def(old);
  if (old == k) return x;
  s_protect_object(x, ev);
  if (!k->prototype) {
    // This must come before the class is overwritten, since the slot names are taken from the old
    // class.
    if (old && old->Virtual != 1 && old->nslots > 0 && is_recursive(x)) insert_slot_names(x, old);
    name_data_part(x, old, ev);
    x->Class = k;
    verify_object(x, nullptr);
    return x;
  }
  s_object *nv;
  if (k->nslots > 0) {
    if ((x->Class == s_named_class && is_structure(x)) || is_recursive(x))
      nv = make_slots(x, k, x->frame != ev->_Local_data);
    else
      nv = s_as_class(x, k, 0);
  } else {
    s_class *pc = k->prototype->Class;
    if (pc && pc->index && isObjectIndex(x, pc->index, x->Class)) {
      nv = s_as_class(x, pc, 0);
      if (nv) {
        // The conversion can hand back x itself. Class k is then set on a separate header, so that
        // nv differs from x and is installed through take_header like other results.
        if (nv == x) nv = share_header(x, ev);
        nv->Class = k;
      }
    } else {
      nv = s_as_class(x, k, 0);
    }
  }
  if (nv == x) return x;
  // Failures of make_slots and s_as_class both arrive here as null. x still has its old class at
  // this point, which the message reports.
  if (!nv) S_error_ev(ev, "can't set the class (currently \"%s\") to \"%s\"", class_name(x), k->name);
  nv = s_copy_for_replace(x, nv, ev);
  take_header(x, nv, ev);
  return x;
}

namespace {

/* An old-style class given as an attribute is kept twice: as the object's
 * class and, whole, as the structure's "class" component, which attr(),
 * attributes() and the method dispatch read.  The position of that
 * component in a structure of a class without slots, else 0. */
long class_component(s_object *x, s_evaluator *ev) {
  if (!is_structure(x)) return 0;
  s_class *c = x->Class;
  if (c) read_def(c);
  if (c && c->Virtual != 1 && c->nslots > 0) return 0;
  // Position 1 is the data part, so a match there is data that happens to be named "class" and is
  // reported as 0.
  long pos = x_which_comp(make_name("class", ev), x, ev);
  return pos > 1 ? pos : 0;
}

}  // namespace

// The first string becomes the class of x. An empty or null vector removes the class instead,
// leaving the class that follows from the mode. For c("a", "b") the class is "a", and an existing
// "class" component is updated to hold both strings.
s_object *set_class(s_object *x, s_object *classes, s_evaluator *ev) {
  s_object *v = classes;
  if (v && is_structure(v)) v = x_data_slot(v, nullptr, ev);
  if (v && v->length > 0 && v->mode != S_MODE_CHARACTER) v = coevec(v, S_MODE_CHARACTER, 0, 1, ev);
  if (v && v->length > 0) {
    if (v->length > 1) do_old_classes(v);
    s_set_class_to_class(x, make_s_class(v->value.Char[0], 0, ev), ev);
    // A "class" component left from the class before would still be read
    // as the class: it takes the new vector, or goes when the object has
    // become one of another class.
    if (long pos = class_component(x, ev)) {
      if (std::strcmp(x->Class->name, v->value.Char[0]) == 0) {
        set_attr(x, "class", v, ev);
      } else {
        s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
        del_comp(x, pos, ev);
      }
    }
    return x;
  }
  s_class *nc = is_structure(x) ? s_structure_class : token_class(x->mode, ev);
  long pos = class_component(x, ev);
  // Having the plain class already is not enough to stop: a stored "class" component would still
  // be read as a class and has to go.
  if (x->Class == nc && !pos) return x;
  s_protect_object(x, ev);
  s_class *old = x->Class;
  if (old) read_def(old);
  if (old && old->Virtual != 1 && old->nslots > 0 && is_recursive(x)) insert_slot_names(x, old);
  name_data_part(x, old, ev);
  x->Class = nc;
  // Removing the class removes the stored class vector too.  As after any
  // other attribute is removed, a structure left with its data part alone
  // is that data again, and one with more takes the class its components
  // give it (a matrix from its dim, a named vector from its names).
  if (pos) {
    s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
    del_comp(x, pos, ev);
    // A structure of data and "class" has pos 2 and one component after the deletion, so x becomes
    // the data. With data, dim and "class" two remain, and the class is inferred from them.
    if (x->length == 1 && x->value.tree[0])
      take_header(x, x->value.tree[0], ev);
    else
      infer_structure_class(x);
  }
  return x;
}

// The slot is set on the object copy_lev returns, so the caller has to use the result to see the
// new value.
s_object *S_c_set_slot(s_object *x, s_object *name, s_object *value) {
  s_evaluator *ev = EV();
  s_object *c = copy_lev(x, 0, nullptr, ev);
  return do_AT_GETS(c, name, value);
}
