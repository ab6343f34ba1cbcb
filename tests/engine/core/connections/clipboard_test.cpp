// The clipboard connection's cache and counters, descriptor connections on a
// given descriptor, the audit file's name and the release of the table.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "core/connections/clipboard.h"
#include "core/connections/connection.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"

// Drives the one shared clipboard connection through the engine's stream calls, then reads its
// push-back text, mode bits and counters to see what each call did. The fixture starts the engine,
// makes sure the connection exists and resets its cached text before each test. Calls that would
// need a system clipboard are checked by their error text, which error_of collects. The last tests
// turn to a descriptor connection, the audit file's name and the release of the table.
extern "C" s_object *make_fd_connection(long fd, const char *mode, int blocking, s_evaluator *ev);

namespace {
struct Clipboard : testing::Test {
  s_evaluator *ev = nullptr;
  void SetUp() override {
    S_newio_initialize();
    S_init(0, nullptr);
    ev = S_evaluator;
    connections_ready(ev);
    ASSERT_NE(clipboard_connection, nullptr);
    // Text cached by an earlier test in the same process could otherwise turn up in the exact
    // comparisons below.
    init_back_text(clipboard_connection, 1);
  }
  // The clipboard uses rpos and wpos as counters, not file offsets. __pos is the member glibc
  // gives fpos_t, so these helpers depend on that library.
  long rcount() { return static_cast<long>(clipboard_connection->rpos.__pos); }
  long wcount() { return static_cast<long>(clipboard_connection->wpos.__pos); }
  // Takes a plain function pointer, so the lambdas passed in can capture nothing and reach the
  // clipboard through its global. An empty result means nothing was thrown, and "?" means a throw
  // that left no saved text.
  std::string error_of(void (*f)(s_evaluator *)) {
    try {
      f(ev);
    } catch (...) {
      return ev->_save_error_buf ? ev->_save_error_buf : "?";
    }
    return "";
  }
};
}  // namespace

TEST_F(Clipboard, MadeAtStartUpWithPseudoStreams) {
  s_connection *c = clipboard_connection;
  EXPECT_STREQ(c->description, "clipboard");
  EXPECT_EQ(c->type, s_clipboard_class);
  EXPECT_EQ(c->rfd, CLIPBOARD_RFILE);
  EXPECT_EQ(c->wfd, CLIPBOARD_WFILE);
  // The pointer's own value is the constant; it is not the address of a stream, so only functions
  // that know the value, such as ok_puts, may be given it.
  EXPECT_EQ(reinterpret_cast<intptr_t>(c->rfile), CLIPBOARD_RFILE);
  EXPECT_EQ(c->prompt, NEVER_PROMPT);
  EXPECT_EQ(c->error_action, CONNECTION_IGNORE);
  EXPECT_EQ(c->mode & CON_BOTH, CON_BOTH);
}

TEST_F(Clipboard, WritesAreCachedAndReadBack) {
  ok_puts("one ", clipboard_connection->wfile, ev);
  EXPECT_EQ(ok_putc('x', clipboard_connection->wfile, ev), 'x');
  ok_puts("\n", clipboard_connection->wfile, ev);
  EXPECT_STREQ(clipboard_connection->put_back_ptr, "one x\n");
  EXPECT_EQ(wcount(), 6);
  char *line = con_get_line(clipboard_connection, 0, ev);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "one x\n");
  EXPECT_EQ(rcount(), 6);
  EXPECT_EQ(wcount(), -6);  // read from since the last write
}

TEST_F(Clipboard, CountersMoveAwayFromZero) {
  s_connection *c = clipboard_connection;
  c->rpos.__pos = 3;
  c->wpos.__pos = 5;
  // Direction 1 counts a read: 3 + 2 = 5. It also turns the write counter from 5 to -5.
  set_clipboard_pos(c, 1, 2);
  EXPECT_EQ(rcount(), 5);
  EXPECT_EQ(wcount(), -5);
  // Direction 2 adds to the size and keeps the sign, so -5 becomes -6 and not -4.
  set_clipboard_pos(c, 2, 1);
  EXPECT_EQ(wcount(), -6);
  set_clipboard_pos(c, 3, 9);  // any other direction: nothing
  EXPECT_EQ(rcount(), 5);
}

