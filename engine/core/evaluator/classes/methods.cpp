/*
 * methods.cpp — method tables of signature generics (see methods.h).
 *
 * The generics table `_Generics` maps a generic's name to its table, to the
 * not-built marker (the address of the evaluator's own `_Generics` member)
 * or, while the table is being built, to the being-built marker (the
 * address of All_classes).  The names come from the "Generics" objects of
 * the meta databases on the search list; whenever the search list or a
 * database changed, those objects are read again and every built table
 * whose "M#" objects are no longer the ones it was built from is dropped,
 * to be built again on its next use.
 *
 * Tables, their copies of the method bodies and their signatures live in
 * the permanent storage, so a table stays valid while the objects it was
 * built from are replaced in their databases.
 */
#include "core/evaluator/tasks.h"
#include "core/evaluator/classes/methods.h"

#include <cstring>
#include <string>
#include <climits>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/databases/db_read.h"
#include "core/databases/db_table.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/coerce.h"
#include "core/evaluator/classes/select.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/builtins/lists.h"
#include "core/builtins/name_tables_expr.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/match.h"
#include "core/evaluator/substitute.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"
#include "core/evaluator/startup.h"
#include "core/parse/trees.h"
#include "core/memory/coerce.h"
#include "core/evaluator/classes/class.h"

long can_store_flag = 1;
long use_needs_coerce_for_dispatch = 1;
mtable *coerce_gen = nullptr;
long self_coerce_key = 0;

