// Data-dump files: layout, round trips of every kind, refused inputs.
#include <gtest/gtest.h>
#include <sys/resource.h>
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
