/*
 * closure.cpp — closure environments: a function made inside another sees,
 * and assigns to, the variables of the frame it was made in, also after
 * that frame has ended.
 *
 * An environment is named by a text identifier ("<prefix>.<n>").  While the
 * frame that owns it is active its variables are that frame's locals; when
 * the frame ends they are written to the working database as objects named
 * "closure.<id>.var.<name>", with "closure.<id>.parent" naming the parent
 * environment, and later look-ups and assignments go there.  Environments
 * chain by identifier, so nested closures see every enclosing environment.
 *
 * Everything here is off unless g_closure_enabled is set, and then costs
 * the evaluator nothing more than the test of that switch.  The per-frame
 * records and the live-environment table live on the checked heap, outside
 * the storage frames, so they survive frame ends.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins/na.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/heap.h"
#include "core/memory/index_table.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"

// Links a wrapper's environment to the frame its call opens, then resolves variables along the
// chain. closure_unwrap leaves the wrapped function and its environment identifier in two pending
// globals, and closure_frame_opened moves the identifier into the new frame's record as its
// parent. S_closure_create_environment gives a running frame an identifier and a live entry with
// that same parent. Look-ups and assignments consult the live table at each step to choose between
// a frame and the working database. S_closure_saveFrameClosureInfo has to run while the frame's
// locals can still be read. All of this state is global to the process.
int g_closure_enabled = 0;

extern "C" {
S_EXPORT char g_closure_id[100];
S_EXPORT long g_closure_id_initialized;
S_EXPORT long g_closure_env_cnt;

// Record of one evaluation frame, indexed by frame number. The first text names the environment
// the frame itself owns, null until S_closure_create_environment makes one; the second names the
// environment its function was made in, null for an ordinary function. The record owns both
// strings.
struct closure_frame_info {
  char *closure;
  char *parent_closure;
};
// Entry of an environment whose frame is still active. It owns its two strings; parent is null for
// an outermost environment, and frame is the number of the frame that holds the variables.
struct closure_env_info {
  char *id;
  char *parent;
  long frame;
};
S_EXPORT closure_frame_info *g_closure_parent_frames;
S_EXPORT long g_closure_parent_frames_alloc;
S_EXPORT closure_env_info **g_closure_environment_info_list;
S_EXPORT long g_closure_environment_info_count;
S_EXPORT long g_closure_environment_info_list_alloc;

S_EXPORT void S_set_closure_enabled(long *value);
S_EXPORT long S_closure_initialized(long *out);
S_EXPORT void S_closure_initialize_id(char **text);
S_EXPORT s_object *S_closure_create_environment(s_object *frame);
S_EXPORT s_object *S_closure_set_variable(s_object *frame, s_object *name, s_object *value);
S_EXPORT void S_closure_setFrameClosure(long n, const char *text);
S_EXPORT void S_closure_setFrameParentClosure(long n, const char *text);
S_EXPORT const char *S_closure_getFrameClosure(long n);
S_EXPORT const char *S_closure_getFrameParentClosure(long n);
S_EXPORT closure_env_info *getClosureEnvInfo(const char *id);
S_EXPORT long S_closure_getClosureEnvFrame(const char *id);
S_EXPORT const char *S_closure_getClosureEnvParent(const char *id);
S_EXPORT void deleteClosureEnvInfo(const char *id);
S_EXPORT s_object *S_closure_get_frame_names(long n);
S_EXPORT int S_closure_isClosureFunction(s_object *obj);
S_EXPORT char *S_closure_copy_string(const char *text);
S_EXPORT void S_closure_free_string(char *text);
S_EXPORT closure_frame_info *getClosureFrameInfo(long n);
}

char g_closure_id[100] = "closure";
long g_closure_id_initialized = 0;
// Number given to the next environment. It only counts up here, also after environments are
// deleted, because saved variables and wrappers may still refer to an old identifier.
long g_closure_env_cnt = 0;
closure_frame_info *g_closure_parent_frames = nullptr;
long g_closure_parent_frames_alloc = 0;
closure_env_info **g_closure_environment_info_list = nullptr;
long g_closure_environment_info_count = 0;
long g_closure_environment_info_list_alloc = 0;

/* The function a closure wrapper stood for when function_and_body last
 * unwrapped one, and the environment its frame is to look in. */
s_object *g_closure_pending_fun = nullptr;
static std::string g_closure_pending_env;

