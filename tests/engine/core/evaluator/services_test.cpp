// Substitution, quick-call refusals, permanent assignment records, silent
// stops and evaluation in a given frame.
#include <gtest/gtest.h>

#include <string>

#include "core/databases/lookup.h"
#include "core/evaluator/app_kind.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/match.h"
#include "core/evaluator/substitute.h"
#include "core/memory/alloc.h"
#include "core/memory/index_table.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "core/parse/deparse.h"
#include "eval_support.h"

using evtest::run;

// S_substitute takes its arguments as one list, the expression first and the replacements second.
// A replacement is found by its name field: x has an entry and becomes the value, while y has none
// and stays a name.
TEST(Substitute, ListValuesReplaceNames) {
  s_evaluator *ev = evtest::engine();
  s_object *e = s_el(evtest::parse("x + y"), 0);
  // The second argument is the value, not a length: this is a single number 1, which deparses as
  // "1." below.
  s_object *one = NUMERIC_VECTOR(ev, 1);
  // The name field borrows the interned text from the name table, so nobody here may free or write
  // through it.
  one->name = const_cast<char *>(make_name("x", ev)->text);
  s_object *list = alcvec(S_MODE_LIST, 1, ev);
  list->value.tree[0] = one;
  set_perm_ref(list, cons_frame, ev);
  s_object *args = alcvec(S_MODE_LIST, 2, ev);
  args->value.tree[0] = e;
  args->value.tree[1] = list;
  s_object *r = S_substitute(nullptr, args, ev);
  EXPECT_EQ(deparse_one_line(r, ev), "1. + y");
  EXPECT_EQ(deparse_one_line(e, ev), "x + y");  // the original is left alone
}

TEST(Substitute, DotsMembersAndDotNames) {
  // The dots of this call hold 2 and a + b, so ..2 gives the call a + b, whose length is 3: the
  // operator and two operands.
  auto o = run("f <- function(x, ...) substitute(..2)\nr <- f(1, 2, a + b)\nlength(r)");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "3");
  // Here the dots hold one member, so ..3 matches nothing and comes back as the name itself.
  o = run("f <- function(x, ...) substitute(..3)\nf(1, a + b)");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "<name>");
}

TEST(QuickCall, NonConstantDefaultGoesTheOrdinaryWay) {
  // The default x + 1 can only be worked out where x is already bound, which takes a frame for f:
  // 1 is the top level, 2 is g, 3 is f. The routine then receives n = 1 + 1 = 2.
  auto o = run("f <- function(x, n = x + 1) .Internal(probe(n), \"t_frame_probe\", T, 0)\n"
               "g <- function() f(1)\ng()");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "2");
  EXPECT_EQ(evtest::probe_frame, 3);  // f had a frame of its own above g's
  // the quick path hands the routine the formals in order: x, then n
  o = run("f <- function(x, n = 3) .Internal(probe(x, n), \"t_frame_probe\", T, 0)\n"
          "g <- function() f(1)\ng()");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1");
  EXPECT_EQ(evtest::probe_frame, 2);  // run quickly in g's frame
}

TEST(QuickCall, ManyEvaluatedArguments) {
  // more evaluated arguments than the quick path keeps on the stack
  auto o = run("f <- function(...) .Internal(probe(...), \"t_frame_probe\", T, 0)\n"
               "f(0 + 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 + 1, 11 + 1)");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1");
  // Calls and constants are mixed so that a value put in the wrong slot, or lost when the
  // arguments outgrow the stack space, would show in the result. The probe above gives back just
  // its first argument.
  o = run("c(1 + 1, 2, 3, 4, 5, 6, 7, 8, 9 * 1, 10 + 0, 11 - 0, 12)");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "2 2 3 4 5 6 7 8 9 10 11 12");
}

TEST(QuickCall, TooManyArguments) {
  // One formal takes one of the two arguments, which leaves the "last 1" of the message.
  auto o = run("f <- function(x) .Internal(probe(x), \"t_frame_probe\", T, 0)\nf(1, 2)");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("Too many arguments(2) in call to \"f\"; last 1 not matched"),
            std::string::npos)
      << o.message;
}

