/*
 * select.cpp — entry points of signature dispatch (see select.h).
 *
 * A standard generic's body is .Call("S_c_use_method", name): the call of
 * the generic has already matched its arguments in the generic's frame,
 * so the method is selected from the classes of the signature arguments
 * (each evaluated once, through its frame slot) and its body evaluated in
 * that same frame.
 */
#include "core/evaluator/classes/select.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/evaluator/classes/coerce.h"
#include "core/evaluator/classes/old_dispatch.h"
#include "core/evaluator/compiled.h"
#include "core/connections/host_services.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/debug/profile.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/match.h"
#include "core/evaluator/substitute.h"
#include "core/databases/lookup.h"
#include "core/memory/alloc.h"
#include "core/memory/index_table.h"
#include "core/memory/refcount.h"

// Chooses the method for a call and runs it, and answers questions about how classes extend each
// other. The full route is findMethod: it gathers the argument classes with evalArgClasses,
// searches the generic's method table, then falls back on the default; S_c_use_method and
// s_find_this_method are built on it. A quicker route, fast_standard_generic, works from argument
// values and accepts only methods the table already holds. Both routes share the evaluator's last
// generic and table, and g_cache_m_names_enabled closes the quick one. Code that opens or switches
// a frame has to put the earlier one back.
long g_cache_m_names_enabled = 0;

namespace {
bool cache_names_switch_set = false;
bool cache_names_env_read = false;

// A negative input only reads the switch. The caller's variable always receives the old setting:
// with the switch at 0 and 1 passed in, the switch becomes 1 and the variable 0, so passing that
// variable again undoes the change.
void exchange(long &sw, s_int *value) {
  long old = sw;
  if (*value >= 0) sw = *value;
  *value = old;
}

const char *text_of(s_object *x, s_evaluator *ev) {
  if (!x) return "";
  if (x->mode == S_MODE_NAME) return x->value.name;
  return string_value(x, ev);
}
}  // namespace

// Even a call that only reads the switch sets the flag, and from then on findMethod no longer
// consults the environment variable.
void S_set_cache_m_names_enabled(s_int *value) {
  cache_names_switch_set = true;
  exchange(g_cache_m_names_enabled, value);
}


// use_args_table is an int while exchange needs a reference to a long, hence the copy that is
// stored back.
void set_use_args_table(s_int *value) {
  long v = use_args_table;
  exchange(v, value);
  use_args_table = static_cast<int>(v);
}

// Installs a name table for the current frame and makes sure the frame has a slot for each of its
// entries. With 2 slots and a table of 5 entries, slots 2 to 4 are added and marked
// unset_variable, the mark by which a slot without a value is recognised. Slots are never taken
// away.
void set_f_table(s_name_table *table, s_evaluator *ev) {
  long n = ev->_Nframe;
  ev->_f_tables[n] = table;
  s_object *local = ev->_Local_data;
  long need = table ? table->entries : 0;
  if (local->length < need) {
    long old = local->length;
    xpand(local, need, ev);
    for (long i = old; i < need; i++) local->value.tree[i] = unset_variable;
  }
}

// Positions are 1-based, and both output arrays must have room for count entries. An object
// without a class record is entered as s_ANY_class, so no class entry is left unfilled.
void evalArgClasses(int count, const int *positions, s_object *, s_class **classes, s_object **objects,
                    s_name **names, s_evaluator *ev) {
  long n = ev->_Nframe;
  s_object *local = ev->_Local_data;
  s_object *args = ev->_f_args[n];
  for (int i = 0; i < count; i++) {
    int p = positions[i];
    if (p < 1) S_error_ev(ev, "internal error: signature referred to arg %d", p);
    s_object *obj;
    long nargs = args && args != S_void ? args->length : 0;
    // An argument beyond those supplied, or beyond the frame's slots, is missing: position 2 in a
    // call with one actual never reaches the slot array.
    if (nargs < p || p > local->length) {
      obj = missing_argument;
    } else {
      obj = local->value.tree[p - 1];
      // An unset slot means the actual has not been evaluated yet. An argument left empty in the
      // call is recognised before any evaluation is tried.
      if (obj == unset_variable) {
        s_object *a = args->value.tree[p - 1];
        if (a == missing_argument) {
          obj = missing_argument;
        } else {
          // Evaluated once, through the frame slot, as any use of the argument.
          obj = find_local(names[i], nullptr, ev);
          if (!obj) obj = missing_argument;
        }
      } else if (obj->mode == S_MODE_UNKNOWN) {
        obj = missing_argument;  // a default not yet evaluated: the argument was not supplied
      }
    }
    objects[i] = obj;
    classes[i] = obj->Class ? obj->Class : s_ANY_class;
  }
}

