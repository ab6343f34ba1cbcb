// Starting the built engine from a test: in a directory of the test's own,
// with SHOME of the build, input written to it, output (standard output
// and standard error merged) and exit status collected, and a watchdog
// that kills an engine which does not finish in time.
#ifndef VOREL_TESTS_ROBUSTNESS_RUN_VOREL_H
#define VOREL_TESTS_ROBUSTNESS_RUN_VOREL_H

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace robust {

namespace fs = std::filesystem;

struct result {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
};

// A running engine: its process, the write end of its input and the read
// end of its output.
struct engine {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string got;
  void send(const std::string &text);
  // Reads output until it contains text (or the engine's output ends);
  // false when it never came within seconds.
  bool wait_for(const std::string &text, int seconds = 60);
  // The same until the output holds text count times.
  bool wait_for_count(const std::string &text, size_t count, int seconds = 60);
  void signal(int sig);
  // Closes the input, reads the rest and waits for the engine to end.
  result finish(int seconds = 120);
  // Kills the engine if it still runs and lets it go (for a test that
  // stops part way; finish() is the ordinary end).
  void end();
};

// Ends an engine when it goes out of scope unless it was finished: a test
// that fails part way leaves no engine running on through the next tests.
struct ended_at_scope {
  engine &e;
  bool finished = false;
  ~ended_at_scope() {
    if (!finished) e.end();
  }
};

// Limits the engines started after it is set (0: as the test runs): the
// stack in kilobytes, and the address space in kilobytes.
extern long stack_limit_kb;
extern long address_limit_kb;
// The user (and group) the engines started after it is set run as (-1:
// the test's own).
extern long run_as_uid;
// Sets run_as_uid for as long as it lives and gives the test's own user
// back when it ends, however the test leaves.
struct run_as {
  explicit run_as(long uid) { run_as_uid = uid; }
  ~run_as() { run_as_uid = -1; }
  run_as(const run_as &) = delete;
  run_as &operator=(const run_as &) = delete;
};
// Empty when the user uid can run the built engine with its SHOME in dir;
// else what that user cannot reach (a build tree below a directory other
// users may not enter, such as a checkout under /root).
std::string unreachable_by(long uid, const fs::path &dir);

fs::path build_dir();
// A fresh directory for one test, removed by the caller (and, whatever is
// left of it, when the test program ends).
fs::path scratch(const std::string &tag);
// Starts Vorel in dir with the extra environment (NAME=value) and arguments.
engine start(const fs::path &dir, const std::vector<std::string> &env = {},
             const std::vector<std::string> &args = {}, const std::string &prelude = "");
// Starts Vorel in dir with its standard input read from the file input.
engine start_on_file(const fs::path &dir, const fs::path &input, const std::vector<std::string> &env = {});
// Starts Vorel in dir on a terminal of its own (a pseudo terminal it leads,
// in canonical mode): in and out are both the terminal's other side, and
// what is sent is echoed back.  End it with a line that quits.  The extra
// environment (NAME=value) is added to the session's; `wrap`, when given,
// is the program run on the terminal, with the engine's path as its last
// argument (a line editor, a shell).
engine start_on_terminal(const fs::path &dir, const std::string &prelude = "",
                         const std::vector<std::string> &env = {},
                         const std::vector<std::string> &wrap = {});
result run(const fs::path &dir, const std::string &input, const std::vector<std::string> &env = {},
           const std::vector<std::string> &args = {}, int seconds = 120);
std::string read_file(const fs::path &p);
void write_file(const fs::path &p, const std::string &text);

}  // namespace robust

#endif
