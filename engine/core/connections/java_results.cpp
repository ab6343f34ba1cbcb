/*
 * java_results.cpp — the outcome of an evaluation sent to a Java session.
 *
 * S code collects an evaluation's expression text, printed output,
 * warnings, errors and value in a list and hands it to
 * S_send_results_to_java, which writes four NUL-ended groups of strings and
 * one typed result record to the Java data output channel.  Elements are
 * recognised by the fifth and sixth characters of their names.
 *
 * Every write goes through write_all, which carries on after interrupted
 * and partial writes, so a record is either on the channel whole or the
 * call stops at the first failure and answers FALSE; it never goes on after
 * a short write or reports success for a message that did not get through.
 * A failed write's warning carries the reason of that write, and a reader
 * that has gone away is a failed write (EPIPE), not a signal.
 */
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "core/parse/tokens.h"

S_EXPORT s_object *S_send_results_to_java(s_object *list);

int LONG_SIZE = 8;
int INT_SIZE = 4;

namespace {

// Writes all n bytes, retrying interrupted and partial writes; the count
// written, or -1 when a write failed before anything was written.
long write_all(int fd, const void *p, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = write(fd, static_cast<const char *>(p) + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return done > 0 ? static_cast<long>(done) : -1;
    done += static_cast<size_t>(w);
  }
  return static_cast<long>(done);
}

// Gives a warning built from a format holding one %s for the system error text.
void warn(const std::string &msg) { Warning(msg.c_str(), nullptr, S_evaluator); }

std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// The messages of send_bytes are made before the write: this mark stands
// where the system's error text goes, filled in once the write has failed.
const char *const kErrorText = "\x01";

// Writes n bytes; a short or failed write warns and answers -1 so that the
// message stops there.
long send_bytes(int fd, const void *p, size_t n, const std::string &what) {
  long w = write_all(fd, p, n);
  if (w != static_cast<long>(n)) {
    int err = errno;
    std::string msg = what;
    size_t at = msg.find('\x01');
    if (at != std::string::npos) msg.replace(at, 1, strerror(err));
    warn(msg);
    return -1;
  }
  return w;
}

bool is_character(s_object *x) {
  if (!x->Class) return x->mode == S_MODE_CHARACTER;
  s_class *ch = get_s_class("character", S_evaluator);
  if (x->Class == ch) return true;
  return ch && ch->index && isObjectIndex(x, ch->index, x->Class);
}

long element_length(s_object *x) {
  return x->Class && x->Class->nslots > 0 ? get_length2(x, S_evaluator) : x->length;
}

long SendEmptyString(int fd) {
  return send_bytes(fd, "", 1,
                    fmt("Error writing empty string to Java channel: %s.", kErrorText));
}

// A group's strings, each with its NUL; a null or empty string goes as a blank.
long SendCharStrings(int fd, s_object *x) {
  long last = 1;
  if (!is_character(x) || x->mode != S_MODE_CHARACTER) return last;
  for (long i = 0; i < x->length; i++) {
    const char *s = x->value.Char[i];
    if (!s || !*s) s = " ";
    size_t n = strlen(s) + 1;
    long w = write_all(fd, s, n);
    if (w != static_cast<long>(n)) {
      warn(fmt("Error writing %d bytes to Java channel: %s", static_cast<int>(n), strerror(errno)));
      return -1;
    }
    last = w;
  }
  return last;
}

long SendLongValue(int fd, int64_t v) {
  return send_bytes(fd, &v, static_cast<size_t>(LONG_SIZE),
                    fmt("Error writing long number %ld to Java channel: %s.", static_cast<long>(v),
                        kErrorText));
}

// The total and mode of a record.
long send_header(int fd, int64_t total, int32_t mode) {
  if (send_bytes(fd, &total, static_cast<size_t>(LONG_SIZE),
                 fmt("Error writing total size to Java channel: %s", kErrorText)) < 0)
    return -1;
  return send_bytes(fd, &mode, static_cast<size_t>(INT_SIZE),
                    fmt("Error writing data mode to Java channel: %s", kErrorText));
}

long send_numeric(int fd, s_object *x, size_t size, const char *kind) {
  size_t n = static_cast<size_t>(x->length) * size;
  if (send_header(fd, static_cast<int64_t>(n) + 4, x->mode) < 0) return -1;
  return send_bytes(fd, x->value.Long, n,
                    fmt("Error writing %s data to Java channel: %s", kind, kErrorText));
}

long SendLongVector(int fd, s_object *x) { return send_numeric(fd, x, 8, "INTEGER"); }
long SendFloatVector(int fd, s_object *x) { return send_numeric(fd, x, 4, "FLOAT"); }
long SendDoubleVector(int fd, s_object *x) { return send_numeric(fd, x, 8, "DOUBLE"); }
long SendRawVector(int fd, s_object *x) { return send_numeric(fd, x, 1, "RAW"); }

long SendCharVector(int fd, s_object *x) {
  char **v = x->value.Char;
  int64_t total = 4;
  bool contiguous = true;
  for (long i = 0; i < x->length; i++) {
    total += v[i] ? static_cast<int64_t>(strlen(v[i])) + 1 : 1;
    if (!v[i] || (i > 0 && (!v[i - 1] || v[i - 1] + strlen(v[i - 1]) + 1 != v[i])))
      contiguous = false;
  }
  if (send_header(fd, total, S_MODE_CHARACTER) < 0) return -1;
  if (contiguous)
    return send_bytes(fd, v[0], static_cast<size_t>(total - 4),
                      fmt("Error writing %ld bytes of CHARACTER data to Java channel: %s",
                          static_cast<long>(total - 4), kErrorText));
  long last = 1;
  for (long i = 0; i < x->length; i++) {
    const char *s = v[i] ? v[i] : "";
    size_t n = strlen(s) + 1;
    last = send_bytes(fd, s, n, fmt("Error writing %d bytes to Java channel: %s",
                                    static_cast<int>(n), kErrorText));
    if (last < 0) return -1;
  }
  return last;
}

// While the message is written, a reader that has gone away (the Java
// side closed its end) makes a write fail with EPIPE and the warnings of
// the channel say so; the SIGPIPE of that write is held back and then
// dropped, instead of reaching the engine's handler and ending the
// evaluation as a signal (which would lose the warnings and the answer).
struct pipe_signal_held {
  sigset_t pipe, old;
  pipe_signal_held() {
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
  }
  ~pipe_signal_held() {
    // a SIGPIPE that the writes raised is pending on this thread: take it
    if (!sigismember(&old, SIGPIPE)) {
      sigset_t pending;
      struct timespec zero = {0, 0};
      while (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) && sigtimedwait(&pipe, nullptr, &zero) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  pipe_signal_held(const pipe_signal_held &) = delete;
  pipe_signal_held &operator=(const pipe_signal_held &) = delete;
};

s_object *logical(bool b) {
  s_object *r = alcvec(S_MODE_LOGICAL, 1, S_evaluator);
  r->value.Long[0] = b ? 1 : 0;
  return r;
}

}  // namespace

s_object *S_send_results_to_java(s_object *list) {
  LONG_SIZE = 8;
  INT_SIZE = 4;
  int fd = TovanJava_getDataOutputChanFD();
  if (fd == -1) {
    warn("No Tovan-Java data channel is available.");
    return logical(false);
  }
  if (!list) {
    warn("NULL output object");
    return logical(false);
  }
  if (list->mode != S_MODE_LIST) {
    warn("output object is not a list");
    return logical(false);
  }
  if (list->length == 0 || !list->value.tree) {
    warn("empty output object");
    return logical(false);
  }
  pipe_signal_held held;
  s_object *expr = nullptr, *out = nullptr, *warns = nullptr, *errs = nullptr, *res = nullptr;
  for (long i = 0; i < list->length; i++) {
    s_object *e = list->value.tree[i];
    if (!e || element_length(e) <= 0 || !e->name || strlen(e->name) < 5) continue;
    char c5 = e->name[4], c6 = e->name[5];
    if (c5 == 'E' && c6 == 'x') expr = e;
    else if (c5 == 'O') out = e;
    else if (c5 == 'W') warns = e;
    else if (c5 == 'E' && c6 == 'r') errs = e;
    else if (c5 == 'R') res = e;
  }
  for (s_object *g : {expr, out, warns, errs}) {
    if (g && SendCharStrings(fd, g) < 0) return logical(false);
    if (SendEmptyString(fd) < 0) return logical(false);
  }
  s_object *value = res;
  if (res && res->mode == S_MODE_STRUCTURE) {
    if (res->Class && res->Class->Virtual) {
      long index = 0;
      value = x_data_slot(res, &index, S_evaluator);
    } else {
      value = res->length > 0 ? res->value.tree[0] : nullptr;
    }
  }
  long last;
  if (!value) {
    last = SendLongValue(fd, 0);
  } else if (value->mode <= 20 && value->mode >= 0 && S_atomic_types[value->mode]) {
    if (value->length <= 0) {
      last = SendLongValue(fd, 0);
    } else {
      switch (value->mode) {
        case S_MODE_LOGICAL:
        case S_MODE_INTEGER: last = SendLongVector(fd, value); break;
        case S_MODE_SINGLE: last = SendFloatVector(fd, value); break;
        case S_MODE_NUMERIC: last = SendDoubleVector(fd, value); break;
        case S_MODE_CHARACTER: last = SendCharVector(fd, value); break;
        case S_MODE_RAW: last = SendRawVector(fd, value); break;
        default:
          warn(fmt("cannot return result of mode %s.", token_name(value->mode, S_evaluator)));
          last = SendLongValue(fd, 0);
      }
    }
  } else {
    warn(fmt("cannot return result of class %s.",
             value->Class && value->Class->name ? value->Class->name : "unknown"));
    last = SendLongValue(fd, 0);
  }
  return logical(last > 0);
}
