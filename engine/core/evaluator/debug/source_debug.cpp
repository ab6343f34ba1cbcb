/*
 * source_debug.cpp — the source debugger for a graphical front end.
 *
 * Eval calls s_do_debug_pause before every expression while debug mode is
 * on.  The stop check looks for a pause request, a pending quit, a
 * breakpoint (an expression object in the breakpoint list, or one resolved
 * from an address in the body of a function on the call stack) and then
 * applies the stepping command in force.  At a stop the control routine
 * shows where evaluation stands and runs commands until one resumes.  With
 * event control the front end sets the pending command (from another
 * thread, or from its output handler) and the engine polls it; on the
 * command line a letter per line selects the command.
 *
 * Every list of the debugger is a "long storage": a growable array of
 * 64-bit words on the C heap, outside the storage frames, since breakpoints
 * outlive the evaluations that set them.  Expressions in the lists are the
 * very objects the evaluator meets, compared by address.
 */
#include "core/evaluator/debug/source_debug.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/connections/connection.h"
#include "core/connections/host_services.h"
#include "core/connections/newio.h"
#include "core/evaluator/debug/profile.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/tasks.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/restart.h"
#include "core/interface/loader.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"
#include "core/memory/names.h"
#include "core/parse/driver.h"
#include "core/parse/lexer.h"
#include "core/parse/trees.h"

int s_do_debugging_work = 0;
int s_is_evaluating_args = 0;

