// Data-dump files: layout, round trips of every kind, refused inputs.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "krater_util.h"

namespace {

std::string tempPath(const char* name) {
  return std::string(testing::TempDir()) + "/krater_" + std::to_string(getpid()) + "_" + name;
}

std::string readText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream f(path);
  f << text;
}

// Writes an object and reads it back; both must succeed.
void roundTrip(const KraterObject* in, KraterObject* out, const char* name) {
  std::string p = tempPath(name);
  ASSERT_EQ(KraterObject_writeToFile(p.c_str(), in), 1) << name;
  ASSERT_EQ(KraterObject_createFromFile(out, p.c_str()), 1) << name;
  remove(p.c_str());
}

}  // namespace

TEST(KraterDump, LongVectorLayout) {
  int64_t x[] = {1, -2};
  KObj v;
  ASSERT_EQ(KraterVector_create(&v, 2, KRATER_MODE_LONG, x), 1);
  std::string p = tempPath("long.txt");
  ASSERT_EQ(KraterObject_writeToFile(p.c_str(), &v), 1);
  EXPECT_EQ(readText(p),
            "# KRCSRC data's dump\n$krcsrcVersion\n  1.10\n"
            "\n$class\nVector\n$mode\n2\n$length\n2\n$data\n 1 -2 \n");
  remove(p.c_str());
}

TEST(KraterDump, EveryKindRoundTrips) {
  int64_t b[] = {1, 0, 5}, l[] = {-2, 7, (int64_t)1 << 40, INT64_MIN};
  float f[] = {1.5f, -0.25f};
  double d[] = {0.1, -1e300, 1.0 / 3.0};
  const char* s[] = {"alpha", "beta"};
  KObj vb, vl, vf, vd, vs, fac, mat, ds, md, model, empty, back[10];
  ASSERT_EQ(KraterVector_create(&vb, 3, KRATER_MODE_BOOLEAN, b), 1);
  ASSERT_EQ(KraterVector_create(&vl, 4, KRATER_MODE_LONG, l), 1);
  ASSERT_EQ(KraterVector_create(&vf, 2, KRATER_MODE_FLOAT, f), 1);
  ASSERT_EQ(KraterVector_create(&vd, 3, KRATER_MODE_DOUBLE, d), 1);
  ASSERT_EQ(KraterVector_create(&vs, 2, KRATER_MODE_STRING, s), 1);
  ASSERT_EQ(KraterFactor_createFromStrings(&fac, 2, s), 1);
  ASSERT_EQ(KraterDoubleMatrix_create(&mat, 1, 3, d, nullptr, nullptr), 1);
  ASSERT_EQ(makeDataSet(&ds, {{"x", {1, 2}, {}}, {"g", {}, {"a", "b"}}}), 1);
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}, {"g", {"a", "b"}, 1}}), 1);
  double coef[] = {1, 2, 3};
  ASSERT_EQ(KraterLinearRegressionModel_create(&model, &md, 3, coef), 1);
  empty->mode = KRATER_MODE_LIST;
  const KraterObject* objs[] = {&vb, &vl, &vf, &vd, &vs, &fac, &mat, &ds, &model, &empty};
  for (int i = 0; i < 10; ++i) roundTrip(objs[i], &back[i], ("kind" + std::to_string(i)).c_str());
  // Booleans as 0/1, longs whole.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(((int64_t*)back[0]->data)[i], b[i] != 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(((int64_t*)back[1]->data)[i], l[i]);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(((float*)back[2]->data)[i], f[i]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(((double*)back[3]->data)[i], d[i]);
  EXPECT_STREQ(((char**)back[4]->data)[1], "beta");
  EXPECT_TRUE(KraterFactor_isValid(&back[5]));
  EXPECT_TRUE(KraterDoubleMatrix_isValid(&back[6]));
  EXPECT_TRUE(KraterDataSet_isValid(&back[7]));
  EXPECT_EQ(columnName(&back[7], 1), "g");
  EXPECT_EQ(back[8]->mode, KRATER_MODE_NAMEDLIST);
  EXPECT_TRUE(KraterLinearRegressionModel_isValid(&back[8]));
  EXPECT_EQ(back[9]->mode, KRATER_MODE_LIST);
  EXPECT_EQ(back[9]->length, 0);
  // A second write of what was read gives the same text.
  for (int i = 0; i < 10; ++i) {
    std::string p1 = tempPath("a.txt"), p2 = tempPath("b.txt");
    ASSERT_EQ(KraterObject_writeToFile(p1.c_str(), objs[i]), 1);
    ASSERT_EQ(KraterObject_writeToFile(p2.c_str(), &back[i]), 1);
    EXPECT_EQ(readText(p1), readText(p2)) << i;
    remove(p1.c_str());
    remove(p2.c_str());
  }
}

