// Interned names, name tables, the string hash, the prime rule, match,
// duplicated and unique names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "test_support.h"

using namespace memtest;

namespace {
std::string last_message() {
  char *m = get_last_message(nullptr);
  std::string s(m);
  free(m);
  return s;
}

s_object *args_of(std::initializer_list<s_object *> xs, s_evaluator *ev) {
  s_object *l = alcvec(S_MODE_LIST, static_cast<long>(xs.size()), ev);
  long i = 0;
  for (s_object *x : xs) l->value.tree[i++] = x;
  return l;
}

// Stores the pointers without copying the text, so the strings must outlive the vector; the
// literals passed in these tests do.
s_object *chars(std::initializer_list<const char *> xs, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_CHARACTER, static_cast<long>(xs.size()), ev);
  long i = 0;
  for (const char *x : xs) v->value.Char[i++] = const_cast<char *>(x);
  return v;
}

s_object *doubles(std::initializer_list<double> xs, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_NUMERIC, static_cast<long>(xs.size()), ev);
  long i = 0;
  for (double x : xs) v->value.Double[i++] = x;
  return v;
}

// The bits form a NaN with a particular payload. memcpy carries them over unchanged, and since a
// NaN is unequal even to itself, matching it cannot rest on a plain == comparison.
double na_real() {
  uint64_t b = 0x7fffffff7fffffffULL;
  double d;
  memcpy(&d, &b, 8);
  return d;
}

std::vector<std::string> texts(s_object *v) {
  std::vector<std::string> out;
  for (long i = 0; i < v->length; i++) out.emplace_back(v->value.Char[i]);
  return out;
}

std::vector<long> longs(s_object *v) {
  std::vector<long> out;
  for (long i = 0; i < v->length; i++) out.push_back(v->value.Long[i]);
  return out;
}
}  // namespace

TEST(Names, Charmash) {
  // For short strings, the character at position i is weighted by 128 to the power i: "ab" is 97 +
  // 98 * 128 = 12641, and "abc" adds 99 * 16384 to give 1634657.
  EXPECT_EQ(charmash(""), 0);
  EXPECT_EQ(charmash("a"), 97);
  EXPECT_EQ(charmash("ab"), 12641);
  EXPECT_EQ(charmash("abc"), 1634657);
  // Bytes past the 25th still change the probe.
  std::string a(30, 'x'), b(30, 'x');
  // Index 28 is the 29th byte, so strings that differ only there must still get different probes.
  b[28] = 'y';
  EXPECT_NE(charmash(a.c_str()), charmash(b.c_str()));
  // Bytes above 127 are negative where char is signed. The probe must not be, because its
  // remainder by the table length is used as a slot number.
  EXPECT_GE(charmash("\xff\xfe\xfd\xfc\xfb"), 0);
}

TEST(Names, NextPrime) {
  // Each pair is input and result: the smallest prime not below the input, so 24 gives 29 and the
  // prime 17 stays 17. The inputs 0 and 1 come back unchanged.
  const long cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {9, 11}, {15, 17}, {17, 17},
                           {24, 29}, {90, 97}, {1000, 1009}};
  for (auto &c : cases) {
    long n = c[0];
    nprime(&n);
    EXPECT_EQ(n, c[1]) << c[0];
  }
}

TEST(Names, SNextPrimeAndProbes) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *x = alcvec(S_MODE_INTEGER, 3, ev);
  x->value.Long[0] = 4;
  x->value.Long[1] = 9;
  x->value.Long[2] = 15;
  EXPECT_EQ(longs(s_next_prime(x)), (std::vector<long>{5, 11, 17}));
  EXPECT_EQ(longs(s_c_probes(chars({"", "a", "ab", "abc"}, ev))),
            (std::vector<long>{0, 97, 12641, 1634657}));
  pop_frame(ev);
}