namespace {

// ---- long storage --------------------------------------------------------

struct long_storage {
  long fill;
  long capacity;
  long count;
  long *data;
};

long_storage *s_create_long_storage(long capacity, long fill) {
  if (capacity < 1) capacity = 1;
  auto *s = static_cast<long_storage *>(std::malloc(sizeof(long_storage)));
  if (!s) return nullptr;
  s->data = static_cast<long *>(std::malloc(sizeof(long) * static_cast<size_t>(capacity)));
  if (!s->data) {
    std::free(s);
    return nullptr;
  }
  s->fill = fill;
  s->capacity = capacity;
  s->count = 0;
  for (long i = 0; i < capacity; i++) s->data[i] = fill;
  return s;
}

void s_free_long_storage(long_storage *s) {
  if (!s) return;
  std::free(s->data);
  std::free(s);
}

// Appends; the index of the new element, -1 when memory ran out.
long s_add_to_long_storage(long value, long_storage **sp) {
  long_storage *s = *sp;
  if (s->count >= s->capacity - 1) {
    long_storage *g = s_create_long_storage(s->capacity + 5, s->fill);
    if (!g) return -1;
    std::memcpy(g->data, s->data, sizeof(long) * static_cast<size_t>(s->count));
    g->count = s->count;
    s_free_long_storage(s);
    *sp = s = g;
  }
  s->data[s->count] = value;
  return s->count++;
}

long s_get_from_long_storage(long index, const long_storage *s, long dflt) {
  if (!s || index < 0 || index >= s->count) return dflt;
  return s->data[index];
}

void s_reset_at_long_storage(long index, long_storage *s) {
  if (s && index >= 0 && index < s->count) s->data[index] = s->fill;
}

void s_reset_value_in_long_storage(long value, long_storage *s) {
  if (!s) return;
  for (long i = 0; i < s->count; i++)
    if (s->data[i] == value) s->data[i] = s->fill;
}

void s_clear_long_storage(long_storage *s) {
  if (s) s->count = 0;
}

bool storage_has(const long_storage *s, long value) {
  if (!s || value == s->fill) return false;
  for (long i = 0; i < s->count; i++)
    if (s->data[i] == value) return true;
  return false;
}

long as_word(const void *p) { return static_cast<long>(reinterpret_cast<intptr_t>(p)); }
template <typename T>
T *as_ptr(long w) {
  return reinterpret_cast<T *>(static_cast<intptr_t>(w));
}

// ---- string hash table -----------------------------------------------------

constexpr long HASH_CAPACITIES = 769;

struct hash_entry {
  char *key;
  size_t key_len;
  void *value;
  hash_entry *next;
};

struct hashtable {
  hash_entry **buckets;
};

unsigned string_hash(const char *key) {
  uint32_t h = 5381;
  for (const char *p = key; *p; p++) h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return h % HASH_CAPACITIES;
}

S_newio_FILE *out_stream() {
  if (S_evaluator && S_evaluator->_S_stdout) return S_evaluator->_S_stdout;
  return S_newio_stdout;
}

hashtable *s_hashtable_create() {
  auto *t = static_cast<hashtable *>(std::malloc(sizeof(hashtable)));
  if (!t) {
    S_newio_fprintf(out_stream(), "Not enough memory for hash table.");
    return nullptr;
  }
  t->buckets = static_cast<hash_entry **>(std::calloc(HASH_CAPACITIES, sizeof(hash_entry *)));
  if (!t->buckets) {
    S_newio_fprintf(out_stream(), "Not enough memory for %d hash table capacity.", static_cast<int>(HASH_CAPACITIES));
    std::free(t);
    return nullptr;
  }
  return t;
}

bool s_hashtable_put(hashtable *t, const char *key, void *value) {
  auto *e = static_cast<hash_entry *>(std::malloc(sizeof(hash_entry)));
  if (!e) {
    S_newio_fprintf(out_stream(), "Not enough memory for hash entry.");
    return false;
  }
  e->key = strdup(key);
  if (!e->key) {
    S_newio_fprintf(out_stream(), "Not enough memory for string duplication.");
    std::free(e);
    return false;
  }
  e->key_len = std::strlen(key);
  e->value = value;
  unsigned b = string_hash(key);
  e->next = t->buckets[b];
  t->buckets[b] = e;
  return true;
}

void *s_hashtable_get(const hashtable *t, const char *key) {
  if (!t || !key) return nullptr;
  for (hash_entry *e = t->buckets[string_hash(key)]; e; e = e->next)
    if (std::strcmp(e->key, key) == 0) return e->value;
  return nullptr;
}

// ---- context ---------------------------------------------------------------

typedef int (*control_routine)(s_object *expr, const char *prompt);
typedef void (*command_routine)(long frame, const char *text, long *result, s_object *expr, long code);

struct debug_context {
  s_object *current_expression;
  int saved_conflicts_ok;
  int pause_on_errors;
  int pause_on_warnings;
  long active_command;
  std::atomic<long> pending_command;
  std::string eval_text;
  std::string stop_function;
  int args_state;
  int pause_request;
  long stop_frame;
  long last_line_index;
  long last_line;
  long_storage *breakpoints;
  long_storage *breakpoint_lines;
  command_routine commands[13];
  control_routine control;
  s_debug_output_handler output;
};

// One function's breakpoints by address.
struct mapping {
  char *fname;
  char *outer;
  s_object *definition;
  std::uint64_t shape;     // the definition's nodes where they were resolved (tree_shape)
  long_storage *resolved;  // expression objects
  long_storage *pending;   // address storages
  long_storage *set;       // address storages
};

struct line_mapping_context {
  long_storage *names;  // the call names seen at the last stop check (heap copies)
  hashtable *table;     // function name -> mapping
};

debug_context dc;
line_mapping_context ln;
bool ready = false;
int restart_warning_flag = 0;
int inside_warning = 0;
char *inside_error = nullptr;
bool quitting = false;  // the error a quit raises is not paused on
// Addresses made from source-line breakpoints, removed with them.
std::vector<std::pair<std::string, std::vector<s_int>>> line_addresses;
void forget_line_addresses();

// Modes that never stop the debugger nor become source-line breakpoints:
// "{", "}", internal and comment expressions.
bool non_stopping(const s_object *e) {
  return !e || e->mode == 265 || e->mode == 266 || e->mode == 315 || e->mode == 314;
}

s_evaluator *evr() { return S_evaluator; }

// A character vector holding a copy of the text in the current frame.
s_object *string_copy(const char *text) {
  s_evaluator *ev = evr();
  size_t n = std::strlen(text) + 1;
  char *c = static_cast<char *>(S_alloc(static_cast<long>(n), 1, ev));
  std::memcpy(c, text, n);
  return STRING_VECTOR(c, ev);
}

long nframes() {
  s_evaluator *ev = evr();
  return ev && ev->_Frames ? s_nframes(ev) : 0;
}

const char *call_name(long i) {  // frame i from 1
  s_evaluator *ev = evr();
  if (!ev || !ev->_call_names || i < 1 || i > nframes()) return "";
  const char *s = ev->_call_names[i - 1];
  return s ? s : "";
}

bool on_call_stack(const std::string &name) {
  for (long i = 1; i <= nframes(); i++)
    if (name == call_name(i)) return true;
  return false;
}

// The frame count when the innermost argument evaluation began.  A function
// called while an argument is evaluated runs its body in a deeper frame,
// where no argument of its own is being evaluated: the state a stop notes is
// raised only at the depth where the argument evaluation runs.
long args_frames = 0;

int args_state_now() { return s_is_evaluating_args && args_frames == nframes() ? 1 : 0; }

void set_debugging(int on) {
  s_do_debugging_work = on;
  s_eval_watch_refresh();
}

void s_internal_set_frame_to_stop(long frame) {
  dc.stop_frame = frame;
  dc.stop_function = frame >= 1 ? call_name(frame) : "";
  dc.args_state = args_state_now();
}

// ---- displays through S functions ------------------------------------------

// Calls the S function with a copy of obj (when given) and frame = the stop
// frame, in the stop frame, with debugging off.
s_object *s_make_debug_call(const char *fun, s_object *obj, const char *text) {
  s_evaluator *ev = evr();
  long frame = dc.stop_frame;
  std::string fn = dc.stop_function;
  int args = dc.args_state;
  long nargs = (obj ? 1 : 0) + (text ? 1 : 0) + 1;
  s_object *call = alcvec(TK_CALL, nargs + 1, ev);
  long k = 0;
  call->value.tree[k++] = alc_name(fun, ev);
  if (obj) {
    s_object *c = copy_data(obj, nullptr, ev);
    c = tree_copy_header(c, ev);
    tree_set_tag(c, "", ev);
    call->value.tree[k++] = c;
  }
  if (text) call->value.tree[k++] = string_copy(text);
  s_object *fr = S_INTEGER_VECTOR(frame, ev);
  tree_set_tag(fr, "frame", ev);
  call->value.tree[k++] = fr;
  set_debugging(0);
  s_object *r = nullptr;
  try {
    long f = frame >= 1 && frame <= nframes() ? frame : ev->_Nframe;
    r = Eval(call, f, ev);
  } catch (...) {
    dc.stop_frame = frame;
    dc.stop_function = fn;
    dc.args_state = args;
    set_debugging(1);
    throw;
  }
  dc.stop_frame = frame;
  dc.stop_function = fn;
  dc.args_state = args;
  set_debugging(1);
  return r;
}

void show_expression(s_object *expr, long code) {
  s_object *d = s_make_debug_call("Debug.internal.deparse", expr, nullptr);
  dc.output(dc.stop_frame, code, d, expr);
}

// ---- command routines ------------------------------------------------------

void s_do_debug_step(long, const char *, long *, s_object *, long) {}
void s_do_debug_step_in(long frame, const char *, long *, s_object *, long) { dc.stop_frame = frame + 1; }
void s_do_debug_step_out(long frame, const char *, long *, s_object *, long) {
  if (frame > 0) dc.stop_frame = frame - 1;
}
void s_do_debug_continue(long, const char *, long *, s_object *, long) { dc.stop_frame = 0; }
void s_do_debug_quit(long, const char *, long *, s_object *, long code) {
  dc.active_command = code;
  dc.pending_command = -1;
  if (!inside_error) {
    quitting = true;
    Recover("User interrupt requested.", nullptr, evr());
  }
}
void s_do_debug_objects(long, const char *, long *, s_object *expr, long code) {
  s_object *r = s_make_debug_call("Debug.internal.objects", nullptr, nullptr);
  dc.output(dc.stop_frame, code, r, expr);
}
void s_do_debug_where(long, const char *, long *, s_object *expr, long code) {
  s_object *r = s_make_debug_call("Debug.internal.traceback", nullptr, nullptr);
  if (r && r->mode == S_MODE_CHARACTER) {
    // the last two elements are the debugger's own calls
    s_object *c = alcvec(S_MODE_CHARACTER, r->length > 2 ? r->length - 2 : 0, evr());
    for (long i = 0; i < c->length; i++) c->value.Char[i] = r->value.Char[i];
    r = c;
  }
  dc.output(dc.stop_frame, code, r, expr);
}
void s_do_debug_eval(long, const char *text, long *, s_object *expr, long code) {
  s_object *r = s_make_debug_call("Debug.internal.eval", nullptr, text ? text : "");
  if (r) {
    r = tree_copy_header(r, evr());
    tree_set_tag(r, text ? text : "", evr());
  }
  dc.output(dc.stop_frame, code, r, expr);
}
void s_do_debug_help(long, const char *, long *, s_object *expr, long code) { dc.output(dc.stop_frame, code, expr, expr); }
void s_do_debug_up(long, const char *, long *, s_object *expr, long code) { dc.output(dc.stop_frame, code, nullptr, expr); }
void s_do_debug_down(long, const char *, long *, s_object *expr, long code) { dc.output(dc.stop_frame, code, nullptr, expr); }
void s_do_debug_mark(long, const char *, long *, s_object *expr, long code) {
  if (!dc.breakpoints) dc.breakpoints = s_create_long_storage(5, 0);
  if (dc.breakpoints && !storage_has(dc.breakpoints, as_word(expr))) s_add_to_long_storage(as_word(expr), &dc.breakpoints);
  dc.output(dc.stop_frame, code, nullptr, expr);
}
void s_do_debug_unmark(long, const char *, long *, s_object *expr, long code) {
  s_reset_value_in_long_storage(as_word(expr), dc.breakpoints);
  dc.output(dc.stop_frame, code, nullptr, expr);
}

bool stays_stopped(long code) { return code >= S_DEBUG_OBJECTS && code <= S_DEBUG_UNMARK; }

// Runs the pending command; whether the debugger stays stopped.
int run_pending(s_object *expr, const char *text) {
  s_evaluator *ev = evr();
  long code = dc.pending_command;
  if (code < 0 || code > 12) return 1;
  boolean saved = ev->_stop_in_progress;
  long result = 0;
  dc.commands[code](dc.stop_frame, text, &result, expr, code);
  ev->_stop_in_progress = saved;
  dc.active_command = code;
  dc.pending_command = -1;
  return stays_stopped(code) ? 1 : 0;
}

// ---- control routines ------------------------------------------------------

// Whether the client asks to interrupt (its answer to the interrupt poll).
bool client_interrupt() {
  int reply = 0;
  S_SendClientMessageVargs(531, 4, &reply, nullptr, nullptr, nullptr);
  return reply == -4;
}

int s_debug_control_by_event(s_object *expr, const char *) {
  show_expression(expr, dc.pending_command);
  // Stopped until the client sends a command; its interrupt ends the
  // evaluation as the debugger's quit does (a client that sends nothing
  // left the evaluation waiting for ever).
  for (int i = 0; dc.pending_command == -1; i++) {
    usleep(200);
    if (i % 100 == 99 && dc.pending_command == -1 && client_interrupt()) {
      dc.pending_command = -1;
      if (!inside_error) quitting = true;
      Recover("User interrupt requested.", nullptr, evr());
    }
  }
  std::string text = dc.eval_text;
  return run_pending(expr, text.c_str());
}

void print_current_address(s_object *expr);

int s_debug_control_by_command_line(s_object *expr, const char *prompt) {
  dc.pending_command = -1;
  show_expression(expr, -1);
  print_current_address(expr);
  command_prompt(prompt, out_stream());
  std::string text;
  int c;
  bool any = false;
  while ((c = S_newio_getc(S_newio_stdin)) != -1) {
    any = true;
    if (c == '\n') break;
    text += static_cast<char>(c);
  }
  if (!any) {
    S_newio_clearerr(S_newio_stdin);
    // an interrupt (Ctrl-C) at the prompt abandons the evaluation, as it
    // would any other
    if (SignalPending) process_signal();
    // end of input: nothing more will come, so evaluation goes on
    S_newio_fprintf(out_stream(), "\n");
    dc.pending_command = S_DEBUG_CONTINUE;
    return run_pending(expr, "");
  }
  // a line of a script saved with CR LF line ends, read as the others are
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (text.empty()) return 1;
  const char *line = text.c_str();
  long code;
  switch (line[0]) {
    case '?': case 'h': code = S_DEBUG_HELP; break;
    case 'c': code = S_DEBUG_CONTINUE; break;
    case 'd': code = S_DEBUG_DOWN; break;
    case 'e': code = S_DEBUG_EVAL; break;
    case 'i': code = S_DEBUG_STEP_IN; break;
    case 'm': code = S_DEBUG_MARK; break;
    case 'n': code = S_DEBUG_STEP; break;
    case 'o': code = S_DEBUG_STEP_OUT; break;
    case 'q': code = S_DEBUG_QUIT; break;
    case 'u': code = S_DEBUG_UP; break;
    case 'v': code = S_DEBUG_OBJECTS; break;
    case 'w': code = S_DEBUG_WHERE; break;
    case 'x': code = S_DEBUG_UNMARK; break;
    default: return 1;
  }
  dc.pending_command = code;
  return run_pending(expr, line + 1);
}

// ---- functions and addresses -----------------------------------------------

bool is_recursive(const s_object *o) {
  return o && o->value.tree && o->length > 0 &&
         (o->mode == S_MODE_LIST || o->mode == S_MODE_STRUCTURE || o->mode >= S_FIRST_TOKEN) &&
         o->mode != S_MODE_NAME && o->mode != S_MODE_MISSING && o->mode != S_MODE_INTERNAL;
}

// Depth-first search for that very object; the positions (from 0) on the way.
bool find_path(const s_object *in, const s_object *target, std::basic_string<long> &path, int depth = 0) {
  if (in == target) return true;
  if (depth > 10000 || !is_recursive(in)) return false;
  for (long i = 0; i < in->length; i++) {
    path.push_back(i);
    if (find_path(in->value.tree[i], target, path, depth + 1)) return true;
    path.pop_back();
  }
  return false;
}

bool contains(const s_object *in, const s_object *target) {
  std::basic_string<long> p;
  return in != target && find_path(in, target, p);
}

mapping *find_mapping(const char *name, bool make) {
  if (!name || !*name || !ln.table) return nullptr;
  auto *m = static_cast<mapping *>(s_hashtable_get(ln.table, name));
  if (m || !make) return m;
  m = static_cast<mapping *>(std::calloc(1, sizeof(mapping)));
  if (!m) return nullptr;
  m->fname = strdup(name);
  m->resolved = s_create_long_storage(5, 0);
  m->pending = s_create_long_storage(5, 0);
  m->set = s_create_long_storage(5, 0);
  if (!m->fname || !m->resolved || !m->pending || !m->set || !s_hashtable_put(ln.table, name, m)) return nullptr;
  return m;
}

// The definition the innermost frame running the function uses; the one
// found by name when no frame exists; none when frames exist but none runs
// it.
s_object *s_find_function_definition(const char *name) {
  s_evaluator *ev = evr();
  long n = nframes();
  for (long i = n; i >= 1; i--)
    if (std::strcmp(call_name(i), name) == 0) return get_frame_fun_def(i, ev);
  if (n > 1) return nullptr;
  int was = s_do_debugging_work;
  set_debugging(0);
  s_object *f = nullptr;
  try {
    f = find_fun_nongeneric(make_name(name, ev), ev);
  } catch (...) {
    set_debugging(was);
    throw;
  }
  set_debugging(was);
  return f;
}

s_object *resolve_address(s_object *def, const long_storage *addr) {
  s_object *o = def;
  for (long k = 0; k < addr->count; k++) {
    long pos = addr->data[k];
    if (!is_recursive(o) || pos < 1 || pos > o->length) return nullptr;
    o = o->value.tree[pos - 1];
  }
  return o;
}

// The addresses resolved in a definition go back to waiting for one.
void unresolve_breakpoints(mapping *m) {
  s_clear_long_storage(m->resolved);
  m->definition = nullptr;
  for (long i = 0; i < m->set->count; i++)
    if (m->set->data[i]) s_add_to_long_storage(m->set->data[i], &m->pending);
  s_clear_long_storage(m->set);
}

// Resolves the mapping's addresses in the function's definition as it is
// found now.  A definition lives in the storage of the frame or database
// that holds it and may be gone since it was resolved (the frame that ran
// it has ended): when none is found now the mapping keeps no definition and
// its addresses wait for the next one.
// The nodes of a definition where they are now, with their modes and
// lengths.  A definition replaced by a new one may be given the old one's
// place in storage: the same object pointer then holds other expressions,
// and the breakpoints resolved in the old must be resolved again.
std::uint64_t tree_shape(const s_object *o, int depth = 0) {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(o) * 0x9e3779b97f4a7c15ULL;
  if (!o) return h;
  h ^= (static_cast<std::uint64_t>(o->mode) << 32) ^ static_cast<std::uint64_t>(o->length);
  if (depth > 10000 || !is_recursive(o)) return h;
  for (long i = 0; i < o->length; i++) h = (h ^ tree_shape(o->value.tree[i], depth + 1)) * 0x100000001b3ULL;
  return h;
}

void s_check_and_update_function_breakpoints(mapping *m, bool refresh) {
  s_object *def = s_find_function_definition(m->fname);
  if (!def) {
    if (refresh) unresolve_breakpoints(m);
    return;
  }
  if (refresh && (def != m->definition || tree_shape(def) != m->shape)) {
    unresolve_breakpoints(m);
    m->definition = def;
    m->shape = tree_shape(def);
  }
  if (!m->definition) {
    m->definition = def;
    m->shape = tree_shape(def);
  }
  for (long i = 0; i < m->pending->count; i++) {
    auto *addr = as_ptr<long_storage>(m->pending->data[i]);
    if (!addr) continue;
    s_object *e = resolve_address(m->definition, addr);
    if (e) s_add_to_long_storage(as_word(e), &m->resolved);
    s_add_to_long_storage(as_word(addr), &m->set);
  }
  s_clear_long_storage(m->pending);
}

void s_handle_debug_eval_call(long count) {
  long remembered = ln.names ? ln.names->count : 0;
  bool same = remembered <= count;
  for (long i = 0; same && i < remembered; i++)
    same = std::strcmp(as_ptr<char>(s_get_from_long_storage(i, ln.names, 0)), call_name(i + 1)) == 0;
  if (same && remembered == count) return;
  for (long i = 0; i < remembered; i++) std::free(as_ptr<char>(ln.names->data[i]));
  s_clear_long_storage(ln.names);
  for (long i = 1; i <= count; i++) {
    s_add_to_long_storage(as_word(strdup(call_name(i))), &ln.names);
    if (mapping *m = find_mapping(call_name(i), false)) s_check_and_update_function_breakpoints(m, true);
  }
}

bool address_breakpoint(s_object *expr) {
  for (long i = 1; i <= nframes(); i++) {
    mapping *m = find_mapping(call_name(i), false);
    if (m && storage_has(m->resolved, as_word(expr))) return true;
  }
  return false;
}

// The function object the stop frame runs.
s_object *current_function(long frame) {
  mapping *m = find_mapping(call_name(frame), false);
  if (m) s_check_and_update_function_breakpoints(m, true);  // the definition as it is now
  if (m && m->definition && m->definition->length > 0) return m->definition;
  return frame >= 1 && frame <= nframes() ? get_frame_fun_def(frame, evr()) : nullptr;
}

std::basic_string<long> current_address(long frame, s_object *expr) {
  std::basic_string<long> path;
  s_object *f = current_function(frame);
  if (!f || !find_path(f, expr, path)) path.clear();
  return path;
}

void print_current_address(s_object *expr) {
  std::basic_string<long> p = current_address(dc.stop_frame, expr);
  std::string s;
  for (size_t i = 0; i < p.size(); i++) {
    if (i) s += ",";
    s += std::to_string(p[i] + 1);
  }
  S_newio_fprintf(out_stream(), "%s\n", s.c_str());
}

// ---- the stop check --------------------------------------------------------

bool s_is_breakpoint(long frame, s_object *expr) {
  if (dc.pause_request) {
    dc.pause_request = 0;
    return true;
  }
  if (dc.pending_command == S_DEBUG_QUIT) return true;
  if (non_stopping(expr)) return false;
  if (address_breakpoint(expr) || storage_has(dc.breakpoints, as_word(expr))) return true;
  if (frame == 1 && dc.active_command >= 0 && dc.active_command <= 2) {
    // back at the top level: the step command has ended
    dc.active_command = dc.pending_command;
    dc.pending_command = -1;
  }
  switch (dc.active_command) {
    case S_DEBUG_STEP_IN:
      return true;
    case S_DEBUG_STEP_OUT:
      return !on_call_stack(dc.stop_function);
    case S_DEBUG_STEP:
      return frame <= dc.stop_frame && !contains(dc.current_expression, expr) &&
             args_state_now() == dc.args_state &&
             (dc.stop_function == call_name(frame) || !on_call_stack(dc.stop_function));
    default:
      return false;
  }
}

void s_debug_init() {
  if (ready) return;
  ready = true;
  dc.pause_on_errors = dc.pause_on_warnings = 0;
  dc.active_command = -1;
  dc.pending_command = -1;
  dc.last_line_index = dc.last_line = -1;
  dc.pause_request = 0;
  dc.stop_frame = 0;
  dc.breakpoints = dc.breakpoint_lines = nullptr;
  dc.args_state = 0;
  dc.current_expression = nullptr;
  s_evaluator *ev = evr();
  dc.saved_conflicts_ok = ev && ev->_S_options ? ev->_S_options->S_conflicts_ok : 0;
  command_routine table[13] = {s_do_debug_step,    s_do_debug_step_in, s_do_debug_step_out, s_do_debug_continue,
                               s_do_debug_quit,    s_do_debug_objects, s_do_debug_where,    s_do_debug_eval,
                               s_do_debug_help,    s_do_debug_up,      s_do_debug_down,     s_do_debug_mark,
                               s_do_debug_unmark};
  for (int i = 0; i < 13; i++) dc.commands[i] = table[i];
  dc.output = s_debug_command_line_output;
  dc.control = s_debug_control_by_command_line;
  ln.names = s_create_long_storage(5, 0);
  ln.table = s_hashtable_create();
  restart_warning_flag = inside_warning = 0;
  inside_error = nullptr;
}

void breakpoint_hook(s_object *expr, long line, s_evaluator *) { s_handle_check_breakpoint(line, expr); }

void s_do_set_breakpoint(long line, s_object *expr) {
  if (!dc.breakpoints) dc.breakpoints = s_create_long_storage(5, 0);
  if (!dc.breakpoints || storage_has(dc.breakpoints, as_word(expr))) return;
  long idx = s_add_to_long_storage(as_word(expr), &dc.breakpoints);
  // each line keeps only the expression completed last on it (the outermost)
  if (line == dc.last_line && dc.last_line_index >= 0) s_reset_at_long_storage(dc.last_line_index, dc.breakpoints);
  dc.last_line = line;
  dc.last_line_index = idx;
}

// A function assigned to a name at the top level is stored in a database,
// and what runs later is a copy with other objects than the parse made: a
// breakpoint inside such a function is kept as well by its address in the
// function, which is resolved against the definition each call runs.
void address_breakpoints_of(s_object *e) {
  if (!e || (e->mode != TK_ASSIGN && e->mode != TK_EQ_ASSIGN) || e->length < 2) return;
  s_object *target = e->value.tree[0], *fun = e->value.tree[1];
  if (!target || target->mode != S_MODE_NAME || !fun || fun->mode != TK_FUNCTION || !dc.breakpoints) return;
  std::string name = tree_name_text(target);
  for (long i = 0; i < dc.breakpoints->count; i++) {
    auto *b = as_ptr<s_object>(dc.breakpoints->data[i]);
    std::basic_string<long> path;
    if (!b || !find_path(fun, b, path) || path.empty()) continue;
    std::vector<s_int> addr(path.begin(), path.end());
    for (s_int &a : addr) a += 1;
    s_int n = static_cast<s_int>(addr.size());
    char *fn = name.data();
    if (s_add_breakpoint(&fn, nullptr, addr.data(), &n)) line_addresses.emplace_back(name, addr);
  }
}

// Parses a file with the source lines wanted and evaluates it at the top level.
void breakpoints_from_file(const char *file, const s_int *lines, long n) {
  s_evaluator *ev = evr();
  long saved_frame = ev->_cur_frame;
  FILE *fp = std::fopen(file, "r");
  if (!fp) S_error_ev(ev, "Unable to open file \"%s\"", file);
  std::string text;
  char buf[4096];
  size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, k);
  std::fclose(fp);
  s_clear_long_storage(dc.breakpoint_lines);
  if (!dc.breakpoint_lines) dc.breakpoint_lines = s_create_long_storage(5, -1);
  for (long i = 0; i < n; i++) s_add_to_long_storage(lines[i], &dc.breakpoint_lines);
  if (nframes() >= 1) set_alloc(1, ev);
  int was_on = s_do_debugging_work;
  s_set_debug_mode();
  s_object *exprs = nullptr;
  try {
    exprs = parse_text(text.c_str(), -1, ev);
  } catch (...) {
    if (!was_on) s_reset_debug_mode();
    s_clear_long_storage(dc.breakpoint_lines);
    throw;
  }
  if (!was_on) s_reset_debug_mode();
  s_clear_long_storage(dc.breakpoint_lines);
  dc.last_line = dc.last_line_index = -1;
  for (long i = 0; exprs && i < exprs->length; i++) address_breakpoints_of(exprs->value.tree[i]);
  for (long i = 0; exprs && i < exprs->length; i++) do_standard_eval(exprs->value.tree[i]);
  if (saved_frame >= 1 && saved_frame <= nframes()) set_alloc(saved_frame, ev);
}

}  // namespace