void S_set_closure_enabled(long *value) {
  // A negative value asks for the setting without changing it; zero turns closures off and a
  // positive value turns them on, so 5 is stored as 1. In each case *value comes back holding the
  // setting from before the call.
  long old = g_closure_enabled;
  if (*value >= 0) g_closure_enabled = *value != 0;
  *value = old;
}

long S_closure_initialized(long *out) {
  if (out) *out = g_closure_id_initialized;
  return g_closure_id_initialized;
}

void S_closure_initialize_id(char **text) {
  // The first text given wins. Later calls are ignored, so the prefix stays the same once it has
  // been set this way.
  if (g_closure_id_initialized || !text || !*text) return;
  // The prefix buffer holds 99 characters and its terminator: a longer
  // text is cut, never written past the buffer.
  std::snprintf(g_closure_id, sizeof g_closure_id, "%s", *text);
  g_closure_id_initialized = 1;
}

// The copy belongs to the caller, who releases it with S_closure_free_string; a null text gives a
// null copy.
char *S_closure_copy_string(const char *text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char *c = static_cast<char *>(S_ok_calloc(n, 1, S_evaluator));
  std::memcpy(c, text, n);
  return c;
}

void S_closure_free_string(char *text) {
  if (text) S_ok_free(text, S_evaluator);
}

// Gives the record of frame n, growing the array when n lies past its end. With no array yet, n =
// 5 allocates 25 records, and n = 25 later grows it to 45. New records start zeroed, so their
// texts are null. Growing moves the records and frees the old array, so a returned pointer must
// not be kept over a call that may grow it. Record 0 is never handed out.
closure_frame_info *getClosureFrameInfo(long n) {
  if (n < 1) return nullptr;
  if (n >= g_closure_parent_frames_alloc) {
    long cap = n + 20;
    auto *a = static_cast<closure_frame_info *>(S_ok_calloc(cap, sizeof(closure_frame_info), S_evaluator));
    if (g_closure_parent_frames) {
      std::memcpy(a, g_closure_parent_frames, g_closure_parent_frames_alloc * sizeof(closure_frame_info));
      S_ok_free(g_closure_parent_frames, S_evaluator);
    }
    g_closure_parent_frames = a;
    g_closure_parent_frames_alloc = cap;
  }
  return &g_closure_parent_frames[n];
}

namespace {

// Replaces an owned string. The old text is freed before the new one is copied, so t must not
// point into the text the field already holds.
void set_text(char *&field, const char *t) {
  if (field) S_closure_free_string(field);
  field = t ? S_closure_copy_string(t) : nullptr;
}

void set_frame_text(long n, const char *t, bool parent) {
  if (!g_closure_enabled || n < 1) return;
  // Clearing a text for a frame that has no record yet is already done, so the array is not grown
  // for it.
  if (!t && n >= g_closure_parent_frames_alloc) return;
  closure_frame_info *r = getClosureFrameInfo(n);
  set_text(parent ? r->parent_closure : r->closure, t);
}

// The pointer returned is the record's own string and lasts only until that text is set again;
// callers that go on to change the record copy it first.
const char *frame_text(long n, bool parent) {
  if (!g_closure_enabled || n < 1 || n >= g_closure_parent_frames_alloc) return nullptr;
  closure_frame_info &r = g_closure_parent_frames[n];
  return parent ? r.parent_closure : r.closure;
}

/* The raw vector holding an identifier, its terminator and one more byte. */
s_object *id_raw(const char *id, s_evaluator *ev) {
  // Two bytes beyond the text: "closure.0" has 9 characters and gives a raw vector of 11, the last
  // two zero.
  long n = static_cast<long>(std::strlen(id)) + 2;
  s_object *r = alcvec(S_MODE_RAW, n, ev);
  char *b = reinterpret_cast<char *>(r->value.Long);
  std::memset(b, 0, n);
  std::memcpy(b, id, n - 2);
  return r;
}

std::string var_name(const char *env, const char *name) { return std::string("closure.") + env + ".var." + name; }
std::string parent_name(const char *env) { return std::string("closure.") + env + ".parent"; }

/* An object of the working database (search position 1), or null. */
s_object *working_object(const std::string &name, s_evaluator *ev) {
  // With no database attached there is nowhere to look, so every saved variable or parent counts
  // as absent.
  if (ev->_end_search_data < 1) return nullptr;
  return find_in_search_db(name.c_str(), 0, ev);
}

/* The identifier of a saved environment's parent, or "" when there is none. */
std::string saved_parent(const char *env, s_evaluator *ev) {
  s_object *p = working_object(parent_name(env), ev);
  if (!p || p->mode != S_MODE_CHARACTER || p->length < 1 || !p->value.Char[0]) return "";
  return p->value.Char[0];
}

/* The class name of an object, "" when it has none. */
const char *class_name(s_object *x) {
  return x && x->Class && x->Class->name ? x->Class->name : "";
}

}  // namespace

