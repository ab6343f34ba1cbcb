// A session that passes its memory limit is dumped and started again
// ("-r"); the new process must run the rest of its input.
#include <gtest/gtest.h>

#include "run_vorel.h"

using namespace robust;

namespace {

// Passes a limit of 60 MB on its third line (a list of a million
// components), with more on that line and many lines after it.
std::string script() {
  std::string s = "options(memory = 60000000)\n"
                  "a <- 1\n"
                  "x <- as.list(1:1000000); y <- length(x)\n"
                  "b <- 2\n"
                  "z <- 0\n";
  for (int i = 0; i < 200; i++) s += "z <- z + 1\n";
  s += "cat(\"after\", y, b, z, \"\\n\")\n";
  return s;
}

void expect_all_run(const fs::path &d, const result &r) {
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("reloading ... "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("after 1000000 2 200 \n"), std::string::npos) << r.out;
  result again = run(d, "c(a, length(x), y, b, z)\n");
  EXPECT_EQ(again.out, "[1]       1 1000000 1000000       2     200\n");
}

}  // namespace

TEST(Reload, ScriptFileReadsOnAfterTheReload) {
  fs::path d = scratch("reload_file");
  fs::create_directories(d / ".Data");
  write_file(d / "script.S", script());
  engine e = start_on_file(d, d / "script.S");
  expect_all_run(d, e.finish());
  // nothing of the dump is left behind
  for (auto &entry : fs::directory_iterator(d))
    EXPECT_NE(entry.path().filename().string().substr(0, 3), "__D");
  fs::remove_all(d);
}

TEST(Reload, PipedInputReadsOnAfterTheReload) {
  fs::path d = scratch("reload_pipe");
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {}, script());
  expect_all_run(d, e.finish());
  for (auto &entry : fs::directory_iterator(d)) {
    EXPECT_NE(entry.path().filename().string().substr(0, 3), "__D");
    EXPECT_NE(entry.path().filename().string().substr(0, 3), "__I");
  }
  fs::remove_all(d);
}
