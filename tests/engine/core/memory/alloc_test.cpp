// Storage frames, arenas and the allocation interface.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/databases/bdl_hooks.h"
#include "core/memory/refcount.h"
#include "core/memory/tally.h"
#include "test_support.h"

using namespace memtest;

namespace {
// The buffer belongs to the caller, so its text is copied into s before free releases it.
std::string last_message() {
  char *m = get_last_message(nullptr);
  std::string s(m);
  free(m);
  return s;
}
}  // namespace

TEST(Alloc, SmallRequestsAreCutFromTheStandardBlock) {
  s_evaluator *ev = engine();
  push_frame(ev);
  char *a = static_cast<char *>(S_malloc(1, ev));
  S_arena *std_block = ev->_cur_arena;
  // Requests are rounded up to a multiple of 16 bytes: 1 takes 16 and 17 takes 32, which gives the
  // 48 below.
  EXPECT_EQ(ev->_cur_used, 16);
  char *b = static_cast<char *>(S_malloc(17, ev));
  EXPECT_EQ(b - a, 16);
  EXPECT_EQ(ev->_cur_used, 48);
  // Above "scrap": a custom block, the standard block stays current.
  long scrap = ev->_S_options->S_scrap;
  char *c = static_cast<char *>(S_malloc(scrap + 1, ev));
  EXPECT_EQ(ev->_cur_arena, std_block);
  EXPECT_EQ(s_data_arena(c)->self, s_data_arena(c));
  // The custom block is linked in behind the standard one, so the frame's chain still reaches it
  // while small requests go on filling the standard block from 48.
  EXPECT_EQ(std_block->prev, s_data_arena(c));
  EXPECT_EQ(ev->_cur_used, 48);
  pop_frame(ev);
}

TEST(Alloc, FullStandardBlockOpensANewOne) {
  s_evaluator *ev = engine();
  push_frame(ev);
  S_malloc(400, ev);
  S_arena *first = ev->_cur_arena;
  while (ev->_cur_used + 400 <= S_STANDARD_BLOCK_SIZE) S_malloc(400, ev);
  // The loop stops when another 400 bytes would not fit. The count has to be saved here, because
  // the next request switches blocks and restarts _cur_used; the old count then lives in
  // first->used.
  long used = ev->_cur_used;
  S_malloc(400, ev);
  EXPECT_NE(ev->_cur_arena, first);
  EXPECT_EQ(ev->_cur_arena->prev, first);
  EXPECT_EQ(first->used, used);
  EXPECT_EQ(ev->_cur_used, 400);
  pop_frame(ev);
}

TEST(Alloc, SetAllocGrowsTheFrameArrays) {
  s_evaluator ev2{};
  ev2 = *engine();  // share the options record; fresh storage arrays below
  // The struct copy also copied the engine's storage pointers. Clearing them makes set_alloc build
  // arrays of ev2's own instead of working on the engine's.
  ev2._evArenas = nullptr;
  ev2._evBuckets = nullptr;
  ev2._evFrame_maps = nullptr;
  ev2._f_tables = nullptr;
  ev2._max_frames = 0;
  ev2._Frames = nullptr;
  ev2._cur_frame = S_FRAME_PERMANENT;
  set_alloc(S_FRAME_PERMANENT, &ev2);
  EXPECT_EQ(ev2._max_frames, 16);
  set_alloc(20, &ev2);
  // Growth adds 10 places, or goes to frame + 1 when that is more: 16 + 10 = 26 has room for frame
  // 20, but 26 + 10 = 36 is too small for frame 50, so 51.
  EXPECT_EQ(ev2._max_frames, 26);
  set_alloc(50, &ev2);
  EXPECT_EQ(ev2._max_frames, 51);
  set_alloc(S_FRAME_PERMANENT, &ev2);
}

