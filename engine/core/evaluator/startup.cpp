/*
 * startup.cpp — the engine's one-time initialisation.
 *
 * S_init runs once per process.  It creates the top-level evaluator, sets
 * the option defaults, and builds the permanent objects every part of the
 * engine relies on: the storage frames, the interned-name table, the NULL
 * and void objects, the class tables and the token classes.  Steps that
 * belong to the signal handlers and the session (error file, SHOME, search
 * list) join as those parts arrive.  With a command line, S_init goes on
 * to the session's steps: the command line and environment, the signal
 * handlers, SHOME and HOME, the evaluation frames and the boot of the
 * databases when BOOTING_S asks for it.
 */
#include "core/evaluator/startup.h"
#include "core/evaluator/tasks.h"
#include "core/evaluator/funlookup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/builtins/na.h"
#include "core/connections/connection.h"
#include "core/connections/newio.h"
#include "core/memory/compact.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/methods.h"
#include "core/memory/alloc.h"
#include "core/memory/index_table.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"
#include "core/databases/db_table.h"
#include "core/databases/lookup.h"
#include "core/databases/reload.h"
#include "core/evaluator/embed.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/event_loop.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/options.h"
#include "core/evaluator/signals.h"
#include "core/interface/registry.h"
#include "core/parse/datadump.h"
#include "core/memory/quick_alloc.h"
#include "graphics/device/device.h"

int Initialized = 0;
int S_init_completed = 0;
s_evaluator *S_evaluator = nullptr;
s_object *frame0 = nullptr;
s_object *meta0 = nullptr;
s_object *blt_in_NULL = nullptr;
s_object *S_void = nullptr;
s_object *missing_argument = nullptr;
s_object *unset_variable = nullptr;
s_object *blt_in_empty = nullptr;
s_name *Data_name = nullptr, *Dim_name = nullptr, *Dimnames_name = nullptr,
       *Names_name = nullptr, *Tsp_name = nullptr, *Label_name = nullptr, *Dots_name = nullptr;

namespace {

// The option defaults of a new session.
void set_option_defaults(s_options *o) {
  option_start_values(o);
  s_quick_alloc_recheck();
}

// A permanent header of the given mode owned by cons_frame.
s_object *permanent_header(int mode, s_evaluator *ev) {
  s_object *h = New_vector(ev);
  h->mode = mode;
  h->frame = cons_frame;
  return h;
}

}  // namespace

namespace {

// The steps of start-up that belong to a session run from a command line:
// environment, signal handlers, the frames of the top-level evaluator and
// the object store, and the boot of the databases.
void session_init(int argc, char **argv, s_evaluator *ev) {
  process_command_line(&CmdArgs, argv, argc, ev);
  const char *silent = std::getenv("S_SILENT_STARTUP");
  silent_startup = silent && *silent && std::strcmp(silent, "0") != 0;
  const char *boot = std::getenv("BOOTING_S");
  booting_S = boot && *boot;
  mainpid = getpid();
  mem_check_init();
  signal_init();
  const char *shome = std::getenv("SHOME");
  if (!shome || !*shome) S_terminate("Shell variable SHOME not in environment");
  const char *home = std::getenv("HOME");
  if (!home || !*home) S_terminate("Shell variable HOME must be set to home directory");
  set_interact(ev);
  first_init_data(ev);
  if (!ev->_Frames) frames_init(ev, ev);
  init_interface(ev);
  // The process clock the session's times are counted from.
  clock_init();
  set_alloc(S_FRAME_PERMANENT, ev);
  // The graphics device table, with the null device current; every device
  // still open is closed when the session ends.
  device_init(ev);
  add_exit([](s_evaluator *) { gr_wrap(); }, -2, ev);
  add_exit(do_unlink_tempfiles, -2, ev);
  // Started on a session dump ("-r"): read it before the search list, which
  // is then rebuilt from it instead of from the standard chapters.
  if (CmdArgs.reload_file) reload_init(ev);
  {
    // The search list: working data (the chapter itself while booting), then
    // the standard library chapters.  A failure leaves the session without
    // databases rather than ending it.
    try {
      init_search(ev);
    } catch (s_unwind &) {
      std::fputs("Warning: the search list could not be set up\n", stderr);
    }
  }
  // A reloaded session gets its connections and sinks back under their
  // dumped tags before any reader or sink is looked up by tag.
  if (CmdArgs.reload_file) reload_dumped_connections(ev);
  if (CmdArgs.reload_file) reload_waiting_values(ev);
  // the memory limit counts what the session allocates from here on: a
  // restored session that holds more than the limit is not reloaded again
  if (CmdArgs.reload_file) s_set_memory_base();
  if (booting_S) {
    S_boot_restore(ev);
    std::fputs("S datasets booted\n", stderr);
    std::exit(0);
  }
  // The group generics and their members (".GroupsList" and "Groups" in
  // the session's meta data); a reloaded session has them from its dump.
  if (!CmdArgs.reload_file) set_groups_list(ev);
  // A GUI client polls for interrupts through the evaluating callback.
  S_InitEvaluatingCallback();
}

}  // namespace

