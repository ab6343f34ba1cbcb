/*
 * bench_support.h — what the benchmark programs share: the reference
 * timings a Python script beside the benchmark prints ("name seconds" per
 * line), the best of several rounds of an engine operation in a scratch
 * storage frame, a list built from objects, and timing a whole session.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>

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

}  // namespace bench
