// The source debugger driven as a graphical front end drives it: event
// control with an output handler of the test's own.  At every stop the
// handler notes where evaluation stands (frame and expression) and answers
// with the next command of a script through the front end's entry points,
// so the engine finds the pending command at once.  Breakpoints are set by
// source line while a file is parsed, or by an address in a function.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/evaluator/debug/source_debug.h"
#include "core/evaluator/eval.h"
#include "core/interface/registry.h"
#include "core/memory/object.h"
#include "core/parse/deparse.h"
#include "eval_support.h"

namespace {

struct stop {
  long frame;
  std::string expr;
  bool operator==(const stop &o) const { return frame == o.frame && expr == o.expr; }
};

std::ostream &operator<<(std::ostream &os, const stop &s) { return os << "{" << s.frame << ", " << s.expr << "}"; }

std::vector<stop> stops;
std::vector<std::string> shown;  // what display commands handed over
std::deque<std::function<void()>> script;

void gui_handler(long frame, long code, s_object *obj, s_object *expr) {
  s_evaluator *ev = S_evaluator;
  if (code >= S_DEBUG_OBJECTS && code <= S_DEBUG_UNMARK) {
    shown.push_back(obj ? evtest::describe(obj) : "");
    return;
  }
  stops.push_back({frame, expr ? short_dp(expr, 200, ev) : ""});
  if (script.empty()) {
    s_debug_continue();
    return;
  }
  auto next = script.front();
  script.pop_front();
  next();
}

// The program, one statement a line; line 3 is b <- g(a), line 7 y <- x * 10,
// line 11 w <- v + 1.
const char *program =
    "f <- function(n) {\n"
    "  a <- n + 1\n"
    "  b <- g(a)\n"
    "  b * 2\n"
    "}\n"
    "g <- function(x) {\n"
    "  y <- x * 10\n"
    "  y + 1\n"
    "}\n"
    "k <- function(v) {\n"
    "  w <- v + 1\n"
    "  w * 2\n"
    "}\n";

// What the set-up routine parses: the file and the lines of its breakpoints.
std::string setup_path;
std::vector<s_int> setup_lines;

// .Internal(setup(), "t_srcdbg_setup", T, 0): parses the program with its
// breakpoints and switches debug mode on, inside the task.
s_object *t_srcdbg_setup(s_object *, s_object *, s_evaluator *) {
  char *p = setup_path.data();
  s_int n = static_cast<s_int>(setup_lines.size());
  s_set_breakpoint_from_file(&p, setup_lines.data(), &n);
  s_set_debug_mode();
  return S_void;
}

struct front_end {
  std::string path;
  front_end() {
    char tmpl[] = "/tmp/vorel_srcdbg_XXXXXX";
    int fd = mkstemp(tmpl);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, program, std::strlen(program)), static_cast<ssize_t>(std::strlen(program)));
    close(fd);
    path = tmpl;
    stops.clear();
    shown.clear();
    script.clear();
    s_use_event_control(reinterpret_cast<void *>(1));
    EXPECT_EQ(s_set_output_handler_by_ptr(gui_handler), 1);
  }
  ~front_end() {
    s_debug_end();
    s_set_debug_from_command_line();
    std::remove(path.c_str());
  }
  // Parses the program with breakpoints at the lines, then runs the text
  // with debugging on.
  evtest::outcome run(const std::vector<s_int> &lines, const std::string &text) {
    s_evaluator *ev = evtest::engine();
    s_entry_point *ep = s_get_entry_point("t_srcdbg_setup", INTF_INTERNAL, ev);
    ep->ep_func = reinterpret_cast<void *>(t_srcdbg_setup);
    setup_path = path;
    setup_lines = lines;
    std::string t =
        "Debug.internal.deparse <- function(expr, frame) substitute(expr)\n"
        "Debug.internal.eval <- function(text, frame) text\n"
        ".Internal(setup(), \"t_srcdbg_setup\", T, 0)\n" + text;
    return evtest::run(t);
  }
};

TEST(SourceDebugger, StepOverStaysInTheFunction) {
  front_end fe;
  script = {s_debug_step, s_debug_step, s_debug_continue};
  evtest::outcome o = fe.run({3}, "f(1)");
  ASSERT_FALSE(o.error) << o.message << o.err;
  // ((1 + 1) * 10 + 1) * 2
  EXPECT_EQ(o.value, "42");
  std::vector<stop> want = {{2, "b <- g(a)"}, {2, "b * 2"}};
  EXPECT_EQ(stops, want);
}