namespace {

unsigned long synced_generation = 0;

// Marks a method's argument-name table as not computed yet.
s_name_table *undef_name_table() {
  static s_name_table undef;
  return &undef;
}

s_index not_built(s_evaluator *ev) { return reinterpret_cast<s_index>(&ev->_Generics); }
s_index being_built() { return reinterpret_cast<s_index>(&All_classes); }

// The meta databases in visiting order: the session's, then the search list's.
std::vector<long> meta_slots(s_evaluator *ev) {
  std::vector<long> v;
  if (db_entry(session_meta_index)) v.push_back(session_meta_index);
  for (long i = 0; i < ev->_end_search_data; i++) {
    long m = ev->_meta_data_index ? ev->_meta_data_index[i] : S_DB_NONE;
    if (m != S_DB_NONE && db_entry(m)) v.push_back(m);
  }
  return v;
}

s_object *perm_string(const char *text, s_evaluator *ev) {
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *c = STRING_VECTOR(text, ev);
  set_perm_ref(c, cons_frame, ev);
  set_alloc(prev, ev);
  return c;
}

bool is_methods_object(s_object *o, s_evaluator *ev) {
  if (!o || !o->Class) return false;
  s_class *mg = get_s_class("methodsGeneric", ev);
  if (o->Class == mg) return true;
  return mg && o->Class->index > 0 && mg->index > 0 &&
         classes_extend(o->Class->index, mg->index, ev);
}

s_object *list_el(s_object *x, long i) {  // element i (0-based) or null
  if (!x || !s_has_components(x->mode) || i >= x->length) return nullptr;
  s_object *e = x->value.tree[i];
  return e;
}

bool empty_obj(s_object *x) { return !x || x == blt_in_NULL || x->length == 0; }

// The body a method definition stands for: a function's body, the first
// element of a "semanticMethod", a "methodRef" unchanged.
s_object *method_body_or_ref(s_object *m, s_evaluator *ev) {
  if (m->Class && m->Class->name && std::strcmp(m->Class->name, "methodRef") == 0) return m;
  if (m->mode == S_MODE_FUNCTION) return s_el(m, m->length - 1);
  if (m->Class && m->Class->name && std::strcmp(m->Class->name, "semanticMethod") == 0 &&
      s_has_components(m->mode) && m->length > 0)
    return s_el(m, 0);
  S_error_ev(ev, "Can't use an object of class \"%s\" as a method definition",
             m->Class ? m->Class->name : "NULL");
}

void grow_entries(mtable *t, int need, s_evaluator *ev) {
  if (need < t->allocated) return;
  int n = t->allocated ? t->allocated : 10;
  while (n <= need) n *= 2;
  auto grow = [&](auto *&arr) {
    using T = std::remove_reference_t<decltype(*arr)>;
    auto *fresh = static_cast<T *>(S_ok_calloc(static_cast<size_t>(n), sizeof(T), ev));
    if (arr) {
      std::memcpy(fresh, arr, static_cast<size_t>(t->allocated) * sizeof(T));
      S_ok_free(arr, ev);
    }
    arr = fresh;
  };
  grow(t->methods);
  grow(t->name_tables);
  grow(t->db_ids);
  grow(t->positions);
  grow(t->signatures);
  grow(t->keys);
  t->allocated = n;
}

// Signatures whose key in the table's radix would not fit a machine word
// (many signature arguments, many classes) get keys of their own, counted
// down from -2: the same classes always get the same key, and no two
// signatures share one.  A signature is kept without its trailing default
// classes (index 1), as the radix key leaves them out too.
struct wide_signature_keys {
  std::map<std::vector<int>, long> by_signature;
  std::vector<std::vector<int>> signatures;
};

wide_signature_keys &wide_keys() {
  static wide_signature_keys w;
  return w;
}

long wide_key(const int *c, int k) {
  std::vector<int> sig(c, c + k);
  while (sig.size() > 1 && sig.back() == 1) sig.pop_back();
  wide_signature_keys &w = wide_keys();
  auto it = w.by_signature.find(sig);
  if (it != w.by_signature.end()) return it->second;
  long key = -static_cast<long>(w.signatures.size()) - 2;
  w.signatures.push_back(sig);
  w.by_signature.emplace(std::move(sig), key);
  return key;
}

// Key of class indices in base radix; 0 when some index is not below it.
long key_of(const int *c, int k, int radix) {
  if (k == 0) return 0;
  for (int i = 0; i < k; i++)
    if (c[i] < 1 || c[i] >= radix) return 0;
  // the largest key: below the index tables' removed-slot marker
  const __int128 most = static_cast<__int128>(LONG_MAX) - 1;
  __int128 key = 0, mult = 1;
  for (int i = 0; i < k; i++) {
    long digit = i == 0 ? c[i] : c[i] - 1;
    if (digit) {
      if (mult > most) return wide_key(c, k);
      key += digit * mult;
      if (key > most) return wide_key(c, k);
    }
    if (mult <= most) mult *= radix;
  }
  return static_cast<long>(key);
}

void decode_key(long key, int radix, int n, int *out) {
  if (key < 0) {
    const std::vector<int> &sig = wide_keys().signatures[static_cast<size_t>(-key - 2)];
    for (int i = 0; i < n; i++) out[i] = static_cast<size_t>(i) < sig.size() ? sig[static_cast<size_t>(i)] : 1;
    return;
  }
  long k = key - 1;
  for (int i = 0; i < n; i++) {
    out[i] = static_cast<int>(k % radix) + 1;
    k /= radix;
  }
}

// Rebuilds the index table under the current number of classes.
void expand_mtable_table(mtable *t, s_evaluator *ev) {
  int old_radix = t->radix;
  int radix = static_cast<int>(nClassesDefined) + 1;
  long size = t->allocated < 10 ? 10 : t->allocated;
  double ratio = t->table ? t->table->open_ratio : 3;
  s_index_table *fresh = index_table_alloc(size, S_FRAME_PERMANENT, ev, ratio);
  std::vector<int> c(static_cast<size_t>(t->nargs > 0 ? t->nargs : 1));
  auto recode = [&](long key) -> long {
    if (key == 0 || key == 1 || t->nargs == 0) return key;
    decode_key(key, old_radix, t->nargs, c.data());
    return key_of(c.data(), t->nargs, radix);
  };
  if (t->table) {
    long cursor = 0;
    s_index key, value;
    while (index_table_walk(t->table, &cursor, &key, &value)) {
      long nk = recode(static_cast<long>(key));
      if (nk) index_enter(nk, fresh, -1, value, ev);
    }
    index_table_free(t->table, ev);
  }
  for (int e = 2; e <= t->count; e++) t->keys[e] = recode(t->keys[e]);
  t->table = fresh;
  t->radix = radix;
}

// Class indices of a row of class names (each class gets an index).
void row_indices(s_object *names, long from, int k, int *out, s_evaluator *ev) {
  for (int i = 0; i < k; i++) {
    const char *nm = names->value.Char[from + i];
    s_class *c = make_s_class(nm && *nm ? nm : "ANY", 1, ev);
    ensure_class_def(c, ev);
    out[i] = c->index;
  }
}

// A permanent character vector of class names from class indices.
s_object *sig_from_indices(const int *c, int k, s_evaluator *ev) {
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *v = alcvec(S_MODE_CHARACTER, k, ev);
  for (int i = 0; i < k; i++) v->value.Char[i] = Classes_structs[c[i] - 1]->name;
  set_perm_ref(v, cons_frame, ev);
  set_alloc(prev, ev);
  return v;
}

// Stores a method as entry `entry` under `key` (0: computed from `c`).
void put_in_mtable(mtable *t, int entry, const int *c, int k, s_object *method, s_object *sig,
                   long db, int position, long key, int inherited, s_evaluator *ev) {
  if (k > t->nargs)
    S_error_ev(ev, "generic has only  %d args, supplied a method with %d", t->nargs, k);
  if (db < -1 || db >= n_db_alloc)
    S_error_ev(ev, "internal error: invalid data base index for method: %d", static_cast<int>(db));
  if (!key) {
    if (entry == 1) {
      key = 1;
    } else if (c) {
      key = key_of(c, k, t->radix);
      if (!key) {
        expand_mtable_table(t, ev);
        key = key_of(c, k, t->radix);
      }
    }
    if (!key) S_error_ev(ev, "internal error: not enough information to store the method in its table");
  }
  if (method) {
    grow_entries(t, entry, ev);
    if (entry > t->count) t->count = entry;
    t->methods[entry] = method;
    t->name_tables[entry] = undef_name_table();
    t->db_ids[entry] = db;
    t->positions[entry] = position;
    t->keys[entry] = key;
    t->signatures[entry] = sig;
  }
  index_enter(key, t->table, -1, static_cast<s_index>(entry) * 2 + inherited, ev);
  s_db_entry *d = db_entry(db);
  if (d) {
    if (!d->method_tables) d->method_tables = name_table_alloc(10, S_FRAME_PERMANENT, ev, 3);
    if (!name_lookup(t->generic_name, d->method_tables, nullptr))
      name_enter(t->generic_name, d->method_tables, -1, 1, ev);
  }
}

// Whether code calls standardGeneric or S_c_use_method: a function doing
// so is a generic itself, never a default method.
bool dispatches(s_object *x, int depth) {
  if (!x || depth > 20) return false;
  if (x->mode == S_MODE_CALL && x->length > 0 && s_el(x, 0)->mode == S_MODE_NAME &&
      std::strcmp(s_el(x, 0)->value.name, "standardGeneric") == 0)
    return true;
  if (x->mode == 292 && x->length > 0) {
    s_object *r = s_el(x, 0);
    if (r->mode == S_MODE_CHARACTER && r->length > 0 && std::strcmp(r->value.Char[0], "S_c_use_method") == 0)
      return true;
  }
  if (x->mode < S_FIRST_TOKEN || x->mode == S_MODE_NAME || !s_has_components(x->mode) || !x->value.tree)
    return false;
  for (long i = 0; i < x->length; i++)
    if (dispatches(x->value.tree[i], depth + 1)) return true;
  return false;
}

// Stores of "M#" objects: a running count, and for each name the count at
// its latest store.
unsigned long methods_objects_stored = 0;
std::unordered_map<std::string, unsigned long> &methods_object_stores() {
  static std::unordered_map<std::string, unsigned long> m;
  return m;
}

struct kept_object {
  s_object *obj;
  long db;
};

// Builds the table of generic G from the "M#G" objects of the meta databases.
mtable *setup_methods_table(s_name *G, s_evaluator *ev) {
  unsigned long stamp = methods_objects_stored;  // stores after this one change the table
  std::string meta = std::string("M#") + G->text;
  s_name *mname = make_name(meta.c_str(), ev);
  std::vector<kept_object> kept;
  std::vector<long> sources;
  std::vector<s_object *> source_objs;
  bool any_default = false;
  long N = 0;
  s_object *sigs = nullptr;
  for (long slot : meta_slots(ev)) {
    if (!object_file_begins_well(mname, slot, ev)) {
      // a damaged methods object is passed over as an invalid one is
      const char *dn = db_entry(slot) && db_entry(slot)->name ? db_entry(slot)->name : "";
      S_warning_ev(ev, "Invalid method structure for \"%s\" on database %s ignored (not an S object)", G->text, dn);
      continue;
    }
    s_object *o = read_in_db(mname, slot, 1, 1, ev);
    if (!o) continue;
    sources.push_back(slot);
    source_objs.push_back(o);
    if (o->mode == S_MODE_FUNCTION) continue;
    if (!is_methods_object(o, ev) || o->length <= 9) {
      const char *dn = db_entry(slot) && db_entry(slot)->name ? db_entry(slot)->name : "";
      S_warning_ev(ev,
                   "Invalid method structure for \"%s\" on database %s ignored: use "
                   "deleteMethods(\"%s\", \"%s\") to remove it",
                   G->text, dn, G->text, dn);
      continue;
    }
    kept.push_back({o, slot});
    s_object *s = list_el(o, 0);
    s_object *p = list_el(s, 0);
    s_object *best = sigs ? list_el(sigs, 0) : nullptr;
    if (!sigs || (p && (!best || p->length > best->length))) sigs = s;
    s_object *defs = list_el(o, 1);
    if (defs) N += defs->length;
    if (!empty_obj(list_el(o, 5))) any_default = true;
  }
  s_object *fun = nullptr;
  long fun_db = -3;
  if (kept.empty() || !any_default) {
    for (long i = 0; i < ev->_end_search_data && !fun; i++) {
      s_object *v = read_in_db(G, ev->_search_data_index[i], 1, 1, ev);
      if (v && v->mode == S_MODE_FUNCTION && !dispatches(s_el(v, v->length - 1), 0)) {
        fun = v;
        fun_db = ev->_search_data_index[i];
      }
    }
    if (kept.empty()) {
      if (!fun) S_error_ev(ev, "No methods and no function definition for claimed generic \"%s\"", G->text);
      s_object *made = do_f_to_gen(G, fun, nullptr, ev);
      kept.push_back({made, fun_db >= -1 ? fun_db : session_meta_index});
      sigs = list_el(made, 0);
      fun = nullptr;  // the made object carries the function as its default
    }
  }
  s_object *first = kept.front().obj;
  auto *t = static_cast<mtable *>(S_ok_calloc(1, sizeof(mtable), ev));
  t->storage_frame = S_FRAME_PERMANENT;
  t->generic_name = G;
  t->meta_name = const_cast<char *>(mname->text);
  s_object *grp = list_el(first, 8);
  t->group = (grp && grp->mode == S_MODE_CHARACTER && grp->length > 0 && grp->value.Char[0][0])
                 ? make_name(grp->value.Char[0], ev)
                 : get_group(G, ev);
  // Signature arguments.
  s_object *pos = list_el(sigs, 0);
  s_object *argn = list_el(sigs, 3);
  int k = pos ? static_cast<int>(pos->length) : 0;
  t->nargs = k;
  if (k > 0) {
    t->arg_positions = static_cast<int *>(S_ok_calloc(static_cast<size_t>(k), sizeof(int), ev));
    t->arg_names = static_cast<s_name **>(S_ok_calloc(static_cast<size_t>(k), sizeof(s_name *), ev));
    for (int i = 0; i < k; i++) {
      t->arg_positions[i] = static_cast<int>(pos->mode == S_MODE_NUMERIC ? pos->value.Double[i]
                                                                         : pos->value.Long[i]);
      const char *an = argn && argn->mode == S_MODE_CHARACTER && i < argn->length ? argn->value.Char[i] : "";
      t->arg_names[i] = make_name(an, ev);
    }
  }
  // Every class named in a signature gets an index before the radix is fixed.
  for (auto &ko : kept) {
    s_object *tab = list_el(list_el(ko.obj, 0), 1);
    if (tab && tab->mode == S_MODE_CHARACTER)
      for (long i = 0; i < tab->length; i++) make_s_class(tab->value.Char[i], 1, ev);
  }
  t->table = index_table_alloc(k == 0 ? 0 : N + 1, S_FRAME_PERMANENT, ev, 3);
  t->radix = static_cast<int>(nClassesDefined) + 1;
  // The generic function.
  s_object *gf = list_el(first, 7);
  if (!gf || gf->mode != S_MODE_FUNCTION) gf = fun;
  if (!gf) S_error_ev(ev, "No methods and no function definition for claimed generic \"%s\"", G->text);
  t->generic_function = permanent_copy(gf, ev);
  t->body = s_el(t->generic_function, t->generic_function->length - 1);
  {
    long prev = set_alloc(S_FRAME_PERMANENT, ev);
    t->generic_names_table = function_name_table(t->generic_function, 1, ev);
    set_alloc(prev, ev);
  }
  if (t->body->mode == 292 && t->body->length >= 1) {
    s_object *r = s_el(t->body, 0);
    const char *rn = r->mode == S_MODE_CHARACTER && r->length > 0 ? r->value.Char[0]
                     : r->mode == S_MODE_NAME                       ? r->value.name
                                                                    : r->name;
    t->standard_dispatch = rn && std::strcmp(rn, "S_c_use_method") == 0;
  }
  grow_entries(t, 1, ev);
  t->count = 1;
  // Entries: the last database visited first, so the first one wins.
  bool entered = false;
  std::vector<int> c(static_cast<size_t>(k > 0 ? k : 1));
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    s_object *o = it->obj;
    s_object *s = list_el(o, 0);
    if (!s || !s_has_components(s->mode) || s->length < 3)
      S_error_ev(ev, "internal error: the method signatures for \"%s\" should be a list of >=3 items & wasn't",
                 G->text);
    s_object *defs = list_el(o, 1);
    long ndefs = defs ? defs->length : 0;
    s_object *p = list_el(s, 0);
    long h = p ? p->length : 0;
    if (h > 0) {
      s_object *tab = list_el(s, 1);
      long len = tab ? tab->length : 0;
      if (len % h != 0)
        S_error_ev(ev, "Expected a signatures table for \"%s\" of %ld items each; length (%d) not a multiple",
                   G->text, h, static_cast<int>(len));
      if (len / h != ndefs)
        S_error_ev(ev, "Inconsistent no. of signatures, definitions (%ld, %ld) for \"%s\"", len / h, ndefs,
                   G->text);
      for (long r = 0; r < ndefs; r++) {
        row_indices(tab, r * h, static_cast<int>(h), c.data(), ev);
        long key = key_of(c.data(), static_cast<int>(h), t->radix);
        if (!key) {
          expand_mtable_table(t, ev);
          key = key_of(c.data(), static_cast<int>(h), t->radix);
        }
        int prior = static_cast<int>(index_lookup(key, t->table, nullptr) / 2);
        int entry = prior >= 2 ? prior : t->count + 1;
        s_object *body = permanent_copy(method_body_or_ref(s_el(defs, r), ev), ev);
        put_in_mtable(t, entry, c.data(), static_cast<int>(h), body,
                      sig_from_indices(c.data(), static_cast<int>(h), ev), it->db,
                      static_cast<int>(r + 1), key, 0, ev);
        entered = true;
      }
    }
    s_object *def = list_el(o, 5);
    if (!empty_obj(def)) {
      put_in_mtable(t, 1, nullptr, 0, permanent_copy(method_body_or_ref(def, ev), ev),
                    perm_string("", ev), it->db, 0, 1, 0, ev);
      t->signatures[1] = nullptr;
      entered = true;
    }
  }
  if (!entered) t->count = 0;
  if (!any_default && fun) {
    grow_entries(t, 1, ev);
    if (t->count < 1) t->count = 1;
    put_in_mtable(t, 1, nullptr, 0, permanent_copy(s_el(fun, fun->length - 1), ev), nullptr,
                  fun_db >= -1 ? fun_db : -1, 0, 1, 0, ev);
  }
  t->generic_name_vec = perm_string(G->text, ev);
  t->built_stamp = stamp;
  t->nsources = static_cast<long>(sources.size());
  if (t->nsources) {
    t->source_dbs = static_cast<long *>(S_ok_calloc(sources.size(), sizeof(long), ev));
    t->source_objs = static_cast<s_object **>(S_ok_calloc(sources.size(), sizeof(s_object *), ev));
    for (size_t i = 0; i < sources.size(); i++) {
      t->source_dbs[i] = sources[i];
      t->source_objs[i] = source_objs[i];
    }
  }
  if (std::strcmp(G->text, "coerce") == 0) {
    coerce_gen = t;
    s_class *cc = s_CLASS_class;
    self_coerce_key = cc->index + static_cast<long>(cc->index - 1) * t->radix;
  }
  return t;
}

