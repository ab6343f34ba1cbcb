/*
 * parse_bench.cpp — parsing and deparsing speed.
 *
 * Generates a source file of several megabytes of typical S code (function
 * definitions, assignments, calls, loops, conditionals, arithmetic), parses
 * it into an expression vector and deparses every expression, and reports
 * MB/s for each.  Parsing is reported twice: cold, the first parse of the
 * process, whose trees take memory the process never touched before (on a
 * virtual machine each new page is expensive; the user and system times
 * show the split), and warm, a 1 MB source parsed again and again with the
 * frame's storage cleared in between, as a session's tasks reuse their
 * frames.  The warm rate is also given over the processor time of the
 * parse alone, which a busy machine does not stretch.  For comparison it
 * times Python's own parser (ast.parse) on a source of about 1 MB, when a
 * Python is at hand.
 *
 * PARSE_BENCH_MB sets the size (8 MB); PARSE_BENCH_LEX_ONLY times the lexer
 * alone; PARSE_BENCH_PARSE_ONLY stops after the parse.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ctime>
#include <sys/resource.h>



#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/parse/deparse.h"
#include "core/parse/driver.h"
#include "core/parse/lexer.h"

namespace {

std::string make_source(size_t bytes) {
  std::string s;
  s.reserve(bytes + 4096);
  for (long k = 0; s.size() < bytes; k++) {
    std::string i = std::to_string(k);
    s += "f" + i + " <- function(x, y = " + i + ", ...) {\n";
    s += "  z <- x * y + sqrt(abs(x - " + i + ".5)) / 2\n";
    s += "  if (z > 10 && !is.na(z)) {\n    z <- z - 1\n  } else z <- z + 1e-3\n";
    s += "  for (j in seq(along = x)) x[j] <- x[[j]]^2 %% 7\n";
    s += "  out <- list(a = x, b = \"text " + i + "\", c = c(1, 2, 3))\n";
    s += "  out$d <- lapply(out, function(v) v[-1])\n";
    s += "  while (z < 100) z <- z * 2\n";
    s += "  g(out, ...)\n}\n";
    s += "result" + i + " <- f" + i + "(1:10, y = -2)\n";
  }
  return s;
}

/* User and system CPU seconds of the process so far. */
void cpu_seconds(double *user, double *sys) {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  *user = static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6;
  *sys = static_cast<double>(ru.ru_stime.tv_sec) + static_cast<double>(ru.ru_stime.tv_usec) / 1e6;
}

/* Processor seconds this thread has run: unlike the clock on the wall, not
 * stretched while other processes hold the processor. */