TEST(Names, TableLengths) {
  s_evaluator *ev = engine();
  // A negative request fixes the length exactly, prime or not, so -10 gives 10. Small requests
  // such as 0 and 5 both get 17 slots.
  const long cases[][2] = {{0, 17}, {-10, 10}, {300, 541}, {5, 17}};
  for (auto &c : cases) {
    s_name_table *t = name_table_alloc(c[0], S_FRAME_PERMANENT, ev, 1.5);
    EXPECT_EQ(t->tlen, c[1]) << c[0];
    name_tableDelete(t, ev);
  }
  // An open ratio of 0 asks for the default, 1.5.
  s_name_table *t = name_table_alloc(0, S_FRAME_PERMANENT, ev, 0);
  EXPECT_EQ(t->open_ratio, 1.5);
  name_tableDelete(t, ev);
}

TEST(Names, InterningIsByText) {
  s_evaluator *ev = engine();
  // A local buffer gives the same spelling at a different address, so equal results can come only
  // from comparing text.
  char buf[] = "alpha";
  s_name *a = make_name(buf, ev);
  EXPECT_EQ(make_name("alpha", ev), a);
  EXPECT_EQ(make_name(a->text, ev), a);
  // as_s_name goes by address, not spelling: it finds the name from its own interned text, but
  // gives null for buf although the characters are equal.
  EXPECT_EQ(as_s_name(a->text), a);
  EXPECT_EQ(as_s_name(buf), nullptr);
  EXPECT_NE(a->text, buf);
  EXPECT_EQ(a->probe, charmash("alpha"));
  // A name can be read through an object header, which lets lists hold names directly as elements.
  s_object *h = reinterpret_cast<s_object *>(a);
  EXPECT_EQ(h->mode, S_MODE_NAME);
  EXPECT_EQ(h->length, 1);
  EXPECT_EQ(h->frame, cons_frame);
  EXPECT_STREQ(Empty_name->text, "");
  // A long name warns and is still made.
  std::string long_text(100000, 'q');
  s_name *l = make_name(long_text.c_str(), ev);
  EXPECT_EQ(std::string(l->text), long_text);
  EXPECT_EQ(make_name(long_text.c_str(), ev), l);
}

TEST(Names, TableGrowsAtTheOpenRatio) {
  s_evaluator *ev = engine();
  s_name_table *t = name_table_alloc(0, S_FRAME_PERMANENT, ev, 1.5);
  // Values start at 1 because a lookup returns 0 for a name that is not in the table.
  for (int i = 0; i < 11; i++)
    name_enter(make_name(("g" + std::to_string(i)).c_str(), ev), t, -1, i + 1, ev);
  EXPECT_EQ(t->tlen, 17);
  // With ratio 1.5, 11 entries need 16.5 slots and fit in 17, while 12 need 18, so this entry
  // makes the table grow. The lookups below check that every value survives the rehash.
  name_enter(make_name("g11", ev), t, -1, 12, ev);
  EXPECT_EQ(t->tlen, 37);
  for (int i = 0; i < 12; i++)
    EXPECT_EQ(name_lookup(make_name(("g" + std::to_string(i)).c_str(), ev), t, nullptr),
              static_cast<s_index>(i + 1));
  // Entering again replaces the value.
  name_enter(make_name("g3", ev), t, -1, 99, ev);
  // Replacing a value leaves the entry count alone; only a new name raises it.
  EXPECT_EQ(t->entries, 12);
  EXPECT_EQ(name_lookup(make_name("g3", ev), t, nullptr), 99u);
  name_tableDelete(t, ev);
}

