// Describing connections, and dumping open connections and sinks then
// rebuilding them as a reloaded session does: the dumped streams are
// closed (as they would be by re-executing the engine) and the reload must
// reopen them under the same tags at the same positions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/builtins/lists.h"
#include "core/connections/connection.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/options.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/refcount.h"

extern "C" void set_std_connection(long which, s_connection *con, s_connection *out, int opened_here, s_evaluator *ev);

#include "conn_fixture.h"

namespace {
struct ConnDump : ConnFixture {
  void write_file(const std::string &path, const char *text) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_EQ(write(fd, text, std::strlen(text)), static_cast<ssize_t>(std::strlen(text)));
    close(fd);
  }
  std::string read_file(const std::string &path) {
    std::string out;
    FILE *f = fopen(path.c_str(), "r");
    if (!f) return "<missing>";
    int c;
    while ((c = fgetc(f)) != EOF) out += static_cast<char>(c);
    fclose(f);
    return out;
  }
  s_connection *saved(s_object *obj) {
    s_connection copy;
    as_s_connection(&copy, obj, ev);
    return lookup_connection(&copy);
  }
  s_object *file(const std::string &path, const char *mode) {
    return make_connection(str(path), connection_mode(mode, 1, ev), mode, s_file_class, ev);
  }
  // The data of a (possibly named) vector.
  s_object *data(s_object *v) { return v->mode == S_MODE_LIST && !v->Class ? v : x_data_slot(v, nullptr, ev); }
  std::string text(s_object *v, long i) { return data(v)->value.Char[i]; }
  s_object *component(s_object *list, long i) { return data(list)->value.tree[i]; }
  long element(s_object *v, long i) { return data(v)->value.Long[i]; }
};
}  // namespace

TEST_F(ConnDump, DescriptionOfANeverOpenedConnection) {
  s_object *o = make_basic_connection(s_file_class, "", ev);
  s_connection c;
  as_s_connection(&c, o, ev);
  s_object *d = con_describe(&c);
  ASSERT_EQ(data(d)->length, 1);  // no direction has a tag or a stream
  s_object *s = component(d, 0);
  ASSERT_EQ(data(s)->length, 9);
  const char *want[9] = {"", "file", "<NO MODE>", "ffffffff", "Closed", "Ready", "Close", "Current", "Non-Block"};
  for (int i = 0; i < 9; i++) EXPECT_EQ(text(s, i), want[i]) << i;
  c.pid = 4242;  // a record from another process
  EXPECT_EQ(text(component(con_describe(&c), 0), 7), "Old(4242)");
}

TEST_F(ConnDump, DescriptionOfOpenConnections) {
  std::string path = dir + "/out.txt";
  s_connection *w = saved(file(path, "w"));
  ASSERT_NE(w, nullptr);
  ok_puts("hello", w->wfile, ev);
  s_object *d = con_describe(w);
  ASSERT_EQ(data(d)->length, 2);  // description and the write side
  s_object *s = component(d, 0);
  EXPECT_EQ(text(s, 0), path);
  EXPECT_EQ(text(s, 2), "w");
  EXPECT_EQ(text(s, 3), "242");
  EXPECT_EQ(text(s, 4), "Write");
  EXPECT_EQ(text(s, 8), "Truncate");
  s_object *wside = component(d, 1);
  EXPECT_EQ(element(wside, 0), w->wfd);
  EXPECT_EQ(element(wside, 1), w->wtag);
  EXPECT_EQ(element(wside, 2), 5);  // the stream's own offset while it serves writing
  close_connection(w, ev);

  // the kind of input and output, from the mode word's bits
  s_connection c = *new_s_connection(ev);
  struct {
    long mode;
    const char *io;
  } cases[] = {{0x1, "Read only"}, {0x0, "None"}, {0x202, "Truncate"}, {0xa02, "Non-Block"}, {0x402, "Append"},
               {0x802, "NB & Append"}};
  for (auto &k : cases) {
    c.mode = k.mode;
    EXPECT_EQ(text(component(con_describe(&c), 0), 8), k.io) << k.mode;
  }

  // a text connection reads without a descriptor
  s_object *tc = create_textConnection(str("line"));
  s_connection *t = saved(tc);
  ASSERT_NE(t, nullptr);
  d = con_describe(t);
  ASSERT_EQ(data(d)->length, 2);
  EXPECT_EQ(text(component(d, 0), 1), "textConnection");
  EXPECT_EQ(text(component(d, 0), 5), "Never");
  EXPECT_EQ(element(component(d, 1), 0), -1);
  EXPECT_EQ(element(component(d, 1), 1), t->rtag);
  close_connection(t, ev);
}

