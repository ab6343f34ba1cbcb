// Raw input and output of vector data through connections, and moving a
// read position back by whole lines.
#include <gtest/gtest.h>

#include <complex>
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

// Moves vectors to and from files as raw bytes, and steps a read position back by whole lines. The
// fixture wraps both entry points: raw() sets the operation index and calls S_raw_io, while in()
// and out() open the file connections that done() closes. A written file is closed before it is
// opened for reading, so its bytes have left the stream. Expected results are worked out from byte
// counts, with 8 bytes to a number and 16 to a complex value.
extern "C" s_object *S_raw_io(s_object *call, s_object *args, s_evaluator *ev);
// With want_text 0 the result holds the new position in value.Long; with 1 it is a character
// vector of the text moved over.
extern "C" s_object *s_backup_lines(s_object *con, s_object *n, s_object *position, s_object *want_text);

#include "conn_fixture.h"

namespace {
struct ConnRaw : ConnFixture {
  s_object *num(double x) {
    s_object *v = alcvec(S_MODE_NUMERIC, 1, ev);
    v->value.Double[0] = x;
    return v;
  }
  // The order of the list matters and differs by operation: a read takes connection, template and
  // count, a write takes data and connection.
  s_object *args(std::initializer_list<s_object *> xs) {
    s_object *l = alcvec(S_MODE_LIST, static_cast<long>(xs.size()), ev);
    long i = 0;
    for (s_object *x : xs) l->value.tree[i++] = x;
    return l;
  }
  // The operation is not an argument but is picked by ev->_sys_index, which must be set before the
  // call: 0 reads, 1 writes.
  s_object *raw(long op, s_object *a) {
    ev->_sys_index = op;
    return S_raw_io(nullptr, a, ev);
  }
  void write_file(const std::string &path, const std::string &bytes) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  // Open connections: a name would be opened by the call and closed by an
  // exit action of the evaluator's frame (the S transcript covers that).
  s_object *in(const std::string &path) { return make_connection(str(path), 1, "r", s_file_class, ev); }
  s_object *out(const std::string &path) {
    return make_connection(str(path), connection_mode("w", 1, ev), "w", s_file_class, ev);
  }
  // Does nothing when the table no longer has the connection.
  void done(s_object *o) {
    s_connection copy;
    as_s_connection(&copy, o, ev);
    if (s_connection *s = lookup_connection(&copy)) close_connection(s, ev);
  }
  s_connection *open_read(const std::string &path) {
    s_object *o = in(path);
    s_connection copy;
    as_s_connection(&copy, o, ev);
    return lookup_connection(&copy);
  }
};
}  // namespace

TEST_F(ConnRaw, WrittenDataReadsBackByteForByte) {
  std::string path = dir + "/d.bin";
  s_object *x = alcvec(S_MODE_NUMERIC, 3, ev);
  // The -0.0 is why the check below uses memcmp: == would also accept 0.0, although the sign bit
  // differs.
  x->value.Double[0] = 1.5, x->value.Double[1] = -0.0, x->value.Double[2] = 1e300;
  s_object *z = alcvec(S_MODE_COMPLEX, 1, ev);
  reinterpret_cast<std::complex<double> *>(z->value.Char)[0] = {2, -3};
  s_object *w = out(path);
  EXPECT_EQ(raw(1, args({x, w})), blt_in_NULL);
  done(w);
  s_object *r = in(path);
  // An empty template with a negative count reads to the end of the file: 24 bytes make 3 numbers.
  // The template supplies only the mode.
  s_object *back = raw(0, args({r, alcvec(S_MODE_NUMERIC, 0, ev), num(-1)}));
  done(r);
  ASSERT_EQ(back->length, 3);
  EXPECT_EQ(std::memcmp(back->value.Double, x->value.Double, 24), 0);
  w = out(path);
  raw(1, args({z, w}));
  done(w);
  r = in(path);
  s_object *zb = raw(0, args({r, alcvec(S_MODE_COMPLEX, 0, ev), num(-1)}));
  done(r);
  ASSERT_EQ(zb->length, 1);
  EXPECT_EQ(reinterpret_cast<std::complex<double> *>(zb->value.Char)[0], std::complex<double>(2, -3));
  // the template's length counts when n is negative; a short file gives fewer
  r = in(path);
  s_object *two = raw(0, args({r, alcvec(S_MODE_INTEGER, 2, ev), num(-1)}));
  EXPECT_EQ(two->length, 2);
  done(r);
  r = in(path);
  s_object *few = raw(0, args({r, alcvec(S_MODE_NUMERIC, 0, ev), num(5)}));
  EXPECT_EQ(few->length, 2);  // 16 bytes hold 2 numbers of the 5 asked
  done(r);
}