void S_closure_setFrameClosure(long n, const char *text) { set_frame_text(n, text, false); }
void S_closure_setFrameParentClosure(long n, const char *text) { set_frame_text(n, text, true); }
const char *S_closure_getFrameClosure(long n) { return frame_text(n, false); }
const char *S_closure_getFrameParentClosure(long n) { return frame_text(n, true); }

closure_env_info *getClosureEnvInfo(const char *id) {
  if (!g_closure_enabled || !id) return nullptr;
  for (long i = 0; i < g_closure_environment_info_count; i++)
    if (!std::strcmp(g_closure_environment_info_list[i]->id, id)) return g_closure_environment_info_list[i];
  return nullptr;
}

// Gives -1 when the environment is not in the live table. The chain walks take any result below 1
// to mean that the variables have to be sought in the working database.
long S_closure_getClosureEnvFrame(const char *id) {
  closure_env_info *e = getClosureEnvInfo(id);
  return e ? e->frame : -1;
}

const char *S_closure_getClosureEnvParent(const char *id) {
  closure_env_info *e = getClosureEnvInfo(id);
  return e ? e->parent : nullptr;
}

void deleteClosureEnvInfo(const char *id) {
  if (!g_closure_enabled || !id) return;
  for (long i = 0; i < g_closure_environment_info_count; i++) {
    closure_env_info *e = g_closure_environment_info_list[i];
    if (std::strcmp(e->id, id)) continue;
    S_closure_free_string(e->id);
    S_closure_free_string(e->parent);
    S_ok_free(e, S_evaluator);
    // The later entries move down one place, keeping the used part of the list without gaps, as
    // the search and add_env rely on the count alone.
    for (long j = i + 1; j < g_closure_environment_info_count; j++)
      g_closure_environment_info_list[j - 1] = g_closure_environment_info_list[j];
    g_closure_environment_info_count--;
    return;
  }
}

namespace {

void add_env(const char *id, const char *parent, long frame) {
  if (g_closure_environment_info_count >= g_closure_environment_info_list_alloc) {
    long cap = g_closure_environment_info_count + 20;
    auto **a = static_cast<closure_env_info **>(S_ok_calloc(cap, sizeof(closure_env_info *), S_evaluator));
    if (g_closure_environment_info_list) {
      std::memcpy(a, g_closure_environment_info_list, g_closure_environment_info_count * sizeof(closure_env_info *));
      S_ok_free(g_closure_environment_info_list, S_evaluator);
    }
    g_closure_environment_info_list = a;
    g_closure_environment_info_list_alloc = cap;
  }
  auto *e = static_cast<closure_env_info *>(S_ok_calloc(1, sizeof(closure_env_info), S_evaluator));
  e->id = S_closure_copy_string(id);
  e->parent = S_closure_copy_string(parent);
  e->frame = frame;
  g_closure_environment_info_list[g_closure_environment_info_count++] = e;
}

}  // namespace

// Returns the identifier of the frame's environment as a raw vector, making the environment on the
// first call. Later calls from the same frame get the same identifier, so all functions made in
// one frame share its variables. With closures off the result is NULL.
s_object *S_closure_create_environment(s_object *frame) {
  s_evaluator *ev = S_evaluator;
  if (!g_closure_enabled) return blt_in_NULL;
  long f = long_value(frame, nullptr, ev);
  if (const char *c = S_closure_getFrameClosure(f)) return id_raw(c, ev);
  // The buffer fits the longest case: a prefix of 99 characters, the dot, up to 20 characters for
  // the number and the terminator come to 121 bytes.
  char id[160];
  std::snprintf(id, sizeof id, "%s.%ld", g_closure_id, g_closure_env_cnt++);
  add_env(id, S_closure_getFrameParentClosure(f), f);
  S_closure_setFrameClosure(f, id);
  return id_raw(id, ev);
}