// A null or zero matched means the arguments are still to be matched, which opens a new frame;
// *matched then becomes 1 and the caller has to pop that frame. This can happen even when the
// result is null, because the signature search needs matched arguments before it can fail. So
// callers must go by *matched, not by the result.
s_object *findMethod(s_name *name, s_object *args, int *matched, s_evaluator *ev) {
  // The remembered table is used only if the name is the very same record; otherwise the generic
  // is looked up.
  mtable *t = (name == ev->_last_gen_name && ev->_last_mtable) ? ev->_last_mtable : get_generic(name, ev);
  if (!t) return nullptr;
  int m = matched ? *matched : 0;
  auto match_now = [&]() {
    if (m) return;
    fun_args(t->generic_function, args, 0, t->generic_names_table, ev);
    m = 1;
    if (matched) *matched = 1;
    // Frames count from 1 but the function stack's components from 0, so frame 3 is recorded in
    // component 2.
    ev->_fun_stack->value.tree[ev->_Nframe - 1] = t->generic_function;
  };
  if (t->nargs > 0) {
    match_now();
    // The environment is read at most once, at the first dispatch on a signature, and only if the
    // switch has not been touched. Any non-empty text turns the cache on, even "0".
    if (!cache_names_switch_set && !cache_names_env_read) {
      cache_names_env_read = true;
      const char *e = std::getenv("S_CACHE_M_NAMES_ENABLED");
      if (e && *e) g_cache_m_names_enabled = 1;
    }
    std::vector<s_class *> classes(static_cast<size_t>(t->nargs));
    std::vector<s_object *> objects(static_cast<size_t>(t->nargs));
    evalArgClasses(t->nargs, t->arg_positions, t->generic_function, classes.data(), objects.data(),
                   t->arg_names, ev);
    s_name_table *names = nullptr;
    mtable *where = t;
    s_object *body = method_body_signature(classes.data(), t->nargs, objects.data(), &where,
                                           g_cache_m_names_enabled ? &names : nullptr, ev);
    if (body) {
      // The method's own name table has to be in place before the caller evaluates the body, since
      // the method may have more local names than the generic.
      if (names) set_f_table(names, ev);
      return body;
    }
  }
  s_name_table *names = nullptr;
  s_object *d = find_default_method(t, &names);
  // For a generic without signature arguments nothing has been matched yet, so returning here
  // leaves no frame open.
  if (!d) return nullptr;
  match_now();
  if (names) set_f_table(names, ev);
  return d;
}

namespace {

/* The library's standardGeneric: function(f) .Call("S_c_use_method", f). */
bool library_standard_generic(s_object *f) {
  // Remembers the last function recognised. Both pointers are compared, so a function whose body
  // has been replaced is examined again.
  static s_object *known = nullptr, *known_body = nullptr;
  if (!f || f->mode != S_MODE_FUNCTION || f->length != 2) return false;
  s_object *body = s_el(f, 1);
  if (f == known && body == known_body) return true;
  if (body->mode != 292 || body->length != 2) return false;
  s_object *r = s_el(body, 0), *a = s_el(body, 1);
  const char *rn = r->mode == S_MODE_CHARACTER && r->length > 0 ? r->value.Char[0]
                   : r->mode == S_MODE_NAME                       ? r->value.name
                                                                  : r->name;
  // The argument must be the function's own first formal, passed without a name: function(f)
  // handing on f qualifies, handing on some g does not.
  const char *formal = s_el(f, 0)->name;
  if (!rn || std::strcmp(rn, "S_c_use_method") != 0 || a->mode != S_MODE_NAME || (a->name && a->name[0]) ||
      !formal || std::strcmp(a->value.name, formal) != 0)
    return false;
  known = f;
  known_body = body;
  return true;
}

/* Generics whose fast dispatch kept failing (methods that do not compile)
 * are left to the ordinary call for a while: each try costs a search. */
struct fast_tries {
  s_object *body;
  unsigned tries, wins;
};
// Bodies share these slots by address; a body that finds another's record starts again from zero
// counts.
fast_tries tries_of[64];

}  // namespace

