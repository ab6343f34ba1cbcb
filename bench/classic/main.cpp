// Classic-routine benchmarks: column sums of 10^8 doubles (S_colSums)
// against NumPy's sum; distances between 2000 points (ddistca_) and their
// average-linkage clustering (hcp_) against SciPy's pdist and linkage; and
// grid interpolation of 10^4 scattered points on 200 x 200 (idsfft_, linear
// and smooth) against SciPy's griddata; lowess against statsmodels' lowess;
// the seasonal decomposition sabld_ against statsmodels' robust STL.  The
// two sides take turns, round by round (classic_timings.py kept running
// beside, bench/common/peer.py); each row gives each side's best of five
// rounds or more (BENCH_REPS), the ratio and the spreads; BENCH_ROW picks
// rows.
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



int main() {
  std::printf("classic-routine benchmarks (ratio = ours / NumPy, SciPy or statsmodels)\n");
  std::fflush(stdout);
  bench::Peer py(__FILE__, "classic_timings.py");
  bench::print_heading("Vorel (s)", "Python (s)");
  // One row: ours against the peer's job of the same name.
  auto row = [&](const char *name, const char *peer_job, auto ours) {
    if (!bench::row_wanted(name)) return;
    auto [a, b] = bench::compare(bench::reps(), [&] { return bench::seconds(ours); },
                                 [&] { return py.time(peer_job); });
    bench::print_row(name, a, b);
  };
  std::mt19937_64 g(11);
  std::normal_distribution<double> nd;
  {
    s_int nrow = 10000000, ncol = 10, no = 0;
    std::vector<double> x(nrow * ncol), r(ncol);
    for (double &v : x) v = nd(g);
    row("colsums", "sum", [&] { S_colSums(&nrow, &ncol, x.data(), r.data(), &no); });
  }
  {
    f_int n = 2000, p = 10, one = 1;
    std::vector<double> x(n * p), d(n * (n - 1) / 2);
    for (double &v : x) v = nd(g);
    row("ddistca", "pdist", [&] { ddistca_(x.data(), &n, &p, d.data(), &one); });
    std::vector<float> df(d.begin(), d.end()), work, height(n), size(n), rowmin(n);
    std::vector<f_int> lo(n), hi(n);
    f_int yes = 1;
    row("hcp_average", "linkage_average", [&] {
      work = df;
      hcp_(work.data(), &n, &yes, hcmavm_, lo.data(), hi.data(), height.data(), size.data(), rowmin.data());
    });
  }
  {
    // 10^4 scattered points on a 200 x 200 grid, linear and smooth (ncp 4)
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
      row(ncp == 0 ? "idsfft_linear" : "idsfft_smooth", ncp == 0 ? "griddata_linear" : "griddata_cubic", [&] {
        idsfft_(&md, &ncp, &ndp, xd.data(), yd.data(), zd.data(), &nx, &ny, xi.data(), yi.data(), zi.data(),
                iwk.data(), wk.data(), &miss);
      });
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
    row("lowess8", "lowess", [&] {
      lowess8_(x.data(), y.data(), &n, &f, &steps, &delta, ys.data(), rw.data(), res.data());
    });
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
    row("sabld", "stl", [&] {
      sabld_(x.data(), &n, &np, &nt, &ns, tr.data(), se.data(), ir.data(), adj.data(), wt.data());
    });
    f_int p1 = 1, y1 = 1950, p2 = 12, y2 = 1999, nrev = 0, npow = 1, cal = 0, rev = 0;
    float power1 = 1, power, tstat;
    std::vector<float> xm(n), xt(n), calc(n + 12), revs(60);
    row("sabl_driver", "stl", [&] {
      sabl_(x.data(), &p1, &y1, &p2, &y2, &n, &np, &nrev, &power1, &npow, &cal, &nt, &ns, &rev, &power, &tstat,
            xm.data(), xt.data(), tr.data(), calc.data(), se.data(), ir.data(), adj.data(), wt.data(), revs.data());
    });
  }
  return 0;
}
