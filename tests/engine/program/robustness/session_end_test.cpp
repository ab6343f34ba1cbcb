// A session ended by a termination signal, at its prompt or in the middle
// of a task: it wraps up as at q() (.Last, the log's closing lines), keeps
// what earlier tasks committed and drops what the unfinished task assigned.
#include <gtest/gtest.h>

#include <csignal>

#include "run_vorel.h"

using namespace robust;

namespace {

struct ending {
  const char *name;
  const char *work;  // sent after the session is ready; empty: at the prompt
};

}  // namespace

TEST(SessionEnd, TerminationSignalWrapsUpTheSession) {
  const ending cases[] = {
      {"prompt", ""},
      {"task", "{ y <- 2; cat(\"busy\\n\"); repeat i <- 1 }\n"},
      {"function", "f <- function() { y <<- 3; cat(\"busy\\n\"); repeat i <- 1 }\nf()\n"},
  };
  for (const ending &c : cases) {
    SCOPED_TRACE(c.name);
    fs::path d = scratch(std::string("term-") + c.name);
    fs::create_directories(d / ".Data");
    fs::path log = d / "log";
    engine e = start(d, {"S_LOGFILE=" + log.string()}, {},
                     ".Last <- function() cat(\"last ran\\n\")\nx <- 1\ncat(\"ready\\n\")\n");
    ASSERT_TRUE(e.wait_for("ready\n"));
    std::string expect = "ready\n";
    if (*c.work) {
      e.send(c.work);
      ASSERT_TRUE(e.wait_for("busy\n"));
      expect += "busy\n";
    }
    e.signal(SIGTERM);
    result r = e.finish(30);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, expect + "Terminating S Session: Signal: software signal\nlast ran\n");
    std::string text = read_file(log);
    EXPECT_NE(text.find("   Note: There were 0 errors and 0 warnings in this session\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   Quit: End session at "), std::string::npos) << text;
    // x was committed by its own task (and .Last, which runs again at the
    // checking session's end); y only by the task that never ended
    r = run(d, "exists(\"x\")\nexists(\"y\")\n");
    EXPECT_EQ(r.out, "[1] TRUE\n[1] FALSE\nlast ran\n");
    fs::remove_all(d);
  }
}
