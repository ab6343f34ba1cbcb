// Weighted quantiles, weighted median, join index and old NA conversion,
// against plotting positions and pairs worked out by hand.
#include "core/builtins/quantile.h"

#include <vector>

#include "builtin_util.h"

namespace {

using namespace bt;

// The fixture keeps a Frame open on the evaluator during each test, and its helper q turns the
// pointer-based S_quantile call into one that returns a vector.
struct QuantileTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  // x and w arrive by value, which gives S_quantile writable buffers of its own. The result has
  // one element per probability, in the order of probs.
  std::vector<double> q(std::vector<double> x, std::vector<double> w, double a,
                        std::vector<double> probs, s_int rule) {
    s_int n = static_cast<s_int>(x.size()), np = static_cast<s_int>(probs.size());
    std::vector<double> r(probs.size());
    S_quantile(&n, x.data(), w.data(), &a, &np, probs.data(), &rule, r.data());
    return r;
  }
};

TEST_F(QuantileTest, PlottingPositionsAndRules) {
  // a = 1: positions 0, 1/3, 2/3, 1
  EXPECT_NEAR(q({1, 2, 3, 4}, {.25, .25, .25, .25}, 1, {0.5}, 1)[0], 2.5, 1e-15);
  // a = 0: positions 0.2, 0.4, 0.6, 0.8
  for (s_int rule : {1, 2, 3}) {
    auto r = q({1, 2, 3, 4}, {.25, .25, .25, .25}, 0, {0.1, 0.5, 0.9}, rule);
    // Probability 0.5 is halfway between the positions 0.4 and 0.6, so each rule gives 2.5. The
    // rules differ for 0.1 and 0.9, which lie outside 0.2 to 0.8.
    EXPECT_NEAR(r[1], 2.5, 1e-15);
    // Rule 1 gives NA outside the positions, and rule 2 repeats the end value. Rule 3 extends the
    // end segment: x rises by 1 per 0.2 of probability, so 0.1 below the first position gives 1 -
    // 0.5 = 0.5, and the upper end gives 4.5 likewise.
    if (rule == 1) { EXPECT_TRUE(is_dna(r[0])); EXPECT_TRUE(is_dna(r[2])); }
    if (rule == 2) { EXPECT_EQ(r[0], 1); EXPECT_EQ(r[2], 4); }
    if (rule == 3) { EXPECT_NEAR(r[0], 0.5, 1e-14); EXPECT_NEAR(r[2], 4.5, 1e-14); }
  }
  // a position hit exactly (within 1e-15) gives the value itself
  EXPECT_EQ(q({1, 2, 3, 4}, {.25, .25, .25, .25}, 0, {0.4}, 1)[0], 2);
  // ties share weight: (0.5, 0.1, 0.4) becomes (0.3, 0.3, 0.4); with a = 1,
  // d = 1 - 0.35 = 0.65, P = 0, 0.3/0.65, 1; probability 0.8 interpolates
  // between x = 1 at 6/13 and x = 2 at 1.
  double p1 = 0.3 / 0.65;
  EXPECT_NEAR(q({1, 1, 2}, {.5, .1, .4}, 1, {0.8}, 1)[0], 1 + (0.8 - p1) / (1 - p1), 1e-14);
  // one value, rule 3: that value on both sides
  auto one = q({7}, {1}, 0.5, {0.1, 0.9}, 3);
  EXPECT_EQ(one[0], 7);
  EXPECT_EQ(one[1], 7);
  // A bad rule is reported in different words at each end: 0.01 falls below the first position,
  // 0.99 above the last.
  EXPECT_EQ(error_of([&] { q({1, 2}, {.5, .5}, 0, {0.01}, 4); }), "rule should be 1, 2 or 3, it is 4");
  EXPECT_EQ(error_of([&] { q({1, 2}, {.5, .5}, 0, {0.99}, 5); }), "The `rule' should be 1, 2 or 3, not 5");
}

