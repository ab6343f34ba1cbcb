// Strings, name vectors and their proxies, indices and numeric vectors.
#include <gtest/gtest.h>

#include "containers.h"
#include "dqk_test_util.h"

#include <string>


// The parentheses of the call keep the commas of a braced list from splitting a macro's arguments,
// so a list can stand inside EXPECT_EQ.
static Index idx(std::initializer_list<unsigned long> v) { return Index(v); }

TEST(Containers, IndexOrder) {
  struct Case { Index in, out; } cases[] = {
      {idx({30, 10, 20, 10}), idx({1, 3, 2, 0})},
      {idx({5}), idx({0})},
      {idx({2, 2, 1}), idx({2, 0, 1})},
      {Index(), Index()},
  };
  for (auto& c : cases) {
    Index i = c.in;
    // Replaces the values by the positions that sort them ascending, ties in their old order: 30,
    // 10, 20, 10 gives 1, 3, 2, 0.
    i.order();
    EXPECT_EQ(std::vector<unsigned long>(i.begin(), i.end()),
              std::vector<unsigned long>(c.out.begin(), c.out.end()));
  }
  EXPECT_TRUE(Index(0).empty());
  EXPECT_EQ(Index(3), idx({0, 1, 2}));
  Index a = idx({1, 2, 3, 4}), b = idx({9});
  a = b;
  EXPECT_EQ(a, b);
  b = idx({1, 2, 3});
  a = b;
  EXPECT_EQ(a, b);
}

TEST(Containers, NameProxies) {
  strVector v(3);
  EXPECT_EQ(v.length(), 3u);
  v(0) = "a";
  v(1) = "b";
  v(2) = "c";
  // A reversed range is refused when the proxy is made, before a copy or an assignment.
  EXPECT_DQK(v(Range{2, 1}), "Bad range [2,1]");
  strVector out;
  out.push_back("keep");
  v(_dot).copy(out);
  EXPECT_EQ(out.size(), 1u);
  v(_dot) = strVector{"z"};
  EXPECT_EQ(v(0), "a");
  v(Range{1, 2}).copy(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out(0), "b");
  EXPECT_EQ(out(1), "c");
  EXPECT_DQK(v(Range{1, 3}).copy(out), "Bad range [1,3]");
  v(idx({2, 0})).copy(out);
  EXPECT_EQ(out(0), "c");
  EXPECT_EQ(out(1), "a");
  EXPECT_DQK(v(idx({5})).copy(out), "Invalid index 5");
  strVector w = v;
  // A source longer than the range gives only its first values, and element 2 stays as it was; a
  // shorter one leaves the rest of the range alone.
  w(Range{0, 1}) = strVector{"1", "2", "3", "4"};
  EXPECT_EQ(w(0), "1");
  EXPECT_EQ(w(1), "2");
  EXPECT_EQ(w(2), "c");
  w(Range{0, 1}) = strVector{"x"};
  EXPECT_EQ(w(0), "x");
  EXPECT_EQ(w(1), "2");
}

TEST(Containers, StringsVectorsAndBlocks) {
  String s("abc");
  s = (const char*)nullptr;
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(lVector().sum(), 0);
  EXPECT_EQ((lVector{1, 2, 3}).sum(), 6);
  double* b = _TMAllocate(3, (double*)nullptr);
  // A zero long sits just ahead of the first element, so the block must go back through
  // _TMDealloc, which also takes null.
  EXPECT_EQ(reinterpret_cast<long*>(b)[-1], 0);
  EXPECT_EQ(b[0] + b[1] + b[2], 0.0);
  _TMDealloc(b);
  _TMDealloc((double*)nullptr);
  std::string in[2] = {"p", ""};
  strVector t{"old", "old"};
  EXPECT_EQ(copy(in, in + 2, t.data()), t.data() + 2);
  EXPECT_EQ(t(0), "p");
  EXPECT_TRUE(t(1).empty());
}