// Drops a built table: the name goes back to the not-built marker.
void drop_table(s_name *name, s_evaluator *ev) {
  s_index v = name_lookup(name, ev->_Generics, nullptr);
  if (v && v != not_built(ev) && v != being_built()) {
    auto *t = reinterpret_cast<mtable *>(v);
    if (t == coerce_gen) {
      coerce_gen = nullptr;
      clear_coerce_caches(ev);
    }
  }
  name_enter(name, ev->_Generics, -1, not_built(ev), ev);
  ev->_last_mtable = nullptr;
  ev->_last_gen_name = nullptr;
}

// Reads the "Generics" lists again and drops tables whose sources changed.
void sync_generics(s_evaluator *ev) {
  if (synced_generation == fun_search_generation && ev->_Generics) return;
  if (!db_table || !ev->_meta_data_index) return;
  synced_generation = fun_search_generation;
  if (!ev->_Generics) ev->_Generics = name_table_alloc(50, S_FRAME_PERMANENT, ev, 1.5);
  std::vector<long> slots = meta_slots(ev);
  s_name *gens = make_name("Generics", ev);
  std::vector<s_name *> listed;
  for (long slot : slots) {
    if (!object_file_begins_well(gens, slot, ev)) continue;  // damaged: warned of at its attach
    s_object *g = read_in_db(gens, slot, 1, 1, ev);
    if (!g || g->mode != S_MODE_CHARACTER) continue;
    for (long i = 0; i < g->length; i++)
      if (g->value.Char[i] && g->value.Char[i][0]) listed.push_back(make_name(g->value.Char[i], ev));
  }
  bool fresh = false;  // a generic listed for the first time
  for (s_name *n : listed)
    if (!name_lookup(n, ev->_Generics, nullptr)) {
      name_enter(n, ev->_Generics, -1, not_built(ev), ev);
      fresh = true;
    }
  // Built tables whose "M#" objects changed, and names nobody lists any more.
  std::vector<s_name *> drop, gone;
  long position = -1;
  s_name *nm;
  s_index v;
  while ((v = name_table_walk(ev->_Generics, &position, &nm, &v, ev)), position >= 0) {
    bool is_listed = false;
    for (s_name *n : listed) is_listed |= n == nm;
    if (!is_listed) {
      gone.push_back(nm);
      continue;
    }
    if (!v || v == not_built(ev) || v == being_built()) continue;
    auto *t = reinterpret_cast<mtable *>(v);
    s_name *mname = make_name(t->meta_name, ev);
    long j = 0;
    bool same = true;
    for (long slot : slots) {
      if (!object_file_begins_well(mname, slot, ev)) continue;
      s_object *o = read_in_db(mname, slot, 1, 1, ev);
      if (!o) continue;
      if (j >= t->nsources || t->source_dbs[j] != slot || t->source_objs[j] != o) same = false;
      j++;
    }
    if (j != t->nsources) same = false;
    // The object read back may lie where the one it replaced did.
    auto stored = methods_object_stores().find(t->meta_name);
    if (stored != methods_object_stores().end() && stored->second > t->built_stamp) same = false;
    if (!same) drop.push_back(nm);
  }
  // A table holds copies of its groups' methods, and caches the default
  // where no group had one: when any generic comes, goes or changes, the
  // tables of group members go too (they are few and quickly rebuilt).
  if (!drop.empty() || !gone.empty() || fresh) {
    std::vector<s_name *> members;
    position = -1;
    while ((v = name_table_walk(ev->_Generics, &position, &nm, &v, ev)), position >= 0) {
      if (!v || v == not_built(ev) || v == being_built()) continue;
      auto *t = reinterpret_cast<mtable *>(v);
      if (t->group && t->group != Empty_name && t->group->text[0]) members.push_back(nm);
    }
    drop.insert(drop.end(), members.begin(), members.end());
  }
  for (s_name *n : drop) drop_table(n, ev);
  for (s_name *n : gone) {
    drop_table(n, ev);
    name_unhash(n, ev->_Generics, ev);
  }
}

}  // namespace

