// The quick apply: one expression evaluated in a frame for every component
// of a list, with a name bound to the component.  Expected values follow
// from the expressions (doubling, pasting a constant).
#include <gtest/gtest.h>

#include <string>

#include "core/builtins/arith.h"
#include "core/builtins/paths_temp.h"
#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/startup.h"
#include "core/interface/registry.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"
#include "core/parse/driver.h"

namespace {

s_evaluator *engine() {
  static bool done = false;
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  if (!done) {
    first_init_data(ev);
    frames_init(ev, ev);
    s_entry_point *ep = s_get_entry_point("S_do_op", INTF_INTERNAL, ev);
    ep->ep_func = reinterpret_cast<void *>(S_do_op);
    done = true;
  }
  return ev;
}

// The first expression of a text, kept for the life of the process.
s_object *expr(const char *text, s_evaluator *ev) {
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *e = parse_text(text, -1, ev);
  set_perm_ref(e, cons_frame, ev);
  set_alloc(prev, ev);
  return e->value.tree[0];
}

s_object *scalar(long mode, s_evaluator *ev) { return alcvec(mode, 1, ev); }

TEST(QuickApply, DoublesEveryComponent) {
  s_evaluator *ev = engine();
  eval_init(ev);
  // Parsed in the current frame and held by nothing, as quote() hands it
  // over: its constants are not protected.
  s_object *e = parse_text(".Internal(y * 2, \"S_do_op\", T, 4)", -1, ev)->value.tree[0];
  s_object *x = alcvec(S_MODE_LIST, 3, ev);
  for (int i = 0; i < 3; i++) {
    x->value.tree[i] = scalar(S_MODE_NUMERIC, ev);
    x->value.tree[i]->value.Double[0] = 1.5 * (i + 1);
  }
  x->value.tree[1]->name = const_cast<char *>("b");
  s_object *name = scalar(S_MODE_CHARACTER, ev);
  name->value.Char[0] = const_cast<char *>("y");
  s_object *frame = scalar(S_MODE_INTEGER, ev);
  frame->value.Long[0] = 1;
  s_object *r = S_qapply(x, e, name, frame);
  ASSERT_EQ(r->mode, S_MODE_LIST);
  ASSERT_EQ(r->length, 3);
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(r->value.tree[i]->mode, S_MODE_NUMERIC);
    EXPECT_EQ(r->value.tree[i]->value.Double[0], 3.0 * (i + 1));
  }
  EXPECT_STREQ(r->value.tree[1]->name, "b");  // components keep their names
  EXPECT_STREQ(r->value.tree[0]->name, "");
  // A list that no frame holds is changed in place.
  EXPECT_EQ(r, x);
  // The name is left bound to the last component in the frame.
  EXPECT_EQ(Eval(expr("y", ev), 1, ev)->value.Double[0], 4.5);
  // The same expression over another list: its constant 2 is still 2.
  s_object *x2 = alcvec(S_MODE_LIST, 2, ev);
  for (int i = 0; i < 2; i++) {
    x2->value.tree[i] = scalar(S_MODE_NUMERIC, ev);
    x2->value.tree[i]->value.Double[0] = 10.0 * (i + 1);
  }
  r = S_qapply(x2, e, name, frame);
  EXPECT_EQ(r->value.tree[0]->value.Double[0], 20.0);
  EXPECT_EQ(r->value.tree[1]->value.Double[0], 40.0);
  eval_close(0, ev);
}

TEST(QuickApply, BadFrame) {
  s_evaluator *ev = engine();
  eval_init(ev);
  s_object *name = scalar(S_MODE_CHARACTER, ev);
  name->value.Char[0] = const_cast<char *>("y");
  s_object *frame = scalar(S_MODE_INTEGER, ev);
  frame->value.Long[0] = 99;
  s_object *x = alcvec(S_MODE_LIST, 1, ev);
  x->value.tree[0] = scalar(S_MODE_NUMERIC, ev);
  testing::internal::CaptureStderr();
  std::string msg;
  try {
    S_qapply(x, expr("y", ev), name, frame);
  } catch (s_unwind &) {
    msg = ev->_save_error_buf ? ev->_save_error_buf : "";
  }
  testing::internal::GetCapturedStderr();
  EXPECT_NE(msg.find("99 is not a valid frame number"), std::string::npos) << msg;
  eval_close(0, ev);
}

}  // namespace
