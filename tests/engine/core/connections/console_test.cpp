// The console byte exchange: console input through the standard input
// stream (refill, push-back, unsigned bytes), console output in pieces with
// client messages, and the .C entry points.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "client_fake.h"
#include "core/connections/console.h"
#include "core/evaluator/app_kind.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"

namespace {
// The process id keeps test processes that run side by side apart. Within one process the same
// stem gives the same path again, so two live files need different stems, as "out" and "err" have
// below.
std::string temp_path(const char *stem) {
  return std::string(testing::TempDir()) + stem + std::to_string(getpid());
}

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Makes the standard input file read the given bytes, with a fresh console stream over it.
S_newio_FILE *console_input(const std::string &bytes) {
  std::string path = temp_path("stdin");
  std::ofstream(path, std::ios::binary) << bytes;
  // The temporary ofstream is gone by the end of its statement, so the bytes are on disk before
  // this reopens them. freopen keeps the stdin pointer valid, and the open file stays readable
  // after its name is unlinked.
  EXPECT_NE(freopen(path.c_str(), "r", stdin), nullptr);
  unlink(path.c_str());
  return S_newio_open_from_stdio(stdin, nullptr, nullptr, nullptr);
}

// Releases the stream's memory without closing anything, so stdin stays open and the next test can
// reopen it.
void drop(S_newio_FILE *s) {
  free(s->buf);
  free(s);
}

// Sends a standard descriptor into a file for the life of the object.
struct captured_fd {
  int fd, saved;
  std::string path;
  FILE *file;
  // Flushing comes first, so text written earlier still goes to the old destination. The dup in
  // saved is what lets the destructor undo the redirection.
  explicit captured_fd(int which) : fd(which) {
    path = temp_path(which == 1 ? "out" : "err");
    fflush(which == 1 ? stdout : stderr);
    saved = dup(fd);
    int t = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    dup2(t, fd);
    close(t);
  }
  // Flushes, then reads the whole file by name. It can be called repeatedly while the capture is
  // on, and each call returns everything written so far.
  std::string text() {
    fflush(fd == 1 ? stdout : stderr);
    return slurp(path);
  }
  ~captured_fd() {
    // Buffered text must leave before the descriptor is switched back, or it would appear on the
    // restored output.
    fflush(fd == 1 ? stdout : stderr);
    dup2(saved, fd);
    close(saved);
    unlink(path.c_str());
  }
};

// Clears the mode variables and the fake client on both sides of a test. A test sets its own
// variables after constructing this, because the constructor unsets them.
struct console_env {
  console_env() {
    unsetenv("S_DISPLAY_MODE");
    unsetenv("S_INPUT_MODE");
    unsetenv("S_CONNECT_SELFDOFIRST");
    S_get_mode_envars();  // the test's own setting is read at the first question
    client_fake::reset();
  }
  ~console_env() {
    unsetenv("S_DISPLAY_MODE");
    unsetenv("S_INPUT_MODE");
    S_get_mode_envars();
    client_fake::reset();
  }
};
}  // namespace

TEST(ConsoleInput, LinesComeThroughTheStandardInputStream) {
  console_env env;
  S_newio_FILE *in = console_input("ab\ncd\n");
  EXPECT_EQ(S_newio_getc(in), 'a');
  EXPECT_EQ(in->nalloc, 513u);  // first refill makes a 513-byte buffer
  // The refill took the whole line "ab\n", three bytes, and one has been read.
  EXPECT_EQ(in->count, 2);      // "b\n" unread
  char line[16];
  EXPECT_STREQ(S_newio_fgets(line, sizeof line, in), "b\n");
  EXPECT_STREQ(S_newio_fgets(line, sizeof line, in), "cd\n");
  EXPECT_EQ(S_newio_getc(in), -1);
  // Both newlines count, although fgets rather than getc consumed them.
  EXPECT_EQ(in->n_eols, 2u);
  drop(in);
}

// As a signed char 0xff would be -1, the same as end of input. Reads and push-backs therefore have
// to give byte values from 0 to 255.
TEST(ConsoleInput, ByteFFIsNotEndOfInput) {
  console_env env;
  S_newio_FILE *in = console_input("\xff\x80\n");
  EXPECT_EQ(S_newio_getc(in), 0xff);
  EXPECT_EQ(S_newio_getc(in), 0x80);
  EXPECT_EQ(S_newio_ungetc(0x80, in), 0x80);
  EXPECT_EQ(S_newio_getc(in), 0x80);
  EXPECT_EQ(S_newio_getc(in), '\n');
  EXPECT_EQ(S_newio_getc(in), -1);
  drop(in);
}