int is_generic_definition(s_object *fun) {
  return fun && fun->mode == S_MODE_FUNCTION && fun->length > 0 && dispatches(s_el(fun, fun->length - 1), 0);
}

void S_set_can_store_flag(s_int *value) {
  long old = can_store_flag;
  if (*value >= 0) can_store_flag = *value;
  *value = old;
}

void s_set_use_needs_coerce_for_dispatch(s_int *value) {
  long old = use_needs_coerce_for_dispatch;
  if (*value >= 0) use_needs_coerce_for_dispatch = *value;
  *value = old;
}

/* The group generic a function belongs to: the group its generic record
 * names, else the first "Groups" meta object (session meta data first, then
 * the search positions' meta data) that lists it.  A "Groups" object is a
 * character vector whose first half holds member names and whose second
 * half holds each member's group at the same index. */
s_name *get_group(s_name *name, s_evaluator *ev) {
  if (!name || !name->text[0]) return Empty_name;
  if (mtable *t = get_generic(name, ev))
    if (t->group && t->group->text[0]) return t->group;
  static s_name *groups_name = nullptr;
  if (!groups_name) groups_name = make_name("Groups", ev);
  for (long slot : meta_slots(ev)) {
    s_object *o = read_in_db(groups_name, slot, 1, 1, ev);
    if (!o || o->mode != S_MODE_CHARACTER) continue;
    long m = o->length / 2;
    for (long i = 0; i < m; i++)
      if (o->value.Char[i] && std::strcmp(o->value.Char[i], name->text) == 0)
        return make_name(o->value.Char[m + i] ? o->value.Char[m + i] : "", ev);
  }
  return Empty_name;
}

s_object *s_c_get_group(s_object *name) {
  s_evaluator *ev = S_evaluator;
  if (!name || name->mode != S_MODE_CHARACTER || name->length != 1 || !name->value.Char[0])
    S_error_ev(ev, "the name of a function should be a single character string");
  s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
  r->value.Char[0] = const_cast<char *>(get_group(make_name(name->value.Char[0], ev), ev)->text);
  return r;
}

mtable *get_generic(s_name *name, s_evaluator *ev) {
  if (!name) return nullptr;
  // the lists are read again only when the functions' search changed (the
  // usual question, asked on every replacement, is answered inline)
  if (synced_generation != fun_search_generation || !ev->_Generics) sync_generics(ev);
  s_name_table *g = ev->_Generics;
  if (!g) return nullptr;
  s_index v = g->table ? s_name_slot(name, g) : 0;
  if (!v || v == being_built()) return nullptr;
  if (v == not_built(ev)) {
    name_enter(name, ev->_Generics, -1, being_built(), ev);
    mtable *t = nullptr;
    try {
      t = setup_methods_table(name, ev);
    } catch (...) {
      name_enter(name, ev->_Generics, -1, not_built(ev), ev);
      throw;
    }
    name_enter(name, ev->_Generics, -1, reinterpret_cast<s_index>(t), ev);
    return t;
  }
  return reinterpret_cast<mtable *>(v);
}

s_object *mtable_function(mtable *t) { return t ? t->generic_function : nullptr; }

