// The "string" class: the layout of its string and levels tables, growth,
// sharing of texts, levels of each kind, factors, matching with additions
// and subsets with and without compaction of the text buffer.
#include "../builtins/builtin_util.h"

#include "core/memory/append.h"
#include "core/memory/refcount.h"
#include "core/memory/string_class.h"

using namespace bt;

namespace {

// Slot positions count from 1, as the slot constants passed in below do, so position 1 is tree[0].
s_object *slot_of(s_object *x, long pos) { return x->value.tree[pos - 1]; }
s_object *offsets(s_object *x) { return slot_of(x, offsets_slot); }
s_object *text(s_object *x) { return slot_of(x, text_slot); }
s_object *stable(s_object *x) { return slot_of(x, string_table_slot); }
s_object *ltable(s_object *x) { return slot_of(x, levels_table_slot); }

// Copies length elements, not nalloc, so spare room in a short vector never enters a comparison.
std::vector<s_int> longs(s_object *v) { return std::vector<s_int>(v->value.Long, v->value.Long + v->length); }

// The length of a raw vector is in bytes, and building the string from it keeps the zero bytes
// that end each text in the buffer.
std::string bytes(s_object *raw) {
  return std::string(reinterpret_cast<const char *>(raw->value.Long), static_cast<size_t>(raw->length));
}

// With levels null the object gets no levels; otherwise levels is passed on as given, for example
// a kind code such as 1.
s_object *as_string(s_object *chars, bool unique, s_object *levels, s_evaluator *ev) {
  return s_character_to_string(chars, S_LOGICAL_VECTOR(unique, ev), levels, nullptr);
}

// n distinct texts "t0", "t1", ...
s_object *texts(long n, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_CHARACTER, n, ev);
  for (long i = 0; i < n; i++) x->value.Char[i] = c_s_cpy(("t" + std::to_string(i)).c_str(), ev);
  return x;
}

// The (key, value) pairs held in the slots of a table.
std::vector<std::pair<s_int, s_int>> pairs(s_object *t, long header) {
  // The header is 8 words for a levels table and 9 for a string table. Slots whose key is not
  // positive hold no pair and are skipped. Sorting makes the result independent of where hashing
  // put the pairs, so a test can compare whole tables.
  std::vector<std::pair<s_int, s_int>> r;
  for (long i = header; i + 1 < t->length; i += 2)
    if (t->value.Long[i] > 0) r.emplace_back(t->value.Long[i], t->value.Long[i + 1]);
  std::sort(r.begin(), r.end());
  return r;
}

}  // namespace

TEST(StringClass, UniqueTextsShareOneCopy) {
  s_evaluator *ev = engine();
  Frame f(ev);
  s_object *x = as_string(chr({"a", "b", "a", s_na_string}, ev), true, nullptr, ev);
  // Offsets are 1-based byte positions in the text buffer. "a" and its zero byte fill bytes 1 and
  // 2, so "b" starts at 3; the second "a" reuses offset 1, and the NA has an NA offset and no
  // bytes.
  EXPECT_EQ(longs(offsets(x)), (std::vector<s_int>{1, 3, 1, S_INT_NA}));
  // The explicit length 4 is needed: without it the expected string would stop at its first zero
  // byte.
  EXPECT_EQ(bytes(text(x)), std::string("a\0b\0", 4));
  // Header 9, 17 slots, 2 entries, ratio word 8, 4, no removed slots, 2
  // words per slot, 1, 0; charmash of a one-byte text is its byte, so "a"
  // sits in slot 97 mod 17 = 12 and "b" in slot 13.
  s_object *t = stable(x);
  ASSERT_EQ(t->length, 9 + 2 * 17);
  EXPECT_EQ(std::vector<s_int>(t->value.Long, t->value.Long + 9), (std::vector<s_int>{9, 17, 2, 8, 4, 0, 2, 1, 0}));
  // Slot i takes words 9 + 2i and 10 + 2i: first the offset of the text, then its hash.
  EXPECT_EQ(t->value.Long[9 + 2 * 12], 1);
  EXPECT_EQ(t->value.Long[9 + 2 * 12 + 1], 97);
  EXPECT_EQ(t->value.Long[9 + 2 * 13], 3);
  EXPECT_EQ(t->value.Long[9 + 2 * 13 + 1], 98);
  EXPECT_EQ(t->Class, s_indexLookup_class);
  EXPECT_EQ(ltable(x)->length, 0);  // no levels: the prototype's empty table
  s_object *back = s_string_to_character(x);
  EXPECT_STREQ(back->value.Char[2], "a");
  // This compares addresses, not characters: the NA text is recognised by its pointer, so the
  // conversion must give back that very pointer.
  EXPECT_EQ(back->value.Char[3], s_na_string);
}

