// Survival benchmarks of the penalised and parametric fits, each against
// Python on the same data in the same run:
//  - a ridge-penalised Cox fit through S_coxfit5_* on 10^5 rows and 10
//    covariates against a NumPy Newton-Raphson on the same penalised
//    partial likelihood, and on the first SURVREG_BENCH_M rows (500) against
//    statsmodels' PHReg.fit_regularized(L1_wt=0), which needs minutes on
//    10^4 rows;
//  - S_agfit5_* against S_agfit4_* with 10^4 frailty groups;
//  - S_survreg2 (extreme-value law on log time, a Weibull model) on 10^5
//    censored rows against the same likelihood maximised with
//    scipy.optimize (BFGS, NumPy gradient) from the same starting values.
// The data are made here and written as raw doubles; the Python side
// (survreg_timings.py) and the Vorel sessions read them, and each session
// compares its estimates with the Python ones.  The penalised fits need S
// penalty expressions, so our fits run in Vorel sessions, timed inside the
// session around the .C calls alone (the best of a few rounds, each round
// averaging repeated fits to get past the 10 ms clock tick).  Both sides
// are timed in CPU seconds: the machine is shared, and CPU time is steadier
// than elapsed time.  Python runs with one BLAS thread, as our fits do.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../common/bench_support.h"

namespace {

using V = std::vector<double>;
using Values = std::map<std::string, double>;

double of(const Values &m, const std::string &key) {
  auto it = m.find(key);
  return it == m.end() ? NAN : it->second;
}

void report(const char *what, double ours, double theirs, const char *key) {
  if (!std::isfinite(ours))
    std::printf("  %-46s   (our session failed)\n", what);
  else if (!std::isfinite(theirs))
    std::printf("  %-46s %9.4f s   (%s: not available)\n", what, ours, key);
  else
    std::printf("  %-46s %9.4f s   %-18s %8.4f s   ratio %.2g\n", what, ours, key, theirs,
                ours / theirs);
  std::fflush(stdout);
}

void write(const std::string &dir, const char *name, const V &v) {
  FILE *f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return;
  if (std::fwrite(v.data(), sizeof(double), v.size(), f) != v.size())
    std::printf("  (could not write %s)\n", name);
  std::fclose(f);
}

// Cox rows: p standard normal covariates by column, a proportional-hazards
// time with coefficients evenly spread over [-0.5, 0.5], exponential
// censoring (about a third censored).
void make_cox(const std::string &dir, long n, long p) {
  std::mt19937_64 rng(5);
  std::normal_distribution<double> z;
  std::exponential_distribution<double> e(1.0);
  V x(n * p), tm(n), st(n);
  for (long i = 0; i < n; i++) {
    double eta = 0;
    for (long j = 0; j < p; j++) {
      double v = z(rng);
      x[j * n + i] = v;
      eta += (-0.5 + static_cast<double>(j) / static_cast<double>(p - 1)) * v;
    }
    double t = e(rng) / std::exp(eta), c = 2 * e(rng);
    tm[i] = std::min(t, c);
    st[i] = t <= c;
  }
  write(dir, "cox_x", x);
  write(dir, "cox_time", tm);
  write(dir, "cox_status", st);
}

// Log times of an extreme-value regression with an intercept and two
// covariates (scale 0.7), right-censored by a normal variable (about a
// quarter censored).
void make_weibull(const std::string &dir, long n) {
  std::mt19937_64 rng(7);
  std::normal_distribution<double> z;
  std::exponential_distribution<double> e(1.0);
  V x(2 * n), y(n), st(n);
  for (long i = 0; i < n; i++) {
    double x1 = z(rng), x2 = z(rng);
    x[i] = x1;
    x[n + i] = x2;
    double eta = 1 + 0.5 * x1 - 0.3 * x2;
    double t = eta + 0.7 * std::log(e(rng)), c = eta + z(rng) + 0.5;
    y[i] = std::min(t, c);
    st[i] = t <= c;
  }
  write(dir, "weib_x", x);
  write(dir, "weib_y", y);
  write(dir, "weib_status", st);
}

// Runs one session in dir and reads the "key value" lines it printed.
Values session(const std::string &dir, const std::string &text) {
  Values out;
  double t = bench::run_vorel(dir, text);
  FILE *f = std::fopen((dir + "/out.txt").c_str(), "r");
  if (!f) return out;
  char line[1024], key[128];
  double v;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "%127s %lf", key, &v) == 2)
      out[key] = v;
    else if (line[0] != '\n' && std::strncmp(line, "Warning: no working data", 24) != 0)
      std::printf("    (session: %s)", line);
  }
  std::fclose(f);
  if (!std::isfinite(t)) std::printf("    (the session failed)\n");
  return out;
}