TEST(ConsoleInput, PushBackAfterEndOfInputIsReadNext) {
  console_env env;
  S_newio_FILE *in = console_input("x\n");
  EXPECT_EQ(S_newio_getc(in), 'x');
  EXPECT_EQ(S_newio_getc(in), '\n');
  EXPECT_EQ(S_newio_getc(in), -1);
  EXPECT_EQ(S_newio_ungetc('\n', in), '\n');
  EXPECT_EQ(in->n_eols, 1u);  // pushing back does not count
  // Pushed-back bytes come out last in, first out: the newline went in first, so 'q' is read
  // before it.
  EXPECT_EQ(S_newio_ungetc('q', in), 'q');
  EXPECT_EQ(S_newio_getc(in), 'q');
  EXPECT_EQ(S_newio_getc(in), '\n');
  EXPECT_EQ(in->n_eols, 2u);  // read again, counted again
  EXPECT_EQ(S_newio_getc(in), -1);
  EXPECT_EQ(S_newio_ungetc(-1, in), -1);  // end of input is not a byte
  EXPECT_EQ(S_newio_getc(in), -1);
  drop(in);
}

// Push-back has to work before the first refill has happened, and must not stop the later refill
// from delivering "z". That input has no newline at its end and is still handed over.
TEST(ConsoleInput, PushBackBeforeAnyRead) {
  console_env env;
  S_newio_FILE *in = console_input("z");
  EXPECT_EQ(S_newio_ungetc('y', in), 'y');
  EXPECT_EQ(S_newio_getc(in), 'y');
  EXPECT_EQ(S_newio_getc(in), 'z');
  EXPECT_EQ(S_newio_getc(in), -1);
  drop(in);
}

TEST(ConsoleInput, PushBackAtBufferStartKeepsUnreadBytes) {
  console_env env;
  S_newio_FILE *in = console_input("abc\n");
  EXPECT_EQ(S_newio_getc(in), 'a');
  EXPECT_EQ(S_newio_ungetc('a', in), 'a');  // back at the start of the buffer
  EXPECT_EQ(S_newio_ungetc('>', in), '>');  // the buffer grows in front
  char line[16];
  EXPECT_STREQ(S_newio_fgets(line, sizeof line, in), ">abc\n");
  drop(in);
}

// In this mode input is requested by message 530, carrying the buffer, its capacity and the stream
// name. No handler answers here, so the result is 0 bytes.
TEST(ConsoleInput, GuiSessionWithoutClientGetsNothing) {
  console_env env;
  setenv("S_DISPLAY_MODE", "tovan+gui", 1);
  char buf[8] = "zz";
  EXPECT_EQ(GetInputBytes(buf, 7, "stdin"), 0);
  // A fatal check, because the lines below index the first message.
  ASSERT_EQ(client_fake::messages.size(), 1u);
  EXPECT_EQ(client_fake::messages[0].code, 530);
  EXPECT_EQ(client_fake::messages[0].args[0], buf);
  EXPECT_EQ(reinterpret_cast<long>(client_fake::messages[0].args[1]), 7);
  EXPECT_STREQ(static_cast<const char *>(client_fake::messages[0].args[2]), "stdin");
}

TEST(ConsoleInput, GuiClientNeedingMoreRoomIsAskedAgain) {
  console_env env;
  setenv("S_DISPLAY_MODE", "tovan+gui", 1);
  std::string line(700, 'L');
  line += '\n';
  client_fake::on_message = [&](const client_message &m) {
    if (m.code != 530) return;
    char *buf = static_cast<char *>(m.args[0]);
    long cap = reinterpret_cast<long>(m.args[1]);
    // The handler answers through this fourth argument: a byte count on success, or a negative
    // shortfall.
    int *result = static_cast<int *>(m.args[3]);
    long need = static_cast<long>(line.size());
    // The line is 701 bytes long. With a capacity of 512, for example, the reply would be 512 -
    // 701 = -189, and nothing is copied.
    if (need > cap) {
      *result = static_cast<int>(cap - need);  // -k: k more bytes wanted
      return;
    }
    memcpy(buf, line.data(), line.size());
    buf[line.size()] = '\0';
    *result = static_cast<int>(need);
  };
  S_newio_FILE *in = S_newio_open_from_stdio(stdin, nullptr, nullptr, nullptr);
  std::string got;
  // Stopping at -1 as well as at the newline keeps a failed refill from looping forever.
  for (int c; (c = S_newio_getc(in)) != '\n' && c != -1;) got += static_cast<char>(c);
  EXPECT_EQ(got, std::string(700, 'L'));
  // One message is refused and one is answered, so the second request must already offer enough
  // room. The buffer then holds 701 bytes and a terminator, hence at least 702.
  EXPECT_EQ(client_fake::messages.size(), 2u);
  EXPECT_GE(in->nalloc, 702u);
  drop(in);
}

TEST(ConsoleOutput, TenThousandBytesGoOutInThreePieces) {
  console_env env;
  std::string bytes(10000, 'o');
  captured_fd out(1);
  std::vector<size_t> sizes;
  // Records how much output has arrived at each client message. Pieces of 4096, 4096 and 1808
  // bytes give the running totals 4096, 8192 and 10000.
  client_fake::on_message = [&](const client_message &) { sizes.push_back(out.text().size()); };
  EXPECT_EQ(SendOutBytes(bytes.data(), 10000, "stdout"), 10000);
  EXPECT_EQ(out.text(), bytes);
  EXPECT_EQ(sizes, (std::vector<size_t>{4096, 8192, 10000}));
  ASSERT_EQ(client_fake::messages.size(), 3u);
  for (auto &m : client_fake::messages) {
    EXPECT_EQ(m.code, 5);
    EXPECT_EQ(m.args, std::vector<void *>{nullptr});  // flag 0 for standard output
  }
}

