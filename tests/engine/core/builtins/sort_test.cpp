// Ordering and sorting: stability, partial orders, descending orders, the
// errors, the total order of sort(), and the compiled-code entry points.
#include "core/builtins/sort.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "builtin_util.h"

namespace {

using namespace bt;

// The member order matters: ev is initialised first because the Frame is built from it. The helper
// order returns positions counted from 1. A missing partial becomes an empty vector, asking for
// the full order, and desc at -1 leaves the third argument out, so the two-argument call is
// exercised as well.
struct SortTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  std::vector<s_int> order(s_object *x, s_object *partial = nullptr, int desc = -1) {
    s_object *p = partial ? partial : ints({}, ev);
    s_object *a = desc < 0 ? args({x, p}, ev) : args({x, p, lgl({desc}, ev)}, ev);
    s_object *r = S_sort_list(nullptr, a, ev);
    EXPECT_EQ(r->mode, S_MODE_INTEGER);
    return std::vector<s_int>(r->value.Long, r->value.Long + r->length);
  }
};

using V = std::vector<s_int>;

TEST_F(SortTest, SmallOrdersAreStable) {
  // The result lists where the values are, not their ranks: the smallest, 1, is at position 2,
  // then 2 at position 3, then 3 at position 1.
  EXPECT_EQ(order(num({3, 1, 2}, ev)), (V{2, 3, 1}));
  EXPECT_EQ(order(num({3, 1, 2}, ev), nullptr, 1), (V{1, 3, 2}));
  EXPECT_EQ(order(num({2, 1, 2, 1}, ev)), (V{2, 4, 1, 3}));
  // Descending is not the ascending order reversed. Ties keep their positions rising, so the two
  // 2s give 1, 3 and the two 1s give 2, 4, where a reversal would give 3, 1, 4, 2.
  EXPECT_EQ(order(num({2, 1, 2, 1}, ev), nullptr, 1), (V{1, 3, 2, 4}));
  EXPECT_EQ(order(ints({2, 1, 2, 1}, ev)), (V{2, 4, 1, 3}));
  // An integer NA goes last, whatever number stands for it.
  EXPECT_EQ(order(ints({5, S_INT_NA, -3}, ev)), (V{3, 1, 2}));
  EXPECT_EQ(order(chr({"b", "a", "c"}, ev)), (V{2, 1, 3}));
  // Complex values compare by real part first and by imaginary part on ties: 0+5i comes first,
  // then 1+1i before 1+2i.
  EXPECT_EQ(order(cplx({{1, 2}, {1, 1}, {0, 5}}, ev)), (V{3, 2, 1}));
  EXPECT_EQ(order(num({}, ev)).size(), 0u);
  // With 40 equal values, a stable order has to be 1 to 40 unchanged.
  V ident(40);
  for (int i = 0; i < 40; i++) ident[i] = i + 1;
  s_object *eq = alcvec(S_MODE_NUMERIC, 40, ev);
  for (int i = 0; i < 40; i++) eq->value.Double[i] = 7;
  EXPECT_EQ(order(eq), ident);
}

// Large orders (quicksort and radix paths) against std::stable_sort.
TEST_F(SortTest, LargeOrdersMatchAStableSort) {
  // The fixed seed makes the data the same on each run, so a failure can be repeated. Values are
  // drawn from 50, which forces ties and so tests stability at the larger sizes.
  std::mt19937_64 g(11);
  for (long n : {15L, 100L, 1000L, 5000L}) {
    for (int desc = 0; desc < 2; desc++) {
      s_object *x = alcvec(S_MODE_NUMERIC, n, ev);
      if (n > 100000) continue;
    s_object *xi = alcvec(S_MODE_INTEGER, n, ev);
      for (long i = 0; i < n; i++) {
        x->value.Double[i] = static_cast<double>(g() % 50) - 25 + (i % 3 ? 0.0 : -0.0);
        xi->value.Long[i] = static_cast<s_int>(g() % 50) - 25;
      }
      V want(n), wanti(n);
      // The reference permutation starts as 1 to n and is sorted through the values, with 1 taken
      // off because positions count from 1. The comparisons are strict in both directions, so
      // equal values stay in rising position order even when descending.
      for (long i = 0; i < n; i++) want[i] = wanti[i] = i + 1;
      const double *d = x->value.Double;
      const s_int *di = xi->value.Long;
      std::stable_sort(want.begin(), want.end(), [&](s_int a, s_int b) {
        return desc ? d[a - 1] > d[b - 1] : d[a - 1] < d[b - 1];
      });
      std::stable_sort(wanti.begin(), wanti.end(), [&](s_int a, s_int b) {
        return desc ? di[a - 1] > di[b - 1] : di[a - 1] < di[b - 1];
      });
      EXPECT_EQ(order(x, nullptr, desc), want) << n;
      EXPECT_EQ(order(xi, nullptr, desc), wanti) << n;
    }
  }
}