TEST(StringClass, WithoutUniqueEveryTextIsAppended) {
  s_evaluator *ev = engine();
  Frame f(ev);
  s_object *x = as_string(chr({"a", "b", "a", s_na_string}, ev), false, nullptr, ev);
  // The second "a" gets a copy of its own at offset 5, and no string table is built.
  EXPECT_EQ(longs(offsets(x)), (std::vector<s_int>{1, 3, 5, S_INT_NA}));
  EXPECT_EQ(bytes(text(x)), std::string("a\0b\0a\0", 6));
  EXPECT_EQ(stable(x)->length, 0);
}

TEST(StringClass, TableGrowsPastHalfFullAndKeepsItsEntries) {
  s_evaluator *ev = engine();
  Frame f(ev);
  s_object *buf = alcvec(S_MODE_RAW, 0, ev);
  s_object *t = string_table_alloc(16, ev->_cur_frame, ev, 1.5);
  s_object *names = texts(10, ev);
  for (long i = 0; i < 10; i++) {
    // The lookup fills pos, which starts unset, and both variables then go to char_string_enter,
    // so each new text needs its own failed lookup (result 0) just before it is entered.
    long probe = -1, pos;
    const char *s = names->value.Char[i];
    ASSERT_EQ(char_string_lookup(s, &probe, t, buf, &pos, ev), 0);
    s_object *same = char_string_enter(t, buf, s, probe, pos, 0, ev);
    EXPECT_EQ(same, t);  // the grown slots go into the table's own header
    // The tenth text finds 9 entries, and twice 9 is more than 17, so the table grows to 37, the
    // first prime from 34 up. The ninth finds only 8, and 16 still fits.
    EXPECT_EQ(t->value.Long[1], i < 9 ? 17 : 37) << "after " << i + 1 << " texts";
  }
  EXPECT_EQ(t->value.Long[2], 10);
  EXPECT_EQ(t->length, 9 + 2 * 37);
  for (long i = 0; i < 10; i++) {
    long probe = -1, pos;
    s_int off = char_string_lookup(names->value.Char[i], &probe, t, buf, &pos, ev);
    // An offset of 0 means not found and would make the next line point before the buffer, so the
    // test stops here in that case.
    ASSERT_GT(off, 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(buf->value.Long) + off - 1, names->value.Char[i]);
  }
}

TEST(StringClass, LevelsTableGrowthKeepsExactlyItsPairs) {
  s_evaluator *ev = engine();
  Frame f(ev);
  s_object *t = levels_table_alloc(4, ev->_cur_frame, ev, 1.5);
  EXPECT_EQ(t->Class, s_levelsLookup_class);
  std::vector<std::pair<s_int, s_int>> want;
  for (s_int k = 1; k <= 40; k++) {
    // Levels run down from 40 while offsets run up from 7, so a mix-up of key, value or order of
    // entry shows in the pairs.
    s_int off = 7 * k, lev = 41 - k;
    // The returned table replaces t, since the entry that makes the table grow may hand back
    // another object.
    t = levels_enter(t, -1, off, lev, ev);
    want.emplace_back(off, lev);
  }
  std::sort(want.begin(), want.end());
  EXPECT_GT(t->value.Long[1], 17);
  EXPECT_EQ(t->value.Long[2], 40);
  EXPECT_EQ(pairs(t, 8), want);
  long pos;
  // Offset 35 was entered with k = 5, so its level is 41 - 5 = 36. Offset 6 is no multiple of 7
  // and was never entered, which gives 0.
  EXPECT_EQ(levels_lookup(7 * 5, t, &pos, ev), 36);
  EXPECT_EQ(levels_lookup(6, t, &pos, ev), 0);
}

