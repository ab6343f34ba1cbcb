// Evaluation in a given frame with the auto-print of typed expressions, as
// compiled code outside the event loop asks for it (do_sub_eval): what is
// shown, what becomes .Last.value, and the options turned off while a value
// is shown.
#include <gtest/gtest.h>

#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/tasks.h"
#include "core/interface/registry.h"
#include "core/memory/alloc.h"
#include "eval_support.h"

namespace {

// The option values the show function saw.
long shows = 0, seen_err = -1, seen_int = -1;
std::string shown;

s_object *t_show_probe(s_object *, s_object *args, s_evaluator *ev) {
  shows++;
  seen_err = ev->_S_options->Err_code;
  seen_int = ev->_interrupt_code;
  shown = evtest::describe(args->value.tree[0]);
  return blt_in_NULL;
}

const char *setup =
    "show <- function(object) .Internal(show(object), \"t_show_probe\", T, 0)\n"
    "six <- function() 6\n";

// The first expression of a text, parsed into permanent storage.
s_object *expr(const char *text) { return evtest::parse(text)->value.tree[0]; }

s_object *last_value(s_evaluator *ev) {
  s_object *v = find_local(Dot_last_value, nullptr, ev);
  return v == unset_variable ? nullptr : v;
}

}  // namespace

TEST(SubEval, AutoPrintInTheGivenFrame) {
  s_evaluator *ev = evtest::engine();
  s_get_entry_point("t_show_probe", INTF_INTERNAL, ev)->ep_func = reinterpret_cast<void *>(t_show_probe);
  eval_init(ev);
  s_object *pre = evtest::parse(setup);
  for (long i = 0; i < pre->length; i++) Eval(pre->value.tree[i], 1, ev);
  set_in_frame(1, blt_in_NULL, Dot_last_value, ev);

  // an assignment gives its value and shows nothing
  shows = 0;
  s_object *v = do_sub_eval(expr("x <- 5"), 1, ev);
  EXPECT_EQ(evtest::describe(v), "5");
  EXPECT_EQ(shows, 0);
  EXPECT_EQ(evtest::describe(last_value(ev)), "NULL");

  // a plain name is shown through show(name) and leaves .Last.value alone
  v = do_sub_eval(expr("x"), 1, ev);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(shown, "5");
  EXPECT_EQ(evtest::describe(last_value(ev)), "NULL");

  // a call sets .Last.value and is shown with the error option and the
  // interrupt code off, both back afterwards
  ev->_S_options->Err_code = 1;
  ev->_interrupt_code = 1;
  v = do_sub_eval(expr("six()"), 1, ev);
  EXPECT_EQ(evtest::describe(v), "6");
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(shown, "6");
  EXPECT_EQ(seen_err, 0);
  EXPECT_EQ(seen_int, 0);
  EXPECT_EQ(ev->_S_options->Err_code, 1);
  EXPECT_EQ(ev->_interrupt_code, 1);
  ev->_S_options->Err_code = 0;
  ev->_interrupt_code = 0;
  EXPECT_EQ(evtest::describe(last_value(ev)), "6");

  // with .Auto.print turned off by the expression the value is not shown,
  // though it still becomes .Last.value
  v = do_sub_eval(expr("{ .Auto.print <- F; 7 }"), 1, ev);
  EXPECT_EQ(evtest::describe(v), "7");
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(evtest::describe(last_value(ev)), "7");

  // an expression vector of several elements runs as a block; the last
  // value is the one shown
  v = do_sub_eval(evtest::parse("six(); 8"), 1, ev);
  EXPECT_EQ(evtest::describe(v), "8");
  EXPECT_EQ(shows, 3);
  EXPECT_EQ(shown, "8");

  // a frame that is not an evaluation frame is refused
  testing::internal::CaptureStderr();
  EXPECT_THROW(do_sub_eval(expr("six()"), 0, ev), s_unwind);
  testing::internal::GetCapturedStderr();
  eval_close(0, ev);
}
