// The term table held by terms: elements read and written as a dense table's
// are (with the same bounds messages), copies share one table until one of
// them is written, a dense table converts entry for entry, and set, erase
// and resize keep what a dense table keeps.
#include "termmatrix.h"

#include "../dqk_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {
std::string thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const DQKException& e) {
    return e.error ? e.error : "";
  }
  return "";
}
}  // namespace

TEST(TermMatrix, ElementsLikeADenseTable) {
  const strVector vars{String("a"), String("b"), String("c")}, terms{String("a"), String("a:b")};
  TermMatrix t(3, 2, vars, terms);
  EXPECT_EQ(t.nrow(), 3UL);
  EXPECT_EQ(t.ncol(), 2UL);
  EXPECT_EQ(t.length(), 6UL);
  t(0, 0) = 1;
  t(0, 1) = 1;
  t(1, 1) = 2;
  t(1, 1) += 1;
  t(2, 0) = 5;
  t(2, 0) = 0;  // back to nothing: no entry kept
  const TermMatrix& c = t;
  const long want[3][2] = {{1, 1}, {0, 3}, {0, 0}};
  for (unsigned long i = 0; i < 3; ++i)
    for (unsigned long j = 0; j < 2; ++j) EXPECT_EQ(c(i, j), want[i][j]) << i << "," << j;
  EXPECT_EQ(c.column(0).size(), 1UL);
  ASSERT_EQ(c.column(1).size(), 2UL);
  EXPECT_EQ(c.column(1)[1].row, 1UL);  // by row
  EXPECT_EQ(c.column(1)[1].value, 3);
  EXPECT_EQ(c.rowNames()[2], "c");
  EXPECT_EQ(c.colNames()[1], "a:b");
  const struct {
    std::function<void()> f;
    const char* message;
  } refusals[] = {
      {[&] { (void)c(3, 0); }, "Zero based row index 3 exceeds the number of rows 3"},
      {[&] { (void)c(0, 2); }, "Zero based column index 2 exceeds the number of columns 2"},
      {[&] { t(0, 7) = 1; }, "Zero based column index 7 exceeds the number of columns 2"},
      {[] { TermMatrix bad(0, 2); }, "Number of rows/columns of a matrix cannot be zero"},
      {[&] { t.setRowNames(strVector{String("a")}); }, "Length of row names 1 does not match the matrix dimension 3"},
  };
  for (const auto& r : refusals) EXPECT_EQ(thrown(r.f), r.message);
}

TEST(TermMatrix, CopiesShareUntilWritten) {
  TermMatrix a(2, 2);
  a(0, 0) = 1;
  TermMatrix b = a;
  EXPECT_EQ(a.ptr(), b.ptr());
  b(1, 1) = 1;
  EXPECT_NE(a.ptr(), b.ptr());
  EXPECT_EQ(a(1, 1), 0);
  EXPECT_EQ(b(1, 1), 1);
  EXPECT_EQ(b(0, 0), 1);
}

TEST(TermMatrix, FromDenseSetEraseResize) {
  TMatrix<long> d(2, 3, strVector{String("x"), String("y")}, strVector{String("x"), String("y"), String("x:y")});
  d.set(0);
  d(0, 0) = 1, d(1, 1) = 1, d(0, 2) = 1, d(1, 2) = 2;
  TermMatrix t = d;
  for (unsigned long i = 0; i < 2; ++i)
    for (unsigned long j = 0; j < 3; ++j) EXPECT_EQ(t(i, j), d(i, j));
  EXPECT_EQ(t.colNames()[2], "x:y");
  t.set(4);
  for (unsigned long j = 0; j < 3; ++j) EXPECT_EQ(t.column(j).size(), 2UL);
  t.set(0);
  for (unsigned long j = 0; j < 3; ++j) EXPECT_TRUE(t.column(j).empty());
  t(1, 2) = 1;
  t.resize(1, 4);  // row 1 cut, a fourth term added
  EXPECT_EQ(t.nrow(), 1UL);
  EXPECT_EQ(t.ncol(), 4UL);
  EXPECT_TRUE(t.column(2).empty());
  EXPECT_EQ(t.rowNames().size(), 1UL);
  t.erase();
  EXPECT_EQ(t.nrow(), 0UL);
  EXPECT_EQ(t.ncol(), 0UL);
}