// ---- entry points for the front end ---------------------------------------

void s_debug_step(void) { s_debug_init(); dc.pending_command = S_DEBUG_STEP; }
void s_debug_step_in(void) { s_debug_init(); dc.pending_command = S_DEBUG_STEP_IN; }
void s_debug_step_out(void) { s_debug_init(); dc.pending_command = S_DEBUG_STEP_OUT; }
void s_debug_continue(void) { s_debug_init(); dc.pending_command = S_DEBUG_CONTINUE; }
void s_debug_quit(void) { s_debug_init(); dc.pending_command = S_DEBUG_QUIT; }
void s_debug_objects(void) { s_debug_init(); dc.pending_command = S_DEBUG_OBJECTS; }
void s_debug_where(void) { s_debug_init(); dc.pending_command = S_DEBUG_WHERE; }

void s_debug_eval(char **text) {
  s_debug_init();
  dc.eval_text = text && *text ? *text : "";  // published before the code
  dc.pending_command = S_DEBUG_EVAL;
}

void s_debug_pause(void) {
  s_debug_init();
  dc.pause_request = 1;
  dc.pending_command = -1;
}

void s_set_debug_mode(void) {
  s_debug_init();
  s_evaluator *ev = evr();
  if (ev && ev->_S_options) {
    dc.saved_conflicts_ok = ev->_S_options->S_conflicts_ok;
    ev->_S_options->S_conflicts_ok = 1;
  }
  parse_breakpoint_hook = breakpoint_hook;
  set_debugging(1);
}

