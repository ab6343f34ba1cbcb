// Factor descriptions, the factor vector and the orthogonal-polynomial contrasts.
#include "factorinfo.h"

#include "../dqk_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

// Factor records are filled by hand, then copied, resized or stored in a factVector, with the
// number of levels deciding which parallel lists survive. The contrast matrices are built for a
// number of levels L, giving L rows and L - 1 columns. They are checked first for their bounds,
// then for orthonormality, and last against reference values.
TEST(FactorInfo, CopyKeepsListsMatchingTheLevels) {
  FactorInfo f;
  EXPECT_EQ(f.coding, 1);
  f.name = "f";
  f.levels = {"a", "b", "c"};
  f.counts = {3, 0, 4};
  f.weights = {1.0, 2.0};
  f.coding = FactorInfo::Reference;
  FactorInfo g(f);
  EXPECT_EQ(g.name, "f");
  EXPECT_EQ(g.levels.size(), 3u);
  EXPECT_EQ(g.counts.size(), 3u);
  EXPECT_TRUE(g.weights.empty());
  EXPECT_EQ(g.coding, FactorInfo::Reference);
  EXPECT_EQ(g.N(), 7);
  FactorInfo h;
  // With no levels set, two counts match nothing, so the copy drops them and its total is 0.
  h.counts = {1, 2};
  FactorInfo k(h);
  EXPECT_TRUE(k.counts.empty());
  EXPECT_EQ(k.N(), 0);
}

TEST(FactorInfo, Resize) {
  FactorInfo f;
  f.levels = {"a", "b", "c"};
  f.counts = {1, 2, 3};
  // New levels are empty strings and new counts are 0, but an empty weights list stays empty
  // instead of growing to five.
  f.resize(5);
  ASSERT_EQ(f.levels.size(), 5u);
  EXPECT_EQ(f.levels[4], "");
  ASSERT_EQ(f.counts.size(), 5u);
  EXPECT_EQ(f.counts[3], 0);
  EXPECT_TRUE(f.weights.empty());
  EXPECT_DQK(f.resize(-1), "Bad length");
  EXPECT_EQ(f.levels.size(), 5u);
}

TEST(FactVector, HoldsRecordsAndNames) {
  factVector v;
  for (const char* n : {"x", "y", "z"}) {
    FactorInfo f;
    f.name = n;
    f.levels = {"l1", "l2"};
    v.push_back(f);
  }
  // The two added records are default ones, so their names are empty.
  v.resize(5);
  strVector names = v.names();
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[2], "z");
  EXPECT_EQ(names[4], "");
  EXPECT_EQ(v[1].levels.size(), 2u);
  EXPECT_EQ(factVector::npos, ~0UL);
}

TEST(OrthogPolyMatrix, Bounds) {
  OrthogPolyMatrix m;
  // The argument is the number of levels and the message gives the degree, one less: 0 is reported
  // as -1 and 12 as 11.
  EXPECT_DQK(m.create(0), "Orthogonal polynomials of degree -1 are not allowed");
  EXPECT_DQK(m.create(12), "Orthogonal polynomials of degree 11 are not allowed");
  EXPECT_EQ(m.length(), 0u);
  // One level leaves no contrast to build, so the matrix is empty without an error.
  m.create(1);
  EXPECT_EQ(m.length(), 0u);
  OrthogPolyMatrix e(11);
  EXPECT_EQ(e.nrow(), 11u);
  EXPECT_EQ(e.ncol(), 10u);
  EXPECT_EQ(e.colNames()[9], "^10");
  EXPECT_EQ(e.colNames()[0], "linear");
  EXPECT_TRUE(e.rowNames().empty());
}

// Unit length, zero sum, mutual orthogonality, last entry positive.
TEST(OrthogPolyMatrix, Orthonormal) {
  for (unsigned long L = 2; L <= 11; ++L) {
    OrthogPolyMatrix m(L);
    for (unsigned long c = 0; c < L - 1; ++c) {
      EXPECT_GT(m(L - 1, c), 0) << L;
      double s = 0;
      for (unsigned long r = 0; r < L; ++r) s += m(r, c);
      EXPECT_NEAR(s, 0, 1e-14) << L;
      // Starting at c covers each pair once and includes the column with itself, which is the unit
      // length check.
      for (unsigned long c2 = c; c2 < L - 1; ++c2) {
        double dot = 0;
        for (unsigned long r = 0; r < L; ++r) dot += m(r, c) * m(r, c2);
        EXPECT_NEAR(dot, c == c2 ? 1 : 0, 1e-14) << L << " " << c << " " << c2;
      }
    }
  }
}

// Against the stated 2- and 3-level tables and patsy's Poly coding (up to sign).
TEST(OrthogPolyMatrix, Values) {
  struct Case {
    unsigned long L, col;
    std::vector<double> v;
    // Degree 10 needs the wider tolerance: its reference values should mirror each other, yet the
    // two near 0.48856 already differ by about 4e-14.
    double tol;
  } cases[] = {
      {2, 0, {-0.7071067811865475, 0.7071067811865475}, 1e-15},
      {3, 0, {-0.7071067811865475, 0, 0.7071067811865475}, 1e-15},
      {3, 1, {0.408248290463863, -0.816496580927726, 0.408248290463863}, 1e-15},
      {4, 0, {-0.6708203932499368, -0.22360679774997894, 0.223606797749979, 0.6708203932499369}, 1e-15},
      {4, 1, {0.5, -0.5, -0.5, 0.5}, 1e-15},
      {4, 2, {-0.22360679774997902, 0.670820393249937, -0.6708203932499368, 0.2236067977499789}, 1e-15},
      {11, 9, {0.002326487505282316, -0.023264875052822168, 0.10469193773769708, -0.27917850063385624,
                0.48856237610925535, -0.5862748513311274, 0.48856237610929615, -0.27917850063389665,
                0.10469193773771526, -0.023264875052826248, 0.002326487505282698}, 1e-12},
  };
  for (const Case& c : cases) {
    OrthogPolyMatrix m(c.L);
    // A contrast may be negated as a whole, so the last entries are compared and the column is
    // flipped if their signs differ.
    double sign = (m(c.L - 1, c.col) > 0) == (c.v.back() > 0) ? 1 : -1;
    for (unsigned long r = 0; r < c.L; ++r) EXPECT_NEAR(sign * m(r, c.col), c.v[r], c.tol) << c.L << " " << r;
  }
}
