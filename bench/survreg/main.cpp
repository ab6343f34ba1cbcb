// Survival benchmarks of the penalised and parametric fits: a ridge-penalised Cox fit through S_coxfit5_* on
// 10^5 rows and 10 covariates against a NumPy Newton-Raphson on the same
// penalised partial likelihood (statsmodels' PHReg.fit_regularized took
// more than 25 minutes; its unpenalised PHReg.fit is shown as well); S_agfit5_* against S_agfit4_* with 10^4 frailty groups; and
// S_survreg2 (extreme-value law on log time, a Weibull model) on 10^5
// censored rows against the same likelihood maximised with scipy.optimize
// (BFGS, NumPy gradient).  The penalised fits need S penalty expressions,
// so they run in Vorel sessions, timed as the session less one that only
// makes the data.  The Python side is timed in the same run by
// survreg_timings.py.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../common/bench_support.h"

namespace {


void report(const char *what, double ours, double theirs, const char *key) {
  if (!std::isfinite(theirs))
    std::printf("  %-46s %9.3f s   (%s: not available)\n", what, ours, key);
  else
    std::printf("  %-46s %9.3f s   %-16s %8.3f s   ratio %.2f\n", what, ours, key, theirs,
                ours / theirs);
  std::fflush(stdout);
}

double ref_of(const std::map<std::string, double> &ref, const char *key) {
  auto it = ref.find(key);
  return it == ref.end() ? NAN : it->second;
}

std::string scratch() {
  char tmpl[] = "/tmp/vorel-bench-survival-XXXXXX";
  char *d = mkdtemp(tmpl);
  return d ? std::string(d) : std::string(".");
}

// Best of `rounds` sessions of data + work, less the best of data alone.
double session_time(const std::string &data, const std::string &work, int rounds) {
  std::string dir = scratch();
  double base = 1e300, full = 1e300;
  for (int r = 0; r < rounds; r++) {
    base = std::min(base, bench::run_vorel(dir, data));
    full = std::min(full, bench::run_vorel(dir, data + work));
  }
  // The session's last line (iterations and flag, or an error) shows what was timed.
  if (FILE *out = std::fopen((dir + "/out.txt").c_str(), "r")) {
    char line[512], last[512] = "";
    while (std::fgets(line, sizeof line, out))
      if (line[0] != '\n') std::snprintf(last, sizeof last, "%s", line);
    std::fclose(out);
    std::printf("    (session: %s)\n", last[0] ? std::string(last, std::strcspn(last, "\n")).c_str() : "no output");
  }
  std::string cmd = "rm -rf " + dir;
  if (std::system(cmd.c_str()) != 0) std::printf("  (could not remove %s)\n", dir.c_str());
  return full - base;
}

const char *kCoxData = R"(set.seed(5)
n <- 100000L
p <- 10L
X <- rnorm(n * p)
eta <- c(matrix(X, n, p) %*% seq(-0.5, 0.5, length = p))
tt <- rexp(n) / exp(eta)
cc <- 2 * rexp(n)
tm <- tt
tm[cc < tt] <- cc[cc < tt]
st <- as.double(tt <= cc)
srt <- as.integer(order(-tm) - 1)
)";

// The set-up only reads its data arguments (it keeps its own centred copy of
// the covariates), so, as a modelling function would, the call asks for
// copies of the output arguments alone: the 8 MB covariate matrix is passed
// as it is.
const char *kCoxFit = R"(f <- function() {
	fr <- new.frame(list(), T)
	.Call("S_init_coxcall2", fr, 10L, quote(list(coef2, -0.5 * coef2, rep(0.5, 10), -0.25 * sum(coef2^2), F)))
	a <- .C("S_coxfit5_a", n, p, c(tm, st), X, double(n), rep(1., n), n, srt, double(p), double(p),
		double(p), double(1), 0L, 2L, 0L, 0L, 0L,
		COPY = c(F, F, F, F, F, F, F, F, T, T, T, T, F, F, F, F, F))
	b <- .C("S_coxfit5_b", 25L, n, p, n, double(p), double(p), double(p * p), double(p * p), 0.,
		0L, 1e-9, 1e-9, 0L, 0L, double(1), double(p))
	e <- .C("S_coxfit5_c", n, p, n, 0L, double(n))
	clear.frame(fr)
	cat("coxfit5 iterations", b[[1]], "flag", b[[10]], "\n")
}
f()
)";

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
)";

