// Survival benchmarks: the right-censored Cox fit (S_coxfit2) and the
// counting-process fit over sort indices (S_agfit3) on 10^6 rows with 10
// covariates, with and without strata; the rescanning counting-process fit
// (S_agfit2) against S_agfit3 on the same (start, stop] data at 10^5 rows;
// and the Kaplan-Meier curve (S_survfit2) on 10^6 rows.  statsmodels' PHReg
// and SurvfuncRight run on the same data in the same run (the data go to
// the Python side as raw doubles).  Our times are of the routines on data
// already sorted as they require; the time of that sort is shown beside.
// SURV_BENCH_N, SURV_BENCH_P and SURV_BENCH_AG_N change the sizes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "../common/bench_support.h"
#include "stats/survival/agfit3.h"
#include "stats/survival/survival.h"

namespace {

using V = std::vector<double>;
using I = std::vector<s_int>;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The file holds bare doubles with no header, so the reader has to know the row count and, for x,
// that the columns follow one another. If the file can't be opened, nothing is written and the
// caller isn't told.
void write(const std::string &dir, const char *name, const V &v) {
  FILE *f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return;
  std::fwrite(v.data(), sizeof(double), v.size(), f);
  std::fclose(f);
}

// Rows with covariates x (n x p by column), a proportional-hazards time and
// about 30% censoring, an entry time before each stop, and 10 strata.
struct Data {
  long n, p;
  V x, time, status, start, stop, event, stratum;
};

// The result depends on the order of the random draws as well as on the seed. A row takes p
// normals, two exponentials and then one or two uniforms, so adding or moving a draw changes the
// data of the rows after it.
Data make(long n, long p, unsigned seed) {
  Data d{n, p, V(n * p), V(n), V(n), V(n), V(n), V(n), V(n)};
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> z;
  std::exponential_distribution<double> e(1.0);
  std::uniform_real_distribution<double> u(0, 1);
  for (long i = 0; i < n; i++) {
    double eta = 0;
    for (long j = 0; j < p; j++) {
      const double v = z(rng);
      d.x[j * n + i] = v;
      // The true coefficient of column j is 0.1 * (j + 1) / p: with p = 10 they run from 0.01 to
      // 0.1.
      eta += 0.1 * (j + 1) / p * v;
    }
    // Dividing a unit exponential by exp(eta) gives a hazard of exp(eta). Censoring times have
    // mean 2.3, so at eta = 0 the chance that censoring comes first is (1/2.3) / (1 + 1/2.3),
    // about 0.30.
    const double t = e(rng) * std::exp(-eta), c = e(rng) * 2.3;
    d.time[i] = std::min(t, c);
    d.status[i] = t <= c;
    d.stop[i] = d.time[i];
    // About half the rows enter at 0. The others enter below 0.9 of their stop, which keeps start
    // < stop for a positive stop. The second uniform is drawn just for these rows.
    d.start[i] = u(rng) < 0.5 ? 0 : d.stop[i] * u(rng) * 0.9;
    d.event[i] = d.status[i];
    d.stratum[i] = static_cast<double>(i % 10);
  }
  return d;
}

// Row order: by stratum (when used) then ascending time, events first.
std::vector<long> order(const Data &d, bool strata) {
  std::vector<long> o(d.n);
  std::iota(o.begin(), o.end(), 0);
  std::sort(o.begin(), o.end(), [&](long a, long b) {
    if (strata && d.stratum[a] != d.stratum[b]) return d.stratum[a] < d.stratum[b];
    if (d.time[a] != d.time[b]) return d.time[a] < d.time[b];
    // A status of 1 sorts before 0, which puts events ahead of censored rows at a tied time.
    return d.status[a] > d.status[b];
  });
  return o;
}

// Columns of Data in fitting order. marks is 1 on the last row of a stratum and 0 elsewhere;
// coxfit2 and agfit2 pass it on as it is, while ag_index turns it into cumulative ends.
struct Sorted {
  V time, x, stop, start;
  I status, marks;
};

Sorted reorder(const Data &d, const std::vector<long> &o, bool strata) {
  const long n = d.n;
  Sorted s{V(n), V(n * d.p), V(n), V(n), I(n), I(n, 0)};
  for (long k = 0; k < n; k++) {
    const long i = o[k];
    s.time[k] = d.time[i];
    s.stop[k] = d.stop[i];
    s.start[k] = d.start[i];
    s.status[k] = static_cast<s_int>(d.status[i]);
    for (long j = 0; j < d.p; j++) s.x[j * n + k] = d.x[j * n + i];
    // Testing k == n - 1 first keeps o[k + 1] in range. Without strata just the last row is
    // marked; with 1000000 rows in 10 strata the marks fall at 99999, 199999 and so on up to
    // 999999.
    if (k == n - 1 || (strata && d.stratum[o[k + 1]] != d.stratum[i])) s.marks[k] = 1;
  }
  return s;
}

double coxfit2(const Sorted &s, long n, long p, double *loglik) {
  s_int maxiter = 20, sn = n, sp = p, flag;
  // The routine takes plain pointers, so it gets copies and s can be used again. The copies and
  // the workspace are made before the clock starts. For n = 1000000 and p = 10, work holds 2000230
  // doubles.
  V x = s.x, off(n, 0.0), wt(n, 1.0), means(p), beta(p, 0.0), u(p), imat(p * p), ll(2),
    work(2 * n + 2 * p * p + 3 * p);
  I status = s.status, strata = s.marks;
  V time = s.time;
  double eps = 1e-9, tol = 1e-9, sc = 0;
  auto t0 = Clock::now();
  S_coxfit2(&maxiter, &sn, &sp, time.data(), status.data(), x.data(), off.data(), wt.data(),
            strata.data(), means.data(), beta.data(), u.data(), imat.data(), ll.data(), &flag,
            work.data(), &eps, &tol, &sc);
  const double t = since(t0);
  *loglik = ll[1];
  return t;
}

// Sort indices of the counting-process fit: by stratum and decreasing
// stop, by stratum and decreasing start; strata as cumulative ends.
struct AgIndex {
  I sort1, sort2, ends;
};
// Relies on rows sorted by stratum and ascending stop, with marks set by reorder. With marks on
// rows 2 and 4, sort1 becomes 2 1 0 4 3 and ends becomes 3 5.
AgIndex ag_index(const Sorted &s, long n) {
  AgIndex a;
  long s0 = 0;
  for (long k = 0; k < n; k++) {
    if (s.marks[k] != 1) continue;
    std::vector<s_int> r1(k + 1 - s0), r2;
    // Counting from s0 makes the entries row numbers in the whole data, from 0, and not positions
    // within the stratum.
    std::iota(r1.begin(), r1.end(), s0);
    r2 = r1;
    std::reverse(r1.begin(), r1.end());  // rows are in ascending stop already
    // Many rows share a start of 0; the stable sort leaves such ties in ascending row order, so
    // the index is the same from run to run.
    std::stable_sort(r2.begin(), r2.end(), [&](s_int i, s_int j) { return s.start[i] > s.start[j]; });
    a.sort1.insert(a.sort1.end(), r1.begin(), r1.end());
    a.sort2.insert(a.sort2.end(), r2.begin(), r2.end());
    a.ends.push_back(k + 1);
    s0 = k + 1;
  }
  return a;
}

// Strata go in as a count and cumulative ends, with the two indices from ag_index, which must have
// been built from this same s.
double agfit3(const Sorted &s, const AgIndex &a, long n, long p, s_int maxiter, double *loglik) {
  s_int sn = n, sp = p, flag, nstrat = static_cast<s_int>(a.ends.size());
  V x = s.x, off(n, 0.0), wt(n, 1.0), means(p), beta(p, 0.0), u(p), imat(p * p), ll(2),
    work(2 * p * p + 3 * p + n), start = s.start, stop = s.stop;
  I event = s.status, ends = a.ends, s1 = a.sort1, s2 = a.sort2;
  double eps = 1e-9, tol = 1e-9, sc = 0;
  auto t0 = Clock::now();
  S_agfit3(&maxiter, &sn, &sp, start.data(), stop.data(), event.data(), x.data(), off.data(),
           wt.data(), &nstrat, ends.data(), s1.data(), s2.data(), means.data(), beta.data(),
           u.data(), imat.data(), ll.data(), &flag, work.data(), &eps, &tol, &sc);
  const double t = since(t0);
  *loglik = ll[1];
  return t;
}

// Takes the end-of-stratum marks directly and needs no sort index, but wants n integers of extra
// workspace in end.
double agfit2(const Sorted &s, long n, long p, s_int maxiter, double *loglik) {
  s_int sn = n, sp = p, flag;
  V x = s.x, off(n, 0.0), wt(n, 1.0), means(p), beta(p, 0.0), u(p), imat(p * p), ll(2),
    work(2 * p * p + 3 * p + n), start = s.start, stop = s.stop;
  I event = s.status, strata = s.marks, end(n);
  double eps = 1e-9, tol = 1e-9, sc = 0;
  auto t0 = Clock::now();
  S_agfit2(&maxiter, &sn, &sp, start.data(), stop.data(), event.data(), x.data(), off.data(),
           wt.data(), strata.data(), means.data(), beta.data(), u.data(), imat.data(), ll.data(),
           &flag, work.data(), end.data(), &eps, &tol, &sc);
  const double t = since(t0);
  *loglik = ll[1];
  return t;
}

void report(const char *what, double ours, const std::map<std::string, double> &ref,
            const char *key, const char *tool) {
  auto it = ref.find(key);
  // With no reference time for the key, NAN goes through the division, and the row still prints,
  // with nan for the Python time and the ratio.
  const double theirs = it == ref.end() ? NAN : it->second;
  std::printf("  %-46s %8.3f s   %-13s %8.3f s   ratio %.3f\n", what, ours, tool, theirs,
              ours / theirs);
}

}  // namespace

