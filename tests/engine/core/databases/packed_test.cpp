// The packed object file "__Objects": table sizes, the writer, attaching
// it, look-ups and removal, each checked against an independent reader
// (packed.py, written from the file layout).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/databases/db_read.h"
#include "core/databases/db_table.h"
#include "core/databases/db_write.h"
#include "core/databases/lookup.h"
#include "core/databases/packed_objects.h"
#include "core/databases/positions.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "db_support.h"

namespace {

std::string packed_py(const std::string &args) {
  std::string cmd = "/usr/bin/python3 " VOREL_SOURCE_DIR "/tests/engine/core/databases/packed.py " + args;
  FILE *p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

s_object *chars(const std::vector<const char *> &t, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_CHARACTER, static_cast<long>(t.size()), ev);
  for (size_t i = 0; i < t.size(); i++) v->value.Char[i] = const_cast<char *>(t[i]);
  return v;
}

s_object *named(s_object *x, const char *name) {
  x->name = const_cast<char *>(name);
  return x;
}

// Detaches the search position that holds a slot.
void detach_slot(long slot, s_evaluator *ev) {
  for (long i = 0; i < ev->_end_search_data; i++)
    if (ev->_search_data_index[i] == slot) {
      detach_position(i + 1, ev);
      return;
    }
  FAIL() << "slot " << slot << " is not on the search list";
}

}  // namespace

TEST(PackedObjects, TableSizes) {
  EXPECT_EQ(objects_table_size(5), 17);
  EXPECT_EQ(objects_table_size(6), 19);    // smallest prime not below 18
  EXPECT_EQ(objects_table_size(100), 307); // not below 300
}

TEST(PackedObjects, WrittenReadAndRemovedAgreeWithIndependentReader) {
  s_evaluator *ev = dbtest::engine();
  std::string dir = dbtest::scratch_dir();
  std::string data = dir + "/.Data";
  mkdir(data.c_str(), 0777);
  mkdir((data + "/__Meta").c_str(), 0777);
  std::string path = data + "/__Objects";
  // names with an alias written twice (one image, two entries) and enough
  // entries for slots to collide
  std::vector<const char *> names = {"alpha", "beta", "gamma", "beta", "x1", "x2", "x3", "x4", "x5", "x6"};
  std::vector<const char *> aliases = {"alpha", "beta", "gamma", "beta2", "x1", "x2", "x3", "x4", "x5", "x6"};
  s_object *objs = alcvec(S_MODE_LIST, static_cast<long>(names.size()), ev);
  for (size_t i = 0; i < names.size(); i++) {
    s_object *v = alcvec(S_MODE_NUMERIC, static_cast<long>(i) + 1, ev);
    for (long k = 0; k <= static_cast<long>(i); k++) v->value.Double[k] = static_cast<double>(i) + 0.5 * k;
    objs->value.tree[i] = named(v, names[i]);
  }
  objs->value.tree[1] = named(STRING_VECTOR("b", ev), "beta");
  objs->value.tree[3] = objs->value.tree[1];
  put_objects(chars(names, ev), chars(aliases, ev), objs, path.c_str(), ev);
  EXPECT_EQ(packed_py("table " + path), "31 10");  // 30 -> 31 slots
  EXPECT_EQ(packed_py("names " + path), "alpha\nbeta\nbeta2\ngamma\nx1\nx2\nx3\nx4\nx5\nx6");
  // the alias shares beta's image
  EXPECT_EQ(packed_py("get " + path + " beta2"), packed_py("get " + path + " beta"));

  long slot = attach_directory(dir.c_str(), "packed", 2, ev);
  s_db_entry *d = db_entry(slot);
  ASSERT_NE(d->object_map, nullptr);
  for (const char *nm : aliases) {
    s_object *v = read_in_db(make_name(nm, ev), slot, 1, 0, ev);
    ASSERT_NE(v, nullptr) << nm;
    EXPECT_EQ(dbtest::describe(v), packed_py(std::string("get ") + path + " " + nm)) << nm;
  }
  EXPECT_EQ(read_in_db(make_name("nonesuch", ev), slot, 1, 0, ev), nullptr);
  // the object names of the database are those of the file
  s_object *on = db_names(slot, ev);
  EXPECT_EQ(on->length, 10);

  // removal: the entry's image offset and the live count change in the file
  EXPECT_TRUE(do_rm("gamma", slot, 0, ev));
  EXPECT_EQ(packed_py("table " + path), "31 9");
  EXPECT_EQ(packed_py("get " + path + " gamma"), "absent");
  EXPECT_EQ(read_in_db(make_name("gamma", ev), slot, 1, 0, ev), nullptr);
  // an object stored since the boot gets a file of its own, read first
  db_put_data("alpha", slot, NUMERIC_VECTOR(ev, 42), ev);
  s_object *a = read_in_db(make_name("alpha", ev), slot, 1, 0, ev);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value.Double[0], 42);
  detach_slot(slot, ev);
  // attached again, the removal holds and the other names are there
  slot = attach_directory(dir.c_str(), "packed", 2, ev);
  EXPECT_EQ(read_in_db(make_name("gamma", ev), slot, 1, 0, ev), nullptr);
  EXPECT_NE(read_in_db(make_name("x6", ev), slot, 1, 0, ev), nullptr);
  detach_slot(slot, ev);
}