void s_debug_start(void) { s_set_debug_mode(); }

void s_reset_debug_mode(void) {
  s_debug_init();
  s_evaluator *ev = evr();
  if (ev && ev->_S_options) ev->_S_options->S_conflicts_ok = dc.saved_conflicts_ok;
  parse_breakpoint_hook = nullptr;
  set_debugging(0);
}

void s_debug_end(void) {
  s_debug_init();
  dc.stop_frame = 0;
  dc.pause_request = 0;
  s_clear_long_storage(dc.breakpoints);
  forget_line_addresses();
  dc.active_command = dc.pending_command = -1;
  s_reset_debug_mode();
}

void s_is_debug_mode(s_int *out) { *out = s_do_debugging_work; }

void s_set_frame_to_stop(s_int *frame) {
  s_debug_init();
  s_internal_set_frame_to_stop(frame ? *frame : 0);
}

void s_reset_frame_to_stop(void) {
  s_debug_init();
  s_internal_set_frame_to_stop(0);
}

void s_reset_breakpoints(void) {
  s_debug_init();
  s_clear_long_storage(dc.breakpoints);
  forget_line_addresses();
}

void s_use_event_control(void *flag) {
  s_debug_init();
  dc.control = flag ? s_debug_control_by_event : s_debug_control_by_command_line;
}