TEST_F(Clipboard, ModesFollowTheDirectionBits) {
  s_connection *c = clipboard_connection;
  set_clipboard_modes(c, 1);
  EXPECT_EQ(c->mode, 1);
  EXPECT_STREQ(c->posix_mode, "r");
  set_clipboard_modes(c, 2);
  EXPECT_STREQ(c->posix_mode, "w");
  // Only the two direction bits are kept: 7 & 3 = 3.
  set_clipboard_modes(c, 7);
  EXPECT_EQ(c->mode, 3);
  EXPECT_STREQ(c->posix_mode, "rw");
}

TEST_F(Clipboard, NoSystemClipboardToFetchOrHandOver) {
  EXPECT_EQ(error_of([](s_evaluator *e) { S_get_char(clipboard_connection, e); }),
            "Problem: Reading from clipboard not yet implemented\n");
  EXPECT_EQ(error_of([](s_evaluator *e) { ok_flush(clipboard_connection->wfile, e); }),
            "Problem: Writing to clipboard not yet implemented\n");
  ok_puts("pending", clipboard_connection->wfile, ev);
  EXPECT_EQ(error_of([](s_evaluator *e) { close_clipboard(clipboard_connection, 2, e); }),
            "Problem: Writing to clipboard not yet implemented\n");
  // closing for reading while open both ways does nothing
  EXPECT_EQ(close_clipboard(clipboard_connection, 1, ev), 0);
  // once read from, a new write would fetch the system clipboard first
  while (clipboard_connection->put_back_len > 0) S_get_char(clipboard_connection, ev);
  // The loop above stops at length 0 because one more S_get_char would raise this error outside
  // error_of.
  EXPECT_EQ(error_of([](s_evaluator *e) { ok_puts("more", clipboard_connection->wfile, e); }),
            "Problem: Reading from clipboard not yet implemented\n");
}

TEST_F(Clipboard, FreshBitFollowsTheOutermostEvaluation) {
  s_connection *c = clipboard_connection;
  // Cleared by hand, so the first result can only come from eval_init_clipboard(1).
  c->mode &= ~static_cast<long>(CON_CLIP_FRESH);
  eval_init_clipboard(1);
  EXPECT_EQ(eval_used_clipboard(0, ev), CON_CLIP_FRESH);
  eval_init_clipboard(1);
  eval_init_clipboard(0);
  EXPECT_EQ(eval_used_clipboard(1, ev), CON_CLIP_FRESH);
  EXPECT_EQ(eval_used_clipboard(0, ev), 0);
  // An inner evaluation's call, with 0, does not set the bit by itself.
  eval_init_clipboard(0);
  EXPECT_EQ(eval_used_clipboard(0, ev), 0);
}

TEST_F(Clipboard, DescriptorConnectionOnFiveIsNamedByIt) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // Gives -1 when descriptor 5 is not open, and then there is nothing to restore.
  int saved = dup(5);
  ASSERT_EQ(dup2(p[0], 5), 5);
  s_object *obj = make_fd_connection(5, "", 1, ev);
  s_connection copy;
  as_s_connection(&copy, obj, ev);
  s_connection *s = lookup_connection(&copy);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->description, "fd=5");
  EXPECT_EQ(s->cur_mode, 1);
  // Must come before the restore, because closing the connection closes descriptor 5 itself.
  close_connection(s, ev);
  if (saved >= 0) {
    dup2(saved, 5);
    close(saved);
  }
  close(p[0]);
  close(p[1]);
}

TEST_F(Clipboard, AuditFileNameIsEmptyWithoutAnAuditStream) {
  char *name = nullptr;
  get_audit_file(&name);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "");
}

TEST_F(Clipboard, CleanupReleasesTheTableAndStartsAgain) {
  connection_initCleanup();
  EXPECT_EQ(clipboard_connection, nullptr);
  EXPECT_EQ(fd_tags, nullptr);
  connections_ready(ev);
  EXPECT_NE(clipboard_connection, nullptr);
  EXPECT_NE(ev->_standard_connections[1], nullptr);
}