int main() {
  const char *n_env = std::getenv("SURV_BENCH_N"), *p_env = std::getenv("SURV_BENCH_P"),
             *ag_env = std::getenv("SURV_BENCH_AG_N");
  // A variable that is set but empty counts as unset.
  const long n = n_env && *n_env ? std::atol(n_env) : 1000000;
  const long p = p_env && *p_env ? std::atol(p_env) : 10;
  const long nag = ag_env && *ag_env ? std::atol(ag_env) : 100000;
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char tmpl[] = "/tmp/vorel_survival_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;

  Data d = make(n, p, 20261218);
  // The Python side gets the rows in generated order; our sorting happens later, on separate
  // copies. The files must all be written before reference_timings starts the script that is given
  // this directory.
  write(dir, "time", d.time);
  write(dir, "status", d.status);
  write(dir, "x", d.x);
  write(dir, "strata", d.stratum);
  write(dir, "start", d.start);
  write(dir, "stop", d.stop);
  write(dir, "event", d.event);

  std::string src = __FILE__;
  // A relative __FILE__ is taken as relative to the build directory, so the script is found
  // whatever directory the benchmark is started from.
  if (!src.empty() && src[0] != '/') src = bench::build_dir() + "/" + src;
  auto ref = bench::reference_timings(src.c_str(),
                                      "survival_timings.py " + dir + " " + std::to_string(p));
  std::printf("survival benchmarks, %ld rows, %ld covariates (ratio = ours / statsmodels)\n", n, p);

  for (bool strata : {false, true}) {
    auto t0 = Clock::now();
    auto o = order(d, strata);
    const double tsort = since(t0);
    Sorted s = reorder(d, o, strata);
    double ll;
    const double t = coxfit2(s, n, p, &ll);
    report(strata ? "S_coxfit2, 10 strata" : "S_coxfit2", t, ref,
           strata ? "phreg_strata" : "phreg", "PHReg");
    std::printf("  %-46s %8.3f s   (loglik %.6f)\n", "  sorting the rows", tsort, ll);
  }
  for (bool strata : {false, true}) {
    auto t0 = Clock::now();
    auto o = order(d, strata);
    Sorted s = reorder(d, o, strata);
    AgIndex a = ag_index(s, n);
    // Covers ordering and copying the rows as well as building both indices, unlike the Cox loop
    // above, which times the ordering alone.
    const double tsort = since(t0);
    double ll;
    const double t = agfit3(s, a, n, p, 20, &ll);
    if (strata)
      std::printf("  %-46s %8.3f s   (loglik %.6f)\n", "S_agfit3, (start, stop], 10 strata", t, ll);
    else
      report("S_agfit3, (start, stop]", t, ref, "phreg_entry", "PHReg entry");
    std::printf("  %-46s %8.3f s\n", "  sorting and the two indices", tsort);
  }
  {
    Data small = make(nag, 3, 7);
    auto o = order(small, false);
    Sorted s = reorder(small, o, false);
    AgIndex a = ag_index(s, nag);
    double l2, l3;
    // With maxiter 0 and beta starting at zero, neither routine iterates, so the times compare
    // single passes over the data. Both log likelihoods are printed so that the results can be
    // compared too.
    const double t2 = agfit2(s, nag, 3, 0, &l2), t3 = agfit3(s, a, nag, 3, 0, &l3);
    std::printf("  one pass, %ld rows, 3 covariates: S_agfit2 %8.3f s   S_agfit3 %8.3f s   "
                "ratio %.1f   (logliks %.6f %.6f)\n",
                nag, t2, t3, t2 / t3, l2, l3);
  }
  {
    auto t0 = Clock::now();
    auto o = order(d, false);
    const double tsort = since(t0);
    // y is two columns end to end: times in the first n places, status in the next n.
    V y(2 * n), wt(n, 1.0), mark(n), surv(n), varhaz(n), risk(n);
    I strata(n, 0);
    for (long k = 0; k < n; k++) {
      y[k] = d.time[o[k]];
      y[n + k] = d.status[o[k]];
    }
    s_int sn = n, method = 1, error = 1, np = 0;
    double unused = 0;
    // Restarting the clock leaves out the sort and the filling of y; the second report line adds
    // back the sort alone.
    t0 = Clock::now();
    S_survfit2(&sn, y.data(), &unused, wt.data(), strata.data(), &method, &error, mark.data(),
               surv.data(), varhaz.data(), risk.data(), &np);
    const double t = since(t0);
    report("S_survfit2 (Kaplan-Meier, Greenwood)", t, ref, "survfunc", "SurvfuncRight");
    report("S_survfit2 with sorting the rows", t + tsort, ref, "survfunc", "SurvfuncRight");
  }
  // A failed clean-up makes the exit status 1 even though the results have been printed.
  if (std::system(("rm -rf " + dir).c_str()) != 0) return 1;
  return 0;
}
