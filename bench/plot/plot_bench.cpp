// Old-style plotting calls against gnuplot: plot(x, y) of 10^5 points as
// points and as a line, and 10^4 calls of points() with an in-line colour,
// written to the PDF device; gnuplot draws the same data with its pdfcairo
// terminal in the same run.  Each engine time is a whole session minus a session that opens and
// closes the same device without drawing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../common/bench_support.h"

namespace {

double best(int rounds, const std::string &dir, const std::string &text) {
  double t = 1e300;
  for (int r = 0; r < rounds; r++) t = std::min(t, bench::run_vorel(dir, text));
  return t;
}

double gnuplot(int rounds, const std::string &dir, const std::string &script) {
  std::string file = dir + "/g.gp";
  FILE *f = std::fopen(file.c_str(), "w");
  if (!f) return NAN;
  std::fputs(script.c_str(), f);
  std::fclose(f);
  std::string cmd = "cd " + dir + " && gnuplot g.gp > /dev/null 2>&1";
  double t = 1e300;
  for (int r = 0; r < rounds; r++) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) return NAN;
    t = std::min(t, s);
  }
  return t;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/plot_bench_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  const int rounds = 3;
  const std::string open =
      "f <- \"out.pdf\"\n"
      "pdf.graph(f)\n";
  const std::string data =
      "x <- (1:100000) / 100000\n"
      "y <- (x * 7919) %% 1\n";
  double base = best(rounds, dir, data + open + "dev.off()\n");
  double tp = best(rounds, dir, data + open + "plot(x, y)\ndev.off()\n") - base;
  double tl = best(rounds, dir, data + open + "plot(x, y, type = \"l\")\ndev.off()\n") - base;
  double tc = best(rounds, dir,
                   data + open + "plot(x[1:10000], y[1:10000], type = \"n\")\n"
                                 "for(i in 1:10000) points(x[i], y[i], col = i %% 8 + 1)\ndev.off()\n") -
              base;
  // the same data for gnuplot, written once
  {
    FILE *f = std::fopen((dir + "/xy.dat").c_str(), "w");
    for (long i = 1; i <= 100000; i++) {
      double x = (double)i / 100000;
      std::fprintf(f, "%.6g %.6g %ld\n", x, std::fmod(x * 7919, 1.0), i % 8 + 1);
    }
    std::fclose(f);
  }
  const std::string term = "set terminal pdfcairo\nset output 'g.pdf'\n";
  double g0 = gnuplot(rounds, dir, term + "plot 0 notitle\n");
  double gp = gnuplot(rounds, dir, term + "plot 'xy.dat' using 1:2 with points pt 6 notitle\n") - g0;
  double gl = gnuplot(rounds, dir, term + "plot 'xy.dat' using 1:2 with lines notitle\n") - g0;
  double gc = gnuplot(rounds, dir,
                      term + "plot 'xy.dat' every ::0::9999 using 1:2:3 with points pt 6 lc variable notitle\n") -
              g0;
  std::printf("%-34s %12s %12s %8s\n", "case", "Vorel s", "gnuplot s", "ratio");
  std::printf("%-34s %12.4f %12.4f %8.2f\n", "plot(x, y), 1e5 points", tp, gp, tp / gp);
  std::printf("%-34s %12.4f %12.4f %8.2f\n", "plot(x, y, type = \"l\"), 1e5 points", tl, gl, tl / gl);
  std::printf("%-34s %12.4f %12.4f %8.2f\n", "1e4 points(col = ) calls", tc, gc, tc / gc);
  std::printf("time per old-style points() call: %.1f microseconds\n", tc / 10000 * 1e6);
  std::string rm = "rm -rf " + dir;
  if (std::system(rm.c_str()) != 0) return 1;
  return 0;
}
