// bench/db — object databases: storing many small objects into a directory
// database (each one a temporary file and a rename), and reading back one
// object of ten million doubles from the page cache.  For comparison, the
// same read of the raw values with NumPy (np.fromfile) when Debian's Python
// with NumPy is present.  Goals: more than 20,000 stores per second, more
// than 1 GB/s reading.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/databases/db_table.h"
#include "core/databases/db_write.h"
#include "core/databases/lookup.h"
#include "core/databases/object_file.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"

namespace {
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string chapter() {
  char t[] = "/tmp/vorel-dbbench-XXXXXX";
  std::string c = mkdtemp(t);
  mkdir((c + "/.Data").c_str(), 0755);
  mkdir((c + "/__Meta").c_str(), 0755);
  return c;
}
}  // namespace

int main() {
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  first_init_data(ev);
  frames_init(ev, ev);
  std::string lib = chapter(), work = chapter();
  setenv("SV4_SEARCH_PATH", lib.c_str(), 1);
  init_search(ev);
  long slot = attach_directory(work.c_str(), "work", 1, ev);

  const long N = 100000;
  s_object *v = NUMERIC_VECTOR(ev, 1.0);
  char name[32];
  auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < N; i++) {
    std::snprintf(name, sizeof name, "o%ld", i);
    v->value.Double[0] = static_cast<double>(i);
    db_put_data(name, slot, v, ev);
  }
  double ts = seconds_since(t0);
  std::printf("store %ld small objects: %.3f s, %.0f objects/s (goal > 20000)\n", N, ts, N / ts);

  const long M = 10000000;
  s_object *big = alcvec(S_MODE_NUMERIC, M, ev);
  for (long i = 0; i < M; i++) big->value.Double[i] = static_cast<double>(i);
  std::string path = work + "/big";
  put_to_file(big, path.c_str(), ev);
  const char *msg = nullptr;
  read_object_path(path.c_str(), "big", 1, &msg, ev);  // warm the page cache
  int reps = 5;
  t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < reps; r++) alcvec(S_MODE_NUMERIC, M, ev);
  std::printf("allocation alone: %.4f s per vector\n", seconds_since(t0) / reps);
  t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < reps; r++) read_object_path(path.c_str(), "big", 1, &msg, ev);
  double tr = seconds_since(t0) / reps;
  double gbs = M * 8.0 / tr / 1e9;
  std::printf("read %ld doubles: %.4f s per read, %.2f GB/s (goal > 1)\n", M, tr, gbs);

  std::string cmd =
      "/usr/bin/python3 -c \"import numpy as np,time\n"
      "t=time.perf_counter()\n"
      "for _ in range(5): a=np.fromfile('" + path + "',dtype='<f8',offset=48)\n"
      "print((time.perf_counter()-t)/5)\" 2>/dev/null";
  if (FILE *p = popen(cmd.c_str(), "r")) {
    double tn = 0;
    if (std::fscanf(p, "%lf", &tn) == 1 && tn > 0)
      std::printf("numpy fromfile of the same values: %.4f s per read; ratio ours/numpy %.2f\n", tn, tr / tn);
    pclose(p);
  }
  std::string rm = "rm -rf " + lib + " " + work;
  if (std::system(rm.c_str()) != 0) std::printf("could not remove %s\n", work.c_str());
  return 0;
}
