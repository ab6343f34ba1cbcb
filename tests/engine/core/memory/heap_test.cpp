// The process-heap wrappers, the memory limit, the pool and the trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/connections/newio.h"
#include "core/databases/frame_objects.h"
#include "core/memory/heap.h"
#include "core/memory/tally.h"
#include "core/memory/quick_alloc.h"
#include "test_support.h"

using namespace memtest;

TEST(Heap, ZeroSizesAreCorrected) {
  s_evaluator *ev = engine();
  char *p = static_cast<char *>(S_ok_malloc(0, ev));
  p[0] = 'x';
  S_ok_free(p, ev);
  char *q = static_cast<char *>(S_ok_calloc(0, 8, ev));
  EXPECT_EQ(q[7], 0);
  q = static_cast<char *>(S_ok_realloc(q, 0, ev));
  S_ok_free(q, ev);
}

TEST(Heap, MemoryLimitAsksForAReload) {
  s_evaluator *ev = engine();
  long saved_limit = mem_limit, saved_reload = reload_flag, saved_max = ev->_S_options->Max_memory;
  int saved_interact = ev->_cur_interact;
  ev->_cur_interact = 0;
  ev->_S_options->Max_memory = 1000;
  mem_limit = 0;
  reload_flag = 0;
  mem_exceeded(ev);
  EXPECT_EQ(reload_flag, 1);
  EXPECT_EQ(mem_limit, 2000);
  mem_exceeded(ev);  // a reload is already asked for: only the message
  EXPECT_EQ(mem_limit, 3000);
  // The largest value means no limit at all.
  ev->_S_options->Max_memory = 0x7fffffffffffffffL;
  mem_limit = 0;
  s_test_memory_limit(ev);
  EXPECT_EQ(mem_limit, 0);
  mem_limit = saved_limit;
  reload_flag = saved_reload;
  ev->_S_options->Max_memory = saved_max;
  s_quick_alloc_recheck();
  ev->_cur_interact = saved_interact;
}

// The limit counts the storage the frames hold, however the C library
// serves it: a block large enough to come from mmap (which leaves the
// program break where it was) trips the limit too.
TEST(Heap, MemoryLimitCountsBlocksServedOutsideTheBreak) {
  s_evaluator *ev = engine();
  long saved_limit = mem_limit, saved_reload = reload_flag, saved_max = ev->_S_options->Max_memory;
  int saved_interact = ev->_cur_interact;
  ev->_cur_interact = 0;
  mem_limit = 0;
  reload_flag = 0;
  s_int before = 0;
  mem_size(&before);
  ev->_S_options->Max_memory = before + 10000000;  // 10 MB more than now
  s_quick_alloc_recheck();
  s_object *big = alcvec(S_MODE_NUMERIC, 4000000, ev);  // 32 MB
  s_int after = 0;
  mem_size(&after);
  EXPECT_GE(after - before, 32000000);
  EXPECT_EQ(reload_flag, 0);  // the test is made before each block
  alcvec(S_MODE_NUMERIC, 10, ev);
  EXPECT_EQ(reload_flag, 1);
  EXPECT_EQ(mem_limit, 2 * ev->_S_options->Max_memory);
  (void)big;
  mem_limit = saved_limit;
  reload_flag = saved_reload;
  ev->_S_options->Max_memory = saved_max;
  s_quick_alloc_recheck();
  ev->_cur_interact = saved_interact;
}

// The interactive question reads one answer line whole: a long answer does
// not leave its tail behind as the next command.
TEST(Heap, MemoryPromptConsumesTheWholeAnswerLine) {
  s_evaluator *ev = engine();
  long saved_limit = mem_limit, saved_reload = reload_flag, saved_max = ev->_S_options->Max_memory;
  int saved_interact = ev->_cur_interact;
  FILE *answers = std::tmpfile();
  ASSERT_NE(answers, nullptr);
  std::fputs("no, keep going with this session please\nnext command\n", answers);
  std::rewind(answers);
  FILE *saved_stdin = stdin;
  stdin = answers;
  ev->_cur_interact = 1;
  ev->_S_options->Max_memory = 1000;
  mem_limit = 0;
  reload_flag = 0;
  mem_exceeded(ev);
  EXPECT_EQ(reload_flag, 0);  // the answer began with "n"
  char rest[64] = "";
  ASSERT_NE(std::fgets(rest, sizeof rest, stdin), nullptr);
  EXPECT_STREQ(rest, "next command\n");
  stdin = saved_stdin;
  std::fclose(answers);
  mem_limit = saved_limit;
  reload_flag = saved_reload;
  ev->_S_options->Max_memory = saved_max;
  s_quick_alloc_recheck();
  ev->_cur_interact = saved_interact;
}

