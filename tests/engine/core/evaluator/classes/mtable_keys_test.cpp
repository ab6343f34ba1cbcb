// Keys of method-table signatures: with many classes and many signature
// arguments the key in the table's radix would overflow a machine word;
// such signatures still get keys that no other signature shares.
#include <gtest/gtest.h>

#include <set>

#include "core/evaluator/classes/methods.h"
#include "core/evaluator/evaluator.h"

#include "classes_support.h"

TEST(MethodTableKeys, WideSignaturesGetKeysOfTheirOwn) {
  mtable t{};
  t.radix = 100000;
  t.nargs = 6;
  // a small signature keeps its radix key: c0 + (c1 - 1) * radix
  int small[2] = {7, 3};
  EXPECT_EQ(mtable_key(small, 2, &t, 0, ev()), 7 + 2 * 100000L);
  // trailing default classes (index 1) do not change a key
  int padded[4] = {7, 3, 1, 1};
  EXPECT_EQ(mtable_key(padded, 4, &t, 0, ev()), 7 + 2 * 100000L);
  // 100000^5 is far beyond 2^63: these keys used to wrap around
  std::set<long> keys;
  int sigs[4][6] = {{99999, 99998, 99997, 99996, 99995, 99994},
                    {99999, 99998, 99997, 99996, 99995, 99993},
                    {2, 1, 1, 1, 1, 2},
                    {3, 1, 1, 1, 1, 2}};
  for (auto &s : sigs) {
    long k = mtable_key(s, 6, &t, 0, ev());
    EXPECT_NE(k, 0);
    EXPECT_NE(k, 1);
    keys.insert(k);
    EXPECT_EQ(mtable_key(s, 6, &t, 0, ev()), k);  // the same signature, the same key
  }
  EXPECT_EQ(keys.size(), 4u);
  // a key that fits stays distinct from every wide one
  EXPECT_EQ(keys.count(7 + 2 * 100000L), 0u);
}