TEST_F(ConnDump, DumpedConnectionsReopenAtTheirPositions) {
  std::string in = dir + "/in.txt", out = dir + "/out.txt", both = dir + "/both.txt";
  write_file(in, "one\ntwo\nthree\n");
  write_file(both, "abc\ndef\n");
  s_connection *r = saved(file(in, "r"));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(con_get_line(r, 0, ev), "one\n");
  s_connection *w = saved(file(out, "w"));
  ASSERT_NE(w, nullptr);
  ok_puts("first\n", w->wfile, ev);
  s_connection *rw = saved(file(both, "r+"));
  ASSERT_NE(rw, nullptr);
  EXPECT_STREQ(con_get_line(rw, 0, ev), "abc\n");
  ASSERT_TRUE(ok_for_write(rw, 1, 0, ev));
  ok_puts("ghi\n", rw->wfile, ev);  // written at the end; reading stays after "abc"
  s_connection *t = saved(create_textConnection(str("x")));
  ASSERT_NE(t, nullptr);
  push_back_text("pending 1", t, 1, 0, ev);
  EXPECT_EQ(S_get_char(t, ev), 'x');  // the rest of the text is still pending
  int tags[4] = {r->rtag, w->wtag, rw->rtag, t->rtag};

  s_object *dump = connections_for_dump();
  set_perm_ref(dump, cons_frame, ev);
  ASSERT_EQ(dump->length, 4);  // the standard connections are not dumped
  s_object *pair = nullptr;
  for (long i = 0; i < dump->length; i++)
    if (!is_connection(component(dump, i), ev)) pair = component(dump, i);
  ASSERT_NE(pair, nullptr);  // the text connection with its pending text
  EXPECT_EQ(text(component(pair, 1), 0), "\npending 1\n");
  s_object *pair_tags = alcvec(S_MODE_INTEGER, 2, ev);
  pair_tags->value.Long[0] = connection_tag;
  pair_tags->value.Long[1] = max_tag_fd;

  // the old session ends: its descriptors are gone
  for (s_connection *s : {r, w, rw, t}) close_connection(s, ev);
  for (int tag : tags) ASSERT_EQ(connection_table_entry(tag), nullptr);

  reload_connections(dump, pair_tags, ev);
  s_connection *r2 = connection_table_entry(tags[0]);
  s_connection *w2 = connection_table_entry(tags[1]);
  s_connection *rw2 = connection_table_entry(tags[2]);
  s_connection *t2 = connection_table_entry(tags[3]);
  ASSERT_TRUE(r2 && w2 && rw2 && t2);
  EXPECT_EQ(fd_tags[r2->rfd], tags[0]);
  EXPECT_STREQ(con_get_line(r2, 0, ev), "two\n");
  ok_puts("second\n", w2->wfile, ev);
  ok_flush(w2->wfile, ev);
  EXPECT_EQ(read_file(out), "first\nsecond\n");  // not truncated by the reload
  EXPECT_STREQ(con_get_line(rw2, 0, ev), "def\n");
  EXPECT_STREQ(con_get_line(rw2, 0, ev), "ghi\n");
  EXPECT_STREQ(con_get_line(t2, 0, ev), "\n");
  EXPECT_STREQ(con_get_line(t2, 0, ev), "pending 1\n");
  EXPECT_EQ(con_get_line(t2, 0, ev), nullptr);
  EXPECT_GE(connection_tag, tags[3]);  // no tag is handed out twice
  EXPECT_GT(next_fd_tag(-1, ev), tags[3]);
  for (s_connection *s : {r2, w2, rw2, t2}) close_connection(s, ev);
}

TEST_F(ConnDump, AConnectionThatCannotBeReopenedIsDropped) {
  std::string gone = dir + "/gone.txt";
  write_file(gone, "a\n");
  s_connection *r = saved(file(gone, "r"));
  ASSERT_NE(r, nullptr);
  int tag = r->rtag;
  s_object *dump = connections_for_dump();
  set_perm_ref(dump, cons_frame, ev);
  close_connection(r, ev);
  unlink(gone.c_str());
  reload_connections(dump, nullptr, ev);
  EXPECT_EQ(connection_table_entry(tag), nullptr);  // never entered under its old tag
}

// The tag table size and tag counter of a damaged dump: a size no
// descriptor of this process can reach, or a counter beyond the tags'
// range, is passed over (the table is not grown to it); a size within the
// descriptor limit still grows the table.
TEST_F(ConnDump, ADumpedTagTableBeyondTheDescriptorsIsNotMade) {
  struct rlimit rl;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
  long before = max_tag_fd;
  int counter = connection_tag;
  s_object *empty = alcvec(S_MODE_LIST, 0, ev);
  for (long size : {1L << 32, 1L << 40, static_cast<long>(rl.rlim_cur) + 1}) {
    s_object *pair = alcvec(S_MODE_INTEGER, 2, ev);
    pair->value.Long[0] = 1L << 33;
    pair->value.Long[1] = size;
    reload_connections(empty, pair, ev);
    EXPECT_EQ(max_tag_fd, before) << size;
    EXPECT_EQ(connection_tag, counter) << size;
  }
  if (static_cast<long>(rl.rlim_cur) > before + 10) {
    s_object *pair = alcvec(S_MODE_INTEGER, 2, ev);
    pair->value.Long[0] = counter + 5;
    pair->value.Long[1] = before + 10;
    reload_connections(empty, pair, ev);
    EXPECT_GE(max_tag_fd, before + 10);
    EXPECT_EQ(connection_tag, counter + 5);
  }
}

