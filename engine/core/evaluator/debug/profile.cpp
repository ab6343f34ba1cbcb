/*
 * profile.cpp — the function and allocation profiler.
 *
 * The built-in function handler keeps the function names of the frames it
 * saw last; on each report it finds the first frame whose name changed and
 * prints the names from there on, one per line, indented by call depth, so
 * the output is a call tree that grows only when the stack changes.  The
 * remembered names live on the C heap (not in a storage frame), and the
 * handlers never allocate S objects, so a report cannot report itself.
 */
#include "core/evaluator/debug/profile.h"

#include <cstdlib>
#include <cstring>

#include "core/connections/connection.h"
#include "core/connections/newio.h"
#include "core/evaluator/compiled.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/frames.h"
#include "core/interface/loader.h"

int s_do_profiling_work = 0;
int s_eval_watch = 0;

/* The source debugger's word for Eval; weak so the profiler links alone. */
extern "C" __attribute__((weak)) int s_do_debugging_work;
extern "C" __attribute__((weak)) void s_do_debug_pause(long frame, s_object *expr);

namespace {

struct profile_context {
  s_profile_function_handler function_slot;
  s_profile_allocation_handler allocation_slot;
  void *last_profiled;
  long printed_frame;
  long depth;
  int remembered_count;
  const char **remembered;
  S_newio_FILE *output;
  bool output_owned;  // the output is a file the profiler opened
  bool ready;
};

profile_context pr;  // s_pr_cxt
bool reporting = false;  // a report is being handled (no nested reports)

/* Mode names of the allocation lines, by mode number. */
const char *alloc_type_name(long mode) {
  switch (mode) {
    case 0: return "NULL";
    case 1: return "logical";
    case 2: return "integer";
    case 3: return "real";
    case 4: return "double";
    case 5: return "character";
    case 6: return "list";
    case 7: return "complex";
    case 9: return "raw";
    case 11: return "any";
    case 20: return "atomic";
    case 21: return "structure";
    default: return "";
  }
}

S_newio_FILE *default_output() {
  if (S_evaluator && S_evaluator->_S_stdout) return S_evaluator->_S_stdout;
  return S_newio_stdout;
}

S_newio_FILE *output() {
  if (!pr.output) pr.output = default_output();
  return pr.output;
}

/* Sets up the context on first use. */
void init() {
  if (pr.ready) return;
  pr.ready = true;
  pr.function_slot = s_handle_function_profiling;
  pr.allocation_slot = s_handle_allocation_profiling;
  pr.last_profiled = nullptr;
  pr.printed_frame = 0;
  pr.depth = 0;
  pr.remembered_count = 0;
  pr.remembered = nullptr;
  pr.output = default_output();
}

void forget_names() {
  std::free(pr.remembered);
  pr.remembered = nullptr;
  pr.remembered_count = 0;
}

bool same_name(const char *a, const char *b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return std::strcmp(a, b) == 0;
}

/* Prints one name of the call tree a level deeper than the last. */
void print_fxn_info(long frames, const char *name) {
  S_newio_FILE *out = output();
  pr.printed_frame = frames;
  pr.depth++;
  for (long i = 0; i < pr.depth; i++) S_newio_fputc('\t', out);
  S_newio_fprintf(out, "%s\n", name ? name : "");
}

void tree_report(long count, const char *const *names);

bool holds_compiled_off = false;  // this module keeps compiled evaluation off

/* Recomputes the word Eval tests.  Compiled evaluation of closures runs
 * their bodies without Eval: it reports the frames it stands for to the
 * built-in call tree itself, so it stays on for the profiler with that
 * handler; the debugger, or another function handler, which sees every
 * expression, keeps it off. */
void refresh_watch_impl() {
  int debugging = &s_do_debugging_work ? s_do_debugging_work : 0;
  s_eval_watch = s_do_profiling_work | debugging;
  bool hold = debugging || (s_do_profiling_work && pr.function_slot != s_handle_function_profiling);
  if (hold && !holds_compiled_off) {
    ++compiled_off;
    holds_compiled_off = true;
  } else if (!hold && holds_compiled_off) {
    --compiled_off;
    holds_compiled_off = false;
  }
}

}  // namespace

void s_eval_watch_refresh(void) { refresh_watch_impl(); }

void s_set_profile_mode(void) {
  init();
  s_do_profiling_work = 1;
  s_eval_watch_refresh();
}

void s_reset_profile_mode(void) {
  init();
  pr.last_profiled = nullptr;
  pr.printed_frame = 0;
  pr.depth = 0;
  forget_names();
  s_do_profiling_work = 0;
  s_eval_watch_refresh();
}

int s_set_profile_function_handler_by_ptr(s_profile_function_handler fn) {
  init();
  if (!fn) return 0;
  pr.function_slot = fn;
  refresh_watch_impl();
  return 1;
}

int s_set_profile_allocation_handler_by_ptr(s_profile_allocation_handler fn) {
  init();
  if (!fn) return 0;
  pr.allocation_slot = fn;
  return 1;
}

int s_set_profile_function_handler_by_name(char **name) {
  init();
  if (!name || !*name) return 0;
  void *p = get_entry(*name, S_evaluator);
  if (!p) return 0;
  pr.function_slot = reinterpret_cast<s_profile_function_handler>(p);
  refresh_watch_impl();
  return 1;
}

