// The dump and the input file of a reload are files of the session's own,
// created exclusively: a link planted under the dump's name ("__D<pid>") is
// not written through (the session goes on beyond its limit, with the
// error), one under the input file's name ("__I<pid>") is neither written
// through nor read as input.
#include <gtest/gtest.h>

#include "run_vorel.h"

using namespace robust;

namespace {

// Plants the link (ln -s target name<pid>) on its first lines, then
// passes a limit of 60 MB and puts the limit out of the way on the next
// line (so that a reload that could not be made is not tried again), with
// lines after that.  (Each task of a session that holds the list of a
// million takes a second, so the lines are few.)
std::string script(const std::string &target, const std::string &name) {
  std::string s = "pid <- .Call(\"s_get_mainpid\")\n"
                  "system(paste(\"echo precious > victim; echo 'cat(\\\"INJECTED\\\\n\\\")' > evil; \", "
                  "\"ln -s " + target + " " + name + "\", pid, sep = \"\"))\n"
                  "options(memory = 60000000)\n"
                  "x <- as.list(1:1000000)\n"
                  "options(memory = 1e10)\n"
                  "y <- length(x); z <- 2\n"
                  "cat(\"after\", y, z, \"\\n\")\n";
  return s;
}

// The rest of the input ran, nothing was injected, the victim is intact
// and the planted link is still the one link of the reload's names.
void expect_safe(const fs::path &d, const result &r) {
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("after 1000000 2 \n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("INJECTED"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(d / "victim"), "precious\n");
  int names = 0;
  for (auto &entry : fs::directory_iterator(d)) {
    std::string name = entry.path().filename().string();
    if (name.substr(0, 3) != "__D" && name.substr(0, 3) != "__I") continue;
    EXPECT_TRUE(fs::is_symlink(entry.symlink_status())) << name;
    names++;
  }
  EXPECT_EQ(names, 1);
}

}  // namespace

TEST(ReloadFiles, LinkUnderTheDumpsName) {
  fs::path d = scratch("reload_link_dump");
  fs::create_directories(d / ".Data");
  write_file(d / "script.S", script("victim", "__D"));
  engine e = start_on_file(d, d / "script.S");
  result r = e.finish();
  expect_safe(d, r);
  EXPECT_NE(r.out.find("reloading ... Problem: Cannot open dump file \"__D"), std::string::npos) << r.out;
  fs::remove_all(d);
}

TEST(ReloadFiles, LinkUnderTheInputFilesName) {
  // a script file is read on by its position: no input file is made, and
  // the planted one is never read
  fs::path d = scratch("reload_link_input");
  fs::create_directories(d / ".Data");
  write_file(d / "script.S", script("evil", "__I"));
  engine e = start_on_file(d, d / "script.S");
  result r = e.finish();
  expect_safe(d, r);
  EXPECT_NE(r.out.find("reloading ... "), std::string::npos) << r.out;
  fs::remove_all(d);
}

TEST(ReloadFiles, LinkUnderTheInputFilesNameWithPipedInput) {
  // piped input needs the input file: it is not written through the link
  fs::path d = scratch("reload_link_pipe");
  fs::create_directories(d / ".Data");
  engine e = start(d, {}, {}, script("victim", "__I"));
  result r = e.finish();
  expect_safe(d, r);
  EXPECT_NE(r.out.find("Problem: Cannot keep the unread input for the reloaded session (File exists)"),
            std::string::npos)
      << r.out;
  fs::remove_all(d);
}
