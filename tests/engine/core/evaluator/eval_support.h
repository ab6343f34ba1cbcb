// Engine set-up and task running shared by the evaluator tests: the engine
// is started once, a few internal routines that S code reaches through
// .Internal are registered by name, and text is run as one top-level task
// the way the session runs a typed expression.
#ifndef VOREL_TESTS_EVALUATOR_EVAL_SUPPORT_H
#define VOREL_TESTS_EVALUATOR_EVAL_SUPPORT_H

#include <string>
#include <vector>

#include "core/evaluator/evaluator.h"

namespace evtest {

// Starts the engine (once) and returns the top-level evaluator.
s_evaluator *engine();

// Parses text into permanent storage (code is never released).
s_object *parse(const char *text);

// What one task gave.
struct outcome {
  bool error = false;
  std::string message;   // the error message kept for the error action
  std::string value;     // the last value, written out by describe()
  std::string err;       // what went to standard error
  std::string out;       // what went to standard output
};

// Runs the prelude and the text as one task; the value of the last
// expression is described before the task closes.
outcome run(const std::string &text);

// A short written form of a value: numbers, strings, logicals, NULL, lists.
std::string describe(s_object *x);

// Puts the internal routine of that name on the no-quick list (want 1) or
// takes it off (want 0); 1 when it was on the list before.
long set_noquick(const char *routine, s_int want);

// Calls of the counting routine t_count since the last reset.
extern long count_calls;
// The frame current when t_frame_probe last ran.
extern long probe_frame;
// Set by the compiled exit action registered by t_add_exit.
extern int exit_action_ran;

}  // namespace evtest

#endif
