/*
 * attributes.cpp — attribute storage and the attribute entries.
 *
 * A plain vector that gains an attribute becomes, in place, a structure
 * whose component 1 is a header sharing the old data (named ".Data") and
 * whose later components are the attributes.  The header the caller holds is
 * overwritten, so every holder of it sees the structure.  attr(x, which),
 * attributes(x) and their replacement forms are built on get_attr/set_attr
 * and the dedicated readers and writers of names, dim, dimnames, tsp and
 * levels.  For an object of a class with slots, an attribute named like a
 * slot is that slot: setting it converts the value to the slot's class.
 */
#include "core/builtins/attributes.h"

#include <cstring>

#include "core/builtins/object_util.h"
#include "core/builtins/subscript.h"
#include "core/databases/frame_objects.h"
#include "core/evaluator/classes/objects.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"

using namespace vsub;

namespace {
s_object *get_names_ev(s_object *x, s_evaluator *) { return get_names(x); }
}  // namespace

const char *const attr_internal[] = {".Dim", ".Dimnames", ".Tsp", ".Names", ".Label", nullptr};
const char *const attr_external[] = {"dim", "dimnames", "tsp", "names", "levels", nullptr};

const char *attr_name(const char *name) {
  if (!name || name[0] != '.') return name;
  if (std::strcmp(name, ".Data") == 0) return nullptr;
  for (int i = 0; attr_internal[i]; i++)
    if (std::strcmp(name, attr_internal[i]) == 0) return attr_external[i];
  return name;
}

const char *attr_name_inv(const char *name) {
  if (!name || name[0] == '.') return name;
  for (int i = 0; attr_external[i]; i++)
    if (std::strcmp(name, attr_external[i]) == 0) return attr_internal[i];
  return name;
}

s_object *own_removable_strings(s_object *value, s_evaluator *ev) {
  if (!value || value->mode != S_MODE_CHARACTER || value->length < 1 || !S_is_removable_char(value, ev))
    return value;
  s_object *c = alcvec_u(S_MODE_CHARACTER, value->length, ev);
  for (long i = 0; i < value->length; i++) {
    char *s = value->value.Char[i];
    c->value.Char[i] = s == s_na_string ? s_na_string : c_s_cpy(s, ev);
  }
  c->name = value->name;
  c->Class = value->Class;
  return c;
}

s_object *for_internal_replace(s_object *value, s_object *x, s_evaluator *ev) {
  if (!value || !x) return value;
  // Strings of a temporary go with it: the object keeps copies of its own.
  value = own_removable_strings(value, ev);
  // A constant's data carries no reference count: the object gets a copy.
  // A constant's data carries no reference count, and data of a younger
  // storage frame would go before a held object does: the object gets a copy.
  if (value->frame == cons_frame ||
      (x->frame && s_has_counted_data(value) && get_storage_frame(value, ev) != ev->_cur_frame)) {
    char *name = value->name;
    value = copy_lev(value, 0, nullptr, ev);
    value->name = name;
  }
  if (x->frame && (s_is_counted_mode(value->mode) || value->mode == S_MODE_STRUCTURE)) {
    s_object *f = value->frame;
    if (!f && s_has_counted_data(value)) f = get_frame_pointer(get_storage_frame(value, ev), ev);
    if (f) incr_ref_count(value, 1, f, ev);
  }
  return value;
}

namespace {
/* Whether old, a character vector whose strings are its own to lend (no
 * removable text block, no mapping), holds value's texts one for one. */
bool holds_same_texts(const s_object *value, const s_object *old, s_evaluator *ev) {
  long n = value->length;
  if (old->mode != S_MODE_CHARACTER || old->length != n || n < 1 || old->map || value->map ||
      !old->value.Char || !value->value.Char || S_is_removable_char(const_cast<s_object *>(old), ev))
    return false;
  for (long i = 0; i < n; i++) {
    const char *a = value->value.Char[i], *b = old->value.Char[i];
    if (a == b) continue;
    if (!a || !b || a == s_na_string || b == s_na_string || std::strcmp(a, b) != 0) return false;
  }
  return true;
}
}  // namespace

