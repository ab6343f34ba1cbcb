// Classic-routine benchmarks: column sums of 10^8 doubles (S_colSums)
// against NumPy's sum; distances between 2000 points (ddistca_) and their
// average-linkage clustering (hcp_) against SciPy's pdist and linkage; and
// grid interpolation of 10^4 scattered points on 200 x 200 (idsfft_, linear
// and smooth) against SciPy's griddata; lowess against statsmodels' lowess;
// the seasonal decomposition sabld_ against statsmodels' robust STL.  The
// Python side is timed in the same run by classic_timings.py.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "stats/classic/classic.h"
#include "stats/classic/classic2.h"
#include "stats/classic/sabl.h"
#include "../common/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F> double best_of(int reps, F f) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

void report(const char *what, double ours, const std::map<std::string, double> &ref,
            const char *key) {
  auto it = ref.find(key);
  if (it == ref.end())
    std::printf("  %-40s %9.3f s   (%s: not available)\n", what, ours, key);
  else
    std::printf("  %-40s %9.3f s   %-16s %8.3f s   ratio %.2f\n", what, ours, key, it->second,
                ours / it->second);
  std::fflush(stdout);
}

}  // namespace

int main() {
  std::printf("classic-routine benchmarks (best of runs; ratio = ours / NumPy or SciPy)\n");
  std::fflush(stdout);
  auto ref = bench::reference_timings(__FILE__, "classic_timings.py 3");
  std::mt19937_64 g(11);
  std::normal_distribution<double> nd;
  {
    s_int nrow = 10000000, ncol = 10, no = 0;
    std::vector<double> x(nrow * ncol), r(ncol);
    for (double &v : x) v = nd(g);
    const double t = best_of(3, [&] { S_colSums(&nrow, &ncol, x.data(), r.data(), &no); });
    report("S_colSums 10^7 x 10", t, ref, "sum");
  }
  {
    f_int n = 2000, p = 10, one = 1;
    std::vector<double> x(n * p), d(n * (n - 1) / 2);
    for (double &v : x) v = nd(g);
    const double t = best_of(3, [&] { ddistca_(x.data(), &n, &p, d.data(), &one); });
    report("ddistca_ 2000 points, 10 dimensions", t, ref, "pdist");
    std::vector<float> df(d.begin(), d.end()), work, height(n), size(n), rowmin(n);
    std::vector<f_int> lo(n), hi(n);
    f_int yes = 1;
    const double th = best_of(3, [&] {
      work = df;
      hcp_(work.data(), &n, &yes, hcmavm_, lo.data(), hi.data(), height.data(), size.data(), rowmin.data());
    });
    report("hcp_ average linkage, 2000 objects", th, ref, "linkage_average");
  }
  {
    f_int md = 1, ndp = 10000, nx = 200, ny = 200, miss = 1;
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<float> xd(ndp), yd(ndp), zd(ndp), xi(nx), yi(ny), zi(nx * ny);
    for (f_int i = 0; i < ndp; ++i) {
      xd[i] = u(g);
      yd[i] = u(g);
      zd[i] = std::sin(6 * xd[i]) + std::cos(4 * yd[i]);
    }
    for (f_int k = 0; k < nx; ++k) xi[k] = yi[k] = (float)k / (nx - 1);
    for (f_int ncp : {0, 4}) {
      std::vector<f_int> iwk(std::max<f_int>(31, 27 + ncp) * ndp + nx * ny);
      std::vector<float> wk(8 * ndp);
      const double t = best_of(1, [&] {
        idsfft_(&md, &ncp, &ndp, xd.data(), yd.data(), zd.data(), &nx, &ny, xi.data(), yi.data(),
                zi.data(), iwk.data(), wk.data(), &miss);
      });
      report(ncp == 0 ? "idsfft_ linear, 10^4 points, 200x200" : "idsfft_ smooth (ncp 4), same",
             t, ref, ncp == 0 ? "griddata_linear" : "griddata_cubic");
    }
  }
  {
    // lowess on 10^5 points: x = i/n, y = sin(4 pi x) + noise, span 0.1,
    // 3 robustness steps, delta 1% of the range (the same in Python).
    f_int n = 100000, steps = 3;
    double f = 0.1, delta = 0.01;
    std::vector<double> x(n), y(n), ys(n), rw(n), res(n);
    std::mt19937_64 gl(5);
    for (f_int i = 0; i < n; ++i) {
      x[i] = (double)i / n;
      y[i] = std::sin(4 * M_PI * x[i]) + 0.3 * nd(gl);
    }
    const double t = best_of(3, [&] {
      lowess8_(x.data(), y.data(), &n, &f, &steps, &delta, ys.data(), rw.data(), res.data());
    });
    report("lowess8_ 10^5 points", t, ref, "lowess");
  }
  {
    // Seasonal decomposition of 600 monthly values: trend, seasonal sine,
    // noise (the same in Python, where STL with robustness passes is timed);
    // the whole driver sabl_ (power fixed at 1, no revisions) beside it.
    f_int n = 600, np = 12, nt = 0, ns = 0;
    std::vector<float> x(n), tr(n), se(n + 12), ir(n), adj(n), wt(n);
    std::mt19937_64 gs(7);
    for (f_int i = 0; i < n; ++i)
      x[i] = (float)(100 + 0.2 * i + 10 * std::sin(2 * M_PI * i / 12) + nd(gs));
    const double t = best_of(3, [&] {
      sabld_(x.data(), &n, &np, &nt, &ns, tr.data(), se.data(), ir.data(), adj.data(), wt.data());
    });
    report("sabld_ 600 monthly values", t, ref, "stl");
    f_int p1 = 1, y1 = 1950, p2 = 12, y2 = 1999, nrev = 0, npow = 1, cal = 0, rev = 0;
    float power1 = 1, power, tstat;
    std::vector<float> xm(n), xt(n), calc(n + 12), revs(60);
    const double ts = best_of(3, [&] {
      sabl_(x.data(), &p1, &y1, &p2, &y2, &n, &np, &nrev, &power1, &npow, &cal, &nt, &ns, &rev,
            &power, &tstat, xm.data(), xt.data(), tr.data(), calc.data(), se.data(), ir.data(),
            adj.data(), wt.data(), revs.data());
    });
    report("sabl_ 600 monthly values (whole driver)", ts, ref, "stl");
  }
  return 0;
}
