// PORT optimiser benchmarks, from S: the bounded minimiser (nlminb with a
// gradient, the mnb1_ loop) on the extended Rosenbrock function of 200
// variables in the box [-2, 2], and NL2SOL (nlregb with a Jacobian, the
// n2b1_ loop) on an exponential fit to 10^4 residuals, against SciPy's
// minimize (L-BFGS-B) and least_squares on the same problems in the same
// run.  The S side runs through the `Vorel` program; its time is that of
// the session less the time of the same session without the fit.
// PORT_BENCH_N and PORT_BENCH_M change the sizes.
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

std::string last_output(const std::string &dir) {
  std::ifstream in(dir + "/out.txt");
  std::stringstream s;
  s << in.rdbuf();
  std::string t = s.str();
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  size_t k = t.rfind('\n');
  return k == std::string::npos ? t : t.substr(k + 1);
}

}  // namespace

int main() {
  const char *n_env = std::getenv("PORT_BENCH_N");
  const char *m_env = std::getenv("PORT_BENCH_M");
  std::string n = n_env && *n_env ? n_env : "200";
  std::string m = m_env && *m_env ? m_env : "10000";
  char tmpl[] = "/tmp/vorel_port_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  mkdir((dir + "/.Data").c_str(), 0700);
  std::string src = __FILE__;
  if (!src.empty() && src[0] != '/') src = build_dir() + "/" + src;
  auto ref = bench::reference_timings(src.c_str(), "port_timings.py " + n + " " + m);
  std::printf("PORT optimiser benchmarks (best of 3; ratio = ours / SciPy)\n");

  std::string rb_setup = "n <- " + n +
                         "\nodd <- seq(1, n, by = 2)\neven <- odd + 1\n"
                         "fr <- function(x) { a <- x[even] - x[odd]^2; sum(100 * a^2 + (1 - x[odd])^2) }\n"
                         "gr <- function(x) { a <- x[even] - x[odd]^2; g <- double(n); "
                         "g[odd] <- -400 * x[odd] * a - 2 * (1 - x[odd]); g[even] <- 200 * a; g }\n"
                         "x0 <- rep(c(-1.2, 1), n / 2)\n0\n";
  std::string rb_timed =
      "r <- nlminb(x0, fr, gr, lower = -2, upper = 2, control = list(iter.max = 3000, eval.max = 5000))\ncat(r$f.evaluations, r$g.evaluations, r$objective, \"\\n\")\n";
  double base = INFINITY, full = INFINITY;
  std::string out;
  for (int r = 0; r < 3; r++) {
    base = std::fmin(base, run_vorel(dir, rb_setup));
    full = std::fmin(full, run_vorel(dir, rb_setup + rb_timed));
    out = last_output(dir);
  }
  double t = full - base;
  auto it = ref.find("lbfgsb");
  std::printf("  %-40s %8.3f s  (f, g evaluations and f: %s)\n", ("nlminb, Rosenbrock, " + n + " variables").c_str(), t,
              out.c_str());
  std::printf("  %-40s %8.3f s  ratio %.2f\n", "  SciPy minimize L-BFGS-B", it == ref.end() ? NAN : it->second,
              it == ref.end() ? NAN : t / it->second);

  std::string ls_setup = "m <- " + m +
                         "\nx <- (1:m) / m * 5\ny <- 2.5 * exp(-1.3 * x) + 0.01 * sin(1:m)\n"
                         "res <- function(p) p[1] * exp(-p[2] * x) - y\n"
                         "jac <- function(p) { e <- exp(-p[2] * x); cbind(e, -p[1] * x * e) }\n0\n";
  std::string ls_timed = "q <- nlregb(m, c(1, 1), res, jac)\ncat(q$r.evaluations, q$j.evaluations, q$parameters, \"\\n\")\n";
  base = INFINITY;
  full = INFINITY;
  for (int r = 0; r < 3; r++) {
    base = std::fmin(base, run_vorel(dir, ls_setup));
    full = std::fmin(full, run_vorel(dir, ls_setup + ls_timed));
    out = last_output(dir);
  }
  t = full - base;
  it = ref.find("least_squares");
  std::printf("  %-40s %8.3f s  (r, J evaluations and parameters: %s)\n",
              ("nlregb, exponential fit, " + m + " residuals").c_str(), t, out.c_str());
  std::printf("  %-40s %8.3f s  ratio %.2f\n", "  SciPy least_squares", it == ref.end() ? NAN : it->second,
              it == ref.end() ? NAN : t / it->second);
  auto ev = ref.find("lbfgsb_nfev");
  if (ev != ref.end()) std::printf("  SciPy evaluations: L-BFGS-B %.0f, least_squares %.0f\n", ev->second, ref["ls_nfev"]);
  if (std::system(("rm -rf " + dir).c_str()) != 0) return 1;
  return 0;
}
