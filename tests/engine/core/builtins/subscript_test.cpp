// Index records and extraction: the position encoding of vector, matrix and
// array subscripts, and x[...] results with their names, dim and dimnames.
// Expected positions are worked out by hand from column-major order.
#include "subscript_support.h"

#include <algorithm>
#include <cstring>

#include "core/builtins/na.h"
#include "core/interface/loader.h"

using namespace subtest;

namespace {

std::vector<s_int> entries(ix *r) { return ints(r->i); }

bool is_na_double(double v) { return std::memcmp(&v, &dNA, sizeof v) == 0; }

ix *index1(s_object *x, s_object *s, int replacing = 0) {
  return make_index(x, &s, 1, replacing, 1, 1, engine());
}

s_object *matrix34() {
  s_object *m = ivec({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  set_dim(m, ivec({3, 4}), engine());
  return m;
}

TEST(IndexRecord, IntegerRunsAndRepeats) {
  s_object *x = dvec({1, 2, 3, 4, 5});
  struct Case {
    std::initializer_list<s_int> sub;
    std::vector<s_int> want;
    s_int len, max;
  } cases[] = {
      {{3, 4, 5, 1}, {-3, 3, 1}, 4, 5},
      {{2, 2}, {2, 2}, 2, 2},
      {{1, S_INT_NA, 2}, {1, S_INT_NA, 2}, 3, 2},
      {{-2}, {1, -3, 3}, 4, 5},
      {{-5, -4}, {-3, 1}, 3, 3},
      {{-7}, {-5, 1}, 5, 5},
      {{-1, -2, -3, -4, -5}, {}, 0, 0},
      {{0}, {}, 0, 0},
      {{-1, 0}, {-4, 2}, 4, 5},
  };
  for (auto &c : cases) {
    ix *r = index1(x, ivec(c.sub));
    EXPECT_EQ(entries(r), c.want);
    EXPECT_EQ(r->len, c.len);
    EXPECT_EQ(r->max, c.max);
    dealc_ix(r, 1, engine());
  }
}

// Scattered positions are used as they stand until two consecutive
// ascending ones appear; wherever the pair falls (inside or across the
// blocks the scan reads together) it becomes one run.
TEST(IndexRecord, ConsecutivePairAnywhereBecomesARun) {
  s_object *x = alcvec(S_MODE_NUMERIC, 60, engine());
  const std::vector<s_int> base = {50, 3, 40, 7, 33, 12, 29, 18, 25, 21, 45};
  auto vec = [](const std::vector<s_int> &v) {
    s_object *o = alcvec(S_MODE_INTEGER, static_cast<long>(v.size()), engine());
    for (size_t k = 0; k < v.size(); k++) o->value.Long[k] = v[k];
    return o;
  };
  ix *plain = index1(x, vec(base));
  EXPECT_EQ(entries(plain), base);
  EXPECT_EQ(plain->max, 50);
  dealc_ix(plain, 1, engine());
  for (size_t t = 1; t < base.size(); t++) {
    std::vector<s_int> sub = base;
    sub[t] = sub[t - 1] + 1;
    std::vector<s_int> want(base.begin(), base.begin() + static_cast<long>(t) - 1);
    want.push_back(-2);
    want.push_back(base[t - 1]);
    want.insert(want.end(), base.begin() + static_cast<long>(t) + 1, base.end());
    ix *r = index1(x, vec(sub));
    EXPECT_EQ(entries(r), want) << "pair at " << t;
    EXPECT_EQ(r->len, 11);
    EXPECT_EQ(r->max, *std::max_element(sub.begin(), sub.end()));
    dealc_ix(r, 1, engine());
  }
}

// Long subscripts of positive positions, NAs and zeros, with pairs and runs
// of consecutive ascending positions at every place of the blocks the scan
// reads together: the entries are those of writing the positions one by one
// (runs merged, NAs kept, zeros left out).
TEST(IndexRecord, LongSubscriptsEncodeAsWrittenOneByOne) {
  s_object *x = alcvec(S_MODE_NUMERIC, 10, engine());
  auto reference = [](const std::vector<s_int> &sub, s_int *len, s_int *max) {
    std::vector<s_int> out;
    s_int start = 0, count = 0;
    *len = 0;
    *max = 0;
    auto close = [&] {
      if (count == 1) out.push_back(start);
      if (count > 1) {
        out.push_back(-count);
        out.push_back(start);
      }
      count = 0;
    };
    for (s_int p : sub) {
      if (p == 0) continue;
      ++*len;
      if (p == S_INT_NA) {
        close();
        out.push_back(S_INT_NA);
        continue;
      }
      *max = std::max(*max, p);
      if (count > 0 && p == start + count) {
        count++;
        continue;
      }
      close();
      start = p;
      count = 1;
    }
    close();
    return out;
  };
  uint64_t seed = 12345;
  auto next = [&seed](uint64_t bound) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % bound;
  };
  for (int t = 0; t < 3000; t++) {
    const long m = 1 + static_cast<long>(next(t % 100 == 0 ? 20000 : t % 10 == 0 ? 400 : 90));
    const int kind = static_cast<int>(next(5));
    std::vector<s_int> sub(static_cast<size_t>(m));
    for (long k = 0; k < m; k++) {
      s_int p = 1 + static_cast<s_int>(next(kind == 1 ? 30 : 100000));
      if (kind == 2 && k > 0 && next(t % 3 == 0 ? 700 : 6) == 0) p = sub[k - 1] + 1;
      if (kind == 3 && next(40) == 0) p = S_INT_NA;
      if (kind == 4 && next(30) == 0) p = 0;
      sub[k] = p;
    }
    s_object *s = alcvec(S_MODE_INTEGER, m, engine());
    std::copy(sub.begin(), sub.end(), s->value.Long);
    s_int len, max;
    std::vector<s_int> want = reference(sub, &len, &max);
    ix *r = index1(x, s, 1);
    EXPECT_EQ(entries(r), want) << "case " << t;
    EXPECT_EQ(r->len, len) << "case " << t;
    EXPECT_EQ(r->max, max) << "case " << t;
    dealc_ix(r, 1, engine());
  }
}

TEST(IndexRecord, NegativeMixedIsError) {
  s_object *x = dvec({1, 2, 3});
  EXPECT_TRUE(contains(error_of([&] { index1(x, ivec({-1, 2})); }),
                       "Only 0's may be mixed with negative subscripts"));
  EXPECT_TRUE(contains(error_of([&] { index1(x, ivec({-1, S_INT_NA})); }),
                       "Only 0's may be mixed with negative subscripts"));
}

TEST(IndexRecord, LogicalRecycledAndExtended) {
  s_object *x = dvec({1, 2, 3, 4, 5});
  ix *r = index1(x, lvec({1, 0}));
  EXPECT_EQ(entries(r), (std::vector<s_int>{1, 3, 5}));
  EXPECT_EQ(r->max, 5);
  dealc_ix(r, 1, engine());
  r = index1(x, lvec({1, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(r->max, 7);
  EXPECT_EQ(r->len, 5);
  dealc_ix(r, 1, engine());
  r = index1(x, lvec({}));
  EXPECT_EQ(r->len, 0);
  dealc_ix(r, 1, engine());
}

// Long logical masks go through 64-element blocks: all-TRUE blocks join a
// run, mixed blocks give single positions, blocks with an NA go element by
// element.  Whatever the encoding, extraction must give the TRUE elements in
// order with NA for each NA entry, and len/max must be the counts.
TEST(IndexRecord, LongLogicalMasks) {
  const long n = 300;
  auto mask_of = [](int pattern, long k) -> s_int {
    switch (pattern) {
      case 0: return 1;                               // all TRUE: one run
      case 1: return k % 3 != 1;                      // scattered
      case 2: return k >= 64 && k < 200;              // block-aligned run and a partial block
      case 3: return k == 70 ? S_INT_NA : k % 2;      // an NA inside a mixed block
      default: return (k / 7) % 2 ? 1 : (k % 5 == 0); // runs across block edges
    }
  };
  for (int pattern = 0; pattern < 5; pattern++) {
    s_object *x = alcvec(S_MODE_NUMERIC, n, engine());
    s_object *s = alcvec(S_MODE_LOGICAL, n, engine());
    std::vector<double> want;
    for (long k = 0; k < n; k++) {
      x->value.Double[k] = k + 1;
      s->value.Long[k] = mask_of(pattern, k);
      if (s->value.Long[k] == S_INT_NA) want.push_back(-1);
      else if (s->value.Long[k]) want.push_back(k + 1);
    }
    ix *r = index1(x, s);
    EXPECT_EQ(r->len, static_cast<s_int>(want.size())) << pattern;
    EXPECT_EQ(r->max, n) << pattern;
    s_object *got = vextract(x, r, engine());
    ASSERT_EQ(got->length, static_cast<long>(want.size())) << pattern;
    for (size_t k = 0; k < want.size(); k++) {
      if (want[k] < 0) {
        EXPECT_TRUE(is_na_double(got->value.Double[k])) << pattern << " at " << k;
      } else {
        EXPECT_EQ(got->value.Double[k], want[k]) << pattern << " at " << k;
      }
    }
    if (pattern == 0) {
      EXPECT_EQ(entries(r), (std::vector<s_int>{-n, 1}));
    }
    dealc_ix(r, 1, engine());
  }
}

// x[mask] on long plain vectors takes a direct copy; the result must be the
// same as the general way's: the TRUE elements in order, nothing else, the
// mode of x kept.  A mask with an NA, a recycled mask, or x with names go the
// general way (NA element; names kept).
TEST(Extract, LongLogicalMaskDirect) {
  const long n = 200;
  s_object *drop = lvec({1});
  for (int pattern = 0; pattern < 4; pattern++) {
    for (int mode : {S_MODE_NUMERIC, S_MODE_INTEGER}) {
      s_object *x = alcvec(mode, n, engine());
      s_object *s = alcvec(S_MODE_LOGICAL, n, engine());
      std::vector<double> want;
      for (long k = 0; k < n; k++) {
        if (mode == S_MODE_NUMERIC) x->value.Double[k] = 0.5 + k;
        else x->value.Long[k] = 7 * k;
        s_int on = pattern == 0 ? 0 : pattern == 1 ? 1 : pattern == 2 ? (k % 3 == 0 && k < 150) : (k == 0);
        s->value.Long[k] = on;
        if (on) want.push_back(mode == S_MODE_NUMERIC ? 0.5 + k : 7.0 * k);
      }
      s_object *got = call_extract(1, {x, s, drop});
      ASSERT_EQ(got->mode, mode);
      ASSERT_EQ(got->length, static_cast<long>(want.size())) << pattern;
      for (size_t k = 0; k < want.size(); k++) {
        double g = mode == S_MODE_NUMERIC ? got->value.Double[k] : static_cast<double>(got->value.Long[k]);
        EXPECT_EQ(g, want[k]) << pattern << " at " << k;
      }
    }
  }
  s_object *x = alcvec(S_MODE_NUMERIC, n, engine());
  s_object *s = alcvec(S_MODE_LOGICAL, n, engine());
  s->value.Long[3] = 1;
  s->value.Long[5] = S_INT_NA;
  x->value.Double[3] = 42;
  s_object *got = call_extract(1, {x, s, drop});
  ASSERT_EQ(got->length, 2);
  EXPECT_EQ(got->value.Double[0], 42);
  EXPECT_TRUE(is_na_double(got->value.Double[1]));
  s_object *nm = alcvec(S_MODE_CHARACTER, n, engine());
  for (long k = 0; k < n; k++) nm->value.Char[k] = const_cast<char *>(k == 3 ? "d" : "");
  set_names(x, nm, engine());
  s->value.Long[5] = 0;
  got = call_extract(1, {x, s, drop});
  EXPECT_EQ(strs(get_names(got)), (std::vector<std::string>{"d"}));
}

// One position of a plain vector: the element itself, for every mode of
// numbers, by an integer or a whole number; the edges (zero, past the end,
// negative, NA, a fraction) give what a longer subscript would.
TEST(Extract, OnePositionOfAPlainVector) {
  s_object *drop = lvec({1});
  s_object *x = dvec({10.5, 20.5, 30.5});
  EXPECT_EQ(dbls(call_extract(1, {x, ivec({1}), drop})), (std::vector<double>{10.5}));
  EXPECT_EQ(dbls(call_extract(1, {x, ivec({3}), drop})), (std::vector<double>{30.5}));
  EXPECT_EQ(dbls(call_extract(1, {x, dvec({2}), drop})), (std::vector<double>{20.5}));
  EXPECT_EQ(dbls(call_extract(1, {x, dvec({2.5}), drop})), (std::vector<double>{20.5}));
  EXPECT_EQ(call_extract(1, {x, ivec({0}), drop})->length, 0);
  EXPECT_EQ(dbls(call_extract(1, {x, ivec({-1}), drop})), (std::vector<double>{20.5, 30.5}));
  s_object *past = call_extract(1, {x, ivec({4}), drop});
  ASSERT_EQ(past->length, 1);
  EXPECT_TRUE(is_na_double(past->value.Double[0]));
  s_object *na = call_extract(1, {x, ivec({S_INT_NA}), drop});
  ASSERT_EQ(na->length, 1);
  EXPECT_TRUE(is_na_double(na->value.Double[0]));
  s_object *l = call_extract(1, {lvec({1, 0, S_INT_NA}), ivec({3}), drop});
  EXPECT_EQ(l->mode, S_MODE_LOGICAL);
  EXPECT_EQ(ints(l), (std::vector<s_int>{S_INT_NA}));
  EXPECT_EQ(ints(call_extract(1, {ivec({4, 5, 6}), dvec({2}), drop})), (std::vector<s_int>{5}));
  s_object *z = alcvec(S_MODE_COMPLEX, 2, engine());
  z->value.Complex[1] = {1.5, -2};
  s_object *zr = call_extract(1, {z, ivec({2}), drop});
  ASSERT_EQ(zr->mode, S_MODE_COMPLEX);
  EXPECT_EQ(zr->value.Complex[0].re, 1.5);
  EXPECT_EQ(zr->value.Complex[0].im, -2);
  EXPECT_EQ(strs(call_extract(1, {cvec({"a", "b"}), ivec({2}), drop})), (std::vector<std::string>{"b"}));
}

// The direct mask pass reads two elements at a time: an odd last element
// is still looked at, and only the whole NA pattern (not half of it) or a
// whole zero counts.
TEST(Extract, LongLogicalMaskEdges) {
  const long n = 201;
  s_object *drop = lvec({1});
  s_object *x = alcvec(S_MODE_NUMERIC, n, engine());
  for (long k = 0; k < n; k++) x->value.Double[k] = k;
  s_object *s = alcvec(S_MODE_LOGICAL, n, engine());
  s->value.Long[3] = 1;
  s->value.Long[200] = S_INT_NA;
  s_object *got = call_extract(1, {x, s, drop});
  ASSERT_EQ(got->length, 2);
  EXPECT_EQ(got->value.Double[0], 3);
  EXPECT_TRUE(is_na_double(got->value.Double[1]));
  s->value.Long[200] = 1;
  s->value.Long[4] = s_int{1} << 32;                 // low half zero: TRUE
  s->value.Long[6] = static_cast<s_int>(0x7fffffff00000001);  // high half of NA: TRUE
  got = call_extract(1, {x, s, drop});
  EXPECT_EQ(dbls(got), (std::vector<double>{3, 4, 6, 200}));
}

TEST(IndexRecord, CharacterMatching) {
  s_object *x = dvec({1, 2, 3});
  set_names(x, cvec({"alpha", "beta", "alps"}), engine());
  ix *r = index1(x, cvec({"be", "al"}));
  EXPECT_EQ(entries(r), (std::vector<s_int>{2, 4}));  // be abbreviates beta; al is ambiguous
  dealc_ix(r, 1, engine());
  r = index1(x, cvec({"be"}), 1);
  EXPECT_EQ(entries(r), (std::vector<s_int>{4}));  // replacement never abbreviates
  dealc_ix(r, 1, engine());
  r = index1(x, cvec({"new", "new", ""}));
  EXPECT_EQ(entries(r), (std::vector<s_int>{4, -2, 4}));  // 4, then the run 4..5
  EXPECT_EQ(r->max, 5);
  dealc_ix(r, 1, engine());
  s_object *y = dvec({1, 2});
  set_names(y, cvec({"alphabet", "alpha"}), engine());
  EXPECT_EQ(find_match("alpha", get_names(y), 0), 1);
}

TEST(IndexRecord, ArraySubscripts) {
  s_object *m = matrix34();
  s_evaluator *ev = engine();
  struct Case {
    s_object *i, *j;
    std::vector<s_int> want;
    s_int len;
  } cases[] = {
      {ivec({2}), ivec({3}), {8}, 1},
      {missing(), ivec({2}), {-3, 4}, 3},
      {ivec({2}), missing(), {2, 5, 8, 11}, 4},
      {ivec({1, 3}), ivec({2, 2}), {4, 6, 4, 6}, 4},
      {lvec({S_INT_NA}), ivec({1}), {S_INT_NA, S_INT_NA, S_INT_NA}, 3},
      {ivec({S_INT_NA}), ivec({1}), {S_INT_NA}, 1},
      // An NA in the second subscript: each row of its column is NA, and the
      // whole first column before it stays one run.
      {missing(), ivec({1, S_INT_NA}), {-3, 1, S_INT_NA, S_INT_NA, S_INT_NA}, 6},
      {ivec({3, 1}), ivec({S_INT_NA, 4}), {S_INT_NA, S_INT_NA, 12, 10}, 4},
  };
  for (auto &c : cases) {
    s_object *subs[2] = {c.i, c.j};
    ix *r = make_index(m, subs, 2, 0, 1, 0, ev);
    EXPECT_EQ(entries(r), c.want);
    EXPECT_EQ(r->len, c.len);
    dealc_ix(r, 1, ev);
  }
  s_object *bad[2] = {ivec({4}), ivec({1})};
  EXPECT_TRUE(contains(error_of([&] { make_index(m, bad, 2, 0, 1, 0, ev); }),
                       "Array subscript (4) out of bounds, should be at most 3"));
  s_object *byname[2] = {cvec({"a"}), ivec({1})};
  EXPECT_TRUE(contains(error_of([&] { make_index(m, byname, 2, 0, 1, 0, ev); }),
                       "No dimnames attribute for array subset"));
}

TEST(IndexRecord, MatrixSubscriptChecksEachCoordinate) {
  s_object *m = matrix34();
  s_object *s = ivec({1, 0, S_INT_NA, 3, 1, 2, 3, 4});  // rows (1,1) (0,2) (NA,3) (3,4)
  set_dim(s, ivec({4, 2}), engine());
  ix *r = index1(m, s);
  EXPECT_EQ(entries(r), (std::vector<s_int>{1, S_INT_NA, 12}));
  dealc_ix(r, 1, engine());
  s_object *out = ivec({4, 1});
  set_dim(out, ivec({1, 2}), engine());
  EXPECT_TRUE(contains(error_of([&] { index1(m, out); }), "subscript out of bounds"));
  s_object *neg = ivec({-1, 2});
  set_dim(neg, ivec({1, 2}), engine());
  EXPECT_TRUE(contains(error_of([&] { index1(m, neg); }), "Negative entry in a subscript matrix"));
}

TEST(IndexRecord, SingleSubscriptBoundedOnMatrix) {
  s_object *m = ivec({1, 2, 3, 4, 5, 6, 7, 8, 9});
  set_dim(m, ivec({3, 3}), engine());
  EXPECT_TRUE(contains(error_of([&] { call_extract(1, {m, ivec({10}), lvec({1})}); }),
                       "Array subscript (10) out of bounds, should be at most 9"));
}

TEST(Extract, VectorsWithNamesAndPastEnd) {
  s_object *x = dvec({1, 2, 3});
  set_names(x, cvec({"a", "b", "c"}), engine());
  s_object *r = call_extract(1, {x, ivec({3, 5}), lvec({1})});
  s_object *d = x_data_slot(r, nullptr, engine());
  ASSERT_EQ(d->length, 2);
  EXPECT_EQ(d->value.Double[0], 3);
  EXPECT_TRUE(test_na(&d->value.Double[1], S_MODE_NUMERIC, engine()));
  EXPECT_EQ(strs(get_names(r)), (std::vector<std::string>{"c", ""}));
  r = call_extract(1, {x, cvec({"d"}), lvec({1})});
  EXPECT_EQ(strs(get_names(r)), (std::vector<std::string>{"d"}));
  r = call_extract(1, {x, ivec({0}), lvec({1})});
  EXPECT_EQ(r->length, 0);
  EXPECT_EQ(r->mode, S_MODE_NUMERIC);
  // x[-2] and x[c(TRUE, FALSE)]
  s_object *y = ivec({10, 20, 30, 40, 50});
  EXPECT_EQ(ints(call_extract(1, {y, ivec({-2}), lvec({1})})), (std::vector<s_int>{10, 30, 40, 50}));
  EXPECT_EQ(ints(call_extract(1, {y, lvec({1, 0}), lvec({1})})), (std::vector<s_int>{10, 30, 50}));
  // Past the end: empty string for character, NULL for lists; raw refuses.
  s_object *c = call_extract(1, {cvec({"p"}), ivec({2}), lvec({1})});
  EXPECT_STREQ(c->value.Char[0], "");
  s_object *l = call_extract(1, {list_of({dvec({1})}), ivec({1, 2}), lvec({1})});
  EXPECT_EQ(l->value.tree[1]->mode, S_MODE_NULL);
  s_object *raw = alcvec(S_MODE_RAW, 2, engine());
  EXPECT_TRUE(contains(error_of([&] { call_extract(1, {raw, ivec({3}), lvec({1})}); }),
                       "NA's meaningless in raw data"));
}

TEST(Extract, MatrixRowsColumnsAndDrop) {
  s_evaluator *ev = engine();
  s_object *m = matrix34();
  set_dimnames(m, list_of({cvec({"r1", "r2", "r3"}), cvec({"A", "B", "C", "D"})}), ev);
  s_object *row = call_extract(1, {m, ivec({2}), missing(), lvec({1})});
  EXPECT_EQ(ints(x_data_slot(row, nullptr, ev)), (std::vector<s_int>{2, 5, 8, 11}));
  EXPECT_EQ(strs(get_names(row)), (std::vector<std::string>{"A", "B", "C", "D"}));
  s_object *col = call_extract(1, {m, missing(), ivec({1}), lvec({1})});
  EXPECT_EQ(strs(get_names(col)), (std::vector<std::string>{"r1", "r2", "r3"}));
  s_object *keep = call_extract(1, {m, ivec({2}), missing(), lvec({0})});
  EXPECT_EQ(ints(get_dim(keep, ev)), (std::vector<s_int>{1, 4}));
  s_object *dn = get_dimnames(keep, ev);
  EXPECT_EQ(strs(dn->value.tree[0]), (std::vector<std::string>{"r2"}));
  EXPECT_EQ(strs(dn->value.tree[1]), (std::vector<std::string>{"A", "B", "C", "D"}));
  s_object *one = call_extract(1, {m, ivec({2}), ivec({3}), lvec({1})});
  EXPECT_EQ(ints(one), (std::vector<s_int>{8}));
  EXPECT_EQ(get_names(one)->mode, S_MODE_NULL);
  s_object *sub = call_extract(1, {m, ivec({1, 3}), ivec({2, 4}), lvec({1})});
  EXPECT_EQ(ints(x_data_slot(sub, nullptr, ev)), (std::vector<s_int>{4, 6, 10, 12}));
  EXPECT_EQ(ints(get_dim(sub, ev)), (std::vector<s_int>{2, 2}));
}

TEST(Extract, FactorKeepsLevelsNotClass) {
  s_evaluator *ev = engine();
  s_object *f = ivec({1, 2, 1});
  set_levels(f, cvec({"lo", "hi"}), ev);
  s_object *r = call_extract(1, {f, ivec({2, 3}), lvec({1})});
  EXPECT_EQ(strs(get_levels(r, ev)), (std::vector<std::string>{"lo", "hi"}));
}

TEST(Element, ListsAndPaths) {
  s_evaluator *ev = engine();
  s_object *l = list_of({dvec({1}), cvec({"a"})});
  EXPECT_STREQ(call_extract(3, {l, ivec({2})})->value.Char[0], "a");
  EXPECT_EQ(call_extract(3, {l, ivec({3})})->mode, S_MODE_NULL);
  EXPECT_EQ(call_extract(3, {l, ivec({S_INT_NA})})->mode, S_MODE_NULL);
  s_object *nested = list_of({list_of({dvec({7}), dvec({8})})});
  EXPECT_EQ(dbls(call_extract(3, {nested, ivec({1, 2})})), (std::vector<double>{8}));
  s_object *nm = New_vector(ev);
  nm->mode = S_MODE_NAME;
  nm->length = 1;
  nm->value.name = const_cast<char *>("x");
  EXPECT_TRUE(contains(error_of([&] { call_extract(3, {nm, ivec({1})}); }),
                       "Can't take elements of objects with mode  \"name\""));
}

TEST(Dollar, AbbreviationOnlyWhenReading) {
  s_object *l = list_of({dvec({1}), dvec({2})}, {"alpha", "beta"});
  EXPECT_EQ(dbls(call_extract(7, {l, cvec({"al"})})), (std::vector<double>{1}));
  EXPECT_EQ(dbls(call_extract(7, {l, cvec({"b"})})), (std::vector<double>{2}));
  EXPECT_EQ(call_extract(7, {l, cvec({"gamma"})})->mode, S_MODE_NULL);
  s_object *amb = list_of({dvec({1}), dvec({2})}, {"alpha", "alps"});
  EXPECT_EQ(call_extract(7, {amb, cvec({"al"})})->mode, S_MODE_NULL);
  s_object *r = call_replace(7, {l, cvec({"al"}), dvec({9})});
  ASSERT_EQ(r->length, 3);
  EXPECT_STREQ(r->value.tree[2]->name, "al");
  r = call_replace(7, {r, cvec({"beta"}), blt_in_NULL});
  ASSERT_EQ(r->length, 2);
  EXPECT_STREQ(r->value.tree[1]->name, "al");
}

}  // namespace

namespace {

// The engine carries its matcher: a pattern subscript selects the elements
// that match, in order, and one that matches none selects nothing.
TEST(IndexRecord, PatternSubscriptSelectsTheMatchingElements) {
  s_evaluator *ev = engine();
  ASSERT_NE(get_entry("s_reg_match", ev), nullptr);
  s_object *pat = list_of({cvec({"^a"})});
  pat->Class = make_s_class("regularExpression", 1, ev);
  s_object *x = cvec({"ab", "b", "ca", "ac"});
  EXPECT_EQ(strs(call_extract(1, {x, pat, lvec({1})})), (std::vector<std::string>{"ab", "ac"}));
  s_object *none = list_of({cvec({"^z"})});
  none->Class = pat->Class;
  EXPECT_EQ(call_extract(1, {x, none, lvec({1})})->length, 0);
  // the object is held only while the matcher runs
  EXPECT_EQ(strs(x), (std::vector<std::string>{"ab", "b", "ca", "ac"}));
}

}  // namespace
