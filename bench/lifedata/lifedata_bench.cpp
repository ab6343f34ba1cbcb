// Censored-data benchmarks: cdfsss_ (product-limit estimate with Greenwood
// standard errors) on 10^5 exact and right-censored values against
// statsmodels' SurvfuncRight, and mlesss_ (Weibull fit) on 10^5
// right-censored values against the same likelihood written with
// scipy.stats and maximised by scipy.optimize, on identical data in the same
// run; and the unconstrained minimiser (sumsno_c) on a 20-variable quadratic
// written in S, per evaluation with the S call included (session time less
// that of the same session without the minimisation), against SciPy's BFGS
// with the objective in Python.  LIFEDATA_BENCH_N changes the size.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../common/bench_support.h"
#include "core/s_types.h"

// Every argument goes by address, scalars included, so a caller needs a named variable for each.
// The ivec array carries settings in and results out: main reads its elements 7 and 9 after the
// call.
S_EXPORT void cdfsss_(f_int *ivec, float *y, float *codes, float *weights, float *ty,
                      float *tcodes, f_int *n, double *dwork, float *rwork, f_int *iwork,
                      float *eps, float *lower, float *upper, float *fhat, float *se,
                      float *conv);
// As with cdfsss_, the arrays serve both ways: main sets ivec, rvec and theta before the call and
// reads results from the same arrays afterwards.
S_EXPORT void mlesss_(f_int *ivec, float *rvec, f_int *nrow, f_int *nparm, float *x, float *y,
                      float *cewtgm, float *ty, float *tcodes, f_int *lfix, float *e,
                      double *dscrat, f_int *iscrat, float *theta, float *fsder, float *vcv,
                      float *r, float *res, float *fvdev);

namespace {

// Seconds on a steady clock with an arbitrary origin, so only the difference of two calls means
// anything.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes seconds and prints milliseconds. A ratio below 1 means ours was faster. A key absent from
// ref still prints our time, so a missing Python timing doesn't lose the row.
void report(const char *what, double ours, const std::map<std::string, double> &ref,
            const char *key) {
  auto it = ref.find(key);
  if (it == ref.end())
    std::printf("  %-52s %10.2f ms   (%s: not available)\n", what, ours * 1e3, key);
  else
    std::printf("  %-52s %10.2f ms   Python %10.2f ms   ratio %.2f\n", what, ours * 1e3,
                it->second * 1e3, ours / it->second);
  std::fflush(stdout);
}

}  // namespace