TEST(PackedObjects, DamagedFileIsRefused) {
  s_evaluator *ev = dbtest::engine();
  std::string dir = dbtest::scratch_dir();
  mkdir((dir + "/.Data").c_str(), 0777);
  mkdir((dir + "/.Data/__Meta").c_str(), 0777);
  FILE *f = std::fopen((dir + "/.Data/__Objects").c_str(), "w");
  std::fputs("this is not an object file at all, just text that is long enough", f);
  std::fclose(f);
  testing::internal::CaptureStderr();
  EXPECT_THROW(attach_directory(dir.c_str(), "bad", 2, ev), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Not an S object"), std::string::npos) << err;
}

// A map whose length claims more slots than the file holds is refused,
// also where eight bytes a slot would wrap round to a small byte total.
TEST(PackedObjects, SlotCountBeyondTheFileIsRefused) {
  s_evaluator *ev = dbtest::engine();
  for (const char *length : {"100000", "2305843009213693953", "4611686018427387905", "9223372036854775807"}) {
    std::string dir = dbtest::scratch_dir();
    mkdir((dir + "/.Data").c_str(), 0777);
    mkdir((dir + "/.Data/__Meta").c_str(), 0777);
    std::string path = dir + "/.Data/__Objects";
    std::vector<const char *> names = {"a", "b"};
    s_object *objs = alcvec(S_MODE_LIST, 2, ev);
    for (size_t i = 0; i < names.size(); i++) objs->value.tree[i] = named(NUMERIC_VECTOR(ev, 1.0 * i), names[i]);
    put_objects(chars(names, ev), nullptr, objs, path.c_str(), ev);
    packed_py(std::string("setlength ") + path + " " + length);
    testing::internal::CaptureStderr();
    EXPECT_THROW(attach_directory(dir.c_str(), "long", 2, ev), s_unwind) << length;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Not an S object"), std::string::npos) << length << ": " << err;
  }
}

// An image of the packed file gets the shape checks of an object file of
// its own: a function whose body is a call without its function is refused
// when read, before anything can call it.
TEST(PackedObjects, ImageOfABadShapeIsRefusedWhenRead) {
  s_evaluator *ev = dbtest::engine();
  std::string dir = dbtest::scratch_dir();
  mkdir((dir + "/.Data").c_str(), 0777);
  mkdir((dir + "/.Data/__Meta").c_str(), 0777);
  std::string path = dir + "/.Data/__Objects";
  s_object *f = alcvec(S_MODE_FUNCTION, 1, ev);
  f->value.tree[0] = alcvec(S_MODE_CALL, 0, ev);
  std::vector<const char *> names = {"f", "ok"};
  s_object *objs = alcvec(S_MODE_LIST, 2, ev);
  objs->value.tree[0] = named(f, "f");
  objs->value.tree[1] = named(NUMERIC_VECTOR(ev, 2.5), "ok");
  put_objects(chars(names, ev), nullptr, objs, path.c_str(), ev);
  long slot = attach_directory(dir.c_str(), "shapes", 2, ev);
  testing::internal::CaptureStderr();
  EXPECT_THROW(read_in_db(make_name("f", ev), slot, 1, 0, ev), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("a call without a function"), std::string::npos) << err;
  s_object *ok = read_in_db(make_name("ok", ev), slot, 1, 0, ev);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->value.Double[0], 2.5);
  detach_slot(slot, ev);
}

