// The reduction hooks: with the source debugger's hook set the grammar
// reports every expression it builds, with the input line it ends on, and
// builds the very trees it builds without the hook (its shortcuts for
// tagged arguments and defaults are then off); with the option "check" on
// every new expression is validated.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "core/evaluator/evaluator.h"
#include "core/parse/driver.h"
#include "core/evaluator/errors.h"
#include "core/parse/lexer.h"
#include "core/parse/trees.h"
#include "parse_util.h"

using namespace parse_test;

namespace {

std::vector<std::pair<std::string, long>> seen;
void record(s_object *expr, long line, s_evaluator *) { seen.emplace_back(show(expr), line); }

struct hook_scope {
  hook_scope() {
    seen.clear();
    parse_breakpoint_hook = record;
  }
  ~hook_scope() { parse_breakpoint_hook = nullptr; }
};

std::string shapes(const char *text) {
  s_object *e = parse_text(text, -1, engine());
  std::string out;
  for (long i = 0; i < e->length; i++) out += show(e->value.tree[i]) + "\n";
  return out;
}

}  // namespace

TEST(ReductionHooks, SameTreesWithAndWithoutHook) {
  std::ifstream in(std::string(VOREL_TEST_DIR) + "/data/roundtrip.S");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str() +
                    "f(a = 1, 'b' = 2, c d = 3, x[1] = 4, e = , g = * 2)\n"
                    "function(a, b = c <- 2, 'd' = 3, e = 1 -> z) a\n"
                    "x[i = 1, , j = -2]; x[[k = 'z']]\n";
  testing::internal::CaptureStderr();
  std::string plain = shapes(all.c_str());
  std::string hooked;
  {
    hook_scope h;
    hooked = shapes(all.c_str());
    EXPECT_FALSE(seen.empty());
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(plain, hooked);
}

TEST(ReductionHooks, LinesOfTheExpressions) {
  hook_scope h;
  parse_text("x <- 1\n{\n  y\n  z <- f(a)\n}\n", -1, engine());
  // the statement "x <- 1" ends with its newline on line 0; inside the
  // braces "y" and "z <- f(a)" stand on lines 2 and 3 (from 0)
  auto line_of = [](const std::string &picture) {
    for (auto &s : seen)
      if (s.first == picture) return s.second;
    return -1L;
  };
  EXPECT_EQ(line_of("(279 x i:1)"), 0);
  EXPECT_EQ(line_of("y"), 2);
  EXPECT_EQ(line_of("(279 z (300 f a))"), 3);
}

TEST(ReductionHooks, CheckOptionValidates) {
  s_evaluator *ev = engine();
  ASSERT_TRUE(ev->_S_options);
  int old = ev->_S_options->Check;
  ev->_S_options->Check = 1;
  std::string s = shapes("f(a = 1, b)\nfunction(x, y = 2) x + y\n");
  ev->_S_options->Check = old;
  ev->_S_options->Check = 0;
  EXPECT_EQ(s, shapes("f(a = 1, b)\nfunction(x, y = 2) x + y\n"));
  ev->_S_options->Check = old;
}

// An error that unwinds a tree builder is reported as a parsing problem
// naming the construct; a parse error withdraws the action and reports
// itself only.
TEST(ParseActions, ProblemReportedOnUnwind) {
  s_evaluator *ev = engine();
  parse_text("x\n", -1, ev);  // a lexer state with a record to point at
  testing::internal::CaptureStderr();
  try {
    tree_parse_action act("(assignment)", nullptr);
    try {
      S_error_ev(ev, "something broke");
    } catch (const s_unwind &) {
      act.failed(ev);
      throw;
    }
  } catch (const s_unwind &) {
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Parsing problem"), std::string::npos) << err;
  EXPECT_NE(err.find("(assignment), found at"), std::string::npos) << err;

  testing::internal::CaptureStderr();
  std::string report = parse_error_of("T <- 1\n");
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("The name \"T\" is reserved"), std::string::npos) << report;
  EXPECT_EQ(err.find("Parsing problem"), std::string::npos) << err;
}

// Random argument lists and formals, parsed with and without the hook: the
// same trees, or the same syntax-error report.
TEST(ReductionHooks, RandomArgumentsSameEitherWay) {
  const char *targets[] = {"", "a", "b c", "'s'", "if", "...", "x[1]", "f(y)"};
  const char *values[] = {"", "1", "-2", "x + y", "f(z = 3)", "* 2", "u = 1", "function(q) q", "v <- 4", "...", "if"};
  unsigned seed = 12345;
  auto pick = [&seed](size_t n) {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 16) & 0x7fff) % n;
  };
  auto result = [](const std::string &text) {
    std::string err = parse_error_of(text.c_str());
    if (!err.empty()) return "error: " + err;
    return shapes(text.c_str());
  };
  int parsed = 0;
  testing::internal::CaptureStderr();
  for (int n = 0; n < 1500; n++) {
    std::string body;
    size_t k = 1 + pick(4);
    for (size_t i = 0; i < k; i++) {
      if (i) body += ", ";
      std::string t = targets[pick(sizeof targets / sizeof *targets)];
      std::string v = values[pick(sizeof values / sizeof *values)];
      body += t.empty() ? v : pick(3) ? t + " = " + v : t;
    }
    std::string text = (n % 2 ? "g(" + body + ")\n" : "function(" + body + ") 1\n");
    std::string plain = result(text);
    std::string hooked;
    {
      hook_scope h;
      hooked = result(text);
    }
    EXPECT_EQ(plain, hooked) << text;
    if (plain.rfind("error: ", 0) != 0) parsed++;
  }
  testing::internal::GetCapturedStderr();
  EXPECT_GT(parsed, 500);  // a good share of the cases are calls and functions that parse
}
