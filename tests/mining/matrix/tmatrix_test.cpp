// The matrix template: construction, sharing, access, names, arithmetic,
// resizing and the selection proxies.
#include <gtest/gtest.h>

#include "dqk_test_util.h"
#include "tmatrix.h"

// Small matrices are built from two shared arrays, put through one operation and read back element
// by element. The expected literals pin down the column-major order, so v4 as 2 by 2 has columns
// (1, 2) and (3, 4). They also show when two matrices share elements and when a write separates
// them. Selections made with _dot, Range or Index are tested first as sources of copies and then
// as targets of writes. Refusals are matched by their message text.
typedef TMatrix<double> M;
static const double v4[] = {1, 2, 3, 4};
static const double v6[] = {1, 2, 3, 4, 5, 6};

TEST(TMatrix, ConstructionChecks) {
  EXPECT_EQ(M(0, 0).length(), 0u);
  EXPECT_EQ(M(0UL).length(), 0u);
  EXPECT_DQK(M(3, 0), "Number of rows/columns of a matrix cannot be zero");
  EXPECT_DQK(M((const double*)nullptr, 2, 2), "Invalid data.");
  EXPECT_EQ(M((const double*)nullptr, 0, 0).length(), 0u);
  EXPECT_DQK(M(2, 2, strVector{"a"}, strVector()),
             "Length of row names 1 does not match the number of rows");
  EXPECT_DQK(M(2, 2, strVector(), strVector{"a", "b", "c"}),
             "Length of column names 3 does not match the number of columns");
  // Empty name lists mean no names and pass the length check; a list of one name for two rows is
  // refused above.
  M named(2, 2, strVector(), strVector());
  EXPECT_TRUE(named.rowNames().empty());
  M a(v4, 2, 2);
  EXPECT_EQ(a(0, 1), 3);
  EXPECT_EQ(a(1, 0), 2);
  EXPECT_DQK(a(2, 0), "Zero based row index 2 exceeds the number of rows 2");
  EXPECT_DQK(a(0, 2), "Zero based column index 2 exceeds the number of columns 2");
  EXPECT_DQK(a(4), "Zero based index 4 exceeds the number of elements 4");
}

TEST(TMatrix, CopyOnWrite) {
  M a(v4, 2, 2);
  M b;
  b = a;
  EXPECT_EQ(a.refCount(), 2);
  // Writing through b gives it its own elements, so a still reads 1 and its count drops from 2 to
  // 1.
  b(0, 0) = 9;
  EXPECT_EQ(a.get(0, 0), 1);
  EXPECT_EQ(b.get(0, 0), 9);
  EXPECT_EQ(a.refCount(), 1);
  // A copy takes names only of the right length.
  M c(v6, 3, 2);
  c.setRowNames(strVector{"r1", "r2", "r3"});
  c.resize(3, 3);  // column names empty, row names kept
  c.rowName(0);
  M d(c);
  EXPECT_EQ(d.rowNames().size(), 3u);
}

TEST(TMatrix, Names) {
  M a(v6, 2, 3);
  EXPECT_TRUE(a.colName(2).empty());
  EXPECT_EQ(a.colNames().size(), 3u);
  EXPECT_DQK(a.colName(3), "Invalid column index 3, matrix has 3 columns");
  EXPECT_DQK(a.rowName(2), "Invalid row index 2, matrix has 2 rows");
  EXPECT_DQK(a.setRowNames(strVector{"a"}), "Length of row names 1 does not match the matrix dimension 2");
  const M& ca = a;
  M b(v6, 2, 3);
  const M& cb = b;
  // On the non-const matrix the same kind of call produced three empty names; a const one has no
  // names to return and refuses.
  EXPECT_DQK(cb.colName(0), "A column name at index 0 does not exist");
  (void)ca;
}

TEST(TMatrix, Arithmetic) {
  M a(v4, 2, 2);
  a.setColNames(strVector{"u", "v"});
  EXPECT_EQ((a * 2.0).colNames()(1), "v");
  M z = a.binary_op(2.0, '%');
  EXPECT_EQ(z.sum(), 0);
  EXPECT_DQK(M().binary_op(2.0, '*'), "Invalid matrix operation");
  M f = 5.0 - a;
  for (unsigned long k = 0; k < 4; ++k) EXPECT_EQ(f.get(k), 5 - v4[k]);
  M b(v6, 2, 3);
  EXPECT_DQK(a + b, "Incompatable matrix dimensions for operation, A(2,2)+B(2,3)");
  // An empty matrix answers 0 for an index that a non-empty one rejects.
  EXPECT_EQ(M().colSum(7), 0);
  EXPECT_DQK(a.colSum(7), "Zero based column index 7 exceeds the number of columns 2");
  EXPECT_EQ(a.colSum(1), 7);
  EXPECT_EQ((a.pow(2.0)).get(3), 16);
  long l1[] = {6}, l2[] = {3};
  TMatrix<long> x(l1, 1, 1), y(l2, 1, 1);
  EXPECT_EQ((x & y).get(0), 2);
  TMatrix<long> w(1, 2);
  EXPECT_DQK(x & w, "Incompatable matrix dimensions for operation, A(1,1)&B(1,2)");
}

