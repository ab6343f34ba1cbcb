// Under a cap on the address space, a request the heap cannot meet is the
// error "Unable to obtain requested dynamic memory" (reported in full, not
// as an error during the wrap-up) and the session goes on.
#include <gtest/gtest.h>

#include "run_vorel.h"

using namespace robust;

TEST(Memory, ExhaustedHeapIsAnErrorAndTheSessionGoesOn) {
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
