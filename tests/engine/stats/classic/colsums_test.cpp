// Column and row sums, extremes, missing-value tests and sortedness: closed
// forms worked by hand and NumPy's sums (classic_tables.h) as a black box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/classic/classic.h"
#include "classic_tables.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// The routine under test supplies the NA bits itself through set_na, so the inputs carry the same
// pattern that is_na looks for in the results.
double na() {
  double d;
  vclassic::set_na(&d);
  return d;
}
// NA is itself a NaN: == is false for it and isnan is true for other NaNs too. Only the bits,
// copied out with memcpy, tell the two apart.
bool is_na(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b == 0x7fffffff7fffffffULL;
}

// Sums of whole numbers of moderate size are exact in a double whatever the order of addition, so
// the comparison with NumPy needs no tolerance. The NA variant must give the same sums on this
// data.
TEST(ColSums, IntegerValuedSumsEqualNumpyExactly) {
  s_int nr = 600, nc = 3, no = 0;
  std::vector<double> x(SUM_X, SUM_X + 1800), r(3);
  S_colSums(&nr, &nc, x.data(), r.data(), &no);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(r[j], SUM_R[j]);
  s_int rm = 0;
  S_colSums_NA(&nr, &nc, x.data(), r.data(), &no, &rm);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(r[j], SUM_R[j]);
}

// The blocked sum as the routines define it, one column at a time: blocks
// of 256, four interleaved partials in a block, ((a0 + a1) + (a2 + a3)).
double blocked_sum(const double *x, long n) {
  double total = 0;
  for (long b = 0; b < n; b += 256) {
    const long len = n - b < 256 ? n - b : 256;
    double a[4] = {0, 0, 0, 0};
    long i = 0;
    for (; i + 4 <= len; i += 4)
      for (int l = 0; l < 4; ++l) a[l] += x[b + i + l];
    // The one to three values left over when a block's length is no multiple of four go to the
    // first partial. With 257 rows the second block is a single value and lands there. Any other
    // grouping may round differently and fail the bitwise comparison below.
    for (; i < len; ++i) a[0] += x[b + i];
    total += (a[0] + a[1]) + (a[2] + a[3]);
  }
  return total;
}

TEST(ColSums, ColumnsTakenTogetherAddAsOneAtATime) {
  // several columns are summed at once; each must still come out to the
  // bit as its own blocked sum, whatever the number of columns and rows
  uint64_t state = 99;
  // A generator with a fixed seed, so a failure repeats. The top 53 bits of the state divided by
  // 2^53 give [0, 1), shifted to [-0.5, 0.5); mixed signs and full mantissas make the order of
  // addition show in the last bits.
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
  };
  // Row counts on both sides of the block length and of the groups of four: 1 and 3 never fill a
  // group, 255 ends in three leftovers, 256 is one full block, 257 adds a block of one, and 1027
  // is four blocks and three values.
  for (s_int nr : {1L, 3L, 255L, 256L, 257L, 1027L}) {
    for (s_int nc = 1; nc <= 22; ++nc) {  // groups of one to five columns
      std::vector<double> x(nr * nc), r(nc), m(nc);
      for (double &v : x) v = next() * 1e3;
      s_int no = 0, yes = 1;
      S_colSums(&nr, &nc, x.data(), r.data(), &no);
      S_colSums(&nr, &nc, x.data(), m.data(), &yes);
      for (s_int j = 0; j < nc; ++j) {
        const double t = blocked_sum(x.data() + j * nr, nr);
        // Comparing bytes also tells 0 from -0, which == would not.
        EXPECT_EQ(std::memcmp(&r[j], &t, 8), 0) << nr << " x " << nc << ", column " << j;
        EXPECT_EQ(m[j], t / (double)nr);
      }
      // and without removal, a missing value ends only its own column
      if (nc > 2) x[1 * nr + nr / 2] = na();
      // From four columns on, the last column is neither the NA column nor the only one without
      // missing values, so ordinary NaN, NA and complete columns are checked in one call.
      if (nc > 3) x[(nc - 1) * nr + nr / 3] = std::nan("");
      S_colSums_NA(&nr, &nc, x.data(), r.data(), &no, &no);
      for (s_int j = 0; j < nc; ++j) {
        if (nc > 2 && j == 1) {
          EXPECT_TRUE(is_na(r[j]));
          continue;
        }
        if (nc > 3 && j == nc - 1) {
          EXPECT_TRUE(std::isnan(r[j]) && !is_na(r[j])) << nr << " x " << nc;
          continue;
        }
        const double t = blocked_sum(x.data() + j * nr, nr);
        EXPECT_EQ(std::memcmp(&r[j], &t, 8), 0) << nr << " x " << nc << ", column " << j;
      }
    }
  }
}

