// sleep() and signals: an interrupt ends a sleep at once, whether it comes
// during the wait or just before it begins, and a sleep with no signal
// lasts as long as it was asked to.  data.dump and data.put: a write that
// fails is reported as the failed write it is, and a file that existed is
// left as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "run_vorel.h"

using namespace robust;
using clk = std::chrono::steady_clock;

namespace {
double seconds_since(clk::time_point t) { return std::chrono::duration<double>(clk::now() - t).count(); }

size_t count_of(const std::string &s, const std::string &what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) n++;
  return n;
}
}  // namespace

TEST(Sleep, LastsAsLongAsAskedWithNoSignal) {
  fs::path d = scratch("sleep_len");
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {}, "cat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n"));
  struct {
    const char *call;
    double want;
  } cases[] = {{"sleep(1)", 1.0}, {"sleep(c(0, 1300000))", 1.3}, {"sleep(c(0.4, 200000))", 0.2},
               {"sleep(c(0, 2500))", 0.0025}, {"sleep(0)", 0.0}};
  int k = 0;
  for (auto &c : cases) {
    SCOPED_TRACE(c.call);
    std::string tag = "done" + std::to_string(k++) + "\n";
    auto t = clk::now();
    e.send(std::string("print(") + c.call + "); cat(\"" + tag.substr(0, tag.size() - 1) + "\\n\")\n");
    ASSERT_TRUE(e.wait_for(tag, 30)) << e.got;
    double took = seconds_since(t);
    EXPECT_GE(took, c.want);
    EXPECT_LT(took, c.want + 2.0);
  }
  result r = e.finish(30);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count_of(r.out, "[1] TRUE\n"), 5u) << r.out;
  EXPECT_EQ(r.out.find("error return"), std::string::npos) << r.out;
  fs::remove_all(d);
}

// An interrupt sent well inside a long sleep ends it at once as an
// interrupt (no warning about the wait), and the session goes on.
TEST(Sleep, InterruptDuringASleepEndsItAtOnce) {
  fs::path d = scratch("sleep_int");
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {}, "cat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n"));
  e.send("f <- function() { on.exit(cat(\"left\\n\")); cat(\"asleep\\n\"); sleep(60); cat(\"woke\\n\") }\n"
         "f()\n");
  ASSERT_TRUE(e.wait_for("asleep\n"));
  usleep(400 * 1000);
  auto sent = clk::now();
  e.signal(SIGINT);
  ASSERT_TRUE(e.wait_for("Interrupt", 20)) << e.got;
  EXPECT_LT(seconds_since(sent), 5.0);
  e.send("cat(\"alive\\n\")\n");
  result r = e.finish(30);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("left\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("woke"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("error return from select"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("alive\n"), std::string::npos) << r.out;
  fs::remove_all(d);
}

// Interrupts sent at once and after short delays of 0-3 ms once the line
// that sleeps is running land around the start of the wait, just before
// it too: each ends its sleep of a minute within seconds.
// The cat and the sleep are braced into one task: as two tasks on one line,
// an interrupt landing between them would end the cat's task, and the sleep
// would then run its whole length.
TEST(Sleep, InterruptAroundTheStartOfASleepIsAnswered) {
  fs::path d = scratch("sleep_storm");
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {}, "cat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n"));
  const int rounds = 24;
  for (int i = 0; i < rounds; i++) {
    SCOPED_TRACE(i);
    e.send("{ cat(\"s\\n\"); sleep(60) }\ncat(\"ok\\n\")\n");
    ASSERT_TRUE(e.wait_for_count("s\n", static_cast<size_t>(i + 1), 30)) << e.got;
    usleep(static_cast<useconds_t>((i % 8) * 400));
    auto sent = clk::now();
    e.signal(SIGINT);
    ASSERT_TRUE(e.wait_for_count("ok\n", static_cast<size_t>(i + 1), 30)) << e.got;
    EXPECT_LT(seconds_since(sent), 10.0);
  }
  result r = e.finish(30);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count_of(r.out, "Interrupt"), static_cast<size_t>(rounds)) << r.out;
  EXPECT_EQ(r.out.find("error return from select"), std::string::npos) << r.out;
  fs::remove_all(d);
}

// An interrupt recorded just before the wait begins: it lands while a
// loaded routine computes the sleep's length (code with no safe point, where
// the first interrupt is only recorded), so the next test of it is the
// sleep's own.  The sleep (of as many seconds as the routine counted) ends
// at once.
TEST(Sleep, InterruptRecordedJustBeforeASleepEndsIt) {
  fs::path d = scratch("sleep_before");
  fs::create_directories(d / ".Data");
  std::string lib = (build_dir() / "fixtures" / "libfixffi.so").string();
  engine e = start(d, {}, {}, "z <- dyn.load(\"" + lib + "\")\ncat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n"));
  e.send("{ cat(\"spin\\n\"); sleep(.C(\"fixspin\", 3e8)) }\ncat(\"after\\n\")\n");
  ASSERT_TRUE(e.wait_for("spin\n"));
  usleep(200 * 1000);
  e.signal(SIGINT);
  ASSERT_TRUE(e.wait_for("after\n", 30)) << e.got;
  result r = e.finish(30);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Interrupt"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("error return from select"), std::string::npos) << r.out;
  fs::remove_all(d);
}