// Null means the quick route does not apply and the ordinary call must be made. Only a generic
// whose whole body is standardGeneric applied to one unnamed literal string qualifies, and only on
// the top-level thread with name caching, memory checking and profiling off.
s_object *fast_standard_generic(s_object *call, s_object *gen, s_object *gbody, compiled_guard &guard,
                                s_evaluator *ev) {
  static s_name *sg_name = nullptr;
  static const char *last_text = nullptr;
  static s_name *last_name = nullptr;
  if (gbody->mode != S_MODE_CALL || gbody->length != 2 || ev != &top_level_thread) return nullptr;
  s_object *f0 = s_el(gbody, 0), *lit = s_el(gbody, 1);
  if (f0->mode != S_MODE_NAME || lit->mode != S_MODE_CHARACTER || lit->length != 1 || (lit->name && lit->name[0]))
    return nullptr;
  if (!sg_name) sg_name = make_name("standardGeneric", ev);
  if (s_name_of(f0, ev) != sg_name || g_cache_m_names_enabled || MemCheckFile || s_do_profiling_work ||
      !compiled_allowed(ev))
    return nullptr;
  // The low four address bits are dropped and the next six choose the slot: 0x1230 becomes 0x123,
  // and its low six bits give slot 35.
  fast_tries &ft = tries_of[(reinterpret_cast<std::uintptr_t>(gbody) >> 4) & 63];
  if (ft.body != gbody) ft = {gbody, 0, 0};
  // After more than 64 tries a generic needs wins in at least a quarter of them. At 65 tries, 16
  // wins (64 < 65) suspend it and 17 (68) keep it going. Suspended calls still raise the count, so
  // at 100000 the record is cleared and the quick route gets another chance.
  if (ft.tries > 64 && ft.wins * 4 < ft.tries) {
    if (ft.tries < 100000) {
      ft.tries++;
      return nullptr;
    }
    ft.tries = ft.wins = 0;  // try again now and then
  }
  ft.tries++;
  // standardGeneric is looked up on each try, so a different function found under that name turns
  // the quick route away.
  if (!library_standard_generic(find_fun(sg_name, nullptr, nullptr, nullptr, ev))) return nullptr;
  const char *text = lit->value.Char[0];
  if (!text || !text[0]) return nullptr;
  // The address alone is not enough, as the same storage may later hold other text; the comparison
  // catches that before an old name is reused.
  if (text != last_text || !last_name || std::strcmp(text, last_name->text) != 0) {
    last_name = make_name(text, ev);
    last_text = text;
  }
  s_name *name = last_name;
  s_object *values[16];
  if (!dispatch_actuals(call, gen, values, ev)) return nullptr;
  s_object *body = signature_method_in_table(name, gen, values, ev);
  if (!body) return nullptr;
  s_object *v = compiled_method_call(gen, body, name, values, guard, ev);
  // Only a value actually produced counts as a win, so methods that are found but cannot run this
  // way lower the ratio tested above.
  if (v) ft.wins++;
  return v;
}

bool is_library_standard_generic(s_object *f) { return library_standard_generic(f); }

