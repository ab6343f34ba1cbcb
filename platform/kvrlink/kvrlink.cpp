/*
 * kvrlink.cpp — the engine object-wrapper library (see kvrlink.h).
 *
 * One connection serves the process: the latest one constructed and not
 * yet destroyed.  S_EngineMessage, which the engine looks up among the
 * process's global symbols, hands input requests and interrupt polls to
 * it; Create makes this library and the engine library global so that the
 * engine finds the function even where the client loaded them locally.
 */
#include "platform/kvrlink/kvrlink.h"

#include <dlfcn.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/databases/lookup.h"
#include "core/evaluator/embed.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/startup.h"
#include "core/evaluator/tasks.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"
#include "core/parse/driver.h"

namespace {
KVRengineConnect *the_connection = nullptr;

// Parses the text in the evaluation's frame and holds it there as
// .Last.expr, as the prompt does: the frame's storage is compacted and
// released as it runs (a loop reclaims its frame's storage), and what a
// name of the frame holds is kept.  The parse goes with the evaluation's
// storage when it closes (in permanent storage, every call's text stayed
// for the rest of the session).
s_object *parse_held(const char *text, s_evaluator *ev) {
  if (ev->_Nframe != 1) set_frame(1, ev);
  s_object *exprs = parse_text(text, -1, ev);
  set_in_frame(1, exprs, Dot_last_expr, ev);
  return exprs;
}
}

KVRengineConnect::KVRengineConnect() { the_connection = this; }

KVRengineConnect::KVRengineConnect(int argc, char **argv, const char **libraries) {
  the_connection = this;
  Create(argc, argv, libraries, 0, 1);
}

KVRengineConnect::~KVRengineConnect() {
  if (the_connection == this) the_connection = nullptr;
}

long KVRengineConnect::OnOutput(long) { return 1; }

long KVRengineConnect::OnEvalInput(long, long, void **) { return 0; }

long KVRengineConnect::Create(int argc, char **argv, const char **libraries, int, int) {
  if (started_) return 1;
  for (const char **lib = libraries; lib && *lib; lib++)
    if (!dlopen(*lib, RTLD_NOW | RTLD_GLOBAL)) return 0;
  // The engine starts once in a process: a connection made after an
  // earlier one ended reaches the engine that already runs (starting it
  // again failed, and the client was left without one).
  if (S_init_completed) {
    started_ = true;
    return 1;
  }
  TovSetEventLoopFlag(0);
  started_ = Vorel(argc, argv) != 0 && S_init_completed;
  return started_ ? 1 : 0;
}

int KVRengineConnect::ParseTest(const char *text, long *length) {
  if (!started_ || !text) return 2;
  std::string all = length && *length >= 0 ? std::string(text, static_cast<size_t>(*length)) : std::string(text);
  std::vector<std::string> lines;
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.empty()) return 0;
  parse_lines_result r = parse_lines({}, lines, S_evaluator);
  if (r.result == "complete") return 0;
  if (r.result == "error") return 2;
  return 1;
}

int KVRengineConnect::SyncParseEval(const char *text, void *) {
  if (!started_ || !text) return -1;
  s_evaluator *ev = S_evaluator;
  s_object *exprs = parse_held(text, ev);
  for (long i = 0; i < exprs->length; i++) {
    do_standard_eval(exprs->value.tree[i]);
    if (ev->_quit_flag) break;
  }
  return 0;
}

s_object *KVRengineConnect::SyncParseEvalResult(const char *text, void *) {
  if (!started_ || !text) return nullptr;
  s_evaluator *ev = S_evaluator;
  s_object *exprs = parse_held(text, ev);
  s_object *v = S_void;
  if (ev->_Nframe != 1) set_frame(1, ev);
  for (long i = 0; i < exprs->length; i++) v = eval(exprs->value.tree[i], ev);
  return v;
}

s_evaluator *KVRengineConnect::GetCurrentEvaluator() { return started_ ? S_evaluator : nullptr; }

int KVRengineConnect::OpenTopLevelEval() {
  s_evaluator *ev = GetCurrentEvaluator();
  if (!ev || ev->_eval_open) return -1;
  eval_init(ev);
  session_objects_restore(ev);
  if (ev->_Nframe != 1) set_frame(1, ev);
  return 0;
}

void KVRengineConnect::CloseTopLevelEval() {
  s_evaluator *ev = GetCurrentEvaluator();
  if (!ev || !ev->_eval_open) return;
  session_objects_commit(ev);
  eval_close(0, ev);
  session_objects_reclaim(ev);
}

KVRengineConnect *KVRobject::GetEngineConnection() { return the_connection; }

void KVRobject::UnnamedObjectMap_RemoveAll() {}

// The engine's client messages: input requests and interrupt polls go to
// the connection; without one they answer 0.
extern "C" KVR_EXPORT long S_EngineMessage(long code, long count, void **arguments) {
  if (!the_connection || (code != 530 && code != 531)) return 0;
  return the_connection->OnEvalInput(code, count, arguments);
}