// CPU seconds (user + system) of the session so far.
const char *kPrelude = R"(tick <- function() sum(.Call("S_clock")[1:2])
)";

// The ridge Cox fit (penalty 0.25 sum beta^2 on the ordinary coefficients)
// on the first `m` rows, best of R rounds of K fits.  The set-up only reads
// its data arguments (it keeps its own centred copy of the covariates), so,
// as a modelling function would, the call asks for copies of the output
// arguments alone.
std::string cox_session(const char *label, long n, long m, int K, int R, const char *pyfile) {
  char head[512];
  std::snprintf(head, sizeof head,
                "n <- %ldL\nm <- %ldL\np <- 10L\nlabel <- \"%s\"\nK <- %d\nR <- %d\n"
                "pyb <- readBin(\"%s\", numeric(), n = p)\n",
                n, m, label, K, R, pyfile);
  return std::string(kPrelude) + head + R"(X <- readBin("cox_x", numeric(), n = n * p)
tm <- readBin("cox_time", numeric(), n = n)
st <- readBin("cox_status", numeric(), n = n)
sel <- 1:m
X <- c(matrix(X, n, p)[sel, ])
tm <- tm[sel]
st <- st[sel]
tst <- c(tm, st)
srt <- as.integer(order(-tm) - 1)
cox <- function() {
	fr <- new.frame(list(), T)
	.Call("S_init_coxcall2", fr, 10L, quote(list(coef2, -0.5 * coef2, rep(0.5, 10), -0.25 * sum(coef2^2), F)))
	a <- .C("S_coxfit5_a", m, p, tst, X, double(m), rep(1., m), m, srt, double(p), double(p),
		double(p), double(1), 0L, 2L, 0L, 0L, 0L,
		COPY = c(F, F, F, F, F, F, F, F, T, T, T, T, F, F, F, F, F))
	b <- .C("S_coxfit5_b", 25L, m, p, m, double(p), double(p), double(p * p), double(p * p), 0.,
		0L, 1e-9, 1e-9, 0L, 0L, double(1), double(p))
	e <- .C("S_coxfit5_c", m, p, m, 0L, double(m))
	clear.frame(fr)
	b
}
run <- function() {
	best <- 1e9
	for (r in 1:R) {
		t0 <- tick()
		for (k in 1:K) b <- cox()
		best <- min(best, (tick() - t0) / K)
	}
	cat(label, "_time ", best, "\n", sep = "")
	cat(label, "_iter ", b[[1]], "\n", sep = "")
	cat(label, "_flag ", b[[10]], "\n", sep = "")
	cat(label, "_maxdiff ", max(abs(b[[5]] - pyb)), "\n", sep = "")
}
run()
)";
}

// Counting-process data with 10^4 frailty groups of two rows each; the
// sorted form for agfit4 and the sort indices for agfit5.
const char *kAgData = R"(set.seed(7)
n <- 20000L
nf <- 10000L
g <- as.integer(rep(1:nf, 2))
x <- rnorm(n)
t1 <- runif(n)
t2 <- t1 + rexp(n)
st <- as.double(runif(n) < 0.7)
o <- order(t2)
s4 <- c(t1[o], t2[o], st[o])
x4 <- x[o]
g4 <- g[o]
sag <- as.integer(c(order(-t2), order(-t1)) - 1)
s5 <- c(t1, t2, st)
)";

