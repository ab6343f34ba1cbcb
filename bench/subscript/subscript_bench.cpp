// bench/subscript — x[i] with a random integer index of a million elements
// into ten million doubles, x[x > 0], x[i] <- 0, and m[, j] on a 2000 x 2000
// matrix, through the engine's internal extraction and replacement routines;
// NumPy's equivalents run in the same process tree (numpy_subscript.py under
// Debian's Python) and the ratios are reported.  Best of five rounds.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "core/builtins/attributes.h"
#include "core/builtins/subscript.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"

namespace {

template <class F>
double best(F f) {
  double b = 1e9;
  for (int r = 0; r < 5; r++) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (t < b) b = t;
  }
  return b;
}

s_object *arglist(std::initializer_list<s_object *> a, s_evaluator *ev) {
  s_object *l = alcvec(S_MODE_LIST, static_cast<long>(a.size()), ev);
  long k = 0;
  for (s_object *x : a) l->value.tree[k++] = x;
  return l;
}

std::map<std::string, double> numpy_times() {
  std::map<std::string, double> r;
  std::string dir = __FILE__;
  dir = dir.substr(0, dir.find_last_of('/'));
  std::string cmd = "/usr/bin/python3 " + dir + "/numpy_subscript.py 2>/dev/null";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char name[64];
  double t;
  while (std::fscanf(p, "%63s %lf", name, &t) == 2) r[name] = t;
  pclose(p);
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  std::string only = argc > 1 ? argv[1] : "";  // run one case (for profiling)
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  const long N = 10000000, K = 1000000, D = 2000;
  std::mt19937_64 rng(1);
  std::normal_distribution<double> norm;
  s_object *x = alcvec(S_MODE_NUMERIC, N, ev);
  for (long k = 0; k < N; k++) x->value.Double[k] = norm(rng);
  s_object *idx = alcvec(S_MODE_INTEGER, K, ev);
  for (long k = 0; k < K; k++) idx->value.Long[k] = static_cast<s_int>(rng() % N) + 1;
  s_object *drop = alcvec(S_MODE_LOGICAL, 1, ev);
  drop->value.Long[0] = 1;
  s_object *pos = alcvec(S_MODE_LOGICAL, N, ev);
  s_object *zero = alcvec(S_MODE_NUMERIC, 1, ev);
  s_object *m = alcvec(S_MODE_NUMERIC, D * D, ev);
  for (long k = 0; k < D * D; k++) m->value.Double[k] = norm(rng);
  s_object *dim = alcvec(S_MODE_INTEGER, 2, ev);
  dim->value.Long[0] = dim->value.Long[1] = D;
  set_dim(m, dim, ev);
  s_object *j = alcvec(S_MODE_INTEGER, 1, ev);
  j->value.Long[0] = 1001;

  s_object *y = alcvec(S_MODE_NUMERIC, N, ev);
  std::memcpy(y->value.Double, x->value.Double, sizeof(double) * N);
  long frame = set_alloc(1, ev);  // results go to frame 1, released after each round
  auto extract = [&](std::initializer_list<s_object *> a) {
    ev->_sys_index = 1;
    return S_extract(nullptr, arglist(a, ev), ev);
  };
  std::map<std::string, double> ours;
  if (only.empty() || only == "index") ours["index"] = best([&] {
    extract({x, idx, drop});
    clear_alloc(1, ev);
  });
  if (only.empty() || only == "logical") ours["logical"] = best([&] {
    for (long k = 0; k < N; k++) pos->value.Long[k] = x->value.Double[k] > 0;  // x > 0
    extract({x, pos, drop});
    clear_alloc(1, ev);
  });
  if (only.empty() || only == "assign") ours["assign"] = best([&] {
    ev->_sys_index = 1;
    S_replace(nullptr, arglist({y, idx, zero}, ev), ev);
    clear_alloc(1, ev);
  });
  // One column is a few microseconds: time a thousand and report one.
  if (only.empty() || only == "column") ours["column"] = best([&] {
    for (int rep = 0; rep < 1000; rep++) {
      extract({m, S_void, j, drop});
      clear_alloc(1, ev);
    }
  }) / 1000;
  set_alloc(frame, ev);

  std::map<std::string, double> np = only.empty() ? numpy_times() : std::map<std::string, double>();
  std::printf("bench/subscript: best of 5 (seconds); ratio = Vorel / NumPy (goal <= 1.5)\n");
  const char *labels[][2] = {{"index", "x[i], 1e6 random indices into 1e7 doubles"},
                             {"logical", "x[x > 0] on 1e7 doubles"},
                             {"assign", "x[i] <- 0, 1e6 random indices"},
                             {"column", "m[, j] on a 2000 x 2000 matrix"}};
  for (auto &l : labels) {
    double o = ours[l[0]];
    auto it = np.find(l[0]);
    if (it != np.end())
      std::printf("  %-46s  Vorel %.6f  NumPy %.6f  ratio %.2f\n", l[1], o, it->second, o / it->second);
    else
      std::printf("  %-46s  Vorel %.6f  (NumPy not available)\n", l[1], o);
  }
  return 0;
}
