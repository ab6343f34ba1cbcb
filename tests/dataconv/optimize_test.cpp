// The storage-type pass.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <fstream>

#include "dcv.h"

using namespace dcv;

namespace {

std::string write_csv(const std::string &s) {
  char tmpl[] = "/tmp/dcvoptXXXXXX";
  int fd = mkstemp(tmpl);
  FILE *f = fdopen(fd, "wb");
  fwrite(s.data(), 1, s.size(), f);
  fclose(f);
  return tmpl;
}

struct Pass {
  int h;
  std::string path;
  explicit Pass(const std::string &csv) : h(DCV_OpenEnvironment()), path(write_csv(csv)) {
    DCV_TxtReadVnames(h, 1);
    EXPECT_EQ(DCV_OpenInputFile(h, 18, path.c_str()), 0);
    EXPECT_GT(DCV_ReadDict(h), 0);
    DCV_SelectAllVars(h);
  }
  ~Pass() {
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
    remove(path.c_str());
  }
  dict_var *var(int k) {
    dict_var *v;
    dictbynumb(get_handle_to_td(h), k, &v);
    return v;
  }
};

TEST(Optimize, StorageTypes) {
  struct Case {
    const char *values;
    int flags, type;
  } cases[] = {
      {"1,50,100", 0, 2},   {"1,50,101", 0, 3},      {"-128,0", 0, 3},     {"0,40000", 0, 4},
      {"0,3000000000", 0, 6}, {"0.5,2.25", 0, 5},    {"0.1", 0, 5},        {"0.1", 1, 6},
      {"123456.5", 0, 6},   {",,", 0, 2},            {"-99999.5", 0, 6},   {"1e-40,1.5", 0, 6},
  };
  for (auto &c : cases) {
    std::string csv = "x,s\n";
    std::string vals = c.values;
    size_t a = 0;
    for (;;) {
      size_t b = vals.find(',', a);
      csv += vals.substr(a, b == std::string::npos ? std::string::npos : b - a) + ",t\n";
      if (b == std::string::npos) break;
      a = b + 1;
    }
    Pass p(csv);
    p.var(0)->stype = 6;  // every number declared a double
    ASSERT_NE(DCV_OptimizeInit(p.h, c.flags), nullptr);
    EXPECT_GE(DCV_OptimizeDo(p.h, 0), 0);
    EXPECT_EQ(p.var(0)->stype, c.type) << c.values << " flags " << c.flags;
    EXPECT_EQ(p.var(1)->out_width, 1);  // the longest string
  }
}

TEST(Optimize, ChunksRewindAndConstants) {
  std::string csv = "n,k\n";
  for (int i = 1; i <= 25; i++) csv += std::to_string(i) + ",7\n";
  Pass p(csv);
  ASSERT_NE(DCV_OptimizeInit(p.h, 2 | 4), nullptr);
  EXPECT_EQ(DCV_OptimizeDo(p.h, 10), 10);
  EXPECT_EQ(DCV_OptimizeDo(p.h, 10), 10);
  EXPECT_EQ(DCV_OptimizeDo(p.h, 10), 5);
  EXPECT_EQ(p.var(0)->stype, 2);
  EXPECT_EQ(p.var(0)->out_width, 2);  // "25"
  EXPECT_EQ(p.var(1)->selected, 0);   // the constant is dropped
  // the input is back at its first record
  DCV_InitReadOnly(p.h);
  ASSERT_EQ(DCV_ReadRecord(p.h), 0);
  void *v;
  int type;
  DCV_GetVarData(p.h, 0, &v, &type);
  EXPECT_EQ(*static_cast<double *>(v), 1);

  Pass one("k\n7\n");
  ASSERT_NE(DCV_OptimizeInit(one.h, 2), nullptr);
  EXPECT_EQ(DCV_OptimizeDo(one.h, 0), 1);
  EXPECT_EQ(one.var(0)->selected, 1);  // a single record keeps its variable
}

// The float test of the pass, with and without its exactness flag; a
// float's normal range is 2^-126 to below 2^128, of which -120 to 124 count.
TEST(Optimize, CouldBeFloat) {
  struct Case { double x; int loose, exact; } cases[] = {
      {1e300, 0, 0}, {0.5, 1, 1}, {0.1, 1, 0}, {0, 1, 1}, {-3.25, 1, 1},
      {std::ldexp(1.0, 124), 1, 1}, {std::ldexp(1.0, 125), 0, 0},
      {std::ldexp(1.0, -120), 1, 1}, {std::ldexp(1.0, -121), 0, 0}, {4.9e-324, 0, 0}};
  for (auto &c : cases) EXPECT_EQ(couldbefloat(&c.x), c.loose) << c.x;
  Pass p("x\n1\n2\n");
  ASSERT_NE(DCV_OptimizeInit(p.h, 1), nullptr);  // the exactness flag on for the pass
  for (auto &c : cases) EXPECT_EQ(couldbefloat(&c.x), c.exact) << c.x;
  EXPECT_EQ(DCV_OptimizeDo(p.h, 0), 2);  // the end of the pass clears it
  for (auto &c : cases) EXPECT_EQ(couldbefloat(&c.x), c.loose) << c.x;
}

TEST(Optimize, Exponent) {
  double cases[][2] = {{1, 0}, {0.5, -1}, {1024, 10}, {3, 1}};
  for (auto &c : cases) EXPECT_EQ(expofd(&c[0]), c[1]);
}

}  // namespace
