// The line editor's costs, each against the same program run on a
// pseudo-terminal without lineed, in the same run:
//  - key-to-echo time: one key written to the terminal until its echo comes
//    back, over lines of 70 keys on an 80-column terminal, in emacs style
//    and vi style (lineed draws each key); medians, goal: within 2 times;
//  - 10 MB of the program's output passed through to the terminal, goal:
//    within 1.2 times.  The two sides take turns, round by round (the
//    machine's speed drifts), and each gives its best round and the spread
//    of its rounds (the slowest against the best); fifteen rounds, or
//    BENCH_REPS.  Every round's output is checked byte for byte: the
//    direct side's against the program's lines with the terminal's line
//    ends, lineed's against the direct side's.
// The program is this benchmark itself in a child role: "--prompt" prompts
// "> " and reads lines, "--spew" writes 10 MB.  BENCH_ROW picks rows: keys,
// output.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/bench_support.h"

namespace fs = std::filesystem;

namespace {

constexpr long SPEW_BYTES = 10L * 1024 * 1024;
constexpr int KEYS_PER_LINE = 70;
constexpr int LINES = 20;

// The lines the program writes, 81 bytes each, in pieces of about 64 KB.
std::string spew_chunk() {
  std::string chunk;
  while (chunk.size() < 65536) chunk += "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz01234567\n";
  return chunk;
}

// What the terminal shows of the program's output: the bytes with each
// line end written as a carriage return and a newline.
std::string expected_output() {
  std::string chunk = spew_chunk(), out;
  long left = SPEW_BYTES;
  while (left > 0) {
    size_t n = static_cast<size_t>(std::min<long>(left, static_cast<long>(chunk.size())));
    for (size_t i = 0; i < n; i++) {
      if (chunk[i] == '\n') out.push_back('\r');
      out.push_back(chunk[i]);
    }
    left -= static_cast<long>(n);
  }
  return out;
}

int child_prompt() {
  char line[4096];
  for (;;) {
    if (write(1, "> ", 2) != 2) return 1;
    if (!fgets(line, sizeof line, stdin)) return 0;
  }
}

int child_spew() {
  std::string chunk = spew_chunk();
  long left = SPEW_BYTES;
  while (left > 0) {
    size_t n = static_cast<size_t>(std::min<long>(left, static_cast<long>(chunk.size())));
    ssize_t w = write(1, chunk.data(), n);
    if (w <= 0) return 1;
    left -= w;
  }
  return 0;
}

struct Pty {
  int fd = -1;
  pid_t pid = -1;
};

Pty spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env) {
  struct winsize ws = {24, 80, 0, 0};
  Pty p;
  p.pid = forkpty(&p.fd, nullptr, nullptr, &ws);
  if (p.pid == 0) {
    for (const auto &e : env) putenv(strdup(e.c_str()));
    std::vector<char *> a;
    for (const auto &s : argv) a.push_back(const_cast<char *>(s.c_str()));
    a.push_back(nullptr);
    execv(a[0], a.data());
    _exit(127);
  }
  return p;
}

// Reads until text appears in what was read (true) or the time runs out.
bool read_until(int fd, const std::string &text, std::string &seen, int timeout_ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buf[65536];
  while (seen.find(text) == std::string::npos) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) return false;
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<size_t>(n));
  }
  return true;
}

void finish(Pty &p) {
  kill(p.pid, SIGTERM);
  char buf[4096];
  for (;;) {
    struct pollfd q = {p.fd, POLLIN, 0};
    if (poll(&q, 1, 200) <= 0) break;
    if (read(p.fd, buf, sizeof buf) <= 0) break;
  }
  close(p.fd);
  waitpid(p.pid, nullptr, 0);
}

// Median microseconds from a key to its echo (the median keeps the
// machine's other work out of the figure).
double key_to_echo(const std::vector<std::string> &argv, const std::vector<std::string> &env) {
  Pty p = spawn(argv, env);
  std::string seen;
  if (!read_until(p.fd, "> ", seen)) {
    finish(p);
    return -1;
  }
  std::vector<double> times;
  for (int line = 0; line < LINES; line++) {
    for (int k = 0; k < KEYS_PER_LINE; k++) {
      char key = static_cast<char>('a' + (k % 26));
      seen.clear();
      auto t0 = std::chrono::steady_clock::now();
      if (write(p.fd, &key, 1) != 1 || !read_until(p.fd, std::string(1, key), seen)) {
        finish(p);
        return -1;
      }
      times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    seen.clear();
    if (write(p.fd, "\r", 1) != 1 || !read_until(p.fd, "> ", seen)) {
      finish(p);
      return -1;
    }
  }
  finish(p);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Seconds until all of the program's output has come through; the bytes
// that came go to out.
double pass_through(const std::vector<std::string> &argv, const std::vector<std::string> &env, std::string &out) {
  out.clear();
  out.reserve(static_cast<size_t>(SPEW_BYTES + SPEW_BYTES / 40));
  auto t0 = std::chrono::steady_clock::now();
  Pty p = spawn(argv, env);
  char buf[65536];
  for (;;) {
    ssize_t n = read(p.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(p.fd);
  waitpid(p.pid, nullptr, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "--prompt") == 0) return child_prompt();
  if (argc > 1 && std::strcmp(argv[1], "--spew") == 0) return child_spew();
  std::string self = fs::canonical("/proc/self/exe").string();
  std::string lineed = (bench::build_dir() + "/lineed");
  if (!fs::exists(lineed)) {
    std::printf("lineed: %s is not built\n", lineed.c_str());
    return 1;
  }
  std::string tmpl = (fs::temp_directory_path() / "lineed_bench_XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::printf("lineed: no scratch directory\n");
    return 1;
  }
  std::string home = tmpl;
  std::vector<std::string> base = {"HOME=" + home, "TERM=xterm"};
  auto with = [&](const char *style) {
    auto e = base;
    e.push_back(std::string("S_LINEEDITOR=") + style);
    return e;
  };
  int status = 0;

  if (bench::row_wanted("keys")) {
    double direct = key_to_echo({self, "--prompt"}, base);
    double emacs = key_to_echo({lineed, self, "--prompt"}, with("emacs"));
    double vi = key_to_echo({lineed, self, "--prompt"}, with("vi"));
    std::printf("lineed: key to echo (80 columns): direct %.1f us, emacs %.1f us (ratio %.2f), vi %.1f us (ratio %.2f)"
                " (medians; goal: ratio < 2)\n",
                direct, emacs, emacs / direct, vi, vi / direct);
  }

  if (bench::row_wanted("output")) {
    const std::string want = expected_output();
    std::string got;
    bool same = true;
    auto direct = [&] {
      double t = pass_through({self, "--spew"}, base, got);
      if (got != want) same = false;
      return t;
    };
    auto through = [&] {
      double t = pass_through({lineed, self, "--spew"}, with("vi"), got);
      if (got != want) same = false;
      return t;
    };
    // a round takes a few tenths of a second and the rounds vary by half
    // or more on a busy machine: fifteen of them unless BENCH_REPS asks
    auto [ours, peer] = bench::compare(bench::reps(15), through, direct);
    std::printf("lineed: 10 MB of output, through lineed against direct (seconds; goal: ratio <= 1.2)\n");
    bench::print_heading("lineed", "direct");
    bench::print_row("output", ours, peer);
    std::printf("lineed: the output of every round byte for byte as direct: %s\n", same ? "yes" : "NO");
    if (!same) status = 1;
  }
  fs::remove_all(home);
  return status;
}