TEST(StringClass, LevelsOfEachKind) {
  s_evaluator *ev = engine();
  Frame f(ev);
  // Buffer without sharing: c, a, c, b at offsets 1, 3, 5, 7.
  auto make = [&] { return as_string(chr({"c", "a", "c", "b"}, ev), false, nullptr, ev); };
  // Each call builds a new object, so levels set for one kind cannot affect the next.
  auto levels_by = [&](long kind) {
    return pairs(ltable(set_string_levels(make(), ints({kind}, ev))), 8);
  };
  using P = std::vector<std::pair<s_int, s_int>>;
  // The two copies of "c" lie at offsets 1 and 5 and so get separate levels, 1 and 3, though their
  // texts are equal.
  EXPECT_EQ(levels_by(1), (P{{1, 1}, {3, 2}, {5, 3}, {7, 4}}));  // first appearance
  EXPECT_EQ(levels_by(2), (P{{1, 1}, {3, 2}, {5, 3}, {7, 4}}));  // buffer order
  // With shared texts the kinds differ: offsets 1, 3, 1, 5.
  auto shared = [&](long kind) {
    s_object *x = as_string(chr({"c", "a", "c", "b"}, ev), true, nullptr, ev);
    return pairs(ltable(set_string_levels(x, ints({kind}, ev))), 8);
  };
  EXPECT_EQ(shared(1), (P{{1, 1}, {3, 2}, {5, 3}}));
  // "b" is the fourth string, so its level is 4 and level 3 stays unused; kind 1 above numbers it
  // 3, without a gap.
  EXPECT_EQ(shared(3), (P{{1, 1}, {3, 2}, {5, 4}}));  // position of first occurrence
  EXPECT_EQ(ltable(set_string_levels(make(), ints({0}, ev)))->length, 0);
  for (s_int bad : {6L, -1L})
    EXPECT_EQ(error_of([&] { set_string_levels(make(), ints({bad}, ev)); }),
              "invalid replacement for levels: should be character, string or integer code from 0 to 1");
  // Level texts: a text no string has joins the buffer.
  s_object *x = set_string_levels(make(), chr({"b", "z", "c"}, ev));
  EXPECT_EQ(bytes(text(x)), std::string("c\0a\0c\0b\0z\0", 10));
  // A level is the position of its text in the vector given: "b" is 1, "z" 2 and "c" 3. "z" was
  // appended after the 8 bytes already there, at offset 9, and "c" is entered once, under its
  // first offset.
  EXPECT_EQ(pairs(ltable(x), 8), (P{{1, 3}, {7, 1}, {9, 2}}));
  s_object *codes = nullptr;
  std::string w = warnings_of([&] { codes = s_maybe_levels_index(x, 0, 0, ev); });
  // The third string is also "c" and gets level 3, although the table has no key 5. "a" is not
  // among the levels, so it becomes NA and is the one counted in the warning.
  EXPECT_EQ(longs(codes), (std::vector<s_int>{3, S_INT_NA, 3, 1}));
  EXPECT_NE(w.find("generated NA's (1) in forming levels indices"), std::string::npos) << w;
  s_object *lev = s_string_to_character(get_string_levels(x));
  ASSERT_EQ(lev->length, 3);
  // The level texts come in order of level number, not of their offsets in the buffer.
  EXPECT_STREQ(lev->value.Char[0], "b");
  EXPECT_STREQ(lev->value.Char[1], "z");
  EXPECT_STREQ(lev->value.Char[2], "c");
}