// The radix paths over keys whose digits vary in different numbers of
// places (none, one, an odd and an even count of the eight bytes), at sizes
// whose work arrays are kept and taken again by the next call, against
// std::stable_sort; sort() against a total order written out here.
TEST_F(SortTest, RadixPathsMatchAStableSortInEveryDigitPattern) {
  std::mt19937_64 g(23);
  std::uniform_real_distribution<double> u(0, 1);
  auto total_less = [](double a, double b) {  // -0 before +0; NaN are not met here
    // With < alone the two zeros would be equal and a stable sort would leave them mixed.
    // Comparing the signs puts -0.0 before 0.0, which the bitwise comparisons below depend on.
    if (a == 0 && b == 0) return std::signbit(a) && !std::signbit(b);
    return a < b;
  };
  // 600000: work arrays big enough to be kept, and taken again by the next
  // call (the test binary is unoptimised: one pattern there)
  for (long n : {300L, 3000L, 600000L}) {
    for (int pattern = n > 100000 ? 3 : 0; pattern < 4; pattern++) {
      s_object *x = alcvec(S_MODE_NUMERIC, n, ev);
      for (long i = 0; i < n; i++) {
        double v = pattern == 0 ? 2.5                                  // no digit varies
                   : pattern == 1 ? static_cast<double>(g() % 7)       // mostly one byte of seven values
                   : pattern == 2 ? u(g)                                // seven bytes vary
                                  : (u(g) - 0.5) * std::ldexp(1.0, static_cast<int>(g() % 200) - 100);
        // Every 97th element becomes a zero of alternating sign: i = 0 gives -0.0, i = 97 gives
        // 0.0, i = 194 gives -0.0. Both signs are therefore present at each size.
        if (pattern == 3 && i % 97 == 0) v = i % 2 ? 0.0 : -0.0;
        x->value.Double[i] = v;
      }
      const double *d = x->value.Double;
      if (n > 100000) {
        // the stable order is the one permutation whose values never fall
        // and whose ties keep their positions rising: checked in one walk
        for (int call = 0; call < 2; call++) {
          V o = order(x);
          std::vector<char> seen(n, 0);
          bool ok = true;
          for (long i = 0; i < n && ok; i++) {
            // The range is tested before seen is indexed, so a bad position ends the walk instead
            // of reading outside the array. With n entries in range and none repeated, o is a
            // permutation.
            ok = o[i] >= 1 && o[i] <= n && !seen[o[i] - 1];
            if (ok) seen[o[i] - 1] = 1;
            if (ok && i > 0) {
              double a = d[o[i - 1] - 1], b = d[o[i] - 1];
              ok = a < b || (a == b && o[i - 1] < o[i]);
            }
          }
          EXPECT_TRUE(ok) << call;
          // sort(): the values of that order, the negative zeros first
          s_object *r = S_sort_psl(nullptr, args({x}, ev), ev);
          long neg_in = 0, neg_out = 0;
          for (long i = 0; i < n && ok; i++) {
            // Here == treats -0.0 and 0.0 as equal, which is needed because the stable order
            // leaves the zeros by position while sort() puts the negative ones first. The
            // total_less test checks that arrangement, and the two counts show that no zero
            // changed its sign.
            ok = r->value.Double[i] == d[o[i] - 1] && (i == 0 || !total_less(r->value.Double[i], r->value.Double[i - 1]));
            neg_in += d[i] == 0 && std::signbit(d[i]);
            neg_out += r->value.Double[i] == 0 && std::signbit(r->value.Double[i]);
          }
          EXPECT_TRUE(ok && neg_in == neg_out && neg_in > 0) << call;
        }
        continue;
      }
      for (int desc = 0; desc < (n > 100000 ? 0 : 2); desc++) {
        V want(n);
        for (long i = 0; i < n; i++) want[i] = i + 1;
        std::stable_sort(want.begin(), want.end(), [&](s_int a, s_int b) {
          return desc ? d[a - 1] > d[b - 1] : d[a - 1] < d[b - 1];
        });
        EXPECT_TRUE(order(x, nullptr, desc) == want) << n << " " << pattern << " " << desc;
      }
      std::vector<double> want(d, d + n);
      std::stable_sort(want.begin(), want.end(), total_less);
      s_object *r = S_sort_psl(nullptr, args({x}, ev), ev);
      // bit for bit, so the signs of the zeros count
      EXPECT_EQ(std::memcmp(r->value.Double, want.data(), n * sizeof(double)), 0) << n << " " << pattern;
      std::vector<double> c(d, d + n);  // the in-place compiled entry
      // The entry overwrites its argument, so it works on a copy. It must agree bit for bit with
      // the same total order as sort().
      S_sort_double(c.data(), n);
      EXPECT_EQ(std::memcmp(c.data(), want.data(), n * sizeof(double)), 0) << n << " " << pattern;
    }
    if (n > 100000) continue;
    s_object *xi = alcvec(S_MODE_INTEGER, n, ev);
    // The integers run from -1000 to 1000, so the keys have both signs and 3000 of them must
    // contain ties.
    for (long i = 0; i < n; i++) xi->value.Long[i] = static_cast<s_int>(g() % 2001) - 1000;
    V wanti(n);
    for (long i = 0; i < n; i++) wanti[i] = i + 1;
    const s_int *di = xi->value.Long;
    std::stable_sort(wanti.begin(), wanti.end(), [&](s_int a, s_int b) { return di[a - 1] < di[b - 1]; });
    EXPECT_TRUE(order(xi) == wanti) << n;
    s_object *ri = S_sort_psl(nullptr, args({xi}, ev), ev);
    std::vector<s_int> si(di, di + n);
    std::sort(si.begin(), si.end());
    ASSERT_TRUE(std::equal(si.begin(), si.end(), ri->value.Long)) << n;
  }
}