s_object *is_generic(s_object *name) {
  s_evaluator *ev = S_evaluator;
  sync_generics(ev);
  if (!ev->_Generics || !name || name->length < 1) return blt_in_FALSE;
  const char *t = name->mode == S_MODE_CHARACTER ? name->value.Char[0]
                  : name->mode == S_MODE_NAME    ? name->value.name
                                                 : nullptr;
  if (!t) return blt_in_FALSE;
  return name_lookup(make_name(t, ev), ev->_Generics, nullptr) ? blt_in_TRUE : blt_in_FALSE;
}

long mtable_key(const int *classes, int count, mtable *t, int rebuild, s_evaluator *ev) {
  long key = key_of(classes, count, t->radix);
  if (!key && count > 0 && rebuild) {
    expand_mtable_table(t, ev);
    key = key_of(classes, count, t->radix);
  }
  return key;
}

int locate_in_mtable(long key, mtable *t, int accept_cached, s_evaluator *ev) {
  if (!key || !t->table) return 0;
  s_index v = index_lookup(key, t->table, nullptr);
  if (!v) return 0;
  if ((v & 1) && !accept_cached) return 0;
  int entry = static_cast<int>(v >> 1);
  if (entry < 1 || entry > t->count) return 0;
  ensure_method_body(t, entry, ev);
  return entry;
}

s_object *find_default_method(mtable *t, s_name_table **names) {
  if (names) *names = nullptr;
  if (!t || t->count < 1 || !t->methods) return nullptr;
  if (names && t->name_tables[1] != undef_name_table()) *names = t->name_tables[1];
  return t->methods[1];
}

s_object *do_f_to_gen(s_name *name, s_object *fun, s_object *name_vec, s_evaluator *ev) {
  static s_object *dot_call = nullptr;
  if (!dot_call) {
    long prev = set_alloc(S_FRAME_PERMANENT, ev);
    dot_call = alcvec(292, 2, ev);
    dot_call->value.tree[0] = STRING_VECTOR("S_c_use_method", ev);
    dot_call->value.tree[1] = STRING_VECTOR("", ev);
    set_perm_ref(dot_call, cons_frame, ev);
    set_alloc(prev, ev);
  }
  // The body refers to the generic by name: each generic gets its own copy.
  s_object *call = copy_data(dot_call, nullptr, ev);
  call->value.tree[1] = STRING_VECTOR(name->text, ev);
  s_object *gen = copy_data(fun, nullptr, ev);
  gen->value.tree[gen->length - 1] = call;
  s_object *obj = alcvec(S_MODE_LIST, 10, ev);
  for (long i = 0; i < 10; i++) obj->value.tree[i] = blt_in_NULL;
  // Signatures: every formal but "..." is a signature argument.
  long nf = fun->length - 1;
  long k = 0;
  for (long i = 0; i < nf; i++)
    if (!s_el(fun, i)->name || std::strcmp(s_el(fun, i)->name, "...") != 0) k++;
  s_object *sig = alcvec(S_MODE_LIST, 4, ev);
  s_object *pos = alcvec(S_MODE_INTEGER, k, ev);
  s_object *nms = alcvec(S_MODE_CHARACTER, k, ev);
  for (long i = 0, j = 0; i < nf; i++) {
    const char *an = s_el(fun, i)->name;
    if (an && std::strcmp(an, "...") == 0) continue;
    pos->value.Long[j] = i + 1;
    nms->value.Char[j] = const_cast<char *>(make_name(an ? an : "", ev)->text);
    j++;
  }
  sig->value.tree[0] = pos;
  sig->value.tree[1] = alcvec(S_MODE_CHARACTER, 0, ev);
  sig->value.tree[2] = blt_in_NULL;
  sig->value.tree[3] = nms;
  obj->value.tree[0] = sig;
  obj->value.tree[1] = alcvec(S_MODE_LIST, 0, ev);
  obj->value.tree[5] = fun;
  obj->value.tree[6] = name_vec ? name_vec : STRING_VECTOR(name->text, ev);
  obj->value.tree[7] = gen;
  obj->value.tree[8] = STRING_VECTOR(get_group(name, ev)->text, ev);
  obj->Class = make_s_class("methodsGeneric", 1, ev);
  return obj;
}

s_object *s_c_f_to_gen(s_object *name, s_object *definition) {
  s_evaluator *ev = S_evaluator;
  if (!definition || definition->mode != S_MODE_FUNCTION)
    S_error_ev(ev, "definition has class \"%s\", should be a function definition",
               definition && definition->Class ? definition->Class->name : "NULL");
  return do_f_to_gen(make_name(string_value(name, ev), ev), definition, nullptr, ev);
}

s_object *do_method_tables(void) { return blt_in_NULL; }

/* ---- Selection ----------------------------------------------------------- */

namespace {

struct candidate {
  int cls;       // class index
  bool test;     // needs a dynamic test of the argument
};

struct search_state {
  mtable *t;
  int k;
  std::vector<std::vector<candidate>> cands;
  std::vector<int> chosen;
  std::vector<char> chosen_test;
  s_object **objects;
  bool is_coerce;
  bool used_test;
  int found;           // entry, 0 none
  mtable *found_in;    // table the entry belongs to (a group's)
};

// Looks the classes up among defined entries of t, then along the group
// chain.  Each table numbers its keys in its own radix (fixed when it was
// built), so the key is made again for every group's table.
int lookup_defined(const int *classes, int count, mtable *t, mtable **where, s_evaluator *ev) {
  *where = t;
  long key = key_of(classes, count, t->radix);
  int e = key ? locate_in_mtable(key, t, 0, ev) : 0;
  if (e) return e;
  mtable *g = t;
  for (int guard = 0; guard < 20 && g->group && g->group != Empty_name && g->group->text[0]; guard++) {
    g = get_generic(g->group, ev);
    if (!g) break;
    if (g->nargs < count) continue;  // a group of fewer arguments: its keys mean other classes
    // arguments the member does not have count as "ANY" in the group's key
    std::vector<int> c(static_cast<size_t>(g->nargs), 1);
    for (int i = 0; i < count; i++) c[static_cast<size_t>(i)] = classes[i];
    long gk = key_of(c.data(), g->nargs, g->radix);
    e = gk ? locate_in_mtable(gk, g, 0, ev) : 0;
    if (e > 1) {
      *where = g;
      return e;
    }
  }
  return 0;
}

bool iterate_lookup(search_state &s, int d, s_evaluator *ev) {
  for (const candidate &c : s.cands[static_cast<size_t>(d)]) {
    s.chosen[static_cast<size_t>(d)] = c.cls;
    s.chosen_test[static_cast<size_t>(d)] = c.test;
    if (d + 1 < s.k) {
      if (iterate_lookup(s, d + 1, ev)) return true;
      continue;
    }
    long key = key_of(s.chosen.data(), s.k, s.t->radix);
    mtable *where = s.t;
    int e = lookup_defined(s.chosen.data(), s.k, s.t, &where, ev);
    if (!e) continue;
    if (s.is_coerce && where == s.t && key == self_coerce_key) {
      s.found = e;
      s.found_in = where;
      s.used_test = true;  // never cached
      return true;
    }
    bool ok = true;
    for (int i = 0; i < s.k && ok; i++) {
      if (!s.chosen_test[static_cast<size_t>(i)]) continue;
      s_object *o = s.objects ? s.objects[i] : nullptr;
      if (o == S_void || (o && o->mode == S_MODE_MISSING)) continue;
      if (!o) S_error_ev(ev, "internal error: no arg object to test");
      used_is_test_reset();
      if (!object_is(o, s.chosen[static_cast<size_t>(i)], ev)) ok = false;
      if (used_is_test_get()) s.used_test = true;
    }
    if (!ok) continue;
    s.found = e;
    s.found_in = where;
    return true;
  }
  return false;
}

// Candidates of one argument: its class, its superclasses in order, "ANY".
std::vector<candidate> candidates_of(s_class *c, bool self_only, s_evaluator *ev) {
  std::vector<candidate> v;
  v.push_back({c->index, false});
  if (self_only) return v;
  if (c->index != 6 /* missing */) {
    std::vector<superclass_step> sup;
    class_superclasses(c, sup, ev);
    for (auto &p : sup) v.push_back({p.index, p.needs_test});
  }
  if (c->index != 1) v.push_back({1, false});
  return v;
}

void set_dot_vars(mtable *t, int entry, s_evaluator *ev) {
  long f = ev->_Nframe;
  if (f < 1) return;
  set_in_frame(f, t->generic_name_vec, Dot_generic, ev);
  if (entry >= 1 && entry <= t->count && t->signatures[entry])
    set_in_frame(f, t->signatures[entry], Dot_signature, ev);
}

}  // namespace

