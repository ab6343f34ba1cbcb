// Long compiled work takes an interrupt: an fft of a large prime length
// (a direct sum of n * n steps) stops at Ctrl-C and the session goes on.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "run_vorel.h"

using namespace robust;

TEST(Interrupts, LongFftStopsAtAnInterrupt) {
  fs::path d = scratch("fft");
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {}, "cat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n"));
  // the interrupt is sent once the line is being run ("fft" is printed just
  // before the transform): a loaded machine may take long to read the line
  e.send("cat(\"fft\\n\"); x <- fft(1:1000003)\n");
  ASSERT_TRUE(e.wait_for("fft\n"));
  usleep(500 * 1000);
  e.signal(SIGINT);
  e.send("cat(\"alive\\n\")\n");
  result r = e.finish(60);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Interrupt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("alive\n"), std::string::npos) << r.out;
  fs::remove_all(d);
}

// Loaded code never reaches a safe point: the first two interrupts are only
// recorded, the third unwinds from the handler and the session goes on
// (later interrupts are processed as before).
TEST(Interrupts, ThirdQuickInterruptLeavesLoadedCode) {
  fs::path d = scratch("spin");
  fs::create_directories(d / ".Data");
  std::string lib = (build_dir() / "fixtures" / "libfixffi.so").string();
  engine e = start(d, {}, {}, "z <- dyn.load(\"" + lib + "\")\ncat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n"));
  // the loop starts right after "spin" is out; the wait covers a slow start
  e.send("cat(\"spin\\n\"); x <- .C(\"fixspin\", 1e13)\ncat(\"after\\n\")\n");
  ASSERT_TRUE(e.wait_for("spin\n"));
  usleep(300 * 1000);
  e.signal(SIGINT);
  usleep(100 * 1000);
  e.signal(SIGINT);
  EXPECT_FALSE(e.wait_for("Interrupt", 1)) << e.got;
  e.signal(SIGINT);
  ASSERT_TRUE(e.wait_for("after\n", 20)) << e.got;
  e.send("cat(\"again\\n\"); x <- .C(\"fixspin\", 1e13)\n");
  ASSERT_TRUE(e.wait_for("again\n"));
  usleep(300 * 1000);
  for (int i = 0; i < 3; i++) {
    e.signal(SIGINT);
    usleep(100 * 1000);
  }
  e.send("y <- .C(\"fixspin\", as.double(1000))[[1]]\ncat(\"alive\", y, \"\\n\")\n");
  result r = e.finish(30);
  EXPECT_EQ(r.status, 0);
  size_t first = r.out.find("Interrupt");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Interrupt", first + 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("alive 1000 \n"), std::string::npos) << r.out;
  fs::remove_all(d);
}

// After a library is unloaded and a copy of it loaded from another file, the
// routine's code is found again: the third interrupt still leaves it.
TEST(Interrupts, ReloadedLibraryStillLeftAtThirdInterrupt) {
  fs::path d = scratch("reload");
  fs::create_directories(d / ".Data");
  fs::path lib = build_dir() / "fixtures" / "libfixffi.so";
  fs::path copy = d / "libfixcopy.so";
  fs::copy_file(lib, copy);
  engine e = start(d, {}, {},
                   "z <- dyn.load(\"" + lib.string() + "\")\n"
                   "y <- .C(\"fixspin\", as.double(10))\n"
                   "z <- dyn.unload(\"" + lib.string() + "\")\n"
                   "z <- dyn.load(\"" + copy.string() + "\")\ncat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n"));
  e.send("cat(\"spin\\n\"); x <- .C(\"fixspin\", 1e13)\ncat(\"after\\n\")\n");
  ASSERT_TRUE(e.wait_for("spin\n"));
  usleep(300 * 1000);
  for (int i = 0; i < 3; i++) {
    e.signal(SIGINT);
    usleep(100 * 1000);
  }
  ASSERT_TRUE(e.wait_for("after\n", 20)) << e.got;
  result r = e.finish(30);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Interrupt"), std::string::npos) << r.out;
  fs::remove_all(d);
}

// A termination request ends the session at its next safe point, through
// the ordinary exit: idle at the prompt or busy in a loop, the engine ends
// with status 1 and says why; what earlier tasks stored stays stored.
TEST(Interrupts, TerminationRequestEndsTheSession) {
  for (bool busy : {false, true}) {
    fs::path d = scratch(busy ? "term_busy" : "term_idle");
    fs::create_directories(d / ".Data");
    engine e = start(d, {}, {}, "kept <- c(5, 6)\ncat(\"ready\\n\")\n");
    ASSERT_TRUE(e.wait_for("ready\n"));
    if (busy) {
      e.send("cat(\"loop\\n\"); x <- 0; for (i in 1:1000000000) x <- x + 1\n");
      ASSERT_TRUE(e.wait_for("loop\n"));
      usleep(300 * 1000);
    }
    e.signal(SIGTERM);
    // the input stays open: the engine must end of its own accord
    ASSERT_TRUE(e.wait_for("Terminating S Session: Signal: software signal\n", 30)) << e.got;
    result r = e.finish(30);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find("after"), std::string::npos) << r.out;
    result again = run(d, "kept\n");
    EXPECT_EQ(again.out, "[1] 5 6\n");
    fs::remove_all(d);
  }
}
