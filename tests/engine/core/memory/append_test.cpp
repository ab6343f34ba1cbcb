// Appending, string copies and data views.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/databases/frame_objects.h"
#include "core/evaluator/errors.h"
#include "core/memory/append.h"
#include "core/memory/refcount.h"
#include "test_support.h"

using namespace memtest;

namespace {
std::string last_message() {
  char *m = get_last_message(nullptr);
  std::string s(m);
  free(m);
  return s;
}
}  // namespace

TEST(Append, GapBeyondTheEndIsNA) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *v = alcvec(S_MODE_INTEGER, 3, ev);
  for (int i = 0; i < 3; i++) v->value.Long[i] = i + 1;
  const s_int src[] = {11, 12};
  // Position 10 lies past the 3 elements present, so the length becomes 10 + 2 = 12 and slots 3 to
  // 9 are the gap.
  append_data(v, 10, 2, src, ev);
  ASSERT_EQ(v->length, 12);
  for (int i = 0; i < 3; i++) EXPECT_EQ(v->value.Long[i], i + 1);
  for (int i = 3; i < 10; i++) EXPECT_EQ(v->value.Long[i], S_INT_NA) << i;
  EXPECT_EQ(v->value.Long[10], 11);
  EXPECT_EQ(v->value.Long[11], 12);
  pop_frame(ev);
}

TEST(Append, InsertInTheMiddleMovesTheTail) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *v = alcvec(S_MODE_NUMERIC, 3, ev);
  for (int i = 0; i < 3; i++) v->value.Double[i] = i + 1;
  const double src[] = {9};
  // Inserts before index 1: the old elements 1 and 2 move up one place and nothing is overwritten.
  append_data(v, 1, 1, src, ev);
  ASSERT_EQ(v->length, 4);
  const double want[] = {1, 9, 2, 3};
  for (int i = 0; i < 4; i++) EXPECT_EQ(v->value.Double[i], want[i]);
  pop_frame(ev);
}

TEST(Append, RoomGrowsByLengthPlusRoomPlusFour) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *v = alcvec(S_MODE_INTEGER, 4, ev);
  ASSERT_EQ(v->nalloc, 4);
  const s_int one = 5;
  append_data(v, 4, 1, &one, ev);
  // The new length 5, the old room 4 and 4 more make 13, so the following appends find spare room.
  EXPECT_EQ(v->nalloc, 13);
  EXPECT_EQ(v->length, 5);
  EXPECT_EQ(v->value.Long[4], 5);
  pop_frame(ev);
}

TEST(Append, RawGapIsTheByteZeroCharacter) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *v = alcvec(S_MODE_RAW, 2, ev);
  // With a count of 0 nothing is read from the source, which may then be null; the call only
  // extends the vector to position 5.
  append_data(v, 5, 0, nullptr, ev);
  ASSERT_EQ(v->length, 5);
  unsigned char *b = reinterpret_cast<unsigned char *>(v->value.Long);
  // The original bytes keep the binary zero from alcvec, while the gap holds 0x30, the character
  // '0'.
  EXPECT_EQ(b[0], 0);
  for (int i = 2; i < 5; i++) EXPECT_EQ(b[i], 0x30) << i;
  pop_frame(ev);
}

TEST(Append, SharedDataIsCopiedFirst) {
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  s_object *fo = get_frame_pointer(f, ev);
  s_object *v = alcvec(S_MODE_INTEGER, 2, ev);
  v->value.Long[0] = 1;
  v->value.Long[1] = 2;
  incr_ref_count(v, 0, fo, ev);
  // The struct copy below gives other the same data pointer as v, so the block needs one count for
  // each of the two objects.
  s_object *other = New_vector(ev);
  *other = *v;
  incr_ref_count(other, 0, fo, ev);
  const s_int three = 3;
  append_data(v, 2, 1, &three, ev);
  // With the count at 2, append_data must move v to a block of its own; writing in place would
  // change other as well. Each block ends up with one reference.
  EXPECT_NE(v->value.Long, other->value.Long);
  EXPECT_EQ(other->length, 2);
  EXPECT_EQ(v->length, 3);
  EXPECT_EQ(v->value.Long[2], 3);
  EXPECT_EQ(s_data_arena(other->value.Long)->ref_count, 1);
  EXPECT_EQ(s_data_arena(v->value.Long)->ref_count, 1);
  pop_frame(ev);
}

TEST(Append, CharacterAndListGaps) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *c = alcvec(S_MODE_CHARACTER, 1, ev);
  c->value.Char[0] = const_cast<char *>("x");
  append_data(c, 3, 0, nullptr, ev);
  ASSERT_EQ(c->length, 3);
  EXPECT_STREQ(c->value.Char[0], "x");
  // Gaps in character data are empty strings and gaps in lists are blt_in_NULL, so no slot is left
  // as a null pointer.
  EXPECT_STREQ(c->value.Char[2], "");
  s_object *l = alcvec(S_MODE_LIST, 0, ev);
  append_data(l, 2, 0, nullptr, ev);
  EXPECT_EQ(l->value.tree[1], blt_in_NULL);
  s_object *n = alcvec(S_MODE_NULL, 0, ev);
  const s_int t = 1;
  append_data(n, 0, 1, &t, ev);
  // A vector of mode NULL has no element type yet, and the append turns it into a logical one.
  EXPECT_EQ(n->mode, S_MODE_LOGICAL);
  EXPECT_EQ(n->value.Long[0], 1);
  EXPECT_THROW(append_data(nullptr, 0, 1, nullptr, ev), s_unwind);
  EXPECT_EQ(last_message(), "Can't append to null vector pointer");
  s_object *name = New_vector(ev);
  name->mode = S_MODE_NAME;
  EXPECT_THROW(append_data(name, 0, 1, nullptr, ev), s_unwind);
  EXPECT_EQ(last_message(), "Meaningless to append to mode \"name\"");
  pop_frame(ev);
}

