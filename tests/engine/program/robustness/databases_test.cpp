// Several sessions on one working database, and what a killed session
// leaves behind there.
#include <gtest/gtest.h>

#include <unistd.h>

#include "run_vorel.h"

using namespace robust;

namespace {

// Assignments of n objects named prefix/i, each written at once.
std::string writes(const std::string &prefix, int n) {
  std::string s;
  for (int i = 1; i <= n; i++)
    s += "assign(\"" + prefix + "/" + std::to_string(i) + "\", \"" + prefix + std::to_string(i) +
         "\", where = 1)\n";
  return s;
}

}  // namespace

// Two sessions at once store objects whose names need generated file names
// (recorded in "___nonfile"): every object survives with its own value.
TEST(SharedDatabase, GeneratedFileNamesOfTwoWriters) {
  fs::path d = scratch("nonfile");
  fs::create_directories(d / ".Data");
  // both started and waiting at their prompts before either gets its work
  engine a = start(d, {}, {}, "cat(\"ready\\n\")\n");
  engine b = start(d, {}, {}, "cat(\"ready\\n\")\n");
  ASSERT_TRUE(a.wait_for("ready\n"));
  ASSERT_TRUE(b.wait_for("ready\n"));
  a.send(writes("a", 60) + "cat(\"a done\\n\")\n");
  b.send(writes("b", 60) + "cat(\"b done\\n\")\n");
  result ra = a.finish(), rb = b.finish();
  EXPECT_EQ(ra.out, "ready\na done\n");
  EXPECT_EQ(rb.out, "ready\nb done\n");
  // every object under its own name with its own value
  std::string check =
      "x <- objects()\n"
      "for(p in c(\"a\", \"b\", \"c\")) print(length(x[substring(x, 1, 2) == paste(p, \"/\", sep = \"\")]))\n"
      "bad <- 0\n"
      "for(p in c(\"a\", \"b\", \"c\")) for(i in 1:60) {\n"
      "  n <- paste(p, i, sep = \"/\")\n"
      "  if(exists(n) && get(n) != paste(p, i, sep = \"\")) bad <- bad + 1\n"
      "}\n"
      "bad\n";
  result r = run(d, check);
  EXPECT_EQ(r.out, "[1] 60\n[1] 60\n[1] 0\n[1] 0\n");
  // one session removes while the other stores new names
  a = start(d, {}, {}, "cat(\"ready\\n\")\n");
  b = start(d, {}, {}, "cat(\"ready\\n\")\n");
  ASSERT_TRUE(a.wait_for("ready\n"));
  ASSERT_TRUE(b.wait_for("ready\n"));
  std::string removals;
  for (int i = 1; i <= 60; i += 2) removals += "remove(\"a/" + std::to_string(i) + "\", where = 1)\n";
  a.send(removals);
  b.send(writes("c", 60));
  ra = a.finish();
  rb = b.finish();
  EXPECT_EQ(ra.out, "ready\n");
  EXPECT_EQ(rb.out, "ready\n");
  r = run(d, check);
  EXPECT_EQ(r.out, "[1] 30\n[1] 60\n[1] 60\n[1] 0\n");
  fs::remove_all(d);
}