void s_set_debug_from_command_line(void) {
  s_debug_init();
  dc.control = s_debug_control_by_command_line;
  dc.output = s_debug_command_line_output;
}

int s_set_output_handler_by_ptr(s_debug_output_handler fn) {
  s_debug_init();
  if (!fn) return 0;
  dc.output = fn;
  return 1;
}

int s_set_output_handler_by_name(char **name) {
  s_debug_init();
  if (!name || !*name) return 0;
  void *p = get_entry(*name, evr());
  if (!p) return 0;
  dc.output = reinterpret_cast<s_debug_output_handler>(p);
  return 1;
}

int s_add_remove_error_warning_breakpoint(void *p, s_int *flag) {
  s_debug_init();
  int on = p ? 1 : 0;
  if (flag && *flag) dc.pause_on_errors = on;
  else dc.pause_on_warnings = on;
  return on;
}

void s_set_breakpoint_from_file(char **file, s_int *lines, s_int *n) {
  s_debug_init();
  if (!file || !*file) return;
  breakpoints_from_file(*file, lines, n ? *n : 0);
}

void s_set_breakpoint_from_text(char **text, s_int *lines, s_int *n) {
  s_debug_init();
  s_evaluator *ev = evr();
  s_object *call = alcvec(TK_CALL, 2, ev);
  call->value.tree[0] = alc_name("Debug.internal.text.to.temp.file", ev);
  call->value.tree[1] = string_copy(text && *text ? *text : "");
  s_object *r = Eval(call, nframes() >= 1 ? 1 : ev->_Nframe, ev);
  if (!r || r->mode != S_MODE_CHARACTER || r->length < 1) S_error_ev(ev, "could not write the text to a file");
  std::string file = r->value.Char[0];
  try {
    breakpoints_from_file(file.c_str(), lines, n ? *n : 0);
  } catch (...) {
    std::remove(file.c_str());
    throw;
  }
  std::remove(file.c_str());
}

