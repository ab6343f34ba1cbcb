// Optimisation benchmarks: optim on Rosenbrock's function with S
// objectives (BFGS and L-BFGS-B with the S gradient, Nelder-Mead without),
// repeated from (-1.2, 1) until 10^5 evaluations of fn and gr are made, and
// integrate of exp(-x^2) over the whole line 10^4 times, against SciPy's
// minimize and quad with Python objectives in the same run.  The S side runs
// through the `Vorel` program with the S library of the build; its time is
// that of the session less the time of the same session without the timed
// step, divided by the number of evaluations the session reports.  Peak
// storage is the largest resident size of the sessions and of Python.
// OPTIM_BENCH_EVALS and OPTIM_BENCH_QUAD change the sizes.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../common/bench_support.h"

using bench::build_dir;
using bench::run_vorel;

namespace {

// The number after "evals" in the session's output.
double evaluations(const std::string &dir) {
  std::ifstream in(dir + "/out.txt");
  std::string word;
  double n = NAN;
  while (in >> word)
    if (word == "evals") in >> n;
  return n;
}

void report(const char *what, double ours, const std::map<std::string, double> &ref, const char *key) {
  auto it = ref.find(key);
  if (it == ref.end())
    std::printf("  %-44s %9.2f us   (%s: not available)\n", what, ours * 1e6, key);
  else
    std::printf("  %-44s %9.2f us   SciPy %9.2f us   ratio %.2f\n", what, ours * 1e6, it->second * 1e6,
                ours / it->second);
  std::fflush(stdout);
}

const char *setup =
    "fr <- function(x) 100 * (x[2] - x[1]^2)^2 + (1 - x[1])^2\n"
    "grr <- function(x) c(-400 * x[1] * (x[2] - x[1]^2) - 2 * (1 - x[1]), 200 * (x[2] - x[1]^2))\n"
    "g <- function(x) exp(-x^2)\n"
    "ev <- 0\n";

}  // namespace

int main() {
  const char *e_env = std::getenv("OPTIM_BENCH_EVALS");
  const char *q_env = std::getenv("OPTIM_BENCH_QUAD");
  std::string evals = e_env && *e_env ? e_env : "100000";
  std::string nquad = q_env && *q_env ? q_env : "10000";
  char tmpl[] = "/tmp/vorel_optim_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  mkdir((dir + "/.Data").c_str(), 0700);
  std::string src = __FILE__;
  if (!src.empty() && src[0] != '/') src = build_dir() + "/" + src;
  std::printf("optimisation benchmarks (time per evaluation; ratio = ours / SciPy)\n");
  // the sessions run first, so that the children's peak size is theirs alone
  double base = INFINITY;
  for (int r = 0; r < 2; r++) base = std::fmin(base, run_vorel(dir, setup));
  struct Case {
    const char *label, *key, *call;
  } cases[] = {
      {"optim BFGS, S fn and gr", "BFGS", "optim(c(-1.2, 1), fr, grr, method = \"BFGS\")"},
      {"optim Nelder-Mead, S fn", "Nelder-Mead", "optim(c(-1.2, 1), fr)"},
      {"optim L-BFGS-B, S fn and gr", "L-BFGS-B", "optim(c(-1.2, 1), fr, grr, method = \"L-BFGS-B\")"},
  };
  double times[3], counts[3];
  for (int k = 0; k < 3; k++) {
    const Case &c = cases[k];
    std::string timed = std::string("while(ev < ") + evals + ") { z <- " + c.call +
                        "; ev <- ev + sum(z$counts[!is.na(z$counts)]) }\ncat(\"evals\", ev, \"\\n\")\n";
    times[k] = run_vorel(dir, std::string(setup) + timed) - base;
    counts[k] = evaluations(dir);
  }
  double qt, qn;
  {
    // the integrand counts its points: each call of g is 15 or 30 evaluations
    std::string timed =
        "g <- function(x) { ev <<- ev + length(x); exp(-x^2) }\n"
        "for(i in 1:" + nquad + ") integrate(g, -Inf, Inf)\ncat(\"evals\", ev, \"\\n\")\n";
    qt = run_vorel(dir, std::string(setup) + timed) - base;
    qn = evaluations(dir);
  }
  struct rusage ru;
  getrusage(RUSAGE_CHILDREN, &ru);
  auto ref = bench::reference_timings(src.c_str(), "optim_timings.py " + evals + " " + nquad);
  for (int k = 0; k < 3; k++) report(cases[k].label, times[k] / counts[k], ref, cases[k].key);
  report("integrate exp(-x^2) over the line, per point", qt / qn, ref, "quad");
  report("integrate exp(-x^2) over the line, per call", qt / std::atof(nquad.c_str()), ref, "quad_call");
  auto it = ref.find("peak_kb");
  std::printf("  peak resident size: Vorel sessions %ld kB, Python %.0f kB\n", ru.ru_maxrss,
              it == ref.end() ? NAN : it->second);
  std::string rm = "rm -rf " + dir;
  return std::system(rm.c_str()) == 0 ? 0 : 1;
}
