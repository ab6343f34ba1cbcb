/*
 * motif_bench.cpp — vistarMotif under a private Xvfb against the yardsticks
 * named beside each figure, in the same run:
 *   1. one 'L' of 10^6 points followed by a new page (which waits for the
 *      server) against this program drawing the same segments with Xlib
 *      into a window of the same size beside the program's (neither
 *      covers the other), clearing it and waiting for the server (the best
 *      round of each, the rounds taken in turn);
 *   2. 'L' round trips of 2 points against psfiledev (rounds of 2000
 *      trips, the two programs in turn, each first in every other round,
 *      the best round of each with the spread of its rounds; a round's
 *      trips of both programs on one processor, bench::RoundPin).  Each request
 *      goes over in one write and each answer is awaited as the engine
 *      does (graphics/drivers/pipe_wait.h), for both programs alike;
 *   3. the redraw of a page of 10^5 display-list entries ('d', the same
 *      replay as an exposure);
 *   4. spinning a cloud of 10^4 points ('r' on three variables) as a user
 *      does: xdotool holds button 1 down outside the controls for a few
 *      seconds, then clicks "quit"; the program, run with VOREL_SPIN_STEPS,
 *      reports the steps it drew and the time from the first to the last,
 *      which gives steps a second against the goal of 20 (the best round
 *      and the slowest).
 * Prints each time and the ratio.  BENCH_ROW picks rows by name (polyline,
 * trip, redraw, spin; separated by commas), BENCH_REPS the rounds (at least
 * five).
 */
// the engine's headers before Xlib's, whose macros would clash with them
#include "../common/bench_support.h"
#include "graphics/drivers/pipe_wait.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string build_dir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe(buf, n > 0 ? (size_t)n : 0);
  return exe.substr(0, exe.rfind("/bench/"));
}
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct child {
  pid_t pid;
  int cmd, reply;
};

/* The programs' messages go to a scratch file, shown when one fails; they
 * start in the run's own scratch directory. */
int messages = -1;
std::string scratch;

child start(const std::string &prog) {
  int c[2], r[2];
  if (pipe(c) || pipe(r)) std::exit(1);
  if (messages < 0) {
    scratch = bench::scratch_dir("vorel-motif-bench-");
    const std::string name = scratch + "/messages";
    messages = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (messages >= 0) unlink(name.c_str());
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(c[0], 15), dup2(r[1], 16);
    for (int fd : {c[0], c[1], r[0], r[1]})
      if (fd != 15 && fd != 16) close(fd);
    if (chdir(scratch.c_str())) _exit(1);
    dup2(messages >= 0 ? messages : open("/dev/null", O_WRONLY), 2);
    execl(prog.c_str(), prog.c_str(), (char *)nullptr);
    _exit(127);
  }
  close(c[0]), close(r[1]);
  return {pid, c[1], r[0]};
}
void put(const child &ch, const void *p, size_t n) {
  const char *q = static_cast<const char *>(p);
  while (n) {
    ssize_t k = write(ch.cmd, q, n);
    if (k <= 0) std::exit(1);
    q += k, n -= (size_t)k;
  }
}
/* Reads an answer as the engine does: a short look at the pipe before a
 * read that would wait (graphics/drivers/pipe_wait.h), then the read. */
void get(const child &ch, void *p, size_t n) {
  char *q = static_cast<char *>(p);
  while (n) {
    vorel_pipe::await_bytes(ch.reply);
    ssize_t k = read(ch.reply, q, n);
    if (k <= 0) {
      std::fprintf(stderr, "device ended\n");
      std::exit(1);
    }
    q += k, n -= (size_t)k;
  }
}
void op(const child &ch, char c) { put(ch, &c, 1); }
void lng(const child &ch, long v) { put(ch, &v, 8); }
void expect(const child &ch, char c) {
  char a;
  get(ch, &a, 1);
  if (a != c) {
    std::fprintf(stderr, "wanted %c got %c\n", c, a);
    std::exit(1);
  }
}
/* An 'L' command goes over in one write, as the engine's buffered stream
 * sends it; the echo and the pen position are read as the engine reads
 * them. */