TEST(ColSums, MissingValuesWithoutRemoval) {
  // columns: NA pattern among values; other NaN; +Inf and -Inf in one block; clean
  std::vector<double> x = {1, na(), 3, 1, NaN, 3, Inf, -Inf, 1, 1, 2, 3};
  s_int nr = 3, nc = 4, no = 0, yes = 1;
  std::vector<double> r(4);
  S_colSums_NA(&nr, &nc, x.data(), r.data(), &no, &no);
  EXPECT_TRUE(is_na(r[0]));
  EXPECT_TRUE(std::isnan(r[1]) && !is_na(r[1]));
  EXPECT_TRUE(std::isnan(r[2]) && !is_na(r[2]));
  EXPECT_EQ(r[3], 6);
  // The infinities are not missing and stay in after removal, so column 3 is still Inf - Inf, a
  // NaN. Columns 1 and 2 average the 1 and 3 that remain: 4 / 2 = 2.
  S_colSums_NA(&nr, &nc, x.data(), r.data(), &yes, &yes);  // means, NaN removed
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(r[1], 2);
  EXPECT_TRUE(std::isnan(r[2]));
  EXPECT_EQ(r[3], 2);
  // rows read with stride nrow: row 2 holds NA, NaN, -Inf, 2
  S_rowSums_NA(&nr, &nc, x.data(), r.data(), &no, &no);
  EXPECT_EQ(r[0], 1 + 1 + Inf + 1);
  // The row holds both NA and another NaN; NA is what must be reported.
  EXPECT_TRUE(is_na(r[1]));
  EXPECT_EQ(r[2], 3 + 3 + 1 + 3);
}

TEST(ColSums, ZeroRowsAndAllMissing) {
  s_int nr = 0, nc = 2, yes = 1, no = 0;
  // Filled with 7 so that the 0 expected below must have been written by the routine.
  std::vector<double> r(2, 7);
  S_colSums(&nr, &nc, nullptr, r.data(), &no);
  EXPECT_EQ(r[0], 0);
  S_colSums(&nr, &nc, nullptr, r.data(), &yes);
  // The mean of no rows is 0/0, while the sum above is 0. The same split holds below when removal
  // leaves nothing of a column.
  EXPECT_TRUE(std::isnan(r[0]) && std::isnan(r[1]));
  std::vector<double> x = {NaN, na()};
  s_int n2 = 2, c1 = 1;
  S_colSums_NA(&n2, &c1, x.data(), r.data(), &no, &yes);
  EXPECT_EQ(r[0], 0);
  S_colSums_NA(&n2, &c1, x.data(), r.data(), &yes, &yes);
  EXPECT_TRUE(std::isnan(r[0]));
}

TEST(ColSums, SumsOfSquares) {
  std::vector<double> x = {1, 2, 3, 4, 2, 4, NaN, 8};
  s_int nr = 4, nc = 2, d0 = 0, d1 = 1, d2 = 2, yes = 1, no = 0;
  std::vector<double> r(2);
  // The selector picks the divisor: 0 leaves the sum of squares about the mean, 1 divides by m -
  // 1, 2 by m. Column 1 has mean 2.5 and squares 2.25 + 0.25 + 0.25 + 2.25 = 5, hence 5, 5/3 and
  // 5/4.
  S_colSS(&nr, &nc, x.data(), r.data(), &d0);
  EXPECT_DOUBLE_EQ(r[0], 5);
  S_colSS_NA(&nr, &nc, x.data(), r.data(), &d1, &yes);
  EXPECT_DOUBLE_EQ(r[0], 5.0 / 3);
  // column 2 without the NaN: 2, 4, 8, mean 14/3, SS = 56/3 ... divisor m-1 = 2
  EXPECT_NEAR(r[1], (4 + 16 + 64 - 14.0 * 14 / 3) / 2, 1e-12);
  S_colSS_NA(&nr, &nc, x.data(), r.data(), &d2, &no);
  EXPECT_DOUBLE_EQ(r[0], 5.0 / 4);
  EXPECT_TRUE(std::isnan(r[1]) && !is_na(r[1]));
  // one value with divisor 1: 0/0
  s_int one = 1, c1 = 1;
  S_colSS(&one, &c1, x.data(), r.data(), &d1);
  EXPECT_TRUE(std::isnan(r[0]));
  // rows
  r.resize(4);
  S_rowSS(&nr, &nc, x.data(), r.data(), &d0);  // row 1: (1, 2) -> 0.5
  EXPECT_DOUBLE_EQ(r[0], 0.5);
}

