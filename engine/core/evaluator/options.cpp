/*
 * options.cpp — command line, options record and session-log start.
 *
 * The command line is read once, before anything can be evaluated: -i and
 * -r take the next argument, other option letters are reported and
 * ignored, NAME=value arguments go into the environment.  set_options
 * copies a `.Options` list into the evaluator's options record, entry by
 * entry, choosing the entry by its first letter and then by exact name.
 */
#include "core/evaluator/options.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/builtins/lists.h"
#include "core/connections/connection.h"
#include "core/connections/console.h"
#include "core/connections/host_services.h"
#include "core/databases/db_read.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/match.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/event_loop.h"
#include "core/memory/alloc.h"
#include "core/memory/heap.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/deparse.h"
#include "core/evaluator/tasks.h"
#include "core/interface/arg_modes.h"
#include "core/memory/quick_alloc.h"

s_cmd_args CmdArgs = {nullptr, nullptr, nullptr, 0};
int silent_startup = 0;
int booting_S = 0;
int gui_interactive = 0;
char *prog_name = nullptr;
long mainpid = 0;

extern "C" const char *whoami(void);

namespace {
const char *platform_name = "LINUX_64";

bool text_yes(const char *v) {
  if (!v) return false;
  for (const char *y : {"y", "t", "1", "yes", "on", "true"})
    if (strcasecmp(v, y) == 0) return true;
  return false;
}

s_object *data_part(s_object *x) {
  while (x && x->mode == S_MODE_STRUCTURE && x->length > 0) x = x->value.tree[0];
  return x;
}

// Copies at most 79 characters of a text into an 80-character field.
void set_prompt_field(char *field, s_object *value, s_evaluator *ev) {
  const char *t = value && value->length > 0 ? string_value(value, ev) : "";
  std::strncpy(field, t ? t : "", 79);
  field[79] = '\0';
}

// The component named `name` of a list, or null.
s_object *component(s_object *x, const char *name) {
  if (!x || !s_has_components(x->mode)) return nullptr;
  for (long i = 0; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    if (c && c->name && std::strcmp(c->name, name) == 0) return c;
  }
  return nullptr;
}
}  // namespace

void init_command_line_options(s_cmd_args *record, s_evaluator *) {
  const char *shome = std::getenv("SHOME");
  if (!shome || !*shome) {
    record->init_file = nullptr;
    return;
  }
  size_t n = std::strlen(shome) + 8;
  record->init_file = static_cast<char *>(std::malloc(n));
  std::snprintf(record->init_file, n, "%s/%s", shome, "S.init");
}

int process_command_line(s_cmd_args *record, char **argv, int argc, s_evaluator *ev) {
  init_command_line_options(record, ev);
  record->argv = argv;
  record->argc = argc;
  if (argc > 0 && argv && argv[0]) prog_name = strdup(argv[0]);
  int options = 0;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (!a || !*a) continue;
    if (a[0] == '-') {
      options++;
      char letter = a[1];
      if (letter == 'i' || letter == 'r') {
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (letter == 'i') {
          std::free(record->init_file);
          record->init_file = next ? strdup(next) : nullptr;
        } else {
          record->reload_file = next ? strdup(next) : nullptr;
        }
        if (next) i++;
      } else {
        // "-" alone has no letter: it is named by its dash, not by a NUL byte
        std::fprintf(stderr, "argument %c being ignored\n", letter ? letter : '-');
      }
    } else if (std::strchr(a, '=')) {
      S_putenv(a);
    }
  }
  return options;
}

int S_putenv(const char *text) {
  if (!text || text[0] == '=' || !std::strchr(text, '=')) return 2;
  return putenv(strdup(text));  // the environment keeps the copy
}

int is_auto_pagesize(s_object *value, int look_in_components) {
  if (!value) return 0;
  s_object *d = data_part(value);
  if (d && d->mode == S_MODE_CHARACTER && d->length == 1 && d->value.Char[0] &&
      std::strcmp(d->value.Char[0], "auto") == 0)
    return 1;
  if (look_in_components && value->mode == S_MODE_STRUCTURE) {
    s_object *a = component(value, "auto");
    if (a) {
      a = data_part(a);
      if (a->mode == S_MODE_LOGICAL && a->length > 0 && a->value.Long[0] == 1) return 1;
    }
  }
  return 0;
}

