// The profiler: what the evaluator and the allocators report to installed
// handlers, the built-in call-tree and allocation lines, and that nothing is
// reported while profiling is off.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/evaluator/compiled.h"
#include "core/evaluator/debug/profile.h"
#include "core/evaluator/frames.h"
#include "core/memory/alloc.h"
#include "eval_support.h"

namespace {

std::vector<std::pair<long, std::string>> calls;  // (frames, innermost name)
std::vector<std::pair<long, long>> allocs;         // (size, mode)

void record_call(long frames, const char *name, s_object *) { calls.emplace_back(frames, name ? name : ""); }
void record_alloc(long, long size, long mode) { allocs.emplace_back(size, mode); }

struct handlers {
  handlers() {
    calls.clear();
    allocs.clear();
    EXPECT_EQ(s_set_profile_function_handler_by_ptr(record_call), 1);
    EXPECT_EQ(s_set_profile_allocation_handler_by_ptr(record_alloc), 1);
  }
  ~handlers() {
    s_reset_profile_mode();
    s_set_profile_function_handler_command_line();
    s_set_profile_allocation_handler_command_line();
  }
};

// A temporary file that the profile output goes to.
struct profile_file {
  std::string path;
  profile_file() {
    char tmpl[] = "/tmp/vorel_profile_XXXXXX";
    int fd = mkstemp(tmpl);
    EXPECT_GE(fd, 0);
    close(fd);
    path = tmpl;
    char *p = path.data();
    s_set_profile_output(&p);
  }
  std::string text() {
    s_reset_profile_output();  // flushes the file
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  ~profile_file() { std::remove(path.c_str()); }
};

}  // namespace

TEST(Profile, NullHandlersAreRefused) {
  EXPECT_EQ(s_set_profile_function_handler_by_ptr(nullptr), 0);
  EXPECT_EQ(s_set_profile_allocation_handler_by_ptr(nullptr), 0);
  char missing[] = "no_such_profile_handler_routine";
  char *p = missing;
  EXPECT_EQ(s_set_profile_function_handler_by_name(&p), 0);
  EXPECT_EQ(s_set_profile_allocation_handler_by_name(&p), 0);
}

TEST(Profile, OffRecordsNothing) {
  evtest::engine();
  handlers h;
  auto o = evtest::run("f <- function(n) if (n < 1) 0 else f(n - 1)\nf(3)");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(allocs.empty());
}

TEST(Profile, ReportsCallsAndAllocations) {
  evtest::engine();
  handlers h;
  s_set_profile_mode();
  auto o = evtest::run("g <- function(n) n + 1\nf <- function(n) g(n)\nf(3)");
  s_reset_profile_mode();
  ASSERT_FALSE(o.error) << o.message;
  // the innermost frame's function name is given with the frame count
  bool saw_f = false, saw_g = false;
  long f_frames = 0, g_frames = 0;
  for (auto &c : calls) {
    if (c.second == "f") saw_f = true, f_frames = c.first;
    if (c.second == "g") saw_g = true, g_frames = c.first;
  }
  EXPECT_TRUE(saw_f);
  EXPECT_TRUE(saw_g);
  EXPECT_EQ(g_frames, f_frames + 1);
  // a vector allocation made now is reported with its length and mode
  allocs.clear();
  s_set_profile_mode();
  alcvec(S_MODE_INTEGER, 10, S_evaluator);
  s_reset_profile_mode();
  ASSERT_FALSE(allocs.empty());
  EXPECT_EQ(allocs.front(), std::make_pair(10L, static_cast<long>(S_MODE_INTEGER)));
}

TEST(Profile, AllocationLines) {
  evtest::engine();
  profile_file file;
  s_handle_allocation_profiling(1, 10, 2);
  s_handle_allocation_profiling(1, 24, 11);
  s_handle_allocation_profiling(1, 3, 8);
  s_handle_allocation_profiling(1, 2, 21);
  s_handle_allocation_profiling(1, 5, 4);
  EXPECT_EQ(file.text(),
            "set of 10 (integer) values allocated\n"
            "24 bytes allocated.\n"
            "set of 3 () values allocated\n"
            "set of 2 (structure) values allocated\n"
            "set of 5 (double) values allocated\n");
}

TEST(Profile, CallTreePrintsOnlyChanges) {
  evtest::engine();
  profile_file file;
  s_set_profile_mode();
  auto o = evtest::run("h <- function() { 1 }\ng <- function() h()\nf <- function() { g(); h() }\nf()");
  s_reset_profile_mode();
  ASSERT_FALSE(o.error) << o.message;
  std::string all = file.text(), t, line;
  std::istringstream lines(all);
  while (std::getline(lines, line))  // the call tree without the allocation lines
    if (line.find(" allocated") == std::string::npos) t += line + "\n";
  // f at depth 1 (no tab), then g one tab deeper and h under it, then h
  // again directly under f once g has returned
  EXPECT_NE(t.find("f\n\tg\n\t\th\n\th\n"), std::string::npos) << t << "ALL:" << all;
}

// Compiled evaluation reports the frames it stands for to the built-in call
// tree, so it stays on while profiling with that handler; a handler of the
// user's own sees every expression, so compiled evaluation is off for it.
TEST(Profile, CompiledEvaluationStaysOnForTheCallTree) {
  evtest::engine();
  long before = compiled_off;
  s_set_profile_mode();
  EXPECT_EQ(compiled_off, before);
  EXPECT_EQ(s_set_profile_function_handler_by_ptr(record_call), 1);
  EXPECT_EQ(compiled_off, before + 1);
  s_set_profile_function_handler_command_line();
  EXPECT_EQ(compiled_off, before);
  EXPECT_EQ(s_set_profile_function_handler_by_ptr(record_call), 1);
  s_reset_profile_mode();
  EXPECT_EQ(compiled_off, before);
  s_set_profile_function_handler_command_line();
}

// The call tree of compiled closures and of || is the one their frames give:
// fib(4) runs compiled and prints one line per new depth, as the ordinary
// evaluation does.
TEST(Profile, CompiledCallTree) {
  evtest::engine();
  profile_file file;
  s_set_profile_mode();
  auto o = evtest::run("fib <- function(n) if (n < 2) n else fib(n - 1) + fib(n - 2)\n"
                       "g2 <- function(z) z * 2\n"
                       "g3 <- function(z) if (z > 1 || z < -1) g2(z) else 0\n"
                       "fib(4)\ng3(1)\ng3(2)");
  s_reset_profile_mode();
  ASSERT_FALSE(o.error) << o.message;
  std::string all = file.text(), t, line;
  std::istringstream lines(all);
  while (std::getline(lines, line))
    if (line.find(" allocated") == std::string::npos) t += line + "\n";
  // fib(4) nests four calls deep (4, 3, 2, 1); g3 calls || each time and
  // g2 only for 2; the second g3 and its || repeat the stack: not printed
  EXPECT_NE(t.find("fib\n\tfib\n\t\tfib\n\t\t\tfib\ng3\n\t||\n\tg2\n"),
            std::string::npos)
      << t;
}