TEST(ColSums, Weights) {
  std::vector<double> x = {1, 2, NaN, 4, 1, 2, 3, 4};
  std::vector<double> w = {1, 2, 3, 4};
  s_int nr = 4, nc = 2, nw = 4, yes = 1, no = 0;
  std::vector<double> r(2);
  S_colSums_NA_weights(&nr, &nc, x.data(), &nw, w.data(), r.data(), &yes, &yes);
  // A removed row leaves the divisor as well: the weight 3 of the NaN is dropped, so 21 is divided
  // by 1 + 2 + 4 = 7, not by 10.
  EXPECT_DOUBLE_EQ(r[0], (1 + 4 + 16) / 7.0);
  EXPECT_DOUBLE_EQ(r[1], 30 / 10.0);
  S_colSums_NA_weights(&nr, &nc, x.data(), &nw, w.data(), r.data(), &no, &no);
  EXPECT_TRUE(std::isnan(r[0]));
  EXPECT_EQ(r[1], 30);
  // weighted SS of column 2, divided: mean 3, Σw(x-3)² = 4+2+0+4 = 10 over 10
  S_colSS_NA_weights(&nr, &nc, x.data(), &nw, w.data(), r.data(), &yes, &yes);
  EXPECT_DOUBLE_EQ(r[1], 1.0);
  // every used row of weight 0
  std::vector<double> w0 = {0, 0, 5, 0};
  S_colSums_NA_weights(&nr, &nc, x.data(), &nw, w0.data(), r.data(), &yes, &yes);
  EXPECT_TRUE(std::isnan(r[0]));
  // nweights 0: the unweighted member
  s_int zero = 0;
  S_colSums_NA_weights(&nr, &nc, x.data(), &zero, nullptr, r.data(), &yes, &yes);
  EXPECT_DOUBLE_EQ(r[0], 7 / 3.0);
  // A weight count must be 0 or the number of rows; 3 against 4 rows is an error raised as
  // s_unwind.
  s_int bad = 3;
  EXPECT_THROW(S_colSums_NA_weights(&nr, &nc, x.data(), &bad, w.data(), r.data(), &yes, &yes),
               s_unwind);
  std::vector<double> wn = {1, NaN, 1, 1};
  // A missing weight is an error even with removal on: removal applies to the data, not to the
  // weights.
  EXPECT_THROW(S_colSums_NA_weights(&nr, &nc, x.data(), &nw, wn.data(), r.data(), &yes, &yes),
               s_unwind);
  EXPECT_THROW(S_colSS_NA_weights(&nr, &nc, x.data(), &nw, wn.data(), r.data(), &no, &no),
               s_unwind);
}

TEST(ColSums, IntegerSumsAndTheIntegerNA) {
  std::vector<s_int> x = {1, 2, S_INT_NA, 4, 5, 6};
  s_int nr = 3, nc = 2, yes = 1, no = 0;
  // Three places, because the row sums further down write one value per row; the column sums use
  // only two.
  std::vector<s_int> r(3);
  S_colSums_long_NA(&nr, &nc, x.data(), r.data(), &no);
  EXPECT_EQ(r[0], S_INT_NA);
  EXPECT_EQ(r[1], 15);
  S_colSums_long_NA(&nr, &nc, x.data(), r.data(), &yes);
  EXPECT_EQ(r[0], 3);
  S_rowSums_long_NA(&nr, &nc, x.data(), r.data(), &yes);
  EXPECT_EQ(r[0], 5);
  EXPECT_EQ(r[2], 6);
}

TEST(Extremes, ModesEmptyDimensionsAndNaN) {
  std::vector<double> x = {3, 1, 2, 5, NaN, 4};
  s_int nr = 3, nc = 2;
  std::vector<double> r(6);
  // Results come in pairs, minimum then maximum, column by column: 1, 3 for the first column and
  // 4, 4 for the second.
  S_colRanges_double(&nr, &nc, x.data(), r.data());
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[1], 3);
  EXPECT_EQ(r[2], 4);  // NaN replaced the running maximum, then 4 replaced it
  EXPECT_EQ(r[3], 4);  // the minimum keeps 5 through the NaN, then takes 4
  S_rowMaxs_double(&nr, &nc, x.data(), r.data());
  EXPECT_EQ(r[0], 5);
  // Row 2 is 1, NaN: nothing follows the NaN to replace it, so it stays, unlike in column 2 above,
  // where 4 comes after it.
  EXPECT_TRUE(std::isnan(r[1]));
  std::vector<s_int> xi = {7};
  std::vector<s_int> ri(2);
  s_int one = 1;
  S_colRanges_integer(&one, &one, xi.data(), ri.data());
  EXPECT_EQ(ri[0], 7);
  EXPECT_EQ(ri[1], 7);
  s_int zero = 0, three = 3, two = 2;
  std::vector<double> e(6, 0);
  S_colRanges_double(&zero, &three, nullptr, e.data());
  for (double v : e) EXPECT_TRUE(is_na(v));
  std::vector<float> ef(4, 0);
  S_rowRanges_single(&two, &zero, nullptr, ef.data());
  // Only isnan here, as is_na tests the 64-bit pattern of a double.
  for (float v : ef) EXPECT_TRUE(std::isnan(v));
  std::vector<s_int> ei(3, 0);
  S_colMins_integer(&zero, &three, nullptr, ei.data());
  for (s_int v : ei) EXPECT_EQ(v, S_INT_NA);
}

