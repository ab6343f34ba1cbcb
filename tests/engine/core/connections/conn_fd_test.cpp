// Connections over descriptors the process already has open, and the
// flush-at-newline flag of a connection's write stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "core/connections/connection.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"

extern "C" {
// Wraps pipe ends and a /dev/null descriptor in connections and checks how the mode text sets
// their directions, which arguments are refused and how the flush flag behaves. Data written
// through one connection is read back from the other end of the pipe, either through the second
// connection's stream or straight from the descriptor. A connection takes over its descriptor, so
// closing the connection closes that too.
s_object *S_fd_connection(s_object *fd, s_object *mode, s_object *blocking);
s_object *make_fd_connection(long fd, const char *mode, int blocking, s_evaluator *ev);
int connection_set_or_get_flush_cr_flag(s_object *con, s_object *value, int set);
}

namespace {
struct ConnFd : testing::Test {
  s_evaluator *ev = nullptr;
  // No TearDown closes these: each test closes both ends, through their connections or with
  // close().
  int pipefd[2] = {-1, -1};
  void SetUp() override {
    S_newio_initialize();
    S_init(0, nullptr);
    ev = S_evaluator;
    connections_ready(ev);
    ASSERT_EQ(pipe(pipefd), 0);
  }
  // The object only describes a connection. as_s_connection fills a local copy, and
  // lookup_connection uses it to find the live record, which is the one to read, write and close.
  s_connection *saved(s_object *obj) {
    s_connection copy;
    as_s_connection(&copy, obj, ev);
    return lookup_connection(&copy);
  }
  // Writes through value.Long, which suits the integer and logical modes used here; a numeric
  // vector keeps its data in value.Double.
  s_object *vec(long mode, long value) {
    s_object *v = alcvec(mode, 1, ev);
    v->value.Long[0] = value;
    return v;
  }
  s_object *str(const char *s) {
    s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
    v->value.Char[0] = c_s_cpy(s, ev);
    return v;
  }
};
}  // namespace

TEST_F(ConnFd, DirectionsAndCurrentModeFollowTheModeText) {
  s_object *r = make_fd_connection(pipefd[0], "", 1, ev);
  EXPECT_EQ(r->Class, s_fdConnection_class);
  s_connection *s = saved(r);
  ASSERT_NE(s, nullptr);
  char want[32];
  std::snprintf(want, sizeof want, "fd=%d", pipefd[0]);
  EXPECT_STREQ(s->description, want);
  EXPECT_EQ(s->cur_mode, 1);
  EXPECT_EQ(s->rfd, pipefd[0]);
  EXPECT_EQ(s->wfd, -1);
  EXPECT_EQ(s->prompt, NEVER_PROMPT);
  EXPECT_EQ(s->error_action, CONNECTION_IGNORE);
  EXPECT_EQ(fcntl(pipefd[0], F_GETFD) & FD_CLOEXEC, 0);  // the caller's descriptor stays inheritable
  s_connection *w = saved(make_fd_connection(pipefd[1], "w", 1, ev));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cur_mode, 2);
  ok_puts("through the pipe\n", w->wfile, ev);
  // Without the flush the text could stay in the stream's buffer, and the read below would wait on
  // an empty pipe.
  ok_flush(w->wfile, ev);
  char buf[32] = {0};
  // Asks for exactly the 17 bytes written. The write end is still open, so asking for more could
  // block instead of meeting end of file.
  ASSERT_EQ(S_newio_fread(buf, 1, 17, s->rfile), 17u);
  EXPECT_STREQ(buf, "through the pipe\n");
  close_connection(w, ev);
  close_connection(s, ev);
  EXPECT_LT(fcntl(pipefd[0], F_GETFD), 0);  // closing the connection closes the descriptor

  // A pipe end works in one direction only, so a two-way connection needs a descriptor opened with
  // O_RDWR.
  int fd = open("/dev/null", O_RDWR);
  s_connection *b = saved(make_fd_connection(fd, "r+", 1, ev));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->rfile, b->wfile);  // one stream serves both directions
  EXPECT_EQ(b->rfd, b->wfd);
  close_connection(b, ev);
}

TEST_F(ConnFd, ArgumentsAreChecked) {
  // Each of these four calls spoils one argument and keeps the other two valid, so the throw
  // points to that argument.
  EXPECT_THROW(S_fd_connection(str("3"), str("r"), vec(S_MODE_LOGICAL, 1)), s_unwind);
  EXPECT_THROW(S_fd_connection(vec(S_MODE_INTEGER, -1), str("r"), vec(S_MODE_LOGICAL, 1)), s_unwind);
  EXPECT_THROW(S_fd_connection(vec(S_MODE_INTEGER, pipefd[0]), vec(S_MODE_INTEGER, 1), vec(S_MODE_LOGICAL, 1)),
               s_unwind);
  EXPECT_THROW(S_fd_connection(vec(S_MODE_INTEGER, pipefd[0]), str("r"), str("yes")), s_unwind);
  // a descriptor the process does not have gives no connection
  EXPECT_THROW(make_fd_connection(1000, "r", 1, ev), s_unwind);
  // No connection was made over the pipe, so its ends are closed directly.
  close(pipefd[0]);
  close(pipefd[1]);
}

TEST_F(ConnFd, FlushAtNewlineOnlyForWriting) {
  s_object *r = make_fd_connection(pipefd[0], "r", 1, ev);
  s_object *w = make_fd_connection(pipefd[1], "w", 1, ev);
  s_object *yes = vec(S_MODE_LOGICAL, 1), *no = vec(S_MODE_LOGICAL, 0);
  EXPECT_EQ(connection_set_or_get_flush_cr_flag(r, yes, 1), 0);  // read only: cannot be set
  EXPECT_EQ(connection_set_or_get_flush_cr_flag(r, nullptr, 0), 0);
  // Set to 0 first, so that the later 1 is a real change and not the flag's starting value.
  EXPECT_EQ(connection_set_or_get_flush_cr_flag(w, no, 1), 0);
  EXPECT_EQ(connection_set_or_get_flush_cr_flag(w, nullptr, 0), 0);
  EXPECT_EQ(connection_set_or_get_flush_cr_flag(w, yes, 1), 1);
  EXPECT_EQ(connection_set_or_get_flush_cr_flag(w, nullptr, 0), 1);
  EXPECT_EQ(connection_set_or_get_flush_cr_flag(str("not a connection"), nullptr, 0), 0);
  s_connection *ws = saved(w);
  ok_puts("line\n", ws->wfile, ev);  // goes out at the newline, no flush needed
  char buf[8] = {0};
  // Reads the descriptor itself, past the connection's stream. If the newline had not sent the
  // text out, this would block.
  ASSERT_EQ(read(pipefd[0], buf, 5), 5);
  EXPECT_STREQ(buf, "line\n");
  close_connection(ws, ev);
  close_connection(saved(r), ev);
}
