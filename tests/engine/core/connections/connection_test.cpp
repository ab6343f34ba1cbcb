// Connection records, mode words, descriptor tags, push-back text, the
// opening and sharing of file connections, and unique temporary names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/connections/connection.h"
#include "core/connections/tempnames.h"
#include "core/databases/swork.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/event_loop.h"
#include "core/evaluator/options.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"

#include "conn_fixture.h"

namespace {
// Checks connection records from the inside: parsing of mode text, the descriptor tag table, the
// push-back buffer, and files opened, shared and reused. It also covers temporary names and the
// rebuilding of readers from a saved list. Most tests make a connection object, copy it with
// as_s_connection and pass the copy to lookup_connection to get the live record, on which they
// then read, write and close. The tag table, the name prefix and the working directory are shared
// by the whole process, so tests either measure them relative to their present value or set them
// first.
struct Connections : ConnFixture {
};
}  // namespace

TEST_F(Connections, ModeWords) {
  struct {
    const char *text;
    int blocking;
    // The low two bits are the direction, 1 for reading and 2 for writing; the others match common
    // Linux open flags: 0x40 O_CREAT, 0x200 O_TRUNC, 0x400 O_APPEND, 0x800 O_NONBLOCK. A blocking
    // "w" is 2 + 0x40 + 0x200 = 0x242, while a non-blocking one is 0x842, without truncation. "a"
    // alone gives 0x43 with no append flag; "ra" adds it.
    long word;
  } cases[] = {{"r", 1, 0x1},     {"rb", 1, 0x1},   {"r", 0, 0x801}, {"rw", 1, 0x243}, {"w", 0, 0x842},
               {"w", 1, 0x242},   {"a", 1, 0x43},   {"", 1, 0},      {"", 0, 0x800},   {"r+", 1, 0x43},
               {"ra", 1, 0x443},  {"*", 1, 0x43},   {"w+t", 1, 0x243}};
  for (auto &c : cases) EXPECT_EQ(connection_mode(c.text, c.blocking, ev), c.word) << c.text << " " << c.blocking;
  // The letters r, b and t are all accepted above, so "rbt", "bb" and "rr" are refused for how
  // they combine or repeat.
  for (const char *bad : {"rbt", "bb", "x", "abcde", "rr"})
    EXPECT_THROW(connection_mode(bad, 1, ev), s_unwind) << bad;
}

TEST_F(Connections, DescriptorTagsGrowByTheirRule) {
  long before = max_tag_fd;  // made at start-up for the standard descriptors
  ASSERT_GE(before, 30);
  // With a table of 30 entries this asks for index 35, which is below 60, so the table doubles to
  // 60.
  int t1 = next_fd_tag(before + 5, ev);
  EXPECT_EQ(fd_tags[before + 5], t1);
  EXPECT_EQ(max_tag_fd, 2 * before);  // not beyond twice the size: doubled
  // Continuing from 60, this is index 130, so the table becomes 131 long instead of doubling to
  // 120, which would not hold it.
  long far = 2 * max_tag_fd + 10;
  int t2 = next_fd_tag(far, ev);
  EXPECT_EQ(t2, t1 + 1);
  EXPECT_EQ(max_tag_fd, far + 1);  // beyond twice the size: just covers it
  EXPECT_EQ(fd_tags[far], t2);
  int t3 = next_fd_tag(-1, ev);  // no descriptor: a tag only
  EXPECT_EQ(t3, t2 + 1);
}

TEST_F(Connections, PushBackBufferGrowthAndOrder) {
  s_connection *c = new_s_connection(ev);
  // The third argument adds a newline. Text pushed this way goes behind what is already waiting,
  // while S_unget_char puts its byte in front.
  push_back_text("a", c, 1, 0, ev);
  EXPECT_EQ(c->put_back_max, 256);
  push_back_text("b", c, 1, 0, ev);
  S_unget_char('x', c, ev);  // at the front
  EXPECT_STREQ(c->put_back_ptr, "xa\nb\n");
  EXPECT_EQ(S_get_char(c, ev), 'x');
  char *before = c->put_back;
  // Reading 'x' left a free byte ahead of put_back_ptr, so this needs no new buffer.
  S_unget_char('y', c, ev);  // reuses the consumed byte's place
  EXPECT_EQ(c->put_back, before);
  EXPECT_STREQ(c->put_back_ptr, "ya\nb\n");
  // Five bytes is the whole of "ya\nb\n". Popping from the empty buffer afterwards is an error,
  // not a no-op.
  pop_back_text(c, 5, ev);
  EXPECT_EQ(c->put_back_len, 0);
  EXPECT_EQ(c->incomplete, 0);
  EXPECT_THROW(pop_back_text(c, 1, ev), s_unwind);
  init_back_text(c, 1);
  std::string big(300, 'z');
  push_back_text(big.c_str(), c, 1, 0, ev);
  // 300 bytes, the added newline and the terminating null make 302; smaller text gets the 256-byte
  // minimum seen above.
  EXPECT_EQ(c->put_back_max, 302);
  init_back_text(c, 1);
  S_ok_free(c, ev);
}

