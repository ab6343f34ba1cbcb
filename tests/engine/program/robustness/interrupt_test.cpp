// Long compiled work takes an interrupt: an fft of a large prime length
// (a direct sum of n * n steps) stops at Ctrl-C and the session goes on.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "run_vorel.h"

using namespace robust;

namespace {

// Starts a session and sends `line`, which prints `started` just before its
// long work; interrupts it half a second after that and checks that the
// session says so and goes on.
void interrupt_long_line(const std::string &tag, const std::string &line, const std::string &started) {
  fs::path d = scratch(tag);
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {}, "cat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n"));
  e.send(line);
  ASSERT_TRUE(e.wait_for(started));
  usleep(500 * 1000);
  e.signal(SIGINT);
  e.send("cat(\"alive\\n\")\n");
  result r = e.finish(60);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Interrupt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("alive\n"), std::string::npos) << r.out;
  fs::remove_all(d);
}

}  // namespace

TEST(Interrupts, LongFftStopsAtAnInterrupt) {
  // the interrupt is sent once the line is being run ("fft" is printed just
  // before the transform): a loaded machine may take long to read the line
  interrupt_long_line("fft", "cat(\"fft\\n\"); x <- fft(1:1000003)\n", "fft\n");
}

// The last signal processed is asked for by name: an interrupt of a
// function that restarts after errors leaves 2 (an error 1000).
TEST(Interrupts, LastSignalIsTheInterrupt) {
  fs::path d = scratch("last");
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {},
                   "f <- function(long, tag) { restart(T)\n"
                   "  if (exists(tag, frame = 1)) return(.Call(\"s_last_signal\"))\n"
                   "  assign(tag, T, frame = 1)\n"
                   "  if (long) { cat(\"fft\\n\"); fft(1:1000003) } else stop(\"boom\") }\n"
                   "cat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n"));
  e.send("cat(\"before\", .Call(\"s_last_signal\"), \"\\n\"); cat(\"got\", f(TRUE, \"a\"), \"\\n\")\n");
  ASSERT_TRUE(e.wait_for("fft\n"));
  usleep(500 * 1000);
  e.signal(SIGINT);
  e.send("cat(\"error\", f(FALSE, \"b\"), \"\\n\")\n");
  result r = e.finish(60);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("before 0 \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("got 2 \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("error 1000 \n"), std::string::npos) << r.out;
  fs::remove_all(d);
}

// The older pattern engine backtracks, so some patterns take time
// exponential in the text ("(a*)*$" against thirty a's and a "b": minutes);
// its matcher takes an interrupt and the session goes on.
TEST(Interrupts, BacktrackingPatternStopsAtAnInterrupt) {
  interrupt_long_line("grep2",
                      "x <- paste(c(rep(\"a\", 30), \"b\"), collapse = \"\")\n"
                      "cat(\"grep\\n\"); r <- .C(\"S_grep2\", \"(a*)*$\", x, 1L, 0L, 0L, 0L, 1L, 0L)\n",
                      "grep\n");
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

namespace {
// Waits about us microseconds without giving up the processor, so that the
// signal lands at a chosen moment of the engine's way back to its wait.
void spin_us(long us) {
  auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
  while (std::chrono::steady_clock::now() < until) {
  }
}

// The ways an idle engine waits: in the reader on its input pipe; in the
// event loop's poll while a monitor is due much later; with the standard
// reader dropped, asleep until the monitor is due.  With no reader, no line can come between the interrupts, and the 22nd
// error or signal in a row ends the session: that storm is shorter.
struct idle_state {
  const char *name;
  const char *prelude;
  bool reads;
  int storm;
};
const idle_state idle_states[] = {
    {"reader", "cat(\"ready\\n\")\n", true, 150},
    {"loop", "tick <- function() cat(\"tick\\n\")\nm <- set.monitor(1000, tick)\ncat(\"ready\\n\")\n", true, 150},
    {"monitors",
     "tick <- function() cat(\"tick\\n\")\nm <- set.monitor(1000, tick)\n"
     "cat(\"ready\\n\"); z <- .Call(\"drop_s_reader\", NULL)\n",
     false, 20},
};
}  // namespace

// An interrupt sent to an engine idle at its prompt, its input a pipe, is
// reported at once and the session goes on.
TEST(Interrupts, InterruptAtAnIdlePromptIsAnsweredAtOnce) {
  fs::path d = scratch("idle_int");
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {}, "cat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n"));
  usleep(300 * 1000);  // well inside the wait
  auto sent = std::chrono::steady_clock::now();
  e.signal(SIGINT);
  ASSERT_TRUE(e.wait_for("Interrupt\n", 10)) << e.got;
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
  e.send("cat(\"alive\\n\")\n");
  result r = e.finish(30);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Interrupt\nalive\n"), std::string::npos) << r.out;
  fs::remove_all(d);
}

