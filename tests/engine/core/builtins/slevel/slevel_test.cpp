// The arithmetic, mathematical, summary, combining and sequence routines
// reached from S code through .Internal, the way the S library's functions
// reach them: each case is a line of S and the value it must give, worked
// out by hand from the language's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins/arith.h"
#include "core/builtins/combine.h"
#include "core/builtins/math.h"
#include "core/builtins/na.h"
#include "core/builtins/na_funs.h"
#include "core/builtins/numeric_util.h"
#include "core/builtins/seq.h"
#include "core/builtins/summary.h"
#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/startup.h"
#include "core/interface/registry.h"
#include "core/memory/alloc.h"
#include "core/memory/refcount.h"
#include "core/parse/driver.h"
#include "core/parse/tokens.h"
#include "core/parse/trees.h"

namespace {

// Puts fn behind the name that the prelude passes to .Internal. The entry stores an untyped
// pointer, so this parameter's type is the one place where the compiler checks the routine's
// signature.
void reach(const char *name, s_internal_routine fn, s_evaluator *ev) {
  s_entry_point *ep = s_get_entry_point(name, INTF_INTERNAL, ev);
  ep->ep_func = reinterpret_cast<void *>(fn);
}

// S_which_minmax takes two arguments, so this adapter accepts the evaluator and drops it to fit
// the signature that reach requires.
s_object *which_minmax(s_object *call, s_object *args, s_evaluator *) {
  return S_which_minmax(call, args);
}

// The tree apply with the expression given as the name of a variable.
s_object *tree_apply(s_object *, s_object *args, s_evaluator *ev) {
  // The arguments arrive in the order of treeapply in the prelude: x, expr, classes, name,
  // replace, default. The string in the second becomes a name object. When it equals the name
  // argument, as with "node" in the tests, evaluating it gives the current node itself.
  s_object *expr = alc_name(args->value.tree[1]->value.Char[0], ev);
  return s_tree_apply(args->value.tree[0], expr, args->value.tree[2], args->value.tree[3],
                      args->value.tree[4], args->value.tree[5]);
}

// S_init is called each time, but the data, the frames and the entry points are set up once per
// process. A routine that the prelude names must be registered here before its S function can be
// called.
s_evaluator *engine() {
  static bool done = false;
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  if (!done) {
    first_init_data(ev);
    frames_init(ev, ev);
    reach("S_do_op", S_do_op, ev);
    reach("do_math", do_math, ev);
    reach("do_summary", do_summary, ev);
    reach("S_na_funs", S_na_funs, ev);
    reach("S_igroup_summary", S_igroup_summary, ev);
    reach("S_unlist", S_unlist, ev);
    reach("S_list", S_list, ev);
    reach("S_colon", S_colon, ev);
    reach("S_rep", S_rep, ev);
    // This entry and the next point at the adapters above, because the routines behind them do not
    // have the internal signature.
    reach("S_which_minmax", which_minmax, ev);
    reach("t_tree_apply", tree_apply, ev);
    done = true;
  }
  return ev;
}

// The S functions of the cases: thin calls of the internal routines.
const char *prelude =
    "\"+\" <- function(e1, e2) .Internal(e1 + e2, \"S_do_op\", T, 5)\n"
    "\"-\" <- function(e1, e2) .Internal(e1 - e2, \"S_do_op\", T, 6)\n"
    "\"*\" <- function(e1, e2) .Internal(e1 * e2, \"S_do_op\", T, 4)\n"
    "\"/\" <- function(e1, e2) .Internal(e1 / e2, \"S_do_op\", T, 7)\n"
    "\"^\" <- function(e1, e2) .Internal(e1 ^ e2, \"S_do_op\", T, 1)\n"
    "\"%%\" <- function(e1, e2) .Internal(e1 %% e2, \"S_do_op\", T, 3)\n"
    "\"%/%\" <- function(e1, e2) .Internal(e1 %/% e2, \"S_do_op\", T, 2)\n"
    "\"==\" <- function(e1, e2) .Internal(e1 == e2, \"S_do_op\", T, 13)\n"
    "\"<\" <- function(e1, e2) .Internal(e1 < e2, \"S_do_op\", T, 11)\n"
    "\"!\" <- function(e1) .Internal(!e1, \"S_do_op\", T, 17)\n"
    "\"!\" <- function(e1) .Internal(!e1, \"S_do_op\", T, 17)\n"
    "\"|\" <- function(e1, e2) .Internal(e1 | e2, \"S_do_op\", T, 8)\n"
    "\"&\" <- function(e1, e2) .Internal(e1 & e2, \"S_do_op\", T, 9)\n"
    "\":\" <- function(from, to) .Internal(from:to, \"S_colon\", T, 0)\n"
    "c <- function(..., recursive = F) .Internal(c(..., recursive), \"S_unlist\", T, 1)\n"
    "list <- function(...) .Internal(list(...), \"S_list\", T, 1)\n"
    "rep <- function(x, times) .Internal(rep(x, times), \"S_rep\", T, 0)\n"
    "is.na <- function(x) .Internal(is.na(x), \"S_na_funs\", T, 0)\n"
    "round <- function(x, digits = 0) .Internal(round(x, digits), \"do_math\", T, 105)\n"
    "log <- function(x) .Internal(log(x), \"do_math\", T, 106)\n"
    "cumsum <- function(x) .Internal(cumsum(x), \"do_math\", T, 128)\n"
    "gamma <- function(x) .Internal(gamma(x), \"do_math\", T, 131)\n"
    "sum <- function(..., na.rm = F) .Internal(sum(..., na.rm), \"do_summary\", T, 116)\n"
    "any <- function(..., na.rm = F) .Internal(any(..., na.rm), \"do_summary\", T, 119)\n"
    "max <- function(..., na.rm = F) .Internal(max(..., na.rm), \"do_summary\", T, 114)\n"
    "treeapply <- function(x, expr, classes, name, replace, default) "
    ".Internal(treeapply(x, expr, classes, name, replace, default), \"t_tree_apply\", T, 0)\n"
    "which.max <- function(x) .Internal(which.max(x), \"S_which_minmax\", T, 138)\n"
    "igroupMax <- function(x, group, ngroups, na.rm = F) "
    ".Internal(igroupMax(x, group, ngroups, na.rm), \"S_igroup_summary\", T, 114)\n";

// A written form of a value: mode, then the elements, then names if any.
std::string describe(s_object *x) {
  if (!x) return "<null>";
  std::string s = token_name(x->mode, S_evaluator);
  s_object *names = nullptr;
  // In a structure, component 0 is the data and the others are attributes, so the search for
  // .Names starts at 1. It has to finish before x is replaced by component 0, after which the
  // attributes are out of reach. The mode shown is then that of the data, not of the structure.
  if (x->mode == S_MODE_STRUCTURE && x->length >= 1) {
    for (long i = 1; i < x->length; i++)
      if (x->value.tree[i]->name && !std::strcmp(x->value.tree[i]->name, ".Names")) names = x->value.tree[i];
    x = x->value.tree[0];
    s = token_name(x->mode, S_evaluator);
  }
  s += ":";
  char buf[64];
  for (long i = 0; i < x->length; i++) {
    s += " ";
    switch (x->mode) {
      case S_MODE_LOGICAL:
        // NA is tested first because it is not zero and would otherwise be written as T.
        s += x->value.Long[i] == S_INT_NA ? "NA" : x->value.Long[i] ? "T" : "F";
        break;
      case S_MODE_INTEGER:
        if (x->value.Long[i] == S_INT_NA) s += "NA";
        else s += std::to_string(x->value.Long[i]);
        break;
      case S_MODE_NUMERIC: {
        double v = x->value.Double[i];
        // An NA is itself a NaN to the hardware, so v != v holds for both. Asking test_na first,
        // where 1 means NA, is what lets the cases tell "NA + NaN" from "NaN + 1".
        if (test_na(&v, S_MODE_NUMERIC, nullptr) == 1) s += "NA";
        else if (v != v) s += "NaN";
        else {
          // Fifteen digits keep decimal inputs short: 0.1 prints as 0.1, where 17 digits would
          // show its binary rounding.
          std::snprintf(buf, sizeof buf, "%.15g", v);
          s += buf;
        }
        break;
      }
      case S_MODE_CHARACTER:
        s += x->value.Char[i];
        break;
      default:
        // Elements of a list are described in full, and nothing marks where an inner list ends:
        // list(list(1), 2) and list(list(1, 2)) differ only in the second "list:" they hold, not
        // in any bracket.
        s += describe(x->value.tree[i]);
    }
  }
  if (names) {
    s += " names:";
    for (long i = 0; i < names->length; i++) s += std::string(" ") + names->value.Char[i];
  }
  return s;
}

struct Outcome {
  std::string value, err, message;
  bool error = false;
};

// Evaluates the prelude and then the text within one evaluation, and reports the last value, the
// error if there was one, and what went to stderr. A failure comes back in the outcome instead of
// as an exception, so a table of cases can go on.
Outcome run(const std::string &text) {
  s_evaluator *ev = engine();
  auto parse = [ev](const char *t) {
    // The trees are parsed into the permanent frame and referenced there, so that they do not hang
    // on the evaluation's own frames, and the earlier allocation frame is restored for the work
    // that follows.
    long prev = set_alloc(S_FRAME_PERMANENT, ev);
    s_object *e = parse_text(t, -1, ev);
    set_perm_ref(e, cons_frame, ev);
    set_alloc(prev, ev);
    return e;
  };
  s_object *pre = parse(prelude);
  s_object *exprs = parse(text.c_str());
  Outcome o;
  testing::internal::CaptureStderr();
  try {
    eval_init(ev);
    for (long i = 0; i < pre->length; i++) Eval(s_el(pre, i), 1, ev);
    s_object *v = S_void;
    for (long i = 0; i < exprs->length; i++) v = Eval(s_el(exprs, i), 1, ev);
    // The description is taken before eval_close, while the evaluation that made the value is
    // still open.
    o.value = describe(v);
    eval_close(0, ev);
  } catch (s_unwind &u) {
    o.error = true;
    // The error text is copied into the outcome before the evaluation is closed, because the
    // buffer belongs to the evaluator and not to this function.
    o.message = ev->_save_error_buf ? ev->_save_error_buf : "";
    eval_close(u.status, ev);
  }
  // Warnings are written to stderr, so this is where the cases find theirs. It also ends the
  // capture after an error, which googletest needs before the next one can start.
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

struct Case {
  const char *text;
  const char *value;
  const char *warning;  // a text the warnings must contain, or null
};

TEST(SLevel, DoneWhenCases) {
  // The integer cases hold to x == (x %/% y) * y + x %% y: with y = 0, 5 is 0 * 0 + 5, and -7 is
  // -3 * 3 + 2. That "-7 %% 3" gives 2 and not -1 shows the minus binding before %%. Halves round
  // to the even neighbour, so 2.5 gives 2 and 0.5 gives 0. The sequence 1.5:3 stops at 2.5, since
  // 3.5 would pass the end. NA gives way where the other operand settles the answer, as in NA | T,
  // but any(F, NA) stays NA.
  const Case cases[] = {
      {"c(1, NA, 3) + 1", "integer: 2 NA 4", nullptr},
      {"c(1, NA, 3) + 1.5", "numeric: 2.5 NA 4.5", nullptr},
      {"NA + NaN", "numeric: NA", nullptr},
      {"NaN + 1", "numeric: NaN", nullptr},
      {"(0 - 7) %% 3", "integer: 2", nullptr},
      {"-7 %% 3", "integer: 2", nullptr},
      {"-c(1, 2.5)", "numeric: -1 -2.5", nullptr},
      {"x <- !c(T, NA, F); x", "logical: F NA T", nullptr},
      {"(0 - 7.5) %% 3", "numeric: 1.5", nullptr},
      {"5 %/% 0", "integer: 0", nullptr},
      {"5.5 %/% 0", "numeric: 0", nullptr},
      {"5 %% 0", "integer: 5", nullptr},
      {"is.na(c(1, NA, NaN, Inf))", "logical: F T T F", nullptr},
      {"round(2.5)", "numeric: 2", nullptr},
      {"round(0.5)", "numeric: 0", nullptr},
      {"log(0 - 1)", "numeric: NA", "NAs generated"},
      {"cumsum(c(1, NA, 3))", "integer: 1 NA NA", "NAs generated"},
      {"cumsum(c(1.5, NA, 3))", "numeric: 1.5 NA NA", "NAs generated"},
      {"gamma(0 - 3)", "numeric: NA", "NAs generated"},
      {"sum(T, F, T)", "integer: 2", nullptr},
      {"any(F, NA)", "logical: NA", nullptr},
      {"which.max(c(1, 3, 3, 2))", "integer: 2", nullptr},
      {"igroupMax(c(3.5, 1, 2, 5), c(1:2, 1:2), 2)", "numeric: 3.5 5", nullptr},
      {"c(a = 1:3)", "integer: 1 2 3 names: a1 a2 a3", nullptr},
      {"c(list(1, 2), 3, recursive = T)", "integer: 1 2 3", nullptr},  // whole literals are integers
      {"c(list(1.5, 2), 3, recursive = T)", "numeric: 1.5 2 3", nullptr},
      {"1.5:3", "numeric: 1.5 2.5", nullptr},
      {"rep(1:2, 3)", "integer: 1 2 1 2 1 2", nullptr},
      {"NA | T", "logical: T", nullptr},
      {"NA & F", "logical: F", nullptr},
      {"2 ^ 10", "numeric: 1024", nullptr},
      {"x <- c(1.5, 2); y <- x + 1; x", "numeric: 1.5 2", nullptr},
      {"c(list(1, 2), 3)", "list: integer: 1 integer: 2 integer: 3", nullptr},
      {"c(x = 1, y = c(a = 2))", "integer: 1 2 names: x y.a", nullptr},
  };
  for (const Case &c : cases) {
    Outcome o = run(c.text);
    EXPECT_FALSE(o.error) << c.text << ": " << o.message;
    EXPECT_EQ(o.value, c.value) << c.text;
    // A null means the warnings are not looked at, so an unexpected warning in such a case does
    // not fail it.
    if (c.warning) {
      EXPECT_NE(o.err.find(c.warning), std::string::npos) << c.text << ": " << o.err;
    }
  }
}

TEST(SLevel, TreeApply) {
  // Numeric leaves give themselves, others the default; every list gets one
  // more element for its own value (the default: lists are not numeric).
  Outcome o = run("treeapply(list(1.5, \"a\", list(2.5)), \"node\", \"numeric\", \"node\", F, \"none\")");
  // The two "none" at the end are the lists' own values: the first closes the inner list after
  // 2.5, the second the outer one. The "none" after 1.5 stands for the character leaf "a".
  EXPECT_EQ(o.value,
            "list: numeric: 1.5 character: none list: numeric: 2.5 character: none character: none")
      << o.message;
  // With replace T the leaf "a", whose class was not asked for, keeps its value instead of taking
  // the default, and the list gets no extra element.
  o = run("treeapply(list(1.5, \"a\"), \"node\", \"numeric\", \"node\", T, \"none\")");
  EXPECT_EQ(o.value, "list: numeric: 1.5 character: a") << o.message;
  // Here c() supplies no classes at all, which must be refused with an error, so the message is
  // checked and not a value.
  o = run("treeapply(list(1.5), \"node\", c(), \"node\", F, \"none\")");
  EXPECT_NE(o.message.find("Needed some classes"), std::string::npos) << o.message;
}

TEST(SLevel, GroupedMaximaOfTheExample) {
  // Part of the grouped summaries' example: x = 3, 1, 2, 5 in groups 1, 2, 1, 2.
  Outcome o = run("igroupMax(c(3, 1, 2, 5), c(1:2, 1:2), 2)");
  // Group 1 holds 3 and 2, group 2 holds 1 and 5. The literals are whole, so the maxima stay
  // integer, unlike the 3.5 case in the table, which gives numerics.
  EXPECT_EQ(o.value, "integer: 3 5") << o.message;
}

}  // namespace