// Searches the environments enclosing frame n, innermost first, and not the locals of frame n
// itself. A live environment is searched in its frame and continues with that frame's parent text;
// an ended one is searched in the working database and continues with its saved parent. A local
// that exists but is unset does not stop the search. Null means that no enclosing environment has
// the variable.
s_object *S_closure_getFrameClosureLookupVar(s_name *name, long n, s_evaluator *ev) {
  if (!g_closure_enabled) return nullptr;
  const char *p0 = S_closure_getFrameParentClosure(n);
  if (!p0) return nullptr;
  std::string p = p0;
  int guard = 0;
  // The step count ends the walk even if saved parent entries in the database form a loop.
  while (!p.empty() && guard++ < 10000) {
    long e = S_closure_getClosureEnvFrame(p.c_str());
    if (e >= 1) {
      s_object *v = find_in_frame(name, e, ev);
      if (v && v != unset_variable) return v;
      const char *q = S_closure_getFrameParentClosure(e);
      p = q ? q : "";
    } else {
      s_object *v = working_object(var_name(p.c_str(), name->text), ev);
      if (v) return v;
      p = saved_parent(p.c_str(), ev);
    }
  }
  return nullptr;
}

// Assigns in the nearest enclosing environment that already has the variable, starting, like the
// look-up, from the frame's parent and not the frame itself. When none has it, the value goes to
// the working database under its plain name. The value passed in is returned, not the stored copy.
s_object *S_closure_set_variable(s_object *frame, s_object *name, s_object *value) {
  s_evaluator *ev = S_evaluator;
  if (!g_closure_enabled) return value;
  long f = long_value(frame, nullptr, ev);
  const char *text = string_value(name, ev);
  s_name *nm = make_name(text, ev);
  const char *p0 = S_closure_getFrameParentClosure(f);
  std::string p = p0 ? p0 : "";
  int guard = 0;
  while (!p.empty() && guard++ < 10000) {
    long e = S_closure_getClosureEnvFrame(p.c_str());
    if (e >= 1) {
      s_name_table *t = frame_table(e, ev);
      // Having a slot for the name is enough here, so a local that is still unset receives the
      // assignment, although the look-up would pass over it.
      if (t && s_name_slot(nm, t) > 0) {
        // The copy is made with allocation switched to the owning frame, so that it lasts as long
        // as that frame and not just as long as the calling one. The previous allocation frame is
        // put back before the value is stored.
        long prev = set_alloc(e, ev);
        s_object *copy = copy_data(value, nullptr, ev);
        set_alloc(prev, ev);
        set_in_frame(e, copy, nm, ev);
        return value;
      }
      const char *q = S_closure_getFrameParentClosure(e);
      p = q ? q : "";
    } else {
      std::string v = var_name(p.c_str(), text);
      if (working_object(v, ev)) {
        put_data(v.c_str(), 1, value, ev);
        return value;
      }
      p = saved_parent(p.c_str(), ev);
    }
  }
  put_data(text, 1, value, ev);
  return value;
}

// Lists the names of a frame's variables, leaving out ".Frame.attrs" and "...". The vector is
// allocated for every table entry and cut to the number kept at the end. Its strings are the name
// table's own texts, not copies. Null when the frame has no name table.
s_object *S_closure_get_frame_names(long n) {
  s_evaluator *ev = S_evaluator;
  s_name_table *t = frame_table(n, ev);
  if (!t) return nullptr;
  s_object *fobj = s_frame_obj(ev, n);
  bool check = fobj && s_has_components(fobj->mode);
  s_object *fd = get_frame_fun_def(n, ev);
  s_object *r = alcvec(S_MODE_CHARACTER, t->entries > 0 ? t->entries : 0, ev);
  long k = 0, pos = 0;
  while (true) {
    s_name *nm;
    s_index slot;
    name_table_walk(t, &pos, &nm, &slot, ev);
    if (pos < 0) break;
    if (!nm) continue;
    long i = static_cast<long>(slot);
    // Slots count from 1, so slot i is element i - 1 of the frame object; a name whose slot lies
    // outside the object has no value there.
    if (check && (i < 1 || i > fobj->length)) continue;
    if (!std::strcmp(nm->text, ".Frame.attrs") || !std::strcmp(nm->text, "...")) continue;
    // An unset local is dropped unless it is a formal argument. The last component of the function
    // definition is its body and is not compared: a definition of length 3 has two formals, at 0
    // and 1.
    if (check && fobj->value.tree[i - 1] == unset_variable) {
      bool formal = false;
      if (fd)
        for (long j = 0; j + 1 < fd->length && !formal; j++) {
          const char *fn = s_el(fd, j)->name;
          formal = fn && !std::strcmp(fn, nm->text);
        }
      if (!formal) continue;
    }
    if (k < r->length) r->value.Char[k++] = const_cast<char *>(nm->text);
  }
  r->length = k;
  return r;
}

