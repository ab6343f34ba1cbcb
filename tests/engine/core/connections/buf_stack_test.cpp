// The reader buffer saved around a nested read: the stack of saved buffers,
// and a line read from a connection in the middle of another read, which
// leaves the outer read's buffer and position as they were, also when the
// nested read fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "conn_fixture.h"
#include "core/connections/line_state.h"

namespace {
struct BufStack : ConnFixture {
  s_object *file(const std::string &path, const char *mode) {
    return make_connection(str(path), connection_mode(mode, 1, ev), mode, s_file_class, ev);
  }
  s_connection *saved(s_object *obj) {
    s_connection copy;
    as_s_connection(&copy, obj, ev);
    return lookup_connection(&copy);
  }
};
}  // namespace

TEST_F(BufStack, PushedStatesComeBackInOrder) {
  char a[16] = "first", b[16] = "second";
  line_state::buf = a;
  line_state::ptr = a + 2;
  line_state::line_len = 14;
  push_buf_stack(ev);
  line_state::buf = b;
  line_state::ptr = b + 3;
  line_state::line_len = 10;
  push_buf_stack(ev);
  line_state::buf = nullptr;
  line_state::ptr = nullptr;
  line_state::line_len = 99;
  pop_buf_stack(ev);
  EXPECT_EQ(line_state::buf, b);
  EXPECT_EQ(line_state::ptr, b + 3);
  EXPECT_EQ(line_state::line_len, 10);
  pop_buf_stack(ev);
  EXPECT_EQ(line_state::buf, a);
  EXPECT_EQ(line_state::ptr, a + 2);
  EXPECT_EQ(line_state::line_len, 14);
  // popping an empty stack clears the state
  pop_buf_stack(ev);
  EXPECT_EQ(line_state::buf, nullptr);
  EXPECT_EQ(line_state::ptr, nullptr);
  EXPECT_EQ(line_state::line_len, 0);
}

TEST_F(BufStack, NestedLineReadLeavesTheOuterBufferAlone) {
  std::string in = dir + "/in.txt";
  int fd = open(in.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_EQ(write(fd, "one\ntwo\n", 8), 8);
  close(fd);
  char outer[32] = "outer line\n";
  line_state::buf = outer;
  line_state::ptr = outer + 6;
  line_state::line_len = 30;
  s_connection *r = saved(file(in, "r"));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(con_get_line(r, 0, ev), "one\n");
  EXPECT_EQ(line_state::buf, outer);
  EXPECT_EQ(line_state::ptr, outer + 6);
  EXPECT_EQ(line_state::line_len, 30);
  // a read that fails (a directory read as a file): the error goes out,
  // the buffer stays
  testing::internal::CaptureStderr();
  EXPECT_ANY_THROW(con_get_line(saved(file(dir, "r")), 0, ev));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(line_state::buf, outer);
  EXPECT_EQ(line_state::ptr, outer + 6);
  EXPECT_EQ(line_state::line_len, 30);
  line_state::buf = line_state::ptr = nullptr;
  line_state::line_len = 0;
}