s_object *for_internal_replace_over(s_object *value, s_object *x, s_object *old, s_evaluator *ev) {
  // x would keep copies of the strings (a temporary's, a constant's, those
  // of a younger storage frame): where the texts are those x holds there
  // already, the strings x holds serve.  A loop writing the same text into
  // a component or attribute took a copy a pass until the frame ended.
  if (value && x && old && old != value && value->mode == S_MODE_CHARACTER &&
      value->value.Char != old->value.Char && !(ev->_S_options && ev->_S_options->Check) &&
      (S_is_removable_char(value, ev) || value->frame == cons_frame ||
       (x->frame && s_has_counted_data(value) && get_storage_frame(value, ev) != ev->_cur_frame)) &&
      holds_same_texts(value, old, ev)) {
    long n = value->length;
    s_object *c = alcvec_u(S_MODE_CHARACTER, n, ev);
    std::memcpy(c->value.Char, old->value.Char, sizeof(char *) * static_cast<size_t>(n));
    c->name = value->name;
    c->Class = value->Class;
    value = c;
  }
  return for_internal_replace(value, x, ev);
}

s_object *replacement_structure(long n, s_object *x, s_class *cls, s_evaluator *ev) {
  s_object *s = alcvec(S_MODE_STRUCTURE, n, ev);
  s->Type = x->Type;
  s->name = x->name;
  s->Class = cls ? cls : s_structure_class;
  return s;
}

void as_vector_class(s_object *x, s_evaluator *ev) {
  if (!x || !x->Class) return;
  s_class *basic = token_class(x->mode, ev);
  if (x->Class == basic || class_is(x, "vector")) return;
  if (x->Class->Virtual && !is_structure(x)) {
    x->Class = basic;
    return;
  }
  if (!s_is_atomic_mode(x->mode) && !s_has_components(x->mode))
    S_error_ev(ev, "the data part of a structure must be a vector; got class \"%s\"", class_name(x));
  x->Class = basic;
}

void del_comp(s_object *x, long i, s_evaluator *ev) {
  if (!x || i < 1 || i > x->length || !s_has_components(x->mode)) return;
  long n = x->length - 1;
  if (n < min_length(x->mode))
    S_error_ev(ev, "object of mode \"%s\" would have length %ld: too short", token_name(x->mode, ev), n);
  s_object *old = x->value.tree[i - 1];
  s_class *c = x->Class;
  if (c && c->slots_table && c->nslots > 0 && c->Virtual != 1) {
    // A slot is not removed: it goes back to the prototype's value.
    s_object *p = c->prototype;
    if (!p || !s_has_components(p->mode) || p->length < i) return;
    s_object *v = p->value.tree[i - 1];
    if (x->frame) {
      if (old) decr_in_frame(old, 1, x->frame, ev);
      incr_ref_count(v, 1, x->frame, ev);
    }
    x->value.tree[i - 1] = v;
    return;
  }
  for (long k = i - 1; k < n; k++) x->value.tree[k] = x->value.tree[k + 1];
  x->value.tree[n] = blt_in_NULL;
  x->length = n;
  if (x->frame && old) decr_in_frame(old, 1, x->frame, ev);
}

s_object *get_attr(s_object *x, const char *name, int exact, s_evaluator *ev) {
  if (!is_structure(x) || !name) return blt_in_NULL;
  if (exact) {
    s_object *c = xact_comp(x, make_name(name, ev), ev);
    return c ? c : blt_in_NULL;
  }
  size_t len = std::strlen(name);
  s_object *pre = nullptr;
  int npre = 0;
  for (long i = 1; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    if (!c || !c->name) continue;
    if (std::strcmp(c->name, name) == 0) return c;
    if (std::strncmp(c->name, name, len) == 0) {
      pre = c;
      npre++;
    }
  }
  return npre == 1 ? pre : blt_in_NULL;
}