// Does a full search from values the caller already has, where signature_method_in_table only
// consults the table. A needed argument without a value gives null.
s_object *signature_method_search(s_name *name, s_object *gen, s_object *const *values, s_object *call,
                                  s_evaluator *ev) {
  if (g_cache_m_names_enabled) return nullptr;
  mtable *t = (name == ev->_last_gen_name && ev->_last_mtable) ? ev->_last_mtable : get_generic(name, ev);
  // Sixteen is the size of the arrays below. Comparing the table's function with gen rejects a
  // table that belongs to a different function of the same name.
  if (!t || t->nargs < 1 || t->nargs > 16 || mtable_function(t) != gen) return nullptr;
  // The last component of a function is its body, so function(x, y) has length 3 and 2 formals.
  long nf = gen->length - 1;
  s_class *classes[16];
  s_object *objects[16];
  for (int i = 0; i < t->nargs; i++) {
    int p = t->arg_positions[i];
    if (p < 1 || p > nf || !values[p - 1]) return nullptr;
    objects[i] = values[p - 1];
    classes[i] = objects[i]->Class ? objects[i]->Class : s_ANY_class;
  }
  // The dispatch's frame keeps the method variables the search sets.
  new_frame(alcvec(S_MODE_LIST, 0, ev), call, nullptr, ev);
  mtable *where = t;
  s_object *body = method_body_signature(classes, t->nargs, objects, &where, nullptr, ev);
  pop_frame(S_void, ev);
  return body;
}

// Returns the generic and stores its body only if no definition in frame 1 or the evaluator's own
// database would be found first. On null, *body is left untouched.
s_object *standard_generic_in_reach(s_name *name, s_object **body, s_evaluator *ev) {
  if (ev != &top_level_thread || !ev->_eval_open || !ev->_Frames || ev->_Frames->length < 1) return nullptr;
  // the look-up past the frames: frame 1, the evaluator's own database,
  // then the generics
  if (frame_lookup(name, 1, ev) || db_table_lookup(name, ev->_thread_data_index, ev)) return nullptr;
  mtable *t = get_generic(name, ev);
  s_object *f = t ? mtable_function(t) : nullptr;
  if (!f || f->mode != S_MODE_FUNCTION || f->length < 1) return nullptr;
  *body = s_el(f, f->length - 1);
  return f;
}

s_object *signature_method_in_table(s_name *name, s_object *gen, s_object *const *values, s_evaluator *ev) {
  if (g_cache_m_names_enabled) return nullptr;
  mtable *t = (name == ev->_last_gen_name && ev->_last_mtable) ? ev->_last_mtable : get_generic(name, ev);
  if (!t || t->nargs < 1 || t->nargs > 16 || !t->table || mtable_function(t) != gen) return nullptr;
  long nf = gen->length - 1;
  int idx[16];
  s_object *objects[16];
  for (int i = 0; i < t->nargs; i++) {
    int p = t->arg_positions[i];
    if (p < 1 || p > nf) return nullptr;
    s_object *obj = values[p - 1];
    if (!obj) return nullptr;
    s_class *c = obj->Class ? obj->Class : s_ANY_class;
    // The key is computed from class indexes, so a class that has not been given one cannot be
    // looked up.
    if (!c || c->index < 1) return nullptr;
    idx[i] = c->index;
    objects[i] = obj;
  }
  // Only a signature the table holds already, defined or cached from an
  // earlier search, and run without converting an argument.
  long key = mtable_key(idx, t->nargs, t, 0, ev);
  if (!key) return nullptr;
  int e = locate_in_mtable(key, t, 1, ev);
  if (e < 1 || e > t->count || (e > 1 && !t->signatures[e])) return nullptr;
  // An entry may be stored under a key other than the one asked for. It is refused if running it
  // would need an argument converted, because the caller passes the values on as they are.
  if (t->keys[e] != 1 && t->keys[e] != key && key_needs_coerce(t, t->keys[e], objects, t->nargs, ev)) return nullptr;
  return t->methods[e];
}

