/*
 * console.cpp — the console byte exchange under the stream layer.
 *
 * SendOutBytes writes console output to the standard output or error file
 * in pieces of at most 4096 bytes and, after each piece, tells an attached
 * client that output was written (client message 5).  GetInputBytes reads
 * one line of console input from the standard input file, or in a GUI
 * session asks the client for it (client message 530).
 *
 * A terminal in canonical mode is read with read(2) itself, each read one
 * piece of the line the terminal's driver hands over.  The driver holds at
 * most 4095 bytes of a line and silently drops what comes beyond them (a
 * long line pasted at the prompt loses its end); such a line is refused
 * whole with an error, so that nothing of it runs.  A line ended with the
 * end-of-file character (as lineed sends a long line, in pieces) is
 * gathered until its newline.
 */
#include "core/connections/console.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "core/connections/host_services.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/signals.h"

namespace {
constexpr long kPiece = 4096;
// The most a terminal's driver keeps of one line in canonical mode (its
// buffer of 4096 bytes less the line end); a line that reaches it may
// have lost its end.
constexpr long kTerminalLineRoom = 4095;

// The line read from the terminal and not yet handed out, and whether the
// input ended behind it.
std::string term_line;
size_t term_given = 0;
bool term_ended = false;

// Waits until the standard input has something to read (or has ended):
// false when a signal for the engine is pending, whether it came before the
// wait or during it.  Other signals (the prompt's redraw on continuing) do
// not end the wait.  Within a line (more_of_line) what is already there is
// read first, as a read would have taken it before the signal: the line is
// not cut where the input happened to be split.
bool wait_for_stdin(bool more_of_line) {
  if (more_of_line) {
    struct pollfd now = {0, POLLIN, 0};
    if (poll(&now, 1, 0) > 0) return true;
  }
  for (;;) {
    struct pollfd fd = {0, POLLIN, 0};
    if (s_signal_poll(&fd, 1, -1) >= 0) return true;
    if (errno != EINTR) return true;  // the read itself then reports the fault
    if (SignalPending) return false;
  }
}

// Whether standard input is a terminal reading lines, with nothing of it
// left in the C library's buffer by an earlier reader.
bool terminal_lines() {
  if (term_given < term_line.size()) return true;
  if (stdin->_IO_read_ptr < stdin->_IO_read_end) return false;
  struct termios t;
  return tcgetattr(0, &t) == 0 && (t.c_lflag & ICANON);
}

// The prompt last shown, written again when the engine is continued
// while it waits at the prompt (after the shell's fg the screen shows the
// shell's lines).  Only a handler's write(2) touches it during the wait.
std::string shown_prompt;
const char *volatile waiting_prompt = nullptr;

void on_continue(int) {
  const char *p = waiting_prompt;
  if (p == nullptr) return;
  int saved = errno;
  ssize_t r = write(2, "\r", 1);
  r = write(2, p, strlen(p));
  (void)r;
  errno = saved;
}

// While the engine waits for a line at the prompt of a terminal it shares
// with the shell that started it (it does not lead the terminal's session:
// a program that started it on a terminal of its own, such as lineed,
// writes the prompt again itself), continuing it writes the prompt again.
class prompt_on_continue {
 public:
  prompt_on_continue() {
    if (shown_prompt.empty() || getsid(0) == getpid()) return;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_continue;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // the read goes on
    waiting_prompt = shown_prompt.c_str();
    installed_ = sigaction(SIGCONT, &sa, &old_) == 0;
  }
  ~prompt_on_continue() { stop(); }
  // Typing began, or the line is read: the prompt is no longer the
  // line's start.
  void stop() {
    if (installed_) sigaction(SIGCONT, &old_, nullptr);
    installed_ = false;
    waiting_prompt = nullptr;
    shown_prompt.clear();
  }
  prompt_on_continue(const prompt_on_continue &) = delete;
  prompt_on_continue &operator=(const prompt_on_continue &) = delete;