TEST(StringClass, FactorsConvertAndBadCodesAreRefused) {
  s_evaluator *ev = engine();
  Frame f(ev);
  s_object *fac = structure(ints({2, 1, S_INT_NA, 2}, ev), {{".Label", chr({"lo", "hi"}, ev)}}, ev);
  s_object *x = s_factor_to_string(fac);
  // The labels go into the buffer in their own order, "lo" at 1 and "hi" at 4, so code 2 becomes
  // offset 4. The level codes read back next are those of the factor.
  EXPECT_EQ(longs(offsets(x)), (std::vector<s_int>{4, 1, S_INT_NA, 4}));
  EXPECT_EQ(longs(s_maybe_levels_index(x, 0, 0, ev)), (std::vector<s_int>{2, 1, S_INT_NA, 2}));
  s_object *zero = structure(ints({1, 0}, ev), {{".Label", chr({"lo", "hi"}, ev)}}, ev);
  // Codes and reported positions both count from 1, so 0 is refused, while the NA above was
  // accepted.
  EXPECT_EQ(error_of([&] { s_factor_to_string(zero); }), "invalid index value in factor: index 0 at position 2");
  s_object *big = structure(ints({3}, ev), {{".Label", chr({"lo", "hi"}, ev)}}, ev);
  EXPECT_EQ(error_of([&] { s_factor_to_string(big); }), "invalid index value in factor: index 3 at position 1");
  EXPECT_EQ(error_of([&] { s_factor_to_string(ints({1}, ev)); }),
            "this doesn't look like a factor: no levels attribute");
}

TEST(StringClass, MatchingAddsNewTextsToTableAndLevels) {
  s_evaluator *ev = engine();
  Frame f(ev);
  s_object *x = as_string(chr({"a", "b"}, ev), true, ints({1}, ev), ev);
  s_object *codes = s_match_strings(x, chr({"b", "q", s_na_string}, ev), S_LOGICAL_VECTOR(0, ev));
  // The codes are offsets, not level numbers. With adding off, an unknown text gives NA just as an
  // NA text does.
  EXPECT_EQ(longs(codes), (std::vector<s_int>{3, S_INT_NA, S_INT_NA}));
  codes = s_match_strings(x, chr({"b", "q", "q"}, ev), S_LOGICAL_VECTOR(1, ev));
  // The first "q" is added at offset 5, and the second finds that entry, so the buffer and the
  // table gain only one text.
  EXPECT_EQ(longs(codes), (std::vector<s_int>{3, 5, 5}));
  EXPECT_EQ(bytes(text(x)), std::string("a\0b\0q\0", 6));
  EXPECT_EQ(stable(x)->value.Long[2], 3);
  // The added text also takes the next free level, 3, because x was made with levels.
  EXPECT_EQ(pairs(ltable(x), 8), (std::vector<std::pair<s_int, s_int>>{{1, 1}, {3, 2}, {5, 3}}));
  s_object *plain = as_string(chr({"a"}, ev), false, nullptr, ev);
  EXPECT_EQ(error_of([&] { s_match_strings(plain, chr({"a"}, ev), S_LOGICAL_VECTOR(0, ev)); }),
            "need to add a string table in the string object before lookups make sense, no way to match the "
            "strings");
  // Level numbers of texts against a table: positions of first occurrences.
  s_object *m = s_match_char_string(chr({"b", "zz", "a"}, ev), chr({"a", "b", "c"}, ev), ints({0}, ev));
  // The third argument is the result for texts without a match, here 0 for "zz".
  EXPECT_EQ(longs(m), (std::vector<s_int>{2, 0, 1}));
  EXPECT_EQ(error_of([&] { s_match_char_string(chr({"a"}, ev), chr({"a"}, ev), ints({1, 2}, ev)); }),
            "the nomatch argument should be a single number, or NA");
}

