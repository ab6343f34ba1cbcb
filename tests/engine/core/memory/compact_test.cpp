// Storage compaction in loops: what alloc_ptr frees, what it keeps, and
// that it does nothing unless switched on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/evaluator/errors.h"
#include "core/memory/append.h"
#include "core/memory/compact.h"
#include "core/memory/refcount.h"
#include "test_support.h"

using namespace memtest;

namespace {

// Switches compaction on (or off) for one test.
struct compaction_switch {
  int old = s_use_alloc_ptr;
  explicit compaction_switch(int on) { s_use_alloc_ptr = on; }
  ~compaction_switch() { s_use_alloc_ptr = old; }
};

bool arena_in_chain(const S_arena *target, s_evaluator *ev) {
  for (S_arena *a = ev->_cur_arena; a; a = a->prev)
    if (a == target) return true;
  return false;
}

bool in_chain(const void *data, s_evaluator *ev) { return arena_in_chain(s_data_arena(data), ev); }

// n numeric vectors of 100 elements that nobody holds.
void garbage(int n, s_evaluator *ev) {
  for (int i = 0; i < n; i++) alcvec(S_MODE_NUMERIC, 100, ev);
}

std::string last_message() {
  char *m = get_last_message(nullptr);
  std::string s(m ? m : "");
  free(m);
  return s;
}

}  // namespace

TEST(Compact, DoesNothingWithoutTheEnvironmentVariable) {
  s_evaluator *ev = engine();
  compaction_switch off(0);
  push_frame(ev);
  s_alloc_mark m{nullptr, nullptr, nullptr};
  long counters[S_COMPACT_COUNTERS] = {1, 0, 0};
  EXPECT_EQ(alloc_ptr(&m, nullptr, nullptr, counters, ev), 0);
  EXPECT_EQ(m.first, nullptr);  // not even the position is recorded
  s_object *t = alcvec(S_MODE_NUMERIC, 1000, ev);
  EXPECT_EQ(alloc_ptr(&m, nullptr, nullptr, counters, ev), 0);
  EXPECT_TRUE(in_chain(t->value.Double, ev));
  pop_frame(ev);
}

TEST(Compact, FreesDroppedTemporariesAndKeepsCountedValues) {
  s_evaluator *ev = engine();
  compaction_switch on(1);
  long n = push_frame(ev);
  s_alloc_mark m{nullptr, nullptr, nullptr};
  long counters[S_COMPACT_COUNTERS] = {10000, 0, 0};
  EXPECT_EQ(alloc_ptr(&m, nullptr, nullptr, counters, ev), 0);  // records the position
  ASSERT_NE(m.first, nullptr);
  // A value a loop variable holds (count 1) and a dropped temporary.
  s_object *held = alcvec(S_MODE_NUMERIC, 100, ev);
  incr_ref_count(held, 0, ev->_Local_data, ev);
  held->value.Double[7] = 2.5;
  s_object *temp = alcvec(S_MODE_NUMERIC, 100, ev);
  double *temp_data = temp->value.Double;
  const S_arena *temp_arena = s_data_arena(temp_data);  // read while the block is there
  // Below the threshold (two blocks of 800 bytes and their arena headers)
  EXPECT_EQ(alloc_ptr(&m, nullptr, nullptr, counters, ev), 0);
  long one = 800 + static_cast<long>(sizeof(S_arena));
  EXPECT_EQ(counters[S_COMPACT_SUM], one);
  EXPECT_TRUE(in_chain(temp_data, ev));
  // 20 more temporaries pass it: all of them go, with their headers.
  garbage(20, ev);
  EXPECT_EQ(alloc_ptr(&m, nullptr, nullptr, counters, ev), 1);
  EXPECT_EQ(counters[S_COMPACT_SUM], 21 * one);
  EXPECT_FALSE(arena_in_chain(temp_arena, ev));
  EXPECT_EQ(temp->Type, S_HDR_FREED);
  EXPECT_TRUE(in_chain(held->value.Double, ev));
  EXPECT_EQ(held->value.Double[7], 2.5);
  EXPECT_EQ(get_ref_count(held, ev), 1);
  // The next look finds nothing left to free.
  EXPECT_EQ(alloc_ptr(&m, nullptr, nullptr, counters, ev), 0);
  EXPECT_EQ(counters[S_COMPACT_SUM], 0);
  EXPECT_EQ(ev->_cur_frame, n);
  s_release_ptrs(&m, ev);
  pop_frame(ev);
}