TEST_F(Connections, FileWrittenReadAndShared) {
  std::string path = dir + "/f.txt";
  s_object *w = make_connection(str(path), connection_mode("w", 1, ev), "w", s_file_class, ev);
  int opened = 0;
  s_connection *wc = open_connection(nullptr, w, CON_WRITE, &opened, nullptr, ev);
  // A caller can use this flag to tell whether it opened the connection itself or found it open.
  EXPECT_EQ(opened, 0);  // already open from its making
  ok_puts("one\ntwo\nthree", wc->wfile, ev);
  EXPECT_EQ(close_connection(wc, ev), 1);
  // two objects reading the same file share one stream
  s_object *r1 = make_connection(str(path), 1, "r", s_file_class, ev);
  s_connection copy;
  as_s_connection(&copy, r1, ev);
  s_connection *s1 = lookup_connection(&copy);
  ASSERT_NE(s1, nullptr);
  s_object *r2 = make_connection(str(path), 1, "r", s_file_class, ev);
  as_s_connection(&copy, r2, ev);
  s_connection *s2 = lookup_connection(&copy);
  ASSERT_NE(s2, nullptr);
  // The stream's position is shared as well, so a line read through one object is gone for the
  // other, as the alternating reads below show.
  EXPECT_EQ(s1->rfile, s2->rfile);
  EXPECT_STREQ(con_get_line(s1, 0, ev), "one\n");
  EXPECT_STREQ(con_get_line(s2, 0, ev), "two\n");
  EXPECT_STREQ(con_get_line(s1, 0, ev), "three\n");  // last line without newline
  EXPECT_EQ(con_get_line(s1, 0, ev), nullptr);
  // asking the open file for writing through another object names how it is open
  EXPECT_THROW(make_connection(str(path), connection_mode("w", 1, ev), "w", s_file_class, ev), s_unwind);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // 3 + 1 + 3 + 1 + 5 = 13 bytes. Mode "w" truncates on opening, so the size shows that no such
  // open took place.
  EXPECT_EQ(st.st_size, 13);  // unchanged by the refused attempt
  EXPECT_EQ(close_connection(s1, ev), 1);
}

TEST_F(Connections, ReadWriteFileKeepsSeparatePositions) {
  std::string path = dir + "/rw.txt";
  int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_EQ(write(fd, "abc\ndef\n", 8), 8);
  close(fd);
  s_object *o = make_connection(str(path), connection_mode("r+", 1, ev), "r+", s_file_class, ev);
  s_connection copy;
  as_s_connection(&copy, o, ev);
  s_connection *s = lookup_connection(&copy);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(con_get_line(s, 0, ev), "abc\n");
  // Must come before the write. The last read stopped after "abc\n", and text written there would
  // land on "def\n".
  ASSERT_TRUE(ok_for_write(s, 1, 0, ev));
  ok_puts("ghi\n", s->wfile, ev);  // written after the file's old end
  EXPECT_STREQ(con_get_line(s, 0, ev), "def\n");  // reading resumes where it stopped
  EXPECT_STREQ(con_get_line(s, 0, ev), "ghi\n");
  close_connection(s, ev);
}

TEST_F(Connections, ReusedDescriptorIsNotOpenForTheOldRecord) {
  std::string path = dir + "/a.txt";
  close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
  s_object *o = make_connection(str(path), 1, "r", s_file_class, ev);
  s_connection old;
  as_s_connection(&old, o, ev);
  s_connection *s = lookup_connection(&old);
  ASSERT_NE(s, nullptr);
  // Copies the whole record before it is closed, keeping the old descriptor number and tags for
  // the check below.
  old = *s;
  close_connection(s, ev);
  s_object *o2 = make_connection(str(path), 1, "r", s_file_class, ev);
  s_connection copy;
  as_s_connection(&copy, o2, ev);
  s_connection *s2 = lookup_connection(&copy);
  ASSERT_NE(s2, nullptr);
  // POSIX open returns the lowest free descriptor, so the number just released comes back. The
  // number alone therefore cannot show that the old record is still open.
  EXPECT_EQ(s2->rfd, old.rfd);  // the descriptor was reused
  EXPECT_EQ(is_open_con(&old, CON_READ, 0, ev), 0);
  close_connection(s2, ev);
}

