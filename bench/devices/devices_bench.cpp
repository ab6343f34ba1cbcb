/*
 * devices_bench.cpp — the device programs against what users would use
 * otherwise, in the same run:
 *   1. 'L' round trips of 2 points through psfiledev against a bare echo
 *      program on the same kind of pipes;
 *   2. one 'L' of 10^6 points and a new page to PostScript against
 *      matplotlib writing that polyline as PostScript (no simplification);
 *   3. a pclfiledev page of 10^4 lines (one segments command) at 300 dpi
 *      against ghostscript
 *      rasterising the same lines to a one-bit device.
 * Prints each time and the ratio (device program / other).
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../common/bench_support.h"

namespace {

// The path of this source as compiled, cut before its last "/bench/"; a path without that part
// comes back whole.
std::string root() {
  std::string f = __FILE__;
  return f.substr(0, f.rfind("/bench/"));
}
std::string build_dir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink writes no terminating null, so the length comes from its result; a failed call gives
  // an empty string.
  std::string exe(buf, n > 0 ? (size_t)n : 0);
  return exe.substr(0, exe.rfind("/bench/"));
}
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The parent's ends of the two pipes: cmd is written, reply is read. Nothing closes them on
// destruction; finish does that and reaps the process.
struct child {
  pid_t pid;
  int cmd, reply;
};

/* Starts prog (or, when prog is empty, an echo loop) with the pipes on 15 and 16. */
child start(const std::string &prog, const std::string &dir) {
  int c[2], r[2];
  if (pipe(c) || pipe(r)) std::exit(1);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(c[0], 15), dup2(r[1], 16);
    // The child drops its own copies of the pipe ends. If it kept the write end of its command
    // pipe, it would never see end of file on 15.
    for (int fd : {c[0], c[1], r[0], r[1]})
      if (fd != 15 && fd != 16) close(fd);
    if (chdir(dir.c_str())) _exit(1);
    if (prog.empty()) {  // the bare echo: 'L', a count, the floats; answers 'L' and 8 bytes
      std::vector<char> buf(1 << 16);
      for (;;) {
        char op;
        if (read(15, &op, 1) != 1) _exit(0);
        long n;
        if (read(15, &n, 8) != 8) _exit(1);
        // Two floats per point make 8 bytes: 2 points give 16 bytes to take in.
        size_t want = (size_t)n * 8, got = 0;
        while (got < want) {
          // The data is thrown away, so one buffer serves for any count. The limit of want - got
          // keeps the read from swallowing the next command.
          ssize_t k = read(15, buf.data(), std::min(buf.size(), want - got));
          if (k <= 0) _exit(1);
          got += (size_t)k;
        }
        // The tag goes first and the other 8 bytes are zero, which is the shape of answer that
        // lines() reads.
        char out[9] = {op};
        if (write(16, out, 9) != 9) _exit(1);
      }
    }
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execl(prog.c_str(), prog.c_str(), (char *)nullptr);
    // Reached when execl fails; the parent then meets end of file on reply and stops in get().
    _exit(127);
  }
  // With the parent's copy of r[1] closed, a child that dies shows up as end of file instead of a
  // read that blocks for good.
  close(c[0]), close(r[1]);
  return {pid, c[1], r[0]};
}