int locate_method_signature(s_class **classes, int count, s_object **objects, mtable **tp, int *scratch,
                            s_evaluator *ev) {
  mtable *t = *tp;
  std::vector<int> local;
  int *idx = scratch;
  if (!idx) {
    local.resize(static_cast<size_t>(count > 0 ? count : 1));
    idx = local.data();
  }
  for (int i = 0; i < count; i++) {
    s_class *c = classes[i];
    if (!c->index) make_s_class(c->name, 1, ev);
    ensure_class_def(c, ev);
    idx[i] = c->index;
  }
  long key = key_of(idx, count, t->radix);
  int entry = key ? locate_in_mtable(key, t, 1, ev) : 0;
  if (!entry && key) {
    // Group generics: a defined entry of a group's table is copied here.
    mtable *where = t;
    int e = lookup_defined(idx, count, t, &where, ev);
    if (e && where != t) {
      entry = t->count + 1;
      put_in_mtable(t, entry, nullptr, 0, where->methods[e], where->signatures[e], where->db_ids[e],
                    where->positions[e], key, 0, ev);
    } else if (e) {
      entry = e;
    }
  }
  if (entry) {
    if (t->keys[entry] != 1 && t->keys[entry] != key && objects)
      as_key_classes(t, t->keys[entry], objects, count, ev);
    set_dot_vars(t, entry, ev);
    if (entry > 1 && !t->signatures[entry])
      S_warning_ev(ev, "no .Signature defined for this \"%s\" method", t->generic_name->text);
    return entry;
  }
  // Inheritance search.
  search_state s;
  s.t = t;
  s.k = count;
  s.objects = objects;
  s.is_coerce = t == coerce_gen || std::strcmp(t->generic_name->text, "coerce") == 0;
  s.used_test = false;
  s.found = 0;
  s.found_in = nullptr;
  s.chosen.assign(static_cast<size_t>(count), 1);
  s.chosen_test.assign(static_cast<size_t>(count), 0);
  for (int i = 0; i < count; i++)
    s.cands.push_back(candidates_of(classes[i], s.is_coerce && i == 1, ev));
  std::vector<s_object *> made;
  if (!objects && count > 0) {
    // Without objects, each argument is a new object of its class when it has a prototype.
    made.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) made[static_cast<size_t>(i)] = prototype_object(classes[i], ev);
    s.objects = made.data();
  }
  if (count > 0 && iterate_lookup(s, 0, ev)) {
    int e = s.found;
    mtable *where = s.found_in;
    long akey = key_of(idx, count, t->radix);
    if (objects) as_key_classes(where, where->keys[e], objects, count, ev);
    bool store = !s.used_test && !(e == 1 && !can_store_flag);
    if (store) {
      if (where != t) {
        int ne = t->count + 1;
        // the group's key is in the group's radix: the copy is keyed in this table's
        long fkey = mtable_key(s.chosen.data(), count, t, 1, ev);
        akey = key_of(idx, count, t->radix);
        put_in_mtable(t, ne, nullptr, 0, where->methods[e], where->signatures[e], where->db_ids[e],
                      where->positions[e], fkey, 0, ev);
        e = ne;
        where = t;
      }
      if (!akey) akey = mtable_key(idx, count, t, 1, ev);
      if (akey && akey != t->keys[e]) index_enter(akey, t->table, -1, static_cast<s_index>(e) * 2 + 1, ev);
      if (e > 1 && !t->signatures[e]) t->signatures[e] = sig_from_indices(s.chosen.data(), count, ev);
    } else if (where != t) {
      *tp = where;
    }
    set_dot_vars(where, e, ev);
    return e;
  }
  set_dot_vars(t, 1, ev);
  return 1;
}

s_object *method_body_signature(s_class **classes, int count, s_object **objects, mtable **tp,
                                s_name_table **names, s_evaluator *ev) {
  int e = locate_method_signature(classes, count, objects, tp, nullptr, ev);
  mtable *t = *tp;
  if (names) *names = nullptr;
  if (e < 1 || e > t->count) return nullptr;
  ensure_method_body(t, e, ev);
  if (names) {
    if (t->name_tables[e] == undef_name_table()) {
      long prev = set_alloc(S_FRAME_PERMANENT, ev);
      t->name_tables[e] = t->generic_names_table && t->methods[e]
                              ? method_name_table(t->generic_names_table, t->methods[e], ev)
                              : nullptr;
      set_alloc(prev, ev);
    }
    *names = t->name_tables[e];
  }
  return t->methods[e];
}

s_object *method_def_signature(s_class **classes, int count, s_object **objects, mtable *t,
                               int want_method, s_evaluator *ev) {
  if (count == 0) {
    s_object *d = find_default_method(t, nullptr);
    if (want_method) return d ? d : blt_in_NULL;
    return d ? blt_in_TRUE : blt_in_FALSE;
  }
  mtable *where = t;
  int e = locate_method_signature(classes, count, objects, &where, nullptr, ev);
  if (!want_method) return e > 1 ? blt_in_TRUE : blt_in_FALSE;
  if (e <= 1) return blt_in_NULL;
  s_object *m = where->methods[e];
  if (!m)
    S_error_ev(ev, "internal error: no method in the selected position (%ld) of the internal methods table",
               static_cast<long>(e));
  return m;
}