TEST_F(Connections, NumberedAndLetteredTemporaryNames) {
  std::string t = dir + "/out.###";
  s_int counter = 7;
  // Tries the number after the counter first, so 7 gives 008. The result is released with
  // std::free.
  char *n = mktempseq(t.c_str(), &counter);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(std::string(n), dir + "/out.008");
  std::free(n);
  counter = 1000;  // out of range for three digits: starts again
  n = mktempseq(t.c_str(), &counter);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(std::string(n), dir + "/out.001");
  std::free(n);
  std::string t2 = dir + "/o.##";
  // Takes every name from 01 to 99, so the next call has no two-digit number left and returns
  // null.
  for (int i = 1; i <= 99; i++) {
    char b[16];
    std::snprintf(b, sizeof b, "/o.%02d", i);
    close(open((dir + b).c_str(), O_CREAT | O_WRONLY, 0600));
  }
  counter = 0;
  EXPECT_EQ(mktempseq(t2.c_str(), &counter), nullptr);
  EXPECT_EQ(mktempseq((dir + "/plain").c_str(), &counter), nullptr);
  // The prefix counts up like a number with letters for digits: Z becomes A and carries to the
  // left, and ZZZZ wraps round to AAAA.
  std::strcpy(mktempx_pfx, "AAAZ");
  bump_mktempx_pfx();
  EXPECT_STREQ(mktempx_pfx, "AABA");
  std::strcpy(mktempx_pfx, "ZZZZ");
  bump_mktempx_pfx();
  EXPECT_STREQ(mktempx_pfx, "AAAA");
  std::string x7 = dir + "/fXXXXXXX";
  // Writes the name into the string's own buffer, keeping its length. With seven X's, one prefix
  // letter comes before the last six places.
  mktempx(x7.data());
  EXPECT_EQ(x7.substr(dir.size(), 3), "/fA");
  EXPECT_NE(x7.substr(x7.size() - 6), "XXXXXX");
  struct stat st;
  EXPECT_EQ(stat(x7.c_str(), &st), 0);  // claimed by creating it
  std::string x12 = dir + "/gXXXXXXXXXXXX";
  mktempx(x12.data());
  // Two of the twelve X's stay as they are, and the prefix begins after them.
  EXPECT_EQ(x12.substr(dir.size(), 7), "/gXXAAA");
  EXPECT_EQ(S_ndigits(3), 1000);
  // The power of ten stops at 100000, so eight digits do not give 100000000.
  EXPECT_EQ(S_ndigits(8), 100000);
}

TEST_F(Connections, UniqueNamesInTheWorkingDirectory) {
  // no directory database at position 1 here: S_TMPDIR becomes the
  // working directory for files, with a warning
  setenv("S_TMPDIR", dir.c_str(), 1);
  // Clearing the remembered directory makes the next name choose it again from S_TMPDIR; otherwise
  // a directory chosen earlier would be used.
  std::free(init_swork);
  init_swork = nullptr;
  s_object *name = make_unique_string(str("abcdefg"), str(""));
  EXPECT_STREQ(init_swork, dir.c_str());
  ASSERT_EQ(name->length, 1);
  std::string n = name->value.Char[0];
  // "/__tmp/" is 7 characters and the shortened prefix 5, hence 12.
  EXPECT_EQ(n.substr(0, dir.size() + 12), dir + "/__tmp/abcde");  // the prefix cut to five
  struct stat st;
  EXPECT_EQ(stat(n.c_str(), &st), 0);  // the name is claimed by its file
  // A directory given by the caller is used directly, with no __tmp below it.
  s_object *other = make_unique_string(str("q"), str(dir));
  EXPECT_NE(std::string(other->value.Char[0]), n);
  EXPECT_EQ(std::string(other->value.Char[0]).substr(0, dir.size() + 2), dir + "/q");
}