TEST(StringClass, SubsetsShareSmallBuffersAndCompactLargeOnes) {
  s_evaluator *ev = engine();
  Frame f(ev);
  s_object *small = as_string(chr({"a", "b", "c"}, ev), true, nullptr, ev);
  // The subset is given as offsets, not positions: 3 and 1 pick "b" and "a".
  s_object *sub = do_subset_string(ints({3, 1}, ev), small);
  EXPECT_EQ(text(sub)->value.Long, text(small)->value.Long);  // one buffer, shared
  EXPECT_EQ(stable(sub)->value.Long, stable(small)->value.Long);
  // 60 distinct texts: a table of nprime(trunc(60 * 1.5 * 1.2)) = 109 slots,
  // grown to nprime(218) = 223 when the 56th text finds 55 entries (109 < 110).
  s_object *big = as_string(texts(60, ev), true, nullptr, ev);
  ASSERT_EQ(stable(big)->value.Long[1], 223);
  ASSERT_EQ(stable(big)->value.Long[2], 60);
  s_object *o = offsets(big);
  // Five strings against 60 table entries is at least ten entries per string, which makes the
  // subset compact its buffer. The repeated offset and the NA check that neither adds a text.
  s_object *five = ints({o->value.Long[59], o->value.Long[7], S_INT_NA, o->value.Long[59], o->value.Long[10]}, ev);
  s_object *c = do_subset_string(five, big);
  EXPECT_NE(text(c)->value.Long, text(big)->value.Long);
  EXPECT_EQ(bytes(text(c)), std::string("t59\0t7\0t10\0", 11));
  // The kept texts are laid out in order of first use: "t59" takes 4 bytes from 1, "t7" 3 bytes
  // from 5, and "t10" starts at 8.
  EXPECT_EQ(longs(offsets(c)), (std::vector<s_int>{1, 5, S_INT_NA, 1, 8}));
  EXPECT_EQ(stable(c)->value.Long[2], 3);
  // Seven strings: 60 entries are fewer than ten per string, so it shares.
  s_object *seven = ints({1, 1, 1, 1, 1, 1, 1}, ev);
  EXPECT_EQ(text(do_subset_string(seven, big))->value.Long, text(big)->value.Long);
  // A string object with levels keeps everything.
  s_object *lev = set_string_levels(big, ints({1}, ev));
  // Two strings against 60 entries would compact if there were no levels.
  EXPECT_EQ(text(do_subset_string(ints({1, 2}, ev), lev))->value.Long, text(lev)->value.Long);
}

TEST(StringClass, BadTablesAndOffsetsAreRefused) {
  s_evaluator *ev = engine();
  Frame f(ev);
  s_object *buf = alcvec(S_MODE_RAW, 2, ev);
  std::memcpy(buf->value.Long, "a", 2);
  long probe = -1, pos;
  EXPECT_EQ(error_of([&] { char_string_lookup("a", &probe, ints({9, 17, 0, 8}, ev), buf, &pos, ev); }),
            "Badly formed string table: too short");
  // Ten words are the 9 of the header and one more, which is half of a two-word slot.
  EXPECT_EQ(error_of([&] { char_string_lookup("a", &probe, ints({9, 1, 0, 8, 4, 0, 2, 1, 0, 1}, ev), buf, &pos, ev); }),
            "Badly formed string table: not an exact number of entries ");
  // A slot pointing past the buffer is caught, not read.
  s_object *t = string_table_alloc(4, ev->_cur_frame, ev, 1.5);
  t->value.Long[9 + 2 * 12] = 40;
  // The stored hash has to equal that of "a", 97, and the slot has to be 97 mod 17 = 12, so that
  // the lookup comes to the bad offset.
  t->value.Long[9 + 2 * 12 + 1] = 97;
  EXPECT_EQ(error_of([&] { char_string_lookup("a", &probe, t, buf, &pos, ev); }),
            "internal error: bad offset in string table (40), not between 1 and 2");
  s_object *x = as_string(chr({"a"}, ev), true, nullptr, ev);
  // The buffer holds only "a" and its zero byte, so offset 9 lies beyond its 2 bytes.
  offsets(x)->value.Long[0] = 9;
  EXPECT_EQ(error_of([&] { s_string_to_character(x); }),
            "internal error: bad offset in string object (9), not between 1 and 2");
}