s_object *method_sig_signature(s_class **classes, int count, s_object **objects, mtable *t,
                               s_evaluator *ev) {
  mtable *where = t;
  int e = count > 0 ? locate_method_signature(classes, count, objects, &where, nullptr, ev) : 1;
  if (e <= 1 || !where->signatures[e]) return alcvec(S_MODE_CHARACTER, 0, ev);
  s_object *sig = where->signatures[e];
  s_object *r = alcvec(S_MODE_CHARACTER, sig->length, ev);
  s_object *nms = alcvec(S_MODE_CHARACTER, sig->length, ev);
  for (long i = 0; i < sig->length; i++) {
    r->value.Char[i] = sig->value.Char[i];
    nms->value.Char[i] = const_cast<char *>(i < t->nargs ? t->arg_names[i]->text : "");
  }
  s_object *obj = alcvec(S_MODE_LIST, 2, ev);
  obj->value.tree[0] = r;
  obj->value.tree[1] = nms;
  r->name = const_cast<char *>(".Data");
  nms->name = const_cast<char *>(".Names");
  obj->Class = make_s_class("named", 1, ev);
  return obj;
}

s_object *s_c_mtable_summary(s_object *name) {
  s_evaluator *ev = S_evaluator;
  const char *g = string_value(name, ev);
  mtable *t = get_generic(make_name(g, ev), ev);
  if (!t) {
    S_warning_ev(ev, "\"%s\" is not a generic", g);
    return blt_in_NULL;
  }
  int n = t->count;
  s_object *keys = alcvec(S_MODE_INTEGER, n, ev);
  s_object *dbs = alcvec(S_MODE_INTEGER, n, ev);
  s_object *pos = alcvec(S_MODE_INTEGER, n, ev);
  s_object *sigs = alcvec(S_MODE_LIST, n, ev);
  s_object *meths = alcvec(S_MODE_LIST, n, ev);
  for (int e = 1; e <= n; e++) {
    keys->value.Long[e - 1] = t->keys[e];
    dbs->value.Long[e - 1] = t->db_ids[e];
    pos->value.Long[e - 1] = t->positions[e];
    sigs->value.tree[e - 1] = t->signatures[e] ? t->signatures[e] : blt_in_NULL;
    meths->value.tree[e - 1] = t->methods[e] ? t->methods[e] : blt_in_NULL;
  }
  s_object *r = alcvec(S_MODE_LIST, 7, ev);
  const char *labels[] = {"generic", "keys", "database", "signatures", "methods", "table", "position"};
  s_object *vals[] = {name, keys, dbs, sigs, meths, index_table_summary(t->table, ev), pos};
  for (int i = 0; i < 7; i++) {
    s_object *h = s_header_for_object(vals[i], nullptr, ev);
    h->name = const_cast<char *>(labels[i]);
    r->value.tree[i] = h;
  }
  return r;
}

/* ---- Entry bodies and argument coercion ----------------------------------- */

void ensure_method_body(mtable *t, int entry, s_evaluator *ev) {
  s_object *m = t->methods[entry];
  if (!m || !m->Class || !m->Class->name || std::strcmp(m->Class->name, "methodRef") != 0) return;
  // A reference names the function whose body is the method.
  s_object *ref = s_has_components(m->mode) && m->length > 0 ? s_el(m, 0) : m;
  s_object *f = s_c_find_fun(ref, blt_in_FALSE, blt_in_TRUE);
  if (!f || f->mode != S_MODE_FUNCTION) return;
  if (!f->frame)
    S_warning_ev(ev, "Unable to figure a database to store \"%s\", using thread database",
                 string_value(ref, ev));
  t->methods[entry] = permanent_copy(s_el(f, f->length - 1), ev);
}

void as_key_classes(mtable *t, long key, s_object **objects, int count, s_evaluator *ev) {
  if (key == 0 || key == 1 || !objects) return;
  int n = count < t->nargs ? count : t->nargs;
  std::vector<int> c(static_cast<size_t>(t->nargs > 0 ? t->nargs : 1));
  decode_key(key, t->radix, t->nargs, c.data());
  for (int i = 0; i < n; i++) {
    s_object *x = objects[i];
    if (!x || x == S_void || x->mode == S_MODE_MISSING) continue;
    int ci = c[static_cast<size_t>(i)];
    if (ci < 1 || ci > nClassesDefined) continue;
    s_class *k = Classes_structs[ci - 1];
    if (x->Class == k || ci == 1) continue;
    if (use_needs_coerce_for_dispatch && x->Class && !needs_coerce_for_dispatch(x->Class, k, 0, ev)) continue;
    s_object *y = as_class(x, k, 0);
    if (!y)
      S_error_ev(ev, "internal error: couldn't coerce argument %s to \"%s\"", t->arg_names[i]->text, k->name);
    if (y != x && ev->_Nframe >= 1) set_in_frame(ev->_Nframe, y, t->arg_names[i], ev);
  }
}

int key_needs_coerce(mtable *t, long key, s_object *const *objects, int count, s_evaluator *ev) {
  if (key == 0 || key == 1 || !objects) return 0;
  int n = count < t->nargs ? count : t->nargs;
  int c[16];
  if (t->nargs > 16) return 1;
  decode_key(key, t->radix, t->nargs, c);
  for (int i = 0; i < n; i++) {
    s_object *x = objects[i];
    if (!x || x == S_void || x->mode == S_MODE_MISSING) continue;
    int ci = c[i];
    if (ci < 1 || ci > nClassesDefined) continue;
    s_class *k = Classes_structs[ci - 1];
    if (x->Class == k || ci == 1) continue;
    if (use_needs_coerce_for_dispatch && x->Class && !needs_coerce_for_dispatch(x->Class, k, 0, ev)) continue;
    return 1;
  }
  return 0;
}

/* ---- Generic-function table on attach and detach -------------------------------
 * Whatever a meta-data database contributes (its "Generics", "Groups",
 * "Classes" and "M#" objects) becomes stale when it is attached or
 * detached; these routines empty the affected entries, which are filled
 * again on their next use. */

namespace {
// The names of a character (or string-class) value; false when it is not one.
bool names_of(s_object *names, std::vector<s_name *> &out, s_evaluator *ev) {
  if (!names) return false;
  s_object *v = names;
  if (v->mode != S_MODE_CHARACTER) {
    if (!v->Class || !v->Class->name || std::strcmp(v->Class->name, "string") != 0) return false;
    v = coevec(v, S_MODE_CHARACTER, 0, 0, ev);
    if (!v || v->mode != S_MODE_CHARACTER) return false;
  }
  for (long i = 0; i < v->length; i++)
    if (v->value.Char[i] && v->value.Char[i][0]) out.push_back(make_name(v->value.Char[i], ev));
  return true;
}

// Replaces a name's method table by the not-built marker.
void delete_one_mtable(s_name *name, s_evaluator *ev) {
  s_index v = name_lookup(name, ev->_Generics, nullptr);
  if (v && v != not_built(ev) && v != being_built()) {
    auto *t = reinterpret_cast<mtable *>(v);
    if (!t->meta_name || std::strncmp(t->meta_name, "M#", 2) != 0)
      S_error_ev(ev, "internal botch: table to be deleted doesn't look like a methods table");
  }
  drop_table(name, ev);
}
}  // namespace

void clear_coerce_tables(s_evaluator *ev) { clear_coerce_caches(ev); }

void note_methods_object_changed(const char *name) {
  if (!name || name[0] != 'M' || name[1] != '#') return;
  methods_object_stores()[name] = ++methods_objects_stored;
}

