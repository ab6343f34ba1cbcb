// The result channel to a Java session: the bytes written for each kind of
// outcome, worked out by hand from the record layout (groups of NUL-ended
// strings, then an 8-byte total, a 4-byte mode and the data).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "conn_fixture.h"

extern "C" s_object *S_send_results_to_java(s_object *list);

namespace {

// Puts a pipe in place of the Java session. The sender learns the number of the write end from the
// environment variable, and the tests read what it wrote from the other end.
struct JavaResults : ConnFixture {
  int fds[2] = {-1, -1};
  void SetUp() override {
    ConnFixture::SetUp();
    ASSERT_EQ(pipe(fds), 0);
    // The write end stays open in this process, so a blocking read on an empty pipe would wait for
    // ever. Without blocking, read gives -1 and drain stops.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    setenv("TOVAN_JAVA_DATA_OUTPUT_FD", std::to_string(fds[1]).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TOVAN_JAVA_DATA_OUTPUT_FD");
    close(fds[0]);
    close(fds[1]);
    ConnFixture::TearDown();
  }
  // Takes out what was written since the last call, so one test can check several records in turn.
  // Sender and reader share a thread, so a record must fit in the pipe's buffer.
  std::string drain() {
    std::string s;
    char b[4096];
    ssize_t n;
    while ((n = read(fds[0], b, sizeof b)) > 0) s.append(b, static_cast<size_t>(n));
    return s;
  }
  // Names the object in place and returns the same pointer, so that calls can be nested in a list.
  s_object *named(s_object *x, const char *name) {
    x->name = c_s_cpy(name, ev);
    return x;
  }
  s_object *list(std::vector<s_object *> els) {
    s_object *l = alcvec(S_MODE_LIST, static_cast<long>(els.size()), ev);
    for (size_t i = 0; i < els.size(); i++) l->value.tree[i] = els[i];
    return l;
  }
  s_object *chars(std::vector<const char *> v) {
    s_object *x = alcvec(S_MODE_CHARACTER, static_cast<long>(v.size()), ev);
    for (size_t i = 0; i < v.size(); i++) x->value.Char[i] = c_s_cpy(v[i], ev);
    return x;
  }
  bool truth(s_object *r) { return r->mode == S_MODE_LOGICAL && r->value.Long[0] == 1; }
};

// The bytes of a value in the machine's own order, which is how the record holds its numbers.
template <typename T> std::string bytes(T v) { return std::string(reinterpret_cast<char *>(&v), sizeof v); }

TEST_F(JavaResults, IntegerResultOnly) {
  s_object *v = alcvec(S_MODE_INTEGER, 3, ev);
  for (int i = 0; i < 3; i++) v->value.Long[i] = i + 1;
  EXPECT_TRUE(truth(S_send_results_to_java(list({named(v, "evalResult")}))));
  // Four empty groups, each just its ending NUL.
  std::string want(4, '\0');
  // The total counts the mode and the data but not itself: 4 + 3 * 8 = 28.
  want += bytes<int64_t>(28) + bytes<int32_t>(2) + bytes<int64_t>(1) + bytes<int64_t>(2) +
          bytes<int64_t>(3);
  EXPECT_EQ(drain(), want);
}

TEST_F(JavaResults, GroupsAndCharacterResult) {
  // Strings stored back to back, as one block: "ab", "", "c".
  s_object *r = alcvec(S_MODE_CHARACTER, 3, ev);
  static char packed[] = {'a', 'b', 0, 0, 'c', 0};
  r->value.Char[0] = packed;
  r->value.Char[1] = packed + 3;
  r->value.Char[2] = packed + 4;
  // The last name shares little more than its fifth letter, R, with "evalResult", yet the element
  // is sent as the result: the full name is not needed.
  s_object *l = list({named(chars({"1+1"}), "evalExpr"), named(chars({"x", ""}), "evalOutput"),
                      named(chars({"w1"}), "evalWarnings"), named(chars({"e1", "e2"}), "evalErrors"),
                      named(r, "zzzzRanything")});
  EXPECT_TRUE(truth(S_send_results_to_java(l)));
  // The empty output string is sent as one space, since a lone NUL there would read as the end of
  // the group. The lengths are given because the literals hold NULs.
  std::string want = std::string("1+1\0\0", 5) + std::string("x\0 \0\0", 5) +
                     std::string("w1\0\0", 4) + std::string("e1\0e2\0\0", 7);
  // 4 bytes of mode and 6 of text make 10. Within the result an empty string stays a bare NUL.
  want += bytes<int64_t>(10) + bytes<int32_t>(5) + std::string("ab\0\0c\0", 6);
  EXPECT_EQ(drain(), want);
}

TEST_F(JavaResults, DoubleSingleRawAndEmpty) {
  s_object *d = alcvec(S_MODE_NUMERIC, 2, ev);
  d->value.Double[0] = 0.5;
  d->value.Double[1] = -2.25;
  EXPECT_TRUE(truth(S_send_results_to_java(list({named(d, "evalResult")}))));
  EXPECT_EQ(drain(), std::string(4, '\0') + bytes<int64_t>(20) + bytes<int32_t>(4) +
                         bytes<double>(0.5) + bytes<double>(-2.25));
  s_object *f = alcvec(S_MODE_SINGLE, 1, ev);
  f->value.Float[0] = 1.5f;
  EXPECT_TRUE(truth(S_send_results_to_java(list({named(f, "evalResult")}))));
  EXPECT_EQ(drain(), std::string(4, '\0') + bytes<int64_t>(8) + bytes<int32_t>(3) + bytes<float>(1.5f));
  s_object *e = alcvec(S_MODE_NUMERIC, 0, ev);
  // A zero-length element does not count, so there is no result: the 8-byte zero.
  EXPECT_TRUE(truth(S_send_results_to_java(list({named(chars({"a"}), "evalOutput"), named(e, "evalResult")}))));
  // The six bytes are the empty expression group, "a" with its NUL and the group's end, then the
  // empty warnings and errors. No mode follows a zero total.
  EXPECT_EQ(drain(), std::string("\0a\0\0\0\0", 6) + bytes<int64_t>(0));
}

// A complex result has no form in the record. The call still answers true, and the reader sees the
// same bytes as for no result.
TEST_F(JavaResults, ComplexWarnsAndSendsZero) {
  s_object *c = alcvec(S_MODE_COMPLEX, 1, ev);
  EXPECT_TRUE(truth(S_send_results_to_java(list({named(c, "evalResult")}))));
  EXPECT_EQ(drain(), std::string(4, '\0') + bytes<int64_t>(0));
}

TEST_F(JavaResults, RefusedInputsWriteNothing) {
  EXPECT_FALSE(truth(S_send_results_to_java(nullptr)));
  EXPECT_FALSE(truth(S_send_results_to_java(chars({"a"}))));
  EXPECT_FALSE(truth(S_send_results_to_java(alcvec(S_MODE_LIST, 0, ev))));
  EXPECT_EQ(drain(), "");
  unsetenv("TOVAN_JAVA_DATA_OUTPUT_FD");
  EXPECT_FALSE(truth(S_send_results_to_java(list({named(chars({"a"}), "evalOutput")}))));
  EXPECT_EQ(drain(), "");
}

TEST_F(JavaResults, ClosedChannelAnswersFalse) {
  close(fds[0]);
  // Gives TearDown a valid descriptor to close.
  fds[0] = open("/dev/null", O_RDONLY);
  // Writing to a pipe with no reader raises SIGPIPE, which by default kills the process. Ignored,
  // the write fails with EPIPE instead, and the call can answer false.
  signal(SIGPIPE, SIG_IGN);
  s_object *v = alcvec(S_MODE_INTEGER, 1, ev);
  v->value.Long[0] = 7;
  EXPECT_FALSE(truth(S_send_results_to_java(list({named(v, "evalResult")}))));
}

}  // namespace