void option_start_values(s_options *o) {
  o->echo_on = 0;
  o->prompt[0] = '\0';
  o->c_prompt[0] = '\0';
  o->p_width = 80;
  o->p_length = 48;
  o->data_hash = 301;
  o->Max_block = 0x7fffffffffffffffL;
  o->Max_memory = 0x7fffffffffffffffL;
  o->Max_audit = 500000;
  o->Check = std::getenv("S_DEBUG") ? 1 : 0;
  o->Err_code = 0;
  o->N_digits = 7;
  o->Gr_show = 1;
  o->S_Compact = 100000;
  const char *scrap = std::getenv("S_SCRAP");
  long s = scrap ? std::strtol(scrap, nullptr, 10) : -1;
  o->S_scrap = s < 0 ? 500 : s;
  o->S_scrap_length = o->S_scrap >> 3;
  o->S_free_level = 0;
  o->S_warn_level = 0;
  o->S_expr_depth = 256;
  o->S_core_dump = 0;
  o->S_verify_level = 0;
  o->S_object_depth = 0;
  o->S_audit_level = std::getenv("S_NOAUDIT") ? -1 : 0;
  o->S_conflicts_ok = 0;
  o->S_complete_args = 0;
  o->S_Immediate = S_FALSE;
}

namespace {
// The options that NULL sets back to their start (reset_to_start); the
// options whose own rule takes an empty value (prompt, continue, error,
// interrupt, keep, immediate, indentation) are not among them.
bool null_is_start(const char *nm) {
  static const char *const names[] = {"audit", "audit.size", "check", "check.arg.modes", "compact", "completions",
                                      "conflicts.ok", "core.dump", "digits", "echo", "expressions", "free",
                                      "interactive", "length", "memory", "object.depth", "object.size", "scrap",
                                      "show", "verbose", "verify", "warn", "width"};
  for (const char *n : names)
    if (std::strcmp(nm, n) == 0) return true;
  return false;
}

// An option set to NULL goes back to the value the options record starts
// with (what `options(old)` gives back for an option that was not set
// before: its NULL has no first element to read as a number or a
// logical).  False for the options not handled so.
bool reset_to_start(const char *nm, s_options *o, s_evaluator *ev) {
  if (!null_is_start(nm)) return false;
  s_options start{};
  option_start_values(&start);
  auto is = [&](const char *s) { return std::strcmp(nm, s) == 0; };
  if (is("audit")) o->S_audit_level = start.S_audit_level;
  else if (is("audit.size")) o->Max_audit = start.Max_audit;
  else if (is("check")) o->Check = start.Check;
  else if (is("check.arg.modes")) s_set_arg_mode_checking(1);
  else if (is("compact")) o->S_Compact = start.S_Compact;
  else if (is("completions")) o->S_complete_args = start.S_complete_args;
  else if (is("conflicts.ok")) o->S_conflicts_ok = start.S_conflicts_ok;
  else if (is("core.dump")) o->S_core_dump = start.S_core_dump;
  else if (is("digits")) o->N_digits = start.N_digits;
  else if (is("echo")) {
    int was = o->echo_on;
    o->echo_on = start.echo_on;
    if (o->echo_on != was) make_echo_connection(nullptr, nullptr);
  } else if (is("expressions")) o->S_expr_depth = start.S_expr_depth;
  else if (is("free")) o->S_free_level = start.S_free_level;
  else if (is("interactive")) set_interact(ev);
  else if (is("length")) o->p_length = start.p_length;
  else if (is("memory")) {
    o->Max_memory = start.Max_memory;
    s_quick_alloc_recheck();
  } else if (is("object.depth")) o->S_object_depth = start.S_object_depth;
  else if (is("object.size")) {
    o->Max_block = start.Max_block;
    s_quick_alloc_recheck();
  } else if (is("scrap")) {
    o->S_scrap = start.S_scrap;
    o->S_scrap_length = start.S_scrap_length;
  } else if (is("show")) o->Gr_show = start.Gr_show;
  else if (is("verbose")) s_verbose = text_yes(std::getenv("S_VERBOSE"));
  else if (is("verify")) o->S_verify_level = start.S_verify_level;
  else if (is("warn")) o->S_warn_level = start.S_warn_level;
  else if (is("width")) o->p_width = start.p_width;
  return true;
}
}  // namespace