// A termination request during a sleep ends the session cleanly and soon.
TEST(Sleep, TerminationRequestDuringASleepEndsTheSession) {
  fs::path d = scratch("sleep_term");
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {}, "cat(\"ready\\n\")\n");
  ASSERT_TRUE(e.wait_for("ready\n"));
  e.send("cat(\"asleep\\n\"); sleep(60)\n");
  ASSERT_TRUE(e.wait_for("asleep\n"));
  usleep(300 * 1000);
  auto sent = clk::now();
  e.signal(SIGTERM);
  result r = e.finish(30);
  EXPECT_LT(seconds_since(sent), 10.0);
  EXPECT_NE(r.status, 128 + SIGKILL) << r.out;
  EXPECT_EQ(r.out.find("error return from select"), std::string::npos) << r.out;
  fs::remove_all(d);
}

namespace {
// Runs the engine on input with files limited to limit bytes (a write past
// it fails with "File too large" instead of stopping the process).
result run_with_file_limit(const fs::path &d, const std::string &input, rlim_t limit) {
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct sigaction ign = {}, prev;
  ign.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ign, &prev);
  struct rlimit rl = {limit, old.rlim_max};
  setrlimit(RLIMIT_FSIZE, &rl);
  engine e = start(d, {}, {}, input);
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &prev, nullptr);
  return e.finish(60);
}
}  // namespace

// A dump that cannot be written whole leaves the old file as it was and no
// temporary beside it, and says that the write failed and why; a new file
// that could not be written whole is not left behind.
TEST(DataDump, FailedWriteKeepsTheOldFile) {
  fs::path d = scratch("dump_full");
  fs::create_directories(d / ".Data");
  // big is stored by a session without the limit: under it, its own
  // commit would fail and the session would not have it
  result stored = start(d, {}, {}, "big <- as.list(1:20000)\n").finish(60);
  ASSERT_EQ(stored.status, 0) << stored.out;
  result r = run_with_file_limit(d,
                                 "small <- 1:3\n"
                                 "data.dump(\"small\", \"old.dump\")\n"
                                 "data.put(small, \"old.put\")\n"
                                 "cat(\"kept\\n\")\n"
                                 "data.dump(\"big\", \"old.dump\")\n"
                                     "data.put(big, \"old.put\")\n"
                                     "data.put(big, \"new.put\")\n"
                                     "data.dump(\"big\", \"new.dump\")\n"
                                     "identical(data.get(\"old.put\"), small)\n"
                                     "data.restore(\"old.dump\")\n"
                                     "small\n"
                                     "data.put(small, \"old.put\")\n"
                                     "identical(data.get(\"old.put\"), small)\n",
                                 64 * 1024);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string msg = ": File too large\n";
  EXPECT_NE(r.out.find("Problem in data.dump(\"big\", \"old.dump\"): flushing buffer on file connection \"old.dump\"" + msg),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Problem in data.put(big, \"old.put\"): flushing buffer on file connection \"old.put\"" + msg),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Problem in data.put(big, \"new.put\"): flushing buffer on file connection \"new.put\"" + msg),
            std::string::npos)
      << r.out;
  EXPECT_EQ(count_of(r.out, "[1] TRUE\n"), 2u) << r.out;
  EXPECT_NE(r.out.find("[1] 1 2 3\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Failed to open"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(d / "new.put"));
  EXPECT_FALSE(fs::exists(d / "new.dump"));
  // nothing but the two old files (and the working data) in the directory
  int others = 0;
  for (auto &entry : fs::directory_iterator(d)) {
    std::string n = entry.path().filename().string();
    if (n != ".Data" && n != "old.dump" && n != "old.put") {
      ADD_FAILURE() << "left behind: " << n;
      others++;
    }
  }
  EXPECT_EQ(others, 0);
  fs::remove_all(d);
}

// A dump that replaces a file keeps what the file was: its permissions, a
// symbolic link to it (the file it names gets the dump), a second name of
// it (written in place, so both names show the dump); a device is written
// to as before.
TEST(DataDump, ReplacedFileKeepsItsModeAndLinks) {
  fs::path d = scratch("dump_links");
  fs::create_directories(d / ".Data");
  fs::create_directories(d / "sub");
  write_file(d / "sub" / "target", "old\n");
  fs::permissions(d / "sub" / "target", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(fs::path("sub") / "target", d / "link");
  write_file(d / "first", "old\n");
  fs::create_hard_link(d / "first", d / "second");
  result r = run(d,
                 "x <- c(a = 1.5, b = 2)\n"
                 "data.put(x, \"link\")\n"
                 "data.dump(\"x\", \"first\")\n"
                 "data.put(x, \"/dev/null\")\n"
                 "identical(data.get(\"link\"), x)\n"
                 "rm(x)\n"
                 "data.restore(\"second\")\n"
                 "x\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "[1] TRUE\n   a   b \n 1.5 2.0\n") << r.out;
  EXPECT_TRUE(fs::is_symlink(d / "link"));
  EXPECT_EQ(fs::status(d / "sub" / "target").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(read_file(d / "first"), read_file(d / "second"));
  EXPECT_NE(read_file(d / "first"), "old\n");
  EXPECT_EQ(fs::hard_link_count(d / "first"), 2u);
  int entries = 0;
  for (auto &entry : fs::directory_iterator(d / "sub")) {
    (void)entry;
    entries++;
  }
  EXPECT_EQ(entries, 1);
  fs::remove_all(d);
}
