// Echoing through a connection: what goes through the output and message
// streams reaches both the echo connection and the terminal, whole and in
// order, however much is written at once (a fifo holds only 64 KiB).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/builtins/na.h"
#include "core/connections/connection.h"
#include "core/databases/swork.h"
#include "core/evaluator/evaluator.h"

#include "conn_fixture.h"

namespace {

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// n bytes of numbered lines, tagged so that no two pieces look alike; the
// last byte is a newline.
std::string lines(size_t n, char tag, int piece) {
  std::string s;
  for (long k = 0; s.size() < n; k++) {
    char b[40];
    std::snprintf(b, sizeof b, "%c%d line %07ld\n", tag, piece, k);
    s += b;
  }
  s.resize(n);
  s.back() = '\n';
  return s;
}

// Sends descriptors 1 and 2 to files for the life of the object.
struct Capture {
  int saved[2];
  Capture(const std::string &out, const std::string &err) {
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string *paths[2] = {&out, &err};
    for (int i = 0; i < 2; i++) {
      saved[i] = dup(i + 1);
      int fd = open(paths[i]->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, i + 1);
      close(fd);
    }
  }
  ~Capture() {
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; i++) {
      dup2(saved[i], i + 1);
      close(saved[i]);
    }
  }
};

struct Echo : ConnFixture {
  void SetUp() override {
    ConnFixture::SetUp();
    // the session's working directory for files (the fifos) is the test's
    setenv("S_TMPDIR", dir.c_str(), 1);
    std::free(init_swork);
    init_swork = nullptr;
    swork_dir(ev);
  }
  s_object *file_object(const std::string &name) { return make_connection(str(dir + "/" + name), 0, "", s_file_class, ev); }
};

}  // namespace

TEST_F(Echo, EveryByteReachesTheEchoConnectionAndTheTerminal) {
  // bytes of output and of messages written at once between two flushes
  struct {
    size_t out, err;
  } cases[] = {{10, 12}, {65535, 2}, {65536, 65536}, {65537, 3}, {1 << 20, (1 << 20) + 1}, {3 << 20, 70000}};
  std::string want_out, want_err, want_echo;
  {
    Capture capture(dir + "/out.txt", dir + "/err.txt");
    make_echo_connection(file_object("echo.txt"), nullptr);
    int piece = 0;
    for (auto &c : cases) {
      std::string o = lines(c.out, 'o', piece), e = lines(c.err, 'e', piece);
      piece++;
      S_newio_fwrite(o.data(), 1, o.size(), S_newio_stdout);
      stdout_flush(ev);
      S_newio_fwrite(e.data(), 1, e.size(), S_newio_stderr);
      stderr_flush(ev);
      want_out += o;
      want_err += e;
      want_echo += o + e;
    }
    make_echo_connection(blt_in_NULL, nullptr);
  }
  std::string out = slurp(dir + "/out.txt"), err = slurp(dir + "/err.txt"), echo = slurp(dir + "/echo.txt");
  EXPECT_EQ(out.size(), want_out.size());
  EXPECT_TRUE(out == want_out);
  EXPECT_EQ(err.size(), want_err.size());
  EXPECT_TRUE(err == want_err);
  EXPECT_EQ(echo.size(), want_echo.size());
  EXPECT_TRUE(echo == want_echo);
}

TEST_F(Echo, FifosAreMadeOnceAndLeaveNoNames) {
  make_echo_connection(file_object("a.txt"), nullptr);
  S_newio_FILE *out = stdout_fifo, *err = stderr_fifo;
  ASSERT_NE(out, nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(S_newio_stdout, out);  // the fifos serve the streams while echoing
  EXPECT_EQ(S_newio_stderr, err);
  EXPECT_EQ(ev->_S_stdout, out);
  struct stat st;
  EXPECT_NE(lstat((dir + "/__stdout").c_str(), &st), 0);  // unlinked at once
  EXPECT_NE(lstat((dir + "/__stderr").c_str(), &st), 0);
  make_echo_connection(blt_in_NULL, nullptr);
  EXPECT_NE(S_newio_stdout, out);  // back to the terminal
  EXPECT_EQ(echo_stdout, nullptr);
  make_echo_connection(file_object("b.txt"), nullptr);
  EXPECT_EQ(stdout_fifo, out);
  EXPECT_EQ(stderr_fifo, err);
  make_echo_connection(blt_in_NULL, nullptr);
}