void *s_add_breakpoint(char **fname, char **outer, s_int *address, s_int *n) {
  s_debug_init();
  const char *name = outer && *outer && **outer ? *outer : (fname ? *fname : nullptr);
  mapping *m = find_mapping(name, true);
  if (!m) return nullptr;
  if (outer && *outer && **outer && !m->outer) m->outer = strdup(*outer);
  long len = n ? *n : 0;
  long_storage *a = s_create_long_storage(len + 1, 0);
  if (!a) return nullptr;
  for (long i = 0; i < len; i++) s_add_to_long_storage(address[i], &a);
  s_add_to_long_storage(as_word(a), &m->pending);
  return m;
}

namespace {
bool same_address(const long_storage *a, const s_int *address, long len) {
  if (!a || a->count != len) return false;
  for (long i = 0; i < len; i++)
    if (a->data[i] != address[i]) return false;
  return true;
}
void forget_address(long_storage *list, const s_int *address, long len) {
  for (long i = 0; i < list->count; i++) {
    auto *a = as_ptr<long_storage>(list->data[i]);
    if (same_address(a, address, len)) {
      s_free_long_storage(a);
      list->data[i] = list->fill;
    }
  }
}
}  // namespace

void s_remove_breakpoint(char **fname, s_int *address, s_int *n) {
  s_debug_init();
  mapping *m = find_mapping(fname ? *fname : nullptr, false);
  if (!m) return;
  s_check_and_update_function_breakpoints(m, true);
  long len = n ? *n : 0;
  if (m->definition) {
    long_storage *a = s_create_long_storage(len + 1, 0);
    if (a) {
      for (long i = 0; i < len; i++) s_add_to_long_storage(address[i], &a);
      if (s_object *e = resolve_address(m->definition, a)) s_reset_value_in_long_storage(as_word(e), m->resolved);
      s_free_long_storage(a);
    }
  }
  forget_address(m->set, address, len);
  forget_address(m->pending, address, len);
}

