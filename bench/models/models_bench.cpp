// Model benchmarks: model.matrix of y ~ f * x (a factor of 100 levels and
// a numeric variable, with their interaction) over 10^6 rows, against
// patsy's dmatrix on the same data, and a Gauss-Newton nls fit of an
// exponential model to 10^5 points against SciPy's curve_fit.  Both sides
// run in the same benchmark; the S side runs through the `Vorel` program
// with the S library of the build, and its time is read inside the session
// from the system clock before and after the timed step (whole sessions
// differ from run to run by more than a fit takes, so the difference of a
// session with the step and one without is no measure of it).  The nls fit
// is timed three ways: the first fit of a fresh session against the first
// curve_fit of a fresh Python process (nothing either keeps from an earlier
// fit can help it; the two in turns, best of five with spreads), five fits
// in a fresh session (divided by five), and
// ten fits after an untimed one, against the mean of ten SciPy fits after
// an untimed one; the evaluations of the model per fit are counted on both
// sides.
// MODELS_BENCH_N and MODELS_BENCH_NLS_N change the sizes.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../common/bench_support.h"

using bench::build_dir;
using bench::run_vorel;

namespace {

// The S lines that read the clock: two readings with nothing between take
// out the start of `date` itself.
const char *const clock_def = "now. <- function() as.numeric(system(\"date +%s.%N\", intern = T))\n";

// Seconds of `timed` (top-level lines) after `setup` in one session, read
// inside it; NaN when the session failed.
double inside_seconds(const std::string &dir, const std::string &setup, const std::string &timed) {
  // The clock is a program run by system(): its own cost is measured twice,
  // before the timed lines and after them (the later run forks the grown
  // process, as the reading that ends the timed lines does), and the smaller
  // is taken off; one slow start of the clock program cannot make the time
  // negative then.
  std::string script = setup + clock_def + "tm.a <- now.()\ntm.b <- now.()\n" + timed +
                       "tm.c <- now.()\ntm.d <- now.()\n"
                       "cat(\"inside\", (tm.c - tm.b) - min(tm.b - tm.a, tm.d - tm.c), \"\\n\")\n";
  double t = NAN;
  if (std::isnan(run_vorel(dir, script))) return t;
  FILE *f = std::fopen((dir + "/out.txt").c_str(), "r");
  char line[256];
  while (f && std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "inside %lf", &t) == 1) break;
  if (f) std::fclose(f);
  return t;
}

double best_inside(const std::string &dir, const std::string &setup, const std::string &timed, int rounds) {
  double best = INFINITY;
  for (int r = 0; r < rounds; r++) best = std::fmin(best, inside_seconds(dir, setup, timed));
  return best;
}

}  // namespace

