/*
 * bench_support.h — what the benchmark programs share: the reference
 * timings a Python script beside the benchmark prints ("name seconds" per
 * line), the best of several rounds of an engine operation in a scratch
 * storage frame, a list built from objects, and timing a whole session.
 *
 * Scratch files: `scratch_dir` makes a directory of the run's own
 * (mkdtemp) and `scratch_file` a file of its own (mkstemps), under $TMPDIR
 * or /tmp, so that two runs at once never write the same file.
 *
 * And steady rows: `Peer` keeps a Python script running beside the
 * benchmark that times one job per request (bench/common/peer.py), so that
 * `compare` can run the two sides in turns, round by round, and report
 * each side's best with its spread; `row_wanted` picks the rows named in
 * BENCH_ROW (as `make bench BENCH=strings ROW=strsplit1` sets it), and
 * `reps` the rounds (BENCH_REPS, at least five).
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"

namespace bench {

// The build directory: two levels above the benchmark program
// (build/bench/<name>/<program>).
inline std::string build_dir() {
  char exe[4096];
  ssize_t k = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (k <= 0) return "";
  exe[k] = '\0';
  std::string b = exe;
  b = b.substr(0, b.rfind('/'));
  return b.substr(0, b.rfind('/'));
}

// The directory scratch names start from: $TMPDIR, or /tmp.
inline std::string temp_root() {
  const char *t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

// A fresh, empty directory of this run's own, named from prefix (mkdtemp);
// ends the program when none can be made.
inline std::string scratch_dir(const std::string &prefix) {
  std::string tmpl = temp_root() + "/" + prefix + "XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::perror(("mkdtemp " + tmpl).c_str());
    std::exit(1);
  }
  return buf.data();
}

// A fresh, empty file of this run's own, named from prefix and ending in
// suffix (mkstemps); its path.  Ends the program when none can be made.
inline std::string scratch_file(const std::string &prefix, const std::string &suffix = "") {
  std::string tmpl = temp_root() + "/" + prefix + "XXXXXX" + suffix;
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  const int fd = mkstemps(buf.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    std::perror(("mkstemps " + tmpl).c_str());
    std::exit(1);
  }
  close(fd);
  return buf.data();
}

// Removes a scratch directory and everything in it.
inline void remove_scratch(const std::string &path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// Seconds of a `Vorel` session in `dir` reading `text` on standard input
// (NaN when the session fails); its output goes to dir/out.txt.
inline double run_vorel(const std::string &dir, const std::string &text) {
  std::string build = build_dir();
  std::string file = dir + "/program.S";
  FILE *f = std::fopen(file.c_str(), "w");
  if (!f) return NAN;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  std::string cmd = "cd " + dir + " && SHOME=" + build + "/shome HOME=" + dir + " " + build +
                    "/Vorel < " + file + " > " + dir + "/out.txt 2>&1";
  auto t0 = std::chrono::steady_clock::now();
  int rc = std::system(cmd.c_str());
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rc == 0 ? t : NAN;
}

// Runs "/usr/bin/python3 <directory of source_file>/<script_and_args>" and
// reads the "name seconds" lines it prints.  A relative source path is
// relative to the build directory (the compiler ran there), which is two
// levels above the program (build/bench/<name>), so the script is found
// whatever directory the program is started from.
inline std::map<std::string, double> reference_timings(const char *source_file,
                                                       const std::string &script_and_args) {
  std::string dir = source_file;
  dir = dir.substr(0, dir.find_last_of('/'));
  if (!dir.empty() && dir[0] != '/') {
    char exe[4096];
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len > 0) {
      std::string build(exe, (size_t)len);
      for (int up = 0; up < 2; ++up) build = build.substr(0, build.find_last_of('/'));
      dir = build + "/" + dir;
    }
  }
  std::string cmd = "/usr/bin/python3 " + dir + "/" + script_and_args;
  std::map<std::string, double> out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char name[64];
  double t;
  while (std::fscanf(p, "%63s %lf", name, &t) == 2) out[name] = t;
  pclose(p);
  return out;
}

// The shortest of `rounds` runs of f, each in storage frame 2, which is
// cleared after every run.
template <class F> double best_in_frame(int rounds, F f, s_evaluator *ev) {
  double t = 1e300;
  for (int r = 0; r < rounds; r++) {
    set_alloc(2, ev);
    auto t0 = std::chrono::steady_clock::now();
    f();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    clear_alloc(2, ev);
    t = std::min(t, s);
  }
  return t;
}

// Starts the engine with the frame records a benchmark needs (frames 1 and
// 2 in use) and storage frame 1 current; returns the evaluator.
inline s_evaluator *start_engine() {
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  long old = set_alloc(S_FRAME_PERMANENT, ev);
  ev->_Frames = alcvec(S_MODE_LIST, 4, ev);
  for (long i = 0; i < 4; i++) ev->_Frames->value.tree[i] = alcvec(S_MODE_LIST, 0, ev);
  ev->_Frames->length = 2;
  ev->_no_free_headers_in_any_bucket = alcvec(S_MODE_INTEGER, 4, ev);
  set_alloc(old, ev);
  set_alloc(1, ev);
  return ev;
}

// A list of the given objects.
inline s_object *list_of(std::initializer_list<s_object *> v, s_evaluator *ev) {
  s_object *a = alcvec(S_MODE_LIST, static_cast<long>(v.size()), ev);
  long i = 0;
  for (s_object *x : v) a->value.tree[i++] = x;
  return a;
}

// Whether the row `name` is to run: every row when BENCH_ROW is unset or
// empty, else only the rows it names (separated by commas or spaces).
inline bool row_wanted(const std::string &name) {
  const char *e = std::getenv("BENCH_ROW");
  if (!e || !*e) return true;
  std::string list = e;
  for (char &c : list)
    if (c == ',') c = ' ';
  list = " " + list + " ";
  return list.find(" " + name + " ") != std::string::npos;
}

// The rounds of each row: BENCH_REPS when set, never fewer than five.
inline int reps(int dflt = 5) {
  const char *e = std::getenv("BENCH_REPS");
  int r = e && *e ? std::atoi(e) : dflt;
  return r < 5 ? 5 : r;
}

// The times of one side of a row: the best, the worst and how many.
struct Times {
  double best = 1e300, worst = 0;
  int n = 0;
  void add(double t) {
    best = std::min(best, t);
    worst = std::max(worst, t);
    n++;
  }
  // The worst over the best, less one (0.1: the slowest round took 10 % more).
  double spread() const { return n > 0 && best > 0 ? worst / best - 1 : 0.0; }
};

// A Python script (Debian's /usr/bin/python3) beside the benchmark, kept
// running: `time(name)` asks it for one timed run of its job `name` and
// returns the seconds it reports (NaN when it fails).  The script is
// started as "<directory of source_file>/<script_and_args> --serve", found
// as reference_timings finds its script (bench/common/peer.py serves).
class Peer {
 public:
  Peer(const char *source_file, const std::string &script_and_args) {
    std::string dir = source_file;
    dir = dir.substr(0, dir.find_last_of('/'));
    if (!dir.empty() && dir[0] != '/') dir = build_dir() + "/" + dir;
    int to[2], from[2];
    if (pipe(to) != 0) return;
    if (pipe(from) != 0) {
      close(to[0]);
      close(to[1]);
      return;
    }
    std::string cmd = "exec /usr/bin/python3 " + dir + "/" + script_and_args + " --serve";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to[0], 0);
      dup2(from[1], 1);
      close(to[0]);
      close(to[1]);
      close(from[0]);
      close(from[1]);
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    close(to[0]);
    close(from[1]);
    if (pid_ < 0) {
      close(to[1]);
      close(from[0]);
      return;
    }
    out_ = fdopen(to[1], "w");
    in_ = fdopen(from[0], "r");
  }
  Peer(const Peer &) = delete;
  Peer &operator=(const Peer &) = delete;
  ~Peer() {
    if (out_) std::fclose(out_);  // the script ends at the end of its input
    if (in_) std::fclose(in_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  double time(const std::string &name) {
    if (!out_ || !in_) return NAN;
    std::fprintf(out_, "%s\n", name.c_str());
    std::fflush(out_);
    char got[256];
    double t;
    if (std::fscanf(in_, "%255s %lf", got, &t) != 2 || name != got) return NAN;
    return t;
  }

 private:
  pid_t pid_ = -1;
  FILE *out_ = nullptr, *in_ = nullptr;
};

// Holds this program, and the processes it starts, on one processor for
// a round whose two sides are processes run one after the other: this
// machine's processors each run at a speed of their own that changes only
// every few seconds, so two processes placed apart can meet speeds far
// apart, and a pair on one processor meets the same.  Each round takes the
// next of the processors the program may use; the old placement comes back
// at the end of the round.  For sides of one thread each that compute: a
// side that writes a large file slows when held (the MAT writer at 10^6
// rows took 0.13 s held against 0.075 s placed freely, SciPy's the same
// either way), so the file benches do not use it.  `peer`, when
// given, is a peer's server process (its main thread) held with it, or
// `peers` several such processes.
// BENCH_PIN=0 leaves every process where the system puts it.
class RoundPin {
 public:
  explicit RoundPin(pid_t peer = 0) : RoundPin(std::vector<pid_t>{peer}) {}
  explicit RoundPin(const std::vector<pid_t> &peers) {
    static unsigned next = 0;
    if (!on() || sched_getaffinity(0, sizeof old_, &old_) != 0) return;
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; c++)
      if (CPU_ISSET(c, &old_)) cpus.push_back(c);
    if (cpus.empty()) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus[next++ % cpus.size()], &one);
    held_ = sched_setaffinity(0, sizeof one, &one) == 0;
    for (pid_t p : peers) {
      cpu_set_t was;
      if (p > 0 && sched_getaffinity(p, sizeof was, &was) == 0 && sched_setaffinity(p, sizeof one, &one) == 0)
        peers_.push_back({p, was});
    }
  }
  ~RoundPin() {
    if (held_) sched_setaffinity(0, sizeof old_, &old_);
    for (const auto &p : peers_) sched_setaffinity(p.first, sizeof p.second, &p.second);
  }
  RoundPin(const RoundPin &) = delete;
  RoundPin &operator=(const RoundPin &) = delete;
  // false when BENCH_PIN=0 asks that every process be left where the system puts it
  static bool on() {
    static const bool off = [] {
      const char *e = std::getenv("BENCH_PIN");
      return e && std::string(e) == "0";
    }();
    return !off;
  }

 private:
  cpu_set_t old_{};
  bool held_ = false;
  std::vector<std::pair<pid_t, cpu_set_t>> peers_;
};

// Both sides of a row in turns: one untimed run of each (first use of
// fresh memory, caches), then `rounds` rounds of ours and theirs.  Each
// function returns the seconds of one run.
template <class F, class G> std::pair<Times, Times> compare(int rounds, F ours, G theirs) {
  Times a, b;
  ours();
  theirs();
  for (int r = 0; r < rounds; r++) {
    a.add(ours());
    b.add(theirs());
  }
  return {a, b};
}

// As compare, each round (and the untimed runs) on one processor with the
// peer's server process (RoundPin): for rows of one thread a side.
template <class F, class G> std::pair<Times, Times> compare_pinned(int rounds, pid_t peer, F ours, G theirs) {
  Times a, b;
  {
    RoundPin pin(peer);
    ours();
    theirs();
  }
  for (int r = 0; r < rounds; r++) {
    RoundPin pin(peer);
    a.add(ours());
    b.add(theirs());
  }
  return {a, b};
}

// The seconds f takes.
template <class F> double seconds(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The seconds of f in storage frame 2, cleared after the run (not timed).
template <class F> double seconds_in_frame(F f, s_evaluator *ev) {
  set_alloc(2, ev);
  double t = seconds(f);
  clear_alloc(2, ev);
  return t;
}

// The heading and a row of the table compare's results make.
inline void print_heading(const char *ours, const char *peer) {
  std::printf("%-12s %10s %10s %8s %8s %8s\n", "row", ours, peer, "ratio", "spread", "(peer)");
}
inline void print_row(const std::string &name, const Times &ours, const Times &peer) {
  const double ratio = peer.best > 0 && peer.n > 0 ? ours.best / peer.best : 0.0;
  std::printf("%-12s %10.4f %10.4f %8.2f %7.0f%% %7.0f%%\n", name.c_str(), ours.best, peer.best, ratio,
              100 * ours.spread(), 100 * peer.spread());
  std::fflush(stdout);
}

// The load averages of the last 1, 5 and 15 minutes ("2.10 1.95 1.80"),
// printed beside the figures: other work on the machine slows both sides.
inline std::string load_average() {
  char b[128] = {0};
  if (FILE *f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(b, sizeof b, f)) b[0] = 0;
    std::fclose(f);
  }
  std::string s = b;
  size_t end = 0;
  for (int k = 0; k < 3 && end != std::string::npos; k++) end = s.find(' ', end + (k ? 1 : 0));
  return s.substr(0, end);
}

}  // namespace bench