void S_closure_saveFrameClosureInfo(long n, s_evaluator *ev) {
  if (!g_closure_enabled || n <= 0) return;
  const char *c0 = S_closure_getFrameClosure(n);
  if (!c0) return;
  // Copied because clearing the frame's text at the end frees the string c0 points to.
  std::string c = c0;
  closure_env_info *e = getClosureEnvInfo(c.c_str());
  // Without a working database nothing is saved, but the live entry and the frame's text are still
  // removed below.
  if (ev->_end_search_data >= 1) {
    if (e && e->parent) put_data(parent_name(c.c_str()).c_str(), 1, STRING_VECTOR(e->parent, ev), ev);
    s_object *names = S_closure_get_frame_names(n);
    if (names && names->mode == S_MODE_CHARACTER)
      for (long i = 0; i < names->length; i++) {
        s_object *v = find_in_frame(make_name(names->value.Char[i], ev), n, ev);
        // Unset variables and missing arguments are not saved, so a later look-up finds nothing
        // under this environment and goes on to its parent.
        if (v && v != unset_variable && v != missing_argument)
          put_data(var_name(c.c_str(), names->value.Char[i]).c_str(), 1, v, ev);
      }
  }
  // The live entry goes only after the variables are written. From here on the frame number is no
  // longer found for this identifier, and walks turn to the saved objects.
  deleteClosureEnvInfo(c.c_str());
  S_closure_setFrameClosure(n, nullptr);
}

int S_closure_isClosureFunction(s_object *obj) {
  return g_closure_enabled && obj && !std::strcmp(class_name(obj), "closureFunction");
}

/* The function of a closure wrapper, remembering its environment for the
 * frame the call opens next; null when obj is no wrapper. */
s_object *closure_unwrap(s_object *obj) {
  if (!S_closure_isClosureFunction(obj)) return nullptr;
  // The wrapper may be a structure, whose first component holds the data, or the data itself. The
  // data is a list of the function and, optionally, its environment.
  s_object *d = obj->mode == S_MODE_STRUCTURE && obj->length > 0 ? s_el(obj, 0) : obj;
  if (!d || !s_has_components(d->mode) || d->length < 1) return nullptr;
  s_object *f = s_el(d, 0);
  if (!f || f->mode != S_MODE_FUNCTION) return nullptr;
  // Emptied first, so that a wrapper without a usable environment does not inherit the identifier
  // of an earlier one.
  g_closure_pending_env.clear();
  if (d->length >= 2) {
    s_object *env = s_el(d, 1);
    s_object *ed = env && env->mode == S_MODE_STRUCTURE && env->length > 0 ? s_el(env, 0) : env;
    if (!std::strcmp(class_name(env), "closureEnvironment") && ed && s_has_components(ed->mode) && ed->length >= 1) {
      s_object *raw = s_el(ed, 0);
      // The identifier ends at the first zero byte or at the end of the vector, so a raw vector
      // without a terminator is not read past its length.
      if (raw && raw->mode == S_MODE_RAW && raw->length >= 1)
        g_closure_pending_env.assign(reinterpret_cast<const char *>(raw->value.Long),
                                     strnlen(reinterpret_cast<const char *>(raw->value.Long), raw->length));
    }
  }
  g_closure_pending_fun = f;
  return f;
}

/* Called for each closure frame opened: clears the frame's closure texts
 * and, when fun is the function a wrapper stood for, gives the frame the
 * wrapper's environment to look in. */
void closure_frame_opened(s_object *fun, long n) {
  if (!g_closure_enabled) return;
  // Frame numbers are used again, so a text left by an earlier frame with this number must not
  // carry over.
  S_closure_setFrameClosure(n, nullptr);
  // Matched by pointer: a frame opened for another function in between gets no parent and leaves
  // the pending pair for the wrapped function's own frame. Once taken, the pending function is
  // cleared, so a later direct call of the same function does not receive the environment.
  if (fun && fun == g_closure_pending_fun && !g_closure_pending_env.empty()) {
    S_closure_setFrameParentClosure(n, g_closure_pending_env.c_str());
    g_closure_pending_fun = nullptr;
  } else {
    S_closure_setFrameParentClosure(n, nullptr);
  }
}
