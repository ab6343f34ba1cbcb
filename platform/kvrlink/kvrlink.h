/*
 * kvrlink.h — the engine object-wrapper library: a client program runs the
 * engine in its own process through a KVRengineConnect.
 *
 * Create loads the engine library and starts the engine without its event
 * loop; the client then parses and evaluates text through the connection.
 * The engine's client messages (input requests, code 530, and interrupt
 * polls, code 531) reach the connection's OnEvalInput, which a subclass
 * overrides.  Evaluation errors are the engine's own unwinding: the
 * evaluation calls let it pass to the caller, which opened the top-level
 * evaluation (OpenTopLevelEval) and catches it.
 */
#ifndef VOREL_PLATFORM_KVRLINK_H
#define VOREL_PLATFORM_KVRLINK_H

#include <string>

#define KVR_EXPORT __attribute__((visibility("default")))

struct s_object;
struct s_evaluator;

class KVR_EXPORT KVRengineConnect {
 public:
  KVRengineConnect();
  KVRengineConnect(int argc, char **argv, const char **libraries);
  virtual ~KVRengineConnect();
  // Asked for output; answers 1 here.
  virtual long OnOutput(long what);
  // Client messages of the engine; the base class answers 0.
  virtual long OnEvalInput(long code, long count, void **arguments);

  // Loads the libraries (null-ended list, each made global), starts the
  // engine with the arguments and no event loop; nonzero when it runs.
  long Create(int argc, char **argv, const char **libraries, int reserved, int silent);
  bool Started() const { return started_; }

  // 0 complete, 1 incomplete (more lines needed), 2 a syntax error;
  // *length is the byte count of the text to read (negative: up to the NUL).
  int ParseTest(const char *text, long *length);
  // Parses and evaluates the text as typed at the prompt (visible values
  // are shown); 0 when done.  Errors unwind to the caller.
  int SyncParseEval(const char *text, void *reserved);
  // Parses and evaluates the text; the value of the last expression.
  s_object *SyncParseEvalResult(const char *text, void *reserved);

  s_evaluator *GetCurrentEvaluator();
  // Opens a top-level evaluation: 0 when opened, -1 when one is open or
  // there is no engine.  CloseTopLevelEval keeps the objects assigned in
  // frame 1 for the next evaluation and releases the evaluation's storage.
  int OpenTopLevelEval();
  void CloseTopLevelEval();

 private:
  bool started_ = false;
};

class KVR_EXPORT KVRobject {
 public:
  // The connection of the process, or null.
  static KVRengineConnect *GetEngineConnection();
  // Forgets the objects made for the client without a name.
  static void UnnamedObjectMap_RemoveAll();
};

class KVR_EXPORT KVRengineException {
 public:
  explicit KVRengineException(const char *message = nullptr) : text_(message ? message : "") {}
  const char *GetMessage() const { return text_.empty() ? nullptr : text_.c_str(); }

 private:
  std::string text_;
};

#endif