// A pipe may take part of a large block, so this repeats until all n bytes are written.
void put(const child &ch, const void *p, size_t n) {
  const char *q = static_cast<const char *>(p);
  while (n) {
    ssize_t k = write(ch.cmd, q, n);
    if (k <= 0) std::exit(1);
    q += k, n -= (size_t)k;
  }
}
void get(const child &ch, void *p, size_t n) {
  char *q = static_cast<char *>(p);
  while (n) {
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
// One full round trip: all x, then all y, then the wait for the answer. The 8 bytes after the tag
// must be read too, or the next expect() would take one of them for its tag.
void lines(const child &ch, const std::vector<float> &x, const std::vector<float> &y) {
  op(ch, 'L');
  lng(ch, (long)x.size());
  put(ch, x.data(), x.size() * 4);
  put(ch, y.data(), y.size() * 4);
  expect(ch, 'L');
  char pos[8];
  get(ch, pos, 8);
}
void finish(child &ch) {
  // Closing the command pipe comes before waitpid, since the echo loop leaves at end of file and
  // would otherwise be waited for without end.
  close(ch.cmd);
  close(ch.reply);
  int st;
  waitpid(ch.pid, &st, 0);
}
void start_device(const child &ch, const std::vector<float> &options) {
  op(ch, 'M');
  lng(ch, (long)options.size());
  put(ch, options.data(), options.size() * 4);
  // Reading the 800 bytes of the answer holds the caller until the device has started, so timing
  // begun afterwards leaves start-up out.
  float block[200];
  get(ch, block, sizeof block);
}
void ps_strings(const child &ch, const char *key, const std::vector<std::string> &s) {
  put(ch, "zp", 2);
  put(ch, key, std::strlen(key));
  lng(ch, (long)s.size());
  for (const std::string &t : s) {
    // The count includes the terminating null, which is sent as well: "Helvetica" goes as 10 and
    // then 10 bytes.
    lng(ch, (long)t.size() + 1);
    put(ch, t.c_str(), t.size() + 1);
  }
  expect(ch, 'z');
}

std::vector<std::string> prolog() {
  std::vector<std::string> lines;
  // Matches a line that is one quoted string, with any commas or closing brackets after it. The
  // capture leaves out the outer quotes and keeps backslash escapes as written.
  std::regex quoted("^\"((?:[^\"\\\\]|\\\\.)*)\"[,)]*$");
  for (const char *f : {"/library/main/filedevices.S", "/library/main/pipedevices.S"}) {
    std::ifstream in(root() + f);
    std::string l;
    bool on = false;
    while (std::getline(in, l)) {
      if (l.find(".PostScript.prolog <- c(") == 0 || l.find(".Device.prolog <- c(") == 0) {
        on = true;
        continue;
      }
      std::smatch m;
      if (on && std::regex_match(l, m, quoted)) lines.push_back(m[1]);
      else if (on) break;
    }
  }
  return lines;
}

std::string tmpdir() { return bench::scratch_dir("vorel-bench-"); }

double run(const std::string &cmd) {
  double t = now();
  // A failure is reported but the elapsed time is still returned.
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
  return now() - t;
}

}  // namespace

int main() {
  // A write to a device that has died then returns an error, which put() turns into an exit,
  // instead of killing the bench by signal.
  signal(SIGPIPE, SIG_IGN);
  std::string dir = tmpdir(), cmd = build_dir() + "/shome/cmd/";
  std::printf("load: ");
  // uptime writes to the same output from another process, so the label must leave the buffer
  // first.
  std::fflush(stdout);
  if (std::system("uptime")) {
  }

  // 1. Round trips.
  const int trips = 20000;
  std::vector<float> x2 = {0.2f, 0.8f}, y2 = {0.5f, 0.5f};
  double best_dev = 1e9, best_echo = 1e9;
  // Each round starts fresh processes and the smallest time of each side is kept. Process start
  // and the 'M' exchange lie outside the timed loops.
  for (int rep = 0; rep < 3; rep++) {
    child e = start("", dir);
    double t = now();
    for (int i = 0; i < trips; i++) lines(e, x2, y2);
    best_echo = std::min(best_echo, now() - t);
    finish(e);
    child d = start(cmd + "psfiledev", dir);
    start_device(d, {});
    t = now();
    for (int i = 0; i < trips; i++) lines(d, x2, y2);
    best_dev = std::min(best_dev, now() - t);
    finish(d);
  }
  std::printf("round trip 'L' n=2: psfiledev %.2f us, echo %.2f us, ratio %.2f\n", best_dev / trips * 1e6,
              best_echo / trips * 1e6, best_dev / best_echo);

  // 2. A polyline of 10^6 points to PostScript.
  const int N = 1000000;
  std::vector<float> X(N), Y(N);
  // X runs from 0 up to just below 1; Y swings between 0.1 and 0.9 in about 159 waves, as the
  // sine's argument reaches 1000 radians.
  for (int i = 0; i < N; i++) X[i] = (float)i / N, Y[i] = 0.5f + 0.4f * std::sin(i * 0.001f);
  {
    // The enclosing block closes the stream, so the points are on disk before Python loads them.
    std::ofstream pts(dir + "/points.txt");
    for (int i = 0; i < N; i++) pts << X[i] << ' ' << Y[i] << '\n';
  }
  child d = start(cmd + "psfiledev", dir);
  // The options travel as floats, so the word is sent as one character code per float and ended by
  // 0.
  std::vector<float> opts = {0, 0, 0, 0, 0, 18, 36, 594, 756, 6, 'l', 'e', 't', 't', 'e', 'r', 0};
  start_device(d, opts);
  ps_strings(d, "Ap", prolog());
  ps_strings(d, "f", {"Helvetica"});
  put(d, "zpcg", 4);
  lng(d, 1), lng(d, 1);
  float zero = 0;
  put(d, &zero, 4);
  // Waiting for this answer keeps the set-up out of the time taken below.
  expect(d, 'z');
  double t = now();
  lines(d, X, Y);
  op(d, 'E');
  expect(d, 'E');
  double ps_dev = now() - t;
  finish(d);
  // The script times savefig alone and leaves the seconds in mpl.time; imports, loading and
  // building the plot are not counted, so the result of run() is not used.
  std::string py = "/usr/bin/python3 -c \"import time, numpy as np, matplotlib; matplotlib.use('ps'); "
                   "import matplotlib.pyplot as plt; matplotlib.rcParams['path.simplify'] = False; "
                   "d = np.loadtxt('" + dir + "/points.txt'); fig = plt.figure(figsize=(8, 10)); "
                   "ax = fig.add_subplot(); ax.plot(d[:, 0], d[:, 1]); t = time.time(); "
                   "fig.savefig('" + dir + "/mpl.ps'); open('" + dir + "/mpl.time', 'w').write(str(time.time() - t))\"";
  run(py);
  // Stays 0 when the file can't be read, and the ratio is then printed as 0.
  double mpl = 0;
  std::ifstream(dir + "/mpl.time") >> mpl;
  std::printf("10^6-point polyline to PostScript: psfiledev %.3f s, matplotlib savefig %.3f s, ratio %.2f\n", ps_dev,
              mpl, mpl > 0 ? ps_dev / mpl : 0.0);

  // 3. 10^4 lines rasterised at 300 dpi.
  const int L = 10000;
  child p = start(cmd + "pclfiledev", dir);
  start_device(p, {0, 0, 0, 1, 0, 2, 300, -1});
  std::ofstream ps(dir + "/lines.ps");
  ps << "%!PS\n0 setlinewidth\n";
  // The page's lines as one segments command.
  std::vector<float> s0(L), t0(L), s1(L), t1(L);
  for (int i = 0; i < L; i++) {
    // For i = 1234, a is 0.34 and b is 0.12, giving a line from (0.34, 0.12) to (0.88, 0.34).
    float a = (float)(i % 100) / 100, b = (float)(i / 100) / 100;
    s0[i] = a, t0[i] = b, s1[i] = 1 - b, t1[i] = a;
  }
  t = now();
  op(p, 'S');
  lng(p, L);
  // The four arrays follow one another whole, 40000 bytes each, and are not interleaved by
  // segment.
  for (auto *v : {&s0, &t0, &s1, &t1}) put(p, v->data(), (size_t)L * 4);
  expect(p, 'S');
  char pos[8];
  get(p, pos, 8);
  op(p, 'E');
  expect(p, 'E');
  double lj = now() - t;
  finish(p);
  for (int i = 0; i < L; i++) {
    // The same lines scaled to points on the page: i = 1234 starts at 219.6, 122.4 and ends at
    // 511.2, 280.8.
    float a = (float)(i % 100) / 100, b = (float)(i / 100) / 100;
    ps << 36 + a * 540 << ' ' << 36 + b * 720 << " moveto " << 36 + (1 - b) * 540 << ' ' << 36 + a * 720
       << " lineto stroke\n";
  }
  ps << "showpage\n";
  // Flushes the file before ghostscript opens it.
  ps.close();
  double gs = run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pbmraw -r300 -sOutputFile=" + dir + "/lines.pbm " + dir +
                  "/lines.ps");
  std::printf("10^4 lines at 300 dpi: pclfiledev %.3f s, ghostscript pbmraw %.3f s, ratio %.2f\n", lj, gs, lj / gs);
  if (std::system(("rm -rf " + dir).c_str())) {
  }
  return 0;
}