TEST(Append, CopyStringsPacksContiguousStrings) {
  s_evaluator *ev = engine();
  push_frame(ev);
  // The literal's own terminator serves as the third, empty string: the strings start at offsets
  // 0, 3 and 5, 6 bytes in all.
  char packed[] = "ab\0c\0";  // "ab", "c", "" one after the other
  char *src[] = {packed, packed + 3, packed + 5};
  char *dst[3];
  copy_strings(dst, src, 3, ev);
  EXPECT_STREQ(dst[0], "ab");
  EXPECT_STREQ(dst[1], "c");
  EXPECT_STREQ(dst[2], "");
  // Equal spacing in source and result shows that the run was copied as one piece rather than
  // string by string.
  EXPECT_EQ(dst[1] - dst[0], 3);
  EXPECT_EQ(dst[2] - dst[0], 5);
  EXPECT_EQ(s_data_arena(dst[0])->size, 16);  // one 6-byte block (at least 16)
  EXPECT_EQ(s_data_arena(dst[0])->used, 6);
  pop_frame(ev);
}

TEST(Append, CopyStringsKeepsNAAndMendsNull) {
  s_evaluator *ev = engine();
  push_frame(ev);
  char *src[] = {const_cast<char *>("p"), s_na_string, nullptr};
  char *dst[3];
  // The options record outlives this test, so the old setting is saved and put back after the
  // second copy.
  int check = ev->_S_options->Check;
  ev->_S_options->Check = 1;  // a null string is an error under the option "check"
  EXPECT_THROW(copy_strings(dst, src, 3, ev), s_unwind);
  EXPECT_EQ(last_message(), "string pointer (3 of 3) is null");
  ev->_S_options->Check = 0;
  copy_strings(dst, src, 3, ev);
  ev->_S_options->Check = check;
  EXPECT_STREQ(dst[0], "p");
  EXPECT_NE(dst[0], src[0]);
  // NA is recognised by its address, so the pointer itself must be passed through; a copy of its
  // text would be an ordinary string.
  EXPECT_EQ(dst[1], s_na_string);
  EXPECT_STREQ(dst[2], "");
  EXPECT_THROW(copy_strings(dst, nullptr, 2, ev), s_unwind);
  EXPECT_EQ(last_message(), "NULL character array of length 2 in copy_strings!");
  pop_frame(ev);
}

TEST(Append, NameEqAndCopies) {
  EXPECT_TRUE(name_eq(nullptr, nullptr));
  // A null name equals only another null, not the empty string.
  EXPECT_FALSE(name_eq(nullptr, ""));
  EXPECT_TRUE(name_eq("a", "a"));
  EXPECT_FALSE(name_eq("a", "b"));
  s_evaluator *ev = engine();
  push_frame(ev);
  EXPECT_STREQ(c_s_cpy("abc", ev), "abc");
  EXPECT_STREQ(c_s_cpy(nullptr, ev), "");
  pop_frame(ev);
}

TEST(Append, DataViewsAndSelfContainment) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *s = alcvec(S_MODE_STRUCTURE, 2, ev);
  s->value.tree[0] = alcvec(S_MODE_NUMERIC, 7, ev);
  // For this structure the data is its first element, so the mode and length come from the numeric
  // vector of 7, not from the 2 slots of the structure itself.
  EXPECT_EQ(Data_mode(s, ev), S_MODE_NUMERIC);
  EXPECT_EQ(Data_length(s, ev), 7);
  EXPECT_TRUE(s_check_data(s, 2, ev));
  EXPECT_TRUE(s_check_data(s, 0, ev));
  // The same object passes under codes 2 and 0 but not under 1, and a code such as 5 raises an
  // error instead of returning false.
  EXPECT_FALSE(s_check_data(s, 1, ev));
  EXPECT_THROW(s_check_data(s, 5, ev), s_unwind);
  EXPECT_EQ(last_message(), "internal error: bad code (5) to s_check_data");
  s_object *l = alcvec(S_MODE_LIST, 1, ev);
  s_object *inner = alcvec(S_MODE_LIST, 1, ev);
  l->value.tree[0] = inner;
  // Closes a loop from l to inner and back, which rec_check has to detect instead of following it
  // forever. Its second argument ends up in the message.
  inner->value.tree[0] = l;
  EXPECT_THROW(rec_check(l, "test", ev), s_unwind);
  EXPECT_EQ(last_message(), "Bad S object, contains pointer to itself, in test");
  pop_frame(ev);
}
