/*
 * entry.cpp — the engine's entry point.  The program's main and embedding
 * clients both come through tovan_main: start-up, the initialisation file,
 * standard input as the event loop's reader, then the loop for ever.  The
 * session ends through the quit and terminate paths, which exit.
 */
#include "program/entry.h"

#include <cstdio>

#include "core/connections/newio.h"
#include "core/databases/swork.h"
#include "core/evaluator/event_loop.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/options.h"
#include "core/evaluator/startup.h"
#include "core/evaluator/tasks.h"

int tovan_main(int argc, char **argv) {
  static char *no_args[] = {const_cast<char *>("Vorel"), nullptr};
  if (!argv || argc < 1) {
    argv = no_args;
    argc = 1;
  }
  S_init(argc, argv);
  if (S_prepare_to_start() != 0) return 100;
  s_evaluator *ev = S_evaluator;
  if (S_newio_stdout) S_newio_fflush(S_newio_stdout);
  if (S_newio_stderr) S_newio_fflush(S_newio_stderr);
  std::fflush(stdout);
  do_first(&CmdArgs, ev);
  session_library_mark();
  session_working_restore(ev);
  swork_first_task(ev);
  setup_standard_events();
  if (ev->_eval_open) eval_close(0, ev);
  for (;;) next_event();
}