namespace {
/* Whether attribute header a carries value's data as it stands: the same
 * counted block, mode, length and class, neither mapped. */
bool same_data(const s_object *a, const s_object *value) {
  return a->value.Long && a->value.Long == value->value.Long && a->mode == value->mode &&
         a->length == value->length && a->Class == value->Class && !a->map && !value->map &&
         a->Type == S_HDR_ORDINARY && a->frame != cons_frame && s_has_counted_data(a) &&
         s_data_arena(a->value.Long)->ref_count >= 1;
}
}  // namespace

s_object *set_attr(s_object *x, const char *name, s_object *value, s_evaluator *ev) {
  if (is_structure(x)) s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
  bool present = !null_value(value);
  const char *iname = intern(name, ev);
  if (present) {
    s_object *given = value;
    s_object *before = is_structure(x) ? xact_comp(x, make_name(iname, ev), ev) : nullptr;
    // An attribute of a plain structure that is the value's data already
    // (attr(y, "u") <- o$b again in a loop) stays as it is.  A header of its
    // own made for it at every pass, over data another object still held,
    // stayed until the frame ended.  (The class and the attributes the
    // engine keeps under internal names take the general way.)
    if (before && before != value && x->Class == s_structure_class && iname[0] != '.' &&
        std::strcmp(iname, "class") != 0 && same_data(before, value) && !(ev->_S_options && ev->_S_options->Check)) {
      s_overwritten_value = given;
      s_replacement_header = before;
      return before;
    }
    s_object *renamed = nullptr;
    if (value->name != iname) value = renamed = share_header(value, ev);
    value->name = const_cast<char *>(iname);
    value = for_internal_replace_over(value, x, before, ev);
    // The copy for_internal_replace made (of a constant's data, of a
    // temporary's strings) took the renamed header's place: that header is
    // nobody's.
    if (renamed && value != renamed) free_header(renamed, ev);
    // The attribute is a header of its own: the value's is not x's.
    if (value != given) {
      s_overwritten_value = given;
      s_replacement_header = value;
    }
  }
  // A slot of the object's class takes the value in its place.
  s_class *sc = x->Class;
  if ((!is_structure(x) && sc && sc->prototype) || sc == s_structure_class) sc = nullptr;
  if (sc && !sc->meta_name) find_class_rep(sc);
  if (sc && sc->slots_table && sc->nslots > 0 && s_has_components(x->mode)) {
    long probe = -1;
    long k = static_cast<long>(text_lookup(iname, &probe, sc->slots_table, nullptr, ev));
    if (k > 0 && k <= x->length) {
      if (!present) {
        s_object *p = sc->prototype;
        if (!p || !s_has_components(p->mode) || p->length < k) return blt_in_NULL;
        value = p->value.tree[k - 1];
      } else {
        s_class *want = sc->slot_classes[k - 1];
        if (value->Class != want && want != s_ANY_class) {
          s_object *v = s_as_class(value, want, 0);
          if (!v)
            S_error_ev(ev, "can't coerce object of class \"%s\" to class \"%s\"", class_name(value), want->name);
          value = for_internal_replace(v, x, ev);
        }
      }
      if (x->frame) decr_in_frame(x->value.tree[k - 1], 1, x->frame, ev);
      x->value.tree[k - 1] = value;
      return present ? value : blt_in_NULL;
    }
    if (!present) return blt_in_NULL;
    insert_slot_names(x, sc);
    x->Class = s_structure_class;
    append_data(x, x->length, 1, &value, ev);
    return value;
  }
  if (is_structure(x)) {
    long pos = x_which_comp(make_name(iname, ev), x, ev);
    if (pos > 1) {
      if (!present) {
        del_comp(x, pos, ev);
      } else {
        if (x->frame) s_release_replaced(x->value.tree[pos - 1], x->frame, ev);
        x->value.tree[pos - 1] = value;
      }
    } else if (present) {
      append_data(x, x->length, 1, &value, ev);
    }
  } else if (present) {
    as_vector_class(x, ev);
    s_object *s = replacement_structure(2, x, nullptr, ev);
    s_object *d = share_header(x, ev);
    d->name = Data_name ? const_cast<char *>(Data_name->text) : const_cast<char *>(intern(".Data", ev));
    s->value.tree[0] = d;
    s->value.tree[1] = value;
    take_header(x, s, ev);
  }
  if (std::strcmp(iname, "class") == 0 && present && value->mode == S_MODE_CHARACTER &&
      value->length > 0) {
    if (value->length > 1) do_old_classes(value);
    x->Class = class_named(value->value.Char[0], ev);
  }
  // The class attribute removed: the object's class goes with it (it was
  // kept as the class of a structure with dim, or of a plain vector), and a
  // structure takes the class its components give it.
  if (std::strcmp(iname, "class") == 0 && !present) {
    set_class(x, alcvec(S_MODE_CHARACTER, 0, ev), ev);
    if (is_structure(x) && x->Class == s_structure_class) infer_structure_class(x);
  }
  return present ? value : blt_in_NULL;
}

