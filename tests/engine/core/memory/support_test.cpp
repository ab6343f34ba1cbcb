// Database storage frames for sessions and dumps, and the storage dumps.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/connections/newio.h"
#include "core/memory/alloc.h"
#include "test_support.h"

extern "C" long next_db_frame(s_evaluator *ev);
extern "C" s_object *perm_frames_for_dump(long n, s_evaluator *ev);
extern "C" void DST(long frame, s_evaluator *ev);

using namespace memtest;

TEST(StorageSupport, NextDatabaseFrameTakesTheFirstFreeEntry) {
  s_evaluator *ev = engine();
  long first_free = 0;
  while (first_free < dbStorageAllocated && dbArenas[first_free]) first_free++;
  long f = next_db_frame(ev);
  EXPECT_EQ(f, -(first_free + 1));
  ASSERT_LT(first_free, dbStorageAllocated);
  EXPECT_NE(dbArenas[first_free], nullptr);  // the frame is in use now
  EXPECT_GE(max_db_storage_used, first_free);
  // the next one goes beyond it
  long g = next_db_frame(ev);
  EXPECT_LT(g, f);
  // the dump's vector: n leading zeros, -1 for slots without storage, cut
  // after the last slot in use
  s_object *v = perm_frames_for_dump(3, ev);
  long last = 0;
  for (long i = 1; i <= dbStorageAllocated; i++)
    if (dbArenas[i - 1]) last = i;
  ASSERT_EQ(v->length, last + 3 + 1);
  for (long i = 0; i <= 3; i++) EXPECT_EQ(v->value.Long[i], 0) << i;
  for (long i = 1; i <= last; i++) EXPECT_EQ(v->value.Long[3 + i], dbArenas[i - 1] ? 0 : -1) << i;
  EXPECT_EQ(v->value.Long[3 - g], 0);  // g's slot has storage
}

TEST(StorageSupport, DumpOfAFrameCountsArenasByKind) {
  s_evaluator *ev = engine();
  long f = next_db_frame(ev);
  std::FILE *tmp = std::tmpfile();
  ASSERT_NE(tmp, nullptr);
  S_newio_FILE *saved = ev->_S_stderr;
  ev->_S_stderr = S_newio_assoc_with_stdfile(tmp);
  DST(f, ev);
  S_newio_fflush(ev->_S_stderr);
  ev->_S_stderr = saved;
  std::rewind(tmp);
  char buf[512];
  std::string out;
  while (std::fgets(buf, sizeof buf, tmp)) out += buf;
  std::fclose(tmp);
  // four lines, one per kind, that count one arena in all
  char head[32];
  std::snprintf(head, sizeof head, "Frame %ld:\n", -f - 1);
  EXPECT_EQ(out.rfind(head, 0), 0u) << out;
  long total = 0, lines = 0;
  for (const char *kind : {"unset", "standard", "atomic", "recursive"}) {
    size_t at = out.find(std::string(" ") + kind + " arenas, used ");
    ASSERT_NE(at, std::string::npos) << kind << "\n" << out;
    size_t start = out.rfind('\n', at) + 1;
    total += std::stol(out.substr(start, at - start));
    lines++;
  }
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(total, 1) << out;
}