int main() {
  const char *n_env = std::getenv("LIFEDATA_BENCH_N");
  // An unset or empty variable gives 100000 rows.
  const f_int n = n_env && *n_env ? std::atol(n_env) : 100000;
  // Weibull lifetimes (shape 1.5, scale 10) censored at uniform times: a fixed LCG.
  std::vector<float> t(n), status(n);
  unsigned long long s = 48;
  // Takes the top 53 bits of the state, adds a half and divides by 2^53. The half keeps the result
  // above 0, so the logarithm taken of it below is finite.
  auto unif = [&s]() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return ((s >> 11) + 0.5) / 9007199254740992.0;
  };
  for (f_int i = 0; i < n; ++i) {
    // Inverts the Weibull distribution: a draw of exp(-1), about 0.368, gives a life of exactly
    // the scale, 10. The life is drawn before the censoring time, and swapping the two would
    // change the data set.
    const double life = 10 * std::pow(-std::log(unif()), 1 / 1.5), cens = 25 * unif();
    // Rounds to three decimals, which also creates ties, then adds 0.001 so that a time rounded to
    // 0 is still positive: 0.0003 becomes 0.001.
    t[i] = (float)std::round(std::fmin(life, cens) * 1000) / 1000 + 0.001f;
    status[i] = life <= cens ? 1 : 0;
  }
  char tmpl[] = "/tmp/vorel_lifedata_bench.XXXXXX";
  // The file hands the same data to the Python script. It has to stay until the reference timings
  // have been taken, so it is unlinked only at the end of main.
  const int fd = mkstemp(tmpl);
  if (fd < 0) return 1;
  FILE *f = fdopen(fd, "w");
  // Nine significant digits are enough for a float to be read back exactly.
  for (f_int i = 0; i < n; ++i) std::fprintf(f, "%.9g %d\n", t[i], (int)status[i]);
  std::fclose(f);
  std::printf("censored-data benchmarks, n = %ld (ratio = ours / Python)\n", (long)n);

  // cdfsss_: codes 1 exact, 2 right-censored
  std::vector<float> codes(n), w(n, 1), lower(n + 1), upper(n + 1), fhat(n + 1), se(n + 1),
      rwork(7 * n + 5 + 1000);
  for (f_int i = 0; i < n; ++i) codes[i] = status[i] == 1 ? 1 : 2;
  std::vector<double> dwork(2 * n + 2);
  std::vector<f_int> iwork(6 * n + 2);
  float eps = 1e-4f, conv = 0, dummy = 0;
  double best = INFINITY;
  f_int m = 0, ierr = 0;
  for (int r = 0; r < 3; ++r) {
    // Built anew in each round, before the clock starts, because the call writes its results into
    // the same array.
    f_int ivec[10] = {1, 0, 0, 0, 1, 1000, 20, 0, 0, 0};
    f_int nn = n;
    const double t0 = now();
    cdfsss_(ivec, t.data(), codes.data(), w.data(), &dummy, &dummy, &nn, dwork.data(),
            rwork.data(), iwork.data(), &eps, lower.data(), upper.data(), fhat.data(), se.data(),
            &conv);
    best = std::fmin(best, now() - t0);
    // Saved outside the loop because ivec ends with the round. The inputs are the same in each
    // round, so the last one stands for all.
    m = ivec[7], ierr = ivec[9];
  }
  const double t_cdf = best;

  // mlesss_: Weibull (kdist 2), intercept only
  const f_int nparm = 2;
  std::vector<float> x(n, 1), y(n), cew(3 * n), res(n), fvdev(4 * n);
  std::vector<double> dscrat(nparm * (n + 5 * nparm + 12) + 6);
  std::vector<f_int> iscrat(2 * nparm + 7);
  best = INFINITY;
  float xlike = 0, theta_out[2] = {0, 0};
  f_int ierfit = -1;
  for (int r = 0; r < 3; ++r) {
    // Refilled in each round, outside the timed part, so that no fit starts from arrays an earlier
    // one may have changed. cew holds three columns of n values end to end: the codes, then ones,
    // then zeros.
    for (f_int i = 0; i < n; ++i) y[i] = t[i], cew[i] = codes[i], cew[n + i] = 1, cew[2 * n + i] = 0;
    f_int ivec[12] = {0, 1, 1, 0, 2, 0, 0, 1, 200, 0, 0, 0};
    // theta is set back to 1, 1 in each round; otherwise later rounds would start at the answer
    // already found and look faster.
    float rvec[3] = {0, 10, 0}, e[2] = {0.01f, 0.01f}, theta[2] = {1, 1}, fsder[2], vcv[4], rr[4];
    f_int lfix[2] = {0, 0}, nn = n, np = nparm;
    const double t0 = now();
    mlesss_(ivec, rvec, &nn, &np, x.data(), y.data(), cew.data(), &dummy, &dummy, lfix, e,
            dscrat.data(), iscrat.data(), theta, fsder, vcv, rr, res.data(), fvdev.data());
    best = std::fmin(best, now() - t0);
    xlike = rvec[2], ierfit = ivec[10], theta_out[0] = theta[0], theta_out[1] = theta[1];
  }
  const double t_ml = best;

  std::string src = __FILE__;
  // The data file's path is passed as the script's argument, so Python fits the same rows.
  auto ref = bench::reference_timings(src.c_str(), std::string("lifedata_timings.py ") + tmpl);
  std::printf("  cdfsss_: %ld rows, ierr %ld;  mlesss_: ierfit %ld, theta %.5f %.5f, loglik %.3f"
              " (Python %.3f)\n",
              (long)m, (long)ierr, (long)ierfit, theta_out[0], theta_out[1], xlike,
              ref.count("loglik") ? ref["loglik"] : NAN);
  report("cdfsss_ product-limit vs SurvfuncRight", t_cdf, ref, "km");
  report("mlesss_ Weibull fit vs scipy.optimize", t_ml, ref, "weibull");
  // sumsno_c on a 20-variable quadratic written in S
  char dtmpl[] = "/tmp/vorel_lifedata_min.XXXXXX";
  // Stays NaN, and is printed so, if the directory can't be made or the evaluation count can't be
  // read.
  double per_eval = NAN;
  if (mkdtemp(dtmpl)) {
    const std::string dir = dtmpl;
    const std::string mk = "mkdir -p " + dir + "/.Data";
    if (std::system(mk.c_str()) == 0) {
      // The objective adds i * (x[i] - 1)^2 over the 20 variables and the products of neighbours:
      // x[-1] * x[-20] pairs each element with the one before it. v gets 20 * 39 / 2 + 67 = 457
      // elements.
      const std::string setup =
          "q <- function(x) list(sum((1:20) * (x - 1)^2) + sum(x[-1] * x[-20]), 0:0)\n"
          "df <- .C(\"dfaltu_\", iv = integer(60), v = double(20 * 39 / 2 + 67))\n"
          "df$iv[21] <- 0:0\n";
      // Minimises 20 times from zero, adding two counters from each returned iv, then prints the
      // total after the word evals for the scan below to find.
      const std::string timed =
          "ev <- 0\nfor(k in 1:20) { r <- .C(\"sumsno_c\", list(q), 20:20, d = rep(1., 20), "
          "x = double(20), iv = df$iv, v = df$v); ev <- ev + r$iv[6] + r$iv[30] }\n"
          "cat(\"evals\", ev, \"\\n\")\n";
      // The base sessions run the setup alone, so subtracting their best time removes start-up and
      // setup from the full one. The sessions that print the count run last, just before out.txt
      // is read.
      double base = INFINITY, full = INFINITY;
      for (int r = 0; r < 2; ++r) base = std::fmin(base, bench::run_vorel(dir, setup));
      for (int r = 0; r < 2; ++r) full = std::fmin(full, bench::run_vorel(dir, setup + timed));
      FILE *o = std::fopen((dir + "/out.txt").c_str(), "r");
      double ev = NAN;
      char word[64];
      // Skips other output word by word until it meets evals, then reads the number after it. The
      // width 63 leaves room in word for the terminating null.
      while (o && std::fscanf(o, "%63s", word) == 1)
        if (std::string(word) == "evals" && std::fscanf(o, "%lf", &ev) != 1) ev = NAN;
      if (o) std::fclose(o);
      // With 0.9 s in full, 0.4 s for the base and 1000 evaluations, this gives 0.0005 s, printed
      // as 500 us. A NaN count carries through to the result.
      per_eval = (full - base) / ev;
      const std::string rm = "rm -rf " + dir;
      if (std::system(rm.c_str()) != 0) std::printf("  (could not remove %s)\n", dir.c_str());
    }
  }
  {
    // Printed here and not through report, which would show milliseconds, too coarse for one
    // evaluation.
    auto it = ref.find("bfgs_eval");
    if (it == ref.end())
      std::printf("  %-52s %10.2f us   (bfgs_eval: not available)\n",
                  "sumsno_c per evaluation, S objective", per_eval * 1e6);
    else
      std::printf("  %-52s %10.2f us   Python %10.2f us   ratio %.2f\n",
                  "sumsno_c per evaluation, S objective", per_eval * 1e6, it->second * 1e6,
                  per_eval / it->second);
  }
  unlink(tmpl);
  return 0;
}