namespace {
void forget_line_addresses() {
  auto list = std::move(line_addresses);
  line_addresses.clear();
  for (auto &[name, addr] : list) {
    char *fn = name.data();
    s_int n = static_cast<s_int>(addr.size());
    s_remove_breakpoint(&fn, addr.data(), &n);
  }
}
}  // namespace

void s_clear_breakpoints(char **fname) {
  s_debug_init();
  mapping *m = find_mapping(fname ? *fname : nullptr, false);
  if (!m) return;
  s_clear_long_storage(m->resolved);
  s_clear_long_storage(m->pending);
  s_clear_long_storage(m->set);
}

s_object *s_get_current_address(s_object *frame, s_object *expr) {
  s_debug_init();
  s_evaluator *ev = evr();
  long f = frame && frame->mode == S_MODE_INTEGER && frame->length > 0 ? frame->value.Long[0] : dc.stop_frame;
  std::basic_string<long> p = current_address(f, expr);
  s_object *v = alcvec(S_MODE_INTEGER, static_cast<long>(p.size()), ev);
  for (size_t i = 0; i < p.size(); i++) v->value.Long[i] = p[i];
  return v;
}

char *s_get_outer_function(s_int *frame) {
  s_debug_init();
  s_evaluator *ev = evr();
  long i = frame ? *frame : 0;
  const char *name = call_name(i);
  if (!*name) return nullptr;
  s_object *fi = get_frame_fun_def(i, ev);
  for (long j = i - 1; fi && j >= 1; j--) {
    if (!*call_name(j)) continue;
    s_object *fj = get_frame_fun_def(j, ev);
    if (fj && contains(fj, fi)) return strdup(call_name(j));
  }
  mapping *m = find_mapping(name, true);
  return m && m->outer ? strdup(m->outer) : nullptr;
}

void s_debug_wait_for(s_int *code) {
  while (dc.pending_command != *code) usleep(200);
}

void s_debug_wait_while(s_int *code) {
  while (dc.pending_command == *code) usleep(200);
}