TEST(KraterDump, RefusedFiles) {
  std::string head = "# KRCSRC data's dump\n$krcsrcVersion\n";
  std::string body = "\n$class\nVector\n$mode\n5\n$length\n1\n$data\n ";
  struct { const char* name; std::string text; } cases[] = {
      {"version", head + "1.2\n" + body + "abc \n"},
      {"noversion", head},
      {"classmismatch", head + "  1.10\n\n$class\nFactor\n$mode\n5\n$length\n1\n$data\n abc \n"},
      {"longword", head + "  1.10\n" + body + std::string(256, 'w') + " \n"},
      {"truncated", head + "  1.10\n\n$class\nVector\n$mode\n4\n$length\n3\n$data\n 1 2"},
  };
  for (auto& c : cases) {
    std::string p = tempPath(c.name);
    writeText(p, c.text);
    KObj o;
    EXPECT_EQ(KraterObject_createFromFile(&o, p.c_str()), 2) << c.name;
    remove(p.c_str());
  }
}

TEST(KraterDump, CountsTheFileCannotHoldAreRefusedBeforeStorage) {
  // Each count was given storage before a value was read: 3*10^7 strings
  // touched 240 MB of cell pointers, 10^7 list records as many allocations.
  std::string head = "# KRCSRC data's dump\n$krcsrcVersion\n  1.10\n";
  struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"strings", head + "\n$class\nVector\n$mode\n5\n$length\n30000000\n$data\n a b c \n"},
      {"doubles", head + "\n$class\nVector\n$mode\n4\n$length\n30000000\n$data\n 1 2 3 \n"},
      {"records", head + "\n$class\nunknown\n$mode\n2001\n$length\n10000000\n$data\n"},
  };
  for (auto& c : cases) {
    std::string p = tempPath(c.name);
    writeText(p, c.text);
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    KObj o;
    EXPECT_EQ(KraterObject_createFromFile(&o, p.c_str()), 2) << c.name;
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 50 * 1024) << c.name << ": KB more at the peak";
    remove(p.c_str());
  }
  // A count the file does hold still reads.
  std::string p = tempPath("held");
  writeText(p, head + "\n$class\nVector\n$mode\n4\n$length\n3\n$data\n 1 2 3 \n");
  KObj o;
  EXPECT_EQ(KraterObject_createFromFile(&o, p.c_str()), 1);
  EXPECT_EQ(o.o.length, 3);
  remove(p.c_str());
}

