// The working database of a session run in a directory with ".Data": what
// is assigned at the prompt is committed as an object file there and read
// back through the search list by the next session.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path build_dir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

// Runs Vorel in wd with the input; returns standard output and error.
std::string run_in(const fs::path &wd, const std::string &input) {
  {
    std::ofstream(wd / "input.txt") << input;
  }
  std::string cmd = "cd '" + wd.string() + "' && env -i SHOME='" + (build_dir() / "shome").string() +
                    "' HOME='" + wd.string() + "' PATH=/usr/bin:/bin timeout 60 '" +
                    (build_dir() / "Vorel").string() + "' < input.txt > output.txt 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(wd / "output.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(WorkingDatabase, AssignedObjectIsAFileReadBackInTheNextSession) {
  fs::path wd = fs::temp_directory_path() / ("vorel_db_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  EXPECT_EQ(run_in(wd, "x <- 1:3\n"), "");
  EXPECT_TRUE(fs::exists(wd / ".Data" / "x"));
  // the library's definitions are not the user's
  EXPECT_FALSE(fs::exists(wd / ".Data" / "sum"));
  // read back from the object file alone
  fs::remove(wd / ".Data" / "session.Sdata");
  EXPECT_EQ(run_in(wd, "x\n"), "[1] 1 2 3\n");
  fs::remove_all(wd);
}

// A function .First in the working data runs at the start of each later
// session (through the site's S.init); one that fails is reported as an
// error of the initialisation and the session goes on; a .First that is no
// function is left alone.
TEST(WorkingDatabase, FirstFunctionRunsAtTheStartOfTheNextSession) {
  fs::path wd = fs::temp_directory_path() / ("vorel_first_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  std::string init = (build_dir() / "shome" / "S.init").string();
  EXPECT_EQ(run_in(wd, ".First <- function() cat(\"hello\\n\")\nz <- 5\n"), "");
  EXPECT_EQ(run_in(wd, "z\n"), "hello\n[1] 5\n");
  EXPECT_EQ(run_in(wd, ".First <- function() stop(\"boom\")\n"), "hello\n");
  EXPECT_EQ(run_in(wd, "z\n"),
            "Problem in .First(): boom\nError during initialization (file \"" + init + "\")\n[1] 5\n");
  EXPECT_EQ(run_in(wd, ".First <- 3\n"),
            "Problem in .First(): boom\nError during initialization (file \"" + init + "\")\n");
  EXPECT_EQ(run_in(wd, "z\n"), "[1] 5\n");
  // an object file .First that cannot be read is reported, not passed over
  std::ofstream(wd / ".Data" / ".First") << "not an object\n";
  EXPECT_EQ(run_in(wd, "z\n"), "Problem: Not an S object: ./.Data/.First\nError during initialization (file \"" +
                                    init + "\")\n[1] 5\n");
  fs::remove_all(wd);
}

// A .Last whose object file cannot be read: its error unwound past the
// quit, and each new attempt to quit met it again, 22 messages and "Too
// many errors/signals in a row".  It now ends the session once, as an error
// in .Last does, with status 1; what the session assigned is kept.
TEST(WorkingDatabase, DamagedLastEndsTheSessionOnce) {
  fs::path wd = fs::temp_directory_path() / ("vorel_last_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  std::ofstream(wd / ".Data" / ".Last") << "not an object\n";
  std::ofstream(wd / "input.txt") << "y <- 4\n";
  std::string cmd = "cd '" + wd.string() + "' && env -i SHOME='" + (build_dir() / "shome").string() + "' HOME='" +
                    wd.string() + "' PATH=/usr/bin:/bin timeout 60 '" + (build_dir() / "Vorel").string() +
                    "' < input.txt > output.txt 2>&1";
  int st = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  std::ifstream in(wd / "output.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(),
            "Problem: Not an S object: ./.Data/.Last\nTerminating S Session: Error in wrapup expression\n");
  fs::remove(wd / ".Data" / ".Last");
  EXPECT_EQ(run_in(wd, "y\n"), "[1] 4\n");
  fs::remove_all(wd);
}
