/*
 * errors.cpp — raising errors and warnings.
 *
 * This is the first layer of the error machinery: messages are formatted,
 * kept as the last error message, and errors unwind by throwing s_unwind.
 * The evaluator completes Recover and Warning with the error file, the
 * S-level error action, restarts and the collected warning list.
 */
#include "core/evaluator/errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::string last_error_message;  // the text given to the last Recover

std::string vformat(const char *format, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return std::string(format);
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, ap);
  out.resize(static_cast<size_t>(n));
  return out;
}
}  // namespace

void Recover(const char *message, s_object *, s_evaluator *) {
  last_error_message = message ? message : "";
  throw s_unwind{1000, 0};
}

void Warning(const char *message, s_object *, s_evaluator *) {
  std::fprintf(stderr, "Warning messages:\n  %s\n", message ? message : "");
}

void S_error(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string msg = vformat(format, ap);
  va_end(ap);
  Recover(msg.c_str(), nullptr, nullptr);
}

void S_warning(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string msg = vformat(format, ap);
  va_end(ap);
  Warning(msg.c_str(), nullptr, nullptr);
}

void S_error_ev(s_evaluator *ev, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string msg = vformat(format, ap);
  va_end(ap);
  Recover(msg.c_str(), nullptr, ev);
}

void S_warning_ev(s_evaluator *ev, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string msg = vformat(format, ap);
  va_end(ap);
  Warning(msg.c_str(), nullptr, ev);
}

void S_show_message(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string msg = vformat(format, ap);
  va_end(ap);
  std::fprintf(stderr, "%s\n", msg.c_str());
}

void S_terminate(const char *message) {
  std::fflush(stdout);
  if (message && *message) std::fprintf(stderr, "%s\n", message);
  std::exit(1);
}

/* A copy of the last error message (the empty text when there is none),
 * stored through `out` and returned; the caller frees it. */
S_EXPORT char *get_last_message(char **out) {
  char *copy = strdup(last_error_message.c_str());
  if (out) *out = copy;
  return copy;
}