TEST(Names, RemovedSlotsArePassedOverAndReused) {
  s_evaluator *ev = engine();
  // The negative length pins the table at 17 slots, which the slot arithmetic below relies on.
  s_name_table *t = name_table_alloc(-17, S_FRAME_PERMANENT, ev, 1.5);
  // Find three names with the same start slot.
  std::vector<s_name *> same;
  long want = -1;
  // The first candidate sets the wanted slot, and the search goes on until two more names start
  // there, so the three are sure to collide.
  for (int i = 0; same.size() < 3; i++) {
    s_name *n = make_name(("c" + std::to_string(i)).c_str(), ev);
    long slot = n->probe % 17;
    if (want < 0) want = slot;
    if (slot == want) same.push_back(n);
  }
  name_enter(same[0], t, -1, 1, ev);
  name_enter(same[1], t, -1, 2, ev);
  int pos0 = -1;
  name_lookup(same[0], t, &pos0);
  // Removal leaves a marker instead of an empty slot. An empty slot would end the probe for
  // same[1], which was placed further on because same[0] held their common start.
  name_unhash(same[0], t, ev);
  EXPECT_EQ(t->unhashed, 1);
  EXPECT_EQ(name_lookup(same[1], t, nullptr), 2u);
  EXPECT_EQ(name_lookup(same[0], t, nullptr), 0u);
  name_enter(same[2], t, -1, 3, ev);
  int pos2 = -1;
  name_lookup(same[2], t, &pos2);
  // The new name takes over the marker's slot, so the marker count falls back to 0.
  EXPECT_EQ(pos2, pos0);
  EXPECT_EQ(t->unhashed, 0);
  name_tableDelete(t, ev);
}

TEST(Names, MarkersBeyondAQuarterRebuild) {
  s_evaluator *ev = engine();
  s_name_table *t = name_table_alloc(-37, S_FRAME_PERMANENT, ev, 1.5);
  for (int i = 0; i < 20; i++) name_enter(make_name(("m" + std::to_string(i)).c_str(), ev), t, -1, 1, ev);
  int rebuilt = 0;
  // name_unhash returns nonzero when it rebuilt the table. Ten removals must be enough, since 10
  // markers are more than a quarter of 37 slots (9.25).
  for (int i = 0; i < 10 && !rebuilt; i++)
    rebuilt = name_unhash(make_name(("m" + std::to_string(i)).c_str(), ev), t, ev);
  EXPECT_TRUE(rebuilt);
  // The rebuild clears the markers and keeps the length.
  EXPECT_EQ(t->tlen, 37);
  EXPECT_EQ(t->unhashed, 0);
  name_tableDelete(t, ev);
}

TEST(Names, WalkAndStrings) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_name_table *t = name_table_alloc(0, ev->_cur_frame, ev, 1.5);
  name_enter(make_name("x", ev), t, -1, 2, ev);
  name_enter(make_name("y", ev), t, -1, 1, ev);
  // The second argument is the lowest index, so each stored value is a position counted from 1: y
  // has 1 and comes first, x has 2.
  s_object *s = name_table_strings(t, 1, ev);
  EXPECT_EQ(texts(s), (std::vector<std::string>{"y", "x"}));
  // The walk starts at position 0 and carries its state in pos. A negative pos means the end, and
  // that last call also sets the name to null, so pos is tested before counting.
  long pos = 0;
  s_name *n;
  s_index v;
  int seen = 0;
  while (true) {
    name_table_walk(t, &pos, &n, &v, ev);
    if (pos < 0) break;
    seen++;
  }
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(n, nullptr);
  // Three entries allow the indexes 1 to 3, so the value 7 has no place in the result.
  name_enter(make_name("z", ev), t, -1, 7, ev);
  EXPECT_THROW(name_table_strings(t, 1, ev), s_unwind);
  EXPECT_EQ(last_message(), "internal error: expected an index between 1 and 3, got 7");
  pop_frame(ev);
}