TEST(Alloc, ClearAllocReleasesEveryBlock) {
  s_evaluator *ev = engine();
  S_tle_mem_tally_reset();
  double before = tle_mem_tally.current[0];
  push_frame(ev);
  // The lengths run from 0 to 49, so empty vectors take part; the next loop asks for 0 to 1287
  // bytes.
  for (int i = 0; i < 1000; i++) alcvec(S_MODE_NUMERIC, i % 50, ev);
  for (int i = 0; i < 100; i++) S_malloc(i * 13, ev);
  S_malloc(100000, ev);
  // Without this check the equality after pop_frame would also hold if nothing had been tallied at
  // all.
  EXPECT_GT(tle_mem_tally.current[0], before);
  pop_frame(ev);
  EXPECT_EQ(tle_mem_tally.current[0], before);
}

TEST(Alloc, ClearAllocRefusesSessionAndMetaFrames) {
  s_evaluator *ev = engine();
  EXPECT_THROW(clear_alloc(0, ev), s_unwind);
  EXPECT_EQ(last_message(), "System error: trying to clear frame 0");
  EXPECT_THROW(clear_alloc(-1, ev), s_unwind);
  EXPECT_EQ(last_message(), "System error: trying to clear frame 0 metadata");
}

TEST(Alloc, ClearAllocOfAllEvaluationFrames) {
  s_evaluator *ev = engine();
  S_tle_mem_tally_reset();
  double before = tle_mem_tally.current[0];
  push_frame(ev);
  alcvec(S_MODE_INTEGER, 10, ev);
  push_frame(ev);
  alcvec(S_MODE_INTEGER, 10, ev);
  // One call releases both pushed frames and empties _Frames, which is why no pop_frame follows.
  clear_alloc(S_FRAME_PERMANENT, ev);
  EXPECT_EQ(ev->_cur_frame, 1);
  EXPECT_EQ(ev->_Frames->length, 0);
  EXPECT_EQ(ev->_cur_arena, nullptr);
  EXPECT_EQ(tle_mem_tally.current[0], before);
  set_alloc(S_FRAME_SESSION, ev);
}

TEST(Alloc, FreeBlockReleasesOneVector) {
  s_evaluator *ev = engine();
  push_frame(ev);
  S_tle_mem_tally_reset();
  S_malloc(1, ev);  // the frame's standard block exists from here on
  double before = tle_mem_tally.current[0];
  s_object *v = alcvec(S_MODE_NUMERIC, 100, ev);
  // 100 doubles of 8 bytes make 800. The vector's header object and the arena record add nothing
  // to the tally, since the standard block was already open when the baseline was read.
  EXPECT_EQ(tle_mem_tally.current[0], before + 800);
  // The return value is the number of the frame in which the block was found.
  EXPECT_EQ(free_block(v->value.Double, ev), ev->_cur_frame);
  EXPECT_EQ(tle_mem_tally.current[0], before);
  pop_frame(ev);
}

TEST(Alloc, RecycledBlocksComeBackFreshAndZeroed) {
  s_evaluator *ev = engine();
  push_frame(ev);
  S_malloc(1, ev);
  // blocks of several small sizes, written over, freed one by one and with the frame
  for (int round = 0; round < 3; round++) {
    std::vector<s_object *> kept;
    for (int n = 1; n <= 40; n++) {
      s_object *v = alcvec(S_MODE_NUMERIC, n, ev);
      S_arena *a = s_data_arena(v->value.Double);
      EXPECT_EQ(a->Type, S_ARENA_TYPE);
      EXPECT_EQ(a->block, reinterpret_cast<char *>(v->value.Double));
      EXPECT_EQ(a->self, a);
      // Data blocks have room for at least 4 elements: n = 2 gives 32 bytes, n = 5 gives 40.
      EXPECT_EQ(a->size, (n < 4 ? 4 : n) * 8);
      EXPECT_EQ(a->frame, ev->_cur_frame);
      EXPECT_EQ(a->ref_count, 0);
      EXPECT_EQ(a->why, S_WHY_ATOMIC);
      // Running to nalloc rather than length covers the spare slots of short vectors too. The 1.5
      // written back makes a recycled block that was not zeroed show up later.
      for (long i = 0; i < v->nalloc; i++) {
        EXPECT_EQ(v->value.Double[i], 0.0);
        v->value.Double[i] = 1.5;
      }
      // Odd lengths go back at once and even ones stay live, so recycling happens in between
      // blocks still in use.
      if (n % 2) free_block(v->value.Double, ev); else kept.push_back(v);
    }
    // A live block handed out a second time would have been zeroed or overwritten by now. This
    // must come before the pop_frame below, which releases the kept vectors.
    for (s_object *v : kept) EXPECT_EQ(v->value.Double[0], 1.5);
    // Round 1 reuses blocks freed singly; popping the frame after it lets round 2 also draw on
    // blocks released with a whole frame.
    if (round == 1) {
      pop_frame(ev);
      push_frame(ev);
      S_malloc(1, ev);
    }
  }
  pop_frame(ev);
}

