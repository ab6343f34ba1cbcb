// A client program that embeds the engine: it is compiled here from a few
// lines of C against libVorel, exports S_EngineMessage, starts the engine
// through the embedding entry with the event loop off, evaluates text and
// records the client messages it receives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
fs::path build_dir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

std::string run_command(const std::string &cmd, int *status) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

const char *client_source = R"C(
#include <stdio.h>
extern int Vorel(int, char **);
extern void TovSetEventLoopFlag(int);
extern int VorelEvalText(const char *);
static long seen[64];
static int nseen;
long S_EngineMessage(long code, long count, void **args) {
  (void)count; (void)args;
  if (nseen < 64) seen[nseen++] = code;
  return 0;
}
int main(int argc, char **argv) {
  TovSetEventLoopFlag(0);
  int a = Vorel(argc, argv);
  int b = Vorel(argc, argv);
  int s1 = VorelEvalText("x <- 2");
  int s2 = VorelEvalText("stop(\"no\")");
  int s3 = VorelEvalText("print(x)");
  fflush(stdout);
  printf("entry %d %d status %d %d %d\n", a, b, s1, s2 != 0, s3);
  for (int i = 0; i < nseen; i++) if (seen[i] == -1) { printf("message -1\n"); break; }
  return 0;
}
)C";

// A client that routes the engine's output and error into pipes and reads
// them back (both routed: through the copying child process).
const char *routing_source = R"C(
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
extern int Vorel(int, char **);
extern void TovSetEventLoopFlag(int);
extern int VorelEvalText(const char *);
extern int TovSetupTextOutputRouting(int *, int *);
extern void *S_newio_stderr;
extern int S_newio_fputs(const char *, void *);
extern int S_newio_fflush(void *);
int main(int argc, char **argv) {
  TovSetEventLoopFlag(0);
  Vorel(argc, argv);
  int fd[2] = {-1, -1};
  int r = TovSetupTextOutputRouting(&fd[0], &fd[1]);
  VorelEvalText("print(3)");
  VorelEvalText("stop(\"bad\")");
  S_newio_fputs("bad news\n", S_newio_stderr);
  S_newio_fflush(S_newio_stderr);
  char got[2][4096] = {"", ""};
  size_t len[2] = {0, 0};
  for (int turn = 0; turn < 1200 && !(strstr(got[0], "[1] 3") && strstr(got[1], "bad news")); turn++) {
    struct pollfd p[2] = {{fd[0], POLLIN, 0}, {fd[1], POLLIN, 0}};
    poll(p, 2, 50);
    for (int i = 0; i < 2; i++) {
      ssize_t n = read(fd[i], got[i] + len[i], sizeof got[i] - 1 - len[i]);
      if (n > 0) len[i] += (size_t)n, got[i][len[i]] = 0;
    }
  }
  printf("routed %d out=[%s] err=[%s]\n", r, got[0], got[1]);
  return 0;
}
)C";

// The client is compiled as the engine library was: in the address-checked
// build with the sanitizer (whose run-time must come first in a program that
// loads the library), and run with its options.
std::string client_cc() {
#ifdef __SANITIZE_ADDRESS__
  return "cc -fsanitize=address";
#else
  return "cc";
#endif
}
std::string client_env() {
#ifdef __SANITIZE_ADDRESS__
  return "ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 ";
#else
  return "";
#endif
}

std::string build_client(const fs::path &dir, const char *source, int *st) {
  std::ofstream(dir / "client.c") << source;
  std::string b = build_dir().string();
  return run_command(client_cc() + " -o " + (dir / "client").string() + " " + (dir / "client.c").string() + " -rdynamic -L" + b +
                         " -lVorel -Wl,-rpath," + b + " 2>&1",
                     st);
}
}  // namespace

TEST(Embed, OutputAndErrorRoutedThroughPipes) {
  fs::path dir = fs::temp_directory_path() / ("vorel_route_" + std::to_string(getpid()));
  fs::create_directories(dir);
  int st = -1;
  std::string cc = build_client(dir, routing_source, &st);
  ASSERT_EQ(st, 0) << cc;
  std::string b = build_dir().string();
  std::string out = run_command("cd " + dir.string() + " && " + client_env() + "SHOME=" + b + "/shome HOME=" + dir.string() + " " +
                                    (dir / "client").string() + " < /dev/null",
                                &st);
  EXPECT_EQ(st, 0) << out;
  EXPECT_NE(out.find("routed 1 out=[[1] 3\n]"), std::string::npos) << out;
  EXPECT_NE(out.find("err=[Problem: bad\nbad news\n]"), std::string::npos) << out;
  fs::remove_all(dir);
}

