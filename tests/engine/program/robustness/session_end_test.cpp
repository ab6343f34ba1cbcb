// A session ended by a termination signal, at its prompt or in the middle
// of a task: it wraps up as at q() (.Last, the log's closing lines), keeps
// what earlier tasks committed and drops what the unfinished task assigned.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "run_vorel.h"

using namespace robust;

namespace {

struct ending {
  const char *name;
  const char *work;  // sent after the session is ready; empty: at the prompt
};

}  // namespace

TEST(SessionEnd, TerminationSignalWrapsUpTheSession) {
  const ending cases[] = {
      {"prompt", ""},
      {"task", "{ y <- 2; cat(\"busy\\n\"); repeat i <- 1 }\n"},
      {"function", "f <- function() { y <<- 3; cat(\"busy\\n\"); repeat i <- 1 }\nf()\n"},
  };
  for (const ending &c : cases) {
    SCOPED_TRACE(c.name);
    fs::path d = scratch(std::string("term-") + c.name);
    fs::create_directories(d / ".Data");
    fs::path log = d / "log";
    engine e = start(d, {"S_LOGFILE=" + log.string()}, {},
                     ".Last <- function() cat(\"last ran\\n\")\nx <- 1\ncat(\"ready\\n\")\n");
    ASSERT_TRUE(e.wait_for("ready\n"));
    std::string expect = "ready\n";
    if (*c.work) {
      e.send(c.work);
      ASSERT_TRUE(e.wait_for("busy\n"));
      expect += "busy\n";
    }
    e.signal(SIGTERM);
    result r = e.finish(30);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, expect + "Terminating S Session: Signal: software signal\nlast ran\n");
    std::string text = read_file(log);
    EXPECT_NE(text.find("   Note: There were 0 errors and 0 warnings in this session\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   Quit: End session at "), std::string::npos) << text;
    // x was committed by its own task (and .Last, which runs again at the
    // checking session's end); y only by the task that never ended
    r = run(d, "exists(\"x\")\nexists(\"y\")\n");
    EXPECT_EQ(r.out, "[1] TRUE\n[1] FALSE\nlast ran\n");
    fs::remove_all(d);
  }
}

namespace {

// Waits until process pid (a child of this test or not) has ended, at most
// `seconds`; true when it did.
bool gone(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 20; i++) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) return true;
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    usleep(50 * 1000);
  }
  return false;
}

// The one child of pid (the engine that a line editor runs), or -1.
pid_t child_of(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  for (int i = 0; i < 200; i++) {
    std::string text = read_file(path);
    if (!text.empty()) return static_cast<pid_t>(std::stol(text));
    usleep(50 * 1000);
  }
  return -1;
}

// Closes the terminal's other side, as a closed window or a dropped
// connection does.
void close_terminal(engine &e) {
  close(e.in);
  close(e.out);
  e.in = e.out = -1;
}

// The status of the program on the terminal once it has ended (-1 when it
// had to be killed after `seconds`).
int status_of(engine &e, int seconds) {
  bool ended = false;
  int st = 0;
  for (int i = 0; i < seconds * 20 && !ended; i++) {
    ended = waitpid(e.pid, &st, WNOHANG) == e.pid;
    if (!ended) usleep(50 * 1000);
  }
  if (ended) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  kill(e.pid, SIGKILL);
  waitpid(e.pid, &st, 0);
  return -1;
}

struct hangup_case {
  const char *name;
  const char *work;  // sent after the session is ready; empty: at the prompt
  bool line_editor;  // the engine runs under lineed, whose terminal closes
};

}  // namespace