s_object *S_c_use_method(s_object *name) {
  s_evaluator *ev = S_evaluator;
  s_name *nm = make_name(text_of(name, ev), ev);
  long before = ev->_Nframe;
  long f = before;
  const char *cn = cur_fun_name(f, 0, ev);
  // When called through standardGeneric, the current frame is that function's own; the generic's
  // matched arguments are in its parent frame, so dispatch moves there first.
  if (cn && std::strcmp(cn, "standardGeneric") == 0 && f > 1) {
    f = ev->_parent_frame[f];
    set_frame(f, ev);
  }
  s_object *value;
  try {
    // The arguments count as matched already, so the S_void passed as the call is never matched.
    int matched = 1;
    s_object *m = findMethod(nm, S_void, &matched, ev);
    if (!m) S_error_ev(ev, "No method found for \"%s\"", nm->text);
    value = eval(m, ev);
  } catch (...) {
    // The error may have removed frames on its way here, so the earlier frame is restored only if
    // it still exists.
    if (ev->_Nframe != before && before <= s_nframes(ev)) set_frame(before, ev);
    throw;
  }
  if (ev->_Nframe != before) set_frame(before, ev);
  return value;
}

// Dispatches in a temporary frame made from the given locals; the method's value is dropped, so it
// runs only for its effects.
s_object *S_c_frame_method(s_object *name, s_object *locals, s_object *call) {
  s_evaluator *ev = S_evaluator;
  new_frame(locals, call, nullptr, ev);
  S_c_use_method(name);
  pop_frame(S_void, ev);
  return S_void;
}

namespace {
// The class records of a character vector of class names, trailing "ANY"s dropped.
int classes_from_names(s_object *names, std::vector<s_class *> &out, s_evaluator *ev) {
  long n = names ? names->length : 0;
  for (long i = 0; i < n; i++) {
    const char *c = names->mode == S_MODE_CHARACTER ? names->value.Char[i] : "ANY";
    s_class *k = make_s_class(c && *c ? c : "ANY", 0, ev);
    ensure_class_def(k, ev);
    out.push_back(k);
  }
  // An "ANY" before a more specific class must stay to keep positions right: "numeric", "ANY",
  // "matrix", "ANY" gives length 3.
  int last = 0;
  for (int i = 0; i < static_cast<int>(out.size()); i++)
    if (out[static_cast<size_t>(i)] != s_ANY_class) last = i + 1;
  out.resize(static_cast<size_t>(last));
  return last;
}

mtable *required_generic(s_object *name, s_evaluator *ev) {
  const char *g = text_of(name, ev);
  mtable *t = get_generic(make_name(g, ev), ev);
  if (!t) S_error_ev(ev, "Can't evaluate method for \"%s\", not defined as generic", g);
  return t;
}
}  // namespace

s_object *S_c_select_method(s_object *name, s_object *classes, s_object *flag) {
  s_evaluator *ev = S_evaluator;
  mtable *t = required_generic(name, ev);
  std::vector<s_class *> cls;
  int k = classes_from_names(classes, cls, ev);
  // Names beyond the generic's signature are ignored.
  if (k > t->nargs) k = t->nargs;
  int want = flag && flag->length > 0 ? logical_value(flag, nullptr, ev) : 0;
  return method_def_signature(cls.data(), k, nullptr, t, want, ev);
}

s_object *S_c_select_method_sig(s_object *name, s_object *classes) {
  s_evaluator *ev = S_evaluator;
  mtable *t = required_generic(name, ev);
  std::vector<s_class *> cls;
  int k = classes_from_names(classes, cls, ev);
  if (k > t->nargs) k = t->nargs;
  return method_sig_signature(cls.data(), k, nullptr, t, ev);
}

