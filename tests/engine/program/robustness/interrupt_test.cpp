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
  e.send("x <- fft(1:1000003)\n");
  usleep(500 * 1000);
  e.signal(SIGINT);
  e.send("cat(\"alive\\n\")\n");
  result r = e.finish(60);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Interrupt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("alive\n"), std::string::npos) << r.out;
  fs::remove_all(d);
}