// ---- calls from the engine --------------------------------------------------

s_object *s_eval_argument(s_object *e, long f, s_evaluator *ev) {
  struct restore {
    int flag;
    long frames;
    ~restore() {  // also when an error unwinds through the argument
      s_is_evaluating_args = flag;
      args_frames = frames;
    }
  } saved{s_is_evaluating_args, args_frames};
  s_is_evaluating_args = 1;
  args_frames = ev->_Frames ? s_nframes(ev) : 0;
  return Eval(e, f, ev);
}

void s_do_debug_pause(long frame, s_object *expr) {
  s_debug_init();
  s_evaluator *ev = evr();
  if (ev->_stop_in_progress) {
    if (inside_error || inside_warning) {
      std::free(inside_error);
      inside_error = nullptr;
      inside_warning = 0;
    }
    return;
  }
  s_handle_debug_eval_call(frame);
  if (!s_is_breakpoint(frame, expr)) return;
  s_internal_set_frame_to_stop(frame);
  dc.current_expression = expr;
  while (s_do_debugging_work && dc.control(expr, "my debug>")) {
  }
}

void s_do_debug_error_warning_pause(s_object *expr, const char *error, s_evaluator *ev) {
  s_debug_init();
  if (!ev) ev = evr();
  if (quitting) {
    // the user asked to end the evaluation: no pause at the error that ends it
    quitting = false;
    return;
  }
  if (inside_error || inside_warning) return;
  if (error ? !dc.pause_on_errors : !dc.pause_on_warnings) return;
  restart_warning_flag = 1;
  long n = nframes();
  if (!expr && n >= 1 && ev->_call_stack) expr = ev->_call_stack->value.tree[n - 1];
  if (!expr && n < 1) return;
  if (error) inside_error = strdup(error);
  else inside_warning = 1;
  s_int on = 1, old = 0;
  S_set_no_restart_warning(&on);
  old = on;
  dc.pause_request = 1;
  try {
    s_do_debug_pause(n, expr);
  } catch (...) {
    S_set_no_restart_warning(&old);
    std::free(inside_error);
    inside_error = nullptr;
    inside_warning = 0;
    throw;
  }
  S_set_no_restart_warning(&old);
  std::free(inside_error);
  inside_error = nullptr;
  inside_warning = 0;
}

void s_handle_check_breakpoint(long line, s_object *expr) {
  if (!ready || non_stopping(expr) || !dc.breakpoint_lines) return;
  for (long i = 0; i < dc.breakpoint_lines->count; i++)
    if (dc.breakpoint_lines->data[i] == line + 1) s_do_set_breakpoint(line, expr);
}

void s_debug_command_line_output(long frame, long code, s_object *obj, s_object *) {
  S_newio_FILE *o = out_stream();
  switch (code) {
    case S_DEBUG_OBJECTS:
    case S_DEBUG_EVAL:
      if (obj && obj->length > 0) {
        // printed as the eval command prints: through the S function print
        s_evaluator *ev = evr();
        s_object *call = alcvec(TK_CALL, 2, ev);
        call->value.tree[0] = alc_name("print", ev);
        s_object *c = tree_copy_header(obj, ev);
        tree_set_tag(c, "", ev);
        call->value.tree[1] = c;
        int was = s_do_debugging_work;
        set_debugging(0);
        try {
          Eval(call, dc.stop_frame >= 1 && dc.stop_frame <= nframes() ? dc.stop_frame : ev->_Nframe, ev);
        } catch (...) {
          set_debugging(was);
          throw;
        }
        set_debugging(was);
      }
      break;
    case S_DEBUG_WHERE:
      if (obj && obj->mode == S_MODE_CHARACTER)
        for (long i = 0; i < obj->length; i++) S_newio_fprintf(o, "%s\n", obj->value.Char[i]);
      break;
    case S_DEBUG_HELP:
      S_newio_fprintf(o, "Usage:\n");
      S_newio_fprintf(o, " h        -       displays help message\n");
      S_newio_fprintf(o, " ?        -       displays help message\n");
      S_newio_fprintf(o, " n        -       steps over\n");
      S_newio_fprintf(o, " i        -       steps into\n");
      S_newio_fprintf(o, " o        -       steps out of\n");
      S_newio_fprintf(o, " c        -       continues to next breakpoint\n");
      S_newio_fprintf(o, " q        -       quits debugger and finishes evaluation\n");
      S_newio_fprintf(o, " m        -       mark current expression as breakpoint\n");
      S_newio_fprintf(o, " x        -       unmark current expression as breakpoint\n");
      S_newio_fprintf(o, " u        -       moves up in call stack\n");
      S_newio_fprintf(o, " d        -       moves down in call stack\n");
      S_newio_fprintf(o, " v        -       views all current objects\n");
      S_newio_fprintf(o, " e [expr] -       evaluates an expression\n");
      S_newio_fprintf(o, " w        -       displays call stack\n");
      break;
    case S_DEBUG_UP:
    case S_DEBUG_DOWN:
      S_newio_fprintf(o, "unsuported operation.\n");
      break;
    case S_DEBUG_MARK:
    case S_DEBUG_UNMARK:
      break;
    default:
      if (obj && obj->mode == S_MODE_CHARACTER && obj->length > 0 && obj->value.Char[0] && *obj->value.Char[0])
        S_newio_fprintf(o, "\n\nStopped at (in frame %ld):\t%s\n", frame, obj->value.Char[0]);
      else
        S_newio_fprintf(o, "\n\nStopped (in frame %ld)\n", frame);
      break;
  }
  S_newio_fflush(o);
}
