// Structures nested more deeply than the stack allows the recursive walks
// to follow (printing, deparsing, copying, combining, writing): each walk
// stops with "Stack overflow" and the session goes on.  The engine runs
// with a 1 MB stack so that a few thousand levels are enough.
#include <gtest/gtest.h>

#include "run_vorel.h"

using namespace robust;

TEST(DeepStructures, RecursiveWalksStopWithStackOverflow) {
  fs::path d = scratch("deep");
  fs::create_directories(d / ".Data");
#ifdef __SANITIZE_ADDRESS__
  stack_limit_kb = 3 * 1024;  // the address sanitizer's frames are about three times as large
#else
  stack_limit_kb = 1024;
#endif
  const char *ops[] = {"print(l)", "x <- deparse(l)", "y <- as.character(l)", "z <- unlist(l)",
                       "m <- l; m[[1]][[1]] <- 1", "identical(l, l)", "data.dump(\"l\", file = \"l.dump\")",
                       "length(c(l, l))"};
  // The structure cannot be stored in the working data ("nested too
  // deeply"), so a task that ends with it bound fails and the next task
  // does not have it: each walk runs in the task that builds the structure.
  std::string input = "mk <- function() {l <- NULL; for (i in 1:5000) l <- list(l); l}\n";
  int n = 0;
  for (const char *op : ops)
    input += "{l <- mk(); " + std::string(op) + "}\ncat(\"alive " + std::to_string(++n) + "\\n\")\n";
  result r = run(d, input);
  stack_limit_kb = 0;
  EXPECT_EQ(r.status, 0);
  for (int k = 1; k <= n; k++)
    EXPECT_NE(r.out.find("alive " + std::to_string(k) + "\n"), std::string::npos) << k << "\n" << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  EXPECT_NE(r.out.find("Problem: Stack overflow (print_"), std::string::npos);
  EXPECT_NE(r.out.find("Problem: Stack overflow (do_deparse)"), std::string::npos);
  EXPECT_EQ(r.out.find("Terminating"), std::string::npos);
  fs::remove_all(d);
}

// Recursion of S functions, through the compiled fast path and the ordinary
// evaluation, and the parse of deeply nested text, on small and large
// stacks: the overflow error or the nesting limit, never a crash, at every
// stack size the program starts with.  Below its minimum the program
// refuses to start and says why.
TEST(DeepStructures, RecursionOnEveryStackSizeTheProgramStartsWith) {
  fs::path d = scratch("deep_rec");
  fs::create_directories(d / ".Data");
#ifdef __SANITIZE_ADDRESS__
  const long scale = 3;
#else
  const long scale = 1;
#endif
  const std::string input =
      "f <- function(n) f(n + 1)\nf(1)\ncat(\"alive 1\\n\")\n"
      "options(expressions = 100000)\nf(1)\ncat(\"alive 2\\n\")\n"
      "g <- function(n) 1 + g(n + 1)\ng(1)\ncat(\"alive 3\\n\")\n"
      "h <- function(n) { if (n > 0) h(n + 1) else 0 }\nh(1)\ncat(\"alive 4\\n\")\n"
      "y <- parse(text = paste(paste(rep(\"(\", 3900), collapse = \"\"), \"1\", "
      "paste(rep(\")\", 3900), collapse = \"\"), sep = \"\"))\ncat(\"alive 5\\n\")\n";
  for (long kb : {128L, 160L, 192L, 256L, 1024L}) {
    stack_limit_kb = kb * scale;
    result r = run(d, input);
    stack_limit_kb = 0;
    std::string tail = r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_EQ(r.status, 0) << kb << " KB\n" << tail;
    for (int k = 1; k <= 5; k++)
      EXPECT_NE(r.out.find("alive " + std::to_string(k) + "\n"), std::string::npos) << kb << " KB, " << k << "\n" << tail;
    EXPECT_NE(r.out.find("Problem: Stack overflow (Eval)"), std::string::npos) << kb << " KB\n" << tail;
    EXPECT_EQ(r.out.find("Terminating"), std::string::npos) << kb << " KB\n" << tail;
  }
  stack_limit_kb = 100;
  result r = run(d, "cat(\"started\\n\")\n");
  stack_limit_kb = 0;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("started"), std::string::npos);
  EXPECT_NE(r.out.find("Vorel: the stack size limit is 100 KB (ulimit -s), below the 128 KB the engine needs"),
            std::string::npos)
      << r.out;
  fs::remove_all(d);
}
