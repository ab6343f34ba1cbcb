// The event loop's task stack: a record for each reader or monitor task
// being served, innermost on top, numbered from 1, gone again when the task
// ends (also by an error).
#include <gtest/gtest.h>

#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/event_loop.h"
#include "core/evaluator/monitors.h"
#include "core/interface/registry.h"
#include "core/memory/alloc.h"
#include "eval_support.h"

namespace {

// What the task stack held when the probe routine ran inside a task.
struct seen {
  bool ran = false;
  long monitor = -1, task_id = -1, depth = -1;
  bool has_connection = true;
} probe;

s_object *t_task_probe(s_object *, s_object *, s_evaluator *) {
  probe.ran = true;
  if (current_event) {
    probe.monitor = current_event->monitor;
    probe.task_id = current_event->task_id;
    probe.has_connection = current_event->connection != nullptr;
  }
  long depth = 0;
  for (s_task_record *r = current_event; r; r = r->enclosing) depth++;
  probe.depth = depth;
  return blt_in_NULL;
}

s_object *t_task_fail(s_object *, s_object *, s_evaluator *ev) {
  t_task_probe(nullptr, nullptr, ev);
  S_error_ev(ev, "task fails on purpose");
  return blt_in_NULL;
}

s_object *seconds(double v, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_NUMERIC, 1, ev);
  x->value.Double[0] = v;
  return x;
}

void register_probes(s_evaluator *ev) {
  s_get_entry_point("t_task_probe", INTF_INTERNAL, ev)->ep_func = reinterpret_cast<void *>(t_task_probe);
  s_get_entry_point("t_task_fail", INTF_INTERNAL, ev)->ep_func = reinterpret_cast<void *>(t_task_fail);
}

}  // namespace

TEST(TaskStack, PushedRecordsNestAndPopInOrder) {
  evtest::engine();
  ASSERT_EQ(current_event, nullptr);
  long first = last_taskid + 1;
  push_task(nullptr, 7);
  ASSERT_NE(current_event, nullptr);
  EXPECT_EQ(current_event->monitor, 7);
  EXPECT_EQ(current_event->task_id, first);
  EXPECT_EQ(current_event->enclosing, nullptr);
  s_task_record *outer = current_event;
  push_task(nullptr, 0);
  EXPECT_EQ(current_event->task_id, first + 1);
  EXPECT_EQ(current_event->enclosing, outer);
  pop_task();
  EXPECT_EQ(current_event, outer);
  pop_task();
  EXPECT_EQ(current_event, nullptr);
  pop_task();  // popping an empty stack changes nothing
  EXPECT_EQ(current_event, nullptr);
}

// A monitor's task runs inside a record naming the monitor; the record is
// popped after the task, whether it succeeded or failed.
TEST(TaskStack, MonitorTaskRunsInItsRecord) {
  s_evaluator *ev = evtest::engine();
  register_probes(ev);
  // a monitor far in the future keeps the loop from running out of events
  s_object *keep = s_set_monitor(seconds(1e6, ev), evtest::parse("function() NULL")->value.tree[0], blt_in_NULL);
  for (const char *routine : {"t_task_probe", "t_task_fail"}) {
    probe = seen();
    std::string fun = std::string("function() .Internal(probe.task(), \"") + routine + "\", T, 0)";
    s_object *id = s_set_monitor(seconds(0, ev), evtest::parse(fun.c_str())->value.tree[0], blt_in_NULL);
    long before = last_taskid;
    testing::internal::CaptureStderr();
    int ran = check_monitor();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, 1) << routine;
    EXPECT_TRUE(probe.ran) << routine;
    EXPECT_EQ(probe.monitor, id->value.Long[0]) << routine;
    EXPECT_EQ(probe.task_id, before + 1) << routine;
    EXPECT_FALSE(probe.has_connection) << routine;
    EXPECT_EQ(probe.depth, 1) << routine;
    EXPECT_EQ(current_event, nullptr) << routine;
  }
  s_drop_monitor(keep);
  // what was made outside any evaluation goes with the next one's end
  eval_init(ev);
  eval_close(0, ev);
}