void set_options(s_object *list, s_evaluator *ev) {
  if (!list || list->mode == S_MODE_MISSING || list->mode == S_MODE_NULL) return;
  s_object *l = data_part(list);
  if (!s_has_components(l->mode)) return;
  for (long i = 0; i < l->length; i++)
    if (!l->value.tree[i]->name || !l->value.tree[i]->name[0])
      Recover("no options names supplied", nullptr, ev);
  s_options *o = ev->_S_options;
  auto integer = [&](s_object *v) { return long_value(v, nullptr, ev); };
  auto logical = [&](s_object *v) { return logical_value(v, nullptr, ev); };
  for (long i = 0; i < l->length; i++) {
    s_object *v = l->value.tree[i];
    const char *nm = v->name;
    s_object *d = data_part(v);
    if ((!d || d->mode == S_MODE_NULL) && reset_to_start(nm, o, ev)) continue;
    auto is = [&](const char *s) { return std::strcmp(nm, s) == 0; };
    auto first_len = [&]() { return d ? d->length : 0; };
    switch (nm[0]) {
      case 'a':
        if (is("audit")) o->S_audit_level = static_cast<int>(integer(v));
        else if (is("audit.size")) o->Max_audit = integer(v);
        break;
      case 'c':
        if (is("check")) o->Check = static_cast<int>(integer(v));
        else if (is("check.arg.modes")) s_set_arg_mode_checking(logical(v) != 0);
        else if (is("compact")) o->S_Compact = integer(v);
        else if (is("completions")) o->S_complete_args = logical(v);
        else if (is("conflicts.ok")) o->S_conflicts_ok = static_cast<int>(integer(v));
        else if (is("continue")) set_prompt_field(o->c_prompt, v, ev);
        else if (is("core.dump")) o->S_core_dump = logical(v);
        break;
      case 'd':
        if (is("digits")) o->N_digits = integer(v);
        break;
      case 'e':
        if (is("echo")) {
          int was = o->echo_on;
          o->echo_on = logical(v);
          // echoing starts or stops with the option
          if (o->echo_on != was) make_echo_connection(nullptr, nullptr);
        }
        else if (is("error")) o->Err_code = first_len() > 0;
        else if (is("expressions")) {
          long n = integer(v);
          if (n < 64) {
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "suggested max. number of nested expressions (%ld) is too small (must be at least 64)", n);
            Recover(buf, nullptr, ev);
          }
          o->S_expr_depth = n;
        }
        break;
      case 'f':
        if (is("free")) o->S_free_level = integer(v);
        break;
      case 'i':
        if (is("immediate")) o->S_Immediate = d && d->mode == S_MODE_LOGICAL && logical(v) == 1 ? S_TRUE : S_FALSE;
        else if (is("indentation")) {
          if (d && d->mode != S_MODE_CHARACTER && s_is_atomic_mode(d->mode)) d = coevec(d, S_MODE_CHARACTER, 1, 1, ev);
          if (d && d->mode == S_MODE_CHARACTER) s_set_indent(d, ev);
        } else if (is("interactive")) ev->_cur_interact = logical(v) == 1;
        else if (is("interrupt")) ev->_interrupt_code = first_len() > 0;
        break;
      case 'k':
        if (is("keep")) {
          const char *t = first_len() > 0 && d->mode == S_MODE_CHARACTER ? d->value.Char[0] : "";
          o->data_hash = std::strcmp(t, "function") == 0 ? 301 : std::strcmp(t, "any") == 0 ? 11 : 0;
        }
        break;
      case 'l':
        if (is("length")) {
          long n = is_auto_pagesize(v, 0) ? 48 : integer(v);
          o->p_length = is_auto_pagesize(v, 1) ? (n | 0x80000000L) : n;
        }
        break;
      case 'm':
        if (is("memory")) {
          // a limit below what the session already holds would end it at
          // its next allocation ("memory limit exceeded")
          long n = integer(v);
          s_int now = 0;
          mem_size(&now);
          if (n < now) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "Can't set maximum memory to less than current memory (%ld)",
                          static_cast<long>(now));
            Recover(buf, nullptr, ev);
          }
          o->Max_memory = n;
          s_quick_alloc_recheck();
        }
        break;
      case 'o':
        if (is("object.depth")) o->S_object_depth = static_cast<int>(integer(v));
        else if (is("object.size")) {
          long n = integer(v);
          if (n < 50000) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%ld is too small to be a sensible maximum object size; must be > 50k", n);
            Recover(buf, nullptr, ev);
          }
          o->Max_block = n;
          s_quick_alloc_recheck();
        }
        break;
      case 'p':
        if (is("prompt")) set_prompt_field(o->prompt, v, ev);
        break;
      case 's':
        if (is("scrap")) {
          if (std::getenv("S_SCRAP")) {
            char buf[120];
            std::snprintf(buf, sizeof buf, "S_SCRAP is set, so leaving options(scrap) at %ld", o->S_scrap);
            Warning(buf, nullptr, ev);
          } else {
            o->S_scrap = integer(v);
            o->S_scrap_length = o->S_scrap / 8;
          }
        } else if (is("show")) {
          o->Gr_show = logical(v);
        }
        break;
      case 'v':
        if (is("verbose")) s_verbose = integer(v);
        else if (is("verify")) o->S_verify_level = static_cast<int>(integer(v));
        break;
      case 'w':
        if (is("warn")) o->S_warn_level = integer(v);
        else if (is("width")) {
          long n = is_auto_pagesize(v, 0) ? 80 : integer(v);
          o->p_width = is_auto_pagesize(v, 1) ? (n | 0x80000000L) : n;
        }
        break;
      default:
        break;
    }
  }
}