s_object *S_attribute(s_object *x, s_object *which, s_object *value) {
  s_evaluator *ev = S_evaluator;
  if (absent(x) || absent(which)) return blt_in_NULL;
  s_object *w = which->mode == S_MODE_CHARACTER ? which : coevec(which, S_MODE_CHARACTER, 0, 1, ev);
  if (w->length != 1) S_error_ev(ev, "Exactly one attribute must be specified");
  const char *name = attr_name(w->value.Char[0]);
  if (!name) S_error_ev(ev, "No attribute name");
  bool setting = !absent(value);
  struct row {
    const char *n;
    s_object *(*get)(s_object *, s_evaluator *);
    s_object *(*set)(s_object *, s_object *, s_evaluator *);
  };
  static const row rows[] = {
      {"dim", get_dim, set_dim},       {"dimnames", get_dimnames, set_dimnames},
      {"length", get_length, set_length}, {"levels", get_levels, set_levels},
      {"names", get_names_ev, set_names}, {"tsp", get_tsp, set_tsp},
  };
  for (const row &r : rows)
    if (std::strcmp(name, r.n) == 0) return setting ? r.set(x, value, ev) : r.get(x, ev);
  if (std::strcmp(name, "mode") == 0) return setting ? set_mode(x, value, ev) : get_mode(x, 0, ev);
  if (setting) return set_attr(x, name, value, ev);
  if (std::strcmp(name, "class") == 0) {
    s_object *c = get_attr(x, "class", 0, ev);
    if (c != blt_in_NULL) return c;
    if (x->Class && x->Class != s_structure_class && x->Class != token_class(x->mode, ev) &&
        !class_is(x, "named"))
      return copy_data(old_is_classes(x->Class), nullptr, ev);
    return blt_in_NULL;
  }
  return get_attr(x, name, 0, ev);
}

