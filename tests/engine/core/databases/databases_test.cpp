// Directory databases: naming rules and the name-mapping file, attaching a
// chapter, storing through a temporary file and a rename, reading back
// through the search list, committing pending assignments, removal with
// backups, the refusals of detach, get/exists with where, and paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <dirent.h>
#include <dlfcn.h>
#include <vector>

#include "core/databases/db_read.h"
#include "core/databases/db_table.h"
#include "core/databases/db_write.h"
#include "core/databases/file_names.h"
#include "core/databases/lookup.h"
#include "core/databases/object_file.h"
#include "core/databases/packed_objects.h"
#include "core/databases/paths.h"
#include "core/databases/positions.h"
#include "core/interface/loader.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/match.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"
#include "db_support.h"

using dbtest::describe;
using dbtest::engine;
using dbtest::scratch_dir;

namespace {

// Uses lstat, so a symbolic link counts as existing even when its target is gone. The tests that
// plant links depend on seeing the entry itself.
bool exists(const std::string &p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a comparison
// with non-empty text also proves that the file is there.
std::string slurp(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Names come in the order readdir gives them, without "." and "..". A directory that cannot be
// opened gives an empty list.
std::vector<std::string> entries(const std::string &dir) {
  std::vector<std::string> v;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) v.push_back(e->d_name);
    closedir(d);
  }
  return v;
}

// A chapter directory with .Data and __Meta.
std::string make_chapter() {
  std::string c = scratch_dir();
  mkdir((c + "/.Data").c_str(), 0755);
  // attach_directory accepts a chapter at position 1 when it has __Meta; a bare directory is
  // refused there, as AttachAndDetachRules checks.
  mkdir((c + "/__Meta").c_str(), 0755);
  return c;
}

// The engine with a search list: a read-only library and the working data.
s_evaluator *dbs() {
  // Static, so the search list is set up once per process. Later calls return the same engine with
  // whatever earlier tests left attached, which is why tests compare with _end_search_data instead
  // of fixed counts.
  static std::string lib;
  s_evaluator *ev = engine();
  if (lib.empty()) {
    lib = make_chapter();
    // Must be set before init_search runs, so that the library chapter is in the environment when
    // the search list is built.
    setenv("SV4_SEARCH_PATH", lib.c_str(), 1);
    testing::internal::CaptureStderr();
    init_search(ev);
    testing::internal::GetCapturedStderr();
  }
  return ev;
}

s_object *num(double v) { return NUMERIC_VECTOR(engine(), v); }

// Stores the pointers, not copies of the texts. A caller passing c_str() must keep that
// std::string alive and unchanged as long as the vector is used.
s_object *strings(std::initializer_list<const char *> t) {
  s_object *v = alcvec(S_MODE_CHARACTER, static_cast<long>(t.size()), engine());
  long i = 0;
  for (const char *s : t) v->value.Char[i++] = const_cast<char *>(s);
  return v;
}

// Attaches a fresh chapter as the working data (position 1).
long attach_working(std::string &chapter) {
  // dbs() comes first because an attach needs the search list. The result is the database's slot
  // number, not its search position: position p is found through _search_data_index[p - 1].
  s_evaluator *ev = dbs();
  chapter = make_chapter();
  return attach_directory(chapter.c_str(), "work", 1, ev);
}

}  // namespace

TEST(FileNames, UnixAndDosRules) {
  // dos and unix_ are the expected answers, 1 for a name unfit as a file name. "abcdefghi" has
  // nine characters where DOS allows eight, and "a.bcde" has four after the dot where it allows
  // three. "con" is a device name with or without an extension, but "console" merely starts like
  // one and passes.
  struct {
    const char *name;
    int dos, unix_;
  } cases[] = {
      {"x", 0, 0},          {"X", 1, 0},           {"a.b.c", 1, 0},   {"abcdefghi", 1, 0},
      {"a.bcde", 1, 0},     {"con", 1, 0},         {"CON.txt", 1, 0}, {"aux.x", 1, 0},
      {"console", 0, 0},    {"a/b", 1, 1},         {"__x", 1, 1},     {".Audit", 1, 1},
      {"..more", 1, 0},     {".", 1, 1},           {"..", 1, 1},      {"ab.", 1, 0},
  };
  for (auto &c : cases) {
    long n = static_cast<long>(std::strlen(c.name));
    EXPECT_EQ(S_bad_name_dos(c.name, n), c.dos) << c.name;
    EXPECT_EQ(S_bad_name_unix(c.name, n), c.unix_) << c.name;
  }
  std::string longname(256, 'a');
  // The length argument decides, not the terminator: the same 256-character string is refused at
  // 256 and accepted when 255 is passed.
  EXPECT_EQ(S_bad_name_unix(longname.c_str(), 256), 1);
  EXPECT_EQ(S_bad_name_unix(longname.c_str(), 255), 0);
}

TEST(FileNames, QuotedLinesRoundTrip) {
  // The explicit count takes in all 11 bytes. Quotes and backslashes get a backslash, newline and
  // tab their letter, and the other two unprintable bytes three octal digits: 1 becomes \001 and
  // 255 becomes \377 (3*64 + 7*8 + 7).
  std::string s = std::string("a\"b\\c\n\t\x01\xff z", 11);
  std::string q = vorel_db::quote_string(s), back;
  EXPECT_EQ(q, "\"a\\\"b\\\\c\\n\\t\\001\\377 z\"");
  ASSERT_TRUE(vorel_db::unquote_string(q, back));
  EXPECT_EQ(back, s);
}

TEST(FileNames, MappingFileDropsGoneAndUnsafeEntries) {
  s_evaluator *ev = engine();
  std::string d = scratch_dir();
  std::ofstream(d + "/__1") << "x";
  std::ofstream(d + "/__3") << "x";
  // The file holds pairs of quoted lines, the object's name and then its file. Of these four
  // pairs, two point to a plain name that exists in the directory, __1 and __3.
  std::ofstream(d + "/___nonfile") << "\"a/b\"\n\"__1\"\n\"c/d\"\n\"__2\"\n\"e/f\"\n\"../__3\"\n"
                                   << "\"g/h\"\n\"__3\"\n";
  std::vector<std::string> pairs;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(vorel_db::get_non_files(d, 1, pairs, ev));
  std::string err = testing::internal::GetCapturedStderr();
  // __2 is gone (dropped quietly); "../__3" is not a plain name (dropped with a warning)
  EXPECT_EQ(pairs, (std::vector<std::string>{"a/b", "__1", "g/h", "__3"}));
  EXPECT_NE(err.find("../__3"), std::string::npos) << err;
}

TEST(FileNames, GeneratedNamesSkipTakenOnes) {
  s_evaluator *ev = engine();
  std::string d = scratch_dir();
  // __1 is taken by a file that no mapping mentions. The generator must look at the directory and
  // not just at the mapping, or it would hand out a name whose file would be overwritten.
  std::ofstream(d + "/__1") << "x";
  char *f = true_file_name_x("a/b", -1, d.c_str(), 1, 1, ev);
  EXPECT_STREQ(f, "__2");
  // The same call that makes up the name also records it, so the object can be found again from
  // the directory alone.
  EXPECT_EQ(slurp(d + "/___nonfile"), "\"a/b\"\n\"__2\"\n");
  EXPECT_STREQ(true_file_name_x("plain", -1, d.c_str(), 1, 0, ev), "plain");
}

