// bench/db — object databases: storing many small objects into a directory
// database (each one a temporary file and a rename), first as new names,
// then over their own files (also with backup directories), and reading
// back one object of ten million doubles from the page cache.  Goals: more than 20,000 stores per second,
// more than 1 GB/s reading.
//
// A read lands in memory: in a session, memory a finished task gave back;
// for the first large object, memory the process never had, whose first
// touch costs a page fault per page (very dear in some virtual machines).
// Both are measured, each read inside an evaluation frame that is then
// released as a task's would be, next to the bare cost of touching a fresh
// vector of the same size.  For comparison, the same read of the raw values
// with NumPy (np.fromfile) when Debian's Python with NumPy is present.
//
// Large objects can also be mapped from their files instead of read: the
// same object is read mapped (threshold lowered to 1 MB), alone and with a
// first pass over its values, next to a read into fresh memory and a pass.
//
// An argument sets the count of small objects (0: only the reads).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/databases/db_table.h"
#include "core/databases/db_write.h"
#include "core/databases/lookup.h"
#include "core/databases/object_file.h"
#include "core/databases/packed_objects.h"
#include "core/databases/positions.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/mmap.h"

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

int main(int argc, char **argv) {
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  first_init_data(ev);
  frames_init(ev, ev);
  std::string lib = chapter(), work = chapter();
  setenv("SV4_SEARCH_PATH", lib.c_str(), 1);
  init_search(ev);
  long slot = attach_directory(work.c_str(), "work", 1, ev);

  const long N = argc > 1 ? std::atol(argv[1]) : 100000;
  s_object *v = NUMERIC_VECTOR(ev, 1.0);
  char name[32];
  for (int pass = 0; pass < 3 && N > 0; pass++) {
    long n = N;
    if (pass == 2) { /* backups of replaced files: a tenth of the names */
      mkdir((work + "/.Data/__init").c_str(), 0755);
      mkdir((work + "/.Data/__prev").c_str(), 0755);
      n = N / 10;
    }
    auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < n; i++) {
      std::snprintf(name, sizeof name, "o%ld", i);
      v->value.Double[0] = static_cast<double>(i + pass);
      db_put_data(name, slot, v, ev);
    }
    double ts = seconds_since(t0);
    static const char *const what[] = {"", " over their files", " over their files, with backups"};
    std::printf("store %ld small objects%s: %.3f s, %.0f objects/s (goal > 20000)\n", n, what[pass], ts,
                n / ts);
  }

  const long M = 10000000;
  const double bytes = M * 8.0;
  s_object *big = alcvec(S_MODE_NUMERIC, M, ev);
  for (long i = 0; i < M; i++) big->value.Double[i] = static_cast<double>(i);
  std::string path = work + "/big";
  put_to_file(big, path.c_str(), ev);
  const char *msg = nullptr;
  ev->_Frames->length = 1;
  long prev = set_alloc(1, ev);
  read_object_path(path.c_str(), "big", 1, &msg, ev);  // warm the page cache
  clear_alloc(1, ev);

  const int reps = 5;
  double touch = 1e9, touch_sum = 0, reused = 1e9, reused_sum = 0, fresh = 1e9, fresh_sum = 0;
  for (int r = 0; r < reps; r++) {  // each read released before the next
    auto t0 = std::chrono::steady_clock::now();
    s_object *x = read_object_path(path.c_str(), "big", 1, &msg, ev);
    double t = seconds_since(t0);
    if (!x || x->length != M || x->value.Double[M - 1] != M - 1.0) std::printf("read failed\n");
    reused = std::min(reused, t);
    reused_sum += t;
    clear_alloc(1, ev);
  }
  for (int r = 0; r < reps; r++) {  // new memory each time: a vector touched, a read, both kept
    auto t0 = std::chrono::steady_clock::now();
    s_object *x = alcvec(S_MODE_NUMERIC, M, ev);
    std::memset(x->value.Double, 0, M * 8);
    double t = seconds_since(t0);
    touch = std::min(touch, t);
    touch_sum += t;
    t0 = std::chrono::steady_clock::now();
    read_object_path(path.c_str(), "big", 1, &msg, ev);
    t = seconds_since(t0);
    fresh = std::min(fresh, t);
    fresh_sum += t;
  }
  clear_alloc(1, ev);

  // The same reads and a first pass over the values (a sum), read into
  // memory and mapped from the file (threshold lowered to 1 MB).
  auto sum_of = [&](s_object *x) {
    double s = 0;
    for (long i = 0; i < x->length; i++) s += x->value.Double[i];
    return s;
  };
  const double want = (M - 1.0) * M / 2;
  double read_sum = 1e9, read_sum_total = 0, mapped = 1e9, mapped_total = 0, mapped_sum = 1e9,
         mapped_sum_total = 0;
  long keep_bound = s_big_block_bound(0, ev);  // no block given back is handed out again
  for (int r = 0; r < reps; r++) {  // read into fresh memory (each read kept), then summed
    auto t0 = std::chrono::steady_clock::now();
    s_object *x = read_object_path(path.c_str(), "big", 1, &msg, ev);
    double s = sum_of(x);
    double t = seconds_since(t0);
    if (s != want || x->map) std::printf("read and sum failed\n");
    read_sum = std::min(read_sum, t);
    read_sum_total += t;
  }
  clear_alloc(1, ev);
  s_big_block_bound(keep_bound, ev);
  s_int threshold = 1 << 20, apply = 1;
  S_mmap_ctl(&threshold, &apply);
  for (int r = 0; r < reps; r++) {  // mapped: the read alone, then a read and a sum
    auto t0 = std::chrono::steady_clock::now();
    s_object *x = read_object_path(path.c_str(), "big", 1, &msg, ev);
    double t = seconds_since(t0);
    if (!x || !x->map || x->length != M) std::printf("mapped read failed\n");
    mapped = std::min(mapped, t);
    mapped_total += t;
    t0 = std::chrono::steady_clock::now();
    x = read_object_path(path.c_str(), "big", 1, &msg, ev);
    double s = sum_of(x);
    t = seconds_since(t0);
    if (s != want) std::printf("mapped sum failed\n");
    mapped_sum = std::min(mapped_sum, t);
    mapped_sum_total += t;
  }
  clear_alloc(1, ev);  // releases the maps
  S_mmap_ctl(&threshold, &apply);  // back to the threshold before
  set_alloc(prev, ev);
  std::printf("read %ld doubles mapped from the file: mean %.5f s, %.1f GB/s (best %.1f GB/s; goal > 1)\n", M,
              mapped_total / reps, bytes / (mapped_total / reps) / 1e9, bytes / mapped / 1e9);
  std::printf("  mapped read and a sum of the values: mean %.4f s, %.2f GB/s (best %.2f GB/s)\n",
              mapped_sum_total / reps, bytes / (mapped_sum_total / reps) / 1e9, bytes / mapped_sum / 1e9);
  std::printf("  the same read into fresh memory (not mapped) and a sum: mean %.4f s, %.2f GB/s (best %.2f GB/s)\n",
              read_sum_total / reps, bytes / (read_sum_total / reps) / 1e9, bytes / read_sum / 1e9);
  std::printf("read %ld doubles, memory given back by the previous read: best %.4f s, %.2f GB/s "
              "(mean %.2f GB/s; goal > 1)\n", M, reused, bytes / reused / 1e9, bytes / (reused_sum / reps) / 1e9);
  std::printf("read %ld doubles into fresh memory: mean %.4f s, %.2f GB/s (best %.2f GB/s)\n", M,
              fresh_sum / reps, bytes / (fresh_sum / reps) / 1e9, bytes / fresh / 1e9);
  std::printf("  the first touch of the same fresh memory, no read: mean %.4f s, %.2f GB/s (best %.2f GB/s)\n",
              touch_sum / reps, bytes / (touch_sum / reps) / 1e9, bytes / touch / 1e9);
  double tr = reused;

  // Attach, objects() and detach of a database of 10,000 objects, as one
  // file per object and as a packed "__Objects" file.  Goal: < 50 ms each.
  {
    const long K = 10000;
    std::string per_file = chapter(), packed = chapter();
    long ps = attach_directory(per_file.c_str(), "perfile", 2, ev);
    s_object *names = alcvec(S_MODE_CHARACTER, K, ev);
    s_object *objs = alcvec(S_MODE_LIST, K, ev);
    for (long i = 0; i < K; i++) {
      std::snprintf(name, sizeof name, "k%ld", i);
      s_object *o = NUMERIC_VECTOR(ev, static_cast<double>(i));
      db_put_data(name, ps, o, ev);
      names->value.Char[i] = strdup(name);
      o->name = names->value.Char[i];
      objs->value.tree[i] = o;
    }
    detach_position(2, ev);
    put_objects(names, nullptr, objs, (packed + "/.Data/__Objects").c_str(), ev);
    for (const std::string &dir : {per_file, packed}) {
      double ta = 1e9, to = 1e9, td = 1e9;
      for (int r = 0; r < 5; r++) {
        auto t0 = std::chrono::steady_clock::now();
        long s2 = attach_directory(dir.c_str(), "tenk", 2, ev);
        ta = std::min(ta, seconds_since(t0));
        t0 = std::chrono::steady_clock::now();
        s_object *on = db_names(s2, ev);
        to = std::min(to, seconds_since(t0));
        if (!on || on->length != K) std::printf("objects() gave %ld names\n", on ? on->length : -1L);
        t0 = std::chrono::steady_clock::now();
        detach_position(2, ev);
        data_clear(0, ev);
        td = std::min(td, seconds_since(t0));
      }
      std::printf("%s database of %ld objects: attach %.1f ms, objects() %.1f ms, detach %.1f ms (goal < 50 ms each)\n",
                  dir == packed ? "packed (__Objects)" : "per-file", K, ta * 1e3, to * 1e3, td * 1e3);
    }
    std::string rm10 = "rm -rf " + per_file + " " + packed;
    if (std::system(rm10.c_str()) != 0) std::printf("could not remove %s\n", per_file.c_str());
  }

  std::string cmd =
      "/usr/bin/python3 -c \"import numpy as np,time\n"
      "t=time.perf_counter()\n"
      "b=[]\n"
      "for _ in range(5):\n"
      " t=time.perf_counter(); a=np.fromfile('" + path + "',dtype='<f8',offset=40); b.append(time.perf_counter()-t)\n"
      "print(min(b))\" 2>/dev/null";
  if (FILE *p = popen(cmd.c_str(), "r")) {
    double tn = 0;
    if (std::fscanf(p, "%lf", &tn) == 1 && tn > 0)
      std::printf("numpy fromfile of the same values: best %.4f s; ratio ours/numpy %.2f\n", tn, tr / tn);
    pclose(p);
  }
  std::string rm = "rm -rf " + lib + " " + work;
  if (std::system(rm.c_str()) != 0) std::printf("could not remove %s\n", work.c_str());
  return 0;
}
