// The session dump: the codes of dumped databases, the reader's checks of
// a dump file, and what the writer leaves out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/databases/db_table.h"
#include "core/databases/db_write.h"
#include "core/databases/lookup.h"
#include "core/databases/object_file.h"
#include "core/databases/reload.h"
#include "core/memory/alloc.h"
#include "db_support.h"

using dbtest::engine;

namespace {

// The numbers are copied into the object, so a temporary list will do; an empty list gives an
// object of length 0, which one damage case uses.
s_object *ints(std::vector<long> v) {
  s_object *x = alcvec(S_MODE_INTEGER, static_cast<long>(v.size()), engine());
  for (size_t i = 0; i < v.size(); i++) x->value.Long[i] = v[i];
  return x;
}

// Only the pointers are stored, not the characters, so each string must outlive the object. The
// string literals passed in this file do.
s_object *strs(std::vector<const char *> v) {
  s_object *x = alcvec(S_MODE_CHARACTER, static_cast<long>(v.size()), engine());
  for (size_t i = 0; i < v.size(); i++) x->value.Char[i] = const_cast<char *>(v[i]);
  return x;
}

s_object *list(long n) { return alcvec(S_MODE_LIST, n, engine()); }

// Writes the objects one after another, as the dump does.
void write_dump(const std::string &path, const std::vector<s_object *> &objs) {
  // ReaderChecksEachObject writes to one path again and again, and its last dump is the shortest.
  // Without O_TRUNC the tail of an earlier dump would stay behind the five objects and could
  // supply the missing sixth.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // A fatal assertion needs a function that returns void, and it leaves only this helper; the
  // calling test goes on.
  ASSERT_GE(fd, 0);
  for (s_object *o : objs) put_to_fd(o, fd, "dump", engine());
  ::close(fd);
}

// A well-formed dump of one (unused) index: eight objects.
std::vector<s_object *> good_dump() {
  // The order is the contract with the reader: codes, database ids, names, objects, indexes,
  // connections, sink files, task files. The sixth code is the one of the single index, and -1
  // there marks it unused; the -1 that opens the indexes object stands where a real dump has the
  // session position.
  return {ints({7, 0, 30, -1, 0, -1}), ints({0, 0}), strs({"", ""}), list(1), ints({-1, 0}),
          list(0), list(0), list(0)};
}

bool exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

}  // namespace

// Purpose and type together run from 0 to 6 * 7 + 5 = 47, one less than the step of 48 between
// slots, so a code splits in only one way. A ninth purpose or a seventh type would run into the
// next slot.
TEST(Reload, DumpCodesRoundTrip) {
  // worked out by hand from 96 + 48 * slot + 6 * purpose + type
  EXPECT_EQ(db_dump_code(-1, 0, 0), 48);
  // 96 + 48 * 0 + 6 * 1 + 4 = 106.
  EXPECT_EQ(db_dump_code(0, 1, 4), 106);
  EXPECT_EQ(db_dump_code(3, 7, 5), 96 + 144 + 42 + 5);
  for (long slot : {-1L, 0L, 1L, 2L, 49L, 1000L, 199999L})
    for (int purpose = 0; purpose < 8; purpose++)
      for (int type = 0; type < 6; type++) {
        long code = db_dump_code(slot, purpose, type);
        long s;
        int p, t;
        db_dump_decode(code, &s, &p, &t);
        EXPECT_EQ(s, slot);
        EXPECT_EQ(p, purpose);
        EXPECT_EQ(t, type);
        // Slot -1 gives the lowest codes, 48 to 95. Being positive, no code can be taken for the
        // -1 of an unused index.
        EXPECT_GT(code, 0);
      }
}

// reload_read reports failure by returning the message, and success by returning null. The
// directory does not exist either, so the open fails with ENOENT, whose system text ends the
// message.
TEST(Reload, MissingFileIsRefused) {
  engine();
  const char *msg = reload_read("/nonexistent-dir/__D1", engine());
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg, "S invoked with a reload file, \"/nonexistent-dir/__D1\", that can't be read: No such file or directory");
}