TEST(Paths, ExpandEnvironmentInProcess) {
  s_evaluator *ev = engine();
  setenv("VOREL_T_HOME", "/h/me", 1);
  // Without parentheses the variable's name ends at the slash. With them it ends at the closing
  // one, so the x that follows is joined to the value: "/h/me" and "x" give "/h/mex".
  EXPECT_EQ(vorel_db::expand_env("$VOREL_T_HOME/x", ev), "/h/me/x");
  EXPECT_EQ(vorel_db::expand_env("$(VOREL_T_HOME)x", ev), "/h/mex");
  // a command substitution is only text: no shell runs
  unsetenv("VOREL_T_NOPE");
  testing::internal::CaptureStderr();
  EXPECT_THROW(vorel_db::expand_env("$(VOREL_T_NOPE)", ev), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("The environment variable VOREL_T_NOPE does not exist"), std::string::npos);
  EXPECT_STREQ(name_from_shell("plain", ev), "plain");
}

TEST(Paths, Basename) {
  char a[] = "a/b/", b[] = "/", c[] = "dir/file.c", d[] = ".c";
  // A trailing slash is ignored, so "a/b/" gives "b", while "/" alone leaves nothing.
  EXPECT_STREQ(S_basename(a, nullptr), "b");
  EXPECT_STREQ(S_basename(b, nullptr), "");
  // The suffix is taken off when something remains before it: "file.c" becomes "file", but ".c"
  // stays whole instead of becoming empty.
  EXPECT_STREQ(S_basename(c, ".c"), "file");
  EXPECT_STREQ(S_basename(d, ".c"), ".c");
}

TEST(Databases, StoreWritesFileAtomicallyAndReadsBack) {
  s_evaluator *ev = dbs();
  std::string ch;
  long slot = attach_working(ch);
  // An attach at position 1 puts the new slot first in the search order, so find_data below meets
  // this chapter before the others.
  ASSERT_EQ(ev->_search_data_index[0], slot);
  std::string data = ch + "/.Data";
  db_put_data("x", slot, num(2.5), ev);
  EXPECT_TRUE(exists(data + "/x"));
  // no temporary file is left behind
  for (const std::string &e : entries(data)) EXPECT_NE(e.rfind("___", 0), 0u) << e;
  s_object *v = find_data(make_name("x", ev), 1, 0, ev);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->mode, S_MODE_NUMERIC);
  EXPECT_EQ(v->value.Double[0], 2.5);
  // a failing write leaves the old file as it was
  std::string before = slurp(data + "/x");
  // Three elements are promised but the data pointer is null, which makes the write fail. The
  // error must come before the rename, so the bytes of the old file are compared afterwards.
  s_object *bad = alcvec(S_MODE_NUMERIC, 3, ev);
  bad->value.Double = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_THROW(db_put_data("x", slot, bad, ev), s_unwind);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(slurp(data + "/x"), before);
  for (const std::string &e : entries(data)) EXPECT_NE(e.rfind("___", 0), 0u) << e;
}

TEST(Databases, NonFileNameGetsMapping) {
  s_evaluator *ev = dbs();
  std::string ch;
  long slot = attach_working(ch);
  db_put_data("a/b", slot, num(1), ev);
  std::string data = ch + "/.Data";
  // "a/b" contains a slash and cannot be a file name, so the object goes to a generated file and
  // the pair is recorded in the mapping file.
  EXPECT_EQ(slurp(data + "/___nonfile"), "\"a/b\"\n\"__1\"\n");
  EXPECT_TRUE(exists(data + "/__1"));
  s_object *v = read_in_db(make_name("a/b", ev), slot, 1, 1, ev);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value.Double[0], 1);
  // attaching the directory again finds the mapped name
  detach_position(1, ev);
  // After the detach the link from "a/b" to __1 survives in the directory's mapping file. The
  // lookup under the new slot therefore shows that an attach reads that file.
  long again = attach_directory(ch.c_str(), "work2", 1, ev);
  EXPECT_NE(read_in_db(make_name("a/b", ev), again, 1, 1, ev), nullptr);
}

TEST(Databases, ReservedNamesAndReadOnly) {
  s_evaluator *ev = dbs();
  std::string ch;
  long slot = attach_working(ch);
  testing::internal::CaptureStderr();
  EXPECT_THROW(db_put_data("T", slot, num(1), ev), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("The name \"T\" is reserved -- assignments to it are not allowed"), std::string::npos);
  // The last search position holds the library chapter that dbs() set up. Positions count from 1
  // and the index array from 0, hence the - 1.
  long lib = ev->_search_data_index[ev->_end_search_data - 1];
  testing::internal::CaptureStderr();
  EXPECT_THROW(db_put_data("y", lib, num(1), ev), s_unwind);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("is read-only"), std::string::npos) << err;
}

TEST(Databases, CommitWritesPendingAssignments) {
  s_evaluator *ev = dbs();
  std::string ch;
  long slot = attach_working(ch);
  // The table belongs to the engine and may exist from earlier work, so it is made just when
  // missing, in the permanent frame so that it outlasts the current one.
  if (!ev->_asgn_table) ev->_asgn_table = name_table_alloc(16, S_FRAME_PERMANENT, ev, 2.5);
  s_name *nm = make_name("pending", ev);
  s_object *stored = set_in_frame(1, num(7), nm, ev);
  // The assignment table maps a name to the stored object, with the pointer cast to an index.
  // set_in_frame has to run first, because the pointer entered is the one it returns.
  name_enter(nm, ev->_asgn_table, -1, reinterpret_cast<s_index>(stored), ev);
  EXPECT_FALSE(exists(ch + "/.Data/pending"));
  // Status 0 commits: until this call the value lives in the frame and the table, and no file
  // exists for it.
  flush_data(0, ev);
  EXPECT_TRUE(exists(ch + "/.Data/pending"));
  // The table must be empty after a commit, or the next one would write the same objects again.
  EXPECT_EQ(ev->_asgn_table->entries, 0);
  s_object *v = read_in_db(nm, slot, 1, 1, ev);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value.Double[0], 7);
  // an error status discards the pending assignments
  s_name *nm2 = make_name("discarded", ev);
  stored = set_in_frame(1, num(8), nm2, ev);
  name_enter(nm2, ev->_asgn_table, -1, reinterpret_cast<s_index>(stored), ev);
  flush_data(1000, ev);
  EXPECT_FALSE(exists(ch + "/.Data/discarded"));
}

TEST(Databases, RemovalKeepsBackupsAndChecksFirst) {
  s_evaluator *ev = dbs();
  std::string ch;
  long slot = attach_working(ch);
  std::string data = ch + "/.Data";
  // make_chapter creates neither backup directory, so both are made before the first removal.
  mkdir((data + "/__init").c_str(), 0755);
  mkdir((data + "/__prev").c_str(), 0755);
  db_put_data("r", slot, num(1), ev);
  // The file is moved aside rather than lost. With __init still empty of "r", the value 1 goes
  // there; the second removal finds __init/r taken and puts the value 2 in __prev.
  EXPECT_TRUE(do_rm("r", slot, 0, ev));
  EXPECT_FALSE(exists(data + "/r"));
  EXPECT_TRUE(exists(data + "/__init/r"));
  db_put_data("r", slot, num(2), ev);
  EXPECT_TRUE(do_rm("r", slot, 0, ev));
  EXPECT_TRUE(exists(data + "/__prev/r"));  // __init keeps the first file only
  // replacing an object keeps the old file as a backup and never removes it first
  db_put_data("s", slot, num(1), ev);
  db_put_data("s", slot, num(2), ev);
  EXPECT_TRUE(exists(data + "/s"));
  // Replacing a stored object makes a backup just as a removal does: the file of the first store
  // is kept in __init.
  EXPECT_TRUE(exists(data + "/__init/s"));
  // a file that cannot be removed: warning, and the object stays known
  // (the permission test means nothing to the superuser)
  if (geteuid() == 0) return;
  db_put_data("ro", slot, num(3), ev);
  // Without write permission on the file, do_rm must refuse before changing anything, so the
  // object can still be read afterwards.
  chmod((data + "/ro").c_str(), 0444);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(do_rm("ro", slot, 0, ev));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("exists but doesn't have write permission"), std::string::npos) << err;
  EXPECT_NE(read_in_db(make_name("ro", ev), slot, 1, 1, ev), nullptr);
}

