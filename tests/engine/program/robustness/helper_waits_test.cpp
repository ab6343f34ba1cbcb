// Waits on a helper process (its greeting, a reply, a pipe to it that is
// full because it reads nothing more) take an interrupt and a request to
// end the session: the helper may take as long as it likes, the user is
// never held for ever.  The helper is the protocol fixture, which ignores
// interrupts as the dialog helper does and ends when its input is closed.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

#include "run_vorel.h"

using namespace robust;

namespace {

std::string helper() { return (build_dir() / "fixtures" / "prochelper").string(); }

struct wait_case {
  const char *tag;
  const char *setup;  // run first, to its end
  const char *wait;   // the line that waits on the helper
  const char *after;  // run after the interrupt; its output is checked
  const char *expect;
};

// Runs the setup, then the waiting line (which prints "waiting" just
// before it waits), interrupts it and checks that the session says so,
// goes on and sees the slot as `after` expects.
void interrupt_wait(const wait_case &c) {
  SCOPED_TRACE(c.tag);
  fs::path d = scratch(std::string("helper_") + c.tag);
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {}, "h <- \"exec " + helper() + "\"\n" + c.setup + "\ncat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n")) << e.got;
  e.send(std::string("{ cat(\"waiting\\n\"); ") + c.wait + "; cat(\"after\\n\") }\n");
  ASSERT_TRUE(e.wait_for("waiting\n")) << e.got;
  usleep(300 * 1000);
  e.signal(SIGINT);
  ASSERT_TRUE(e.wait_for("Interrupt", 10)) << e.got;
  e.send(std::string(c.after) + "\ncat(\"alive\\n\")\n");
  result r = e.finish(60);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("after\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(c.expect), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("alive\n"), std::string::npos) << r.out;
  fs::remove_all(d);
}

}  // namespace

// a helper that never greets: the start is interrupted and fails
TEST(HelperWaits, GreetingNeverComes) {
  interrupt_wait({"greeting", "", "p <- process.start(paste(h, \"-\"))", "exists(\"p\")", "[1] FALSE"});
}

// a reply that never comes: the slot stays in use (nothing of the reply
// was read, so the conversation is still in step)
TEST(HelperWaits, ReplyNeverComes) {
  interrupt_wait({"reply", "p <- process.start(h); process.send(p$handle, \"hold\\n\")",
                  "process.receive(p$handle)", "process.status(p$handle)", "[1] 0"});
}

// an acknowledgement that never comes: the slot is released (the
// acknowledgement arriving later would be read as a reply)
TEST(HelperWaits, AcknowledgementNeverComes) {
  interrupt_wait({"ack", "p <- process.start(h); process.send(p$handle, \"hold\\n\")",
                  "process.send(p$handle, \"echo a\\n\", ack.receipt = T)", "process.status(p$handle)",
                  "[1] 2"});
}

// a helper that reads nothing more while a frame larger than the pipe is
// written to it: the write stops, and the slot with its half-sent frame is
// released
TEST(HelperWaits, HelperStopsReading) {
  interrupt_wait({"full", "p <- process.start(h); process.send(p$handle, \"hold\\n\"); "
                          "x <- paste(rep(\"abcdefgh\", 2^16), collapse = \"\")",
                  "process.send(p$handle, x)", "process.status(p$handle)", "[1] 2"});
}

// a request to end the session (kill's default signal) while a reply is
// awaited ends it, through the ordinary exit
TEST(HelperWaits, TerminationWhileWaiting) {
  fs::path d = scratch("helper_term");
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {},
                   "p <- process.start(\"exec " + helper() + "\"); process.send(p$handle, \"hold\\n\")\n"
                   "cat(\"waiting\\n\"); process.receive(p$handle)\n");
  ASSERT_TRUE(e.wait_for("waiting\n")) << e.got;
  usleep(300 * 1000);
  e.signal(SIGTERM);
  result r = e.finish(30);
  EXPECT_NE(r.status, 128 + SIGKILL) << r.out;
  EXPECT_NE(r.out.find("waiting\n"), std::string::npos) << r.out;
  fs::remove_all(d);
}

// closing a pipe waits for its command to end; one that does not end
// (the fixture holding on until the session's own input is closed, at the
// test's end) is left to end by itself when the wait is interrupted, and
// the close has done its work: the connection is closed
TEST(HelperWaits, PipeCommandThatDoesNotEnd) {
  interrupt_wait({"pipe", "p <- pipe(paste(h, \"- 2>/dev/null\"), \"r\"); invisible(readLines(p, 0))",
                  "close(p)", "isOpen(p)", "[1] FALSE"});
}