// "Warning", "ERROR" and "stderr" select standard error with flag 1. A name outside that group,
// such as "other", falls back to standard output with flag 0.
TEST(ConsoleOutput, TargetAndFlagFollowTheName) {
  console_env env;
  struct {
    const char *name;
    bool to_err;
  } cases[] = {{"Warning", true}, {"ERROR", true}, {"stderr", true},
               {"stdout", false}, {"other", false}};
  for (auto &c : cases) {
    client_fake::reset();
    // Constructed inside the loop so that each name starts with empty files.
    captured_fd out(1), err(2);
    SendOutBytes("hi", 2, c.name);
    EXPECT_EQ(err.text(), c.to_err ? "hi" : "") << c.name;
    EXPECT_EQ(out.text(), c.to_err ? "" : "hi") << c.name;
    ASSERT_EQ(client_fake::messages.size(), 1u);
    EXPECT_EQ(reinterpret_cast<long>(client_fake::messages[0].args[0]), c.to_err ? 1 : 0);
  }
}

TEST(ConsoleOutput, FlagWhilePrintingAnErrorMessage) {
  console_env env;
  captured_fd err(2);
  // With an error message in progress, even standard error sends flag 0. Setting
  // S_CONNECT_SELFDOFIRST brings back flag 1, and the second call has to notice the variable
  // although the first ran without it.
  client_fake::doing_error = true;
  SendOutBytes("e", 1, "stderr");
  setenv("S_CONNECT_SELFDOFIRST", "1", 1);
  SendOutBytes("e", 1, "stderr");
  unsetenv("S_CONNECT_SELFDOFIRST");
  ASSERT_EQ(client_fake::messages.size(), 2u);
  EXPECT_EQ(reinterpret_cast<long>(client_fake::messages[0].args[0]), 0);
  EXPECT_EQ(reinterpret_cast<long>(client_fake::messages[1].args[0]), 1);
}

TEST(ConsoleOutput, ConsoleStreamHandsTextOnAtNewline) {
  console_env env;
  captured_fd out(1);
  S_newio_FILE *s = S_newio_open_from_stdio(stdout, nullptr, nullptr, nullptr);
  S_newio_fprintf(s, "abc");
  // text() flushes stdio first, so an empty result shows that "abc" is still held in the S_newio
  // stream's own buffer.
  EXPECT_EQ(out.text(), "");
  EXPECT_TRUE(client_fake::messages.empty());
  S_newio_fprintf(s, "\n");
  EXPECT_EQ(out.text(), "abc\n");
  EXPECT_EQ(client_fake::messages.size(), 1u);
  free(s);
}

TEST(ConsoleOutput, DotCFormRecyclesLengthsAndNames) {
  console_env env;
  captured_fd out(1), err(2);
  char t1[] = "aaaa", t2[] = "bbbb", t3[] = "cccc";
  char n1[] = "stdout", n2[] = "stderr";
  char *texts[] = {t1, t2, t3};
  char *names[] = {n1, n2};
  long ntexts = 3, lengths[] = {2}, nlengths = 1, nnames = 2;
  // One length serves all three texts, and the names repeat as stdout, stderr, stdout. So "aa" and
  // "cc" go to standard output and "bb" to standard error.
  S_SendOutBytes(texts, &ntexts, lengths, &nlengths, names, &nnames);
  EXPECT_EQ(out.text(), "aacc");
  EXPECT_EQ(err.text(), "bb");
}

TEST(ConsoleOutput, DotCFormReportsAFailedIteration) {
  console_env env;
  // Standard output on /dev/full: the flush fails, which fails the call.
  fflush(stdout);
  int saved = dup(1);
  int full = open("/dev/full", O_WRONLY);
  dup2(full, 1);
  close(full);
  char t1[] = "x";
  char *texts[] = {t1, t1};
  char n1[] = "stderr", n2[] = "stdout";
  // The first iteration writes to standard error and succeeds. The second meets the full device,
  // and the message counts iterations from 1, hence "iteration 2".
  char *names[] = {n1, n2};
  long ntexts = 2, lengths[] = {1}, nlengths = 1, nnames = 2;
  captured_fd err(2);
  bool raised = false;
  try {
    S_SendOutBytes(texts, &ntexts, lengths, &nlengths, names, &nnames);
  } catch (const s_unwind &) {
    raised = true;
  }
  // The failed flush leaves stdout's error indicator set. It is cleared and descriptor 1 restored
  // before the fatal check, which could otherwise return with output still going to /dev/full.
  clearerr(stdout);
  dup2(saved, 1);
  close(saved);
  ASSERT_TRUE(raised);
  // The caller owns the returned string and frees it.
  char *m = get_last_message(nullptr);
  EXPECT_STREQ(m, "SendOutBytes failed on iteration 2");
  free(m);
}