TEST(Databases, AttachAndDetachRules) {
  s_evaluator *ev = dbs();
  // position 1 needs __Meta
  std::string plain = scratch_dir();
  testing::internal::CaptureStderr();
  // The directory has no __Meta, which position 1 requires. The refusal happens before the search
  // list changes; below, the same directory is accepted at position 2.
  EXPECT_THROW(attach_directory(plain.c_str(), "plain", 1, ev), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Cannot attach SV3 database"), std::string::npos) << err;
  // attached further down it is fine, and its meta-data comes along when present
  long n = ev->_end_search_data;
  long s = attach_directory(plain.c_str(), "plain", 2, ev);
  EXPECT_EQ(ev->_end_search_data, n + 1);
  // Position 2 is index 1 of the search array. The entry there must be the slot that the attach
  // returned.
  EXPECT_EQ(ev->_search_data_index[1], s);
  detach_position(2, ev);
  EXPECT_EQ(ev->_end_search_data, n);
  // the standard library is required
  testing::internal::CaptureStderr();
  // detach_position counts from 1, so _end_search_data names the last database. It is refused
  // because the engine depends on it.
  EXPECT_THROW(detach_position(ev->_end_search_data, ev), s_unwind);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("can't be detached: S needs it to run properly"), std::string::npos) << err;
}

// The object names of an attached directory: its files and links to
// files (even a dangling one), never a subdirectory or a link to one.
TEST(Databases, AttachListsFilesNotDirectories) {
  s_evaluator *ev = dbs();
  std::string d = scratch_dir();
  for (const char *f : {"a", "b"}) std::ofstream(d + "/" + f) << "x";
  ASSERT_EQ(mkdir((d + "/sub").c_str(), 0700), 0);
  // The targets are relative, so they resolve inside d: ldir leads to a directory and is left out,
  // lfile leads to a file and is listed.
  ASSERT_EQ(symlink("sub", (d + "/ldir").c_str()), 0);
  ASSERT_EQ(symlink("a", (d + "/lfile").c_str()), 0);
  ASSERT_EQ(symlink("nothing", (d + "/gone").c_str()), 0);
  long n = ev->_end_search_data;
  // Position n + 1 appends the directory after the last database, so the order of the existing
  // positions is unchanged.
  long s = attach_directory(d.c_str(), "listing", n + 1, ev);
  s_object *names = db_names(s, ev);
  ASSERT_NE(names, nullptr);
  std::vector<std::string> got;
  for (long i = 0; i < names->length; i++) got.push_back(names->value.Char[i]);
  // Directory order is not fixed, so the names are sorted before the comparison.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "gone", "lfile"}));
  detach_position(n + 1, ev);
}

