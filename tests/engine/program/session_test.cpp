// The engine program as a user runs it: command line, environment, end of
// input, interrupts and the working data kept between sessions.  Each test
// starts the built Vorel with the built SHOME in a fresh directory.
#include <gtest/gtest.h>

#include <regex>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "start_vorel.h"

namespace fs = std::filesystem;

namespace {

using start_vorel::build_dir;

struct result {
  int status = -1;
  std::string out;  // standard output and standard error, merged
};

// What a session started without working data (no ".Data") is told first.
const std::string no_working_data = "Warning: no working data defined (!); using \"$S_TMPDIR\" for output\n";

// Runs Vorel with the input; `interrupt_after_ms` > 0 sends SIGINT after
// writing `input` (and, with `wait_for`, seeing that text in the output)
// and waiting that long, then writes `more`.  Without an interrupt, `more`
// is written once the output shows the `wait_for` text.
// The folder a session runs in when the test names none: one for this test
// process, removed when it exits.
fs::path default_work_dir() {
  static fs::path *wd = nullptr;
  if (!wd) {
    wd = new fs::path(fs::temp_directory_path() / ("vorel_session_" + std::to_string(getpid())));
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(*wd, ec);
    });
  }
  return *wd;
}

result run(const std::string &input, std::vector<std::string> env, std::vector<std::string> args = {},
           const fs::path &dir = fs::path(), int interrupt_after_ms = 0, const std::string &more = "",
           const std::string &wait_for = "") {
  fs::path wd = dir.empty() ? default_work_dir() : dir;
  fs::create_directories(wd);
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    start_vorel::child_stdio(in, out, wd);
    std::vector<std::string> all = start_vorel::session_env(wd);
    for (auto &e : env) {
      // NAME=value replaces the default of NAME
      size_t eq = e.find('=');
      if (eq != std::string::npos && e[0] != '-')
        std::erase_if(all, [&](const std::string &a) { return a.compare(0, eq + 1, e, 0, eq + 1) == 0; });
      all.push_back(e);
    }
    std::vector<char *> envp;
    for (auto &e : all)
      if (e.rfind("-", 0) != 0) envp.push_back(const_cast<char *>(e.c_str()));
    // "-NAME" removes NAME from the environment
    std::vector<char *> kept;
    for (char *e : envp) {
      bool drop = false;
      for (auto &x : env)
        if (x.rfind("-", 0) == 0 && std::strncmp(e, x.c_str() + 1, x.size() - 1) == 0 && e[x.size() - 1] == '=')
          drop = true;
      if (!drop) kept.push_back(e);
    }
    kept.push_back(nullptr);
    std::string prog = start_vorel::program();
    std::vector<char *> argv = start_vorel::c_strings(args, &prog);
    execve(prog.c_str(), argv.data(), kept.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // An engine that has ended (or was ended by the watchdog) fails the test
  // through its output and status, not by a signal to this program.
  signal(SIGPIPE, SIG_IGN);
  // A watchdog ends a child that never finishes, so a fault fails the test
  // instead of hanging the suite.
  pid_t watchdog = fork();
  if (watchdog == 0) {
    close(in[1]);  // the engine must still see end of input when the test closes it
    close(out[0]);
    sleep(120);
    kill(pid, SIGKILL);
    _exit(0);
  }
  result r;
  char buf[4096];
  ssize_t n;
  ssize_t w = 0;
  if (interrupt_after_ms > 0) {
    // Start with a line whose printed value shows that start-up is over and
    // tasks are running; only then is the interrupt sent, so it lands in the
    // loop that follows however slowly the machine starts the engine.
    const std::string ready = "1\n";
    w = write(in[1], ready.data(), ready.size());
    while (r.out.find("[1] 1\n") == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0)
      r.out.append(buf, static_cast<size_t>(n));
    w = write(in[1], input.data(), input.size());
    // With `wait_for`, the interrupt waits until the output shows that the
    // input is being run: a loaded machine may take long to read it.
    while (!wait_for.empty() && r.out.find(wait_for) == std::string::npos &&
           (n = read(out[0], buf, sizeof buf)) > 0)
      r.out.append(buf, static_cast<size_t>(n));
    usleep(static_cast<useconds_t>(interrupt_after_ms) * 1000);
    kill(pid, SIGINT);
    w = write(in[1], more.data(), more.size());
  } else if (!wait_for.empty()) {
    w = write(in[1], input.data(), input.size());
    while (r.out.find(wait_for) == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0)
      r.out.append(buf, static_cast<size_t>(n));
    w = write(in[1], more.data(), more.size());
  } else {
    w = write(in[1], input.data(), input.size());
  }
  (void)w;
  close(in[1]);
  while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  kill(watchdog, SIGKILL);
  waitpid(watchdog, nullptr, 0);
  close(out[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

}  // namespace

TEST(Session, SHOMEIsRequired) {
  result r = run("", {"-SHOME"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Terminating S Session: Shell variable SHOME not in environment\n");
  r = run("", {"-HOME"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Terminating S Session: Shell variable HOME must be set to home directory\n");
}

// A required library chapter that cannot be attached ends the session on
// the fatal path with status 1, before any input is read; a missing
// "trellis" chapter is left out quietly.
TEST(Session, MissingRequiredLibraryEndsTheSession) {
  result r = run("1\n", {"SV4_SEARCH_PATH=/nonexistent/lib"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Warning: Overriding standard library attachments with SV4_SEARCH_PATH\n"
            "Terminating S Session: internal error: couldn't attach required database \"/nonexistent/lib\"\n");
  // a damaged SHOME: its library chapters are attached from the last ("main") to the first
  fs::path shome = fs::temp_directory_path() / ("vorel_shome_" + std::to_string(getpid()));
  fs::create_directories(shome / "library");
  r = run("1\n", {"SHOME=" + shome.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Terminating S Session: internal error: couldn't attach required database \"" +
                       (shome / "library" / "main").string() + "\"\n");
  // with every chapter but "trellis" in place the session runs
  fs::path lib = build_dir() / "shome" / "library";
  for (const char *c : {"tovan", "stat", "data", "main"}) fs::create_directory_symlink(lib / c, shome / "library" / c);
  r = run("1\n", {"SHOME=" + shome.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, no_working_data + "[1] 1\n");
  fs::remove_all(shome);
}

TEST(Session, CommandLine) {
  result r = run("", {}, {"-x", "a=b"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "argument x being ignored\n" + no_working_data);
  // -i names another initialisation file; a missing one is skipped silently
  r = run("1\n", {}, {"-i", "/nonexistent/init"});
  EXPECT_EQ(r.status, 0);
  // the library is read from its chapters on the search list, not from the initialisation file
  EXPECT_EQ(r.out, no_working_data + "[1] 1\n");
}

TEST(Session, Booting) {
  result r = run("", {"BOOTING_S=1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "S datasets booted\n");
}

TEST(Session, EndOfInputQuitsWithStatusZero) {
  result r = run("x <- 2\nx\n", {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, no_working_data + "[1] 2\n");
}

TEST(Session, InterruptReturnsToThePrompt) {
  result r = run("cat(\"looping\\n\"); repeat {}\n", {}, {}, fs::path(), 300, "7\n", "looping\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Interrupt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[1] 7\n"), std::string::npos) << r.out;
}

TEST(Session, WorkingDataKeptBetweenSessions) {
  fs::path wd = fs::temp_directory_path() / ("vorel_wd_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  result r = run("x <- \"kept\"\ny <- 5\n", {}, {}, wd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  r = run("x\ny\n", {}, {}, wd);
  EXPECT_EQ(r.out, "[1] \"kept\"\n[1] 5\n");
  fs::remove_all(wd);
}

// Files in the working data that hold no object: an empty one, one with
// the header of a deleted object, one cut inside its header.  The objects
// are still read when first used: exists finds nothing there, get stops
// naming the object, any other use stops with the header's message and the
// path, and a file cut short is a read error.  A new assignment replaces
// the file.
TEST(Session, FilesThatHoldNoObject) {
  fs::path wd = fs::temp_directory_path() / ("vorel_bad_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  auto put = [&](const char *name, const std::string &bytes) {
    std::ofstream(wd / ".Data" / name, std::ios::binary) << bytes;
  };
  put("x", "");
  put("w", std::string("\0S DELE\x01", 8));
  put("v", std::string("\0S V", 4));
  result r = run("exists(\"x\")\nget(\"x\")\nx\nf <- function() x\nf()\n"
                 "exists(\"w\")\nget(\"w\")\nw\nexists(\"v\")\nx <- 3\nx\n",
                 {}, {}, wd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "[1] FALSE\n"
            "Problem in get(\"x\"): Object \"x\": Not an S object\n"
            "Problem: Not an S object: ./.Data/x\n"
            "Problem in f(): Not an S object: ./.Data/x\n"
            "[1] FALSE\n"
            "Problem in get(\"w\"): Object \"w\": apparently deleted S object\n"
            "Problem: apparently deleted S object: ./.Data/w\n"
            "Problem in exists(\"v\"): Error in reading: \"data_header\" (object or file v)\n"
            "[1] 3\n");
  fs::remove_all(wd);
}

TEST(Session, ClassesAndMethodsKeptBetweenSessions) {
  // A working ".Data" made without meta-data gets its "__Meta", so class
  // and method definitions last as long as the objects of those classes.
  fs::path wd = fs::temp_directory_path() / ("vorel_cl_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  result r = run("setClass(\"Pt\", representation(x = \"numeric\", y = \"numeric\"))\n"
                 "setGeneric(\"norm2\", function(p) standardGeneric(\"norm2\"))\n"
                 "setMethod(\"norm2\", \"Pt\", function(p) sqrt(p@x^2 + p@y^2))\n"
                 "p <- new(\"Pt\", x = 3, y = 4)\n",
                 {}, {}, wd);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::exists(wd / ".Data" / "__Meta" / "C#Pt"));
  r = run("norm2(p)\nis(p, \"Pt\")\n", {}, {}, wd);
  EXPECT_EQ(r.out, "[1] 5\n[1] TRUE\n");
  fs::remove_all(wd);
}

TEST(Session, MemoryTraceIsAFileNeverACommand) {
  fs::path wd = fs::temp_directory_path() / ("vorel_mc_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd);
  result r = run("1\n", {"S_MEM_CHECK=|touch " + (wd / "ran").string()}, {}, wd);
  EXPECT_FALSE(fs::exists(wd / "ran"));
  EXPECT_NE(r.out.find("S_MEM_CHECK must name a file"), std::string::npos) << r.out;
  r = run("1\n", {"S_MEM_CHECK=" + (wd / "trace").string()}, {}, wd);
  ASSERT_TRUE(fs::exists(wd / "trace"));
  EXPECT_EQ(fs::status(wd / "trace").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  fs::remove_all(wd);
}

TEST(Session, TemporaryChapterRemovedWithoutAShell) {
  fs::path wd = fs::temp_directory_path() / ("vorel_rdb_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / "chap;touch x");
  result r = run("q()\n", {"S_RDB_MAKE=yes", "S_RDB_REMOVE=yes", "S_RDB_CHAPTER=" + (wd / "chap;touch x").string()},
                 {}, wd);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(fs::exists(wd / "chap;touch x"));
  EXPECT_FALSE(fs::exists(wd / "x"));
  fs::remove_all(wd);
}

TEST(Session, ReplacedValuesGiveTheirMemoryBack) {
  // Thirty tasks each bind a new 16 MB vector to the same name: the value a
  // task replaces is given back, so the engine stays far below the 480 MB
  // that keeping every old value would take.
  fs::path wd = fs::temp_directory_path() / ("vorel_reclaim_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  std::string input;
  for (int i = 0; i < 30; i++) input += "x <- numeric(2000000) + " + std::to_string(i) + "\n";
  input += "x[2000000]\nsum(x)\n";
  result r = run(input, {}, {}, wd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[1] 29\n[1] 5.8e+07\n");
  struct rusage ru {};
  getrusage(RUSAGE_CHILDREN, &ru);
  EXPECT_LT(ru.ru_maxrss, 200L * 1024) << "largest child used " << ru.ru_maxrss << " KB";
  fs::remove_all(wd);
}

TEST(Session, ObjectsReadFromADatabaseAreFreedAtTheEndOfTheTask) {
  // Twenty rounds of writing a 16 MB object into an attached directory and
  // reading it back: each read is cached for its task only, so the
  // replaced values do not pile up (keeping them would take 320 MB).
  fs::path wd = fs::temp_directory_path() / ("vorel_cache_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  fs::create_directories(wd / "d2" / ".Data");
  std::string input = "attach(\"d2\", pos = 2)\n";
  for (int i = 1; i <= 20; i++)
    input += "assign(\"bx\", numeric(2000000) + " + std::to_string(i) + ", where = 2)\nbx[2000000]\n";
  result r = run(input, {}, {}, wd);
  EXPECT_EQ(r.status, 0);
  std::string want;
  for (int i = 1; i <= 20; i++) want += "[1] " + std::to_string(i) + "\n";
  EXPECT_EQ(r.out, want);
  struct rusage ru {};
  getrusage(RUSAGE_CHILDREN, &ru);
  EXPECT_LT(ru.ru_maxrss, 200L * 1024) << "largest child used " << ru.ru_maxrss << " KB";
  fs::remove_all(wd);
}

TEST(Session, ALoopThatBindsItsVariableKeepsNoOldPasses) {
  // Each pass binds the loop's value to another name, so the loop takes a
  // new holder for the next element; the old holder goes with the value it
  // held once that is rebound.  Keeping every pass would take about 500 MB
  // for three million passes; the loop itself needs only a few.
  fs::path wd = fs::temp_directory_path() / ("vorel_loopvar_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  std::string input =
      "f <- function(n) { for(k in 1:n) y <- k; y }\n"
      "f(3000000)\n"
      "g <- function() { l <- list(); for(k in 1:3) { y <- k; l[[k]] <- y }; c(l[[1]], l[[2]], y) }\n"
      "g()\n";
  result r = run(input, {}, {}, wd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[1] 3000000\n[1] 1 2 3\n");
  struct rusage ru {};
  getrusage(RUSAGE_CHILDREN, &ru);
  EXPECT_LT(ru.ru_maxrss, 250L * 1024) << "largest child used " << ru.ru_maxrss << " KB";
  fs::remove_all(wd);
}

TEST(Session, MemoryLimitReloadsTheSession) {
  // Past its memory limit a session that nobody can ask is dumped and the
  // program started again on the dump: the lines after the reload are read
  // by the new process, which must have the session's databases back.
  fs::path wd = fs::temp_directory_path() / ("vorel_reload_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  fs::create_directories(wd / "d2" / ".Data");
  {
    std::ofstream(wd / "lines.txt") << "one\ntwo\nthree\n";
  }
  std::string before =
      "x <- 1:5\n"
      "l <- list(p = 1)\n"
      "class(l) <- \"data.frame\"\n"
      "attach(l, pos = 2, name = \"frame\")\n"
      "att <- attach(\"d2\", pos = 2)\n"
      "assign(\"zz\", 3.5, where = 2)\n"
      "assign(\"s0\", \"session\", frame = 0)\n"
      "length(search())\n"
      "con <- file(\"lines.txt\", \"r\")\n"
      "readLines(con, 1)\n"
      "pid <- .Call(\"s_get_mainpid\")\n"
      // the limit is set a few million bytes above what the session holds;
      // growing past it asks for the reload, made at the end of this task
      "y <- { options(memory = .C(\"mem_size\", as.integer(0))[[1]] + 4e6); z <- numeric(1e6); 1:1000 }\n";
  std::string after =
      "search()\n"
      "c(x, zz)\n"
      "s0\n"
      "exists(\"p\")\n"
      "readLines(con, 1)\n"
      "objects(att)\n"
      "n3 <- attach(list(v = 1), name = \"n3\")\n"
      "n3[[3]][1] - att[[3]][1]\n"
      ".Call(\"s_get_mainpid\") == pid\n";
  result r = run(before, {}, {}, wd, 0, after, "reloading ... ");
  EXPECT_EQ(r.status, 0);
  // the limit passed is named (a number of millions of bytes, never 0)
  EXPECT_EQ(r.out.find("Memory exceeds 0.00 Mb"), std::string::npos) << r.out;
  EXPECT_EQ(std::regex_replace(r.out, std::regex("Memory exceeds [0-9]+\\.[0-9][0-9] Mb"), "Memory exceeds N Mb"),
            "[1] 7\n"
            "[1] \"one\"\n"
            "Memory exceeds N Mb; reloading ... "
            "[1] \".Data\" \"d2\"    \"tovan\" \"stat\"  \"data\"  \"main\" \n"
            "[1] 1.0 2.0 3.0 4.0 5.0 3.5\n"
            "[1] \"session\"\n"
            "[1] FALSE\n"
            "[1] \"two\"\n"
            "[1] \"zz\"\n"
            "[1] 1\n"
            "[1] TRUE\n");
  // the dump file went when the new process had read it
  for (auto &e : fs::directory_iterator(wd)) EXPECT_NE(e.path().filename().string().rfind("__D", 0), 0u) << e.path();
  fs::remove_all(wd);
}

TEST(Session, ReloadKeepsOutputSentToAFile) {
  // Output diverted with sink("file") before the reload goes on into the
  // same file after it, and sink() then ends it.
  fs::path wd = fs::temp_directory_path() / ("vorel_reload_sink_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  // the limit is a few million bytes above the storage the session holds
  // and the task grows past it: one reload is asked for, and the rest of
  // the task stays below the raised threshold
  result r = run("sink(\"out.txt\")\n"
                 "cat(\"before\\n\")\n"
                 "y <- { lim <- .C(\"mem_size\", as.integer(0))[[1]] + 4000000L; cat(lim, \"\\n\")\n"
                 "options(memory = lim); z <- numeric(1e6); 1:1000 }\n",
                 {}, {}, wd, 0, "1:3\nsink()\ncat(\"back\\n\")\n", "reloading ... ");
  EXPECT_EQ(r.status, 0);
  std::ifstream in(wd / "out.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // the message names the limit passed, in millions of bytes
  size_t nl = text.find('\n');
  ASSERT_NE(nl, std::string::npos) << text;
  long lim = std::atol(text.c_str() + nl + 1);
  ASSERT_GT(lim, 0) << text;
  char want[100];
  std::snprintf(want, sizeof want, "Memory exceeds %.2f Mb; reloading ... back\n", lim / 1e6);
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(text, "before\n" + std::to_string(lim) + " \n[1] 1 2 3\n");
  fs::remove_all(wd);
}

TEST(Session, ReloadFailuresAreReported) {
  fs::path wd = fs::temp_directory_path() / ("vorel_reload_fail_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  // a dump that cannot be written is an error of the task; the session goes on
  result r = run("pid <- .Call(\"s_get_mainpid\")\n"
                 "invisible(system(paste(\"mkdir __D\", pid, sep = \"\")))\n"
                 "y <- { options(memory = .C(\"mem_size\", as.integer(0))[[1]] + 4e6); z <- numeric(1e6); 1:1000 }\n"
                 "length(y)\n",
                 {}, {}, wd);
  EXPECT_EQ(r.status, 0);
  size_t at = r.out.find("Problem: Cannot open dump file \"__D");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(r.out.find("\" for writing\n", at)), "\" for writing\n[1] 1000\n");
  // a reload file that is missing or not a dump ends the new session
  r = run("", {}, {"-r", "nofile"}, wd);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Terminating S Session: S invoked with a reload file, \"nofile\", that can't be read: No such file or "
            "directory\n");
  {
    std::ofstream(wd / "empty");
  }
  r = run("", {}, {"-r", "empty"}, wd);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Terminating S Session: internal error: bad codes object on reload file \"empty\"\n");
  fs::remove_all(wd);
}

TEST(Session, TaskTimesInTheLogAndTheMemoryTrace) {
  fs::path wd = fs::temp_directory_path() / ("vorel_times_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  // every task is logged with its outcome and times
  result r = run("1 + 1\nstop(\"no\")\n", {"S_LOGFILE=" + (wd / "log").string()}, {}, wd);
  std::ifstream in(wd / "log");
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::regex ok("Task #[0-9]+ succeeded \\(Seconds = [0-9.e+-]+ CPU, [0-9.e+-]+ elapsed\\)");
  std::regex failed("Task #[0-9]+ failed \\(Seconds = [0-9.e+-]+ CPU, [0-9.e+-]+ elapsed\\)");
  EXPECT_TRUE(std::regex_search(log, ok)) << log;
  EXPECT_TRUE(std::regex_search(log, failed)) << log;
  // the memory-check trace gets the process times at the first of every 20
  // evaluations (of those that take Eval's general way), after the line
  // written when it is opened
  r = run("for(i in 1:50) i + 1\n", {"S_MEM_CHECK=" + (wd / "trace").string()}, {}, wd);
  std::ifstream tin(wd / "trace");
  std::string line;
  long times = 0;
  while (std::getline(tin, line))
    if (line.rfind("#~time ", 0) == 0) times++;
  EXPECT_GE(times, 2) << r.out;
  fs::remove_all(wd);
}

TEST(Session, TheLogOpensAndClosesWithTheSession) {
  fs::path wd = fs::temp_directory_path() / ("vorel_logends_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  // USER is unset in many batch sessions: the user is still named
  for (const char *end : {"q()\n", "1\n"}) {
    fs::remove(wd / "log");
    result r = run(std::string("1 + 1\n") + end, {"S_LOGFILE=" + (wd / "log").string(), "-USER"}, {}, wd);
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream in(wd / "log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::regex_search(log, std::regex("Note: User=[^ \n]+ Machine="))) << log;
    // the closing lines after the count of problems: the session's times,
    // counted from its start (a few seconds at most), and the end
    std::smatch m;
    std::regex tail(
        "Note: There were 0 errors and 0 warnings in this session\n"
        " *Time: Session done \\(Seconds = ([0-9.e+-]+) CPU, ([0-9.e+-]+) elapsed\\)\n"
        " *Quit: End session at [A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n$");
    ASSERT_TRUE(std::regex_search(log, m, tail)) << log;
    EXPECT_LT(std::stod(m[1].str()), 60.0) << log;
    EXPECT_LT(std::stod(m[2].str()), 60.0) << log;
  }
  fs::remove_all(wd);
}

TEST(Session, AStoredOptionRefusedAtTheStartIsReported) {
  fs::path wd = fs::temp_directory_path() / ("vorel_badopts_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  // a user's .Options kept in the working data, with a setting refused
  result r = run(".Options <- list(digits = 3, width = NA, length = 20)\n", {}, {}, wd);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(fs::exists(wd / ".Data" / ".Options"));
  // the next session starts on its search list and says what happened: the
  // setting before the one refused applies, the rest keep their defaults
  r = run("search()\npi\n", {}, {}, wd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Problem: Missing value where number needed\n"
            "Warning: options stored in \".Options\" were set only up to the one refused (the rest keep their "
            "defaults)\n"
            "[1] \".Data\" \"tovan\" \"stat\"  \"data\"  \"main\" \n"
            "[1] 3.14\n");
  fs::remove_all(wd);
}

TEST(Session, TemporaryFilesFunctionRunsAtTheEnd) {
  fs::path wd = fs::temp_directory_path() / ("vorel_unlink_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  result r = run("unlinkTemporaryFile <- function() cat(\"cleaning up\\n\")\nq()\n", {}, {}, wd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "cleaning up\n");
  fs::remove_all(wd);
}

TEST(Session, DataFramesReadAndStoredAreLogged) {
  fs::path wd = fs::temp_directory_path() / ("vorel_dflog_" + std::to_string(getpid()));
  fs::remove_all(wd);
  fs::create_directories(wd / ".Data");
  std::vector<std::string> env = {"S_LOGFILE=" + (wd / "log").string()};
  run("df <- data.frame(a = 1:3, b = c(2, 3, 4))\nx <- 1:3\n", env, {}, wd);
  run("y <- df\n", env, {}, wd);
  std::ifstream in(wd / "log");
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("Data: Storing 3x2 data.frame 'df' on database .Data\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Data: Reading 3x2 data.frame 'df' on database .Data\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Data: Storing 3x2 data.frame 'y' on database .Data\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("'x'"), std::string::npos) << log;  // not a data frame
  fs::remove_all(wd);
}
