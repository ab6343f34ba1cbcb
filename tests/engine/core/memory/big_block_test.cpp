// Large data blocks given back are kept for the next large request.
#include <gtest/gtest.h>

#include <set>

#include "core/memory/tally.h"
#include "test_support.h"

using namespace memtest;

namespace {
constexpr long MB = 1L << 20;

// Empties the kept large blocks and sets their bound; the bound before is
// put back when the test ends.
struct bound_scope {
  long old;
  explicit bound_scope(long bound, s_evaluator *ev) : old(s_big_block_bound(0, ev)) {
    s_big_block_bound(bound, ev);
  }
  ~bound_scope() { s_big_block_bound(old, S_evaluator); }
};

double *numbers(long bytes, bool zero, s_evaluator *ev) {
  long n = bytes / 8;
  return static_cast<double *>(zero ? S_alloc_values(S_MODE_NUMERIC, n, ev)
                                    : S_alloc_values_u(S_MODE_NUMERIC, n, ev));
}

void fill(double *p, long bytes, double v) {
  for (long i = 0; i < bytes / 8; i++) p[i] = v;
}

bool all_zero(const double *p, long bytes) {
  for (long i = 0; i < bytes / 8; i++)
    if (p[i] != 0.0) return false;
  return true;
}

long kept_count() { return s_big_blocks_kept(nullptr); }
}  // namespace

TEST(BigBlocks, AFreedLargeBlockComesBackZeroedWhenAsked) {
  s_evaluator *ev = engine();
  bound_scope scope(256 * MB, ev);
  push_frame(ev);
  S_malloc(1, ev);
  S_tle_mem_tally_reset();
  double before = tle_mem_tally.current[0];
  const long bytes = 3 * MB;
  double *p = numbers(bytes, false, ev);
  fill(p, bytes, 1.5);
  EXPECT_EQ(tle_mem_tally.current[0], before + bytes);
  free_block(p, ev);
  EXPECT_EQ(tle_mem_tally.current[0], before);
  EXPECT_EQ(kept_count(), 1);
  free_block(p, ev);  // a second release of the same data keeps nothing more
  EXPECT_EQ(kept_count(), 1);

  double *q = numbers(bytes, true, ev);
  EXPECT_EQ(q, p);
  EXPECT_EQ(kept_count(), 0);
  EXPECT_TRUE(all_zero(q, bytes));
  S_arena *a = s_data_arena(q);
  EXPECT_EQ(a->Type, S_ARENA_TYPE);
  EXPECT_EQ(a->block, reinterpret_cast<char *>(q));
  EXPECT_EQ(a->size, bytes);
  EXPECT_EQ(a->frame, ev->_cur_frame);
  EXPECT_EQ(a->ref_count, 0);
  EXPECT_EQ(tle_mem_tally.current[0], before + bytes);

  // Released with its frame, it is kept again; a request the caller fills
  // itself takes it as it is.
  fill(q, bytes, 2.5);
  pop_frame(ev);
  EXPECT_EQ(kept_count(), 1);
  push_frame(ev);
  double *r = numbers(bytes, false, ev);
  EXPECT_EQ(r, p);
  pop_frame(ev);
}

TEST(BigBlocks, OnlyRequestsThatFitTakeAKeptBlock) {
  s_evaluator *ev = engine();
  bound_scope scope(256 * MB, ev);
  push_frame(ev);
  S_malloc(1, ev);
  double *p = numbers(4 * MB, false, ev);
  free_block(p, ev);
  ASSERT_EQ(kept_count(), 1);
  // larger than the block, or less than half of it: fresh blocks
  double *big = numbers(5 * MB, true, ev);
  double *small = numbers(MB + MB / 2, true, ev);
  EXPECT_NE(big, p);
  EXPECT_NE(small, p);
  EXPECT_EQ(kept_count(), 1);
  // under 128 KB the kept blocks are not looked at
  double *tiny = numbers(MB / 16, true, ev);
  EXPECT_NE(tiny, p);
  double *fits = numbers(3 * MB, true, ev);
  EXPECT_EQ(fits, p);
  EXPECT_TRUE(all_zero(fits, 3 * MB));
  EXPECT_EQ(kept_count(), 0);
  pop_frame(ev);
}

