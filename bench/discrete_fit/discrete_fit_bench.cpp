// The Poisson and binomial deviates over a grid of parameters: their speed
// against NumPy's generators of the same families, and long goodness-of-fit
// runs.
//
// Speed: a million deviates of one parameter set through the vectorised
// entry (what rpois(n, lambda) and rbinom(n, size, p) reach), against
// NumPy's rng.poisson / rng.binomial of a million (numpy_discrete.py kept
// running beside, Debian's /usr/bin/python3); the sides take turns round by
// round (BENCH_REPS rounds, at least five) and each side's best is
// reported with its spread; the last column is the ratio of a million
// one-at-a-time calls of S_rpois / S_rbinom.  BENCH_ROW picks rows
// ("pois_8", "binom_100_0.07", ...).
//
// Fit: four million draws for each parameter set, the counts tested
// against SciPy's probabilities (a black box) with a chi-square test,
// pooling cells to an expected count of at least 20; prints the statistic,
// its degrees of freedom and p-value, and the mean's distance from the true
// mean in standard errors.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "stats/distributions/deviates.h"
#include "stats/distributions/dispatch.h"
#include "stats/distributions/random.h"
#include "../common/bench_support.h"

namespace {

constexpr long kFitN = 4000000;
constexpr long kTimeN = 1000000;

struct Param {
  const char *family;
  double a, b;
  std::string name() const {
    char s[64];
    if (std::string(family) == "pois")
      std::snprintf(s, sizeof s, "pois_%g", a);
    else
      std::snprintf(s, sizeof s, "binom_%g_%g", a, b);
    return s;
  }
  bool pois() const { return std::string(family) == "pois"; }
};

const Param kParams[] = {{"pois", 8, 0},       {"pois", 12, 0},   {"pois", 20, 0},    {"pois", 50, 0},
                         {"pois", 1000, 0},    {"pois", 1e6, 0},  {"binom", 100, .07}, {"binom", 80, .1},
                         {"binom", 1000, .02}, {"binom", 14, .5}, {"binom", 1e5, .3},  {"binom", 60, .9}};

void speed(s_evaluator *ev) {
  auto scalar = [&](double v) {
    s_object *o = alcvec(S_MODE_NUMERIC, 1, ev);
    o->value.Double[0] = v;
    return o;
  };
  s_object *count = alcvec(S_MODE_INTEGER, 1, ev);
  count->value.Long[0] = kTimeN;
  bench::Peer py(__FILE__, "numpy_discrete.py");
  std::printf("%-16s %10s %10s %8s %8s %8s %9s\n", "row", "Vorel (s)", "NumPy (s)", "ratio", "spread", "(peer)",
              "per call");
  std::vector<double> draws(kTimeN);
  for (const Param &p : kParams) {
    const std::string name = p.name();
    if (!bench::row_wanted(name)) continue;
    s_object *args = bench::list_of({count, scalar(p.a), scalar(p.b)}, ev);
    auto ours = [&] {
      ev->_sys_index = p.pois() ? 13 : 14;
      const long old = set_alloc(1, ev);
      s_object *r = nullptr;
      const double t = bench::seconds([&] { r = S_rfuns(nullptr, args, ev); });
      if (r->length != kTimeN) std::fprintf(stderr, "%s: wrong length\n", name.c_str());
      clear_alloc(1, ev);
      set_alloc(old, ev);
      return t;
    };
    auto [a, b] = bench::compare(bench::reps(), ours, [&] { return py.time(name); });
    bench::Times calls;  // the one-at-a-time calls
    S_getRNGstate();
    for (int r = 0; r < bench::reps(); r++)
      calls.add(bench::seconds([&] {
        if (p.pois())
          for (long i = 0; i < kTimeN; i++) draws[i] = S_rpois(p.a);
        else
          for (long i = 0; i < kTimeN; i++) draws[i] = S_rbinom(p.a, p.b);
      }));
    S_putRNGstate();
    const double ratio = b.best > 0 ? a.best / b.best : 0, per_call = b.best > 0 ? calls.best / b.best : 0;
    std::printf("%-16s %10.4f %10.4f %8.2f %7.0f%% %7.0f%% %9.2f\n", name.c_str(), a.best, b.best, ratio,
                100 * a.spread(), 100 * b.spread(), per_call);
    std::fflush(stdout);
  }
}

int fit() {
  char dir[] = "/tmp/vorel_discrete_fit_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string counts = std::string(dir) + "/counts.txt";
  FILE *f = std::fopen(counts.c_str(), "w");
  if (!f) return 1;
  std::vector<double> draws(kFitN);
  S_getRNGstate();
  for (const Param &p : kParams) {
    if (!bench::row_wanted(p.name())) continue;
    if (p.pois())
      for (long i = 0; i < kFitN; i++) draws[i] = S_rpois(p.a);
    else
      for (long i = 0; i < kFitN; i++) draws[i] = S_rbinom(p.a, p.b);
    std::vector<long> count;
    for (const double x : draws) {
      const size_t k = static_cast<size_t>(x);
      if (k >= count.size()) count.resize(k + 1, 0);
      count[k]++;
    }
    std::fprintf(f, "%s %.17g %.17g", p.family, p.a, p.b);
    for (long c : count) std::fprintf(f, " %ld", c);
    std::fprintf(f, "\n");
  }
  S_putRNGstate();
  std::fclose(f);
  const char *script =
      "import sys, numpy as np\n"
      "from scipy import stats as st\n"
      "for line in open(sys.argv[1]):\n"
      "    w = line.split(); fam, a, b = w[0], float(w[1]), float(w[2])\n"
      "    c = np.array([int(v) for v in w[3:]], float); n = c.sum()\n"
      "    d = st.poisson(a) if fam == 'pois' else st.binom(int(a), b)\n"
      "    k = np.arange(len(c)); pm = d.pmf(k); pm[-1] = d.sf(len(c) - 2)\n"
      "    stat, cells, o, e = 0.0, 0, 0.0, 0.0\n"
      "    for i in range(len(c)):\n"
      "        o += c[i]; e += n * pm[i]\n"
      "        if e >= 20 or i == len(c) - 1:\n"
      "            stat += (o - e) ** 2 / e; cells += 1; o = e = 0.0\n"
      "    z = ((k * c).sum() / n - d.mean()) / np.sqrt(d.var() / n)\n"
      "    print('%-5s %-8g %-5g chisq %9.1f df %4d p %-9.3g mean z %6.2f'"
      " % (fam, a, b, stat, cells - 1, st.chi2.sf(stat, cells - 1), z))\n";
  const std::string cmd = "/usr/bin/python3 -W ignore -c \"" + std::string(script) + "\" " + counts;
  const int rc = std::system(cmd.c_str());
  std::remove(counts.c_str());
  rmdir(dir);
  return rc == 0 ? 0 : 1;
}

}  // namespace

int main() {
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  rng_set_seed_store({nullptr, nullptr});
  s_int seed = 4242;
  setseed(&seed);
  speed(ev);
  return fit();
}
