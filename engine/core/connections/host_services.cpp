/*
 * host_services.cpp — first definitions of the evaluator and database
 * services that the stream layer calls (see host_services.h).
 *
 * Each is weak: the subsystem that owns the service links a full definition
 * into the same library and that one wins.  Until then these give the
 * behaviour of a plain console session: the application kind comes from
 * S_INPUT_MODE and S_DISPLAY_MODE, client messages go to an S_EngineMessage
 * exported by the process when there is one, and no hook is registered.
 */
#include "core/connections/host_services.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "core/evaluator/evaluator.h"
#include "core/memory/heap.h"

#define WEAK __attribute__((weak))

extern "C" {
WEAK long s_verbose = 0;
WEAK FILE *audit_file = nullptr;
WEAK FILE *MemCheckFile = nullptr;
}

namespace {
typedef long (*engine_message_t)(long code, long count, void **args);

// The client's S_EngineMessage, looked up once among the process's symbols
// (by whichever thread asks first: the Java call watcher polls too).
engine_message_t client_message_function() {
  static const engine_message_t fn =
      reinterpret_cast<engine_message_t>(dlsym(RTLD_DEFAULT, "S_EngineMessage"));
  return fn;
}

bool display_is_console() {
  const char *mode = getenv("S_DISPLAY_MODE");
  return mode == nullptr || strcasecmp(mode, "console") == 0;
}
}  // namespace

WEAK long S_SendClientMessageVargs(long code, long count, ...) {
  engine_message_t fn = client_message_function();
  if (fn == nullptr) return 0;
  void *args[256];
  if (count < 0) count = 0;
  if (count > 256) count = 256;
  va_list ap;
  va_start(ap, count);
  for (long i = 0; i < count; i++) args[i] = va_arg(ap, void *);
  va_end(ap);
  return fn(code, count, args);
}

WEAK long CallWhileEvaluatingCallback(void) { return 0; }

WEAK int is_console_app(int flag) {
  if (flag) {
    const char *mode = getenv("S_INPUT_MODE");
    if (mode != nullptr) return strcasecmp(mode, "console") == 0;
  }
  return display_is_console();
}

WEAK int is_ui_app(const char *kind) {
  if (display_is_console()) return 0;
  if (kind == nullptr) return 0;
  if (strcasecmp(kind, "any") == 0) return 1;
  return strcasecmp(getenv("S_DISPLAY_MODE"), kind) == 0;
}

WEAK int doing_error_message(void) { return 0; }

WEAK void set_history_prompt(void) {
  if (is_ui_app("tovan+gui")) S_SendClientMessageVargs(513, 0);
}

WEAK long S_file_size(const char *path) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

WEAK const char *S_internal_realpath(const char *path) {
  static char resolved[PATH_MAX];
  if (path == nullptr || realpath(path, resolved) == nullptr) return nullptr;
  return resolved;
}

WEAK void set_error_buf_length(long n, s_evaluator *ev) {
  if (ev == nullptr || n <= ev->_error_buf_length) return;
  size_t old = ev->_error_buf_length > 0 ? static_cast<size_t>(ev->_error_buf_length) : 0;
  size_t size = static_cast<size_t>(n);
  char *bufs[2] = {ev->_error_buf, ev->_save_error_buf};
  for (char *&b : bufs) {
    b = static_cast<char *>(b ? S_ok_realloc(b, size, ev) : S_ok_calloc(size, 1, ev));
    memset(b + old, 0, size - old);
  }
  ev->_error_buf = bufs[0];
  ev->_save_error_buf = bufs[1];
  ev->_error_buf_length = n;
}