// The method is selected before the new frame is opened, so a failing selection leaves no extra
// frame. If nothing usable is selected, findMethod dispatches on the locals now in the frame.
s_object *S_c_eval_method_sig(s_object *name, s_object *classes, s_object *locals, s_object *call) {
  s_evaluator *ev = S_evaluator;
  long caller = ev->_Nframe;
  long parent = caller >= 1 ? ev->_parent_frame[caller] : caller;
  s_object *m = S_c_select_method(name, classes, blt_in_TRUE);
  new_frame(locals, call, nullptr, ev);
  long nf = ev->_Nframe;
  // The new frame gets the caller's parent rather than the caller, so it stands beside the calling
  // function's frame instead of beneath it.
  ev->_parent_frame[nf] = parent;
  s_object *body = nullptr;
  // A function contributes its last component, the body; any other result except blt_in_NULL is
  // evaluated as it stands.
  if (m && m->mode == S_MODE_FUNCTION) body = s_el(m, m->length - 1);
  else if (m && m != blt_in_NULL) body = m;
  if (!body) {
    int matched = 1;
    body = findMethod(make_name(text_of(name, ev), ev), call, &matched, ev);
  }
  if (!body) S_error_ev(ev, "Unable to select the proposed method for \"%s\"", text_of(name, ev));
  s_object *v = eval(body, ev);
  // A value recorded for the frame takes precedence over what eval returned, and the entry is
  // reset before the frame goes.
  if (ev->_ret_vals[nf] != S_void) {
    v = ev->_ret_vals[nf];
    ev->_ret_vals[nf] = S_void;
  }
  return pop_frame(v, ev);
}

// Repeats the dispatch of the call in frame n, from that frame's parent, so its arguments are
// matched afresh where the call was made. A true flag asks for the method, otherwise the signature
// is returned; a frame number out of range gives deflt.
s_object *s_find_this_method(s_object *n_obj, s_object *flag, s_object *deflt) {
  s_evaluator *ev = S_evaluator;
  long n = long_value(n_obj, nullptr, ev);
  long back = ev->_Nframe;
  if (n < 1 || n > back) return deflt;
  const char *fname = cur_fun_name(n, 0, ev);
  if (!fname || !*fname) S_error_ev(ev, "no function name defined in the .Call to \"s_find_this_method\"");
  s_name *nm = make_name(fname, ev);
  s_object *call = cur_call(n, ev);
  set_frame(ev->_parent_frame[n], ev);
  long before = ev->_Nframe;
  int matched = 0;
  s_object *result;
  try {
    s_object *m = findMethod(nm, call, &matched, ev);
    bool want = flag && flag->length > 0 && logical_value(flag, nullptr, ev);
    if (want) {
      result = m ? m : deflt;
    } else {
      // The signature variable is in the frame opened by matching, so it has to be read before
      // that frame is popped.
      s_object *sig = matched ? find_in_frame(Dot_signature, ev->_Nframe, ev) : nullptr;
      result = sig ? sig : alcvec(S_MODE_CHARACTER, 0, ev);
    }
    if (matched && ev->_Nframe > before) result = pop_frame(result, ev);
  } catch (...) {
    set_frame(back, ev);
    throw;
  }
  set_frame(back, ev);
  return result;
}

// The expression is a pair: component 0 is evaluated, and component 1 is recorded as the call of
// the new frame.
s_object *S_c_eval_in_frame(s_object *expr, s_object *locals) {
  s_evaluator *ev = S_evaluator;
  s_object *e = expr;
  if (!e || !s_has_components(e->mode))
    S_error_ev(ev, "object of class \"%s\" can't be coerced to expression",
               e && e->Class ? e->Class->name : "NULL");
  if (e->length != 2)
    S_error_ev(ev, "The expression in S_c_eval_in_frame has length %ld, should be 2", e->length);
  new_frame(locals, s_el(e, 1), nullptr, ev);
  long nf = ev->_Nframe;
  s_object *v = eval(s_el(e, 0), ev);
  if (ev->_ret_vals[nf] != S_void) {
    v = ev->_ret_vals[nf];
    ev->_ret_vals[nf] = S_void;
  }
  return pop_frame(v, ev);
}