void lines(const child &ch, const std::vector<float> &x, const std::vector<float> &y) {
  static std::vector<char> request;
  const size_t bytes = x.size() * 4;
  request.resize(1 + 8 + 2 * bytes);
  const long n = (long)x.size();
  request[0] = 'L';
  std::memcpy(request.data() + 1, &n, 8);
  std::memcpy(request.data() + 9, x.data(), bytes);
  std::memcpy(request.data() + 9 + bytes, y.data(), bytes);
  put(ch, request.data(), request.size());
  expect(ch, 'L');
  char pos[8];
  get(ch, pos, 8);
}
/* Whether the window started (slot 30 of the answer says so). */
bool start_device(const child &ch, const std::string &options, float *block) {
  std::vector<float> v;
  for (char c : options) v.push_back((float)c);
  op(ch, 'M');
  lng(ch, (long)v.size());
  put(ch, v.data(), v.size() * 4);
  get(ch, block, 200 * sizeof(float));
  return block[29] == -1611;
}
void diff(const child &ch, const std::vector<float> &pairs) {
  op(ch, 'D');
  lng(ch, (long)pairs.size());
  put(ch, pairs.data(), pairs.size() * 4);
  expect(ch, 'D');
}
void finish(child &ch) {
  close(ch.cmd);
  close(ch.reply);
  int st;
  waitpid(ch.pid, &st, 0);
}
/* Runs a command (xdotool) to its end; false when it failed. */
bool run(const std::vector<std::string> &argv) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char *> a;
    for (const std::string &s : argv) a.push_back(const_cast<char *>(s.c_str()));
    a.push_back(nullptr);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1), dup2(null, 2);
    execvp(a[0], a.data());
    _exit(127);
  }
  int st = 0;
  if (pid < 0 || waitpid(pid, &st, 0) != pid) return false;
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}
/* The canvas's window (hook 171 answers it in two halves of 16 bits). */
unsigned long canvas_window(const child &ch) {
  op(ch, 'h');
  lng(ch, 171), lng(ch, 0), lng(ch, 2);
  float zero[2] = {0, 0};
  put(ch, zero, sizeof zero);
  expect(ch, 'h');
  float v[2] = {0, 0};
  for (int part = 0; part < 2; part++) {
    long n = 0;
    get(ch, &n, 8);
    std::vector<float> f((size_t)std::max(n, 0L));
    if (n > 0) get(ch, f.data(), 4 * (size_t)n);
    if (part == 1)
      for (long i = 0; i < n && i < 2; i++) v[i] = f[(size_t)i];
  }
  return (unsigned long)v[0] * 65536 + (unsigned long)v[1];
}
/* The last "spin steps: N in T s" the program wrote, from the scratch file. */
bool last_spin_report(long *steps, double *seconds) {
  off_t end = lseek(messages, 0, SEEK_END);
  std::string all((size_t)std::max<off_t>(end, 0), '\0');
  if (end <= 0 || pread(messages, all.data(), all.size(), 0) != (ssize_t)all.size()) return false;
  size_t at = all.rfind("spin steps: ");
  return at != std::string::npos && std::sscanf(all.c_str() + at, "spin steps: %ld in %lf s", steps, seconds) == 2;
}

/* Clip box and the identity transform from user to device units. */
std::vector<float> identity() { return {32, 0, 33, 800, 34, 0, 35, 632, 36, 0, 37, 1, 38, 0, 39, 1}; }

pid_t xvfb_pid;
std::string start_xvfb() {
  int p[2];
  if (pipe(p)) std::exit(1);
  xvfb_pid = fork();
  if (xvfb_pid == 0) {
    close(p[0]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1), dup2(null, 2);
    std::string fd = std::to_string(p[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2048x1024x24", "-nolisten", "tcp",
           (char *)nullptr);
    _exit(127);
  }
  close(p[1]);
  char buf[32] = {0};
  ssize_t n = read(p[0], buf, sizeof buf - 1);
  close(p[0]);
  if (n <= 0) {
    std::fprintf(stderr, "Xvfb did not start\n");
    std::exit(1);
  }
  return ":" + std::to_string(std::atoi(buf));
}
void stop_xvfb() {
  if (xvfb_pid <= 0) return;
  kill(xvfb_pid, SIGTERM);
  waitpid(xvfb_pid, nullptr, 0);
  xvfb_pid = -1;
}

bool row_wanted(const char *name) {
  const char *r = std::getenv("BENCH_ROW");
  if (!r || !*r) return true;
  std::string rows = std::string(",") + r + ",";
  return rows.find(std::string(",") + name + ",") != std::string::npos;
}
int reps() {
  const char *r = std::getenv("BENCH_REPS");
  int n = r ? std::atoi(r) : 0;
  return n > 5 ? n : 5;
}

}  // namespace

