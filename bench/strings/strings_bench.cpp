// String routines against Python in the same run: paste of two
// two-million-element vectors, gsub of a one-character pattern over a
// million strings, a fixed-string grep over them, sprintf("%d") of a
// million integers, strsplit and gsub of one text of a million fields.
// The two sides take turns, round by round (python_timings.py kept running
// beside); each row gives each side's best of five rounds or more
// (BENCH_REPS), the ratio and the spreads.  BENCH_ROW picks rows.  Then abbreviate of one long
// word at two lengths, four times apart: the time should grow about four
// times (it grew sixteen times when each drop searched the word again).
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "core/builtins/cat_paste.h"
#include "core/builtins/grep.h"
#include "core/builtins/pmatch_substr.h"
#include "core/builtins/regex_syntax.h"
#include "core/builtins/sprintf.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "../common/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kReps = 3;

template <class F> double best(F f, s_evaluator *ev) { return bench::best_in_frame(kReps, f, ev); }

s_object *strings(long n, const std::function<std::string(long)> &make, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_CHARACTER, n, ev);
  for (long i = 0; i < n; i++) {
    std::string s = make(i);
    char *c = static_cast<char *>(S_alloc(static_cast<long>(s.size()) + 1, 1, ev));
    std::copy(s.begin(), s.end(), c);
    c[s.size()] = 0;
    x->value.Char[i] = c;
  }
  return x;
}

s_object *one(const char *s, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_CHARACTER, 1, ev);
  x->value.Char[0] = const_cast<char *>(s);
  return x;
}

s_object *flag(s_int v, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_INTEGER, 1, ev);
  x->value.Long[0] = v;
  return x;
}

}  // namespace

int main() {
  s_evaluator *ev = bench::start_engine();
  const long n = 2'000'000, m = 1'000'000;
  s_object *a = strings(n, [](long i) { return "a" + std::to_string(i); }, ev);
  s_object *b = strings(n, [](long i) { return "b" + std::to_string(i % 1000); }, ev);
  s_object *texts = strings(m, [](long i) { return "item " + std::to_string(i) + " of the list"; }, ev);
  s_object *nums = alcvec(S_MODE_INTEGER, m, ev);
  for (long i = 0; i < m; i++) nums->value.Long[i] = i + 1;

  bench::Peer py(__FILE__, "python_timings.py");
  bench::print_heading("Vorel (s)", "Python (s)");
  auto row = [&](const char *name, auto f) {
    if (!bench::row_wanted(name)) return;
    auto [o, p] = bench::compare(bench::reps(), [&] { return bench::seconds_in_frame(f, ev); },
                                 [&] { return py.time(name); });
    bench::print_row(name, o, p);
  };
  row("paste", [&] {
    s_object *args = alcvec(S_MODE_LIST, 4, ev);
    args->value.tree[0] = a;
    args->value.tree[1] = b;
    args->value.tree[2] = one(" ", ev);
    args->value.tree[3] = alcvec(S_MODE_CHARACTER, 0, ev);
    S_paste(nullptr, args, ev);
  });
  row("gsub", [&] {
    s_object *copy = alcvec(S_MODE_CHARACTER, m, ev);
    std::copy(texts->value.Char, texts->value.Char + m, copy->value.Char);
    char *repl[] = {const_cast<char *>("0")};
    S_regex_replace2("o", repl, 1, copy->value.Char, m, 1, 0, 1, 0);
  });
  row("grep", [&] {
    s_object *st = alcvec(S_MODE_INTEGER, m, ev), *ln = alcvec(S_MODE_INTEGER, m, ev);
    char *p[] = {const_cast<char *>("of the")};
    s_int nn = m, zero = 0;
    S_grep_fixed(p, texts->value.Char, &nn, st->value.Long, ln->value.Long, &zero);
  });
  row("sprintf", [&] {
    s_object *args = alcvec(S_MODE_LIST, 2, ev);
    args->value.tree[0] = one("%d", ev);
    args->value.tree[1] = nums;
    S_sprintf(nullptr, args, ev);
  });
  std::string joined;
  for (long i = 0; i < m; i++) joined += (i ? "," : "") + std::to_string(i % 1000);
  row("strsplit1", [&] {
    s_object *args = alcvec(S_MODE_LIST, 7, ev);
    args->value.tree[0] = one(joined.c_str(), ev);
    args->value.tree[1] = one(",", ev);
    args->value.tree[2] = flag(1, ev);
    args->value.tree[3] = flag(0, ev);
    args->value.tree[4] = flag(0, ev);
    args->value.tree[5] = flag(0, ev);
    args->value.tree[6] = flag(0, ev);
    S_internal_strsplit(nullptr, args, ev);
  });
  row("gsub1", [&] {
    char *text[] = {const_cast<char *>(joined.c_str())};
    char *repl[] = {const_cast<char *>(";")};
    S_regex_replace2(",", repl, 1, text, 1, 1, 0, 1, 0);
  });
  if (!bench::row_wanted("abbreviate")) return 0;
  auto abbrev_time = [&](long len) {
    std::string word;
    while (static_cast<long>(word.size()) < len) word += "International";
    return best([&] { s_abb_names(one(word.c_str(), ev), flag(4, ev), flag(1, ev)); }, ev);
  };
  double ab1 = abbrev_time(250'000), ab4 = abbrev_time(1'000'000);
  std::printf("abbreviate of one word: %.4f s (250000 bytes), %.4f s (1000000 bytes), growth %.2f\n",
              ab1, ab4, ab1 > 0 ? ab4 / ab1 : 0.0);
  return 0;
}