TEST(Databases, GetAndExistsWithWhere) {
  s_evaluator *ev = dbs();
  std::string ch;
  long slot = attach_working(ch);
  s_object *iv = S_INTEGER_VECTOR(3, ev);
  db_put_data("gi", slot, iv, ev);
  auto call = [&](int index, std::vector<s_object *> a) {
    s_object *args = alcvec(S_MODE_LIST, static_cast<long>(a.size()), ev);
    for (size_t i = 0; i < a.size(); i++) args->value.tree[i] = a[i];
    // S_get serves several operations and _sys_index selects which: 11 answers whether the object
    // exists, 1 returns the object. It must be set just before each call, since the field is
    // shared engine state.
    ev->_sys_index = index;
    return S_get(nullptr, args, ev);
  };
  // far is one past the last search position. The existence query answers FALSE for it, while get
  // raises an error.
  s_object *one = S_INTEGER_VECTOR(1, ev), *far = S_INTEGER_VECTOR(ev->_end_search_data + 1, ev);
  // The answers are the engine's shared logical objects, so comparing pointers is enough.
  EXPECT_EQ(call(11, {strings({"gi"}), strings({"any"}), one}), blt_in_TRUE);
  EXPECT_EQ(call(11, {strings({"gi"}), strings({"any"}), far}), blt_in_FALSE);
  EXPECT_EQ(call(11, {strings({"nope"}), strings({"any"}), one}), blt_in_FALSE);
  // "numeric" accepts integer data, "list" does not
  s_object *g = call(1, {strings({"gi"}), strings({"numeric"}), one});
  EXPECT_EQ(describe(g), "integer:2:1=3");
  EXPECT_EQ(call(11, {strings({"gi"}), strings({"list"}), one}), blt_in_FALSE);
  testing::internal::CaptureStderr();
  EXPECT_THROW(call(1, {strings({"gi"}), strings({"any"}), far}), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  // get reports a position past the search list as a database not attached
  EXPECT_NE(err.find("the database is not in the search list"), std::string::npos) << err;
}

TEST(Databases, AssignWithWhereThroughSPut) {
  s_evaluator *ev = dbs();
  std::string ch;
  attach_working(ch);
  s_object *args = alcvec(S_MODE_LIST, 3, ev);
  args->value.tree[0] = strings({"a/b"});
  args->value.tree[1] = num(1);
  args->value.tree[2] = S_INTEGER_VECTOR(1, ev);
  // Index 0 selects the assignment in S_put. The third argument is the search position, and the
  // mapping file comes out as it does after db_put_data.
  ev->_sys_index = 0;
  S_put(nullptr, args, ev);
  EXPECT_EQ(slurp(ch + "/.Data/___nonfile"), "\"a/b\"\n\"__1\"\n");
  EXPECT_TRUE(exists(ch + "/.Data/__1"));
}

TEST(Databases, TemporaryFilesAreExclusive) {
  s_evaluator *ev = dbs();
  std::string ch;
  long slot = attach_working(ch);
  std::string data = ch + "/.Data";
  // a symbolic link planted under the first temporary name is not followed
  char b[64];
  // Builds the first temporary name of this process: three underscores, the process id in
  // hexadecimal, then 0. A process id of 4660 gives "___12340".
  std::snprintf(b, sizeof b, "___%x0", static_cast<unsigned>(getpid()));
  std::string victim = scratch_dir() + "/victim";
  std::ofstream(victim) << "keep";
  ASSERT_EQ(symlink(victim.c_str(), (data + "/" + b).c_str()), 0);
  db_put_data("t", slot, num(1), ev);
  // Had the store opened the planted name without demanding a new file, the write would have gone
  // through the link and changed this text.
  EXPECT_EQ(slurp(victim), "keep");
  EXPECT_TRUE(exists(data + "/t"));
}

// The database's directory is its own: a link or a device planted under an
// object's name is not written through but replaced by the object's file,
// and what a link names is left alone.  A link to nothing was refused as
// "exists without write permission" (nothing existed), and the value was
// lost with the session.
TEST(Databases, PlantedLinksAndDevicesAreReplaced) {
  s_evaluator *ev = dbs();
  std::string ch;
  long slot = attach_working(ch);
  std::string data = ch + "/.Data";
  std::string victim = scratch_dir() + "/victim";
  std::ofstream(victim) << "keep";
  ASSERT_EQ(symlink(victim.c_str(), (data + "/tofile").c_str()), 0);
  ASSERT_EQ(symlink((victim + ".none").c_str(), (data + "/tonothing").c_str()), 0);
  // Making a device node usually needs privileges. The result is kept so that the loop can pass
  // over this case where the system refuses it.
  bool device = mknod((data + "/device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  for (const char *name : {"tofile", "tonothing", "device"}) {
    if (!device && !std::strcmp(name, "device")) continue;
    SCOPED_TRACE(name);
    db_put_data(name, slot, num(7), ev);
    struct stat st;
    // lstat looks at the entry itself. With stat, a link still pointing to a regular file would
    // pass the check below.
    ASSERT_EQ(lstat((data + "/" + name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    s_object *back = read_in_db(make_name(name, ev), slot, 1, 1, ev);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->value.Double[0], 7);
  }
  EXPECT_EQ(slurp(victim), "keep");
  // A write through the dangling link would have created its target, so the target must still be
  // missing.
  EXPECT_NE(access((victim + ".none").c_str(), F_OK), 0);
}

// A name the database does not know is stored in one step when it has no
// file; a file put there behind the session's back is still backed up,
// checked and replaced whole.
TEST(Databases, StoreOfANameTheTableDoesNotKnow) {
  s_evaluator *ev = dbs();
  std::string ch;
  long slot = attach_working(ch);
  std::string data = ch + "/.Data";
  mkdir((data + "/__init").c_str(), 0755);
  db_put_data("fresh", slot, num(1), ev);
  EXPECT_TRUE(exists(data + "/fresh"));
  EXPECT_FALSE(exists(data + "/__init/fresh"));  // nothing old to keep
  // put_to_file writes the file directly and tells no database about it, so the slot's table has
  // no entry for "planted" when the store begins.
  put_to_file(num(5), (data + "/planted").c_str(), ev);
  std::string old = slurp(data + "/planted");
  db_put_data("planted", slot, num(6), ev);
  // The planted file must end up in the backup byte for byte, although the database never wrote
  // it.
  EXPECT_EQ(slurp(data + "/__init/planted"), old);
  EXPECT_EQ(read_in_db(make_name("planted", ev), slot, 1, 1, ev)->value.Double[0], 6);
  for (const std::string &e : entries(data)) EXPECT_NE(e.rfind("___", 0), 0u) << e;
  // a bare directory (no database) gets the file and no table entry anywhere
  std::string bare = scratch_dir();
  // The -1 stands for no database. The object is written into the directory as a plain file.
  put_in_dir("loose", bare.c_str(), num(3), -1, ev);
  EXPECT_TRUE(exists(bare + "/loose"));
  // The same -1 could be taken for an entry number. If db_entry(-1) yields an entry with a table,
  // "loose" must not have been entered there.
  s_db_entry *session = db_entry(-1);
  if (session && session->objects) {
    EXPECT_EQ(name_lookup(make_name("loose", ev), session->objects, nullptr), 0);
  }
  // the permission test means nothing to the superuser
  if (geteuid() == 0) return;
  put_to_file(num(7), (data + "/locked").c_str(), ev);
  chmod((data + "/locked").c_str(), 0444);
  old = slurp(data + "/locked");
  testing::internal::CaptureStderr();
  EXPECT_THROW(db_put_data("locked", slot, num(8), ev), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("exists without write permission"), std::string::npos) << err;
  // A refused store leaves the old file as it was, and the loop below checks that its temporary
  // file is gone too.
  EXPECT_EQ(slurp(data + "/locked"), old);
  for (const std::string &e : entries(data)) EXPECT_NE(e.rfind("___", 0), 0u) << e;
}

TEST(Databases, SharedLibraryWritableByOthersIsNotLoaded) {
  s_evaluator *ev = dbs();
  std::string ch = make_chapter();
  std::ofstream(ch + "/S.so") << "not a library";
  // Mode 0666 lets group and others write the file. The attach still succeeds, but with a warning
  // and without loading the library.
  chmod((ch + "/S.so").c_str(), 0666);
  testing::internal::CaptureStderr();
  long s = attach_directory(ch.c_str(), "withlib", 1, ev);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("writable by group or others"), std::string::npos) << err;
  EXPECT_EQ(db_entry(s)->library, nullptr);
  // a lookup that attaches a directory for the moment never loads it
  std::string other = make_chapter();
  std::ofstream(other + "/S.so") << "not a library";
  // Mode 0644 passes the permission test, so here it is the temporary attach alone that must keep
  // the library from being loaded.
  chmod((other + "/S.so").c_str(), 0644);
  testing::internal::CaptureStderr();
  long p = database_position(strings({other.c_str()}), 2, 0, ev);
  err = testing::internal::GetCapturedStderr();
  ASSERT_GT(p, 0);
  // database_position returns the slot plus 1, so the entry is found at p - 1.
  EXPECT_EQ(db_entry(p - 1)->library, nullptr);
  EXPECT_EQ(err.find("Loaded shared library"), std::string::npos) << err;
}

TEST(FileNames, MappingFileNamesByPlatform) {
  s_evaluator *ev = engine();
  s_object *t = S_LOGICAL_VECTOR(1, ev), *f = S_LOGICAL_VECTOR(0, ev);
  // On WIN32 the mapping file's name is cut to eight characters, "___nonfi". The third argument
  // decides whether the directory is put in front of the name.
  EXPECT_EQ(describe(S_non_file_name(strings({"/d"}), strings({"WIN32"}), f)), "character:5:1=\"___nonfi\"");
  EXPECT_EQ(describe(S_non_file_name(strings({"/d"}), strings({"LINUX_X86"}), t)),
            "character:5:1=\"/d/___nonfile\"");
  testing::internal::CaptureStderr();
  EXPECT_THROW(S_non_file_name(strings({"/d", "/e"}), strings({"LINUX"}), t), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("First argument to S_non_file_name must be a character vector of length 1"),
            std::string::npos);
}

TEST(Databases, FileNamesAndTimesBySearchPosition) {
  s_evaluator *ev = dbs();
  std::string ch;
  long slot = attach_working(ch);
  db_put_data("m/n", slot, num(1), ev);
  char buf[] = "m/n";
  // True_file_name takes the address of a pointer and replaces the pointer, so name points to
  // "__1" afterwards and buf is not what is compared.
  char *name = buf;
  s_int pos = 1, create = 0;
  True_file_name(&name, &pos, &create);
  EXPECT_STREQ(name, "__1");
  // The modification time is asked for by object name, so "m/n" has to be mapped to its file __1
  // first. A name without a file gives -1.
  EXPECT_GT(file_mod_time("m/n", slot), 0);
  EXPECT_EQ(file_mod_time("never/made", slot), -1);
  EXPECT_EQ(file_mod_time(".Random.seed", slot), 0);
}

TEST(Databases, RemoveFromFrame) {
  s_evaluator *ev = dbs();
  s_name *nm = make_name("rmf", ev);
  set_in_frame(1, num(5), nm, ev);
  ASSERT_GE(ev->_Nframe, 1) << "no evaluation frame open";
  s_object *args = alcvec(S_MODE_LIST, 3, ev);
  // The empty second string draws a warning, numbered from 1, but must not stop the removal of the
  // first name.
  args->value.tree[0] = strings({"rmf", ""});
  args->value.tree[1] = S_INTEGER_VECTOR(1, ev);
  args->value.tree[2] = S_INTEGER_VECTOR(0, ev);
  ev->_sys_index = 1;
  testing::internal::CaptureStderr();
  S_remove(nullptr, args, ev);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("2-th string is empty"), std::string::npos) << err;
  s_object *v = frame_lookup(nm, 1, ev);
  // A removed variable may be reported as absent or as the unset marker, since its slot in the
  // frame can remain. Both count as gone.
  EXPECT_TRUE(!v || v == unset_variable);
}

// The removal of one local variable: the slot is unset and reported, a
// name not bound there is warned of and reported false, and a frame
// number below 1 is refused.
TEST(Databases, RemoveOneVariableFromAFrame) {
  s_evaluator *ev = dbs();
  s_name *nm = make_name("rmone", ev);
  set_in_frame(1, num(6), nm, ev);
  ASSERT_GE(ev->_Nframe, 1) << "no evaluation frame open";
  EXPECT_EQ(S_remove_from_frame(1, nm, ev), 1);
  s_object *v = frame_lookup(nm, 1, ev);
  EXPECT_TRUE(!v || v == unset_variable);
  // The counter is compared as well as the text, which shows that exactly one warning was raised.
  long warnings = n_session_warnings;
  testing::internal::CaptureStderr();
  EXPECT_EQ(S_remove_from_frame(1, nm, ev), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(n_session_warnings, warnings + 1);
  EXPECT_NE(err.find("Object \"rmone\" not found on frame for removal"), std::string::npos) << err;
  testing::internal::CaptureStderr();
  EXPECT_THROW(S_remove_from_frame(0, nm, ev), s_unwind);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("f must be positive in remove_from_frame(0,rmone)"), std::string::npos) << err;
  // assigned again, the name takes its old slot
  set_in_frame(1, num(7), nm, ev);
  v = frame_lookup(nm, 1, ev);
  ASSERT_TRUE(v && v != unset_variable);
  EXPECT_EQ(v->value.Double[0], 7);
}

TEST(Chapters, DataDirectoryOfAChapter) {
  s_evaluator *ev = dbs();
  std::string proj = scratch_dir(), plain = scratch_dir();
  mkdir((proj + "/.Data").c_str(), 0755);
  mkdir((proj + "/.Data/__Meta").c_str(), 0755);
  // ok is false where chapter_datadir must return 0. A project resolves to its .Data, with or
  // without a trailing slash; a directory that is already a data or meta-data directory, or has no
  // .Data, resolves to itself; a missing path fails.
  struct {
    std::string path;
    int purpose;
    bool ok;
    std::string dir;
  } cases[] = {
      {proj, 0, true, proj + "/.Data"},
      {proj + "/", 0, true, proj + "/.Data"},
      {proj + "/.Data", 0, true, proj + "/.Data"},
      {proj + "/.Data/__Meta", 1, true, proj + "/.Data/__Meta"},
      {plain, 0, true, plain},
      {plain + "/missing", 0, false, ""},
  };
  for (auto &c : cases) {
    // The record starts zeroed and gets its purpose alone, because chapter_datadir is called here
    // before any database exists for the path.
    s_db_entry rec{};
    rec.purpose = c.purpose;
    char *out = nullptr;
    EXPECT_EQ(chapter_datadir(c.path.c_str(), &rec, &out, ev), c.ok ? 1 : 0) << c.path;
    if (c.ok) {
      EXPECT_EQ(std::string(out), c.dir) << c.path;
    }
  }
  // the chapter of a data directory, and a directory that is none
  struct {
    std::string path, chapter;
  } up[] = {{proj + "/.Data", proj}, {plain, plain}, {proj + "/.Data/__Meta", proj + "/.Data/__Meta"}};
  for (auto &c : up) {
    // These entry points take addresses of pointers: the path goes in through one and the result
    // comes back by setting the other.
    char *in = const_cast<char *>(c.path.c_str()), *out = nullptr;
    S_chapter_dirname(&in, &out);
    EXPECT_EQ(std::string(out), c.chapter) << c.path;
  }
  char *in = const_cast<char *>(plain.c_str()), *out = nullptr;
  S_data_dirname(&in, &out);
  EXPECT_EQ(std::string(out), plain);
  // a parent path far longer than any fixed buffer
  std::string deep = proj;
  // Each level adds 18 or 19 characters, so 30 levels make a path about 560 characters longer than
  // proj. The directories are created one by one because mkdir makes a single level at a time.
  for (int i = 0; i < 30; i++) {
    deep += "/directory_level_" + std::to_string(i);
    mkdir(deep.c_str(), 0755);
  }
  mkdir((deep + "/.Data").c_str(), 0755);
  std::string data = deep + "/.Data";
  in = const_cast<char *>(data.c_str());
  S_chapter_dirname(&in, &out);
  EXPECT_EQ(std::string(out), deep);
  // plain exists but is not attached, and a chapter that is not attached is reported as 0.
  EXPECT_EQ(chapter_name_position(plain.c_str(), ev), 0);
}

TEST(Chapters, SearchPositionsAndDatabaseNumbers) {
  s_evaluator *ev = dbs();
  // Two numberings meet here. Search positions count from 1, with 0 for the session's own
  // database, and the result is a database slot plus 1.
  EXPECT_EQ(search_db_position(0, ev), session_data_index + 1);
  EXPECT_EQ(meta_db_position(0, ev), session_meta_index + 1);
  EXPECT_EQ(search_db_position(1, ev), ev->_search_data_index[0] + 1);
  long last = ev->_end_search_data;
  EXPECT_EQ(search_db_position(last, ev), ev->_search_data_index[last - 1] + 1);
  testing::internal::CaptureStderr();
  EXPECT_THROW(search_db_position(last + 1, ev), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Invalid database index, must be between 0 and " + std::to_string(last)), std::string::npos)
      << err;
  // search_pos_lookup goes the other way and returns an index from 0, so -1 can say that a slot,
  // such as the session's, is not on the search list.
  EXPECT_EQ(search_pos_lookup(session_data_index, ev), -1);
  EXPECT_EQ(search_pos_lookup(ev->_search_data_index[last - 1], ev), last - 1);
  s_object *pos = S_INTEGER_VECTOR(2, ev);
  EXPECT_EQ(search_position(pos, 0, ev), 2);
  // a database named by its attached object, also after its slot number went stale
  s_object *a = attached_object(ev->_search_data_index[0], ev);
  EXPECT_EQ(database_position(a, 1, 0, ev), ev->_search_data_index[0] + 1);
  EXPECT_EQ(search_position(a, 0, ev), 1);
  // Element 2 of the attached object holds, among others, the slot at [2] and the identifier at
  // [0]. With a wrong slot but the right identifier the database is still found.
  a->value.tree[2]->value.Long[2] = n_db_alloc - 1;
  EXPECT_EQ(attach_position(a, 1, ev), ev->_search_data_index[0] + 1);
  // With the identifier wrong as well nothing matches: a nonzero second argument gives -2, and 0
  // raises the error checked below.
  a->value.tree[2]->value.Long[0] = -12345;
  EXPECT_EQ(attach_position(a, 1, ev), -2);
  EXPECT_EQ(database_position(a, 1, 0, ev), S_DB_NONE);
  testing::internal::CaptureStderr();
  EXPECT_THROW(attach_position(a, 0, ev), s_unwind);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("The attach object's identifier does not match any attached database"), std::string::npos);
  EXPECT_EQ(S_db_purpose(-1), 8);
  EXPECT_EQ(SNotifyGetNDatabase(), ev->_end_search_data);
}

TEST(Chapters, EntryPointsOfTheChaptersLibrariesInSearchOrder) {
  s_evaluator *ev = dbs();
  ASSERT_GE(ev->_end_search_data, 2);
  void *libc = dlopen("libc.so.6", RTLD_LAZY), *libm = dlopen("libm.so.6", RTLD_LAZY);
  ASSERT_TRUE(libc && libm);
  // The records are local to this test and lent to two database entries. The entries' own pointers
  // are saved first and must be put back before the test returns, or they would point to dead
  // stack memory.
  dl_library first{libc, const_cast<char *>("libc"), nullptr, nullptr};
  dl_library second{libm, const_cast<char *>("libm"), nullptr, nullptr};
  s_db_entry *d1 = db_entry(ev->_search_data_index[0]), *d2 = db_entry(ev->_search_data_index[1]);
  void *keep1 = d1->library, *keep2 = d2->library;
  d1->library = nullptr;
  d2->library = &second;
  // The first database has no library here, so the search has to pass over it and go on to the
  // second.
  EXPECT_EQ(do_dl_search("cos", ev), dlsym(libm, "cos"));
  d1->library = &first;
  EXPECT_EQ(do_dl_search("cos", ev), dlsym(libm, "cos"));  /* not in the first: the second's */
  EXPECT_EQ(do_dl_search("strlen", ev), dlsym(libc, "strlen"));
  // do_dl_get asks one search index, counted from 0, and does not go on to the next: "cos" is
  // missing from the first library, so the answer is null. The next line asks for the index just
  // past the list.
  EXPECT_EQ(do_dl_get("cos", 0, ev), nullptr);
  EXPECT_EQ(do_dl_get("cos", ev->_end_search_data, ev), nullptr);
  EXPECT_EQ(do_dl_search("no_such_entry_point_anywhere", ev), nullptr);
  // Reached even when a check above fails, because those after the swap are EXPECTs; an ASSERT
  // there would return and skip this.
  d1->library = keep1;
  d2->library = keep2;
}

TEST(Chapters, PreparedCallsOfUserDefinedDatabases) {
  s_evaluator *ev = dbs();
  setup_db_calls(ev);
  struct {
    s_object *call;
    const char *name;
    long length;
    // The mode of the one-element vector expected as element 2 of the call, or 0 when there is
    // nothing to check: dbobjects has just its name and one argument. The lengths include the
    // function's name.
    int placeholder;
  } cases[] = {{dbobjects_call, "dbobjects", 2, 0},
               {dbexists_call, "dbexists", 3, S_MODE_CHARACTER},
               {dbremove_call, "dbremove", 3, S_MODE_CHARACTER},
               {dbread_call, "dbread", 3, S_MODE_CHARACTER},
               {dbwrite_call, "dbwrite", 4, S_MODE_CHARACTER},
               {dbdetach_call, "dbdetach", 3, S_MODE_INTEGER}};
  for (auto &c : cases) {
    ASSERT_NE(c.call, nullptr) << c.name;
    EXPECT_EQ(c.call->mode, S_MODE_CALL);
    EXPECT_EQ(c.call->length, c.length) << c.name;
    EXPECT_EQ(c.call->value.tree[0]->mode, S_MODE_NAME);
    EXPECT_STREQ(reinterpret_cast<s_name *>(c.call->value.tree[0])->text, c.name);
    if (c.placeholder) {
      EXPECT_EQ(c.call->value.tree[2]->mode, c.placeholder) << c.name;
      EXPECT_EQ(c.call->value.tree[2]->length, 1) << c.name;
    }
  }
}

TEST(Chapters, StoredOptionsAreInstalledAtStartUp) {
  s_evaluator *ev = dbs();
  std::string ch;
  attach_working(ch);
  s_object *opts = alcvec(S_MODE_LIST, 1, ev);
  s_object *digits = num(3);
  // The component's name selects the option to set, so the list needs no other structure.
  digits->name = const_cast<char *>("digits");
  opts->value.tree[0] = digits;
  long work = ev->_search_data_index[0];
  db_put_data(".Options", work, opts, ev);
  // The options belong to the whole engine. The old value is kept and restored, and .Options is
  // removed at the end, so that later tests do not run with three digits.
  long before = ev->_S_options->N_digits;
  init_search(ev);  // the search list stands: only the start-up reads run again
  EXPECT_EQ(ev->_S_options->N_digits, 3);
  ev->_S_options->N_digits = before;
  do_rm(".Options", work, 1, ev);
}

TEST(Databases, MetaDataAttachInUseAndSave) {
  s_evaluator *ev = dbs();
  std::string ch;
  long work = attach_working(ch);
  auto call = [&](int index, std::vector<s_object *> a) {
    s_object *args = alcvec(S_MODE_LIST, static_cast<long>(a.size()), ev);
    for (size_t i = 0; i < a.size(); i++) args->value.tree[i] = a[i];
    // _sys_index selects the operation of S_database: here 0 attaches, 4 saves and 5 sets the
    // in-use flag.
    ev->_sys_index = index;
    return S_database(nullptr, args, ev);
  };
  // a directory becomes the meta-data database of position 1, replacing its own
  std::string m = scratch_dir();
  long before = ev->_end_search_data;
  // The last argument is the purpose, 1 for meta-data. Such a database goes into the parallel
  // _meta_data_index of its position, so the search list does not grow.
  call(0, {strings({m.c_str()}), S_INTEGER_VECTOR(1, ev), strings({""}), S_INTEGER_VECTOR(1, ev)});
  EXPECT_EQ(ev->_end_search_data, before);
  s_db_entry *meta = db_entry(ev->_meta_data_index[0]);
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(std::string(meta->path), m);
  EXPECT_EQ(meta->purpose, 1);
  // The meta-data entry records the name of the data database it serves as its owner.
  EXPECT_STREQ(meta->owner, db_entry(work)->name);
  // a position past the list is refused for meta-data
  testing::internal::CaptureStderr();
  EXPECT_THROW(call(0, {strings({m.c_str()}), S_INTEGER_VECTOR(99, ev), strings({""}), S_INTEGER_VECTOR(1, ev)}),
               s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Need to give a valid search position to attach meta- data"), std::string::npos) << err;
  // in use: searches pass the database over until the flag is cleared
  db_put_data("iu", work, num(7), ev);
  s_name *iu = make_name("iu", ev);
  // Setting the flag answers FALSE and clearing it TRUE, which fits the flag's value before each
  // call. In between, read_data finds nothing although the object is stored.
  EXPECT_EQ(call(5, {S_INTEGER_VECTOR(1, ev), S_LOGICAL_VECTOR(1, ev)}), blt_in_FALSE);
  EXPECT_EQ(read_data(iu, 0, 1, 1, -2, 0, ev), nullptr);
  EXPECT_EQ(call(5, {S_INTEGER_VECTOR(1, ev), S_LOGICAL_VECTOR(0, ev)}), blt_in_TRUE);
  EXPECT_NE(read_data(iu, 0, 1, 1, -2, 0, ev), nullptr);
  // save: only a modified database unless forced; it stays writable
  EXPECT_EQ(db_entry(work)->status, S_DB_MODIFIED);
  EXPECT_EQ(call(4, {S_INTEGER_VECTOR(1, ev), strings({""}), S_LOGICAL_VECTOR(0, ev)}), blt_in_TRUE);
  // The save turns the status from modified back to read-write. That is why the next save has
  // nothing to do and answers FALSE, and why the last store still works.
  EXPECT_EQ(db_entry(work)->status, S_DB_READWRITE);
  EXPECT_EQ(call(4, {S_INTEGER_VECTOR(1, ev), strings({""}), S_LOGICAL_VECTOR(0, ev)}), blt_in_FALSE);
  db_put_data("iu2", work, num(8), ev);  /* still writable after the save */
}

TEST(Paths, SplitPathAndCurrentDirectory) {
  dbs();
  // The extension starts at the last dot of the final component: "x.tar.gz" splits into "x.tar"
  // and ".gz", while the dot in "/a/b.c/name" belongs to the directory and gives none.
  struct {
    const char *path, *drive, *dir, *name, *ext;
  } cases[] = {{"c:\\dir\\file.txt", "c:", "\\dir\\", "file", ".txt"},
               {"/a/b.c/name", "", "/a/b.c/", "name", ""},
               {"x.tar.gz", "", "", "x.tar", ".gz"},
               {"", "", "", "", ""}};
  for (auto &c : cases) {
    char drive[3], dir[256], name[256], ext[256];
    _splitpath(c.path, drive, dir, name, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  _splitpath("/only/dir/", nullptr, nullptr, nullptr, nullptr);  // outputs may be null
  // The directory part is 601 characters with its slash. A 256-byte buffer holds 255 of them and
  // the terminator.
  std::string longdir(600, 'd');
  char dir[256];
  _splitpath((longdir + "/f").c_str(), nullptr, dir, nullptr, nullptr);
  EXPECT_EQ(std::strlen(dir), 255u);  // cut to the buffer, never past it
  char *cwd = nullptr;
  S_getcwd(&cwd);
  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  EXPECT_STREQ(cwd, buf);
}

TEST(Databases, SearchPathNamesAndNotifications) {
  s_evaluator *ev = dbs();
  // The third argument selects the kind: 0 for data, 1 for meta-data, 2 for another. The lists are
  // read in step by search position, with an empty string where a position has no database of that
  // kind.
  s_object *data = remote_thread_searchPath(ev, ev, 0);
  s_object *meta = remote_thread_searchPath(ev, ev, 1);
  s_object *other = remote_thread_searchPath(ev, ev, 2);
  ASSERT_EQ(data->length, ev->_end_search_data);
  for (long i = 0; i < data->length; i++) {
    EXPECT_STREQ(data->value.Char[i], db_entry(ev->_search_data_index[i])->name);
    s_db_entry *m = db_entry(ev->_meta_data_index[i]);
    EXPECT_STREQ(meta->value.Char[i], m ? m->name : "");
    EXPECT_STREQ(other->value.Char[i], "");
  }
  // An argument of -1 reads the state without changing it. Another value sets it and returns the
  // old one, and a nonzero value is stored as 1, so setting 5 reads back as 1.
  long was = SNotifyState(-1, ev);
  EXPECT_EQ(SNotifyState(5, ev), was);
  EXPECT_EQ(SNotifyState(-1, ev), 1);
  s_int res = 0, st = 0;
  // Reading through S_NotificationState also clears the state, as the next query shows.
  S_NotificationState(&res, &st);
  EXPECT_EQ(res, 1);
  EXPECT_EQ(SNotifyState(-1, ev), 0);
  SNotifyState(was, ev);
}

TEST(Databases, LookupAttachesLastUntilTheEndOfTheTask) {
  s_evaluator *ev = dbs();
  std::string d = make_chapter();
  long before = ev->_end_search_data;
  // The second argument says what to do when the directory is not attached: 2 attaches it for the
  // running task, while 1 just reports S_DB_NONE, as seen after data_clear.
  long p = database_position(strings({d.c_str()}), 2, 0, ev);
  ASSERT_NE(p, S_DB_NONE);
  long slot = p - 1;
  EXPECT_TRUE(S_is_temp_db(slot));
  EXPECT_EQ(ev->_end_search_data, before);  // not on the search list
  // the same directory resolves to the same database while the task lasts
  EXPECT_EQ(database_position(strings({d.c_str()}), 1, 0, ev), p);
  // data_clear ends the task and drops the temporary database, so its slot is empty afterwards.
  data_clear(0, ev);
  EXPECT_EQ(db_entry(slot), nullptr);
  EXPECT_FALSE(S_is_temp_db(slot));
  EXPECT_EQ(database_position(strings({d.c_str()}), 1, 0, ev), S_DB_NONE);
  // attached for good while it is temporary: it goes on the search list
  p = database_position(strings({d.c_str()}), 2, 0, ev);
  long s2 = attach_directory(d.c_str(), "", 2, ev);
  // The permanent attach takes over the temporary database instead of opening the directory twice,
  // so the slot stays the same.
  EXPECT_EQ(s2, p - 1);
  EXPECT_EQ(ev->_search_data_index[1], s2);
  data_clear(0, ev);
  // The database is no longer marked temporary, so this data_clear must leave it attached until
  // the explicit detach.
  EXPECT_NE(db_entry(s2), nullptr);
  detach_position(2, ev);
}

TEST(Databases, WherePurposesAndMetaData) {
  s_evaluator *ev = dbs();
  std::string ch = make_chapter();
  long work = attach_directory(ch.c_str(), "where-purposes", 1, ev);
  const char *name = db_entry(work)->name;
  // a data database's name asked for with purpose 1 gives its position's meta-data
  EXPECT_EQ(database_position(strings({name}), 1, 1, ev), ev->_meta_data_index[0] + 1);
  // The same meta-data database is reached from the data database's number. Arguments and results
  // of this kind are slots plus 1.
  EXPECT_EQ(find_meta_data_for(work + 1, ev), ev->_meta_data_index[0] + 1);
  EXPECT_EQ(database_position(S_INTEGER_VECTOR(0, ev), 0, 0, ev), session_data_index + 1);
  EXPECT_EQ(database_position(S_INTEGER_VECTOR(0, ev), 0, 1, ev), session_meta_index + 1);
  long last = ev->_end_search_data;
  EXPECT_EQ(database_position(S_INTEGER_VECTOR(last, ev), 0, 0, ev), ev->_search_data_index[last - 1] + 1);
  // With 1 as second argument a position past the end is reported as S_DB_NONE; with 0, as in the
  // table below, it is an error.
  EXPECT_EQ(database_position(S_INTEGER_VECTOR(last + 1, ev), 1, 0, ev), S_DB_NONE);
  struct {
    s_object *where;
    int purpose;
    const char *message;
  } errors[] = {
      {S_INTEGER_VECTOR(last + 1, ev), 0, "Need a number between 0 and"},
      {S_INTEGER_VECTOR(1, ev), 2, "numeric position not meaningful for a help-type database"},
      {S_INTEGER_VECTOR(S_INT_NA, ev), 0, "Can't interpret new database as object, name, or number"},
  };
  for (auto &c : errors) {
    testing::internal::CaptureStderr();
    EXPECT_THROW(database_position(c.where, 0, c.purpose, ev), s_unwind);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST(Databases, ClassesByNameAndSystemObjects) {
  s_evaluator *ev = dbs();
  std::string ch;
  long work = attach_working(ch);
  db_put_data("ci", work, S_INTEGER_VECTOR(4, ev), ev);
  s_object *cls = s_get_object_class(strings({"ci", "no.such.object"}), blt_in_NULL, S_INTEGER_VECTOR(0, ev));
  ASSERT_EQ(cls->length, 2);
  EXPECT_STREQ(cls->value.Char[0], "integer");
  // The missing object's class is the NA string, recognised by its pointer and not by its text.
  EXPECT_EQ(cls->value.Char[1], s_na_string);
  cls = s_get_object_class(strings({"ci"}), S_INTEGER_VECTOR(1, ev), S_INTEGER_VECTOR(0, ev));
  EXPECT_STREQ(cls->value.Char[0], "integer");
  // a system database is a directory holding "__Objects"
  auto call = [&](std::vector<s_object *> a) {
    s_object *args = alcvec(S_MODE_LIST, static_cast<long>(a.size()), ev);
    for (size_t i = 0; i < a.size(); i++) args->value.tree[i] = a[i];
    return S_get_system_object(nullptr, args, ev);
  };
  // TRUE as second argument turns a failed lookup into a returned message; with FALSE the same
  // message is raised as an error.
  s_object *miss = call({strings({"sysobj"}), S_LOGICAL_VECTOR(1, ev)});
  EXPECT_STREQ(miss->value.Char[0], "sysobj not found");
  testing::internal::CaptureStderr();
  EXPECT_THROW(call({strings({"sysobj"}), S_LOGICAL_VECTOR(0, ev)}), s_unwind);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("sysobj not found"), std::string::npos);
  testing::internal::CaptureStderr();
  EXPECT_THROW(call({strings({"a", "b"})}), s_unwind);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Must be one object name given to S_get_system_object"),
            std::string::npos);
  std::string sys = make_chapter();
  put_to_file(num(2.5), (sys + "/.Data/sysobj").c_str(), ev);
  {
    s_object *packed = num(1.5);
    packed->name = const_cast<char *>("packed");
    s_object *list = alcvec(S_MODE_LIST, 1, ev);
    list->value.tree[0] = packed;
    // Writes a packed file holding one object. The names are passed separately, and the presence
    // of "__Objects" is what makes the chapter a system database.
    put_objects(strings({"packed"}), nullptr, list, (sys + "/.Data/__Objects").c_str(), ev);
  }
  // Attached after both files are written, so that the attach can see them. The object in a file
  // of its own and the one in the packed file must both be found.
  long s = attach_directory(sys.c_str(), "sys", 2, ev);
  EXPECT_TRUE(is_sysdb(s));
  EXPECT_FALSE(is_sysdb(work));
  s_object *got = call({strings({"sysobj"})});
  ASSERT_EQ(got->mode, S_MODE_NUMERIC);
  EXPECT_EQ(got->value.Double[0], 2.5);
  got = call({strings({"packed"})});  // and one of the packed file
  ASSERT_EQ(got->mode, S_MODE_NUMERIC);
  EXPECT_EQ(got->value.Double[0], 1.5);
  detach_position(2, ev);
}

// ---- large-data hooks --------------------------------------------------

#include "core/databases/bdl_hooks.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/frames.h"

namespace {

// Shared by the recording hooks below, each of which appends one entry, so the vector shows the
// calls in order.
std::vector<std::string> hook_log;
void rec_read(s_object *, const char *) { hook_log.push_back("read"); }
// Returns the object unchanged, so the store continues with what it was given.
s_object *rec_put(s_object *o) {
  hook_log.push_back("put");
  return o;
}
// Called twice for one store. The test expects the pair "dir plain 0" and "dir plain 1", the last
// number telling the two calls apart.
void rec_put_in_dir(const char *file, const char *, long after) {
  hook_log.push_back(std::string("dir ") + file + " " + std::to_string(after));
}
void rec_rm(const char *file, const char *) { hook_log.push_back(std::string("rm ") + file); }
long rec_commit(long flag) {
  hook_log.push_back("commit " + std::to_string(flag));
  return 0;
}

// A large-data cache object: a list of class "bdInternalCache" whose first
// component names what the library keeps.
s_object *cache_object(s_evaluator *ev) {
  s_object *l = alcvec(S_MODE_LIST, 2, ev);
  l->value.tree[0] = strings({"ref-1", "ref-2"});
  l->value.tree[1] = num(7);
  // The class is what marks this list as a cache object; without it the store would treat it as an
  // ordinary list.
  l->Class = make_s_class("bdInternalCache", 0, ev);
  return l;
}

}  // namespace

TEST(LargeDataHooks, WithoutLibraryCacheObjectsLoseTheirReference) {
  s_evaluator *ev = dbs();
  std::string ch;
  long slot = attach_working(ch);
  // Starts at a value that is neither answer, so the check proves that the call wrote 0.
  s_int on = 5;
  S_bdl_is_enabled(&on);
  EXPECT_EQ(on, 0);
  db_put_data("cache", slot, cache_object(ev), ev);
  s_object *v = read_in_db(make_name("cache", ev), slot, 1, 0, ev);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->mode, S_MODE_LIST);
  EXPECT_EQ(s_el(v, 0)->mode, S_MODE_CHARACTER);
  // With no library installed the reference could not be resolved, so it comes back as an empty
  // character vector while the rest of the list is kept.
  EXPECT_EQ(s_el(v, 0)->length, 0);             // the reference is gone
  EXPECT_EQ(s_el(v, 1)->value.Double[0], 7.0);  // the rest is as written
  EXPECT_EQ(S_bdl_create_memref(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(LargeDataHooks, RecordingHookTableSeesEveryCallPoint) {
  s_evaluator *ev = dbs();
  std::string ch;
  long slot = attach_working(ch);
  // The log is global, so it is emptied before the hooks are installed.
  hook_log.clear();
  bdl_set_hook_fns(rec_read, rec_put, rec_put_in_dir, rec_rm, rec_commit, nullptr, nullptr, nullptr, nullptr);
  s_int on = 0;
  S_bdl_is_enabled(&on);
  EXPECT_EQ(on, 1);
  // A plain object causes just the two directory calls. The cache object stored next adds "put"
  // before them, and reading it back adds "read".
  db_put_data("plain", slot, num(1), ev);
  db_put_data("cache", slot, cache_object(ev), ev);
  s_object *v = read_in_db(make_name("cache", ev), slot, 1, 0, ev);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(do_rm("plain", slot, 0, ev));
  commit_assigns(0, ev);
  // The hooks are taken out before the checks, because a failing ASSERT returns from the test and
  // would leave them installed for later ones.
  bdl_set_hook_fns(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::vector<std::string> want = {"dir plain 0", "dir plain 1", "put",     "dir cache 0",
                                   "dir cache 1", "read",        "rm plain"};
  // The expected calls are compared with the start of the log, so further entries after "rm plain"
  // are allowed. The size is asserted first to keep the indexing below within the log.
  ASSERT_GE(hook_log.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(hook_log[i], want[i]) << i;
  S_bdl_is_enabled(&on);
  EXPECT_EQ(on, 0);
}