std::string ag_fit(int version, int K, int R) {
  std::string v = std::to_string(version);
  std::string a = version == 4
                      ? ".C(\"S_agfit4_a\", n, 1L, s4, x4, double(n), rep(1., n), integer(n), 0., 0., "
                        "0., double(1), 1L, 1L, 0L, nf, g4)\n"
                      : ".C(\"S_agfit5_a\", n, 1L, s5, x, double(n), rep(1., n), n, sag, "
                        "0., 0., 0., double(1), 1L, 1L, 0L, nf, g)\n";
  std::string b = version == 4
                      ? "b <- .C(\"S_agfit4_b\", 20L, n, 1L, 0., double(nf + 1), double(nf + 1), "
                        "double(nf + 1), 0., 0L, 1e-9, 1e-9, 1L, nf, double(nf), double(nf + 1))\n"
                      : "b <- .C(\"S_agfit5_b\", 20L, n, 1L, n, 0., double(nf + 1), double(nf + 1), "
                        "double(nf + 1), 0., 0L, 1e-9, 1e-9, 1L, nf, double(nf), double(nf + 1))\n";
  std::string c = version == 4 ? ".C(\"S_agfit4_c\", n, 1L, 1L, double(n))\n"
                               : ".C(\"S_agfit5_c\", n, 1L, n, 1L, double(n))\n";
  return "ag <- function() {\n fr <- new.frame(list(), T)\n"
         " .Call(\"S_init_coxcall1\", fr, nf, quote(list(coef1, -coef1, rep(1, nf), "
         "-sum(coef1^2)/2, F)))\n " +
         a + " " + b + " " + c + " clear.frame(fr)\n b\n}\n" +
         "run <- function() {\n best <- 1e9\n for (r in 1:" + std::to_string(R) +
         ") {\n  t0 <- tick()\n  for (k in 1:" + std::to_string(K) +
         ") b <- ag()\n  best <- min(best, (tick() - t0) / " + std::to_string(K) +
         ")\n }\n cat(\"agfit" + v + "_time \", best, \"\\n\", sep = \"\")\n cat(\"agfit" + v +
         "_iter \", b[[1]], \"\\n\", sep = \"\")\n}\nrun()\n";
}

// S_survreg2 with the extreme-value law: an intercept and two covariates,
// one log scale, starting from (mean(y), 0, 0, 0) as the Python side does.
// Only the arguments the fit writes are copied.
const char *kWeibull = R"(n <- 100000L
y <- readBin("weib_y", numeric(), n = n)
ws <- readBin("weib_status", numeric(), n = n)
Z <- c(rep(1., n), readBin("weib_x", numeric(), n = 2 * n))
py <- readBin("py_weib", numeric(), n = 5)
yst <- c(y, ws)
wt <- rep(1., n)
off <- double(n)
one <- rep(1L, n)
start <- c(mean(y), 0, 0, 0)
run <- function() {
	best <- 1e9
	for (r in 1:4) {
		t0 <- tick()
		for (k in 1:15)
			f <- .C("S_survreg2", 30L, n, 3L, yst, 2L, Z, wt, off, start, 1L, one,
				double(28), double(16), double(1), 0L, 1e-9, 1e-9, 1L, 0L,
				COPY = c(T, F, F, F, F, F, F, F, T, F, F, T, T, T, T, F, F, F, F))
		best <- min(best, (tick() - t0) / 15)
	}
	cat("weibull_time", best, "\n")
	cat("weibull_iter", f[[1]], "\n")
	cat("weibull_flag", f[[15]], "\n")
	cat("weibull_maxdiff", max(abs(f[[9]] - py[1:4])), "\n")
	cat("weibull_loglikdiff", f[[14]] - py[5], "\n")
}
run()
)";

}  // namespace

