/*
 * registry.cpp — the entry-point registry and interface information.
 *
 * Records are made on first use, keyed by the routine's name alone (a name
 * used first with .C keeps its C symbol when later used with .Fortran), and
 * live until shutdown.  Opening or closing any library resets every record's
 * address, count and interface data, keeping name, kind, symbol and trace
 * level.  Without a declaration, a routine's first call fixes its argument
 * count until the next reset; a call with another count is an error.
 */
#include "core/interface/registry.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/funlookup.h"
#include "core/interface/loader.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/memory/coerce.h"
#include "core/memory/object.h"

/* The databases' lookup along the search list (present once the databases are built in). */
extern "C" s_object *get_data(const char *name, s_evaluator *ev) __attribute__((weak));


namespace {
// The registry: interned routine name -> record, in heap memory.
s_name_table *entry_points = nullptr;
// The record s_get_entry_point found last.
s_entry_point *last_found = nullptr;

s_evaluator *evaluator() {
  if (!S_evaluator) S_init(0, nullptr);
  return S_evaluator;
}

s_name_table *registry() {
  if (!entry_points) entry_points = name_table_alloc(100, S_FRAME_PERMANENT, evaluator(), 1.5);
  return entry_points;
}

// Calls f on every registered record.
template <typename F>
void each_record(F f) {
  if (!entry_points) return;
  long pos = 0;
  s_name *nm;
  s_index v;
  while (name_table_walk(entry_points, &pos, &nm, &v, evaluator()), pos >= 0) f(reinterpret_cast<s_entry_point *>(v));
}

// The alias table of .C and .Fortran classes ("double precison" as the system spells it).
struct Alias { const char *alias, *klass; };
const Alias known_aliases[] = {
    {"numeric", "numeric"}, {"double", "numeric"},  {"double precison", "numeric"},
    {"single", "single"},   {"float", "single"},    {"real", "single"},
    {"integer", "integer"}, {"long", "integer"},    {"logical", "logical"},
    {"list", "list"},       {"character", "character"}, {"complex", "complex"},
    {"raw", "raw"},
};

void reset_record(s_entry_point *ep) {
  std::free(ep->ep_Classes);
  std::free(ep->ep_copy);
  std::free(ep->ep_naok);
  ep->ep_Classes = nullptr;
  ep->ep_copy = nullptr;
  ep->ep_naok = nullptr;
  ep->ep_found_interface_data = ep_found_DIDNT_LOOK;
  ep->ep_func = nullptr;
  ep->ep_nargs = -1;
  ep->ep_decl = nullptr;
  ep->ep_decl_address = nullptr;
  ep->ep_decl_covered = 0;
}

// The component of a declaration with that slot name (".name" also matches);
// an object of a class with slots holds them by the class's slot positions.
s_object *slot_of(s_object *obj, const char *slot) {
  if (!obj || !s_has_components(obj->mode)) return nullptr;
  for (long i = 0; i < obj->length; i++) {
    s_object *c = obj->value.tree[i];
    if (!c || !c->name) continue;
    const char *nm = c->name[0] == '.' ? c->name + 1 : c->name;
    if (std::strcmp(nm, slot) == 0) return c;
  }
  s_class *k = obj->Class;
  if (k && k->slots_table) {
    long probe = -1;
    long pos = static_cast<long>(text_lookup(slot, &probe, k->slots_table, nullptr, S_evaluator));
    if (pos >= 1 && pos <= obj->length) return obj->value.tree[pos - 1];
  }
  return nullptr;
}

bool atomic_class(const char *klass) {
  static const char *atomic[] = {"NULL", "logical", "integer", "single", "numeric", "character", "complex", "raw"};
  for (const char *a : atomic)
    if (std::strcmp(a, klass) == 0) return true;
  return false;
}

// Reads and applies the routine's declaration, an object named "i" kind "#" name.
bool add_interface_info(s_entry_point *ep, s_evaluator *ev) {
  if (!ep->ep_func_name || !*ep->ep_func_name) S_error_ev(ev, "empty routine name in add_interface_info_to_entry_point");
  std::string obj_name = std::string("i") + (ep->ep_type == INTF_FORTRAN ? 'f' : 'c') + "#" + ep->ep_func_name;
  if (obj_name.size() != std::strlen(ep->ep_func_name) + 3) S_error_ev(ev, "name botch");
  s_object *decl = get_data ? get_data(obj_name.c_str(), ev) : nullptr;
  ep->ep_found_interface_data = decl ? ep_found_FOUND : ep_found_LOOKED_NOT_FOUND;
  if (!decl) {
    ep->ep_nargs = -1;
    return false;
  }
  s_object *classes = slot_of(decl, "classes"), *copy = slot_of(decl, "copy"), *naok = slot_of(decl, "naok");
  if (!classes || !copy || !naok)
    S_error_ev(ev, "can't coerce object of class \"%s\" to class \"%s\"",
               decl->Class && decl->Class->name ? decl->Class->name : "NULL", "interface");
  classes = coevec(classes, S_MODE_CHARACTER, 1, 1, ev);
  copy = coevec(copy, S_MODE_INTEGER, 1, 1, ev);
  naok = coevec(naok, S_MODE_LOGICAL, 1, 1, ev);
  if (classes->length != copy->length)
    S_error_ev(ev, "inconsistent interface object: classes, copy slots (not same length)");
  if (classes->length != naok->length)
    S_error_ev(ev, "inconsistent interface object: classes, naok slots (not same length)");
  long n = classes->length, room = n > 0 ? n : 1;
  ep->ep_nargs = n;
  ep->ep_Classes = static_cast<s_class **>(std::calloc((size_t)room, sizeof(s_class *)));
  ep->ep_copy = static_cast<boolean *>(std::calloc((size_t)room, sizeof(boolean)));
  ep->ep_naok = static_cast<boolean *>(std::calloc((size_t)room, sizeof(boolean)));
  for (long i = 0; i < n; i++) {
    s_int code = copy->value.Long[i];
    if (code != 0 && code != 1)
      S_error_ev(ev, "%ld (for argument %d) is not a valid copy code: only 0, 1 meaningful", (long)code, (int)(i + 1));
    ep->ep_copy[i] = code == 1;
    const char *given = classes->value.Char[i];
    if (ep->ep_type == INTF_FORTRAN) {
      s_class *c = get_class_from_alias(given, i, ev);
      if (!atomic_class(c->name))
        S_error_ev(ev, "class \"%s\" for Fortran argument %d invalid: must be an atomic type", given, (int)(i + 1));
      ep->ep_Classes[i] = c;
    } else {
      ep->ep_Classes[i] = make_s_class(given, 1, ev);
    }
    ep->ep_naok[i] = naok->value.Long[i] != 0;
  }
  return true;
}

boolean *flags_from(const s_int *values, long nvalues, long nargs) {
  long n = nargs > 0 ? nargs : 1;
  boolean *out = static_cast<boolean *>(std::calloc((size_t)n, sizeof(boolean)));
  for (long i = 0; i < nargs; i++) out[i] = values[i % nvalues] != 0;
  return out;
}
}  // namespace

