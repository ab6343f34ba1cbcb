// Vector utilities against NumPy/pandas in the same run: sort and order of
// ten million doubles, match of a million strings against a hundred
// thousand, unique of ten million integers (duplicated, then the kept
// elements, against pandas.unique: both hash and keep the order of first
// occurrence), and the FFT of 2^20 points.  The two sides take turns, round
// by round (numpy_timings.py kept running beside); each row gives each
// side's best of five rounds or more (BENCH_REPS), the ratio and the
// spreads.  Rows are picked by BENCH_ROW or by the arguments.
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/builtins/fft.h"
#include "core/builtins/sort.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "../common/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
}  // namespace

// With arguments, only the operations named run (as in "vectors unique fft").
int main(int argc, char **argv) {
  std::string only;
  for (int i = 1; i < argc; i++) only += std::string(argv[i]) + " ";
  auto wanted = [&](const char *op) {
    return only.empty() ? bench::row_wanted(op) : only.find(std::string(op) + " ") != std::string::npos;
  };
  s_evaluator *ev = bench::start_engine();
  std::mt19937_64 g(1);
  std::uniform_real_distribution<double> u(0, 1);
  const long n = 10'000'000;
  s_object *x = alcvec(S_MODE_NUMERIC, n, ev);
  for (long i = 0; i < n; i++) x->value.Double[i] = u(g);
  s_object *ints = alcvec(S_MODE_INTEGER, n, ev);
  for (long i = 0; i < n; i++) ints->value.Long[i] = static_cast<s_int>(g() % 1'000'000);
  std::vector<std::string> store;
  s_object *table = alcvec(S_MODE_CHARACTER, 100'000, ev);
  s_object *keys = alcvec(S_MODE_CHARACTER, 1'000'000, ev);
  std::vector<char *> texts;
  auto text = [&](long k) {
    std::string s = "s" + std::to_string(k);
    char *c = static_cast<char *>(S_alloc(static_cast<long>(s.size()) + 1, 1, ev));
    std::copy(s.begin(), s.end() + 0, c);
    c[s.size()] = 0;
    return c;
  };
  for (long i = 0; i < 100'000; i++) table->value.Char[i] = text(i);
  for (long i = 0; i < 1'000'000; i++) keys->value.Char[i] = text(static_cast<long>(g() % 200'000));
  const long nf = 1L << 20;
  std::vector<s_complex_struct> z(nf), zz(nf);
  for (long i = 0; i < nf; i++) z[i] = {u(g), u(g)};
  s_object *nomatch = alcvec(S_MODE_INTEGER, 1, ev);
  nomatch->value.Long[0] = 0;

  bench::Peer np(__FILE__, "numpy_timings.py");
  bench::print_heading("Vorel (s)", "NumPy (s)");
  auto row = [&](const char *name, auto f) {
    if (!wanted(name)) return;
    auto [a, b] = bench::compare(bench::reps(), [&] { return bench::seconds_in_frame(f, ev); },
                                 [&] { return np.time(name); });
    bench::print_row(name, a, b);
  };
  row("fft", [&] {
    zz = z;
    fft2(zz.data(), nf, nf, nf, -1, ev);
  });
  row("match", [&] {
    ev->_sys_index = 0;
    S_match(nullptr, bench::list_of({keys, table, nomatch}, ev), ev);
  });
  row("order", [&] { S_sort_list(nullptr, bench::list_of({x, alcvec(S_MODE_INTEGER, 0, ev)}, ev), ev); });
  row("sort", [&] { S_sort_psl(nullptr, bench::list_of({x}, ev), ev); });
  row("unique", [&] {
    ev->_sys_index = 1;
    s_object *d = S_match(nullptr, bench::list_of({ints}, ev), ev);
    s_object *u = alcvec(S_MODE_INTEGER, n, ev);
    long k = 0;
    for (long i = 0; i < n; i++)
      if (!d->value.Long[i]) u->value.Long[k++] = ints->value.Long[i];
    u->length = k;
  });
  return 0;
}