s_object *s_set_options(s_object *list) {
  set_options(list, S_evaluator);
  return list;
}

void S_log_start(void) {
  static bool started = false;
  s_verbose = text_yes(std::getenv("S_VERBOSE"));
  if (started) return;
  started = true;
  const char *log = std::getenv("S_LOGFILE");
  if (!s_verbose && (!log || !*log)) return;
  if (log && *log && text_yes(std::getenv("S_LOGFILE_NEW"))) unlink(log);
  if (log && *log) {
    // The log holds what the user typed: readable by its owner only.
    int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) close(fd);
  }
  char when[64];
  std::time_t now = std::time(nullptr);
  std::strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y", std::localtime(&now));
  std::string line = std::string("Tovan 1.0 for ") + platform_name + " started at " + when;
  S_write_log_line("Start", line.c_str());
  char host[256] = "", cwd[PATH_MAX] = "";
  gethostname(host, sizeof host - 1);
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
  // The engine's own user name (the environment, the login, the password
  // entry): USER alone is unset in many batch and container sessions.
  line = std::string("User=") + whoami() + " Machine=" + host + " Directory=" + cwd;
  S_write_log_line("Note", line.c_str());
  // a path as the system resolves it, or as given when it cannot be
  auto resolved = [](const char *path) {
    char real[PATH_MAX];
    return std::string(realpath(path, real) ? real : path);
  };
  const char *shome = std::getenv("SHOME");
  if (shome) {
    line = "Tovan is installed in directory " + resolved(shome);
    S_write_log_line("Note", line.c_str());
  }
  // the files of a batch session, when it names them
  if (const char *in = std::getenv("S_BATCH_INPUT"); in && *in) {
    line = "Input file is " + resolved(in);
    S_write_log_line("Note", line.c_str());
  }
  if (const char *out = std::getenv("S_BATCH_OUTPUT"); out && *out) {
    line = "Output file is " + resolved(out);
    S_write_log_line("Note", line.c_str());
  }
}

long S_prepare_to_start(void) {
  S_log_start();
  return 0;
}

s_object *s_program_args(void) {
  s_evaluator *ev = S_evaluator;
  s_object *r = alcvec(S_MODE_CHARACTER, CmdArgs.argc, ev);
  for (int i = 0; i < CmdArgs.argc; i++) {
    const char *a = CmdArgs.argv[i] ? CmdArgs.argv[i] : "";
    char *c = static_cast<char *>(S_alloc(static_cast<long>(std::strlen(a)) + 1, 1, ev));
    std::strcpy(c, a);
    r->value.Char[i] = c;
  }
  return r;
}

s_object *s_interactive(s_object *value) {
  s_evaluator *ev = S_evaluator;
  int old = ev->_cur_interact;
  if (value && value->length > 0) {
    int v = logical_value(value, nullptr, ev);
    if (v != static_cast<int>(S_INT_NA)) ev->_cur_interact = v != 0;
  }
  return S_LOGICAL_VECTOR(old ? 1 : 0, ev);
}