const char *intf_alias_class_name(const char *alias) {
  for (const Alias &a : known_aliases)
    if (std::strcmp(a.alias, alias) == 0) return a.klass;
  return nullptr;
}

s_entry_point *register_entry_point(const char *name, s_interface_type kind, s_evaluator *ev) {
  std::string sym = kind == INTF_FORTRAN ? ftn_symbol_text(name) : c_symbol_text(name);
  s_entry_point *ep = static_cast<s_entry_point *>(std::calloc(1, sizeof(s_entry_point)));
  ep->ep_func_name = strdup(name);
  ep->ep_type = kind;
  ep->ep_symbol_name = strdup(sym.c_str());
  ep->ep_nargs = -1;
  ep->ep_func = get_entry(ep->ep_symbol_name, ev);
  s_evaluator *e = ev ? ev : evaluator();
  long old = set_alloc(S_FRAME_PERMANENT, e);
  name_enter(make_name(name, e), registry(), -1, (s_index)(uintptr_t)ep, e);
  set_alloc(old, e);
  return ep;
}

s_entry_point *s_get_entry_point(const char *name, s_interface_type kind, s_evaluator *ev) {
  /* The record found last answers again for the same name (a loop of calls
   * of one routine) without the table; records stay until the session's
   * clean-up, which forgets this one too. */
  s_entry_point *ep = last_found;
  if (!ep || std::strcmp(ep->ep_func_name, name) != 0) {
    long probe = -1;
    s_index hit = text_lookup(name, &probe, registry(), nullptr, ev ? ev : evaluator());
    if (!hit) return register_entry_point(name, kind, ev);
    ep = last_found = reinterpret_cast<s_entry_point *>(hit);
  }
  if (!ep->ep_func) ep->ep_func = get_entry(ep->ep_symbol_name, ev);
  return ep;
}