TEST_F(QuantileTest, WeightedMedian) {
  double w1[4] = {1, 1, 1, 1};
  s_int n = 4, how, where[2];
  S_medianW(&n, w1, &how, where);
  // how tells whether the median is one element or lies between two. Here half the total, 2, is
  // reached exactly at element 2, so the answer is the pair 2 and 3.
  EXPECT_EQ(how, 2);
  EXPECT_EQ(where[0], 2);
  EXPECT_EQ(where[1], 3);
  double w2[3] = {1, 2, 1};
  n = 3;
  S_medianW(&n, w2, &how, where);
  // The running sums are 1, 3, 4 and half the total is 2, which is passed inside element 2, so one
  // element is the median.
  EXPECT_EQ(how, 1);
  EXPECT_EQ(where[0], 2);
  EXPECT_EQ(w2[2], 4);  // running sums
  double w3[4] = {1, 0, 0, 1};  // weightless elements between are passed over
  n = 4;
  S_medianW(&n, w3, &how, where);
  // Half the total is 1, reached exactly at element 1. The next element with any weight is number
  // 4, which makes the pair 1 and 4.
  EXPECT_EQ(how, 2);
  EXPECT_EQ(where[0], 1);
  EXPECT_EQ(where[1], 4);
}

TEST_F(QuantileTest, JoinIndex) {
  // Reads the two parallel integer vectors of the result as pairs: a position in the first
  // argument, then one in the second, both counted from 1.
  auto pairs = [&](s_int ax, s_int ay) {
    s_object *r = S_join_index(ints({1, 1, 2}, ev), ints({1, 3}, ev), lgl({ax}, ev), lgl({ay}, ev));
    std::vector<std::pair<s_int, s_int>> v;
    for (long i = 0; i < r->value.tree[0]->length; i++)
      v.push_back({r->value.tree[0]->value.Long[i], r->value.tree[1]->value.Long[i]});
    return v;
  };
  using P = std::vector<std::pair<s_int, s_int>>;
  // Both 1s of the first vector pair with the single 1 of the second. The unmatched 2 and 3 are
  // dropped unless a flag asks for them.
  EXPECT_EQ(pairs(0, 0), (P{{1, 1}, {2, 1}}));
  // ax lets the first column hold NA, so the unmatched 3 of the second vector appears. In the next
  // case ay does the reverse for the unmatched 2.
  EXPECT_EQ(pairs(1, 0), (P{{1, 1}, {2, 1}, {S_INT_NA, 2}}));
  EXPECT_EQ(pairs(0, 1), (P{{1, 1}, {2, 1}, {3, S_INT_NA}}));
  EXPECT_EQ(error_of([&] { S_join_index(num({1}, ev), ints({1}, ev), lgl({0}, ev), lgl({0}, ev)); }),
            "S_join_index: X or Y not of class integer");
  EXPECT_EQ(error_of([&] { S_join_index(ints({1}, ev), ints({1}, ev), lgl({0, 1}, ev), lgl({0}, ev)); }),
            "S_join_index: augmentX or augmentY not scalar");
}

TEST_F(QuantileTest, OldMissingCodes) {
  char code[] = "-999", *pc = code;
  char m1[] = "single", *pm = m1;
  float f[5] = {1, -999, 3, -999, 5};
  s_int five = 5;
  oldNA_newNA(f, &five, &pm, &pc);
  uint32_t b;
  // The bits are copied out and compared as an integer, which identifies the exact NA pattern
  // where a floating-point comparison could not.
  std::memcpy(&b, &f[3], 4);
  EXPECT_EQ(b, S_SINGLE_NA_BITS);  // the fourth element: single width steps
  EXPECT_EQ(f[4], 5);
  char m2[] = "integer";
  pm = m2;
  s_int iv[3] = {-999, 2, -999};
  s_int three = 3;
  oldNA_newNA(iv, &three, &pm, &pc);
  EXPECT_EQ(iv[0], S_INT_NA);
  EXPECT_EQ(iv[1], 2);
  char m3[] = "character";
  pm = m3;
  const char *cv[1] = {"-999"};
  s_int one = 1;
  oldNA_newNA(cv, &one, &pm, &pc);
  // For character data the text stays as it was, although it equals the code.
  EXPECT_STREQ(cv[0], "-999");
}

}  // namespace