TEST(Alloc, ReallocValuesCarriesTheCount) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *v = alcvec(S_MODE_INTEGER, 4, ev);
  v->value.Long[3] = 42;
  s_data_arena(v->value.Long)->ref_count = 3;
  s_int *old = v->value.Long;
  s_int *grown = static_cast<s_int *>(S_realloc_values(old, 10, S_MODE_INTEGER, 4, ev));
  EXPECT_EQ(grown[3], 42);
  // With 3 references the old block is shared, so it stays: the grown copy starts at 1 and the old
  // count drops to 2.
  EXPECT_EQ(s_data_arena(grown)->ref_count, 1);
  EXPECT_EQ(s_data_arena(old)->ref_count, 2);
  // A count of 1 makes the caller the sole owner, so the next call frees the old block and old
  // must not be read after it.
  s_data_arena(old)->ref_count = 1;
  S_tle_mem_tally_reset();
  s_int *again = static_cast<s_int *>(S_realloc_values(old, 20, S_MODE_INTEGER, 4, ev));
  EXPECT_EQ(s_data_arena(again)->ref_count, 1);
  // 20 elements of 8 bytes come in and 4 go out, counted from the reset just before.
  EXPECT_EQ(tle_mem_tally.current[0], 160 - 32);  // the old 4-element block is freed
  pop_frame(ev);
}

TEST(Alloc, SAllocZeroFills) {
  s_evaluator *ev = engine();
  push_frame(ev);
  long *p = static_cast<long *>(S_alloc(10, sizeof(long), ev));
  for (int i = 0; i < 10; i++) EXPECT_EQ(p[i], 0);
  long *q = static_cast<long *>(S_realloc(p, 20, 10, sizeof(long), ev));
  // The first 10 values are carried over from p; slots 10 to 19 show that the added part is zeroed
  // as well.
  for (int i = 0; i < 20; i++) EXPECT_EQ(q[i], 0);
  pop_frame(ev);
}

TEST(Alloc, BadSizesAreErrors) {
  s_evaluator *ev = engine();
  push_frame(ev);
  EXPECT_THROW(S_alloc(-1, 8, ev), s_unwind);
  // The count fits in a long but its product with 1024 does not, so the size must be rejected
  // before it wraps to a small one.
  EXPECT_THROW(S_alloc(0x7fffffffffffffL, 1024, ev), s_unwind);
  EXPECT_EQ(last_message(), "Unable to obtain requested dynamic memory");
  pop_frame(ev);
}

TEST(Alloc, HeapWrappers) {
  s_evaluator *ev = engine();
  void *p = S_ok_malloc(0, ev);  // warns and takes 1 byte
  ASSERT_NE(p, nullptr);
  S_ok_free(p, ev);
  // Unlike the C library's free, the wrapper treats a null pointer as an error.
  EXPECT_THROW(S_ok_free(nullptr, ev), s_unwind);
  EXPECT_EQ(last_message(), "Tried to free a null pointer");
  EXPECT_THROW(S_ok_realloc(nullptr, 8, ev), s_unwind);
  EXPECT_EQ(last_message(), "Tried to reallocate a null pointer");
}

