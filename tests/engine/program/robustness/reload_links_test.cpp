// The dump and the input file of a reload are files of the session's own:
// links planted under their names ("__D<pid>", "__I<pid>") are neither
// written through nor read as input, and the session still reloads and
// runs the rest of its input.
#include <gtest/gtest.h>

#include "run_vorel.h"

using namespace robust;

namespace {

// Plants the links as its first line, then passes a limit of 60 MB on a
// line with more after it, and many lines after that.
std::string script() {
  std::string s = "pid <- .Call(\"s_get_mainpid\")\n"
                  "system(paste(\"echo precious > victim; echo precious > victim2; \", "
                  "\"echo 'cat(\\\"INJECTED\\\\n\\\")' > evil; \", "
                  "\"ln -s victim __D\", pid, \"; ln -s evil __I\", pid, sep = \"\"))\n"
                  "options(memory = 60000000)\n"
                  "x <- as.list(1:1000000); y <- length(x)\n"
                  "z <- 0\n";
  for (int i = 0; i < 200; i++) s += "z <- z + 1\n";
  s += "cat(\"after\", y, z, \"\\n\")\n";
  return s;
}

void expect_safe(const fs::path &d, const result &r) {
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("reloading ... "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("after 1000000 200 \n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("INJECTED"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(d / "victim"), "precious\n");
  EXPECT_EQ(read_file(d / "victim2"), "precious\n");
  // the planted links are left as they were, and nothing of the reload
  // stays behind
  int links = 0;
  for (auto &entry : fs::directory_iterator(d)) {
    std::string name = entry.path().filename().string();
    if (name.substr(0, 3) != "__D" && name.substr(0, 3) != "__I") continue;
    EXPECT_TRUE(fs::is_symlink(entry.symlink_status())) << name;
    links++;
  }
  EXPECT_EQ(links, 2);
}

}  // namespace

TEST(ReloadFiles, PlantedLinksWithAScriptFile) {
  // a script file is read on by its position: no input file is made, and
  // the planted one is never read
  fs::path d = scratch("reload_links_file");
  fs::create_directories(d / ".Data");
  write_file(d / "script.S", script());
  engine e = start_on_file(d, d / "script.S");
  expect_safe(d, e.finish());
  fs::remove_all(d);
}

TEST(ReloadFiles, PlantedLinksWithPipedInput) {
  // piped input is carried in a file, which goes elsewhere
  fs::path d = scratch("reload_links_pipe");
  fs::create_directories(d / ".Data");
  std::string s = script();
  s.replace(s.find("ln -s evil __I"), 14, "ln -s victim2 __I");
  engine e = start(d, {}, {}, s);
  expect_safe(d, e.finish());
  fs::remove_all(d);
}