TEST(Names, GoodTableLength) {
  s_evaluator *ev = engine();
  s_name *names[3] = {make_name("a", ev), make_name("b", ev), make_name("c", ev)};
  int coll = -1;
  long len = good_table_length(names, 3, 150, &coll, ev);
  EXPECT_EQ(len, 17);  // 97, 98, 99 fall on distinct slots of 17
  EXPECT_EQ(coll, 0);
  // Modulo 17 all three keys give 0; modulo 19 they give 0, 17 and 15, so 19 is the first prime
  // length without a collision.
  const s_index keys[] = {0, 17, 34};  // collide modulo 17, not modulo 19
  EXPECT_EQ(good_index_table_length(keys, 3, 150, &coll, ev), 19);
}

TEST(Match, MatchAndDuplicated) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_int na = S_INT_NA;
  s_object *nomatch = S_INTEGER_VECTOR(na, ev);
  // _sys_index picks the operation of S_match: 0 matches values against a table, 1 marks
  // duplicates.
  ev->_sys_index = 0;
  s_object *r = S_match(nullptr,
                        args_of({chars({"b", "z", "a"}, ev), chars({"a", "b", "a"}, ev), nomatch}, ev),
                        ev);
  // "b" is at position 2, "z" is absent and gets the nomatch value, and "a" gives its first
  // position, 1, not 3.
  EXPECT_EQ(longs(r), (std::vector<long>{2, na, 1}));
  // Mixed modes meet in the common mode.
  s_object *ints = alcvec(S_MODE_INTEGER, 2, ev);
  ints->value.Long[0] = 3;
  ints->value.Long[1] = 1;
  r = S_match(nullptr, args_of({ints, doubles({1, 2, 3}, ev), S_INTEGER_VECTOR(0, ev)}, ev), ev);
  EXPECT_EQ(longs(r), (std::vector<long>{3, 1}));
  // NA matches NA with a FALSE flag; with a TRUE flag it gets nomatch.
  s_object *x = doubles({na_real(), 2}, ev);
  s_object *table = doubles({2, na_real()}, ev);
  r = S_match(nullptr, args_of({x, table, nomatch, S_LOGICAL_VECTOR(0, ev)}, ev), ev);
  EXPECT_EQ(longs(r), (std::vector<long>{2, 1}));
  r = S_match(nullptr, args_of({x, table, nomatch, S_LOGICAL_VECTOR(1, ev)}, ev), ev);
  EXPECT_EQ(longs(r), (std::vector<long>{na, 1}));
  // A set of incomparable values is left out of the table.
  r = S_match(nullptr, args_of({doubles({2, 5}, ev), doubles({2, 5}, ev), nomatch, doubles({5}, ev)}, ev),
              ev);
  // The value 5 is in the table, but listing it as incomparable makes its lookup fail.
  EXPECT_EQ(longs(r), (std::vector<long>{1, na}));
  EXPECT_THROW(S_match(nullptr, args_of({x, table, alcvec(S_MODE_INTEGER, 0, ev)}, ev), ev), s_unwind);
  EXPECT_EQ(last_message(), "Need one integer value for nomatch argument");
  ev->_sys_index = 1;
  r = S_match(nullptr, args_of({doubles({1, 2, 1, 2, 3}, ev)}, ev), ev);
  // A first occurrence gives 0 and each later one gives 1, so only the second 1 and the second 2
  // are marked.
  EXPECT_EQ(longs(r), (std::vector<long>{0, 0, 1, 1, 0}));
  ev->_sys_index = 0;
  pop_frame(ev);
}

