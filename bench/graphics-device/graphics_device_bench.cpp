/*
 * graphics_device_bench.cpp — costs of the graphics device layer.
 *
 *  1. 10^5 polylines to a pipe device whose program answers at once, against
 *     a bare client doing the same write-and-echo exchanges over a pipe pair
 *     with the same program, in the same run (goal: within 1.5 times).
 *  2. A page of 10^5 primitives drawn and recorded on an in-process device,
 *     then replayed from the display list (goal: replay no slower).
 *  3. Starting and closing a pipe device under an open-file limit of 10^6
 *     (or the hard limit when lower) against the default limit (goal: no
 *     dearer; the child closes its descriptors with close_range).
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "graphics/device/device.h"
#include "graphics/device/displaylist.h"
#include "graphics/device/graphics.h"
#include "graphics/drivers/gr_pipe.h"

namespace {

using clk = std::chrono::steady_clock;
double since(clk::time_point t0) { return std::chrono::duration<double>(clk::now() - t0).count(); }

std::string build_dir() {
  char exe[4096];
  ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string p(exe, len > 0 ? (size_t)len : 0);
  for (int up = 0; up < 2; up++) p = p.substr(0, p.find_last_of('/'));
  return p;
}

const long N = 100000;
float xs[3] = {1, 2, 3}, ys[3] = {4, 5, 6};
s_int three = 3;

double pipe_device_lines(const std::string &fake) {
  char *path = const_cast<char *>(fake.c_str());
  s_int n = 0;
  graphicspipe(&path, nullptr, &n);
  S_inhibit_displaylist();  // the exchange alone
  zlinsz_c(xs, ys, &three);
  auto t0 = clk::now();
  for (long i = 0; i < N; i++) zlinsz_c(xs, ys, &three);
  double t = since(t0);
  s_int num = cur_device->number;
  S_shutdown_device(&num);
  return t;
}

double bare_client_lines(const std::string &fake) {
  int cmd[2], reply[2];
  if (pipe(cmd) || pipe(reply)) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(cmd[0], 15);
    dup2(reply[1], 16);
    execl(fake.c_str(), fake.c_str(), (char *)nullptr);
    _exit(1);
  }
  close(cmd[0]);
  close(reply[1]);
  signal(SIGPIPE, SIG_IGN);
  char buf[256];
  size_t k = 0;
  buf[k++] = 'M';
  int64_t zero = 0;
  std::memcpy(buf + k, &zero, 8);
  k += 8;
  if (write(cmd[1], buf, k) != (ssize_t)k) return -1;
  float block[200];
  size_t got = 0;
  while (got < sizeof block) {
    ssize_t r = read(reply[0], reinterpret_cast<char *>(block) + got, sizeof block - got);
    if (r <= 0) return -1;
    got += (size_t)r;
  }
  k = 0;
  buf[k++] = 'L';
  int64_t n = 3;
  std::memcpy(buf + k, &n, 8);
  k += 8;
  std::memcpy(buf + k, xs, 12);
  k += 12;
  std::memcpy(buf + k, ys, 12);
  k += 12;
  auto t0 = clk::now();
  for (long i = 0; i < N; i++) {
    if (write(cmd[1], buf, k) != (ssize_t)k) return -1;
    char echo[9];
    if (read(reply[0], echo, 1) != 1 || read(reply[0], echo + 1, 8) != 8) return -1;
  }
  double t = since(t0);
  close(cmd[1]);
  close(reply[0]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return t;
}

void nop_lines(float *, float *, s_int *, gr_device *) {}
void nop_segments(float *, float *, float *, float *, s_int *, gr_device *) {}
s_object *nop_plain() { return nullptr; }

void record_and_replay(double *draw, double *replay) {
  static gr_device t = [] {
    gr_device d{};
    d.ops.lines = nop_lines;
    d.ops.points = nop_lines;
    d.ops.segments = nop_segments;
    d.ops.clear = nop_plain;
    d.ops.wrap = nop_plain;
    return d;
  }();
  gr_device *d = new_device(&t, 0);
  set_device(d->number);
  zejecz_c();
  auto t0 = clk::now();
  for (long i = 0; i < N; i++) {
    xs[0] = (float)i;  // every primitive its own data
    if (i % 2)
      zlinsz_c(xs, ys, &three);
    else
      zsegsz_c(xs, ys, ys, xs, &three);
  }
  *draw = since(t0);
  t0 = clk::now();
  S_draw_displaylist();
  *replay = since(t0);
  s_int num = d->number;
  S_shutdown_device(&num);
}

double start_and_close(const std::string &fake, int rounds) {
  auto t0 = clk::now();
  for (int r = 0; r < rounds; r++) {
    char *path = const_cast<char *>(fake.c_str());
    s_int n = 0;
    graphicspipe(&path, nullptr, &n);
    s_int num = cur_device->number;
    S_shutdown_device(&num);
  }
  return since(t0) / rounds;
}

}  // namespace

int main() {
  S_init(0, nullptr);
  device_init(S_evaluator);
  unsetenv("FAKEDEV_LOG");
  unsetenv("FAKEDEV_ACTIONS");
  std::string fake = build_dir() + "/fixtures/fakedev";

  double engine = pipe_device_lines(fake), bare = bare_client_lines(fake);
  std::printf("pipe polylines x%ld: engine %.3f s, bare client %.3f s, ratio %.2f (goal <= 1.5)\n", N, engine,
              bare, engine / bare);

  double draw, replay;
  record_and_replay(&draw, &replay);
  std::printf("page of %ld primitives: draw+record %.3f s, replay %.3f s, ratio %.2f (goal <= 1)\n", N, draw,
              replay, replay / draw);

  struct rlimit old {};
  getrlimit(RLIMIT_NOFILE, &old);
  struct rlimit small = old;
  small.rlim_cur = old.rlim_max < 1024 ? old.rlim_max : 1024;  // the usual default
  setrlimit(RLIMIT_NOFILE, &small);
  double normal = start_and_close(fake, 20);
  struct rlimit big = old;
  big.rlim_cur = old.rlim_max < 1000000 ? old.rlim_max : 1000000;
  setrlimit(RLIMIT_NOFILE, &big);
  double raised = start_and_close(fake, 20);
  setrlimit(RLIMIT_NOFILE, &old);
  std::printf("device start+close: limit %ld %.5f s, limit %ld %.5f s, ratio %.2f (goal <= ~1)\n",
              (long)small.rlim_cur, normal, (long)big.rlim_cur, raised, raised / normal);
  return 0;
}
