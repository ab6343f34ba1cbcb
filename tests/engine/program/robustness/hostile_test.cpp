// The corpus of hostile object files (hostile/corpus, made by
// hostile/make_corpus.py): files that are sound byte by byte but hold
// values no session could have made.  Each is put in a working database
// under the name x and every operation of hostile/operations.S is run on
// it: the session must survive all of them, and the files whose shapes
// the engine relies on are refused when read, with a "Bad object" message.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "run_vorel.h"

using namespace robust;

namespace {

fs::path corpus_dir() { return fs::path(VOREL_TEST_DIR) / "hostile" / "corpus"; }

// Each operation on a line of its own, each followed by a line that
// succeeds: a run of failed tasks would end the session by itself.
std::string operations() {
  std::istringstream in(read_file(fs::path(VOREL_TEST_DIR) / "hostile" / "operations.S"));
  std::string line, out;
  while (std::getline(in, line)) out += line + "\ninvisible()\n";
  return out;
}

// Files whose values can be used after all (a call of a number, a data
// part that is a call, ...): these only have to leave the session alive.
const std::set<std::string> usable = {"call_numeric_function", "data_mode_302", "factor_codes", "name_empty",
                                      "structure_no_data"};

}  // namespace

TEST(HostileObjectFiles, EveryOperationOnEveryFileLeavesTheSessionAlive) {
  std::string ops = operations() + "cat(\"session alive\\n\")\n";
  int files = 0;
  for (const auto &entry : fs::directory_iterator(corpus_dir())) {
    std::string name = entry.path().filename().string();
    fs::path d = scratch("hostile");
    fs::create_directories(d / ".Data");
    fs::copy_file(entry.path(), d / ".Data" / "x");
    result r = run(d, ops, {}, {}, 60);
    files++;
    EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
    EXPECT_NE(r.out.find("session alive\n"), std::string::npos) << name << "\n" << r.out;
    EXPECT_EQ(r.out.find("Terminating"), std::string::npos) << name << "\n" << r.out;
    if (!usable.count(name)) {
      bool refused = r.out.find("Problem: Bad object in file \"./.Data/x\": ") != std::string::npos ||
                     r.out.find("Problem: Error in reading: ") != std::string::npos;
      EXPECT_TRUE(refused) << name << "\n" << r.out.substr(0, 2000);
      // refused at every use: nothing of it was ever printed
      EXPECT_EQ(r.out.find("Problem in print"), std::string::npos) << name << "\n" << r.out.substr(0, 2000);
    }
    fs::remove_all(d);
  }
  EXPECT_GE(files, 30);
}
