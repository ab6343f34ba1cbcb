// Attaching and detaching chapters from the prompt: whole sessions of the
// engine run in a scratch directory holding chapters, their output
// compared with what the session should print.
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
std::string session(const fs::path &wd, const std::string &input) {
  std::ofstream(wd / "input.S") << input;
  std::string cmd = "cd '" + wd.string() + "' && env -i SHOME='" + (build_dir() / "shome").string() +
                    "' HOME='" + wd.string() + "' PATH=/usr/bin:/bin timeout 60 '" +
                    (build_dir() / "Vorel").string() + "' < input.S > output.txt 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(wd / "output.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Boots the chapter at dir from its "all.Sdata", as the library build
// does; returns the engine's output, and checks its exit status.
std::string boot(const fs::path &dir, int status = 0) {
  std::string cmd = "cd '" + dir.string() + "' && env -i SHOME='" + (build_dir() / "shome").string() +
                    "' HOME='" + dir.string() + "' PATH=/usr/bin:/bin BOOTING_S=1 timeout 60 '" +
                    (build_dir() / "Vorel").string() + "' < /dev/null > boot.txt 2>&1";
  int rc = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == status) << "status " << rc;
  std::ifstream in(dir / "boot.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Scratch {
  fs::path dir;
  Scratch() {
    dir = fs::temp_directory_path() / ("vorel_attach_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
};

}  // namespace

TEST(AttachSession, ChapterAtPositionTwoThenDetached) {
  ASSERT_TRUE(fs::exists(build_dir() / "Vorel")) << "no engine program in " << build_dir();
  Scratch s;
  fs::create_directories(s.dir / "ch" / ".Data");
  std::string out = session(s.dir,
                            "attach(\"ch\", pos = 1)\n"
                            "a <- attach(\"ch\")\n"
                            "search()\n"
                            "assign(\"y\", \"in ch\", where = 2)\n"
                            "get(\"y\")\n"
                            "find(\"y\")\n"
                            "b <- attach(\"ch\", name = \"other\")\n"
                            "length(search())\n"
                            "get(\"y\", where = \"ch\")\n"
                            "exists(\"y\", where = a)\n"
                            "detach(a)\n"
                            "exists(\"y\")\n"
                            "detach(a)\n");
  // (the session has no working data: it is told so at its start)
  EXPECT_EQ(out,
            "Warning: no working data defined (!); using \"$S_TMPDIR\" for output\n"
            "Problem in attach(\"ch\", pos = 1): Cannot attach SV3 database ch in position 1 (no __Meta subdirectory)\n"
            "Use convertOldLibrary to convert databases\n"
            "[1] \"<Temporary Working Data>\" \"ch\"                      \n"
            "[3] \"tovan\"                    \"stat\"                    \n"
            "[5] \"data\"                     \"main\"                    \n"
            "[1] \"in ch\"\n"
            "[1] \"ch\"\n"
            "Warning messages:\n"
            "  directory \"ch\" already attached as \"other\" in: attach(\"ch\", name = \"other\")\n"
            "[1] 6\n"
            "[1] \"in ch\"\n"
            "[1] TRUE\n"
            "[1] FALSE\n"
            "Warning messages:\n"
            "  attached database \"ch\" no longer attached in: detach(a)\n");
  // the object file is in the chapter's data directory
  EXPECT_TRUE(fs::exists(s.dir / "ch" / ".Data" / "y"));
}

TEST(AttachSession, ChapterAttachedAsWorkingDataReceivesCommits) {
  ASSERT_TRUE(fs::exists(build_dir() / "Vorel")) << "no engine program in " << build_dir();
  Scratch s;
  fs::create_directories(s.dir / "ch2" / ".Data" / "__Meta");
  std::string out = session(s.dir,
                            "attach(\"ch2\", pos = 1)\n"
                            "search()[1:2]\n"
                            "x <- 5\n"
                            "objects()\n"
                            "exists(\"x\", where = 2)\n"
                            "detach(1)\n"
                            "search()[1]\n");
  EXPECT_EQ(out,
            "Warning: no working data defined (!); using \"$S_TMPDIR\" for output\n"
            "[1] \"ch2\"                      \"<Temporary Working Data>\"\n"
            "[1] \"x\"\n"
            "[1] FALSE\n"
            "[1] \"<Temporary Working Data>\"\n");
  EXPECT_TRUE(fs::exists(s.dir / "ch2" / ".Data" / "x"));
  // a second session reads the committed object back from the chapter
  out = session(s.dir, "attach(\"ch2\")\nget(\"x\", where = 2)\n");
  EXPECT_EQ(out, "Warning: no working data defined (!); using \"$S_TMPDIR\" for output\n" "[1] 5\n");
}

TEST(AttachSession, MappedNameLivesAcrossSessionsUntilRemoved) {
  ASSERT_TRUE(fs::exists(build_dir() / "Vorel")) << "no engine program in " << build_dir();
  Scratch s;
  fs::create_directories(s.dir / ".Data");
  EXPECT_EQ(session(s.dir, "assign(\"a/b\", 1, where = 1)\n"), "");
  std::ifstream map(s.dir / ".Data" / "___nonfile");
  std::stringstream text;
  text << map.rdbuf();
  EXPECT_EQ(text.str(), "\"a/b\"\n\"__1\"\n");
  EXPECT_TRUE(fs::exists(s.dir / ".Data" / "__1"));
  EXPECT_EQ(session(s.dir, "get(\"a/b\")\nfind(\"a/b\", numeric = T)\nrm(list = \"a/b\")\n"), "[1] 1\n[1] 1\n");
  EXPECT_FALSE(fs::exists(s.dir / ".Data" / "__1"));
  EXPECT_EQ(session(s.dir, "exists(\"a/b\")\nobjects()\n"), "[1] FALSE\ncharacter(0)\n");
}

TEST(AttachSession, ModifiedListDatabaseIsSavedWhenDetached) {
  ASSERT_TRUE(fs::exists(build_dir() / "Vorel")) << "no engine program in " << build_dir();
  Scratch s;
  std::string out = session(s.dir,
                            "attach(list(a = 1, b = \"two\"), name = \"lst\")\n"
                            "assign(\"c3\", 3, where = \"lst\")\n"
                            "remove(\"a\", where = \"lst\")\n"
                            "detach(\"lst\")\n"
                            "x <- get(objects()[1])\n"
                            "x$b\n"
                            "x$c3\n"
                            "length(x)\n"
                            "attach(list(k = 1), name = \"unchanged\")\n"
                            "detach(\"unchanged\")\n"
                            "length(objects())\n");
  // the warning of a session without working data, "Database <slot + 1>
  // saved as ".Save.lst.<slot>"", then the saved list
  const std::string warning = "Warning: no working data defined (!); using \"$S_TMPDIR\" for output\n";
  ASSERT_EQ(out.substr(0, warning.size()), warning);
  out = out.substr(warning.size());
  long slot = -1, number = -1;
  ASSERT_EQ(std::sscanf(out.c_str(), "Database %ld saved as \".Save.lst.%ld\"", &number, &slot), 2) << out;
  EXPECT_EQ(number, slot + 1);
  std::string rest = out.substr(out.find('\n') + 1);
  EXPECT_EQ(rest, "[1] \"two\"\n[1] 3\n[1] 2\n[1] 2\n");
}

// A chapter booted from a dump that holds an object twice keeps the later
// value, as a restore into the working data would, and its objects table
// agrees with itself: no warning at the attach, the same value after a
// detach and an attach and in a new session.
TEST(AttachSession, BootedChapterWithAnObjectDumpedTwiceKeepsTheLaterValue) {
  ASSERT_TRUE(fs::exists(build_dir() / "Vorel")) << "no engine program in " << build_dir();
  Scratch s;
  fs::path ch = s.dir / "booted";
  fs::create_directories(ch / ".Data" / "__Meta");
  std::ofstream(ch / "all.Sdata") << "## Dump S Version 4 Dump ##\n"
                                     "x\nnumeric\nnumeric\n1\n1.5\n"
                                     "y\ncharacter\ncharacter\n1\nwy\n"
                                     "x\nnumeric\nnumeric\n1\n2.5\n";
  EXPECT_EQ(boot(ch), "S datasets booted\n");
  const std::string no_data = "Warning: no working data defined (!); using \"$S_TMPDIR\" for output\n";
  std::string out = session(s.dir,
                            "attach(\"booted\")\n"
                            "x\n"
                            "y\n"
                            "objects(where = 2)\n"
                            "detach(\"booted\")\n"
                            "attach(\"booted\")\n"
                            "x\n");
  EXPECT_EQ(out, no_data + "[1] 2.5\n[1] \"wy\"\n[1] \"x\" \"y\"\n[1] 2.5\n");
  EXPECT_EQ(session(s.dir, "attach(\"booted\")\nx\n"), no_data + "[1] 2.5\n");
}

// Attaches that fail under options(warn = 2) once the chapter's packed
// file is mapped (here: its name is another database's) leave no mapping
// of it in the session, however many times they are tried.
TEST(AttachSession, AttachesFailingUnderWarnTwoKeepNoMapping) {
  ASSERT_TRUE(fs::exists(build_dir() / "Vorel")) << "no engine program in " << build_dir();
  Scratch s;
  fs::path ch = s.dir / "packed";
  fs::create_directories(ch / ".Data" / "__Meta");
  fs::create_directories(s.dir / "plain" / ".Data" / "__Meta");
  std::ofstream(ch / "all.Sdata") << "## Dump S Version 4 Dump ##\nz\nnumeric\nnumeric\n1\n3\n";
  EXPECT_EQ(boot(ch), "S datasets booted\n");
  std::string input = "attach(\"plain\", name = \"taken\")\noptions(warn = 2)\n"
                      "mapped <- function() length(grep(\"packed/.Data/__Objects\", readLines(\"/proc/self/maps\")))\n";
  // each failure is a task of its own, with a task that succeeds between
  // (a session ends after many failed tasks in a row)
  for (int i = 0; i < 30; i++) input += "attach(\"packed\", name = \"taken\")\nmapped()\n";
  input += "attach(\"packed\")\nz\nmapped()\n";
  std::string out = session(s.dir, input);
  std::string failure = "Problem in attach(\"packed\", name = \"taken\"): (warning converted to error) a database "
                        "with name \"taken\" already in search list: access by where=\"taken\" may not work\n\n";
  std::string expected = "Warning: no working data defined (!); using \"$S_TMPDIR\" for output\n";
  for (int i = 0; i < 30; i++) expected += failure + "[1] 0\n";
  expected += "[1] 3\n[1] 1\n";
  EXPECT_EQ(out, expected);
}

// A dump the boot cannot read ends the session with its error and a
// status of 1 (it ended by an abort), and leaves no packed file.
TEST(AttachSession, BootOfADumpWithABadFieldEndsTheSession) {
  ASSERT_TRUE(fs::exists(build_dir() / "Vorel")) << "no engine program in " << build_dir();
  Scratch s;
  fs::path ch = s.dir / "bad";
  fs::create_directories(ch / ".Data" / "__Meta");
  std::ofstream(ch / "all.Sdata") << "## Dump S Version 4 Dump ##\n"
                                     "x\nnumeric\nnumeric\n1\n1.5\n"
                                     "y\ninteger\ninteger\n1\nabc\n";
  EXPECT_EQ(boot(ch, 1),
            "Problem: in reading integer data: bad field at line 11\n"
            "Terminating S Session: S datasets not booted\n");
  EXPECT_FALSE(fs::exists(ch / ".Data" / "__Objects"));
}

// A list database changed and still attached when the session ends is
// saved as a detach saves it: committed to the working data under
// ".Save.<name>.<slot>", read back by the next session.  One left
// unchanged is not saved.  The end of the input ends the session as q()
// does.
TEST(AttachSession, ModifiedListDatabaseIsSavedAtTheSessionsEnd) {
  ASSERT_TRUE(fs::exists(build_dir() / "Vorel")) << "no engine program in " << build_dir();
  for (const char *end : {"q()\n", ""}) {
    Scratch s;
    fs::create_directories(s.dir / ".Data");
    std::string out = session(s.dir,
                              "attach(list(a = 1, b = \"two\"), name = \"lst\")\n"
                              "assign(\"c3\", 3, where = \"lst\")\n"
                              "attach(list(k = 1), name = \"unchanged\")\n" +
                                  std::string(end));
    long slot = -1, number = -1;
    ASSERT_EQ(std::sscanf(out.c_str(), "Database %ld saved as \".Save.lst.%ld\"\n", &number, &slot), 2) << out;
    EXPECT_EQ(number, slot + 1);
    EXPECT_EQ(out, "Database " + std::to_string(number) + " saved as \".Save.lst." + std::to_string(slot) + "\"\n");
    std::string saved = ".Save.lst." + std::to_string(slot);
    EXPECT_TRUE(fs::exists(s.dir / ".Data" / saved));
    EXPECT_EQ(session(s.dir, "objects()\nx <- get(objects()[1])\nx$b\nx$c3\nnames(x)\n"),
              "[1] \"" + saved + "\"\n[1] \"two\"\n[1] 3\n[1] \"a\"  \"b\"  \"c3\"\n");
  }
}
