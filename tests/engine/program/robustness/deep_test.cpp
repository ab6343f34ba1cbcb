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
