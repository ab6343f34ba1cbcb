// Several sessions on one working database, and what a killed session
// leaves behind there.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <sstream>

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

// A session killed while it committed an object leaves its temporary file;
// the next session that opens the database removes the temporaries of
// processes that have ended, even when it only reads, and leaves those of
// running ones.
TEST(SharedDatabase, StaleTemporariesOfEndedSessions) {
  fs::path d = scratch("stale");
  fs::create_directories(d / ".Data");
  pid_t gone = fork();  // a process id that certainly has ended
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  char hex[32];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(gone));
  std::string dead = std::string("___") + hex + "0", dead2 = std::string("___") + hex + "a.12";
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(getpid()));
  std::string live = std::string("___") + hex + "0";
  std::string dead_map = "___nonfile.tmp" + std::to_string(gone);
  for (const std::string &n : {dead, dead2, live, dead_map}) write_file(d / ".Data" / n, "half an object");
  result r = run(d, "exists(\"x\")\n");
  EXPECT_EQ(r.out, "[1] FALSE\n");
  EXPECT_FALSE(fs::exists(d / ".Data" / dead));
  EXPECT_TRUE(fs::exists(d / ".Data" / live));
  r = run(d, "x <- 1\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(d / ".Data" / dead2));
  EXPECT_FALSE(fs::exists(d / ".Data" / dead_map));
  EXPECT_TRUE(fs::exists(d / ".Data" / live));
  EXPECT_TRUE(fs::exists(d / ".Data" / "x"));
  fs::remove_all(d);
}

// A FIFO in the working database under an object's name (or as the
// name-mapping file) is no object: looking it up reports so at once
// instead of waiting for a writer.
TEST(SharedDatabase, FifoUnderAnObjectName) {
  fs::path d = scratch("fifo");
  fs::create_directories(d / ".Data");
  ASSERT_EQ(mkfifo((d / ".Data" / "x").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((d / ".Data" / "___nonfile").c_str(), 0600), 0);
  result r = run(d, "exists(\"x\")\nget(\"x\")\nassign(\"a/b\", 1)\nget(\"a/b\")\ncat(\"alive\\n\")\n", {}, {}, 60);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "[1] FALSE\n"
            "Problem in get(\"x\"): Object \"x\": Not an S object (not a regular file)\n"
            "[1] 1\n"
            "alive\n");
  fs::remove_all(d);
}

// A working ".Data" the session may not write: it works in memory and
// says so, instead of losing every assignment without a word.
TEST(SharedDatabase, ReadOnlyWorkingDataIsAnnounced) {
  fs::path d = scratch("readonly");
  fs::create_directories(d / ".Data");
  fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(d / ".Data", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Permissions do not bind the superuser: it runs the engine as nobody,
  // who must be able to reach the build tree.
  long uid = getuid() == 0 ? 65534 : -1;
  if (uid >= 0) {
    std::string why = unreachable_by(uid, d);
    if (!why.empty()) {
      fs::remove_all(d);
      GTEST_SKIP() << "not run: " << why;
    }
  }
  result r;
  {
    run_as user(uid);
    r = run(d, "x <- 1\nx\n");
  }
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("[1] 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Warning: working data \".Data\" cannot be written (Permission denied): objects assigned "
                       "are kept for this session only\n"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(d / ".Data" / "x"));
  fs::permissions(d / ".Data", fs::perms::owner_all);
  fs::remove_all(d);
}

// The check behind the test above: a directory other users may not enter
// is reported, naming what cannot be reached.
TEST(SharedDatabase, UnreachableTreeIsReported) {
  if (getuid() != 0) GTEST_SKIP() << "only the superuser switches to another user";
  fs::path d = scratch("closed");  // made with mode 700
  std::string why = unreachable_by(65534, d);
  EXPECT_NE(why.find("user 65534 cannot reach /"), std::string::npos) << why;
  fs::remove_all(d);
}

// Sessions killed at random moments while they commit tasks that store and
// remove many objects (large ones, names that need generated file names):
// after each kill the next session starts, and every object holds the
// complete value of one task, the last committed or the one being
// committed, never a mix or a damaged file; no temporary stays behind.
// (bench/db/kill_loop.py runs the same for hundreds of kills.)
TEST(SharedDatabase, KilledWhileCommitting) {
  fs::path d = scratch("killed");
  fs::create_directories(d / ".Data");
  const std::vector<std::string> names = {"v0", "v1", "v2", "a/1", "a/2", "r0", "r1"};
  auto length_of = [](size_t i) { return i == 0 ? 100000 : 50 + static_cast<int>(i); };
  auto task = [&](int g) {
    std::string s = "cat(\"start " + std::to_string(g) + "\\n\")\n{ ";
    for (size_t i = 0; i < names.size(); i++) {
      const std::string &n = names[i];
      if (n[0] == 'r' && g % 3 == 0)
        s += "if(exists(\"" + n + "\", where = 1)) remove(\"" + n + "\", where = 1); ";
      else
        s += "assign(\"" + n + "\", rep(" + std::to_string(g) + ", " + std::to_string(length_of(i)) + ")); ";
    }
    return s + "invisible() }\n";
  };
  const std::string check =
      "invisible((function() for(n in objects(where = 1)) {\n"
      "  v <- get(n, where = 1)\n"
      "  if(is.numeric(v)) cat(n, length(v), min(v), max(v), \"\\n\")\n"
      "})())\n"
      "cat(\"checked\\n\")\n";
  std::srand(12345);
  std::map<std::string, int> last;  // each object's generation after the previous kill
  int gen = 1, cut = 0;
  for (int round = 0; round < 12; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string script;
    for (int j = 0; j < 100; j++) script += task(gen + j);
    engine e = start(d);
    e.send(script);
    usleep(static_cast<useconds_t>(std::rand() % 250000));
    e.signal(SIGKILL);
    result k = e.finish(30);
    int started = gen - 1;  // the last task begun: those before it were committed
    for (size_t p = 0; (p = k.out.find("start ", p)) != std::string::npos; p += 6)
      started = std::max(started, std::atoi(k.out.c_str() + p + 6));
    result r = run(d, check, {}, {}, 60);
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream in(r.out);
    std::string n, line;
    std::map<std::string, int> now;
    while (in >> n && n != "checked") {
      long len;
      double lo, hi;
      in >> len >> lo >> hi;
      size_t i = std::find(names.begin(), names.end(), n) - names.begin();
      ASSERT_LT(i, names.size()) << "unexpected object " << n << "\n" << r.out;
      EXPECT_EQ(len, length_of(i)) << n;
      EXPECT_EQ(lo, hi) << n << " mixes two values";
      int g = static_cast<int>(lo);
      // the value before this round, or of a task begun in it
      bool old = last.count(n) && last[n] == g;
      EXPECT_TRUE(old || (g >= gen && g <= started)) << n << " holds " << g << ", tasks " << gen << " to " << started;
      if (n[0] != 'r' && started > gen) {
        EXPECT_GE(g, started - 1) << n << " lost a committed task";
      }
      now[n] = g;
    }
    EXPECT_EQ(n, "checked") << r.out;
    for (const auto &entry : fs::directory_iterator(d / ".Data")) {
      std::string f = entry.path().filename().string();
      EXPECT_TRUE(f.compare(0, 3, "___") != 0 || f == "___nonfile") << "left behind: " << f;
    }
    if (started < gen + 99) cut++;
    last = now;
    gen = started + 1;
  }
  EXPECT_GT(cut, 0) << "no session was killed before its last task";
  fs::remove_all(d);
}