// Interrupts sent one after another to an idle engine, each as soon as the
// one before has been reported and after a short delay that differs from
// one to the next, land at every point of the engine's way back into its
// wait (just before it blocks, too): each is answered.  A line every tenth
// interrupt shows the session going on (and keeps the count of errors in
// a row low); a termination request ends the storm and the session.
TEST(Interrupts, SignalStormAtAnIdleEngineIsAnsweredEachTime) {
  for (const idle_state &st : idle_states) {
    SCOPED_TRACE(st.name);
    fs::path d = scratch(std::string("storm_") + st.name);
    fs::create_directories(d / ".Data");
    engine e = start(d, {}, {}, st.prelude);
    ASSERT_TRUE(e.wait_for("ready\n"));
    usleep(100 * 1000);
    int lines = 0;
    for (int i = 1; i <= st.storm; i++) {
      e.signal(SIGINT);
      ASSERT_TRUE(e.wait_for_count("Interrupt", static_cast<size_t>(i), 15))
          << "interrupt " << i << " was not answered:\n" << e.got;
      spin_us((i * 37) % 400);
      if (i % 10 == 0 && st.reads) {
        // Two lines: the second one's output shows that the first has run
        // to its end (which resets the count of errors in a row); the next
        // interrupt may still land in the second, and count as its error.
        std::string mark = "line " + std::to_string(++lines);
        e.send("cat(\"" + mark + "\\n\")\ncat(\"" + mark + " done\\n\")\n");
        ASSERT_TRUE(e.wait_for(mark + " done\n", 15)) << e.got;
      }
    }
    e.signal(SIGTERM);
    ASSERT_TRUE(e.wait_for("Terminating S Session: Signal: software signal\n", 15)) << e.got;
    result r = e.finish(30);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find("tick"), std::string::npos) << r.out;
    fs::remove_all(d);
  }
}

// A termination request sent at many points of an idle engine's way into
// its wait (a line has just been run) always ends the session.
TEST(Interrupts, TerminationRequestAtAnyPointOfTheWaitEndsTheSession) {
  for (const idle_state &st : idle_states) {
    SCOPED_TRACE(st.name);
    for (int i = 0; i < 12; i++) {
      fs::path d = scratch(std::string("term_at_") + st.name);
      fs::create_directories(d / ".Data");
      engine e = start(d, {}, {}, st.prelude);
      ASSERT_TRUE(e.wait_for("ready\n"));
      spin_us(i * 60);
      e.signal(SIGTERM);
      EXPECT_TRUE(e.wait_for("Terminating S Session: Signal: software signal\n", 15)) << i << ": " << e.got;
      result r = e.finish(15);
      EXPECT_EQ(r.status, 1) << r.out;
      fs::remove_all(d);
    }
  }
}

// The same storm at a terminal's idle prompt (the engine reads the
// terminal's lines itself): each interrupt is answered and the prompt comes
// back; the line typed after them runs whole.
TEST(Interrupts, SignalStormAtAnIdleTerminalIsAnsweredEachTime) {
  fs::path d = scratch("storm_tty");
  fs::create_directories(d / ".Data");
  engine e = start_on_terminal(d, "cat(\"ready\\n\")\n");
  ASSERT_GT(e.pid, 0);
  ASSERT_TRUE(e.wait_for("ready\r\n")) << e.got;
  usleep(100 * 1000);
  int lines = 0;
  for (int i = 1; i <= 150; i++) {
    e.signal(SIGINT);
    ASSERT_TRUE(e.wait_for_count("Interrupt", static_cast<size_t>(i), 15))
        << "interrupt " << i << " was not answered:\n" << e.got;
    spin_us((i * 37) % 400);
    if (i % 10 == 0) {
      // Two lines, as at the idle pipe above: the second one's output shows
      // that the first has run to its end (which resets the count of errors
      // in a row); an interrupt that lands in the first line after its
      // output, which a loaded machine makes likely, would otherwise count
      // as its error and the storm would end the session.
      std::string mark = "line " + std::to_string(++lines);
      e.send("cat(\"" + mark + "\\n\")\ncat(\"" + mark + " done\\n\")\n");
      ASSERT_TRUE(e.wait_for(mark + " done\r\n", 15)) << e.got;
    }
  }
  e.signal(SIGTERM);
  ASSERT_TRUE(e.wait_for("Terminating S Session: Signal: software signal", 15)) << e.got;
  result r = e.finish(30);
  EXPECT_EQ(r.status, 1) << r.out;
  fs::remove_all(d);
}