double thread_cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  // the evaluator's frame list and no-free-header flags, as a session has
  // them, so that header allocation does not search full buckets again
  if (!ev->_Frames) {
    long old = set_alloc(S_FRAME_PERMANENT, ev);
    ev->_Frames = alcvec(S_MODE_LIST, 4, ev);
    for (long i = 0; i < 4; i++) ev->_Frames->value.tree[i] = alcvec(S_MODE_LIST, 0, ev);
    ev->_Frames->length = 1;
    ev->_no_free_headers_in_any_bucket = alcvec(S_MODE_INTEGER, 4, ev);
    set_alloc(old, ev);
  }
  set_alloc(1, ev);
  ev->_Nframe = 1;
  const size_t bytes = (getenv("PARSE_BENCH_MB") ? atol(getenv("PARSE_BENCH_MB")) : 8) << 20;
  std::string src = make_source(bytes);
  double mb = static_cast<double>(src.size()) / (1 << 20);

  // the lexer alone: token records of every expression
  auto t0 = std::chrono::steady_clock::now();
  long ntok = 0;
  if (!getenv("PARSE_BENCH_PARSE_ONLY")) {
    parse_source in;
    in.set_text(src.data(), src.size());
    parse_set_source(&in);
    Slexinit(ev);
    for (;;) {
      for (int keep = 0; get_token_list(1, keep, ev) != 0; keep++) {
      }
      int n;
      const lex_token *t = lex_tokens(&n);
      ntok += n;
      if (n >= 2 && t[n - 2].token == TK_EOF) break;
    }
    parse_set_source(nullptr);
  }
  double tl = seconds_since(t0);
  if (getenv("PARSE_BENCH_LEX_ONLY")) {
    std::printf("lex:     %.1f MB in %.3f s: %.1f MB/s (%ld tokens)\n", mb, tl, mb / tl, ntok);
    return 0;
  }

  double u0, s0, u1, s1;
  cpu_seconds(&u0, &s0);
  t0 = std::chrono::steady_clock::now();
  s_object *exprs = parse_text(src.c_str(), -1, ev);
  double tp = seconds_since(t0);
  cpu_seconds(&u1, &s1);
  long n_exprs = exprs->length;
  // warm: a 1 MB source parsed again and again, the frame's storage
  // cleared in between, so that the memory of one parse serves the next
  // (as in a session, where each task's frames are reused) and the time is
  // that of the parse itself rather than of the system's first touch of
  // fresh pages
  std::string slice = make_source(1 << 20);
  double slice_mb = static_cast<double>(slice.size()) / (1 << 20);
  double tw = 0, tw_cpu = 0;
  const int warm_rounds = 9;
  for (int r = 0; r < warm_rounds; r++) {
    clear_alloc(1, ev);
    set_alloc(1, ev);
    auto tr = std::chrono::steady_clock::now();
    double cr = thread_cpu_seconds();
    parse_text(slice.c_str(), -1, ev);
    if (r > 0) {
      tw += seconds_since(tr);
      tw_cpu += thread_cpu_seconds() - cr;
    }
  }
  double warm_rate = slice_mb * (warm_rounds - 1) / tw;
  double warm_cpu_rate = slice_mb * (warm_rounds - 1) / tw_cpu;
  if (getenv("PARSE_BENCH_PARSE_ONLY")) {
    std::printf("parse:   %.1f MB in %.3f s: %.1f MB/s cold (fresh memory), %.1f MB/s warm (%ld expressions)\n", mb,
                tp, mb / tp, warm_rate, n_exprs);
    std::printf("         cold parse: %.3f s user, %.3f s system (first touch of its memory)\n", u1 - u0, s1 - s0);
    std::printf("         warm parse: %.1f MB/s of its own processor time\n", warm_cpu_rate);
    return 0;
  }
  clear_alloc(1, ev);
  set_alloc(1, ev);
  exprs = parse_text(src.c_str(), -1, ev);  // the expressions to deparse (the warm rounds cleared the first)

  t0 = std::chrono::steady_clock::now();
  size_t out_bytes = 0;
  for (long i = 0; i < exprs->length; i++) {
    for (const std::string &l : deparse_lines(exprs->value.tree[i], ev, 80)) out_bytes += l.size() + 1;
  }
  double td = seconds_since(t0);
  double out_mb = static_cast<double>(out_bytes) / (1 << 20);

  std::printf("lex:     %.1f MB in %.3f s: %.1f MB/s (%ld tokens)\n", mb, tl, mb / tl, ntok);
  std::printf("parse:   %.1f MB in %.3f s: %.1f MB/s cold (fresh memory), %.1f MB/s warm (%ld expressions)\n", mb,
              tp, mb / tp, warm_rate, exprs->length);
  std::printf("         cold parse: %.3f s user, %.3f s system (first touch of its memory)\n", u1 - u0, s1 - s0);
  std::printf("         warm parse: %.1f MB/s of its own processor time\n", warm_cpu_rate);
  std::printf("deparse: %.1f MB in %.3f s: %.1f MB/s\n", out_mb, td, out_mb / td);

  // Python's parser on a source of about 1 MB, for scale
  std::string dir = __FILE__;
  dir = dir.substr(0, dir.rfind('/'));
  std::string cmd = "/usr/bin/python3 " + dir + "/python_parse.py 2500 2>/dev/null";
  FILE *p = popen(cmd.c_str(), "r");
  if (p) {
    char line[256];
    while (std::fgets(line, sizeof line, p)) std::fputs(line, stdout);
    pclose(p);
  }
  return 0;
}