TEST(Assign, PermanentAssignmentsAreRecorded) {
  s_evaluator *ev = evtest::engine();
  s_object *pre = evtest::parse("x <- c(1, 2)\nf <- function() { y <- 1; z <<- 2 }\nf()\nx[2] <- 5");
  // The first expression of the program calls c, so this wrapper has to be evaluated before it.
  s_object *c = s_el(evtest::parse("\"c\" <- function(...) .Internal(c(...), \"t_c\", T, 0)"), 0);
  eval_init(ev);
  Eval(c, 1, ev);
  for (long i = 0; i < pre->length; i++) Eval(s_el(pre, i), 1, ev);
  // x is assigned at top level and z through <<-, so both are recorded; y lives only in f's frame
  // and is not.
  EXPECT_TRUE(was_set_for_perm_assign(make_name("x", ev), ev));
  EXPECT_TRUE(was_set_for_perm_assign(make_name("z", ev), ev));
  EXPECT_FALSE(was_set_for_perm_assign(make_name("y", ev), ev));
  // The table is read before eval_close, while the evaluation is still open. The replacement x[2]
  // <- 5 must have reached the recorded object, turning 1 2 into 1 5.
  s_object *x = get_from_asgn_table(make_name("x", ev), ev);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(evtest::describe(x), "1 5");
  eval_close(0, ev);
}

TEST(Errors, StopWithoutMessageUnwindsSilently) {
  auto o = run("f <- function() stop()\nf()");
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.err, "");
  // A second task shows that the silent unwind left the engine usable.
  o = run("2");
  ASSERT_FALSE(o.error);
  EXPECT_EQ(o.value, "2");
}

TEST(Eval, EvalInFrame) {
  s_evaluator *ev = evtest::engine();
  s_object *prog = evtest::parse("y <- 41");
  s_object *e = s_el(evtest::parse("y"), 0);
  eval_init(ev);
  Eval(s_el(prog, 0), 1, ev);
  // Frame 1 is the frame in which the assignment above was evaluated, so y is found there.
  s_object *v = Eval_in_frame(e, 1, ev);
  EXPECT_EQ(evtest::describe(v), "41");
  eval_close(0, ev);
}

TEST(Eval, OutsideAnOpenEvaluator) {
  s_evaluator *ev = evtest::engine();
  s_object *e = s_el(evtest::parse("1"), 0);
  // There is no eval_init before this call. The error arrives as a C++ exception, and its text is
  // read from the evaluator's saved error buffer.
  EXPECT_THROW(Eval(e, 1, ev), s_unwind);
  EXPECT_NE(std::string(ev->_save_error_buf).find("called for an evaluation outside the S evaluator"),
            std::string::npos);
}

TEST(Match, MatchedCallAndArgumentList) {
  s_evaluator *ev = evtest::engine();
  s_object *def = s_el(evtest::parse("function(alpha, beta, ...) 0"), 0);
  // The partial tag be is matched to beta first, the untagged 1 then fills alpha, and the 3 left
  // over goes to the dots.
  s_object *call = s_el(evtest::parse("f(be = 2, 1, 3)"), 0);
  eval_init(ev);
  s_object *args = alcvec(S_MODE_LIST, 2, ev);
  args->value.tree[0] = def;
  args->value.tree[1] = call;
  // _sys_index selects what S_amatch returns: 1 the matched call, 0 the argument list as a
  // structure, and 5 is refused. It is evaluator state, so it is set before each change of form.
  ev->_sys_index = 1;
  s_object *m = S_amatch(nullptr, args, ev);
  EXPECT_EQ(deparse_one_line(m, ev), "f(alpha = 1, beta = 2, ... = list(3))");
  ev->_sys_index = 0;
  s_object *l = S_amatch(nullptr, args, ev);
  ASSERT_EQ(l->mode, S_MODE_STRUCTURE);
  ev->_sys_index = 5;
  EXPECT_THROW(S_amatch(nullptr, args, ev), s_unwind);
  EXPECT_NE(std::string(ev->_save_error_buf).find("Invalid internal code (5) to S_amatch"),
            std::string::npos);
  eval_close(0, ev);
}

// Compiled code's assignment into the session frame: under the value's own
// name, the name given standing in when it has none; a null name is refused.
TEST(SetData, SessionFrameUnderTheValuesName) {
  s_evaluator *ev = evtest::engine();
  eval_init(ev);
  s_object *list = alcvec(S_MODE_LIST, 0, ev);
  s_object *v = NUMERIC_VECTOR(ev, 7);
  set_data(list, v, "sd_plain");
  // Frame 0 is the session frame, where set_data puts its values.
  s_object *got = frame_lookup(make_name("sd_plain", ev), 0, ev);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(evtest::describe(got), "7");
  s_object *w = NUMERIC_VECTOR(ev, 8);
  w->name = const_cast<char *>(make_name("sd_own", ev)->text);
  // w carries its own name, so the value is stored as sd_own and the name passed here is not used.
  set_data(list, w, "sd_other");
  got = frame_lookup(make_name("sd_own", ev), 0, ev);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(evtest::describe(got), "8");
  EXPECT_THROW(set_data(list, v, ""), s_unwind);
  EXPECT_NE(std::string(ev->_save_error_buf).find("Illegal to assign to null name"), std::string::npos);
  eval_close(0, ev);
}
