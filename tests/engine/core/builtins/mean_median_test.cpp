// Means, trimmed means and medians, with values worked out by hand.
#include "core/builtins/mean_median.h"

#include "builtin_util.h"

namespace {

using namespace bt;

// The frame depends on ev and is therefore declared after it.
struct MeanMedianTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  // The three arguments go in the order data, trim, removal flag. The first result is read as a
  // double, so complex data that succeed need a direct call to S_mean.
  double mean(s_object *x, double trim = 0, s_int na_rm = 0) {
    s_object *r = S_mean(nullptr, args({x, num({trim}, ev), lgl({na_rm}, ev)}, ev), ev);
    EXPECT_EQ(r->mode, S_MODE_NUMERIC);
    return r->value.Double[0];
  }
  // Returns the object and not a number, because single data give a single result.
  s_object *median(s_object *x, s_int na_rm = 0) {
    return S_median(nullptr, args({x, lgl({na_rm}, ev)}, ev), ev);
  }
};

// Holds n down to 1, so code that takes order for granted fails. The mean and the median are both
// (n + 1) / 2.
s_object *one_to(long n, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_NUMERIC, n, ev);
  for (long i = 0; i < n; i++) x->value.Double[i] = static_cast<double>(n - i);  // reversed
  return x;
}

TEST_F(MeanMedianTest, Means) {
  EXPECT_TRUE(is_dna(mean(num({1, 2, dNA}, ev))));
  EXPECT_EQ(mean(num({1, 2, dNA}, ev), 0, 1), 1.5);
  // An empty vector has no mean and gives a NaN, not an error.
  EXPECT_TRUE(std::isnan(mean(num({}, ev))));
  EXPECT_EQ(mean(ints({1, 2, 4}, ev)), 7.0 / 3);
  EXPECT_EQ(mean(one_to(10, ev), 0.1), 5.5);  // 2..9
  // Trimming half from each end would leave nothing, so the middle of the ordered data is
  // expected: (5 + 6) / 2 = 5.5.
  EXPECT_EQ(mean(one_to(10, ev), 0.5), 5.5);
  // 4 * 0.25 = 1 value is dropped at each end, leaving 2 and 3.
  EXPECT_EQ(mean(num({1, 2, 3, 100}, ev), 0.25), 2.5);  // lo 1, hi 2
  EXPECT_EQ(mean(num({1, 2, 3, 4, 100}, ev), 0.5), 3);
  // The NA is removed first; then 5 * 0.2 = 1 value goes from each end.
  EXPECT_EQ(mean(num({1, 2, 3, 4, 100, dNA}, ev), 0.2, 1), 3);  // 2, 3, 4
  EXPECT_TRUE(is_dna(mean(num({1, 2, dNA}, ev), 0.2)));
  s_object *xi = ints({5, 1, 3}, ev);
  // 3 * 0.4 = 1.2 is cut to 1, so 1 and 5 are dropped and 3 remains.
  EXPECT_EQ(mean(xi, 0.4), 3);
  EXPECT_EQ(xi->mode, S_MODE_INTEGER);  // the argument is not converted in place
  EXPECT_EQ(xi->value.Long[0], 5);
  // Each part is averaged alone: (1 + 3) / 2 = 2 and (2 - 4) / 2 = -1.
  s_object *c = S_mean(nullptr, args({cplx({{1, 2}, {3, -4}}, ev), num({0}, ev), lgl({0}, ev)}, ev), ev);
  ASSERT_EQ(c->mode, S_MODE_COMPLEX);
  EXPECT_EQ(c->value.Complex[0].re, 2);
  EXPECT_EQ(c->value.Complex[0].im, -1);
  EXPECT_EQ(error_of([&] { mean(cplx({{1, 2}}, ev), 0.1); }), "trimmed mean not allowed for complex data");
  // Character data give NA and a warning where the median raises an error.
  std::string w = warnings_of([&] { EXPECT_TRUE(is_dna(mean(chr({"a"}, ev)))); });
  EXPECT_NE(w.find("mean of data of class \"character\" undefined, returning NA"), std::string::npos);
}

TEST_F(MeanMedianTest, Medians) {
  EXPECT_EQ(median(num({3, 1, 2}, ev))->value.Double[0], 2);
  // An even count averages the two middle values, here 2 and 3.
  EXPECT_EQ(median(num({4, 1, 3, 2}, ev))->value.Double[0], 2.5);
  // Integer data give a numeric result, since the middle can be a fraction.
  EXPECT_EQ(median(ints({1, 2}, ev))->value.Double[0], 1.5);
  EXPECT_EQ(median(one_to(1001, ev))->value.Double[0], 501);
  EXPECT_EQ(median(one_to(1000, ev))->value.Double[0], 500.5);
  EXPECT_TRUE(is_dna(median(num({1, dNA}, ev))->value.Double[0]));
  EXPECT_EQ(median(num({1, dNA}, ev), 1)->value.Double[0], 1);
  // An empty median is NA.
  EXPECT_TRUE(is_dna(median(num({}, ev))->value.Double[0]));
  s_object *f = alcvec(S_MODE_SINGLE, 2, ev);
  f->value.Float[0] = 1, f->value.Float[1] = 2;
  s_object *r = median(f);
  ASSERT_EQ(r->mode, S_MODE_SINGLE);
  EXPECT_EQ(r->value.Float[0], 1.5f);
  EXPECT_EQ(error_of([&] { median(chr({"a"}, ev)); }), "median not defined for mode \"character\"");
  // This is 2^62, so adding the two middle values as integers would give 2^63 and overflow.
  s_int big = 0x4000000000000000LL;
  EXPECT_EQ(median(ints({big, big}, ev))->value.Double[0], static_cast<double>(big));
}

TEST_F(MeanMedianTest, DropMissingAndNewVectors) {
  // Both NaN and NA count as missing; 1 and 4 are kept in their order.
  s_object *x = num({1, NAN, dNA, 4}, ev);
  s_object *r = do_na_out(x, ev);
  ASSERT_EQ(r->length, 2);
  EXPECT_EQ(r->value.Double[1], 4);
  s_object *clean = num({1, 2}, ev);
  // With nothing to drop the same object comes back, not a copy, so a caller that changes the
  // result changes its input too.
  EXPECT_EQ(do_na_out(clean, ev), clean);
  s_object *i = do_na_out(ints({S_INT_NA, 3}, ev), ev);
  ASSERT_EQ(i->length, 1);
  EXPECT_EQ(i->value.Long[0], 3);
  // The length may be given as a double, and the new elements start at 0.
  s_object *v = S_new_vector(nullptr, args({chr({"numeric"}, ev), num({3}, ev)}, ev), ev);
  EXPECT_EQ(v->mode, S_MODE_NUMERIC);
  EXPECT_EQ(v->length, 3);
  EXPECT_EQ(v->value.Double[2], 0);
  // With a single argument the mode comes from ev->_sys_index and the argument is the length; an
  // NA length counts as 0.
  ev->_sys_index = S_MODE_LOGICAL;
  EXPECT_EQ(S_new_vector(nullptr, args({num({dNA}, ev)}, ev), ev)->length, 0);
  EXPECT_EQ(error_of([&] { S_new_vector(nullptr, args({chr({"call"}, ev), num({0}, ev)}, ev), ev); }),
            "length (0) less than the minimum (1) for mode \"call\"");
}

}  // namespace