void interactive(s_int *result, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  *result = (ev && ev->_cur_interact) || gui_interactive ? 1 : 0;
}

int S_startup_is_silent(s_int *result) {
  if (result) *result = silent_startup;
  return silent_startup;
}

const char *S_platform(char **result) {
  if (result) *result = const_cast<char *>(platform_name);
  return platform_name;
}

const char *get_na_string(void) { return "<NA>"; }

int gui_interactive_set(int value) {
  int old = gui_interactive;
  if (value != -1) gui_interactive = value;
  return old;
}

void set_interactive_states(const char **texts, int count) {
  s_evaluator *ev = S_evaluator;
  for (int k = 0; k < count; k++) {
    if (!texts[k]) continue;
    std::string all = texts[k];
    size_t pos = 0;
    while (pos <= all.size()) {
      size_t end = all.find_first_of(",; \t", pos);
      if (end == std::string::npos) end = all.size();
      std::string tok = all.substr(pos, end - pos);
      pos = end + 1;
      if (tok.empty()) continue;
      size_t colon = tok.find(':');
      if (colon == std::string::npos) {
        int v = text_yes(tok.c_str());
        if (ev) ev->_cur_interact = v;
        gui_interactive = v;
        continue;
      }
      std::string key = tok.substr(0, colon), val = tok.substr(colon + 1);
      int v = text_yes(val.c_str());
      if (!key.empty() && std::strncmp("cur", key.c_str(), key.size()) == 0) {
        if (ev) ev->_cur_interact = v;
      } else if (!key.empty() && std::strncmp("gui", key.c_str(), key.size()) == 0) {
        gui_interactive = v;
      }
    }
  }
}

/* options(name = value, ...): the named arguments are copied into the
 * options record and merged into the session's `.Options` list; with no
 * arguments the list is the value. */
