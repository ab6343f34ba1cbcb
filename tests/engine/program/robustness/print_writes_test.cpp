// Printing a long list: its lines go out a buffer's worth at a time, as a
// long vector's do, not in a write of their own for each heading, value and
// blank line; the terminal is not asked about once a component; and an
// interrupt stops the print part way, after the components printed so far.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "run_vorel.h"

using namespace robust;

namespace {

long count_of(const std::string &text, const std::string &what) {
  long n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
  return n;
}

// What a list of n NULL components prints.
std::string null_list_text(long n) {
  std::string t;
  for (long i = 1; i <= n; i++) t += "[[" + std::to_string(i) + "]]:\nNULL\n\n";
  return t;
}

}  // namespace

TEST(PrintWrites, LongListGoesOutInFewWrites) {
  ASSERT_EQ(std::system("command -v strace > /dev/null 2>&1"), 0)
      << "strace is not installed (scripts/install-deps --tests)";
  if (std::system("strace -o /dev/null true > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace may not trace here";
  fs::path d = scratch("print_writes");
  fs::create_directories(d / ".Data");
  write_file(d / "in.S", "x <- vector(\"list\", 10000)\nx\ncat(\"done\\n\")\n");
  const std::string want = null_list_text(10000) + "done\n";
  const std::string engine = (build_dir() / "Vorel").string();
  const std::string env = "cd '" + d.string() + "' && SHOME='" + (build_dir() / "shome").string() + "' HOME='" +
                          d.string() + "' ";
  // standard output a file, then a pipe
  const std::string runs[] = {
      env + "strace -f -qq -e trace=write,ioctl -o trace.txt '" + engine + "' < in.S > out.txt 2>&1",
      env + "strace -f -qq -e trace=write,ioctl -o trace.txt '" + engine + "' < in.S 2>&1 | cat > out.txt",
  };
  for (const std::string &cmd : runs) {
    SCOPED_TRACE(cmd);
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(read_file(d / "out.txt"), want);
    std::string trace = read_file(d / "trace.txt");
    // 158,894 bytes: some forty console pieces of 4096 bytes; the printer
    // wrote 30,001 times before, three writes a component
    long writes = count_of(trace, "write(1,");
    EXPECT_GT(writes, 0) << trace.substr(0, 2000);
    EXPECT_LT(writes, 200) << writes << " writes to standard output";
    // it asked whether the input is a terminal once a component (10,012 calls)
    long ioctls = count_of(trace, "ioctl(");
    EXPECT_LT(ioctls, 100) << ioctls << " ioctl calls";
  }
  fs::remove_all(d);
}

// The print is interrupted while its output waits on a full pipe that the
// test does not read: the interrupt is answered at the next component, what
// was printed before it stays whole, and the session goes on.
TEST(PrintWrites, InterruptStopsALongListPartWay) {
  fs::path d = scratch("print_int");
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {}, "x <- vector(\"list\", 200000)\ncat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n"));
  e.send("x\n");
  ASSERT_TRUE(e.wait_for("[[2]]:\n"));
  usleep(300 * 1000);
  e.signal(SIGINT);
  ASSERT_TRUE(e.wait_for("Interrupt\n", 60)) << e.got.substr(e.got.size() > 2000 ? e.got.size() - 2000 : 0);
  e.send("cat(\"alive\\n\")\n");
  result r = e.finish(60);
  EXPECT_EQ(r.status, 0);
  size_t at = r.out.find("Interrupt\n");
  ASSERT_NE(at, std::string::npos);
  // stopped part way (the whole list ends with its 200,000th component) ...
  EXPECT_EQ(r.out.find("[[200000]]:"), std::string::npos) << r.out.substr(at > 200 ? at - 200 : 0, 400);
  // ... at a line's end: the text before the message is the list's first
  // components, the last one whole or, when the interrupt met a write that
  // was waiting on the pipe, with its heading only
  std::string before = r.out.substr(0, at);
  size_t last = before.rfind("[[");
  ASSERT_NE(last, std::string::npos);
  long printed = std::atol(before.c_str() + last + 2);
  auto ends_with = [&](const std::string &tail) {
    return before.size() >= tail.size() && before.compare(before.size() - tail.size(), tail.size(), tail) == 0;
  };
  std::string whole = null_list_text(printed);
  std::string heading = null_list_text(printed - 1) + "[[" + std::to_string(printed) + "]]:\n";
  EXPECT_TRUE(ends_with(whole) || ends_with(heading)) << before.substr(before.size() > 200 ? before.size() - 200 : 0);
  EXPECT_EQ(r.out.substr(at), "Interrupt\nalive\n");
  fs::remove_all(d);
}
