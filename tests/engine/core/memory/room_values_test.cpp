// Data blocks with room to grow: only what is asked for counts, the room
// can be written, and fitting the block keeps its contents whether it
// stays or moves, with the frame's chain of blocks still whole.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/evaluator/errors.h"
#include "core/memory/heap.h"
#include "test_support.h"

using namespace memtest;

namespace {

// The storage in use, as the session reads it.
long in_use() {
  double d = 0;
  S_mem_size_double(&d);
  return static_cast<long>(d);
}

// True when the arena of `data` is on the current frame's chain (walked
// from its newest block) and no block on it is `gone`.
bool on_chain(const void *data, const S_arena *gone, s_evaluator *ev) {
  bool found = false;
  for (S_arena *a = ev->_cur_arena; a; a = a->prev) {
    if (a == gone) return false;
    if (a->prev && a->prev->next != a) return false;
    if (a == s_data_arena(data)) found = true;
  }
  return found;
}

}  // namespace

TEST(RoomValues, OnlyTheCountAskedForIsAllocatedAndTheRoomIsZeroAndWritable) {
  s_evaluator *ev = engine();
  push_frame(ev);
  S_malloc(1, ev);
  long before = in_use();
  const long room = 1L << 24;  // 128 MB of room: a mapping of its own
  auto *p = static_cast<long *>(s_alloc_values_room(S_MODE_NUMERIC, 1024, room, ev));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(in_use() - before, 1024 * 8);
  EXPECT_TRUE(on_chain(p, nullptr, ev));
  // far ends of the room are zero and take writes
  for (long i : {0L, 1023L, 1024L, room / 2, room - 1}) {
    EXPECT_EQ(p[i], 0) << i;
    p[i] = i + 1;
  }
  // fitted to fewer elements than written: the first ones stay
  auto *q = static_cast<long *>(s_fit_values_room(p, 1025, S_MODE_NUMERIC, ev));
  EXPECT_EQ(in_use() - before, 1025 * 8);
  EXPECT_EQ(q[0], 1);
  EXPECT_EQ(q[1023], 1024);
  EXPECT_EQ(q[1024], 1025);
  EXPECT_TRUE(on_chain(q, nullptr, ev));
  free_block(q, ev);
  EXPECT_EQ(in_use(), before);
  pop_frame(ev);
}

TEST(RoomValues, FittingKeepsTheContentsAndTheChainWhenTheBlockGrowsOrShrinks) {
  s_evaluator *ev = engine();
  struct step {
    long first_room, fit;
  } steps[] = {
      {1000, 200000},      // a heap block grown well past its room: it moves
      {1000, 1000},        // the same size
      {300000, 40},        // shrunk to a size the small-block lists keep
      {1L << 22, 1L << 23},  // a mapping grown past its room
      {1L << 22, 3},       // a mapping shrunk to almost nothing
  };
  for (const step &s : steps) {
    push_frame(ev);
    // blocks on both sides of it in the chain
    auto *before_block = static_cast<double *>(S_alloc_values(S_MODE_NUMERIC, 100, ev));
    long before = in_use();
    auto *p = static_cast<double *>(s_alloc_values_room(S_MODE_NUMERIC, 10, s.first_room, ev));
    ASSERT_NE(p, nullptr);
    auto *after_block = static_cast<double *>(S_alloc_values(S_MODE_NUMERIC, 100, ev));
    before_block[99] = after_block[0] = -1;
    long kept = std::min(s.first_room, s.fit);
    long stride = std::max(1L, kept / 2048);  // a few elements on every page
    for (long i = 0; i < kept; i += stride) p[i] = 0.5 * static_cast<double>(i);
    p[kept - 1] = -2;
    S_arena *old = s_data_arena(p);
    auto *q = static_cast<double *>(s_fit_values_room(p, s.fit, S_MODE_NUMERIC, ev));
    bool ok = true;
    for (long i = 0; i < kept - 1; i += stride) ok = ok && q[i] == 0.5 * static_cast<double>(i);
    ok = ok && q[kept - 1] == -2;
    EXPECT_TRUE(ok) << s.first_room << " to " << s.fit;
    EXPECT_EQ(s_data_arena(q)->size, s.fit * 8);
    EXPECT_EQ(in_use() - before, s.fit * 8 + 100 * 8);
    EXPECT_TRUE(on_chain(q, s_data_arena(q) == old ? nullptr : old, ev));
    EXPECT_TRUE(on_chain(before_block, nullptr, ev));
    EXPECT_TRUE(on_chain(after_block, nullptr, ev));
    if (s.fit > s.first_room) q[s.fit - 1] = 7;  // the grown end takes writes
    EXPECT_EQ(before_block[99], -1);
    EXPECT_EQ(after_block[0], -1);
    pop_frame(ev);  // releases all three blocks through the chain
  }
}

TEST(RoomValues, FittingDataNotMadeForOneVectorIsAnError) {
  s_evaluator *ev = engine();
  push_frame(ev);
  char *shared = static_cast<char *>(S_alloc(64, 1, ev));  // inside a standard block
  EXPECT_THROW(s_fit_values_room(shared + 16, 10, S_MODE_NUMERIC, ev), s_unwind);
  pop_frame(ev);
}