TEST(KraterDump, OldBooleanLineReadsAsFalse) {
  std::string p = tempPath("oldbool");
  writeText(p, "# KRCSRC data's dump\n$krcsrcVersion\n  1.10\n\n$class\nVector\n$mode\n1\n$length\n3\n$data\n \n");
  KObj o;
  ASSERT_EQ(KraterObject_createFromFile(&o, p.c_str()), 1);
  ASSERT_EQ(o->length, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(((int64_t*)o->data)[i], 0);
  remove(p.c_str());
}

TEST(KraterDump, StringsThatAreNoWordsAreRefusedAndNothingIsLeft) {
  const char* bad[][2] = {{"two words", "x"}, {"x", ""}, {"tab\there", "x"}};
  for (auto& s : bad) {
    KObj v, l;
    ASSERT_EQ(KraterVector_create(&v, 2, KRATER_MODE_STRING, s), 1);
    std::string p = tempPath("badstr");
    EXPECT_EQ(KraterObject_writeToFile(p.c_str(), &v), 2);
    EXPECT_NE(access(p.c_str(), F_OK), 0);  // the partial file is removed
    ASSERT_EQ(KraterList_add(&l, &v, "inner"), 1);
    EXPECT_EQ(KraterObject_writeToFile(p.c_str(), &l), 2);
    EXPECT_NE(access(p.c_str(), F_OK), 0);
  }
}

namespace {

std::string dumpHead() { return "# KRCSRC data's dump\n$krcsrcVersion\n  1.10\n"; }

std::string header(int64_t mode, const char* cls, int64_t n) {
  return "\n$class\n" + std::string(cls) + "\n$mode\n" + std::to_string(mode) + "\n$length\n" + std::to_string(n) +
         "\n" + (n > 0 ? "$data\n" : "");
}

std::string vectorText(int64_t mode, const std::string& elements, int64_t n) {
  return header(mode, "Vector", n) + (n > 0 ? elements + " \n" : "");
}

}  // namespace

// Damaged files: each is refused (2) or read, and whatever the reader left
// in the record is released by KraterObject_destroy.  Before, a long of 20
// digits came back as 9223372036854775807 and "12abc" as 12; a read that
// failed inside a factor, or a list holding a matrix whose dim did not fit
// its data, left a tree that destroy refused (2), so it was never
// released.
TEST(KraterDump, DamagedFilesAreRefusedAndWhatWasReadIsReleased) {
  const std::string matrixNames = vectorText(5, " data dim rowNames columnNames", 4);
  struct {
    const char* name;
    std::string text;
    KraterResult read;
    int64_t valid;
  } cases[] = {
      {"long beyond 64 bits", dumpHead() + vectorText(2, " 1 99999999999999999999", 2), 2, 1},
      {"long below 64 bits", dumpHead() + vectorText(2, " -99999999999999999999", 1), 2, 1},
      {"long with letters", dumpHead() + vectorText(2, " 12abc", 1), 2, 1},
      {"mode beyond 64 bits", dumpHead() + "\n$class\nx\n$mode\n18446744073709551617\n$length\n0\n", 2, 1},
      {"factor cut short in a list",
       dumpHead() + header(21, "Vector", 2) + vectorText(4, " 1.5", 1) + header(61, "Factor", 2) +
           vectorText(2, " 0 1", 2),
       2, 0},
      {"matrix whose dim does not fit its data",
       dumpHead() + header(21, "Vector", 1) + header(1004, "Matrix", 4) + vectorText(4, " 1 2", 2) +
           vectorText(2, " 3 3", 2) + vectorText(5, "", 0) + vectorText(5, "", 0) + matrixNames +
           vectorText(5, " m", 1),
       1, 0},
  };
  for (auto& c : cases) {
    std::string p = tempPath("damaged");
    writeText(p, c.text);
    KraterObject o;
    memset(&o, 0, sizeof o);
    EXPECT_EQ(KraterObject_createFromFile(&o, p.c_str()), c.read) << c.name;
    EXPECT_EQ(KraterObject_isValid(&o), c.valid) << c.name;
    EXPECT_EQ(KraterObject_destroy(&o), 1) << c.name;
    EXPECT_EQ(o.length, 0) << c.name;
    memset(&o, 0, sizeof o);  // an address-checked build reports what destroy left
    remove(p.c_str());
  }
}

// A string vector takes a 256-byte cell per element: its count is checked
// against the words of its line, not only against the bytes left in the
// file (10^7 strings in a 10 MB file touched 80 MB of cell pointers and
// made 2.5 GB of cells before the read failed).
TEST(KraterDump, StringCountsBeyondTheirLineAreRefusedBeforeStorage) {
  std::string text = dumpHead() + "\n$class\nVector\n$mode\n5\n$length\n10000000\n$data\n a b c \n";
  text += std::string(10500000, '#') + "\n";
  std::string p = tempPath("strcount");
  writeText(p, text);
  struct rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  KObj o;
  EXPECT_EQ(KraterObject_createFromFile(&o, p.c_str()), 2);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 40 * 1024) << "KB more at the peak";
  remove(p.c_str());
  // A line that holds its words reads.
  writeText(p, dumpHead() + "\n$class\nVector\n$mode\n5\n$length\n3\n$data\n a b c \n");
  KObj s;
  KraterResult r = KraterObject_createFromFile(&s, p.c_str());
  remove(p.c_str());
  ASSERT_EQ(r, 1);
  EXPECT_STREQ(((char**)s->data)[2], "c");
}