std::string ag_fit(int version) {
  std::string v = std::to_string(version);
  std::string a = version == 4
                      ? ".C(\"S_agfit4_a\", n, 1L, s4, x4, double(n), rep(1., n), integer(n), 0., 0., "
                        "0., double(1), 1L, 1L, 0L, nf, g4)\n"
                      : ".C(\"S_agfit5_a\", n, 1L, c(t1, t2, st), x, double(n), rep(1., n), n, sag, "
                        "0., 0., 0., double(1), 1L, 1L, 0L, nf, g)\n";
  std::string b = version == 4
                      ? "b <- .C(\"S_agfit4_b\", 20L, n, 1L, 0., double(nf + 1), double(nf + 1), "
                        "double(nf + 1), 0., 0L, 1e-9, 1e-9, 1L, nf, double(nf), double(nf + 1))\n"
                      : "b <- .C(\"S_agfit5_b\", 20L, n, 1L, n, 0., double(nf + 1), double(nf + 1), "
                        "double(nf + 1), 0., 0L, 1e-9, 1e-9, 1L, nf, double(nf), double(nf + 1))\n";
  std::string c = version == 4 ? ".C(\"S_agfit4_c\", n, 1L, 1L, double(n))\n"
                               : ".C(\"S_agfit5_c\", n, 1L, n, 1L, double(n))\n";
  return "f <- function() {\n fr <- new.frame(list(), T)\n"
         " .Call(\"S_init_coxcall1\", fr, nf, quote(list(coef1, -coef1, rep(1, nf), "
         "-sum(coef1^2)/2, F)))\n " +
         a + " " + b + " " + c + " clear.frame(fr)\n cat(\"agfit" + v +
         " iterations\", b[[1]], \"flag\", b[[9 + (" + v + " == 5)]], \"\\n\")\n}\nf()\n";
}

// Extreme-value regression of log time (a Weibull model): 10^5 rows, an
// intercept and two covariates, about a quarter censored.
const char *kWeibullData = R"(set.seed(5)
n <- 100000L
x1 <- rnorm(n)
x2 <- rnorm(n)
eta <- 1 + 0.5 * x1 - 0.3 * x2
yy <- eta + 0.7 * log(rexp(n))
cens <- eta + rnorm(n) + 0.5
y <- yy
y[cens < yy] <- cens[cens < yy]
yst <- c(y, as.double(yy <= cens))
Z <- c(rep(1., n), x1, x2)
)";

// Inside a function, so that the result is not committed to the database.
const char *kWeibullFit = R"(g <- function() {
	f <- .C("S_survreg2", 30L, n, 3L, yst, 2L, Z, rep(1., n), double(n),
		c(mean(y), 0, 0, 0), 1L, rep(1L, n), double(3 * 4 + 16), double(16), double(1), 0L,
		1e-9, 1e-9, 1L, 0L)
	cat("survreg2 iterations", f[[1]], "flag", f[[15]], "scale", exp(f[[9]][4]), "\n")
}
g()
)";

}  // namespace

int main() {
  std::printf("survival benchmarks (best of runs; ratio = ours / Python, or agfit5 / agfit4)\n");
  std::fflush(stdout);
  auto ref = bench::reference_timings(__FILE__, "survreg_timings.py 3");

  double tcox = session_time(kCoxData, kCoxFit, 3);
  report("S_coxfit5_* ridge, 10^5 x 10", tcox, ref_of(ref, "numpy_ridge_newton"),
         "numpy_ridge_newton");
  report("  (informative: unpenalised statsmodels fit)", tcox, ref_of(ref, "phreg_fit"),
         "phreg_fit");

  double t4 = session_time(kAgData, ag_fit(4), 2);
  double t5 = session_time(kAgData, ag_fit(5), 2);
  report("S_agfit5_* frailty, 2*10^4 rows, 10^4 groups", t5, t4, "S_agfit4_*");

  double tw = session_time(kWeibullData, kWeibullFit, 3);
  report("S_survreg2 Weibull, 10^5 censored rows", tw, ref_of(ref, "weibull_bfgs"),
         "weibull_bfgs");
  return 0;
}