TEST_F(SortTest, PartialOrdersPlaceTheAskedPositions) {
  std::mt19937_64 g(5);
  const long n = 2000;
  s_object *x = alcvec(S_MODE_NUMERIC, n, ev);
  for (long i = 0; i < n; i++) x->value.Double[i] = static_cast<double>(g() % 997);
  std::vector<double> sorted(x->value.Double, x->value.Double + n);
  std::sort(sorted.begin(), sorted.end());
  // Four positions are asked for, two of them adjacent. At each, the value must be the one a full
  // sort puts there, with nothing larger before it and nothing smaller after it. The order within
  // the stretches between is left open, so it is not compared.
  V o = order(x, ints({3, 1000, 1001, 1999}, ev));
  for (long p : {3L, 1000L, 1001L, 1999L}) {
    double v = x->value.Double[o[p - 1] - 1];
    EXPECT_EQ(v, sorted[p - 1]);
    for (long i = 0; i < p - 1; i++) EXPECT_LE(x->value.Double[o[i] - 1], v);
    for (long i = p; i < n; i++) EXPECT_GE(x->value.Double[o[i] - 1], v);
  }
  // Sorting the positions must give 1 to n: the checks above would not notice an element listed
  // twice while another is lost.
  V all = o;
  std::sort(all.begin(), all.end());
  for (long i = 0; i < n; i++) ASSERT_EQ(all[i], i + 1);  // a permutation
}

TEST_F(SortTest, Errors) {
  const char *bad = "second argument must be a vector of valid ascending indices into the first argument";
  // The asked positions must rise and lie between 1 and the length: 5 before 3 falls, 0 is too
  // low, and 4 is past a length of 3. An NA among them has a message of its own.
  EXPECT_EQ(error_of([&] { order(num({1, 2, 3, 4, 5}, ev), ints({5, 3}, ev)); }), bad);
  EXPECT_EQ(error_of([&] { order(num({1, 2, 3}, ev), ints({0}, ev)); }), bad);
  EXPECT_EQ(error_of([&] { order(num({1, 2, 3}, ev), ints({4}, ev)); }), bad);
  EXPECT_EQ(error_of([&] { order(num({1, 2, 3}, ev), ints({S_INT_NA}, ev)); }),
            "Missing values not allowed");
  EXPECT_EQ(error_of([&] { order(args({num({1}, ev)}, ev)); }), "ordering not defined for mode \"list\"");
  // Character vectors can be ordered, as SmallOrdersAreStable shows, but sort() refuses them.
  EXPECT_EQ(error_of([&] { S_sort_psl(nullptr, args({chr({"a", "b"}, ev)}, ev), ev); }),
            "Internal error : cannot sort data of mode character");
}

