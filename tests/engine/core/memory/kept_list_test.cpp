// The list a storage frame keeps for its next quick call: a list taken and
// given back is kept again only when it is still a list nothing else holds,
// whatever the routine that had it did with it; releasing or compacting the
// frame's storage forgets it (a list taken is not tested again).  So does
// the header cell a frame keeps for the slot of a quick call's one actual,
// which goes back to its bucket's free list then.
#include <gtest/gtest.h>

#include "core/memory/compact.h"
#include "core/memory/refcount.h"
#include "test_support.h"

using namespace memtest;

namespace {

// A list of the current frame taken back from the frame's kept list.
s_object *taken_list(s_evaluator *ev) {
  s_object *l = alcvec(S_MODE_LIST, 2, ev);
  EXPECT_EQ(s_keep_list(l, ev), 1);
  s_object *t = s_take_list(2, ev);
  EXPECT_EQ(t, l);
  return t;
}

struct Change {
  const char *what;
  void (*apply)(s_object *l, s_evaluator *ev);
  int kept;  // what s_keep_list answers after the change
};

class TakenList : public testing::TestWithParam<Change> {};

TEST_P(TakenList, IsTestedAgainWhenGivenBack) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *l = taken_list(ev);
  ASSERT_NE(l, nullptr);
  GetParam().apply(l, ev);
  EXPECT_EQ(s_keep_list(l, ev), GetParam().kept) << GetParam().what;
  s_object *again = s_take_list(2, ev);
  if (GetParam().kept) {
    ASSERT_EQ(again, l) << GetParam().what;
    // handed out afresh: NULL elements, the length asked for
    EXPECT_EQ(again->length, 2);
    for (long i = 0; i < again->nalloc; i++) EXPECT_EQ(again->value.tree[i], blt_in_NULL) << i;
  } else {
    EXPECT_EQ(again, nullptr) << GetParam().what;
  }
  bool checked = ev->_S_options->Check;
  ev->_S_options->Check = 0;
  pop_frame(ev);
  ev->_S_options->Check = checked;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TakenList,
    testing::Values(
        Change{"unchanged, elements set",
               [](s_object *l, s_evaluator *ev) {
                 l->value.tree[0] = alcvec(S_MODE_NUMERIC, 1, ev);
                 l->length = 1;
               },
               1},
        Change{"its data held by another",
               [](s_object *l, s_evaluator *) { s_data_arena(l->value.tree)->ref_count = 1; }, 0},
        Change{"another mode", [](s_object *l, s_evaluator *) { l->mode = S_MODE_STRUCTURE; }, 0},
        Change{"freed", [](s_object *l, s_evaluator *) { l->Type = S_HDR_FREED; }, 0},
        Change{"no data", [](s_object *l, s_evaluator *) { l->value.tree = nullptr; }, 0},
        Change{"storage checked", [](s_object *, s_evaluator *ev) { ev->_S_options->Check = 1; }, 0}),
    [](const testing::TestParamInfo<Change> &i) { return std::to_string(i.index); });

TEST(TakenList, FrameReleaseForgetsIt) {
  s_evaluator *ev = engine();
  long n = push_frame(ev);
  s_object *l = taken_list(ev);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(s_keep_list(l, ev), 1);
  pop_frame(ev);
  ASSERT_EQ(push_frame(ev), n);
  EXPECT_EQ(s_take_list(2, ev), nullptr);
  pop_frame(ev);
}

TEST(TakenList, CompactionForgetsIt) {
  // a kept list is nobody's: compaction of its frame frees its data block
  s_evaluator *ev = engine();
  int was = s_use_alloc_ptr;
  s_use_alloc_ptr = 1;
  push_frame(ev);
  s_alloc_mark m{nullptr, nullptr, nullptr};
  long counters[S_COMPACT_COUNTERS] = {10000, 0, 0};
  EXPECT_EQ(alloc_ptr(&m, nullptr, nullptr, counters, ev), 0);  // the loop's start
  s_object *l = taken_list(ev);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(s_keep_list(l, ev), 1);
  for (int i = 0; i < 20; i++) alcvec(S_MODE_NUMERIC, 100, ev);
  ASSERT_EQ(alloc_ptr(&m, nullptr, nullptr, counters, ev), 1);
  EXPECT_EQ(s_take_list(2, ev), nullptr);
  pop_frame(ev);
  s_use_alloc_ptr = was;
}

TEST(KeptHeader, OnlyForItsOwnFrameAndForgottenWithIt) {
  s_evaluator *ev = engine();
  long n = push_frame(ev);
  s_object *h = New_vector(ev);
  S_bucket *b = reinterpret_cast<S_bucket_cell *>(h)->bucket;
  EXPECT_EQ(0, s_keep_header_cell(h, n + 1, ev));  // made in another frame's storage
  ASSERT_EQ(1, s_keep_header_cell(h, n, ev));
  EXPECT_EQ(h->Type, S_HDR_FREED);                   // nothing takes it for a live header
  EXPECT_EQ(0, s_keep_header_cell(New_vector(ev), n, ev));  // one a frame
  EXPECT_EQ(s_take_header_cell(ev), h);
  EXPECT_EQ(s_take_header_cell(ev), nullptr);
  // kept again, then forgotten with the frame's kept list: on its bucket's
  // free list, and not handed out again
  ASSERT_EQ(1, s_keep_header_cell(h, n, ev));
  s_forget_kept_list(n, ev);
  EXPECT_EQ(b->free_list, h);
  EXPECT_EQ(s_take_header_cell(ev), nullptr);
  ASSERT_EQ(1, s_keep_header_cell(New_vector(ev), n, ev));
  pop_frame(ev);
  ASSERT_EQ(push_frame(ev), n);
  EXPECT_EQ(s_take_header_cell(ev), nullptr);
  pop_frame(ev);
}

}  // namespace