TEST(Compact, KeepsTheObjectsItIsGivenWithTheirComponents) {
  s_evaluator *ev = engine();
  compaction_switch on(1);
  push_frame(ev);
  s_alloc_mark m{nullptr, nullptr, nullptr};
  long counters[S_COMPACT_COUNTERS] = {1000, 0, 0};
  alloc_ptr(&m, nullptr, nullptr, counters, ev);
  // A list and its element, both uncounted, kept as the loop's objects.
  s_object *list = alcvec(S_MODE_LIST, 1, ev);
  s_object *elt = alcvec(S_MODE_INTEGER, 3, ev);
  elt->value.Long[2] = 42;
  list->value.tree[0] = elt;
  s_object *single = alcvec(S_MODE_NUMERIC, 2, ev);
  garbage(5, ev);
  EXPECT_EQ(alloc_ptr(&m, list, single, counters, ev), 1);
  EXPECT_TRUE(in_chain(list->value.tree, ev));
  EXPECT_TRUE(in_chain(elt->value.Long, ev));
  EXPECT_TRUE(in_chain(single->value.Double, ev));
  EXPECT_EQ(list->value.tree[0]->value.Long[2], 42);
  // Their blocks belong to the frame again, unmarked.
  EXPECT_EQ(s_data_arena(list->value.tree)->frame, ev->_cur_frame);
  EXPECT_EQ(s_data_arena(elt->value.Long)->frame, ev->_cur_frame);
  // Not kept any more: the next compaction takes them.
  garbage(5, ev);
  EXPECT_EQ(alloc_ptr(&m, nullptr, nullptr, counters, ev), 1);
  EXPECT_EQ(list->Type, S_HDR_FREED);
  EXPECT_EQ(single->Type, S_HDR_FREED);
  s_release_ptrs(&m, ev);
  pop_frame(ev);
}

TEST(Compact, LeavesTheTextsOfALiveCharacterVector) {
  s_evaluator *ev = engine();
  compaction_switch on(1);
  push_frame(ev);
  s_alloc_mark m{nullptr, nullptr, nullptr};
  long counters[S_COMPACT_COUNTERS] = {1000, 0, 0};
  alloc_ptr(&m, nullptr, nullptr, counters, ev);
  s_object *live = alcvec(S_MODE_CHARACTER, 2, ev);
  char a[] = "alpha", b[] = "beta";
  char *src[] = {a, b};
  copy_strings(live->value.Char, src, 2, ev);
  S_set_arena_why(live, S_WHY_PACKED_STRINGS, ev);
  incr_ref_count(live, 0, ev->_Local_data, ev);
  s_object *dead = alcvec(S_MODE_CHARACTER, 1, ev);
  copy_strings(dead->value.Char, src, 1, ev);
  S_set_arena_why(dead, S_WHY_PACKED_STRINGS, ev);
  char *dead_text = dead->value.Char[0];
  garbage(5, ev);
  EXPECT_EQ(alloc_ptr(&m, nullptr, nullptr, counters, ev), 1);
  EXPECT_STREQ(live->value.Char[0], "alpha");
  EXPECT_STREQ(live->value.Char[1], "beta");
  EXPECT_TRUE(in_chain(live->value.Char[0], ev));
  // the dead vector's texts went with it
  EXPECT_FALSE(in_chain(dead_text, ev));
  EXPECT_EQ(dead->Type, S_HDR_FREED);
  s_release_ptrs(&m, ev);
  pop_frame(ev);
}

TEST(Compact, ThresholdZeroNeverCompactsAndABadMarkIsAnError) {
  s_evaluator *ev = engine();
  compaction_switch on(1);
  push_frame(ev);
  s_alloc_mark m{nullptr, nullptr, nullptr};
  long counters[S_COMPACT_COUNTERS] = {0, 0, 0};
  alloc_ptr(&m, nullptr, nullptr, counters, ev);
  garbage(5, ev);
  EXPECT_EQ(alloc_ptr(&m, nullptr, nullptr, counters, ev), 0);
  // A first pointer that is not in the frame's chain.
  S_arena stray{};
  s_alloc_mark bad{&stray, nullptr, nullptr};
  counters[S_COMPACT_THRESHOLD] = 1;
  EXPECT_THROW(alloc_ptr(&bad, nullptr, nullptr, counters, ev), s_unwind);
  EXPECT_NE(last_message().find("Internal problem: pointer for storage check invalid"),
            std::string::npos);
  s_release_ptrs(&m, ev);
  pop_frame(ev);
}
