// PORT optimiser benchmarks, from S: the bounded minimiser (nlminb with a
// gradient, the mnb1_ loop) on the extended Rosenbrock function of 200
// variables in the box [-2, 2], and NL2SOL (nlregb with a Jacobian, the
// n2b1_ loop) on an exponential fit to 10^4 residuals, against SciPy's
// minimize (L-BFGS-B) and least_squares on the same problems in the same
// run.  The S side runs through the `Vorel` program; its time is that of
// the session less the time of the same session without the fit.  Each
// problem also runs through its compiled driver alone, answered by C++
// code: that row is the floor of the S loop.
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
#include <vector>

#include "../common/bench_support.h"
#include "stats/port/port.h"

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

// The compiled bounded minimiser alone: a C++ loop answering drmngb_'s
// requests with the extended Rosenbrock function and its gradient, no S.
// This is the floor of the S loop: the method's own iterations and the
// driver's work per iteration.  Returns seconds; fills the counts.
double rosenbrock_compiled(long n, f_int *counts, double *fmin) {
  const f_int alg = 2, nn = n, liv = 59 + 3 * n, lv = 78 + (n * (n + 27)) / 2;
  std::vector<f_int> iv(liv);
  std::vector<double> v(lv), x(n), d(n, 1.0), g(n), b(2 * n);
  auto t0 = std::chrono::steady_clock::now();
  divset_(&alg, iv.data(), &liv, &lv, v.data());
  iv[16] = 5000;
  iv[17] = 3000;
  for (long i = 0; i < n; i++) {
    x[i] = i % 2 ? 1.0 : -1.2;
    b[2 * i] = -2;
    b[2 * i + 1] = 2;
  }
  double f = 0;
  for (;;) {
    drmngb_(b.data(), d.data(), &f, g.data(), iv.data(), &liv, &lv, &nn, v.data(), x.data());
    if (iv[0] == 1) {
      f = 0;
      for (long i = 0; i + 1 < n; i += 2) {
        double a = x[i + 1] - x[i] * x[i], c = 1 - x[i];
        f += 100 * a * a + c * c;
      }
    } else if (iv[0] == 2) {
      for (long i = 0; i + 1 < n; i += 2) {
        double a = x[i + 1] - x[i] * x[i];
        g[i] = -400 * x[i] * a - 2 * (1 - x[i]);
        g[i + 1] = 200 * a;
      }
    } else {
      break;
    }
  }
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  counts[0] = iv[30];
  counts[1] = iv[5];
  counts[2] = iv[29];
  *fmin = v[9];
  return t;
}

// The compiled NL2SOL driver alone on the exponential fit: drn2gb_ with the
// residuals and Jacobian computed in C++.
double expfit_compiled(long m, f_int *counts, double *par) {
  const f_int alg = 1, p = 2, nn = m, liv = 82 + 4 * p, lv = 105 + 2 * p * p + 20 * p;
  std::vector<f_int> iv(liv);
  std::vector<double> v(lv), x{1.0, 1.0}, d(p, 1.0), b{-1.797693e308, 1.797693e308, -1.797693e308, 1.797693e308};
  std::vector<double> t(m), y(m), r(m), dr(2 * m), rd(m);
  for (long i = 0; i < m; i++) {
    t[i] = (i + 1.0) / m * 5;
    y[i] = 2.5 * std::exp(-1.3 * t[i]) + 0.01 * std::sin(i + 1.0);
  }
  auto t0 = std::chrono::steady_clock::now();
  divset_(&alg, iv.data(), &liv, &lv, v.data());
  f_int n1 = 1, n2 = m;
  for (;;) {
    drn2gb_(b.data(), d.data(), dr.data(), iv.data(), &liv, &lv, &nn, &nn, &n1, &n2, &p, r.data(), rd.data(),
            v.data(), x.data());
    if (iv[0] == 1 || iv[0] == -2) {
      for (long i = 0; i < m; i++) r[i] = x[0] * std::exp(-x[1] * t[i]) - y[i];
    } else if (iv[0] == 2) {
      for (long i = 0; i < m; i++) {
        double e = std::exp(-x[1] * t[i]);
        dr[i] = e;
        dr[m + i] = -x[0] * t[i] * e;
      }
    } else {
      break;
    }
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  counts[0] = iv[30];
  counts[1] = iv[5];
  counts[2] = iv[29];
  par[0] = x[0];
  par[1] = x[1];
  return s;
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
  {
    f_int c[3] = {0, 0, 0};
    double fmin = 0, tc = INFINITY;
    for (int r = 0; r < 3; r++) tc = std::fmin(tc, rosenbrock_compiled(std::atol(n.c_str()), c, &fmin));
    std::printf("  %-40s %8.3f s  ratio %.2f  (%ld iterations, %.3f ms each; f, g evaluations %ld %ld, f %g)\n",
                "  compiled driver alone", tc, it == ref.end() ? NAN : tc / it->second, (long)c[0],
                1e3 * tc / (double)c[0], (long)c[1], (long)c[2], fmin);
  }

  std::string ls_setup = "m <- " + m +
                         "\nx <- (1:m) / m * 5\ny <- 2.5 * exp(-1.3 * x) + 0.01 * sin(1:m)\n"
                         "res <- function(p) p[1] * exp(-p[2] * x) - y\n"
                         "jac <- function(p) { e <- exp(-p[2] * x); cbind(e, -p[1] * x * e) }\n0\n";
  // One fit takes milliseconds, near the noise of a session's start: the
  // session runs it `reps` times and the time is per fit.
  const int reps = 40;
  std::string ls_timed = "for(i in 1:" + std::to_string(reps) +
                         ") q <- nlregb(m, c(1, 1), res, jac)\ncat(q$r.evaluations, q$j.evaluations, q$parameters, \"\\n\")\n";
  base = INFINITY;
  full = INFINITY;
  for (int r = 0; r < 3; r++) {
    base = std::fmin(base, run_vorel(dir, ls_setup));
    full = std::fmin(full, run_vorel(dir, ls_setup + ls_timed));
    out = last_output(dir);
  }
  t = (full - base) / reps;
  it = ref.find("least_squares");
  std::printf("  %-40s %8.3f s  (r, J evaluations and parameters: %s)\n",
              ("nlregb, exponential fit, " + m + " residuals").c_str(), t, out.c_str());
  std::printf("  %-40s %8.3f s  ratio %.2f\n", "  SciPy least_squares", it == ref.end() ? NAN : it->second,
              it == ref.end() ? NAN : t / it->second);
  {
    f_int c[3] = {0, 0, 0};
    double par[2] = {0, 0}, tc = INFINITY;
    for (int r = 0; r < 3; r++) tc = std::fmin(tc, expfit_compiled(std::atol(m.c_str()), c, par));
    std::printf("  %-40s %8.4f s  ratio %.2f  (%ld iterations; r, J evaluations %ld %ld; parameters %.7g %.7g)\n",
                "  compiled driver alone", tc, it == ref.end() ? NAN : tc / it->second, (long)c[0], (long)c[1],
                (long)c[2], par[0], par[1]);
  }
  auto ev = ref.find("lbfgsb_nfev");
  if (ev != ref.end()) std::printf("  SciPy evaluations: L-BFGS-B %.0f, least_squares %.0f\n", ev->second, ref["ls_nfev"]);
  if (std::system(("rm -rf " + dir).c_str()) != 0) return 1;
  return 0;
}