s_object *group_generic_members(s_name *name, s_evaluator *ev) {
  if (!name || !Dot_groups || !db_entry(session_meta_index)) return nullptr;
  s_object *list = read_in_db(Dot_groups, session_meta_index, 1, 1, ev);
  if (!list || !s_has_components(list->mode) || list->length < 1) return nullptr;
  s_object *had = ev->_GroupGenericsObject;
  if (!ev->_GroupGenerics || had != list || had->length != list->length) {
    // the group list changed: index its names again
    if (ev->_GroupGenerics) name_table_clear(ev->_GroupGenerics);
    else ev->_GroupGenerics = name_table_alloc(list->length < 8 ? 8 : list->length, S_FRAME_PERMANENT, ev, 2.5);
    for (long i = 0; i < list->length; i++) {
      s_object *el = list->value.tree[i];
      if (el && el->name && el->name[0])
        name_enter(make_name(el->name, ev), ev->_GroupGenerics, -1, static_cast<s_index>(i + 1), ev);
    }
    ev->_GroupGenericsObject = list;
  }
  long i = static_cast<long>(name_lookup(name, ev->_GroupGenerics, nullptr));
  return i >= 1 && i <= list->length ? list->value.tree[i - 1] : nullptr;
}

void delete_mtable(s_name *name, s_evaluator *ev) {
  if (!ev->_Generics || !name) return;
  delete_one_mtable(name, ev);
  s_object *members = group_generic_members(name, ev);
  std::vector<s_name *> names;
  if (members && names_of(members, names, ev))
    for (s_name *m : names)
      if (m != name && name_lookup(m, ev->_Generics, nullptr)) delete_one_mtable(m, ev);
}

void reset_generic(s_object *names) {
  s_evaluator *ev = S_evaluator;
  std::vector<s_name *> list;
  if (!ev || !names_of(names, list, ev)) return;
  if (!ev->_Generics) ev->_Generics = name_table_alloc(50, S_FRAME_PERMANENT, ev, 1.5);
  for (s_name *n : list) delete_mtable(n, ev);
}

s_object *set_generics(s_object *names, s_evaluator *ev) {
  std::vector<s_name *> list;
  if (!names_of(names, list, ev)) {
    S_warning_ev(ev, "Invalid \"Generics\" from meta-data; ignored");
    return blt_in_FALSE;
  }
  if (!ev->_Generics) ev->_Generics = name_table_alloc(50, S_FRAME_PERMANENT, ev, 1.5);
  for (s_name *n : list) delete_mtable(n, ev);
  return blt_in_TRUE;
}

void unset_generics(s_object *names, long slot, s_evaluator *ev) {
  std::vector<s_name *> list;
  if (!ev->_Generics || !names_of(names, list, ev)) return;
  std::vector<long> others;
  if (db_entry(session_meta_index) && session_meta_index != slot) others.push_back(session_meta_index);
  for (long i = 0; i < ev->_end_search_data; i++) {
    long m = ev->_meta_data_index ? ev->_meta_data_index[i] : S_DB_NONE;
    if (m != S_DB_NONE && m != slot && db_entry(m)) others.push_back(m);
  }
  for (s_name *n : list) {
    s_name *mname = make_name((std::string("M#") + n->text).c_str(), ev);
    bool elsewhere = false;
    for (long m : others)
      if ((elsewhere = read_in_db(mname, m, 0, 0, ev) != nullptr)) break;
    if (elsewhere) {
      delete_mtable(n, ev);
    } else if (name_lookup(n, ev->_Generics, nullptr)) {
      drop_table(n, ev);
      name_unhash(n, ev->_Generics, ev);
    }
  }
}

s_object *s_unset_generics(s_object *names, s_object *where) {
  s_evaluator *ev = S_evaluator;
  long p = database_position(where, 1, 1, ev);
  if (p == S_DB_NONE || !db_entry(p - 1)) return blt_in_FALSE;
  unset_generics(names, p - 1, ev);
  return blt_in_TRUE;
}

void set_groups_list(s_evaluator *ev) {
  // The S function that rebuilds ".GroupsList", when the library has one.
  static s_object *call = nullptr;
  s_name *f = make_name("setGroupsList", ev);
  if (!read_fun(f, nullptr, nullptr, nullptr, ev, 1)) return;
  if (!call) {
    long prev = set_alloc(S_FRAME_PERMANENT, ev);
    call = alcvec(S_MODE_CALL, 1, ev);
    s_object *fn = alc_name("setGroupsList", ev);
    call->value.tree[0] = fn;
    set_perm_ref(call, cons_frame, ev);
    set_alloc(prev, ev);
  }
  // at start-up no task is open yet: the call is a task of its own, which
  // is not one of the session's tasks (the log has not begun)
  if (ev->_eval_open) Eval(call, ev->_Nframe, ev);
  else if (!S_init_completed) do_startup_task(call, ev);
  else do_task(call, ev);
}

void db_adjust_methods(long slot, int attaching, s_evaluator *ev) {
  s_db_entry *d = db_entry(slot);
  if (!d || !d->objects) return;
  auto read = [&](const char *n) -> s_object * {
    s_name *nm = make_name(n, ev);
    if (!name_lookup(nm, d->objects, nullptr)) return nullptr;  // not there: nothing to read
    // A damaged object here would stop the attach (or detach) part way,
    // the database left on the search list and never to be detached: it
    // is passed over with a warning.
    if (!object_file_begins_well(nm, slot, ev)) {
      S_warning_ev(ev, "the meta object \"%s\" of database \"%s\" is not an S object (damaged?): ignored", n,
                   d->name ? d->name : "");
      return nullptr;
    }
    s_object *o = read_in_db(nm, slot, 1, 0, ev);
    return o && o->length > 0 ? o : nullptr;
  };
  if (read("Groups") && S_init_completed) set_groups_list(ev);
  if (s_object *g = read("Generics")) {
    if (attaching) {
      set_generics(g, ev);
    } else {
      unset_generics(g, slot, ev);
      if (d->method_tables && ev->_Generics) {
        std::vector<s_name *> held;
        long pos = 0;
        s_name *n = nullptr;
        s_index v = 0;
        while (name_table_walk(d->method_tables, &pos, &n, &v, ev), pos >= 0) held.push_back(n);
        for (s_name *n2 : held) delete_mtable(n2, ev);
      }
    }
  }
  for (const char *k : {"Classes", "oldClasses"})
    if (s_object *c = read(k)) forget_classes(c, ev);
  ev->_last_mtable = nullptr;
  ev->_last_gen_name = nullptr;
}

void set_genericsCleanup(void) {
  s_evaluator *ev = S_evaluator;
  if (!ev || !ev->_Generics) return;
  std::vector<s_name *> names;
  long pos = 0;
  s_name *n = nullptr;
  s_index v = 0;
  if (ev->_Generics->table && ev->_Generics->tlen > 0)
    while (name_table_walk(ev->_Generics, &pos, &n, &v, ev), pos >= 0) names.push_back(n);
  for (s_name *m : names) drop_table(m, ev);
  name_tableDelete(ev->_Generics, ev);
  ev->_Generics = nullptr;
  if (ev->_GroupGenerics) name_tableDelete(ev->_GroupGenerics, ev);
  ev->_GroupGenerics = nullptr;
  ev->_GroupGenericsObject = nullptr;
}