// The terminal closes (at the prompt, during a task, under the line
// editor): the session wraps up as at q() although nothing can be written
// to the terminal or read from it any more: .Last runs to its end (its
// output to the terminal and its read of a line go nowhere), the log and
// the audit file get their closing lines, and only finished tasks'
// assignments are kept.
TEST(SessionEnd, HangUpWrapsUpTheSession) {
  const hangup_case cases[] = {
      {"prompt", "", false},
      {"task", "{ y <- 2; cat(\"busy\\n\"); repeat i <- 1 }\n", false},
      {"line editor", "{ y <- 2; cat(\"busy\\n\"); repeat i <- 1 }\n", true},
  };
  for (const hangup_case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::path d = scratch(std::string("hup-") + (c.line_editor ? "lineed" : c.name));
    fs::create_directories(d / ".Data");
    fs::path log = d / "log";
    std::vector<std::string> wrap;
    if (c.line_editor) wrap.push_back((build_dir() / "lineed").string());
    engine e = start_on_terminal(
        d,
        ".Last <- function() { cat(\"last ran\\n\"); print(1:20000); r <- readline(); "
        "cat(\"last ran\", nchar(r), \"\\n\", file = \"last.txt\") }\n"
        "audit.file(\"audit\")\nx <- 1\ncat(\"rea\", \"dy\\n\", sep = \"\")\n",
        {"S_LOGFILE=" + log.string(), "S_CLNOHIST=yes"}, wrap);
    ASSERT_GT(e.pid, 0);
    ASSERT_TRUE(e.wait_for("ready\r\n", 60)) << e.got;
    if (*c.work) {
      e.send(c.work);
      ASSERT_TRUE(e.wait_for("busy\r\n", 60)) << e.got;
    }
    pid_t engine_pid = c.line_editor ? child_of(e.pid) : e.pid;
    ASSERT_GT(engine_pid, 0);
    close_terminal(e);
    int status = status_of(e, 30);
    if (!c.line_editor) {
      EXPECT_EQ(status, 1);
    }
    ASSERT_TRUE(gone(engine_pid, 30));
    EXPECT_EQ(read_file(d / "last.txt"), "last ran 0 \n");
    std::string text = read_file(log);
    EXPECT_NE(text.find("   Time: Session done ("), std::string::npos) << text;
    EXPECT_NE(text.find("   Quit: End session at "), std::string::npos) << text;
    EXPECT_NE(read_file(d / "audit").find("#~End session: "), std::string::npos);
    result r = run(d, ".Last <- NULL\nexists(\"x\")\nexists(\"y\")\n");
    EXPECT_EQ(r.out, "[1] TRUE\n[1] FALSE\n");
    fs::remove_all(d);
  }
}

// A hang-up followed at once by an interrupt, before the engine reached a
// safe point: the session still ends (the interrupt does not take the
// hang-up's place and leave the session running), with the hang-up's text.
// (An interrupt that comes after the wrap-up has begun cuts it short, as
// an interrupt during q()'s wrap-up does, so .Last is not waited for.)
TEST(SessionEnd, HangUpIsNotReplacedByAnInterrupt) {
  fs::path d = scratch("hup-int");
  fs::create_directories(d / ".Data");
  engine e = start_on_terminal(d, ".Last <- function() cat(\"last ran\\n\")\nx <- 1\ncat(\"rea\", \"dy\\n\", sep = \"\")\n");
  ASSERT_GT(e.pid, 0);
  ASSERT_TRUE(e.wait_for("ready\r\n", 60)) << e.got;
  // Both signals come while the engine waits for a command's end (no safe
  // point is reached in between).
  e.send("y <- system(\"kill -HUP $PPID; sleep 0.1; kill -INT $PPID; sleep 0.1\", intern = TRUE)\n");
  e.wait_for("Terminating S Session", 30);
  e.send("cat(\"still\", \"here\\n\")\nq()\n");
  result r = e.finish(30);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Terminating S Session: Signal: hangup\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("still here"), std::string::npos) << r.out;
  fs::remove_all(d);
}

// Under nohup the hang-up stays ignored: the script goes on to its end
// after the terminal has closed.
TEST(SessionEnd, HangUpIgnoredUnderNohup) {
  fs::path d = scratch("hup-nohup");
  fs::create_directories(d / ".Data");
  // the script waits for the file "go", made once the terminal has closed
  write_file(d / "in.S",
             "cat(\"started\\n\")\ns <- system(\"while [ ! -e go ]; do sleep 0.05; done\")\n"
             "for (i in 1:1000) NULL\ncat(\"finished\\n\")\nz <- 5\n");
  engine e = start_on_terminal(d, "", {}, {"/bin/sh", "-c", "exec nohup \"$0\" < in.S"});
  ASSERT_GT(e.pid, 0);
  bool started = false;
  for (int i = 0; i < 600 && !started; i++) {
    started = read_file(d / "nohup.out").find("started\n") != std::string::npos;
    if (!started) usleep(50 * 1000);
  }
  ASSERT_TRUE(started);
  close_terminal(e);
  write_file(d / "go", "");
  EXPECT_EQ(status_of(e, 60), 0);
  std::string out = read_file(d / "nohup.out");
  EXPECT_NE(out.find("started\nfinished\n"), std::string::npos) << out;
  EXPECT_EQ(run(d, "z\n").out, "[1] 5\n");
  fs::remove_all(d);
}
