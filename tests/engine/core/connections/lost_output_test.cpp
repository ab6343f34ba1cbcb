// Output that cannot be written when a connection is closed: ok_close
// answers the system's error number, the close still completes (no
// descriptor left open, the connection table clean), and
// report_lost_output raises the transfer error once.  A full device
// (/dev/full) and a small tmpfs (mounted when the test may; skipped when
// not) stand for a full disk.
#include "conn_fixture.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"

namespace {

struct LostOutput : ConnFixture {
  // The message of the error f raises, "" when it raises none.
  template <class F>
  std::string error_of(F f) {
    try {
      f();
    } catch (const s_unwind &) {
      std::string m = ev->_save_error_buf ? ev->_save_error_buf : "?";
      const std::string head = "Problem: ";
      if (m.compare(0, head.size(), head) == 0) m.erase(0, head.size());
      if (!m.empty() && m.back() == '\n') m.pop_back();
      return m;
    }
    return "";
  }
  // A file connection on path opened for writing: its saved record.
  s_connection *writer(const std::string &path) {
    s_object *obj = make_connection(str(path), connection_mode("w", 1, ev), "w", s_file_class, ev);
    s_connection copy;
    as_s_connection(&copy, obj, ev);
    s_connection *s = lookup_connection(&copy);
    EXPECT_NE(s, nullptr);
    return s;
  }
  static bool fd_open(int fd) { return fcntl(fd, F_GETFD) != -1; }
};

std::string full_message(const std::string &path) {
  return "flushing buffer on file connection \"" + path + "\": " + std::strerror(ENOSPC);
}

}  // namespace

TEST_F(LostOutput, OkCloseAnswersTheErrorOfPendingOutput) {
  // bytes pending in the stream's buffer (no line end, under 512 bytes)
  S_newio_FILE *s = ok_open("/dev/full", "w", CON_WRITE, "write", nullptr, ev);
  ASSERT_NE(s, nullptr);
  ASSERT_GE(S_newio_fputs("abc", s), 0);
  EXPECT_EQ(S_newio_pending_output(s), 3u);
  EXPECT_EQ(ok_close(s, 0, ev), ENOSPC);
  // nothing pending: nothing lost
  s = ok_open("/dev/full", "w", CON_WRITE, "write", nullptr, ev);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(S_newio_pending_output(s), 0u);
  EXPECT_EQ(ok_close(s, 0, ev), 0);
}

TEST_F(LostOutput, FlushPushesOutBytesLeftInTheStdioBuffer) {
  // a write-through leaves its bytes in the stdio file's buffer; a flush
  // must hand them on, and say so when they cannot be written
  S_newio_FILE *s = ok_open("/dev/full", "w", CON_WRITE, "write", nullptr, ev);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(S_newio_write_through(s, "ab\n", 3), 3u);
  EXPECT_EQ(S_newio_pending_output(s), 3u);
  EXPECT_EQ(S_newio_fflush(s), -1);
  EXPECT_EQ(S_newio_take_write_failure(s), ENOSPC);
  EXPECT_EQ(ok_close(s, 0, ev), 0);  // lost already, and told by the flush
  std::string path = dir + "/w.txt";
  s = ok_open(path.c_str(), "w", CON_WRITE, "write", nullptr, ev);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(S_newio_write_through(s, "ab\n", 3), 3u);
  EXPECT_EQ(S_newio_fflush(s), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 3);  // on the file before the close
  EXPECT_EQ(ok_close(s, 0, ev), 0);
}

TEST_F(LostOutput, CloseOfAConnectionOnAFullDevice) {
  // pending bytes at the close: 1 and 511 stay in the stream's buffer and
  // are lost at the close; 512 go out at once, and the write itself fails
  struct row {
    size_t pending;
    bool write_fails;
  } rows[] = {{0, false}, {1, false}, {511, false}, {512, true}};
  for (const row &r : rows) {
    s_connection *s = writer("/dev/full");
    ASSERT_NE(s, nullptr);
    int tag = s->wtag, fd = s->wfd;
    std::string text(r.pending, 'x');
    std::string written = error_of([&] { ok_puts(text.c_str(), s->wfile, ev); });
    EXPECT_EQ(written, r.write_fails ? "string output on file connection \"/dev/full\": " + std::string(std::strerror(ENOSPC)) : "")
        << r.pending;
    EXPECT_EQ(close_connection(s, ev), 1) << r.pending;
    // closed whatever was lost: descriptor and table entry gone
    EXPECT_FALSE(fd_open(fd)) << r.pending;
    EXPECT_EQ(connection_table_entry(tag), nullptr) << r.pending;
    bool lost = r.pending > 0 && !r.write_fails;
    EXPECT_EQ(error_of([&] { report_lost_output(ev); }), lost ? full_message("/dev/full") : "") << r.pending;
    // the error is told once
    EXPECT_EQ(error_of([&] { report_lost_output(ev); }), "") << r.pending;
  }
}

TEST_F(LostOutput, ClosingTheWriteSideOfASharedStream) {
  // "w+" on /dev/full: one stream serves both directions; closing the write
  // side flushes it, and the loss is told after the side is closed
  s_object *obj = make_connection(str("/dev/full"), connection_mode("w+", 1, ev), "w+", s_file_class, ev);
  s_connection copy;
  as_s_connection(&copy, obj, ev);
  s_connection *s = lookup_connection(&copy);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->rfile, s->wfile);
  ok_puts("abc", s->wfile, ev);
  EXPECT_EQ(do_close_con(s, CON_WRITE, ev), 0);  // reading stays open
  EXPECT_EQ(error_of([&] { report_lost_output(ev); }), full_message("/dev/full"));
  s = lookup_connection(&copy);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->mode & CON_WRITE);
  EXPECT_EQ(close_connection(s, ev), 1);
  EXPECT_EQ(error_of([&] { report_lost_output(ev); }), "");
}

TEST_F(LostOutput, SmallTmpfsFillsUp) {
  std::string mnt = dir + "/small";
  ASSERT_EQ(mkdir(mnt.c_str(), 0700), 0);
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct unmount {
    std::string at;
    ~unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount_at_end{mnt};
  // exactly the file system's room, then one byte over (left pending)
  std::string page(4096, 'y');
  for (size_t extra : {size_t(0), size_t(1)}) {
    std::string path = mnt + "/f" + std::to_string(extra);
    s_connection *s = writer(path);
    ASSERT_NE(s, nullptr);
    int tag = s->wtag, fd = s->wfd;
    EXPECT_EQ(error_of([&] {
                for (int i = 0; i < 16; i++) ok_puts(page.c_str(), s->wfile, ev);
                ok_flush(s->wfile, ev);
              }),
              "");
    if (extra) ok_puts("z", s->wfile, ev);
    EXPECT_EQ(close_connection(s, ev), 1);
    EXPECT_FALSE(fd_open(fd));
    EXPECT_EQ(connection_table_entry(tag), nullptr);
    EXPECT_EQ(error_of([&] { report_lost_output(ev); }), extra ? full_message(path) : "") << extra;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 65536);
    unlink(path.c_str());
  }
}