s_object *S_options(s_object *, s_object *args, s_evaluator *ev) {
  s_object *stored = session_object(".Options");
  s_object *library = nullptr;  // the options stored in the libraries
  auto library_options = [&]() {
    if (!library) {
      s_object *o = read_data(make_name(".Options", ev), 1, 1, 1, -2, 0, ev);
      library = o && s_has_components(o->mode) ? o : blt_in_NULL;
    }
    return library;
  };
  // the libraries' options, until the session sets its own
  if (!stored && library_options() != blt_in_NULL) stored = library;
  if (!args || args->length == 0) return stored ? stored : blt_in_NULL;
  auto untagged = [](s_object *a) { return !a->name || !a->name[0]; };
  auto stored_named = [&](const char *name) -> s_object * {
    for (long i = 0; stored && i < stored->length; i++)
      if (stored->value.tree[i]->name && std::strcmp(stored->value.tree[i]->name, name) == 0)
        return stored->value.tree[i];
    return nullptr;
  };
  auto tagged_copy = [&](s_object *x, const char *name) {
    s_object *c = New_vector(ev);
    *c = x ? *x : *blt_in_NULL;
    c->Type = S_HDR_ORDINARY;
    c->frame = nullptr;
    c->name = const_cast<char *>(make_name(name, ev)->text);
    return c;
  };
  // One untagged list: its components are the options to set (the value
  // an earlier call returned, given back to restore them).  A list whose
  // names were given to it by `names<-` holds them beside its components:
  // each component is tagged with its name.
  if (args->length == 1 && untagged(args->value.tree[0]) && args->value.tree[0]->mode == S_MODE_STRUCTURE) {
    s_object *x = args->value.tree[0];
    s_object *d = data_part(x), *names = get_names(x);
    if (d && d->mode == S_MODE_LIST && names && names->mode == S_MODE_CHARACTER && names->length == d->length) {
      s_object *l = alcvec(S_MODE_LIST, d->length, ev);
      for (long i = 0; i < d->length; i++)
        l->value.tree[i] = tagged_copy(d->value.tree[i], names->value.Char[i] ? names->value.Char[i] : "");
      args = alcvec(S_MODE_LIST, 1, ev);
      args->value.tree[0] = l;
    } else if (d && names && names->mode == S_MODE_CHARACTER && names->length == d->length && d->length > 0 &&
               (d->mode == S_MODE_LOGICAL || d->mode == S_MODE_INTEGER || d->mode == S_MODE_NUMERIC ||
                d->mode == S_MODE_CHARACTER)) {
      // A named vector, options(c(digits = 5, width = 60)): each element
      // sets the option its name gives, as the list of them would.
      bool all_named = true;
      for (long i = 0; i < d->length; i++) all_named = all_named && names->value.Char[i] && names->value.Char[i][0];
      if (all_named) {
        s_object *l = alcvec(S_MODE_LIST, d->length, ev);
        for (long i = 0; i < d->length; i++) {
          s_object *e = alcvec(d->mode, 1, ev);
          if (d->mode == S_MODE_NUMERIC) e->value.Double[0] = d->value.Double[i];
          else if (d->mode == S_MODE_CHARACTER) {
            const char *t = d->value.Char[i] ? d->value.Char[i] : "";
            char *c = static_cast<char *>(S_alloc(static_cast<long>(std::strlen(t)) + 1, 1, ev));
            std::strcpy(c, t);
            e->value.Char[0] = c;
          }
          else e->value.Long[0] = d->value.Long[i];
          l->value.tree[i] = tagged_copy(e, names->value.Char[i]);
        }
        args = alcvec(S_MODE_LIST, 1, ev);
        args->value.tree[0] = l;
      }
    }
  }
  if (args->length == 1 && untagged(args->value.tree[0]) && args->value.tree[0]->mode == S_MODE_LIST)
    args = args->value.tree[0];
  // NULL sets an option back to the value the session started with: for
  // one the libraries' stored options list, that value (the options
  // record's own start otherwise, set_options).
  for (long j = 0; j < args->length; j++) {
    s_object *a = args->value.tree[j];
    if (untagged(a) || a->mode != S_MODE_NULL || !null_is_start(a->name)) continue;
    s_object *l = library_options(), *at_start = nullptr;
    for (long i = 0; i < l->length; i++)
      if (l->value.tree[i]->name && std::strcmp(l->value.tree[i]->name, a->name) == 0) at_start = l->value.tree[i];
    if (!at_start || at_start->mode == S_MODE_NULL) continue;
    s_object *copy = alcvec(S_MODE_LIST, args->length, ev);
    for (long i = 0; i < args->length; i++) copy->value.tree[i] = args->value.tree[i];
    copy->value.tree[j] = tagged_copy(at_start, a->name);
    args = copy;
  }
  // Untagged texts ask for the options they name.
  bool query = true;
  long asked = 0;
  for (long j = 0; j < args->length; j++) {
    s_object *a = args->value.tree[j];
    if (!untagged(a) || a->mode != S_MODE_CHARACTER) query = false;
    else asked += a->length;
  }
  if (query) {
    s_object *r = alcvec(S_MODE_LIST, asked, ev);
    long k = 0;
    for (long j = 0; j < args->length; j++) {
      s_object *a = args->value.tree[j];
      for (long i = 0; i < a->length; i++) {
        const char *nm = a->value.Char[i] ? a->value.Char[i] : "";
        r->value.tree[k++] = tagged_copy(stored_named(nm), nm);
      }
    }
    return r;
  }
  auto library_has = [&](const char *name) {
    s_object *l = library_options();
    for (long i = 0; i < l->length; i++)
      if (l->value.tree[i]->name && std::strcmp(l->value.tree[i]->name, name) == 0) return true;
    return false;
  };
  // The values being replaced, to give back.
  long ntag = 0;
  for (long j = 0; j < args->length; j++)
    if (!untagged(args->value.tree[j])) ntag++;
  s_object *old = alcvec(S_MODE_LIST, ntag, ev);
  for (long j = 0, k = 0; j < args->length; j++) {
    s_object *a = args->value.tree[j];
    if (!untagged(a)) old->value.tree[k++] = tagged_copy(stored_named(a->name), a->name);
  }
  // The session's list with the first m settings merged in: an option the
  // list holds keeps its place (so that giving back what a call replaced
  // leaves the list as it was), a new one goes at the end.
  auto merge_and_store = [&](long m) {
    long n = stored ? stored->length : 0;
    s_object *merged = alcvec(S_MODE_LIST, n + m, ev);
    long k = 0;
    auto same = [](const char *x, const char *y) { return x && y && std::strcmp(x, y) == 0; };
    // a setting's entry of the list; an option set to NULL that the
    // libraries' stored options do not list is gone from the list again, as
    // before it was set (while the libraries are built there are none, and
    // each setting is kept)
    auto place = [&](s_object *a) {
      if (a->mode == S_MODE_NULL && library_options() != blt_in_NULL && !library_has(a->name)) return;
      s_object *c = New_vector(ev);
      *c = *a;
      c->Type = S_HDR_ORDINARY;
      c->frame = nullptr;
      incr_ref_count(c, 0, nullptr, ev);
      merged->value.tree[k++] = c;
    };
    // a name given twice: the later setting is the one in effect
    auto last_of = [&](const char *name) -> s_object * {
      for (long j = m - 1; j >= 0; j--)
        if (same(args->value.tree[j]->name, name)) return args->value.tree[j];
      return nullptr;
    };
    for (long i = 0; i < n; i++) {
      s_object *c = stored->value.tree[i];
      if (s_object *by = last_of(c->name)) place(by);
      else merged->value.tree[k++] = c;
    }
    for (long j = 0; j < m; j++) {
      s_object *a = args->value.tree[j];
      if (last_of(a->name) != a) continue;
      bool held = false;
      for (long i = 0; i < n && !held; i++) held = same(stored->value.tree[i]->name, a->name);
      if (!held) place(a);
    }
    merged->length = k;
    // The list is the session's own record of its options: an
    // "object.depth" below its depth (just set, maybe) does not stop it
    // being kept, or the setting would be in effect while the call failed.
    int &depth = ev->_S_options->S_object_depth;
    struct depth_held {
      int &d;
      int saved;
      ~depth_held() { d = saved; }
    } held{depth, depth};
    depth = 0;
    session_object_set(".Options", merged, ev);
  };
  if (ntag < args->length) {
    set_options(args, ev);  // refused as a whole: an option without a name
  } else {
    // One setting at a time, each kept in the session's list once it is in
    // effect: when one is refused, the list still tells what the session
    // uses (the settings before it apply, the rest do not).
    s_object *one = alcvec(S_MODE_LIST, 1, ev);
    for (long j = 0; j < args->length; j++) {
      one->value.tree[0] = args->value.tree[j];
      set_options(one, ev);
      if (j + 1 < args->length) {
        merge_and_store(j + 1);
        stored = session_object(".Options");
      }
    }
  }
  merge_and_store(args->length);
  // A call that sets options gives back the replaced values without
  // showing them at the prompt.
  s_object *hold = alcvec(S_MODE_LIST, 1, ev);
  hold->value.tree[0] = old;
  return S_invisible(nullptr, hold, ev);
}