TEST(TMatrix, Resize) {
  M a(v6, 3, 2);
  // Elements keep their row and column: (1, 2, 3) is cut to (1, 2), (4, 5, 6) to (4, 5), and the
  // new column is zero.
  a.resize(2, 3);
  double want[] = {1, 2, 4, 5, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a.get(k), want[k]);
  M c(v4, 4, 1);
  // A single column is instead refilled in storage order; keeping positions would have given 1, 2,
  // 0, 0.
  c.resize(2, 2);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(c.get(k), v4[k]);
  c.resize(0, 5);
  EXPECT_EQ(c.nrow(), 0u);
  EXPECT_EQ(c.ncol(), 0u);
}

TEST(Proxies, Copies) {
  M m(v6, 3, 2, strVector{"a", "b", "c"}, strVector{"x", "y"});
  M col = m(_dot, 1);
  ASSERT_EQ(col.nrow(), 3u);
  EXPECT_EQ(col.get(0), 4);
  EXPECT_EQ(col.get(2), 6);
  EXPECT_EQ(col.rowNames()(2), "c");
  ASSERT_EQ(col.colNames().size(), 1u);
  EXPECT_EQ(col.colNames()(0), "y");
  // Range includes both ends, so 0 to 1 selects two elements, and this linear selection drops the
  // row names.
  M lin = m(Range{0, 1});
  EXPECT_EQ(lin.nrow(), 2u);
  EXPECT_TRUE(lin.rowNames().empty());
  M first = m(_dot);
  EXPECT_EQ(first.nrow(), 3u);
  EXPECT_EQ(first.get(2), 3);
  M pick = m(Index{5, 0});
  EXPECT_EQ(pick.get(0), 6);
  EXPECT_EQ(pick.get(1), 1);
  EXPECT_DQK(M(m(Index{6})), "Bad row index 6");
  M row = m(1, _dot);
  EXPECT_EQ(row.nrow(), 1u);
  EXPECT_EQ(row.ncol(), 2u);
  EXPECT_EQ(row.get(1), 5);
  EXPECT_DQK(M(m(2, Range{0, 5})), "Bad column index 2, matrix has 2 columns");
}

TEST(Proxies, Writes) {
  M m(v6, 3, 2);
  m(_dot, 0) = M(v4, 4, 1);  // only three fit
  EXPECT_EQ(m.get(2), 3);
  EXPECT_EQ(m.get(3), 4);
  double nine = 9;
  // A source shorter than the column changes only as many elements as it has, so element 1 stays
  // 2.
  m(_dot, 0) = M(&nine, 1, 1);
  EXPECT_EQ(m.get(0), 9);
  EXPECT_EQ(m.get(1), 2);
  EXPECT_DQK(m(Range{0, 1}) = M(v4, 2, 1), "Matrix is not a column vector");
  M v(v6, 3, 1);
  v(Range{0, 1}) = M(v4 + 2, 2, 1);
  EXPECT_EQ(v.get(0), 3);
  EXPECT_EQ(v.get(1), 4);
  M s(3, 2);
  s(Range{0, 1}) = 7.0;
  EXPECT_EQ(s.sum(), 14);
  M t(3, 2);
  // Elements 4 and 5 are written before index 6 is refused, and they are not rolled back: the sum
  // is 2 * 7 = 14.
  EXPECT_DQK(t(Range{4, 6}) = 7.0, "Bad index 6");
  EXPECT_EQ(t.get(4), 7);
  EXPECT_EQ(t.get(5), 7);
  EXPECT_EQ(t.sum(), 14);
  M u(v6, 3, 2);
  u(_dot, 1) += 1.0;
  EXPECT_EQ(u.sum(), 21 + 3);
  EXPECT_EQ(u.get(0), 1);
  M shared(v6, 3, 2);
  M other = shared;
  // A write through a selection also separates shared elements, so other keeps its 1.
  shared(_dot, 0) = 0.0;
  EXPECT_EQ(other.get(0), 1);
  EXPECT_EQ(shared.get(0), 0);
}