TEST_F(ConnDump, SinksAreDumpedAndPushedBackInOrder) {
  std::string a = dir + "/a.txt", b = dir + "/b.txt";
  s_connection *ca = saved(file(a, "w"));
  s_connection *cb = saved(file(b, "w"));
  ASSERT_TRUE(ca && cb);
  set_std_connection(1, ca, nullptr, 1, ev);
  set_std_connection(1, cb, nullptr, 0, ev);
  s_object *sinks = sinks_for_dump(ev);
  set_perm_ref(sinks, cons_frame, ev);
  ASSERT_EQ(sinks->length, 6);
  s_object *tags = component(sinks, 2), *flags = component(sinks, 3);
  ASSERT_EQ(tags->length, 2);
  EXPECT_EQ(tags->value.Long[0], cb->wtag);  // top of the stack first
  EXPECT_EQ(tags->value.Long[1], ca->wtag);
  EXPECT_EQ(flags->value.Long[0], 0);
  EXPECT_EQ(flags->value.Long[1], 1);
  EXPECT_EQ(component(sinks, 0)->length, 0);
  EXPECT_EQ(component(sinks, 4)->length, 0);
  set_std_connection(1, nullptr, nullptr, 0, ev);
  set_std_connection(1, nullptr, nullptr, 0, ev);  // closes a, opened by its sink
  EXPECT_EQ(ev->_save_streams[1]->next, nullptr);

  ca = saved(file(a, "a"));  // the connections are open again under their tags
  ASSERT_NE(ca, nullptr);
  tags->value.Long[1] = ca->wtag;
  reload_sinks_from(sinks, ev);
  ASSERT_NE(ev->_save_streams[1]->next, nullptr);
  EXPECT_EQ(ev->_standard_connections[1], cb);  // the sink in effect before is in effect again
  EXPECT_EQ(ev->_save_streams[1]->next->con->wtag, ca->wtag);
  EXPECT_EQ(ev->_save_streams[1]->next->opened_here, 1);
  set_std_connection(1, nullptr, nullptr, 0, ev);
  set_std_connection(1, nullptr, nullptr, 0, ev);
  close_connection(cb, ev);

  tags->value.Long[0] = 999999;  // a tag no connection has
  EXPECT_EXIT(reload_sinks_from(sinks, ev), testing::ExitedWithCode(1),
              "internal error: expected connection for reloading output sinks not found");
  s_object *bad = alcvec(S_MODE_LIST, 2, ev);
  bad->value.tree[0] = alcvec(S_MODE_INTEGER, 0, ev);
  bad->value.tree[1] = alcvec(S_MODE_LOGICAL, 0, ev);
  EXPECT_THROW(reload_sinks_from(bad, ev), s_unwind);
}

TEST_F(ConnDump, StartUpRebuildsWhatTheDumpReaderKept) {
  std::string path = dir + "/kept.txt";
  write_file(path, "1\n2\n");
  s_connection *r = saved(file(path, "r"));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(con_get_line(r, 0, ev), "1\n");
  int tag = r->rtag;
  reload_con_objects = connections_for_dump();
  set_perm_ref(reload_con_objects, cons_frame, ev);
  reload_sinks_list = sinks_for_dump(ev);
  set_perm_ref(reload_sinks_list, cons_frame, ev);
  close_connection(r, ev);
  reload_dumped_connections(ev);
  reload_con_objects = reload_sinks_list = nullptr;
  s_connection *back = connection_table_entry(tag);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(con_get_line(back, 0, ev), "2\n");
  EXPECT_EQ(ev->_save_streams[1]->next, nullptr);  // no sinks were dumped
  close_connection(back, ev);
}

TEST_F(ConnDump, ASurvivingDescriptorIsUsedAgain) {
  std::string path = dir + "/kept.txt";
  write_file(path, "1\n2\n");
  s_connection *r = saved(file(path, "r"));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(con_get_line(r, 0, ev), "1\n");
  int tag = r->rtag;
  long fd = r->rfd;
  s_object *dump = connections_for_dump();
  set_perm_ref(dump, cons_frame, ev);
  connection_table_remove(tag);  // the record is gone, its descriptor still open
  reload_connections(dump, nullptr, ev);
  s_connection *back = connection_table_entry(tag);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->rfd, fd);
  EXPECT_STREQ(con_get_line(back, 0, ev), "2\n");  // at the dumped position, not the descriptor's
  close_connection(back, ev);
}