/* After the libraries' stored options: S_DEBUG in the environment asks for
 * the internal consistency checks, which the stored "check" setting would
 * otherwise turn off again (it is then the session's own option). */
void options_from_environment(s_evaluator *ev) {
  if (!std::getenv("S_DEBUG") || !ev || !ev->_S_options) return;
  s_object *args = alcvec(S_MODE_LIST, 1, ev);
  s_object *on = New_vector(ev);
  *on = *blt_in_TRUE;
  on->Type = S_HDR_ORDINARY;
  on->frame = nullptr;
  on->name = const_cast<char *>(make_name("check", ev)->text);
  args->value.tree[0] = on;
  S_options(nullptr, args, ev);
}

void mem_check_init(void) {
  const char *path = std::getenv("S_MEM_CHECK");
  if (!path || !*path) return;
  if (path[0] == '|') {
    // A trace is written to a file only; a value naming a command is refused.
    std::fprintf(stderr, "S_MEM_CHECK must name a file, not a command: \"%s\" ignored\n", path);
    return;
  }
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  MemCheckFile = fdopen(fd, "w");
  if (!MemCheckFile) {
    close(fd);
    return;
  }
  std::fprintf(MemCheckFile, "#~frame 0 1 Session Frame\n");
  std::fprintf(MemCheckFile, "#~frame %ld 1 Old S\n", -1L);
  std::fprintf(MemCheckFile, "#~frame %ld 1 Permanent\n", -2L);
  std::fprintf(MemCheckFile, "#~time 0.00 0.00\n");
  std::fflush(MemCheckFile);
}