TEST_F(Connections, ReloadedReadersAreFoundByTheirConnectionTags) {
  set_standard_reader();
  s_object *f = nullptr;
  bool found = false;
  for (long i = 0; i < reader_count(); i++)
    if (reader_tag(i, &f) == ev->_standard_connections[0]->rtag && !f) found = true;
  EXPECT_TRUE(found);  // the standard reader is named by standard input's read tag
  std::string path = dir + "/feed.txt";
  close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
  s_object *o = make_connection(str(path), 1, "r", s_file_class, ev);
  s_connection copy;
  as_s_connection(&copy, o, ev);
  s_connection *s = lookup_connection(&copy);
  ASSERT_NE(s, nullptr);
  // The saved form has three parts: numbers holding the count of readers and then their connection
  // tags, the reader functions, and one more list with an entry per reader.
  s_object *list = alcvec(S_MODE_LIST, 3, ev);
  s_object *nums = alcvec(S_MODE_NUMERIC, 2, ev);
  nums->value.Double[0] = 1;
  nums->value.Double[1] = s->rtag;
  list->value.tree[0] = nums;
  list->value.tree[1] = alcvec(S_MODE_LIST, 1, ev);
  list->value.tree[1]->value.tree[0] = str("reader function");
  list->value.tree[2] = alcvec(S_MODE_LIST, 1, ev);
  list->value.tree[2]->value.tree[0] = S_void;
  long before = reader_count();
  reload_tasks_from(list);
  ASSERT_EQ(reader_count(), before + 1);
  EXPECT_EQ(reader_tag(before, &f), s->rtag);
  EXPECT_NE(f, nullptr);
  // Dropped before its connection is closed, so no reader is left with the tag of a closed
  // connection.
  drop_reader(s->rtag);
  nums->value.Double[1] = 999999;  // no connection has this tag
  // EXPECT_EXIT runs the call in a child process, so neither the exit nor any change to the
  // readers reaches this one.
  EXPECT_EXIT(reload_tasks_from(list), testing::ExitedWithCode(1),
              "internal error: bad connection for reloading 1-th reader");
  close_connection(s, ev);
}

TEST_F(Connections, StaleRecordFromAnotherProcess) {
  s_connection *c = new_s_connection(ev);
  c->type = s_file_class;
  c->description = const_cast<char *>("old.txt");
  c->pid = mainpid + 1;  // written by another engine process
  c->mode = 3;
  // The third argument chooses how a stale record is reported: 1 raises an error, 0 just answers
  // that it is not open. By the end the record has lost its process id and direction bits.
  EXPECT_THROW(is_open_con(c, CON_READ, 1, ev), s_unwind);
  EXPECT_EQ(is_open_con(c, CON_READ, 0, ev), 0);
  EXPECT_EQ(c->pid, 0);
  EXPECT_EQ(c->mode & CON_BOTH, 0);
  S_ok_free(c, ev);
}

TEST_F(Connections, AnonymousTemporaryWritesAndReadsBack) {
  setenv("S_TMPDIR", dir.c_str(), 1);
  s_object *o = make_connection(str(""), connection_mode("r+", 1, ev), "r+", s_file_class, ev);
  s_connection copy;
  as_s_connection(&copy, o, ev);
  s_connection *s = lookup_connection(&copy);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(ok_for_write(s, 1, 0, ev));
  ok_puts("kept\n", s->wfile, ev);
  // The file's data can still be read after the unlink, since POSIX keeps it until the last
  // descriptor on it is closed.
  EXPECT_STREQ(con_get_line(s, 0, ev), "kept\n");
  std::string name = dir + "/F" + std::to_string(mainpid);
  struct stat st;
  EXPECT_NE(stat(name.c_str(), &st), 0);  // unlinked as soon as it was opened
  close_connection(s, ev);
}

TEST_F(Connections, NonBlockingPartialLineIsHeldBack) {
  std::string path = dir + "/fifo";
  // No fifo exists at this path yet, so making the connection creates it. The non-blocking open
  // for reading does not wait for a writer.
  s_object *o = make_connection(str(path), connection_mode("r", 0, ev), "r", s_fifo_class, ev);
  s_connection copy;
  as_s_connection(&copy, o, ev);
  s_connection *s = lookup_connection(&copy);
  ASSERT_NE(s, nullptr);
  // Has to follow the connection's open: a non-blocking open for writing fails on a fifo that has
  // no reader.
  int w = open(path.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(w, 0);
  ASSERT_EQ(write(w, "abc", 3), 3);
  EXPECT_EQ(con_get_line(s, 0, ev), nullptr);  // nothing whole yet
  // One more than the three bytes held back, so a nonzero value marks a partial line; it returns
  // to 0 once the line is complete.
  EXPECT_EQ(s->incomplete, 4);
  EXPECT_STREQ(s->put_back_ptr, "abc");
  ASSERT_EQ(write(w, "def\n", 4), 4);
  EXPECT_STREQ(con_get_line(s, 0, ev), "abcdef\n");
  EXPECT_EQ(s->incomplete, 0);
  close(w);
  close_connection(s, ev);
}