 private:
  struct sigaction old_;
  bool installed_ = false;
};

// The end of input typed at a terminal (Ctrl-D) is not echoed: the line
// of the prompt it was typed at (the session's, scan's, readline's) is
// ended, so that what follows (a report, the next prompt, what the
// session writes as it ends, the shell's prompt after it) starts on a
// line of its own.
void end_terminal_input_line() {
  if (!isatty(1)) return;
  if (S_newio_stdout) {
    S_newio_fputs("\n", S_newio_stdout);
    S_newio_fflush(S_newio_stdout);
  } else {
    fputs("\n", stdout);
    fflush(stdout);
  }
}

// Reads the next line from the terminal into term_line: false at the end
// of input or when a signal for the engine cut the wait short (what was
// typed of the line is then dropped, as the driver drops its part).
bool read_terminal_pieces() {
  term_line.clear();
  term_given = 0;
  if (term_ended) {
    term_ended = false;  // the end of input is reported once
    end_terminal_input_line();
    return false;
  }
  bool cut = false;
  prompt_on_continue redraw;
  for (;;) {
    char piece[2 * kPiece];
    // In canonical mode the terminal is ready once a whole line (or a piece
    // ended by the end-of-file character) is there, so the read after the
    // wait does not block.
    if (!wait_for_stdin(!term_line.empty())) {
      term_line.clear();
      return false;
    }
    ssize_t n = read(0, piece, sizeof piece);
    if (n > 0) redraw.stop();
    if (n < 0) {
      if (errno == EINTR && !SignalPending) continue;
      term_line.clear();
      return false;
    }
    if (n == 0) {
      if (term_line.empty()) {
        end_terminal_input_line();
        return false;
      }
      term_ended = true;  // a line ended by the end of input, then the end
      break;
    }
    bool newline = piece[n - 1] == '\n';
    if (n - (newline ? 1 : 0) >= kTerminalLineRoom) cut = true;
    term_line.append(piece, static_cast<size_t>(n));
    if (newline) break;
  }
  if (cut) {
    term_line.clear();
    term_ended = false;
    S_error("Input line too long for the terminal (%ld characters or more): its end may have been lost, so none of "
            "it was run",
            kTerminalLineRoom);
  }
  return true;
}

// One line from the terminal: at most capacity bytes, the rest of a
// longer line at the next calls.
long read_terminal_line(char *buffer, long capacity) {
  if (term_given >= term_line.size() && !read_terminal_pieces()) {
    buffer[0] = '\0';
    return 0;
  }
  size_t n = term_line.size() - term_given;
  if (static_cast<long>(n) > capacity) n = static_cast<size_t>(capacity);
  memcpy(buffer, term_line.data() + term_given, n);
  buffer[n] = '\0';
  term_given += n;
  if (term_given >= term_line.size()) {
    term_line.clear();
    term_given = 0;
  }
  return static_cast<long>(n);
}

// Whether the last piece read from the standard input file ended within a
// line (a line longer than the caller's buffer).
bool stdin_mid_line = false;

// One line from the standard input file: at most capacity bytes, the newline kept.
long read_stdin_line(char *buffer, long capacity) {
  if (capacity > 0 && terminal_lines()) return read_terminal_line(buffer, capacity);
  long n = 0;
  while (n < capacity) {
    // The C library's buffer is filled only after the wait, which a signal
    // ends: what was read of the line so far is handed out.
    if (stdin->_IO_read_ptr >= stdin->_IO_read_end && !feof(stdin) && !wait_for_stdin(n > 0 || stdin_mid_line)) break;
    int c = getc(stdin);
    if (c == EOF) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  if (n > 0) stdin_mid_line = buffer[n - 1] != '\n';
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

bool console_input_waiting(void) { return term_given < term_line.size(); }

void console_prompt_shown(const char *text) { shown_prompt = text ? text : ""; }

void console_end_input_line(void) { end_terminal_input_line(); }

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