TEST(Reload, ReaderChecksEachObject) {
  engine();
  std::string dir = dbtest::scratch_dir();
  std::string path = dir + "/__D42";
  // each case damages one object of a good dump
  struct damage {
    // The position in good_dump() of the object to replace.
    int object;
    // A lambda without captures converts to this plain function pointer. The object is made only
    // when its case runs, not while the table is being built.
    s_object *(*make)();
    // A format with one %s, filled with the path of the dump.
    const char *message;
  } cases[] = {
      {0, [] { return ints({1, 2, 3, 4, 5}); }, "internal error: bad codes object on reload file \"%s\""},
      {0, [] { return list(6); }, "internal error: bad codes object on reload file \"%s\""},
      {1, [] { return ints({0, 0, 0}); }, "internal error: bad database id object on reload file \"%s\""},
      {2, [] { return ints({0, 0}); }, "internal error: bad names object on reload file \"%s\""},
      {2, [] { return strs({""}); }, "internal error: bad names object on reload file \"%s\""},
      {3, [] { return list(2); }, "internal error: bad databse objects on reload file \"%s\""},
      {4, [] { return ints({-1, 0, 3}); }, "internal error: bad stored database index on reload file \"%s\""},
      {4, [] { return ints({}); }, "internal error: bad stored database index on reload file \"%s\""},
      {5, [] { return ints({1}); }, "internal error: bad dump of connection objects on reload file \"%s\""},
      {6, [] { return strs({"x"}); }, "internal error: bad dump of sink files list on reload file \"%s\""},
      {7, [] { return ints({0}); }, "internal error: bad dump of task files list on reload file \"%s\""},
  };
  for (const damage &c : cases) {
    // Starting again from a good dump keeps the damage to one object, so the message can come only
    // from the check of that object.
    std::vector<s_object *> objs = good_dump();
    objs[static_cast<size_t>(c.object)] = c.make();
    write_dump(path, objs);
    const char *msg = reload_read(path.c_str(), engine());
    char want[512];
    std::snprintf(want, sizeof want, c.message, path.c_str());
    ASSERT_NE(msg, nullptr) << want;
    EXPECT_STREQ(msg, want);
    EXPECT_TRUE(exists(path)) << "a refused dump is left for inspection";
  }
  // a dump that ends early is refused at the first missing object
  std::vector<s_object *> objs = good_dump();
  // Objects 0 to 4 remain, so the connection list at position 5 is the first one missing. The
  // message is the same as for a connection list of the wrong kind.
  objs.resize(5);
  write_dump(path, objs);
  char want[512];
  std::snprintf(want, sizeof want, "internal error: bad dump of connection objects on reload file \"%s\"",
                path.c_str());
  const char *msg = reload_read(path.c_str(), engine());
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg, want);
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
}

// On success the reader leaves the objects in the reload_* globals, which the test then inspects,
// and removes the file; the directory is therefore empty when rmdir is called.
TEST(Reload, GoodDumpIsReadAndDeleted) {
  engine();
  std::string dir = dbtest::scratch_dir();
  std::string path = dir + "/__D43";
  write_dump(path, good_dump());
  EXPECT_EQ(reload_read(path.c_str(), engine()), nullptr);
  EXPECT_FALSE(exists(path));
  ASSERT_NE(reload_codes, nullptr);
  EXPECT_EQ(reload_codes->length, 6);
  EXPECT_EQ(reload_codes->value.Long[0], 7);
  EXPECT_EQ(reload_indexes->length, 2);
  ::rmdir(dir.c_str());
}

TEST(Reload, SessionOptionsAreNotDumped) {
  s_evaluator *ev = engine();
  // The session database belongs to the whole process, so it is set up only if nothing has done so
  // before.
  if (session_data_index == S_DB_NONE) init_session_db(ev);
  long s = ev->_thread_data_index;
  ASSERT_NE(db_entry(s), nullptr);
  s_object *opts = alcvec(S_MODE_LIST, 0, ev);
  // Both objects go into the same database, so a difference between them in the dump can come only
  // from the writer. The second shows that the session data is dumped at all.
  db_put_data(".Options", s, opts, ev);
  db_put_data("kept.here", s, ints({5}), ev);
  std::string dir = dbtest::scratch_dir();
  std::string path = dir + "/__D44";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  dump_for_reload(fd, ev);
  ::close(fd);
  // The removal has to follow the dump, or ".Options" would be absent for the wrong reason. It
  // also keeps both objects from staying in the session database for later tests.
  do_rm(".Options", s, 1, ev);
  do_rm("kept.here", s, 1, ev);
  ASSERT_EQ(reload_read(path.c_str(), ev), nullptr);
  // index 0 is the session data: its objects by name
  ASSERT_GE(reload_objects->length, 1);
  s_object *session = reload_objects->value.tree[0];
  ASSERT_EQ(session->mode, S_MODE_LIST);
  std::vector<std::string> names;
  // The list carries no separate vector of names; each element holds its own.
  for (long i = 0; i < session->length; i++) names.push_back(session->value.tree[i]->name);
  EXPECT_NE(std::find(names.begin(), names.end(), "kept.here"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), ".Options"), names.end());
  // the session position and the codes of its databases
  EXPECT_EQ(reload_indexes->value.Long[0], s);
  EXPECT_EQ(reload_codes->value.Long[0], db_attach_tags);
  long slot;
  int purpose, type;
  // Element 5 is the code of the first database, the place where good_dump() has its -1. Decoding
  // it must give back the live slot, purpose and type.
  db_dump_decode(reload_codes->value.Long[5], &slot, &purpose, &type);
  EXPECT_EQ(slot, s);
  EXPECT_EQ(purpose, db_entry(s)->purpose);
  EXPECT_EQ(type, db_entry(s)->type);
  EXPECT_EQ(reload_ids->value.Long[0], db_entry(s)->tag);
  // The name of the first database is at position 1 of the names, while its tag is at position 0
  // of the ids.
  EXPECT_STREQ(reload_names->value.Char[1], db_entry(s)->name);
  ::rmdir(dir.c_str());
}