TEST(BigBlocks, BlocksInUseAreNeverHandedOut) {
  s_evaluator *ev = engine();
  bound_scope scope(256 * MB, ev);
  push_frame(ev);
  S_malloc(1, ev);
  std::set<double *> live;
  double *first = numbers(2 * MB, false, ev);
  free_block(first, ev);
  for (int i = 0; i < 4; i++) {
    double *p = numbers(2 * MB, false, ev);
    EXPECT_TRUE(live.insert(p).second);
    fill(p, 2 * MB, i);
  }
  EXPECT_EQ(live.count(first), 1u);  // the kept one went to the first request only
  EXPECT_EQ(kept_count(), 0);
  pop_frame(ev);
}

TEST(BigBlocks, TheBoundHolds) {
  s_evaluator *ev = engine();
  bound_scope scope(5 * MB, ev);
  push_frame(ev);
  S_malloc(1, ev);
  double *a = numbers(2 * MB, false, ev);
  double *b = numbers(2 * MB, false, ev);
  double *c = numbers(2 * MB, false, ev);
  double *d = numbers(6 * MB, false, ev);
  free_block(a, ev);
  free_block(b, ev);
  free_block(c, ev);  // pushes out the oldest
  free_block(d, ev);  // bigger than the bound: not kept
  long bytes = 0;
  EXPECT_EQ(s_big_blocks_kept(&bytes), 2);
  EXPECT_LE(bytes, 5 * MB);
  EXPECT_GE(bytes, 4 * MB);
  double *x = numbers(2 * MB, false, ev);
  double *y = numbers(2 * MB, false, ev);
  double *z = numbers(2 * MB, false, ev);
  std::set<double *> got{x, y, z};
  EXPECT_EQ(got.count(b) + got.count(c), 2u);
  EXPECT_EQ(kept_count(), 0);
  free_block(x, ev);
  free_block(y, ev);
  EXPECT_EQ(kept_count(), 2);
  s_big_block_bound(0, ev);  // a lower bound gives back what passes it
  EXPECT_EQ(s_big_blocks_kept(&bytes), 0);
  EXPECT_EQ(bytes, 0);
  pop_frame(ev);
  EXPECT_EQ(kept_count(), 0);
}

TEST(BigBlocks, KeptBlocksPassTheStorageChecks) {
  s_evaluator *ev = engine();
  bound_scope scope(256 * MB, ev);
  long check = ev->_S_options->Check;
  ev->_S_options->Check = 1;
  push_frame(ev);
  S_malloc(1, ev);
  double *p = numbers(2 * MB, false, ev);
  free_block(p, ev);
  double *q = numbers(2 * MB, true, ev);
  EXPECT_EQ(q, p);
  EXPECT_TRUE(all_zero(q, 2 * MB));
  pop_frame(ev);
  ev->_S_options->Check = check;
  EXPECT_EQ(kept_count(), 1);
}

TEST(BigBlocks, BlocksFrom128KBAreKept) {
  s_evaluator *ev = engine();
  bound_scope scope(256 * MB, ev);
  push_frame(ev);
  S_malloc(1, ev);
  const long KB = 1L << 10;
  // the data of a 100,000-element numeric vector (800,000 bytes) comes
  // back to the next vector of that length; 100 KB blocks are not kept
  double *p = numbers(800000, false, ev);
  double *small = numbers(100 * KB, false, ev);
  free_block(p, ev);
  free_block(small, ev);
  EXPECT_EQ(kept_count(), 1);
  double *q = numbers(800000, true, ev);
  EXPECT_EQ(q, p);
  EXPECT_TRUE(all_zero(q, 800000));
  EXPECT_EQ(kept_count(), 0);
  double *r = numbers(128 * KB, false, ev);
  free_block(r, ev);
  EXPECT_EQ(kept_count(), 1);
  pop_frame(ev);
}
