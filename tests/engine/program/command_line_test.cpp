// The engine program started with what a user may mistype: a standard
// descriptor closed (`<&-`, `2>&-`) — a closed input ends the session as
// the end of input does, at once, rather than waiting for ever on a pipe of
// the engine's own that took descriptor 0; with standard error closed the
// session still runs — and a reload file that is no regular file, or an
// option with no letter.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "start_vorel.h"

namespace fs = std::filesystem;

namespace {

struct outcome {
  bool ended = false;
  int status = -1;
  std::string out;
};

// Runs Vorel in a fresh directory with the arguments, descriptor `closed`
// closed (-1: none) and the others on pipes (`input` written to standard
// input), `extra` added to its environment; gives up after 60 seconds.
outcome run_closed(int closed, const std::string &input, const std::vector<std::string> &args = {},
                   const std::vector<std::string> &extra = {}) {
  fs::path wd = fs::temp_directory_path() / ("vorel_closed_" + std::to_string(getpid()) + "_" + std::to_string(closed));
  fs::create_directories(wd / ".Data");
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    start_vorel::child_stdio(in, out, wd);
    if (closed >= 0) close(closed);
    std::string prog = start_vorel::program();
    std::vector<std::string> env = start_vorel::session_env(wd);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char *> argv = start_vorel::c_strings(args, &prog), envp = start_vorel::c_strings(env);
    execve(prog.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  signal(SIGPIPE, SIG_IGN);
  if (closed != 0) (void)!write(in[1], input.data(), input.size());
  close(in[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  outcome r;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int st = 0;
  char buf[4096];
  while (std::chrono::steady_clock::now() < until) {
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    if (waitpid(pid, &st, WNOHANG) == pid) {
      r.ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!r.ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
  }
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(out[0]);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  fs::remove_all(wd);
  return r;
}

}  // namespace

TEST(ClosedStreams, ClosedInputEndsTheSession) {
  outcome r = run_closed(0, "");
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST(ClosedStreams, ClosedErrorStreamStillRunsTheSession) {
  outcome r = run_closed(2, "x <- 6 * 7\nx\n");
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[1] 42\n");
}

TEST(CommandLine, ReloadFileThatIsNoRegularFile) {
  fs::path fifo = fs::temp_directory_path() / ("vorel_reload_fifo_" + std::to_string(getpid()));
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string lead = "Terminating S Session: S invoked with a reload file, \"";
  struct {
    std::string path, why;
  } cases[] = {{"/dev/null", "Not a regular file"},
               {fifo.string(), "Not a regular file"},
               {"/", "Is a directory"},
               {"/nonexistent/dump", "No such file or directory"}};
  for (auto &c : cases) {
    outcome r = run_closed(-1, "", {"-r", c.path});
    EXPECT_TRUE(r.ended) << c.path;
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_EQ(r.out, lead + c.path + "\", that can't be read: " + c.why + "\n");
  }
  fs::remove(fifo);
}

TEST(CommandLine, AnOptionWithoutALetterIsNamedByItsDash) {
  outcome r = run_closed(-1, "1\n", {"-"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "argument - being ignored\n[1] 1\n");
}

// A display mode of a client program (which a Java session leaves in the
// environment of the commands it runs) asked the absent client for the
// input: the session read nothing and ended at once with status 0.  The
// program now says so and uses the console.
TEST(CommandLine, AClientDisplayModeWithoutAClientUsesTheConsole) {
  const std::string input = "x <- 6 * 7\nx\n";
  for (std::string mode : {"tovan+java", "tovan+gui", "bogus", ""}) {
    outcome r = run_closed(-1, input, {}, {"S_DISPLAY_MODE=" + mode});
    EXPECT_TRUE(r.ended) << mode;
    EXPECT_EQ(r.status, 0) << mode;
    EXPECT_EQ(r.out, "Warning: S_DISPLAY_MODE \"" + mode +
                         "\" names the display of a client program, and this session has none: it uses the "
                         "console\n[1] 42\n")
        << mode;
  }
  for (std::string mode : {"console", "CONSOLE"}) {
    outcome r = run_closed(-1, input, {}, {"S_DISPLAY_MODE=" + mode});
    EXPECT_EQ(r.out, "[1] 42\n") << mode;
  }
}

// A folder as the standard input read as an empty one: the session ended
// at once with status 0 and no word.  It is refused with status 1.
TEST(CommandLine, AFolderAsTheStandardInputIsRefused) {
  fs::path wd = fs::temp_directory_path() / ("vorel_stdin_dir_" + std::to_string(getpid()));
  fs::create_directories(wd / ".Data");
  std::string env;
  for (const std::string &e : start_vorel::session_env(wd)) env += " '" + e + "'";
  std::string cmd = "cd '" + wd.string() + "' && env -i" + env + " timeout 60 '" + start_vorel::program() +
                    "' < '" + wd.string() + "' > out.txt 2>&1";
  int st = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  std::ifstream f(wd / "out.txt");
  std::string out((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(out, "Vorel: the standard input is a folder, not a file of S code\n");
  fs::remove_all(wd);
}

// A memory limit below what the session already holds was set, and the
// next allocation ended the session ("memory limit exceeded", status 1).
// It is refused with the amount in use, and the session goes on with the
// limit it had; a limit above the amount in use is set.
TEST(Options, AMemoryLimitBelowTheMemoryInUseIsRefused) {
  outcome r = run_closed(-1,
                         "options(memory = 1)\noptions(\"memory\")\nx <- 1:10\nsum(x)\n"
                         "options(memory = 1e12)\noptions(\"memory\")\n");
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m,
                               std::regex("Problem in options\\(memory = 1\\): Can't set maximum memory to less "
                                          "than current memory \\(([0-9]+)\\)\n\\$memory:\nNULL\n\n\\[1\\] 55\n"
                                          "\\$memory:\n\\[1\\] 1e\\+12\n\n")))
      << r.out;
  EXPECT_GT(std::stol(m[1].str()), 1);
}