unsigned long s_entry_point_resets = 0;

void s_clear_entry_points(void) {
  ++s_entry_point_resets;
  fun_search_changed(); /* the routines of .Internal wrappers are found again */
  each_record(reset_record);
}

s_entry_point *s_merge_call_settings(s_entry_point *ep, s_interface_type kind, long nargs,
                                     const intf_call_settings *call, s_evaluator *ev) {
  if (ep->ep_found_interface_data == ep_found_DIDNT_LOOK) add_interface_info(ep, ev);
  bool declared = ep->ep_found_interface_data == ep_found_FOUND;
  if (!declared && ep->ep_nargs == -1) {
    ep->ep_nargs = nargs;
  } else if (nargs != ep->ep_nargs) {
    S_error_ev(ev, "%s routine \"%s\" called with %ld arguments, previously %s with %ld",
               kind == INTF_FORTRAN ? "Fortran" : "C", ep->ep_func_name, nargs,
               declared ? "registered" : "called", (long)ep->ep_nargs);
  }
  bool any = call && (call->copy || call->naok || call->classes);
  if (!any) return ep;
  if (call->classes && call->nclasses != ep->ep_nargs)
    S_error_ev(ev, "Supplied %ld classes for routine \"%s\", not %ld, the number of arguments registered",
               call->nclasses, ep->ep_func_name, (long)ep->ep_nargs);
  s_entry_point *m = static_cast<s_entry_point *>(std::malloc(sizeof(s_entry_point)));
  *m = *ep;
  long n = nargs > 0 ? nargs : 1;
  if (call->copy && call->ncopy > 0) m->ep_copy = flags_from(call->copy, call->ncopy, nargs);
  if (call->naok && call->nnaok > 0) m->ep_naok = flags_from(call->naok, call->nnaok, nargs);
  if (call->classes) {
    s_class **cls = static_cast<s_class **>(std::calloc((size_t)n, sizeof(s_class *)));
    m->ep_Classes = cls;
    for (long i = 0; i < call->nclasses; i++) {
      const char *given = call->classes[i];
      if (kind == INTF_CALL) {
        cls[i] = make_s_class(given, 1, ev);
        continue;
      }
      s_class *c = get_class_from_alias(given, i, ev);
      if (kind == INTF_FORTRAN && (std::strcmp(c->name, "raw") == 0 || std::strcmp(c->name, "list") == 0)) {
        s_release_call_record(m, ep);
        S_error_ev(ev, "data of class \"%s\" not meaningful in Fortran", given);
      }
      cls[i] = c;
    }
  }
  return m;
}

void s_release_call_record(s_entry_point *merged, s_entry_point *registered) {
  if (!merged || merged == registered) return;
  if (merged->ep_copy != registered->ep_copy) std::free(merged->ep_copy);
  if (merged->ep_naok != registered->ep_naok) std::free(merged->ep_naok);
  if (merged->ep_Classes != registered->ep_Classes) std::free(merged->ep_Classes);
  std::free(merged);
}

