// Long goodness-of-fit runs of the Poisson and binomial deviates: four
// million draws for each parameter set, the counts tested against SciPy's
// probabilities (Debian's /usr/bin/python3, a black box) with a chi-square
// test, pooling cells to an expected count of at least 20.  Prints the
// statistic, its degrees of freedom and p-value, the mean's distance from
// the true mean in standard errors, and our time per million draws against
// NumPy's generator of the same family (both sides fill an array; the
// counting is not timed).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "stats/distributions/deviates.h"
#include "stats/distributions/random.h"

namespace {

constexpr long kN = 4000000;

struct Param {
  const char *family;
  double a, b;
};

}  // namespace

int main() {
  const Param params[] = {{"pois", 8, 0},      {"pois", 12, 0},    {"pois", 20, 0},     {"pois", 50, 0},
                          {"pois", 1000, 0},   {"pois", 1e6, 0},   {"binom", 100, .07}, {"binom", 80, .1},
                          {"binom", 1000, .02}, {"binom", 14, .5}, {"binom", 1e5, .3},  {"binom", 60, .9}};
  rng_set_seed_store({nullptr, nullptr});
  s_int seed = 4242;
  setseed(&seed);
  S_getRNGstate();
  char dir[] = "/tmp/vorel_discrete_fit_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string counts = std::string(dir) + "/counts.txt";
  FILE *f = std::fopen(counts.c_str(), "w");
  if (!f) return 1;
  std::vector<double> draws(kN);
  for (const Param &p : params) {
    // the draws alone are timed, into an array, as NumPy's are; counted after
    const bool pois = std::string(p.family) == "pois";
    auto t0 = std::chrono::steady_clock::now();
    if (pois)
      for (long i = 0; i < kN; i++) draws[i] = S_rpois(p.a);
    else
      for (long i = 0; i < kN; i++) draws[i] = S_rbinom(p.a, p.b);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::vector<long> count;
    for (const double x : draws) {
      const size_t k = static_cast<size_t>(x);
      if (k >= count.size()) count.resize(k + 1, 0);
      count[k]++;
    }
    std::fprintf(f, "%s %.17g %.17g %.6g", p.family, p.a, p.b, secs / (kN / 1e6));
    for (long c : count) std::fprintf(f, " %ld", c);
    std::fprintf(f, "\n");
  }
  std::fclose(f);
  const char *script =
      "import sys, time, numpy as np\n"
      "from scipy import stats as st\n"
      "rng = np.random.default_rng(1)\n"
      "for line in open(sys.argv[1]):\n"
      "    w = line.split(); fam, a, b, ours = w[0], float(w[1]), float(w[2]), float(w[3])\n"
      "    c = np.array([int(v) for v in w[4:]], float); n = c.sum()\n"
      "    d = st.poisson(a) if fam == 'pois' else st.binom(int(a), b)\n"
      "    k = np.arange(len(c)); pm = d.pmf(k); pm[-1] = d.sf(len(c) - 2)\n"
      "    obs, exp, stat, cells, o, e = 0, 0, 0.0, 0, 0.0, 0.0\n"
      "    for i in range(len(c)):\n"
      "        o += c[i]; e += n * pm[i]\n"
      "        if e >= 20 or i == len(c) - 1:\n"
      "            stat += (o - e) ** 2 / e; cells += 1; o = e = 0.0\n"
      "    z = ((k * c).sum() / n - d.mean()) / np.sqrt(d.var() / n)\n"
      "    t0 = time.perf_counter()\n"
      "    (rng.poisson(a, 1000000) if fam == 'pois' else rng.binomial(int(a), b, 1000000))\n"
      "    theirs = time.perf_counter() - t0\n"
      "    print('%-5s %-8g %-5g chisq %9.1f df %4d p %-9.3g mean z %6.2f  s/1e6 ours %.3f numpy %.3f ratio %.2f'"
      " % (fam, a, b, stat, cells - 1, st.chi2.sf(stat, cells - 1), z, ours, theirs, ours / theirs))\n";
  const std::string cmd = "/usr/bin/python3 -c \"" + std::string(script) + "\" " + counts;
  const int rc = std::system(cmd.c_str());
  std::remove(counts.c_str());
  rmdir(dir);
  return rc == 0 ? 0 : 1;
}
