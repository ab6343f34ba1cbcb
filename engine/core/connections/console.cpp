/*
 * console.cpp — the console byte exchange under the stream layer.
 *
 * SendOutBytes writes console output to the standard output or error file
 * in pieces of at most 4096 bytes and, after each piece, tells an attached
 * client that output was written (client message 5).  GetInputBytes reads
 * one line of console input from the standard input file, or in a GUI
 * session asks the client for it (client message 530).
 */
#include "core/connections/console.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "core/connections/host_services.h"
#include "core/evaluator/errors.h"

namespace {
constexpr long kPiece = 4096;

// One line from the standard input file: at most capacity bytes, the newline kept.
long read_stdin_line(char *buffer, long capacity) {
  long n = 0;
  while (n < capacity) {
    int c = getc(stdin);
    if (c == EOF) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  // A wait cut short by a signal reads nothing; the caller finds the
  // signal pending.  (A negative count would ask for a bigger buffer.)
  if (n == 0 && ferror(stdin)) clearerr(stdin);
  return n;
}

bool names_error_stream(const char *name) {
  return name != nullptr && (strcasecmp(name, "error") == 0 || strcasecmp(name, "stderr") == 0 ||
                             strcasecmp(name, "warning") == 0);
}
}  // namespace

long GetInputBytes(char *buffer, long capacity, const char *name) {
  if (buffer == nullptr) return -1;
  if (capacity < 0) capacity = 0;
  if (is_console_app(1)) return read_stdin_line(buffer, capacity);
  if (is_ui_app("any")) {
    int result = 0;
    S_SendClientMessageVargs(530, 4, static_cast<void *>(buffer),
                             reinterpret_cast<void *>(capacity),
                             const_cast<void *>(static_cast<const void *>(name)),
                             static_cast<void *>(&result));
    return result;
  }
  return read_stdin_line(buffer, capacity);
}

void S_GetInputBytes(char **text) {
  if (text == nullptr || *text == nullptr) return;
  GetInputBytes(*text, static_cast<long>(strlen(*text)), "stdin");
}

long SendOutBytes(const char *bytes, long n, const char *name) {
  FILE *target = names_error_stream(name) ? stderr : stdout;
  long flag = target == stderr &&
              (!doing_error_message() || getenv("S_CONNECT_SELFDOFIRST") != nullptr);
  bool console = is_console_app(0);
  if (console) CallWhileEvaluatingCallback();
  long total = 0;
  while (bytes != nullptr && total < n) {
    long piece = n - total < kPiece ? n - total : kPiece;
    long written = static_cast<long>(fwrite(bytes + total, 1, static_cast<size_t>(piece), target));
    int flushed = fflush(target);
    if (console && flushed != 0) return -1;
    if (written == 0) return 0;
    total += written;
    S_SendClientMessageVargs(5, 1, reinterpret_cast<void *>(flag));
    CallWhileEvaluatingCallback();
  }
  return total;
}

void S_SendOutBytes(char **texts, long *ntexts, long *lengths, long *nlengths, char **names,
                    long *nnames) {
  if (texts == nullptr || ntexts == nullptr) return;
  long nl = lengths && nlengths ? *nlengths : 0;
  long nn = names && nnames ? *nnames : 0;
  for (long i = 0; i < *ntexts; i++) {
    const char *text = texts[i] ? texts[i] : "";
    long have = static_cast<long>(strlen(text));
    long len = nl > 0 ? lengths[i % nl] : have;
    if (len < 0) len = 0;
    if (len > have) len = have;  // never read past the end of the text
    const char *target = nn > 0 ? names[i % nn] : "stdout";
    if (SendOutBytes(text, len, target) < 0) S_error("SendOutBytes failed on iteration %ld", i + 1);
  }
}
