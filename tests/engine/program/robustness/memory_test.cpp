// Under a cap on the address space, a request the heap cannot meet is the
// error "Unable to obtain requested dynamic memory" (reported in full, not
// as an error during the wrap-up) and the session goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run_vorel.h"

using namespace robust;

TEST(Memory, ExhaustedHeapIsAnErrorAndTheSessionGoesOn) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer reserves its shadow memory, terabytes of address space,
  // when the program starts: no cap on the address space admits it.
  GTEST_SKIP() << "an address-space cap cannot hold a program of the address-checked build";
#endif
  fs::path d = scratch("memcap");
  fs::create_directories(d / ".Data");
  address_limit_kb = 700000;
  result r = run(d, "x <- as.character(1:5e7)\ncat(\"alive1\\n\")\ny <- rep(\"abc\", 1e8)\ncat(\"alive2\\n\")\n1:3\n");
  address_limit_kb = 0;
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Problem in as.character(1:50000000.): Unable to obtain requested dynamic memory\nalive1\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Unable to obtain requested dynamic memory\nalive2\n[1] 1 2 3\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("wrapup"), std::string::npos) << r.out;
  fs::remove_all(d);
}

// The large requests users meet most: each is an error of its own line,
// the next line runs, and an object whose new value could not be made keeps
// its old one.
TEST(Memory, LargeRequestsAreErrorsOfTheirLine) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "an address-space cap cannot hold a program of the address-checked build";
#endif
  fs::path d = scratch("memlarge");
  fs::create_directories(d / ".Data");
  {
    std::string lines;
    lines.reserve(3 * 15000000);
    for (long k = 0; k < 15000000; k++) lines += "12\n";
    write_file(d / "short.txt", lines);
  }
  struct step {
    const char *code, *error;
  };
  const step steps[] = {
      {"a <- numeric(3e8)", "Unable to obtain requested dynamic memory"},
      {"m <- matrix(0, 3e4, 3e4)", "Cannot allocate 7200000000 bytes"},
      {"y <- sort(runif(6e7))", "Unable to obtain requested dynamic memory"},
      {"p <- paste(1:3e7, \"a\")", "Unable to obtain requested dynamic memory"},
      {"r <- rep(1:10, 3e7)", "Unable to obtain requested dynamic memory"},
      {"c2 <- b %*% b", "Unable to obtain requested dynamic memory"},
      {"z <- scan(\"short.txt\", what = \"\")", "Unable to obtain requested dynamic memory"},
  };
  std::string input = "a <- 1:10\nb <- matrix(1, 4000, 4000)\n";
  for (const step &s : steps) input += std::string(s.code) + "\ncat(\"next\\n\")\n";
  input += "a\ndim(b)\n";
  address_limit_kb = 700000;
  result r = run(d, input);
  // readLines keeps one string a distinct line: a smaller cap for it
  address_limit_kb = 300000;
  result lines = run(d, "a <- 1:3\nx <- readLines(\"short.txt\")\ncat(\"next\\n\")\na\n");
  address_limit_kb = 0;
  EXPECT_EQ(r.status, 0) << r.out;
  size_t at = 0;
  for (const step &s : steps) {
    size_t e = r.out.find(s.error, at);
    ASSERT_NE(e, std::string::npos) << s.code << "\n" << r.out;
    size_t n = r.out.find("\nnext\n", e);
    ASSERT_NE(n, std::string::npos) << s.code << "\n" << r.out;
    EXPECT_EQ(r.out.find('\n', e), n) << s.code << "\n" << r.out;
    at = n + 6;
  }
  EXPECT_EQ(r.out.substr(at), " [1]  1  2  3  4  5  6  7  8  9 10\n[1] 4000 4000\n") << r.out;
  EXPECT_EQ(lines.status, 0) << lines.out;
  EXPECT_EQ(lines.out, "Problem: Unable to obtain requested dynamic memory\nnext\n[1] 1 2 3\n");
  fs::remove_all(d);
}

// Releasing a frame of many blocks gives the heap back to the system in a
// few large steps, not a page or two per block freed (each a break call, a
// TLB flush on every processor and a split huge page; tens of thousands of
// them made releasing a large heap slow, near a memory cap above all).
TEST(Memory, ReleasedStorageGoesBackInLargeSteps) {
  ASSERT_EQ(std::system("command -v strace > /dev/null 2>&1"), 0)
      << "strace is not installed (scripts/install-deps --tests)";
  // A machine that forbids tracing (a container without ptrace) cannot
  // count the calls: that is the machine, not a missing tool.
  if (std::system("strace -o /dev/null true > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace may not trace here";
  fs::path d = scratch("trim");
  fs::create_directories(d / ".Data");
  // three million strings, released once with a function's frame and once
  // with the task that made them: some 200 MB of blocks each time
  write_file(d / "in.S",
             "f <- function() { x <- as.character(1:3e6); 1 }\nf()\n"
             "x <- as.character(1:3e6)\nx <- 0\ncat(\"done\\n\")\n");
  std::string cmd = "cd '" + d.string() + "' && SHOME='" + (build_dir() / "shome").string() +
                    "' HOME='" + d.string() + "' strace -f -qq -e trace=brk -o brk.txt '" +
                    (build_dir() / "Vorel").string() + "' < in.S > out.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(read_file(d / "out.txt"), "[1] 1\ndone\n");
  std::string trace = read_file(d / "brk.txt");
  long calls = 0;
  for (size_t p = trace.find("brk("); p != std::string::npos; p = trace.find("brk(", p + 1)) calls++;
  // the heap grows and shrinks in steps of tens of megabytes: a few dozen
  // calls at most (the old trimming made several thousand here)
  EXPECT_GT(calls, 0) << trace.substr(0, 2000);
  EXPECT_LT(calls, 200) << calls << " break calls";
  fs::remove_all(d);
}