int s_set_profile_allocation_handler_by_name(char **name) {
  init();
  if (!name || !*name) return 0;
  void *p = get_entry(*name, S_evaluator);
  if (!p) return 0;
  pr.allocation_slot = reinterpret_cast<s_profile_allocation_handler>(p);
  return 1;
}

int s_set_profile_function_handler_command_line(void) {
  init();
  pr.function_slot = s_handle_function_profiling;
  refresh_watch_impl();
  return 1;
}

int s_set_profile_allocation_handler_command_line(void) {
  init();
  pr.allocation_slot = s_handle_allocation_profiling;
  return 1;
}

namespace {
/* Gives up the profile file the profiler opened: the output goes back to
 * the standard output, the file is flushed and closed.  Nothing else holds
 * the file, so leaving it open would cost a descriptor at every profile
 * run.  What the file lost (a full device) is reported after the close. */
void release_output() {
  S_newio_FILE *was = pr.output;
  bool owned = pr.output_owned;
  pr.output = default_output();
  pr.output_owned = false;
  if (!was || was == pr.output) return;
  if (!owned) {
    if (S_evaluator) ok_flush(was, S_evaluator);
    return;
  }
  struct closer {
    S_newio_FILE *f;
    ~closer() { S_newio_fclose(f); }
  } close_it{was};
  if (S_evaluator) ok_flush(was, S_evaluator);
}
}  // namespace

void s_set_profile_output(char **name) {
  init();
  if (!name || !*name || !**name) return;
  // a file chosen by an earlier start is finished first
  release_output();
  S_newio_FILE *f = S_newio_fopen(*name, "w");
  if (!f) S_error_ev(S_evaluator, "Unable to open profile output file \"%s\"", *name);
  pr.output = f;
  pr.output_owned = true;
}

void s_reset_profile_output(void) {
  init();
  release_output();
}

void s_set_last_profiled_function(void *p) {
  init();
  if (S_evaluator && S_evaluator->_stop_in_progress) return;
  pr.last_profiled = p;
}

void *s_get_last_profiled_function(void) {
  init();
  return pr.last_profiled;
}

void s_do_profiling_work_for_functions(s_object *expr) {
  s_evaluator *ev = S_evaluator;
  if (!ev || ev->_stop_in_progress || reporting) return;
  init();
  long count = ev->_Frames ? s_nframes(ev) : 0;
  if (count < 1 || !ev->_call_names) return;
  reporting = true;
  pr.function_slot(count, ev->_call_names[count - 1], expr);
  reporting = false;
}

void s_do_profiling_work_for_allocations(long size, long mode) {
  s_evaluator *ev = S_evaluator;
  if (reporting || (ev && ev->_stop_in_progress)) return;
  init();
  long count = ev && ev->_Frames ? s_nframes(ev) : 0;
  reporting = true;
  pr.allocation_slot(count, size, mode);
  reporting = false;
}

void s_handle_function_profiling(long count, const char *, s_object *) {
  s_evaluator *ev = S_evaluator;
  if (!ev || !ev->_call_names) return;
  tree_report(count, ev->_call_names);
}

void s_profile_frames(long count, const char *const *names) {
  s_evaluator *ev = S_evaluator;
  if (!s_do_profiling_work || !ev || ev->_stop_in_progress || reporting || count < 1) return;
  init();
  if (pr.function_slot != s_handle_function_profiling) return;
  reporting = true;
  tree_report(count, names);
  reporting = false;
}

namespace {
/* The built-in call tree: prints the names of the frames from the first one
 * that differs from the names remembered, else those past them. */
void tree_report(long count, const char *const *names) {
  long common = count < pr.remembered_count ? count : pr.remembered_count;
  long i = 0;
  while (i < common && same_name(pr.remembered[i], names[i])) i++;
  if (i < common) {
    pr.depth = i - 2;
    for (long k = i; k < count; k++) print_fxn_info(count, names[k]);
  } else if (count > pr.remembered_count) {
    /* Only the frames new since the last report are printed, each at the
     * depth of its position, so that a deeper call extends the tree
     * instead of repeating the whole stack. */
    pr.depth = pr.remembered_count - 2;
    for (long k = pr.remembered_count; k < count; k++) print_fxn_info(count, names[k]);
  } else {
    return;
  }
  const char **copy = static_cast<const char **>(std::malloc(sizeof(char *) * count));
  if (!copy) return;  // keep the old names; the next report compares against them
  for (long k = 0; k < count; k++) copy[k] = names[k];
  std::free(pr.remembered);
  pr.remembered = copy;
  pr.remembered_count = static_cast<int>(count);
}
}  // namespace

void s_handle_allocation_profiling(long, long size, long mode) {
  if ((mode >= 1 && mode <= 9) || mode == 20 || mode == 21)
    S_newio_fprintf(output(), "set of %ld (%s) values allocated\n", size, alloc_type_name(mode));
  else
    S_newio_fprintf(output(), "%ld bytes allocated.\n", size);
}

void s_eval_watch_report(s_object *e, s_evaluator *ev) {
  if (&s_do_debugging_work && s_do_debugging_work && &s_do_debug_pause)
    s_do_debug_pause(ev->_Frames ? s_nframes(ev) : 0, e);
  if (s_do_profiling_work) s_do_profiling_work_for_functions(e);
}
