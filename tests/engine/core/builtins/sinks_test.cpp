// Output sinks: nested sinks to files restore standard output in order.
#include <unistd.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/builtins/sinks.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/startup.h"

namespace {

// Reads the whole file at once. A file that cannot be opened gives an empty string, which then
// fails the comparison with the expected text.
std::string slurp(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Sinks, NestedSinksRestoreInOrder) {
  S_init(0, nullptr);
  // The process id keeps test processes that run at the same time from writing to the same files.
  std::string a = testing::TempDir() + "vorel_sink_a_" + std::to_string(getpid()) + ".txt",
              b = testing::TempDir() + "vorel_sink_b_" + std::to_string(getpid()) + ".txt";
  s_int zero = 0, count = -1;
  EXPECT_EQ(S_sink_num(&count), 0);
  char *pa = a.data(), *pb = b.data();
  S_sink(&pa, &zero, &zero);
  EXPECT_EQ(S_sink_num(&count), 1);
  S_newio_fprintf(S_newio_stdout, "one\n");
  S_sink(&pb, &zero, &zero);
  S_newio_fprintf(S_newio_stdout, "two\n");
  char empty[] = "";
  char *pe = empty;
  // An empty path closes the innermost sink only, so "three" goes to the first file again.
  S_sink(&pe, &zero, &zero);
  S_newio_fprintf(S_newio_stdout, "three\n");
  S_sink(&pe, &zero, &zero);
  EXPECT_EQ(S_sink_num(&count), 0);
  // The files are read after both sinks are closed. The first has a gap where "two" went to the
  // second.
  EXPECT_EQ(slurp(a), "one\nthree\n");
  EXPECT_EQ(slurp(b), "two\n");
  S_sink(&pe, &zero, &zero);  // warns: nothing to close
  char bad[] = "/nonexistent-dir/x";
  char *pbad = bad;
  // A sink that cannot be opened must not be counted, so the depth stays 0.
  EXPECT_THROW(S_sink(&pbad, &zero, &zero), s_unwind);
  EXPECT_EQ(S_sink_num(&count), 0);
  std::remove(a.c_str());
  std::remove(b.c_str());
}

}  // namespace