TEST(Heap, PoolServesOnlyShallowFrames) {
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  ASSERT_EQ(f, 1);
  S_tle_mem_tally_reset();
  S_malloc(8, ev);  // the first standard block of frame 1 comes from the pool
  EXPECT_EQ(tle_mem_tally.current[0], 0);
  pop_frame(ev);
  // A frame that is not the newest one, or beyond 128, gets no pool block.
  long saved = ev->_cur_frame;
  set_alloc(129, ev);
  EXPECT_EQ(s_localHeap_malloc(S_POOL_STANDARD_BLOCK, S_STANDARD_BLOCK_SIZE, nullptr), nullptr);
  EXPECT_EQ(s_localHeap_malloc(S_POOL_BUCKET, sizeof(S_bucket), nullptr), nullptr);
  set_alloc(saved, ev);
  EXPECT_EQ(s_localHeap_malloc(S_POOL_SPARE_HEADER, 8, nullptr), nullptr);
  void *spare = s_localHeap_malloc(S_POOL_SPARE_HEADER, 0, nullptr);
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(s_localHeap_free(S_POOL_SPARE_HEADER, 0, spare), 1);
}

TEST(Heap, TraceLines) {
  s_evaluator *ev = engine();
  char path[] = "/tmp/vorel_memtrace_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  S_newio_FILE *f = S_newio_fopen(path, "w");
  ASSERT_NE(f, nullptr);
  S_newio_MemCheckFile = f;
  void *p = S_ok_malloc(24, ev);
  S_ok_free(p, ev);
  char *line = const_cast<char *>("#~time 0.00 0.00");
  memcat(&line);
  S_newio_MemCheckFile = nullptr;
  S_newio_fclose(f);
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  unlink(path);
  EXPECT_EQ(text.rfind("#~S_ok_calloc ", 0), 0u) << text;
  EXPECT_NE(text.find(" 24 1 24 "), std::string::npos) << text;
  EXPECT_NE(text.find("#~S_ok_free "), std::string::npos) << text;
  EXPECT_NE(text.find("#~time 0.00 0.00\n"), std::string::npos) << text;
}

// The tally counts a frame's blocks in and out again, and its stop point
// reports once.
TEST(Heap, TallyBalancesAndStopsOnce) {
  s_evaluator *ev = engine();
  S_tle_mem_tally_reset();
  double start = tle_mem_tally.current[0];
  push_frame(ev);
  for (int i = 0; i < 10; i++) alcvec(S_MODE_NUMERIC, 1000 + i * 500, ev);
  EXPECT_GT(tle_mem_tally.current[0], start);
  memtest::pop_frame(ev);
  EXPECT_EQ(tle_mem_tally.current[0], start);
  EXPECT_GT(tle_mem_tally.peak[0], start);
  s_int stop = static_cast<s_int>(start) + 1000000;
  S_set_tle_mem_tally_trigger_point(&stop);
  testing::internal::CaptureStdout();
  push_frame(ev);
  alcvec(S_MODE_NUMERIC, 200000, ev);  // 1.6 MB: past the stop point
  alcvec(S_MODE_NUMERIC, 200000, ev);
  memtest::pop_frame(ev);
  std::string out = testing::internal::GetCapturedStdout();
  size_t first = out.find("tle_mem_tally_stop_here: size=");
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("tle_mem_tally_stop_here", first + 1), std::string::npos) << out;
  EXPECT_EQ(tle_mem_tally.stop_point, 0);
  s_int cur[2], peak[2], n = 5;
  S_tle_mem_tally_report(cur, peak, &n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(cur[0], static_cast<s_int>(start));
  tle_mem_tally_on = 0;
}
