// The engine at a terminal, as a user types: tmux runs Vorel in a pseudo
// terminal; keys are sent and the screen is read back.  Prompts, a
// continuation line, Ctrl-C during a loop and at idle prompts, statements
// separated by ";" and Ctrl-D at the prompt.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {
fs::path build_dir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

// Each session runs on a tmux server of its own (socket named after the
// session), so another test ending the last session of a shared server
// cannot take the server away while this one starts.
std::string tmux(const std::string &session) { return "tmux -L " + session + " "; }

std::string capture(const std::string &session) {
  std::string out;
  FILE *p = popen((tmux(session) + "capture-pane -p -t " + session + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Waits until the screen holds the text (at most a minute: a loaded
// machine may take many seconds to start the engine or run tmux).
bool wait_for(const std::string &session, const std::string &text) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (capture(session).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void keys(const std::string &session, const std::string &k) {
  int rc = std::system((tmux(session) + "send-keys -t " + session + " " + k).c_str());
  (void)rc;
}

// Ends the session and its server, and removes the server's socket, which
// tmux leaves behind in its folder under the temporary directory.
void kill_session(const std::string &session) {
  int rc = std::system((tmux(session) + "kill-session -t " + session + " 2>/dev/null").c_str());
  rc = std::system((tmux(session) + "kill-server 2>/dev/null").c_str());
  (void)rc;
  const char *dir = std::getenv("TMUX_TMPDIR");
  std::error_code ec;
  fs::remove(fs::path(dir && *dir ? dir : "/tmp") / ("tmux-" + std::to_string(getuid())) / session, ec);
}

// Types q() and waits (at most a minute) until the shell command that ran
// the engine has written its status into the file `status`; then keeps the
// last screen in *screen and ends the session.  False when no status came.
bool quit_and_wait(const std::string &session, const std::string &status, std::string *screen) {
  keys(session, "'q()' Enter");
  bool ended = false;
  for (int i = 0; i < 1200 && !ended; i++) {
    ended = fs::exists(status) && fs::file_size(status) > 0;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *screen = capture(session);
  kill_session(session);
  return ended;
}
}  // namespace

TEST(Terminal, PromptsInterruptAndEndOfInput) {
  ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0)
      << "tmux is not installed (scripts/install-deps --tests)";
  std::string s = "vorel_term_" + std::to_string(getpid());
  fs::path wd = fs::temp_directory_path() / s;
  fs::create_directories(wd);
  std::string b = build_dir().string();
  std::string status = (wd / "status").string();
  std::string cmd = tmux(s) + "new-session -d -s " + s + " -x 80 -y 30 \"cd " + wd.string() + " && SHOME=" + b +
                    "/shome HOME=" + wd.string() + " " + b + "/Vorel; echo exit=\\$? > " + status + "\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(wait_for(s, ">"));  // the screen capture drops trailing blanks
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  keys(s, "'if (TRUE)' Enter");
  EXPECT_TRUE(wait_for(s, "> if (TRUE)\n+")) << capture(s);
  keys(s, "'  2' Enter");
  EXPECT_TRUE(wait_for(s, "+   2\n[1] 2\n")) << capture(s);
  // The loop says when it has begun, so that Ctrl-C reaches it and not the
  // prompt before it ("loop" is on the screen only as the loop's output).
  keys(s, "'{cat(\"lo\", \"op\\n\", sep = \"\"); repeat {}}' Enter");
  EXPECT_TRUE(wait_for(s, "\nloop\n")) << capture(s);
  keys(s, "C-c");
  EXPECT_TRUE(wait_for(s, "Interrupt"));
  keys(s, "'3' Enter");
  EXPECT_TRUE(wait_for(s, "[1] 3")) << capture(s);
  keys(s, "C-d");
  bool ended = false;
  for (int i = 0; i < 1200 && !ended; i++) {
    ended = fs::exists(status);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill_session(s);
  ASSERT_TRUE(ended);
  FILE *f = std::fopen(status.c_str(), "r");
  char line[64] = "";
  if (f) {
    if (!std::fgets(line, sizeof line, f)) line[0] = '\0';
    std::fclose(f);
  }
  EXPECT_STREQ(line, "exit=0\n");
  fs::remove_all(wd);
}

// While a monitor waits, the prompt shows; the monitor's output starts on a
// line of its own and the prompt comes back after it.
TEST(Terminal, PromptShowsWhileAMonitorWaits) {
  ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0)
      << "tmux is not installed (scripts/install-deps --tests)";
  std::string s = "vorel_mon_" + std::to_string(getpid());
  fs::path wd = fs::temp_directory_path() / s;
  fs::create_directories(wd);
  std::string b = build_dir().string();
  std::string cmd = tmux(s) + "new-session -d -s " + s + " -x 80 -y 30 \"cd " + wd.string() + " && SHOME=" + b +
                    "/shome HOME=" + wd.string() + " " + b + "/Vorel\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(wait_for(s, ">"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  keys(s, "'id <- set.monitor(1, function() cat(\"tick\\n\"))' Enter");
  EXPECT_TRUE(wait_for(s, "cat(\"tick\\n\"))\n>\ntick\n>")) << capture(s);
  keys(s, "'q()' Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill_session(s);
  fs::remove_all(wd);
}

// Ctrl-C at an idle prompt ("> ", "+ " or "Continue string: ") is reported
// at once and the prompt comes back; an expression typed in part is
// dropped, and the next line starts afresh.  The statements of one line
// separated by ";" run one by one: an error in one leaves the others.
TEST(Terminal, InterruptAtIdlePrompts) {
  ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0)
      << "tmux is not installed (scripts/install-deps --tests)";
  std::string s = "vorel_intr_" + std::to_string(getpid());
  fs::path wd = fs::temp_directory_path() / s;
  fs::create_directories(wd);
  std::string b = build_dir().string();
  std::string cmd = tmux(s) + "new-session -d -s " + s + " -x 80 -y 40 \"cd " + wd.string() + " && SHOME=" + b +
                    "/shome HOME=" + wd.string() + " " + b + "/Vorel\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(wait_for(s, ">"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  keys(s, "C-c");
  EXPECT_TRUE(wait_for(s, "> ^C\nInterrupt\n>")) << capture(s);
  keys(s, "'11 + 1' Enter");
  EXPECT_TRUE(wait_for(s, "> 11 + 1\n[1] 12\n>")) << capture(s);
  keys(s, "'if (TRUE)' Enter");
  EXPECT_TRUE(wait_for(s, "> if (TRUE)\n+")) << capture(s);
  keys(s, "C-c");
  EXPECT_TRUE(wait_for(s, "+ ^C\nInterrupt\n>")) << capture(s);
  keys(s, "'13' Enter");  // a new expression, not the if's body
  EXPECT_TRUE(wait_for(s, "> 13\n[1] 13\n>")) << capture(s);
  keys(s, "'\"ab' Enter");
  EXPECT_TRUE(wait_for(s, "> \"ab\nContinue string:")) << capture(s);
  keys(s, "C-c");
  EXPECT_TRUE(wait_for(s, "Continue string: ^C\nInterrupt\n>")) << capture(s);
  keys(s, "'14' Enter");
  EXPECT_TRUE(wait_for(s, "> 14\n[1] 14\n>")) << capture(s);
  keys(s, "'a <- 1' Enter");
  keys(s, "'a <- 2; stop(\"x\"); 15' Enter");
  EXPECT_TRUE(wait_for(s, "Problem: x\n[1] 15\n>")) << capture(s);
  keys(s, "'a' Enter");
  EXPECT_TRUE(wait_for(s, "> a\n[1] 2\n>")) << capture(s);
  keys(s, "'q()' Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill_session(s);
  fs::remove_all(wd);
}

// `make run` starts the engine through scripts/vorel, which gives the
// terminal to the engine alone: Ctrl-C at the prompt interrupts the engine,
// not make, and after q() make ends with status 0.  (The engine and its
// library are built already; -o engine skips the build.)
TEST(Terminal, MakeRunIsNotInterrupted) {
  ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1 && command -v make >/dev/null 2>&1"), 0)
      << "tmux or make is not installed (scripts/install-deps --tests)";
  std::string s = "vorel_make_" + std::to_string(getpid());
  fs::path wd = fs::temp_directory_path() / s;
  fs::create_directories(wd);
  std::string b = build_dir().string();
  std::string status = (wd / "status").string();
  std::string make = "env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -f " + std::string(VOREL_SOURCE_DIR) +
                     "/Makefile -o engine run BUILD=" + b;
  std::string cmd = tmux(s) + "new-session -d -s " + s + " -x 80 -y 30 \"cd " + wd.string() + " && HOME=" + wd.string() +
                    " " + make + "; echo make=\\$? > " + status + "; sleep 2\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(wait_for(s, ">"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  keys(s, "C-c");
  // make run starts the engine under lineed, whose terminal modes do not
  // echo control characters: the prompt, then the engine's "Interrupt".
  EXPECT_TRUE(wait_for(s, ">\nInterrupt\n>") || wait_for(s, "> ^C\nInterrupt\n>")) << capture(s);
  keys(s, "'21 + 1' Enter");
  EXPECT_TRUE(wait_for(s, "[1] 22\n>")) << capture(s);
  std::string screen;
  bool ended = quit_and_wait(s, status, &screen);
  ASSERT_TRUE(ended) << screen;
  EXPECT_EQ(screen.find("make:"), std::string::npos) << screen;
  FILE *f = std::fopen(status.c_str(), "r");
  char line[64] = "";
  if (f) {
    if (!std::fgets(line, sizeof line, f)) line[0] = '\0';
    std::fclose(f);
  }
  EXPECT_STREQ(line, "make=0\n");
  EXPECT_TRUE(fs::is_directory(wd / ".Data"));  // the working database is where make ran
  fs::remove_all(wd);
}

// Started at a terminal without HOME, scripts/vorel gives the engine the
// folder as HOME, but the line editor keeps its history for the session
// only: no file of typed lines is left in the folder.
TEST(Terminal, NoHistoryFileLeftInTheFolderWithoutHome) {
  ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0) << "tmux is not installed (scripts/install-deps --tests)";
  std::string s = "vorel_nohome_" + std::to_string(getpid());
  fs::path wd = fs::temp_directory_path() / s;
  fs::remove_all(wd);
  fs::create_directories(wd);
  std::string status = (wd / "status").string();
  std::string cmd = tmux(s) + "new-session -d -s " + s + " -x 80 -y 30 \"cd " + wd.string() +
                    " && env -u HOME VOREL_BUILD=" + build_dir().string() + " " + std::string(VOREL_SOURCE_DIR) +
                    "/scripts/vorel; echo vorel=\\$? > " + status + "; sleep 2\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(wait_for(s, ">")) << capture(s);
  keys(s, "'x <- 21' Enter");
  keys(s, "'x + 1' Enter");
  EXPECT_TRUE(wait_for(s, "[1] 22\n>")) << capture(s);
  std::string screen;
  bool ended = quit_and_wait(s, status, &screen);
  ASSERT_TRUE(ended) << screen;
  EXPECT_TRUE(fs::exists(wd / ".Data" / "x")) << screen;
  std::vector<std::string> left;
  for (auto &e : fs::directory_iterator(wd))
    if (e.path().filename() != ".Data" && e.path().filename() != "status") left.push_back(e.path().filename());
  EXPECT_TRUE(left.empty()) << left.front();
  fs::remove_all(wd);
}

// More than five warnings in an interactive session are not listed when the
// task ends; the title names warnings(), which lists them.
TEST(Terminal, WarningsListedOnRequest) {
  ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0)
      << "tmux is not installed (scripts/install-deps --tests)";
  std::string s = "vorel_warn_" + std::to_string(getpid());
  fs::path wd = fs::temp_directory_path() / s;
  fs::create_directories(wd);
  std::string b = build_dir().string();
  std::string cmd = tmux(s) + "new-session -d -s " + s + " -x 80 -y 30 \"cd " + wd.string() + " && SHOME=" + b +
                    "/shome HOME=" + wd.string() + " " + b + "/Vorel\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(wait_for(s, ">"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  keys(s, "'f <- function(i) warning(paste(\"w\", i, sep = \"\"))' Enter");
  keys(s, "'for (i in 1:6) f(i)' Enter");
  EXPECT_TRUE(wait_for(s, "There were 6 warnings (use warnings() to see them)\n>")) << capture(s);
  keys(s, "'warnings()' Enter");
  EXPECT_TRUE(wait_for(s, "> warnings()\nWarning messages:\n1: w1 in: f(i)\n2: w2 in: f(i)\n3: w3 in: f(i)\n"
                          "4: w4 in: f(i)\n5: w5 in: f(i)\n6: w6 in: f(i)\n>"))
      << capture(s);
  keys(s, "'q()' Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill_session(s);
  fs::remove_all(wd);
}

// A compiled routine of the engine reached through .C runs long on sound
// input (an exact Cox likelihood over every way 30 tied deaths can fall
// among 60 at risk, about 10^17 subsets): the third quick Ctrl-C stops it,
// and the session goes on.
TEST(Terminal, ThirdInterruptStopsAnEngineRoutine) {
  ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0)
      << "tmux is not installed (scripts/install-deps --tests)";
  std::string s = "vorel_routine_" + std::to_string(getpid());
  fs::path wd = fs::temp_directory_path() / s;
  fs::create_directories(wd);
  std::string b = build_dir().string();
  // exec: the engine is the pane's process, so ending the session ends it
  // even should the routine never stop
  std::string cmd = tmux(s) + "new-session -d -s " + s + " -x 200 -y 30 \"cd " + wd.string() + " && SHOME=" + b +
                    "/shome HOME=" + wd.string() + " exec " + b + "/Vorel\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(wait_for(s, ">"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  keys(s, "'n <- 60; i <- as.integer; d <- i(rep(1:0, c(30, 30))); st <- i(rep(0:1, c(n - 1, 1)))' Enter");
  // the next line typed at its prompt (typed ahead, the routine's first
  // output would follow the prompt on its line)
  EXPECT_TRUE(wait_for(s, "1)))\n>")) << capture(s);
  keys(s, "'{cat(\"go\", \"ing\\n\", sep = \"\"); .C(\"S_agexact\", i(1), i(n), i(1), double(n), "
          "as.double(rep(1, n)), d, as.double(1:n), double(n), st, double(1), double(1), double(1), double(1), "
          "double(2), i(0), double(200), i(0), 1e-9, 1e-9, double(1))}' Enter");
  EXPECT_TRUE(wait_for(s, "\ngoing\n")) << capture(s);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Interrupts that arrive while the engine is not running merge into one
  // (a signal is not queued), so on a loaded machine three keys may count as
  // two: go on pressing until the routine stops, up to twenty times (before
  // the routine could be stopped, no number of presses did it).
  bool stopped = false;
  for (int k = 0; k < 20 && !stopped; k++) {
    keys(s, "C-c");
    for (int t = 0; t < 10 && !stopped; t++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      stopped = capture(s).find("Interrupt\n>") != std::string::npos;
    }
  }
  EXPECT_TRUE(stopped || wait_for(s, "Interrupt\n>")) << capture(s);
  EXPECT_TRUE(wait_for(s, "^C^C^C")) << capture(s);
  keys(s, "'sum(1:10)' Enter");
  EXPECT_TRUE(wait_for(s, "[1] 55\n>")) << capture(s);
  keys(s, "'q()' Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill_session(s);
  fs::remove_all(wd);
}
