// The matching hash: zeros and NaN patterns, texts, replacing and adding
// entries, rows of columns, removal and the dump.
#include "core/builtins/hash.h"

#include <random>
#include <vector>

#include "builtin_util.h"

namespace {

using namespace bt;

// The evaluator has to be declared before the frame, because members are initialised in order and
// the frame is built on ev. The prime length N = 23 keeps the bucket numbers small enough to work
// out by hand.
struct HashTest : testing::Test {
  s_evaluator *ev = engine();
  Frame frame{ev};
  static const long N = 23;
  // Nothing here clears the array, so the tests rely on S_alloc handing back null chain heads; a
  // stray pointer would be followed as a chain.
  s_hash_cell **table() { return static_cast<s_hash_cell **>(S_alloc(N, sizeof(s_hash_cell *), ev)); }
};

TEST_F(HashTest, FloatingKeys) {
  s_hash_cell **t = table();
  double pz = 0.0, nz = -0.0, na = dNA, na2 = dNA, nan1 = NAN, nan2;
  // A NaN whose payload differs from that of NAN, so the two can be told apart only by their bits.
  uint64_t b = 0x7ff8000000000123ULL;
  std::memcpy(&nan2, &b, 8);
  EXPECT_EQ(hash_function(&pz, S_MODE_NUMERIC, nullptr), hash_function(&nz, S_MODE_NUMERIC, nullptr));
  // Zeros of either sign must share a hash and an entry, so the value 1 stored under 0.0 is later
  // found with -0.0.
  hash_enter(&pz, S_MODE_NUMERIC, 1, -1, t, N);
  hash_enter(&na, S_MODE_NUMERIC, 2, -1, t, N);
  hash_enter(&nan1, S_MODE_NUMERIC, 3, -1, t, N);
  s_index v = 0, bucket;
  EXPECT_EQ(S_hash(&nz, S_MODE_NUMERIC, &v, &bucket, t, N), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(S_hash(&na2, S_MODE_NUMERIC, &v, &bucket, t, N), 1);
  EXPECT_EQ(v, 2);
  // NaN keys match by bit pattern: nan1 is in the table, yet a NaN with another payload is a miss.
  // NA is found above because na and na2 hold the same bits.
  EXPECT_EQ(S_hash(&nan2, S_MODE_NUMERIC, &v, &bucket, t, N), 0);
  EXPECT_TRUE(find_any(&pz, &nz, S_MODE_NUMERIC, nullptr, nullptr));
  EXPECT_FALSE(find_any(&nan1, &nan2, S_MODE_NUMERIC, nullptr, nullptr));
  float fz = 0.0f, fnz = -0.0f;
  EXPECT_TRUE(find_any(&fz, &fnz, S_MODE_SINGLE, nullptr, nullptr));
  // The imaginary parts differ only in the sign of zero, so equality and hash must both ignore
  // that sign in each part of a complex key.
  s_complex_struct c1 = {1, -0.0}, c2 = {1, 0.0};
  EXPECT_TRUE(find_any(&c1, &c2, S_MODE_COMPLEX, nullptr, nullptr));
  EXPECT_EQ(hash_function(&c1, S_MODE_COMPLEX, nullptr), hash_function(&c2, S_MODE_COMPLEX, nullptr));
  s_int i = -5;
  // An integer hashes to its magnitude, so -5 gives 5.
  EXPECT_EQ(hash_function(&i, S_MODE_INTEGER, nullptr), 5u);
  EXPECT_EQ(error_of([&] { hash_function(&i, S_MODE_FUNCTION, nullptr); }), "mode \"function\" not valid for matching");
}

TEST_F(HashTest, EnteringAndReplacing) {
  s_hash_cell **t = table();
  s_int k = 7, k2 = 7;
  hash_enter(&k, S_MODE_INTEGER, 1, -1, t, N);
  hash_enter(&k2, S_MODE_INTEGER, 9, -1, t, N);  // negative hint: replaces
  s_index v, bucket;
  ASSERT_EQ(S_hash(&k, S_MODE_INTEGER, &v, &bucket, t, N), 1);
  EXPECT_EQ(v, 9);
  // plast refers to the cell of key 7 at this point, so the replaced value can be read through it.
  EXPECT_EQ(plast->value, 9);
  // 7 + 23 = 30 and 30 % 23 = 7, so the key lands in the chain of 7 and must be told apart by
  // comparison.
  s_int m = 7 + N;  // same bucket, absent
  ASSERT_EQ(S_hash(&m, S_MODE_INTEGER, &v, &bucket, t, N), 0);
  // The failed lookup has already written the bucket, and passing it back as the hint adds a cell
  // without searching for an equal key.
  hash_enter(&m, S_MODE_INTEGER, 4, bucket, t, N);
  EXPECT_EQ(t[bucket]->value, 4);  // added at the head of the chain
  EXPECT_EQ(t[bucket]->next->value, 9);
}

TEST_F(HashTest, TextsRemovalAndDump) {
  s_hash_cell **t = table();
  // Two arrays with the same letters have different addresses, so a hit with a2 shows that texts
  // are compared by content.
  char a1[] = "abc", a2[] = "abc", b[] = "xyz";
  char *pa1 = a1, *pa2 = a2, *pb = b;
  hash_enter(&pa1, S_MODE_CHARACTER, 1, -1, t, N);
  s_index v;
  EXPECT_EQ(S_hash(&pa2, S_MODE_CHARACTER, &v, nullptr, t, N), 1);
  // A negative cache means that no position is known yet; do_hash fills it in, which is why it
  // must be at least 0 afterwards.
  long cache = -1;
  s_hash_cell *e = nullptr;
  EXPECT_EQ(do_hash(a2, &e, &cache, t, N, nullptr), 1);
  EXPECT_EQ(e->value, 1);
  EXPECT_GE(cache, 0);
  EXPECT_EQ(un_hash(b, S_MODE_CHARACTER, t, N, ev), 0);  // absent: nothing
  // un_hash takes the text itself, whereas hash_enter and S_hash take the address of a pointer to
  // it. It returns 1 when an entry was removed, and the lookup that follows must miss.
  EXPECT_EQ(un_hash(a2, S_MODE_CHARACTER, t, N, ev), 1);
  EXPECT_EQ(S_hash(&pa1, S_MODE_CHARACTER, &v, nullptr, t, N), 0);
  // 3 entries in 2 chains: 33.3333% collisions
  s_hash_cell **t1 = static_cast<s_hash_cell **>(S_alloc(1, sizeof(s_hash_cell *), ev));
  s_hash_cell **t2 = static_cast<s_hash_cell **>(S_alloc(2, sizeof(s_hash_cell *), ev));
  // Modulo 2 the keys 0 and 2 share chain 0 and the key 1 is alone in chain 1, so (3 - 2) / 3 of
  // the entries collide.
  s_int k[3] = {0, 2, 1};
  for (int i = 0; i < 3; i++) hash_enter(&k[i], S_MODE_INTEGER, i, -1, t2, 2);
  (void)t1;
  (void)pb;
  // The dump is written to stderr, so the capture has to start before the call.
  testing::internal::CaptureStderr();
  hash_dump(t2, 2, 0);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Table length 2, 3 entries in 2 chains (33.3333% collisions)"), std::string::npos);
  EXPECT_NE(out.find("Chain at 0: "), std::string::npos);
}

TEST_F(HashTest, RowsOfColumns) {
  s_object *cols = args({ints({1, 1, 2}, ev), chr({"a", "b", "a"}, ev)}, ev);
  s_object *keys = args({ints({1, 2}, ev), chr({"b", "a"}, ev)}, ev);
  s_hash_cell **t = table();
  // In list mode the key is a row number, and the two lists supply the columns for the new row and
  // for the rows already entered. The stored value is the row counted from 1.
  for (long r = 0; r < 3; r++) hash_enter_ex(r, S_MODE_LIST, r + 1, -1, t, N, cols, cols);
  s_index v;
  EXPECT_EQ(S_hash_ex(0, S_MODE_LIST, &v, nullptr, t, N, keys, cols), 1);
  EXPECT_EQ(v, 2);  // (1, "b") is row 2
  // Row 1 of keys is (2, "a"), the third row of cols.
  EXPECT_EQ(S_hash_ex(1, S_MODE_LIST, &v, nullptr, t, N, keys, cols), 1);
  EXPECT_EQ(v, 3);
  // Both 2 and "b" occur in their columns but never in the same row, so a match on single columns
  // would be wrong here.
  s_object *miss = args({ints({2}, ev), chr({"b"}, ev)}, ev);
  EXPECT_EQ(S_hash_ex(0, S_MODE_LIST, &v, nullptr, t, N, miss, cols), 0);
  s_object *short_list = args({ints({1}, ev)}, ev);
  // The pointers carry row number 0 and not an address. The column counts are compared before any
  // column is matched.
  EXPECT_EQ(error_of([&] { find_any(reinterpret_cast<void *>(0), reinterpret_cast<void *>(0), S_MODE_LIST, short_list, cols); }),
            "Internal error in find_any: x and list have different lengths (1, 2)");
  EXPECT_EQ(error_of([&] { hash_function(nullptr, S_MODE_LIST, nullptr); }),
            "Internal error in hash_function: list not set");
}

}  // namespace

namespace {

// The bucket is the hash modulo the table length, for hashes over the whole
// 63-bit range and lengths prime, even and tiny.
TEST_F(HashTest, BucketIsHashModuloLength) {
  // The fixed seed makes the keys the same on every run.
  std::mt19937_64 g(7);
  for (long tlen : {1L, 2L, 3L, 17L, 23L, 65536L, 1000003L}) {
    std::vector<s_hash_cell *> heads(static_cast<size_t>(tlen), nullptr);
    for (int k = 0; k < 3000; k++) {
      // The shift runs from 1 to 40, so keys have from 63 down to 24 bits and the cast cannot turn
      // one negative.
      s_int v = static_cast<s_int>(g() >> (1 + k % 40));
      if (k % 5 == 0) v = -v;
      // The first two keys sit on the wrap: tlen - 1 belongs in the last bucket and tlen in bucket
      // 0.
      if (k == 0) v = tlen - 1;
      if (k == 1) v = tlen;
      s_index bucket = -1;
      // The table stays empty, so each lookup misses, but it still reports the bucket. The value
      // pointer may be null.
      S_hash(&v, S_MODE_INTEGER, nullptr, &bucket, heads.data(), tlen);
      // Negating as unsigned cannot overflow. For v = -5 and length 3 the magnitude 5 gives bucket
      // 2, while the signed remainder would be -2.
      uint64_t h = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      ASSERT_EQ(static_cast<uint64_t>(bucket), h % static_cast<uint64_t>(tlen)) << v << " " << tlen;
    }
  }
}

}  // namespace
