/*
 * plottypes_bench.cpp — costs of the graphics library's plot types written
 * to PostScript by the device program psfiledev (ps.file()) from an engine session, against matplotlib (Agg, saving
 * PostScript) in the same run:
 *
 *  1. a bar plot of 10^4 hatched bars against matplotlib's hatched bar;
 *  2. symbols: 10^5 circles against matplotlib's scatter of the same circles;
 *  3. stars: 10^3 stars of 5 rays, 100 to a page (no reference).
 *
 * Goal: within 2 times matplotlib.  Session start-up and the data are
 * measured apart and taken off.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../common/bench_support.h"

namespace {

std::string scratch() { return bench::scratch_dir("vorel-plottypes-"); }

}  // namespace

int main() {
  std::string dir = scratch();
  auto best3 = [&](const std::string &s) {
    double b = INFINITY;
    for (int r = 0; r < 3; r++) b = std::fmin(b, bench::run_vorel(dir, s));
    return b;
  };
  const std::string data =
      "h <- runif(10000) + 0.1\n"
      "cx <- runif(100000)\ncy <- runif(100000)\ncr <- runif(100000)\n"
      "z <- matrix(runif(5000), 1000)\n"
      "ps.file(\"p.ps\")\n";
  double base = best3(data + "dev.off()\n");
  double bars = best3(data + "barplot(h, density = 5, space = 0.2)\ndev.off()\n") - base;
  double circles = best3(data + "symbols(cx, cy, circles = cr, inches = 0.05)\ndev.off()\n") - base;
  double stars = best3(data + "stars(z, max = 10)\ndev.off()\n") - base;
  auto mpl = bench::reference_timings(__FILE__, "matplotlib_timings.py");
  double m_b = mpl.count("mpl_bars") ? mpl["mpl_bars"] : NAN;
  double m_c = mpl.count("mpl_circles") ? mpl["mpl_circles"] : NAN;
  std::printf("bars 1e4 hatched   %.3f s  matplotlib %.3f s  ratio %.2f (goal <= 2)\n", bars, m_b, bars / m_b);
  std::printf("circles 1e5        %.3f s  matplotlib %.3f s  ratio %.2f (goal <= 2)\n", circles, m_c,
              circles / m_c);
  std::printf("stars 1e3          %.3f s\n", stars);
  return 0;
}