s_entry_point *s_find_interface_settings(const char *name, s_interface_type kind, long nargs,
                                         const intf_call_settings *call, s_evaluator *ev) {
  return s_merge_call_settings(s_get_entry_point(name, kind, ev), kind, nargs, call, ev);
}

/* Sets the .Call trace level of a routine (made with kind C or Fortran when new). */
void s_trace_entry_point(char **names, char **language, s_int *level) {
  s_interface_type kind;
  if (language[0][0] == 'C') kind = INTF_C;
  else if (language[0][0] == 'F') kind = INTF_FORTRAN;
  else S_error("language argument must be C or Fortran");
  s_get_entry_point(names[0], kind, nullptr)->ep_trace = *level;
}

void init_interfaceCleanup(void) {
  ++s_entry_point_resets;
  fun_search_changed();
  last_found = nullptr;
  each_record([](s_entry_point *ep) {
    reset_record(ep);
    std::free(const_cast<char *>(ep->ep_func_name));
    std::free(const_cast<char *>(ep->ep_symbol_name));
    std::free(ep);
  });
  if (entry_points) name_tableDelete(entry_points, evaluator());
  entry_points = nullptr;
}

int add_interface_info_to_entry_point(s_entry_point *ep, s_evaluator *ev) { return add_interface_info(ep, ev); }

/* Creates the registry; while booting it stops there. */
int init_interface(s_evaluator *ev) {
  if (entry_points) return 1;
  registry();
  const char *booting = std::getenv("BOOTING_S");
  if (booting && *booting) return 0;
  make_s_class("interface", 1, ev);
  init_class_aliases(ev);
  return 1;
}

/* Checks that every class an alias stands for exists. */
void init_class_aliases(s_evaluator *ev) {
  for (const Alias &a : known_aliases)
    if (!get_s_class(a.klass, ev))
      S_error_ev(ev, "tried to use class \"%s\" in a C/Fortran interface before the corresponding class was defined",
                 a.alias);
}

/* The class an alias stands for; an unknown alias warns and gives "vector". */
s_class *get_class_from_alias(const char *alias, long index, s_evaluator *ev) {
  const char *klass = intf_alias_class_name(alias);
  if (!klass) {
    S_warning_ev(ev, "Class \"%s\" for argument %ld is not a known interface class; will use \"vector\"", alias,
                 index + 1);
    klass = "vector";
  }
  s_class *c = get_s_class(klass, ev);
  return c ? c : make_s_class(klass, 1, ev);
}

s_entry_point *s_merge_interface_info(s_entry_point *ep, s_interface_type kind, long nargs, s_object *copy,
                                      s_object *classes, s_object *naok, s_evaluator *ev) {
  intf_call_settings call{};
  std::basic_string<s_int> c, n;
  std::basic_string<const char *> k;
  if (copy) {
    s_object *v = coevec(copy, S_MODE_LOGICAL, 1, 1, ev);
    c.assign(v->value.Long, v->value.Long + v->length);
    call.copy = c.data();
    call.ncopy = (long)c.size();
  }
  if (naok) {
    s_object *v = coevec(naok, S_MODE_LOGICAL, 1, 1, ev);
    n.assign(v->value.Long, v->value.Long + v->length);
    call.naok = n.data();
    call.nnaok = (long)n.size();
  }
  if (classes) {
    s_object *v = coevec(classes, S_MODE_CHARACTER, 1, 1, ev);
    for (long i = 0; i < v->length; i++) k.push_back(v->value.Char[i]);
    call.classes = k.data();
    call.nclasses = (long)k.size();
  }
  return s_merge_call_settings(ep, kind, nargs, &call, ev);
}

s_entry_point *s_find_interface(const char *name, s_interface_type kind, long nargs, s_object *copy,
                                s_object *classes, s_object *naok, s_evaluator *ev) {
  return s_merge_interface_info(s_get_entry_point(name, kind, ev), kind, nargs, copy, classes, naok, ev);
}