int main() {
  std::atexit(stop_xvfb);  // also when a program ends early
  std::string cmd = build_dir() + "/shome/cmd/", display;
  const int rounds = reps();
  // On a busy machine where other X servers come and go, the program's
  // first connection to a new server is now and then refused (seen in
  // about one start in ten at a load of 13): a new server and window then.
  setenv("VOREL_SPIN_STEPS", "1", 1);  // the spin row counts the program's steps
  child m{};
  float block[200] = {};
  for (int attempt = 1;; attempt++) {
    display = start_xvfb();
    setenv("DISPLAY", display.c_str(), 1);
    m = start(cmd + "vistarMotif");
    if (start_device(m, "-geometry +0+0", block)) break;
    finish(m);
    stop_xvfb();
    if (attempt == 3) {
      std::fprintf(stderr, "vistarMotif did not start:\n");
      char buf[4096];
      ssize_t n = pread(messages, buf, sizeof buf, 0);
      if (n > 0) std::fwrite(buf, 1, (size_t)n, stderr);
      return 1;
    }
  }
  diff(m, identity());
  op(m, 'E'), expect(m, 'E');

  // 1. the long polyline, the best round of each side, the rounds in turn
  if (row_wanted("polyline")) {
    const long N = 1000000;
    std::vector<float> x(N), y(N);
    for (long i = 0; i < N; i++) x[i] = (float)(i % 800), y[i] = (float)(316 + 300 * std::sin(i * 0.001));
    Display *d = XOpenDisplay(display.c_str());
    // beside the program's window, not over it: both sides draw every pixel
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 1100, 0, 800, 632, 0, 0, 0xFDFDFD);
    XMapWindow(d, w);
    GC gc = XCreateGC(d, w, 0, nullptr);
    XSync(d, False);
    double motif_long = INFINITY, xlib_long = INFINITY;
    for (int round = 0; round < rounds; round++) {
      double t0 = now();
      lines(m, x, y);
      op(m, 'E'), expect(m, 'E');
      motif_long = std::fmin(motif_long, now() - t0);
      t0 = now();
      XSetForeground(d, gc, 0x005FBE);
      for (long i = 1; i < N; i++)
        XDrawLine(d, w, gc, (int)x[i - 1], 632 - (int)y[i - 1], (int)x[i], 632 - (int)y[i]);
      XSetForeground(d, gc, 0xFDFDFD);
      XFillRectangle(d, w, gc, 0, 0, 800, 632);
      XSync(d, False);
      xlib_long = std::fmin(xlib_long, now() - t0);
    }
    XCloseDisplay(d);
    std::printf("one 'L' of 10^6 points and a new page: vistarMotif %.3f s, bare Xlib %.3f s, ratio %.2f\n",
                motif_long, xlib_long, motif_long / xlib_long);
    std::fflush(stdout);
  }

  // 2. round trips of 2 points, rounds of both programs in turn
  std::vector<float> x2 = {100, 200}, y2 = {100, 200};
  if (row_wanted("trip")) {
    const int R = 2000;
    child ps = start(cmd + "psfiledev");
    // The PostScript goes to a file of the run's own: each new page of a
    // named file is a file of its own beside it (2trip.ps, 3trip.ps, ...),
    // which /dev/null would have put in /dev.
    const std::string ps_file = scratch + "/trip.ps";
    std::vector<float> psopt = {4, 3, 0, 0, 0, -1, 0, 0, 0, 6, 'l', 'e', 't', 't', 'e', 'r', (float)ps_file.size()};
    for (char c : ps_file) psopt.push_back((float)c);
    op(ps, 'M');
    lng(ps, (long)psopt.size());
    put(ps, psopt.data(), psopt.size() * 4);
    float psblock[200];
    get(ps, psblock, sizeof psblock);
    diff(ps, identity());
    bench::Times motif_rt, ps_rt;
    for (int round = 0; round < rounds; round++) {
      op(m, 'E'), expect(m, 'E');
      op(ps, 'E'), expect(ps, 'E');
      // the bench and both device programs on one processor for the round; the
      // X server is left where the system puts it, as for the bare Xlib side
      bench::RoundPin pin(std::vector<pid_t>{m.pid, ps.pid});
      for (int side = 0; side < 2; side++) {
        bool motif_side = (side == 0) == (round % 2 == 0);  // each goes first in every other round
        double t0 = now();
        for (int i = 0; i < R; i++) lines(motif_side ? m : ps, x2, y2);
        (motif_side ? motif_rt : ps_rt).add((now() - t0) / R);
      }
    }
    std::printf("'L' round trip of 2 points: vistarMotif %.1f us, psfiledev %.1f us, ratio %.2f"
                " (best of %d rounds of %d, spreads %.0f%% / %.0f%%, %s, load %s)\n",
                motif_rt.best * 1e6, ps_rt.best * 1e6, motif_rt.best / ps_rt.best, rounds, R,
                100 * motif_rt.spread(), 100 * ps_rt.spread(), bench::RoundPin::on() ? "a round on one processor" : "placed freely",
                bench::load_average().c_str());
    std::fflush(stdout);
    kill(ps.pid, SIGKILL);
    finish(ps);
  }

  // 3. the redraw of 10^5 entries (one 'L' of 2 points each)
  if (row_wanted("redraw")) {
    op(m, 'E'), expect(m, 'E');
    for (int i = 0; i < 100000; i++) lines(m, x2, y2);
    double t0 = now();
    op(m, 'd'), expect(m, 'd');
    op(m, 'E'), expect(m, 'E');
    double redraw = now() - t0;
    std::printf("redraw of a page of 10^5 display-list entries: %.3f s\n", redraw);
    std::fflush(stdout);
  }

  // 4. spinning 10^4 points with a button held outside the controls
  if (row_wanted("spin")) {
    const long N = 10000, W = 800, H = 632;
    const double hold = 3;  // seconds the button stays down each round
    std::vector<float> cloud(3 * N);
    unsigned long long r = 12345;
    for (float &v : cloud) {  // a fixed pseudo-random cloud in the unit cube
      r = r * 6364136223846793005ULL + 1442695040888963407ULL;
      v = (float)(r >> 40) / (float)(1 << 24);
    }
    unsigned long cid = canvas_window(m);
    std::string win = std::to_string(cid);
    // the "quit" box: 13 to 3 characters in from the right edge, 4 to 3
    // times 1.5 character heights below the top
    long cw = (long)block[19], ch = (long)block[20], h = 3 * ch / 2;
    std::string quit_x = std::to_string(W - 8 * cw), quit_y = std::to_string(H - (H - 4 * h + h / 2));
    std::vector<double> rates;
    for (int round = 0; round < rounds; round++) {
      op(m, 'r');
      lng(m, N), lng(m, 3);
      put(m, cloud.data(), cloud.size() * 4);
      const char *names[3] = {"a", "b", "c"};
      lng(m, 6);
      for (const char *nm : names) lng(m, 2), put(m, nm, 2);
      op(m, 'p');
      std::vector<int64_t> high((size_t)N, 0);
      put(m, high.data(), high.size() * 8);
      usleep(300000);  // the cloud and the controls drawn
      char secs[32];
      std::snprintf(secs, sizeof secs, "%.1f", hold);
      bool ok = run({"xdotool", "mousemove", "--window", win, "200", "300", "mousedown", "1", "sleep", secs,
                     "mouseup", "1", "sleep", "0.3", "mousemove", "--window", win, quit_x, quit_y, "mousedown",
                     "1", "sleep", "0.3", "mouseup", "1"});
      if (!ok) {
        std::fprintf(stderr, "xdotool failed\n");
        return 1;
      }
      expect(m, 'r');
      long steps = 0;
      double secs_taken = 0;
      if (!last_spin_report(&steps, &secs_taken) || steps < 2 || !(secs_taken > 0)) {
        std::fprintf(stderr, "no spin steps reported\n");
        return 1;
      }
      rates.push_back((double)(steps - 1) / secs_taken);
      op(m, 'E'), expect(m, 'E');
    }
    std::sort(rates.begin(), rates.end());
    std::printf("spinning 10^4 points: %.1f steps a second (slowest round %.1f, %d rounds of %.0f s), goal at least 20\n",
                rates.back(), rates.front(), rounds, hold);
  }
  finish(m);
  stop_xvfb();
  bench::remove_scratch(scratch);
  return 0;
}
