// Monitors: the table written for a session dump and put back from it, and
// the reload's refusal of a damaged task list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "core/evaluator/event_loop.h"
#include "core/evaluator/monitors.h"
#include "core/memory/alloc.h"
#include "core/parse/datadump.h"
#include "eval_support.h"

namespace {
s_object *num(double v, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_NUMERIC, 1, ev);
  x->value.Double[0] = v;
  return x;
}
s_object *text(const char *t, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_CHARACTER, 1, ev);
  x->value.Char[0] = const_cast<char *>(t);
  return x;
}
}  // namespace

TEST(Monitors, TaskListSurvivesDumpAndReload) {
  s_evaluator *ev = evtest::engine();
  s_object *none = s_drop_monitor(num(0, ev));
  (void)none;
  s_set_monitor(num(100, ev), text("later", ev), evtest::parse("1"));
  s_set_monitor(num(50, ev), text("sooner", ev), blt_in_NULL);
  ASSERT_EQ(monitor_count(), 2);
  s_object *list = tasks_for_dump();
  std::string first = data_dump_object(list, ev);
  // no readers; the sooner monitor first, then the later one with its drop expression
  s_object *nums = list->value.tree[0];
  ASSERT_EQ(nums->length, 3);
  EXPECT_EQ(nums->value.Double[0], 0);
  EXPECT_LT(nums->value.Double[1], nums->value.Double[2]);
  EXPECT_LT(first.find("sooner"), first.find("later"));
  s_object *dropped = s_drop_monitor(num(0, ev));
  EXPECT_EQ(dropped->value.Long[0], 2);
  EXPECT_EQ(monitor_count(), 0);
  reload_tasks_from(list);
  ASSERT_EQ(monitor_count(), 2);
  EXPECT_EQ(data_dump_object(tasks_for_dump(), ev), first);  // same ticks, calls and drop expressions
  s_drop_monitor(num(0, ev));
}

TEST(MonitorsDeath, DamagedTaskListEndsTheSession) {
  s_evaluator *ev = evtest::engine();
  s_object *bad = alcvec(S_MODE_LIST, 2, ev);
  EXPECT_EXIT(reload_tasks_from(bad), testing::ExitedWithCode(1),
              "internal error: invalid dumped object for reloading tasks");
  s_object *list = alcvec(S_MODE_LIST, 3, ev);
  s_object *nums = alcvec(S_MODE_NUMERIC, 2, ev);
  nums->value.Double[0] = 5;
  nums->value.Double[1] = 1;
  list->value.tree[0] = nums;
  list->value.tree[1] = alcvec(S_MODE_LIST, 1, ev);
  list->value.tree[2] = alcvec(S_MODE_LIST, 1, ev);
  EXPECT_EXIT(reload_tasks_from(list), testing::ExitedWithCode(1),
              "internal error: invalid dumped number of readers \\(5\\) should be 0 to 1");
}

// Whether input waits on a descriptor: a pipe with bytes in it answers at
// once; an empty one answers 0 after one wait of the event timeout when
// not asked to wait on.
TEST(Readers, InputWaitingOnAPipe) {
  s_evaluator *ev = evtest::engine();
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_EQ(input_waiting(p[0], 0, ev), 0);
  ASSERT_EQ(write(p[1], "x", 1), 1);
  EXPECT_EQ(input_waiting(p[0], 0, ev), 1);
  EXPECT_EQ(input_waiting(p[0], 1, ev), 1);
  close(p[0]);
  close(p[1]);
}