s_object *S_get_attrs(s_object *x) {
  s_evaluator *ev = S_evaluator;
  if (!is_structure(x)) {
    s_object *nm = get_names(x);
    if (null_value(nm)) return alcvec(S_MODE_LIST, 0, ev);
    s_object *r = alcvec(S_MODE_LIST, 1, ev);
    s_object *h = share_header(nm, ev);
    h->name = const_cast<char *>(intern("names", ev));
    r->value.tree[0] = h;
    return r;
  }
  s_object *r = alcvec(S_MODE_LIST, x->length, ev);
  long n = 0;
  bool named = class_is(x, "named");
  bool has_names_comp = named || x_which_comp(Names_name, x, ev) > 0;
  s_class *cls = x->Class;
  if (cls && !cls->meta_name) find_class_rep(cls);
  bool slots = cls && cls->Virtual != 1 && cls->slots_table && cls->nslots > 0;
  for (long i = 0; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    const char *cn = (named && i == 1) ? Names_name->text : c->name;
    if (slots && i < cls->nslots) cn = cls->slot_names->value.Char[i];
    const char *ext = i == 0 ? nullptr : attr_name(cn && *cn ? cn : nullptr);
    if (ext) {
      s_object *h = x->frame ? copy_data(c, nullptr, ev) : share_header(c, ev);
      h->name = const_cast<char *>(intern(ext, ev));
      r->value.tree[n++] = h;
    } else if (!has_names_comp && s_has_components(c->mode)) {
      s_object *ln = get_list_names(c, nullptr, ev);
      if (!null_value(ln)) {
        s_object *h = share_header(ln, ev);
        h->name = const_cast<char *>(intern("names", ev));
        r->value.tree[n++] = h;
      }
    }
  }
  r->length = n;
  if (x->Class && x->Class != s_structure_class && !named && x_which_comp(make_name("class", ev), x, ev) == 0 &&
      !class_is(x, "matrix") && !class_is(x, "array")) {
    s_object *v = copy_data(old_is_classes(x->Class), nullptr, ev);
    v->name = const_cast<char *>(intern("class", ev));
    append_data(r, r->length, 1, &v, ev);
  }
  return r;
}

s_object *set_attrs(s_object *x, s_object *list, s_evaluator *ev) {
  if (is_structure(x)) {
    s_copy_if_needed(x, x->Type == S_HDR_REFERENCE, ev);
    s_object *d = share_header(x_data_slot(x, nullptr, ev), ev);
    d->Type = x->Type;
    d->name = x->name;
    take_header(x, d, ev);
  }
  set_names(x, blt_in_NULL, ev);
  if (null_value(list) || list->length == 0) return list;
  s_object *l = list;
  if (is_structure(l)) l = x_data_slot(l, nullptr, ev);
  if (!s_has_components(l->mode)) l = coevec(l, S_MODE_LIST, 0, 1, ev);
  long n = l->length;
  std::vector<long> order(n);
  for (long i = 0; i < n; i++) order[i] = i;
  // dim must be set before dimnames whatever order the list gives.
  long idim = -1, idn = -1;
  for (long i = 0; i < n; i++) {
    const char *nm = l->value.tree[i]->name;
    if (nm && std::strcmp(nm, "dim") == 0) idim = i;
    if (nm && std::strcmp(nm, "dimnames") == 0) idn = i;
  }
  if (idim >= 0 && idn >= 0 && idn < idim) std::swap(order[idn], order[idim]);
  for (long k = 0; k < n; k++) {
    s_object *el = l->value.tree[order[k]];
    const char *nm = el->name;
    if (!nm || !*nm) S_error_ev(ev, "Attribute number %ld has no name", k + 1);
    s_object *which = alcvec(S_MODE_CHARACTER, 1, ev);
    which->value.Char[0] = const_cast<char *>(nm);
    S_attribute(x, which, el);
  }
  return list;
}

s_object *S_RCOMPAT_getAttrib(s_object *x, const char *name, s_evaluator *ev) {
  if (std::strcmp(name, "names") == 0 || std::strcmp(name, ".Names") == 0) return get_names(x);
  return get_attr(x, attr_name_inv(name), 1, ev);
}

s_object *S_RCOMPAT_setAttrib(s_object *x, const char *name, s_object *value, s_evaluator *ev) {
  if (std::strcmp(name, "names") == 0 || std::strcmp(name, ".Names") == 0)
    return set_names(x, value, ev);
  return set_attr(x, attr_name_inv(name), value, ev);
}

s_object *S_RCOMPAT_mkString(const char *text, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
  v->value.Char[0] = c_s_cpy(text, ev);
  return v;
}