TEST_F(ConnRaw, SizesNotAMultipleAndPushBackFirst) {
  std::string path = dir + "/twenty.bin";
  std::string bytes(20, '\0');
  for (int i = 0; i < 20; i++) bytes[i] = static_cast<char>('a' + i);
  write_file(path, bytes);
  s_object *r0 = in(path);
  s_object *v = raw(0, args({r0, alcvec(S_MODE_NUMERIC, 0, ev), num(-1)}));
  done(r0);
  ASSERT_EQ(v->length, 2);  // 20 bytes: 2 numbers, the last 4 bytes lost
  EXPECT_EQ(std::memcmp(v->value.Char, bytes.data(), 16), 0);

  std::string big(40, '\0');
  for (int i = 0; i < 40; i++) big[i] = static_cast<char>('A' + i);
  write_file(path, big);
  s_connection *c = open_read(path);
  ASSERT_NE(c, nullptr);
  // The first 0 adds no newline. A 17th byte would shift every number after the first two.
  push_back_text("0123456789abcdef", c, 0, 0, ev);
  s_object *o = connection_to_object(c);
  // Five numbers need 40 bytes: 16 come from the push-back text and 24 from the file, whose last
  // 16 bytes stay unread.
  s_object *r = raw(0, args({o, alcvec(S_MODE_NUMERIC, 0, ev), num(5)}));
  ASSERT_EQ(r->length, 5);
  EXPECT_EQ(std::memcmp(r->value.Char, "0123456789abcdef", 16), 0);  // two from the push-back text
  EXPECT_EQ(std::memcmp(reinterpret_cast<char *>(r->value.Char) + 16, big.data(), 24), 0);     // three from the file
  EXPECT_EQ(c->put_back_len, 0);
  close_connection(c, ev);
}

TEST_F(ConnRaw, OnlyAtomicModesMoveAndIndexesAreChecked) {
  std::string path = dir + "/x.bin";
  write_file(path, std::string(16, 'x'));
  s_object *r = in(path);
  for (long mode : {S_MODE_CHARACTER, S_MODE_LIST}) {
    EXPECT_THROW(raw(0, args({r, alcvec(mode, 0, ev), num(-1)})), s_unwind) << mode;
    EXPECT_THROW(raw(1, args({alcvec(mode, 1, ev), r})), s_unwind) << mode;
  }
  // Index 2 is neither read nor write, so it is refused even with an empty argument list.
  EXPECT_THROW(raw(2, args({})), s_unwind);
  done(r);
}

TEST_F(ConnRaw, MovingBackByLines) {
  std::string path = dir + "/lines.txt";
  std::string longline(9000, 'z');
  write_file(path, "first\nsecond\n" + longline + "\nlast\n");
  s_connection *c = open_read(path);
  ASSERT_NE(c, nullptr);
  s_object *o = connection_to_object(c);
  // "first\n" is 6 bytes and "second\n" is 7, so the long line starts at 13. It takes 9000 bytes
  // and a newline, so the last line starts at 13 + 9001 = 9014.
  long start_long = 13, start_last = 13 + 9001;
  // A count of 0 goes to the start of the line holding pos: 3 gives 0, while 6 is already a line
  // start and stays. Each further count goes back one line, so 2 from 9014 passes 13 and lands on
  // 6. Asking for more lines than there are stops at 0.
  struct {
    long n, pos, want;
  } cases[] = {{0, 6, 6},   {1, 6, 0},    {0, 3, 0},  {1, 13, 6},
               {0, start_last + 2, start_last}, {1, start_last, start_long},  // crossing a 9000-byte line
               {2, start_last, 6}, {5, start_last, 0}};
  for (auto &k : cases) {
    s_object *r = s_backup_lines(o, num(k.n), num(k.pos), num(0));
    EXPECT_EQ(r->value.Long[0], k.want) << k.n << " " << k.pos;
  }
  // One line back from 13 is offset 6, so the text is the second line with its newline.
  s_object *t = s_backup_lines(o, num(1), num(13), num(1));
  ASSERT_EQ(t->mode, S_MODE_CHARACTER);
  EXPECT_STREQ(t->value.Char[0], "second\n");
  EXPECT_STREQ(con_get_line(c, 0, ev), "second\n");  // reading goes on from the new position
  close_connection(c, ev);
}