// A FIFO in the place of "__Objects" is refused at once: opening it must
// not wait for a writer that never comes.
TEST(PackedObjects, FifoInItsPlaceIsRefusedWithoutWaiting) {
  s_evaluator *ev = dbtest::engine();
  std::string dir = dbtest::scratch_dir();
  mkdir((dir + "/.Data").c_str(), 0777);
  mkdir((dir + "/.Data/__Meta").c_str(), 0777);
  ASSERT_EQ(mkfifo((dir + "/.Data/__Objects").c_str(), 0600), 0);
  alarm(20);  // a blocking open would hang the test: end it instead
  testing::internal::CaptureStderr();
  EXPECT_THROW(attach_directory(dir.c_str(), "fifo", 2, ev), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  alarm(0);
  EXPECT_NE(err.find("Not an S object (not a regular file)"), std::string::npos) << err;
}

// The live count at the file's start is what attaching trusts; slots that
// hold another number of names (a damaged count, or a file an older writer
// made counting a name given twice) are warned of, and the names are
// those the slots hold.  A file whose count and slots agree gives no
// warning.
TEST(PackedObjects, CountTheSlotsDoNotBearOutIsWarnedOf) {
  s_evaluator *ev = dbtest::engine();
  struct packed_case {
    const char *live;     // the count written over the file's, or null
    const char *table;    // "S live" by the independent reader
    const char *warning;  // expected text, or null for none
  };
  const packed_case cases[] = {
      {"4", "17 4", "inconsistent objects table for database damaged: expected 4 entries in data table, found 3"},
      {"2", "17 2", "inconsistent objects table for database damaged: expected 2 entries in data table, found 3"},
      {nullptr, "17 3", nullptr},
  };
  for (const packed_case &pc : cases) {
    std::string dir = dbtest::scratch_dir();
    mkdir((dir + "/.Data").c_str(), 0777);
    mkdir((dir + "/.Data/__Meta").c_str(), 0777);
    std::string path = dir + "/.Data/__Objects";
    std::vector<const char *> names = {"a", "b", "c"};
    s_object *objs = alcvec(S_MODE_LIST, static_cast<long>(names.size()), ev);
    for (size_t i = 0; i < names.size(); i++) objs->value.tree[i] = named(NUMERIC_VECTOR(ev, 1.0 * i), names[i]);
    put_objects(chars(names, ev), nullptr, objs, path.c_str(), ev);
    if (pc.live) packed_py("setlive " + path + " " + pc.live);
    EXPECT_EQ(packed_py("table " + path), pc.table);
    EXPECT_EQ(packed_py("names " + path), "a\nb\nc");
    long warnings = n_session_warnings;
    testing::internal::CaptureStderr();
    long slot = attach_directory(dir.c_str(), pc.warning ? "damaged" : "whole", 2, ev);
    std::string err = testing::internal::GetCapturedStderr();
    if (pc.warning) {
      EXPECT_EQ(n_session_warnings, warnings + 1);
      EXPECT_NE(err.find(pc.warning), std::string::npos) << err;
    } else {
      EXPECT_EQ(n_session_warnings, warnings);
      EXPECT_EQ(err.find("inconsistent"), std::string::npos) << err;
    }
    s_object *on = db_names(slot, ev);
    std::vector<std::string> got(on->value.Char, on->value.Char + on->length);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
    detach_slot(slot, ev);
  }
}

// A name (or an alias) given twice is one entry of the file, holding the
// last value given: the count agrees with the slots, so the attach warns
// of nothing, and the value is the last one after a detach and an attach.
TEST(PackedObjects, NameGivenTwiceIsOneEntryWithTheLastValue) {
  s_evaluator *ev = dbtest::engine();
  struct twice_case {
    std::vector<const char *> names, aliases;  // no aliases: the names
    const char *table;                         // "S live" by the independent reader
    const char *listed;                        // the live names, sorted
    std::vector<std::pair<const char *, double>> values;  // alias and the value it must give
  };
  const twice_case cases[] = {
      {{"a", "b", "a", "c"}, {}, "17 3", "a\nb\nc", {{"a", 2}, {"b", 1}, {"c", 3}}},
      {{"a", "a", "a"}, {}, "17 1", "a", {{"a", 2}}},
      // an alias given twice names the last object given under it
      {{"x", "y", "z"}, {"p", "q", "p"}, "17 2", "p\nq", {{"p", 2}, {"q", 1}}},
      // a name given twice under two aliases: both give its last value
      {{"x", "x"}, {"p", "q"}, "17 2", "p\nq", {{"p", 1}, {"q", 1}}},
      // six entries once a name given twice is counted once: 19 slots
      {{"a", "b", "c", "d", "e", "f", "a"}, {}, "19 6", "a\nb\nc\nd\ne\nf", {{"a", 6}, {"f", 5}}},
  };
  for (const twice_case &tc : cases) {
    std::string dir = dbtest::scratch_dir();
    mkdir((dir + "/.Data").c_str(), 0777);
    mkdir((dir + "/.Data/__Meta").c_str(), 0777);
    std::string path = dir + "/.Data/__Objects";
    s_object *objs = alcvec(S_MODE_LIST, static_cast<long>(tc.names.size()), ev);
    for (size_t i = 0; i < tc.names.size(); i++)
      objs->value.tree[i] = named(NUMERIC_VECTOR(ev, 1.0 * i), tc.names[i]);
    put_objects(chars(tc.names, ev), tc.aliases.empty() ? nullptr : chars(tc.aliases, ev), objs, path.c_str(), ev);
    EXPECT_EQ(packed_py("table " + path), tc.table);
    EXPECT_EQ(packed_py("names " + path), tc.listed);
    for (auto &[alias, value] : tc.values)
      EXPECT_EQ(packed_py("get " + path + " " + alias), dbtest::describe(NUMERIC_VECTOR(ev, value))) << alias;
    for (int round = 0; round < 2; round++) {
      long warnings = n_session_warnings;
      testing::internal::CaptureStderr();
      long slot = attach_directory(dir.c_str(), "twice", 2, ev);
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(n_session_warnings, warnings) << err;
      EXPECT_EQ(err.find("inconsistent"), std::string::npos) << err;
      for (auto &[alias, value] : tc.values) {
        s_object *v = read_in_db(make_name(alias, ev), slot, 1, 0, ev);
        ASSERT_NE(v, nullptr) << alias;
        ASSERT_EQ(v->length, 1) << alias;
        EXPECT_EQ(v->value.Double[0], value) << alias << " round " << round;
      }
      detach_slot(slot, ev);
    }
  }
}

// A write that fails part way (here: an object whose name is not the one
// the list gives) leaves no file behind.
TEST(PackedObjects, FailedWriteLeavesNoFile) {
  s_evaluator *ev = dbtest::engine();
  std::string dir = dbtest::scratch_dir();
  std::string path = dir + "/__Objects";
  s_object *objs = alcvec(S_MODE_LIST, 2, ev);
  objs->value.tree[0] = named(NUMERIC_VECTOR(ev, 1.0), "first");
  objs->value.tree[1] = named(NUMERIC_VECTOR(ev, 2.0), "other");
  testing::internal::CaptureStderr();
  EXPECT_THROW(put_objects(chars({"first", "second"}, ev), nullptr, objs, path.c_str(), ev), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error in symbolic dump for __Objects: expected name \"second\", found \"other\""),
            std::string::npos)
      << err;
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "a partial " << path << " is left";
}