int main() {
  const long n = 100000;
  const long m = std::getenv("SURVREG_BENCH_M") ? std::atol(std::getenv("SURVREG_BENCH_M")) : 500;
  char tmpl[] = "/tmp/vorel-bench-survreg-XXXXXX";
  const char *d = mkdtemp(tmpl);
  if (!d) {
    std::printf("no scratch directory\n");
    return 1;
  }
  std::string dir = d;
  // Both sides (the Python process and the sessions inherit this) keep
  // freed memory instead of handing it back to the system: on this shared
  // machine fresh pages are slow to come by, and NumPy, which makes new
  // arrays for every operation, otherwise spends most of its time (1.6 to
  // 2.4 CPU seconds for the Weibull fit instead of 0.08) waiting for them.
  setenv("MALLOC_MMAP_THRESHOLD_", "1073741824", 1);
  setenv("MALLOC_TRIM_THRESHOLD_", "4294967296", 1);
  setenv("MALLOC_TOP_PAD_", "67108864", 1);
  make_cox(dir, n, 10);
  make_weibull(dir, n);

  std::printf("survival fits (CPU seconds; ratio = ours / Python, or agfit5 / agfit4)\n");
  std::fflush(stdout);
  Values py = bench::reference_timings(__FILE__, "survreg_timings.py 3 " + dir + " " +
                                                     std::to_string(m));

  Values cox = session(dir, cox_session("cox", n, n, 3, 3, "py_cox_coef"));
  report("S_coxfit5_* ridge, 10^5 x 10", of(cox, "cox_time"), of(py, "numpy_ridge_newton"),
         "numpy_ridge_newton");
  std::printf("    iterations %g (NumPy %g), flag %g; largest coefficient difference %.2g\n",
              of(cox, "cox_iter"), of(py, "numpy_ridge_newton_iter"), of(cox, "cox_flag"),
              of(cox, "cox_maxdiff"));

  Values sub = session(dir, cox_session("sub", n, m, 500, 3, "py_sub_coef"));
  std::string what = "S_coxfit5_* ridge, first " + std::to_string(m) + " rows";
  report(what.c_str(), of(sub, "sub_time"), of(py, "statsmodels_ridge"), "statsmodels_ridge");
  std::printf("    iterations %g, flag %g; largest coefficient difference %.2g\n",
              of(sub, "sub_iter"), of(sub, "sub_flag"), of(sub, "sub_maxdiff"));

  Values ag4 = session(dir, std::string(kPrelude) + kAgData + ag_fit(4, 10, 3));
  Values ag5 = session(dir, std::string(kPrelude) + kAgData + ag_fit(5, 10, 3));
  report("S_agfit5_* frailty, 2*10^4 rows, 10^4 groups", of(ag5, "agfit5_time"),
         of(ag4, "agfit4_time"), "S_agfit4_*");
  std::printf("    iterations %g (agfit4 %g)\n", of(ag5, "agfit5_iter"), of(ag4, "agfit4_iter"));

  Values w = session(dir, std::string(kPrelude) + kWeibull);
  report("S_survreg2 Weibull, 10^5 censored rows", of(w, "weibull_time"), of(py, "weibull_bfgs"),
         "weibull_bfgs");
  std::printf("    Newton iterations %g, flag %g; BFGS iterations %g, evaluations %g f + %g "
              "gradient\n    largest coefficient difference %.2g, log-likelihood ours - "
              "scipy %.2g\n",
              of(w, "weibull_iter"), of(w, "weibull_flag"), of(py, "weibull_bfgs_iter"),
              of(py, "weibull_bfgs_nfev"), of(py, "weibull_bfgs_njev"), of(w, "weibull_maxdiff"),
              of(w, "weibull_loglikdiff"));

  std::string cmd = "rm -rf " + dir;
  if (std::system(cmd.c_str()) != 0) std::printf("  (could not remove %s)\n", dir.c_str());
  return 0;
}