TEST(SourceDebugger, StepInAndStepOut) {
  front_end fe;
  script = {s_debug_step_in, s_debug_step_in, s_debug_step, s_debug_step_out, s_debug_continue};
  evtest::outcome o = fe.run({3}, "f(2)");
  ASSERT_FALSE(o.error) << o.message << o.err;
  EXPECT_EQ(o.value, "62");
  // step in stops at the very next expression: the call on the right of
  // the arrow, then the callee's first expression; step over goes to the
  // next expression of g; step out stops at the first expression after g
  // has left the stack.
  std::vector<stop> want = {{2, "b <- g(a)"}, {2, "g(a)"}, {3, "y <- x * 10"}, {3, "y + 1"}, {2, "b * 2"}};
  EXPECT_EQ(stops, want);
}

TEST(SourceDebugger, SteppingOffTheEndOfAFunctionGoesOnInTheCaller) {
  front_end fe;
  script = {s_debug_step, s_debug_step, s_debug_continue};
  evtest::outcome o = fe.run({7}, "f(0)");
  ASSERT_FALSE(o.error) << o.message << o.err;
  EXPECT_EQ(o.value, "22");
  std::vector<stop> want = {{3, "y <- x * 10"}, {3, "y + 1"}, {2, "b * 2"}};
  EXPECT_EQ(stops, want);
}

// In k(g(1)) the argument g(1) is evaluated when k first uses v, while k's
// frame is the innermost: its expressions are argument evaluation, which a
// step over in k passes by.
TEST(SourceDebugger, StepOverPassesTheEvaluationOfArguments) {
  front_end fe;
  script = {s_debug_step, s_debug_continue};
  evtest::outcome o = fe.run({11}, "k(g(1))");
  ASSERT_FALSE(o.error) << o.message << o.err;
  // g(1) = 11, w = 12, 24
  EXPECT_EQ(o.value, "24");
  std::vector<stop> want = {{2, "w <- v + 1"}, {2, "w * 2"}};
  EXPECT_EQ(stops, want);
}

// A function called from an argument runs its own body as ordinary
// evaluation: stepping over goes through it, and stepping off its end
// stops at the next expression of the function whose argument it was.
TEST(SourceDebugger, StepOverInAFunctionCalledForAnArgument) {
  front_end fe;
  script = {s_debug_step, s_debug_step, s_debug_continue};
  evtest::outcome o = fe.run({7}, "k(g(1))");
  ASSERT_FALSE(o.error) << o.message << o.err;
  EXPECT_EQ(o.value, "24");
  // g runs in frame 3, above k's frame 2 (k's argument is evaluated when k
  // uses v)
  std::vector<stop> want = {{3, "y <- x * 10"}, {3, "y + 1"}, {2, "w * 2"}};
  EXPECT_EQ(stops, want);
}

TEST(SourceDebugger, BreakpointsOnTwoLinesAndContinue) {
  front_end fe;
  evtest::outcome o = fe.run({3, 7}, "f(1)");
  ASSERT_FALSE(o.error) << o.message << o.err;
  std::vector<stop> want = {{2, "b <- g(a)"}, {3, "y <- x * 10"}};
  EXPECT_EQ(stops, want);
}

TEST(SourceDebugger, EvalIsShownAndTheDebuggerStaysStopped) {
  front_end fe;
  script = {[] {
    char text[] = "n + 10";
    char *p = text;
    s_debug_eval(&p);
  }};
  evtest::outcome o = fe.run({3}, "f(1)");
  ASSERT_FALSE(o.error) << o.message << o.err;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "n + 10");  // the test's Debug.internal.eval gives the text back
  std::vector<stop> want = {{2, "b <- g(a)"}, {2, "b <- g(a)"}};
  EXPECT_EQ(stops, want);
}

TEST(SourceDebugger, QuitEndsTheEvaluation) {
  front_end fe;
  script = {s_debug_quit};
  evtest::outcome o = fe.run({3}, "f(1)");
  EXPECT_TRUE(o.error);
  EXPECT_NE(o.message.find("User interrupt requested."), std::string::npos) << o.message;
  ASSERT_EQ(stops.size(), 1u);
}

TEST(SourceDebugger, AddressBreakpointsFollowARedefinition) {
  front_end fe;
  // component 2 of f is its body; element 3 of the body is b * 2
  char f[] = "f";
  char *fp = f;
  s_int addr[] = {2, 3};
  s_int n = 2;
  ASSERT_NE(s_add_breakpoint(&fp, nullptr, addr, &n), nullptr);
  evtest::outcome o = fe.run({},
                             "f(1)\n"
                             "f <- function(n) {\n  n\n  n + 1\n  n + 2\n}\n"
                             "f(5)");
  ASSERT_FALSE(o.error) << o.message << o.err;
  EXPECT_EQ(o.value, "7");
  std::vector<stop> want = {{2, "b * 2"}, {2, "n + 2"}};
  EXPECT_EQ(stops, want);
  s_clear_breakpoints(&fp);
}

}  // namespace