namespace {

// The mappings of this process whose file's path holds `part`.
long mappings_of(const std::string &part) {
  FILE *f = std::fopen("/proc/self/maps", "r");
  if (!f) return -1;
  long n = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, f))
    if (std::strstr(line, part.c_str())) n++;
  std::fclose(f);
  return n;
}

}  // namespace

// An attach that fails after the packed file is mapped (a warning made an
// error by options(warn = 2): a damaged count, a name another database
// has) gives the mapping back; repeated, it leaves no mapping behind.
TEST(PackedObjects, FailedAttachLeavesNoMapping) {
  s_evaluator *ev = dbtest::engine();
  auto packed_dir = [&](const char *damaged_count) {
    std::string dir = dbtest::scratch_dir();
    mkdir((dir + "/.Data").c_str(), 0777);
    mkdir((dir + "/.Data/__Meta").c_str(), 0777);
    std::string path = dir + "/.Data/__Objects";
    s_object *objs = alcvec(S_MODE_LIST, 1, ev);
    objs->value.tree[0] = named(NUMERIC_VECTOR(ev, 1.5), "only");
    put_objects(chars({"only"}, ev), nullptr, objs, path.c_str(), ev);
    if (damaged_count) packed_py(std::string("setlive ") + path + " " + damaged_count);
    return dir;
  };
  std::string damaged = packed_dir("2"), whole = packed_dir(nullptr), other = packed_dir(nullptr);
  long other_slot = attach_directory(other.c_str(), "taken", 2, ev);
  long level = ev->_S_options->S_warn_level;
  ev->_S_options->S_warn_level = 2;
  struct restore {
    s_evaluator *ev;
    long level;
    ~restore() { ev->_S_options->S_warn_level = level; }
  } r{ev, level};
  struct failing_case {
    std::string dir;
    const char *name;
    const char *message;
  };
  const failing_case cases[] = {
      {damaged, "damaged", "inconsistent objects table for database damaged"},
      {whole, "taken", "a database with name \"taken\" already in search list"},
  };
  for (const failing_case &fc : cases) {
    for (int i = 0; i < 20; i++) {
      testing::internal::CaptureStderr();
      EXPECT_THROW(attach_directory(fc.dir.c_str(), fc.name, 2, ev), s_unwind);
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(fc.message), std::string::npos) << err;
    }
    EXPECT_EQ(mappings_of(fc.dir + "/.Data/__Objects"), 0) << fc.name;
  }
  EXPECT_EQ(mappings_of(other + "/.Data/__Objects"), 1);
  detach_slot(other_slot, ev);
}

