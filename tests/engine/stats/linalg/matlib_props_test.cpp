// Tests of the matrix property routines, their drivers and S_multdim.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "stats/linalg/matlib.h"

namespace {

using Vec = std::vector<double>;
using ZVec = std::vector<zc>;

// Checks matrix property routines that share one convention: a single cell carries the tolerance
// in and the answer out. A tolerance of zero or more yields 1 or 0 for pass or fail, and a
// negative one yields the largest deviation, with DBL_MAX where the property cannot apply to the
// shape. The two helpers take the matrix by value, so a case can reuse its data, and return the
// cell. The drivers, the maximum functions and S_multdim are then called directly, with their
// in-out arrays reloaded for each call.
double run(void (*f)(f_int *, f_int *, double *, double *), f_int m, f_int n, Vec a, double cell) {
  f_int mm = m, nn = n;
  f(&mm, &nn, a.data(), &cell);
  return cell;
}
// Complex counterpart of run, with the same meaning of cell on entry and return.
double runz(void (*f)(f_int *, f_int *, zc *, double *), f_int m, f_int n, ZVec a, double cell) {
  f_int mm = m, nn = n;
  f(&mm, &nn, a.data(), &cell);
  return cell;
}

TEST(MatrixProps, SymmetricAndHermitian) {
  Vec s = {1, 2, 2, 5};
  EXPECT_EQ(run(dissys_, 2, 2, s, 0), 1.0);
  EXPECT_EQ(run(dissys_, 2, 2, {1, 2, 2.5, 5}, 0.5), 1.0);  // deviation equal to tol passes
  EXPECT_EQ(run(dissys_, 2, 2, {1, 2, 2.5, 5}, 0.4), 0.0);
  EXPECT_EQ(run(dissys_, 2, 2, {1, 2, 2.5, 5}, -1), 0.5);
  EXPECT_EQ(run(dissys_, 2, 3, Vec(6, 0.0), 0), 0.0);  // not square
  EXPECT_EQ(run(dissys_, 2, 3, Vec(6, 0.0), -1), DBL_MAX);
  // 1-by-1 complex: passes the test whatever Im, measures 2 |Im|.
  EXPECT_EQ(runz(zishes_, 1, 1, {zc{1, 3}}, 0), 1.0);
  EXPECT_EQ(runz(zishes_, 1, 1, {zc{1, 3}}, -1), 6.0);
  // The off-diagonal entries 2-i and 2+i are conjugates. Setting both to 2-i below leaves a
  // difference of 2i, so the measure is 2.
  ZVec h = {zc{1, 0}, zc{2, -1}, zc{2, 1}, zc{3, 0}};
  EXPECT_EQ(runz(zishes_, 2, 2, h, 0), 1.0);
  h[2] = zc{2, -1};
  EXPECT_EQ(runz(zishes_, 2, 2, h, -1), 2.0);
  EXPECT_EQ(runz(zishes_, 2, 3, ZVec(6), -1), DBL_MAX);
}

TEST(MatrixProps, TriangularAndUnitDiagonal) {
  // 1-by-n passes upper-triangular, m-by-1 passes lower-triangular, measure 0.
  EXPECT_EQ(run(disuts_, 1, 3, {1, 2, 3}, 0), 1.0);
  EXPECT_EQ(run(disuts_, 1, 3, {1, 2, 3}, -1), 0.0);
  EXPECT_EQ(run(dislts_, 3, 1, {1, 2, 3}, 0), 1.0);
  EXPECT_EQ(run(dislts_, 3, 1, {1, 2, 3}, -1), 0.0);
  // By rows this is [[1, 2, 4], [0, 3, 5], [0, 0, 6]]; the largest entry above the diagonal is 5,
  // which is the lower-triangular measure.
  Vec up = {1, 0, 0, 2, 3, 0, 4, 5, 6};
  EXPECT_EQ(run(disuts_, 3, 3, up, 0), 1.0);
  EXPECT_EQ(run(dislts_, 3, 3, up, 0), 0.0);
  EXPECT_EQ(run(dislts_, 3, 3, up, -1), 5.0);
  EXPECT_EQ(run(disuds_, 3, 3, up, -1), 5.0);
  // The complex measure adds the absolute parts, 0.5 + 0.25 = 0.75; the modulus would be about
  // 0.56.
  EXPECT_EQ(runz(zisuts_, 2, 2, {zc{1, 0}, zc{0.5, -0.25}, zc{0, 0}, zc{1, 0}}, -1), 0.75);
  EXPECT_EQ(runz(zisuds_, 2, 2, {zc{1, 0}, zc{0, 0}, zc{0, 0}, zc{1, 1}}, -1), 1.0);
}

TEST(MatrixProps, OrthogonalityShapes) {
  // The vector has unit length (0.36 + 0.64), so the refusals below come from the shape and not
  // from the values.
  Vec col = {0.6, 0.8};
  EXPECT_EQ(run(disocs_, 2, 1, col, 0), 0.0);  // single column cannot apply
  EXPECT_EQ(run(disors_, 1, 2, col, 0), 0.0);  // single row
  EXPECT_EQ(runz(zisocs_, 2, 1, ZVec(2), 0), 0.0);
  EXPECT_EQ(runz(zisors_, 1, 2, ZVec(2), 0), 0.0);
  // A 2-by-3 matrix: the complex column test refuses it, the real one tests.
  Vec w = {1, 0, 0, 1, 0, 0};
  EXPECT_EQ(run(disocs_, 2, 3, w, 0), 1.0);
  EXPECT_EQ(runz(zisocs_, 2, 3, ZVec(6, zc{0, 0}), 0), 0.0);
  EXPECT_EQ(runz(zisocs_, 2, 3, ZVec(6, zc{0, 0}), -1), DBL_MAX);
  Vec rot = {0.6, 0.8, -0.8, 0.6};
  EXPECT_EQ(run(disors_, 2, 2, rot, 1e-15), 1.0);
  EXPECT_EQ(run(disnrs_, 2, 2, rot, 1e-15), 1.0);
  // Squared lengths are compared with 1: the columns give 2 and 4, deviations 1 and 3. Plain
  // length would give 1 for the second column.
  EXPECT_NEAR(run(disncs_, 2, 2, {1, 1, 0, 2}, -1), 3.0, 1e-15);
  EXPECT_NEAR(runz(zisncs_, 2, 1, {zc{0, 1}, zc{1, 1}}, -1), 2.0, 1e-15);
  // The inner product conjugates one factor: 1*i + (-i)*1 = 0. Without conjugation it would be 2i.
  EXPECT_NEAR(runz(zisocs_, 2, 2, {zc{1, 0}, zc{0, 1}, zc{0, 1}, zc{1, 0}}, -1), 0.0, 1e-15);
}

TEST(MatrixProps, NanDeviationNeverFailsAndIsReplacedInMeasure) {
  // A comparison with NaN is false, so a NaN deviation never exceeds the tolerance.
  Vec a = {1, NAN, 2, 1};
  EXPECT_EQ(run(dissys_, 2, 2, a, 0), 1.0);
  // The NaN comes first in the scan, so a running maximum that kept it would hide the later 3.
  Vec b = {1, NAN, 0, 1, 0, 0, 3, 0, 1};  // deviations NaN, 3, 0 in scan order
  EXPECT_EQ(run(dissys_, 3, 3, b, -1), 3.0);
}

TEST(MatrixProps, DriversAndMax) {
  f_int dims[2] = {2, 2};
  Vec a = {1, 0, 0, 1};
  double tol = 1e-8;
  // Each slot is a request on entry and an answer on return: 0 is skipped, a positive value asks
  // for the test, and -1 asks for the measure even though tol is positive. Slot 0 stays 0 although
  // the identity is symmetric, which shows the skip.
  double res[8] = {0, 5, 1, 1, 1, 1, 1, -1};
  dlachk_(dims, a.data(), &tol, res);
  EXPECT_EQ(res[0], 0.0);
  for (int k = 1; k < 7; ++k) EXPECT_EQ(res[k], 1.0);
  EXPECT_EQ(res[7], 0.0);  // measure of normalised columns
  // A negative tolerance turns the positive requests into measures too.
  double neg = -1, res2[8] = {1, 1, 0, 0, 0, 0, 0, 0};
  Vec b = {1, 2, 3, 4};
  dlachk_(dims, b.data(), &neg, res2);
  EXPECT_EQ(res2[0], 1.0);  // measure |2 - 3|
  EXPECT_EQ(res2[1], 3.0);
  ZVec z = {zc{1, 0}, zc{0, 0}, zc{0, 0}, zc{1, 0}};
  double zres[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  zlachk_(dims, z.data(), &tol, zres);
  for (double r : zres) EXPECT_EQ(r, 1.0);
  f_int zero = 0, one = 1, three = 3, minus = -1;
  EXPECT_EQ(ddamax_(&zero, a.data(), &one), -DBL_MAX);
  Vec x = {1, -7, 3, 5};
  EXPECT_EQ(ddamax_(&three, x.data(), &one), 7.0);
  f_int two = 2;
  // With stride -1 the two elements visited are still x[0] and x[1], as in BLAS, so the answer is
  // |-7|.
  EXPECT_EQ(ddamax_(&two, x.data(), &minus), 7.0);
  // Two elements at stride 3 are z[0] and z[3], the diagonal of the identity.
  EXPECT_EQ(dzamax_(&two, z.data(), &three), 1.0);
}

TEST(MatrixProps, Multdim) {
  struct Case {
    // side 1 multiplies X by Y and side 0 multiplies Y by X; tx and ty transpose a factor first.
    // For {0, 3, 4, 2, 3} the product is 2-by-3 times 3-by-4, so 2-by-4, and side becomes 3.
    s_int side, x1, x2, y1, y2, tx, ty, want_side, r, c;
  } cases[] = {
      {1, 2, 3, 3, 4, 0, 0, 3, 2, 4}, {1, 2, 3, 4, 3, 0, 0, 0, 0, 0},
      {1, 3, 2, 4, 3, 1, 1, 3, 2, 4}, {1, 3, 2, 3, 4, 1, 0, 3, 2, 4},
      {1, 2, 3, 4, 3, 0, 1, 3, 2, 4}, {0, 3, 4, 2, 3, 0, 0, 3, 2, 4},
      {0, 4, 3, 3, 2, 1, 1, 3, 2, 4}, {0, 4, 3, 2, 3, 1, 0, 3, 2, 4},
      {0, 3, 4, 3, 2, 0, 1, 3, 2, 4}, {1, 2, 0, 0, 5, 0, 0, 0, 2, 5},
  };
  for (const auto &c : cases) {
    s_int side = c.side, xd[2] = {c.x1, c.x2}, yd[2] = {c.y1, c.y2}, tr[2] = {c.tx, c.ty};
    S_multdim(&side, xd, yd, tr);
    EXPECT_EQ(side, c.want_side);
    // want_side 0 covers two outcomes. Non-matching shapes leave the transpose flags as they were,
    // while an inner dimension of zero, as in 2-by-0 times 0-by-5, still reports the size 2-by-5.
    if (c.want_side != 0 || c.r != 0) {
      EXPECT_EQ(tr[0], c.r);
      EXPECT_EQ(tr[1], c.c);
    } else {
      EXPECT_EQ(tr[0], c.tx);
      EXPECT_EQ(tr[1], c.ty);
    }
  }
}

}  // namespace