// The older boolean line holds no elements: a long vector of it reads at
// the end of a file, as the format writes it (refused before: its count
// was held against the bytes left).
TEST(KraterDump, OldBooleanLineOfManyElementsReads) {
  std::string p = tempPath("oldbool2");
  writeText(p, dumpHead() + "\n$class\nVector\n$mode\n1\n$length\n1000\n$data\n \n");
  KObj o;
  KraterResult r = KraterObject_createFromFile(&o, p.c_str());
  remove(p.c_str());
  ASSERT_EQ(r, 1);
  ASSERT_EQ(o->length, 1000);
  EXPECT_EQ(((int64_t*)o->data)[999], 0);
}

namespace {

struct NestedRead {
  std::string path;
  KraterResult read = -1, destroyed = -1;
};

void* readNested(void* arg) {
  NestedRead* n = static_cast<NestedRead*>(arg);
  KraterObject o;
  memset(&o, 0, sizeof o);
  n->read = KraterObject_createFromFile(&o, n->path.c_str());
  n->destroyed = KraterObject_destroy(&o);
  return nullptr;
}

// Reads a dump on a thread of a 1 MB stack (a Java thread has about that).
NestedRead readOnSmallStack(const std::string& text) {
  NestedRead n;
  n.path = tempPath("nested");
  writeText(n.path, text);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t t;
  if (pthread_create(&t, &attr, readNested, &n) == 0) pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  remove(n.path.c_str());
  return n;
}

std::string nestedLists(int depth) {
  std::string text = dumpHead();
  for (int i = 0; i < depth; ++i) text += header(21, "Vector", 1);
  text += vectorText(2, " 1", 1);
  for (int i = 0; i < depth; ++i) text += vectorText(5, " a", 1);
  return text;
}

}  // namespace

// The reader recurses once per level of lists inside lists: 20000 levels
// (a 1.4 MB file) overflowed a 1 MB stack and killed the process.  Beyond
// a hundred levels the file is refused; fifty levels read.
TEST(KraterDump, ListsNestedBeyondTheLimitAreRefused) {
  NestedRead deep = readOnSmallStack(nestedLists(20000));
  EXPECT_EQ(deep.read, 2);
  EXPECT_EQ(deep.destroyed, 1);
  NestedRead fifty = readOnSmallStack(nestedLists(50));
  EXPECT_EQ(fifty.read, 1);
  EXPECT_EQ(fifty.destroyed, 1);
}

// A tree the format cannot hold (a string with a blank) truncated the file
// it was written over, then removed it: a file already there was lost.
// It is refused before the file is opened now.  A write that fails on a
// device (a "full" device made in the test's folder) removed the device
// node; only a plain file is removed.
TEST(KraterDump, RefusedWritesLeaveWhatWasThere) {
  std::string p = tempPath("kept");
  writeText(p, "kept\n");
  const char* s[] = {"two words"};
  KObj v, l;
  ASSERT_EQ(KraterVector_create(&v, 1, KRATER_MODE_STRING, s), 1);
  ASSERT_EQ(KraterList_add(&l, &v, "inner"), 1);
  EXPECT_EQ(KraterObject_writeToFile(p.c_str(), &l), 2);
  EXPECT_EQ(readText(p), "kept\n");
  remove(p.c_str());

  double x[] = {1, 2};
  KObj d;
  ASSERT_EQ(KraterVector_create(&d, 2, KRATER_MODE_DOUBLE, x), 1);
  std::string dev = tempPath("full");
  if (mknod(dev.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) GTEST_SKIP() << "no device node can be made here";
  EXPECT_EQ(KraterObject_writeToFile(dev.c_str(), &d), 2);
  struct stat st;
  EXPECT_EQ(stat(dev.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  remove(dev.c_str());
}