// A chapter whose meta-data cannot be attached (its packed file damaged,
// the warning an error under options(warn = 2)) is not left attached
// half way: tried again with warnings as warnings, it is attached and on
// the search list (a half-attached one was taken as attached already and
// left off the list), and its mapping is the only one.
TEST(PackedObjects, ChapterWhoseMetaDataFailsIsNotLeftHalfAttached) {
  s_evaluator *ev = dbtest::engine();
  std::string dir = dbtest::scratch_dir();
  mkdir((dir + "/.Data").c_str(), 0777);
  mkdir((dir + "/.Data/__Meta").c_str(), 0777);
  for (const char *sub : {"/.Data/__Objects", "/.Data/__Meta/__Objects"}) {
    s_object *objs = alcvec(S_MODE_LIST, 1, ev);
    objs->value.tree[0] = named(NUMERIC_VECTOR(ev, 4.0), "m");
    put_objects(chars({"m"}, ev), nullptr, objs, (dir + sub).c_str(), ev);
  }
  packed_py("setlive " + dir + "/.Data/__Meta/__Objects 3");
  long level = ev->_S_options->S_warn_level;
  ev->_S_options->S_warn_level = 2;
  testing::internal::CaptureStderr();
  EXPECT_THROW(attach_directory(dir.c_str(), "halfway", 2, ev), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  ev->_S_options->S_warn_level = level;
  EXPECT_NE(err.find("inconsistent objects table for database"), std::string::npos) << err;
  EXPECT_EQ(mappings_of(dir + "/.Data/__Objects"), 0);
  testing::internal::CaptureStderr();
  long slot = attach_directory(dir.c_str(), "halfway", 2, ev);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("inconsistent objects table for database"), std::string::npos) << err;
  bool listed = false;
  for (long i = 0; i < ev->_end_search_data; i++) listed = listed || ev->_search_data_index[i] == slot;
  EXPECT_TRUE(listed) << "attached but not on the search list";
  EXPECT_EQ(mappings_of(dir + "/.Data/__Objects"), 1);
  s_object *v = read_in_db(make_name("m", ev), slot, 1, 0, ev);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value.Double[0], 4.0);
  detach_slot(slot, ev);
}
