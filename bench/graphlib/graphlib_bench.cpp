/*
 * graphlib_bench.cpp — plot() of the graphics library with 10^6 points into
 * the PostScript device program psfiledev (ps.file()), by an engine session,
 * against matplotlib (Agg, saving PostScript) in the same run:
 *
 *  1. scalar attributes (one colour), against matplotlib's markers of one line;
 *  2. a colour vector of two colours taken in turn, against matplotlib's
 *     scatter with a colour per point.
 *
 * Goals: within 1.5 times matplotlib for scalar attributes, within 2 times
 * for per-point colours.  Session start-up, the data and the device are
 * measured apart and taken off.  The number of points calls the device got
 * is read from the PostScript file (one "/Pc Pu B" per call).
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../common/bench_support.h"

namespace {

std::string scratch() { return bench::scratch_dir("vorel-graphlib-"); }

// Points calls written to the PostScript file.
long points_calls(const std::string &file) {
  std::ifstream in(file);
  std::string line;
  long n = 0;
  while (std::getline(in, line))
    if (line == "/Pc Pu B") n++;
  return n;
}

}  // namespace

int main() {
  std::string dir = scratch();
  auto best3 = [&](const std::string &s) {
    double b = INFINITY;
    for (int r = 0; r < 3; r++) b = std::fmin(b, bench::run_vorel(dir, s));
    return b;
  };
  const std::string data =
      "x <- runif(1000000)\ny <- runif(1000000)\n"
      "ps.file(\"p.ps\")\n";
  double base = best3(data + "plot(0, 0, axes = F)\ndev.off()\n");
  double scalar = best3(data + "plot(x, y)\ndev.off()\n") - base;
  long scalar_calls = points_calls(dir + "/p.ps");
  double colours = best3(data + "plot(x, y, col = c(\"red\", \"blue\"))\ndev.off()\n") - base;
  long colour_calls = points_calls(dir + "/p.ps");
  auto mpl = bench::reference_timings(__FILE__, "matplotlib_timings.py");
  double m_s = mpl.count("mpl_scalar") ? mpl["mpl_scalar"] : NAN;
  double m_c = mpl.count("mpl_colours") ? mpl["mpl_colours"] : NAN;
  std::printf("plot 1e6, one colour   %.3f s  matplotlib %.3f s  ratio %.2f (goal <= 1.5)  points calls %ld\n",
              scalar, m_s, scalar / m_s, scalar_calls);
  std::printf("plot 1e6, two colours  %.3f s  matplotlib %.3f s  ratio %.2f (goal <= 2)    points calls %ld\n",
              colours, m_c, colours / m_c, colour_calls);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