// Tables with more distinct items than the table is first sized for grow
// as items are entered; every lookup still finds the first position.
TEST(Match, TablesThatGrow) {
  s_evaluator *ev = engine();
  push_frame(ev);
  const long n = 300000, distinct = 100000;
  s_object *v = alcvec(S_MODE_INTEGER, n, ev);
  // 7919 shares no factor with 100000, so the first 100000 values are all different, from -50000
  // to 49999, and the sequence then repeats. An element is therefore a duplicate exactly when i is
  // at least 100000.
  for (long i = 0; i < n; i++) v->value.Long[i] = (i * 7919) % distinct - distinct / 2;
  v->value.Long[n - 1] = S_INT_NA;
  v->value.Long[n - 2] = S_INT_NA;
  ev->_sys_index = 1;
  s_object *d = S_match(nullptr, args_of({v, S_LOGICAL_VECTOR(0, ev)}, ev), ev);
  // Mismatches are summed so that a fault gives one failure instead of up to 300000. The two NA
  // positions at the end are checked separately.
  long wrong = 0;
  for (long i = 0; i < n - 2; i++) wrong += d->value.Long[i] != (i >= distinct ? 1 : 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(d->value.Long[n - 2], 0);  // NA takes part: the first is not a duplicate
  EXPECT_EQ(d->value.Long[n - 1], 1);
  ev->_sys_index = 0;
  s_object *x = alcvec(S_MODE_INTEGER, 4, ev);
  // The probes are the smallest value, the largest, one just past the range, and NA. The last two
  // must give the nomatch value 0.
  s_int probe[] = {-distinct / 2, distinct / 2 - 1, distinct / 2, S_INT_NA};
  for (long i = 0; i < 4; i++) x->value.Long[i] = probe[i];
  s_object *r = S_match(nullptr, args_of({x, v, S_INTEGER_VECTOR(0, ev)}, ev), ev);
  // (i * 7919) % 100000 is 0 first at i = 0 and 99999 first at i = 82321
  // (7919 * 82321 = 651899999); NA is left out of the table.
  EXPECT_EQ(longs(r), (std::vector<long>{1, 82322, 0, 0}));
  pop_frame(ev);
}

TEST(Match, RowsOfAListTable) {
  s_evaluator *ev = engine();
  push_frame(ev);
  // Each element is a column, and matching goes by row: the table rows are (1, a), (1, b) and (2,
  // a). The rows of x are (2, a), (1, c) and (1, b), giving 3, none and 2, so the result has one
  // item per row.
  s_object *table = alcvec(S_MODE_LIST, 2, ev);
  table->value.tree[0] = doubles({1, 1, 2}, ev);
  table->value.tree[1] = chars({"a", "b", "a"}, ev);
  s_object *x = alcvec(S_MODE_LIST, 2, ev);
  x->value.tree[0] = doubles({2, 1, 1}, ev);
  x->value.tree[1] = chars({"a", "c", "b"}, ev);
  ev->_sys_index = 0;
  s_object *r = S_match(nullptr, args_of({x, table, S_INTEGER_VECTOR(0, ev)}, ev), ev);
  EXPECT_EQ(longs(r), (std::vector<long>{3, 0, 2}));
  pop_frame(ev);
}

TEST(Match, MakeUnique) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *r = S_make_unique(nullptr, args_of({chars({"a", "b", "a", "a"}, ev), chars({"."}, ev)}, ev), ev);
  // The first "a" keeps its name; later ones get the separator and a running number.
  EXPECT_EQ(texts(r), (std::vector<std::string>{"a", "b", "a.1", "a.2"}));
  r = S_make_unique(nullptr, args_of({chars({"a", "a", "a.1"}, ev), chars({"."}, ev)}, ev), ev);
  // "a.1" is already among the input names, even though it comes later, so the second "a" skips to
  // "a.2".
  EXPECT_EQ(texts(r), (std::vector<std::string>{"a", "a.2", "a.1"}));
  s_object *same = chars({"p", "q"}, ev);
  // Without duplicates the argument itself comes back, not a copy.
  EXPECT_EQ(S_make_unique(nullptr, args_of({same, chars({"."}, ev)}, ev), ev), same);
  EXPECT_THROW(S_make_unique(nullptr, args_of({same}, ev), ev), s_unwind);
  EXPECT_EQ(last_message(),
            "internal error: S_make_unique requires 2 arguments, names and sep, it got 1");
  pop_frame(ev);
}