TEST_F(SortTest, SortPutsNaNLastAndKeepsZeros) {
  for (long n : {6L, 600L}) {
    s_object *x = alcvec(S_MODE_NUMERIC, n, ev);
    for (long i = 0; i < n; i++) {
      double vals[6] = {3, NAN, -0.0, dNA, 0.0, -1};
      // In each group of six, slot 0 gets 3 + i, which gives distinct values 3, 9, 15 and so on.
      // The other five repeat, two of them NaN by isnan, hence the n / 3 expected below.
      x->value.Double[i] = i % 6 ? vals[i % 6] : 3.0 + i;
    }
    s_object *r = S_sort_psl(nullptr, args({x, nullptr}, ev), ev);
    long nan = 0;
    for (long i = 0; i < n; i++) nan += std::isnan(r->value.Double[i]);
    EXPECT_EQ(nan, n / 3);
    for (long i = 0; i + 1 < n - nan; i++) ASSERT_LE(r->value.Double[i], r->value.Double[i + 1]);
    for (long i = n - nan; i < n; i++) ASSERT_TRUE(std::isnan(r->value.Double[i]));
    // The search compares with ==, so it stops at the first zero of either sign. There are n / 6
    // of each, so the first negative zero is at z and the first positive one at z + n / 6.
    long z = std::find(r->value.Double, r->value.Double + n, 0.0) - r->value.Double;
    EXPECT_TRUE(std::signbit(r->value.Double[z]));  // the negative zeros first
    EXPECT_FALSE(std::signbit(r->value.Double[z + n / 6]));
  }
  s_object *i = ints({3, S_INT_NA, -2, 0}, ev);
  s_object *r = S_sort_psl(nullptr, args({i}, ev), ev);
  EXPECT_EQ(V(r->value.Long, r->value.Long + 4), (V{-2, 0, 3, S_INT_NA}));
  EXPECT_EQ(i->value.Long[0], 3);  // the argument is left alone
}

TEST_F(SortTest, CompiledCodeEntries) {
  double x[6] = {9, 4, 7, 1, 3, 8};
  s_int idx[6] = {1, 2, 3, 4, 5, 6};
  // The bounds count from 1, include both ends and are passed by address in the Fortran way.
  // Positions 2 to 4 hold 4, 7, 1 and become 1, 4, 7, and idx follows with 4, 2, 3. Elements
  // outside the bounds stay put.
  f_int i = 2, j = 4;
  qsort4_(x, idx, &i, &j);
  const double wx[6] = {9, 1, 4, 7, 3, 8};
  const s_int wi[6] = {1, 4, 2, 3, 5, 6};
  for (int k = 0; k < 6; k++) { EXPECT_EQ(x[k], wx[k]); EXPECT_EQ(idx[k], wi[k]); }
  double y[4] = {3, 1, 2, 0};
  f_int one = 1, three = 3;
  // The last element, 0, is the smallest of all but lies outside positions 1 to 3, so it must not
  // move.
  qsort3_(y, &one, &three);
  EXPECT_EQ(y[0], 1); EXPECT_EQ(y[2], 3); EXPECT_EQ(y[3], 0);
  s_int v[4] = {4, 2, 2, 1};
  f_int o[4], n4 = 4;
  s_ftn_order_integer_(v, o, &n4);
  EXPECT_EQ(V(o, o + 4), (V{4, 2, 3, 1}));
  s_int o0[4];
  // The C entry counts positions from 0 where the Fortran one counts from 1: 3, 1, 2, 0 against 4,
  // 2, 3, 1. Both keep the two equal 2s in their original order.
  S_order_integer(v, o0, 4);
  EXPECT_EQ(V(o0, o0 + 4), (V{3, 1, 2, 0}));
  // Rearranges v itself by the positions just found, so the ordering has to come first: v[3],
  // v[1], v[2], v[0] gives 1, 2, 2, 4.
  S_permute_integer(v, o0, 4);
  EXPECT_EQ(V(v, v + 4), (V{1, 2, 2, 4}));
  float f[3] = {2, NAN, 1};
  S_sort_float(f, 3);
  EXPECT_EQ(f[0], 1); EXPECT_EQ(f[1], 2); EXPECT_TRUE(std::isnan(f[2]));
  s_int p[3] = {2, 3, 1};
  double w[3] = {10, 20, 30};
  // A length of 0 must leave w alone. Only the second call moves anything, taking elements 2, 3
  // and 1, so the final 20, 30, 10 comes from one permutation and not two.
  S_permute_double(w, p, 0);
  f_int p1[3] = {2, 3, 1}, n3 = 3;
  s_ftn_permute_double_(w, p1, &n3);
  EXPECT_EQ(w[0], 20); EXPECT_EQ(w[1], 30); EXPECT_EQ(w[2], 10);
}

}  // namespace