void S_init(int argc, char **argv) {
  if (S_evaluator) return;
  S_newio_initialize();
  sbrk0 = reinterpret_cast<uintptr_t>(sbrk(0));
  max_sbrk0 = sbrk0;
  s_evaluator *ev = thread_init(nullptr, nullptr);
  S_evaluator = ev;
  s_localHeap_init(1);
  ev->_S_stdin = S_newio_stdin;
  ev->_S_stdout = S_newio_stdout;
  ev->_S_stderr = S_newio_stderr;
  S_newio_yyin = S_newio_stdin;
  S_newio_yyout = S_newio_stdout;
  set_option_defaults(ev->_S_options);
  s_init_alloc_ptr();
  init_na();
  path_table_multiplier = 10000;
  ev->_cur_frame = S_FRAME_PERMANENT;
  init_name_class();
  if (!name_table) name_table = name_table_alloc(300, S_FRAME_PERMANENT, ev, 1.5);
  set_alloc(S_FRAME_PERMANENT, ev);
  blt_in_NULL = permanent_header(S_MODE_NULL, ev);
  S_void = permanent_header(S_MODE_MISSING, ev);
  All_classes = name_table_alloc(50, S_FRAME_PERMANENT, ev, 1.5);
  Data_name = make_name(".Data", ev);
  Dim_name = make_name(".Dim", ev);
  Dimnames_name = make_name(".Dimnames", ev);
  Names_name = make_name(".Names", ev);
  Tsp_name = make_name(".Tsp", ev);
  Label_name = make_name(".Label", ev);
  Dots_name = make_name("...", ev);
  Dot_frame_attrs = make_name(".Frame.attrs", ev);
  token_tables_init(ev);
  classes_init(ev);
  // Objects made before the classes existed get the class of their mode.
  blt_in_NULL->Class = token_class(S_MODE_NULL, ev);
  S_void->Class = token_class(S_MODE_MISSING, ev);
  missing_argument = permanent_header(S_MODE_MISSING, ev);
  missing_argument->Class = S_void->Class;
  unset_variable = permanent_header(S_MODE_UNKNOWN, ev);
  unset_variable->Class = token_class(S_MODE_UNKNOWN, ev);
  blt_in_empty = alcvec(S_MODE_LIST, 0, ev);
  set_perm_ref(blt_in_empty, cons_frame, ev);
  // The session and meta-data frame objects.
  set_alloc(S_FRAME_META, ev);
  meta0 = alcvec(S_MODE_LIST, 0, ev);
  set_alloc(S_FRAME_SESSION, ev);
  frame0 = alcvec(S_MODE_LIST, 0, ev);
  set_alloc(S_FRAME_PERMANENT, ev);
  Initialized = 1;
  // Called with a command line, start-up goes on to the session's steps;
  // without one (tests, clients that set up frames themselves) it ends here.
  if (argv) session_init(argc, argv, ev);
  S_init_completed = 1;
}