TEST(Extremes, MissingCounts) {
  std::vector<double> x = {1, NaN, na(), 2};
  // The count goes in through n and the answer comes back in the same variable, so n must be set
  // again before each call.
  s_int n = 4;
  S_numberMissing_DOUBLE(&n, x.data());
  EXPECT_EQ(n, 2);
  std::vector<s_int> xi = {1, S_INT_NA, 3};
  n = 3;
  S_anyMissing_INT(&n, xi.data());
  EXPECT_EQ(n, 1);
  std::vector<float> xf = {1, 2};
  n = 2;
  S_anyMissing_REAL(&n, xf.data());
  EXPECT_EQ(n, 0);
}

TEST(Sorted, Rules) {
  struct Case {
    std::vector<double> x;
    s_int inc, strict, want;
  };
  // The wanted value is 0 for sorted and 1 for not sorted. In the first case 0 is below 1, yet the
  // NaN between them keeps the fall from being reported. One value or none is sorted even under
  // the strict rule.
  const Case cases[] = {
      {{1, NaN, 0}, 1, 0, 0}, {{1, 2, 2}, 1, 0, 0}, {{1, 2, 2}, 1, 1, 1}, {{3, 2, 2}, 0, 0, 0},
      {{3, 2, 2}, 0, 1, 1},   {{1, 3, 2}, 1, 0, 1}, {{5}, 1, 1, 0},       {{}, 0, 1, 0},
  };
  for (const auto &c : cases) {
    // r starts at -1, which is neither answer, so a call that leaves it unwritten fails.
    s_int n = (s_int)c.x.size(), r = -1, inc = c.inc, st = c.strict;
    S_notSorted(&n, const_cast<double *>(c.x.data()), &inc, &st, &r);
    EXPECT_EQ(r, c.want);
  }
  std::vector<s_int> xi = {1, 5, S_INT_NA};
  s_int n = 3, yes = 1, no = 0, r;
  S_notSorted_integer(&n, xi.data(), &yes, &yes, &r);
  EXPECT_EQ(r, 0);  // the integer NA is the largest value here
  std::vector<s_int> xl = {0, 0, 1};
  S_notSorted_logical(&n, xl.data(), &yes, &yes, &r);
  EXPECT_EQ(r, 1);  // strictly with three values: never sorted
  S_notSorted_logical(&n, xl.data(), &yes, &no, &r);
  EXPECT_EQ(r, 0);
  s_int two = 2;
  std::vector<s_int> xl2 = {0, 1};
  S_notSorted_logical(&two, xl2.data(), &yes, &yes, &r);
  EXPECT_EQ(r, 0);
  S_notSorted_logical(&two, xl2.data(), &no, &yes, &r);
  EXPECT_EQ(r, 1);
}

TEST(Sorted, Characters) {
  char e9[] = "\xe9", z[] = "z", a[] = "a", ab[] = "ab";
  // As an unsigned byte e9 is 233, above z at 122; as a signed one it is -23, below it. The order
  // expected here puts it first, so strcmp, which compares unsigned bytes, would not do as a
  // replacement.
  EXPECT_EQ(less_than_ch(e9, z), 1);
  EXPECT_EQ(less_than_ch(a, ab), 1);
  EXPECT_EQ(less_than_ch(ab, a), 0);
  EXPECT_EQ(less_equal_ch(a, a), 1);
  EXPECT_EQ(less_than_ch(a, a), 0);
  char *v[] = {e9, z};
  s_int n = 2, yes = 1, r;
  S_notSorted_character(&n, v, &yes, &yes, &r);
  EXPECT_EQ(r, 0);
  char *w[] = {z, e9};
  S_notSorted_character(&n, w, &yes, &yes, &r);
  EXPECT_EQ(r, 1);
}

}  // namespace