TEST(Embed, ClientReceivesMessages) {
  fs::path dir = fs::temp_directory_path() / ("vorel_embed_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "client.c") << client_source;
  std::string b = build_dir().string();
  int st = -1;
  std::string cc = run_command(client_cc() + " -o " + (dir / "client").string() + " " + (dir / "client.c").string() +
                                   " -rdynamic -L" + b + " -lVorel -Wl,-rpath," + b + " 2>&1",
                               &st);
  ASSERT_EQ(st, 0) << cc;
  std::string out = run_command("cd " + dir.string() + " && " + client_env() + "SHOME=" + b + "/shome HOME=" + dir.string() + " " +
                                    (dir / "client").string() + " < /dev/null 2>&1",
                                &st);
  EXPECT_EQ(st, 0) << out;
  EXPECT_NE(out.find("entry 1 0 status 0 1 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Problem: no\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[1] 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("message -1\n"), std::string::npos) << out;
  fs::remove_all(dir);
}

// A session inside a client passes its memory limit: the process is the
// client's, so it is not started again; the session reports it and goes on.
const char *limit_source = R"C(
#include <stdio.h>
extern int Vorel(int, char **);
extern void TovSetEventLoopFlag(int);
extern int VorelEvalText(const char *);
int main(int argc, char **argv) {
  TovSetEventLoopFlag(0);
  Vorel(argc, argv);
  int s1 = VorelEvalText("y <- { options(memory = .C(\"mem_size\", as.integer(0))[[1]] + 4e6); z <- numeric(1e6); 1:1000 }");
  int s2 = VorelEvalText("print(sum(1:4))");
  fflush(stdout);
  printf("client still here %d %d\n", s1, s2);
  return 0;
}
)C";

TEST(Embed, MemoryLimitInsideClientDoesNotRestartIt) {
  fs::path dir = fs::temp_directory_path() / ("vorel_embed_limit_" + std::to_string(getpid()));
  fs::create_directories(dir);
  int st = -1;
  std::string cc = build_client(dir, limit_source, &st);
  ASSERT_EQ(st, 0) << cc;
  std::string b = build_dir().string();
  std::string out = run_command("cd " + dir.string() + " && " + client_env() + "SHOME=" + b + "/shome HOME=" + dir.string() + " " +
                                    (dir / "client").string() + " < /dev/null 2>&1",
                                &st);
  EXPECT_EQ(st, 0) << out;
  EXPECT_NE(out.find("Can't reload S inside another program"), std::string::npos) << out;
  EXPECT_NE(out.find("[1] 10\n"), std::string::npos) << out;
  EXPECT_NE(out.find("client still here"), std::string::npos) << out;
  for (const auto &e : fs::directory_iterator(dir))  // no session dump was written
    EXPECT_NE(e.path().filename().string().rfind("__D", 0), 0u) << e.path();
  fs::remove_all(dir);
}

// With notifications on, moving a database on the search list by its
// attached object sends client message 3 with that object; a move by name,
// a move to where it already stands, and any move with notifications off
// send none.
const char *move_source = R"C(
#include <stdio.h>
extern int Vorel(int, char **);
extern void TovSetEventLoopFlag(int);
extern int VorelEvalText(const char *);
static long counts[64];
static void *firsts[64];
static int n;
long S_EngineMessage(long code, long count, void **args) {
  if (code == 3 && n < 64) {
    counts[n] = count;
    firsts[n] = count > 0 ? args[0] : 0;
    n++;
  }
  return 0;
}
int main(int argc, char **argv) {
  TovSetEventLoopFlag(0);
  Vorel(argc, argv);
  VorelEvalText("attach(list(a = 1), name = \"la\", pos = 2)");
  VorelEvalText("attach(list(b = 2), name = \"lb\", pos = 2)");
  VorelEvalText("invisible(.C(\"S_NotificationState\", integer(1), 1L))");
  int k0 = n;
  VorelEvalText("database.move(database.attached(\"la\"), 2)");
  int k1 = n;
  VorelEvalText("database.move(\"la\", 3)");
  int k2 = n;
  VorelEvalText("database.move(database.attached(\"la\"), 3)");
  int k3 = n;
  VorelEvalText("invisible(.C(\"S_NotificationState\", integer(1), 0L))");
  VorelEvalText("database.move(database.attached(\"la\"), 2)");
  VorelEvalText("print(search()[2:3])");
  fflush(stdout);
  printf("moves %d %d %d %d count %ld arg %d\n", k1 - k0, k2 - k1, k3 - k2, n - k3, k1 > k0 ? counts[k0] : -1L,
         k1 > k0 && firsts[k0] != 0);
  return 0;
}
)C";

TEST(Embed, MovingAnAttachedDatabaseTellsTheClient) {
  fs::path dir = fs::temp_directory_path() / ("vorel_embed_move_" + std::to_string(getpid()));
  fs::create_directories(dir);
  int st = -1;
  std::string cc = build_client(dir, move_source, &st);
  ASSERT_EQ(st, 0) << cc;
  std::string b = build_dir().string();
  std::string out = run_command("cd " + dir.string() + " && " + client_env() + "SHOME=" + b + "/shome HOME=" + dir.string() + " " +
                                    (dir / "client").string() + " < /dev/null 2>&1",
                                &st);
  EXPECT_EQ(st, 0) << out;
  EXPECT_NE(out.find("moves 1 0 0 0 count 1 arg 1\n"), std::string::npos) << out;
  // la went 3 -> 2 -> 3 -> 3 -> 2
  EXPECT_NE(out.find("[1] \"la\" \"lb\""), std::string::npos) << out;
  fs::remove_all(dir);
}