int main() {
  const char *n_env = std::getenv("MODELS_BENCH_N");
  const char *m_env = std::getenv("MODELS_BENCH_NLS_N");
  std::string n = n_env && *n_env ? n_env : "1000000";
  std::string m = m_env && *m_env ? m_env : "100000";
  const std::string dir = bench::scratch_dir("vorel_models_bench_");
  mkdir((dir + "/.Data").c_str(), 0700);

  // the script sits beside this source file, whatever the current directory
  std::string src = __FILE__;
  if (!src.empty() && src[0] != '/') src = build_dir() + "/" + src;
  auto ref = bench::reference_timings(src.c_str(), "models_timings.py " + n + " " + m);
  std::printf("model benchmarks (best of 3; ratio = ours / Python)\n");

  std::string mm_setup = "n <- " + n +
                         "\ni <- 1:n\nf <- structure((i * 37) %% 100 + 1, levels = paste(\"l\", 1:100, sep = \"\"), "
                         "class = \"factor\")\nx <- (i %% 1000) / 1000\ny <- x\nd <- data.frame(y = y, f = f, x = x)\n"
                         "mf <- model.frame(y ~ f * x, d)\n0\n";
  // inside a function: a top-level assignment would also write the matrix
  // into the working database, which the Python side does not do
  std::string mm_timed = "g <- function() { m <- model.matrix(y ~ f * x, mf); dim(m) }\ng()\n";
  double mm = best_inside(dir, mm_setup, mm_timed, 3);
  auto it = ref.find("dmatrix");
  std::printf("  %-44s %9.3f s   patsy %9.3f s   ratio %.2f\n", ("model.matrix(y ~ f * x), " + n + " rows").c_str(),
              mm, it == ref.end() ? NAN : it->second, it == ref.end() ? NAN : mm / it->second);
  it = ref.find("dmatrix_warm");
  if (it != ref.end())
    std::printf("  %-44s %9s     patsy %9.3f s   (its later runs, memory already touched)\n", "", "", it->second);

  std::string nls_setup = "m <- " + m +
                          "\nx <- (1:m) / m * 5\ny <- 2.5 * exp(-1.3 * x) + 0.01 * sin(1:m)\n"
                          "d <- data.frame(x = x, y = y)\n0\n";
  std::string nls_fit = "z <- nls(y ~ a * exp(-b * x), d, start = list(a = 1, b = 1))\n0\n";
  // First: the first fit of a fresh process on both sides, in turns, each
  // round on one processor (bench::RoundPin).  A round runs a session that
  // makes the data and defines the fitting function, the same session with
  // one call of it, and a fresh Python process that makes the same data and
  // times its first curve_fit.  The fit is made inside a function, so that
  // its result is not written into the working database (curve_fit's is
  // kept nowhere).  Ours is read inside the session (`inside_seconds`).
  // The best of the rounds with the spreads.
  {
    const std::string first_setup = nls_setup +
                                    "g <- function() { z <- nls(y ~ a * exp(-b * x), d, start = list(a = 1, b = 1)); 0 }\n0\n";
    const std::string py_first = "models_timings.py --first " + m;
    bench::Times ours, theirs;
    for (int r = 0; r < bench::reps(); r++) {
      bench::RoundPin pin;
      double fit = inside_seconds(dir, first_setup, "g()\n");
      ours.add(fit);
      auto t = bench::reference_timings(src.c_str(), py_first);
      theirs.add(t.count("curve_fit_first") ? t["curve_fit_first"] : NAN);
    }
    const std::string what = "nls, exponential model, " + m + " points, first fit";
    if (!(theirs.best < 1e300))
      std::printf("  %-44s %9.3f s   (SciPy: not available)\n", what.c_str(), ours.best);
    else
      std::printf("  %-44s %9.3f s   SciPy %9.3f s   ratio %.2f  (spreads %.0f%% / %.0f%%)\n", what.c_str(),
                  ours.best, theirs.best, ours.best / theirs.best, 100 * ours.spread(), 100 * theirs.spread());
    std::fflush(stdout);
  }
  // Cold: five fits in a fresh session (the first one touches the fit's
  // memory for the first time), against the best of three fits of SciPy.
  std::string nls_timed = "for(k in 1:5) " + nls_fit;
  double fit = best_inside(dir, nls_setup, nls_timed, 3) / 5;
  it = ref.find("curve_fit");
  std::printf("  %-44s %9.3f s   SciPy %9.3f s   ratio %.2f\n", ("nls, exponential model, " + m + " points").c_str(),
              fit, it == ref.end() ? NAN : it->second, it == ref.end() ? NAN : fit / it->second);
  // Warm, like for like: both sides fit once untimed, then the mean of ten
  // fits, the best of five rounds.  Both take forward-difference gradients
  // (no derivatives given) and stop by their own default tests; the number
  // of model evaluations per fit shows that they do the same work.
  std::string warm_setup = nls_setup + nls_fit;
  double warm = best_inside(dir, warm_setup, "for(k in 1:10) " + nls_fit, 5) / 10;
  it = ref.find("curve_fit_warm");
  std::printf("  %-44s %9.3f s   SciPy %9.3f s   ratio %.2f\n", "  warm, mean of 10 fits", warm,
              it == ref.end() ? NAN : it->second, it == ref.end() ? NAN : warm / it->second);
  std::string counted = nls_setup +
                        "ev <- 0\ncnt <- function(a, b, x) { assign(\"ev\", ev + 1, where = 1); a * exp(-b * x) }\n"
                        "z <- nls(y ~ cnt(a, b, x), d, start = list(a = 1, b = 1))\ncat(\"evaluations\", ev, \"\\n\")\n";
  double evals = NAN;
  if (!std::isnan(bench::run_vorel(dir, counted))) {
    FILE *f = std::fopen((dir + "/out.txt").c_str(), "r");
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "evaluations %lf", &evals) == 1) break;
    if (f) std::fclose(f);
  }
  it = ref.find("curve_fit_calls");
  std::printf("  %-44s %9.0f     SciPy %9.0f\n", "  model evaluations per fit", evals,
              it == ref.end() ? NAN : it->second);
  bench::remove_scratch(dir);
  return 0;
}
