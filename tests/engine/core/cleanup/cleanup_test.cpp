// Shut-down of the engine run as a library: after a session has done some
// work, SCleanup frees the tables of every module and leaves no current
// evaluator.  (A program of its own: nothing runs after it.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "core/databases/db_table.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/options.h"
#include "core/evaluator/startup.h"

#include "core/evaluator/assign.h"
#include "core/evaluator/classes/class.h"
#include "core/databases/lookup.h"
#include "core/evaluator/event_loop.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/tasks.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/parse/driver.h"

extern "C" void SCleanup(void);

namespace {
// Run by the exit that ends the session: what is still held then.
void report_at_exit() {
  std::fprintf(stderr, "at exit: evaluator %s, databases %s, classes %s, class numbers %s, names %s\n",
               S_evaluator ? "held" : "released", db_table ? "held" : "released",
               All_classes ? "held" : "released", Classes_structs ? "held" : "released",
               name_table ? "held" : "released");
}
}  // namespace

// The session's quit path (q() and the end of input) releases everything
// before the process exits, with the status asked for.
TEST(Cleanup, QuitReleasesTheSessionBeforeTheExit) {
  EXPECT_EXIT(
      {
        S_init(0, nullptr);
        s_evaluator *ev = S_evaluator;
        init_session_db(ev);
        make_s_class("cleanupTestClass", 1, ev);
        std::atexit(report_at_exit);
        quit_session(3, ev);
      },
      ::testing::ExitedWithCode(3),
      "at exit: evaluator released, databases released, classes released, class numbers released, names released");
}

TEST(Cleanup, SessionShutsDownAndFreesItsTables) {
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  ASSERT_NE(ev, nullptr);
  // the session databases and one directory on the search list
  init_session_db(ev);
  char tmpl[] = "/tmp/vorel_cleanup_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  mkdir((dir + "/__Meta").c_str(), 0700);
  attach_directory(dir.c_str(), "cleanup", 1, ev);
  ASSERT_NE(db_table, nullptr);
  ASSERT_EQ(ev->_end_search_data, 1);
  // a task that assigns and calls a function: the permanent-assignment
  // table, the matching work array and a formal-name table are made
  first_init_data(ev);
  frames_init(ev, ev);
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *task = parse_text("x <- 1; f <- function(a, b, ...) a; f(b = 2, x, 3)", -1, ev);
  set_alloc(prev, ev);
  ASSERT_NE(task, nullptr);
  ASSERT_EQ(do_task(task, ev), 0);
  set_standard_reader();
  ASSERT_NE(ev->_asgn_table, nullptr);
  ASSERT_NE(ev->_Match_to, nullptr);
  ASSERT_NE(ev->_repl_fun_table, nullptr);
  ASSERT_NE(repl_table, nullptr);
  ASSERT_NE(o_names, nullptr);
  ASSERT_EQ(reader_count(), 1);
  SCleanup();
  EXPECT_EQ(S_evaluator, nullptr);
  EXPECT_EQ(db_table, nullptr);
  EXPECT_EQ(ev->_search_data_index, nullptr);
  EXPECT_EQ(ev->_end_search_data, 0);
  EXPECT_EQ(ev->_call_names, nullptr);
  EXPECT_EQ(CmdArgs.reload_file, nullptr);
  // the evaluator's, assignment's, replacement's and readers' tables
  EXPECT_EQ(ev->_asgn_table, nullptr);
  EXPECT_EQ(ev->_Match_to, nullptr);
  EXPECT_EQ(ev->_repl_fun_table, nullptr);
  EXPECT_EQ(repl_table, nullptr);
  EXPECT_EQ(o_names, nullptr);
  EXPECT_EQ(pasgn_call, nullptr);
  EXPECT_EQ(reader_count(), 0);
  SCleanup();  // nothing left to do
  std::filesystem::remove_all(dir);
}