// Shows how a function would match the given arguments, without evaluating its body. The result
// lists the frame's locals, a copy of its actuals (or NULL) and the function. Two arguments make a
// call of length 3, with the function in component 0.
s_object *S_c_fun_args(s_object *fun, s_object *args) {
  s_evaluator *ev = S_evaluator;
  make_s_class("funArgs", 0, ev);
  s_object *body = nullptr;
  s_name_table *table = nullptr;
  s_object *f = function_and_body(fun, &body, nullptr, &table, ev);
  if (!f) S_error_ev(ev, "internal error: function_name_table given a non-function");
  s_object *call = alcvec(S_MODE_CALL, (args ? args->length : 0) + 1, ev);
  call->value.tree[0] = f;
  for (long i = 0; args && i < args->length; i++) call->value.tree[i + 1] = s_el(args, i);
  fun_args(f, call, 0, table, ev);
  long nf = ev->_Nframe;
  s_object *r = alcvec(S_MODE_LIST, 3, ev);
  r->value.tree[0] = ev->_Local_data;
  s_object *fa = ev->_f_args[nf];
  r->value.tree[1] = fa && fa != S_void ? copy_data(fa, nullptr, ev) : blt_in_NULL;
  r->value.tree[2] = f;
  return pop_frame(r, ev);
}

/* ---- Class-system questions ----------------------------------------------- */

void ensure_class_def(s_class *c, s_evaluator *) {
  if (!c->meta_name) find_class_rep(c);
}

// Class indexes are 1-based, and every class extends the class with index 1. Only a definite 1
// from isClassIndex counts as yes.
bool classes_extend(int sub, int super, s_evaluator *) {
  if (sub == super || super == 1) return true;
  // the paths of a class come with its definition: one not read yet (a
  // basic class met first as a result's class) would extend nothing
  if (sub >= 1 && sub <= nClassesDefined && Classes_structs[sub - 1]) ensure_class_def(Classes_structs[sub - 1], nullptr);
  s_index pos = 0;
  return isClassIndex(sub, super, 0, &pos) == 1;
}

void class_superclasses(s_class *c, std::vector<superclass_step> &out, s_evaluator *ev) {
  if (!c->index) return;
  // A virtual class without prototype that has an old-style inheritance
  // contributes no paths.
  if (c->Virtual && !c->prototype && get_old_inheritance(c->index)) {
    // The old-style vector ends with a null pointer. Superclasses without an index are registered
    // first, because the steps are passed on as indexes.
    for (s_class **o = get_old_inheritance(c->index); *o; o++) {
      if (!(*o)->index) make_s_class((*o)->name, 1, ev);
      out.push_back({(*o)->index, false});
    }
    return;
  }
  // Chain positions are kept as position + 1 with 0 as the end, while next is 0-based with -1 as
  // the end: next 4 continues at 5, and -1 stops the loop.
  for (s_index p = c->contains; p;) {
    s_path_info *r = path_at(p);
    if (!r) break;
    // A negative distance records that the class does not extend To, so the record is passed over.
    if (r->Dist >= 0 && r->To) {
      if (!r->To->index) make_s_class(r->To->name, 1, ev);
      out.push_back({r->To->index, r->Test != nullptr || r->Offset == -1});
    }
    p = r->next >= 0 ? static_cast<s_index>(r->next + 1) : 0;
  }
}

bool object_is(s_object *x, int class_index, s_evaluator *) {
  return isObjectIndex(x, class_index, x->Class) != 0;
}

void used_is_test_reset() { used_is_test = 0; }

bool used_is_test_get() { return used_is_test != 0; }

// A class without a prototype gives S_void, not null.
s_object *prototype_object(s_class *c, s_evaluator *) {
  if (!c->prototype) return S_void;
  return new_S_object(c);
}

// The view is cleared first, so a false result leaves it empty. Relations declared not to hold are
// reported like absent ones.
bool get_path(s_class *from, s_class *to, path_view *p, s_evaluator *) {
  *p = path_view{};
  s_index pos = find_path(from, to);
  if (!pos) return false;
  s_path_info *r = path_at(pos);
  if (!r || r->Dist < 0) return false;
  p->dist = r->Dist;
  p->has_test = r->Test != nullptr;
  p->coerce = r->Coerce;
  p->replace = r->Replace;
  p->indirect = r->Offset == -1;
  p->first = r->First;
  p->last = r->Last;
  // An indirect path also reports offset 0, so indirect must be checked before the offset is used.
  p->offset = r->Offset < 0 ? 0 : r->Offset;
  return true;
}