namespace {
long hook_calls[3];
long memref_hook(void *, long what) {
  // The code runs from -1 to 1, so a release lands in slot 0 and a copy in slot 2.
  hook_calls[what + 1]++;
  return 1;
}
void read_values_hook(s_object *, const char *) {}
}  // namespace

TEST(Alloc, LargeDataBlocksTellTheirLibrary) {
  s_evaluator *ev = engine();
  push_frame(ev);
  g_bdl_memref_hook_fn = memref_hook;
  g_bdl_read_values_hook_fn = read_values_hook;
  s_object *raw = alcvec(S_MODE_RAW, 8, ev);
  std::memcpy(raw->value.Long, "!Z9a", 4);
  s_object *copy = copy_lev(raw, 0, nullptr, ev);
  EXPECT_EQ(hook_calls[2], 1);  // told of the copy
  S_free_values(copy, S_FRAME_NOT_KNOWN, 1, ev);
  EXPECT_EQ(hook_calls[0], 1);  // told of the release
  pop_frame(ev);                // the frame's release tells of the last one
  EXPECT_EQ(hook_calls[0], 2);
  // The hooks are global and outlast the frame, so they are taken out for the tests that follow.
  g_bdl_memref_hook_fn = nullptr;
  g_bdl_read_values_hook_fn = nullptr;
}

// A call's frame keeps its list blocks when it is cleared (first by the
// general release, then by the short way); the next call of the same depth
// gets them back for its lists, zeroed, as fresh blocks.
TEST(Alloc, CallFrameListBlocksServeTheNextCallZeroed) {
  s_evaluator *ev = engine();
  long base = ev->_Frames->length;
  push_frame(ev);
  long n = push_frame(ev);  // a call's frame: 2 or deeper
  ASSERT_GE(n, 2);
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    set_alloc(n, ev);
    void **four = static_cast<void **>(S_alloc_values_u(S_MODE_LIST, 4, ev));
    void **six = static_cast<void **>(S_alloc_values(S_MODE_LIST, 6, ev));
    for (void **d : {four, six}) {
      S_arena *a = s_data_arena(d);
      EXPECT_EQ(a->Type, S_ARENA_TYPE);
      EXPECT_EQ(a->self, a);
      EXPECT_EQ(a->frame, n);
      EXPECT_EQ(a->ref_count, 0);
      EXPECT_EQ(a->why, S_WHY_RECURSIVE);
      // The bound is the block's size, not the count asked for, since a kept block may be larger
      // than the request. Even the _u call must give null slots for a list.
      for (long i = 0; i < a->size / 8; i++) EXPECT_EQ(d[i], nullptr) << "slot " << i;
    }
    EXPECT_EQ(s_data_arena(four)->used, 32);
    EXPECT_EQ(s_data_arena(six)->used, 48);
    // Any non-null address will do as filler; it makes slots that were not cleared visible in the
    // next round.
    static int junk;
    for (int i = 0; i < 4; i++) four[i] = &junk;
    for (int i = 0; i < 6; i++) six[i] = &junk;
    // the first list takes the first kept block with room: one of the
    // previous call's (which of them depends on what the kept lists held
    // before this test)
    static void **last_four, **last_six;
    if (round > 0) {
      EXPECT_TRUE(four == last_four || four == last_six);
    }
    last_four = four;
    last_six = six;
    // The frame below becomes current first, so that frame n is not the one in use while it is
    // cleared.
    set_alloc(n - 1, ev);
    clear_frame(n, ev);
  }
  // Puts both pushed frames back in place, with n current, so that the two pops end at base.
  ev->_Frames->length = n;
  set_alloc(n, ev);
  pop_frame(ev);
  pop_frame(ev);
  EXPECT_EQ(ev->_Frames->length, base);
}
